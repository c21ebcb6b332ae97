// platform_puzzle: the harbour warehouse's floating blocks. Nine blocks lie in
// a 3 x 3 grid on the water; the puzzle switch hands the camera to a puzzle
// view, two cursors pick a pair of blocks, which sink, trade places under
// water and rise again. Owned by the harbour level, which calls Init, Advance,
// the help text's drawing and Kill. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_time.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 PLATFORM_PUZZLE_BLOCKS = 9;
constexpr s32 PLATFORM_PUZZLE_HIDDEN = 9;
constexpr f32 PLATFORM_PUZZLE_SINK_TIME = 3.0f;  // seconds down, the same up
constexpr f32 PLATFORM_PUZZLE_SINK_DEPTH = 800.0f;
constexpr f32 PLATFORM_PUZZLE_REPEAT = 0.33f;    // stick repeat, seconds
constexpr f32 PLATFORM_PUZZLE_SETTLE = 0.25f;    // camera hand-over, seconds

enum : s32
{
    PLATFORM_PUZZLE_IDLE = 0,
    PLATFORM_PUZZLE_CAMERA_FORCED = 1,
    PLATFORM_PUZZLE_CAMERA_IN = 2,
    PLATFORM_PUZZLE_CONTROL = 3,
    PLATFORM_PUZZLE_CAMERA_OUT = 4,
    PLATFORM_PUZZLE_GIVE_BACK = 5,
};

// The six controls, in the order the inputs are read.
enum : s32
{
    PLATFORM_PUZZLE_UP = 0,
    PLATFORM_PUZZLE_DOWN,
    PLATFORM_PUZZLE_LEFT,
    PLATFORM_PUZZLE_RIGHT,
    PLATFORM_PUZZLE_BACK,
    PLATFORM_PUZZLE_ACCEPT,
    PLATFORM_PUZZLE_CONTROLS
};

// The initial block of each cell (row * 3 + column) and the hidden set.
extern const char* const g_PlatformPuzzleBlocks[PLATFORM_PUZZLE_BLOCKS];
extern const char* const g_PlatformPuzzleHidden[PLATFORM_PUZZLE_HIDDEN];

class platform_puzzle
{
public:
    platform_puzzle();

    // The grid's origin (the centre of column 0, row 0).
    void Init(const vector3& Origin);
    void Advance(f32 Seconds);
    void Kill();
    // The control text while the puzzle takes input (the level's PreHudRender).
    void RenderHelpText();

    qbool IsValid() const { return m_bValid; }
    s32 GetState() const { return m_State; }
    f32 GetTimeInState() const { return m_TimeInState; }
    s32 GetSelection() const { return m_Selection; }
    qbool IsLeaveRequested() const { return m_bLeave; }
    qbool IsSwapping() const { return m_bSwap; }
    s32 GetCursorColumn(s32 c) const { return m_Column[c & 1]; }
    s32 GetCursorRow(s32 c) const { return m_Row[c & 1]; }
    guid GetBlock(s32 Cell) const { return (Cell >= 0 && Cell < PLATFORM_PUZZLE_BLOCKS) ? m_Blocks[Cell] : 0; }
    vector3 GetCellCentre(s32 Column, s32 Row) const;
    // One Control step (state 3) with the frame's seconds; tests drive it directly.
    void Control(f32 Seconds);
    // The block table sorted again from where the blocks lie (exact grid lines).
    void ReSort();

private:
    void SetState(s32 State);
    void ClearInput();
    void ReadInput();
    void MoveCursor(s32 Column, s32 Row);
    void Select();
    void Swap();
    void StepSwap(f32 Seconds);
    void ShowCursor(s32 c, qbool bShow);
    void HideSet(qbool bHide);
    static void PlaceBlock(guid Block, f32 Fraction, f32 BaseY);

    qbool m_bValid;
    qbool m_bLeave;
    s32 m_State;
    f32 m_TimeInState;
    s32 m_Selection;
    guid m_Switch, m_Camera;
    guid m_Cursors[2];
    guid m_Blocks[PLATFORM_PUZZLE_BLOCKS];
    guid m_Hidden[PLATFORM_PUZZLE_HIDDEN];
    guid m_SwapBlock[2];
    vector3 m_SwapAt[2];
    qbool m_bSwap;
    qbool m_bRising;
    f32 m_SwapTime;
    s32 m_Column[2], m_Row[2];
    vector3 m_Origin, m_ColumnStep, m_RowStep;
    qbool m_WentDown[PLATFORM_PUZZLE_CONTROLS]; // a source went down on the previous update
    qbool m_Acts[PLATFORM_PUZZLE_CONTROLS];
    qtimer m_RepeatTimer;
};
