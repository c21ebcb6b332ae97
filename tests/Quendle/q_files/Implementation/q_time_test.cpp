#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "q_time.h"

namespace
{
qtick s_TimeTestNow = 0;
qtick time_test_Source() { return s_TimeTestNow; }
} // namespace

// Runs a test on a clock the test moves by hand.
class qtime_fake_clock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_TimeTestNow = 1000;
        q_TimeSetSourceForTests(time_test_Source);
    }
    void TearDown() override { q_TimeSetSourceForTests(NULL); }
};

TEST(qtime, RealClockAdvancesAndNeverGoesBack)
{
    qtick First = q_GetTime();
    qtick Last = First;
    for (int i = 0; i < 100000; i++)
    {
        qtick Now = q_GetTime();
        ASSERT_GE(Now, Last);
        Last = Now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(q_GetTime() - First, 20);
    EXPECT_EQ(q_GetTicksPerSecond(), 1000 * q_GetTicksPerMs());
}

TEST_F(qtime_fake_clock, SourceGoingBackKeepsTheLastValue)
{
    EXPECT_EQ(q_GetTime(), 1000);
    s_TimeTestNow = 1500;
    EXPECT_EQ(q_GetTime(), 1500);
    s_TimeTestNow = 1200;
    EXPECT_EQ(q_GetTime(), 1500);
    // Values beyond 32 bits pass through unchanged: the clock does not wrap.
    s_TimeTestNow = 0x100000010LL;
    EXPECT_EQ(q_GetTime(), 0x100000010LL);
    EXPECT_FLOAT_EQ(q_TicksToSec(2500), 2.5f);
    EXPECT_FLOAT_EQ(q_TicksToMs(2500), 2500.0f);
}

TEST_F(qtime_fake_clock, TimerStartStopReadTripAndAverage)
{
    qtimer t;
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Read(), 0);
    // Trip on a stopped timer: 0, still stopped, no sample.
    EXPECT_EQ(t.Trip(), 0);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetSamples(), 0);
    EXPECT_EQ(t.GetAverageMs(), 0.0f);

    t.Start(); // at 1000
    s_TimeTestNow = 1030;
    t.Start(); // already running: changes nothing
    EXPECT_EQ(t.GetSamples(), 1);
    s_TimeTestNow = 1050;
    EXPECT_EQ(t.Read(), 50);
    s_TimeTestNow = 1070;
    EXPECT_EQ(t.Stop(), 70);
    s_TimeTestNow = 2000;
    EXPECT_EQ(t.Read(), 70); // stopped: accumulated stays
    EXPECT_EQ(t.Stop(), 70);

    t.Start(); // at 2000, second sample
    s_TimeTestNow = 2030;
    EXPECT_EQ(t.Trip(), 100); // 70 accumulated + 30 running; restarts
    EXPECT_EQ(t.GetSamples(), 3);
    s_TimeTestNow = 2040;
    EXPECT_EQ(t.Read(), 10);
    EXPECT_FLOAT_EQ(t.ReadSec(), 0.01f);
    s_TimeTestNow = 2045;
    EXPECT_FLOAT_EQ(t.StopMs(), 15.0f);
    EXPECT_FLOAT_EQ(t.GetAverageMs(), 5.0f);

    t.Reset();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Read(), 0);
    EXPECT_EQ(t.GetSamples(), 0);
}

// A stopwatch given a clock of its own (a recorded run's frame steps, here a
// second counter) reads it and not the engine clock; the press clock is what
// the game's press timers take.
TEST_F(qtime_fake_clock, TimerReadsItsOwnSource)
{
    static qtick s_Steps = 0;
    q_time_source_fn Steps = [] { return s_Steps; };
    EXPECT_EQ(q_GetPressClock(), nullptr);
    q_SetPressClock(Steps);
    qtimer t;
    t.SetSource(q_GetPressClock());
    t.Start();
    s_TimeTestNow += 5000; // the engine clock runs on, the steps do not
    EXPECT_EQ(t.Read(), 0);
    s_Steps += 233;
    EXPECT_EQ(t.Read(), 233);
    q_SetPressClock(nullptr);
    t.SetSource(q_GetPressClock());
    t.Reset();
    t.Start();
    s_TimeTestNow += 40;
    EXPECT_EQ(t.Read(), 40);
}
