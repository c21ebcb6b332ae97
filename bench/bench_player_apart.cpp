// The benchmarks' player made apart from programs whose headers clash with its state names.
#include "bench_player_apart.h"

#include "bench_player.h"

#include <memory>

namespace
{
std::unique_ptr<bench_player_data> s_pBenchPlayer;
}

bool bench_PlayerStart(const char* pScratch)
{
    s_pBenchPlayer = std::make_unique<bench_player_data>(pScratch);
    return s_pBenchPlayer->Make() != nullptr;
}

std::filesystem::path bench_PlayerDir() { return s_pBenchPlayer ? s_pBenchPlayer->Dir : std::filesystem::path(); }

void bench_PlayerRelease()
{
    if (s_pBenchPlayer)
        s_pBenchPlayer->Release();
    s_pBenchPlayer.reset();
}
