// Reader of typed text property files.
//
// Format (tokens as the tokenizer reads them, delimiters ":,[]{}()<>"):
//   [ Name ]            one record follows
//   [ Name : N ]        N records follow (any delimiter may close the count)
//   { Field:letters Field:letters ... }   letters f float, d integer,
//                                          s quoted string, g quoted GUID
//   then per record one value token per letter, fields in declared order.
// Limits: names and strings 255 characters (longer ones are cut and
// reported), 16 letters per field with at most 4 strings and 1 GUID (a
// declaration beyond them is refused). A GUID text is hexadecimal digits
// shifted in from the right, ':' skipped ("0000ABCD:00001234" high:low).
#include "Quendle/Auxiliary/Parsing/TextIn.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Quendle/Auxiliary/Parsing/parsing_local.h"
#include "Quendle/Auxiliary/Parsing/tokenizer_inline.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_quaternion.h"
#include "q_string.h"
#include "q_threads.h"
#include "q_vector.h"

namespace
{
const char TEXTIN_DELIMITERS[] = ":,[]{}()<>";

s32 textin_LetterCode(s32 c)
{
    switch (q_tolower(c))
    {
    case 'f': return TEXTIN_TYPE_FLOAT;
    case 'd': return TEXTIN_TYPE_INT;
    case 's': return TEXTIN_TYPE_STRING;
    case 'g': return TEXTIN_TYPE_GUID;
    default: return 0;
    }
}

const char textin_CodeLetter[] = " fdsg";

// A field's letters as one word: their count above bit 48, below it three
// bits per letter's code. Equal words, equal letters.
constexpr u64 textin_TypeSig(const u8* pCodes, s32 n)
{
    u64 Sig = static_cast<u64>(n) << 48;
    for (s32 i = 0; i < n; ++i)
        Sig |= static_cast<u64>(pCodes[i]) << (3 * i);
    return Sig;
}
} // namespace

text_in::text_in() = default;

text_in::~text_in()
{
    CloseFile();
}

bool text_in::ReportError(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(m_LastError, sizeof(m_LastError), pFormat, Args);
    va_end(Args);
    m_ErrorCount++;
    const char* pName = m_Tokenizer.GetFileName();
    q_DebugMsg("text_in: %s(%d): %s\n", pName[0] ? pName : "<memory>", m_Tokenizer.GetLine(), m_LastError);
    return false;
}

bool text_in::OpenFile(const char* pFileName)
{
    CloseFile();
    m_Tokenizer.SetDelimiters(TEXTIN_DELIMITERS);
    if (!m_Tokenizer.OpenFile(pFileName))
        return ReportError("Unable to open file");
    return true;
}

bool text_in::OpenFile(Q_FILE* pFile, const char* pName)
{
    CloseFile();
    m_Tokenizer.SetDelimiters(TEXTIN_DELIMITERS);
    const bool bOpen = m_Tokenizer.OpenFile(pFile, false);
    if (pName)
        m_Tokenizer.SetName(pName);
    if (!bOpen)
        return ReportError("Unable to open file");
    return true;
}

bool text_in::OpenMemory(const void* pData, s32 Size)
{
    CloseFile();
    m_Tokenizer.SetDelimiters(TEXTIN_DELIMITERS);
    if (!m_Tokenizer.OpenMemory(pData, Size))
        return ReportError("Unable to open file");
    return true;
}

void text_in::CloseFile()
{
    FreeSection();
    m_Tokenizer.CloseFile();
}

void text_in::FreeSection()
{
    parse_FreeArray(m_pFields, m_nFieldsAlloc);
    parse_FreeArray(m_pNames, m_nNamesAlloc);
    parse_FreeArray(m_pValues, m_nValuesAlloc);
    parse_FreeArray(m_pStrings, m_nStringsAlloc);
    parse_FreeArray(m_pCalls, m_nCallsAlloc);
    m_nFields = 0;
    m_nNamesUsed = 0;
    m_nStringSlots = 0;
    m_nCalls = 0;
    m_CallIndex = 0;
    m_RecordsRead = 0;
    m_HeaderName[0] = 0;
    m_HeaderCount = -1;
    m_RecordRoom = 0;
}

bool text_in::Rewind()
{
    FreeSection();
    m_Tokenizer.Rewind();
    return true;
}

s32 text_in::Stricmp(const char* pName, const char* pText, s32 Length) const
{
    for (s32 i = 0; i < Length; ++i)
    {
        s32 a = q_toupper(pName[i]);
        s32 b = q_toupper(pText[i]);
        if (a != b)
            return static_cast<s8>(a) - static_cast<s8>(b);
        if (a == 0)
            return 0;
    }
    return pName[Length] == 0 ? 0 : 1;
}

bool text_in::ReadHeader()
{
    m_HeaderName[0] = 0;
    m_HeaderCount = -1;
    m_RecordRoom = 0;
    m_RecordsRead = 0;
    m_CallIndex = 0;
    m_nCalls = 0;
    m_nFields = 0;
    m_nNamesUsed = 0;
    m_nStringSlots = 0;

    for (;;)
    {
        s32 Type = m_Tokenizer.Read();
        if (Type == TOKEN_EOF)
            return false;
        if (Type == TOKEN_DELIMITER && m_Tokenizer.GetTokenDelimiter() == '[')
            break;
    }

    if (m_Tokenizer.Read() != TOKEN_WORD)
        return ReportError("Expecting a string found something else");
    const char* pName = m_Tokenizer.GetTokenText();
    if (q_strlen(pName) > TEXTIN_MAX_NAME || (m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_CUT))
        ReportError("Section name longer than %d characters cut: %.40s...", TEXTIN_MAX_NAME, pName);
    q_strncpy(m_HeaderName, pName, TEXTIN_MAX_NAME);
    m_HeaderName[TEXTIN_MAX_NAME] = 0;

    if (m_Tokenizer.Read() != TOKEN_DELIMITER)
        return ReportError("Expecting a ] or : But found something else");
    char Delimiter = m_Tokenizer.GetTokenDelimiter();
    if (Delimiter == ':')
    {
        if (m_Tokenizer.Read() != TOKEN_NUMBER)
            return ReportError("After : specting an integer but found something else");
        s32 Count = m_Tokenizer.GetTokenInt();
        if (m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_RANGE)
            return ReportError("Section %s has a record count %s beyond the 32-bit integers", m_HeaderName,
                               q_printable(m_Tokenizer.GetTokenText()).Get());
        if (Count < 0)
            return ReportError("Section %s has a negative record count %d", m_HeaderName, Count);
        m_HeaderCount = Count;
        if (m_Tokenizer.Read() != TOKEN_DELIMITER)
            return ReportError("Expecting ] But stead found something else");
    }
    else if (Delimiter != ']')
        return ReportError("Expecting a ] or : But found %c", Delimiter);

    return ReadAllFields();
}

const char* text_in::DeclName(s32 Index) const
{
    return m_pNames + m_pFields[Index].Name;
}

bool text_in::ReadAllFields()
{
    m_nFields = 0;
    m_nNamesUsed = 0;
    m_nStringSlots = 0;
    if (m_Tokenizer.Read() != TOKEN_DELIMITER)
        return false;
    if (m_Tokenizer.GetTokenDelimiter() != '{')
        return ReportError("Puntuation missing. Expecting { found %c", m_Tokenizer.GetTokenDelimiter());
    if (m_HeaderCount == 0)
    {
        if (m_Tokenizer.Read() != TOKEN_DELIMITER || m_Tokenizer.GetTokenDelimiter() != '}')
            return ReportError("Puntuation missing. Expecting } found %c", m_Tokenizer.GetTokenDelimiter());
        return true;
    }

    for (;;)
    {
        s32 Type = m_Tokenizer.Read();
        if (Type == TOKEN_DELIMITER && m_Tokenizer.GetTokenDelimiter() == '}')
            return BoundRecordCount();
        if (Type != TOKEN_WORD)
            return ReportError("Expecting to read a string for the name of the field but found something else");

        if (!parse_GrowArray(m_pFields, m_nFieldsAlloc, m_nFields + 1, 32))
            return ReportError("Out of memory for %d field declarations", m_nFields + 1);
        field_decl& Decl = m_pFields[m_nFields];
        Decl = field_decl();
        const char* pName = m_Tokenizer.GetTokenText();
        s32 NameLen = q_strlen(pName);
        if (NameLen > TEXTIN_MAX_NAME || (m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_CUT))
        {
            ReportError("Field name longer than %d characters cut: %.40s...", TEXTIN_MAX_NAME, pName);
            NameLen = NameLen > TEXTIN_MAX_NAME ? TEXTIN_MAX_NAME : NameLen;
        }
        if (!parse_GrowArray(m_pNames, m_nNamesAlloc, m_nNamesUsed + NameLen + 1, 1024))
            return ReportError("Out of memory for the names of %d fields", m_nFields + 1);
        Decl.Name = m_nNamesUsed;
        q_memcpy(m_pNames + m_nNamesUsed, pName, static_cast<size_t>(NameLen));
        m_pNames[m_nNamesUsed + NameLen] = 0;
        m_nNamesUsed += NameLen + 1;
        const char* pDeclName = m_pNames + Decl.Name;

        Type = m_Tokenizer.Read();
        if (Type != TOKEN_DELIMITER)
            return ReportError("Puntuation missing. Expecting : found somthing else");
        if (m_Tokenizer.GetTokenDelimiter() != ':')
            return ReportError("Puntuation missing. Expecting : found %c", m_Tokenizer.GetTokenDelimiter());

        if (m_Tokenizer.Read() != TOKEN_WORD)
            return ReportError("Expecting the type of the field but found something else");
        const char* pTypes = m_Tokenizer.GetTokenText();
        s32 nLetters = q_strlen(pTypes);
        if (nLetters > TEXTIN_MAX_TYPES)
            return ReportError("Field %s has %d type letters; at most %d are allowed", pDeclName, nLetters,
                               TEXTIN_MAX_TYPES);
        s32 nStrings = 0, nGuids = 0;
        for (s32 i = 0; i < nLetters; ++i)
        {
            s32 Code = textin_LetterCode(pTypes[i]);
            if (Code == 0)
                return ReportError("Unkown type %c from %s field", pTypes[i], pDeclName);
            nStrings += Code == TEXTIN_TYPE_STRING;
            nGuids += Code == TEXTIN_TYPE_GUID;
            Decl.Types[i] = static_cast<u8>(Code);
        }
        if (nStrings > TEXTIN_MAX_STRINGS || nGuids > TEXTIN_MAX_GUIDS)
            return ReportError("Field %s has %d strings and %d GUIDs; at most %d and %d are allowed", pDeclName,
                               nStrings, nGuids, TEXTIN_MAX_STRINGS, TEXTIN_MAX_GUIDS);
        Decl.nTypes = nLetters;
        Decl.NameLen = NameLen;
        Decl.TypeSig = textin_TypeSig(Decl.Types, nLetters);
        Decl.FirstString = m_nStringSlots;
        m_nStringSlots += nStrings;
        m_nFields++;
    }
}

// The declared count comes from the data: every value of a record takes at
// least one byte of what is left, and a section without fields holds one
// empty record at most. A count beyond that is reported once; the count
// stays as declared (callers judge it) and GetRecordRoom gives what the data
// can hold, for callers that size tables by it.
bool text_in::BoundRecordCount()
{
    s64 Letters = 0;
    for (s32 i = 0; i < m_nFields; ++i)
        Letters += m_pFields[i].nTypes;
    const s64 Left = m_Tokenizer.GetSize() - m_Tokenizer.GetPos();
    const s64 Room = Letters > 0 ? Left / Letters : 1;
    m_RecordRoom = static_cast<s32>(Room < 0x7FFFFFFF ? Room : 0x7FFFFFFF);
    if (m_HeaderCount <= 1 || m_HeaderCount <= Room)
        return true;
    ReportError("Section %s declares %d records; its data holds at most %lld", m_HeaderName, m_HeaderCount,
                static_cast<long long>(Room));
    return true;
}

namespace
{
// The four bits a GUID text's character stands for: a character up to '9'
// counts from '0', any other from 'A' - 10 (so lower-case digits read as
// upper-case ones), modulo 16; ':' (marked 16) is skipped.
struct textin_nibbles
{
    u8 Of[256];
    constexpr textin_nibbles() : Of()
    {
        for (s32 c = 0; c < 256; ++c)
            Of[c] = static_cast<u8>(c == ':' ? 16 : c <= '9' ? (c - 48) & 0xF : (c - 55) & 0xF);
    }
};
constexpr textin_nibbles textin_Nibbles;

#if defined(__SSE2__)
// The written form of a GUID text, eight characters, ':' and eight more
// (Len 17): both words at once, each character's four bits as the table
// gives them (a character up to '9' its low four bits, any other its low
// four bits plus 9, which is counting from 'A' - 10 modulo 16), the first
// character's highest. False, with nothing set, for any other text.
inline bool textin_WrittenGuid(const char* pText, s32 Len, u32& Lo, u32& Hi)
{
    if (Len != 17 || pText[8] != ':')
        return false;
    // The high word's characters in the low half, the low word's above.
    const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pText)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pText + 9)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(':'))))
        return false;
    const __m128i Top = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i Above = _mm_cmpgt_epi8(_mm_xor_si128(v, Top), _mm_set1_epi8(static_cast<char>('9' ^ 0x80)));
    const __m128i Low = _mm_set1_epi8(0x0F);
    const __m128i n = _mm_and_si128(_mm_add_epi8(_mm_and_si128(v, Low), _mm_and_si128(Above, _mm_set1_epi8(9))), Low);
    // Pairs of characters to bytes (the first in the high four bits), then
    // the bytes of each word side by side.
    const __m128i Pairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(n, 4), _mm_srli_epi16(n, 8)), _mm_set1_epi16(0x00FF));
    const u64 Bytes = static_cast<u64>(_mm_cvtsi128_si64(_mm_packus_epi16(Pairs, Pairs)));
    Hi = __builtin_bswap32(static_cast<u32>(Bytes));
    Lo = __builtin_bswap32(static_cast<u32>(Bytes >> 32));
    return true;
}
#endif

// A GUID text of Len characters (no zero among them): its characters'
// nibbles shifted in from the right, ':' skipped. The written form, eight
// characters, ':' and eight more, at once.
PARSE_INLINE void textin_GuidValue(const char* pText, s32 Len, u32& Lo, u32& Hi)
{
#if defined(__SSE2__)
    if (textin_WrittenGuid(pText, Len, Lo, Hi))
        return;
#endif
    u64 Value = 0;
    const u8* p = reinterpret_cast<const u8*>(pText);
    for (s32 i = 0; i < Len; ++i)
    {
        const u32 Nibble = textin_Nibbles.Of[p[i]];
        if (Nibble < 16)
            Value = (Value << 4) | Nibble;
    }
    Lo = static_cast<u32>(Value);
    Hi = static_cast<u32>(Value >> 32);
}
} // namespace

bool text_in::ReadFields()
{
    m_CallIndex = 0;
    // A record of a section without fields reads nothing, so the section's
    // end comes after the one record it can hold, whatever its count says.
    if (m_nFields == 0 && m_RecordsRead >= 1)
        return false;
    if (m_nFields > 0 && !parse_GrowArray(m_pValues, m_nValuesAlloc, m_nFields, 1))
        return ReportError("Out of memory for %d field values", m_nFields);
    if (m_nStringSlots > 0 && !parse_GrowArray(m_pStrings, m_nStringsAlloc, m_nStringSlots, 1))
        return ReportError("Out of memory for %d string values", m_nStringSlots);
    if (!ReadRecordHeld() && !ReadRecordTokens())
        return false;
    m_RecordsRead++;
    m_CallIndex = 0;
    return true;
}

// The usual record in one pass over the bytes held in memory: each of its
// tokens (and each line comment before them) lies whole among them and has
// its letter's usual form (a number as tokenizer_UsualNumber reads it, a
// finite float for an `f`; a quoted string of at most 255 characters for an
// `s`, of at most the token text's for a `g`). Its values are stored as
// ReadRecordTokens stores them, and the tokenizer moves past the record
// (position and line). False at the first token of any other kind, with the
// tokenizer unmoved: ReadRecordTokens then reads the record from its start
// (its messages, other comments, limits and window loads are its own),
// writing every value this pass wrote.
PARSE_INLINE bool text_in::ReadRecordHeld()
{
    const u8* pEnd;
    const u8* const pFirst = m_Tokenizer.HeldBytes(pEnd);
    if (!pFirst)
        return false;
    const u8* const pClass = m_Tokenizer.GetNumberClasses();
    const u8* p = pFirst;
    s32 Lines = 0;
    for (s32 f = 0; f < m_nFields; ++f)
    {
        const field_decl& Decl = m_pFields[f];
        field_values& Val = m_pValues[f];
        Val.nF = Val.nD = Val.nS = Val.nG = 0;
        Val.bRefused = false;
        for (s32 l = 0; l < Decl.nTypes; ++l)
        {
            // Blanks, and line comments (a writer puts its column names in
            // one every so many lines) as the tokenizer skips them: to the
            // line feed, which counts.
            for (;;)
            {
                p = tokenizer_SkipBlankRun(p, pEnd, Lines);
                // As the tokenizer's in-memory reading: two bytes at least.
                if (pEnd - p < 2)
                    return false;
                if (p[0] != '/' || p[1] != '/')
                    break;
                const void* pFeed = std::memchr(p + 2, '\n', static_cast<size_t>(pEnd - p - 2));
                if (!pFeed)
                    return false;
                p = static_cast<const u8*>(pFeed) + 1;
                Lines++;
            }
            const u8 c = *p;
            const s32 Code = Decl.Types[l];
            if (Code == TEXTIN_TYPE_FLOAT || Code == TEXTIN_TYPE_INT)
            {
                if (pClass[c] != 1 || (c == '0' && p[1] == 'x'))
                    return false;
                f32 Float;
                s32 Int;
                bool bFloat;
                const u8* q = tokenizer_UsualNumber(p, pEnd, pClass, Float, Int, bFloat);
                if (!q)
                    return false;
                if (Code == TEXTIN_TYPE_FLOAT)
                {
                    if (!std::isfinite(Float))
                        return false;
                    Val.F[Val.nF++] = Float;
                }
                else
                    Val.D[Val.nD++] = Int;
                p = q;
                continue;
            }
            if (c != '"')
                return false;
            s32 Feeds = 0;
            const u8* pText = p + 1;
            const u8* pClose = tokenizer_FindQuote(pText, pEnd, Feeds);
            if (!pClose)
                return false;
            const s32 Len = static_cast<s32>(pClose - pText);
            if (Code == TEXTIN_TYPE_STRING)
            {
                if (Len > TEXTIN_MAX_STRING)
                    return false;
                string_slot& Slot = m_pStrings[Decl.FirstString + Val.nS++];
                // A short string moves in one fixed-size copy where the
                // bytes held reach that far (the slot holds more than 32).
                static_assert(sizeof(Slot.S) >= 32, "room for 32 bytes");
                if (Len <= 32 && pEnd - pText >= 32)
                    std::memcpy(Slot.S, pText, 32);
                else
                    std::memcpy(Slot.S, pText, static_cast<size_t>(Len));
                Slot.S[Len] = 0;
                Slot.Len = Len;
                Slot.bCut = false;
            }
            else if (Code == TEXTIN_TYPE_GUID)
            {
                if (Len > TOKENIZER_MAX_TOKEN)
                    return false;
                textin_GuidValue(reinterpret_cast<const char*>(pText), Len, Val.G[0], Val.G[1]);
                Val.nG++;
            }
            else
                return false;
            Lines += Feeds;
            p = pClose + 1;
        }
    }
    m_Tokenizer.TakeHeld(static_cast<s32>(p - pFirst), Lines);
    return true;
}

// A record token by token through the tokenizer: every form it reads, and
// the record's messages.
bool text_in::ReadRecordTokens()
{
    for (s32 f = 0; f < m_nFields; ++f)
    {
        const field_decl& Decl = m_pFields[f];
        field_values& Val = m_pValues[f];
        Val.nF = Val.nD = Val.nS = Val.nG = 0;
        Val.bRefused = false;
        for (s32 l = 0; l < Decl.nTypes; ++l)
        {
            // A number's value is all a record takes from it (its text is
            // printed only for a float that is not finite or a number beyond
            // the 32-bit integers, which a number read without its text
            // never is).
            s32 Type = m_Tokenizer.ReadValue();
            switch (Decl.Types[l])
            {
            case TEXTIN_TYPE_FLOAT:
                if (Type != TOKEN_NUMBER)
                    return ReportError("Expecting a FLOAT but found something else");
                Val.F[Val.nF++] = m_Tokenizer.GetTokenFloat();
                if (!std::isfinite(Val.F[Val.nF - 1]) && !Val.bRefused)
                {
                    // The getters leave the caller's default in place.
                    Val.bRefused = true;
                    ReportError("Record %d: field %s holds %s, not a finite number; it is not read",
                                m_RecordsRead + 1, DeclName(f), q_printable(m_Tokenizer.GetTokenText()).Get());
                }
                // A whole part beyond 32 bits wrapped: the float is not the text's value.
                else if ((m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_WRAPPED) && !Val.bRefused)
                {
                    Val.bRefused = true;
                    ReportError("Record %d: field %s holds %s, beyond the 32-bit integers; it is not read",
                                m_RecordsRead + 1, DeclName(f), q_printable(m_Tokenizer.GetTokenText()).Get());
                }
                break;
            case TEXTIN_TYPE_INT:
                if (Type != TOKEN_NUMBER)
                    return ReportError("Expecting a INTEGER but found something else");
                Val.D[Val.nD++] = m_Tokenizer.GetTokenInt();
                if (m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_RANGE)
                {
                    // Never delivered; kept saturated for the tools' listings, not wrapped.
                    Val.D[Val.nD - 1] = m_Tokenizer.GetTokenText()[0] == '-' ? static_cast<s32>(0x80000000u) : 0x7FFFFFFF;
                    if (Val.bRefused)
                        break;
                    Val.bRefused = true;
                    ReportError("Record %d: field %s holds %s, beyond the 32-bit integers; it is not read",
                                m_RecordsRead + 1, DeclName(f), q_printable(m_Tokenizer.GetTokenText()).Get());
                }
                break;
            case TEXTIN_TYPE_STRING:
            {
                if (Type != TOKEN_STRING)
                    return ReportError("Expecting a STRING but found something else");
                if (m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_UNTERMINATED)
                    return ReportError("The string of field %s is not closed before the end of the data", DeclName(f));
                const char* pText = m_Tokenizer.GetTokenText();
                string_slot& Slot = m_pStrings[Decl.FirstString + Val.nS++];
                s32 Len = m_Tokenizer.GetTokenLength();
                Slot.bCut = Len > TEXTIN_MAX_STRING || (m_Tokenizer.GetTokenFlags() & TOKEN_FLAG_CUT);
                if (Slot.bCut)
                    ReportError("The string of field %s is longer than %d characters and was cut", DeclName(f),
                                TEXTIN_MAX_STRING);
                if (Len > TEXTIN_MAX_STRING)
                    Len = TEXTIN_MAX_STRING;
                // The token text and the slot both hold more than 32 bytes:
                // a short string moves in one fixed-size copy.
                static_assert(TOKENIZER_MAX_TOKEN + 1 >= 32 && sizeof(Slot.S) >= 32, "room for 32 bytes");
                if (Len <= 32)
                    std::memcpy(Slot.S, pText, 32);
                else
                    std::memcpy(Slot.S, pText, static_cast<size_t>(Len));
                Slot.S[Len] = 0;
                Slot.Len = Len;
                break;
            }
            case TEXTIN_TYPE_GUID:
                if (Type != TOKEN_STRING)
                    return ReportError("Expecting a GUID but found something else");
                textin_GuidValue(m_Tokenizer.GetTokenText(), m_Tokenizer.GetTokenLength(), Val.G[0], Val.G[1]);
                Val.nG++;
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

bool text_in::SkipToNextHeader()
{
    s32 Count = m_HeaderCount < 0 ? 1 : m_HeaderCount;
    if (m_nFields == 0)
        return true;
    for (s32 i = 0; i < Count && !m_Tokenizer.IsEOF(); ++i)
        ReadFields();
    return true;
}

// Finds the declared field of a call. On the first record of a section the
// call is checked against the declaration and remembered under its call
// index; later records must repeat the same call (the same text object for
// GetField, the same characters for GetFieldAsString).
bool text_in::ResolveCall(const char* pFieldText, bool bByAddress, s32& FieldIndex)
{
    if (m_RecordsRead == 0 || !pFieldText)
        return false;

    if (m_RecordsRead > 1)
    {
        if (m_CallIndex >= m_nCalls)
            return false;
        const resolved_call& Call = m_pCalls[m_CallIndex];
        if (Call.Field < 0 || Call.Field >= m_nFields)
            return false;
        if (bByAddress)
        {
            if (Call.pText != pFieldText || !q_stristr(pFieldText, DeclName(Call.Field)))
                return false;
        }
        else if (q_strcmp(Call.Copy, pFieldText) != 0)
            return false;
        // The same text object may hold other letters now (a reused
        // temporary): the destinations must match the declared letters.
        const field_decl& Decl = m_pFields[Call.Field];
        const char* pColon = q_strchr(pFieldText, ':');
        if (!pColon || q_strlen(pColon + 1) != Decl.nTypes)
            return false;
        for (s32 i = 0; i < Decl.nTypes; ++i)
            if (textin_LetterCode(pColon[1 + i]) != Decl.Types[i])
                return false;
        FieldIndex = Call.Field;
        return true;
    }

    const char* pColon = q_strchr(pFieldText, ':');
    if (!pColon)
        return ReportError("User forgot to put the type in %s field", pFieldText);
    s32 NameLen = static_cast<s32>(pColon - pFieldText);
    s32 Index = -1;
    for (s32 i = 0; i < m_nFields; ++i)
    {
        if (Stricmp(DeclName(i), pFieldText, NameLen) == 0)
        {
            Index = i;
            break;
        }
    }
    if (Index < 0)
        return ReportError("The field %s was not found in the file", pFieldText);
    field_decl& Decl = m_pFields[Index];
    if (Decl.bResolved)
        return ReportError("User register the same type (%s) twice", pFieldText);
    Decl.bResolved = true;

    const char* pLetters = pColon + 1;
    s32 nGiven = q_strlen(pLetters);
    for (s32 i = 0; i < nGiven && i < Decl.nTypes; ++i)
    {
        s32 Code = textin_LetterCode(pLetters[i]);
        if (Code == 0)
            return ReportError("Unkown type %c from %s field", pLetters[i], pFieldText);
        if (Code != Decl.Types[i])
            return ReportError("For %s field the types don't match.", pFieldText);
    }
    if (nGiven != Decl.nTypes)
        return ReportError("For field %s the types are different from the user specify one.", pFieldText);

    if (q_strlen(pFieldText) >= static_cast<s32>(sizeof(resolved_call::Copy)))
        return ReportError("Field text %.40s... is too long", pFieldText);
    if (!parse_GrowArray(m_pCalls, m_nCallsAlloc, m_CallIndex + 1, 32))
        return ReportError("Out of memory for %d field calls", m_CallIndex + 1);
    resolved_call& Call = m_pCalls[m_CallIndex];
    Call.pText = pFieldText;
    q_strcpy(Call.Copy, pFieldText);
    Call.Field = Index;
    m_nCalls = m_CallIndex + 1;
    FieldIndex = Index;
    return true;
}

bool text_in::GetField(const char* pFieldText, ...)
{
    s32 Index;
    if (!ResolveCall(pFieldText, true, Index))
        return false;
    const field_decl& Decl = m_pFields[Index];
    const field_values& Val = m_pValues[Index];
    if (Val.bRefused)
    {
        m_CallIndex++;
        return false;
    }
    s32 iF = 0, iD = 0, iS = 0;
    va_list Args;
    va_start(Args, pFieldText);
    for (s32 l = 0; l < Decl.nTypes; ++l)
    {
        switch (Decl.Types[l])
        {
        case TEXTIN_TYPE_FLOAT: *va_arg(Args, f32*) = iF < Val.nF ? Val.F[iF] : 0.0f; iF++; break;
        case TEXTIN_TYPE_INT: *va_arg(Args, s32*) = iD < Val.nD ? Val.D[iD] : 0; iD++; break;
        case TEXTIN_TYPE_STRING:
            q_strcpy(va_arg(Args, char*), iS < Val.nS ? m_pStrings[Decl.FirstString + iS].S : "");
            iS++;
            break;
        case TEXTIN_TYPE_GUID:
        {
            u32* pWords = va_arg(Args, u32*);
            pWords[0] = Val.G[0];
            pWords[1] = Val.G[1];
            break;
        }
        default: break;
        }
    }
    va_end(Args);
    m_CallIndex++;
    return true;
}

bool text_in::GetFieldAsString(const char* pFieldText, ...)
{
    s32 Index;
    if (!ResolveCall(pFieldText, false, Index))
        return false;
    const field_decl& Decl = m_pFields[Index];
    const field_values& Val = m_pValues[Index];
    if (Val.bRefused)
    {
        m_CallIndex++;
        return false;
    }
    s32 iF = 0, iD = 0, iS = 0;
    va_list Args;
    va_start(Args, pFieldText);
    for (s32 l = 0; l < Decl.nTypes; ++l)
    {
        char* pDst = va_arg(Args, char*);
        const s32 Size = TEXTIN_MAX_STRING + 1;
        switch (Decl.Types[l])
        {
        case TEXTIN_TYPE_FLOAT: std::snprintf(pDst, Size, "%f", static_cast<f64>(iF < Val.nF ? Val.F[iF] : 0.0f)); iF++; break;
        case TEXTIN_TYPE_INT: std::snprintf(pDst, Size, "%d", iD < Val.nD ? Val.D[iD] : 0); iD++; break;
        case TEXTIN_TYPE_STRING:
            std::snprintf(pDst, Size, "%s", iS < Val.nS ? m_pStrings[Decl.FirstString + iS].S : "");
            iS++;
            break;
        case TEXTIN_TYPE_GUID: std::snprintf(pDst, Size, "%08X:%08X", Val.G[1], Val.G[0]); break;
        default: pDst[0] = 0; break;
        }
    }
    va_end(Args);
    m_CallIndex++;
    return true;
}

// The typed getters ask for "name:letters". On the first record of a
// section the text is formatted in the thread's scratch ring (the call is
// resolved with the reader's messages and remembered by the text's address).
// On later records the call is checked as GetField would check that text,
// without formatting it: the address it would get is the ring's top, and its
// characters are the name, ':' and the letters. Anything unusual (a name
// holding ':', a ring too full for the text) formats it as before.
s32 text_in::TypedCallChecked(const char* pName, const char* pLetters, s32 nLetters, const s32* pCodes)
{
    if (m_RecordsRead > 1 && pName)
    {
        const q_scratch_ring* pRing = q_GetScratchRing();
        const s32 Top = pRing->Top;
        const s32 Room = (pRing->Size - Top - 4) & ~3;
        s32 NameLen = 0;
        while (pName[NameLen] && pName[NameLen] != ':' && NameLen < TEXTIN_MAX_NAME)
            NameLen++;
        if (Top >= 0 && Room >= 4 && pName[NameLen] == 0 && NameLen + 1 + nLetters <= Room - 1)
        {
            const char* pAddress = reinterpret_cast<const char*>(pRing->pData + Top + 4);
            if (m_CallIndex >= m_nCalls)
                return -1;
            const resolved_call& Call = m_pCalls[m_CallIndex];
            if (Call.Field < 0 || Call.Field >= m_nFields || Call.pText != pAddress)
                return -1;
            // The remembered field's name must occur in the text; where the
            // text starts with it (the usual case) no search is needed.
            const char* pDecl = DeclName(Call.Field);
            s32 k = 0;
            while (k < NameLen && pDecl[k] &&
                   q_LowerCase[static_cast<u8>(pDecl[k])] == q_LowerCase[static_cast<u8>(pName[k])])
                k++;
            if (pDecl[k] != 0)
            {
                char Text[TEXTIN_MAX_NAME + 2 + TEXTIN_MAX_TYPES];
                q_memcpy(Text, pName, static_cast<size_t>(NameLen));
                Text[NameLen] = ':';
                q_memcpy(Text + NameLen + 1, pLetters, static_cast<size_t>(nLetters) + 1);
                if (!q_stristr(Text, pDecl))
                    return -1;
            }
            const field_decl& Decl = m_pFields[Call.Field];
            if (Decl.nTypes != nLetters)
                return -1;
            for (s32 i = 0; i < nLetters; ++i)
                if (pCodes[i] != Decl.Types[i])
                    return -1;
            return Call.Field;
        }
    }
    qfs Text("%s:%s", pName, pLetters);
    s32 Index;
    return ResolveCall(Text, true, Index) ? Index : -1;
}

s32 text_in::FindField(const char* pName) const
{
    if (!pName)
        return -1;
    for (s32 i = 0; i < m_nFields; ++i)
        if (q_stricmp(DeclName(i), pName) == 0)
            return i;
    return -1;
}

s32 text_in::GetFieldTypeCount(const char* pName) const
{
    s32 i = FindField(pName);
    return i < 0 ? -1 : m_pFields[i].nTypes;
}

bool text_in::GetFieldTypeStr(s32 Index, char* pBuffer) const
{
    if (Index < 0 || Index >= m_nFields)
        return false;
    const field_decl& Decl = m_pFields[Index];
    for (s32 i = 0; i < Decl.nTypes; ++i)
        pBuffer[i] = textin_CodeLetter[Decl.Types[i]];
    pBuffer[Decl.nTypes] = 0;
    return true;
}

bool text_in::GetFieldTypeStr(const char* pName, char* pBuffer) const
{
    return GetFieldTypeStr(FindField(pName), pBuffer);
}

const char* text_in::GetFieldName(s32 Index) const
{
    return Index >= 0 && Index < m_nFields ? DeclName(Index) : "";
}

s32 text_in::GetFieldType(s32 Index, s32 Letter) const
{
    if (Index < 0 || Index >= m_nFields || Letter < 0 || Letter >= m_pFields[Index].nTypes)
        return 0;
    return m_pFields[Index].Types[Letter];
}

f32 text_in::GetRecordF32(s32 Field, s32 n) const
{
    if (m_RecordsRead == 0 || Field < 0 || Field >= m_nFields || n < 0 || n >= m_pValues[Field].nF)
        return 0.0f;
    return m_pValues[Field].F[n];
}

s32 text_in::GetRecordS32(s32 Field, s32 n) const
{
    if (m_RecordsRead == 0 || Field < 0 || Field >= m_nFields || n < 0 || n >= m_pValues[Field].nD)
        return 0;
    return m_pValues[Field].D[n];
}

const char* text_in::GetRecordString(s32 Field, s32 n) const
{
    if (m_RecordsRead == 0 || Field < 0 || Field >= m_nFields || n < 0 || n >= m_pValues[Field].nS)
        return "";
    return m_pStrings[m_pFields[Field].FirstString + n].S;
}

u64 text_in::GetRecordGuid(s32 Field) const
{
    if (m_RecordsRead == 0 || Field < 0 || Field >= m_nFields || m_pValues[Field].nG == 0)
        return 0;
    return (static_cast<u64>(m_pValues[Field].G[1]) << 32) | m_pValues[Field].G[0];
}
