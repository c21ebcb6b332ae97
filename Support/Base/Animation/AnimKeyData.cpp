// The key-block cache (one global LRU list of resident decompressed blocks
// under a byte budget) and the key queries over the plain block layout.
// Main thread only: the cache is global and not locked.
#include "AnimDecompress.h"
#include "AnimGroup.h"
#include "TrackController.h"

#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"

#include <cstring>

namespace
{
// Decodes key blocks on demand, keeps them resident under a byte budget, and answers key queries
// from them. A query turns a frame into a block and a key inside it, has AcquireStreams fetch the
// block, finds the channel's scale, rotation and translation data through its descriptor word,
// then copies or blends keys. The list, its byte count and its block count form one shared state
// that AcquireStreams and Evict keep in step. Loading one block can evict others, so a data
// pointer must not be kept across another acquire or a flush.
struct anim_key_cache
{
    anim_key_block* pHead = nullptr; // most recently used
    anim_key_block* pTail = nullptr; // least recently used
    s32 Bytes = 0;
    s32 nBlocks = 0;
    s32 Budget = 307200;
};

anim_key_cache& animkey_Cache()
{
    static anim_key_cache s_Cache;
    return s_Cache;
}

// The comparisons with pHead and pTail make this a no-op for a block that is not in the list.
// Without them, such a block with its null links would wipe the list ends.
void animkey_Unlink(anim_key_block* pBlock)
{
    anim_key_cache& C = animkey_Cache();
    if (pBlock->pPrev)
        pBlock->pPrev->pNext = pBlock->pNext;
    else if (C.pHead == pBlock)
        C.pHead = pBlock->pNext;
    if (pBlock->pNext)
        pBlock->pNext->pPrev = pBlock->pPrev;
    else if (C.pTail == pBlock)
        C.pTail = pBlock->pPrev;
    pBlock->pPrev = pBlock->pNext = nullptr;
}

// The block must not be linked already, or its old neighbours would keep pointing at it. The list
// stores plain pointers into a group's block array, so blocks have to be evicted before that array
// is freed.
void animkey_LinkHead(anim_key_block* pBlock)
{
    anim_key_cache& C = animkey_Cache();
    pBlock->pPrev = nullptr;
    pBlock->pNext = C.pHead;
    if (C.pHead)
        C.pHead->pPrev = pBlock;
    C.pHead = pBlock;
    if (!C.pTail)
        C.pTail = pBlock;
}

// A block alone in the list has two null links, just like an unlinked one; the comparison with the
// head tells them apart.
bool animkey_IsLinked(const anim_key_block* pBlock)
{
    return pBlock->pPrev || pBlock->pNext || animkey_Cache().pHead == pBlock;
}

// The block and key of a whole frame of an animation; false when the frame
// lies outside the animation's blocks.
bool animkey_Locate(const anim_info* pInfo, s32 Frame, s32& iBlock, s32& Key)
{
    if (Frame < 0)
        return false;
    iBlock = Frame >> 5;
    Key = Frame & 31;
    // The frame just past the last block exists only as that block's shared 33rd key. With 2
    // blocks, frame 64 gives block 2, key 0 and becomes block 1, key 32, while frame 65 is
    // refused. Inside the animation, frame 32 simply reads key 0 of block 1.
    if (iBlock == pInfo->Keys.nBlocks && Key == 0 && iBlock > 0)
    {
        iBlock--;
        Key = 32;
    }
    return iBlock < pInfo->Keys.nBlocks;
}

// Shared scratch of the queries: the current block and its channel layout.
struct animkey_channel
{
    const u8* pData = nullptr;
    s32 F = 0;
    u32 Desc = 0;
    const u8* pScale = nullptr;
    const u8* pRot = nullptr;
    const u8* pTrans = nullptr;
};

// The block of Frame, acquired; null when not available (corrupt, out of range).
anim_key_block* animkey_Block(anim_group* pGroup, const anim_info* pInfo, s32 Frame, s32& Key, const u8*& pData)
{
    s32 iBlock;
    pData = nullptr;
    if (!pGroup || !pInfo || !animkey_Locate(pInfo, Frame, iBlock, Key))
        return nullptr;
    const s32 Index = pInfo->Keys.iFirstBlock + iBlock;
    if (Index < 0 || Index >= pGroup->m_nKeyBlocks)
        return nullptr;
    anim_key_block* pBlock = &pGroup->m_pKeyBlocks[Index];
    pData = pBlock->AcquireStreams(pGroup);
    // The last block may hold fewer than 33 keys, so a frame can pass the block test and still lie
    // beyond the keys held.
    if (!pData || Key >= pBlock->nFrames)
        return nullptr;
    return pBlock;
}

// Resolves a channel from its descriptor word at the start of the block. The descriptor gives the
// offset of the scale data; rotation and translation follow directly, so their addresses depend on
// the sizes that the formats before them take for F keys. The block must be resident, since
// nChannels describes the decoded data.
bool animkey_Channel(const anim_key_block* pBlock, const u8* pData, s32 Channel, animkey_channel& Ch)
{
    if (Channel < 0 || Channel >= pBlock->nChannels)
        return false;
    std::memcpy(&Ch.Desc, pData + 4 * Channel, 4);
    Ch.pData = pData;
    Ch.F = pBlock->nFrames;
    Ch.pScale = pData + (Ch.Desc & ANIM_DESC_OFFSET_MASK);
    Ch.pRot = Ch.pScale + anim_ScaleDataSize(anim_ScaleFormat(Ch.Desc), Ch.F);
    Ch.pTrans = Ch.pRot + anim_RotationDataSize(anim_RotationFormat(Ch.Desc), Ch.F);
    return true;
}

inline f32 animkey_F32(const u8* p)
{
    f32 v;
    std::memcpy(&v, p, 4);
    return v;
}

inline vector3 animkey_Vec(const u8* p) { return vector3(animkey_F32(p), animkey_F32(p + 4), animkey_F32(p + 8)); }

inline quaternion animkey_Quat(const u8* p)
{
    return quaternion(animkey_F32(p), animkey_F32(p + 4), animkey_F32(p + 8), animkey_F32(p + 12));
}

inline quaternion animkey_U16Quat(const u8* p)
{
    u16 c[4];
    std::memcpy(c, p, 8);
    return quaternion(anim_U16ToFloat(c[0]), anim_U16ToFloat(c[1]), anim_U16ToFloat(c[2]), anim_U16ToFloat(c[3]));
}

// Reads key m without blending. Format 0 stores nothing and gives the neutral value, format 1
// stores one value for the whole block, and the higher formats store one per key: 12 bytes for a
// vector, 8 for a u16 rotation, 16 for a float rotation.
void animkey_Raw(const animkey_channel& Ch, s32 m, anim_key& Key)
{
    switch (anim_ScaleFormat(Ch.Desc))
    {
    case 0: Key.Scale.Set(1.0f, 1.0f, 1.0f); break;
    case 1: Key.Scale = animkey_Vec(Ch.pScale); break;
    case 3: Key.Scale = animkey_Vec(Ch.pScale + 12 * m); break;
    default: break; // reserved: left as the caller set it
    }
    switch (anim_RotationFormat(Ch.Desc))
    {
    case 0: Key.Rotation.Identity(); break;
    case 1: Key.Rotation = animkey_Quat(Ch.pRot); break;
    case 2: Key.Rotation = animkey_U16Quat(Ch.pRot + 8 * m); break;
    default: Key.Rotation = animkey_Quat(Ch.pRot + 16 * m); break;
    }
    switch (anim_TranslationFormat(Ch.Desc))
    {
    case 0: Key.Translation.Set(0.0f, 0.0f, 0.0f); break;
    case 1: Key.Translation = animkey_Vec(Ch.pTrans); break;
    case 3: Key.Translation = animkey_Vec(Ch.pTrans + 12 * m); break;
    default: break;
    }
}

inline vector3 animkey_Lerp(const vector3& a, const vector3& b, f32 t)
{
    return vector3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}

void animkey_Interp(const animkey_channel& Ch, s32 m, f32 t, anim_key& Key)
{
    // The last key of a block has no successor in it, so it blends with itself. Frame 31.5 needs
    // no second block: m is 31 and m1 is 32, the key shared with the next block.
    const s32 m1 = m + 1 < Ch.F ? m + 1 : m;
    switch (anim_ScaleFormat(Ch.Desc))
    {
    case 0: Key.Scale.Set(1.0f, 1.0f, 1.0f); break;
    case 1: Key.Scale = animkey_Vec(Ch.pScale); break;
    case 3: Key.Scale = animkey_Lerp(animkey_Vec(Ch.pScale + 12 * m), animkey_Vec(Ch.pScale + 12 * m1), t); break;
    default: break;
    }
    switch (anim_RotationFormat(Ch.Desc))
    {
    case 0: Key.Rotation.Identity(); break;
    case 1: Key.Rotation = animkey_Quat(Ch.pRot); break;
    case 2:
        anim_BlendQuatFast(Key.Rotation, animkey_U16Quat(Ch.pRot + 8 * m), animkey_U16Quat(Ch.pRot + 8 * m1), t);
        break;
    default:
        q_QuatBlendLinear(Key.Rotation, animkey_Quat(Ch.pRot + 16 * m), animkey_Quat(Ch.pRot + 16 * m1), t);
        break;
    }
    switch (anim_TranslationFormat(Ch.Desc))
    {
    case 0: Key.Translation.Set(0.0f, 0.0f, 0.0f); break;
    case 1: Key.Translation = animkey_Vec(Ch.pTrans); break;
    case 3:
        Key.Translation = animkey_Lerp(animkey_Vec(Ch.pTrans + 12 * m), animkey_Vec(Ch.pTrans + 12 * m1), t);
        break;
    default: break;
    }
}
} // namespace

// Moves the block to the front of the list on each use, which is what makes the tail the least
// recently used. A block marked corrupt returns at once, so it is neither decoded nor logged
// again.
const u8* anim_key_block::AcquireStreams(anim_group* pOwner)
{
    qcontext Scope("anim_key_block::AcquireStreams");
    anim_key_cache& C = animkey_Cache();
    if (bCorrupt)
        return nullptr;
    if (animkey_IsLinked(this))
        animkey_Unlink(this);
    // Linked before its data exists, so that the eviction loops below, which work from the tail,
    // reach this block last and stop there.
    animkey_LinkHead(this);
    if (pData)
        return pData;
    // With a budget of 307200, 300000 bytes resident and a block of 10000, tails go until at most
    // 297200 bytes remain. A block larger than the whole budget still loads once the others are
    // gone. The s64 sum cannot overflow.
    while (C.Bytes + static_cast<s64>(DecompressedSize) > C.Budget && C.pTail && C.pTail != this)
        C.pTail->Evict();
    u8* pNew = static_cast<u8*>(q_malloc(static_cast<s32>(DecompressedSize)));
    // When the heap refuses although the budget allows the block, resident blocks are given up one
    // by one and the allocation is retried after each.
    while (!pNew && C.pTail && C.pTail != this)
    {
        C.pTail->Evict();
        pNew = static_cast<u8*>(q_malloc(static_cast<s32>(DecompressedSize)));
    }
    if (!pNew)
    {
        animkey_Unlink(this);
        return nullptr;
    }
    anim_group* pG = pOwner ? pOwner : pGroup;
    if (!pG || Offset >= pG->m_KeyStreamSize ||
        !AnimationDecompress(pG, pG->m_pKeyStream + Offset, pG->m_KeyStreamSize - Offset, this, pNew))
    {
        // The block stays out of the cache and answers identity keys.
        q_free(pNew);
        animkey_Unlink(this);
        bCorrupt = true;
        q_DebugMsg("anim_key_block::AcquireStreams  corrupt key block at offset %u in %s\n", Offset,
                   pG ? pG->m_Name : "(none)");
        return nullptr;
    }
    // Data pointer and counters are set only after a successful decode, so Evict subtracts exactly
    // what was added here.
    pData = pNew;
    C.Bytes += static_cast<s32>(DecompressedSize);
    C.nBlocks++;
    return pData;
}

void anim_key_block::Evict()
{
    // A block without data was never counted, so it is only taken off the list and the totals stay
    // as they are.
    if (!pData)
    {
        if (animkey_IsLinked(this))
            animkey_Unlink(this);
        return;
    }
    anim_key_cache& C = animkey_Cache();
    animkey_Unlink(this);
    q_free(pData);
    pData = nullptr;
    C.Bytes -= static_cast<s32>(DecompressedSize);
    C.nBlocks--;
}

// Evicts nothing itself; a smaller budget takes effect when the next block that is not resident
// gets loaded.
void anim_key_block::SetCacheBudget(s32 Bytes) { animkey_Cache().Budget = Bytes; }

s32 anim_GetCacheBytes() { return animkey_Cache().Bytes; }
s32 anim_GetCacheBlocks() { return animkey_Cache().nBlocks; }
s32 anim_GetCacheBudget() { return animkey_Cache().Budget; }

void anim_FlushKeyCache()
{
    anim_key_cache& C = animkey_Cache();
    // Ends because Evict unlinks the tail whether or not it holds data.
    while (C.pTail)
        C.pTail->Evict();
}

void anim_keys::GetRawKey(anim_group* pGroup, const anim_info* pInfo, s32 Frame, s32 Channel, anim_key& Key)
{
    s32 m;
    const u8* pData;
    anim_key_block* pBlock = animkey_Block(pGroup, pInfo, Frame, m, pData);
    animkey_channel Ch;
    if (!pBlock || !animkey_Channel(pBlock, pData, Channel, Ch))
    {
        Key.Identity();
        return;
    }
    animkey_Raw(Ch, m, Key);
}

void anim_keys::GetRawKeys(anim_group* pGroup, const anim_info* pInfo, s32 Frame, anim_key* pKeys)
{
    qcontext Scope("anim_keys::GetRawKeys");
    if (!pInfo)
        return;
    s32 m;
    const u8* pData;
    anim_key_block* pBlock = animkey_Block(pGroup, pInfo, Frame, m, pData);
    // The block is acquired once for all channels, and nothing in the loop can evict it. pKeys
    // needs room for Keys.nChannels entries; when the block or a channel is unavailable, the entry
    // becomes an identity key.
    for (s32 c = 0; c < pInfo->Keys.nChannels; ++c)
    {
        animkey_channel Ch;
        if (!pBlock || !animkey_Channel(pBlock, pData, c, Ch))
            pKeys[c].Identity();
        else
            animkey_Raw(Ch, m, pKeys[c]);
    }
}

void anim_keys::GetInterpKey(anim_group* pGroup, const anim_info* pInfo, f32 Frame, s32 Channel, anim_key& Key)
{
    // The range test keeps the cast defined: negative, huge and NaN frames become -1, which the
    // block lookup refuses, so the key ends up as identity. Frame 10.25 gives n = 10 and t = 0.25.
    const s32 n = Frame >= 0.0f && Frame < 32768.0f ? static_cast<s32>(Frame) : -1;
    const f32 t = Frame - static_cast<f32>(n);
    s32 m;
    const u8* pData;
    anim_key_block* pBlock = animkey_Block(pGroup, pInfo, n, m, pData);
    animkey_channel Ch;
    if (!pBlock || !animkey_Channel(pBlock, pData, Channel, Ch))
    {
        Key.Identity();
        return;
    }
    animkey_Interp(Ch, m, t, Key);
}

void anim_keys::GetInterpKeys(anim_group* pGroup, const anim_info* pInfo, f32 Frame, anim_key* pKeys)
{
    qcontext Scope("anim_keys::GetInterpKeys");
    if (!pInfo)
        return;
    const s32 n = Frame >= 0.0f && Frame < 32768.0f ? static_cast<s32>(Frame) : -1;
    const f32 t = Frame - static_cast<f32>(n);
    s32 m;
    const u8* pData;
    anim_key_block* pBlock = animkey_Block(pGroup, pInfo, n, m, pData);
    for (s32 c = 0; c < pInfo->Keys.nChannels; ++c)
    {
        animkey_channel Ch;
        if (!pBlock || !animkey_Channel(pBlock, pData, c, Ch) || (Ch.Desc & ANIM_DESC_STATIC))
            pKeys[c].Identity();
        else
            animkey_Interp(Ch, m, t, pKeys[c]);
    }
}

// Judges by the animation's first block alone and may have to decode it. False also means that the
// answer could not be obtained.
bool anim_keys::IsBoneStatic(anim_group* pGroup, const anim_info* pInfo, s32 Channel)
{
    if (!pGroup || !pInfo || pInfo->Keys.nBlocks <= 0)
        return false;
    const s32 Index = pInfo->Keys.iFirstBlock;
    if (Index < 0 || Index >= pGroup->m_nKeyBlocks)
        return false;
    anim_key_block* pBlock = &pGroup->m_pKeyBlocks[Index];
    const u8* pData = pBlock->AcquireStreams(pGroup);
    if (!pData || Channel < 0 || Channel >= pBlock->nChannels)
        return false;
    u32 Desc;
    std::memcpy(&Desc, pData + 4 * Channel, 4);
    return (Desc & ANIM_DESC_STATIC) != 0;
}
