// Ropes and web walls simulated per logic step: 20 ropes of 40 points kept
// awake and 4 web walls of 8 x 8 cells kept awake, each advanced once per
// step, against a plain loop doing the same integration and relaxation on
// bare arrays. The figure is microseconds per step (target under 300).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Rope/Rope.h"
#include "Support/World/WebWall/WebWall.h"
#include "bench_check.h"
#include "bench_ratio.h"
#include "q_memory.h"

namespace
{
constexpr int I2BENCH_ROPES = 20;
constexpr int I2BENCH_WEBS = 4;
// Filled once by i2bench_Setup and shared by the check and the timed loop. The pointers come from
// g_ObjMgr, and nothing here deletes them.
std::vector<rope*> s_I2Ropes;
std::vector<web_wall*> s_I2Webs;

// Returns false as soon as an object fails its cast or a rope has the wrong point count, and main
// then stops before any check or timing.
bool i2bench_Setup()
{
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_PolyCache.Init();
    guid_Init();
    for (int i = 0; i < I2BENCH_ROPES; ++i)
    {
        rope* r = dynamic_cast<rope*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(ROPE_TYPE_ID, 0)));
        if (!r)
            return false;
        r->Move(vector3(static_cast<f32>(i * 200), 2000.0f, 0.0f), TRUE);
        // 40 points have 39 gaps of 30 between them, so the length is 1170. The count is tested
        // after Build, because the plain loop is written for 40.
        r->m_Length = 39 * 30.0f; // 40 points
        r->m_SettleTime = 1e9f;
        r->Build(FALSE);
        if (r->GetNumPoints() != 40)
            return false;
        // Point 39 is the last one, counting from 0. The load check watches this same point to see
        // that the rope moves.
        r->ApplyImpulse(vector3(300, 0, 0), 39);
        s_I2Ropes.push_back(r);
    }
    for (int i = 0; i < I2BENCH_WEBS; ++i)
    {
        web_wall* w = dynamic_cast<web_wall*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEB_WALL_TYPE_ID, 0)));
        if (!w)
            return false;
        w->Move(vector3(static_cast<f32>(i * 400), 0.0f, 1000.0f), TRUE);
        prop_query Q;
        Q.SetInt(8);
        w->SetProperty("# Cells Wide", Q);
        w->SetProperty("# Cells High", Q);
        Q.SetFloat(1e9f);
        w->SetProperty("Sleep Time (sec)", Q);
        w->Wake();
        s_I2Webs.push_back(w);
    }
    return true;
}

// State carries over between iterations: each step goes on from where the last one, or the load
// check, left the ropes and webs.
void BM_RopesAndWebsStep(benchmark::State& State)
{
    for (auto _ : State)
    {
        for (rope* r : s_I2Ropes)
            r->OnAdvanceLogic(1.0f / 30.0f);
        for (web_wall* w : s_I2Webs)
            w->OnAdvanceLogic(1.0f / 30.0f);
    }
}

// The reference: the same point counts integrated and relaxed on bare arrays
// (6 passes for the ropes, 1 for the webs), with no object around them.
void BM_PlainStrandLoop(benchmark::State& State)
{
    struct pt
    {
        vector3 P, Prev, V;
        // In a rope this is the length of the link to the point before. Point 0 has no such link
        // and holds 0, which the relaxation never reads because it starts at 1.
        f32 Rest;
    };
    std::vector<std::vector<pt>> Ropes(I2BENCH_ROPES, std::vector<pt>(40));
    for (auto& R : Ropes)
        for (size_t i = 0; i < R.size(); i++)
            R[i] = pt{vector3(0, -30.0f * i, 0), vector3(0, -30.0f * i, 0), vector3(1, 0, 0), i ? 30.0f : 0.0f};
    // 9 * 8 gives 72 points, and 128 - 8 + 8 - 1 gives 127 links.
    const int WebPoints = 9 * 8, WebLinks = 2 * 8 * 8 - 8 + 8 - 1;
    std::vector<std::vector<pt>> Webs(I2BENCH_WEBS, std::vector<pt>(WebPoints));
    for (auto& W : Webs)
        for (int i = 0; i < WebPoints; i++)
            W[i] = pt{vector3(static_cast<f32>(i % 8) * 25, static_cast<f32>(i / 8) * 25, 0), vector3(0, 0, 0),
                      vector3(0, 0, 0), 25.0f};
    const f32 Step = 0.033f;
    for (auto _ : State)
    {
        for (auto& R : Ropes)
        {
            for (pt& p : R)
            {
                // The place before the move is kept so that the velocity can be worked out again
                // after relaxation.
                p.Prev = p.P;
                p.V = p.V * 0.92f;
                // From rest, the first step gives a y velocity of -33 and a drop of about 1.09.
                p.V.y -= 1000.0f * Step;
                p.P += p.V * Step;
            }
            for (int Pass = 0; Pass < 6; Pass++)
                for (size_t i = 1; i < R.size(); i++)
                {
                    const vector3 d = R[i - 1].P - R[i].P;
                    f32 L = d.Length();
                    // Keeps the division below finite when two points coincide. With d zero the
                    // correction is zero too, so they stay together.
                    L = L < 0.001f ? 0.001f : L;
                    // Positive when stretched, negative when squeezed. With L 40 and Rest 30, k is
                    // 0.25 and each end moves 5, which brings the gap to 30.
                    const f32 k = 1.0f - R[i].Rest / L;
                    R[i].P += d * (k * 0.5f);
                    R[i - 1].P -= d * (k * 0.5f);
                }
            // The velocity is taken from the distance really covered, so the link corrections
            // carry into the next step.
            for (pt& p : R)
                p.V = (p.P - p.Prev) * (1.0f / Step);
        }
        for (auto& W : Webs)
        {
            for (pt& p : W)
            {
                // P is overwritten before Prev is set, so the old place needs a copy. The webs
                // hold their speed as P - Prev and leave V alone.
                const vector3 Old = p.P;
                p.P = p.P + (p.P - p.Prev) + vector3(0, -98.1f, 0) * (Step * Step);
                p.Prev = Old;
            }
            for (int c = 0; c < WebLinks; c++)
            {
                // The remainder keeps both indices within 0 to 71: link 126 joins points 54 and
                // 55.
                pt& A = W[c % WebPoints];
                pt& B = W[(c + 1) % WebPoints];
                const vector3 d = B.P - A.P;
                const f32 L = d.Length();
                if (L > 1e-6f)
                {
                    // With L 35 and Rest 25, k is 1/7 and each end moves 5 towards the other.
                    const f32 k = (L - A.Rest) / L * 0.5f;
                    A.P += d * k;
                    B.P -= d * k;
                }
            }
        }
        // Makes the results count as used, so the compiler cannot drop the loop's work.
        benchmark::DoNotOptimize(Ropes.data());
        benchmark::DoNotOptimize(Webs.data());
    }
}
// Before timing: both sides carry the same load. The plain loop's motion
// has its own constants, so the answers compared are its point counts (40
// points a rope, 8 x 8 cells a web wall) and that every engine rope and web
// stays awake and moves: a sleeping one would skip its work.
BENCH_CHECK(load)
{
    // Filled in the order of s_I2Ropes, since the comparison below pairs the two by index.
    std::vector<vector3> Before;
    for (rope* r : s_I2Ropes)
    {
        vector3 P;
        Before.push_back(r->GetPointPosition(P, 39));
    }
    for (int Step = 0; Step < 5; Step++)
    {
        for (rope* r : s_I2Ropes)
            r->OnAdvanceLogic(1.0f / 30.0f);
        for (web_wall* w : s_I2Webs)
            w->OnAdvanceLogic(1.0f / 30.0f);
    }
    s32 Moving = 0, Awake = 0;
    for (size_t i = 0; i < s_I2Ropes.size(); i++)
    {
        vector3 P;
        Moving += (s_I2Ropes[i]->GetPointPosition(P, 39) - Before[i]).Length() > 0.01f;
        // Counts ropes that still have 40 points. Whether a rope is awake shows in Moving, from
        // its end point's displacement over the five steps.
        Awake += s_I2Ropes[i]->GetNumPoints() == 40;
    }
    s32 Webs = 0;
    for (web_wall* w : s_I2Webs)
        Webs += w->GetCellsWide() == 8 && w->GetCellsHigh() == 8 && w->GetSleepLeft() > 0.0f;
    return bench_Verdict(Moving == I2BENCH_ROPES && Awake == I2BENCH_ROPES && Webs == I2BENCH_WEBS,
                         "%d of %d ropes of 40 points moving, %d of %d webs of 8 x 8 cells awake", Moving, I2BENCH_ROPES,
                         Webs, I2BENCH_WEBS);
}
} // namespace

BENCHMARK(BM_RopesAndWebsStep);
BENCHMARK(BM_PlainStrandLoop);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever is left is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    if (!i2bench_Setup())
    {
        std::printf("interact2_bench: set-up failed\n");
        return 1;
    }
    // Must follow the set-up, because the load check steps the ropes and webs made there.
    const bool bAgree = bench_RunChecks();
    // A failed check ends the run with 1 and no timing; a check-only run that passes ends with 0.
    if (!bAgree || bench_CheckOnly())
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // These names must match the functions registered with BENCHMARK above.
    const double Objects = Reporter.Time("BM_RopesAndWebsStep");
    const double Plain = Reporter.Time("BM_PlainStrandLoop");
    // Nothing is printed without a positive engine time, and the ratio is given as 0 when the
    // plain loop has none, which avoids dividing by zero.
    if (Objects > 0.0)
        std::printf("\n%d ropes of 40 points and %d web walls of 8 x 8 cells: %.1f us per step (target < 300); "
                    "plain loop %.1f us; ratio %.2f\n",
                    I2BENCH_ROPES, I2BENCH_WEBS, Objects / 1000.0, Plain / 1000.0, Plain > 0.0 ? Objects / Plain : 0.0);
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    benchmark::Shutdown();
    return 0;
}
