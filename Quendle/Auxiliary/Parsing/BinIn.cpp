// Reader of binary field files.
//
// Layout (little-endian 32-bit words, offsets from the start of the file):
//   0  magic 666 (the byte-swapped copy, 0x9A020000, is refused)
//   4  reserved 0
//   8  string count S
//   12 string block size B
//   16 S zero-terminated strings (header names and field texts "name:letters")
//   16 + B headers: name index, value (records announced), absolute offset of
//      the next header (0 for the last), reserved 0; then records: size (sum
//      over the fields of 8 + data size), reserved 0, then the fields: text
//      index, data size, data.
// Field data per letter: `d` s32, `f` f32, `g` high word then low word, `s`
// the characters, a zero and zero padding to (length + 36) & ~31 bytes.
// Records are read at the read position, which runs on across header blocks
// (a sub-list's header may sit between the records of another header).
//
// Field lookups: every string's name is upper-cased and given a name id once
// per file, and each record's fields carry their name ids (built as the
// record is read); a lookup compares the request with the field after the
// current one (fields asked for in stored order) and otherwise finds the
// request's name id and takes the record's first field of that id after the
// current one, cyclically. The header's inline getters and ReadFields answer
// the usual case themselves: the next field spelled as stored, and a record
// whole in the read cache laid out as the one before it.
//
// Checks: the string block and every header and record lie inside the file;
// string indices are below S; next-header offsets only move forward; a
// header's value is no more than the records that could follow it (a header
// that breaks this or names no string is skipped by its next-header offset:
// an empty table); fields tile their record exactly; field items lie inside
// their field; every float a getter delivers is a finite number (a field
// holding one is not delivered: the caller keeps its default).
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/parsing_local.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_fnv.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_quaternion.h"
#include "q_vector.h"

struct bin_in::item
{
    u32 W[2];
    const char* pS;
    s32 Len;
};

namespace
{
// Length of the name part of a field text (up to ':' or the end).
s32 binin_NameLength(const char* pText)
{
    s32 n = 0;
    while (pText[n] && pText[n] != ':')
        n++;
    return n;
}

u32 binin_NameHash(const char* pUpper, s32 Length)
{
    return q_Fnv1a32(pUpper, static_cast<size_t>(Length));
}

template <class T>
void binin_Free(T*& p)
{
    if (p)
        q_free(p);
    p = nullptr;
}

u32 binin_Word(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
} // namespace

// Never matched: its data size is below any a getter asks for, and its
// head is no literal name's.
const bin_in::field_ref bin_in::s_NoField = {-1, -1, ~0ull, nullptr, 0, 0, "", -1};

bin_in::bin_in() = default;

bin_in::~bin_in()
{
    CloseFile();
}

bool bin_in::Fail(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(m_LastError, sizeof(m_LastError), pFormat, Args);
    va_end(Args);
    q_DebugMsg("bin_in: %s: %s\n", m_FileName, m_LastError);
    return false;
}

void bin_in::CloseFile()
{
    if (m_pFile)
        q_fclose(m_pFile);
    m_pFile = nullptr;
    if (m_pCache)
        q_free(m_pCache);
    m_pCache = nullptr;
    if (m_pStrings)
        q_free(m_pStrings);
    m_pStrings = nullptr;
    if (m_pStringOffsets)
        q_free(m_pStringOffsets);
    m_pStringOffsets = nullptr;
    if (m_pRecord)
        q_free(m_pRecord);
    m_pRecord = nullptr;
    m_RecordAlloc = 0;
    m_pRecordData = nullptr;
    m_RecordSize = 0;
    m_bRecordInCache = false;
    binin_Free(m_pUpperNames);
    binin_Free(m_pNames);
    binin_Free(m_pNameTable);
    m_NameTableMask = 0;
    parse_FreeArray(m_pFields, m_nFieldsAlloc);
    parse_FreeArray(m_pLayoutChecks, m_nLayoutChecksAlloc);
    DropLayout();
    m_nFields = 0;
    m_pCur = nullptr;
    m_pProbe = &s_NoField;
    m_pFreshMatch = nullptr;
    m_nStrings = 0;
    m_Length = 0;
    m_Pos = 0;
    m_CacheOffset = 0;
    m_CacheValid = 0;
    m_FilePos = -1;
    m_FirstHeader = 0;
    m_NextHeader = 0;
    m_HeaderName = -1;
    m_HeaderValue = 0;
    m_RecordAt = 0;
}

bool bin_in::FileSeek(s32 Offset)
{
    if (Offset < 0 || Offset > m_Length)
        return false;
    m_Pos = Offset;
    return true;
}

bool bin_in::FileRead(void* pDst, s32 Count)
{
    u8* pOut = static_cast<u8*>(pDst);
    if (Count < 0 || !m_pFile || Count > m_Length - m_Pos)
    {
        if (Count > 0)
            q_memset(pOut, 0, static_cast<size_t>(Count));
        return false;
    }
    while (Count > 0)
    {
        if (m_Pos < m_CacheOffset || m_Pos >= m_CacheOffset + m_CacheValid)
        {
            KeepRecord();
            s32 Want = m_Length - m_Pos < BININ_CACHE_SIZE ? m_Length - m_Pos : BININ_CACHE_SIZE;
            s32 Got = 0;
            // Reading on from the last refill needs no seek.
            if (m_FilePos == m_Pos || q_fseek(m_pFile, m_Pos, Q_SEEK_SET) == 0)
                Got = q_fread(m_pCache, 1, Want, m_pFile);
            m_CacheOffset = m_Pos;
            m_CacheValid = Got > 0 ? Got : 0;
            m_FilePos = Got == Want ? m_Pos + Got : -1;
            if (m_CacheValid == 0)
            {
                q_memset(pOut, 0, static_cast<size_t>(Count));
                return Fail("read of %d bytes at %d failed", Count, m_Pos);
            }
        }
        s32 Avail = m_CacheOffset + m_CacheValid - m_Pos;
        s32 n = Avail < Count ? Avail : Count;
        q_memcpy(pOut, m_pCache + (m_Pos - m_CacheOffset), static_cast<size_t>(n));
        pOut += n;
        Count -= n;
        m_Pos += n;
    }
    return true;
}

bool bin_in::ReadU32(u32& Value)
{
    u8 b[4];
    bool bOk = FileRead(b, 4);
    Value = binin_Word(b);
    return bOk;
}

bool bin_in::IsAtHeader()
{
    if (!m_pFile || m_NextHeader <= 0 || m_NextHeader < m_Pos)
        return false;
    const s32 Keep = m_Pos;
    bool bHeader = true;
    while (bHeader && m_Pos < m_NextHeader)
    {
        u32 Size = 1;
        u32 Reserved = 0;
        bHeader = m_NextHeader - m_Pos >= 8 && ReadU32(Size) && ReadU32(Reserved) && Size == 0;
    }
    m_Pos = Keep;
    return bHeader;
}

bool bin_in::OpenFile(const char* pFileName)
{
    CloseFile();
    // What the last file said stays readable after it is closed; a new
    // open starts afresh.
    m_SkippedTables = 0;
    m_bCutShort = false;
    m_LastError[0] = 0;
    parse_KeepPath(m_FileName, static_cast<s32>(sizeof(m_FileName)), pFileName ? pFileName : "(NULL)");
    if (!pFileName)
        return false;
    m_pFile = q_fopen(pFileName, "rb");
    if (!m_pFile)
        return Fail("cannot open the file");
    m_Length = q_flength(m_pFile);
    m_pCache = static_cast<u8*>(q_malloc(BININ_CACHE_SIZE));
    if (!m_pCache)
    {
        CloseFile();
        return Fail("out of memory for the read cache");
    }
    if (m_Length < 16)
    {
        Fail("file of %d bytes is too short for a header", m_Length);
        CloseFile();
        return false;
    }
    u32 Magic, Reserved, Count, Size;
    ReadU32(Magic);
    ReadU32(Reserved);
    ReadU32(Count);
    ReadU32(Size);
    if (Magic != BINFIELD_MAGIC || Reserved != 0)
    {
        if (Magic == BINFIELD_MAGIC_SWAPPED)
            Fail("byte-swapped copy (magic 0x%08X); only the little-endian file is read", Magic);
        else
            Fail("bad magic 0x%08X / reserved word 0x%08X", Magic, Reserved);
        CloseFile();
        return false;
    }
    if (Size > static_cast<u32>(m_Length - 16) || Count > Size)
    {
        Fail("string table of %u strings in %u bytes does not fit %d bytes", Count, Size, m_Length);
        CloseFile();
        return false;
    }
    s32 B = static_cast<s32>(Size);
    m_nStrings = static_cast<s32>(Count);
    m_pStrings = static_cast<char*>(q_malloc(B + 1));
    m_pStringOffsets = static_cast<s32*>(q_malloc((m_nStrings > 0 ? m_nStrings : 1) * 4));
    if (!m_pStrings || !m_pStringOffsets)
    {
        Fail("out of memory for a string table of %d bytes", B);
        CloseFile();
        return false;
    }
    if (!FileRead(m_pStrings, B))
    {
        CloseFile();
        return false;
    }
    m_pStrings[B] = 0;
    s32 Offset = 0;
    for (s32 i = 0; i < m_nStrings; ++i)
    {
        const void* pZero = Offset < B ? q_memchr(m_pStrings + Offset, 0, static_cast<size_t>(B - Offset)) : nullptr;
        if (!pZero)
        {
            Fail("string %d of %d is not terminated inside the string block", i, m_nStrings);
            CloseFile();
            return false;
        }
        m_pStringOffsets[i] = Offset;
        Offset = static_cast<s32>(static_cast<const char*>(pZero) - m_pStrings) + 1;
    }
    if (!BuildNames())
    {
        Fail("out of memory for the names of %d strings", m_nStrings);
        CloseFile();
        return false;
    }
    m_FirstHeader = 16 + B;
    m_NextHeader = m_FirstHeader < m_Length ? m_FirstHeader : 0;
    m_Pos = m_FirstHeader;
    return true;
}

bool bin_in::BuildNames()
{
    const s32 n = m_nStrings > 0 ? m_nStrings : 1;
    s32 TableSize = 16;
    while (TableSize < 2 * n)
        TableSize *= 2;
    s32 Pool = 0;
    for (s32 i = 0; i < m_nStrings; ++i)
        Pool += binin_NameLength(m_pStrings + m_pStringOffsets[i]) + 1;
    m_pUpperNames = static_cast<char*>(q_malloc(Pool > 0 ? Pool : 1));
    m_pNames = static_cast<string_name*>(q_malloc(n * static_cast<s32>(sizeof(string_name))));
    m_pNameTable = static_cast<s32*>(q_malloc(TableSize * 4));
    if (!m_pUpperNames || !m_pNames || !m_pNameTable)
        return false;
    m_NameTableMask = TableSize - 1;
    for (s32 i = 0; i < TableSize; ++i)
        m_pNameTable[i] = -1;
    s32 At = 0, Ids = 0;
    for (s32 i = 0; i < m_nStrings; ++i)
    {
        const char* pText = m_pStrings + m_pStringOffsets[i];
        const s32 Length = binin_NameLength(pText);
        char* pUpper = m_pUpperNames + At;
        for (s32 k = 0; k < Length; ++k)
            pUpper[k] = static_cast<char>(q_toupper(pText[k]));
        pUpper[Length] = 0;
        string_name& Name = m_pNames[i];
        Name.Offset = m_pStringOffsets[i];
        Name.Length = Length;
        Name.Upper = At;
        Name.Head = 0;
        std::memcpy(&Name.Head, pText, static_cast<size_t>(Length < 8 ? Length : 8));
        At += Length + 1;
        // Strings of one name (any case, any letters) share an id.
        s32 Slot = static_cast<s32>(binin_NameHash(pUpper, Length)) & m_NameTableMask;
        while (m_pNameTable[Slot] >= 0 &&
               q_strcmp(m_pUpperNames + m_pNames[m_pNameTable[Slot]].Upper, pUpper) != 0)
            Slot = (Slot + 1) & m_NameTableMask;
        if (m_pNameTable[Slot] < 0)
        {
            m_pNameTable[Slot] = i;
            Name.Id = Ids++;
        }
        else
            Name.Id = m_pNames[m_pNameTable[Slot]].Id;
    }
    return true;
}

// The request's name (up to ':' or its end) equals string Text's name,
// without regard to case. Callers mostly spell a name as the file does: the
// stored text is compared byte for byte first (it holds no zero before the
// name's end, so the loop stops at the request's end), the rest without
// regard to case by NameIsFolded. Four bytes a step: a request byte is
// read only when the one before it matched, so no byte past its end is.
PARSE_INLINE bool bin_in::NameIs(s32 Text, const char* pFieldText) const
{
    const string_name& Name = m_pNames[Text];
    const char* pStored = m_pStrings + Name.Offset;
    const s32 Length = Name.Length;
    s32 n = 0;
    for (; n + 4 <= Length; n += 4)
        if (pFieldText[n] != pStored[n] || pFieldText[n + 1] != pStored[n + 1] ||
            pFieldText[n + 2] != pStored[n + 2] || pFieldText[n + 3] != pStored[n + 3])
            return NameIsFolded(Text, pFieldText);
    for (; n < Length; ++n)
        if (pFieldText[n] != pStored[n])
            return NameIsFolded(Text, pFieldText);
    return pFieldText[Length] == 0 || pFieldText[Length] == ':';
}

bool bin_in::NameIsFolded(s32 Text, const char* pFieldText) const
{
    const u8* pUpper = reinterpret_cast<const u8*>(m_pUpperNames + m_pNames[Text].Upper);
    const u8* pTable = q_UpperCase;
    for (s32 k = 0;; ++k)
    {
        const u8 c = static_cast<u8>(pFieldText[k]);
        if (pUpper[k] != pTable[c])
            return pUpper[k] == 0 && (c == ':' || c == 0);
        if (c == 0)
            return true;
        if (c == ':')
            return false; // the stored name goes on past the request's
    }
}

s32 bin_in::FindNameId(const char* pFieldText) const
{
    char Upper[256];
    s32 Length = 0;
    u32 h = Q_FNV1A32_START;
    for (; pFieldText[Length] && pFieldText[Length] != ':'; ++Length)
    {
        if (Length >= static_cast<s32>(sizeof(Upper)) - 1)
        {
            // Longer than any name kept in a table this size would be: walk
            // the strings instead.
            for (s32 i = 0; i < m_nStrings; ++i)
                if (NameIs(i, pFieldText))
                    return m_pNames[i].Id;
            return -1;
        }
        Upper[Length] = static_cast<char>(q_toupper(pFieldText[Length]));
        h = q_Fnv1a32Byte(h, static_cast<u8>(Upper[Length]));
    }
    Upper[Length] = 0;
    for (s32 Slot = static_cast<s32>(h) & m_NameTableMask; m_pNameTable[Slot] >= 0;
         Slot = (Slot + 1) & m_NameTableMask)
        if (q_strcmp(m_pUpperNames + m_pNames[m_pNameTable[Slot]].Upper, Upper) == 0)
            return m_pNames[m_pNameTable[Slot]].Id;
    return -1;
}

// The read cache is about to be refilled: a record that lies in it moves to
// the record buffer (which ReadFields sized for it).
void bin_in::KeepRecord()
{
    if (!m_bRecordInCache)
        return;
    if (m_RecordSize > 0)
        q_memcpy(m_pRecord, m_pRecordData, static_cast<size_t>(m_RecordSize));
    m_pRecordData = m_pRecord;
    m_bRecordInCache = false;
}

const char* bin_in::GetTableString(s32 Index) const
{
    if (Index < 0 || Index >= m_nStrings)
        return "";
    return m_pStrings + m_pStringOffsets[Index];
}

const char* bin_in::GetHeaderName() const
{
    return GetTableString(m_HeaderName);
}

bool bin_in::ReadHeader()
{
    if (!m_pFile || m_NextHeader == 0)
        return false;
    s32 At = m_NextHeader;
    m_NextHeader = 0;
    if (At < m_FirstHeader || At > m_Length - 16)
    {
        m_bCutShort = true;
        return Fail("header at %d lies outside the file's %d bytes", At, m_Length);
    }
    u32 Name, Value, Next, Reserved;
    m_HeaderName = -1;
    m_HeaderValue = 0;
    FileSeek(At);
    ReadU32(Name);
    ReadU32(Value);
    ReadU32(Next);
    ReadU32(Reserved);
    if (Next != 0 && (Next < static_cast<u32>(At + 16) || Next > static_cast<u32>(m_Length - 16)))
    {
        m_bCutShort = true;
        return Fail("header at %d has a next-header offset %u outside %d..%d", At, Next, At + 16, m_Length - 16);
    }
    m_NextHeader = static_cast<s32>(Next);
    m_Pos = At + 16;
    // A table whose name or count cannot be right is skipped by its own
    // next-header offset: it reads as an empty table, and the tables after
    // it are still read.
    const char* pSkipped = Next != 0 ? "; the table is skipped" : "";
    if (Name >= static_cast<u32>(m_nStrings))
    {
        Fail("header at %d names string %u of %d%s", At, Name, m_nStrings, pSkipped);
        return SkipTable(Next);
    }
    m_HeaderName = static_cast<s32>(Name);
    s32 Room = m_Length - (At + 16);
    if (static_cast<s32>(Value) < 0 || static_cast<s32>(Value) > Room / 8)
    {
        Fail("header at %d (\"%s\") announces %d records; %d bytes follow%s", At,
             q_printable(GetHeaderName()).Get(), static_cast<s32>(Value), Room, pSkipped);
        return SkipTable(Next);
    }
    m_HeaderValue = static_cast<s32>(Value);
    return true;
}

// The current header was refused: an empty, nameless table when a next
// header follows, else the end of the tables.
bool bin_in::SkipTable(u32 Next)
{
    m_HeaderValue = 0;
    m_SkippedTables++;
    if (Next == 0)
    {
        m_HeaderName = -1;
        return false;
    }
    return true;
}

// ReadFields' other cases: a record that is not whole in the read cache, a
// new layout, an empty record, a refusal.
bool bin_in::ReadRecord()
{
    m_nFields = 0;
    m_pCur = nullptr;
    m_pProbe = &s_NoField;
    m_bRecordInCache = false; // the last record is not read any more
    if (!m_pFile)
        return false;
    if (m_Pos > m_Length - 8)
    {
        m_bCutShort = true;
        return Fail("record at %d lies outside the file's %d bytes", m_Pos, m_Length);
    }
    s32 At = m_Pos;
    m_RecordAt = At;
    u32 Size;
    if (m_Pos >= m_CacheOffset && m_Pos + 8 <= m_CacheOffset + m_CacheValid)
    {
        // Size and reserved word straight from the cache.
        Size = binin_Word(m_pCache + (m_Pos - m_CacheOffset));
        m_Pos += 8;
    }
    else
    {
        u32 Reserved;
        ReadU32(Size);
        ReadU32(Reserved);
    }
    if (Size > static_cast<u32>(m_Length - m_Pos))
    {
        m_bCutShort = true;
        return Fail("record at %d of %u bytes runs past the file's %d bytes", At, Size, m_Length);
    }
    s32 RecordSize = static_cast<s32>(Size);
    if (RecordSize == 0)
    {
        // The record buffer stays: the layout's records still fit it.
        m_pRecordData = nullptr;
        m_RecordSize = 0;
        m_bRecordInCache = false;
        return true;
    }
    if (RecordSize > m_RecordAlloc)
    {
        s32 NewAlloc = RecordSize < 1024 ? 1024 : RecordSize;
        u8* pNew = static_cast<u8*>(q_realloc(m_pRecord, NewAlloc));
        if (!pNew || pNew == Q_EMPTY_BLOCK)
            return Fail("out of memory for a record of %d bytes", RecordSize);
        m_pRecord = pNew;
        m_RecordAlloc = NewAlloc;
    }
    m_RecordSize = RecordSize;
    if (m_Pos >= m_CacheOffset && m_Pos + RecordSize <= m_CacheOffset + m_CacheValid)
    {
        // The record lies in the cache whole: it is read there.
        m_pRecordData = m_pCache + (m_Pos - m_CacheOffset);
        m_bRecordInCache = true;
        m_Pos += RecordSize;
    }
    else
    {
        m_pRecordData = m_pRecord;
        m_bRecordInCache = false;
        if (!FileRead(m_pRecord, RecordSize))
            return false;
    }
    const u8* pRecord = m_pRecordData;

    // A record laid out as the one before it (the same field texts and
    // sizes in the same order, as the records of a table mostly are) has
    // the same field table: its headers are compared, not read again.
    if (RecordSize == m_LayoutSize && SameLayout(pRecord))
    {
        m_nFields = m_nLayoutFields;
        m_pCur = m_pFields;
        m_pProbe = m_pFreshMatch;
        return true;
    }
    DropLayout();

    // The members the loop reads, held apart from the field records it
    // writes (which the compiler could not otherwise tell apart).
    const u32 nStrings = static_cast<u32>(m_nStrings);
    const string_name* pNames = m_pNames;
    const char* pStrings = m_pStrings;
    field_ref* pFields = m_pFields;
    s32 nAlloc = m_nFieldsAlloc;
    s32 Offset = 0;
    s32 Count = 0;
    s32 FreshMatch = 0;
    while (Offset < RecordSize)
    {
        if (RecordSize - Offset < 8)
        {
            m_nFields = 0;
            return Fail("record at %d: %d stray bytes after its fields", At, RecordSize - Offset);
        }
        u32 Text = binin_Word(pRecord + Offset);
        u32 DataSize = binin_Word(pRecord + Offset + 4);
        if (Text >= nStrings)
        {
            m_nFields = 0;
            return Fail("record at %d: field names string %u of %d", At, Text, m_nStrings);
        }
        if (DataSize > static_cast<u32>(RecordSize - Offset - 8))
        {
            m_nFields = 0;
            return Fail("record at %d: field %s of %u bytes runs past the record", At,
                        q_printable(GetTableString(static_cast<s32>(Text))).Get(), DataSize);
        }
        if (Count + 1 > nAlloc)
        {
            if (!parse_GrowArray(m_pFields, m_nFieldsAlloc, Count + 1, 16))
            {
                m_nFields = 0;
                return Fail("out of memory for %d fields", Count + 1);
            }
            pFields = m_pFields;
            nAlloc = m_nFieldsAlloc;
        }
        field_ref& F = pFields[Count];
        F.Text = static_cast<s32>(Text);
        F.Size = static_cast<s32>(DataSize);
        F.Offset = Offset + 8;
        F.NameId = pNames[Text].Id;
        F.pName = pStrings + pNames[Text].Offset;
        F.NameLength = pNames[Text].Length;
        F.Head = pNames[Text].Head;
        if (FreshMatch == 0 && Count > 0 && F.NameId == pFields[0].NameId)
            FreshMatch = Count;
        Count++;
        Offset += 8 + static_cast<s32>(DataSize);
    }
    // The table stands: each field points at the one after it.
    for (s32 f = 0; f < Count; ++f)
        pFields[f].pNext = pFields + (f + 1 < Count ? f + 1 : 0);
    m_nFields = Count;
    m_pCur = Count > 0 ? pFields : nullptr;
    m_pFreshMatch = Count > 0 ? pFields + FreshMatch : nullptr;
    m_pProbe = Count > 0 ? m_pFreshMatch : &s_NoField;
    KeepLayout(pRecord, RecordSize, Count);
    return true;
}

// The record's field headers become the layout the next records are
// compared with (without one, when memory runs out, they are read field by
// field).
bool bin_in::KeepLayout(const u8* pRecord, s32 RecordSize, s32 nFields)
{
    const s32 nChecks = (nFields + 3) & ~3;
    if (nFields <= 0 || !parse_GrowArray(m_pLayoutChecks, m_nLayoutChecksAlloc, nChecks, 16))
        return false;
    for (s32 i = 0; i < nChecks; ++i)
    {
        layout_check& C = m_pLayoutChecks[i];
        C.At = m_pFields[i < nFields ? i : 0].Offset - 8;
        C.Want = Head8(pRecord + C.At);
    }
    m_pLayoutChecksEnd = m_pLayoutChecks + nChecks;
    m_nLayoutFields = nFields;
    m_LayoutSize = RecordSize;
    m_LayoutSpan = 8 + static_cast<u64>(RecordSize);
    return true;
}

void bin_in::DropLayout()
{
    m_LayoutSize = -1;
    m_LayoutSpan = BININ_NO_SPAN;
    m_nLayoutFields = 0;
    m_pLayoutChecksEnd = nullptr;
}

// The search is cyclic from the field after the current one, which is
// compared last; a record may hold a name twice.
bool bin_in::FindField(const char* pFieldText)
{
    return Seek(pFieldText);
}

// FindField's work: by the cyclic order, a match of the field after the
// current one is the answer (fields asked for in stored order); everything
// else is SeekOther's. (The getters' inline lookup has compared m_pProbe
// already, which right after ReadFields stands for the first field: a
// caller asking in stored order starts with it.)
PARSE_INLINE bool bin_in::Seek(const char* pFieldText)
{
    const s32 Cur = CurField();
    if (Cur < 0 || !pFieldText)
        return false;
    const s32 Next = Cur + 1 < m_nFields ? Cur + 1 : 0;
    if (NameIs(m_pFields[Next].Text, pFieldText))
    {
        MakeCurrent(Next);
        return true;
    }
    return SeekOther(pFieldText);
}

// The request's name id is taken from the current field when that one
// matches, else found by hashing; the record's name ids are then searched
// cyclically from the field after the current one.
bool bin_in::SeekOther(const char* pFieldText)
{
    const s32 Cur = CurField();
    const s32 Id = NameIs(m_pFields[Cur].Text, pFieldText) ? m_pFields[Cur].NameId : FindNameId(pFieldText);
    return Id >= 0 && SeekNameId(Cur, Id);
}

// The first field of name id Id after Cur, cyclically (Cur itself last).
inline bool bin_in::SeekNameId(s32 Cur, s32 Id)
{
    for (s32 f = Cur + 1; f < m_nFields; ++f)
        if (m_pFields[f].NameId == Id)
        {
            MakeCurrent(f);
            return true;
        }
    for (s32 f = 0; f <= Cur; ++f)
        if (m_pFields[f].NameId == Id)
        {
            MakeCurrent(f);
            return true;
        }
    return false;
}

// Finds the field and cuts its data into one item per letter; false when the
// field is absent or its data does not hold what the letters ask for.
bool bin_in::Fetch(const char* pFieldText, const char* pLetters, item* pItems, s32 nItems)
{
    if (!Seek(pFieldText))
        return false;
    const field_ref& F = *m_pCur;
    const u8* pData = m_pRecordData + F.Offset;
    s32 Offset = 0;
    for (s32 i = 0; i < nItems; ++i)
    {
        item& It = pItems[i];
        It.W[0] = It.W[1] = 0;
        It.pS = nullptr;
        It.Len = 0;
        switch (pLetters[i])
        {
        case 'd':
        case 'D':
        case 'f':
        case 'F':
            if (F.Size - Offset < 4)
                return Fail("field %s holds %d bytes; its letters ask for more", pFieldText, F.Size);
            It.W[0] = binin_Word(pData + Offset);
            Offset += 4;
            break;
        case 'g':
        case 'G':
            if (F.Size - Offset < 8)
                return Fail("field %s holds %d bytes; its letters ask for more", pFieldText, F.Size);
            It.W[0] = binin_Word(pData + Offset);     // high word
            It.W[1] = binin_Word(pData + Offset + 4); // low word
            Offset += 8;
            break;
        case 's':
        case 'S':
        {
            const void* pZero =
                Offset < F.Size ? q_memchr(pData + Offset, 0, static_cast<size_t>(F.Size - Offset)) : nullptr;
            if (!pZero)
                return Fail("field %s: string not terminated inside the field", pFieldText);
            It.pS = reinterpret_cast<const char*>(pData + Offset);
            It.Len = static_cast<s32>(static_cast<const u8*>(pZero) - (pData + Offset));
            Offset += (It.Len + 36) & ~31;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The data of the field when it holds at least Bytes bytes of `d`, `f` or
// `g` words (what Fetch checks for such letters, with the same message).
const u8* bin_in::FieldWords(const char* pFieldText, s32 Bytes)
{
    if (!Seek(pFieldText))
        return nullptr;
    const field_ref& F = *m_pCur;
    if (F.Size < Bytes)
    {
        // Fetch's message names the first letter that does not fit.
        Fail("field %s holds %d bytes; its letters ask for more", pFieldText, F.Size);
        return nullptr;
    }
    return m_pRecordData + F.Offset;
}

// The n floats at p are finite numbers; otherwise one line names the file,
// the record and the field, and the field is not delivered.
bool bin_in::FiniteFloats(const char* pFieldText, const u8* p, s32 n)
{
    for (s32 i = 0; i < n; ++i)
    {
        const u32 w = binin_Word(p + 4 * i);
        f32 f;
        std::memcpy(&f, &w, 4);
        if (!std::isfinite(f))
            return Fail("record at %d: field %s holds a value that is not a finite number (0x%08X); it is not read",
                        m_RecordAt, pFieldText, w);
    }
    return true;
}

bool bin_in::GetField(const char* pFieldText, ...)
{
    const char* pColon = pFieldText ? q_strchr(pFieldText, ':') : nullptr;
    if (!pColon)
        return Fail("GetField: field text %s has no ':' and type letters", pFieldText ? pFieldText : "(NULL)");
    const char* pLetters = pColon + 1;
    s32 n = q_strlen(pLetters);
    if (n > 64)
        return Fail("GetField: field text %s has more than 64 letters", pFieldText);
    item Items[64];
    if (!Fetch(pFieldText, pLetters, Items, n))
        return false;
    for (s32 i = 0; i < n; ++i)
    {
        if (q_tolower(pLetters[i]) != 'f')
            continue;
        // Items hold the word as read; FiniteFloats takes its file bytes.
        const u32 w = Items[i].W[0];
        const u8 Word[4] = {static_cast<u8>(w), static_cast<u8>(w >> 8), static_cast<u8>(w >> 16),
                            static_cast<u8>(w >> 24)};
        if (!FiniteFloats(pFieldText, Word, 1))
            return false;
    }
    va_list Args;
    va_start(Args, pFieldText);
    for (s32 i = 0; i < n; ++i)
    {
        switch (q_tolower(pLetters[i]))
        {
        case 'd': *va_arg(Args, s32*) = static_cast<s32>(Items[i].W[0]); break;
        case 'f':
        {
            f32 F;
            std::memcpy(&F, &Items[i].W[0], 4);
            *va_arg(Args, f32*) = F;
            break;
        }
        case 'g':
        {
            u32* pWords = va_arg(Args, u32*);
            pWords[0] = Items[i].W[1];
            pWords[1] = Items[i].W[0];
            break;
        }
        case 's':
        {
            char* pDst = va_arg(Args, char*);
            s32 Len = Items[i].Len;
            if (Len > BININ_STRING_SIZE - 1)
            {
                Fail("GetField: string of %s cut from %d to %d characters", pFieldText, Len, BININ_STRING_SIZE - 1);
                Len = BININ_STRING_SIZE - 1;
            }
            q_memcpy(pDst, Items[i].pS, static_cast<size_t>(Len));
            pDst[Len] = 0;
            break;
        }
        default: break;
        }
    }
    va_end(Args);
    return true;
}

// The inline GetString's other cases: any lookup but the next field spelled
// as stored, a field without a terminating zero, a string cut to MaxLen.
bool bin_in::StringField(const char* pName, char* pStr, s32 MaxLen)
{
    // Fetch's walk for the one letter `s`: the characters up to the field's
    // first zero.
    if (!pStr || MaxLen <= 0 || !Seek(pName))
        return false;
    const field_ref& F = *m_pCur;
    const u8* pData = m_pRecordData + F.Offset;
    const void* pZero = F.Size > 0 ? std::memchr(pData, 0, static_cast<size_t>(F.Size)) : nullptr;
    if (!pZero)
        return Fail("field %s: string not terminated inside the field", pName);
    const s32 Found = static_cast<s32>(static_cast<const u8*>(pZero) - pData);
    const s32 Len = Found < MaxLen - 1 ? Found : MaxLen - 1;
    if (Len < Found)
        Fail("GetString: string of %s cut from %d to %d characters", pName, Found, Len);
    std::memcpy(pStr, pData, static_cast<size_t>(Len));
    pStr[Len] = 0;
    return true;
}

const char* bin_in::GetFieldText(s32 Index) const
{
    return Index >= 0 && Index < m_nFields ? GetTableString(m_pFields[Index].Text) : "";
}

s32 bin_in::GetFieldSize(s32 Index) const
{
    return Index >= 0 && Index < m_nFields ? m_pFields[Index].Size : 0;
}

const u8* bin_in::GetFieldData(s32 Index) const
{
    return Index >= 0 && Index < m_nFields ? m_pRecordData + m_pFields[Index].Offset : nullptr;
}
