// What the levels report to a watcher (the automated runs) of their set
// pieces as they change: one printed line per change, once per level frame;
// and the clock their own timers go by.
// The story levels install their report; a watcher calls it and needs no
// header of any level. Neutral: nothing is reported. Main thread only.
#pragma once

#include "q_types.h"

class level;

struct level_report_hooks
{
    // One level frame: the running level, or null, and whether its end was requested.
    void (*Watch)(s32 Frame, level* pLevel, qbool bEndLevelRequested);
    void (*Reset)(); // a new run: forget what was seen
    // The levels' own timers go by this clock (seconds; null: the wall clock),
    // so a recorded run's set pieces keep the run's steps.
    void (*SetClock)(f64 (*Clock)());
};

void level_SetReportHooks(const level_report_hooks* pHooks); // null: the neutral answers
const level_report_hooks& level_GetReportHooks();
const level_report_hooks& level_GetDefaultReportHooks();
