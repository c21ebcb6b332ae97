// IMA ADPCM codec (format tag 105) in blocks of 64 samples: 36-byte mono and
// 72-byte stereo blocks, decoding and three encoding modes. A codec object is
// used by one thread at a time; the free functions are thread-safe.
#pragma once

#include "q_types.h"

enum
{
    ADPCM_FORMAT_TAG = 105,
    ADPCM_PCM_FORMAT_TAG = 1,
    ADPCM_SAMPLES_PER_BLOCK = 64,
    ADPCM_MONO_BLOCK_BYTES = 36,
    ADPCM_STEREO_BLOCK_BYTES = 72,
    ADPCM_MAX_STEP_INDEX = 88,
};

// Codec directions.
enum
{
    ADPCM_MODE_DECODE = 0,
    ADPCM_MODE_ENCODE = 1,         // running step index, then a check decode
    ADPCM_MODE_ENCODE_BEST = 2,    // best of the 89 initial step indices for the whole buffer
    ADPCM_MODE_ENCODE_BLOCKS = 3,  // best initial step index block by block (within 24 of the last)
};

// The wave-format record extended by the samples-per-block word.
struct adpcm_format
{
    u16 FormatTag;
    u16 Channels;
    u32 SamplesPerSec;
    u32 AvgBytesPerSec;
    u16 BlockAlign;
    u16 BitsPerSample;
    u16 ExtraSize;
    u16 SamplesPerBlock;
};

// Block alignment of an ADPCM format: 36 for mono and 72 for stereo at 64 samples.
s32 adpcm_BlockAlign(s32 SamplesPerBlock, s32 Channels);
adpcm_format adpcm_MakeFormat(s32 Channels, s32 Rate, s32 SamplesPerBlock = ADPCM_SAMPLES_PER_BLOCK);
adpcm_format adpcm_MakePcmFormat(s32 Channels, s32 Rate);
bool adpcm_IsValidFormat(const adpcm_format& Format);
bool adpcm_IsValidPcmFormat(const adpcm_format& Format);

// The quantiser's step at a step index (0..88, clamped).
s32 adpcm_StepSize(s32 Index);

// Decodes one mono 36-byte block into 64 samples; false when its step index
// is above 88 (the output is then untouched).
bool adpcm_DecodeMonoBlock(const u8* pBlock, s16* pOut);

class adpcm_codec
{
public:
    // 1 when Format is a valid ADPCM format (64 samples per block) and Mode is 0..3.
    s32 Setup(const adpcm_format& Format, s32 Mode);
    // Decode: BlockCount blocks of pSrc into BlockCount x 64 x channels samples
    // at pDst (interleaved); 0 when a block's step index is above 88.
    // Encode: BlockCount x 64 x channels samples of pSrc into BlockCount blocks.
    s32 Convert(const void* pSrc, void* pDst, s32 BlockCount);

    s32 GetDecodedBlockBytes() const { return ADPCM_SAMPLES_PER_BLOCK * m_Format.Channels * 2; }
    s32 GetEncodedBlockBytes() const { return m_Format.BlockAlign; }
    s32 GetMode() const { return m_Mode; }
    s32 GetStepIndex(s32 Channel) const { return m_StepIndex[Channel & 1]; }

private:
    adpcm_format m_Format = {};
    s32 m_Mode = -1;
    s32 m_StepIndex[2] = {0, 0};
};
