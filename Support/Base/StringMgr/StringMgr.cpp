// String tables and the string manager.
//
// File layout (little-endian; texts UTF-16LE, each ending with a 16-bit zero):
//   0           u32          count of entries
//   4           u32[count]   offset of each entry, in bytes from the text area
//   4 + 4*count ...          text area: per entry its key, its text and its
//                            alternative text, back to back
// Keys are stored upper case, at most 63 characters, and the entries are
// sorted by key in 16-bit code-unit order, since lookups binary-search them.
//
// The file is outside input: Load checks the count against the size, every
// offset against the text area (even, so texts are aligned) and that all
// three strings of every entry end inside the file, and refuses the table
// otherwise. The string positions found are kept in a side table.
#include "Support/Base/StringMgr/StringMgr.h"

#include <cstring>

#include "Quendle/Bravik/Common/b_Virtual.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"

string_mgr g_StringMgr;

namespace
{
// The last key widened by a keyed lookup; returned for misses.
qwchar s_StringConvert[STRING_CONVERT_SIZE];
const qwchar s_StringEmpty[1] = {0};

// Widens a key into the shared buffer (upper case when asked). False when
// the key does not fit; the buffer then holds its first 127 characters.
bool string_WidenKey(const char* pKey, bool bUpper)
{
    if (pKey == nullptr)
        pKey = "";
    s32 i = 0;
    for (; pKey[i] && i < STRING_CONVERT_SIZE - 1; i++)
    {
        u8 c = static_cast<u8>(pKey[i]);
        s_StringConvert[i] = static_cast<qwchar>(bUpper ? q_toupper(c) : c);
    }
    s_StringConvert[i] = 0;
    return pKey[i] == 0;
}

s32 string_CompareUnits(const qwchar* pA, const qwchar* pB)
{
    while (*pA && *pA == *pB)
    {
        pA++;
        pB++;
    }
    return static_cast<s32>(*pA) - static_cast<s32>(*pB);
}
} // namespace

const qwchar* string_GetConvertBuffer() { return s_StringConvert; }

//=============================================================================
// string_table
//=============================================================================

string_table::string_table() : m_pName(nullptr), m_pData(nullptr), m_Size(0), m_Count(0), m_pStrings(nullptr) {}

string_table::~string_table() { Unload(); }

void string_table::Unload()
{
    if (m_pData)
        vmem_Free(m_pData);
    q_free(m_pStrings);
    q_free(m_pName);
    m_pData = nullptr;
    m_pStrings = nullptr;
    m_pName = nullptr;
    m_Size = 0;
    m_Count = 0;
}

bool string_table::Load(const char* pName, const char* pPath)
{
    qmem_scope MemScope("string_table::Load");
    Unload();
    Q_FILE* pFile = pPath ? q_fopen(pPath, "rb") : nullptr;
    if (pFile == nullptr)
        return false;
    s32 Size = q_flength(pFile);
    if (Size < 4)
    {
        q_fclose(pFile);
        q_DebugMsg("string_table::Load  %s: file of %d bytes has no entry count\n", pPath, Size);
        return false;
    }
    u8* pBlock = static_cast<u8*>(vmem_Alloc(Size));
    if (pBlock == nullptr)
    {
        q_fclose(pFile);
        q_DebugMsg("string_table::Load  %s: no memory for %d bytes\n", pPath, Size);
        return false;
    }
    s32 Read = q_fread(pBlock, 1, Size, pFile);
    q_fclose(pFile);
    if (Read != Size)
    {
        vmem_Free(pBlock);
        q_DebugMsg("string_table::Load  %s: read %d of %d bytes\n", pPath, Read, Size);
        return false;
    }
    return Adopt(pName, pBlock, Size, pPath);
}

bool string_table::LoadMemory(const char* pName, const void* pData, s32 Size, const char* pPath)
{
    Unload();
    if (pData == nullptr || Size < 4)
    {
        q_DebugMsg("string_table::Load  %s: image of %d bytes has no entry count\n", pPath, Size);
        return false;
    }
    u8* pBlock = static_cast<u8*>(vmem_Alloc(Size));
    if (pBlock == nullptr)
        return false;
    std::memcpy(pBlock, pData, static_cast<size_t>(Size));
    return Adopt(pName, pBlock, Size, pPath);
}

bool string_table::Adopt(const char* pName, u8* pBlock, s32 Size, const char* pPath)
{
    qreader R(pBlock, static_cast<size_t>(Size));
    u32 Count = R.ReadU32();
    // Every entry needs its 4-byte offset at least.
    if (Count > (static_cast<u32>(Size) - 4) / 4)
    {
        q_DebugMsg("string_table::Load  %s: count %u too large for %d bytes\n", pPath, Count, Size);
        vmem_Free(pBlock);
        return false;
    }
    size_t TextArea = 4 + 4 * static_cast<size_t>(Count);
    u32* pStrings = nullptr;
    if (Count > 0)
    {
        pStrings = static_cast<u32*>(q_malloc(static_cast<s32>(Count * 3 * sizeof(u32))));
        if (pStrings == nullptr)
        {
            vmem_Free(pBlock);
            return false;
        }
    }
    for (u32 i = 0; i < Count; i++)
    {
        u32 Offset = R.ReadU32();
        size_t Pos = TextArea + Offset;
        if ((Offset & 1) || Offset >= static_cast<size_t>(Size) - TextArea)
        {
            q_DebugMsg("string_table::Load  %s: entry %u offset %u outside the text area of %zu bytes\n", pPath, i,
                       Offset, static_cast<size_t>(Size) - TextArea);
            q_free(pStrings);
            vmem_Free(pBlock);
            return false;
        }
        for (s32 s = 0; s < 3; s++)
        {
            pStrings[i * 3 + s] = static_cast<u32>(Pos);
            // Find the terminating 16-bit zero inside the file.
            for (;;)
            {
                if (Pos + 2 > static_cast<size_t>(Size))
                {
                    q_DebugMsg("string_table::Load  %s: entry %u string %d runs past the end of the file\n", pPath,
                               i, s);
                    q_free(pStrings);
                    vmem_Free(pBlock);
                    return false;
                }
                u16 Unit = static_cast<u16>(pBlock[Pos] | (pBlock[Pos + 1] << 8));
                Pos += 2;
                if (Unit == 0)
                    break;
            }
        }
    }

    if (pName)
    {
        m_pName = q_strdup(pName);
        if (m_pName == nullptr)
        {
            q_free(pStrings);
            vmem_Free(pBlock);
            return false;
        }
    }
    m_pData = pBlock;
    m_Size = Size;
    m_Count = static_cast<s32>(Count);
    m_pStrings = pStrings;
    return true;
}

const qwchar* string_table::String(s32 Index, s32 Which) const
{
    if (Index < 0 || Index >= m_Count)
        return nullptr;
    // Offsets are even and the block is heap-aligned: the text is aligned.
    return reinterpret_cast<const qwchar*>(m_pData + m_pStrings[Index * 3 + Which]);
}

const qwchar* string_table::GetKeyByIndex(s32 Index) const { return String(Index, 0); }
const qwchar* string_table::GetTextByIndex(s32 Index) const { return String(Index, 1); }
const qwchar* string_table::GetAltTextByIndex(s32 Index) const { return String(Index, 2); }

s32 string_table::Search(const char* pKey) const
{
    if (!string_WidenKey(pKey, true))
        return -1; // longer than any key a table can hold
    s32 Lo = 0;
    s32 Hi = m_Count;
    while (Lo < Hi)
    {
        s32 Mid = Lo + (Hi - Lo) / 2;
        s32 c = string_CompareUnits(String(Mid, 0), s_StringConvert);
        if (c == 0)
            return Mid;
        if (c > 0)
            Hi = Mid;
        else
            Lo = Mid + 1;
    }
    return -1;
}

const qwchar* string_table::FindText(const char* pKey) const { return String(Search(pKey), 1); }

const qwchar* string_table::FindPlatformText(const char* pKey) const
{
    if (pKey == nullptr)
        return nullptr;
    char Platform[STRING_KEY_MAX + 1];
    if (q_strlen(pKey) + 3 <= STRING_KEY_MAX)
    {
        q_sprintf(Platform, sizeof(Platform), "%s_PC", pKey);
        if (const qwchar* p = FindText(Platform))
            return p;
    }
    return FindText(pKey);
}

const qwchar* string_table::FindAltText(const char* pKey) const
{
    const qwchar* p = String(Search(pKey), 2);
    return p ? p : s_StringEmpty;
}

s32 string_table::FindIndex(const char* pKey) const
{
    if (!string_WidenKey(pKey, false))
        return -1;
    for (s32 i = 0; i < m_Count; i++)
        if (q_wstricmp(String(i, 0), s_StringConvert) == 0)
            return i;
    return -1;
}

//=============================================================================
// string_mgr
//=============================================================================

string_mgr::~string_mgr()
{
    for (s32 i = 0; i < m_nTables; i++)
        delete m_ppTables[i];
    q_free(m_ppTables);
    m_ppTables = nullptr;
    m_nTables = 0;
}

bool string_mgr::LoadTable(const char* pName, const char* pPath)
{
    qcontext Scope("string_mgr::LoadTable");
    qmem_scope MemScope("string_mgr::LoadTable");
    string_table* pTable = new string_table;
    if (!pTable->Load(pName, pPath))
    {
        delete pTable;
        return false;
    }
    string_table** pp = static_cast<string_table**>(
        q_realloc(m_ppTables, static_cast<s32>((m_nTables + 1) * sizeof(string_table*))));
    if (pp == nullptr)
    {
        delete pTable;
        return false;
    }
    m_ppTables = pp;
    m_ppTables[m_nTables++] = pTable;
    q_DebugMsg(7, "********* %s Loaded\n", pPath);
    return true;
}

void string_mgr::UnloadTable(const char* pName)
{
    if (pName == nullptr)
        return;
    for (s32 i = 0; i < m_nTables; i++)
    {
        if (m_ppTables[i]->GetName() && q_strcmp(m_ppTables[i]->GetName(), pName) == 0)
        {
            q_DebugMsg(7, "********* %s UnLoaded\n", pName);
            delete m_ppTables[i];
            for (s32 j = i + 1; j < m_nTables; j++)
                m_ppTables[j - 1] = m_ppTables[j];
            m_nTables--;
            break;
        }
    }
    if (m_nTables == 0)
    {
        q_free(m_ppTables);
        m_ppTables = nullptr;
    }
}

string_table* string_mgr::FindTable(const char* pName) const
{
    if (pName == nullptr)
        return nullptr;
    for (s32 i = 0; i < m_nTables; i++)
        if (m_ppTables[i]->GetName() && q_strcmp(m_ppTables[i]->GetName(), pName) == 0)
            return m_ppTables[i];
    return nullptr;
}

s32 string_mgr::GetCount(const char* pTable) const
{
    const string_table* p = FindTable(pTable);
    return p ? p->GetCount() : 0;
}

const qwchar* string_mgr::GetString(const char* pTable, const char* pKey) const
{
    if (const string_table* p = FindTable(pTable))
        if (const qwchar* pText = p->FindPlatformText(pKey))
            return pText;
    // A missing text shows its key.
    string_WidenKey(pKey, false);
    return s_StringConvert;
}

const qwchar* string_mgr::GetStringAlt(const char* pTable, const char* pKey) const
{
    if (const string_table* p = FindTable(pTable))
        return p->FindAltText(pKey);
    string_WidenKey(pKey, false);
    return s_StringConvert;
}

const qwchar* string_mgr::GetStringByIndex(const char* pTable, s32 Index) const
{
    const string_table* p = FindTable(pTable);
    return p ? p->GetTextByIndex(Index) : nullptr;
}

s32 string_mgr::FindIndex(const char* pTable, const char* pKey) const
{
    const string_table* p = FindTable(pTable);
    return p ? p->FindIndex(pKey) : -1;
}
