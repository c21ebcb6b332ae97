// Resource manager: entries in a pool, a name map, the loader registry,
// handles, paths and statistics.
#include "Support/Base/ResourceMgr/ResourceMgr.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/Base/Pool/Pool.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_userfolder.h"

// Loads files by name through the loader registered for their extension and shares the result
// among handles. A name is normalised, found in the map or given a pool entry, and that entry's
// pool handle is the index an rhandle keeps. Locking a handle loads its entry on demand; Load
// tries the roots in order and charges the heap growth to the entry, its loader and the manager,
// and Unload takes it off again. Init must come before the roots are set, and Kill while the
// loaders still exist.
rsc_mgr g_RscMgr;

//=============================================================================
// Loader registry
//=============================================================================

namespace
{
// Head and length of a list threaded through the loaders' own m_pNext; the registry owns none of
// them.
struct rsc_loader_registry
{
    rsc_loader* pFirst = nullptr;
    s32 Count = 0;
};

// Function-local, so loaders in any translation unit may register before
// or after this file's statics are built.
rsc_loader_registry& rsc_Registry()
{
    static rsc_loader_registry Registry;
    return Registry;
}
} // namespace

rsc_loader::rsc_loader(const char* pType, const char* pExtension)
    : m_pType(pType), m_pExtension(pExtension), m_pNext(nullptr), m_BytesAllocated(0), m_nLoaded(0),
      m_bRegistered(false)
{
    Register(pType, pExtension);
}

rsc_loader::~rsc_loader()
{
    // A refused loader was not linked, so there is nothing to take out.
    if (!m_bRegistered)
        return;
    rsc_loader_registry& R = rsc_Registry();
    // Walks the links themselves rather than the loaders, so the first one is unlinked the same
    // way as any other.
    for (rsc_loader** pp = &R.pFirst; *pp; pp = &(*pp)->m_pNext)
    {
        if (*pp == this)
        {
            *pp = m_pNext;
            R.Count--;
            break;
        }
    }
    m_bRegistered = false;
}

void rsc_loader::Register(const char* pType, const char* pExtension)
{
    m_pType = pType;
    m_pExtension = pExtension;
    // A loader already in the list gets its new type and extension above and keeps its place.
    if (m_bRegistered)
        return;
    // The dot belongs to the extension, because Load searches with the text from the last dot of
    // the name onwards.
    if (pExtension == nullptr || pExtension[0] != '.')
    {
        q_DebugMsg("rsc_loader::Register  loader \"%s\" has no extension; refused\n", pType ? pType : "");
        return;
    }
    // The first loader to claim an extension keeps it, in whatever letter case the second one
    // spells it.
    if (FindByExtension(pExtension))
    {
        q_DebugMsg("rsc_loader::Register  extension %s registered twice; loader \"%s\" refused\n", pExtension,
                   pType ? pType : "");
        return;
    }
    rsc_loader_registry& R = rsc_Registry();
    // Added at the front, so the statistics list the latest loader first.
    m_pNext = R.pFirst;
    R.pFirst = this;
    R.Count++;
    m_bRegistered = true;
}

rsc_loader* rsc_loader::GetFirst() { return rsc_Registry().pFirst; }
s32 rsc_loader::GetCount() { return rsc_Registry().Count; }

rsc_loader* rsc_loader::FindByExtension(const char* pExtension)
{
    for (rsc_loader* p = rsc_Registry().pFirst; p; p = p->m_pNext)
        if (q_stricmp(p->m_pExtension, pExtension) == 0)
            return p;
    return nullptr;
}

//=============================================================================
// Entry pool and name map
//=============================================================================

struct rsc_mgr::entry_pool : public pool
{
    ~entry_pool() override { KillAll(); }

protected:
    // One allocation holds a whole block of entries and is not moved while the block lives. The
    // name map's keys and the entry pointers held across a Load depend on that.
    void* AllocBlock() override { return q_malloc(GetItemsPerBlock() * GetItemSize()); }
    void FreeBlock(void* pStorage) override { q_free(pStorage); }
};

struct rsc_name_less
{
    // Compares the text; the default order for these keys would compare their addresses.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys point at the entries' own names, which stay put while the entry lives.
struct rsc_name_map
{
    std::map<const char*, s32, rsc_name_less> Map;
};

rsc_mgr::rsc_mgr()
    : m_pPool(nullptr), m_pMap(nullptr), m_nLoaded(0), m_BytesInUse(0), m_PeakBytes(0), m_bOnDemand(TRUE),
      m_bInitialised(false)
{
    // An empty string marks a root that is not set.
    std::memset(m_Roots, 0, sizeof(m_Roots));
}

rsc_mgr::~rsc_mgr()
{
    // At exit the static loaders of other files may already be gone, so no
    // loader is called here: the application unloads through Kill.
    if (m_bInitialised)
        for (s32 i = m_pPool->NextAllocated(0); i >= 0; i = m_pPool->NextAllocated(i + 1))
            SetFailure(Entry(i), nullptr);
    delete m_pMap;
    m_pMap = nullptr;
    delete m_pPool;
    m_pPool = nullptr;
    m_bInitialised = false;
}

void rsc_mgr::Init()
{
    if (m_bInitialised)
        return;
    m_pPool = new entry_pool;
    // No maximum, and room for 1024 entries at once: 16 blocks of 64.
    m_pPool->Init(0, 1024, sizeof(rsc_entry), 64);
    m_pMap = new rsc_name_map;
    m_bInitialised = true;
    // This clears the roots as well, so SetRootPath belongs after Init.
    Reset();
}

void rsc_mgr::Kill()
{
    if (!m_bInitialised)
        return;
    // Must come first: unloading needs the entries, and their loaders must still be alive.
    Reset();
    delete m_pMap;
    m_pMap = nullptr;
    delete m_pPool;
    m_pPool = nullptr;
    m_bInitialised = false;
}

void rsc_mgr::Reset()
{
    // FALSE takes persistent entries too.
    UnloadAll(FALSE);
    std::memset(m_Roots, 0, sizeof(m_Roots));
    m_bOnDemand = TRUE;
    m_nLoaded = 0;
    m_BytesInUse = 0;
    m_PeakBytes = 0;
}

// The way from an index to its entry. It gives null before Init, for -1 and for an index whose
// entry was freed, so handle functions pass their index on unchecked and test the result.
rsc_entry* rsc_mgr::Entry(s32 Index) const
{
    if (!m_bInitialised || Index < 0)
        return nullptr;
    return static_cast<rsc_entry*>(m_pPool->GetItem(Index));
}

const rsc_entry* rsc_mgr::GetEntry(s32 Index) const { return Entry(Index); }

s32 rsc_mgr::GetEntryCount() const { return m_bInitialised ? m_pPool->GetInUse() : 0; }

s32 rsc_mgr::FindEntry(const char* pName) const
{
    if (!m_bInitialised || pName == nullptr)
        return -1;
    char Name[RSC_NAME_SIZE];
    // The same normalisation that names go through before FindOrAdd; otherwise one file could be
    // stored and searched for under two spellings.
    NormalizePath(pName, Name, RSC_NAME_MAX + 1, TRUE);
    auto It = m_pMap->Map.find(Name);
    return It == m_pMap->Map.end() ? -1 : It->second;
}

// Expects a name that NormalizePath has already treated. A new entry starts with every count at 0,
// so the caller has to add its load or its reference.
s32 rsc_mgr::FindOrAdd(const char* pNormalised)
{
    auto It = m_pMap->Map.find(pNormalised);
    if (It != m_pMap->Map.end())
        return It->second;
    s32 Block = 0, Item = 0;
    rsc_entry* p = static_cast<rsc_entry*>(m_pPool->Alloc(&Block, &Item));
    if (p == nullptr)
    {
        q_DebugMsg("rsc_mgr::FindOrAdd  no entry left for %s\n", pNormalised);
        return -1;
    }
    s32 Index = m_pPool->MakeHandle(Block, Item);
    // Cleared first, so the copy below needs no terminator of its own even for a name of
    // RSC_NAME_MAX characters.
    std::memset(p->Name, 0, sizeof(p->Name));
    for (s32 i = 0; i < RSC_NAME_MAX && pNormalised[i]; i++)
        p->Name[i] = static_cast<char>(q_tolower(pNormalised[i]));
    p->State = RSC_STATE_NOT_LOADED;
    p->pData = nullptr;
    p->Loads = p->Locks = p->References = p->Persistent = 0;
    p->pLoader = nullptr;
    // Stays -1 until a loader has run for this entry.
    p->Memory = -1;
    p->pFailure = nullptr;
    // The key is the entry's own copy of the name, since the caller's buffer ends with the caller.
    m_pMap->Map[p->Name] = Index;
    return Index;
}

// Frees the record, not the data: a caller with a loaded entry must have its loader unload it
// first.
void rsc_mgr::FreeEntry(s32 Index)
{
    rsc_entry* p = Entry(Index);
    if (p == nullptr)
        return;
    SetFailure(p, nullptr);
    // The map finds and keeps the name through the entry, so it is taken out while the entry is
    // still held.
    m_pMap->Map.erase(p->Name);
    m_pPool->Free(Index);
}

// Keeps a copy, so the text may be a passing one such as the last debug message. The old text is
// freed before the copy is made, so pWhy must not be the entry's own pFailure. Null just clears
// it.
void rsc_mgr::SetFailure(rsc_entry* p, const char* pWhy)
{
    if (p->pFailure)
        q_free(p->pFailure);
    p->pFailure = nullptr;
    if (!pWhy)
        return;
    const s32 Length = q_strlen(pWhy);
    p->pFailure = static_cast<char*>(q_malloc(Length + 1));
    if (p->pFailure)
        q_memcpy(p->pFailure, pWhy, static_cast<size_t>(Length) + 1);
}

const char* rsc_mgr::GetFailure(const rhandle* pHandle) const
{
    const rsc_entry* p = pHandle ? Entry(pHandle->GetIndex()) : nullptr;
    if (!p || p->State != RSC_STATE_FAILED)
        return nullptr;
    // The stock text covers a copy that found no memory.
    return p->pFailure ? p->pFailure : "it failed to load";
}

//=============================================================================
// Names and paths
//=============================================================================

namespace
{
// Separators to single '/', optional lower case.
std::string rsc_Cleaned(const char* pIn, bool bLower)
{
    std::string Out;
    bool bLastSep = false;
    for (; *pIn; pIn++)
    {
        char c = *pIn;
        if (c == '\\' || c == '/')
        {
            // A run of separators gives one slash, and a leading one is kept, so an absolute path
            // stays absolute. In lower case, Data\\Maps//A.TXT becomes data/maps/a.txt.
            if (!bLastSep)
                Out += '/';
            bLastSep = true;
            continue;
        }
        bLastSep = false;
        Out += bLower ? static_cast<char>(q_tolower(c)) : c;
    }
    return Out;
}

// The same, cut to OutSize - 1: for names, whose entries hold RSC_NAME_MAX.
void rsc_CleanPath(const char* pIn, char* pOut, s32 OutSize, bool bLower)
{
    q_strncpy(pOut, rsc_Cleaned(pIn, bLower).c_str(), OutSize - 1);
    // A copy cut at the limit may come without a terminator, so it is set here.
    pOut[OutSize - 1] = 0;
}

// Takes off all leading dots and slashes of a cleaned path: ../../maps/a.txt gives maps/a.txt.
const char* rsc_SkipDotsAndSeparators(const char* p)
{
    while (*p == '.' || *p == '/')
        p++;
    return p;
}

// A cleaned path with a ".." component.
bool rsc_HasParentComponent(const char* p)
{
    while (*p)
    {
        const char* pEnd = std::strchr(p, '/');
        size_t Len = pEnd ? static_cast<size_t>(pEnd - p) : std::strlen(p);
        // The component must be exactly two dots; a name such as a..b passes.
        if (Len == 2 && p[0] == '.' && p[1] == '.')
            return true;
        if (pEnd == nullptr)
            break;
        p = pEnd + 1;
    }
    return false;
}

bool rsc_IsAbsolute(const char* p)
{
    if (p[0] == '/')
        return true;
    // A drive letter counts as absolute on this platform too, as names in the data may carry one.
    return q_isalpha(p[0]) && p[1] == ':';
}

// Heap bytes in use, for the memory a load takes. The engine heap keeps no
// figures of its own, so ask the C library's allocator behind it.
s64 rsc_HeapInUse()
{
    // Large blocks are mapped outright and counted apart from the rest, so both figures are
    // needed.
    struct mallinfo2 Info = mallinfo2();
    return static_cast<s64>(Info.uordblks) + static_cast<s64>(Info.hblkhd);
}
} // namespace

// Cleans a path and, with bStripRoots, removes a root in front. FALSE means the name does not stay
// below the roots; pOut is filled even then, so that Load can record the failure under that name.
qbool rsc_mgr::NormalizePath(const char* pIn, char* pOut, s32 OutSize, qbool bStripRoots) const
{
    if (OutSize <= 0)
        return FALSE;
    if (pIn == nullptr)
        pIn = "";
    char Clean[RSC_ROOT_SIZE + 1024];
    rsc_CleanPath(pIn, Clean, static_cast<s32>(sizeof(Clean)), true);
    if (!bStripRoots)
    {
        q_strncpy(pOut, Clean, OutSize - 1);
        pOut[OutSize - 1] = 0;
        return TRUE;
    }

    const char* pName = rsc_SkipDotsAndSeparators(Clean);
    const char* pBest = nullptr;
    // Tries the name and then what follows each slash: if a root plus that rest spells the whole
    // name again, the rest is the name below the root. With root Data/Common/,
    // data/common/maps/a.txt matches at maps/a.txt. A shorter rest replaces a longer one, so the
    // deepest root wins.
    for (const char* pSuffix = pName; pSuffix; pSuffix = std::strchr(pSuffix, '/'))
    {
        if (*pSuffix == '/')
            pSuffix++;
        if (pBest && std::strlen(pSuffix) >= std::strlen(pBest))
            continue;
        for (s32 r = 0; r < RSC_ROOT_COUNT; r++)
        {
            if (m_Roots[r][0] == 0)
                continue;
            char Joined[RSC_ROOT_SIZE + 1024];
            q_sprintf(Joined, sizeof(Joined), "%s%s", m_Roots[r], rsc_SkipDotsAndSeparators(pSuffix));
            // Roots keep their letter case while the name is in lower case, hence the comparison
            // without case.
            if (q_stricmp(rsc_SkipDotsAndSeparators(Joined), pName) == 0)
            {
                pBest = pSuffix;
                break;
            }
        }
    }
    const char* pResult = pBest ? pBest : pName;
    q_strncpy(pOut, pResult, OutSize - 1);
    pOut[OutSize - 1] = 0;

    // Names come from data: they stay below the roots.
    if (rsc_HasParentComponent(pResult))
        return FALSE;
    // An absolute name is accepted if a root was taken off its front, as nothing absolute is then
    // left.
    if (pBest == nullptr && rsc_IsAbsolute(Clean))
        return FALSE;
    return TRUE;
}

namespace
{
// The file layer refuses absolute names outside the folders the application
// allowed: the user's folders that MakePath makes, and roots given as
// absolute folders, are allowed once each.
void rsc_AllowFolder(const char* pDir)
{
    static std::set<std::string> s_Allowed;
    if (s_Allowed.insert(pDir).second)
        io_AllowRoot(pDir);
}
} // namespace

qbool rsc_mgr::SetRootPath(const char* pPath, s32 Index)
{
    if (Index < 0 || Index >= RSC_ROOT_COUNT)
    {
        q_DebugMsg("rsc_mgr::SetRootPath  root index %d outside 0..3\n", Index);
        return FALSE;
    }
    // The root is the application's own folder: separators cleaned, letter
    // case kept (it may lie below the user's home).
    std::string Root = rsc_Cleaned(pPath ? pPath : "", false);
    // Taken off so that the length check and the allowed folder see the bare path; a lone "/" is
    // kept.
    if (Root.size() > 1 && Root.back() == '/')
        Root.pop_back();
    char* pRoot = m_Roots[Index];
    // Room for the '/' and the terminator.
    constexpr s32 Longest = RSC_ROOT_SIZE - 2;
    if (Root.size() > static_cast<size_t>(Longest))
    {
        // A cut root would name another folder, and folders would be made
        // from it.
        pRoot[0] = 0;
        q_DebugMsg("rsc_mgr::SetRootPath  root %d refused: its path of %d characters is longer than the %d a root "
                   "takes\n",
                   Index, static_cast<s32>(Root.size()), Longest);
        return FALSE;
    }
    // Relative roots need no permission, and "/" alone is not given one.
    if (Root.size() > 1 && Root[0] == '/')
        rsc_AllowFolder(Root.c_str());
    // A stored root is empty or ends in a slash, so Load, MakePath and NormalizePath can put a
    // name straight after it.
    if (!Root.empty() && Root.back() != '/')
        Root += '/';
    // A root of the longest length fills the buffer exactly: RSC_ROOT_SIZE - 2 characters, the
    // slash and the terminator.
    std::memcpy(pRoot, Root.c_str(), Root.size() + 1);
    return TRUE;
}

const char* rsc_mgr::GetRootPath(s32 Index) const
{
    if (Index < 0 || Index >= RSC_ROOT_COUNT)
        return "";
    return m_Roots[Index];
}

namespace
{
// The environment variable of a special folder and its default below $HOME;
// false for a folder id that has none.
bool rsc_SpecialVariable(s32 FolderId, const char** ppVar, const char** ppDefault)
{
    if (FolderId == RSC_CSIDL_APPDATA)
    {
        *ppVar = "XDG_CONFIG_HOME";
        *ppDefault = ".config";
        return true;
    }
    if (FolderId == RSC_CSIDL_PERSONAL)
    {
        *ppVar = "XDG_DATA_HOME";
        *ppDefault = ".local/share";
        return true;
    }
    return false;
}

// A line that says the same each time is logged once a run (the path
// builder runs for every settings file and save listing).
void rsc_LogOnce(const char* pLine)
{
    static std::set<std::string> s_Logged;
    // The line goes through "%s" because the paths in it may contain percent signs.
    if (s_Logged.insert(pLine).second)
        q_DebugMsg("%s", pLine);
}

// The user's folder when its special folder is not there: Dir below root 1,
// the data's own folder. Root 1 and the folder name are spelled in any case
// ("Common" for the data's "common"): a folder made under the literal name
// would stand beside the data's one and hide its files from every later
// start. So each part that exists is taken as it is spelled on disk and only
// the missing ones are made; the next run without the folder finds the same.
// The folder as made, empty when the path does not fit.
std::string rsc_FallbackFolder(const std::string& Dir, const char* pFolder, s32 FolderId, s32 SpecialSize)
{
    char Matched[IO_HOST_PATH_SIZE];
    if (!io_MatchHostPath(Dir.c_str(), Matched, sizeof(Matched)))
    {
        rsc_LogOnce(qfs("rsc_mgr::MakePath  the folder for \"%s\" is too long to use (%d characters): nothing made\n",
                        pFolder, static_cast<s32>(Dir.size())));
        return std::string();
    }
    const char* pVar = nullptr;
    const char* pDefault = nullptr;
    char Cause[256] = "";
    if (rsc_SpecialVariable(FolderId, &pVar, &pDefault))
        q_UserFolderCause(pVar, pDefault, SpecialSize, Cause, sizeof(Cause));
    rsc_LogOnce(qfs("rsc_mgr::MakePath  no user folder for \"%s\": %s; its files go to %s\n", pFolder, Cause,
                    Matched));
    std::error_code Error;
    // The form with an error code reports a failure instead of throwing. The path is returned all
    // the same, so the caller meets the problem when it opens the file.
    std::filesystem::create_directories(Matched, Error);
    if (Error)
        rsc_LogOnce(qfs("rsc_mgr::MakePath  cannot create %s: %s\n", Matched, Error.message().c_str()));
    if (Matched[0] == '/')
        rsc_AllowFolder(Matched);
    return Matched;
}

// A path MakePath gives: the host's limit holds, or it is empty with a line.
qstring rsc_HostPath(const std::string& Path)
{
    // Strictly shorter than the limit, which leaves a place for the terminator.
    if (Path.size() < static_cast<size_t>(IO_HOST_PATH_SIZE))
        return qstring(Path.c_str());
    q_DebugMsg("rsc_mgr::MakePath  a path of %d characters is longer than the %d the system takes: %.64s...\n",
               static_cast<s32>(Path.size()), IO_HOST_PATH_SIZE - 1, Path.c_str());
    return qstring();
}
} // namespace

bool rsc_GetSpecialFolder(s32 FolderId, char* pOut, s32 OutSize)
{
    const char* pVar = nullptr;
    const char* pDefault = nullptr;
    if (!rsc_SpecialVariable(FolderId, &pVar, &pDefault))
        return false;
    return q_GetUserFolder(pVar, pDefault, pOut, OutSize);
}

// Chooses the base by pFolder: null is root 0, empty is root 1, a CSIDL_ prefix is a user folder,
// and anything else is a folder below root 1. User folders are created on the way. An empty result
// means the path was refused, so callers must test for it.
qstring rsc_mgr::MakePath(const char* pName, const char* pFolder) const
{
    qcontext Scope("rsc_mgr::MakePath");
    if (pName == nullptr)
        pName = "";

    // The file name (and a data folder below a root) is data: lower case,
    // and it must stay below its folder.
    const std::string Name = rsc_Cleaned(pName, true);
    if (rsc_HasParentComponent(Name.c_str()) || rsc_IsAbsolute(Name.c_str()))
    {
        q_DebugMsg("rsc_mgr::MakePath  name leaves its folder: %s\n", pName);
        return qstring();
    }

    const char* pRest = pFolder;
    if (pFolder && std::strncmp(pFolder, "CSIDL_", 6) == 0)
    {
        struct prefix
        {
            const char* pText;
            s32 Id;
        };
        static const prefix Prefixes[] = {{"CSIDL_PERSONAL", RSC_CSIDL_PERSONAL}, {"CSIDL_APPDATA", RSC_CSIDL_APPDATA}};
        s32 Id = -1;
        size_t PrefixLen = 0;
        for (const prefix& P : Prefixes)
        {
            size_t n = std::strlen(P.pText);
            // Compares the prefix alone, so a folder may follow it, as in CSIDL_APPDATA\Game.
            if (std::strncmp(pFolder, P.pText, n) == 0)
            {
                Id = P.Id;
                PrefixLen = n;
                break;
            }
        }
        char Special[Q_USER_FOLDER_SIZE];
        if (Id >= 0 && rsc_GetSpecialFolder(Id, Special, sizeof(Special)))
        {
            // The folder below the special folder keeps its letter case: it
            // is created with exactly that name.
            const std::string Below = rsc_Cleaned(pFolder + PrefixLen, false);
            if (rsc_HasParentComponent(Below.c_str()))
            {
                q_DebugMsg("rsc_mgr::MakePath  folder leaves its root: %s\n", pFolder);
                return qstring();
            }
            // The rest usually begins with its own separator; cleaning the joined text makes the
            // two slashes one. With /home/u/.config as the special folder, CSIDL_APPDATA\Game
            // gives /home/u/.config/Game.
            const std::string Dir = rsc_Cleaned((std::string(Special) + "/" + Below).c_str(), false);
            // Checked before anything is created, so a path that is too long leaves no folder
            // behind.
            if (Dir.size() >= static_cast<size_t>(IO_HOST_PATH_SIZE))
                return rsc_HostPath(Dir);
            std::error_code Error;
            std::filesystem::create_directories(Dir, Error);
            if (Error)
                q_DebugMsg("rsc_mgr::MakePath  cannot create %s: %s\n", Dir.c_str(), Error.message().c_str());
            rsc_AllowFolder(Dir.c_str());
            return rsc_HostPath(rsc_Cleaned((Dir + "/" + Name).c_str(), false));
        }
        // Without the special folder: drop the prefix and the separator after it.
        if (PrefixLen == 0)
        {
            // An unknown CSIDL_ word is dropped up to its first separator, and what follows is
            // treated below as a plain folder under root 1.
            const char* pSep = pFolder;
            while (*pSep && *pSep != '\\' && *pSep != '/')
                pSep++;
            PrefixLen = static_cast<size_t>(pSep - pFolder);
        }
        pRest = pFolder + PrefixLen;
        if (*pRest)
            pRest++;
        // A known prefix whose special folder could not be had. Unlike plain folders below, this
        // one is created and matched to the spelling on disk.
        if (Id >= 0)
        {
            // The user's folder below root 1, made as the special one would be.
            const std::string Folder = rsc_Cleaned(pRest, true);
            if (rsc_HasParentComponent(Folder.c_str()) || rsc_IsAbsolute(Folder.c_str()))
            {
                q_DebugMsg("rsc_mgr::MakePath  folder leaves its root: %s\n", pRest);
                return qstring();
            }
            // Without root 1 (never set, or refused) the folder would be
            // made below whatever the current folder is.
            if (m_Roots[1][0] == 0)
            {
                rsc_LogOnce(qfs("rsc_mgr::MakePath  no user folder for \"%s\" and no data folder to keep its files "
                                "in: nothing made\n",
                                pFolder));
                return qstring();
            }
            const std::string Made = rsc_FallbackFolder(rsc_Cleaned((std::string(m_Roots[1]) + Folder).c_str(), false),
                                                        pFolder, Id, static_cast<s32>(sizeof(Special)));
            if (Made.empty())
                return qstring();
            return rsc_HostPath(rsc_Cleaned((Made + "/" + Name).c_str(), false));
        }
    }

    std::string Full;
    if (pRest == nullptr)
        Full = std::string(m_Roots[0]) + Name;
    else if (pRest[0] == 0)
        Full = std::string(m_Roots[1]) + Name;
    else
    {
        const std::string Folder = rsc_Cleaned(pRest, true);
        if (rsc_HasParentComponent(Folder.c_str()) || rsc_IsAbsolute(Folder.c_str()))
        {
            q_DebugMsg("rsc_mgr::MakePath  folder leaves its root: %s\n", pRest);
            return qstring();
        }
        Full = std::string(m_Roots[1]) + Folder + "/" + Name;
    }
    // Cleaning again merges the doubled slash that a folder ending in a separator leaves before
    // the name.
    return rsc_HostPath(rsc_Cleaned(Full.c_str(), false));
}

//=============================================================================
// Loading
//=============================================================================

qbool rsc_mgr::Load(const char* pName)
{
    qcontext Scope("rsc_mgr::Load");
    if (!m_bInitialised || pName == nullptr)
    {
        q_DebugMsg("rsc_mgr::Load(failed)  Manager not initialised, %s\n", pName ? pName : "(NULL)");
        return FALSE;
    }
    char Name[RSC_NAME_SIZE];
    // The verdict is kept and acted on after the entry exists, so a refused name also has an entry
    // that holds the reason.
    qbool bConfined = NormalizePath(pName, Name, RSC_NAME_MAX + 1, TRUE);
    s32 Index = FindOrAdd(Name);
    rsc_entry* p = Entry(Index);
    if (p == nullptr)
        return FALSE;

    // A failed entry is not tried again: the request is counted and TRUE returned, as for a loaded
    // one. Whether data is there is for IsLoaded or a lock to tell.
    if (p->State == RSC_STATE_LOADED || p->State == RSC_STATE_FAILED)
    {
        p->Loads++;
        return TRUE;
    }
    // Counted before the outcome is known, so a load that fails below has been counted too.
    p->Loads++;

    if (!bConfined)
    {
        p->State = RSC_STATE_FAILED;
        SetFailure(p, "its name leaves its root");
        q_DebugMsg("rsc_mgr::Load(failed)  Name leaves its root, %s\n", pName);
        return FALSE;
    }
    const char* pExt = q_strrchr(p->Name, '.');
    if (pExt == nullptr)
    {
        p->State = RSC_STATE_FAILED;
        SetFailure(p, "its name has no extension");
        q_DebugMsg("rsc_mgr::Load(failed)  No extension found, %s\n", p->Name);
        return FALSE;
    }
    rsc_loader* pLoader = rsc_loader::FindByExtension(pExt);
    if (pLoader == nullptr)
    {
        p->State = RSC_STATE_FAILED;
        SetFailure(p, "no loader reads its extension");
        q_DebugMsg("rsc_mgr::Load(failed)  No loader found, %s\n", p->Name);
        return FALSE;
    }

    char Path[RSC_ROOT_SIZE + RSC_NAME_SIZE];
    Q_FILE* pFile = nullptr;
    // The first root with the file wins, so a lower root index overrides a higher one. Path keeps
    // the name that was opened, for the loader.
    for (s32 r = 0; r < RSC_ROOT_COUNT && pFile == nullptr; r++)
    {
        q_sprintf(Path, sizeof(Path), "%s%s", m_Roots[r], p->Name);
        pFile = q_fopen(Path, "rb");
    }
    if (pFile == nullptr)
    {
        p->State = RSC_STATE_FAILED;
        SetFailure(p, "file not found");
        q_DebugMsg("rsc_mgr::Load(failed)  File not found, %s\n", p->Name);
        return FALSE;
    }

    // The cost of a resource is how much the heap grows while its loader runs.
    s64 Before = rsc_HeapInUse();
    void* pData = nullptr;
    // A changed count after the loader returns shows that it logged something, and the last
    // message is then taken as its reason.
    const u32 MessagesBefore = q_DebugMsgCount();
    {
        qcontext LoaderScope("Loader");
        pData = pLoader->Load(pFile, Path);
    }
    q_fclose(pFile);
    s64 Used = rsc_HeapInUse() - Before;
    // The heap can also shrink during a load; the figure is held within 0 and the largest 32-bit
    // signed value.
    p->Memory = static_cast<s32>(Used < 0 ? 0 : (Used > 0x7FFFFFFF ? 0x7FFFFFFF : Used));

    if (pData == nullptr)
    {
        p->State = RSC_STATE_FAILED;
        // The reader's own refusal line says why.
        SetFailure(p, q_DebugMsgCount() != MessagesBefore ? q_LastDebugMsg() : "its reader refused it");
        q_DebugMsg("rsc_mgr::Load(failed)  Loader failed, %s\n", p->Name);
        return FALSE;
    }
    p->pData = pData;
    p->pLoader = pLoader;
    p->State = RSC_STATE_LOADED;
    // The same figure is subtracted at unloading, so p->Memory must not change while the entry is
    // loaded.
    m_BytesInUse += p->Memory;
    if (m_BytesInUse > m_PeakBytes)
        m_PeakBytes = m_BytesInUse;
    m_nLoaded++;
    pLoader->m_BytesAllocated += p->Memory;
    pLoader->m_nLoaded++;
    return TRUE;
}

void rsc_mgr::Unload(const char* pName)
{
    qcontext Scope("rsc_mgr::Unload");
    s32 Index = FindEntry(pName);
    rsc_entry* p = Entry(Index);
    // A failed entry is left as it is, with its reason and its count.
    if (p == nullptr || p->State != RSC_STATE_LOADED)
        return;
    if (p->Loads > 0)
        p->Loads--;
    // The load count decides how long the data stays: after two Loads the first Unload just counts
    // down. A load on demand counts as one like any other.
    if (p->Loads > 0)
        return;
    if (p->pLoader)
    {
        p->pLoader->Unload(p->pData, p->Name);
        p->pLoader->m_BytesAllocated -= p->Memory;
        p->pLoader->m_nLoaded--;
    }
    p->pData = nullptr;
    // If handles still refer to the entry, the next lock may load it again from here.
    p->State = RSC_STATE_NOT_LOADED;
    m_BytesInUse -= p->Memory;
    m_nLoaded--;
    // The entry itself goes when no handle holds its index.
    if (p->References == 0)
        FreeEntry(Index);
}

void rsc_mgr::UnloadAll(qbool bKeepPersistent)
{
    qcontext Scope("rsc_mgr::UnloadAll");
    if (!m_bInitialised)
        return;
    bool bFreed = false;
    // Freeing entry i does not disturb the walk, which looks for the next one in use from i + 1.
    for (s32 i = m_pPool->NextAllocated(0); i >= 0; i = m_pPool->NextAllocated(i + 1))
    {
        rsc_entry* p = Entry(i);
        if (bKeepPersistent && p->Persistent)
            continue;
        // pLoader stays set after Unload, so pData has to show that there is something to give
        // back. Failed entries skip this part and are freed below, after which their name can be
        // tried again.
        if (p->pLoader && p->pData)
        {
            p->pLoader->Unload(p->pData, p->Name);
            p->pLoader->m_BytesAllocated -= p->Memory;
            p->pLoader->m_nLoaded--;
            m_BytesInUse -= p->Memory;
            m_nLoaded--;
            p->pData = nullptr;
            p->State = RSC_STATE_NOT_LOADED;
        }
        FreeEntry(i);
        bFreed = true;
    }
    if (bFreed)
        m_pPool->Trim();
}

//=============================================================================
// Handles
//=============================================================================

s32 rsc_mgr::SetRHandle(rhandle* pHandle, const char* pName)
{
    if (pHandle == nullptr || !m_bInitialised)
        return -1;
    s32 Index;
    // With a name, the handle is pointed at that name's entry, made if needed but not loaded.
    // Without one, another reference is taken on the index the handle already has, which is how
    // copies are counted.
    if (pName)
    {
        char Name[RSC_NAME_SIZE];
        NormalizePath(pName, Name, RSC_NAME_MAX + 1, TRUE);
        Index = FindOrAdd(Name);
    }
    else
        Index = pHandle->GetIndex();
    rsc_entry* p = Entry(Index);
    if (p == nullptr)
        return -1;
    // Each successful call needs one ReleaseRHandle. An entry the handle referred to before is not
    // released here; SetRHandleName does that first.
    p->References++;
    pHandle->SetIndex(Index);
    return Index;
}

void rsc_mgr::ReleaseRHandle(rhandle* pHandle)
{
    if (pHandle == nullptr)
        return;
    s32 Index = pHandle->GetIndex();
    rsc_entry* p = Entry(Index);
    if (p)
    {
        if (p->References > 0)
            p->References--;
        // The last reference leaves loaded data in place for later users until Unload, and a
        // failed entry keeps its reason. Only an entry with neither is dropped.
        if (p->References == 0 && p->pData == nullptr && p->State != RSC_STATE_FAILED)
            FreeEntry(Index);
    }
    pHandle->SetIndex(-1);
}

void rsc_mgr::SetRHandleName(rhandle* pHandle, const char* pName)
{
    if (pHandle == nullptr)
        return;
    // The lock goes first: unlocking finds the entry by the index, which the release sets to -1.
    UnlockRHandle(pHandle);
    ReleaseRHandle(pHandle);
    if (pName && pName[0])
        SetRHandle(pHandle, pName);
}

// The text belongs to the entry and is gone when the entry is freed.
const char* rsc_mgr::GetRHandleName(const rhandle* pHandle) const
{
    const rsc_entry* p = pHandle ? Entry(pHandle->GetIndex()) : nullptr;
    return p ? p->Name : nullptr;
}

void* rsc_mgr::LockRHandle(rhandle* pHandle)
{
    qmem_scope MemScope("rsc_mgr::LockRHandle");
    if (pHandle == nullptr)
        return nullptr;
    s32 Index = pHandle->GetIndex();
    rsc_entry* p = Entry(Index);
    if (p == nullptr)
        return nullptr;
    // Tested for NOT_LOADED so that a failed file is not searched for again at every lock.
    if (p->pData == nullptr && m_bOnDemand && p->State == RSC_STATE_NOT_LOADED)
    {
        // Load may add entries; the pool's blocks never move, so p stays valid.
        Load(p->Name);
    }
    if (p->pData == nullptr)
        return nullptr;
    // A handle adds at most one lock to its entry, however often it is locked, and a single unlock
    // takes it away.
    if (!pHandle->IsLocked())
    {
        p->Locks++;
        pHandle->SetLocked(TRUE);
    }
    return p->pData;
}

void rsc_mgr::UnlockRHandle(rhandle* pHandle)
{
    if (pHandle == nullptr || !pHandle->IsLocked())
        return;
    rsc_entry* p = Entry(pHandle->GetIndex());
    if (p && p->Locks > 0)
        p->Locks--;
    // Cleared even if the entry has gone, so the handle does not go on claiming a lock.
    pHandle->SetLocked(FALSE);
}

qbool rsc_mgr::IsLoaded(const rhandle* pHandle) const
{
    const rsc_entry* p = pHandle ? Entry(pHandle->GetIndex()) : nullptr;
    return (p && p->State == RSC_STATE_LOADED) ? TRUE : FALSE;
}

qbool rsc_mgr::GetRHandlePersistent(const rhandle* pHandle) const
{
    const rsc_entry* p = pHandle ? Entry(pHandle->GetIndex()) : nullptr;
    return (p && p->Persistent) ? TRUE : FALSE;
}

void rsc_mgr::SetRHandlePersistent(rhandle* pHandle, qbool bPersistent)
{
    rsc_entry* p = pHandle ? Entry(pHandle->GetIndex()) : nullptr;
    if (p)
        p->Persistent = bPersistent ? 1 : 0;
}

void rsc_mgr::SetRHandleFromData(void* pData, rhandle* pHandle)
{
    if (pHandle == nullptr)
        return;
    // Drops the index without lowering a count, so the handle passed in must not hold a reference.
    pHandle->SetIndex(-1);
    if (m_bInitialised && pData)
    {
        // A search through all entries, as nothing maps data back to its name.
        for (s32 i = m_pPool->NextAllocated(0); i >= 0; i = m_pPool->NextAllocated(i + 1))
        {
            if (Entry(i)->pData == pData)
            {
                // Goes by name to the entry just found and takes the reference there.
                SetRHandle(pHandle, Entry(i)->Name);
                break;
            }
        }
    }
    pHandle->SetLocked(FALSE);
}

rhandle::rhandle(const rhandle& Src) : m_Handle(RHANDLE_NONE)
{
    SetIndex(Src.GetIndex());
    // The copied index is not yet counted; this adds the copy's own reference, which its
    // destructor gives back.
    g_RscMgr.SetRHandle(this, nullptr);
    // A copy of a locked handle takes a lock of its own, so either one can be unlocked without the
    // other.
    if (GetIndex() >= 0 && Src.IsLocked())
        g_RscMgr.LockRHandle(this);
    g_RscMgr.SetRHandlePersistent(this, g_RscMgr.GetRHandlePersistent(&Src));
}

rhandle& rhandle::operator=(const rhandle& Src)
{
    // Releasing first could free the very entry that is then to be taken again.
    if (this == &Src)
        return *this;
    g_RscMgr.UnlockRHandle(this);
    g_RscMgr.ReleaseRHandle(this);
    m_Handle = RHANDLE_NONE;
    SetIndex(Src.GetIndex());
    g_RscMgr.SetRHandle(this, nullptr);
    if (GetIndex() >= 0 && Src.IsLocked())
        g_RscMgr.LockRHandle(this);
    return *this;
}

rhandle::~rhandle()
{
    // Once the manager is killed, no entry is found and these calls just reset the handle.
    g_RscMgr.UnlockRHandle(this);
    g_RscMgr.ReleaseRHandle(this);
    m_Handle = RHANDLE_NONE;
}

void* rhandle::GetPointer()
{
    // Locking is what triggers a load on demand. Unlocking lowers a count and frees nothing, so
    // the pointer is still good after it.
    bool bWasLocked = IsLocked() != FALSE;
    void* pData = g_RscMgr.LockRHandle(this);
    // A lock the caller already held stays held.
    if (!bWasLocked)
        g_RscMgr.UnlockRHandle(this);
    return pData;
}

void* rsc_ref::GetPointer()
{
    // Without a resource the reference stands for a plain pointer. Otherwise the handle is left
    // locked, unlike in rhandle::GetPointer.
    if (m_Handle.IsNone())
        return m_pPointer;
    return g_RscMgr.LockRHandle(&m_Handle);
}

namespace
{
// Constant-initialised, so the animation loaders may install them during
// static initialisation in any order.
rsc_anim_index_fn s_pAnimIndexHook = nullptr;
rsc_anim_release_fn s_pAnimReleaseHook = nullptr;
} // namespace

void rsc_SetAnimHooks(rsc_anim_index_fn pIndex, rsc_anim_release_fn pRelease)
{
    s_pAnimIndexHook = pIndex;
    s_pAnimReleaseHook = pRelease;
}

s32 rsc_ref::GetAnimIndex(const char* pName)
{
    void* pData = GetPointer();
    // -1 also stands for data that could not be loaded and for a hook not yet installed.
    if (!pData || !s_pAnimIndexHook)
        return -1;
    return s_pAnimIndexHook(pData, pName);
}

void rsc_mgr::ReleaseAnimKeyBlocks()
{
    if (!m_bInitialised || !s_pAnimReleaseHook)
        return;
    for (s32 i = m_pPool->NextAllocated(0); i >= 0; i = m_pPool->NextAllocated(i + 1))
    {
        const rsc_entry* p = GetEntry(i);
        if (!p || p->State != RSC_STATE_LOADED || !p->pData || !p->pLoader)
            continue;
        // The hook takes an untyped pointer, so the loader's extension is what ensures that it is
        // given animation data.
        if (!q_stricmp(p->pLoader->m_pExtension, ".anim") || !q_stricmp(p->pLoader->m_pExtension, ".charanim"))
            s_pAnimReleaseHook(p->pData);
    }
}

//=============================================================================
// Statistics
//=============================================================================

void rsc_mgr::DumpStats() const
{
    Q_FILE* pFile = q_fopen("ResourceStats.txt", "w");
    if (pFile == nullptr)
    {
        q_DebugMsg("rsc_mgr::DumpStats  cannot create ResourceStats.txt\n");
        return;
    }
    q_fprintf(pFile, "***********************************\n");
    q_fprintf(pFile, "          RESOURCE MANAGER\n");
    q_fprintf(pFile, "***********************************\n");
    q_fprintf(pFile, "LOADERS AVAILABLE:\n");
    for (const rsc_loader* l = rsc_loader::GetFirst(); l; l = l->m_pNext)
        q_fprintf(pFile, "%2d] %16s %16s\n", 0, l->m_pExtension, l->m_pType);
    q_fprintf(pFile, "RESOURCES\n");
    if (m_bInitialised)
    {
        for (s32 i = m_pPool->NextAllocated(0); i >= 0; i = m_pPool->NextAllocated(i + 1))
        {
            const rsc_entry* p = Entry(i);
            const char* pTag = p->State == RSC_STATE_LOADED   ? "(LOADED)      "
                               : p->State == RSC_STATE_FAILED ? "(FAILED LOAD) "
                                                              : "(NOT LOADED)  ";
            // H is the number of references, L the locks and LOADS the requests counted by Load.
            q_fprintf(pFile, "%sH:%03d L:%03d LOADS:%05d NM:%s\n", pTag, p->References, p->Locks, p->Loads, p->Name);
        }
    }
    q_fclose(pFile);
}

void rsc_mgr::RenderStats() const
{
    qcontext Scope("g_RscMgr.RenderStats");
    static const char Dashes[] = "--------------------------------";
    s32 Row = 12;
    q_printfxy(34, Row++, "%s", Dashes);
    q_printfxy(34, Row++, "RSCMGR Max Used:   %d", m_PeakBytes);
    q_printfxy(34, Row++, "RSCMGR Cur Used:   %d", m_BytesInUse);
    q_printfxy(34, Row++, "RSCMGR nInstances: %d", m_nLoaded);
    q_printfxy(34, Row++, "%s", Dashes);
    // One row for each loader, so the panel grows downwards with their number.
    for (const rsc_loader* l = rsc_loader::GetFirst(); l; l = l->m_pNext)
        q_printfxy(34, Row++, "(%4d) (%8d) %s", l->m_nLoaded, l->m_BytesAllocated, l->m_pExtension);
    q_printfxy(34, Row++, "%s", Dashes);
}

void rsc_mgr::WriteLoaderStats(Q_FILE* pFile) const
{
    // The file is the caller's: it is written to here and not closed.
    if (pFile == nullptr)
        return;
    q_fprintf(pFile, "%15s %15s %15s\r\n", "Extension", "nInstances", "BytesAllocated");
    for (const rsc_loader* l = rsc_loader::GetFirst(); l; l = l->m_pNext)
        q_fprintf(pFile, "%15s %15d %15d\r\n", l->m_pExtension, l->m_nLoaded, l->m_BytesAllocated);
}

void rsc_mgr::WriteResourceList(Q_FILE* pFile) const
{
    if (pFile == nullptr)
        return;
    q_fprintf(pFile, "%15s %15s %15s\r\n", "nLoads", "BytesAllocated", "Name");
    if (!m_bInitialised)
        return;
    for (s32 i = m_pPool->NextAllocated(0); i >= 0; i = m_pPool->NextAllocated(i + 1))
    {
        const rsc_entry* p = Entry(i);
        const char* pState = p->State == RSC_STATE_NOT_LOADED ? "NOT_LOADED"
                             : p->State == RSC_STATE_LOADED   ? "LOADED"
                             : p->State == RSC_STATE_FAILED   ? "FAILED_LOAD"
                                                              : "WHAT!!!";
        // The size is -1 if no loader has run, and after an unload it is still that of the last
        // load. NOLOADER marks an entry that has not been loaded successfully.
        q_fprintf(pFile, "|%15d |%15d |%s |%s |%s\r\n", p->Loads, p->Memory, p->Name,
                  p->pLoader ? p->pLoader->m_pExtension : "NOLOADER", pState);
    }
}
