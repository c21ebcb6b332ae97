// A frame of 10,000 immediate-mode sprites and 100,000 vertex-cache triangles
// through the device layer, against a minimal direct-GL drawer of the same
// triangles, in the same run on the same GL context (headless: SDL's
// offscreen driver and Mesa's software renderer). After the table the program
// prints frames per second of both and the layer's time ratio (engine / GL).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "q_memory.h"

namespace
{
// Draws one fixed scene in two ways and compares first the pixels, then the frame times.
// drawbench_scene builds the geometry once, on first use after q_Init, and keeps it in one form
// for the engine and one for the reference. Both drawers use the same device's back buffer, and
// each frame starts with a clear, so neither sees what the other left. Without a device or a
// reference bReady stays false, the check passes and the benchmarks skip themselves.
constexpr s32 DRAWBENCH_W = 640;
constexpr s32 DRAWBENCH_H = 480;
constexpr s32 DRAWBENCH_SPRITES = 10000;
constexpr s32 DRAWBENCH_STRIPS = 40;
constexpr s32 DRAWBENCH_STRIP_TRIS = 2500; // 40 x 2,500 = 100,000 cached triangles

// Must match the format given to StaticVB: D3DFVF_XYZRHW is four floats and D3DFVF_DIFFUSE one
// 32-bit colour, 20 bytes in all, the size passed there.
struct drawbench_vtx
{
    f32 x, y, z, rhw;
    u32 Color;
};

struct drawbench_scene
{
    IDirect3DDevice8* pDev = nullptr;
    lxgl_reference* pRef = nullptr;
    std::vector<vector3> SpritePos;
    std::vector<u32> SpriteColor;
    std::vector<lxgl_vertex> SpriteTris; // the same sprites as triangles, for the reference
    std::vector<StaticVB*> Strips;
    bool bReady = false;

    drawbench_scene()
    {
        // The last argument 0 keeps a driver already chosen in the environment. Both must be set
        // before the device is created, since SDL reads them when it starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        pDev = d3dtest_CreateGLDevice(DRAWBENCH_W, DRAWBENCH_H, &hWnd);
        if (pDev == nullptr)
            return;
        eng_state& E = g_EngState;
        E.pd3dDevice = pDev;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.Params.BackBufferWidth = DRAWBENCH_W;
        E.Params.BackBufferHeight = DRAWBENCH_H;
        view V;
        V.SetViewport(0, 0, DRAWBENCH_W, DRAWBENCH_H);
        eng_SetView(V, 0);
        eng_ActivateView(0);
        vram_Init();
        draw_Init();
        eng_InitVertexCaches();

        u32 Seed = 7;
        auto Rand = [&Seed](s32 n) {
            Seed = Seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves a 24-bit value, and the remainder gives 0 to n - 1.
            // The fixed seed makes the scene the same in every run.
            return s32((Seed >> 8) % u32(n));
        };
        for (s32 i = 0; i < DRAWBENCH_SPRITES; ++i)
        {
            // Subtracting the sprite size keeps each 8 x 8 sprite on the screen: x is at most 631,
            // so the right edge is at most 639.
            const f32 x = f32(Rand(DRAWBENCH_W - 8)), y = f32(Rand(DRAWBENCH_H - 8));
            const u32 c = 0xFF000000u | u32(Rand(0xFFFFFF));
            SpritePos.push_back(vector3(x, y, 0));
            SpriteColor.push_back(c);
            // Depth 0.5 lies in front of the strips' 0.6. The corners go round the square, so 0,
            // 1, 2 and 0, 2, 3 are its two halves.
            const lxgl_vertex q[4] = {{x, y, 0.5f, c}, {x, y + 8, 0.5f, c}, {x + 8, y + 8, 0.5f, c}, {x + 8, y, 0.5f, c}};
            for (s32 k : {0, 1, 2, 0, 2, 3})
                SpriteTris.push_back(q[k]);
        }
        // Each strip: a zig-zag band of small triangles across the screen.
        const s32 n = DRAWBENCH_STRIP_TRIS + 2;
        // A strip of n vertices makes n - 2 triangles; the indices simply count up, and the
        // highest, 2501, fits a u16.
        std::vector<u16> Idx(static_cast<size_t>(n));
        for (s32 i = 0; i < n; ++i)
            Idx[size_t(i)] = u16(i);
        std::vector<lxgl_vertex> StaticRef;
        for (s32 s = 0; s < DRAWBENCH_STRIPS; ++s)
        {
            StaticVB* p = new StaticVB(n, 20, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, n, Idx.data(), D3DPT_TRIANGLESTRIP);
            void* pv = nullptr;
            p->Lock(&pv, false);
            drawbench_vtx* v = static_cast<drawbench_vtx*>(pv);
            // Bands are 10 high and 12 apart, so the last, at 468, ends at 478 on a screen of 480.
            // A top and a bottom vertex share each x, hence n / 2 = 1251 columns, about 0.51
            // apart.
            const f32 y0 = f32(s * 12), dx = f32(DRAWBENCH_W) / f32(n / 2);
            const u32 c = 0xFF000000u | u32(s * 0x060403);
            for (s32 i = 0; i < n; ++i)
            {
                v[i] = {f32(i / 2) * dx, y0 + ((i & 1) ? 10.0f : 0.0f), 0.6f, 1.0f, c};
                StaticRef.push_back({v[i].x, v[i].y, v[i].z, c});
            }
            Strips.push_back(p);
        }
        pRef = lxgl_CreateReference(DRAWBENCH_W, DRAWBENCH_H);
        if (pRef)
            lxgl_ReferenceSetStatic(pRef, StaticRef.data(), s32(StaticRef.size()), n);
        bReady = pRef != nullptr;
    }

    void EngineFrame()
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        pDev->BeginScene();
        draw_Begin(DRAW_SPRITES, DRAW_2D);
        for (s32 i = 0; i < DRAWBENCH_SPRITES; ++i)
            draw_Sprite(SpritePos[size_t(i)], vector2(8, 8), qcolor(SpriteColor[size_t(i)]));
        draw_End();
        // The empty pair is needed for its states alone and must come before the strips are drawn.
        draw_Begin(DRAW_TRIANGLES, DRAW_2D | DRAW_CULL_NONE); // the states of the cached meshes
        draw_End();
        eng_ResetVertexCaches();
        for (StaticVB* p : Strips)
            eng_DrawDynamicVB(p, false);
        eng_FlushVertexCaches();
        pDev->EndScene();
        lxgl_Finish();
    }

    // The pixels of one frame of either drawer.
    std::vector<u32> Frame(bool bEngine)
    {
        if (bEngine)
            EngineFrame();
        else
            ReferenceFrame();
        std::vector<u32> Px(size_t(DRAWBENCH_W) * DRAWBENCH_H);
        d3dtest_ReadBackBuffer(pDev, Px.data(), DRAWBENCH_W, DRAWBENCH_H);
        return Px;
    }

    void ReferenceFrame()
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        // Only the sprites are passed each frame; the strips were handed over once in the
        // constructor, as the engine's vertex buffers were.
        lxgl_ReferenceDrawTriangles(pRef, SpriteTris.data(), s32(SpriteTris.size()));
        lxgl_Finish();
    }
};

// Before timing: both drawers draw the same picture: the same pixels covered
// (sprites in front of the strips, as their depths say), each within 1 per
// colour channel (the device shades through its own programs).
bench_verdict drawbench_Compare(drawbench_scene& S)
{
    const std::vector<u32> E = S.Frame(true), R = S.Frame(false);
    s32 CoveredE = 0, CoveredR = 0, Differ = 0, First = -1;
    for (size_t i = 0; i < E.size(); i++)
    {
        CoveredE += (E[i] & 0xFFFFFFu) != 0;
        CoveredR += (R[i] & 0xFFFFFFu) != 0;
        bool bClose = true;
        for (s32 c = 0; c < 24; c += 8)
        {
            // Both bytes are made signed first, so the difference can be negative: 0x80 against
            // 0x7F passes, against 0x7E it does not.
            const s32 d = s32((E[i] >> c) & 0xFF) - s32((R[i] >> c) & 0xFF);
            bClose = bClose && d >= -1 && d <= 1;
        }
        // Differ++ runs only for a pixel that is off, and its old value 0 marks the first of them.
        if (!bClose && Differ++ == 0)
            First = s32(i);
    }
    // Must return before First is used as an index, as it is still -1 here.
    if (Differ == 0)
        return bench_Verdict(true, "%d of %d pixels covered by both, every pixel within 1 per channel", CoveredE,
                             DRAWBENCH_W * DRAWBENCH_H);
    return bench_Verdict(false, "%d pixels differ (first at %d, %d: engine 0x%08X, direct GL 0x%08X); covered %d and %d",
                         Differ, First % DRAWBENCH_W, First / DRAWBENCH_W, E[size_t(First)], R[size_t(First)], CoveredE,
                         CoveredR);
}

drawbench_scene& drawbench_Scene()
{
    static drawbench_scene s_Scene;
    return s_Scene;
}

BENCH_CHECK(frame)
{
    drawbench_scene& S = drawbench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context: nothing drawn and nothing timed");
    return drawbench_Compare(S);
}

void BM_frame_engine(benchmark::State& state)
{
    drawbench_scene& S = drawbench_Scene();
    if (!S.bReady)
    {
        // SkipWithError does not leave the function; the return is what keeps the frames from
        // being drawn.
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.EngineFrame(); // first frame builds programs and uploads
    for (auto _ : state)
        S.EngineFrame();
    // kIsRate divides the count by the measured time: 300 frames in 2 seconds show as 150.
    state.counters["fps"] = benchmark::Counter(f64(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_frame_gl(benchmark::State& state)
{
    drawbench_scene& S = drawbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.ReferenceFrame();
    for (auto _ : state)
        S.ReferenceFrame();
    state.counters["fps"] = benchmark::Counter(f64(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall time, because a software renderer may work on other threads, which the main thread's CPU
// time would miss.
BENCHMARK(BM_frame_engine)->Name("frame/engine")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_frame_gl)->Name("frame/direct_gl")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Frames per second of both ways and the engine's frame-time ratio.
void drawbench_PrintRatio(const bench_ratio_reporter& Reporter)
{
    const double e = Reporter.Time("frame/engine"), g = Reporter.Time("frame/direct_gl");
    if (e <= 0 || g <= 0)
        return;
    std::printf("\n10,000 sprites + 100,000 cached triangles a frame:\n");
    // The times are in milliseconds, the unit the benchmarks were registered with, hence 1000 / e:
    // 8 ms is 125 frames/s.
    std::printf("  engine      %7.1f frames/s (%.2f ms)\n", 1000.0 / e, e);
    std::printf("  direct GL   %7.1f frames/s (%.2f ms)\n", 1000.0 / g, g);
    std::printf("  engine / direct GL frame time ratio: %.2f\n", e / g);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    // A result of 0 or more is the exit code and ends the program before any timing; a negative
    // one means go on.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    drawbench_PrintRatio(Reporter);
    benchmark::Shutdown();
    return 0;
}
