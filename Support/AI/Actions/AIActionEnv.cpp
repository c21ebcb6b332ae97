// The default answers of the actions' services and the shared list pieces.
#include "Support/AI/Actions/AIActionEnv.h"

#include "Support/Dialogs/Boxes/InfoOverlay.h"
#include "Support/Dialogs/PauseMgr.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/NPCObject.h"
#include "Support/Objects/Cinema/Cinema.h"
#include "Support/Objects/Trigger/TriggerHooks.h"
#include "Support/StringMgr/StringMgr.h"
#include "Support/UI/Hud.h"
#include "Support/UI/Subtitles.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_random.h"

guid ai_action_env::GetActiveCinema() { return cinema::GetActiveCinema(); }
void ai_action_env::StartCinema(object* pCinema) { cinema::Start(pCinema); }

// A line without a speaker is played as the characters' voices are: through
// the voice services the program installs over the audio manager.
s32 ai_action_env::PlaySound(const char* pName)
{
    // The hooks are fetched at each call, so services installed later are picked up. Without a
    // Play function the result is 0, no voice.
    const character_voice_hooks& H = character_GetVoiceHooks();
    const s32 Voice = H.Play ? H.Play(pName, nullptr) : 0;
    // Negative results become 0 too, leaving callers a single value for "no voice".
    return Voice > 0 ? Voice : 0;
}
f32 ai_action_env::GetLength(s32 Voice)
{
    const character_voice_hooks& H = character_GetVoiceHooks();
    return Voice > 0 && H.GetLength ? H.GetLength(Voice) : 0.0f;
}
void ai_action_env::StartSubTitle(const char* pKey, f32 Seconds, s32 bKeep)
{
    g_SubtitleMgr.StartSubTitle(pKey, Seconds, bKeep);
}
void ai_action_env::PlaySubTitleKeepPopup(const char* pKey, f32 Seconds) { g_SubtitleMgr.PlaySubTitleKeepPopup(pKey, Seconds); }
f32 ai_action_env::GetHudFadeRate() { return g_Hud.GetFadeRate(); }

qwstring ai_action_env::GetInfoText(const char* pId) { return qwstring(g_StringMgr.GetString("info", pId)); }
qwstring ai_action_env::GetInfoTextAlt(const char* pId)
{
    // A missing entry shows its id in both places.
    if (g_StringMgr.FindIndex("info", pId) < 0)
        return GetInfoText(pId);
    return qwstring(g_StringMgr.GetStringAlt("info", pId));
}
void ai_action_env::OpenMessage(const qwchar* pTitle, const qwchar* pText, qbool bDoneButton)
{
    g_infoOverlay.OpenMessage(pTitle, pText, bDoneButton);
}
void ai_action_env::SetMessageDuration(f32 Seconds) { g_infoOverlay.SetMessageDuration(Seconds); }
void ai_action_env::OpenTextBox(const qwchar* pTitle, const qwchar* pText) { g_PauseMgr.OpenTextBox(pTitle, pText); }

// The level cycle's end request, as the trigger scripts' EndLevel reaches it.
void ai_action_env::EndLevel()
{
    // Without an installed function the request does nothing.
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (H.pEndLevel)
        H.pEndLevel();
}
const qarray<qstring>& ai_action_env::GetInfoStringIds() { return g_infoOverlay.GetStringIdList(); }
const qarray<qstring>& ai_action_env::GetConversationNames() { return g_ConversationMgr.GetConversationNameList(); }

namespace
{
ai_action_env s_DefaultEnv;
// Starts at the default and is never NULL, which lets aiactions_Env return a reference without a
// check.
ai_action_env* s_pEnv = &s_DefaultEnv;
} // namespace

// Only the pointer is kept: the caller still owns the environment and must restore the defaults
// before destroying it.
void aiactions_SetEnv(ai_action_env* pEnv) { s_pEnv = pEnv ? pEnv : &s_DefaultEnv; }
ai_action_env& aiactions_Env() { return *s_pEnv; }

// An empty list returns before Current is touched. In order with Count 3, a Current of 0 gives 1
// and 2 wraps to 0; a Current of -1 starts at the first entry.
s32 aiaction_PickIndex(s32 Method, s32& Current, s32 Count)
{
    if (Count <= 0)
        return -1;
    if (Method == AIACTION_SELECT_IN_ORDER)
    {
        // Also after the list shrank below the stored index: back to the first.
        const s32 Next = Current + 1;
        Current = Next >= Count || Next < 0 ? 0 : Next;
    }
    else
        Current = q_irand(0, Count - 1);
    return Current;
}

// Index and pWhat serve only the log line. A negative count becomes 0 without a message, while 300
// against a Max of 256 is logged and gives 256.
s32 aiaction_BoundCount(s32 n, s32 Max, s32 Index, const char* pWhat)
{
    if (n < 0)
        return 0;
    if (n > Max)
    {
        q_DebugMsg("AIAction: action %d asks for %d %s; %d are kept\n", Index, n, pWhat, Max);
        return Max;
    }
    return n;
}

s32 aiaction_LeafIndex(const char* pLeaf, const char* pPrefix, s32 Count)
{
    if (!pLeaf || !pPrefix)
        return -1;
    const s32 n = q_strlen(pPrefix);
    if (q_strncmp(pLeaf, pPrefix, n) != 0)
        return -1;
    // Only the prefix has been compared so far; what follows it, "3" in "Cinema 3", must be the
    // whole number.
    const char* p = pLeaf + n;
    // Digits exactly as %d writes them: no sign, no leading zero, no trailing text.
    if (*p < '0' || *p > '9' || (p[0] == '0' && p[1]))
        return -1;
    s64 v = 0;
    for (; *p; p++)
    {
        if (*p < '0' || *p > '9')
            return -1;
        v = v * 10 + (*p - '0');
        // Checking after each digit also keeps v small: it is below Count before every
        // multiplication, so a long run of digits cannot overflow the s64. With Count 5, "12"
        // passes at 1 and is refused at 12. A Count of 0 or less refuses every index.
        if (v >= Count)
            return -1;
    }
    return static_cast<s32>(v);
}

void aiaction_type_choice::BuildOnce(s32 Start)
{
    // Later calls leave here, before Selection is set, so a choice made since the first call
    // survives and their Start is ignored.
    if (bBuilt)
        return;
    // Both lists are filled by one call, so a position means the same entry in each. Types
    // registered after it do not appear.
    g_ObjMgr.GetTypeNameList(Names, Ids);
    bBuilt = true;
    Selection = Start;
}

// Selection is a position, not a type id, and is stored unchecked, so the range is tested at each
// use. With ids 4 and 9, position 1 gives 9 and position 2 gives -1.
s32 aiaction_type_choice::SelectedType() const
{
    return Selection >= 0 && Selection < Ids.GetCount() ? Ids[Selection] : -1;
}

object* aiaction_Lock(guid Guid) { return Guid ? g_ObjMgr.LockObjectEvenIfDeactivated(Guid) : nullptr; }

CharacterObject* aiaction_LockCharacter(guid Guid)
{
    object* p = aiaction_Lock(Guid);
    // static_cast verifies nothing at run time, so the character test must come before it.
    return p && p->IsCharacter() ? static_cast<CharacterObject*>(p) : nullptr;
}

NPCObject* aiaction_LockNPC(guid Guid)
{
    object* p = aiaction_Lock(Guid);
    // The type id must match exactly; a character with another type id gives NULL here even though
    // aiaction_LockCharacter accepts it.
    return p && p->GetType() == NPC_TYPE_ID ? static_cast<NPCObject*>(p) : nullptr;
}
