// Item pools and string tables against the standard library in the same run:
// pool::Alloc/Free of resource-entry-sized items against new/delete of the
// same size (a shuffled free order, as entries come and go), and keyed
// string-table lookups against std::map<std::string, std::u16string>.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Support/Base/Pool/Pool.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "bench_check.h"
#include "q_memory.h"
#include "tool_strings.h"

namespace
{
// Only chars, so there is no padding: sizeof is exactly 136, and both the pool and new are asked
// for that size.
struct pool_bench_item
{
    char Bytes[136]; // about a resource entry
};

// Takes its blocks from q_malloc. KillAll is called in this destructor because virtual calls made
// from the base class's destructor would no longer reach the FreeBlock override here.
class pool_bench_pool : public pool
{
public:
    ~pool_bench_pool() override { KillAll(); }

protected:
    void* AllocBlock() override { return q_malloc(GetItemsPerBlock() * GetItemSize()); }
    void FreeBlock(void* p) override { q_free(p); }
};

// Returns a permutation of 0 to n - 1, so a loop over it frees each slot exactly once. The fixed
// seed gives the pool and new/delete the same order at the same n. n must fit in an s32.
std::vector<s32> pool_bench_Order(s64 n)
{
    std::vector<s32> Order((size_t)n);
    for (s32 i = 0; i < (s32)n; i++)
        Order[(size_t)i] = i;
    std::shuffle(Order.begin(), Order.end(), std::mt19937(7));
    return Order;
}

void BM_PoolAllocFree(benchmark::State& State)
{
    const s64 n = State.range(0);
    const std::vector<s32> Order = pool_bench_Order(n);
    pool_bench_pool P;
    P.Init(0, (s32)n, sizeof(pool_bench_item), 64);
    std::vector<s32> Handles((size_t)n);
    for (auto _ : State)
    {
        for (s64 i = 0; i < n; i++)
        {
            s32 Block, Item;
            benchmark::DoNotOptimize(P.Alloc(&Block, &Item));
            Handles[(size_t)i] = P.MakeHandle(Block, Item);
        }
        // Each pass gives back all it took, so the next one starts with nothing in use.
        for (s32 i : Order)
            P.Free(Handles[(size_t)i]);
    }
    // One item counts as an allocation together with its free: with n = 64, a pass adds 64, not
    // 128.
    State.SetItemsProcessed(State.iterations() * n);
}

void BM_NewDelete(benchmark::State& State)
{
    const s64 n = State.range(0);
    const std::vector<s32> Order = pool_bench_Order(n);
    std::vector<pool_bench_item*> Items((size_t)n);
    for (auto _ : State)
    {
        for (s64 i = 0; i < n; i++)
        {
            Items[(size_t)i] = new pool_bench_item;
            // Letting the pointer escape keeps the compiler from removing the new/delete pair
            // altogether.
            benchmark::DoNotOptimize(Items[(size_t)i]);
        }
        for (s32 i : Order)
            delete Items[(size_t)i];
    }
    State.SetItemsProcessed(State.iterations() * n);
}

// Holds the same keys and texts in a string table and in a map, so both lookups answer the same
// questions. The benchmarks build it before their timed loops, which keeps the building out of the
// figures.
struct strings_bench_data
{
    std::vector<std::string> Keys;
    string_table Table;
    std::map<std::string, std::u16string> Map;

    explicit strings_bench_data(s64 n)
    {
        std::vector<tool_string_entry> Entries;
        for (s64 i = 0; i < n; i++)
        {
            // 7919 and 100003 share no factor, so the numbers stay distinct while n is at most
            // 100003, and they do not rise steadily: i = 12 gives 95028, i = 13 gives 102947 -
            // 100003 = 2944.
            std::string Key = "IDS_TEXT_" + std::to_string(i * 7919 % 100003);
            Keys.push_back(Key);
            Entries.push_back({Key, u"Some text of moderate length", u""});
            Map[Key] = u"Some text of moderate length";
        }
        std::vector<std::uint8_t> Image;
        std::string Error;
        tool_StringsBuild(Entries, Image, Error);
        Table.LoadMemory("bench", Image.data(), (s32)Image.size());
        // Shuffled only after both containers are filled, so lookups do not follow the order of
        // insertion. The fixed seed asks both benchmarks for the keys in the same order.
        std::shuffle(Keys.begin(), Keys.end(), std::mt19937(9));
    }
};

void BM_StringTableFindText(benchmark::State& State)
{
    strings_bench_data D(State.range(0));
    size_t i = 0;
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(D.Table.FindText(D.Keys[i].c_str()));
        // Wraps round to the first key after the last: with 100 keys, 99 is followed by 0.
        i = (i + 1) % D.Keys.size();
    }
}

void BM_StdMapFind(benchmark::State& State)
{
    strings_bench_data D(State.range(0));
    size_t i = 0;
    for (auto _ : State)
    {
        // The same work as the table: the key is given as a C string.
        auto It = D.Map.find(std::string(D.Keys[i].c_str()));
        benchmark::DoNotOptimize(It);
        i = (i + 1) % D.Keys.size();
    }
}
} // namespace

// Before timing: at every size the pool hands out as many distinct items as
// new does, each its item's size apart from the others and found again
// through its handle, and takes them all back in the shuffled order; the
// string table gives for every key the text the map gives.
BENCH_CHECK(pool)
{
    // The same sizes as the BENCHMARK lines below; a size added there needs adding here to be
    // checked before it is timed.
    for (s64 n : {64, 1024, 16384})
    {
        const std::vector<s32> Order = pool_bench_Order(n);
        pool_bench_pool P;
        P.Init(0, (s32)n, sizeof(pool_bench_item), 64);
        std::vector<s32> Handles((size_t)n);
        std::vector<const char*> Items;
        for (s64 i = 0; i < n; i++)
        {
            s32 Block, Item;
            Items.push_back(static_cast<const char*>(P.Alloc(&Block, &Item)));
            Handles[(size_t)i] = P.MakeHandle(Block, Item);
            if (!Items.back() || P.GetItem(Handles[(size_t)i]) != Items.back())
                return bench_Verdict(false, "%lld items: item %lld not found through its handle", (long long)n,
                                     (long long)i);
        }
        // Once sorted by address, comparing neighbours is enough to find an overlap. A gap of 136
        // bytes passes, while 135, or 0 for an item handed out twice, fails.
        std::vector<const char*> Sorted = Items;
        std::sort(Sorted.begin(), Sorted.end());
        for (size_t i = 1; i < Sorted.size(); i++)
            if (Sorted[i] - Sorted[i - 1] < (std::ptrdiff_t)sizeof(pool_bench_item))
                return bench_Verdict(false, "%lld items: two items overlap", (long long)n);
        if (P.GetInUse() != (s32)n)
            return bench_Verdict(false, "%lld items: the pool counts %d in use", (long long)n, P.GetInUse());
        for (s32 i : Order)
            P.Free(Handles[(size_t)i]);
        if (P.GetInUse() != 0)
            return bench_Verdict(false, "%lld items: %d still in use after freeing all", (long long)n, P.GetInUse());
    }
    return bench_Verdict(true, "64, 1,024 and 16,384 distinct items handed out and taken back");
}

BENCH_CHECK(strings)
{
    for (s64 n : {100, 5000})
    {
        strings_bench_data D(n);
        for (const std::string& Key : D.Keys)
        {
            const qwchar* pText = D.Table.FindText(Key.c_str());
            const std::u16string& Want = D.Map.at(Key);
            // The null test must come first, as a std::u16string cannot be built from a null
            // pointer.
            if (!pText || std::u16string(pText) != Want)
                return bench_Verdict(false, "%lld keys: \"%s\" gives other text", (long long)n, Key.c_str());
        }
    }
    return bench_Verdict(true, "every key of 100 and 5,000 gives the map's text");
}

BENCHMARK(BM_PoolAllocFree)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_NewDelete)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_StringTableFindText)->Arg(100)->Arg(5000);
BENCHMARK(BM_StdMapFind)->Arg(100)->Arg(5000);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A result of zero or more is the exit code and ends the run before timing; a negative one
    // lets the benchmarks go ahead.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
