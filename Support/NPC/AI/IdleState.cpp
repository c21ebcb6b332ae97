// IdleState: standing, flourishes, wandering inside the leash, the patrol
// loop, and the choice of the next state.
#include "Support/NPC/AI/IdleState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_plus.h"
#include "q_random.h"

// Runs an NPC with nothing to fight: it stands, plays flourishes, wanders round its home or walks
// a patrol loop. UpdatePhase proposes the next phase from three timers and from whether the
// controller's goal queue has run empty; EnterPhase then queues the animation or walk for it and
// sets the matching timer again. Both end in the base class. A walk needs an object to go to, so
// wandering moves a marker that the state creates and destroys itself, while patrol points name
// objects it does not create. One field list serves both properties and settings; patrol points
// are handled by index beside it.
IdleState::IdleState(const char* pName, StateController* pController)
    : AIState(pName, STATE_IDLE, pController), m_IdleLeashRadius(1000.0f), m_IdleAnimDelay(3.0f),
      m_WanderDelay(5.0f), m_WanderMarker(0), m_IdleAnimTimer(0.0f), m_WanderTimer(0.0f), m_PatrolPauseTimer(1.0f),
      m_CurrentPatrolPoint(0)
{
}

IdleState::~IdleState() { DestroyWanderMarker(); }

// The id is cleared whether or not the object could be locked, so a second call does nothing and
// the next wander makes a new marker. The lock used here also finds a deactivated marker, which
// would otherwise stay behind.
void IdleState::DestroyWanderMarker()
{
    // The marker is the state's own: it goes with the state (or the controller's reset).
    if (m_WanderMarker && g_ObjMgr.LockObjectEvenIfDeactivated(m_WanderMarker))
        g_ObjMgr.DestroyObject(m_WanderMarker);
    m_WanderMarker = 0;
}

void IdleState::OnControllerReset() { DestroyWanderMarker(); }

void IdleState::Reset()
{
    // A random start shifts each wait by up to half a second either way: with the default delays a
    // flourish is due after 2.5 to 3.5 s of idling and a wander after 4.5 to 5.5 s. NPCs reset
    // together fall out of step.
    m_IdleAnimTimer = q_frand(-0.5f, 0.5f);
    m_WanderTimer = q_frand(-0.5f, 0.5f);
    m_PatrolPauseTimer = 1.0f;
    // EnterPhase steps this index before using it, so with three points the first walk after a
    // reset goes to point 1, then 2, then 0.
    m_CurrentPatrolPoint = 0;
    AIState::Reset();
}

const char* IdleState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case IDLESTATE_IDLE: return "Idle";
    case IDLESTATE_ANIMATING: return "Animating";
    case IDLESTATE_WANDERING: return "Wandering";
    case IDLESTATE_PATROLLING: return "Patrolling";
    case IDLESTATE_PATROL_ANIMATION: return "Patrol Animation";
    default: return AIState::GetPhaseName(Phase);
    }
}

s32 IdleState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = GetController();
    // Without a controller this stays false, so the phases that wait for their goals propose no
    // change of their own.
    const qbool bDone = pSC && pSC->IsGoalQueueEmpty();
    NPCObject* pNPC = GetOwnerNPC();
    s32 p = Proposed;
    switch (m_Phase)
    {
    case IDLESTATE_IDLE:
        // The timers run in this phase alone: time spent walking or animating counts toward none
        // of them. A patrol point's pause thus starts when the NPC idles after arriving, not when
        // the walk is queued.
        m_IdleAnimTimer += Dt;
        m_WanderTimer += Dt;
        m_PatrolPauseTimer -= Dt;
        // The order of these tests is the priority: flourish, patrol, wander. A delay of zero or
        // less turns its action off. An NPC without an idle animation falls through to the later
        // tests, however far its flourish timer has grown. Having patrol points rules out
        // wandering, even while the patrol pause still runs.
        if (m_IdleAnimTimer >= m_IdleAnimDelay && m_IdleAnimDelay > 0.0f && pNPC &&
            pNPC->HasAnimType(NPCANIM_IDLEANIM))
            p = IDLESTATE_ANIMATING;
        else if (!m_PatrolPoints.empty() && m_PatrolPauseTimer <= 0.0f && HasAbility(AIABILITY_MOVE))
            p = IDLESTATE_PATROLLING;
        else if (m_PatrolPoints.empty() && m_WanderTimer >= m_WanderDelay && m_WanderDelay > 0.0f &&
                 m_IdleLeashRadius > 0.0f && HasAbility(AIABILITY_MOVE))
            p = IDLESTATE_WANDERING;
        else if (bDone)
            p = IDLESTATE_IDLE;
        break;
    case IDLESTATE_ANIMATING:
    case IDLESTATE_WANDERING:
    case IDLESTATE_PATROL_ANIMATION:
        if (bDone)
            p = IDLESTATE_IDLE;
        break;
    case IDLESTATE_PATROLLING:
        if (bDone)
        {
            // The point count is a property and may shrink during the walk, so the index is
            // checked again; one past the end counts as having no arrival animation.
            const qbool bAnim = m_CurrentPatrolPoint >= 0 && m_CurrentPatrolPoint < GetPatrolPointCount() &&
                                m_PatrolPoints[static_cast<size_t>(m_CurrentPatrolPoint)].Animation != 0;
            p = bAnim ? IDLESTATE_PATROL_ANIMATION : IDLESTATE_IDLE;
        }
        break;
    default:
        // From phase 0 the base runs the goal list first when one is named.
        p = IDLESTATE_IDLE;
        break;
    }
    return AIState::UpdatePhase(Dt, p);
}

qbool IdleState::PlaceWanderMarker()
{
    NPCObject* pNPC = GetOwnerNPC();
    if (!pNPC)
        return FALSE;
    // Offsets are taken from the initial position, not the current one, so repeated wanders cannot
    // drift away from home.
    const vector3 Home = pNPC->GetInitialPosition();
    // The z offset is drawn before the x offset; the height stays the home's.
    const f32 dz = q_frand(-m_IdleLeashRadius, m_IdleLeashRadius);
    // Each axis is drawn by itself, so the area is a square: a radius of 1000 gives offsets from
    // -1000 to 1000 on x and z, and a corner lies about 1414 from home.
    const f32 dx = q_frand(-m_IdleLeashRadius, m_IdleLeashRadius);
    // One marker serves all wanders and is only moved; a new one is made when there is no id yet
    // or the old one can't be locked.
    object* pMarker = m_WanderMarker ? g_ObjMgr.LockObject(m_WanderMarker) : nullptr;
    if (!pMarker)
    {
        m_WanderMarker = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        pMarker = m_WanderMarker ? g_ObjMgr.LockObject(m_WanderMarker) : nullptr;
    }
    if (!pMarker)
    {
        DestroyWanderMarker();
        return FALSE;
    }
    pMarker->Move(vector3(Home.x + dx, Home.y, Home.z + dz), FALSE);
    return TRUE;
}

void IdleState::EnterPhase(s32 Phase)
{
    StateController* pSC = GetController();
    switch (Phase)
    {
    case IDLESTATE_IDLE: aistate_QueueAction(pSC, NPCANIM_IDLE, 0); break;
    case IDLESTATE_ANIMATING:
    case IDLESTATE_PATROL_ANIMATION:
        aistate_QueueAction(pSC, NPCANIM_IDLEANIM, 0);
        // An arrival flourish restarts this timer too, so an idle flourish does not follow right
        // behind it.
        m_IdleAnimTimer = q_frand(-0.5f, 0.5f);
        break;
    case IDLESTATE_WANDERING:
        // Without a marker the wander is skipped: nothing to walk to.
        if (PlaceWanderMarker())
            aistate_QueueGoto(pSC, m_WanderMarker, NPCANIM_WALK);
        else
            aistate_CloseEmptyQueue(pSC);
        // This restarts even when no marker could be placed; otherwise the wander would be due
        // again at the next idle update.
        m_WanderTimer = q_frand(-0.5f, 0.5f);
        break;
    case IDLESTATE_PATROLLING:
        if (!m_PatrolPoints.empty())
        {
            // Stepping past the end wraps to 0, which also covers a list that has shrunk since the
            // last walk. With a single point the index goes 0, 1 and back to 0, so the same point
            // is chosen again.
            if (++m_CurrentPatrolPoint >= GetPatrolPointCount() || m_CurrentPatrolPoint < 0)
                m_CurrentPatrolPoint = 0;
            const idle_patrol_point& P = m_PatrolPoints[static_cast<size_t>(m_CurrentPatrolPoint)];
            // A point whose object is missing is passed by, never walked to at the world's origin.
            if (P.Target && g_ObjMgr.LockObject(P.Target))
                aistate_QueueGoto(pSC, P.Target, NPCANIM_WALK);
            else
                aistate_CloseEmptyQueue(pSC);
            // The pause is taken from the point even when its object is missing, so a skipped
            // point still costs its wait before the next one is tried.
            m_PatrolPauseTimer = P.Pause;
        }
        break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 IdleState::FilterStateChange(s32 Proposed) { return aistate_IdleChoice(this, Proposed); }

//------------------------------------------------------------------ properties and settings

void IdleState::SetPatrolPointCount(s32 Count)
{
    // Dropped points go with the vector's storage.
    m_PatrolPoints.resize(static_cast<size_t>(aistate_ClampCount(Count)));
}

// The entries point into this object, so the list must not outlive the state. The first name is
// the property's, the second the settings key. The trailing 3 is the number of entries and must
// change with them.
aistate_fields IdleState::Fields()
{
    return {{{"Idle Leash Radius", "IdleLeashRadius", AISTATE_FIELD_FLOAT, &m_IdleLeashRadius},
             {"Idle Animation Delay", "IdleAnimDelay", AISTATE_FIELD_FLOAT, &m_IdleAnimDelay},
             {"Wander Delay", "WanderDelay", AISTATE_FIELD_FLOAT, &m_WanderDelay}},
            3};
}

qbool IdleState::SetProperty(const char* pPath, const prop_query& Query)
{
    // A negative result means the path is none of the listed fields and the search goes on; zero
    // ends it as a failure, a positive value as success.
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), Fields());
    if (r >= 0)
        return r ? TRUE : FALSE;
    if (!pPath)
        return FALSE;
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), "Patrol Point Count");
    if (q_strcmp(pPath, Path.Get()) == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        SetPatrolPointCount(Query.Data.Int);
        return TRUE;
    }
    // Only points that exist are matched, so the count has to be set before the points themselves;
    // a path with a higher index goes on to the base class.
    for (s32 i = 0; i < GetPatrolPointCount(); i++)
    {
        idle_patrol_point& P = m_PatrolPoints[static_cast<size_t>(i)];
        Path.Format("%s\\Patrol Point %d\\Patrol Point", m_Name.Get(), i);
        if (q_strcmp(pPath, Path.Get()) == 0)
        {
            if (Query.Kind != PROP_TYPE_OBJECT_REF)
                return FALSE;
            P.Target = Query.Data.Guid;
            return TRUE;
        }
        Path.Format("%s\\Patrol Point %d\\Patrol Pause", m_Name.Get(), i);
        if (q_strcmp(pPath, Path.Get()) == 0)
        {
            if (Query.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            P.Pause = Query.Data.Float;
            return TRUE;
        }
        Path.Format("%s\\Patrol Point %d\\Animation", m_Name.Get(), i);
        if (q_strcmp(pPath, Path.Get()) == 0)
        {
            // Both kinds are accepted because GetProperty hands the value out as an enum, so what
            // was read can be set back.
            if (Query.Kind != PROP_TYPE_INT && Query.Kind != PROP_TYPE_ENUM)
                return FALSE;
            P.Animation = Query.Data.Int;
            return TRUE;
        }
    }
    return AIState::SetProperty(pPath, Query);
}

qbool IdleState::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aistate_GetField(pOut, pPath, m_Name.Get(), Fields()))
        return TRUE;
    if (!pOut || !pPath)
        return FALSE;
    qstring Path;
    aistate_PropertyPath(Path, m_Name.Get(), "Patrol Point Count");
    if (q_strcmp(pPath, Path.Get()) == 0)
    {
        pOut->SetInt(GetPatrolPointCount());
        return TRUE;
    }
    for (s32 i = 0; i < GetPatrolPointCount(); i++)
    {
        const idle_patrol_point& P = m_PatrolPoints[static_cast<size_t>(i)];
        Path.Format("%s\\Patrol Point %d\\Patrol Point", m_Name.Get(), i);
        if (q_strcmp(pPath, Path.Get()) == 0)
        {
            pOut->SetGuid(P.Target);
            return TRUE;
        }
        Path.Format("%s\\Patrol Point %d\\Patrol Pause", m_Name.Get(), i);
        if (q_strcmp(pPath, Path.Get()) == 0)
        {
            pOut->SetFloat(P.Pause);
            return TRUE;
        }
        Path.Format("%s\\Patrol Point %d\\Animation", m_Name.Get(), i);
        if (q_strcmp(pPath, Path.Get()) == 0)
        {
            pOut->SetInt(P.Animation);
            // The kind is written after SetInt so that the query leaves here as an enum and not as
            // a plain integer.
            pOut->Kind = PROP_TYPE_ENUM;
            return TRUE;
        }
    }
    return AIState::GetProperty(pOut, pPath);
}

void IdleState::ReadSettings(bin_in& In)
{
    aistate_ReadFields(In, Fields(), GetController());
    const s32 Count = aistate_ReadCount(In, "PatrolCount", GetController());
    // Points are appended to those already present, and the limit applies to the whole list, not
    // just to this read.
    for (s32 i = 0; i < Count && GetPatrolPointCount() < AISTATE_MAX_COUNT; i++)
    {
        // A fresh point supplies the defaults: no target and a pause of 1 s. Settings carry only
        // these two values; the animation stays 0 until a property sets it.
        idle_patrol_point P;
        u64 G = 0;
        if (In.GetGuid(qfs("PatrolPoint%d", i), G))
            P.Target = G;
        aistate_ReadFloat(In, qfs("PatrolPause%d", i), P.Pause, GetController());
        m_PatrolPoints.push_back(P);
    }
    AIState::ReadSettings(In);
}
