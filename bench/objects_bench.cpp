// The object pass: 10,000 stand-in objects stepped through obj_mgr::AdvanceLogic
// (type order, logic-off and destroy checks, profiling scopes) and through a
// bare type loop, against the reference of a std::vector of object pointers
// with the same virtual OnAdvanceLogic call ("pass/engine" against
// "pass/vector"). items_per_second counts objects stepped: divide by 1,000 for
// objects per millisecond.
#include <benchmark/benchmark.h>

#include <vector>

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "bench_check.h"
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

// Before timing: the stand-in's record is the one registered under its id
// (else the manager would make some other type's objects), and one step of
// each way steps every object once with the same result: after three steps
// the objects' sums are those of the vector's objects, bit for bit.
f64 objbench_Sum(const std::vector<object*>& Objects)
{
    f64 Sum = 0.0;
    for (object* p : Objects)
    {
        const objbench_mover* m = static_cast<const objbench_mover*>(p);
        Sum += static_cast<f64>(m->m_Accum.x) + static_cast<f64>(m->m_Accum.y);
    }
    return Sum;
}

BENCH_CHECK(object_pass)
{
    if (obj_GetTypeTable()[1] != &s_ObjBenchDesc)
        return bench_Verdict(false, "type id 1 is registered as \"%s\", not the benchmark's mover",
                             obj_GetTypeTable()[1] ? obj_GetTypeTable()[1]->pTypeName : "nothing");
    objbench_Fill();
    std::vector<object*> Engine, TypeLoop;
    for (s32 i = 0; i < OBJ_BENCH_COUNT; i++)
        Engine.push_back(g_ObjMgr.LockObject(static_cast<guid>(i + 1)));
    for (object* p : Engine)
        if (!p || p->GetType() != 1)
        {
            g_ObjMgr.Kill();
            return bench_Verdict(false, "the manager did not make every object");
        }
    for (s32 Step = 0; Step < 3; Step++)
        g_ObjMgr.AdvanceLogic(0.033f);
    const f64 EngineSum = objbench_Sum(Engine);
    // The bare type loop from fresh objects.
    objbench_Fill();
    for (s32 i = 0; i < OBJ_BENCH_COUNT; i++)
        TypeLoop.push_back(g_ObjMgr.LockObject(static_cast<guid>(i + 1)));
    s32 Visited = 0;
    for (s32 Step = 0; Step < 3; Step++)
    {
        const s32 Depth = g_ObjMgr.StartTypeLoop(1);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop(), Visited++)
            g_ObjMgr.GetObjectBySlot(Slot, FALSE)->OnAdvanceLogic(0.033f);
        g_ObjMgr.EndTypeLoop(Depth);
    }
    const f64 TypeLoopSum = objbench_Sum(TypeLoop);
    g_ObjMgr.Kill();
    std::vector<object*> Plain;
    for (s32 i = 0; i < OBJ_BENCH_COUNT; i++)
        Plain.push_back(new objbench_mover);
    for (s32 Step = 0; Step < 3; Step++)
        for (object* p : Plain)
            p->OnAdvanceLogic(0.033f);
    const f64 PlainSum = objbench_Sum(Plain);
    for (object* p : Plain)
        delete p;
    return bench_Verdict(EngineSum == PlainSum && TypeLoopSum == PlainSum && Visited == 3 * OBJ_BENCH_COUNT,
                         "three steps of %d objects: sums %.6g (pass), %.6g (type loop, %d visits), %.6g (vector)",
                         OBJ_BENCH_COUNT, EngineSum, TypeLoopSum, Visited, PlainSum);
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
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintPairRatios("object pass / vector of pointers CPU time ratio:", "/vector");
    benchmark::Shutdown();
    return 0;
}
