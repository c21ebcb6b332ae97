// Until the game's behaviour states are built: plain behaviour states under
// the keys the sample creatures use, and the developer's keys that hurt and
// bring back NPCs. The states do the least a guard needs: "Idle" runs its
// goal list (a patrol) and turns to "Alert" once the senses report a target;
// "Alert" faces the target, then "Attack"; "Attack" runs to within reach and
// strikes with the creature's ATTACK animation (whose pain event hurts what it
// reaches), with a short pause between strikes. Both go back to "Idle" once
// the target has been lost for a while or is dead. No chance is drawn: the
// same steps give the same behaviour.
#include "Support/Objects/Character/NPCStandIn.h"

#include "Support/AI/AIGoal.h"
#include "Support/AI/AIState.h"
#include "Support/AI/NPCAnimInfo.h"
#include "Support/AI/StateController.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/NPCObject.h"
#include "q_array.h"

#include <cmath>

namespace
{
// The state's own phases.
enum : s32
{
    NPCSTANDIN_FACE = AIPHASE_OWN, // turn toward the target
    NPCSTANDIN_CHASE,              // run to within reach
    NPCSTANDIN_STRIKE,             // the attack animation
    NPCSTANDIN_PAUSE,              // stand facing the target between strikes
};

class npcstandin_state : public AIState
{
public:
    npcstandin_state(const char* pName, s32 Type, StateController* pSC) : AIState(pName, Type, pSC) {}

    qbool IsAware() override { return GetStateType() != STATE_IDLE ? TRUE : FALSE; }
    qbool IsCombatState() override { return GetStateType() == STATE_ATTACK ? TRUE : FALSE; }

    void Reset() override
    {
        m_LostTime = 0.0f;
        AIState::Reset();
    }

    const char* GetPhaseName(s32 Phase) override
    {
        switch (Phase)
        {
        case NPCSTANDIN_FACE: return "FACE";
        case NPCSTANDIN_CHASE: return "CHASE";
        case NPCSTANDIN_STRIKE: return "STRIKE";
        case NPCSTANDIN_PAUSE: return "PAUSE";
        default: return AIState::GetPhaseName(Phase);
        }
    }

    s32 UpdatePhase(f32 Dt, s32 Proposed) override
    {
        if (GetStateType() == STATE_IDLE)
            return AIState::UpdatePhase(Dt, Proposed);
        StateController* pSC = GetController();
        m_LostTime = (pSC && pSC->HasTarget()) ? 0.0f : m_LostTime + Dt;
        return AIState::UpdatePhase(Dt, OwnProposal());
    }

    void EnterPhase(s32 Phase) override
    {
        StateController* pSC = GetController();
        const guid Target = GetTargetGuid();
        if (pSC && Target)
            switch (Phase)
            {
            case NPCSTANDIN_FACE:
                if (GoalFace* g = static_cast<GoalFace*>(pSC->GetGoalCache().GetGoal(AIGOAL_FACE)))
                {
                    g->m_TargetGuid = Target;
                    pSC->AddGoal(g);
                }
                break;
            case NPCSTANDIN_CHASE:
                if (GoalGotoTarget* g = static_cast<GoalGotoTarget*>(pSC->GetGoalCache().GetGoal(AIGOAL_GOTO_TARGET)))
                {
                    g->m_TargetGuid = Target;
                    g->m_Offset = vector3(0.0f, 0.0f, 0.0f);
                    g->m_ArriveDistance = ArriveDistance();
                    g->m_AnimType = NPCANIM_RUN;
                    pSC->AddGoal(g);
                }
                break;
            case NPCSTANDIN_STRIKE:
            case NPCSTANDIN_PAUSE:
                if (GoalAction* g = static_cast<GoalAction*>(pSC->GetGoalCache().GetGoal(AIGOAL_ACTION)))
                {
                    g->m_TargetGuid = Target;
                    g->m_Offset = vector3(0.0f, 0.0f, 0.0f);
                    g->m_AnimType = Phase == NPCSTANDIN_STRIKE ? NPCANIM_ATTACK : NPCANIM_IDLE;
                    g->m_PlayTime = Phase == NPCSTANDIN_STRIKE ? 0.0f : s_PauseTime;
                    pSC->AddGoal(g);
                }
                break;
            default: break;
            }
        AIState::EnterPhase(Phase);
    }

    s32 FilterStateChange(s32 Proposed) override
    {
        StateController* pSC = GetController();
        if (Proposed == 0 && pSC)
        {
            switch (GetStateType())
            {
            case STATE_IDLE:
                if (pSC->HasTarget())
                    Proposed = pSC->HasState(STATE_ALERT) ? STATE_ALERT : STATE_ATTACK;
                break;
            case STATE_ALERT:
                if (TargetLost())
                    Proposed = STATE_IDLE;
                else if (m_Phase == NPCSTANDIN_FACE && pSC->IsGoalQueueEmpty())
                    Proposed = STATE_ATTACK;
                break;
            case STATE_ATTACK:
                if (TargetLost())
                    Proposed = STATE_IDLE;
                break;
            default: break;
            }
            if (Proposed != 0 && !pSC->HasState(Proposed))
                Proposed = 0;
        }
        return AIState::FilterStateChange(Proposed);
    }

private:
    // Seconds without a sensed target before the chase is given up.
    static constexpr f32 s_GiveUpTime = 3.0f;
    // Seconds of standing between two strikes.
    static constexpr f32 s_PauseTime = 0.7f;
    // Centre distance beyond the two bodies' radii at which a strike is started.
    static constexpr f32 s_StrikeReach = 70.0f;

    // The horizontal distance to the target (0 without one).
    f32 TargetDistance() const
    {
        const vector3& d = GetController()->GetWorldTargetOffset();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
    f32 StrikeDistance() const
    {
        const NPCObject* pOwner = GetOwnerNPC();
        return (pOwner ? pOwner->GetPersonalSpace() : 40.0f) + s_StrikeReach;
    }
    f32 ArriveDistance() const { return StrikeDistance() - 20.0f; }

    qbool TargetLost() const
    {
        if (m_LostTime >= s_GiveUpTime)
            return TRUE;
        const guid Target = GetTargetGuid();
        object* p = Target ? g_ObjMgr.LockObject(Target) : nullptr;
        if (!p)
            return TRUE;
        return (p->IsCharacter() && !static_cast<CharacterObject*>(p)->IsAlive(TRUE)) ? TRUE : FALSE;
    }

    // What the alert and attack states want next, before the base's own rules.
    s32 OwnProposal() const
    {
        StateController* pSC = GetController();
        if (!pSC || !GetTargetGuid())
            return 0;
        const qbool bEmpty = pSC->IsGoalQueueEmpty();
        if (GetStateType() == STATE_ALERT)
            return m_Phase < AIPHASE_OWN ? NPCSTANDIN_FACE : 0;
        const qbool bInReach = TargetDistance() <= StrikeDistance() ? TRUE : FALSE;
        // The group's turn to strike; alone (no group), always.
        const qbool bMayStrike =
            ((pSC->GetFlags() & SC_FLAG_MAY_ATTACK) || !pSC->GetGroupCombatManager()) ? TRUE : FALSE;
        switch (m_Phase)
        {
        case NPCSTANDIN_CHASE:
            if (bInReach)
                return bMayStrike ? NPCSTANDIN_STRIKE : NPCSTANDIN_PAUSE;
            return bEmpty ? NPCSTANDIN_CHASE : 0;
        case NPCSTANDIN_STRIKE: return bEmpty ? NPCSTANDIN_PAUSE : 0;
        case NPCSTANDIN_PAUSE:
            if (!bEmpty)
                return 0;
            if (!bInReach)
                return NPCSTANDIN_CHASE;
            return bMayStrike ? NPCSTANDIN_STRIKE : NPCSTANDIN_PAUSE;
        default:
            // Entering, or back from a flinch or a defence.
            if (!bInReach)
                return NPCSTANDIN_CHASE;
            return bMayStrike ? NPCSTANDIN_STRIKE : NPCSTANDIN_PAUSE;
        }
    }

    f32 m_LostTime = 0.0f;
};

AIState* npcstandin_Idle(const char* pName, StateController* pSC) { return new npcstandin_state(pName, STATE_IDLE, pSC); }
AIState* npcstandin_Alert(const char* pName, StateController* pSC) { return new npcstandin_state(pName, STATE_ALERT, pSC); }
AIState* npcstandin_Attack(const char* pName, StateController* pSC) { return new npcstandin_state(pName, STATE_ATTACK, pSC); }

// The NPCs of the level, collected first: pain may move or remove them.
void npcstandin_Collect(qarray<guid>& Out)
{
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE))
            Out.Append(p->GetGuid());
    g_ObjMgr.EndTypeLoop(Depth);
}
} // namespace

void npc_RegisterStandInStates()
{
    StateController::RegisterStateCreator("Idle", npcstandin_Idle);
    StateController::RegisterStateCreator("Alert", npcstandin_Alert);
    StateController::RegisterStateCreator("Attack", npcstandin_Attack);
}

void npc_UnregisterStandInStates()
{
    for (const char* pKey : {"Idle", "Alert", "Attack"})
        StateController::UnregisterStateCreator(pKey);
}

s32 npc_DebugHurtNearby(const vector3& Centre, f32 Range, f32 Damage)
{
    qarray<guid> List;
    npcstandin_Collect(List);
    s32 Hurt = 0;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        object* p = g_ObjMgr.LockObject(List[i]);
        if (!p || (p->GetPosition() - Centre).Length() >= Range)
            continue;
        const vector3 At = p->GetBBox().GetCenter();
        if (p->OnPain(0, &At, 50.0f, 0.0f, Damage, 0, 0, 0))
            Hurt++;
    }
    return Hurt;
}

s32 npc_DebugRespawnRemoved()
{
    qarray<guid> List;
    npcstandin_Collect(List);
    s32 Back = 0;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(List[i]);
        if (!p || p->GetType() != NPC_TYPE_ID)
            continue;
        NPCObject* pNPC = static_cast<NPCObject*>(p);
        if (!(pNPC->GetControlFlags() & NPC_CF_REMOVED))
            continue;
        pNPC->Respawn();
        pNPC->Move(pNPC->GetInitialPosition(), FALSE);
        Back++;
    }
    return Back;
}
