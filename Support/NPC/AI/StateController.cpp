// StateController: construction, the behaviour-state list file and the state
// factory, state lookups, reset and stop, the goal queue and overrides.
#include "Support/NPC/AI/StateController.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "q_debug.h"
#include "q_context.h"
#include "q_plus.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cstring>

//------------------------------------------------------------------ the state factory

namespace
{
// One factory entry. The key is what a state list file writes, and the state name is what
// FindStateByName and SetStateByName compare later. They differ in two rows:
// "ElfCommonAttackState" makes "ElfCommonAttack" and "ChickenIdleState" makes "ChickenIdle".
struct state_factory_row
{
    const char* pKey;
    const char* pStateName; // the name the made state carries
    // Null until RegisterStateCreator fills it in; until then CreateState makes nothing for this
    // key.
    ai_state_creator_fn Creator;
};

// Keys in the order they are tested; the behaviour states fill in their creators.
state_factory_row* statefactory_Rows(s32* pCount)
{
    // Local to the function so that the table is ready even if a creator registers during another
    // source file's static initialisation. It is shared and writable: a registration changes it
    // for all controllers.
    static state_factory_row s_Rows[] = {
        {"Idle", "Idle", nullptr},
        {"Alert", "Alert", nullptr},
        {"Attack", "Attack", nullptr},
        {"Retreat", "Retreat", nullptr},
        {"Flee", "Flee", nullptr},
        {"Cast", "Cast", nullptr},
        {"TakeCover", "TakeCover", nullptr},
        {"RangedAttack", "RangedAttack", nullptr},
        {"PatrolIdleState", "PatrolIdleState", nullptr},
        {"BatIdle", "BatIdle", nullptr},
        {"BatAttack", "BatAttack", nullptr},
        {"WolfAlert", "WolfAlert", nullptr},
        {"WolfAttack", "WolfAttack", nullptr},
        {"SpiderAlert", "SpiderAlert", nullptr},
        {"SpiderAttack", "SpiderAttack", nullptr},
        {"BossSpiderWrathAttack", "BossSpiderWrathAttack", nullptr},
        {"BossSpiderWildAttack", "BossSpiderWildAttack", nullptr},
        {"BossSpiderWickedAttack", "BossSpiderWickedAttack", nullptr},
        {"BossSpiderIdle", "BossSpiderIdle", nullptr},
        {"WaterLeaperAttack", "WaterLeaperAttack", nullptr},
        {"RockBadgerAttack", "RockBadgerAttack", nullptr},
        {"CaveGuardianAttack", "CaveGuardianAttack", nullptr},
        {"CaveGuardianMinionAttack", "CaveGuardianMinionAttack", nullptr},
        {"CaveGuardianRangedAttack", "CaveGuardianRangedAttack", nullptr},
        {"ElfCommonAttackState", "ElfCommonAttack", nullptr},
        {"EelAttack", "EelAttack", nullptr},
        {"EelIdle", "EelIdle", nullptr},
        {"SleepingChickenAlert", "SleepingChickenAlert", nullptr},
        {"ChickenIdleState", "ChickenIdle", nullptr},
        {"BridgeTrollAttack", "BridgeTrollAttack", nullptr},
        {"VarnoxIdle", "VarnoxIdle", nullptr},
        {"VarnoxAlert", "VarnoxAlert", nullptr},
        {"VarnoxAttack", "VarnoxAttack", nullptr},
        {"RuzgulAttack", "RuzgulAttack", nullptr},
        {"RuzgulShamanIdle", "RuzgulShamanIdle", nullptr},
        {"UrskAlert", "UrskAlert", nullptr},
        {"UrskAttack", "UrskAttack", nullptr},
        {"WispIdle", "WispIdle", nullptr},
        {"WispFollow", "WispFollow", nullptr},
        {"ScarecrowIdle", "ScarecrowIdle", nullptr},
        {"CrowIdle", "CrowIdle", nullptr},
        {"WarIdle", "WarIdle", nullptr},
        {"WightBossAttack", "WightBossAttack", nullptr},
    };
    *pCount = static_cast<s32>(sizeof(s_Rows) / sizeof(s_Rows[0]));
    return s_Rows;
}

// Linear search with exact case; a null key finds nothing. The result points into the static
// table, so writing through it changes the factory itself.
state_factory_row* statefactory_Find(const char* pKey)
{
    s32 Count = 0;
    state_factory_row* pRows = statefactory_Rows(&Count);
    for (s32 i = 0; i < Count; i++)
        if (pKey && std::strcmp(pRows[i].pKey, pKey) == 0)
            return &pRows[i];
    return nullptr;
}

qarray<qstring> s_ScStateNames;
qarray<qstring> s_ScGoalListNames;
qarray<qstring> s_ScSecondNames;

// Upper bound of 4096 rows taken from one "StateList" table, whatever record count the file gives.
constexpr s32 SC_MAX_STATE_ROWS = 1 << 12;
} // namespace

qbool StateController::RegisterStateCreator(const char* pKey, ai_state_creator_fn Creator)
{
    state_factory_row* pRow = statefactory_Find(pKey);
    if (!pRow)
    {
        q_DebugMsg("StateController::RegisterStateCreator: no factory key \"%s\"\n", pKey ? pKey : "");
        return FALSE;
    }
    // Registering the same function twice passes and changes nothing. A different one is refused
    // until UnregisterStateCreator has emptied the row, so one behaviour can't silently replace
    // another.
    if (pRow->Creator && pRow->Creator != Creator)
    {
        q_DebugMsg("StateController::RegisterStateCreator: \"%s\" already has a creator; refused\n", pKey);
        return FALSE;
    }
    pRow->Creator = Creator;
    return TRUE;
}

// Only later CreateState calls are affected; states already made stay with their controllers. An
// unknown key is ignored.
void StateController::UnregisterStateCreator(const char* pKey)
{
    if (state_factory_row* pRow = statefactory_Find(pKey))
        pRow->Creator = nullptr;
}

s32 StateController::GetFactoryKeyCount()
{
    s32 Count = 0;
    statefactory_Rows(&Count);
    return Count;
}

const char* StateController::GetFactoryKey(s32 Index)
{
    s32 Count = 0;
    state_factory_row* pRows = statefactory_Rows(&Count);
    // An index out of range gives an empty string, not null, so the result can be printed or
    // compared without a check.
    return (Index >= 0 && Index < Count) ? pRows[Index].pKey : "";
}

// Tests the state names, not the keys: "ElfCommonAttack" is TRUE but "ElfCommonAttackState" is
// FALSE. A row counts even while it has no creator.
qbool StateController::IsStateName(const char* pName)
{
    s32 Count = 0;
    const state_factory_row* pRows = statefactory_Rows(&Count);
    for (s32 i = 0; pName && i < Count; i++)
        if (std::strcmp(pRows[i].pStateName, pName) == 0)
            return TRUE;
    return FALSE;
}

// The caller owns the new state until it hands it to AddState. The state gets the row's state
// name, not the key it was looked up with.
AIState* StateController::CreateState(const char* pKey)
{
    const state_factory_row* pRow = statefactory_Find(pKey);
    if (!pRow || !pRow->Creator)
        return nullptr;
    return pRow->Creator(pRow->pStateName, this);
}

//------------------------------------------------------------------ life

StateController::StateController(guid Owner)
    : m_MessageSource(0), m_Alarm(0), m_OccupiedHole(0), m_EelColony(0), m_pCurrentState(nullptr),
      m_DesiredState(0), m_pGroupCombat(nullptr), m_ApproachDirection(0.0f, 0.0f, 0.0f), m_DefenceTimer(0.0f),
      m_pSavedGoal(nullptr), m_Flags(SC_FLAG_LAST_SUCCEEDED | SC_FLAG_MAY_ATTACK | SC_FLAG_CONSTRUCTED),
      m_OverrideMode(0), m_TriggeredConversation("NONE"), m_TriggeredCinema(0), m_OwnerGuid(Owner),
      m_pOwner(nullptr), m_TargetGuid(0), m_LastTargetGuid(0), m_TargetOffset(0.0f, 0.0f, 0.0f),
      m_WorldTargetOffset(0.0f, 0.0f, 0.0f), m_StepTime(0.0f), m_ReachabilityTimer(0.0f), m_HitCount(0),
      m_HitsTillAngry(0), m_AngerTimer(0.0f), m_MinCameraDist(0.0f), m_pCombat(nullptr)
{
    // Allocates m_pCombat, which GetCombatSettings dereferences without a check, so this must stay
    // in the constructor.
    ResetCombatSettings();
}

StateController::~StateController()
{
    // Comes first, while the combat settings and the states still exist.
    LeaveCombat();
    delete m_pCombat;
    for (GoalList* p : m_GoalLists)
        delete p;
    for (GoalListSet* p : m_GoalListSets)
        delete p;
    for (AIState* p : m_States)
        delete p;
    // Drops pointers only: queued goals belong to the goal lists or the goal cache, so deleting
    // them here would free them twice.
    m_GoalQueue.clear();
}

// Overwrites the settings in place once they exist, so a reference taken from GetCombatSettings
// stays valid over a reset.
void StateController::ResetCombatSettings()
{
    if (!m_pCombat)
        m_pCombat = new combat_settings;
    *m_pCombat = combat_settings();
}

// Looks the owner up by GUID on first use and keeps the pointer; later calls skip the lookup. A
// failed lookup is not remembered, so the next call tries again. The type test must precede the
// cast, since a GUID can name any kind of object.
NPCObject* StateController::GetOwner()
{
    if (!m_pOwner)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_OwnerGuid);
        if (p && p->GetType() == NPC_TYPE_ID)
            m_pOwner = static_cast<NPCObject*>(p);
    }
    return m_pOwner;
}

void StateController::InitStatics()
{
    qcontext Scope("AIGoal::InitStatics");
    s_ScStateNames.Clear();
    s_ScGoalListNames.Clear();
    s_ScSecondNames.Clear();
    AIState::InitStateTypeNames();
}

const qarray<qstring>& StateController::GetStateNameList() { return s_ScStateNames; }
const qarray<qstring>& StateController::GetGoalListNameList() { return s_ScGoalListNames; }

// Tells all the states, not just the current one, and then leaves group combat. OnActivate does
// not rejoin it.
void StateController::OnDeactivate()
{
    for (AIState* p : m_States)
        p->OnOwnerDeactivated();
    LeaveCombat();
}

void StateController::OnActivate()
{
    for (AIState* p : m_States)
        p->OnOwnerActivated();
}

//------------------------------------------------------------------ the state list
//
// "%sStates.Info": a typed text property file; table names are compared
// without regard to case, other tables are skipped.
//   "StateList": StateName:s, one state per row; the name is compared with
//                the factory keys (exact case); a name without a key makes nothing.
//   "Defaults":  one record of LocalBBox:ffffff DoesNotCollide:d RunAI:d
//                MaxHitPoints:f Invulnerable:d Team:d; before it is read the
//                values are an empty box, 0, 1, 5.0, 0 and 2. Hit points and
//                team are held within an NPC's ranges (NPCObject.h).

void StateController::LoadStateList(const char* pListName)
{
    qcontext Scope("StateController::LoadStateList");
    // First half of a mark and sweep: every state is marked unusable, AddState marks those named
    // again as usable, and DeleteUnusableStates removes the rest. With Idle and Attack present and
    // a list naming only Idle, the old Idle object survives and Attack is deleted.
    for (AIState* p : m_States)
        p->SetUsable(FALSE);
    // Cleared before the sweep, so the controller never points at a deleted state.
    m_pCurrentState = nullptr;
    const char* pName = pListName ? pListName : "";
    // The name comes from the creature table: nothing that leaves the data folder.
    const bool bPlain = pName[0] && !std::strstr(pName, "..") && pName[0] != '/' && pName[0] != '\\' &&
                        !std::strchr(pName, ':');
    // An empty name is refused too. For example "Wolf" opens "AI/WolfStates.Info", while "../Wolf"
    // is refused because of its "..".
    if (bPlain)
    {
        qstring File;
        File.Format("AI/%sStates.Info", pName);
        rhandle h;
        g_RscMgr.SetRHandleName(&h, File.Get());
        text_in* pIn = static_cast<text_in*>(g_RscMgr.LockRHandle(&h));
        if (pIn)
        {
            // The resource manager holds the reader, and the reader keeps its position. It is
            // rewound before reading and again before the unlock, so that the next user also
            // starts at the first table.
            pIn->Rewind();
            ReadStateList(*pIn, File.Get());
            pIn->Rewind();
            g_RscMgr.UnlockRHandle(&h);
        }
        else
            q_DebugMsg("StateController::LoadStateList: no state list \"%s\"\n", File.Get());
        // Released whether or not the lock succeeded; the unlock above belongs only to a
        // successful lock.
        g_RscMgr.ReleaseRHandle(&h);
    }
    else
        q_DebugMsg("StateController::LoadStateList: state list name \"%s\" refused\n", pName);
    // Runs after a refused name or a missing file as well. Nothing was marked usable again in that
    // case, so all the states go and m_DesiredState keeps its old value.
    DeleteUnusableStates();
    ChooseFirstDesiredState();
}

// Only adds or re-marks states and applies defaults; removing the states that the list no longer
// names is left to LoadStateList. A table that can't be used is skipped and reading goes on with
// the next one.
void StateController::ReadStateList(text_in& In, const char* pWhere)
{
    bool bAnyTable = false;
    while (In.ReadHeader())
    {
        const char* pTable = In.GetHeaderName();
        // Set before the field test, so a table without fields still counts as a table and the
        // "holds no table" message stays away.
        bAnyTable = true;
        if (In.GetFieldCount() <= 0)
            continue;
        if (q_stricmp(pTable, "StateList") == 0)
        {
            if (In.FindField("StateName") < 0)
                continue;
            const s32 Rows = npcanim_RecordCount(In);
            // Stops at the table's record count, at the row cap or at the first row that can't be
            // read, whichever comes first.
            for (s32 r = 0; r < Rows && r < SC_MAX_STATE_ROWS && In.ReadFields(); r++)
            {
                char Name[TEXTIN_MAX_STRING + 1] = {};
                if (!In.GetString("StateName", Name, sizeof(Name)))
                    continue;
                // A name without a key or a creator is passed over without a message. AddState
                // takes ownership of the rest.
                if (AIState* pState = CreateState(Name))
                    AddState(pState);
            }
        }
        else if (q_stricmp(pTable, "Defaults") == 0)
        {
            bbox Box;
            s32 DoesNotCollide = 0, RunAI = 1, Invulnerable = 0, Team = 2;
            f32 MaxHitPoints = 5.0f;
            // Columns are looked up before the record is read, so an absent one keeps the default
            // set above. That default is still applied to the owner: a table holding only Team 1
            // also sets maximum health to 5.0 and an empty box.
            const bool bBox = In.FindField("LocalBBox") >= 0, bColl = In.FindField("DoesNotCollide") >= 0,
                       bRun = In.FindField("RunAI") >= 0, bHP = In.FindField("MaxHitPoints") >= 0,
                       bInv = In.FindField("Invulnerable") >= 0, bTeam = In.FindField("Team") >= 0;
            // A "Defaults" table without a readable record leaves the owner untouched.
            if (npcanim_RecordCount(In) < 1 || !In.ReadFields())
                continue;
            if (bBox)
                In.GetBBox("LocalBBox", Box);
            if (bColl)
                In.GetS32("DoesNotCollide", DoesNotCollide);
            if (bRun)
                In.GetS32("RunAI", RunAI);
            if (bHP)
                In.GetF32("MaxHitPoints", MaxHitPoints);
            if (bInv)
                In.GetS32("Invulnerable", Invulnerable);
            if (bTeam)
                In.GetS32("Team", Team);
            // The same ranges as the level record's and the creature's row.
            const parse_value_source Where = {"StateController::LoadStateList", pWhere, "Defaults"};
            // Held after reading and before the owner sees them, so an out-of-range file value
            // never reaches SetMaxHealth or SetTeam.
            parse_HoldF32(Where, "MaxHitPoints", MaxHitPoints, NPC_MIN_HIT_POINTS, NPC_MAX_HIT_POINTS);
            parse_HoldS32(Where, "Team", Team, 0, NPC_MAX_TEAM);
            // Without an owner the defaults are dropped, but the states of the list are still
            // made.
            if (NPCObject* pOwner = GetOwner())
            {
                pOwner->SetLocalBBox(Box);
                pOwner->SetDoesNotCollide(DoesNotCollide ? TRUE : FALSE, -1);
                pOwner->SetMaxHealth(MaxHitPoints);
                pOwner->SetInvulnerable(Invulnerable ? TRUE : FALSE);
                pOwner->SetTeam(Team);
            }
        }
    }
    if (In.GetErrorCount() > 0)
        q_DebugMsg("StateController::LoadStateList: \"%s\": %d problems in the state list (last: %s)\n",
                   pWhere ? pWhere : "", In.GetErrorCount(), In.GetLastError());
    else if (!bAnyTable)
        q_DebugMsg("StateController::LoadStateList: \"%s\" holds no table: the creature has no states\n",
                   pWhere ? pWhere : "");
}

// Takes ownership of the state. On a duplicate name the older object wins and the new one is
// deleted at once, so callers must not use their pointer after this call. Names therefore stay
// unique within m_States.
void StateController::AddState(AIState* pState)
{
    if (!pState)
        return;
    if (AIState* pOld = FindStateByName(pState->GetName().Get()))
    {
        pOld->SetUsable(TRUE);
        delete pState;
        return;
    }
    m_States.push_back(pState);
}

// Compacts the list in place and keeps its order, which matters because FindStateByType returns
// the first match and ChooseFirstDesiredState may take element 0. With A and C usable and B not, A
// stays in slot 0, B is deleted, C moves to slot 1 and the size becomes 2.
void StateController::DeleteUnusableStates()
{
    size_t Kept = 0;
    for (size_t i = 0; i < m_States.size(); i++)
    {
        AIState* p = m_States[i];
        if (p->IsUsable())
            m_States[Kept++] = p;
        else
        {
            if (m_pCurrentState == p)
                m_pCurrentState = nullptr;
            delete p;
        }
    }
    m_States.resize(Kept);
}

void StateController::ChooseFirstDesiredState()
{
    if (m_States.empty())
        return;
    // Idle is preferred wherever it stands in the list; otherwise the first row of the state list
    // decides. A list of Attack then Flee starts with Attack's type.
    m_DesiredState = FindStateByType(STATE_IDLE) ? STATE_IDLE : m_States[0]->GetStateType();
}

// Each state is set up before it is checked, so the check sees the result of Setup. States that
// fail are deleted, and pointers to them held elsewhere become invalid.
void StateController::ValidateStates()
{
    for (AIState* p : m_States)
    {
        p->Setup();
        p->CheckUsable();
    }
    DeleteUnusableStates();
}

// Returns the first usable state of the type, in list order; unusable ones are passed over.
AIState* StateController::FindStateByType(s32 StateType)
{
    for (AIState* p : m_States)
        if (p->GetStateType() == StateType && p->IsUsable())
            return p;
    return nullptr;
}

// Ignores whether the state is usable, unlike FindStateByType. AddState depends on this: during a
// reload it has to find states that LoadStateList has just marked unusable.
AIState* StateController::FindStateByName(const char* pName)
{
    if (!pName)
        return nullptr;
    for (AIState* p : m_States)
        if (std::strcmp(p->GetName().Get(), pName) == 0)
            return p;
    return nullptr;
}

AIState* StateController::GetState(s32 Index) const
{
    if (Index < 0 || Index >= GetStateCount())
        return nullptr;
    return m_States[static_cast<size_t>(Index)];
}

// Switches at once instead of going through m_DesiredState. An unknown name changes nothing.
// Naming the current state restarts it: it gets OnExit and then Reset.
void StateController::SetStateByName(const char* pName)
{
    AIState* p = FindStateByName(pName);
    if (!p)
        return;
    m_DesiredState = 0;
    if (m_pCurrentState)
        m_pCurrentState->OnExit();
    // Assigned after OnExit, so the old state is still the current one while it cleans up.
    m_pCurrentState = p;
    p->Reset();
}

// Leaves the current state, forgets the target and resets all the states, including the one just
// left. The first state is chosen last, because the desired state is zeroed above; with no states
// it remains 0.
void StateController::Reset()
{
    if (m_pCurrentState)
        m_pCurrentState->OnExit();
    m_pCurrentState = nullptr;
    m_DesiredState = 0;
    m_TargetGuid = 0;
    for (AIState* p : m_States)
        p->OnControllerReset();
    ChooseFirstDesiredState();
}

// The current state is told of the death but stays current; no OnExit is called here.
void StateController::Stop()
{
    if (m_pCurrentState)
        m_pCurrentState->OnOwnerKilled();
    LeaveCombat();
    ReleaseHole();
    // Zeroed only after ReleaseHole has run, since this field is the controller's record of the
    // hole.
    m_OccupiedHole = 0;
}

//------------------------------------------------------------------ goal queue

void StateController::AddGoal(AIGoal* pGoal)
{
    if (!pGoal)
        return;
    // The new-goal flag means that the front goal changed, so only a goal added to an empty queue
    // raises it. Adding A and then B raises it for A; B raises it when PopGoal brings it to the
    // front.
    if (m_GoalQueue.empty())
        m_Flags |= SC_FLAG_NEW_GOAL;
    m_GoalQueue.push_back(pGoal);
    m_Flags &= ~SC_FLAG_QUEUE_EMPTY;
}

// Removes the front goal and records how it ended. On an empty queue it still raises the empty
// flag and stores the result, so DidLastGoalSucceed always reflects the latest call.
void StateController::PopGoal(qbool bSucceeded)
{
    if (!m_GoalQueue.empty())
    {
        m_GoalQueue.erase(m_GoalQueue.begin());
        m_Flags |= m_GoalQueue.empty() ? SC_FLAG_QUEUE_EMPTY : SC_FLAG_NEW_GOAL;
    }
    else
        m_Flags |= SC_FLAG_QUEUE_EMPTY;
    if (bSucceeded)
        m_Flags |= SC_FLAG_LAST_SUCCEEDED;
    else
        m_Flags &= ~SC_FLAG_LAST_SUCCEEDED;
}

// Reads and clears in one step: a second call gives FALSE until another goal reaches the front.
qbool StateController::TakeNewGoalFlag()
{
    const qbool b = (m_Flags & SC_FLAG_NEW_GOAL) ? TRUE : FALSE;
    m_Flags &= ~SC_FLAG_NEW_GOAL;
    return b;
}

void StateController::ClearGoalQueue()
{
    // The goals belong to goal lists or to the goal cache.
    m_GoalQueue.clear();
    // SC_FLAG_QUEUE_EMPTY is left as it was. IsGoalQueueEmpty reads that flag and not the queue,
    // so clearing alone doesn't make it report TRUE.
    m_Flags &= ~SC_FLAG_QUEUE_KEPT;
}

//------------------------------------------------------------------ target, messages, overrides

guid StateController::GetTargetGuid() const
{
    // A target set on the controller wins over the senses' best guess; 0 means that neither has
    // one.
    if (m_TargetGuid)
        return m_TargetGuid;
    // The const is cast away because GetOwner may store the pointer it looks up.
    NPCObject* pOwner = const_cast<StateController*>(this)->GetOwner();
    SenseController* pSenses = pOwner ? pOwner->GetSenseController() : nullptr;
    return pSenses ? pSenses->GetBestGuessGuid() : 0;
}

// Only mode 1 touches the queue, replacing it with a single idle animation goal. Other modes just
// set the flag and record the mode.
void StateController::BeginOverride(s32 Mode)
{
    m_Flags |= SC_FLAG_OVERRIDE;
    m_OverrideMode = Mode;
    if (Mode == 1)
    {
        m_Flags |= SC_FLAG_SUSPENDED;
        // Must be taken before the queue is cleared. Only the front goal is saved; goals queued
        // behind it are dropped and don't come back in EndOverride.
        m_pSavedGoal = GetCurrentGoal();
        // The goal belongs to the cache, so it is filled in and queued but never deleted here. The
        // kind asked for is what makes the cast valid.
        GoalAction* pHold = static_cast<GoalAction*>(m_GoalCache.GetGoal(AIGOAL_ACTION));
        pHold->m_AnimType = 1; // IDLE
        pHold->m_PlayTime = 666.0f;
        ClearGoalQueue();
        AddGoal(pHold);
    }
}

// Undoes BeginOverride. A suspended or kept queue gets its saved goal back; if none was saved, the
// empty flag is raised so that IsGoalQueueEmpty reports TRUE. Otherwise only the flags are cleared
// and the queue is left alone. m_OverrideMode keeps its last value.
void StateController::EndOverride()
{
    if (m_Flags & (SC_FLAG_QUEUE_KEPT | SC_FLAG_SUSPENDED))
    {
        if (m_pSavedGoal)
        {
            // Takes out the hold goal first, so that the saved goal becomes the front one.
            ClearGoalQueue();
            AddGoal(m_pSavedGoal);
            m_pSavedGoal = nullptr;
            m_Flags &= ~(SC_FLAG_OVERRIDE | SC_FLAG_QUEUE_KEPT | SC_FLAG_SUSPENDED);
            m_Flags |= SC_FLAG_NEW_GOAL;
        }
        else
        {
            m_Flags |= SC_FLAG_QUEUE_EMPTY;
            m_Flags &= ~(SC_FLAG_OVERRIDE | SC_FLAG_QUEUE_KEPT | SC_FLAG_SUSPENDED);
        }
    }
    else
        m_Flags &= ~(SC_FLAG_OVERRIDE | SC_FLAG_QUEUE_KEPT | SC_FLAG_SUSPENDED);
}

// The unconditional form returns the stored GUID unchecked. The other form gives 0 unless
// HasTriggeredCinema accepts it.
guid StateController::GetTriggeredCinema(qbool bUnconditional)
{
    if (bUnconditional)
        return m_TriggeredCinema;
    return HasTriggeredCinema() ? m_TriggeredCinema : 0;
}

qbool StateController::HasTriggeredCinema()
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner || !pOwner->IsStateControllerEnabled() || m_TriggeredCinema == 0)
        return FALSE;
    // The lock serves only as a test that the GUID still resolves to an object; the pointer is not
    // kept.
    return g_ObjMgr.LockObject(m_TriggeredCinema) ? TRUE : FALSE;
}
