// AITrigger: the flag logic shared by every trigger type, its base keys and
// properties, and the walk of the type's settings table.
#include "Support/World/AIManager/AITrigger.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"

namespace
{
// The base's properties: the triggered flag belongs to save states.
const ai_setting s_AITriggerBase[] = {
    ai_BitSetting(nullptr, "IsTriggered", 3, 0x38, AITRIGGER_TRIGGERED, AI_FIELD(AITrigger, m_Flags)),
    ai_BitSetting(nullptr, "Stays True Once Triggered", 3, 0x02, AITRIGGER_STAYS_TRUE, AI_FIELD(AITrigger, m_Flags)),
    ai_BitSetting(nullptr, "Triggers On Value", 3, 0x02, AITRIGGER_TRIGGERED_ON_TRUE, AI_FIELD(AITrigger, m_Flags)),
};
constexpr ai_settings s_AITriggerBaseSettings = ai_Settings(s_AITriggerBase);
} // namespace

AITrigger::AITrigger(s32 Index)
    : m_Index(Index), m_Flags(AITRIGGER_TRIGGERED_ON_TRUE), m_EventType(AITRIGGER_ANY_EVENT)
{
}

AITrigger::~AITrigger() = default;

qbool AITrigger::IsTriggered(f32)
{
    const bool bSet = (m_Flags & AITRIGGER_TRIGGERED) != 0;
    return ((m_Flags & AITRIGGER_TRIGGERED_ON_TRUE) ? bSet : !bSet) ? TRUE : FALSE;
}

qbool AITrigger::OnEvent(const obj_message&) { return FALSE; }

void AITrigger::EnumerateProperties(prop_enum& List)
{
    ai_EnumerateSettings(List, AITRIGGER_PATH_BASE, m_Index, m_Settings.Table);
    EnumerateBaseProperties(List);
}

void AITrigger::EnumerateBaseProperties(prop_enum& List)
{
    ai_EnumerateSettings(List, AITRIGGER_PATH_BASE, m_Index, s_AITriggerBaseSettings);
}

qbool AITrigger::SetProperty(const char* pPath, const prop_query& Query)
{
    ai_bound_settings Base;
    Base.Bind(s_AITriggerBaseSettings, this);
    return ai_SetSetting(pPath, Query, AITRIGGER_PATH_BASE, m_Index, {m_Settings, Base}) > 0 ? TRUE : FALSE;
}

qbool AITrigger::GetProperty(prop_query* pOut, const char* pPath)
{
    ai_bound_settings Base;
    Base.Bind(s_AITriggerBaseSettings, this);
    return ai_GetSetting(pOut, pPath, AITRIGGER_PATH_BASE, m_Index, {m_Settings, Base});
}

qbool AITrigger::ValidData() { return ai_SettingsValid(m_Settings); }

void AITrigger::Reset() { m_Flags &= ~AITRIGGER_TRIGGERED; }

void AITrigger::OnAdvanceLogic(f32)
{
    qcontext Scope("AITrigger::OnAdvanceLogic");
    if (!(m_Flags & AITRIGGER_STAYS_TRUE))
        m_Flags &= ~AITRIGGER_TRIGGERED;
}

qbool AITrigger::UsesObject(guid Guid) { return ai_SettingsUseObject(m_Settings, Guid); }
void AITrigger::MissingReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations,
                                  qarray<qstring>& Out) const
{
    ai_MissingReferences(m_Settings, m_Index, ObjectType, pConversations, Out);
}
qbool AITrigger::UsesQuest(qstring) { return FALSE; }
qbool AITrigger::UsesInfoOverlay(qstring) { return FALSE; }

// The two base keys, after the type's own. A missing "StaysTrue%d" gives
// false; a missing "TriggeredOnTrue%d" keeps the default (true): reading both
// through one shared integer would hand it StaysTrue's value and silently
// negate the trigger.
void AITrigger::ReadSettings(bin_in& In)
{
    ai_ReadSettings(In, m_Index, m_Settings);
    char Key[48];
    s32 Value = 0;
    ai_FormatKey(Key, sizeof(Key), "StaysTrue%d", m_Index);
    In.GetS32(Key, Value);
    m_Flags = Value ? (m_Flags | AITRIGGER_STAYS_TRUE) : (m_Flags & ~AITRIGGER_STAYS_TRUE);
    Value = (m_Flags & AITRIGGER_TRIGGERED_ON_TRUE) ? 1 : 0;
    ai_FormatKey(Key, sizeof(Key), "TriggeredOnTrue%d", m_Index);
    In.GetS32(Key, Value);
    m_Flags = Value ? (m_Flags | AITRIGGER_TRIGGERED_ON_TRUE) : (m_Flags & ~AITRIGGER_TRIGGERED_ON_TRUE);
}
