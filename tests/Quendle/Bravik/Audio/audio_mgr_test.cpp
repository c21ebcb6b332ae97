// The audio system end to end: packages built with the package writer are
// played through the audio manager, voices, channels, streams and the mixer,
// and the mixed output recorded by the SDL disk driver is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"
#include "Quendle/Bravik/Audio/audio_voice_mgr.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "audio_rig.h"
#include "q_random.h"

using namespace audio_test;

namespace
{
enum
{
    PARAM_PITCH = 0,
    PARAM_VOLUME = 2,
    PARAM_VOLUME_VARIANCE = 3,
    PARAM_PRIORITY = 9,
};

audiopkg_descriptor mgrtest_With(audiopkg_descriptor d, int Bit, double Value)
{
    d.Params.Set(Bit, audiopkg_ParamValue(Bit, Value));
    return d;
}
} // namespace

struct audio_play : rig
{
};

TEST_F(audio_play, HotSoundsComeOutAtTheirTimeLevelAndFrequency)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(1000, 22050, 0.5), false)); // 16-bit PCM
    P.Hot.push_back(Sound(Tone(1000, 22050, 0.5), true));  // IMA ADPCM
    P.Descriptors.push_back(Single(0, 1));
    P.Descriptors.push_back(mgrtest_With(Single(0, 0), PARAM_VOLUME, 0.5));
    P.Descriptors.push_back(mgrtest_With(Single(0, 0), PARAM_PITCH, 1.5));
    P.Descriptors.push_back(Single(0, 0));
    P.Identifiers = {{"ADPCM_TONE", 0}, {"HALF_TONE", 1}, {"HIGH_TONE", 2}, {"PCM_TONE", 3}};
    Write("SFX_tones.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_tones.audiopkg"), 1);

    struct row
    {
        const char* Name;
        double Hz;
        int Peak;
        double Seconds;
    };
    const row Rows[] = {
        {"pcm_tone", 1000, 16000, 0.5},
        {"ADPCM_TONE", 1000, 16000, 0.5},
        {"HALF_TONE", 1000, 8000, 0.5},
        {"HIGH_TONE", 1500, 16000, 0.5 / 1.5},
    };
    std::vector<s64> Played;
    for(const row& r : Rows)
    {
        Played.push_back(Now());
        EXPECT_NE(g_AudioMgr.Play(r.Name), 0u) << r.Name;
        Pump(0.7);
    }
    Stop();
    for(size_t i = 0; i < std::size(Rows); i++)
    {
        const row& r = Rows[i];
        SCOPED_TRACE(r.Name);
        const s64 At = Onset(Played[i], r.Peak / 2);
        ASSERT_GE(At, 0);
        // Two updates and a hardware service later: tens of milliseconds.
        EXPECT_LT(At - Played[i], Frames(0.15));
        const window w = Measure(At + Frames(0.05), Frames(r.Seconds - 0.1));
        EXPECT_NEAR(w.Hz, r.Hz, r.Hz * 0.01);
        EXPECT_NEAR(w.Peak, r.Peak, r.Peak * 0.04);
        const s64 NextStart = i + 1 < std::size(Rows) ? Played[i + 1] : (s64)Left.size();
        const s64 End = LastSound(At, NextStart, r.Peak / 2);
        EXPECT_NEAR((double)(End - At) / OUT_RATE, r.Seconds, 0.01);
    }
}

namespace
{
// Three short tones and the descriptors that choose between them.
audiopkg_package mgrtest_DescriptorPackage()
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(300, 22050, 0.2), false));
    P.Hot.push_back(Sound(Tone(600, 22050, 0.2), false));
    P.Hot.push_back(Sound(Tone(900, 22050, 0.2), false));
    audiopkg_descriptor Layered;
    Layered.Kind = 1;
    Layered.Entries = {Element(0, 0), Element(0, 1)};
    Layered.Entries[1].Delay = 328; // 328 x 100 / 65535 = 0.5005 s
    audiopkg_descriptor Random;
    Random.Kind = 2;
    Random.Entries = {Element(0, 0), Element(0, 1), Element(0, 2)};
    audiopkg_descriptor Weighted;
    Weighted.Kind = 3;
    Weighted.Entries = {Element(0, 0), Element(0, 2)};
    Weighted.Entries[0].Threshold = 16384;
    Weighted.Entries[1].Threshold = 65535;
    audiopkg_descriptor Self = Single(3, 3); // refers to itself
    P.Descriptors = {Layered, Random, Weighted, Self};
    P.Identifiers = {{"LAYERED", 0}, {"RANDOM", 1}, {"SELF", 3}, {"WEIGHTED", 2}};
    return P;
}

// The sample the first element of a voice plays.
const audio_sample* mgrtest_FirstSample(voice_id Id)
{
    audio_voice* v = g_AudioMgr.ResolveVoiceId(Id);
    if(!v || v->Elements.pNext == &v->Elements)
        return nullptr;
    return v->Elements.pNext->pSample;
}
} // namespace

TEST_F(audio_play, LayeredAndRandomDescriptorsPlayTheirEntriesOnTime)
{
    audiopkg_package P = mgrtest_DescriptorPackage();
    Write("SFX_desc.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_desc.audiopkg"), 1);

    const s64 LayeredAt = Now();
    ASSERT_NE(g_AudioMgr.Play("layered"), 0u);
    Pump(0.9);
    std::vector<s64> RandomAt;
    for(s32 i = 0; i < 3; i++)
    {
        RandomAt.push_back(Now());
        ASSERT_NE(g_AudioMgr.Play("RANDOM"), 0u);
        Pump(0.4);
    }
    // All three were chosen once: the used-choice mask in the loaded
    // descriptor is full, and the fourth play starts a new round.
    u16* pNode = g_AudioMgr.FindIdentifier("RANDOM", nullptr, nullptr, nullptr);
    ASSERT_NE(pNode, nullptr);
    u16* pMask = pNode + audio_NodeHeaderWords(pNode) + 1;
    EXPECT_EQ(pMask[0], 0x7);
    ASSERT_NE(g_AudioMgr.Play("RANDOM", 0), 0u);
    EXPECT_TRUE(pMask[0] == 1 || pMask[0] == 2 || pMask[0] == 4) << pMask[0];
    Stop();

    const s64 a = Onset(LayeredAt, 8000);
    ASSERT_GE(a, 0);
    EXPECT_NEAR(Measure(a + Frames(0.03), Frames(0.12)).Hz, 300, 6);
    const s64 b = Onset(a + Frames(0.25), 8000);
    ASSERT_GE(b, 0);
    EXPECT_NEAR((double)(b - a) / OUT_RATE, 0.5005, 0.05);
    EXPECT_NEAR(Measure(b + Frames(0.03), Frames(0.12)).Hz, 600, 12);

    std::vector<int> Heard;
    for(s64 At : RandomAt)
    {
        const s64 o = Onset(At, 8000);
        ASSERT_GE(o, 0);
        Heard.push_back((int)std::lround(Measure(o + Frames(0.03), Frames(0.12)).Hz / 300.0) * 300);
    }
    std::sort(Heard.begin(), Heard.end());
    EXPECT_EQ(Heard, (std::vector<int>{300, 600, 900}));
}

TEST_F(audio_play, WeightedChoiceFollowsTheThresholdsAndSelfReferenceStops)
{
    audiopkg_package P = mgrtest_DescriptorPackage();
    Write("SFX_desc.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_desc.audiopkg"), 1);
    audio_package* pPackage = g_AudioMgr.FindPackage("SFX_desc.audiopkg");
    ASSERT_NE(pPackage, nullptr);
    q_srand(7);
    std::map<const audio_sample*, int> Count;
    for(s32 i = 0; i < 400; i++)
    {
        const voice_id Id = g_AudioMgr.Play("WEIGHTED", 0);
        ASSERT_NE(Id, 0u);
        Count[mgrtest_FirstSample(Id)]++;
        g_AudioMgr.Release(Id);
    }
    // Draws of 0 .. 65,534: a quarter fall at or below 16,384; none past 65,535.
    EXPECT_EQ(Count.size(), 2u);
    EXPECT_NEAR(Count[pPackage->GetHotSample(0)], 100, 30);
    EXPECT_NEAR(Count[pPackage->GetHotSample(2)], 300, 30);

    // A descriptor that refers to itself stops at ten levels with nothing.
    EXPECT_EQ(g_AudioMgr.Play("SELF"), 0u);
    EXPECT_EQ(g_AudioVoiceMgr.GetUsedCount(), 0);
    EXPECT_EQ(g_AudioMgr.Play("NO_SUCH_SOUND"), 0u);
    EXPECT_EQ(g_AudioMgr.GetLastError(), (s32)AUDIO_ERROR_UNKNOWN_IDENTIFIER);
}

TEST_F(audio_play, GroupVolumesDuckingAndLoopingHotSounds)
{
    // A 0.25 s loop of 500 Hz (a whole number of periods, so it loops
    // seamlessly): it must go on sounding long after its first wrap.
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(500, 22050, 0.25), false, 1));
    P.Descriptors.push_back(Single(0, 0));
    P.Identifiers = {{"LOOP", 0}};
    Write("SFX_loop.audiopkg", P);
    Write("MUSIC_loop.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_loop.audiopkg"), 1);
    g_AudioMgr.SetSfxVolume(0.5f);
    ASSERT_EQ(g_AudioMgr.LoadPackage("MUSIC_loop.audiopkg"), 1);
    // Set before it was loaded: the music package keeps its own 1.0.
    EXPECT_EQ(g_AudioMgr.FindPackage("MUSIC_loop.audiopkg")->GetVolume(), 1.0f);
    // Both packages hold "LOOP"; make sure the SFX one plays by unloading the other.
    ASSERT_EQ(g_AudioMgr.UnloadPackage("MUSIC_loop.audiopkg"), 1);

    std::vector<s64> Marks;
    Marks.push_back(Now());
    const voice_id Id = g_AudioMgr.Play("LOOP");
    ASSERT_NE(Id, 0u);
    Pump(0.6);
    Marks.push_back(Now());
    g_AudioMgr.BeginDuck(); // the package's duck factor is 0.5
    Pump(0.5);
    Marks.push_back(Now());
    g_AudioMgr.EndDuck();
    g_AudioMgr.EndDuck(); // unmatched: the count stays at 0
    EXPECT_EQ(g_AudioMgr.GetDuckCount(), 0);
    Pump(0.5);
    Marks.push_back(Now());
    g_AudioMgr.SetMusicVolume(0.1f); // not this package's group
    g_AudioMgr.SetSfxVolume(1.0f);
    Pump(0.5);
    EXPECT_TRUE(g_AudioMgr.IsPlaying(Id));
    Marks.push_back(Now());
    EXPECT_TRUE(g_AudioMgr.Release(Id));
    Pump(0.2);
    Stop();

    const int Expected[] = {8000, 4000, 8000, 16000};
    const s64 On = Onset(Marks[0], 4000);
    ASSERT_GE(On, 0);
    for(size_t i = 0; i < std::size(Expected); i++)
    {
        SCOPED_TRACE(i);
        const s64 From = std::max(Marks[i], On) + Frames(0.1);
        const s64 To = Marks[i + 1];
        // Every 20 ms of the phase holds the level: no gap at the loop's wraps.
        for(s64 t = From; t + Frames(0.02) <= To; t += Frames(0.02))
            ASSERT_NEAR(Measure(t, Frames(0.02)).Peak, Expected[i], Expected[i] * 0.04) << "at " << t;
        EXPECT_NEAR(Measure(From, To - From).Hz, 500, 5);
    }
    // Released: silence follows within a frame or two.
    const s64 Last = LastSound(Marks[4], -1, 2000);
    EXPECT_LT(Last - Marks[4], Frames(0.1));
}

TEST_F(audio_play, DialogueCutsThePreviousLine)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 2.0), false));
    P.Hot.push_back(Sound(Tone(880, 22050, 1.0), false));
    P.Descriptors = {Single(0, 0), Single(0, 1)};
    P.Identifiers = {{"LINE_A", 0}, {"LINE_B", 1}};
    Write("DX_lines.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("DX_lines.audiopkg"), 1);

    const voice_id A = g_AudioMgr.Play("LINE_A");
    ASSERT_NE(A, 0u);
    Pump(0.5);
    EXPECT_TRUE(g_AudioMgr.IsPlaying(A));
    const s64 BAt = Now();
    const voice_id B = g_AudioMgr.Play("LINE_B");
    ASSERT_NE(B, 0u);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(A));
    Pump(0.6);
    // Measuring a dialogue identifier plays it, so it cuts the line too.
    EXPECT_NEAR(g_AudioMgr.GetIdentifierLength("line_a"), 2.0f, 0.001f);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(B));
    Pump(0.1);
    Stop();

    const s64 b = Onset(BAt + Frames(0.02), 8000);
    ASSERT_GE(b, 0);
    const window w = Measure(b + Frames(0.1), Frames(0.3));
    EXPECT_NEAR(w.Hz, 880, 9);
    EXPECT_NEAR(w.Peak, 16000, 640); // the first line no longer adds in
}

TEST_F(audio_play, The65thVoiceStealsOnlyFromALowerPriority)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 0.1), false));
    P.Descriptors = {mgrtest_With(Single(0, 0), PARAM_PRIORITY, 200), mgrtest_With(Single(0, 0), PARAM_PRIORITY, 100)};
    P.Identifiers = {{"HIGH", 0}, {"LOW", 1}};
    Write("SFX_prio.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_prio.audiopkg"), 1);
    std::vector<voice_id> Low;
    for(s32 i = 0; i < AUDIO_MAX_VOICES; i++)
    {
        Low.push_back(g_AudioMgr.Play("LOW", 0));
        ASSERT_NE(Low.back(), 0u) << i;
    }
    g_AudioMgr.Update(0.01f); // the voices take their priority and sorted place
    EXPECT_EQ(g_AudioMgr.Play("LOW", 0), 0u);
    EXPECT_EQ(g_AudioMgr.GetLastError(), (s32)AUDIO_ERROR_NO_VOICE);
    const voice_id High = g_AudioMgr.Play("HIGH", 0);
    ASSERT_NE(High, 0u);
    std::vector<voice_id> Gone;
    for(voice_id Id : Low)
        if(!g_AudioMgr.IsValidVoiceId(Id))
            Gone.push_back(Id);
    ASSERT_EQ(Gone.size(), 1u);
    // The slot was reused under a new generation: the old handle is stale.
    EXPECT_EQ(Gone[0] & 0xFFFF, High & 0xFFFF);
    EXPECT_NE(Gone[0], High);
    EXPECT_FALSE(g_AudioMgr.SetVolume(Gone[0], 0.25f));
    EXPECT_EQ(g_AudioMgr.GetVolume(High), 1.0f);
    EXPECT_EQ(g_AudioMgr.GetVolume(Gone[0]), 0.0f);
}

TEST_F(audio_play, StartsWaitForTheSecondUpdateAndDelaysGateTheWalk)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 1.0), false));
    P.Hot.push_back(Sound(Tone(660, 22050, 0.0), false)); // no data: no buffer
    audiopkg_descriptor Layered;
    Layered.Kind = 1;
    Layered.Entries = {Element(0, 0), Element(0, 0)};
    Layered.Entries[0].Delay = 328; // 0.5 s
    Layered.Entries[1].Delay = 66;  // 0.1 s, but after the first in the walk
    P.Descriptors = {Single(0, 0), Layered, Single(0, 1)};
    P.Identifiers = {{"EMPTY", 2}, {"LATE_FIRST", 1}, {"TONE", 0}};
    Write("SFX_start.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_start.audiopkg"), 1);

    const voice_id Id = g_AudioMgr.Play("TONE");
    ASSERT_NE(Id, 0u);
    EXPECT_TRUE(g_AudioMgr.IsStarting(Id));
    audio_voice* v = g_AudioMgr.ResolveVoiceId(Id);
    g_AudioMgr.Update(0.01f);
    EXPECT_TRUE(g_AudioMgr.IsPlaying(Id));
    EXPECT_TRUE(g_AudioMgr.IsFirstElementPending(Id)); // run time still 0
    EXPECT_EQ(v->Elements.pNext->pChannel, nullptr);
    g_AudioMgr.Update(0.01f);
    EXPECT_FALSE(g_AudioMgr.IsFirstElementPending(Id));
    ASSERT_NE(v->Elements.pNext->pChannel, nullptr);
    EXPECT_EQ(v->Elements.pNext->pChannel->State, (s32)CHANNEL_START_ASKED);
    g_AudioMgr.Release(Id);

    // The walk stops at the first element that is not yet due.
    const voice_id L = g_AudioMgr.Play("LATE_FIRST");
    ASSERT_NE(L, 0u);
    v = g_AudioMgr.ResolveVoiceId(L);
    g_AudioMgr.Update(0.01f);
    for(s32 i = 0; i < 30; i++)
        g_AudioMgr.Update(0.01f); // run time 0.3 s: the second (0.1 s) is due, the first is not
    EXPECT_EQ(v->Elements.pNext->State, (s32)ELEMENT_PENDING);
    EXPECT_EQ(v->Elements.pNext->pNext->State, (s32)ELEMENT_PENDING);
    for(s32 i = 0; i < 21; i++)
        g_AudioMgr.Update(0.01f);
    EXPECT_EQ(v->Elements.pNext->State, (s32)ELEMENT_PLAYING);
    // The second was due 0.4 s before: a memory-resident element that late is dropped.
    EXPECT_EQ(v->Elements.pNext->pNext, &v->Elements);
    g_AudioMgr.Release(L);

    // A channel that has nothing to play ends at once, and so does its voice.
    const voice_id E = g_AudioMgr.Play("EMPTY");
    ASSERT_NE(E, 0u);
    for(s32 i = 0; i < 20 && g_AudioMgr.IsValidVoiceId(E); i++)
    {
        g_AudioMgr.Update(0.01f);
        q_DelayThread(12);
    }
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(E));
}

struct audio_stream_play : rig
{
    // Every 50 ms window from From to To holds Peak and Hz.
    void ExpectSteady(s64 From, s64 To, int Peak, double Hz)
    {
        s32 Bad = 0;
        for(s64 t = From; t + Frames(0.05) <= To; t += Frames(0.05))
        {
            const window w = Measure(t, Frames(0.05));
            if(std::abs(w.Peak - Peak) > Peak * 0.06 || std::fabs(w.Hz - Hz) > Hz * 0.02)
            {
                if(Bad++ < 5)
                    ADD_FAILURE() << "at " << (double)(t - From) / OUT_RATE << " s: peak " << w.Peak << ", " << w.Hz
                                  << " Hz";
            }
        }
        EXPECT_EQ(Bad, 0);
    }
};

TEST_F(audio_stream_play, MonoStreamPlaysTenSecondsAcrossItsRefills)
{
    audiopkg_package P;
    P.Cold.push_back(Sound(Tone(700, 44100, 10.0), true));
    P.Descriptors = {Single(2, 0)};
    P.Identifiers = {{"STREAM", 0}};
    Write("SFX_stream.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_stream.audiopkg"), 1);
    const s64 At = Now();
    const voice_id Id = g_AudioMgr.Play("STREAM");
    ASSERT_NE(Id, 0u);
    Pump(10.4);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Id)); // ended by itself
    Stop();
    const s64 On = Onset(At, 8000);
    ASSERT_GE(On, 0);
    EXPECT_LT(On - At, Frames(0.15));
    const s64 End = LastSound(On, -1, 8000);
    EXPECT_NEAR((double)(End - On) / OUT_RATE, 10.0, 0.02);
    ExpectSteady(On + Frames(0.01), End - Frames(0.01), 16000, 700);
}

TEST_F(audio_stream_play, StereoStreamFeedsBothChannels)
{
    // Left: the tone throughout; right: silent for 2 s, then the same tone in
    // phase, so the centred mix doubles when the right channel comes in.
    tool_wav L = Tone(440, 44100, 4.0, 12000);
    tool_wav R = L;
    std::fill(R.Samples.begin(), R.Samples.begin() + 88200, 0);
    audiopkg_package P;
    P.Cold.push_back(StereoStream(L, R));
    P.Descriptors = {Single(2, 0)};
    P.Identifiers = {{"STEREO", 0}};
    Write("SFX_stereo.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_stereo.audiopkg"), 1);
    const s64 At = Now();
    const voice_id Id = g_AudioMgr.Play("STEREO");
    ASSERT_NE(Id, 0u);
    Pump(4.4);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Id));
    for(s32 i = 0; i < AUDIO_MAX_STREAMS; i++)
        EXPECT_EQ(g_AudioStreamMgr.GetStream(i)->Type, (s32)STREAM_FREE) << i;
    Stop();
    const s64 On = Onset(At, 6000);
    ASSERT_GE(On, 0);
    ExpectSteady(On + Frames(0.01), On + Frames(1.95), 12000, 440);
    ExpectSteady(On + Frames(2.05), On + Frames(3.98), 24000, 440);
    EXPECT_NEAR((double)(LastSound(On, -1, 6000) - On) / OUT_RATE, 4.0, 0.02);
}

TEST_F(audio_stream_play, PcmStreamsPlayAsPcmAndAFailedReadEndsTheSound)
{
    audiopkg_package P;
    P.Cold.push_back(Sound(Tone(1000, 22050, 2.0), false)); // 16-bit PCM
    P.Descriptors = {Single(2, 0)};
    P.Identifiers = {{"PCM_STREAM", 0}};
    Write("SFX_pcm.audiopkg", P);
    audiopkg_package Q;
    Q.Cold.push_back(Sound(Tone(500, 44100, 5.0), true));
    Q.Descriptors = {Single(2, 0)};
    Q.Identifiers = {{"CUT_STREAM", 0}};
    Write("SFX_cut.audiopkg", Q);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_pcm.audiopkg"), 1);
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_cut.audiopkg"), 1);
    // The file loses everything after the first read's worth of the second
    // sound: the second read fails.
    const audio_sample* pCut = g_AudioMgr.FindPackage("SFX_cut.audiopkg")->GetColdSample(0);
    ASSERT_NE(pCut, nullptr);
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Dir.File("SFX_cut.audiopkg"));
    Bytes.resize(pCut->FileOffset + 40000);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("SFX_cut.audiopkg"), Bytes));

    const s64 PcmAt = Now();
    ASSERT_NE(g_AudioMgr.Play("PCM_STREAM"), 0u);
    Pump(2.3);
    const s64 CutAt = Now();
    const voice_id Cut = g_AudioMgr.Play("CUT_STREAM");
    ASSERT_NE(Cut, 0u);
    Pump(2.2);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Cut));
    Stop();

    const s64 a = Onset(PcmAt, 8000);
    ASSERT_GE(a, 0);
    const s64 aEnd = LastSound(a, CutAt, 8000);
    EXPECT_NEAR((double)(aEnd - a) / OUT_RATE, 2.0, 0.02);
    ExpectSteady(a + Frames(0.01), aEnd - Frames(0.01), 16000, 1000);

    // Only the 65,536 samples of the intact read play; nothing stale follows.
    const s64 b = Onset(CutAt, 8000);
    ASSERT_GE(b, 0);
    const s64 bEnd = LastSound(b, -1, 2000);
    EXPECT_NEAR((double)(bEnd - b) / OUT_RATE, 65536.0 / 44100.0, 0.02);
    ExpectSteady(b + Frames(0.01), bEnd - Frames(0.01), 16000, 500);
}

TEST_F(audio_stream_play, TheEighthStreamIsRefused)
{
    audiopkg_package P;
    P.Cold.push_back(Sound(Tone(700, 44100, 3.0, 2000), true));
    P.Descriptors = {Single(2, 0)};
    P.Identifiers = {{"STREAM", 0}};
    Write("SFX_many.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_many.audiopkg"), 1);
    debug_capture Capture;
    std::vector<voice_id> Ids;
    for(s32 i = 0; i < 8; i++)
    {
        Ids.push_back(g_AudioMgr.Play("STREAM"));
        ASSERT_NE(Ids.back(), 0u);
    }
    Pump(0.3);
    for(s32 i = 0; i < 7; i++)
        EXPECT_TRUE(g_AudioMgr.IsPlaying(Ids[i])) << i;
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Ids[7]));
    EXPECT_TRUE(Capture.Contains("AcquireStream: Failed to acquire a stream for 'STREAM'!!!!\n")) << Capture.Get();
    Stop();
    // Seven streams of 2,000 add up to 14,000.
    const s64 On = Onset(0, 10000);
    ASSERT_GE(On, 0);
    EXPECT_NEAR(Measure(On + Frames(0.05), Frames(0.1)).Peak, 14000, 600);
}
