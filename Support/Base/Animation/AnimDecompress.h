// Key-stream decompression: one compressed block of an animation group into
// its plain layout, and the reading of that layout. Main thread only.
#pragma once

#include "q_types.h"

class anim_group;
struct anim_key_block;

constexpr u32 ANIM_STREAM_LIMIT = 1048576;   // bytes a block's stream may span
constexpr u32 ANIM_DESC_OFFSET_MASK = 0x3FFFF; // bits 0-17: the channel's data offset
constexpr u32 ANIM_DESC_STATIC = 1u << 18;      // the animation does not drive the channel
constexpr s32 ANIM_SCALE_CODECS = 4;
constexpr s32 ANIM_ROTATION_CODECS = 7;
constexpr s32 ANIM_TRANSLATION_CODECS = 5;
constexpr f32 ANIM_U16_UNIT = 3.0518044e-05f; // the float nearest to 1 / 32767.5

// Component formats of the plain layout.
enum
{
    ANIM_FORMAT_NONE = 0,     // identity component
    ANIM_FORMAT_CONSTANT = 1, // one value for every frame
    ANIM_FORMAT_U16 = 2,      // rotation: four u16 per frame
    ANIM_FORMAT_FRAMES = 3,   // one float value per frame
};

inline u32 anim_ScaleFormat(u32 Desc) { return Desc >> 30; }
inline u32 anim_RotationFormat(u32 Desc) { return (Desc >> 28) & 3; }
inline u32 anim_TranslationFormat(u32 Desc) { return (Desc >> 26) & 3; }

// Bytes of one component's data in a block of nFrames keys (format 2 of
// scale and translation is reserved and never produced: -1).
s32 anim_ScaleDataSize(u32 Format, s32 nFrames);
s32 anim_RotationDataSize(u32 Format, s32 nFrames);
s32 anim_TranslationDataSize(u32 Format, s32 nFrames);

// The float a stored u16 rotation component stands for.
inline f32 anim_U16ToFloat(u16 c) { return static_cast<f32>(c) * ANIM_U16_UNIT - 1.0f; }
// The u16 a running rotation value is stored as (clamped to the u16 range).
u16 anim_FloatToU16(f32 c);

// Decodes the block's stream (the group's key stream at the block's offset)
// into pOut (the block's decompressed size). Every read is bounded by the
// stream and the 1 MiB limit, every write by the block; false when the
// stream is corrupt (the output is then undefined). Sets the block's channel
// count on success.
bool AnimationDecompress(anim_group* pGroup, const u8* pStream, u32 StreamBytes, anim_key_block* pBlock, u8* pOut);

// Reads only a block stream's header: its frames and the codec index of
// every channel (scale, rotation, translation); the channel count, or -1
// when the header is corrupt.
s32 anim_ReadBlockCodecs(const u8* pStream, u32 StreamBytes, s32& nFrames, u8 (*pCodecs)[1023]);

// The key-block cache: statistics and a flush for tests and tools.
s32 anim_GetCacheBytes();
s32 anim_GetCacheBlocks();
s32 anim_GetCacheBudget();
void anim_FlushKeyCache();
