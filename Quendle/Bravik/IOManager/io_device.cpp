#include "io_device.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"

#include "io_fs.h"
#include "io_path.h"

// The request list is circular and doubly linked through the end marker
// m_End (Priority 3), kept in ascending Priority with equal priorities in
// order of arrival. Only the dispatcher thread touches it, with the device
// lock held.

io_device_dvd g_IoDeviceDvd;

// The final State is stored only after every other field of the request was
// written and its callback and waiting flag were read: a caller that polls
// State may reuse or destroy the request the moment it sees COMP or FAIL.
void io_device_FinishRequest(io_request* pRequest, s32 Final)
{
    const io_callback_fn Callback = pRequest->Callback;
    const u32 Blocking = pRequest->Blocking;
    pRequest->State.store(Final);
    if (Callback)
        Callback(pRequest);
    if (Blocking)
        pRequest->Semaphore.Release(0);
}

io_device::io_device() : m_Lock(1)
{
    m_End.Priority = 3;
    m_End.pPrev = m_End.pNext = &m_End;
}

io_device::~io_device() = default;

void io_device::Lock()
{
    m_Lock.Recv(Q_WAIT_BLOCK);
}

void io_device::Unlock()
{
    m_Lock.Send(this, Q_WAIT_BLOCK);
}

void io_device::Init()
{
    const io_device_desc* pDesc = GetDeviceDesc();
    m_Root[0] = 0;
    m_PendingCount.store(0);
    m_NextId = 0;
    m_pCurrent = nullptr;
    m_End.Priority = 3;
    m_End.pPrev = m_End.pNext = &m_End;
    m_pFreeList = nullptr;
    // Init may run again after Kill: drop a token left from the last run.
    while (m_Lock.Recv(0))
    {
    }
    if (!pDesc || !pDesc->Supported || pDesc->ChunkSize <= 0 || !pDesc->pReadBuffer ||
        (pDesc->FileCount > 0 && !pDesc->pFiles))
    {
        q_strcpy(m_Name, "UNSUPPORTED");
        m_Supported = m_ChunkSize = m_OffsetAlign = m_LengthAlign = m_FileCount = m_FileBufferSize = 0;
        m_pReadBuffer = nullptr;
        m_pFiles = nullptr;
        m_Status = -1;
        return; // no token: the device stays locked and unused
    }
    q_strncpy(m_Name, pDesc->Name, sizeof(m_Name));
    m_Name[sizeof(m_Name) - 1] = 0;
    m_Supported = pDesc->Supported;
    m_ChunkSize = pDesc->ChunkSize;
    m_OffsetAlign = pDesc->OffsetAlign;
    m_LengthAlign = pDesc->LengthAlign;
    m_FileCount = pDesc->FileCount;
    m_FileBufferSize = pDesc->FileBufferSize;
    m_pReadBuffer = pDesc->pReadBuffer;
    m_pFiles = pDesc->pFiles;
    m_Status = 0;
    for (s32 i = m_FileCount - 1; i >= 0; i--)
    {
        io_device_file& f = m_pFiles[i];
        f = io_device_file{};
        f.pNext = m_pFreeList;
        m_pFreeList = &f;
    }
    m_Lock.Send(this, Q_WAIT_BLOCK);
}

void io_device::Kill()
{
    if (m_Status != 0)
        return;
    // Close what callers left open so the records and handles are not lost.
    Lock();
    for (s32 i = 0; i < m_FileCount; i++)
        if (m_pFiles[i].Open)
            CloseFile(&m_pFiles[i]);
    Unlock();
}

s32 io_device::OpenFile(const char*, io_device_file*)
{
    return 0;
}

s32 io_device::Read(io_device_file*, u8*, s32, s32, s32)
{
    return 0;
}

void io_device::CloseFile(io_device_file*) {}

io_device_file* io_device::Open(const char* pName)
{
    if (m_Status != 0 || !pName)
        return nullptr;
    Lock();
    io_device_file* pFile = m_pFreeList;
    if (pFile)
    {
        pFile->pDevice = this;
        if (OpenFile(pName, pFile))
        {
            pFile->pBuffer = m_pReadBuffer;
            pFile->InFlight = 0;
            pFile->Open = 1;
            pFile->pArchive = nullptr;
            q_strncpy(pFile->Name, pName, sizeof(pFile->Name));
            pFile->Name[sizeof(pFile->Name) - 1] = 0;
            static std::atomic<u64> s_Opened{0};
            pFile->Serial = ++s_Opened;
            m_pFreeList = pFile->pNext;
            pFile->pNext = nullptr;
        }
        else
            pFile = nullptr;
    }
    Unlock();
    return pFile;
}

void io_device::Close(io_device_file* pFile)
{
    if (!pFile || !pFile->Open)
        return;
    Lock();
    CloseFile(pFile);
    pFile->pHandle = nullptr;
    pFile->Length = 0;
    pFile->Spare = 0;
    pFile->Open = 0;
    pFile->pDevice = nullptr;
    pFile->pBuffer = nullptr;
    pFile->pArchive = nullptr;
    pFile->pNext = m_pFreeList;
    m_pFreeList = pFile;
    Unlock();
}

void io_device::SetRoot(const char* pRoot)
{
    if (m_Status != 0)
        return;
    if (!pRoot)
        pRoot = "";
    // A cut root would name another folder: a root too long for a host path
    // is refused and the device keeps the one it had.
    const size_t Length = std::strlen(pRoot);
    if (Length >= sizeof(m_Root))
    {
        q_DebugMsg("io_device::SetRoot  %s: a root of %d characters is refused: a host path takes %d\n", m_Name,
                   static_cast<s32>(Length), IO_HOST_PATH_SIZE - 1);
        return;
    }
    Lock();
    std::memcpy(m_Root, pRoot, Length + 1);
    Unlock();
}

void io_device::AcceptRequest(io_request* pRequest)
{
    io_device_file* pFile = pRequest->pFile->pDeviceFile;
    // Callers clamp their ranges to the file; a range outside it would make
    // the chunk arithmetic read or copy out of bounds, so it fails here.
    const s64 End = static_cast<s64>(pRequest->Offset) + pRequest->Length;
    if (pRequest->Offset < 0 || pRequest->Length < 0 || End > pFile->Length ||
        (!pRequest->pBuffer && pRequest->Length > 0))
    {
        q_DebugMsg("io_device::AcceptRequest - '%s': bad range %d+%d (file length %d)\n", pFile->Name,
                   pRequest->Offset, pRequest->Length, pFile->Length);
        pRequest->ReadStatus = io_request::READ_FAILED;
        pRequest->TimeStarted = pRequest->TimeDone = q_GetTime();
        io_device_FinishRequest(pRequest, io_request::FAIL);
        return;
    }
    // Aligned starts and rounded lengths would put a direct read before or
    // past the caller's buffer: such devices always read into their own.
    if (m_OffsetAlign || m_LengthAlign)
        pRequest->Direct = 0;
    pRequest->State.store(io_request::PEND);
    pFile->InFlight++;
    pRequest->Id = m_NextId++;
    io_request* pAt = m_End.pNext;
    while (pAt->Priority <= pRequest->Priority && pAt != &m_End)
        pAt = pAt->pNext;
    pRequest->pNext = pAt;
    pRequest->pPrev = pAt->pPrev;
    pAt->pPrev->pNext = pRequest;
    pAt->pPrev = pRequest;
    if (m_PendingCount.fetch_add(1) + 1 == 1)
        StartNextRequest();
}

void io_device::StartNextRequest()
{
    io_request* pRequest = m_End.pNext;
    if (pRequest == &m_End)
        return;
    if (pRequest->State.load() == io_request::PEND)
    {
        pRequest->TimeStarted = q_GetTime();
        pRequest->State.store(io_request::PROG);
        pRequest->Done = 0;
    }
    io_device_file* pFile = pRequest->pFile->pDeviceFile;
    pRequest->Chunk = m_ChunkSize;
    // A direct read lands in the caller's buffer, so it may not run past the
    // request's end there.
    if (pRequest->Direct && pRequest->Chunk > pRequest->Length - pRequest->Done)
        pRequest->Chunk = pRequest->Length - pRequest->Done;
    if (m_OffsetAlign)
        pRequest->Done -= (pRequest->Offset + pRequest->Done) & (m_OffsetAlign - 1);
    if (static_cast<s64>(pRequest->Offset) + pRequest->Done + pRequest->Chunk > pFile->Length)
        pRequest->Chunk = pFile->Length - pRequest->Offset - pRequest->Done;
    m_pCurrent = pRequest;
    s32 ReadLength = pRequest->Chunk;
    if (m_LengthAlign)
        ReadLength = (ReadLength + m_LengthAlign - 1) / m_LengthAlign * m_LengthAlign;
    if (pRequest->Direct)
        Read(pFile, pRequest->pBuffer + pRequest->Done, ReadLength, pRequest->Offset + pRequest->Done, 1);
    else
        Read(pFile, pFile->pBuffer, ReadLength, pRequest->Offset + pRequest->Done, 0);
}

void io_device::ServiceDeviceCurrentRequest()
{
    io_request* pRequest = m_pCurrent;
    m_pCurrent = nullptr;
    if (!pRequest)
        return;
    io_device_file* pFile = pRequest->pFile->pDeviceFile;
    if (pRequest->ReadStatus == io_request::READ_DONE)
    {
        const u8* pSrc;
        u8* pDst;
        s32 n;
        if (pRequest->Done >= 0)
        {
            n = pRequest->Chunk;
            if (pRequest->Done + pRequest->Chunk > pRequest->Length)
                n = pRequest->Length - pRequest->Done;
            pSrc = pFile->pBuffer;
            pDst = pRequest->pBuffer + pRequest->Done;
            pRequest->Done += n;
        }
        else
        {
            // An aligned first chunk: the wanted bytes start -Done bytes in.
            pSrc = pFile->pBuffer - pRequest->Done;
            n = pRequest->Chunk + pRequest->Done;
            if (n > pRequest->Length)
                n = pRequest->Length;
            pDst = pRequest->pBuffer;
            pRequest->Done = n;
        }
        if (n > 0 && !pRequest->Direct && pSrc != pDst)
            std::memcpy(pDst, pSrc, static_cast<size_t>(n));
        if (pRequest->Done < pRequest->Length)
            return; // stays PROG in the list; the next chunk follows
    }
    else if (pRequest->ReadStatus != io_request::READ_FAILED)
        return;
    const s32 Final = pRequest->ReadStatus == io_request::READ_DONE ? io_request::COMP : io_request::FAIL;

    pRequest->pPrev->pNext = pRequest->pNext;
    pRequest->pNext->pPrev = pRequest->pPrev;
    pRequest->pPrev = pRequest->pNext = nullptr;
    m_PendingCount.fetch_sub(1);
    pRequest->TimeDone = q_GetTime();
    if (q_IsDebugChannelOn(0))
    {
        const f32 Dispatch = static_cast<f32>(pRequest->TimeStarted - pRequest->TimeQueued);
        const f32 ReadMs = static_cast<f32>(pRequest->TimeDone - pRequest->TimeStarted);
        q_DebugMsg(0, "%s: Request Complete! Total: %07.3fms, Dispatch: %07.3fms, Read: %07.3fms\n",
                   "ServiceDeviceCurrentRequest", static_cast<double>(Dispatch + ReadMs),
                   static_cast<double>(Dispatch), static_cast<double>(ReadMs));
    }
    pFile->InFlight--;
    io_device_FinishRequest(pRequest, Final);
}

void io_device::ReadComplete(s32 Status)
{
    if (!m_pCurrent)
        return;
    m_pCurrent->ReadStatus = Status;
    // A request served on its caller's thread is serviced there, under the
    // device lock that this read runs under.
    if (!m_pCurrent->Inline)
        g_IoMgr.PostCompletion(m_pCurrent);
}

// ---- The PC device.

namespace
{
alignas(256) u8 iodvd_ReadBuffer[io_device_dvd::CHUNK_SIZE];
io_device_file iodvd_Files[io_device_dvd::FILE_COUNT];

const io_device_desc iodvd_Desc = {
    "PC DVD", 1, 1, 0, io_device_dvd::CHUNK_SIZE, 0, 0, 0, io_device_dvd::FILE_COUNT, 32, iodvd_ReadBuffer,
    iodvd_Files,
};
} // namespace

io_device_dvd::~io_device_dvd() = default;

const io_device_desc* io_device_dvd::GetDeviceDesc()
{
    return &iodvd_Desc;
}

bool io_device_dvd::MakePathName(char* pDest, s32 DestSize, const char* pName) const
{
    s32 n = 0;
    const s32 Limit = DestSize - 1 < 255 ? DestSize - 1 : 255;
    for (const char* p = m_Root; *p; ++p)
    {
        if (n >= Limit)
            return false;
        pDest[n++] = *p;
    }
    bool bAfterSeparator = false;
    for (const char* p = pName; *p; ++p)
    {
        const bool bSeparator = *p == '/' || *p == '\\';
        if (bSeparator && bAfterSeparator)
            continue;
        bAfterSeparator = bSeparator;
        if (n >= Limit)
            return false;
        pDest[n++] = bSeparator ? '\\' : *p;
    }
    pDest[n] = 0;
    return true;
}

s32 io_device_dvd::OpenFile(const char* pName, io_device_file* pFile)
{
    char Host[IO_HOST_PATH_SIZE];
    if (!io_ResolvePath(m_Root, pName, false, Host, sizeof(Host), "io_device_dvd::OpenFile"))
        return 0;
    // Regular files only, and the open never waits (a named pipe in the
    // data): anything else is refused with a line naming it.
    std::FILE* f = q_OpenRegularFile(Host, "rb");
    if (!f)
        return 0;
    long End = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        End = std::ftell(f);
    if (End < 0 || End > 0x7FFFFFFF || std::fseek(f, 0, SEEK_SET) != 0)
    {
        // Offsets are 32-bit.
        std::fclose(f);
        if (End > 0x7FFFFFFF)
            q_DebugMsg("io_device_dvd::OpenFile - '%s' is larger than 2 GB\n", pName);
        return 0;
    }
    pFile->pHandle = f;
    pFile->Length = static_cast<s32>(End);
    pFile->Spare = 0;
    return 1;
}

s32 io_device_dvd::Read(io_device_file* pFile, u8* pDest, s32 Length, s32 Position, s32)
{
    // Positioned reads on the file's descriptor: one system call per chunk,
    // no seek, and no copy through the stream's buffer (which this device
    // never uses otherwise).
    std::FILE* f = static_cast<std::FILE*>(pFile->pHandle);
    size_t Got = 0;
    if (f && Length >= 0 && Position >= 0)
    {
        const int Fd = fileno(f);
        while (Got < static_cast<size_t>(Length))
        {
            const ssize_t n = pread(Fd, pDest + Got, static_cast<size_t>(Length) - Got, static_cast<off_t>(Position) + static_cast<off_t>(Got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            Got += static_cast<size_t>(n);
        }
    }
    const bool bAll = f && Length >= 0 && Got == static_cast<size_t>(Length);
    ReadComplete(bAll ? io_request::READ_DONE : io_request::READ_FAILED);
    return bAll ? 1 : 0;
}

void io_device_dvd::CloseFile(io_device_file* pFile)
{
    if (pFile->pHandle)
        std::fclose(static_cast<std::FILE*>(pFile->pHandle));
    pFile->pHandle = nullptr;
}
