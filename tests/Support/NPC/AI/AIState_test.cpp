// The behaviour-state base: goal-list phases, defence and its effect on pain,
// the choice of flinch, anger, the filter that holds state changes, and the
// goal-list property.
#include "mind_scene.h"

#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_random.h"

#include <algorithm>

namespace
{
// One step is a thirtieth of a second. The timer checks below count in these steps.
constexpr f32 AS_DT = 1.0f / 30.0f;

// A fresh scene for one test: an NPC at the origin, already in the state asked for, and a player
// 100 units in front of it. The tests queue a request or a hit, call Step once so that the state
// acts on it, then look at the phase, the goal at the head of the queue and the log.
struct astest_world
{
    mind_scene S;
    NPCObject* p = nullptr;
    StateController* sc = nullptr;
    mind_player* Pl = nullptr;
    astest_world(const char* pCreature = "Goblin Guard", s32 Type = STATE_ATTACK)
    {
        S.Globals();
        p = S.Npc(pCreature, vector3(0, 0, 0), MIND_NPC_GUID);
        sc = p->GetStateController();
        Pl = S.Player(vector3(0, 0, 100)); // in front of the NPC (yaw 0 faces +z)
        S.Enter(p, Type);
        // Nothing is sensed here: the target is the senses' best guess, where the player stands.
        p->GetSenseController()->SetBestGuessPosition(Pl->GetPosition(), 1);
    }
    AIState* State() { return sc->GetCurrentState(); }
    void Step() { sc->OnAdvanceLogic(AS_DT); }
    // Appends a list by raising the count and taking the last slot. Flags replaces whatever the
    // list held. With Goals at 0 the list has no entries yet, and the caller can add entries that
    // carry no goal.
    GoalList* List(const char* pName, s32 Goals, u32 Flags)
    {
        sc->SetGoalListCount(sc->GetGoalListCount() + 1);
        GoalList* L = sc->GetGoalList(sc->GetGoalListCount() - 1);
        L->SetName(pName);
        for (s32 i = 0; i < Goals; i++)
            L->AddEntry(AIGOAL_ACTION);
        L->m_Flags = Flags;
        return L;
    }
    // Gives -1 for an empty queue. The cast is unchecked, so call it only when the goal at the
    // head is a GoalAction, as the defence and flinch goals are.
    s32 HeadAnim() { return sc->GetCurrentGoal() ? static_cast<GoalAction*>(sc->GetCurrentGoal())->m_AnimType : -1; }
};
} // namespace

TEST(AIState, GoalListPhases)
{
    astest_world W;
    GoalList* L = W.List("Loop", 3, GOALLIST_LOOPING | GOALLIST_RESTART);
    // A loop start other than 0 tells a wrap to the loop start apart from a plain restart at goal
    // 0.
    L->m_LoopStart = 1;
    L->GetGoal(1)->SetMustSucceed(TRUE);
    W.State()->SetGoalListName("Missing");
    W.Step();
    EXPECT_EQ(W.State()->GetPhase(), AIPHASE_NONE); // no list of that name: nothing queued
    EXPECT_EQ(W.sc->GetGoalQueueCount(), 0);
    // The log is emptied so that its front entry below is the first thing the new list causes.
    mind_Log().clear();
    W.State()->SetGoalListName("Loop");
    W.Step();
    EXPECT_EQ(mind_Log().front(), "event 16 Loop");
    EXPECT_EQ(W.State()->GetPhase(), AIPHASE_GOAL_LIST);
    EXPECT_EQ(W.sc->GetCurrentGoal(), L->GetGoal(0));
    W.Step(); // the goal runs: stay
    EXPECT_EQ(W.sc->GetCurrentGoal(), L->GetGoal(0));
    // Goal 0 failed but need not succeed: on to goal 1.
    W.sc->PopGoal(FALSE);
    // A popped goal leaves the queue empty, and the next step picks what follows from the result
    // passed to PopGoal. The whole run visits goals 0, 1, 1, 2, 1.
    W.Step();
    EXPECT_EQ(W.sc->GetCurrentGoal(), L->GetGoal(1));
    // Goal 1 must succeed: a failure runs it again.
    W.sc->PopGoal(FALSE);
    W.Step();
    EXPECT_EQ(W.sc->GetCurrentGoal(), L->GetGoal(1));
    W.sc->PopGoal(TRUE);
    W.Step();
    EXPECT_EQ(W.sc->GetCurrentGoal(), L->GetGoal(2));
    // Past the end a looping list starts again at its loop start.
    W.sc->PopGoal(TRUE);
    W.Step();
    EXPECT_EQ(W.sc->GetCurrentGoal(), L->GetGoal(1));
    // A looping list does not end, so it still counts as active after the wrap.
    EXPECT_TRUE(W.State()->GetFlags() & AISTATE_GOALLIST_ACTIVE);

    // A list of goal-less entries does not wait for ever; once it has ended the state moves on.
    static_cast<mind_state*>(W.State())->m_bOwnPhase = TRUE;
    // With no looping flag this list can end. SetGoalCount then gives it two entries without a
    // goal, which the state has to pass over by itself.
    GoalList* E = W.List("Empty", 0, 0);
    E->SetGoalCount(2);
    W.State()->SetGoalListName("Empty");
    // Goal 1 of the looping list is still queued. It is dropped so that the new list does not
    // start behind it.
    W.sc->ClearGoalQueue();
    mind_Log().clear();
    // Six steps leave room to spare for two entries. The end event is searched for anywhere in the
    // log, so the exact step it falls on is left open.
    for (s32 i = 0; i < 6; i++)
        W.Step();
    EXPECT_NE(std::find(mind_Log().begin(), mind_Log().end(), "event 15 Empty"), mind_Log().end());
    EXPECT_FALSE(W.State()->GetFlags() & AISTATE_GOALLIST_ACTIVE);
    EXPECT_EQ(W.State()->GetPhase(), AIPHASE_OWN);
}

TEST(AIState, DefenceGoalsAndWhatTheyDoToPain)
{
    // What a defence should do to one hit. The timer bounds are inclusive, so a row with 0 for
    // both demands a timer of exactly 0: evade, shove and block jump set none.
    struct row
    {
        const char* pWhat;
        s32 Kind;
        s32 Anim;
        bool bAccepted;
        f32 BlockFactor;
        s32 BlockResult;
        bool bCounter;
        f32 MinTimer, MaxTimer;
    } Rows[] = {
        {"block", AIDEFENCE_BLOCK, NPCANIM_BLOCK, true, 0.25f, 2, true, 0.5f, 2.0f},
        {"shield block", AIDEFENCE_SHIELD_BLOCK, NPCANIM_SHIELD_BLOCK, true, 0.001f, 1, true, 1.0f, 3.0f},
        {"evade", AIDEFENCE_EVADE_LEFT, NPCANIM_EVADE_LEFT, false, 0.0f, 0, false, 0.0f, 0.0f},
        {"shove", AIDEFENCE_SHOVE, NPCANIM_SHOVE, false, 0.0f, 0, false, 0.0f, 0.0f},
        {"block jump", AIDEFENCE_BLOCK_JUMP, NPCANIM_BLOCK_JUMP, true, 1.0f, 0, false, 0.0f, 0.0f},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        // A new world for every row keeps the timer, phase and hit count of one defence out of the
        // next.
        astest_world W;
        // A fixed seed makes the run repeatable. The timer is still checked as a range, not as one
        // value.
        q_srand(7);
        W.State()->RequestDefence(R.Kind);
        W.Step();
        // An assert, because the goal at the head is dereferenced two lines on.
        ASSERT_EQ(W.State()->GetPhase(), AIPHASE_DEFENDING);
        EXPECT_EQ(W.HeadAnim(), R.Anim);
        EXPECT_EQ(static_cast<GoalAction*>(W.sc->GetCurrentGoal())->m_TargetGuid, W.sc->GetTargetGuid());
        // Without this the check above would also pass with both guids at 0.
        EXPECT_NE(W.sc->GetTargetGuid(), 0u);
        EXPECT_GE(W.sc->GetDefenceTimer(), R.MinTimer);
        EXPECT_LE(W.sc->GetDefenceTimer(), R.MaxTimer);
        mind_Log().clear();
        // OnPain writes its verdict back into this object, so the block factor and result are read
        // from it after the call.
        PainInfo Pain(W.Pl->GetGuid(), 0, 0, 100, 10.0f, 2.0f, 0.0f, 2 /* sword */);
        EXPECT_EQ(W.sc->OnPain(W.Pl->GetGuid(), Pain) != 0, R.bAccepted);
        EXPECT_FLOAT_EQ(Pain.m_BlockFactor, R.BlockFactor);
        EXPECT_EQ(Pain.m_BlockResult, R.BlockResult);
        // The test for an empty log comes first because it guards the index. The log was cleared
        // before the hit, so entry 0 is the counter if there was one.
        EXPECT_EQ(!mind_Log().empty() && mind_Log()[0] == "player pain 12 from npc", R.bCounter);
        // Only the block jump row gives 1: its hit is accepted with block result 0. Block is
        // accepted with result 2 and evade is not accepted, so both give 0.
        EXPECT_EQ(W.sc->GetHitCount(), R.bAccepted && R.BlockResult == 0 ? 1 : 0); // blocks do not anger
    }
}

TEST(AIState, DefenceLastsItsTimerAndNeedsAwareness)
{
    {
        astest_world W;
        W.State()->RequestDefence(AIDEFENCE_BLOCK);
        W.Step();
        const f32 T = W.sc->GetDefenceTimer();
        W.sc->PopGoal(TRUE); // the block animation ended: another while the timer lasts
        W.Step();
        EXPECT_EQ(W.State()->GetPhase(), AIPHASE_DEFENDING);
        EXPECT_EQ(W.HeadAnim(), NPCANIM_BLOCK);
        // Exactly one step has gone by, so the second block goes on with the first one's timer and
        // does not draw a new one.
        EXPECT_NEAR(W.sc->GetDefenceTimer(), T - AS_DT, 1e-5f);
        // The timer runs out: the phase is left to the state (no goal list here).
        for (s32 i = 0; i < 80 && W.sc->GetDefenceTimer() > 0.0f; i++)
        {
            // Popping before each step makes the state choose again instead of waiting for the
            // animation. The 80 steps cover about 2.67 seconds, more than the 2 seconds a block
            // may last, so the loop ends by the timer.
            W.sc->PopGoal(TRUE);
            W.Step();
        }
        EXPECT_LE(W.sc->GetDefenceTimer(), 0.0f);
    }
    {
        astest_world W("Goblin Guard", STATE_IDLE); // not aware: cannot defend
        W.State()->RequestDefence(AIDEFENCE_BLOCK);
        W.Step();
        EXPECT_NE(W.State()->GetPhase(), AIPHASE_DEFENDING);
        // The refused request is dropped, so it cannot start a defence later when the NPC becomes
        // aware.
        EXPECT_FALSE(W.State()->GetFlags() & AISTATE_DEFENCE_REQUESTED);
    }
}

TEST(AIState, ReactionToPain)
{
    // One hit and the flinch it should cause. The NPC faces +z, so a hit from z 100 is in front
    // and throws it back, and one from z -100 throws it forward. Types 4 and 5 are the charged
    // hits, and a damage factor of 0.5 selects the armoured flinches.
    struct row
    {
        const char* pWhat;
        s32 PainType;
        f32 DamageFactor;
        vector3 From;
        bool bAngry;
        s32 Kind; // 0: no reaction
        s32 Anim;
    } Rows[] = {
        {"a hit from the front", 7, 1.0f, vector3(0, 0, 100), false, AIFLINCH_BACK, NPCANIM_FLINCH_BACK},
        {"a hit from behind", 7, 1.0f, vector3(0, 0, -100), false, AIFLINCH_FORWARD, NPCANIM_FLINCH_FORWARD},
        {"armour softened it", 7, 0.5f, vector3(0, 0, 100), false, AIFLINCH_ARMORED, NPCANIM_ARMORED_FLINCH},
        {"a charged hit", 4, 1.0f, vector3(0, 0, 100), false, AIFLINCH_STRONG, NPCANIM_STRONG_FLINCH},
        {"a charged hit on armour", 5, 0.5f, vector3(0, 0, 100), false, AIFLINCH_ARMORED_STRONG,
         NPCANIM_ARMORED_STRONG_FLINCH},
        {"angry: ordinary hits are shrugged off", 7, 1.0f, vector3(0, 0, 100), true, 0, 0},
        {"angry: a charged hit still tells", 4, 1.0f, vector3(0, 0, 100), true, AIFLINCH_STRONG, NPCANIM_STRONG_FLINCH},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        astest_world W;
        // Static, so the hook can count without capturing anything. It outlives the row and is
        // therefore set back to 0 for each one.
        static s32 s_Drops;
        s_Drops = 0;
        aistate_hooks H;
        H.DropShield = [](NPCObject*) { s_Drops++; };
        aistate_SetHooks(H);
        if (R.bAngry)
        {
            // One accepted hit is now enough to anger the NPC.
            W.sc->SetHitsTillAngry(1);
            PainInfo First(W.Pl->GetGuid(), 0, 0, 100, 10.0f, 1.0f, 0.0f, 7);
            W.sc->OnPain(W.Pl->GetGuid(), First);
            W.Step();
            ASSERT_TRUE(W.sc->IsAngry());
            // Drops any goal the anger queued, so the row's own hit meets an empty queue.
            W.sc->ClearGoalQueue();
        }
        PainInfo Pain(W.Pl->GetGuid(), R.From.x, R.From.y, R.From.z, 10.0f, 1.0f, 0.0f, R.PainType);
        Pain.m_DamageFactor = R.DamageFactor;
        // An angry NPC accepts the hit as well; it is the flinch that is left out, not the pain.
        ASSERT_TRUE(W.sc->OnPain(W.Pl->GetGuid(), Pain));
        W.Step();
        if (R.Kind == 0)
        {
            EXPECT_NE(W.State()->GetPhase(), AIPHASE_FLINCHING);
            continue;
        }
        EXPECT_EQ(W.State()->GetPhase(), AIPHASE_FLINCHING);
        EXPECT_EQ(W.State()->GetReactionKind(), R.Kind);
        EXPECT_EQ(W.HeadAnim(), R.Anim);
        // In the angry row with a charged hit the earlier type 7 hit must have added nothing, or
        // the count would be 2.
        EXPECT_EQ(s_Drops, R.PainType == 4 || R.PainType == 5 ? 1 : 0); // a charged hit breaks the shield
    }
}

TEST(AIState, FlinchingAgainOnlyFromOrdinaryFlinches)
{
    astest_world W;
    PainInfo Pain(W.Pl->GetGuid(), 0, 0, 100, 10.0f, 1.0f, 0.0f, 4);
    W.sc->OnPain(W.Pl->GetGuid(), Pain); // charged: a strong flinch
    W.Step();
    ASSERT_EQ(W.State()->GetReactionKind(), AIFLINCH_STRONG);
    PainInfo Again(W.Pl->GetGuid(), 0, 0, 100, 10.0f, 1.0f, 0.0f, 7);
    W.sc->OnPain(W.Pl->GetGuid(), Again);
    W.Step();
    EXPECT_EQ(W.State()->GetReactionKind(), AIFLINCH_STRONG); // not restarted
    EXPECT_EQ(W.HeadAnim(), NPCANIM_STRONG_FLINCH);
    // The flinch over (queue ran empty, no defence, no list): an ordinary flinch, then a flinch-flinch.
    astest_world V;
    PainInfo A(V.Pl->GetGuid(), 0, 0, 100, 10.0f, 1.0f, 0.0f, 7);
    V.sc->OnPain(V.Pl->GetGuid(), A);
    V.Step();
    ASSERT_EQ(V.State()->GetReactionKind(), AIFLINCH_BACK);
    PainInfo B(V.Pl->GetGuid(), 0, 0, 100, 10.0f, 1.0f, 0.0f, 7);
    V.sc->OnPain(V.Pl->GetGuid(), B);
    V.Step();
    // The second ordinary hit lands while the first flinch still runs, and it is answered with a
    // different flinch instead of being ignored like the one above.
    EXPECT_EQ(V.State()->GetReactionKind(), AIFLINCH_FLINCH);
    EXPECT_EQ(V.HeadAnim(), NPCANIM_FLINCH_FLINCH);
}

TEST(AIState, FilterHoldsChangesWhilePausedOrFlinching)
{
    astest_world W;
    AIState* s = W.State();
    struct row
    {
        const char* pWhat;
        f32 Timer;
        s32 Phase;
        // The state the filter should let through, where 0 means the change is held back.
        s32 Answer;
    } Rows[] = {
        {"free", 0.0f, AIPHASE_OWN, STATE_FLEE},
        {"a negative timer holds", -1.0f, AIPHASE_OWN, 0},
        {"flinching holds", 0.0f, AIPHASE_FLINCHING, 0},
        {"a goal list that may be left", 0.0f, AIPHASE_GOAL_LIST, STATE_FLEE},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        // Reset comes first because a row that holds its change leaves the request behind, and the
        // next row must not get it back.
        s->Reset();
        s->SetStateTimer(R.Timer);
        s->EnterPhase(R.Phase);
        W.sc->ClearGoalQueue();
        EXPECT_EQ(s->FilterStateChange(STATE_FLEE), R.Answer);
        // Asked with nothing, the held request comes back (and stays until Reset).
        EXPECT_EQ(s->FilterStateChange(0), R.Answer == 0 ? STATE_FLEE : 0);
        // Asked a second time to show that reading the held request does not use it up.
        EXPECT_EQ(s->FilterStateChange(0), R.Answer == 0 ? STATE_FLEE : 0);
    }
    s->Reset();
    EXPECT_EQ(s->FilterStateChange(0), 0);
}

TEST(AIState, GoalListNameProperty)
{
    astest_world W;
    // The NPC is in its attack state: a state need not be the current one to have its properties
    // read and written.
    AIState* s = W.sc->FindStateByName("Idle");
    prop_query Q;
    Q.SetString("Patrol");
    EXPECT_TRUE(s->SetProperty("Idle\\GoalList Name", Q));
    EXPECT_STREQ(s->GetGoalListName().Get(), "Patrol");
    Q.SetInt(3);
    EXPECT_FALSE(s->SetProperty("Idle\\GoalList Name", Q)); // the wrong kind of value
    EXPECT_FALSE(s->SetProperty("Attack\\GoalList Name", Q));
    prop_query Out;
    // The text still being "Patrol" also shows that the refused integer writes left the name
    // alone.
    ASSERT_TRUE(s->GetProperty(&Out, "Idle\\GoalList Name"));
    EXPECT_STREQ(Out.Data.Text, "Patrol");
    prop_enum List;
    s->EnumerateProperties(List);
    EXPECT_GE(List.Find("Idle"), 0);
    EXPECT_GE(List.Find("Idle\\GoalList Name"), 0);
    // This switch applies to every listing, so it is turned off again right after the one call
    // that needs it.
    prop_SetSavedOnly(TRUE);
    prop_enum Saved;
    s->EnumerateProperties(Saved);
    prop_SetSavedOnly(FALSE);
    EXPECT_LT(Saved.Find("Idle"), 0); // the header stays out of save states
    EXPECT_GE(Saved.Find("Idle\\GoalList Name"), 0);
}
