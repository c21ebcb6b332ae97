// A headless harness for the generic behaviour states, on mind_scene:
// synthetic creatures made of the animation types a test names, the real
// states from the factory, and the state controller stepped on its own (no
// movement, no playback, no senses but their clock). A goal ends when the test
// says so (Finish pops it, as the movement controller does), or after a set
// number of steps when auto-finishing is on. Every step records the state and
// phase, and the goal at the head of the queue when it changed.
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/CreatureStates.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "mind_scene.h"

#include <map>
#include <string>
#include <vector>

constexpr f32 HARNESS_DT = 1.0f / 30.0f;

// One value of an NPC's state record.
struct harness_setting
{
    std::string Key;
    char Kind = 'f'; // 'f' float, 'd' integer, 'g' GUID, 's' text
    f64 Float = 0.0;
    s32 Int = 0;
    u64 Guid = 0;
    std::string Text;
};
inline harness_setting harness_F(const char* pKey, f64 v) { harness_setting s; s.Key = pKey; s.Kind = 'f'; s.Float = v; return s; }
inline harness_setting harness_I(const char* pKey, s32 v) { harness_setting s; s.Key = pKey; s.Kind = 'd'; s.Int = v; return s; }
inline harness_setting harness_G(const char* pKey, u64 v) { harness_setting s; s.Key = pKey; s.Kind = 'g'; s.Guid = v; return s; }
inline harness_setting harness_S(const char* pKey, const char* v) { harness_setting s; s.Key = pKey; s.Kind = 's'; s.Text = v; return s; }

// Two lists of animations for Creature, one after the other.
inline std::vector<std::string> harness_Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a goal asks, as one word and its values ("action IDLE", "goto RUN", "action claw", "face", "message 1").
inline std::string harness_Goal(const AIGoal* g)
{
    if (!g)
        return "none";
    switch (g->GetType())
    {
    case AIGOAL_FACE: return "face";
    case AIGOAL_GOTO_TARGET:
    {
        const GoalGotoTarget* t = static_cast<const GoalGotoTarget*>(g);
        return std::string("goto ") + (t->m_AnimName.GetLength() > 0 ? t->m_AnimName.Get() : npcanim_GetTypeName(t->m_AnimType));
    }
    case AIGOAL_ACTION:
    {
        // A named animation shows its name, others their type.
        const GoalAction* a = static_cast<const GoalAction*>(g);
        return std::string("action ") + (a->m_ActionName.GetLength() > 0 ? a->m_ActionName.Get() : npcanim_GetTypeName(a->m_AnimType));
    }
    case AIGOAL_SEND_MESSAGE: return "message " + std::to_string(static_cast<const GoalSendMessage*>(g)->m_MessageType);
    default: return "?";
    }
}

// One step of one NPC.
struct harness_step
{
    s32 Frame = 0;
    std::string State;
    s32 Phase = 0;
    std::vector<std::string> Queued; // the new head goal, when the head changed this step
};

class state_harness
{
public:
    state_harness()
    {
        // The real states in place of the scene's test states.
        for (const char* pKey : {"Idle", "Alert", "Attack", "Cast", "ElfCommonAttackState"})
            StateController::UnregisterStateCreator(pKey);
        aistate_RegisterGeneric();
        aistate_RegisterCreatures();
    }
    ~state_harness()
    {
        aistate_UnregisterCreatures();
        aistate_UnregisterGeneric();
    }
    state_harness(const state_harness&) = delete;
    state_harness& operator=(const state_harness&) = delete;

    // A creature of that type name (one of the game's) with one animation
    // of each type named ("IDLE", "WALK" ...; the animation is called after
    // its type, or "Name:TYPE" names it) and the states of the keys named; with a group name its
    // animations are that group's ("Characters/<group>Anims.charanim", which
    // the test writes).
    void Creature(const char* pType, const std::vector<std::string>& AnimTypes, const std::vector<std::string>& States,
                  const std::string& Group = "")
    {
        npcdata_creature C;
        C.Name = pType;
        C.StateList = std::string("H") + std::to_string(m_Creatures.size());
        C.AnimList = C.StateList;
        C.HitsTillAngry = 3;
        m_Creatures.push_back(C);
        m_Scene.Scene().PutTables("AI/CreatureList.Info", {npcdata_CreatureTable(m_Creatures)});
        std::vector<npcdata_anim> Anims;
        for (const std::string& T : AnimTypes)
        {
            const size_t Colon = T.find(':');
            if (Colon == std::string::npos)
                Anims.push_back({T, T});
            else
                Anims.push_back({T.substr(0, Colon), T.substr(Colon + 1)});
        }
        m_Scene.Scene().PutTables("AI/" + C.AnimList + "Anims.Info", npcdata_AnimTables(Group, Anims));
        m_Scene.Scene().PutTables("AI/" + C.StateList + "States.Info", npcdata_StateTables(States, 2));
    }
    // An NPC of a creature made above, facing +z, its state record read from
    // Settings; its first step enters its first state (idle when it has one).
    NPCObject* Npc(const char* pType, const vector3& At, const std::vector<harness_setting>& Settings = {})
    {
        NPCObject* p = m_Scene.Npc(pType, At);
        if (!p)
            return nullptr;
        p->SetTeam(2);
        p->EnableSenses(FALSE);
        p->EnableAnimController(FALSE);
        if (!Settings.empty())
            Read(p, Settings);
        p->PostLoad();
        m_Npcs.push_back(p);
        return p;
    }
    // The player (team 1) at a place.
    mind_player* Player(const vector3& At, bool bFixedGuid = false) { return m_Scene.Player(At, bFixedGuid); }
    // A nav point; Link() joins every point made so far.
    nav_point* NavPoint(const vector3& At, f32 Radius)
    {
        nav_point* p = static_cast<nav_point*>(
            g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, 0)));
        if (p)
        {
            p->SetPositionAndRadius(At, Radius);
            m_Points.push_back(p);
        }
        return p;
    }
    void Link()
    {
        for (nav_point* p : m_Points)
            p->CalculateLinks();
    }

    // The NPC's senses hold this character (its target from the next step), or nothing.
    static void Target(NPCObject* p, guid Who) { p->GetSenseController()->SetSensedGuid(Who); }
    // The NPC's senses place their best guess here now (something sensed).
    static void Sense(NPCObject* p, const vector3& At) { p->GetSenseController()->SetBestGuessPosition(At, 1); }
    static void Enter(NPCObject* p, s32 Type) { mind_scene::Enter(p, Type); }
    static AIState* Current(NPCObject* p) { return p->GetStateController()->GetCurrentState(); }
    static std::string StateName(NPCObject* p)
    {
        AIState* s = Current(p);
        return s ? s->GetName().Get() : "none";
    }
    static s32 Phase(NPCObject* p)
    {
        AIState* s = Current(p);
        return s ? s->GetPhase() : -1;
    }
    // The goal at the head of the queue ("none" when it is empty).
    static std::string Head(NPCObject* p) { return harness_Goal(p->GetStateController()->GetCurrentGoal()); }
    // Ends the head goal (success or failure), as the movement controller does.
    static void Finish(NPCObject* p, qbool bSucceeded = TRUE) { p->GetStateController()->PopGoal(bSucceeded); }
    // From now on a goal ends by itself after that many steps at the head (0: never).
    void AutoFinish(s32 Steps) { m_AutoFinish = Steps; }

    // One logic step of every NPC: the senses' clock, then the state controller.
    void Step(f32 Dt = HARNESS_DT)
    {
        m_Frame++;
        for (NPCObject* p : m_Npcs)
        {
            StateController* sc = p->GetStateController();
            AIGoal*& Seen = m_Heads[p];
            if (m_AutoFinish > 0 && sc->GetGoalQueueCount() > 0)
            {
                s32& Age = m_HeadAge[p];
                if (++Age >= m_AutoFinish)
                {
                    sc->PopGoal(TRUE);
                    Age = 0;
                }
            }
            p->GetSenseController()->OnAdvanceLogic(Dt);
            sc->OnAdvanceLogic(Dt);
            harness_step S;
            S.Frame = m_Frame;
            S.State = StateName(p);
            S.Phase = Phase(p);
            AIGoal* Now = sc->GetCurrentGoal();
            if (Now != Seen)
            {
                if (Now)
                    S.Queued.push_back(harness_Goal(Now));
                m_HeadAge[p] = 0;
            }
            Seen = Now;
            m_Log[p].push_back(S);
        }
    }
    void Run(f32 Seconds, f32 Dt = HARNESS_DT)
    {
        for (f32 t = 0.0f; t < Seconds - 0.0001f; t += Dt)
            Step(Dt);
    }
    const std::vector<harness_step>& Log(NPCObject* p) { return m_Log[p]; }
    void ClearLog() { m_Log.clear(); }
    // The phases entered, in order (repeats of one phase in a row kept once).
    std::vector<s32> Phases(NPCObject* p)
    {
        std::vector<s32> Out;
        for (const harness_step& S : m_Log[p])
            if (Out.empty() || Out.back() != S.Phase)
                Out.push_back(S.Phase);
        return Out;
    }
    // The states passed through, in order.
    std::vector<std::string> States(NPCObject* p)
    {
        std::vector<std::string> Out;
        for (const harness_step& S : m_Log[p])
            if (Out.empty() || Out.back() != S.State)
                Out.push_back(S.State);
        return Out;
    }
    // Every head goal, in order.
    std::vector<std::string> Goals(NPCObject* p)
    {
        std::vector<std::string> Out;
        for (const harness_step& S : m_Log[p])
            Out.insert(Out.end(), S.Queued.begin(), S.Queued.end());
        return Out;
    }
    // The first frame at which the NPC was in that phase (-1: never).
    s32 FirstFrameIn(NPCObject* p, s32 Phase)
    {
        for (const harness_step& S : m_Log[p])
            if (S.Phase == Phase)
                return S.Frame;
        return -1;
    }

    mind_scene& Mind() { return m_Scene; }

private:
    // The state record: one header of one record, read as an NPC import reads its third record.
    void Read(NPCObject* p, const std::vector<harness_setting>& Settings)
    {
        const std::string Path = m_Scene.Scene().Dir().File("state" + std::to_string(m_Records++) + ".bin");
        {
            bin_out Out;
            ASSERT_TRUE(Out.OpenFile(Path.c_str()));
            Out.AddHeader("StateController", 1);
            for (const harness_setting& S : Settings)
                switch (S.Kind)
                {
                case 'f': Out.AddF32(S.Key.c_str(), static_cast<f32>(S.Float)); break;
                case 'd': Out.AddS32(S.Key.c_str(), S.Int); break;
                case 'g': Out.AddGuid(S.Key.c_str(), S.Guid); break;
                default: Out.AddString(S.Key.c_str(), S.Text.c_str()); break;
                }
            Out.AddEndLine();
            Out.Close();
        }
        bin_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        ASSERT_TRUE(In.ReadHeader());
        ASSERT_TRUE(In.ReadFields());
        p->GetStateController()->ReadSettings(In);
    }

    mind_scene m_Scene;
    std::vector<npcdata_creature> m_Creatures;
    std::vector<NPCObject*> m_Npcs;
    std::vector<nav_point*> m_Points;
    std::map<NPCObject*, std::vector<harness_step>> m_Log;
    std::map<NPCObject*, AIGoal*> m_Heads;
    std::map<NPCObject*, s32> m_HeadAge;
    s32 m_Frame = 0;
    s32 m_AutoFinish = 0;
    s32 m_Records = 0;
};
