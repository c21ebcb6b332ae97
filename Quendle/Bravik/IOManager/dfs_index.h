// DFS archive index: checks an index image once and answers lookups from it
// in place (the file's bytes are kept as they are; nothing is copied into
// structs). Also the archive-name normalisation. A loaded index is read-only,
// so any thread may query it; Attach/Release belong to its owner.
#pragma once

#include "q_types.h"

// Normalised name: one leading '.' and then every leading separator dropped,
// each run of '/' or '\' written as one '\', upper case (ASCII table).
// Returns the length, or -1 when it does not fit DestSize - 1 characters.
s32 dfs_NormalizeName(char* pDest, s32 DestSize, const char* pName);

struct dfs_entry
{
    const char* pPiece[4]; // name = Piece0 Piece1 Piece2 Piece3
    u32 Offset;            // first byte in the archive's data stream
    s32 Length;
};

class dfs_index
{
public:
    enum
    {
        HEADER_SIZE = 40,
        ENTRY_SIZE = 24,
        VERSION = 1,
    };

    dfs_index() = default;
    ~dfs_index() { Release(); }
    dfs_index(const dfs_index&) = delete;
    dfs_index& operator=(const dfs_index&) = delete;

    // Takes the block (from q_malloc) and checks it; a refused index logs one
    // line naming pFileName and frees the block. True when usable.
    bool Attach(u8* pBlock, s32 Size, const char* pFileName);
    // Same on a copy of the caller's bytes.
    bool LoadCopy(const void* pData, s32 Size, const char* pFileName);
    void Release();
    bool IsLoaded() const { return m_pData != nullptr; }

    s32 GetSectorSize() const { return m_SectorSize; }
    s32 GetFileCount() const { return m_FileCount; }
    s32 GetPartCount() const { return m_PartCount; }
    // End of part i in the data stream (sum of the lengths of parts 0..i).
    u32 GetPartEnd(s32 Part) const;
    u32 GetPartStart(s32 Part) const { return Part > 0 ? GetPartEnd(Part - 1) : 0; }
    dfs_entry GetEntry(s32 i) const;
    // Copies the entry's joined name; false when it does not fit.
    bool GetEntryName(s32 i, char* pDest, s32 DestSize) const;

    // True when entry i's joined name equals the normalised name byte for byte.
    bool Matches(s32 i, const char* pNormalized) const;
    // Search from Hint outwards (Hint, +1, -1, +2, -2, ...): the entry index or -1.
    s32 Find(const char* pNormalized, s32 Hint) const;
    // The part holding entry i and the entry's position inside it; false when
    // its Offset lies beyond the last part.
    bool Locate(s32 i, s32* pPart, s32* pPosition) const;

private:
    bool Check(const char* pFileName);
    u32 U32At(u32 Offset) const;

    u8* m_pData = nullptr;
    s32 m_Size = 0;
    s32 m_SectorSize = 0;
    s32 m_FileCount = 0;
    s32 m_PartCount = 0;
    u32 m_PartTable = 0;
    u32 m_FileTable = 0;
    u32 m_StringTable = 0;
};
