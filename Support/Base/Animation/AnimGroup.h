// Animation groups: one skeleton with every animation made for it (bones,
// named animations, events, prop channels and the compressed key streams),
// the resource type "Animation" of the ".anim" and ".charanim" files. A group
// is immutable after loading apart from its key-block records, which belong
// to the key-block cache (AnimKeyData.h). Main thread only.
#pragma once

#include "q_matrix.h"
#include "q_quaternion.h"
#include "q_types.h"
#include "q_vector.h"

class anim_event;
class anim_group;
class qstring;
template <class T> class qarray;

constexpr s32 ANIM_FILE_VERSION = 2001;
constexpr s32 ANIM_HEADER_SIZE = 136;
constexpr s32 ANIM_BONE_RECORD_SIZE = 128;
constexpr s32 ANIM_INFO_RECORD_SIZE = 80;
constexpr s32 ANIM_PROP_RECORD_SIZE = 36;
constexpr s32 ANIM_BLOCK_RECORD_SIZE = 24;
constexpr s32 ANIM_EVENT_RECORD_SIZE = 348;
constexpr s32 ANIM_GROUP_NAME_SIZE = 60;
constexpr s32 ANIM_BONE_NAME_SIZE = 34;
constexpr s32 ANIM_NAME_SIZE = 32;
constexpr s32 ANIM_BLOCK_FRAMES = 32;       // frames per key block (plus the shared last key)
constexpr s32 ANIM_MAX_CHANNELS = 1023;     // the block header's 10-bit channel count
constexpr f32 ANIM_HEADING_UNIT = 0.000095875264f; // radians per unit of a stored u16 heading
constexpr u8 ANIM_FLAG_LOOP = 0x01;
constexpr u8 ANIM_FLAG_MASKED = 0x02;      // a layer mixes only the channels it drives

// One key: scale, rotation (x, y, z, w), translation; ten floats.
struct anim_key
{
    vector3 Scale;
    quaternion Rotation;
    vector3 Translation;

    void Identity()
    {
        Scale.Set(1.0f, 1.0f, 1.0f);
        Rotation.Identity();
        Translation.Set(0.0f, 0.0f, 0.0f);
    }
};
static_assert(sizeof(anim_key) == 40, "anim_key is ten floats");

// A run of 32 frames (33 keys, the last shared with the next block) of one
// animation, decompressed on demand into the global cache.
struct anim_key_block
{
    anim_key_block* pPrev = nullptr; // cache list links (null when not linked)
    anim_key_block* pNext = nullptr;
    u8* pData = nullptr;             // decompressed block, null when not resident
    u32 Offset = 0;                  // of the compressed stream in the key stream block
    u32 DecompressedSize = 0;
    s32 nFrames = 0;                 // keys held, 2 to 33
    anim_group* pGroup = nullptr;    // owner, for the stream and the bind translations
    s32 nChannels = 0;               // descriptor words of the resident data
    bool bCorrupt = false;           // the stream failed to decode (logged once)

    // The decompressed data (decoding it when not resident); null only when
    // the heap refused. A corrupt block answers a block of identity channels.
    const u8* AcquireStreams(anim_group* pGroup);
    void Evict();
    static void SetCacheBudget(s32 Bytes);
};

// The key-data descriptor of one animation.
struct anim_keys
{
    s16 Reserved0 = 0;
    s16 nChannels = 0; // keys produced by whole-skeleton queries (the group's bones)
    s16 Reserved2 = 0;
    s16 nBlocks = 0;
    s16 iFirstBlock = 0;

    static void GetRawKey(anim_group* pGroup, const struct anim_info* pInfo, s32 Frame, s32 Channel, anim_key& Key);
    static void GetRawKeys(anim_group* pGroup, const struct anim_info* pInfo, s32 Frame, anim_key* pKeys);
    static void GetInterpKey(anim_group* pGroup, const struct anim_info* pInfo, f32 Frame, s32 Channel, anim_key& Key);
    static void GetInterpKeys(anim_group* pGroup, const struct anim_info* pInfo, f32 Frame, anim_key* pKeys);
    static bool IsBoneStatic(anim_group* pGroup, const struct anim_info* pInfo, s32 Channel);
};

struct anim_bone
{
    s16 Reserved0 = 0;
    s16 iParent = -1; // -1 marks a root; parents come before their children
    s16 Reserved4 = 0;
    char Name[ANIM_BONE_NAME_SIZE] = {};
    vector3 BindTranslation;    // relative to the parent
    vector3 BindPosition;       // model space
    matrix4 InvBind;            // model space of the bind pose into the bone's space
};

struct anim_prop
{
    char Name[ANIM_NAME_SIZE] = {};
    s32 iBone = 0;
};

struct anim_info
{
    char Name[ANIM_NAME_SIZE] = {};
    anim_group* pGroup = nullptr;
    s16 nFrames = 0;
    s16 nEvents = 0;
    s16 iEvent = 0;
    s16 nProps = 0;
    s16 iProp = 0;
    u8 Flags = 0;
    u8 FPS = 0;
    u16 StartHeading = 0;
    u16 TurnHeading = 0;
    s16 Reserved52 = 0;
    vector3 TotalDisplacement;
    anim_keys Keys;

    bool IsLooping() const { return (Flags & ANIM_FLAG_LOOP) != 0; }
    // Index within this animation of the prop channel of that name, or -1.
    s32 GetPropChannel(const char* pName) const;
};

struct anim_name_slot
{
    u32 Hash;
    s32 iAnim; // -1: empty
};

class anim_group
{
public:
    anim_group();
    ~anim_group();
    anim_group(const anim_group&) = delete;
    anim_group& operator=(const anim_group&) = delete;

    // Index of the first bone named Name (any case; with bPartial, containing
    // it), -1 for an empty name or none.
    s32 GetBoneIndex(const char* pName, bool bPartial = false) const;
    // Index of the named animation (any case), -1 with a debug line when none.
    s32 GetAnimIndex(const char* pName) const;
    // The same without the debug line.
    s32 FindAnimIndex(const char* pName) const;

    // One L2W matrix per bone for a full key set (one key per bone).
    void ComputeBonesL2W(const matrix4& Root, const anim_key* pKeys, matrix4* pOut) const;
    void ComputeBoneL2W(s32 iBone, const matrix4& Root, const anim_key* pKeys, matrix4& Out) const;

    // Evicts every resident key block of the group from the cache.
    void ReleaseKeyBlocks();

    void AppendBoneNames(qarray<qstring>& List) const;
    void AppendEventNames(qarray<qstring>& List) const;
    void AppendPropNames(qarray<qstring>& List) const;

    const anim_info* GetAnim(s32 i) const { return i >= 0 && i < m_nAnims ? &m_pAnims[i] : nullptr; }
    anim_info* GetAnim(s32 i) { return i >= 0 && i < m_nAnims ? &m_pAnims[i] : nullptr; }
    const anim_event* GetEvent(s32 i) const;

    char m_Name[ANIM_GROUP_NAME_SIZE] = {};
    anim_name_slot* m_pNameTable = nullptr; // 2 x m_nAnims slots
    s32 m_Version = 0;
    s32 m_Reserved[2] = {};
    s32 m_nBones = 0;
    anim_bone* m_pBones = nullptr;
    s32 m_nAnims = 0;
    anim_info* m_pAnims = nullptr;
    s32 m_nProps = 0;
    anim_prop* m_pProps = nullptr;
    s32 m_nEvents = 0;
    anim_event* m_pEvents = nullptr;
    s32 m_nKeyBlocks = 0;
    anim_key_block* m_pKeyBlocks = nullptr;
    u32 m_TableSize = 0;
    u32 m_KeyStreamSize = 0;
    u8* m_pKeyStream = nullptr;
    s32 m_nKeyCount = 0; // keys of a full key set: the bones or the most channels of an animation
};

// The case-insensitive name hash of animation names and event types.
u32 anim_NameHash(const char* pName);

// Reads a whole group file from memory; null (with one debug line naming
// pPath and the check) when the file is refused. The name is pPath's base name.
anim_group* anim_LoadGroup(const void* pData, size_t Size, const char* pPath);
void anim_FreeGroup(anim_group* pGroup);

// Local matrix of a key: the rotation's columns scaled by the scale, then
// the translation.
void anim_KeyMatrix(const anim_key& Key, matrix4& Out);
