// The I/O manager: one dispatcher thread ("io_mgr dispatcher") that takes
// io_request records from any thread, keeps each device's requests in
// priority order and reads them chunk by chunk. Init/Kill/SetDevice belong to
// the main thread; QueueRequest, OpenFile, CloseFile, IsBusy and
// SetDeviceRoot may be called from any thread.
#pragma once

#include <atomic>

#include "q_mqueue.h"
#include "q_threads.h"
#include "q_time.h"

class io_device;
struct io_device_file;
struct io_fs_file;
struct io_request;

typedef void (*io_callback_fn)(io_request* pRequest);

// One asynchronous read. Owned by the caller, who keeps it alive and leaves
// it alone (reading only State, or waiting on the semaphore) until it ends.
struct io_request
{
    enum
    {
        IDLE = 0, // initialised
        SENT = 1, // posted to the dispatcher
        PEND = 2, // in the device's list
        PROG = 3, // being read (stays so between chunks)
        COMP = 4, // complete
        FAIL = 5, // failed
    };
    enum
    {
        READ_DONE = 4,
        READ_FAILED = 5,
    };

    io_request();
    ~io_request();
    io_request(const io_request&) = delete;
    io_request& operator=(const io_request&) = delete;

    void Init(io_fs_file* pFile, void* pBuffer, s32 Offset, s32 Length, s32 Priority, u32 Blocking, u32 Direct,
              u32 User, io_callback_fn Callback);

    io_request* pPrev = nullptr; // links in the device's list
    io_request* pNext = nullptr;
    io_fs_file* pFile = nullptr; // only its device file is used
    s32 Priority = 0;            // 0..2, lower first; 3 marks the list's end
    u8* pBuffer = nullptr;
    s32 Offset = 0; // first byte in the device file
    s32 Length = 0;
    s32 Done = 0;  // bytes delivered (negative while an aligned start is skipped)
    s32 Chunk = 0; // length of the read in flight
    io_callback_fn Callback = nullptr;
    std::atomic<s32> State{IDLE};
    s32 ReadStatus = 0;
    s32 Id = 0;
    u32 User = 0;
    u32 Blocking = 0; // release Semaphore after completion
    qsema Semaphore;  // maximum 1, starts at 0
    u32 Direct = 0;   // device reads straight into pBuffer
    u32 Inline = 0;   // being served on its caller's thread (io_mgr::ServeRequest)
    qtick TimeQueued = 0;
    qtick TimeStarted = 0;
    qtick TimeDone = 0;
};

class io_mgr
{
public:
    enum
    {
        MAX_DEVICES = 1,
        QUEUE_SIZE = 16,
    };

    io_mgr();
    ~io_mgr();
    io_mgr(const io_mgr&) = delete;
    io_mgr& operator=(const io_mgr&) = delete;

    // Starts device 0, the dispatcher and the archive file system, then
    // mounts "Files". Returns 1.
    s32 Init();
    // Stops the dispatcher, the archive file system and the device. Returns 1.
    s32 Kill();
    // Posts the request; waits while the queue has no room for it.
    s32 QueueRequest(io_request* pRequest);
    // Serves a Blocking request and returns when it has completed: on the
    // calling thread while no other request wants the device, else (and
    // from the first chunk boundary where one does) through the dispatcher.
    // Never from the dispatcher's own callbacks.
    void ServeRequest(io_request* pRequest);
    io_device_file* OpenFile(const char* pName, s32 Device = 0);
    void CloseFile(io_device_file* pFile);
    // Requests in the device's list; 0 when the manager is not running.
    s32 IsBusy(s32 Device = 0);
    void SetDeviceRoot(const char* pRoot, s32 Device = 0);

    io_device* GetDevice(s32 Device) const;
    bool IsRunning() const { return m_bRunning != 0; }
    // Test doubles: the device Init uses for slot 0 (NULL: the PC device).
    // Main thread, before Init.
    void SetDevice(io_device* pDevice) { m_pDeviceOverride = pDevice; }

    // Used by devices: the completion notice of the device's current read.
    void PostCompletion(io_request* pRequest);

private:
    static u32 DispatcherEntry(void* pParam);
    void Dispatch();
    void FailAtOnce(io_request* pRequest, const char* pWhy);

    qthread* m_pThread = nullptr;
    io_device* m_pDevices[MAX_DEVICES] = {};
    io_device* m_pDeviceOverride = nullptr;
    qmqueue m_Queue;
    // Room for new requests: one queue slot is always left for the one
    // completion notice a device can have outstanding, so the dispatcher
    // never has to wait on its own queue.
    qsema m_Slots;
    // New requests posted and not yet taken into their device's list: a
    // request served on its caller's thread gives way to them.
    std::atomic<s32> m_Unaccepted{0};
    std::atomic<s32> m_bRunning{0};
};

extern io_mgr g_IoMgr;
