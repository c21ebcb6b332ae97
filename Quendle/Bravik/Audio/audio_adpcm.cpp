// IMA ADPCM codec.
//
// Block layout at 64 samples per block:
//   mono, 36 bytes:   s16 first sample, u8 step index (0..88), u8 reserved,
//                     then 32 bytes of 63 4-bit codes, low nibble first (the
//                     last high nibble is unused); 64 samples out.
//   stereo, 72 bytes: left header (4 bytes), right header (4 bytes), then 8
//                     groups of 4 bytes of left codes and 4 bytes of right
//                     codes, 8 codes per channel per group, low nibble first;
//                     64 interleaved left-right frames out.
// A step index above 88 in a header is malformed data: the conversion fails.

#include "Quendle/Bravik/Audio/audio_adpcm.h"

#include "q_memory.h"

namespace
{
const s32 s_AdpcmSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const s32 s_AdpcmIndexAdjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

const s32 ADPCM_CODES = ADPCM_SAMPLES_PER_BLOCK - 1;

inline s32 adpcm_ClampIndex(s32 i) { return i < 0 ? 0 : (i > ADPCM_MAX_STEP_INDEX ? ADPCM_MAX_STEP_INDEX : i); }
inline s32 adpcm_ClampSample(s32 s) { return s < -32768 ? -32768 : (s > 32767 ? 32767 : s); }

// One code applied to the predictor and step index (the decoder's rule, which
// the encoder also uses to track what the decoder will reconstruct).
inline void adpcm_Step(s32 Code, s32& Sample, s32& Index)
{
    const s32 Step = s_AdpcmSteps[Index];
    s32 Diff = Step >> 3;
    if (Code & 4)
        Diff += Step;
    if (Code & 2)
        Diff += Step >> 1;
    if (Code & 1)
        Diff += Step >> 2;
    Sample = adpcm_ClampSample((Code & 8) ? Sample - Diff : Sample + Diff);
    Index = adpcm_ClampIndex(Index + s_AdpcmIndexAdjust[Code]);
}

inline s16 adpcm_ReadS16(const u8* p) { return (s16)(u16)(p[0] | (p[1] << 8)); }

// Code c (0..62) of one channel: mono codes are consecutive nibbles; stereo
// codes sit in groups of 8 per channel, each group 4 bytes per channel.
inline s32 adpcm_CodeAt(const u8* pCodes, s32 c, s32 Channels, s32 Channel)
{
    if (Channels == 1)
        return (pCodes[c >> 1] >> ((c & 1) * 4)) & 15;
    const s32 Byte = (c >> 3) * 8 + Channel * 4 + ((c & 7) >> 1);
    return (pCodes[Byte] >> ((c & 1) * 4)) & 15;
}

inline void adpcm_PutCode(u8* pCodes, s32 c, s32 Channels, s32 Channel, s32 Code)
{
    const s32 Byte = Channels == 1 ? (c >> 1) : (c >> 3) * 8 + Channel * 4 + ((c & 7) >> 1);
    if (c & 1)
        pCodes[Byte] = (u8)((pCodes[Byte] & 0x0F) | (Code << 4));
    else
        pCodes[Byte] = (u8)((pCodes[Byte] & 0xF0) | Code);
}

bool adpcm_DecodeBlock(const u8* pBlock, s16* pOut, s32 Channels)
{
    for (s32 ch = 0; ch < Channels; ch++)
        if (pBlock[4 * ch + 2] > ADPCM_MAX_STEP_INDEX)
            return false;
    const u8* pCodes = pBlock + 4 * Channels;
    for (s32 ch = 0; ch < Channels; ch++)
    {
        s32 Sample = adpcm_ReadS16(pBlock + 4 * ch);
        s32 Index = pBlock[4 * ch + 2];
        s16* pDst = pOut + ch;
        *pDst = (s16)Sample;
        for (s32 c = 0; c < ADPCM_CODES; c++)
        {
            adpcm_Step(adpcm_CodeAt(pCodes, c, Channels, ch), Sample, Index);
            pDst += Channels;
            *pDst = (s16)Sample;
        }
    }
    return true;
}

// Encodes one channel of one block from a starting step index: writes the
// header and the codes (into pBlock; a trial of a search passes none), returns
// the running index after the block and adds the squared reconstruction error
// to Error. A trial stops once Error reaches Limit, its index then of no use:
// it can no longer win, as a search takes a start only for a smaller error.
s32 adpcm_EncodeChannel(const s16* pSrc, u8* pBlock, s32 Channels, s32 Channel, s32 Index, u64& Error,
                        u64 Limit = ~(u64)0)
{
    s32 Predicted = pSrc[Channel];
    u8* pCodes = nullptr;
    if (pBlock)
    {
        u8* pHead = pBlock + 4 * Channel;
        pHead[0] = (u8)(Predicted & 0xFF);
        pHead[1] = (u8)((Predicted >> 8) & 0xFF);
        pHead[2] = (u8)Index;
        pHead[3] = 0;
        pCodes = pBlock + 4 * Channels;
    }
    for (s32 c = 0; c < ADPCM_CODES; c++)
    {
        const s32 Source = pSrc[(c + 1) * Channels + Channel];
        const s32 Step = s_AdpcmSteps[Index];
        s32 Diff = Source - Predicted;
        s32 Code = 0;
        if (Diff < 0)
        {
            Code = 8;
            Diff = -Diff;
        }
        s32 t = Step;
        if (Diff >= t)
        {
            Code |= 4;
            Diff -= t;
        }
        t >>= 1;
        if (Diff >= t)
        {
            Code |= 2;
            Diff -= t;
        }
        t >>= 1;
        if (Diff >= t)
            Code |= 1;
        if (pCodes)
            adpcm_PutCode(pCodes, c, Channels, Channel, Code);
        adpcm_Step(Code, Predicted, Index);
        const s64 e = Source - Predicted;
        Error += (u64)(e * e);
        if (Error >= Limit)
            break;
    }
    return Index;
}

// The error of one block encoded from one starting index for every channel,
// nothing written; Limit or more once it reaches Limit (see above).
u64 adpcm_TrialBlock(const s16* pSrc, s32 Channels, s32 First, u64 Limit, s32* pEnd)
{
    u64 Error = 0;
    for (s32 ch = 0; ch < Channels && Error < Limit; ch++)
        pEnd[ch] = adpcm_EncodeChannel(pSrc, nullptr, Channels, ch, First, Error, Limit);
    return Error;
}

// Encodes one block with one starting index per channel; returns the error.
u64 adpcm_EncodeBlock(const s16* pSrc, u8* pBlock, s32 Channels, const s32* pStart, s32* pEnd)
{
    u64 Error = 0;
    if (Channels == 1)
        pBlock[ADPCM_MONO_BLOCK_BYTES - 1] = 0; // the unused last high nibble
    for (s32 ch = 0; ch < Channels; ch++)
        pEnd[ch] = adpcm_EncodeChannel(pSrc, pBlock, Channels, ch, pStart[ch], Error);
    if (Channels == 2)
    {
        // The unused eighth codes of the last group.
        pBlock[8 + 7 * 8 + 3] &= 0x0F;
        pBlock[8 + 7 * 8 + 7] &= 0x0F;
    }
    return Error;
}
} // namespace

s32 adpcm_StepSize(s32 Index)
{
    return s_AdpcmSteps[adpcm_ClampIndex(Index)];
}

s32 adpcm_BlockAlign(s32 SamplesPerBlock, s32 Channels)
{
    const s32 CodeBytes = ((SamplesPerBlock - 1) * Channels * 4 + 7) / 8;
    return (CodeBytes + 7) / 8 * 8 + 4 * Channels;
}

adpcm_format adpcm_MakeFormat(s32 Channels, s32 Rate, s32 SamplesPerBlock)
{
    adpcm_format f = {};
    f.FormatTag = ADPCM_FORMAT_TAG;
    f.Channels = (u16)Channels;
    f.SamplesPerSec = (u32)Rate;
    f.BlockAlign = (u16)adpcm_BlockAlign(SamplesPerBlock, Channels);
    f.AvgBytesPerSec = (u32)((u64)Rate * f.BlockAlign / (u32)SamplesPerBlock);
    f.BitsPerSample = 4;
    f.ExtraSize = 2;
    f.SamplesPerBlock = (u16)SamplesPerBlock;
    return f;
}

adpcm_format adpcm_MakePcmFormat(s32 Channels, s32 Rate)
{
    adpcm_format f = {};
    f.FormatTag = ADPCM_PCM_FORMAT_TAG;
    f.Channels = (u16)Channels;
    f.SamplesPerSec = (u32)Rate;
    f.BlockAlign = (u16)(2 * Channels);
    f.AvgBytesPerSec = (u32)Rate * f.BlockAlign;
    f.BitsPerSample = 16;
    return f;
}

bool adpcm_IsValidFormat(const adpcm_format& f)
{
    return f.FormatTag == ADPCM_FORMAT_TAG && f.ExtraSize == 2 && (f.Channels == 1 || f.Channels == 2) &&
           f.BitsPerSample == 4 && f.SamplesPerBlock >= 1 &&
           f.BlockAlign == adpcm_BlockAlign(f.SamplesPerBlock, f.Channels);
}

bool adpcm_IsValidPcmFormat(const adpcm_format& f)
{
    return f.FormatTag == ADPCM_PCM_FORMAT_TAG && (f.Channels == 1 || f.Channels == 2) && f.BitsPerSample == 16 &&
           f.BlockAlign == 2 * f.Channels && f.AvgBytesPerSec == (u64)f.BlockAlign * f.SamplesPerSec;
}

bool adpcm_DecodeMonoBlock(const u8* pBlock, s16* pOut) { return adpcm_DecodeBlock(pBlock, pOut, 1); }

s32 adpcm_codec::Setup(const adpcm_format& Format, s32 Mode)
{
    m_Mode = -1;
    m_StepIndex[0] = m_StepIndex[1] = 0;
    // The block functions handle 64 samples per block, the only size in use.
    if (!adpcm_IsValidFormat(Format) || Format.SamplesPerBlock != ADPCM_SAMPLES_PER_BLOCK || Mode < 0 || Mode > 3)
        return 0;
    m_Format = Format;
    m_Mode = Mode;
    return 1;
}

s32 adpcm_codec::Convert(const void* pSrc, void* pDst, s32 BlockCount)
{
    if (m_Mode < 0 || BlockCount < 0 || (BlockCount && (!pSrc || !pDst)))
        return 0;
    const s32 Channels = m_Format.Channels;
    const s32 BlockBytes = m_Format.BlockAlign;
    const s32 BlockSamples = ADPCM_SAMPLES_PER_BLOCK * Channels;

    if (m_Mode == ADPCM_MODE_DECODE)
    {
        const u8* pIn = static_cast<const u8*>(pSrc);
        s16* pOut = static_cast<s16*>(pDst);
        for (s32 b = 0; b < BlockCount; b++)
            if (!adpcm_DecodeBlock(pIn + (size_t)b * BlockBytes, pOut + (size_t)b * BlockSamples, Channels))
                return 0;
        return 1;
    }

    const s16* pIn = static_cast<const s16*>(pSrc);
    u8* pOut = static_cast<u8*>(pDst);
    if (m_Mode == ADPCM_MODE_ENCODE)
    {
        for (s32 b = 0; b < BlockCount; b++)
        {
            s32 End[2];
            adpcm_EncodeBlock(pIn + (size_t)b * BlockSamples, pOut + (size_t)b * BlockBytes, Channels, m_StepIndex,
                              End);
            m_StepIndex[0] = End[0];
            m_StepIndex[1] = End[1];
        }
        // Check that what was written decodes.
        if (!BlockCount)
            return 1;
        s16* pCheck = (s16*)q_malloc(BlockSamples * 2);
        if (!pCheck)
            return 0;
        s32 bOk = 1;
        for (s32 b = 0; b < BlockCount && bOk; b++)
            bOk = adpcm_DecodeBlock(pOut + (size_t)b * BlockBytes, pCheck, Channels) ? 1 : 0;
        q_free(pCheck);
        return bOk;
    }

    // The searches' trials write nothing and stop once they can no longer
    // win: the same starts win as when every trial ran to its end.
    if (m_Mode == ADPCM_MODE_ENCODE_BEST)
    {
        // The same initial index for every channel, the whole buffer per try.
        u64 BestError = ~(u64)0;
        s32 Best = 0;
        for (s32 First = 0; First <= ADPCM_MAX_STEP_INDEX; First++)
        {
            s32 Index[2] = {First, First};
            u64 Error = 0;
            for (s32 b = 0; b < BlockCount && Error < BestError; b++)
            {
                s32 End[2] = {Index[0], Index[1]};
                for (s32 ch = 0; ch < Channels && Error < BestError; ch++)
                    End[ch] = adpcm_EncodeChannel(pIn + (size_t)b * BlockSamples, nullptr, Channels, ch, Index[ch],
                                                  Error, BestError);
                Index[0] = End[0];
                Index[1] = End[1];
            }
            if (Error < BestError)
            {
                BestError = Error;
                Best = First;
            }
        }
        s32 Index[2] = {Best, Best};
        for (s32 b = 0; b < BlockCount; b++)
        {
            s32 End[2];
            adpcm_EncodeBlock(pIn + (size_t)b * BlockSamples, pOut + (size_t)b * BlockBytes, Channels, Index, End);
            Index[0] = End[0];
            Index[1] = End[1];
        }
        m_StepIndex[0] = Index[0];
        m_StepIndex[1] = Index[1];
    }
    else
    {
        // Block by block: indices within 24 of the last block's best, the
        // lowest of those with the least error. The trials go out from the
        // last block's best, where the best mostly is again, so the others
        // stop early; a lower index wins an equal error wherever it is tried.
        s32 Previous = -1;
        for (s32 b = 0; b < BlockCount; b++)
        {
            const s16* pBlockSrc = pIn + (size_t)b * BlockSamples;
            const s32 Lo = Previous < 0 ? 0 : (Previous - 24 < 0 ? 0 : Previous - 24);
            const s32 Hi = Previous < 0 ? ADPCM_MAX_STEP_INDEX : adpcm_ClampIndex(Previous + 24);
            const s32 Centre = Previous < 0 ? Lo : Previous;
            u64 BestError = ~(u64)0;
            s32 Best = -1;
            const auto Try = [&](s32 First) {
                // A lower index than the best so far also wins on the same error.
                const u64 Limit = First < Best ? BestError + 1 : BestError;
                s32 End[2];
                const u64 Error = adpcm_TrialBlock(pBlockSrc, Channels, First, Limit, End);
                if (Error < BestError || (Error == BestError && First < Best))
                {
                    BestError = Error;
                    Best = First;
                }
            };
            for (s32 d = 0; Centre - d >= Lo || Centre + d <= Hi; d++)
            {
                if (Centre - d >= Lo)
                    Try(Centre - d);
                if (d > 0 && Centre + d <= Hi)
                    Try(Centre + d);
            }
            const s32 Start[2] = {Best, Best};
            adpcm_EncodeBlock(pBlockSrc, pOut + (size_t)b * BlockBytes, Channels, Start, m_StepIndex);
            Previous = Best;
        }
    }
    return 1;
}
