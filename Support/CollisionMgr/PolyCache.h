// The collision triangle cache, as far as layer changes reach it. Main thread.
#pragma once

#include "Support/ObjectMgr/guid.h"
#include "q_bbox.h"
#include "q_types.h"

class poly_cache
{
public:
    void Reset();
    void InvalidateAllCells(); // drops every cached triangle cell
    // Drops the cached triangles of every cell the box (grown by 2) touches.
    void InvalidateCells(const bbox& Box, guid Object);
    void Render(); // debug drawing of the cached cells
};
extern poly_cache g_PolyCache;
