// The state controller's step: state switches and their event, anger, pain
// and the target, attack warnings and the defence draw, goal lists that must
// complete, reachability, target queries and eel holes.
#include "mind_scene.h"

#include "Support/World/NavPoint/NavPoint.h"
#include "q_random.h"

#include <cmath>
#include <cstring>

namespace
{
// Ten seconds are 300 of these steps and half a second is 15; the anger test counts its time in
// them.
constexpr f32 MT_DT = 1.0f / 30.0f;

// Advances only this NPC's controller and nothing else in the scene. A wait of 2.5 s becomes 75
// steps of a thirtieth, so time-based decay runs in small slices as in play, not in one jump.
void mindtest_Steps(NPCObject* p, f32 Seconds)
{
    // Adding 0.5 rounds to the nearest whole step. The float quotient can land just under a whole
    // number, and a plain cast would then lose a step: 14.9999 would give 14 instead of 15.
    const s32 n = static_cast<s32>(Seconds / MT_DT + 0.5f);
    for (s32 i = 0; i < n; i++)
        p->GetStateController()->OnAdvanceLogic(MT_DT);
}

// Builds a hit at the attacker's place. The damage is the 1.0f, which is why the idle NPC further
// down ends up with 3.0 after the threefold scaling.
PainInfo mindtest_Hit(guid From, const vector3& At, s32 Type = 7)
{
    return PainInfo(From, At.x, At.y, At.z, 10.0f, 1.0f, 0.0f, Type);
}
} // namespace

// A switch takes two steps: in the first the current state's wish becomes the desired state, in
// the second the controller acts on it. The log is cleared between the two, so each check sees
// only the entries of the switch itself.
TEST(StateControllerStep, StateSwitchSendsItsEventBeforeReset)
{
    mind_scene S;
    S.Globals();
    NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    StateController* sc = p->GetStateController();
    // A new NPC already wants Idle but has no current state. That is why the first switch logs 0
    // as the old type and no exit line.
    ASSERT_EQ(sc->GetDesiredState(), STATE_IDLE);
    mind_Log().clear();
    sc->OnAdvanceLogic(MT_DT);
    ASSERT_GE(mind_Log().size(), 2u);
    EXPECT_EQ(mind_Log()[0], "event 9 0->1");
    EXPECT_EQ(mind_Log()[1], "reset Idle");
    EXPECT_EQ(sc->GetCurrentState(), sc->FindStateByName("Idle"));
    // Zero means that no request is pending. A request left standing here would start the same
    // switch again in the next step.
    EXPECT_EQ(sc->GetDesiredState(), 0);
    EXPECT_TRUE(sc->GetFlags() & SC_FLAG_NEW_GOAL);

    // The current state asks for another type: the old one exits, then the event, then the reset.
    S.State(p, "Idle")->m_Wanted = STATE_ATTACK;
    // Only collects the wish; Idle is still the current state after this step.
    sc->OnAdvanceLogic(MT_DT);
    EXPECT_EQ(sc->GetDesiredState(), STATE_ATTACK);
    mind_Log().clear();
    sc->OnAdvanceLogic(MT_DT);
    const std::vector<std::string> Want = {"exit Idle", "event 9 1->3", "reset Attack"};
    ASSERT_GE(mind_Log().size(), 3u);
    // Only the first three entries are compared, since the new state may log more within the same
    // step.
    EXPECT_EQ(std::vector<std::string>(mind_Log().begin(), mind_Log().begin() + 3), Want);

    // A type without a usable state stays pending and the step goes on.
    S.State(p, "Attack")->m_Wanted = STATE_FLEE;
    sc->OnAdvanceLogic(MT_DT);
    mind_Log().clear();
    // This step tries the switch to STATE_FLEE, for which the guard has no usable state. Attack
    // must stay current and the request must survive.
    sc->OnAdvanceLogic(MT_DT);
    EXPECT_EQ(sc->GetCurrentState(), sc->FindStateByName("Attack"));
    EXPECT_EQ(sc->GetDesiredState(), STATE_FLEE);
    // rfind with position 0 matches only at the start of the entry, so this says that no entry
    // begins with "event 9": a switch that cannot be made must not announce itself either.
    for (const std::string& L : mind_Log())
        EXPECT_NE(L.rfind("event 9", 0), 0u) << L;

    // Suspended: nothing happens at all.
    sc->SetFlags(SC_FLAG_SUSPENDED);
    // Idle is a usable state, so a running step would switch to it. Attack staying current
    // therefore shows the suspension at work, not a lack of somewhere to go.
    sc->SetDesiredState(STATE_IDLE);
    sc->OnAdvanceLogic(MT_DT);
    EXPECT_EQ(sc->GetCurrentState(), sc->FindStateByName("Attack"));
}

// Each row builds a fresh scene and lands three hits, then checks whether they add up to anger.
// The one angry row goes on to follow the anger through its animation and to its end after 10 s.
TEST(StateControllerStep, AngerAfterHitsWithinTheDecay)
{
    struct row
    {
        const char* pWhat;
        f32 Gap;          // seconds between the three hits
        s32 BlockResult;  // of every hit
        // Team 1 counts as hostile to the guard and team 2 as its own side; only the hostile
        // attacker's hits add up.
        s32 Team;         // of the attacker
        bool bAngry;
    } Rows[] = {
        {"three quick hits by the target", 0.5f, 0, 1, true},
        {"hits 2.5 s apart decay", 2.5f, 0, 1, false},
        {"blocked hits do not count", 0.5f, 2, 1, false},
        {"a friend's hits do not count", 0.5f, 0, 2, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        mind_scene S;
        NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
        StateController* sc = p->GetStateController();
        mind_player* Pl = S.Player(vector3(100, 0, 0));
        Pl->SetTeam(R.Team);
        S.Enter(p, STATE_ATTACK);
        S.State(p, "Attack")->m_bOwnPhase = TRUE;
        for (s32 h = 0; h < 3; h++)
        {
            // No wait before the first hit, so three hits span two gaps: 1 s in all at a gap of
            // 0.5, and 5 s at 2.5, where the earlier hits have decayed before the third lands.
            if (h > 0)
                mindtest_Steps(p, R.Gap);
            PainInfo Pain = mindtest_Hit(Pl->GetGuid(), Pl->GetPosition());
            Pain.m_BlockResult = R.BlockResult;
            // OnPain accepts blocked and friendly hits as well. Its result says that the pain was
            // handled, not that it counted toward anger.
            EXPECT_TRUE(sc->OnPain(Pl->GetGuid(), Pain));
        }
        sc->OnAdvanceLogic(MT_DT);
        EXPECT_EQ(sc->IsAngry() != 0, R.bAngry);
        EXPECT_EQ(p->GetAnimSpeed(), R.bAngry ? 1.25f : 1.0f);
        if (!R.bAngry)
            continue;
        // Becoming angry uses up the hits, so a later anger has to be earned from zero.
        EXPECT_EQ(sc->GetHitCount(), 0);
        // The state shows its anger once its flinches are over: back off, then the GET_ANGRY animation.
        AIState* pState = sc->GetCurrentState();
        // One counter runs through all three loops below, so the steps spent on reaching the angry
        // phase are part of the 10 s.
        s32 Since = 0; // steps since the anger began
        for (; Since < 6 && pState->GetPhase() != AIPHASE_ANGRY; Since++)
        {
            // Emptying the queue stands in for the movement controller finishing the flinch goals.
            // No one else pops them here, and the state would go on waiting for them.
            while (sc->GetGoalQueueCount() > 0)
                sc->PopGoal(TRUE);
            sc->OnAdvanceLogic(MT_DT);
        }
        EXPECT_EQ(pState->GetPhase(), AIPHASE_ANGRY);
        // The two goals are the step back and the animation after it. This has to hold before the
        // unchecked downcast of the current goal in the next check.
        ASSERT_EQ(sc->GetGoalQueueCount(), 2);
        EXPECT_EQ(static_cast<GoalAction*>(sc->GetCurrentGoal())->m_AnimType, NPCANIM_STRAFE_BACK_FAST);
        // The end is bracketed, not pinned: still angry at step 295, calm by step 305. Five steps
        // on either side absorb the rounding of summed thirtieths.
        for (; Since < 295; Since++) // 10 s are 300 steps
            sc->OnAdvanceLogic(MT_DT);
        EXPECT_TRUE(sc->IsAngry());
        EXPECT_EQ(p->GetAnimSpeed(), 1.25f);
        for (; Since < 305; Since++)
            sc->OnAdvanceLogic(MT_DT);
        EXPECT_FALSE(sc->IsAngry());
        EXPECT_EQ(p->GetAnimSpeed(), 1.0f);
    }
}

TEST(StateControllerStep, PainTakesTheAttackerAsTarget)
{
    mind_scene S;
    NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    StateController* sc = p->GetStateController();
    mind_player* Pl = S.Player(vector3(100, 0, 0));
    // Without a current state pain is refused.
    PainInfo First = mindtest_Hit(Pl->GetGuid(), Pl->GetPosition());
    EXPECT_FALSE(sc->OnPain(Pl->GetGuid(), First));
    S.Enter(p, STATE_IDLE);
    // A second PainInfo is needed because OnPain writes the scaled damage back into the one it is
    // given: 1.0 goes in and 3.0 is read from the same object afterwards.
    PainInfo Pain = mindtest_Hit(Pl->GetGuid(), Pl->GetPosition());
    EXPECT_TRUE(sc->OnPain(Pl->GetGuid(), Pain));
    EXPECT_EQ(Pain.m_Damage, 3.0f); // an idle (unaware) NPC takes three times the damage
    EXPECT_EQ(sc->GetTargetGuid(), Pl->GetGuid());
    EXPECT_EQ(sc->GetHitCount(), 1);
    // The hit kept for later carries the scaled damage, so whoever takes it up must not scale it
    // again.
    EXPECT_EQ(sc->GetPendingPain().m_Damage, 3.0f);
    EXPECT_TRUE(sc->HasTarget());
    // The step takes the target from the senses (nothing sensed here); the last target stays known.
    sc->OnAdvanceLogic(MT_DT);
    EXPECT_EQ(sc->GetLastTargetGuid(), Pl->GetGuid());
    EXPECT_FALSE(sc->IsLastTargetGone());
    Pl->m_bAlive = FALSE;
    // A dead target counts as gone while its object still exists. After the destruction below, the
    // guid that the controller keeps no longer finds an object, and that counts as gone too.
    EXPECT_TRUE(sc->IsLastTargetGone());
    g_ObjMgr.DestroyObject(Pl->GetGuid());
    EXPECT_TRUE(sc->IsLastTargetGone());
}

// The world offset is target minus NPC; the local offset is the same vector turned into the NPC's
// facing. From (10, 0, 20) to (10, 0, 120) the world offset is (0, 0, 100), and with a quarter
// turn of yaw all of it moves to the local x axis.
TEST(StateControllerStep, TargetOffsetInTheNpcsFrame)
{
    mind_scene S;
    NPCObject* p = S.Npc("Goblin Guard", vector3(10, 0, 20), MIND_NPC_GUID);
    StateController* sc = p->GetStateController();
    S.Enter(p, STATE_ATTACK);
    p->SetYaw(1.5707963f); // facing +x: a point 100 further along z lies to its side
    // Nothing sensed: the target is the senses' best guess, here 100 along z.
    p->GetSenseController()->SetBestGuessPosition(vector3(10, 0, 120), 1);
    sc->OnAdvanceLogic(MT_DT);
    // A best guess has a guid of its own, so the controller can aim at a mere position in the same
    // way as at an object.
    ASSERT_NE(sc->GetTargetGuid(), 0u);
    const vector3 W = sc->GetWorldTargetOffset();
    const vector3 L = sc->GetTargetOffset();
    EXPECT_NEAR(W.z, 100.0f, 0.01f);
    EXPECT_NEAR(L.Length(), 100.0f, 0.01f);
    // Only the size is checked, as the sign depends on which side counts as positive. The wider
    // tolerance of 0.5 in 100 allows about 0.3 degrees of error in the turn.
    EXPECT_NEAR(std::fabs(L.x), 100.0f, 0.5f);
    EXPECT_NEAR(L.z, 0.0f, 0.5f);
    // The best guess gone: no offset.
    p->GetSenseController()->ClearBestGuess();
    sc->OnAdvanceLogic(MT_DT);
    EXPECT_EQ(sc->GetTargetGuid(), 0u);
    // The offset must fall back to zero along with the target; a stale vector would send users of
    // the offset toward a place that no longer means anything.
    EXPECT_EQ(sc->GetWorldTargetOffset().Length(), 0.0f);
}

// Every row sends 300 warnings and counts which defence the state was asked for. Shares of 100 or
// 0 must give exact counts; mixed shares are held to ranges around the expected count.
TEST(StateControllerStep, AttackWarningsChooseByThePercentages)
{
    struct row
    {
        const char* pWhat;
        const char* pCreature;
        // Shares in percent. Up to a sum of 100 the rest means no defence: 25 + 25 + 25 leaves 25,
        // so each of the four outcomes is expected 75 times in 300. With 100 + 100 the draw runs
        // over 200, nothing is left over, and block and evade are expected 150 times each.
        s32 Block, Evade, Shove;
        s32 AttackKind;
        // For kind 1 a distance of 100 is in reach and 400 is not. The limit itself lies somewhere
        // between and is not pinned down by these rows.
        f32 Distance;
        // how often each kind comes out of 300 warnings: none, block, evade (any), shove
        s32 MinNone, MaxNone, MinBlock, MaxBlock, MinEvade, MaxEvade, MinShove, MaxShove;
    } Rows[] = {
        {"block 100 always blocks", "Goblin Guard", 100, 0, 0, 1, 100.0f, 0, 0, 300, 300, 0, 0, 0, 0},
        {"all shares 0: never", "Goblin Guard", 0, 0, 0, 1, 100.0f, 300, 300, 0, 0, 0, 0, 0, 0},
        {"evade 100 always evades", "Goblin Guard", 0, 100, 0, 1, 100.0f, 0, 0, 0, 0, 300, 300, 0, 0},
        {"25 each: a quarter of nothing", "Goblin Guard", 25, 25, 25, 1, 100.0f, 45, 110, 45, 110, 45, 110, 45, 110},
        {"shares above 100 draw over their sum", "Goblin Guard", 100, 100, 0, 1, 100.0f, 0, 0, 110, 190, 110, 190, 0, 0},
        {"no defence abilities", "Goblin Shaman", 100, 0, 0, 1, 100.0f, 300, 300, 0, 0, 0, 0, 0, 0},
        {"too far away", "Goblin Guard", 100, 0, 0, 1, 400.0f, 300, 300, 0, 0, 0, 0, 0, 0},
        {"kind 4 reaches any distance", "Goblin Guard", 100, 0, 0, 4, 400.0f, 0, 0, 300, 300, 0, 0, 0, 0},
        {"kind 5 never", "Goblin Guard", 100, 0, 0, 5, 100.0f, 300, 300, 0, 0, 0, 0, 0, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        mind_scene S;
        NPCObject* p = S.Npc(R.pCreature, vector3(0, 0, 0), MIND_NPC_GUID);
        StateController* sc = p->GetStateController();
        mind_player* Pl = S.Player(vector3(R.Distance, 0, 0));
        S.Enter(p, STATE_ATTACK);
        combat_settings& C = sc->GetCombatSettings();
        // Seeding inside the row loop makes the counts repeatable and independent of the rows
        // before, so adding or reordering rows does not shift the results of the others.
        q_srand(29);
        s32 None = 0, Block = 0, Evade = 0, Shove = 0;
        for (s32 i = 0; i < 300; i++)
        {
            C.BlockPercent = R.Block, C.EvadePercent = R.Evade, C.ShovePercent = R.Shove;
            sc->SetTargetGuid(Pl->GetGuid());
            AIState* pState = sc->GetCurrentState();
            pState->Reset();
            // Puts the request back to none, so the kind read by the switch below comes from this
            // warning and not from the round before.
            pState->RequestDefence(0);
            obj_message M;
            M.type = MSG_ATTACK_WARNING;
            M.guid = Pl->GetGuid();
            // The first guid is the attacker who sends the warning, the second the one being
            // attacked.
            M.guid2 = p->GetGuid();
            M.param = R.AttackKind;
            // The result is 1 even in the rows where no defence follows. The outcome can be read
            // only from the state's defence kind.
            EXPECT_EQ(sc->OnMessage(&M), 1);
            switch (pState->GetDefenceKind())
            {
            case AIDEFENCE_BLOCK: Block++; break;
            case AIDEFENCE_SHOVE: Shove++; break;
            // There is a single evade share for all four directions, so they are counted together.
            case AIDEFENCE_EVADE_BACK:
            case AIDEFENCE_EVADE_LEFT:
            case AIDEFENCE_EVADE_RIGHT:
            case AIDEFENCE_EVADE_FORWARD: Evade++; break;
            default: None++; break;
            }
        }
        EXPECT_GE(None, R.MinNone);
        EXPECT_LE(None, R.MaxNone);
        EXPECT_GE(Block, R.MinBlock);
        EXPECT_LE(Block, R.MaxBlock);
        EXPECT_GE(Evade, R.MinEvade);
        EXPECT_LE(Evade, R.MaxEvade);
        EXPECT_GE(Shove, R.MinShove);
        EXPECT_LE(Shove, R.MaxShove);
    }
}

// A warning leads to a defence only if it comes from the current target and is about this NPC.
// Each row breaks a condition while blocking is set to 100, so a warning that slipped through
// would be sure to show.
TEST(StateControllerStep, WarningsFromOthersOrAboutOthersAreIgnored)
{
    mind_scene S;
    NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    NPCObject* q = S.Npc("Goblin Guard", vector3(50, 0, 0));
    StateController* sc = p->GetStateController();
    mind_player* Pl = S.Player(vector3(100, 0, 0));
    S.Enter(p, STATE_ATTACK);
    // Block only: with other shares the draw runs past 100 and may evade or shove.
    sc->GetCombatSettings().BlockPercent = 100;
    sc->GetCombatSettings().EvadePercent = 0;
    sc->GetCombatSettings().ShovePercent = 0;
    struct row
    {
        const char* pWhat;
        guid Target, Sender, About;
        // Ignoring a warning still counts as handling it. Only a sender that cannot be found gives
        // 0.
        s32 Handled;
    } Rows[] = {
        {"the sender is not the target", Pl->GetGuid(), q->GetGuid(), p->GetGuid(), 1},
        {"an NPC attacking someone else", q->GetGuid(), q->GetGuid(), Pl->GetGuid(), 1},
        {"a sender that does not exist", 0x77, 0x77, p->GetGuid(), 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        sc->SetTargetGuid(R.Target);
        sc->GetCurrentState()->Reset();
        sc->GetCurrentState()->RequestDefence(0);
        obj_message M;
        M.type = MSG_ATTACK_WARNING;
        M.guid = R.Sender;
        M.guid2 = R.About;
        M.param = 1;
        EXPECT_EQ(sc->OnMessage(&M), R.Handled);
        EXPECT_EQ(sc->GetCurrentState()->GetDefenceKind(), 0);
    }
    // The same NPC attacking this one: blocks.
    sc->SetTargetGuid(q->GetGuid());
    obj_message M;
    M.type = MSG_ATTACK_WARNING;
    M.guid = q->GetGuid();
    M.guid2 = p->GetGuid();
    M.param = 1;
    EXPECT_EQ(sc->OnMessage(&M), 1);
    EXPECT_EQ(sc->GetCurrentState()->GetDefenceKind(), AIDEFENCE_BLOCK);
}

// Both passes run the same list of two goals and differ in one flag. With it, a wish to change
// state is held until the second goal is done; without it, the wish gets through in the next step.
TEST(StateControllerStep, MustCompleteGoalListHoldsStateChangesUntilItEnds)
{
    for (const bool bMustComplete : {true, false})
    {
        SCOPED_TRACE(bMustComplete ? "must complete" : "may be left");
        mind_scene S;
        S.Globals();
        NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
        StateController* sc = p->GetStateController();
        // The count comes first, since it decides which list slots exist.
        sc->SetGoalListCount(1);
        GoalList* pList = sc->GetGoalList(0);
        pList->SetName("Rounds");
        pList->AddEntry(AIGOAL_ACTION);
        pList->AddEntry(AIGOAL_ACTION);
        pList->m_Flags = GOALLIST_RESTART | (bMustComplete ? GOALLIST_MUST_COMPLETE : 0u);
        // The link is made by name, so the list's name and this text must agree. A name without a
        // list is accepted too, as the "Charge" case further down shows.
        sc->SetStateGoalList("Idle", "Rounds");
        S.Enter(p, STATE_IDLE);
        mind_state* pIdle = S.State(p, "Idle");
        pIdle->m_bOwnPhase = TRUE;
        sc->OnAdvanceLogic(MT_DT); // phase 0 -> 1: the first goal is queued
        ASSERT_EQ(pIdle->GetPhase(), AIPHASE_GOAL_LIST);
        // The queue holds the list's own goal object, not a copy, hence the comparison of
        // pointers.
        EXPECT_EQ(sc->GetCurrentGoal(), pList->GetGoal(0));
        pIdle->m_Wanted = STATE_ATTACK;
        sc->OnAdvanceLogic(MT_DT);
        if (!bMustComplete)
        {
            EXPECT_EQ(sc->GetDesiredState(), STATE_ATTACK);
            continue;
        }
        EXPECT_EQ(sc->GetDesiredState(), 0);
        // The wish is parked in the state itself while the controller's desired state stays 0, so
        // the controller has nothing to switch on yet.
        EXPECT_EQ(pIdle->GetHeldRequest(), STATE_ATTACK);
        // The movement controller finishes the goals one after the other.
        sc->PopGoal(TRUE);
        sc->OnAdvanceLogic(MT_DT); // the second goal
        EXPECT_EQ(sc->GetCurrentGoal(), pList->GetGoal(1));
        EXPECT_EQ(sc->GetDesiredState(), 0);
        // Cleared so that the first entry afterwards belongs to the step that ends the list.
        mind_Log().clear();
        sc->PopGoal(TRUE);
        sc->OnAdvanceLogic(MT_DT); // the list ends; the held change comes out
        EXPECT_EQ(mind_Log().front(), "event 15 Rounds");
        EXPECT_EQ(sc->GetDesiredState(), STATE_ATTACK);
        // Releasing the held wish only makes it the desired state; as with any switch, the change
        // follows one step later.
        sc->OnAdvanceLogic(MT_DT);
        EXPECT_EQ(sc->GetCurrentState()->GetStateType(), STATE_ATTACK);
    }
}

TEST(StateControllerStep, ReachabilityIsTestedEveryHalfSecond)
{
    mind_scene S;
    NPCObject* Pod = S.Npc("NeedlePod", vector3(0, 0, 0));
    NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    mind_player* Pl = S.Player(vector3(600, 0, 0));
    // Makes a nav point with a radius of 160. At a spacing of 150 neighbours overlap and can link,
    // while the point at 1500 is 900 away from the end of the chain, far more than two radii.
    auto Point = [](const vector3& At) {
        nav_point* n = static_cast<nav_point*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, 0)));
        n->SetPositionAndRadius(At, 160.0f);
        return n;
    };
    // A chain of overlapping points from the NPC to the player, and a point of its own far away.
    std::vector<nav_point*> Chain;
    for (s32 i = 0; i <= 4; i++)
        Chain.push_back(Point(vector3(150.0f * static_cast<f32>(i), 0, 0)));
    Point(vector3(1500, 0, 0));
    // Links are worked out only once all the points stand, so that each point can find its later
    // neighbours too.
    for (nav_point* n : Chain)
        n->CalculateLinks();
    StateController* sc = p->GetStateController();
    sc->SetTargetGuid(Pl->GetGuid());
    sc->OnAdvanceLogic(0.5f);
    // The step replaces the target with what the senses offer, which is nothing here. The target
    // therefore has to be set again before each question about it.
    sc->SetTargetGuid(Pl->GetGuid());
    EXPECT_TRUE(sc->IsTargetReachable(0));
    // Cached until the clock reaches 0.5 s again.
    Pl->Move(vector3(1500, 0, 0), FALSE);
    EXPECT_TRUE(sc->IsTargetReachable(0));
    // More than half a second in one step, so the next question is worked out afresh.
    sc->OnAdvanceLogic(0.61f);
    sc->SetTargetGuid(Pl->GetGuid());
    const qbool bFar = sc->IsTargetReachable(0);
    // The pod cannot move: whatever it aims at counts as reached.
    StateController* pc = Pod->GetStateController();
    pc->SetTargetGuid(Pl->GetGuid());
    pc->OnAdvanceLogic(0.6f);
    EXPECT_TRUE(pc->IsTargetReachable(0));
    EXPECT_FALSE(bFar);
}

TEST(StateControllerStep, EelHolesThroughTheColonyHooks)
{
    mind_scene S;
    NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    StateController* sc = p->GetStateController();
    // Stand-in holes and colony: any objects with a place.
    static std::vector<guid> s_Holes;
    static std::vector<std::string>* s_pLog;
    static guid s_Taken;
    s_pLog = &mind_Log();
    s_Holes.clear();
    s_Taken = 0;
    auto Place = [](const vector3& At) {
        nav_point* n = static_cast<nav_point*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, 0)));
        n->SetPositionAndRadius(At, 10.0f);
        return n->GetGuid();
    };
    const guid Colony = Place(vector3(0, -500, 0));
    // Seen from the NPC at the origin, hole 3 is about 100 away at 5.7 degrees from the x axis,
    // hole 1 about 316 away and hole 0 500 away straight ahead. Hole 4 lies directly behind.
    s_Holes = {Place(vector3(500, 0, 0)), Place(vector3(300, 0, 100)), Place(vector3(200, 0, 200)),
               Place(vector3(100, 0, 10)), Place(vector3(-100, 0, 0))};
    statecontroller_eel_hooks H;
    H.HoleCount = [](guid) { return static_cast<s32>(s_Holes.size()); };
    H.HoleGuid = [](guid, s32 i) { return s_Holes[static_cast<size_t>(i)]; };
    H.IsHoleFree = [](guid g) { return g != s_Taken ? TRUE : FALSE; };
    // A fixed answer: the check below shows that the controller passes on what the hook says.
    H.NearestHole = [](guid, const vector3&) { return s_Holes[4]; };
    H.Occupy = [](guid Hole, guid) { s_pLog->push_back("occupy " + std::to_string(Hole == s_Holes[1])); };
    H.Vacate = [](guid Hole, guid) { s_pLog->push_back("vacate " + std::to_string(Hole == s_Holes[1])); };
    EXPECT_EQ(sc->GetColonyHoleCount(), 0); // no colony yet
    EXPECT_EQ(sc->FindColonyHoleNear(vector3(0, 0, 0)), 0u);
    statecontroller_SetEelHooks(H);
    sc->SetEelColony(Colony);
    EXPECT_EQ(sc->GetColonyHoleCount(), 5);
    EXPECT_EQ(sc->FindColonyHoleNear(vector3(0, 0, 0)), s_Holes[4]);
    // Toward (1000, 0, 0): within 30 degrees are holes 0, 1 (18.4 degrees) and 3; 2 lies at 45.
    EXPECT_EQ(sc->FindEelHoleToward(vector3(1000, 0, 0)), s_Holes[3]);
    s_Taken = s_Holes[3];
    // With hole 3 taken, hole 1 at 316 wins over hole 0 at 500, although hole 0 lies exactly in
    // the wanted direction. Within the cone distance decides, not angle.
    EXPECT_EQ(sc->FindEelHoleToward(vector3(1000, 0, 0)), s_Holes[1]);
    // Toward z even the best placed hole, 2, is 45 degrees off, so the cone is empty and the
    // result is 0.
    EXPECT_EQ(sc->FindEelHoleToward(vector3(0, 0, 1000)), 0u);
    mind_Log().clear();
    sc->OccupyHole(s_Holes[1]);
    EXPECT_EQ(sc->GetOccupiedHole(), s_Holes[1]);
    // Occupying a hole also moves the NPC to it; hole 1 lies at x = 300.
    EXPECT_EQ(p->GetPosition().x, 300.0f);
    sc->OccupyHole(0x1234); // no such hole: nothing
    EXPECT_EQ(sc->GetOccupiedHole(), s_Holes[1]);
    sc->Stop(); // parked: the hole is released and forgotten
    EXPECT_EQ(sc->GetOccupiedHole(), 0u);
    // The whole log is compared, so this also proves that the unknown hole called no hook and did
    // not vacate the real one.
    EXPECT_EQ(mind_Log(), (std::vector<std::string>{"occupy 1", "vacate 1"}));
}

TEST(StateControllerStep, StateGoalListsAndForwardedEvents)
{
    mind_scene S;
    NPCObject* p = S.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    StateController* sc = p->GetStateController();
    sc->SetFlags(SC_FLAG_SUSPENDED);
    // Giving a state a goal list also wakes a suspended controller.
    sc->SetStateGoalList("Attack", "Charge");
    EXPECT_FALSE(sc->GetFlags() & SC_FLAG_SUSPENDED);
    EXPECT_STREQ(sc->FindStateByName("Attack")->GetGoalListName().Get(), "Charge");
    sc->SetStateGoalList("Nobody", "Charge"); // no such state: nothing
    S.Enter(p, STATE_ATTACK);
    const f32 x = 12.5f, y = -3.0f, z = 400.0f;
    s32 a, b, c;
    // The event carries floats as raw bits in integers. Copying the bytes keeps the pattern; a
    // cast would convert the value and turn 12.5 into 12.
    std::memcpy(&a, &x, 4);
    std::memcpy(&b, &y, 4);
    std::memcpy(&c, &z, 4);
    sc->ForwardStateEvent(a, b, c);
    EXPECT_EQ(S.State(p, "Attack")->m_Event.x, 12.5f);
    EXPECT_EQ(S.State(p, "Attack")->m_Event.z, 400.0f);
}

// For a creature that cannot see, having a target depends on how recently something was sensed and
// not on the target guid. A hit counts as sensing and resets that time to 0.
TEST(StateControllerStep, BlindCreaturesTrackByTheirSenses)
{
    mind_scene S;
    NPCObject* Pod = S.Npc("NeedlePod", vector3(0, 0, 0), MIND_NPC_GUID);
    StateController* sc = Pod->GetStateController();
    mind_player* Pl = S.Player(vector3(80, 0, 0));
    EXPECT_FALSE(sc->HasTarget()); // no current state yet
    S.Enter(Pod, STATE_ATTACK);
    EXPECT_FALSE(sc->HasTarget()); // nothing sensed for a while (the senses start at 10 s)
    // A pod cannot see: a hit moves its best guess to the attacker instead of taking a target.
    PainInfo Pain = mindtest_Hit(Pl->GetGuid(), Pl->GetPosition());
    EXPECT_TRUE(sc->OnPain(Pl->GetGuid(), Pain));
    SenseController* s = Pod->GetSenseController();
    EXPECT_NE(s->GetBestGuessGuid(), 0u);
    EXPECT_EQ(s->GetBestGuessPosition().x, 80.0f);
    EXPECT_EQ(s->GetTimeSinceSensed(), 0.0f);
    // The target is the guess made from the hit, not the player who dealt it.
    EXPECT_EQ(sc->GetTargetGuid(), s->GetBestGuessGuid());
    // With the guid taken away, only the fresh sense time is left to make HasTarget true.
    sc->SetTargetGuid(0);
    EXPECT_TRUE(sc->HasTarget()); // sensed less than 5 s ago
    // No anger from it: the controller aims at the best guess, not at the attacker.
    EXPECT_EQ(sc->GetHitCount(), 0);
}
