// World effects: one frame of rain at full intensity with its 20 splashes a
// step on a pool, 64 decals (8 of them shadows projected again every frame),
// 8 swooshes pushed every frame and 4 lightning bolts kept alive, stepped and
// drawn through the immediate-mode path to the GL device; against a plain
// loop writing as many vertices (position, colour, texture coordinate) as a
// frame hands the device (counted once by a recorder around it: the rain the
// view leaves out is not drawn). Reports CPU microseconds per frame for both and their ratio.
// The frame's CPU time includes the software GL driver's vertex work on the
// same thread; "logic_only" is the steps without the drawing. With
// --null_device the frame draws on a device that checks every call as the GL
// device does but hands nothing to a GL driver: the engine's own time.
#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/GameLib/SwooshMgr.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "level_worldfx.h"
#include "q_bitmap.h"
#include "q_memory.h"
#include "q_random.h"

namespace
{
bool s_bWfxBenchNullDevice = false;

constexpr f32 WFXBENCH_DT = 1.0f / 30.0f;
constexpr s32 WFXBENCH_DECALS = 64;
constexpr s32 WFXBENCH_SHADOWS = 8;
constexpr s32 WFXBENCH_SWOOSHES = 8;
constexpr s32 WFXBENCH_BOLTS = 4;

// A floor that takes decals: a grid of 16 x 16 quads, 100 a side.
class wfxbench_floor : public object
{
public:
    void SetLocalBox(const bbox& Box) { m_LocalBBox = Box; }
    void GatherTriangles() override
    {
        const bbox& Q = g_CollisionMgr.GetGatherBBox();
        u32 Key = 0;
        for (s32 z = 0; z < 16; z++)
            for (s32 x = 0; x < 16; x++, Key += 2)
            {
                const f32 x0 = -800 + x * 100.0f, z0 = 200 + z * 100.0f;
                if (x0 > Q.Max.x || x0 + 100 < Q.Min.x || z0 > Q.Max.z || z0 + 100 < Q.Min.z)
                    continue;
                const vector3 a(x0, 0, z0), b(x0, 0, z0 + 100), c(x0 + 100, 0, z0 + 100), d(x0 + 100, 0, z0);
                g_CollisionMgr.AddGatherTriangle(&a, &b, &c, Key, 0, GetGuid());
                g_CollisionMgr.AddGatherTriangle(&a, &c, &d, Key + 1, 0, GetGuid());
            }
    }
};
OBJECT_DESC(s_WfxBenchFloorDesc, 66, "WfxBenchFloor", wfxbench_floor, DECAL_GATHER_ATTR, FALSE);

// The pool the rain splashes on, and no volumes or sounds.
class wfxbench_env : public weather_env
{
public:
    const view* GetMainView() override { return eng_GetView(0); }
    void ForEachVolume(void (*)(const weather_volume_info&, void*), void*) override {}
    s32 GetWaterNear(const bbox&, object** pOut, s32 Max) override
    {
        if (Max < 1)
            return 0;
        pOut[0] = reinterpret_cast<object*>(&Pool);
        return 1;
    }
    vector3 GetRandomWaterPoint(object*) override
    {
        return vector3(q_frand(Pool.Min.x, Pool.Max.x), Pool.Max.y, q_frand(Pool.Min.z, Pool.Max.z));
    }
    void MakeWaterSplash(object*, const vector3& P, const vector3& V, u8 Alpha, f32 Start, f32 End,
                         f32 Life) override
    {
        g_WaterSplashMgr.AddSplash(P, V, Life, Alpha, Start, End, 1);
    }
    u32 PlaySound(const char*) override { return 0; }
    bbox Pool = bbox(vector3(-300, -100, 600), vector3(300, 0, 1000));
};

struct wfxbench_scene
{
    bench_scratch Scratch{"dumkin_worldfx_bench"};
    IDirect3DDevice8* pDev = nullptr;
    wfxbench_env Env;
    std::vector<s32> Decals;
    std::vector<s32> Swooshes;
    f32 Clock = 0.0f;
    bool bReady = false;

    wfxbench_scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        if (s_bWfxBenchNullDevice)
        {
            // The GL device without a context, behind a recorder that records nothing.
            pDev = d3dtest_CreateRecorder(nullptr);
            d3dtest_StopRecording(pDev);
        }
        else
            pDev = d3dtest_CreateGLDevice(320, 240, &hWnd);
        if (!pDev)
            return;
        eng_state& E = g_EngState;
        E.pd3dDevice = pDev;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.Params.BackBufferWidth = 320;
        E.Params.BackBufferHeight = 240;
        view V;
        V.SetViewport(0, 0, 320, 240);
        V.SetXFOV(1.2f);
        V.SetZLimits(10.0f, 10000.0f);
        V.SetPosition(vector3(0, 300, 0));
        V.SetRotation(radian3(0.3f, 0, 0));
        eng_SetView(V, 0);
        eng_ActivateView(0);
        vram_Init();
        draw_Init();
        E.bDeviceReady = 1;

        g_RscMgr.Init();
        // The splash rings' picture, as the sample data has it, under the
        // lower-case name the resource manager asks loose files for.
        const std::filesystem::path Dir = Scratch.Path();
        std::error_code Ec;
        std::filesystem::create_directories(Dir / "fx", Ec);
        qbitmap Ring;
        worldfx_MakeWaterRing(Ring);
        Ring.Save((Dir / "fx" / "waterring.qbmp").string().c_str());
        g_RscMgr.SetRootPath(Dir.string().c_str(), 0);
        g_ObjMgr.Init();
        selset_Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_Init();
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        q_srand(5);
        const guid g = g_ObjMgr.CreateObject(66, 0);
        wfxbench_floor* pFloor = dynamic_cast<wfxbench_floor*>(g_ObjMgr.LockObject(g));
        if (!pFloor)
            return; // another type under the floor's id: no scene
        pFloor->SetLocalBox(bbox(vector3(-800, -10, 200), vector3(800, 10, 1800)));
        pFloor->Move(vector3(0, 0, 0), TRUE);

        g_WaterSplashMgr.Init(1024);
        g_DecalMgr.Init();
        g_SwooshMgr.Init();
        g_WeatherMgr.SetEnv(&Env);
        g_WeatherMgr.EnableRain(TRUE, 0.0f);
        for (s32 i = 0; i < WFXBENCH_DECALS; i++)
        {
            const s32 h = g_DecalMgr.CreateDecal(i < WFXBENCH_SHADOWS ? DECAL_BLEND_DARKEN : DECAL_BLEND_ALPHA, -1.0f);
            Decals.push_back(h);
            Project(i);
        }
        for (s32 i = 0; i < WFXBENCH_SWOOSHES; i++)
            Swooshes.push_back(g_SwooshMgr.AddSwoosh(16, qcolor(200, 220, 255, 255), nullptr, 0.66f, 0.0f, TRUE));
        for (s32 s = 0; s < 60; s++)
            EngineFrame();
        DrawnVertices = RecordFrame();
        bReady = true;
    }

    void Project(s32 i)
    {
        const f32 x = -700 + f32(i % 8) * 180 + q_frand(-10, 10), z = 300 + f32(i / 8) * 180;
        const vector3 C[4] = {vector3(x, 20, z), vector3(x, 20, z + 60), vector3(x + 60, 20, z + 60),
                              vector3(x + 60, 20, z)};
        rhandle Tex;
        g_DecalMgr.UpdateDecal(Decals[size_t(i)], C, 50.0f, Tex, qcolor(40, 40, 40, 255), FALSE);
    }

    void EngineFrame()
    {
        Logic();
        Draw();
    }

    void Logic()
    {
        Clock += WFXBENCH_DT;
        // Logic step: modifiers, splashes, weather, decals, swooshes.
        g_ModifierMgr.OnAdvanceLogic(WFXBENCH_DT);
        g_WaterSplashMgr.OnAdvanceLogic(WFXBENCH_DT);
        g_WeatherMgr.OnAdvanceLogic(WFXBENCH_DT);
        for (s32 i = 0; i < WFXBENCH_SHADOWS; i++)
            Project(i);
        for (s32 h : Decals)
            g_DecalMgr.ShowDecal(h);
        g_DecalMgr.OnAdvanceLogic(WFXBENCH_DT);
        for (s32 i = 0; i < WFXBENCH_SWOOSHES; i++)
        {
            const f32 a = Clock * 6.0f + f32(i);
            const vector3 Hilt(-400 + f32(i) * 100, 100, 700);
            g_SwooshMgr.AddPoint(Swooshes[size_t(i)], Hilt + vector3(std::cos(a) * 80, 60, std::sin(a) * 80),
                                 Hilt + vector3(std::cos(a) * 20, 0, std::sin(a) * 20));
        }
        g_SwooshMgr.OnAdvanceLogic(WFXBENCH_DT);
        if (g_WeatherMgr.GetMainBoltCount() < WFXBENCH_BOLTS || g_WeatherMgr.GetBolt(0)->FramesLeft <= 1)
            for (s32 b = 0; b < WFXBENCH_BOLTS; b++)
                g_WeatherMgr.TriggerLightningChain(vector3(-300 + f32(b) * 200, 900, 1500),
                                                   vector3(-250 + f32(b) * 200, 0, 1400), 1.0f, FALSE, FALSE);
    }

    // Frame: the flash, then the draw phase's world effects.
    void Draw()
    {
        g_EngState.bInScene = 0;
        g_WeatherMgr.PreSceneRender();
        if (eng_Begin("DecalManager Rendering"))
        {
            g_DecalMgr.Render();
            eng_End();
        }
        if (eng_Begin("Swooshes"))
        {
            g_SwooshMgr.Render();
            eng_End();
        }
        g_WaterSplashMgr.Render();
        g_WeatherMgr.Render();
        pDev->EndScene();
        g_EngState.bInScene = 0;
    }

    // Vertices one frame hands the device, counted by a recorder around it.
    long RecordFrame()
    {
        IDirect3DDevice8* pRec = d3dtest_CreateRecorder(pDev);
        g_EngState.pd3dDevice = pRec;
        d3dtest_StartRecording(pRec);
        EngineFrame();
        const long n = bench_RecordedDraws(d3dtest_GetRecording(pRec)).Vertices;
        d3dtest_StopRecording(pRec);
        g_EngState.pd3dDevice = pDev;
        pRec->Release();
        return n;
    }
    long DrawnVertices = 0; // a frame's, for the reference
};

wfxbench_scene& wfxbench_Scene()
{
    static wfxbench_scene s_Scene;
    return s_Scene;
}

// Before timing: the plain loop writes as many vertices as a frame of the
// engine hands the device (a recorder around it counts them once, at the
// start; another frame's count must be within a tenth of it: splashes and
// bolts come and go).
BENCH_CHECK(vertices)
{
    wfxbench_scene& S = wfxbench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context: nothing drawn and nothing timed");
    const long Drawn = S.RecordFrame();
    return bench_Verdict(S.DrawnVertices > 0 && S.DrawnVertices * 10 >= Drawn * 9 && S.DrawnVertices * 10 <= Drawn * 11,
                         "a frame hands the device %ld vertices, the plain loop writes %ld", Drawn, S.DrawnVertices);
}

// The reference: the same number of vertices written as plain arrays.
struct wfxbench_ref
{
    std::vector<f32> Out;
    s32 n = 0;
    void Frame(s32 Count)
    {
        if (Count != n)
        {
            n = Count;
            Out.resize(size_t(n) * 6);
        }
        f32* o = Out.data();
        for (s32 i = 0; i < n; i++)
        {
            const f32 t = f32(i) * 0.001f;
            *o++ = t * 3.0f + 1.0f;
            *o++ = t * -2.0f + 5.0f;
            *o++ = t * 0.5f + 700.0f;
            *o++ = t;
            *o++ = 1.0f - t;
            const u32 c = 0xFF000000u | u32(i);
            std::memcpy(o++, &c, 4);
        }
        benchmark::DoNotOptimize(Out.data());
        benchmark::ClobberMemory();
    }
};

void BM_worldfx_engine(benchmark::State& state)
{
    wfxbench_scene& S = wfxbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    for (auto _ : state)
        S.EngineFrame();
    state.counters["vertices"] = f64(S.DrawnVertices);
    state.counters["splashes"] = g_WaterSplashMgr.GetActiveCount();
}

// The logic steps alone; the swooshes age only after a drawn frame, so they are
// drawn-flagged by hand.
void BM_worldfx_logic(benchmark::State& state)
{
    wfxbench_scene& S = wfxbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context (SDL_VIDEODRIVER=offscreen)");
        return;
    }
    for (auto _ : state)
    {
        S.Logic();
        g_WeatherMgr.PreSceneRender();
    }
}

void BM_worldfx_reference(benchmark::State& state)
{
    static wfxbench_ref s_Ref;
    const s32 n = wfxbench_Scene().bReady ? s32(wfxbench_Scene().DrawnVertices) : 20000;
    for (auto _ : state)
        s_Ref.Frame(n);
    state.counters["vertices"] = n;
}

BENCHMARK(BM_worldfx_engine)->Name("worldfx_frame/engine")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_worldfx_logic)->Name("worldfx_frame/engine_logic_only")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_worldfx_reference)->Name("worldfx_frame/plain_loop")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--null_device") == 0)
        {
            s_bWfxBenchNullDevice = true;
            for (int j = i; j + 1 < argc; j++)
                argv[j] = argv[j + 1];
            argc--;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bool bAgree = bench_RunChecks();
    if (!bAgree || bench_CheckOnly())
    {
        g_ObjMgr.Kill();
        g_RscMgr.Kill();
        return bAgree ? 0 : 1;
    }
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const f64 e = Reporter.Time("worldfx_frame/engine"), r = Reporter.Time("worldfx_frame/plain_loop");
    if (e > 0 && r > 0)
        std::printf("\nCPU us per frame of all world effects (%s): engine %.1f (target under 1000), plain loop "
                    "%.1f; ratio %.2f\n",
                    s_bWfxBenchNullDevice ? "null device, the engine alone" : "GL device, with the driver's vertex work",
                    e, r, e / r);
    const f64 l = Reporter.Time("worldfx_frame/engine_logic_only");
    if (l > 0)
        std::printf("logic steps alone (no drawing): %.1f us per frame\n", l);
    g_ObjMgr.Kill();
    g_RscMgr.Kill();
    benchmark::Shutdown();
    return 0;
}
