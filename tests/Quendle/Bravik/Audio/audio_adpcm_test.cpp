// IMA ADPCM codec: block decoding against hand-worked codes, the stereo code
// layout, malformed step indices, clamping, formats and the three encoders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Quendle/Bravik/Audio/audio_adpcm.h"

namespace
{
std::vector<u8> AdpcmTestMonoBlock(s16 First, u8 Index, const std::vector<u8>& Codes)
{
    std::vector<u8> b(ADPCM_MONO_BLOCK_BYTES, 0);
    b[0] = (u8)(First & 0xFF);
    b[1] = (u8)((u16)First >> 8);
    b[2] = Index;
    for (size_t c = 0; c < Codes.size(); c++)
        b[4 + c / 2] |= (u8)(Codes[c] << ((c & 1) * 4));
    return b;
}

std::vector<s16> AdpcmTestSine(size_t n, double Hz, double Rate, double Level)
{
    std::vector<s16> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (s16)std::lrint(32767.0 * Level * std::sin(2.0 * 3.14159265358979 * Hz * (double)i / Rate));
    return v;
}

double AdpcmTestSnr(const std::vector<s16>& a, const std::vector<s16>& b)
{
    double Signal = 0, Noise = 0;
    for (size_t i = 0; i < a.size(); i++)
    {
        Signal += (double)a[i] * a[i];
        Noise += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
    }
    return 10.0 * std::log10(Signal / (Noise > 0 ? Noise : 1e-9));
}
} // namespace

TEST(adpcm_codec, MonoBlockDecodesCodesByTheStepRule)
{
    struct row
    {
        const char* pName;
        s16 First;
        u8 Index;
        std::vector<u8> Codes;
        std::vector<s16> Expected; // the first samples out
    };
    const row Rows[] = {
        // Step 7 gives code-0 differences of 0: all 64 samples equal the first.
        {"silence at step 0", 1234, 0, {}, std::vector<s16>(64, 1234)},
        // 4: +7 (step 7), index 2 (step 9); 12: -(1 + 9), index 4 (step 11);
        // 7: +(1 + 11 + 5 + 2), index 12 (step 23); 1: +(2 + 5), index 11.
        {"worked codes", 0, 0, {4, 12, 7, 1}, {0, 7, -3, 16, 23}},
        // Clamped at both ends.
        {"clamp high", 32767, 40, {7, 7, 7}, {32767, 32767, 32767, 32767}},
        {"clamp low", -32768, 40, {15, 15}, {-32768, -32768, -32768}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const std::vector<u8> Block = AdpcmTestMonoBlock(r.First, r.Index, r.Codes);
        s16 Out[64];
        ASSERT_TRUE(adpcm_DecodeMonoBlock(Block.data(), Out));
        for (size_t i = 0; i < r.Expected.size(); i++)
            EXPECT_EQ(Out[i], r.Expected[i]) << "sample " << i;

        adpcm_codec Codec;
        ASSERT_EQ(Codec.Setup(adpcm_MakeFormat(1, 22050), ADPCM_MODE_DECODE), 1);
        s16 Again[64];
        ASSERT_EQ(Codec.Convert(Block.data(), Again, 1), 1);
        EXPECT_EQ(0, std::memcmp(Out, Again, sizeof(Out)));
    }
}

TEST(adpcm_codec, StepIndexAbove88FailsTheConversion)
{
    adpcm_codec Mono, Stereo;
    ASSERT_EQ(Mono.Setup(adpcm_MakeFormat(1, 22050), ADPCM_MODE_DECODE), 1);
    ASSERT_EQ(Stereo.Setup(adpcm_MakeFormat(2, 22050), ADPCM_MODE_DECODE), 1);
    s16 Out[128];
    std::vector<u8> Blocks = AdpcmTestMonoBlock(0, 88, {});
    const std::vector<u8> Bad = AdpcmTestMonoBlock(0, 89, {});
    Blocks.insert(Blocks.end(), Bad.begin(), Bad.end());
    EXPECT_EQ(Mono.Convert(Blocks.data(), Out, 1), 1);
    EXPECT_EQ(Mono.Convert(Blocks.data(), Out, 2), 0); // the second block is malformed
    EXPECT_FALSE(adpcm_DecodeMonoBlock(Bad.data(), Out));

    std::vector<u8> StereoBlock(ADPCM_STEREO_BLOCK_BYTES, 0);
    StereoBlock[6] = 89; // right channel's step index
    EXPECT_EQ(Stereo.Convert(StereoBlock.data(), Out, 1), 0);
}

TEST(adpcm_codec, StereoBlockInterleavesGroupsOfEightCodes)
{
    std::vector<u8> b(ADPCM_STEREO_BLOCK_BYTES, 0);
    b[0] = 100;        // left first sample 100, index 0
    b[4] = (u8)-100;   // right first sample -100, index 0
    b[5] = 0xFF;
    b[8] = 0x04;       // left code 0 = 4: +7
    b[12] = 0x0C;      // right code 0 = 12: -7
    b[16] = 0x04;      // left code 8 (second group) = 4
    adpcm_codec Codec;
    ASSERT_EQ(Codec.Setup(adpcm_MakeFormat(2, 22050), ADPCM_MODE_DECODE), 1);
    EXPECT_EQ(Codec.GetDecodedBlockBytes(), 256);
    EXPECT_EQ(Codec.GetEncodedBlockBytes(), 72);
    s16 Out[128];
    ASSERT_EQ(Codec.Convert(b.data(), Out, 1), 1);
    EXPECT_EQ(Out[0], 100);
    EXPECT_EQ(Out[1], -100);
    EXPECT_EQ(Out[2], 107);
    EXPECT_EQ(Out[3], -107);
    // Left: after +7 the index is 2 (step 9); codes 1..7 are 0 (+1 each while
    // the index falls back: steps 9, 8, 7 -> +1, +1, +0 ...). Code 8 = 4 adds
    // its step on top of step / 8, so frame 9 rises clearly above frame 8.
    EXPECT_GT(Out[2 * 9], Out[2 * 8] + 5);
    EXPECT_EQ(Out[2 * 9 + 1], Out[2 * 8 + 1]); // right code 8 is 0 at step 7
}

TEST(adpcm_codec, FormatsAndValidity)
{
    const adpcm_format Mono = adpcm_MakeFormat(1, 22050);
    EXPECT_EQ(Mono.BlockAlign, 36);
    EXPECT_EQ(Mono.AvgBytesPerSec, 22050u * 36 / 64);
    EXPECT_EQ(adpcm_MakeFormat(2, 44100).BlockAlign, 72);
    EXPECT_EQ(adpcm_BlockAlign(256, 1), 132);

    struct row
    {
        const char* pName;
        void (*Spoil)(adpcm_format&);
    };
    const row Rows[] = {
        {"tag", [](adpcm_format& f) { f.FormatTag = 1; }},
        {"extra size", [](adpcm_format& f) { f.ExtraSize = 0; }},
        {"channels", [](adpcm_format& f) { f.Channels = 3; }},
        {"bits", [](adpcm_format& f) { f.BitsPerSample = 8; }},
        {"alignment", [](adpcm_format& f) { f.BlockAlign = 40; }},
    };
    EXPECT_TRUE(adpcm_IsValidFormat(Mono));
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        adpcm_format f = Mono;
        r.Spoil(f);
        EXPECT_FALSE(adpcm_IsValidFormat(f));
        adpcm_codec Codec;
        EXPECT_EQ(Codec.Setup(f, ADPCM_MODE_DECODE), 0);
    }

    adpcm_format Pcm = adpcm_MakePcmFormat(2, 44100);
    EXPECT_TRUE(adpcm_IsValidPcmFormat(Pcm));
    Pcm.AvgBytesPerSec++;
    EXPECT_FALSE(adpcm_IsValidPcmFormat(Pcm));

    adpcm_codec Codec;
    s16 In[64] = {};
    u8 Out[36];
    EXPECT_EQ(Codec.Convert(In, Out, 1), 0); // not set up
    EXPECT_EQ(Codec.Setup(Mono, 4), 0);
}

TEST(adpcm_codec, EncodersRoundTripASine)
{
    const s32 Blocks = 40;
    for (s32 Channels = 1; Channels <= 2; Channels++)
    {
        const std::vector<s16> Left = AdpcmTestSine(Blocks * 64, 440, 22050, 0.6);
        const std::vector<s16> Right = AdpcmTestSine(Blocks * 64, 1234, 22050, 0.3);
        std::vector<s16> Source;
        for (size_t i = 0; i < Left.size(); i++)
        {
            Source.push_back(Left[i]);
            if (Channels == 2)
                Source.push_back(Right[i]);
        }
        const adpcm_format Format = adpcm_MakeFormat(Channels, 22050);
        double Error[4] = {};
        for (s32 Mode = ADPCM_MODE_ENCODE; Mode <= ADPCM_MODE_ENCODE_BLOCKS; Mode++)
        {
            SCOPED_TRACE(testing::Message() << Channels << " channel(s), mode " << Mode);
            adpcm_codec Encoder, Decoder;
            ASSERT_EQ(Encoder.Setup(Format, Mode), 1);
            ASSERT_EQ(Decoder.Setup(Format, ADPCM_MODE_DECODE), 1);
            std::vector<u8> Encoded((size_t)Blocks * Format.BlockAlign);
            ASSERT_EQ(Encoder.Convert(Source.data(), Encoded.data(), Blocks), 1);
            std::vector<s16> Decoded(Source.size());
            ASSERT_EQ(Decoder.Convert(Encoded.data(), Decoded.data(), Blocks), 1);
            EXPECT_GT(AdpcmTestSnr(Source, Decoded), 25.0);
            // Every block starts with the source's own first sample.
            for (s32 b = 0; b < Blocks; b++)
                for (s32 ch = 0; ch < Channels; ch++)
                    EXPECT_EQ(Decoded[(size_t)b * 64 * Channels + ch], Source[(size_t)b * 64 * Channels + ch]);
            for (size_t i = 0; i < Source.size(); i++)
                Error[Mode] += ((double)Source[i] - Decoded[i]) * ((double)Source[i] - Decoded[i]);
        }
        // Mode 2 tries index 0 too, which is where mode 1 starts.
        EXPECT_LE(Error[ADPCM_MODE_ENCODE_BEST], Error[ADPCM_MODE_ENCODE]);
    }
}

TEST(adpcm_codec, SearchingEncodersFindTheExactStartIndex)
{
    // Silence reconstructs exactly only from start index 0 (step 7, so a
    // code-0 difference of 0); every other start leaves an error.
    const std::vector<s16> Silence(3 * 64, 0);
    for (s32 Mode : {ADPCM_MODE_ENCODE_BEST, ADPCM_MODE_ENCODE_BLOCKS})
    {
        SCOPED_TRACE(Mode);
        adpcm_codec Codec;
        ASSERT_EQ(Codec.Setup(adpcm_MakeFormat(1, 22050), Mode), 1);
        std::vector<u8> Encoded(3 * 36);
        ASSERT_EQ(Codec.Convert(Silence.data(), Encoded.data(), 3), 1);
        for (s32 b = 0; b < 3; b++)
            EXPECT_EQ(Encoded[b * 36 + 2], 0) << "block " << b;
    }
}
