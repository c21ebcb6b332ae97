// The debug level select (a list of levels from "LevelList.txt") and the
// build string shown by the debug screens. Main thread only.
#pragma once

#include "q_types.h"

constexpr s32 LEVELSELECT_NAME_SIZE = 128;

// 1 with the chosen level's name in pName (at most Size characters), 0 when the
// list cannot be read, holds no usable level, or the user aborted.
s32 LevelSelect_ReadList(char* pName, s32 Size);
// "Dumkin PC Demo v11.60 Sep 10 2003 - 15:01:35", formatted on every call into a static buffer.
const char* GetBuildVersionString();

