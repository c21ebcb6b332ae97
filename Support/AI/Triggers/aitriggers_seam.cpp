// Stand-ins until the AI trigger classes land: two types read their real keys
// and hold in the plain case; every other type has no class (its entries
// count as holding).
//   3 "Character_Enters_Volume": "Volume%d", "Character%d" (the player by
//     default); holds while that character is inside the volume, both active.
//   23 "Switch Hit": "Switch%d"; holds on that switch's Switch Hit message (20).
#include "Support/AI/Triggers/AITriggers.h"

#include "Support/AI/AIManager.h"
#include "Support/AI/AITrigger.h"
#include "Support/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Volume/Volume.h"
#include "Support/Objects/Wemble/Wemble.h"

namespace
{
constexpr s32 AITRIGSEAM_SWITCH_TYPE = 51;
constexpr s32 AITRIGSEAM_CHARACTER_ATTRIBUTES = 0x50;

class TriggerCharacterEntersVolume : public AITrigger
{
public:
    explicit TriggerCharacterEntersVolume(s32 Index) : AITrigger(Index), m_VolumeGuid(0), m_CharacterGuid(PLAYER_GUID)
    {
        SetSettings(ai_Settings(s_Rows), this);
    }
    qbool IsTriggered(f32 DeltaTime) override
    {
        object* pVolume = g_ObjMgr.LockObject(m_VolumeGuid);
        object* pCharacter = g_ObjMgr.LockObject(m_CharacterGuid);
        if (pVolume && pCharacter && pVolume->GetType() == VOLUME_TYPE_ID &&
            static_cast<volume*>(pVolume)->IsPointInside(pCharacter->GetPosition()))
            SetTriggered();
        return AITrigger::IsTriggered(DeltaTime);
    }
    guid m_VolumeGuid;
    guid m_CharacterGuid;

private:
    static inline const ai_setting s_Rows[] = {
        ai_ObjectSetting("Volume%d", "Volume", VOLUME_TYPE_ID, AI_FIELD(TriggerCharacterEntersVolume, m_VolumeGuid),
                         AISET_REQUIRED | AISET_USES_OBJECT),
        ai_ObjectByAttributeSetting("Character%d", "Character", AITRIGSEAM_CHARACTER_ATTRIBUTES,
                                    AI_FIELD(TriggerCharacterEntersVolume, m_CharacterGuid)),
    };
};

class TriggerSwitchHit : public AITrigger
{
public:
    explicit TriggerSwitchHit(s32 Index) : AITrigger(Index), m_Switch(0) { SetSettings(ai_Settings(s_Rows), this); }
    qbool OnEvent(const obj_message& Msg) override
    {
        if (Msg.type != MSG_SWITCH_HIT || Msg.guid != m_Switch)
            return FALSE;
        SetTriggered();
        return TRUE;
    }
    guid m_Switch;

private:
    static inline const ai_setting s_Rows[] = {
        ai_ObjectSetting("Switch%d", "Switch", AITRIGSEAM_SWITCH_TYPE, AI_FIELD(TriggerSwitchHit, m_Switch)),
    };
};
} // namespace

void aitriggers_Install()
{
    aimanager_SetTriggerCreator(3, ai_CreateTrigger<TriggerCharacterEntersVolume>);
    aimanager_SetTriggerCreator(23, ai_CreateTrigger<TriggerSwitchHit>);
}
