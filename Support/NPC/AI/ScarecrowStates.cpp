// The training scarecrow's harmless hits and its crows' hops and flight.
#include "Support/NPC/AI/ScarecrowStates.h"

#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

namespace
{
// Holds two idle states that are linked only by what the crow can see. The scarecrow's state
// strips hits of their damage and counts them, while the crow's looks up its scarecrow each step
// and reads the animation playing there: a back flinch makes it hop, a strong flinch makes it fly
// off for good. Neither state calls the other, so the flinch animation types are the whole signal
// between them.
constexpr s32 SCARECROW_IDLE = 5;
constexpr s32 SCARECROW_PAIN_STICK_CHARGED = 5; // the third hit counts as a charged stick hit
constexpr s32 SCARECROW_HITS = 3;

const char* scarecrow_PhaseName(s32 Phase)
{
    switch (Phase)
    {
    case SCARECROW_IDLE: return "Idle";
    case AIPHASE_NONE: return "NONE";
    case AIPHASE_GOAL_LIST: return "Doing a goal list";
    case AIPHASE_DEFENDING: return "DEFENDING";
    default: return "Unknown Phase";
    }
}
} // namespace

//------------------------------------------------------------------ scarecrow

ScarecrowIdleState::ScarecrowIdleState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_IDLE, pController), m_HitCounter(0)
{
}

void ScarecrowIdleState::Reset()
{
    m_Phase = 0;
    AIState::Reset();
}

const char* ScarecrowIdleState::GetPhaseName(s32 Phase) { return scarecrow_PhaseName(Phase); }

s32 ScarecrowIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    // From any other phase, the 0 left by Reset included, it asks for idle; once idle, the
    // proposal passes through.
    return AIState::UpdatePhase(Dt, m_Phase == SCARECROW_IDLE ? Proposed : SCARECROW_IDLE);
}

void ScarecrowIdleState::EnterPhase(s32 Phase)
{
    if (Phase == SCARECROW_IDLE)
        aistate_QueueAction(GetController(), NPCANIM_IDLE, 0);
    AIState::EnterPhase(Phase);
}

s32 ScarecrowIdleState::OnPain(guid Attacker, PainInfo& Pain)
{
    // The counter runs 1, 2, 0, so every third hit finds 0 and changes type. Reset leaves it
    // alone, and the count carries on across resets.
    m_HitCounter = (m_HitCounter + 1) % SCARECROW_HITS;
    if (m_HitCounter == 0)
        Pain.m_Type = SCARECROW_PAIN_STICK_CHARGED;
    // No damage: the hit points never change.
    Pain.m_Damage = 0.0f;
    // The pain is altered in place before AIState::OnPain sees it; passing it on first would hand
    // over the real damage and force.
    Pain.m_Force = 0.0f;
    return AIState::OnPain(Attacker, Pain);
}

aistate_fields ScarecrowIdleState::Fields()
{
    return {{{"HitmeOverlay", "HitmeOverlay", AISTATE_FIELD_STRING, &m_HitmeOverlay},
             {"TargetHitmeOverlay", "TargetHitmeOverlay", AISTATE_FIELD_STRING, &m_TargetHitmeOverlay},
             {"JumpHitmeOverlay", "JumpHitmeOverlay", AISTATE_FIELD_STRING, &m_JumpHitmeOverlay},
             {"Quest", "Quest", AISTATE_FIELD_STRING, &m_Quest}},
            4};
}

//------------------------------------------------------------------ crow

CrowIdleState::CrowIdleState(const char* pName, StateController* pController)
    : aistate_tuned<AIState>(pName, STATE_IDLE, pController), m_Scarecrow(0)
{
}

void CrowIdleState::Reset()
{
    m_Phase = 0;
    AIState::Reset();
}

const char* CrowIdleState::GetPhaseName(s32 Phase) { return scarecrow_PhaseName(Phase); }

NPCObject* CrowIdleState::Scarecrow()
{
    // Looked up anew on each call, so no pointer is kept to an object that may go away. The result
    // can be null and callers must test it.
    object* p = m_Scarecrow ? g_ObjMgr.LockObject(m_Scarecrow) : nullptr;
    // Only an NPC has a movement controller to ask.
    return (p && p->GetType() == NPC_TYPE_ID) ? static_cast<NPCObject*>(p) : nullptr;
}

s32 CrowIdleState::ScarecrowAnim()
{
    NPCObject* p = Scarecrow();
    // The answer 0 stands for no scarecrow, no movement controller or no animation, so it must not
    // equal either flinch type tested in UpdatePhase.
    if (!p)
        return 0;
    PhysController* pPhys = p->GetPhysController();
    const NPCAnimInfo* pAnim = pPhys ? pPhys->GetCurrentAnim() : nullptr;
    return pAnim ? pAnim->m_AnimType : 0;
}

s32 CrowIdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    const s32 Anim = ScarecrowAnim();
    // Tested ahead of the switch so that flight can break into any other phase, a hop included.
    // Without the phase test, a flinch still playing would ask for the flight again on each step.
    if (Anim == NPCANIM_STRONG_FLINCH && m_Phase != CROWSTATE_FLY_OFF)
        return CROWSTATE_FLY_OFF;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case CROWSTATE_IDLE:
        if (Anim == NPCANIM_FLINCH_BACK)
            return CROWSTATE_HOP_BACK;
        break;
    case CROWSTATE_HOP_BACK:
        // Back in idle, the crow hops again if the scarecrow is still in its back flinch.
        if (bDone)
            return CROWSTATE_IDLE;
        break;
    case CROWSTATE_FLY_OFF:
        // The four switches wait for the flight animation to end, so the crow stays visible while
        // it flies. Reset does not turn them back on.
        if (bDone)
            if (NPCObject* pNPC = GetOwnerNPC())
            {
                // Flown off: gone from view and inert until something switches it on again.
                pNPC->EnableRender(FALSE);
                pNPC->EnableStateController(FALSE);
                pNPC->EnableAnimController(FALSE);
                pNPC->EnableSenses(FALSE);
            }
        break;
    default: p = CROWSTATE_IDLE; break;
    }
    // A crow watching its scarecrow never defends; one whose scarecrow is missing (or is
    // no NPC) idles and defends itself as any creature.
    if (Scarecrow())
        m_Flags &= static_cast<u8>(~AISTATE_DEFENCE_REQUESTED);
    return AIState::UpdatePhase(Dt, p);
}

void CrowIdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    switch (Phase)
    {
    case CROWSTATE_IDLE: aistate_QueueAction(pSC, NPCANIM_IDLE, 0); break;
    case CROWSTATE_HOP_BACK: aistate_QueueAction(pSC, NPCANIM_EVADE_BACK, 0); break;
    case CROWSTATE_FLY_OFF: aistate_QueueAction(pSC, NPCANIM_FLY, 0); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

aistate_fields CrowIdleState::Fields() { return {{{"Scarecrow", "Scarecrow", AISTATE_FIELD_NPC, &m_Scarecrow}}, 1}; }
