// The loading screen: the chapter's picture ("common/hud/" + its file name,
// relative to the data root), the level's name and the rotating hint lines of
// the string table "ui", drawn with a view of its own and presented at most
// once per half second of wall-clock time.
//
// A chapter's level shows its chapter's name and the four lines every level
// shares, the first frame the second of them. A level outside the story's
// chapters runs as the first ordinary chapter, whose name would mislabel it:
// it has "IDS_LEVELNAME_" and its folder name in capitals
// ("IDS_LEVELNAME_WILDS"), else the text "MISC LEVEL", and its own hint
// ("IDS_LOAD_TIP_WILDS"), when the table has one, on the first frame drawn,
// before the shared lines.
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
#include "q_wstring.h"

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
constexpr s32 LOADSCREEN_KEY_SIZE = 64;
const char LOADSCREEN_NAME_HEAD[] = "IDS_LEVELNAME_";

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
    qwchar Name[LOADSCREEN_TEXT_UNITS] = {}; // the name this load shows
    qbool bNameWrapped = FALSE;              // a level's name; "MISC LEVEL" is drawn as one line
    qwchar Tip[LOADSCREEN_TEXT_UNITS] = {};  // the level's own hint ("": none)
    qbool bTipPending = FALSE;
    qwchar FirstLine[LOADSCREEN_TEXT_UNITS] = {}; // the hint line of the first frame drawn
    qbool bFirstDrawn = FALSE;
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

// The "ui" text of a key into pDst; false (pDst untouched) when the table lacks it.
bool loadscreen_FindText(qwchar* pDst, const char* pHead, const char* pName)
{
    char Key[LOADSCREEN_KEY_SIZE];
    const s32 n = std::snprintf(Key, sizeof(Key), "%s%s", pHead, pName);
    if (n <= 0 || n >= s32(sizeof(Key)) || g_StringMgr.FindIndex("ui", Key) < 0)
        return false;
    loadscreen_CopyText(pDst, g_StringMgr.GetString("ui", Key));
    return true;
}

// The name and own hint of the level this load brings in (see the top).
void loadscreen_LevelTexts(loadscreen_state& S, s32 Chapter)
{
    char Own[LOADSCREEN_KEY_SIZE] = "";
    const char* pLevel = g_GameState.GetLevelName();
    const bool bOutside = g_GameState.IsOutsideStory() && pLevel[0];
    if (bOutside)
    {
        s32 i = 0;
        for (; pLevel[i] && i < LOADSCREEN_KEY_SIZE - 1; i++)
            Own[i] = (pLevel[i] >= 'a' && pLevel[i] <= 'z') ? char(pLevel[i] - 'a' + 'A') : pLevel[i];
        Own[pLevel[i] ? 0 : i] = 0; // a name too long for a key has no texts of its own
    }

    S.bNameWrapped = TRUE;
    if (!bOutside && Chapter >= 0 && Chapter < LOADSCREEN_CHAPTERS)
        loadscreen_CopyText(S.Name, S.Names[Chapter]);
    else if (!(Own[0] && loadscreen_FindText(S.Name, LOADSCREEN_NAME_HEAD, Own)))
    {
        loadscreen_CopyText(S.Name, qwstring("MISC LEVEL").Get());
        S.bNameWrapped = FALSE;
    }
    S.Tip[0] = 0;
    if (Own[0])
        loadscreen_FindText(S.Tip, "IDS_LOAD_TIP_", Own);
    S.bTipPending = S.Tip[0] ? TRUE : FALSE;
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

const qwchar* LoadScreen::GetName() { return loadscreen_State().Name; }
const qwchar* LoadScreen::GetFirstLine() { return loadscreen_State().FirstLine; }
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
    loadscreen_LevelTexts(S, Chapter);
    S.FirstLine[0] = 0;
    S.bFirstDrawn = FALSE;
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

    // The level's own hint first; then the shared lines cycle (the first of
    // them drawn is the second line).
    const qwchar* pLine = S.Tip;
    if (S.bTipPending)
    {
        S.bTipPending = FALSE;
        S.LastLine = 0;
    }
    else
    {
        S.LineIndex = u8(S.LineIndex >= 3 ? 0 : S.LineIndex + 1);
        S.LastLine = S.LineIndex + 1;
        pLine = S.Lines[S.LineIndex];
    }
    if (!S.bFirstDrawn)
        loadscreen_CopyText(S.FirstLine, pLine);
    S.bFirstDrawn = TRUE;
    if (g_UiMgr)
    {
        const s32 Font = g_UiMgr->FindFont("large");
        if (Font >= 0)
        {
            const irect NameRect{50, 0, W - 100, H * 270 / 480};
            if (S.bNameWrapped)
                g_UiMgr->RenderText_Wrap(Font, NameRect, 17, White, S.Name);
            else
                g_UiMgr->RenderText(Font, NameRect, 17, White, S.Name);
            g_UiMgr->RenderText_Wrap(Font, irect{S.LineRect[0], S.LineRect[1], S.LineRect[2], S.LineRect[3]}, 17,
                                     White, pLine);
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
