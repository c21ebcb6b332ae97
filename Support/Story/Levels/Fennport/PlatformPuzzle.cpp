/*
 * Steps the block puzzle as a chain of states in Advance: the switch starts it, the camera is
 * forced over, Control takes input, then the camera and the player's input are given back. Control
 * turns input into cursor moves, a pick or a swap, with m_Selection telling which cursor is
 * active. m_Blocks maps a cell to its block; Swap trades two entries at once and StepSwap then
 * moves the objects over later updates. Init has to find its objects first, since Advance does
 * nothing until m_bValid is set.
 */
#include "Support/Story/Levels/Fennport/PlatformPuzzle.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/Switch/Switch.h"
#include "q_debug.h"
#include "q_math.h"

// The index is the starting cell, so the order matters: entry 5, Inst_WH2_Long_Block_001, starts
// in row 1, column 2. Swap checks the two picked blocks' positions against this layout before it
// uses it.
const char* const g_PlatformPuzzleBlocks[PLATFORM_PUZZLE_BLOCKS] = {
    "Inst_WH2_T_Block_001", "Inst_WH2_L_Block_001",    "Inst_WH2_T_Block_004",
    "Inst_WH2_L_Block_004", "Inst_WH2_T_Block_002",    "Inst_WH2_Long_Block_001",
    "Inst_WH2_L_Block_002", "Inst_WH2_T_Block_003",    "Inst_WH2_L_Block_003",
};
const char* const g_PlatformPuzzleHidden[PLATFORM_PUZZLE_HIDDEN] = {
    "Inst_FP_Chandelier_003", "Inst_FP_Chandelier_004",  "Inst_FP_Chandelier_005",
    "Inst_FP_Chandelier_006", "Inst_FP_Chandelier_007",  "Inst_FP_Chandelier_008",
    "Inst_FP_WH2_Rafters_001", "Inst_FP_WH2_Rafters_004", "Inst_FP_WH2_Rafters_005",
};

namespace
{
// The pad inputs and control-map slots of each control (0 / -1 end a list).
const s32 s_Inputs[PLATFORM_PUZZLE_CONTROLS] = {INPUT_PC_POV_UP,   INPUT_PC_POV_DOWN, INPUT_PC_POV_LEFT,
                                                INPUT_PC_POV_RIGHT, INPUT_PC_BTN_3,    INPUT_PC_BTN_2};
const s32 s_Actions[PLATFORM_PUZZLE_CONTROLS][2] = {{47, -1}, {48, -1}, {49, -1}, {50, -1}, {64, -1}, {8, 9}};

s32 platform_Clamp(s32 v) { return v < 0 ? 0 : (v > 2 ? 2 : v); }

object* platform_Lock(guid g) { return g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr; }
} // namespace

platform_puzzle::platform_puzzle()
    : m_bValid(FALSE), m_bLeave(TRUE), m_State(PLATFORM_PUZZLE_IDLE), m_TimeInState(0.0f), m_Selection(0),
      m_Switch(0), m_Camera(0), m_bSwap(FALSE), m_bRising(FALSE), m_SwapTime(0.0f), m_Origin(0, 0, 0),
      m_ColumnStep(0.0f, 0.0f, -610.0f), m_RowStep(-620.0f, 0.0f, 0.0f)
{
    m_Cursors[0] = m_Cursors[1] = 0;
    m_SwapBlock[0] = m_SwapBlock[1] = 0;
    m_SwapAt[0] = m_SwapAt[1] = vector3(0, 0, 0);
    m_Column[0] = m_Column[1] = 1;
    m_Row[0] = m_Row[1] = 0;
    for (guid& g : m_Blocks)
        g = 0;
    for (guid& g : m_Hidden)
        g = 0;
    ClearInput();
}

void platform_puzzle::Init(const vector3& Origin)
{
    m_State = PLATFORM_PUZZLE_IDLE;
    m_TimeInState = 0.0f;
    m_Selection = 0;
    m_bSwap = m_bRising = FALSE;
    m_SwapTime = 0.0f;
    m_bLeave = TRUE;
    m_Origin = Origin;
    m_ColumnStep.Set(0.0f, 0.0f, -610.0f);
    m_RowStep.Set(-620.0f, 0.0f, 0.0f);
    ClearInput();

    s32 nMissing = 0;
    auto Find = [&nMissing](const char* pName) {
        const guid g = g_ObjMgr.GetGuidByNameEvenIfDeactivated(pName);
        if (g == 0)
        {
            q_DebugMsg("platform_puzzle::Init: '%s' not found\n", pName);
            nMissing++;
        }
        return g;
    };
    m_Switch = Find("PlatformPuzzleSwitch");
    m_Camera = Find("WH2 Puzzle Cam");
    m_Cursors[0] = Find("Cursor 001");
    m_Cursors[1] = Find("Cursor 002");
    for (s32 i = 0; i < PLATFORM_PUZZLE_BLOCKS; i++)
        m_Blocks[i] = Find(g_PlatformPuzzleBlocks[i]);
    for (s32 i = 0; i < PLATFORM_PUZZLE_HIDDEN; i++)
        m_Hidden[i] = Find(g_PlatformPuzzleHidden[i]);
    m_bValid = nMissing == 0 ? TRUE : FALSE;
    if (!m_bValid)
        q_DebugMsg("platform_puzzle::Init: %d of its 22 objects missing: the puzzle stays idle\n", nMissing);
    ShowCursor(0, FALSE);
    ShowCursor(1, FALSE);
}

void platform_puzzle::Kill()
{
    m_State = PLATFORM_PUZZLE_IDLE;
    m_bLeave = TRUE;
}

vector3 platform_puzzle::GetCellCentre(s32 Column, s32 Row) const
{
    // Columns run along -z and rows along -x. With the origin at 0, column 2, row 1 lies at x =
    // -620, z = -1220.
    return m_Origin + m_ColumnStep * f32(Column) + m_RowStep * f32(Row);
}

void platform_puzzle::SetState(s32 State)
{
    m_State = State;
    m_TimeInState = 0.0f;
}

void platform_puzzle::ClearInput()
{
    for (s32 c = 0; c < PLATFORM_PUZZLE_CONTROLS; c++)
        m_WentDown[c] = m_Acts[c] = FALSE;
}

void platform_puzzle::Advance(f32 Seconds)
{
    if (!m_bValid)
        return;
    const water_puzzle_env& Env = water_puzzle_GetEnv();
    m_TimeInState += Seconds;
    // The states in order: a state reached by one test can pass the next at once.
    if (m_State == PLATFORM_PUZZLE_IDLE)
    {
        const Switch* pSwitch = levelkit_AsSwitch(platform_Lock(m_Switch));
        if (pSwitch && pSwitch->IsOn())
        {
            Env.SetPlayerInput(FALSE);
            q_DebugMsg(6, "FENNPORT LEVEL CODE: Wemble Input set to %s\n", "FALSE");
            SetState(PLATFORM_PUZZLE_CAMERA_FORCED);
            HideSet(TRUE);
        }
    }
    if (m_State == PLATFORM_PUZZLE_CAMERA_FORCED)
    {
        levelkit_ForceInfluence(m_Camera, TRUE);
        SetState(PLATFORM_PUZZLE_CAMERA_IN);
    }
    // SetState zeroes the clock when the camera is forced, so this can't pass in that same update.
    // It waits for more than 0.25 s and for the camera to arrive in its influence mode.
    if (m_State == PLATFORM_PUZZLE_CAMERA_IN && m_TimeInState > PLATFORM_PUZZLE_SETTLE &&
        Env.GetCameraMode() == CAMERA_MODE_INFLUENCE && !Env.IsCameraFarFromDesired())
    {
        MoveCursor(1, 0);
        ShowCursor(m_Selection, TRUE);
        ClearInput();
        m_RepeatTimer.SetSource(q_GetPressClock());
        m_RepeatTimer.Reset();
        m_RepeatTimer.Start();
        SetState(PLATFORM_PUZZLE_CONTROL);
    }
    if (m_State == PLATFORM_PUZZLE_CONTROL)
    {
        Control(Seconds);
        if (m_bLeave)
        {
            ShowCursor(m_Selection, FALSE);
            levelkit_ForceInfluence(m_Camera, FALSE);
            Env.ResetCamera(TRUE);
            SetState(PLATFORM_PUZZLE_CAMERA_OUT);
        }
    }
    if (m_State == PLATFORM_PUZZLE_CAMERA_OUT && m_TimeInState > PLATFORM_PUZZLE_SETTLE &&
        Env.GetCameraMode() == CAMERA_MODE_CHASE && !Env.IsCameraFarFromDesired())
    {
        // The set comes back only after the camera has left the puzzle view. The switch is turned
        // off before the idle state is reached again, or the next update would start the puzzle
        // once more.
        HideSet(FALSE);
        if (Switch* pSwitch = levelkit_AsSwitch(platform_Lock(m_Switch)))
            pSwitch->SetOn(FALSE);
        SetState(PLATFORM_PUZZLE_GIVE_BACK);
    }
    if (m_State == PLATFORM_PUZZLE_GIVE_BACK)
    {
        Env.SetPlayerInput(TRUE);
        q_DebugMsg(6, "FENNPORT LEVEL CODE: Wemble Input set to %s\n", "TRUE");
        SetState(PLATFORM_PUZZLE_IDLE);
    }
}

// Buttons and control-map slots act on the edge, the stick by repeat. m_WentDown makes the edge,
// so it is updated after m_Acts has used its old value.
void platform_puzzle::ReadInput()
{
    const water_puzzle_env& Env = water_puzzle_GetEnv();
    for (s32 c = 0; c < PLATFORM_PUZZLE_CONTROLS; c++)
    {
        bool bDown = Env.InputWasPressed(s_Inputs[c]);
        for (s32 Slot : s_Actions[c])
            if (Slot >= 0 && Env.ActionWasPressed(Slot))
                bDown = true;
        // Edge-detected: a source held over several updates acts once.
        m_Acts[c] = (bDown && !m_WentDown[c]) ? TRUE : FALSE;
        m_WentDown[c] = bDown ? TRUE : FALSE;
    }
    // The timer is read once for both axes, so a diagonal push gives two actions in one update,
    // then none for 0.33 s. The same constant is the stick's threshold: x = 0.5 acts, x = 0.3
    // doesn't.
    if (m_RepeatTimer.ReadSec() > PLATFORM_PUZZLE_REPEAT)
    {
        const f32 x = Env.InputGetValue(INPUT_PC_STICK_X);
        const f32 y = Env.InputGetValue(INPUT_PC_STICK_Y);
        auto Stick = [this](bool bOn, s32 Control) {
            if (!bOn)
                return;
            m_Acts[Control] = TRUE;
            m_RepeatTimer.SetSource(q_GetPressClock());
            m_RepeatTimer.Reset();
            m_RepeatTimer.Start();
        };
        Stick(x > PLATFORM_PUZZLE_REPEAT, PLATFORM_PUZZLE_RIGHT);
        Stick(x < -PLATFORM_PUZZLE_REPEAT, PLATFORM_PUZZLE_LEFT);
        Stick(y > PLATFORM_PUZZLE_REPEAT, PLATFORM_PUZZLE_UP);
        Stick(y < -PLATFORM_PUZZLE_REPEAT, PLATFORM_PUZZLE_DOWN);
    }
}

void platform_puzzle::Control(f32 Seconds)
{
    // Input waits until the swap is done: a second Swap would overwrite m_SwapBlock and m_SwapAt
    // while blocks are still moving. In the step that ends the swap, input is read again at once.
    StepSwap(Seconds);
    if (m_bSwap)
        return;
    ReadInput();
    // m_bLeave is TRUE from Init or from the last exit, so it has to be cleared here or Advance
    // would leave at once.
    m_bLeave = FALSE;
    if (m_Acts[PLATFORM_PUZZLE_BACK])
    {
        if (m_Selection == 0)
        {
            m_bLeave = TRUE;
            return;
        }
        ShowCursor(1, FALSE);
        m_Selection = 0;
    }
    if (m_Acts[PLATFORM_PUZZLE_ACCEPT])
    {
        if (m_Selection == 0)
            Select();
        else
            Swap();
        return;
    }
    const s32 Right = m_Acts[PLATFORM_PUZZLE_RIGHT] ? 1 : 0, Left = m_Acts[PLATFORM_PUZZLE_LEFT] ? 1 : 0;
    const s32 Up = m_Acts[PLATFORM_PUZZLE_UP] ? 1 : 0, Down = m_Acts[PLATFORM_PUZZLE_DOWN] ? 1 : 0;
    if (Right || Left || Up || Down)
    {
        MoveCursor(m_Column[m_Selection] + Right - Left, m_Row[m_Selection] + Up - Down);
        levelkit_Play("PuzzleCursor");
    }
}

void platform_puzzle::MoveCursor(s32 Column, s32 Row)
{
    const s32 c = m_Selection;
    // Clamped before the comparison: with the first cursor at column 2, row 1 and the second at
    // column 2, row 0, right and up together ask for column 3, row 1, which becomes the first
    // one's cell and is refused.
    Column = platform_Clamp(Column);
    Row = platform_Clamp(Row);
    // The second cursor never shares the first one's cell.
    if (c == 1 && Column == m_Column[0] && Row == m_Row[0])
        return;
    m_Column[c] = Column;
    m_Row[c] = Row;
    if (object* p = platform_Lock(m_Cursors[c]))
        p->Move(GetCellCentre(Column, Row), FALSE);
}

// Starts the second cursor at column 1, row 0, or one row on when the first cursor is there, so
// the two start in different cells.
void platform_puzzle::Select()
{
    m_Selection = 1;
    const bool bTopMiddle = m_Column[0] == 1 && m_Row[0] == 0;
    m_Column[1] = 1;
    m_Row[1] = bTopMiddle ? 1 : 0;
    if (object* p = platform_Lock(m_Cursors[1]))
        p->Move(GetCellCentre(m_Column[1], m_Row[1]), FALSE);
    ShowCursor(1, TRUE);
}

// Sorts into a local table and stores it only when each cell got one block. The comparison is
// exact, so a position off the first two lines counts as row or column 2. With the origin at 0, a
// block at x = -620, z = 0 goes to cell 1 * 3 + 0 = 3.
void platform_puzzle::ReSort()
{
    const f32 Row1X = m_Origin.x + m_RowStep.x;
    const f32 Column1Z = m_Origin.z + m_ColumnStep.z;
    guid Sorted[PLATFORM_PUZZLE_BLOCKS] = {};
    for (guid Block : m_Blocks)
    {
        object* p = platform_Lock(Block);
        if (!p)
            continue;
        const vector3 At = p->GetPosition();
        const s32 Row = At.x == m_Origin.x ? 0 : (At.x == Row1X ? 1 : 2);
        const s32 Column = At.z == m_Origin.z ? 0 : (At.z == Column1Z ? 1 : 2);
        guid& Cell = Sorted[Row * 3 + Column];
        // Two blocks in one cell: the table as it stands is kept whole rather
        // than losing a block from it.
        if (Cell != 0)
        {
            q_DebugMsg("platform_puzzle::ReSort: two blocks in cell %d: the block table is kept\n", Row * 3 + Column);
            return;
        }
        Cell = Block;
    }
    for (guid g : Sorted)
        if (g == 0)
        {
            q_DebugMsg("platform_puzzle::ReSort: a cell without a block: the block table is kept\n");
            return;
        }
    for (s32 i = 0; i < PLATFORM_PUZZLE_BLOCKS; i++)
        m_Blocks[i] = Sorted[i];
}

void platform_puzzle::Swap()
{
    const s32 CellA = m_Row[0] * 3 + m_Column[0];
    const s32 CellB = m_Row[1] * 3 + m_Column[1];
    const vector3 CentreA = GetCellCentre(m_Column[0], m_Row[0]);
    const vector3 CentreB = GetCellCentre(m_Column[1], m_Row[1]);
    // A block more than 10 units from its cell's centre in x or z means that the table no longer
    // matches the grid. Height is ignored, and a missing block doesn't count as off.
    auto Off = [](guid Block, const vector3& Centre) {
        object* p = platform_Lock(Block);
        return p && (q_abs(p->GetPosition().x - Centre.x) > 10.0f || q_abs(p->GetPosition().z - Centre.z) > 10.0f);
    };
    if (Off(m_Blocks[CellA], CentreA) || Off(m_Blocks[CellB], CentreB))
        ReSort();
    const guid Blocks[2] = {m_Blocks[CellA], m_Blocks[CellB]};
    for (s32 k = 0; k < 2; k++)
    {
        m_SwapBlock[k] = Blocks[k];
        object* p = platform_Lock(Blocks[k]);
        // Remembered now, since the blocks' own positions change while they move. A missing block
        // gets its cell's centre, so its partner still has a place to go.
        m_SwapAt[k] = p ? p->GetPosition() : (k == 0 ? CentreA : CentreB);
    }
    m_Blocks[CellA] = Blocks[1];
    m_Blocks[CellB] = Blocks[0];
    m_bSwap = TRUE;
    m_bRising = FALSE;
    m_SwapTime = 0.0f;
    levelkit_Play("WembleSplashWater");
}

void platform_puzzle::PlaceBlock(guid Block, f32 Fraction, f32 BaseY)
{
    object* p = platform_Lock(Block);
    if (!p)
        return;
    // Fraction 0 is at rest and opaque, 1 is 800 units down and invisible; 0.5 gives alpha 127 and
    // 400 units. Fraction can pass 1 at the turn, so alpha is clamped before the cast to u8.
    const f32 Alpha = (1.0f - Fraction) * 255.0f;
    p->SetAlpha(u8(Alpha < 0.0f ? 0.0f : (Alpha > 255.0f ? 255.0f : Alpha)));
    p->SetShade(120);
    p->InvalidateLighting(TRUE);
    vector3 At = p->GetPosition();
    At.y = BaseY - Fraction * PLATFORM_PUZZLE_SINK_DEPTH;
    p->Move(At, FALSE);
}

// m_SwapTime counts up while the blocks sink and back down as they rise. With steps of 0.5 s the
// sixth reaches 3.0 and the seventh, 3.5, turns it; seven more bring it to 0.
void platform_puzzle::StepSwap(f32 Seconds)
{
    if (!m_bSwap)
        return;
    auto MoveTo = [](guid Block, const vector3& At) {
        if (object* p = platform_Lock(Block))
            p->Move(At, FALSE);
    };
    if (!m_bRising)
    {
        m_SwapTime += Seconds;
        if (m_SwapTime > PLATFORM_PUZZLE_SINK_TIME)
        {
            m_bRising = TRUE;
            // The trade happens at full depth, where alpha is 0. MoveTo also puts y back at the
            // resting height, so PlaceBlock below has to lower the blocks again in this same step.
            MoveTo(m_SwapBlock[0], m_SwapAt[1]);
            MoveTo(m_SwapBlock[1], m_SwapAt[0]);
        }
    }
    else
    {
        m_SwapTime -= Seconds;
        if (m_SwapTime <= 0.0f)
        {
            m_bSwap = FALSE;
            ShowCursor(1, FALSE);
            m_Selection = 0;
            MoveTo(m_SwapBlock[0], m_SwapAt[1]);
            MoveTo(m_SwapBlock[1], m_SwapAt[0]);
            // Zeroed so that the fraction below is exactly 0 and not negative, which would lift
            // the blocks above their resting height.
            m_SwapTime = 0.0f;
            levelkit_Play("WembleSplashWater");
        }
    }
    const f32 f = m_SwapTime / PLATFORM_PUZZLE_SINK_TIME;
    PlaceBlock(m_SwapBlock[0], f, m_SwapAt[0].y);
    PlaceBlock(m_SwapBlock[1], f, m_SwapAt[0].y);
}

void platform_puzzle::ShowCursor(s32 c, qbool bShow) { levelkit_SetHidden(m_Cursors[c & 1], bShow ? FALSE : TRUE); }

void platform_puzzle::HideSet(qbool bHide)
{
    for (guid g : m_Hidden)
        levelkit_SetHidden(g, bHide);
}

void platform_puzzle::RenderHelpText()
{
    // A running swap stays in the control state, so the second cursor's text is drawn until the
    // blocks are up again.
    if (m_bValid && m_State == PLATFORM_PUZZLE_CONTROL)
        levelkit_RenderControlText("PuzzleTextRender",
                                 m_Selection ? "IDS_FENNPORT_PUZ_CTRL_1" : "IDS_FENNPORT_PUZ_CTRL_2");
}
