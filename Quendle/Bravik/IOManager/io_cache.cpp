/*
 * Guards a single read window with a semaphore and decides whether its bytes survive from one
 * holder to the next. They are kept when the same thread returns to the same opened file,
 * otherwise dropped. Setup must succeed before the buffer can be used.
 */
#include "io_cache.h"

#include <atomic>
#include <climits>

#include "q_memory.h"
#include "q_plus.h"

#include "io_device.h"

namespace
{
// Threads the engine did not create all have id 0; give each its own number
// so one such thread's window is never taken for another's.
s32 iocache_ReaderId()
{
    const s32 Id = q_GetThreadID();
    if (Id != 0)
        return Id;
    static std::atomic<s32> s_Next{-1};
    thread_local s32 t_Id = s_Next.fetch_sub(1);
    return t_Id;
}
} // namespace

io_cache::io_cache() : m_Sema(1, 1), m_Start(LLONG_MAX) {}

io_cache::~io_cache()
{
    FreeBuffer();
}

bool io_cache::Setup(s32 Size)
{
    FreeBuffer();
    m_pAlloc = static_cast<u8*>(q_malloc(Size + 256));
    if (!m_pAlloc)
        return false;
    // Rounds up to a multiple of 256: 0x1010 becomes 0x1100. The extra 256 bytes cover the shift,
    // and m_pAlloc keeps the address q_free needs.
    m_pBuffer = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(m_pAlloc) + 255) & ~static_cast<uintptr_t>(255));
    m_Size = Size;
    Invalidate();
    m_Serial = 0;
    m_Owner = 0;
    return true;
}

void io_cache::FreeBuffer()
{
    if (m_pAlloc)
        q_free(m_pAlloc);
    m_pAlloc = nullptr;
    m_pBuffer = nullptr;
    m_Size = 0;
    Invalidate();
}

void io_cache::Invalidate()
{
    m_ValidLength = 0;
    m_Valid = 0;
    m_Start = LLONG_MAX;
}

void io_cache::Acquire(const io_device_file* pFile)
{
    m_Sema.Acquire(Q_WAIT_BLOCK);
    m_LastUse = q_GetTime();
    const s32 Reader = iocache_ReaderId();
    const u64 Serial = pFile ? pFile->Serial : 0;
    // Serial changes with every open, so a reused file record cannot match an old window.
    if (m_Owner != Reader || m_Serial != Serial)
        Invalidate();
    m_Owner = Reader;
    m_Serial = Serial;
}

void io_cache::Release()
{
    m_Sema.Release(Q_WAIT_BLOCK);
}
