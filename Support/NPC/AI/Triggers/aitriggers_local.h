// What the trigger classes share: checked lookups of the objects they name,
// the choice lists of their properties, the reading of their list counts and
// the row shapes their tables use. Main thread only.
#pragma once

#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/AIManager/AISettings.h"

class object;
class CharacterObject;
class NPCObject;
class rigid_instance;

// The active object of the GUID when it is of that type; NULL otherwise (a
// wrong type counts as not found).
object* aitrigger_Lock(guid Guid, s32 TypeId);
CharacterObject* aitrigger_LockCharacter(guid Guid); // any active character
NPCObject* aitrigger_LockNPC(guid Guid);
rigid_instance* aitrigger_LockRigid(guid Guid); // a rigid instance or a type built on it

// The choice lists.
const qarray<qstring>& aitrigger_ItemNames();         // inventory item names, built once
const qarray<qstring>& aitrigger_ConversationNames(); // the conversation manager's, fetched anew
const qarray<qstring>& aitrigger_AttackTypeNames();   // "Ranged", "Melee"
const qarray<qstring>& aitrigger_StateTypeNames();    // "STATE_NONE" ... "STATE_TAKECOVER"
const qarray<qstring>& aitrigger_PainTypeNames();     // the 19 pain-type names
const qarray<qstring>& aitrigger_QuestNames();        // the level's quest list
// The per-trigger choices of the trigger being listed (empty outside a listing).
const qarray<qstring>& aitrigger_ListingChoices();
// Lists T's table and base entries with Choices as its per-trigger choices.
void aitrigger_EnumerateWith(AITrigger& T, prop_enum& List, const qarray<qstring>& Choices);

// The key "Trigger<Index><pWord><n>" of list entry n ("Trigger2NPC0").
void aitrigger_EntryKey(char* pOut, s32 Size, s32 Index, const char* pWord, s32 n);
// A list count from level data: missing as 0, negative as 0, above
// AITRIGGER_MAX_LIST as that, and no further than the last entry whose key
// (pWord) is present. Each repair is one log line naming the trigger and the key.
s32 aitrigger_ReadListCount(bin_in& In, s32 Index, const char* pCountKey, const char* pWord);

// A list count written through a property: negative as 0, above
// AITRIGGER_MAX_LIST as that (logged with the trigger and the property).
s32 aitrigger_BoundCount(s32 n, s32 Index, const char* pWhat);

// Row shapes: the kind GetProperty answers an object reference with.
constexpr ai_setting aitrigger_Answering(ai_setting R, u8 Kind)
{
    R.AnswerKind = Kind;
    return R;
}
