// Material passes: 500 materials of every type and many state keys activated
// once each per frame through their pass programs (state blocks warm: one
// block applied per pass plus maps and texture factor), against setting the
// very same device calls directly. The calls of each material's pass are
// taken from a recording of its first activation. On the GL device when one
// can be made (SDL_VIDEODRIVER=offscreen), else on the recording device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/MaterialPasses.h"
#include "q_debug.h"
#include "q_memory.h"

namespace
{
const s32 PBENCH_MATERIALS = 500;

struct pbench_call
{
    u8 Kind; // 0 render state, 1 stage state, 2 transform
    // The use depends on Kind: a render state has its number in A and value in B, a stage state
    // has stage, state number and value in A, B and C, and a transform has its type in A and its
    // matrix in M.
    u32 A, B, C;
    D3DMATRIX M;
};

// One entry serves both sides: the engine activates Handle and Pass, the direct side replays
// Calls. Both walk the same vector, so they do their work in the same order.
struct pbench_pass
{
    s32 Handle;
    s32 Pass;
    std::vector<pbench_call> Calls;
};

struct pbench_scene
{
    IDirect3DDevice8* pDev = nullptr;
    HWND hWnd = nullptr;
    bool bGL = false;
    std::vector<pbench_pass> Passes;
};

void pbench_Quiet(const char*) {}

// Name -> state number maps read back from the recorder's own naming.
void pbench_Names(IDirect3DDevice8* pRec, std::map<std::string, u32>& RS, std::map<std::string, u32>& TSS)
{
    // sscanf matches only from the start of the text, so each state number gets a recording of its
    // own. The name is what stands between the bracket and the comma, at most 63 characters to
    // leave room for the terminator.
    for (u32 s = 0; s < 256; s++)
    {
        d3dtest_StartRecording(pRec);
        pRec->SetRenderState(D3DRENDERSTATETYPE(s), 0);
        char Name[64];
        if (std::sscanf(d3dtest_GetRecording(pRec), "SetRenderState(%63[^,]", Name) == 1)
            RS[Name] = s;
    }
    for (u32 t = 0; t < D3DTSS_MAX; t++)
    {
        d3dtest_StartRecording(pRec);
        pRec->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(t), 0);
        char Name[64];
        if (std::sscanf(d3dtest_GetRecording(pRec), "SetTextureStageState(0, %63[^,]", Name) == 1)
            TSS[Name] = t;
    }
    d3dtest_StopRecording(pRec);
}

// Turns a recording into calls, one line at a time and in recorded order. "SetTextureStageState(1,
// X, 4)" becomes kind 1 with A = 1, B = the number of X and C = 4. A line of another form, or one
// whose state name is not in the maps, is dropped.
std::vector<pbench_call> pbench_Parse(const char* pText, const std::map<std::string, u32>& RS,
                                      const std::map<std::string, u32>& TSS)
{
    std::vector<pbench_call> Out;
    for (const char* p = pText; *p;)
    {
        const char* pEnd = std::strchr(p, '\n');
        std::string Line(p, pEnd ? size_t(pEnd - p) : std::strlen(p));
        // A last line without a newline is taken whole, and p then lands on the terminator, which
        // ends the loop.
        p = pEnd ? pEnd + 1 : p + Line.size();
        char Name[64];
        u32 a = 0, b = 0;
        pbench_call C = {};
        if (std::sscanf(Line.c_str(), "SetRenderState(%63[^,], %u)", Name, &a) == 2 && RS.count(Name))
        {
            C.Kind = 0, C.A = RS.at(Name), C.B = a;
            Out.push_back(C);
        }
        else if (std::sscanf(Line.c_str(), "SetTextureStageState(%u, %63[^,], %u)", &a, Name, &b) == 3 &&
                 TSS.count(Name))
        {
            C.Kind = 1, C.A = a, C.B = TSS.at(Name), C.C = b;
            Out.push_back(C);
        }
        else if (std::sscanf(Line.c_str(), "SetTransform(%u, [", &a) == 1)
        {
            // The matrix is filled as 16 floats in a row, first row first. strtof stops behind
            // each number, and the inner loop steps over the spaces and slashes before the next
            // one.
            f32* m = &C.M.m[0][0];
            const char* q = std::strchr(Line.c_str(), '[') + 1;
            for (s32 i = 0; i < 16; i++)
            {
                char* e = nullptr;
                m[i] = std::strtof(q, &e);
                q = e;
                while (*q == ' ' || *q == '/')
                    q++;
            }
            C.Kind = 2, C.A = a;
            Out.push_back(C);
        }
    }
    return Out;
}

// The scene is built on the first call, and a set pDev marks it as done. The materials are first
// activated through a recorder to learn their calls; after that the engine is switched to the
// device that is timed.
pbench_scene& pbench_Scene()
{
    static pbench_scene S;
    if (S.pDev)
        return S;
    q_SetDebugSink(pbench_Quiet);
    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    // Without a GL device a plain recorder is timed instead, and bGL remembers which one it was
    // for the printed heading.
    S.pDev = d3dtest_CreateGLDevice(64, 64, &S.hWnd);
    S.bGL = S.pDev != nullptr;
    if (!S.pDev)
        S.pDev = d3dtest_CreateRecorder(nullptr);
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(S.pDev);
    std::map<std::string, u32> RS, TSS;
    pbench_Names(pRec, RS, TSS);

    // While the materials are registered and first activated, the engine's device is the recorder,
    // so their calls end up in its recording.
    g_EngState.pd3dDevice = pRec;
    g_MaterialMgr.Init();
    // 500 materials: every type, lit and unlit, tints, opacities, alpha test and blend modes.
    for (s32 i = 0; i < PBENCH_MATERIALS; i++)
    {
        material2 M;
        std::snprintf(M.m_Name, sizeof(M.m_Name), "bench%d", i);
        M.m_Type = i % MATERIAL_TYPE_COUNT;
        // Different divisors of i make the properties change at different rates, so they combine.
        // Material 150 is unlit by 150 / 15 = 10 (even), has blend mode 1 by 150 / 30 = 5 and 5 %
        // 4 = 1, green 128 by 150 / 120 = 1, opacity 255 by 150 / 240 = 0, and the alpha test by
        // 150 % 7 = 3.
        M.m_LightingMode = (i / 15) % 2;
        M.m_BlendMode = (i / 30) % 4 == 2 ? 3 : (i / 30) % 4 == 1 ? 1 : 0;
        M.m_Colour.Values[0] = M.m_Colour.Values[1] = M.m_Colour.Values[2] = 255;
        if ((i / 120) % 2)
            M.m_Colour.Values[1] = 128;
        M.m_Opacity.Values[0] = (i / 240) % 2 ? 200.0f : 255.0f;
        if (i % 7 == 3)
            M.m_Flags |= MATERIAL_FLAG_ALPHA_TEST;
        M.m_Flags |= MATERIAL_FLAG_ANIM_STOPPED;
        g_MaterialMgr.RegisterMaterial(M);
        // The handle is read from the material after RegisterMaterial, and it is what every later
        // activation uses.
        const s32 h = M.m_Handle;
        // A material adds one entry for each of its passes, so the scene can hold more entries
        // than materials.
        for (s32 Pass = 0; Pass < g_MaterialMgr.GetPassCount(h); Pass++)
        {
            // Its calls as a fresh recording shows them (blocks dropped first).
            material_ResetPassTable();
            d3dtest_StartRecording(pRec);
            g_MaterialMgr.ActivateMaterialPass(h, Pass, 0, 0);
            pbench_pass P;
            P.Handle = h;
            P.Pass = Pass;
            P.Calls = pbench_Parse(d3dtest_GetRecording(pRec), RS, TSS);
            S.Passes.push_back(P);
        }
    }
    d3dtest_StopRecording(pRec);
    // State blocks belong to the device they were made on. Those made through the recorder are
    // dropped before the engine gets the timed device and the recorder is released; otherwise
    // later activations could apply blocks of the wrong device.
    material_ResetPassTable();
    g_EngState.pd3dDevice = S.pDev;
    pRec->Release();
    return S;
}

void BM_passes_engine(benchmark::State& State)
{
    pbench_scene& S = pbench_Scene();
    g_EngState.pd3dDevice = S.pDev;
    // Warm the state blocks.
    for (const pbench_pass& P : S.Passes)
        g_MaterialMgr.ActivateMaterialPass(P.Handle, P.Pass, 0, 0);
    // One iteration is a whole frame, every pass of every material once, so the reported time has
    // to be divided by the number of materials.
    for (auto _ : State)
        for (const pbench_pass& P : S.Passes)
            g_MaterialMgr.ActivateMaterialPass(P.Handle, P.Pass, 0, 0);
}

// A pass's recorded calls made straight on the device.
void pbench_Direct(IDirect3DDevice8* pDev, const pbench_pass& P)
{
    // The recorded order matters: when a pass sets one state twice, the later value has to win.
    for (const pbench_call& C : P.Calls)
    {
        if (C.Kind == 0)
            pDev->SetRenderState(D3DRENDERSTATETYPE(C.A), C.B);
        else if (C.Kind == 1)
            pDev->SetTextureStageState(C.A, D3DTEXTURESTAGESTATETYPE(C.B), C.C);
        else
            pDev->SetTransform(D3DTRANSFORMSTATETYPE(C.A), &C.M);
    }
}

void BM_passes_direct(benchmark::State& State)
{
    pbench_scene& S = pbench_Scene();
    IDirect3DDevice8* pDev = S.pDev;
    for (auto _ : State)
        for (const pbench_pass& P : S.Passes)
            pbench_Direct(pDev, P);
}

// The device states both sides set: every render state, every stage state
// and the transforms the passes touch.
struct pbench_state
{
    // Render states come first, then the stage states stage by stage, so state t of a stage sits
    // at D3DRS_MAX + Stage * D3DTSS_MAX + t. Snapshot and restore both rely on this order.
    std::vector<u32> Values;
    // Entry k belongs to entry k of the list of transform types given to the snapshot, so a
    // restore needs that same list.
    std::vector<D3DMATRIX> Transforms;
};

// Lists each transform type found in the recorded calls once, in order of first use.
std::vector<u32> pbench_Transforms(const pbench_scene& S)
{
    std::vector<u32> Types;
    for (const pbench_pass& P : S.Passes)
        for (const pbench_call& C : P.Calls)
            if (C.Kind == 2 && std::find(Types.begin(), Types.end(), C.A) == Types.end())
                Types.push_back(C.A);
    return Types;
}

pbench_state pbench_Snapshot(IDirect3DDevice8* pDev, const std::vector<u32>& Transforms)
{
    pbench_state Out;
    for (u32 s = 0; s < D3DRS_MAX; s++)
    {
        // Starting from 0 gives a state that the device does not report the same value in every
        // snapshot, so it cannot cause a false difference.
        u32 v = 0;
        pDev->GetRenderState(D3DRENDERSTATETYPE(s), &v);
        Out.Values.push_back(v);
    }
    for (u32 Stage = 0; Stage < D3D_MAX_TEXTURE_STAGES; Stage++)
        for (u32 t = 0; t < D3DTSS_MAX; t++)
        {
            u32 v = 0;
            pDev->GetTextureStageState(Stage, D3DTEXTURESTAGESTATETYPE(t), &v);
            Out.Values.push_back(v);
        }
    for (u32 t : Transforms)
    {
        D3DMATRIX M = {};
        pDev->GetTransform(D3DTRANSFORMSTATETYPE(t), &M);
        Out.Transforms.push_back(M);
    }
    return Out;
}

// Writes back everything a snapshot holds, whether it has changed or not. The running index must
// visit the states exactly as the snapshot stored them.
void pbench_Restore(IDirect3DDevice8* pDev, const pbench_state& State, const std::vector<u32>& Transforms)
{
    size_t i = 0;
    for (u32 s = 0; s < D3DRS_MAX; s++)
        pDev->SetRenderState(D3DRENDERSTATETYPE(s), State.Values[i++]);
    for (u32 Stage = 0; Stage < D3D_MAX_TEXTURE_STAGES; Stage++)
        for (u32 t = 0; t < D3DTSS_MAX; t++)
            pDev->SetTextureStageState(Stage, D3DTEXTURESTAGESTATETYPE(t), State.Values[i++]);
    for (size_t k = 0; k < Transforms.size(); k++)
        pDev->SetTransform(D3DTRANSFORMSTATETYPE(Transforms[k]), &State.Transforms[k]);
}

// Matrices are compared by their bits, so 0 and -0 count as different. The length is taken from a,
// which is enough because both snapshots are made with the same transform list.
bool pbench_Same(const pbench_state& a, const pbench_state& b)
{
    return a.Values == b.Values &&
           std::memcmp(a.Transforms.data(), b.Transforms.data(), a.Transforms.size() * sizeof(D3DMATRIX)) == 0;
}

// Before timing: from the same device state, each material's pass through
// its pass program (state blocks warm) leaves the device as the direct calls
// do, pass after pass of the whole frame.
BENCH_CHECK(device_states)
{
    pbench_scene& S = pbench_Scene();
    IDirect3DDevice8* pDev = S.pDev;
    g_EngState.pd3dDevice = pDev;
    const std::vector<u32> Transforms = pbench_Transforms(S);
    for (const pbench_pass& P : S.Passes) // warm the state blocks
        g_MaterialMgr.ActivateMaterialPass(P.Handle, P.Pass, 0, 0);
    // Start is taken after one full frame, so it holds what the last pass left behind, which is
    // also how every timed frame of the engine begins.
    const pbench_state Start = pbench_Snapshot(pDev, Transforms);
    std::vector<pbench_state> Engine;
    for (const pbench_pass& P : S.Passes)
    {
        g_MaterialMgr.ActivateMaterialPass(P.Handle, P.Pass, 0, 0);
        Engine.push_back(pbench_Snapshot(pDev, Transforms));
    }
    // Going back to Start gives the direct calls the same beginning as the engine had. A state
    // that a pass leaves alone then shows the same earlier value on both sides.
    pbench_Restore(pDev, Start, Transforms);
    // The device is not restored between passes, so each pass builds on the ones before it, as in
    // a real frame. The first pass that differs ends the check and is named in the verdict.
    for (size_t i = 0; i < S.Passes.size(); i++)
    {
        pbench_Direct(pDev, S.Passes[i]);
        if (!pbench_Same(pbench_Snapshot(pDev, Transforms), Engine[i]))
            return bench_Verdict(false, "material %d pass %d leaves other device states than its direct calls",
                                 S.Passes[i].Handle, S.Passes[i].Pass);
    }
    return bench_Verdict(true, "%zu passes: the same render states, stage states and %zu transforms after each",
                         S.Passes.size(), Transforms.size());
}

// These names are the keys main uses to fetch the two times. Each side is measured for at least
// one second.
BENCHMARK(BM_passes_engine)->Name("passes/engine")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_passes_direct)->Name("passes/direct")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The engine is initialised before the check, since the check is what first builds the scene.
    q_Init();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const double e = Reporter.Time("passes/engine"), d = Reporter.Time("passes/direct");
    // Both times must be positive, so nothing is printed when either has no result, and the ratio
    // never divides by zero.
    if (e > 0 && d > 0)
    {
        pbench_scene& S = pbench_Scene();
        std::printf("\n500 materials (%zu passes) a frame on the %s device, state blocks warm:\n", S.Passes.size(),
                    S.bGL ? "GL" : "recording");
        // The times are whole frames in microseconds, the unit both benchmarks are registered
        // with: 1,500 us a frame would print as 3.000 us per material, however many passes the
        // materials have.
        std::printf("  engine (pass programs)   %.3f us per material\n", e / PBENCH_MATERIALS);
        std::printf("  direct (same calls)      %.3f us per material\n", d / PBENCH_MATERIALS);
        std::printf("  engine / direct ratio: %.2f (target at most 1.2)\n", e / d);
    }
    benchmark::Shutdown();
    return 0;
}
