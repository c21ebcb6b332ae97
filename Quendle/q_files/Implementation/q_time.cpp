#include "q_time.h"

#include <atomic>
#include <time.h>

// The largest value handed out so far. CLOCK_MONOTONIC already never goes
// back; the high-water mark keeps q_GetTime's promise even across callers on
// different cores whose reads interleave.
static std::atomic<qtick> s_TimeLastTick{0};

static qtick time_ReadMonotonicMs()
{
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return (qtick)Now.tv_sec * 1000 + (qtick)(Now.tv_nsec / 1000000);
}

static q_time_source_fn s_pTimeSource = time_ReadMonotonicMs;

void q_TimeSetSourceForTests(q_time_source_fn pSource)
{
    s_pTimeSource = pSource ? pSource : time_ReadMonotonicMs;
    // A test clock starts wherever it likes: restart the high-water mark from it.
    s_TimeLastTick.store(s_pTimeSource(), std::memory_order_relaxed);
}

void q_TimeInit()
{
    // The monotonic clock already ticks finer than 1 ms; only the starting
    // point is recorded.
    s_TimeLastTick.store(s_pTimeSource(), std::memory_order_relaxed);
}

void q_TimeKill() {}

qtick q_GetTime()
{
    qtick Now = s_pTimeSource();
    qtick Last = s_TimeLastTick.load(std::memory_order_relaxed);
    while (Now > Last)
    {
        if (s_TimeLastTick.compare_exchange_weak(Last, Now, std::memory_order_relaxed))
            return Now;
    }
    return Last;
}

static q_time_source_fn s_pPressClock = nullptr;

void q_SetPressClock(q_time_source_fn pSource) { s_pPressClock = pSource; }
q_time_source_fn q_GetPressClock() { return s_pPressClock; }

qtick q_GetTicksPerMs() { return 1; }
qtick q_GetTicksPerSecond() { return 1000; }
f32 q_TicksToMs(qtick Ticks) { return (f32)Ticks; }
f32 q_TicksToSec(qtick Ticks) { return (f32)Ticks * 0.001f; }
f32 q_GetTimeSec() { return q_TicksToSec(q_GetTime()); }

//------------------------------------------------------------------------------

qtimer::qtimer() { Reset(); }

void qtimer::Reset()
{
    m_Start = 0;
    m_Accumulated = 0;
    m_bRunning = 0;
    m_nSamples = 0;
}

void qtimer::Start()
{
    if (m_bRunning)
        return;
    m_Start = Now();
    m_bRunning = 1;
    m_nSamples++;
}

qtick qtimer::Stop()
{
    if (m_bRunning)
    {
        m_Accumulated += Now() - m_Start;
        m_bRunning = 0;
    }
    return m_Accumulated;
}

f32 qtimer::StopMs() { return q_TicksToMs(Stop()); }
f32 qtimer::StopSec() { return q_TicksToSec(Stop()); }

qtick qtimer::Read() const
{
    if (m_bRunning)
        return m_Accumulated + Now() - m_Start;
    return m_Accumulated;
}

f32 qtimer::ReadMs() const { return q_TicksToMs(Read()); }
f32 qtimer::ReadSec() const { return q_TicksToSec(Read()); }

qtick qtimer::Trip()
{
    if (!m_bRunning)
        return 0;
    const qtick At = Now();
    qtick Elapsed = m_Accumulated + At - m_Start;
    m_Start = At;
    m_Accumulated = 0;
    m_nSamples++;
    return Elapsed;
}

f32 qtimer::TripMs() { return q_TicksToMs(Trip()); }
f32 qtimer::TripSec() { return q_TicksToSec(Trip()); }

f32 qtimer::GetAverageMs() const
{
    if (m_nSamples == 0)
        return 0.0f;
    return ReadMs() / (f32)m_nSamples;
}
