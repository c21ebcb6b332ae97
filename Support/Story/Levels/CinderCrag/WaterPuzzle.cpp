/*
 * Runs a valve board on which the player turns pipe tiles to lead water from a source to exits on
 * the rim. Init finds the world objects by name and reads each tile's shape and quarter turn;
 * Update then steps through a cycle of lever, camera, play, camera and lever again. During play
 * HandleInput moves the cursor or calls TurnTile, which changes one orientation and has
 * ComputeFlow solve the whole board again and set the waters. Input, camera and player control go
 * through one replaceable table that all boards share.
 */
#include "Support/Story/Levels/CinderCrag/WaterPuzzle.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "Support/Story/Levels/CinderCrag/CinderCrag_local.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Water/Water.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_file.h"
#include "q_plus.h"

// Rim cells in the order of the exits given to Init. A cell is row * side + column: with 11 cells
// a side, 43 is column 10 in row 3, beside the last tile of the second tile row.
const s32 g_WaterPuzzleExitCells[WATER_PUZZLE_EXITS] = {43, 87, 117, 113, 77, 33};

namespace
{
// Open directions per shape and orientation, bit d for direction d
// (0 next column, 1 next row, 2 previous column, 3 previous row).
const u8 s_Openings[4][4] = {
    {0xA, 0x5, 0xA, 0x5}, // straight: 1,3 / 0,2
    {0xD, 0xB, 0x7, 0xE}, // T: 0,2,3 / 0,1,3 / 0,1,2 / 1,2,3
    {0xC, 0x9, 0x3, 0x6}, // elbow: 2,3 / 0,3 / 0,1 / 1,2
    {0xF, 0xF, 0xF, 0xF}, // cross
};
const char* const s_ShapeSuffix[4] = {"-I", "-T", "-L", "-X"};
// Cell offsets in the order of the direction bits, so bit d of an opening leads to the cell this
// far away.
const s32 s_DirectionStep[4] = {1, WATER_PUZZLE_SIDE, -1, -WATER_PUZZLE_SIDE};

// The inputs of each control (0 ends a list) and its control-map slots.
const s32 s_ControlInputs[WATER_PUZZLE_CONTROLS][2] = {
    {INPUT_PC_POV_UP, 0},   {INPUT_PC_POV_DOWN, 0}, {INPUT_PC_POV_LEFT, 0}, {INPUT_PC_POV_RIGHT, 0},
    {INPUT_PC_BTN_3, 0},    {INPUT_PC_BTN_7, INPUT_KBD_RIGHT}, {INPUT_PC_BTN_6, INPUT_KBD_LEFT},
};
// Here -1 marks an empty place, because HandleInput accepts slot 0; in s_ControlInputs 0 marks it.
// Both tables are indexed by the control number.
const s32 s_ControlActions[WATER_PUZZLE_CONTROLS][2] = {
    {47, -1}, {48, -1}, {49, -1}, {50, -1}, {8, 9}, {-1, -1}, {-1, -1},
};

bool waterpuzzle_InputWasPressed(s32 Id) { return input_WasPressed(Id, 0); }
bool waterpuzzle_ActionWasPressed(s32 Slot) { return g_ControlMap.WasPressed(Slot); }
f32 waterpuzzle_InputGetValue(s32 Id) { return input_GetValue(Id, 0); }
s32 waterpuzzle_CameraMode() { return g_CameraMgr.GetMode(); }
qbool waterpuzzle_CameraFar() { return g_CameraMgr.IsFarFromDesired(); }
void waterpuzzle_ResetCamera(qbool bCut) { g_CameraMgr.ResetCamera(bCut); }
void waterpuzzle_PlayerInput(qbool bOn) { wemble_SetInputEnabled(bOn); }

const water_puzzle_env s_DefaultEnv = {waterpuzzle_InputWasPressed, waterpuzzle_ActionWasPressed,
                                       waterpuzzle_InputGetValue,   waterpuzzle_CameraMode,
                                       waterpuzzle_CameraFar,       waterpuzzle_ResetCamera,
                                       waterpuzzle_PlayerInput};
const water_puzzle_env* s_pEnv = &s_DefaultEnv;

// Sets a water's preset level, when the GUID still names a water.
void waterpuzzle_SetWater(guid Water, s32 Level)
{
    if (Water == 0)
        return;
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(Water);
    if (p && p->GetType() == WATER_TYPE_ID)
        static_cast<water*>(p)->SetLevel(Level, WATER_PUZZLE_FLOW_SPEED);
}
} // namespace

// Keeps the pointer and makes no copy, so the table must live until it is replaced; null brings
// the default back.
void water_puzzle_SetEnv(const water_puzzle_env* pEnv) { s_pEnv = pEnv ? pEnv : &s_DefaultEnv; }
const water_puzzle_env& water_puzzle_GetEnv() { return *s_pEnv; }

// A new board stays inert until Init makes it valid, and a turn time already at its end means that
// no tile is turning. The neighbours are filled here so that the flow can be solved after SetBoard
// alone.
water_puzzle::water_puzzle()
    : m_bValid(FALSE), m_bExitRequested(FALSE), m_State(WATER_PUZZLE_IDLE), m_TimeInState(0.0f), m_Switch(0),
      m_Lever(0), m_Influence(0), m_Cursor(0), m_CursorColumn(0), m_CursorRow(0), m_CursorOrigin(0, 0, 0),
      m_ColumnStep(0.0f, 0.0f, 250.0f), m_RowStep(250.0f, 0.0f, 0.0f), m_TurnTime(WATER_PUZZLE_TURN_TIME),
      m_TurnFrom(0), m_TurnTo(0)
{
    for (guid& g : m_Exits)
        g = 0;
    for (guid& g : m_CellWaters)
        g = 0;
    for (u8& w : m_CellWet)
        w = 0;
    ClearInput();
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        for (s32 d = 0; d < 4; d++)
            m_Tiles[k].Neighbours[d] = GetTileCell(k) + s_DirectionStep[d];
}

// Each orientation step moves every opening on by one direction: the elbow opens to 2 and 3 at
// orientation 0, and to 3 and 0 at orientation 1.
u32 water_puzzle::GetOpenings(s32 Shape, s32 Orientation)
{
    // A tile without a shape or a quarter turn is closed: no table read for it.
    if (Shape < 0 || Shape > 3 || Orientation < 0 || Orientation > 3)
        return 0;
    return s_Openings[Shape][Orientation];
}

// Tiles sit on odd rows and columns, so a canal cell lies between two neighbours and no step from
// a tile leaves the board. With 5 tiles and 11 cells a side, tile 7 is column 2 in row 1 and gets
// cell 3 * 11 + 5 = 38.
s32 water_puzzle::GetTileCell(s32 k)
{
    const s32 Column = k % WATER_PUZZLE_TILE_SIDE;
    const s32 Row = k / WATER_PUZZLE_TILE_SIDE;
    return (2 * Row + 1) * WATER_PUZZLE_SIDE + 2 * Column + 1;
}

// Needs one entry per tile in both arrays and does not solve the flow. Orientations are stored
// unchecked, as GetOpenings treats values outside 0 to 3 as closed.
void water_puzzle::SetBoard(const s32* pShapes, const s32* pOrientations)
{
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        water_puzzle_tile& T = m_Tiles[k];
        T.Shape = pShapes[k];
        T.InitialOrientation = T.Orientation = pOrientations[k];
        T.bWet = FALSE;
    }
}

void water_puzzle::Init(const char* pName, const char* const* ppExits, const vector3& CursorOrigin)
{
    m_Name = pName ? pName : "";
    m_CursorOrigin = CursorOrigin;
    m_bValid = TRUE;
    m_State = WATER_PUZZLE_IDLE;
    m_TimeInState = 0.0f;
    m_ColumnStep.Set(0.0f, 0.0f, 250.0f);
    m_RowStep.Set(250.0f, 0.0f, 0.0f);
    m_TurnTime = WATER_PUZZLE_TURN_TIME;

    char Text[96];
    q_sprintf(Text, sizeof(Text), "WaterPuzzleSwitch_%s", m_Name.Get());
    m_Switch = g_ObjMgr.GetGuidByNameEvenIfDeactivated(Text);
    q_sprintf(Text, sizeof(Text), "AA Switch Water Room %s", m_Name.Get());
    m_Lever = g_ObjMgr.GetGuidByNameEvenIfDeactivated(Text);
    q_sprintf(Text, sizeof(Text), "WaterPuzzleInfluencer_%s", m_Name.Get());
    m_Influence = g_ObjMgr.GetGuidByNameEvenIfDeactivated(Text);
    // This name carries no board name, so boards share one cursor object; each places it from its
    // own origin when play starts.
    m_Cursor = g_ObjMgr.GetGuidByNameEvenIfDeactivated("WaterPuzzleCursor");
    for (s32 i = 0; i < WATER_PUZZLE_EXITS; i++)
        m_Exits[i] = (ppExits && ppExits[i] && ppExits[i][0]) ? g_ObjMgr.GetGuidByNameEvenIfDeactivated(ppExits[i]) : 0;
    // An incomplete board never leaves idle, because Update returns at once, but its tiles are
    // still read and its waters still set below.
    if (m_Switch == 0 || m_Lever == 0 || m_Influence == 0 || m_Cursor == 0)
    {
        q_DebugMsg("water_puzzle::Init: board '%s' misses its switch, lever, camera influence or cursor: it stays idle\n",
                   m_Name.Get());
        m_bValid = FALSE;
    }
    ShowCursor(FALSE);

    s32 nFound = 0;
    for (s32 Row = 0; Row < WATER_PUZZLE_SIDE; Row++)
        for (s32 Column = 0; Column < WATER_PUZZLE_SIDE; Column++)
        {
            const s32 Cell = Row * WATER_PUZZLE_SIDE + Column;
            m_CellWet[Cell] = 0;
            q_sprintf(Text, sizeof(Text), "WP %s %1d-%1d", m_Name.Get(), Column, Row);
            m_CellWaters[Cell] = g_ObjMgr.GetGuidByNameEvenIfDeactivated(Text);
            if (m_CellWaters[Cell])
                nFound++;
        }
    q_DebugMsg("FOUND %d Canals\n", nFound);

    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        water_puzzle_tile& T = m_Tiles[k];
        const s32 Cell = GetTileCell(k);
        const s32 Column = Cell % WATER_PUZZLE_SIDE;
        const s32 Row = Cell / WATER_PUZZLE_SIDE;
        // Clears what an earlier Init left behind; this drops the neighbours too, so they are
        // filled in again.
        T = water_puzzle_tile();
        for (s32 d = 0; d < 4; d++)
            T.Neighbours[d] = Cell + s_DirectionStep[d];
        char Base[80];
        q_sprintf(Base, sizeof(Base), "WP %s %1d-%1d", m_Name.Get(), Column, Row);
        // The name's ending tells the shape: the first suffix that finds an object wins, and its
        // index is the row in s_Openings.
        for (s32 Shape = 0; Shape < 4 && T.Tile == 0; Shape++)
        {
            q_sprintf(Text, sizeof(Text), "%s%s", Base, s_ShapeSuffix[Shape]);
            T.Tile = g_ObjMgr.GetGuidByNameEvenIfDeactivated(Text);
            if (T.Tile)
                T.Shape = Shape;
        }
        object* pTile = T.Tile ? g_ObjMgr.LockObjectEvenIfDeactivated(T.Tile) : nullptr;
        if (!pTile)
            continue;
        pTile->MarkForSaving();
        s32 Degrees = s32(pTile->GetRotation().Yaw * 180.0f / Q_PI);
        Degrees %= 360;
        if (Degrees < 0)
            Degrees += 360;
        q_DebugMsg("InitialR:%3d  ", Degrees);
        // Degrees is 0 to 359 here, so a yaw of -90 arrives as 270 and matches q = 3. The fifth
        // step catches angles just short of a full turn: 355 is within 10 of 360, and q = 4 is
        // stored as 0. At 45 nothing matches.
        for (s32 q = 0; q <= 4; q++)
            if (q_abs(q * 90 - Degrees) <= 10)
            {
                T.InitialOrientation = q % 4;
                q_DebugMsg("Dir:%3d  %3d\n", (q % 4) * 90, q % 4);
                break;
            }
        if (T.InitialOrientation < 0)
            q_DebugMsg("\nwater_puzzle::Init: tile '%s' is not turned by a quarter turn: it stays closed\n", Base);
        T.Orientation = T.InitialOrientation;
    }
    ComputeFlow();
}

// Floods the grid from the source cell. Each pass wets the tiles open to a wet cell, then the
// cells those tiles open to, so water advances one tile per pass and the nth tile of a path needs
// n passes. Two tiles join only if both open to the cell between them. The fixed pass count also
// ends the search on rings of pipe.
void water_puzzle::SolveFlow()
{
    // Starting dry is what drains canals that a turn has cut off.
    for (u8& w : m_CellWet)
        w = 0;
    m_CellWet[WATER_PUZZLE_SOURCE_CELL] = 1;
    u32 Open[WATER_PUZZLE_TILES];
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        Open[k] = GetOpenings(m_Tiles[k].Shape, m_Tiles[k].Orientation);
    for (s32 Pass = 0; Pass < WATER_PUZZLE_PASSES; Pass++)
    {
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        {
            water_puzzle_tile& T = m_Tiles[k];
            T.bWet = FALSE;
            for (s32 d = 0; d < 4; d++)
                if ((Open[k] & (1u << d)) && m_CellWet[T.Neighbours[d]])
                {
                    T.bWet = TRUE;
                    break;
                }
        }
        // Kept apart from the test above, so a pass gives the same result whatever the tile order.
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
            if (m_Tiles[k].bWet)
                for (s32 d = 0; d < 4; d++)
                    if (Open[k] & (1u << d))
                        m_CellWet[m_Tiles[k].Neighbours[d]] = 1;
    }
}

// The wet flag itself is the preset level, 0 or 1. An exit repeats its rim cell, and waters that
// were not found are skipped.
void water_puzzle::ComputeFlow()
{
    SolveFlow();
    for (s32 Cell = 0; Cell < WATER_PUZZLE_CELLS; Cell++)
        waterpuzzle_SetWater(m_CellWaters[Cell], m_CellWet[Cell]);
    for (s32 i = 0; i < WATER_PUZZLE_EXITS; i++)
        waterpuzzle_SetWater(m_Exits[i], m_CellWet[g_WaterPuzzleExitCells[i]]);
}

// Restarting the clock matters to the two camera states, which measure their wait from the moment
// of entry.
void water_puzzle::SetState(s32 State)
{
    m_State = State;
    m_TimeInState = 0.0f;
}

void water_puzzle::ClearInput()
{
    for (s32 c = 0; c < WATER_PUZZLE_CONTROLS; c++)
        m_Pressed[c] = m_PressedLast[c] = FALSE;
}

void water_puzzle::Update(f32 dt)
{
    if (!m_bValid)
        return;
    m_TimeInState += dt;
    switch (m_State)
    {
    case WATER_PUZZLE_IDLE:
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Switch);
        Switch* pSwitch = (p && p->GetType() == SWITCH_TYPE) ? static_cast<Switch*>(p) : nullptr;
        if (!pSwitch || !pSwitch->IsOn())
            break;
        if (rigid_instance* pLever = levelkit_AsRigid(g_ObjMgr.LockObjectEvenIfDeactivated(m_Lever)))
            cinder_StartAnim(pLever, 0, 1.0f);
        s_pEnv->SetPlayerInput(FALSE);
        SetState(WATER_PUZZLE_LEVER);
        break;
    }
    case WATER_PUZZLE_LEVER:
    {
        rigid_instance* pLever = levelkit_AsRigid(g_ObjMgr.LockObjectEvenIfDeactivated(m_Lever));
        // A lever that went away counts as done, so the board cannot stick here.
        if (pLever && !pLever->IsAnimDone())
            break;
        SetInfluence(TRUE);
        SetState(WATER_PUZZLE_CAMERA_IN);
        break;
    }
    case WATER_PUZZLE_CAMERA_IN:
        // The quarter second keeps this from passing in the first moments after the influence is
        // forced; then the mode and the distance must both show that the camera has arrived.
        if (m_TimeInState > 0.25f && s_pEnv->GetCameraMode() == CAMERA_MODE_INFLUENCE &&
            !s_pEnv->IsCameraFarFromDesired())
        {
            MoveCursor(2, 2);
            ShowCursor(TRUE);
            StartInput();
            SetState(WATER_PUZZLE_ACTIVE);
        }
        break;
    case WATER_PUZZLE_ACTIVE:
        s_pEnv->SetPlayerInput(FALSE);
        HandleInput(dt);
        // An exit comes up only with no tile in motion, as HandleInput returns before reading the
        // controls while one turns.
        if (m_bExitRequested)
        {
            ShowCursor(FALSE);
            SetInfluence(FALSE);
            s_pEnv->ResetCamera(TRUE);
            SetState(WATER_PUZZLE_CAMERA_OUT);
        }
        break;
    case WATER_PUZZLE_CAMERA_OUT:
        if (m_TimeInState > 0.25f && s_pEnv->GetCameraMode() == CAMERA_MODE_CHASE &&
            !s_pEnv->IsCameraFarFromDesired())
        {
            // Without this the idle state would find the switch still on and start the board
            // again.
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Switch);
            if (p && p->GetType() == SWITCH_TYPE)
                static_cast<Switch*>(p)->SetOn(FALSE);
            if (rigid_instance* pLever = levelkit_AsRigid(g_ObjMgr.LockObjectEvenIfDeactivated(m_Lever)))
            {
                pLever->SetCurrAnim(0);
                levelkit_SetAnimating(pLever, FALSE);
                pLever->RewindAnim(FALSE);
                pLever->SetLooping(FALSE);
                pLever->RewindAnim(TRUE);
                levelkit_SetAnimating(pLever, TRUE);
                // The negative speed plays the lever back; the next state waits for its frame to
                // fall below 1.
                pLever->SetAnimSpeed(-1.0f);
            }
            SetState(WATER_PUZZLE_LEVER_BACK);
        }
        break;
    case WATER_PUZZLE_LEVER_BACK:
    {
        rigid_instance* pLever = levelkit_AsRigid(g_ObjMgr.LockObjectEvenIfDeactivated(m_Lever));
        f32 Frame = 0.0f;
        s32 nFrames = 0;
        // A missing lever or an unreadable frame ends the wait too, so the player is not left
        // without control.
        if (pLever && levelkit_GetAnimFrame(pLever, Frame, nFrames) && Frame >= 1.0f)
            break;
        s_pEnv->SetPlayerInput(TRUE);
        SetState(WATER_PUZZLE_IDLE);
        break;
    }
    default: SetState(WATER_PUZZLE_IDLE); break;
    }
}

// Forgets earlier presses and restarts the repeat clock, so a stick already held on entry must
// wait before it moves the cursor.
void water_puzzle::StartInput()
{
    ClearInput();
    m_RepeatTimer.SetSource(q_GetPressClock());
    m_RepeatTimer.Reset();
    m_RepeatTimer.Start();
}

void water_puzzle::HandleInput(f32 dt)
{
    // AnimateTurn finds its tile through the cursor, so a cursor moved during a turn would make it
    // rotate another tile.
    if (!AnimateTurn(dt))
        return;
    for (s32 c = 0; c < WATER_PUZZLE_CONTROLS; c++)
    {
        bool bDown = false;
        for (s32 Id : s_ControlInputs[c])
            if (Id && s_pEnv->InputWasPressed(Id))
                bDown = true;
        for (s32 Slot : s_ControlActions[c])
            if (Slot >= 0 && s_pEnv->ActionWasPressed(Slot))
                bDown = true;
        m_Pressed[c] = (bDown && !m_PressedLast[c]) ? TRUE : FALSE;
        m_PressedLast[c] = m_Pressed[c];
    }
    // A held stick steps once per interval, since each step restarts the timer. The timer is read
    // once for both axes, so a diagonal moves column and row in the same frame. The constant is
    // both the wait in seconds and the least deflection, so changing it moves both.
    if (m_RepeatTimer.ReadSec() > WATER_PUZZLE_REPEAT_TIME)
    {
        const f32 x = s_pEnv->InputGetValue(INPUT_PC_STICK_X);
        const f32 y = s_pEnv->InputGetValue(INPUT_PC_STICK_Y);
        auto Stick = [this](qbool bOn, s32 Control) {
            if (!bOn)
                return;
            m_Pressed[Control] = TRUE;
            m_RepeatTimer.SetSource(q_GetPressClock());
            m_RepeatTimer.Reset();
            m_RepeatTimer.Start();
        };
        Stick(x > WATER_PUZZLE_REPEAT_TIME, WATER_PUZZLE_COLUMN_RIGHT);
        Stick(x < -WATER_PUZZLE_REPEAT_TIME, WATER_PUZZLE_COLUMN_LEFT);
        Stick(y > WATER_PUZZLE_REPEAT_TIME, WATER_PUZZLE_ROW_UP);
        Stick(y < -WATER_PUZZLE_REPEAT_TIME, WATER_PUZZLE_ROW_DOWN);
    }
    // One kind of action per frame: exit comes first, then turns, then movement. Turning back is
    // written as three steps on, which keeps the sum in TurnTile from going negative: from 0, (0 +
    // 3) & 3 = 3.
    m_bExitRequested = FALSE;
    if (m_Pressed[WATER_PUZZLE_EXIT])
        m_bExitRequested = TRUE;
    else if (m_Pressed[WATER_PUZZLE_TURN_BACK])
        TurnTile(3);
    else if (m_Pressed[WATER_PUZZLE_TURN_ON])
        TurnTile(1);
    else
    {
        const s32 Right = m_Pressed[WATER_PUZZLE_COLUMN_RIGHT] ? 1 : 0;
        const s32 Left = m_Pressed[WATER_PUZZLE_COLUMN_LEFT] ? 1 : 0;
        const s32 Up = m_Pressed[WATER_PUZZLE_ROW_UP] ? 1 : 0;
        const s32 Down = m_Pressed[WATER_PUZZLE_ROW_DOWN] ? 1 : 0;
        MoveCursor(m_CursorColumn + Right - Left, m_CursorRow + Up - Down);
        if (Right || Left || Up || Down)
            levelkit_Play("PuzzleCursor");
    }
}

void water_puzzle::TurnTile(s32 Step)
{
    water_puzzle_tile& T = m_Tiles[m_CursorColumn + WATER_PUZZLE_TILE_SIDE * m_CursorRow];
    // A closed tile (no quarter turn) starts turning from 0.
    const s32 From = (T.Orientation >= 0 && T.Orientation <= 3) ? T.Orientation : 0;
    m_TurnFrom = From;
    m_TurnTo = (From + Step) & 3;
    // The new orientation counts at once: the water changes now and a save holds the end of the
    // turn, while the tile object catches up in AnimateTurn.
    T.Orientation = m_TurnTo;
    m_TurnTime = 0.0f;
    ComputeFlow();
    levelkit_Play("WaterValveSqueak");
}

qbool water_puzzle::AnimateTurn(f32 dt)
{
    if (m_TurnTime >= WATER_PUZZLE_TURN_TIME)
        return TRUE;
    m_TurnTime += dt;
    if (m_TurnTime > WATER_PUZZLE_TURN_TIME)
        m_TurnTime = WATER_PUZZLE_TURN_TIME;
    const f32 a = f32(m_TurnFrom) * (Q_PI / 2.0f);
    // Going between 0 and 3 gives a difference of 270 degrees; anything beyond 95 degrees becomes
    // a quarter turn the other way. From 0 to 3 the yaw runs to -90, the same heading as 270, and
    // from 3 to 0 it runs from 270 to 360.
    f32 d = f32(m_TurnTo) * (Q_PI / 2.0f) - a;
    if (d > 1.6580628f)
        d = -Q_PI / 2.0f;
    else if (d < -1.6580628f)
        d = Q_PI / 2.0f;
    const water_puzzle_tile& T = m_Tiles[m_CursorColumn + WATER_PUZZLE_TILE_SIDE * m_CursorRow];
    if (object* pTile = T.Tile ? g_ObjMgr.LockObjectEvenIfDeactivated(T.Tile) : nullptr)
    {
        radian3 R = pTile->GetRotation();
        R.Yaw = a + d * m_TurnTime / WATER_PUZZLE_TURN_TIME;
        pTile->OnRotate(&R);
    }
    return m_TurnTime >= WATER_PUZZLE_TURN_TIME;
}

// A column is 250 along z and a row 250 along x: column 2, row 3 is the origin plus (750, 0, 500).
// Presses past the edge are held at 0 or 4.
void water_puzzle::MoveCursor(s32 Column, s32 Row)
{
    m_CursorColumn = Column < 0 ? 0 : (Column > 4 ? 4 : Column);
    m_CursorRow = Row < 0 ? 0 : (Row > 4 ? 4 : Row);
    if (object* pCursor = m_Cursor ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Cursor) : nullptr)
        pCursor->Move(m_CursorOrigin + m_ColumnStep * f32(m_CursorColumn) + m_RowStep * f32(m_CursorRow), FALSE);
}

void water_puzzle::ShowCursor(qbool bShow) { levelkit_SetHidden(m_Cursor, bShow ? FALSE : TRUE); }

void water_puzzle::SetInfluence(qbool bOn) { levelkit_ForceInfluence(m_Influence, bOn); }

void water_puzzle::RenderControlText()
{
    if (m_State == WATER_PUZZLE_ACTIVE)
        levelkit_RenderControlText("WaterPuzzleTextRender", "IDS_CINDER_WATER_CTRL");
}

// Writes no count and no shape, so Load must read the same pair for each tile in the same order,
// on a board Init has already set up.
void water_puzzle::Save(bitstream& BS) const
{
    for (const water_puzzle_tile& T : m_Tiles)
    {
        BS.WriteFlag(T.bWet);
        BS.WriteVariableLenS32(T.Orientation);
    }
}

// Restores only wet flags and orientations; it neither solves the flow nor rotates the tile
// objects.
void water_puzzle::Load(bitstream& BS)
{
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
    {
        water_puzzle_tile& T = m_Tiles[k];
        const qbool bWet = BS.ReadFlag();
        const s32 Orientation = BS.ReadVariableLenS32();
        // Checked before anything is stored, so a tile whose data is cut short keeps both of its
        // old values.
        if (BS.HasError())
        {
            q_DebugMsg("water_puzzle::Load: board '%s' ends before tile %d: the rest keep their values\n",
                       m_Name.Get(), k);
            return;
        }
        T.bWet = bWet ? TRUE : FALSE;
        // A saved state can be edited: only a quarter turn (or the closed
        // tile's own -1) is taken.
        if ((Orientation < 0 || Orientation > 3) && Orientation != T.InitialOrientation)
        {
            q_DebugMsg("water_puzzle::Load: board '%s' tile %d orientation %d out of range (0 to 3): %d used\n",
                       m_Name.Get(), k, Orientation, T.InitialOrientation);
            T.Orientation = T.InitialOrientation;
        }
        else
            T.Orientation = Orientation;
    }
}
