// Test rig for the audio manager: packages built with the package writer in
// a scratch folder, the whole audio system started over the SDL "disk" driver
// (which records every mixed frame to a file), a main loop that pumps
// audio_mgr::Update, and analysis of the recorded channels (left by default).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "audiopkg_writer.h"
#include "q_threads.h"
#include "q_time.h"
#include "test_support.h"
#include "tool_wav.h"

namespace audio_test
{
const double OUT_RATE = 44100.0;

// A sine tone of Seconds at Rate.
inline tool_wav Tone(double Hz, int Rate, double Seconds, double Amplitude = 16000.0)
{
    tool_wav w;
    w.Channels = 1;
    w.Rate = Rate;
    const size_t n = (size_t)(Seconds * Rate + 0.5);
    w.Samples.resize(n);
    for(size_t i = 0; i < n; i++)
        w.Samples[i] = (int16_t)std::lround(Amplitude * std::sin(2.0 * M_PI * Hz * (double)i / Rate));
    return w;
}

inline audiopkg_sound Sound(const tool_wav& w, bool bAdpcm, int32_t Loop = 0)
{
    audiopkg_sound s;
    std::string Error;
    EXPECT_TRUE(audiopkg_MakeSound(w, bAdpcm, 1, s, Error)) << Error;
    for(audiopkg_sample& r : s.Records)
        r.Loop = Loop;
    return s;
}

inline audiopkg_element Element(int Kind, int Index)
{
    audiopkg_element e;
    e.Kind = Kind;
    e.Index = Index;
    return e;
}

inline audiopkg_descriptor Single(int Kind, int Index)
{
    audiopkg_descriptor d;
    d.Kind = 0;
    d.Entries.push_back(Element(Kind, Index));
    return d;
}

// Stereo streamed data: the region of the first record alternates 36,864
// bytes of each channel (one half of each ring per read).
inline audiopkg_sound StereoStream(const tool_wav& Left, const tool_wav& Right)
{
    audiopkg_sound L = Sound(Left, true);
    audiopkg_sound R = Sound(Right, true);
    std::vector<uint8_t> Region;
    const std::vector<uint8_t>& a = L.Records[0].Data;
    const std::vector<uint8_t>& b = R.Records[0].Data;
    for(size_t at = 0; at < a.size(); at += 36864)
    {
        const size_t n = std::min<size_t>(36864, a.size() - at);
        Region.insert(Region.end(), a.begin() + at, a.begin() + at + n);
        Region.insert(Region.end(), b.begin() + at, b.begin() + at + n);
    }
    L.Records[0].Data = Region;
    L.Records.push_back(R.Records[0]);
    return L;
}

struct window
{
    double Rms = 0.0;
    int Peak = 0;
    double Hz = 0.0; // from the rising zero crossings
};

class rig : public ::testing::Test
{
protected:
    dumkin_test::temp_dir Dir;
    std::vector<int16_t> Left;  // recorded left channel after Stop()
    std::vector<int16_t> Right; // recorded right channel after Stop()
    bool bStopped = false;

    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Dir.File("mix.raw").c_str(), 1);
        g_IoMgr.Init();
        g_IoMgr.SetDeviceRoot(Dir.Path().c_str());
    }

    void TearDown() override
    {
        if(!bStopped)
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
        ASSERT_EQ(g_AudioMgr.Init(7274496), 1);
        g_AudioMgr.SetSpeakerConfig(-90, 90, 0, 0, 2);
        ASSERT_TRUE(mix_IsOpen());
    }

    // Runs the main loop for Seconds of mixed sound: audio updates about
    // every 10 ms, stepped by what the mixer made since the last ones (in
    // steps of at most 50 ms, as logic steps are). The game's audio clock then
    // keeps to the recording however a loaded machine starves the mixer's
    // thread or this one. Without a mixer the wall clock stands in.
    void Pump(double Seconds)
    {
        const bool bMixer = mix_IsOpen() != 0;
        const f32 WallEnd = q_GetTimeSec() + (f32)Seconds * (bMixer ? 20.0f : 1.0f) + (bMixer ? 5.0f : 0.0f);
        const s64 End = Now() + Frames(Seconds);
        f32 LastWall = q_GetTimeSec();
        s64 Last = Now();
        for(;;)
        {
            q_DelayThread(10);
            const f32 Wall = q_GetTimeSec();
            const s64 Mixed = Now();
            f32 Step = bMixer ? (f32)((double)(Mixed - Last) / OUT_RATE) : Wall - LastWall;
            do
            {
                g_AudioMgr.Update(std::min(Step, 0.05f));
                Step -= 0.05f;
            } while(Step > 0.0f);
            Last = Mixed;
            LastWall = Wall;
            if((bMixer && Mixed >= End) || Wall >= WallEnd)
                break;
        }
    }

    // Frames mixed so far: the recording's position of "now".
    static s64 Now() { return mix_GetFramesRendered(); }

    void Stop()
    {
        bStopped = true;
        g_AudioMgr.Kill();
        std::vector<unsigned char> Raw = dumkin_test::ReadFileBytes(Dir.File("mix.raw"));
        Left.resize(Raw.size() / 4);
        Right.resize(Raw.size() / 4);
        for(size_t i = 0; i < Left.size(); i++)
        {
            Left[i] = (int16_t)(uint16_t)(Raw[i * 4] | (Raw[i * 4 + 1] << 8));
            Right[i] = (int16_t)(uint16_t)(Raw[i * 4 + 2] | (Raw[i * 4 + 3] << 8));
        }
    }

    // First frame at or after From whose level passes Threshold; -1 none.
    s64 Onset(s64 From, int Threshold = 2000) const
    {
        for(s64 i = From < 0 ? 0 : From; i < (s64)Left.size(); i++)
            if(std::abs(Left[(size_t)i]) >= Threshold)
                return i;
        return -1;
    }

    // Last frame in From .. To (exclusive, -1: the end) whose level passes
    // Threshold; -1 none.
    s64 LastSound(s64 From, s64 To = -1, int Threshold = 2000) const
    {
        s64 Last = -1;
        if(To < 0 || To > (s64)Left.size())
            To = (s64)Left.size();
        for(s64 i = From < 0 ? 0 : From; i < To; i++)
            if(std::abs(Left[(size_t)i]) >= Threshold)
                Last = i;
        return Last;
    }

    window Measure(s64 From, s64 Frames) const { return Measure(Left, From, Frames); }

    static window Measure(const std::vector<int16_t>& Channel, s64 From, s64 Frames)
    {
        const std::vector<int16_t>& Left = Channel;
        window w;
        if(From < 0 || From + Frames > (s64)Left.size() || Frames <= 1)
            return w;
        double Sum = 0.0;
        int Crossings = 0;
        s64 First = -1;
        s64 LastCross = -1;
        for(s64 i = From; i < From + Frames; i++)
        {
            const int x = Left[(size_t)i];
            Sum += (double)x * x;
            w.Peak = std::max(w.Peak, std::abs(x));
            if(i > From && Left[(size_t)i - 1] < 0 && x >= 0)
            {
                if(First < 0)
                    First = i;
                else
                    Crossings++;
                LastCross = i;
            }
        }
        w.Rms = std::sqrt(Sum / (double)Frames);
        if(Crossings > 0)
            w.Hz = Crossings * OUT_RATE / (double)(LastCross - First);
        return w;
    }

    static s64 Frames(double Seconds) { return (s64)(Seconds * OUT_RATE); }
};
} // namespace audio_test
