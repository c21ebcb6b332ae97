// The HUD drawn on the GL device (headless, Mesa) with our own solid-colour
// art: widgets probed at their anchored places at two resolutions, the
// tutorial chapter's bare HUD, the letterbox bars, the closed iris, the
// colouriser's multiply, the fade, and the loading screen's band and throttle.
#include "hud_test_support.h"

#include <cstdlib>
#include <memory>

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Hud/LoadScreen.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "tool_strings.h"

namespace
{
constexpr s32 HUDR_W = 640;
constexpr s32 HUDR_H = 480;

IDirect3DDevice8* hudrender_Device()
{
    static bool s_bTried = false;
    static IDirect3DDevice8* s_pDev = nullptr;
    if (!s_bTried)
    {
        s_bTried = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        s_pDev = d3dtest_CreateGLDevice(HUDR_W, HUDR_H, &hWnd);
    }
    return s_pDev;
}

s32 hudrender_Diff(u32 a, u32 b)
{
    s32 d = 0;
    for (s32 s = 0; s < 24; s += 8)
    {
        const s32 x = std::abs(s32((a >> s) & 0xFF) - s32((b >> s) & 0xFF));
        d = x > d ? x : d;
    }
    return d;
}

struct hudrender_probe
{
    const char* pName;
    s32 x, y;
    u32 Want;
};

f64 s_LoadClock = 0.0;
} // namespace

class hud_render : public hudtest_fixture
{
protected:
    void SetUp() override
    {
        m_pDev = hudrender_Device();
        if (m_pDev == nullptr)
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
        eng_state& E = g_EngState;
        E.pd3dDevice = m_pDev;
        E.bDeviceReady = 1;
        E.bInScene = 0;
        SetView(HUDR_W, HUDR_H);
        vram_Init();
        draw_Init();
        hudtest_fixture::SetUp();
        g_RscMgr.SetRootPath(hudtest_Root().c_str(), 1);
        g_Hud.LoadTextures();
        m_Env.Player.Health = 10.0f;
        g_Hud.m_DisplayHealth = 10.0f;
    }
    void TearDown() override
    {
        if (m_pDev == nullptr)
            return;
        EndScene();
        g_Hud.Kill();
        g_RscMgr.SetRootPath("", 1);
        hudtest_fixture::TearDown();
        draw_Kill();
        vram_Kill();
        g_EngState.pd3dDevice = nullptr;
        g_EngState.bDeviceReady = 0;
    }
    static void SetView(s32 Right, s32 Bottom)
    {
        view V;
        V.SetViewport(0, 0, Right, Bottom);
        eng_SetView(V, 0);
        eng_ActivateView(0);
    }
    void EndScene()
    {
        if (g_EngState.bInScene)
            m_pDev->EndScene();
        g_EngState.bInScene = 0;
    }
    // Clears the frame to a colour (0xAARRGGBB).
    void Clear(u32 Colour)
    {
        EndScene();
        m_pDev->BeginScene();
        // The whole frame: a clear covers the device's viewport, which an
        // earlier test may have left at another resolution.
        const D3DVIEWPORT8 Full = {0, 0, HUDR_W, HUDR_H, 0.0f, 1.0f};
        m_pDev->SetViewport(&Full);
        m_pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Colour, 1.0f, 0);
        g_EngState.bInScene = 1;
    }
    std::vector<u32> Read()
    {
        EndScene();
        std::vector<u32> Px(size_t(HUDR_W) * HUDR_H);
        EXPECT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Px.data(), HUDR_W, HUDR_H));
        if (const char* pDump = std::getenv("DUMKIN_HUD_DUMP"))
        {
            qbitmap B;
            B.Setup(QBM_FMT_32_ARGB_8888, HUDR_W, HUDR_H, FALSE, Px.data(), FALSE, nullptr);
            B.SaveTGA(pDump);
        }
        return Px;
    }
    void Expect(const std::vector<u32>& Px, const std::vector<hudrender_probe>& Probes, s32 Tolerance = 12)
    {
        for (const hudrender_probe& p : Probes)
        {
            const u32 Got = Px[size_t(p.y) * HUDR_W + size_t(p.x)];
            EXPECT_LE(hudrender_Diff(Got, p.Want), Tolerance)
                << p.pName << " at (" << p.x << ", " << p.y << ") is " << std::hex << Got << " not " << p.Want;
        }
    }
    static u32 Colour(s32 Texture) { return hudart_Colour(hud_GetTextureName(Texture)); }

    IDirect3DDevice8* m_pDev = nullptr;
};

TEST_F(hud_render, WidgetsAtTheirAnchoredPlaces)
{
    const u32 Bg = 0xFF102030u;
    const struct
    {
        s32 W, H;
    } Resolutions[] = {{640, 480}, {600, 440}};
    for (const auto& R : Resolutions)
    {
        SCOPED_TRACE(std::to_string(R.W) + "x" + std::to_string(R.H));
        SetRes(R.W, R.H);
        g_Hud.Render(); // picks the resolution up
        Clear(Bg);
        g_Hud.Render();
        const std::vector<u32> Px = Read();
        // Health 10 of 24: six empty berries, two full, one small partial one; top-left anchored.
        // Ring meter at power 50: the base above, the fill below half its height; right anchored.
        // Coins: the icon by the bottom-right corner (scaled with the width).
        const s32 CoinL = s32(f32(R.W - R.W / 32) - 32.0f * f32(R.W) / 1024.0f);
        const s32 CoinT = s32(f32(R.H - R.H / 10) - 16.0f * f32(R.W) / 1024.0f);
        Expect(Px, {
                       {"full berry in cell 1", 18 + 16 + 9, 34 + 8, Colour(HUDTEX_BERRY)},
                       {"partial berry in cell 2", 18 + 32 + 4 + 6, 34 + 3 + 6, Colour(HUDTEX_BERRY)},
                       {"empty berry in cell 3", 18 + 48 + 6 + 5, 34 + 4 + 5, Colour(HUDTEX_BERRY_EMPTY)},
                       {"empty berry in cell 5", 18 + 80 + 6 + 5, 34 + 4 + 5, Colour(HUDTEX_BERRY_EMPTY)},
                       {"no berry in cell 6", 18 + 96 + 6 + 5, 34 + 4 + 5, Bg},
                       {"ring meter base", R.W - 640 + 568 + 28, 30, Colour(HUDTEX_RING_BASE)},
                       {"ring meter fill", R.W - 640 + 568 + 28, 66, Colour(HUDTEX_RING_FILL)},
                       {"coin icon", CoinL + 5, CoinT + 5, Colour(HUDTEX_COIN)},
                   });
    }
}

TEST_F(hud_render, TutorialChapterShowsOnlyTheJumpAttackMeter)
{
    m_Env.Chapter = 0;
    g_Hud.SetBossMeter(50, 0);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_SWORD, 1.0f);
    const u32 Bg = 0xFF203040u;
    Clear(Bg);
    g_Hud.Render();
    const std::vector<u32> Px = Read();
    // The meter's picture left of its bar (the program test probes the same pixel).
    ASSERT_EQ(Colour(HUDTEX_JUMP_EMPTY), 0xFFF0F030u);
    Expect(Px, {{"no health panel", 18 + 16 + 9, 34 + 8, Bg},
                {"no ring meter", 568 + 28, 30, Bg},
                {"no boss meter", 290 + 40, 350 + 36, Bg},
                {"jump-attack meter picture", 55, 430, Colour(HUDTEX_JUMP_EMPTY)},
                {"its bar, masked beyond the empty charge", 100, 440, 0xFF000000u}});
    EXPECT_EQ(g_Hud.GetDrawnWidgets(), u32(HUDW_JUMP_ATTACK));
}

// The quest notice is the quest log's book at (560, 144), 64 x 64: its red
// cover with the gold mark and the dark spine, clear beside it; it shows
// once its blinking is over, and goes when it is cleared.
TEST_F(hud_render, QuestNoticeIsTheBookWithItsMark)
{
    const u32 Bg = 0xFF203040u;
    g_Hud.StartQuestLogNotice();
    for (s32 i = 0; i < 46; i++) // 1.5 s of blinking
        g_Hud.Render();
    Clear(Bg);
    g_Hud.Render();
    std::vector<u32> Px = Read();
    Expect(Px, {{"the cover", 560 + 22, 144 + 30, HUDART_BOOK_COVER},
                {"the mark's bar", 560 + 32, 144 + 25, HUDART_BOOK_MARK},
                {"the mark's dot", 560 + 32, 144 + 46, HUDART_BOOK_MARK},
                {"the spine", 560 + 12, 144 + 30, hudart_BookPixel(12, 30)},
                {"clear beside it", 560 + 4, 144 + 30, Bg}});
    g_Hud.ClearQuestLogNotice();
    Clear(Bg);
    g_Hud.Render();
    Px = Read();
    Expect(Px, {{"gone when cleared", 560 + 22, 144 + 30, Bg}});
}

// The troll's chapter loads the boss meter: a stone frame round a dark
// well, clear beyond its rounded corners; at 50 the fill glows in the lower
// half of the well only, the frame still round it.
TEST_F(hud_render, BossMeterIsAFramedGaugeFilledFromTheBottom)
{
    m_Env.Chapter = 4;
    g_Hud.LoadLevelMeters();
    g_Hud.SetBossMeter(50, 0);
    const u32 Bg = 0xFF305020u;
    Clear(Bg);
    g_Hud.Render();
    const std::vector<u32> Px = Read();
    // The 64-texel pictures are drawn 80 x 72 at (290, 350).
    const auto At = [](s32 Tx, s32 Ty, const char* pName, u32 Want) {
        return hudrender_probe{pName, 290 + s32((f32(Tx) + 0.5f) * 1.25f), 350 + s32((f32(Ty) + 0.5f) * 1.125f), Want};
    };
    const u32 Stone = hudart_GaugePixel(HUDART_GAUGE_FRAME, 3, 32);
    Expect(Px, {At(0, 0, "clear beyond the rounded corner", Bg),
                At(3, 32, "the frame's left side", Stone),
                At(60, 20, "the frame's right side, above the fill", Stone),
                At(32, 62, "the frame under the fill", Stone),
                At(32, 16, "the empty well above the fill", hudart_GaugePixel(HUDART_GAUGE_FRAME, 32, 16)),
                At(32, 50, "the fill in the lower half", hudart_GaugePixel(HUDART_GAUGE_FILL, 32, 50))});
    EXPECT_NE(hudart_GaugePixel(HUDART_GAUGE_FRAME, 32, 16), hudart_GaugePixel(HUDART_GAUGE_FILL, 32, 16));
    EXPECT_NE(Stone, hudart_GaugePixel(HUDART_GAUGE_FILL, 32, 50));
}

TEST_F(hud_render, LetterboxBars)
{
    const u32 Bg = 0xFF406080u;
    g_Hud.m_Letterbox = 1.0f;
    Clear(Bg);
    g_Hud.Render();
    std::vector<u32> Px = Read();
    // 640 x 480 at amount 1: (480 - 360) / 2 = 60-pixel bars; no widgets between.
    Expect(Px, {{"top bar", 320, 58, 0xFF000000u},
                {"below the top bar", 320, 62, Bg},
                {"above the bottom bar", 320, 417, Bg},
                {"bottom bar", 320, 422, 0xFF000000u},
                {"no ring meter", 568 + 28, 100, Bg}});

    // A viewport ending at line 528: bars of 109.2 whatever the amount, the opening 36 lines up.
    // (In the tutorial chapter: elsewhere the UI effects drawn under the HUD
    // leave their full-screen view in slot 0 for the rest of the frame.)
    m_Env.Chapter = 0;
    g_Hud.m_Letterbox = 0.2f;
    SetView(640, 528);
    Clear(Bg);
    g_Hud.Render();
    Px = Read();
    Expect(Px, {{"top bar", 320, 71, 0xFF000000u},
                {"below the top bar", 320, 75, Bg},
                {"above the bottom bar", 320, 381, Bg},
                {"bottom bar", 320, 385, 0xFF000000u}});
    SetView(HUDR_W, HUDR_H);
}

TEST_F(hud_render, ClosedIrisCoversTheScreen)
{
    g_Hud.StartIrisWipe(1.0f, 4.0f, qcolor(200, 0, 0, 255));
    g_Hud.OnAdvanceLogic(1.0f);
    ASSERT_EQ(g_Hud.m_IrisLevel, 1.0f);
    Clear(0xFF00FF00u);
    g_Hud.Render();
    const std::vector<u32> Px = Read();
    Expect(Px, {{"centre", 320, 240, 0xFFC80000u},
                {"near the top-left corner", 4, 4, 0xFFC80000u},
                {"near the bottom-right corner", 636, 476, 0xFFC80000u},
                {"over the health panel", 43, 42, 0xFFC80000u}});
}

// Half way through an opening wipe the ring covers the edges (the outer radius
// is 400 on 640 x 480, the inner one 200) and the middle shows the picture.
TEST_F(hud_render, AnOpeningIrisHalfWayShowsTheMiddleInsideARing)
{
    g_Hud.RunIrisWipe(TRUE, 1.0f, qcolor(0, 0, 0, 255));
    g_Hud.OnAdvanceLogic(0.5f);
    ASSERT_FLOAT_EQ(g_Hud.m_IrisLevel, 0.5f);
    Clear(0xFF00FF00u);
    g_Hud.Render();
    const std::vector<u32> Px = Read();
    Expect(Px, {{"centre", 320, 240, 0xFF00FF00u},
                {"180 right of the centre", 500, 240, 0xFF00FF00u},
                {"the left edge", 4, 240, 0xFF000000u},
                {"the right edge", 636, 240, 0xFF000000u},
                {"near the bottom-right corner", 636, 476, 0xFF000000u}});
}

TEST_F(hud_render, ColouriserMultipliesAndFadeBlends)
{
    Clear(0xFFC86432u); // (200, 100, 50)
    g_Hud.RenderScreenColorizer(qcolor(128, 255, 64, 255));
    std::vector<u32> Px = Read();
    // 200 x 128 / 255, 100 x 255 / 255, 50 x 64 / 255.
    Expect(Px, {{"centre", 320, 240, 0xFF646410u}, {"corner", 3, 476, 0xFF646410u}}, 4);

    g_Hud.SetVisible(FALSE); // only the fade, through the HUD's own scene
    g_Hud.SetVisible(TRUE);
    g_Hud.m_Letterbox = 1.0f; // no widgets over the probe
    g_Hud.m_FadeLevel = 0.5f;
    g_Hud.m_FadeColor = qcolor(255, 255, 255, 0); // the colour's own alpha is not used
    Clear(0xFF000000u);
    g_Hud.Render();
    Px = Read();
    Expect(Px, {{"half white", 320, 240, 0xFF7F7F7Fu}}, 4);
}

TEST_F(hud_render, TheDreamLevelTintsEveryFrameBlue)
{
    const level_row* pRow = level_FindRow("Ch00_SlumberField");
    ASSERT_NE(pRow, nullptr);
    std::unique_ptr<level> pLevel(pRow->Create(pRow));
    Clear(0xFFC86432u); // (200, 100, 50)
    pLevel->PreHudRender();
    // Multiplied by (200, 200, 255): 200 x 200 / 255, 100 x 200 / 255, 50.
    Expect(Read(), {{"centre", 320, 240, 0xFF9D4E32u}, {"corner", 3, 476, 0xFF9D4E32u}}, 4);
}

TEST_F(hud_render, InvisibilityTintLightensWhileWeak)
{
    // At level 1 the tint is the cycling colour itself (no halo); at 0 nothing is drawn.
    g_Hud.SetInvisibleEffect(1.0f);
    m_Env.GameTime = 0.0f; // T = 0: (220, 240 + 15 sin 2.09, 230 + 25 sin 4.19) = (220, 252, 208)
    Clear(0xFFFFFFFFu);
    g_Hud.m_Letterbox = 1.0f;
    g_Hud.Render();
    const std::vector<u32> Px = Read();
    Expect(Px, {{"tinted", 320, 240, 0xFFDCFCD0u}}, 4);
}

TEST_F(hud_render, WeakInvisibilityLightensTheTintUnderTheBlackHalo)
{
    // L = 0.25, T = 0: the tint (220, 252, 208) lightened by 0.75 of the way to
    // white is (246, 254, 243); the black halo (solid 0x40 here, clamped) then
    // multiplies it by 64 / 255.
    g_Hud.SetInvisibleEffect(0.25f);
    m_Env.GameTime = 0.0f;
    Clear(0xFFFFFFFFu);
    g_Hud.m_Letterbox = 1.0f;
    g_Hud.Render();
    const std::vector<u32> Px = Read();
    Expect(Px, {{"tint under the halo", 320, 240, 0xFF3E3F3Du}}, 4);
    EXPECT_TRUE(g_Hud.GetDrawnWidgets() & HUDW_INVISIBILITY);
}

//------------------------------------------------------------------ loading screen

class load_screen : public hud_render
{
protected:
    void SetUp() override
    {
        hud_render::SetUp();
        if (!m_pDev)
            return;
        // The pictures are read from "common/hud/" below the working folder.
        m_OldDir = std::filesystem::current_path();
        std::filesystem::create_directories(m_Dir.File("common"));
        std::filesystem::create_directory_symlink(hudtest_Root() + "hud", m_Dir.File("common/hud"));
        std::filesystem::current_path(m_Dir.Path());
        LoadScreen::SetClock([]() { return s_LoadClock; });
    }
    void TearDown() override
    {
        if (m_pDev)
        {
            LoadScreen L;
            L.Kill();
            LoadScreen::SetClock(nullptr);
            std::filesystem::current_path(m_OldDir);
            g_GameState.SetCurrentChapter(-1);
        }
        hud_render::TearDown();
    }
    dumkin_test::temp_dir m_Dir;
    std::filesystem::path m_OldDir;
};

TEST_F(load_screen, ChapterPictureAndThrottle)
{
    g_GameState.SetCurrentChapter(1);
    LoadScreen L;
    L.Init();
    ASSERT_TRUE(LoadScreen::IsPictureLoaded());
    const s32 Before = LoadScreen::GetFramesDrawn();
    s_LoadClock = 10.0;
    L.Render();
    EXPECT_EQ(LoadScreen::GetLoadLine(), 2) << "the first frame shows the second load line";
    // The page flip presented the frame: draw it again to read it back.
    s_LoadClock = 10.2;
    L.Render();
    EXPECT_EQ(LoadScreen::GetFramesDrawn(), Before + 1) << "two calls within 0.5 s draw one frame";
    s_LoadClock = 10.6;
    L.Render();
    EXPECT_EQ(LoadScreen::GetFramesDrawn(), Before + 2);
    EXPECT_EQ(LoadScreen::GetLoadLine(), 3);
    for (s32 i = 0; i < 3; i++)
    {
        s_LoadClock += 0.5;
        L.Render();
    }
    EXPECT_EQ(LoadScreen::GetLoadLine(), 2) << "the lines cycle 2, 3, 4, 1, 2";

    // A second Init changes nothing.
    g_GameState.SetCurrentChapter(5);
    L.Init();
    s_LoadClock += 0.5;
    L.Render();
    // The band spans rows 164 to 291 at 640 x 480 in the chapter's picture colour.
    std::vector<u32> Px(size_t(HUDR_W) * HUDR_H);
    ASSERT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Px.data(), HUDR_W, HUDR_H));
    const u32 Pic = hudart_Colour(LoadScreen::GetPicture(1));
    EXPECT_LE(hudrender_Diff(Px[size_t(166) * HUDR_W + 320], Pic), 12) << std::hex << Px[size_t(166) * HUDR_W + 320];
    EXPECT_LE(hudrender_Diff(Px[size_t(289) * HUDR_W + 10], Pic), 12);
    EXPECT_LE(hudrender_Diff(Px[size_t(160) * HUDR_W + 320], 0xFF000000u), 12);
    EXPECT_LE(hudrender_Diff(Px[size_t(296) * HUDR_W + 320], 0xFF000000u), 12);
}

// The name and the first hint a load shows: a chapter's level its chapter's
// name and the shared lines from the second, whatever hint the table holds
// under its chapter's key; a level outside the chapters (it runs as chapter
// 1) its own name and hint by its folder name, "MISC LEVEL" and the shared
// lines when the table has none (or its name is too long for a key); a
// chapter outside the table "MISC LEVEL". After the own hint the shared lines
// cycle from the second.
TEST_F(load_screen, LevelNameAndOwnHint)
{
    const std::string Path = m_Dir.File("ui.bin");
    std::string Error;
    ASSERT_TRUE(tool_StringsWrite(Path.c_str(),
                                  {{"IDS_LEVELNAME_QUILLSTEAD", u"Quillstead", u""},
                                   {"IDS_LEVELNAME_GLINTFALL", u"Glintfall", u""},
                                   {"IDS_LEVELNAME_WILDS", u"The Wilds", u""},
                                   {"IDS_LOAD_LINE_1", u"one", u""},
                                   {"IDS_LOAD_LINE_2", u"two", u""},
                                   {"IDS_LOAD_LINE_3", u"three", u""},
                                   {"IDS_LOAD_LINE_4", u"four", u""},
                                   {"IDS_LOAD_TIP_GLINTFALL", u"Ride the cart.", u""},
                                   {"IDS_LOAD_TIP_WILDS", u"Mind the eels.", u""}},
                                  Error))
        << Error;
    ASSERT_TRUE(g_StringMgr.LoadTable("ui", Path.c_str()));
    const std::string Long(70, 'x');
    const struct
    {
        const char* pName;
        s32 Chapter;
        const char* pOutside; // NULL: a chapter's own level
        const char* pCard;
        const char* pFirst;
        s32 FirstLine;
    } Rows[] = {
        {"chapter level with a hint under its key", 5, nullptr, "Glintfall", "two", 2},
        {"chapter level", 1, nullptr, "Quillstead", "two", 2},
        {"level outside the chapters", 1, "Wilds", "The Wilds", "Mind the eels.", 0},
        {"outside level the table lacks", 1, "Crypt", "MISC LEVEL", "two", 2},
        {"outside level named too long for a key", 1, Long.c_str(), "MISC LEVEL", "two", 2},
        {"chapter outside the table", 12, nullptr, "MISC LEVEL", "two", 2},
    };
    const auto Text = [](const qwchar* p) {
        std::string Out;
        for (; p && *p; ++p)
            Out += char(*p);
        return Out;
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        g_GameState.SetCurrentChapter(Row.Chapter);
        g_GameState.m_bOutsideStory = Row.pOutside ? TRUE : FALSE;
        g_GameState.SetLevelName(Row.pOutside ? Row.pOutside : "");
        LoadScreen L;
        L.Init();
        s_LoadClock += 1.0;
        L.Render();
        EXPECT_EQ(Text(LoadScreen::GetName()), Row.pCard);
        EXPECT_EQ(Text(LoadScreen::GetFirstLine()), Row.pFirst);
        EXPECT_EQ(LoadScreen::GetLoadLine(), Row.FirstLine);
        s_LoadClock += 1.0;
        L.Render();
        EXPECT_EQ(LoadScreen::GetLoadLine(), Row.FirstLine == 0 ? 2 : 3) << "then the shared lines";
        L.Kill();
    }
    g_StringMgr.UnloadTable("ui");
    g_GameState.m_bOutsideStory = FALSE;
    g_GameState.SetLevelName("");
}

TEST_F(load_screen, OtherChaptersAndMissingPictures)
{
    EXPECT_STREQ(LoadScreen::GetPicture(12), "LoadingScreen_11StormBreak.qbmp");
    EXPECT_STREQ(LoadScreen::GetPicture(-1), "LoadingScreen_11StormBreak.qbmp");
    EXPECT_EQ(LoadScreen::GetNameKey(13), nullptr);
    EXPECT_STREQ(LoadScreen::GetNameKey(3), "IDS_LEVELNAME_CRAGPIT");

    // A picture that is not there: not registered, and the screen still draws.
    std::filesystem::remove(m_Dir.File("common/hud"));
    g_GameState.SetCurrentChapter(2);
    LoadScreen L;
    L.Init();
    EXPECT_FALSE(LoadScreen::IsPictureLoaded());
    const s32 Before = LoadScreen::GetFramesDrawn();
    s_LoadClock = 50.0;
    L.Render();
    EXPECT_EQ(LoadScreen::GetFramesDrawn(), Before + 1);
    L.Kill();
    EXPECT_FALSE(LoadScreen::IsInitialised());
    s_LoadClock = 51.0;
    L.Render();
    EXPECT_EQ(LoadScreen::GetFramesDrawn(), Before + 1) << "nothing once killed";
}
