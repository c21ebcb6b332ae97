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

// Triangles drawn in a device recording (d3dtest_GetRecording): the primitive
// counts of every triangle list, strip and fan draw call.
inline long bench_RecordedTriangles(const char* pRecording)
{
    long Triangles = 0;
    for (const char* p = pRecording; p && *p;)
    {
        int Type = 0;
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(p, "DrawIndexedPrimitiveUP(%d, %u, %u, %u", &Type, &a, &b, &c) == 4)
            Triangles += Type >= 4 ? long(c) : 0;
        else if (std::sscanf(p, "DrawIndexedPrimitive(%d, %u, %u, %u, %u", &Type, &a, &b, &c, &d) == 5)
            Triangles += Type >= 4 ? long(d) : 0;
        else if (std::sscanf(p, "DrawPrimitiveUP(%d, %u", &Type, &a) == 2)
            Triangles += Type >= 4 ? long(a) : 0;
        else if (std::sscanf(p, "DrawPrimitive(%d, %u, %u", &Type, &a, &b) == 3)
            Triangles += Type >= 4 ? long(b) : 0;
        const char* pEnd = std::strchr(p, '\n');
        p = pEnd ? pEnd + 1 : nullptr;
    }
    return Triangles;
}

// Vertices handed to the device in a recording: the vertex ranges of indexed
// draw calls, and of the others the vertices their primitives take (three a
// triangle of a list, two more than the triangles of a strip or fan).
inline long bench_RecordedVertices(const char* pRecording)
{
    long Vertices = 0;
    for (const char* p = pRecording; p && *p;)
    {
        int Type = 0;
        unsigned a = 0, b = 0, c = 0, d = 0;
        auto Of = [](int t, unsigned n) { return t == 4 ? 3L * n : t >= 5 ? long(n) + 2 : t == 1 ? long(n) : 2L * n; };
        if (std::sscanf(p, "DrawIndexedPrimitiveUP(%d, %u, %u, %u", &Type, &a, &b, &c) == 4)
            Vertices += long(b);
        else if (std::sscanf(p, "DrawIndexedPrimitive(%d, %u, %u, %u, %u", &Type, &a, &b, &c, &d) == 5)
            Vertices += long(b);
        else if (std::sscanf(p, "DrawPrimitiveUP(%d, %u", &Type, &a) == 2)
            Vertices += Of(Type, a);
        else if (std::sscanf(p, "DrawPrimitive(%d, %u, %u", &Type, &a, &b) == 3)
            Vertices += Of(Type, b);
        const char* pEnd = std::strchr(p, '\n');
        p = pEnd ? pEnd + 1 : nullptr;
    }
    return Vertices;
}

// True when the program is to stop after its checks (DUMKIN_BENCH_CHECK_ONLY=1).
inline bool bench_CheckOnly()
{
    const char* p = std::getenv("DUMKIN_BENCH_CHECK_ONLY");
    return p && p[0] == '1';
}
