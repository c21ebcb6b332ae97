/*
 * Puts mounted DFS archives and loose device files behind the q_ file hooks, so that ordinary file
 * calls reach both. Open turns a name into a handle: a write mode goes to the previously installed
 * hooks, anything else is looked up in the archives and then on the device. Reads pass from the
 * read hook to ReadCached, which serves bytes from one shared window or reads whole windows
 * straight into the caller's memory. Init must run after the I/O manager's device 0 has been set
 * up if its chunk size is to determine the window size, and Kill puts the earlier hooks back.
 */
#include "io_fs.h"

#include <climits>
#include <cstdio>

#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"

#include "dfs_index.h"
#include "io_device.h"
#include "io_path.h"

// Lookups, mounting, opening and closing run under m_Mutex; the cached read
// holds the cache for the whole call instead, so reads of every thread are
// serialised and each waits for its own request while it holds the cache.
// A caller of the read hook must therefore never be the dispatcher thread.

io_fs g_IoFs;

namespace
{
// The Q_FILE pointers handed out by iofs_HookOpen are really io_fs_file records, so every hook has
// to cast back before it touches one. A handle of the previous hooks is kept in pChained and must
// never be passed here itself.
io_fs_file* iofs_File(Q_FILE* pFile)
{
    return reinterpret_cast<io_fs_file*>(pFile);
}

// Writing and appending go to the previous hooks; everything else reads.
bool iofs_IsWriteMode(const char* pMode)
{
    for (const char* p = pMode; *p; ++p)
        if (*p == 'w' || *p == 'W' || *p == 'a' || *p == 'A')
            return true;
    return false;
}

Q_FILE* iofs_HookOpen(const char* pName, const char* pMode)
{
    return reinterpret_cast<Q_FILE*>(g_IoFs.Open(pName, pMode));
}

void iofs_HookClose(Q_FILE* pFile)
{
    g_IoFs.Close(iofs_File(pFile));
}

// A chained handle is passed on to the hook that opened it, and any other is served by ReadCached.
// The remaining hooks split in the same way, each with a fixed answer for when the previous hook
// is null.
s32 iofs_HookRead(Q_FILE* pFile, void* pBuffer, s32 Bytes)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevRead ? g_IoFs.m_PrevRead(f->pChained, pBuffer, Bytes) : 0;
    return g_IoFs.ReadCached(f, pBuffer, Bytes);
}

// Only chained handles can be written. On an archive or device file the answer is 0 bytes and the
// position stays where it was.
s32 iofs_HookWrite(Q_FILE* pFile, const void* pBuffer, s32 Bytes)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevWrite ? g_IoFs.m_PrevWrite(f->pChained, pBuffer, Bytes) : 0;
    return 0;
}

// Moves the position without any device access. With Length 100, an offset of -10 from Q_SEEK_END
// gives 90. A target beyond Length is accepted as long as it fits in 31 bits: reads there deliver
// 0 bytes and the end-of-file hook answers 1.
s32 iofs_HookSeek(Q_FILE* pFile, s32 Offset, s32 Origin)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevSeek ? g_IoFs.m_PrevSeek(f->pChained, Offset, Origin) : -1;
    // The sum is formed in 64 bits because position plus offset can exceed the s32 range; the
    // range test below then rejects it before the narrowing cast.
    s64 To;
    switch (Origin)
    {
    case Q_SEEK_SET: To = Offset; break;
    case Q_SEEK_CUR: To = static_cast<s64>(f->Position) + Offset; break;
    case Q_SEEK_END: To = static_cast<s64>(f->Length) + Offset; break;
    default: return -1;
    }
    if (To < 0 || To > INT_MAX)
        return -1;
    f->Position = static_cast<s32>(To);
    return 0;
}

s32 iofs_HookTell(Q_FILE* pFile)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevTell ? g_IoFs.m_PrevTell(f->pChained) : -1;
    return f->Position;
}

s32 iofs_HookFlush(Q_FILE* pFile)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevFlush ? g_IoFs.m_PrevFlush(f->pChained) : 0;
    return 0;
}

// Unlike the C library's feof, this is already true once the position reaches Length, with no
// failed read needed first. An empty file is at its end right after opening.
s32 iofs_HookEof(Q_FILE* pFile)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevEof ? g_IoFs.m_PrevEof(f->pChained) : 1;
    return f->Position >= f->Length ? 1 : 0;
}

s32 iofs_HookLength(Q_FILE* pFile)
{
    io_fs_file* f = iofs_File(pFile);
    if (f->pChained)
        return g_IoFs.m_PrevLength ? g_IoFs.m_PrevLength(f->pChained) : -1;
    return f->Length;
}

// Holds the mutex until the enclosing block ends, so the early returns in the methods below all
// release it.
struct iofs_mutex_scope
{
    explicit iofs_mutex_scope(qmutex& m) : Mutex(m) { Mutex.Enter(); }
    ~iofs_mutex_scope() { Mutex.Exit(); }
    qmutex& Mutex;
};
} // namespace

// A second call while initialised returns 1 and changes nothing, which keeps the saved hooks from
// being replaced by this file's own.
s32 io_fs::Init()
{
    iofs_mutex_scope Lock(m_Mutex);
    if (m_bInitialised)
        return 1;
    m_pFreeHandles = nullptr;
    // Linking from the last slot to the first leaves slot 0 at the head of the free list.
    for (s32 i = MAX_HANDLES - 1; i >= 0; i--)
    {
        m_Handles[i] = io_fs_file{};
        m_Handles[i].pNext = m_pFreeHandles;
        m_pFreeHandles = &m_Handles[i];
    }
    io_device* pDevice = g_IoMgr.GetDevice(0);
    const s32 ChunkSize = pDevice && pDevice->GetChunkSize() > 0 ? pDevice->GetChunkSize() : 32768;
    m_Cache.Setup(ChunkSize);
    m_pCacheRequest = new io_request;
    // The previous hooks must be fetched before the new ones are installed. In the other order the
    // m_Prev pointers would name the functions above, and a chained call would call itself without
    // end.
    q_GetFileHooks(&m_PrevOpen, &m_PrevClose, &m_PrevRead, &m_PrevWrite, &m_PrevSeek, &m_PrevTell, &m_PrevFlush,
                   &m_PrevEof, &m_PrevLength);
    q_SetFileHooks(iofs_HookOpen, iofs_HookClose, iofs_HookRead, iofs_HookWrite, iofs_HookSeek, iofs_HookTell,
                   iofs_HookFlush, iofs_HookEof, iofs_HookLength);
    m_Archives.reserve(16);
    m_LastArchive = -1;
    m_LastEntry = 0;
    m_MountedCount = 0;
    m_bInitialised = true;
    return 1;
}

void io_fs::Kill()
{
    iofs_mutex_scope Lock(m_Mutex);
    if (!m_bInitialised)
        return;
    // Archives are unmounted from the front, and each call erases one element, so index 0 names
    // the next one until the list is empty.
    while (!m_Archives.empty())
        UnmountAt(0);
    // Assigning an empty vector also gives back the storage reserved in Init, which clear() would
    // keep.
    m_Archives = std::vector<io_fs_archive*>();
    q_SetFileHooks(m_PrevOpen, m_PrevClose, m_PrevRead, m_PrevWrite, m_PrevSeek, m_PrevTell, m_PrevFlush, m_PrevEof,
                   m_PrevLength);
    m_Cache.FreeBuffer();
    delete m_pCacheRequest;
    m_pCacheRequest = nullptr;
    m_bInitialised = false;
}

// Mounts all of an archive or nothing. The index NAME.DFS is read into memory and attached, then
// every part NAME.000, NAME.001 and so on is opened and checked against the length the index
// expects. Returns 1 on success and 0 otherwise. The mutex is held throughout, so opens and
// lookups on other threads wait until the mount has ended.
s32 io_fs::MountFileSystem(const char* pName, s32 Mode)
{
    qcontext Context("io_fs::MountFileSystem");
    iofs_mutex_scope Lock(m_Mutex);
    char Normal[256];
    // Normalising into 8 bytes less than the buffer leaves room for the extension added to the
    // name afterwards.
    if (!m_bInitialised || dfs_NormalizeName(Normal, sizeof(Normal) - 8, pName) < 0)
        return 0;
    char FileName[272];
    std::snprintf(FileName, sizeof(FileName), "%s.DFS", Normal);
    io_device_file* pIndexFile = g_IoMgr.OpenFile(FileName, 0);
    if (!pIndexFile)
        return 0; // no such archive: not an error

    dfs_index* pIndex = new dfs_index;
    const s32 Size = pIndexFile->Length;
    bool bUsable = false;
    if (Size < dfs_index::HEADER_SIZE)
        q_DebugMsg("io_fs::MountFileSystem - '%s': index of %d bytes is shorter than its header\n", FileName, Size);
    else if (u8* pBlock = static_cast<u8*>(q_malloc(Size)))
    {
        // One request over the whole index on a temporary handle.
        io_fs_file Temp;
        // The request needs a file handle, but this one is never taken from the table: it lives on
        // the stack and carries just the length and the device file.
        Temp.Length = Size;
        Temp.pDeviceFile = pIndexFile;
        io_request Request;
        Request.Init(&Temp, pBlock, 0, Size, 1, 0, 0, 0, nullptr);
        g_IoMgr.QueueRequest(&Request);
        // The request and its handle are on this stack frame, so the function may not leave before
        // the request has ended. A state below COMP means it is still under way; COMP is success
        // and any higher value is failure. The dispatcher thread must not mount, since it would
        // wait here for its own work.
        while (Request.State.load() < io_request::COMP)
            q_DelayThread(1);
        if (Request.State.load() == io_request::COMP)
            bUsable = pIndex->Attach(pBlock, Size, FileName);
        else
        {
            q_DebugMsg("io_fs::MountFileSystem - '%s': the index could not be read\n", FileName);
            // The block never reached Attach on this path, so it has to be freed here.
            q_free(pBlock);
        }
    }
    // The index is used from memory from here on, so its device file is closed whether or not the
    // index proved usable.
    g_IoMgr.CloseFile(pIndexFile);
    if (!bUsable)
    {
        delete pIndex;
        return 0;
    }

    io_fs_archive* pArchive = new io_fs_archive;
    // The name is stored as the caller wrote it, not normalised. UnmountFileSystem compares
    // against this spelling, so separators have to match too.
    q_strncpy(pArchive->Name, pName, sizeof(pArchive->Name));
    pArchive->Name[sizeof(pArchive->Name) - 1] = 0;
    pArchive->Mode = Mode;
    pArchive->pIndex = pIndex;
    pArchive->Parts.reserve(static_cast<size_t>(pIndex->GetPartCount()));
    bool bAllParts = true;
    for (s32 i = 0; i < pIndex->GetPartCount(); i++)
    {
        std::snprintf(FileName, sizeof(FileName), "%s.%03d", Normal, i);
        io_device_file* pPart = g_IoMgr.OpenFile(FileName, 0);
        if (!pPart)
        {
            q_DebugMsg("io_fs::MountFileSystem - '%s': part '%s' cannot be opened\n", pName, FileName);
            bAllParts = false;
            break;
        }
        // This marks the record as an archive part. Close then leaves it open, because many
        // handles may share it, and CacheWindow aligns to the archive's sector size.
        pPart->pArchive = pIndex;
        pArchive->Parts.push_back(pPart);
        // A short part would leave its files' ends unreadable.
        const u32 PartLength = pIndex->GetPartEnd(i) - pIndex->GetPartStart(i);
        if (static_cast<u32>(pPart->Length) < PartLength)
        {
            q_DebugMsg("io_fs::MountFileSystem - '%s': part '%s' holds %d bytes, the index needs %u\n", pName,
                       FileName, pPart->Length, PartLength);
            bAllParts = false;
            break;
        }
    }
    if (!bAllParts)
    {
        // A part that was too short is already in the list and gets closed here as well; one that
        // failed to open was never added.
        for (io_device_file* pPart : pArchive->Parts)
            g_IoMgr.CloseFile(pPart);
        delete pIndex;
        delete pArchive;
        return 0;
    }
    m_Archives.push_back(pArchive);
    m_MountedCount++;
    q_NoteFileSetChanged();
    // Forgetting the last hit makes the next Find start with the archive just added, which is at
    // the back of the list.
    m_LastArchive = -1;
    return 1;
}

// The caller holds m_Mutex and passes a valid index. The parts are closed before the index is
// deleted because their pArchive pointers refer to it.
void io_fs::UnmountAt(s32 Archive)
{
    io_fs_archive* pArchive = m_Archives[static_cast<size_t>(Archive)];
    // Erasing moves every later archive down by one, so a remembered index at or after the erased
    // one would name the wrong archive. One before it stays right: with 1 remembered, unmounting 2
    // changes nothing for it.
    if (m_LastArchive != -1 && Archive <= m_LastArchive)
    {
        m_LastArchive = -1;
        m_LastEntry = 0;
    }
    for (io_device_file* pPart : pArchive->Parts)
        g_IoMgr.CloseFile(pPart);
    delete pArchive->pIndex;
    delete pArchive;
    m_Archives.erase(m_Archives.begin() + Archive);
    m_MountedCount--;
    q_NoteFileSetChanged();
}

s32 io_fs::UnmountFileSystem(const char* pName)
{
    qcontext Context("io_fs::UnmountFileSystem");
    iofs_mutex_scope Lock(m_Mutex);
    if (!pName)
        return 0;
    // Only the first archive with this name is unmounted, so a name mounted twice needs two calls.
    // The break also matters because UnmountAt has just changed the list being walked.
    for (size_t i = 0; i < m_Archives.size(); i++)
        if (!q_stricmp(m_Archives[i]->Name, pName))
        {
            UnmountAt(static_cast<s32>(i));
            break;
        }
    return 0;
}

// Looks for a normalised name in one archive, with Hint passed to the index as the entry to start
// from. The output values are written only on success. m_LastEntry becomes the entry found, or 0
// on failure, and serves as the hint for the next search of the same archive.
bool io_fs::SearchArchive(s32 Archive, const char* pNormalized, s32 Hint, io_device_file** ppDeviceFile,
                          s32* pPosition, s32* pLength)
{
    const io_fs_archive* pArchive = m_Archives[static_cast<size_t>(Archive)];
    const s32 Entry = pArchive->pIndex->Find(pNormalized, Hint);
    if (Entry < 0)
    {
        m_LastEntry = 0;
        return false;
    }
    const s32 Length = pArchive->pIndex->GetEntry(Entry).Length;
    s32 Part = 0, Position = 0;
    // The part number comes from the index, so it is checked against the parts actually opened
    // before it is used to pick one.
    const bool bLocated = pArchive->pIndex->Locate(Entry, &Part, &Position) &&
                          Part < static_cast<s32>(pArchive->Parts.size());
    // An empty file needs no bytes, so it opens wherever its offset points
    // (packers put one sorted last at the very end of the data, which no
    // part contains).
    if (!bLocated && Length != 0)
    {
        m_LastEntry = 0;
        return false;
    }
    m_LastEntry = Entry;
    if (bLocated)
    {
        *ppDeviceFile = pArchive->Parts[static_cast<size_t>(Part)];
        *pPosition = Position;
    }
    else
    {
        *ppDeviceFile = pArchive->Parts.empty() ? nullptr : pArchive->Parts.back();
        *pPosition = 0;
    }
    *pLength = Length;
    return true;
}

// Returns 1 with the device file, the position inside it and the length, or 0 with all three
// cleared; each output pointer may be null. Open calls this with m_Mutex already held, so the
// mutex has to allow its owner to enter it again.
s32 io_fs::Find(const char* pName, io_device_file** ppDeviceFile, s32* pPosition, s32* pLength)
{
    iofs_mutex_scope Lock(m_Mutex);
    io_device_file* pDeviceFile = nullptr;
    s32 Position = 0, Length = 0;
    if (ppDeviceFile) *ppDeviceFile = nullptr;
    if (pPosition) *pPosition = 0;
    if (pLength) *pLength = 0;
    char Normal[256];
    if (!pName || dfs_NormalizeName(Normal, sizeof(Normal), pName) < 0)
        return 0;
    const s32 Count = static_cast<s32>(m_Archives.size());
    bool bHit = false;
    // Files opened in a row often lie in one archive, so the archive of the last hit is tried
    // first, with its last entry as the hint. The loop below then goes through the others from the
    // newest mount to the oldest and skips this one.
    if (m_LastArchive >= 0 && m_LastArchive < Count)
        bHit = SearchArchive(m_LastArchive, Normal, m_LastEntry, &pDeviceFile, &Position, &Length);
    for (s32 i = Count - 1; i >= 0 && !bHit; i--)
    {
        if (i == m_LastArchive)
            continue;
        if (SearchArchive(i, Normal, 0, &pDeviceFile, &Position, &Length))
        {
            m_LastArchive = i;
            bHit = true;
        }
    }
    if (!bHit)
        return 0;
    if (ppDeviceFile) *ppDeviceFile = pDeviceFile;
    if (pPosition) *pPosition = Position;
    if (pLength) *pLength = Length;
    return 1;
}

// Gives out a cleared handle, or null when all MAX_HANDLES are in use. The caller holds m_Mutex,
// which guards the free list.
io_fs_file* io_fs::TakeHandle()
{
    io_fs_file* p = m_pFreeHandles;
    if (p)
    {
        // The link has to be read before the record is reset, as the reset wipes pNext.
        m_pFreeHandles = p->pNext;
        *p = io_fs_file{};
    }
    return p;
}

// Pointers outside the handle table are ignored, so a handle that did not come from TakeHandle
// cannot enter the free list.
void io_fs::FreeHandle(io_fs_file* pFile)
{
    if (pFile < m_Handles || pFile >= m_Handles + MAX_HANDLES)
        return;
    *pFile = io_fs_file{};
    pFile->pNext = m_pFreeHandles;
    m_pFreeHandles = pFile;
}

// Returns null on a null argument, before Init, when the table is full or when nothing can be
// opened. An archive entry takes precedence over a loose file of the same name on the device.
io_fs_file* io_fs::Open(const char* pName, const char* pMode)
{
    if (!pName || !pMode)
        return nullptr;
    iofs_mutex_scope Lock(m_Mutex);
    s32 bRead = 0, bAppend = 0;
    for (const char* p = pMode; *p; ++p)
    {
        if (*p == 'r' || *p == 'R')
            bRead = 1;
        if (*p == 'a' || *p == 'A')
            bAppend = 1;
    }
    if (!m_bInitialised)
        return nullptr;

    if (iofs_IsWriteMode(pMode))
    {
        // Written files bypass archives and the device root: they go where
        // the previous hooks put them, below the current folder. A window
        // over the file's old bytes would go stale.
        m_Cache.Invalidate();
        // The handle is taken before the file is opened, so a full table fails before a file has
        // been created or truncated.
        io_fs_file* pFile = TakeHandle();
        if (!pFile)
            return nullptr;
        char Host[IO_HOST_PATH_SIZE];
        Q_FILE* pChained = nullptr;
        if (m_PrevOpen && io_ResolvePath("", pName, true, Host, sizeof(Host), "io_fs::Open"))
            pChained = m_PrevOpen(Host, pMode);
        if (!pChained)
        {
            FreeHandle(pFile);
            return nullptr;
        }
        pFile->pChained = pChained;
        return pFile;
    }

    io_device_file* pDeviceFile = nullptr;
    s32 Position = 0, Length = 0;
    if (!m_Archives.empty() && Find(pName, &pDeviceFile, &Position, &Length))
    {
        io_fs_file* pFile = TakeHandle();
        if (pFile)
        {
            // Handles on the same part share one device file, so each keeps its own start in Base
            // and its own Position. A loose file has a device file to itself and leaves Base at 0.
            pFile->Base = Position;
            pFile->Length = Length;
            pFile->pDeviceFile = pDeviceFile;
            pFile->Read = bRead;
            pFile->Append = bAppend;
            q_strncpy(pFile->Name, pName, sizeof(pFile->Name));
            pFile->Name[sizeof(pFile->Name) - 1] = 0;
            return pFile;
        }
    }

    pDeviceFile = g_IoMgr.OpenFile(pName, 0);
    if (!pDeviceFile)
        return nullptr;
    io_fs_file* pFile = TakeHandle();
    if (!pFile)
    {
        // Without a handle nobody could close the device file later, so it is given back at once.
        g_IoMgr.CloseFile(pDeviceFile);
        return nullptr;
    }
    pFile->Length = pDeviceFile->Length;
    pFile->pDeviceFile = pDeviceFile;
    pFile->Read = bRead;
    pFile->Append = bAppend;
    q_strncpy(pFile->Name, pName, sizeof(pFile->Name));
    pFile->Name[sizeof(pFile->Name) - 1] = 0;
    return pFile;
}

void io_fs::Close(io_fs_file* pFile)
{
    if (!pFile)
        return;
    iofs_mutex_scope Lock(m_Mutex);
    if (pFile->pChained)
    {
        if (m_PrevClose)
            m_PrevClose(pFile->pChained);
        // Another handle may have read the file while it was being written and filled the window
        // with older bytes, so the window is dropped again after the close.
        m_Cache.Invalidate();
    }
    else if (pFile->pDeviceFile && !pFile->pDeviceFile->pArchive)
        g_IoMgr.CloseFile(pFile->pDeviceFile);
    FreeHandle(pFile);
}

// Works out which window of the device file the cache would hold for position p. With a sector of
// 2048, a cache of 32768 and a device file of 40000 bytes, p = 5000 gives start 4096 and length
// 32768; p = 36864 gives start 36864 and the last 3136 bytes. Returns false without a device file
// or with p at or past its end.
bool io_fs::CacheWindow(const io_fs_file* pFile, s64 p, s64* pStart, s32* pLength) const
{
    const io_device_file* pDeviceFile = pFile->pDeviceFile;
    const s64 DeviceLength = pDeviceFile ? pDeviceFile->Length : 0;
    if (!pDeviceFile || p >= DeviceLength)
        return false;
    const s64 Align = pDeviceFile->pArchive ? pDeviceFile->pArchive->GetSectorSize() : LOOSE_FILE_ALIGN;
    s64 Start = p - p % Align;
    // A sector larger than the cache would leave p outside the window.
    if (p - Start >= m_Cache.m_Size)
        Start = p;
    *pStart = Start;
    *pLength = static_cast<s32>(DeviceLength - Start < m_Cache.m_Size ? DeviceLength - Start : m_Cache.m_Size);
    return true;
}

// Loads the window containing p, and is called with the cache held. The retry limit counts extra
// attempts, so a limit of 0 still reads once. False means that no attempt succeeded or that p lies
// outside the device file.
bool io_fs::FillCache(io_fs_file* pFile, s64 p)
{
    s64 Start;
    s32 Length;
    if (!CacheWindow(pFile, p, &Start, &Length))
    {
        q_DebugMsg("io_fs::ReadCached - '%s': position %lld lies past the end of '%s'\n", pFile->Name,
                   static_cast<long long>(p), pFile->pDeviceFile ? pFile->pDeviceFile->Name : "-No File Handle-");
        return false;
    }
    io_request& Request = *m_pCacheRequest;
    const s32 Attempts = m_RetryLimit.load() + 1;
    for (s32 i = 0; i < Attempts; i++)
    {
        // The read overwrites the buffer, so the old window must stop being valid first; after a
        // failed attempt the buffer may hold a mixture of old and new bytes.
        m_Cache.Invalidate();
        Request.Init(pFile, m_Cache.m_pBuffer, static_cast<s32>(Start), Length, 1, 1, 0, 0, nullptr);
        g_IoMgr.ServeRequest(&Request);
        if (Request.State.load() == io_request::COMP)
        {
            m_Cache.m_Start = Start;
            m_Cache.m_ValidLength = Length;
            m_Cache.m_Valid = 1;
            return true;
        }
        q_DelayThread(1);
    }
    q_DebugMsg("io_fs::ReadCached - '%s': reading %d bytes at %lld failed %d times\n", pFile->Name, Length,
               static_cast<long long>(Start), Attempts);
    return false;
}

// Returns the number of bytes delivered, which is less than Count at the end of the file or after
// a failed read. Position advances by exactly that number. The count is cut to what is left of
// this file, so a read never runs on into the next file of the same archive part.
s32 io_fs::ReadCached(io_fs_file* pFile, void* pDest, s32 Count)
{
    if (!pFile || !m_pCacheRequest)
        return 0;
    s64 Remaining = Count;
    if (Remaining > static_cast<s64>(pFile->Length) - pFile->Position)
        Remaining = static_cast<s64>(pFile->Length) - pFile->Position;
    // Covers a negative count, a position beyond Length and a null destination: all three read
    // nothing.
    if (Remaining < 0 || !pDest)
        Remaining = 0;
    u8* pOut = static_cast<u8*>(pDest);
    s32 Delivered = 0;
    // The window, its buffer and the shared request are used from here on, so the cache is held
    // until Release. The loop is therefore left by break and never by return.
    m_Cache.Acquire(pFile->pDeviceFile);
    while (Remaining > 0)
    {
        const s64 p = static_cast<s64>(pFile->Base) + pFile->Position;
        if (m_Cache.Contains(p))
        {
            qcontext Context("IOFS - ReadCacheHit");
            // Bytes from p to the end of the window. With a window at 4096 holding 32768 bytes and
            // p = 5000 that is 31864.
            s64 n = m_Cache.m_Start + m_Cache.m_ValidLength - p;
            if (n > Remaining)
                n = Remaining;
            q_memcpy(pOut, m_Cache.m_pBuffer + (p - m_Cache.m_Start), static_cast<size_t>(n));
            pOut += n;
            pFile->Position += static_cast<s32>(n);
            Delivered += static_cast<s32>(n);
            Remaining -= n;
        }
        else
        {
            qcontext Context("IOFS - ReadCacheMiss");
            // Windows that the read uses up whole go straight into the
            // caller's buffer, several in one request; the window that the
            // read ends inside is cached for the reads that follow.
            const s32 Direct = DirectSpan(pFile, p, Remaining);
            if (Direct > 0)
            {
                io_request& Request = *m_pCacheRequest;
                Request.Init(pFile, pOut, static_cast<s32>(p), Direct, 1, 1, 1, 0, nullptr);
                g_IoMgr.ServeRequest(&Request);
                if (Request.State.load() == io_request::COMP)
                {
                    pOut += Direct;
                    pFile->Position += Direct;
                    Delivered += Direct;
                    Remaining -= Direct;
                    continue;
                }
                // A failed read goes the cached way, window by window, so
                // the bytes delivered and the retries are those of a cached
                // read.
            }
            // After the last attempt the bytes delivered so far are the
            // answer; the caller sees a short read.
            if (!FillCache(pFile, p))
                break;
        }
    }
    m_Cache.Release();
    return Delivered;
}

// Returns how many bytes from p can go directly to the caller, or 0 when the read ends inside the
// first window. In the 40000-byte example of CacheWindow with p = 5000, 33000 bytes remaining
// gives 31864, as the second window ends at 35000 from p and does not fit. The other 1136 bytes
// then come through the cache.
s32 io_fs::DirectSpan(const io_fs_file* pFile, s64 p, s64 Remaining) const
{
    s64 Start;
    s32 Length;
    if (!CacheWindow(pFile, p, &Start, &Length) || Start + Length - p > Remaining)
        return 0;
    s64 End = Start + Length;
    // Whole windows that follow, up to one request's 32-bit length.
    for (;;)
    {
        // A window that does not begin exactly at End, because End is not aligned, stops the run.
        s64 NextStart;
        s32 NextLength;
        if (!CacheWindow(pFile, End, &NextStart, &NextLength) || NextStart != End ||
            NextStart + NextLength - p > Remaining || NextStart + NextLength - p > 0x40000000)
            break;
        End = NextStart + NextLength;
    }
    return static_cast<s32>(End - p);
}

// A negative count becomes 0, which still leaves one attempt. The value is atomic because
// FillCache reads it without holding m_Mutex.
void io_fs::SetRetryLimit(s32 Count)
{
    iofs_mutex_scope Lock(m_Mutex);
    m_RetryLimit.store(Count < 0 ? 0 : Count);
}

void io_fs::InvalidateCache()
{
    m_Cache.Invalidate();
}

// Writes a text list of one archive's entries to dfs_list.NNN, so archive 2 gives dfs_list.002.
// Each line holds the entry number, length, offset and the four name pieces, with the second and
// third joined. A bad index writes nothing.
void io_fs::DumpList(s32 Archive)
{
    iofs_mutex_scope Lock(m_Mutex);
    if (Archive < 0 || Archive >= static_cast<s32>(m_Archives.size()))
        return;
    char FileName[32];
    std::snprintf(FileName, sizeof(FileName), "dfs_list.%03d", Archive);
    Q_FILE* f = q_fopen(FileName, "w+t");
    if (!f)
        return;
    const dfs_index* pIndex = m_Archives[static_cast<size_t>(Archive)]->pIndex;
    for (s32 i = 0; i < pIndex->GetFileCount(); i++)
    {
        const dfs_entry e = pIndex->GetEntry(i);
        q_fprintf(f, "%8d\t%8d\t%8d\t%s\t%s%s\t%s\n", i, e.Length, static_cast<s32>(e.Offset), e.pPiece[0],
                  e.pPiece[1], e.pPiece[2], e.pPiece[3]);
    }
    q_fclose(f);
}

const char* io_fs::GetFileName(const io_fs_file* pFile)
{
    return pFile ? pFile->Name : "-No File Handle-";
}

s32 io_fs::GetArchiveCount()
{
    iofs_mutex_scope Lock(m_Mutex);
    return static_cast<s32>(m_Archives.size());
}

// The index belongs to the archive and is deleted on unmount. The lock ends with this call, so the
// caller has to make sure the archive stays mounted while it uses the pointer; the same holds for
// GetArchiveName.
const dfs_index* io_fs::GetArchiveIndex(s32 Archive)
{
    iofs_mutex_scope Lock(m_Mutex);
    if (Archive < 0 || Archive >= static_cast<s32>(m_Archives.size()))
        return nullptr;
    return m_Archives[static_cast<size_t>(Archive)]->pIndex;
}

const char* io_fs::GetArchiveName(s32 Archive)
{
    iofs_mutex_scope Lock(m_Mutex);
    if (Archive < 0 || Archive >= static_cast<s32>(m_Archives.size()))
        return nullptr;
    return m_Archives[static_cast<size_t>(Archive)]->Name;
}
