// The lock-pick minigame: a lock of up to eight gadgets (doors, pendulum,
// spinney, piston) played one after another against a timer, drawn from the
// pause manager's lock-pick pictures. The pick-lock screen owns the
// controller and drives it once per frame. Main thread only.
#pragma once

#include <new>
#include <vector>

#include "q_array.h"
#include "q_types.h"

constexpr f32 LOCKPICK_TICK = 0.033366702f; // every update is one tick of 1/29.97 s
constexpr s32 LOCKPICK_MAX_GADGETS = 8;     // slots of the layout: two rows of four
constexpr s32 LOCKPICK_LIGHTS = 6;          // doors of a door gadget, bars of a piston

// A gadget's answer to a press.
enum : s32
{
    LOCKPICK_IGNORED = -1, // in a lock-out
    LOCKPICK_MISTAKE = 0,
    LOCKPICK_SOLVED = 3,   // every gadget but the last
    LOCKPICK_TRAP = 8,     // a red target
    LOCKPICK_OPENED = 9,   // the last gadget
};

// The gadget kinds, as the lock builder draws them.
enum : s32
{
    LOCKPICK_DOOR = 0,
    LOCKPICK_PENDULUM = 1,
    LOCKPICK_PISTON = 2,
    LOCKPICK_SPINNEY = 3,
};

// Pictures of the lock-pick set by index.
enum : s32
{
    LOCKPICK_BMP_SLOT_PLATE = 0,
    LOCKPICK_BMP_TIMER_PLATE = 1,
    LOCKPICK_BMP_FRAME = 3,
    LOCKPICK_BMP_CORNER = 4,
    LOCKPICK_BMP_PENDULUM_BG = 5,
    LOCKPICK_BMP_NEEDLE = 6,
    LOCKPICK_BMP_SPINNEY_BG = 19,
    LOCKPICK_BMP_GEAR = 20,
    LOCKPICK_BMP_GEAR_PLATE = 21,
    LOCKPICK_BMP_TIMER_ARROWS = 36,
    LOCKPICK_BMP_PISTON_BG = 37,
    LOCKPICK_BMP_BAR_OFF_L = 38,
    LOCKPICK_BMP_BAR_OFF_R = 39,
    LOCKPICK_BMP_BAR_ON_GREY_L = 40,
    LOCKPICK_BMP_BAR_ON_GREEN_L = 41,
    LOCKPICK_BMP_BAR_ON_R = 42,
    LOCKPICK_BMP_BAR_ON_RED_L = 43,
    LOCKPICK_BMP_DOOR_BG = 44,
    LOCKPICK_BMP_DOOR_GREEN = 45,
    LOCKPICK_BMP_DOOR_GREY = 46,
    LOCKPICK_BMP_DOOR_RED = 47,
    LOCKPICK_BMP_RING = 48,
};

// The kind's name ("door", "pendulum", "piston", "spinney").
const char* lockpick_KindName(s32 Kind);
// The six orders in which a door or piston gadget lights its doors or bars.
s32 lockpick_LightOrder(s32 Sequence, s32 Step);
// The real-screen origin of gadget slot i (two rows of four; slots past the
// eighth continue the second row).
void lockpick_SlotOrigin(s32 Index, s32* pX, s32* pY);
// Draws picture Picture of the lock-pick set at (x, y) in real-screen pixels,
// w x h, turned by Degrees about its centre. Consecutive pictures of one
// bitmap are drawn together: lockpick_FlushPictures draws what is pending.
void lockpick_DrawPicture(s32 Picture, f32 x, f32 y, s32 w, s32 h, f32 Degrees);
void lockpick_FlushPictures();

class lock_gadget
{
public:
    virtual ~lock_gadget() = default;
    virtual void Reset() = 0; // draws the gadget's random choices
    virtual void Spare() {}
    virtual void Render() = 0;
    virtual void Advance() = 0; // one tick
    virtual void Init(s32 Index, s32 TrapCode, s32 SuccessCode, s32 x, s32 y);
    virtual s32 Try() = 0; // a press: one of the answer codes
    virtual void SetActive(qbool bActive) { m_bActive = bActive; }
    virtual void SetCurrent(qbool bCurrent) { m_bCurrent = bCurrent; }
    virtual s32 GetKind() const = 0;
    // A press now would solve the gadget: its element is over a green target
    // and no lock-out holds (the recorded runs' report; changes nothing).
    virtual qbool IsOverGreen() const = 0;
    // A copy of the gadget as it is now (null when out of memory).
    virtual lock_gadget* Clone() const = 0;

    qbool IsActive() const { return m_bActive; }
    s32 GetTrapCode() const { return m_TrapCode; }
    s32 GetSuccessCode() const { return m_SuccessCode; }
    s32 GetX() const { return m_X; }
    s32 GetY() const { return m_Y; }

protected:
    s32 m_X = 0, m_Y = 0;
    s32 m_Index = 0;
    s32 m_TrapCode = LOCKPICK_SOLVED;
    s32 m_SuccessCode = LOCKPICK_SOLVED;
    qbool m_bActive = FALSE;
    qbool m_bCurrent = FALSE;
};

// Doors on a ring (or bars of a piston) light one at a time in one of the six
// orders; a press on the lit green one solves it, on the lit red one springs
// the trap.
class lock_gadget_door : public lock_gadget
{
public:
    void Reset() override;
    void Render() override;
    void Advance() override;
    s32 Try() override;
    void SetActive(qbool bActive) override;
    s32 GetKind() const override { return LOCKPICK_DOOR; }
    lock_gadget* Clone() const override { return new (std::nothrow) lock_gadget_door(*this); }
    qbool IsOverGreen() const override;

    s32 GetSequence() const { return m_Sequence; }
    s32 GetStep() const { return m_Step; }
    f32 GetStepPeriod() const { return m_StepPeriod; }
    f32 GetLockOut() const { return m_LockOut; }
    s32 GetLit() const { return m_Lit; } // -1: none
    s32 GetGreen() const { return m_Green; }
    s32 GetRed() const { return m_Red; } // -1: none
    s32 GetSolved() const { return m_Solved; }

protected:
    // The piston starts lit at once and sounds its own step.
    virtual f32 FirstLockOut() const { return 0.5f; }
    virtual const char* StepSound() const { return "LockGadgetDoor"; }

    s32 m_Sequence = 0;
    s32 m_Step = 0;
    f32 m_StepPeriod = 0.4f;
    f32 m_StepTime = 0.0f;
    f32 m_LockOut = 0.0f;
    s32 m_Lit = -1, m_Green = -1, m_Red = -1, m_Solved = -1;
};

class lock_gadget_piston : public lock_gadget_door
{
public:
    void Render() override;
    s32 GetKind() const override { return LOCKPICK_PISTON; }
    lock_gadget* Clone() const override { return new (std::nothrow) lock_gadget_piston(*this); }

protected:
    f32 FirstLockOut() const override { return 0.0f; }
    const char* StepSound() const override { return "LockGadgetPiston"; }
};

// A needle swings over six sections of a pattern.
class lock_gadget_pendulum : public lock_gadget
{
public:
    void Reset() override;
    void Render() override;
    void Advance() override;
    s32 Try() override;
    s32 GetKind() const override { return LOCKPICK_PENDULUM; }
    lock_gadget* Clone() const override { return new (std::nothrow) lock_gadget_pendulum(*this); }
    qbool IsOverGreen() const override;

    s32 GetPosition() const { return m_Position; }
    qbool IsRising() const { return m_bRising; }
    s32 GetSpeed() const { return m_Speed; }
    s32 GetPattern() const { return m_Pattern; }
    f32 GetLockOut() const { return m_LockOut; }
    // For tests and the benchmark: puts the needle somewhere.
    void SetPosition(s32 Position) { m_Position = Position; }

private:
    s32 m_Position = 180;
    qbool m_bRising = TRUE;
    s32 m_Speed = 2;
    s32 m_Pattern = 0;
    f32 m_LockOut = 0.0f;
};

// A gear turns past six pieces of a pattern.
class lock_gadget_spinney : public lock_gadget
{
public:
    void Reset() override;
    void Render() override;
    void Advance() override;
    s32 Try() override;
    s32 GetKind() const override { return LOCKPICK_SPINNEY; }
    lock_gadget* Clone() const override { return new (std::nothrow) lock_gadget_spinney(*this); }
    qbool IsOverGreen() const override;

    s32 GetAngle() const { return m_Angle; }
    s32 GetSpeed() const { return m_Speed; }
    s32 GetPattern() const { return m_Pattern; }
    f32 GetLockOut() const { return m_LockOut; }
    void SetAngle(s32 Angle) { m_Angle = Angle; }

private:
    s32 m_Angle = 180;
    s32 m_Speed = 8;
    s32 m_Pattern = 0;
    f32 m_LockOut = 0.0f;
};

// A pattern cell of the pendulum or spinney: 0 empty, 1 green, 2 red.
s32 lockpick_PendulumCell(s32 Pattern, s32 Section);
s32 lockpick_SpinneyCell(s32 Pattern, s32 Piece);
// The section (1 to 6) whose open window holds a needle position, 0 for none.
s32 lockpick_PendulumSection(s32 Position);
// The piece (1 to 6) whose closed window holds an angle, 0 for none.
s32 lockpick_SpinneyPiece(s32 Angle);

class lock_pick_controller
{
public:
    lock_pick_controller() = default;
    ~lock_pick_controller() { Kill(); }
    lock_pick_controller(const lock_pick_controller&) = delete;
    lock_pick_controller& operator=(const lock_pick_controller&) = delete;

    // Builds a new lock from the global generator. The count is kept within
    // 1 to 8 and a time limit of 0 or less (or not a number) is 1 second.
    void Init(s32 GadgetCount, f32 TimeLimit);
    s32 Update(); // 0 running, 1 opened, 2 failed
    void Press();
    void Render();
    void Kill();

    s32 GetGadgetCount() const { return m_Gadgets.GetCount(); }
    lock_gadget* GetGadget(s32 i) const { return i >= 0 && i < m_Gadgets.GetCount() ? m_Gadgets[i] : nullptr; }
    s32 GetCurrent() const { return m_Current; }
    f32 GetTimeLeft() const { return m_TimeLeft; }
    f32 GetTotalTime() const { return m_TotalTime; }
    qbool IsOpened() const { return m_bOpened; }
    qbool IsFailed() const { return m_bFailed; }
    // The corner marks show round the current slot: it holds the last gadget.
    qbool ShowsCorners() const { return m_Gadgets.GetCount() > 0 && m_Current == m_Gadgets.GetCount() - 1; }
    // The timer plate's x on the virtual screen.
    f32 GetTimerX() const;
    f32 GetLastTickX() const { return m_LastTickX; }
    // Plays a silent copy of the lock from its state now, pressing whenever
    // the current gadget is over green (to open it) or is not (to fail it),
    // from update FirstUpdate on and MinGap updates after the last press (a
    // key let go in between needs 2): the updates (0 = before the next)
    // before which those presses come. False when the copy does not end that
    // way within MaxUpdates (the recorded runs' planner; the lock is not
    // touched).
    bool PlanPresses(s32 MaxUpdates, s32 FirstUpdate, s32 MinGap, bool bToOpen, std::vector<s32>& Out) const;

private:
    void RenderTimer();
    void RenderKeyCount();

    qarray<lock_gadget*> m_Gadgets;
    s32 m_Current = 0;
    f32 m_TimeLeft = 0.0f;
    f32 m_TotalTime = 1.0f;
    s32 m_GadgetCount = 0;
    qbool m_bOpened = FALSE;
    qbool m_bFailed = FALSE;
    u32 m_TickVoice = 0;
    u32 m_TockVoice = 0;
    s32 m_TickToggle = 0;
    f32 m_LastTickX = 640.0f;
};
