// Bitmap conversions on a 1024 x 1024 32_ARGB_8888 picture: to each 16-bit
// format, to P8 through the quantiser, and mip building; in megapixels per
// second. Reference: a hand-written 32-to-565 loop over the same pixels,
// the floor any table-driven conversion is measured against. After the
// table the program prints each conversion's wall-time ratio to it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"

#include "q_bitmap.h"
#include "q_memory.h"

namespace
{
const s32 BENCH_SIZE = 1024;

// A picture with gradients, noise and a few flat areas.
void MakeBenchPicture(qbitmap& Bm)
{
    u8* p = static_cast<u8*>(q_malloc(BENCH_SIZE * BENCH_SIZE * 4));
    u32 Seed = 12345;
    for (s32 y = 0; y < BENCH_SIZE; ++y)
        for (s32 x = 0; x < BENCH_SIZE; ++x)
        {
            Seed = Seed * 1664525u + 1013904223u;
            u8* q = p + (size_t(y) * BENCH_SIZE + x) * 4;
            const bool bFlat = ((x / 128) + (y / 128)) % 5 == 0;
            q[0] = bFlat ? 40 : u8(x / 4 + (Seed >> 28));
            q[1] = bFlat ? 90 : u8(y / 4 + (Seed >> 27 & 7));
            q[2] = u8((x + y) / 8);
            q[3] = u8(x < 512 ? 255 : (x / 4) & 0xFF);
        }
    Bm.Setup(QBM_FMT_32_ARGB_8888, BENCH_SIZE, BENCH_SIZE, 1, p, 0, nullptr);
}

void SetRate(benchmark::State& State)
{
    State.counters["MP/s"] = benchmark::Counter(double(State.iterations()) * BENCH_SIZE * BENCH_SIZE / 1e6,
                                                benchmark::Counter::kIsRate);
}

// Converts the picture to the format the argument names, from a fresh copy each time.
void BM_Convert(benchmark::State& State)
{
    qbitmap Src;
    MakeBenchPicture(Src);
    const s32 Format = s32(State.range(0));
    State.SetLabel(qbitmap_GetFormat(Format).Name);
    for (auto _ : State)
    {
        qbitmap Bm(Src);
        Bm.ConvertFormat(Format);
        benchmark::DoNotOptimize(Bm.GetData());
    }
    SetRate(State);
}
BENCHMARK(BM_Convert)
    ->Name("BM_ConvertTo16")
    ->DenseRange(QBM_FMT_16_RGBA_4444, QBM_FMT_16_RGB_565)
    ->DenseRange(QBM_FMT_16_BGRA_4444, QBM_FMT_16_BGR_565)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Convert)
    ->Name("BM_ConvertTo32")
    ->Arg(QBM_FMT_32_RGBA_8888)
    ->Arg(QBM_FMT_32_RGBU_8888)
    ->Arg(QBM_FMT_32_URGB_8888)
    ->DenseRange(QBM_FMT_32_BGRA_8888, QBM_FMT_32_UBGR_8888)
    ->Unit(benchmark::kMillisecond);

// Without alpha: inverse colour map; with alpha: alpha ranges and a search.
BENCHMARK(BM_Convert)->Name("BM_ConvertToP8")->Arg(QBM_FMT_P8_URGB_8888)->Arg(QBM_FMT_P8_ARGB_8888)->Unit(benchmark::kMillisecond);

void BM_BuildMips(benchmark::State& State)
{
    qbitmap Src;
    MakeBenchPicture(Src);
    for (auto _ : State)
    {
        qbitmap Bm(Src);
        Bm.BuildMips(16);
        benchmark::DoNotOptimize(Bm.GetData());
    }
    SetRate(State);
}
BENCHMARK(BM_BuildMips)->Unit(benchmark::kMillisecond);

// Reference: the copy plus a straight 32-to-565 loop.
void BM_ReferenceTo565(benchmark::State& State)
{
    qbitmap Src;
    MakeBenchPicture(Src);
    std::vector<u8> Copy(size_t(BENCH_SIZE) * BENCH_SIZE * 4);
    std::vector<u16> Out(size_t(BENCH_SIZE) * BENCH_SIZE);
    for (auto _ : State)
    {
        std::memcpy(Copy.data(), Src.GetData(), Copy.size());
        const u8* p = Copy.data();
        for (size_t i = 0; i < Out.size(); ++i, p += 4)
            Out[i] = u16((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
        benchmark::DoNotOptimize(Out.data());
    }
    SetRate(State);
}
BENCHMARK(BM_ReferenceTo565)->Unit(benchmark::kMillisecond);
} // namespace

// Keeps every run's time under its full name (with the format argument).
class bitmap_bench_reporter : public bench_ratio_reporter
{
public:
    std::map<std::string, std::pair<double, std::string>> m_Runs; // time, label

protected:
    void OnRun(const Run& r) override { m_Runs[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.report_label}; }
};

int main(int argc, char** argv)
{
    q_Init();
    benchmark::Initialize(&argc, argv);
    bitmap_bench_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto Ref = Reporter.m_Runs.find("BM_ReferenceTo565");
    if (Ref != Reporter.m_Runs.end() && Ref->second.first > 0)
    {
        std::printf("\nconversion / hand-written 565 loop wall-time ratio:\n");
        for (const auto& r : Reporter.m_Runs)
            if (r.first.rfind("BM_ConvertTo", 0) == 0 && r.first.rfind("BM_ConvertToP8", 0) != 0)
                std::printf("  %-14s %.2f\n", r.second.second.c_str(), r.second.first / Ref->second.first);
    }
    benchmark::Shutdown();
    q_Kill();
    return 0;
}
