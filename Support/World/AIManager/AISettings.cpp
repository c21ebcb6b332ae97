// The table walk behind the AI types' level data and editor properties.
#include "Support/World/AIManager/AISettings.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"

#include <cstdio>

namespace
{
// Room for an expanded key of up to 95 characters and its terminator; ai_FormatKey cuts a longer
// one, which would then be looked up under the cut name.
constexpr s32 AISET_KEY_SIZE = 96;
constexpr s32 AISET_BIG_TEXT = BININ_STRING_SIZE; // the longest string the reader delivers

// Writes the decimal digits of a non-negative index; returns their count.
s32 aiset_Digits(char* pOut, s32 Index)
{
    // Ten digits are the most an s32 index can give. The output gets no terminator, so callers
    // must use the returned count.
    char Rev[12];
    s32 n = 0;
    u32 v = Index < 0 ? 0u : static_cast<u32>(Index);
    // The body runs before the test so that index 0 still yields the one digit "0".
    do
    {
        Rev[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    // The digits were produced lowest first: 407 is held as 7, 0, 4 and is written out reversed as
    // "407".
    for (s32 i = 0; i < n; i++)
        pOut[i] = Rev[n - 1 - i];
    return n;
}

// The path of a row: "<pBase><Index>\<name>".
void aiset_Path(char* pOut, s32 Size, const char* pBase, s32 Index, const char* pName)
{
    // The shape must match what ai_PathLeaf takes apart, or a listed property could not be set or
    // read back by its path. A path too long for the buffer is cut and still terminated.
    std::snprintf(pOut, static_cast<size_t>(Size), "%s%d\\%s", pBase, Index, pName);
}

// ListKind decides which other fields of the row are used: Choices for 12 and 13, Filter and
// Options for 15 and 16. A kind without a case adds nothing.
void aiset_AddEntry(prop_enum& List, const char* pPath, const ai_setting& R)
{
    switch (R.ListKind)
    {
    case 1:
        List.AddInt(pPath, R.Flags, 0, -1);
        break;
    case 2:
        List.AddFloat(pPath, R.Flags, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        break;
    case 3:
        List.AddBool(pPath, R.Flags);
        break;
    case 4:
        List.AddString(pPath, R.Flags);
        break;
    case 12:
        if (R.Choices)
            List.AddEnum(pPath, R.Choices(), R.Flags);
        break;
    case 13:
        if (R.Choices)
            List.AddEnumByName(pPath, R.Choices(), R.Flags);
        break;
    case 15:
        // Options is split into two arguments here, bit 0 and bit 1: the default 1 passes 1 and 0,
        // while 3 passes 1 and 1. Kind 16 below passes the bits whole.
        List.AddObjectRef(pPath, R.Filter, R.Options & 1u, R.Flags, (R.Options >> 1) & 1u);
        break;
    case 16:
        List.AddObjectRefByAttributes(pPath, static_cast<u32>(R.Filter), R.Options, R.Flags);
        break;
    default:
        break;
    }
}

// The first row with exactly this name wins. A null leaf finds nothing, so the result of
// ai_PathLeaf can be handed in unchecked.
const ai_setting* aiset_Find(const char* pLeaf, const ai_settings& S)
{
    for (s32 i = 0; pLeaf && i < S.Count; i++)
        if (S.pRows[i].pName && q_strcmp(pLeaf, S.pRows[i].pName) == 0)
            return &S.pRows[i];
    return nullptr;
}
// The first row of the tables named pLeaf, with its table's owner.
const ai_setting* aiset_FindIn(const char* pLeaf, std::initializer_list<ai_bound_settings> Tables, void** ppOwner)
{
    // Tables are searched in the order given, so a name in an earlier table hides the same name in
    // a later one. The owner is written on a match alone, because each table's accessors need
    // their own object.
    for (const ai_bound_settings& B : Tables)
        if (const ai_setting* pR = aiset_Find(pLeaf, B.Table))
        {
            *ppOwner = B.pOwner;
            return pR;
        }
    return nullptr;
}
} // namespace

// The first "%d" is replaced and a later one is copied as it stands: "Action%dSwitchGuid" with
// index 12 becomes "Action12SwitchGuid". A null key gives an empty string.
void ai_FormatKey(char* pOut, s32 Size, const char* pKey, s32 Index)
{
    if (!pOut || Size <= 0)
        return;
    s32 n = 0;
    bool bDone = false;
    for (const char* p = pKey ? pKey : ""; *p && n < Size - 1; p++)
    {
        if (!bDone && p[0] == '%' && p[1] == 'd')
        {
            char Digits[12];
            const s32 d = aiset_Digits(Digits, Index);
            for (s32 i = 0; i < d && n < Size - 1; i++)
                pOut[n++] = Digits[i];
            bDone = true;
            // Steps past the '%'; the loop's own increment then passes the 'd'.
            p++;
            continue;
        }
        pOut[n++] = *p;
    }
    pOut[n] = 0;
}

const char* ai_PathLeaf(const char* pPath, const char* pBase, s32 Index)
{
    if (!pPath || !pBase)
        return nullptr;
    const s32 n = q_strlen(pBase);
    if (q_strncmp(pPath, pBase, n) != 0)
        return nullptr;
    // The index is compared as text, digit by digit. A path that ends early fails here, since its
    // terminator equals no digit, and the walk goes no further.
    char Digits[12];
    const s32 d = aiset_Digits(Digits, Index);
    const char* p = pPath + n;
    for (s32 i = 0; i < d; i++, p++)
        if (*p != Digits[i])
            return nullptr;
    // The backslash must follow the digits at once, or index 1 would also claim the paths of index
    // 12. The result points into pPath and lives only as long as it does.
    return *p == '\\' ? p + 1 : nullptr;
}

namespace
{
// Each row with a level-data key: Visit(row, its key for the owner's index, its member).
template <class F> void aiset_ForEachKeyed(const ai_bound_settings& B, s32 Index, F Visit)
{
    const ai_settings& S = B.Table;
    for (s32 i = 0; i < S.Count; i++)
    {
        const ai_setting& R = S.pRows[i];
        if (!R.pKey)
            continue;
        // The key buffer belongs to one pass of the loop, so a visitor that wants to keep the key
        // must copy it.
        char Key[AISET_KEY_SIZE];
        ai_FormatKey(Key, sizeof(Key), R.pKey, Index);
        Visit(R, static_cast<const char*>(Key), R.Field(B.pOwner));
    }
}
} // namespace

void ai_ReadSettings(bin_in& In, s32 Index, const ai_bound_settings& B)
{
    aiset_ForEachKeyed(B, Index, [&In](const ai_setting& R, const char* Key, void* pField) {
        switch (R.Value)
        {
        case AISET_GUID:
        {
            // Read into a local so that the member changes only when the reader reports success.
            u64 G = 0;
            if (In.GetGuid(Key, G))
                *static_cast<guid*>(pField) = G;
            break;
        }
        case AISET_BOOL:
        {
            qbool b = FALSE;
            if (In.GetBool(Key, b))
                *static_cast<qbool*>(pField) = b ? TRUE : FALSE;
            break;
        }
        case AISET_BIT:
        case AISET_FLAG:
        {
            qbool b = FALSE;
            if (In.GetBool(Key, b))
            {
                u32& Word = *static_cast<u32*>(pField);
                // Sets or clears the row's own bits and leaves the rest of the word, which other
                // rows may share: with Size 4, true turns 3 into 7 and false turns 7 back into 3.
                Word = b ? (Word | R.Size) : (Word & ~R.Size);
            }
            break;
        }
        case AISET_INT:
        {
            // A count's range starts at 0 (the editor gives no other). One
            // below it, or one past the most its counter can reach, is kept
            // as written with a line: a counter never below 0 reaches a
            // negative count at once, as it does 0, and never one past its
            // most.
            s32& Value = *static_cast<s32*>(pField);
            if (!In.GetS32(Key, Value) || !(R.Role & AISET_COUNT))
                break;
            // With a most of 5, -2 gets the first message, 6 the second, and 5 none. A Size of 0
            // sets no upper limit, and the 0x7FFFFFFF test keeps the cast to s32 from turning
            // negative.
            if (Value < 0)
                q_DebugMsg("AIManager::OnImport: warning: %s %d is below 0; kept as written, it holds as 0 does\n", Key,
                           Value);
            else if (R.Size > 0 && R.Size <= 0x7FFFFFFFu && Value > static_cast<s32>(R.Size))
                q_DebugMsg("AIManager::OnImport: warning: %s %d is past the %d its counter reaches; kept as written, it "
                           "is never reached\n",
                           Key, Value, static_cast<s32>(R.Size));
            break;
        }
        case AISET_FLOAT:
        {
            // Finite but absurd times and distances are held where they are read.
            f32& Value = *static_cast<f32*>(pField);
            if (In.GetF32(Key, Value) && (Value > AISET_MAX_FLOAT || Value < -AISET_MAX_FLOAT))
            {
                // The sign is kept: 2.5e7 becomes 1.0e7 and -2.5e7 becomes -1.0e7.
                const f32 Held = Value > 0.0f ? AISET_MAX_FLOAT : -AISET_MAX_FLOAT;
                q_DebugMsg("AIManager::OnImport: warning: %s %s is out of range, held to %s\n", Key,
                           parse_Float(Value).Text, parse_Float(Held).Text);
                // Stored after the message, because Value is the member itself and the message
                // shows the number as it was read.
                Value = Held;
            }
            break;
        }
        case AISET_STRING:
        {
            // Bounded by the row's size: a longer text in the data is cut.
            char Text[AISET_BIG_TEXT];
            // A Size of 0, or one not below the buffer's, falls back to the whole buffer, so the
            // reader is never told of more room than Text has.
            const s32 Size = R.Size > 0 && R.Size < AISET_BIG_TEXT ? static_cast<s32>(R.Size) : AISET_BIG_TEXT;
            if (In.GetString(Key, Text, Size))
                *static_cast<qstring*>(pField) = Text;
            break;
        }
        default:
            break;
        }
    });
}

void ai_EnumerateSettings(prop_enum& List, const char* pBase, s32 Index, const ai_settings& S)
{
    for (s32 i = 0; i < S.Count; i++)
    {
        const ai_setting& R = S.pRows[i];
        // Rows without a list kind, such as those from ai_Unlisted and ai_WriteAlias, are left out
        // here, yet ai_SetSetting still finds them by name.
        if (!R.pName || !R.ListKind)
            continue;
        char Path[PROP_NAME_SIZE];
        aiset_Path(Path, sizeof(Path), pBase, Index, R.pName);
        aiset_AddEntry(List, Path, R);
    }
}

s32 ai_SetSetting(const char* pPath, const prop_query& Q, const char* pBase, s32 Index,
                  std::initializer_list<ai_bound_settings> Tables)
{
    void* pOwner = nullptr;
    const ai_setting* pR = aiset_FindIn(ai_PathLeaf(pPath, pBase, Index), Tables, &pOwner);
    if (!pR)
        return -1;
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. A row built with aiset_Kinds(15, 16) has the mask 0x18000, so kind 15
    // passes and kind 3 is refused.
    if (Q.Kind < 0 || Q.Kind > 31 || !(pR->Accepts & (1u << Q.Kind)))
        return 0;
    void* pField = pR->Field(pOwner);
    // Value picks the field of Q.Data to read, so a row's Accepts must admit only kinds that fill
    // that field.
    switch (pR->Value)
    {
    case AISET_GUID:
        *static_cast<guid*>(pField) = Q.Data.Guid;
        break;
    case AISET_BOOL:
        *static_cast<qbool*>(pField) = Q.Data.Bool ? TRUE : FALSE;
        break;
    case AISET_BIT:
    case AISET_FLAG:
    {
        u32& Word = *static_cast<u32*>(pField);
        Word = Q.Data.Bool ? (Word | pR->Size) : (Word & ~pR->Size);
        break;
    }
    // Stored as given: the messages about counts and the holding of floats belong to
    // ai_ReadSettings.
    case AISET_INT:
        *static_cast<s32*>(pField) = Q.Data.Int;
        break;
    case AISET_FLOAT:
        *static_cast<f32*>(pField) = Q.Data.Float;
        break;
    case AISET_STRING:
    {
        qstring& Text = *static_cast<qstring*>(pField);
        Text = Q.Data.Text;
        // A Size of 32 keeps 31 characters. A Size of 0 means no cut, and testing it first keeps
        // Size - 1 from wrapping.
        if (pR->Size > 0 && Text.GetLength() > static_cast<s32>(pR->Size) - 1)
            Text = Text.Left(static_cast<s32>(pR->Size) - 1);
        break;
    }
    default:
        return 0;
    }
    return 1;
}

qbool ai_GetSetting(prop_query* pOut, const char* pPath, const char* pBase, s32 Index,
                    std::initializer_list<ai_bound_settings> Tables)
{
    if (!pOut)
        return FALSE;
    // Set before the lookup so that each failing return below leaves the answer with no kind.
    pOut->Kind = PROP_TYPE_NONE;
    void* pOwner = nullptr;
    const ai_setting* pR = aiset_FindIn(ai_PathLeaf(pPath, pBase, Index), Tables, &pOwner);
    // The search has already stopped at the first row of that name, so a write alias gives no
    // answer even if a later row shares its name.
    if (!pR || !pR->AnswerKind)
        return FALSE;
    void* pField = pR->Field(pOwner);
    switch (pR->Value)
    {
    case AISET_GUID:
        pOut->SetGuid(*static_cast<guid*>(pField));
        break;
    case AISET_BOOL:
        pOut->SetBool(*static_cast<qbool*>(pField));
        break;
    case AISET_BIT:
        pOut->SetBool((*static_cast<u32*>(pField) & pR->Size) ? TRUE : FALSE);
        break;
    case AISET_FLAG:
        pOut->SetFlag((*static_cast<u32*>(pField) & pR->Size) ? TRUE : FALSE);
        break;
    case AISET_INT:
        pOut->SetInt(*static_cast<s32*>(pField));
        break;
    case AISET_FLOAT:
        pOut->SetFloat(*static_cast<f32*>(pField));
        break;
    case AISET_STRING:
        pOut->SetText(pR->AnswerKind, static_cast<qstring*>(pField)->Get());
        break;
    default:
        return FALSE;
    }
    // Written after the setter so that the row decides the kind: a choice index goes through
    // SetInt but is answered as 12.
    pOut->Kind = pR->AnswerKind;
    return TRUE;
}

namespace
{
// Whether a GUID row of the role satisfies the test.
template <class F> bool aiset_AnyGuid(const ai_bound_settings& B, u8 Role, F Test)
{
    for (s32 i = 0; i < B.Table.Count; i++)
    {
        const ai_setting& R = B.Table.pRows[i];
        // Value is tested before the cast, since the member is a guid only in such rows. One
        // shared bit between the two roles is enough.
        if (R.Value == AISET_GUID && (R.Role & Role) && Test(*static_cast<guid*>(R.Field(B.pOwner))))
            return true;
    }
    return false;
}
} // namespace

qbool ai_SettingsValid(const ai_bound_settings& S)
{
    // A table without required rows passes both checks and counts as valid.
    if (aiset_AnyGuid(S, AISET_REQUIRED, [](guid g) { return g == 0; }))
        return FALSE;
    // A required text is unset while it holds "NONE".
    for (s32 i = 0; i < S.Table.Count; i++)
    {
        const ai_setting& R = S.Table.pRows[i];
        // The comparison is exact, so an empty text or "none" counts as set.
        if (R.Value == AISET_STRING && (R.Role & AISET_REQUIRED) &&
            q_strcmp(static_cast<qstring*>(R.Field(S.pOwner))->Get(), "NONE") == 0)
            return FALSE;
    }
    return TRUE;
}

qbool ai_SettingsUseObject(const ai_bound_settings& S, guid G)
{
    return aiset_AnyGuid(S, AISET_USES_OBJECT, [G](guid g) { return g == G; }) ? TRUE : FALSE;
}

void ai_MissingReferences(const ai_bound_settings& B, s32 Index, s32 (*ObjectType)(guid),
                          const qarray<qstring>* pConversations, qarray<qstring>& Out)
{
    // Goes through the same keyed walk as reading, so the texts name the keys found in the level
    // data, and rows without a key are not checked.
    aiset_ForEachKeyed(B, Index, [&](const ai_setting& R, const char* Key, const void* pField) {
        if (R.Value == AISET_GUID && (R.Role & AISET_USES_OBJECT) && ObjectType)
        {
            const guid G = *static_cast<const guid*>(pField);
            // A guid of 0 is an unset reference rather than a missing object; whether it may stay
            // unset is for ai_SettingsValid to say.
            if (G != 0 && ObjectType(G) < 0)
                Out.Append(qstring(qfs("%s names object %08X_%08X, which the level lacks", Key, guid_Hi(G),
                                       guid_Lo(G))
                                       .Get()));
        }
        else if (R.Value == AISET_STRING && R.Choices && pConversations && &R.Choices() == pConversations)
        {
            // The row's list was matched by address, not by content, so Choices must return the
            // very array passed as pConversations for its text to be checked.
            const qstring& Name = *static_cast<const qstring*>(pField);
            bool bFound = false;
            // Case is ignored here, unlike in property names. With an empty list nothing matches,
            // so any text is reported, "NONE" included.
            for (s32 c = 0; c < pConversations->GetCount() && !bFound; c++)
                bFound = q_stricmp((*pConversations)[c].Get(), Name.Get()) == 0;
            if (!bFound)
                Out.Append(qstring(qfs("%s names conversation \"%s\", which the level lacks", Key,
                                       q_printable(Name.Get()).Get())
                                       .Get()));
        }
    });
}
