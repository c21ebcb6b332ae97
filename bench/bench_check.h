// Answer checks of the benchmark programs: before a program times engine code
// against its reference, each pair computes the same case once and must give
// the same answer (exactly, or within the tolerance the check states). Checks
// are registered with BENCH_CHECK and run by bench_RunChecks from main(),
// after the program's own set-up and before any timing; a disagreement ends
// the program with status 1 before a single figure is printed. With
// DUMKIN_BENCH_CHECK_ONLY=1 in the environment the program stops after the
// checks (the test suite runs every program that way: cheap, and it keeps the
// pairs honest). Benchmark programs only; main thread.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// What a check found: whether the two sides agree, and a line saying what was
// compared (the largest difference, the tolerance, the counts).
struct bench_verdict
{
    bool bAgree = false;
    std::string Detail;
};

__attribute__((format(printf, 2, 3))) inline bench_verdict bench_Verdict(bool bAgree, const char* pFormat, ...)
{
    char Text[512];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    return {bAgree, Text};
}

typedef bench_verdict (*bench_check_fn)();

struct bench_check
{
    const char* pName;
    bench_check_fn pFunc;
};

inline std::vector<bench_check>& bench_Checks()
{
    static std::vector<bench_check> s_Checks;
    return s_Checks;
}

struct bench_check_record
{
    bench_check_record(const char* pName, bench_check_fn pFunc) { bench_Checks().push_back({pName, pFunc}); }
};

// BENCH_CHECK(name) { ... return bench_Verdict(...); } registers a check of the program.
#define BENCH_CHECK_JOIN2(a, b) a##b
#define BENCH_CHECK_JOIN(a, b) BENCH_CHECK_JOIN2(a, b)
#define BENCH_CHECK(Name)                                                                                      \
    static bench_verdict BENCH_CHECK_JOIN(benchcheck_, Name)();                                                \
    static const bench_check_record BENCH_CHECK_JOIN(s_BenchCheck_, Name)(#Name, BENCH_CHECK_JOIN(benchcheck_, Name)); \
    static bench_verdict BENCH_CHECK_JOIN(benchcheck_, Name)()

// Runs every registered check in registration order, one line each; false
// when any pair disagrees (the program then exits 1 without timing).
inline bool bench_RunChecks()
{
    bool bAll = true;
    for (const bench_check& C : bench_Checks())
    {
        const bench_verdict V = C.pFunc();
        std::printf("%s %s: %s\n", V.bAgree ? "answers agree" : "ANSWERS DIFFER", C.pName, V.Detail.c_str());
        bAll = bAll && V.bAgree;
    }
    std::fflush(stdout);
    if (!bAll)
        std::fprintf(stderr, "the engine and its reference give different answers: no figures\n");
    return bAll;
}

// What a device recording (d3dtest_GetRecording) drew: the triangles of
// every triangle list, strip and fan draw call, and the vertices handed to
// the device (the vertex ranges of indexed calls; of the others, the
// vertices their primitives take).
struct bench_draws
{
    long Triangles = 0;
    long Vertices = 0;
};

inline bench_draws bench_RecordedDraws(const char* pRecording)
{
    bench_draws Out;
    for (const char* p = pRecording; p && *p;)
    {
        int Type = 0;
        unsigned a = 0, b = 0, c = 0, d = 0;
        long Primitives = -1, Range = -1;
        if (std::sscanf(p, "DrawIndexedPrimitiveUP(%d, %u, %u, %u", &Type, &a, &b, &c) == 4)
            Primitives = c, Range = b;
        else if (std::sscanf(p, "DrawIndexedPrimitive(%d, %u, %u, %u, %u", &Type, &a, &b, &c, &d) == 5)
            Primitives = d, Range = b;
        else if (std::sscanf(p, "DrawPrimitiveUP(%d, %u", &Type, &a) == 2)
            Primitives = a;
        else if (std::sscanf(p, "DrawPrimitive(%d, %u, %u", &Type, &a, &b) == 3)
            Primitives = b;
        if (Primitives >= 0)
        {
            // Types: 1 points, 2 lines, 3 line strip, 4 triangles, 5 strip, 6 fan.
            Out.Triangles += Type >= 4 ? Primitives : 0;
            Out.Vertices += Range >= 0 ? Range
                            : Type == 4 ? 3 * Primitives
                            : Type >= 5 ? Primitives + 2
                            : Type == 1 ? Primitives
                                        : 2 * Primitives;
        }
        const char* pEnd = std::strchr(p, '\n');
        p = pEnd ? pEnd + 1 : nullptr;
    }
    return Out;
}

// True when the program is to stop after its checks (DUMKIN_BENCH_CHECK_ONLY=1).
inline bool bench_CheckOnly()
{
    const char* p = std::getenv("DUMKIN_BENCH_CHECK_ONLY");
    return p && p[0] == '1';
}

// The checks before any timing: -1 when the program goes on to time them,
// else its exit status (1: the sides disagree; 0: they agree and the run is
// check-only).
inline int bench_CheckFirst()
{
    if (!bench_RunChecks())
        return 1;
    return bench_CheckOnly() ? 0 : -1;
}
