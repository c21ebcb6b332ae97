#include "io_mgr.h"

#include "q_debug.h"

#include "io_device.h"
#include "io_fs.h"

// Requests travel to the dispatcher through one queue of 16 pointers, which
// carries new requests and completion notices alike. Callers may hold at
// most 15 queue places at a time (m_Slots); the sixteenth is the completion
// notice's, so a full queue makes callers wait instead of losing a request,
// and the dispatcher never waits on its own queue.

io_mgr g_IoMgr;

io_request::io_request() : Semaphore(1, 0) {}

io_request::~io_request() = default;

void io_request::Init(io_fs_file* pInFile, void* pInBuffer, s32 InOffset, s32 InLength, s32 InPriority,
                      u32 InBlocking, u32 InDirect, u32 InUser, io_callback_fn InCallback)
{
    pFile = pInFile;
    pBuffer = static_cast<u8*>(pInBuffer);
    Offset = InOffset;
    Length = InLength;
    Priority = InPriority;
    Blocking = InBlocking;
    Direct = InDirect;
    User = InUser;
    Callback = InCallback;
    Done = 0;
    Chunk = 0;
    State.store(IDLE);
}

io_mgr::io_mgr() : m_Queue(QUEUE_SIZE), m_Slots(QUEUE_SIZE - 1, QUEUE_SIZE - 1) {}

io_mgr::~io_mgr() = default;

s32 io_mgr::Init()
{
    if (m_bRunning.load())
        return 1;
    m_pDevices[0] = m_pDeviceOverride ? m_pDeviceOverride : &g_IoDeviceDvd;
    m_pDevices[0]->Init();
    m_bRunning.store(1);
    m_pThread = new qthread(DispatcherEntry, "io_mgr dispatcher", 8192, Q_THREAD_PRIORITY_HIGHEST, this);
    g_IoFs.Init();
    g_IoFs.MountFileSystem("Files", 1);
    return 1;
}

s32 io_mgr::Kill()
{
    delete m_pThread;
    m_pThread = nullptr;
    g_IoFs.Kill();
    // Messages left in the queue belong to requests that will never be
    // served now; forget them so a later Init starts clean.
    while (io_request* p = static_cast<io_request*>(m_Queue.Recv(0)))
        if (p->State.load() == io_request::SENT)
        {
            m_Slots.Release(0);
            m_Unaccepted.fetch_sub(1);
            FailAtOnce(p, "the I/O manager stopped");
        }
    if (m_pDevices[0])
        m_pDevices[0]->Kill();
    m_pDevices[0] = nullptr;
    m_bRunning.store(0);
    return 1;
}

void io_mgr::FailAtOnce(io_request* pRequest, const char* pWhy)
{
    q_DebugMsg("io_mgr::QueueRequest - request of %d bytes at %d failed: %s\n", pRequest->Length, pRequest->Offset,
               pWhy);
    pRequest->ReadStatus = io_request::READ_FAILED;
    pRequest->TimeDone = q_GetTime();
    io_device_FinishRequest(pRequest, io_request::FAIL);
}

s32 io_mgr::QueueRequest(io_request* pRequest)
{
    pRequest->State.store(io_request::SENT);
    pRequest->TimeQueued = q_GetTime();
    if (!m_bRunning.load() || !pRequest->pFile)
    {
        FailAtOnce(pRequest, "the I/O manager is not running");
        return 1;
    }
    // The dispatcher itself (a request callback) must not wait for room in
    // its own queue.
    const bool bOnDispatcher = m_pThread && q_GetCurrentThread() == m_pThread;
    if (!m_Slots.Acquire(bOnDispatcher ? 0 : Q_WAIT_BLOCK))
    {
        FailAtOnce(pRequest, "the request queue is full");
        return 1;
    }
    m_Unaccepted.fetch_add(1);
    m_Queue.Send(pRequest, Q_WAIT_BLOCK);
    return 1;
}

// The caller's thread does what the dispatcher would, step for step: the
// request enters the device's list in its turn, each chunk is read and
// serviced under the device lock, and the lock is let go between chunks.
// Whenever another request is posted or waiting, the request goes back to
// the dispatcher exactly where it stands (its chunk's completion notice
// queued behind the new requests), so priorities and order stay as they are
// with the dispatcher alone; only the thread hand-offs go.
void io_mgr::ServeRequest(io_request* pRequest)
{
    pRequest->Blocking = 1;
    io_device_file* pDeviceFile = pRequest->pFile ? pRequest->pFile->pDeviceFile : nullptr;
    io_device* pDevice = pDeviceFile ? pDeviceFile->pDevice : nullptr;
    const bool bOnDispatcher = m_pThread && q_GetCurrentThread() == m_pThread;
    bool bInline = m_bRunning.load() && pDevice && pDevice->ReadsInline() && !bOnDispatcher;
    if (bInline)
    {
        pDevice->Lock();
        bInline = m_Unaccepted.load() == 0 && pDevice->GetPendingCount() == 0 && !pDevice->GetCurrent();
        if (!bInline)
            pDevice->Unlock();
    }
    if (!bInline)
    {
        QueueRequest(pRequest);
        pRequest->Semaphore.Acquire(Q_WAIT_BLOCK);
        return;
    }
    pRequest->State.store(io_request::SENT);
    pRequest->TimeQueued = q_GetTime();
    pRequest->Inline = 1;
    // Its first chunk is read here (it is alone in the list), or it fails
    // at once on a bad range.
    pDevice->AcceptRequest(pRequest);
    while (pRequest->State.load() < io_request::COMP)
    {
        if (pDevice->GetCurrent() != pRequest || m_Unaccepted.load() != 0)
        {
            // Another request's turn: the dispatcher carries on from here.
            pRequest->Inline = 0;
            if (pDevice->GetCurrent() == pRequest)
                PostCompletion(pRequest);
            break;
        }
        pDevice->ServiceDeviceCurrentRequest();
        pDevice->StartNextRequest();
        if (pRequest->State.load() >= io_request::COMP || pDevice->GetCurrent() != pRequest)
            continue;
        // A chunk boundary: the dispatcher may take new requests in now.
        pDevice->Unlock();
        pDevice->Lock();
    }
    pRequest->Inline = 0;
    pDevice->Unlock();
    pRequest->Semaphore.Acquire(Q_WAIT_BLOCK);
}

void io_mgr::PostCompletion(io_request* pRequest)
{
    if (!m_Queue.Send(pRequest, 0))
        q_DebugMsg("io_mgr::PostCompletion - the request queue is full; completion lost\n");
}

io_device_file* io_mgr::OpenFile(const char* pName, s32 Device)
{
    io_device* pDevice = GetDevice(Device);
    return pDevice ? pDevice->Open(pName) : nullptr;
}

void io_mgr::CloseFile(io_device_file* pFile)
{
    if (pFile && pFile->pDevice)
        pFile->pDevice->Close(pFile);
}

s32 io_mgr::IsBusy(s32 Device)
{
    io_device* pDevice = GetDevice(Device);
    return pDevice ? pDevice->GetPendingCount() : 0;
}

void io_mgr::SetDeviceRoot(const char* pRoot, s32 Device)
{
    if (io_device* pDevice = GetDevice(Device))
        pDevice->SetRoot(pRoot);
}

io_device* io_mgr::GetDevice(s32 Device) const
{
    if (!m_bRunning.load() || Device < 0 || Device >= MAX_DEVICES)
        return nullptr;
    return m_pDevices[Device];
}

u32 io_mgr::DispatcherEntry(void* pParam)
{
    static_cast<io_mgr*>(pParam)->Dispatch();
    return 0;
}

// Runs until Kill destroys the thread (at the wait for the next message).
void io_mgr::Dispatch()
{
    for (;;)
    {
        io_request* pRequest = static_cast<io_request*>(m_Queue.Recv(Q_WAIT_BLOCK));
        if (!pRequest)
            continue;
        const bool bNew = pRequest->State.load() == io_request::SENT;
        if (bNew)
            m_Slots.Release(0);
        io_device* pDevice = pRequest->pFile->pDeviceFile ? pRequest->pFile->pDeviceFile->pDevice : nullptr;
        if (!pDevice)
        {
            q_DebugMsg("io_mgr::Dispatch - request without an open device file\n");
            if (bNew)
            {
                m_Unaccepted.fetch_sub(1);
                FailAtOnce(pRequest, "no open device file");
            }
            continue;
        }
        pDevice->Lock();
        if (bNew)
        {
            pDevice->AcceptRequest(pRequest);
            m_Unaccepted.fetch_sub(1);
        }
        else
        {
            pDevice->ServiceDeviceCurrentRequest();
            pDevice->StartNextRequest();
        }
        pDevice->Unlock();
    }
}
