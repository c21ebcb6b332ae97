// Stand-in for the behaviour-state base until the behaviour states land:
// construction, names, the usable mark, the state timer and the goal-list
// name are kept; the phases, defences and reactions do nothing.
#include "Support/AI/AIState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectMgr/Property.h"

// Keeps the bookkeeping that derived behaviour states build on: flags, phase, state timer, one
// held request and the goal-list name. Derived states that override Reset or EnterPhase must call
// down to these bodies, because the phase, timer and request are changed here. A null name is
// stored as an empty string.
AIState::AIState(const char* pName, s32 StateType, StateController* pController)
    : m_pController(pController), m_StateTimer(0.0f), m_Name(pName ? pName : ""), m_HeldRequest(0),
      m_Flags(AISTATE_USABLE), m_Phase(0), m_StateType(static_cast<u8>(StateType)), m_DefenceKind(0),
      m_ReactionKind(0)
{
}

AIState::~AIState() {}

void AIState::Reset()
{
    // Only these two flags are dropped; the usable mark and a requested defence survive a reset.
    m_Flags &= static_cast<u8>(~(AISTATE_PAIN_PENDING | AISTATE_GOALLIST_ACTIVE));
    m_HeldRequest = 0;
    m_StateTimer = 0.0f;
    m_Phase = 0;
}

void AIState::OnTick(f32 Dt) { m_StateTimer += Dt; }
// Answers 0 for any proposal, including the phase a derived state passes down.
s32 AIState::UpdatePhase(f32, s32) { return 0; }
void AIState::EnterPhase(s32 Phase) { m_Phase = static_cast<s16>(Phase); }

s32 AIState::FilterStateChange(s32 Proposed)
{
    // A held request is handed out once, and only when nothing else is proposed. With 5 held,
    // proposals of 7, 0 and 0 return 7, 5 and 0.
    if (Proposed == 0)
    {
        const s32 Held = m_HeldRequest;
        m_HeldRequest = 0;
        return Held;
    }
    return Proposed;
}

void AIState::OnExit() {}

const char* AIState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case 0: return "NONE";
    case 1: return "Doing a goal list";
    case 2: return "DEFENDING";
    default: return "Unknown Phase";
    }
}

qbool AIState::IsCombatState() { return FALSE; }
qbool AIState::IsAware() { return FALSE; }

void AIState::RequestDefence(s32 Kind)
{
    // Only one kind is kept, so a second request replaces the first.
    m_Flags |= AISTATE_DEFENCE_REQUESTED;
    m_DefenceKind = static_cast<u8>(Kind);
}

void AIState::Hook11() {}
void AIState::Setup() {}
void AIState::CheckUsable() { SetUsable(TRUE); }
void AIState::OnOwnerKilled() {}
qbool AIState::CanDefend() { return IsAware(); }
s32 AIState::OnPain(guid, const PainInfo&) { return 0; }
qbool AIState::ChooseReaction() { return FALSE; }
s32 AIState::Hook18() { return 0; }
void AIState::OnOwnerDeactivated() {}
void AIState::OnOwnerActivated() {}
void AIState::RenderDebug() {}
void AIState::OnEvent(const vector3&) {}
void AIState::OnAnimEvent(const anim_event*, const vector3&) {}
qbool AIState::IsHealthMeterBlinking() { return FALSE; }
void AIState::OnControllerReset() {}
void AIState::RestoreDefaults() {}
void AIState::EnumerateProperties(prop_enum&) {}
qbool AIState::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool AIState::GetProperty(prop_query*, const char*) { return FALSE; }

void AIState::ReadSettings(bin_in& In)
{
    // The state's goal list: "<state name>GoalListName"; absent, none.
    char Name[BININ_STRING_SIZE];
    // A state named "Attack" looks up "AttackGoalListName".
    qstring Key(m_Name);
    Key += "GoalListName";
    if (In.GetString(Key.Get(), Name, sizeof(Name)))
        SetGoalListName(Name);
}

AIGoal* AIState::MakeDefenceGoal() { return nullptr; }
AIGoal* AIState::MakeFlinchGoal() { return nullptr; }

void AIState::SetGoalListName(const char* pName)
{
    m_GoalListName = pName ? pName : "";
    // Back to phase 0, so that a change of list does not carry on in a phase begun under the old
    // one.
    m_Phase = 0;
}
