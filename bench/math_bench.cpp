// The engine's scalar math against the C++ library's, in the same run. Each pair
// is named "<op>/engine" and "<op>/std"; after the table the program prints the
// engine-to-library time ratio of every pair (below 1 means the engine is faster).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "q_math.h"

namespace {

// Times the engine's scalar functions and their library counterparts over the same arrays of 1024
// generated inputs. Small wrappers pass a lambda to a unary or binary loop that sums the results,
// and the checks pass similar lambdas to one comparison that finds the largest difference. main()
// runs those checks before any timing. The registered names tie the two sides together: the part
// before the slash names the pair, and the "/std" suffix marks the side to divide by.
const s32 MATHBENCH_COUNT = 1024;

// Angles over several turns both ways, and positive values for roots and remainders.
struct mathbench_inputs
{
    // From -20 up to just under 20, a little over three turns each way.
    f32 angle[MATHBENCH_COUNT];
    // From 0.001 to about 1000; the added 0.001 keeps zero out.
    f32 positive[MATHBENCH_COUNT];
    f32 ys[MATHBENCH_COUNT];
    mathbench_inputs()
    {
        // A fixed seed gives the same inputs on every run, so timings and a reported input index
        // can be compared between runs.
        u32 seed = 12345;
        for (s32 i = 0; i < MATHBENCH_COUNT; i++)
        {
            // A linear congruential step that relies on unsigned wrap-around. The first one gives
            // 87628868; shifted right by 8 that is 342300, so u is about 0.0204, angle -19.18,
            // positive 20.40 and ys 3.36.
            seed = seed * 1664525u + 1013904223u;
            // Keeps the upper 24 bits, which a float holds exactly, so u cannot round up to 1. The
            // dropped low bits are also the least random ones of such a generator.
            f32 u = (f32)(seed >> 8) / 16777216.0f;  // [0, 1)
            angle[i] = (u - 0.5f) * 40.0f;
            positive[i] = u * 1000.0f + 0.001f;
            ys[i] = (0.5f - u) * 7.0f;
        }
    }
};

const mathbench_inputs& mathbench_In()
{
    // Filled once at the first call. The benchmarks fetch it as an argument before their loop
    // starts, so filling it is not timed.
    static const mathbench_inputs s_In;
    return s_In;
}

// The function is a template parameter, so the compiler can inline the lambda and no call through
// a pointer is added to the time. The load and the addition are part of both sides' times, which
// pulls the ratio of very cheap functions towards 1.
template <typename F>
void mathbench_Unary(benchmark::State& state, const f32* pIn, F fn)
{
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (s32 i = 0; i < MATHBENCH_COUNT; i++)
            sum += fn(pIn[i]);
        // Marks the sum as used; without it the compiler could drop the loop and time nothing.
        benchmark::DoNotOptimize(sum);
    }
    // A reported time covers 1024 calls, while the items rate counts single calls.
    state.SetItemsProcessed(state.iterations() * MATHBENCH_COUNT);
}

template <typename F>
void mathbench_Binary(benchmark::State& state, const f32* pA, const f32* pB, F fn)
{
    for (auto _ : state)
    {
        f32 sum = 0.0f;
        for (s32 i = 0; i < MATHBENCH_COUNT; i++)
            sum += fn(pA[i], pB[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * MATHBENCH_COUNT);
}

void BM_sin_engine(benchmark::State& s) { mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return q_sin(x); }); }
void BM_sin_std(benchmark::State& s) { mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return std::sin(x); }); }
void BM_cos_engine(benchmark::State& s) { mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return q_cos(x); }); }
void BM_cos_std(benchmark::State& s) { mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return std::cos(x); }); }
void BM_sincos_engine(benchmark::State& s)
{
    // Returning a + b uses both results, so neither half of the work can be left out. The library
    // side makes two calls for the same sum.
    mathbench_Unary(s, mathbench_In().angle, [](f32 x) {
        f32 a, b;
        q_sincos(x, &a, &b);
        return a + b;
    });
}
void BM_sincos_std(benchmark::State& s)
{
    mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return std::sin(x) + std::cos(x); });
}
void BM_atan2_engine(benchmark::State& s)
{
    // The first array is y and the second x, the argument order of atan2; the check below passes
    // them the same way.
    mathbench_Binary(s, mathbench_In().ys, mathbench_In().angle, [](f32 y, f32 x) { return q_atan2(y, x); });
}
void BM_atan2_std(benchmark::State& s)
{
    mathbench_Binary(s, mathbench_In().ys, mathbench_In().angle, [](f32 y, f32 x) { return std::atan2(y, x); });
}
void BM_sqrt_engine(benchmark::State& s) { mathbench_Unary(s, mathbench_In().positive, [](f32 x) { return q_sqrt(x); }); }
void BM_sqrt_std(benchmark::State& s) { mathbench_Unary(s, mathbench_In().positive, [](f32 x) { return std::sqrt(x); }); }
void BM_floor_engine(benchmark::State& s) { mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return q_floor(x); }); }
void BM_floor_std(benchmark::State& s) { mathbench_Unary(s, mathbench_In().angle, [](f32 x) { return std::floor(x); }); }
void BM_fmod_engine(benchmark::State& s)
{
    mathbench_Unary(s, mathbench_In().positive, [](f32 x) { return q_fmod(x, Q_TWO_PI); });
}
void BM_fmod_std(benchmark::State& s)
{
    mathbench_Unary(s, mathbench_In().positive, [](f32 x) { return std::fmod(x, Q_TWO_PI); });
}

// Before timing: every pair over every input. Floor, square root and
// remainder are exact operations and must match bit for bit; the engine's
// sine and cosine are its own polynomials (results within 0.000001 of zero
// snapped to 0) and its atan2 goes through atan(y / x): within 2e-6 of the
// library's float results.
template <typename E, typename S>
bench_verdict mathbench_Compare(const f32* pA, const f32* pB, f32 Tolerance, E Engine, S Std)
{
    // Starts at 0 with input 0, so that is what the verdict shows when all results agree.
    f32 Worst = 0.0f;
    s32 At = 0;
    for (s32 i = 0; i < MATHBENCH_COUNT; i++)
    {
        // Without a second array the functions get 0.0f as second argument, which the one-argument
        // lambdas ignore. This lets one loop serve both kinds.
        const f32 e = pB ? Engine(pA[i], pB[i]) : Engine(pA[i], 0.0f), r = pB ? Std(pA[i], pB[i]) : Std(pA[i], 0.0f);
        const f32 d = std::fabs(e - r);
        if (!(d <= Worst)) // NaN on either side counts as the worst
            Worst = d, At = i;
    }
    // The index points into the arrays of mathbench_inputs, so a failing value can be looked up
    // there.
    return bench_Verdict(Worst <= Tolerance, "%d inputs, largest |engine - std| %.3g (input %d), tolerance %.3g",
                         MATHBENCH_COUNT, static_cast<f64>(Worst), At, static_cast<f64>(Tolerance));
}

BENCH_CHECK(sin)
{
    // An absolute tolerance, not a relative one: it allows the same error near zero as near 1.
    return mathbench_Compare(mathbench_In().angle, nullptr, 2e-6f, [](f32 x, f32) { return q_sin(x); },
                             [](f32 x, f32) { return std::sin(x); });
}
BENCH_CHECK(cos)
{
    return mathbench_Compare(mathbench_In().angle, nullptr, 2e-6f, [](f32 x, f32) { return q_cos(x); },
                             [](f32 x, f32) { return std::cos(x); });
}
BENCH_CHECK(sincos)
{
    // Twice the tolerance of the single functions, because the sum adds two errors: 2e-6 from the
    // sine and 2e-6 from the cosine can make 4e-6.
    return mathbench_Compare(mathbench_In().angle, nullptr, 4e-6f,
                             [](f32 x, f32) {
                                 f32 a, b;
                                 q_sincos(x, &a, &b);
                                 return a + b;
                             },
                             [](f32 x, f32) { return std::sin(x) + std::cos(x); });
}
BENCH_CHECK(atan2)
{
    return mathbench_Compare(mathbench_In().ys, mathbench_In().angle, 2e-6f, [](f32 y, f32 x) { return q_atan2(y, x); },
                             [](f32 y, f32 x) { return std::atan2(y, x); });
}
BENCH_CHECK(sqrt)
{
    return mathbench_Compare(mathbench_In().positive, nullptr, 0.0f, [](f32 x, f32) { return q_sqrt(x); },
                             [](f32 x, f32) { return std::sqrt(x); });
}
BENCH_CHECK(floor)
{
    // The inputs include negative values, where floor differs from dropping the fraction: -19.18
    // must give -20, not -19.
    return mathbench_Compare(mathbench_In().angle, nullptr, 0.0f, [](f32 x, f32) { return q_floor(x); },
                             [](f32 x, f32) { return std::floor(x); });
}
BENCH_CHECK(fmod)
{
    // For the first input, 20.40, three whole turns (18.85) come off and about 1.55 remains.
    return mathbench_Compare(mathbench_In().positive, nullptr, 0.0f, [](f32 x, f32) { return q_fmod(x, Q_TWO_PI); },
                             [](f32 x, f32) { return std::fmod(x, Q_TWO_PI); });
}

// Both names of a pair must agree up to the slash, or the ratio printed at the end has nothing to
// pair them by.
BENCHMARK(BM_sin_engine)->Name("sin/engine");
BENCHMARK(BM_sin_std)->Name("sin/std");
BENCHMARK(BM_cos_engine)->Name("cos/engine");
BENCHMARK(BM_cos_std)->Name("cos/std");
BENCHMARK(BM_sincos_engine)->Name("sincos/engine");
BENCHMARK(BM_sincos_std)->Name("sincos/std");
BENCHMARK(BM_atan2_engine)->Name("atan2/engine");
BENCHMARK(BM_atan2_std)->Name("atan2/std");
BENCHMARK(BM_sqrt_engine)->Name("sqrt/engine");
BENCHMARK(BM_sqrt_std)->Name("sqrt/std");
BENCHMARK(BM_floor_engine)->Name("floor/engine");
BENCHMARK(BM_floor_std)->Name("floor/std");
BENCHMARK(BM_fmod_engine)->Name("fmod/engine");
BENCHMARK(BM_fmod_std)->Name("fmod/std");

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A result of 0 or more ends the program here with that exit code, before anything is timed.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, since the reporter has times to divide only once the benchmarks have
    // reported to it.
    reporter.PrintPairRatios("engine / std CPU time ratios:", "/std");
    benchmark::Shutdown();
    return 0;
}
