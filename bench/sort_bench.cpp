// q_qsort against std::sort given the same comparison through a function
// pointer, on the same data in the same run: random 32-bit keys, and 16-byte records with few distinct keys (the shape of sorting
// mesh facets by material). Each iteration copies an unsorted input into a
// work buffer first, for both sorts alike. The inputs cycle through about a
// million elements of different arrays, so the branch predictor cannot learn
// one small array by heart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "q_sort.h"

namespace
{
struct sort_bench_record
{
    s32 Key;
    s32 Payload[3];
};

// Number of different inputs of n elements to cycle through.
size_t sort_bench_Inputs(s64 n) { return (size_t)std::max<s64>(1, (1 << 20) / n); }

std::vector<s32> sort_bench_Ints(s64 n)
{
    std::mt19937 Rng(42);
    std::vector<s32> v((size_t)n * sort_bench_Inputs(n));
    for (s32& x : v)
        x = (s32)Rng();
    return v;
}

std::vector<sort_bench_record> sort_bench_Records(s64 n)
{
    std::mt19937 Rng(43);
    std::vector<sort_bench_record> v((size_t)n * sort_bench_Inputs(n));
    for (size_t i = 0; i < v.size(); i++)
        v[i] = {(s32)(Rng() % 16), {(s32)i, 0, 0}};
    return v;
}

s32 sort_bench_CompareInt(const void* pA, const void* pB)
{
    s32 a = *static_cast<const s32*>(pA);
    s32 b = *static_cast<const s32*>(pB);
    return a < b ? -1 : (a > b ? 1 : 0);
}

s32 sort_bench_CompareRecord(const void* pA, const void* pB)
{
    s32 a = static_cast<const sort_bench_record*>(pA)->Key;
    s32 b = static_cast<const sort_bench_record*>(pB)->Key;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Times Sort on copies of the inputs Make(n) holds, one input per iteration.
template <typename T, typename MAKE, typename SORT>
void sort_bench_Run(benchmark::State& State, MAKE Make, SORT Sort)
{
    const size_t n = (size_t)State.range(0), nInputs = sort_bench_Inputs(State.range(0));
    std::vector<T> Input = Make(State.range(0));
    std::vector<T> Work(n);
    size_t Next = 0;
    for (auto _ : State)
    {
        memcpy(Work.data(), Input.data() + n * Next, n * sizeof(T));
        Next = (Next + 1) % nInputs;
        Sort(Work);
        benchmark::DoNotOptimize(Work.data());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}

// The reference: std::sort given the same comparison through a function
// pointer (kept opaque so neither side can inline it).
template <typename T>
void sort_bench_StdThroughPointer(std::vector<T>& Work, q_compare_fn pCompare)
{
    benchmark::DoNotOptimize(pCompare);
    std::sort(Work.begin(), Work.end(), [pCompare](const T& a, const T& b) { return pCompare(&a, &b) < 0; });
}

void BM_IntsQSort(benchmark::State& State)
{
    sort_bench_Run<s32>(State, sort_bench_Ints, [](std::vector<s32>& Work) {
        q_qsort(Work.data(), (s32)Work.size(), sizeof(s32), sort_bench_CompareInt);
    });
}

void BM_IntsStdSort(benchmark::State& State)
{
    sort_bench_Run<s32>(State, sort_bench_Ints,
                        [](std::vector<s32>& Work) { sort_bench_StdThroughPointer(Work, sort_bench_CompareInt); });
}

void BM_RecordsFewKeysQSort(benchmark::State& State)
{
    sort_bench_Run<sort_bench_record>(State, sort_bench_Records, [](std::vector<sort_bench_record>& Work) {
        q_qsort(Work.data(), (s32)Work.size(), sizeof(sort_bench_record), sort_bench_CompareRecord);
    });
}

void BM_RecordsFewKeysStdSort(benchmark::State& State)
{
    sort_bench_Run<sort_bench_record>(State, sort_bench_Records, [](std::vector<sort_bench_record>& Work) {
        sort_bench_StdThroughPointer(Work, sort_bench_CompareRecord);
    });
}

// The inlined forms: q_qsort_t against std::sort with the comparison inlined.
void BM_IntsQSortInline(benchmark::State& State)
{
    sort_bench_Run<s32>(State, sort_bench_Ints, [](std::vector<s32>& Work) {
        q_qsort_t(Work.data(), (s32)Work.size(),
                  [](const s32* a, const s32* b) -> s32 { return *a < *b ? -1 : (*a > *b ? 1 : 0); });
    });
}

void BM_IntsStdSortInline(benchmark::State& State)
{
    sort_bench_Run<s32>(State, sort_bench_Ints, [](std::vector<s32>& Work) { std::sort(Work.begin(), Work.end()); });
}

void BM_RecordsQSortInline(benchmark::State& State)
{
    sort_bench_Run<sort_bench_record>(State, sort_bench_Records, [](std::vector<sort_bench_record>& Work) {
        q_qsort_t(Work.data(), (s32)Work.size(), [](const sort_bench_record* a, const sort_bench_record* b) -> s32 {
            return a->Key < b->Key ? -1 : (a->Key > b->Key ? 1 : 0);
        });
    });
}

void BM_RecordsStdSortInline(benchmark::State& State)
{
    sort_bench_Run<sort_bench_record>(State, sort_bench_Records, [](std::vector<sort_bench_record>& Work) {
        std::sort(Work.begin(), Work.end(),
                  [](const sort_bench_record& a, const sort_bench_record& b) { return a.Key < b.Key; });
    });
}

// Before timing: at every size the engine's sorts (through the pointer and
// inlined) and std::sort give the same order of keys, and the records sorted
// keep every record (neither sort is stable, so records of equal keys may
// come in either order: they are compared as sets).
BENCH_CHECK(ints)
{
    for (s64 n : {100, 1000, 10000, 100000})
    {
        const std::vector<s32> Input = sort_bench_Ints(n);
        std::vector<s32> Engine(Input.begin(), Input.begin() + n), Inline = Engine, Std = Engine;
        q_qsort(Engine.data(), (s32)n, sizeof(s32), sort_bench_CompareInt);
        q_qsort_t(Inline.data(), (s32)n, [](const s32* a, const s32* b) -> s32 { return *a < *b ? -1 : (*a > *b ? 1 : 0); });
        sort_bench_StdThroughPointer(Std, sort_bench_CompareInt);
        if (Engine != Std || Inline != Std)
            return bench_Verdict(false, "%lld keys: q_qsort%s differs from std::sort", (long long)n,
                                 Engine != Std ? "" : "_t");
    }
    return bench_Verdict(true, "the same order at 100 to 100,000 keys");
}

BENCH_CHECK(records)
{
    for (s64 n : {100, 1000, 10000, 100000})
    {
        const std::vector<sort_bench_record> Input = sort_bench_Records(n);
        std::vector<sort_bench_record> Engine(Input.begin(), Input.begin() + n), Inline = Engine, Std = Engine;
        q_qsort(Engine.data(), (s32)n, sizeof(sort_bench_record), sort_bench_CompareRecord);
        q_qsort_t(Inline.data(), (s32)n, [](const sort_bench_record* a, const sort_bench_record* b) -> s32 {
            return a->Key < b->Key ? -1 : (a->Key > b->Key ? 1 : 0);
        });
        sort_bench_StdThroughPointer(Std, sort_bench_CompareRecord);
        // The same key at every place, and the same records between equal keys.
        auto ByKeyAndPayload = [](std::vector<sort_bench_record>& v) {
            for (size_t i = 0; i + 1 < v.size(); i++)
                if (v[i].Key > v[i + 1].Key)
                    return false;
            std::stable_sort(v.begin(), v.end(), [](const sort_bench_record& a, const sort_bench_record& b) {
                return a.Key != b.Key ? a.Key < b.Key : a.Payload[0] < b.Payload[0];
            });
            return true;
        };
        const bool bEngine = ByKeyAndPayload(Engine), bInline = ByKeyAndPayload(Inline), bStd = ByKeyAndPayload(Std);
        const bool bOrdered = bEngine && bInline && bStd;
        auto Same = [](const std::vector<sort_bench_record>& a, const std::vector<sort_bench_record>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const sort_bench_record& x, const sort_bench_record& y) {
                return std::memcmp(&x, &y, sizeof(x)) == 0;
            });
        };
        if (!bOrdered || !Same(Engine, Std) || !Same(Inline, Std))
            return bench_Verdict(false, "%lld records: the sorts disagree", (long long)n);
    }
    return bench_Verdict(true, "the same keys in order and the same records at 100 to 100,000 records");
}

// Pairs "<case>/<n>/engine" and "<case>/<n>/std".
void sort_bench_Register(const char* pCase, void (*pEngine)(benchmark::State&), void (*pStd)(benchmark::State&))
{
    for (s64 n : {100, 1000, 10000, 100000})
    {
        const std::string Base = std::string(pCase) + "/" + std::to_string(n);
        benchmark::RegisterBenchmark((Base + "/engine").c_str(), pEngine)->Arg(n);
        benchmark::RegisterBenchmark((Base + "/std").c_str(), pStd)->Arg(n);
    }
}
} // namespace

// After the table the program prints the q_qsort-to-std::sort time ratio of
// every pair.
int main(int argc, char** argv)
{
    sort_bench_Register("ints", BM_IntsQSort, BM_IntsStdSort);
    sort_bench_Register("records", BM_RecordsFewKeysQSort, BM_RecordsFewKeysStdSort);
    sort_bench_Register("ints_inline", BM_IntsQSortInline, BM_IntsStdSortInline);
    sort_bench_Register("records_inline", BM_RecordsQSortInline, BM_RecordsStdSortInline);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintPairRatios("q_qsort / std::sort CPU time ratios (std::sort given the comparison through a pointer; "
                             "*_inline: q_qsort_t and std::sort with it inlined):",
                             "/std");
    benchmark::Shutdown();
    return 0;
}
