#include "dfs_index.h"

#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"

// DFS index file "%s.DFS", little-endian, read whole and used in place:
//   0  u32  (not read)
//   4  u32  Version, must be 1
//   8  s32  SectorSize: alignment of cache reads in the parts (> 0)
//  12  u32  (not read)
//  16  s32  FileCount
//  20  s32  PartCount
//  24  u32  (not read)
//  28  u32  PartTableOffset: PartCount u32 values, value i = end of part i
//           in the data stream (sum of the lengths of parts 0..i)
//  32  u32  FileTableOffset: FileCount entries of 24 bytes:
//           u32 Piece1, u32 Piece2, u32 Piece0, u32 Piece3 (string offsets),
//           u32 Offset in the data stream, s32 Length
//  36  u32  StringTableOffset: NUL-terminated strings; string offsets count
//           from here. An entry's name is Piece0 Piece1 Piece2 Piece3.
// Offsets count from the start of the index. Every table, string and entry is
// checked against the index's size once, at Attach, so lookups read no
// further than what was checked: an index whose tables run past its end,
// whose strings are unterminated, whose SectorSize is not positive, whose
// part ends go down, or whose entries have a negative length or run past the
// end of their part is refused.

s32 dfs_NormalizeName(char* pDest, s32 DestSize, const char* pName)
{
    if (!pDest || DestSize <= 0)
        return -1;
    const char* p = pName ? pName : "";
    if (*p == '.')
        p++;
    while (*p == '/' || *p == '\\')
        p++;
    s32 n = 0;
    bool bAfterSeparator = false;
    for (; *p; ++p)
    {
        const bool bSeparator = *p == '/' || *p == '\\';
        if (bSeparator && bAfterSeparator)
            continue;
        bAfterSeparator = bSeparator;
        if (n >= DestSize - 1)
        {
            pDest[0] = 0;
            return -1;
        }
        pDest[n++] = bSeparator ? '\\' : static_cast<char>(q_toupper(*p));
    }
    pDest[n] = 0;
    return n;
}

u32 dfs_index::U32At(u32 Offset) const
{
    const u8* p = m_pData + Offset;
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

bool dfs_index::LoadCopy(const void* pData, s32 Size, const char* pFileName)
{
    Release();
    if (!pData || Size < 0)
        return false;
    u8* pBlock = static_cast<u8*>(q_malloc(Size > 0 ? Size : 1));
    if (!pBlock)
        return false;
    if (Size > 0)
        q_memcpy(pBlock, pData, static_cast<size_t>(Size));
    return Attach(pBlock, Size, pFileName);
}

bool dfs_index::Attach(u8* pBlock, s32 Size, const char* pFileName)
{
    Release();
    m_pData = pBlock;
    m_Size = Size;
    if (!pBlock || Size < 0 || !Check(pFileName ? pFileName : "(index)"))
    {
        Release(); // frees the block
        return false;
    }
    return true;
}

void dfs_index::Release()
{
    if (m_pData)
        q_free(m_pData);
    m_pData = nullptr;
    m_Size = 0;
    m_SectorSize = m_FileCount = m_PartCount = 0;
    m_PartTable = m_FileTable = m_StringTable = 0;
}

bool dfs_index::Check(const char* pFileName)
{
    qreader r(m_pData, static_cast<size_t>(m_Size));
    r.ReadU32();
    const u32 Version = r.ReadU32();
    const s32 SectorSize = r.ReadS32();
    r.ReadU32();
    const s32 FileCount = r.ReadS32();
    const s32 PartCount = r.ReadS32();
    r.ReadU32();
    const u32 PartTable = r.ReadU32();
    const u32 FileTable = r.ReadU32();
    const u32 StringTable = r.ReadU32();
    const u64 Size = static_cast<u64>(m_Size);
    const char* pWhy = nullptr;
    if (r.Failed())
        pWhy = "shorter than its 40-byte header";
    else if (Version != VERSION)
        pWhy = "version is not 1";
    else if (SectorSize <= 0)
        pWhy = "sector size is not positive";
    else if (FileCount < 0 || PartCount < 0)
        pWhy = "negative file or part count";
    else if (PartTable + 4ull * static_cast<u64>(PartCount) > Size)
        pWhy = "part table runs past the end";
    else if (FileTable + static_cast<u64>(ENTRY_SIZE) * static_cast<u64>(FileCount) > Size)
        pWhy = "file table runs past the end";
    else if (StringTable > Size)
        pWhy = "string table starts past the end";
    if (pWhy)
    {
        q_DebugMsg("dfs_index::Check - '%s': %s\n", pFileName, pWhy);
        return false;
    }
    m_SectorSize = SectorSize;
    m_FileCount = FileCount;
    m_PartCount = PartCount;
    m_PartTable = PartTable;
    m_FileTable = FileTable;
    m_StringTable = StringTable;

    // Part ends never go down, and a part's length fits the device's 32-bit
    // file positions.
    for (s32 i = 0; i < PartCount; i++)
        if (GetPartEnd(i) < GetPartStart(i) || GetPartEnd(i) - GetPartStart(i) > 0x7FFFFFFFu)
        {
            q_DebugMsg("dfs_index::Check - '%s': part %d has a bad end %u\n", pFileName, i, GetPartEnd(i));
            return false;
        }

    qreader Strings(m_pData + StringTable, static_cast<size_t>(Size - StringTable));
    for (s32 i = 0; i < FileCount; i++)
    {
        const u32 e = FileTable + static_cast<u32>(i) * ENTRY_SIZE;
        for (s32 k = 0; k < 4; k++)
            if (!Strings.StringAt(U32At(e + 4u * static_cast<u32>(k))))
            {
                q_DebugMsg("dfs_index::Check - '%s': entry %d has a name piece outside the string table\n",
                           pFileName, i);
                return false;
            }
        const u32 Offset = U32At(e + 16);
        const s32 Length = static_cast<s32>(U32At(e + 20));
        if (Length < 0)
        {
            q_DebugMsg("dfs_index::Check - '%s': entry %d has a negative length %d\n", pFileName, i, Length);
            return false;
        }
        s32 Part, Position;
        if (Locate(i, &Part, &Position) && static_cast<u64>(Offset) + static_cast<u64>(Length) > GetPartEnd(Part))
        {
            q_DebugMsg("dfs_index::Check - '%s': entry %d (%u+%d) runs past the end of part %d (%u)\n", pFileName,
                       i, Offset, Length, Part, GetPartEnd(Part));
            return false;
        }
    }
    return true;
}

u32 dfs_index::GetPartEnd(s32 Part) const
{
    if (!m_pData || Part < 0 || Part >= m_PartCount)
        return 0;
    return U32At(m_PartTable + 4u * static_cast<u32>(Part));
}

dfs_entry dfs_index::GetEntry(s32 i) const
{
    dfs_entry Entry = {{"", "", "", ""}, 0, 0};
    if (!m_pData || i < 0 || i >= m_FileCount)
        return Entry;
    const u32 e = m_FileTable + static_cast<u32>(i) * ENTRY_SIZE;
    const char* pStrings = reinterpret_cast<const char*>(m_pData + m_StringTable);
    Entry.pPiece[1] = pStrings + U32At(e + 0);
    Entry.pPiece[2] = pStrings + U32At(e + 4);
    Entry.pPiece[0] = pStrings + U32At(e + 8);
    Entry.pPiece[3] = pStrings + U32At(e + 12);
    Entry.Offset = U32At(e + 16);
    Entry.Length = static_cast<s32>(U32At(e + 20));
    return Entry;
}

bool dfs_index::GetEntryName(s32 i, char* pDest, s32 DestSize) const
{
    if (!pDest || DestSize <= 0)
        return false;
    const dfs_entry Entry = GetEntry(i);
    s32 n = 0;
    for (const char* pPiece : Entry.pPiece)
        for (const char* p = pPiece; *p; ++p)
        {
            if (n >= DestSize - 1)
            {
                pDest[n] = 0;
                return false;
            }
            pDest[n++] = *p;
        }
    pDest[n] = 0;
    return true;
}

bool dfs_index::Matches(s32 i, const char* pNormalized) const
{
    const dfs_entry Entry = GetEntry(i);
    const char* q = pNormalized;
    for (const char* pPiece : Entry.pPiece)
        for (const char* p = pPiece; *p; ++p, ++q)
            if (*p != *q)
                return false;
    return *q == 0;
}

s32 dfs_index::Find(const char* pNormalized, s32 Hint) const
{
    if (!m_pData || m_FileCount <= 0 || !pNormalized)
        return -1;
    if (Hint < 0 || Hint >= m_FileCount)
        Hint = 0;
    if (Matches(Hint, pNormalized))
        return Hint;
    for (s32 d = 1; Hint + d < m_FileCount || Hint - d >= 0; d++)
    {
        if (Hint + d < m_FileCount && Matches(Hint + d, pNormalized))
            return Hint + d;
        if (Hint - d >= 0 && Matches(Hint - d, pNormalized))
            return Hint - d;
    }
    return -1;
}

bool dfs_index::Locate(s32 i, s32* pPart, s32* pPosition) const
{
    const dfs_entry Entry = GetEntry(i);
    // Part ends never go down (checked), so the first end above Offset is
    // found by bisection.
    s32 Lo = 0, Hi = m_PartCount;
    while (Lo < Hi)
    {
        const s32 Mid = Lo + (Hi - Lo) / 2;
        if (GetPartEnd(Mid) > Entry.Offset)
            Hi = Mid;
        else
            Lo = Mid + 1;
    }
    if (Lo >= m_PartCount)
        return false;
    if (pPart)
        *pPart = Lo;
    if (pPosition)
        *pPosition = static_cast<s32>(Entry.Offset - GetPartStart(Lo));
    return true;
}
