// Devices of the I/O manager: the io_device base with its file records,
// priority-ordered request list and chunked reads, and the PC device
// io_device_dvd ("PC DVD") that reads files below a root folder. The request
// list is worked by the dispatcher thread under the device lock; Open, Close
// and SetRoot may be called from any thread.
#pragma once

#include "io_mgr.h"
#include "io_path.h"

class dfs_index;

// The static description a device returns.
struct io_device_desc
{
    char Name[64];
    s32 Supported;
    s32 Reserved0;
    s32 Reserved1;
    s32 ChunkSize; // bytes per device read, size of the read buffer
    s32 Reserved2;
    s32 OffsetAlign; // nonzero: reads start at a multiple (a power of two)
    s32 LengthAlign; // nonzero: read lengths rounded up to a multiple
    s32 FileCount;
    s32 FileBufferSize;
    u8* pReadBuffer;
    io_device_file* pFiles;
};

// One open file of a device.
struct io_device_file
{
    u8* pBuffer = nullptr; // where reads that are not direct land
    s32 Open = 0;
    const dfs_index* pArchive = nullptr; // set when this is a DFS archive part
    void* pHandle = nullptr;             // the PC device's FILE
    s32 Length = 0;
    s32 Spare = 0;
    s32 InFlight = 0; // requests accepted and not yet completed
    io_device* pDevice = nullptr;
    char Name[256] = {}; // for messages: a longer name is cut
    // A number of its own for each open, never reused: the read cache knows
    // its window's file by it (two names may share their first 255 bytes, and
    // a closed file's slot is taken by the next one opened).
    u64 Serial = 0;
    io_device_file* pNext = nullptr; // free list
};

class io_device
{
public:
    io_device();
    virtual ~io_device();
    io_device(const io_device&) = delete;
    io_device& operator=(const io_device&) = delete;

    virtual void Init();
    virtual void Kill();
    virtual const io_device_desc* GetDeviceDesc() { return nullptr; }
    virtual s32 OpenFile(const char* pName, io_device_file* pFile);
    virtual s32 Read(io_device_file* pFile, u8* pDest, s32 Length, s32 Position, s32 Direct);
    virtual void CloseFile(io_device_file* pFile);
    // True when Read has called ReadComplete before it returns, so a caller's
    // thread may serve a request itself (io_mgr::ServeRequest).
    virtual bool ReadsInline() const { return false; }

    // A free file record opened on pName, or NULL.
    io_device_file* Open(const char* pName);
    void Close(io_device_file* pFile);
    void SetRoot(const char* pRoot);
    const char* GetRoot() const { return m_Root; }
    const char* GetName() const { return m_Name; }
    s32 GetStatus() const { return m_Status; }
    s32 GetPendingCount() const { return m_PendingCount.load(); }
    s32 GetChunkSize() const { return m_ChunkSize; }

    // The device lock (a one-token queue): any thread; not recursive.
    void Lock();
    void Unlock();

    // The dispatcher's steps; the device lock is held.
    void AcceptRequest(io_request* pRequest);
    void ServiceDeviceCurrentRequest();
    void StartNextRequest();
    // A device calls it when the read it was given ends (4 done, 5 failed).
    void ReadComplete(s32 Status);
    io_request* GetCurrent() const { return m_pCurrent; }

protected:
    char m_Name[64] = {};
    char m_Root[IO_HOST_PATH_SIZE] = {}; // a longer root makes no host path: refused by SetRoot
    s32 m_Status = 0;
    s32 m_Supported = 0;
    s32 m_ChunkSize = 0;
    s32 m_OffsetAlign = 0;
    s32 m_LengthAlign = 0;
    s32 m_FileCount = 0;
    s32 m_FileBufferSize = 0;
    u8* m_pReadBuffer = nullptr;
    io_device_file* m_pFiles = nullptr;
    io_device_file* m_pFreeList = nullptr;
    qmqueue m_Lock;
    std::atomic<s32> m_PendingCount{0};
    s32 m_NextId = 0;
    io_request m_End; // end marker of the circular list (Priority 3)
    io_request* m_pCurrent = nullptr;
};

// The PC device: files below Root through the C run-time's buffered files.
// Names resolve case-insensitively with '\' and '/' as separators and never
// leave the root (see io_path.h).
class io_device_dvd : public io_device
{
public:
    enum
    {
        CHUNK_SIZE = 32768,
        FILE_COUNT = 16,
    };

    ~io_device_dvd() override;
    const io_device_desc* GetDeviceDesc() override;
    s32 OpenFile(const char* pName, io_device_file* pFile) override;
    s32 Read(io_device_file* pFile, u8* pDest, s32 Length, s32 Position, s32 Direct) override;
    void CloseFile(io_device_file* pFile) override;
    bool ReadsInline() const override { return true; }

    // Root followed by the name with every run of separators written as one
    // backslash. False when the result would not fit 255 characters.
    bool MakePathName(char* pDest, s32 DestSize, const char* pName) const;
};

extern io_device_dvd g_IoDeviceDvd;

// Ends a request: final State, then its callback, then its semaphore when
// the caller waits on it.
void io_device_FinishRequest(io_request* pRequest, s32 Final);
