// The movement controller: the arbitration of physical states, goals carried
// out in the collision test room (walking the nav graph, returning onto it,
// blocking, ledges, facing, flying, rooted creatures), skids and turning.
#include "phys_scene.h"

#include "Support/NPC/AI/StateController.h"

#include <cmath>

OBJECT_DESC(s_PhysTestGeomDesc, CMSCENE_TYPE, "PhysTestGeom", cmscene_geom, CMSCENE_ATTR | 0x1, FALSE);

namespace
{
constexpr guid PHYSTEST_GUID = 0x0000100300000001ull;
constexpr guid PHYSTEST_GUID2 = 0x0000100300000002ull;

// Distance in the x-z plane only. The nav points sit at y = 10 while a walker stands near y = 2,
// so a full 3D length would count a height gap that has nothing to do with arrival.
f32 phystest_Flat(const vector3& a, const vector3& b)
{
    const vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.z * d.z);
}
} // namespace

TEST(PhysController, StateRequestsFollowTheArbitrationRules)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PHYSTEST_GUID);
    PhysController* c = p->GetPhysController();
    // Each row is one pair of requests: Current is asked for first, then Request, and bTaken tells
    // whether the second one is accepted. Asking twice for PHYS_PLAYANIM is refused, while
    // PHYS_FALL gives way to PHYS_FACE but not to PHYS_NAVIGATE.
    struct row
    {
        s32 Current, Request;
        bool bTaken;
    } Rows[] = {
        {PHYS_PLAYANIM, PHYS_DEAD, true},     {PHYS_PLAYANIM, PHYS_IDLE, true},
        {PHYS_PLAYANIM, PHYS_PLAYANIM, false}, {PHYS_PLAYANIM, PHYS_NAVIGATE, false},
        {PHYS_WAIT, PHYS_PLAYANIM, true},     {PHYS_WAIT, PHYS_OVERRIDE, false},
        {PHYS_OVERRIDE, PHYS_WAIT, true},     {PHYS_OVERRIDE, PHYS_NAVIGATE, false},
        {PHYS_FALL, PHYS_NAVIGATE, false},    {PHYS_FALL, PHYS_FACE, true},
        {PHYS_NAVIGATE, PHYS_FACE, true},     {PHYS_NONE, PHYS_NAVIGATE, true},
    };
    for (const row& R : Rows)
    {
        // The desired state counts as much as the current one.
        c->SetPhysState(PHYS_NONE);
        // No step runs between the two requests, so Current is still only the desired state when
        // Request arrives. Resetting to PHYS_NONE beforehand keeps one row's outcome from deciding
        // the next, and the assert stops the test if the starting state was not accepted.
        ASSERT_TRUE(c->SetDesiredPhysState(R.Current));
        EXPECT_EQ(c->SetDesiredPhysState(R.Request) != 0, R.bTaken) << R.Current << " <- " << R.Request;
    }
    // A refused play request still replaces the pending animation.
    c->SetPhysState(PHYS_NONE);
    NPCAnimInfo* pAttack = c->GetAnimInfoFromType(NPCANIM_ATTACK, 1, NPCANIM_MODE_ANY);
    NPCAnimInfo* pJump = c->GetAnimInfoFromType(NPCANIM_JUMP, 1, NPCANIM_MODE_ANY);
    c->PlayAnim(pAttack);
    // This is the refused PHYS_PLAYANIM on PHYS_PLAYANIM pair from the table: the desired state
    // stays as it was, yet the jump takes the attack's place as the pending animation.
    c->PlayAnim(pJump);
    EXPECT_EQ(c->GetDesiredPhysState(), PHYS_PLAYANIM);
    EXPECT_EQ(c->GetPendingAnim(), pJump);
}

TEST(PhysController, GotoWalksTheNavGraphToItsTargetPoint)
{
    phys_scene S;
    S.Point(vector3(150, 10, 150), 150.0f);
    S.Point(vector3(150, 10, 400), 150.0f);
    S.Point(vector3(400, 10, 400), 150.0f);
    S.Point(vector3(650, 10, 400), 150.0f);
    nav_point* End = S.Point(vector3(650, 10, 650), 150.0f);
    S.LinkPoints();
    NPCObject* p = S.Make("Goblin Guard", vector3(150, 1, 150), PHYSTEST_GUID);
    GoalGotoTarget Goal;
    Goal.m_TargetGuid = End->GetGuid();
    p->GetStateController()->AddGoal(&Goal);
    // Run returns the number of steps used, so a result below the limit of 600 (20 s at 30 steps a
    // second) means the goal ended by itself. The route has four legs of 250 each, 1000 in all.
    const s32 Steps = phys_scene::Run(p, 30 * 20);
    EXPECT_LT(Steps, 30 * 20) << "the goal ends";
    EXPECT_TRUE(p->GetStateController()->DidLastGoalSucceed());
    EXPECT_LT(phystest_Flat(p->GetPosition(), End->GetPosition()), 60.0f);
    // Accepts heights from 0 to 4, so both sinking through the floor and floating up to the
    // points' own height of 10 would fail.
    EXPECT_NEAR(p->GetPosition().y, 2.0f, 2.0f) << "kept on the floor";
}

TEST(PhysController, NpcOffTheGraphHeadsForTheNearestPointFirst)
{
    phys_scene S;
    nav_point* Near = S.Point(vector3(700, 10, 150), 100.0f);
    S.Point(vector3(700, 10, 320), 100.0f);
    nav_point* End = S.Point(vector3(700, 10, 490), 100.0f);
    S.LinkPoints();
    // The start lies 400 from Near, whose radius is only 100, so the NPC is outside the graph. The
    // other two points are about 435 and 525 away, which makes Near the closest by a clear margin.
    NPCObject* p = S.Make("Goblin Guard", vector3(300, 1, 150), PHYSTEST_GUID);
    GoalGotoTarget Goal;
    Goal.m_TargetGuid = End->GetGuid();
    p->GetStateController()->AddGoal(&Goal);
    // Three steps are enough for the path to be built, and they leave the NPC still far from Near,
    // so the first entry has not been passed yet.
    phys_scene::Run(p, 3, false);
    PhysController* c = p->GetPhysController();
    // Also protects the indexing below: with two or more entries, the first and the last are
    // different elements.
    ASSERT_GE(c->GetPath().GetCount(), 2);
    EXPECT_EQ(c->GetPath()[0].Position, Near->GetPosition());
    EXPECT_EQ(c->GetPath()[c->GetPath().GetCount() - 1].Position, End->GetPosition());
}

TEST(PhysController, FaceGoalPicksTheClosestTurn)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PHYSTEST_GUID);
    PhysController* c = p->GetPhysController();
    // Angles in radians. 2.5 is nearer to pi (0.64 off) than to pi/2 (0.93 off), hence the turn
    // back; -3.0 is only 0.14 from a half turn once the angle wraps. Even a small 0.4 yields a
    // turn and not null.
    struct row
    {
        f32 Relative;
        const char* pTurn;
    } Rows[] = {{1.5f, "TURN_LEFT"}, {0.4f, "TURN_LEFT"}, {2.5f, "TURN_BACK"}, {-3.0f, "TURN_BACK"}};
    for (const row& R : Rows)
    {
        NPCAnimInfo* a = c->GetClosestTurn(R.Relative);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->m_Name, R.pTurn) << R.Relative;
    }
    // A target straight ahead: done at once, with success.
    NPCObject* q = S.Make("Goblin Guard", vector3(500, 1, 800), PHYSTEST_GUID2);
    // Yaw 0 looks along +z, where q stands 300 ahead, so no turn is needed and the goal ends on
    // its first step.
    p->SetYaw(0.0f);
    GoalFace Goal;
    Goal.m_TargetGuid = q->GetGuid();
    p->GetStateController()->AddGoal(&Goal);
    EXPECT_EQ(phys_scene::Run(p, 5), 1);
    EXPECT_TRUE(p->GetStateController()->DidLastGoalSucceed());
    // Behind: a turn animation plays and the goal ends when it has finished.
    Goal.m_TargetGuid = q->GetGuid();
    // Now 300 away along -z, a half turn from where p looks.
    q->Move(vector3(500, 1, 200), FALSE);
    p->GetStateController()->AddGoal(&Goal);
    // Two steps only, to catch the turn while it is still playing; the longer run below lets it
    // finish.
    phys_scene::Run(p, 2, false);
    ASSERT_NE(c->GetCurrentAnim(), nullptr);
    EXPECT_STREQ(c->GetCurrentAnim()->m_Name, "TURN_BACK");
    phys_scene::Run(p, 60);
    EXPECT_EQ(p->GetStateController()->GetGoalQueueCount(), 0);
    // A single turn was enough; a second try at facing would raise the count.
    EXPECT_EQ(c->GetFaceAttempts(), 1);
}

TEST(PhysController, FlyerKeepsItsHeightOverTheTarget)
{
    phys_scene S;
    NPCObject* Target = S.Make("Goblin Guard", vector3(200, 1, 500), PHYSTEST_GUID2);
    NPCObject* p = S.Make("Bat", vector3(800, 100, 500), PHYSTEST_GUID);
    ASSERT_EQ(p->GetPhysController()->m_MoveType, 1);
    p->GetStateController()->SetTargetGuid(Target->GetGuid());
    phys_scene::Run(p, 30 * 6, false);
    EXPECT_EQ(p->GetPhysController()->GetNavStateValue(), NAVSTATE_FLY);
    // The expected height over the target is 80 + 0.22 * 500 = 190, give or take 20. The bat
    // starts only 99 above it, so it has to climb to pass.
    EXPECT_NEAR(p->GetPosition().y - Target->GetPosition().y, 80.0f + 0.22f * 500.0f, 20.0f);
}

TEST(PhysController, RootedPodNeverMoves)
{
    phys_scene S;
    S.Point(vector3(300, 10, 300), 200.0f);
    nav_point* End = S.Point(vector3(600, 10, 300), 200.0f);
    S.LinkPoints();
    NPCObject* p = S.Make("NeedlePod", vector3(300, 1, 300), PHYSTEST_GUID);
    GoalGotoTarget Goal;
    Goal.m_TargetGuid = End->GetGuid();
    p->GetStateController()->AddGoal(&Goal);
    // Taken before the first step and compared exactly, so even a slight drift or settling fails.
    // The two points are 300 apart with radii of 200, so the graph itself does not keep the pod
    // from its target.
    const vector3 Start = p->GetPosition();
    phys_scene::Run(p, 60, false);
    EXPECT_EQ(p->GetPosition(), Start);
}

TEST(PhysController, SkidDecaysAndTurningHasHysteresis)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PHYSTEST_GUID);
    PhysController* c = p->GetPhysController();
    // The speed falls linearly over the duration: 100 at the start, 50 after 0.25 s of the 0.5 s,
    // and exactly 0 at the end, which a proportional decay would not reach.
    c->StartSkid(vector3(100, 0, 0), 0.5f);
    EXPECT_NEAR(c->GetSkidVelocity().x, 100.0f, 0.01f);
    c->OnAdvanceLogic(0.25f);
    EXPECT_NEAR(c->GetSkidVelocity().x, 50.0f, 0.01f);
    c->OnAdvanceLogic(0.25f);
    EXPECT_EQ(c->GetSkidVelocity().x, 0.0f);

    // Turning starts above the threshold (0.02) and stops only below 0.0001.
    p->SetYaw(1.0f);
    c->SetDesiredYaw(1.015f);
    c->OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_FALSE(c->m_Flags & PHYS_FLAG_TURNING);
    c->SetDesiredYaw(1.5f);
    c->OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_TRUE(c->m_Flags & PHYS_FLAG_TURNING);
    // With the step above this makes 11 steps, about 0.37 s, to cover 0.5 radians. The yaw
    // tolerance of 0.0002 leaves room for the remainder below 0.0001 at which turning stops.
    for (s32 i = 0; i < 10; i++)
        c->OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_NEAR(p->GetYaw(), 1.5f, 0.0002f);
    EXPECT_FALSE(c->m_Flags & PHYS_FLAG_TURNING);
}

TEST(PhysController, WalkerStepsOffALedgeFallsAndLands)
{
    // A shelf 15 high (over the walking MaxGroundDist of 10) in the open part
    // of the room; the path runs along it and down to a point on the floor.
    phys_scene S;
    // The path keeps to x = 800, 150 from either side of the shelf, so the only edge the walker
    // meets is the one at z = 600.
    S.Add(chartest_Box(vector3(650, 0, 300), vector3(950, 15, 600)), vector3(0, 0, 0));
    S.Point(vector3(800, 25, 400), 150.0f);
    S.Point(vector3(800, 25, 600), 150.0f);
    nav_point* End = S.Point(vector3(800, 10, 800), 150.0f);
    S.LinkPoints();
    NPCObject* p = S.Make("Goblin Guard", vector3(800, 16, 400), PHYSTEST_GUID);
    PhysController* c = p->GetPhysController();
    GoalGotoTarget Goal;
    Goal.m_TargetGuid = End->GetGuid();
    p->GetStateController()->AddGoal(&Goal);
    s32 FallStep = -1;
    f32 MaxBlocked = 0.0f;
    // Stepped by hand because the checks apply to every step up to the fall, not just to the final
    // state.
    for (s32 i = 0; i < 30 * 6 && p->GetStateController()->GetGoalQueueCount() > 0; i++)
    {
        c->OnAdvanceLogic(1.0f / 30.0f);
        phys_scene::Dump(p, i);
        if (FallStep < 0 && c->GetNavStateValue() == NAVSTATE_FALL)
        {
            FallStep = i;
            EXPECT_EQ(c->GetPhysState(), PHYS_FALL);
            // The centre has to be a full radius past the edge, less 1 for tolerance; a fall begun
            // sooner would have the body overlapping the shelf.
            EXPECT_GT(p->GetPosition().z, 600.0f + p->GetCollisionRadius() - 1.0f) << "only once clear of the edge";
        }
        if (FallStep < 0)
        {
            // Keeps the highest value seen, since a short block that cleared again would not show
            // in a reading taken at the end.
            MaxBlocked = std::max(MaxBlocked, c->GetBlockedTime());
            EXPECT_NEAR(p->GetPosition().y, 16.0f, 1.0f) << "walks on the shelf's top, step " << i;
        }
    }
    EXPECT_EQ(MaxBlocked, 0.0f) << "nothing on the shelf's top stops the walker";
    ASSERT_GE(FallStep, 0) << "the walker never fell";
    EXPECT_EQ(p->GetStateController()->GetGoalQueueCount(), 0) << "landing ends the goal";
    EXPECT_FALSE(p->GetStateController()->DidLastGoalSucceed()) << "a fall ends the goal without success";
    EXPECT_GT(p->GetPosition().y, 0.0f);
    EXPECT_LE(p->GetPosition().y, 10.0f) << "landed: at most MinGroundDist above the floor";
    EXPECT_NE(c->GetPhysState(), PHYS_FALL);
    EXPECT_FALSE(c->m_Flags & PHYS_FLAG_HIGH_FALL);
}

TEST(PhysController, BlockingCrateSearchesAgainThenGivesUp)
{
    // A crate from the right-hand wall across the straight path on the floor.
    phys_scene S;
    // The crate covers z 550 to 650 across the path at x = 800. The three points form a single
    // line through it, so a new search has no other route to offer.
    S.Add(chartest_Box(vector3(620, 0, 550), vector3(1022, 120, 650)), vector3(0, 0, 0));
    S.Point(vector3(800, 10, 350), 150.0f);
    S.Point(vector3(800, 10, 550), 150.0f);
    nav_point* End = S.Point(vector3(800, 10, 800), 150.0f);
    S.LinkPoints();
    NPCObject* p = S.Make("Goblin Guard", vector3(800, 1, 350), PHYSTEST_GUID);
    PhysController* c = p->GetPhysController();
    GoalGotoTarget Goal;
    Goal.m_TargetGuid = End->GetGuid();
    p->GetStateController()->AddGoal(&Goal);
    const f32 Dt = 1.0f / 30.0f;
    // Step numbers of the first contact, of the new search and of the goal's end; -1 means not
    // yet. Each is set once, so the differences below measure the first occurrence.
    s32 FirstHit = -1, Search = -1, End2 = -1;
    for (s32 i = 0; i < 30 * 8; i++)
    {
        c->OnAdvanceLogic(Dt);
        phys_scene::Dump(p, i);
        if (FirstHit < 0 && c->GetBlockedTime() > 0.0f)
            FirstHit = i;
        if (Search < 0 && (c->m_Flags & PHYS_FLAG_BLOCKED_ONCE))
        {
            Search = i;
            EXPECT_TRUE(c->m_Flags & PHYS_FLAG_FULL_SEARCH) << "a full search follows on the next step";
        }
        if (p->GetStateController()->GetGoalQueueCount() == 0)
        {
            End2 = i;
            break;
        }
    }
    ASSERT_GE(FirstHit, 0) << "the crate was never touched";
    ASSERT_GT(Search, FirstHit);
    ASSERT_GT(End2, Search);
    EXPECT_NEAR(p->GetPosition().z, 550.0f - p->GetCollisionRadius(), 1.5f) << "stopped at the crate's face";
    // The blocked time is added after the step's test: the search starts on
    // the first step that finds more than 0.5 s, the failure on the first that
    // finds more than 1 s since the search.
    const f32 ToSearch = static_cast<f32>(Search - FirstHit) * Dt;
    const f32 ToFail = static_cast<f32>(End2 - Search) * Dt;
    // In steps of 1/30 s the window from 0.5 to 0.55 admits 16 steps (0.533 s), while 17 (0.567 s)
    // is too late.
    EXPECT_GT(ToSearch, 0.5f);
    EXPECT_LT(ToSearch, 0.5f + 1.5f * Dt);
    // The window from 0.983 to 1.05 admits 30 or 31 steps, because a sum of thirtieths can round
    // to either side of 1.
    EXPECT_GT(ToFail, 1.0f - 0.5f * Dt);
    EXPECT_LT(ToFail, 1.0f + 1.5f * Dt);
    EXPECT_FALSE(p->GetStateController()->DidLastGoalSucceed());
}
