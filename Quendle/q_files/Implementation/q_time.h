// The engine clock (qtick milliseconds) and the qtimer stopwatch.
// q_TimeInit/q_TimeKill belong to q_Init/q_Kill; the clock and stopwatches may
// be used from any thread (a qtimer itself belongs to one thread at a time).
#pragma once

#include "q_types.h"

// Milliseconds of a 64-bit monotonic clock: never decreases and never wraps.
typedef s64 qtick;

void q_TimeInit();
void q_TimeKill();

qtick q_GetTime();
qtick q_GetTicksPerMs();
qtick q_GetTicksPerSecond();
f32 q_TicksToMs(qtick Ticks);
f32 q_TicksToSec(qtick Ticks);
f32 q_GetTimeSec();

// Test hook: replaces the clock with a function of the test's own (NULL gives
// back the monotonic clock). Main thread only, with no other thread reading
// the clock meanwhile.
typedef qtick (*q_time_source_fn)();
void q_TimeSetSourceForTests(q_time_source_fn pSource);

// The clock of the stopwatches that time the player's presses (a button
// held, a key's repeat): NULL, the engine clock; a recorded run sets its
// frame steps, so a press held for so many frames counts the same on any
// machine. Main thread only.
void q_SetPressClock(q_time_source_fn pSource);
q_time_source_fn q_GetPressClock();

// Stopwatch: elapsed = accumulated + now - start while running.
class qtimer
{
public:
    qtimer();

    void Reset();
    void Start();

    qtick Stop();
    f32 StopMs();
    f32 StopSec();

    qtick Read() const;
    f32 ReadMs() const;
    f32 ReadSec() const;

    // Returns the elapsed time and restarts; 0 (and no change) when stopped.
    qtick Trip();
    f32 TripMs();
    f32 TripSec();

    s32 GetSamples() const { return m_nSamples; }
    f32 GetAverageMs() const;
    bool IsRunning() const { return m_bRunning != 0; }

    // The clock this stopwatch reads (NULL: the engine clock). A game timer
    // whose owner runs on a clock of its own (a recorded run's frame steps)
    // reads that one; set it while the stopwatch is stopped.
    void SetSource(q_time_source_fn pSource) { m_pSource = pSource; }

private:
    qtick Now() const { return m_pSource ? m_pSource() : q_GetTime(); }

    q_time_source_fn m_pSource = nullptr;
    qtick m_Start;
    qtick m_Accumulated;
    s32 m_bRunning;
    s32 m_nSamples;
};
