// Details shared by the thread system's files (q_threads.cpp, q_mqueue.cpp):
// the waiting protocol on waiter lists. All of it runs inside the global lock.
#pragma once

#include "q_threads.h"

struct qthread_impl
{
    // The calling thread's record: its engine record, or one adopted for a
    // thread the engine did not make.
    static qthread* Self();
    // Parks the caller on Waiters with the wait code; entered and left inside
    // the global lock, whose own level is left while the caller sleeps.
    static void Wait(qthread_list& Waiters, s32 Code);
    // Takes the caller off Waiters when it is still there (before it proceeds
    // or gives up).
    static void LeaveWaiters(qthread_list& Waiters);
    // Wakes the first waiter of the list, first come first served.
    static void WakeOne(qthread_list& Waiters);

    // Fault injection for tests: the next thread creation fails at the
    // system thread (QTHREAD_FAIL_THREAD) or at its parking semaphore
    // (QTHREAD_FAIL_PARK). Cleared by the creation it fails.
    enum
    {
        QTHREAD_FAIL_THREAD = 1,
        QTHREAD_FAIL_PARK = 2,
    };
    static void FailNextCreate(s32 What);

    static void* Trampoline(void* pArg);
    static qthread* MakeForeign();
    static qthread* MakeMain(void* pStorage);
    static void DestroyRecordSys(qthread* p);
    static void AllLink(qthread* p);
    static void AllUnlink(qthread* p);
    static qthread* AllHead();
    static qthread* AllNext(qthread* p);
    static qthread_list* Owner(qthread* p);
    static bool IsEngine(qthread* p);
};
