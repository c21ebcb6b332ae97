// The state controller: the state list file and its factory, lookups, the
// goal queue and overrides.
#include "npc_scene.h"

#include "Support/NPC/AI/GoalList.h"

namespace
{
// Writes a state list file as text with one table. The table name can be changed to try how the
// reader matches it; the table is there even when no names are given.
std::string sctest_States(const std::vector<std::string>& Names, const char* pTable = "StateList")
{
    std::vector<npcdata_table> T = npcdata_StateTables(Names);
    T[0].Name = pTable;
    return npcdata_TextFile(T);
}
} // namespace

// Each row reads one list and checks which states come out, in file order, and which one a reset
// then asks for. Keys that cannot be made are skipped without spoiling the rest of the list.
TEST(StateController, StateListFileMakesStatesByFactoryKey)
{
    npc_scene Scene;
    struct row
    {
        const char* pName;
        std::string Text;
        std::vector<std::string> States; // names of the states made, in order
        // Wanted after Reset: Idle if the list has it, otherwise the type of the first state made,
        // and 0 if there are none.
        s32 Desired;
    };
    // A key and the name of its state can differ: "ElfCommonAttackState" makes "ElfCommonAttack".
    // In the row without a creator, "WispIdle" is dropped and the second "Attack" adds nothing, so
    // three entries leave one state.
    const row Rows[] = {
        {"names differ from keys", sctest_States({"Attack", "ElfCommonAttackState", "Idle"}),
         {"Attack", "ElfCommonAttack", "Idle"}, STATE_IDLE},
        {"table name in any case", sctest_States({"Idle"}, "sTaTeLiSt"), {"Idle"}, STATE_IDLE},
        {"keys are case-sensitive", sctest_States({"idle", "Attack"}), {"Attack"}, STATE_ATTACK},
        {"no idle: the first state", sctest_States({"Alert", "Attack"}), {"Alert", "Attack"}, STATE_ALERT},
        {"a key without a creator", sctest_States({"WispIdle", "Attack", "Attack"}), {"Attack"}, STATE_ATTACK},
        {"no states", sctest_States({}), {}, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        StateController SC(0);
        text_in In;
        ASSERT_TRUE(npcscene_Open(In, R.Text));
        SC.ReadStateList(In, "test");
        // The counts must match before the loop, which indexes the controller by the expected
        // names.
        ASSERT_EQ(SC.GetStateCount(), static_cast<s32>(R.States.size()));
        for (size_t i = 0; i < R.States.size(); i++)
            EXPECT_STREQ(SC.GetState(static_cast<s32>(i))->GetName().Get(), R.States[i].c_str());
        SC.Reset();
        EXPECT_EQ(SC.GetDesiredState(), R.Desired);
    }
}

// Loading a second list keeps the states it names again as the same objects, adds the new ones and
// drops those it leaves out.
TEST(StateController, ReloadingKeepsNamedStatesAndDropsTheRest)
{
    npc_scene Scene;
    // LoadStateList("First") finds this file: the short name goes between "AI/" and "States.Info".
    Scene.PutTables("AI/FirstStates.Info", npcdata_StateTables({"Idle", "Attack"}));
    Scene.PutTables("AI/SecondStates.Info", npcdata_StateTables({"Attack", "Alert"}));
    StateController SC(0);
    SC.LoadStateList("First");
    ASSERT_EQ(SC.GetStateCount(), 2);
    AIState* pAttack = SC.FindStateByName("Attack");
    SC.LoadStateList("Second");
    ASSERT_EQ(SC.GetStateCount(), 2);
    EXPECT_EQ(SC.FindStateByName("Attack"), pAttack); // the first of a name is kept
    EXPECT_EQ(SC.FindStateByName("Idle"), nullptr);
    EXPECT_NE(SC.FindStateByName("Alert"), nullptr);
    EXPECT_EQ(SC.FindStateByType(STATE_ALERT), SC.FindStateByName("Alert"));
    EXPECT_TRUE(SC.HasState(STATE_ATTACK));
    EXPECT_FALSE(SC.HasState(STATE_IDLE));
    // Names that leave the data folder are refused; a missing file leaves no states.
    SC.LoadStateList("../Second");
    // A refused name still drops what was loaded before: the two states of the second list are
    // gone.
    EXPECT_EQ(SC.GetStateCount(), 0);
}

// The factory has a fixed set of keys, and a creator can be attached only to one of them. A key
// holds one creator at a time; it has to be removed before another can take its place.
TEST(StateController, FactoryRegistration)
{
    EXPECT_EQ(StateController::GetFactoryKeyCount(), 43);
    EXPECT_STREQ(StateController::GetFactoryKey(0), "Idle");
    EXPECT_STREQ(StateController::GetFactoryKey(42), "WightBossAttack");
    EXPECT_FALSE(StateController::RegisterStateCreator("NoSuchState", npcscene_MakeIdle));
    ASSERT_TRUE(StateController::RegisterStateCreator("CrowIdle", npcscene_MakeIdle));
    EXPECT_FALSE(StateController::RegisterStateCreator("CrowIdle", npcscene_MakeAttack));
    StateController SC(0);
    AIState* p = SC.CreateState("CrowIdle");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName().Get(), "CrowIdle");
    // A state made directly through CreateState is not in the controller's list, so the caller has
    // to delete it.
    delete p;
    // Registrations belong to the class, not to one controller, and would otherwise carry over
    // into the tests that follow.
    StateController::UnregisterStateCreator("CrowIdle");
    EXPECT_EQ(SC.CreateState("CrowIdle"), nullptr);
}

TEST(StateController, GoalQueueFlags)
{
    StateController SC(0);
    EXPECT_EQ(SC.GetFlags(), SC_FLAG_LAST_SUCCEEDED | SC_FLAG_MAY_ATTACK | SC_FLAG_CONSTRUCTED);
    // Goals on the stack work because the queue only points at them: popping and clearing do not
    // delete them. They must outlive their time in the queue.
    GoalFace A, B;
    // A new controller does not have this flag, as the check above shows. Setting it by hand
    // proves that AddGoal takes it away.
    SC.SetFlags(SC_FLAG_QUEUE_EMPTY);
    SC.AddGoal(&A);
    EXPECT_TRUE(SC.GetFlags() & SC_FLAG_NEW_GOAL);
    EXPECT_FALSE(SC.IsGoalQueueEmpty());
    // Taking the flag also clears it, so a new goal is reported once.
    EXPECT_TRUE(SC.TakeNewGoalFlag());
    EXPECT_FALSE(SC.TakeNewGoalFlag());
    SC.AddGoal(&B); // not at the head: no new-goal flag
    EXPECT_FALSE(SC.GetFlags() & SC_FLAG_NEW_GOAL);
    EXPECT_EQ(SC.GetCurrentGoal(), &A);
    // Popping moves B to the head, which raises the new-goal flag that B did not get when it was
    // added. The argument becomes the recorded result of the goal that left.
    SC.PopGoal(FALSE);
    EXPECT_EQ(SC.GetCurrentGoal(), &B);
    EXPECT_TRUE(SC.GetFlags() & SC_FLAG_NEW_GOAL);
    EXPECT_FALSE(SC.DidLastGoalSucceed());
    EXPECT_FALSE(SC.IsGoalQueueEmpty());
    SC.PopGoal(TRUE);
    EXPECT_TRUE(SC.IsGoalQueueEmpty());
    EXPECT_TRUE(SC.DidLastGoalSucceed());
    EXPECT_EQ(SC.GetCurrentGoal(), nullptr);
    // Cleared first, so that the next pop has to set it again itself.
    SC.ClearFlags(SC_FLAG_QUEUE_EMPTY);
    SC.PopGoal(FALSE); // an empty queue: marked empty, result recorded
    EXPECT_TRUE(SC.IsGoalQueueEmpty());
    EXPECT_FALSE(SC.DidLastGoalSucceed());
    SC.AddGoal(&A);
    SC.SetFlags(SC_FLAG_QUEUE_KEPT);
    SC.ClearGoalQueue();
    EXPECT_EQ(SC.GetGoalQueueCount(), 0);
    EXPECT_FALSE(SC.GetFlags() & SC_FLAG_QUEUE_KEPT);
    // IsGoalQueueEmpty answers from the flag and not from the count: here the count is 0 and the
    // answer is still no.
    EXPECT_FALSE(SC.IsGoalQueueEmpty()); // clearing keeps the empty flag as it was
    for (s32 k = 0; k < 4; k++)
    {
        // Valid goal types run from 0 to 3. The goals made here never enter the queue, so the test
        // deletes them.
        AIGoal* p = SC.CreateGoal(k);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetType(), k);
        delete p;
    }
    EXPECT_EQ(SC.CreateGoal(4), nullptr);
}

// Mode 1 puts an idle action in front of the queue and suspends the controller; ending it takes
// the action away and brings the old head back as if it were new.
TEST(StateController, OverrideHoldsAnIdleGoalAndRestoresTheHead)
{
    StateController SC(0);
    GoalFace Head;
    SC.AddGoal(&Head);
    SC.BeginOverride(1);
    EXPECT_TRUE(SC.GetFlags() & SC_FLAG_SUSPENDED);
    AIGoal* pHold = SC.GetCurrentGoal();
    ASSERT_NE(pHold, nullptr);
    ASSERT_EQ(pHold->GetType(), AIGOAL_ACTION);
    EXPECT_EQ(static_cast<GoalAction*>(pHold)->m_AnimType, NPCANIM_IDLE);
    EXPECT_EQ(static_cast<GoalAction*>(pHold)->m_PlayTime, 666.0f);
    // Uses up the flag raised by the idle goal, so the flag seen after EndOverride can only come
    // from the head being restored.
    SC.TakeNewGoalFlag();
    SC.EndOverride();
    EXPECT_EQ(SC.GetCurrentGoal(), &Head);
    EXPECT_EQ(SC.GetFlags() & (SC_FLAG_OVERRIDE | SC_FLAG_SUSPENDED), 0u);
    EXPECT_TRUE(SC.TakeNewGoalFlag());
    // Another mode only marks the override.
    SC.BeginOverride(0);
    EXPECT_TRUE(SC.GetFlags() & SC_FLAG_OVERRIDE);
    EXPECT_EQ(SC.GetCurrentGoal(), &Head);
    SC.EndOverride();
    EXPECT_FALSE(SC.GetFlags() & SC_FLAG_OVERRIDE);
}

// Properties are reached by path, and an index in a path counts only if it is below the current
// count. Counts therefore have to be set before the entries behind them.
TEST(StateController, GoalListEditorProperties)
{
    StateController SC(0);
    prop_query V;
    V.SetInt(1000);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal List Count", V));
    EXPECT_EQ(SC.GetGoalListCount(), SC_MAX_GOAL_LISTS); // cut to the limit
    V.SetInt(2);
    SC.SetProperty("AI Tweaks\\Goal List Count", V);
    EXPECT_EQ(SC.GetGoalListCount(), 2);
    V.SetString("Patrol");
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal List 1\\Name", V));
    EXPECT_EQ(SC.GetGoalListFromName("Patrol"), SC.GetGoalList(1));
    EXPECT_FALSE(SC.SetProperty("AI Tweaks\\Goal List 2\\Name", V)); // beyond the count
    // Index 1 exists, but only in its plain spelling; a leading zero is refused.
    EXPECT_FALSE(SC.SetProperty("AI Tweaks\\Goal List 01\\Name", V));
    V.SetInt(3);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal List 1\\Goal Count", V));
    V.SetInt(2);
    // The goal count alone makes no goals. Setting the type creates goal 0, and only then does it
    // have a play time to set.
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal List 1\\Goal 0\\Goal Type", V));
    V.SetFloat(1.5f);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal List 1\\Goal 0\\Play Time", V));
    EXPECT_FALSE(SC.SetProperty("AI Tweaks\\Goal List 1\\Goal 1\\Play Time", V)); // no goal there
    prop_query Q;
    ASSERT_TRUE(SC.GetProperty(&Q, "AI Tweaks\\Goal List 1\\Goal 0\\Play Time"));
    EXPECT_EQ(Q.Data.Float, 1.5f);
    V.SetBool(FALSE);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal List 1\\Collision", V));
    // The list's collision setting reaches into goals that already exist.
    EXPECT_EQ(SC.GetGoalList(1)->GetGoal(0)->GetFlags() & AIGOAL_FLAG_COLLISION, 0u);
    V.SetInt(1);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal ListSet Count", V));
    V.SetInt(2);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal ListSet 0\\GoalList Count", V));
    V.SetString("Patrol");
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Goal ListSet 0\\GoalList 1\\Name", V));
    // Entry 0 was left alone and shows the defaults: the name "NONE" and a weight of 100.
    ASSERT_TRUE(SC.GetProperty(&Q, "AI Tweaks\\Goal ListSet 0\\GoalList 0\\Name"));
    EXPECT_STREQ(Q.Data.Text, "NONE");
    ASSERT_TRUE(SC.GetProperty(&Q, "AI Tweaks\\Goal ListSet 0\\GoalList 0\\Weight"));
    EXPECT_EQ(Q.Data.Int, 100);
    V.SetFloat(3.0f);
    EXPECT_FALSE(SC.SetProperty("AI Tweaks\\Block Percent", V)); // wrong kind
    V.SetInt(40);
    EXPECT_TRUE(SC.SetProperty("AI Tweaks\\Block Percent", V));
    EXPECT_EQ(SC.GetCombatSettings().BlockPercent, 40);
    EXPECT_FALSE(SC.SetProperty("Eel Info\\Colony", V)); // no owner of creature type 19
}
