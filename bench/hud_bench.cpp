// One full HUD frame: every meter of the obstacle course (health panel at 120
// points, courage bar, stones with special stones, potions, ring, coins
// counting up, jump attack, awareness, character and boss meters, the quest
// notice, the crosshair), the counters' TrueType text, three overlays (fade,
// iris, invisibility tint and halo) and 20 target cones refreshed, stepped
// and expired through the marker pool; against drawing 150 textured sprites
// (about what the frame draws) as one immediate-mode batch, in the same run
// on the same GL context (headless: SDL's offscreen driver and Mesa). CPU
// time per frame; after the table the program prints the ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_device.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Hud/Hud.h"
#include "hud_art.h"
#include "q_memory.h"
#include "ui_art.h"

namespace
{
constexpr s32 HUDBENCH_W = 640;
constexpr s32 HUDBENCH_H = 480;
constexpr s32 HUDBENCH_TARGETS = 20;
constexpr s32 HUDBENCH_SPRITES = 150;

class hudbench_env : public hud_env
{
public:
    hud_player_info Player;
    f32 Time = 0.0f;
    hudbench_env()
    {
        Player.bExists = Player.bAlive = TRUE;
        Player.Health = 70.0f;
        Player.bInvisible = TRUE;
        Player.JumpCharge = 5.0f;
        Player.bUsingWeapon = TRUE;
    }
    void GetPlayerInfo(hud_player_info& Out) override { Out = Player; }
    void SetPlayerInvisible(qbool, qbool) override {}
    void RequestRingToggle() override {}
    s32 GetChapter() override { return 13; }
    qbool IsPaused() override { return FALSE; }
    qbool IsInfoMessageOpen() override { return FALSE; }
    qbool IsCinemaRunning() override { return FALSE; }
    qbool IsActiveCinematic() override { return FALSE; }
    qbool CanSkipActiveCinema() override { return FALSE; }
    f32 GetGameTime() override { return Time; }
    level* GetLevel() override { return nullptr; }
    void SetViewBlend(f32) override {}
    void SetSpecialFog(qbool) override {}
};

// Pool objects that exist and take every call.
class hudbench_host : public hud_marker_host
{
public:
    guid Next = 1;
    guid CreatePoolObject() override { return Next++; }
    qbool Exists(guid Obj) override { return Obj != 0; }
};

struct hudbench_scene
{
    IDirect3DDevice8* pDev = nullptr;
    bench_scratch Scratch{"dumkin_hud_bench"};
    std::string Dir = Scratch.Path();
    ui_manager* pMgr = nullptr;
    hudbench_env Env;
    hudbench_host Host;
    bool bReady = false;

    hudbench_scene()
    {
        pDev = bench_OpenDevice(HUDBENCH_W, HUDBENCH_H);
        if (pDev == nullptr)
            return;

        std::string Error;
        std::vector<std::string> Ui, Hud;
        if (!uiart_WriteAll(Dir + "/ui", Error, &Ui) || !hudart_WriteAll(Dir + "/hud", Error, &Hud))
        {
            std::fprintf(stderr, "hud_bench: %s\n", Error.c_str());
            return;
        }
        // The resource paths ask for lower-case names (no archive device here).
        auto Lower = [this](const std::string& Folder, const std::vector<std::string>& Names) {
            for (const std::string& N : Names)
            {
                std::string L = N;
                for (char& c : L)
                    c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
                std::error_code Ec;
                if (L != N)
                    std::filesystem::copy_file(Dir + "/" + Folder + "/" + N, Dir + "/" + Folder + "/" + L, Ec);
            }
        };
        Lower("ui", Ui);
        Lower("hud", Hud);
        g_RscMgr.SetRootPath((Dir + "/").c_str(), 1);
        pMgr = new ui_manager;
        g_UiMgr = pMgr;
        pMgr->SetTrueTypeFont("DejaVu Sans", 16);
        pMgr->Init();

        g_Hud.SetEnv(&Env);
        g_Hud.SetMarkerHost(&Host);
        g_Hud.LoadTextures();
        g_Hud.LoadLevelMeters();
        g_Hud.InitHudRIPool();
        g_WembleInventory.Reset();
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_LEVEL, 30.0f);
        for (s32 Item : {s32(WEMBLE_ITEM_HAD_STONES), s32(WEMBLE_ITEM_SWORD), 54})
            g_WembleInventory.SetItemCount(Item, 1.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_STONES, 7.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_HEALTH_POTION, 2.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_VIGOR_HEALTH, 30.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_LEVELING_CP, 500.0f);
        g_WembleInventory.SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
        g_WembleInventory.SelectWeaponSlot(0);
        g_Hud.SetAwarenessMeter(60);
        g_Hud.SetCharacterMeter(40, 0, 0);
        g_Hud.SetBossMeter(70, 1);
        g_Hud.SetCrosshair(1);
        HudFrame();
        bReady = true;
    }

    // One frame: the logic step's fade, iris and marker states, the targets'
    // cones, the HUD's drawing and the frame end's expiry.
    void HudFrame()
    {
        Env.Time += 1.0f / 30.0f;
        Env.Player.Coins = f32(s32(Env.Time * 100.0f) % 1000); // always counting
        g_Hud.m_FadeLevel = 0.3f;
        g_Hud.m_FadeColor = qcolor(255, 255, 255, 255);
        g_Hud.m_IrisLevel = 0.2f;
        g_Hud.SetInvisibleEffect(0.3f);
        if (!g_Hud.m_bQuestActive)
            g_Hud.StartQuestLogNotice();
        g_Hud.OnAdvanceLogic(1.0f / 30.0f);
        for (s32 i = 0; i < HUDBENCH_TARGETS; i++)
            g_Hud.RenderTarget(vector3(f32(i) * 100.0f, 0, 500), 0.05f * f32(i), i == 0, guid(1000 + i));
        g_EngState.bInScene = 0;
        g_Hud.Render();
        pDev->EndScene();
        g_EngState.bInScene = 0;
        g_Hud.UpdateMarkers();
        lxgl_Finish();
    }

    // The reference: as many textured sprites in one immediate-mode batch.
    void DirectFrame()
    {
        pDev->BeginScene();
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE);
        draw_SetTexture(*g_Hud.GetTexture(HUDTEX_BERRY));
        for (s32 i = 0; i < HUDBENCH_SPRITES; i++)
            draw_Sprite(vector3(f32(i % 30) * 20.0f, f32(i / 30) * 20.0f, 0.0f), vector2(19, 17),
                        qcolor(255, 255, 255, 255));
        draw_End();
        pDev->EndScene();
        lxgl_Finish();
    }
};

hudbench_scene& hudbench_Scene()
{
    static hudbench_scene s_Scene;
    return s_Scene;
}

// Triangles one frame of either side draws, counted by a recorder around the device.
long hudbench_Triangles(hudbench_scene& S, bool bHud)
{
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(S.pDev);
    g_EngState.pd3dDevice = pRec;
    d3dtest_StartRecording(pRec);
    if (bHud)
        S.HudFrame();
    else
        S.DirectFrame();
    const long n = bench_RecordedDraws(d3dtest_GetRecording(pRec)).Triangles;
    d3dtest_StopRecording(pRec);
    g_EngState.pd3dDevice = S.pDev;
    pRec->Release();
    return n;
}

// Before timing: the reference draws about what a HUD frame draws (its 150
// sprites within half and twice the frame's triangles), both on the device.
BENCH_CHECK(triangles)
{
    hudbench_scene& S = hudbench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context or no HUD art: nothing drawn and nothing timed");
    const long Hud = hudbench_Triangles(S, true), Direct = hudbench_Triangles(S, false);
    return bench_Verdict(Hud > 0 && Direct * 2 >= Hud && Direct <= Hud * 2,
                         "a HUD frame draws %ld triangles, the %d sprites %ld (within half and twice wanted)", Hud,
                         HUDBENCH_SPRITES, Direct);
}

void BM_hud_frame(benchmark::State& state)
{
    hudbench_scene& S = hudbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no HUD art");
        return;
    }
    for (auto _ : state)
        S.HudFrame();
}

void BM_direct_sprites(benchmark::State& state)
{
    hudbench_scene& S = hudbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no HUD art");
        return;
    }
    for (auto _ : state)
        S.DirectFrame();
}

BENCHMARK(BM_hud_frame)->Name("hud_frame/engine")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_direct_sprites)->Name("hud_frame/direct_sprites")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace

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
    const double e = Reporter.Time("hud_frame/engine"), d = Reporter.Time("hud_frame/direct_sprites");
    if (e > 0 && d > 0)
        std::printf("\nFull HUD frame: %.1f us of CPU time (target under 1000 us); %d sprites in one batch: %.1f us; "
                    "ratio %.2f\n",
                    e, HUDBENCH_SPRITES, d, e / d);
    benchmark::Shutdown();
    return 0;
}
