// AIState: the base of every NPC behaviour state. The state controller
// creates states by name through its state factory, keeps them in file order,
// ticks the current one and asks it which state it wants next. Each state
// runs numbered phases; the base supplies the shared ones (running a goal
// list, defending, flinching, getting angry), the filter that holds state
// changes back, pain handling, the defence and flinch goals and the goal-list
// settings. Main thread only.
#pragma once

#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

class bin_in;
class prop_enum;
struct prop_query;
class StateController;
class PainInfo;
class AIGoal;
class anim_event;
class NPCObject;

// Behaviour-state types.
enum ai_state_type : s32
{
    STATE_NONE = 0,
    STATE_IDLE = 1,
    STATE_ALERT = 2,
    STATE_ATTACK = 3,
    STATE_RANGEDATTACK = 4,
    STATE_RETREAT = 5,
    STATE_FLEE = 6,
    STATE_CAST = 7,
    STATE_CONVERSE = 8,
    STATE_TAKECOVER = 9,
    STATE_TYPE_COUNT = 10,
};

// Bits of the state's flag byte.
enum : u8
{
    AISTATE_DEFENCE_REQUESTED = 0x02,
    AISTATE_USABLE = 0x04,
    AISTATE_PAIN_PENDING = 0x08,
    AISTATE_ANGER_REQUESTED = 0x10,
    AISTATE_GOALLIST_ACTIVE = 0x20,
};

// The phases every state shares; a state numbers its own from AIPHASE_OWN.
enum : s32
{
    AIPHASE_NONE = 0,
    AIPHASE_GOAL_LIST = 1,
    AIPHASE_DEFENDING = 2,
    AIPHASE_FLINCHING = 3,
    AIPHASE_ANGRY = 4,
    AIPHASE_OWN = 5,
};

// Defence kinds (what an attack warning makes the NPC do).
enum : s32
{
    AIDEFENCE_NONE = 0,
    AIDEFENCE_SHOVE = 1,
    AIDEFENCE_BLOCK = 2,
    AIDEFENCE_SHIELD_BLOCK = 3,
    AIDEFENCE_EVADE_RIGHT = 4,
    AIDEFENCE_EVADE_LEFT = 5,
    AIDEFENCE_EVADE_BACK = 6,
    AIDEFENCE_EVADE_FORWARD = 7,
    AIDEFENCE_BLOCK_JUMP = 8,
};

// Flinch kinds (how the NPC reacts to a pain it took).
enum : s32
{
    AIFLINCH_NONE = 0,
    AIFLINCH_BACK = 1,
    AIFLINCH_FORWARD = 2,
    AIFLINCH_STRONG = 3,
    AIFLINCH_ARMORED = 4,
    AIFLINCH_ARMORED_STRONG = 5,
    AIFLINCH_FLINCH = 6,
    AIFLINCH_BLOCK_HIT = 7,
    AIFLINCH_SHIELD_BLOCK_HIT = 8,
};


class AIState
{
public:
    AIState(const char* pName, s32 StateType, StateController* pController);
    AIState(const AIState&) = delete;
    AIState& operator=(const AIState&) = delete;

    // Virtual operations in slot order (slot 0 is the destructor).
    virtual ~AIState();                                                   // 0
    virtual void Reset();                                                 // 1
    virtual void OnTick(f32 Dt);                                          // 2
    virtual s32 UpdatePhase(f32 Dt, s32 Proposed);                        // 3
    virtual void EnterPhase(s32 Phase);                                   // 4
    virtual s32 FilterStateChange(s32 Proposed);                          // 5
    virtual void OnExit();                                                // 6
    virtual const char* GetPhaseName(s32 Phase);                          // 7
    virtual qbool IsCombatState();                                        // 8
    virtual qbool IsAware();                                              // 9
    virtual void RequestDefence(s32 Kind);                                // 10
    virtual void Hook11();                                                // 11
    virtual void Setup();                                                 // 12
    virtual void CheckUsable();                                           // 13
    virtual void OnOwnerKilled();                                         // 14
    virtual qbool CanDefend();                                            // 15
    virtual s32 OnPain(guid Attacker, PainInfo& Pain);                    // 16
    virtual qbool ChooseReaction();                                       // 17
    virtual s32 Hook18(s32 Arg);                                          // 18
    virtual void OnOwnerDeactivated();                                    // 19
    virtual void OnOwnerActivated();                                      // 20
    virtual void RenderDebug();                                           // 21
    virtual void OnEvent(const vector3& Position);                        // 22
    virtual void OnAnimEvent(const anim_event* pEvent, const vector3& Position); // 23
    virtual qbool IsHealthMeterBlinking();                                // 24
    virtual void OnControllerReset();                                     // 25
    virtual void RestoreDefaults();                                       // 26
    virtual void EnumerateProperties(prop_enum& List);                    // 27
    virtual qbool SetProperty(const char* pPath, const prop_query& Query); // 28
    virtual qbool GetProperty(prop_query* pOut, const char* pPath);       // 29
    virtual void ReadSettings(bin_in& In);                                // 30
    virtual AIGoal* MakeDefenceGoal();                                    // 31
    virtual AIGoal* MakeFlinchGoal();                                     // 32

    const qstring& GetName() const { return m_Name; }
    const qstring& GetGoalListName() const { return m_GoalListName; }
    // Replaces the goal-list name, restarts that list when it is marked so, back to phase 0.
    void SetGoalListName(const char* pName);
    s32 GetStateType() const { return m_StateType; }
    StateController* GetController() const { return m_pController; }
    // The controller's target, else the senses' best guess, 0 when neither.
    guid GetTargetGuid() const;
    // The owning NPC's ability flag of that index (false without an NPC).
    qbool HasAbility(s32 Index) const;
    qbool IsUsable() const { return (m_Flags & AISTATE_USABLE) ? TRUE : FALSE; }
    void SetUsable(qbool bOn) { m_Flags = bOn ? static_cast<u8>(m_Flags | AISTATE_USABLE) : static_cast<u8>(m_Flags & ~AISTATE_USABLE); }
    void RequestAnger() { m_Flags |= AISTATE_ANGER_REQUESTED; }
    void RequestGetAngry() { RequestAnger(); }
    u8 GetFlags() const { return m_Flags; }
    s32 GetPhase() const { return m_Phase; }
    f32 GetStateTimer() const { return m_StateTimer; }
    // A negative timer holds state changes back (the states use it for a pause).
    void SetStateTimer(f32 t) { m_StateTimer = t; }
    s32 GetHeldRequest() const { return m_HeldRequest; }
    s32 GetDefenceKind() const { return m_DefenceKind; }
    s32 GetReactionKind() const { return m_ReactionKind; }

    // The editor names of the state types ("STATE_NONE" ...), built at start-up.
    static void InitStateTypeNames();
    static const qarray<qstring>& GetStateTypeNames();

protected:
    NPCObject* GetOwnerNPC() const;

    qstring m_GoalListName;
    StateController* m_pController;
    f32 m_StateTimer;
    qstring m_Name;
    s32 m_HeldRequest;
    u8 m_Flags;
    s16 m_Phase;
    u8 m_StateType;
    u8 m_DefenceKind;
    u8 m_ReactionKind;
};
