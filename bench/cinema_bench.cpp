// One logic step of a playing cinema of 12 shots, 64 actions and 32 sync
// points on the fake services (shot holds, sync points, every started
// action advanced), against a plain loop advancing 64 timers by the same
// step. A cinema that ends starts again. After the table the program prints
// the microseconds of one step and the cinema-to-loop ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Support/Cinematics/Cinema/cinema_fakes.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "q_memory.h"

namespace
{
constexpr s32 CINBENCH_SHOTS = 12;
constexpr s32 CINBENCH_ACTIONS = 64;
constexpr s32 CINBENCH_SYNCS = 32;
constexpr f32 CINBENCH_STEP = 1.0f / 30.0f;

cinema_scene* s_pScene = nullptr;
cinema* s_pCinema = nullptr;

// Shot i holds by its 2 s camera; the other 52 actions are screen effects,
// AI placeholders and music spread over the shots' sync points.
void cinbench_Setup()
{
    s_pScene = new cinema_scene;
    s_pScene->Env.SoundLengths["MUS"] = 100.0f;
    s_pCinema = s_pScene->Make(CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS | CINEMA_REPEATABLE);
    cinema_scene::AddShots(s_pCinema, CINBENCH_SHOTS, 2.0f);
    for (s32 j = 0; j < CINBENCH_SYNCS; j++)
        cinema_scene::AddSync(s_pCinema, j % CINBENCH_SHOTS, 0.1f * static_cast<f32>(j / CINBENCH_SHOTS));
    for (s32 k = 0; k < CINBENCH_ACTIONS; k++)
    {
        const s32 Sync = k % CINBENCH_SYNCS;
        const s32 Shot = Sync % CINBENCH_SHOTS;
        if (k < CINBENCH_SHOTS)
            cinema_scene::AddAction<cinema_camera>(s_pCinema, CINEMA_ACTION_CAMERA, Shot, Shot, 2.0f, true);
        else if (k % 3 == 0)
            cinema_scene::AddAction<cinema_music>(s_pCinema, CINEMA_ACTION_MUSIC, Sync, Shot, 1.5f, false)->m_Music =
                "MUS";
        else if (k % 3 == 1)
            cinema_scene::AddAction<cinema_fx>(s_pCinema, CINEMA_ACTION_FX, Sync, Shot, 1.0f, false);
        else
            cinema_scene::AddAction<cinema_ai>(s_pCinema, CINEMA_ACTION_AI, Sync, Shot, 0.5f, false);
    }
    s_pCinema->Start();
}

void cinbench_Step()
{
    if (!(s_pCinema->m_Flags & CINEMA_ACTIVE))
        s_pCinema->Start();
    s_pScene->Env.Calls.clear();
    s_pCinema->OnAdvanceLogic(CINBENCH_STEP);
}

// The reference: 64 timers, each advanced and compared with its duration.
struct cinbench_plain
{
    std::vector<f32> Elapsed, Duration;
    std::vector<u8> Done;
    cinbench_plain() : Elapsed(CINBENCH_ACTIONS, 0.0f), Duration(CINBENCH_ACTIONS, 2.0f), Done(CINBENCH_ACTIONS, 0) {}
    void Step()
    {
        for (size_t k = 0; k < Elapsed.size(); k++)
        {
            Elapsed[k] += CINBENCH_STEP;
            if (!Done[k] && Elapsed[k] >= Duration[k])
                Done[k] = 1;
        }
    }
};

void cinbench_Engine(benchmark::State& State)
{
    for (auto _ : State)
        cinbench_Step();
    benchmark::DoNotOptimize(s_pCinema->m_Time);
}

void cinbench_Plain(benchmark::State& State)
{
    cinbench_plain Plain;
    for (auto _ : State)
    {
        Plain.Step();
        benchmark::DoNotOptimize(Plain.Elapsed.data());
    }
}

BENCHMARK(cinbench_Engine)->Name("cinema_step/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(cinbench_Plain)->Name("cinema_step/plain_loop")->Unit(benchmark::kMicrosecond);

// Before timing: the cinema plays its 12 shots in order and ends, every
// action started, in 12 x 2 s of steps.
BENCH_CHECK(plays_through)
{
    s_pCinema->Skip();
    s_pCinema->Start();
    s32 Steps = 0;
    while ((s_pCinema->m_Flags & CINEMA_ACTIVE) && Steps < 2000)
    {
        s_pCinema->OnAdvanceLogic(CINBENCH_STEP);
        Steps++;
    }
    s32 Started = 0;
    for (s32 k = 0; k < s_pCinema->GetActionCount(); k++)
        Started += s_pCinema->GetAction(k)->IsStarted() ? 1 : 0;
    const bool bOk = !(s_pCinema->m_Flags & CINEMA_ACTIVE) && Started == CINBENCH_ACTIONS && Steps >= 700 &&
                     Steps <= 800;
    s_pCinema->Start();
    return bench_Verdict(bOk, "%d steps, %d of %d actions started", Steps, Started, CINBENCH_ACTIONS);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    cinbench_Setup();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\ncinema step of %d shots, %d actions, %d sync points: %.3f microseconds\n", CINBENCH_SHOTS,
                CINBENCH_ACTIONS, CINBENCH_SYNCS, Reporter.Time("cinema_step/engine"));
    double r;
    if (Reporter.Ratio("cinema_step/engine", "cinema_step/plain_loop", r))
        std::printf("cinema step / plain loop of 64 timers wall-time ratio: %.2f\n", r);
    delete s_pScene;
    q_Kill();
    benchmark::Shutdown();
    return 0;
}
