// Animation group files (".anim", ".charanim"), all little-endian, no magic:
//   header, 136 bytes: 0 name[60] (ignored), 60 u32, 64 s32 version (2001),
//     68/72 two reserved s32, 76 bone count, 80 bone table offset,
//     84 animation count, 88 animation table offset, 92 prop count,
//     96 prop table offset, 100 event count, 104/108 u32 ignored,
//     112 key block count, 116 key-block table offset, 120 table block size,
//     124 ignored, 128 key stream size, 132 ignored;
//   the table block (the four tables at their offsets within it):
//     bone 128 bytes: s16 reserved, s16 parent (-1 root), s16 reserved,
//       name[34], bind translation (3 f32, to the parent), bind position
//       (3 f32, model space), inverse bind matrix (16 f32, column-major);
//     animation 80 bytes: name[32], u32 (0), s16 frames, s16 event count,
//       s16 first event, s16 prop count, s16 first prop, u8 flags (bit 0
//       loops, bit 1 masked), u8 frames per second, u16 start heading, u16
//       turn heading, s16 reserved, 2 pad, 3 f32 root displacement, five s16
//       key descriptor (reserved, channels, reserved, blocks, first block);
//     prop 36 bytes: name[32], s32 bone;
//     key block 24 bytes: three u32 (0), u32 stream offset, u32 decompressed
//       size, s32 frames (2..33);
//   the key stream block;
//   event count raw events of 348 bytes (see animgroup_ReadEvent).
// Everything is outside input: every offset, count and index is checked
// before use and a bad file is refused with one line naming the check.
#include "AnimGroup.h"

#include "AnimDecompress.h"
#include "AnimEvent.h"
#include "AnimRequests.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_array.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_reader.h"
#include "q_string.h"

#include <cstring>
#include <new>

namespace
{
// Returns false so that a check can log its reason and fail in one statement.
bool animgroup_Refuse(const char* pPath, const char* pCheck)
{
    q_DebugMsg("anim_loader::Load  %s refused: %s\n", pPath, pCheck);
    return false;
}

// Reads the full field and then overwrites its last byte with NUL, so a field with no terminator
// still ends. A 32-byte name therefore keeps at most 31 characters.
void animgroup_Text(qreader& R, char* pDst, s32 Size)
{
    R.ReadBytes(pDst, static_cast<size_t>(Size));
    pDst[Size - 1] = 0;
}

vector3 animgroup_Vec(qreader& R, const char* pField)
{
    vector3 v;
    v.x = R.ReadF32(pField);
    v.y = R.ReadF32(pField);
    v.z = R.ReadF32(pField);
    return v;
}

// Raw event record (348 bytes): 0 u32 presence mask, 4 type[33], 37 name[33],
// 70 pad, 72 five s32, 92 eight f32, 124 two vectors, 148 eight s32
// booleans, 180 five strings of 33 bytes, 345 pad.
void animgroup_ReadEvent(qreader& R, anim_event_data& E)
{
    // The fields must be read in file order, since each read moves the reader on. The two skips
    // cover the padding, 70 to 72 and 345 to 348, so the next record starts on its first byte.
    E.Mask = R.ReadU32();
    animgroup_Text(R, E.Type, ANIM_EVENT_TEXT_SIZE);
    animgroup_Text(R, E.Name, ANIM_EVENT_TEXT_SIZE);
    R.Skip(2);
    for (s32& v : E.Ints)
        v = R.ReadS32();
    for (f32& v : E.Floats)
        v = R.ReadF32("event float");
    for (vector3& v : E.Vectors)
        v = animgroup_Vec(R, "event vector");
    for (s32& v : E.Bools)
        v = R.ReadS32();
    for (auto& s : E.Strings)
        animgroup_Text(R, s, ANIM_EVENT_TEXT_SIZE);
    R.Skip(3);
}

// A table of Count records of RecordSize bytes at Offset inside the table block.
bool animgroup_TableFits(s32 Count, u32 Offset, s32 RecordSize, u32 TableSize)
{
    if (Count < 0)
        return false;
    if (Count == 0)
        return true;
    return static_cast<u64>(Offset) + static_cast<u64>(Count) * static_cast<u64>(RecordSize) <= TableSize;
}

// Expected frames of block b of an animation of nFrames frames.
s32 animgroup_BlockFrames(s32 nFrames, s32 b)
{
    const s32 Left = nFrames - ANIM_BLOCK_FRAMES * b;
    return Left > ANIM_BLOCK_FRAMES + 1 ? ANIM_BLOCK_FRAMES + 1 : Left;
}

// Needs at least 2 frames. Because of the shared frame, 33 frames still fit one block (31 / 32 +
// 1), while 34 need two, the second holding 2 frames.
s32 animgroup_BlockCount(s32 nFrames) { return (nFrames - 2) / ANIM_BLOCK_FRAMES + 1; }

// Checks the relations between tables once they are all filled in, events included. The rest of
// the class indexes bones, props, events and blocks on the strength of these checks.
bool animgroup_Validate(const anim_group& G, const char* pPath)
{
    // A parent must have a lower index than its child, which also rules out cycles.
    // ComputeBonesL2W needs this order to find the parent's matrix finished, and bone 0 can only
    // be a root.
    for (s32 i = 0; i < G.m_nBones; ++i)
        if (G.m_pBones[i].iParent < -1 || G.m_pBones[i].iParent >= i)
            return animgroup_Refuse(pPath, "bone parent does not precede its child");
    for (s32 i = 0; i < G.m_nProps; ++i)
        if (G.m_pProps[i].iBone < 0 || G.m_pProps[i].iBone >= G.m_nBones)
            return animgroup_Refuse(pPath, "prop bone outside the bone table");
    for (s32 i = 0; i < G.m_nKeyBlocks; ++i)
    {
        const anim_key_block& B = G.m_pKeyBlocks[i];
        if (B.nFrames < 2 || B.nFrames > ANIM_BLOCK_FRAMES + 1)
            return animgroup_Refuse(pPath, "key block frame count outside 2..33");
        if (B.Offset >= G.m_KeyStreamSize)
            return animgroup_Refuse(pPath, "key block offset outside the key stream");
        if (B.DecompressedSize < 4)
            return animgroup_Refuse(pPath, "key block decompressed size too small");
    }
    for (s32 a = 0; a < G.m_nAnims; ++a)
    {
        const anim_info& A = G.m_pAnims[a];
        // Has to come before the block count check, whose formula holds only from 2 frames on.
        if (A.nFrames < 2)
            return animgroup_Refuse(pPath, "animation with fewer than 2 frames");
        if (A.nEvents < 0 || A.iEvent < 0 || A.iEvent + A.nEvents > G.m_nEvents)
            return animgroup_Refuse(pPath, "animation event range outside the event table");
        if (A.nProps < 0 || A.iProp < 0 || A.iProp + A.nProps > G.m_nProps)
            return animgroup_Refuse(pPath, "animation prop range outside the prop table");
        // An animation can have one channel for each bone of the group and one for each of its own
        // props; its stored channel count may be lower but not higher.
        const s32 nChannels = G.m_nBones + A.nProps;
        if (A.Keys.nChannels < 0 || A.Keys.nChannels > nChannels || nChannels > ANIM_MAX_CHANNELS)
            return animgroup_Refuse(pPath, "animation channel count beyond its bones and props");
        if (A.Keys.nBlocks != animgroup_BlockCount(A.nFrames))
            return animgroup_Refuse(pPath, "animation key block count does not match its frames");
        if (A.Keys.iFirstBlock < 0 || A.Keys.iFirstBlock + A.Keys.nBlocks > G.m_nKeyBlocks)
            return animgroup_Refuse(pPath, "animation key block range outside the key-block table");
        for (s32 b = 0; b < A.Keys.nBlocks; ++b)
        {
            const anim_key_block& B = G.m_pKeyBlocks[A.Keys.iFirstBlock + b];
            if (B.nFrames != animgroup_BlockFrames(A.nFrames, b))
                return animgroup_Refuse(pPath, "key block frame count does not match its animation");
            // The largest plain layout: a descriptor and 40 bytes per frame per channel.
            const u64 Max = static_cast<u64>(nChannels) * (4 + 40 * static_cast<u64>(B.nFrames));
            if (B.DecompressedSize > Max)
                return animgroup_Refuse(pPath, "key block decompressed size beyond its channels");
        }
    }
    return true;
}

// Open addressing with linear probing. Two slots per animation leave at least half the table
// empty, so the search for a free slot ends. Of two animations with the same name, the lower index
// is inserted first and is the one found.
void animgroup_BuildNameTable(anim_group& G)
{
    const s32 nSlots = 2 * G.m_nAnims;
    for (s32 i = 0; i < nSlots; ++i)
        G.m_pNameTable[i] = {0, -1};
    for (s32 a = 0; a < G.m_nAnims; ++a)
    {
        const u32 Hash = anim_NameHash(G.m_pAnims[a].Name);
        u32 Slot = Hash % static_cast<u32>(nSlots);
        while (G.m_pNameTable[Slot].iAnim >= 0)
            Slot = (Slot + 1) % static_cast<u32>(nSlots);
        G.m_pNameTable[Slot] = {Hash, a};
    }
}

// Keeps what lies between the last separator and the last dot after it: "Data/Hero.v2.anim" gives
// "Hero.v2". Dots in directory names do not count, and a name too long for the buffer is cut.
void animgroup_BaseName(const char* pPath, char* pOut)
{
    const char* pStart = pPath;
    for (const char* p = pPath; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            pStart = p + 1;
    const char* pDot = std::strrchr(pStart, '.');
    size_t n = pDot ? static_cast<size_t>(pDot - pStart) : std::strlen(pStart);
    if (n > ANIM_GROUP_NAME_SIZE - 1)
        n = ANIM_GROUP_NAME_SIZE - 1;
    std::memcpy(pOut, pStart, n);
    pOut[n] = 0;
}

// Returns false for a name already in the list. The search is linear, so the cost grows with the
// list's length.
bool animgroup_AppendUnique(qarray<qstring>& List, const char* pName)
{
    qstring Name(pName);
    for (s32 i = 0; i < List.GetCount(); ++i)
        if (List[i] == Name)
            return false;
    return List.Append(Name);
}

// ResourceMgr reaches the groups through these, installed before main.
s32 animgroup_HookAnimIndex(void* pData, const char* pName)
{
    return pData ? static_cast<anim_group*>(pData)->GetAnimIndex(pName) : -1;
}

void animgroup_HookRelease(void* pData)
{
    if (pData)
        static_cast<anim_group*>(pData)->ReleaseKeyBlocks();
}

// Connects the resource manager to the group code: one instance for each file extension, both
// using the same parser and installing the same pair of hooks.
class anim_loader : public rsc_loader
{
public:
    explicit anim_loader(const char* pExtension) : rsc_loader("Animation", pExtension)
    {
        rsc_SetAnimHooks(animgroup_HookAnimIndex, animgroup_HookRelease);
    }

    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        qcontext Scope("anim_loader::Load");
        const s32 Length = q_flength(pFile);
        // The length is signed, so a negative one is refused here too and never reaches the
        // allocation.
        if (Length < ANIM_HEADER_SIZE)
        {
            animgroup_Refuse(pPath, "file shorter than the header");
            return nullptr;
        }
        u8* pBytes = static_cast<u8*>(q_malloc(Length));
        if (!pBytes)
            return nullptr;
        anim_group* pGroup = nullptr;
        if (q_fread(pBytes, 1, Length, pFile) == Length)
            pGroup = anim_LoadGroup(pBytes, static_cast<size_t>(Length), pPath);
        else
            animgroup_Refuse(pPath, "short read");
        // The buffer can go at once, because anim_LoadGroup copies everything the group keeps, the
        // key stream included.
        q_free(pBytes);
        return pGroup;
    }

    void Unload(void* pData, const char*) override { anim_FreeGroup(static_cast<anim_group*>(pData)); }
};

anim_loader s_AnimLoader(".anim");
anim_loader s_CharAnimLoader(".charanim");
} // namespace

// Folds a-z to upper case before mixing, so names that differ only in case hash alike, as the
// q_stricmp in FindAnimIndex requires. "a" and "A" both give (5381 * 33) ^ 65 = 177636.
u32 anim_NameHash(const char* pName)
{
    u32 Hash = 5381;
    for (const char* p = pName; *p; ++p)
    {
        // The explicit signed char gives bytes above 0x7F the same hash on platforms where plain
        // char is unsigned.
        s32 c = static_cast<signed char>(*p);
        if (c >= 'a' && c <= 'z')
            c -= 32;
        Hash = (Hash * 33) ^ static_cast<u32>(c);
    }
    return Hash;
}

// The translation is written after the scale step, so the key's translation goes in unscaled.
void anim_KeyMatrix(const anim_key& Key, matrix4& Out)
{
    Out.Setup(Key.Rotation);
    Out.PreScale(Key.Scale);
    Out.SetTranslation(Key.Translation);
}

// The result counts from the animation's own first prop, not from the start of the group's table:
// with iProp at 4, a match at m_pProps[5] returns 1. Case is ignored.
s32 anim_info::GetPropChannel(const char* pName) const
{
    qcontext Scope("anim_info::GetPropChannel");
    if (!pGroup || !pName)
        return -1;
    for (s32 i = 0; i < nProps; ++i)
        if (!q_stricmp(pGroup->m_pProps[iProp + i].Name, pName))
            return i;
    return -1;
}

anim_group::anim_group() {}

anim_group::~anim_group()
{
    // Must come first, as it walks m_pKeyBlocks, which is deleted below. The destructor also runs
    // on groups that failed halfway through loading, where some of these pointers may still be
    // null.
    ReleaseKeyBlocks();
    q_free(m_pNameTable);
    delete[] m_pBones;
    delete[] m_pAnims;
    delete[] m_pProps;
    delete[] m_pEvents;
    delete[] m_pKeyBlocks;
    q_free(m_pKeyStream);
}

const anim_event* anim_group::GetEvent(s32 i) const
{
    return i >= 0 && i < m_nEvents ? &m_pEvents[i] : nullptr;
}

// With bPartial the first bone whose name contains the text wins, so the result depends on bone
// order. An empty name is turned down because it would be part of any name.
s32 anim_group::GetBoneIndex(const char* pName, bool bPartial) const
{
    if (!pName || !pName[0])
        return -1;
    for (s32 i = 0; i < m_nBones; ++i)
        if (bPartial ? q_stristr(m_pBones[i].Name, pName) != nullptr : !q_stricmp(m_pBones[i].Name, pName))
            return i;
    return -1;
}

s32 anim_group::FindAnimIndex(const char* pName) const
{
    if (!pName || m_nAnims <= 0)
        return -1;
    const u32 nSlots = 2u * static_cast<u32>(m_nAnims);
    const u32 Hash = anim_NameHash(pName);
    u32 Slot = Hash % nSlots;
    s32 Found = -1;
    // An empty slot ends the probe, since insertion would have used it; the step count bounds the
    // loop as well. Names are compared only when the full hashes agree.
    for (u32 Steps = 0; Steps < nSlots && m_pNameTable[Slot].iAnim >= 0; ++Steps)
    {
        const anim_name_slot& S = m_pNameTable[Slot];
        if (S.Hash == Hash && !q_stricmp(m_pAnims[S.iAnim].Name, pName))
        {
            Found = S.iAnim;
            break;
        }
        Slot = (Slot + 1) % nSlots;
    }
    // Misses are recorded as well as hits; only a null name or a group without animations returns
    // before this point.
    if (animreq_IsRecording())
        animreq_Note(ANIMREQ_BY_NAME, m_Name, pName, Found >= 0);
    return Found;
}

// Same lookup as FindAnimIndex plus a log line on failure, so callers that expect misses should
// use FindAnimIndex.
s32 anim_group::GetAnimIndex(const char* pName) const
{
    const s32 Index = FindAnimIndex(pName);
    if (Index < 0)
        q_DebugMsg("anim_group: requested unknown anim '%s' from '%s'\n", pName ? pName : "(NULL)", m_Name);
    return Index;
}

// Both pKeys and pOut need one element per bone. The first pass builds each bone's world matrix
// from its parent's, which is already done because parents come first.
void anim_group::ComputeBonesL2W(const matrix4& Root, const anim_key* pKeys, matrix4* pOut) const
{
    qcontext Scope("anim_group::ComputeBonesL2W");
    for (s32 i = 0; i < m_nBones; ++i)
    {
        matrix4 Local;
        anim_KeyMatrix(pKeys[i], Local);
        const s32 p = m_pBones[i].iParent;
        pOut[i] = (p < 0 ? Root : pOut[p]) * Local;
    }
    // The inverse bind matrices need a pass of their own: applied in the first loop, a child would
    // inherit its parent's inverse bind as well.
    for (s32 i = 0; i < m_nBones; ++i)
        pOut[i] = pOut[i] * m_pBones[i].InvBind;
}

// Gives the matrix ComputeBonesL2W would give for this bone but reads only the keys on its path to
// the root. An index outside the skeleton gives the identity matrix.
void anim_group::ComputeBoneL2W(s32 iBone, const matrix4& Root, const anim_key* pKeys, matrix4& Out) const
{
    qcontext Scope("anim_group::ComputeBoneL2W");
    if (iBone < 0 || iBone >= m_nBones)
    {
        Out.Identity();
        return;
    }
    matrix4 M;
    M.Identity();
    // Parents precede children (checked on load), so the walk ends.
    for (s32 b = iBone; b >= 0; b = m_pBones[b].iParent)
    {
        matrix4 Local;
        anim_KeyMatrix(pKeys[b], Local);
        // Multiplying from the left as the walk climbs puts ancestors first: for the chain 0, 1, 2
        // the result is L0 * L1 * L2.
        M = Local * M;
    }
    Out = Root * M * m_pBones[iBone].InvBind;
}

// Evicts the blocks' data but keeps the block records and the key stream. A group whose block
// table was never allocated returns at once.
void anim_group::ReleaseKeyBlocks()
{
    if (!m_pKeyBlocks)
        return;
    for (s32 i = 0; i < m_nKeyBlocks; ++i)
        m_pKeyBlocks[i].Evict();
}

// Adds to whatever the list already holds, so calls on several groups gather one list without
// duplicates.
void anim_group::AppendBoneNames(qarray<qstring>& List) const
{
    for (s32 i = 0; i < m_nBones; ++i)
        animgroup_AppendUnique(List, m_pBones[i].Name);
}

void anim_group::AppendEventNames(qarray<qstring>& List) const
{
    for (s32 i = 0; i < m_nEvents; ++i)
        animgroup_AppendUnique(List, m_pEvents[i].GetName());
}

void anim_group::AppendPropNames(qarray<qstring>& List) const
{
    for (s32 i = 0; i < m_nProps; ++i)
        animgroup_AppendUnique(List, m_pProps[i].Name);
}

// Runs in stages: header, size checks, allocation, tables, key stream, events, cross-checks,
// lookup data. Each failure frees the partly built group and returns null. The group copies what
// it needs, so pData may be released afterwards.
anim_group* anim_LoadGroup(const void* pData, size_t Size, const char* pPath)
{
    if (!pPath)
        pPath = "(memory)";
    qreader R(pData, Size);
    R.SetName(pPath);
    if (Size < static_cast<size_t>(ANIM_HEADER_SIZE))
    {
        animgroup_Refuse(pPath, "file shorter than the header");
        return nullptr;
    }
    anim_group* pGroup = new (std::nothrow) anim_group;
    if (!pGroup)
        return nullptr;
    anim_group& G = *pGroup;
    animgroup_BaseName(pPath, G.m_Name);
    // Jumps over the 60-byte name and the u32 after it. The reads that follow depend on the
    // header's field order.
    R.Seek(64);
    G.m_Version = R.ReadS32();
    G.m_Reserved[0] = R.ReadS32();
    G.m_Reserved[1] = R.ReadS32();
    G.m_nBones = R.ReadS32();
    const u32 BoneOffset = R.ReadU32();
    G.m_nAnims = R.ReadS32();
    const u32 AnimOffset = R.ReadU32();
    G.m_nProps = R.ReadS32();
    const u32 PropOffset = R.ReadU32();
    G.m_nEvents = R.ReadS32();
    R.Skip(8);
    G.m_nKeyBlocks = R.ReadS32();
    const u32 BlockOffset = R.ReadU32();
    G.m_TableSize = R.ReadU32();
    R.Skip(4);
    G.m_KeyStreamSize = R.ReadU32();
    R.Skip(4);

    const char* pCheck = nullptr;
    if (G.m_Version != ANIM_FILE_VERSION)
    {
        q_DebugMsg("AnimInfo <%s> has wrong version\n", pPath);
        G.m_nKeyBlocks = 0;
        anim_FreeGroup(pGroup);
        return nullptr;
    }
    // Summed in 64 bits, so large sizes cannot wrap and appear to fit. A negative event count adds
    // nothing here and is refused by the next test.
    const u64 Needed = static_cast<u64>(ANIM_HEADER_SIZE) + G.m_TableSize + G.m_KeyStreamSize +
                       (G.m_nEvents >= 0 ? static_cast<u64>(G.m_nEvents) * ANIM_EVENT_RECORD_SIZE : 0);
    if (G.m_nEvents < 0 || Needed > Size)
        pCheck = "blocks and events run past the end of the file";
    else if (!animgroup_TableFits(G.m_nBones, BoneOffset, ANIM_BONE_RECORD_SIZE, G.m_TableSize))
        pCheck = "bone table outside the table block";
    else if (!animgroup_TableFits(G.m_nAnims, AnimOffset, ANIM_INFO_RECORD_SIZE, G.m_TableSize))
        pCheck = "animation table outside the table block";
    else if (!animgroup_TableFits(G.m_nProps, PropOffset, ANIM_PROP_RECORD_SIZE, G.m_TableSize))
        pCheck = "prop table outside the table block";
    else if (!animgroup_TableFits(G.m_nKeyBlocks, BlockOffset, ANIM_BLOCK_RECORD_SIZE, G.m_TableSize))
        pCheck = "key-block table outside the table block";
    else if (G.m_nBones > 0x7FFF || G.m_nAnims > 0x7FFF || G.m_nProps > 0x7FFF || G.m_nEvents > 0x7FFF)
        pCheck = "count beyond the 16-bit indexes";
    if (pCheck)
    {
        G.m_nBones = G.m_nAnims = G.m_nProps = G.m_nEvents = G.m_nKeyBlocks = 0;
        animgroup_Refuse(pPath, pCheck);
        anim_FreeGroup(pGroup);
        return nullptr;
    }
    const s32 nBones = G.m_nBones, nAnims = G.m_nAnims, nProps = G.m_nProps, nEvents = G.m_nEvents,
              nBlocks = G.m_nKeyBlocks;
    // The counts stay at zero until their arrays exist, so freeing the group after a failed
    // allocation does not walk a table that is missing.
    G.m_nBones = G.m_nAnims = G.m_nProps = G.m_nEvents = G.m_nKeyBlocks = 0;
    // An empty table still gets one element, so a null pointer in the check below means that
    // memory ran out.
    G.m_pBones = new (std::nothrow) anim_bone[nBones > 0 ? nBones : 1];
    G.m_pAnims = new (std::nothrow) anim_info[nAnims > 0 ? nAnims : 1];
    G.m_pProps = new (std::nothrow) anim_prop[nProps > 0 ? nProps : 1];
    G.m_pEvents = new (std::nothrow) anim_event[nEvents > 0 ? nEvents : 1];
    G.m_pKeyBlocks = new (std::nothrow) anim_key_block[nBlocks > 0 ? nBlocks : 1];
    G.m_pNameTable = static_cast<anim_name_slot*>(q_malloc((nAnims > 0 ? 2 * nAnims : 1) * static_cast<s32>(sizeof(anim_name_slot))));
    G.m_pKeyStream = static_cast<u8*>(q_malloc(G.m_KeyStreamSize > 0 ? static_cast<s32>(G.m_KeyStreamSize) : 1));
    if (!G.m_pBones || !G.m_pAnims || !G.m_pProps || !G.m_pEvents || !G.m_pKeyBlocks || !G.m_pNameTable ||
        !G.m_pKeyStream)
    {
        animgroup_Refuse(pPath, "out of memory");
        anim_FreeGroup(pGroup);
        return nullptr;
    }
    // The event count is left out on purpose: it grows with each event packed further down.
    G.m_nBones = nBones;
    G.m_nAnims = nAnims;
    G.m_nProps = nProps;
    G.m_nKeyBlocks = nBlocks;

    // Table offsets count from the end of the header, so this reader covers the table block alone
    // and cannot stray into the key stream.
    qreader Tables(static_cast<const u8*>(pData) + ANIM_HEADER_SIZE, G.m_TableSize);
    // A bind pose or displacement that is no number would poison every
    // matrix of the skeleton: the group is refused instead.
    Tables.RefuseNonFinite();
    Tables.Seek(BoneOffset);
    for (s32 i = 0; i < nBones; ++i)
    {
        anim_bone& B = G.m_pBones[i];
        B.Reserved0 = Tables.ReadS16();
        B.iParent = Tables.ReadS16();
        B.Reserved4 = Tables.ReadS16();
        animgroup_Text(Tables, B.Name, ANIM_BONE_NAME_SIZE);
        B.BindTranslation = animgroup_Vec(Tables, "bone bind translation");
        B.BindPosition = animgroup_Vec(Tables, "bone bind position");
        for (f32& f : B.InvBind.m)
            f = Tables.ReadF32("bone inverse bind matrix");
    }
    Tables.Seek(AnimOffset);
    for (s32 i = 0; i < nAnims; ++i)
    {
        anim_info& A = G.m_pAnims[i];
        animgroup_Text(Tables, A.Name, ANIM_NAME_SIZE);
        Tables.Skip(4);
        A.pGroup = pGroup;
        A.nFrames = Tables.ReadS16();
        A.nEvents = Tables.ReadS16();
        A.iEvent = Tables.ReadS16();
        A.nProps = Tables.ReadS16();
        A.iProp = Tables.ReadS16();
        A.Flags = Tables.ReadU8();
        A.FPS = Tables.ReadU8();
        A.StartHeading = Tables.ReadU16();
        A.TurnHeading = Tables.ReadU16();
        A.Reserved52 = Tables.ReadS16();
        Tables.Skip(2);
        A.TotalDisplacement = animgroup_Vec(Tables, "animation displacement");
        A.Keys.Reserved0 = Tables.ReadS16();
        A.Keys.nChannels = Tables.ReadS16();
        A.Keys.Reserved2 = Tables.ReadS16();
        A.Keys.nBlocks = Tables.ReadS16();
        A.Keys.iFirstBlock = Tables.ReadS16();
        // Two bytes of padding complete the 80-byte record; without this step every later
        // animation would be read 2 bytes early.
        Tables.Skip(2);
    }
    Tables.Seek(PropOffset);
    for (s32 i = 0; i < nProps; ++i)
    {
        animgroup_Text(Tables, G.m_pProps[i].Name, ANIM_NAME_SIZE);
        G.m_pProps[i].iBone = Tables.ReadS32();
    }
    Tables.Seek(BlockOffset);
    for (s32 i = 0; i < nBlocks; ++i)
    {
        anim_key_block& K = G.m_pKeyBlocks[i];
        Tables.Skip(12); // run-time words: not resident, not linked
        K.Offset = Tables.ReadU32();
        K.DecompressedSize = Tables.ReadU32();
        K.nFrames = Tables.ReadS32();
        K.pGroup = pGroup;
    }
    // Asked once after all four tables instead of after each read. It comes before the
    // finite-number check, so a short table is reported as such.
    if (Tables.Failed())
    {
        animgroup_Refuse(pPath, "table records run past the table block");
        anim_FreeGroup(pGroup);
        return nullptr;
    }
    if (Tables.NonFiniteCount() > 0)
    {
        animgroup_Refuse(pPath, qfs("%s at byte %zu of the table block is not a finite number",
                                    Tables.NonFiniteField(), Tables.NonFiniteOffset()));
        anim_FreeGroup(pGroup);
        return nullptr;
    }
    if (G.m_KeyStreamSize > 0)
        std::memcpy(G.m_pKeyStream, static_cast<const u8*>(pData) + ANIM_HEADER_SIZE + G.m_TableSize,
                    G.m_KeyStreamSize);

    // The events follow the key stream directly and have no offset of their own in the header.
    R.Seek(static_cast<size_t>(ANIM_HEADER_SIZE) + G.m_TableSize + G.m_KeyStreamSize);
    for (s32 i = 0; i < nEvents; ++i)
    {
        anim_event_data E;
        animgroup_ReadEvent(R, E);
        G.m_pEvents[i].SetData(E);
        // Raised one at a time so that the count covers only events already packed. It must be
        // complete before animgroup_Validate compares event ranges with it.
        G.m_nEvents = i + 1;
    }
    // The cross-checks run only if all reads succeeded. They log their own reason, so the message
    // below is kept for a failed read.
    if (R.Failed() || !animgroup_Validate(G, pPath))
    {
        if (R.Failed())
            animgroup_Refuse(pPath, "event records run past the end of the file");
        anim_FreeGroup(pGroup);
        return nullptr;
    }
    animgroup_BuildNameTable(G);
    // Ends up as the larger of the bone count and the highest channel count of any animation: 20
    // bones and animations of 18 and 22 channels give 22.
    G.m_nKeyCount = G.m_nBones;
    for (s32 a = 0; a < G.m_nAnims; ++a)
        if (G.m_pAnims[a].Keys.nChannels > G.m_nKeyCount)
            G.m_nKeyCount = G.m_pAnims[a].Keys.nChannels;
    return pGroup;
}

void anim_FreeGroup(anim_group* pGroup) { delete pGroup; }
