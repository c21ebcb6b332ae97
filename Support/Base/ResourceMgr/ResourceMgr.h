// The resource manager g_RscMgr: every file-backed resource by normalised
// name, bound to 32-bit handles, loaded by the loader of its extension and
// counted three ways (references, locks, explicit loads). Main thread only.
#pragma once

#include "Quendle/Bravik/IOManager/io_path.h"
#include "q_string.h"
#include "q_types.h"

struct Q_FILE;
struct rsc_name_map;

enum
{
    RSC_STATE_NOT_LOADED = 0,
    RSC_STATE_LOADED = 1,
    RSC_STATE_FAILED = 2,
};

constexpr s32 RSC_NAME_SIZE = 100;     // entry name buffer
constexpr s32 RSC_NAME_MAX = 96;       // longer names are cut to this
constexpr s32 RSC_ROOT_COUNT = 4;      // search roots, tried in order
// Characters per root with its '/' and terminator: the host's path limit,
// less room for an entry's name, so a root and a name below it always make
// a host path.
constexpr s32 RSC_ROOT_SIZE = IO_HOST_PATH_SIZE - RSC_NAME_SIZE;
constexpr u32 RHANDLE_NONE = 0x7FFFFFFF; // the word of a handle without a resource
constexpr u32 RHANDLE_LOCK_BIT = 0x80000000u;

// One loader per resource type, a static instance that registers itself (type
// name, extension with its dot) during static initialisation. A duplicate
// extension is logged and the later loader refused.
class rsc_loader
{
public:
    rsc_loader(const char* pType, const char* pExtension);
    virtual ~rsc_loader();

    // The resource's data, NULL on failure. The manager closes the file.
    virtual void* Load(Q_FILE* pFile, const char* pPath) = 0;
    virtual void Unload(void* pData, const char* pName) = 0;

    void Register(const char* pType, const char* pExtension);

    // The registry: newest first.
    static rsc_loader* GetFirst();
    static s32 GetCount();
    static rsc_loader* FindByExtension(const char* pExtension);

    const char* m_pType;
    const char* m_pExtension;
    rsc_loader* m_pNext;
    s32 m_BytesAllocated; // by its loaded resources
    s32 m_nLoaded;        // its loaded resources
    bool m_bRegistered;
};

// 32-bit resource handle: bits 0-30 the entry index as a signed 31-bit number
// (all ones reads -1: none), bit 31 set while this handle holds a lock.
class rhandle
{
public:
    rhandle() : m_Handle(RHANDLE_NONE) {}
    // Takes the source's index (not its lock), adds a reference, locks when
    // the source is locked.
    rhandle(const rhandle& Src);
    rhandle& operator=(const rhandle& Src);
    // Unlocks, releases, none.
    ~rhandle();

    s32 GetIndex() const { return static_cast<s32>(m_Handle << 1) >> 1; }
    void SetIndex(s32 Index) { m_Handle = (m_Handle & RHANDLE_LOCK_BIT) | (static_cast<u32>(Index) & RHANDLE_NONE); }
    bool IsNone() const { return GetIndex() < 0; }
    qbool IsLocked() const { return (m_Handle & RHANDLE_LOCK_BIT) ? TRUE : FALSE; }
    void SetLocked(qbool bLocked) { m_Handle = bLocked ? (m_Handle | RHANDLE_LOCK_BIT) : (m_Handle & ~RHANDLE_LOCK_BIT); }
    // The data: locks for the read and gives back only a lock it took itself.
    void* GetPointer();

    u32 m_Handle;
};
static_assert(sizeof(rhandle) == 4, "rhandle is one 32-bit word");

// A direct object pointer, or a resource named through the handle.
class rsc_ref
{
public:
    // The direct pointer when the handle holds no resource, else the data
    // locked through the handle.
    void* GetPointer();
    // On a reference to an animation group: the index of the named
    // animation, -1 when the group has none (or no group is reached).
    s32 GetAnimIndex(const char* pName);

    void* m_pPointer = nullptr;
    rhandle m_Handle;
};

// One resource (an item of the manager's pool).
struct rsc_entry
{
    char Name[RSC_NAME_SIZE]; // normalised, lower case, at most 96 characters
    s32 State;                // RSC_STATE_*
    void* pData;              // the loader's result; NULL while not loaded
    u16 Loads;                // explicit loads (Load minus Unload)
    u16 Locks;                // locks held by handles
    u16 References;           // handles bound to the entry
    u16 Persistent;           // kept by UnloadAll(TRUE)
    rsc_loader* pLoader;      // the loader that loaded it
    s32 Memory;               // heap bytes the load took; -1 before a load
    char* pFailure;           // why the load failed (the reader's line), NULL otherwise
};

class rsc_mgr
{
public:
    rsc_mgr();
    ~rsc_mgr();

    void Init();
    void Kill();
    // UnloadAll(FALSE), roots cleared, on-demand loading on, statistics 0.
    void Reset();

    // Separators cleaned, letter case kept, '/' appended. An absolute root is
    // also opened to the file layer, which otherwise refuses absolute names.
    // A path too long for a root (RSC_ROOT_SIZE) is never cut: it is refused
    // with a line naming its length, the root left empty, and FALSE returned.
    qbool SetRootPath(const char* pPath, s32 Index);
    const char* GetRootPath(s32 Index) const;
    void SetOnDemandLoad(qbool bOn) { m_bOnDemand = bOn; }
    qbool GetOnDemandLoad() const { return m_bOnDemand; }

    qbool Load(const char* pName);
    void Unload(const char* pName);
    void UnloadAll(qbool bKeepPersistent);
    // Drops the decompressed key blocks of every loaded ".anim" and
    // ".charanim" resource.
    void ReleaseAnimKeyBlocks();

    s32 SetRHandle(rhandle* pHandle, const char* pName);
    void ReleaseRHandle(rhandle* pHandle);
    void SetRHandleName(rhandle* pHandle, const char* pName);
    const char* GetRHandleName(const rhandle* pHandle) const;
    void* LockRHandle(rhandle* pHandle);
    void UnlockRHandle(rhandle* pHandle);
    qbool IsLoaded(const rhandle* pHandle) const;
    // Why the handle's resource failed to load (the reader's own line where
    // it gave one), or NULL when it has not failed.
    const char* GetFailure(const rhandle* pHandle) const;
    qbool GetRHandlePersistent(const rhandle* pHandle) const;
    void SetRHandlePersistent(rhandle* pHandle, qbool bPersistent);
    void SetRHandleFromData(void* pData, rhandle* pHandle);

    // Full path of a file: "CSIDL_APPDATA..." / "CSIDL_PERSONAL..." folders
    // below the user's configuration / data folder (created on demand; with
    // no such folder, below root 1 as its folders are spelled on disk, also
    // created, with a line saying why), no folder: root 0, an empty folder:
    // root 1, else root 1 + folder. The data part is lower-cased, the root or
    // home prefix keeps its letter case.
    // Returned by value, so each result stays valid on its own. A name or
    // folder that would leave its root ("..", absolute) gives an empty path,
    // and so does a path longer than the host takes (IO_HOST_PATH_SIZE) or,
    // without the user's folder, an empty root 1: nothing is made then.
    qstring MakePath(const char* pName, const char* pFolder) const;

    // Separators to single '/', lower case; with root stripping a name given
    // under one of the roots is made relative to it. Returns FALSE when the
    // name would leave its root (a ".." component, or absolute and under no root).
    qbool NormalizePath(const char* pIn, char* pOut, s32 OutSize, qbool bStripRoots) const;

    // Statistics.
    void DumpStats() const; // "ResourceStats.txt"
    void RenderStats() const;
    void WriteLoaderStats(Q_FILE* pFile) const;
    void WriteResourceList(Q_FILE* pFile) const;

    // Lookups for tools and tests.
    s32 FindEntry(const char* pName) const; // index or -1
    const rsc_entry* GetEntry(s32 Index) const;
    s32 GetEntryCount() const;
    s32 GetLoadedCount() const { return m_nLoaded; }
    s32 GetBytesInUse() const { return m_BytesInUse; }
    s32 GetPeakBytes() const { return m_PeakBytes; }
    bool IsInitialised() const { return m_bInitialised; }

private:
    rsc_entry* Entry(s32 Index) const;
    s32 FindOrAdd(const char* pNormalised);
    void FreeEntry(s32 Index);
    void SetFailure(rsc_entry* p, const char* pWhy);

    struct entry_pool;
    entry_pool* m_pPool;
    rsc_name_map* m_pMap;
    s32 m_nLoaded;
    s32 m_BytesInUse;
    s32 m_PeakBytes;
    qbool m_bOnDemand;
    bool m_bInitialised;
    char m_Roots[RSC_ROOT_COUNT][RSC_ROOT_SIZE];
};

extern rsc_mgr g_RscMgr;

// The animation library sits above the resource manager: it installs these
// (before main) so that animation groups can be asked through a resource.
typedef s32 (*rsc_anim_index_fn)(void* pGroup, const char* pName);
typedef void (*rsc_anim_release_fn)(void* pGroup);
void rsc_SetAnimHooks(rsc_anim_index_fn pIndex, rsc_anim_release_fn pRelease);

// The user's special folders: "CSIDL_APPDATA" is $XDG_CONFIG_HOME (default
// ~/.config), "CSIDL_PERSONAL" $XDG_DATA_HOME (default ~/.local/share), as
// q_GetUserFolder resolves them (a ".." in the user's value is taken as the
// system takes it). Folder ids as the engine numbers them; FALSE when the folder is unknown.
constexpr s32 RSC_CSIDL_PERSONAL = 5;
constexpr s32 RSC_CSIDL_APPDATA = 26;
bool rsc_GetSpecialFolder(s32 FolderId, char* pOut, s32 OutSize);
