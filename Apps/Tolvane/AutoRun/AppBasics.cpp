// The frame-time buckets the main loop's statistics and the run reports count.
#include "Apps/Tolvane/AutoRun/AppBasics.h"

s32 main_FrameBucket(f32 FrameMs)
{
    // The number of 60 Hz periods the frame took, rounded to the nearest.
    f32 Periods = FrameMs * 0.06f;
    s32 Bucket = (s32)(Periods + 0.5f);
    if (Periods < 0.0f)
        Bucket = 0;
    if (Bucket < 0)
        Bucket = 0;
    if (Bucket > MAIN_FRAME_HISTOGRAM - 1)
        Bucket = MAIN_FRAME_HISTOGRAM - 1;
    return Bucket;
}
