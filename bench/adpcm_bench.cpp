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

#include "bench_check.h"
#include "bench_ratio.h"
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

// Before timing: the decoder gives back what the copy gives (the source
// signal) within the codec's loss, for the encoders' output of every mode
// timed: at least ADPCMBENCH_MIN_SNR decibels of signal over error, the same
// number of samples.
constexpr double ADPCMBENCH_MIN_SNR = 25.0;

BENCH_CHECK(round_trip)
{
    double Worst = 1e9;
    for (s32 Mode : {ADPCM_MODE_ENCODE, ADPCM_MODE_ENCODE_BEST, ADPCM_MODE_ENCODE_BLOCKS})
    {
        const s32 Blocks = Mode == ADPCM_MODE_ENCODE ? ADPCMBENCH_BLOCKS : ADPCMBENCH_BLOCKS / 10;
        std::vector<u8> Encoded((size_t)Blocks * ADPCM_MONO_BLOCK_BYTES);
        adpcm_codec Enc, Dec;
        Enc.Setup(adpcm_MakeFormat(1, 22050), Mode);
        Dec.Setup(adpcm_MakeFormat(1, 22050), ADPCM_MODE_DECODE);
        std::vector<s16> Decoded((size_t)Blocks * 64);
        if (!Enc.Convert(adpcmbench_Source.data(), Encoded.data(), Blocks) ||
            !Dec.Convert(Encoded.data(), Decoded.data(), Blocks))
            return bench_Verdict(false, "mode %d: the codec refused the signal", Mode);
        double Signal = 0.0, Error = 0.0;
        for (size_t i = 0; i < Decoded.size(); i++)
        {
            const double e = double(Decoded[i]) - double(adpcmbench_Source[i]);
            Signal += double(adpcmbench_Source[i]) * adpcmbench_Source[i];
            Error += e * e;
        }
        const double Snr = Error > 0.0 ? 10.0 * std::log10(Signal / Error) : 200.0;
        if (!(Snr >= ADPCMBENCH_MIN_SNR))
            return bench_Verdict(false, "mode %d: %.1f dB of signal over error, at least %.1f wanted", Mode, Snr,
                                 ADPCMBENCH_MIN_SNR);
        Worst = std::min(Worst, Snr);
    }
    return bench_Verdict(true, "decoded as the source within %.1f dB (at least %.1f wanted), every encoder mode", Worst,
                         ADPCMBENCH_MIN_SNR);
}

// Keeps the samples-per-second rate of every run beside its time.
class adpcmbench_reporter : public bench_ratio_reporter
{
public:
    void PrintSummary() const
    {
        std::printf("\n");
        for (const auto& [Name, Rate] : m_Rates)
            std::printf("%-20s %12.0f samples/s\n", Name.c_str(), Rate);
        double r;
        if (Ratio("adpcm/decode", "adpcm/pcm_copy", r))
            std::printf("ADPCM decode / PCM copy wall-time ratio: %.2f\n", r);
    }

protected:
    void OnRun(const Run& r) override
    {
        auto it = r.counters.find("items_per_second");
        if (it != r.counters.end())
            m_Rates[r.benchmark_name()] = it->second.value;
    }

private:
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
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    adpcmbench_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    Reporter.PrintSummary();
    q_Kill();
    benchmark::Shutdown();
    return 0;
}
