// The software mixer's cost: 64 playing buffers at assorted rates (so every
// one is resampled) mixed into one second of 44,100 Hz stereo per iteration;
// /0 with every buffer centred, /1 with a quarter panned and a quarter stereo.
// "rt_ratio" is the mixer's CPU time per second of audio (1.0 = all of one
// core in real time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

namespace
{
double mixbench_CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Routes of the buffers: all centred (the engine's unpanned sounds), or a
// mix of centred, panned and stereo buffers.
enum mixbench_routes
{
    MIXBENCH_CENTRED = 0,
    MIXBENCH_MIXED = 1,
};

void BM_Mix64Channels(benchmark::State& State)
{
    const bool bMixed = State.range(0) == MIXBENCH_MIXED;
    std::vector<mix_buffer*> Buffers;
    for(s32 i = 0; i < MIX_MAX_BUFFERS; i++)
    {
        const u32 Rate = 11025 + (u32)i * 997; // 11 kHz .. 74 kHz: no buffer at the output rate
        const u32 Samples = Rate / 2;           // half a second, looping
        // Mixed: every fourth buffer stereo, every fourth (offset by one) panned.
        const s32 Channels = (bMixed && i % 4 == 0) ? 2 : 1;
        mix_buffer* b = mix_CreateBuffer(Samples * 2 * (u32)Channels, Rate, Channels);
        void* p1;
        void* p2;
        u32 n1;
        u32 n2;
        b->Lock(0, Samples * 2 * (u32)Channels, &p1, &n1, &p2, &n2);
        s16* s = (s16*)p1;
        for(u32 k = 0; k < Samples * (u32)Channels; k++)
            s[k] = (s16)(400.0 * std::sin(0.05 * (double)k * (1 + i % 7)));
        b->Unlock();
        if(bMixed && i % 4 == 1)
            b->SetPan(1.0f, 0.3f + 0.01f * (f32)i);
        b->SetVolume(-(s32)(i * 20));
        b->SetFrequency(Rate + (u32)i * 13);
        b->Play(1);
        Buffers.push_back(b);
    }
    std::vector<s16> Out(MIX_OUTPUT_RATE * 2);
    double Cpu = 0.0;
    for(auto _ : State)
    {
        const double c0 = mixbench_CpuSeconds();
        mix_Render(Out.data(), MIX_OUTPUT_RATE);
        Cpu += mixbench_CpuSeconds() - c0;
        benchmark::DoNotOptimize(Out.data());
    }
    State.counters["rt_ratio"] = benchmark::Counter(Cpu / (double)State.iterations());
    State.counters["channels"] = MIX_MAX_BUFFERS;
    for(mix_buffer* b : Buffers)
        b->Release();
}
} // namespace

BENCHMARK(BM_Mix64Channels)->Arg(MIXBENCH_CENTRED)->Arg(MIXBENCH_MIXED)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
