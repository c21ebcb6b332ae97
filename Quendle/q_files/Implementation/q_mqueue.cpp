// Message queue: a ring of pointers guarded by the global lock, with waiter
// lists for blocked senders and receivers (see q_threads_local.h).
#include "q_mqueue.h"

#include "q_debug.h"
#include "q_memory.h"
#include "q_threads_local.h"

// Starts an empty ring. Up to 16 messages live in m_Inline; a larger capacity takes a heap array
// that the destructor gives back.
qmqueue::qmqueue(s32 Capacity)
{
    // The indices are 16-bit: keep the capacity where they can count it.
    if (Capacity < 1 || Capacity > 32767)
    {
        q_DebugMsg("qmqueue::qmqueue - capacity %d out of range 1..32767, using 1\n", Capacity);
        Capacity = 1;
    }
    m_ReadIndex = 0;
    m_WriteIndex = 0;
    m_Count = 0;
    m_Capacity = static_cast<s16>(Capacity);
    m_ppSlots = m_Inline;
    if (Capacity > 16)
    {
        m_ppSlots = static_cast<void**>(q_malloc(Capacity * static_cast<s32>(sizeof(void*))));
        if (!m_ppSlots)
        {
            q_DebugMsg("qmqueue::qmqueue - cannot allocate %d slots, using 16\n", Capacity);
            m_ppSlots = m_Inline;
            m_Capacity = 16;
        }
    }
    for (void*& p : m_Inline)
        p = nullptr;
    m_bValid = 1;
}

qmqueue::~qmqueue()
{
    if (!m_SendWaiters.IsEmpty() || !m_RecvWaiters.IsEmpty())
        q_DebugMsg("qmqueue::~qmqueue - destroyed while threads wait on it\n");
    // Only the slot array belongs to the queue; messages still in it are dropped without being
    // freed.
    if (m_ppSlots != m_Inline)
        q_free(m_ppSlots);
    m_ppSlots = nullptr;
    m_bValid = 0;
}

s32 qmqueue::Send(void* pMessage, u32 Flags)
{
    q_BeginAtomic();
    // Room is tested again after each Wait, since another sender may fill the slot before this
    // thread has the lock. The count decides, because the two indices are equal both when the ring
    // is full and when it is empty.
    while (m_Count == m_Capacity)
    {
        if (!(Flags & Q_WAIT_BLOCK))
        {
            qthread_impl::LeaveWaiters(m_SendWaiters);
            q_EndAtomic();
            return 0;
        }
        qthread_impl::Wait(m_SendWaiters, QTHREAD_WAIT_SEND);
    }
    qthread_impl::LeaveWaiters(m_SendWaiters);
    if (Flags & Q_SEND_FRONT)
    {
        // Stepping back wraps too: with capacity 4, a read index of 0 becomes 3, and the next Recv
        // starts there.
        m_ReadIndex = static_cast<s16>(m_ReadIndex == 0 ? m_Capacity - 1 : m_ReadIndex - 1);
        m_ppSlots[m_ReadIndex] = pMessage;
    }
    else
    {
        m_ppSlots[m_WriteIndex] = pMessage;
        m_WriteIndex = static_cast<s16>(m_WriteIndex == m_Capacity - 1 ? 0 : m_WriteIndex + 1);
    }
    ++m_Count;
    qthread_impl::WakeOne(m_RecvWaiters);
    q_EndAtomic();
    return 1;
}

void* qmqueue::Recv(u32 Flags, qmqueue* pCompanion)
{
    q_BeginAtomic();
    while (m_Count == 0)
    {
        if (!(Flags & Q_WAIT_BLOCK))
        {
            qthread_impl::LeaveWaiters(m_RecvWaiters);
            q_EndAtomic();
            // A queued null message gives the same result, so senders of null leave a polling
            // receiver unable to tell.
            return nullptr;
        }
        qthread_impl::Wait(m_RecvWaiters, QTHREAD_WAIT_RECV);
    }
    qthread_impl::LeaveWaiters(m_RecvWaiters);
    void* pMessage = m_ppSlots[m_ReadIndex];
    m_ppSlots[m_ReadIndex] = nullptr;
    m_ReadIndex = static_cast<s16>(m_ReadIndex == m_Capacity - 1 ? 0 : m_ReadIndex + 1);
    --m_Count;
    // The companion is read inside this level of the lock: the caller's
    // protocol keeps a message there whenever this queue has one.
    if (pCompanion)
        pCompanion->Recv(Flags, nullptr);
    // One slot was freed, so one sender is woken; the companion's own senders are woken by its
    // nested Recv.
    qthread_impl::WakeOne(m_SendWaiters);
    q_EndAtomic();
    return pMessage;
}

bool qmqueue::IsEmpty() const { return GetCount() == 0; }

// Unless the caller already holds the lock, the answer may be out of date on return.
bool qmqueue::IsFull() const
{
    q_BeginAtomic();
    bool bFull = m_Count == m_Capacity;
    q_EndAtomic();
    return bFull;
}

s32 qmqueue::GetCount() const
{
    q_BeginAtomic();
    s32 Count = m_Count;
    q_EndAtomic();
    return Count;
}
