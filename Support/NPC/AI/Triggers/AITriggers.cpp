// The trigger factory's table of classes, the checked object lookups, the
// choice lists and the list counts the trigger classes share.
#include "Support/NPC/AI/Triggers/aitriggers_local.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/Actions/AICharacterActions.h"
#include "Support/NPC/AI/Actions/AIObjectActions.h"
#include "Support/NPC/AI/Actions/AIStoryActions.h"
#include "Support/NPC/AI/Actions/AIWorldActions.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_debug.h"

#include <cstdio>

void aitriggers_Install()
{
    // A creator's position is its type number, so inserting or moving a row renumbers the ones
    // after it. Slot 0 is a filler because types start at 1. Too many rows fail to compile, but
    // too few would leave null creators at the end.
    static const ai_trigger_create_fn s_Creators[AI_TRIGGER_TYPE_COUNT] = {
        nullptr,
        ai_CreateTrigger<TriggerGoldAmount>,                // 1
        ai_CreateTrigger<TriggerConversationCompleted>,     // 2
        ai_CreateTrigger<TriggerCharacterEntersVolume>,     // 3
        ai_CreateTrigger<TriggerChestOpened>,               // 4
        ai_CreateTrigger<TriggerTimedRandom>,               // 5
        ai_CreateTrigger<TriggerNPCHit>,                    // 6
        ai_CreateTrigger<TriggerNPCChangesState>,           // 7
        ai_CreateTrigger<TriggerNPCBeginsAction>,           // 8
        ai_CreateTrigger<TriggerWembleHasItem>,             // 9
        ai_CreateTrigger<TriggerConversationBegins>,        // 10
        ai_CreateTrigger<TriggerNPCDies>,                   // 11
        ai_CreateTrigger<TriggerWebBreaks>,                 // 12
        ai_CreateTrigger<TriggerNPCFinishesGoalList>,       // 13
        ai_CreateTrigger<TriggerSwitchIsOn>,                // 14
        ai_CreateTrigger<TriggerCharacterPlayingAnimation>, // 15
        ai_CreateTrigger<TriggerNPCInState>,                // 16
        ai_CreateTrigger<TriggerNPCBeginsGoalList>,         // 17
        ai_CreateTrigger<TriggerWorldTriggerToggled>,       // 18
        ai_CreateTrigger<TriggerCinemaFinished>,            // 19
        ai_CreateTrigger<TriggerCharacterDamagesCharacter>, // 20
        ai_CreateTrigger<TriggerCinemaBegins>,              // 21
        ai_CreateTrigger<TriggerCinemaAction>,              // 22
        ai_CreateTrigger<TriggerSwitchHit>,                 // 23
        ai_CreateTrigger<TriggerQuestCompleted>,            // 24
        ai_CreateTrigger<TriggerObjectInVolume>,            // 25
        ai_CreateTrigger<TriggerNPCCanSenseCharacter>,      // 26
        ai_CreateTrigger<TriggerFXObjectStarts>,            // 27
        ai_CreateTrigger<TriggerFXObjectFinishes>,          // 28
        ai_CreateTrigger<TriggerRigidAnimStarts>,           // 29
        ai_CreateTrigger<TriggerRigidAnimFinishes>,         // 30
        ai_CreateTrigger<TriggerWemblePicksUpItem>,         // 31
        ai_CreateTrigger<TriggerWembleJumpsOnVine>,         // 32
        ai_CreateTrigger<TriggerWembleInvisible>,           // 33
        ai_CreateTrigger<TriggerRigidAnimPlaying>,          // 34
    };
    // Starts at 1 so that the null filler is never installed.
    for (s32 Type = 1; Type < AI_TRIGGER_TYPE_COUNT; Type++)
        aimanager_SetTriggerCreator(Type, s_Creators[Type]);
}

void aitriggers_InstallLinkClasses()
{
    aiactions_InstallWorld();
    aiactions_InstallCharacters();
    aiactions_InstallStory();
    aiactions_InstallControls();
    aitriggers_Install();
}

//------------------------------------------------------------------------------ lookups

object* aitrigger_Lock(guid Guid, s32 TypeId)
{
    // A GUID of 0 means no object and is answered with null without asking the object manager.
    object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
    // The type must be equal, so an object with another type number is refused even if its class
    // derives from the wanted one.
    return p && p->GetType() == TypeId ? p : nullptr;
}

CharacterObject* aitrigger_LockCharacter(guid Guid)
{
    object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
    // Asks IsCharacter instead of comparing one type number, so the player and NPCs can both pass.
    // The check has to come before the unchecked cast.
    return p && p->IsCharacter() ? static_cast<CharacterObject*>(p) : nullptr;
}

// The type check in aitrigger_Lock is what justifies the static_cast; a null result stays null
// through it.
NPCObject* aitrigger_LockNPC(guid Guid) { return static_cast<NPCObject*>(aitrigger_Lock(Guid, NPC_TYPE_ID)); }

rigid_instance* aitrigger_LockRigid(guid Guid)
{
    object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
    // The cast tests the real class at run time, so classes derived from rigid_instance are
    // accepted whatever their type number.
    return p ? dynamic_cast<rigid_instance*>(p) : nullptr;
}

//------------------------------------------------------------------------------ choice lists

const qarray<qstring>& aitrigger_ItemNames()
{
    // Built at the first listing and kept for the run: the item table never changes.
    static qarray<qstring> s_Names;
    // The empty list marks the first call; later calls skip the loop and return the same static
    // list.
    if (s_Names.GetCount() == 0)
        for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
            s_Names.Append(qstring(wembleInventory::GetItemName(i)));
    return s_Names;
}

const qarray<qstring>& aitrigger_ConversationNames() { return g_ConversationMgr.GetConversationNameList(); }

const qarray<qstring>& aitrigger_AttackTypeNames()
{
    static qarray<qstring> s_Names;
    // Cleared first because the list is static: without this each call would append the two names
    // again. The order is fixed too, since m_AttackType 0 stands for "Ranged".
    s_Names.Clear();
    s_Names.Append(qstring("Ranged"));
    s_Names.Append(qstring("Melee"));
    return s_Names;
}

const qarray<qstring>& aitrigger_StateTypeNames()
{
    // The names are set up on first use, so callers need no earlier call to InitStateTypeNames.
    if (AIState::GetStateTypeNames().GetCount() == 0)
        AIState::InitStateTypeNames();
    return AIState::GetStateTypeNames();
}

const qarray<qstring>& aitrigger_PainTypeNames()
{
    static qarray<qstring> s_Names;
    // Filled in order of pain type, so a name's position in the list equals its type number.
    if (s_Names.GetCount() == 0)
        for (s32 i = 0; i < PAIN_TYPE_COUNT; i++)
            s_Names.Append(qstring(GetPainTypeName(i)));
    return s_Names;
}

const qarray<qstring>& aitrigger_QuestNames() { return g_WembleInventory.GetQuestList(); }

namespace
{
// Set only while aitrigger_EnumerateWith runs, and null otherwise. It borrows the caller's list
// and does not own it.
const qarray<qstring>* s_pAITriggerListing = nullptr;
} // namespace

// A choice row names a function without arguments, which cannot know the trigger being listed.
// Rows whose choices differ per trigger can name this one and get the list set for the current
// enumeration, or an empty one outside it.
const qarray<qstring>& aitrigger_ListingChoices()
{
    static const qarray<qstring> s_None;
    return s_pAITriggerListing ? *s_pAITriggerListing : s_None;
}

void aitrigger_EnumerateWith(AITrigger& T, prop_enum& List, const qarray<qstring>& Choices)
{
    s_pAITriggerListing = &Choices;
    // The qualified name bypasses virtual dispatch. A plain call would enter an override of
    // EnumerateProperties again, and one that calls this helper would recurse without end.
    T.AITrigger::EnumerateProperties(List);
    // The pointer must not outlive the call, as the list belongs to the caller. A nested call
    // would also clear it for the outer one.
    s_pAITriggerListing = nullptr;
}

//------------------------------------------------------------------------------ list counts

void aitrigger_EntryKey(char* pOut, s32 Size, s32 Index, const char* pWord, s32 n)
{
    // Index 3, word "NPC" and n 0 give "Trigger3NPC0". A key too long for the buffer is cut but
    // still terminated.
    std::snprintf(pOut, static_cast<size_t>(Size), "Trigger%d%s%d", Index, pWord, n);
}

// Bounds a count before a list is sized by it: -2 gives 0 without a message, 70 gives 64 with one.
s32 aitrigger_BoundCount(s32 n, s32 Index, const char* pWhat)
{
    if (n < 0)
        return 0;
    if (n > AITRIGGER_MAX_LIST)
    {
        q_DebugMsg("AITrigger::SetProperty: trigger %d: \"%s\" of %d; %d are kept\n", Index, pWhat, n, AITRIGGER_MAX_LIST);
        return AITRIGGER_MAX_LIST;
    }
    return n;
}

s32 aitrigger_ReadListCount(bin_in& In, s32 Index, const char* pCountKey, const char* pWord)
{
    char Key[96];
    ai_FormatKey(Key, sizeof(Key), pCountKey, Index);
    s32 Count = 0;
    In.GetS32(Key, Count);
    if (Count < 0)
    {
        q_DebugMsg("AITrigger::ReadSettings: trigger %d: \"%s\" is %d; read as 0\n", Index, Key, Count);
        return 0;
    }
    // Capped before the search below, so a huge stored count costs at most AITRIGGER_MAX_LIST
    // lookups.
    if (Count > AITRIGGER_MAX_LIST)
    {
        q_DebugMsg("AITrigger::ReadSettings: trigger %d: \"%s\" is %d; at most %d are read\n", Index, Key, Count,
                   AITRIGGER_MAX_LIST);
        Count = AITRIGGER_MAX_LIST;
    }
    // No entries past the last one the record holds.
    s32 Present = Count;
    // Searches back from the last expected entry and stops at the first one found. A count of 5
    // with entries 0 to 2 stored misses at 4 and 3, finds 2 and gives 3. Gaps lower down are still
    // counted: with only 0 and 3 stored the result is 4.
    for (; Present > 0; Present--)
    {
        char EntryKey[96];
        aitrigger_EntryKey(EntryKey, sizeof(EntryKey), Index, pWord, Present - 1);
        u64 G = 0;
        // Only whether the entry exists matters here; the GUID read is thrown away.
        if (In.GetGuid(EntryKey, G))
            break;
    }
    if (Present < Count)
        q_DebugMsg("AITrigger::ReadSettings: trigger %d: \"%s\" is %d but the record holds %d entries\n", Index, Key,
                   Count, Present);
    return Present;
}
