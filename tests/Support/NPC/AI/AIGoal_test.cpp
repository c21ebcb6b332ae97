// Goals, the goal cache, goal lists and goal-list sets.
#include "npc_scene.h"

#include "Support/NPC/AI/GoalList.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_random.h"
#include "test_support.h"

#include <cstring>

// Checks goals from the bottom up: scratch goals lent by a cache, the validity and editor
// properties of single goals, the weighted choice among named lists, and a list that owns an entry
// per goal. No NPC is needed, so validity is asked with a null one. The cache hands out its two
// goals of a kind in turn and resets them as it does, so a borrowed goal holds its values only
// until the second request after it.
TEST(AIGoalCache, LendsTwoScratchGoalsPerKindAlternately)
{
    AIGoalCache Cache;
    GoalAction* p1 = static_cast<GoalAction*>(Cache.GetGoal(AIGOAL_ACTION));
    p1->m_AnimType = NPCANIM_BLOCK;
    p1->m_PlayTime = 2.0f;
    p1->m_ActionName = "Swing";
    GoalAction* p2 = static_cast<GoalAction*>(Cache.GetGoal(AIGOAL_ACTION));
    GoalAction* p3 = static_cast<GoalAction*>(Cache.GetGoal(AIGOAL_ACTION));
    EXPECT_NE(p1, p2);
    EXPECT_EQ(p1, p3);
    // Reset again on the third request: the animation type survives it.
    EXPECT_EQ(p3->m_PlayTime, 0.0f);
    EXPECT_TRUE(p3->m_ActionName.IsEmpty());
    EXPECT_EQ(p3->m_AnimType, NPCANIM_BLOCK);
    // Kinds run from 0 to 3, so 4 and -1 are the nearest values outside.
    EXPECT_EQ(Cache.GetGoal(4), nullptr);
    EXPECT_EQ(Cache.GetGoal(-1), nullptr);
    for (s32 k = 0; k < AIGOAL_KIND_COUNT; k++)
        EXPECT_EQ(Cache.GetGoal(k)->GetType(), k);

    // A reused go-to keeps its strafe bit and gets look-ahead on, lock off, WALK.
    GoalGotoTarget* pGo = static_cast<GoalGotoTarget*>(Cache.GetGoal(AIGOAL_GOTO_TARGET));
    pGo->m_GotoFlags = GOTO_FLAG_LOCK | GOTO_FLAG_STRAFE;
    pGo->m_AnimType = NPCANIM_RUN;
    // Takes the other goal of the pair, so that the next request comes back to pGo.
    Cache.GetGoal(AIGOAL_GOTO_TARGET);
    ASSERT_EQ(Cache.GetGoal(AIGOAL_GOTO_TARGET), pGo);
    EXPECT_EQ(pGo->m_GotoFlags, GOTO_FLAG_LOOKAHEAD | GOTO_FLAG_STRAFE);
    EXPECT_EQ(pGo->m_AnimType, NPCANIM_WALK);
}

TEST(AIGoalCache, PoolsLiveWhileAnyCacheDoes)
{
    // Counts are compared with the starting value, as caches alive elsewhere would also be
    // included.
    const s32 Before = AIGoalCache::GetLiveCount();
    {
        AIGoalCache A;
        AIGoalCache B;
        EXPECT_EQ(AIGoalCache::GetLiveCount(), Before + 2);
        // Different caches never share a scratch goal.
        EXPECT_NE(A.GetGoal(AIGOAL_FACE), B.GetGoal(AIGOAL_FACE));
    }
    EXPECT_EQ(AIGoalCache::GetLiveCount(), Before);
}

TEST(AIGoal, SendMessageAndValidity)
{
    // A new message goal starts as target-spotted, but Reset sets it to none, which makes it
    // invalid; the two starting states differ.
    GoalSendMessage Msg;
    EXPECT_EQ(Msg.m_MessageType, GOAL_MESSAGE_TARGET_SPOTTED);
    EXPECT_TRUE(Msg.IsValid(nullptr));
    Msg.Reset();
    EXPECT_EQ(Msg.m_MessageType, GOAL_MESSAGE_NONE);
    EXPECT_FALSE(Msg.IsValid(nullptr));
    GoalFace Face;
    EXPECT_FALSE(Face.IsValid(nullptr));
    // A target id of 0 means no target, so any other id is enough here.
    Face.m_TargetGuid = 5;
    EXPECT_TRUE(Face.IsValid(nullptr));
    GoalAction Act;
    EXPECT_FALSE(Act.IsValid(nullptr)); // no type and no animation of its name
    Act.m_AnimType = NPCANIM_ATTACK;
    EXPECT_TRUE(Act.IsValid(nullptr));
    EXPECT_EQ(aigoal_Create(4), nullptr);
    EXPECT_EQ(Face.GetFlags() & AIGOAL_FLAG_COLLISION, AIGOAL_FLAG_COLLISION);
}

TEST(AIGoal, EditorProperties)
{
    AIGoal::InitStatics();
    GoalGotoTarget Go;
    prop_query Q;
    struct row
    {
        const char* pName;
        s32 Kind;
        s32 Int;
        bool bTaken;
        s32 AnimType;
    };
    // All rows act on the same goal, so AnimType is the running result. Speed 3 gives RUN and 4
    // gives ALERT_WALK; 9 is taken but changes nothing. A float, or a path naming goal 3 when the
    // call says goal 2, is refused.
    const row Rows[] = {
        {"AI Tweaks\\Goal List 1\\Goal 2\\Speed", PROP_TYPE_INT, 3, true, NPCANIM_RUN},
        {"AI Tweaks\\Goal List 1\\Goal 2\\Speed", PROP_TYPE_INT, 4, true, NPCANIM_ALERT_WALK},
        {"AI Tweaks\\Goal List 1\\Goal 2\\Speed", PROP_TYPE_INT, 9, true, NPCANIM_ALERT_WALK},
        {"AI Tweaks\\Goal List 1\\Goal 2\\Speed", PROP_TYPE_FLOAT, 1, false, NPCANIM_ALERT_WALK},
        {"AI Tweaks\\Goal List 1\\Goal 3\\Speed", PROP_TYPE_INT, 1, false, NPCANIM_ALERT_WALK},
        {"AI Tweaks\\Goal List 1\\Goal 2\\AnimType", PROP_TYPE_INT, NPCANIM_JOG, true, NPCANIM_JOG},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        prop_query V;
        V.Kind = R.Kind;
        V.Data.Int = R.Int;
        EXPECT_EQ(Go.SetProperty(R.pName, V, 1, 2) != 0, R.bTaken);
        EXPECT_EQ(Go.m_AnimType, R.AnimType);
    }
    ASSERT_TRUE(Go.GetProperty(&Q, "AI Tweaks\\Goal List 1\\Goal 2\\AnimType", 1, 2));
    // The type was set as a number but is read back as its name.
    EXPECT_STREQ(Q.Data.Text, "JOG");
    prop_query B;
    B.SetBool(TRUE);
    // The path is matched as text, so its spelling must stay equal to the one the goal uses.
    EXPECT_TRUE(Go.SetProperty("AI Tweaks\\Goal List 1\\Goal 2\\Must Suceed", B, 1, 2));
    EXPECT_TRUE(Go.MustSucceed());
    prop_enum List;
    Go.EnumerateProperties(List, 1, 2);
    EXPECT_GE(List.Find("AI Tweaks\\Goal List 1\\Goal 2\\Lookahead"), 0);
    // This switch is global: it is put back right after the listing, or later tests would list
    // only saved properties.
    prop_SetSavedOnly(TRUE);
    prop_enum Saved;
    Go.EnumerateProperties(Saved, 1, 2);
    prop_SetSavedOnly(FALSE);
    EXPECT_EQ(Saved.GetCount(), 0);
}

// Each set is drawn from 50 times, with a fixed seed so that a failure can be repeated. Entry i is
// named L followed by i, which ties a drawn name to its weight.
TEST(GoalListSet, ChoosesByWeight)
{
    struct row
    {
        const char* pName;
        std::vector<s32> Weights;
        const char* pAlways; // the name every draw gives, or NULL when it varies
    };
    const row Rows[] = {
        {"100 and 0 give the first", {100, 0}, "L0"},
        {"0 and 100 give the second", {0, 100}, "L1"},
        {"empty set", {}, "NONE"},
        {"huge weights do not overflow", {0x7FFFFFFF, 0x7FFFFFFF, 0}, nullptr},
        {"negative weights keep a range", {-50, -50}, "L0"},
    };
    q_srand(99);
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        GoalListSet Set;
        for (size_t i = 0; i < R.Weights.size(); i++)
        {
            goal_list_set_entry* p = Set.AddEntry();
            p->Weight = R.Weights[i];
            p->GoalListName = dumkin_test::Numbered("L", static_cast<long long>(i)).c_str();
        }
        for (s32 k = 0; k < 50; k++)
        {
            const qstring Name = Set.ChooseGoalList();
            // Where the result may vary, the row only checks that each draw returns.
            if (R.pAlways)
            {
                EXPECT_STREQ(Name.Get(), R.pAlways);
            }
        }
    }
}

TEST(GoalList, EntriesCollisionAndTypes)
{
    GoalList L;
    EXPECT_STREQ(L.GetName(), "Enter List Name");
    EXPECT_EQ(L.m_Flags, GOALLIST_COLLISION | GOALLIST_RESTART);
    L.SetName(std::string(70, 'n').c_str());
    // Names are cut to 63 characters, whatever length is passed.
    EXPECT_EQ(std::strlen(L.GetName()), 63u);
    L.AddEntry(AIGOAL_FACE);
    // An unknown kind still adds an entry, but one without a goal, so code walking a list must
    // expect null goals. SetEntryType treats the same 7 differently and makes a goal.
    goal_list_entry* pOdd = L.AddEntry(7);
    EXPECT_EQ(pOdd->pGoal, nullptr);
    EXPECT_EQ(pOdd->GoalType, GOALLIST_NO_GOAL);
    L.SetEntryType(1, 7); // above 3 counts as a message goal
    ASSERT_NE(L.GetGoal(1), nullptr);
    EXPECT_EQ(L.GetGoal(1)->GetType(), AIGOAL_SEND_MESSAGE);
    // Turning collision off for the list also clears the flag on goals already in it.
    L.SetCollision(FALSE);
    EXPECT_EQ(L.GetGoal(0)->GetFlags() & AIGOAL_FLAG_COLLISION, 0u);
    EXPECT_EQ(L.GetGoal(1)->GetFlags() & AIGOAL_FLAG_COLLISION, 0u);
    // Growing from 2 to 4 adds entries without goals; shrinking to 1 drops the tail, and asking
    // for a dropped entry gives null.
    L.SetGoalCount(4);
    EXPECT_EQ(L.GetGoalCount(), 4);
    EXPECT_EQ(L.GetGoal(3), nullptr);
    L.SetGoalCount(1);
    EXPECT_EQ(L.GetGoalCount(), 1);
    EXPECT_EQ(L.GetEntry(1), nullptr);
}
