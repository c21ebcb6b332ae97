// The NPC's level record (four records, goal lists and AI settings), its
// properties with the save-state capture, and its messages.
#include "Support/NPC/AI/npc_scene.h"
#include "Support/NPC/AI/phys_scene.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_plus.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>

namespace
{
// Tests that need several NPCs add small offsets to this base, so each object in a scene has its
// own GUID.
constexpr guid NPCIMP_GUID = 0x0000100300000001ull;

// Writes the NPCs as one layer and imports each through the layer's reader.
std::vector<NPCObject*> npcimp_Import(npc_scene& Scene, const std::vector<level_npc>& NPCs)
{
    // The objects go through a real file: the fixture is written to the scene's folder as
    // Town.export and opened again with the binary reader, so the tests cover the record format as
    // well as OnImport.
    level_fixture Level;
    level_fixture_layer Layer;
    Layer.Name = "Town";
    for (const level_npc& N : NPCs)
        Layer.Objects.push_back(level_Npc(N));
    // A table of another type behind the NPCs shows where the reader stops. If an import read one
    // record too few or too many, the next header would not be Marker.
    Layer.Objects.push_back({"Marker", 0x99, {level_FieldInt("Last", 1)}, {}});
    Level.Layers.push_back(Layer);
    std::string Error;
    const std::string Folder = Scene.Dir().File("level");
    std::filesystem::create_directories(Folder);
    EXPECT_TRUE(level_FixtureWrite(Level, Folder, Error)) << Error;
    std::vector<NPCObject*> Out;
    bin_in In;
    EXPECT_TRUE(In.OpenFile((Folder + "/Town.export").c_str()));
    // The result stays empty here, so a caller's ASSERT on its size ends the test before it
    // indexes the list.
    if (!In.ReadHeader())
        return Out;
    EXPECT_STREQ(In.GetHeaderName(), "NPC");
    const s32 Count = In.GetHeaderValue();
    // ReadFields loads only the NPC's own record; OnImport reads the controller records behind it.
    // The next pass therefore starts at the next NPC.
    for (s32 i = 0; i < Count && In.ReadFields(); i++)
    {
        // Records come back in the order they were written, so index i finds the GUID that belongs
        // to this record.
        NPCObject* p = Scene.MakeNPC(NPCs[static_cast<size_t>(i)].Guid);
        p->OnImport(In);
        // PostLoad has to follow OnImport, because it validates what the record has set.
        p->PostLoad();
        Out.push_back(p);
    }
    // The reader stands at the next table: nothing of the NPCs' records is left over.
    EXPECT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Marker");
    return Out;
}

// The smallest record the tests start from. It gives no team, hit points or courage, so those come
// from the creature's files unless a test adds fields. A test that assigns SenseFields replaces
// the ObjectFlags entry set here.
level_npc npcimp_Guard(guid Guid, f64 x, f64 y, f64 z)
{
    level_npc N;
    N.Guid = Guid;
    N.CreatureType = "Goblin Guard";
    N.Position[0] = x;
    N.Position[1] = y;
    N.Position[2] = z;
    N.Name = "Guard";
    N.SenseFields = {level_FieldInt("ObjectFlags", 1)}; // objects keep their names with flag 0x01
    return N;
}

// Builds a property value of one kind. The integer argument fills both Int and Bool, so
// npcimp_Value(PROP_TYPE_BOOL, 0, 1) means true; Kind tells which member counts.
prop_query npcimp_Value(s32 Kind, f32 f = 0.0f, s32 i = 0, const char* pText = "")
{
    prop_query Q;
    Q.Kind = Kind;
    Q.Data.Float = f;
    Q.Data.Int = i;
    Q.Data.Bool = i;
    // Copying at most PROP_TEXT_SIZE - 1 characters keeps the last byte free for the terminator.
    q_strncpy(Q.Data.Text, pText, PROP_TEXT_SIZE - 1);
    return Q;
}
} // namespace

// The import adds 1 to the height and then holds each coordinate to -100000..100000. The order
// shows in the rows: 200000 ends at exactly 100000, where clamping first would give 100001, and
// -300000 ends at -100000 rather than -99999.
TEST(NPCImport, PositionIsRaisedAndClamped)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    struct row
    {
        f64 In[3];
        f32 Out[3];
    };
    // The first two rows pass the limits in height, the third only shows the raise (5 becomes 6),
    // and the last passes them in x and z while its height goes from 0 to 1.
    const row Rows[] = {{{0, 200000, 0}, {0, 100000, 0}},
                        {{0, -300000, 0}, {0, -100000, 0}},
                        {{5, 5, 5}, {5, 6, 5}},
                        {{-250000, 0, 250000}, {-100000, 1, 100000}}};
    std::vector<level_npc> NPCs;
    for (size_t i = 0; i < 4; i++)
        NPCs.push_back(npcimp_Guard(NPCIMP_GUID + i, Rows[i].In[0], Rows[i].In[1], Rows[i].In[2]));
    std::vector<NPCObject*> P = npcimp_Import(Scene, NPCs);
    ASSERT_EQ(P.size(), 4u);
    for (size_t i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(P[i]->GetPosition().x, Rows[i].Out[0]);
        EXPECT_EQ(P[i]->GetPosition().y, Rows[i].Out[1]);
        EXPECT_EQ(P[i]->GetPosition().z, Rows[i].Out[2]);
        // The initial position must hold the corrected height too, not the one in the record.
        EXPECT_EQ(P[i]->GetInitialPosition().y, Rows[i].Out[1]);
        // 27 is the index that the name "Goblin Guard" resolves to; other tests here use the
        // number directly.
        EXPECT_EQ(P[i]->GetCreatureType(), 27);
        EXPECT_STREQ(P[i]->GetName(), "Guard");
    }
}

// Each field set here differs from what the NPC would otherwise have, so a key that is not read
// shows up as a failed check. DO_RENDER and EvadePercent are left out of the record on purpose, to
// show that missing keys change nothing.
TEST(NPCImport, RecordFieldsPropsAndFlags)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    level_npc N = npcimp_Guard(NPCIMP_GUID, 10, 0, 10);
    N.Fields = {level_FieldInt("DoShadow", 0),          level_FieldInt("Sleeps", 0),
                level_FieldInt("RootToPosition", 1),    level_FieldInt("Team", 3),
                level_FieldFloat("MaxHitPoints", 40.0), level_FieldInt("CouragePts", 9),
                level_FieldFloat("PersonalSpaceRadius", 55.0), level_FieldString("WeaponProp", "Club"),
                level_FieldString("ShieldProp", "Buckler"), level_FieldInt("DieImmediately", 1),
                level_FieldFloats("Rotation", {0, 90, 0}), level_FieldString("GeometryResource", "Goblin.npcgeom")};
    N.StateFields = {level_FieldInt("BlockPercent", 60), level_FieldFloat("BlockDamageModifier", 0.5),
                     level_FieldString("TriggeredConversationName", "Hello")};
    // Replaces the flag 1 from npcimp_Guard, so this record asks for no kept object name.
    N.SenseFields = {level_FieldInt("ObjectFlags", 0)};
    std::vector<NPCObject*> P = npcimp_Import(Scene, {N});
    ASSERT_EQ(P.size(), 1u);
    NPCObject* p = P[0];
    const u32 CF = p->GetControlFlags();
    EXPECT_FALSE(CF & NPC_CF_DO_SHADOW);
    EXPECT_FALSE(CF & NPC_CF_SLEEPS);
    EXPECT_TRUE(CF & NPC_CF_ROOT_TO_POSITION);
    EXPECT_TRUE(CF & NPC_CF_DO_RENDER); // absent fields keep their setting
    EXPECT_EQ(p->GetTeam(), 3);
    // The team of the record also becomes the initial team, not just the current one.
    EXPECT_EQ(p->GetInitialTeam(), 3);
    EXPECT_EQ(p->GetMaxHealth(), 40.0f);
    // Setting the maximum fills the current hit points as well, so the NPC starts at 40 of 40.
    EXPECT_EQ(p->GetHealth(), 40.0f);
    EXPECT_EQ(p->GetCouragePoints(), 9);
    EXPECT_EQ(p->GetPersonalSpace(), 55.0f);
    EXPECT_TRUE(p->GetStatusFlags() & NPC_SF_DIE_IMMEDIATELY);
    ASSERT_NE(p->GetHeldProps(), nullptr);
    EXPECT_STREQ(p->GetHeldProps()->WeaponName.Get(), "Club");
    EXPECT_TRUE(p->HasAbility(13)); // a shield and a SHIELD_BLOCK animation
    // The record gives degrees and the object holds radians: 90 becomes pi/2, about 1.5708.
    EXPECT_NEAR(p->GetRotation().Yaw, 1.5707963f, 1e-5f);
    EXPECT_STREQ(p->GetGeometryName(), "Goblin.npcgeom");
    EXPECT_EQ(p->GetStateController()->GetCombatSettings().BlockPercent, 60);
    EXPECT_EQ(p->GetStateController()->GetCombatSettings().BlockDamageModifier, 0.5f);
    // 25 is the setting without a record key, as EvadePercent is not among the StateFields above.
    EXPECT_EQ(p->GetStateController()->GetCombatSettings().EvadePercent, 25);
    EXPECT_TRUE(p->HasTriggeredConversation());
}

// An NPC keeps the heading it was placed with (and one it is later turned
// to, by a link or a spawn facing a point) while it idles: its body turns
// toward the movement controller's desired heading every step, so that
// heading must be the placed one.
TEST(NPCImport, AnIdleNPCKeepsThePlacedYaw)
{
    // phys_scene supplies the floor and the animations, so the NPCs can be stepped through their
    // whole logic and not just imported.
    phys_scene S;
    struct row
    {
        f64 PlacedDegrees;
        f32 TurnedTo;
    };
    // 180 degrees lies on the seam between pi and -pi, where the same heading may be reported with
    // either sign. Each TurnedTo is far from its placed heading, so a turn that is lost or undone
    // cannot pass by chance.
    const row Rows[] = {{135, -2.0f}, {-90, 0.5f}, {180, 3.0f}};
    std::vector<level_npc> NPCs;
    for (size_t i = 0; i < 3; i++)
    {
        // The NPCs stand at x 700, 800 and 900, in the half of the room that has no ramp or
        // pillar, so nothing pushes or turns them.
        level_npc N = npcimp_Guard(NPCIMP_GUID + i, 700 + 100 * static_cast<f64>(i), 0, 300);
        N.Fields = {level_FieldFloats("Rotation", {0, Rows[i].PlacedDegrees, 0}), level_FieldInt("Sleeps", 0)};
        NPCs.push_back(N);
    }
    std::vector<NPCObject*> P = npcimp_Import(S.Scene, NPCs);
    ASSERT_EQ(P.size(), 3u);
    // The difference of two headings, brought into [-pi, pi].
    const auto Off = [](f32 a, f32 b) { return std::remainder(a - b, 2.0f * Q_PI); };
    for (size_t i = 0; i < 3; i++)
    {
        SCOPED_TRACE(Rows[i].PlacedDegrees);
        NPCObject* p = P[i];
        // The expected heading in radians: 135 degrees gives about 2.356.
        const f32 Placed = static_cast<f32>(Rows[i].PlacedDegrees) * (Q_PI / 180.0f);
        ASSERT_NE(p->GetPhysController()->GetCurrentAnim(), nullptr);
        // Without this the test could pass for the wrong reason: an idle animation that cannot
        // turn the body would keep the yaw even if the desired heading were wrong.
        ASSERT_GT(p->GetPhysController()->GetCurrentAnim()->m_YawRate, 0.0f) << "the idle can turn the body";
        // Two seconds of steps give the body time to drift toward a wrong desired heading.
        for (s32 Step = 0; Step < 60; Step++)
        {
            p->OnAdvanceLogic(1.0f / 30.0f);
            phys_scene::Dump(p, Step);
        }
        // Off wraps the difference, so 3.1416 against -3.1416 counts as almost 0 and not as a full
        // turn.
        EXPECT_NEAR(Off(p->GetYaw(), Placed), 0.0f, 1e-4f);
        EXPECT_NEAR(Off(p->GetPhysController()->GetDesiredYaw(), Placed), 0.0f, 1e-4f);
        // Yaw 0 faces +z and the x part of the direction is the sine of the yaw, so at -90 degrees
        // the NPC faces -x.
        EXPECT_NEAR(p->GetFacingDirection().x, std::sin(Placed), 1e-4f);
        // Turned in place (as a link that moves it to face an object does), it keeps the new heading.
        const radian3 R(0.0f, Rows[i].TurnedTo, 0.0f);
        // OnRotate must change the movement controller's desired heading along with the body. If
        // it turned only the body, the steps that follow would bring it back to the placed yaw.
        p->OnRotate(&R);
        for (s32 Step = 0; Step < 30; Step++)
            p->OnAdvanceLogic(1.0f / 30.0f);
        EXPECT_NEAR(Off(p->GetYaw(), Rows[i].TurnedTo), 0.0f, 1e-4f);
        // The object's own rotation is checked besides the NPC's yaw, since the two are read
        // through different calls and must agree.
        EXPECT_NEAR(Off(p->GetRotation().Yaw, Rows[i].TurnedTo), 0.0f, 1e-4f);
        // Spawned facing a point 100 ahead along the placed heading, it keeps facing it.
        const vector3 At = p->GetPosition();
        // The first argument is the point to face, the second the place it is seen from. For 135
        // degrees the point lies about 70.7 along +x and 70.7 along -z, which leads back to the
        // placed heading.
        p->GetPhysController()->SetYawToward(At + vector3(100.0f * std::sin(Placed), 0, 100.0f * std::cos(Placed)), At);
        for (s32 Step = 0; Step < 30; Step++)
            p->OnAdvanceLogic(1.0f / 30.0f);
        EXPECT_NEAR(Off(p->GetYaw(), Placed), 0.0f, 1e-4f);
    }
}

// Covers how numbered keys of the state record become goal lists, their goals, sets of lists and
// the list an idle state uses.
TEST(NPCImport, GoalListsAndSetsFromRecordKeys)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    level_npc N = npcimp_Guard(NPCIMP_GUID, 0, 0, 0);
    // Both lists are called Patrol on purpose: this one has index 0 and two goals, the looping one
    // below has index 1 and four.
    level_NpcAddGoalList(N, "Patrol", false, {{AIGOAL_FACE, {}}, {AIGOAL_FACE, {}}});
    level_NpcAddGoalList(N, "Patrol", true,
                         {{AIGOAL_GOTO_TARGET,
                           {level_FieldString("AnimName", "GG_Walk"), level_FieldString("ActionName", "GG_Run"),
                            level_FieldInt("AnimType", 0), level_FieldInt("Lock", 1)}},
                          {AIGOAL_ACTION, {level_FieldString("ActionName", "GG_Attack"), level_FieldFloat("PlayTime", 2.5)}},
                          {7, {}},
                          {AIGOAL_SEND_MESSAGE, {level_FieldInt("MessageType", 1), level_FieldInt("MustSuceed", 1)}}});
    // The 1 in the key is the list's index. That list has four goals, so its valid starts are 0 to
    // 3 and 99 is held to 3.
    N.StateFields.push_back(level_FieldInt("GoalListLoopStart1", 99));
    // A set's entry count comes from the goal lists' count key of its index:
    // set 0 has as many entries as list 0 has goals (two).
    N.StateFields.push_back(level_FieldInt("GoalListSetCount", 1));
    N.StateFields.push_back(level_FieldString("GoalListSetName0", "Choices"));
    N.StateFields.push_back(level_FieldString("GoalListSet0GoalListName0", "Patrol"));
    N.StateFields.push_back(level_FieldInt("GoalListSet0GoalListWeight0", 100));
    // No list is called Other. Its weight of 0 must keep it from being chosen, although it still
    // counts as an entry of the set.
    N.StateFields.push_back(level_FieldString("GoalListSet0GoalListName1", "Other"));
    N.StateFields.push_back(level_FieldInt("GoalListSet0GoalListWeight1", 0));
    // This key has to reach the state called Idle, which is checked through the state's own goal
    // list name at the end.
    N.StateFields.push_back(level_FieldString("IdleGoalListName", "Patrol"));
    std::vector<NPCObject*> P = npcimp_Import(Scene, {N});
    ASSERT_EQ(P.size(), 1u);
    StateController* pSC = P[0]->GetStateController();
    ASSERT_EQ(pSC->GetGoalListCount(), 2);
    EXPECT_EQ(pSC->GetGoalListFromName("Patrol"), pSC->GetGoalList(0)); // two lists of one name: the first
    GoalList* pL = pSC->GetGoalList(1);
    // The bool passed to level_NpcAddGoalList arrives as the looping flag of the list.
    EXPECT_TRUE(pL->m_Flags & GOALLIST_LOOPING);
    ASSERT_EQ(pL->GetGoalCount(), 4);
    EXPECT_EQ(pL->m_LoopStart, 3); // held inside the list
    const GoalGotoTarget* pGo = static_cast<const GoalGotoTarget*>(pL->GetGoal(0));
    EXPECT_STREQ(pGo->m_AnimName.Get(), "GG_Run"); // the action name replaces the animation name
    // The lock flag comes from the Lock key. The look-ahead flag is set although the record does
    // not mention it, so it is on by default.
    EXPECT_EQ(pGo->m_GotoFlags, GOTO_FLAG_LOCK | GOTO_FLAG_LOOKAHEAD);
    EXPECT_EQ(pGo->m_AnimType, 0);
    EXPECT_EQ(static_cast<const GoalAction*>(pL->GetGoal(1))->m_PlayTime, 2.5f);
    // Goal type 7 makes no goal, but its entry stays in the list. The goals behind it keep their
    // indexes, so the message goal is still number 3, and code that walks a list must expect null
    // here.
    EXPECT_EQ(pL->GetGoal(2), nullptr);
    EXPECT_EQ(pL->GetEntry(2)->GoalType, GOALLIST_NO_GOAL);
    // The flag is read from the record key MustSuceed, spelled exactly like that.
    EXPECT_TRUE(pL->GetGoal(3)->MustSucceed());
    GoalListSet* pSet = pSC->GetGoalListSetFromName("Choices");
    // An ASSERT, because the set is dereferenced right below.
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pSet->GetEntryCount(), 2);
    // The choice is weighted, so it is drawn 20 times; with weights 100 and 0 each draw has to
    // give Patrol.
    for (s32 i = 0; i < 20; i++)
        EXPECT_STREQ(pSet->ChooseGoalList().Get(), "Patrol");
    EXPECT_STREQ(pSC->FindStateByName("Idle")->GetGoalListName().Get(), "Patrol");
    // The states' set-up runs after the settings (once more after PostLoad's validation).
    EXPECT_GE(static_cast<npcscene_state*>(pSC->FindStateByName("Idle"))->m_Setups, 2);
}

// Counts in a record are plain integers and must not decide how much is allocated. Too large ones
// are cut to the SC_MAX limits, and negative ones become 0.
TEST(NPCImport, CountsFromTheRecordAreCapped)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    level_npc N = npcimp_Guard(NPCIMP_GUID, 0, 0, 0);
    // The values are written as raw keys, since a list built with level_NpcAddGoalList would get
    // its true count.
    N.StateFields = {level_FieldInt("GoalListCount", 100000), level_FieldInt("GoalListGoalCount0", 1 << 30),
                     level_FieldInt("GoalListSetCount", -5), level_FieldInt("GoalListLoopStart1", -7)};
    std::vector<NPCObject*> P = npcimp_Import(Scene, {N});
    ASSERT_EQ(P.size(), 1u);
    StateController* pSC = P[0]->GetStateController();
    EXPECT_EQ(pSC->GetGoalListCount(), SC_MAX_GOAL_LISTS);
    EXPECT_EQ(pSC->GetGoalList(0)->GetGoalCount(), SC_MAX_GOALS_PER_LIST);
    // List 1 exists only because the count was cut to the maximum; it has no goals of its own, and
    // its start of -7 is raised to 0.
    EXPECT_EQ(pSC->GetGoalList(1)->m_LoopStart, 0);
    EXPECT_EQ(pSC->GetGoalListSetCount(), 0);
}

// The rows run in order on one NPC and their effects add up, so the checks after the loop depend
// on what the rows have set. Moving or adding a row can change those later results.
TEST(NPCImport, PropertyRoundTrips)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    NPCObject* p = Scene.MakeNPC(NPCIMP_GUID);
    // The creature type supplies the defaults that later checks rely on: 7 courage points and 25
    // hit points.
    ASSERT_TRUE(p->SetCreatureType(27));
    struct row
    {
        const char* pName;
        prop_query Value;
        // What SetProperty must answer. This is not the same as whether the value is used: Courage
        // Pts answers true and ignores the 50.
        bool bAnswer;
        s32 GetKind; // 0: not read back
    };
    // The second row offers an integer to a float property: it must be refused and leave the 750
    // of the first row in place. The dashed creature name must not be accepted as a type either.
    const row Rows[] = {
        {"Tweaks\\Activity Sphere Radius", npcimp_Value(PROP_TYPE_FLOAT, 750.0f), true, PROP_TYPE_FLOAT},
        {"Tweaks\\Activity Sphere Radius", npcimp_Value(PROP_TYPE_INT, 0, 3), false, 0},
        {"Team 1=Wemble's", npcimp_Value(PROP_TYPE_INT, 0, 4), true, PROP_TYPE_INT},
        {"Combat Tweaks\\Evade Percent", npcimp_Value(PROP_TYPE_INT, 0, 12), true, PROP_TYPE_INT},
        {"Combat Tweaks\\Shield Blocking Damage Modifier", npcimp_Value(PROP_TYPE_FLOAT, 0.75f), true,
         PROP_TYPE_FLOAT},
        {"Tweaks\\Invulnerable", npcimp_Value(PROP_TYPE_BOOL, 0, 1), true, PROP_TYPE_BOOL},
        {"Debug\\Log State Changes", npcimp_Value(PROP_TYPE_BOOL, 0, 1), true, PROP_TYPE_BOOL},
        {"Courage Pts", npcimp_Value(PROP_TYPE_INT, 0, 50), true, 0}, // ignored with "Use Default CP"
        {"Tweaks\\Sleep Timer", npcimp_Value(PROP_TYPE_FLOAT, 3.0f), false, PROP_TYPE_FLOAT},
        {"Creature Type Name", npcimp_Value(PROP_TYPE_STRING, 0, 0, "--------BOSS ENEMIES---------"), false, 0},
        {"Debug\\Current State", npcimp_Value(PROP_TYPE_STRING, 0, 0, "Attack"), true, 0},
        {"AI Tweaks\\Strafe Percent", npcimp_Value(PROP_TYPE_INT, 0, 10), true, PROP_TYPE_INT},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(p->SetProperty(R.pName, R.Value) != 0, R.bAnswer);
        if (R.GetKind)
        {
            prop_query Q;
            ASSERT_TRUE(p->GetProperty(&Q, R.pName));
            // Only the kind is compared here; the values that matter are read back one by one
            // after the loop.
            EXPECT_EQ(Q.Kind, R.GetKind);
        }
    }
    prop_query Q;
    p->GetProperty(&Q, "Tweaks\\Sleep Timer");
    // A sleep timer set to 3.0 reads back as 3.1, so the value does not come back unchanged.
    EXPECT_FLOAT_EQ(Q.Data.Float, 3.1f);
    p->GetProperty(&Q, "Tweaks\\Activity Sphere Radius");
    EXPECT_EQ(Q.Data.Float, 750.0f);
    // Still the creature's default and not the 50 from the table, because the default courage is
    // in use.
    EXPECT_EQ(p->GetCouragePoints(), 7);
    // Setting the team as a property changes the initial team as well, just as the level record
    // does.
    EXPECT_EQ(p->GetInitialTeam(), 4);
    p->GetProperty(&Q, "Debug\\Current State");
    EXPECT_STREQ(Q.Data.Text, "Attack");
    p->GetProperty(&Q, "Creature Type Name");
    // The refused name in the table has left the creature type as it was.
    EXPECT_STREQ(Q.Data.Text, "Goblin Guard");
    p->GetProperty(&Q, "Combat Tweaks\\Shield Blocking Damage Modifier");
    EXPECT_EQ(Q.Data.Float, 0.75f);

    // "Run AI" off clears exactly bits 1 to 5; reading it gives false, "Do Shadow" is unchanged.
    const u32 Before = p->GetControlFlags();
    EXPECT_TRUE(p->SetProperty("Tweaks\\Run AI", npcimp_Value(PROP_TYPE_BOOL, 0, 0)));
    // 0x3E is binary 111110: bits 1 to 5 are cleared, while bit 0 and the bits from 6 up must be
    // the same as before.
    EXPECT_EQ(p->GetControlFlags(), Before & ~0x3Eu);
    p->GetProperty(&Q, "Tweaks\\Run AI");
    EXPECT_FALSE(Q.Data.Bool);
    p->GetProperty(&Q, "Tweaks\\Do Shadow");
    EXPECT_TRUE(Q.Data.Bool);

    // "Use Default HPs": the value is ignored, the hit points still refill.
    p->SetProperty("Current Hit Points", npcimp_Value(PROP_TYPE_FLOAT, 5.0f));
    // The hit points were lowered to 5 just before, which makes the refill visible: the 50 is
    // ignored, yet the NPC goes from 5 back to its default 25.
    EXPECT_TRUE(p->SetProperty("Max Hit Points", npcimp_Value(PROP_TYPE_FLOAT, 50.0f)));
    EXPECT_EQ(p->GetMaxHealth(), 25.0f);
    EXPECT_EQ(p->GetHealth(), 25.0f);
    // With the default switched off, the same call as before now takes the 50 and fills the hit
    // points to it.
    p->SetProperty("Use Default HPs", npcimp_Value(PROP_TYPE_BOOL, 0, 0));
    EXPECT_TRUE(p->SetProperty("Max Hit Points", npcimp_Value(PROP_TYPE_FLOAT, 50.0f)));
    EXPECT_EQ(p->GetHealth(), 50.0f);

    // "Current Hit Points" 0: removed at once, with no death effect.
    EXPECT_TRUE(p->SetProperty("Current Hit Points", npcimp_Value(PROP_TYPE_FLOAT, 0.0f)));
    // Being marked as removed and no longer being alive are separate results, so both are checked.
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_REMOVED);
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_DEATH_FX_ENABLED);
    EXPECT_FALSE(p->IsAlive(TRUE));

    // Geometry names by shading.
    p->SetProperty("Geometry Is Smooth", npcimp_Value(PROP_TYPE_BOOL, 0, 1));
    // Smooth shading is on, so the name shown is that of the smooth geometry. The rough resource
    // is accepted, but the name stays N/A until a smooth one is set.
    EXPECT_TRUE(p->SetProperty("Geometry Resource", npcimp_Value(PROP_TYPE_RESOURCE, 0, 0, "Rough")));
    EXPECT_STREQ(p->GetGeometryName(), "N/A");
    EXPECT_TRUE(p->SetProperty("Smooth Geometry Resource", npcimp_Value(PROP_TYPE_RESOURCE, 0, 0, "Smooth")));
    EXPECT_STREQ(p->GetGeometryName(), "Smooth");

    // Position goes to the object base.
    prop_query V;
    V.SetVector3(vector3(1, 2, 3));
    EXPECT_TRUE(p->SetProperty("Position", V));
    EXPECT_EQ(p->GetPosition().z, 3.0f);
}

// The saved entries must be the listed names in this order, followed by those of the object base.
// A property added to or dropped from the saved set has to be changed here too.
TEST(NPCImport, SaveStateCaptureListsExactlyTheSavedEntries)
{
    npc_scene Scene;
    NPCObject* p = Scene.MakeNPC(NPCIMP_GUID);
    prop_enum Base;
    // The saved-only mode is a global switch and not part of the list. It has to be on for both
    // enumerations and off again before the full one below, or it would also affect later tests.
    prop_SetSavedOnly(TRUE);
    // The qualified call skips the NPC's override and gives the base's entries alone, so the test
    // need not name them.
    p->object::EnumerateProperties(Base);
    prop_enum List;
    p->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    const char* const Expected[] = {"Team 1=Wemble's",   "Current Hit Points", "LevelReset",
                                    "ShieldGuid",        "Tweaks\\Invulnerable", "Tweaks\\Run AI",
                                    "Tweaks\\Sleep Timer", "Tweaks\\Do Render", "Tweaks\\Do Shadow",
                                    "Tweaks\\Do Collision", "Tweaks\\Do StateControl", "Tweaks\\Do PhysControl",
                                    "Tweaks\\Do Senses", "Conversations\\Triggered ConversationName",
                                    "Cinemas\\Triggered Cinema"};
    const s32 n = static_cast<s32>(sizeof(Expected) / sizeof(Expected[0]));
    // An ASSERT, because the two loops below index the list up to the 15 expected names plus the
    // base count.
    ASSERT_EQ(List.GetCount(), n + Base.GetCount());
    for (s32 i = 0; i < n; i++)
        EXPECT_STREQ(List[i].Name, Expected[i]);
    // The base's entries follow the NPC's own, so entry i of the base stands at n + i.
    for (s32 i = 0; i < Base.GetCount(); i++)
        EXPECT_STREQ(List[n + i].Name, Base[i].Name);

    prop_enum All;
    p->EnumerateProperties(All);
    EXPECT_EQ(All[0].Kind, PROP_TYPE_ENUM_BY_NAME);
    // The first entry is a choice by name, and its upper limit follows the number of creature
    // types.
    EXPECT_EQ(All[0].IntMax, CREATURE_TYPE_COUNT);
    const s32 Tweaks = All.Find("Tweaks");
    // A missing name gives a negative index, which must not reach the array access below.
    ASSERT_GE(Tweaks, 0);
    EXPECT_EQ(All[Tweaks].Flags, 0x17u);
    EXPECT_GE(All.Find("Geometry Resource"), 0);
}

// A target-spotted message raises the alarm of an idle NPC only when the source it names exists
// and is an enemy. The rows change the source and the NPC's own team.
TEST(NPCImport, HurtMessagesAlarmIdleEnemies)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    NPCObject* pNPC = Scene.MakeNPC(NPCIMP_GUID);
    ASSERT_TRUE(pNPC->SetCreatureType(27));
    NPCObject* pFriend = Scene.MakeNPC(NPCIMP_GUID + 1);
    NPCObject* pEnemy = Scene.MakeNPC(NPCIMP_GUID + 2);
    pEnemy->SetTeam(1);
    // Placed away from the origin so that its position can be recognised later in the NPC's best
    // guess.
    pEnemy->Move(vector3(300, 0, 0), TRUE);
    StateController* pSC = pNPC->GetStateController();
    // The NPC has to be in its idle state before the messages arrive, as that is the case being
    // tested.
    pSC->SetStateByName("Idle");
    struct row
    {
        const char* pName;
        guid Source;
        s32 Team;
        bool bAlarm;
    };
    const row Rows[] = {
        {"a source of the own team", NPCIMP_GUID + 1, 2, false},
        {"an NPC of team 0", NPCIMP_GUID + 2, 0, false},
        {"a missing source", 0x1234, 2, false},
        {"an enemy", NPCIMP_GUID + 2, 2, true},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Cleared for each row, so an alarm raised by one row cannot count for the next.
        pSC->SetAlarm(0);
        pNPC->SetTeam(R.Team);
        obj_message M;
        M.type = MSG_TARGET_SPOTTED;
        M.guid = pFriend->GetGuid();
        // guid names the friend in each row, while guid2 carries the source the decision depends
        // on.
        M.guid2 = R.Source;
        M.param = 0;
        // The message counts as handled whether or not it raises the alarm.
        EXPECT_EQ(pNPC->OnMessage(&M), 1);
        EXPECT_EQ(pSC->GetAlarm() == 1, R.bAlarm);
    }
    // After the last row the senses place their best guess at the enemy, which stands at x 300.
    EXPECT_EQ(pNPC->GetSenseController()->GetBestGuessPosition().x, 300.0f);
    // Other kinds go to the state controller.
    obj_message M7;
    M7.type = MSG_HIT_TARGET;
    M7.guid = pEnemy->GetGuid();
    // The answer is 0 here, yet the state controller has taken the message, as its stored source
    // shows.
    EXPECT_EQ(pNPC->OnMessage(&M7), 0);
    EXPECT_EQ(pSC->GetMessageSource(), pEnemy->GetGuid());
}

TEST(NPCImport, ARecordCutShortIsNotReadPastItsFile)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    // Only the NPC's own record: the controllers' records are missing.
    const std::string Path = Scene.Dir().File("short.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        // The header promises one record and the file ends right behind it, so the import meets
        // the end of the file when it goes on to the controllers.
        Out.AddHeader("NPC", 1);
        Out.AddField("CreatureType:s", "Goblin Guard");
        Out.AddEndLine();
        Out.Close();
    }
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    NPCObject* p = Scene.MakeNPC(NPCIMP_GUID);
    // The call must return, and the creature type read before the file ended must be kept.
    p->OnImport(In);
    EXPECT_EQ(p->GetCreatureType(), 27);
}

// What the level and the creature's files hold that the NPC cannot use is
// still taken as before, but each gets its line: a creature type of no
// creature, a position that is no number, a goal count of -1, goal type 99,
// an empty state list and an animation group name that climbs out of its
// folder.
TEST(NPCImport, UnusableValuesAreTakenWithALine)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    // Written after PutGoblinGuard so that it replaces the animation table set up there; the state
    // list below is replaced the same way.
    Scene.PutTables("AI/GoblinGuardAnims.Info", npcdata_AnimTables("../GoblinGuard", {{"GG_Idle", "IDLE"}}));
    Scene.Put("AI/GoblinGuardStates.Info", "");
    level_npc Guard = npcimp_Guard(NPCIMP_GUID, 0, 0, 0);
    // Only the height is not a number; x and z are fine, so the line must come from a single bad
    // component.
    Guard.Position[1] = std::numeric_limits<f64>::quiet_NaN();
    // Raw keys again: list 0 claims -1 goals, and list 1 has one goal whose type, 99, is outside
    // 0..3.
    Guard.StateFields.push_back(level_FieldInt("GoalListCount", 2));
    Guard.StateFields.push_back(level_FieldInt("GoalListGoalCount0", -1));
    Guard.StateFields.push_back(level_FieldInt("GoalListGoalCount1", 1));
    Guard.StateFields.push_back(level_FieldInt("GoalList1Goal0", 99));
    level_npc Stranger = npcimp_Guard(NPCIMP_GUID + 1, 10, 0, 10);
    Stranger.CreatureType = "Dragon King";
    // The capture has to exist before the import, since the lines are printed while the records
    // are read.
    debug_capture Log;
    std::vector<NPCObject*> P = npcimp_Import(Scene, {Guard, Stranger});
    ASSERT_EQ(P.size(), 2u);
    const std::string Text = Log.Get();
    for (const char* pLine : {"field Position holds a value that is not a finite number",
                              "GoalListGoalCount0 -1 is outside 0..",
                              "goal list 1 goal 0: goal type 99 is none of 0..3; the entry has no goal",
                              "\"AI/GoblinGuardStates.Info\" holds no table: the creature has no states",
                              "animation group name \"../GoblinGuard\" (AnimFileName of \"GoblinGuard\") refused",
                              "CreatureType \"Dragon King\" names no creature"})
        EXPECT_NE(Text.find(pLine), std::string::npos) << pLine << "\n" << Text;
    // The guard stays where it was made rather than at a position of no number.
    EXPECT_TRUE(std::isfinite(P[0]->GetPosition().y));
    // The bad count leaves list 0 in place but empty, so list 1 keeps its index.
    EXPECT_EQ(P[0]->GetStateController()->GetGoalList(0)->GetGoalCount(), 0);
    EXPECT_EQ(P[0]->GetStateController()->GetGoalList(1)->GetEntry(0)->GoalType, GOALLIST_NO_GOAL);
    // A name that matches no creature gives type 0, and the NPC is still created.
    EXPECT_EQ(P[1]->GetCreatureType(), 0);
}

// Values of the level record that no NPC can use are held to the ranges an
// NPC's data has wherever it is given, each with one line naming the file,
// the NPC (its record's name, though its object name comes only with the
// last record, here not kept at all; its GUID without one) and the key.
TEST(NPCImport, ValuesOutsideTheirRangesAreHeldWithALine)
{
    // One bad value per row, with the line it must print and a function that reads back the value
    // held. The results come back as f32; the limits used here, up to 100000, are exact in that
    // type, so they can be compared with EXPECT_EQ.
    struct row
    {
        const char* pName;
        std::vector<level_fixture_field> Fields, StateFields;
        const char* pLine;
        std::function<f32(NPCObject*)> Value;
        f32 Held;
        // False for the row whose record has no name, where the line must show the GUID instead.
        bool bNamed = true;
    };
    const auto MaxHP = [](NPCObject* p) { return p->GetMaxHealth(); };
    const auto Courage = [](NPCObject* p) { return static_cast<f32>(p->GetCouragePoints()); };
    const auto Team = [](NPCObject* p) { return static_cast<f32>(p->GetTeam()); };
    const auto Block = [](NPCObject* p) {
        return static_cast<f32>(p->GetStateController()->GetCombatSettings().BlockPercent);
    };
    const auto Evade = [](NPCObject* p) {
        return static_cast<f32>(p->GetStateController()->GetCombatSettings().EvadePercent);
    };
    // The smallest integer is written as -2147483647 - 1 because 2147483648 does not fit an int as
    // a literal. Floats are printed in short form, so the text to look for is 1e+30.
    const row Rows[] = {
        {"hit points of 1e30", {level_FieldFloat("MaxHitPoints", 1e30)}, {},
         "MaxHitPoints 1e+30 is outside 1..100000, held to 100000", MaxHP, 100000.0f},
        {"negative hit points", {level_FieldFloat("MaxHitPoints", -5.0)}, {},
         "MaxHitPoints -5 is outside 1..100000, held to 1", MaxHP, 1.0f},
        {"courage of -2147483648", {level_FieldInt("CouragePts", -2147483647 - 1)}, {},
         "CouragePts -2147483648 is outside 0..9999, held to 0", Courage, 0.0f},
        {"courage of 2147483647", {level_FieldInt("CouragePts", 2147483647)}, {},
         "CouragePts 2147483647 is outside 0..9999, held to 9999", Courage, 9999.0f},
        {"team 2147483647", {level_FieldInt("Team", 2147483647)}, {},
         "Team 2147483647 is outside 0..255, held to 255", Team, 255.0f},
        {"block of 2147483647", {}, {level_FieldInt("BlockPercent", 2147483647)},
         "BlockPercent 2147483647 is outside 0..100, held to 100", Block, 100.0f},
        {"evade of -2147483648", {}, {level_FieldInt("EvadePercent", -2147483647 - 1)},
         "EvadePercent -2147483648 is outside 0..100, held to 0", Evade, 0.0f},
        {"a record without a name", {}, {level_FieldInt("BlockPercent", 2147483647)},
         "BlockPercent 2147483647 is outside 0..100, held to 100", Block, 100.0f, false},
    };
    guid Guid = NPCIMP_GUID;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        npc_scene Scene;
        Scene.PutGoblinGuard();
        // The GUID is raised before use, so each row has its own, and the same value builds the
        // expected text further down.
        level_npc N = npcimp_Guard(++Guid, 0, 0, 0);
        if (!r.bNamed)
            N.Name.clear();
        N.Fields = r.Fields;
        N.StateFields = r.StateFields;
        // With no name kept by the object, a line that says Guard can only have taken it from the
        // record being read.
        N.SenseFields = {level_FieldInt("ObjectFlags", 0)}; // the object keeps no name
        debug_capture Log;
        std::vector<NPCObject*> P = npcimp_Import(Scene, {N});
        ASSERT_EQ(P.size(), 1u);
        EXPECT_EQ(r.Value(P[0]), r.Held);
        qstring GuidText;
        guid_ToString(&GuidText, Guid);
        const std::string Who = r.bNamed ? "NPC \"Guard\"" : std::string("NPC ") + GuidText.Get();
        const std::string File = Scene.Dir().File("level") + "/Town.export";
        // File, NPC and key must stand together in one line, in this order, so that the bad value
        // can be found in the level.
        EXPECT_TRUE(Log.Contains(File + ": " + Who + ": " + r.pLine)) << Log.Get();
        // An unnamed object's placeholder must not be printed in place of the record's name or the
        // GUID.
        EXPECT_FALSE(Log.Contains("NONAME")) << Log.Get();
    }
}

// The creature's row and its state list's defaults are held to the same
// ranges, with lines naming their file and table; an integer beyond 32 bits
// in them is not read (the typed text reader says so) rather than wrapped.
TEST(NPCImport, CreatureRowsAndStateDefaultsAreHeldAlike)
{
    struct row
    {
        const char* pName;
        f32 MaxHitPoints;   // the creature's row
        // Kept as text because some rows hold numbers that no 32-bit integer can store.
        std::string DefaultCP;
        std::string Team;   // the defaults' ("" none)
        const char* pLine;
        f32 HitPoints;
        s32 Courage, TeamHeld;
    };
    // A number that is too large for its range is held to the limit, but one beyond 32 bits is not
    // read at all. The unread courage ends at 0 and the unread team stays 2, while 2147483647 can
    // be read and becomes 255.
    const row Rows[] = {
        {"creature hit points of 1e30", 1e30f, "7", "",
         "creature_ReadTable: AI/CreatureList.Info: creature \"Goblin Guard\": MaxHitPoints 1e+30 is outside "
         "1..100000, held to 100000",
         100000.0f, 7, 2},
        {"creature courage of -2147483648", 25.0f, "-2147483648", "",
         "creature \"Goblin Guard\": DefaultCP -2147483648 is outside 0..9999, held to 0", 25.0f, 0, 2},
        {"a courage beyond 32 bits", 25.0f, "99999999999999999999", "",
         "field DefaultCP holds 99999999999999999999, beyond the 32-bit integers; it is not read", 25.0f, 0, 2},
        {"a default team of 2147483647", 25.0f, "7", "2147483647",
         "StateController::LoadStateList: AI/GoblinGuardStates.Info: Defaults: Team 2147483647 is outside 0..255, "
         "held to 255",
         25.0f, 7, 255},
        {"a default team of 1e30", 25.0f, "7", "1e30",
         "field Team holds 1e30, beyond the 32-bit integers; it is not read", 25.0f, 7, 2},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        npc_scene Scene;
        Scene.PutGoblinGuard();
        npcdata_creature C;
        C.Name = "Goblin Guard";
        C.StateList = C.AnimList = "GoblinGuard";
        C.MaxHitPoints = r.MaxHitPoints;
        npcdata_table Creatures = npcdata_CreatureTable({C});
        // Overwrites the last column of the creature's row, so DefaultCP has to stay the last one
        // in npcdata_CreatureTable.
        Creatures.Rows[0].back() = r.DefaultCP;
        Scene.PutTables("AI/CreatureList.Info", {Creatures});
        // The second table holds the defaults, with the team as its last column; the 2 passed here
        // is the team of the rows that leave Team empty.
        std::vector<npcdata_table> States = npcdata_StateTables({"Idle", "Attack"}, 2);
        if (!r.Team.empty())
            States[1].Rows[0].back() = r.Team;
        Scene.PutTables("AI/GoblinGuardStates.Info", States);
        // The level record sets no team, hit points or courage, so what the checks below see comes
        // from the creature's files.
        level_npc N = npcimp_Guard(NPCIMP_GUID, 0, 0, 0);
        debug_capture Log;
        std::vector<NPCObject*> P = npcimp_Import(Scene, {N});
        ASSERT_EQ(P.size(), 1u);
        // Looks for the expected text anywhere in the log, so some rows can leave out the file
        // name in front.
        EXPECT_TRUE(Log.Contains(r.pLine)) << Log.Get();
        EXPECT_EQ(P[0]->GetMaxHealth(), r.HitPoints);
        EXPECT_EQ(P[0]->GetCouragePoints(), r.Courage);
        EXPECT_EQ(P[0]->GetTeam(), r.TeamHeld);
    }
}
