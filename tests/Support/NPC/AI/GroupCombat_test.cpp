// Group combat: one manager per target, approach directions round the
// target, attack turns for the three nearest once four or more fight, and
// joining and leaving through the state controller.
#include "mind_scene.h"

namespace
{
constexpr f32 GC_DT = 0.0625f; // exact in binary: 32 steps make 2 s
}

TEST(GroupCombat, TwoAttackersShareOneManagerFromOppositeSides)
{
    mind_scene S;
    mind_player* Pl = S.Player(vector3(0, 0, 0));
    NPCObject* a = S.Npc("Goblin Guard", vector3(200, 0, 0));
    NPCObject* b = S.Npc("Goblin Guard", vector3(0, 0, 300));
    for (NPCObject* p : {a, b})
    {
        S.Enter(p, STATE_ATTACK);
        p->GetSenseController()->SetBestGuessPosition(Pl->GetPosition(), 1);
        p->GetStateController()->SetTargetGuid(Pl->GetGuid());
        p->GetStateController()->UpdateCombatManager();
    }
    GroupCombatManager* m = a->GetStateController()->GetGroupCombatManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(b->GetStateController()->GetGroupCombatManager(), m);
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 1);
    EXPECT_EQ(m->GetTargetGuid(), Pl->GetGuid());
    EXPECT_EQ(m->GetMemberCount(), 2);
    for (NPCObject* p : {a, b})
        m->OnAdvanceLogic(GC_DT, p->GetGuid());
    const vector3 da = a->GetStateController()->GetApproachDirection();
    const vector3 db = b->GetStateController()->GetApproachDirection();
    EXPECT_NEAR(da.x, 1.0f, 1e-5f);
    EXPECT_NEAR(db.x, -1.0f, 1e-5f); // the first member's side turned by half a circle
    EXPECT_NEAR(db.z, 0.0f, 1e-5f);
    EXPECT_EQ(m->GetMemberRole(a->GetGuid()), GROUPCOMBAT_ROLE_MELEE);
    EXPECT_TRUE(m->MayAttack(b->GetGuid()));
    EXPECT_FALSE(m->MayAttack(Pl->GetGuid()));
    // The last one to leave deletes the manager.
    a->GetStateController()->LeaveCombat();
    EXPECT_EQ(m->GetMemberCount(), 1);
    b->GetStateController()->LeaveCombat();
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 0);
}

TEST(GroupCombat, WithFourMembersTheThreeNearestAttackAfterTwoSeconds)
{
    mind_scene S;
    mind_player* Pl = S.Player(vector3(0, 0, 0));
    std::vector<NPCObject*> N;
    for (f32 d : {400.0f, 100.0f, 300.0f, 200.0f})
    {
        N.push_back(S.Npc("Goblin Guard", vector3(d, 0, 0)));
        S.Enter(N.back(), STATE_ATTACK);
    }
    GroupCombatManager* m = nullptr;
    for (NPCObject* p : N)
        m = GroupCombatManager::FindOrCreate(p->GetGuid(), Pl->GetGuid());
    auto Step = [&] {
        for (NPCObject* p : N)
            m->OnAdvanceLogic(GC_DT, p->GetGuid());
    };
    for (s32 i = 0; i < 31; i++)
    {
        Step();
        for (NPCObject* p : N)
            ASSERT_FALSE(m->MayAttack(p->GetGuid())) << "step " << i;
    }
    // Three melee roles at most; the fourth attacker waits as an extra.
    EXPECT_EQ(m->CountRole(GROUPCOMBAT_ROLE_MELEE), 3);
    EXPECT_EQ(m->CountRole(GROUPCOMBAT_ROLE_MELEE_EXTRA), 1);
    EXPECT_FALSE(m->HasFewAttackers());
    Step(); // 2 s
    EXPECT_FALSE(m->MayAttack(N[0]->GetGuid())); // the farthest
    for (size_t i = 1; i < N.size(); i++)
        EXPECT_TRUE(m->MayAttack(N[i]->GetGuid())) << i;
    EXPECT_EQ(m->GetChooseTimer(), 0.0f);
    // Directions: member i of 4 turned by i quarter circles from the first member's side.
    const vector3 d2 = N[2]->GetStateController()->GetApproachDirection();
    EXPECT_NEAR(d2.x, -1.0f, 1e-5f);
    // Roles follow the states; the attack phase is the states' own record.
    S.Enter(N[1], STATE_CAST);
    m->OnAdvanceLogic(GC_DT, N[1]->GetGuid());
    EXPECT_EQ(m->GetMemberRole(N[1]->GetGuid()), GROUPCOMBAT_ROLE_CASTER);
    m->SetMemberPhase(N[3]->GetGuid(), 1);
    EXPECT_EQ(m->GetMemberPhase(N[3]->GetGuid()), 1);
    m->SetMemberPhase(Pl->GetGuid(), 1); // not a member: ignored
    EXPECT_EQ(m->IndexOf(Pl->GetGuid()), -1);
    // The target gone: no new direction and the old role stays.
    const vector3 Before = N[1]->GetStateController()->GetApproachDirection();
    g_ObjMgr.DestroyObject(Pl->GetGuid());
    S.Enter(N[1], STATE_ATTACK);
    m->OnAdvanceLogic(GC_DT, N[1]->GetGuid());
    EXPECT_EQ(m->GetMemberRole(N[1]->GetGuid()), GROUPCOMBAT_ROLE_CASTER);
    EXPECT_EQ(N[1]->GetStateController()->GetApproachDirection().x, Before.x);
    for (NPCObject* p : N)
        m->RemoveMember(p->GetGuid());
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 0);
}

TEST(GroupCombat, EqualDistancesKeepTheEarlierMembers)
{
    mind_scene S;
    mind_player* Pl = S.Player(vector3(0, 0, 0));
    std::vector<NPCObject*> N;
    for (const vector3& At : {vector3(100, 0, 0), vector3(0, 0, 100), vector3(-100, 0, 0), vector3(0, 0, -100),
                              vector3(50, 0, 0)})
        N.push_back(S.Npc("Goblin Guard", At));
    GroupCombatManager* m = nullptr;
    for (NPCObject* p : N)
        m = GroupCombatManager::FindOrCreate(p->GetGuid(), Pl->GetGuid());
    m->ChooseAttackers();
    const bool Want[] = {true, true, false, false, true};
    for (size_t i = 0; i < N.size(); i++)
        EXPECT_EQ(m->GetMember(static_cast<s32>(i))->MayAttack != 0, Want[i]) << i;
    GroupCombatManager::DeleteAll();
}

TEST(GroupCombat, StateChangesJoinAndLeaveAndTheStepSetsMayAttack)
{
    mind_scene S;
    mind_player* Pl = S.Player(vector3(0, 0, 0));
    NPCObject* p = S.Npc("Goblin Guard", vector3(200, 0, 0), MIND_NPC_GUID);
    StateController* sc = p->GetStateController();
    p->GetSenseController()->SetBestGuessPosition(Pl->GetPosition(), 1);
    S.Enter(p, STATE_IDLE);
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 0); // not a combat state
    sc->SetDesiredState(STATE_ATTACK);
    sc->OnAdvanceLogic(GC_DT);
    // No sensed target: the manager of the best guess.
    GroupCombatManager* m = GroupCombatManager::Find(p->GetSenseController()->GetBestGuessGuid());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sc->GetGroupCombatManager(), m);
    EXPECT_TRUE(sc->GetFlags() & SC_FLAG_MAY_ATTACK);
    EXPECT_EQ(m->GetMemberRole(p->GetGuid()), GROUPCOMBAT_ROLE_MELEE);
    // A manager of the target or the best guess is kept: a new target alone changes nothing.
    sc->SetTargetGuid(Pl->GetGuid());
    sc->UpdateCombatManager();
    EXPECT_EQ(sc->GetGroupCombatManager(), m);
    // The best guess gone: the old manager is left (and goes), the target's joined.
    p->GetSenseController()->ClearBestGuess();
    sc->UpdateCombatManager();
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 1);
    EXPECT_EQ(sc->GetGroupCombatManager(), GroupCombatManager::Find(Pl->GetGuid()));
    sc->SetDesiredState(STATE_IDLE);
    sc->OnAdvanceLogic(GC_DT);
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 0);
    EXPECT_FALSE(sc->GetFlags() & SC_FLAG_MAY_ATTACK);
    // Deactivation leaves combat too.
    p->GetSenseController()->SetBestGuessPosition(Pl->GetPosition(), 1);
    sc->SetDesiredState(STATE_ATTACK);
    sc->OnAdvanceLogic(GC_DT);
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 1);
    sc->OnDeactivate();
    EXPECT_EQ(GroupCombatManager::GetManagerCount(), 0);
}
