// The archive file system's read cache: one window of one chunk over one
// device file. A reader holds the whole cache (its semaphore) for one read
// call, so file reads of all threads are serialised.
#pragma once

#include "q_threads.h"
#include "q_time.h"

struct io_device_file;

class io_cache
{
public:
    io_cache();
    ~io_cache();
    io_cache(const io_cache&) = delete;
    io_cache& operator=(const io_cache&) = delete;

    // Allocates Size bytes aligned to 256; FreeBuffer gives them back.
    bool Setup(s32 Size);
    void FreeBuffer();

    // Waits for the cache, then makes it the calling thread's window on pFile
    // (emptied when the last reader or device file differs).
    void Acquire(const io_device_file* pFile);
    void Release();
    void Invalidate();

    // The byte at device-file position p is in the window.
    bool Contains(s64 p) const { return m_Valid && p >= m_Start && p < m_Start + m_ValidLength; }

    qsema m_Sema;
    qtick m_LastUse = 0;
    s64 m_Start;
    u64 m_Serial = 0; // the window's device file (io_device_file::Serial)
    s32 m_Owner = 0;
    s32 m_ValidLength = 0;
    s32 m_Size = 0;
    s32 m_Valid = 0;
    u8* m_pAlloc = nullptr;
    u8* m_pBuffer = nullptr;
};
