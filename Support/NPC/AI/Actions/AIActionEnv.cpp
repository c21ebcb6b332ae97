// The default answers of the actions' services and the shared list pieces.
#include "Support/NPC/AI/Actions/AIActionEnv.h"

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/UI/ScreenDistort.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_random.h"

#include <cstdarg>
#include <cstdio>

guid ai_action_env::GetActiveCinema() { return cinema::GetActiveCinema(); }
// The conversation pointer is reduced to TRUE or FALSE, so a caller learns that one is playing but
// gets no hold on it.
qbool ai_action_env::IsConversationPlaying() { return g_ConversationMgr.GetCurrent() ? TRUE : FALSE; }
void ai_action_env::StartCinema(object* pCinema) { cinema::Start(pCinema); }

// A line without a speaker is played as the characters' voices are: through
// the voice services the program installs over the audio manager.
s32 ai_action_env::PlaySound(const char* pName)
{
    const character_voice_hooks& H = character_GetVoiceHooks();
    // Without an installed Play the voice is 0, and a negative answer is turned into 0 below, so
    // callers have one value to test for "nothing is playing".
    const s32 Voice = H.Play ? H.Play(pName, nullptr) : 0;
    return Voice > 0 ? Voice : 0;
}
f32 ai_action_env::GetLength(s32 Voice)
{
    const character_voice_hooks& H = character_GetVoiceHooks();
    // The handle is tested first, so the 0 of a failed PlaySound gives a length of 0 seconds
    // without the hook being asked.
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
    // With no hook installed the request is dropped silently.
    const trigger_world_hooks& H = trigger_GetWorldHooks();
    if (H.pEndLevel)
        H.pEndLevel();
}
const qarray<qstring>& ai_action_env::GetInfoStringIds() { return g_infoOverlay.GetStringIdList(); }
const qarray<qstring>& ai_action_env::GetConversationNames() { return g_ConversationMgr.GetConversationNameList(); }

void ai_action_env::StartHudFade(qbool bToward, const qcolor& Color, f32 Rate) { g_Hud.StartFade(bToward, Color, Rate); }
void ai_action_env::ScreenDistortFadeTo(f32 Amplitude, f32 Seconds) { ScreenDistort_FadeTo(Amplitude, Seconds); }
void ai_action_env::ResetPlayerToIdle()
{
    if (g_pWemble)
        g_pWemble->ResetToIdle();
}
void ai_action_env::EnableUVAnimation(const char* pMaterial, qbool bOn) { g_MaterialMgr.EnableUVAnimation(pMaterial, bOn); }

namespace
{
ai_action_env s_DefaultEnv;
// Starts on the default and is never set to null, which is why aiactions_Env can dereference it
// without a test.
ai_action_env* s_pEnv = &s_DefaultEnv;
} // namespace

// Null puts the default back. Only the pointer is kept, so the caller's object must stay alive
// until another one is set.
void aiactions_SetEnv(ai_action_env* pEnv) { s_pEnv = pEnv ? pEnv : &s_DefaultEnv; }
ai_action_env& aiactions_Env() { return *s_pEnv; }

// Current is both the stored position and the result. In order, it is advanced before it is
// returned: a stored -1 gives 0 first, and a stored 2 with Count 3 wraps to 0. Any other method
// draws at random and may give the same index twice running. An empty list returns -1 and leaves
// Current as it was.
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

// Holds a count to 0..Max. A negative count becomes 0 without a word, while one above Max is
// logged with the action's index: with Max 64, 100 is logged and 64 returned.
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

// Reads the number that follows pPrefix in a property leaf. With the prefix "Guid" and Count 12,
// "Guid7" gives 7, while "Guid07", "Guid12" and "Guid7x" give -1.
s32 aiaction_LeafIndex(const char* pLeaf, const char* pPrefix, s32 Count)
{
    if (!pLeaf || !pPrefix)
        return -1;
    const s32 n = q_strlen(pPrefix);
    if (q_strncmp(pLeaf, pPrefix, n) != 0)
        return -1;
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
        // Tested after each digit, so v is below Count before the next multiplication and a long
        // run of digits cannot overflow. It also refuses every index when Count is 0.
        if (v >= Count)
            return -1;
    }
    return static_cast<s32>(v);
}

// Only the first call has an effect. Later ones return early, so their Start is ignored and a
// selection made since then survives.
void aiaction_type_choice::BuildOnce(s32 Start)
{
    if (bBuilt)
        return;
    g_ObjMgr.GetTypeNameList(Names, Ids);
    bBuilt = true;
    Selection = Start;
}

s32 aiaction_type_choice::SelectedType() const
{
    // The range is checked here because aiaction_SetTypeChoice stores the number it is given
    // unchecked. -1 stands for no valid choice.
    return Selection >= 0 && Selection < Ids.GetCount() ? Ids[Selection] : -1;
}

// A zero guid gives null without asking the manager; deactivated objects are returned too.
object* aiaction_Lock(guid Guid) { return Guid ? g_ObjMgr.LockObjectEvenIfDeactivated(Guid) : nullptr; }

CharacterObject* aiaction_LockCharacter(guid Guid)
{
    object* p = aiaction_Lock(Guid);
    // The test must come before the cast: an object of another class gives null, not a wrongly
    // typed pointer.
    return p && p->IsCharacter() ? static_cast<CharacterObject*>(p) : nullptr;
}

NPCObject* aiaction_LockNPC(guid Guid)
{
    object* p = aiaction_Lock(Guid);
    return p && p->GetType() == NPC_TYPE_ID ? static_cast<NPCObject*>(p) : nullptr;
}

s32 aiaction_FindQuest(const char* pId)
{
    // A null id ends the loop before its first pass, so the answer is -1. Otherwise the first
    // quest with a matching name wins.
    for (s32 i = 0; pId && i < g_WembleInventory.GetQuestCount(); i++)
        if (g_WembleInventory.IsQuestNamed(i, pId))
            return i;
    return -1;
}

void aiactions_RegisterRows(const ai_action_registration* pRows, s32 Count)
{
    for (s32 i = 0; i < Count; i++)
        aimanager_SetActionCreator(pRows[i].Type, pRows[i].Create);
}

void aiaction_Report(const AIAction& Action, const char* pFormat, ...)
{
    // Nothing to format when nobody reads the channel.
    const ai_observer* pObserver = aimanager_GetObserver();
    // Either reader is enough to go on: an observer with a Line callback or the debug channel.
    if (!(pObserver && pObserver->Line) && !q_IsDebugChannelOn(AI_LOG_CHANNEL))
        return;
    char Text[256];
    va_list Args;
    va_start(Args, pFormat);
    // A message longer than 255 characters is cut here. Line then has room for the rest: 17
    // characters of prefix, at most 11 of index, a space, the 255, the newline and the terminator
    // make 286 of its 320.
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    char Line[320];
    std::snprintf(Line, sizeof(Line), "AIAction: action %d %s\n", Action.GetIndex(), Text);
    // The line goes through "%s" because object names in it may contain percent signs, which would
    // otherwise be read as formats.
    q_DebugMsg(AI_LOG_CHANNEL, "%s", Line);
    // Tested again, since the debug channel alone may have let the call get this far.
    if (pObserver && pObserver->Line)
        pObserver->Line(Line);
}

void aiaction_ReportObject(const AIAction& Action, object* pObject)
{
    const ai_observer* pObserver = aimanager_GetObserver();
    // The same gate as in aiaction_Report, asked earlier so that the names are not fetched and
    // converted for nobody. A null object reports nothing.
    if (pObject && ((pObserver && pObserver->Line) || q_IsDebugChannelOn(AI_LOG_CHANNEL)))
        aiaction_Report(Action, "changed %s %s", pObject->GetTypeName(), q_printable(pObject->GetName()).Get());
}

void aiaction_Path(char (&Out)[PROP_NAME_SIZE], s32 Index, const char* pLeaf)
{
    // The index follows the base directly, then a backslash and the leaf. Out is a reference to
    // the array, so sizeof gives its full size; a longer path is cut but still terminated.
    std::snprintf(Out, sizeof(Out), "%s%d\\%s", AIACTION_PATH_BASE, Index, pLeaf);
}
// pFormat must take exactly one integer. The finished leaf is cut at 63 characters.
void aiaction_PathN(char (&Out)[PROP_NAME_SIZE], s32 Index, const char* pFormat, s32 n)
{
    char Leaf[64];
    std::snprintf(Leaf, sizeof(Leaf), pFormat, n);
    aiaction_Path(Out, Index, Leaf);
}

qbool aiaction_IsRef(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES ? TRUE : FALSE;
}

void aiaction_EnumerateTypeChoice(prop_enum& List, s32 Index, aiaction_type_choice& C, s32 Start,
                                  const char* pTypeName, const char* pObjectName)
{
    // Must come first: the enum below needs Names, and SelectedType needs Ids.
    C.BuildOnce(Start);
    char Path[PROP_NAME_SIZE];
    aiaction_Path(Path, Index, pTypeName);
    List.AddEnum(Path, C.Names, 0x10);
    aiaction_Path(Path, Index, pObjectName);
    const s32 Type = C.SelectedType();
    // Without a valid selection the type is passed as 0 with the next argument off, so -1 never
    // reaches the property list.
    List.AddObjectRef(Path, Type >= 0 ? Type : 0, Type >= 0 ? 1 : 0, 0, 0);
}

// Returns -1 when the leaf is not this property, 0 when it is but the query has the wrong kind,
// and 1 when stored.
s32 aiaction_SetTypeChoice(aiaction_type_choice& C, const char* pLeaf, const char* pTypeName, const prop_query& Q)
{
    if (!pLeaf || q_strcmp(pLeaf, pTypeName) != 0)
        return -1;
    if (Q.Kind != PROP_TYPE_INT && Q.Kind != PROP_TYPE_ENUM)
        return 0;
    C.Selection = Q.Data.Int;
    return 1;
}

qbool aiaction_GetTypeChoice(const aiaction_type_choice& C, prop_query* pOut, const char* pLeaf, const char* pTypeName)
{
    if (!pOut || !pLeaf || q_strcmp(pLeaf, pTypeName) != 0)
        return FALSE;
    pOut->SetInt(C.Selection);
    // Set after SetInt, so that the answer leaves as an enum whatever kind SetInt gave it.
    pOut->Kind = PROP_TYPE_ENUM;
    return TRUE;
}

void aiaction_EnumerateGuids(prop_enum& List, s32 Index, const qarray<guid>& Guids, const char* pCountName,
                             u32 CountFlags, const char* pEntryFormat, s32 Kind, s32 Filter, u32 Options, u32 EntryFlags)
{
    char Path[PROP_NAME_SIZE];
    aiaction_Path(Path, Index, pCountName);
    // The count is listed ahead of the entries. aiaction_SetGuids accepts an entry only below the
    // present count, so values set in this order find the list already sized.
    List.AddInt(Path, CountFlags, 0, -1);
    for (s32 i = 0; i < Guids.GetCount(); i++)
    {
        aiaction_PathN(Path, Index, pEntryFormat, i);
        // Filter and Options change meaning with Kind. For a plain reference, bits 0 and 1 of
        // Options become two separate arguments (2 gives 0 and 1); otherwise Options is passed
        // whole and Filter as unsigned.
        if (Kind == PROP_TYPE_OBJECT_REF)
            List.AddObjectRef(Path, Filter, Options & 1u, EntryFlags, (Options >> 1) & 1u);
        else
            List.AddObjectRefByAttributes(Path, static_cast<u32>(Filter), Options, EntryFlags);
    }
}

s32 aiaction_SetGuids(qarray<guid>& Guids, s32 Index, const char* pLeaf, const prop_query& Q, const char* pCountName,
                      const char* pEntryPrefix, s32 Max)
{
    if (!pLeaf)
        return -1;
    if (q_strcmp(pLeaf, pCountName) == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return 0;
        // The count is bounded before the resize, so an edited value cannot grow the list past
        // Max. guid(0), the unset value, is the fill.
        aiaction_Resize(Guids, aiaction_BoundCount(Q.Data.Int, Max, Index, pCountName), guid(0));
        return 1;
    }
    // The bound is the list's present length, which keeps Guids[i] in range. An entry past the end
    // gives -1 and does not grow the list.
    const s32 i = aiaction_LeafIndex(pLeaf, pEntryPrefix, Guids.GetCount());
    if (i < 0)
        return -1;
    if (!aiaction_IsRef(Q))
        return 0;
    Guids[i] = Q.Data.Guid;
    return 1;
}

qbool aiaction_GetGuids(const qarray<guid>& Guids, prop_query* pOut, const char* pLeaf, const char* pCountName,
                        const char* pEntryPrefix, s32 Kind)
{
    if (!pOut || !pLeaf)
        return FALSE;
    if (q_strcmp(pLeaf, pCountName) == 0)
    {
        pOut->SetInt(Guids.GetCount());
        return TRUE;
    }
    const s32 i = aiaction_LeafIndex(pLeaf, pEntryPrefix, Guids.GetCount());
    if (i < 0)
        return FALSE;
    pOut->SetGuid(Guids[i]);
    // Replaces the kind left by SetGuid with the caller's, so one function answers for both sorts
    // of reference.
    pOut->Kind = Kind;
    return TRUE;
}

qbool aiaction_HasGuid(const qarray<guid>& Guids, guid G)
{
    for (s32 i = 0; i < Guids.GetCount(); i++)
        if (Guids[i] == G)
            return TRUE;
    return FALSE;
}

// An empty list counts as not set, and a single zero guid is enough to fail: 5, 0, 7 gives FALSE.
qbool aiaction_AllSet(const qarray<guid>& Guids)
{
    if (Guids.GetCount() == 0)
        return FALSE;
    return aiaction_HasGuid(Guids, 0) ? FALSE : TRUE;
}
