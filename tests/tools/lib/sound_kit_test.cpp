// The sound kit: every kind of sound is audible, short, at its level and the
// same each time; loops run on from their end into their start without a
// jump; a package holds one descriptor per name, shares a rendering between
// names that ask for the same sound, marks loops and decodes back close to
// what was rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound_kit.h"

namespace
{
struct soundkit_stats
{
    double Seconds = 0.0;
    int Peak = 0;
    double Rms = 0.0;
    int LargestStep = 0; // between neighbouring samples
};

soundkit_stats soundkit_Measure(const std::vector<int16_t>& Pcm)
{
    soundkit_stats S;
    S.Seconds = static_cast<double>(Pcm.size()) / SOUNDKIT_RATE;
    double Sum = 0.0;
    for (size_t i = 0; i < Pcm.size(); i++)
    {
        S.Peak = std::max(S.Peak, std::abs(static_cast<int>(Pcm[i])));
        Sum += static_cast<double>(Pcm[i]) * Pcm[i];
        if (i > 0)
            S.LargestStep = std::max(S.LargestStep, std::abs(Pcm[i] - Pcm[i - 1]));
    }
    S.Rms = Pcm.empty() ? 0.0 : std::sqrt(Sum / static_cast<double>(Pcm.size()));
    return S;
}
} // namespace

TEST(sound_kit, EveryKindIsAudibleShortAndRepeatable)
{
    for (int k = SOUNDKIT_EFFORT; k <= SOUNDKIT_SHIMMER_OFF; k++)
    {
        const soundkit_kind Kind = static_cast<soundkit_kind>(k);
        SCOPED_TRACE(k);
        const std::vector<int16_t> Pcm = soundkit_Render(Kind, 1.0f, 7);
        const soundkit_stats S = soundkit_Measure(Pcm);
        EXPECT_GT(S.Seconds, 0.05);
        EXPECT_LT(S.Seconds, 5.0);
        // Scaled to its peak: loud enough to hear, never clipped.
        EXPECT_GT(S.Peak, 2000);
        EXPECT_LT(S.Peak, 32767);
        EXPECT_GT(S.Rms, 0.03 * S.Peak) << "a click, not a sound";
        EXPECT_EQ(Pcm, soundkit_Render(Kind, 1.0f, 7));
        if (soundkit_IsLoop(Kind))
        {
            EXPECT_EQ(Pcm.size() % 64, 0u) << "a loop is whole ADPCM blocks";
            EXPECT_LE(std::abs(Pcm.front() - Pcm.back()), S.LargestStep) << "the loop jumps at its seam";
        }
    }
    // Pitch moves the sound: a higher chime is not the same chime.
    EXPECT_NE(soundkit_Render(SOUNDKIT_CHIME, 1.0f), soundkit_Render(SOUNDKIT_CHIME, 1.5f));
}

TEST(sound_kit, PackagesShareRenderingsAndMarkLoops)
{
    audiopkg_package P;
    std::string Error;
    ASSERT_TRUE(soundkit_Package({{"Hit", SOUNDKIT_HIT_FLESH},
                                  {"HitToo", SOUNDKIT_HIT_FLESH},
                                  {"HitHigh", SOUNDKIT_HIT_FLESH, 1.5f, 0.5f},
                                  {"Rain", SOUNDKIT_RAIN_LOOP}},
                                 P, Error))
        << Error;
    ASSERT_EQ(P.Identifiers.size(), 4u);
    ASSERT_EQ(P.Descriptors.size(), 4u);
    ASSERT_EQ(P.Hot.size(), 3u);
    EXPECT_EQ(P.Descriptors[0].Entries[0].Index, P.Descriptors[1].Entries[0].Index);
    EXPECT_EQ(P.Descriptors[0].Params.Flags, 0) << "full volume needs no parameter";
    EXPECT_EQ(P.Descriptors[2].Params.Flags, 1u << 2) << "the quieter one carries its volume";
    const audiopkg_sample& Hit = P.Hot[static_cast<size_t>(P.Descriptors[0].Entries[0].Index)].Records[0];
    const audiopkg_sample& Rain = P.Hot[static_cast<size_t>(P.Descriptors[3].Entries[0].Index)].Records[0];
    EXPECT_EQ(Hit.Loop, 0);
    EXPECT_EQ(Rain.Loop, 1);
    // ADPCM comes back close to the rendering.
    std::vector<int16_t> Decoded;
    ASSERT_TRUE(audiopkg_DecodeSample(Hit.Format, Hit.Data.data(), static_cast<uint32_t>(Hit.Data.size()),
                                      Hit.NSamples, Decoded));
    const std::vector<int16_t> Rendered = soundkit_Render(SOUNDKIT_HIT_FLESH, 1.0f, 1);
    ASSERT_EQ(Decoded.size(), Rendered.size());
    double Err = 0.0, Sig = 0.0;
    for (size_t i = 0; i < Decoded.size(); i++)
    {
        Err += std::pow(static_cast<double>(Decoded[i]) - Rendered[i], 2.0);
        Sig += std::pow(static_cast<double>(Rendered[i]), 2.0);
    }
    EXPECT_LT(Err, 0.05 * Sig);
    // A nameless sound is refused.
    EXPECT_FALSE(soundkit_Package({{"", SOUNDKIT_BLIP}}, P, Error));
}
