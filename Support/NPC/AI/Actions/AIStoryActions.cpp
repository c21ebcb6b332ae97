// The actions on dialogue, inventory, health, rewards, quests, the overlay,
// the level's end and cinemas.
#include "Support/NPC/AI/Actions/AIStoryActions.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/Pickup/Pickup.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstdio>

namespace
{
// Binds the fields of the story actions to setting rows that the AIAction base lists, sets, gets
// and reads, and adds by hand what rows do not hold: lists of names or GUIDs and the shared type
// choices. Property overrides try their own paths first and pass the rest to the base. Execution
// finds quests, items and objects by name or GUID at that moment, then acts through
// g_WembleInventory, the pickup functions or the ai_action_env services. aiactions_InstallStory
// must register the creators before the manager can build these types.
constexpr u32 AISTORY_NAME_SIZE = 64;       // level-data strings: 63 characters
constexpr u32 AISTORY_LIST_NAME_SIZE = 128; // the dialogue list's names: 127 characters
// Limits how many character keys ReadSettings tries, not how many characters it ends up with,
// since empty keys are dropped.
constexpr s32 AISTORY_MAX_HEALTH_KEYS = 128;
constexpr s32 AISTORY_COIN_TALLY_ITEM = 24; // "CLevelSP(DONOTUSE)"
constexpr s32 AISTORY_TYPE_START_FIRST_LIST = 18;
constexpr s32 AISTORY_COURAGE_TYPE_START = 47;

// Given to the rows that need a list function but have no names to offer. The list is static
// because callers receive a reference that must outlive the call.
const qarray<qstring>& aistory_Empty()
{
    static const qarray<qstring> s_None;
    return s_None;
}
// The rows take this function rather than a list, so building the static tables touches neither
// the services nor the inventory.
const qarray<qstring>& aistory_InfoIds() { return aiactions_Env().GetInfoStringIds(); }
const qarray<qstring>& aistory_Quests() { return g_WembleInventory.GetQuestList(); }
const qarray<qstring>& aistory_ItemNames()
{
    static qarray<qstring> s_Names;
    // Filled on the first call and kept, with each name at its item index. While the item table is
    // empty the list stays empty too, and the next call tries again.
    if (s_Names.GetCount() == 0)
        for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
            s_Names.Append(qstring(wembleInventory::GetItemName(i)));
    return s_Names;
}

// A character reference by attribute bits (kind 16, answered as 16).
constexpr ai_setting aistory_Speaker(const char* pKey, void* (*Field)(void*))
{
    return {pKey, "Speaker", AISET_GUID, 16, 16, AISET_USES_OBJECT, aiset_Kinds(15, 16), 0, OBJECT_ATTR_CHARACTERS,
            0, nullptr, Field, 1};
}
// An object reference listed by the type itself (its restriction is a class-wide choice).
constexpr ai_setting aistory_ChosenObject(const char* pKey, const char* pName, u8 Role, void* (*Field)(void*))
{
    return {pKey, pName, AISET_GUID, 0, 15, Role, aiset_Kinds(15, 16), 0, 0, 0, nullptr, Field, 1};
}

// Both flag rows point at the same m_Flags word and own one bit each, so a further flag needs a
// bit of its own.
const ai_setting s_DialogRows[] = {
    ai_ChoiceTextSetting("Action%dDialogName", "Dialog Name", 0, AISTORY_NAME_SIZE, aistory_Empty,
                         AI_FIELD(ActionStartDialog, m_DialogName)),
    aistory_Speaker("Action%dSpeaker", AI_FIELD(ActionStartDialog, m_Speaker)),
    ai_FlagSetting("Action%dAtLocation", "At Speaker Location", 3, 0, AIDIALOG_AT_LOCATION,
                   AI_FIELD(ActionStartDialog, m_Flags)),
    ai_FlagSetting("Action%dWembleDialog", "Wemble Dialog", 3, 0, AIDIALOG_PLAYER_LINE,
                   AI_FIELD(ActionStartDialog, m_Flags)),
};
// The method first, then (after the names) the speaker and the two bits.
const ai_setting s_DialogListRows[] = {
    ai_IndexSetting("Action%dDialogSelectionMethod", "Dialog Select Method", 0, aistory_Empty,
                    AI_FIELD(ActionStartDialogFromList, m_Method)),
    aistory_Speaker("Action%dSpeaker", AI_FIELD(ActionStartDialogFromList, m_Speaker)),
    ai_FlagSetting("Action%dAtLocation", "At Speaker Location", 3, 0, AIDIALOG_AT_LOCATION,
                   AI_FIELD(ActionStartDialogFromList, m_Flags)),
    ai_FlagSetting("Action%dWembleDialog", "Wemble Dialog", 3, 0, AIDIALOG_PLAYER_LINE,
                   AI_FIELD(ActionStartDialogFromList, m_Flags)),
};
// The source object has role 0, neither required nor marked as used, unlike the object in
// s_CourageRows. Execute can do without it because it falls back to the player.
const ai_setting s_InventoryRows[] = {
    ai_ChoiceTextSetting("Action%dItem", "Item", 0x02, AISTORY_NAME_SIZE, aistory_ItemNames,
                         AI_FIELD(ActionSetInventory, m_Item)),
    ai_BoolSetting("Action%dAdd", "Add(True)Remove(False)", 0, AI_FIELD(ActionSetInventory, m_bAdd)),
    ai_IntSetting("Action%dAmount", "Amount", 0, AI_FIELD(ActionSetInventory, m_Amount)),
    aistory_ChosenObject("Action%dSourceGuid", "SourceObject", 0, AI_FIELD(ActionSetInventory, m_Source)),
};
const ai_setting s_HealthRows[] = {
    ai_IntSetting("Action%dHealth", "Health", 0, AI_FIELD(ActionModifyHealth, m_Health)),
};
const ai_setting s_CourageRows[] = {
    aistory_ChosenObject("Action%dObject", "WorldObject", AISET_REQUIRED | AISET_USES_OBJECT,
                         AI_FIELD(ActionSpawnCouragePoints, m_Object)),
    ai_IntSetting("Action%dAmount", "Amount", 0, AI_FIELD(ActionSpawnCouragePoints, m_Amount)),
};
const ai_setting s_QuestRows[] = {
    ai_ChoiceTextSetting("Action%dQuestID", "QuestID", 0, AISTORY_NAME_SIZE, aistory_Quests,
                         AI_FIELD(ActionGiveQuest, m_QuestId)),
    ai_BoolSetting("Action%dRequired", "Required", 0, AI_FIELD(ActionGiveQuest, m_bRequired)),
};
const ai_setting s_OverlayRows[] = {
    ai_ChoiceTextSetting("Action%dStringID", "StringID", 0, AISTORY_NAME_SIZE, aistory_InfoIds,
                         AI_FIELD(ActionTriggerInfoOverlay, m_StringId)),
    ai_BoolSetting("Action%dScroll", "Scroll", 0, AI_FIELD(ActionTriggerInfoOverlay, m_bScroll)),
    ai_FloatSetting("Action%dDelayTime", "Delay Time", 0, AI_FIELD(ActionTriggerInfoOverlay, m_DelayTime)),
};
const ai_setting s_StartCinemaRows[] = {
    ai_IndexSetting("Action%dcinemaSelect", "Cinema Select Method", 0x01, aistory_Empty,
                    AI_FIELD(ActionStartCinema, m_Method)),
};
const ai_setting s_TriggeredCinemaRows[] = {
    ai_ObjectSetting("Action%dNPCGuid", "TargetNPC", NPC_TYPE_ID, AI_FIELD(ActionSetTriggeredCinema, m_NPC)),
    ai_IndexSetting("Action%dSelectionMethod", "Selection Method", 0, aistory_Empty,
                    AI_FIELD(ActionSetTriggeredCinema, m_Method)),
};

// No line is said while a cinema plays, nor over a conversation: one line
// of dialogue sounds at a time, so it would cut the conversation's line short
// (and the talk on to its next line). The execution is used up.
qbool aistory_NoLineNow(ai_action_env& Env)
{
    return Env.GetActiveCinema() || Env.IsConversationPlaying() ? TRUE : FALSE;
}

// The line: the speaker (an active character) speaks it, else a plain sound; its length.
f32 aistory_PlayLine(const char* pName, guid Speaker, u32 Flags)
{
    // A speaker of 0, one that is not found and one that is no character all lead to the plain
    // sound, so the line is still heard; the at-location bit then has no effect.
    object* p = Speaker ? g_ObjMgr.LockObject(Speaker) : nullptr;
    ai_action_env& Env = aiactions_Env();
    s32 Voice = 0;
    if (p && p->IsCharacter())
        Voice = static_cast<CharacterObject*>(p)->PlayDialog(pName, (Flags & AIDIALOG_AT_LOCATION) ? TRUE : FALSE);
    else
        Voice = Env.PlaySound(pName);
    // A voice of 0 or less means nothing started. The length is then 0, and the callers still pass
    // the subtitle on with it.
    return Voice > 0 ? Env.GetLength(Voice) : 0.0f;
}

// Finishes a SetProperty override: a helper result of 0 or 1 is final, and a negative one means
// the path was not the helper's, so the base tries it. The call names AIAction:: explicitly to
// bypass virtual dispatch; a plain pAction->SetProperty would enter the override again and recurse
// without end.
s32 aistory_Result(s32 r, AIAction* pAction, const char* pPath, const prop_query& Q)
{
    return r >= 0 ? r : (pAction->AIAction::SetProperty(pPath, Q) ? 1 : 0);
}
} // namespace

void aiactions_InstallStory()
{
    // Each number is the action type the manager creates the class for. The run has a gap: 10 to
    // 15 are not set here.
    aimanager_SetActionCreator(7, ai_CreateAction<ActionStartDialog>);
    aimanager_SetActionCreator(8, ai_CreateAction<ActionStartDialogFromList>);
    aimanager_SetActionCreator(9, ai_CreateAction<ActionSetInventory>);
    aimanager_SetActionCreator(16, ai_CreateAction<ActionModifyHealth>);
    aimanager_SetActionCreator(17, ai_CreateAction<ActionSpawnCouragePoints>);
    aimanager_SetActionCreator(18, ai_CreateAction<ActionTriggerInfoOverlay>);
    aimanager_SetActionCreator(19, ai_CreateAction<ActionEndLevel>);
    aimanager_SetActionCreator(20, ai_CreateAction<ActionStartCinema>);
    aimanager_SetActionCreator(21, ai_CreateAction<ActionSetTriggeredCinema>);
    aimanager_SetActionCreator(22, ai_CreateAction<ActionGiveQuest>);
}

//------------------------------------------------------------------------------
// Dialogue

ActionStartDialog::ActionStartDialog(s32 Index) : AIAction(Index), m_DialogName("NONE"), m_Speaker(0), m_Flags(0)
{
    SetSettings(ai_Settings(s_DialogRows), this);
}
ActionStartDialog::~ActionStartDialog() = default;

void ActionStartDialog::Execute()
{
    qcontext Scope("ActionStartDialog::Execute()");
    ai_action_env& Env = aiactions_Env();
    if (aistory_NoLineNow(Env))
        return;
    // The sound has to start first, because both subtitle calls need the length of the voice that
    // is playing.
    const f32 Length = aistory_PlayLine(m_DialogName.Get(), m_Speaker, m_Flags);
    // This bit chooses only the kind of subtitle. Who speaks is settled by m_Speaker in
    // aistory_PlayLine, independently of it.
    if (m_Flags & AIDIALOG_PLAYER_LINE)
        Env.PlaySubTitleKeepPopup(m_DialogName.Get(), Length);
    else
        Env.StartSubTitle(m_DialogName.Get(), Length, TRUE);
}

// "NONE" is the constructor's placeholder, so an action whose dialogue was never chosen is
// reported as not valid.
qbool ActionStartDialog::ValidData() { return q_strcmp(m_DialogName.Get(), "NONE") != 0 ? TRUE : FALSE; }

ActionStartDialogFromList::ActionStartDialogFromList(s32 Index)
    : AIAction(Index), m_Method(AIACTION_SELECT_RANDOMLY), m_Speaker(0), m_Current(-1), m_Flags(0)
{
    SetSettings(ai_Settings(s_DialogListRows), this);
}
ActionStartDialogFromList::~ActionStartDialogFromList() = default;

void ActionStartDialogFromList::SetDialogCount(s32 n)
{
    // The count is bounded before the resize, so a wild number from the editor cannot grow the
    // list past AIACTION_MAX_LIST. Entries added by growing are filled with "NONE".
    aiaction_Resize(m_Names, aiaction_BoundCount(n, AIACTION_MAX_LIST, m_Index, "dialog names"), qstring("NONE"));
}

void ActionStartDialogFromList::Execute()
{
    qcontext Scope("ActionStartDialogFromList::Execute()");
    ai_action_env& Env = aiactions_Env();
    // Both tests come before the pick. An empty list has no index to give, and an execution
    // blocked by a cinema or conversation leaves m_Current as it was, so no line is passed over
    // unheard.
    if (m_Names.GetCount() == 0 || aistory_NoLineNow(Env))
        return;
    const s32 i = aiaction_PickIndex(m_Method, m_Current, m_Names.GetCount());
    // Points into the string held by m_Names, so the list must not be changed before the subtitle
    // call below has been made.
    const char* pName = m_Names[i].Get();
    const f32 Length = aistory_PlayLine(pName, m_Speaker, m_Flags);
    if (m_Flags & AIDIALOG_PLAYER_LINE)
        Env.PlaySubTitleKeepPopup(pName, Length);
    else
        Env.StartSubTitle(pName, Length, FALSE);
}

void ActionStartDialogFromList::EnumerateProperties(prop_enum& List)
{
    // The table is listed in two parts to put the names in the middle: row 0, the method, then
    // count and names, then the other three rows. The method must therefore stay the first row of
    // s_DialogListRows.
    const ai_settings Table = GetSettings().Table;
    // Lists the base properties alone; AIAction::EnumerateProperties would add the whole table in
    // one block and leave no place for the names.
    EnumerateBaseProperties(List);
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, {Table.pRows, 1});
    char Path[PROP_NAME_SIZE];
    aiaction_Path(Path, m_Index, "Dialog Count");
    List.AddInt(Path, 0, 0, -1);
    for (s32 i = 0; i < m_Names.GetCount(); i++)
    {
        aiaction_PathN(Path, m_Index, "Dialog Name%d", i);
        List.AddEnumByName(Path, aistory_Empty(), 0);
    }
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, {Table.pRows + 1, Table.Count - 1});
}

qbool ActionStartDialogFromList::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    if (pLeaf && q_strcmp(pLeaf, "Dialog Count") == 0 && Query.Kind == PROP_TYPE_INT)
    {
        SetDialogCount(Query.Data.Int);
        return TRUE;
    }
    // Only indexes below the current count match, so "Dialog Count" has to be set before the
    // names. With a count of 2, "Dialog Name2" is not found here and goes to the base.
    const s32 i = aiaction_LeafIndex(pLeaf, "Dialog Name", m_Names.GetCount());
    if (i >= 0)
    {
        if (Query.Kind != PROP_TYPE_ENUM_BY_NAME && Query.Kind != PROP_TYPE_STRING)
            return FALSE;
        m_Names[i] = Query.Data.Text;
        // Clipped to 127 characters, which with the terminator fills the 128-byte buffer that
        // ReadSettings uses for a name. A name of 130 characters loses its last three.
        if (m_Names[i].GetLength() > static_cast<s32>(AISTORY_LIST_NAME_SIZE) - 1)
            m_Names[i] = m_Names[i].Left(static_cast<s32>(AISTORY_LIST_NAME_SIZE) - 1);
        return TRUE;
    }
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionStartDialogFromList::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    if (pOut && pLeaf && q_strcmp(pLeaf, "Dialog Count") == 0)
    {
        pOut->SetInt(m_Names.GetCount());
        return TRUE;
    }
    const s32 i = aiaction_LeafIndex(pLeaf, "Dialog Name", m_Names.GetCount());
    if (pOut && i >= 0)
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_Names[i].Get());
        return TRUE;
    }
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionStartDialogFromList::ValidData() { return m_Names.GetCount() > 0 ? TRUE : FALSE; }

void ActionStartDialogFromList::ReadSettings(bin_in& In)
{
    // Emptied first because the loop below appends; reading a second time would otherwise add to
    // the old names.
    m_Names.Clear();
    AIAction::ReadSettings(In);
    char Key[96];
    // Starts at 0 so that a missing count key gives an empty list.
    s32 Count = 0;
    std::snprintf(Key, sizeof(Key), "Action%dDialogCount", m_Index);
    In.GetS32(Key, Count);
    Count = aiaction_BoundCount(Count, AIACTION_MAX_LIST, m_Index, "dialog names");
    for (s32 i = 0; i < Count; i++)
    {
        // Cleared on each pass, so a missing key appends an empty name instead of repeating the
        // one before, and list positions keep matching the key numbers.
        char Text[AISTORY_LIST_NAME_SIZE] = "";
        std::snprintf(Key, sizeof(Key), "Action%dDialogName%d", m_Index, i);
        In.GetString(Key, Text, sizeof(Text));
        m_Names.Append(qstring(Text));
    }
}

//------------------------------------------------------------------------------
// Inventory, health, courage, quests

aiaction_type_choice& ActionSetInventory::TypeChoice()
{
    // One object for the whole class, created on first use: a type chosen through one action shows
    // in the others of this class.
    static aiaction_type_choice s_Choice;
    return s_Choice;
}

ActionSetInventory::ActionSetInventory(s32 Index)
    : AIAction(Index), m_Item("NONE"), m_bAdd(TRUE), m_Amount(1), m_Source(PLAYER_GUID)
{
    SetSettings(ai_Settings(s_InventoryRows), this);
    // The selection is shared, so constructing an action sets it back for those that exist already
    // as well.
    TypeChoice().Selection = AISTORY_TYPE_START_FIRST_LIST;
}
ActionSetInventory::~ActionSetInventory() = default;

void ActionSetInventory::Execute()
{
    qcontext Scope("ActionSetInventory::Execute()");
    // Removal works on the inventory alone and returns before the source or the player is looked
    // up; m_Source plays no part in it.
    if (!m_bAdd)
    {
        // A name outside the item table takes nothing.
        if (g_WembleInventory.FindItem(m_Item.Get()) >= 0)
            g_WembleInventory.RemoveItemCount(m_Item.Get(), static_cast<f32>(m_Amount));
        return;
    }
    object* pSource = aiaction_Lock(m_Source);
    guid Source = m_Source;
    // The player object (by its fixed GUID when no player class answers).
    object* pPlayer = GetPlayer() ? GetPlayer() : aiaction_Lock(PLAYER_GUID);
    // The object and the GUID are replaced together, so that the position used and the source
    // named to the courage pickups belong to the same object.
    if (!pSource)
    {
        pSource = pPlayer;
        Source = GetPlayerGuid();
    }
    // The origin is used only when neither the source nor the player is found.
    const vector3 A = pSource ? pSource->GetPosition() : vector3(0, 0, 0);
    // Tested before the item lookup because courage has its own spawn function and need not be in
    // the item table. Its amount is bounded, as it decides how many points are spawned.
    if (q_stricmp(m_Item.Get(), "Courage") == 0)
        pickup::SpawnCouragePickups(aiaction_BoundCount(m_Amount, AIACTION_MAX_COURAGE, m_Index, "courage points"), A,
                                    Source, TRUE);
    else
    {
        const s32 Item = g_WembleInventory.FindItem(m_Item.Get());
        if (Item < 0)
            return; // no such item: nothing is tossed and nothing changes
        // The item starts 20 units above the source, and the second point lies beyond the source
        // as seen from the player, by half their distance: with the source at x 100 and the player
        // at x 0 it is at x 150. When the source is the player, or no player is found, the
        // difference is zero and the point is the source's own position.
        const vector3 P = pPlayer ? pPlayer->GetPosition() : A;
        pickup::SpawnPickup(A + vector3(0, 20, 0), A + (A - P) * 0.5f, Item, 0, 1.0f);
    }
    // Coins are also entered in a separate tally item, by the full amount and at the moment of the
    // toss, not when the pickup is collected. Unknown items have returned by now and do not reach
    // this.
    if (q_stricmp(m_Item.Get(), "Coin") == 0)
        g_WembleInventory.AddItemCount(AISTORY_COIN_TALLY_ITEM, static_cast<f32>(m_Amount));
}

void ActionSetInventory::EnumerateProperties(prop_enum& List)
{
    AIAction::EnumerateProperties(List);
    // The type choice and the object it limits are listed after the rows. The table's own source
    // row is left to this call, because which objects may be offered depends on the choice.
    aiaction_EnumerateTypeChoice(List, m_Index, TypeChoice(), AISTORY_TYPE_START_FIRST_LIST, "SourceObject Type", "SourceObject");
}

qbool ActionSetInventory::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // A negative result means the path is not the type choice; 0 or 1 is the final answer, and the
    // item name is then left untouched.
    const s32 r = aiaction_SetTypeChoice(TypeChoice(), pLeaf, "SourceObject Type", Query);
    if (r >= 0)
        return r ? TRUE : FALSE;
    m_Item.MakeUpper();
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionSetInventory::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetTypeChoice(TypeChoice(), pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "SourceObject Type"))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionSetInventory::ValidData() { return q_strcmp(m_Item.Get(), "NONE") != 0 ? TRUE : FALSE; }

ActionModifyHealth::ActionModifyHealth(s32 Index) : AIAction(Index), m_Health(0)
{
    SetSettings(ai_Settings(s_HealthRows), this);
}
ActionModifyHealth::~ActionModifyHealth() = default;

void ActionModifyHealth::Execute()
{
    // Deactivated characters too; objects that are no characters are skipped.
    for (s32 i = 0; i < m_Characters.GetCount(); i++)
        if (CharacterObject* p = aiaction_LockCharacter(m_Characters[i]))
            p->ModifyHealth(static_cast<f32>(m_Health));
}

void ActionModifyHealth::EnumerateProperties(prop_enum& List)
{
    // Base properties, characters and the health row are listed separately so that the characters
    // come before "Health".
    EnumerateBaseProperties(List);
    aiaction_EnumerateGuids(List, m_Index, m_Characters, "NPC Count", 0x02, "NPC %d", PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES,
                           OBJECT_ATTR_CHARACTERS);
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, GetSettings().Table);
}

qbool ActionModifyHealth::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // A path for setting only: each call adds one more character rather than replacing one, and
    // GetProperty answers the characters under "NPC Count" and "NPC n" instead. When the list is
    // full the GUID is dropped, yet the call still reports success.
    if (pLeaf && q_strcmp(pLeaf, "TargetCharacter") == 0)
    {
        if (!aiaction_IsRef(Query))
            return FALSE;
        if (m_Characters.GetCount() < AIACTION_MAX_LIST)
            m_Characters.Append(Query.Data.Guid);
        return TRUE;
    }
    // Paths that are neither the count nor a numbered character come back negative and reach the
    // base through aistory_Result.
    return aistory_Result(aiaction_SetGuids(m_Characters, m_Index, pLeaf, Query, "NPC Count", "NPC "), this, pPath,
                          Query)
               ? TRUE
               : FALSE;
}

qbool ActionModifyHealth::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetGuids(m_Characters, pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "NPC Count", "NPC ",
                         PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionModifyHealth::ValidData() { return aiaction_AllSet(m_Characters); }
qbool ActionModifyHealth::UsesObject(guid Guid) { return aiaction_HasGuid(m_Characters, Guid); }

void ActionModifyHealth::ReadSettings(bin_in& In)
{
    // The loop below appends, so characters from an earlier read must go first.
    m_Characters.Clear();
    AIAction::ReadSettings(In);
    char Key[96];
    s32 Count = 0;
    std::snprintf(Key, sizeof(Key), "Action%dNPCCount", m_Index);
    In.GetS32(Key, Count);
    Count = aiaction_BoundCount(Count, AISTORY_MAX_HEALTH_KEYS, m_Index, "character keys");
    for (s32 i = 0; i < Count; i++)
    {
        u64 G = 0;
        std::snprintf(Key, sizeof(Key), "Action%dNPCGuid%d", m_Index, i);
        // Missing and zero GUIDs are skipped and the list closes up: of three keys with the middle
        // one 0, two characters remain, and the third key becomes entry 1. ReadCinemas, by
        // contrast, keeps such gaps.
        if (In.GetGuid(Key, G) && G)
            m_Characters.Append(G);
    }
}

aiaction_type_choice& ActionSpawnCouragePoints::TypeChoice()
{
    static aiaction_type_choice s_Choice;
    return s_Choice;
}

ActionSpawnCouragePoints::ActionSpawnCouragePoints(s32 Index) : AIAction(Index), m_Object(0), m_Amount(0)
{
    SetSettings(ai_Settings(s_CourageRows), this);
    // Resets the choice shared by the class, as ActionSetInventory does with its own, but to a
    // different starting entry.
    TypeChoice().Selection = AISTORY_COURAGE_TYPE_START;
}
ActionSpawnCouragePoints::~ActionSpawnCouragePoints() = default;

void ActionSpawnCouragePoints::Execute()
{
    // The object gives both the position and the source GUID. If it is not found nothing is
    // spawned; there is no fallback to the player as in ActionSetInventory.
    if (object* p = aiaction_Lock(m_Object))
        pickup::SpawnCouragePickups(aiaction_BoundCount(m_Amount, AIACTION_MAX_COURAGE, m_Index, "courage points"),
                                    p->GetPosition(), m_Object, FALSE);
}

void ActionSpawnCouragePoints::EnumerateProperties(prop_enum& List)
{
    // The table is left to the last call, so that the type choice is listed before the object it
    // limits and the amount after both.
    EnumerateBaseProperties(List);
    aiaction_EnumerateTypeChoice(List, m_Index, TypeChoice(), AISTORY_TYPE_START_FIRST_LIST, "WorldObject Type", "WorldObject");
    ai_EnumerateSettings(List, AIACTION_PATH_BASE, m_Index, GetSettings().Table);
}

qbool ActionSpawnCouragePoints::SetProperty(const char* pPath, const prop_query& Query)
{
    // The type choice belongs to the class, not to this action, so it is tried first; other paths
    // come back negative and go on to the base.
    const s32 r = aiaction_SetTypeChoice(TypeChoice(), ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index),
                                        "WorldObject Type", Query);
    return aistory_Result(r, this, pPath, Query) ? TRUE : FALSE;
}

qbool ActionSpawnCouragePoints::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetTypeChoice(TypeChoice(), pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "WorldObject Type"))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

ActionGiveQuest::ActionGiveQuest(s32 Index) : AIAction(Index), m_bRequired(TRUE), m_QuestId("Select Quest ID")
{
    SetSettings(ai_Settings(s_QuestRows), this);
}
ActionGiveQuest::~ActionGiveQuest() = default;

void ActionGiveQuest::Execute()
{
    const s32 Quest = aiaction_FindQuest(m_QuestId.Get());
    // An ID that matches no quest gives nothing, so the placeholder from the constructor is
    // harmless when executed.
    if (Quest >= 0)
        g_WembleInventory.GiveQuest(Quest, m_bRequired);
}

qbool ActionGiveQuest::SetProperty(const char* pPath, const prop_query& Query)
{
    m_QuestId.MakeUpper();
    return AIAction::SetProperty(pPath, Query);
}

// Checked against the quest list at the time of the call, so the same action can be valid in one
// level and not in another.
qbool ActionGiveQuest::ValidData() { return aiaction_FindQuest(m_QuestId.Get()) >= 0 ? TRUE : FALSE; }

qbool ActionGiveQuest::UsesQuest(qstring Name) { return q_strcmp(Name.Get(), m_QuestId.Get()) == 0 ? TRUE : FALSE; }

//------------------------------------------------------------------------------
// Overlay and level end

ActionTriggerInfoOverlay::ActionTriggerInfoOverlay(s32 Index)
    : AIAction(Index), m_DelayTime(5.0f), m_StringId("Select Info ID"), m_bScroll(FALSE)
{
    SetSettings(ai_Settings(s_OverlayRows), this);
}
ActionTriggerInfoOverlay::~ActionTriggerInfoOverlay() = default;

// Delays the base's logic step rather than replacing it. The test is for any rate other than 0, so
// a negative rate holds the action back just as a positive one does.
void ActionTriggerInfoOverlay::OnAdvanceLogic(f32 DeltaTime)
{
    // While the screen fades the delay stands still and nothing shows.
    if (aiactions_Env().GetHudFadeRate() != 0.0f)
        return;
    AIAction::OnAdvanceLogic(DeltaTime);
}

void ActionTriggerInfoOverlay::Execute()
{
    q_DebugMsg("OVERLAY: %s\n", m_StringId.Get());
    ai_action_env& Env = aiactions_Env();
    // Kept in a local so that the pointer from Get() stays good throughout the call that opens the
    // message.
    const qwstring Text = Env.GetInfoText(m_StringId.Get());
    // The scrolling form takes two texts, the alternative one first and the main one second; the
    // plain message shows the main text with "Exit".
    if (m_bScroll)
        Env.OpenTextBox(Env.GetInfoTextAlt(m_StringId.Get()).Get(), Text.Get());
    else
        Env.OpenMessage(u"Exit", Text.Get(), FALSE);
    // Set after opening, since it applies to the message now shown. Despite its label "Delay
    // Time", m_DelayTime is how long the message lasts and not a wait before it.
    Env.SetMessageDuration(m_DelayTime);
}

qbool ActionTriggerInfoOverlay::SetProperty(const char* pPath, const prop_query& Query)
{
    m_StringId.MakeUpper();
    return AIAction::SetProperty(pPath, Query);
}

qbool ActionTriggerInfoOverlay::UsesInfoOverlay(qstring Id)
{
    return q_strcmp(Id.Get(), m_StringId.Get()) == 0 ? TRUE : FALSE;
}

ActionEndLevel::~ActionEndLevel() = default;

void ActionEndLevel::Execute() { aiactions_Env().EndLevel(); }

//------------------------------------------------------------------------------
// Cinemas

ActionCinemaList::ActionCinemaList(s32 Index) : AIAction(Index), m_Method(AIACTION_SELECT_RANDOMLY), m_Current(-1) {}
ActionCinemaList::~ActionCinemaList() = default;

void ActionCinemaList::SetCinemaCount(s32 n)
{
    // Slots added by growing hold GUID 0 until a cinema is chosen for them.
    aiaction_Resize(m_Cinemas, aiaction_BoundCount(n, AIACTION_MAX_LIST, m_Index, "cinemas"), guid(0));
}

void ActionCinemaList::EnumerateProperties(prop_enum& List)
{
    // Lists the base properties and the derived class's rows first; the cinemas then follow them.
    AIAction::EnumerateProperties(List);
    aiaction_EnumerateGuids(List, m_Index, m_Cinemas, "Cinema Count", 0, "Cinema %d", PROP_TYPE_OBJECT_REF,
                           CINEMA_TYPE);
}

qbool ActionCinemaList::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index);
    // The whole leaf must be "Cinema", which leaves "Cinema Count" and "Cinema 0" to the helper
    // below. SetSingleCinema is the derived class's, so the same path adds a cinema in one action
    // and replaces the first in the other.
    if (pLeaf && q_strcmp(pLeaf, "Cinema") == 0)
    {
        if (!aiaction_IsRef(Query))
            return FALSE;
        SetSingleCinema(Query.Data.Guid);
        return TRUE;
    }
    const s32 r = aiaction_SetGuids(m_Cinemas, m_Index, pLeaf, Query, "Cinema Count", "Cinema ");
    return aistory_Result(r, this, pPath, Query) ? TRUE : FALSE;
}

qbool ActionCinemaList::GetProperty(prop_query* pOut, const char* pPath)
{
    if (aiaction_GetGuids(m_Cinemas, pOut, ai_PathLeaf(pPath, AIACTION_PATH_BASE, m_Index), "Cinema Count", "Cinema ",
                         PROP_TYPE_OBJECT_REF))
        return TRUE;
    return AIAction::GetProperty(pOut, pPath);
}

qbool ActionCinemaList::ValidData() { return aiaction_AllSet(m_Cinemas); }
qbool ActionCinemaList::UsesObject(guid Guid) { return aiaction_HasGuid(m_Cinemas, Guid); }

// Both keys are printf formats and must match the arguments given here: the count key takes the
// action index, and the GUID key the action index and then the cinema number. For action 3 and its
// second cinema, "Action%dcinema%dGuid" becomes "Action3cinema1Guid".
void ActionCinemaList::ReadCinemas(bin_in& In, const char* pCountKey, const char* pGuidKey)
{
    m_Cinemas.Clear();
    char Key[96];
    s32 Count = 0;
    std::snprintf(Key, sizeof(Key), pCountKey, m_Index);
    In.GetS32(Key, Count);
    Count = aiaction_BoundCount(Count, AIACTION_MAX_LIST, m_Index, "cinemas");
    for (s32 i = 0; i < Count; i++)
    {
        // Set to 0 for each key, so a missing one is kept as an empty entry and the later cinemas
        // hold their positions.
        u64 G = 0;
        std::snprintf(Key, sizeof(Key), pGuidKey, m_Index, i);
        In.GetGuid(Key, G);
        m_Cinemas.Append(G);
    }
}

ActionStartCinema::ActionStartCinema(s32 Index) : ActionCinemaList(Index)
{
    SetSettings(ai_Settings(s_StartCinemaRows), this);
}
ActionStartCinema::~ActionStartCinema() = default;

void ActionStartCinema::Execute()
{
    qcontext Scope("ActionStartCinema::Execute()");
    const s32 i = Choose();
    // A negative index means there is no cinema to choose, and it must not be used on the list.
    if (i < 0)
        return;
    // One choice is made per execution. If it is 0, is not found or is an object of another type,
    // nothing starts and no other entry is tried; the type test is needed because a GUID can name
    // an object of any kind.
    object* p = m_Cinemas[i] ? g_ObjMgr.LockObject(m_Cinemas[i]) : nullptr;
    if (p && p->GetType() == CINEMA_TYPE)
        aiactions_Env().StartCinema(p);
}

void ActionStartCinema::ReadSettings(bin_in& In)
{
    AIAction::ReadSettings(In);
    // This action's keys spell "cinema" with a small c and end in "Guid", while
    // ActionSetTriggeredCinema uses a capital and no ending. Level data is read by these exact
    // keys, so the two must not be unified.
    ReadCinemas(In, "Action%dcinemaCount", "Action%dcinema%dGuid");
}

void ActionStartCinema::SetSingleCinema(guid Cinema)
{
    // Adds to the list, and a full list silently drops the cinema, which keeps the count within
    // AIACTION_MAX_LIST.
    if (m_Cinemas.GetCount() < AIACTION_MAX_LIST)
        m_Cinemas.Append(Cinema);
}

ActionSetTriggeredCinema::ActionSetTriggeredCinema(s32 Index) : ActionCinemaList(Index), m_NPC(0)
{
    SetSettings(ai_Settings(s_TriggeredCinemaRows), this);
}
ActionSetTriggeredCinema::~ActionSetTriggeredCinema() = default;

void ActionSetTriggeredCinema::Execute()
{
    qcontext Scope("ActionSetTriggeredCinema::Execute()");
    const s32 i = Choose();
    if (i < 0)
        return;
    NPCObject* p = aiaction_LockNPC(m_NPC);
    // An NPC may have no state controller, hence the second test. Only the GUID is handed over:
    // nothing is looked up or started here, unlike in ActionStartCinema.
    if (p && p->GetStateController())
        p->GetStateController()->SetTriggeredCinemaGuid(m_Cinemas[i]);
}

// Needs an NPC as well as cinemas that pass the shared check, since either alone leaves Execute
// with nothing to do.
qbool ActionSetTriggeredCinema::ValidData() { return m_NPC != 0 && ActionCinemaList::ValidData() ? TRUE : FALSE; }
qbool ActionSetTriggeredCinema::UsesObject(guid Guid)
{
    // The NPC counts as a used object besides the cinemas, so the base class's answer alone would
    // miss it.
    return Guid == m_NPC || ActionCinemaList::UsesObject(Guid) ? TRUE : FALSE;
}

void ActionSetTriggeredCinema::ReadSettings(bin_in& In)
{
    // Reads the base keys, the NPC and the method; the cinema list is no table row and needs the
    // call that follows.
    AIAction::ReadSettings(In);
    ReadCinemas(In, "Action%dCinemaCount", "Action%dCinema%d");
}

void ActionSetTriggeredCinema::SetSingleCinema(guid Cinema)
{
    // Replaces the first cinema and keeps any others, so repeated calls do not lengthen the list
    // as they do in ActionStartCinema.
    if (m_Cinemas.GetCount() > 0)
        m_Cinemas[0] = Cinema;
    else
        m_Cinemas.Append(Cinema);
}
