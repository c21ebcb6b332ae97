// The credits and the closing screen: pages counted in updates, what accept
// does in each phase and what it leaves the volumes at; the closing screen's
// pages, fades, timer, links (a fake opener) and its end; the links file and
// the address check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "q_time.h"
#include "tool_strings.h"

namespace
{
struct credittest_volumes
{
    f32 Sfx = -1, Music = -1, Dialog = -1;
};
credittest_volumes s_Volumes;
std::vector<std::string> s_Opened;
s32 s_Quits = 0;
qtick s_Now = 0;

screens_shell_hooks credittest_Shell()
{
    screens_shell_hooks H = screens_GetDefaultShellHooks();
    H.RequestAppQuit = []() { s_Quits++; };
    return H;
}

class credits_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"credits", dlg_credits::GetTemplate(), dlg_Creator<dlg_credits>},
            {"outro screen", dlg_outro_screen::GetTemplate(), dlg_Creator<dlg_outro_screen>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 2, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        credits_SetVolumeHook([](f32 s, f32 m, f32 d) { s_Volumes = {s, m, d}; });
        outro_SetOpener([](const char* p) {
            s_Opened.push_back(p);
            return true;
        });
        static const screens_shell_hooks s_Shell = credittest_Shell();
        screens_SetShellHooks(&s_Shell);
        s_Volumes = {};
        s_Opened.clear();
        s_Quits = 0;
        s_Now = 1000000;
        q_TimeSetSourceForTests([]() { return s_Now; });
        g_FrontEndMgr.SetState(FE_STATE_CREDITS_WAIT);
        g_FrontEndMgr.SetFinished(FALSE);
        g_GameState.m_SfxVolume = 40.0f;
        g_GameState.m_MusicVolume = 60.0f;
        g_GameState.m_VoiceVolume = 80.0f;
        std::error_code Ec;
        std::filesystem::create_directories(uitest_Root() + "strings/eng", Ec);
        std::filesystem::create_directories(uitest_Root() + "frontend", Ec);
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        credits_SetVolumeHook(nullptr);
        outro_SetOpener(nullptr);
        screens_SetShellHooks(nullptr);
        q_TimeSetSourceForTests(nullptr);
        g_FrontEndMgr.SetState(0);
        g_FrontEndMgr.SetFinished(FALSE);
        g_FrontEndMgr.ResetSettings();
        std::error_code Ec;
        std::filesystem::remove(uitest_Root() + "strings/eng/credits.bin", Ec);
        std::filesystem::remove(uitest_Root() + "frontend/outrolinks.txt", Ec);
        uitest_fixture::TearDown();
    }
    // "credits.bin" with Lines entries keyed "0" .. "Lines-1" (none: no file).
    void WriteCredits(s32 Lines)
    {
        std::vector<tool_string_entry> Entries;
        for (s32 i = 0; i < Lines; i++)
            Entries.push_back({std::to_string(i), u"A line", u""});
        std::string Error;
        ASSERT_TRUE(tool_StringsWrite((uitest_Root() + "strings/eng/credits.bin").c_str(), Entries, Error)) << Error;
    }
    dlg_credits* OpenCredits()
    {
        auto* p = dynamic_cast<dlg_credits*>(dlg_OpenScreen("credits", 5));
        uitest_Sounds().clear();
        return p;
    }
    dlg_outro_screen* OpenOutro()
    {
        auto* p = dynamic_cast<dlg_outro_screen*>(dlg_Open("outro screen", {0, 0, 640, 480}, 5));
        uitest_Sounds().clear();
        return p;
    }
    // Updates until the credits reach their last fade; the count, or -1.
    static s32 UpdatesToFadeOut(dlg_credits* p)
    {
        for (s32 n = 1; n < 10000; n++)
        {
            p->OnUpdate(p, 1.0f);
            if (p->GetPhase() == CREDITS_FADE_OUT)
                return n;
        }
        return -1;
    }
    // One closing-screen frame: the input's edges, the update, the drawing.
    void OutroFrame(dlg_outro_screen* p)
    {
        m_pMgr->Update(1.0f);
        p->Render(0, 0);
        uitest_input::Get().NextFrame();
    }
    bool Heard(const char* pName) const
    {
        return std::find(uitest_Sounds().begin(), uitest_Sounds().end(), pName) != uitest_Sounds().end();
    }
};

// A fade from black takes 255 updates; a page 128 to fade in, 451 held and
// 128 to fade out.
constexpr s32 CREDITTEST_PAGE = 128 + 451 + 128;
} // namespace

// 26 lines make two pages, 27 three (the last holding line 26 alone), and a
// missing file one empty page; counted to the update. The credits' length,
// by which the sample's movie under them is made, is the count of updates
// to the one that ends the last fade to black.
TEST_F(credits_screens, PagesCountedInUpdates)
{
    const struct
    {
        s32 Lines;
        s32 Pages;
    } Rows[] = {{26, 2}, {27, 3}, {0, 1}, {13, 1}, {14, 2}};
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.Lines);
        if (r.Lines > 0)
            WriteCredits(r.Lines);
        dlg_credits* p = OpenCredits();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetLineCount(), r.Lines);
        const s32 ToFadeOut = UpdatesToFadeOut(p);
        EXPECT_EQ(ToFadeOut, 255 + r.Pages * CREDITTEST_PAGE);
        EXPECT_EQ(p->GetFirstLine(), (r.Pages - 1) * CREDITS_PAGE_LINES);
        s32 ToBlack = ToFadeOut;
        g_FrontEndMgr.SetFinished(FALSE);
        while (!g_FrontEndMgr.IsFinished() && ToBlack < 10000)
        {
            p->OnUpdate(p, 1.0f);
            ToBlack++;
        }
        EXPECT_EQ(ToBlack, credits_TotalUpdates(r.Lines));
        EXPECT_FLOAT_EQ(credits_Seconds(r.Lines), f32(ToBlack) / 2.0f / 29.97f);
        g_FrontEndMgr.SetFinished(FALSE);
        dlg_CloseTop();
        std::error_code Ec;
        std::filesystem::remove(uitest_Root() + "strings/eng/credits.bin", Ec);
    }
}

// The credits turn the sound groups up to full while they fade in; reaching
// black at the end hands the option volumes back, sets the finished flag and
// the black-out request, and stays black.
TEST_F(credits_screens, TheEndRestoresTheOptionVolumes)
{
    WriteCredits(3);
    dlg_credits* p = OpenCredits();
    ASSERT_NE(p, nullptr);
    p->OnUpdate(p, 1.0f);
    EXPECT_EQ(s_Volumes.Sfx, 1.0f);
    EXPECT_EQ(s_Volumes.Music, 1.0f);
    EXPECT_EQ(s_Volumes.Dialog, 1.0f);
    ASSERT_GT(UpdatesToFadeOut(p), 0);
    for (s32 n = 0; n < 254; n++)
        p->OnUpdate(p, 1.0f);
    EXPECT_EQ(s_Volumes.Sfx, 1.0f);
    EXPECT_FALSE(g_FrontEndMgr.IsFinished());
    p->OnUpdate(p, 1.0f); // the 255th: black
    EXPECT_TRUE(g_FrontEndMgr.IsFinished());
    EXPECT_FLOAT_EQ(s_Volumes.Sfx, 0.4f);
    EXPECT_FLOAT_EQ(s_Volumes.Music, 0.6f);
    EXPECT_FLOAT_EQ(s_Volumes.Dialog, 0.8f);
    for (s32 n = 0; n < 100; n++)
        p->OnUpdate(p, 1.0f);
    EXPECT_EQ(p->GetScreenAlpha(), 255.0f);
}

// Accept counts only while pages show, once, and only on the button: it
// returns to the title with "OptionSelect" and leaves the volumes full.
// Space (the second button) does nothing.
TEST_F(credits_screens, AcceptSkipsOnlyWhilePagesShow)
{
    WriteCredits(27);
    dlg_credits* p = OpenCredits();
    ASSERT_NE(p, nullptr);
    for (s32 n = 0; n < 100; n++)
        p->OnUpdate(p, 1.0f);
    p->OnAccept(p->GetButton());
    p->OnButton2(p->GetButton());
    EXPECT_FALSE(Heard("OptionSelect"));
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_CREDITS_WAIT);

    for (s32 n = 0; n < 200; n++)
        p->OnUpdate(p, 1.0f);
    ASSERT_EQ(p->GetPhase(), CREDITS_PAGES);
    ASSERT_EQ(p->GetTextState(), 0); // the first page fades in
    p->OnAccept(p);
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_CREDITS_WAIT);
    p->OnAccept(p->GetButton());
    EXPECT_TRUE(Heard("OptionSelect"));
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_TITLE);
    g_FrontEndMgr.SetState(FE_STATE_CREDITS_WAIT);
    uitest_Sounds().clear();
    p->OnAccept(p->GetButton());
    EXPECT_FALSE(Heard("OptionSelect"));
    EXPECT_EQ(g_FrontEndMgr.GetState(), FE_STATE_CREDITS_WAIT);
    // The page fades out at once and the last fade begins: the volumes stay full.
    for (s32 n = 0; n < 200; n++)
        p->OnUpdate(p, 1.0f);
    EXPECT_EQ(p->GetPhase(), CREDITS_FADE_OUT);
    EXPECT_EQ(s_Volumes.Sfx, 1.0f);
    p->OnAccept(p->GetButton());
    EXPECT_FALSE(Heard("OptionSelect"));
}

// Return on the first page fades to the second without the timer; the left
// button does the same on the second; on the third only the last link moves
// on; its fade ends the program.
TEST_F(credits_screens, ClosingScreenPagesAndTheEnd)
{
    dlg_outro_screen* p = OpenOutro();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPage(), 0);
    EXPECT_TRUE(p->GetLink(0)->GetFlag(WF_VISIBLE));
    EXPECT_FALSE(p->GetLink(7)->GetFlag(WF_VISIBLE));
    OutroFrame(p);
    EXPECT_FALSE(p->IsFadingOut());

    uitest_input::Get().Press(INPUT_KBD_RETURN);
    OutroFrame(p);
    EXPECT_EQ(p->GetFadeAlpha(), 16);
    for (s32 n = 0; n < 15; n++)
        OutroFrame(p);
    EXPECT_EQ(p->GetPage(), 1);
    EXPECT_TRUE(p->IsFadingIn());
    for (s32 n = 0; n < 16; n++)
        OutroFrame(p);
    EXPECT_FALSE(p->IsFadingIn());
    EXPECT_EQ(p->GetFadeAlpha(), 0);

    uitest_input::Get().Press(INPUT_MOUSE_BTN_L);
    for (s32 n = 0; n < 32; n++)
        OutroFrame(p);
    EXPECT_EQ(p->GetPage(), 2);
    EXPECT_TRUE(p->GetLink(7)->GetFlag(WF_VISIBLE));
    EXPECT_FALSE(p->GetLink(7)->GetFlag(WF_STATIC));

    for (s32 Input : {INPUT_KBD_RETURN, INPUT_MOUSE_BTN_L, INPUT_KBD_SPACE})
    {
        uitest_input::Get().Press(Input);
        OutroFrame(p);
        EXPECT_FALSE(p->IsFadingOut());
    }
    p->OnAccept(p->GetLink(7));
    EXPECT_TRUE(Heard("OptionSelect"));
    for (s32 n = 0; n < 16; n++)
        OutroFrame(p);
    EXPECT_TRUE(p->IsFinished());
    EXPECT_EQ(s_Quits, 1);
    EXPECT_TRUE(g_FrontEndMgr.IsFinished());
}

// The first two pages move on by themselves after 15 seconds.
TEST_F(credits_screens, ClosingScreenTimer)
{
    dlg_outro_screen* p = OpenOutro();
    ASSERT_NE(p, nullptr);
    s_Now += q_GetTicksPerSecond() * 14;
    OutroFrame(p);
    EXPECT_FALSE(p->IsFadingOut());
    s_Now += q_GetTicksPerSecond();
    OutroFrame(p);
    EXPECT_TRUE(p->IsFadingOut());
}

// A recorded run sets the screens' clock (its drawn frames): the timer
// follows that clock, whatever the engine clock does.
namespace
{
f64 s_ScreensNow = 0.0;
f64 credtest_ScreensClock() { return s_ScreensNow; }
} // namespace
TEST_F(credits_screens, ClosingScreenTimerFollowsTheScreensClock)
{
    screens_SetClock(credtest_ScreensClock);
    s_ScreensNow = 100.0;
    dlg_outro_screen* p = OpenOutro();
    ASSERT_NE(p, nullptr);
    s_Now += q_GetTicksPerSecond() * 60;
    s_ScreensNow += 14.9;
    OutroFrame(p);
    EXPECT_FALSE(p->IsFadingOut());
    s_ScreensNow += 0.1;
    OutroFrame(p);
    EXPECT_TRUE(p->IsFadingOut());
    screens_SetClock(nullptr);
}

// Link 1 hands its address to the opener; an address refused by the check
// opens nothing, and so does one longer than the text reader keeps (its first
// 255 characters name another page); the links file's seven records in
// order. On the first two pages Return moves on without opening the terms
// link; a click on it opens its page (and moves on).
TEST_F(credits_screens, LinksOpenTheirAddresses)
{
    const std::string Long = "https://example.org/" + std::string(280, 'x');
    std::ofstream(uitest_Root() + "frontend/outrolinks.txt")
        << "[ Links : 8 ]\n{ Url:s }\n"
           "\"https://example.org/terms\"\n\"http://example.org/p1\"\n\"javascript:alert(1)\"\n"
           "\"https://example.org/a b\"\n\"" + Long + "\"\n\"file:///etc/passwd\"\n"
           "\"https://example.org/home\"\n\"https://example.org/eighth\"\n";
    debug_capture Capture;
    dlg_outro_screen* p = OpenOutro();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetAddress(0), "https://example.org/terms");
    EXPECT_STREQ(p->GetAddress(1), "http://example.org/p1");
    EXPECT_STREQ(p->GetAddress(2), "");
    EXPECT_STREQ(p->GetAddress(3), "");
    EXPECT_STREQ(p->GetAddress(4), "");
    EXPECT_TRUE(Capture.Contains("link 4 is longer than 255 characters and was cut; it opens nothing"))
        << Capture.Get();
    EXPECT_STREQ(p->GetAddress(5), "");
    EXPECT_STREQ(p->GetAddress(6), "https://example.org/home");
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    p->OnAccept(p->GetLink(0));
    EXPECT_TRUE(s_Opened.empty());
    uitest_input::Get().Reset();
    uitest_input::Get().Press(INPUT_MOUSE_BTN_L);
    p->OnAccept(p->GetLink(0));
    ASSERT_EQ(s_Opened.size(), 1u);
    EXPECT_EQ(s_Opened[0], "https://example.org/terms");
    uitest_input::Get().Reset();
    p->NextPage();
    p->NextPage();
    ASSERT_EQ(p->GetPage(), 2);
    p->OnAccept(p->GetLink(1));
    p->OnAccept(p->GetLink(2));
    ASSERT_EQ(s_Opened.size(), 2u);
    EXPECT_EQ(s_Opened[1], "http://example.org/p1");
}

TEST(OutroLinks, AddressCheck)
{
    const struct
    {
        const char* pAddress;
        bool bSafe;
    } Rows[] = {
        {"https://example.org/", true},  {"HTTP://example.org", true},     {"http://", false},
        {"https:///path", false},        {"ftp://example.org", false},     {"https://a b", false},
        {"https://a\tb", false},         {"https://a\x7F", false},         {"https://a;$(id)", true},
        {"", false},                     {"example.org", false},           {"-https://example.org", false},
    };
    for (const auto& r : Rows)
        EXPECT_EQ(outro_IsSafeAddress(r.pAddress), r.bSafe) << r.pAddress;
    EXPECT_FALSE(outro_IsSafeAddress(nullptr));
}

// The closing screen's page is the centred 640 x 480 screen on any window:
// the terms link lies at (255, 463)-(403, 477) of that screen, the pointer
// put on it there takes the focus, and the left button opens its page.
TEST_F(credits_screens, ClosingScreenLinksOnTheCentredScreen)
{
    std::ofstream(uitest_Root() + "frontend/outrolinks.txt") << "[ Links : 1 ]\n{ Url:s }\n\"https://example.org/terms\"\n";
    const struct
    {
        const char* pName;
        s32 W, H;
        irect Terms;
    } Rows[] = {
        {"640 x 480", 640, 480, {255, 463, 403, 477}},
        {"1024 x 768", 1024, 768, {447, 607, 595, 621}},
        {"1280 x 720", 1280, 720, {575, 583, 723, 597}},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        g_EngState.Params.BackBufferWidth = u32(r.W);
        g_EngState.Params.BackBufferHeight = u32(r.H);
        s_Opened.clear();
        auto* p = dynamic_cast<dlg_outro_screen*>(dlg_Open("outro screen", {0, 0, r.W, r.H}, 5));
        ASSERT_NE(p, nullptr);
        irect R = p->GetLink(0)->GetPosition();
        p->RectToScreen(R);
        EXPECT_EQ(std::vector<s32>({R.l, R.t, R.r, R.b}),
                  std::vector<s32>({r.Terms.l, r.Terms.t, r.Terms.r, r.Terms.b}));
        uitest_input::Get().MovePointer((r.Terms.l + r.Terms.r) / 2, (r.Terms.t + r.Terms.b) / 2);
        Pass();
        EXPECT_EQ(m_pUser->pFocus, p->GetLink(0));
        uitest_input::Get().Press(INPUT_MOUSE_BTN_L);
        Pass();
        uitest_input::Get().Reset();
        EXPECT_EQ(s_Opened, std::vector<std::string>({"https://example.org/terms"}));
        dlg_CloseTop();
    }
}
