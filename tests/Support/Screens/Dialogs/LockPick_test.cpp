// The lock-pick minigame with a seeded generator: a known lock from seed 2,
// locks played to the end by pressing on green, the timer's order of tests,
// each gadget kind's lock-outs, the timer sounds, and the lock data the
// chest supplies kept within bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Dialogs/LockPick.h"
#include "q_random.h"

namespace
{
class lockpick_test : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        q_ResetRand();
        uitest_fixture::TearDown();
    }
    static s32 Count(const char* pName)
    {
        return s32(std::count(uitest_Sounds().begin(), uitest_Sounds().end(), std::string(pName)));
    }
    static void Updates(lock_pick_controller& C, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            ASSERT_EQ(C.Update(), 0) << "update " << i;
    }
};

} // namespace

// Seed 2 draws 45, 29216, 24198, 17795, 29484, 19650, 14590: a trap (45 of
// 0..100 is below 50), a door gadget (29216 % 4 = 0), sequence 0 (order 4,
// 1, 0, 2, 3, 5), a step period of 0.4 + 17795 / 32767 x 0.05 s, green door
// 0 (29484 % 6), red door drawn again until it differs: 0, then 4.
// Its 0.5 s lock-out ends at update 15; a step lasts 13 updates, so door 4
// is lit at updates 15 to 27, door 1 at 28 to 40 and door 0 at 41 to 53.
TEST_F(lockpick_test, SeedTwoBuildsAKnownDoorAndPressesAtComputedFramesDecide)
{
    struct row
    {
        const char* pName;
        s32 Updates;    // before the press
        s32 Answer;     // the update after it
        const char* pSound;
    };
    const row Rows[] = {
        {"in the first 0.5 s the press is ignored", 5, 0, nullptr},
        {"the red door springs the trap", 16, 2, "LockFailure"},
        {"a grey door is a mistake", 30, 0, "LockMistake"},
        {"the green door opens the lock", 45, 1, "ChestOpen"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        q_srand(2);
        lock_pick_controller C;
        C.Init(1, 60.0f);
        ASSERT_EQ(C.GetGadgetCount(), 1);
        const auto* d = dynamic_cast<const lock_gadget_door*>(C.GetGadget(0));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetKind(), LOCKPICK_DOOR);
        EXPECT_EQ(d->GetTrapCode(), LOCKPICK_TRAP);
        EXPECT_EQ(d->GetSuccessCode(), LOCKPICK_OPENED);
        EXPECT_EQ(d->GetSequence(), 0);
        EXPECT_NEAR(d->GetStepPeriod(), 0.4f + 17795.0f * 3.0518509e-05f * 0.05f, 1e-6f);
        EXPECT_EQ(d->GetGreen(), 0);
        EXPECT_EQ(d->GetRed(), 4);
        // One gadget: the last one is current, so the corner marks show at once.
        EXPECT_TRUE(C.ShowsCorners());
        // The planner presses as the green door lights.
        std::vector<s32> Plan;
        EXPECT_TRUE(C.PlanPresses(100, 0, 1, true, Plan));
        EXPECT_EQ(Plan, std::vector<s32>{41});
        // Not before update 54, after its 13 updates lit: the green door's
        // next turn, six steps of 13 updates on.
        EXPECT_TRUE(C.PlanPresses(200, 54, 2, true, Plan));
        EXPECT_EQ(Plan, std::vector<s32>{41 + 78});
        // To fail it, pressing every other update: the presses of the first
        // 0.5 s (updates 0 to 14) are ignored, the one before update 17 meets
        // the red door, lit from update 15, and ends the lock.
        EXPECT_TRUE(C.PlanPresses(200, 0, 2, false, Plan));
        EXPECT_EQ(Plan.size(), 9u);
        EXPECT_EQ(Plan.back(), 16);
        Updates(C, r.Updates);
        uitest_Sounds().clear();
        const f32 Before = C.GetTimeLeft();
        C.Press();
        EXPECT_EQ(C.Update(), r.Answer);
        if (r.pSound)
            EXPECT_EQ(Count(r.pSound), 1);
        else
        {
            EXPECT_EQ(Count("LockMistake"), 0);
            EXPECT_NEAR(C.GetTimeLeft(), Before - LOCKPICK_TICK, 1e-5f);
        }
    }
}

// Locks of eight gadgets over several seeds, pressed only when the current
// gadget is over green, open with seven "LockSuccess" and one "ChestOpen";
// each solved gadget stands still and the next one plays.
TEST_F(lockpick_test, PressingOnGreenOpensEveryLock)
{
    s32 KindsSeen[4] = {};
    for (s32 Seed = 1; Seed <= 12; Seed++)
    {
        SCOPED_TRACE(Seed);
        q_srand(Seed);
        lock_pick_controller C;
        C.Init(8, 600.0f);
        ASSERT_EQ(C.GetGadgetCount(), 8);
        for (s32 i = 0; i < 8; i++)
        {
            KindsSeen[C.GetGadget(i)->GetKind()]++;
            EXPECT_EQ(C.GetGadget(i)->IsActive(), i == 0);
            EXPECT_EQ(C.GetGadget(i)->GetSuccessCode(), i == 7 ? LOCKPICK_OPENED : LOCKPICK_SOLVED);
            EXPECT_EQ(C.GetGadget(i)->GetX(), 80 + 125 * (i % 4));
            EXPECT_EQ(C.GetGadget(i)->GetY(), 112 + 155 * (i / 4));
        }
        // The planner's presses, silent and leaving the lock as it was.
        uitest_Sounds().clear();
        std::vector<s32> Plan;
        ASSERT_TRUE(C.PlanPresses(5000, 0, 1, true, Plan));
        EXPECT_EQ(Plan.size(), 8u);
        EXPECT_TRUE(uitest_Sounds().empty());
        EXPECT_EQ(C.GetTimeLeft(), 600.0f);
        EXPECT_EQ(C.GetCurrent(), 0);
        s32 Answer = 0;
        std::vector<s32> Pressed;
        for (s32 Frame = 0; Frame < 5000 && Answer == 0; Frame++)
        {
            if (C.GetGadget(C.GetCurrent())->IsOverGreen())
            {
                Pressed.push_back(Frame);
                C.Press();
            }
            Answer = C.Update();
        }
        EXPECT_EQ(Pressed, Plan);
        EXPECT_EQ(Answer, 1);
        EXPECT_TRUE(C.IsOpened());
        EXPECT_EQ(C.GetCurrent(), 7);
        EXPECT_EQ(Count("LockSuccess"), 7);
        EXPECT_EQ(Count("ChestOpen"), 1);
        EXPECT_EQ(Count("LockMistake"), 0);
        for (s32 i = 0; i < 7; i++)
            EXPECT_FALSE(C.GetGadget(i)->IsActive());
    }
    for (s32 k = 0; k < 4; k++)
        EXPECT_GT(KindsSeen[k], 0) << "kind " << k;
}

// The time is tested before the opened flag: the last gadget solved in the
// update in which the time runs out fails the lock; a mistake that takes the
// time below 0 fails it at the next update.
TEST_F(lockpick_test, TheTimerIsTestedFirst)
{
    {
        SCOPED_TRACE("solved as the time runs out");
        q_srand(2);
        lock_pick_controller C;
        C.Init(1, 46.0f * LOCKPICK_TICK - 0.001f);
        Updates(C, 45);
        C.Press();
        EXPECT_TRUE(C.IsOpened());
        uitest_Sounds().clear();
        EXPECT_EQ(C.Update(), 2);
        EXPECT_EQ(Count("LockFailure"), 1);
    }
    {
        SCOPED_TRACE("a mistake below 0");
        q_srand(2);
        lock_pick_controller C;
        C.Init(1, 30.0f * LOCKPICK_TICK + 0.3f);
        Updates(C, 30);
        C.Press(); // door 1 is lit: grey
        EXPECT_LT(C.GetTimeLeft(), 0.0f);
        EXPECT_FALSE(C.IsFailed());
        EXPECT_EQ(C.Update(), 2);
    }
}

// The pendulum: a press exactly on a section bound or beyond the outer
// bounds is a mistake with a lock-out of 1 s (ignored until it ends); a
// press over an empty section is a mistake with none.
TEST_F(lockpick_test, PendulumLockOuts)
{
    struct row
    {
        const char* pName;
        s32 Position;
        bool bLockOut;
    };
    const row Rows[] = {
        {"on the bound of sections 1 and 2", 157, true},
        {"on the outer bound", 145, true},
        {"beyond the right end", 220, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        lock_gadget_pendulum P;
        P.Init(0, LOCKPICK_SOLVED, LOCKPICK_SOLVED, 0, 0);
        P.SetPosition(r.Position);
        EXPECT_EQ(P.Try(), LOCKPICK_MISTAKE);
        EXPECT_FLOAT_EQ(P.GetLockOut(), 1.0f);
        EXPECT_EQ(P.Try(), LOCKPICK_IGNORED);
        // 30 ticks are just over a second; the needle is held in place.
        for (s32 i = 0; i < 29; i++)
            P.Advance();
        P.SetPosition(r.Position);
        EXPECT_EQ(P.Try(), LOCKPICK_IGNORED);
        P.Advance();
        P.SetPosition(r.Position);
        EXPECT_EQ(P.Try(), LOCKPICK_MISTAKE);
    }
    {
        SCOPED_TRACE("an empty section");
        lock_gadget_pendulum P;
        q_srand(1);
        for (s32 Tries = 0; Tries < 100; Tries++)
        {
            P.Init(0, LOCKPICK_SOLVED, LOCKPICK_SOLVED, 0, 0);
            if (lockpick_PendulumCell(P.GetPattern(), 1) == 0)
                break;
        }
        ASSERT_EQ(lockpick_PendulumCell(P.GetPattern(), 1), 0);
        P.SetPosition(151);
        EXPECT_EQ(P.Try(), LOCKPICK_MISTAKE);
        EXPECT_FLOAT_EQ(P.GetLockOut(), 0.0f);
        EXPECT_EQ(P.Try(), LOCKPICK_MISTAKE);
    }
    {
        SCOPED_TRACE("the needle turns at the ends");
        lock_gadget_pendulum P;
        P.Init(0, LOCKPICK_SOLVED, LOCKPICK_SOLVED, 0, 0);
        P.SetPosition(218);
        uitest_Sounds().clear();
        P.Advance();
        EXPECT_FALSE(P.IsRising());
        EXPECT_EQ(P.GetPosition(), 218 - P.GetSpeed());
        EXPECT_EQ(Count("LockGadgetClickLeft"), 1);
    }
}

// The spinney: every accepted press stops the gear for 0.1 s (three ticks),
// whatever it hits; presses in that time are ignored.
TEST_F(lockpick_test, SpinneyStopsOnEveryPress)
{
    for (s32 Angle : {200, 300, 350})
    {
        SCOPED_TRACE(Angle);
        q_srand(3);
        lock_gadget_spinney S;
        S.Init(0, LOCKPICK_SOLVED, LOCKPICK_OPENED, 0, 0);
        S.SetAngle(Angle);
        const s32 Answer = S.Try();
        const s32 Cell = lockpick_SpinneyCell(S.GetPattern(), lockpick_SpinneyPiece(Angle));
        EXPECT_EQ(Answer, Cell == 1 ? LOCKPICK_OPENED : Cell == 2 ? LOCKPICK_TRAP : LOCKPICK_MISTAKE);
        EXPECT_FLOAT_EQ(S.GetLockOut(), 0.1f);
        EXPECT_EQ(S.Try(), LOCKPICK_IGNORED);
        S.Advance();
        S.Advance();
        EXPECT_EQ(S.GetAngle(), Angle);
        S.Advance();
        const s32 Moved = Angle + S.GetSpeed();
        EXPECT_EQ(S.GetAngle(), Moved > 360 ? Moved - 360 : Moved);
    }
    EXPECT_EQ(lockpick_SpinneyPiece(294), 0);
    EXPECT_EQ(lockpick_SpinneyPiece(295), 1);
    EXPECT_EQ(lockpick_SpinneyPiece(360), 6);
}

// The piston lights at once; the door waits 0.5 s.
TEST_F(lockpick_test, PistonLightsAtOnce)
{
    q_srand(4);
    lock_gadget_piston P;
    P.Init(0, LOCKPICK_TRAP, LOCKPICK_SOLVED, 0, 0);
    EXPECT_FLOAT_EQ(P.GetLockOut(), 0.0f);
    EXPECT_NE(P.GetRed(), P.GetGreen());
    EXPECT_GE(P.GetRed(), 0);
    P.Advance();
    EXPECT_EQ(P.GetLit(), lockpick_LightOrder(P.GetSequence(), 0));
}

// The first timer sound after the start is "LockTimer_Tick"; then, each time
// the plate has moved more than 5 pixels, the two alternate.
TEST_F(lockpick_test, TimerSoundsStartWithTick)
{
    q_srand(2);
    lock_pick_controller C;
    C.Init(2, 10.0f);
    std::vector<std::string> Timer;
    for (s32 Frame = 0; Frame < 40; Frame++)
    {
        uitest_Sounds().clear();
        C.Render();
        for (const std::string& s : uitest_Sounds())
            if (s.rfind("LockTimer_", 0) == 0)
                Timer.push_back(s);
        C.Update();
    }
    // 337 x tick / 10 s is 1.12 pixels a frame: a sound every 5 frames.
    ASSERT_GE(Timer.size(), 7u);
    for (size_t i = 0; i < Timer.size(); i++)
        EXPECT_EQ(Timer[i], i % 2 == 0 ? "LockTimer_Tick" : "LockTimer_Tock") << i;
}

// The chest's lock data is kept within bounds: 1 to 8 gadgets, a time of 0
// or less (or not a number) is 1 s; a press with no lock does nothing.
TEST_F(lockpick_test, LockDataIsKeptInBounds)
{
    struct row
    {
        const char* pName;
        s32 Count;
        f32 Time;
        s32 Gadgets;
        f32 Total;
    };
    const row Rows[] = {
        {"no gadgets", 0, 20.0f, 1, 20.0f},
        {"negative count", -3, 20.0f, 1, 20.0f},
        {"twelve", 12, 20.0f, 8, 20.0f},
        {"no time", 3, 0.0f, 3, 1.0f},
        {"negative time", 3, -4.0f, 3, 1.0f},
        {"not a number", 3, std::numeric_limits<f32>::quiet_NaN(), 3, 1.0f},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        lock_pick_controller C;
        C.Init(r.Count, r.Time);
        EXPECT_EQ(C.GetGadgetCount(), r.Gadgets);
        EXPECT_EQ(C.GetTotalTime(), r.Total);
        EXPECT_EQ(C.Update(), 0);
    }
    lock_pick_controller Empty;
    uitest_Sounds().clear();
    Empty.Press();
    Empty.Render();
    EXPECT_TRUE(std::find(uitest_Sounds().begin(), uitest_Sounds().end(), "LockMistake") == uitest_Sounds().end());
    lock_pick_controller Killed;
    Killed.Init(2, 5.0f);
    Killed.Kill();
    Killed.Press();
    EXPECT_EQ(Killed.GetGadgetCount(), 0);
}
