// The lock-pick minigame: the four gadget kinds and the controller that
// builds a lock, runs its timer, takes the presses and draws it all.
#include "Support/Screens/Dialogs/LockPick.h"

#include <cmath>
#include <new>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_dialog.h"
#include "Support/Render/UI/ui_quad.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_random.h"
#include "q_string.h"

namespace
{
constexpr s32 LOCKPICK_NONE = -1;
constexpr s32 LOCKPICK_SKELETON_KEY = 23; // inventory item "Skeleton Key"

// Each row holds every number from 0 to 5 once, so one pass through a sequence lights each door
// once and the green one must come up. The same numbers index s_DoorOffsets and are compared with
// the green and red doors.
const s32 s_LightOrders[LOCKPICK_LIGHTS][LOCKPICK_LIGHTS] = {
    {4, 1, 0, 2, 3, 5}, {0, 3, 1, 4, 2, 5}, {2, 1, 5, 3, 0, 4},
    {3, 0, 4, 1, 5, 2}, {1, 0, 3, 2, 5, 4}, {5, 1, 4, 2, 0, 3},
};

// Pattern cells: 0 empty, 1 green, 2 red.
enum : s32
{
    CELL_EMPTY = 0,
    CELL_GREEN = 1,
    CELL_RED = 2,
};
constexpr s32 E = CELL_EMPTY, G = CELL_GREEN, R = CELL_RED;

// Each row here and in the spinney table has at least one green cell. A row without one could not
// be solved, since neither gadget draws a new pattern after Reset.
const s32 s_PendulumPatterns[8][6] = {
    {E, G, E, E, G, E}, {R, R, G, R, R, R}, {E, E, R, G, R, E}, {E, E, G, E, E, E},
    {E, R, R, G, R, E}, {E, E, E, E, G, E}, {E, E, E, R, R, G}, {R, G, R, R, E, E},
};
const s32 s_SpinneyPatterns[8][6] = {
    {G, G, E, E, G, G}, {R, R, G, G, G, G}, {R, R, R, G, G, G}, {E, G, G, G, G, E},
    {G, G, R, R, G, G}, {E, E, G, G, G, E}, {R, R, R, G, G, G}, {R, G, G, G, G, R},
};

struct lockpick_offset
{
    s32 x, y;
};
const lockpick_offset s_DoorOffsets[LOCKPICK_LIGHTS] = {{38, 23}, {68, 40}, {68, 74}, {38, 91}, {10, 74}, {9, 40}};

// Where a pattern's cell is drawn: offset and size.
struct lockpick_place
{
    s32 x, y, w, h;
};

// Pendulum sections 1 to 6: open window of needle positions, then the place.
struct lockpick_section
{
    s32 Low, High;
};
// Both bounds are excluded, so the shared bounds belong to no section: 156 is in section 1, 157 in
// none and 158 in section 2.
const lockpick_section s_Sections[6] = {{145, 157}, {157, 169}, {169, 181}, {181, 193}, {193, 205}, {205, 217}};
const lockpick_place s_SectionPlaces[6] = {{11, 37, 19, 25}, {22, 28, 20, 26}, {37, 25, 19, 22},
                                           {52, 25, 19, 23}, {66, 29, 19, 25}, {78, 38, 17, 23}};

// Spinney pieces 1 to 6: closed window of whole degrees, then the place.
struct lockpick_piece
{
    s32 Low, High;
};
// These windows take in both ends and leave no gap from 295 to 360. The narrowest holds ten whole
// degrees, so a gear turning 8 to 10 degrees a tick cannot jump over a piece: at speed 10, 294
// goes to 304, still in piece 1.
const lockpick_piece s_Pieces[6] = {{295, 304}, {305, 314}, {315, 324}, {325, 334}, {335, 346}, {347, 360}};
const lockpick_place s_PiecePlaces[6] = {{11, 44, 16, 16}, {17, 39, 16, 16}, {21, 34, 16, 16},
                                         {29, 30, 16, 16}, {37, 28, 16, 16}, {44, 28, 16, 16}};

// The non-empty cells of a pattern row: cell i (1 to 6) shows picture
// FirstGreen + 2 (i - 1) when green, the one after it when red.
void lockpick_DrawCells(const s32* pRow, s32 FirstGreen, const lockpick_place* pPlaces, f32 x, f32 y);

// A press over a pattern cell: green solves, red springs the trap, empty is a mistake.
s32 lockpick_CellAnswer(s32 Cell, s32 SuccessCode)
{
    // SuccessCode is passed through, so a green cell answers LOCKPICK_SOLVED or, on the last
    // gadget, LOCKPICK_OPENED without this function knowing which.
    return Cell == CELL_GREEN ? SuccessCode : Cell == CELL_RED ? LOCKPICK_TRAP : LOCKPICK_MISTAKE;
}

// Takes a new gadget into the lock; false (the gadget deleted) when it could not be made or kept.
bool lockpick_Adopt(qarray<lock_gadget*>& Gadgets, lock_gadget* p)
{
    // On true the array holds the pointer and the controller deletes it later, in Init or Kill. On
    // false the caller's pointer is dangling or null and must not be used.
    if (p != nullptr && Gadgets.Append(p))
        return true;
    delete p;
    return false;
}

// A lock played by the planner makes no sound.
bool s_bLockPickQuiet = false;

// Gadget and press sounds go through here so that PlanPresses can mute them. The timer's tick and
// tock call the audio manager directly, which is harmless to the planner because it does not
// render.
void lockpick_Play(const char* pName)
{
    if (!s_bLockPickQuiet)
        g_AudioMgr.Play(pName, 1);
}

// A handle of 0 means no voice. Clearing it after the release keeps a later call from releasing
// the same voice twice.
void lockpick_ReleaseVoice(u32* pVoice)
{
    if (*pVoice != 0)
        g_AudioMgr.Release(*pVoice);
    *pVoice = 0;
}

lock_gadget* lockpick_NewGadget(s32 Kind)
{
    // A failed allocation gives null, which lockpick_Adopt turns into false.
    switch (Kind)
    {
    case LOCKPICK_DOOR: return new (std::nothrow) lock_gadget_door;
    case LOCKPICK_PENDULUM: return new (std::nothrow) lock_gadget_pendulum;
    case LOCKPICK_PISTON: return new (std::nothrow) lock_gadget_piston;
    default: return new (std::nothrow) lock_gadget_spinney;
    }
}

void lockpick_DrawCells(const s32* pRow, s32 FirstGreen, const lockpick_place* pPlaces, f32 x, f32 y)
{
    for (s32 i = 0; i < 6; i++)
    {
        if (pRow[i] == CELL_EMPTY)
            continue;
        const lockpick_place& P = pPlaces[i];
        // Green and red pictures alternate. With FirstGreen 7, a red cell at i = 3 shows 7 + 6 + 1
        // = 14. The pendulum so uses 7 to 18 and the spinney, from 24, uses 24 to 35, which fits
        // between the named pictures.
        lockpick_DrawPicture(FirstGreen + 2 * i + (pRow[i] == CELL_RED ? 1 : 0), x + f32(P.x), y + f32(P.y), P.w, P.h,
                             0.0f);
    }
}
} // namespace

// ---- shared ---------------------------------------------------------------------------------------

const char* lockpick_KindName(s32 Kind)
{
    switch (Kind)
    {
    case LOCKPICK_DOOR: return "door";
    case LOCKPICK_PENDULUM: return "pendulum";
    case LOCKPICK_PISTON: return "piston";
    case LOCKPICK_SPINNEY: return "spinney";
    default: return "?";
    }
}

s32 lockpick_LightOrder(s32 Sequence, s32 Step)
{
    if (Sequence < 0 || Sequence >= LOCKPICK_LIGHTS || Step < 0 || Step >= LOCKPICK_LIGHTS)
        return LOCKPICK_NONE;
    return s_LightOrders[Sequence][Step];
}

void lockpick_SlotOrigin(s32 Index, s32* pX, s32* pY)
{
    // Index 5 gives column 1, row 1, so virtual (205, 267). Index 8 gives column 4 of the second
    // row.
    const s32 Column = Index < 4 ? Index : Index - 4;
    const s32 Row = Index < 4 ? 0 : 1;
    *pX = ui_VirtualToScreenX(80 + 125 * Column);
    *pY = ui_VirtualToScreenY(112 + 155 * Row);
}

// Pictures drawn one after another with the same bitmap go to the device as
// one batch: a draw call costs far more than a quad.
namespace
{
constexpr s32 LOCKPICK_BATCH_QUADS = 32;
// Shared by every picture drawn here, so quads stay pending until the bitmap changes, the batch
// fills or someone flushes. Picture is -1 while nothing is pending, which matches no real index.
struct lockpick_batch
{
    s32 Picture = -1;
    s32 Count = 0;
    ui_quad Quads[LOCKPICK_BATCH_QUADS];
};
lockpick_batch s_LockPickBatch;
} // namespace

void lockpick_FlushPictures()
{
    // The count may be 0, for instance when the first picture after a flush arrives and differs
    // from -1, so RenderBatch gets empty batches too.
    lockpick_batch& B = s_LockPickBatch;
    ui_quad::RenderBatch(B.Quads, B.Count);
    B.Count = 0;
    B.Picture = -1;
}

void lockpick_DrawPicture(s32 Picture, f32 x, f32 y, s32 w, s32 h, f32 Degrees)
{
    // A place off any screen (a timer of a vanishingly short limit) is not drawn.
    if (Picture < 0 || Picture >= LOCKPICK_BITMAP_COUNT || !(std::fabs(x) < 1.0e6f) || !(std::fabs(y) < 1.0e6f) ||
        !(std::fabs(Degrees) < 1.0e6f))
        return;
    // The negated comparisons above also turn away NaN, for which every "less than" is false;
    // casting such a value to s32 below would be undefined.
    lockpick_batch& B = s_LockPickBatch;
    if (B.Picture != Picture || B.Count == LOCKPICK_BATCH_QUADS)
        lockpick_FlushPictures();
    // Set after the flush, which resets it to -1. Set before, the next picture of the same bitmap
    // would not join this batch.
    B.Picture = Picture;
    ui_quad& Quad = B.Quads[B.Count++];
    Quad.Set(s32(x), s32(y), w, h, qcolor(255, 255, 255, 255));
    // The quad only reads the bitmap it draws.
    Quad.SetTexture(const_cast<qbitmap*>(&g_PauseMgr.GetLockPickBitmap(Picture)));
    // Quads are reused from batch to batch, so a turn left by an earlier picture has to be cleared
    // before an upright one is drawn.
    Quad.m_Spin = 0;
    // Fractions of a degree are dropped: 12.9 turns the quad by 12.
    if (Degrees != 0.0f)
        Quad.Rotate(s32(Degrees));
}

s32 lockpick_PendulumCell(s32 Pattern, s32 Section)
{
    // Section 0, the answer of lockpick_PendulumSection outside every window, lands here and
    // counts as empty, so callers can chain the two without a check.
    if (Pattern < 0 || Pattern > 7 || Section < 1 || Section > 6)
        return CELL_EMPTY;
    return s_PendulumPatterns[Pattern][Section - 1];
}

s32 lockpick_SpinneyCell(s32 Pattern, s32 Piece)
{
    if (Pattern < 0 || Pattern > 7 || Piece < 1 || Piece > 6)
        return CELL_EMPTY;
    return s_SpinneyPatterns[Pattern][Piece - 1];
}

s32 lockpick_PendulumSection(s32 Position)
{
    for (s32 s = 0; s < 6; s++)
        if (Position > s_Sections[s].Low && Position < s_Sections[s].High)
            return s + 1;
    return 0;
}

s32 lockpick_SpinneyPiece(s32 Angle)
{
    for (s32 p = 0; p < 6; p++)
        if (Angle >= s_Pieces[p].Low && Angle <= s_Pieces[p].High)
            return p + 1;
    return 0;
}

// ---- the gadget base ------------------------------------------------------------------------------

void lock_gadget::Init(s32 Index, s32 TrapCode, s32 SuccessCode, s32 x, s32 y)
{
    m_Index = Index;
    m_TrapCode = TrapCode;
    m_SuccessCode = SuccessCode;
    m_X = x;
    m_Y = y;
    // Must come last: the Reset of each kind reads m_Index to decide whether it starts active, and
    // the door's also reads m_TrapCode.
    Reset();
}

// ---- doors and pistons -----------------------------------------------------------------------------

void lock_gadget_door::Reset()
{
    // The virtual call lets pistons share this Reset: a door gadget stays dark for 0.5 s, about 15
    // ticks, while a piston starts with no lock-out.
    m_LockOut = FirstLockOut();
    m_StepTime = 0.0f;
    m_Step = 0;
    m_Sequence = q_irand(0, 5);
    m_StepPeriod = q_frand(0.40f, 0.45f);
    m_Lit = m_Green = m_Red = m_Solved = LOCKPICK_NONE;
    m_bActive = m_Index == 0 ? TRUE : FALSE;
    m_Green = q_irand(0, 5);
    // Without the trap code m_Red stays LOCKPICK_NONE, and the gadget has no red door at all.
    if (m_TrapCode == LOCKPICK_TRAP)
    {
        // Redrawn until it differs from green; on one shared door Try would test green first and
        // the trap could not spring.
        do
            m_Red = q_irand(0, 5);
        while (m_Red == m_Green);
    }
}

void lock_gadget_door::Advance()
{
    // Counted down even while inactive, so a door gadget reached after its first half second opens
    // without a wait. The pendulum and spinney count only while active.
    m_LockOut -= LOCKPICK_TICK;
    if (!m_bActive || m_LockOut >= 0.0f)
    {
        // m_Step and m_StepTime are left alone, so after a lock-out the same door lights again and
        // finishes its remaining time.
        m_Lit = LOCKPICK_NONE;
        return;
    }
    m_Lit = s_LightOrders[m_Sequence][m_Step];
    m_StepTime += LOCKPICK_TICK;
    // With a period of 0.40 to 0.45 s and ticks of about 0.0334 s, a door stays for 12 to 14
    // ticks: 12 ticks make 0.4004 s, just over the shortest period.
    if (m_StepTime > m_StepPeriod)
    {
        // The lit door stays the old one for this tick.
        m_StepTime = 0.0f;
        m_Step = m_Step == LOCKPICK_LIGHTS - 1 ? 0 : m_Step + 1;
        // The sound announces the door that lights on the next tick, one tick before a press on it
        // can count.
        const s32 Next = s_LightOrders[m_Sequence][m_Step];
        if (Next == m_Green)
            lockpick_Play("Chest_GreenLight");
        else if (Next == m_Red)
            lockpick_Play("Chest_RedLight");
        lockpick_Play(StepSound());
    }
}

s32 lock_gadget_door::Try()
{
    if (m_LockOut > 0.0f)
        return LOCKPICK_IGNORED;
    if (m_Lit != LOCKPICK_NONE && m_Lit == m_Green)
    {
        // Remembered so that Render keeps showing the solved door after SetActive(FALSE) has
        // cleared m_Lit.
        m_Solved = m_Green;
        return m_SuccessCode;
    }
    // The test for LOCKPICK_NONE matters here: with no red door m_Red is also -1, and a press in
    // the dark would otherwise spring a trap.
    if (m_Lit != LOCKPICK_NONE && m_Lit == m_Red)
        return LOCKPICK_TRAP;
    // Six ticks make 0.2002 s, so the lights are back on the sixth update after the mistake.
    m_LockOut = 0.2f;
    return LOCKPICK_MISTAKE;
}

qbool lock_gadget_door::IsOverGreen() const
{
    // Has to agree with the solving branch of Try, because PlanPresses chooses its presses by this
    // answer.
    return m_LockOut <= 0.0f && m_Lit != LOCKPICK_NONE && m_Lit == m_Green ? TRUE : FALSE;
}

void lock_gadget_door::SetActive(qbool bActive)
{
    m_bActive = bActive;
    // Step 0 is right for a gadget activated for the first time, as m_Step does not move while it
    // is inactive. The door is lit at once, before the next Advance.
    m_Lit = bActive ? s_LightOrders[m_Sequence][0] : LOCKPICK_NONE;
}

void lock_gadget_door::Render()
{
    const f32 x = f32(m_X), y = f32(m_Y);
    lockpick_DrawPicture(LOCKPICK_BMP_DOOR_BG, x, y, 106, 146, 0.0f);
    for (s32 d = 0; d < LOCKPICK_LIGHTS; d++)
    {
        const bool bOpen = d == m_Lit;
        // Closed doors are part of the background; only the lit one and the solved one are drawn
        // over it.
        if (!bOpen && d != m_Solved)
            continue;
        const s32 Picture = d == m_Green ? LOCKPICK_BMP_DOOR_GREEN
                            : d == m_Red ? LOCKPICK_BMP_DOOR_RED
                                         : LOCKPICK_BMP_DOOR_GREY;
        const f32 dx = x + f32(s_DoorOffsets[d].x), dy = y + f32(s_DoorOffsets[d].y);
        lockpick_DrawPicture(Picture, dx, dy, 30, 30, 0.0f);
        if (bOpen)
            lockpick_DrawPicture(LOCKPICK_BMP_RING, dx, dy, 30, 30, 0.0f);
    }
    lockpick_FlushPictures();
}

void lock_gadget_piston::Render()
{
    const f32 x = f32(m_X), y = f32(m_Y);
    lockpick_DrawPicture(LOCKPICK_BMP_PISTON_BG, x, y, 105, 144, 0.0f);
    // The left parts, then the right ones over their ends: bars lie apart, so
    // the order across bars changes nothing on screen, and the parts of one
    // picture come together.
    for (s32 Part = 0; Part < 2; Part++)
        for (s32 b = 0; b < LOCKPICK_LIGHTS; b++)
        {
            const f32 by = y + f32(16 + 19 * b);
            const bool bOn = b == m_Lit || b == m_Solved;
            if (Part == 1)
            {
                // The left part spans x + 16 to x + 80 and this one starts at x + 76, so it covers
                // the last 4 pixels. Only the left part carries the colour.
                lockpick_DrawPicture(bOn ? LOCKPICK_BMP_BAR_ON_R : LOCKPICK_BMP_BAR_OFF_R, x + 76.0f, by, 32, 16, 0.0f);
                continue;
            }
            s32 Left = LOCKPICK_BMP_BAR_OFF_L;
            if (bOn)
                Left = b == m_Green ? LOCKPICK_BMP_BAR_ON_GREEN_L
                       : b == m_Red ? LOCKPICK_BMP_BAR_ON_RED_L
                                    : LOCKPICK_BMP_BAR_ON_GREY_L;
            lockpick_DrawPicture(Left, x + 16.0f, by, 64, 16, 0.0f);
        }
    lockpick_FlushPictures();
}

// ---- the pendulum ------------------------------------------------------------------------------------

void lock_gadget_pendulum::Reset()
{
    // 180 is the upright needle, since Render turns it by m_Position - 180.
    m_Position = 180;
    m_bRising = TRUE;
    m_LockOut = 0.0f;
    m_Speed = q_irand(2, 4);
    m_Pattern = q_irand(0, 7);
    m_bActive = m_Index == 0 ? TRUE : FALSE;
}

void lock_gadget_pendulum::Advance()
{
    if (!m_bActive)
        return;
    m_LockOut -= LOCKPICK_TICK;
    // The turn is tested before the move, so the needle may overshoot by a few units: at speed 4
    // it goes from 216 to 220, then back to 216. One step back from any overshoot is below 218
    // again, so it does not stick at the end.
    if (m_Position >= 218)
    {
        m_bRising = FALSE;
        lockpick_Play("LockGadgetClickLeft");
    }
    else if (m_Position <= 144)
    {
        m_bRising = TRUE;
        lockpick_Play("LockGadgetClickRight");
    }
    m_Position += m_bRising ? m_Speed : -m_Speed;
}

s32 lock_gadget_pendulum::Try()
{
    if (m_LockOut > 0.0f)
        return LOCKPICK_IGNORED;
    const s32 Section = lockpick_PendulumSection(m_Position);
    if (Section == 0)
    {
        // Outside every window, or exactly on a bound between two.
        m_LockOut = 1.0f;
        return LOCKPICK_MISTAKE;
    }
    // A mistake on an empty cell sets no lock-out, unlike the miss above; it costs only the time
    // the controller takes off.
    return lockpick_CellAnswer(lockpick_PendulumCell(m_Pattern, Section), m_SuccessCode);
}

qbool lock_gadget_pendulum::IsOverGreen() const
{
    return m_LockOut <= 0.0f && lockpick_PendulumCell(m_Pattern, lockpick_PendulumSection(m_Position)) == CELL_GREEN
               ? TRUE
               : FALSE;
}

void lock_gadget_pendulum::Render()
{
    const f32 x = f32(m_X), y = f32(m_Y);
    lockpick_DrawPicture(LOCKPICK_BMP_PENDULUM_BG, x, y, 106, 146, 0.0f);
    // Indexed without a range check, so m_Pattern must stay within the 0 to 7 that Reset draws.
    lockpick_DrawCells(s_PendulumPatterns[m_Pattern], 7, s_SectionPlaces, x, y);
    lockpick_DrawPicture(LOCKPICK_BMP_NEEDLE, x + 49.0f, y + 40.0f, 8, 120, f32(m_Position - 180));
    lockpick_FlushPictures();
}

// ---- the spinney --------------------------------------------------------------------------------------

void lock_gadget_spinney::Reset()
{
    m_Speed = q_irand(8, 10);
    m_Pattern = q_irand(0, 7);
    m_Angle = q_irand(128, 359);
    m_LockOut = 0.0f;
    m_bActive = m_Index == 0 ? TRUE : FALSE;
}

void lock_gadget_spinney::Advance()
{
    if (!m_bActive)
        return;
    m_LockOut -= LOCKPICK_TICK;
    // The gear stands still until the lock-out is below zero. After the 0.1 s of a press that
    // means two still ticks, and it moves again on the third.
    if (m_LockOut < 0.0f)
    {
        m_Angle += m_Speed;
        // 360 itself is kept, because piece 6 ends there: 352 + 8 stays 360, while 358 + 8 becomes
        // 6.
        if (m_Angle > 360)
            m_Angle -= 360;
    }
}

s32 lock_gadget_spinney::Try()
{
    if (m_LockOut > 0.0f)
        return LOCKPICK_IGNORED;
    // Every accepted press stops the gear a moment, whatever it hits.
    m_LockOut = 0.1f;
    // An angle outside 295 to 360 gives piece 0, which reads as an empty cell and so a mistake.
    return lockpick_CellAnswer(lockpick_SpinneyCell(m_Pattern, lockpick_SpinneyPiece(m_Angle)), m_SuccessCode);
}

qbool lock_gadget_spinney::IsOverGreen() const
{
    return m_LockOut <= 0.0f && lockpick_SpinneyCell(m_Pattern, lockpick_SpinneyPiece(m_Angle)) == CELL_GREEN ? TRUE
                                                                                                              : FALSE;
}

void lock_gadget_spinney::Render()
{
    const f32 x = f32(m_X), y = f32(m_Y);
    lockpick_DrawPicture(LOCKPICK_BMP_SPINNEY_BG, x, y, 106, 138, 0.0f);
    lockpick_DrawCells(s_SpinneyPatterns[m_Pattern], 24, s_PiecePlaces, x, y);
    lockpick_DrawPicture(LOCKPICK_BMP_GEAR, x + 17.0f, y + 35.0f, 72, 72, f32(m_Angle));
    // Drawn after the gear and not turned. Seven pixels in on every side, it sits centred on the
    // 72-pixel gear.
    lockpick_DrawPicture(LOCKPICK_BMP_GEAR_PLATE, x + 24.0f, y + 42.0f, 58, 58, 0.0f);
    lockpick_FlushPictures();
}

// ---- the controller ----------------------------------------------------------------------------------

void lock_pick_controller::Init(s32 GadgetCount, f32 TimeLimit)
{
    qcontext Scope("lock_pick_controller::Init");
    // The chest supplies both values: a lock needs at least one gadget, and
    // the layout holds eight; a limit of no time would fail before any press.
    if (GadgetCount < 1 || GadgetCount > LOCKPICK_MAX_GADGETS)
    {
        const s32 Kept = GadgetCount < 1 ? 1 : LOCKPICK_MAX_GADGETS;
        q_DebugMsg("lock_pick_controller::Init: %d gadgets; the lock has %d\n", GadgetCount, Kept);
        GadgetCount = Kept;
    }
    // Written as a negated comparison so that NaN is caught as well. GetTimerX divides by this
    // limit, so it must not be zero.
    if (!(TimeLimit > 0.0f) || !std::isfinite(TimeLimit))
    {
        q_DebugMsg("lock_pick_controller::Init: a time limit of %g s; the lock has 1 s\n", double(TimeLimit));
        TimeLimit = 1.0f;
    }
    m_TimeLeft = m_TotalTime = TimeLimit;
    m_GadgetCount = GadgetCount;
    m_bOpened = m_bFailed = FALSE;
    m_TickToggle = 0;
    lockpick_ReleaseVoice(&m_TickVoice);
    lockpick_ReleaseVoice(&m_TockVoice);
    // Well to the right of the plate's starting place, 472 on the virtual screen, so the first
    // timer drawn there already sounds a tick.
    m_LastTickX = 640.0f;

    // The array holds plain pointers, so a lock left from an earlier Init has to be deleted before
    // Clear.
    for (s32 i = 0; i < m_Gadgets.GetCount(); i++)
        delete m_Gadgets[i];
    m_Gadgets.Clear();
    if (m_Gadgets.GetCapacity() < LOCKPICK_MAX_GADGETS)
        m_Gadgets.SetCapacity(LOCKPICK_MAX_GADGETS);
    for (s32 i = 0; i < GadgetCount; i++)
    {
        // Only doors and pistons look at this code, to decide whether they have a red target. The
        // pendulum and spinney take their red cells from the pattern.
        const s32 TrapCode = q_irand(0, 100) < 50 ? LOCKPICK_TRAP : LOCKPICK_SOLVED;
        lock_gadget* p = lockpick_NewGadget(q_irand(0, 3));
        if (!lockpick_Adopt(m_Gadgets, p))
            break;
        s32 x = 0, y = 0;
        lockpick_SlotOrigin(i, &x, &y);
        // Only the last gadget answers LOCKPICK_OPENED; with three gadgets the codes are 3, 3 and
        // 9. Init also makes gadget 0 the active one, matching m_Current below.
        p->Init(i, TrapCode, i == GadgetCount - 1 ? LOCKPICK_OPENED : LOCKPICK_SOLVED, x, y);
    }
    m_Current = 0;
}

s32 lock_pick_controller::Update()
{
    qcontext Scope("lock_pick_controller::Update");
    // The time is tested first: a lock opened in the update the time runs out fails.
    m_TimeLeft -= LOCKPICK_TICK;
    // The time stays negative, so a further call would sound the failure and return 2 again; the
    // caller should stop at the first answer other than 0.
    if (m_TimeLeft < 0.0f)
    {
        lockpick_Play("LockFailure");
        return 2;
    }
    // Press only sets the flags; the result reaches the caller through the next Update.
    if (m_bOpened)
        return 1;
    if (m_bFailed)
        return 2;
    for (s32 i = 0; i < m_Gadgets.GetCount(); i++)
    {
        // Every gadget is advanced, not just the current one, which lets waiting door gadgets run
        // down their first lock-out.
        m_Gadgets[i]->SetCurrent(i == m_Current ? TRUE : FALSE);
        m_Gadgets[i]->Advance();
    }
    return 0;
}

void lock_pick_controller::Press()
{
    // No lock built (or already killed): nothing to press.
    lock_gadget* p = GetGadget(m_Current);
    if (p == nullptr)
        return;
    switch (p->Try())
    {
    case LOCKPICK_OPENED:
        lockpick_Play("ChestOpen");
        m_bOpened = TRUE;
        break;
    case LOCKPICK_TRAP:
        lockpick_Play("LockFailure");
        m_bFailed = TRUE;
        break;
    case LOCKPICK_SOLVED:
        lockpick_Play("LockSuccess");
        // The solved gadget is stopped before m_Current moves on, so that only one gadget is
        // active at a time.
        p->SetActive(FALSE);
        if (m_Current < m_Gadgets.GetCount() - 1)
            m_Current++;
        m_Gadgets[m_Current]->SetActive(TRUE);
        break;
    case LOCKPICK_MISTAKE:
        lockpick_Play("LockMistake");
        // The time may go below zero here, but the failure comes from the next Update: with 0.4 s
        // left, a mistake leaves -0.1 s.
        m_TimeLeft -= 0.5f;
        break;
    // A press during a lock-out costs nothing and makes no sound.
    default: break;
    }
}

bool lock_pick_controller::PlanPresses(s32 MaxUpdates, s32 FirstUpdate, s32 MinGap, bool bToOpen,
                                        std::vector<s32>& Out) const
{
    Out.clear();
    // The copy owns its clones, and its destructor deletes them on every return, the early one
    // included.
    lock_pick_controller Copy;
    for (s32 i = 0; i < m_Gadgets.GetCount(); i++)
    {
        if (!lockpick_Adopt(Copy.m_Gadgets, m_Gadgets[i]->Clone()))
            return false;
    }
    Copy.m_Current = m_Current;
    Copy.m_TimeLeft = m_TimeLeft;
    Copy.m_TotalTime = m_TotalTime;
    Copy.m_GadgetCount = m_GadgetCount;
    Copy.m_bOpened = m_bOpened;
    Copy.m_bFailed = m_bFailed;
    // Set only after the last early return and cleared after the loop. A path that left it set
    // would silence the real lock too.
    s_bLockPickQuiet = true;
    s32 Answer = 0;
    // Each pass presses first and updates second, so entry u means a press just before update u,
    // counted from 0. Advance and Try draw no random numbers, so the real lock, given the same
    // presses and updates, runs the same way.
    for (s32 u = 0; u < MaxUpdates && Answer == 0; u++)
    {
        const lock_gadget* p = Copy.GetGadget(Copy.m_Current);
        // To open: only over green. To fail: never over green (a mistake costs
        // time, a red target ends it at once).
        const bool bGreen = p && p->IsOverGreen();
        // With FirstUpdate 3 and MinGap 2, the earliest presses are at 3, 5 and 7. The gap holds
        // across gadgets, not only within one.
        if (p && bGreen == bToOpen && (Out.empty() ? u >= FirstUpdate : u - Out.back() >= MinGap))
        {
            Out.push_back(u);
            Copy.Press();
        }
        Answer = Copy.Update();
    }
    s_bLockPickQuiet = false;
    // Running out of updates leaves Answer at 0, which is false for either goal; Out then still
    // holds the presses tried.
    return Answer == (bToOpen ? 1 : 2);
}

f32 lock_pick_controller::GetTimerX() const
{
    // The plate runs from 472 with all the time left down to 135 with none: at 10 s of 20 it
    // stands at 303.5.
    return 135.0f + 337.0f * m_TimeLeft / m_TotalTime;
}

void lock_pick_controller::Render()
{
    qcontext Scope("lock_pick_controller::Render");
    for (s32 i = 0; i < LOCKPICK_MAX_GADGETS; i++)
    {
        s32 x = 0, y = 0;
        lockpick_SlotOrigin(i, &x, &y);
        lockpick_DrawPicture(LOCKPICK_BMP_SLOT_PLATE, f32(x - 10), f32(y), 120, 150, 0.0f);
    }
    for (s32 i = 0; i < m_Gadgets.GetCount(); i++)
        m_Gadgets[i]->Render();
    // The gadgets not reached yet stay covered.
    for (s32 i = m_Current + 1; i < LOCKPICK_MAX_GADGETS; i++)
    {
        s32 x = 0, y = 0;
        lockpick_SlotOrigin(i, &x, &y);
        lockpick_DrawPicture(LOCKPICK_BMP_SLOT_PLATE, f32(x - 10), f32(y), 120, 150, 0.0f);
    }
    if (ShowsCorners())
    {
        s32 x = 0, y = 0;
        lockpick_SlotOrigin(m_Current, &x, &y);
        x -= 10;
        // Listed in order round the slot, so one corner picture serves all four with a further
        // quarter turn each.
        const lockpick_offset Corners[4] = {{9, 0}, {88, 0}, {88, 112}, {9, 112}};
        for (s32 c = 0; c < 4; c++)
            lockpick_DrawPicture(LOCKPICK_BMP_CORNER, f32(x + Corners[c].x), f32(y + Corners[c].y), 32, 32,
                                 90.0f * f32(c));
    }
    lockpick_DrawPicture(LOCKPICK_BMP_FRAME, f32(ui_VirtualToScreenX(0)), f32(ui_VirtualToScreenY(0)), 640, 448, 0.0f);
    RenderTimer();
    lockpick_FlushPictures();
    // Text does not go through the picture batch, so the batch is flushed first; pending pictures
    // would otherwise be drawn over the text.
    RenderKeyCount();
}

void lock_pick_controller::RenderTimer()
{
    const f32 x = GetTimerX();
    const f32 RealX = x + f32(ui_VirtualToScreenX(0));
    const f32 Top = f32(ui_VirtualToScreenY(0));
    lockpick_DrawPicture(LOCKPICK_BMP_TIMER_ARROWS, RealX, Top + 14.0f, 32, 32, 0.0f);
    // Turned by its travel, so that the plate rolls as it moves.
    const f32 Degrees = (x + 4.0f) / 11.255f * (180.0f / 3.14159265f);
    // Travel divided by 11.255 is an angle in radians, so each unit moved turns the plate about
    // 5.09 degrees.
    lockpick_DrawPicture(LOCKPICK_BMP_TIMER_PLATE, RealX, Top + 28.0f, 32, 32, Degrees);
    // The sound follows distance, not time: it comes whenever the plate has moved more than 5
    // pixels left since the last one. A 20 s limit moves it 16.85 a second, about three sounds a
    // second, and a shorter limit ticks faster.
    if (m_LastTickX - RealX > 5.0f)
    {
        if (m_TickToggle == 0)
        {
            // The other voice is let go before the new one starts, so at most one of the two
            // handles is held.
            lockpick_ReleaseVoice(&m_TockVoice);
            m_TickVoice = g_AudioMgr.Play("LockTimer_Tick", 1);
        }
        else
        {
            lockpick_ReleaseVoice(&m_TickVoice);
            m_TockVoice = g_AudioMgr.Play("LockTimer_Tock", 1);
        }
        m_TickToggle ^= 1;
        m_LastTickX = RealX;
    }
}

void lock_pick_controller::RenderKeyCount()
{
    if (!g_UiMgr)
        return;
    // Room enough: "x", the longest s32 of 11 characters and the closing zero need 13.
    char Text[24];
    q_sprintf(Text, sizeof(Text), "x%i", s32(g_WembleInventory.GetItemCount(LOCKPICK_SKELETON_KEY)));
    const s32 Font = g_UiMgr->FindFont("large");
    const struct
    {
        irect Box;
        const char* pText;
    } Lines[2] = {{dlg_VirtualRect(5, 11, 130, 56), Text}, {dlg_VirtualRect(5, 46, 75, 56), "<t>"}};
    for (const auto& L : Lines)
    {
        const irect& B = L.Box;
        // A black copy 2 pixels right and down, drawn first so that it lies under the white text
        // as a shadow.
        g_UiMgr->RenderText(Font, {B.l + 2, B.t + 2, B.r + 2, B.b + 2}, 18, qcolor(0, 0, 0, 255), L.pText);
        g_UiMgr->RenderText(Font, B, 18, qcolor(255, 255, 255, 255), L.pText);
    }
}

// May be called more than once, and the destructor calls it again: the array is empty and the
// voices are 0 after the first time. Press then finds no gadget and does nothing.
void lock_pick_controller::Kill()
{
    for (s32 i = 0; i < m_Gadgets.GetCount(); i++)
        delete m_Gadgets[i];
    m_Gadgets.Clear();
    m_Current = 0;
    lockpick_ReleaseVoice(&m_TickVoice);
    lockpick_ReleaseVoice(&m_TockVoice);
}
