// Stress runs of the thread primitives; the test command also runs these
// under ThreadSanitizer (gtest filter *Stress*).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "q_debug_capture.h"
#include "q_mqueue.h"
#include "q_threads.h"

namespace
{
constexpr int STRESS_PRODUCERS = 4;
constexpr int STRESS_CONSUMERS = 3;
constexpr int STRESS_PER_PRODUCER = 1500;

struct stress_queue_run
{
    qmqueue Queue{4};
    std::atomic<s64> Sum{0};
    std::atomic<s32> Received{0};
    std::atomic<s32> NextProducer{0};
    std::atomic<s32> ProducersDone{0};
    std::atomic<s32> ConsumersDone{0};
    // One slot per message: each must arrive exactly once.
    std::atomic<u8> Seen[STRESS_PRODUCERS * STRESS_PER_PRODUCER] = {};
};

// Messages are 1-based indices disguised as pointers; 0 would read as "none".
void* stress_Encode(s32 Index) { return reinterpret_cast<void*>(static_cast<intptr_t>(Index + 1)); }
s32 stress_Decode(void* p) { return static_cast<s32>(reinterpret_cast<intptr_t>(p)) - 1; }

void stress_Produce(stress_queue_run* pRun)
{
    s32 Producer = pRun->NextProducer.fetch_add(1);
    for (s32 i = 0; i < STRESS_PER_PRODUCER; ++i)
    {
        s32 Index = Producer * STRESS_PER_PRODUCER + i;
        // Every third message goes to the front; every fifth tries without
        // blocking first and falls back to a blocking send.
        u32 Flags = (i % 3 == 0) ? Q_SEND_FRONT : 0;
        if (i % 5 == 0 && pRun->Queue.Send(stress_Encode(Index), Flags))
            continue;
        pRun->Queue.Send(stress_Encode(Index), Flags | Q_WAIT_BLOCK);
    }
    pRun->ProducersDone.fetch_add(1);
}

u32 stress_ProducerEntry(void* pParam)
{
    stress_Produce(static_cast<stress_queue_run*>(pParam));
    return 0;
}

u32 stress_ConsumerEntry(void* pParam)
{
    stress_queue_run* pRun = static_cast<stress_queue_run*>(pParam);
    for (;;)
    {
        void* p = pRun->Queue.Recv(Q_WAIT_BLOCK);
        s32 Index = stress_Decode(p);
        if (Index < 0)
            break; // the stop message
        pRun->Seen[Index].fetch_add(1);
        pRun->Sum.fetch_add(Index);
        pRun->Received.fetch_add(1);
    }
    pRun->ConsumersDone.fetch_add(1);
    return 0;
}

bool stress_WaitFor(const std::atomic<s32>& Value, s32 Target)
{
    for (int i = 0; i < 60000 && Value.load() < Target; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Value.load() >= Target;
}
} // namespace

TEST(QThreadsStress, QueueDeliversEveryMessageOnceWithFrontSends)
{
    debug_capture Quiet; // thread start and stop messages
    stress_queue_run Run;
    std::vector<qthread*> Threads;
    for (int i = 0; i < STRESS_CONSUMERS; ++i)
        Threads.push_back(new qthread(&stress_ConsumerEntry, "consumer", 16384, Q_THREAD_PRIORITY_NORMAL, &Run));
    // Half the producers are engine threads, half are threads the engine did not make.
    std::vector<std::thread> Foreign;
    for (int i = 0; i < STRESS_PRODUCERS; ++i)
    {
        if (i % 2)
            Foreign.emplace_back(&stress_Produce, &Run);
        else
            Threads.push_back(new qthread(&stress_ProducerEntry, "producer", 16384, Q_THREAD_PRIORITY_NORMAL, &Run));
    }
    for (qthread* p : Threads)
        ASSERT_TRUE(p->IsValid());
    for (std::thread& t : Foreign)
        t.join();
    ASSERT_TRUE(stress_WaitFor(Run.ProducersDone, STRESS_PRODUCERS));
    for (int i = 0; i < STRESS_CONSUMERS; ++i)
        Run.Queue.Send(stress_Encode(-1), Q_WAIT_BLOCK);
    ASSERT_TRUE(stress_WaitFor(Run.ConsumersDone, STRESS_CONSUMERS));
    for (qthread* p : Threads)
        delete p;

    const s32 Total = STRESS_PRODUCERS * STRESS_PER_PRODUCER;
    EXPECT_EQ(Run.Received.load(), Total);
    EXPECT_EQ(Run.Sum.load(), static_cast<s64>(Total) * (Total - 1) / 2);
    s32 Wrong = 0;
    for (const std::atomic<u8>& s : Run.Seen)
        Wrong += s.load() != 1;
    EXPECT_EQ(Wrong, 0);
    EXPECT_TRUE(Run.Queue.IsEmpty());
}

namespace
{
constexpr int STRESS_SEMA_RELEASERS = 3;
constexpr int STRESS_SEMA_RELEASES = 1000; // per releaser
constexpr int STRESS_SEMA_ACQUIRERS = 2;
// The semaphore starts at its maximum of 2, so the acquirers take two more
// than were released and it ends at 0.
constexpr int STRESS_SEMA_ACQUIRES = (STRESS_SEMA_RELEASERS * STRESS_SEMA_RELEASES + 2) / STRESS_SEMA_ACQUIRERS;

struct stress_sema_run
{
    qsema Sema{2, 2}; // starts at the maximum: the first releases must wait
    std::atomic<s32> Done{0};
};

void stress_SemaRelease(stress_sema_run* pRun)
{
    for (int i = 0; i < STRESS_SEMA_RELEASES; ++i)
    {
        // Some try without waiting first; at the maximum that is refused.
        if (i % 7 == 0 && pRun->Sema.Release(0))
            continue;
        pRun->Sema.Release(Q_WAIT_BLOCK);
    }
    pRun->Done.fetch_add(1);
}

u32 stress_SemaReleaseEntry(void* pParam)
{
    stress_SemaRelease(static_cast<stress_sema_run*>(pParam));
    return 0;
}

u32 stress_SemaAcquireEntry(void* pParam)
{
    stress_sema_run* pRun = static_cast<stress_sema_run*>(pParam);
    for (int i = 0; i < STRESS_SEMA_ACQUIRES; ++i)
        pRun->Sema.Acquire(Q_WAIT_BLOCK);
    pRun->Done.fetch_add(1);
    return 0;
}
} // namespace

TEST(QThreadsStress, SemaphoreBlockingReleasesAtTheMaximumAllComplete)
{
    debug_capture Quiet; // thread start and stop messages
    static_assert((STRESS_SEMA_RELEASERS * STRESS_SEMA_RELEASES + 2) % STRESS_SEMA_ACQUIRERS == 0);
    stress_sema_run Run;
    std::vector<qthread*> Threads;
    for (int i = 0; i < STRESS_SEMA_ACQUIRERS; ++i)
        Threads.push_back(new qthread(&stress_SemaAcquireEntry, "acquire", 8192, Q_THREAD_PRIORITY_NORMAL, &Run));
    for (int i = 0; i < STRESS_SEMA_RELEASERS - 1; ++i)
        Threads.push_back(new qthread(&stress_SemaReleaseEntry, "release", 8192, Q_THREAD_PRIORITY_NORMAL, &Run));
    std::thread Foreign(&stress_SemaRelease, &Run);
    Foreign.join();
    ASSERT_TRUE(stress_WaitFor(Run.Done, STRESS_SEMA_ACQUIRERS + STRESS_SEMA_RELEASERS));
    for (qthread* p : Threads)
        delete p;
    EXPECT_EQ(Run.Sema.GetCount(), 0);
    EXPECT_EQ(Run.Sema.Acquire(0), 0);
}

namespace
{
struct stress_mutex_run
{
    qmutex Mutex;
    s64 Counter = 0; // plain: only the mutex protects it
    std::atomic<s32> Done{0};
};

void stress_MutexWork(stress_mutex_run* pRun)
{
    for (int i = 0; i < 2000; ++i)
    {
        pRun->Mutex.Enter(Q_WAIT_BLOCK);
        pRun->Mutex.Enter(Q_WAIT_BLOCK); // recursive
        ++pRun->Counter;
        pRun->Mutex.Exit(Q_WAIT_BLOCK);
        ++pRun->Counter;
        pRun->Mutex.Exit(Q_WAIT_BLOCK);
    }
    pRun->Done.fetch_add(1);
}

u32 stress_MutexEntry(void* pParam)
{
    stress_MutexWork(static_cast<stress_mutex_run*>(pParam));
    return 0;
}
} // namespace

TEST(QThreadsStress, RecursiveMutexExcludesOtherThreads)
{
    debug_capture Quiet; // thread start and stop messages
    stress_mutex_run Run;
    std::vector<qthread*> Threads;
    for (int i = 0; i < 3; ++i)
        Threads.push_back(new qthread(&stress_MutexEntry, "mutex", 8192, Q_THREAD_PRIORITY_NORMAL, &Run));
    std::thread Foreign(&stress_MutexWork, &Run);
    Foreign.join();
    ASSERT_TRUE(stress_WaitFor(Run.Done, 4));
    for (qthread* p : Threads)
        delete p;
    Run.Mutex.Enter(Q_WAIT_BLOCK);
    EXPECT_EQ(Run.Counter, 4 * 2000 * 2);
    Run.Mutex.Exit(Q_WAIT_BLOCK);
}

namespace
{
struct stress_kill_run
{
    qmqueue Queue{2};
    qsema Sema{1, 0};
    std::atomic<s32> Handled{0};
    std::atomic<s32> Started{0};
};

// Blocks in receives, acquires and delays: every one is a kill checkpoint.
u32 stress_KillEntry(void* pParam)
{
    stress_kill_run* pRun = static_cast<stress_kill_run*>(pParam);
    pRun->Started.fetch_add(1);
    for (int i = 0;; ++i)
    {
        if (i % 3 == 0)
            pRun->Sema.Acquire(Q_WAIT_BLOCK);
        else if (pRun->Queue.Recv(Q_WAIT_BLOCK))
            pRun->Handled.fetch_add(1);
        q_DelayThread(i % 2);
    }
}
} // namespace

TEST(QThreadsStress, ThreadsAreKilledAtTheirNextCheckpointWhileOthersSend)
{
    debug_capture Quiet; // thread start and stop messages
    stress_kill_run Run;
    static char s_Token;
    for (int Round = 0; Round < 40; ++Round)
    {
        std::vector<qthread*> Threads;
        for (int i = 0; i < 3; ++i)
            Threads.push_back(new qthread(&stress_KillEntry, "killme", 8192, Q_THREAD_PRIORITY_NORMAL, &Run));
        std::atomic<bool> bStop{false};
        std::thread Sender([&] {
            while (!bStop.load())
            {
                Run.Queue.Send(&s_Token, 0);
                Run.Sema.Release(0);
                std::this_thread::yield();
            }
        });
        ASSERT_TRUE(stress_WaitFor(Run.Started, 3 * (Round + 1)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Each destructor returns only after its thread has left every list.
        for (qthread* p : Threads)
            delete p;
        bStop.store(true);
        Sender.join();
    }
    // Nothing is left waiting on the objects: non-blocking calls still work.
    while (Run.Queue.Recv(0))
    {
    }
    EXPECT_EQ(Run.Queue.Send(&s_Token, 0), 1);
    EXPECT_GT(Run.Handled.load(), 0);
}
