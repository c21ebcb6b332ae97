// Decompression of one key block. The compressed stream, read most
// significant bit first:
//   bits 0-31    H, the bit position of the block header;
//   at bit H     10 bits channel count N (1..1023); ranged [2, 33] frame
//                count F; four run-length fields filling the N descriptor
//                words (scale format at bit 30, rotation format at 28,
//                translation format at 26, 8 channel flags at 18); three
//                run-length arrays of N codec indexes (scale, rotation,
//                translation). A run-length field is ranged [3, 8] run width
//                RW, ranged [0, 32] value width VW, then runs of RW bits
//                count n (0 ends) and VW bits value.
//   from bit 32  per channel: its scale, rotation and translation codec data.
// The plain layout written: N descriptor words (formats, flags, offset of
// the channel's data in bits 0-17), then per channel its scale, rotation and
// translation data (sizes by format: see anim_*DataSize).
// The stream comes from a file: every read is bounded (the bit reader stops
// at the end and flags it), every write is checked against the block size,
// codec indexes against their tables, runs against N, and the formats that
// the run-length fields claim must match what the codecs wrote.
#include "AnimDecompress.h"

#include "AnimGroup.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "q_context.h"
#include "q_debug.h"

#include <cstring>

namespace
{
// Descriptor format each codec's output has.
const u8 s_ScaleCodecFormat[ANIM_SCALE_CODECS] = {0, 1, 3, 3};
const u8 s_RotationCodecFormat[ANIM_ROTATION_CODECS] = {0, 1, 2, 3, 2, 2, 2};
const u8 s_TranslationCodecFormat[ANIM_TRANSLATION_CODECS] = {0, 1, 1, 3, 3};
const f32 s_RotationDeltaScale[ANIM_ROTATION_CODECS] = {0, 0, 2048.0f, 0, 16384.0f, 65536.0f, 512.0f};

struct animdec_out
{
    u8* pBase;
    u32 Size;
    u32 Pos;
    bool bOverflow;

    void PutF32(f32 v)
    {
        if (Pos + 4 > Size)
        {
            bOverflow = true;
            return;
        }
        std::memcpy(pBase + Pos, &v, 4);
        Pos += 4;
    }
    void PutU16(u16 v)
    {
        if (Pos + 2 > Size)
        {
            bOverflow = true;
            return;
        }
        std::memcpy(pBase + Pos, &v, 2);
        Pos += 2;
    }
    // Room for n bytes written at stride positions later.
    bool Reserve(u32 n)
    {
        if (Pos + static_cast<u64>(n) > Size)
        {
            bOverflow = true;
            return false;
        }
        return true;
    }
};

// One run-length field: values given to entries in order; false when a run
// goes beyond N.
bool animdec_ReadRuns(bitstream& BS, s32 N, u32* pWords, u8* pBytes, s32 Shift, u32 FieldMask)
{
    const s32 RW = static_cast<s32>(BS.ReadRangedU32(3, 8));
    const s32 VW = static_cast<s32>(BS.ReadRangedU32(0, 32));
    if (RW > 8 || VW > 32)
        return false;
    s32 Entry = 0;
    while (!BS.HasError())
    {
        const s32 n = static_cast<s32>(BS.ReadU32(RW));
        if (n == 0)
            break;
        const u32 Value = VW ? BS.ReadU32(VW) : 0;
        if (Entry + n > N)
            return false;
        for (s32 i = 0; i < n; ++i, ++Entry)
        {
            if (pWords)
                pWords[Entry] = (pWords[Entry] & ~(FieldMask << Shift)) | ((Value & FieldMask) << Shift);
            else
                pBytes[Entry] = Value > 255 ? 255 : static_cast<u8>(Value);
        }
    }
    return !BS.HasError();
}

// F values of one float delta channel, written at stride Stride floats.
void animdec_DeltaChannel(bitstream& BS, animdec_out& Out, u32 Base, s32 F, s32 Component, s32 Stride, f32 Scale)
{
    const f32 Inv = 1.0f / Scale;
    const s32 s = BS.ReadVariableLenS32();
    const s32 d = BS.ReadVariableLenS32();
    const s32 w = static_cast<s32>(BS.ReadU32(5));
    f32 v = static_cast<f32>(s) * Inv;
    for (s32 k = 0; k < F; ++k)
    {
        if (k > 0)
        {
            const u32 r = BS.ReadU32(w);
            v = v + static_cast<f32>(static_cast<s64>(d) + static_cast<s64>(r)) * Inv;
        }
        std::memcpy(Out.pBase + Base + 4 * (static_cast<u32>(k) * Stride + Component), &v, 4);
    }
}

// F u16 values of one rotation component, written at stride 4 u16.
void animdec_U16Channel(bitstream& BS, animdec_out& Out, u32 Base, s32 F, s32 Component, f32 Scale)
{
    const f32 Inv = 1.0f / Scale;
    const s32 s = BS.ReadVariableLenS32();
    const s32 d = BS.ReadVariableLenS32();
    const s32 w = static_cast<s32>(BS.ReadU32(5));
    f32 c = static_cast<f32>(s) * Inv;
    for (s32 k = 0; k < F; ++k)
    {
        if (k > 0)
        {
            const u32 r = BS.ReadU32(w);
            c += static_cast<f32>(static_cast<s64>(d) + static_cast<s64>(r)) * Inv;
        }
        const u16 Stored = anim_FloatToU16(c);
        std::memcpy(Out.pBase + Base + 2 * (4 * static_cast<u32>(k) + Component), &Stored, 2);
    }
}

bool animdec_Scale(bitstream& BS, animdec_out& Out, u32 Codec, s32 F)
{
    switch (Codec)
    {
    case 0:
        return true;
    case 1:
        for (s32 c = 0; c < 3; ++c)
            Out.PutF32(static_cast<f32>(BS.ReadVariableLenS32()) * (1.0f / 128.0f));
        return true;
    case 2:
        if (!Out.Reserve(12u * F))
            return false;
        for (s32 c = 0; c < 3; ++c)
            animdec_DeltaChannel(BS, Out, Out.Pos, F, c, 3, 128.0f);
        Out.Pos += 12u * F;
        return true;
    case 3:
        for (s32 k = 0; k < F; ++k)
        {
            vector3 v;
            BS.ReadVector(v, "scale key", vector3(1.0f, 1.0f, 1.0f));
            Out.PutF32(v.x);
            Out.PutF32(v.y);
            Out.PutF32(v.z);
        }
        return true;
    }
    return false;
}

bool animdec_Rotation(bitstream& BS, animdec_out& Out, u32 Codec, s32 F)
{
    switch (Codec)
    {
    case 0:
        return true;
    case 1:
        for (s32 c = 0; c < 4; ++c)
            Out.PutF32(static_cast<f32>(BS.ReadVariableLenS32()) * (1.0f / 2048.0f));
        return true;
    case 3:
        for (s32 k = 0; k < F; ++k)
        {
            quaternion q;
            BS.ReadQuaternion(q, "rotation key", quaternion(0.0f, 0.0f, 0.0f, 1.0f));
            Out.PutF32(q.x);
            Out.PutF32(q.y);
            Out.PutF32(q.z);
            Out.PutF32(q.w);
        }
        return true;
    case 2:
    case 4:
    case 5:
    case 6:
        if (!Out.Reserve(8u * F))
            return false;
        for (s32 c = 0; c < 4; ++c)
            animdec_U16Channel(BS, Out, Out.Pos, F, c, s_RotationDeltaScale[Codec]);
        Out.Pos += 8u * F;
        return true;
    }
    return false;
}

bool animdec_Translation(bitstream& BS, animdec_out& Out, u32 Codec, s32 F, const anim_group* pGroup, s32 Channel)
{
    switch (Codec)
    {
    case 0:
        return true;
    case 1:
    {
        // A prop channel has no bone record: its constant is the origin.
        vector3 t(0.0f, 0.0f, 0.0f);
        if (Channel < pGroup->m_nBones)
            t = pGroup->m_pBones[Channel].BindTranslation;
        Out.PutF32(t.x);
        Out.PutF32(t.y);
        Out.PutF32(t.z);
        return true;
    }
    case 2:
        for (s32 c = 0; c < 3; ++c)
            Out.PutF32(static_cast<f32>(BS.ReadVariableLenS32()) * (1.0f / 128.0f));
        return true;
    case 3:
        if (!Out.Reserve(12u * F))
            return false;
        for (s32 c = 0; c < 3; ++c)
            animdec_DeltaChannel(BS, Out, Out.Pos, F, c, 3, 16.0f);
        Out.Pos += 12u * F;
        return true;
    case 4:
        for (s32 k = 0; k < F; ++k)
        {
            vector3 v;
            BS.ReadVector(v, "translation key", vector3(0.0f, 0.0f, 0.0f));
            Out.PutF32(v.x);
            Out.PutF32(v.y);
            Out.PutF32(v.z);
        }
        return true;
    }
    return false;
}
} // namespace

s32 anim_ScaleDataSize(u32 Format, s32 nFrames)
{
    static const s32 s_Fixed[4] = {0, 12, -1, 0};
    return Format == ANIM_FORMAT_FRAMES ? 12 * nFrames : s_Fixed[Format & 3];
}

s32 anim_RotationDataSize(u32 Format, s32 nFrames)
{
    switch (Format & 3)
    {
    case 0: return 0;
    case 1: return 16;
    case 2: return 8 * nFrames;
    default: return 16 * nFrames;
    }
}

s32 anim_TranslationDataSize(u32 Format, s32 nFrames) { return anim_ScaleDataSize(Format, nFrames); }

u16 anim_FloatToU16(f32 c)
{
    const f32 v = (c + 1.0f) * 32767.5f;
    // A stream may drive the running value out of range: clamp before the
    // conversion instead of letting it overflow.
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return static_cast<u16>(v);
}

namespace
{
// The block header at bit H: channel count, frames, the four descriptor
// fields (into pDesc, N words) and the three codec arrays.
bool animdec_Header(bitstream& BS, u32 Limit, u32 MaxDescBytes, s32& N, s32& F, u32* pDesc,
                    u8 (*pCodecs)[ANIM_MAX_CHANNELS])
{
    const u32 H = BS.ReadU32(32);
    if (BS.HasError() || H < 32 || H >= Limit * 8u)
        return false;
    BS.SetCursor(static_cast<s32>(H));
    N = static_cast<s32>(BS.ReadU32(10));
    F = static_cast<s32>(BS.ReadRangedU32(2, 33));
    if (BS.HasError() || N < 1 || F < 2 || F > 33)
        return false;
    if (static_cast<u64>(N) * 4 > MaxDescBytes)
        return false;
    std::memset(pDesc, 0, static_cast<size_t>(N) * 4);
    if (!animdec_ReadRuns(BS, N, pDesc, nullptr, 30, 3) || !animdec_ReadRuns(BS, N, pDesc, nullptr, 28, 3) ||
        !animdec_ReadRuns(BS, N, pDesc, nullptr, 26, 3) || !animdec_ReadRuns(BS, N, pDesc, nullptr, 18, 0xFF))
        return false;
    std::memset(pCodecs, 0, sizeof(u8) * 3 * ANIM_MAX_CHANNELS);
    for (s32 t = 0; t < 3; ++t)
        if (!animdec_ReadRuns(BS, N, nullptr, pCodecs[t], 0, 0xFFFFFFFFu))
            return false;
    return true;
}
} // namespace

s32 anim_ReadBlockCodecs(const u8* pStream, u32 StreamBytes, s32& nFrames, u8 (*pCodecs)[ANIM_MAX_CHANNELS])
{
    const u32 Limit = StreamBytes < ANIM_STREAM_LIMIT ? StreamBytes : ANIM_STREAM_LIMIT;
    bitstream BS;
    BS.Init(const_cast<u8*>(pStream), static_cast<s32>(Limit));
    static u32 s_Desc[ANIM_MAX_CHANNELS];
    s32 N;
    if (!animdec_Header(BS, Limit, sizeof(s_Desc), N, nFrames, s_Desc, pCodecs))
        return -1;
    return N;
}

bool AnimationDecompress(anim_group* pGroup, const u8* pStream, u32 StreamBytes, anim_key_block* pBlock, u8* pOut)
{
    qcontext Scope("AnimationDecompress");
    const u32 Limit = StreamBytes < ANIM_STREAM_LIMIT ? StreamBytes : ANIM_STREAM_LIMIT;
    bitstream BS;
    BS.Init(const_cast<u8*>(pStream), static_cast<s32>(Limit));
    // A key that is not a finite number makes the block corrupt, as any
    // other bad key data does: the caller logs it and answers identity keys.
    BS.RefuseNonFinite();
    u32* pDesc = reinterpret_cast<u32*>(pOut); // the block is heap-aligned
    u8 Codecs[3][ANIM_MAX_CHANNELS];
    s32 N, F;
    if (!animdec_Header(BS, Limit, pBlock->DecompressedSize, N, F, pDesc, Codecs) || F != pBlock->nFrames)
        return false;

    BS.SetCursor(32);
    animdec_out Out = {pOut, pBlock->DecompressedSize, static_cast<u32>(N) * 4, false};
    for (s32 i = 0; i < N; ++i)
    {
        const u32 ScaleCodec = Codecs[0][i], RotCodec = Codecs[1][i], TransCodec = Codecs[2][i];
        if (ScaleCodec >= ANIM_SCALE_CODECS || RotCodec >= ANIM_ROTATION_CODECS ||
            TransCodec >= ANIM_TRANSLATION_CODECS)
            return false;
        const u32 Desc = pDesc[i];
        if (anim_ScaleFormat(Desc) != s_ScaleCodecFormat[ScaleCodec] ||
            anim_RotationFormat(Desc) != s_RotationCodecFormat[RotCodec] ||
            anim_TranslationFormat(Desc) != s_TranslationCodecFormat[TransCodec])
            return false;
        if (Out.Pos > ANIM_DESC_OFFSET_MASK)
            return false;
        pDesc[i] = (Desc & ~ANIM_DESC_OFFSET_MASK) | Out.Pos;
        if (!animdec_Scale(BS, Out, ScaleCodec, F) || !animdec_Rotation(BS, Out, RotCodec, F) ||
            !animdec_Translation(BS, Out, TransCodec, F, pGroup, i))
            return false;
        if (Out.bOverflow || BS.HasError() || BS.NonFiniteCount() != 0)
            return false;
    }
    pBlock->nChannels = N;
    return true;
}
