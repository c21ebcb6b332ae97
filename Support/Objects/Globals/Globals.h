// The level's globals object (type 48 "Globals"), as far as the player asks
// for it: the start position and yaw and the level name.
#pragma once

#include "q_types.h"
#include "q_vector.h"

constexpr s32 GLOBALS_TYPE = 48;
constexpr s32 GLOBALS_LEVEL_NAME_SIZE = 64;

struct globals_start
{
    vector3 Position;
    f32 Yaw = 0.0f;
    char LevelName[GLOBALS_LEVEL_NAME_SIZE] = {}; // always terminated
};

// The first active Globals object's start; FALSE (and *pOut untouched) when there is none.
qbool globals_GetLevelStart(globals_start* pOut);
