// What the AI actions on characters, dialogue, rewards, the overlay, the
// level's end and cinemas ask of the services above them (cinemas,
// conversations, subtitles, the information overlay, the pause manager, the
// level cycle), and the pieces these action types share: the selection of an
// entry of a list, the bounds of list counts, the class-wide object type
// choice lists and the checked lookups of the objects they act on. The
// defaults reach the real services or their seams; tests install recording
// fakes. Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class object;
class CharacterObject;
class NPCObject;

class ai_action_env
{
public:
    virtual ~ai_action_env() = default;
    virtual guid GetActiveCinema();           // 0 when no cinema is active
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
// The courage one action spreads: the amount comes from the level data, and
// a spread is at most 10 pickups, of 50 points at most.
constexpr s32 AIACTION_MAX_COURAGE = 500;

// Resizes a list to n entries, appending Fill; n is taken as bound.
template <class T> void aiaction_Resize(qarray<T>& List, s32 n, const T& Fill)
{
    if (List.GetCount() > n)
    {
        qarray<T> Kept;
        for (s32 i = 0; i < n; i++)
            Kept.Append(List[i]);
        List = Kept;
    }
    while (List.GetCount() < n)
        List.Append(Fill);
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

// The object of a GUID, active or not; NULL for 0 or no object.
object* aiaction_Lock(guid Guid);
// The same when it is a character (its attribute bits say so), an NPC (its type).
CharacterObject* aiaction_LockCharacter(guid Guid);
NPCObject* aiaction_LockNPC(guid Guid);
