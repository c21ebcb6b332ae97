// The music manager through the real audio system, recorded by the manual
// rig (every frame made by the test, as the disk driver would record it): a
// looping track has no gap at its seams, every switch type, a stop and a
// resume change the music without a step in the output, and both channels
// carry their own side of the stereo tracks.
#include "Quendle/Bravik/Audio/audio_manual_rig.h"
#include "Support/Base/Music/MusicMgr.h"
#include "music_kit.h"

#include <filesystem>

namespace
{
// Two stereo tracks of about 1.6 s (whole ADPCM blocks), each side its own tone.
const int MUSICTEST_SAMPLES = 64 * 551;

musickit_track musictest_Track(const char* pId, int Intensity, f64 LeftHz, f64 RightHz)
{
    musickit_track T;
    T.Id = pId;
    T.Intensity = Intensity;
    T.Samples = MUSICTEST_SAMPLES;
    T.Pulses = 4;
    T.Depth = 0.2;
    T.Tones = {{LeftHz, 1400, 0}, {RightHz, 0, 1400}, {LeftHz * 2.0, 200, 200}};
    return T;
}

class music_playback : public audio_test::manual_rig
{
protected:
    // Left and right tones of the tracks, snapped as the kit snaps them.
    const std::vector<f64> Tones = {220.0, 275.0, 330.0, 412.5};

    void SetUp() override
    {
        manual_rig::SetUp();
        musickit_suite S;
        S.File = "MUSIC_Test.audiopkg";
        S.Title = "TEST";
        S.Tracks = {musictest_Track("Track_A", 1, 220.0, 275.0), musictest_Track("Track_B", 2, 330.0, 412.5)};
        audiopkg_package P;
        std::string Error;
        ASSERT_TRUE(musickit_Package(S, P, Error)) << Error;
        std::filesystem::create_directories(Dir.File("Audio"));
        Write("Audio/MUSIC_Test.audiopkg", P);
        Start();
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(nullptr);
        g_MusicMgr.Init();
        g_MusicMgr.LoadPackage("MUSIC_Test.audiopkg");
        ASSERT_EQ(g_MusicMgr.GetSuiteCount(), 1);
        ASSERT_EQ(g_MusicMgr.GetSuite(0)->tracks.GetCount(), 3);
    }

    void TearDown() override
    {
        g_MusicMgr.Stop();
        g_MusicMgr.Kill();
        manual_rig::TearDown();
    }

    // Runs the music: the manager's update every logic step.
    void Play(f64 Seconds)
    {
        Run(Seconds, [](f32 dt) { g_MusicMgr.OnUpdate(dt); });
    }

    // The strongest of the tracks' tones on a side over [From, From + Count).
    f64 Key(const std::vector<int16_t>& Side, s64 From, s64 Count) const
    {
        return Dominant(Side, From, Count, Tones, 100.0);
    }
    s32 Largest(s64 From, s64 To) const { return std::max(LargestStep(Left, From, To), LargestStep(Right, From, To)); }
};

// A track with no other request repeats: across four seams there is no run of
// silence and no step larger than the track's own.
TEST_F(music_playback, ALoopingTrackHasNoGapAtItsSeams)
{
    g_MusicMgr.SwitchToTrack("Track_A", SWITCH_IMMEDIATE, 0.0f);
    Play(7.0);
    const s64 Loop = MUSICTEST_SAMPLES * 2; // at the output rate
    s64 Start = 0;
    while(Start < Now() && Left[(size_t)Start] == 0 && Right[(size_t)Start] == 0)
        Start++;
    ASSERT_LT(Start, Frames(0.3));
    const s32 Own = Largest(Start + 100, Start + Loop - 100);
    EXPECT_GT(Own, 0);
    EXPECT_LE(Largest(Start, Now()), Own + 2) << "a step at a seam";
    EXPECT_LT(LongestSilence(Start, Now()), Frames(0.001));
    EXPECT_EQ(g_MusicMgr.GetTrackLoopCounter(), 5);
    // Both sides carry their own tone, in every repetition.
    for(s64 r = 0; r < 4; r++)
    {
        SCOPED_TRACE(r);
        const s64 At = Start + r * Loop + Frames(0.2);
        EXPECT_EQ(Key(Left, At, Frames(0.5)), 220.0);
        EXPECT_EQ(Key(Right, At, Frames(0.5)), 275.0);
    }
}

// The name of what plays across a looping track's seams: asked as a logic
// step that comes after the audio update but before the periodic pass would
// (the queued voice then sounds in the mixer while the voice manager still
// marks it waiting), it is always the track, never the silence track.
TEST_F(music_playback, TheTrackNameHoldsAcrossItsSeams)
{
    g_MusicMgr.SwitchToTrack("Track_A", SWITCH_IMMEDIATE, 0.0f);
    Play(0.2);
    const f64 Step = 1.0 / 30.0;
    std::vector<std::string> Names;
    for(s32 i = 0; i < 150; i++)
    {
        g_MusicMgr.OnUpdate((f32)Step);
        g_AudioMgr.Update((f32)Step);
        Names.push_back(g_MusicMgr.GetCurrentTrackName().Get());
        Owed += Step * RATE;
        const s64 n = (s64)Owed;
        Owed -= (f64)n;
        Mix(n);
    }
    EXPECT_GE(g_MusicMgr.GetTrackLoopCounter(), 3);
    for(size_t i = 0; i < Names.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Names[i], "Track_A");
    }
}

// Every switch type, and a stop followed by a resume: the music changes
// without a step in the output larger than twice the tracks' own, and the
// new track is heard afterwards (a stop is silent until the resume, which
// fades the track in).
TEST_F(music_playback, SwitchesStopAndResumeDoNotClick)
{
    struct row
    {
        const char* pName;
        s32 Switch; // -1: a stop, then a resume
        f64 After;  // seconds from the request to where the new music is measured
    };
    const row Rows[] = {
        {"normal", SWITCH_NORMAL, 2.0},
        {"at the break", SWITCH_AT_BREAK, 2.0},
        {"immediate", SWITCH_IMMEDIATE, 0.4},
        {"with a volume fade", SWITCH_WITH_VOLUME_FADE, 1.0},
        {"stop and resume", -1, 3.2},
    };
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        TearDown();
        Left.clear();
        Right.clear();
        SetUp();
        g_MusicMgr.SwitchToTrack("Track_A", SWITCH_IMMEDIATE, 0.0f);
        Play(1.0);
        const s64 Request = Now();
        if(r.Switch >= 0)
        {
            g_MusicMgr.SetFadeTime(0.5f);
            g_MusicMgr.SwitchToTrack("Track_B", r.Switch, 0.0f);
            Play(r.After);
        }
        else
        {
            g_MusicMgr.Stop();
            Play(0.5);
            EXPECT_LT(std::abs(Left[(size_t)Now() - 10]), 2) << "silent while stopped";
            g_MusicMgr.Resume();
            Play(r.After - 0.5);
        }
        Play(0.6);
        const s64 End = Now();
        const s32 Own = std::max(Largest(Frames(0.3), Request), Largest(End - Frames(0.5), End));
        EXPECT_LE(Largest(Frames(0.2), End), 2 * Own) << "a click between frames " << Frames(0.2) << " and " << End;
        const f64 Expected = r.Switch >= 0 ? 330.0 : 220.0;
        EXPECT_EQ(Key(Left, End - Frames(0.5), Frames(0.4)), Expected);
        EXPECT_EQ(Key(Right, End - Frames(0.5), Frames(0.4)), Expected == 330.0 ? 412.5 : 275.0);
        if (r.Switch == SWITCH_NORMAL || r.Switch == SWITCH_AT_BREAK)
        {
            EXPECT_LT(LongestSilence(Frames(0.3), End), Frames(0.001)) << "a gap at the hand-over";
        }
    }
}
} // namespace
