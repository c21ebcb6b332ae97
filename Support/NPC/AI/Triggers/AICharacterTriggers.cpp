// The triggers on characters: conversations and goal lists by name, the
// animations they play, NPCs hit, changing state, dying, in given states,
// damaging one another and sensing one another.
#include "Support/NPC/AI/Triggers/aitriggers_local.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/Actions/AIActionEnv.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_plus.h"

#include <cstdio>
#include <string>

namespace
{
// Size limit shared by the name rows below, including the alias rows that write to the same
// fields.
constexpr u32 AICTRIG_NAME = AITRIGGER_NAME_SIZE;

// A name row of a choice list; the name must be chosen for the data to be valid.
constexpr ai_setting aictrig_Name(const char* pKey, const char* pName, const qarray<qstring>& (*Choices)(),
                                  void* (*Field)(void*))
{
    return ai_WithRole(ai_ChoiceTextSetting(pKey, pName, 0, AICTRIG_NAME, Choices, Field), AISET_REQUIRED);
}

// The %d in a key stands for the trigger's index. The tables are shared by all triggers of a type,
// so a row holds an accessor for its field and each constructor passes its own object to
// SetSettings.
const ai_setting s_ConversationRows[] = {
    aictrig_Name("ConversationName%d", "Conversation Name", aitrigger_ConversationNames,
                 AI_FIELD(TriggerConversation, m_ConversationName)),
};
// Neither is listed: the editor shows only the base's entries for this type.
const ai_setting s_FinishesGoalListRows[] = {
    ai_Unlisted(ai_ObjectSetting("NPC%d", "NPC", NPC_TYPE_ID, AI_FIELD(TriggerNPCFinishesGoalList, m_NPCGuid))),
    ai_Unlisted(aictrig_Name("GoalList%d", "GoalList", aitrigger_ListingChoices,
                             AI_FIELD(TriggerNPCFinishesGoalList, m_GoalListName))),
};
// Two names lead to each field. The alias rows take the names used by the playing-animation table
// below, which in turn has aliases for the names used here, so either spelling can be written to
// either trigger.
const ai_setting s_BeginsActionRows[] = {
    ai_ObjectSetting("NPC%d", "NPC", NPC_TYPE_ID, AI_FIELD(TriggerNPCBeginsAction, m_NPCGuid)),
    aictrig_Name("ActionName%d", "Action Name", aitrigger_ListingChoices, AI_FIELD(TriggerNPCBeginsAction, m_ActionName)),
    ai_WriteAlias(ai_ObjectSetting(nullptr, nullptr, 0, AI_FIELD(TriggerNPCBeginsAction, m_NPCGuid)), "Character"),
    ai_WriteAlias(ai_ChoiceTextSetting(nullptr, nullptr, 0, AICTRIG_NAME, nullptr, AI_FIELD(TriggerNPCBeginsAction, m_ActionName)),
                  "Animation Name"),
};
const ai_setting s_PlayingAnimationRows[] = {
    aitrigger_Answering(ai_ObjectByAttributeSetting("Character%d", "Character", OBJECT_ATTR_CHARACTERS,
                                                    AI_FIELD(TriggerCharacterPlayingAnimation, m_CharacterGuid)),
                        PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES),
    aictrig_Name("AnimationName%d", "Animation Name", aitrigger_ListingChoices,
                 AI_FIELD(TriggerCharacterPlayingAnimation, m_AnimationName)),
    ai_WriteAlias(ai_ObjectSetting(nullptr, nullptr, 0, AI_FIELD(TriggerCharacterPlayingAnimation, m_CharacterGuid)),
                  "NPC"),
    ai_WriteAlias(ai_ChoiceTextSetting(nullptr, nullptr, 0, AICTRIG_NAME, nullptr,
                                       AI_FIELD(TriggerCharacterPlayingAnimation, m_AnimationName)),
                  "Action Name"),
};
const ai_setting s_BeginsGoalListRows[] = {
    ai_ObjectSetting("NPC%d", "NPC", NPC_TYPE_ID, AI_FIELD(TriggerNPCBeginsGoalList, m_NPC)),
    aictrig_Name("GoalListName%d", "GoalList Name", aitrigger_ListingChoices, AI_FIELD(TriggerNPCBeginsGoalList, m_GoalList)),
};
// The attack type is an index, not a pain type: TriggerNPCHit::OnEvent reads 0 as stone hits and
// anything else as all other hits.
const ai_setting s_NPCHitRows[] = {
    ai_ObjectSetting("NPC%d", "NPC", NPC_TYPE_ID, AI_FIELD(TriggerNPCHit, m_NPCGuid)),
    ai_IndexSetting("AttackType%d", "Attack Type", 0, aitrigger_AttackTypeNames, AI_FIELD(TriggerNPCHit, m_AttackType)),
};
// Index 0 in either row means any state, as TriggerNPCChangesState::OnEvent shows. The NPCs
// themselves are not in the table, because their number varies; TriggerNPCList handles them.
const ai_setting s_ChangesStateRows[] = {
    ai_IndexSetting("ExitState%d", "Exit State", 0, aitrigger_StateTypeNames, AI_FIELD(TriggerNPCChangesState, m_ExitState)),
    ai_IndexSetting("EnterState%d", "Enter State", 0, aitrigger_StateTypeNames,
                    AI_FIELD(TriggerNPCChangesState, m_EnterState)),
};
// Only the And/Or switch fits a fixed row. The NPC and state pairs vary in number, so the class
// lists, writes, reads and loads them itself.
const ai_setting s_InStateRows[] = {
    ai_BoolSetting("And%d", "And/Or (TRUE = And)", 0, AI_FIELD(TriggerNPCInState, m_bAnd)),
};
// PainType is listed by name from the table; its writes and reads are the class's own.
const ai_setting s_DamagesRows[] = {
    aitrigger_Answering(ai_ObjectByAttributeSetting("Damager%d", "Damager", OBJECT_ATTR_CHARACTERS,
                                                    AI_FIELD(TriggerCharacterDamagesCharacter, m_Damager)),
                        PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES),
    aitrigger_Answering(ai_ObjectByAttributeSetting("Damaged%d", "Damaged", OBJECT_ATTR_CHARACTERS,
                                                    AI_FIELD(TriggerCharacterDamagesCharacter, m_Damaged)),
                        PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES),
    {nullptr, "PainType", AISET_INT, PROP_TYPE_ENUM_BY_NAME, 0, 0, 0, 0, 0, 0, aitrigger_PainTypeNames,
     AI_FIELD(TriggerCharacterDamagesCharacter, m_PainType), 1},
};
// The four sense rows are single bits of the one mask m_Senses and have no key of their own. The
// last row is the reverse, a key without a display name, and loads the whole mask as one integer.
const ai_setting s_SenseRows[] = {
    ai_ObjectSetting("NPCSensing%d", "NPC Sensing", NPC_TYPE_ID, AI_FIELD(TriggerNPCCanSenseCharacter, m_NPCSensing)),
    aitrigger_Answering(ai_ObjectByAttributeSetting("CharacterSensed%d", "Character Sensed",
                                                    OBJECT_ATTR_CHARACTERS,
                                                    AI_FIELD(TriggerNPCCanSenseCharacter, m_CharacterSensed)),
                        PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES),
    ai_BitSetting(nullptr, "Smell", PROP_TYPE_BOOL, 0, SENSE_SMELL, AI_FIELD(TriggerNPCCanSenseCharacter, m_Senses)),
    ai_BitSetting(nullptr, "Sight", PROP_TYPE_BOOL, 0, SENSE_SIGHT, AI_FIELD(TriggerNPCCanSenseCharacter, m_Senses)),
    ai_BitSetting(nullptr, "Hearing", PROP_TYPE_BOOL, 0, SENSE_HEARING, AI_FIELD(TriggerNPCCanSenseCharacter, m_Senses)),
    ai_BitSetting(nullptr, "Loud Hearing", PROP_TYPE_BOOL, 0, SENSE_LOUD_HEARING,
                  AI_FIELD(TriggerNPCCanSenseCharacter, m_Senses)),
    ai_IntSetting("Senses%d", nullptr, 0, AI_FIELD(TriggerNPCCanSenseCharacter, m_Senses)),
};

// Exact match, upper and lower case included. Messages are compared this way, while
// TriggerCharacterPlayingAnimation ignores case.
bool aictrig_Same(const char* pName, const qstring& Wanted) { return q_strcmp(pName, Wanted.Get()) == 0; }

// The character's animation names as 8-bit text; a character that gives none leaves the list empty.
void aictrig_AnimNames(guid Guid, qarray<qstring>& Out)
{
    // Cleared before the lookup, so a guid that no longer finds a character leaves no names from
    // the one chosen before.
    Out.Clear();
    CharacterObject* p = aitrigger_LockCharacter(Guid);
    if (!p)
        return;
    for (const std::u16string& Name : p->GetAnimNameList())
    {
        std::string Narrow;
        // Each 16-bit unit outside ASCII turns into one question mark: a name of three plain
        // letters and an accented one comes out as the three letters and "?".
        for (char16_t c : Name)
            Narrow += c < 0x80 ? static_cast<char>(c) : '?';
        Out.Append(qstring(Narrow.c_str()));
    }
}
} // namespace

//------------------------------------------------------------------------------ conversations

TriggerConversation::TriggerConversation(s32 Index, s32 MessageType)
    : AITrigger(Index), m_ConversationName("NONE")
{
    // The message type comes from the caller, so one class serves several conversation events;
    // OnEvent asks TakesEvent instead of naming a fixed type.
    SetEventType(MessageType);
    SetSettings(ai_Settings(s_ConversationRows), this);
}
TriggerConversation::~TriggerConversation() = default;

qbool TriggerConversation::OnEvent(const obj_message& Msg)
{
    if (!TakesEvent(Msg.type) || !aictrig_Same(Msg.name, m_ConversationName))
        return FALSE;
    SetTriggered();
    return TRUE;
}

//------------------------------------------------------------------------------ goal lists and animations

TriggerNPCFinishesGoalList::TriggerNPCFinishesGoalList(s32 Index)
    : AITrigger(Index), m_NPCGuid(0), m_GoalListName("NONE")
{
    SetEventType(MSG_NPC_FINISHES_GOALLIST);
    SetSettings(ai_Settings(s_FinishesGoalListRows), this);
}
TriggerNPCFinishesGoalList::~TriggerNPCFinishesGoalList() = default;

// TRUE means that the message was about this NPC, not that the trigger fired. The list name only
// decides whether SetTriggered is called, so another list finished by the same NPC still returns
// TRUE.
qbool TriggerNPCFinishesGoalList::OnEvent(const obj_message& Msg)
{
    if (Msg.type != MSG_NPC_FINISHES_GOALLIST || Msg.guid != m_NPCGuid)
        return FALSE;
    if (aictrig_Same(Msg.name, m_GoalListName))
        SetTriggered();
    return TRUE;
}

TriggerNPCBeginsAction::TriggerNPCBeginsAction(s32 Index) : AITrigger(Index), m_NPCGuid(0), m_ActionName("NONE")
{
    SetEventType(MSG_NPC_BEGINS_ACTION);
    SetSettings(ai_Settings(s_BeginsActionRows), this);
}
TriggerNPCBeginsAction::~TriggerNPCBeginsAction() = default;

// The return value follows the same rule as for finished goal lists: type and NPC decide it, and
// the action name decides only whether the trigger is set.
qbool TriggerNPCBeginsAction::OnEvent(const obj_message& Msg)
{
    if (Msg.type != MSG_NPC_BEGINS_ACTION || Msg.guid != m_NPCGuid)
        return FALSE;
    if (aictrig_Same(Msg.name, m_ActionName))
        SetTriggered();
    return TRUE;
}

void TriggerNPCBeginsAction::EnumerateProperties(prop_enum& List)
{
    // Collected anew at each listing, so the choices follow the NPC currently selected.
    // m_AnimNames is a member, which keeps the names alive after this call returns.
    aictrig_AnimNames(m_NPCGuid, m_AnimNames);
    aitrigger_EnumerateWith(*this, List, m_AnimNames);
}

TriggerCharacterPlayingAnimation::TriggerCharacterPlayingAnimation(s32 Index)
    : AITrigger(Index), m_CharacterGuid(0), m_AnimationName("NONE")
{
    // No message drives this trigger. IsTriggered looks at the character each time it is polled.
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_PlayingAnimationRows), this);
}
TriggerCharacterPlayingAnimation::~TriggerCharacterPlayingAnimation() = default;

qbool TriggerCharacterPlayingAnimation::IsTriggered(f32 DeltaTime)
{
    // Each step of the lookup may come up empty: no character, no animation player or no current
    // animation. All of these end in a null pInfo and simply leave the trigger unset for this
    // poll.
    CharacterObject* p = aitrigger_LockCharacter(m_CharacterGuid);
    char_anim_player* pPlayer = p ? p->GetAnimPlayer() : nullptr;
    const anim_info* pInfo = pPlayer ? pPlayer->m_BaseLayer.GetAnimInfo() : nullptr;
    // Only the base layer's animation is compared. A match sets the trigger, but a later mismatch
    // does not clear it here; the base's IsTriggered gives the answer.
    if (pInfo && q_stricmp(pInfo->Name, m_AnimationName.Get()) == 0)
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

void TriggerCharacterPlayingAnimation::EnumerateProperties(prop_enum& List)
{
    aictrig_AnimNames(m_CharacterGuid, m_AnimNames);
    aitrigger_EnumerateWith(*this, List, m_AnimNames);
}

TriggerNPCBeginsGoalList::TriggerNPCBeginsGoalList(s32 Index) : AITrigger(Index), m_NPC(0), m_GoalList("NONE")
{
    SetEventType(MSG_NPC_BEGINS_GOALLIST);
    SetSettings(ai_Settings(s_BeginsGoalListRows), this);
}
TriggerNPCBeginsGoalList::~TriggerNPCBeginsGoalList() = default;

qbool TriggerNPCBeginsGoalList::OnEvent(const obj_message& Msg)
{
    if (Msg.type != MSG_NPC_BEGINS_GOALLIST || Msg.guid != m_NPC)
        return FALSE;
    if (aictrig_Same(Msg.name, m_GoalList))
        SetTriggered();
    return TRUE;
}

void TriggerNPCBeginsGoalList::EnumerateProperties(prop_enum& List)
{
    // The NPC's own goal lists are the choices; a name may still be typed.
    m_GoalListChoices.Clear();
    // With no NPC or no controller the loop does not run and the list of choices is empty, as it
    // was cleared first. Goal list slots that return null are skipped.
    NPCObject* p = aitrigger_LockNPC(m_NPC);
    StateController* pController = p ? p->GetStateController() : nullptr;
    for (s32 i = 0; pController && i < pController->GetGoalListCount(); i++)
        if (GoalList* pList = pController->GetGoalList(i))
            m_GoalListChoices.Append(qstring(pList->GetName()));
    aitrigger_EnumerateWith(*this, List, m_GoalListChoices);
}

//------------------------------------------------------------------------------ NPC_Hit

TriggerNPCHit::TriggerNPCHit(s32 Index) : AITrigger(Index), m_NPCGuid(0), m_AttackType(0)
{
    SetEventType(MSG_DAMAGED);
    SetSettings(ai_Settings(s_NPCHitRows), this);
}
TriggerNPCHit::~TriggerNPCHit() = default;

qbool TriggerNPCHit::OnEvent(const obj_message& Msg)
{
    // In a damage message guid is the character that was hurt, so this tests the victim; who dealt
    // the damage is not looked at.
    if (Msg.type != MSG_DAMAGED || Msg.guid != m_NPCGuid)
        return FALSE;
    const bool bStone = Msg.param == AITRIGGER_STONE_PAIN;
    // Type 0 fires on stone pain only, any other type on everything but stone. A stone hit
    // therefore sets a trigger of type 0 and not one of type 1, and a sword hit does the opposite.
    if (m_AttackType == 0 ? bStone : !bStone)
        SetTriggered();
    return TRUE;
}

//------------------------------------------------------------------------------ the NPC lists (7, 11)

TriggerNPCList::TriggerNPCList(s32 Index) : AITrigger(Index) {}
TriggerNPCList::~TriggerNPCList() = default;

// The list is shown as a count followed by one reference per entry, then the base's own
// properties. For trigger 3 with two NPCs the paths end in "3\NPC Count", "3\NPC 0" and "3\NPC 1",
// the same leaves that SetProperty and GetProperty parse.
void TriggerNPCList::EnumerateProperties(prop_enum& List)
{
    char Path[PROP_NAME_SIZE];
    std::snprintf(Path, sizeof(Path), "%s%d\\NPC Count", AITRIGGER_PATH_BASE, m_Index);
    List.AddInt(Path, 0, 0, -1);
    for (s32 i = 0; i < m_NPCs.GetCount(); i++)
    {
        std::snprintf(Path, sizeof(Path), "%s%d\\NPC %d", AITRIGGER_PATH_BASE, m_Index, i);
        List.AddObjectRef(Path, NPC_TYPE_ID, 1, 0, 0);
    }
    AITrigger::EnumerateProperties(List);
}

// Handles the count, the old single "NPC" form and "NPC <n>", and passes any other path to the
// base. A path that belongs here but carries the wrong kind of value is refused with FALSE and
// does not reach the base.
qbool TriggerNPCList::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    const bool bRef = Query.Kind == PROP_TYPE_OBJECT_REF || Query.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
    if (pLeaf && q_strcmp(pLeaf, "NPC Count") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Added entries start as guid 0, which ValidData rejects until a real NPC is written to
        // each of them.
        aiaction_Resize(m_NPCs, aitrigger_BoundCount(Query.Data.Int, m_Index, "NPC Count"), guid(0));
        return TRUE;
    }
    if (pLeaf && q_strcmp(pLeaf, "NPC") == 0)
    {
        // The single-NPC form of older data: the first entry.
        if (!bRef)
            return FALSE;
        if (m_NPCs.GetCount() == 0)
            m_NPCs.Append(guid(0));
        m_NPCs[0] = Query.Data.Guid;
        return TRUE;
    }
    // The index is looked up against the current count, so the count has to be written before the
    // entries. "NPC Count" shares the prefix "NPC " and is dealt with above, before this lookup.
    const s32 n = aiaction_LeafIndex(pLeaf, "NPC ", m_NPCs.GetCount());
    if (n >= 0)
    {
        if (!bRef)
            return FALSE;
        m_NPCs[n] = Query.Data.Guid;
        return TRUE;
    }
    return AITrigger::SetProperty(pPath, Query);
}

// Only the count and the numbered entries are read back here; the old "NPC" form can be written
// but has no branch of its own. With a null pOut the call goes on to the base.
qbool TriggerNPCList::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    if (pOut && pLeaf && q_strcmp(pLeaf, "NPC Count") == 0)
    {
        pOut->SetInt(m_NPCs.GetCount());
        pOut->Kind = PROP_TYPE_INT;
        return TRUE;
    }
    const s32 n = aiaction_LeafIndex(pLeaf, "NPC ", m_NPCs.GetCount());
    if (pOut && n >= 0)
    {
        pOut->SetGuid(m_NPCs[n]);
        pOut->Kind = PROP_TYPE_OBJECT_REF;
        return TRUE;
    }
    return AITrigger::GetProperty(pOut, pPath);
}

// A single unset entry makes the whole trigger invalid, and so does an empty list. TriggerNPCDies
// relies on the latter, because its loop would find every NPC of an empty list dead.
qbool TriggerNPCList::ValidData()
{
    if (m_NPCs.GetCount() == 0)
        return FALSE;
    for (s32 i = 0; i < m_NPCs.GetCount(); i++)
        if (m_NPCs[i] == 0)
            return FALSE;
    return AITrigger::ValidData();
}

qbool TriggerNPCList::UsesObject(guid Guid)
{
    for (s32 i = 0; i < m_NPCs.GetCount(); i++)
        if (m_NPCs[i] == Guid)
            return TRUE;
    return AITrigger::UsesObject(Guid);
}

void TriggerNPCList::ReadSettings(bin_in& In)
{
    // Loading replaces the list, so the old entries must go first; otherwise the loaded ones would
    // be appended behind them.
    m_NPCs.Clear();
    const s32 Count = aitrigger_ReadListCount(In, m_Index, "NPCCount%d", "NPC");
    for (s32 i = 0; i < Count; i++)
    {
        char Key[96];
        aitrigger_EntryKey(Key, sizeof(Key), m_Index, "NPC", i);
        // Set to 0 anew for each entry, so an unreadable key cannot repeat the guid before it. The
        // entry is appended in either case, which keeps the later ones at their stored positions.
        u64 G = 0;
        In.GetGuid(Key, G);
        m_NPCs.Append(G);
    }
    AITrigger::ReadSettings(In);
}

TriggerNPCChangesState::TriggerNPCChangesState(s32 Index) : TriggerNPCList(Index), m_ExitState(0), m_EnterState(0)
{
    SetEventType(MSG_NPC_CHANGES_STATE);
    SetSettings(ai_Settings(s_ChangesStateRows), this);
}
TriggerNPCChangesState::~TriggerNPCChangesState() = default;

qbool TriggerNPCChangesState::OnEvent(const obj_message& Msg)
{
    if (Msg.type != MSG_NPC_CHANGES_STATE)
        return FALSE;
    // One listed NPC is enough. With exit state 0 and enter state 4, any change into state 4
    // fires, whatever state was left; with both at 0, every state change of a listed NPC does.
    for (s32 i = 0; i < m_NPCs.GetCount(); i++)
        if (m_NPCs[i] == Msg.guid && (m_ExitState == 0 || m_ExitState == Msg.stateFrom) &&
            (m_EnterState == 0 || m_EnterState == Msg.stateTo))
        {
            SetTriggered();
            return TRUE;
        }
    return FALSE;
}

TriggerNPCDies::TriggerNPCDies(s32 Index) : TriggerNPCList(Index) { SetEventType(AITRIGGER_NO_EVENT); }
TriggerNPCDies::~TriggerNPCDies() = default;

qbool TriggerNPCDies::IsTriggered(f32 DeltaTime)
{
    // Recomputed at every poll, StaysTrue or not: one NPC back alive clears it.
    bool bAllDead = true;
    // Stops at the first NPC that is not dead. One that cannot be locked counts as not dead, so
    // the trigger stays clear while any listed character is missing.
    for (s32 i = 0; bAllDead && i < m_NPCs.GetCount(); i++)
    {
        CharacterObject* p = aitrigger_LockCharacter(m_NPCs[i]);
        bAllDead = p && !p->IsAlive(TRUE);
    }
    // The flag is written directly because it has to go both ways, on and off, before the base's
    // IsTriggered reads it.
    m_Flags = bAllDead ? (m_Flags | AITRIGGER_TRIGGERED) : (m_Flags & ~AITRIGGER_TRIGGERED);
    return AITrigger::IsTriggered(DeltaTime);
}

//------------------------------------------------------------------------------ NPCInState

TriggerNPCInState::TriggerNPCInState(s32 Index) : AITrigger(Index), m_bAnd(TRUE)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_InStateRows), this);
}
// The array holds plain pointers made with new, so the entries have to be deleted explicitly;
// resizing to zero does that.
TriggerNPCInState::~TriggerNPCInState() { SetEntryCount(0); }

// All entries are created and deleted here, so the list owns them and should change size only
// through this method. A negative count is taken as 0.
void TriggerNPCInState::SetEntryCount(s32 n)
{
    n = n < 0 ? 0 : n;
    if (m_Entries.GetCount() > n)
    {
        // Shrinking from 5 to 3 moves pointers 0 to 2 into Kept and deletes 3 and 4. m_Entries
        // still holds the two deleted pointers until the assignment below replaces it, so nothing
        // may read it in between.
        qarray<NPCStateEntry*> Kept;
        for (s32 i = 0; i < m_Entries.GetCount(); i++)
            if (i < n)
                Kept.Append(m_Entries[i]);
            else
                delete m_Entries[i];
        m_Entries = Kept;
    }
    while (m_Entries.GetCount() < n)
        m_Entries.Append(new NPCStateEntry);
}

qbool TriggerNPCInState::IsTriggered(f32 DeltaTime)
{
    // No entries: FALSE outright, not even negated.
    if (m_Entries.GetCount() == 0)
        return FALSE;
    const bool bAnd = m_bAnd != FALSE;
    // Starts from the answer that holds if no entry objects: true for And, false for Or.
    bool bSet = bAnd;
    for (s32 i = 0; i < m_Entries.GetCount(); i++)
    {
        NPCObject* p = aitrigger_LockNPC(m_Entries[i]->NPC);
        StateController* pController = p ? p->GetStateController() : nullptr;
        AIState* pState = pController ? pController->GetCurrentState() : nullptr;
        // An NPC that is missing, or has no controller or no current state, counts as not
        // matching.
        const bool bMatch = pState && pState->GetStateType() == m_Entries[i]->State;
        // The first entry that differs from the mode settles the result. And with matches true,
        // false, true stops at the second and gives false; Or with false, true stops at the second
        // and gives true.
        if (bAnd != bMatch)
        {
            bSet = bMatch;
            break;
        }
    }
    // Set or cleared at every poll, so the trigger drops again as soon as the NPCs leave the
    // wanted states.
    m_Flags = bSet ? (m_Flags | AITRIGGER_TRIGGERED) : (m_Flags & ~AITRIGGER_TRIGGERED);
    return AITrigger::IsTriggered(DeltaTime);
}

void TriggerNPCInState::EnumerateProperties(prop_enum& List)
{
    // The table rows and the base's entries are listed by two separate calls so that the count and
    // the entries can stand between them.
    ai_EnumerateSettings(List, AITRIGGER_PATH_BASE, m_Index, GetSettings().Table);
    char Path[PROP_NAME_SIZE];
    std::snprintf(Path, sizeof(Path), "%s%d\\NPCState Count", AITRIGGER_PATH_BASE, m_Index);
    List.AddInt(Path, 0, 0, -1);
    for (s32 i = 0; i < m_Entries.GetCount(); i++)
    {
        std::snprintf(Path, sizeof(Path), "%s%d\\NPCState %d", AITRIGGER_PATH_BASE, m_Index, i);
        // Each entry gets a header whose path is the parent of its NPC and State paths.
        // aictrig_EntryLeaf takes these nested paths apart again.
        List.AddHeader(Path, 0, 0);
        std::snprintf(Path, sizeof(Path), "%s%d\\NPCState %d\\NPC", AITRIGGER_PATH_BASE, m_Index, i);
        List.AddObjectRef(Path, NPC_TYPE_ID, 1, 0, 0);
        std::snprintf(Path, sizeof(Path), "%s%d\\NPCState %d\\State", AITRIGGER_PATH_BASE, m_Index, i);
        List.AddEnum(Path, aitrigger_StateTypeNames(), 0);
    }
    EnumerateBaseProperties(List);
}

namespace
{
// The entry and its field named by "NPCState <n>\NPC" or "NPCState <n>\State"; -1 when none.
s32 aictrig_EntryLeaf(const char* pLeaf, s32 Count, const char** ppField)
{
    // For "NPCState 2\State" the slash is at position 10: Head becomes "NPCState 2", the field
    // "State", and the result is 2 if there are more than two entries. "NPCState Count" has the
    // prefix but no slash and gives -1.
    if (!pLeaf || q_strncmp(pLeaf, "NPCState ", 9) != 0)
        return -1;
    const char* pSlash = q_strchr(pLeaf, '\\');
    if (!pSlash)
        return -1;
    char Head[32];
    const s32 n = static_cast<s32>(pSlash - pLeaf);
    // Head needs room for the closing zero, so at most 31 characters before the slash are
    // accepted.
    if (n >= static_cast<s32>(sizeof(Head)))
        return -1;
    for (s32 i = 0; i < n; i++)
        Head[i] = pLeaf[i];
    Head[n] = 0;
    *ppField = pSlash + 1;
    // The field pointer is already set when this lookup fails, so callers must test the returned
    // index before they use the field.
    return aiaction_LeafIndex(Head, "NPCState ", Count);
}
bool aictrig_IsRef(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
}
// A state may arrive as a plain integer or as an enum; both carry the index in Data.Int.
bool aictrig_IsIndex(const prop_query& Q) { return Q.Kind == PROP_TYPE_INT || Q.Kind == PROP_TYPE_ENUM; }
} // namespace

qbool TriggerNPCInState::SetProperty(const char* pPath, const prop_query& Query)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    if (pLeaf && q_strcmp(pLeaf, "NPCState Count") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Must be written before the entries, since the numbered paths are checked against the
        // current count.
        SetEntryCount(aitrigger_BoundCount(Query.Data.Int, m_Index, "NPCState Count"));
        return TRUE;
    }
    // The single-entry form of older data: entry 0, made when the list is empty.
    const bool bNPC = pLeaf && q_strcmp(pLeaf, "NPC") == 0;
    if (bNPC || (pLeaf && q_strcmp(pLeaf, "State") == 0))
    {
        // The field decides which kinds are accepted: references for the NPC, indices for the
        // state. The test comes before entry 0 is made, so a refused write does not leave an empty
        // entry behind.
        if (bNPC ? !aictrig_IsRef(Query) : !aictrig_IsIndex(Query))
            return FALSE;
        if (m_Entries.GetCount() == 0)
            SetEntryCount(1);
        if (bNPC)
            m_Entries[0]->NPC = Query.Data.Guid;
        else
            m_Entries[0]->State = Query.Data.Int;
        return TRUE;
    }
    const char* pField = nullptr;
    const s32 n = aictrig_EntryLeaf(pLeaf, m_Entries.GetCount(), &pField);
    // A non-negative index guarantees that pField was set, so the order of the two tests keeps a
    // null pointer out of q_strcmp. A valid entry with an unknown field falls through to the base.
    if (n >= 0 && q_strcmp(pField, "NPC") == 0)
    {
        if (!aictrig_IsRef(Query))
            return FALSE;
        m_Entries[n]->NPC = Query.Data.Guid;
        return TRUE;
    }
    if (n >= 0 && q_strcmp(pField, "State") == 0)
    {
        if (!aictrig_IsIndex(Query))
            return FALSE;
        m_Entries[n]->State = Query.Data.Int;
        return TRUE;
    }
    return AITrigger::SetProperty(pPath, Query);
}

qbool TriggerNPCInState::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    // With nothing to write the answer to, the call ends here, so the branches below can use pOut
    // without testing it again.
    if (!pOut)
        return FALSE;
    if (pLeaf && q_strcmp(pLeaf, "NPCState Count") == 0)
    {
        pOut->SetInt(m_Entries.GetCount());
        pOut->Kind = PROP_TYPE_INT;
        return TRUE;
    }
    const char* pField = nullptr;
    const s32 n = aictrig_EntryLeaf(pLeaf, m_Entries.GetCount(), &pField);
    if (n >= 0 && q_strcmp(pField, "NPC") == 0)
    {
        pOut->SetGuid(m_Entries[n]->NPC);
        pOut->Kind = PROP_TYPE_OBJECT_REF;
        return TRUE;
    }
    if (n >= 0 && q_strcmp(pField, "State") == 0)
    {
        pOut->SetInt(m_Entries[n]->State);
        pOut->Kind = PROP_TYPE_ENUM;
        return TRUE;
    }
    return AITrigger::GetProperty(pOut, pPath);
}

qbool TriggerNPCInState::ValidData()
{
    // Matches IsTriggered, which is FALSE without entries. Each entry needs an NPC; its state is
    // not checked.
    if (m_Entries.GetCount() == 0)
        return FALSE;
    for (s32 i = 0; i < m_Entries.GetCount(); i++)
        if (m_Entries[i]->NPC == 0)
            return FALSE;
    return TRUE;
}

qbool TriggerNPCInState::UsesObject(guid Guid)
{
    for (s32 i = 0; i < m_Entries.GetCount(); i++)
        if (m_Entries[i]->NPC == Guid)
            return TRUE;
    return FALSE;
}

void TriggerNPCInState::ReadSettings(bin_in& In)
{
    // Emptied first so that every entry is a new one. Resizing alone would keep existing entries,
    // and a key absent from the data would then leave an old NPC or state in place.
    SetEntryCount(0);
    SetEntryCount(aitrigger_ReadListCount(In, m_Index, "Count%d", "NPC"));
    for (s32 i = 0; i < m_Entries.GetCount(); i++)
    {
        char Key[96];
        aitrigger_EntryKey(Key, sizeof(Key), m_Index, "NPC", i);
        u64 G = 0;
        // Only a successful read is stored; otherwise the NPC keeps the value it had in the new
        // entry.
        if (In.GetGuid(Key, G))
            m_Entries[i]->NPC = G;
        aitrigger_EntryKey(Key, sizeof(Key), m_Index, "State", i);
        In.GetS32(Key, m_Entries[i]->State);
    }
    AITrigger::ReadSettings(In);
}

//------------------------------------------------------------------------------ Character Damages Character

TriggerCharacterDamagesCharacter::TriggerCharacterDamagesCharacter(s32 Index)
    : AITrigger(Index), m_Damager(GetPlayerGuid()), m_Damaged(0), m_PainType(1)
{
    SetEventType(MSG_DAMAGED);
    // The default pain type is the sword's ("Glinder").
    SetSettings(ai_Settings(s_DamagesRows), this);
}
TriggerCharacterDamagesCharacter::~TriggerCharacterDamagesCharacter() = default;

qbool TriggerCharacterDamagesCharacter::OnEvent(const obj_message& Msg)
{
    // The victim is guid and the one who dealt the damage guid2, and both must match. With pain
    // type 1 a message with param 2 is refused, while pain type 0 lets every param through.
    if (Msg.type != MSG_DAMAGED || Msg.guid != m_Damaged || Msg.guid2 != m_Damager ||
        (m_PainType != 0 && m_PainType != Msg.param))
        return FALSE;
    SetTriggered();
    return TRUE;
}

qbool TriggerCharacterDamagesCharacter::SetProperty(const char* pPath, const prop_query& Query)
{
    // Any kind of query: its text names the pain type; a name not in the list selects 0 (every type).
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    if (pLeaf && q_strcmp(pLeaf, "PainType") == 0)
    {
        // Stored as an index although it is written by name, because OnEvent compares it with the
        // number in the message.
        m_PainType = GetPainTypeIndex(Query.Data.Text);
        return TRUE;
    }
    return AITrigger::SetProperty(pPath, Query);
}

qbool TriggerCharacterDamagesCharacter::GetProperty(prop_query* pOut, const char* pPath)
{
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    if (pOut && pLeaf && q_strcmp(pLeaf, "PainType") == 0)
    {
        // Answered as the type's name, the form that SetProperty takes, so a value read here can
        // be written back.
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, GetPainTypeName(m_PainType));
        pOut->Kind = PROP_TYPE_ENUM_BY_NAME;
        return TRUE;
    }
    return AITrigger::GetProperty(pOut, pPath);
}

void TriggerCharacterDamagesCharacter::ReadSettings(bin_in& In)
{
    // A missing key keeps the default; a stored value outside the name list is clamped to it.
    char Key[64];
    // The PainType row of the table has no key, so the stored value is loaded here. It is a
    // number, while the property is a name.
    ai_FormatKey(Key, sizeof(Key), "PainType%d", m_Index);
    In.GetS32(Key, m_PainType);
    // Keeps the index within 0 to PAIN_TYPE_COUNT - 1 for the name lookup in GetProperty: -4
    // becomes 0, and PAIN_TYPE_COUNT itself becomes the last type.
    m_PainType = m_PainType < 0 ? 0 : (m_PainType >= PAIN_TYPE_COUNT ? PAIN_TYPE_COUNT - 1 : m_PainType);
    AITrigger::ReadSettings(In);
}

//------------------------------------------------------------------------------ NPC Can Sense Character

TriggerNPCCanSenseCharacter::TriggerNPCCanSenseCharacter(s32 Index)
    : AITrigger(Index), m_NPCSensing(0), m_CharacterSensed(0), m_Senses(0)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_SenseRows), this);
}
TriggerNPCCanSenseCharacter::~TriggerNPCCanSenseCharacter() = default;

qbool TriggerNPCCanSenseCharacter::IsTriggered(f32 DeltaTime)
{
    // With no sense selected the NPC is not even looked up, and the trigger cannot be set by this
    // poll.
    NPCObject* p = m_Senses ? aitrigger_LockNPC(m_NPCSensing) : nullptr;
    SenseController* pSenses = p ? p->GetSenseController() : nullptr;
    // The whole mask goes to the sense controller in one call. A positive answer sets the trigger;
    // a negative one does not clear it here.
    if (pSenses && pSenses->CanSense(m_CharacterSensed, m_Senses))
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

// An empty mask could never set the trigger, so it is reported as invalid before the base checks
// the rest.
qbool TriggerNPCCanSenseCharacter::ValidData() { return m_Senses != 0 ? AITrigger::ValidData() : FALSE; }
