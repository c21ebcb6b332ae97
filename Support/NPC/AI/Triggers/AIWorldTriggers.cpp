// The triggers on placed objects: volumes, chests, webs, switches, world
// triggers, effects and rigid-instance animations. Each is its settings table
// and its test or message.
#include "Support/NPC/AI/Triggers/aitriggers_local.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/TreasureChest/TreasureChest.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/World/WebWall/WebWall.h"
#include "q_plus.h"

#include <cstdio>

namespace
{
// The cast relies on aitrigger_Lock giving NULL for an object of another type, so callers have
// only NULL to handle.
volume* aiwtrig_Volume(guid Guid) { return static_cast<volume*>(aitrigger_Lock(Guid, VOLUME_TYPE_ID)); }

// Each row ties a key and a label to a member of the class named in AI_FIELD. A table therefore
// belongs to one class, and may only be handed to SetSettings with an object of that class.
const ai_setting s_EntersVolumeRows[] = {
    ai_ObjectSetting("Volume%d", "Volume", VOLUME_TYPE_ID, AI_FIELD(TriggerCharacterEntersVolume, m_VolumeGuid)),
    ai_ObjectByAttributeSetting("Character%d", "Character", OBJECT_ATTR_CHARACTERS,
                                AI_FIELD(TriggerCharacterEntersVolume, m_CharacterGuid)),
    ai_BoolSetting("AllNPCs%d", "Apply to all NPCs", 0, AI_FIELD(TriggerCharacterEntersVolume, m_AllNPCs)),
    ai_BoolSetting("TriggersOnce%d", "Triggers Once Per Enterance", 0,
                   AI_FIELD(TriggerCharacterEntersVolume, m_TriggersOnce)),
};
const ai_setting s_ChestRows[] = {
    ai_ObjectSetting("Chest%d", "Chest", TREASURE_CHEST_TYPE, AI_FIELD(TriggerChestOpened, m_ChestGuid)),
};
const ai_setting s_WebRows[] = {
    ai_ObjectSetting("Web%d", "Web", WEB_WALL_TYPE_ID, AI_FIELD(TriggerWebBreaks, m_WebGuid)),
};
// The last row has no key or label of its own: it is a write alias that sends "Switch Toggle" to
// m_SwitchValue, the same field as the row before it. Change the field in both rows together.
const ai_setting s_SwitchIsOnRows[] = {
    ai_ObjectSetting("Switch%d", "Switch", SWITCH_TYPE, AI_FIELD(TriggerSwitchIsOn, m_SwitchGuid)),
    ai_BoolSetting("SwitchValue%d", "Switch Value", 0, AI_FIELD(TriggerSwitchIsOn, m_SwitchValue)),
    ai_WriteAlias(ai_BoolSetting(nullptr, nullptr, 0, AI_FIELD(TriggerSwitchIsOn, m_SwitchValue)), "Switch Toggle"),
};
const ai_setting s_WorldTriggerRows[] = {
    ai_ObjectSetting("Trigger%d", "Trigger", TRIGGER_TYPE_ID, AI_FIELD(TriggerWorldTriggerToggled, m_Trigger)),
    ai_BoolSetting("TriggerToggle%d", "Trigger Toggle", 0, AI_FIELD(TriggerWorldTriggerToggled, m_TriggerToggle)),
};
const ai_setting s_SwitchHitRows[] = {
    ai_ObjectSetting("Switch%d", "Switch", SWITCH_TYPE, AI_FIELD(TriggerSwitchHit, m_Switch)),
};
// "WorldObject" is listed by the class itself (its picker follows the class-wide type choice).
const ai_setting s_ObjectInVolumeRows[] = {
    ai_Unlisted(ai_ObjectSetting("Object%d", "WorldObject", 0, AI_FIELD(TriggerObjectInVolume, m_Object))),
    ai_ObjectSetting("Volume%d", "Volume", VOLUME_TYPE_ID, AI_FIELD(TriggerObjectInVolume, m_Volume)),
};
const ai_setting s_FXStartsRows[] = {
    ai_ObjectSetting("FXObject%d", "FXObject", FX_OBJECT_TYPE, AI_FIELD(TriggerFXObjectStarts, m_FXObject)),
};
// The row matches the one in the table above, but AI_FIELD names a different class, so the two
// tables can't be merged.
const ai_setting s_FXFinishesRows[] = {
    ai_ObjectSetting("FXObject%d", "FXObject", FX_OBJECT_TYPE, AI_FIELD(TriggerFXObjectFinishes, m_FXObject)),
};
constexpr u8 AIWTRIG_RIGID_OPTIONS = 3;
// Object rows get these flags through ai_WithFlags, while ai_IntSetting takes them as its third
// argument. Both rows of both rigid tables use the same value.
constexpr u32 AIWTRIG_RIGID_FLAGS = 0x02;
const ai_setting s_RigidEventRows[] = {
    ai_WithFlags(ai_WithOptions(ai_ObjectSetting("RigidInstance%d", "Rigid Instance", RIGID_INSTANCE_TYPE,
                                                 AI_FIELD(TriggerRigidAnimEvent, m_RigidInstance)),
                                AIWTRIG_RIGID_OPTIONS),
                 AIWTRIG_RIGID_FLAGS),
    ai_IntSetting("Animation%d", "Animation Index", AIWTRIG_RIGID_FLAGS, AI_FIELD(TriggerRigidAnimEvent, m_Animation)),
};
const ai_setting s_RigidPlayingRows[] = {
    ai_WithFlags(ai_WithOptions(ai_ObjectSetting("RigidInstance%d", "Rigid Instance", RIGID_INSTANCE_TYPE,
                                                 AI_FIELD(TriggerRigidAnimPlaying, m_RigidInstance)),
                                AIWTRIG_RIGID_OPTIONS),
                 AIWTRIG_RIGID_FLAGS),
    ai_IntSetting("Animation%d", "Animation Index", AIWTRIG_RIGID_FLAGS, AI_FIELD(TriggerRigidAnimPlaying, m_Animation)),
};

} // namespace

//------------------------------------------------------------------------------ Character_Enters_Volume

TriggerCharacterEntersVolume::TriggerCharacterEntersVolume(s32 Index)
    : AITrigger(Index), m_VolumeGuid(0), m_CharacterGuid(PLAYER_GUID), m_AllNPCs(FALSE), m_TriggersOnce(FALSE),
      m_WasInside(FALSE)
{
    // No message sets this trigger off; it is found by polling in IsTriggered. The classes below
    // that override OnEvent name a message here instead.
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_EntersVolumeRows), this);
}
TriggerCharacterEntersVolume::~TriggerCharacterEntersVolume() = default;

// Tests the named character first and falls back on a scan of the NPCs, then calls SetTriggered if
// the result counts. The answer itself comes from the base class on every path, so the base sees
// DeltaTime even when the volume is gone.
qbool TriggerCharacterEntersVolume::IsTriggered(f32 DeltaTime)
{
    // While the volume can't be found, m_WasInside keeps its last value, so a character that was
    // inside before is not taken as a new entry when the volume is found again.
    volume* pVolume = aiwtrig_Volume(m_VolumeGuid);
    if (!pVolume)
        return AITrigger::IsTriggered(DeltaTime);
    // The character is any active object of that GUID: its picker already limits it to characters.
    object* pCharacter = m_CharacterGuid ? g_ObjMgr.LockObject(m_CharacterGuid) : nullptr;
    // A character that can't be locked counts as outside. In once-per-entry mode its disappearance
    // therefore makes the trigger ready for another entry, unless an NPC found by the scan is
    // still inside.
    bool bInside = pCharacter && pVolume->IsPointInside(pCharacter->GetPosition());
    if (!bInside && m_AllNPCs)
    {
        // The scan runs only when the named character has not settled the question already. The
        // returned depth must go back to EndTypeLoop.
        const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
        // bInside is tested before the next slot is fetched, so the scan stops at the first NPC
        // found inside. Leaving through the condition, not a return, makes sure EndTypeLoop below
        // is reached.
        for (s32 Slot; !bInside && (Slot = g_ObjMgr.GetNextInTypeLoop()) != -1;)
        {
            object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
            bInside = p && pVolume->IsPointInside(p->GetPosition());
        }
        g_ObjMgr.EndTypeLoop(Depth);
    }
    // bInside is one answer for everybody watched. If the player enters, an NPC follows and the
    // player leaves, bInside stays true throughout and there is one entry, not two. Without
    // m_TriggersOnce, SetTriggered is called at each poll that finds somebody inside.
    if (m_TriggersOnce)
    {
        // One hold per entry: the character must be seen outside before the next.
        if (m_WasInside && !bInside)
            m_WasInside = FALSE;
        else if (!m_WasInside && bInside)
        {
            // For polls that read outside, inside, inside, outside, inside, this is reached at the
            // second and the fifth.
            SetTriggered();
            m_WasInside = TRUE;
        }
    }
    else if (bInside)
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

//------------------------------------------------------------------------------ Chest_Opened, Web Breaks, Switch Is On

TriggerChestOpened::TriggerChestOpened(s32 Index) : AITrigger(Index), m_ChestGuid(0)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_ChestRows), this);
}
TriggerChestOpened::~TriggerChestOpened() = default;

// Tests a state, not a change: a chest that is already open at the first poll counts, and
// SetTriggered is called again at each poll while it stays open.
qbool TriggerChestOpened::IsTriggered(f32 DeltaTime)
{
    object* p = aitrigger_Lock(m_ChestGuid, TREASURE_CHEST_TYPE);
    if (p && static_cast<treasure_chest*>(p)->IsOpen())
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

TriggerWebBreaks::TriggerWebBreaks(s32 Index) : AITrigger(Index), m_WebGuid(0)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_WebRows), this);
}
TriggerWebBreaks::~TriggerWebBreaks() = default;

// Works like the chest test: the broken state is read afresh at each poll and no earlier value is
// kept, so a web broken before the first poll counts too.
qbool TriggerWebBreaks::IsTriggered(f32 DeltaTime)
{
    object* p = aitrigger_Lock(m_WebGuid, WEB_WALL_TYPE_ID);
    if (p && static_cast<web_wall*>(p)->IsBroken())
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

TriggerSwitchIsOn::TriggerSwitchIsOn(s32 Index) : AITrigger(Index), m_SwitchGuid(0), m_SwitchValue(TRUE)
{
    // m_SwitchValue starts as TRUE, so without a setting the trigger waits for the switch to be
    // on.
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_SwitchIsOnRows), this);
}
TriggerSwitchIsOn::~TriggerSwitchIsOn() = default;

qbool TriggerSwitchIsOn::IsTriggered(f32 DeltaTime)
{
    object* p = aitrigger_Lock(m_SwitchGuid, SWITCH_TYPE);
    // Both sides are brought to 0 or 1 because a flag may hold any non-zero value: a setting of 5
    // and a switch that is on compare as 1 == 1. A switch that can't be found matches neither
    // value, so waiting for "off" is not met by a missing switch.
    if (p && (static_cast<Switch*>(p)->IsOn() ? 1 : 0) == (m_SwitchValue ? 1 : 0))
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

//------------------------------------------------------------------------------ World Trigger Toggled, Switch Hit

TriggerWorldTriggerToggled::TriggerWorldTriggerToggled(s32 Index)
    : AITrigger(Index), m_Trigger(0), m_TriggerToggle(TRUE)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_WorldTriggerRows), this);
}
TriggerWorldTriggerToggled::~TriggerWorldTriggerToggled() = default;

qbool TriggerWorldTriggerToggled::IsTriggered(f32 DeltaTime)
{
    object* p = aitrigger_Lock(m_Trigger, TRIGGER_TYPE_ID);
    // The same 0-or-1 comparison as for switches. With m_TriggerToggle FALSE it holds for as long
    // as the world trigger reports that it was not triggered; a missing one never matches.
    if (p && (static_cast<trigger*>(p)->WasTriggered() ? 1 : 0) == (m_TriggerToggle ? 1 : 0))
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

TriggerSwitchHit::TriggerSwitchHit(s32 Index) : AITrigger(Index), m_Switch(0)
{
    // Must be the same message type that OnEvent checks for.
    SetEventType(MSG_SWITCH_HIT);
    SetSettings(ai_Settings(s_SwitchHitRows), this);
}
TriggerSwitchHit::~TriggerSwitchHit() = default;

// Driven by a message, with no IsTriggered of its own: OnEvent records the hit through
// SetTriggered and the inherited IsTriggered reports it.
qbool TriggerSwitchHit::OnEvent(const obj_message& Msg)
{
    // FALSE says the message was not taken. The GUID test keeps hits on other switches from
    // setting this trigger off.
    if (Msg.type != MSG_SWITCH_HIT || Msg.guid != m_Switch)
        return FALSE;
    SetTriggered();
    return TRUE;
}

//------------------------------------------------------------------------------ Object In Volume

namespace
{
// The class-wide choice of the object picker's type: built at the first listing.
aiaction_type_choice& aiwtrig_TypeChoice()
{
    // One object serves all triggers of this class, so a type chosen through one of them also
    // changes the picker that the others list.
    static aiaction_type_choice s_Choice;
    return s_Choice;
}
} // namespace

TriggerObjectInVolume::TriggerObjectInVolume(s32 Index) : AITrigger(Index), m_Object(PLAYER_GUID), m_Volume(0)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_ObjectInVolumeRows), this);
}
TriggerObjectInVolume::~TriggerObjectInVolume() = default;

// The type choice plays no part here: it only narrows the picker, and an object of another type
// written to m_Object is tested like any other.
qbool TriggerObjectInVolume::IsTriggered(f32 DeltaTime)
{
    volume* pVolume = aiwtrig_Volume(m_Volume);
    // The object is looked up only when the volume was found, so a non-null pObject also proves
    // pVolume non-null for the test below.
    object* pObject = pVolume && m_Object ? g_ObjMgr.LockObject(m_Object) : nullptr;
    if (pObject && pVolume->IsPointInside(pObject->GetPosition()))
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

// Lists the type choice, then the object picker that depends on it, then the remaining rows
// through the base class. The base skips "WorldObject" because its row is marked unlisted;
// otherwise it would appear twice.
void TriggerObjectInVolume::EnumerateProperties(prop_enum& List)
{
    aiaction_type_choice& C = aiwtrig_TypeChoice();
    // Has to come before C.Names is listed and SelectedType is asked, as both draw on the built
    // lists.
    C.BuildOnce(AITRIGGER_OBJECT_TYPE_START);
    char Path[PROP_NAME_SIZE];
    // For index 2 the path is the base text followed by "2\WorldObject Type". SetProperty and
    // GetProperty compare against the same leaf name, so a rename has to be made in all three.
    std::snprintf(Path, sizeof(Path), "%s%d\\WorldObject Type", AITRIGGER_PATH_BASE, m_Index);
    List.AddEnum(Path, C.Names, 0x10);
    // A selection outside the lists (any integer may be written) filters no type.
    std::snprintf(Path, sizeof(Path), "%s%d\\WorldObject", AITRIGGER_PATH_BASE, m_Index);
    const s32 Type = C.SelectedType();
    List.AddObjectRef(Path, Type >= 0 ? Type : 0, Type >= 0 ? 1 : 0, 0, 0);
    AITrigger::EnumerateProperties(List);
}

// Handles the class-wide type choice itself. Everything else, "WorldObject" included, goes to the
// base class and its settings table.
qbool TriggerObjectInVolume::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    if (pLeaf && q_strcmp(pLeaf, "WorldObject Type") == 0)
    {
        // Both accepted kinds are read from Data.Int. Another kind is refused and the selection
        // stays as it was.
        if (Query.Kind != PROP_TYPE_INT && Query.Kind != PROP_TYPE_ENUM)
            return FALSE;
        // Stored without a range check; EnumerateProperties copes with a value outside the lists.
        aiwtrig_TypeChoice().Selection = Query.Data.Int;
        return TRUE;
    }
    return AITrigger::SetProperty(pPath, Query);
}

qbool TriggerObjectInVolume::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    // A null pOut skips this branch, so the base class decides what to answer.
    if (pOut && pLeaf && q_strcmp(pLeaf, "WorldObject Type") == 0)
    {
        pOut->SetInt(aiwtrig_TypeChoice().Selection);
        // Set after SetInt so that the answer goes out as an enum, the kind this entry is listed
        // with.
        pOut->Kind = PROP_TYPE_ENUM;
        return TRUE;
    }
    return AITrigger::GetProperty(pOut, pPath);
}

//------------------------------------------------------------------------------ effects

TriggerFXObjectStarts::TriggerFXObjectStarts(s32 Index) : AITrigger(Index), m_FXObject(0)
{
    SetEventType(MSG_FXOBJECT_STARTS);
    SetSettings(ai_Settings(s_FXStartsRows), this);
}
TriggerFXObjectStarts::~TriggerFXObjectStarts() = default;

qbool TriggerFXObjectStarts::OnEvent(const obj_message& Msg)
{
    if (Msg.type != MSG_FXOBJECT_STARTS || Msg.guid != m_FXObject)
        return FALSE;
    SetTriggered();
    return TRUE;
}

TriggerFXObjectFinishes::TriggerFXObjectFinishes(s32 Index) : AITrigger(Index), m_FXObject(0), m_WasFinished(TRUE)
{
    // Unlike the start, the finish is not taken from a message: IsTriggered compares IsFinished
    // with the value of the poll before.
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_FXFinishesRows), this);
}
TriggerFXObjectFinishes::~TriggerFXObjectFinishes() = default;

qbool TriggerFXObjectFinishes::IsTriggered(f32 DeltaTime)
{
    // Only the change from running to finished counts: an effect already
    // finished at the first poll does not set it off.
    if (object* p = aitrigger_Lock(m_FXObject, FX_OBJECT_TYPE))
    {
        // Polls reading finished, running, finished call SetTriggered once, at the third:
        // m_WasFinished starts as TRUE, the second poll turns it FALSE, and the third sees the
        // change.
        const qbool bFinished = static_cast<fx_object*>(p)->IsFinished() ? TRUE : FALSE;
        if (bFinished && !m_WasFinished)
            SetTriggered();
        // Stored only after the comparison, and only when the object was found. While it is
        // missing, the last known state is kept.
        m_WasFinished = bFinished;
    }
    return AITrigger::IsTriggered(DeltaTime);
}

//------------------------------------------------------------------------------ rigid-instance animations

TriggerRigidAnimEvent::TriggerRigidAnimEvent(s32 Index, s32 MessageType)
    : AITrigger(Index), m_RigidInstance(0), m_Animation(0)
{
    // The message type comes from whoever creates the trigger, so one class can serve several
    // animation messages.
    SetEventType(MessageType);
    SetSettings(ai_Settings(s_RigidEventRows), this);
}
TriggerRigidAnimEvent::~TriggerRigidAnimEvent() = default;

qbool TriggerRigidAnimEvent::OnEvent(const obj_message& Msg)
{
    // Asks TakesEvent because the type varies between instances. The instance and the animation
    // index must match as well, so another animation on the same rigid instance is ignored.
    if (!TakesEvent(Msg.type) || Msg.guid != m_RigidInstance || Msg.index != m_Animation)
        return FALSE;
    SetTriggered();
    return TRUE;
}

TriggerRigidAnimPlaying::TriggerRigidAnimPlaying(s32 Index) : AITrigger(Index), m_RigidInstance(0), m_Animation(0)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_RigidPlayingRows), this);
}
TriggerRigidAnimPlaying::~TriggerRigidAnimPlaying() = default;

// Polled counterpart of the event trigger: it holds while the chosen animation is the current one
// and the instance is animating.
qbool TriggerRigidAnimPlaying::IsTriggered(f32 DeltaTime)
{
    rigid_instance* p = aitrigger_LockRigid(m_RigidInstance);
    anim_group* pGroup = p ? p->GetAnimGroup() : nullptr;
    // The three lookups form a chain in which a null passes on. A non-null pInfo therefore proves
    // p and pGroup, and the test below needs no checks of its own for them.
    const anim_info* pInfo = pGroup ? p->GetCurrAnimInfo() : nullptr;
    // The current animation is known by name, so its index is looked up in the group to compare
    // with the setting. The flag test leaves out an instance that has a current animation but is
    // not animating.
    if (pInfo && pGroup->GetAnimIndex(pInfo->Name) == m_Animation &&
        (p->GetInstanceFlags() & RIGID_FLAG_ANIMATING))
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}
