// The behaviour states' shared helpers: bearings, common goals, the strafe
// re-aim, the reachability clock, the next-state choices and the tuning-value
// table behind every state's properties and settings.
#include "Support/NPC/AI/AIStateHelpers.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/GroupCombat.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NavController.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

//------------------------------------------------------------------ bearings

f32 aistate_Bearing(const vector3& Offset, f32 Heading)
{
    // Reduced with a whole-turn remainder first when far out of range, then into [0, 2pi), then shifted.
    return q_ModAngle(q_atan2(Offset.x, Offset.z) - Heading + Q_PI) - Q_PI;
}

// Measures Offset against the NPC's own heading, so Offset must run from the NPC to the point of
// interest. A missing NPC never needs a turn.
qbool aistate_NeedsTurn(NPCObject* pNPC, const vector3& Offset)
{
    if (!pNPC)
        return FALSE;
    const f32 a = aistate_Bearing(Offset, pNPC->GetHeading());
    // Both comparisons are strict, so a bearing of exactly AISTATE_TURN_ANGLE (20 degrees) counts
    // as facing. At heading 90 degrees, an offset pointing to 115 gives +25 and asks for a turn,
    // while one pointing to 75 gives -15 and does not.
    return (a > AISTATE_TURN_ANGLE || a < -AISTATE_TURN_ANGLE) ? TRUE : FALSE;
}

// The same two-sided test with the caller's own heading and limit. Angle must be in radians and
// not negative, since a negative limit would make every bearing count as off.
qbool aistate_IsOffBy(const vector3& Offset, f32 Heading, f32 Angle)
{
    const f32 a = aistate_Bearing(Offset, Heading);
    return (a > Angle || a < -Angle) ? TRUE : FALSE;
}

// Returns 0 without a controller, which a radius test would read as standing on the target, so
// callers have to rule out a null controller themselves.
f32 aistate_TargetDistance(StateController* pSC) { return pSC ? pSC->GetWorldTargetOffset().Length() : 0.0f; }

//------------------------------------------------------------------ goals

GoalAction* aistate_QueueAction(StateController* pSC, s32 AnimType, guid Target)
{
    // The cast relies on the cache handing out a GoalAction for AIGOAL_ACTION. Every queue helper
    // here follows this pattern, so the goal kind and the cast type must be changed together.
    GoalAction* g = pSC ? static_cast<GoalAction*>(pSC->GetGoalCache().GetGoal(AIGOAL_ACTION)) : nullptr;
    if (!g)
        return nullptr;
    g->m_AnimType = AnimType;
    g->m_TargetGuid = Target;
    pSC->AddGoal(g);
    // The named helpers write more fields through the returned pointer after AddGoal, so it has to
    // remain the queued goal itself and not a stand-alone copy.
    return g;
}

GoalSendMessage* aistate_QueueTargetSpotted(StateController* pSC)
{
    GoalSendMessage* g = pSC ? static_cast<GoalSendMessage*>(pSC->GetGoalCache().GetGoal(AIGOAL_SEND_MESSAGE)) : nullptr;
    if (!g)
        return nullptr;
    g->m_MessageType = GOAL_MESSAGE_TARGET_SPOTTED;
    pSC->AddGoal(g);
    return g;
}

GoalAction* aistate_QueueNamedAction(StateController* pSC, const char* pAnimName, guid Target)
{
    // The animation type is left at 0 and the action is carried by the name instead. A null name
    // is stored as an empty string.
    GoalAction* g = aistate_QueueAction(pSC, 0, Target);
    if (g)
        g->m_ActionName = pAnimName ? pAnimName : "";
    return g;
}

GoalGotoTarget* aistate_QueueNamedGoto(StateController* pSC, guid Target, const char* pAnimName)
{
    // The goal is queued with the walk type first, then the name is added on top, so both fields
    // are set on the finished goal.
    GoalGotoTarget* g = aistate_QueueGoto(pSC, Target, NPCANIM_WALK);
    if (g)
        g->m_AnimName = pAnimName ? pAnimName : "";
    return g;
}

GoalFace* aistate_QueueFace(StateController* pSC, guid Target)
{
    GoalFace* g = pSC ? static_cast<GoalFace*>(pSC->GetGoalCache().GetGoal(AIGOAL_FACE)) : nullptr;
    if (!g)
        return nullptr;
    g->m_TargetGuid = Target;
    pSC->AddGoal(g);
    return g;
}

GoalGotoTarget* aistate_QueueGoto(StateController* pSC, guid Target, s32 AnimType)
{
    GoalGotoTarget* g = pSC ? static_cast<GoalGotoTarget*>(pSC->GetGoalCache().GetGoal(AIGOAL_GOTO_TARGET)) : nullptr;
    if (!g)
        return nullptr;
    g->m_TargetGuid = Target;
    g->m_AnimType = AnimType;
    pSC->AddGoal(g);
    return g;
}

GoalGotoTarget* aistate_QueueRunHome(StateController* pSC, NPCObject* pNPC)
{
    if (!pNPC)
        return nullptr;
    // No target object: the offset itself is the destination in world space.
    GoalGotoTarget* g = aistate_QueueGoto(pSC, 0, NPCANIM_RUN);
    if (g)
    {
        // Only the strafe bit is cleared; any other goto flags the goal came with stay as they
        // are.
        g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
        g->m_Offset = pNPC->GetInitialPosition();
    }
    return g;
}

GoalGotoTarget* aistate_QueueGotoNearestNavPoint(StateController* pSC, NPCObject* pNPC, s32 AnimType)
{
    if (!pNPC)
        return nullptr;
    // Starts at 0 so that a search which finds nothing can be told apart from a hit by the test
    // below.
    guid Nav = 0;
    g_NavController.FindNearestNavPoint(pNPC->GetPosition(), &Nav, 0);
    // A guid alone is not enough: it must also resolve to an object now, otherwise nothing is
    // queued and the caller gets null.
    if (!Nav || !g_ObjMgr.LockObject(Nav))
        return nullptr;
    GoalGotoTarget* g = aistate_QueueGoto(pSC, Nav, AnimType);
    if (g)
        g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
    return g;
}

// Pops only when the queue count is zero. While goals are still waiting it leaves the controller
// untouched.
void aistate_CloseEmptyQueue(StateController* pSC)
{
    if (pSC && pSC->GetGoalQueueCount() == 0)
        pSC->PopGoal(FALSE);
}

// Moves the destination of the goto already being run instead of queueing a new one. Each call
// swings it at most 20 degrees around the target from where the NPC stands now, so a ring place 50
// degrees away is approached in steps as the NPC moves and this is called again.
void aistate_ReaimStrafe(NPCObject* pNPC, f32 RingHeading)
{
    PhysController* pPhys = pNPC ? pNPC->GetPhysController() : nullptr;
    StateController* pSC = pNPC ? pNPC->GetStateController() : nullptr;
    AIGoal* pGoal = pPhys ? pPhys->GetGoal() : nullptr;
    // The type test is what makes the cast to GoalGotoTarget at the end valid; with any other goal
    // running, nothing is changed.
    if (!pSC || !pGoal || pGoal->GetType() != AIGOAL_GOTO_TARGET)
        return;
    const vector3& Off = pSC->GetWorldTargetOffset();
    const f32 d = Off.Length();
    // From the target toward the NPC, turned toward the ring place by at most 20 degrees.
    const f32 From = q_atan2(-Off.x, -Off.z);
    // The difference has to be wrapped before it is clamped. With a ring heading of 170 degrees
    // and From at -170, the raw difference is 340 and would clamp to +20, the long way round;
    // wrapped, it is -20.
    f32 Turn = q_ModAngle2(RingHeading - From);
    if (Turn > AISTATE_TURN_ANGLE)
        Turn = AISTATE_TURN_ANGLE;
    else if (Turn < -AISTATE_TURN_ANGLE)
        Turn = -AISTATE_TURN_ANGLE;
    f32 s = 0.0f, c = 0.0f;
    q_sincos(From + Turn, &s, &c);
    // Keeps the present distance and changes only the direction, flat on the ground plane. With d
    // = 300 and a final heading of 90 degrees the offset is (300, 0, 0).
    vector3 New(d * s, 0.0f, d * c);
    // An offset that is not a valid number must not reach the goal; zero is stored instead, which
    // places the destination on the target itself.
    if (!q_IsValid(New.x) || !q_IsValid(New.z))
        New = vector3(0.0f, 0.0f, 0.0f);
    static_cast<GoalGotoTarget*>(pGoal)->m_Offset = New;
}

// Copies a goal's settings between two goals of the same kind. Only the four kinds in the switch
// are supported, and a field added to one of those goals must be added here too, or kept goals
// will lose it when they are queued again.
qbool aistate_CopyGoal(const AIGoal& Src, AIGoal& Dst)
{
    if (Src.GetType() != Dst.GetType())
        return FALSE;
    // These two settings are common to all kinds and are written before the switch, so Dst has
    // already taken them even when an unsupported kind makes the function return FALSE.
    Dst.SetMustSucceed(Src.MustSucceed());
    Dst.SetCollision((Src.GetFlags() & AIGOAL_FLAG_COLLISION) ? TRUE : FALSE);
    switch (Src.GetType())
    {
    case AIGOAL_FACE:
    {
        const GoalFace& s = static_cast<const GoalFace&>(Src);
        GoalFace& d = static_cast<GoalFace&>(Dst);
        d.m_TargetGuid = s.m_TargetGuid;
        d.m_TargetType = s.m_TargetType;
        break;
    }
    case AIGOAL_GOTO_TARGET:
    {
        const GoalGotoTarget& s = static_cast<const GoalGotoTarget&>(Src);
        GoalGotoTarget& d = static_cast<GoalGotoTarget&>(Dst);
        d.m_TargetGuid = s.m_TargetGuid;
        d.m_Offset = s.m_Offset;
        d.m_Value0 = s.m_Value0;
        d.m_ArriveDistance = s.m_ArriveDistance;
        d.m_AnimType = s.m_AnimType;
        d.m_AnimName = s.m_AnimName;
        d.m_GotoFlags = s.m_GotoFlags;
        break;
    }
    case AIGOAL_ACTION:
    {
        const GoalAction& s = static_cast<const GoalAction&>(Src);
        GoalAction& d = static_cast<GoalAction&>(Dst);
        d.m_AnimType = s.m_AnimType;
        d.m_ActionName = s.m_ActionName;
        d.m_TargetGuid = s.m_TargetGuid;
        d.m_Offset = s.m_Offset;
        d.m_PlayTime = s.m_PlayTime;
        break;
    }
    case AIGOAL_SEND_MESSAGE:
        static_cast<GoalSendMessage&>(Dst).m_MessageType = static_cast<const GoalSendMessage&>(Src).m_MessageType;
        break;
    default: return FALSE;
    }
    return TRUE;
}

// The goals in pOwn belong to this object. pKept only points at one of them and must not be
// deleted separately.
aistate_kept_goal::~aistate_kept_goal()
{
    for (AIGoal* g : pOwn)
        delete g;
}

// Remembers a copy of the goal, so the original may be recycled afterwards. One goal per kind is
// created on first use and then overwritten by later calls; passing null simply forgets what was
// kept.
void aistate_kept_goal::Keep(const AIGoal* pGoal)
{
    pKept = nullptr;
    // The kind is used as an index into pOwn, so it is checked against both ends of the array
    // first.
    if (!pGoal || pGoal->GetType() < 0 || pGoal->GetType() >= AIGOAL_KIND_COUNT)
        return;
    // A reference to the slot, so that the goal created below is stored in the array and found
    // again next time.
    AIGoal*& Own = pOwn[pGoal->GetType()];
    if (!Own)
        Own = aigoal_Create(pGoal->GetType());
    // pKept is set only after a successful copy. For a kind that aistate_CopyGoal does not support
    // it stays null, and Requeue then returns FALSE.
    if (Own && aistate_CopyGoal(*pGoal, *Own))
        pKept = Own;
}

// Fills a goal from the controller's cache with the kept settings and queues that one. The kept
// copy never enters the queue, so it stays owned here and can be queued again later.
qbool aistate_kept_goal::Requeue(StateController* pSC)
{
    AIGoal* g = (pKept && pSC) ? pSC->GetGoalCache().GetGoal(pKept->GetType()) : nullptr;
    if (!g)
        return FALSE;
    aistate_CopyGoal(*pKept, *g);
    pSC->AddGoal(g);
    return TRUE;
}

//------------------------------------------------------------------ reachability

void aistate_reach::Refresh(StateController* pSC, f32 Margin)
{
    // Refresh does not advance Timer itself; whoever owns the clock must do that. Until it reaches
    // AISTATE_REACH_TIME, bReachable keeps the last answer.
    if (!pSC || Timer < AISTATE_REACH_TIME)
        return;
    // A radius from the level: the conversion is bounded whatever it holds.
    bReachable = pSC->IsTargetReachable(q_TruncClamp(Margin, -0x7FFFFFFF - 1, 0x7FFFFFFF));
    // Restarting at a random point around zero makes the next check fall up to 0.1 earlier or
    // later, so NPCs that started together do not all keep asking in the same tick.
    Timer = q_frand(-0.1f, 0.1f);
}

//------------------------------------------------------------------ next-state choices

s32 aistate_FirstOwned(StateController* pSC, const s32* pTypes, s32 Count)
{
    // The order of pTypes is the order of preference. A null controller or an empty list ends the
    // loop at once and gives 0, which is STATE_NONE.
    for (s32 i = 0; pSC && i < Count; i++)
        if (pSC->HasState(pTypes[i]))
            return pTypes[i];
    return 0;
}

// Picks the way out of a calm state: fight if there is a target, become alert if something was
// sensed, else keep the proposal. Each result still passes through the base filter, which can hold
// the change back.
s32 aistate_IdleChoice(AIState* pState, s32 Proposed)
{
    StateController* pSC = pState->GetController();
    // The qualified name calls the base version directly. A virtual call would come straight back
    // here, without end, when a state's own FilterStateChange uses this helper.
    if (!pSC)
        return pState->AIState::FilterStateChange(Proposed);
    if (pSC->HasTarget())
    {
        static const s32 s_Fight[3] = {STATE_CAST, STATE_RANGEDATTACK, STATE_ATTACK};
        if (const s32 Type = aistate_FirstOwned(pSC, s_Fight, 3))
            return pState->AIState::FilterStateChange(Type);
    }
    NPCObject* pNPC = pSC->GetOwner();
    // The sense time is compared with the state's timer: at 5 seconds in the state, something
    // sensed 2 seconds ago leads to alert, but something sensed 8 seconds ago came before entry
    // and is ignored.
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    // Something sensed since the state was entered.
    if (pSenses && pSenses->GetTimeSinceSensed() < pState->GetStateTimer() && pSC->HasState(STATE_ALERT))
        return pState->AIState::FilterStateChange(STATE_ALERT);
    return pState->AIState::FilterStateChange(Proposed);
}

s32 aistate_LostTargetChoice(StateController* pSC, f32 Timeout, s32 Proposed)
{
    NPCObject* pNPC = pSC ? pSC->GetOwner() : nullptr;
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    // Either reason is enough by itself: nothing sensed for longer than Timeout, or the controller
    // reporting the last target gone.
    const qbool bLost = ((pSenses && pSenses->GetTimeSinceSensed() > Timeout) || pSC->IsLastTargetGone()) ? TRUE : FALSE;
    if (!bLost)
        return Proposed;
    // Alert is preferred to idle. An NPC that has neither state keeps the proposed one.
    if (pSC->HasState(STATE_ALERT))
        return STATE_ALERT;
    if (pSC->HasState(STATE_IDLE))
        return STATE_IDLE;
    return Proposed;
}

s32 aistate_FightOnChoice(AIState* pState, aistate_reach& Reach, f32 Radius, f32 Timeout, s32 Proposed)
{
    StateController* pSC = pState->GetController();
    if (!pSC)
        return pState->AIState::FilterStateChange(Proposed);
    // Refreshed before the choice and whether or not there is a target, so Reach is kept current
    // for the state's other decisions; most calls return early on its timer.
    Reach.Refresh(pSC, Radius);
    const s32 Choice = pSC->HasTarget() ? Proposed : aistate_LostTargetChoice(pSC, Timeout, Proposed);
    return pState->AIState::FilterStateChange(Choice);
}

// Switches to the melee attack only when every condition holds: an own target, within the radius,
// an attack state to enter, a reachable target and the group's permission. Anything else returns
// Proposed.
s32 aistate_MeleeHandover(StateController* pSC, f32 MeleeRadius, qbool bReachable, s32 Proposed)
{
    if (!pSC || pSC->GetOwnTargetGuid() == 0)
        return Proposed;
    if (aistate_TargetDistance(pSC) > MeleeRadius || !pSC->HasState(STATE_ATTACK) || !bReachable)
        return Proposed;
    GroupCombatManager* pGroup = pSC->GetGroupCombatManager();
    // The group is asked last, so only for an NPC that could really attack. Without a group
    // manager there is no permission and no handover.
    return (pGroup && pGroup->MayAttack(pSC->GetOwnerGuid())) ? STATE_ATTACK : Proposed;
}

//------------------------------------------------------------------ tuning values

void aistate_PropertyPath(qstring& Out, const char* pStateName, const char* pDisplay)
{
    // Joined, not formatted: a display name may hold a '%' ("Accuracy(1-100%)").
    Out = pStateName ? pStateName : "";
    // A display name "Range" in a state called "Guard" gives Guard\Range. Listing and lookup both
    // build their paths here, which is why they match.
    Out += "\\";
    Out += pDisplay ? pDisplay : "";
}

namespace
{
// Groups the kinds stored as a guid. A new reference kind must be added here, in
// aistate_FieldObjectType and in the case list of aistate_EnumerateFields.
qbool aistate_IsGuidField(s32 FieldKind)
{
    return (FieldKind == AISTATE_FIELD_NAVPOINT || FieldKind == AISTATE_FIELD_VOLUME || FieldKind == AISTATE_FIELD_NPC ||
            FieldKind == AISTATE_FIELD_CINEMA)
               ? TRUE
               : FALSE;
}
} // namespace

s32 aistate_FieldObjectType(s32 FieldKind)
{
    switch (FieldKind)
    {
    case AISTATE_FIELD_NAVPOINT: return NAV_POINT_TYPE;
    case AISTATE_FIELD_VOLUME: return VOLUME_TYPE_ID;
    case AISTATE_FIELD_NPC: return NPC_TYPE_ID;
    case AISTATE_FIELD_CINEMA: return CINEMA_TYPE;
    default: return 0;
    }
}

void aistate_EnumerateFields(prop_enum& List, const char* pStateName, const aistate_fields& Fields)
{
    qstring Path;
    for (s32 i = 0; i < Fields.Count; i++)
    {
        const aistate_field& F = Fields.Items[i];
        // A field without a display name is not listed, but it is still read from the settings if
        // it has a key.
        if (!F.pDisplay)
            continue;
        aistate_PropertyPath(Path, pStateName, F.pDisplay);
        switch (F.Kind)
        {
        case AISTATE_FIELD_FLOAT: List.AddFloat(Path.Get(), PROP_FLAG_EDITOR_2, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX); break;
        case AISTATE_FIELD_INT: List.AddInt(Path.Get(), PROP_FLAG_EDITOR_2, 0, -1); break;
        case AISTATE_FIELD_BOOL: List.AddBool(Path.Get(), PROP_FLAG_EDITOR_2); break;
        case AISTATE_FIELD_NAVPOINT:
        case AISTATE_FIELD_VOLUME:
        case AISTATE_FIELD_NPC:
        case AISTATE_FIELD_CINEMA:
            List.AddObjectRef(Path.Get(), aistate_FieldObjectType(F.Kind), 1, PROP_FLAG_EDITOR_2, 0);
            break;
        case AISTATE_FIELD_STRING: List.AddString(Path.Get(), PROP_FLAG_EDITOR_2); break;
        default: break;
        }
    }
}

namespace
{
// Gives the only query type a field accepts; aistate_SetField compares against it before it
// touches the value.
s32 aistate_FieldQueryKind(s32 FieldKind)
{
    switch (FieldKind)
    {
    case AISTATE_FIELD_FLOAT: return PROP_TYPE_FLOAT;
    case AISTATE_FIELD_INT: return PROP_TYPE_INT;
    case AISTATE_FIELD_BOOL: return PROP_TYPE_BOOL;
    case AISTATE_FIELD_STRING: return PROP_TYPE_STRING;
    default: return aistate_IsGuidField(FieldKind) ? PROP_TYPE_OBJECT_REF : PROP_TYPE_NONE;
    }
}

// The field whose property path is pPath, or NULL.
const aistate_field* aistate_FindField(const char* pPath, const char* pStateName, const aistate_fields& Fields)
{
    if (!pPath)
        return nullptr;
    qstring Path;
    for (s32 i = 0; i < Fields.Count; i++)
    {
        const aistate_field& F = Fields.Items[i];
        if (!F.pDisplay)
            continue;
        aistate_PropertyPath(Path, pStateName, F.pDisplay);
        if (q_strcmp(pPath, Path.Get()) == 0)
            return &F;
    }
    return nullptr;
}
} // namespace

// Returns -1 when the path is not in this table, 0 when the field is found but cannot take the
// value, and 1 when it is stored, so a caller can tell a foreign path from a refused value.
s32 aistate_SetField(const char* pPath, const prop_query& Query, const char* pStateName, const aistate_fields& Fields)
{
    const aistate_field* F = aistate_FindField(pPath, pStateName, Fields);
    if (!F)
        return -1;
    if (Query.Kind != aistate_FieldQueryKind(F->Kind))
        return 0;
    switch (F->Kind)
    {
    // pValue carries no type, so Kind alone decides how the memory is written. A table entry whose
    // Kind differs from the variable's real type would corrupt its neighbours.
    case AISTATE_FIELD_FLOAT: *static_cast<f32*>(F->pValue) = Query.Data.Float; break;
    case AISTATE_FIELD_INT: *static_cast<s32*>(F->pValue) = Query.Data.Int; break;
    case AISTATE_FIELD_BOOL: *static_cast<qbool*>(F->pValue) = Query.Data.Bool ? TRUE : FALSE; break;
    case AISTATE_FIELD_STRING: *static_cast<qstring*>(F->pValue) = Query.Data.Text; break;
    default:
        if (!aistate_IsGuidField(F->Kind))
            return 0;
        *static_cast<guid*>(F->pValue) = Query.Data.Guid;
        break;
    }
    return 1;
}

// Returns FALSE for an unknown path, a null pOut or a kind it does not handle, and leaves pOut
// unwritten in those cases.
qbool aistate_GetField(prop_query* pOut, const char* pPath, const char* pStateName, const aistate_fields& Fields)
{
    const aistate_field* F = aistate_FindField(pPath, pStateName, Fields);
    if (!F || !pOut)
        return FALSE;
    switch (F->Kind)
    {
    case AISTATE_FIELD_FLOAT: pOut->SetFloat(*static_cast<const f32*>(F->pValue)); break;
    case AISTATE_FIELD_INT: pOut->SetInt(*static_cast<const s32*>(F->pValue)); break;
    case AISTATE_FIELD_BOOL: pOut->SetBool(*static_cast<const qbool*>(F->pValue)); break;
    case AISTATE_FIELD_STRING: pOut->SetString(static_cast<const qstring*>(F->pValue)->Get()); break;
    default:
        if (!aistate_IsGuidField(F->Kind))
            return FALSE;
        pOut->SetGuid(*static_cast<const guid*>(F->pValue));
        break;
    }
    return TRUE;
}

parse_value_source aistate_Where(bin_in& In, const char* pScope, NPCObject* pNPC)
{
    return {pScope, In.GetFileName(), pNPC ? pNPC->GetLoadName() : nullptr};
}

qbool aistate_ReadFloat(bin_in& In, const char* pKey, f32& Value, NPCObject* pNPC)
{
    // Read into a local first, so a missing key leaves the caller's Value, usually its default, as
    // it was.
    f32 Read = 0.0f;
    if (!In.GetF32(pKey, Read))
        return FALSE;
    Value = Read;
    parse_HoldF32(aistate_Where(In, "AIState::ReadSettings", pNPC), pKey, Value, -AISTATE_MAX_FLOAT,
                  AISTATE_MAX_FLOAT);
    return TRUE;
}

qbool aistate_ReadFloat(bin_in& In, const char* pKey, f32& Value, StateController* pSC)
{
    // The conditional has type NPCObject* even when it yields null, so this picks the overload
    // above and does not call itself.
    return aistate_ReadFloat(In, pKey, Value, pSC ? pSC->GetOwner() : nullptr);
}

void aistate_ReadFields(bin_in& In, const aistate_fields& Fields, StateController* pSC)
{
    for (s32 i = 0; i < Fields.Count; i++)
    {
        const aistate_field& F = Fields.Items[i];
        // Keys and display names are independent: a field without a key can be edited but is
        // skipped when settings are read.
        if (!F.pKey)
            continue;
        switch (F.Kind)
        {
        case AISTATE_FIELD_FLOAT: aistate_ReadFloat(In, F.pKey, *static_cast<f32*>(F.pValue), pSC); break;
        case AISTATE_FIELD_INT: In.GetS32(F.pKey, *static_cast<s32*>(F.pValue)); break;
        case AISTATE_FIELD_BOOL: In.GetBool(F.pKey, *static_cast<qbool*>(F.pValue)); break;
        case AISTATE_FIELD_STRING:
        {
            // A bounded copy: the reader cuts a longer text to the buffer.
            char Text[BININ_STRING_SIZE];
            if (In.GetString(F.pKey, Text, sizeof(Text)))
                *static_cast<qstring*>(F.pValue) = Text;
            break;
        }
        default:
            if (aistate_IsGuidField(F.Kind))
            {
                // Read through a u64 that starts with the present value, and written back only on
                // success, so a missing key keeps the old reference.
                u64 G = *static_cast<guid*>(F.pValue);
                if (In.GetGuid(F.pKey, G))
                    *static_cast<guid*>(F.pValue) = G;
            }
            break;
        }
    }
}

// Limits a count to 0 through AISTATE_MAX_COUNT: -3 becomes 0, and a value above the maximum
// becomes the maximum.
s32 aistate_ClampCount(s32 Count)
{
    if (Count < 0)
        return 0;
    return Count > AISTATE_MAX_COUNT ? AISTATE_MAX_COUNT : Count;
}

s32 aistate_ReadCount(bin_in& In, const char* pKey, StateController* pSC)
{
    // Unlike aistate_ReadFloat, a missing key does not keep an earlier value: the count starts at
    // 0 and is returned as 0.
    s32 Count = 0;
    In.GetS32(pKey, Count);
    parse_HoldS32(aistate_Where(In, "AIState::ReadSettings", pSC ? pSC->GetOwner() : nullptr), pKey, Count, 0,
                  AISTATE_MAX_COUNT);
    return Count;
}
