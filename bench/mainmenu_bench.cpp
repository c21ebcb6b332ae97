// One main-menu frame at 1024 x 768: the title image in its render pass and
// the "main menu" dialog over it through the UI manager, as the title screen
// draws them each frame; against drawing the same quads (the title sprite and
// the glyph quads recorded from one UI frame) directly as immediate-mode
// sprite batches, in the same run on the same GL context (headless: SDL's
// offscreen driver and Mesa). The pointer is off (a pad player's frame). CPU
// time per frame; after the table the program prints the ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "bench_screen.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_font.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/dlg_MainMenu.h"
#include "q_memory.h"
#include "screen_art.h"
#include "ui_art.h"

namespace
{
constexpr s32 MENUBENCH_W = 1024;
constexpr s32 MENUBENCH_H = 768;

struct menubench_scene
{
    IDirect3DDevice8* pDev = nullptr;
    bench_scratch Scratch{"dumkin_mainmenu_bench"};
    std::string Dir = Scratch.Path();
    ui_manager* pMgr = nullptr;
    std::vector<ui_glyph_quad> Quads;
    bool bReady = false;

    menubench_scene()
    {
        pDev = bench_OpenDevice(MENUBENCH_W, MENUBENCH_H);
        if (pDev == nullptr)
            return;

        // The UI art and the title images, also under the lower-case names
        // the resource paths ask for (no archive device here).
        std::string Error;
        std::vector<std::string> Names;
        if (!uiart_WriteAll(Dir + "/ui", Error, &Names) || !scrart_WriteFrontEnd(Dir + "/ui", Error, &Names))
        {
            std::fprintf(stderr, "mainmenu_bench: %s\n", Error.c_str());
            return;
        }
        static const dlg_class_slot s_Slot = {"main menu", dlg_main_menu::GetTemplate(),
                                              dlg_Creator<dlg_main_menu>};
        pMgr = benchscreen_StartUi(Dir, Names, s_Slot, "mainmenu_bench");
        g_FrontEndMgr.SetLanguage("ENG");
        g_FrontEndMgr.LoadTitleTexture();
        if (dlg_OpenScreen("main menu", 5) == nullptr || g_FrontEndMgr.GetTitleBitmap().GetVRAMID() == 0)
            return;
        MenuFrame(); // glyphs and programs ready
        ui_SetGlyphQuadRecorder(&Quads);
        MenuFrame();
        ui_SetGlyphQuadRecorder(nullptr);
        bReady = !Quads.empty();
    }

    // What the title screen draws in a frame: the title image, then the UI.
    void MenuFrame()
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_EngState.bInScene = 0;
        g_FrontEndMgr.DrawTitle();
        pMgr->Render();
        pDev->EndScene();
        g_EngState.bInScene = 0;
        lxgl_Finish();
    }

    // The title sprite, then the recorded glyph quads in one batch per
    // texture run, straight through immediate mode.
    void DirectFrame()
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        pDev->BeginScene();
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
        draw_SetTexture(g_FrontEndMgr.GetTitleBitmap());
        draw_Sprite(vector3(f32(ui_VirtualToScreenX(0)), f32(ui_VirtualToScreenY(82)), 0.5f),
                    vector2(f32(FE_TITLE_W), f32(FE_TITLE_H)), qcolor(255, 255, 255, 255));
        draw_End();
        const qbitmap* pBound = nullptr;
        for (const ui_glyph_quad& q : Quads)
        {
            if (q.pTexture != pBound)
            {
                if (pBound)
                    draw_End();
                draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE);
                draw_SetTexture(*q.pTexture);
                pBound = q.pTexture;
            }
            draw_SpriteUV(vector3(q.x, q.y, 0.5f), vector2(q.w, q.h), vector2(q.u0, q.v0), vector2(q.u1, q.v1),
                          q.Color);
        }
        if (pBound)
            draw_End();
        pDev->EndScene();
        lxgl_Finish();
    }

    std::vector<u32> ReadBack()
    {
        std::vector<u32> Px(size_t(MENUBENCH_W) * size_t(MENUBENCH_H));
        if (!d3dtest_ReadBackBuffer(pDev, Px.data(), MENUBENCH_W, MENUBENCH_H))
            Px.clear();
        return Px;
    }
};

menubench_scene& menubench_Scene()
{
    static menubench_scene s_Scene;
    return s_Scene;
}

// Before timing: the direct side draws what a menu frame draws. Another menu
// frame queues the very glyph quads the direct side was given (places,
// texture coordinates, colours, textures), and the two frames read back alike
// pixel for pixel (a channel may differ by 2 where a sprite edge rounds
// differently; no more than a thousandth of the pixels may differ at all).
BENCH_CHECK(frame)
{
    menubench_scene& S = menubench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context or no UI art: nothing drawn and nothing timed");
    std::vector<ui_glyph_quad> Again;
    ui_SetGlyphQuadRecorder(&Again);
    S.MenuFrame();
    ui_SetGlyphQuadRecorder(nullptr);
    bool bSame = Again.size() == S.Quads.size();
    for (size_t i = 0; bSame && i < Again.size(); i++)
    {
        const ui_glyph_quad &a = Again[i], &b = S.Quads[i];
        bSame = a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 &&
                a.v1 == b.v1 && a.Color.Get() == b.Color.Get() && a.pTexture == b.pTexture;
    }
    S.MenuFrame();
    const std::vector<u32> Menu = S.ReadBack();
    S.DirectFrame();
    const std::vector<u32> Direct = S.ReadBack();
    s32 MaxDiff = 0;
    size_t Differ = 0, Title = 0;
    for (size_t i = 0; i < Menu.size() && Menu.size() == Direct.size(); i++)
    {
        s32 d = 0;
        for (s32 c = 0; c < 24; c += 8)
            d = std::max(d, std::abs(s32((Menu[i] >> c) & 0xFFu) - s32((Direct[i] >> c) & 0xFFu)));
        MaxDiff = std::max(MaxDiff, d);
        Differ += d != 0 ? 1 : 0;
        // The banner's colour (block compression may move a channel a little): the title image is on both.
        s32 b = 0;
        for (s32 c = 0; c < 24; c += 8)
            b = std::max(b, std::abs(s32((Menu[i] >> c) & 0xFFu) - s32((SCRART_TITLE_BANNER >> c) & 0xFFu)));
        Title += b <= 8 ? 1 : 0;
    }
    const bool bPixels = !Menu.empty() && Menu.size() == Direct.size() && MaxDiff <= 2 && Differ * 1000 <= Menu.size();
    return bench_Verdict(bSame && !S.Quads.empty() && bPixels && Title > 10000,
                         "a menu frame queues %zu glyph quads, the direct side draws %zu%s; frames: %zu pixels "
                         "differ, by %d at most; %zu banner pixels",
                         Again.size(), S.Quads.size(), bSame ? ", the same" : ", OTHERS", Differ, int(MaxDiff), Title);
}

void BM_menu_frame(benchmark::State& state)
{
    menubench_scene& S = menubench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no UI art");
        return;
    }
    for (auto _ : state)
        S.MenuFrame();
}

void BM_direct_quads(benchmark::State& state)
{
    menubench_scene& S = menubench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no UI art");
        return;
    }
    S.DirectFrame();
    for (auto _ : state)
        S.DirectFrame();
}

BENCHMARK(BM_menu_frame)->Name("main_menu/engine")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_direct_quads)->Name("main_menu/direct_quads")->Unit(benchmark::kMillisecond)->MinTime(2.0);

void menubench_PrintRatio(const bench_ratio_reporter& Reporter)
{
    const double e = Reporter.Time("main_menu/engine"), d = Reporter.Time("main_menu/direct_quads");
    if (e <= 0 || d <= 0)
        return;
    std::printf("\nMain-menu frame over the title at %d x %d (%zu glyph quads and the title sprite):\n", MENUBENCH_W,
                MENUBENCH_H, menubench_Scene().Quads.size());
    std::printf("  title + UI manager   %.3f ms CPU a frame\n", e);
    std::printf("  direct quads         %.3f ms CPU a frame\n", d);
    std::printf("  engine / direct CPU time ratio: %.2f (target at most 1.5)\n", e / d);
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
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    menubench_PrintRatio(Reporter);
    benchmark::Shutdown();
    return 0;
}
