// Engine threads (qthread) with their scratch rings, the global lock, the
// stdio lock, and the parking primitives qmutex and qsema. Any thread may use
// the locks, qmutex and qsema; threads are created and destroyed by the main
// thread, and the thread system is started and stopped by q_Init/q_Kill.
#pragma once

#include "q_types.h"

#include <atomic>

// The global lock: recursive, usable before q_Init. Guards the heap calls,
// the thread list, every waiter list and the state of qsema and qmqueue.
void q_BeginAtomic();
void q_EndAtomic();
s32 q_GetAtomicDepth();

// The stdio lock: recursive, usable before q_Init; every file-layer call,
// file hook, print hook and q_sprintf runs inside it.
void q_BeginStdio();
void q_EndStdio();

// Scope guards for the two locks.
struct qatomic_scope
{
    qatomic_scope() { q_BeginAtomic(); }
    ~qatomic_scope() { q_EndAtomic(); }
    qatomic_scope(const qatomic_scope&) = delete;
    qatomic_scope& operator=(const qatomic_scope&) = delete;
};
struct qstdio_scope
{
    qstdio_scope() { q_BeginStdio(); }
    ~qstdio_scope() { q_EndStdio(); }
    qstdio_scope(const qstdio_scope&) = delete;
    qstdio_scope& operator=(const qstdio_scope&) = delete;
};

// A thread's scratch ring for temporary formatted strings: Top is the offset
// of the first free byte, Size the usable bytes at pData. Only its own
// thread touches it.
struct q_scratch_ring
{
    s32 Top;
    s32 Size;
    u8* pData;
};

// The calling thread's ring. Engine threads carve theirs from the block of
// their stack size (19,456 bytes for the main thread); every other thread gets
// a ring of its own of 19,456 bytes, made on first use. Never NULL.
q_scratch_ring* q_GetScratchRing();

// Ring size for a scratch block: the block minus 1024 bytes when it is larger
// than 1024, otherwise half the block.
s32 q_ScratchRingSize(s32 BlockSize);

// Flags of every waiting operation.
enum
{
    Q_WAIT_BLOCK = 0x1, // wait until possible (otherwise fail at once)
    Q_SEND_FRONT = 0x2, // qmqueue::Send: the message is received next
};

// Thread wait states (a caller may pass its own code to qthread::Suspend).
enum
{
    QTHREAD_RUNNING = 0,
    QTHREAD_EXITED = 2,
    QTHREAD_LEAVING = 4,
    QTHREAD_WAIT_RECV = 5,
    QTHREAD_WAIT_SEND = 6,
    QTHREAD_WAIT_ACQUIRE = 7,
    QTHREAD_WAIT_RELEASE = 8,
};

// Thread priorities (best effort: raising one needs rights we rarely have).
enum
{
    Q_THREAD_PRIORITY_IDLE = -15,
    Q_THREAD_PRIORITY_LOWEST = -2,
    Q_THREAD_PRIORITY_BELOW_NORMAL = -1,
    Q_THREAD_PRIORITY_NORMAL = 0,
    Q_THREAD_PRIORITY_ABOVE_NORMAL = 1,
    Q_THREAD_PRIORITY_HIGHEST = 2,
    Q_THREAD_PRIORITY_TIME_CRITICAL = 15,
};

typedef u32 (*qthread_entry_fn)(void* pParam);

struct qthread_sys; // platform part of a thread record
class qthread_list;

// An engine thread. The thread ends only at a kill checkpoint (Delay, waking
// from a wait) or by returning from its entry routine; the destructor asks it
// to end and waits until it has.
class qthread
{
public:
    // Starts Entry(pParam) on a new thread. The real stack is at least
    // 256 KiB; StackSize sets the scratch block (and so the ring). pName is
    // kept, not copied. IsValid() tells whether the thread runs.
    qthread(qthread_entry_fn Entry, const char* pName, s32 StackSize, s32 Priority, void* pParam);
    ~qthread();
    qthread(const qthread&) = delete;
    qthread& operator=(const qthread&) = delete;

    void Suspend(u32 Flags, s32 WaitCode); // park until Resume (kill checks before and after)
    void Resume(u32 Flags);
    [[noreturn]] void Exit(s32 ExitCode);  // only on the calling thread's own record
    void CheckKill();
    void Delay(s32 Milliseconds);
    void SetScratchSize(s32 Size);

    bool IsValid() const { return m_bValid; }
    s32 GetID() const { return m_ID; }
    const char* GetName() const { return m_pName; }
    s32 GetWaitState() const;
    s32 GetPriority() const { return m_Priority; }
    bool IsKillRequested() const;
    q_scratch_ring& GetScratchRing() { return m_Ring; }

private:
    struct main_tag {};
    struct foreign_tag {};
    qthread(main_tag, u8* pBlock, s32 BlockSize);
    qthread(foreign_tag);

    friend class qthread_list;
    friend struct qthread_impl;

    qthread* m_pPrev = nullptr;
    qthread* m_pNext = nullptr;
    qthread_list* m_pOwner = nullptr;   // list that holds the record, or NULL
    qthread* m_pAllPrev = nullptr;      // every engine thread, waiting or not
    qthread* m_pAllNext = nullptr;
    qthread_sys* m_pSys = nullptr;
    s32 m_ID = 0;
    s32 m_Priority = 0;
    s32 m_Priority2 = 0;
    q_scratch_ring m_Ring = {0, 0, nullptr};
    const char* m_pName = nullptr;
    u8* m_pScratchBlock = nullptr;
    qthread_entry_fn m_Entry = nullptr;
    void* m_pParam = nullptr;
    bool m_bValid = false;
    bool m_bEngine = false;     // on the thread list (not an adopted foreign thread)
    bool m_bOwnBlock = false;   // the scratch block came from q_malloc
};

// Intrusive list of thread records (the thread list and every waiter list).
class qthread_list
{
public:
    qthread* Head() const { return m_pHead; }
    bool IsEmpty() const { return m_pHead == nullptr; }
    void Append(qthread* pThread);
    void Remove(qthread* pThread);
    qthread* PopHead();

private:
    qthread* m_pHead = nullptr;
    qthread* m_pTail = nullptr;
};

void q_DelayThread(s32 Milliseconds); // sleeps; a kill checkpoint on engine threads
[[noreturn]] void q_ExitThread(s32 ExitCode);
qthread* q_GetCurrentThread(); // NULL before q_Init and on threads the engine did not make
s32 q_GetThreadID();           // the main thread is 1; 0 on other threads

// Bounded counting semaphore: acquire at 0 and release at the maximum wait
// (with Q_WAIT_BLOCK) or fail.
class qsema
{
public:
    qsema(s32 Maximum, s32 InitialCount);
    ~qsema();
    qsema(const qsema&) = delete;
    qsema& operator=(const qsema&) = delete;

    s32 Acquire(u32 Flags); // 1, or 0 when it would wait and Q_WAIT_BLOCK is clear
    s32 Release(u32 Flags);
    s32 GetCount() const;
    s32 GetMaximum() const { return m_Maximum; }

private:
    s32 m_bValid;
    qthread_list m_AcquireWaiters;
    qthread_list m_ReleaseWaiters;
    s32 m_Maximum;
    s32 m_Count;
};

// Recursive mutex built on a qsema of one.
class qmutex
{
public:
    qmutex();
    ~qmutex();
    qmutex(const qmutex&) = delete;
    qmutex& operator=(const qmutex&) = delete;

    s32 Enter(u32 Flags = Q_WAIT_BLOCK); // 1, or 0 when not blocking and owned elsewhere
    s32 Exit(u32 Flags = Q_WAIT_BLOCK);  // 1, or 0 (refused) when the caller is not the owner
    s32 GetNesting() const;

private:
    // The owning thread's key (stable for the thread's whole life, also
    // across q_Init/q_Kill); read without the lock: only the owner finds
    // itself here.
    std::atomic<const void*> m_pOwner;
    s32 m_Nesting;
    s32 m_bValid;
    qsema m_Sema;
};

// Start and stop of the thread system, for q_Init and q_Kill only: registers
// the calling thread as "AppMain" (id 1); the stop destroys every other
// engine thread, waiting ones included.
void q_ThreadInit();
void q_ThreadKill();
