// The archive file system: installs itself as the base library's nine file
// hooks, looks files opened for reading up in the mounted DFS archives (last
// mounted first) and then below the PC device's root, and reads them through
// the I/O manager and a one-chunk cache. Files opened with 'w' or 'a' go to
// the hooks installed before. Any thread; Init and Kill belong to io_mgr.
#pragma once

#include <vector>

#include "q_file.h"
#include "q_threads.h"

#include "io_cache.h"

class dfs_index;
struct io_device_file;
struct io_request;

// The Q_FILE the hooks hand out.
struct io_fs_file
{
    s32 Position = 0; // read position inside the file
    s32 Base = 0;     // the file's first byte inside its device file
    s32 Length = 0;
    s32 Spare0 = 0;
    io_device_file* pDeviceFile = nullptr;
    s32 Read = 0;
    s32 Spare1 = 0;
    s32 Append = 0;
    Q_FILE* pChained = nullptr; // a file the previous hooks opened for writing
    io_fs_file* pNext = nullptr;
    char Name[256] = {};
};

struct io_fs_archive
{
    char Name[256];     // as passed to MountFileSystem
    s32 Mode;
    dfs_index* pIndex;
    std::vector<io_device_file*> Parts;
};

class io_fs
{
public:
    enum
    {
        MAX_HANDLES = 16,
        DEFAULT_RETRY_LIMIT = 10,
        LOOSE_FILE_ALIGN = 2048,
    };

    io_fs() = default;
    io_fs(const io_fs&) = delete;
    io_fs& operator=(const io_fs&) = delete;

    s32 Init();
    void Kill();
    bool IsInitialised() const { return m_bInitialised; }

    // 1 when the archive NAME.DFS with all its parts NAME.000... was mounted.
    s32 MountFileSystem(const char* pName, s32 Mode);
    s32 UnmountFileSystem(const char* pName);

    io_fs_file* Open(const char* pName, const char* pMode);
    void Close(io_fs_file* pFile);
    s32 Find(const char* pName, io_device_file** ppDeviceFile, s32* pPosition, s32* pLength);

    // The cached read behind the read hook: the bytes delivered.
    s32 ReadCached(io_fs_file* pFile, void* pDest, s32 Count);

    void SetRetryLimit(s32 Count);
    void InvalidateCache();
    // Writes "dfs_list.%03d" for the archive (through the previous hooks).
    void DumpList(s32 Archive);
    static const char* GetFileName(const io_fs_file* pFile);

    s32 GetArchiveCount();
    const dfs_index* GetArchiveIndex(s32 Archive);
    const char* GetArchiveName(s32 Archive);

    // The hooks that were installed before Init (for the pass-through).
    q_fopen_fn m_PrevOpen = nullptr;
    q_fclose_fn m_PrevClose = nullptr;
    q_fread_fn m_PrevRead = nullptr;
    q_fwrite_fn m_PrevWrite = nullptr;
    q_fseek_fn m_PrevSeek = nullptr;
    q_ftell_fn m_PrevTell = nullptr;
    q_fflush_fn m_PrevFlush = nullptr;
    q_feof_fn m_PrevEof = nullptr;
    q_flength_fn m_PrevLength = nullptr;

private:
    bool SearchArchive(s32 Archive, const char* pNormalized, s32 Hint, io_device_file** ppDeviceFile,
                       s32* pPosition, s32* pLength);
    io_fs_file* TakeHandle();
    void FreeHandle(io_fs_file* pFile);
    // The window a cache fill for position p reads; false past the end.
    bool CacheWindow(const io_fs_file* pFile, s64 p, s64* pStart, s32* pLength) const;
    bool FillCache(io_fs_file* pFile, s64 p);
    // Bytes from p that whole windows hand to a read of Remaining bytes (0
    // when the read ends inside p's window).
    s32 DirectSpan(const io_fs_file* pFile, s64 p, s64 Remaining) const;
    void UnmountAt(s32 Archive);

    std::vector<io_fs_archive*> m_Archives;
    io_cache m_Cache;
    std::atomic<s32> m_RetryLimit{DEFAULT_RETRY_LIMIT};
    io_fs_file m_Handles[MAX_HANDLES];
    io_fs_file* m_pFreeHandles = nullptr;
    s32 m_LastArchive = -1;
    s32 m_LastEntry = 0;
    qmutex m_Mutex;
    bool m_bInitialised = false;
    s32 m_MountedCount = 0;
    io_request* m_pCacheRequest = nullptr; // the cache fill, reused
};

extern io_fs g_IoFs;
