// A world for the state-controller, behaviour-state and group-combat tests:
// the NPC scene with a test behaviour state registered under "Idle", "Attack"
// and "Cast", stand-ins for the level's globals object (it records the AI
// events it receives) and for the player (a character that records the pains
// it takes), and creature files for a defending goblin, a goblin without
// defences and a pod that cannot move.
#pragma once

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "npc_scene.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <memory>
#include <string>
#include <vector>

// What happened, in order: AI events, state resets and exits, pains.
inline std::vector<std::string>& mind_Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// The test behaviour state. It wants the state type in m_Wanted every step
// (through the base filter); with m_bOwnPhase it moves on to its own phase 5
// when the base leaves it idle (no goal list, the list or a flinch has ended).
class mind_state : public AIState
{
public:
    mind_state(const char* pName, s32 Type, StateController* pSC) : AIState(pName, Type, pSC) {}
    qbool IsAware() override { return GetStateType() != STATE_IDLE ? TRUE : FALSE; }
    qbool IsCombatState() override { return GetStateType() == STATE_ATTACK || GetStateType() == STATE_CAST ? TRUE : FALSE; }
    void Reset() override
    {
        mind_Log().push_back("reset " + std::string(GetName().Get()));
        AIState::Reset();
    }
    void OnExit() override { mind_Log().push_back("exit " + std::string(GetName().Get())); }
    s32 UpdatePhase(f32 Dt, s32 Proposed) override
    {
        const s32 r = AIState::UpdatePhase(Dt, Proposed);
        const bool bDone = m_Phase == AIPHASE_NONE || m_Phase == AIPHASE_GOAL_LIST ||
                           (m_Phase == AIPHASE_FLINCHING && GetController()->IsGoalQueueEmpty());
        if (r == 0 && m_bOwnPhase && bDone && !(GetFlags() & AISTATE_GOALLIST_ACTIVE))
            return AIPHASE_OWN;
        return r;
    }
    s32 FilterStateChange(s32 Proposed) override { return AIState::FilterStateChange(m_Wanted ? m_Wanted : Proposed); }
    void OnEvent(const vector3& Position) override { m_Event = Position; }

    s32 m_Wanted = 0;
    qbool m_bOwnPhase = FALSE;
    vector3 m_Event = vector3(0, 0, 0);
};

inline AIState* mind_MakeIdle(const char* pName, StateController* pSC) { return new mind_state(pName, STATE_IDLE, pSC); }
inline AIState* mind_MakeAttack(const char* pName, StateController* pSC) { return new mind_state(pName, STATE_ATTACK, pSC); }
inline AIState* mind_MakeCast(const char* pName, StateController* pSC) { return new mind_state(pName, STATE_CAST, pSC); }

// The level's globals object: records the AI events.
class mind_globals : public object
{
public:
    s32 OnMessage(obj_message* pMessage) override
    {
        std::string Line = "event " + std::to_string(pMessage->type);
        if (pMessage->type == MSG_NPC_CHANGES_STATE)
            Line += " " + std::to_string(pMessage->stateFrom) + "->" + std::to_string(pMessage->stateTo);
        else if (pMessage->name[0])
            Line += std::string(" ") + pMessage->name;
        mind_Log().push_back(Line);
        return 1;
    }
};

// The player: a character that records the pains it takes.
class mind_player : public CharacterObject
{
public:
    qbool IsAlive(qbool) override { return m_bAlive; }
    f32 GetFacingYaw() override { return m_FacingYaw; }
    f32 GetNoiseLevel() override { return m_Noise; }
    void ModifyHealth(f32 Amount) override { m_HealthChange += Amount; }
    char_anim_player* GetAnimPlayer() override { return &m_Player; }
    qbool IsUnseen() override { return m_bUnseen; }
    qbool OnPain(guid Source, const vector3*, f32, f32, f32, s32, s32 Type, s32) override
    {
        mind_Log().push_back("player pain " + std::to_string(Type) + (Source ? " from npc" : ""));
        return TRUE;
    }
    qbool m_bAlive = TRUE;
    qbool m_bUnseen = FALSE;
    f32 m_FacingYaw = 0.0f; // faces +z
    f32 m_Noise = 0.0f;
    f32 m_HealthChange = 0.0f; // the sum of every ModifyHealth
    char_anim_player m_Player;
};

// The two records are made when the first scene starts, after every static
// registration (the program's own records of these ids keep their place and
// the scene stands in for them while it lives).
inline object_desc& mind_GlobalsDesc()
{
    static object_desc s_Desc(GLOBALS_TYPE, "MindGlobals", obj_CreateInstance<mind_globals>, 0x1,
                              static_cast<s32>(sizeof(mind_globals)), FALSE);
    return s_Desc;
}
inline object_desc& mind_PlayerDesc()
{
    // The player's own attribute bit 0x40: the NPCs tell a character that can turn its back by it.
    static object_desc s_Desc(WEMBLE_TYPE, "MindPlayer", obj_CreateInstance<mind_player>, 0x1 | 0x40,
                              static_cast<s32>(sizeof(mind_player)), FALSE);
    return s_Desc;
}

constexpr guid MIND_NPC_GUID = 0x0000200900000001ull;

class mind_scene
{
public:
    mind_scene() : m_pScene(new npc_scene)
    {
        mind_Log().clear();
        for (const char* pKey : {"Idle", "Attack", "Cast"})
            StateController::UnregisterStateCreator(pKey);
        StateController::RegisterStateCreator("Idle", mind_MakeIdle);
        StateController::RegisterStateCreator("Attack", mind_MakeAttack);
        StateController::RegisterStateCreator("Cast", mind_MakeCast);
        StandIn(mind_GlobalsDesc());
        StandIn(mind_PlayerDesc());
        std::vector<npcdata_creature> Rows;
        for (const char* pName : {"Goblin Guard", "Goblin Shaman", "NeedlePod"})
        {
            npcdata_creature C;
            C.Name = pName;
            C.StateList = "Mind";
            C.AnimList = pName[7] == 'G' ? "Defender" : (pName[0] == 'N' ? "Pod" : "Plain");
            C.HitsTillAngry = 3;
            Rows.push_back(C);
        }
        m_pScene->PutTables("AI/CreatureList.Info", {npcdata_CreatureTable(Rows)});
        m_pScene->PutTables("AI/DefenderAnims.Info",
                            npcdata_AnimTables("", {{"Idle", "IDLE"},
                                                    {"Walk", "WALK"},
                                                    {"Block", "BLOCK"},
                                                    {"EvadeB", "EVADE_BACK"},
                                                    {"EvadeL", "EVADE_LEFT"},
                                                    {"Shove", "SHOVE"},
                                                    {"FlinchB", "FLINCH_BACK"},
                                                    {"FlinchF", "FLINCH_FORWARD"},
                                                    {"Strong", "STRONG_FLINCH"},
                                                    {"FlinchFlinch", "FLINCH_FLINCH"},
                                                    {"Armored", "ARMORED_FLINCH"},
                                                    {"Angry", "GET_ANGRY"},
                                                    {"BackFast", "STRAFE_BACK_FAST"},
                                                    {"Attack", "ATTACK"}}));
        m_pScene->PutTables("AI/PlainAnims.Info", npcdata_AnimTables("", {{"Idle", "IDLE"}, {"Walk", "WALK"}}));
        m_pScene->PutTables("AI/PodAnims.Info", npcdata_AnimTables("", {{"Idle", "IDLE"}}));
        m_pScene->PutTables("AI/MindStates.Info", npcdata_StateTables({"Idle", "Attack", "Cast"}));
    }
    ~mind_scene()
    {
        object_desc** T = obj_GetTypeTable();
        for (size_t i = m_Saved.size(); i-- > 0;)
            T[m_Saved[i].first] = m_Saved[i].second;
        m_pScene.reset(); // the NPCs leave their group-combat managers
        GroupCombatManager::DeleteAll();
        StateController::UnregisterStateCreator("Cast");
        aistate_SetHooks(aistate_hooks());
        statecontroller_SetEelHooks(statecontroller_eel_hooks());
    }
    mind_scene(const mind_scene&) = delete;
    mind_scene& operator=(const mind_scene&) = delete;

    void StandIn(object_desc& Desc)
    {
        object_desc** T = obj_GetTypeTable();
        m_Saved.push_back({Desc.TypeId, T[Desc.TypeId]});
        T[Desc.TypeId] = &Desc;
    }
    NPCObject* Npc(const char* pCreature, const vector3& At, guid Guid = 0)
    {
        NPCObject* p = m_pScene->MakeNPC(Guid);
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        EXPECT_TRUE(p->SetCreatureType(GetCreatureTypeIndex(pCreature)));
        p->Move(At, TRUE);
        return p;
    }
    // The player; with bFixedGuid under the player's own GUID, where the NPCs look for it.
    mind_player* Player(const vector3& At, bool bFixedGuid = false)
    {
        const guid g = g_ObjMgr.CreateObject(WEMBLE_TYPE, bFixedGuid ? 0xABCABCABCABCABC0ull : 0);
        mind_player* p = static_cast<mind_player*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
        p->SetTeam(1);
        p->Move(At, TRUE);
        return p;
    }
    void Globals() { g_ObjMgr.CreateObject(GLOBALS_TYPE, 0); }
    // The world below: its resource root takes further creature files.
    npc_scene& Scene() { return *m_pScene; }
    static mind_state* State(NPCObject* p, const char* pName)
    {
        return static_cast<mind_state*>(p->GetStateController()->FindStateByName(pName));
    }
    // Makes the named state current through the controller's step.
    static void Enter(NPCObject* p, s32 Type)
    {
        p->GetStateController()->SetDesiredState(Type);
        p->GetStateController()->OnAdvanceLogic(1.0f / 30.0f);
    }

private:
    std::unique_ptr<npc_scene> m_pScene;
    std::vector<std::pair<s32, object_desc*>> m_Saved;
};
