// One logic step of a playing cinema of 12 shots, 64 actions and 32 sync
// points on the fake services (shot holds, sync points, every started
// action advanced), against a plain loop advancing 64 timers by the same
// step, each from the step its action starts at and until its action's
// duration. A cinema that ends starts again, and so does the loop after as
// many steps. Both must finish each timer at the same step before timing.
// After the table the program prints the microseconds of one step and the
// cinema-to-loop ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Support/Story/Cinematics/Cinema/cinema_fakes.h"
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
            cinema_scene::AddAction<cinema_music>(s_pCinema, CINEMA_ACTION_MUSIC, Sync, Shot, 1.5f, false)->m_Sound =
                "MUS";
        else if (k % 3 == 1)
            cinema_scene::AddAction<cinema_fx>(s_pCinema, CINEMA_ACTION_FX, Sync, Shot, 1.0f, false);
        else
            cinema_scene::AddAction<cinema_ai>(s_pCinema, CINEMA_ACTION_AI, Sync, Shot, 0.5f, false);
    }
    s_pCinema->Start();
}

// The fake's records are emptied as they fill (its calls each step, its
// voices and messages each play), so they do not grow over the run.
void cinbench_Step()
{
    if (!(s_pCinema->m_Flags & CINEMA_ACTIVE))
    {
        s_pScene->Env.VoiceLeft.clear();
        s_pScene->Env.VoiceName.clear();
        s_pScene->Env.ToGlobals.clear();
        s_pCinema->Start();
    }
    s_pScene->Env.Calls.clear();
    s_pCinema->OnAdvanceLogic(CINBENCH_STEP);
}

// One play of the cinema from its start: the step each action starts at and
// the step it is done at (-1 for never), and the steps it takes.
struct cinbench_play
{
    std::vector<s32> StartStep, DoneStep;
    s32 Steps = 0;
};

cinbench_play cinbench_Play()
{
    cinbench_play P;
    const size_t n = static_cast<size_t>(s_pCinema->GetActionCount());
    P.StartStep.assign(n, -1);
    P.DoneStep.assign(n, -1);
    s_pCinema->Skip();
    s_pCinema->Start();
    while ((s_pCinema->m_Flags & CINEMA_ACTIVE) && P.Steps < 2000)
    {
        s_pCinema->OnAdvanceLogic(CINBENCH_STEP);
        P.Steps++;
        for (size_t k = 0; k < n; k++)
        {
            const cinema_action* p = s_pCinema->GetAction(static_cast<s32>(k));
            if (P.StartStep[k] < 0 && p->IsStarted())
                P.StartStep[k] = P.Steps;
            if (P.DoneStep[k] < 0 && p->IsDone())
                P.DoneStep[k] = P.Steps;
        }
    }
    s_pCinema->Start();
    return P;
}

// The reference: 64 timers, each advanced from its start step and compared
// with its duration; after the cinema's steps they all start again.
struct cinbench_plain
{
    std::vector<f32> Elapsed, Duration;
    std::vector<s32> StartStep;
    std::vector<u8> Done;
    s32 StepNo = 0, Length = 0;
    cinbench_plain(const cinbench_play& Play)
        : Elapsed(Play.StartStep.size(), 0.0f), StartStep(Play.StartStep), Done(Play.StartStep.size(), 0),
          Length(Play.Steps)
    {
        // An action done as it starts (the AI kind's) is a timer of no length.
        for (size_t k = 0; k < StartStep.size(); k++)
            Duration.push_back(Play.DoneStep[k] == Play.StartStep[k]
                                   ? 0.0f
                                   : s_pCinema->GetAction(static_cast<s32>(k))->m_Duration);
    }
    void Step()
    {
        if (++StepNo > Length)
        {
            StepNo = 1;
            std::fill(Elapsed.begin(), Elapsed.end(), 0.0f);
            std::fill(Done.begin(), Done.end(), 0);
        }
        for (size_t k = 0; k < Elapsed.size(); k++)
            if (StepNo >= StartStep[k])
            {
                Elapsed[k] += CINBENCH_STEP;
                if (!Done[k] && Elapsed[k] >= Duration[k])
                    Done[k] = 1;
            }
    }
};

cinbench_play s_Play;

void cinbench_Engine(benchmark::State& State)
{
    for (auto _ : State)
        cinbench_Step();
    benchmark::DoNotOptimize(s_pCinema->m_Time);
}

void cinbench_Plain(benchmark::State& State)
{
    cinbench_plain Plain(s_Play);
    for (auto _ : State)
    {
        Plain.Step();
        benchmark::DoNotOptimize(Plain.Elapsed.data());
    }
}

BENCHMARK(cinbench_Engine)->Name("cinema_step/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(cinbench_Plain)->Name("cinema_step/plain_loop")->Unit(benchmark::kMicrosecond);

// Before timing: the cinema plays its 12 shots in order and ends, every
// action started and done, in 12 x 2 s of steps; the plain loop, its timers
// started at the actions' start steps, finishes each at the step its action
// is done.
BENCH_CHECK(plays_through)
{
    const cinbench_play Play = cinbench_Play();
    s32 Started = 0, Same = 0;
    cinbench_plain Plain(Play);
    std::vector<s32> PlainDone(Play.DoneStep.size(), -1);
    for (s32 i = 1; i <= Play.Steps; i++)
    {
        Plain.Step();
        for (size_t k = 0; k < PlainDone.size(); k++)
            if (PlainDone[k] < 0 && Plain.Done[k])
                PlainDone[k] = i;
    }
    for (size_t k = 0; k < PlainDone.size(); k++)
    {
        Started += Play.StartStep[k] >= 0 ? 1 : 0;
        Same += Play.DoneStep[k] >= 0 && PlainDone[k] == Play.DoneStep[k] ? 1 : 0;
    }
    const bool bOk = Started == CINBENCH_ACTIONS && Same == CINBENCH_ACTIONS && Play.Steps >= 700 && Play.Steps <= 800;
    return bench_Verdict(bOk, "%d steps, %d of %d actions started, %d done at the plain loop's step", Play.Steps,
                         Started, CINBENCH_ACTIONS, Same);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    cinbench_Setup();
    s_Play = cinbench_Play();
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
