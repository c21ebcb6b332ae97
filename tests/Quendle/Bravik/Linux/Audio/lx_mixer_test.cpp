// The software mixer rendered by hand (no output device): resampling,
// looping, volume in hundredths of a decibel, the play cursor and the
// buffer limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

namespace
{
mix_buffer* mixtest_Fill(const std::vector<s16>& Samples, u32 Rate)
{
    mix_buffer* b = mix_CreateBuffer((u32)Samples.size() * 2, Rate);
    if(!b)
        return nullptr;
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    EXPECT_EQ(b->Lock(0, (u32)Samples.size() * 2, &p1, &n1, &p2, &n2), 1);
    std::memcpy(p1, Samples.data(), n1);
    b->Unlock();
    return b;
}

std::vector<s16> mixtest_Render(s32 Frames)
{
    std::vector<s16> Out((size_t)Frames * 2);
    mix_Render(Out.data(), Frames);
    return Out;
}

// Releases buffers and mixes their fade-outs away, so the next case starts silent.
void mixtest_Release(std::initializer_list<mix_buffer*> Buffers)
{
    for(mix_buffer* b : Buffers)
        b->Release();
    mixtest_Render(MIX_RAMP_FRAMES);
}
} // namespace

TEST(lx_mixer, ResamplesWithLinearInterpolationCentred)
{
    // A ramp 0, 1000, 2000, ... at 22,050 Hz read at 44,100 Hz gives the
    // midpoints between the samples: 0, 500, 1000, 1500, ...
    std::vector<s16> Ramp(64);
    for(size_t i = 0; i < Ramp.size(); i++)
        Ramp[i] = (s16)(i * 100);
    mix_buffer* b = mixtest_Fill(Ramp, 22050);
    ASSERT_NE(b, nullptr);
    b->Play(0);
    std::vector<s16> Out = mixtest_Render(16);
    for(s32 f = 0; f < 16; f++)
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(Out[f * 2], f * 50);
        EXPECT_EQ(Out[f * 2 + 1], f * 50); // both sides: buffers play centred
    }
    EXPECT_EQ(b->GetCurrentPosition(), 16u); // 8 samples played = 16 bytes
    mixtest_Release({b});
}

TEST(lx_mixer, OneShotStopsAtItsEndAndLoopingWraps)
{
    std::vector<s16> Four = {1000, 2000, 3000, 4000};
    struct row
    {
        const char* Name;
        s32 bLoop;
        std::vector<s16> Expected; // left channel of 10 frames at the buffer's own rate
        u32 Status;
    };
    const row Rows[] = {
        {"one-shot", 0, {1000, 2000, 3000, 4000, 0, 0, 0, 0, 0, 0}, 0},
        {"looping", 1, {1000, 2000, 3000, 4000, 1000, 2000, 3000, 4000, 1000, 2000},
         MIX_STATUS_PLAYING | MIX_STATUS_LOOPING},
    };
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        mix_buffer* b = mixtest_Fill(Four, MIX_OUTPUT_RATE);
        ASSERT_NE(b, nullptr);
        b->Play(r.bLoop);
        std::vector<s16> Out = mixtest_Render(10);
        for(s32 f = 0; f < 10; f++)
            EXPECT_EQ(Out[f * 2], r.Expected[f]) << "frame " << f;
        EXPECT_EQ(b->GetStatus(), r.Status);
        mixtest_Release({b});
    }
}

TEST(lx_mixer, VolumeInHundredthsOfADecibelAndFrequencyLimits)
{
    std::vector<s16> Dc(4096, 20000);
    struct row
    {
        s32 Hundredths;
        s32 Expected;
    };
    const row Rows[] = {{0, 20000}, {-602, 10001}, {-2000, 2000}, {-10000, 0}, {-20000, 0}, {500, 20000}};
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.Hundredths);
        mix_buffer* b = mixtest_Fill(Dc, MIX_OUTPUT_RATE);
        ASSERT_NE(b, nullptr);
        b->SetVolume(r.Hundredths);
        b->Play(1);
        std::vector<s16> Out = mixtest_Render(8);
        EXPECT_NEAR(Out[6], r.Expected, 2);
        mixtest_Release({b});
    }
    // Frequencies are held within 100 .. 200,000 Hz: at 400,000 Hz asked the
    // cursor moves about 4.5 samples per output frame, at 10 Hz one sample
    // per 441 frames.
    std::vector<s16> Ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    mix_buffer* b = mixtest_Fill(Ramp, MIX_OUTPUT_RATE);
    ASSERT_NE(b, nullptr);
    b->SetFrequency(400000);
    b->Play(0);
    mixtest_Render(1);
    EXPECT_EQ(b->GetCurrentPosition(), 8u); // sample 4 (200,000 / 44,100 = 4.53)
    b->SetFrequency(10);                    // held at 100 Hz
    b->SetCurrentPosition(0);
    mixtest_Render(442);
    EXPECT_EQ(b->GetCurrentPosition(), 2u); // just past one sample
    mixtest_Release({b});
}

TEST(lx_mixer, MixesManyBuffersAndRefusesThe65th)
{
    std::vector<mix_buffer*> Buffers;
    std::vector<s16> Dc(256, 100);
    for(s32 i = 0; i < MIX_MAX_BUFFERS; i++)
    {
        mix_buffer* b = mixtest_Fill(Dc, MIX_OUTPUT_RATE);
        ASSERT_NE(b, nullptr) << i;
        b->Play(1);
        Buffers.push_back(b);
    }
    EXPECT_EQ(mix_CreateBuffer(256, MIX_OUTPUT_RATE), nullptr);
    EXPECT_EQ(mix_CreateBuffer(0, MIX_OUTPUT_RATE), nullptr);
    std::vector<s16> Out = mixtest_Render(4);
    EXPECT_EQ(Out[0], 6400);
    // A sum past 16 bits neither wraps nor clips: it is bent under full
    // scale where it starts, and the limiter holds it at its limit after.
    for(mix_buffer* b : Buffers)
        b->SetVolume(0);
    std::vector<s16> Loud(256, 30000);
    Buffers[0]->Release(); // fading out: its slot no longer counts
    mix_buffer* b = mixtest_Fill(Loud, MIX_OUTPUT_RATE);
    ASSERT_NE(b, nullptr);
    b->Play(1);
    Buffers[0] = b;
    Buffers[1]->Release();
    Buffers[1] = mixtest_Fill(Loud, MIX_OUTPUT_RATE);
    Buffers[1]->Play(1);
    Out = mixtest_Render(2048);
    for(size_t i = 0; i < Out.size(); i++)
    {
        ASSERT_GT(Out[i], 0) << i;
        ASSERT_LT(Out[i], 32767) << i;
    }
    EXPECT_NEAR(Out[Out.size() - 2], MIX_LIMIT, 2.0f);
    // Once the loud sum has gone, the limiter lets the mix back up to its own
    // level within a quarter second.
    for(mix_buffer* x : Buffers)
        mixtest_Release({x});
    mix_buffer* Quiet = mixtest_Fill(Dc, MIX_OUTPUT_RATE);
    ASSERT_NE(Quiet, nullptr);
    Quiet->Play(1);
    Out = mixtest_Render(MIX_OUTPUT_RATE / 4 + 512);
    EXPECT_EQ(Out[Out.size() - 2], 100);
    mixtest_Release({Quiet});
}

TEST(lx_mixer, LockWrapsAroundTheRing)
{
    mix_buffer* b = mix_CreateBuffer(100, MIX_OUTPUT_RATE);
    ASSERT_NE(b, nullptr);
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2), 1);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    EXPECT_EQ((u8*)p1 - (u8*)p2, 80);
    b->Unlock();
    EXPECT_EQ(b->Lock(100, 4, &p1, &n1, &p2, &n2), 0);
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2), 0);
    mixtest_Release({b});
}

// Side gains: a mono buffer reaches each side by its gain (on top of the
// volume), a stereo buffer its left to the left and its right to the right,
// interpolated per side; a panned and a centred buffer add up per side.
TEST(lx_mixer, PansMonoBuffersAndPlaysStereoBuffersPerSide)
{
    struct row
    {
        const char* pName;
        f32 PanL, PanR;
        s32 Hundredths;
        s32 Left, Right;
    };
    const row Rows[] = {
        {"centred", 1.0f, 1.0f, 0, 20000, 20000},
        {"hard left", 1.0f, 0.0f, 0, 20000, 0},
        {"hard right", 0.0f, 1.0f, 0, 0, 20000},
        {"balance and volume", 0.5f, 1.0f, -602, 5000, 10001},
        {"clamped to 0 .. 1", -3.0f, 7.0f, 0, 0, 20000},
        {"not a number is silent", NAN, 1.0f, 0, 0, 20000},
    };
    std::vector<s16> Dc(256, 20000);
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        mix_buffer* b = mixtest_Fill(Dc, MIX_OUTPUT_RATE);
        ASSERT_NE(b, nullptr);
        b->SetPan(r.PanL, r.PanR);
        b->SetVolume(r.Hundredths);
        b->Play(1);
        std::vector<s16> Out = mixtest_Render(8);
        EXPECT_NEAR(Out[6], r.Left, 2);
        EXPECT_NEAR(Out[7], r.Right, 2);
        mixtest_Release({b});
    }

    // Stereo frames (left ramp up, right ramp down) at half the output rate:
    // each side gets its own midpoints; the cursor counts 4 bytes a frame.
    EXPECT_EQ(mix_CreateBuffer(256, MIX_OUTPUT_RATE, 3), nullptr);
    EXPECT_EQ(mix_CreateBuffer(3, MIX_OUTPUT_RATE, 2), nullptr);
    mix_buffer* s = mix_CreateBuffer(32 * 4, 22050, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSize(), 128u);
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    ASSERT_EQ(s->Lock(0, 128, &p1, &n1, &p2, &n2), 1);
    s16* pFrames = (s16*)p1;
    for(s32 i = 0; i < 32; i++)
    {
        pFrames[i * 2] = (s16)(i * 100);
        pFrames[i * 2 + 1] = (s16)(-i * 100);
    }
    s->Unlock();
    // A centred mono buffer adds to both sides.
    mix_buffer* m = mixtest_Fill(std::vector<s16>(256, 7), MIX_OUTPUT_RATE);
    ASSERT_NE(m, nullptr);
    m->Play(1);
    s->Play(0);
    std::vector<s16> Out = mixtest_Render(16);
    for(s32 f = 0; f < 16; f++)
    {
        SCOPED_TRACE(f);
        EXPECT_EQ(Out[f * 2], f * 50 + 7);
        EXPECT_EQ(Out[f * 2 + 1], -f * 50 + 7);
    }
    EXPECT_EQ(s->GetCurrentPosition(), 32u); // 8 frames of 4 bytes
    // Panned while it plays, a side's gain glides there (the glide itself
    // is the next test's): then the left side is silent and the right plays on.
    s->Play(1); // on round its ring
    s->SetPan(0.0f, 1.0f);
    mixtest_Render(MIX_RAMP_FRAMES);
    Out = mixtest_Render(2);
    EXPECT_EQ(Out[0], 7);
    EXPECT_EQ(Out[1], -2200 + 7); // 110 frames on, round the ring of 32: frame 22
    s->SetCurrentPosition(4 * 31 + 2); // inside the last frame: taken as its start
    EXPECT_EQ(s->GetCurrentPosition(), 124u);
    mixtest_Release({s, m});
}

// A pan change of a playing buffer (a 3-D sound turning round the listener)
// glides over 5 ms: each side moves in equal steps to its new gain.
TEST(lx_mixer, PanOfAPlayingBufferGlides)
{
    mix_buffer* d = mixtest_Fill(std::vector<s16>(256, 1000), MIX_OUTPUT_RATE);
    ASSERT_NE(d, nullptr);
    d->SetPan(1.0f, 0.5f); // before it plays: at once
    d->Play(1);
    std::vector<s16> Out = mixtest_Render(4);
    EXPECT_EQ(Out[0], 1000);
    EXPECT_EQ(Out[1], 500);
    d->SetPan(0.25f, 1.0f);
    Out = mixtest_Render(MIX_RAMP_FRAMES + 8);
    for(s32 f = 0; f < MIX_RAMP_FRAMES + 8; f++)
    {
        SCOPED_TRACE(f);
        const f32 t = f + 1 >= MIX_RAMP_FRAMES ? 1.0f : (f32)(f + 1) / (f32)MIX_RAMP_FRAMES;
        EXPECT_NEAR(Out[f * 2], 1000.0f + t * (250.0f - 1000.0f), 1.0f);
        EXPECT_NEAR(Out[f * 2 + 1], 500.0f + t * (1000.0f - 500.0f), 1.0f);
    }
    mixtest_Release({d});
}

// Volume changes, stops and resumes of a playing buffer ramp over 5 ms: the
// output moves in equal steps from one level to the other and never jumps.
TEST(lx_mixer, VolumeStopAndResumeRampOverFiveMilliseconds)
{
    mix_buffer* b = mixtest_Fill(std::vector<s16>(4096, 20000), MIX_OUTPUT_RATE);
    ASSERT_NE(b, nullptr);
    b->Play(1);
    mixtest_Render(10);
    b->SetVolume(-602); // half the level: 10,001
    std::vector<s16> Out = mixtest_Render(MIX_RAMP_FRAMES + 10);
    const f64 Step = (20000.0 - 10001.0) / MIX_RAMP_FRAMES;
    for(s32 f = 0; f < MIX_RAMP_FRAMES; f++)
        EXPECT_NEAR(Out[f * 2], 20000.0 - Step * (f + 1), 1.0) << "frame " << f;
    EXPECT_NEAR(Out[(MIX_RAMP_FRAMES + 5) * 2], 10001, 1);

    // A stop fades out, then the buffer stops where the fade ended.
    const u32 Before = b->GetCurrentPosition();
    b->Stop();
    EXPECT_NE(b->GetStatus() & MIX_STATUS_PLAYING, 0u); // still fading
    Out = mixtest_Render(MIX_RAMP_FRAMES + 20);
    EXPECT_NEAR(Out[0], 10001.0 - 10001.0 / MIX_RAMP_FRAMES, 1.0);
    for(s32 f = 1; f < MIX_RAMP_FRAMES + 20; f++)
        EXPECT_LE(std::abs(Out[f * 2] - Out[(f - 1) * 2]), 46) << "frame " << f;
    EXPECT_EQ(Out[(MIX_RAMP_FRAMES + 10) * 2], 0);
    EXPECT_EQ(b->GetStatus(), 0u);
    EXPECT_EQ(b->GetCurrentPosition(), Before + MIX_RAMP_FRAMES * 2);

    // Played again from where it stopped, it ramps in; a volume set while it
    // was silent is where the ramp goes.
    b->SetVolume(0);
    b->Play(1);
    Out = mixtest_Render(MIX_RAMP_FRAMES + 2);
    EXPECT_NEAR(Out[0], 20000.0 / MIX_RAMP_FRAMES, 1.0);
    EXPECT_NEAR(Out[(MIX_RAMP_FRAMES / 2 - 1) * 2], 10000, 1);
    EXPECT_EQ(Out[(MIX_RAMP_FRAMES + 1) * 2], 20000);
    mixtest_Release({b});

    // From its beginning a buffer starts at its level, as the sound was made.
    mix_buffer* c = mixtest_Fill(std::vector<s16>(512, 12000), MIX_OUTPUT_RATE);
    ASSERT_NE(c, nullptr);
    c->Play(0);
    EXPECT_EQ(mixtest_Render(1)[0], 12000);
    mixtest_Release({c});
}

// A buffer played after another starts on the output frame after the
// first one's last and reads on from it as if the two were one sound: at the
// output rate the output counts straight on; at half the rate the frame
// between the two is the midpoint of the first's last sample and the
// second's first. Whichever slot each holds and wherever a mixing chunk
// ends, nothing is lost or doubled.
TEST(lx_mixer, PlayAfterJoinsTheSecondBufferOnTheNextFrame)
{
    struct row
    {
        const char* pName;
        bool bFollowerFirst; // the follower takes the lower slot
        u32 Rate;
        s32 LeadFrames; // frames of the first buffer (past a 256-frame chunk or not)
        s32 Channels;
    };
    const row Rows[] = {
        {"follower in a later slot", false, MIX_OUTPUT_RATE, 300, 1},
        {"follower in an earlier slot", true, MIX_OUTPUT_RATE, 300, 1},
        {"the seam on a chunk's end", true, MIX_OUTPUT_RATE, 256, 1},
        {"half the output rate", false, 22050, 100, 1},
        {"stereo pair of buffers", true, MIX_OUTPUT_RATE, 300, 2},
    };
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Values 1, 2, 3 ... run on from the first buffer into the second
        // (stereo: the right side negative).
        auto Make = [&](s32 First, s32 Frames) {
            mix_buffer* b = mix_CreateBuffer((u32)(Frames * 2 * r.Channels), r.Rate, r.Channels);
            void* p1;
            void* p2;
            u32 n1;
            u32 n2;
            EXPECT_EQ(b->Lock(0, (u32)(Frames * 2 * r.Channels), &p1, &n1, &p2, &n2), 1);
            s16* s = (s16*)p1;
            for(s32 i = 0; i < Frames; i++)
                for(s32 c = 0; c < r.Channels; c++)
                    s[i * r.Channels + c] = (s16)((c ? -10 : 10) * (First + i));
            b->Unlock();
            return b;
        };
        mix_buffer* pSecond = r.bFollowerFirst ? Make(r.LeadFrames + 1, 200) : nullptr;
        mix_buffer* pFirst = Make(1, r.LeadFrames);
        if(!pSecond)
            pSecond = Make(r.LeadFrames + 1, 200);
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pSecond, nullptr);
        pFirst->Play(0);
        pSecond->PlayAfter(pFirst, 0);
        EXPECT_EQ(pSecond->GetStatus(), 0u); // waiting
        const s32 PerSample = (s32)(MIX_OUTPUT_RATE / r.Rate);
        const s32 Total = (r.LeadFrames + 150) * PerSample;
        std::vector<s16> Out = mixtest_Render(Total);
        for(s32 f = 0; f < Total; f++)
        {
            // At half the rate the odd frames are the midpoints: +5 on a step of 10.
            const s32 Expected = 10 * (1 + f / PerSample) + (f % PerSample) * 10 / PerSample;
            ASSERT_EQ(Out[f * 2], Expected) << "frame " << f;
            if(r.Channels == 2) {
                ASSERT_EQ(Out[f * 2 + 1], -Expected) << "frame " << f;
            }
        }
        EXPECT_EQ(pFirst->GetStatus(), 0u);
        EXPECT_NE(pSecond->GetStatus() & MIX_STATUS_PLAYING, 0u);
        mixtest_Release({pFirst, pSecond});
    }
}

// What waits behind a buffer starts when that buffer is released (the first
// fades out meanwhile); a queued buffer that is released never plays, and a
// buffer queued behind one that is not playing starts at once.
TEST(lx_mixer, QueuedBufferStartsOnTheFirstOnesReleaseOrGoesWithItsOwn)
{
    const std::vector<s16> A(4096, 8000);
    const std::vector<s16> B(4096, 3000);
    mix_buffer* pFirst = mixtest_Fill(A, MIX_OUTPUT_RATE);
    mix_buffer* pSecond = mixtest_Fill(B, MIX_OUTPUT_RATE);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    pFirst->Play(1); // a looping first never ends by itself
    pSecond->PlayAfter(pFirst, 1);
    EXPECT_EQ(mixtest_Render(400)[798], 8000);
    pFirst->Release();
    std::vector<s16> Out = mixtest_Render(MIX_RAMP_FRAMES + 10);
    EXPECT_NEAR(Out[0], 3000 + 8000 - 8000.0 / MIX_RAMP_FRAMES, 1.0);
    EXPECT_EQ(Out[(MIX_RAMP_FRAMES + 5) * 2], 3000);
    EXPECT_NE(pSecond->GetStatus() & MIX_STATUS_LOOPING, 0u);
    mixtest_Release({pSecond});

    mix_buffer* pLead = mixtest_Fill(std::vector<s16>(300, 5000), MIX_OUTPUT_RATE);
    mix_buffer* pGone = mixtest_Fill(B, MIX_OUTPUT_RATE);
    ASSERT_NE(pLead, nullptr);
    ASSERT_NE(pGone, nullptr);
    pLead->Play(0);
    pGone->PlayAfter(pLead, 0);
    pGone->Release();
    Out = mixtest_Render(600);
    EXPECT_EQ(Out[299 * 2], 5000);
    EXPECT_EQ(Out[300 * 2], 0);
    EXPECT_EQ(Out[599 * 2], 0);

    mix_buffer* pNow = mixtest_Fill(B, MIX_OUTPUT_RATE);
    ASSERT_NE(pNow, nullptr);
    pNow->PlayAfter(pLead, 0); // pLead has ended
    EXPECT_EQ(mixtest_Render(2)[0], 3000);
    mixtest_Release({pLead, pNow});
}
