// What the AI actions on characters, dialogue, rewards, the overlay, the
// level's end and cinemas ask of the services above them (cinemas,
// conversations, subtitles, the information overlay, the pause manager, the
// level cycle), and the pieces these action types share: the selection of an
// entry of a list, the bounds of list counts, the class-wide object type
// choice lists and the checked lookups of the objects they act on. The
// defaults reach the real services or their seams; tests install recording
// fakes. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class object;
class CharacterObject;
class NPCObject;
class AIAction;
struct qcolor;

class ai_action_env
{
public:
    virtual ~ai_action_env() = default;
    virtual guid GetActiveCinema();           // 0 when no cinema is active
    virtual qbool IsConversationPlaying();    // a conversation's lines are being said
    virtual void StartCinema(object* pCinema); // starts or queues it (the cinema may refuse)
    virtual s32 PlaySound(const char* pName); // a plain 2D voice started at once; 0 when none
    virtual f32 GetLength(s32 Voice);         // seconds; 0 for no voice
    virtual void StartSubTitle(const char* pKey, f32 Seconds, s32 bKeep); // through the subtitle rules
    virtual void PlaySubTitleKeepPopup(const char* pKey, f32 Seconds);    // at once
    virtual f32 GetHudFadeRate();             // 0 while the HUD's full-screen fade is still
    // The "info" table's text and alternative text of an id (the id itself when missing).
    virtual qwstring GetInfoText(const char* pId);
    virtual qwstring GetInfoTextAlt(const char* pId);
    virtual void OpenMessage(const qwchar* pTitle, const qwchar* pText, qbool bDoneButton);
    virtual void SetMessageDuration(f32 Seconds);
    virtual void OpenTextBox(const qwchar* pTitle, const qwchar* pText);
    virtual void EndLevel();
    virtual const qarray<qstring>& GetInfoStringIds();
    virtual const qarray<qstring>& GetConversationNames();
    // The screen and the player: the HUD's full-screen fade toward (or back
    // from) a colour at Rate per second, the distortion amplitude's fade, the
    // player's reset to idle with the saved state restored, a material's
    // texture-coordinate animation.
    virtual void StartHudFade(qbool bToward, const qcolor& Color, f32 Rate);
    virtual void ScreenDistortFadeTo(f32 Amplitude, f32 Seconds);
    virtual void ResetPlayerToIdle();
    virtual void EnableUVAnimation(const char* pMaterial, qbool bOn);
};
void aiactions_SetEnv(ai_action_env* pEnv); // NULL restores the defaults
ai_action_env& aiactions_Env();

// Selection methods of the actions that choose from a list.
enum : s32
{
    AIACTION_SELECT_RANDOMLY = 0,
    AIACTION_SELECT_IN_ORDER = 1,
};
// The next index of a list of Count entries: "In Order" the current index
// plus one, 0 at or past the end (or from any index outside the list); any
// other method a uniform random one. Stores it in Current; -1 for an empty list.
s32 aiaction_PickIndex(s32 Method, s32& Current, s32 Count);

// A list count from the editor or the level data: negative as 0, above Max
// as Max (logged with the action's index and what is counted).
s32 aiaction_BoundCount(s32 n, s32 Max, s32 Index, const char* pWhat);
constexpr s32 AIACTION_MAX_LIST = 256;
// A list count of the level data that names no limit: past this it is taken
// as this (each element costs memory).
constexpr s32 AIACTION_MAX_LEVEL_LIST = 1024;
// The courage one action spreads: the amount comes from the level data, and
// a spread is at most 10 pickups, of 50 points at most.
constexpr s32 AIACTION_MAX_COURAGE = 500;

// Sets a list's count to n (taken as bound): growing appends MakeDefault()
// (the storage grows by its increment, else by half, at least one); shrinking
// hands each dropped element to Release and keeps the storage's capacity;
// the same count changes nothing.
template <class T, class Make, class Drop> void aiaction_SetListCount(qarray<T>& List, s32 n, Make MakeDefault, Drop Release)
{
    if (n < 0)
        n = 0;
    if (List.GetCount() > n)
    {
        for (s32 i = n; i < List.GetCount(); i++)
            Release(List[i]);
        List.Truncate(n);
    }
    while (List.GetCount() < n)
        if (!List.Append(MakeDefault()))
            break;
}
// The same for plain values: appends Fill, drops nothing but the count.
template <class T> void aiaction_Resize(qarray<T>& List, s32 n, const T& Fill)
{
    aiaction_SetListCount(List, n, [&Fill]() { return Fill; }, [](T&) {});
}

// The index written after pPrefix in a leaf ("Cinema 3" with "Cinema "), as
// %d writes it, when it is below Count; -1 otherwise.
s32 aiaction_LeafIndex(const char* pLeaf, const char* pPrefix, s32 Count);

// A class-wide choice of an object type: the registered type names in
// ascending type id with their ids, built once, and a selection (a position
// in those lists) that every action of the class shares.
struct aiaction_type_choice
{
    qarray<qstring> Names;
    qarray<s32> Ids;
    s32 Selection = 0;
    bool bBuilt = false;
    // Builds the lists at the first call; then sets the selection to Start.
    void BuildOnce(s32 Start);
    // The type id at the selection; -1 when the selection is outside the lists (no filter).
    s32 SelectedType() const;
};

// The index of the first quest of the level's list named like Id (case
// ignored); -1 when none is.
s32 aiaction_FindQuest(const char* pId);

// Registration of action classes in the AI manager's factory: one row per type.
struct ai_action_registration
{
    s32 Type;
    AIAction* (*Create)(s32 Index);
};
void aiactions_RegisterRows(const ai_action_registration* pRows, s32 Count);
template <s32 N> void aiactions_Register(const ai_action_registration (&Rows)[N]) { aiactions_RegisterRows(Rows, N); }

// One line on the AI manager's channel for the automated runs: what an
// execution of the action changed ("changed \"GateRing\"").
void aiaction_Report(const AIAction& Action, const char* pFormat, ...);
// The same naming the object: "changed \"<name>\"".
void aiaction_ReportObject(const AIAction& Action, object* pObject);

// An action's property path "AIManager\Actions\Action <n>\<leaf>", and one
// whose leaf is a format with one number ("NPC %d").
void aiaction_Path(char (&Out)[PROP_NAME_SIZE], s32 Index, const char* pLeaf);
void aiaction_PathN(char (&Out)[PROP_NAME_SIZE], s32 Index, const char* pFormat, s32 n);
qbool aiaction_IsRef(const prop_query& Q); // kind 15 or 16

// The class-wide type choice as properties: the type entry (kind 12 over the
// type names; the lists are built at the first listing, the choice then
// Start), then the object restricted to the chosen type (to none while the
// choice lies outside the lists).
void aiaction_EnumerateTypeChoice(prop_enum& List, s32 Index, aiaction_type_choice& C, s32 Start,
                                  const char* pTypeName, const char* pObjectName);
// "<type name>" set (kinds 1 and 12) or answered (kind 12); -1 when the leaf is another name.
s32 aiaction_SetTypeChoice(aiaction_type_choice& C, const char* pLeaf, const char* pTypeName, const prop_query& Q);
qbool aiaction_GetTypeChoice(const aiaction_type_choice& C, prop_query* pOut, const char* pLeaf, const char* pTypeName);

// A list of references as properties: its count (kind 1, range 0 to -1),
// then one entry per element (kind 15 limited to a type, or 16 by attribute
// bits, with the picker's option bits and the entry flags).
void aiaction_EnumerateGuids(prop_enum& List, s32 Index, const qarray<guid>& Guids, const char* pCountName,
                             u32 CountFlags, const char* pEntryFormat, s32 Kind, s32 Filter, u32 Options = 1,
                             u32 EntryFlags = 0);
// The count (kind 1; bounded at Max) or an element (kinds 15 and 16) set:
// -1 when the leaf names neither, 0 when the kind is refused, 1 stored.
s32 aiaction_SetGuids(qarray<guid>& Guids, s32 Index, const char* pLeaf, const prop_query& Q, const char* pCountName,
                      const char* pEntryPrefix, s32 Max = AIACTION_MAX_LIST);
// The count as kind 1, an element as Kind.
qbool aiaction_GetGuids(const qarray<guid>& Guids, prop_query* pOut, const char* pLeaf, const char* pCountName,
                        const char* pEntryPrefix, s32 Kind);
qbool aiaction_HasGuid(const qarray<guid>& Guids, guid G);
qbool aiaction_AllSet(const qarray<guid>& Guids); // at least one element and none 0

// The object of a GUID, active or not; NULL for 0 or no object.
object* aiaction_Lock(guid Guid);
// The same when it is a character (its attribute bits say so), an NPC (its type).
CharacterObject* aiaction_LockCharacter(guid Guid);
NPCObject* aiaction_LockNPC(guid Guid);
