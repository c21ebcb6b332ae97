// The debug texture viewer: browses the bitmaps the texture table holds,
// run from the System Menu until it is closed. Main thread only.
#pragma once

#include "q_types.h"

class qbitmap;

void VramViewer_Run();

// The bitmaps the viewer walks (default: the texture table's bitmap walk).
// Tests install their own walk; NULL functions restore the default.
typedef void (*vramviewer_begin_fn)();
typedef qbitmap* (*vramviewer_next_fn)();
void VramViewer_SetWalk(vramviewer_begin_fn Begin, vramviewer_next_fn Next);

// State of the running viewer, for the frame hook of tests.
s32 VramViewer_GetCount();     // entries in the list (null entries are not listed)
f32 VramViewer_GetCursor();
const qbitmap* VramViewer_GetEntry(s32 Index);
