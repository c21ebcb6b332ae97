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

#include "bench_check.h"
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

// The straight 32-to-565 loop.
void ReferenceTo565(const u8* p, std::vector<u16>& Out)
{
    for (size_t i = 0; i < Out.size(); ++i, p += 4)
        Out[i] = u16((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
}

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
        ReferenceTo565(Copy.data(), Out);
        benchmark::DoNotOptimize(Out.data());
    }
    SetRate(State);
}

// Before timing: the engine's 565 conversion gives the reference loop's
// pixels exactly, and every other 16- and 32-bit conversion timed against
// that loop gives what the same loop gives for its format (each channel cut
// to its bits and moved to its place, unused bits set).
BENCH_CHECK(rgb565)
{
    qbitmap Src;
    MakeBenchPicture(Src);
    qbitmap Bm(Src);
    Bm.ConvertFormat(QBM_FMT_16_RGB_565);
    std::vector<u16> Ref(size_t(BENCH_SIZE) * BENCH_SIZE);
    ReferenceTo565(static_cast<const u8*>(Src.GetData()), Ref);
    const bool bSame = Bm.GetFormat() == QBM_FMT_16_RGB_565 &&
                       std::memcmp(Bm.GetData(), Ref.data(), Ref.size() * sizeof(u16)) == 0;
    return bench_Verdict(bSame, "%d x %d pixels %s", BENCH_SIZE, BENCH_SIZE, bSame ? "the same" : "differ");
}

BENCH_CHECK(every_format)
{
    qbitmap Src;
    MakeBenchPicture(Src);
    const u8* pSrc = static_cast<const u8*>(Src.GetData());
    const s32 Formats[] = {QBM_FMT_16_RGBA_4444, QBM_FMT_16_ARGB_4444, QBM_FMT_16_RGBA_5551, QBM_FMT_16_RGBU_5551,
                           QBM_FMT_16_ARGB_1555, QBM_FMT_16_URGB_1555, QBM_FMT_16_RGB_565,   QBM_FMT_16_BGRA_4444,
                           QBM_FMT_16_ABGR_4444, QBM_FMT_16_BGRA_5551, QBM_FMT_16_BGRU_5551, QBM_FMT_16_ABGR_1555,
                           QBM_FMT_16_UBGR_1555, QBM_FMT_16_BGR_565,   QBM_FMT_32_RGBA_8888, QBM_FMT_32_RGBU_8888,
                           QBM_FMT_32_URGB_8888, QBM_FMT_32_BGRA_8888, QBM_FMT_32_BGRU_8888, QBM_FMT_32_ABGR_8888,
                           QBM_FMT_32_UBGR_8888};
    for (s32 Format : Formats)
    {
        const qbitmap_format& F = qbitmap_GetFormat(Format);
        qbitmap Bm(Src);
        Bm.ConvertFormat(Format);
        const u8* pOut = static_cast<const u8*>(Bm.GetData());
        const s32 Bytes = F.BPP / 8;
        if (Bm.GetFormat() != Format)
            return bench_Verdict(false, "%s: not converted", F.Name);
        for (s32 i = 0; i < BENCH_SIZE * BENCH_SIZE; ++i)
        {
            const u8* p = pSrc + size_t(i) * 4;
            const u32 In[4] = {p[2], p[1], p[0], p[3]}; // R, G, B, A
            u32 v = F.Bits[4] > 0 ? u32(F.Mask[4]) : 0u;
            for (s32 c = 0; c < 4; ++c)
                if (F.Bits[c] > 0)
                    v |= ((In[c] >> F.Loss[c]) << F.Shift[c]) & u32(F.Mask[c]);
            u32 Got = 0;
            for (s32 b = 0; b < Bytes; ++b)
                Got |= u32(pOut[size_t(i) * size_t(Bytes) + size_t(b)]) << (8 * b);
            if (Got != v)
                return bench_Verdict(false, "%s: pixel %d is 0x%X, the loop gives 0x%X", F.Name, i, Got, v);
        }
    }
    return bench_Verdict(true, "%zu formats, %d x %d pixels each, the same", sizeof(Formats) / sizeof(Formats[0]),
                         BENCH_SIZE, BENCH_SIZE);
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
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
