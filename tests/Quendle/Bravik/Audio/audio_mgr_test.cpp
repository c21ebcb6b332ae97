// The audio system end to end: packages built with the package writer are
// played through the audio manager, voices, channels, streams and the mixer,
// and the mixed output, made frame by frame by the test's manual clock, is
// measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"
#include "Quendle/Bravik/Audio/audio_dispatcher.h"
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
    // The start is asked; the hardware service takes it up at its next pass.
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
    Pump(0.2);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(E));
}

struct audio_stream_play : rig
{
    // Every 50 ms window from From to To holds Peak and Hz (of the left
    // channel unless another is given; a Peak of 0 asks for silence).
    void ExpectSteady(s64 From, s64 To, int Peak, double Hz, const std::vector<int16_t>* pChannel = nullptr)
    {
        s32 Bad = 0;
        for(s64 t = From; t + Frames(0.05) <= To; t += Frames(0.05))
        {
            const window w = Measure(pChannel ? *pChannel : Left, t, Frames(0.05));
            const bool bWrong = Peak == 0 ? w.Peak > 0
                                          : (std::abs(w.Peak - Peak) > Peak * 0.06 || std::fabs(w.Hz - Hz) > Hz * 0.02);
            if(bWrong)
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
    // Left: the tone throughout; right: silent for 2 s, then the same tone.
    // The two channels of the stream reach the two sides of the output.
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
    ExpectSteady(On + Frames(0.01), On + Frames(3.98), 12000, 440);
    ExpectSteady(On + Frames(0.01), On + Frames(1.95), 0, 0.0, &Right);
    ExpectSteady(On + Frames(2.05), On + Frames(3.98), 12000, 440, &Right);
    EXPECT_NEAR((double)(LastSound(On, -1, 6000) - On) / OUT_RATE, 4.0, 0.02);
}

TEST_F(audio_stream_play, PcmStreamsPlayAsPcmAndAFailedReadEndsTheSound)
{
    audiopkg_package P;
    P.Cold.push_back(Sound(Tone(1000, 22050, 4.0), false)); // 16-bit PCM: two reads of a half each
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
    Pump(4.3);
    const s64 CutAt = Now();
    const voice_id Cut = g_AudioMgr.Play("CUT_STREAM");
    ASSERT_NE(Cut, 0u);
    Pump(2.2);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Cut));
    Stop();

    const s64 a = Onset(PcmAt, 8000);
    ASSERT_GE(a, 0);
    const s64 aEnd = LastSound(a, CutAt, 8000);
    EXPECT_NEAR((double)(aEnd - a) / OUT_RATE, 4.0, 0.02);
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
    // A constant level of 2,000: a stream starts once its first read is in,
    // so the seven may start some mixer blocks apart, and tones would then
    // add out of phase; levels add up whenever each starts.
    tool_wav Level;
    Level.Channels = 1;
    Level.Rate = 44100;
    Level.Samples.assign(3 * 44100, 2000);
    audiopkg_package P;
    P.Cold.push_back(Sound(Level, true));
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
    // Every frame mixed from here on holds the seven.
    const s64 AllPlaying = Now();
    Pump(0.3);
    Stop();
    // Seven streams of 2,000 add up to 14,000 (an eighth would make 16,000).
    const window w = Measure(AllPlaying + Frames(0.05), Frames(0.2));
    EXPECT_NEAR(w.Peak, 14000, 600);
    EXPECT_NEAR(w.Rms, 14000, 600);
}

TEST(audio_mgr_tables, SpeakerGainsRolloffAndAttenuation)
{
    audio_mgr& m = g_AudioMgr;
    m.SetSpeakerConfig(-90, 90, 0, 0, 2);
    const f32 h = 0.70710678f;
    struct gain_row
    {
        const char* Name;
        const f32* pGains;
        f32 First, Second;
    };
    const gain_row Gains[] = {
        {"pan -1", m.GetPanGains(-1.0f), 1.0f, 0.0f},  {"pan 0", m.GetPanGains(0.0f), h, h},
        {"pan 1", m.GetPanGains(1.0f), 0.0f, 1.0f},    {"pan 7 is held at 1", m.GetPanGains(7.0f), 0.0f, 1.0f},
        {"left, 270 degrees", m.GetSpeakerGains(270), 1.0f, 0.0f},
        {"front, 0 degrees", m.GetSpeakerGains(0), h, h},
        {"right, 90 degrees", m.GetSpeakerGains(90), 0.0f, 1.0f},
        {"behind, 180 degrees", m.GetSpeakerGains(180), h, h},
        {"no direction", m.GetSpeakerGains(AUDIO_NONDIRECTIONAL), h, h},
    };
    for(const gain_row& r : Gains)
    {
        SCOPED_TRACE(r.Name);
        EXPECT_NEAR(r.pGains[0], r.First, 1e-6);
        EXPECT_NEAR(r.pGains[1], r.Second, 1e-6);
        EXPECT_EQ(r.pGains[2], 0.0f);
    }

    struct rolloff_row
    {
        s32 Curve;
        f32 u, Value;
    };
    const rolloff_row Curves[] = {{0, 0.5f, 0.5f},        {1, 0.5f, 0.25f},   {2, 0.5f, 0.70710678f},
                                  {1, 0.0625f, 0.8828125f}, {0, -1.0f, 1.0f},  {2, 1.0f, 0.0f},
                                  {2, 0.9375f, 0.17677669f}, {5, 0.5f, 0.70710678f}};
    for(const rolloff_row& r : Curves)
    {
        SCOPED_TRACE(r.u);
        EXPECT_NEAR(audio_mgr::EvalRolloff(r.Curve, r.u), r.Value, 1e-6);
    }

    matrix4 Listener;
    Listener.Identity();
    m.SetListener(Listener, 100.0f, 2500.0f);
    struct attenuation_row
    {
        const char* Name;
        vector3 Position;
        f32 Near, Far, Value;
    };
    const attenuation_row Rows[] = {
        {"inside near", vector3(0, 0, 50), 1, 1, 1.0f},
        {"at near", vector3(0, 100, 0), 1, 1, 1.0f},
        {"half way", vector3(0, 0, 1300), 1, 1, 0.5f},
        {"at far", vector3(2500, 0, 0), 1, 1, 0.0f},
        {"beyond far", vector3(0, 0, -3000), 1, 1, 0.0f},
        {"far scaled by two", vector3(0, 0, 2550), 1, 2, 0.5f},
        {"far within near + 1", vector3(0, 0, 100.5f), 1, 0.0404f, 1.0f},
    };
    for(const attenuation_row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        EXPECT_NEAR(m.GetAttenuation(r.Near, r.Far, 0, r.Position), r.Value, 1e-5);
    }
}

TEST_F(audio_play, ThreeDimensionalVoicesAttenuateWithDistance)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 0.5), false));
    P.Descriptors = {Single(0, 0), mgrtest_With(Single(0, 0), PARAM_VOLUME_VARIANCE, 0.1)};
    P.Identifiers = {{"BOOM", 0}, {"VARIED", 1}};
    Write("SFX_3d.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_3d.audiopkg"), 1);
    matrix4 Listener;
    Listener.Identity();
    g_AudioMgr.SetListener(Listener, 100.0f, 2500.0f);

    // A volume variance in a 2D descriptor makes the voice unpannable; its
    // element's level varies by up to a tenth.
    const voice_id Varied = g_AudioMgr.Play("VARIED", 0);
    ASSERT_NE(Varied, 0u);
    EXPECT_FALSE(g_AudioMgr.SetPan(Varied, 0.5f));
    const audio_voice* pVaried = g_AudioMgr.ResolveVoiceId(Varied);
    EXPECT_GE(pVaried->Elements.pNext->VolumeRandom, 0.9f);
    EXPECT_LE(pVaried->Elements.pNext->VolumeRandom, 1.1f);
    g_AudioMgr.Release(Varied);
    const voice_id Varied3d = g_AudioMgr.Play3D("VARIED", vector3(0, 0, 0), 0);
    EXPECT_TRUE(g_AudioMgr.SetPan(Varied3d, 0.5f));
    g_AudioMgr.Release(Varied3d);

    EXPECT_EQ(g_AudioMgr.Play3DIfAudible("BOOM", vector3(0, 0, 2500)), 0u);
    EXPECT_EQ(g_AudioMgr.GetLastError(), (s32)AUDIO_ERROR_INAUDIBLE);
    EXPECT_EQ(g_AudioMgr.Play3DIfAudible("BOOM", vector3(0, 0, 2400)), 0u); // 0.042
    const voice_id Quiet = g_AudioMgr.Play3D("BOOM", vector3(0, 0, 2500), 0); // plain Play3D does not test
    EXPECT_NE(Quiet, 0u);
    g_AudioMgr.Release(Quiet);

    const s64 At = Now();
    const voice_id Id = g_AudioMgr.Play3DIfAudible("BOOM", vector3(1300, 0, 0));
    ASSERT_NE(Id, 0u);
    vector3 Where;
    EXPECT_TRUE(g_AudioMgr.GetPosition(Id, Where));
    EXPECT_EQ(Where.x, 1300.0f);
    EXPECT_TRUE(g_AudioMgr.SetPan(Id, 0.5f)); // 3D voices are pannable
    Pump(0.7);
    const voice_id Flat = g_AudioMgr.Play("BOOM");
    EXPECT_FALSE(g_AudioMgr.SetPosition(Flat, vector3(0, 0, 0)));
    EXPECT_FALSE(g_AudioMgr.SetFalloff(Flat, 2.0f, 2.0f));
    Pump(0.1);
    Stop();
    const s64 On = Onset(At, 3000);
    ASSERT_GE(On, 0);
    EXPECT_NEAR(Measure(On + Frames(0.05), Frames(0.3)).Peak, 8000, 320);
}

// A 3-D voice is heard from its side: past the pan-far distance only from
// the speaker of its bearing (the listener's view x runs to the left), inside
// the pan-near distance from both alike, in between turning toward its side.
TEST_F(audio_play, ThreeDimensionalVoicesAreHeardFromTheirSide)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 0.5), false));
    P.Descriptors = {Single(0, 0)};
    P.Identifiers = {{"BOOM", 0}};
    P.PanNearBase = 0.5f; // 50 cm with the listener's near distance of 100
    P.PanFarBase = 0.2f;  // 5 m with its far distance of 2,500
    Write("SFX_side.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_side.audiopkg"), 1);
    matrix4 Listener;
    Listener.Identity();
    g_AudioMgr.SetListener(Listener, 100.0f, 2500.0f);
    struct side_row
    {
        const char* pName;
        vector3 Position;
        f32 LowLeft, HighLeft; // the left channel's level over the right's
    };
    const side_row Rows[] = {
        {"to the left, past the pan-far distance", vector3(1000, 0, 0), 20.0f, 1e9f},
        {"to the right, past it", vector3(-1000, 0, 0), 0.0f, 0.05f},
        {"straight ahead", vector3(0, 0, 1000), 0.98f, 1.02f},
        {"to the left, within the pan-near distance", vector3(40, 0, 0), 0.98f, 1.02f},
        {"to the right, half way between", vector3(-275, 0, 0), 0.1f, 0.6f},
    };
    for(const side_row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const s64 At = Now();
        ASSERT_NE(g_AudioMgr.Play3D("BOOM", r.Position), 0u);
        Pump(0.6);
        const s64 From = At + Frames(0.15), Length = Frames(0.2);
        const double L = Measure(Left, From, Length).Rms, R = Measure(Right, From, Length).Rms;
        ASSERT_GT(L + R, 1000.0);
        const double Ratio = L / std::max(R, 1e-3);
        EXPECT_GE(Ratio, r.LowLeft) << "left " << L << ", right " << R;
        EXPECT_LE(Ratio, r.HighLeft) << "left " << L << ", right " << R;
    }
    Stop();
}

TEST_F(audio_play, PauseResumeReleaseTimeAndPlayTime)
{
    audiopkg_package P;
    audiopkg_sound Tone2s = Sound(Tone(440, 22050, 2.0), false);
    Tone2s.Records[0].bAmplitude = true;
    Tone2s.Records[0].Amplitude.assign(60, 255);
    Tone2s.Records[0].bMarkers = true;
    Tone2s.Records[0].Markers = {100, 2000, 30000};
    P.Hot.push_back(Tone2s);
    P.Hot.push_back(Sound(Tone(500, 22050, 0.25), false, 1));
    P.Descriptors = {Single(0, 0), Single(0, 1)};
    P.Identifiers = {{"LONG", 0}, {"LOOP", 1}};
    Write("SFX_pause.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_pause.audiopkg"), 1);

    const s64 At = Now();
    const voice_id Id = g_AudioMgr.Play("LONG");
    ASSERT_NE(Id, 0u);
    EXPECT_TRUE(g_AudioMgr.HasLipSync(Id));
    const u8* pMarkers = nullptr;
    EXPECT_EQ(g_AudioMgr.GetMarkers(Id, &pMarkers), 3);
    ASSERT_NE(pMarkers, nullptr);
    EXPECT_EQ(pMarkers[4] | (pMarkers[5] << 8), 2000);
    EXPECT_EQ(g_AudioMgr.GetLipSyncLevel(Id), 0.0f); // not running yet
    Pump(0.5);
    EXPECT_EQ(g_AudioMgr.GetLipSyncLevel(Id), 2.0f);
    EXPECT_TRUE(g_AudioMgr.Pause(Id));
    Pump(0.5);
    const f32 Held = g_AudioMgr.GetCurrentPlayTime(Id);
    EXPECT_NEAR(Held, 0.5f, 0.1f);
    Pump(0.1);
    EXPECT_EQ(g_AudioMgr.GetCurrentPlayTime(Id), Held); // paused: the place holds
    EXPECT_FALSE(g_AudioMgr.IsPlaying(Id));
    const s64 ResumedAt = Now();
    EXPECT_TRUE(g_AudioMgr.Resume(Id));
    Pump(1.8);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Id));

    // A release time ends a looping sound after that many seconds of play.
    const s64 LoopAt = Now();
    const voice_id L = g_AudioMgr.Play("LOOP");
    ASSERT_NE(L, 0u);
    EXPECT_TRUE(g_AudioMgr.SetReleaseTime(L, 0.6f));
    Pump(1.0);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(L));
    Stop();

    const s64 On = Onset(At, 8000);
    ASSERT_GE(On, 0);
    const s64 PauseEnd = LastSound(On, ResumedAt, 8000);
    const s64 Back = Onset(ResumedAt, 8000);
    ASSERT_GE(Back, 0);
    // Two seconds of sound in all, split by the pause.
    const double Before = (double)(PauseEnd - On) / OUT_RATE;
    const double After = (double)(LastSound(Back, LoopAt, 8000) - Back) / OUT_RATE;
    EXPECT_NEAR(Before + After, 2.0, 0.03);
    EXPECT_GT((double)(Back - PauseEnd) / OUT_RATE, 0.5);
    const s64 l = Onset(LoopAt, 8000);
    ASSERT_GE(l, 0);
    EXPECT_NEAR((double)(LastSound(l, -1, 8000) - l) / OUT_RATE, 0.6, 0.03);
}

TEST_F(audio_play, QueuedVoiceStartsWhenTheFirstEnds)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 0.3), false));
    P.Hot.push_back(Sound(Tone(880, 22050, 0.3), false));
    P.Descriptors = {Single(0, 0), Single(0, 1)};
    P.Identifiers = {{"FIRST", 0}, {"SECOND", 1}};
    Write("SFX_queue.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_queue.audiopkg"), 1);
    const s64 At = Now();
    const voice_id A = g_AudioMgr.Play("FIRST");
    const voice_id B = g_AudioMgr.Play("SECOND", 0);
    ASSERT_NE(A, 0u);
    ASSERT_NE(B, 0u);
    EXPECT_TRUE(g_AudioMgr.QueueAfter(A, B));
    EXPECT_FALSE(g_AudioMgr.QueueAfter(0, B));
    Pump(1.0);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(B)); // it played and ended
    Stop();
    const s64 a = Onset(At, 8000);
    ASSERT_GE(a, 0);
    const s64 aEnd = a + Frames(0.3);
    const s64 b = Onset(aEnd + Frames(0.01), 8000);
    ASSERT_GE(b, 0);
    EXPECT_LT((double)(b - aEnd) / OUT_RATE, 0.06);
    EXPECT_NEAR(Measure(b + Frames(0.05), Frames(0.2)).Hz, 880, 9);
}

TEST_F(audio_play, StereoPairEndsTogetherAndReleaseAllFreesEverything)
{
    audiopkg_package P;
    tool_wav Wide = Tone(440, 22050, 0.6, 8000);
    Wide.Channels = 2;
    Wide.Samples.clear();
    for(int16_t x : Tone(440, 22050, 0.6, 8000).Samples)
    {
        Wide.Samples.push_back(x);
        Wide.Samples.push_back(x);
    }
    audiopkg_sound Pair = Sound(Wide, false);
    ASSERT_EQ(Pair.Records.size(), 2u);
    // The left record is half as long: when it ends its partner goes too.
    Pair.Records[0].NSamples /= 2;
    Pair.Records[0].Data.resize(Pair.Records[0].NSamples * 2);
    P.Hot.push_back(Pair);
    P.Hot.push_back(Sound(Tone(300, 22050, 0.25, 100), false, 1));
    audiopkg_descriptor Two;
    Two.Kind = 1;
    Two.Entries = {Element(0, 1), Element(0, 1)};
    P.Descriptors = {Single(0, 0), Two};
    P.Identifiers = {{"FILLER", 1}, {"PAIR", 0}};
    Write("SFX_pair.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_pair.audiopkg"), 1);

    const s64 At = Now();
    const voice_id Id = g_AudioMgr.Play("PAIR");
    ASSERT_NE(Id, 0u);
    Pump(0.8);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Id));

    // Fill every channel: 32 voices of two elements each.
    const s64 FillAt = Now();
    std::vector<voice_id> Fillers;
    for(s32 i = 0; i < 32; i++)
    {
        Fillers.push_back(g_AudioMgr.Play("FILLER"));
        ASSERT_NE(Fillers.back(), 0u);
    }
    Pump(0.1);
    EXPECT_EQ(g_AudioChannelMgr.GetUsedCount(), 64);
    g_AudioMgr.ReleaseAll();
    EXPECT_EQ(g_AudioVoiceMgr.GetUsedCount(), 0);
    EXPECT_EQ(g_AudioChannelMgr.GetUsedCount(), 0);
    Stop();
    const s64 On = Onset(At, 6000);
    ASSERT_GE(On, 0);
    // Each record reaches its own side at its own level (panned -1 and +1);
    // everything stops with the left.
    EXPECT_NEAR(Measure(On + Frames(0.05), Frames(0.2)).Peak, 8000, 320);
    EXPECT_NEAR(Measure(Right, On + Frames(0.05), Frames(0.2)).Peak, 8000, 320);
    EXPECT_NEAR((double)(LastSound(On, FillAt, 4000) - On) / OUT_RATE, 0.3, 0.03);
}

// A 2D voice panned while it plays: the sides follow the engine's pan table
// (hard left, then half right: the left side at 0.5 / 0.866 of the level).
TEST_F(audio_play, PannedVoiceReachesEachSideByItsGains)
{
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(500, 22050, 0.25), false, 1));
    P.Descriptors.push_back(Single(0, 0));
    P.Identifiers = {{"LOOP", 0}};
    Write("SFX_pan.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_pan.audiopkg"), 1);

    const s64 At = Now();
    const voice_id Id = g_AudioMgr.Play("LOOP");
    ASSERT_NE(Id, 0u);
    Pump(0.4);
    const s64 LeftAt = Now();
    ASSERT_TRUE(g_AudioMgr.SetPan(Id, -1.0f));
    Pump(0.4);
    const s64 HalfAt = Now();
    ASSERT_TRUE(g_AudioMgr.SetPan(Id, 0.5f));
    Pump(0.4);
    g_AudioMgr.ReleaseAll();
    Stop();

    const s64 On = Onset(At, 8000);
    ASSERT_GE(On, 0);
    // Centred: both sides at the buffer's level, as before panning existed.
    EXPECT_NEAR(Measure(On + Frames(0.05), Frames(0.2)).Peak, 16000, 640);
    EXPECT_NEAR(Measure(Right, On + Frames(0.05), Frames(0.2)).Peak, 16000, 640);
    // Hard left: the right side is silent (the change lands within 50 ms).
    EXPECT_NEAR(Measure(LeftAt + Frames(0.1), Frames(0.2)).Peak, 16000, 640);
    EXPECT_EQ(Measure(Right, LeftAt + Frames(0.1), Frames(0.2)).Peak, 0);
    // Half right: table entry 135 of 180 holds 0.5 and 0.866.
    EXPECT_NEAR(Measure(HalfAt + Frames(0.1), Frames(0.2)).Peak, 16000 * 0.5 / 0.866, 400);
    EXPECT_NEAR(Measure(Right, HalfAt + Frames(0.1), Frames(0.2)).Peak, 16000, 640);
}

TEST(audio_hardware_pan, SpeakerGainsBecomeTheMixersSideGains)
{
    const f32 Half = 0.70710678f;
    struct row
    {
        const char* pName;
        f32 Gains[4];
        s32 Speakers;
        f32 Left, Right;
    };
    const row Rows[] = {
        {"centred", {Half, Half, 0, 0}, 2, 1.0f, 1.0f},
        {"hard left", {1, 0, 0, 0}, 2, 1.0f, 0.0f},
        {"hard right", {0, 1, 0, 0}, 2, 0.0f, 1.0f},
        {"half right", {0.5f, 0.8660254f, 0, 0}, 2, 0.57735f, 1.0f},
        {"rear only: centred", {0, 0, 1, 0}, 4, 1.0f, 1.0f},
        {"one speaker: centred", {1, 0, 0, 0}, 1, 1.0f, 1.0f},
        {"not a number: silent side", {NAN, 1, 0, 0}, 2, 0.0f, 1.0f},
        {"negative and huge", {-1, 1e30f, 0, 0}, 2, 0.0f, 1.0f},
    };
    for(const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        f32 L = -1, Rt = -1;
        audio_GainsToPan(R.Gains, R.Speakers, &L, &Rt);
        EXPECT_NEAR(L, R.Left, 1e-4f);
        EXPECT_NEAR(Rt, R.Right, 1e-4f);
    }
}

TEST_F(audio_play, PackageQueriesAndTheMergedTable)
{
    audiopkg_package A;
    A.Hot.push_back(Sound(Tone(440, 22050, 0.1), false));
    A.Descriptors = {Single(0, 0), mgrtest_With(Single(0, 0), PARAM_VOLUME, 0.25)};
    A.Identifiers = {{"ALPHA", 0}, {"GAMMA", 1}};
    A.bMusic = true;
    A.MusicName = "THEME";
    A.MusicTracks = {{1, "INTRO"}, {2, "LOOP"}};
    audiopkg_package B = A;
    B.bMusic = false;
    B.Identifiers = {{"BETA", 0}, {"DELTA", 1}};
    std::string Long(127, 'Z');
    B.Identifiers.push_back({Long, 0});
    Write("SFX_a.audiopkg", A);
    Write("SFX_b.audiopkg", B);
    Start();
    qarray<qstring> Names;
    EXPECT_EQ(g_AudioMgr.GetPackageIdentifiers("SFX_b.audiopkg", Names), 1); // loaded for the call
    EXPECT_EQ(Names.GetCount(), 3);
    EXPECT_EQ(g_AudioMgr.FindPackage("SFX_b.audiopkg"), nullptr);
    EXPECT_EQ(g_AudioMgr.GetPackageIdentifiers("SFX_none.audiopkg", Names), 0);
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_a.audiopkg"), 1);
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_b.audiopkg"), 1);
    EXPECT_EQ(g_AudioMgr.LoadPackage("SFX_none.audiopkg"), 0);
    const char* Expected[] = {"ALPHA", "BETA", "DELTA", "GAMMA", Long.c_str()};
    ASSERT_EQ(g_AudioMgr.GetIdentifierCount(), 5);
    for(s32 i = 0; i < 5; i++)
        EXPECT_STREQ(g_AudioMgr.GetMergedIdentifier(i)->pName, Expected[i]);
    // Names are cut to 127 characters and looked up in upper case.
    std::string Longer(200, 'z');
    EXPECT_NE(g_AudioMgr.FindIdentifier(Longer.c_str(), nullptr, nullptr, nullptr), nullptr);
    audio_params Params;
    ASSERT_TRUE(g_AudioMgr.GetDescriptorParams("delta", Params));
    EXPECT_NEAR(Params.Volume, 0.25f, 1e-4);
    EXPECT_EQ(g_AudioMgr.GetDescriptorPriority("ALPHA"), 128);
    EXPECT_EQ(g_AudioMgr.GetDescriptorPriority("NOPE"), 0);
    EXPECT_NEAR(g_AudioMgr.GetIdentifierLength("alpha"), 0.1f, 1e-4);
    const u8* pFirst = nullptr;
    EXPECT_EQ(g_AudioMgr.GetPackageMusicEntries("SFX_a.audiopkg", &pFirst), 2);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_STREQ((const char*)pFirst + 33, "LOOP");
    EXPECT_STREQ((const char*)g_AudioMgr.GetPackageMusicData("SFX_a.audiopkg"), "THEME");
    EXPECT_EQ(g_AudioMgr.GetPackageMusicEntries("SFX_b.audiopkg", &pFirst), 0);
    EXPECT_EQ(pFirst, nullptr);

    const voice_id Id = g_AudioMgr.Play("BETA", 0);
    ASSERT_NE(Id, 0u);
    EXPECT_TRUE(g_AudioMgr.IsWaitingToStart(Id));
    EXPECT_EQ(g_AudioMgr.UnloadPackage("SFX_b.audiopkg"), 1); // frees the voices that play from it
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(Id));
    EXPECT_EQ(g_AudioMgr.UnloadPackage("SFX_b.audiopkg"), 0);
    EXPECT_EQ(g_AudioMgr.GetIdentifierCount(), 2);

    // A package is found and unloaded by the whole name it was loaded by, also
    // past 127 characters (a data folder deep in the tree); a name that
    // differs only there is another package.
    const std::string Deep = "SFX_" + std::string(150, 'd') + ".audiopkg";
    Write(Deep.c_str(), B);
    ASSERT_EQ(g_AudioMgr.LoadPackage(Deep.c_str()), 1);
    EXPECT_STREQ(g_AudioMgr.FindPackage(Deep.c_str())->GetName(), Deep.c_str());
    std::string Other = Deep;
    Other[140] = 'e';
    EXPECT_EQ(g_AudioMgr.FindPackage(Other.c_str()), nullptr);
    EXPECT_EQ(g_AudioMgr.UnloadPackage(Deep.c_str()), 1);
    EXPECT_EQ(g_AudioMgr.GetIdentifierCount(), 2);
    g_AudioMgr.SetEnabled(0);
    EXPECT_EQ(g_AudioMgr.Play("ALPHA"), 0u);
    g_AudioMgr.SetEnabled(1);
}

TEST_F(audio_stream_play, StreamsAreAskedForOneAndAHalfSecondsAhead)
{
    audiopkg_package P;
    P.Cold.push_back(Sound(Tone(700, 44100, 0.5), true));
    audiopkg_descriptor Later;
    Later.Kind = 1;
    Later.Entries = {Element(2, 0)};
    Later.Entries[0].Delay = 1311; // 2.0005 s
    P.Descriptors = {Later};
    P.Identifiers = {{"LATER", 0}};
    Write("SFX_later.audiopkg", P);
    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_later.audiopkg"), 1);
    const voice_id Id = g_AudioMgr.Play("LATER");
    ASSERT_NE(Id, 0u);
    audio_voice* v = g_AudioMgr.ResolveVoiceId(Id);
    audio_element* e = v->Elements.pNext;
    g_AudioMgr.Update(0.1f); // running, run time 0
    for(s32 i = 0; i < 4; i++)
        g_AudioMgr.Update(0.1f);
    EXPECT_EQ(e->State, (s32)ELEMENT_NEEDS_STREAM); // run time 0.4 s: 1.6 s to go
    g_AudioMgr.Update(0.11f); // checked before the step: still 0.4 s
    EXPECT_EQ(e->State, (s32)ELEMENT_NEEDS_STREAM);
    g_AudioMgr.Update(0.01f); // 0.51 s: within 1.5 s of the 2.0005 s delay
    EXPECT_NE(e->State, (s32)ELEMENT_NEEDS_STREAM);
    ASSERT_NE(e->pChannel, nullptr);
    EXPECT_NE(e->pChannel->pStream, nullptr);
    EXPECT_EQ(e->pChannel->Priority, 255);
}

TEST(audio_mgr_device, WithoutADeviceVoicesExistButNothingPlays)
{
    dumkin_test::temp_dir Dir;
    const char* pWas = getenv("SDL_AUDIODRIVER");
    const std::string Was = pWas ? pWas : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    audiopkg_package P;
    P.Hot.push_back(Sound(Tone(440, 22050, 0.2), false));
    P.Descriptors = {Single(0, 0)};
    P.Identifiers = {{"TONE", 0}};
    std::string Error;
    ASSERT_TRUE(audiopkg_Write(Dir.File("SFX_quiet.audiopkg").c_str(), P, Error)) << Error;
    debug_capture Capture;
    ASSERT_EQ(g_AudioMgr.Init(7274496), 1);
    EXPECT_TRUE(Capture.Contains("Failed to create DirectSound, ")) << Capture.Get();
    EXPECT_FALSE(g_AudioHardware.HasDevice());
    EXPECT_EQ(g_AudioHardware.ChannelCount(), 0);
    ASSERT_EQ(g_AudioMgr.LoadPackage(Dir.File("SFX_quiet.audiopkg").c_str()), 1);
    const voice_id Id = g_AudioMgr.Play("TONE");
    EXPECT_NE(Id, 0u);
    g_AudioMgr.Update(0.1f);
    g_AudioMgr.Update(0.1f);
    EXPECT_TRUE(g_AudioMgr.IsStarting(Id)); // the update does nothing without a device
    EXPECT_EQ(g_AudioMgr.GetAudioClock(), 0.0f);
    g_AudioMgr.Kill();
    if(pWas)
        setenv("SDL_AUDIODRIVER", Was.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST(audio_dispatcher_test, RequestsAreListedByPriorityAndServedOnAWake)
{
    g_AudioDispatcher.Init();
    // The dispatcher keeps them listed after the test: they outlive it.
    static audio_request a;
    static audio_request b;
    static audio_request c;
    a.Priority = 1;
    b.Priority = 0;
    c.Priority = 1;
    g_AudioDispatcher.Submit(&a); // the list was empty: the dispatcher wakes and takes it
    // However long a loaded machine keeps the dispatcher's thread waiting
    // (up to 20 s): the wait ends as soon as it has taken the request.
    for(s32 i = 0; i < 20000 && a.State != audio_request::IN_PROGRESS; i++)
        q_DelayThread(1);
    EXPECT_EQ(a.State, audio_request::IN_PROGRESS);
    g_AudioDispatcher.Submit(&c);
    g_AudioDispatcher.Submit(&b); // before every request of a greater priority
    EXPECT_EQ(g_AudioDispatcher.GetListedCount(), 3);
    EXPECT_EQ(b.State, audio_request::PENDING);
    EXPECT_EQ(b.pNext, &a);
    EXPECT_EQ(a.pNext, &c);
    EXPECT_EQ(c.Sequence, a.Sequence + 1);
    EXPECT_EQ(b.Sequence, a.Sequence + 2);
}

namespace
{
std::vector<s16>* s_pSteppedOut = nullptr;
void mgrtest_CollectStepped(const s16* pFrames, s32 Count)
{
    s_pSteppedOut->insert(s_pSteppedOut->end(), pFrames, pFrames + (size_t)Count * 2);
}
} // namespace

// A recorded run's stepped output: the updates alone make the sound, exactly
// what the manual rig makes for the same steps (a streamed voice, whose reads
// the steps wait for), and the voice ends on the same step both times.
TEST_F(audio_stream_play, SteppedOutputFollowsTheUpdatesAlone)
{
    audiopkg_package P;
    P.Cold.push_back(Sound(Tone(700, 44100, 2.0), true));
    P.Hot.push_back(Sound(Tone(300, 22050, 0.3), false));
    P.Descriptors = {Single(2, 0), Single(0, 0)};
    P.Identifiers = {{"STREAM", 0}, {"TONE", 1}};
    Write("SFX_stepped.audiopkg", P);
    const f32 Step = 1.0f / 30.0f;
    const s32 Steps = 75;
    // Each run: the stream at step 0, the tone at step 10; the step at which
    // the stream is seen ended.
    auto Script = [&](s32 i, voice_id& Stream) {
        if (i == 0)
            Stream = g_AudioMgr.Play("STREAM");
        if (i == 10)
        {
            EXPECT_NE(g_AudioMgr.Play("TONE"), 0u);
        }
    };

    Start();
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_stepped.audiopkg"), 1);
    voice_id Stream = 0;
    s32 EndedByRig = -1;
    s32 i = 0;
    Run(Steps * Step, [&](f32) {
        Script(i, Stream);
        if(EndedByRig < 0 && i > 0 && !g_AudioMgr.IsPlaying(Stream))
            EndedByRig = i;
        i++;
    }, Step);
    Stop();

    std::vector<s16> Out;
    s_pSteppedOut = &Out;
    g_AudioMgr.SetSteppedOutput(1, mgrtest_CollectStepped);
    ASSERT_EQ(g_AudioMgr.Init(7274496), 1);
    g_AudioMgr.SetSpeakerConfig(-90, 90, 0, 0, 2);
    EXPECT_TRUE(g_AudioMgr.IsSteppedOutput());
    ASSERT_EQ(g_AudioMgr.LoadPackage("SFX_stepped.audiopkg"), 1);
    Stream = 0;
    s32 EndedStepped = -1;
    for(i = 0; i < Steps; i++)
    {
        Script(i, Stream);
        if(EndedStepped < 0 && i > 0 && !g_AudioMgr.IsPlaying(Stream))
            EndedStepped = i;
        g_AudioMgr.Update(Step);
    }
    EXPECT_EQ(mix_GetFramesRendered(), (s64)Out.size() / 2);
    // The release at Kill waits twice 15 ms, which the stepped output makes
    // (1,323 frames) instead of sleeping.
    const size_t Made = Out.size();
    g_AudioMgr.Kill();
    EXPECT_EQ(Out.size() - Made, (size_t)1323 * 2);
    Out.resize(Made);
    g_AudioMgr.SetSteppedOutput(0, nullptr);
    mix_SetManualOutput(0);
    s_pSteppedOut = nullptr;

    EXPECT_GT(EndedByRig, 55); // the 2 s stream ends after step 60
    EXPECT_EQ(EndedStepped, EndedByRig);
    ASSERT_EQ(Out.size(), Left.size() * 2);
    s64 Differ = 0;
    for(size_t f = 0; f < Left.size(); f++)
        Differ += Out[f * 2] != Left[f] || Out[f * 2 + 1] != Right[f];
    EXPECT_EQ(Differ, 0);
    EXPECT_GT(Measure(Left, Frames(0.5), Frames(0.5)).Peak, 8000); // the sound is there
}
