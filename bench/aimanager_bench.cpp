// One logic step of the AI manager over 1,000 links, each an And of two
// polled triggers with one action, a third of them firing in every step (the
// links repeat, so every one is evaluated every step), against a plain loop
// over arrays that asks the same answers and counts the same firings. After
// the table the program prints the microseconds of one step and the
// manager-to-loop ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "q_memory.h"

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"

namespace
{
constexpr s32 AIBENCH_LINKS = 1000;
constexpr s32 AIBENCH_TRIGGER_TYPE = 1;
constexpr s32 AIBENCH_ACTION_TYPE = 2;
constexpr f32 AIBENCH_STEP = 1.0f / 30.0f;

// Trigger 2n holds always, trigger 2n + 1 when n is a multiple of 3.
std::vector<bool> aibench_Answers;
long aibench_Executions = 0;

class aibench_trigger : public AITrigger
{
public:
    explicit aibench_trigger(s32 Index) : AITrigger(Index) {}
    qbool IsTriggered(f32 DeltaTime) override
    {
        if (aibench_Answers[static_cast<size_t>(m_Index)])
            SetTriggered();
        return AITrigger::IsTriggered(DeltaTime);
    }
};

class aibench_action : public AIAction
{
public:
    explicit aibench_action(s32 Index) : AIAction(Index) {}
    void Execute() override { aibench_Executions++; }
};

void aibench_Set(const std::string& Path, s32 Value)
{
    prop_query Q;
    Q.SetInt(Value);
    g_AIManager.SetProperty(Path.c_str(), Q);
}

// The links built through the manager's editor paths.
void aibench_Setup()
{
    aibench_Answers.resize(2 * AIBENCH_LINKS);
    for (s32 n = 0; n < AIBENCH_LINKS; n++)
    {
        aibench_Answers[2 * n] = true;
        aibench_Answers[2 * n + 1] = n % 3 == 0;
    }
    aimanager_SetTriggerCreator(AIBENCH_TRIGGER_TYPE, ai_CreateTrigger<aibench_trigger>);
    aimanager_SetActionCreator(AIBENCH_ACTION_TYPE, ai_CreateAction<aibench_action>);
    g_AIManager.Clear();
    aibench_Set("AIManager\\Triggers\\TriggerCount", 2 * AIBENCH_LINKS);
    aibench_Set("AIManager\\Actions\\ActionCount", AIBENCH_LINKS);
    aibench_Set("AIManager\\Links\\LinkCount", AIBENCH_LINKS);
    for (s32 i = 0; i < 2 * AIBENCH_LINKS; i++)
        aibench_Set("AIManager\\Triggers\\Trigger " + std::to_string(i) + "\\Type", AIBENCH_TRIGGER_TYPE);
    for (s32 n = 0; n < AIBENCH_LINKS; n++)
    {
        const std::string Action = "AIManager\\Actions\\Action " + std::to_string(n) + "\\";
        const std::string Link = "AIManager\\Links\\Link " + std::to_string(n) + "\\";
        aibench_Set(Action + "Type", AIBENCH_ACTION_TYPE);
        prop_query Repeats;
        Repeats.SetBool(TRUE);
        g_AIManager.SetProperty((Link + "Repeats").c_str(), Repeats);
        aibench_Set(Link + "TriggerCount", 2);
        aibench_Set(Link + "Trigger Index0", 2 * n);
        aibench_Set(Link + "Trigger Index1", 2 * n + 1);
        aibench_Set(Link + "ActionCount", 1);
        aibench_Set(Link + "Action Index0", n);
    }
}

// The reference: the same links as arrays, the same answers asked in the same
// order, the same per-entry bits kept, one execution per firing.
struct aibench_plain
{
    std::vector<s32> Triggers; // two per link
    std::vector<s32> Actions;  // one per link
    std::vector<u32> TriggerBits, ActionBits;
    long Executions = 0;

    aibench_plain()
    {
        for (s32 n = 0; n < AIBENCH_LINKS; n++)
        {
            Triggers.push_back(2 * n);
            Triggers.push_back(2 * n + 1);
            Actions.push_back(n);
        }
        TriggerBits.assign(Triggers.size(), 0);
        ActionBits.assign(Actions.size(), 0);
    }
    void Step()
    {
        for (s32 n = 0; n < AIBENCH_LINKS; n++)
        {
            bool bAll = true;
            for (s32 k = 0; k < 2; k++)
            {
                const s32 t = Triggers[static_cast<size_t>(2 * n + k)];
                const bool bHolds = aibench_Answers[static_cast<size_t>(t)];
                TriggerBits[static_cast<size_t>(t)] = bHolds ? (TriggerBits[static_cast<size_t>(t)] | 1u) : 0u;
                bAll = bAll && bHolds;
            }
            if (bAll)
            {
                ActionBits[static_cast<size_t>(Actions[static_cast<size_t>(n)])] |= 1u;
                Executions++;
            }
        }
        for (u32& b : TriggerBits)
            b = (b & 1u) ? 2u : 0u;
        for (u32& b : ActionBits)
            b = (b & 1u) ? 2u : 0u;
    }
};

void aibench_Engine(benchmark::State& State)
{
    for (auto _ : State)
        g_AIManager.OnAdvanceLogic(AIBENCH_STEP);
    benchmark::DoNotOptimize(aibench_Executions);
    State.SetItemsProcessed(State.iterations() * AIBENCH_LINKS);
}

void aibench_Plain(benchmark::State& State)
{
    aibench_plain Plain;
    for (auto _ : State)
    {
        Plain.Step();
        benchmark::DoNotOptimize(Plain.Executions);
    }
    State.SetItemsProcessed(State.iterations() * AIBENCH_LINKS);
}

BENCHMARK(aibench_Engine)->Name("ai_step/engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(aibench_Plain)->Name("ai_step/plain_loop")->Unit(benchmark::kMicrosecond);

// Before timing: one step fires the same links and executes the same actions
// in the manager and in the plain loop (every third link: 334 of 1,000).
BENCH_CHECK(firings)
{
    aibench_Executions = 0;
    g_AIManager.OnAdvanceLogic(AIBENCH_STEP);
    aibench_plain Plain;
    Plain.Step();
    const long Expected = (AIBENCH_LINKS + 2) / 3;
    return bench_Verdict(aibench_Executions == Plain.Executions && Plain.Executions == Expected,
                         "%ld executions in the manager, %ld in the plain loop, %ld expected", aibench_Executions,
                         Plain.Executions, Expected);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    aibench_Setup();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nAI manager step of %d links: %.1f microseconds\n", AIBENCH_LINKS, Reporter.Time("ai_step/engine"));
    double r;
    if (Reporter.Ratio("ai_step/engine", "ai_step/plain_loop", r))
        std::printf("AI manager step / plain loop wall-time ratio: %.2f\n", r);
    g_AIManager.Clear();
    q_Kill();
    benchmark::Shutdown();
    return 0;
}
