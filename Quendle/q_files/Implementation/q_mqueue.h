// Message queue of pointers with blocking or failing send and receive, sends
// to the front and a receive that also consumes a companion queue's message.
// Any thread may use a queue.
#pragma once

#include "q_threads.h"

class qmqueue
{
public:
    explicit qmqueue(s32 Capacity);
    ~qmqueue();
    qmqueue(const qmqueue&) = delete;
    qmqueue& operator=(const qmqueue&) = delete;

    // 1, or 0 when full and Q_WAIT_BLOCK is clear. Q_SEND_FRONT: received next.
    s32 Send(void* pMessage, u32 Flags);
    // The message, or NULL when empty and Q_WAIT_BLOCK is clear. With a
    // companion queue one of its messages is received (same flags) and dropped.
    void* Recv(u32 Flags, qmqueue* pCompanion = nullptr);

    bool IsEmpty() const;
    bool IsFull() const;
    s32 GetCount() const;
    s32 GetCapacity() const { return m_Capacity; }
    bool UsesInlineSlots() const { return m_ppSlots == m_Inline; }

private:
    s32 m_bValid;
    s16 m_ReadIndex;
    s16 m_WriteIndex;
    s16 m_Count;
    s16 m_Capacity;
    void** m_ppSlots;
    qthread_list m_SendWaiters;
    qthread_list m_RecvWaiters;
    void* m_Inline[16];
};
