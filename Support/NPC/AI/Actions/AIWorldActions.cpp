// The actions on switches, links, triggers, layers and audio triggers: each
// is its settings table and one call per execution.
#include "Support/NPC/AI/Actions/AIWorldActions.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/LoadTrigger/LoadTrigger.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_context.h"

namespace
{
// The object of that GUID and type, deactivated or not; NULL otherwise.
object* aiworld_Lock(guid Guid, s32 TypeId)
{
    // GUID 0, which the constructors below set, means no reference and is never looked up.
    object* p = Guid ? g_ObjMgr.LockObjectEvenIfDeactivated(Guid) : nullptr;
    // The type check is what makes the static_cast in each Execute valid: a GUID that now names an
    // object of another type gives NULL, and the action does nothing instead of calling a method
    // on the wrong class.
    return p && p->GetType() == TypeId ? p : nullptr;
}

// The settings rows hold these two functions rather than the lists themselves, so the AI manager
// is asked for its names when a row is used, not when the static tables are built.
const qarray<qstring>& aiworld_LinkNames() { return g_AIManager.GetLinkNameList(); }
const qarray<qstring>& aiworld_LinkStates() { return g_AIManager.GetLinkStateNameList(); }

// The size counts the terminator, hence one character less for the name itself.
constexpr u32 AIWORLD_LINK_NAME_SIZE = 256; // 255 characters

// Each row ties a settings key and an editor name to one member. The %d in the key takes the
// action's index, so action 3 finds its switch under "Action3SwitchGuid". A row must name a member
// of the class whose constructor passes the table.
const ai_setting s_TriggerSwitchRows[] = {
    ai_ObjectSetting("Action%dSwitchGuid", "Switch", SWITCH_TYPE, AI_FIELD(ActionTriggerSwitch, m_Switch)),
    ai_BoolSetting("Action%dSwitchOn", "Switch On", 0, AI_FIELD(ActionTriggerSwitch, m_bSwitchOn)),
    ai_BoolSetting("Action%dToggle", "Toggle Switch If Multiply Triggered", 0, AI_FIELD(ActionTriggerSwitch, m_bToggle)),
};
const ai_setting s_LoadLayerRows[] = {
    ai_ObjectSetting("Action%dLoadLayerGuid", "LoadLayer", LOAD_TRIGGER_TYPE_ID,
                     AI_FIELD(ActionTriggerLoadLayer, m_LoadTrigger)),
};
// The link is kept as text but its state as an index into the state name list. Renaming a link
// therefore breaks the reference, while reordering the state names would silently change what a
// stored 1 means.
const ai_setting s_ToggleLinkRows[] = {
    ai_ChoiceTextSetting("Action%dLink", "Link", 0x02, AIWORLD_LINK_NAME_SIZE, aiworld_LinkNames,
                         AI_FIELD(ActionToggleLink, m_Link)),
    ai_IndexSetting("Action%dLinkState", "LinkState", 0, aiworld_LinkStates, AI_FIELD(ActionToggleLink, m_LinkState)),
};
// The trigger reference is answered as an attribute reference (kind 16).
const ai_setting s_ActivateTriggerRows[] = {
    ai_ObjectSetting("Action%dTrigger", "Trigger", TRIGGER_TYPE_ID, AI_FIELD(ActionActivateTrigger, m_Trigger),
                     AISET_REQUIRED | AISET_USES_OBJECT, 16),
};
const ai_setting s_MusicTriggerRows[] = {
    ai_ObjectSetting("Action%dMusicTrigger", "MusicTrigger", MUSIC_TRIGGER_TYPE_ID,
                     AI_FIELD(ActionMusicTrigger, m_MusicTrigger)),
};
const ai_setting s_AmbientTriggerRows[] = {
    ai_ObjectSetting("Action%dAmbientAudioTrigger", "AmbientAudioTrigger", AMBIENT_AUDIO_TRIGGER_TYPE_ID,
                     AI_FIELD(ActionAmbientAudioTrigger, m_AmbientAudioTrigger)),
};
} // namespace

// Each number is an action type's key in the factory and must stay with its class. The gaps are
// not free: the story actions, for one, use 7 to 9 and 16 to 22.
void aiactions_InstallWorld()
{
    aimanager_SetActionCreator(1, ai_CreateAction<ActionTriggerSwitch>);
    aimanager_SetActionCreator(10, ai_CreateAction<ActionTriggerLoadLayer>);
    aimanager_SetActionCreator(12, ai_CreateAction<ActionToggleLink>);
    aimanager_SetActionCreator(14, ai_CreateAction<ActionActivateTrigger>);
    aimanager_SetActionCreator(40, ai_CreateAction<ActionMusicTrigger>);
    aimanager_SetActionCreator(45, ai_CreateAction<ActionAmbientAudioTrigger>);
}

//------------------------------------------------------------------------------
ActionTriggerSwitch::ActionTriggerSwitch(s32 Index) : AIAction(Index), m_Switch(0), m_bSwitchOn(TRUE), m_bToggle(FALSE)
{
    // The table is shared by all actions of this type, so the object is passed along to say whose
    // members the rows refer to. The initialisers above give the values that hold until settings
    // are read.
    SetSettings(ai_Settings(s_TriggerSwitchRows), this);
}
ActionTriggerSwitch::~ActionTriggerSwitch() = default;

void ActionTriggerSwitch::Execute()
{
    qcontext Scope("ActionTriggerSwitch::Execute()");
    object* p = aiworld_Lock(m_Switch, SWITCH_TYPE);
    // Leaving here also skips the toggle below, so an execution that finds no switch does not use
    // up a turn of the alternation.
    if (!p)
        return;
    static_cast<Switch*>(p)->SetOn(m_bSwitchOn);
    // Inverted only after the switch was set, so the configured state comes first: starting from
    // TRUE, three executions set on, off, on. The setting's own member is changed, so reading it
    // later gives the state that comes next.
    if (m_bToggle)
        m_bSwitchOn = m_bSwitchOn ? FALSE : TRUE;
}

ActionTriggerLoadLayer::ActionTriggerLoadLayer(s32 Index) : AIAction(Index), m_LoadTrigger(0)
{
    SetSettings(ai_Settings(s_LoadLayerRows), this);
}
ActionTriggerLoadLayer::~ActionTriggerLoadLayer() = default;

void ActionTriggerLoadLayer::Execute()
{
    qcontext Scope("ActionTriggerLoadLayer::Execute()");
    // The trigger is looked up again at each execution and the pointer is not kept, so an object
    // removed between two executions is simply not found.
    if (object* p = aiworld_Lock(m_LoadTrigger, LOAD_TRIGGER_TYPE_ID))
        static_cast<load_trigger*>(p)->ApplyLayers();
}

// "NONE" is a placeholder: ValidData looks it up like any other name, so the action stays invalid
// until an existing link is chosen.
ActionToggleLink::ActionToggleLink(s32 Index) : AIAction(Index), m_Link("NONE"), m_LinkState(0)
{
    SetSettings(ai_Settings(s_ToggleLinkRows), this);
}
ActionToggleLink::~ActionToggleLink() = default;

void ActionToggleLink::Execute()
{
    qcontext Scope("ActionToggleLink::Execute()");
    // The state is passed on as the stored index, so 1 asks for Disabled. The link is named by its
    // text, not by a GUID, so aiworld_Lock plays no part here.
    g_AIManager.SetLinkState(m_Link.Get(), m_LinkState);
}

qbool ActionToggleLink::ValidData() { return g_AIManager.FindLinkByName(m_Link.Get()); }

ActionActivateTrigger::ActionActivateTrigger(s32 Index) : AIAction(Index), m_Trigger(0)
{
    SetSettings(ai_Settings(s_ActivateTriggerRows), this);
}
ActionActivateTrigger::~ActionActivateTrigger() = default;

void ActionActivateTrigger::Execute()
{
    qcontext Scope("ActionActivateTrigger::Execute()");
    // Only existence and type are checked here; whether the trigger is enabled or already spent is
    // left to Activate.
    if (object* p = aiworld_Lock(m_Trigger, TRIGGER_TYPE_ID))
        static_cast<trigger*>(p)->Activate();
}

ActionMusicTrigger::ActionMusicTrigger(s32 Index) : AIAction(Index), m_MusicTrigger(0)
{
    SetSettings(ai_Settings(s_MusicTriggerRows), this);
}
ActionMusicTrigger::~ActionMusicTrigger() = default;

void ActionMusicTrigger::Execute()
{
    qcontext Scope("ActionMusicTrigger::Execute()");
    // The music and ambient triggers are separate classes with a method of the same name, so the
    // type constant and the cast must be changed together.
    if (object* p = aiworld_Lock(m_MusicTrigger, MUSIC_TRIGGER_TYPE_ID))
        static_cast<music_trigger*>(p)->DoRedToGreen();
}

ActionAmbientAudioTrigger::ActionAmbientAudioTrigger(s32 Index) : AIAction(Index), m_AmbientAudioTrigger(0)
{
    SetSettings(ai_Settings(s_AmbientTriggerRows), this);
}
ActionAmbientAudioTrigger::~ActionAmbientAudioTrigger() = default;

void ActionAmbientAudioTrigger::Execute()
{
    qcontext Scope("ActionAmbientAudioTrigger::Execute()");
    if (object* p = aiworld_Lock(m_AmbientAudioTrigger, AMBIENT_AUDIO_TRIGGER_TYPE_ID))
        static_cast<ambient_audio_trigger*>(p)->DoRedToGreen();
}
