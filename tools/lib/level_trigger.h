// Level-object builder of triggers (type "Trigger"): the record with its
// flags and the volume's keys, then the item, valid-item and target tables,
// as level_fixture objects written by the engine's field writer. Shared by
// tests and the sample-data builder.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "level_fixture.h"

struct level_trigger_desc
{
    std::string Name = "Trigger";
    std::string Script;                // "ScriptResource" ("" for none)
    std::array<f64, 3> Pos = {0, 0, 0}, Half = {50, 50, 50}, OrientDeg = {0, 0, 0};
    bool UsesInven = false, UsesBButton = false, OneDirectional = false, OneTimeShot = true;
    bool CallUpdateInside = false, OrderIrrelevant = false, MultItemsCanActivate = false;
    bool DisableOnFull = true, PlayerOnly = false;
    s32 MaxItems = 0, nActivators = 0;
    std::vector<s32> Activators;              // "ItemList" (written when UsesInven)
    std::vector<std::vector<s32>> ValidItems; // "ValidItems", one per slot (written when UsesInven)
    std::vector<u64> Targets;                 // "TargetGuids" (written when not empty)
};
level_fixture_object level_Trigger(u64 Guid, const level_trigger_desc& D);
// Assembles SourceRoot/tools/sample-data/scripts/NAME.qsa into Dir/NAME.qsc
// (a trigger's own script); false with the reason. Each (mark, text) of
// Replace replaces every mark in the source first (a level's own words).
bool level_AssembleSampleScript(const std::string& SourceRoot, const std::string& Dir, const std::string& Name,
                                std::string& Error,
                                const std::vector<std::pair<std::string, std::string>>& Replace = {});

// The sample level's triggers, shared by the sample builder and the tests: a
// rain trigger (its script starts its timer and, six seconds into the level,
// the rain through the weather native) and a player-only gate trigger whose script sends the activate
// message to its target, a gate by the back wall (behind the start, out of
// the first view) that then plays its opening animation.
// Writes the gate's geometry ("trigger_gate.rgeom", on the texture named) and
// animation ("trigger_gate.anim", animation "open") and the two trigger
// scripts assembled from SourceRoot/tools/sample-data/scripts into Dir;
// appends the objects (GUIDs from GuidBase + 1) and the files they use. False
// with a message when a file cannot be built or written.
struct level_trigger_sample
{
    std::vector<level_fixture_object> Objects;
    std::vector<std::string> Resources;
    u64 GateGuid = 0, GateTriggerGuid = 0, RainTriggerGuid = 0;
};
bool level_TriggerSample(const std::string& SourceRoot, const std::string& Dir, u64 GuidBase,
                         const std::string& Texture, level_trigger_sample& Out, std::string& Error);
