// StateController: an NPC's behaviour-state machine. It owns the NPC's
// behaviour states (made by name through the state factory from the
// creature's "%sStates.Info"), its goal lists and goal-list sets, the goal
// queue the movement controller executes, the target and the combat
// settings. Owned by its NPC; main thread only.
#pragma once

#include "Support/NPC/AI/AIGoal.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <vector>

class AIState;
class bin_in;
class text_in;
class prop_enum;
struct prop_query;
struct obj_message;
class NPCObject;
class GoalList;
class GoalListSet;
class GroupCombatManager;
class StateController;

// Flags of the controller.
enum : u32
{
    SC_FLAG_QUEUE_EMPTY = 0x1,
    SC_FLAG_LAST_SUCCEEDED = 0x4,
    SC_FLAG_NEW_GOAL = 0x8,
    SC_FLAG_FLINCHING = 0x10,
    SC_FLAG_FLINCH_STARTED = 0x20,
    SC_FLAG_OVERRIDE = 0x40,
    SC_FLAG_TALKING = 0x80,
    SC_FLAG_QUEUE_KEPT = 0x100,
    SC_FLAG_SUSPENDED = 0x200,
    SC_FLAG_MAY_ATTACK = 0x400,
    SC_FLAG_REACHABLE = 0x800,
    SC_FLAG_ANGRY = 0x1000,
    SC_FLAG_CONSTRUCTED = 0x2000,
};

// Limits on what a level record may ask for; larger counts are cut (and logged).
constexpr s32 SC_MAX_GOAL_LISTS = 64;
constexpr s32 SC_MAX_GOALS_PER_LIST = 64;
constexpr s32 SC_MAX_GOAL_LIST_SETS = 64;
constexpr s32 SC_MAX_SET_ENTRIES = 64;

struct combat_settings
{
    s32 BlockPercent = 25;
    s32 EvadePercent = 25;
    s32 ShovePercent = 25;
    s32 StrafePercent = 66;
    s32 Word0 = 0;
    s32 Word1 = 0;
    qbool bCanBlockStones = FALSE;
    f32 BlockDamageModifier = 0.25f;
    f32 ShieldBlockDamageModifier = 0.001f;
};

// What the controller needs of eel holes and colonies (the eel code installs
// them; without them no hole exists and a colony has none).
struct statecontroller_eel_hooks
{
    void (*Occupy)(guid Hole, guid Eel) = nullptr;
    void (*Vacate)(guid Hole, guid Eel) = nullptr;
    s32 (*HoleCount)(guid Colony) = nullptr;
    guid (*HoleGuid)(guid Colony, s32 Index) = nullptr;
    guid (*NearestHole)(guid Colony, const vector3& Point) = nullptr;
    qbool (*IsHoleFree)(guid Hole) = nullptr;
    guid (*PickFreeHole)(guid Colony) = nullptr; // a free hole drawn at random, 0 when none
};
void statecontroller_SetEelHooks(const statecontroller_eel_hooks& Hooks);
const statecontroller_eel_hooks& statecontroller_GetEelHooks();

// Makes a behaviour state of a factory key (name, controller).
typedef AIState* (*ai_state_creator_fn)(const char* pName, StateController* pController);

class StateController
{
public:
    explicit StateController(guid Owner);
    // Virtual operations in slot order (slot 0 is the destructor).
    virtual ~StateController();                                          // 0
    virtual void EnumerateProperties(prop_enum& List);                   // 1
    virtual qbool SetProperty(const char* pName, const prop_query& Value); // 2
    virtual qbool GetProperty(prop_query* pOut, const char* pName);      // 3
    virtual void OnDeactivate();                                         // 4
    virtual void OnActivate();                                           // 5
    StateController(const StateController&) = delete;
    StateController& operator=(const StateController&) = delete;

    void SetOwner(NPCObject* pOwner) { m_pOwner = pOwner; }
    NPCObject* GetOwner();
    guid GetOwnerGuid() const { return m_OwnerGuid; }

    //---------------------------------------------------------------- the state list and the factory
    // Reads "%sStates.Info" from the folder "AI", makes the states and applies the defaults.
    void LoadStateList(const char* pListName);
    // The same from a rewound reader (the file's own name for messages).
    void ReadStateList(text_in& In, const char* pWhere);
    // Appends the state, or marks the existing one of the same name usable and deletes the new one.
    void AddState(AIState* pState);
    void ValidateStates();
    AIState* FindStateByType(s32 StateType);
    qbool HasState(s32 StateType) { return FindStateByType(StateType) ? TRUE : FALSE; }
    AIState* FindStateByName(const char* pName);
    // The behaviour states' names for the same lookups.
    AIState* FindState(s32 StateType) { return FindStateByType(StateType); }
    AIState* GetStateFromName(const char* pName) { return FindStateByName(pName); }
    s32 GetStateCount() const { return static_cast<s32>(m_States.size()); }
    AIState* GetState(s32 Index) const;
    AIState* GetCurrentState() const { return m_pCurrentState; }
    s32 GetDesiredState() const { return m_DesiredState; }
    void SetDesiredState(s32 StateType) { m_DesiredState = StateType; }
    void SetStateByName(const char* pName);
    void Reset();
    void Stop();

    // The factory: 43 keys in a fixed order; the behaviour states register
    // their creators. False (logged) for an unknown key or a second creator.
    static qbool RegisterStateCreator(const char* pKey, ai_state_creator_fn Creator);
    static void UnregisterStateCreator(const char* pKey);
    static s32 GetFactoryKeyCount();
    static const char* GetFactoryKey(s32 Index);
    // Whether a state the factory makes carries this name (exact case, as
    // SetStateByName compares it).
    static qbool IsStateName(const char* pName);
    // The state made for a key: NULL for an unknown key or one without a creator.
    AIState* CreateState(const char* pKey);

    //---------------------------------------------------------------- goal queue
    void AddGoal(AIGoal* pGoal);
    AIGoal* GetCurrentGoal() const { return m_GoalQueue.empty() ? nullptr : m_GoalQueue.front(); }
    void PopGoal(qbool bSucceeded);
    qbool TakeNewGoalFlag();
    void ClearGoalQueue();
    void ClearGoals() { ClearGoalQueue(); }
    AIGoal* CreateGoal(s32 Kind) { return aigoal_Create(Kind); }
    s32 GetGoalQueueCount() const { return static_cast<s32>(m_GoalQueue.size()); }
    qbool IsGoalQueueEmpty() const { return (m_Flags & SC_FLAG_QUEUE_EMPTY) ? TRUE : FALSE; }
    qbool DidLastGoalSucceed() const { return (m_Flags & SC_FLAG_LAST_SUCCEEDED) ? TRUE : FALSE; }
    AIGoalCache& GetGoalCache() { return m_GoalCache; }

    //---------------------------------------------------------------- goal lists and settings
    void ReadSettings(bin_in& In);
    GoalList* GetGoalListFromName(const char* pName);
    GoalListSet* GetGoalListSetFromName(const char* pName);
    s32 GetGoalListCount() const { return static_cast<s32>(m_GoalLists.size()); }
    GoalList* GetGoalList(s32 Index) const;
    s32 GetGoalListSetCount() const { return static_cast<s32>(m_GoalListSets.size()); }
    GoalListSet* GetGoalListSet(s32 Index) const;
    void SetGoalListCount(s32 Count);
    void SetGoalListSetCount(s32 Count);
    combat_settings& GetCombatSettings() { return *m_pCombat; }
    void ResetCombatSettings();

    //---------------------------------------------------------------- target, messages, overrides
    guid GetTargetGuid() const;
    // The target GUID alone (0 when the controller has none, whatever the senses guess).
    guid GetOwnTargetGuid() const { return m_TargetGuid; }
    void SetTargetGuid(guid Target) { m_TargetGuid = Target; }
    guid GetLastTargetGuid() const { return m_LastTargetGuid; }
    // The target offset in the NPC's frame, and the same in world space
    // (target position minus NPC position).
    const vector3& GetTargetOffset() const { return m_TargetOffset; }
    const vector3& GetWorldTargetOffset() const { return m_WorldTargetOffset; }
    s32 OnMessage(obj_message* pMessage);
    void BeginOverride(s32 Mode);
    void EndOverride();
    const qstring& GetTriggeredConversation() const { return m_TriggeredConversation; }
    void SetTriggeredConversation(const char* pName) { m_TriggeredConversation = pName ? pName : ""; }
    guid GetTriggeredCinemaGuid() const { return m_TriggeredCinema; }
    void SetTriggeredCinemaGuid(guid Cinema) { m_TriggeredCinema = Cinema; }
    guid GetTriggeredCinema(qbool bUnconditional);
    qbool HasTriggeredCinema();

    //---------------------------------------------------------------- the per-step update, pain and queries
    // One logic step: anger, target, flinch flags, state switch, group combat, the current state's tick.
    void OnAdvanceLogic(f32 Dt);
    // Offers pain to the current state; true when it was accepted.
    qbool OnPain(guid Attacker, PainInfo& Pain);
    // Leaves the current state (its OnExit) without choosing another.
    void ExitCurrentState();
    qbool HasTarget();
    qbool IsLastTargetGone();
    qbool IsTargetReachable(s32 NavArgument);
    GroupCombatManager* GetGroupCombatManager();
    // A member of a group-combat manager now (nothing is joined or left by asking).
    qbool IsInGroupCombat() const;
    void UpdateCombatManager();
    void LeaveCombat();
    void SetStateGoalList(const char* pStateName, const char* pGoalListName);
    // Hands an animation event's world position (three 32-bit words) to the current state.
    void ForwardStateEvent(s32 A, s32 B, s32 C);
    void ForwardStateEvent(const vector3& Position);
    void OccupyHole(guid Hole);
    void ReleaseHole();
    s32 GetColonyHoleCount();
    guid FindColonyHoleNear(const vector3& Position);
    // A free hole of the eel's colony drawn at random; 0 without a colony or a free hole.
    guid PickFreeEelHole();
    guid FindEelHoleToward(const vector3& Point);

    u32 GetFlags() const { return m_Flags; }
    void SetFlags(u32 Bits) { m_Flags |= Bits; }
    void ClearFlags(u32 Bits) { m_Flags &= ~Bits; }
    s32 GetAlarm() const { return m_Alarm; }
    void SetAlarm(s32 Alarm) { m_Alarm = Alarm; }
    s32 GetHitsTillAngry() const { return m_HitsTillAngry; }
    void SetHitsTillAngry(s32 n) { m_HitsTillAngry = n; }
    f32 GetMinCameraDist() const { return m_MinCameraDist; }
    void SetMinCameraDist(f32 d) { m_MinCameraDist = d; }
    guid GetEelColony() const { return m_EelColony; }
    void SetEelColony(guid Colony) { m_EelColony = Colony; }
    guid GetOccupiedHole() const { return m_OccupiedHole; }
    qbool IsAngry() const { return (m_Flags & SC_FLAG_ANGRY) ? TRUE : FALSE; }
    s32 GetHitCount() const { return m_HitCount; }
    f32 GetAngerTimer() const { return m_AngerTimer; }
    f32 GetStepTime() const { return m_StepTime; }
    f32 GetDefenceTimer() const { return m_DefenceTimer; }
    void SetDefenceTimer(f32 t) { m_DefenceTimer = t; }
    const vector3& GetApproachDirection() const { return m_ApproachDirection; }
    void SetApproachDirection(const vector3& v) { m_ApproachDirection = v; }
    PainInfo& GetPendingPain() { return m_PendingPain; }
    guid GetMessageSource() const { return m_MessageSource; }
    // The attack states forget the enemy of the last type-7 message when they strike.
    void ClearMessageSource() { m_MessageSource = 0; }
    s32 GetOverrideMode() const { return m_OverrideMode; }

    // Start-up lists and the editor choice lists (never filled).
    static void InitStatics();
    static const qarray<qstring>& GetStateNameList();
    static const qarray<qstring>& GetGoalListNameList();

private:
    void UpdateAngry();
    void UpdateTarget();
    void UpdateDesiredState();
    void UpdateCurrentState();
    void UpdateCombat();
    // The defence kind an attack warning asks for (0 none).
    s32 ChooseDefence(s32 AttackKind);
    qbool SetGoalProperty(const char* pName, const prop_query& Value);
    qbool GetGoalProperty(prop_query* pOut, const char* pName);
    void DeleteUnusableStates();
    void ChooseFirstDesiredState();

    AIGoalCache m_GoalCache;
    guid m_MessageSource;
    s32 m_Alarm;
    PainInfo m_PendingPain;
    guid m_OccupiedHole;
    guid m_EelColony;
    std::vector<AIState*> m_States;
    AIState* m_pCurrentState;
    s32 m_DesiredState;
    GroupCombatManager* m_pGroupCombat;
    vector3 m_ApproachDirection;
    f32 m_DefenceTimer;
    std::vector<GoalList*> m_GoalLists;
    std::vector<GoalListSet*> m_GoalListSets;
    std::vector<AIGoal*> m_GoalQueue;
    AIGoal* m_pSavedGoal;
    u32 m_Flags;
    s32 m_OverrideMode;
    qstring m_TriggeredConversation;
    guid m_TriggeredCinema;
    guid m_OwnerGuid;
    NPCObject* m_pOwner;
    guid m_TargetGuid;
    guid m_LastTargetGuid;
    vector3 m_TargetOffset;
    vector3 m_WorldTargetOffset;
    f32 m_StepTime;
    f32 m_ReachabilityTimer;
    s32 m_HitCount;
    s32 m_HitsTillAngry;
    f32 m_AngerTimer;
    f32 m_MinCameraDist;
    combat_settings* m_pCombat;
};
