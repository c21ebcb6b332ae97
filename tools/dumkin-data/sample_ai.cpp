// Sample part "world_ai": the level's AI links. Walking up to the lever's
// gate (a volume in front of it) fires a link whose Trigger_Switch flips the
// lever a second later, so the gate slides open; the lever's hit fires a
// repeating link whose Activate_Trigger runs the gate trigger, so the gate by
// the back wall opens too. It runs after the parts that place the lever, the
// gate trigger and the globals object, and writes the globals' AI section.
#include "level_ai.h"
#include "level_world2.h"
#include "sample_part.h"

namespace
{
constexpr u64 AI_SAMPLE_GUID_BASE = 0x0000A1A100000000ull;

// The GUID of the object of that type and level name in the layer, 0 when none.
u64 aisample_Find(const level_fixture_layer& Layer, const std::string& Type, const std::string& Name)
{
    for (const level_fixture_object& O : Layer.Objects)
    {
        if (O.Type != Type)
            continue;
        for (const level_fixture_field& F : O.Fields)
            if (F.Text == "Name:s" && F.String == Name)
                return O.Guid;
    }
    return 0;
}

bool aisample_Build(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("world_ai: the sample level has no layer");
    level_fixture_layer& Town = C.pLevel->Layers[0];
    const u64 Lever = aisample_Find(Town, "Switch", "GateLever");
    const u64 GateTrigger = aisample_Find(Town, "Trigger", "GateTrigger");
    level_fixture_object* pGlobals = nullptr;
    for (level_fixture_object& O : Town.Objects)
        if (O.Type == "Globals")
            pGlobals = &O;
    if (!Lever || !GateTrigger || !pGlobals)
        return sample_PartFail("world_ai: the lever, the gate trigger or the globals object is missing");

    // In front of the lever's gate (x -650..-450 at z -400), on the player's side, clear of the
    // pedestal and the chest around it so that a player can step out and in again.
    const u64 Approach = AI_SAMPLE_GUID_BASE + 1;
    Town.Objects.push_back(level_Volume(Approach, "LeverGateApproach", {-480, 100, -320}, {60, 100, 40}, {0, 0, 0}, ""));

    level_ai_desc D;
    D.Triggers = {level_AIEntersVolume(0, "NearLeverGate", Approach), level_AISwitchHit(1, "GateLeverHit", Lever)};
    D.Actions = {level_AITriggerSwitch(0, "FlipGateLever", Lever, true, false, 1.0),
                 level_AIObjectAction(1, 14, "OpenBackGate", GateTrigger)};
    level_ai_link Walk;
    Walk.Triggers = {0};
    Walk.Actions = {0};
    level_ai_link Hit;
    Hit.Repeats = true;
    Hit.Triggers = {1};
    Hit.Actions = {1};
    D.Links = {Walk, Hit};
    for (level_fixture_table& T : pGlobals->Tables)
        if (T.Name == "AIManager")
            T = level_AISection(D);
    return true;
}

sample_part s_AISamplePart("world_ai", aisample_Build);
} // namespace
