/*
 * Tests engine threads and the primitives they wait on: semaphores, recursive mutexes and the
 * atomic and stdio locks. Entry functions run on engine threads and report through probe structs
 * whose atomics the test polls before it acts, mostly so that a thread is known to be running,
 * parked or finished first. Deleting a qthread asks it to stop and waits for it; the thread ends
 * at a kill checkpoint such as a positive delay or the wake from a wait. Plain std::thread workers
 * stand for threads the engine did not create. The tests need the library initialized, so the one
 * that stops it starts it again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <vector>

#include "q_debug_capture.h"
#include "q_memory.h"
#include "q_mqueue.h"
#include "q_threads.h"
#include "q_threads_local.h"

namespace
{
using threads_clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time can't distort the result; part
// milliseconds are dropped.
s64 threads_MsSince(threads_clock::time_point Start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(threads_clock::now() - Start).count();
}

// Waits (politely) until Pred holds or about 10 s pass.
template <class PRED>
bool threads_WaitFor(PRED Pred)
{
    for (int i = 0; i < 10000; ++i)
    {
        if (Pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, because the condition may have come true during the final sleep.
    return Pred();
}

// What an engine thread saw of itself.
struct thread_probe
{
    std::atomic<s32> bDone{0};
    s32 ID = 0;
    s32 RingSize = 0;
    u8 FirstRingByte = 0;
    bool bRingIsOwn = false;
    qthread* pSelf = nullptr;
    char Name[32] = {};
    bool bDeepStackOk = false;
};

u32 threads_ProbeEntry(void* pParam)
{
    thread_probe* p = static_cast<thread_probe*>(pParam);
    p->pSelf = q_GetCurrentThread();
    p->ID = q_GetThreadID();
    q_scratch_ring* pRing = q_GetScratchRing();
    p->RingSize = pRing->Size;
    // Read before this function formats anything, while the byte still has the value the ring was
    // created with.
    p->FirstRingByte = pRing->pData[0];
    p->bRingIsOwn = p->pSelf && pRing == &p->pSelf->GetScratchRing();
    pthread_getname_np(pthread_self(), p->Name, sizeof(p->Name));
    // A small asked stack still runs on a real one of at least 256 KiB.
    volatile u8 Deep[128 * 1024];
    // One write per 4096 bytes, 32 in all, reaches through the 128 KiB array; volatile keeps the
    // writes from being removed. On a stack of the 8192 bytes asked for, this would run off the
    // end.
    for (size_t i = 0; i < sizeof(Deep); i += 4096)
        Deep[i] = static_cast<u8>(i);
    p->bDeepStackOk = Deep[4096] == static_cast<u8>(4096);
    // Must stay last: it publishes the fields above and frees the test to check them.
    p->bDone.store(1);
    return 0;
}

// Has no exit of its own: the kill check inside q_DelayThread ends it. The counter belongs to the
// test and must outlive the thread.
u32 threads_DelayLoop(void* pParam)
{
    std::atomic<s32>* pTicks = static_cast<std::atomic<s32>*>(pParam);
    for (;;)
    {
        pTicks->fetch_add(1);
        q_DelayThread(10);
    }
}
} // namespace

TEST(qthread, MainThreadIsRegisteredAsAppMain)
{
    qthread* pMain = q_GetCurrentThread();
    ASSERT_NE(pMain, nullptr);
    EXPECT_STREQ(pMain->GetName(), "AppMain");
    EXPECT_EQ(q_GetThreadID(), 1);
    q_scratch_ring* pRing = q_GetScratchRing();
    EXPECT_EQ(pRing, &pMain->GetScratchRing());
    // The default ring size, which the ring size rule gives for a block of 20480 bytes: 20480 -
    // 1024.
    EXPECT_EQ(pRing->Size, 19456);
}

TEST(qthread, EngineThreadGetsIdRingNameAndRealStack)
{
    debug_capture Capture;
    thread_probe Probe;
    qthread* pThread = new qthread(&threads_ProbeEntry, "AudioMgr PeriodicUpdate", 8192,
                                   Q_THREAD_PRIORITY_ABOVE_NORMAL, &Probe);
    ASSERT_TRUE(pThread->IsValid());
    ASSERT_TRUE(threads_WaitFor([&] { return Probe.bDone.load() != 0; }));
    EXPECT_EQ(Probe.pSelf, pThread);
    EXPECT_EQ(Probe.ID, pThread->GetID());
    // Id 1 belongs to the main thread.
    EXPECT_GE(Probe.ID, 2);
    // 1024 bytes of the requested 8192 are held back, which leaves 7168 for the ring.
    EXPECT_EQ(Probe.RingSize, 8192 - 1024);
    EXPECT_EQ(Probe.FirstRingByte, static_cast<u8>(Probe.ID)); // block filled with the id
    EXPECT_TRUE(Probe.bRingIsOwn);
    // Linux thread names have room for 16 bytes with the zero, so the system sees a shorter name
    // than the engine's own messages print.
    EXPECT_STREQ(Probe.Name, "AudioMgr Period"); // cut to 15 characters
    EXPECT_TRUE(Probe.bDeepStackOk);
    // The message about killing comes from the destructor, so the delete has to precede the check
    // for it.
    delete pThread;
    EXPECT_TRUE(Capture.Contains("qthread::qthread - initialized 'AudioMgr PeriodicUpdate', id 0x"));
    EXPECT_TRUE(Capture.Contains("qthread::~qthread - killing 'AudioMgr PeriodicUpdate', id 0x"));
}

// Above 1024 the ring is the size less 1024, so 1025 leaves 1. From 1024 down that would leave
// nothing, and half the size is used instead: 1024 gives 512 and 100 gives 50.
TEST(qthread, RingSizeRule)
{
    EXPECT_EQ(q_ScratchRingSize(20480), 19456);
    EXPECT_EQ(q_ScratchRingSize(1025), 1);
    EXPECT_EQ(q_ScratchRingSize(1024), 512);
    EXPECT_EQ(q_ScratchRingSize(100), 50);
}

TEST(qthread, OtherThreadsGetTheirOwnRingAndNoEngineIdentity)
{
    q_scratch_ring* pMainRing = q_GetScratchRing();
    q_scratch_ring* pRings[2] = {};
    qthread* pCurrent[2] = {};
    // Starts at -1 so that the 0 expected later must have been written by the worker.
    s32 IDs[2] = {-1, -1};
    std::thread Workers[2];
    for (int i = 0; i < 2; ++i)
        Workers[i] = std::thread([&, i] {
            // Each worker writes its own array slots, with i captured by value, and the joins come
            // before the slots are read, so no lock is needed.
            pRings[i] = q_GetScratchRing();
            pRings[i]->pData[pRings[i]->Size - 1] = 1; // the whole ring is usable
            EXPECT_EQ(q_GetScratchRing(), pRings[i]);
            pCurrent[i] = q_GetCurrentThread();
            IDs[i] = q_GetThreadID();
        });
    for (std::thread& t : Workers)
        t.join();
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE(pRings[i], nullptr);
        EXPECT_EQ(pRings[i]->Size, 19456);
        EXPECT_NE(pRings[i], pMainRing);
        EXPECT_EQ(pCurrent[i], nullptr);
        EXPECT_EQ(IDs[i], 0);
    }
}

TEST(qthread, DestroyingALoopingThreadEndsWithinAboutOneDelay)
{
    std::atomic<s32> Ticks{0};
    qthread* pThread = new qthread(&threads_DelayLoop, "looper", 16384, Q_THREAD_PRIORITY_NORMAL, &Ticks);
    ASSERT_TRUE(pThread->IsValid());
    // Two ticks prove that the thread has come through at least one full delay and is really
    // looping when it is destroyed.
    ASSERT_TRUE(threads_WaitFor([&] { return Ticks.load() >= 2; }));
    auto Start = threads_clock::now();
    delete pThread;
    EXPECT_LT(threads_MsSince(Start), 400); // one 10 ms delay, with room for loaded sanitizer runs
    // The 30 ms that follow cover about three 10 ms periods, in which a surviving thread would
    // have raised the count.
    s32 After = Ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Ticks.load(), After); // really gone
}

namespace
{
// The value tells how far the thread got: 0 not past the zero and negative delays, 1 past them, 2
// past the positive delay too.
struct zero_delay_probe
{
    std::atomic<s32> bSurvivedZeroDelay{0};
};

u32 threads_ZeroDelayEntry(void* pParam)
{
    zero_delay_probe* p = static_cast<zero_delay_probe*>(pParam);
    qthread* pSelf = q_GetCurrentThread();
    // Waits with the standard sleep, which has no kill check, until the destructor has made its
    // request. From then on, the first checkpoint reached ends the thread.
    while (!pSelf->IsKillRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    q_DelayThread(0); // no kill check here
    q_DelayThread(-5);
    p->bSurvivedZeroDelay.store(1);
    q_DelayThread(1); // the checkpoint
    // Reached only if the positive delay failed to end the thread.
    p->bSurvivedZeroDelay.store(2);
    return 0;
}
} // namespace

TEST(qthread, ZeroDelayIsNotAKillCheckpoint)
{
    zero_delay_probe Probe;
    qthread* pThread = new qthread(&threads_ZeroDelayEntry, "zero", 4096, Q_THREAD_PRIORITY_NORMAL, &Probe);
    ASSERT_TRUE(pThread->IsValid());
    // Returns after the thread has ended, so the value read next is final.
    delete pThread;
    EXPECT_EQ(Probe.bSurvivedZeroDelay.load(), 1);
}

namespace
{
u32 threads_ReturnEntry(void*) { return 3; }
} // namespace

TEST(qthread, ThreadThatReturnsIsDestroyedWithoutWaiting)
{
    qthread* pThread = new qthread(&threads_ReturnEntry, "short", 4096, Q_THREAD_PRIORITY_BELOW_NORMAL, nullptr);
    ASSERT_TRUE(pThread->IsValid());
    // The exited state must be seen first; otherwise the delete could meet a thread still on its
    // way out and test the killing path instead.
    ASSERT_TRUE(threads_WaitFor([&] { return pThread->GetWaitState() == QTHREAD_EXITED; }));
    delete pThread;
}

TEST(qthread, CreationFailuresAreReported)
{
    struct row
    {
        // Labels the row in a failure report; the thread itself is named 'broken' in both rows.
        const char* pName;
        s32 Fault;
        const char* pMessage;
    };
    const row Rows[] = {
        {"system thread", qthread_impl::QTHREAD_FAIL_THREAD, "qthread::qthread - cannot create thread 'broken'"},
        {"parking semaphore", qthread_impl::QTHREAD_FAIL_PARK,
         "qthread::qthread - cannot create the parking semaphore of 'broken'"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        debug_capture Capture;
        std::atomic<s32> Ticks{0};
        // Arms the fault for the next thread created, so no other thread may be created between
        // this line and the constructor.
        qthread_impl::FailNextCreate(r.Fault);
        qthread* pThread = new qthread(&threads_DelayLoop, "broken", 8192, Q_THREAD_PRIORITY_NORMAL, &Ticks);
        // A failed start still leaves an object that can be asked for its state and has to be
        // deleted.
        EXPECT_FALSE(pThread->IsValid());
        EXPECT_TRUE(Capture.Contains(r.pMessage)) << Capture.Get();
        EXPECT_FALSE(Capture.Contains("initialized 'broken'"));
        delete pThread; // must not wait for a thread that never ran
        EXPECT_EQ(Ticks.load(), 0);
    }
}

namespace
{
// bPassed becomes 1 only if Acquire returns to the entry function, so 0 after the delete means
// that the thread ended inside the wait.
struct sema_waiter
{
    qsema* pSema;
    std::atomic<s32> bPassed{0};
};

u32 threads_AcquireEntry(void* pParam)
{
    sema_waiter* p = static_cast<sema_waiter*>(pParam);
    p->pSema->Acquire(Q_WAIT_BLOCK);
    p->bPassed.store(1);
    return 0;
}
} // namespace

TEST(qthread, ThreadWaitingOnASemaphoreIsKilledAtItsWake)
{
    qsema Sema(1, 0);
    sema_waiter Waiter{&Sema};
    qthread* pThread = new qthread(&threads_AcquireEntry, "waiter", 8192, Q_THREAD_PRIORITY_NORMAL, &Waiter);
    // Waits until the thread is parked on the semaphore, so that the kill has to wake a waiter
    // instead of catching the thread before its Acquire.
    ASSERT_TRUE(threads_WaitFor([&] { return pThread->GetWaitState() == QTHREAD_WAIT_ACQUIRE; }));
    delete pThread;
    EXPECT_EQ(Waiter.bPassed.load(), 0);
    // The killed waiter left the semaphore's list: a release now stays put.
    EXPECT_EQ(Sema.Release(0), 1);
    // Had the dead thread stayed on the list, the release would have been handed to it and the
    // count would be 0.
    EXPECT_EQ(Sema.GetCount(), 1);
}

TEST(qthread, LibraryStopDestroysRunningAndWaitingThreads)
{
    qsema Sema(1, 0);
    sema_waiter Waiter{&Sema};
    std::atomic<s32> Ticks{0};
    // q_Kill deletes these records itself.
    qthread* pWaiting = new qthread(&threads_AcquireEntry, "parked", 8192, Q_THREAD_PRIORITY_NORMAL, &Waiter);
    qthread* pLooping = new qthread(&threads_DelayLoop, "looping", 8192, Q_THREAD_PRIORITY_NORMAL, &Ticks);
    ASSERT_TRUE(pLooping->IsValid());
    ASSERT_TRUE(threads_WaitFor([&] { return pWaiting->GetWaitState() == QTHREAD_WAIT_ACQUIRE; }));
    ASSERT_TRUE(threads_WaitFor([&] { return Ticks.load() > 0; }));

    ASSERT_EQ(q_IsInitialized(), 1);
    // Destroys both threads, so the test must not delete the two pointers or use them afterwards.
    q_Kill();
    EXPECT_EQ(q_IsInitialized(), 0);
    s32 After = Ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Ticks.load(), After);
    EXPECT_EQ(Waiter.bPassed.load(), 0);
    // Later tests rely on a running library; this also registers the calling thread as id 1 again.
    q_Init();
    EXPECT_EQ(q_GetThreadID(), 1);
}

TEST(qthread, SetScratchSizeReplacesTheRing)
{
    thread_probe Probe;
    qthread* pThread = new qthread(&threads_ProbeEntry, "resize", 4096, Q_THREAD_PRIORITY_NORMAL, &Probe);
    ASSERT_TRUE(threads_WaitFor([&] { return Probe.bDone.load() != 0; }));
    // bDone is not enough here, as the thread still runs for a moment after storing it, and its
    // ring must not be replaced under it.
    ASSERT_TRUE(threads_WaitFor([&] { return pThread->GetWaitState() == QTHREAD_EXITED; }));
    pThread->SetScratchSize(65536);
    // The size is taken as given, without the 1024 bytes that creation holds back; the write to
    // index 65535 then touches the last byte.
    EXPECT_EQ(pThread->GetScratchRing().Size, 65536);
    pThread->GetScratchRing().pData[65535] = 1;
    pThread->SetScratchSize(1000); // a second resize frees the first
    EXPECT_EQ(pThread->GetScratchRing().Size, 1000);
    delete pThread; // frees the ring and the scratch block (checked by the leak checker)
}

//------------------------------------------------------------------------------

TEST(qsema, NonBlockingCallsFailAtTheLimits)
{
    qsema Sema(2, 2);
    // The semaphore starts full at 2 of 2, so a release without waiting is refused and the count
    // stays.
    EXPECT_EQ(Sema.Release(0), 0);
    EXPECT_EQ(Sema.GetCount(), 2);
    EXPECT_EQ(Sema.Acquire(0), 1);
    EXPECT_EQ(Sema.Acquire(0), 1);
    EXPECT_EQ(Sema.Acquire(0), 0);
    EXPECT_EQ(Sema.GetCount(), 0);
    EXPECT_EQ(Sema.Release(0), 1);
    EXPECT_EQ(Sema.GetCount(), 1);
}

TEST(qsema, BlockingReleaseAtTheMaximumWaitsForAnAcquire)
{
    qsema Sema(2, 2);
    std::atomic<s32> bReleased{0};
    std::thread Releaser([&] {
        EXPECT_EQ(Sema.Release(Q_WAIT_BLOCK), 1);
        bReleased.store(1);
    });
    // Gives the other thread time to reach its wait; a release that failed to block would have set
    // the flag by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(bReleased.load(), 0);
    EXPECT_EQ(Sema.Acquire(Q_WAIT_BLOCK), 1);
    Releaser.join();
    EXPECT_EQ(bReleased.load(), 1);
    // The acquire takes the count from 2 to 1, and the waiting release brings it back to 2.
    EXPECT_EQ(Sema.GetCount(), 2);
}

TEST(qsema, BlockingAcquireAtZeroWaitsForARelease)
{
    qsema Sema(1, 0);
    std::atomic<s32> bAcquired{0};
    std::thread Acquirer([&] {
        EXPECT_EQ(Sema.Acquire(Q_WAIT_BLOCK), 1);
        bAcquired.store(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(bAcquired.load(), 0);
    EXPECT_EQ(Sema.Release(Q_WAIT_BLOCK), 1);
    Acquirer.join();
    EXPECT_EQ(bAcquired.load(), 1);
    // The one released unit went to the waiting acquirer, so nothing is left to count.
    EXPECT_EQ(Sema.GetCount(), 0);
}

TEST(qmutex, RecursiveEntryIsReleasedAfterTheLastExit)
{
    qmutex Mutex;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Mutex.Enter(Q_WAIT_BLOCK), 1);
    EXPECT_EQ(Mutex.GetNesting(), 3);

    // Tries the mutex from a second thread, because this one owns it and would simply nest deeper.
    // The helper undoes a successful entry and is joined before Got is read.
    auto OtherCanEnter = [&] {
        s32 Got = 0;
        std::thread Other([&] {
            Got = Mutex.Enter(0);
            if (Got)
                Mutex.Exit(0);
        });
        Other.join();
        return Got;
    };
    // Two exits take the nesting from 3 to 2 and then 1, and the mutex stays closed to others at
    // both levels.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Mutex.Exit(Q_WAIT_BLOCK), 1);
        EXPECT_EQ(OtherCanEnter(), 0);
    }
    EXPECT_EQ(Mutex.Exit(Q_WAIT_BLOCK), 1);
    EXPECT_EQ(OtherCanEnter(), 1);
}

TEST(qmutex, ExitByANonOwnerIsRefused)
{
    qmutex Mutex;
    ASSERT_EQ(Mutex.Enter(Q_WAIT_BLOCK), 1);
    debug_capture Capture;
    // Both start at -1, a value neither call is expected to return, so the zeros checked below
    // come from the calls.
    s32 OtherExit = -1, OtherEnter = -1;
    std::thread Other([&] {
        OtherExit = Mutex.Exit(Q_WAIT_BLOCK);
        OtherEnter = Mutex.Enter(0);
    });
    Other.join();
    EXPECT_EQ(OtherExit, 0);
    EXPECT_EQ(OtherEnter, 0); // still held by this thread
    EXPECT_TRUE(Capture.Contains("qmutex::Exit - refused"));
    // The refused exit must not have lowered the owner's nesting.
    EXPECT_EQ(Mutex.GetNesting(), 1);
    EXPECT_EQ(Mutex.Exit(Q_WAIT_BLOCK), 1);
    EXPECT_EQ(Mutex.Exit(Q_WAIT_BLOCK), 0); // unowned now
}

TEST(q_BeginAtomic, NestsAndCountsDepth)
{
    EXPECT_EQ(q_GetAtomicDepth(), 0);
    {
        // Holds one level until the block ends; the explicit begin and end inside it take the
        // depth to 2 and back to 1.
        qatomic_scope Outer;
        q_BeginAtomic();
        EXPECT_EQ(q_GetAtomicDepth(), 2);
        q_EndAtomic();
        EXPECT_EQ(q_GetAtomicDepth(), 1);
    }
    EXPECT_EQ(q_GetAtomicDepth(), 0);
    // The stdio lock is recursive as well.
    q_BeginStdio();
    // With a lock that was not recursive, this second entry by the same thread would hang.
    q_BeginStdio();
    q_EndStdio();
    q_EndStdio();
}

namespace
{
struct suspend_probe
{
    std::atomic<s32> Stage{0};
};

u32 threads_SuspendEntry(void* pParam)
{
    suspend_probe* p = static_cast<suspend_probe*>(pParam);
    p->Stage.store(1);
    // Parks the thread until it is resumed; meanwhile the code 42 is what GetWaitState shows to
    // others.
    q_GetCurrentThread()->Suspend(0, 42); // a caller's own wait code
    p->Stage.store(2);
    // Ends the thread from inside the entry function and does not come back, which is why no
    // return value follows.
    q_ExitThread(5);
}
} // namespace

TEST(qthread, SuspendWithOwnCodeUntilResumedThenExit)
{
    suspend_probe Probe;
    qthread* pThread = new qthread(&threads_SuspendEntry, "suspender", 8192, Q_THREAD_PRIORITY_NORMAL, &Probe);
    // Waits for the code, not for stage 1, which is set before the suspend: a resume sent that
    // early could arrive before there is anything to wake.
    ASSERT_TRUE(threads_WaitFor([&] { return pThread->GetWaitState() == 42; }));
    EXPECT_EQ(Probe.Stage.load(), 1);
    pThread->Resume(0);
    ASSERT_TRUE(threads_WaitFor([&] { return pThread->GetWaitState() == QTHREAD_EXITED; }));
    EXPECT_EQ(Probe.Stage.load(), 2);
    delete pThread;
}
