// The AI actions on dialogue, the player's inventory, characters' health,
// rewards and quests, the information overlay, the level's end and cinemas:
// Play_Dialog (7), Play_Dialog_From_List (8), Set_Inventory (9),
// Modify_Health (16), Spawn_Courage_Points (17), Trigger_Info_Overlay (18),
// End_Level (19), Start_Cinema (20), Set_Triggered_Cinema (21) and
// Give_Wemble_Quest (22). Cinemas, subtitles, the overlay, the pause manager
// and the level cycle are reached through the actions' services
// (AIActionEnv.h). Main thread only.
#pragma once

#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/World/AIManager/AIAction.h"

// Installs the ten types in the AI manager's action factory (the program's wiring calls it).
void aiactions_InstallStory();

enum : u32
{
    AIDIALOG_AT_LOCATION = 0x1, // the speaker plays the line at his position
    AIDIALOG_PLAYER_LINE = 0x2, // the player's remark: subtitled at once
};

class ActionStartDialog : public AIAction
{
public:
    explicit ActionStartDialog(s32 Index);
    ~ActionStartDialog() override;
    // Nothing while a cinema is active; else the speaker (or a plain sound)
    // plays the line and its subtitle is shown or requested.
    void Execute() override;
    qbool ValidData() override; // the name is not "NONE"
    qstring m_DialogName;
    guid m_Speaker;
    u32 m_Flags;
};

class ActionStartDialogFromList : public AIAction
{
public:
    explicit ActionStartDialogFromList(s32 Index);
    ~ActionStartDialogFromList() override;
    void Execute() override; // one name of the list, at random or in order
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override; // at least one name
    void ReadSettings(bin_in& In) override;
    void SetDialogCount(s32 n);
    s32 m_Method;
    qarray<qstring> m_Names;
    guid m_Speaker;
    s32 m_Current; // the index played last; -1 before the first
    u32 m_Flags;
};

class ActionSetInventory : public AIAction
{
public:
    explicit ActionSetInventory(s32 Index);
    ~ActionSetInventory() override;
    // Takes the amount from the inventory, or tosses the item from the source
    // (courage as a spread worth the amount; a coin also adds the amount to
    // the level's coin tally).
    void Execute() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override; // the item is not "NONE"
    qstring m_Item;
    qbool m_bAdd;
    s32 m_Amount;
    guid m_Source;
    static aiaction_type_choice& TypeChoice();
};

class ActionModifyHealth : public AIAction
{
public:
    explicit ActionModifyHealth(s32 Index);
    ~ActionModifyHealth() override;
    void Execute() override; // the amount to each character of the list, deactivated or not
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override;
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;
    qarray<guid> m_Characters;
    s32 m_Health;
};

class ActionSpawnCouragePoints : public AIAction
{
public:
    explicit ActionSpawnCouragePoints(s32 Index);
    ~ActionSpawnCouragePoints() override;
    void Execute() override; // courage pickups worth the amount around the object
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    guid m_Object;
    s32 m_Amount;
    static aiaction_type_choice& TypeChoice();
};

class ActionGiveQuest : public AIAction
{
public:
    explicit ActionGiveQuest(s32 Index);
    ~ActionGiveQuest() override;
    void Execute() override; // the first quest of the level's list named so (ignoring case)
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool ValidData() override;
    qbool UsesQuest(qstring Name) override;
    qbool m_bRequired;
    qstring m_QuestId;
};

class ActionTriggerInfoOverlay : public AIAction
{
public:
    explicit ActionTriggerInfoOverlay(s32 Index);
    ~ActionTriggerInfoOverlay() override;
    void Execute() override; // the entry in the message box or the scrolling text box
    void OnAdvanceLogic(f32 DeltaTime) override; // frozen while the HUD fades
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool ValidData() override { return TRUE; }
    qbool UsesObject(guid) override { return FALSE; }
    qbool UsesInfoOverlay(qstring Id) override;
    f32 m_DelayTime;
    qstring m_StringId;
    qbool m_bScroll;
};

class ActionEndLevel : public AIAction
{
public:
    explicit ActionEndLevel(s32 Index) : AIAction(Index) {}
    ~ActionEndLevel() override;
    void Execute() override; // the level's end is requested
    qbool ValidData() override { return TRUE; }
};

// The cinema list both cinema types keep, with its editor names.
class ActionCinemaList : public AIAction
{
public:
    explicit ActionCinemaList(s32 Index);
    ~ActionCinemaList() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pPath, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pPath) override;
    qbool ValidData() override; // at least one cinema and none of them 0
    qbool UsesObject(guid Guid) override;
    void SetCinemaCount(s32 n);
    // Empties the list and reads the count and the GUIDs under the type's
    // keys (pGuidKey with two %d: the action's index, the cinema's).
    void ReadCinemas(bin_in& In, const char* pCountKey, const char* pGuidKey);
    // The next cinema by the method; its index, -1 for an empty list.
    s32 Choose() { return aiaction_PickIndex(m_Method, m_Current, m_Cinemas.GetCount()); }
    s32 m_Method;
    s32 m_Current; // the index chosen last; -1 before the first
    qarray<guid> m_Cinemas;

protected:
    virtual void SetSingleCinema(guid Cinema) = 0; // the hidden "Cinema" name
};

class ActionStartCinema : public ActionCinemaList
{
public:
    explicit ActionStartCinema(s32 Index);
    ~ActionStartCinema() override;
    void Execute() override; // an active cinema of the list is started (or queued)
    void ReadSettings(bin_in& In) override;

protected:
    void SetSingleCinema(guid Cinema) override; // appends
};

class ActionSetTriggeredCinema : public ActionCinemaList
{
public:
    explicit ActionSetTriggeredCinema(s32 Index);
    ~ActionSetTriggeredCinema() override;
    void Execute() override; // the NPC's triggered cinema, chosen from the list
    qbool ValidData() override;
    qbool UsesObject(guid Guid) override;
    void ReadSettings(bin_in& In) override;
    guid m_NPC;

protected:
    void SetSingleCinema(guid Cinema) override; // replaces the first
};
