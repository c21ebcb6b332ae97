// The benchmarks' player (bench_player.h) for programs whose headers clash
// with the player's state names: made in bench_player_apart.cpp. Start the
// object manager (and the level) first; bench_PlayerRelease() before main()
// returns. Benchmark programs only; main thread.
#pragma once

#include <filesystem>

// Writes the player's data into a scratch folder (the resource manager's
// root 0) and makes the player under its GUID; false when none was made.
bool bench_PlayerStart(const char* pScratch);
// The scratch folder of the started player.
std::filesystem::path bench_PlayerDir();
// Kills the object and resource managers and removes the scratch folder.
void bench_PlayerRelease();
