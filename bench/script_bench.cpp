// The script interpreter against the Lua 5.4 interpreter (Debian's lua5.4
// program, run as a subprocess that times itself), in the same run: an
// integer loop summing 0..999,999 and a recursive fib(25) and fib(32). Both
// sides count processor time. Pairs are named
// "<case>/engine" and "<case>/lua"; after the table the program prints the
// engine-to-Lua time ratio of every pair (below 1 means the engine is faster).

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"

#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"
#include "qsc_asm.h"

namespace
{
// The same programs as tools/scripts/math.qsa.
const char* const k_ScriptBenchSource = R"(
.class math size 0
.method math.fib "ii" locals 0
    argaddr 0
    load
    iconst 2
    ilt
    jz recurse
    argaddr 0
    load
    retw
recurse:
    argaddr 0
    load
    idec
    call math.fib "ii" 4
    argaddr 0
    load
    iconst 2
    isub
    call math.fib "ii" 4
    iadd
    retw
.method math.sum "ii" locals 8
    iconst 0
    localaddr 0
    store
    pop 4
    iconst 0
    localaddr 4
    store
    pop 4
loop:
    localaddr 0
    load
    argaddr 0
    load
    ilt
    jz done
    localaddr 4
    load
    localaddr 0
    load
    iadd
    localaddr 4
    store
    pop 4
    localaddr 0
    load
    iinc
    localaddr 0
    store
    pop 4
    jmp loop
done:
    localaddr 4
    load
    retw
)";

// The engine's sum method takes this as its limit and stops before it, so it adds 0 to 999,999.
// The limit n in k_LuaLoop and the expected SCRIPTBENCH_SUM have to change with it.
const s32 SCRIPTBENCH_LOOP_COUNT = 1000000;
const s32 SCRIPTBENCH_FIB_N = 25;

// The module is assembled, loaded and linked on the first call; the static pointer then hands the
// same VM to the check and to the engine benchmarks. It is not deleted, so the reference stays
// good until the process ends. A failed build is reported on stderr and the VM is still returned,
// so callers test what CallMethod returns.
script_vm& scriptbench_VM()
{
    static script_vm* s_pVM = [] {
        q_DebugMsgMute(1);
        script_vm* pVM = new script_vm;
        std::vector<unsigned char> Image;
        std::string Error;
        // The three steps depend on each other: the assembler fills Image, the loader reads it,
        // and linking needs the loaded module. The first failure skips the rest.
        if (!qsc_Assemble(k_ScriptBenchSource, Image, Error) ||
            !pVM->LoadModuleMemory("math.qsc", Image.data(), (s32)Image.size()) || !pVM->LinkAll())
            std::fprintf(stderr, "script_bench: the benchmark module did not build: %s\n", Error.c_str());
        q_DebugMsgMute(0);
        return pVM;
    }();
    return *s_pVM;
}

// Counts the processor time of this process over its threads, not time spent waiting nor that of a
// child process. Whole seconds and nanoseconds are joined: 2 s and 500,000,000 ns give 2.5.
double scriptbench_CpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// One iteration is one complete call of the script method, timed by hand. The time reaches the
// library through SetIterationTime, so a benchmark built on this must be registered with
// UseManualTime.
void scriptbench_Engine(benchmark::State& state, const char* pMethod, s32 Arg, u32 Expect)
{
    script_vm& VM = scriptbench_VM();
    for (auto _ : state)
    {
        u32 Result = 0;
        // Processor time, as the Lua side measures itself (os.clock), so a
        // busy machine slows neither side's figure.
        const double Start = scriptbench_CpuSeconds();
        const bool bOk = VM.CallMethod("math", pMethod, "ii", (u32)Arg, &Result);
        const double End = scriptbench_CpuSeconds();
        // The result is compared after the second clock reading, so the test adds nothing to the
        // time.
        if (!bOk || Result != Expect)
        {
            state.SkipWithError("the script gave a wrong result");
            return;
        }
        state.SetIterationTime(End - Start);
    }
}

// Runs the Lua program, which prints "<seconds> <result>" of its own timed part.
void scriptbench_Lua(benchmark::State& state, const char* pProgram, u32 Expect)
{
    // The shell receives the program between single quotes, so the Lua text must contain none
    // itself; its strings use double quotes.
    const std::string Command = std::string("lua5.4 -e '") + pProgram + "' 2>/dev/null";
    for (auto _ : state)
    {
        std::FILE* p = popen(Command.c_str(), "r");
        // Negative seconds mean no usable answer: they remain when popen fails and are set again
        // when the output does not hold both numbers.
        double Seconds = -1.0;
        long long Result = -1;
        if (p)
        {
            if (std::fscanf(p, "%lf %lld", &Seconds, &Result) != 2)
                Seconds = -1.0;
            pclose(p);
        }
        // Lua adds in 64-bit integers and prints 499,999,500,000; the cast keeps the low 32 bits,
        // 1,783,293,664, which is what the engine's 32-bit sum wraps to.
        if (Seconds < 0.0 || (u32)Result != Expect)
        {
            state.SkipWithError("lua5.4 did not run (install the lua5.4 package)");
            return;
        }
        // This is the time Lua took around its own work, so starting the shell and the interpreter
        // is not counted.
        state.SetIterationTime(Seconds);
    }
}

const char* const k_LuaLoop = "local n = 1000000 local t = os.clock() local i, s = 0, 0 "
                              "while i < n do s = s + i i = i + 1 end "
                              "io.write(string.format(\"%.9f %d\", os.clock() - t, s))";
// The clock is read after the function is defined, so only the call is timed. The argument and the
// expected 75025 must agree with SCRIPTBENCH_FIB_N.
const char* const k_LuaFib = "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
                             "local t = os.clock() local r = fib(25) "
                             "io.write(string.format(\"%.9f %d\", os.clock() - t, r))";
const char* const k_LuaFib32 = "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
                               "local t = os.clock() local r = fib(32) "
                               "io.write(string.format(\"%.9f %d\", os.clock() - t, r))";

// sum 0..999,999 = 499,999,500,000 wraps in 32 bits.
const u32 SCRIPTBENCH_SUM = (u32)(499999500000ull & 0xFFFFFFFFull);

void BM_loop_engine(benchmark::State& state) { scriptbench_Engine(state, "sum", SCRIPTBENCH_LOOP_COUNT, SCRIPTBENCH_SUM); }
void BM_loop_lua(benchmark::State& state) { scriptbench_Lua(state, k_LuaLoop, (u32)499999500000ull); }
void BM_fib_engine(benchmark::State& state) { scriptbench_Engine(state, "fib", SCRIPTBENCH_FIB_N, 75025); }
void BM_fib_lua(benchmark::State& state) { scriptbench_Lua(state, k_LuaFib, 75025); }
void BM_fib32_engine(benchmark::State& state) { scriptbench_Engine(state, "fib", 32, 2178309); }
void BM_fib32_lua(benchmark::State& state) { scriptbench_Lua(state, k_LuaFib32, 2178309); }

// The part before the slash joins the two sides of a pair, and main passes "/lua" to the ratio
// printer. The Lua runs have a fixed iteration count because each iteration starts a new process.
BENCHMARK(BM_loop_engine)->Name("loop/engine")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_loop_lua)->Name("loop/lua")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_fib_engine)->Name("fib25/engine")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fib_lua)->Name("fib25/lua")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// fib(32) makes 7,049,155 calls against 242,785 for fib(25), about 29 times the work, so five
// iterations are set for both sides.
BENCHMARK(BM_fib32_engine)->Name("fib32/engine")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_fib32_lua)->Name("fib32/lua")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Before timing (each timed run checks its result too): both sides give the
// sum and fib(25), the Lua side when lua5.4 is installed.
BENCH_CHECK(results)
{
    script_vm& VM = scriptbench_VM();
    u32 Sum = 0, Fib = 0;
    const bool bEngine = VM.CallMethod("math", "sum", "ii", (u32)SCRIPTBENCH_LOOP_COUNT, &Sum) &&
                         VM.CallMethod("math", "fib", "ii", (u32)SCRIPTBENCH_FIB_N, &Fib);
    if (!bEngine || Sum != SCRIPTBENCH_SUM || Fib != 75025)
        return bench_Verdict(false, "the engine's script gave %u and %u, not %u and 75025", Sum, Fib, SCRIPTBENCH_SUM);
    // -1 stands for no answer. Without lua5.4 the shell writes nothing to the pipe, the scan finds
    // no numbers and the entry stays negative.
    long long Lua[2] = {-1, -1};
    const char* const Programs[2] = {k_LuaLoop, k_LuaFib};
    for (int i = 0; i < 2; i++)
    {
        std::FILE* p = popen((std::string("lua5.4 -e '") + Programs[i] + "' 2>/dev/null").c_str(), "r");
        double Seconds = 0.0;
        if (p)
        {
            if (std::fscanf(p, "%lf %lld", &Seconds, &Lua[i]) != 2)
                Lua[i] = -1;
            pclose(p);
        }
    }
    // Lua counts as absent only when both programs gave nothing. If just one did, the comparison
    // below fails, since -1 matches neither expected value.
    if (Lua[0] < 0 && Lua[1] < 0)
        return bench_Verdict(true, "the engine gives the sum and fib(25); no lua5.4 here (its side is not timed)");
    return bench_Verdict((u32)Lua[0] == SCRIPTBENCH_SUM && Lua[1] == 75025,
                         "both give the sum (%u in 32 bits) and fib(25) = 75025; Lua gave %lld and %lld", Sum, Lua[0],
                         Lua[1]);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A result of zero or more is the exit code and ends the program before any timing; a negative
    // one lets the benchmarks run.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios come from results the reporter gathered, so this has to follow the run.
    reporter.PrintPairRatios("engine / lua time ratios:", "/lua");
    benchmark::Shutdown();
    return 0;
}
