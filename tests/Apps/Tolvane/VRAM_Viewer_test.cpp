// Texture viewer and legal screen: the viewer's list from the bitmap walk with
// null entries left out, its text and clamped cursor, the ways out; the legal
// screen's timings (input ignored for 2 s, 5 s in all) and its quit request.
#include "Apps/Tolvane/VRAM_Viewer.h"
#include "ui_art.h"

#include "Apps/Tolvane/Main.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "debugscreen_test_support.h"
#include "q_bitmap.h"
#include "q_time.h"
#include "test_support.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A walk over a fixed list (null entries included), standing in for the
// texture table's bitmap walk.
static std::vector<qbitmap*> s_VramTestWalk;
static size_t s_VramTestNext = 0;
static void vramtest_Begin()
{
    s_VramTestNext = 0;
}
static qbitmap* vramtest_Next()
{
    return s_VramTestNext < s_VramTestWalk.size() ? s_VramTestWalk[s_VramTestNext++] : nullptr;
}

class vram_viewer_test : public debugscreen_test
{
protected:
    void SetUp() override
    {
        debugscreen_test::SetUp();
        VramViewer_SetWalk(vramtest_Begin, vramtest_Next);
    }
    void TearDown() override
    {
        VramViewer_SetWalk(nullptr, nullptr);
        s_VramTestWalk.clear();
        for (qbitmap& Bm : m_Bitmaps)
            vram_Unregister(&Bm);
        debugscreen_test::TearDown();
    }
    // Count registered 8 x 4 bitmaps; the walk yields them with a null after every one.
    void MakeTextures(s32 Count)
    {
        m_Pixels.assign(32, 0xFF00FF00u);
        m_Bitmaps = std::vector<qbitmap>(static_cast<size_t>(Count));
        for (qbitmap& Bm : m_Bitmaps)
        {
            Bm.Setup(QBM_FMT_32_ARGB_8888, 8, 4, FALSE, m_Pixels.data(), FALSE, nullptr);
            ASSERT_GT(vram_Register(&Bm), 0);
        }
        // The table holds Count textures; the walk yields 2 * Count entries, so a
        // walk of Count steps meets only half the bitmaps plus the nulls.
        s_VramTestWalk.clear();
        for (qbitmap& Bm : m_Bitmaps)
            s_VramTestWalk.push_back(&Bm);
    }

    std::vector<u32> m_Pixels;
    std::vector<qbitmap> m_Bitmaps;
};

TEST_F(vram_viewer_test, NoTexturesOrOnlyNullEntriesReturnAtOnce)
{
    VramViewer_Run();
    EXPECT_EQ(m_Script.FramesSeen, 0);

    MakeTextures(3);
    s_VramTestWalk.assign(3, nullptr);
    for (bool bTableWalk : {false, true})
    {
        SCOPED_TRACE(bTableWalk ? "the texture table's own walk" : "a walk of null entries");
        if (bTableWalk)
            VramViewer_SetWalk(nullptr, nullptr);
        debug_capture Capture;
        VramViewer_Run();
        EXPECT_EQ(m_Script.FramesSeen, 0) << "nothing to show, no loop";
        EXPECT_TRUE(Capture.Contains("VramViewer_Run"));
    }
}

TEST_F(vram_viewer_test, NullEntriesAreLeftOutOfTheList)
{
    MakeTextures(4);
    s_VramTestWalk = {&m_Bitmaps[0], nullptr, &m_Bitmaps[1], nullptr};
    s32 Count = -1;
    m_Script.Steps = {[&Count] { Count = VramViewer_GetCount(); }};
    VramViewer_Run();
    EXPECT_EQ(Count, 2);
    EXPECT_EQ(VramViewer_GetCount(), 0) << "the list is freed when the viewer closes";
}

TEST_F(vram_viewer_test, TenTexturesShowCountsTextAndAClampedCursor)
{
    MakeTextures(10);
    std::vector<f32> Cursors;
    auto Record = [&Cursors] { Cursors.push_back(VramViewer_GetCursor()); };
    m_Script.Steps = {
        Record,
        debugscreen_Key(DIK_LEFT, true),  // left on the first entry stays there
        debugscreen_Key(DIK_LEFT, false),
        [&] {
            Record();
            dinputtest_PushKey(DIK_RIGHT, true);
            dinputtest_PushKey(DIK_DOWN, true); // both in one frame: two entries
        },
        [&] {
            Record();
            dinputtest_PushKey(DIK_RIGHT, false);
            dinputtest_PushKey(DIK_DOWN, false);
        },
    };
    for (s32 i = 0; i < 12; i++)
    {
        m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, true));
        m_Script.Steps.push_back(debugscreen_Key(DIK_DOWN, false));
    }
    m_Script.Steps.push_back([&] {
        Record();
        dinputtest_PushKey(DIK_GRAVE, true);
    });
    VramViewer_Run();
    dinputtest_PushKey(DIK_GRAVE, false);

    ASSERT_EQ(Cursors.size(), 4u);
    EXPECT_FLOAT_EQ(Cursors[0], 0.0f);
    EXPECT_FLOAT_EQ(Cursors[1], 0.0f);
    EXPECT_FLOAT_EQ(Cursors[2], 2.0f);
    EXPECT_FLOAT_EQ(Cursors[3], 9.0f) << "down on the last entry stays there";
    EXPECT_EQ(m_Script.FramesSeen, static_cast<s32>(m_Script.Steps.size())) << "closed by the backquote";

    // The first frame's text.
    debugscreen_Runs() = m_Script.FrameText.at(0);
    EXPECT_EQ(debugscreen_TextAt(1, 1), "Viewing 0 of 9");
    EXPECT_EQ(debugscreen_TextAt(30, 1), "Width    : 8");
    EXPECT_EQ(debugscreen_TextAt(30, 2), "Height   : 4");
    EXPECT_EQ(debugscreen_TextAt(30, 3), "# Mips   : 0");
    EXPECT_EQ(debugscreen_TextAt(30, 4), "Data Size: 128");
    EXPECT_EQ(debugscreen_TextAt(30, 6), "VRAM ID  : " + std::to_string(m_Bitmaps[0].GetVRAMID()));
}

// ---- legal screen ----------------------------------------------------------

static qtick s_LegalTestNow = 0;
static qtick legaltest_Clock()
{
    return s_LegalTestNow;
}

class legal_screen_test : public debugscreen_test
{
protected:
    void SetUp() override
    {
        debugscreen_test::SetUp();
        for (s32 i = 0; i < 4; i++)
        {
            m_SavedRoots[i] = g_RscMgr.GetRootPath(i);
            g_RscMgr.SetRootPath(m_Dir.Path().c_str(), i);
        }
        s_LegalTestNow = 1000;
        q_TimeSetSourceForTests(legaltest_Clock);
    }
    void TearDown() override
    {
        q_TimeSetSourceForTests(nullptr);
        for (s32 i = 0; i < 4; i++)
            g_RscMgr.SetRootPath(m_SavedRoots[i].c_str(), i);
        debugscreen_test::TearDown();
    }
    // Each frame advances the clock by Ms and runs the given step at frame n.
    void Frames(s32 Count, qtick Ms, s32 StepFrame, std::function<void()> Step)
    {
        m_Script = {};
        for (s32 i = 0; i < Count; i++)
            m_Script.Steps.push_back([=] {
                s_LegalTestNow += Ms;
                if (i == StepFrame && Step)
                    Step();
            });
    }

    dumkin_test::temp_dir m_Dir;
    std::string m_SavedRoots[4];
};

TEST_F(legal_screen_test, RunsFiveSecondsIgnoringInputForTwo)
{
    struct row
    {
        const char* pName;
        s32 StepFrame;
        s32 Dik;   // -1: quit message
        bool bQuit;
        s32 Frames; // frames the screen ran
    } Rows[] = {
        // 100 ms a frame: frame n ends at (n + 1) * 100 ms; input is read only past 2.0 s.
        {"nothing pressed: ends after 5 s", -1, 0, false, 50},
        {"Return pressed and released in the first 2 s is ignored", 5, DIK_RETURN, false, 50},
        {"Space after 2 s ends it", 30, DIK_SPACE, false, 31},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        input_Kill();
        ASSERT_EQ(input_Init(nullptr), 1);
        input_UpdateState();
        Frames(60, 100, r.StepFrame, [&r] {
            if (r.Dik < 0)
                dinputtest_PushQuit();
            else
                dinputtest_PushKey(r.Dik, true);
            if (r.Dik == DIK_RETURN)
                dinputtest_PushKey(r.Dik, false);
        });
        EXPECT_EQ(ShowLegalScreen(), r.bQuit);
        EXPECT_EQ(m_Script.FramesSeen, r.Frames);
        if (r.Dik > 0)
            dinputtest_PushKey(r.Dik, false);
    }
}

// A test run's recorded run counts the screen's seconds in its drawn frames,
// thirty to the second, whatever the clock says (here a millisecond a frame,
// where a real screen would run 5000 frames): five seconds are 150 frames,
// input counts from the 61st; a press read before then is dropped.
TEST_F(legal_screen_test, ACountedScreenGoesByItsDrawnFrames)
{
    struct row
    {
        const char* pName;
        s32 StepFrame;
        s32 Dik;
        s32 Frames; // frames the screen ran
    } Rows[] = {
        {"nothing pressed: ends after 150 frames", -1, 0, 150},
        {"Space pressed on the 31st frame, in the ignored seconds, is dropped though still held", 30, DIK_SPACE, 150},
        {"Space from the 61st frame ends it", 60, DIK_SPACE, 61},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        input_Kill();
        ASSERT_EQ(input_Init(nullptr), 1);
        input_UpdateState();
        Frames(400, 1, r.StepFrame, [&r] { dinputtest_PushKey(r.Dik, true); });
        EXPECT_FALSE(ShowLegalScreen(true));
        EXPECT_EQ(m_Script.FramesSeen, r.Frames);
        if (r.Dik > 0)
            dinputtest_PushKey(r.Dik, false);
    }
}

// A frame drawn in less than the 33 ms cap is followed by a sleep for the rest
// (the picture never changes, and a flip that does not wait for the display
// would otherwise redraw it on a whole core): frames of 28 ms of the screen's
// clock sleep 5 ms of real time each, at least 0.8 s over its five seconds.
TEST_F(legal_screen_test, FramesAreCappedAsTheLevelsAre)
{
    Frames(200, 28, -1, [] {});
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ShowLegalScreen());
    const auto Ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_EQ(m_Script.FramesSeen, 179);
    EXPECT_GE(Ms, 800);
}

// The quit message stays set for the rest of the process: it runs in a child.
TEST_F(legal_screen_test, QuitAfterTwoSecondsEndsItAndAsksToQuit)
{
    Frames(60, 100, 30, dinputtest_PushQuit);
    EXPECT_EXIT(
        {
            const bool bQuit = ShowLegalScreen();
            std::exit(bQuit && m_Script.FramesSeen == 31 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(legal_screen_test, ShowsTheLegalBitmapAndReleasesItsTexture)
{
    std::filesystem::create_directories(m_Dir.File("ui"));
    std::vector<u32> Pixels(16 * 16, 0xFFFFFFFFu);
    qbitmap Bm;
    Bm.Setup(QBM_FMT_32_ARGB_8888, 16, 16, FALSE, Pixels.data(), FALSE, nullptr);
    ASSERT_TRUE(Bm.Save(m_Dir.File("ui/legalscreen_pc.qbmp").c_str()));

    s32 TexturesDuring = -1;
    Frames(60, 100, 0, [&TexturesDuring] { TexturesDuring = vram_GetTextureCount(); });
    const s32 Before = vram_GetTextureCount();
    EXPECT_FALSE(ShowLegalScreen());
    EXPECT_EQ(TexturesDuring, Before + 1);
    EXPECT_EQ(vram_GetTextureCount(), Before);
}

// Without its bitmap the screen still runs its five seconds, black, and says so.
TEST_F(legal_screen_test, AMissingBitmapIsSaid)
{
    Frames(60, 100, -1, [] {});
    debug_capture Log;
    EXPECT_FALSE(ShowLegalScreen());
    EXPECT_EQ(m_Script.FramesSeen, 50);
    EXPECT_NE(Log.Get().find("legalscreen_pc.qbmp\" is missing or refused; the screen is shown black"),
              std::string::npos)
        << Log.Get();
}

// The legal picture fills the window at its 4:3 shape, centred; the sample's
// picture carries its text (white on the dark field and on the band).
TEST_F(legal_screen_test, FillsTheWindowAtItsShapeAndTheSamplePictureHasText)
{
    eng_state& E = g_EngState;
    const u32 OldW = E.Params.BackBufferWidth, OldH = E.Params.BackBufferHeight;
    const struct
    {
        u32 W, H;
        f32 X, Y, Width, Height;
    } Rows[] = {
        {640, 480, 0, 0, 640, 480},
        {1024, 768, 0, 0, 1024, 768},  // not a 640 x 480 box in the middle
        {1280, 720, 160, 0, 960, 720}, // bars left and right
        {800, 800, 0, 100, 800, 600},  // bars above and below
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(std::to_string(R.W) + " x " + std::to_string(R.H));
        E.Params.BackBufferWidth = R.W;
        E.Params.BackBufferHeight = R.H;
        f32 X = -1, Y = -1, W = -1, H = -1;
        legal_GetPlacement(&X, &Y, &W, &H);
        EXPECT_FLOAT_EQ(X, R.X);
        EXPECT_FLOAT_EQ(Y, R.Y);
        EXPECT_FLOAT_EQ(W, R.Width);
        EXPECT_FLOAT_EQ(H, R.Height);
    }
    E.Params.BackBufferWidth = OldW;
    E.Params.BackBufferHeight = OldH;

    qbitmap B;
    std::string Error;
    ASSERT_TRUE(uiart_MakeLegalScreen(B, Error)) << Error;
    ASSERT_EQ(B.GetWidth(), 640);
    ASSERT_EQ(B.GetHeight(), 480);
    // White text pixels per band of rows: the title, the lines on the band, the prompt; none above the title.
    auto Whites = [&B](s32 Y0, s32 Y1) {
        s32 n = 0;
        for (s32 y = Y0; y < Y1; y++)
            for (s32 x = 0; x < 640; x++)
            {
                qcolor c;
                B.GetPixelColor(&c, x, y);
                n += c.R > 220 && c.G > 220 && c.B > 220;
            }
        return n;
    };
    EXPECT_EQ(Whites(0, 60), 0);
    EXPECT_GT(Whites(70, 130), 1000) << "the title";
    EXPECT_GT(Whites(190, 290), 1000) << "the text on the band";
    EXPECT_GT(Whites(380, 410), 300) << "the prompt";
}
