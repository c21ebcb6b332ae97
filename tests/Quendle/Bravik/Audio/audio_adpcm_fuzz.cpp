// Feeds arbitrary bytes to the ADPCM codec: decoded as mono and stereo
// blocks, and encoded as 16-bit samples in each encoder mode (the first byte
// picks the channels and the mode).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quendle/Bravik/Audio/audio_adpcm.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size < 1 || Size > (1u << 16))
        return 0;
    const s32 Channels = (pData[0] & 1) + 1;
    const s32 Mode = 1 + (pData[0] >> 1) % 3;
    pData++;
    Size--;
    const adpcm_format Format = adpcm_MakeFormat(Channels, 22050);

    adpcm_codec Decoder;
    if (!Decoder.Setup(Format, ADPCM_MODE_DECODE))
        __builtin_trap();
    const s32 Blocks = (s32)(Size / Format.BlockAlign);
    std::vector<s16> Pcm((size_t)Blocks * 64 * Channels);
    Decoder.Convert(pData, Pcm.data(), Blocks);

    // Encode the bytes as samples; a good encode must decode again.
    const s32 EncodeBlocks = (s32)(Size / (2 * 64 * (size_t)Channels));
    std::vector<s16> Source((size_t)EncodeBlocks * 64 * Channels);
    for (size_t i = 0; i < Source.size(); i++)
        Source[i] = (s16)(u16)(pData[2 * i] | (pData[2 * i + 1] << 8));
    adpcm_codec Encoder;
    if (!Encoder.Setup(Format, Mode))
        __builtin_trap();
    std::vector<u8> Encoded((size_t)EncodeBlocks * Format.BlockAlign);
    if (!Encoder.Convert(Source.data(), Encoded.data(), EncodeBlocks))
        __builtin_trap();
    std::vector<s16> Decoded(Source.size());
    if (!Decoder.Convert(Encoded.data(), Decoded.data(), EncodeBlocks))
        __builtin_trap();
    // Every block starts with its source sample exactly.
    for (s32 b = 0; b < EncodeBlocks; b++)
        for (s32 c = 0; c < Channels; c++)
            if (Decoded[(size_t)b * 64 * Channels + c] != Source[(size_t)b * 64 * Channels + c])
                __builtin_trap();
    return 0;
}
