// text_in: reader of typed text property files (sections of a header, a typed
// field declaration and records, one value token per type letter). Built on
// the tokenizer; one reader belongs to one thread at a time.
//
// The typed getters are inline: a later record's call named as the field is
// declared, byte for byte, is answered here (with a literal name its
// comparison is one or two word compares); every other call, and every
// refusal, is the .cpp's.
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Quendle/Auxiliary/Parsing/tokenizer.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_math.h"
#include "q_quaternion.h"
#include "q_threads.h"
#include "q_types.h"
#include "q_vector.h"

#if defined(__GNUC__)
#define TEXTIN_INLINE inline __attribute__((always_inline))
#else
#define TEXTIN_INLINE inline
#endif

struct Q_FILE;

constexpr s32 TEXTIN_MAX_NAME = 255;    // characters of section and field names
constexpr s32 TEXTIN_MAX_STRING = 255;  // characters of a string value
constexpr s32 TEXTIN_MAX_TYPES = 16;    // type letters of one field
constexpr s32 TEXTIN_MAX_STRINGS = 4;   // `s` letters of one field
constexpr s32 TEXTIN_MAX_GUIDS = 1;     // `g` letters of one field

// Type codes of a declared field's letters.
enum
{
    TEXTIN_TYPE_FLOAT = 1,
    TEXTIN_TYPE_INT = 2,
    TEXTIN_TYPE_STRING = 3,
    TEXTIN_TYPE_GUID = 4,
};

class text_in
{
public:
    text_in();
    virtual ~text_in();
    text_in(const text_in&) = delete;
    text_in& operator=(const text_in&) = delete;

    // A named file, read through the tokenizer's 1 MB window.
    bool OpenFile(const char* pFileName);
    // The rest of an open file, read into memory at once (the caller keeps
    // the file); pName names it in the messages.
    bool OpenFile(Q_FILE* pFile, const char* pName = nullptr);
    // A copy of a block of text.
    bool OpenMemory(const void* pData, s32 Size);
    void CloseFile();

    // Next section header and its declaration block; false at the end.
    bool ReadHeader();
    bool ReadAllFields();
    // Next record of the current section.
    bool ReadFields();
    bool SkipToNextHeader();
    bool Rewind();

    // Values of one field of the current record. pFieldText is "name:letters";
    // one destination per letter: f32*, s32*, char* of at least 256 bytes,
    // or u32[2] (low word, high word) for a GUID. Every record of a section
    // must make the same calls in the same order. A field with a float that
    // is not a finite number, or a number beyond the 32-bit integers where an
    // integer is asked (or an integer text beyond them anywhere), was logged
    // when its record was read and is not delivered (false, the destinations
    // untouched; the typed getters below likewise): it is never wrapped. A
    // hexadecimal text of more than eight digits is read as its last 32 bits,
    // as the format defines.
    bool GetField(const char* pFieldText, ...);
    // The same with every value delivered as text into char buffers of at
    // least 256 bytes ("%f", "%d", strings as they are, GUIDs "%08X:%08X").
    bool GetFieldAsString(const char* pFieldText, ...);

    bool GetVector3(const char* pName, vector3& V);
    bool GetColor(const char* pName, qcolor& C);
    bool GetF32(const char* pName, f32& F);
    bool GetS32(const char* pName, s32& I);
    // Copies at most MaxLen - 1 characters and a terminator.
    bool GetString(const char* pName, char* pStr, s32 MaxLen = TEXTIN_MAX_STRING + 1);
    // True when the string the last GetString delivered was longer in the
    // file than 255 characters (the record kept only its start): a caller
    // for whom the start of a text means something else refuses it.
    bool WasLastStringCut() const { return m_bLastStringCut; }
    bool GetBBox(const char* pName, bbox& B);
    bool GetRadian3(const char* pName, radian3& R);
    bool GetQuaternion(const char* pName, quaternion& Q);
    bool GetBool(const char* pName, qbool& B);
    // High word in the upper 32 bits.
    bool GetGuid(const char* pName, u64& G);

    // Declared fields of the current section.
    s32 FindField(const char* pName) const;
    s32 GetFieldTypeCount(const char* pName) const;
    bool GetFieldTypeStr(s32 Index, char* pBuffer) const; // pBuffer: at least 17 bytes
    bool GetFieldTypeStr(const char* pName, char* pBuffer) const;
    s32 GetFieldCount() const { return m_nFields; }
    const char* GetFieldName(s32 Index) const;
    // Type code (TEXTIN_TYPE_*) of a declared field's letter, 0 outside.
    s32 GetFieldType(s32 Index, s32 Letter) const;

    // Raw values of the current record by declared field index and the n-th
    // value of that kind in the field (for tools that walk every field).
    f32 GetRecordF32(s32 Field, s32 n) const;
    s32 GetRecordS32(s32 Field, s32 n) const;
    const char* GetRecordString(s32 Field, s32 n) const;
    u64 GetRecordGuid(s32 Field) const;

    const char* GetHeaderName() const { return m_HeaderName; }
    s32 GetHeaderCount() const { return m_HeaderCount; }
    s32 GetRecordsRead() const { return m_RecordsRead; }
    // The most records the rest of the data can hold for the current section
    // (one for a section without fields): a bound for the declared count.
    s32 GetRecordRoom() const { return m_RecordRoom; }
    s32 GetLine() const { return m_Tokenizer.GetLine(); }
    // The file's name as the messages give it ("" for a block of memory).
    const char* GetFileName() const { return m_Tokenizer.GetFileName(); }

    // Every failure goes through here: the message is kept as the last error,
    // counted and sent to the debug output with the file and line. Returns
    // false. A tool may override it to print the messages itself.
    virtual bool ReportError(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    const char* GetLastError() const { return m_LastError; }
    s32 GetErrorCount() const { return m_ErrorCount; }

    // Compares a declared name with the first Length characters of a text,
    // without regard to case; 0 when equal.
    s32 Stricmp(const char* pName, const char* pText, s32 Length) const;

private:
    // Declarations and values stay small per field (names in one pool,
    // strings in slots only for the `s` letters declared), so a file that
    // declares many fields costs memory in proportion to its size.
    struct field_decl
    {
        s32 Name; // offset in the name pool
        s32 NameLen;
        bool bResolved;
        s32 nTypes;
        u8 Types[TEXTIN_MAX_TYPES];
        u64 TypeSig; // the letter count and codes in one word (RepeatSig)
        s32 FirstString; // its first string slot
    };
    struct field_values
    {
        f32 F[TEXTIN_MAX_TYPES];
        s32 D[TEXTIN_MAX_TYPES];
        u32 G[2];
        s32 nF, nD, nS, nG;
        bool bRefused; // a value of the field is no finite number or no 32-bit integer: not delivered
    };
    struct string_slot
    {
        char S[TEXTIN_MAX_STRING + 1];
        s32 Len;   // characters of S
        bool bCut; // the file's string was longer and only its start is kept
    };
    struct resolved_call
    {
        const char* pText; // the caller's field text, compared by address
        char Copy[TEXTIN_MAX_NAME + TEXTIN_MAX_TYPES + 2]; // its characters
        s32 Field;
    };

    // A field's letters as one word: their count above bit 48, below it
    // three bits per letter's code. Equal words, equal letters.
    static constexpr u64 RepeatSig(s32 Code, s32 n)
    {
        u64 Sig = static_cast<u64>(n) << 48;
        for (s32 i = 0; i < n; ++i)
            Sig |= static_cast<u64>(Code) << (3 * i);
        return Sig;
    }
    bool Spelled(const field_decl& Decl, const char* pName) const;
    s32 LaterCall(const char* pName, s32 nLetters, u64 Sig);
    s32 FloatCall(const char* pName, s32 n);
    s32 IntCall(const char* pName, s32 n);
    bool DeliverFloats(s32 Index, f32* pOut, s32 n);
    bool DeliverInts(s32 Index, s32* pOut, s32 n);
    static void FillString(char* pStr, const char* pText, s32 Len, s32 MaxLen);

    bool BoundRecordCount();
    bool ReadRecordHeld();
    bool ReadRecordTokens();
    // The declared field of a typed getter's call, or -1 (see TextIn.cpp):
    // any call LaterCall does not answer.
    s32 TypedCallChecked(const char* pName, const char* pLetters, s32 nLetters, const s32* pCodes);
    const char* DeclName(s32 Index) const;
    bool ResolveCall(const char* pFieldText, bool bByAddress, s32& FieldIndex);
    void FreeSection();
    void ResetTokenizer();

    tokenizer m_Tokenizer;
    char m_HeaderName[TEXTIN_MAX_NAME + 1] = {};
    s32 m_HeaderCount = -1;
    s32 m_RecordRoom = 0;
    s32 m_RecordsRead = 0;
    s32 m_CallIndex = 0;

    field_decl* m_pFields = nullptr;
    s32 m_nFields = 0;
    s32 m_nFieldsAlloc = 0;
    // Names of the declared fields, one after the other with their zeros.
    char* m_pNames = nullptr;
    s32 m_nNamesUsed = 0;
    s32 m_nNamesAlloc = 0;
    s32 m_nStringSlots = 0; // `s` letters declared in the section
    field_values* m_pValues = nullptr;
    s32 m_nValuesAlloc = 0;
    string_slot* m_pStrings = nullptr;
    s32 m_nStringsAlloc = 0;
    resolved_call* m_pCalls = nullptr;
    s32 m_nCalls = 0;
    s32 m_nCallsAlloc = 0;

    char m_LastError[512] = {};
    s32 m_ErrorCount = 0;
    bool m_bLastStringCut = false;
};

// pName is the declared field's name byte for byte. A literal's length is
// known here: the declared name is compared with it in words. Otherwise a
// byte of pName is read only when the one before it matched a declared byte
// (never zero), so none past its end is.
TEXTIN_INLINE bool text_in::Spelled(const field_decl& Decl, const char* pName) const
{
    const char* pDecl = m_pNames + Decl.Name;
#if defined(__GNUC__)
    if (__builtin_constant_p(__builtin_strlen(pName)))
    {
        const size_t n = __builtin_strlen(pName);
        return Decl.NameLen == static_cast<s32>(n) && std::memcmp(pDecl, pName, n) == 0;
    }
#endif
    const s32 Length = Decl.NameLen;
    for (s32 n = 0; n < Length; ++n)
        if (pName[n] != pDecl[n])
            return false;
    return pName[Length] == 0;
}

// The usual later call: the field remembered at this call index, of these
// letters, named as declared, and the text GetField would be given (the
// name, ':' and the letters, formatted in the thread's scratch ring) would
// lie at the remembered address. Its field, or -1 for any other call
// (TypedCallChecked then judges it); what this accepts TypedCallChecked
// accepts too.
TEXTIN_INLINE s32 text_in::LaterCall(const char* pName, s32 nLetters, u64 Sig)
{
    if (m_RecordsRead > 1 && pName && m_CallIndex < m_nCalls)
    {
        const resolved_call& Call = m_pCalls[m_CallIndex];
        const s32 Field = Call.Field;
        if (Field >= 0 && Field < m_nFields && m_pFields[Field].TypeSig == Sig && Spelled(m_pFields[Field], pName))
        {
            const s32 NameLen = m_pFields[Field].NameLen;
            const q_scratch_ring* pRing = q_GetScratchRing();
            const s32 Top = pRing->Top;
            const s32 Room = (pRing->Size - Top - 4) & ~3;
            if (Top >= 0 && Room >= 4 && NameLen + 1 + nLetters <= Room - 1 &&
                Call.pText == reinterpret_cast<const char*>(pRing->pData + Top + 4))
                return Field;
        }
    }
    return -1;
}

TEXTIN_INLINE s32 text_in::FloatCall(const char* pName, s32 n)
{
    static constexpr const char* pLetters[7] = {"", "f", "ff", "fff", "ffff", "fffff", "ffffff"};
    static constexpr s32 Codes[6] = {TEXTIN_TYPE_FLOAT, TEXTIN_TYPE_FLOAT, TEXTIN_TYPE_FLOAT,
                                     TEXTIN_TYPE_FLOAT, TEXTIN_TYPE_FLOAT, TEXTIN_TYPE_FLOAT};
    const s32 Index = LaterCall(pName, n, RepeatSig(TEXTIN_TYPE_FLOAT, n));
    return Index >= 0 ? Index : TypedCallChecked(pName, pLetters[n], n, Codes);
}

TEXTIN_INLINE s32 text_in::IntCall(const char* pName, s32 n)
{
    static constexpr const char* pLetters[5] = {"", "d", "dd", "ddd", "dddd"};
    static constexpr s32 Codes[4] = {TEXTIN_TYPE_INT, TEXTIN_TYPE_INT, TEXTIN_TYPE_INT, TEXTIN_TYPE_INT};
    const s32 Index = LaterCall(pName, n, RepeatSig(TEXTIN_TYPE_INT, n));
    return Index >= 0 ? Index : TypedCallChecked(pName, pLetters[n], n, Codes);
}

// The values of a resolved typed call, as GetField delivers them; false,
// with nothing delivered, when one of them is not a finite number.
TEXTIN_INLINE bool text_in::DeliverFloats(s32 Index, f32* pOut, s32 n)
{
    const field_values& Val = m_pValues[Index];
    m_CallIndex++;
    if (Val.bRefused)
        return false;
    for (s32 i = 0; i < n; ++i)
        pOut[i] = i < Val.nF ? Val.F[i] : 0.0f;
    return true;
}

// The same for integers; false, with nothing delivered, when one of them
// was no 32-bit integer.
TEXTIN_INLINE bool text_in::DeliverInts(s32 Index, s32* pOut, s32 n)
{
    const field_values& Val = m_pValues[Index];
    m_CallIndex++;
    if (Val.bRefused)
        return false;
    for (s32 i = 0; i < n; ++i)
        pOut[i] = i < Val.nD ? Val.D[i] : 0;
    return true;
}

// As q_strncpy fills MaxLen - 1 bytes and a zero: Len (below MaxLen)
// characters of pText (which holds at least 32 bytes), then zeros to the
// buffer's end. The usual buffer of 256 bytes and a short text take two
// masked 16-byte moves and stores of zeros.
TEXTIN_INLINE void text_in::FillString(char* pStr, const char* pText, s32 Len, s32 MaxLen)
{
#if defined(__SSE2__)
    if (MaxLen == TEXTIN_MAX_STRING + 1 && Len <= 32)
    {
        const __m128i Count = _mm_set1_epi8(static_cast<char>(Len));
        const __m128i First = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i Second = _mm_add_epi8(First, _mm_set1_epi8(16));
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pText)),
                                        _mm_cmpgt_epi8(Count, First));
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + 16)),
                                        _mm_cmpgt_epi8(Count, Second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pStr), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pStr + 16), b);
        // Written out: as a loop the compiler makes it a string store,
        // whose start costs more than these stores.
        static_assert(TEXTIN_MAX_STRING + 1 == 256, "the usual buffer in 16 pieces");
        const __m128i Zero = _mm_setzero_si128();
        __m128i* pOut = reinterpret_cast<__m128i*>(pStr);
        _mm_storeu_si128(pOut + 2, Zero);
        _mm_storeu_si128(pOut + 3, Zero);
        _mm_storeu_si128(pOut + 4, Zero);
        _mm_storeu_si128(pOut + 5, Zero);
        _mm_storeu_si128(pOut + 6, Zero);
        _mm_storeu_si128(pOut + 7, Zero);
        _mm_storeu_si128(pOut + 8, Zero);
        _mm_storeu_si128(pOut + 9, Zero);
        _mm_storeu_si128(pOut + 10, Zero);
        _mm_storeu_si128(pOut + 11, Zero);
        _mm_storeu_si128(pOut + 12, Zero);
        _mm_storeu_si128(pOut + 13, Zero);
        _mm_storeu_si128(pOut + 14, Zero);
        _mm_storeu_si128(pOut + 15, Zero);
        return;
    }
#endif
    if (Len > 0)
        std::memcpy(pStr, pText, static_cast<size_t>(Len));
    std::memset(pStr + Len, 0, static_cast<size_t>(MaxLen - Len));
}

TEXTIN_INLINE bool text_in::GetVector3(const char* pName, vector3& V)
{
    const s32 Index = FloatCall(pName, 3);
    f32 F[3];
    if (Index < 0 || !DeliverFloats(Index, F, 3))
        return false;
    V.x = F[0];
    V.y = F[1];
    V.z = F[2];
    return true;
}

TEXTIN_INLINE bool text_in::GetColor(const char* pName, qcolor& C)
{
    const s32 Index = IntCall(pName, 4);
    s32 D[4];
    if (Index < 0 || !DeliverInts(Index, D, 4))
        return false;
    C.R = static_cast<u8>(D[0]);
    C.G = static_cast<u8>(D[1]);
    C.B = static_cast<u8>(D[2]);
    C.A = static_cast<u8>(D[3]);
    return true;
}

TEXTIN_INLINE bool text_in::GetF32(const char* pName, f32& F)
{
    const s32 Index = FloatCall(pName, 1);
    return Index >= 0 && DeliverFloats(Index, &F, 1);
}

TEXTIN_INLINE bool text_in::GetS32(const char* pName, s32& I)
{
    const s32 Index = IntCall(pName, 1);
    return Index >= 0 && DeliverInts(Index, &I, 1);
}

TEXTIN_INLINE bool text_in::GetString(const char* pName, char* pStr, s32 MaxLen)
{
    static constexpr s32 Codes[1] = {TEXTIN_TYPE_STRING};
    s32 Index = LaterCall(pName, 1, RepeatSig(TEXTIN_TYPE_STRING, 1));
    if (Index < 0)
        Index = TypedCallChecked(pName, "s", 1, Codes);
    if (Index < 0)
        return false;
    const field_values& Val = m_pValues[Index];
    const string_slot* pSlot = Val.nS > 0 ? &m_pStrings[m_pFields[Index].FirstString] : nullptr;
    m_bLastStringCut = pSlot && pSlot->bCut;
    m_CallIndex++;
    if (MaxLen <= 0)
        return false;
    // The slot knows its length (no zero comes before it).
    static constexpr char Empty[32] = {};
    s32 Len = pSlot ? pSlot->Len : 0;
    if (Len > MaxLen - 1)
        Len = MaxLen - 1;
    FillString(pStr, pSlot ? pSlot->S : Empty, Len, MaxLen);
    return true;
}

TEXTIN_INLINE bool text_in::GetBBox(const char* pName, bbox& B)
{
    const s32 Index = FloatCall(pName, 6);
    f32 F[6];
    if (Index < 0 || !DeliverFloats(Index, F, 6))
        return false;
    B.Min.x = F[0];
    B.Min.y = F[1];
    B.Min.z = F[2];
    B.Max.x = F[3];
    B.Max.y = F[4];
    B.Max.z = F[5];
    return true;
}

TEXTIN_INLINE bool text_in::GetRadian3(const char* pName, radian3& R)
{
    const s32 Index = FloatCall(pName, 3);
    f32 F[3];
    if (Index < 0 || !DeliverFloats(Index, F, 3))
        return false;
    R.Pitch = F[0];
    R.Yaw = F[1];
    R.Roll = F[2];
    const f32 DegToRad = Q_PI / 180.0f;
    R.Pitch *= DegToRad;
    R.Yaw *= DegToRad;
    R.Roll *= DegToRad;
    return true;
}

TEXTIN_INLINE bool text_in::GetQuaternion(const char* pName, quaternion& Q)
{
    const s32 Index = FloatCall(pName, 4);
    f32 F[4];
    if (Index < 0 || !DeliverFloats(Index, F, 4))
        return false;
    Q.x = F[0];
    Q.y = F[1];
    Q.z = F[2];
    Q.w = F[3];
    return true;
}

TEXTIN_INLINE bool text_in::GetBool(const char* pName, qbool& B)
{
    const s32 Index = IntCall(pName, 1);
    s32 I;
    if (Index < 0 || !DeliverInts(Index, &I, 1))
        return false;
    B = I;
    return true;
}

TEXTIN_INLINE bool text_in::GetGuid(const char* pName, u64& G)
{
    static constexpr s32 Codes[1] = {TEXTIN_TYPE_GUID};
    s32 Index = LaterCall(pName, 1, RepeatSig(TEXTIN_TYPE_GUID, 1));
    if (Index < 0)
        Index = TypedCallChecked(pName, "g", 1, Codes);
    if (Index < 0)
        return false;
    const field_values& Val = m_pValues[Index];
    m_CallIndex++;
    G = (static_cast<u64>(Val.G[1]) << 32) | Val.G[0];
    return true;
}
