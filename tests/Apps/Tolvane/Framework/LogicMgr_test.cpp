/*
 * Drives the logic manager with a hand-set clock and checks how frame times become logic steps on
 * one test object. Frame moves s_LogicTestNow forward and calls Execute; the object keeps the step
 * lengths in m_LogicSteps, and its m_pOnLogic hook lets a test act from inside a step. SetUp
 * installs the clock before it starts the managers, so real time does not enter the results.
 */
#include <gtest/gtest.h>

#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/Base/GameState/GameState.h"
#include "fw_test_types.h"
#include "q_time.h"

qtick s_LogicTestNow = 0;
qtick logictest_Clock() { return s_LogicTestNow; }

class logic_mgr_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_LogicTestNow = 50000;
        q_TimeSetSourceForTests(logictest_Clock);
        fwtest_ResetObjects();
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        g_LayerMgr.Init();
        // The rows below show the first value as the milliseconds a frame must exceed and the last
        // as the longest step.
        g_LogicMgr.Init(10.0f, 128.0f, 100.0f);
        m_pThing = static_cast<fwtest_thing*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FWTEST_THING_TYPE, 0)));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_pThing
        // unchecked.
        ASSERT_NE(m_pThing, nullptr);
    }
    void TearDown() override
    {
        g_LogicMgr.Kill();
        g_LayerMgr.Kill();
        g_ModifierMgr.Kill();
        g_ObjMgr.Kill();
        g_GameState.SetRestorePending(FALSE);
        q_TimeSetSourceForTests(nullptr);
    }
    void Frame(qtick Ms)
    {
        s_LogicTestNow += Ms;
        g_LogicMgr.Execute();
    }
    fwtest_thing* m_pThing = nullptr;
};

TEST_F(logic_mgr_test, FramesBecomeAtMostOneBoundedStep)
{
    struct row
    {
        const char* pName;
        qtick FrameMs;
        f32 Scale;
        s32 Steps;
        f32 StepSeconds;
    };
    // The minimum applies to scaled time: 9 ms at a scale of 30, held to 10, becomes 90 ms and
    // runs.
    const row Rows[] = {
        {"8 ms runs no step", 8, 1.0f, 0, 0.0f},
        {"10 ms is not above the minimum", 10, 1.0f, 0, 0.0f},
        {"40 ms runs one 40 ms step", 40, 1.0f, 1, 0.04f},
        {"200 ms runs one 100 ms step", 200, 1.0f, 1, 0.1f},
        {"scale 0 runs nothing", 40, 0.0f, 0, 0.0f},
        {"scale 2 doubles the step", 30, 2.0f, 1, 0.06f},
        {"a scale of 30 counts as 10", 9, 30.0f, 1, 0.09f},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        m_pThing->m_LogicSteps.clear();
        g_LogicMgr.SetTimeScale(r.Scale);
        // Game time adds up over the rows, so each row measures its own difference.
        const f32 GameTime = g_LogicMgr.GetGameTime();
        Frame(r.FrameMs);
        ASSERT_EQ(static_cast<s32>(m_pThing->m_LogicSteps.size()), r.Steps);
        if (r.Steps)
        {
            EXPECT_FLOAT_EQ(m_pThing->m_LogicSteps[0], r.StepSeconds);
        }
        EXPECT_FLOAT_EQ(g_LogicMgr.GetFrameLogicTime(), r.StepSeconds);
        EXPECT_NEAR(g_LogicMgr.GetGameTime() - GameTime, r.StepSeconds, 1e-5f);
        // Whatever was left is dropped: the next frame starts from nothing.
        m_pThing->m_LogicSteps.clear();
        g_LogicMgr.SetTimeScale(1.0f);
        // A frame of no length would reveal a remainder, such as the 100 ms cut from the 200 ms
        // row.
        Frame(0);
        EXPECT_TRUE(m_pThing->m_LogicSteps.empty());
    }
    g_LogicMgr.SetTimeScale(30.0f);
    EXPECT_FLOAT_EQ(g_LogicMgr.GetTimeScale(), 10.0f);
}

TEST_F(logic_mgr_test, PausedTimeNeverReachesTheLogic)
{
    Frame(20);
    g_LogicMgr.Pause();
    EXPECT_TRUE(g_LogicMgr.IsPaused());
    m_pThing->m_LogicSteps.clear();
    Frame(5000);
    EXPECT_TRUE(m_pThing->m_LogicSteps.empty());
    g_LogicMgr.TogglePause();
    EXPECT_FALSE(g_LogicMgr.IsPaused());
    Frame(30);
    ASSERT_EQ(m_pThing->m_LogicSteps.size(), 1u);
    // The step is 0.03, not the 0.1 maximum, so the 5000 paused milliseconds were dropped rather
    // than saved up.
    EXPECT_FLOAT_EQ(m_pThing->m_LogicSteps[0], 0.03f);

    // Uninitialised: pause requests are ignored.
    g_LogicMgr.Kill();
    g_LogicMgr.Pause();
    EXPECT_FALSE(g_LogicMgr.IsPaused());
}

TEST_F(logic_mgr_test, ARestoreRequestedInAStepRunsTheStepAgain)
{
    m_pThing->m_pOnLogic = [](fwtest_thing* pThing) {
        // Asks only in the first run; without the test, each repeat would request another restore.
        if (pThing->m_LogicSteps.size() == 1)
            g_GameState.SetRestorePending(TRUE);
    };
    Frame(50);
    ASSERT_EQ(m_pThing->m_LogicSteps.size(), 2u);
    EXPECT_FLOAT_EQ(m_pThing->m_LogicSteps[1], 0.05f);
    EXPECT_FALSE(g_GameState.IsRestorePending());
    EXPECT_FLOAT_EQ(g_LogicMgr.GetFrameLogicTime(), 0.05f); // counted once
}

TEST_F(logic_mgr_test, ModifiersRunAfterTheObjectPass)
{
    // Static, so the lambda reaches it without a capture and its address stays valid for the
    // modifier manager.
    static u8 s_Value;
    s_Value = 255;
    m_pThing->m_pOnLogic = [](fwtest_thing*) { g_ModifierMgr.AddModifierU8(&s_Value, 7, 0.0f, 0); };
    g_LogicMgr.SingleStep(0.05f);
    EXPECT_EQ(s_Value, 7); // added by the object pass, finished by the modifier step of the same step
}
