// AIAction: pending count and delay timer, the base keys and properties, and
// the walk of the type's settings table.
#include "Support/World/AIManager/AIAction.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIManager.h"
#include "q_context.h"
#include "q_plus.h"

namespace
{
// A pending count written through the editor is bounded, so one step never
// runs an unbounded number of executions.
constexpr s32 AIACTION_MAX_PENDING = 65536;

// The base's own rows: two listed and kept in level data, three handled by name only.
const ai_setting s_AIActionBase[] = {
    ai_FloatSetting("Action%dExecuteDelay", "ExecuteDelay", 0x02, AI_FIELD(AIAction, m_ExecuteDelay)),
    ai_FlagSetting("Action%dExecuteImmediately", "ExecuteImmediately", 3, 0x02, AIACTION_EXECUTE_IMMEDIATELY,
                   AI_FIELD(AIAction, m_Flags)),
    ai_FloatSetting(nullptr, "Current ExecuteDelay", 0, AI_FIELD(AIAction, m_Timer), 0),
    ai_IntSetting(nullptr, "Times Triggered", 0, AI_FIELD(AIAction, m_PendingCount), 0),
    ai_FlagSetting(nullptr, "Tryin To Execute", 0, 0, AIACTION_PENDING, AI_FIELD(AIAction, m_Flags)),
};
constexpr ai_settings s_AIActionBaseSettings = ai_Settings(s_AIActionBase);
} // namespace

AIAction::AIAction(s32 Index) : m_Index(Index), m_PendingCount(0), m_Timer(0.0f), m_ExecuteDelay(0.0f), m_Flags(0) {}

AIAction::~AIAction() = default;

void AIAction::SetExecuteImmediately(qbool b)
{
    m_Flags = b ? (m_Flags | AIACTION_EXECUTE_IMMEDIATELY) : (m_Flags & ~AIACTION_EXECUTE_IMMEDIATELY);
}

void AIAction::Trigger()
{
    if (m_Flags & AIACTION_PENDING)
    {
        if (m_PendingCount < AIACTION_MAX_PENDING)
            m_PendingCount++;
        return;
    }
    m_Flags |= AIACTION_PENDING;
    m_PendingCount = 1;
    m_Timer = 0.0f;
    // With a delay of at most one immediate step this executes inside the
    // link pass, before later links of the same step are evaluated.
    if (m_Flags & AIACTION_EXECUTE_IMMEDIATELY)
        OnAdvanceLogic(AIACTION_IMMEDIATE_STEP);
}

void AIAction::Reset()
{
    m_Flags &= ~AIACTION_PENDING;
    m_Timer = 0.0f;
}

void AIAction::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("AIAction::OnAdvanceLogic");
    m_Timer += DeltaTime;
    if (!(m_Flags & AIACTION_PENDING) || m_Timer < m_ExecuteDelay)
        return;
    // The count is read before each call: a trigger during an Execute adds one more.
    const ai_observer* pObserver = aimanager_GetObserver();
    for (s32 i = 0; i < m_PendingCount; i++)
    {
        if (pObserver && pObserver->ActionExecuted)
            pObserver->ActionExecuted(m_Index);
        Execute();
    }
    m_PendingCount = 0;
    m_Flags &= ~AIACTION_PENDING;
}

void AIAction::ReadSettings(bin_in& In)
{
    ai_bound_settings Base;
    Base.Bind(s_AIActionBaseSettings, this);
    ai_ReadSettings(In, m_Index, Base);
    ai_ReadSettings(In, m_Index, m_Settings);
}

void AIAction::EnumerateBaseProperties(prop_enum& List)
{
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, s_AIActionBaseSettings);
}

void AIAction::EnumerateProperties(prop_enum& List)
{
    EnumerateBaseProperties(List);
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, m_Settings.Table);
}

qbool AIAction::SetProperty(const char* pPath, const prop_query& Query)
{
    ai_bound_settings Base;
    Base.Bind(s_AIActionBaseSettings, this);
    const s32 Result = ai_SetSetting(pPath, Query, AIACTION_PATH_BASE, m_Index, {m_Settings, Base});
    if (m_PendingCount > AIACTION_MAX_PENDING)
        m_PendingCount = AIACTION_MAX_PENDING;
    return Result > 0 ? TRUE : FALSE;
}

qbool AIAction::GetProperty(prop_query* pOut, const char* pPath)
{
    ai_bound_settings Base;
    Base.Bind(s_AIActionBaseSettings, this);
    return ai_GetSetting(pOut, pPath, AIACTION_PATH_BASE, m_Index, {m_Settings, Base});
}

qbool AIAction::ValidData() { return ai_SettingsValid(m_Settings); }
qbool AIAction::UsesObject(guid Guid) { return ai_SettingsUseObject(m_Settings, Guid); }
void AIAction::MissingReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations,
                                  qarray<qstring>& Out) const
{
    ai_MissingReferences(m_Settings, m_Index, ObjectType, pConversations, Out);
}
qbool AIAction::UsesQuest(qstring) { return FALSE; }
qbool AIAction::UsesInfoOverlay(qstring) { return FALSE; }
