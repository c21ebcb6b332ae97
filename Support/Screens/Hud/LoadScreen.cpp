// The loading screen: the chapter's picture ("common/hud/" + its file name,
// relative to the data root), the chapter name and the rotating hint lines of
// the string table "ui", drawn with a view of its own and presented at most
// once per half second of wall-clock time.
#include "Support/Screens/Hud/LoadScreen.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Base/GameState/GameState.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_time.h"

#include <cstdio>

namespace
{
struct loadscreen_chapter
{
    const char* pPicture;
    const char* pNameKey;
};
const loadscreen_chapter s_LoadChapters[LOADSCREEN_CHAPTERS] = {
    {"LoadingScreen_00SlumberField.qbmp", "IDS_LEVELNAME_SLUMBERFIELD"},
    {"LoadingScreen_01Quillstead.qbmp", "IDS_LEVELNAME_QUILLSTEAD"},
    {"LoadingScreen_02SpitSupper.qbmp", "IDS_LEVELNAME_SPITSUPPER"},
    {"LoadingScreen_02aCragpit.qbmp", "IDS_LEVELNAME_CRAGPIT"},
    {"LoadingScreen_04Cragpit.qbmp", "IDS_LEVELNAME_UPCLIFF"},
    {"LoadingScreen_05Glintfall.qbmp", "IDS_LEVELNAME_GLINTFALL"},
    {"LoadingScreen_06Gloamwald.qbmp", "IDS_LEVELNAME_GLOAMWALD"},
    {"LoadingScreen_07CasksAdrift.qbmp", "IDS_LEVELNAME_CASKS"},
    {"LoadingScreen_08Fennport.qbmp", "IDS_LEVELNAME_FENNPORT"},
    {"LoadingScreen_09Varnox.qbmp", "IDS_LEVELNAME_VARNOX"},
    {"LoadingScreen_10CinderCrag.qbmp", "IDS_LEVELNAME_CINDERCRG"},
    {"LoadingScreen_11StormBreak.qbmp", "IDS_LEVELNAME_STORMBREAK"},
};
constexpr s32 LOADSCREEN_LINES = 4;
constexpr s32 LOADSCREEN_TEXT_UNITS = 256;

// The shared state of every loading screen.
struct loadscreen_state
{
    qbool bInit = FALSE;
    qbitmap Picture;
    qbitmap Spare;
    qbool bPictureLoaded = FALSE;
    // The texts are copied: the string service's answer for a missing key
    // lives only until its next lookup.
    qwchar Names[LOADSCREEN_CHAPTERS][LOADSCREEN_TEXT_UNITS] = {};
    qwchar Lines[LOADSCREEN_LINES][LOADSCREEN_TEXT_UNITS] = {};
    f64 LastDrawn = 0.0;
    u8 LineIndex = 0;
    s32 LineRect[4] = {0, 0, 1, 1};
    s32 FramesDrawn = 0;
    s32 LastLine = 0;
    LoadScreen::clock_fn Clock = nullptr;
};

loadscreen_state& loadscreen_State()
{
    static loadscreen_state s_State;
    return s_State;
}

f64 loadscreen_Now()
{
    loadscreen_state& S = loadscreen_State();
    if (S.Clock)
        return S.Clock();
    return f64(q_GetTime()) / f64(q_GetTicksPerSecond());
}

void loadscreen_CopyText(qwchar* pDst, const qwchar* pSrc)
{
    s32 i = 0;
    for (; pSrc && pSrc[i] && i < LOADSCREEN_TEXT_UNITS - 1; i++)
        pDst[i] = pSrc[i];
    pDst[i] = 0;
}
} // namespace

LoadScreen::LoadScreen() {}

const char* LoadScreen::GetPicture(s32 Chapter)
{
    return Chapter >= 0 && Chapter < LOADSCREEN_CHAPTERS ? s_LoadChapters[Chapter].pPicture
                                                         : s_LoadChapters[LOADSCREEN_CHAPTERS - 1].pPicture;
}

const char* LoadScreen::GetNameKey(s32 Chapter)
{
    return Chapter >= 0 && Chapter < LOADSCREEN_CHAPTERS ? s_LoadChapters[Chapter].pNameKey : nullptr;
}

s32 LoadScreen::GetFramesDrawn() { return loadscreen_State().FramesDrawn; }
s32 LoadScreen::GetLoadLine() { return loadscreen_State().LastLine; }
qbool LoadScreen::IsPictureLoaded() { return loadscreen_State().bPictureLoaded; }
qbool LoadScreen::IsInitialised() { return loadscreen_State().bInit; }
void LoadScreen::SetClock(clock_fn Fn) { loadscreen_State().Clock = Fn; }

void LoadScreen::Init()
{
    qcontext Scope("LoadScreen::Init");
    loadscreen_state& S = loadscreen_State();
    if (S.bInit)
        return;
    S.bInit = TRUE;
    const s32 Chapter = g_GameState.GetCurrentChapter();
    char Path[128];
    std::snprintf(Path, sizeof(Path), "common/hud/%s", GetPicture(Chapter));
    for (s32 i = 0; i < LOADSCREEN_CHAPTERS; i++)
        loadscreen_CopyText(S.Names[i], g_StringMgr.GetString("ui", s_LoadChapters[i].pNameKey));
    for (s32 i = 0; i < LOADSCREEN_LINES; i++)
    {
        char Key[32];
        std::snprintf(Key, sizeof(Key), "IDS_LOAD_LINE_%d", i + 1);
        loadscreen_CopyText(S.Lines[i], g_StringMgr.GetString("ui", Key));
    }
    // A picture that failed to load is not registered: the band draws untextured.
    S.bPictureLoaded = S.Picture.Load(Path) ? TRUE : FALSE;
    if (S.bPictureLoaded)
        vram_Register(&S.Picture);
    else
        q_DebugMsg("LoadScreen Not Found (UI1004) %s\n", Path);
    S.LastDrawn = 0.0;
    S.LineIndex = 0;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // The hint line sits in a band at the bottom of the screen.
    S.LineRect[0] = 50;
    S.LineRect[1] = H - H / 6;
    S.LineRect[2] = W - 50;
    S.LineRect[3] = H - H / 24;
}

void LoadScreen::Render()
{
    qcontext Scope("LoadScreen::Render");
    loadscreen_state& S = loadscreen_State();
    if (!S.bInit)
        return;
    const f64 Now = loadscreen_Now();
    if (Now < S.LastDrawn + LOADSCREEN_INTERVAL)
        return;
    S.LastDrawn = Now;

    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    view V;
    V.SetZLimits(10.0f, 50000.0f);
    V.SetOrthographic(1);
    V.SetOrthoSize(100.0f, 0.0f);
    V.LookAtPointFrom(vector3(1356.0f, -1922.0f, -285.0f), vector3(0, 0, 0), VIEW_SPACE_WORLD);
    eng_MaximizeViewport(V);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    eng_SetBackColor(0xFF000000u);
    eng_RequestClear();
    if (!eng_Begin("LoadScreen"))
        return;

    const qcolor Black(0, 0, 0, 255), White(255, 255, 255, 255);
    if (g_UiMgr)
        g_UiMgr->RenderGouraudRect(irect{0, 0, W, H}, Black, Black, Black, Black, 0);
    else
        draw_Rect(0, 0, W, H, Black, 0);
    const u32 Flags = 0x01u | 0x04u | 0x10u | (S.bPictureLoaded ? 0x02u : 0u);
    draw_Begin(DRAW_SPRITES, Flags);
    if (S.bPictureLoaded)
        draw_SetTexture(S.Picture);
    draw_Sprite(vector3(0.0f, f32(ui_VirtualToScreenY(164)), 0.0f), vector2(f32(W), f32(H * 128 / 480)), White);
    draw_End();

    const s32 Chapter = g_GameState.GetCurrentChapter();
    S.LineIndex = u8(S.LineIndex >= 3 ? 0 : S.LineIndex + 1);
    S.LastLine = S.LineIndex + 1;
    if (g_UiMgr)
    {
        const s32 Font = g_UiMgr->FindFont("large");
        if (Font >= 0)
        {
            const irect NameRect{50, 0, W - 100, H * 270 / 480};
            if (Chapter >= 0 && Chapter < LOADSCREEN_CHAPTERS)
                g_UiMgr->RenderText_Wrap(Font, NameRect, 17, White, S.Names[Chapter]);
            else
                g_UiMgr->RenderText(Font, NameRect, 17, White, "MISC LEVEL");
            g_UiMgr->RenderText_Wrap(Font, irect{S.LineRect[0], S.LineRect[1], S.LineRect[2], S.LineRect[3]}, 17,
                                     White, S.Lines[S.LineIndex]);
        }
    }
    S.FramesDrawn++;
    eng_End();
    eng_PageFlip();
}

void LoadScreen::Kill()
{
    qcontext Scope("LoadScreen::Kill");
    loadscreen_state& S = loadscreen_State();
    if (!S.bInit)
        return;
    if (S.bPictureLoaded)
        vram_Unregister(&S.Picture);
    S.Picture.Kill();
    S.bPictureLoaded = FALSE;
    S.bInit = FALSE;
}
