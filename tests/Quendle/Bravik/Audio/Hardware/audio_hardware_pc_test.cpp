// The hardware layer's conversions and buffer set-up, checked without an
// output device (the mixer's buffers work without one).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/audio_adpcm.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"

// Pins down how volumes and pitches become mixer units, how a channel gets a hot buffer from its
// sample record, and how ADPCM data is decoded into a buffer. The first test calls the conversion
// functions directly, then the channel manager's setters, which clamp before storing. The later
// tests go through real mixer buffers: a buffer is created or set up, filled, and read back by
// locking it and copying the samples out. Buffers obtained this way are released by the test that
// got them.
TEST(audio_hardware, VolumeAndPitchConversions)
{
    struct volume_row
    {
        f32 Volume;
        s32 Hundredths;
    };
    // Hundredths of a decibel, 2000 * log10(volume): 0.5 gives -602 and 0.0001 gives -8000.
    // 0.000001 would give -12000 but stops at the floor of -10000, which zero and negative
    // volumes, having no logarithm, also get.
    const volume_row Volumes[] = {{1.0f, 0},        {0.5f, -602},      {0.000001f, -10000}, {0.0f, -10000},
                                  {0.25f, -1204},   {0.00001f, -10000}, {0.0001f, -8000},   {-1.0f, -10000}};
    for(const volume_row& r : Volumes)
    {
        SCOPED_TRACE(r.Volume);
        EXPECT_EQ(audio_VolumeToHundredths(r.Volume), r.Hundredths);
    }
    struct pitch_row
    {
        u32 Rate;
        f32 Pitch;
        u32 Hz;
    };
    // Rate times pitch, fraction dropped, held within 100 .. 200000: 22050 * 0.75 = 16537.5 gives
    // 16537, 22050 * 0.001 = 22.05 gives 100, and 150000 * 2 gives 200000.
    const pitch_row Pitches[] = {
        {22050, 1.0f, 22050}, {22050, 2.0f, 44100}, {22050, 0.001f, 100},
        {44100, 1.0f / 64.0f, 689}, {150000, 2.0f, 200000}, {22050, 0.75f, 16537},
    };
    for(const pitch_row& r : Pitches)
    {
        SCOPED_TRACE(r.Pitch);
        EXPECT_EQ(audio_PitchToFrequency(r.Rate, r.Pitch), r.Hz);
    }
    // The channel manager holds pitches within 1/64 .. 2 and volumes within 0 .. 1.
    audio_channel c = {};
    g_AudioChannelMgr.SetPitch(&c, 0.001f);
    EXPECT_EQ(c.Pitch, 1.0f / 64.0f);
    g_AudioChannelMgr.SetPitch(&c, 3.0f);
    EXPECT_EQ(c.Pitch, 2.0f);
    // Compared for equality, so a pitch change must mark nothing but the pitch as dirty.
    EXPECT_EQ(c.Dirty, (u32)CHANNEL_DIRTY_PITCH);
    g_AudioChannelMgr.SetEffectSend(&c, 1.5f);
    EXPECT_EQ(c.EffectSend, 1.0f);
}

namespace
{
// The record only points at pData, so the caller's bytes must outlive it.
audio_sample hwtest_Sample(u32 Format, const u8* pData, u32 Size, u32 NSamples, s32 Loop = 0)
{
    audio_sample s = {};
    s.Format = Format;
    s.pData = pData;
    s.DataSize = Size;
    s.NSamples = NSamples;
    s.SampleRate = 22050;
    s.Loop = Loop;
    s.AmplitudeOffset = -1;
    s.MarkerOffset = -1;
    return s;
}

// Locking the whole buffer from offset 0 does not wrap, so the first region holds everything and
// the second is ignored. If the lock fails, the result stays all zeros.
std::vector<s16> hwtest_Contents(mix_buffer* b)
{
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    std::vector<s16> Out(b->GetSize() / 2);
    if(b->Lock(0, b->GetSize(), &p1, &n1, &p2, &n2))
    {
        std::memcpy(Out.data(), p1, n1);
        b->Unlock();
    }
    return Out;
}
} // namespace

TEST(audio_hardware, HotBuffersTakeTheirSizeAndFormatFromTheRecord)
{
    // Ten ADPCM blocks of silence: step index 0, first sample 100.
    std::vector<u8> Adpcm(360, 0);
    for(s32 b = 0; b < 10; b++)
        Adpcm[b * 36] = 100;
    std::vector<u8> Pcm(400);
    for(s32 i = 0; i < 200; i++)
    {
        Pcm[i * 2] = (u8)i;
        Pcm[i * 2 + 1] = 0;
    }
    struct row
    {
        const char* Name;
        audio_sample Sample;
        u32 BufferBytes;
        u32 Format;
        s32 Looping;
        s16 First;
    };
    // An ADPCM block is 36 bytes for 64 samples, or 128 bytes decoded: 360 bytes make 10 blocks
    // and 1280 bytes. In the last row 40 bytes are one block and 4 spare bytes, rounded up to two
    // blocks, 256 bytes.
    const row Rows[] = {
        {"ADPCM: ten blocks hold 640 samples", hwtest_Sample(0, Adpcm.data(), 360, 640), 1280, 0, 0, 100},
        {"size twice the samples: PCM whatever the record says", hwtest_Sample(0, Pcm.data(), 400, 200), 400, 1, 0, 0},
        {"PCM, looping", hwtest_Sample(1, Pcm.data(), 400, 200, 5), 400, 1, 1, 0},
        {"loop value -1 does not loop", hwtest_Sample(2, Pcm.data(), 400, 200, -1), 400, 1, 0, 0},
        {"a partial block still takes a whole block's room", hwtest_Sample(0, Adpcm.data(), 40, 64), 256, 0, 0, 100},
    };
    for(const row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        // A copy, because set-up rewrites Format in the record when the size shows PCM.
        audio_sample s = r.Sample;
        audio_channel c = {};
        c.pSample = &s;
        g_AudioHardware.SetUpHotBuffer(&c);
        ASSERT_NE(c.pBuffer, nullptr);
        EXPECT_EQ(c.pBuffer->GetSize(), r.BufferBytes);
        EXPECT_EQ(s.Format, r.Format);
        EXPECT_EQ(c.Looping, r.Looping);
        EXPECT_EQ(c.LastPosition, -1);
        std::vector<s16> Data = hwtest_Contents(c.pBuffer);
        EXPECT_EQ(Data[0], r.First);
        if(r.Format == 0)
            EXPECT_EQ(Data[63], 100); // code 0 at step 7 adds nothing
        else
            EXPECT_EQ(Data[199], 199);
        c.pBuffer->Release();
    }
    // A format the hardware cannot play gets no buffer.
    audio_sample Odd = hwtest_Sample(3, Pcm.data(), 400, 100);
    audio_channel c = {};
    c.pSample = &Odd;
    g_AudioHardware.SetUpHotBuffer(&c);
    EXPECT_EQ(c.pBuffer, nullptr);
    EXPECT_FALSE(g_AudioHardware.IsStillPlaying(&c));
}

// One bad block silences the whole buffer, including the valid block decoded before it.
TEST(audio_hardware, MalformedAdpcmIsReportedAndSilenced)
{
    std::vector<u8> Adpcm(72, 0);
    Adpcm[0] = 50;
    Adpcm[36] = 50;
    Adpcm[38] = 89; // step index beyond the table
    mix_buffer* b = mix_CreateBuffer(256, 22050);
    ASSERT_NE(b, nullptr);
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    ASSERT_TRUE(b->Lock(0, 256, &p1, &n1, &p2, &n2));
    std::memset(p1, 0x55, n1); // stale bytes that must not survive
    b->Unlock();
    debug_capture Capture;
    audio_hardware::FillAdpcm(b, Adpcm.data(), 72, 0, 0);
    EXPECT_TRUE(Capture.Contains("Malformed input data\n"));
    for(s16 x : hwtest_Contents(b))
        ASSERT_EQ(x, 0);
    // Stream fills go to a half of a ring and decode at most the limit.
    mix_buffer* Ring = mix_CreateBuffer(AUDIO_STREAM_BUFFER_BYTES, 44100);
    ASSERT_NE(Ring, nullptr);
    std::vector<u8> Good(36, 0);
    Good[0] = 7;
    // 36864 encoded bytes are 1024 blocks, or 131072 decoded bytes, so the fill lands at sample
    // 65536. The zeros checked at sample 65600 and sample 0 show that nothing spills past the
    // block or into the first half.
    audio_hardware::FillAdpcm(Ring, Good.data(), 36, 36864, 36864);
    std::vector<s16> r = hwtest_Contents(Ring);
    EXPECT_EQ(r[65536], 7);
    EXPECT_EQ(r[65536 + 63], 7);
    EXPECT_EQ(r[65536 + 64], 0);
    EXPECT_EQ(r[0], 0);
    Ring->Release();
    b->Release();
}
