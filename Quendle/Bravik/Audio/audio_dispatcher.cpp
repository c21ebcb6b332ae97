// The audio dispatcher thread: one lock token in a one-slot queue serialises
// Submit and the dispatcher's steps; a wake message is sent when a submit
// finds the list empty.
#include "Quendle/Bravik/Audio/audio_dispatcher.h"

#include "q_threads.h"

audio_dispatcher g_AudioDispatcher;

namespace
{
// The token carried by the lock queue: any non-null pointer.
s32 s_DispatcherToken;
s32 s_DispatcherWake;
} // namespace

audio_dispatcher::audio_dispatcher() : m_LockQueue(1), m_WakeQueue(1)
{
    m_End.pPrev = m_End.pNext = &m_End;
    m_End.Priority = 3;
}

void audio_dispatcher::Init()
{
    if(m_bInit)
        return;
    m_End.pPrev = m_End.pNext = &m_End;
    m_End.Priority = 3;
    m_pCurrent = nullptr;
    m_Listed = 0;
    m_LockQueue.Send(&s_DispatcherToken, Q_WAIT_BLOCK);
    m_bRunning = 1;
    m_pThread = new qthread(Entry, "audio dispatcher", 8192, Q_THREAD_PRIORITY_HIGHEST, this);
    m_bInit = 1;
}

void audio_dispatcher::Kill()
{
    if(!m_bInit)
        return;
    m_bRunning = 0;
    delete m_pThread; // ends at its next wait
    m_pThread = nullptr;
    m_LockQueue.Recv(0, nullptr);
    m_bInit = 0;
}

void audio_dispatcher::Submit(audio_request* pRequest)
{
    m_LockQueue.Recv(Q_WAIT_BLOCK, nullptr);
    pRequest->State = audio_request::PENDING;
    pRequest->Sequence = m_NextSequence++;
    audio_request* p = m_End.pNext;
    while(p != &m_End && p->Priority <= pRequest->Priority)
        p = p->pNext;
    pRequest->pNext = p;
    pRequest->pPrev = p->pPrev;
    p->pPrev->pNext = pRequest;
    p->pPrev = pRequest;
    if(++m_Listed == 1)
        m_WakeQueue.Send(&s_DispatcherWake, 0);
    m_LockQueue.Send(&s_DispatcherToken, Q_WAIT_BLOCK);
}

void audio_dispatcher::Step()
{
    m_WakeQueue.Recv(Q_WAIT_BLOCK, nullptr);
    m_LockQueue.Recv(Q_WAIT_BLOCK, nullptr);
    if(m_pCurrent)
    {
        audio_request* r = m_pCurrent;
        r->pPrev->pNext = r->pNext;
        r->pNext->pPrev = r->pPrev;
        r->pPrev = r->pNext = nullptr;
        r->State = audio_request::DONE;
        m_Listed--;
        m_pCurrent = nullptr;
        if(r->Callback)
            r->Callback(r);
    }
    if(m_End.pNext != &m_End)
    {
        m_pCurrent = m_End.pNext;
        if(m_pCurrent->State == audio_request::PENDING)
            m_pCurrent->State = audio_request::IN_PROGRESS;
    }
    m_LockQueue.Send(&s_DispatcherToken, Q_WAIT_BLOCK);
}

u32 audio_dispatcher::Entry(void* pParam)
{
    audio_dispatcher* d = (audio_dispatcher*)pParam;
    for(;;)
        d->Step();
    return 0;
}
