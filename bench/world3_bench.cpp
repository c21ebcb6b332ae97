// Living water and fog, one frame: a 64 x 64 interactive water grid with its
// four waves and 20 splashes (the step with the height field, the splashes'
// impulses and rings, then the wave positions and normals the draw uploads),
// and a fog volume of 500 particles stepped and stirred by one mover; against
// a plain reference in the same run that does the same arithmetic the direct
// way (std::sin for every wave of every vertex, the same relaxation, one
// Euler step per particle with a bilinear cell lookup). Reports CPU
// microseconds per frame for both (target: under 500 for the engine) and
// their ratio. No drawing: the GL submission is the renderer's, not counted.
#include "bench_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/World/FogVolume/FogVolume.h"
#include "Support/World/Water/Water.h"
#include "bench_check.h"
#include "q_memory.h"
#include "q_random.h"

namespace
{
constexpr f32 W3BENCH_DT = 1.0f / 30.0f;
constexpr s32 W3BENCH_SPLASHES = 20;
constexpr s32 W3BENCH_PARTICLES = 500;

water* s_W3Water = nullptr;
fog_volume* s_W3Fog = nullptr;
f32 s_W3Clock = 0.0f;
f32 w3bench_Clock() { return s_W3Clock; }

bool w3bench_Setup()
{
    g_ObjMgr.Init();
    selset_Init();
    g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
    guid_Init();
    g_WaterSplashMgr.Init(1024);
    render_SetGameClock(w3bench_Clock);
    view V;
    V.SetPosition(vector3(0, 800, -1500));
    eng_SetView(V, 0);
    q_srand(25);

    // 6300 x 6300 with 100 cm quads: 64 x 64 vertices.
    s_W3Water = dynamic_cast<water*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WATER_TYPE_ID, 0)));
    if (!s_W3Water)
        return false;
    s_W3Water->SetPlacement(vector3(0, 0, 0), vector3(3150, 100, 3150), radian3(0, 0, 0));
    s_W3Water->m_WaterFlags |= WATER_FLAG_INTERACTIVE;
    s_W3Water->m_FreezeDist = 1e9f;
    for (s32 w = 0; w < WATER_WAVES; w++)
        s_W3Water->m_WaveAmp[w] = 4.0f + static_cast<f32>(w);
    s_W3Water->Rebuild();
    s_W3Water->SetupWaves();
    if (s_W3Water->m_nX != 64 || s_W3Water->m_nZ != 64)
    {
        std::printf("water grid is %d x %d, not 64 x 64\n", s_W3Water->m_nX, s_W3Water->m_nZ);
        return false;
    }

    s_W3Fog = dynamic_cast<fog_volume*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOG_VOLUME_TYPE_ID, 0)));
    if (!s_W3Fog)
        return false;
    s_W3Fog->SetPlacement(vector3(0, 100, 0), vector3(800, 100, 800), radian3(0, 0, 0));
    s_W3Fog->m_nXCells = s_W3Fog->m_nZCells = 16;
    s_W3Fog->m_nParticles = W3BENCH_PARTICLES;
    s_W3Fog->m_MoveMode = FOG_MOVE_CLOCKWISE;
    s_W3Fog->m_SleepDist = 1e9f;
    s_W3Fog->BuildCells();
    return static_cast<s32>(s_W3Fog->m_Particles.size()) == W3BENCH_PARTICLES;
}

void BM_World3Frame(benchmark::State& State)
{
    f32 MoverX = -600.0f;
    for (auto _ : State)
    {
        s_W3Clock += W3BENCH_DT;
        s_W3Water->OnAdvanceLogic(W3BENCH_DT);
        for (s32 i = 0; i < W3BENCH_SPLASHES; i++)
        {
            const vector3 P(q_frand(-3000, 3000), 100, q_frand(-3000, 3000));
            s_W3Water->MakeSplash(P, vector3(0, -400, 0), 200, 20, 80, 0.8f);
        }
        g_WaterSplashMgr.OnAdvanceLogic(W3BENCH_DT);
        s_W3Water->BuildPositions();
        s_W3Water->BuildNormals();

        MoverX = MoverX > 600.0f ? -600.0f : MoverX + 10.0f;
        s_W3Fog->Disturb(vector3(MoverX, 0, 0), vector3(300, 0, 0));
        s_W3Fog->OnAdvanceLogic(W3BENCH_DT);
        for (fog_cell& C : s_W3Fog->m_Cells) // as the draw does after its sprites
            C.Force = C.BaseFlow;
        benchmark::DoNotOptimize(s_W3Water->m_Positions.data());
        benchmark::DoNotOptimize(s_W3Fog->m_Particles.data());
    }
}

// The reference: the same sizes and the same arithmetic written plainly.
void BM_World3Plain(benchmark::State& State)
{
    const s32 n = 64;
    std::vector<f32> H(n * n, 0.0f), Vel(n * n, 0.0f), Y(n * n, 0.0f);
    std::vector<vector3> Normal(n * n);
    const f32 Amp[4] = {4, 5, 6, 7}, Kx[4] = {0.0157f, 0.0218f, 0.0064f, -0.0199f}, Kz[4] = {0, 0.0126f, 0.0083f, 0.0068f};
    struct particle
    {
        vector3 P, V;
    };
    std::vector<particle> Fog(W3BENCH_PARTICLES);
    for (particle& p : Fog)
        p = {vector3(q_frand(-800, 800), q_frand(0, 200), q_frand(-800, 800)), vector3(0, 0, 0)};
    std::vector<vector3> Flow(16 * 16, vector3(30, 0, 10));
    f32 t = 0.0f;
    for (auto _ : State)
    {
        t += W3BENCH_DT;
        for (s32 s = 0; s < W3BENCH_SPLASHES; s++)
            H[(1 + (s * 7) % (n - 2)) * n + 1 + (s * 13) % (n - 2)] += 15.0f;
        for (s32 r = 1; r < n - 1; r++)
            for (s32 c = 1; c < n - 1; c++)
            {
                const s32 i = r * n + c;
                Vel[i] = Vel[i] * 0.975f + ((H[i - n] + H[i + n] + H[i + 1] + H[i - 1]) * 0.25f - H[i]) * 0.9f;
                H[i] = std::fmin(10.0f, std::fmax(-10.0f, H[i] + Vel[i] * W3BENCH_DT));
            }
        for (s32 r = 0; r < n; r++)
            for (s32 c = 0; c < n; c++)
            {
                f32 y = H[r * n + c];
                for (s32 w = 0; w < 4; w++)
                    y += Amp[w] * 0.25f * std::sin(Kx[w] * 100.0f * c + Kz[w] * 100.0f * r + t);
                Y[r * n + c] = y;
            }
        for (s32 r = 1; r < n - 1; r++)
            for (s32 c = 1; c < n - 1; c++)
            {
                const f32 dx = Y[r * n + c + 1] - Y[r * n + c - 1], dz = Y[(r + 1) * n + c] - Y[(r - 1) * n + c];
                vector3 N(-dx / 200.0f, 1.0f, -dz / 200.0f);
                Normal[r * n + c] = N * (1.0f / std::sqrt(N.x * N.x + N.y * N.y + N.z * N.z));
            }
        for (particle& p : Fog)
        {
            const f32 fx = (p.P.x + 800.0f) / 100.0f, fz = (p.P.z + 800.0f) / 100.0f;
            const s32 cx = std::min(14, std::max(0, static_cast<s32>(fx))), cz = std::min(14, std::max(0, static_cast<s32>(fz)));
            const f32 ax = fx - cx, az = fz - cz;
            const vector3 F = Flow[cz * 16 + cx] * ((1 - ax) * (1 - az)) + Flow[cz * 16 + cx + 1] * (ax * (1 - az)) +
                              Flow[(cz + 1) * 16 + cx] * ((1 - ax) * az) + Flow[(cz + 1) * 16 + cx + 1] * (ax * az);
            p.V = p.V * 0.95f + F * 0.05f;
            p.P += p.V * W3BENCH_DT;
            if (p.P.x > 800.0f)
                p.P.x -= 1600.0f;
            if (p.P.z > 800.0f)
                p.P.z -= 1600.0f;
        }
        benchmark::DoNotOptimize(Y.data());
        benchmark::DoNotOptimize(Normal.data());
        benchmark::DoNotOptimize(Fog.data());
    }
}
// Before timing: the same sizes on both sides (a 64 x 64 grid, 500 fog
// particles over 16 x 16 cells), and the engine's wave surface is the direct
// sum of sines of its own waves: the engine reads a 128-step sine table at
// the truncated phase, so each wave may differ from the exact sine by one
// step of the table (2 pi / 128 of its amplitude). The plain loop's waves and
// flow have constants of its own: only its sizes are compared.
BENCH_CHECK(waves)
{
    water& W = *s_W3Water;
    if (W.m_nX != 64 || W.m_nZ != 64 || s_W3Fog->m_Particles.size() != size_t(W3BENCH_PARTICLES) ||
        s_W3Fog->m_Cells.size() != 16u * 16u)
        return bench_Verdict(false, "a %d x %d grid, %zu particles, %zu cells", W.m_nX, W.m_nZ,
                             s_W3Fog->m_Particles.size(), s_W3Fog->m_Cells.size());
    std::fill(W.m_H.begin(), W.m_H.end(), 0.0f); // the waves alone
    W.BuildPositions();
    const f32 t = s_W3Clock * W.m_WaveClock;
    s32 n = 0;
    for (s32 w = 0; w < WATER_WAVES; w++)
        n += W.m_WaveAmp[w] > 0.0f;
    f64 Worst = 0.0, Tolerance = 1e-3;
    for (s32 w = 0; w < WATER_WAVES; w++)
        if (W.m_WaveAmp[w] > 0.0f)
            Tolerance += W.m_WaveAmp[w] / n * 2.0 * 3.14159265358979 / 128.0;
    for (const vector3& P : W.m_Positions)
    {
        f64 y = W.m_CurHeight - W.GetHalfDimensions().y;
        for (s32 w = 0; w < WATER_WAVES; w++)
            if (W.m_WaveAmp[w] > 0.0f)
            {
                const f64 Arg = 128.0 * W.m_WaveVector[w].z * P.z + 128.0 * W.m_WaveVector[w].x * P.x +
                                t * W.m_WaveTime[w] * 20.371832;
                y += W.m_WaveAmp[w] / n * std::sin(2.0 * 3.14159265358979 * Arg / 128.0);
            }
        Worst = std::max(Worst, std::fabs(y - P.y));
    }
    return bench_Verdict(Worst <= Tolerance, "%zu vertices: the surface is within %.3g of the direct sines (tolerance "
                                             "%.3g); the same sizes on both sides",
                         W.m_Positions.size(), Worst, Tolerance);
}
} // namespace

BENCHMARK(BM_World3Frame);
BENCHMARK(BM_World3Plain);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    if (!w3bench_Setup())
        return 1;
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        g_WaterSplashMgr.Kill();
        g_ObjMgr.Kill();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double Frame = Reporter.Time("BM_World3Frame");
    const double Plain = Reporter.Time("BM_World3Plain");
    if (Frame > 0.0)
        std::printf("\n64 x 64 water with waves and %d splashes + a %d-particle fog volume, per frame: %.1f us CPU "
                    "(target < 500); plain reference %.1f us; ratio %.2f\n",
                    W3BENCH_SPLASHES, W3BENCH_PARTICLES, Frame / 1000.0, Plain / 1000.0,
                    Plain > 0.0 ? Frame / Plain : 0.0);
    benchmark::Shutdown();
    g_WaterSplashMgr.Kill();
    g_ObjMgr.Kill();
    return 0;
}
