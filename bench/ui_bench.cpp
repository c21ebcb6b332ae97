// One UI frame: a dialog of 40 controls (buttons, labels, check boxes,
// sliders, a list) that also draws 2,000 characters of TrueType text wrapped
// anew each frame, through the UI manager; against drawing the same glyph
// quads (recorded from one UI frame) directly as one immediate-mode sprite
// batch, in the same run on the same GL context (headless: SDL's offscreen
// driver and Mesa). CPU time per frame; after the table the program prints
// the ratio and glyphs per second of both.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Render/UI/ui_font.h"
#include "q_memory.h"
#include "ui_art.h"

namespace
{
constexpr s32 UIBENCH_W = 640;
constexpr s32 UIBENCH_H = 480;
constexpr s32 UIBENCH_CHARS = 2000;

// 40 controls: 16 buttons, 10 labels, 6 check boxes, 6 sliders, a list box
// and a frame around the text.
std::vector<ui_control_template>& uibench_Controls()
{
    // Built once and left alone afterwards: the dialog template keeps a pointer to this vector's
    // data, which growing it would invalidate.
    static std::vector<ui_control_template> s_Controls;
    if (s_Controls.empty())
    {
        // Ids run on through all the loops: buttons 0 to 15, labels 16 to 25, check boxes 26 to
        // 31, sliders 32 to 37, list box 38, frame 39. The scene looks the list box up by the
        // number 38, so adding a control before it shifts that id.
        s32 Id = 0;
        // Four buttons to a row: i = 5 gives column 1 and row 1, so x = 160 and y = 420. The last
        // row starts at 460 and ends at 478, just inside the 480 lines.
        for (s32 i = 0; i < 16; ++i, ++Id)
            s_Controls.push_back({Id, nullptr, "button", 10 + (i % 4) * 150, 400 + (i / 4) * 20, 140, 18, i % 4, i / 4,
                                  1, 1, WF_VISIBLE});
        for (s32 i = 0; i < 10; ++i, ++Id)
            s_Controls.push_back({Id, nullptr, "text", 480, 10 + i * 18, 150, 16, 4, i, 1, 1, WF_VISIBLE});
        for (s32 i = 0; i < 6; ++i, ++Id)
            s_Controls.push_back({Id, nullptr, "check", 480, 200 + i * 24, 150, 22, 5, i, 1, 1, WF_VISIBLE});
        for (s32 i = 0; i < 6; ++i, ++Id)
            s_Controls.push_back({Id, nullptr, "slider", 10 + (i % 3) * 150, 340 + (i / 3) * 24, 140, 18, i % 3,
                                  4 + i / 3, 1, 1, WF_VISIBLE});
        s_Controls.push_back({Id++, nullptr, "listbox", 330, 200, 140, 120, 6, 0, 1, 1, WF_VISIBLE});
        s_Controls.push_back({Id++, nullptr, "frame", 6, 6, 462, 326, 7, 0, 1, 1, WF_VISIBLE});
    }
    return s_Controls;
}

std::u16string& uibench_Text()
{
    // Kept for the whole run, so the pointer that Render passes on each frame stays valid and
    // building the string costs the timed frames nothing.
    static std::u16string s_Text;
    if (s_Text.empty())
    {
        static const char16_t* const s_Words[] = {u"the", u"quick", u"brown", u"fox", u"jumps", u"over",
                                                  u"a", u"lazy", u"dog", u"while", u"villagers", u"watch"};
        s32 i = 0;
        while (s32(s_Text.size()) < UIBENCH_CHARS)
        {
            s_Text += s_Words[i % 12];
            s_Text += u' ';
            ++i;
        }
        // The loop adds whole words and can run past the count; cutting back leaves exactly 2,000
        // characters, spaces included.
        s_Text.resize(UIBENCH_CHARS);
    }
    return s_Text;
}

// The bench's dialog: its controls, then the long text wrapped into the frame.
class uibench_dialog : public ui_dialog
{
public:
    // Factory registered under "bench", through which OpenDialog gets its dialog. The object comes
    // from new and is handed back as a plain pointer; the bench itself does not delete it.
    static ui_dialog* Creator(ui_user* pUser, ui_manager* pMgr, const ui_dialog_template* pTemplate, const irect& Rect,
                              ui_win* pParent, u32 Flags, s32 Value)
    {
        uibench_dialog* p = new uibench_dialog;
        p->Create(pUser, pMgr, pTemplate, Rect, pParent, Flags, Value);
        return p;
    }
    void Render(s32 x, s32 y) override
    {
        // The base class draws the controls first, so the text lands on top of the frame control.
        ui_dialog::Render(x, y);
        // The rectangle is relative to the dialog: 14 to 460 across and 12 to 330 down, within the
        // frame control's 6 to 468 and 6 to 332. The cast needs qwchar to be a 16-bit unit like
        // char16_t.
        m_pManager->RenderText_Wrap(0, {x + m_Rect.l + 14, y + m_Rect.t + 12, x + m_Rect.l + 460, y + m_Rect.t + 330}, 0,
                                    qcolor(230, 230, 230, 255),
                                    reinterpret_cast<const qwchar*>(uibench_Text().c_str()));
    }
};

// The device, manager and dialog that both benchmarks share. The constructor returns early when
// something is missing and leaves bReady false, so check bReady before calling either frame
// method.
struct uibench_scene
{
    IDirect3DDevice8* pDev = nullptr;
    // Must stay declared before Dir, which is initialised from its path.
    bench_scratch Scratch{"dumkin_ui_bench"};
    std::string Dir = Scratch.Path();
    ui_manager* pMgr = nullptr;
    ui_dialog_template Template = {};
    // Each quad points to its texture, so the list is usable only while the manager's font
    // textures exist.
    std::vector<ui_glyph_quad> Quads;
    bool bReady = false;

    uibench_scene()
    {
        // The last argument 0 leaves a driver already set in the environment in force. Both
        // variables must be set before the device is created, as SDL reads them when it starts up.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        pDev = d3dtest_CreateGLDevice(UIBENCH_W, UIBENCH_H, &hWnd);
        if (pDev == nullptr)
            return;
        // The device comes from the test helper, so the engine state that the view, vram and draw
        // calls work from is filled in by hand before them.
        eng_state& E = g_EngState;
        E.pd3dDevice = pDev;
        E.bDeviceReady = 1;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.Params.BackBufferWidth = UIBENCH_W;
        E.Params.BackBufferHeight = UIBENCH_H;
        view V;
        // The corners are inclusive: 0 to 639 and 0 to 479 for a 640 x 480 target.
        V.SetViewport(0, 0, UIBENCH_W - 1, UIBENCH_H - 1);
        eng_SetView(V, 0);
        eng_ActivateView(0);
        vram_Init();
        draw_Init();

        std::string Error;
        std::vector<std::string> Names;
        // The art is written into the scratch directory, and Names receives the file names for the
        // lower-case copies below.
        if (!uiart_WriteAll(Dir + "/ui", Error, &Names))
        {
            std::fprintf(stderr, "ui_bench: %s\n", Error.c_str());
            return;
        }
        // The resource paths ask for lower-case names (no archive device here).
        for (const std::string& N : Names)
        {
            std::string Lower = N;
            // Changes ASCII capitals only: 'A' is 65 and becomes 97, 'a'. A name without capitals
            // needs no copy, and copying it onto itself would fail.
            for (char& c : Lower)
                c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            std::error_code Ec;
            if (Lower != N)
                std::filesystem::copy_file(Dir + "/ui/" + N, Dir + "/ui/" + Lower, Ec);
        }
        g_RscMgr.SetRootPath((Dir + "/").c_str(), 1);
        pMgr = new ui_manager;
        g_UiMgr = pMgr;
        pMgr->SetTrueTypeFont("DejaVu Sans", 16);
        pMgr->Init();
        pMgr->EnableUser(g_UiUser, TRUE);
        // Holds pointers into the static control list and is itself registered by address, so it
        // has to be a member that lasts, not a local.
        Template = {nullptr, 8, 8, s32(uibench_Controls().size()), uibench_Controls().data()};
        pMgr->RegisterDialogClass("bench", &Template, uibench_dialog::Creator);
        ui_dialog* pDlg = pMgr->OpenDialog(g_UiUser, "bench", 0, 0, UIBENCH_W, UIBENCH_H, nullptr, WF_VISIBLE, 0);
        // If font 0 is not a TrueType font, as when the face was not found, the scene stays not
        // ready and the benchmarks are skipped instead of timing some other kind of text.
        if (pDlg == nullptr || dynamic_cast<ui_truetype_font*>(pMgr->GetFont(0)) == nullptr)
            return;
        for (s32 i = 0; i < pDlg->GetChildCount(); ++i)
            pDlg->GetChild(i)->SetLabel(u"Label text");
        // Id 38 is the list box: 16 + 10 + 6 + 6 controls come before it.
        if (ui_listbox* pList = dynamic_cast<ui_listbox*>(pDlg->FindChild(38)))
            for (s32 i = 0; i < 10; ++i)
                pList->AddItem(u"List item", i);
        UiFrame(); // glyphs into the atlas, programs built
        // Only the second frame is recorded, once the first has done the one-time work. The
        // recorder has to be taken off again, or later frames would go on writing to Quads and the
        // timed ones would pay for it.
        ui_SetGlyphQuadRecorder(&Quads);
        UiFrame();
        ui_SetGlyphQuadRecorder(nullptr);
        bReady = !Quads.empty();
    }

    void UiFrame()
    {
        // The scene is ended on the device directly, past the engine, so the engine's own flag is
        // cleared by hand before and after the frame. DirectFrame closes with the same
        // lxgl_Finish, which keeps the two sides comparable.
        g_EngState.bInScene = 0;
        pMgr->Render();
        pDev->EndScene();
        g_EngState.bInScene = 0;
        lxgl_Finish();
    }

    // The recorded glyph quads in one batch per texture run, straight through
    // immediate mode.
    void DirectFrame()
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        pDev->BeginScene();
        // Texture of the open batch, null while none is open. Quads keep their recorded order, so
        // textures A, A, B, A make three batches, not two.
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
        // Closes the last batch; with no quads none was begun and there is nothing to end.
        if (pBound)
            draw_End();
        pDev->EndScene();
        lxgl_Finish();
    }
};

uibench_scene& uibench_Scene()
{
    // Built on first use rather than as a global, so that the constructor runs after main has
    // called q_Init.
    static uibench_scene s_Scene;
    return s_Scene;
}

// Before timing: the direct side draws what a UI frame draws. Another UI
// frame queues the very glyph quads the direct side was given (places,
// texture coordinates, colours and textures), about one a character of the
// text (nine tenths at least), and both sides draw that many sprites.
BENCH_CHECK(glyphs)
{
    uibench_scene& S = uibench_Scene();
    // A machine without GL or the font passes the check, and the benchmarks then report themselves
    // as skipped.
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context or no TrueType face: nothing drawn and nothing timed");
    std::vector<ui_glyph_quad> Again;
    ui_SetGlyphQuadRecorder(&Again);
    S.UiFrame();
    ui_SetGlyphQuadRecorder(nullptr);
    // Sizes are compared first, so indexing S.Quads by Again's count stays in range, and the loop
    // stops at the first difference. Coordinates must match exactly, as both frames lay out the
    // same unchanged dialog.
    bool bSame = Again.size() == S.Quads.size();
    for (size_t i = 0; bSame && i < Again.size(); i++)
    {
        const ui_glyph_quad &a = Again[i], &b = S.Quads[i];
        bSame = a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.u0 == b.u0 && a.v0 == b.v0 && a.u1 == b.u1 &&
                a.v1 == b.v1 && a.Color.Get() == b.Color.Get() && a.pTexture == b.pTexture;
    }
    // The least accepted count is 2000 * 9 / 10 = 1,800 quads.
    return bench_Verdict(bSame && S.Quads.size() >= size_t(UIBENCH_CHARS) * 9 / 10,
                         "a UI frame queues %zu glyph quads, the direct side draws %zu%s", Again.size(),
                         S.Quads.size(), bSame ? ", the same" : ", OTHERS");
}

void BM_ui_frame(benchmark::State& state)
{
    uibench_scene& S = uibench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no TrueType face");
        return;
    }
    for (auto _ : state)
        S.UiFrame();
    // As a rate, the total is divided by the measured time: 100 frames of 1,900 quads count as
    // 190,000 glyphs over the run.
    state.counters["glyphs/s"] =
        benchmark::Counter(f64(state.iterations()) * f64(S.Quads.size()), benchmark::Counter::kIsRate);
}

void BM_direct_quads(benchmark::State& state)
{
    uibench_scene& S = uibench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no TrueType face");
        return;
    }
    // One untimed frame takes the first-use costs, as the UI side had its warm-up frames when the
    // scene was built.
    S.DirectFrame();
    for (auto _ : state)
        S.DirectFrame();
    state.counters["glyphs/s"] =
        benchmark::Counter(f64(state.iterations()) * f64(S.Quads.size()), benchmark::Counter::kIsRate);
}

// uibench_PrintRatio looks up these names and takes the times as milliseconds.
BENCHMARK(BM_ui_frame)->Name("ui_frame/engine")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_direct_quads)->Name("ui_frame/direct_quads")->Unit(benchmark::kMillisecond)->MinTime(2.0);

void uibench_PrintRatio(const bench_ratio_reporter& Reporter)
{
    const double e = Reporter.Time("ui_frame/engine"), d = Reporter.Time("ui_frame/direct_quads");
    // Without a time for both sides, for instance when a filter left one out, no ratio is printed.
    if (e <= 0 || d <= 0)
        return;
    const double n = double(uibench_Scene().Quads.size());
    std::printf("\nUI frame: 40 controls and %d characters of wrapped TrueType text (%.0f glyph quads):\n",
                UIBENCH_CHARS, n);
    // Times are in milliseconds, hence the 1000: 2,000 quads in 4 ms are 500,000 glyphs/s.
    std::printf("  UI manager     %.3f ms CPU a frame, %.0f glyphs/s\n", e, n * 1000.0 / e);
    std::printf("  direct quads   %.3f ms CPU a frame, %.0f glyphs/s\n", d, n * 1000.0 / d);
    std::printf("  UI / direct CPU time ratio: %.2f\n", e / d);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Has to come before bench_CheckFirst, whose glyph check builds the scene.
    q_Init();
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter(bench_ratio_reporter::clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    uibench_PrintRatio(Reporter);
    benchmark::Shutdown();
    return 0;
}
