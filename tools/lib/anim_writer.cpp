// Encoder of animation group files. Layout written (little-endian):
//   136-byte header (name, version 2001, counts and table offsets, the
//   table block size at 120 and the key stream size at 128, reserved words 0);
//   the table block: bones (128 bytes each), animations (80), props (36),
//   key blocks (24), in this order;
//   the key stream block: every block's compressed stream, in block order;
//   the raw events (348 bytes each), the events of each animation together.
// A block's stream: u32 H (bit position of its header), the channel data
// from bit 32 (per channel its scale, rotation and translation codec data),
// then at bit H the header: 10-bit channel count, ranged [2, 33] frames, the
// run-length descriptor fields and the three run-length codec arrays.
// Delta channels are encoded closed-loop (each step from the value the
// reader will hold), so rounding never accumulates.
#include "anim_writer.h"

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "q_math.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace
{
constexpr s32 ANIMW_HEADER = 136;
constexpr s32 ANIMW_BONE = 128;
constexpr s32 ANIMW_INFO = 80;
constexpr s32 ANIMW_PROP = 36;
constexpr s32 ANIMW_BLOCK = 24;
constexpr s32 ANIMW_EVENT = 348;
// Equals 2 / 65535, the spacing of values when [-1, 1] is spread over 16 bits;
// animw_RotationPrecision counts it twice for the u16 codecs.
constexpr f32 ANIMW_U16_UNIT = 3.0518044e-05f;
constexpr f32 ANIMW_EPS = 1.0e-6f;

// The tables are indexed by codec number, so each codec accepted by animw_Write needs an entry
// here. The formats go into the block header beside the codec numbers; several codecs may share
// one, as rotation codecs 2, 4, 5 and 6 share format 2 and differ only in scale.
const u8 s_ScaleFormat[4] = {0, 1, 3, 3};
const u8 s_RotationFormat[7] = {0, 1, 2, 3, 2, 2, 2};
const u8 s_TranslationFormat[5] = {0, 1, 1, 3, 3};
// Steps per unit of a quaternion component. The zeros belong to codecs 0 and 3, which never reach
// animw_DeltaChannel, where a zero scale would be divided by. Codec 1 is written with its own
// literal 2048, which has to agree with the entry here.
const f32 s_RotationScale[7] = {0, 2048, 2048, 0, 16384, 65536, 512};

// Appends to a vector owned by the caller, low byte first whatever the host's byte order. It holds
// a reference, so the vector must outlive it, and bytes added to the vector directly in between
// simply come before the next write.
struct animw_bytes
{
    std::vector<u8>& v;
    void U8(u32 x) { v.push_back(static_cast<u8>(x)); }
    void U16(u32 x) { U8(x); U8(x >> 8); }
    void U32(u32 x) { U16(x); U16(x >> 16); }
    void F32(f32 f)
    {
        u32 u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Vec(const vector3& a) { F32(a.x); F32(a.y); F32(a.z); }
    // Fills exactly Size bytes and keeps the last one zero, so the text is always terminated. A
    // name too long is cut without an error: a field of 34 holds at most 33 characters.
    void Text(const std::string& s, size_t Size)
    {
        for (size_t i = 0; i < Size; ++i)
            U8(i + 1 < Size && i < s.size() ? static_cast<u8>(s[i]) : 0);
    }
    void Zero(size_t n) { v.insert(v.end(), n, 0); }
};

// The translation is set last, so neither the rotation nor the scale alters it.
matrix4 animw_Local(const vector3& s, const quaternion& q, const vector3& t)
{
    matrix4 M;
    M.Setup(q);
    M.PreScale(s);
    M.SetTranslation(t);
    return M;
}

bool animw_Near(f32 a, f32 b, f32 Eps = ANIMW_EPS) { return std::fabs(a - b) <= Eps; }

// True when v lies on the codec's grid, within a ten-thousandth of a step. At scale 128, 0.5 gives
// 64 and passes, while 0.3 gives 38.4 and fails. The size limit keeps the later conversion to s32
// from overflowing, and a NaN fails it too.
bool animw_Quantizable(f32 v, f32 Scale)
{
    const double q = static_cast<double>(v) * Scale;
    return std::fabs(q) < 1.0e9 && std::fabs(q - std::nearbyint(q)) <= 1.0e-4;
}

bool animw_InRange(f32 v, f32 Scale) { return std::fabs(static_cast<double>(v) * Scale) < 1.0e9; }

s32 animw_Round(double v) { return static_cast<s32>(std::lround(v)); }

// Bits needed to hold v: 0 needs none, 5 needs 3. The zero case matters, since a field of equal
// deltas or of all-zero run values then gets width 0.
s32 animw_BitLength(u32 v)
{
    s32 n = 0;
    while (v)
    {
        n++;
        v >>= 1;
    }
    return n;
}

// One float channel of F values by closed-loop deltas; the running value
// optionally recorded.
bool animw_DeltaChannel(bitstream& BS, const std::vector<f32>& V, f32 Scale, std::string& Error)
{
    const f32 Inv = 1.0f / Scale;
    if (!animw_InRange(V[0], Scale))
    {
        Error = "value out of range of its codec";
        return false;
    }
    const s32 s = animw_Round(static_cast<double>(V[0]) * Scale);
    f32 c = static_cast<f32>(s) * Inv;
    std::vector<s64> Deltas;
    for (size_t k = 1; k < V.size(); ++k)
    {
        // Measured from the rebuilt value c and not from V[k - 1], so this step also corrects the
        // rounding error left by the one before.
        const double Want = (static_cast<double>(V[k]) - c) * Scale;
        if (std::fabs(Want) > 1.0e9)
        {
            Error = "step out of range of its codec";
            return false;
        }
        const s32 d = animw_Round(Want);
        Deltas.push_back(d);
        c = c + static_cast<f32>(static_cast<s64>(d)) * Inv;
    }
    s64 Min = 0;
    if (!Deltas.empty())
    {
        // Taking the smallest step as the base makes every stored remainder non-negative, so no
        // sign bit is needed and a steady movement costs no bits per frame.
        Min = Deltas[0];
        for (s64 d : Deltas)
            Min = d < Min ? d : Min;
    }
    u32 MaxR = 0;
    for (s64 d : Deltas)
    {
        const s64 r = d - Min;
        // The limit keeps the width at 31 bits or fewer, the largest number the 5-bit width field
        // can hold.
        if (r > 0x7FFFFFFF)
        {
            Error = "steps too far apart for one delta width";
            return false;
        }
        MaxR = static_cast<u32>(r) > MaxR ? static_cast<u32>(r) : MaxR;
    }
    const s32 w = animw_BitLength(MaxR);
    BS.WriteVariableLenS32(s);
    BS.WriteVariableLenS32(static_cast<s32>(Min));
    BS.WriteU32(static_cast<u32>(w), 5);
    for (s64 d : Deltas)
        BS.WriteU32(static_cast<u32>(d - Min), w);
    return true;
}

// Run-length field over N values.
void animw_Runs(bitstream& BS, const std::vector<u32>& Values)
{
    u32 MaxValue = 0;
    for (u32 v : Values)
        MaxValue = v > MaxValue ? v : MaxValue;
    const s32 VW = animw_BitLength(MaxValue);
    const s32 RW = 8;
    BS.WriteRangedU32(static_cast<u32>(RW), 3, 8);
    BS.WriteRangedU32(static_cast<u32>(VW), 0, 32);
    size_t i = 0;
    while (i < Values.size())
    {
        size_t n = 1;
        // A length has 8 bits, so a run stops at 255 and a longer one goes on as a new pair. A
        // real run is at least 1, which leaves 0 free as the end mark.
        while (i + n < Values.size() && Values[i + n] == Values[i] && n < 255)
            n++;
        BS.WriteU32(static_cast<u32>(n), RW);
        BS.WriteU32(Values[i], VW);
        i += n;
    }
    BS.WriteU32(0, RW);
}

// Keys lie frame by frame, all channels of one frame together: with 20 channels, frame 3 of
// channel 5 is key 65. Neither index is checked.
const animw_key& animw_Key(const animw_group& G, const animw_anim& A, s32 Frame, s32 Channel)
{
    return A.Keys[static_cast<size_t>(Frame) * G.Channels(A) + Channel];
}

// The codecs of one channel over the whole animation.
animw_codec animw_Choose(const animw_group& G, const animw_anim& A, s32 c)
{
    // A codec set for the channel wins over the animation's default, part by part, and whatever is
    // still ANIMW_AUTO is picked below from the keys. Codecs may be shorter than the channel list;
    // the channels beyond it take the default. A codec asked for outright is not checked against
    // the keys here.
    animw_codec Want = A.Default;
    if (c < static_cast<s32>(A.Codecs.size()))
    {
        if (A.Codecs[c].Scale != ANIMW_AUTO)
            Want.Scale = A.Codecs[c].Scale;
        if (A.Codecs[c].Rotation != ANIMW_AUTO)
            Want.Rotation = A.Codecs[c].Rotation;
        if (A.Codecs[c].Translation != ANIMW_AUTO)
            Want.Translation = A.Codecs[c].Translation;
    }
    const animw_key& K0 = animw_Key(G, A, 0, c);
    bool bScaleOne = true, bScaleConst = true, bRotIdent = true, bRotConst = true, bTransZero = true,
         bTransConst = true;
    for (s32 f = 0; f < A.nFrames; ++f)
    {
        const animw_key& K = animw_Key(G, A, f, c);
        for (s32 i = 0; i < 3; ++i)
        {
            bScaleOne &= animw_Near(K.Scale[i], 1.0f);
            // Constancy is compared exactly, because the constant codecs keep frame 0 alone and
            // any later difference would be lost. The test for a scale of 1 just above allows
            // ANIMW_EPS instead.
            bScaleConst &= K.Scale[i] == K0.Scale[i];
            bTransZero &= K.Translation[i] == 0.0f;
            bTransConst &= K.Translation[i] == K0.Translation[i];
        }
        const f32 q[4] = {K.Rotation.x, K.Rotation.y, K.Rotation.z, K.Rotation.w};
        const f32 q0[4] = {K0.Rotation.x, K0.Rotation.y, K0.Rotation.z, K0.Rotation.w};
        // A w of -1 passes as well, since q and -q are the same rotation.
        bRotIdent &= animw_Near(q[0], 0) && animw_Near(q[1], 0) && animw_Near(q[2], 0) && animw_Near(std::fabs(q[3]), 1);
        for (s32 i = 0; i < 4; ++i)
            bRotConst &= q[i] == q0[i];
    }
    animw_codec Out = Want;
    if (Out.Scale == ANIMW_AUTO)
    {
        bool bQuant = true;
        for (s32 i = 0; i < 3; ++i)
            bQuant &= animw_Quantizable(K0.Scale[i], 128.0f);
        // From cheapest to dearest: nothing stored, one value, deltas. A constant 1.5 is 192 / 128
        // and takes codec 1; a constant 1.3 falls between steps (166.4) and takes codec 2.
        Out.Scale = bScaleOne ? 0 : (bScaleConst && bQuant) ? 1 : 2;
    }
    if (Out.Rotation == ANIMW_AUTO)
    {
        const f32 q0[4] = {K0.Rotation.x, K0.Rotation.y, K0.Rotation.z, K0.Rotation.w};
        bool bQuant = true;
        for (f32 v : q0)
            bQuant &= animw_Quantizable(v, 2048.0f);
        // A constant rotation goes to codec 1 only if all four components lie on its 1/2048 grid.
        // A component of 0.7071 gives about 1448.2, so such a channel takes codec 4, whose steps
        // are eight times finer.
        Out.Rotation = bRotIdent ? 0 : (bRotConst && bQuant) ? 1 : 4;
    }
    if (Out.Translation == ANIMW_AUTO)
    {
        // Channels past the skeleton have no bone to compare with, so the bind test starts out
        // false for them.
        bool bQuant = true, bBind = c < static_cast<s32>(G.Bones.size());
        for (s32 i = 0; i < 3; ++i)
        {
            bQuant &= animw_Quantizable(K0.Translation[i], 128.0f);
            if (bBind)
                bBind &= K0.Translation[i] == G.Bones[c].Translation[i];
        }
        Out.Translation = bTransZero ? 0 : (bTransConst && bBind) ? 1 : (bTransConst && bQuant) ? 2 : 3;
    }
    return Out;
}

// Encodes frames First to First + F - 1, with F from 2 to 33. Codecs must hold a valid entry for
// every channel, which animw_Write checks, as they index the tables above. Size gets the unpacked
// size of the block, not the stream's: one channel with rotation codec 4, translation codec 3 and
// 33 frames counts 4 + 8 * 33 + 12 * 33 = 664 bytes.
bool animw_EncodeBlock(const animw_group& G, const animw_anim& A, const std::vector<animw_codec>& Codecs, s32 First,
                       s32 F, std::vector<u8>& Stream, u32& Size, std::string& Error)
{
    const s32 N = G.Channels(A);
    bitstream BS;
    BS.Init(4096);
    BS.SetMaxGrowSize(1 << 20);
    // Holds the place of H, which is known only after all channel data is written and is filled in
    // at the end.
    BS.WriteU32(0, 32);
    Size = 4u * N;
    for (s32 c = 0; c < N; ++c)
    {
        const animw_codec& C = Codecs[c];
        // Size is at this point the offset at which channel c's own data begins, so the test comes
        // before that data is added.
        if (Size > 0x3FFFF)
        {
            Error = "block too large for its 18-bit channel offsets";
            return false;
        }
        auto Key = [&](s32 k) -> const animw_key& { return animw_Key(G, A, First + k, c); };
        // Scale.
        switch (C.Scale)
        {
        case 0: break;
        case 1:
            for (s32 i = 0; i < 3; ++i)
            {
                if (!animw_InRange(Key(0).Scale[i], 128.0f))
                    return (Error = "scale out of range of its codec", false);
                BS.WriteVariableLenS32(animw_Round(static_cast<double>(Key(0).Scale[i]) * 128.0));
            }
            Size += 12;
            break;
        case 2:
            for (s32 i = 0; i < 3; ++i)
            {
                std::vector<f32> V;
                for (s32 k = 0; k < F; ++k)
                    V.push_back(Key(k).Scale[i]);
                if (!animw_DeltaChannel(BS, V, 128.0f, Error))
                    return false;
            }
            Size += 12u * F;
            break;
        default:
            for (s32 k = 0; k < F; ++k)
                BS.WriteVector(Key(k).Scale);
            Size += 12u * F;
            break;
        }
        // Rotation.
        switch (C.Rotation)
        {
        case 0: break;
        case 1:
        {
            const quaternion& q = Key(0).Rotation;
            const f32 v[4] = {q.x, q.y, q.z, q.w};
            for (f32 x : v)
                BS.WriteVariableLenS32(animw_Round(static_cast<double>(x) * 2048.0));
            Size += 16;
            break;
        }
        case 3:
            for (s32 k = 0; k < F; ++k)
                BS.WriteQuaternion(Key(k).Rotation);
            Size += 16u * F;
            break;
        // Codecs 2, 4, 5 and 6, which differ only in their scale. The 8 bytes per key counted
        // below are two for each component.
        default:
        {
            // Keep consecutive keys in one hemisphere so the deltas stay small.
            std::vector<quaternion> Q;
            for (s32 k = 0; k < F; ++k)
            {
                // Negating a quaternion leaves its rotation unchanged. The comparison is with the
                // key already flipped, so a flip carries on through the block; each block starts
                // from its first key as given.
                quaternion q = Key(k).Rotation;
                if (!Q.empty() && Q.back().Dot(q) < 0.0f)
                    q = -q;
                Q.push_back(q);
            }
            for (s32 i = 0; i < 4; ++i)
            {
                std::vector<f32> V;
                // Rounding may leave a component slightly outside [-1, 1], so it is clamped before
                // encoding. The indexing from x relies on x, y, z and w lying next to each other
                // in that order.
                for (const quaternion& q : Q)
                    V.push_back((&q.x)[i] < -1.0f ? -1.0f : (&q.x)[i] > 1.0f ? 1.0f : (&q.x)[i]);
                if (!animw_DeltaChannel(BS, V, s_RotationScale[C.Rotation], Error))
                    return false;
            }
            Size += 8u * F;
            break;
        }
        }
        // Translation.
        switch (C.Translation)
        {
        case 0: break;
        // No bits are written, yet 12 bytes are counted. When animw_Choose picks this codec the
        // translation equals the bone's bind translation, which the bone table already holds.
        case 1: Size += 12; break;
        case 2:
            for (s32 i = 0; i < 3; ++i)
            {
                if (!animw_InRange(Key(0).Translation[i], 128.0f))
                    return (Error = "translation out of range of its codec", false);
                BS.WriteVariableLenS32(animw_Round(static_cast<double>(Key(0).Translation[i]) * 128.0));
            }
            Size += 12;
            break;
        case 3:
            // Each axis is a channel of its own with steps of 1/16, so a key may be off by up to
            // 1/32; animw_TranslationPrecision states the same bound.
            for (s32 i = 0; i < 3; ++i)
            {
                std::vector<f32> V;
                for (s32 k = 0; k < F; ++k)
                    V.push_back(Key(k).Translation[i]);
                if (!animw_DeltaChannel(BS, V, 16.0f, Error))
                    return false;
            }
            Size += 12u * F;
            break;
        default:
            for (s32 k = 0; k < F; ++k)
                BS.WriteVector(Key(k).Translation);
            Size += 12u * F;
            break;
        }
    }
    const u32 H = static_cast<u32>(BS.GetCursor());
    BS.WriteU32(static_cast<u32>(N), 10);
    BS.WriteRangedU32(static_cast<u32>(F), 2, 33);
    // The order of these arrays is part of the format: scale, rotation and translation formats,
    // the static flags, then the three codec arrays. Each has one value per channel.
    std::vector<u32> Field[4], Codec[3];
    for (s32 c = 0; c < N; ++c)
    {
        Field[0].push_back(s_ScaleFormat[Codecs[c].Scale]);
        Field[1].push_back(s_RotationFormat[Codecs[c].Rotation]);
        Field[2].push_back(s_TranslationFormat[Codecs[c].Translation]);
        // Static may be shorter than the channel list; channels beyond its end count as not
        // static.
        Field[3].push_back(c < static_cast<s32>(A.Static.size()) && A.Static[c] ? 1u : 0u);
        Codec[0].push_back(static_cast<u32>(Codecs[c].Scale));
        Codec[1].push_back(static_cast<u32>(Codecs[c].Rotation));
        Codec[2].push_back(static_cast<u32>(Codecs[c].Translation));
    }
    for (auto& v : Field)
        animw_Runs(BS, v);
    for (auto& v : Codec)
        animw_Runs(BS, v);
    // The end is kept before going back to fill in H, because the cursor gives the stream's length
    // below and must not stay at bit 32.
    const s32 End = BS.GetCursor();
    BS.SetCursor(0);
    BS.WriteU32(H, 32);
    BS.SetCursor(End);
    if (BS.HasError())
        return (Error = "bit stream overflow", false);
    const u8* p = BS.GetDataPtr();
    // Rounds up to whole bytes, so the next block starts on a byte boundary: 100 bits take 13
    // bytes.
    Stream.assign(p, p + (End + 7) / 8);
    return true;
}

// Writes one record of fixed size: 72 bytes of mask and names, 20 of ints, 32 of floats, 24 of
// vectors, 32 of bools, 165 of strings and 3 of padding make 348. Unused slots are zeros, and the
// mask tells them from real zeros. animw_Write has checked the counts; more fields than slots
// would spill into the next group's mask bits.
void animw_WriteEvent(animw_bytes& W, const animw_event& E)
{
    // One bit per field used, filled from the low end of each group: ints from bit 0, floats from
    // 5, vectors from 13, bools from 15, strings from 23. Two ints and one float give 3 + 32 = 35.
    u32 Mask = 0;
    Mask |= ((1u << E.Ints.size()) - 1) << 0;
    Mask |= ((1u << E.Floats.size()) - 1) << 5;
    Mask |= ((1u << E.Vectors.size()) - 1) << 13;
    Mask |= ((1u << E.Bools.size()) - 1) << 15;
    Mask |= ((1u << E.Strings.size()) - 1) << 23;
    W.U32(Mask);
    W.Text(E.Type, 33);
    W.Text(E.Name, 33);
    W.Zero(2);
    for (size_t i = 0; i < 5; ++i)
        W.U32(i < E.Ints.size() ? static_cast<u32>(E.Ints[i]) : 0);
    for (size_t i = 0; i < 8; ++i)
        W.F32(i < E.Floats.size() ? E.Floats[i] : 0.0f);
    for (size_t i = 0; i < 2; ++i)
        W.Vec(i < E.Vectors.size() ? E.Vectors[i] : vector3(0, 0, 0));
    for (size_t i = 0; i < 8; ++i)
        W.U32(i < E.Bools.size() ? static_cast<u32>(E.Bools[i]) : 0);
    for (size_t i = 0; i < 5; ++i)
        W.Text(i < E.Strings.size() ? E.Strings[i] : std::string(), 33);
    W.Zero(3);
}

// Blocks start every 32 frames and hold up to 33, so the last frame of one is also the first of
// the next. The -2 keeps a final block from being left with a single frame: 33 frames make one
// block, 34 make two.
s32 animw_BlockCount(s32 nFrames) { return (nFrames - 2) / 32 + 1; }
// For 100 frames the four blocks hold 33, 33, 33 and 4 frames, starting at 0, 32, 64 and 96.
s32 animw_BlockFrames(s32 nFrames, s32 b) { return nFrames - 32 * b > 33 ? 33 : nFrames - 32 * b; }
} // namespace

// Largest error per component to expect from a codec: half a step of 1/128 for codecs 1 and 2,
// plus a little slack for float arithmetic. The slack also covers the ANIMW_EPS by which codec 0
// may differ from 1. An unknown codec gives 0.
f32 animw_ScalePrecision(s32 Codec)
{
    static const f32 s_P[4] = {0.0f, 1.0f / 256.0f, 1.0f / 256.0f, 0.0f};
    return Codec >= 0 && Codec < 4 ? s_P[Codec] + 1.0e-5f : 0.0f;
}

// Half a step of each codec's entry in s_RotationScale, so the two tables must change together.
// For codec 4 the bound comes to about 0.0001.
f32 animw_RotationPrecision(s32 Codec)
{
    // The u16 codecs add one storage step (truncation) to the delta rounding.
    static const f32 s_P[7] = {0.0f, 1.0f / 4096.0f, 1.0f / 4096.0f + 2 * ANIMW_U16_UNIT, 0.0f,
                               1.0f / 32768.0f + 2 * ANIMW_U16_UNIT, 1.0f / 131072.0f + 2 * ANIMW_U16_UNIT,
                               1.0f / 1024.0f + 2 * ANIMW_U16_UNIT};
    return Codec >= 0 && Codec < 7 ? s_P[Codec] + 1.0e-5f : 0.0f;
}

f32 animw_TranslationPrecision(s32 Codec)
{
    static const f32 s_P[5] = {0.0f, 0.0f, 1.0f / 256.0f, 1.0f / 32.0f, 0.0f};
    return Codec >= 0 && Codec < 5 ? s_P[Codec] + 1.0e-4f : 0.0f;
}

// The roll is always 0, and the scale stays as animw_key sets it by default.
animw_key animw_TurnKey(f32 PitchDegrees, f32 YawDegrees, const vector3& At)
{
    matrix4 M;
    M.Setup(radian3(PitchDegrees * 3.14159265f / 180.0f, YawDegrees * 3.14159265f / 180.0f, 0.0f));
    animw_key K;
    K.Rotation = M.GetQuaternion();
    K.Translation = At;
    return K;
}

// Calls Key once per frame, in order from 0, and makes its results the keys of a single bone
// without a parent. Nothing is checked here; animw_Write refuses the group if it has fewer than 2
// frames.
animw_group animw_OneBoneGroup(const std::string& Group, const std::string& Anim, s32 nFrames, bool bLoop,
                               const std::function<animw_key(s32 Frame)>& Key)
{
    animw_group G;
    G.Name = Group;
    animw_bone Root;
    Root.Name = "root";
    G.Bones.push_back(Root);
    animw_anim A;
    A.Name = Anim;
    A.Fps = 30;
    A.bLoop = bLoop;
    A.nFrames = nFrames;
    A.Static.assign(1, 0);
    for (s32 f = 0; f < nFrames; f++)
        A.Keys.push_back(Key(f));
    G.Anims.push_back(A);
    return G;
}

// Checks the whole group first, then encodes the keys, builds the tables and only then touches
// Out, so a failure leaves Out as it was. pReport, however, may already have entries for blocks
// encoded before the failure.
bool animw_Write(const animw_group& G, std::vector<u8>& Out, std::string& Error,
                 std::vector<animw_block_report>* pReport)
{
    const s32 nBones = static_cast<s32>(G.Bones.size());
    // The upper limit is the largest count that the 10-bit channel field of a block header can
    // hold.
    if (nBones < 1 || nBones > 1023)
        return (Error = "a group needs 1 to 1023 bones", false);
    // Parents first lets the bind pose below be built in one pass, as Bind[Parent] is ready when
    // its child needs it. It also rules out cycles.
    for (s32 i = 0; i < nBones; ++i)
        if (G.Bones[i].Parent < -1 || G.Bones[i].Parent >= i)
            return (Error = "bone '" + G.Bones[i].Name + "': its parent must come before it", false);
    // Model-space bind pose.
    std::vector<matrix4> Bind(nBones);
    for (s32 i = 0; i < nBones; ++i)
    {
        const animw_bone& B = G.Bones[i];
        const matrix4 L = animw_Local(B.Scale, B.Rotation, B.Translation);
        Bind[i] = B.Parent < 0 ? L : Bind[B.Parent] * L;
    }
    s32 nProps = 0, nEvents = 0, nBlocks = 0;
    for (const animw_anim& A : G.Anims)
    {
        const s32 N = G.Channels(A);
        // Two is the least that the frame field of a block header can express.
        if (A.nFrames < 2 || A.nFrames > 0x7FFF)
            return (Error = "animation '" + A.Name + "': needs 2 to 32767 frames", false);
        // An animation that brings ready-made blocks may come without keys, since its streams are
        // copied as they are.
        if (static_cast<s32>(A.Keys.size()) != A.nFrames * N && A.Blocks.empty())
            return (Error = "animation '" + A.Name + "': key count is not frames x channels", false);
        if (N > 1023)
            return (Error = "animation '" + A.Name + "': more than 1023 channels", false);
        if (A.Fps < 0 || A.Fps > 255)
            return (Error = "animation '" + A.Name + "': frames per second outside 0..255", false);
        if (A.Events.size() > 0x7FFF)
            return (Error = "animation '" + A.Name + "': too many events", false);
        for (const animw_prop& P : A.Props)
            if (P.Bone < 0 || P.Bone >= nBones)
                return (Error = "prop '" + P.Name + "': bone outside the skeleton", false);
        for (const animw_event& E : A.Events)
            if (E.Ints.size() > 5 || E.Floats.size() > 8 || E.Vectors.size() > 2 || E.Bools.size() > 8 ||
                E.Strings.size() > 5)
                return (Error = "event '" + E.Name + "': too many fields", false);
        if (!A.Blocks.empty() && static_cast<s32>(A.Blocks.size()) != animw_BlockCount(A.nFrames))
            return (Error = "animation '" + A.Name + "': block count does not match its frames", false);
        nProps += static_cast<s32>(A.Props.size());
        nEvents += static_cast<s32>(A.Events.size());
        nBlocks += animw_BlockCount(A.nFrames);
    }
    // The tables store these totals' running indices in 16 bits.
    if (nProps > 0x7FFF || nEvents > 0x7FFF || nBlocks > 0x7FFF)
        return (Error = "too many props, events or blocks", false);

    // Key streams.
    std::vector<u8> Keys;
    std::vector<u32> BlockOffset, BlockSize;
    std::vector<s32> BlockFrames;
    for (const animw_anim& A : G.Anims)
    {
        const s32 N = G.Channels(A);
        std::vector<animw_codec> Codecs;
        // Codecs are chosen once over all frames, so every block of the animation uses the same
        // ones.
        if (A.Blocks.empty())
            for (s32 c = 0; c < N; ++c)
            {
                animw_codec C = animw_Choose(G, A, c);
                if (C.Scale < 0 || C.Scale > 3 || C.Rotation < 0 || C.Rotation > 6 || C.Translation < 0 ||
                    C.Translation > 4)
                    return (Error = "animation '" + A.Name + "': codec index outside its table", false);
                Codecs.push_back(C);
            }
        for (s32 b = 0; b < animw_BlockCount(A.nFrames); ++b)
        {
            std::vector<u8> Stream;
            u32 Size;
            const s32 F = animw_BlockFrames(A.nFrames, b);
            if (!A.Blocks.empty())
            {
                Stream = A.Blocks[b].Stream;
                Size = A.Blocks[b].Size;
            }
            else
            {
                if (!animw_EncodeBlock(G, A, Codecs, 32 * b, F, Stream, Size, Error))
                    return (Error = "animation '" + A.Name + "': " + Error, false);
                if (pReport)
                    pReport->push_back({A.Name, b, Codecs});
            }
            if (Stream.empty())
                return (Error = "animation '" + A.Name + "': empty block stream", false);
            // Offsets count from the start of the key stream block, not of the file. They are
            // collected in the same order in which the animation table numbers its blocks.
            BlockOffset.push_back(static_cast<u32>(Keys.size()));
            BlockSize.push_back(Size);
            BlockFrames.push_back(F);
            Keys.insert(Keys.end(), Stream.begin(), Stream.end());
        }
    }

    // Table block.
    std::vector<u8> Tables;
    animw_bytes T{Tables};
    const u32 BoneOff = 0;
    for (s32 i = 0; i < nBones; ++i)
    {
        const animw_bone& B = G.Bones[i];
        T.U16(0);
        // A root's -1 is stored as 0xFFFF.
        T.U16(static_cast<u32>(static_cast<s16>(B.Parent)));
        T.U16(0);
        T.Text(B.Name, 34);
        T.Vec(B.Translation);
        // An explicit bind is written unchanged; otherwise the position and the inverse matrix
        // come from the bind pose computed above.
        if (B.bExplicitBind)
        {
            T.Vec(B.Position);
            for (f32 f : B.InvBind.m)
                T.F32(f);
        }
        else
        {
            T.Vec(Bind[i].GetTranslation());
            matrix4 Inv = Bind[i];
            Inv.InvertAffine();
            for (f32 f : Inv.m)
                T.F32(f);
        }
    }
    const u32 AnimOff = static_cast<u32>(Tables.size());
    // Index of each animation's first prop, event and block in the shared tables. This works only
    // as long as every loop that writes those tables goes through G.Anims in the same order.
    s32 iProp = 0, iEvent = 0, iBlock = 0;
    for (const animw_anim& A : G.Anims)
    {
        T.Text(A.Name, 32);
        T.U32(0);
        T.U16(static_cast<u32>(A.nFrames));
        T.U16(static_cast<u32>(A.Events.size()));
        T.U16(static_cast<u32>(iEvent));
        T.U16(static_cast<u32>(A.Props.size()));
        T.U16(static_cast<u32>(iProp));
        T.U8((A.bLoop ? 1u : 0u) | (A.bMasked ? 2u : 0u));
        T.U8(static_cast<u32>(A.Fps));
        T.U16(A.StartHeading);
        T.U16(A.TurnHeading);
        T.U16(0);
        T.Zero(2);
        vector3 D = A.Displacement;
        // Unless set explicitly, the displacement is how far channel 0 moves from the first frame
        // to the last. Without keys the stored value is kept.
        if (!A.bExplicitDisplacement && !A.Keys.empty())
            D = animw_Key(G, A, A.nFrames - 1, 0).Translation - animw_Key(G, A, 0, 0).Translation;
        T.Vec(D);
        const s32 nb = animw_BlockCount(A.nFrames);
        T.U16(0);
        T.U16(static_cast<u32>(nBones));
        T.U16(0);
        T.U16(static_cast<u32>(nb));
        T.U16(static_cast<u32>(iBlock));
        T.Zero(2);
        iProp += static_cast<s32>(A.Props.size());
        iEvent += static_cast<s32>(A.Events.size());
        iBlock += nb;
    }
    const u32 PropOff = static_cast<u32>(Tables.size());
    for (const animw_anim& A : G.Anims)
        for (const animw_prop& P : A.Props)
        {
            T.Text(P.Name, 32);
            T.U32(static_cast<u32>(P.Bone));
        }
    const u32 BlockOff = static_cast<u32>(Tables.size());
    for (size_t b = 0; b < BlockOffset.size(); ++b)
    {
        T.Zero(12);
        T.U32(BlockOffset[b]);
        T.U32(BlockSize[b]);
        T.U32(static_cast<u32>(BlockFrames[b]));
    }

    Out.clear();
    animw_bytes W{Out};
    W.Text(G.Name, 60);
    W.U32(0);
    W.U32(2001);
    W.U32(0);
    W.U32(0);
    W.U32(static_cast<u32>(nBones));
    // The table offsets count from the start of the table block, which is why the bones are at 0
    // and not behind the header.
    W.U32(BoneOff);
    W.U32(static_cast<u32>(G.Anims.size()));
    W.U32(AnimOff);
    W.U32(static_cast<u32>(nProps));
    W.U32(PropOff);
    W.U32(static_cast<u32>(nEvents));
    W.U32(0);
    W.U32(0);
    W.U32(static_cast<u32>(nBlocks));
    W.U32(BlockOff);
    W.U32(static_cast<u32>(Tables.size()));
    W.U32(0);
    W.U32(static_cast<u32>(Keys.size()));
    W.U32(0);
    Out.insert(Out.end(), Tables.begin(), Tables.end());
    Out.insert(Out.end(), Keys.begin(), Keys.end());
    // Events carry no offset of their own in the header; they follow the key streams directly, in
    // the order that iEvent counted.
    for (const animw_anim& A : G.Anims)
        for (const animw_event& E : A.Events)
            animw_WriteEvent(W, E);
    return true;
}
