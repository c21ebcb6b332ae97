// The conversations' level data (read with the globals object) and the
// editor's property paths under "ConversationMgr\".
//
// Layout (one table, each record a run of named fields):
//   header "ConversationMgr", record count
//   counts:          "ConversationCount" d, "ConversationListCount" d, "DialogListCount" d
//   conversation m:  "Conversation%d\Name" s, "Conversation%d\Type" d, "Conversation%d\DialogCount" d,
//                    per line l "Conversation%d\Dialog%d\DialogName" s, "...\Speaker" g, "...\Delay" f;
//                    type 1 only: "Conversation%d\CameraInfos" d with "Conversation%d\Camera%d\CameraPath" g,
//                    "\StartTime" f, "\TimeRefID" d, "\Looping" d; "Conversation%d\PopToPositions" d with
//                    "Conversation%d\PopPosition%d\Character" g, "\Volume" g, "\Facing" g;
//                    "Conversation%d\AnimInfos" d with "Conversation%d\Anim%d\Character" g,
//                    "\AnimationName" s, "\Length" f, "\StartTime" f, "\TimeRefID" d
//   conversation list m: "ConversationList%d\Name" s, "ConversationList%d\ConversationCount" d,
//                    "ConversationList%d\ConversationName%d" s each
//   dialog list m:   "DialogList%d\Name" s, "DialogList%d\Speaker" g, "DialogList%d\DialogCount" d,
//                    "DialogList%d\DialogName%d" s each
// A missing key leaves the value as it was. A negative count reads as 0; a
// count beyond the records (or the entries) present is cut to them, with one
// log line naming the conversation and the key. Times are held to 0..600 s,
// each held value with a line.
#include "Support/ObjectCore/Cinema/Conversation.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Fills the manager's conversations and lists from the level's field table, checks what they refer
// to, and lets the editor read and write them by path. OnImport takes the counts record first and
// then the conversations, conversation lists and dialog lists in that order, since the records are
// read in sequence. CheckReferences comes after the level's objects exist and only logs.
// SetProperty and GetProperty share conv_Property, which finds the record by its indices and
// passes a small table of its fields to conv_Field. Edits go straight into the vectors that
// playback reads.
constexpr s32 CONV_TEXT_SIZE = 64; // 63 characters and the terminator
// While this is null, CheckReferences falls back to the single package that
// conversation_DialoguePackage gives for the level.
conversation_packages_fn s_ConvLevelPackages = nullptr;

// Returns the caller's buffer, so a formatted key can be written directly as an argument.
const char* conv_Format(char* pBuf, size_t Size, const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    q_vsprintf(pBuf, Size, pFormat, Args);
    va_end(Args);
    return pBuf;
}
// The result lives in Buf until the next key is built there, so two keys needed at once take two
// buffers, as with Key and CountKey. Formats with one index leave B unused.
const char* conv_Key(char (&Buf)[128], const char* pFormat, s32 A, s32 B = 0)
{
    return conv_Format(Buf, sizeof(Buf), pFormat, A, B);
}

void conv_ReadString(bin_in& In, const char* pKey, qstring& Out)
{
    char Text[CONV_TEXT_SIZE] = {};
    // Out is assigned only when a value was read, so a record without a name keeps its default
    // text.
    if (In.GetString(pKey, Text, CONV_TEXT_SIZE))
        Out = Text;
}
void conv_ReadGuid(bin_in& In, const char* pKey, guid& Out)
{
    u64 G = 0;
    if (In.GetGuid(pKey, G))
        Out = G;
}

// A count key: negative reads 0; beyond Max it is cut (logged with the owner's name).
s32 conv_Count(bin_in& In, const char* pKey, s32 Max, const char* pOwner)
{
    // Starting from 0 makes a missing count key mean no entries. With Max 5, a stored 8 gives 5, a
    // stored -2 gives 0 and a stored 3 stays 3.
    s32 n = 0;
    In.GetS32(pKey, n);
    if (n < 0)
    {
        q_DebugMsg("ConversationMgr::OnImport: %s: %s reads %d, taken as 0\n", pOwner, pKey, n);
        return 0;
    }
    if (n > Max)
    {
        q_DebugMsg("ConversationMgr::OnImport: %s: %s reads %d, cut to the %d present\n", pOwner, pKey, n, Max);
        return Max;
    }
    return n;
}

// A time of a conversation (a line's pause, a cue's start or length), held to
// 0..CINEMA_MAX_SECONDS with a line: a pause of 1e30 s never ended the
// conversation, and the player stayed listening for good.
void conv_Seconds(bin_in& In, const char* pKey, f32& Value, const char* pOwner)
{
    // The hold applies to a value that was just read; a missing key leaves Value at the record's
    // default.
    if (In.GetF32(pKey, Value))
        Value = cinema_HoldSeconds(Value, 0.0f, CINEMA_MAX_SECONDS, "ConversationMgr::OnImport", pOwner, pKey);
}

// Entries present: the first of FirstKeyFormat's indices (from 0) whose key is absent.
s32 conv_Present(bin_in& In, const char* pFormat, s32 Owner, s32 Wanted)
{
    char Key[128];
    // Entries must be numbered without gaps: with 4 wanted and indices 0, 1 and 3 present, the
    // answer is 2 and entry 3 is not read.
    for (s32 i = 0; i < Wanted; i++)
        if (!In.FindField(conv_Key(Key, pFormat, Owner, i)))
            return i;
    return Wanted;
}

s32 conv_EntryCount(bin_in& In, const char* pCountKey, const char* pFirstKeyFormat, s32 Owner, const char* pOwner)
{
    s32 n = 0;
    In.GetS32(pCountKey, n);
    // The wanted count is limited before the search, so a huge stored number cannot make
    // conv_Present look for more than CONVERSATION_MAX_COUNT keys.
    const s32 Wanted = n < 0 ? 0 : (n < CONVERSATION_MAX_COUNT ? n : CONVERSATION_MAX_COUNT);
    // conv_Count reads the key again to compare the stored number with what was found. A
    // DialogCount of 10 with entries 0 to 6 present becomes 7 and is logged; a DialogCount of 2
    // with the same entries stays 2, because the search stops at the wanted count.
    return conv_Count(In, pCountKey, conv_Present(In, pFirstKeyFormat, Owner, Wanted), pOwner);
}

// Reads from the record the caller has just loaded with ReadFields; m is the conversation's index
// and forms part of each key.
void conv_ReadConversation(bin_in& In, s32 m, conversation& C)
{
    char Key[128];
    conv_ReadString(In, conv_Key(Key, "Conversation%d\\Name", m), C.Name);
    In.GetS32(conv_Key(Key, "Conversation%d\\Type", m), C.Type);
    // Built after the name is read, so the log lines about this conversation's counts and times
    // can show it.
    const qstring Owner(qfs("conversation %d \"%s\"", m, C.Name.Get()).Get());
    char CountKey[128];
    const s32 Lines = conv_EntryCount(In, conv_Key(CountKey, "Conversation%d\\DialogCount", m),
                                      "Conversation%d\\Dialog%d\\DialogName", m, Owner.Get());
    const size_t L0 = C.Lines.size();
    C.Lines.resize(L0 + static_cast<size_t>(Lines));
    for (s32 l = 0; l < static_cast<s32>(C.Lines.size()); l++)
    {
        conversation_line& L = C.Lines[static_cast<size_t>(l)];
        conv_ReadString(In, conv_Key(Key, "Conversation%d\\Dialog%d\\DialogName", m, l), L.DialogName);
        conv_ReadGuid(In, conv_Key(Key, "Conversation%d\\Dialog%d\\Speaker", m, l), L.Speaker);
        conv_Seconds(In, conv_Key(Key, "Conversation%d\\Dialog%d\\Delay", m, l), L.Delay, Owner.Get());
    }
    // Type was read above and decides here whether the staged parts are looked for; for other
    // types their keys are ignored and the vectors stay as they are.
    if (C.Type != 1)
        return;
    // An entry counts as present by one chosen key, CameraPath here and Character for pops and
    // animations. An entry without that key ends its list even if its other fields exist.
    const s32 Cameras = conv_EntryCount(In, conv_Key(CountKey, "Conversation%d\\CameraInfos", m),
                                        "Conversation%d\\Camera%d\\CameraPath", m, Owner.Get());
    C.Cameras.resize(C.Cameras.size() + static_cast<size_t>(Cameras));
    for (s32 k = 0; k < static_cast<s32>(C.Cameras.size()); k++)
    {
        conversation_camera& K = C.Cameras[static_cast<size_t>(k)];
        conv_ReadGuid(In, conv_Key(Key, "Conversation%d\\Camera%d\\CameraPath", m, k), K.Path);
        conv_Seconds(In, conv_Key(Key, "Conversation%d\\Camera%d\\StartTime", m, k), K.StartTime, Owner.Get());
        In.GetS32(conv_Key(Key, "Conversation%d\\Camera%d\\TimeRefID", m, k), K.TimeRefId);
        In.GetBool(conv_Key(Key, "Conversation%d\\Camera%d\\Looping", m, k), K.bLooping);
    }
    const s32 Pops = conv_EntryCount(In, conv_Key(CountKey, "Conversation%d\\PopToPositions", m),
                                     "Conversation%d\\PopPosition%d\\Character", m, Owner.Get());
    C.Pops.resize(C.Pops.size() + static_cast<size_t>(Pops));
    for (s32 j = 0; j < static_cast<s32>(C.Pops.size()); j++)
    {
        conversation_pop& P = C.Pops[static_cast<size_t>(j)];
        conv_ReadGuid(In, conv_Key(Key, "Conversation%d\\PopPosition%d\\Character", m, j), P.Character);
        conv_ReadGuid(In, conv_Key(Key, "Conversation%d\\PopPosition%d\\Volume", m, j), P.Volume);
        conv_ReadGuid(In, conv_Key(Key, "Conversation%d\\PopPosition%d\\Facing", m, j), P.Facing);
    }
    const s32 Anims = conv_EntryCount(In, conv_Key(CountKey, "Conversation%d\\AnimInfos", m),
                                      "Conversation%d\\Anim%d\\Character", m, Owner.Get());
    C.Anims.resize(C.Anims.size() + static_cast<size_t>(Anims));
    for (s32 i = 0; i < static_cast<s32>(C.Anims.size()); i++)
    {
        conversation_anim& A = C.Anims[static_cast<size_t>(i)];
        conv_ReadGuid(In, conv_Key(Key, "Conversation%d\\Anim%d\\Character", m, i), A.Character);
        conv_ReadString(In, conv_Key(Key, "Conversation%d\\Anim%d\\AnimationName", m, i), A.AnimationName);
        conv_Seconds(In, conv_Key(Key, "Conversation%d\\Anim%d\\Length", m, i), A.Length, Owner.Get());
        conv_Seconds(In, conv_Key(Key, "Conversation%d\\Anim%d\\StartTime", m, i), A.StartTime, Owner.Get());
        // Compared with the playing line's index in StepAnimCue and not checked against the number
        // of lines. In a conversation of 3 lines a value of 5 is never reached, and the cues
        // stored after it wait with it.
        In.GetS32(conv_Key(Key, "Conversation%d\\Anim%d\\TimeRefID", m, i), A.TimeRefId);
    }
}

// A list's entries: the count key sets the length (cut to the entries present).
void conv_ReadNames(bin_in& In, const char* pCountFormat, const char* pEntryFormat, s32 m, std::vector<qstring>& Names,
                    const char* pOwner)
{
    char Key[128], CountKey[128];
    // Without its count key the list is left untouched; going on would read the count as 0 and
    // empty it.
    if (!In.FindField(conv_Key(CountKey, pCountFormat, m)))
        return;
    const s32 n = conv_EntryCount(In, CountKey, pEntryFormat, m, pOwner);
    // The stored count replaces the list's length, so entries from an earlier state do not linger
    // beyond it.
    Names.resize(static_cast<size_t>(n));
    for (s32 i = 0; i < n; i++)
        conv_ReadString(In, conv_Key(Key, pEntryFormat, m, i), Names[static_cast<size_t>(i)]);
}
} // namespace

void ConversationMgr::OnImport(bin_in& In)
{
    qcontext Scope("ConversationMgr::OnImport");
    // Each failed check up to the counts record returns before any vector is touched, so a missing
    // or foreign block leaves the manager's data as it was.
    if (!In.ReadHeader())
    {
        q_DebugMsg("ConversationMgr::OnImport: the level data has no conversation block\n");
        return;
    }
    const char* pHeader = In.GetHeaderName();
    if (!pHeader || q_stricmp(pHeader, "ConversationMgr") != 0)
    {
        q_DebugMsg("ConversationMgr::OnImport: the block is \"%s\", not the conversations\n",
                   q_printable(pHeader ? pHeader : "").Get());
        return;
    }
    // The header's number includes the counts record itself, so it must be at least 1, and one is
    // taken off before the rest are shared out.
    s32 Records = In.GetHeaderValue();
    if (Records < 1 || !In.ReadFields())
    {
        q_DebugMsg("ConversationMgr::OnImport: the conversation block has no counts record\n");
        return;
    }
    Records--;
    s32 Counts[3];
    const char* Keys[3] = {"ConversationCount", "ConversationListCount", "DialogListCount"};
    // The three counts draw on the same remainder, so together they cannot exceed the records
    // present. A header value of 6 leaves 5: counts of 3, 2 and 4 become 3, 2 and 0, the last one
    // logged as cut.
    s32 Left = Records;
    for (s32 i = 0; i < 3; i++)
    {
        Counts[i] = conv_Count(In, Keys[i], Left, "the counts record");
        Left -= Counts[i];
    }

    m_Conversations.resize(m_Conversations.size() + static_cast<size_t>(Counts[0]));
    s32 m = 0;
    // ReadFields moves on to another record, so it stands last in the condition: once the list is
    // full or Records is used up, no record belonging to the next kind is consumed. Records keeps
    // counting down through all three loops.
    for (; m < static_cast<s32>(m_Conversations.size()) && Records > 0 && In.ReadFields(); m++, Records--)
        conv_ReadConversation(In, m, m_Conversations[static_cast<size_t>(m)]);
    m_Conversations.resize(static_cast<size_t>(m)); // a record that would not read ends the list there

    m_ConversationLists.resize(m_ConversationLists.size() + static_cast<size_t>(Counts[1]));
    for (m = 0; m < static_cast<s32>(m_ConversationLists.size()) && Records > 0 && In.ReadFields(); m++, Records--)
    {
        conversation_list& L = m_ConversationLists[static_cast<size_t>(m)];
        char Key[128];
        conv_ReadString(In, conv_Key(Key, "ConversationList%d\\Name", m), L.Name);
        conv_ReadNames(In, "ConversationList%d\\ConversationCount", "ConversationList%d\\ConversationName%d", m, L.Names,
                       qfs("conversation list %d", m).Get());
    }
    // As with the conversations, the list is cut to the records that were actually read, so no
    // default entries are left at its end.
    m_ConversationLists.resize(static_cast<size_t>(m));

    m_DialogLists.resize(m_DialogLists.size() + static_cast<size_t>(Counts[2]));
    for (m = 0; m < static_cast<s32>(m_DialogLists.size()) && Records > 0 && In.ReadFields(); m++, Records--)
    {
        dialog_list& L = m_DialogLists[static_cast<size_t>(m)];
        char Key[128];
        conv_ReadString(In, conv_Key(Key, "DialogList%d\\Name", m), L.Name);
        conv_ReadGuid(In, conv_Key(Key, "DialogList%d\\Speaker", m), L.Speaker);
        conv_ReadNames(In, "DialogList%d\\DialogCount", "DialogList%d\\DialogName%d", m, L.Names,
                       qfs("dialog list %d", m).Get());
    }
    m_DialogLists.resize(static_cast<size_t>(m));
}

//---------------------------------------------------------------------------- references

void ConversationMgr::CheckReferences(s32 (*ObjectType)(guid), const char* pLevelName)
{
    // A zero GUID means nothing was chosen and is not reported. Without an ObjectType callback the
    // object checks are skipped, while the dialogue checks still run.
    auto Object = [ObjectType](const qstring& Owner, const char* pWhat, guid G) {
        if (G != 0 && ObjectType && ObjectType(G) < 0)
            q_DebugMsg("ConversationMgr::OnImport: %s: %s names object %08X_%08X, which the level lacks\n",
                       Owner.Get(), pWhat, guid_Hi(G), guid_Lo(G));
    };
    // The dialogue of the lines and dialog lists, when the level has dialogue
    // packages that can be read: the identifiers of them all (a line plays
    // from any package loaded).
    qarray<qstring> Packages, Dialogue;
    // The level's own package list is preferred because a line may come from any of several
    // packages; the editor's table knows at most one for each level.
    if (s_ConvLevelPackages)
        s_ConvLevelPackages(pLevelName, Packages);
    else if (conversation_DialoguePackage(pLevelName)[0])
        Packages.Append(qstring(conversation_DialoguePackage(pLevelName)));
    // Becomes true once at least one package could be read. Otherwise Known accepts every name, so
    // an unreadable package does not produce a log line for each line of dialogue.
    bool bDialogue = false;
    qstring PackageText;
    for (s32 i = 0; i < Packages.GetCount(); i++)
    {
        if (conversation_Env().GetDialogueIdentifiers(Packages[i].Get(), Dialogue))
            bDialogue = true;
        // Joins the names for the log text: two packages give "A and B", three give "A, B and C".
        PackageText += i == 0 ? "" : (i + 1 == Packages.GetCount() ? " and " : ", ");
        PackageText += Packages[i];
    }
    // Taken after the loop, when PackageText no longer changes.
    const char* pPackage = PackageText.Get();
    auto Known = [&](const qstring& Name) {
        // "NONE" is the editor's entry for no dialogue and passes without a search. Names are
        // compared without regard to case, unlike the conversation names in StartConversation.
        bool bFound = !bDialogue || q_stricmp(Name.Get(), "NONE") == 0;
        for (s32 i = 0; i < Dialogue.GetCount() && !bFound; i++)
            bFound = q_stricmp(Dialogue[i].Get(), Name.Get()) == 0;
        return bFound;
    };
    for (size_t m = 0; m < m_Conversations.size(); m++)
    {
        const conversation& C = m_Conversations[m];
        // The name goes through q_printable because it is text from the level data on its way to
        // the log.
        const qstring Owner(qfs("conversation %d \"%s\"", static_cast<s32>(m), q_printable(C.Name.Get()).Get()).Get());
        for (size_t l = 0; l < C.Lines.size(); l++)
        {
            const conversation_line& L = C.Lines[l];
            Object(Owner, qfs("line %d's speaker", static_cast<s32>(l)).Get(), L.Speaker);
            if (!Known(L.DialogName))
                q_DebugMsg("ConversationMgr::OnImport: %s: line %d names dialogue \"%s\", which %s lacks\n",
                           Owner.Get(), static_cast<s32>(l), q_printable(L.DialogName.Get()).Get(), pPackage);
        }
        for (size_t k = 0; k < C.Cameras.size(); k++)
            Object(Owner, qfs("camera %d's path", static_cast<s32>(k)).Get(), C.Cameras[k].Path);
        for (size_t j = 0; j < C.Pops.size(); j++)
        {
            Object(Owner, qfs("pop %d's character", static_cast<s32>(j)).Get(), C.Pops[j].Character);
            Object(Owner, qfs("pop %d's volume", static_cast<s32>(j)).Get(), C.Pops[j].Volume);
            Object(Owner, qfs("pop %d's facing", static_cast<s32>(j)).Get(), C.Pops[j].Facing);
        }
        for (size_t i = 0; i < C.Anims.size(); i++)
            Object(Owner, qfs("animation %d's character", static_cast<s32>(i)).Get(), C.Anims[i].Character);
    }
    // Conversation lists hold conversation names and refer to no objects or dialogue, so only the
    // dialog lists are checked here.
    for (size_t m = 0; m < m_DialogLists.size(); m++)
    {
        const dialog_list& L = m_DialogLists[m];
        const qstring Owner(qfs("dialog list %d \"%s\"", static_cast<s32>(m), q_printable(L.Name.Get()).Get()).Get());
        Object(Owner, "its speaker", L.Speaker);
        for (size_t e = 0; e < L.Names.size(); e++)
            if (!Known(L.Names[e]))
                q_DebugMsg("ConversationMgr::OnImport: %s: entry %d names dialogue \"%s\", which %s lacks\n",
                           Owner.Get(), static_cast<s32>(e), q_printable(L.Names[e].Get()).Get(), pPackage);
    }
}

// Must be set before CheckReferences runs to have an effect on that load; passing null brings back
// the fallback to the editor's package.
void conversation_SetLevelPackages(conversation_packages_fn Fn) { s_ConvLevelPackages = Fn; }

//---------------------------------------------------------------------------- the dialogue package

const char* conversation_DialoguePackage(const char* pLevelName)
{
    // The level name must match exactly, including case and punctuation. The answer points to
    // static text and is an empty string for an unknown or null name, so callers test its first
    // character and not the pointer.
    static const char* const s_Packages[][2] = {
        {"Ch02_SpitSupper", "DX_CH02_PC.audiopkg"}, {"Ch02a_Cragpit", "DX_CH02a_PC.audiopkg"},
        {"Ch04: Upcliff", "DX_CH04_PC.audiopkg"},   {"Ch05_Glintfall", "DX_CH05_PC.audiopkg"},
        {"Ch06: Gloamwald", "DX_CH06_PC.audiopkg"}, {"Ch07_CasksAdrift", "DX_CH07_PC.audiopkg"},
        {"Ch09_Varnox", "DX_CH09_PC.audiopkg"},     {"Ch11_StormBreak", "DX_CH11_PC.audiopkg"},
    };
    for (const auto& P : s_Packages)
        if (pLevelName && q_strcmp(pLevelName, P[0]) == 0)
            return P[1];
    return "";
}

//---------------------------------------------------------------------------- properties

namespace
{
// Each value is a set of query kinds, with bit n standing for kind n. CONV_INDEX, for example, has
// bits 1 and 12 and so accepts a write of kind 1 or kind 12.
enum conv_set_kinds : u32
{
    CONV_INT = 1u << 1,
    CONV_FLOAT = 1u << 2,
    CONV_BOOL = 1u << 3,
    CONV_TEXT = (1u << 4) | (1u << 6) | (1u << 7) | (1u << 13),
    CONV_CHOICE_TEXT = (1u << 13) | (1u << 4),
    CONV_INDEX = (1u << 1) | (1u << 12),
    CONV_OBJECT = (1u << 15) | (1u << 16),
};

qbool conv_Accepts(const prop_query& Q, u32 Kinds)
{
    // Kind 0 marks an unanswered query and matches nothing. The upper limit keeps the shift within
    // the 32 bits of the mask, as a shift by 32 or more is undefined.
    return Q.Kind > 0 && Q.Kind < 32 && (Kinds & (1u << Q.Kind)) ? TRUE : FALSE;
}

// Matches a path of one or two indices ("...%d..." with a literal tail) and
// answers the tail after it; the indices must be written as digits.
qbool conv_Match(const char* pPath, const char* pHead, s32* pA, const char* pMid, s32* pB, const char** ppTail)
{
    // With head "Conversations\Conversation " and middle "\Dialog ", the path
    // "Conversations\Conversation 2\Dialog 7\Speaker" gives 2, 7 and the tail "\Speaker". A null
    // pMid asks for one index, and pB is then unused.
    const s32 nHead = static_cast<s32>(q_strlen(pHead));
    if (q_strncmp(pPath, pHead, nHead) != 0)
        return FALSE;
    const char* p = pPath + nHead;
    auto Number = [](const char*& q, s32* pOut) {
        if (*q < '0' || *q > '9')
            return false;
        s64 v = 0;
        while (*q >= '0' && *q <= '9')
        {
            v = v * 10 + (*q - '0');
            // Checked after each digit, so v is still small when it is multiplied again and long
            // runs of digits cannot overflow it. 2147483647 is accepted and 2147483648 is refused.
            if (v > 0x7FFFFFFF)
                return false;
            q++;
        }
        *pOut = static_cast<s32>(v);
        return true;
    };
    if (!Number(p, pA))
        return FALSE;
    if (pMid)
    {
        const s32 nMid = static_cast<s32>(q_strlen(pMid));
        if (q_strncmp(p, pMid, nMid) != 0)
            return FALSE;
        p += nMid;
        // A failure here comes after pA has been written, so the indices mean something only when
        // the whole match succeeds; ppTail is set only then.
        if (!Number(p, pB))
            return FALSE;
    }
    *ppTail = p;
    return TRUE;
}

// Gives null for an index outside the vector, which callers turn into a refused property. The
// pointer holds only until the vector is resized, so it is used within one request and not kept.
template <typename T> T* conv_At(std::vector<T>& V, s32 i)
{
    return i >= 0 && i < static_cast<s32>(V.size()) ? &V[static_cast<size_t>(i)] : nullptr;
}

// A count write: the list grows with New's copies or keeps its leading entries.
template <typename T> qbool conv_Resize(std::vector<T>& V, const prop_query& Q, const T& New)
{
    // Only kind 1 is taken for a count. A negative value or one above CONVERSATION_MAX_COUNT is
    // refused and leaves the list unchanged.
    if (Q.Kind != 1 || Q.Data.Int < 0 || Q.Data.Int > CONVERSATION_MAX_COUNT)
        return FALSE;
    // This may move or drop records while a conversation plays; playback copes because it looks
    // its conversation and line up by index at every step and checks the range.
    V.resize(static_cast<size_t>(Q.Data.Int), New);
    return TRUE;
}

// One field of a record, read or written by the same table row.
struct conv_field
{
    const char* pName;
    // The kind a read reports. It can differ from the kinds a write may use, which SetKinds lists.
    s32 GetKind; // 0: write only
    u32 SetKinds;
    enum
    {
        TEXT,
        INT,
        FLOAT,
        BOOL,
        GUID
    } Type;
    // Points into the live record and is cast according to Type without a check, so each row's
    // Type must match the member it addresses: TEXT for qstring, INT for s32, GUID for guid.
    void* pValue;
};

qbool conv_Set(const conv_field& F, const prop_query& Q)
{
    // The kind is tested before anything is assigned, so a refused write leaves the field as it
    // was. After that the field's Type, not the query's kind, selects the member of Data that is
    // read.
    if (!conv_Accepts(Q, F.SetKinds))
        return FALSE;
    switch (F.Type)
    {
    case conv_field::TEXT: *static_cast<qstring*>(F.pValue) = Q.Data.Text; break;
    case conv_field::INT: *static_cast<s32*>(F.pValue) = Q.Data.Int; break;
    case conv_field::FLOAT: *static_cast<f32*>(F.pValue) = Q.Data.Float; break;
    case conv_field::BOOL: *static_cast<qbool*>(F.pValue) = Q.Data.Bool ? TRUE : FALSE; break;
    case conv_field::GUID: *static_cast<guid*>(F.pValue) = Q.Data.Guid; break;
    }
    return TRUE;
}

void conv_Get(const conv_field& F, prop_query* pOut)
{
    switch (F.Type)
    {
    // SetText receives the kind itself, so this case returns at once; the others fall out of the
    // switch to have Kind set below.
    case conv_field::TEXT: pOut->SetText(F.GetKind, static_cast<qstring*>(F.pValue)->Get()); return;
    case conv_field::INT: pOut->Data.Int = *static_cast<s32*>(F.pValue); break;
    case conv_field::FLOAT: pOut->Data.Float = *static_cast<f32*>(F.pValue); break;
    case conv_field::BOOL: pOut->Data.Bool = *static_cast<qbool*>(F.pValue); break;
    case conv_field::GUID: pOut->Data.Guid = *static_cast<guid*>(F.pValue); break;
    }
    pOut->Kind = F.GetKind;
}

// Finds the tail's row; a write applies it, a read answers it.
qbool conv_Field(const conv_field* pFields, s32 Count, const char* pTail, const prop_query* pSet, prop_query* pGet)
{
    for (s32 i = 0; i < Count; i++)
    {
        // The whole tail must be equal, which keeps "\Animation" and "\Animation Name" apart.
        if (q_strcmp(pTail, pFields[i].pName) != 0)
            continue;
        if (pSet)
            return conv_Set(pFields[i], *pSet);
        // A row that can only be written refuses the read here and leaves pGet untouched.
        if (pFields[i].GetKind == 0)
            return FALSE;
        conv_Get(pFields[i], pGet);
        return TRUE;
    }
    return FALSE;
}

constexpr const char* CONV_PREFIX = "ConversationMgr\\";
} // namespace

// One walk serves both directions: pSet writes, pGet reads.
static qbool conv_Property(ConversationMgr& M, const char* pPath, const prop_query* pSet, prop_query* pGet,
                           qarray<qstring>& Choices, qbool& bChoicesLoaded)
{
    // Exactly one of pSet and pGet is expected to be non-null: wherever pSet is null, the code
    // below writes through pGet without testing it.
    const s32 nPrefix = static_cast<s32>(q_strlen(CONV_PREFIX));
    if (!pPath || q_strncmp(pPath, CONV_PREFIX, nPrefix) != 0)
        return FALSE;
    const char* p = pPath + nPrefix;
    const char* pTail = nullptr;
    s32 a = 0, b = 0;
    using F = conv_field;
    // Serves every count path: a write resizes the vector, filling new places with copies of New,
    // and a read answers its size.
    auto Count = [&](auto& V, const auto& New) -> qbool {
        if (pSet)
            return conv_Resize(V, *pSet, New);
        pGet->SetInt(static_cast<s32>(V.size()));
        return TRUE;
    };
    // A named list's entry count and entry texts; bMatched is cleared for any other tail.
    auto ListEntries = [&](std::vector<qstring>& Names, const char* pCountTail, const char* pEntryHead,
                           qbool& bMatched) -> qbool {
        // Separates two kinds of FALSE: with bMatched set, the path belonged to the entries but
        // was refused, and the caller stops; with it cleared, the caller tries its other tails.
        // pTail must already hold the tail of the list's own match.
        bMatched = TRUE;
        if (q_strcmp(pTail, pCountTail) == 0)
            return Count(Names, qstring("NONE"));
        const char* pEntry = nullptr;
        // The digits must end the path, so an entry number followed by more text is not taken for
        // an entry.
        if (conv_Match(pTail, pEntryHead, &b, nullptr, nullptr, &pEntry) && !pEntry[0])
        {
            qstring* pName = conv_At(Names, b);
            // The path has been used up by now, so the single row has an empty name and is looked
            // up with an empty tail. The row may be built around a null pName because it is used
            // only after the test below.
            const F Entry = {"", 13, CONV_CHOICE_TEXT, F::TEXT, pName};
            return pName ? conv_Field(&Entry, 1, "", pSet, pGet) : FALSE;
        }
        bMatched = FALSE;
        return FALSE;
    };

    //---------------------------------------------------------------- conversations
    if (q_strcmp(p, "Conversations\\ConversationCount") == 0)
        return Count(M.m_Conversations, conversation());
    // The order fixes the meaning of Sub below: 0 lines, 1 cameras, 2 pops, 3 animations. The
    // space at the end of each text keeps "\Dialog " from matching "\DialogCount".
    static const char* const s_Subs[4] = {"\\Dialog ", "\\Camera ", "\\Pop Position ", "\\Anim "};
    s32 Sub = -1;
    // Paths with two indices are tried before those with one. The shorter match further down would
    // also accept "Conversation 2\Dialog 7\Speaker", find no field for its tail and refuse it.
    for (s32 i = 0; i < 4 && Sub < 0; i++)
        if (conv_Match(p, "Conversations\\Conversation ", &a, s_Subs[i], &b, &pTail))
            Sub = i;
    if (Sub >= 0)
    {
        conversation* C = conv_At(M.m_Conversations, a);
        if (!C)
            return FALSE;
        if (Sub == 0)
        {
            conversation_line* L = conv_At(C->Lines, b);
            if (!L)
                return FALSE;
            if (q_strcmp(pTail, "\\Dialog") == 0)
            {
                // The line's sound chosen by index from the level's dialogue package.
                if (!pSet || !conv_Accepts(*pSet, CONV_INDEX))
                    return FALSE;
                // The choices are loaded on the first such write and then reused. If no package
                // could be loaded the flag stays FALSE, so the next write clears the list and
                // tries again.
                if (!bChoicesLoaded)
                {
                    Choices.Clear();
                    const char* pPackage = conversation_DialoguePackage(conversation_Env().GetLevelName());
                    if (pPackage[0] && conversation_Env().LoadDialoguePackage(pPackage, Choices))
                        bChoicesLoaded = TRUE;
                    // Added after the loaded identifiers, so their indices are not shifted and the
                    // last index stands for no dialogue. When nothing was loaded, "NONE" is index
                    // 0 and the only choice.
                    Choices.Append(qstring("NONE"));
                }
                const s32 i = pSet->Data.Int;
                if (i < 0 || i >= Choices.GetCount())
                    return FALSE;
                L->DialogName = Choices[i];
                return TRUE;
            }
            const F Fields[] = {{"\\Dialog Name", 13, CONV_CHOICE_TEXT, F::TEXT, &L->DialogName},
                                {"\\Speaker", 16, CONV_OBJECT, F::GUID, &L->Speaker},
                                {"\\Delay", 2, CONV_FLOAT, F::FLOAT, &L->Delay}};
            return conv_Field(Fields, 3, pTail, pSet, pGet);
        }
        // Cameras, pops and animations can be reached only while the conversation is of type 1,
        // the same condition under which the import reads them.
        if (C->Type != 1)
            return FALSE;
        if (Sub == 1)
        {
            conversation_camera* K = conv_At(C->Cameras, b);
            if (!K)
                return FALSE;
            // The rows point into this camera, so the table is built anew for each request. The
            // count passed to conv_Field must equal the number of rows.
            const F Fields[] = {{"\\Camera Path", 15, CONV_OBJECT, F::GUID, &K->Path},
                                {"\\Start Time", 2, CONV_FLOAT, F::FLOAT, &K->StartTime},
                                {"\\Time Ref ID", 1, CONV_INT, F::INT, &K->TimeRefId},
                                {"\\Looping", 3, CONV_BOOL, F::BOOL, &K->bLooping}};
            return conv_Field(Fields, 4, pTail, pSet, pGet);
        }
        if (Sub == 2)
        {
            conversation_pop* P = conv_At(C->Pops, b);
            if (!P)
                return FALSE;
            const F Fields[] = {{"\\Character", 16, CONV_OBJECT, F::GUID, &P->Character},
                                {"\\Volume", 15, CONV_OBJECT, F::GUID, &P->Volume},
                                {"\\Facing", 15, CONV_OBJECT, F::GUID, &P->Facing}};
            return conv_Field(Fields, 3, pTail, pSet, pGet);
        }
        conversation_anim* A = conv_At(C->Anims, b);
        if (!A)
            return FALSE;
        // "\Animation" has read kind 0, so the index can be written but not read back. Playback
        // uses AnimationName, which has its own row.
        const F Fields[] = {{"\\Character", 16, CONV_OBJECT, F::GUID, &A->Character},
                            {"\\Animation", 0, CONV_INDEX, F::INT, &A->Animation},
                            {"\\Animation Name", 13, CONV_CHOICE_TEXT, F::TEXT, &A->AnimationName},
                            {"\\Length", 2, CONV_FLOAT, F::FLOAT, &A->Length},
                            {"\\Start Time", 2, CONV_FLOAT, F::FLOAT, &A->StartTime},
                            {"\\Time Ref ID", 1, CONV_INT, F::INT, &A->TimeRefId}};
        return conv_Field(Fields, 6, pTail, pSet, pGet);
    }
    if (conv_Match(p, "Conversations\\Conversation ", &a, nullptr, nullptr, &pTail))
    {
        conversation* C = conv_At(M.m_Conversations, a);
        if (!C)
            return FALSE;
        if (q_strcmp(pTail, "\\DialogCount") == 0)
            return Count(C->Lines, conversation_line());
        if (q_strcmp(pTail, "\\Type") == 0)
        {
            // Changing the type leaves the staged vectors in place: they are out of reach while
            // the type is not 1 and return when it is set back. The comma expression assigns the
            // value and then yields TRUE.
            if (pSet)
                return conv_Accepts(*pSet, CONV_INDEX) ? (C->Type = pSet->Data.Int, TRUE) : FALSE;
            // Kind 12 is one of the two that CONV_INDEX accepts, so a value read here can be
            // written back unchanged.
            pGet->Kind = 12;
            pGet->Data.Int = C->Type;
            return TRUE;
        }
        const F Name = {"\\Name", 4, CONV_TEXT, F::TEXT, &C->Name};
        // FALSE can mean another tail or a refused name. A refused name falls through the tests
        // below, matches none of them and still ends as FALSE.
        if (conv_Field(&Name, 1, pTail, pSet, pGet))
            return TRUE;
        if (C->Type != 1)
            return FALSE;
        if (q_strcmp(pTail, "\\CameraInfos") == 0)
            return Count(C->Cameras, conversation_camera());
        if (q_strcmp(pTail, "\\Pop To Positions") == 0)
            return Count(C->Pops, conversation_pop());
        if (q_strcmp(pTail, "\\AnimInfos") == 0)
            return Count(C->Anims, conversation_anim());
        return FALSE;
    }

    //---------------------------------------------------------------- conversation lists
    if (q_strcmp(p, "ConversationLists\\ConversationListCount") == 0)
        return Count(M.m_ConversationLists, conversation_list());
    if (conv_Match(p, "ConversationLists\\ConversationList ", &a, nullptr, nullptr, &pTail))
    {
        conversation_list* L = conv_At(M.m_ConversationLists, a);
        if (!L)
            return FALSE;
        qbool bMatched = FALSE;
        // Tried before the choice by index: "\Conversation Name3" addresses the text of entry 3,
        // while "\Conversation 3" below selects a conversation for it.
        const qbool bDone = ListEntries(L->Names, "\\ConversationCount", "\\Conversation Name", bMatched);
        if (bMatched)
            return bDone;
        const char* pEntry = nullptr;
        if (conv_Match(pTail, "\\Conversation ", &b, nullptr, nullptr, &pEntry) && !pEntry[0])
        {
            // The entry takes the name of the conversation at the written index.
            qstring* pName = conv_At(L->Names, b);
            if (!pSet || !pName || !conv_Accepts(*pSet, CONV_INDEX))
                return FALSE;
            // The written number indexes the conversations, not this list. The entry receives the
            // name as text, so renaming or removing that conversation later does not change the
            // entry.
            const conversation* C = conv_At(M.m_Conversations, pSet->Data.Int);
            if (!C)
                return FALSE;
            *pName = C->Name;
            return TRUE;
        }
        const F Name = {"\\Name", 4, CONV_TEXT, F::TEXT, &L->Name};
        return conv_Field(&Name, 1, pTail, pSet, pGet);
    }

    //---------------------------------------------------------------- dialog lists
    if (q_strcmp(p, "DialogLists\\DialogListCount") == 0)
        return Count(M.m_DialogLists, dialog_list());
    if (conv_Match(p, "DialogLists\\DialogList ", &a, nullptr, nullptr, &pTail))
    {
        dialog_list* L = conv_At(M.m_DialogLists, a);
        if (!L)
            return FALSE;
        qbool bMatched = FALSE;
        // Dialog lists have entry texts and a count but no choice by index, so any other tail goes
        // straight to the two fields below.
        const qbool bDone = ListEntries(L->Names, "\\DialogCount", "\\Dialog Name", bMatched);
        if (bMatched)
            return bDone;
        // The speaker is reported here as kind 15 and for a conversation's line as kind 16;
        // CONV_OBJECT accepts both, so either can be written to the other.
        const F Fields[] = {{"\\Name", 4, CONV_TEXT, F::TEXT, &L->Name},
                            {"\\Speaker", 15, CONV_OBJECT, F::GUID, &L->Speaker}};
        return conv_Field(Fields, 2, pTail, pSet, pGet);
    }
    return FALSE;
}

qbool ConversationMgr::SetProperty(const char* pName, const prop_query& Query)
{
    // The choices and their loaded flag are private members, so they are passed by reference to
    // the free function, which can then keep them between calls.
    return conv_Property(*this, pName, &Query, nullptr, m_DialogChoices, m_bDialogChoicesLoaded);
}

qbool ConversationMgr::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut)
        return FALSE;
    *pOut = prop_query();
    // A failed lookup leaves a default query, so the caller sees kind 0 and nothing from an
    // earlier use of pOut.
    if (!conv_Property(*this, pName, nullptr, pOut, m_DialogChoices, m_bDialogChoicesLoaded))
        *pOut = prop_query();
    return pOut->Kind != 0 ? TRUE : FALSE;
}
