// Effects run time: 20 sprite emitters holding about 1,000 live particles in
// all, advanced and drawn once per frame, against a plain loop doing the same
// closed-form motion and key colouring and writing the same rotated sprite
// vertices. The headline figure draws the engine's particles through the
// immediate-mode sprite path into a device that keeps states and buffers but
// hands nothing to a GL driver (the call recorder around no device, not
// recording), and the plain loop writes its vertices into a vertex buffer of
// that same device and draws them as one indexed list: both sides compute the
// particles, write the same vertices and draw them, and neither pays a
// driver. Also printed: the plain loop writing into memory of its own, and a
// pair with the driver's work on both sides (the engine drawing to the GL
// device against the plain loop handing its triangles to the GL through the
// minimal direct drawer). Reports CPU microseconds per particle and the ratios.
#include "bench_check.h"
#include "bench_device.h"
#include "bench_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "Quendle/Auxiliary/fx_RunTime/fx_SpEmitter.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "fx_writer.h"
#include "q_memory.h"
#include "q_random.h"

namespace
{
constexpr s32 FXBENCH_EMITTERS = 20;
constexpr s32 FXBENCH_SLOTS = 51;  // 50 live each with 1/60 s steps
constexpr f32 FXBENCH_DT = 1.0f / 60.0f;

s32 fxbench_NullLoad(const char*, qbitmap** pp)
{
    *pp = nullptr;
    return 0;
}

// Points the engine's drawing at a device: the draw layer's buffers and the
// texture table belong to the device they were made on.
void fxbench_UseDevice(IDirect3DDevice8* pDev)
{
    if (g_EngState.pd3dDevice == pDev)
        return;
    draw_Kill();
    vram_Kill();
    g_EngState.pd3dDevice = pDev;
    vram_Init();
    draw_Init();
}

struct fxbench_scene
{
    IDirect3DDevice8* pDev = nullptr;  // the GL device
    IDirect3DDevice8* pNull = nullptr; // states and buffers, no driver
    lxgl_reference* pRef = nullptr;
    std::vector<fx_handle> Handles;
    bool bReady = false;

    fxbench_scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        pDev = d3dtest_CreateGLDevice(320, 240, &hWnd);
        pNull = bench_StartDriverlessDevice(320, 240);
        if (pDev)
            pRef = lxgl_CreateReference(320, 240);
        g_FxMgr.SetBitmapCallbacks(fxbench_NullLoad, nullptr);
        tool_fx_record R = tool_FxElement("SPEMITTER", 49, 1e9f);
        R.SetU(33, 0x04);
        R.SetS(34, FXBENCH_SLOTS);
        R.SetF(35, 1.0f);
        R.SetF(37, -2), R.SetF(38, 2);
        R.SetF(39, -20), R.SetF(40, 50), R.SetF(41, -20);
        R.SetF(42, 20), R.SetF(43, 150), R.SetF(44, 20);
        R.SetF(45, 98), R.SetF(46, 0.1f);
        R.SetS(48, 3);
        const u32 Colors[3] = {0xFFFFFF80u, 0x80FF4000u, 0x00200000u};
        const f32 Sizes[3] = {4, 10, 16};
        for (s32 k = 0; k < 3; k++)
            R.SetU(49 + 2 * k, Colors[k]), R.SetF(50 + 2 * k, Sizes[k]);
        tool_fx_file F;
        F.Elements.push_back(R);
        F.Textures.emplace_back("none", "");
        std::vector<u8> Bytes = tool_FxWrite(F);
        g_FxMgr.LoadEffect("bench", Bytes.data(), Bytes.size(), "bench");
        q_srand(3);
        Handles.resize(FXBENCH_EMITTERS);
        for (s32 i = 0; i < FXBENCH_EMITTERS; i++)
        {
            Handles[i].InitInstance("bench");
            Handles[i].SetTranslation(vector3(f32(i % 5) * 100 - 200, f32(i / 5) * 60 - 120, 800));
        }
        for (s32 s = 0; s < 120; s++)
            for (auto& h : Handles)
                h.AdvanceLogic(FXBENCH_DT);
        bReady = true;
    }

    s32 Live()
    {
        s32 n = 0;
        for (auto& h : Handles)
            n += static_cast<fx_spemitter*>(h.Get()->Element(0))->LiveCount();
        return n;
    }

    void EngineFrame(IDirect3DDevice8* pOn)
    {
        fxbench_UseDevice(pOn);
        pOn->BeginScene();
        for (auto& h : Handles)
        {
            h.AdvanceLogic(FXBENCH_DT);
            h.Render();
        }
        pOn->EndScene();
        g_FxMgr.EndOfFrame();
    }
};

fxbench_scene& fxbench_Scene()
{
    static fxbench_scene s_Scene;
    return s_Scene;
}

// The plain loop's particle at age t: closed-form motion (drag 0.1, gravity
// 98), spin, and the three colour and size keys over its one-second life.
struct fxbench_sprite
{
    vector3 P;
    f32 Angle, Size;
    qcolor Color;
};

inline fxbench_sprite fxbench_Plain(const vector3& Start, const vector3& Vel, f32 t, f32 Spin, f32 Angle0)
{
    static const u32 s_Colors[3] = {0xFFFFFF80u, 0x80FF4000u, 0x00200000u};
    static const f32 s_Sizes[3] = {4, 10, 16};
    fxbench_sprite S;
    const f32 h = t * t * 0.5f;
    S.P = Start + Vel * t + Vel * (0.1f * h);
    S.P.y -= 98 * h;
    S.Angle = Spin * t + Angle0;
    const f32 u = t * 1.99999f;
    const s32 k = static_cast<s32>(std::floor(u));
    const f32 a = u - f32(k), b = 1 - a;
    const qcolor c0(s_Colors[k]), c1(s_Colors[k + 1]);
    S.Color.R = u8(s32(c0.R * b + c1.R * a));
    S.Color.G = u8(s32(c0.G * b + c1.G * a));
    S.Color.B = u8(s32(c0.B * b + c1.B * a));
    S.Color.A = u8(s32(c0.A * b + c1.A * a));
    S.Size = s_Sizes[k] * b + s_Sizes[k + 1] * a;
    return S;
}

// The reference: the same particles as plain arrays.
struct fxbench_ref
{
    std::vector<vector3> Start, Vel;
    std::vector<f32> Age, Spin, Angle0;
    std::vector<f32> Out;  // x, y, z, colour, u and v per corner, as the engine's world sprites
    IDirect3DVertexBuffer8* pVB = nullptr; // the same corners in a device's buffer
    IDirect3DIndexBuffer8* pIB = nullptr;  // two triangles per sprite
    std::vector<lxgl_vertex> Tris; // the same sprites as two screen triangles each, for the GL
    fxbench_ref()
    {
        const s32 n = FXBENCH_EMITTERS * (FXBENCH_SLOTS - 1);
        for (s32 i = 0; i < n; i++)
        {
            Start.push_back(vector3(q_frand(-0.5f, 0.5f), q_frand(-0.5f, 0.5f), q_frand(-0.5f, 0.5f)));
            Vel.push_back(vector3(q_frand(-20, 20), q_frand(50, 150), q_frand(-20, 20)));
            Age.push_back(q_frand(0, 1));
            Spin.push_back(q_frand(-2, 2));
            Angle0.push_back(q_frand(0, 6.28f));
        }
        Out.resize(size_t(n) * 4 * 6);
        Tris.resize(size_t(n) * 6);
    }

    // The particles' corners written into the device's vertex buffer and
    // drawn as one indexed triangle list, as a plain renderer would.
    void FrameToDevice(IDirect3DDevice8* pDev)
    {
        const u32 nv = u32(Age.size() * 4);
        if (pVB == nullptr)
        {
            pDev->CreateVertexBuffer(nv * 24, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                     D3DPOOL_DEFAULT, &pVB);
            pDev->CreateIndexBuffer(u32(Age.size() * 6 * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &pIB);
            u8* pI = nullptr;
            pIB->Lock(0, 0, &pI, 0);
            for (u32 k = 0; k < Age.size(); k++)
            {
                const u16 b = u16(4 * k), q[6] = {b, u16(b + 1), u16(b + 2), b, u16(b + 2), u16(b + 3)};
                std::memcpy(pI + 12 * k, q, 12);
            }
            pIB->Unlock();
        }
        pDev->BeginScene();
        u8* p = nullptr;
        pVB->Lock(0, 0, &p, D3DLOCK_DISCARD);
        Frame(nullptr, reinterpret_cast<f32*>(p));
        pVB->Unlock();
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        pDev->SetStreamSource(0, pVB, 24);
        pDev->SetIndices(pIB, 0);
        pDev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, nv, 0, nv / 2);
        pDev->EndScene();
    }

    void Frame(lxgl_reference* pGL = nullptr, f32* pOut = nullptr)
    {
        const s32 n = static_cast<s32>(Age.size());
        f32* o = pOut ? pOut : Out.data();
        for (s32 i = 0; i < n; i++)
        {
            f32 t = Age[i] += FXBENCH_DT;
            if (t >= 1.0f)
                t = Age[i] = 0.0f;
            const fxbench_sprite Sp = fxbench_Plain(Start[i], Vel[i], t, Spin[i], Angle0[i]);
            const vector3& P = Sp.P;
            const qcolor c = Sp.Color;
            const f32 s = std::sin(Sp.Angle) * Sp.Size * 0.5f, co = std::cos(Sp.Angle) * Sp.Size * 0.5f;
            const f32 cx[4] = {-co + s, co + s, co - s, -co - s}, cy[4] = {-s - co, s - co, s + co, -s + co};
            u32 cw = c.Get();
            f32 cf;
            std::memcpy(&cf, &cw, 4);
            for (s32 v = 0; v < 4; v++)
            {
                *o++ = P.x + cx[v];
                *o++ = P.y + cy[v];
                *o++ = P.z;
                *o++ = cf;
                *o++ = f32(v & 1);
                *o++ = f32(v >> 1);
            }
            if (pGL)
            {
                // Pixels of a view 800 units away (160 pixels across 800 units).
                const f32 k = 160.0f / (800.0f + P.z);
                lxgl_vertex q[4];
                for (s32 v = 0; v < 4; v++)
                    q[v] = {160.0f + (P.x + cx[v]) * k, 120.0f - (P.y + cy[v]) * k, 0.5f, cw};
                lxgl_vertex* t = &Tris[size_t(i) * 6];
                t[0] = q[0], t[1] = q[1], t[2] = q[2], t[3] = q[0], t[4] = q[2], t[5] = q[3];
            }
        }
        if (pGL)
        {
            lxgl_ReferenceDrawTriangles(pGL, Tris.data(), static_cast<s32>(Tris.size()));
            lxgl_Flush();
        }
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
};

// Advance and draw, the vertices written into the driverless device's buffers.
void BM_fx_engine(benchmark::State& state)
{
    fxbench_scene& S = fxbench_Scene();
    S.EngineFrame(S.pNull);
    for (auto _ : state)
        S.EngineFrame(S.pNull);
    state.counters["live"] = S.Live();
}

// Advance and draw to the GL device.
void BM_fx_engine_gl(benchmark::State& state)
{
    fxbench_scene& S = fxbench_Scene();
    if (!S.pDev)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    S.EngineFrame(S.pDev);
    for (auto _ : state)
        S.EngineFrame(S.pDev);
    state.counters["live"] = S.Live();
}

// The simulation alone, without the draw layer.
void BM_fx_engine_advance(benchmark::State& state)
{
    fxbench_scene& S = fxbench_Scene();
    for (auto _ : state)
    {
        for (auto& h : S.Handles)
            h.AdvanceLogic(FXBENCH_DT);
        g_FxMgr.EndOfFrame();
    }
    state.counters["live"] = S.Live();
}

// The plain loop writing into the driverless device's vertex buffer and drawing it.
void BM_fx_reference_device(benchmark::State& state)
{
    fxbench_scene& S = fxbench_Scene();
    static fxbench_ref s_Ref;
    s_Ref.FrameToDevice(S.pNull);
    for (auto _ : state)
        s_Ref.FrameToDevice(S.pNull);
    state.counters["live"] = static_cast<f64>(s_Ref.Age.size());
}

// The plain loop writing into memory of its own, no device.
void BM_fx_reference(benchmark::State& state)
{
    static fxbench_ref s_Ref;
    for (auto _ : state)
        s_Ref.Frame();
    state.counters["live"] = static_cast<f64>(s_Ref.Age.size());
}

// The plain loop whose triangles go to the GL through the minimal direct drawer.
void BM_fx_reference_gl(benchmark::State& state)
{
    fxbench_scene& S = fxbench_Scene();
    if (!S.pRef)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    static fxbench_ref s_Ref;
    s_Ref.Frame(S.pRef);
    for (auto _ : state)
        s_Ref.Frame(S.pRef);
    state.counters["live"] = static_cast<f64>(s_Ref.Age.size());
}

// Before timing: every live particle of the engine's emitters is where the
// plain loop puts a particle of the same start, velocity, spin and age, with
// its angle, size and colour (positions within 1e-3, angle and size within
// 1e-4, colour channels within 1), and about as many particles live.
BENCH_CHECK(particles)
{
    fxbench_scene& S = fxbench_Scene();
    S.EngineFrame(S.pNull);
    f32 Worst = 0.0f;
    s32 Checked = 0;
    for (auto& h : S.Handles)
    {
        const fx_spemitter* e = static_cast<fx_spemitter*>(h.Get()->Element(0));
        for (s32 i = 0; i < e->ActiveCount(); i++)
        {
            const fx_particle& p = e->Particle(i);
            if (!p.bAlive)
                continue;
            Checked++;
            const fxbench_sprite R = fxbench_Plain(p.Start, p.Velocity, p.Age, p.Spin, p.InitialAngle);
            Worst = std::max(Worst, (R.P - p.Position).Length());
            const s32 d[4] = {R.Color.R - p.Color.R, R.Color.G - p.Color.G, R.Color.B - p.Color.B, R.Color.A - p.Color.A};
            bool bColor = true;
            for (s32 v : d)
                bColor = bColor && v >= -1 && v <= 1;
            if (!(Worst <= 1e-3f) || !(std::fabs(R.Angle - p.Angle) <= 1e-4f) || !(std::fabs(R.Size - p.Size) <= 1e-4f) ||
                !bColor)
                return bench_Verdict(false, "a particle of age %.3f differs: position by %.3g, angle %.3g, size %.3g, "
                                            "colour 0x%08X against 0x%08X",
                                     double(p.Age), double((R.P - p.Position).Length()), double(R.Angle - p.Angle),
                                     double(R.Size - p.Size), p.Color.Get(), R.Color.Get());
        }
    }
    const s32 RefLive = FXBENCH_EMITTERS * (FXBENCH_SLOTS - 1);
    return bench_Verdict(Checked >= RefLive * 9 / 10 && Checked <= RefLive,
                         "%d live particles (the plain loop %d) where the plain loop puts them: largest position "
                         "difference %.3g",
                         Checked, RefLive, double(Worst));
}

BENCHMARK(BM_fx_engine)->Name("particles/engine")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_fx_engine_advance)->Name("particles/engine_advance_only")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_fx_reference_device)->Name("particles/plain_loop_device")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_fx_reference)->Name("particles/plain_loop")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_fx_engine_gl)->Name("particles/engine_gl")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_fx_reference_gl)->Name("particles/plain_loop_direct_gl")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const f64 e = Reporter.Time("particles/engine"), d = Reporter.Time("particles/plain_loop_device"),
              r = Reporter.Time("particles/plain_loop");
    const s32 Live = fxbench_Scene().bReady ? fxbench_Scene().Live() : 0;
    const f64 RefLive = FXBENCH_EMITTERS * (FXBENCH_SLOTS - 1);
    if (e > 0 && d > 0 && Live > 0)
        std::printf("\nCPU us per particle, both writing their vertices into the driverless device and drawing them: "
                    "engine %.4f (%d live), plain loop %.4f (%.0f); ratio %.2f\n",
                    e / Live, Live, d / RefLive, RefLive, (e / Live) / (d / RefLive));
    if (e > 0 && r > 0 && Live > 0)
        std::printf("against the plain loop writing into its own memory, no device: %.4f us per particle; ratio %.2f\n",
                    r / RefLive, (e / Live) / (r / RefLive));
    const f64 eg = Reporter.Time("particles/engine_gl"), g = Reporter.Time("particles/plain_loop_direct_gl");
    if (eg > 0 && g > 0 && Live > 0)
        std::printf("with the GL driver's work on both sides: engine %.4f, plain loop + direct GL %.4f us per particle; "
                    "ratio %.2f\n",
                    eg / Live, g / RefLive, (eg / Live) / (g / RefLive));
    const f64 a = Reporter.Time("particles/engine_advance_only");
    if (a > 0 && r > 0 && Live > 0)
        std::printf("advance only: %.4f us per particle, ratio %.2f to the plain loop without a device\n", a / Live,
                    (a / Live) / (r / RefLive));
    benchmark::Shutdown();
    return 0;
}
