// The story's fixed sizes that every layer shares: how many chapters the
// chapter tables hold, how long a level name may be, and how much of it
// names the level's archive. Plain constants with no code behind them, so
// the save files, the game-wide state, the level base class, the screens,
// the program and the data tools name them here, each without a copy.
#pragma once

#include "q_types.h"

constexpr s32 GAME_CHAPTER_COUNT = 12;      // chapters 0 to 11 name levels
constexpr s32 GAME_LEVEL_NAME_SIZE = 256;   // a level name and its terminator
constexpr s32 GAME_LEVEL_ARCHIVE_CHARS = 8; // a level's archive "<name's first 8 characters>.DFS"
