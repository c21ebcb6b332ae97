// The music manager on a scripted audio manager (music_fake_audio.h): suites
// from packages, the intensity choice, the queue's hand-overs by switch type,
// the loop counter, fades, stop and resume, and unloading.
#include <gtest/gtest.h>

#include <algorithm>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Quendle/q_files/Implementation/q_memfile.h"
#include "music_fake_audio.h"

namespace
{
using music_test::fake_audio;
using music_test::fake_MusicBlock;

class music_mgr_test : public ::testing::Test
{
protected:
    fake_audio Fake;
    f32 Time = 0.0f;

    void SetUp() override
    {
        g_MusicMgr.Kill(); // the queue as at start-up
        g_MusicMgr.SetAudio(&Fake);
        g_MusicMgr.Init();
        Fake.Voices.clear();
        Fake.Log.clear();
    }

    void TearDown() override
    {
        g_MusicMgr.Stop();
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(nullptr);
    }

    // Two packages: an ambient suite (tracks AMB_A, AMB_B) and a combat suite.
    void LoadTwo()
    {
        Fake.Packages["MUSIC_Amb.audiopkg"] = {{"AMB_A", "AMB_B"},
                                               fake_MusicBlock("AMBIENTOUTDOOR", {{1, "AMB_A"}, {2, "AMB_B"}})};
        Fake.Packages["MUSIC_Fight.audiopkg"] = {{"FIGHT_LOW", "FIGHT_HIGH"},
                                                 fake_MusicBlock("COMBAT", {{4, "FIGHT_LOW"}, {8, "FIGHT_HIGH"}})};
        g_MusicMgr.LoadPackage("MUSIC_Amb.audiopkg");
        g_MusicMgr.LoadPackage("MUSIC_Fight.audiopkg");
        ASSERT_EQ(g_MusicMgr.GetSuiteCount(), 2);
    }

    // One logic step: the manager's update, then the audio moves on.
    void Step(f32 dt = 0.1f)
    {
        g_MusicMgr.OnUpdate(dt);
        Fake.Advance(dt);
        Time += dt;
    }

    // Steps until Done() holds (at most Seconds); the time it took.
    template <class F> f32 StepUntil(F Done, f32 Seconds, f32 dt = 0.1f)
    {
        const f32 From = Time;
        for(f32 t = 0.0f; t < Seconds && !Done(); t += dt)
            Step(dt);
        return Time - From;
    }

    std::string Playing()
    {
        std::vector<std::string> r = Fake.Running();
        return r.empty() ? "" : r.front();
    }
};

TEST_F(music_mgr_test, PackagesBecomeSuitesWithASilenceTrack)
{
    LoadTwo();
    const music_suite* s = g_MusicMgr.GetSuite(0);
    EXPECT_STREQ(s->name.Get(), "MUSIC_Amb.audiopkg");
    EXPECT_STREQ(s->title.Get(), "AMBIENTOUTDOOR");
    ASSERT_EQ(s->tracks.GetCount(), 3);
    EXPECT_STREQ(s->tracks[1]->name.Get(), "AMB_B");
    EXPECT_EQ(s->tracks[1]->intensity, 2);
    EXPECT_STREQ(s->tracks[2]->name.Get(), "MUSIC_Silence");
    EXPECT_EQ(s->tracks[2]->intensity, 0);
    EXPECT_EQ(g_MusicMgr.FindSuiteByName("music_fight.AUDIOPKG"), 1);
    EXPECT_EQ(g_MusicMgr.FindSuiteByName("nothing"), 0);
    EXPECT_EQ(g_MusicMgr.GetTrackNames(1).GetCount(), 3);
    EXPECT_EQ(g_MusicMgr.GetPackageNames().GetCount(), 2);

    // A package without a music block: a suite without title, silence only;
    // one that cannot be read adds nothing; a name that is no plain file name
    // is refused before the audio manager hears of it.
    Fake.Packages["SFX_Plain.audiopkg"] = {{"BANG"}, {}};
    g_MusicMgr.LoadPackage("SFX_Plain.audiopkg");
    g_MusicMgr.LoadPackage("MUSIC_Missing.audiopkg");
    Fake.Log.clear();
    for(const char* pBad : {"..\\MUSIC_Amb.audiopkg", "Audio/MUSIC_Amb.audiopkg", "C:MUSIC_Amb.audiopkg", ""})
        g_MusicMgr.LoadPackage(pBad);
    EXPECT_TRUE(Fake.Log.empty());
    ASSERT_EQ(g_MusicMgr.GetSuiteCount(), 3);
    EXPECT_TRUE(g_MusicMgr.GetSuite(2)->title.IsEmpty());
    EXPECT_EQ(g_MusicMgr.GetSuite(2)->tracks.GetCount(), 1);
}

// The choice by intensity: exact, else the lowest track at or below the
// lowest, the highest at or above the highest, else track 0; an unknown
// title uses the first suite.
TEST_F(music_mgr_test, IntensityChoosesExactLowestHighestOrTrackZero)
{
    Fake.Packages["MUSIC_Mood.audiopkg"] = {{"M2", "M5", "M9"},
                                            fake_MusicBlock("MOOD", {{2, "M2"}, {5, "M5"}, {9, "M9"}})};
    Fake.Packages["MUSIC_Other.audiopkg"] = {{"O3"}, fake_MusicBlock("OTHER", {{3, "O3"}})};
    g_MusicMgr.LoadPackage("MUSIC_Other.audiopkg");
    g_MusicMgr.LoadPackage("MUSIC_Mood.audiopkg");
    struct row
    {
        const char* pTitle;
        s32 Intensity;
        const char* pTrack;
    };
    const row Rows[] = {
        {"MOOD", 5, "M5"},  {"MOOD", 7, "M2"},   {"MOOD", 12, "M9"},           {"MOOD", 9, "M9"},
        {"mood", 0, "MUSIC_Silence"}, {"MOOD", -3, "MUSIC_Silence"}, {"NOSUCH", 3, "O3"}, {"NOSUCH", 1, "O3"},
    };
    for(const row& r : Rows)
    {
        SCOPED_TRACE(std::string(r.pTitle) + " " + std::to_string(r.Intensity));
        EXPECT_STREQ(g_MusicMgr.GetTrackForIntensity(r.pTitle, r.Intensity).Get(), r.pTrack);
    }
    EXPECT_STREQ(g_MusicMgr.GetTrackForIntensityInPackage("MUSIC_Mood.audiopkg", 12).Get(), "M9");
    EXPECT_STREQ(g_MusicMgr.GetTrackForIntensityInPackage("MUSIC_None.audiopkg", 12).Get(), "MUSIC_Silence");
    // SetIntensity answers the chosen track's intensity and requests it.
    EXPECT_EQ(g_MusicMgr.SetIntensity("MOOD", 12, SWITCH_IMMEDIATE), 9);
    EXPECT_EQ(g_MusicMgr.GetNextSuite(), 1);
    EXPECT_EQ(g_MusicMgr.GetNextTrack(), 2);
    g_MusicMgr.Kill();
    EXPECT_EQ(g_MusicMgr.SetIntensity("MOOD", 7, SWITCH_IMMEDIATE), 7); // nothing loaded
    EXPECT_TRUE(g_MusicMgr.GetTrackForIntensity("MOOD", 7).IsEmpty());
}

// A level whose ambient package was refused: its title is carried by no
// suite, and the first suite left is the combat one. The ambient state's
// intensity gets silence (with one line), never the combat music; a title
// of a package that loaded is answered as ever.
TEST_F(music_mgr_test, TheTitleOfARefusedPackageIsSilentNotTheFirstSuite)
{
    Fake.Packages["MUSIC_Fight.audiopkg"] = {{"FIGHT_LOW", "FIGHT_HIGH"},
                                             fake_MusicBlock("COMBAT", {{4, "FIGHT_LOW"}, {8, "FIGHT_HIGH"}})};
    g_MusicMgr.LoadPackage("MUSIC_Amb.audiopkg"); // no such file: refused by the audio manager
    g_MusicMgr.LoadPackage("MUSIC_Fight.audiopkg");
    ASSERT_EQ(g_MusicMgr.GetSuiteCount(), 1);
    EXPECT_EQ(g_MusicMgr.GetRefusedPackages(), 1);
    debug_capture Capture;
    EXPECT_STREQ(g_MusicMgr.GetTrackForIntensity("AMBIENTOUTDOOR", 2).Get(), "MUSIC_Silence");
    g_MusicMgr.SetIntensity("AMBIENTOUTDOOR", 2, SWITCH_IMMEDIATE);
    StepUntil([] { return false; }, 1.0f);
    EXPECT_EQ(Playing(), "") << "the combat suite is not played for the ambient state";
    EXPECT_EQ(Capture.Get().find("no loaded suite is titled \"AMBIENTOUTDOOR\""),
              Capture.Get().rfind("no loaded suite is titled \"AMBIENTOUTDOOR\""))
        << "one line: " << Capture.Get();
    EXPECT_TRUE(Capture.Contains("no loaded suite is titled \"AMBIENTOUTDOOR\" and a package of the level was refused"));
    EXPECT_STREQ(g_MusicMgr.GetTrackForIntensity("COMBAT", 8).Get(), "FIGHT_HIGH");
    g_MusicMgr.SetIntensity("COMBAT", 8, SWITCH_IMMEDIATE);
    StepUntil([this] { return Playing() == "FIGHT_HIGH"; }, 2.0f);
    EXPECT_EQ(Playing(), "FIGHT_HIGH");
}

// A track that receives no further request repeats: each repetition is
// prepared and chained behind the playing voice, so it follows at once, and
// the loop counter counts 1, 2, 3. Asking for it again changes nothing.
TEST_F(music_mgr_test, RepeatingTrackChainsItselfAndCountsItsLoops)
{
    LoadTwo();
    Fake.Lengths["AMB_A"] = 1.0f;
    g_MusicMgr.SwitchToTrack("AMB_A", SWITCH_IMMEDIATE, 0.0f);
    std::vector<s32> Counts;
    for(s32 i = 0; i < 36; i++)
    {
        Step(0.1f);
        Counts.push_back(g_MusicMgr.GetTrackLoopCounter());
        if(i == 15)
        {
            // The same track again: no new request, the count goes on.
            g_MusicMgr.SwitchToTrack("AMB_A", SWITCH_IMMEDIATE, 0.0f);
            EXPECT_EQ(g_MusicMgr.GetTrackLoopCount("amb_a"), Counts.back());
        }
    }
    EXPECT_EQ(Counts[3], 1);
    EXPECT_EQ(Counts[13], 2);
    EXPECT_EQ(Counts[23], 3);
    EXPECT_EQ(Counts[33], 4);
    EXPECT_TRUE(std::is_sorted(Counts.begin(), Counts.end()));
    EXPECT_EQ(g_MusicMgr.GetTrackLoopCount("AMB_B"), 0);
    // Every voice after the first started because the one before it ended.
    s32 Queued = 0, Plays = 0;
    for(const std::string& l : Fake.Log)
        Plays += l == "play AMB_A";
    for(const auto& [Id, v] : Fake.Voices)
        Queued += v.bQueuedStart;
    EXPECT_GE(Plays, 4);
    EXPECT_EQ(Queued, 1); // the one playing now; the earlier ones have ended
    EXPECT_EQ(std::count(Fake.Log.begin(), Fake.Log.end(), "start AMB_A"), 1);
    EXPECT_STREQ(g_MusicMgr.GetCurrentTrackName().Get(), "AMB_A");
}

// When each switch type hands over: at the current track's end (normal and
// at the break), at the next update after the new item is prepared
// (immediate), or once a fade from 1.0 at fade time 3.0 falls below 0.05
// (about 2.85 s), the new item then fading in over its fade-in time.
TEST_F(music_mgr_test, EachSwitchTypeHandsOverAtItsMoment)
{
    struct row
    {
        const char* pName;
        s32 Switch;
        f32 FadeIn;
        f32 Length;           // of the playing track, which began 2 s before the request
        f32 Earliest, Latest; // seconds after the request
        f32 VolumeAfter;      // the manager's volume at the hand-over
    };
    // (A fading switch on a track that ends first hands over at its end: the
    // next item is chained behind the playing voice whatever the switch type.)
    const row Rows[] = {
        {"normal", SWITCH_NORMAL, 0.0f, 4.0f, 1.9f, 2.3f, 1.0f},
        {"at the break", SWITCH_AT_BREAK, 0.0f, 4.0f, 1.9f, 2.3f, 1.0f},
        {"immediate", SWITCH_IMMEDIATE, 0.0f, 4.0f, 0.0f, 0.35f, 1.0f},
        {"with a volume fade", SWITCH_WITH_VOLUME_FADE, 0.0f, 10.0f, 2.8f, 3.15f, 1.0f},
        {"with a fade and a fade-in", SWITCH_WITH_VOLUME_FADE, 2.0f, 10.0f, 2.8f, 3.15f, 0.05f},
        {"a fade cut short by the end", SWITCH_WITH_VOLUME_FADE, 0.0f, 4.0f, 1.9f, 2.3f, 1.0f},
    };
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        SetUp();
        LoadTwo();
        Fake.Lengths["AMB_A"] = r.Length;
        Fake.Lengths["FIGHT_HIGH"] = 10.0f;
        g_MusicMgr.SwitchToTrack("AMB_A", SWITCH_IMMEDIATE, 0.0f);
        StepUntil([&] { return Playing() == "AMB_A"; }, 1.0f);
        // 2 s into the 4 s track the fight begins.
        StepUntil([&] { return false; }, 2.0f);
        ASSERT_EQ(Playing(), "AMB_A");
        g_MusicMgr.SetFadeTime(3.0f);
        // (Track 1: a request for the track index that plays, in another
        // suite, would keep the suite change but drop its fade-in.)
        g_MusicMgr.SwitchToTrack("FIGHT_HIGH", r.Switch, r.FadeIn);
        f32 MinVolume = 1.0f;
        const f32 Took = StepUntil(
            [&] {
                MinVolume = std::min(MinVolume, g_MusicMgr.GetVolume());
                return Playing() == "FIGHT_HIGH" && g_MusicMgr.GetCurrentTrack() == 1 &&
                       g_MusicMgr.GetCurrentSuite() == 1;
            },
            6.0f);
        EXPECT_GE(Took, r.Earliest);
        EXPECT_LE(Took, r.Latest);
        EXPECT_NEAR(g_MusicMgr.GetVolume(), r.VolumeAfter, 0.01f);
        if (r.Switch == SWITCH_WITH_VOLUME_FADE && r.Length > 5.0f)
        {
            EXPECT_LT(MinVolume, 0.05f);
        }
        EXPECT_EQ(Fake.Running().size(), 1u);
        if(r.FadeIn > 0.0f)
        {
            StepUntil([&] { return false; }, 1.0f);
            EXPECT_NEAR(g_MusicMgr.GetVolume(), 0.5f, 0.06f); // half-way up the 2 s fade-in
        }
        TearDown();
    }
}

// The fade alone: down from 1.0 at fade time 3.0 it takes about 2.85 s to
// fall below 0.05 and holds at its target; a fade time of 0 ends a fade in
// one step; a new item without a fade-in sets the volume back to 1.0.
TEST_F(music_mgr_test, VolumeFadesAtOneRateAndZeroTimeEndsAtOnce)
{
    LoadTwo();
    Fake.Lengths["AMB_A"] = 100.0f;
    g_MusicMgr.SwitchToTrack("AMB_A", SWITCH_IMMEDIATE, 0.0f);
    StepUntil([&] { return Playing() == "AMB_A"; }, 1.0f);
    g_MusicMgr.SetVolumeFade(0.0f, 3.0f, MUSIC_FADE_DOWN);
    const f32 Took = StepUntil([&] { return g_MusicMgr.GetVolume() < 0.05f; }, 5.0f, 1.0f / 30.0f);
    EXPECT_NEAR(Took, 2.85f, 0.05f);
    StepUntil([&] { return false; }, 1.0f);
    EXPECT_EQ(g_MusicMgr.GetVolume(), 0.0f);
    EXPECT_EQ(Fake.Voices.begin()->second.Volume, 0.0f); // applied to the voice
    EXPECT_EQ(g_MusicMgr.SetVolumeFade(7.0f, 0.0f, MUSIC_FADE_UP), 1.0f); // target clamped
    Step();
    EXPECT_EQ(g_MusicMgr.GetVolume(), 1.0f);
    EXPECT_EQ(g_MusicMgr.GetFadeMode(), MUSIC_FADE_NONE);
    EXPECT_EQ(g_MusicMgr.SetVolume(-2.0f), 0.0f);
    g_MusicMgr.SwitchToTrack("AMB_B", SWITCH_IMMEDIATE, 0.0f);
    StepUntil([&] { return Playing() == "AMB_B"; }, 1.0f);
    EXPECT_EQ(g_MusicMgr.GetVolume(), 1.0f);
}

// Stop twice, then Resume: the suite and track requested before the first
// stop come back, fading in over 2.5 s. While stopped the name is silence.
TEST_F(music_mgr_test, StopTwiceThenResumeRestoresTheFirstPosition)
{
    LoadTwo();
    Fake.Lengths["FIGHT_HIGH"] = 30.0f;
    g_MusicMgr.SwitchToTrack("FIGHT_HIGH", SWITCH_IMMEDIATE, 0.0f);
    StepUntil([&] { return Playing() == "FIGHT_HIGH"; }, 1.0f);
    g_MusicMgr.Stop();
    EXPECT_TRUE(Fake.Running().empty());
    EXPECT_STREQ(g_MusicMgr.GetCurrentTrackName().Get(), "MUSIC_Silence");
    g_MusicMgr.Stop();
    Step();
    EXPECT_TRUE(Fake.Running().empty());
    g_MusicMgr.Resume();
    Step();
    EXPECT_EQ(Playing(), "FIGHT_HIGH");
    EXPECT_EQ(g_MusicMgr.GetCurrentSuite(), 1);
    EXPECT_EQ(g_MusicMgr.GetCurrentTrack(), 1);
    EXPECT_EQ(g_MusicMgr.GetVolume(), 0.0f);
    EXPECT_EQ(g_MusicMgr.GetFadeMode(), MUSIC_FADE_UP);
    const f32 Took = StepUntil([&] { return g_MusicMgr.GetFadeMode() == MUSIC_FADE_NONE; }, 4.0f);
    EXPECT_NEAR(Took, 2.5f, 0.15f);
    EXPECT_EQ(g_MusicMgr.GetVolume(), 1.0f);
    EXPECT_STREQ(g_MusicMgr.GetCurrentTrackName().Get(), "FIGHT_HIGH");

    // The silence track ends the music when it takes over.
    g_MusicMgr.SwitchToTrack("MUSIC_Silence", SWITCH_IMMEDIATE, 0.0f);
    StepUntil([&] { return g_MusicMgr.IsStopped() != FALSE; }, 1.0f);
    EXPECT_TRUE(Fake.Running().empty());
    EXPECT_EQ(g_MusicMgr.GetCurrentSuite(), 0); // the first suite's silence track
}

// Unloading removes every suite of that name (a package loaded twice gives
// two) and clamps the current indices; an inactive application holds the update.
TEST_F(music_mgr_test, UnloadingClampsTheCurrentIndicesAndInactiveHolds)
{
    LoadTwo();
    Fake.Packages["MUSIC_Fight.audiopkg"].Music = fake_MusicBlock("COMBAT", {{4, "FIGHT_LOW"}, {8, "FIGHT_HIGH"}});
    g_MusicMgr.LoadPackage("MUSIC_Fight.audiopkg");
    EXPECT_EQ(g_MusicMgr.GetSuiteCount(), 3);
    Fake.Lengths["FIGHT_HIGH"] = 30.0f;
    g_MusicMgr.SwitchToTrack("FIGHT_HIGH", SWITCH_IMMEDIATE, 0.0f);
    StepUntil([&] { return Playing() == "FIGHT_HIGH"; }, 1.0f);
    EXPECT_EQ(g_MusicMgr.GetCurrentSuite(), 1);
    g_MusicMgr.UnLoadPackage("music_FIGHT.audiopkg");
    EXPECT_EQ(g_MusicMgr.GetSuiteCount(), 1);
    EXPECT_EQ(g_MusicMgr.GetPackageNames().GetCount(), 1);
    EXPECT_EQ(g_MusicMgr.GetCurrentSuite(), 0);
    EXPECT_EQ(g_MusicMgr.GetCurrentTrack(), 1);
    EXPECT_EQ(Playing(), "FIGHT_HIGH"); // voices already made are not touched
    g_MusicMgr.UnLoadPackage("MUSIC_Amb.audiopkg");
    EXPECT_EQ(g_MusicMgr.GetCurrentTrack(), 0);
    EXPECT_STREQ(g_MusicMgr.GetDescriptorName(0, 0), "MUSIC_Silence");

    LoadTwo();
    g_MusicMgr.OnAppDeactivate();
    Fake.Log.clear();
    g_MusicMgr.SwitchToTrack("AMB_A", SWITCH_IMMEDIATE, 0.0f);
    for(s32 i = 0; i < 5; i++)
        Step();
    EXPECT_TRUE(Fake.Log.empty());
    g_MusicMgr.OnAppActivate();
    Step();
    EXPECT_FALSE(Fake.Log.empty());
}

// The overlay's six rows (14 to 19) while the switch is on.
TEST_F(music_mgr_test, DebugOverlayRows)
{
    LoadTwo();
    g_MusicMgr.SwitchToTrack("AMB_A", SWITCH_IMMEDIATE, 0.0f);
    Step();
    Step();
    print_capture Capture;
    g_MusicMgr.SetShowDebug(TRUE);
    Step();
    g_MusicMgr.SetShowDebug(FALSE);
    EXPECT_NE(Capture.XY.find("0,14:CurrentQueueItemIndex 01"), std::string::npos) << Capture.XY;
    EXPECT_NE(Capture.XY.find("0,15:Current Suite [00] Time"), std::string::npos);
    EXPECT_NE(Capture.XY.find("= 'AMB_A'"), std::string::npos);
    EXPECT_NE(Capture.XY.find("0,19:m_TrackLoopCounter = 1"), std::string::npos);
    Capture.XY.clear();
    Step();
    EXPECT_TRUE(Capture.XY.empty());
}
} // namespace
