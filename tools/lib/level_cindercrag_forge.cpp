// The mountain chapter's forge hall (see level_cindercrag_forge.h).
#include "level_cindercrag_forge.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Support/Story/Levels/CinderCrag/Forge.h"
#include "anim_kit_beasts.h"
#include "anim_writer.h"
#include "geom_writer.h"
#include "level_cindercrag.h"
#include "level_cinema.h"
#include "level_fx.h"
#include "level_interact1.h"
#include "level_music.h"
#include "level_npc.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "level_world2.h"
#include "q_matrix.h"

namespace
{
namespace fs = std::filesystem;

const char* const s_Cart = "forge_cart.rgeom";
// The cart's sub-meshes by mold kind (1..3) and stage (mold, hot, key), as the forge looks them up.
const char* const s_CartSubMeshes[3][3] = {
    {"key2mold", "key2HOT", "key2"},
    {"keymold", "keyHOT", "key"},
    {"vespmold01", "vespkeyHOT", "vesp_key"},
};
const char* const s_ForgeScripts[4] = {"forge_step_trigger", "forge_item_trigger", "forge_take_trigger",
                                  "forge_sluice"};
constexpr s32 FORGE_RUN_FRAMES = 390; // 13 s at 30 frames a second

bool forge_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const std::string& Model,
                 const std::array<f64, 3>& Pos, const std::array<f64, 3>& Scale,
                 const std::vector<level_world1_value>& Extra, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, Name, Model, Pos, {0, 0, 0}, Scale);
    R.Values.insert(R.Values.end(), Extra.begin(), Extra.end());
    level_fixture_object O;
    if (!level_World1Build(R, O, Error))
        return false;
    Out.push_back(O);
    return true;
}

// An audio emitter that keeps its name (flag 0x01), so the forge finds it by
// name (placed effects keep theirs already).
level_fixture_object forge_Named(level_fixture_object O)
{
    O.Fields.push_back(level_FieldInt("ObjectFlags", 1));
    return O;
}

level_fixture_object forge_Trigger(u64 Guid, const char* pName, const char* pScript, const std::array<f64, 3>& Pos,
                                   const std::array<f64, 3>& Half)
{
    level_trigger_desc T;
    T.Name = pName;
    T.Script = std::string(pScript) + ".qsc";
    T.Pos = Pos;
    T.Half = Half;
    T.PlayerOnly = true;
    return level_Trigger(Guid, T);
}

// A view of Seconds from a still camera on Target (eye and look in its frame);
// the player's controls are taken meanwhile.
level_fixture_object forge_Cinema(u64 Guid, const char* pName, f64 Seconds, u64 Target,
                                  const std::array<f64, 3>& Eye)
{
    level_cinema_desc C =
        level_CinemaOneShot(pName, "Shot", Seconds,
                            level_CinemaStillCamera("Look", 0, 0, Seconds, Target, level_CinemaVec(0, 40, 0),
                                                    level_CinemaVec(Eye[0], Eye[1], Eye[2])));
    C.Flags = {{"Cinematic", 1}, {"DisableControl", 1}};
    return level_Cinema(Guid, C);
}

// The cart: a low tray with a small block for each mold and key on it, in
// three rows (kinds) of three (stages), each block its own sub-mesh.
tool_geom forge_CartModel()
{
    const float Lo[3] = {-30, 0, -30}, Hi[3] = {30, 12, 30};
    tool_geom G = tool_GeomBox(Lo, Hi, "room_crate.qbmp");
    G.SubMeshes[0].Name = "cart";
    for (s32 k = 0; k < 3; k++)
        for (s32 s = 0; s < 3; s++)
        {
            const float x = -18.0f + 18.0f * f32(s), z = -18.0f + 18.0f * f32(k);
            const float BLo[3] = {x - 7, 12, z - 6}, BHi[3] = {x + 7, 20 + 3.0f * f32(s), z + 6};
            tool_GeomAddSubMesh(G, tool_GeomBox(BLo, BHi, "room_crate.qbmp"), s_CartSubMeshes[k][s]);
        }
    return G;
}

animw_key forge_Slide(f32 z)
{
    animw_key K;
    K.Translation = vector3(0.0f, 0.0f, z);
    return K;
}

bool forge_WriteBytes(const fs::path& Path, const std::vector<u8>& Bytes, std::string& Error)
{
    return level_WriteFileBytes(Path.string(), Bytes, Error);
}

bool forge_WriteAnim(const fs::path& Path, const animw_group& G, std::string& Error)
{
    std::vector<u8> Bytes;
    return animw_Write(G, Bytes, Error) && forge_WriteBytes(Path, Bytes, Error);
}

} // namespace

bool level_CinderCragForge(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    // Along the south wall from the start's side: the sluice, the mold, the brazier's step.
    const f64 Z = FORGE_WALL_Z;
    Out.push_back(forge_Trigger(++Next, "ForgeWaterTrigger", "forge_sluice", {FORGE_WATER_X, 80, Z + 6},
                                {20, 80, 35}));
    level_interact1_object Mold = level_Interact1Object("Pickup", ++Next, "TreasuryKeyMold", CINDER_CRATE_MODEL,
                                                        {FORGE_MOLD_X, 30, Z}, {0, 0, 0}, {0.4, 0.2, 0.4});
    Mold.Values.push_back(level_W1Text("Type", "Treasury Key Mold"));
    Mold.Values.push_back(level_W1("Amount", {1}));
    Mold.Values.push_back(level_W1("Regenerates", {0}));
    Mold.Values.push_back(level_W1("DoesVacuum", {1}));
    level_fixture_object Built;
    if (!level_Interact1Build(Mold, Built, Error))
        return false;
    Out.push_back(Built);
    Out.push_back(forge_Trigger(++Next, "ForgeBrazierTrigger", "forge_step_trigger", {FORGE_BRAZIER_X, 80, Z + 6},
                                {20, 80, 35}));
    const std::vector<level_world1_value> Still = {level_W1("DoesNotCollide", {1})};
    if (!forge_Rigid(Out, ++Next, "AA Brazier", CINDER_CRATE_MODEL, {FORGE_BRAZIER_X + 60, 0, Z - 16}, {0.4, 1.2, 0.4}, Still,
                     Error))
        return false;

    // The cart east of the rune floor, its triggers in the corner in front of
    // it (placing and taking share a place), the switch's step in the corner itself.
    const u64 Cart = ++Next;
    if (!forge_Rigid(Out, Cart, "AA Cart", s_Cart, {735, 0, -640}, {1, 1, 1},
                     {level_W1Text("AnimationResource", "forge_cart.anim"), level_W1("IsAnimating", {0})}, Error))
        return false;
    level_trigger_desc Place;
    Place.Name = "ForgePlacementTrigger";
    Place.Script = "forge_item_trigger.qsc";
    Place.Pos = {FORGE_CART_X, 80, Z};
    Place.Half = {30, 80, 25};
    Place.UsesInven = true;
    Place.MaxItems = 1;
    Place.MultItemsCanActivate = true;
    Place.nActivators = 3;
    Place.Activators = {FORGE_ITEM_TREASURY_MOLD, FORGE_ITEM_THRONE_MOLD_1, FORGE_ITEM_THRONE_MOLD_2};
    Place.ValidItems = {Place.Activators};
    Out.push_back(level_Trigger(++Next, Place));
    level_trigger_desc Take;
    Take.Name = "ForgeRetrieveTrigger";
    Take.Script = "forge_take_trigger.qsc";
    Take.Pos = Place.Pos;
    Take.Half = Place.Half;
    Take.UsesBButton = true;
    Out.push_back(level_Trigger(++Next, Take));
    Out.push_back(forge_Trigger(++Next, "ForgeTrigger", "forge_step_trigger", {FORGE_SWITCH_X, 80, Z}, {15, 80, 25}));
    if (!forge_Rigid(Out, ++Next, "AA Switch Forge 001", CINDER_CRATE_MODEL, {FORGE_SWITCH_X + 5, 0, Z + 45}, {0.2, 1.6, 0.2},
                     {level_W1("DoesNotCollide", {1}), level_W1Text("AnimationResource", "forge_switch.anim"),
                      level_W1("IsAnimating", {0})},
                     Error))
        return false;

    // The fire behind the cart: the coal piles, the bellows beside them, four
    // fire effects and the two fire emitters.
    if (!forge_Rigid(Out, ++Next, "PS_forge_coalpile_hot", CINDER_CRATE_MODEL, {720, 0, -590}, {0.5, 0.3, 0.4}, Still, Error) ||
        !forge_Rigid(Out, ++Next, "PS_forge_coalpile_cold", CINDER_CRATE_MODEL, {750, 0, -590}, {0.5, 0.3, 0.4}, Still, Error) ||
        !forge_Rigid(Out, ++Next, "AA Bellows", CINDER_CRATE_MODEL, {740, 0, -520}, {0.8, 0.8, 0.8}, Still, Error))
        return false;
    for (s32 i = 0; i < 4; i++)
    {
        level_fx_placement Fire;
        char Name[24];
        std::snprintf(Name, sizeof(Name), "ForgeBright00%d", i);
        Fire.Name = Name;
        Fire.Effect = "fx_torch";
        Fire.Pos[0] = 712.0 + 15.0 * i;
        Fire.Pos[1] = 25.0;
        Fire.Pos[2] = -590.0;
        Fire.bStartOnInit = false;
        Out.push_back(level_FxObject(++Next, Fire));
    }
    for (const char* pName : {"Forge Fire Huge", "Forge Fire Small"})
    {
        level_audio_emitter_desc E;
        E.Name = pName;
        E.Pos = {735, 50, -575};
        E.Sounds = {"MetalSteam"};
        Out.push_back(forge_Named(level_AudioEmitter(++Next, E)));
    }
    Out.push_back(forge_Cinema(++Next, "View Working Forge", 6.0, Cart, {-170, 160, 170}));

    // The dwarf who keeps the forge, on his spot east of the floor facing the
    // cart, and his six conversations (the forge picks the one he plays).
    const u64 Dwarf = ++Next;
    level_npc N = level_NpcPlaced(Dwarf, "Dumkin", "Dwarf Morvit Forge", {735, 0, -470}, 180.0, 0, 10.0f,
                                  "villager.npcgeom");
    level_npc_idle_keys Idle;
    Idle.IdleLeashRadius = 20.0;
    Idle.WanderDelay = 0.0;
    level_NpcIdleKeys(N, Idle);
    Out.push_back(level_Npc(N));
    for (const char* pName : {"Conv Morvit Forge 001 - Intro", "Conv Morvit Forge 002 - Mold",
                              "Conv Morvit Forge 003 - Bellows", "Conv Morvit Forge 004 - Fire",
                              "Conv Morvit Forge 005 - Hot", "Conv Morvit Forge 006 - Done"})
        Out.push_back(forge_Cinema(++Next, pName, 2.0, Dwarf, {0, 160, 200}));

    // The main hall's first secret door on the east wall beyond the floor, and its view.
    const u64 Door = ++Next;
    if (!forge_Rigid(Out, Door, "AA SD Main Hall 001", CINDER_CRATE_MODEL, {745, 0, 100}, {0.6, 3.0, 2.0}, {}, Error))
        return false;
    Out.push_back(forge_Cinema(++Next, "SD Main Hall 001", 2.0, Door, {-400, 200, 0}));
    return true;
}

bool level_CinderCragForgeFiles(const std::string& SourceRoot, const std::string& LevelDir, level_story& Out,
                                std::string& Error)
{
    const fs::path Dir = LevelDir;
    for (const char* pScript : s_ForgeScripts)
    {
        if (!level_AssembleSampleScript(SourceRoot, LevelDir, pScript, Error))
            return false;
        Out.Resources.push_back(std::string(pScript) + ".qsc");
    }
    if (!forge_WriteBytes(Dir / s_Cart, tool_GeomWrite(forge_CartModel()), Error))
        return false;
    // The cart rolls 40 cm towards the fire and back over the 13-second run;
    // the switch leans over in one second.
    const animw_group Cart = animw_OneBoneGroup("forge_cart", "run", FORGE_RUN_FRAMES, false, [](s32 f) {
        return forge_Slide(40.0f * std::sin(3.14159265f * f32(f) / f32(FORGE_RUN_FRAMES - 1)));
    });
    const animw_group Switch = animw_OneBoneGroup("forge_switch", "pull", 30, false, [](s32 f) {
        matrix4 M;
        M.Setup(radian3(-0.8f * f32(f) / 29.0f, 0.0f, 0.0f));
        animw_key K;
        K.Rotation = M.GetQuaternion();
        return K;
    });
    if (!forge_WriteAnim(Dir / "forge_cart.anim", Cart, Error) ||
        !forge_WriteAnim(Dir / "forge_switch.anim", Switch, Error))
        return false;
    Out.Resources.insert(Out.Resources.end(), {s_Cart, "forge_cart.anim", "forge_switch.anim"});
    // The mold's and the key's models (the pop-up shows them) are the crate.
    for (const char* pModel : {"vesperine_keymold01.rgeom", "vesperine_key01.rgeom"})
        Out.CrateModels.push_back(pModel);
    Out.CrateModels.push_back("stonepile.rgeom");
    // The dwarf's body: the villagers' shape in the villagers' coat.
    return animkit_WriteLook(Dir.string(), "villager.npcgeom", "villagerbody.qbmp", ANIMKIT_LOOK_VILLAGER, 0xB08A5Cu,
                             Error);
}
