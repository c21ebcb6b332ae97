// The AI actions on one non-player character or any placed object: set a
// character's team (2), the conversation an NPC offers (3), a state's goal
// list (4), the current state (13), the creature type's idle animation (23),
// bring NPCs the level holds back into play at volumes (11) and move an
// object to a volume, turned toward another (15). Objects are held by GUID
// and looked up at each execution (Move_Object skips a deactivated object,
// the others act on it). Main thread only.
#pragma once

#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/World/AIManager/AIAction.h"

// Installs the seven types in the AI manager's action factory (the program's wiring calls it).
void aiactions_InstallCharacters();

class ActionSetTeam : public AIAction
{
public:
    explicit ActionSetTeam(s32 Index);
    ~ActionSetTeam() override;
    void Execute() override; // the character's SetTeam (an NPC's team 0 clears its target)
    guid m_Character;
    s32 m_Team;
};

class ActionSetConversation : public AIAction
{
public:
    explicit ActionSetConversation(s32 Index);
    ~ActionSetConversation() override;
    void Execute() override; // the NPC's triggered conversation ("NONE" withdraws the offer)
    guid m_Character;
    qstring m_Conversation;
};

class ActionSetGoalList : public AIAction
{
public:
    explicit ActionSetGoalList(s32 Index);
    ~ActionSetGoalList() override;
    // Resumes the NPC's controller, gives the state of that exact name the
    // goal list, and with the override drops the running physical action.
    void Execute() override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override; // also the hidden "AIState"
    qbool ValidData() override;
    guid m_Character;
    qstring m_StateName;
    qstring m_GoalListName;
    qbool m_bOverrideCinematicAnim;
};

class ActionSetState : public AIAction
{
public:
    explicit ActionSetState(s32 Index);
    ~ActionSetState() override;
    void Execute() override; // SetStateByName: the old state's OnExit, the named state's Reset
    void EnumerateProperties(prop_enum& List) override;
    qbool ValidData() override;
    // And a state name no behaviour state carries (the action then does nothing).
    void MissingReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations,
                           qarray<qstring>& Out) const override;
    qstring m_StateName;
    guid m_NPC;
};

class ActionSetIdleAnim : public AIAction
{
public:
    explicit ActionSetIdleAnim(s32 Index);
    ~ActionSetIdleAnim() override;
    void Execute() override; // retypes the creature type's shared set: every NPC of the type
    void EnumerateProperties(prop_enum& List) override;
    qbool ValidData() override;
    qstring m_IdleAnim;
    guid m_NPC;
};

struct ai_spawn
{
    qarray<qstring> AnimChoices; // rebuilt at each enumeration
    guid NPC = 0;
    guid Location = 0;
    guid Facing = 0;
    qstring Animation;
};

class ActionSpawnNPC : public AIAction
{
public:
    explicit ActionSpawnNPC(s32 Index);
    ~ActionSpawnNPC() override;
    // For each spawn: place the NPC at its location volume (and make that its
    // initial position), turn it toward the facing volume, revive it and play
    // the animation.
    void Execute() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override;
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;

    void SetSpawnCount(s32 n);
    s32 GetSpawnCount() const { return m_Spawns.GetCount(); }
    ai_spawn& GetSpawn(s32 i) { return *m_Spawns[i]; }

private:
    qarray<ai_spawn*> m_Spawns;
};

class ActionMoveObject : public AIAction
{
public:
    explicit ActionMoveObject(s32 Index);
    ~ActionMoveObject() override;
    // An active object to the volume's position (the player idles, an NPC
    // settles, the followed object makes the camera snap once), then turned
    // toward the facing volume.
    void Execute() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    guid m_Object;
    guid m_Volume;
    guid m_Facing;

    // The object type choice every Move_Object action shares (editor state only).
    static aiaction_type_choice& TypeChoice();
};
