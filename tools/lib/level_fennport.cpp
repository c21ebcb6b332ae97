// The harbour chapter's stand-in set pieces (see level_fennport.h).
#include "level_fennport.h"

#include <array>
#include <cstdio>

#include "Support/Levels/Fennport/PlatformPuzzle.h"
#include "level_cindercrag.h"
#include "level_fx.h"
#include "level_interact1.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "level_world2.h"

namespace
{
const char* const s_Model = "room_crate.rgeom";
typedef std::array<f64, 3> v3;

bool fp_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const v3& Pos,
              const v3& Scale, bool bSolid, bool bHidden, std::string& Error, bool bHoistable = false)
{
    level_world1_object R = level_RigidInstance(Guid, Name, s_Model, Pos, {0, 0, 0}, Scale);
    if (!bSolid)
        R.Values.push_back(level_W1("DoesNotCollide", {1}));
    if (bHidden)
        R.Values.push_back(level_W1("IsHidden", {1}));
    if (bHoistable)
        R.Values.push_back(level_W1("IsHoistable", {1}));
    level_fixture_object O;
    if (!level_World1Build(R, O, Error))
        return false;
    Out.push_back(O);
    return true;
}

bool fp_Switch(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const v3& Pos, bool bOn,
               std::string& Error)
{
    level_interact1_object S = level_Interact1Object("Switch", Guid, Name, s_Model, Pos, {0, 0, 0}, {0.2, 0.6, 0.2});
    if (bOn)
        S.Values.push_back(level_W1("On", {1}));
    level_fixture_object O;
    if (!level_Interact1Build(S, O, Error))
        return false;
    Out.push_back(O);
    return true;
}

level_fixture_object fp_Fx(u64 Guid, const std::string& Name, const std::string& Effect, const v3& Pos)
{
    level_fx_placement P;
    P.Name = Name;
    P.Effect = Effect;
    P.Pos[0] = Pos[0], P.Pos[1] = Pos[1], P.Pos[2] = Pos[2];
    P.bStartOnInit = false;
    return level_FxObject(Guid, P);
}

level_fixture_object fp_Trigger(u64 Guid, const std::string& Name, const v3& Pos, const v3& Half,
                                const std::string& Script = "")
{
    level_trigger_desc T;
    T.Name = Name;
    T.Pos = Pos;
    T.Half = Half;
    T.OneTimeShot = false;
    T.Script = Script;
    T.PlayerOnly = !Script.empty();
    return level_Trigger(Guid, T);
}
} // namespace

bool level_FennportObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    // The plates: plate 0 under the start, heavy plate 4 a step ahead of it,
    // the others in a row to the east. Flat, walked over.
    const char* const Plates[6] = {"Inst_FP_PPlateLite_001", "Inst_FP_PPlateLite_002", "Inst_FP_PPlateMed_001",
                                   "Inst_FP_PPlateMed_002",  "Inst_FP_PPlateHvy_001",  "Inst_FP_PPlateHvy_002"};
    const char* const Lit[6] = {"Inst_FP_PPlateLite_on 001", "Inst_FP_PPlateLite_on 002",
                                "Inst_FP_PPlateMed_on 001",  "Inst_FP_PPlateMed_on 002",
                                "Inst_FP_PPlateHvy_on 001",  "Inst_FP_PPlateHvy_on 002"};
    const v3 PlateAt[6] = {{0, 0, -650}, {450, 0, -650}, {600, 0, -650}, {750, 0, -650}, {0, 0, -545}, {900, 0, -650}};
    for (s32 j = 0; j < 6; j++)
    {
        const v3& P = PlateAt[j];
        if (!fp_Rigid(Out, ++Next, Plates[j], {P[0], P[1] - 45, P[2]}, {0.6, 0.1, 0.6}, false, false, Error) ||
            !fp_Rigid(Out, ++Next, Lit[j], {P[0], P[1] - 44, P[2]}, {0.6, 0.1, 0.6}, false, true, Error))
            return false;
        char Name[16];
        std::snprintf(Name, sizeof(Name), "TrigPP%d", j);
        Out.push_back(fp_Trigger(++Next, Name, {P[0], P[1] + 20, P[2]}, {40, 80, 40}));
    }
    // The barrels: the light one aside, the medium one on plate 3 and the
    // heavy one on plate 5, so plates 0, 3 and 5 are pressed together at once.
    const char* const Barrels[3] = {"Inst_FP_BarrelLite_001", "Inst_FP_BarrelMed_001", "Inst_FP_BarrelHvy_001"};
    const v3 BarrelAt[3] = {{450, 0, -800}, PlateAt[3], PlateAt[5]};
    for (s32 i = 0; i < 3; i++)
        if (!fp_Rigid(Out, ++Next, Barrels[i], BarrelAt[i], {0.3, 0.5, 0.3}, true, false, Error, true))
            return false;

    // The doors along the east wall, each with its torch beside it.
    const char* const Doors[6] = {"Inst_WH2_LT_BigDoor_O_15_001", "Inst_WH2_RT_BigDoor_O_15_001",
                                  "Inst_WH2_LT_Door_O_15_003",    "Inst_WH2_RT_Door_O_15_002",
                                  "Inst_WH2_LT_Door_O_15_001",    "Inst_WH2_RT_Door_O_15_001"};
    const char* const Torches[6] = {"Torch1_011", "Torch1_012", "Torch1_009", "Torch1_010", "Torch1_007", "Torch1_008"};
    for (s32 d = 0; d < 6; d++)
    {
        const f64 z = -900.0 + 120.0 * d;
        if (!fp_Rigid(Out, ++Next, Doors[d], {1100, 0, z}, {0.1, 1.2, 0.5}, true, false, Error))
            return false;
        Out.push_back(fp_Fx(++Next, Torches[d], "torch", {1080, 180, z + 50}));
    }

    // The countdown doors with their start and finish switches.
    for (s32 i = 1; i <= 4; i++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "AI_WH2_Doors00%d__AI", i);
        if (!fp_Rigid(Out, ++Next, Name, {-900, 0, -900.0 + 150.0 * i}, {0.1, 1.2, 0.6}, true, false, Error))
            return false;
        std::snprintf(Name, sizeof(Name), "Wh2 WallSwitch 00%d", i);
        if (!fp_Switch(Out, ++Next, Name, {-800, 0, -900.0 + 150.0 * i}, false, Error))
            return false;
    }

    // The escort's volumes (the creature itself is not in the stand-in).
    Out.push_back(level_Volume(++Next, "Start Volume Q02 001", {-600, 50, 400}, {100, 60, 100}, {0, 0, 0}, ""));
    Out.push_back(level_Volume(++Next, "End Volume Q02 001", {-600, 50, 1400}, {100, 60, 100}, {0, 0, 0}, ""));

    // The gas trap: its switches, three vents and their effects, and the
    // script object the level asks for the vents.
    if (!fp_Switch(Out, ++Next, "WH3 In Door", {-450, 0, 300}, false, Error) ||
        !fp_Switch(Out, ++Next, "WH3 Out Door", {-450, 0, 900}, false, Error) ||
        !fp_Switch(Out, ++Next, "WH3 SwitchA Gas", {-300, 0, 600}, false, Error))
        return false;
    for (s32 i = 1; i <= 3; i++)
    {
        char Vent[32], Fx[32];
        std::snprintf(Vent, sizeof(Vent), "Gas Vent 00%d", i);
        std::snprintf(Fx, sizeof(Fx), "Gas Vent FX 00%d", i);
        const v3 At = {-600.0, 0.0, 450.0 + 200.0 * i};
        if (!fp_Rigid(Out, ++Next, Vent, {At[0], At[1] - 40, At[2]}, {0.3, 0.1, 0.3}, false, false, Error))
            return false;
        Out.push_back(fp_Fx(++Next, Fx, "dustimpact01", At));
    }
    Out.push_back(fp_Trigger(++Next, "FennportGasPuzzle", {-1500, 50, 1500}, {30, 30, 30},
                             std::string(FENNPORT_GAS_SCRIPT) + ".qsc"));

    // The floating-block puzzle on its grid, the switch already thrown, the
    // camera above the grid looking at the middle block.
    const v3 Origin = {-1740, -3400, 1520};
    for (s32 Cell = 0; Cell < PLATFORM_PUZZLE_BLOCKS; Cell++)
    {
        const s32 Column = Cell % 3, Row = Cell / 3;
        const f64 Height = 0.3 + 0.15 * Cell; // each block its own height, to tell them apart
        if (!fp_Rigid(Out, ++Next, g_PlatformPuzzleBlocks[Cell],
                      {Origin[0] - 620.0 * Row, Origin[1], Origin[2] - 610.0 * Column}, {2.5, Height, 2.5}, true,
                      false, Error))
            return false;
    }
    if (!fp_Switch(Out, ++Next, "PlatformPuzzleSwitch", {-300, 0, -800}, true, Error))
        return false;
    for (const char* pCursor : {"Cursor 001", "Cursor 002"})
        if (!fp_Rigid(Out, ++Next, pCursor, {Origin[0], Origin[1] + 250, Origin[2]}, {0.6, 0.6, 0.6}, false, true,
                      Error))
            return false;
    for (s32 i = 0; i < PLATFORM_PUZZLE_HIDDEN; i++)
        if (!fp_Rigid(Out, ++Next, g_PlatformPuzzleHidden[i], {-1200.0 + 100.0 * i, 400, 0}, {0.2, 0.2, 0.2}, false,
                      false, Error))
            return false;
    // The camera looks at a still marker over the middle cell (the blocks sink).
    const u64 Middle = ++Next;
    if (!fp_Rigid(Out, Middle, "WH2 Puzzle Cam Target", {Origin[0] - 620.0, Origin[1], Origin[2] - 610.0},
                  {0.1, 0.1, 0.1}, false, true, Error))
        return false;
    level_camera_influence_desc Camera;
    Camera.Name = "WH2 Puzzle Cam";
    Camera.Pos = {Origin[0] - 620.0, Origin[1] + 1600.0, Origin[2] + 900.0};
    Camera.LookAt = Middle;
    Out.push_back(level_CameraInfluence(++Next, Camera));
    return true;
}
