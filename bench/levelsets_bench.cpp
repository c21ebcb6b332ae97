// The chapters' set pieces. "flow": one solution of a canal valve board's
// water (water_puzzle::ComputeFlow: its 25 passes over the 5 x 5 tiles, then
// the cells' and exits' waters) on 64 boards of random shapes and turns and
// the fully open board of crosses; the reference is a plain flood from the
// source over the same tiles (a queue of wet cells, each tile that opens onto
// one wetting every cell it opens to). Before timing, both must wet the same
// cells on every board. Reports microseconds per board (CPU time; target
// under 10) and the engine's time over the reference's.
#include "bench_check.h"
#include "bench_ratio.h"

#include "Support/Levels/CinderCrag/WaterPuzzle.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr s32 LSB_BOARDS = 65;
const s32 s_LsbStep[4] = {1, WATER_PUZZLE_SIDE, -1, -WATER_PUZZLE_SIDE};

struct lsb_board
{
    s32 Shapes[WATER_PUZZLE_TILES];
    s32 Orient[WATER_PUZZLE_TILES];
};

// 64 boards of random shapes (straight, T, L, cross, now and then none) and
// turns from a fixed seed, then the board of crosses, open everywhere.
const std::vector<lsb_board>& lsb_Boards()
{
    static const std::vector<lsb_board> s_Boards = [] {
        std::vector<lsb_board> B(LSB_BOARDS);
        u32 Seed = 0x5EED2026u;
        auto Next = [&Seed] {
            Seed = Seed * 1664525u + 1013904223u;
            return Seed >> 16;
        };
        for (s32 b = 0; b < LSB_BOARDS; b++)
            for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
            {
                const bool bCrosses = b == LSB_BOARDS - 1;
                B[size_t(b)].Shapes[k] = bCrosses ? 3 : (Next() % 9 == 0 ? -1 : s32(Next() % 4));
                B[size_t(b)].Orient[k] = bCrosses ? 0 : s32(Next() % 4);
            }
        return B;
    }();
    return s_Boards;
}

// The reference: a flood from the source. A tile is wet when it opens onto a
// wet cell; a wet tile wets every cell it opens to.
void lsb_Flood(const lsb_board& B, u8* pWet)
{
    for (s32 c = 0; c < WATER_PUZZLE_CELLS; c++)
        pWet[c] = 0;
    u32 Open[WATER_PUZZLE_TILES];
    bool bTileWet[WATER_PUZZLE_TILES] = {};
    for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        Open[k] = water_puzzle::GetOpenings(B.Shapes[k], B.Orient[k]);
    s32 Queue[WATER_PUZZLE_CELLS];
    s32 Head = 0, Tail = 0;
    pWet[WATER_PUZZLE_SOURCE_CELL] = 1;
    Queue[Tail++] = WATER_PUZZLE_SOURCE_CELL;
    while (Head < Tail)
    {
        const s32 Cell = Queue[Head++];
        for (s32 k = 0; k < WATER_PUZZLE_TILES; k++)
        {
            if (bTileWet[k])
                continue;
            const s32 T = water_puzzle::GetTileCell(k);
            bool bOnto = false;
            for (s32 d = 0; d < 4 && !bOnto; d++)
                bOnto = (Open[k] >> d & 1) && T + s_LsbStep[d] == Cell;
            if (!bOnto)
                continue;
            bTileWet[k] = true;
            for (s32 d = 0; d < 4; d++)
                if ((Open[k] >> d & 1) && !pWet[T + s_LsbStep[d]])
                {
                    pWet[T + s_LsbStep[d]] = 1;
                    Queue[Tail++] = T + s_LsbStep[d];
                }
        }
    }
}

// The engine's boards, set up once.
std::vector<std::unique_ptr<water_puzzle>>& lsb_Puzzles()
{
    static std::vector<std::unique_ptr<water_puzzle>> s_Puzzles = [] {
        std::vector<std::unique_ptr<water_puzzle>> P;
        for (const lsb_board& B : lsb_Boards())
        {
            P.push_back(std::make_unique<water_puzzle>());
            P.back()->SetBoard(B.Shapes, B.Orient);
        }
        return P;
    }();
    return s_Puzzles;
}
} // namespace

BENCH_CHECK(flow_cells)
{
    s32 Differ = 0, Wet = 0, Exits = 0;
    for (size_t b = 0; b < lsb_Boards().size(); b++)
    {
        water_puzzle& P = *lsb_Puzzles()[b];
        P.ComputeFlow();
        u8 Plain[WATER_PUZZLE_CELLS];
        lsb_Flood(lsb_Boards()[b], Plain);
        for (s32 c = 0; c < WATER_PUZZLE_CELLS; c++)
        {
            Differ += (P.IsCellWet(c) != 0) != (Plain[c] != 0);
            Wet += Plain[c];
        }
        for (s32 e = 0; e < WATER_PUZZLE_EXITS; e++)
            Exits += P.IsExitWet(e) ? 1 : 0;
    }
    return bench_Verdict(Differ == 0 && Wet > LSB_BOARDS, "%zu boards: %d wet cells, %d wet exits, %d cells differ",
                         lsb_Boards().size(), Wet, Exits, Differ);
}

void BM_Flow_engine(benchmark::State& State)
{
    size_t b = 0;
    for (auto _ : State)
    {
        lsb_Puzzles()[b]->ComputeFlow();
        benchmark::DoNotOptimize(lsb_Puzzles()[b]->IsCellWet(WATER_PUZZLE_SOURCE_CELL));
        b = (b + 1) % lsb_Puzzles().size();
    }
}
BENCHMARK(BM_Flow_engine)->Name("flow/engine")->Unit(benchmark::kMicrosecond);

void BM_Flow_reference(benchmark::State& State)
{
    size_t b = 0;
    u8 Wet[WATER_PUZZLE_CELLS];
    for (auto _ : State)
    {
        lsb_Flood(lsb_Boards()[b], Wet);
        benchmark::DoNotOptimize(Wet[WATER_PUZZLE_SOURCE_CELL]);
        b = (b + 1) % lsb_Boards().size();
    }
}
BENCHMARK(BM_Flow_reference)->Name("flow/reference")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    q_DebugMsgMute(1);
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double r = 0.0;
    std::printf("\nCPU time, and the engine's over the reference's (above 1: slower)\n");
    if (Reporter.Ratio("flow/engine", "flow/reference", r))
        std::printf("  valve board flow (ComputeFlow)  %7.2f us  (target under 10)  ratio %.2f\n",
                    Reporter.Time("flow/engine"), r);
    benchmark::Shutdown();
    return 0;
}
