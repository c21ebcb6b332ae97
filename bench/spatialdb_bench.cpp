// The spatial database's refiling: 5,000 character-sized owners walking
// through a level, each step refiled with UpdateLinks (most stay within their
// cells and take the early exit), against the reference of unfiling and
// filing every owner again each step in the same run, and a plain loop that
// only moves the boxes. Prints microseconds per object per step.
#include "bench_check.h"
#include "bench_ratio.h"

#include "Support/Base/SpatialDBase/SpatialDBase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
// Also the divisor in main, which turns the time of one iteration, a step of all owners, into time
// per object.
constexpr s32 SDB_BENCH_OWNERS = 5000;

// One moving object as the bench keeps it. Velocity is a displacement per step, not per second.
// Head is the index of the owner's first link in the database, SPATIAL_NONE while it is not filed;
// the database calls get its address and keep it up to date.
struct sdb_bench_owner
{
    bbox Box;
    vector3 Velocity;
    u16 Head;
};

// Owns the contents of the global g_SpatialDBase: the constructor fills it and the destructor
// kills it. Two worlds must therefore not be alive at once, and Head values mean nothing after
// their world has gone.
struct sdb_bench_world
{
    std::vector<sdb_bench_owner> Owners;

    explicit sdb_bench_world(f32 Speed)
    {
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        // The fixed seed gives each world the same owners, and for a given Speed the same paths,
        // so the variants do equal work and BENCH_CHECK can compare two runs owner by owner.
        std::mt19937 Rng(77);
        std::uniform_real_distribution<f32> Pos(-20000.0f, 20000.0f), Dir(-1.0f, 1.0f);
        Owners.resize(SDB_BENCH_OWNERS);
        for (s32 i = 0; i < SDB_BENCH_OWNERS; i++)
        {
            sdb_bench_owner& O = Owners[i];
            const vector3 At(Pos(Rng), Pos(Rng) * 0.02f, Pos(Rng));
            // Mostly characters (60 x 180 x 60), one in ten a larger prop.
            const vector3 Half = i % 10 ? vector3(30, 90, 30) : vector3(150, 100, 150);
            O.Box = bbox(At - Half, At + Half);
            // Each of x and z gets its own share of Speed, from -Speed to Speed, and y stays 0, so
            // owners never change height.
            O.Velocity = vector3(Dir(Rng), 0.0f, Dir(Rng)) * Speed;
            // Head must read as "not filed" before the first AcquireLinks. Every fourth owner (i =
            // 3, 7, ...) is filed with 3, the others with 0; later calls repeat that choice for
            // the same i.
            O.Head = SPATIAL_NONE;
            g_SpatialDBase.AcquireLinks(O.Box, static_cast<s8>(i % 4 == 3 ? 3 : 0), Owner(i), &O.Head);
        }
    }
    ~sdb_bench_world() { g_SpatialDBase.Kill(); }
    // Makes up a distinct non-null pointer for each index, 64 bytes apart: owner 1 is 0x10040. No
    // object lives there, so the result serves as an identity and must not be dereferenced.
    static object* Owner(s32 i) { return reinterpret_cast<object*>(static_cast<uintptr_t>(0x10000 + i * 64)); }
    // Moves one owner and hands back the box it had before, which UpdateLinks needs beside the new
    // one. Turning affects the next step only: Max.x 20980 with velocity 30 goes to 21010, past
    // the edge, the velocity becomes -30, and the next step returns to 20980.
    static void Step(sdb_bench_owner& O, bbox* pOld)
    {
        *pOld = O.Box;
        O.Box.Min += O.Velocity;
        O.Box.Max += O.Velocity;
        // Turn round at the level's edge.
        if (O.Box.Min.x < -21000.0f || O.Box.Max.x > 21000.0f)
            O.Velocity.x = -O.Velocity.x;
        if (O.Box.Min.z < -21000.0f || O.Box.Max.z > 21000.0f)
            O.Velocity.z = -O.Velocity.z;
    }
};

void sdb_Rate(benchmark::State& State) { State.SetItemsProcessed(State.iterations() * SDB_BENCH_OWNERS); }

// Speed in centimetres per step: 5 is walking at 30 steps a second, 40 a fast projectile-like mover.
template <int Speed> void BM_UpdateLinks(benchmark::State& State)
{
    // Built before the loop, so setting up and filing 5,000 owners is not timed.
    sdb_bench_world W(static_cast<f32>(Speed));
    for (auto _ : State)
        for (s32 i = 0; i < SDB_BENCH_OWNERS; i++)
        {
            sdb_bench_owner& O = W.Owners[i];
            bbox Old;
            sdb_bench_world::Step(O, &Old);
            g_SpatialDBase.UpdateLinks(Old, O.Box, static_cast<s8>(i % 4 == 3 ? 3 : 0), sdb_bench_world::Owner(i),
                                       &O.Head);
        }
    sdb_Rate(State);
}
// main finds the results by these exact names and prints them as microseconds, so name and unit
// must change together with it.
BENCHMARK(BM_UpdateLinks<5>)->Name("BM_UpdateLinks/5")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateLinks<40>)->Name("BM_UpdateLinks/40")->Unit(benchmark::kMicrosecond);

template <int Speed> void BM_RefileEveryStep(benchmark::State& State)
{
    sdb_bench_world W(static_cast<f32>(Speed));
    for (auto _ : State)
        for (s32 i = 0; i < SDB_BENCH_OWNERS; i++)
        {
            sdb_bench_owner& O = W.Owners[i];
            bbox Old;
            sdb_bench_world::Step(O, &Old);
            // The old links are given up before new ones are taken, since both calls work through
            // the same Head. Old goes unused here; Step is shared so that the moving costs the
            // same in all variants.
            g_SpatialDBase.ReleaseLinks(&O.Head);
            g_SpatialDBase.AcquireLinks(O.Box, static_cast<s8>(i % 4 == 3 ? 3 : 0), sdb_bench_world::Owner(i),
                                        &O.Head);
        }
    sdb_Rate(State);
}
BENCHMARK(BM_RefileEveryStep<5>)->Name("BM_RefileEveryStep/5")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefileEveryStep<40>)->Name("BM_RefileEveryStep/40")->Unit(benchmark::kMicrosecond);

template <int Speed> void BM_MoveBoxesOnly(benchmark::State& State)
{
    sdb_bench_world W(static_cast<f32>(Speed));
    for (auto _ : State)
    {
        for (sdb_bench_owner& O : W.Owners)
        {
            bbox Old;
            sdb_bench_world::Step(O, &Old);
        }
        // Nothing else reads the moved boxes in this loop; without this the compiler could drop
        // the work being measured.
        benchmark::DoNotOptimize(W.Owners.data());
    }
    sdb_Rate(State);
}
BENCHMARK(BM_MoveBoxesOnly<5>)->Name("BM_MoveBoxesOnly/5")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveBoxesOnly<40>)->Name("BM_MoveBoxesOnly/40")->Unit(benchmark::kMicrosecond);
// The cells every owner is filed under: (level, x, y, z) of each of its links, sorted.
std::vector<std::vector<std::array<s32, 4>>> sdb_Filing(const sdb_bench_world& W)
{
    std::vector<std::vector<std::array<s32, 4>>> Out;
    for (const sdb_bench_owner& O : W.Owners)
    {
        std::vector<std::array<s32, 4>> Cells;
        // Follows the owner's chain from Head through OwnerNext. An index out of range, or a link
        // or cell that cannot be found, ends the walk early, and the shortened list then shows up
        // in the comparison.
        for (u16 l = O.Head; l != SPATIAL_NONE && l < SPATIAL_LINK_LIMIT;)
        {
            const sdbase_link* pLink = g_SpatialDBase.GetLink(l);
            const sdbase_cell* pCell = pLink ? g_SpatialDBase.GetCell(pLink->Cell) : nullptr;
            if (!pCell)
                break;
            // Cells are noted by level and coordinates, not by index, because two differently
            // built databases may number the same cell differently.
            Cells.push_back({pCell->Level, pCell->X, pCell->Y, pCell->Z});
            l = pLink->OwnerNext;
        }
        // The order of the links depends on how they came about, so sorting makes the comparison
        // one of sets.
        std::sort(Cells.begin(), Cells.end());
        Out.push_back(Cells);
    }
    return Out;
}

// Before timing: refiling with UpdateLinks files every owner under the same
// cells as filing it afresh each step, after 60 steps at either speed.
BENCH_CHECK(filing)
{
    for (f32 Speed : {5.0f, 40.0f})
    {
        std::vector<std::vector<std::array<s32, 4>>> Updated, Refiled;
        for (bool bUpdate : {true, false})
        {
            // Lives for one pass only, so the database is killed before the next pass initialises
            // it again; sdb_Filing copies the cells out before that. In 60 steps an owner covers
            // at most 300 cm on an axis at speed 5, and 2,400 cm at 40.
            sdb_bench_world W(Speed);
            for (s32 Step = 0; Step < 60; Step++)
                for (s32 i = 0; i < SDB_BENCH_OWNERS; i++)
                {
                    sdb_bench_owner& O = W.Owners[i];
                    bbox Old;
                    sdb_bench_world::Step(O, &Old);
                    const s8 Class = static_cast<s8>(i % 4 == 3 ? 3 : 0);
                    if (bUpdate)
                        g_SpatialDBase.UpdateLinks(Old, O.Box, Class, sdb_bench_world::Owner(i), &O.Head);
                    else
                    {
                        g_SpatialDBase.ReleaseLinks(&O.Head);
                        g_SpatialDBase.AcquireLinks(O.Box, Class, sdb_bench_world::Owner(i), &O.Head);
                    }
                }
            (bUpdate ? Updated : Refiled) = sdb_Filing(W);
        }
        // Two empty lists would compare equal, so an owner filed nowhere counts as a failure too.
        for (s32 i = 0; i < SDB_BENCH_OWNERS; i++)
            if (Updated[size_t(i)] != Refiled[size_t(i)] || Updated[size_t(i)].empty())
                return bench_Verdict(false, "%.0f cm/step: owner %d is filed under %zu cells updated, %zu refiled",
                                     double(Speed), i, Updated[size_t(i)].size(), Refiled[size_t(i)].size());
    }
    return bench_Verdict(true, "%d owners filed under the same cells both ways after 60 steps at 5 and 40 cm/step",
                         SDB_BENCH_OWNERS);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Zero or more is an exit code and ends the program before any timing; a negative value means
    // go on.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nUpdateLinks, %d moving owners per step (microseconds per object; ratio to refiling every step)\n",
                SDB_BENCH_OWNERS);
    for (const char* Speed : {"5", "40"})
    {
        const std::string Arg = std::string("/") + Speed;
        // An iteration of 250 us, for example, is 250 / 5000 = 0.05 us per object.
        const double Update = Reporter.Time("BM_UpdateLinks" + Arg) / SDB_BENCH_OWNERS;
        const double Refile = Reporter.Time("BM_RefileEveryStep" + Arg) / SDB_BENCH_OWNERS;
        const double Plain = Reporter.Time("BM_MoveBoxesOnly" + Arg) / SDB_BENCH_OWNERS;
        // Without a positive refile time there is nothing to divide by, and the ratio prints as
        // 0.00.
        std::printf("  %3s cm/step: UpdateLinks %.4f us, refile %.4f us (ratio %.2f), boxes only %.4f us\n", Speed,
                    Update, Refile, Refile > 0 ? Update / Refile : 0.0, Plain);
    }
    benchmark::Shutdown();
    return 0;
}
