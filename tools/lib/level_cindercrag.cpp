// The mountain chapter's stand-in set pieces (see level_cindercrag.h).
#include "level_cindercrag.h"

#include <cstdio>

#include "Support/Levels/CinderCrag/TilePuzzle.h"
#include "Support/Levels/CinderCrag/WaterPuzzle.h"
#include "level_cindercrag_treasury.h"
#include "level_cindercrag_forge.h"
#include "level_interact1.h"
#include "level_world1.h"
#include "level_world2.h"
#include "level_world3.h"

namespace
{
const char* const s_Shapes[4] = {"-I", "-T", "-L", "-X"};

level_fixture_field crag_Guid(const std::string& Name, u64 g)
{
    level_fixture_field F;
    F.Text = Name + ":g";
    F.Floats = {static_cast<f64>(g & 0xFFFFFFFFu), static_cast<f64>(g >> 32)};
    return F;
}

bool crag_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name,
                const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg, const std::array<f64, 3>& Scale,
                bool bSolid, bool bHidden, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, Name, CINDER_CRATE_MODEL, Pos, OrientDeg, Scale);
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
    W.Tint = {120, 170, 255, 255};
    return level_Water(W);
}

// The west board: tile shapes and orientations row by row (row 0 nearest
// the source). The laid path runs from the source down the middle tile, then
// right along tile row 1 to exit 0; the middle tile of row 0 lies across, so
// one turn of it lets the water in. Turning the tee below it sends the water
// left to exit 5, or down (once the middle tile of row 2 stands along) to
// row 3, whose elbow leads it left (exit 4; exit 3 through the tee and the
// tile under it) or right (exit 1; exit 2 likewise): each exit in turn.
const s32 s_WestShapes[WATER_PUZZLE_TILES] = {
    0, 0, 0, 0, 0, //
    0, 0, 1, 0, 0, //
    0, 0, 0, 0, 0, //
    3, 1, 2, 1, 3, //
    0, 0, 0, 0, 0, //
};
const s32 s_WestOrient[WATER_PUZZLE_TILES] = {
    1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, //
    1, 1, 1, 1, 1, //
    0, 0, 0, 0, 0, //
    1, 1, 1, 1, 1, //
};
} // namespace

void level_CinderCragBoard(s32* pShapes, s32* pOrientations)
{
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        pShapes[k] = s_WestShapes[k], pOrientations[k] = s_WestOrient[k];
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

namespace
{
// A board's own pieces: its switch to hit and its lever at SwitchAt, its 25
// tiles 250 apart in a plane 778.3 up (the cursor's origin), the cell waters
// of the laid path. MiddleTile: the middle tile's GUID (the camera looks at it).
bool crag_Board(u64& Next, std::vector<level_fixture_object>& Out, const char* pSide,
                const std::array<f64, 3>& Origin, const std::array<f64, 3>& SwitchAt, u64& MiddleTile,
                std::string& Error)
{
    level_interact1_object Switch = level_Interact1Object("Switch", ++Next, std::string("WaterPuzzleSwitch_") + pSide,
                                                          CINDER_CRATE_MODEL, SwitchAt, {0, 0, 0}, {0.3, 0.8, 0.3});
    Switch.Values.push_back(level_W1("RockCanTrigger", {1}));
    level_fixture_object Built;
    if (!level_Interact1Build(Switch, Built, Error))
        return false;
    Out.push_back(Built);
    if (!crag_Rigid(Out, ++Next, std::string("AA Switch Water Room ") + pSide, {SwitchAt[0], 0, SwitchAt[2] + 80},
                    {0, 0, 0}, {0.2, 0.4, 0.2}, false, false, Error))
        return false;
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        const s32 Column = k % 5, Row = k / 5;
        char Name[48];
        std::snprintf(Name, sizeof(Name), "WP %s %d-%d%s", pSide, 2 * Column + 1, 2 * Row + 1,
                      s_Shapes[s_WestShapes[k]]);
        // A straight tile is a long bar along its opening (x at no turn).
        const std::array<f64, 3> Scale = s_WestShapes[k] == 0 ? std::array<f64, 3>{2.2, 0.3, 0.6}
                                                               : std::array<f64, 3>{1.6, 0.3, 1.6};
        if (k == 12)
            MiddleTile = Next + 1;
        if (!crag_Rigid(Out, ++Next, Name, {Origin[0] + 250.0 * Row, Origin[1] - 40.0, Origin[2] + 250.0 * Column},
                        {0, 90.0 * s_WestOrient[k], 0}, Scale, true, false, Error))
            return false;
    }
    const s32 PathCells[] = {5, 27, 39, 41, 43};
    for (s32 Cell : PathCells)
    {
        const s32 Column = Cell % 11, Row = Cell / 11;
        char Name[32];
        std::snprintf(Name, sizeof(Name), "WP %s %d-%d", pSide, Column, Row);
        Out.push_back(crag_Water(++Next, Name,
                                 {Origin[0] + 125.0 * (Row - 1), Origin[1] - 120.0, Origin[2] + 125.0 * (Column - 1)},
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

bool level_CinderCragObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    // The west board beside the start (the exits and the shared cursor after
    // its pieces, the camera influence last).
    const std::array<f64, 3> Origin = {2125.0, 778.3, -4175.0};
    u64 MiddleTile = 0;
    if (!crag_Board(Next, Out, "West", Origin, {-450, 0, -600}, MiddleTile, Error))
        return false;
    const char* const Exits[] = {"WaterPuzzleExitCanal0_West", "WaterPuzzleExitCanal1_West", "Canal Gear Room 001",
                                 "Canal Treasury 001", "Canal Cooler 001", "Canal Bellows 001",
                                 "WaterPuzzleExitCanal4_East", "WaterPuzzleExitCanal5_East"};
    for (s32 i = 0; i < 8; i++)
        Out.push_back(crag_Water(++Next, Exits[i], {Origin[0] + 150.0 * i, Origin[1] - 200.0, Origin[2] + 1450.0},
                                 {60, 60, 60}));
    if (!crag_Rigid(Out, ++Next, "WaterPuzzleCursor", {Origin[0], Origin[1] + 40.0, Origin[2]}, {0, 0, 0},
                    {0.5, 0.2, 0.5}, false, true, Error))
        return false;
    Out.push_back(crag_Influence(++Next, "West", Origin, MiddleTile));

    // The rune floor east of the start: its box, the reset button beside it,
    // a flat cover on every letter tile and a low spike on every spike tile.
    const f64 T = CINDER_FLOOR_TILE;
    Out.push_back(level_Volume(++Next, "ZandukPuzzleBounds",
                               {CINDER_FLOOR_MIN_X + 4 * T, 50, CINDER_FLOOR_MIN_Z + 4 * T}, {4 * T, 60, 4 * T},
                               {0, 0, 0}, ""));
    if (!crag_Rigid(Out, ++Next, "Zanduk Reset Button", {CINDER_FLOOR_MIN_X - 60, 0, CINDER_FLOOR_MIN_Z + 320},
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
            if (!crag_Rigid(Out, ++Next, Name, Centre, {0, 0, 0}, {0.45, 0.05, 0.45}, false, false, Error))
                return false;
        }
        else if (tile_puzzle::GetTileKind(t) == TILE_KIND_SPIKE)
        {
            std::snprintf(Name, sizeof(Name), "AA Zanduk Spike %02d%02d", Column, Row);
            if (!crag_Rigid(Out, ++Next, Name, Centre, {0, 45, 0}, {0.15, 0.15, 0.15}, false, false, Error))
                return false;
        }
    }
    for (s32 d = 1; d <= 2; d++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "AA Zanduk Door 00%d", d);
        if (!crag_Rigid(Out, ++Next, Name, {CINDER_FLOOR_MIN_X + 450, 0, CINDER_FLOOR_MIN_Z + 100.0 + 200.0 * d},
                        {0, 0, 0}, {0.3, 1.2, 0.8}, true, false, Error))
            return false;
    }
    // The east board, laid like the west one, its switch further along the
    // same wall (its exits are among the canal waters above).
    const std::array<f64, 3> EastOrigin = {2125.0, 778.3, -6825.0};
    u64 EastMiddle = 0;
    if (!crag_Board(Next, Out, "East", EastOrigin, {-450, 0, -150}, EastMiddle, Error))
        return false;
    Out.push_back(crag_Influence(++Next, "East", EastOrigin, EastMiddle));
    if (!level_CinderCragTreasury(Next, Out, Error) || !level_CinderCragForge(Next, Out, Error))
        return false;
    return true;
}
