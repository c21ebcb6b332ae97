// AITrigger: the flag logic shared by every trigger type, its base keys and
// properties, and the walk of the type's settings table.
#include "Support/AI/AITrigger.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectMgr/Property.h"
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

AITrigger::AITrigger(s32 Index) : m_Index(Index), m_Flags(AITRIGGER_TRIGGERED_ON_TRUE) {}

AITrigger::~AITrigger() = default;

qbool AITrigger::IsTriggered(f32)
{
    const bool bSet = (m_Flags & AITRIGGER_TRIGGERED) != 0;
    return ((m_Flags & AITRIGGER_TRIGGERED_ON_TRUE) ? bSet : !bSet) ? TRUE : FALSE;
}

qbool AITrigger::OnEvent(const message&) { return FALSE; }

void AITrigger::EnumerateProperties(prop_enum& List)
{
    ai_EnumerateSettings(List, AITRIGGER_PATH_BASE, m_Index, m_Settings);
    ai_EnumerateSettings(List, AITRIGGER_PATH_BASE, m_Index, s_AITriggerBaseSettings);
}

qbool AITrigger::SetProperty(const char* pPath, const prop_query& Query)
{
    s32 Result = ai_SetSetting(pPath, Query, AITRIGGER_PATH_BASE, m_Index, m_Settings, m_pSettingsOwner);
    if (Result < 0)
        Result = ai_SetSetting(pPath, Query, AITRIGGER_PATH_BASE, m_Index, s_AITriggerBaseSettings, this);
    return Result > 0 ? TRUE : FALSE;
}

qbool AITrigger::GetProperty(prop_query* pOut, const char* pPath)
{
    if (!pOut)
        return FALSE;
    pOut->Kind = PROP_TYPE_NONE;
    return ai_GetSetting(pOut, pPath, AITRIGGER_PATH_BASE, m_Index, m_Settings, m_pSettingsOwner) ||
           ai_GetSetting(pOut, pPath, AITRIGGER_PATH_BASE, m_Index, s_AITriggerBaseSettings, this);
}

qbool AITrigger::ValidData() { return ai_SettingsValid(m_Settings, m_pSettingsOwner); }

void AITrigger::Reset() { m_Flags &= ~AITRIGGER_TRIGGERED; }

void AITrigger::OnAdvanceLogic(f32)
{
    qcontext Scope("AITrigger::OnAdvanceLogic");
    if (!(m_Flags & AITRIGGER_STAYS_TRUE))
        m_Flags &= ~AITRIGGER_TRIGGERED;
}

qbool AITrigger::UsesObject(guid Guid) { return ai_SettingsUseObject(m_Settings, m_pSettingsOwner, Guid); }
qbool AITrigger::UsesQuest(qstring) { return FALSE; }
qbool AITrigger::UsesInfoOverlay(qstring) { return FALSE; }

// The two base keys are read into one integer that starts at 0 and carries
// over: a missing "StaysTrue%d" gives false, a missing "TriggeredOnTrue%d" the
// value just read for StaysTrue (level data written by the editor has both).
void AITrigger::ReadSettings(bin_in& In)
{
    ai_ReadSettings(In, m_Index, m_Settings, m_pSettingsOwner);
    char Key[48];
    s32 Value = 0;
    ai_FormatKey(Key, sizeof(Key), "StaysTrue%d", m_Index);
    In.GetS32(Key, Value);
    m_Flags = Value ? (m_Flags | AITRIGGER_STAYS_TRUE) : (m_Flags & ~AITRIGGER_STAYS_TRUE);
    ai_FormatKey(Key, sizeof(Key), "TriggeredOnTrue%d", m_Index);
    In.GetS32(Key, Value);
    m_Flags = Value ? (m_Flags | AITRIGGER_TRIGGERED_ON_TRUE) : (m_Flags & ~AITRIGGER_TRIGGERED_ON_TRUE);
}
