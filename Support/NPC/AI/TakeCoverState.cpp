// TakeCoverState: the run behind the cover point, the crouch there and the
// hand-over once the target can be reached.
#include "Support/NPC/AI/TakeCoverState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "q_math.h"

namespace
{
// A cover point with a radius of 2 puts the place to stop 1.1 * 2 = 2.2 from its centre, just past
// its edge.
constexpr f32 COVERSTATE_BEHIND = 1.1f; // how far behind the cover point, in its radii
} // namespace

TakeCoverState::TakeCoverState(const char* pName, StateController* pController)
    : AIState(pName, STATE_TAKECOVER, pController), m_CoverNavPoint(0), m_MinCoverTime(30.0f), m_CoverTimer(0.0f),
      m_ReachTimer(0.0f)
{
}

void TakeCoverState::Reset()
{
    m_CoverTimer = 0.0f;
    // No phase of this state has the value 0, so the next UpdatePhase takes its default case and
    // proposes COVERSTATE_SEEKING, which starts the run for cover afresh.
    m_Phase = 0;
    AIState::Reset();
}

const char* TakeCoverState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case COVERSTATE_SEEKING: return "Seeking Cover";
    case COVERSTATE_TAKING: return "Taking Cover";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 TakeCoverState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    // An empty goal queue is the sign that the goals queued by EnterPhase have ended. Without a
    // controller nothing counts as done, and a phase under way is not moved on from here.
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    m_ReachTimer += Dt;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case COVERSTATE_SEEKING:
        if (bDone)
            p = COVERSTATE_TAKING;
        break;
    case COVERSTATE_TAKING:
        if (bDone)
        {
            m_CoverTimer += Dt;
            p = COVERSTATE_TAKING; // the cover animation again
        }
        break;
    default: p = COVERSTATE_SEEKING; break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void TakeCoverState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    const guid Target = GetTargetGuid();
    // An NPC with no cover point but able to block gets no goal in this phase; once the queue is
    // empty, UpdatePhase proposes COVERSTATE_TAKING and its goal is queued there.
    if (Phase == COVERSTATE_SEEKING)
    {
        object* pCover = m_CoverNavPoint ? g_ObjMgr.LockObject(m_CoverNavPoint) : nullptr;
        // The type test must come before the cast to nav_point below. An object of another type is
        // treated like a missing cover point.
        if (pCover && pCover->GetType() == NAV_POINT_TYPE)
        {
            // Just behind the point as seen from the target (from the world's origin without one).
            object* pTarget = g_ObjMgr.LockObject(Target);
            const vector3 From = pTarget ? pTarget->GetPosition() : vector3(0.0f, 0.0f, 0.0f);
            // The vector runs from the target to the cover, so stretching it past the point lands
            // on the far side. With the target at (0,0,0), the cover at (10,0,0) and a radius of
            // 2, the offset becomes (2.2,0,0).
            const vector3 d = pCover->GetPosition() - From;
            const f32 Len = d.Length();
            const f32 Behind = COVERSTATE_BEHIND * static_cast<nav_point*>(pCover)->GetRadius();
            vector3 Offset(0.0f, 0.0f, 0.0f);
            // A target exactly on the point gives no direction and a zero divisor; the offset then
            // stays zero and the goal is the point itself.
            if (Len > 0.0f && q_IsValid(Len))
                Offset = vector3(d.x / Len * Behind, d.y / Len * Behind, d.z / Len * Behind);
            if (GoalGotoTarget* g = aistate_QueueGoto(pSC, m_CoverNavPoint, NPCANIM_RUN))
                g->m_Offset = Offset;
        }
        else if (!HasAbility(AIABILITY_BLOCK) && !HasAbility(AIABILITY_SHIELD_BLOCK))
        {
            // Nothing to hide behind and nothing to block with: free to leave at once.
            m_CoverTimer = m_MinCoverTime;
            aistate_QueueAction(pSC, NPCANIM_COMBAT_IDLE, 0);
        }
    }
    else if (Phase == COVERSTATE_TAKING)
        aistate_QueueAction(pSC, HasAbility(AIABILITY_SHIELD_BLOCK) ? NPCANIM_SHIELD_BLOCK : NPCANIM_COMBAT_IDLE,
                            Target);
    AIState::EnterPhase(Phase);
}

s32 TakeCoverState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = GetController();
    s32 Choice = Proposed;
    // The reach query comes last, so it is made only when the phase or the cover time allows
    // leaving and enough time has gathered in m_ReachTimer.
    if (pSC && (m_Phase == COVERSTATE_TAKING || m_CoverTimer >= m_MinCoverTime) && m_ReachTimer > AISTATE_REACH_TIME &&
        pSC->IsTargetReachable(static_cast<s32>(AISTATE_NAV_MARGIN)))
    {
        // Order of preference: the first of these states that the controller owns wins. When it
        // owns none, the proposal passed in stands and the timer is not restarted.
        static const s32 s_Next[4] = {STATE_CAST, STATE_RANGEDATTACK, STATE_ATTACK, STATE_IDLE};
        if (const s32 Type = aistate_FirstOwned(pSC, s_Next, 4))
        {
            Choice = Type;
            m_ReachTimer = 0.0f;
        }
    }
    return AIState::FilterStateChange(Choice);
}

//------------------------------------------------------------------ properties and settings

aistate_fields TakeCoverState::Fields()
{
    // The rows point into this object, so the list must not outlive it. The closing 2 is the
    // number of rows and has to change with them.
    return {{{"Cover NavPoint", "CoverNavPoint", AISTATE_FIELD_NAVPOINT, &m_CoverNavPoint},
             {"Minimum Cover Time", "MinCoverTime", AISTATE_FIELD_FLOAT, &m_MinCoverTime}},
            2};
}

void TakeCoverState::EnumerateProperties(prop_enum& List)
{
    AIState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), Fields());
}

qbool TakeCoverState::SetProperty(const char* pPath, const prop_query& Query)
{
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    // A negative result means the path names none of the fields above and goes to the base; 0 is a
    // refused write and is reported as FALSE without asking the base.
    return r >= 0 ? (r ? TRUE : FALSE) : AIState::SetProperty(pPath, Query);
}

qbool TakeCoverState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), Fields()) ? TRUE : AIState::GetProperty(pOut, pPath);
}

void TakeCoverState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    AIState::ReadSettings(In);
}
