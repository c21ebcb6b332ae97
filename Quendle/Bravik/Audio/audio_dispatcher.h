// The audio dispatcher: a thread ("audio dispatcher") serving a
// priority-ordered list of audio requests. Started by audio_mgr::Init and
// never stopped; Submit may be called from any thread. Nothing in the audio
// system submits requests today.
#pragma once
#include "q_mqueue.h"
#include "q_types.h"

class qthread;
struct audio_request;
typedef void (*audio_request_fn)(audio_request* pRequest);

struct audio_request
{
    enum
    {
        PENDING = 1,
        IN_PROGRESS = 2,
        DONE = 3,
    };
    audio_request* pPrev = nullptr;
    audio_request* pNext = nullptr;
    s32 Priority = 0; // 0..2, lower first; 3 is the end marker's
    audio_request_fn Callback = nullptr;
    s32 Sequence = 0;
    volatile s32 State = 0;
};

class audio_dispatcher
{
public:
    audio_dispatcher();
    void Init();
    void Kill();
    void Submit(audio_request* pRequest);
    bool IsInitialised() const { return m_bInit != 0; }
    s32 GetListedCount() const { return m_Listed; }

private:
    static u32 Entry(void* pParam);
    void Step();

    qmqueue m_LockQueue;
    qmqueue m_WakeQueue;
    audio_request m_End; // ring head, priority 3
    audio_request* m_pCurrent = nullptr;
    s32 m_Listed = 0;
    s32 m_NextSequence = 0;
    s32 m_bInit = 0;
    s32 m_bRunning = 0;
    qthread* m_pThread = nullptr;
};

extern audio_dispatcher g_AudioDispatcher;
