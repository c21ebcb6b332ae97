// The AI trigger classes: the conditions the AI links test, made by type
// number (1 to 34) through the AI manager's trigger factory. Polled types test
// the world when a link asks them; event types take the object messages the
// globals object forwards. Each keeps its settings in a table (AISettings.h)
// and looks the objects it names up by GUID at every use: an object that is
// not active, or not of the type the setting names, counts as not found.
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/World/AIManager/AITrigger.h"
#include "q_array.h"
#include "q_string.h"

// Installs the 34 trigger classes in the AI manager's trigger factory (the program's wiring calls it).
void aitriggers_Install();
// Installs every AI link class there is: the action classes of the world,
// characters, story and controls, then the trigger classes (the program's
// wiring and the data tools that read AI links call it).
void aitriggers_InstallLinkClasses();

// Lists of a trigger read from level data ("NPCCount%d", "Count%d") hold at most this many entries.
constexpr s32 AITRIGGER_MAX_LIST = 64;
constexpr s32 AITRIGGER_NAME_SIZE = 64; // names from level data: 63 characters
constexpr s32 AITRIGGER_STONE_PAIN = 3; // pain type "Stone": what "Ranged" means to NPC_Hit
constexpr s32 AITRIGGER_OBJECT_TYPE_START = 18; // the first selection of Object In Volume's type list

// The trigger type of a kind whose types differ only in the one message they
// take: Kind's constructor takes the index and that message type.
template <class Kind, s32 MESSAGE_TYPE> class TriggerOnMessage : public Kind
{
public:
    explicit TriggerOnMessage(s32 Index) : Kind(Index, MESSAGE_TYPE) {}
};

//------------------------------------------------------------------------------ player, inventory, clock

class TriggerGoldAmount : public AITrigger // 1
{
public:
    explicit TriggerGoldAmount(s32 Index);
    ~TriggerGoldAmount() override;
    qbool IsTriggered(f32 DeltaTime) override; // the player's whole coins reach the amount
    qbool ValidData() override;                // the amount is above 0
    s32 m_GoldAmount;
};

class TriggerWembleHasItem : public AITrigger // 9
{
public:
    explicit TriggerWembleHasItem(s32 Index);
    ~TriggerWembleHasItem() override;
    qbool IsTriggered(f32 DeltaTime) override; // the player holds at least the amount (whole items)
    qstring m_ItemName;
    s32 m_ItemAmount;
};

class TriggerTimedRandom : public AITrigger // 5
{
public:
    explicit TriggerTimedRandom(s32 Index);
    ~TriggerTimedRandom() override;
    // Gathers the step's time; once the interval is reached, one draw of 0..99 below the percent.
    qbool IsTriggered(f32 DeltaTime) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override; // the percent clamped to 0..100
    qbool ValidData() override;
    f32 m_ElapsedTime; // run time only
    f32 m_CheckTime;
    s32 m_RandomPercent;
};

class TriggerWemblePicksUpItem : public AITrigger // 31
{
public:
    explicit TriggerWemblePicksUpItem(s32 Index);
    ~TriggerWemblePicksUpItem() override;
    qbool OnEvent(const obj_message& Msg) override;
    guid m_Item;
};

class TriggerWembleJumpsOnVine : public AITrigger // 32
{
public:
    explicit TriggerWembleJumpsOnVine(s32 Index);
    ~TriggerWembleJumpsOnVine() override;
    qbool OnEvent(const obj_message& Msg) override;
    guid m_Vine;
};

class TriggerWembleInvisible : public AITrigger // 33
{
public:
    explicit TriggerWembleInvisible(s32 Index);
    ~TriggerWembleInvisible() override;
    qbool IsTriggered(f32 DeltaTime) override; // the player is unseen
};

//------------------------------------------------------------------------------ world objects

class TriggerCharacterEntersVolume : public AITrigger // 3
{
public:
    explicit TriggerCharacterEntersVolume(s32 Index);
    ~TriggerCharacterEntersVolume() override;
    // The character (or, with m_AllNPCs, any active NPC) inside the volume;
    // with m_TriggersOnce only at the step it is first seen inside.
    qbool IsTriggered(f32 DeltaTime) override;
    guid m_VolumeGuid;
    guid m_CharacterGuid;
    qbool m_AllNPCs;
    qbool m_TriggersOnce;
    qbool m_WasInside; // run time only: inside at the last test
};

class TriggerChestOpened : public AITrigger // 4
{
public:
    explicit TriggerChestOpened(s32 Index);
    ~TriggerChestOpened() override;
    qbool IsTriggered(f32 DeltaTime) override;
    guid m_ChestGuid;
};

class TriggerWebBreaks : public AITrigger // 12
{
public:
    explicit TriggerWebBreaks(s32 Index);
    ~TriggerWebBreaks() override;
    qbool IsTriggered(f32 DeltaTime) override; // the web wall has been split open
    guid m_WebGuid;
};

class TriggerSwitchIsOn : public AITrigger // 14
{
public:
    explicit TriggerSwitchIsOn(s32 Index);
    ~TriggerSwitchIsOn() override;
    qbool IsTriggered(f32 DeltaTime) override; // the switch is in the wanted position
    guid m_SwitchGuid;
    qbool m_SwitchValue;
};

class TriggerWorldTriggerToggled : public AITrigger // 18
{
public:
    explicit TriggerWorldTriggerToggled(s32 Index);
    ~TriggerWorldTriggerToggled() override;
    qbool IsTriggered(f32 DeltaTime) override; // the world trigger's triggered bit has the wanted value
    guid m_Trigger;
    qbool m_TriggerToggle;
};

class TriggerSwitchHit : public AITrigger // 23
{
public:
    explicit TriggerSwitchHit(s32 Index);
    ~TriggerSwitchHit() override;
    qbool OnEvent(const obj_message& Msg) override;
    guid m_Switch;
};

class TriggerObjectInVolume : public AITrigger // 25
{
public:
    explicit TriggerObjectInVolume(s32 Index);
    ~TriggerObjectInVolume() override;
    qbool IsTriggered(f32 DeltaTime) override; // the object's position lies inside the volume
    // The class-wide type choice, the object limited to that type, the volume.
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    guid m_Object;
    guid m_Volume;
};

class TriggerFXObjectStarts : public AITrigger // 27
{
public:
    explicit TriggerFXObjectStarts(s32 Index);
    ~TriggerFXObjectStarts() override;
    qbool OnEvent(const obj_message& Msg) override;
    guid m_FXObject;
};

class TriggerFXObjectFinishes : public AITrigger // 28
{
public:
    explicit TriggerFXObjectFinishes(s32 Index);
    ~TriggerFXObjectFinishes() override;
    qbool IsTriggered(f32 DeltaTime) override; // the effect went from running to finished since the last poll
    guid m_FXObject;
    qbool m_WasFinished; // run time only; survives Reset
};

// Types 29 and 30: a message of the rigid instance and animation index.
class TriggerRigidAnimEvent : public AITrigger
{
public:
    TriggerRigidAnimEvent(s32 Index, s32 MessageType);
    ~TriggerRigidAnimEvent() override;
    qbool OnEvent(const obj_message& Msg) override;
    guid m_RigidInstance;
    s32 m_Animation;
};
using TriggerRigidAnimStarts = TriggerOnMessage<TriggerRigidAnimEvent, MSG_RIGID_ANIM_STARTS>;     // 29
using TriggerRigidAnimFinishes = TriggerOnMessage<TriggerRigidAnimEvent, MSG_RIGID_ANIM_FINISHES>; // 30

class TriggerRigidAnimPlaying : public AITrigger // 34
{
public:
    explicit TriggerRigidAnimPlaying(s32 Index);
    ~TriggerRigidAnimPlaying() override;
    qbool IsTriggered(f32 DeltaTime) override; // animating, with that animation current
    guid m_RigidInstance;
    s32 m_Animation;
};

//------------------------------------------------------------------------------ names: conversations, goal lists, animations

// Types 2 and 10: a conversation message of that name (case counts).
class TriggerConversation : public AITrigger
{
public:
    TriggerConversation(s32 Index, s32 MessageType);
    ~TriggerConversation() override;
    qbool OnEvent(const obj_message& Msg) override;
    qstring m_ConversationName;
};
using TriggerConversationCompleted = TriggerOnMessage<TriggerConversation, MSG_CONVERSATION_COMPLETED>; // 2
using TriggerConversationBegins = TriggerOnMessage<TriggerConversation, MSG_CONVERSATION_BEGINS>;       // 10

class TriggerNPCFinishesGoalList : public AITrigger // 13
{
public:
    explicit TriggerNPCFinishesGoalList(s32 Index);
    ~TriggerNPCFinishesGoalList() override;
    // Takes every message of its NPC; triggered when the goal list's name matches.
    qbool OnEvent(const obj_message& Msg) override;
    guid m_NPCGuid;
    qstring m_GoalListName;
};

class TriggerNPCBeginsAction : public AITrigger // 8
{
public:
    explicit TriggerNPCBeginsAction(s32 Index);
    ~TriggerNPCBeginsAction() override;
    qbool OnEvent(const obj_message& Msg) override;
    void EnumerateProperties(prop_enum& List) override; // the character's animation names are the choices
    guid m_NPCGuid;
    qstring m_ActionName;
    qarray<qstring> m_AnimNames; // rebuilt at each listing
};

class TriggerCharacterPlayingAnimation : public AITrigger // 15
{
public:
    explicit TriggerCharacterPlayingAnimation(s32 Index);
    ~TriggerCharacterPlayingAnimation() override;
    qbool IsTriggered(f32 DeltaTime) override; // the current animation's name, in any letter case
    void EnumerateProperties(prop_enum& List) override;
    guid m_CharacterGuid;
    qstring m_AnimationName;
    qarray<qstring> m_AnimNames;
};

class TriggerNPCBeginsGoalList : public AITrigger // 17
{
public:
    explicit TriggerNPCBeginsGoalList(s32 Index);
    ~TriggerNPCBeginsGoalList() override;
    qbool OnEvent(const obj_message& Msg) override;
    void EnumerateProperties(prop_enum& List) override; // the NPC's goal-list names are the choices
    guid m_NPC;
    qstring m_GoalList;
    qarray<qstring> m_GoalListChoices;
};

//------------------------------------------------------------------------------ NPCs

class TriggerNPCHit : public AITrigger // 6
{
public:
    explicit TriggerNPCHit(s32 Index);
    ~TriggerNPCHit() override;
    // Takes every MSG_DAMAGED of its NPC; triggered on a stone ("Ranged") or on any other pain ("Melee").
    qbool OnEvent(const obj_message& Msg) override;
    guid m_NPCGuid;
    s32 m_AttackType; // 0 "Ranged", else "Melee"
};

// Types 7 and 11: a list of NPCs ("NPC Count", "NPC %d"; keys "NPCCount%d", "Trigger%dNPC%d").
class TriggerNPCList : public AITrigger
{
public:
    explicit TriggerNPCList(s32 Index);
    ~TriggerNPCList() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override;            // at least one entry, none 0
    qbool UsesObject(guid Guid) override;  // any entry
    void ReadSettings(bin_in& In) override;
    qarray<guid> m_NPCs;
};

class TriggerNPCChangesState : public TriggerNPCList // 7
{
public:
    explicit TriggerNPCChangesState(s32 Index);
    ~TriggerNPCChangesState() override;
    qbool OnEvent(const obj_message& Msg) override; // a listed NPC left and entered the wanted states (0: any)
    s32 m_ExitState;
    s32 m_EnterState;
};

class TriggerNPCDies : public TriggerNPCList // 11
{
public:
    explicit TriggerNPCDies(s32 Index);
    ~TriggerNPCDies() override;
    // Recomputed at each poll: every listed NPC is found and dead (an empty list: true).
    qbool IsTriggered(f32 DeltaTime) override;
};

struct NPCStateEntry
{
    guid NPC = 0;
    s32 State = 0;
};

class TriggerNPCInState : public AITrigger // 16
{
public:
    explicit TriggerNPCInState(s32 Index);
    ~TriggerNPCInState() override;
    // AND or OR of the entries, recomputed at each poll; an empty list answers FALSE outright.
    qbool IsTriggered(f32 DeltaTime) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override;
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;
    void SetEntryCount(s32 n); // entries appended empty or dropped from the end
    qbool m_bAnd;
    qarray<NPCStateEntry*> m_Entries; // owned
};

class TriggerCharacterDamagesCharacter : public AITrigger // 20
{
public:
    explicit TriggerCharacterDamagesCharacter(s32 Index);
    ~TriggerCharacterDamagesCharacter() override;
    qbool OnEvent(const obj_message& Msg) override; // victim, attacker and (unless 0) pain type
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    void ReadSettings(bin_in& In) override; // a stored pain type outside the list is clamped
    guid m_Damager;
    guid m_Damaged;
    s32 m_PainType; // 0 accepts every pain type
};

class TriggerNPCCanSenseCharacter : public AITrigger // 26
{
public:
    explicit TriggerNPCCanSenseCharacter(s32 Index);
    ~TriggerNPCCanSenseCharacter() override;
    qbool IsTriggered(f32 DeltaTime) override; // the NPC's chosen senses perceive the character
    qbool ValidData() override;
    guid m_NPCSensing;
    guid m_CharacterSensed;
    u32 m_Senses; // 1 smell, 2 sight, 4 hearing, 8 loud hearing
};

//------------------------------------------------------------------------------ cinemas and quests

class TriggerCinemaFinished : public AITrigger // 19
{
public:
    explicit TriggerCinemaFinished(s32 Index);
    ~TriggerCinemaFinished() override;
    qbool IsTriggered(f32 DeltaTime) override; // unless TriggerOnce: the cinema counts as finished
    qbool OnEvent(const obj_message& Msg) override;
    guid m_Cinema;
    qbool m_TriggerOnce;
};

class TriggerCinemaBegins : public AITrigger // 21
{
public:
    explicit TriggerCinemaBegins(s32 Index);
    ~TriggerCinemaBegins() override;
    qbool OnEvent(const obj_message& Msg) override;
    guid m_Cinema;
};

// The AI manager offers it only the cinema-action messages of its own name.
class TriggerCinemaAction : public AITrigger // 22
{
public:
    explicit TriggerCinemaAction(s32 Index);
    ~TriggerCinemaAction() override;
    qbool OnEvent(const obj_message& Msg) override;
};

class TriggerQuestCompleted : public AITrigger // 24
{
public:
    explicit TriggerQuestCompleted(s32 Index);
    ~TriggerQuestCompleted() override;
    qbool OnEvent(const obj_message& Msg) override;
    qbool ValidData() override; // a quest is chosen
    qbool UsesQuest(qstring Name) override;
    qstring m_QuestName;
};
