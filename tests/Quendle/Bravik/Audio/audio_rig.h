// Test rig for the audio manager: packages built with the package writer in
// a scratch folder, the whole audio system run on the manual clock (the test
// makes every frame of the recording, so the timeline is the test's own
// however busy the machine), and analysis of the recorded channels (left by
// default).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio_manual_rig.h"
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

// The manual rig (every frame made by the test, in 10 ms logic steps), with
// the measures these tests take of the recording's left channel by default.
class rig : public manual_rig
{
protected:
    // Runs the game for Seconds: an audio update every 10 ms, then that
    // step's sound.
    void Pump(double Seconds) { Run(Seconds, nullptr, 0.01); }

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
};
} // namespace audio_test
