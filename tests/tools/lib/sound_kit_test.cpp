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
    for (int k = SOUNDKIT_EFFORT; k <= SOUNDKIT_INHALE; k++)
    {
        if ((k >= SOUNDKIT_WIND_BIRDS && k <= SOUNDKIT_DRIP_COVER) || k == SOUNDKIT_BREEZE_LOOP)
            continue; // the ambience's long passes and loops, heard through the levels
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

// The kinds keep their places in a fight: an interface tick well under a
// blow (a lock-on is no louder than the hit that follows it), a pickup's
// chime under a hit (a shower of them stays in its place), a step softer
// than a blow, a dragon's fire as loud as one (it roars over the music, not
// under it as the rain does); a cry, a roar, a swing and a four-second
// breath drawn in are sounds of their length.
TEST(sound_kit, KindsKeepTheirLevelsAndLengths)
{
    // How loud a sound is heard: its loudest 50 ms.
    const auto Rms = [](soundkit_kind Kind) {
        const std::vector<int16_t> Pcm = soundkit_Render(Kind);
        const size_t n = SOUNDKIT_RATE / 20;
        double Best = 0.0;
        for (size_t i = 0; i + n <= Pcm.size(); i += n / 4)
            Best = std::max(Best, soundkit_Measure(std::vector<int16_t>(Pcm.begin() + i, Pcm.begin() + i + n)).Rms);
        return Best;
    };
    const double Hit = Rms(SOUNDKIT_HIT_FLESH);
    EXPECT_LT(Rms(SOUNDKIT_BLIP), 0.5 * Hit);
    EXPECT_LT(Rms(SOUNDKIT_CHIME), 0.8 * Hit);
    EXPECT_LT(Rms(SOUNDKIT_STEP), 0.8 * Hit);
    EXPECT_GT(Rms(SOUNDKIT_FIRE_LOOP), 0.8 * Hit);
    EXPECT_GT(Rms(SOUNDKIT_FIRE_LOOP), 5.0 * Rms(SOUNDKIT_RAIN_LOOP));
    const struct
    {
        soundkit_kind Kind;
        double Shortest, Longest; // seconds
    } Lengths[] = {{SOUNDKIT_YELP, 0.2, 0.6}, {SOUNDKIT_ROAR, 0.8, 2.0}, {SOUNDKIT_SWOOSH, 0.15, 0.5},
                   {SOUNDKIT_STEP, 0.05, 0.25}, {SOUNDKIT_SNORT, 0.3, 1.0}, {SOUNDKIT_INHALE, 3.8, 4.2}};
    for (const auto& L : Lengths)
    {
        SCOPED_TRACE(L.Kind);
        const double d = soundkit_Measure(soundkit_Render(L.Kind)).Seconds;
        EXPECT_GE(d, L.Shortest);
        EXPECT_LE(d, L.Longest);
    }
}

// A line babbled without a speech synthesiser lasts as long as its words
// take to say, stops at its subtitle's time mark, and sounds at its
// speaker's pitch: its strongest low partial is the voice's fundamental.
TEST(sound_kit, BabbleTakesItsWordsTimeAndItsSpeakersPitch)
{
    const std::vector<int16_t> Short = soundkit_Babble("I will find it.");
    const std::vector<int16_t> Long = soundkit_Babble("Ah, a traveller. Our smith has lost his hammer. Will you find it?");
    const double s = soundkit_Measure(Short).Seconds, l = soundkit_Measure(Long).Seconds;
    EXPECT_GT(s, 0.6);
    EXPECT_LT(s, 2.0);
    EXPECT_GT(l, 2.5 * s);
    EXPECT_LT(l, 8.0);
    EXPECT_EQ(soundkit_Babble("I will find it.<2>"), Short);
    EXPECT_LT(soundkit_Measure(Short).Peak, 32767);
    // The fundamental: of 100 to 300 Hz, the strongest at 150 Hz times the pitch.
    const auto Strongest = [](const std::vector<int16_t>& Pcm) {
        double Best = 0.0, BestHz = 0.0;
        for (double Hz = 100.0; Hz <= 300.0; Hz += 5.0)
        {
            const double c = 2.0 * std::cos(2.0 * 3.14159265358979 * Hz / SOUNDKIT_RATE);
            double s1 = 0.0, s2 = 0.0;
            for (int16_t v : Pcm)
            {
                const double s0 = v + c * s1 - s2;
                s2 = s1, s1 = s0;
            }
            const double Power = s1 * s1 + s2 * s2 - c * s1 * s2;
            if (Power > Best)
                Best = Power, BestHz = Hz;
        }
        return BestHz;
    };
    EXPECT_NEAR(Strongest(Long), 150.0, 6.0);
    EXPECT_NEAR(Strongest(soundkit_Babble("I will find it.", 1.4f)), 210.0, 8.0);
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
