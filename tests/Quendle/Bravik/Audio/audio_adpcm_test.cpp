// IMA ADPCM codec: block decoding against hand-worked codes, the stereo code
// layout, malformed step indices, clamping, formats and the three encoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

namespace
{
// The reference the searches must match: one channel of one block encoded
// from a start index by the decoder's step rule, and for each block (mode 3:
// within 24 of the last block's start) or for the whole buffer (mode 2) every
// start run to its end, the first with the smallest error taken.
s32 AdpcmRefChannel(const s16* pSrc, s32 Channels, s32 Channel, s32 Index, u64& Error, u8* pBlock)
{
    static const s32 Adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    s32 Sample = pSrc[Channel];
    pBlock[4 * Channel] = (u8)(Sample & 0xFF);
    pBlock[4 * Channel + 1] = (u8)((Sample >> 8) & 0xFF);
    pBlock[4 * Channel + 2] = (u8)Index;
    for (s32 c = 0; c < 63; c++)
    {
        const s32 Source = pSrc[(c + 1) * Channels + Channel];
        const s32 Step = adpcm_StepSize(Index);
        // The magnitude against the step, a half and a quarter step in turn.
        s32 Rest = std::abs(Source - Sample);
        s32 Code = Source < Sample ? 8 : 0;
        for (s32 Bit = 4, Part = Step; Bit > 0; Bit >>= 1, Part >>= 1)
            if (Rest >= Part)
            {
                Code |= Bit;
                Rest -= Part;
            }
        s32 Diff = Step >> 3;
        if (Code & 4)
            Diff += Step;
        if (Code & 2)
            Diff += Step >> 1;
        if (Code & 1)
            Diff += Step >> 2;
        Sample = std::clamp((Code & 8) ? Sample - Diff : Sample + Diff, -32768, 32767);
        Index = std::clamp(Index + Adjust[Code & 7], 0, 88);
        const s32 Byte = 4 * Channels + (Channels == 1 ? c / 2 : (c / 8) * 8 + Channel * 4 + (c % 8) / 2);
        pBlock[Byte] |= (u8)(Code << ((c & 1) * 4));
        Error += (u64)((s64)(Source - Sample) * (Source - Sample));
    }
    return Index;
}

// Encodes Blocks blocks from one start per block (Starts) or, when Starts is
// empty, from Start0 carried over the buffer; the blocks and the error.
u64 AdpcmRefEncode(const std::vector<s16>& Source, s32 Channels, s32 Blocks, const std::vector<s32>& Starts,
                   s32 Start0, std::vector<u8>& Out)
{
    const s32 Bytes = adpcm_BlockAlign(64, Channels);
    Out.assign((size_t)Blocks * Bytes, 0);
    u64 Error = 0;
    s32 Index[2] = {Start0, Start0};
    for (s32 b = 0; b < Blocks; b++)
        for (s32 ch = 0; ch < Channels; ch++)
        {
            const s32 From = Starts.empty() ? Index[ch] : Starts[(size_t)b];
            Index[ch] = AdpcmRefChannel(Source.data() + (size_t)b * 64 * Channels, Channels, ch, From, Error,
                                        Out.data() + (size_t)b * Bytes);
        }
    return Error;
}
} // namespace

// The searching encoders give the blocks the exhaustive search gives, on a
// signal of sines, noise, steps and silence, mono and stereo.
TEST(adpcm_codec, SearchingEncodersGiveTheExhaustiveSearchsBlocks)
{
    const s32 Blocks = 24;
    for (s32 Channels = 1; Channels <= 2; Channels++)
    {
        std::vector<s16> Source((size_t)Blocks * 64 * Channels);
        u32 Seed = 12345;
        for (size_t i = 0; i < Source.size(); i++)
        {
            Seed = Seed * 1664525u + 1013904223u;
            const s32 Part = (s32)(i / (64 * Channels)) % 4;
            const double t = (double)(i / Channels);
            const s32 Noise = (s32)(Seed >> 16) - 32768;
            const s32 Value = Part == 0   ? (s32)(20000 * std::sin(t * 0.07 * (1 + (i % Channels))))
                              : Part == 1 ? Noise / (1 + (s32)(i % Channels) * 7)
                              : Part == 2 ? ((i / 9) % 2 ? 30000 : -30000)
                                          : 0;
            Source[i] = (s16)Value;
        }
        // Mode 2: the first start with the least error over the buffer.
        std::vector<u8> Expected, Trial;
        u64 Best = ~(u64)0;
        for (s32 First = 0; First <= 88; First++)
        {
            const u64 Error = AdpcmRefEncode(Source, Channels, Blocks, {}, First, Trial);
            if (Error < Best)
            {
                Best = Error;
                Expected = Trial;
            }
        }
        // Mode 3: block by block, within 24 of the last block's start.
        std::vector<s32> Starts;
        for (s32 b = 0; b < Blocks; b++)
        {
            const std::vector<s16> One(Source.begin() + (ptrdiff_t)b * 64 * Channels,
                                       Source.begin() + (ptrdiff_t)(b + 1) * 64 * Channels);
            const s32 Lo = b == 0 ? 0 : std::max(0, Starts.back() - 24);
            const s32 Hi = b == 0 ? 88 : std::min(88, Starts.back() + 24);
            u64 BlockBest = ~(u64)0;
            s32 Start = Lo;
            for (s32 First = Lo; First <= Hi; First++)
            {
                const u64 Error = AdpcmRefEncode(One, Channels, 1, {First}, 0, Trial);
                if (Error < BlockBest)
                {
                    BlockBest = Error;
                    Start = First;
                }
            }
            Starts.push_back(Start);
        }
        std::vector<u8> ExpectedBlocks;
        AdpcmRefEncode(Source, Channels, Blocks, Starts, 0, ExpectedBlocks);

        for (s32 Mode : {ADPCM_MODE_ENCODE_BEST, ADPCM_MODE_ENCODE_BLOCKS})
        {
            SCOPED_TRACE(testing::Message() << Channels << " channel(s), mode " << Mode);
            adpcm_codec Codec;
            ASSERT_EQ(Codec.Setup(adpcm_MakeFormat(Channels, 22050), Mode), 1);
            std::vector<u8> Encoded((size_t)Blocks * adpcm_BlockAlign(64, Channels));
            ASSERT_EQ(Codec.Convert(Source.data(), Encoded.data(), Blocks), 1);
            EXPECT_EQ(Encoded, Mode == ADPCM_MODE_ENCODE_BEST ? Expected : ExpectedBlocks);
        }
    }
}
