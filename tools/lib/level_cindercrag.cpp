// The mountain chapter's stand-in set pieces (see level_cindercrag.h).
#include "level_cindercrag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Support/Story/Levels/CinderCrag/TilePuzzle.h"
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"
#include "anim_writer.h"
#include "geom_writer.h"
#include "level_cindercrag_forge.h"
#include "level_cindercrag_treasury.h"
#include "level_cinema.h"
#include "level_interact1.h"
#include "level_trigger.h"
#include "material_writer.h"
#include "level_world1.h"
#include "level_world2.h"
#include "level_world3.h"

bool level_CinderCragRigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name,
                           const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg,
                           const std::array<f64, 3>& Scale, bool bSolid, bool bHidden, std::string& Error,
                           const char* pAnim, const char* pModel)
{
    level_world1_object R = level_RigidInstance(Guid, Name, pModel, Pos, OrientDeg, Scale);
    // An animated piece waits still until the level starts its animation.
    if (pAnim)
    {
        R.Values.push_back(level_W1Text("AnimationResource", pAnim));
        R.Values.push_back(level_W1("IsAnimating", {0}));
    }
    if (!bSolid)
        R.Values.push_back(level_W1("DoesNotCollide", {1}));
    if (bHidden)
        R.Values.push_back(level_W1("IsHidden", {1}));
    level_fixture_object O;
    if (!level_World1Build(R, O, Error))
        return false;
    Out.push_back(O);
    return true;
}

namespace
{
const char* const s_ShapeSuffix[4] = {"-I", "-T", "-L", "-X"};

level_fixture_field crag_Guid(const std::string& Name, u64 g)
{
    level_fixture_field F;
    F.Text = Name + ":g";
    F.Floats = {static_cast<f64>(g & 0xFFFFFFFFu), static_cast<f64>(g >> 32)};
    return F;
}


// A canal or cell water whose preset 0 is a dry bed (a trickle 5 cm deep)
// and whose other presets fill its box to 10 cm below the top: the valve
// boards and the level move it between 0 and 1. It keeps moving its surface
// while the camera looks on from 50 m (a board's view stands some 12 m off;
// the default 10 m would freeze the surface at its first height).
level_fixture_object crag_Water(u64 Guid, const std::string& Name, const std::array<f64, 3>& Pos,
                                const std::array<f64, 3>& Half)
{
    level_water_desc W;
    W.Guid = Guid;
    W.Name = Name;
    W.Pos = Pos;
    W.Half = Half;
    W.QuadSize = 25.0;
    W.bInteractive = false;
    W.Tint = {40, 90, 230, 255};
    level_fixture_object O = level_Water(W);
    level_fixture_field Heights;
    Heights.Text = "Height:ffffffffff";
    Heights.Floats.assign(10, 2.0 * Half[1] - 10.0);
    Heights.Floats[0] = 5.0;
    O.Fields.push_back(Heights);
    O.Fields.push_back(level_FieldFloat("FreezeDist", 5000.0));
    // Nearly opaque from above, so a wet cell reads blue over the board's bed.
    for (level_fixture_field& F : O.Fields)
        if (F.Text.rfind("MinAlpha:", 0) == 0)
            F = level_FieldInt("MinAlpha", 200);
        else if (F.Text.rfind("MaxAlpha:", 0) == 0)
            F = level_FieldInt("MaxAlpha", 240);
    return O;
}

// The boards' tile shapes row by row (row 0 nearest the source). The laid
// path runs from the source down the middle tile, then right along tile
// row 1 to exit 0; the middle tile of row 0 lies across, so one turn of it
// lets the water in. Turning the tee below it sends the water left to exit
// 5, or down (once the middle tile of row 2 stands along) to the tee in the
// middle of row 3, which leads it left (exit 4; exit 3 through the tee and
// the tile under it), right (exit 1; exit 2 likewise) or both ways at once:
// each exit in turn, and the two canals of a board's exits 2 and 3 (gear
// room and treasury west, cooler and bellows east) together.
const s32 s_Shapes[WATER_PUZZLE_TILES] = {
    0, 0, 0, 0, 0, //
    0, 0, 1, 0, 0, //
    0, 0, 0, 0, 0, //
    3, 1, 1, 1, 3, //
    0, 0, 0, 0, 0, //
};
// The orientations; the boards differ in the middle tee of row 3, which
// first leads the water right on the west board and left on the east one.
const s32 s_Orient[WATER_PUZZLE_TILES] = {
    1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, //
    0, 0, 1, 0, 0, //
    1, 1, 1, 1, 1, //
};
constexpr s32 CRAG_SPLIT_TEE = 17; // the middle tile of row 3
constexpr s32 CRAG_SPLIT_EAST = 3; // its orientation on the east board
} // namespace

void level_CinderCragBoard(s32* pShapes, s32* pOrientations, bool bEast)
{
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        pShapes[k] = s_Shapes[k];
        pOrientations[k] = (bEast && k == CRAG_SPLIT_TEE) ? CRAG_SPLIT_EAST : s_Orient[k];
    }
}

level_fixture_object level_CameraInfluence(u64 Guid, const level_camera_influence_desc& D)
{
    level_fixture_object O;
    O.Type = "CameraInfluence";
    O.Guid = Guid;
    O.Fields = {level_FieldInt("ObjectFlags", 1), // flag 0x01: the object keeps its name
                level_FieldString("Name", D.Name),
                level_FieldFloats("Pos", {D.Pos[0], D.Pos[1], D.Pos[2]}),
                crag_Guid("Vol", D.Volume),
                crag_Guid("Path", D.Path),
                level_FieldInt("Snap", D.bSnap ? 1 : 0),
                level_FieldInt("Tele", D.bTeleportOnly ? 1 : 0),
                level_FieldFloat("Delay", D.Delay),
                level_FieldFloat("Min", D.MinDistance),
                level_FieldFloat("Max", D.MaxDistance),
                crag_Guid("Lookat", D.LookAt),
                level_FieldInt("Once", D.bOneShot ? 1 : 0)};
    return O;
}

tool_geom level_CursorFrame(f32 Outer, f32 Bar, f32 Bottom, f32 Top, const std::string& Texture)
{
    std::vector<tool_geom_face> Faces;
    const f32 h = Outer / 2.0f, i = h - Bar;
    const f32 Bars[4][4] = {{-h, -h, h, -i}, {-h, i, h, h}, {-h, -i, -i, i}, {i, -i, h, i}}; // x0 z0 x1 z1
    for (const auto& B : Bars)
    {
        const float Lo[3] = {B[0], Bottom, B[1]}, Hi[3] = {B[2], Top, B[3]};
        tool_GeomBoxFaces(Lo, Hi, false, Faces);
    }
    tool_geom_style Style;
    Style.Texture = Texture;
    Style.SubMesh = "cursor";
    return tool_GeomFromFaces(Faces, Style);
}

namespace
{
// The valve boards' look: a pipe model for each tile shape (arms toward
// the tile's openings at no turn: the straight one along x, the tee to +z,
// -z and -x, the elbow to -z and -x, the cross every way), the dark bed
// under a board (a dry cell's water lies below it, a wet one's surface just
// above, so the water shows where it runs), and the markers of the source
// (blue) and the six exits (gold) at the board's edge.
const char* const s_PipeModels[4] = {"crag_pipe_i.rgeom", "crag_pipe_t.rgeom", "crag_pipe_l.rgeom",
                                     "crag_pipe_x.rgeom"};
constexpr const char* CRAG_BED_MODEL = "crag_board_bed.rgeom";
constexpr const char* CRAG_SOURCE_MODEL = "crag_source.rgeom";
constexpr const char* CRAG_EXIT_MODEL = "crag_exit.rgeom";
constexpr const char* CRAG_CURSOR_MODEL = "crag_cursor.rgeom";
// The water's way in and out: (column, row) of the source cell and of exits 0 to 5.
const s32 s_BoardMouths[7][2] = {{5, 0}, {10, 3}, {10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}};

bool crag_WritePicture(const std::string& Path, const std::vector<uint32_t>& Pixels, s32 Side, std::string& Error)
{
    if (tool_TextureWrite(Path.c_str(), Side, Side, Pixels))
        return true;
    Error = "cannot write " + Path;
    return false;
}

bool crag_WriteBoardModels(const std::string& LevelDir, std::vector<std::string>& Resources, std::string& Error)
{
    if (!crag_WritePicture(LevelDir + "/crag_pipe.qbmp", tool_TextureNoise(16, 16, 0xFFC07840u, 20, 7u), 16, Error) ||
        !crag_WritePicture(LevelDir + "/crag_bed.qbmp", tool_TextureNoise(32, 32, 0xFF2C2826u, 10, 8u), 32, Error) ||
        !crag_WritePicture(LevelDir + "/crag_source.qbmp", std::vector<uint32_t>(16, 0xFF3C8CFFu), 4, Error) ||
        !crag_WritePicture(LevelDir + "/crag_exit.qbmp", std::vector<uint32_t>(16, 0xFFFFC828u), 4, Error) ||
        !crag_WritePicture(LevelDir + "/crag_cursor.qbmp", std::vector<uint32_t>(16, 0xFF40FF40u), 4, Error))
        return false;
    // Openings at no turn, by direction: 0 +z, 1 +x, 2 -z, 3 -x.
    static const bool s_Open[4][4] = {
        {false, true, false, true}, {true, false, true, true}, {false, false, true, true}, {true, true, true, true}};
    for (s32 Shape = 0; Shape < 4; Shape++)
    {
        std::vector<tool_geom_face> Faces;
        const float CLo[3] = {-32, -14, -32}, CHi[3] = {32, 14, 32};
        tool_GeomBoxFaces(CLo, CHi, false, Faces);
        for (s32 d = 0; d < 4; d++)
        {
            if (!s_Open[Shape][d])
                continue;
            const float Sx = d == 1 ? 1.0f : d == 3 ? -1.0f : 0.0f, Sz = d == 0 ? 1.0f : d == 2 ? -1.0f : 0.0f;
            const float ALo[3] = {Sx != 0 ? std::min(Sx * 32, Sx * 118) : -20.0f, -10.0f,
                                  Sz != 0 ? std::min(Sz * 32, Sz * 118) : -20.0f};
            const float AHi[3] = {Sx != 0 ? std::max(Sx * 32, Sx * 118) : 20.0f, 10.0f,
                                  Sz != 0 ? std::max(Sz * 32, Sz * 118) : 20.0f};
            tool_GeomBoxFaces(ALo, AHi, false, Faces);
        }
        tool_geom_style Style;
        Style.Texture = "crag_pipe.qbmp";
        Style.SubMesh = "pipe";
        if (!level_WriteFileBytes(LevelDir + "/" + s_PipeModels[Shape], tool_GeomWrite(tool_GeomFromFaces(Faces, Style)),
                                  Error))
            return false;
    }
    const float BLo[3] = {-250, -10, -250}, BHi[3] = {1250, 10, 1250};
    const float MLo[3] = {-25, -40, -25}, MHi[3] = {25, 60, 25};
    if (!level_WriteFileBytes(LevelDir + "/" + CRAG_BED_MODEL, tool_GeomWrite(tool_GeomBox(BLo, BHi, "crag_bed.qbmp")),
                              Error) ||
        !level_WriteFileBytes(LevelDir + "/" + CRAG_SOURCE_MODEL,
                              tool_GeomWrite(tool_GeomBox(MLo, MHi, "crag_source.qbmp")), Error) ||
        !level_WriteFileBytes(LevelDir + "/" + CRAG_EXIT_MODEL, tool_GeomWrite(tool_GeomBox(MLo, MHi, "crag_exit.qbmp")),
                              Error) ||
        // The cursor hangs 80 over the tiles' plane: its frame sits round the tile.
        !level_WriteFileBytes(LevelDir + "/" + CRAG_CURSOR_MODEL,
                              tool_GeomWrite(level_CursorFrame(230.0f, 24.0f, -95.0f, -60.0f, "crag_cursor.qbmp")), Error))
        return false;
    for (const char* pModel : s_PipeModels)
        Resources.push_back(pModel);
    Resources.insert(Resources.end(), {CRAG_BED_MODEL, CRAG_SOURCE_MODEL, CRAG_EXIT_MODEL, CRAG_CURSOR_MODEL});
    return true;
}

// A board's own pieces: its switch to use at SwitchAt and its lever at
// LeverAt, its 25 tiles 250 apart in a plane 778.3 up (the cursor's origin),
// the cell waters between them. MiddleTile: the middle tile's GUID (the
// camera looks at it).
bool crag_Board(u64& Next, std::vector<level_fixture_object>& Out, const char* pSide,
                const std::array<f64, 3>& Origin, const std::array<f64, 3>& SwitchAt, const std::array<f64, 3>& LeverAt,
                u64& MiddleTile, std::string& Error)
{
    level_interact1_object Switch = level_Interact1Object("Switch", ++Next, std::string("WaterPuzzleSwitch_") + pSide,
                                                          CINDER_CRATE_MODEL, SwitchAt, {0, 0, 0}, {0.3, 0.8, 0.3});
    Switch.Values.push_back(level_W1("RockCanTrigger", {1}));
    level_fixture_object Built;
    if (!level_Interact1Build(Switch, Built, Error))
        return false;
    Out.push_back(Built);
    if (!level_CinderCragRigid(Out, ++Next, std::string("AA Switch Water Room ") + pSide, LeverAt, {0, 0, 0}, {0.1, 0.5, 0.1},
                    false, false, Error, CINDER_LEVER_ANIM))
        return false;
    s32 Shapes[WATER_PUZZLE_TILES], Orient[WATER_PUZZLE_TILES];
    level_CinderCragBoard(Shapes, Orient, std::string(pSide) == "East");
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        const s32 Column = k % 5, Row = k / 5;
        char Name[48];
        std::snprintf(Name, sizeof(Name), "WP %s %d-%d%s", pSide, 2 * Column + 1, 2 * Row + 1, s_ShapeSuffix[Shapes[k]]);
        if (k == 12)
            MiddleTile = Next + 1;
        if (!level_CinderCragRigid(Out, ++Next, Name, {Origin[0] + 250.0 * Row, Origin[1] - 40.0, Origin[2] + 250.0 * Column},
                        {0, 90.0 * Orient[k], 0}, {1, 1, 1}, true, false, Error, nullptr, s_PipeModels[Shapes[k]]))
            return false;
    }
    // The bed between the wet and the dry water levels, and the source's and
    // exits' markers just outside the board's edge.
    if (!level_CinderCragRigid(Out, ++Next, std::string("WP ") + pSide + " Bed", {Origin[0], Origin[1] - 120.0, Origin[2]},
                               {0, 0, 0}, {1, 1, 1}, false, false, Error, nullptr, CRAG_BED_MODEL))
        return false;
    for (s32 m = 0; m < 7; m++)
    {
        const s32 Column = s_BoardMouths[m][0], Row = s_BoardMouths[m][1];
        const f64 OutX = Row == 0 ? -90.0 : Row == 10 ? 90.0 : 0.0, OutZ = Column == 0 ? -90.0 : Column == 10 ? 90.0 : 0.0;
        const std::string Name = std::string("WP ") + pSide + (m == 0 ? " Source" : " Exit " + std::to_string(m - 1));
        if (!level_CinderCragRigid(Out, ++Next, Name,
                                   {Origin[0] + 125.0 * (Row - 1) + OutX, Origin[1] - 40.0, Origin[2] + 125.0 * (Column - 1) + OutZ},
                                   {0, 0, 0}, {1, 1, 1}, false, false, Error, nullptr,
                                   m == 0 ? CRAG_SOURCE_MODEL : CRAG_EXIT_MODEL))
            return false;
    }
    // A water under every cell that joins two tiles or a tile and the edge
    // (one of its row and column odd), so the flow shows wherever it runs.
    for (s32 Cell = 0; Cell < WATER_PUZZLE_CELLS; Cell++)
    {
        const s32 Column = Cell % 11, Row = Cell / 11;
        if ((Column + Row) % 2 == 0)
            continue;
        char Name[32];
        std::snprintf(Name, sizeof(Name), "WP %s %d-%d", pSide, Column, Row);
        // A wet cell's surface stands just under the tiles, over the bed; a
        // dry one's lies below the bed, out of sight. The water takes under a
        // second to show after a turn.
        Out.push_back(crag_Water(++Next, Name,
                                 {Origin[0] + 125.0 * (Row - 1), Origin[1] - 110.0, Origin[2] + 125.0 * (Column - 1)},
                                 {50, 50, 50}));
    }
    return true;
}

level_fixture_object crag_Influence(u64 Guid, const char* pSide, const std::array<f64, 3>& Origin, u64 MiddleTile)
{
    level_camera_influence_desc Influence;
    Influence.Name = std::string("WaterPuzzleInfluencer_") + pSide;
    Influence.Pos = {Origin[0] - 700.0, Origin[1] + 900.0, Origin[2] + 500.0};
    Influence.LookAt = MiddleTile;
    return level_CameraInfluence(Guid, Influence);
}
} // namespace

namespace
{
// A letterboxed view of one shot standing in for a cut-scene of the halls.
level_fixture_object crag_View(u64 Guid, const std::string& Name)
{
    level_cinema_desc Cinema;
    Cinema.Name = Name;
    Cinema.Flags = {{"Letterbox", 1}};
    Cinema.Duration = 1.0;
    level_cinema_shot Shot;
    Shot.Name = "Look";
    Shot.NextShot = 1; // the last shot: the view ends after it
    Shot.MaxTime = Shot.Time = 1.0;
    Cinema.Shots = {Shot};
    Cinema.Intro = Cinema.Outro = level_CinemaTransition();
    return level_Cinema(Guid, Cinema);
}

// What hangs on the canals: the load trigger pairs each canal setter
// applies (and the treasury's cable), the bellows, the views of the working
// canals, the secret doors' and water rooms' views; the gear room west of
// the boards (gears, 21 gondola cars and their views) and, right of the
// start, the belt's item trigger with the belt lying before it.
bool crag_Canals(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    const char* const LoadTriggers[] = {
        "LoadTrigger Water Bellows",  "LoadTrigger Water Bellows Off",  "LoadTrigger Water Cooler",
        "LoadTrigger Water Cooler Off", "LoadTrigger Water GearRoom",   "LoadTrigger Water GearRoom Off",
        "LoadTrigger Water Treasury", "LoadTrigger Water Treasury Off", "LoadTrigger TreasuryCableLoad"};
    for (s32 i = 0; i < 9; i++)
    {
        level_load_trigger_desc L;
        L.Name = LoadTriggers[i];
        L.Pos = {1700.0 + 120.0 * i, 100, -1600};
        Out.push_back(level_LoadTrigger(++Next, L));
    }
    if (!level_CinderCragRigid(Out, ++Next, "AA Bellows", {1700, 100, -2000}, {0, 0, 0}, {0.8, 0.5, 0.5}, true, false, Error,
                    CINDER_GEARS_ANIM))
        return false;
    const char* const Views[] = {"View Working Bellows", "View Working Cooler", "View Initial Working Gears",
                                 "View Gears Solved",    "SD Treasury 001",     "SD Treasury 002",
                                 "SD Gear 001",          "SD Forge 001",        "SD Water Room 001",
                                 "SD Water Room 002"};
    for (const char* pView : Views)
        Out.push_back(crag_View(++Next, pView));

    // The gear room: the gears over the middle, the cars on their cable in
    // a row along it.
    if (!level_CinderCragRigid(Out, ++Next, "AA Gears 001", {1250, 250, -2250}, {0, 0, 0}, {1.5, 1.5, 0.3}, true, false, Error,
                    CINDER_GEARS_ANIM))
        return false;
    for (s32 n = 0; n < CINDER_GONDOLA_CARS; n++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "Gondola Car %03d", n);
        if (!level_CinderCragRigid(Out, ++Next, Name, {1080, 350, -2950.0 + 70.0 * n}, {0, 0, 0}, {0.25, 0.25, 0.25}, false,
                        false, Error, CINDER_GONDOLA_ANIM))
            return false;
    }
    // The cars' cable over them and the gears' drive rope beside them.
    if (!level_CinderCragRigid(Out, ++Next, "Gear Room Cable", {1080, 400, -2250}, {0, 0, 0}, {1, 1, 1}, false, false, Error,
                    nullptr, CINDER_ROPE_MODEL) ||
        !level_CinderCragRigid(Out, ++Next, "Gear Room Drive Rope", {1400, 250, -2250}, {0, 0, 0}, {1, 1, 1}, false, false,
                    Error, nullptr, CINDER_ROPE02_MODEL))
        return false;
    level_trigger_desc Belt;
    Belt.Name = "GearBeltTrigger";
    Belt.Script = std::string(CINDER_ITEM_SCRIPT) + ".qsc";
    Belt.Pos = CINDER_BELT_TRIGGER_AT;
    Belt.Half = {35, 100, 35};
    Belt.UsesInven = true; // one shot: the mark stays once the belt is on
    Belt.MaxItems = 1;
    Belt.nActivators = 1;
    Belt.Activators = {CINDER_BELT_ITEM};
    Belt.ValidItems = {{CINDER_BELT_ITEM}};
    Out.push_back(level_Trigger(++Next, Belt));
    level_interact1_object Pickup =
        level_Interact1Object("Pickup", ++Next, "Gear Belt", CINDER_BELT_MODEL, CINDER_BELT_PICKUP_AT);
    Pickup.Values.push_back(level_W1Text("Type", "Belt"));
    Pickup.Values.push_back(level_W1("Amount", {1}));
    Pickup.Values.push_back(level_W1("Regenerates", {0}));
    Pickup.Values.push_back(level_W1("DoesVacuum", {0}));
    level_fixture_object Built;
    if (!level_Interact1Build(Pickup, Built, Error))
        return false;
    Out.push_back(Built);
    return true;
}

// A long rope of the gear room: a thin bar whose material, named for the
// level's UV-animated rope, scrolls its texture along the bar once a second
// (the level starts and stops it with the gear room's water).
std::vector<u8> crag_Rope(const std::string& Material)
{
    const float Lo[3] = {-4, -4, -700}, Hi[3] = {4, 4, 700};
    tool_geom G = tool_GeomBox(Lo, Hi, "room_crate.qbmp");
    for (tool_material& M : G.Materials)
    {
        M.Name = Material;
        M.Flags |= 0x10; // UV-animated
        M.Keys = {0.0f, 0.0f, 1.0f, 0.0f};
        tool_material_package& P = M.Maps[0].UVAnim;
        P.KeyCount = 2;
        P.FirstKey = 0;
        P.Components = 2;
        P.Rate = 1;
    }
    return tool_GeomWrite(G);
}

bool crag_WriteAnim(const std::string& Path, const animw_group& G, std::string& Error)
{
    std::vector<u8> Bytes;
    return animw_Write(G, Bytes, Error) && level_WriteFileBytes(Path, Bytes, Error);
}
} // namespace

bool level_CinderCragFiles(const std::string& SourceRoot, const std::string& LevelDir,
                           std::vector<std::string>& Resources, std::string& Error)
{
    // The levers' pull (two thirds of a second); the gears' slow creep
    // (animation 0, no belt) and their turn (1, the belt on); the cars' run
    // along the cable and back.
    const animw_group Lever = animw_OneBoneGroup("crag_lever", "pull", 20, false,
                                                 [](s32 f) { return animw_TurnKey(-57.3f * f32(f) / 19.0f, 0.0f); });
    animw_group Gears = animw_OneBoneGroup("crag_gears", "creep", 60, true,
                                           [](s32 f) { return animw_TurnKey(0.0f, 6.0f * std::sin(6.2831853f * f32(f) / 59.0f)); });
    Gears.Anims.push_back(
        animw_OneBoneGroup("crag_gears", "turn", 60, true, [](s32 f) { return animw_TurnKey(0.0f, 6.0f * f32(f)); }).Anims[0]);
    const animw_group Car = animw_OneBoneGroup("crag_gondola", "run", 90, true, [](s32 f) {
        return animw_TurnKey(0.0f, 0.0f, vector3(0.0f, 0.0f, 60.0f * std::sin(6.2831853f * f32(f) / 89.0f)));
    });
    const float Lo[3] = {-60, 0, -10}, Hi[3] = {60, 12, 10};
    if (!crag_WriteAnim(LevelDir + "/" + CINDER_LEVER_ANIM, Lever, Error) ||
        !crag_WriteAnim(LevelDir + "/" + CINDER_GEARS_ANIM, Gears, Error) ||
        !crag_WriteAnim(LevelDir + "/" + CINDER_GONDOLA_ANIM, Car, Error) ||
        !level_WriteFileBytes(LevelDir + "/" + CINDER_BELT_MODEL, tool_GeomWrite(tool_GeomBox(Lo, Hi, "room_crate.qbmp")),
                              Error) ||
        // A pickup loads the stone pile before its own model: the belt's stands in.
        !level_WriteFileBytes(LevelDir + "/stonepile.rgeom", tool_GeomWrite(tool_GeomBox(Lo, Hi, "room_crate.qbmp")),
                              Error) ||
        !level_WriteFileBytes(LevelDir + "/" + CINDER_ROPE_MODEL, crag_Rope("Lvl_riv_rope"), Error) ||
        !level_WriteFileBytes(LevelDir + "/" + CINDER_ROPE02_MODEL, crag_Rope("Lvl_riv_rope02"), Error) ||
        !level_AssembleSampleScript(SourceRoot, LevelDir, CINDER_ITEM_SCRIPT, Error))
        return false;
    Resources.insert(Resources.end(), {CINDER_LEVER_ANIM, CINDER_GEARS_ANIM, CINDER_GONDOLA_ANIM, CINDER_BELT_MODEL,
                                       CINDER_ROPE_MODEL, CINDER_ROPE02_MODEL, std::string(CINDER_ITEM_SCRIPT) + ".qsc"});
    return crag_WriteBoardModels(LevelDir, Resources, Error);
}

bool level_CinderCragObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    // The west board, its switch within reach of the start (the exits and
    // the shared cursor after its pieces, the camera influence last).
    const std::array<f64, 3> Origin = {2125.0, 778.3, -4175.0};
    u64 MiddleTile = 0;
    if (!crag_Board(Next, Out, "West", Origin, {60, 0, -580}, {130, 0, -560}, MiddleTile, Error))
        return false;
    const char* const Exits[] = {"WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West", "Canal Gear Room 001",
                                 "Canal Treasury 001", "Canal Cooler 001", "Canal Bellows 001",
                                 "WaterPuzzleExitCanal4_East", "WaterPuzzleExitCanal5_East"};
    for (s32 i = 0; i < 8; i++)
        Out.push_back(crag_Water(++Next, Exits[i], {Origin[0] + 150.0 * i, Origin[1] - 200.0, Origin[2] + 1450.0},
                                 {60, 60, 60}));
    if (!level_CinderCragRigid(Out, ++Next, "WaterPuzzleCursor", {Origin[0], Origin[1] + 40.0, Origin[2]}, {0, 0, 0},
                               {1, 1, 1}, false, true, Error, nullptr, CRAG_CURSOR_MODEL))
        return false;
    Out.push_back(crag_Influence(++Next, "West", Origin, MiddleTile));
    // What hangs on the canals, the gear room among it.
    if (!crag_Canals(Next, Out, Error))
        return false;

    // The rune floor east of the start: its box, the reset button beside it,
    // a flat cover on every letter tile and a low spike on every spike tile.
    const f64 T = CINDER_FLOOR_TILE;
    Out.push_back(level_Volume(++Next, "ZandukPuzzleBounds",
                               {CINDER_FLOOR_MIN_X + 4 * T, 50, CINDER_FLOOR_MIN_Z + 4 * T}, {4 * T, 60, 4 * T},
                               {0, 0, 0}, ""));
    if (!level_CinderCragRigid(Out, ++Next, "Zanduk Reset Button", {CINDER_FLOOR_MIN_X - 60, 0, CINDER_FLOOR_MIN_Z + 320},
                    {0, 0, 0}, {0.4, 0.1, 0.4}, false, false, Error))
        return false;
    for (s32 t = 0; t < TILE_PUZZLE_TILES; t++)
    {
        const s32 Row = t / 8, Column = t % 8;
        const std::array<f64, 3> Centre = {CINDER_FLOOR_MIN_X + (7 - Row + 0.5) * T, 0,
                                           CINDER_FLOOR_MIN_Z + (7 - Column + 0.5) * T};
        char Name[48];
        if (tile_puzzle::GetTileKind(t) == TILE_KIND_LETTER)
        {
            std::snprintf(Name, sizeof(Name), "PS_zanduk_pzl_tile_static%02d", t);
            if (!level_CinderCragRigid(Out, ++Next, Name, Centre, {0, 0, 0}, {0.45, 0.05, 0.45}, false, false, Error))
                return false;
        }
        else if (tile_puzzle::GetTileKind(t) == TILE_KIND_SPIKE)
        {
            std::snprintf(Name, sizeof(Name), "AA Zanduk Spike %02d%02d", Column, Row);
            if (!level_CinderCragRigid(Out, ++Next, Name, Centre, {0, 45, 0}, {0.15, 0.15, 0.15}, false, false, Error))
                return false;
        }
    }
    for (s32 d = 1; d <= 2; d++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "AA Zanduk Door 00%d", d);
        if (!level_CinderCragRigid(Out, ++Next, Name, {CINDER_FLOOR_MIN_X + 450, 0, CINDER_FLOOR_MIN_Z + 100.0 + 200.0 * d},
                        {0, 0, 0}, {0.3, 1.2, 0.8}, true, false, Error))
            return false;
    }
    // The east board, its switch a few steps left of the start (its exits are
    // among the canal waters above).
    const std::array<f64, 3> EastOrigin = {2125.0, 778.3, -6825.0};
    u64 EastMiddle = 0;
    if (!crag_Board(Next, Out, "East", EastOrigin, {-160, 0, -630}, {-220, 0, -700}, EastMiddle, Error))
        return false;
    Out.push_back(crag_Influence(++Next, "East", EastOrigin, EastMiddle));
    if (!level_CinderCragTreasury(Next, Out, Error) || !level_CinderCragForge(Next, Out, Error))
        return false;
    return true;
}
