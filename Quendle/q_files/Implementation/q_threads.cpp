// Engine threads on pthreads. Parking is a small counting semaphore per
// thread record (mutex + condition variable, maximum 128); qsema, qmqueue and
// qmutex keep their own waiter lists under the global lock and park the
// waiting thread's record. Threads the engine did not make (audio callbacks,
// decoders, test threads) get an adopted record and ring of their own on
// first use, so they may wait and format like engine threads.
#include "q_threads.h"

#include "q_debug.h"
#include "q_memory.h"
#include "q_threads_local.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

//==============================================================================
// The global lock and the stdio lock
//==============================================================================

// Statically initialised recursive mutexes: usable by static initialisers
// before q_Init and never destroyed.
static pthread_mutex_t s_AtomicMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static pthread_mutex_t s_StdioMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static std::atomic<s32> s_AtomicDepth{0};

void q_BeginAtomic()
{
    pthread_mutex_lock(&s_AtomicMutex);
    s_AtomicDepth.fetch_add(1, std::memory_order_relaxed);
}

void q_EndAtomic()
{
    s_AtomicDepth.fetch_sub(1, std::memory_order_relaxed);
    pthread_mutex_unlock(&s_AtomicMutex);
}

s32 q_GetAtomicDepth() { return s_AtomicDepth.load(std::memory_order_relaxed); }

void q_BeginStdio() { pthread_mutex_lock(&s_StdioMutex); }
void q_EndStdio() { pthread_mutex_unlock(&s_StdioMutex); }

//==============================================================================
// Platform part of a thread record
//==============================================================================

enum
{
    QTHREAD_PARK_MAX = 128,                // the parking semaphore's maximum
    QTHREAD_MIN_STACK = 256 * 1024,        // real stacks never go below this
    QTHREAD_MAIN_BLOCK = 20480,            // the main thread's scratch block
    QTHREAD_FOREIGN_BLOCK = 20480,         // blocks of adopted threads' rings
};

struct qthread_sys
{
    pthread_mutex_t ParkMutex;
    pthread_cond_t ParkCond;
    s32 ParkCount = 0;
    bool bParkReady = false;
    pthread_t Handle{};
    bool bHasHandle = false;
    std::atomic<s32> WaitState{QTHREAD_RUNNING};
    std::atomic<s32> bKill{0};
    std::atomic<s32> bAlive{0};
    std::atomic<s32> bStarted{0};
};

static bool qthread_ParkInit(qthread_sys* pSys)
{
    if (pthread_mutex_init(&pSys->ParkMutex, nullptr) != 0)
        return false;
    if (pthread_cond_init(&pSys->ParkCond, nullptr) != 0)
    {
        pthread_mutex_destroy(&pSys->ParkMutex);
        return false;
    }
    pSys->bParkReady = true;
    return true;
}

static void qthread_ParkDestroy(qthread_sys* pSys)
{
    if (!pSys->bParkReady)
        return;
    pthread_cond_destroy(&pSys->ParkCond);
    pthread_mutex_destroy(&pSys->ParkMutex);
    pSys->bParkReady = false;
}

static void qthread_ParkWait(qthread_sys* pSys)
{
    pthread_mutex_lock(&pSys->ParkMutex);
    while (pSys->ParkCount == 0)
        pthread_cond_wait(&pSys->ParkCond, &pSys->ParkMutex);
    --pSys->ParkCount;
    pthread_mutex_unlock(&pSys->ParkMutex);
}

static void qthread_ParkPost(qthread_sys* pSys)
{
    pthread_mutex_lock(&pSys->ParkMutex);
    // A release beyond the maximum is dropped, as the system semaphore does.
    if (pSys->ParkCount < QTHREAD_PARK_MAX)
        ++pSys->ParkCount;
    pthread_cond_signal(&pSys->ParkCond);
    pthread_mutex_unlock(&pSys->ParkMutex);
}

static void qthread_SleepMs(s32 Milliseconds)
{
    timespec Req;
    Req.tv_sec = Milliseconds / 1000;
    Req.tv_nsec = static_cast<long>(Milliseconds % 1000) * 1000000L;
    while (nanosleep(&Req, &Req) != 0 && errno == EINTR)
    {
    }
}

//==============================================================================
// Thread lists
//==============================================================================

void qthread_list::Append(qthread* pThread)
{
    pThread->m_pPrev = m_pTail;
    pThread->m_pNext = nullptr;
    if (m_pTail)
        m_pTail->m_pNext = pThread;
    else
        m_pHead = pThread;
    m_pTail = pThread;
    pThread->m_pOwner = this;
}

void qthread_list::Remove(qthread* pThread)
{
    if (pThread->m_pPrev)
        pThread->m_pPrev->m_pNext = pThread->m_pNext;
    else
        m_pHead = pThread->m_pNext;
    if (pThread->m_pNext)
        pThread->m_pNext->m_pPrev = pThread->m_pPrev;
    else
        m_pTail = pThread->m_pPrev;
    pThread->m_pPrev = nullptr;
    pThread->m_pNext = nullptr;
    pThread->m_pOwner = nullptr;
}

qthread* qthread_list::PopHead()
{
    qthread* pThread = m_pHead;
    if (pThread)
        Remove(pThread);
    return pThread;
}

//==============================================================================
// The thread system
//==============================================================================

// Everything here is guarded by the global lock.
static bool s_bThreadsStarted = false;
static qthread_list s_ThreadList;   // running engine threads
static qthread* s_pAllThreads = nullptr; // every engine thread made by qthread::qthread
static s32 s_NextThreadID = 1;

// The main thread's record and scratch block live in static storage.
alignas(qthread) static unsigned char s_MainRecordStorage[sizeof(qthread)];
static qthread* s_pMainThread = nullptr;
alignas(16) static u8 s_MainScratchBlock[QTHREAD_MAIN_BLOCK];

// The calling thread's record (engine or adopted) and its ring.
static thread_local qthread* t_pSelfThread = nullptr;
static thread_local q_scratch_ring* t_pSelfRing = nullptr;

s32 q_ScratchRingSize(s32 BlockSize)
{
    return BlockSize > 1024 ? BlockSize - 1024 : BlockSize / 2;
}

// Ring and parking record of a thread the engine did not make, made on first
// use and freed when the thread ends.
struct qthread_foreign_slot
{
    q_scratch_ring Ring = {0, 0, nullptr};
    u8* pBlock = nullptr;
    qthread* pRecord = nullptr;
    ~qthread_foreign_slot();
};
static thread_local qthread_foreign_slot t_ForeignSlot;

q_scratch_ring* q_GetScratchRing()
{
    if (t_pSelfRing)
        return t_pSelfRing;
    qthread_foreign_slot& Slot = t_ForeignSlot;
    if (!Slot.pBlock)
    {
        Slot.pBlock = static_cast<u8*>(std::calloc(1, QTHREAD_FOREIGN_BLOCK));
        if (!Slot.pBlock)
        {
            // Out of memory for a ring: a tiny static ring keeps callers
            // working; every request starts it afresh.
            static thread_local u8 s_TinyRing[128];
            static thread_local q_scratch_ring s_Tiny = {0, 128, s_TinyRing};
            s_Tiny.Top = 0;
            return &s_Tiny;
        }
        Slot.Ring.pData = Slot.pBlock;
        Slot.Ring.Size = q_ScratchRingSize(QTHREAD_FOREIGN_BLOCK);
        Slot.Ring.Top = 0;
    }
    t_pSelfRing = &Slot.Ring;
    return t_pSelfRing;
}

static std::atomic<s32> s_FailNextCreate{0};

void qthread_impl::FailNextCreate(s32 What) { s_FailNextCreate.store(What); }

qthread* qthread_impl::MakeForeign() { return new (std::nothrow) qthread(qthread::foreign_tag{}); }

qthread* qthread_impl::MakeMain(void* pStorage)
{
    return new (pStorage) qthread(qthread::main_tag{}, s_MainScratchBlock, QTHREAD_MAIN_BLOCK);
}

void qthread_impl::DestroyRecordSys(qthread* p)
{
    if (p->m_pSys)
    {
        qthread_ParkDestroy(p->m_pSys);
        delete p->m_pSys;
        p->m_pSys = nullptr;
    }
}

void qthread_impl::AllLink(qthread* p)
{
    p->m_pAllPrev = nullptr;
    p->m_pAllNext = s_pAllThreads;
    if (s_pAllThreads)
        s_pAllThreads->m_pAllPrev = p;
    s_pAllThreads = p;
}

void qthread_impl::AllUnlink(qthread* p)
{
    if (p->m_pAllPrev)
        p->m_pAllPrev->m_pAllNext = p->m_pAllNext;
    else if (s_pAllThreads == p)
        s_pAllThreads = p->m_pAllNext;
    if (p->m_pAllNext)
        p->m_pAllNext->m_pAllPrev = p->m_pAllPrev;
    p->m_pAllPrev = p->m_pAllNext = nullptr;
}

qthread* qthread_impl::AllHead() { return s_pAllThreads; }
qthread* qthread_impl::AllNext(qthread* p) { return p->m_pAllNext; }
qthread_list* qthread_impl::Owner(qthread* p) { return p->m_pOwner; }
bool qthread_impl::IsEngine(qthread* p) { return p->m_bEngine; }

qthread_foreign_slot::~qthread_foreign_slot()
{
    if (pRecord)
    {
        q_BeginAtomic();
        if (qthread_impl::Owner(pRecord))
            qthread_impl::Owner(pRecord)->Remove(pRecord);
        q_EndAtomic();
        if (t_pSelfThread == pRecord)
            t_pSelfThread = nullptr;
        delete pRecord;
        pRecord = nullptr;
    }
    if (t_pSelfRing == &Ring)
        t_pSelfRing = nullptr;
    std::free(pBlock);
    pBlock = nullptr;
}

// The calling thread's record: its engine record, or an adopted one.
qthread* qthread_impl::Self()
{
    if (t_pSelfThread)
        return t_pSelfThread;
    qthread_foreign_slot& Slot = t_ForeignSlot;
    if (!Slot.pRecord)
    {
        Slot.pRecord = MakeForeign();
        if (!Slot.pRecord)
        {
            q_DebugMsg("qthread - cannot create the record of a waiting thread\n");
            std::abort();
        }
    }
    t_pSelfThread = Slot.pRecord;
    return t_pSelfThread;
}

// Parks the caller on a waiter list. Entered and left inside the global lock;
// the caller's own level is left while it sleeps.
void qthread_impl::Wait(qthread_list& Waiters, s32 Code)
{
    qthread* pSelf = Self();
    if (pSelf->m_pOwner != &Waiters)
    {
        if (pSelf->m_pOwner)
        {
            pSelf->m_pSys->WaitState.store(QTHREAD_LEAVING);
            pSelf->m_pOwner->Remove(pSelf);
        }
        Waiters.Append(pSelf);
    }
    q_EndAtomic();
    pSelf->Suspend(0, Code);
    q_BeginAtomic();
}

// A waiter that may proceed leaves the waiter list if it is still on it (a
// kill request wakes a thread without taking it off) and rejoins the thread list.
void qthread_impl::LeaveWaiters(qthread_list& Waiters)
{
    qthread* pSelf = t_pSelfThread;
    if (pSelf && pSelf->m_pOwner == &Waiters)
    {
        Waiters.Remove(pSelf);
        if (pSelf->m_bEngine && s_bThreadsStarted)
            s_ThreadList.Append(pSelf);
    }
}

// Wakes the first waiter, first come first served. Runs inside the global
// lock so the record cannot be destroyed between taking it and waking it.
void qthread_impl::WakeOne(qthread_list& Waiters)
{
    qthread* pThread = Waiters.PopHead();
    if (!pThread)
        return;
    if (pThread->m_bEngine && s_bThreadsStarted)
        s_ThreadList.Append(pThread);
    pThread->Resume(0);
}

void* qthread_impl::Trampoline(void* pArg)
{
    qthread* pThread = static_cast<qthread*>(pArg);
    // The creator holds the global lock until the record is listed: taking
    // it here is the "created suspended" gate.
    q_BeginAtomic();
    q_EndAtomic();
    t_pSelfThread = pThread;
    t_pSelfRing = &pThread->m_Ring;

    char Name[16];
    std::strncpy(Name, pThread->m_pName ? pThread->m_pName : "qthread", 15);
    Name[15] = 0;
    pthread_setname_np(pthread_self(), Name);

    // Best effort: a lower priority always works, a higher one needs rights.
    s32 Nice = 0;
    switch (pThread->m_Priority)
    {
    case Q_THREAD_PRIORITY_IDLE: Nice = 19; break;
    case Q_THREAD_PRIORITY_LOWEST: Nice = 10; break;
    case Q_THREAD_PRIORITY_BELOW_NORMAL: Nice = 5; break;
    case Q_THREAD_PRIORITY_ABOVE_NORMAL: Nice = -5; break;
    case Q_THREAD_PRIORITY_HIGHEST: Nice = -10; break;
    case Q_THREAD_PRIORITY_TIME_CRITICAL: Nice = -20; break;
    default: break;
    }
    if (Nice != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), Nice);

    pThread->m_pSys->bStarted.store(1);
    u32 Code = pThread->m_Entry(pThread->m_pParam);
    pThread->Exit(static_cast<s32>(Code));
}

//------------------------------------------------------------------------------

qthread::qthread(foreign_tag)
{
    m_pSys = new (std::nothrow) qthread_sys;
    if (!m_pSys || !qthread_ParkInit(m_pSys))
    {
        q_DebugMsg("qthread - cannot create the parking semaphore of a waiting thread\n");
        std::abort();
    }
    m_pName = "foreign";
    m_bValid = true;
    m_pSys->bAlive.store(1);
}

qthread::qthread(main_tag, u8* pBlock, s32 BlockSize)
{
    m_ID = s_NextThreadID++;
    m_pName = "AppMain";
    m_pScratchBlock = pBlock;
    std::memset(pBlock, static_cast<u8>(m_ID), static_cast<size_t>(BlockSize));
    m_Ring.pData = pBlock;
    m_Ring.Size = q_ScratchRingSize(BlockSize);
    m_Ring.Top = 0;
    m_pSys = new (std::nothrow) qthread_sys;
    if (!m_pSys || !qthread_ParkInit(m_pSys))
    {
        q_DebugMsg("qthread - cannot create the parking semaphore of 'AppMain'\n");
        std::abort();
    }
    m_pSys->Handle = pthread_self();
    m_pSys->bAlive.store(1);
    m_pSys->bStarted.store(1);
    m_bEngine = true;
    m_bValid = true;
}

qthread::qthread(qthread_entry_fn Entry, const char* pName, s32 StackSize, s32 Priority, void* pParam)
{
    m_Entry = Entry;
    m_pParam = pParam;
    m_pName = pName ? pName : "";
    m_Priority = m_Priority2 = Priority;
    m_bEngine = true;

    if (StackSize <= 0)
        StackSize = 4096;
    m_pScratchBlock = static_cast<u8*>(q_malloc(StackSize));
    m_pSys = new (std::nothrow) qthread_sys;
    if (!m_pScratchBlock || !m_pSys)
    {
        q_DebugMsg("qthread::qthread - cannot allocate '%s' (%d bytes of scratch)\n", m_pName, StackSize);
        return;
    }
    m_bOwnBlock = true;

    q_BeginAtomic();
    m_ID = s_NextThreadID++;
    m_Ring.pData = m_pScratchBlock;
    m_Ring.Size = q_ScratchRingSize(StackSize);
    m_Ring.Top = 0;
    std::memset(m_pScratchBlock, static_cast<u8>(m_ID), static_cast<size_t>(StackSize));

    s32 Fail = s_FailNextCreate.exchange(0);
    if ((Fail & qthread_impl::QTHREAD_FAIL_PARK) || !qthread_ParkInit(m_pSys))
    {
        q_EndAtomic();
        q_DebugMsg("qthread::qthread - cannot create the parking semaphore of '%s'\n", m_pName);
        return;
    }

    pthread_attr_t Attr;
    bool bAttr = pthread_attr_init(&Attr) == 0;
    // The asked size (8 KiB for the audio threads) is far too small for our
    // C library and sanitizers: the real stack is the system's default
    // (which also holds the thread's static TLS), at least 256 KiB, and
    // larger only when a caller asks for more.
    size_t Stack = static_cast<size_t>(StackSize);
    if (Stack < static_cast<size_t>(QTHREAD_MIN_STACK))
        Stack = static_cast<size_t>(QTHREAD_MIN_STACK);
    Stack = (Stack + 65535) & ~static_cast<size_t>(65535);
    size_t DefaultStack = 0;
    if (bAttr && pthread_attr_getstacksize(&Attr, &DefaultStack) == 0 && Stack > DefaultStack)
        pthread_attr_setstacksize(&Attr, Stack);
    m_pSys->bAlive.store(1);
    int Err = (Fail & qthread_impl::QTHREAD_FAIL_THREAD)
                  ? EAGAIN
                  : pthread_create(&m_pSys->Handle, bAttr ? &Attr : nullptr, &qthread_impl::Trampoline, this);
    if (bAttr)
        pthread_attr_destroy(&Attr);
    if (Err != 0)
    {
        m_pSys->bAlive.store(0);
        m_pSys->WaitState.store(QTHREAD_EXITED);
        q_EndAtomic();
        q_DebugMsg("qthread::qthread - cannot create thread '%s' (error %d)\n", m_pName, Err);
        return;
    }
    m_pSys->bHasHandle = true;
    m_bValid = true;
    if (s_bThreadsStarted)
        s_ThreadList.Append(this);
    qthread_impl::AllLink(this);
    q_EndAtomic();

    q_DebugMsg("qthread::qthread - initialized '%s', id 0x%x\n", m_pName,
               static_cast<u32>(m_pSys->Handle));
}

qthread::~qthread()
{
    if (m_bEngine && this == s_pMainThread)
        return; // the main record is dropped by the thread system's stop

    if (m_bValid && m_pSys && m_pSys->bHasHandle)
    {
        q_DebugMsg("qthread::~qthread - killing '%s', id 0x%x\n", m_pName,
                   static_cast<u32>(m_pSys->Handle));
        if (pthread_equal(m_pSys->Handle, pthread_self()))
        {
            q_DebugMsg("qthread::~qthread - '%s' cannot destroy itself\n", m_pName);
            std::abort();
        }
        m_pSys->bKill.store(1);
        while (m_pSys->WaitState.load() != QTHREAD_EXITED)
        {
            Resume(0);
            q_DelayThread(1);
        }
        // The thread has left every list; wait until it is fully gone
        // before its record and ring go.
        pthread_join(m_pSys->Handle, nullptr);
        m_pSys->bHasHandle = false;
    }

    q_BeginAtomic();
    if (m_pSys)
        m_pSys->bAlive.store(0);
    if (m_pOwner)
        m_pOwner->Remove(this);
    if (m_bValid && m_bEngine)
        qthread_impl::AllUnlink(this);
    if (m_Ring.pData && m_Ring.pData != m_pScratchBlock)
        q_free(m_Ring.pData);
    m_Ring.pData = nullptr;
    if (m_bOwnBlock)
        q_free(m_pScratchBlock);
    m_pScratchBlock = nullptr;
    q_EndAtomic();
    qthread_impl::DestroyRecordSys(this);
}

s32 qthread::GetWaitState() const { return m_pSys ? m_pSys->WaitState.load() : QTHREAD_EXITED; }

bool qthread::IsKillRequested() const { return m_pSys && m_pSys->bKill.load() != 0; }

void qthread::CheckKill()
{
    if (m_pSys && m_pSys->bKill.load())
        Exit(-1);
}

void qthread::Suspend(u32 /*Flags*/, s32 WaitCode)
{
    CheckKill();
    m_pSys->WaitState.store(WaitCode);
    qthread_ParkWait(m_pSys);
    s32 Expected = WaitCode;
    m_pSys->WaitState.compare_exchange_strong(Expected, QTHREAD_RUNNING);
    CheckKill();
}

void qthread::Resume(u32 /*Flags*/)
{
    // An exited thread stays exited: its destroyer waits for that state.
    s32 State = m_pSys->WaitState.load();
    while (State != QTHREAD_EXITED && !m_pSys->WaitState.compare_exchange_weak(State, QTHREAD_RUNNING))
    {
    }
    qthread_ParkPost(m_pSys);
}

void qthread::Exit(s32 ExitCode)
{
    if (t_pSelfThread != this || !m_bEngine)
    {
        q_DebugMsg("qthread::Exit - '%s' is not the calling engine thread\n", m_pName);
        std::abort();
    }
    q_BeginAtomic();
    if (m_pOwner)
        m_pOwner->Remove(this);
    m_pSys->WaitState.store(QTHREAD_EXITED);
    q_EndAtomic();
    // Destructors run while the thread unwinds; they may still format into
    // the ring (the record outlives the thread), but no longer act as this
    // engine thread.
    t_pSelfThread = nullptr;
    pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(ExitCode)));
}

void qthread::Delay(s32 Milliseconds)
{
    if (Milliseconds <= 0)
        return;
    qthread_SleepMs(Milliseconds);
    CheckKill();
}

void qthread::SetScratchSize(s32 Size)
{
    if (Size <= 0)
        return;
    u8* pNew = static_cast<u8*>(q_malloc(Size));
    if (!pNew)
    {
        q_DebugMsg("qthread::SetScratchSize - cannot allocate %d bytes for '%s'\n", Size, m_pName);
        return;
    }
    if (m_Ring.pData && m_Ring.pData != m_pScratchBlock)
        q_free(m_Ring.pData);
    m_Ring.pData = pNew;
    m_Ring.Size = Size;
    // A top beyond the new ring would let the next temporary run off its end.
    if (m_Ring.Top > Size)
        m_Ring.Top = 0;
}

//------------------------------------------------------------------------------

void q_ThreadInit()
{
    q_BeginAtomic();
    if (s_bThreadsStarted)
    {
        q_EndAtomic();
        return;
    }
    s_ThreadList = qthread_list();
    s_NextThreadID = 1;
    s_bThreadsStarted = true;
    s_pMainThread = qthread_impl::MakeMain(s_MainRecordStorage);
    s_ThreadList.Append(s_pMainThread);
    t_pSelfThread = s_pMainThread;
    t_pSelfRing = &s_pMainThread->GetScratchRing();
    q_EndAtomic();
}

void q_ThreadKill()
{
    q_BeginAtomic();
    if (!s_bThreadsStarted)
    {
        q_EndAtomic();
        return;
    }
    // Every engine thread goes, also those parked in a waiter list. Each is
    // destroyed outside the global lock: it needs the lock to leave.
    for (;;)
    {
        qthread* pVictim = nullptr;
        for (qthread* p = qthread_impl::AllHead(); p; p = qthread_impl::AllNext(p))
        {
            if (p != t_pSelfThread)
            {
                pVictim = p;
                break;
            }
        }
        if (!pVictim)
            break;
        q_EndAtomic();
        delete pVictim;
        q_BeginAtomic();
    }
    while (s_ThreadList.PopHead())
    {
    }
    if (s_pMainThread)
    {
        if (t_pSelfThread == s_pMainThread)
        {
            t_pSelfThread = nullptr;
            t_pSelfRing = nullptr;
        }
        qthread_impl::DestroyRecordSys(s_pMainThread);
        s_pMainThread->~qthread();
        s_pMainThread = nullptr;
    }
    s_bThreadsStarted = false;
    q_EndAtomic();
}

void q_DelayThread(s32 Milliseconds)
{
    if (Milliseconds <= 0)
        return;
    qthread* pSelf = t_pSelfThread;
    if (pSelf && qthread_impl::IsEngine(pSelf))
        pSelf->Delay(Milliseconds);
    else
        qthread_SleepMs(Milliseconds);
}

void q_ExitThread(s32 ExitCode)
{
    qthread* pSelf = t_pSelfThread;
    if (!pSelf || !qthread_impl::IsEngine(pSelf))
    {
        q_DebugMsg("q_ExitThread - not called on an engine thread\n");
        std::abort();
    }
    pSelf->Exit(ExitCode);
}

qthread* q_GetCurrentThread()
{
    qthread* pSelf = t_pSelfThread;
    if (!pSelf || !qthread_impl::IsEngine(pSelf))
        return nullptr;
    return pSelf;
}

s32 q_GetThreadID()
{
    qthread* pSelf = q_GetCurrentThread();
    return pSelf ? pSelf->GetID() : 0;
}

//==============================================================================
// qsema
//==============================================================================

qsema::qsema(s32 Maximum, s32 InitialCount)
{
    if (Maximum < 1)
        Maximum = 1;
    if (InitialCount < 0)
        InitialCount = 0;
    if (InitialCount > Maximum)
        InitialCount = Maximum;
    m_bValid = 1;
    m_Maximum = Maximum;
    m_Count = InitialCount;
}

qsema::~qsema()
{
    if (!m_AcquireWaiters.IsEmpty() || !m_ReleaseWaiters.IsEmpty())
        q_DebugMsg("qsema::~qsema - destroyed while threads wait on it\n");
    m_bValid = 0;
}

s32 qsema::Acquire(u32 Flags)
{
    q_BeginAtomic();
    while (m_Count == 0)
    {
        if (!(Flags & Q_WAIT_BLOCK))
        {
            qthread_impl::LeaveWaiters(m_AcquireWaiters);
            q_EndAtomic();
            return 0;
        }
        qthread_impl::Wait(m_AcquireWaiters, QTHREAD_WAIT_ACQUIRE);
    }
    qthread_impl::LeaveWaiters(m_AcquireWaiters);
    --m_Count;
    qthread_impl::WakeOne(m_ReleaseWaiters);
    q_EndAtomic();
    return 1;
}

s32 qsema::Release(u32 Flags)
{
    q_BeginAtomic();
    while (m_Count >= m_Maximum)
    {
        if (!(Flags & Q_WAIT_BLOCK))
        {
            qthread_impl::LeaveWaiters(m_ReleaseWaiters);
            q_EndAtomic();
            return 0;
        }
        qthread_impl::Wait(m_ReleaseWaiters, QTHREAD_WAIT_RELEASE);
    }
    qthread_impl::LeaveWaiters(m_ReleaseWaiters);
    ++m_Count;
    qthread_impl::WakeOne(m_AcquireWaiters);
    q_EndAtomic();
    return 1;
}

s32 qsema::GetCount() const
{
    q_BeginAtomic();
    s32 Count = m_Count;
    q_EndAtomic();
    return Count;
}

//==============================================================================
// qmutex
//==============================================================================

// One byte per thread whose address names the thread as a qmutex owner.
static thread_local char t_MutexOwnerKey;

qmutex::qmutex() : m_pOwner(nullptr), m_Nesting(0), m_bValid(1), m_Sema(1, 1) {}

qmutex::~qmutex()
{
    if (m_pOwner.load(std::memory_order_relaxed))
        q_DebugMsg("qmutex::~qmutex - destroyed while held\n");
    m_bValid = 0;
}

s32 qmutex::Enter(u32 Flags)
{
    const void* pSelf = &t_MutexOwnerKey;
    if (m_pOwner.load(std::memory_order_relaxed) != pSelf)
    {
        if (!m_Sema.Acquire(Flags))
            return 0;
        m_pOwner.store(pSelf, std::memory_order_relaxed);
    }
    ++m_Nesting;
    return 1;
}

s32 qmutex::Exit(u32 Flags)
{
    const void* pSelf = &t_MutexOwnerKey;
    if (m_pOwner.load(std::memory_order_relaxed) != pSelf || m_Nesting <= 0)
    {
        // Releasing someone else's mutex would let two threads in at once.
        q_DebugMsg("qmutex::Exit - refused: the calling thread does not own the mutex\n");
        return 0;
    }
    if (--m_Nesting == 0)
    {
        m_pOwner.store(nullptr, std::memory_order_relaxed);
        m_Sema.Release(Flags);
    }
    return 1;
}

s32 qmutex::GetNesting() const { return m_Nesting; }
