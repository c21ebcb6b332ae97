// The occluder manager, as far as the level loader calls it. Main thread only.
#pragma once

#include "q_bbox.h"
#include "q_types.h"

class occluder_mgr
{
public:
    void Clear();
    void Load(); // the level's occluder file
    // True when an occluder hides the box; tries the occluder in *pHint first and updates it.
    qbool IsBBoxOccludedWithHint(const bbox& Box, s32* pHint);
};
extern occluder_mgr g_OccluderMgr;
