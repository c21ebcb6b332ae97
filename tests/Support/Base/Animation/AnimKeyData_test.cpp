/*
 * Checks how animation keys are found, decompressed, blended and cached. Small groups are encoded
 * and loaded, then queried by frame; a query makes the needed block resident in a cache shared by
 * all groups, which the tests observe through its counters and each block's data pointer. Some
 * cases patch the encoded bytes to set a block's recorded size or spoil its stream. The cache
 * tests depend on a known budget and an empty cache, which the fixture restores around each of
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "anim_test_util.h"

using namespace anim_test;

namespace
{
// Root translation x = the frame number, stored exactly (codec 4).
animw_group Counting(s32 nFrames)
{
    // The codec triple is scale, rotation, translation. Codec 0 stores nothing and reads as
    // identity, so the frame number in x is the only value that tells frames apart.
    return Chain(2, "COUNT", nFrames, 30, true, [](s32 f) { return KeyAt(static_cast<f32>(f)); },
                 animw_codec{0, 0, 4});
}

} // namespace

class anim_keys_test : public ::testing::Test
{
protected:
    // Cache and budget are global, so both are reset before and after each test; one test lowers
    // the budget to 50000 and would otherwise affect those that follow.
    void SetUp() override
    {
        anim_FlushKeyCache();
        anim_key_block::SetCacheBudget(307200);
    }
    void TearDown() override
    {
        anim_FlushKeyCache();
        anim_key_block::SetCacheBudget(307200);
    }
};

TEST_F(anim_keys_test, FramesAddressTheirBlockAndKey)
{
    // Neighbouring blocks share a key: block 0 holds frames 0 to 32 and block 1 starts again at
    // 32. With 40 frames, frame 39 is key 39 - 32 = 7 of block 1. With 65 frames, 64 / 32 would
    // name block 2, which does not exist, so the last frame is read as key 32 of block 1.
    struct row
    {
        s32 nFrames;
        s32 Frame;
        s32 Blocks;        // blocks of the animation
        s32 ResidentBlock; // the one block the query makes resident
    } Rows[] = {
        {33, 32, 1, 0}, // frame 32: key 32 of block 0
        {33, 0, 1, 0},  {40, 39, 2, 1}, // frame 39: key 7 of block 1
        {40, 32, 2, 1}, {65, 64, 2, 1}, // last frame a multiple of 32: key 32 of the last block
        {2, 1, 1, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(testing::Message() << R.nFrames << " frames, frame " << R.Frame);
        loaded L(Encode(Counting(R.nFrames)));
        ASSERT_NE(L.p, nullptr);
        const anim_info* pInfo = L.p->GetAnim(0);
        EXPECT_EQ(pInfo->Keys.nBlocks, R.Blocks);
        anim_key Key;
        anim_keys::GetRawKey(L.p, pInfo, R.Frame, 0, Key);
        EXPECT_EQ(Key.Translation.x, static_cast<f32>(R.Frame));
        // Together with the count of 1 below, this shows that the expected block was loaded and no
        // other.
        EXPECT_NE(L.p->m_pKeyBlocks[R.ResidentBlock].pData, nullptr);
        EXPECT_EQ(anim_GetCacheBlocks(), 1);
        anim_FlushKeyCache();
    }
}

TEST_F(anim_keys_test, Frame31Point5BlendsKeys31And32OfBlock0)
{
    loaded L(Encode(Counting(40)));
    ASSERT_NE(L.p, nullptr);
    anim_key Key;
    // Keys 31 and 32 are both in block 0 thanks to the shared key, so a blend never needs two
    // blocks. Taking key 32 from block 1 would make the count below 2.
    anim_keys::GetInterpKey(L.p, L.p->GetAnim(0), 31.5f, 0, Key);
    EXPECT_FLOAT_EQ(Key.Translation.x, 31.5f);
    EXPECT_EQ(anim_GetCacheBlocks(), 1);
    EXPECT_NE(L.p->m_pKeyBlocks[0].pData, nullptr);
    std::vector<anim_key> All(2);
    // Frame 38.25 lies in block 1, a quarter of the way from its key 6 to its key 7.
    anim_keys::GetInterpKeys(L.p, L.p->GetAnim(0), 38.25f, All.data());
    EXPECT_FLOAT_EQ(All[0].Translation.x, 38.25f);
    EXPECT_FLOAT_EQ(All[1].Translation.y, 10.0f);
}

TEST(anim_decompress, U16RotationValues)
{
    // The range -1 to 1 maps onto 0 to 65535, so 0 lands on 32767.5 and is stored as 32767. It
    // reads back slightly below zero: zero has no exact stored value. Inputs outside the range are
    // clamped to its ends.
    struct row
    {
        f32 In;
        u16 Stored;
        f32 Read;
    } Rows[] = {{0.0f, 32767, -0.0000152587890625f}, {1.0f, 65535, 1.0f}, {-1.0f, 0, -1.0f}, {2.0f, 65535, 1.0f},
                {-3.0f, 0, -1.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.In);
        EXPECT_EQ(anim_FloatToU16(R.In), R.Stored);
        EXPECT_EQ(anim_U16ToFloat(R.Stored), R.Read);
    }
    // NaN needs a defined answer of its own, since converting it to an integer is undefined
    // behaviour in C++.
    EXPECT_EQ(anim_FloatToU16(std::nanf("")), 0);
}

TEST_F(anim_keys_test, LeastRecentlyUsedBlockLeavesFirst)
{
    // Four animations of one 33-frame block each, 100000 bytes decompressed
    // (the recorded size; the data needs less).
    animw_group G = Chain(80, "A0", 33, 30, true, [](s32 f) { return KeyAt(static_cast<f32>(f)); });
    // The copies differ only in name. With one block per animation, animation index and block
    // index are the same below.
    for (s32 i = 1; i < 4; ++i)
    {
        G.Anims.push_back(G.Anims[0]);
        G.Anims.back().Name = "A" + std::to_string(i);
    }
    std::vector<u8> Bytes = Encode(G);
    // Only the low two bytes of the block table's offset are read, which is enough while the table
    // lies below 65536.
    const size_t Blocks = 136 + (Bytes[116] | Bytes[117] << 8);
    for (s32 b = 0; b < 4; ++b)
    {
        // Block records are 24 bytes long with the decompressed size at byte 16. The loader
        // refuses a size larger than the channels could fill; 80 bones over 33 frames leave room
        // for 100000.
        const size_t At = Blocks + 24 * b + 16;
        const u32 Size = 100000;
        std::memcpy(&Bytes[At], &Size, 4);
    }
    loaded L(Bytes);
    ASSERT_NE(L.p, nullptr);
    anim_key Key;
    for (s32 a = 0; a < 3; ++a)
        anim_keys::GetRawKey(L.p, L.p->GetAnim(a), 0, 0, Key);
    EXPECT_EQ(anim_GetCacheBlocks(), 3);
    EXPECT_EQ(anim_GetCacheBytes(), 300000);
    // Three blocks take 300000 of the 307200 bytes, so a fourth forces one out. This hit refreshes
    // block 0 and leaves block 1 as the oldest; evicting in order of loading would drop block 0
    // instead.
    anim_keys::GetRawKey(L.p, L.p->GetAnim(0), 1, 0, Key); // block 0 is now the most recent
    anim_keys::GetRawKey(L.p, L.p->GetAnim(3), 0, 0, Key);
    EXPECT_EQ(anim_GetCacheBlocks(), 3);
    EXPECT_EQ(L.p->m_pKeyBlocks[1].pData, nullptr); // the least recently used
    EXPECT_NE(L.p->m_pKeyBlocks[0].pData, nullptr);
    EXPECT_NE(L.p->m_pKeyBlocks[2].pData, nullptr);
    EXPECT_NE(L.p->m_pKeyBlocks[3].pData, nullptr);
    // A block larger than the whole budget still decodes, alone.
    anim_key_block::SetCacheBudget(50000);
    // Block 1 was evicted above, so it must be decompressed again. At 100000 bytes it exceeds the
    // budget by itself, so all other blocks leave and it alone stays, because the query still
    // needs its data.
    anim_keys::GetRawKey(L.p, L.p->GetAnim(1), 0, 0, Key);
    EXPECT_EQ(anim_GetCacheBlocks(), 1);
    EXPECT_EQ(Key.Translation.x, 0.0f);
    L.p->ReleaseKeyBlocks();
    EXPECT_EQ(anim_GetCacheBlocks(), 0);
}

TEST_F(anim_keys_test, StaticAndIdentityChannels)
{
    // The root's x is 5 plus the frame number, so frame 2 stores 7. That tells a stored key apart
    // from the identity key expected for a static bone.
    animw_group G = Chain(3, "S", 5, 30, false, [](s32 f) { return KeyAt(5.0f + f); });
    G.Anims[0].Static[0] = 1; // the animation does not drive the root
    loaded L(Encode(G));
    ASSERT_NE(L.p, nullptr);
    const anim_info* pInfo = L.p->GetAnim(0);
    EXPECT_TRUE(anim_keys::IsBoneStatic(L.p, pInfo, 0));
    EXPECT_FALSE(anim_keys::IsBoneStatic(L.p, pInfo, 1));
    std::vector<anim_key> Raw(3), Interp(3);
    // The two queries differ on purpose: raw keys return what the file holds, while interpolated
    // keys replace a bone the animation does not drive with identity.
    anim_keys::GetRawKeys(L.p, pInfo, 2, Raw.data());
    anim_keys::GetInterpKeys(L.p, pInfo, 2.0f, Interp.data());
    EXPECT_EQ(Raw[0].Translation.x, 7.0f);     // stored key
    EXPECT_EQ(Interp[0].Translation.x, 0.0f);  // identity
    EXPECT_EQ(Interp[0].Rotation.w, 1.0f);
    EXPECT_EQ(Interp[1].Translation.y, 10.0f); // bind translation (codec 1)
    // A channel whose three formats are 0 yields the identity key.
    animw_group H = Chain(1, "I", 3, 30, false, [](s32) { return animw_key(); });
    loaded M(Encode(H));
    anim_key K;
    // Filled with a wrong value first, so a query that left the output untouched would fail.
    K.Scale.Set(9, 9, 9);
    anim_keys::GetRawKey(M.p, M.p->GetAnim(0), 1, 0, K);
    EXPECT_EQ(K.Scale.x, 1.0f);
    EXPECT_EQ(K.Rotation.w, 1.0f);
    EXPECT_EQ(K.Translation.x, 0.0f);
}

TEST_F(anim_keys_test, CorruptBlockStaysOutLogsOnceAndAnswersIdentity)
{
    std::vector<u8> Bytes = Encode(Counting(40));
    const u32 TableSize = Bytes[120] | Bytes[121] << 8 | Bytes[122] << 16;
    // Block 1's stream starts where its record says; point its header past the end.
    const size_t BlockTable = 136 + (Bytes[116] | Bytes[117] << 8);
    // Reads the stream offset from byte 12 of the second 24-byte block record. It counts from the
    // end of the table block, hence the header size and TableSize added below.
    u32 Offset;
    std::memcpy(&Offset, &Bytes[BlockTable + 24 + 12], 4);
    const size_t Stream = 136 + TableSize + Offset;
    Bytes[Stream] = Bytes[Stream + 1] = Bytes[Stream + 2] = Bytes[Stream + 3] = 0xFF;
    loaded L(Bytes);
    // The damaged file still loads, because the tables are intact; the fault shows only when the
    // block is decompressed.
    ASSERT_NE(L.p, nullptr);
    debug_capture Capture;
    anim_key Key;
    // Frame 35 is in block 1. Repeating the query shows that the failure is remembered: each call
    // answers identity, but only the first one logs.
    for (s32 i = 0; i < 3; ++i)
    {
        anim_keys::GetRawKey(L.p, L.p->GetAnim(0), 35, 0, Key);
        EXPECT_EQ(Key.Translation.x, 0.0f);
        EXPECT_EQ(Key.Rotation.w, 1.0f);
    }
    const std::string Log = Capture.Get();
    // First and last position agree when the message occurs once, but also when it is absent, so
    // the next line rules that out.
    EXPECT_EQ(Log.find("corrupt key block"), Log.rfind("corrupt key block"));
    EXPECT_NE(Log.find("corrupt key block"), std::string::npos);
    EXPECT_EQ(anim_GetCacheBlocks(), 0);
    anim_keys::GetRawKey(L.p, L.p->GetAnim(0), 3, 0, Key); // block 0 is fine
    EXPECT_EQ(Key.Translation.x, 3.0f);
}

// Every codec decodes the source keys within its stated precision.
TEST_F(anim_keys_test, EveryCodecRoundTripsWithinItsPrecision)
{
    // Each component changes at its own pace, and the quaternion is divided by its length because
    // the codecs expect a unit rotation.
    auto Smooth = [](s32 f) {
        const f32 t = 0.1f * static_cast<f32>(f);
        animw_key k;
        k.Scale.Set(1.0f + 0.3f * std::sin(t), 0.8f + 0.01f * f, 1.25f);
        const f32 a = 0.5f * std::sin(0.7f * t), b = 0.3f * std::cos(t);
        quaternion q(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), 0.2f * std::sin(a), std::cos(a));
        const f32 n = std::sqrt(q.Dot(q));
        k.Rotation.Set(q.x / n, q.y / n, q.z / n, q.w / n);
        k.Translation.Set(30.0f * std::sin(t), 2.5f * f, -7.3f);
        return k;
    };
    // The same key for every frame, used for the codecs marked constant in the table. The rotation
    // has unit length: 0.5 squared plus 0.8660254 squared is 1.
    auto Constant = [](s32) {
        animw_key k;
        k.Scale.Set(1.5f, 0.25f, 2.0f);
        k.Rotation.Set(0.0f, 0.5f, 0.0f, 0.8660254f);
        k.Translation.Set(3.5f, -1.25f, 0.0078125f);
        return k;
    };
    // Each row varies one codec and keeps the others at scale 3, rotation 3 and translation 4, so
    // a failure points at the codec in its name.
    struct row
    {
        const char* pName;
        animw_codec Codec;
        bool bConstant;
    } Rows[] = {
        {"scale 1", {1, 3, 4}, true},       {"scale 2", {2, 3, 4}, false},     {"scale 3", {3, 3, 4}, false},
        {"rotation 1", {3, 1, 4}, true},    {"rotation 2", {3, 2, 4}, false},  {"rotation 3", {3, 3, 4}, false},
        {"rotation 4", {3, 4, 4}, false},   {"rotation 5", {3, 5, 4}, false},  {"rotation 6", {3, 6, 4}, false},
        {"translation 2", {3, 3, 2}, true}, {"translation 3", {3, 3, 3}, false}, {"translation 4", {3, 3, 4}, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // 45 frames span two blocks, so each codec is also checked in a shorter second block of 13
        // keys, frames 32 to 44.
        const s32 nFrames = 45;
        animw_group G = Chain(1, "RT", nFrames, 30, false, [&](s32 f) { return R.bConstant ? Constant(f) : Smooth(f); },
                              R.Codec);
        loaded L(Encode(G));
        ASSERT_NE(L.p, nullptr);
        const f32 ps = animw_ScalePrecision(R.Codec.Scale), pr = animw_RotationPrecision(R.Codec.Rotation),
                  pt = animw_TranslationPrecision(R.Codec.Translation);
        for (s32 f = 0; f < nFrames; ++f)
        {
            const animw_key Want = R.bConstant ? Constant(f) : Smooth(f);
            anim_key Got;
            anim_keys::GetRawKey(L.p, L.p->GetAnim(0), f, 0, Got);
            for (s32 i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(Got.Scale[i], Want.Scale[i], ps) << "frame " << f;
                EXPECT_NEAR(Got.Translation[i], Want.Translation[i], pt) << "frame " << f;
            }
            // Same rotation up to sign.
            const f32 s = Got.Rotation.Dot(Want.Rotation) < 0.0f ? -1.0f : 1.0f;
            EXPECT_NEAR(s * Got.Rotation.x, Want.Rotation.x, pr) << "frame " << f;
            EXPECT_NEAR(s * Got.Rotation.y, Want.Rotation.y, pr) << "frame " << f;
            EXPECT_NEAR(s * Got.Rotation.z, Want.Rotation.z, pr) << "frame " << f;
            EXPECT_NEAR(s * Got.Rotation.w, Want.Rotation.w, pr) << "frame " << f;
        }
        anim_FlushKeyCache();
    }
    // Translation codec 1 is the bind translation; codec 0 of each is identity.
    animw_group G = Chain(2, "B", 4, 30, false, [](s32) { return animw_key(); }, animw_codec{0, 0, 1});
    loaded L(Encode(G));
    anim_key K;
    // Channel 1 is the second bone of the chain, whose bind translation is 10 along y.
    anim_keys::GetRawKey(L.p, L.p->GetAnim(0), 2, 1, K);
    EXPECT_EQ(K.Translation.y, 10.0f);
}
