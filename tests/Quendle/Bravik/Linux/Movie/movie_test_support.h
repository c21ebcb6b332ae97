// Small movies for the movie tests, written at test time by the ffmpeg
// program (mpeg4 pictures, 16-bit PCM sine tracks, AVI container named
// *.bik), and the measures the tests take of pictures and sound.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "q_types.h"

struct movtest_spec
{
    s32 Width = 64;
    s32 Height = 48;
    s32 Fps = 10;
    f32 Seconds = 1.0f;
    std::vector<s32> ToneHz; // one audio track per tone, in this order
    bool bOgg = false;       // theora + vorbis in Ogg (no frame count in the file) instead of AVI
    bool bStereo = false;    // one stereo track instead: the first tone left, the second right
};

inline std::string& movtest_DirName()
{
    static std::string s_Dir;
    return s_Dir;
}

// A folder of its own for this test process, removed when the process ends.
inline const std::string& movtest_Dir()
{
    std::string& Dir = movtest_DirName();
    if (Dir.empty())
    {
        char Template[] = "/tmp/dumkin_movies_XXXXXX";
        if (const char* p = mkdtemp(Template))
        {
            Dir = p;
            std::atexit([] {
                std::error_code Error;
                std::filesystem::remove_all(movtest_DirName(), Error);
            });
        }
    }
    return Dir;
}

// The first half of the movie is red with a blue bottom-right quarter, the
// second half all green, so the tests can tell frames and orientation apart.
inline bool movtest_Make(const std::string& Path, const movtest_spec& S)
{
    char Video[512];
    std::snprintf(Video, sizeof(Video),
                  "color=c=red:s=%dx%d:r=%d:d=%g,"
                  "drawbox=x=%d:y=%d:w=%d:h=%d:c=blue:t=fill,"
                  "drawbox=x=0:y=0:w=%d:h=%d:c=green:t=fill:enable=gte(t\\,%g)",
                  S.Width, S.Height, S.Fps, (double)S.Seconds, S.Width / 2, S.Height / 2, S.Width - S.Width / 2,
                  S.Height - S.Height / 2, S.Width, S.Height, (double)S.Seconds * 0.5);
    std::string Cmd = "ffmpeg -nostdin -v error -y -f lavfi -i '";
    Cmd += Video;
    Cmd += "'";
    if (S.bStereo && S.ToneHz.size() == 2)
    {
        // The sine source's level: 1/8 of full scale.
        Cmd += " -f lavfi -i 'aevalsrc=0.125*sin(2*PI*" + std::to_string(S.ToneHz[0]) + "*t)|0.125*sin(2*PI*" +
               std::to_string(S.ToneHz[1]) + "*t):s=44100:d=" + std::to_string(S.Seconds) + "'";
        Cmd += " -map 0:v -map 1:a";
    }
    else
    {
        for (s32 Hz : S.ToneHz)
            Cmd += " -f lavfi -i 'sine=frequency=" + std::to_string(Hz) +
                   ":sample_rate=44100:duration=" + std::to_string(S.Seconds) + "'";
        Cmd += " -map 0:v";
        for (size_t i = 0; i < S.ToneHz.size(); i++)
            Cmd += " -map " + std::to_string(i + 1) + ":a";
    }
    if (S.bOgg)
        Cmd += " -c:v libtheora -q:v 8 -c:a libvorbis -f ogg '" + Path + "'";
    else
        Cmd += " -c:v mpeg4 -q:v 2 -c:a pcm_s16le -f avi '" + Path + "'";
    return std::system(Cmd.c_str()) == 0;
}

inline void movtest_WriteBytes(const std::string& Path, const std::vector<u8>& Bytes)
{
    FILE* f = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!Bytes.empty())
        std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
}

// Frequency from the rising zero crossings, level as RMS.
struct movtest_tone
{
    f64 Hz;
    f64 Rms;
};

inline movtest_tone movtest_Measure(const std::vector<s16>& Mono, s32 Rate)
{
    movtest_tone T = {0.0, 0.0};
    if (Mono.size() < 2)
        return T;
    s32 First = -1;
    s32 Last = -1;
    s32 Rises = 0;
    f64 Sum = 0.0;
    for (size_t i = 0; i < Mono.size(); i++)
    {
        Sum += (f64)Mono[i] * Mono[i];
        if (i > 0 && Mono[i - 1] < 0 && Mono[i] >= 0)
        {
            if (First < 0)
                First = (s32)i;
            else
                Rises++;
            Last = (s32)i;
        }
    }
    T.Rms = std::sqrt(Sum / (f64)Mono.size());
    if (Rises > 0)
        T.Hz = (f64)Rises * Rate / (f64)(Last - First);
    return T;
}

// Peak 1/8 of full scale (the sine source's default): RMS = 4096 / sqrt(2).
constexpr f64 MOVTEST_SINE_RMS = 32767.0 / 8.0 / 1.41421356;

inline s32 movtest_Channel(u32 Argb, s32 Shift)
{
    return (s32)((Argb >> Shift) & 0xFF);
}

// Red, green or blue by the dominant channel of 0xAARRGGBB ('?' when mixed).
inline char movtest_Hue(u32 Argb)
{
    const s32 r = movtest_Channel(Argb, 16), g = movtest_Channel(Argb, 8), b = movtest_Channel(Argb, 0);
    if (r > 150 && g < 90 && b < 90)
        return 'R';
    if (g > 90 && r < 90 && b < 90)
        return 'G';
    if (b > 150 && r < 90 && g < 90)
        return 'B';
    return '?';
}
