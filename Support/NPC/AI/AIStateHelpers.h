// What the behaviour states share: bearings and the turn test, the goals they
// queue most (an action, a face, a walk, the run home, the walk to the
// nearest nav point), the strafe re-aim, the cached reachability test, the
// three families of next-state choices and the table that lists a state's
// tuning values once for its editor properties and its level settings.
// Main thread only.
#pragma once

#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class AIGoal;
class GoalAction;
class GoalFace;
class GoalGotoTarget;
class GoalSendMessage;
class GroupCombatManager;
class bin_in;
class prop_enum;
struct prop_query;

// Angles of the turn tests: 20 degrees before a state turns to face, 10 after a shot.
constexpr f32 AISTATE_TURN_ANGLE = 0.349066f;
constexpr f32 AISTATE_REFACE_ANGLE = 0.174533f;
// Margin of the "inside some nav point's sphere" tests.
constexpr f32 AISTATE_NAV_MARGIN = 1.0f;
// How often the states ask whether their target can be reached.
constexpr f32 AISTATE_REACH_TIME = 0.5f;
// Counts a state reads from an NPC's record (patrol points, way points, successors) are held to this.
constexpr s32 AISTATE_MAX_COUNT = 64;
// Floats an NPC's records give (distances in cm, times in s, factors) are
// held to +-this: 100 km or 115 days is past any level, and larger values
// would overflow the whole numbers the states turn them into.
constexpr f32 AISTATE_MAX_FLOAT = 1.0e7f;

// The NPC ability flags the states ask about.
enum : s32
{
    AIABILITY_MOVE = 0,
    AIABILITY_STRAFE_BACK = 1,
    AIABILITY_STRAFE = 4,
    AIABILITY_FLY = 7,
    AIABILITY_MOBILE = 10,
    AIABILITY_BLOCK = 12,
    AIABILITY_SHIELD_BLOCK = 13,
    AIABILITY_ATTACK = 16,
    AIABILITY_JUMP_ATTACK = 17,
    AIABILITY_RANGED_ATTACK = 18,
    AIABILITY_CAST = 21,
};

//------------------------------------------------------------------ bearings

// The bearing of a point at Offset from the NPC, in [-pi, pi): positive to
// its left. Heading is the NPC's own (CharacterObject::GetHeading).
f32 aistate_Bearing(const vector3& Offset, f32 Heading);
// The NPC turns to face a point at Offset when the bearing is more than 20 degrees off.
qbool aistate_NeedsTurn(NPCObject* pNPC, const vector3& Offset);
// True when the point at Offset lies more than Angle off Heading, either side.
qbool aistate_IsOffBy(const vector3& Offset, f32 Heading, f32 Angle);
// The length of the controller's offset to its target (0 without one).
f32 aistate_TargetDistance(StateController* pSC);

//------------------------------------------------------------------ goals

// Each takes a scratch goal of the controller's cache, fills it and queues
// it; the goal, or NULL when the cache gave none.
GoalAction* aistate_QueueAction(StateController* pSC, s32 AnimType, guid Target);
GoalFace* aistate_QueueFace(StateController* pSC, guid Target);
// A walk to the target object, with the animation type; the strafe bit is left as the cache keeps it.
GoalGotoTarget* aistate_QueueGoto(StateController* pSC, guid Target, s32 AnimType);
// A run to the NPC's initial position (the level's place for it).
GoalGotoTarget* aistate_QueueRunHome(StateController* pSC, NPCObject* pNPC);
// A walk to the nav point nearest the NPC, strafe off; NULL (nothing queued)
// when there is no nav point: no goal ever heads for the world's origin.
GoalGotoTarget* aistate_QueueGotoNearestNavPoint(StateController* pSC, NPCObject* pNPC, s32 AnimType);
// A "Target Spotted" message goal (type 1): the movement controller tells the others about the target.
GoalSendMessage* aistate_QueueTargetSpotted(StateController* pSC);
// The same goals with an animation of the creature's set named instead of a type.
GoalAction* aistate_QueueNamedAction(StateController* pSC, const char* pAnimName, guid Target);
GoalGotoTarget* aistate_QueueNamedGoto(StateController* pSC, guid Target, const char* pAnimName);
// Ends the phase's wait at once when it queued nothing: the queue is closed
// as a failed goal, as the base does for a defence without a goal.
void aistate_CloseEmptyQueue(StateController* pSC);
// Re-aims a strafing walk (the movement controller's current goal when it is
// a walk) so the NPC circles the target at its present distance, turning
// toward its place on the ring (RingHeading) by at most 20 degrees a step.
void aistate_ReaimStrafe(NPCObject* pNPC, f32 RingHeading);
// A copy of a goal's kind and fields into Dst (of the same kind); false for a mismatch.
qbool aistate_CopyGoal(const AIGoal& Src, AIGoal& Dst);

// A state's own copy of a goal it interrupted (a walk a side-step broke
// off): kept in a goal of the state's own, one per kind made on first use,
// and queued again through a fresh cache goal filled from it, so the copy
// never enters the queue and no cache goal is kept past its step.
struct aistate_kept_goal
{
    AIGoal* pKept = nullptr;
    AIGoal* pOwn[4] = {};

    aistate_kept_goal() = default;
    aistate_kept_goal(const aistate_kept_goal&) = delete;
    aistate_kept_goal& operator=(const aistate_kept_goal&) = delete;
    ~aistate_kept_goal();
    // Copies the goal (NULL keeps nothing).
    void Keep(const AIGoal* pGoal);
    // Queues a copy of the kept goal; false when nothing is kept. The copy is kept on.
    qbool Requeue(StateController* pSC);
    void Forget() { pKept = nullptr; }
};

//------------------------------------------------------------------ reachability

// The state's own clock on StateController::IsTargetReachable: asked again
// when the timer has reached 0.5 s, the timer then restarts at -0.1 to 0.1 s.
struct aistate_reach
{
    f32 Timer = 0.0f;
    qbool bReachable = TRUE;

    void Refresh(StateController* pSC, f32 Margin);
};

//------------------------------------------------------------------ next-state choices

// The first of the types the controller owns a usable state of; 0 when none.
s32 aistate_FirstOwned(StateController* pSC, const s32* pTypes, s32 Count);
// The idle states' choice: with a target cast, ranged attack or melee attack;
// without one alert when something was sensed since the state was entered;
// else the proposal. Handed to AIState::FilterStateChange.
s32 aistate_IdleChoice(AIState* pState, s32 Proposed);
// The fighting states' choice while the target is lost: alert (else idle)
// once nothing was sensed for Timeout seconds or the last target is gone;
// else the proposal.
s32 aistate_LostTargetChoice(StateController* pSC, f32 Timeout, s32 Proposed);
// The creature attack states' choice (they fight on until the target is lost):
// the reachability asked again when due, then the lost-target choice when the
// controller has no target; handed to AIState::FilterStateChange.
s32 aistate_FightOnChoice(AIState* pState, aistate_reach& Reach, f32 Radius, f32 Timeout, s32 Proposed);
// The ranged and cast states' hand-over to melee: the attack state when the
// controller has a target of its own within MeleeRadius, owns an attack state,
// can reach the target and may take a turn in its group; else the proposal.
s32 aistate_MeleeHandover(StateController* pSC, f32 MeleeRadius, qbool bReachable, s32 Proposed);

//------------------------------------------------------------------ tuning values

// One tuning value of a state: its editor name (the property "<state
// name>\<display>", NULL for none), its settings key (NULL for none), its kind
// and where it lives. Properties carry flag 0x02 and stay out of save states.
enum aistate_field_kind : s32
{
    AISTATE_FIELD_FLOAT,    // f32; float property over the positive floats
    AISTATE_FIELD_INT,      // s32; integer property from 0 without a maximum
    AISTATE_FIELD_BOOL,     // qbool
    AISTATE_FIELD_NAVPOINT, // guid; object reference restricted to nav points
    AISTATE_FIELD_VOLUME,   // guid; object reference restricted to volumes
    AISTATE_FIELD_NPC,      // guid; object reference restricted to NPCs
    AISTATE_FIELD_CINEMA,   // guid; object reference restricted to cinemas
    AISTATE_FIELD_STRING,   // qstring; text property
};
struct aistate_field
{
    const char* pDisplay;
    const char* pKey;
    s32 Kind;
    void* pValue;
};
// A state's table: each state lists its tuning values once, in editor order.
constexpr s32 AISTATE_MAX_FIELDS = 12;
struct aistate_fields
{
    aistate_field Items[AISTATE_MAX_FIELDS];
    s32 Count;
};
// The object type an object-reference field is restricted to (0 for other kinds).
s32 aistate_FieldObjectType(s32 FieldKind);
// Appends the properties of the fields that have an editor name.
void aistate_EnumerateFields(prop_enum& List, const char* pStateName, const aistate_fields& Fields);
// 1 stored, 0 the path is a field's but the query has another kind, -1 no field has that path.
s32 aistate_SetField(const char* pPath, const prop_query& Query, const char* pStateName, const aistate_fields& Fields);
// True when a field has that path (the answer is in *pOut).
qbool aistate_GetField(prop_query* pOut, const char* pPath, const char* pStateName, const aistate_fields& Fields);
// Reads every field that has a settings key and a field in the record (floats
// through aistate_ReadFloat).
void aistate_ReadFields(bin_in& In, const aistate_fields& Fields, StateController* pSC);
// Where a value of an NPC's level record is read, for the lines of
// parse_HoldS32 and parse_HoldF32: the scope, the record's file and the NPC
// (NPCObject::GetLoadName; none without one).
parse_value_source aistate_Where(bin_in& In, const char* pScope, NPCObject* pNPC);
// A float from an NPC's record, held to +-AISTATE_MAX_FLOAT; a value held back
// is logged with the file, the NPC (or the controller's NPC) and the key.
// False when the record has no such float (Value unchanged).
qbool aistate_ReadFloat(bin_in& In, const char* pKey, f32& Value, NPCObject* pNPC);
qbool aistate_ReadFloat(bin_in& In, const char* pKey, f32& Value, StateController* pSC);
// "<state name>\<display>" into Out.
void aistate_PropertyPath(qstring& Out, const char* pStateName, const char* pDisplay);
// A count from the NPC's record: 0 when absent or negative, at most
// AISTATE_MAX_COUNT; a count held back is logged with the file, the NPC and
// the key.
s32 aistate_ReadCount(bin_in& In, const char* pKey, StateController* pSC);
// A count from the editor, held the same way.
s32 aistate_ClampCount(s32 Count);

// A state whose tuning values are one table (Fields): its editor properties
// follow the base's, SetProperty and GetProperty answer the table's paths
// first, and ReadSettings reads the table's keys before the base's.
template <class Base>
class aistate_tuned : public Base
{
public:
    using Base::Base;

    void EnumerateProperties(prop_enum& List) override
    {
        Base::EnumerateProperties(List);
        aistate_EnumerateFields(List, this->m_Name.Get(), Fields());
    }
    qbool SetProperty(const char* pPath, const prop_query& Query) override
    {
        const s32 r = aistate_SetField(pPath, Query, this->m_Name.Get(), Fields());
        return r >= 0 ? (r ? TRUE : FALSE) : Base::SetProperty(pPath, Query);
    }
    qbool GetProperty(prop_query* pOut, const char* pPath) override
    {
        return aistate_GetField(pOut, pPath, this->m_Name.Get(), Fields()) ? TRUE : Base::GetProperty(pOut, pPath);
    }
    void ReadSettings(bin_in& In) override
    {
        aistate_ReadFields(In, Fields(), this->GetController());
        Base::ReadSettings(In);
    }

protected:
    virtual aistate_fields Fields() = 0;
};
