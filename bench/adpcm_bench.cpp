// IMA ADPCM decode and encode speed in samples per second, against a plain
// copy of the same number of 16-bit PCM samples in the same run (the cost a
// channel pays for PCM data). Ten seconds of a 22,050 Hz mono signal. After
// the table the program prints samples per second and the decode-to-copy
// wall-time ratio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "q_memory.h"

#include "Quendle/Bravik/Audio/audio_adpcm.h"

namespace
{
constexpr s32 ADPCMBENCH_BLOCKS = 22050 * 10 / 64;
constexpr s32 ADPCMBENCH_SAMPLES = ADPCMBENCH_BLOCKS * 64;

std::vector<s16> adpcmbench_Source;
std::vector<u8> adpcmbench_Encoded;

void adpcmbench_Setup()
{
    adpcmbench_Source.resize(ADPCMBENCH_SAMPLES);
    u32 x = 12345;
    for (s32 i = 0; i < ADPCMBENCH_SAMPLES; i++)
    {
        x = x * 1103515245u + 12345u;
        const double Tone = 9000.0 * std::sin(i * 0.0627) + 4000.0 * std::sin(i * 0.31);
        adpcmbench_Source[i] = (s16)(Tone + (double)((x >> 16) & 1023) - 512.0);
    }
    adpcmbench_Encoded.resize((size_t)ADPCMBENCH_BLOCKS * ADPCM_MONO_BLOCK_BYTES);
    adpcm_codec Codec;
    Codec.Setup(adpcm_MakeFormat(1, 22050), ADPCM_MODE_ENCODE);
    Codec.Convert(adpcmbench_Source.data(), adpcmbench_Encoded.data(), ADPCMBENCH_BLOCKS);
}

void adpcmbench_Decode(benchmark::State& State)
{
    adpcm_codec Codec;
    Codec.Setup(adpcm_MakeFormat(1, 22050), ADPCM_MODE_DECODE);
    std::vector<s16> Out(ADPCMBENCH_SAMPLES);
    for (auto _ : State)
    {
        if (!Codec.Convert(adpcmbench_Encoded.data(), Out.data(), ADPCMBENCH_BLOCKS))
            State.SkipWithError("decode failed");
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * ADPCMBENCH_SAMPLES);
}

void adpcmbench_PcmCopy(benchmark::State& State)
{
    std::vector<s16> Out(ADPCMBENCH_SAMPLES);
    for (auto _ : State)
    {
        std::memcpy(Out.data(), adpcmbench_Source.data(), (size_t)ADPCMBENCH_SAMPLES * 2);
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * ADPCMBENCH_SAMPLES);
}

void adpcmbench_Encode(benchmark::State& State)
{
    const s32 Mode = (s32)State.range(0);
    // The searching encoders are slow: they work on a tenth of the signal.
    const s32 Blocks = Mode == ADPCM_MODE_ENCODE ? ADPCMBENCH_BLOCKS : ADPCMBENCH_BLOCKS / 10;
    std::vector<u8> Out((size_t)Blocks * ADPCM_MONO_BLOCK_BYTES);
    for (auto _ : State)
    {
        adpcm_codec Codec;
        Codec.Setup(adpcm_MakeFormat(1, 22050), Mode);
        if (!Codec.Convert(adpcmbench_Source.data(), Out.data(), Blocks))
            State.SkipWithError("encode failed");
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * (int64_t)Blocks * 64);
}

BENCHMARK(adpcmbench_Decode)->Name("adpcm/decode")->Unit(benchmark::kMicrosecond);
BENCHMARK(adpcmbench_PcmCopy)->Name("adpcm/pcm_copy")->Unit(benchmark::kMicrosecond);
BENCHMARK(adpcmbench_Encode)->Name("adpcm/encode")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

class adpcmbench_reporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& r : Runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
            {
                m_Times[r.benchmark_name()] = r.GetAdjustedRealTime();
                auto it = r.counters.find("items_per_second");
                if (it != r.counters.end())
                    m_Rates[r.benchmark_name()] = it->second.value;
            }
        ConsoleReporter::ReportRuns(Runs);
    }
    void PrintSummary() const
    {
        std::printf("\n");
        for (const auto& [Name, Rate] : m_Rates)
            std::printf("%-20s %12.0f samples/s\n", Name.c_str(), Rate);
        auto a = m_Times.find("adpcm/decode"), b = m_Times.find("adpcm/pcm_copy");
        if (a != m_Times.end() && b != m_Times.end() && b->second > 0.0)
            std::printf("ADPCM decode / PCM copy wall-time ratio: %.2f\n", a->second / b->second);
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Rates;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    adpcmbench_Setup();
    adpcmbench_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintSummary();
    q_Kill();
    benchmark::Shutdown();
    return 0;
}
