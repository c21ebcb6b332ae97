// bin_in: reader of binary field files (a string table, then headers with
// records of named, typed fields). Every count, size, index and offset is
// checked against the file. One reader belongs to one thread at a time.
//
// The typed getters are inline: a lookup of the field after the current one
// spelled as the file spells it (how object imports ask for their fields) is
// answered here, and with a literal name its comparison is one or two word
// compares; every other lookup, and every refusal, is the .cpp's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "q_bbox.h"
#include "q_color.h"
#include "q_math.h"
#include "q_quaternion.h"
#include "q_types.h"
#include "q_vector.h"

#if defined(__GNUC__)
#define BININ_INLINE inline __attribute__((always_inline))
#else
#define BININ_INLINE inline
#endif

struct Q_FILE;

constexpr u32 BINFIELD_MAGIC = 666;
constexpr u32 BINFIELD_MAGIC_SWAPPED = 0x9A020000;
constexpr s32 BININ_CACHE_SIZE = 65536;
constexpr s32 BININ_STRING_SIZE = 256; // bytes GetField delivers for an `s` letter

class bin_in
{
public:
    bin_in();
    ~bin_in();
    bin_in(const bin_in&) = delete;
    bin_in& operator=(const bin_in&) = delete;

    // False for a missing, empty or malformed file, or one that does not
    // start with 666 and 0 (the byte-swapped copy among them).
    bool OpenFile(const char* pFileName);
    void CloseFile();

    // Next header (by the previous header's next offset); false after the
    // last. A header whose count or name cannot be right is logged and read
    // as an empty table (no records), so the tables after it still load.
    bool ReadHeader();
    // Headers refused that way since the file was opened.
    s32 GetSkippedTables() const { return m_SkippedTables; }
    // A header or record of the file lay past its end (a cut file, or a
    // chain of headers that leaves it): what follows could not be read.
    bool IsCutShort() const { return m_bCutShort; }
    // The last refusal's text (without the file name), "" when none; kept
    // after CloseFile, as are the two counts above, until the next open.
    const char* GetLastError() const { return m_LastError; }
    // The file's name as the messages give it (from the last OpenFile).
    const char* GetFileName() const { return m_FileName; }
    // The record at the read position; false when it does not fit the file
    // or its fields do not tile it.
    BININ_INLINE bool ReadFields();
    bool SkipToNextHeader() { return true; }
    // The next header comes before any further record: where a record would
    // be read next lie only empty records (a writer closes a table's records
    // with one) and then the next header. So it is after a table's last
    // record, and after a record followed by tables of its own (which its
    // object's import reads). The read position stays.
    bool IsAtHeader();

    // Makes the field of that name ("name" or "name:letters", any case) the
    // current one, searching onwards from the current field.
    bool FindField(const char* pFieldText);
    // "name:letters", then one destination per letter: f32*, s32*, char*
    // of BININ_STRING_SIZE bytes (longer strings are cut), u32[2] for `g`
    // (low word, high word). False, with nothing delivered, when the field
    // is absent or its data is shorter than the letters ask, or (logged) a
    // float of it is not a finite number; so are the typed getters below.
    bool GetField(const char* pFieldText, ...);

    bool GetVector3(const char* pName, vector3& V);
    bool GetColor(const char* pName, qcolor& C);
    bool GetF32(const char* pName, f32& F);
    bool GetS32(const char* pName, s32& I);
    bool GetBool(const char* pName, qbool& B);
    // Copies at most MaxLen - 1 characters and a terminator.
    bool GetString(const char* pName, char* pStr, s32 MaxLen);
    bool GetBBox(const char* pName, bbox& B);
    bool GetRadian3(const char* pName, radian3& R);
    bool GetQuaternion(const char* pName, quaternion& Q);
    // High word in the upper 32 bits.
    bool GetGuid(const char* pName, u64& G);

    // Positioned reads through the cache, bounded by the file length.
    bool FileSeek(s32 Offset);
    bool FileRead(void* pDst, s32 Count);

    const char* GetHeaderName() const;
    s32 GetHeaderValue() const { return m_HeaderValue; }
    s32 GetFileLength() const { return m_Length; }
    s32 GetStringCount() const { return m_nStrings; }
    const char* GetTableString(s32 Index) const;

    // Fields of the current record, for tools that walk them all.
    s32 GetFieldCount() const { return m_nFields; }
    const char* GetFieldText(s32 Index) const;
    s32 GetFieldSize(s32 Index) const;
    const u8* GetFieldData(s32 Index) const;

private:
    struct field_ref
    {
        s32 Text; // string index
        s32 Size; // data size
        // The name's first 8 bytes, zero after its end (a name holds no
        // zero): a literal name of up to 8 bytes is compared with it at once.
        u64 Head;
        const field_ref* pNext; // the field after this one, cyclically
        s32 Offset;             // of the data in the record
        s32 NameLength;
        const char* pName; // the stored text, whose name is its first NameLength bytes
        s32 NameId;        // the text's name (see string_name)
    };
    // One field header of the layout: its 8 bytes (text index and size as
    // the file holds them) at At in the record.
    struct layout_check
    {
        s32 At;
        u64 Want;
    };
    // What lookups need of a string, in one place: where it starts, the
    // length of its name (the text up to ':'), the name's id (shared by the
    // strings of one name in any case) and its upper-case copy.
    struct string_name
    {
        s32 Offset; // in m_pStrings
        s32 Length;
        s32 Id;
        s32 Upper; // in m_pUpperNames
        u64 Head;  // the name's first 8 bytes, zero after its end
    };
    struct item;

    // The inline lookup: the data of the field after the current one when
    // pName spells its name as stored and it holds at least Bytes bytes (the
    // field then becomes the current one), else nullptr with nothing changed.
    BININ_INLINE const u8* NextSpelled(const char* pName, s32 Bytes);
    // A getter's lookup: the inline one, else the .cpp's; nullptr when the
    // field is missing or short.
    BININ_INLINE const u8* FieldData(const char* pName, s32 Bytes);
    // The same for n floats, nullptr too (with the message) when one of them
    // is not finite.
    BININ_INLINE const u8* FiniteData(const char* pName, s32 n);
    BININ_INLINE static bool Spelled(const field_ref& F, const char* pName);
    void MakeCurrent(s32 Field)
    {
        m_pCur = m_pFields + Field;
        m_pProbe = m_pCur->pNext;
    }
    // The current field's index, -1 when none.
    s32 CurField() const { return m_pCur ? static_cast<s32>(m_pCur - m_pFields) : -1; }
    static u32 Word(const u8* p)
    {
        u32 w;
        std::memcpy(&w, p, 4);
        if constexpr (std::endian::native == std::endian::big)
            w = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
        return w;
    }
    static f32 Float(const u8* p) { return std::bit_cast<f32>(Word(p)); }
    BININ_INLINE static bool AllFinite(const u8* p, s32 n);
    BININ_INLINE static s32 ZeroAt(const u8* p, s32 n);
    static u64 Head8(const u8* p)
    {
        u64 w;
        std::memcpy(&w, p, 8);
        return w;
    }
    BININ_INLINE static void CopyBytes(char* pDst, const u8* pSrc, s32 n);
    // The lookups and refusals the inline getters leave to the .cpp.
    const u8* FieldWords(const char* pFieldText, s32 Bytes);
    bool StringField(const char* pName, char* pStr, s32 MaxLen);

    bool Fail(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    bool SkipTable(u32 Next);
    bool FiniteFloats(const char* pFieldText, const u8* p, s32 n);
    bool Fetch(const char* pFieldText, const char* pLetters, item* pItems, s32 nItems);
    bool ReadU32(u32& Value);
    bool BuildNames();
    bool NameIs(s32 Text, const char* pFieldText) const;
    bool NameIsFolded(s32 Text, const char* pFieldText) const;
    s32 FindNameId(const char* pFieldText) const;
    bool Seek(const char* pFieldText);
    bool SeekOther(const char* pFieldText);
    bool SeekNameId(s32 Cur, s32 Id);
    void KeepRecord();
    BININ_INLINE bool SameLayout(const u8* pRecord) const;
    bool ReadRecord();
    bool KeepLayout(const u8* pRecord, s32 RecordSize, s32 nFields);
    void DropLayout();

    Q_FILE* m_pFile = nullptr;
    char m_FileName[1024] = {}; // parse_KeepPath: whole, or its start and its end
    s32 m_Length = 0;
    s32 m_Pos = 0;
    u8* m_pCache = nullptr;
    s32 m_CacheOffset = 0;
    s32 m_CacheValid = 0;
    s32 m_FilePos = -1; // where the file stands after the last refill, -1 unknown

    char* m_pStrings = nullptr; // the string block, zero-terminated
    s32* m_pStringOffsets = nullptr;
    s32 m_nStrings = 0;
    s32 m_FirstHeader = 0;
    s32 m_NextHeader = 0;

    s32 m_HeaderName = -1;
    s32 m_HeaderValue = 0;
    s32 m_SkippedTables = 0;
    s32 m_RecordAt = 0; // offset of the current record, for messages
    bool m_bCutShort = false;
    char m_LastError[300] = {};

    u8* m_pRecord = nullptr;
    s32 m_RecordAlloc = 0;
    // The current record's bytes: in the read cache while they lie there
    // whole, else in m_pRecord (KeepRecord moves them before a refill).
    const u8* m_pRecordData = nullptr;
    s32 m_RecordSize = 0;
    bool m_bRecordInCache = false;

    // Field names, read once per file: per string its name (the text up to
    // ':') in upper case, and a name id shared by the strings of one name;
    // a hash table of the names finds the id of a requested name.
    char* m_pUpperNames = nullptr;
    string_name* m_pNames = nullptr; // per string
    s32* m_pNameTable = nullptr; // open addressing: a string of each name, or -1
    s32 m_NameTableMask = 0;
    // The answer to a request for the first field's name right after
    // ReadFields: the next field of that name after the first, else the first.
    const field_ref* m_pFreshMatch = nullptr;
    field_ref* m_pFields = nullptr;
    // The size of the record whose fields m_pFields holds, -1 when none: a
    // record of that size whose field headers match it keeps the table. The
    // record buffer is never smaller than it.
    s32 m_LayoutSize = -1;
    // 8 + m_LayoutSize, or more than any read cache when there is no layout:
    // a record of the layout lies in the cache from At when At + this is at
    // most the bytes the cache holds.
    u64 m_LayoutSpan = BININ_NO_SPAN;
    s32 m_nLayoutFields = 0;
    // The layout's field headers, repeated from the first up to a multiple of 4.
    layout_check* m_pLayoutChecks = nullptr;
    const layout_check* m_pLayoutChecksEnd = nullptr;
    s32 m_nLayoutChecksAlloc = 0;
    s32 m_nFields = 0;
    s32 m_nFieldsAlloc = 0;
    const field_ref* m_pCur = nullptr; // the current field, nullptr when none
    // The field the inline lookup compares: the one after the current
    // field, or while the first field is current since ReadFields
    // m_pFreshMatch (of the first field's name, and the answer to a request
    // of that name); s_NoField, which no request matches, when the record
    // has no fields.
    const field_ref* m_pProbe = &s_NoField;
    static constexpr u64 BININ_NO_SPAN = 1ull << 40;
    static const field_ref s_NoField;
};

// The record at pRecord (of the size of the field table's record) has the
// field table's field headers, text index and size alike: their bytes are
// compared with the layout's, four a step, with one test at the end (records
// of a table mostly match).
BININ_INLINE bool bin_in::SameLayout(const u8* pRecord) const
{
    // A layout has a field, so a step of four at least (KeepLayout keeps none
    // without fields).
    const layout_check* p = m_pLayoutChecks;
    const layout_check* const pEnd = m_pLayoutChecksEnd;
    u64 Differ = 0;
    do
    {
        Differ |= (Head8(pRecord + p[0].At) ^ p[0].Want) | (Head8(pRecord + p[1].At) ^ p[1].Want) |
                  (Head8(pRecord + p[2].At) ^ p[2].Want) | (Head8(pRecord + p[3].At) ^ p[3].Want);
        p += 4;
    } while (p != pEnd);
    return Differ == 0;
}

// The usual record: its size and reserved word and all of its bytes in the
// read cache (one test: the position's distance into the cache, taken
// unsigned, and the layout's record span within the bytes it holds), and
// laid out as the record before it, whose field table it keeps. ReadRecord
// reads the others.
BININ_INLINE bool bin_in::ReadFields()
{
    const u64 At = static_cast<u32>(m_Pos - m_CacheOffset);
    if (At + m_LayoutSpan <= static_cast<u32>(m_CacheValid))
    {
        const u8* pHead = m_pCache + At;
        const s32 Size = m_LayoutSize;
        if (Word(pHead) == static_cast<u32>(Size) && SameLayout(pHead + 8))
        {
            m_RecordAt = m_Pos;
            m_Pos += 8 + Size;
            m_pRecordData = pHead + 8;
            m_RecordSize = Size;
            m_bRecordInCache = true;
            m_nFields = m_nLayoutFields;
            m_pCur = m_pFields;
            m_pProbe = m_pFreshMatch;
            return true;
        }
    }
    return ReadRecord();
}

// pName (up to ':' or its end) is field F's stored name byte for byte. A
// literal's name length is known here: the stored name is compared with it
// in words. Otherwise a request byte is read only when the one before it
// matched a stored byte (never zero), so no byte past its end is.
BININ_INLINE bool bin_in::Spelled(const field_ref& F, const char* pName)
{
#if defined(__GNUC__)
    if (__builtin_constant_p(__builtin_strcspn(pName, ":")))
    {
        const size_t n = __builtin_strcspn(pName, ":");
        if (n <= 8)
        {
            // The stored name's head, zero after its end, equals the
            // request's name so padded only when the lengths agree too (a
            // name holds no zero); past 8 bytes the stored name may go on.
            // Byte by byte into the word as memcpy lays them (which, of a
            // literal, the compiler folds into a constant).
            u64 Want = 0;
#if !defined(__clang__)
#pragma GCC unroll 8
#endif
            for (size_t i = 0; i < 8; ++i)
                if (i < n)
                    Want |= static_cast<u64>(static_cast<u8>(pName[i]))
                            << (std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i);
            return F.Head == Want && (n < 8 || F.NameLength == 8);
        }
        return F.NameLength == static_cast<s32>(n) && std::memcmp(F.pName, pName, n) == 0;
    }
#endif
    const char* pStored = F.pName;
    const s32 Length = F.NameLength;
    s32 n = 0;
    for (; n + 4 <= Length; n += 4)
        if (pName[n] != pStored[n] || pName[n + 1] != pStored[n + 1] || pName[n + 2] != pStored[n + 2] ||
            pName[n + 3] != pStored[n + 3])
            return false;
    for (; n < Length; ++n)
        if (pName[n] != pStored[n])
            return false;
    return pName[Length] == 0 || pName[Length] == ':';
}

BININ_INLINE const u8* bin_in::NextSpelled(const char* pName, s32 Bytes)
{
    const field_ref* pF = m_pProbe;
    if (!pName || !Spelled(*pF, pName) || pF->Size < Bytes)
        return nullptr;
    m_pCur = pF;
    m_pProbe = pF->pNext;
    return m_pRecordData + pF->Offset;
}

BININ_INLINE const u8* bin_in::FieldData(const char* pName, s32 Bytes)
{
    const u8* p = NextSpelled(pName, Bytes);
    return p ? p : FieldWords(pName, Bytes);
}

BININ_INLINE const u8* bin_in::FiniteData(const char* pName, s32 n)
{
    const u8* p = FieldData(pName, 4 * n);
    if (p && !AllFinite(p, n))
    {
        FiniteFloats(pName, p, n); // the message
        return nullptr;
    }
    return p;
}

// A float is not finite when its exponent bits are all set: adding one to
// the lowest of them then carries into the sign bit. Two floats a step.
BININ_INLINE bool bin_in::AllFinite(const u8* p, s32 n)
{
    u64 Carry = 0;
    s32 i = 0;
    if constexpr (std::endian::native == std::endian::little)
        for (; i + 2 <= n; i += 2)
            Carry |= (Head8(p + 4 * i) & 0x7F8000007F800000ull) + 0x0080000000800000ull;
    for (; i < n; ++i)
        Carry |= (Word(p + 4 * i) & 0x7F800000u) + 0x00800000u;
    return (Carry & 0x8000000080000000ull) == 0;
}

// The index of the first zero of the n bytes at p, -1 when none.
BININ_INLINE s32 bin_in::ZeroAt(const u8* p, s32 n)
{
    s32 i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
    {
        const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const u32 Zero = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, _mm_setzero_si128())));
        if (Zero)
            return i + std::countr_zero(Zero);
    }
#endif
    if constexpr (std::endian::native == std::endian::little)
    {
        for (; i + 8 <= n; i += 8)
        {
            u64 w;
            std::memcpy(&w, p + i, 8);
            // The lowest byte flagged is the first zero byte.
            const u64 Zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
            if (Zero)
                return i + std::countr_zero(Zero) / 8;
        }
    }
    for (; i < n; ++i)
        if (p[i] == 0)
            return i;
    return -1;
}

// n >= 1 bytes; the short lengths a name or label has by two overlapping
// moves instead of a library call.
BININ_INLINE void bin_in::CopyBytes(char* pDst, const u8* pSrc, s32 n)
{
    if (n >= 8)
    {
        if (n <= 16)
        {
            std::memcpy(pDst, pSrc, 8);
            std::memcpy(pDst + n - 8, pSrc + n - 8, 8);
        }
        else if (n <= 32)
        {
            std::memcpy(pDst, pSrc, 16);
            std::memcpy(pDst + n - 16, pSrc + n - 16, 16);
        }
        else
            std::memcpy(pDst, pSrc, static_cast<size_t>(n));
    }
    else if (n >= 4)
    {
        std::memcpy(pDst, pSrc, 4);
        std::memcpy(pDst + n - 4, pSrc + n - 4, 4);
    }
    else
    {
        pDst[0] = static_cast<char>(pSrc[0]);
        pDst[n / 2] = static_cast<char>(pSrc[n / 2]);
        pDst[n - 1] = static_cast<char>(pSrc[n - 1]);
    }
}

BININ_INLINE bool bin_in::GetVector3(const char* pName, vector3& V)
{
    const u8* p = FiniteData(pName, 3);
    if (!p)
        return false;
    V.x = Float(p);
    V.y = Float(p + 4);
    V.z = Float(p + 8);
    return true;
}

BININ_INLINE bool bin_in::GetColor(const char* pName, qcolor& C)
{
    const u8* p = FieldData(pName, 16);
    if (!p)
        return false;
    C.R = p[0];
    C.G = p[4];
    C.B = p[8];
    C.A = p[12];
    return true;
}

BININ_INLINE bool bin_in::GetF32(const char* pName, f32& F)
{
    const u8* p = FiniteData(pName, 1);
    if (!p)
        return false;
    F = Float(p);
    return true;
}

BININ_INLINE bool bin_in::GetS32(const char* pName, s32& I)
{
    const u8* p = FieldData(pName, 4);
    if (!p)
        return false;
    I = static_cast<s32>(Word(p));
    return true;
}

BININ_INLINE bool bin_in::GetBool(const char* pName, qbool& B)
{
    const u8* p = FieldData(pName, 4);
    if (!p)
        return false;
    B = static_cast<qbool>(Word(p));
    return true;
}

BININ_INLINE bool bin_in::GetString(const char* pName, char* pStr, s32 MaxLen)
{
    const field_ref* pF = m_pProbe;
    if (pName && pStr && MaxLen > 0 && Spelled(*pF, pName))
    {
        const u8* pData = m_pRecordData + pF->Offset;
        const s32 Found = ZeroAt(pData, pF->Size);
        if (Found >= 0 && Found < MaxLen)
        {
            m_pCur = pF;
            m_pProbe = pF->pNext;
            CopyBytes(pStr, pData, Found + 1);
            return true;
        }
    }
    return StringField(pName, pStr, MaxLen);
}

BININ_INLINE bool bin_in::GetBBox(const char* pName, bbox& B)
{
    const u8* p = FiniteData(pName, 6);
    if (!p)
        return false;
    B.Min.x = Float(p);
    B.Min.y = Float(p + 4);
    B.Min.z = Float(p + 8);
    B.Max.x = Float(p + 12);
    B.Max.y = Float(p + 16);
    B.Max.z = Float(p + 20);
    return true;
}

BININ_INLINE bool bin_in::GetRadian3(const char* pName, radian3& R)
{
    const u8* p = FiniteData(pName, 3);
    if (!p)
        return false;
    const f32 DegToRad = Q_PI / 180.0f;
    R.Pitch = Float(p) * DegToRad;
    R.Yaw = Float(p + 4) * DegToRad;
    R.Roll = Float(p + 8) * DegToRad;
    return true;
}

BININ_INLINE bool bin_in::GetQuaternion(const char* pName, quaternion& Q)
{
    const u8* p = FiniteData(pName, 4);
    if (!p)
        return false;
    Q.x = Float(p);
    Q.y = Float(p + 4);
    Q.z = Float(p + 8);
    Q.w = Float(p + 12);
    return true;
}

BININ_INLINE bool bin_in::GetGuid(const char* pName, u64& G)
{
    const u8* p = FieldData(pName, 8);
    if (!p)
        return false;
    if constexpr (std::endian::native == std::endian::little)
        G = std::rotl(Head8(p), 32); // the high word comes first
    else
        G = (static_cast<u64>(Word(p)) << 32) | Word(p + 4);
    return true;
}
