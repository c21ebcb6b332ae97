// One frame of 2,000 render instances with 4 materials each (8,000 render
// tasks, 64,000 triangles) through the render task manager, the material
// manager and the render manager's draw phase:
//  - engine CPU time of the collect and draw phases on a device that records
//    states and draws nothing (the GL driver's own time left out);
//  - the full frame on the GL device (headless: SDL's offscreen driver and
//    Mesa) against a minimal direct-GL drawer of the same triangles, in the
//    same run on the same context. The ratio is printed after the table.
// The engine frame is fogged as a level frame is (the draw phase switches fog
// on); RBENCH_NOFOG=1 in the environment leaves fog off to show its share.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "q_memory.h"

namespace
{
constexpr s32 RBENCH_W = 640;
constexpr s32 RBENCH_H = 480;
constexpr s32 RBENCH_INSTANCES = 2000;
constexpr s32 RBENCH_MATERIALS_PER_RI = 4;
constexpr s32 RBENCH_MATERIALS = 8;
constexpr s32 RBENCH_STRIP = 10; // vertices: 8 triangles a task

struct rbench_vtx
{
    f32 x, y, z, rhw;
    u32 Color;
};

// Pre-transformed geometry batched by material: one static strip per material slot.
class rbench_ri : public render_instance
{
public:
    void Render(void*) override
    {
        for (s32 i = 0; i < RBENCH_MATERIALS_PER_RI; i++)
            g_RenderTaskMgr.AddRenderTask(m_Materials[i], this, m_pStrips[i]);
    }
    void RenderDebug(void*) override {}
    void BeginTask(render_task*) override {}
    void DrawTask(render_task* pTask) override { eng_DrawDynamicVB(static_cast<StaticVB*>(pTask->pUserData), false); }
    void* GetBatchKey(render_task*) override { return this; }
    const bbox* GetBBox(render_task*) override { return nullptr; }
    u8 GetSortPriority(render_task*) override { return 128; }

    s32 m_Materials[RBENCH_MATERIALS_PER_RI];
    StaticVB* m_pStrips[RBENCH_MATERIALS_PER_RI];
};

struct rbench_scene
{
    IDirect3DDevice8* pGL = nullptr;
    IDirect3DDevice8* pRec = nullptr;
    lxgl_reference* pRef = nullptr;
    std::vector<rbench_ri> Instances;
    bool bReady = false;

    rbench_scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        pGL = d3dtest_CreateGLDevice(RBENCH_W, RBENCH_H, &hWnd);
        pRec = d3dtest_CreateRecorder(nullptr);
        if (!pGL)
            return;
        Use(pGL);
        view V;
        V.SetViewport(0, 0, RBENCH_W, RBENCH_H);
        eng_SetView(V, 0);
        eng_ActivateView(0);
        vram_Init();
        draw_Init();
        eng_InitVertexCaches();
        g_RscMgr.Init();
        g_MaterialMgr.Init();
        g_RenderTaskMgr.Init();
        g_RenderMgr.Init();
        g_RenderMgr.m_bFogAllowed = getenv("RBENCH_NOFOG") ? FALSE : TRUE;

        // Opaque materials of plain types with their own sort orders.
        for (s32 m = 0; m < RBENCH_MATERIALS; m++)
        {
            material2 M;
            M.m_Type = (m & 1) ? 1 : 0;
            M.m_SortOrder = 10 + m;
            for (s32 c = 0; c < 3; c++)
                M.m_Colour.Values[c] = 255.0f;
            M.m_Opacity.Values[0] = 255.0f;
            M.m_LastTime = MATERIAL_NEVER_EVALUATED;
            g_MaterialMgr.RegisterMaterial(M);
        }

        u32 Seed = 11;
        auto Rand = [&Seed](s32 n) {
            Seed = Seed * 1664525u + 1013904223u;
            return s32((Seed >> 8) % u32(n));
        };
        std::vector<u16> Idx(RBENCH_STRIP);
        for (s32 i = 0; i < RBENCH_STRIP; i++)
            Idx[size_t(i)] = u16(i);
        std::vector<lxgl_vertex> Ref;
        Instances.resize(RBENCH_INSTANCES);
        for (rbench_ri& RI : Instances)
        {
            RI.m_Flags = 0; // pre-transformed: batched with the other tasks of each material
            for (s32 k = 0; k < RBENCH_MATERIALS_PER_RI; k++)
            {
                RI.m_Materials[k] = Rand(RBENCH_MATERIALS);
                StaticVB* p = new StaticVB(RBENCH_STRIP, 20, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, RBENCH_STRIP, Idx.data(),
                                           D3DPT_TRIANGLESTRIP);
                void* pv = nullptr;
                p->Lock(&pv, false);
                rbench_vtx* v = static_cast<rbench_vtx*>(pv);
                const f32 x0 = f32(Rand(RBENCH_W - 24)), y0 = f32(Rand(RBENCH_H - 6));
                const u32 c = 0xFF000000u | u32(Rand(0xFFFFFF));
                for (s32 i = 0; i < RBENCH_STRIP; i++)
                {
                    v[i] = {x0 + f32(i / 2) * 5.0f, y0 + ((i & 1) ? 5.0f : 0.0f), 0.5f, 1.0f, c};
                    Ref.push_back({v[i].x, v[i].y, v[i].z, c});
                }
                RI.m_pStrips[k] = p;
            }
        }
        pRef = lxgl_CreateReference(RBENCH_W, RBENCH_H);
        if (pRef)
            lxgl_ReferenceSetStatic(pRef, Ref.data(), s32(Ref.size()), RBENCH_STRIP);
        bReady = pRef != nullptr;
    }

    void Use(IDirect3DDevice8* pDev)
    {
        eng_state& E = g_EngState;
        E.pd3dDevice = pDev;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.bDeviceReady = 1;
        E.Params.BackBufferWidth = RBENCH_W;
        E.Params.BackBufferHeight = RBENCH_H;
    }

    // The collect phase's task queueing and the whole draw phase.
    void Phases()
    {
        g_MaterialMgr.BeginFrame();
        g_RenderTaskMgr.BeginFrame();
        for (rbench_ri& RI : Instances)
            RI.Render(nullptr);
        g_RenderMgr.Render();
    }

    void EngineFrame(IDirect3DDevice8* pDev)
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        pDev->BeginScene();
        g_EngState.bInScene = 1;
        Phases();
        pDev->EndScene();
        g_EngState.bInScene = 0;
    }

    void ReferenceFrame()
    {
        pGL->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        lxgl_ReferenceDrawTriangles(pRef, nullptr, 0);
        lxgl_Finish();
    }

    // The pixels a frame of either drawer leaves not black.
    std::vector<bool> Covered(bool bEngine)
    {
        Use(pGL);
        if (bEngine)
        {
            EngineFrame(pGL);
            lxgl_Finish();
        }
        else
            ReferenceFrame();
        std::vector<u32> Px(size_t(RBENCH_W) * RBENCH_H);
        d3dtest_ReadBackBuffer(pGL, Px.data(), RBENCH_W, RBENCH_H);
        std::vector<bool> Out;
        for (u32 c : Px)
            Out.push_back((c & 0xFFFFFFu) != 0);
        return Out;
    }
};

rbench_scene& rbench_Scene()
{
    static rbench_scene s_Scene;
    return s_Scene;
}

// Before timing: both drawers cover the same pixels. Colours are not
// compared: the engine draws the strips by material (their sort orders) and
// fogs the frame, the direct drawer draws them as made, and strips overlap.
BENCH_CHECK(coverage)
{
    rbench_scene& S = rbench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context: nothing drawn and nothing timed");
    const std::vector<bool> E = S.Covered(true), R = S.Covered(false);
    s32 Both = 0, Differ = 0;
    for (size_t i = 0; i < E.size(); i++)
    {
        Both += E[i] && R[i];
        Differ += E[i] != R[i];
    }
    return bench_Verdict(Differ == 0, "%d pixels covered by both, %d by one only", Both, Differ);
}

void BM_phases_recording(benchmark::State& state)
{
    rbench_scene& S = rbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.Use(S.pRec);
    S.EngineFrame(S.pRec);
    for (auto _ : state)
        S.EngineFrame(S.pRec);
    state.counters["tasks"] = f64(RBENCH_INSTANCES * RBENCH_MATERIALS_PER_RI);
}

void BM_frame_engine(benchmark::State& state)
{
    rbench_scene& S = rbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.Use(S.pGL);
    S.EngineFrame(S.pGL);
    lxgl_Finish();
    for (auto _ : state)
    {
        S.EngineFrame(S.pGL);
        lxgl_Finish();
    }
}

void BM_frame_gl(benchmark::State& state)
{
    rbench_scene& S = rbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.Use(S.pGL);
    S.ReferenceFrame();
    for (auto _ : state)
        S.ReferenceFrame();
}

// Engine and reference frames taken in turn, so a change of machine load
// between two separate runs cannot tilt the ratio: medians of each.
f64 s_PairEngineMs = 0.0, s_PairGLMs = 0.0;

void BM_frame_pairs(benchmark::State& state)
{
    rbench_scene& S = rbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.Use(S.pGL);
    std::vector<f64> Engine, GL;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        S.EngineFrame(S.pGL);
        lxgl_Finish();
        auto t1 = std::chrono::steady_clock::now();
        S.ReferenceFrame();
        auto t2 = std::chrono::steady_clock::now();
        Engine.push_back(std::chrono::duration<f64, std::milli>(t1 - t0).count());
        GL.push_back(std::chrono::duration<f64, std::milli>(t2 - t1).count());
    }
    auto Median = [](std::vector<f64>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    s_PairEngineMs = Median(Engine);
    s_PairGLMs = Median(GL);
    state.counters["engine_ms"] = s_PairEngineMs;
    state.counters["gl_ms"] = s_PairGLMs;
}

BENCHMARK(BM_phases_recording)->Name("phases/recording")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_frame_engine)->Name("frame/engine")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_frame_gl)->Name("frame/direct_gl")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_frame_pairs)->Name("frame/pairs")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void rbench_Print(const bench_ratio_reporter& Reporter)
{
    const double p = Reporter.Time("phases/recording");
    const double e = Reporter.Time("frame/engine"), g = Reporter.Time("frame/direct_gl");
    if (p <= 0 || e <= 0 || g <= 0)
        return;
    std::printf("\n2,000 render instances x 4 materials (8,000 tasks, 64,000 triangles) a frame:\n");
    std::printf("  collect + draw phases, recording device: %.3f ms of engine time\n", p);
    std::printf("  full frame, engine      %.2f ms\n", e);
    std::printf("  full frame, direct GL   %.2f ms\n", g);
    std::printf("  engine / direct GL frame time ratio: %.2f (target at most 1.3)\n", e / g);
    if (s_PairGLMs > 0)
        std::printf("  frames in turn (200 pairs, medians): engine %.2f ms, direct GL %.2f ms, ratio %.2f\n",
                    s_PairEngineMs, s_PairGLMs, s_PairEngineMs / s_PairGLMs);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    rbench_Print(Reporter);
    benchmark::Shutdown();
    return 0;
}
