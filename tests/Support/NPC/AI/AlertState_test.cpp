// The alert state on the state harness: calming down to idle, the turn
// toward an enemy's noise heard while idling, the walk to a second sound and
// the search there, the walk back onto the nav network, and the choice of a
// fighting state.
#include "state_harness.h"

#include "Support/NPC/AI/AlertState.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_AlertAnims = {"IDLE",       "WALK",        "ALERT_HALF", "ALERT_IDLE",
                                               "ALERT_WALK", "ALERT_LISTEN", "TURN"};

AlertState* alerttest_State(NPCObject* p)
{
    return static_cast<AlertState*>(p->GetStateController()->FindStateByName("Alert"));
}
} // namespace

// Entered with nothing more sensed: ALERT_HALF again and again, then idle after AlertDuration1.
TEST(AlertState, NothingMoreSensedCalmsDownToIdle)
{
    state_harness H;
    H.Creature("Goblin Guard", s_AlertAnims, {"Idle", "Alert"});
    H.NavPoint(vector3(0, 0, 0), 1000.0f);
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.AutoFinish(20);
    H.Step();
    state_harness::Enter(p, STATE_ALERT);
    H.ClearLog();
    H.Run(4.8f);
    EXPECT_EQ(H.StateName(p), "Alert");
    const std::vector<std::string> Goals = H.Goals(p);
    ASSERT_GE(Goals.size(), 5u);
    for (const std::string& G : Goals)
        EXPECT_EQ(G, "action ALERT_HALF");
    H.Run(0.4f);
    EXPECT_EQ(H.StateName(p), "Idle");
}

// An enemy's "Target Spotted" heard while idling marks the NPC: its alert
// starts at level 1 and turns to the best guess behind it; a second sound
// walks it there (ALERT_WALK) and it listens (ALERT_LISTEN) until
// AlertDuration2 has passed, then stands guard at level 0.
TEST(AlertState, AnEnemysNoiseTurnsItASecondSoundWalksItThere)
{
    state_harness H;
    H.Creature("Goblin Guard", s_AlertAnims, {"Idle", "Alert"});
    H.NavPoint(vector3(0, 0, 0), 2000.0f);
    NPCObject* Enemy = H.Npc("Goblin Guard", vector3(0, 0, -600)); // behind the NPC, which faces +z
    NPCObject* Hurt = H.Npc("Goblin Guard", vector3(200, 0, 0));
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(Hurt, nullptr);
    ASSERT_NE(Enemy, nullptr);
    Enemy->SetTeam(1);
    p->SetAbilityForTests(34, TRUE); // it can see: it takes notice of such messages
    H.AutoFinish(10);
    H.Run(0.5f);
    ASSERT_EQ(H.StateName(p), "Idle");

    obj_message M;
    M.type = MSG_TARGET_SPOTTED;
    M.guid = Hurt->GetGuid();
    M.guid2 = Enemy->GetGuid();
    M.param = 0;
    p->OnMessage(&M);
    EXPECT_EQ(p->GetStateController()->GetAlarm(), 1);
    H.ClearLog();
    H.Run(0.5f);
    EXPECT_EQ(H.StateName(p), "Alert");
    EXPECT_EQ(p->GetStateController()->GetAlarm(), 0) << "the mark is taken";
    AlertState* s = alerttest_State(p);
    EXPECT_EQ(s->GetAlertLevel(), 1);
    std::vector<std::string> Goals = H.Goals(p);
    ASSERT_GE(Goals.size(), 2u);
    EXPECT_EQ(Goals[0], "face");
    EXPECT_EQ(Goals[1], "action ALERT_IDLE");

    // A second sound once the grace has passed: the walk, then the listening.
    H.Run(1.0f);
    H.ClearLog();
    state_harness::Sense(p, vector3(0, 0, -400));
    H.Run(1.0f);
    EXPECT_EQ(s->GetAlertLevel(), 2);
    Goals = H.Goals(p);
    ASSERT_GE(Goals.size(), 2u);
    EXPECT_EQ(Goals[0], "goto ALERT_WALK");
    EXPECT_EQ(Goals[1], "action ALERT_LISTEN");
    EXPECT_EQ(H.StateName(p), "Alert") << "level 2 does not calm down";
    // It listens until AlertDuration2 (5 s of looking round), then guards at level 0.
    H.ClearLog();
    H.Run(5.0f);
    EXPECT_EQ(s->GetAlertLevel(), 0);
    Goals = H.Goals(p);
    EXPECT_NE(std::find(Goals.begin(), Goals.end(), "action ALERT_HALF"), Goals.end());
}

// At level 1 a new sound: GotoSound false keeps it standing; an NPC that
// cannot move turns toward the sound instead of walking.
TEST(AlertState, ASecondSoundWithoutGotoSoundOrLegs)
{
    const struct
    {
        const char* pName;
        bool bGotoSound, bLegs;
        bool bTurns;
    } Rows[] = {{"GotoSound false", false, true, false}, {"rooted", true, false, true}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        state_harness H;
        std::vector<std::string> Anims = {"IDLE", "ALERT_HALF", "ALERT_IDLE", "ALERT_LISTEN", "TURN"};
        if (Row.bLegs)
            Anims.push_back("WALK");
        H.Creature("Goblin Guard", Anims, {"Idle", "Alert"});
        H.NavPoint(vector3(0, 0, 0), 2000.0f);
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0), {harness_I("GotoSound", Row.bGotoSound ? 1 : 0)});
        ASSERT_NE(p, nullptr);
        H.AutoFinish(10);
        H.Step();
        p->GetStateController()->SetAlarm(1);
        state_harness::Sense(p, vector3(0, 0, 400)); // ahead: no turn at entry
        state_harness::Enter(p, STATE_ALERT);
        H.Run(1.0f);
        H.ClearLog();
        state_harness::Sense(p, vector3(0, 0, -400)); // behind
        H.Run(0.5f);
        const std::vector<std::string> Goals = H.Goals(p);
        EXPECT_EQ(std::count(Goals.begin(), Goals.end(), "face"), Row.bTurns ? 1 : 0);
        for (const std::string& G : Goals)
            EXPECT_EQ(G.rfind("goto", 0), std::string::npos) << "no walk";
        EXPECT_EQ(alerttest_State(p)->GetAlertLevel(), Row.bGotoSound ? 2 : 1);
    }
}

// Walking to a sound off the nav network: back to the nearest nav point,
// then guarding. With no nav point anywhere the phase ends at once.
TEST(AlertState, OffTheNetworkItWalksBackToTheNearestNavPoint)
{
    state_harness H;
    H.Creature("Goblin Guard", s_AlertAnims, {"Idle", "Alert"});
    nav_point* Nav = H.NavPoint(vector3(0, 0, 0), 100.0f);
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
    ASSERT_NE(p, nullptr);
    H.Step();
    p->GetStateController()->SetAlarm(1);
    state_harness::Enter(p, STATE_ALERT);
    H.Run(1.0f);
    // The sound is heard; then the NPC stands outside every nav point's sphere.
    state_harness::Sense(p, vector3(0, 0, 800));
    H.Run(0.2f);
    ASSERT_EQ(H.Phase(p), ALERTSTATE_MOVING);
    p->Move(vector3(0, 0, 500), FALSE);
    H.ClearLog();
    H.Step();
    EXPECT_EQ(H.Phase(p), ALERTSTATE_BACK_TO_NAV);
    ASSERT_NE(p->GetStateController()->GetCurrentGoal(), nullptr);
    const GoalGotoTarget* g = static_cast<const GoalGotoTarget*>(p->GetStateController()->GetCurrentGoal());
    EXPECT_EQ(g->m_TargetGuid, Nav->GetGuid());
    EXPECT_EQ(g->m_AnimType, NPCANIM_ALERT_WALK);
    EXPECT_FALSE(g->m_GotoFlags & GOTO_FLAG_STRAFE);
    state_harness::Finish(p);
    H.Step();
    EXPECT_EQ(H.Phase(p), ALERTSTATE_IDLE);

    // Nowhere to go back to: the phase closes at once, no walk to the world's origin.
    g_ObjMgr.DestroyObject(Nav->GetGuid());
    H.Run(1.0f);
    state_harness::Sense(p, vector3(0, 0, 900));
    bool bBack = false;
    for (s32 i = 0; i < 30; i++)
    {
        H.Step();
        if (H.Phase(p) == ALERTSTATE_BACK_TO_NAV)
        {
            bBack = true;
            EXPECT_EQ(p->GetStateController()->GetCurrentGoal(), nullptr) << "a walk with no place to go";
        }
    }
    EXPECT_TRUE(bBack);
    EXPECT_EQ(H.Phase(p), ALERTSTATE_IDLE);
}

// A target in any alert phase: cast, then ranged, then melee; with none of
// those the NPC stays alert.
TEST(AlertState, ATargetTakesItToTheFirstFightingStateItHas)
{
    const struct
    {
        std::vector<std::string> States;
        std::vector<std::string> Anims;
        const char* pWant;
    } Rows[] = {
        {{"Alert", "Attack", "Cast", "RangedAttack"}, {"ATTACK", "CAST_ATTACK", "RANGED_ATTACK"}, "Cast"},
        {{"Alert", "Attack", "RangedAttack"}, {"ATTACK", "RANGED_ATTACK"}, "RangedAttack"},
        {{"Alert", "Attack"}, {"ATTACK"}, "Attack"},
        {{"Alert"}, {}, "Alert"},
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pWant);
        state_harness H;
        std::vector<std::string> Anims = s_AlertAnims;
        Anims.insert(Anims.end(), Row.Anims.begin(), Row.Anims.end());
        H.Creature("Goblin Guard", Anims, Row.States);
        H.NavPoint(vector3(0, 0, 0), 2000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, 300));
        NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        H.Step();
        ASSERT_EQ(H.StateName(p), "Alert");
        state_harness::Target(p, Pl->GetGuid());
        H.Run(0.2f);
        EXPECT_EQ(H.StateName(p), Row.pWant);
    }
}

// The three tunings: listed after the base's entries with flag 2, set and
// read by path, read from the record.
TEST(AlertState, PropertiesAndSettings)
{
    state_harness H;
    H.Creature("Goblin Guard", s_AlertAnims, {"Alert", "WolfAlert"});
    NPCObject* p = H.Npc("Goblin Guard", vector3(0, 0, 0),
                         {harness_F("AlertDuration1", 7.5), harness_F("AlertDuration2", 9.0), harness_I("GotoSound", 0)});
    ASSERT_NE(p, nullptr);
    AlertState* s = alerttest_State(p);
    EXPECT_EQ(s->m_AlertDuration1, 7.5f);
    EXPECT_EQ(s->m_AlertDuration2, 9.0f);
    EXPECT_FALSE(s->m_bGotoSound);
    prop_enum List;
    s->EnumerateProperties(List);
    ASSERT_EQ(List.GetCount(), 5);
    EXPECT_STREQ(List[2].Name, "Alert\\Alert1 Duration");
    EXPECT_EQ(List[2].Kind, PROP_TYPE_FLOAT);
    EXPECT_EQ(List[2].Flags, static_cast<u32>(PROP_FLAG_EDITOR_2));
    EXPECT_EQ(List[4].Kind, PROP_TYPE_BOOL);
    prop_query B, Out;
    B.SetBool(TRUE);
    EXPECT_TRUE(s->SetProperty("Alert\\Goto Sound", B));
    EXPECT_TRUE(s->m_bGotoSound);
    EXPECT_FALSE(s->SetProperty("Alert\\Alert2 Duration", B)) << "a boolean for a float";
    ASSERT_TRUE(s->GetProperty(&Out, "Alert\\Alert2 Duration"));
    EXPECT_EQ(Out.Data.Float, 9.0f);
    // The wolf's alert is the same state under its own name.
    AIState* Wolf = p->GetStateController()->FindStateByName("WolfAlert");
    ASSERT_NE(Wolf, nullptr);
    EXPECT_EQ(Wolf->GetStateType(), STATE_ALERT);
    EXPECT_TRUE(Wolf->SetProperty("WolfAlert\\Goto Sound", B));
}
