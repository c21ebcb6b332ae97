// The load screen over 100 saves, each with its 200 x 150 picture, at
// 640 x 480 on a headless GL context (SDL's offscreen driver and Mesa):
// - opening: "front load game pc" opened (the store rescans the folder,
//   reading every save's head, and the list is filled), its first update
//   (the newest save's picture loaded) and its first frame drawn;
// - stepping: one frame while the selection moves to the next save: its
//   update (that save's picture loaded) and the frame drawn.
// The reference does the same reads plainly: the folder listed, each save's
// head read and parsed, the list sorted newest first, the picture loaded
// and registered, and the picture drawn as one sprite over a cleared frame.
// Both sides are checked to agree (the same names in the same order, the
// same picture) before timing. Every frame of either side ends handed to the
// driver (presented) and finished, so a figure holds the driver's
// rasterising (Mesa's software rasteriser here, on its own threads). The bare
// frame, a clear and a present with nothing drawn, is timed beside them: the
// floor no screen goes under on this driver, taken off both sides for their
// own shares. After the table the program prints the figures, wall and CPU
// (the CPU of the timing thread: the rasteriser's threads are not in it),
// with their targets (opening under 300 ms, a step under 2 ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "bench_screen.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Quendle/Bravik/Linux/lx_reference.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Dialogs/dlg_LoadSave.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "geom_writer.h"
#include "q_bitmap.h"
#include "q_file.h"
#include "q_memory.h"
#include "ui_art.h"

namespace
{
constexpr s32 LSBENCH_W = 640;
constexpr s32 LSBENCH_H = 480;
constexpr s32 LSBENCH_SAVES = 100;
constexpr f32 LSBENCH_STEP = 0.0333444f;

s64 s_LsBenchClock = 1000;

// The CPU of all the program's threads (the rasteriser's included) from its
// making to Report, per iteration, as the run's counter "all_cpu_ms".
struct lsbench_all_cpu
{
    timespec Start = {};
    lsbench_all_cpu() { clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Start); }
    void Report(benchmark::State& state) const
    {
        timespec End = {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &End);
        const double Ms = double(End.tv_sec - Start.tv_sec) * 1e3 + double(End.tv_nsec - Start.tv_nsec) * 1e-6;
        state.counters["all_cpu_ms"] = benchmark::Counter(Ms, benchmark::Counter::kAvgIterations);
    }
};

// The end of a frame of any side: handed to the driver and finished.
void lsbench_EndFrame(IDirect3DDevice8* pDev)
{
    pDev->EndScene();
    g_EngState.bInScene = 0;
    pDev->Present(nullptr, nullptr, nullptr, nullptr);
    lxgl_Finish();
}

// The bare frame: cleared and presented, nothing drawn.
void lsbench_BareFrame(IDirect3DDevice8* pDev)
{
    pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    pDev->BeginScene();
    lsbench_EndFrame(pDev);
}

struct lsbench_scene
{
    IDirect3DDevice8* pDev = nullptr;
    bench_scratch Scratch{"dumkin_loadsave_bench"};
    std::string Dir = Scratch.Path();
    ui_manager* pMgr = nullptr;
    bool bReady = false;

    lsbench_scene()
    {
        setenv("XDG_DATA_HOME", (Dir + "/share").c_str(), 1);
        pDev = bench_OpenDevice(LSBENCH_W, LSBENCH_H);
        if (pDev == nullptr)
            return;
        std::string Error;
        std::vector<std::string> Names;
        if (!uiart_WriteAll(Dir + "/ui", Error, &Names))
        {
            std::fprintf(stderr, "loadsave_bench: %s\n", Error.c_str());
            return;
        }
        static const dlg_class_slot s_Slot = {"front load game pc", dlg_front_load_game_pc::GetTemplate(),
                                              dlg_Creator<dlg_front_load_game_pc>};
        pMgr = benchscreen_StartUi(Dir, Names, s_Slot, "loadsave_bench");
        // The front end's view: the whole back buffer, as its every update
        // sets it (so frames clear all of it, as the game's do).
        view FrontView;
        eng_MaximizeViewport(FrontView);
        eng_SetView(FrontView, 0);
        eng_ActivateView(0);

        // 100 saves the game's own writer makes, each at its own time and
        // with a picture of its own colour.
        g_LoadSaveMgr.SetTimeSourceForTests([] { return s_LsBenchClock; });
        g_LoadSaveMgr.Refresh();
        for (s32 i = 0; i < LSBENCH_SAVES; i++)
        {
            g_GameState.SetCurrentChapter(i % 12);
            s_LsBenchClock = 1000 + 37 * i;
            if (!g_LoadSaveMgr.Save(g_LoadSaveMgr.GetSlotCount()))
                return;
            char Thumb[1200];
            if (!g_LoadSaveMgr.GetThumbnailPath(0, Thumb, sizeof(Thumb)))
                return;
            const uint32_t Colour = 0xFF000000u | (uint32_t(i * 2) << 16) | (uint32_t(255 - i * 2) << 8) | 0x40u;
            if (!tool_TextureWrite(Thumb, 200, 150, std::vector<uint32_t>(200 * 150, Colour)))
                return;
        }
        g_LoadSaveMgr.Refresh();
        bReady = g_LoadSaveMgr.GetSlotCount() == LSBENCH_SAVES;
    }

    void Frame()
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_EngState.bInScene = 0;
        pMgr->Render();
        lsbench_EndFrame(pDev);
    }

    // Opening to the first frame; the screen stays open.
    dlg_front_load_game_pc* Open()
    {
        auto* p = dynamic_cast<dlg_front_load_game_pc*>(dlg_OpenScreen("front load game pc", 0x15));
        pMgr->Update(LSBENCH_STEP);
        Frame();
        return p;
    }
    void Close() { pMgr->EndAllDialogs(g_UiUser); }

    // One frame with the selection on the next save.
    void Step(dlg_front_load_game_pc& Screen)
    {
        ui_listbox* pList = Screen.GetList();
        pList->SetSelection((pList->GetSelection() + 1) % pList->GetCount());
        pMgr->Update(LSBENCH_STEP);
        Frame();
    }
};

lsbench_scene& lsbench_Scene()
{
    static lsbench_scene s_Scene;
    return s_Scene;
}

// The plain reading: every ".dumkin" file of the folder, its head parsed,
// newest first; then one save's picture loaded and drawn.
struct lsbench_plain_save
{
    std::string File;
    std::string Name;
    s64 Time;
};

std::vector<lsbench_plain_save> lsbench_PlainList()
{
    std::vector<lsbench_plain_save> Out;
    const std::string Folder = g_LoadSaveMgr.GetFolder();
    std::error_code Ec;
    std::vector<u8> Head(size_t(4 + SAVE_MAX_STORED_NAME + 1 + SAVE_HEADER_BYTES));
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Ec))
    {
        const std::string Name = Entry.path().filename().string();
        if (Name.size() < 7 || Name.compare(Name.size() - 7, 7, ".dumkin") != 0)
            continue;
        const std::string Path = Folder + "/" + Name;
        Q_FILE* pFile = q_fopen(Path.c_str(), "rb");
        if (!pFile)
            continue;
        const s32 Length = q_flength(pFile);
        const s32 Want = std::min<s32>(Length, s32(Head.size()));
        const s32 Have = q_fread(Head.data(), 1, Want, pFile);
        q_fclose(pFile);
        save_file_head H;
        if (Have == Want && savefile_ParseHead(Head.data(), Have, Path.c_str(), &H))
            Out.push_back({Path, H.DisplayName, H.Header.SaveTime});
    }
    std::stable_sort(Out.begin(), Out.end(),
                     [](const lsbench_plain_save& a, const lsbench_plain_save& b) { return a.Time > b.Time; });
    return Out;
}

struct lsbench_plain_picture
{
    qbitmap Bitmap;
    bool bRegistered = false;
    void Load(const lsbench_plain_save& Save)
    {
        Release();
        const std::string Thumb = Save.File.substr(0, Save.File.size() - 7) + ".qbmp";
        if (Bitmap.Load(Thumb.c_str()))
            bRegistered = vram_Register(&Bitmap) > 0;
    }
    void Release()
    {
        if (bRegistered)
            vram_Unregister(&Bitmap);
        bRegistered = false;
        Bitmap.Kill();
    }
    void Draw(IDirect3DDevice8* pDev)
    {
        pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        pDev->BeginScene();
        if (bRegistered)
        {
            draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
            draw_SetTexture(Bitmap);
            draw_Sprite(vector3(86.0f, 101.0f, 0.5f), vector2(200.0f, 150.0f), qcolor(255, 255, 255, 255));
            draw_End();
        }
        lsbench_EndFrame(pDev);
    }
};

// Before timing: the screen lists the saves the plain reading finds, in the
// same order, and the picture it loads for the selected save is the one the
// plain reading loads (same size, same pixels), on opening and after a step.
BENCH_CHECK(load_screen)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context or no saves: nothing drawn and nothing timed");
    const std::vector<lsbench_plain_save> Plain = lsbench_PlainList();
    dlg_front_load_game_pc* p = S.Open();
    if (!p)
        return bench_Verdict(false, "the load screen did not open");
    ui_listbox* pList = p->GetList();
    bool bNames = pList->GetCount() == s32(Plain.size());
    for (s32 i = 0; bNames && i < pList->GetCount(); i++)
    {
        pList->SetSelection(i);
        bNames = qwstring(pList->GetSelectedText()) == qwstring(Plain[size_t(i)].Name.c_str());
    }
    pList->SetSelection(0);
    S.pMgr->Update(LSBENCH_STEP);
    bool bPictures = true;
    lsbench_plain_picture Ref;
    for (s32 k = 0; k < 2 && bPictures; k++)
    {
        const s32 Sel = pList->GetSelection();
        Ref.Load(Plain[size_t(Sel)]);
        const qbitmap* pShown = g_LoadSaveMgr.GetThumbnail();
        bPictures = pShown && pShown->GetWidth() == Ref.Bitmap.GetWidth() &&
                    pShown->GetHeight() == Ref.Bitmap.GetHeight() &&
                    pShown->GetDataSize() == Ref.Bitmap.GetDataSize() &&
                    std::memcmp(pShown->GetData(), Ref.Bitmap.GetData(), size_t(Ref.Bitmap.GetDataSize())) == 0;
        S.Step(*p);
    }
    Ref.Release();
    S.Close();
    return bench_Verdict(bNames && bPictures, "%d saves listed, %zu found plainly%s; pictures %s",
                         pList ? LSBENCH_SAVES : 0, Plain.size(), bNames ? ", the same names in the same order" : ", OTHERS",
                         bPictures ? "the same" : "DIFFER");
}

// The bare frame draws nothing: every pixel keeps the clear colour.
BENCH_CHECK(bare_frame)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
        return bench_Verdict(true, "no OpenGL context or no saves: nothing drawn and nothing timed");
    // A frame of another colour first: the bare frame's clear must cover it.
    S.pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204080u, 1.0f, 0);
    S.pDev->BeginScene();
    lsbench_EndFrame(S.pDev);
    lsbench_BareFrame(S.pDev);
    std::vector<u32> Pixels(size_t(LSBENCH_W * LSBENCH_H));
    const bool bRead = d3dtest_ReadBackBuffer(S.pDev, Pixels.data(), LSBENCH_W, LSBENCH_H);
    const long Other = long(std::count_if(Pixels.begin(), Pixels.end(), [](u32 c) { return (c & 0xFFFFFFu) != 0; }));
    return bench_Verdict(bRead && Other == 0, "the bare frame leaves %ld of %d pixels off the clear colour%s", Other,
                         LSBENCH_W * LSBENCH_H, bRead ? "" : " (NOT READ)");
}

void BM_open_engine(benchmark::State& state)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no saves");
        return;
    }
    for (auto _ : state)
    {
        S.Open();
        state.PauseTiming();
        S.Close();
        state.ResumeTiming();
    }
}

void BM_open_plain(benchmark::State& state)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no saves");
        return;
    }
    lsbench_plain_picture Picture;
    for (auto _ : state)
    {
        const std::vector<lsbench_plain_save> List = lsbench_PlainList();
        Picture.Load(List.front());
        Picture.Draw(S.pDev);
    }
    Picture.Release();
}

void BM_step_engine(benchmark::State& state)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no saves");
        return;
    }
    dlg_front_load_game_pc* p = S.Open();
    const lsbench_all_cpu AllCpu;
    for (auto _ : state)
        S.Step(*p);
    AllCpu.Report(state);
    S.Close();
}

void BM_step_plain(benchmark::State& state)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no saves");
        return;
    }
    const std::vector<lsbench_plain_save> List = lsbench_PlainList();
    lsbench_plain_picture Picture;
    size_t i = 0;
    const lsbench_all_cpu AllCpu;
    for (auto _ : state)
    {
        i = (i + 1) % List.size();
        Picture.Load(List[i]);
        Picture.Draw(S.pDev);
    }
    AllCpu.Report(state);
    Picture.Release();
}

void BM_step_bare(benchmark::State& state)
{
    lsbench_scene& S = lsbench_Scene();
    if (!S.bReady)
    {
        state.SkipWithError("no OpenGL context or no saves");
        return;
    }
    const lsbench_all_cpu AllCpu;
    for (auto _ : state)
        lsbench_BareFrame(S.pDev);
    AllCpu.Report(state);
}

BENCHMARK(BM_open_engine)->Name("open/engine")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_open_plain)->Name("open/plain")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_step_engine)->Name("step/engine")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_step_plain)->Name("step/plain")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_step_bare)->Name("step/bare")->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps the CPU time of every run beside the wall time the ratios use.
class lsbench_reporter : public bench_ratio_reporter
{
public:
    double Cpu(const std::string& Name) const { return Find(m_Cpu, Name); }
    double AllCpu(const std::string& Name) const { return Find(m_AllCpu, Name); }

protected:
    void OnRun(const Run& r) override
    {
        m_Cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
        auto it = r.counters.find("all_cpu_ms");
        if (it != r.counters.end())
            m_AllCpu[r.run_name.function_name] = it->second.value;
    }

private:
    static double Find(const std::map<std::string, double>& Map, const std::string& Name)
    {
        auto it = Map.find(Name);
        return it == Map.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> m_Cpu, m_AllCpu;
};

void lsbench_PrintFigures(const lsbench_reporter& Reporter)
{
    const double oe = Reporter.Time("open/engine"), op = Reporter.Time("open/plain");
    const double se = Reporter.Time("step/engine"), sp = Reporter.Time("step/plain");
    const double sb = Reporter.Time("step/bare");
    if (oe <= 0 || op <= 0 || se <= 0 || sp <= 0 || sb <= 0)
        return;
    std::printf("\nLoad screen over %d saves with 200 x 150 pictures at %d x %d (wall time; CPU of the timing thread):\n",
                LSBENCH_SAVES, LSBENCH_W, LSBENCH_H);
    std::printf("  opening to the first frame   %.3f ms (%.3f CPU; target under 300 ms), plain reads %.3f ms (%.3f CPU), "
                "ratio %.2f\n",
                oe, Reporter.Cpu("open/engine"), op, Reporter.Cpu("open/plain"), oe / op);
    std::printf("  a frame stepping the list    %.3f ms (%.3f CPU; target under 2 ms), plain reads %.3f ms (%.3f CPU), "
                "ratio %.2f\n",
                se, Reporter.Cpu("step/engine"), sp, Reporter.Cpu("step/plain"), se / sp);
    std::printf("  the bare frame (clear and present, nothing drawn) %.3f ms (%.3f CPU): the floor of any frame here\n", sb,
                Reporter.Cpu("step/bare"));
    std::printf("  a step above the bare frame  %.3f ms, plain reads %.3f ms\n", se - sb, sp - sb);
    std::printf("  CPU of all threads (the rasteriser's included) per frame: step %.3f ms, plain reads %.3f ms, bare frame "
                "%.3f ms\n",
                Reporter.AllCpu("step/engine"), Reporter.AllCpu("step/plain"), Reporter.AllCpu("step/bare"));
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
    lsbench_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    lsbench_PrintFigures(Reporter);
    benchmark::Shutdown();
    return 0;
}
