// Decals the level places through its markers: a marker named
// "Decal_<picture>" lays the picture "<picture>.qbmp" of the "Decals" folder
// on the ground under it, across the marker's box (100 cm square without one),
// multiplying the ground's colour (white leaves it as it is).
// Main thread only.
#pragma once

#include "q_types.h"

// After the level's objects are loaded: one decal per such marker; how many were placed.
s32 leveldecals_Place();
// Each frame before drawing: the placed decals live until freed and are shown frame by frame.
void leveldecals_Show();
// At level unload.
void leveldecals_Free();
// The picture's file name of a marker name ("Decal_Scorch" -> "Scorch.qbmp"); FALSE when the
// name is no decal marker or its picture part is empty, too long or not letters, digits and "_".
qbool leveldecals_PictureOf(const char* pMarkerName, char* pOut, s32 OutSize);
