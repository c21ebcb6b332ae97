// water_puzzle: one board of rotating pipe tiles in the mountain level's
// water rooms. A lever hands the camera to the board; the player moves a
// cursor over 5 x 5 tiles and turns them a quarter turn at a time; water
// enters at one edge cell, runs along every open connection and fills the
// exit waters, which the level reads back as its canals. Owned by the level,
// which calls Init, Update, the render and Save/Load. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_string.h"
#include "q_time.h"
#include "q_types.h"
#include "q_vector.h"

class bitstream;

constexpr s32 WATER_PUZZLE_SIDE = 11;   // cells per row and column
constexpr s32 WATER_PUZZLE_CELLS = WATER_PUZZLE_SIDE * WATER_PUZZLE_SIDE;
constexpr s32 WATER_PUZZLE_TILE_SIDE = 5;
constexpr s32 WATER_PUZZLE_TILES = WATER_PUZZLE_TILE_SIDE * WATER_PUZZLE_TILE_SIDE;
constexpr s32 WATER_PUZZLE_EXITS = 6;
constexpr s32 WATER_PUZZLE_SOURCE_CELL = 5; // above the middle tile of row 0
constexpr s32 WATER_PUZZLE_PASSES = 25;
constexpr f32 WATER_PUZZLE_TURN_TIME = 0.5f;
constexpr f32 WATER_PUZZLE_REPEAT_TIME = 0.33f;
constexpr f32 WATER_PUZZLE_FLOW_SPEED = 50.0f; // cm/s of the cell and exit waters

// The exit cells in exit order.
extern const s32 g_WaterPuzzleExitCells[WATER_PUZZLE_EXITS];

enum : s32
{
    WATER_PUZZLE_STRAIGHT = 0, // "-I"
    WATER_PUZZLE_T = 1,        // "-T"
    WATER_PUZZLE_ELBOW = 2,    // "-L"
    WATER_PUZZLE_CROSS = 3,    // "-X"
};

enum : s32
{
    WATER_PUZZLE_IDLE = 0,
    WATER_PUZZLE_LEVER = 1,
    WATER_PUZZLE_CAMERA_IN = 2,
    WATER_PUZZLE_ACTIVE = 3,
    WATER_PUZZLE_CAMERA_OUT = 4,
    WATER_PUZZLE_LEVER_BACK = 5,
};

// The seven controls the board reads.
enum : s32
{
    WATER_PUZZLE_ROW_UP = 0,
    WATER_PUZZLE_ROW_DOWN,
    WATER_PUZZLE_COLUMN_LEFT,
    WATER_PUZZLE_COLUMN_RIGHT,
    WATER_PUZZLE_EXIT,
    WATER_PUZZLE_TURN_BACK,
    WATER_PUZZLE_TURN_ON,
    WATER_PUZZLE_CONTROLS
};

// The world the boards read and steer; the defaults use the input devices,
// the control map, the camera manager and the player. Tests install their own.
struct water_puzzle_env
{
    bool (*InputWasPressed)(s32 InputId);
    bool (*ActionWasPressed)(s32 Slot);
    f32 (*InputGetValue)(s32 InputId);
    s32 (*GetCameraMode)();
    qbool (*IsCameraFarFromDesired)();
    void (*ResetCamera)(qbool bCut);
    void (*SetPlayerInput)(qbool bOn);
};
void water_puzzle_SetEnv(const water_puzzle_env* pEnv); // null restores the defaults
// The environment in use; the other levels' puzzles read and steer through it too.
const water_puzzle_env& water_puzzle_GetEnv();

struct water_puzzle_tile
{
    guid Tile = 0;
    s32 Shape = -1;              // -1: no shape found (the tile is closed)
    s32 InitialOrientation = -1; // -1: the yaw matched no quarter turn (closed)
    s32 Orientation = -1;
    s32 Neighbours[4] = {};      // cells in direction order
    qbool bWet = FALSE;
};

class water_puzzle
{
public:
    water_puzzle();

    // The board's name ("West", "East") fills the object names; the six exit
    // waters in exit order (null or "" for none); the cursor's position at
    // column 0, row 0.
    void Init(const char* pName, const char* const* ppExits, const vector3& CursorOrigin);
    void Update(f32 dt);
    qbool IsActive() const { return m_State != WATER_PUZZLE_IDLE; }
    void RenderControlText();
    void Save(bitstream& BS) const;
    void Load(bitstream& BS);

    // The open directions of a shape in an orientation as bits (bit d =
    // direction d); 0 (closed) for an unknown shape or orientation.
    static u32 GetOpenings(s32 Shape, s32 Orientation);
    // The wet flags of cells and tiles from the source (no world objects).
    void SolveFlow();
    // SolveFlow, then every cell and exit water that exists takes its level.
    void ComputeFlow();
    // Turns the tile under the cursor by Step quarter turns (3 back, 1 on).
    void TurnTile(s32 Step);
    void MoveCursor(s32 Column, s32 Row);

    // State, for the level, tests and the automated runs.
    const char* GetName() const { return m_Name.Get(); }
    qbool IsValid() const { return m_bValid; }
    s32 GetState() const { return m_State; }
    s32 GetCursorColumn() const { return m_CursorColumn; }
    s32 GetCursorRow() const { return m_CursorRow; }
    qbool IsCellWet(s32 Cell) const { return Cell >= 0 && Cell < WATER_PUZZLE_CELLS && m_CellWet[Cell]; }
    qbool IsExitWet(s32 Exit) const
    {
        return Exit >= 0 && Exit < WATER_PUZZLE_EXITS && m_CellWet[g_WaterPuzzleExitCells[Exit]];
    }
    qbool IsTurning() const { return m_TurnTime < WATER_PUZZLE_TURN_TIME; }
    water_puzzle_tile& GetTile(s32 k) { return m_Tiles[k < 0 ? 0 : (k >= WATER_PUZZLE_TILES ? WATER_PUZZLE_TILES - 1 : k)]; }
    // The cell of tile k (column 2c+1, row 2r+1).
    static s32 GetTileCell(s32 k);
    // Sets up a board without world objects: every tile's shape and
    // orientation, neighbours filled (tests and the benchmark).
    void SetBoard(const s32* pShapes, const s32* pOrientations);
    // The board starts taking input: controls released, stick timer restarted.
    void StartInput();
    // One frame of the active state's input with dt (tests drive it directly).
    void HandleInput(f32 dt);

private:
    qbool AnimateTurn(f32 dt);
    void ShowCursor(qbool bShow);
    void SetInfluence(qbool bOn);
    void SetState(s32 State);
    void ClearInput();

    qstring m_Name;
    qbool m_bValid;
    qbool m_bExitRequested;
    s32 m_State;
    f32 m_TimeInState;
    guid m_Switch, m_Lever, m_Influence, m_Cursor;
    guid m_Exits[WATER_PUZZLE_EXITS];
    s32 m_CursorColumn, m_CursorRow;
    vector3 m_CursorOrigin;
    vector3 m_ColumnStep;
    vector3 m_RowStep;
    qbool m_Pressed[WATER_PUZZLE_CONTROLS];
    qbool m_PressedLast[WATER_PUZZLE_CONTROLS];
    qtimer m_RepeatTimer;
    f32 m_TurnTime;
    s32 m_TurnFrom, m_TurnTo;
    water_puzzle_tile m_Tiles[WATER_PUZZLE_TILES];
    guid m_CellWaters[WATER_PUZZLE_CELLS];
    u8 m_CellWet[WATER_PUZZLE_CELLS];
};
