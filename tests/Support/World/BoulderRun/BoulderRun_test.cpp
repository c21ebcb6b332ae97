// Boulder runs: the animation sequence (once and continuous), pain on box
// contact with the player, the timer offset property, the shadow decal and
// the level data.
#include <gtest/gtest.h>

#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/World/BoulderRun/BoulderRun.h"
#include "Support/World/Pickup/interact1_test_support.h"

// Links the descriptor below to the Placed calls that create victims; both must use the same
// number.
constexpr s32 BRTEST_VICTIM_TYPE = 67;

// Something the pain reaches (attribute 0x20): records the pain it gets.
class brtest_victim : public object
{
public:
    // Each call overwrites the source, radius and amount, so they describe the latest pain only,
    // while m_Hits counts every call.
    qbool OnPain(guid Source, const vector3*, f32 Radius, f32 Pain5, f32, s32, s32, s32) override
    {
        m_Hits++;
        m_Source = Source;
        m_Radius = Radius;
        m_Amount = Pain5;
        return TRUE;
    }
    s32 m_Hits = 0;
    guid m_Source = 0;
    f32 m_Radius = 0.0f;
    f32 m_Amount = 0.0f;
};
OBJECT_DESC(s_BrTestVictimDesc, BRTEST_VICTIM_TYPE, "BrTestVictim", brtest_victim, 0x20, FALSE);

class boulder_test : public i1_world
{
protected:
    // Builds a boulder through the level import instead of setting members. The geometry and
    // animation files are written first, then Extra is appended to the object's values. Returns
    // null when the import makes nothing, so callers assert on it.
    boulder_run* Boulder(std::vector<level_world1_value> Extra)
    {
        PutBox("boulder.rgeom");
        animw_group G = anim_test::Chain(2, "roll", 31, 30, true, [](s32 f) { return anim_test::KeyAt(static_cast<f32>(f)); });
        PutAnim("roll.anim", G);
        level_interact1_object O = level_Interact1Object("BoulderRun", 0x09, "Boulder", "boulder.rgeom", {0, 0, 0});
        O.Values.push_back(level_W1Text("AnimationResource", "roll.anim"));
        for (const level_world1_value& V : Extra)
            O.Values.push_back(V);
        const std::vector<guid> Made = ImportI1({O});
        return Made.empty() ? nullptr : Get<boulder_run>(Made[0]);
    }
    // Every entry names the same "roll" animation, so a test can follow the sequence only by its
    // index. For n = 2 the names are AnimationName0 and AnimationName1.
    static std::vector<level_world1_value> Names(s32 n, bool bContinuous, f32 Time)
    {
        std::vector<level_world1_value> V = {level_W1("NumberOfAnimations", {static_cast<f64>(n)}),
                                             level_W1("Continuous", {bContinuous ? 1.0 : 0.0}),
                                             level_W1("AnimationTime", {Time}), level_W1("TimerOffset", {0})};
        for (s32 i = 0; i < n; i++)
            V.push_back(level_W1Text("AnimationName" + std::to_string(i), "roll"));
        return V;
    }
    // Half is half the edge of a cube centred on the object: 10 gives a box 20 units wide around
    // At.
    object* Placed(s32 Type, const vector3& At, f32 Half)
    {
        object* p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(Type, 0));
        prop_query Q;
        Q.SetBBox(bbox(vector3(-Half, -Half, -Half), vector3(Half, Half, Half)));
        p->SetProperty("LocalBBox", Q);
        p->Move(At, TRUE);
        return p;
    }
};

TEST_F(boulder_test, SequencePlaysEachAnimationForItsTimeOnceOrInALoop)
{
    for (bool bContinuous : {false, true})
    {
        boulder_run* b = Boulder(Names(3, bContinuous, 1.0f));
        ASSERT_NE(b, nullptr);
        std::vector<s32> Seen;
        b->OnAdvanceLogic(0.1f); // offset 0: the first animation at the first step
        Seen.push_back(b->GetCurrentIndex());
        for (s32 Expiry = 0; Expiry < 4; Expiry++)
        {
            // Ten steps of 0.1 s use up the 1 s animation time, so each outer pass crosses one
            // expiry. With the first step's entry, Seen ends with five values.
            for (s32 i = 0; i < 10; i++)
                b->OnAdvanceLogic(0.1f);
            Seen.push_back(b->GetCurrentIndex());
        }
        if (bContinuous)
        {
            // The index wraps from 2 back to 0 and the sequence stays running.
            EXPECT_EQ(Seen, std::vector<s32>({0, 1, 2, 0, 1}));
            EXPECT_TRUE(b->IsRunning());
        }
        else
        {
            // After the last animation the index becomes -1 and stays there through the fourth
            // expiry.
            EXPECT_EQ(Seen, std::vector<s32>({0, 1, 2, -1, -1}));
            EXPECT_FALSE(b->IsRunning());
        }
        g_ObjMgr.DestroyObject(b->GetGuid());
    }
}

TEST_F(boulder_test, PlayerContactHurtsWhatTheRadiusReaches)
{
    // A 10 s animation cannot expire during the three steps below, so no change of animation
    // disturbs the pain check.
    boulder_run* b = Boulder(Names(1, true, 10.0f));
    ASSERT_NE(b, nullptr);
    const bbox Box = b->GetBBox();
    brtest_victim* pNear = static_cast<brtest_victim*>(Placed(BRTEST_VICTIM_TYPE, vector3(0, 0, 100), 10));
    brtest_victim* pFar = static_cast<brtest_victim*>(Placed(BRTEST_VICTIM_TYPE, vector3(0, 0, 2000), 10));
    object* pPlayer = Placed(W1TEST_PLAYER_TYPE, vector3(0, 0, 1000), 10);
    i1test_Log().pPlayer = pPlayer;
    b->OnAdvanceLogic(0.1f); // selects the animation: no pain on that step
    b->OnAdvanceLogic(0.1f);
    EXPECT_EQ(pNear->m_Hits, 0); // the player is not touched
    // The player's box touching the boulder's box is enough.
    pPlayer->Move(vector3(0, 0, Box.Max.z + 10.0f), TRUE);
    // The player's half extent is 10, so a centre at Box.Max.z + 10 puts its lower face exactly on
    // the boulder's upper face: contact without overlap.
    b->OnAdvanceLogic(0.1f);
    EXPECT_EQ(pNear->m_Hits, 1);
    EXPECT_EQ(pNear->m_Source, b->GetGuid());
    EXPECT_FLOAT_EQ(pNear->m_Radius, 150.0f);
    EXPECT_FLOAT_EQ(pNear->m_Amount, 1.0f);
    // At z = 2000 this victim is far outside the 150 radius, while the one at z = 100 is inside
    // it.
    EXPECT_EQ(pFar->m_Hits, 0);
}

TEST_F(boulder_test, TimerOffsetKeepsThePhaseOfARunningSequence)
{
    boulder_run* b = Boulder(Names(2, true, 15.0f));
    prop_query Q;
    Q.SetFloat(2.0f);
    ASSERT_TRUE(b->SetProperty("Timer Offset", Q));
    // The reset loads the countdown from the offset, here 2 s, and not from the 15 s animation
    // time.
    b->OnReset();
    EXPECT_FLOAT_EQ(b->GetCountdown(), 2.0f);
    b->OnAdvanceLogic(1.0f); // 1 s left
    Q.SetFloat(5.0f);
    // The lower-case spelling must reach the same property. Changing the offset of a running
    // sequence moves the countdown by old minus new instead of restarting it.
    ASSERT_TRUE(b->SetProperty("timer offset", Q));
    EXPECT_FLOAT_EQ(b->GetCountdown(), 13.0f); // 1 + 2 - 5 = -2, plus the animation time
    // The property takes a float only; an integer query is refused even though its value would
    // fit.
    Q.SetInt(5);
    EXPECT_FALSE(b->SetProperty("Timer Offset", Q));
}

TEST_F(boulder_test, LevelDataRoundTripsAndANegativeCountReadsAsNone)
{
    boulder_run* b = Boulder(Names(2, false, 4.0f));
    ASSERT_EQ(b->GetNames().size(), 2u);
    // Writes b out as level data and reads it into a second boulder, so the checks below cover
    // both directions.
    boulder_run* c = RoundTrip(b, "BoulderRun");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNames(), b->GetNames());
    EXPECT_FALSE(c->IsContinuous());
    EXPECT_FLOAT_EQ(c->GetAnimationTime(), 4.0f);

    // Only the count is given here, so the continuous mode met below comes from the boulder's
    // default.
    boulder_run* d = Boulder({level_W1("NumberOfAnimations", {-4})});
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->GetNames().empty());
    d->OnAdvanceLogic(0.1f); // continuous with no names: index 0, nothing to select
    EXPECT_EQ(d->GetCurrentIndex(), 0);
}

TEST_F(boulder_test, ShadowDecalSitsUnderTheBoulder)
{
    // The manager must be ready before the boulder is made, because the decal is already expected
    // right after the import.
    g_DecalMgr.Init();
    boulder_run* b = Boulder(Names(1, true, 10.0f));
    ASSERT_GE(b->GetShadowDecal(), 0);
    b->OnAdvanceLogic(0.1f);
    b->OnAdvanceLogic(0.1f);
    const decal* pDecal = g_DecalMgr.GetDecal(b->GetShadowDecal());
    ASSERT_NE(pDecal, nullptr);
    EXPECT_TRUE(pDecal->bVisible);
    // Destroying the boulder must give its decal back; this is checked before Kill, while the
    // manager's count still means something.
    g_ObjMgr.DestroyObject(b->GetGuid());
    EXPECT_EQ(g_DecalMgr.GetInUse(), 0);
    g_DecalMgr.Kill();
}
