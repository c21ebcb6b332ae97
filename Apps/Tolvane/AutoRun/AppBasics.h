// The application's small shared facts that its automated-run harness reads
// too: the frame-time buckets and a bounded copy of a text (the size of a
// level name is the game's, GameLimits.h). Kept here, below the application
// shell, so the harness needs no header of the shell.
#pragma once

#include "Support/Base/GameState/GameLimits.h"
#include "q_plus.h"
#include "q_types.h"

constexpr s32 MAIN_FRAME_HISTOGRAM = 9; // frame-time buckets of 60 Hz periods, 0..8

// The histogram bucket of a frame time: the number of 60 Hz periods it took,
// rounded to the nearest, 0 .. MAIN_FRAME_HISTOGRAM - 1.
s32 main_FrameBucket(f32 FrameMs);

// Copies a text into a buffer of Size bytes, cut and always terminated.
inline void main_CopyText(char* pDst, const char* pSrc, s32 Size)
{
    q_strncpy(pDst, pSrc ? pSrc : "", Size - 1);
    pDst[Size - 1] = 0;
}
