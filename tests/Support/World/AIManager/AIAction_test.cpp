// The action base: the execute delay and the pending count, immediate
// execution, Reset, and the base properties through the settings table.
#include "ai_scene.h"

#include <gtest/gtest.h>

namespace
{
// GoogleTest builds a new fixture object for each test, so Scene is made afresh before a test body
// starts and goes away after it. The tests drive aitest_action and aitest_trigger objects of their
// own and read what happened from the shared aitest() record.
class aiaction_test : public ::testing::Test
{
protected:
    ai_scene Scene;
};

TEST_F(aiaction_test, ADelayCountsFromTheFirstTriggerAndEveryTriggerExecutesOnce)
{
    // TriggerAt[0] stands for the call made before the stepping loop. StepsToFirstExecute tells
    // when the action must run, and Executions how many runs are recorded by then.
    struct row
    {
        const char* pName;
        f32 Delay;
        bool bImmediately;
        std::vector<f32> TriggerAt; // seconds after the first trigger
        s32 StepsToFirstExecute;    // 0: inside Trigger
        size_t Executions;
    };
    // Steps of 0.25 s (exact in binary); the first trigger comes before step 1.
    const row Rows[] = {
        {"no delay: the same step's action pass", 0.0f, false, {0.0f}, 1, 1},
        {"no delay, immediately: inside Trigger", 0.0f, true, {0.0f}, 0, 1},
        {"2 s, triggered thrice in its first second", 2.0f, false, {0.0f, 0.25f, 0.75f}, 8, 3},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // One Scene serves the whole loop, so the record has to be emptied by hand. Otherwise the
        // single execution of the first row would still be there when the second row counts its
        // own.
        aitest().Executed.clear();
        aitest_action A(4);
        A.SetExecuteDelay(R.Delay);
        A.SetExecuteImmediately(R.bImmediately ? TRUE : FALSE);
        A.Trigger();
        // An immediate action has run by the time Trigger returns, so there is nothing to step and
        // nothing left pending.
        if (R.StepsToFirstExecute == 0)
        {
            EXPECT_EQ(aitest().Executed.size(), R.Executions);
            EXPECT_FALSE(A.IsPending());
            continue;
        }
        EXPECT_TRUE(aitest().Executed.empty());
        // The first trigger was made above, so the loop takes over at entry 1.
        size_t NextTrigger = 1;
        for (s32 Step = 1; Step <= R.StepsToFirstExecute; Step++)
        {
            // Now is the time before the step. In the 2 s row the triggers at 0.25 and 0.75 fall
            // before steps 2 and 4, and step 8 brings the time to 2.0. A delay restarted by the
            // last trigger would end only at 2.75.
            const f32 Now = 0.25f * static_cast<f32>(Step - 1);
            while (NextTrigger < R.TriggerAt.size() && R.TriggerAt[NextTrigger] <= Now)
            {
                A.Trigger();
                NextTrigger++;
            }
            EXPECT_EQ(aitest().Executed.size(), 0u) << "before step " << Step;
            A.OnAdvanceLogic(0.25f);
        }
        // The 2 s row expects 3 here: the triggers collected during the delay all execute in the
        // step that completes it.
        EXPECT_EQ(aitest().Executed.size(), R.Executions) << "all in one step";
        EXPECT_FALSE(A.IsPending());
        EXPECT_EQ(A.GetPendingCount(), 0);
        // The next trigger starts a new delay from 0 with a count of 1.
        A.Trigger();
        EXPECT_EQ(A.GetPendingCount(), 1);
        EXPECT_EQ(A.GetTimer(), 0.0f);
    }
}

TEST_F(aiaction_test, ResetWhilePendingNeverExecutes)
{
    aitest_action A(0);
    A.SetExecuteDelay(1.0f);
    A.Trigger();
    A.Trigger();
    A.OnAdvanceLogic(0.5f);
    // Two triggers and half of the delay are outstanding at this point; Reset has to drop both the
    // pending state and the time.
    A.Reset();
    EXPECT_FALSE(A.IsPending());
    EXPECT_EQ(A.GetTimer(), 0.0f);
    // Forty steps of 0.1 add up to about 4 s, four times the delay, so a surviving trigger would
    // show. Since 0.1 is not exact in binary, the timer is compared with 3.9 and not with 4.
    for (s32 i = 0; i < 40; i++)
        A.OnAdvanceLogic(0.1f);
    EXPECT_TRUE(aitest().Executed.empty());
    EXPECT_GT(A.GetTimer(), 3.9f) << "the timer runs while idle";
    // The idle time must not count towards the new delay: Trigger sets the timer back to 0 when
    // nothing is pending.
    A.Trigger();
    EXPECT_EQ(A.GetPendingCount(), 1);
    EXPECT_EQ(A.GetTimer(), 0.0f);
}

TEST_F(aiaction_test, BasePropertiesTakeOnlyTheirOwnKind)
{
    // The index given here is part of the paths: this object answers to "Action 3".
    aitest_action A(3);
    struct row
    {
        const char* pLeaf;
        prop_query Q;
        bool bTaken;
    };
    auto Int = [](s32 v) { prop_query Q; Q.SetInt(v); return Q; };
    auto Float = [](f32 v) { prop_query Q; Q.SetFloat(v); return Q; };
    auto Bool = [](qbool v) { prop_query Q; Q.SetBool(v); return Q; };
    // The rows go to the same action in order, so a refused row also guards the value set before
    // it. ExecuteDelay has to stay 1.5 after the int 2 and after the 9.0 sent to the lower-case
    // name.
    const row Rows[] = {
        {"ExecuteDelay", Float(1.5f), true},      {"ExecuteDelay", Int(2), false},
        {"ExecuteImmediately", Bool(TRUE), true}, {"Current ExecuteDelay", Float(0.25f), true},
        {"Times Triggered", Float(3.0f), false},  {"Times Triggered", Int(3), true},
        {"Tryin To Execute", Bool(TRUE), true},   {"Text", Int(1), false},
        {"executedelay", Float(9.0f), false},     {"Nothing", Bool(TRUE), false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pLeaf);
        const std::string Path = std::string("AIManager\\Actions\\Action 3\\") + R.pLeaf;
        EXPECT_EQ(A.SetProperty(Path.c_str(), R.Q) != FALSE, R.bTaken);
    }
    EXPECT_EQ(A.GetExecuteDelay(), 1.5f);
    // "Current ExecuteDelay" writes the running timer, not the configured delay, which is why the
    // two values differ.
    EXPECT_EQ(A.GetTimer(), 0.25f);
    EXPECT_EQ(A.GetPendingCount(), 3);
    // The two flags come from the "ExecuteImmediately" and "Tryin To Execute" rows; setting the
    // latter marks the action pending without a call to Trigger.
    EXPECT_EQ(A.GetFlags(), AIACTION_EXECUTE_IMMEDIATELY | AIACTION_PENDING);
    EXPECT_FALSE(A.SetProperty("AIManager\\Actions\\Action 4\\ExecuteDelay", Float(7.0f))) << "another action's path";

    prop_query Out;
    ASSERT_TRUE(A.GetProperty(&Out, "AIManager\\Actions\\Action 3\\Times Triggered"));
    EXPECT_EQ(Out.Kind, PROP_TYPE_INT);
    EXPECT_EQ(Out.Data.Int, 3);
    ASSERT_TRUE(A.GetProperty(&Out, "AIManager\\Actions\\Action 3\\Tryin To Execute"));
    EXPECT_EQ(Out.Kind, PROP_TYPE_BOOL);
    EXPECT_TRUE(Out.Data.Bool);
    // Out still holds the bool of the read before, so the check of its kind shows that a failed
    // read clears the query.
    EXPECT_FALSE(A.GetProperty(&Out, "AIManager\\Actions\\Action 3\\Nothing"));
    EXPECT_EQ(Out.Kind, PROP_TYPE_NONE);

    // Listed: the two base entries, then the type's; nothing in a saved-only pass.
    prop_enum List;
    A.EnumerateProperties(List);
    // The timer, the count and the pending flag can be set by path, as above, but are not listed.
    ASSERT_EQ(List.GetCount(), 3);
    EXPECT_STREQ(List[0].Name, "AIManager\\Actions\\Action 3\\ExecuteDelay");
    EXPECT_EQ(List[0].Kind, PROP_TYPE_FLOAT);
    EXPECT_EQ(List[0].Flags, 0x02u);
    EXPECT_EQ(List[0].FloatMin, PROP_FLOAT_MIN_NORMAL);
    EXPECT_STREQ(List[1].Name, "AIManager\\Actions\\Action 3\\ExecuteImmediately");
    EXPECT_EQ(List[1].Kind, PROP_TYPE_BOOL);
    EXPECT_STREQ(List[2].Name, "AIManager\\Actions\\Action 3\\Text");
    prop_enum Saved;
    prop_SetSavedOnly(TRUE);
    A.EnumerateProperties(Saved);
    // The saved-only mode outlasts the enumeration, so it is switched off at once; later listings
    // would otherwise come out short.
    prop_SetSavedOnly(FALSE);
    EXPECT_EQ(Saved.GetCount(), 0);
}

TEST_F(aiaction_test, ATriggerBaseKeepsItsFlagLogicAndReadsItsTwoKeys)
{
    // A missing TriggeredOnTrue keeps its default (set), whatever StaysTrue read.
    struct row
    {
        const char* pName;
        std::vector<level_fixture_field> Keys;
        u32 Flags;
    };
    const row Rows[] = {
        {"both keys", {level_FieldInt("StaysTrue0", 0), level_FieldInt("TriggeredOnTrue0", 1)},
         AITRIGGER_TRIGGERED_ON_TRUE},
        {"StaysTrue 1 alone", {level_FieldInt("StaysTrue0", 1)}, AITRIGGER_STAYS_TRUE | AITRIGGER_TRIGGERED_ON_TRUE},
        {"StaysTrue 0 alone", {level_FieldInt("StaysTrue0", 0)}, AITRIGGER_TRIGGERED_ON_TRUE},
        {"neither", {}, AITRIGGER_TRIGGERED_ON_TRUE},
        {"TriggeredOnTrue 0", {level_FieldInt("StaysTrue0", 1), level_FieldInt("TriggeredOnTrue0", 0)},
         AITRIGGER_STAYS_TRUE},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        ai_scene S;
        level_ai_desc D;
        level_ai_entry E;
        E.Type = AITEST_TRIGGER_TYPE;
        E.Name = "T";
        E.Keys = R.Keys;
        D.Triggers = {E};
        // The keys carry the trigger's number at the end, so "StaysTrue0" belongs to the only
        // trigger of this section.
        S.Import(D);
        EXPECT_EQ(g_AIManager.GetTrigger(0)->pTrigger->GetFlags(), R.Flags);
    }
    // A negated trigger holds while its condition does not, a sticky one after it once did.
    aitest_trigger T(0);
    // Hold is indexed by trigger number: its element 0 is the condition that T, built with index
    // 0, sees.
    aitest().Hold = {false};
    aitest().Asked = {0};
    prop_query Off;
    Off.SetBool(FALSE);
    ASSERT_TRUE(T.SetProperty("AIManager\\Triggers\\Trigger 0\\Triggers On Value", Off));
    EXPECT_TRUE(T.IsTriggered(0.0f));
    aitest().Hold = {true};
    EXPECT_FALSE(T.IsTriggered(0.0f));
    prop_query Int;
    Int.SetInt(1);
    // The property is a bool, so an int is refused and the trigger does not become sticky.
    EXPECT_FALSE(T.SetProperty("AIManager\\Triggers\\Trigger 0\\Stays True Once Triggered", Int));
    // Hold is still true and the trigger is negated, so this step must not set it.
    T.OnAdvanceLogic(0.0f);
    EXPECT_FALSE(T.IsSet());
}
} // namespace
