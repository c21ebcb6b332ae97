// The actions on characters' AI, Spawn_NPC and Move_Object on real NPCs of
// the mind scene (their states record resets and exits).
#include "../mind_scene.h"
#include "action_props.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/NPC/AI/Actions/AICharacterActions.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "q_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr s32 AICHTEST_PROP_TYPE = 63;

// A placed object that keeps the rotation it was turned to.
class aichtest_prop : public object
{
public:
    // A call without a rotation is still counted, but the last rotation is kept.
    void OnRotate(const radian3* p) override
    {
        if (p)
            m_Turned = *p;
        m_Turns++;
    }
    // Starts at values no test expects, so a turn that did not happen shows up in the checks.
    radian3 m_Turned = radian3(9, 9, 9);
    // Tells "not turned" apart from "turned to the same rotation again".
    s32 m_Turns = 0;
};
// One descriptor, made at the first call and kept for the rest of the process, so the reference
// handed to the scene stays valid from test to test.
object_desc& aichtest_PropDesc()
{
    static object_desc s_Desc(AICHTEST_PROP_TYPE, "AICharTestProp", obj_CreateInstance<aichtest_prop>, 0x1,
                              static_cast<s32>(sizeof(aichtest_prop)), FALSE);
    return s_Desc;
}

// Each test gets its own scene with the prop type registered before its body runs. The tests set
// up an action's members directly or through its property paths, execute it, and read the effect
// from the NPC, the prop or the log.
class aichar_test : public ::testing::Test
{
protected:
    void SetUp() override { Scene.StandIn(aichtest_PropDesc()); }
    // Makes a volume at a chosen guid, so that actions can refer to it. The same point goes to the
    // dimensions and to the move, which keeps the box and the object's position together.
    volume* Volume(guid g, const vector3& At)
    {
        volume* p = static_cast<volume*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(VOLUME_TYPE_ID, g)));
        p->SetDimensions(At, 100.0f, 100.0f, 100.0f);
        p->Move(At, TRUE);
        return p;
    }
    mind_scene Scene;
};

TEST_F(aichar_test, SetTeamAndConversationReachTheirCharacterOnly)
{
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    aichtest_prop* pProp = static_cast<aichtest_prop*>(
        g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(AICHTEST_PROP_TYPE, 0x77)));
    ASSERT_TRUE(p && pProp);
    // A target other than 0 is needed for the check that team 0 clears it to mean anything.
    p->SetTargetGuid(0x1234);
    p->OnObjectDeactivate(); // a deactivated character is acted on all the same

    ActionSetTeam Team(0);
    Team.m_Character = MIND_NPC_GUID;
    Team.m_Team = 0;
    Team.Execute();
    EXPECT_EQ(p->GetTeam(), 0);
    EXPECT_EQ(p->GetStateController()->GetOwnTargetGuid(), 0u) << "team 0 clears the target";
    Team.m_Team = 3;
    Team.Execute();
    EXPECT_EQ(p->GetTeam(), 3);
    // The guid belongs to a real object, so this covers an object of the wrong type, not a missing
    // one.
    Team.m_Character = 0x77; // not a character: nothing, no crash
    Team.Execute();

    // The number given to an action is its index, which is also part of its property paths. That
    // is why the listing below is searched with index 1.
    ActionSetConversation Talk(1);
    Talk.m_Character = MIND_NPC_GUID;
    ASSERT_TRUE(aiprops_Set(Talk, "Conversation Name", aiprops_Text("Greeting", PROP_TYPE_STRING)));
    Talk.Execute();
    EXPECT_STREQ(p->GetStateController()->GetTriggeredConversation().Get(), "Greeting");
    Talk.m_Conversation = "NONE";
    EXPECT_TRUE(Talk.ValidData()) << "withdrawing the offer is valid data";
    Talk.Execute();
    EXPECT_STREQ(p->GetStateController()->GetTriggeredConversation().Get(), "NONE");
    // Its choices come from the conversations ("NONE" alone without any).
    prop_enum List;
    Talk.EnumerateProperties(List);
    const s32 i = List.Find(aiprops_Path(1, "Conversation Name").c_str());
    ASSERT_GE(i, 0);
    EXPECT_EQ(List[i].Kind, PROP_TYPE_ENUM_BY_NAME);
}

TEST_F(aichar_test, GoalListResumesAndNamesOnlyTheExactState)
{
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    ASSERT_NE(p, nullptr);
    StateController* pSC = p->GetStateController();
    ActionSetGoalList A(0);
    A.m_Character = MIND_NPC_GUID;
    EXPECT_FALSE(A.ValidData()) << "state name NONE";

    // Suspended by hand, so that the cleared flag afterwards can be put down to the action.
    pSC->SetFlags(SC_FLAG_SUSPENDED);
    A.Execute();
    EXPECT_FALSE(pSC->GetFlags() & SC_FLAG_SUSPENDED) << "executed anyway it only resumes";

    A.m_StateName = "idle"; // another case names no state
    A.m_GoalListName = "Patrol";
    A.Execute();
    EXPECT_STRNE(mind_scene::State(p, "Idle")->GetGoalListName().Get(), "Patrol");
    A.m_StateName = "Attack"; // not the current state: it gets the list all the same
    A.Execute();
    EXPECT_STREQ(mind_scene::State(p, "Attack")->GetGoalListName().Get(), "Patrol");

    // The hidden state type: 1 names the idle state, other values change nothing.
    EXPECT_TRUE(aiprops_Set(A, "AIState", aiprops_Int(2)));
    // The write of 2 was accepted as a known property of a fitting kind, yet the name stays. A
    // text is refused outright further down.
    EXPECT_STREQ(A.m_StateName.Get(), "Attack");
    EXPECT_TRUE(aiprops_Set(A, "AIState", aiprops_Int(1, PROP_TYPE_ENUM)));
    EXPECT_STREQ(A.m_StateName.Get(), "Idle");
    EXPECT_FALSE(aiprops_Set(A, "AIState", aiprops_Text("Idle")));

    // The override drops the physical action a cinema started.
    PhysController* pPC = p->GetPhysController();
    pPC->PlayAnim(pPC->GetAnimInfoFromName("Angry"));
    // Makes sure the animation is really pending, or the last check would pass without the
    // override doing anything.
    ASSERT_EQ(pPC->GetDesiredPhysState(), PHYS_PLAYANIM);
    A.m_bOverrideCinematicAnim = TRUE;
    A.Execute();
    EXPECT_NE(pPC->GetDesiredPhysState(), PHYS_PLAYANIM);
}

TEST_F(aichar_test, SetStateExitsAndResetsEvenTheCurrentState)
{
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    ASSERT_NE(p, nullptr);
    // The NPC is put in its idle state first, so that the action below asks for the state it is
    // already in.
    mind_scene::Enter(p, STATE_IDLE);
    ActionSetState A(0);
    EXPECT_FALSE(aiprops_Set(A, "NPC", aiprops_Text("x"))) << "a text is no reference";
    ASSERT_TRUE(aiprops_Set(A, "NPC", aiprops_Guid(MIND_NPC_GUID, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)));
    ASSERT_TRUE(aiprops_Set(A, "State", aiprops_Text("Idle")));
    EXPECT_TRUE(A.ValidData());
    mind_Log().clear();
    A.Execute();
    // The whole log is compared, so the order counts, exit before reset, and nothing else may be
    // logged.
    EXPECT_EQ(mind_Log(), (std::vector<std::string>{"exit Idle", "reset Idle"}));
    mind_Log().clear();
    A.m_StateName = "Sleeping"; // no such state: nothing changes
    A.Execute();
    EXPECT_TRUE(mind_Log().empty());
    EXPECT_EQ(p->GetStateController()->GetCurrentState(), mind_scene::State(p, "Idle"));
    A.m_StateName = "Attack";
    A.Execute();
    EXPECT_EQ(p->GetStateController()->GetCurrentState(), mind_scene::State(p, "Attack"));

    // Without its NPC the choices are "NONE" alone.
    A.m_NPC = 0x999;
    prop_enum List;
    A.EnumerateProperties(List);
    const s32 i = List.Find(aiprops_Path(0, "State").c_str());
    ASSERT_GE(i, 0);
    // IntMax holds the number of choices here: one entry, "NONE", gives 1. The asserts protect the
    // pointer and the index used after them.
    ASSERT_EQ(List[i].IntMax, 1);
    ASSERT_NE(List[i].pChoices, nullptr);
    ASSERT_EQ(List[i].pChoices->GetCount(), 1);
    EXPECT_STREQ((*List[i].pChoices)[0].Get(), "NONE");
    prop_query Q;
    ASSERT_TRUE(A.GetProperty(&Q, aiprops_Path(0, "NPC").c_str()));
    // The reference keeps its kind even though no object has the guid 0x999.
    EXPECT_EQ(Q.Kind, PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES);
}

TEST_F(aichar_test, IdleAnimRetypesTheSharedSetOfEveryNPCOfTheType)
{
    // The action names only the first of these three. The other two are there to show that the
    // change goes through the animation set they share.
    NPCObject* a = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    NPCObject* b = Scene.Npc("Goblin Guard", vector3(100, 0, 0));
    NPCObject* c = Scene.Npc("Goblin Guard", vector3(200, 0, 0));
    ASSERT_TRUE(a && b && c);
    ActionSetIdleAnim A(0);
    A.m_NPC = MIND_NPC_GUID;
    A.m_IdleAnim = "Howl"; // the type lacks it: nothing changes
    A.Execute();
    EXPECT_STREQ(a->GetPhysController()->GetAnimInfoFromType(NPCANIM_IDLE, 0, -1)->m_Name, "Idle");
    A.m_IdleAnim = "Angry";
    A.Execute();
    for (NPCObject* p : {a, b, c})
    {
        NPCAnimInfo* pIdle = p->GetPhysController()->GetAnimInfoFromType(NPCANIM_IDLE, 0, -1);
        ASSERT_NE(pIdle, nullptr);
        EXPECT_STREQ(pIdle->m_Name, "Angry");
        // The former idle animation is given another type, so a lookup by the idle type finds the
        // new one and no longer the old.
        EXPECT_EQ(p->GetPhysController()->GetAnimInfoFromName("Idle")->m_AnimType, NPCANIM_SPECIAL);
    }
    EXPECT_STREQ(a->GetPhysController()->GetIdleAnimName().Get(), "Angry");
    // The choices: the creature's animations, then "NO ANIM".
    prop_enum List;
    A.EnumerateProperties(List);
    const s32 i = List.Find(aiprops_Path(0, "IdleAnim").c_str());
    ASSERT_GE(i, 0);
    // The last choice is "NO ANIM", which leaves 14 animations for the creature in this scene.
    // Adding one to the scene's set changes this number.
    EXPECT_EQ(List[i].IntMax, 15);
}

TEST_F(aichar_test, SpawnRevivesAParkedNPCAtItsVolumeFacingTheOther)
{
    // Parked far below the world and then left without health, as an NPC waiting to be spawned.
    // The second one is merely hurt, with a health of 1, and gets no location.
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, -90000, 0), MIND_NPC_GUID);
    NPCObject* q = Scene.Npc("Goblin Guard", vector3(500, 0, 0));
    ASSERT_TRUE(p && q);
    p->SetHealth(0.0f);
    q->SetHealth(1.0f);
    Volume(0x47, vector3(300, 0, 400));
    Volume(0x48, vector3(300, 200, 400)); // straight above the location

    ActionSpawnNPC A(0);
    EXPECT_FALSE(A.ValidData()) << "no spawns";
    // The names without a number fill spawn 0, made on the way, and say so.
    EXPECT_TRUE(aiprops_Set(A, "NPC", aiprops_Guid(MIND_NPC_GUID)));
    EXPECT_TRUE(aiprops_Set(A, "Location", aiprops_Guid(0x47)));
    EXPECT_TRUE(aiprops_Set(A, "Facing", aiprops_Guid(0x48)));
    EXPECT_TRUE(aiprops_Set(A, "Animation", aiprops_Text("Angry", PROP_TYPE_STRING)));
    // Four writes without a number made one spawn, not four: the first created spawn 0 and the
    // others filled it.
    ASSERT_EQ(A.GetSpawnCount(), 1);
    ASSERT_TRUE(aiprops_Set(A, "SpawnCount", aiprops_Int(2)));
    ASSERT_TRUE(aiprops_Set(A, "Spawn 1\\NPC", aiprops_Guid(q->GetGuid())));
    ASSERT_TRUE(aiprops_Set(A, "Spawn 1\\Animation", aiprops_Text("NO ANIM")));
    // Invalid data does not stop Execute: the spawn without a location is still carried out below,
    // as far as it goes.
    EXPECT_FALSE(A.ValidData()) << "spawn 1 has no location";
    EXPECT_TRUE(A.UsesObject(0x48));

    A.Execute();
    EXPECT_EQ(p->GetHealth(), p->GetMaxHealth());
    EXPECT_EQ(q->GetHealth(), q->GetMaxHealth()) << "revived where it stands";
    // The move is requested, not yet done, so the target and the pending flag are checked instead
    // of the position.
    EXPECT_EQ(p->GetMoveTarget(), vector3(300, 0, 400));
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_MOVE_PENDING);
    EXPECT_FALSE(q->GetControlFlags() & NPC_CF_MOVE_PENDING);
    // The initial position moves along with the spawn, so it no longer points at the parking
    // place.
    EXPECT_EQ(p->GetInitialPosition(), vector3(300, 0, 400));
    // Location and facing differ in height alone, 0 against 200, so there is no horizontal
    // direction to take a heading from.
    EXPECT_NEAR(p->GetYaw(), 0.0f, 1e-6f) << "the heading toward a volume straight above is 0";
    EXPECT_EQ(p->GetPhysController()->GetDesiredPhysState(), PHYS_PLAYANIM);
    EXPECT_STREQ(p->GetPhysController()->GetPendingAnim()->m_Name, "Angry");
    EXPECT_NE(q->GetPhysController()->GetDesiredPhysState(), PHYS_PLAYANIM) << "NO ANIM plays nothing";

    // Fewer spawns drop the last ones; their paths go to the base.
    ASSERT_TRUE(aiprops_Set(A, "SpawnCount", aiprops_Int(3)));
    ASSERT_TRUE(aiprops_Set(A, "SpawnCount", aiprops_Int(1)));
    EXPECT_EQ(A.GetSpawnCount(), 1);
    prop_query Q;
    // The count went from 3 to 1, so spawn 2 is gone: the read fails and leaves the query without
    // a kind.
    EXPECT_FALSE(A.GetProperty(&Q, aiprops_Path(0, "Spawn 2\\NPC").c_str()));
    EXPECT_EQ(Q.Kind, PROP_TYPE_NONE);
    // Names without a number create spawn 0 when needed, but a numbered path past the count
    // creates nothing and is refused.
    EXPECT_FALSE(aiprops_Set(A, "Spawn 1\\NPC", aiprops_Guid(1)));
    // A negative count is accepted as a write and taken as 0.
    ASSERT_TRUE(aiprops_Set(A, "SpawnCount", aiprops_Int(-4)));
    EXPECT_EQ(A.GetSpawnCount(), 0);

    // Without its NPC a spawn's animation choices are "NONE" alone.
    ASSERT_TRUE(aiprops_Set(A, "SpawnCount", aiprops_Int(1)));
    prop_enum List;
    A.EnumerateProperties(List);
    const s32 i = List.Find(aiprops_Path(0, "Spawn 0\\Animation").c_str());
    ASSERT_GE(i, 0);
    EXPECT_EQ(List[i].IntMax, 1);
    EXPECT_GE(List.Find(aiprops_Path(0, "Spawn 0").c_str()), 0);
}

TEST_F(aichar_test, MoveObjectPlacesAndTurnsAnActiveObjectOnly)
{
    aichtest_prop* p = static_cast<aichtest_prop*>(
        g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(AICHTEST_PROP_TYPE, 0x77)));
    ASSERT_NE(p, nullptr);
    p->Move(vector3(0, 0, 0), TRUE);
    Volume(0x47, vector3(100, 0, 50));
    Volume(0x48, vector3(100, 300, 50)); // straight above the destination
    Volume(0x49, vector3(100, 0, 150));  // level with it, toward +z

    ActionMoveObject A(0);
    A.m_Object = 0x77;
    A.m_Volume = 0x47;
    A.m_Facing = 0x48;
    EXPECT_TRUE(A.ValidData());
    // The camera follows the object that is about to be moved. With its flags at 0, whatever is
    // set afterwards comes from the action.
    g_CameraMgr.m_TargetGuid = 0x77;
    g_CameraMgr.m_Flags = 0;
    A.Execute();
    EXPECT_EQ(p->GetPosition(), vector3(100, 0, 50));
    EXPECT_NEAR(p->m_Turned.Yaw, 0.0f, 1e-6f);
    // From (100, 0, 50) to (100, 300, 50) the direction is straight up, which is a pitch of minus
    // a quarter turn: looking up is negative. The yaw has no direction to go by and stays 0.
    EXPECT_NEAR(p->m_Turned.Pitch, -Q_HALF_PI, 1e-5f);
    EXPECT_EQ(p->m_Turned.Roll, 0.0f);
    EXPECT_EQ(g_CameraMgr.m_Flags, static_cast<u32>(CAMERA_FLAG_POP)) << "one snap, not a cut at every hand-over";
    A.m_Facing = 0x49;
    A.Execute();
    // The facing volume at (100, 0, 150) is level with the object, so the pitch comes back to 0.
    EXPECT_NEAR(p->m_Turned.Pitch, 0.0f, 1e-6f);

    // Deactivated: neither moved nor turned.
    A.m_Volume = 0x49;
    p->OnObjectDeactivate();
    // Taken before the call, since the rotation alone could not show a turn to the same angles.
    const s32 Turns = p->m_Turns;
    A.Execute();
    EXPECT_EQ(p->GetPosition(), vector3(100, 0, 50));
    EXPECT_EQ(p->m_Turns, Turns);
    // The camera manager is global and outlives this test, so it must not go on following the
    // prop.
    g_CameraMgr.m_TargetGuid = 0;

    // The shared type choice: back to 18 when another action is made; a
    // selection outside the list offers no restriction.
    prop_enum List;
    A.EnumerateProperties(List);
    EXPECT_TRUE(aiprops_Set(A, "WorldObject Type", aiprops_Int(3, PROP_TYPE_ENUM)));
    EXPECT_FALSE(aiprops_Set(A, "WorldObject Type", aiprops_Text("3", PROP_TYPE_STRING)));
    // Making this second action is what resets the choice: the 3 written through the first action
    // reads back as 18, because the two share one value.
    ActionMoveObject B(1);
    prop_query Q;
    ASSERT_TRUE(A.GetProperty(&Q, aiprops_Path(0, "WorldObject Type").c_str()));
    EXPECT_EQ(Q.Data.Int, 18);
    // The write is accepted however far out of range it is. It takes effect in the listing, where
    // the first option bit stays clear.
    EXPECT_TRUE(aiprops_Set(B, "WorldObject Type", aiprops_Int(100000)));
    prop_enum Far;
    B.EnumerateProperties(Far);
    const s32 i = Far.Find(aiprops_Path(1, "WorldObject").c_str());
    ASSERT_GE(i, 0);
    EXPECT_EQ(Far[i].Option & 1u, 0u);
}

TEST_F(aichar_test, MoveObjectSettlesAnNPCInTheMiddleOfAnAnimation)
{
    NPCObject* p = Scene.Npc("Goblin Guard", vector3(0, 0, 0), MIND_NPC_GUID);
    ASSERT_NE(p, nullptr);
    Volume(0x47, vector3(400, 0, 0));
    // Puts the NPC in the state of an animation that would return it to its old position when it
    // ends, which would undo the move.
    p->GetPhysController()->m_Flags |= PHYS_FLAG_RESTORE_POS;
    // Starts from 0, so that the 2 read at the end must come from the action.
    p->SetPolyCacheCountdown(0);
    ActionMoveObject A(0);
    A.m_Object = MIND_NPC_GUID;
    A.m_Volume = 0x47;
    A.Execute();
    EXPECT_FALSE(p->GetPhysController()->m_Flags & PHYS_FLAG_RESTORE_POS) << "the animation does not put it back";
    EXPECT_EQ(p->GetPolyCacheCountdown(), 2);
}
} // namespace
