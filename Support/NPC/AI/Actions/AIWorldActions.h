// The AI actions on one placed object or on other links: flip a switch (1),
// apply a load trigger's layer lists (10), change the state of links by name
// (12), activate a scripted trigger (14), run a music (40) or an ambient
// audio trigger (45). Objects are held by GUID and looked up, active or not,
// at each execution; a reference that names nothing of the right type makes
// the execution do nothing. Main thread only.
#pragma once

#include "Support/World/AIManager/AIAction.h"

// Installs the six types in the AI manager's action factory (the program's wiring calls it).
void aiactions_InstallWorld();

class ActionTriggerSwitch : public AIAction
{
public:
    explicit ActionTriggerSwitch(s32 Index);
    ~ActionTriggerSwitch() override;
    // Sets the switch to the wanted state (it flips only when it differs);
    // with toggle set the wanted state alternates after each execution.
    void Execute() override;

    guid m_Switch;
    qbool m_bSwitchOn; // the state the next execution sets
    qbool m_bToggle;   // invert m_bSwitchOn after each execution
};

class ActionTriggerLoadLayer : public AIAction
{
public:
    explicit ActionTriggerLoadLayer(s32 Index);
    ~ActionTriggerLoadLayer() override;
    void Execute() override; // the load trigger's four lists go to the layer manager
    guid m_LoadTrigger;
};

class ActionToggleLink : public AIAction
{
public:
    explicit ActionToggleLink(s32 Index);
    ~ActionToggleLink() override;
    void Execute() override; // the AI manager's SetLinkState(link, state)
    qbool ValidData() override; // a link of that display name exists
    qstring m_Link;  // display name, at most 255 characters
    s32 m_LinkState; // 0 Enabled, 1 Disabled, 2 Permanently Enabled, 3 Permanently Disabled
};

class ActionActivateTrigger : public AIAction
{
public:
    explicit ActionActivateTrigger(s32 Index);
    ~ActionActivateTrigger() override;
    void Execute() override; // the trigger's "OnActivate", when enabled and not spent
    guid m_Trigger;
};

class ActionMusicTrigger : public AIAction
{
public:
    explicit ActionMusicTrigger(s32 Index);
    ~ActionMusicTrigger() override;
    void Execute() override; // the music trigger's RedToGreen action
    guid m_MusicTrigger;
};

class ActionAmbientAudioTrigger : public AIAction
{
public:
    explicit ActionAmbientAudioTrigger(s32 Index);
    ~ActionAmbientAudioTrigger() override;
    void Execute() override; // the ambient audio trigger's RedToGreen action
    guid m_AmbientAudioTrigger;
};
