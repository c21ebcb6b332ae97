// The harbour chapter's stand-in set pieces (see level_fennport.h).
#include "level_fennport.h"

#include <array>
#include <cstdio>
#include <tuple>

#include "Support/Story/Levels/Fennport/PlatformPuzzle.h"
#include "anim_writer.h"
#include "geom_writer.h"
#include "level_cindercrag.h"
#include "level_cinema.h"
#include "level_fx.h"
#include "level_interact1.h"
#include "level_npc.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "level_world2.h"
#include "level_world3.h"
#include "q_matrix.h"

namespace
{
const char* const s_Model = "room_crate.rgeom";
constexpr f64 FENNPORT_CAMERA_BACK = 950.0, FENNPORT_CAMERA_UP = 1700.0, FENNPORT_CAMERA_AIM_NEARER = 250.0;
typedef std::array<f64, 3> v3;

bool fp_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name, const v3& Pos,
              const v3& Scale, bool bSolid, bool bHidden, std::string& Error, bool bHoistable = false,
              const std::string& Anim = "", const char* pModel = s_Model)
{
    level_world1_object R = level_RigidInstance(Guid, Name, pModel, Pos, {0, 0, 0}, Scale);
    if (!Anim.empty())
    {
        R.Values.push_back(level_W1Text("AnimationResource", Anim));
        R.Values.push_back(level_W1("IsAnimating", {0}));
        R.Values.push_back(level_W1("Looping", {0})); // a door played to its end stays there
    }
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

// A turn about the vertical axis.
animw_key fp_Yaw(f32 Degrees)
{
    matrix4 M;
    M.Setup(radian3(0.0f, Degrees * 3.14159265f / 180.0f, 0.0f));
    animw_key K;
    K.Rotation = M.GetQuaternion();
    return K;
}

// One second of a door turning from one angle to another.
animw_anim fp_Swing(const char* pGroup, const char* pName, f32 From, f32 To)
{
    return animw_OneBoneGroup(pGroup, pName, 30, false, [From, To](s32 f) {
               return fp_Yaw(From + (To - From) * f32(f) / 29.0f);
           }).Anims[0];
}

// The door (a leaf 180 tall and 60 wide on its hinge, which stands at the
// model's origin) and its animations: the plate doors open fully (90
// degrees), half (45) and close from open; a countdown door opens (played
// backwards it shuts). The leaf turns about its hinge; it cannot be the
// room's crate, whose cube looks the same however it is turned.
bool fp_WriteFiles(const std::string& Dir, std::vector<std::string>& Resources, std::string& Error)
{
    const float Lo[3] = {-3, 0, 0}, Hi[3] = {3, 180, 60};
    if (!level_WriteFileBytes(Dir + "/" FENNPORT_DOOR_MODEL, tool_GeomWrite(tool_GeomBox(Lo, Hi, "room_crate.qbmp")),
                              Error))
        return false;
    // The first animation is the current one at the start: its first frame shows the door shut.
    animw_group Door = animw_OneBoneGroup(FENNPORT_DOOR_ANIM_GROUP, "partly_opening", 30, false,
                                         [](s32 f) { return fp_Yaw(45.0f * f32(f) / 29.0f); });
    Door.Anims.push_back(fp_Swing(FENNPORT_DOOR_ANIM_GROUP, "opening", 0.0f, 90.0f));
    Door.Anims.push_back(fp_Swing(FENNPORT_DOOR_ANIM_GROUP, "closing", 90.0f, 0.0f));
    const animw_group Countdown = animw_OneBoneGroup(FENNPORT_COUNTDOWN_ANIM_GROUP, "open", 30, false,
                                                     [](s32 f) { return fp_Yaw(90.0f * f32(f) / 29.0f); });
    std::vector<u8> Bytes;
    if (!animw_Write(Door, Bytes, Error) ||
        !level_WriteFileBytes(Dir + "/" FENNPORT_DOOR_ANIM_GROUP ".anim", Bytes, Error) ||
        !animw_Write(Countdown, Bytes, Error) ||
        !level_WriteFileBytes(Dir + "/" FENNPORT_COUNTDOWN_ANIM_GROUP ".anim", Bytes, Error))
        return false;
    // Mossik's body: the villagers' shape in a coat of his own.
    const tool_geom Body = npcdata_GuardBody(FENNPORT_MOSSIK_TEXTURE);
    if (!level_WriteFileBytes(Dir + "/" FENNPORT_MOSSIK_BODY, tool_GeomWrite(Body), Error))
        return false;
    if (!tool_TextureWrite((Dir + "/" FENNPORT_MOSSIK_TEXTURE).c_str(), 8, 8,
                           std::vector<uint32_t>(64, 0xFF000000u | FENNPORT_MOSSIK_RGB)))
    {
        Error = "cannot write " + Dir + "/" FENNPORT_MOSSIK_TEXTURE;
        return false;
    }
    // The puzzle's cursors: frames a little wider than a block, standing
    // from its middle to over the top of the tallest.
    for (const auto& [pModel, pTexture, Colour] :
         {std::make_tuple(FENNPORT_CURSOR1_MODEL, "fp_cursor1.qbmp", 0xFFFFE030u),
          std::make_tuple(FENNPORT_CURSOR2_MODEL, "fp_cursor2.qbmp", 0xFFFF4A2Au)})
    {
        if (!tool_TextureWrite((Dir + "/" + pTexture).c_str(), 4, 4, std::vector<uint32_t>(16, Colour)))
        {
            Error = "cannot write " + Dir + "/" + pTexture;
            return false;
        }
        if (!level_WriteFileBytes(Dir + "/" + pModel,
                                  tool_GeomWrite(level_CursorFrame(190.0f, 22.0f, -10.0f, 60.0f, pTexture)), Error))
            return false;
    }
    // The puzzle's basin: a dark slate bed under its water, wide enough to
    // fill the puzzle camera's picture to its top edge, so the prompt's white
    // letters read against it (over the empty sky they did not).
    const float BasinLo[3] = {-6000, -20, -6000}, BasinHi[3] = {6000, 0, 6000};
    if (!tool_TextureWrite((Dir + "/fp_basin.qbmp").c_str(), 32, 32, tool_TextureNoise(32, 32, 0xFF1A222Cu, 8, 11u)))
    {
        Error = "cannot write " + Dir + "/fp_basin.qbmp";
        return false;
    }
    if (!level_WriteFileBytes(Dir + "/" + FENNPORT_BASIN_MODEL,
                              tool_GeomWrite(tool_GeomBox(BasinLo, BasinHi, "fp_basin.qbmp")), Error))
        return false;
    Resources.insert(Resources.end(), {FENNPORT_DOOR_MODEL, FENNPORT_DOOR_ANIM_GROUP ".anim",
                                       FENNPORT_COUNTDOWN_ANIM_GROUP ".anim", FENNPORT_CURSOR1_MODEL,
                                       FENNPORT_CURSOR2_MODEL, FENNPORT_BASIN_MODEL});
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

bool level_FennportObjects(const std::string& LevelDir, u64& Next, std::vector<level_fixture_object>& Out,
                           std::vector<std::string>& Resources, std::string& Error)
{
    if (!fp_WriteFiles(LevelDir, Resources, Error))
        return false;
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
        if (!fp_Rigid(Out, ++Next, Doors[d], {1100, 0, z - 30}, {1, 0.4, 0.5}, true, false, Error, false,
                      FENNPORT_DOOR_ANIM_GROUP ".anim", FENNPORT_DOOR_MODEL))
            return false;
        Out.push_back(fp_Fx(++Next, Torches[d], "torch", {1080, 180, z + 50}));
    }

    // The countdown doors with their start and finish switches. Countdown 1's
    // doors (3 and 4) stand as a pair by the west wall, its start switch
    // (wall switch 1) within reach of the player's start; countdown 2's doors
    // and the other switches stand out of the way outside the room. Each
    // countdown's cinema looks at its doors for two seconds (cinema 2 serves
    // countdown 1).
    u64 CountdownDoors[4] = {};
    for (s32 i = 1; i <= 4; i++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "AI_WH2_Doors00%d__AI", i);
        const v3 DoorAt = i >= 3 ? v3{-740, 0, -560.0 + 60.0 * (i - 3)} : v3{-900, 0, -930.0 + 150.0 * i};
        CountdownDoors[i - 1] = ++Next;
        if (!fp_Rigid(Out, CountdownDoors[i - 1], Name, DoorAt, {1, 1, 1}, true, false, Error, false,
                      FENNPORT_COUNTDOWN_ANIM_GROUP ".anim", FENNPORT_DOOR_MODEL))
            return false;
        std::snprintf(Name, sizeof(Name), "Wh2 WallSwitch 00%d", i);
        const v3 At = i == 1 ? v3{-80, 0, -650} : v3{-800, 0, -900.0 + 150.0 * i};
        if (!fp_Switch(Out, ++Next, Name, At, false, Error))
            return false;
    }
    for (s32 i = 1; i <= 2; i++)
    {
        // A still camera 4.5 m in front of the pair, looking at its middle.
        level_cinema_action Camera;
        Camera.Type = 4;
        Camera.Name = "The Doors";
        Camera.Keys = {{"CameraType", level_CinemaInt(1)},
                       {"Target", level_CinemaGuid(CountdownDoors[i == 2 ? 2 : 0])},
                       {"Relative", level_CinemaInt(0)},
                       {"StartOffset", level_CinemaVec(450, 150, 60)},
                       {"EndOffset", level_CinemaVec(450, 150, 60)},
                       {"TargetOffset", level_CinemaVec(0, 90, 60)}};
        level_cinema_desc Cinema = level_CinemaOneShot("Q05 WH2 Door Cam 00" + std::to_string(i), "TheDoors",
                                                       FENNPORT_DOOR_CINEMA_SECONDS, Camera);
        Cinema.Flags = {{"Repeatable", 1}, {"Cinematic", 1}, {"Letterbox", 1}};
        Cinema.Intro = Cinema.Outro = level_CinemaTransition();
        Out.push_back(level_Cinema(++Next, Cinema));
    }

    // The escort: Mossik, a villager with a staff in his hand, waits in the
    // start volume in the room's east half and, a second after the level
    // starts, walks north to the end volume and stays there. Kept within
    // about 13 m of him the player hears no warning; standing at the start
    // he falls just far enough behind for the first (Mossik stops some
    // 60 short of his last point, about 13.8 m from the start).
    const v3 From = {FENNPORT_ESCORT_X, 0, FENNPORT_ESCORT_START_Z}, To = {FENNPORT_ESCORT_X, 0, FENNPORT_ESCORT_END_Z};
    Out.push_back(level_Volume(++Next, "Start Volume Q02 001", {From[0], 50, From[2]}, {100, 60, 100}, {0, 0, 0}, ""));
    Out.push_back(level_Volume(++Next, "End Volume Q02 001", {To[0] + 40, 50, To[2] - 50}, {120, 60, 120}, {0, 0, 0},
                               ""));
    // His way: a chain of nav points 150 apart whose spheres touch, so the
    // path from the first to the last leads along it.
    const s32 Points = s32((To[2] - From[2]) / 150.0) + 1;
    const u64 StartPoint = Next + 1, EndPoint = Next + u64(Points);
    for (s32 i = 0; i < Points; i++)
    {
        const f64 z = From[2] + (To[2] - From[2]) * i / (Points - 1);
        Out.push_back(level_NavPoint(++Next, {From[0], 0, z}, 100.0, 0, 0));
    }
    level_npc Mossik = level_NpcPlaced(++Next, "Dumkin", "Mossik Q002", From, 0.0, 0, 10.0f, FENNPORT_MOSSIK_BODY);
    Mossik.Fields.push_back(level_FieldString("WeaponProp", "staff"));
    Mossik.SenseFields = {level_FieldInt("ObjectFlags", 1)};
    level_npc_idle_keys Walk;
    Walk.IdleAnimDelay = 0.0; // no idle fidgets: he sets off on time
    Walk.WanderDelay = 0.0;
    Walk.Patrol = {{StartPoint, 1.0}, {EndPoint, 100000.0}};
    level_NpcIdleKeys(Mossik, Walk);
    Out.push_back(level_Npc(Mossik));

    // The gas trap: its switches, three vents and their effects, and the
    // script object the level asks for the vents. The switch that turns the
    // trap on and the first vent lie in the room's east half, by the spot
    // east of the start where a player waits for Mossik.
    if (!fp_Switch(Out, ++Next, "WH3 In Door", {440, 0, -220}, false, Error) ||
        !fp_Switch(Out, ++Next, "WH3 Out Door", {-450, 0, 900}, false, Error) ||
        !fp_Switch(Out, ++Next, "WH3 SwitchA Gas", {-300, 0, 600}, false, Error))
        return false;
    for (s32 i = 1; i <= 3; i++)
    {
        char Vent[32], Fx[32];
        std::snprintf(Vent, sizeof(Vent), "Gas Vent 00%d", i);
        std::snprintf(Fx, sizeof(Fx), "Gas Vent FX 00%d", i);
        const v3 At = i == 1 ? v3{500, 0, -260} : v3{-600.0, 0.0, 450.0 + 200.0 * i};
        if (!fp_Rigid(Out, ++Next, Vent, {At[0], At[1] - 40, At[2]}, {0.3, 0.1, 0.3}, false, false, Error))
            return false;
        Out.push_back(fp_Fx(++Next, Fx, "dustimpact01", At));
    }
    Out.push_back(fp_Trigger(++Next, "FennportGasPuzzle", {-1500, 50, 1500}, {30, 30, 30},
                             std::string(FENNPORT_GAS_SCRIPT) + ".qsc"));

    // The floating-block puzzle on its grid, its switch a step left of the
    // player's start (off, so the level opens in the room; using it takes the
    // player to the puzzle), the camera above the grid looking at the middle
    // block.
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
    if (!fp_Switch(Out, ++Next, "PlatformPuzzleSwitch", FENNPORT_PUZZLE_SWITCH_AT, false, Error))
        return false;
    // The water the blocks float on, its surface just under their middles
    // (a swap sinks them below it).
    level_water_desc Water;
    Water.Guid = ++Next;
    Water.Name = "WH2 Puzzle Water";
    Water.Pos = {Origin[0] - 620.0, Origin[1] - 65.0, Origin[2] - 610.0};
    Water.Half = {1100, 50, 1100};
    Water.QuadSize = 100.0;
    Water.bInteractive = false;
    Water.bSplash = false;
    Water.Tint = {40, 110, 200, 255};
    Out.push_back(level_Water(Water));
    if (!fp_Rigid(Out, ++Next, "WH2 Puzzle Basin", {Origin[0] - 620.0, Origin[1] - 300.0, Origin[2] - 610.0},
                  {1, 1, 1}, false, false, Error, false, "", FENNPORT_BASIN_MODEL))
        return false;
    // The cursors: frames round the block they mark, the first yellow, the
    // second red (the puzzle moves them to the cells' centres).
    const char* const Cursors[2][2] = {{"Cursor 001", FENNPORT_CURSOR1_MODEL}, {"Cursor 002", FENNPORT_CURSOR2_MODEL}};
    for (const auto& C : Cursors)
        if (!fp_Rigid(Out, ++Next, C[0], {Origin[0], Origin[1] + 250, Origin[2]}, {1, 1, 1}, false, true, Error, false,
                      "", C[1]))
            return false;
    for (s32 i = 0; i < PLATFORM_PUZZLE_HIDDEN; i++)
        if (!fp_Rigid(Out, ++Next, g_PlatformPuzzleHidden[i], {-1200.0 + 100.0 * i, 400, 0}, {0.2, 0.2, 0.2}, false,
                      false, Error))
            return false;
    // The camera stands beyond row 0 and looks along the rows, so up and
    // down (a row on, a row back) move the cursor up and down the picture
    // and the column keys move it sideways; it looks at a still marker (the
    // blocks sink) short of the middle cell, which puts the grid in the
    // picture's middle, clear of the prompt in the top left and the escort's
    // meter at the foot.
    const u64 Middle = ++Next;
    if (!fp_Rigid(Out, Middle, "WH2 Puzzle Cam Target",
                  {Origin[0] - 620.0 + FENNPORT_CAMERA_AIM_NEARER, Origin[1], Origin[2] - 610.0}, {0.1, 0.1, 0.1}, false,
                  true, Error))
        return false;
    level_camera_influence_desc Camera;
    Camera.Name = "WH2 Puzzle Cam";
    Camera.Pos = {Origin[0] + FENNPORT_CAMERA_BACK, Origin[1] + FENNPORT_CAMERA_UP, Origin[2] - 610.0};
    Camera.LookAt = Middle;
    Out.push_back(level_CameraInfluence(++Next, Camera));
    return true;
}
