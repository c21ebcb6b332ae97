// The object pass: 10,000 stand-in objects stepped through obj_mgr::AdvanceLogic
// (type order, logic-off and destroy checks, profiling scopes) and through a
// bare type loop, against the reference of a std::vector of object pointers
// with the same virtual OnAdvanceLogic call ("pass/engine" against
// "pass/vector"). items_per_second counts objects stepped: divide by 1,000 for
// objects per millisecond.
#include <benchmark/benchmark.h>

#include <vector>

#include "Support/ObjectMgr/ObjectMgr.h"
#include "bench_ratio.h"
#include "q_vector.h"

namespace
{
constexpr s32 OBJ_BENCH_COUNT = 10000;

class objbench_mover : public object
{
public:
    void OnAdvanceLogic(f32 DeltaTime) override
    {
        m_Accum.x += DeltaTime;
        m_Accum.y += m_Accum.x * 0.5f;
    }
    vector3 m_Accum{0, 0, 0};
};

// Type id 1 never names a real type, so the stand-in cannot clash with one.
object_desc s_ObjBenchDesc(1, "BenchMover", obj_CreateInstance<objbench_mover>, 0, sizeof(objbench_mover), TRUE);

void objbench_Fill()
{
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    for (s32 i = 0; i < OBJ_BENCH_COUNT; i++)
        g_ObjMgr.CreateObject(1, static_cast<guid>(i + 1));
}

void objbench_Rate(benchmark::State& State)
{
    State.SetItemsProcessed(State.iterations() * OBJ_BENCH_COUNT);
}

void BM_ObjMgrAdvanceLogic(benchmark::State& State)
{
    objbench_Fill();
    for (auto _ : State)
        g_ObjMgr.AdvanceLogic(0.033f);
    objbench_Rate(State);
    g_ObjMgr.Kill();
}
BENCHMARK(BM_ObjMgrAdvanceLogic)->Name("pass/engine")->Unit(benchmark::kMicrosecond);

void BM_ObjMgrTypeLoop(benchmark::State& State)
{
    objbench_Fill();
    for (auto _ : State)
    {
        s32 Depth = g_ObjMgr.StartTypeLoop(1);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
            g_ObjMgr.GetObjectBySlot(Slot, FALSE)->OnAdvanceLogic(0.033f);
        g_ObjMgr.EndTypeLoop(Depth);
    }
    objbench_Rate(State);
    g_ObjMgr.Kill();
}
BENCHMARK(BM_ObjMgrTypeLoop)->Name("typeloop")->Unit(benchmark::kMicrosecond);

void BM_ReferenceVectorOfPointers(benchmark::State& State)
{
    std::vector<object*> Objects;
    for (s32 i = 0; i < OBJ_BENCH_COUNT; i++)
        Objects.push_back(new objbench_mover);
    for (auto _ : State)
        for (object* p : Objects)
            p->OnAdvanceLogic(0.033f);
    objbench_Rate(State);
    for (object* p : Objects)
        delete p;
}
BENCHMARK(BM_ReferenceVectorOfPointers)->Name("pass/vector")->Unit(benchmark::kMicrosecond);
} // namespace

// After the table the program prints the object pass's CPU time over the
// vector of pointers'.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintPairRatios("object pass / vector of pointers CPU time ratio:", "/vector");
    benchmark::Shutdown();
    return 0;
}
