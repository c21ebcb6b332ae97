// The audio system end to end: packages built with the package writer are
// played through the audio manager, voices, channels, streams and the mixer,
// and the mixed output recorded by the SDL disk driver is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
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
        // Two updates and a hardware service later, well within 0.1 s.
        EXPECT_LT(At - Played[i], Frames(0.1));
        const window w = Measure(At + Frames(0.05), Frames(r.Seconds - 0.1));
        EXPECT_NEAR(w.Hz, r.Hz, r.Hz * 0.01);
        EXPECT_NEAR(w.Peak, r.Peak, r.Peak * 0.04);
        const s64 NextStart = i + 1 < std::size(Rows) ? Played[i + 1] : (s64)Left.size();
        const s64 End = LastSound(At, NextStart, r.Peak / 2);
        EXPECT_NEAR((double)(End - At) / OUT_RATE, r.Seconds, 0.01);
    }
}
