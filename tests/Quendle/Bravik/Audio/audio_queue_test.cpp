// Gapless queueing and click-free changes through the whole audio system,
// recorded by the manual rig (every frame made by the test): a voice queued
// behind another starts on the frame after the other's last, a released
// voice lets its queued voice in at once, and volume changes and releases
// ramp instead of stepping the output.
#include "audio_manual_rig.h"

#include "tool_wav.h"

namespace
{
using audio_test::manual_rig;

// A stereo tone of whole periods on each side (so it repeats without a seam).
tool_wav queuetest_Stereo(f64 LeftHz, f64 RightHz, f64 Seconds, f64 Amplitude)
{
    tool_wav w;
    w.Channels = 2;
    w.Rate = 44100;
    const size_t n = (size_t)std::llround(Seconds * 44100.0);
    for(size_t i = 0; i < n; i++)
    {
        w.Samples.push_back((int16_t)std::lround(Amplitude * std::sin(2.0 * M_PI * LeftHz * (f64)i / 44100.0)));
        w.Samples.push_back((int16_t)std::lround(Amplitude * std::sin(2.0 * M_PI * RightHz * (f64)i / 44100.0)));
    }
    return w;
}

class audio_queue : public manual_rig
{
protected:
    tool_wav First = queuetest_Stereo(440.0, 660.0, 0.5, 9000.0);
    tool_wav Second = queuetest_Stereo(550.0, 330.0, 0.5, 9000.0);

    void Load()
    {
        audiopkg_package P;
        for(const tool_wav* w : {&First, &Second})
        {
            audiopkg_sound s;
            std::string Error;
            ASSERT_TRUE(audiopkg_MakeSound(*w, false, 1, s, Error)) << Error;
            P.Hot.push_back(s);
        }
        for(int i = 0; i < 2; i++)
        {
            audiopkg_descriptor d;
            audiopkg_element e;
            e.Index = i;
            d.Entries.push_back(e);
            P.Descriptors.push_back(d);
        }
        P.Identifiers = {{"FIRST", 0}, {"SECOND", 1}};
        Write("MUSIC_queue.audiopkg", P);
        Start();
        ASSERT_EQ(g_AudioMgr.LoadPackage("MUSIC_queue.audiopkg"), 1);
    }

    // The first frame at or after From where the recording starts a copy of w.
    s64 Find(const tool_wav& w, s64 From) const
    {
        for(s64 a = From; a + 64 < Now(); a++)
        {
            bool bSame = true;
            for(s64 i = 0; i < 64 && bSame; i++)
                bSame = Left[(size_t)(a + i)] == w.Samples[(size_t)i * 2] &&
                        Right[(size_t)(a + i)] == w.Samples[(size_t)i * 2 + 1];
            if(bSame)
                return a;
        }
        return -1;
    }

    // Frames of w the recording holds unchanged from At on (from w's frame Skip).
    s64 Matching(const tool_wav& w, s64 At, s64 Skip = 0) const
    {
        const s64 n = (s64)w.Samples.size() / 2;
        for(s64 i = Skip; i < n; i++)
            if(At + i >= Now() || Left[(size_t)(At + i)] != w.Samples[(size_t)i * 2] ||
               Right[(size_t)(At + i)] != w.Samples[(size_t)i * 2 + 1])
                return i;
        return n;
    }
};

// The second sound follows the first with not a frame between, on both
// sides, and the voice of the first is gone afterwards.
TEST_F(audio_queue, QueuedVoiceFollowsOnTheNextFrame)
{
    Load();
    Run(0.1);
    const voice_id A = g_AudioMgr.Play("FIRST");
    const voice_id B = g_AudioMgr.Play("SECOND", 0);
    ASSERT_NE(A, 0u);
    ASSERT_NE(B, 0u);
    ASSERT_TRUE(g_AudioMgr.QueueAfter(A, B));
    Run(1.3);
    EXPECT_FALSE(g_AudioMgr.IsValidVoiceId(A));
    const s64 a = Find(First, 0);
    ASSERT_GE(a, 0);
    EXPECT_EQ(Matching(First, a), (s64)First.Samples.size() / 2);
    const s64 b = a + (s64)First.Samples.size() / 2;
    EXPECT_EQ(Matching(Second, b), (s64)Second.Samples.size() / 2) << "the second does not start on the next frame";
}

// A voice queued behind one that is released starts at once, and the
// released one fades out: no gap and no step at the change.
TEST_F(audio_queue, ReleasedVoiceLetsTheQueuedOneInWithoutAClick)
{
    Load();
    Run(0.1);
    const voice_id A = g_AudioMgr.Play("FIRST");
    ASSERT_NE(A, 0u);
    voice_id B = 0;
    s64 Cut = -1;
    s32 Step = 0;
    Run(0.6, [&](f32) {
        Step++;
        if(Step == 3)
        {
            B = g_AudioMgr.Play("SECOND", 0);
            g_AudioMgr.QueueAfter(A, B);
        }
        if(Step == 8)
        {
            Cut = Now();
            g_AudioMgr.Release(A, 0.05f);
            g_AudioMgr.Start(B);
        }
    });
    ASSERT_GE(Cut, 0);
    const s64 a = Find(First, 0);
    ASSERT_GE(a, 0);
    // The tones' own largest step between neighbouring samples.
    const s32 Own = std::max(LargestStep(Left, a, Cut), LargestStep(Right, a, Cut));
    EXPECT_LE(std::max(LargestStep(Left, Cut, Now()), LargestStep(Right, Cut, Now())), 2 * Own);
    EXPECT_LT(LongestSilence(a, Now()), Frames(0.001));
    // Once the fade-out is over the recording is the second sound alone, as
    // started within a millisecond of the release.
    s64 b = -1;
    for(s64 s = Cut; s <= Cut + Frames(0.001) && b < 0; s++)
        if(Matching(Second, s, MIX_RAMP_FRAMES) >= Frames(0.2))
            b = s;
    EXPECT_GE(b, 0) << "the queued voice starts at the release";
}

// A volume set on a playing voice reaches the output as a 5 ms ramp.
TEST_F(audio_queue, VolumeChangeOfAPlayingVoiceRamps)
{
    Load();
    Run(0.1);
    const voice_id A = g_AudioMgr.Play("FIRST");
    ASSERT_NE(A, 0u);
    s32 Step = 0;
    s64 Change = -1;
    Run(0.4, [&](f32) {
        if(++Step == 6)
        {
            Change = Now();
            g_AudioMgr.SetVolume(A, 0.1f);
        }
    });
    ASSERT_GE(Change, 0);
    const s64 a = Find(First, 0);
    ASSERT_GE(a, 0);
    const s32 Own = LargestStep(Left, a, Change);
    EXPECT_LE(LargestStep(Left, Change, Now()), Own);
    // Afterwards a tenth of the level.
    s32 Peak = 0;
    for(s64 i = Change + Frames(0.05); i < Change + Frames(0.1); i++)
        Peak = std::max(Peak, std::abs((s32)Left[(size_t)i]));
    EXPECT_NEAR(Peak, 900, 30);
}
} // namespace
