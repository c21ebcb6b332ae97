// Test rig for recordings that follow the test's steps exactly: the whole
// audio system runs on a mixer without a device and without its periodic
// thread (audio_mgr::SetManualClock). Each logic step calls the test's step,
// then audio_mgr::Update, then makes the step's sound in slices of at most
// 10 ms, each after one periodic pass, as the thread and the sound card
// would. The recording is exactly what the disk driver would have written;
// nothing depends on how busy the machine is. Packages are written with the
// package writer into a scratch folder that is the I/O root.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "audiopkg_writer.h"
#include "test_support.h"

namespace audio_test
{
class manual_rig : public ::testing::Test
{
protected:
    dumkin_test::temp_dir Dir;
    std::vector<int16_t> Left;  // the recording so far, left channel
    std::vector<int16_t> Right; // and right
    bool bStarted = false;
    f64 Owed = 0.0; // frames of sound the steps so far asked for and not yet made

    static constexpr f64 RATE = 44100.0;
    static constexpr s32 SLICE = 441; // 10 ms: the periodic thread's interval

    void SetUp() override
    {
        g_IoMgr.Init();
        g_IoMgr.SetDeviceRoot(Dir.Path().c_str());
    }

    void TearDown() override
    {
        Stop();
        g_IoMgr.Kill();
    }

    void Write(const char* pName, audiopkg_package& P)
    {
        std::string Error;
        ASSERT_TRUE(audiopkg_Write(Dir.File(pName).c_str(), P, Error)) << Error;
    }

    void Start()
    {
        g_AudioMgr.SetManualClock(1);
        ASSERT_EQ(g_AudioMgr.Init(7274496), 1);
        g_AudioMgr.SetSpeakerConfig(-90, 90, 0, 0, 2);
        ASSERT_TRUE(mix_IsOpen());
        bStarted = true;
    }

    void Stop()
    {
        if(!bStarted)
            return;
        bStarted = false;
        g_AudioMgr.Kill();
        g_AudioMgr.SetManualClock(0);
        mix_SetManualOutput(0);
    }

    // Makes Frames of sound in slices of at most 10 ms, each after a periodic pass.
    void Mix(s64 Frames)
    {
        std::vector<s16> Out;
        while(Frames > 0)
        {
            const s32 n = (s32)std::min<s64>(Frames, SLICE);
            g_AudioMgr.RunPeriodic();
            Out.resize((size_t)n * 2);
            mix_Render(Out.data(), n);
            for(s32 f = 0; f < n; f++)
            {
                Left.push_back(Out[(size_t)f * 2]);
                Right.push_back(Out[(size_t)f * 2 + 1]);
            }
            Frames -= n;
        }
    }

    // Runs Seconds of game in logic steps of Step: OnStep(dt), the audio
    // update, then that step's sound.
    void Run(f64 Seconds, const std::function<void(f32)>& OnStep = nullptr, f64 Step = 1.0 / 30.0)
    {
        const s64 Steps = (s64)std::llround(Seconds / Step);
        for(s64 i = 0; i < Steps; i++)
        {
            if(OnStep)
                OnStep((f32)Step);
            g_AudioMgr.Update((f32)Step);
            Owed += Step * RATE;
            const s64 n = (s64)Owed;
            Owed -= (f64)n;
            Mix(n);
        }
    }

    // The frame the recording has reached ("now").
    s64 Now() const { return (s64)Left.size(); }
    static s64 Frames(f64 Seconds) { return (s64)std::llround(Seconds * RATE); }

    // The largest step between neighbouring samples of a channel in [From, To).
    static s32 LargestStep(const std::vector<int16_t>& Channel, s64 From, s64 To)
    {
        s32 Largest = 0;
        From = std::max<s64>(From, 1);
        To = std::min<s64>(To, (s64)Channel.size());
        for(s64 i = From; i < To; i++)
            Largest = std::max(Largest, std::abs((s32)Channel[(size_t)i] - (s32)Channel[(size_t)i - 1]));
        return Largest;
    }

    // The longest run of exact silence (both channels 0) in [From, To), in frames.
    s64 LongestSilence(s64 From, s64 To) const
    {
        s64 Longest = 0, Run = 0;
        To = std::min<s64>(To, Now());
        for(s64 i = std::max<s64>(From, 0); i < To; i++)
        {
            Run = (Left[(size_t)i] == 0 && Right[(size_t)i] == 0) ? Run + 1 : 0;
            Longest = std::max(Longest, Run);
        }
        return Longest;
    }

    // The dominant frequency of a channel over [From, From + Count): the
    // strongest of the candidate frequencies (Goertzel), or 0 when every one
    // is weaker than MinLevel (RMS of that tone).
    static f64 Dominant(const std::vector<int16_t>& Channel, s64 From, s64 Count, const std::vector<f64>& Candidates,
                        f64 MinLevel = 200.0)
    {
        f64 Best = 0.0, BestLevel = MinLevel;
        if(From < 0 || From + Count > (s64)Channel.size() || Count < 2)
            return 0.0;
        for(f64 Hz : Candidates)
        {
            const f64 w = 2.0 * M_PI * Hz / RATE;
            const f64 k = 2.0 * std::cos(w);
            f64 s1 = 0.0, s2 = 0.0;
            for(s64 i = 0; i < Count; i++)
            {
                const f64 s0 = (f64)Channel[(size_t)(From + i)] + k * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const f64 Power = s1 * s1 + s2 * s2 - k * s1 * s2;
            const f64 Level = std::sqrt(std::max(Power, 0.0)) * std::sqrt(2.0) / (f64)Count;
            if(Level > BestLevel)
            {
                BestLevel = Level;
                Best = Hz;
            }
        }
        return Best;
    }
};
} // namespace audio_test
