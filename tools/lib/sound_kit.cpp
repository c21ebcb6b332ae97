// The sound kit (see sound_kit.h): every sound is built in floats from a few
// parts (a saw or sine voice shaped by formant filters, filtered noise,
// decaying partials, envelopes), scaled to its peak and written as 16-bit PCM.
#include "sound_kit.h"

#include "tool_wav.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

namespace
{
constexpr float SK_PI = 3.14159265f;
constexpr float SK_DT = 1.0f / static_cast<float>(SOUNDKIT_RATE);

// White noise from a small linear congruential generator, -1 to 1.
struct sk_noise
{
    uint32_t s;
    explicit sk_noise(uint32_t Seed) : s(Seed * 2654435761u + 12345u) {}
    float Next()
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
};

// One-pole low-pass.
struct sk_lowpass
{
    float y = 0.0f;
    float Step(float x, float Hz)
    {
        const float a = 1.0f - std::exp(-2.0f * SK_PI * Hz * SK_DT);
        y += a * (x - y);
        return y;
    }
};

// A band-pass biquad (constant peak gain) whose centre may move every sample.
struct sk_bandpass
{
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    float Step(float x, float Hz, float Q)
    {
        Hz = std::clamp(Hz, 20.0f, 0.45f * static_cast<float>(SOUNDKIT_RATE));
        const float w = 2.0f * SK_PI * Hz * SK_DT;
        const float alpha = std::sin(w) / (2.0f * Q);
        const float a0 = 1.0f + alpha;
        const float y = (alpha * x - alpha * x2 + 2.0f * std::cos(w) * y1 - (1.0f - alpha) * y2) / a0;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

float sk_Decay(float t, float Rate) { return t < 0.0f ? 0.0f : std::exp(-t * Rate); }
// 0 before A, rising to 1 at the end of the attack, then falling away.
float sk_Env(float t, float Attack, float Rate) { return t < Attack ? t / Attack : sk_Decay(t - Attack, Rate); }
float sk_Bell(float t, float d) { return (t <= 0.0f || t >= d) ? 0.0f : std::pow(std::sin(SK_PI * t / d), 2.0f); }

// A voiced sound: a saw at the moving pitch F0(t), through three formants,
// with a little breath, under the envelope Env(t).
template <class F0, class Env>
void sk_Voice(std::vector<float>& Out, float d, const float (&Formants)[3], F0 Pitch, Env Envelope, float Rough,
              uint32_t Seed)
{
    sk_noise N(Seed);
    sk_lowpass Jitter;
    sk_bandpass B[3];
    float Phase = 0.0f;
    const size_t n = static_cast<size_t>(d * SOUNDKIT_RATE);
    Out.assign(n, 0.0f);
    for (size_t i = 0; i < n; i++)
    {
        const float t = static_cast<float>(i) * SK_DT;
        const float Wobble = Jitter.Step(N.Next(), 30.0f);
        Phase += Pitch(t) * (1.0f + Rough * 0.6f * Wobble) * SK_DT;
        Phase -= std::floor(Phase);
        const float Saw = 2.0f * Phase - 1.0f;
        const float Src = Saw * (1.0f - Rough * 0.5f * (1.0f + Wobble)) + 0.15f * N.Next();
        float v = 0.0f;
        for (int k = 0; k < 3; k++)
            v += B[k].Step(Src, Formants[k], 6.0f) * (k == 0 ? 1.0f : 0.6f);
        Out[i] = v * Envelope(t);
    }
}

void sk_Render(std::vector<float>& Out, soundkit_kind Kind, float P, uint32_t Seed)
{
    sk_noise N(Seed);
    auto Length = [&Out](float Seconds) { Out.assign(static_cast<size_t>(Seconds * SOUNDKIT_RATE), 0.0f); };
    auto T = [](size_t i) { return static_cast<float>(i) * SK_DT; };
    switch (Kind)
    {
    case SOUNDKIT_EFFORT:
    {
        const float F[3] = {750.0f * P, 1150.0f * P, 2500.0f * P};
        sk_Voice(Out, 0.3f, F, [P](float t) { return 210.0f * P * (1.0f - 0.5f * t); },
                 [](float t) { return sk_Env(t, 0.02f, 9.0f); }, 0.1f, Seed);
        break;
    }
    case SOUNDKIT_OUCH:
    {
        const float F[3] = {450.0f * P, 850.0f * P, 2400.0f * P};
        sk_Voice(Out, 0.38f, F, [P](float t) { return 330.0f * P * (1.0f - 1.0f * t); },
                 [](float t) { return sk_Env(t, 0.015f, 7.0f); }, 0.15f, Seed);
        break;
    }
    case SOUNDKIT_GROAN:
    {
        const float F[3] = {600.0f * P, 1000.0f * P, 2300.0f * P};
        sk_Voice(Out, 1.1f, F,
                 [P](float t) { return P * (175.0f - 80.0f * t) * (1.0f + 0.03f * std::sin(2.0f * SK_PI * 5.0f * t)); },
                 [](float t) { return std::min(1.0f, t / 0.06f) * (t < 0.6f ? 1.0f : sk_Decay(t - 0.6f, 6.0f)); },
                 0.2f, Seed);
        break;
    }
    case SOUNDKIT_GROWL:
    {
        const float F[3] = {520.0f * P, 1100.0f * P, 2200.0f * P};
        sk_Voice(Out, 0.45f, F, [P](float t) { return 95.0f * P * (1.0f + 0.3f * t); },
                 [](float t) { return sk_Env(t, 0.03f, 5.0f); }, 0.8f, Seed);
        break;
    }
    case SOUNDKIT_SWOOSH:
    {
        const float d = 0.3f;
        Length(d);
        sk_bandpass B;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Centre = P * (500.0f + 2600.0f * std::sin(SK_PI * t / d));
            Out[i] = B.Step(N.Next(), Centre, 1.8f) * sk_Bell(t, d);
        }
        break;
    }
    case SOUNDKIT_HIT_FLESH:
    {
        Length(0.22f);
        sk_lowpass L;
        float Phase = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Phase += P * (95.0f - 120.0f * t) * SK_DT;
            Out[i] = std::sin(2.0f * SK_PI * Phase) * sk_Decay(t, 22.0f) +
                     0.9f * L.Step(N.Next(), 1400.0f * P) * 3.0f * sk_Decay(t, 45.0f);
        }
        break;
    }
    case SOUNDKIT_HIT_METAL:
    {
        Length(0.55f);
        const float Partials[4][3] = {{620, 1.0f, 6}, {1470, 0.6f, 8}, {2350, 0.4f, 10}, {3710, 0.25f, 13}};
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            float v = 0.6f * N.Next() * sk_Decay(t, 250.0f);
            for (const auto& Pt : Partials)
                v += Pt[1] * std::sin(2.0f * SK_PI * Pt[0] * P * t) * sk_Decay(t, Pt[2]);
            Out[i] = v;
        }
        break;
    }
    case SOUNDKIT_HIT_WOOD:
    {
        Length(0.2f);
        sk_bandpass B;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Out[i] = (std::sin(2.0f * SK_PI * 330.0f * P * t) + 0.6f * std::sin(2.0f * SK_PI * 790.0f * P * t)) *
                         sk_Decay(t, 28.0f) +
                     1.5f * B.Step(N.Next(), 1600.0f * P, 2.0f) * sk_Decay(t, 60.0f);
        }
        break;
    }
    case SOUNDKIT_HIT_STONE:
    {
        Length(0.22f);
        sk_lowpass L;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float x = N.Next();
            Out[i] = (x - L.Step(x, 900.0f * P)) * sk_Decay(t, 32.0f) +
                     0.7f * std::sin(2.0f * SK_PI * 150.0f * P * t) * sk_Decay(t, 40.0f);
        }
        break;
    }
    case SOUNDKIT_CHIME:
    case SOUNDKIT_CHIME_LOW:
    {
        const bool bLow = Kind == SOUNDKIT_CHIME_LOW;
        const float Notes[3] = {bLow ? 523.25f : 880.0f, bLow ? 659.25f : 1318.5f, bLow ? 783.99f : 0.0f};
        const float Step = bLow ? 0.12f : 0.1f;
        Length(bLow ? 0.75f : 0.5f);
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            float v = 0.0f;
            for (int k = 0; k < 3; k++)
                if (Notes[k] > 0.0f && t >= k * Step)
                {
                    const float u = t - k * Step;
                    const float f = Notes[k] * P;
                    v += (std::sin(2.0f * SK_PI * f * u) + 0.3f * std::sin(4.0f * SK_PI * f * u)) *
                         sk_Env(u, 0.004f, bLow ? 5.0f : 7.0f);
                }
            Out[i] = v;
        }
        break;
    }
    case SOUNDKIT_COINS:
    {
        Length(0.55f);
        float Start[9], Freq[9];
        for (int k = 0; k < 9; k++)
        {
            Start[k] = 0.04f * static_cast<float>(k) + 0.02f * (0.5f + 0.5f * N.Next());
            Freq[k] = P * (2600.0f + 1400.0f * (0.5f + 0.5f * N.Next()));
        }
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            float v = 0.0f;
            for (int k = 0; k < 9; k++)
                if (t >= Start[k])
                    v += std::sin(2.0f * SK_PI * Freq[k] * (t - Start[k])) * sk_Decay(t - Start[k], 25.0f);
            Out[i] = v;
        }
        break;
    }
    case SOUNDKIT_BLIP:
    {
        // Two soft round notes, a fifth apart: a pointer's tick, not a buzz.
        const float d = 0.1f;
        Length(d);
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const bool bSecond = t >= 0.5f * d;
            const float f = P * (bSecond ? 990.0f : 660.0f);
            const float u = bSecond ? t - 0.5f * d : t;
            Out[i] = (std::sin(2.0f * SK_PI * f * t) + 0.2f * std::sin(4.0f * SK_PI * f * t)) *
                     std::min(1.0f, u / 0.003f) * sk_Decay(u, 30.0f) * std::min(1.0f, (d - t) / 0.01f);
        }
        break;
    }
    case SOUNDKIT_POOF:
    {
        const float d = 0.65f;
        Length(d);
        sk_bandpass B;
        float Phase = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Phase += P * (380.0f - 420.0f * t) * SK_DT;
            Out[i] = (2.0f * B.Step(N.Next(), P * (2500.0f - 3300.0f * t), 1.2f) +
                      0.4f * std::sin(2.0f * SK_PI * Phase)) *
                     sk_Env(t, 0.03f, 4.5f);
        }
        break;
    }
    case SOUNDKIT_SPLASH:
    {
        Length(0.5f);
        sk_lowpass L;
        float BubbleAt = 0.05f, BubbleHz = 700.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float x = N.Next();
            if (t > BubbleAt + 0.06f)
            {
                BubbleAt = t;
                BubbleHz = P * (600.0f + 600.0f * (0.5f + 0.5f * N.Next()));
            }
            Out[i] = (x - L.Step(x, 1000.0f * P)) * sk_Env(t, 0.01f, 8.0f) +
                     0.4f * std::sin(2.0f * SK_PI * BubbleHz * (1.0f + 2.0f * (t - BubbleAt)) * (t - BubbleAt)) *
                         sk_Decay(t - BubbleAt, 40.0f);
        }
        break;
    }
    case SOUNDKIT_THUD:
    {
        Length(0.4f);
        sk_lowpass L;
        float Phase = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Phase += P * (70.0f - 60.0f * t) * SK_DT;
            Out[i] = std::sin(2.0f * SK_PI * Phase) * sk_Decay(t, 11.0f) +
                     3.0f * L.Step(N.Next(), 400.0f * P) * sk_Decay(t, 20.0f);
        }
        break;
    }
    case SOUNDKIT_SNAP:
    {
        Length(0.16f);
        sk_lowpass L;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float x = N.Next();
            Out[i] = (x - L.Step(x, 2000.0f * P)) * sk_Decay(t, 70.0f) +
                     0.5f * std::sin(2.0f * SK_PI * 1800.0f * P * t) * sk_Decay(t, 45.0f);
        }
        break;
    }
    case SOUNDKIT_CREAK:
    {
        const float d = 0.55f;
        Length(d);
        sk_bandpass B;
        float Phase = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Phase += P * (55.0f + 25.0f * std::sin(2.0f * SK_PI * 3.0f * t) + 10.0f * N.Next()) * SK_DT;
            Phase -= std::floor(Phase);
            Out[i] = 3.0f * B.Step(2.0f * Phase - 1.0f, 900.0f * P, 3.0f) * sk_Bell(t, d);
        }
        break;
    }
    case SOUNDKIT_RAIN_LOOP:
    {
        Length(4.0f);
        sk_lowpass Hi, Lo;
        float DropAt = 0.0f, DropHz = 4000.0f, DropGain = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float x = Lo.Step(N.Next(), 3500.0f * P);
            if (t > DropAt + 0.012f && N.Next() > 0.94f)
            {
                DropAt = t;
                DropHz = P * (3000.0f + 3000.0f * (0.5f + 0.5f * N.Next()));
                DropGain = 0.4f + 0.4f * (0.5f + 0.5f * N.Next());
            }
            Out[i] = (x - Hi.Step(x, 300.0f)) +
                     DropGain * std::sin(2.0f * SK_PI * DropHz * (t - DropAt)) * sk_Decay(t - DropAt, 300.0f);
        }
        break;
    }
    case SOUNDKIT_SCRAPE_LOOP:
    {
        Length(3.5f);
        sk_lowpass L;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Out[i] = 4.0f * L.Step(N.Next(), 260.0f * P) *
                     (0.7f + 0.3f * std::sin(2.0f * SK_PI * 2.857f * t)) * (0.85f + 0.15f * N.Next());
        }
        break;
    }
    case SOUNDKIT_SHIMMER_LOOP:
    case SOUNDKIT_SHIMMER_OFF:
    {
        const bool bOff = Kind == SOUNDKIT_SHIMMER_OFF;
        Length(bOff ? 0.7f : 3.5f);
        const float Tones[4] = {440.0f, 554.37f, 659.25f, 880.0f};
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Fall = bOff ? std::pow(0.25f, t / 0.7f) : 1.0f;
            float v = 0.0f;
            for (int k = 0; k < 4; k++)
                v += std::sin(2.0f * SK_PI * Tones[k] * P * (bOff ? t * (0.5f + 0.5f * Fall) : t) + static_cast<float>(k));
            const float Tremolo = 0.75f + 0.25f * std::sin(2.0f * SK_PI * 5.714f * t);
            Out[i] = v * Tremolo * (bOff ? sk_Decay(t, 4.0f) : 1.0f);
        }
        break;
    }
    case SOUNDKIT_WIND_BIRDS:
    case SOUNDKIT_WIND_COVER:
    {
        // Wind: low-passed noise in slow gusts, a faint whistle riding on it;
        // the pass ends (and the cover begins) at a gust's low.
        const bool bCover = Kind == SOUNDKIT_WIND_COVER;
        const float d = bCover ? 3.0f : 10.0f;
        Length(d);
        sk_lowpass L;
        float CallAt = -1.0f, CallHz = 3200.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Gust = bCover ? 0.6f * (1.0f - t / d) : 0.6f + 0.4f * std::sin(2.0f * SK_PI * 0.3f * t);
            float v = 3.0f * L.Step(N.Next(), 500.0f * P) * Gust;
            v += 0.35f * Gust * std::sin(2.0f * SK_PI * 1046.5f * P * t);
            if (!bCover)
            {
                // A bird calls now and then: two rising chirps.
                if (t > CallAt + 1.1f && N.Next() > 0.9995f)
                {
                    CallAt = t;
                    CallHz = P * (2800.0f + 600.0f * (0.5f + 0.5f * N.Next()));
                }
                const float u = t - CallAt;
                if (CallAt >= 0.0f && u < 0.3f)
                {
                    const float c = std::fmod(u, 0.15f);
                    v += 0.5f * std::sin(2.0f * SK_PI * CallHz * (1.0f + 2.0f * c) * c) * sk_Bell(c, 0.12f);
                }
            }
            Out[i] = v * std::min(1.0f, t / 0.05f) * std::min(1.0f, (d - t) / 0.05f);
        }
        break;
    }
    case SOUNDKIT_DRIP:
    case SOUNDKIT_DRIP_COVER:
    {
        const bool bCover = Kind == SOUNDKIT_DRIP_COVER;
        const float d = bCover ? 3.0f : 12.0f;
        Length(d);
        sk_lowpass L;
        float DropAt = -1.0f, DropGain = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Every = bCover ? 0.3f + 0.4f * t / d : 0.22f;
            if (t > DropAt + Every && N.Next() > 0.999f)
            {
                DropAt = t;
                DropGain = 0.6f + 0.4f * (0.5f + 0.5f * N.Next());
            }
            float v = 1.5f * L.Step(N.Next(), 120.0f * P);
            if (DropAt >= 0.0f)
                v += DropGain * std::sin(2.0f * SK_PI * 1568.0f * P * (t - DropAt)) * sk_Env(t - DropAt, 0.002f, 9.0f);
            Out[i] = v * std::min(1.0f, t / 0.05f) * std::min(1.0f, (d - t) / 0.05f);
        }
        break;
    }
    case SOUNDKIT_CRACKLE_LOOP:
    {
        Length(3.0f);
        sk_bandpass B;
        sk_lowpass L;
        for (size_t i = 0; i < Out.size(); i++)
        {
            // Dense small pops ringing round 2200 Hz over a soft low roar.
            const float Pop = N.Next() > 0.99f ? N.Next() * 30.0f : 0.0f;
            Out[i] = B.Step(Pop, 2200.0f * P, 40.0f) + 0.4f * L.Step(N.Next(), 300.0f * P);
        }
        break;
    }
    case SOUNDKIT_BIRD:
    {
        const float d = 0.35f;
        Length(d);
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float c = std::fmod(t, 0.17f);
            Out[i] = std::sin(2.0f * SK_PI * 3600.0f * P * (1.0f + 1.5f * c) * c) * sk_Bell(c, 0.14f);
        }
        break;
    }
    case SOUNDKIT_BREEZE_LOOP:
    {
        // Leaves in the wind: band-passed noise swelling and falling over
        // two gusts (whole ones, so the end runs on into the start), and a
        // far bird at two fixed moments.
        const float d = 8.0f;
        Length(d);
        sk_bandpass Leaves;
        sk_lowpass Low;
        const float Calls[2] = {2.1f, 5.6f};
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Gust = 0.55f + 0.45f * std::sin(2.0f * SK_PI * t / 4.0f);
            float v = Gust * (2.0f * Leaves.Step(N.Next(), 1800.0f * P, 0.7f) + 1.5f * Low.Step(N.Next(), 300.0f * P));
            for (float At : Calls)
            {
                const float u = t - At;
                if (u >= 0.0f && u < 0.3f)
                {
                    const float c = std::fmod(u, 0.15f);
                    v += 0.25f * std::sin(2.0f * SK_PI * 3100.0f * P * (1.0f + 2.0f * c) * c) * sk_Bell(c, 0.12f);
                }
            }
            Out[i] = v;
        }
        break;
    }
    case SOUNDKIT_YELP:
    {
        // A squeal that jumps up a third of its pitch and falls away, hoarse.
        const float F[3] = {800.0f * P, 1400.0f * P, 2900.0f * P};
        sk_Voice(Out, 0.34f, F,
                 [P](float t) { return P * 420.0f * (t < 0.05f ? 1.0f + 6.0f * t : 1.3f - 1.6f * (t - 0.05f)); },
                 [](float t) { return sk_Env(t, 0.01f, 8.0f); }, 0.35f, Seed);
        break;
    }
    case SOUNDKIT_ROAR:
    {
        // A deep voice in the throat: low, very rough, an open "aw" that
        // swells over a quarter second, holds, rises a little and dies away,
        // with a rumble of breath under it.
        const float d = 1.3f;
        const float F[3] = {480.0f * P, 880.0f * P, 2200.0f * P};
        sk_Voice(Out, d, F,
                 [P](float t) { return P * 72.0f * (1.0f + 0.25f * std::sin(SK_PI * t / 1.3f)); },
                 [d](float t) { return std::min(1.0f, t / 0.25f) * std::min(1.0f, (d - t) / 0.45f); }, 0.9f,
                 Seed);
        sk_lowpass L;
        for (size_t i = 0; i < Out.size(); i++)
            Out[i] += 0.6f * L.Step(N.Next(), 250.0f * P) * sk_Bell(T(i), d);
        break;
    }
    case SOUNDKIT_SNORT:
    {
        const float d = 0.55f;
        Length(d);
        sk_bandpass B;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Puff = sk_Bell(t, 0.22f) + 0.8f * sk_Bell(t - 0.26f, 0.27f);
            Out[i] = 2.5f * B.Step(N.Next(), P * (700.0f + 500.0f * std::fmod(t, 0.26f)), 2.5f) * Puff;
        }
        break;
    }
    case SOUNDKIT_STEP:
    {
        Length(0.15f);
        sk_lowpass L, G;
        float Phase = 0.0f;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            Phase += P * (85.0f - 150.0f * t) * SK_DT;
            const float x = L.Step(N.Next(), 1800.0f * P);
            Out[i] = 0.8f * std::sin(2.0f * SK_PI * Phase) * sk_Env(t, 0.004f, 30.0f) +
                     2.0f * (x - G.Step(x, 350.0f * P)) * sk_Env(t, 0.006f, 22.0f);
        }
        break;
    }
    case SOUNDKIT_FIRE_LOOP:
    {
        // A blast of flame: dark noise surging twice a second, a rumble
        // under it, pops of burning over it and the hollow ring of the
        // throat it pours from.
        Length(4.25f);
        sk_lowpass Body, Rumble;
        sk_bandpass B;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Surge = 0.75f + 0.25f * std::sin(2.0f * SK_PI * 2.0f * t) * std::sin(2.0f * SK_PI * 0.5f * t);
            const float Pop = N.Next() > 0.995f ? N.Next() * 12.0f : 0.0f;
            Out[i] = Surge * (2.0f * Body.Step(N.Next(), 900.0f * P) + 3.0f * Rumble.Step(N.Next(), 120.0f * P)) +
                     B.Step(Pop, 1800.0f * P, 20.0f) + 0.35f * std::sin(2.0f * SK_PI * 137.0f * P * t);
        }
        break;
    }
    case SOUNDKIT_INHALE:
    {
        // Air drawn into a huge chest for four seconds: a rasp whose pitch
        // rises as the chest fills, swelling to its last half second and
        // cut off as it stops, with the wheeze of the throat.
        const float d = 4.0f;
        Length(d);
        sk_bandpass B;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float Swell = std::min(1.0f, t / 0.4f) * (0.45f + 0.55f * t / d) * std::min(1.0f, (d - t) / 0.08f);
            Out[i] = Swell * (2.5f * B.Step(N.Next(), P * (350.0f + 500.0f * t / d), 2.0f) +
                              0.25f * std::sin(2.0f * SK_PI * 466.0f * P * t));
        }
        break;
    }
    case SOUNDKIT_LAP_LOOP:
    {
        Length(3.0f);
        sk_lowpass L, H;
        for (size_t i = 0; i < Out.size(); i++)
        {
            const float t = T(i);
            const float x = L.Step(N.Next(), 900.0f * P);
            const float Swell = 0.3f + 0.7f * std::pow(std::sin(SK_PI * t / 1.5f), 2.0f);
            Out[i] = 3.0f * (x - H.Step(x, 150.0f)) * Swell;
        }
        break;
    }
    }
}

// The peak of each kind relative to full scale: the rain and the loops sit
// under the events.
float sk_Level(soundkit_kind Kind)
{
    switch (Kind)
    {
    case SOUNDKIT_RAIN_LOOP: return 0.07f;
    case SOUNDKIT_SCRAPE_LOOP: return 0.35f;
    case SOUNDKIT_SHIMMER_LOOP: return 0.25f;
    // Interface ticks sit well under the fight; a pickup's chime under a
    // hit, so a shower of them stays in its place.
    case SOUNDKIT_BLIP: return 0.12f;
    case SOUNDKIT_CHIME: return 0.22f;
    case SOUNDKIT_CHIME_LOW: return 0.4f;
    case SOUNDKIT_COINS: return 0.35f;
    case SOUNDKIT_SWOOSH: return 0.4f;
    case SOUNDKIT_STEP: return 0.3f;
    case SOUNDKIT_ROAR: return 0.6f;
    case SOUNDKIT_FIRE_LOOP: return 0.7f;
    case SOUNDKIT_WIND_BIRDS:
    case SOUNDKIT_WIND_COVER:
    case SOUNDKIT_BREEZE_LOOP: return 0.15f;
    case SOUNDKIT_DRIP:
    case SOUNDKIT_DRIP_COVER: return 0.3f;
    case SOUNDKIT_CRACKLE_LOOP: return 0.45f;
    case SOUNDKIT_LAP_LOOP: return 0.3f;
    default: return 0.5f;
    }
}
} // namespace

bool soundkit_IsLoop(soundkit_kind Kind)
{
    return Kind == SOUNDKIT_RAIN_LOOP || Kind == SOUNDKIT_SCRAPE_LOOP || Kind == SOUNDKIT_SHIMMER_LOOP ||
           Kind == SOUNDKIT_CRACKLE_LOOP || Kind == SOUNDKIT_LAP_LOOP || Kind == SOUNDKIT_BREEZE_LOOP ||
           Kind == SOUNDKIT_FIRE_LOOP;
}

std::vector<int16_t> soundkit_Render(soundkit_kind Kind, float Pitch, uint32_t Seed)
{
    std::vector<float> F;
    sk_Render(F, Kind, Pitch > 0.0f ? Pitch : 1.0f, Seed);
    if (soundkit_IsLoop(Kind))
    {
        // The last quarter second is faded into the first, so the end runs
        // on into the start without a click.
        const size_t Fade = SOUNDKIT_RATE / 4;
        if (F.size() > 2 * Fade)
        {
            const size_t n = F.size() - Fade;
            for (size_t i = 0; i < Fade; i++)
            {
                const float a = static_cast<float>(i) / static_cast<float>(Fade);
                F[i] = F[i] * a + F[n + i] * (1.0f - a);
            }
            F.resize(n);
        }
        // Whole ADPCM blocks of 64 samples: no padding at the loop point.
        F.resize(F.size() / 64 * 64);
    }
    float Peak = 0.0f;
    for (float v : F)
        Peak = std::max(Peak, std::fabs(v));
    const float Gain = Peak > 0.0f ? sk_Level(Kind) * 32767.0f / Peak : 0.0f;
    std::vector<int16_t> Out(F.size());
    for (size_t i = 0; i < F.size(); i++)
        Out[i] = static_cast<int16_t>(std::lround(std::clamp(F[i] * Gain, -32767.0f, 32767.0f)));
    return Out;
}

namespace
{
// One syllable of babble: its vowel's three formants and where it sits.
struct sk_syllable
{
    float Start, Length;     // seconds
    float F[3];              // the vowel's formants, Hz
    float Fall;              // the pitch's fall over the syllable (a phrase's end)
    bool bHiss;              // a hissed consonant (s, f, sh) before it, else a stop
};

// The formants of a vowel letter (an open "ah" for any other).
void sk_VowelFormants(char c, float (&F)[3])
{
    static const struct
    {
        char c;
        float F[3];
    } s_Vowels[] = {{'a', {730, 1090, 2440}}, {'e', {530, 1840, 2480}}, {'i', {290, 2200, 2950}},
                    {'o', {570, 840, 2410}},  {'u', {320, 870, 2240}},  {'y', {300, 2100, 2900}}};
    for (const auto& V : s_Vowels)
        if (V.c == c)
        {
            std::copy(std::begin(V.F), std::end(V.F), std::begin(F));
            return;
        }
    F[0] = 700, F[1] = 1200, F[2] = 2500;
}

bool sk_IsVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}
} // namespace

std::vector<int16_t> soundkit_Babble(const std::string& Text, float Pitch, uint32_t Seed)
{
    // The syllables: one per run of vowels, words apart by a short gap,
    // phrases by a longer one, the last syllable of a phrase falling.
    std::vector<sk_syllable> Syl;
    float At = 0.08f;
    bool bHiss = false;
    for (size_t i = 0; i < Text.size(); i++)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[i])));
        if (c == '<')
            break; // a subtitle's time mark ends the spoken text
        if (sk_IsVowel(c))
        {
            sk_syllable S{};
            S.Start = At;
            S.Length = 0.17f;
            sk_VowelFormants(c, S.F);
            S.bHiss = bHiss;
            while (i + 1 < Text.size() && sk_IsVowel(static_cast<char>(std::tolower(Text[i + 1]))))
                i++;
            Syl.push_back(S);
            At += S.Length;
            bHiss = false;
        }
        else if (c == 's' || c == 'f' || c == 'h' || c == 'z' || c == 'c')
            bHiss = true;
        else if (c == ' ')
            At += 0.05f;
        else if (c == ',' || c == ';' || c == '.' || c == '!' || c == '?')
        {
            if (!Syl.empty())
                Syl.back().Fall = c == '?' ? -0.15f : 0.12f;
            At += c == ',' || c == ';' ? 0.18f : 0.32f;
        }
    }
    if (Syl.empty())
    {
        sk_syllable S{};
        S.Start = At, S.Length = 0.3f;
        sk_VowelFormants('a', S.F);
        Syl.push_back(S);
        At += S.Length;
    }
    const float d = std::max(At, Syl.back().Start + Syl.back().Length) + 0.1f;
    std::vector<float> F(static_cast<size_t>(d * SOUNDKIT_RATE), 0.0f);
    sk_noise N(Seed);
    sk_lowpass Jitter;
    sk_bandpass B[3], Hiss;
    float Phase = 0.0f;
    size_t k = 0; // the syllable sounding now, or the next one
    for (size_t i = 0; i < F.size(); i++)
    {
        const float t = static_cast<float>(i) * SK_DT;
        while (k + 1 < Syl.size() && t >= Syl[k].Start + Syl[k].Length)
            k++;
        const sk_syllable& S = Syl[k];
        const float u = t - S.Start;
        // The voice: a steady pitch with a little waver, falling (or, for a
        // question, rising) over a phrase's last syllable.
        const float w = Jitter.Step(N.Next(), 20.0f);
        const float f0 = 150.0f * Pitch * (1.0f + 0.005f * w) * (1.0f - S.Fall * std::clamp(u / S.Length, 0.0f, 1.0f));
        Phase += f0 * SK_DT;
        Phase -= std::floor(Phase);
        const float Src = (2.0f * Phase - 1.0f) + 0.1f * N.Next();
        // The vowel sounds after its consonant's first 40 ms and fades out at its end.
        const float Cons = 0.04f;
        const float Voiced = u < Cons ? 0.0f : std::min(1.0f, (u - Cons) / 0.02f) * std::min(1.0f, (S.Length - u) / 0.03f);
        // The chest's fundamental under the vowel's formants.
        float v = 0.8f * std::sin(2.0f * SK_PI * Phase);
        for (int j = 0; j < 3; j++)
            v += B[j].Step(Src, S.F[j] * (Pitch > 1.0f ? 1.0f + 0.1f * (Pitch - 1.0f) : 1.0f), 7.0f) *
                 (j == 0 ? 1.0f : 0.5f);
        v *= u >= 0.0f && u <= S.Length ? Voiced : 0.0f;
        // The consonant: a hiss, or the short burst of a stop.
        if (u >= 0.0f && u < Cons)
        {
            const float Burst = S.bHiss ? std::sin(SK_PI * u / Cons) * 0.5f : sk_Decay(u, 120.0f) * 0.8f;
            v += Hiss.Step(N.Next(), S.bHiss ? 4500.0f : 2000.0f, 1.5f) * Burst;
        }
        F[i] = v;
    }
    float Peak = 0.0f;
    for (float v : F)
        Peak = std::max(Peak, std::fabs(v));
    const float Gain = Peak > 0.0f ? 0.5f * 32767.0f / Peak : 0.0f;
    std::vector<int16_t> Out(F.size());
    for (size_t i = 0; i < F.size(); i++)
        Out[i] = static_cast<int16_t>(std::lround(std::clamp(F[i] * Gain, -32767.0f, 32767.0f)));
    return Out;
}

bool soundkit_Package(const std::vector<soundkit_sound>& Sounds, audiopkg_package& Out, std::string& Error)
{
    Out = audiopkg_package();
    // One rendering per kind and pitch, shared by the identifiers that use it.
    std::map<std::pair<int, float>, audiopkg_element> Made;
    uint32_t Seed = 1;
    for (const soundkit_sound& S : Sounds)
    {
        if (!S.pId || !S.pId[0])
            return Error = "a sound without a name", false;
        // A recording gets an entry of its own (a negative kind in its key).
        const std::pair<int, float> Key(S.pRecording ? -1 - static_cast<int>(Out.Hot.size()) : static_cast<int>(S.Kind),
                                        S.Pitch);
        auto It = Made.find(Key);
        if (It == Made.end())
        {
            tool_wav Wav;
            Wav.Rate = SOUNDKIT_RATE;
            Wav.Samples = S.pRecording ? *S.pRecording : soundkit_Render(S.Kind, S.Pitch, Seed++);
            audiopkg_sound Sound;
            if (!audiopkg_MakeSound(Wav, true, 3, Sound, Error))
                return false;
            // Loops are memory-resident samples with a loop value: the game
            // plays those round until the voice is released.
            Sound.Records[0].Loop = !S.pRecording && soundkit_IsLoop(S.Kind) ? 1 : 0;
            audiopkg_element E;
            E.Kind = 0;
            E.Index = static_cast<int>(Out.Hot.size());
            Out.Hot.push_back(Sound);
            It = Made.emplace(Key, E).first;
        }
        audiopkg_descriptor D;
        D.Kind = 0;
        if (S.Volume < 1.0f)
            D.Params.Set(2, audiopkg_ParamValue(2, S.Volume));
        D.Entries.push_back(It->second);
        Out.Identifiers.push_back({S.pId, static_cast<int>(Out.Descriptors.size())});
        Out.Descriptors.push_back(D);
    }
    Out.PanNearBase = SOUNDKIT_PAN_NEAR_BASE;
    Out.PanFarBase = SOUNDKIT_PAN_FAR_BASE;
    std::vector<uint8_t> Image;
    return audiopkg_Build(Out, Image, Error);
}
