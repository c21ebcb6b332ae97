// Localised string tables: UTF-16 texts looked up by ASCII key, loaded by
// name into the string manager g_StringMgr. Main thread only (keyed lookups
// share one conversion buffer).
#pragma once

#include "q_types.h"

constexpr s32 STRING_KEY_MAX = 63;       // longest key a table holds
constexpr s32 STRING_CONVERT_SIZE = 128; // shared conversion buffer, characters

// One loaded table: the whole file in one large block, checked at load.
class string_table
{
public:
    string_table();
    ~string_table();
    string_table(const string_table&) = delete;
    string_table& operator=(const string_table&) = delete;

    // True when the file was read and its layout is sound.
    bool Load(const char* pName, const char* pPath);
    // The same from a file image in memory (copied); pPath only names it in messages.
    bool LoadMemory(const char* pName, const void* pData, s32 Size, const char* pPath = "(memory)");
    void Unload();

    const char* GetName() const { return m_pName; }
    s32 GetCount() const { return m_Count; }
    // NULL for an index outside 0..count-1.
    const qwchar* GetKeyByIndex(s32 Index) const;
    const qwchar* GetTextByIndex(s32 Index) const;
    const qwchar* GetAltTextByIndex(s32 Index) const;

    const qwchar* FindText(const char* pKey) const;
    // Key + "_PC" first, then the key; NULL when neither exists.
    const qwchar* FindPlatformText(const char* pKey) const;
    // The alternative text, or an empty text for a missing key.
    const qwchar* FindAltText(const char* pKey) const;
    // Linear search without regard to case; -1 when missing.
    s32 FindIndex(const char* pKey) const;

private:
    bool Adopt(const char* pName, u8* pBlock, s32 Size, const char* pPath);
    s32 Search(const char* pKey) const;
    const qwchar* String(s32 Index, s32 Which) const;

    char* m_pName;
    u8* m_pData;
    s32 m_Size;
    s32 m_Count;
    u32* m_pStrings; // side table: byte offsets of key, text and alternative text per entry
};

class string_mgr
{
public:
    string_mgr() = default;
    ~string_mgr();

    bool LoadTable(const char* pName, const char* pPath);
    void UnloadTable(const char* pName);
    string_table* FindTable(const char* pName) const;

    s32 GetCount(const char* pTable) const;
    // Never NULL: a missing table or key gives the key widened to UTF-16
    // (valid until the next keyed lookup).
    const qwchar* GetString(const char* pTable, const char* pKey) const;
    // Never NULL: empty for a missing key, the widened key for a missing table.
    const qwchar* GetStringAlt(const char* pTable, const char* pKey) const;
    // NULL when the table is not loaded or the index is outside it.
    const qwchar* GetStringByIndex(const char* pTable, s32 Index) const;
    s32 FindIndex(const char* pTable, const char* pKey) const;

private:
    string_table** m_ppTables = nullptr; // in load order
    s32 m_nTables = 0;
};

extern string_mgr g_StringMgr;

// The last key widened by a keyed lookup (cut to 127 characters).
const qwchar* string_GetConvertBuffer();
