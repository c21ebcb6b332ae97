// Audio package reader.
//
// File layout (all numbers little-endian):
//   0    64 bytes  signature: "v1.6" and "Windows", each zero-padded to 16 bytes
//   64  172 bytes  header: hot data size, package defaults, then the counts and
//                  sizes (offsets 160..235, see pkg_ParseHeader)
//   236            string table, music block, amplitude block, marker block,
//                  identifier records (8 bytes: u16 name offset, u16 descriptor,
//                  u32 reserved), descriptor offsets (u32 each), descriptor data
//                  (16-bit words), hot / type-1 / cold index tables (count + 1
//                  u16 each, absent when the count is 0), hot records, cold
//                  records (record sizes from the header)
//   anywhere       sample data, at absolute offsets given by the records
//
// Nothing in the file is trusted: every size is checked against the file's
// length before anything is allocated, every offset and index against the
// table it points into, and every descriptor node is walked once at load
// inside the descriptor data, so the player can walk them without checks.

#include "Quendle/Bravik/Audio/audio_package.h"

#include <cstdarg>
#include <cstring>

#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"

namespace
{
// Both hooks are shared by all packages and stay null until audio_package_SetHooks sets them, so
// each call is guarded by a null test. Kill runs the first before it frees a loaded package; the
// second runs when a group value really changes.
audio_package_kill_fn s_PkgKillHook = nullptr;
audio_package_dirty_fn s_PkgDirtyHook = nullptr;
// One flag for all packages. Flipping it recomputes nothing: a package takes it into account at
// the end of Init and in UpdateVolume.
bool s_bPkgDucking = false;

// Built from single bytes, so neither the host's byte order nor the address matters; a string
// table of odd length leaves the tables behind it at odd addresses. Bytes 34 12 read as 0x1234.
u16 pkg_U16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }
// Each byte is widened to u32 before its shift; as a signed int, a top byte of 0x80 or more would
// be shifted into the sign bit.
u32 pkg_U32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Sets every field of the decoded header from the 172 header bytes.
void pkg_ParseHeader(const u8* pBytes, audio_package_header& H, const char* pName)
{
    // The base values scale what the voices ask for: one that is no number
    // is read as the neutral 1 (variances and pan as 0).
    qreader R(pBytes, AUDIO_PKG_HEADER_SIZE);
    R.SetName(pName);
    // Seeks are written as file offset minus 64 because the reader starts at the header block.
    // Between seeks the order of the reads is the layout: an added or dropped read moves every
    // field up to the next seek.
    R.Seek(68 - 64);
    H.HotDataSize = R.ReadU32();
    R.Seek(80 - 64);
    H.PitchBase = R.ReadF32("pitch base", 1.0f);
    H.PitchVariance = R.ReadF32("pitch variance");
    H.VolumeBase = R.ReadF32("volume base", 1.0f);
    H.VolumeVariance = R.ReadF32("volume variance");
    R.Seek(104 - 64);
    H.DuckFactor = R.ReadF32("duck factor", 1.0f);
    H.UserValue = R.ReadS32();
    H.Pan = R.ReadF32("pan");
    H.Priority = R.ReadS32();
    H.EffectSendBase = R.ReadF32("effect send base", 1.0f);
    H.NearBase = R.ReadF32("near base", 1.0f);
    H.FarBase = R.ReadF32("far base", 1.0f);
    H.Rolloff = R.ReadS32();
    H.PanNearBase = R.ReadF32("pan near base", 1.0f);
    H.PanFarBase = R.ReadF32("pan far base", 1.0f);
    // The gains take file bytes 144 to 159, the same 16 bytes Init later clears in its raw copy of
    // the header.
    for (s32 i = 0; i < 4; i++)
        H.Gains[i] = R.ReadF32("speaker gain");
    // From here the reads run without a gap from file offset 160 up to 212; the next seek then
    // skips to 224.
    H.DescriptorCount = R.ReadS32();
    H.IdentifierCount = R.ReadS32();
    H.DescriptorFootprint = R.ReadS32();
    H.StringTableSize = R.ReadU32();
    // The sizes come as amplitude, marker, music, but the blocks themselves lie in the order
    // music, amplitude, marker. Init lays them out in block order, not in this one.
    H.AmplitudeSize = R.ReadU32();
    H.MarkerSize = R.ReadU32();
    H.MusicSize = R.ReadU32();
    H.HotRecordCount = R.ReadU32();
    H.Type1RecordCount = R.ReadU32();
    H.ColdRecordCount = R.ReadU32();
    H.HotIndexCount = R.ReadU32();
    H.Type1IndexCount = R.ReadU32();
    H.ColdIndexCount = R.ReadU32();
    R.Seek(224 - 64);
    H.HotRecordSize = R.ReadU32();
    H.Type1RecordSize = R.ReadU32();
    H.ColdRecordSize = R.ReadU32();
}

// Bytes of the values a parameter block's presence flags announce.
s32 pkg_ParamValueBytes(u32 Flags) { return 2 * __builtin_popcount(Flags & 0x00FF) + __builtin_popcount(Flags & 0xFF00); }

// Checks the header of the node at Pos (two words plus its parameter block)
// and moves Pos past it.
bool pkg_CheckNodeHeader(const u16* pW, s32 NWords, s32& Pos, const char*& pWhy)
{
    // On every failure Pos stays where it was and pWhy holds the reason, which Init prints.
    if (Pos + 2 > NWords)
    {
        pWhy = "node runs past the descriptor data";
        return false;
    }
    s32 Words = 2;
    // Bit 13 of the first word says that a parameter block follows the two fixed words.
    if (pW[Pos] & 0x2000)
    {
        // The block's size and flags words are read just below, so both must lie inside the data
        // first.
        if (Pos + 4 > NWords)
        {
            pWhy = "parameter block runs past the descriptor data";
            return false;
        }
        // The size is in bytes and counts its own word and the flags word. Flags 0x0104 announce
        // one u16 and one u8, 3 bytes, so at least 7 are needed: size 8 passes, while size 7
        // rounds down to 6 and is refused, since the walk moves by whole words.
        const s32 Size = pW[Pos + 2];
        if ((Size & ~1) < 4 + pkg_ParamValueBytes(pW[Pos + 3]))
        {
            pWhy = "parameter block is smaller than its values";
            return false;
        }
        Words += Size / 2;
    }
    if (Pos + Words > NWords)
    {
        pWhy = "parameter block runs past the descriptor data";
        return false;
    }
    // Moved only once the whole header is known to fit. A block of size 8 advances Pos by 2 + 4 =
    // 6 words.
    Pos += Words;
    return true;
}
} // namespace

// Replaces both hooks at once; passing null for one switches it off.
void audio_package_SetHooks(audio_package_kill_fn KillFn, audio_package_dirty_fn DirtyFn)
{
    s_PkgKillHook = KillFn;
    s_PkgDirtyHook = DirtyFn;
}

void audio_package_SetDucking(bool bDucking) { s_bPkgDucking = bDucking; }
bool audio_package_IsDucking() { return s_bPkgDucking; }

// Gives the distance in words from a node to what follows its header. It must agree with the step
// pkg_CheckNodeHeader takes, or a player would read the node's body at another place than the load
// check did.
s32 audio_NodeHeaderWords(const u16* pNode) { return 2 + ((pNode[0] & 0x2000) ? pNode[2] / 2 : 0); }

// Fills Out in two passes: defaults for every field, then the values the node carries. Values that
// scale a package base default to 1 and ignore D, because the base is held in the package's group
// pairs; the others are taken from D.
void audio_DecodeParams(const u16* pNode, const audio_params& D, audio_params& Out)
{
    Out.Flags = 0;
    Out.Tag = pNode[1];
    Out.Pitch = 1.0f;
    Out.PitchVariance = D.PitchVariance;
    Out.Volume = 1.0f;
    Out.VolumeVariance = D.VolumeVariance;
    Out.Param10 = 1.0f;
    Out.Param20 = 1.0f;
    Out.DuckFactor = 1.0f;
    Out.UserValue = D.UserValue;
    Out.Pan = D.Pan;
    Out.Priority = D.Priority;
    Out.EffectSend = 1.0f;
    Out.NearFactor = 1.0f;
    Out.FarFactor = 1.0f;
    Out.Rolloff = D.Rolloff;
    Out.PanNearFactor = 1.0f;
    Out.PanFarFactor = 1.0f;
    for (s32 i = 0; i < 4; i++)
        Out.Gains[i] = D.Gains[i];
    // Without a block, words 2 and 3 belong to whatever follows the header and must not be read as
    // size and flags.
    if (!(pNode[0] & 0x2000))
        return;

    const u32 Flags = pNode[3];
    Out.Flags = Flags;
    // The values are a byte stream after the flags word: u16 values first,
    // then u8 values, no padding.
    const u16* pValues = pNode + 4;
    // The position is shared by both readers below and moves with every read, so the calls must
    // follow the order of the stream. The low byte of each word comes first: word 0xBBAA gives AA,
    // then BB.
    s32 Byte = 0;
    auto NextU8 = [&]() -> u32 {
        const u32 v = (pValues[Byte >> 1] >> ((Byte & 1) * 8)) & 0xFF;
        Byte++;
        return v;
    };
    auto NextU16 = [&]() -> u32 {
        // The low byte is read in its own statement because C++ does not fix the order in which
        // the two operands of | are evaluated.
        const u32 Lo = NextU8();
        return Lo | (NextU8() << 8);
    };
    // Maps 0 to 65535 onto 0 to 1; 0x8000 gives about 0.50001.
    auto Unit16 = [](u32 v) { return v == 0xFFFF ? 1.0f : (f32)v / 65535.0f; };

    // An absent value takes no room in the stream, so each flag is tested in stream order and its
    // value consumed at once. A new value must be read in its place and be counted with the same
    // width by pkg_ParamValueBytes.
    if (Flags & AUDIO_PARAM_PITCH)
    {
        const u32 v = NextU16();
        // The scale runs from 0 to 4, with 0xFFFF giving 4. Division would turn 0x4000 into about
        // 1.00002, so that value is mapped to exactly 1 and leaves the pitch unchanged.
        Out.Pitch = v == 0x4000 ? 1.0f : (f32)v / 16383.75f;
    }
    if (Flags & AUDIO_PARAM_PITCH_VARIANCE)
        Out.PitchVariance = Unit16(NextU16());
    if (Flags & AUDIO_PARAM_VOLUME)
        Out.Volume = Unit16(NextU16());
    if (Flags & AUDIO_PARAM_VOLUME_VARIANCE)
        Out.VolumeVariance = Unit16(NextU16());
    if (Flags & AUDIO_PARAM_PARAM10)
        Out.Param10 = Unit16(NextU16());
    if (Flags & AUDIO_PARAM_PARAM20)
        Out.Param20 = Unit16(NextU16());
    if (Flags & AUDIO_PARAM_DUCK_FACTOR)
        Out.DuckFactor = Unit16(NextU16());
    if (Flags & AUDIO_PARAM_USER_VALUE)
        Out.UserValue = (s32)NextU16();
    // From here on each value is a single byte. A pan byte of 127 gives 1, and larger bytes go
    // past it, up to about 2.008.
    if (Flags & AUDIO_PARAM_PAN)
        Out.Pan = (f32)NextU8() / 127.0f;
    if (Flags & AUDIO_PARAM_PRIORITY)
        Out.Priority = (s32)NextU8();
    if (Flags & AUDIO_PARAM_EFFECT_SEND)
        Out.EffectSend = (f32)NextU8() / 255.0f;
    // A byte spans 0 to 10, so 51 gives 2. Exactly 1 would need 25.5 (25 gives about 0.98, 26
    // about 1.02); the neutral factor comes from leaving the flag out.
    if (Flags & AUDIO_PARAM_NEAR)
        Out.NearFactor = (f32)NextU8() * 10.0f / 255.0f;
    if (Flags & AUDIO_PARAM_FAR)
        Out.FarFactor = (f32)NextU8() * 10.0f / 255.0f;
    if (Flags & AUDIO_PARAM_ROLLOFF)
        Out.Rolloff = (s32)NextU8();
    if (Flags & AUDIO_PARAM_PAN_NEAR)
        Out.PanNearFactor = (f32)NextU8() * 10.0f / 255.0f;
    if (Flags & AUDIO_PARAM_PAN_FAR)
        Out.PanFarFactor = (f32)NextU8() * 10.0f / 255.0f;
}

// Leaves the package unloaded with every table pointer null, which is what the getters test before
// they use a table.
audio_package::audio_package()
    : m_pPrev(nullptr), m_pNext(nullptr), m_pSelf(this), m_Header(), m_bLoaded(0), m_pTables(nullptr),
      m_pStrings(nullptr), m_pMusic(nullptr), m_pAmplitude(nullptr), m_pMarkers(nullptr),
      m_pIdentifierRecords(nullptr), m_pDescriptorOffsets(nullptr), m_pIndex{nullptr, nullptr, nullptr},
      m_IndexCount{0, 0, 0}, m_pDescriptorData(nullptr), m_DescriptorWords(0), m_ppDescriptors(nullptr),
      m_pIdentifiers(nullptr), m_pHotSamples(nullptr), m_pColdSamples(nullptr), m_pHotData(nullptr)
{
    q_memset(m_HeaderBytes, 0, sizeof(m_HeaderBytes));
    // In each pair [0] is the scale last set from outside and [1] the effective value, scale times
    // header base. The effective values stay 0 until a load succeeds.
    m_Volume[0] = m_Pitch[0] = m_EffectSend[0] = m_Near[0] = m_Far[0] = 1.0f;
    m_PanNear[0] = m_PanFar[0] = 0.0f;
    m_Volume[1] = m_Pitch[1] = m_EffectSend[1] = m_Near[1] = m_Far[1] = m_PanNear[1] = m_PanFar[1] = 0.0f;
}

// Frees the memory without running the kill hook; that happens in Kill.
audio_package::~audio_package() { FreeAll(); }

// Frees the owned blocks and returns the object to its unloaded state. Identifiers, descriptor
// nodes, samples and names handed out earlier point into these blocks and end here. The name and
// the decoded header remain, so header counts alone do not show that tables exist.
void audio_package::FreeAll()
{
    q_free(m_pTables);
    q_free(m_pDescriptorData);
    q_free(m_ppDescriptors);
    q_free(m_pIdentifiers);
    q_free(m_pHotSamples);
    q_free(m_pColdSamples);
    q_free(m_pHotData);
    m_pTables = nullptr;
    // This pointer and the ones down to the index tables are views into m_pTables; they are
    // cleared but must not be freed themselves.
    m_pStrings = nullptr;
    m_pMusic = nullptr;
    m_pAmplitude = nullptr;
    m_pMarkers = nullptr;
    m_pIdentifierRecords = nullptr;
    m_pDescriptorOffsets = nullptr;
    for (s32 i = 0; i < 3; i++)
    {
        m_pIndex[i] = nullptr;
        m_IndexCount[i] = 0;
    }
    m_pDescriptorData = nullptr;
    m_DescriptorWords = 0;
    m_ppDescriptors = nullptr;
    m_pIdentifiers = nullptr;
    m_pHotSamples = nullptr;
    m_pColdSamples = nullptr;
    m_pHotData = nullptr;
    m_bLoaded = 0;
}

// The common way out for a load that fails: prints the reason with the file name, drops whatever
// was allocated so far and returns false. Init's callers get 0 through the comma after each call.
bool audio_package::Refuse(const char* pProblem, ...)
{
    char Text[256];
    va_list Args;
    va_start(Args, pProblem);
    q_vsprintf(Text, sizeof(Text), pProblem, Args);
    va_end(Args);
    q_DebugMsg("audio_package::Init: %s: %s\n", m_Name.Get(), Text);
    // Freed only after the text is formatted, since an argument may be an identifier name that
    // lives in m_pTables.
    FreeAll();
    return false;
}

namespace
{
// Closes the package file on every way out of Init.
struct pkg_file_guard
{
    // May be null when the open failed; the destructor tests for that.
    Q_FILE* pFile;
    ~pkg_file_guard()
    {
        if (pFile)
            q_fclose(pFile);
    }
};

// Checks a decoded sample record against the file and the blocks it points into.
const char* pkg_CheckSample(const audio_sample& S, u64 FileLength, const audio_package_header& H, const u8* pMarkers)
{
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if ((u64)S.FileOffset + S.DataSize > FileLength)
        return "sample data lies outside the file";
    if (S.Format > AUDIO_FORMAT_RAW)
        return "unknown data format";
    // ADPCM packs 64 samples into each 36-byte block and only whole blocks count; the other
    // formats take two bytes a sample. 100 bytes thus hold 128 ADPCM samples or 50 others.
    u64 Capacity = S.Format == AUDIO_FORMAT_ADPCM ? (u64)(S.DataSize / 36) * 64 : (u64)S.DataSize / 2;
    if (S.NSamples > Capacity)
        return "sample count exceeds its data";
    // A sample with frames needs a rate to have a length in time; an empty one may leave it at 0.
    if (S.NSamples > 0 && S.SampleRate == 0)
        return "sample rate is 0";
    // -1 means no track, and any other negative value is refused. An offset equal to the block
    // size is refused too, as no byte lies there.
    if (S.AmplitudeOffset < -1 || (S.AmplitudeOffset >= 0 && (u32)S.AmplitudeOffset >= H.AmplitudeSize))
        return "amplitude track offset outside the amplitude block";
    if (S.MarkerOffset < -1)
        return "marker list offset outside the marker block";
    if (S.MarkerOffset >= 0)
    {
        // A list is a u32 count followed by 4 bytes an entry, so the count must be inside the
        // block before it is read. With a 20-byte block and offset 8, at most two entries fit: 8 +
        // 4 + 4 * 2 = 20.
        const u64 k = (u64)S.MarkerOffset;
        if (k + 4 > H.MarkerSize)
            return "marker list offset outside the marker block";
        if (k + 4 + 4 * (u64)pkg_U32(pMarkers + k) > H.MarkerSize)
            return "marker list runs past the marker block";
    }
    return nullptr;
}

// Only decodes; Init passes the result to pkg_CheckSample before using its offsets. The record's
// address is kept, so S depends on m_pTables staying allocated.
void pkg_DecodeSample(u8* pRecord, s32 RecordSize, audio_package* pPackage, audio_sample& S)
{
    S.pRecord = pRecord;
    S.RecordSize = RecordSize;
    // Stays null for cold records and for hot records without data; Init sets it when it reads the
    // hot data.
    S.pData = nullptr;
    S.FileOffset = pkg_U32(pRecord + 4);
    S.DataSize = pkg_U32(pRecord + 8);
    // The cast turns a stored 0xFFFFFFFF into -1, the value for no track; the marker offset works
    // the same way.
    S.AmplitudeOffset = (s32)pkg_U32(pRecord + 12);
    S.MarkerOffset = (s32)pkg_U32(pRecord + 16);
    S.Format = pkg_U32(pRecord + 20);
    S.NSamples = pkg_U32(pRecord + 24);
    S.SampleRate = pkg_U32(pRecord + 28);
    S.Loop = (s32)pkg_U32(pRecord + 36);
    S.pPackage = pPackage;
}
} // namespace

// Returns 1 when loaded and 0 otherwise. The order is fixed by what each step relies on: sizes are
// checked before allocation, descriptors are located before identifiers point at them, index
// counts are known before the nodes are walked, and records are checked before their data is read.
s32 audio_package::Init(const char* pFileName)
{
    qcontext Scope("audio_package::Init");
    // Drops an earlier load of the same object without telling the kill hook; a caller that needs
    // the hook runs Kill first.
    FreeAll();
    if (!pFileName)
        pFileName = "";
    m_Name = pFileName;

    pkg_file_guard File = {q_fopen(pFileName, "rb")};
    if (!File.pFile)
        return 0;
    const s32 Length = q_flength(File.pFile);

    // Filled in two reads, so a foreign file is recognised by its signature even when it is too
    // short to hold a header.
    u8 Fixed[AUDIO_PKG_TABLES_OFFSET];
    if (Length < AUDIO_PKG_SIGNATURE_SIZE || q_fread(Fixed, AUDIO_PKG_SIGNATURE_SIZE, 1, File.pFile) != 1)
        return Refuse("file is shorter than the signature"), 0;
    // Another version or platform is not ours: refused quietly.
    if (q_strncmp((const char*)Fixed, "v1.6", 16) || q_strncmp((const char*)Fixed + 16, "Windows", 16))
        return 0;
    if (Length < AUDIO_PKG_TABLES_OFFSET ||
        q_fread(Fixed + AUDIO_PKG_SIGNATURE_SIZE, AUDIO_PKG_HEADER_SIZE, 1, File.pFile) != 1)
        return Refuse("file is shorter than the header"), 0;
    q_memcpy(m_HeaderBytes, Fixed + AUDIO_PKG_SIGNATURE_SIZE, AUDIO_PKG_HEADER_SIZE);
    audio_package_header& H = m_Header;
    pkg_ParseHeader(m_HeaderBytes, H, m_Name.Get());

    // The counts are signed, so a stored value of 0x80000000 or more arrives negative and is
    // refused here. The layout below widens them to u64 and needs them positive. Nothing is
    // allocated yet, so these exits have nothing to free.
    if (H.DescriptorCount < 1 || H.DescriptorCount > AUDIO_PKG_MAX_DESCRIPTORS)
    {
        q_DebugMsg("Bad descriptor count in audio package %s\n", m_Name.Get());
        return 0;
    }
    if (H.IdentifierCount <= 0)
    {
        q_DebugMsg("Bad identifier count in audio package %s\n", m_Name.Get());
        return 0;
    }
    if (H.DescriptorFootprint <= 0)
    {
        q_DebugMsg("Bad descriptor footprint in audio package %s\n", m_Name.Get());
        return 0;
    }

    // Lay the tables out and check the whole run against the file before
    // allocating anything.
    if (H.HotRecordCount && H.HotRecordSize < AUDIO_PKG_MIN_HOT_RECORD)
        return Refuse("hot record size %u is below %d bytes", H.HotRecordSize, (s32)AUDIO_PKG_MIN_HOT_RECORD), 0;
    // Record sizes matter only when there are records; with a count of 0 the header may hold any
    // size.
    if (H.ColdRecordCount && H.ColdRecordSize < AUDIO_PKG_MIN_COLD_RECORD)
        return Refuse("cold record size %u is below %d bytes", H.ColdRecordSize, (s32)AUDIO_PKG_MIN_COLD_RECORD), 0;
    if (H.MusicSize && H.MusicSize < AUDIO_PKG_MUSIC_RECORD_SIZE)
        return Refuse("music block of %u bytes is shorter than its 32-byte header", H.MusicSize), 0;

    // The order hot, type-1, cold is also the element kind 0, 1, 2 that indexes m_pIndex and
    // m_IndexCount.
    const u32 IndexCounts[3] = {H.HotIndexCount, H.Type1IndexCount, H.ColdIndexCount};
    // Each block's start is noted before its size is added, in the order the blocks have in the
    // file. A 10-byte string table and a 64-byte music block put the amplitude block at 74.
    u64 Pos = 0; // from the end of the header
    const u64 StringsAt = Pos;
    Pos += H.StringTableSize;
    const u64 MusicAt = Pos;
    Pos += H.MusicSize;
    const u64 AmplitudeAt = Pos;
    Pos += H.AmplitudeSize;
    const u64 MarkersAt = Pos;
    Pos += H.MarkerSize;
    const u64 IdentifiersAt = Pos;
    Pos += (u64)AUDIO_PKG_IDENTIFIER_SIZE * (u64)H.IdentifierCount;
    const u64 OffsetsAt = Pos;
    Pos += 4 * (u64)H.DescriptorCount;
    const u64 DescriptorsAt = Pos;
    Pos += (u64)H.DescriptorFootprint;
    u64 IndexAt[3];
    for (s32 t = 0; t < 3; t++)
    {
        IndexAt[t] = Pos;
        // A table has one entry more than its count, to close the last range: a count of 3 takes 8
        // bytes. A count of 0 takes none, not even the closing entry.
        if (IndexCounts[t])
            Pos += 2 * ((u64)IndexCounts[t] + 1);
    }
    const u64 HotAt = Pos;
    if (H.HotRecordCount)
        Pos += (u64)H.HotRecordSize * H.HotRecordCount;
    const u64 ColdAt = Pos;
    if (H.ColdRecordCount)
        Pos += (u64)H.ColdRecordSize * H.ColdRecordCount;
    const u64 FileLength = (u64)Length;
    // Once this has passed, Pos is no larger than the file length, an s32, so the casts of Pos
    // below keep its value.
    if (AUDIO_PKG_TABLES_OFFSET + Pos > FileLength)
        return Refuse("tables need %llu bytes but the file holds %d", (unsigned long long)(AUDIO_PKG_TABLES_OFFSET + Pos),
                      Length),
               0;
    if (H.HotDataSize > FileLength)
        return Refuse("hot data size %u exceeds the file's %d bytes", H.HotDataSize, Length), 0;

    // All tables share this block and are addressed by the offsets noted above, so one free
    // releases them together.
    m_pTables = (u8*)q_malloc((s32)Pos + 1);
    if (!m_pTables)
        return Refuse("out of memory for %llu bytes of tables", (unsigned long long)Pos), 0;
    if (Pos && q_fread(m_pTables, (s32)Pos, 1, File.pFile) != 1)
        return Refuse("tables cannot be read"), 0;

    m_pStrings = m_pTables + StringsAt;
    // An absent block becomes null rather than a pointer to its neighbour; the getters take null
    // as having none.
    m_pMusic = H.MusicSize ? m_pTables + MusicAt : nullptr;
    m_pAmplitude = H.AmplitudeSize ? m_pTables + AmplitudeAt : nullptr;
    m_pMarkers = H.MarkerSize ? m_pTables + MarkersAt : nullptr;
    m_pIdentifierRecords = m_pTables + IdentifiersAt;
    m_pDescriptorOffsets = m_pTables + OffsetsAt;
    for (s32 t = 0; t < 3; t++)
    {
        m_IndexCount[t] = IndexCounts[t];
        m_pIndex[t] = IndexCounts[t] ? m_pTables + IndexAt[t] : nullptr;
    }

    // Names in the music block are read as C strings: keep them terminated.
    // A block that is not the header and whole records keeps its header (the
    // suite's title) but hands out no records: where they begin and end is
    // not known.
    m_bMusicRecordsUsable = 1;
    if (m_pMusic)
    {
        // The title (bytes 0 to 31 of the header) and each track's name
        // (bytes 1 to 31 of its record) end within their 32 bytes in a
        // package written whole: one that does not is cut (the title to 31
        // characters, a name to 30), with a line: a cut name may name no track.
        bool bTitleCut = false;
        s32 NamesCut = 0;
        for (u32 o = 0; o + AUDIO_PKG_MUSIC_RECORD_SIZE <= H.MusicSize; o += AUDIO_PKG_MUSIC_RECORD_SIZE)
        {
            const u8* pRecord = m_pMusic + o;
            const void* pEnd = std::memchr(pRecord + (o == 0 ? 0 : 1), 0, AUDIO_PKG_MUSIC_RECORD_SIZE - (o == 0 ? 0 : 1));
            if (!pEnd && o == 0)
                bTitleCut = true;
            else if (!pEnd)
                NamesCut++;
            // Written whether or not an end was found: in an ended name this byte is the
            // terminator itself or lies behind it, so nothing of the name changes.
            m_pMusic[o + AUDIO_PKG_MUSIC_RECORD_SIZE - 1] = 0;
        }
        if (bTitleCut)
            q_DebugMsg("audio_package::Init: %s: music block: its title is not ended within its 32 bytes; it is cut "
                       "to 31 characters\n",
                       q_printable(m_Name.Get()).Get());
        if (NamesCut)
            q_DebugMsg("audio_package::Init: %s: music block: %d track names are not ended within their 31 bytes; "
                       "they are cut to 30 characters\n",
                       q_printable(m_Name.Get()).Get(), NamesCut);
        // 80 bytes, for instance, are a header, one record and 16 bytes over, so no record is
        // handed out.
        if (H.MusicSize % AUDIO_PKG_MUSIC_RECORD_SIZE != 0)
        {
            m_bMusicRecordsUsable = 0;
            q_DebugMsg("audio_package::Init: %s: music block of %u bytes is not a 32-byte header and whole 32-byte "
                       "records: no music tracks are read from it\n",
                       q_printable(m_Name.Get()).Get(), H.MusicSize);
        }
    }

    // Descriptor data as host-order words, and the node of each descriptor.
    // An odd last byte of the footprint is no whole word: nothing can use it.
    m_DescriptorWords = H.DescriptorFootprint / 2;
    // Keeps the s32 products in the allocations below from overflowing.
    if ((u64)H.IdentifierCount * sizeof(audio_identifier) > 0x7FFFFFFF ||
        (u64)H.HotRecordCount * sizeof(audio_sample) > 0x7FFFFFFF ||
        (u64)H.ColdRecordCount * sizeof(audio_sample) > 0x7FFFFFFF)
        return Refuse("too many identifiers or records"), 0;
    m_pDescriptorData = (u16*)q_malloc(m_DescriptorWords * 2 + 2);
    m_ppDescriptors = (u16**)q_malloc(H.DescriptorCount * (s32)sizeof(u16*));
    m_pIdentifiers = (audio_identifier*)q_malloc(H.IdentifierCount * (s32)sizeof(audio_identifier));
    if (!m_pDescriptorData || !m_ppDescriptors || !m_pIdentifiers)
        return Refuse("out of memory for the descriptors"), 0;
    // Copied rather than used in place because the raw bytes may start at an odd address, while
    // nodes are read through u16 pointers.
    for (s32 i = 0; i < m_DescriptorWords; i++)
        m_pDescriptorData[i] = pkg_U16(m_pTables + DescriptorsAt + 2 * i);
    for (s32 i = 0; i < H.DescriptorCount; i++)
    {
        const u32 Offset = pkg_U32(m_pDescriptorOffsets + 4 * i);
        // Offsets are in bytes and must be even to name a word. With a footprint of 7 there are 3
        // words: offset 6 passes here but points at word 3, so the walk further down refuses it.
        if (Offset >= (u32)H.DescriptorFootprint || (Offset & 1))
            return Refuse("descriptor %d offset %u outside the descriptor data", i, Offset), 0;
        m_ppDescriptors[i] = m_pDescriptorData + Offset / 2;
    }

    // Identifiers: names inside the string table, descriptors in range.
    qreader Strings(m_pStrings, H.StringTableSize);
    for (s32 i = 0; i < H.IdentifierCount; i++)
    {
        const u8* pRec = m_pIdentifierRecords + AUDIO_PKG_IDENTIFIER_SIZE * i;
        const u16 NameOffset = pkg_U16(pRec);
        const u16 Descriptor = pkg_U16(pRec + 2);
        // The returned name is kept, not copied; it lives as long as m_pTables.
        const char* pName = Strings.StringAt(NameOffset);
        if (!pName)
            return Refuse("identifier %d name offset %u is not a string in the string table", i, NameOffset), 0;
        if (Descriptor >= H.DescriptorCount)
            return Refuse("identifier %s uses descriptor %u of %d", pName, Descriptor, H.DescriptorCount), 0;
        // Each identifier gets its node and package as direct pointers, so a lookup by name needs
        // no further table. Several identifiers may share one descriptor.
        m_pIdentifiers[i].pName = pName;
        m_pIdentifiers[i].DescriptorIndex = Descriptor;
        m_pIdentifiers[i].pDescriptor = m_ppDescriptors[Descriptor];
        m_pIdentifiers[i].pPackage = this;
    }

    // Index tables: every entry names a record that exists (type-1 records
    // are not in the file; their table is only kept).
    const u32 RecordCounts[3] = {H.HotRecordCount, 0xFFFFFFFF, H.ColdRecordCount};
    for (s32 t = 0; t < 3; t++)
    {
        if (!m_pIndex[t] || t == 1)
            continue;
        // Runs to the count inclusive, to cover the closing entry.
        for (u32 e = 0; e <= m_IndexCount[t]; e++)
        {
            const u16 v = pkg_U16(m_pIndex[t] + 2 * e);
            // An entry equal to the record count is allowed, because an entry is also the end of
            // the range before it. With 3 records and entries 0, 2, 3, index 1 covers just record
            // 2.
            if (v > RecordCounts[t])
                return Refuse("%s index entry %u names record %u of %u", t ? "cold" : "hot", e, v, RecordCounts[t]), 0;
        }
    }

    // Every descriptor node, walked once inside the descriptor data.
    {
        // Limits by element kind. Kind 3 names another descriptor by number; it is not followed
        // here, since that descriptor is walked in its own turn, so the walk ends even when
        // descriptors name each other.
        const u32 ElementLimits[4] = {m_IndexCount[0], m_IndexCount[1], m_IndexCount[2], (u32)H.DescriptorCount};
        const u16* pW = m_pDescriptorData;
        const s32 N = m_DescriptorWords;
        for (s32 d = 0; d < H.DescriptorCount; d++)
        {
            const char* pWhy = nullptr;
            s32 At = (s32)(m_ppDescriptors[d] - pW);
            // Checks one element and leaves At behind it. Start keeps the element's first word, as
            // pkg_CheckNodeHeader moves At.
            auto Element = [&]() -> bool {
                const s32 Start = At;
                if (!pkg_CheckNodeHeader(pW, N, At, pWhy))
                    return false;
                // The first word holds the kind in bits 14 and 15, the parameter flag in bit 13
                // and the index in the low 13 bits: 0x6002 is kind 1 with a block, index 2.
                const u32 Kind = pW[Start] >> 14;
                const u32 Index = pW[Start] & 0x1FFF;
                if (Index >= ElementLimits[Kind])
                {
                    pWhy = "element index beyond its table";
                    return false;
                }
                return true;
            };
            // Takes any single word of a node's body. For delays, masks and thresholds only its
            // presence is checked; the value is ignored.
            auto Count = [&](s32& n) -> bool {
                if (At >= N)
                {
                    pWhy = "node runs past the descriptor data";
                    return false;
                }
                n = pW[At++];
                return true;
            };
            // The node's own header comes first and leaves At at its body.
            bool bOk = pkg_CheckNodeHeader(pW, N, At, pWhy);
            s32 n = 0;
            if (bOk)
            {
                // In a descriptor's first word the top two bits choose the shape of the body,
                // where in an element they choose the table.
                switch (m_ppDescriptors[d][0] >> 14)
                {
                case AUDIO_NODE_SINGLE:
                    bOk = Element();
                    break;
                case AUDIO_NODE_LAYERED:
                    bOk = Count(n);
                    for (s32 e = 0; bOk && e < n; e++)
                    {
                        s32 Delay;
                        // Each layer is a delay word followed by its element. A layered node with
                        // no entries is accepted.
                        bOk = Count(Delay) && Element();
                    }
                    break;
                case AUDIO_NODE_RANDOM:
                    bOk = Count(n);
                    if (bOk && (n < 1 || n > AUDIO_PKG_MAX_RANDOM_ENTRIES))
                    {
                        pWhy = "random node entry count outside 1 to 64";
                        bOk = false;
                    }
                    // The four mask words are present whatever the entry count; together they hold
                    // 64 bits, as many as the largest count allowed.
                    for (s32 w = 0; bOk && w < 4; w++)
                    {
                        s32 Mask;
                        bOk = Count(Mask);
                    }
                    for (s32 e = 0; bOk && e < n; e++)
                        bOk = Element();
                    break;
                // The top bits have four values, so this takes the one left over. All thresholds
                // come first and all elements after them, unlike the pairs of a layered node.
                default: // weighted
                    bOk = Count(n);
                    if (bOk && n < 1)
                    {
                        pWhy = "weighted node has no entries";
                        bOk = false;
                    }
                    for (s32 e = 0; bOk && e < n; e++)
                    {
                        s32 Threshold;
                        bOk = Count(Threshold);
                    }
                    for (s32 e = 0; bOk && e < n; e++)
                        bOk = Element();
                    break;
                }
            }
            if (!bOk)
                return Refuse("descriptor %d: %s", d, pWhy), 0;
        }
    }

    // Sample records: decoded beside their bytes and checked.
    if (H.HotRecordCount)
    {
        m_pHotSamples = (audio_sample*)q_malloc((s32)H.HotRecordCount * (s32)sizeof(audio_sample));
        if (!m_pHotSamples)
            return Refuse("out of memory for the hot records"), 0;
    }
    if (H.ColdRecordCount)
    {
        m_pColdSamples = (audio_sample*)q_malloc((s32)H.ColdRecordCount * (s32)sizeof(audio_sample));
        if (!m_pColdSamples)
            return Refuse("out of memory for the cold records"), 0;
    }
    for (u32 r = 0; r < H.HotRecordCount; r++)
    {
        audio_sample& S = m_pHotSamples[r];
        // Records are stepped by the size in the header, which may be larger than the fields
        // decoded; the rest stays reachable through pRecord and RecordSize.
        pkg_DecodeSample(m_pTables + HotAt + (u64)H.HotRecordSize * r, (s32)H.HotRecordSize, this, S);
        if (const char* pWhy = pkg_CheckSample(S, FileLength, H, m_pMarkers))
            return Refuse("hot sample record %u: %s", r, pWhy), 0;
    }
    for (u32 r = 0; r < H.ColdRecordCount; r++)
    {
        audio_sample& S = m_pColdSamples[r];
        pkg_DecodeSample(m_pTables + ColdAt + (u64)H.ColdRecordSize * r, (s32)H.ColdRecordSize, this, S);
        if (const char* pWhy = pkg_CheckSample(S, FileLength, H, m_pMarkers))
            return Refuse("cold sample record %u: %s", r, pWhy), 0;
    }

    // Hot data: each record's data read in record order into one block.
    {
        qcontext HotScope("audio_package::LoadHotSample");
        // The sizes are summed before anything is read, so the read loop below stays inside the
        // block. A sum smaller than the header's size is accepted.
        u64 Place = 0;
        for (u32 r = 0; r < H.HotRecordCount; r++)
            Place += m_pHotSamples[r].DataSize;
        if (Place > H.HotDataSize)
            return Refuse("hot samples hold %llu bytes but the hot data size is %u", (unsigned long long)Place,
                          H.HotDataSize),
                   0;
        if (H.HotDataSize)
        {
            // Rounded up to a multiple of 32 bytes: 100 becomes 128.
            m_pHotData = (u8*)q_malloc((s32)(((u64)H.HotDataSize + 31) & ~(u64)31));
            if (!m_pHotData)
                return Refuse("out of memory for %u bytes of hot data", H.HotDataSize), 0;
            Place = 0;
            for (u32 r = 0; r < H.HotRecordCount; r++)
            {
                audio_sample& S = m_pHotSamples[r];
                if (!S.DataSize)
                    continue;
                // Samples are packed without gaps: sizes 100 and 60 start at 0 and 100. The order
                // follows the records, not their offsets in the file, hence a seek for each one.
                S.pData = m_pHotData + Place;
                if (q_fseek(File.pFile, (s32)S.FileOffset, 0) != 0 ||
                    q_fread(m_pHotData + Place, (s32)S.DataSize, 1, File.pFile) != 1)
                    return Refuse("hot sample record %u data cannot be read", r), 0;
                Place += S.DataSize;
            }
        }
    }

    // The speaker gains of the header are defaults the voices replace.
    for (s32 i = 0; i < 4; i++)
        H.Gains[i] = 0.0f;
    // The raw copy is cleared as well, so it agrees with the decoded header. After this,
    // GetDefaultParams returns gains of 0.
    q_memset(m_HeaderBytes + 144 - 64, 0, 16);
    // A load resets every scale to 1, so scales set before it are lost and must be set again.
    m_Volume[0] = m_Pitch[0] = m_EffectSend[0] = m_Near[0] = m_Far[0] = m_PanNear[0] = m_PanFar[0] = 1.0f;
    // Same product as in UpdateVolume with a scale of 1, so a package loaded during ducking starts
    // ducked: base 0.8 and factor 0.5 give 0.4. The dirty hook is not called here.
    m_Volume[1] = H.VolumeBase * (s_bPkgDucking ? H.DuckFactor : 1.0f);
    m_Pitch[1] = H.PitchBase;
    m_EffectSend[1] = H.EffectSendBase;
    m_Near[1] = H.NearBase;
    m_Far[1] = H.FarBase;
    m_PanNear[1] = H.PanNearBase;
    m_PanFar[1] = H.PanFarBase;
    // Set last, so a load that fails on the way never makes Kill run its hook.
    m_bLoaded = 1;
    return 1;
}

void audio_package::Kill()
{
    // The hook runs before FreeAll, while the tables and sample data still exist. FreeAll clears
    // the loaded flag, so a second Kill does not call it again.
    if (m_bLoaded && s_PkgKillHook)
        s_PkgKillHook(this);
    FreeAll();
}

// Gives the defaults to pass as D to audio_DecodeParams. Header bases are left out and stand as 1,
// because they are already multiplied into the group pairs.
void audio_package::GetDefaultParams(audio_params& Out) const
{
    const audio_package_header& H = m_Header;
    Out.Flags = 0;
    Out.Tag = 0;
    Out.Pitch = 1.0f;
    Out.PitchVariance = H.PitchVariance;
    Out.Volume = 1.0f;
    Out.VolumeVariance = H.VolumeVariance;
    Out.Param10 = Out.Param20 = Out.DuckFactor = 1.0f;
    Out.UserValue = H.UserValue;
    Out.Pan = H.Pan;
    Out.Priority = H.Priority;
    Out.EffectSend = Out.NearFactor = Out.FarFactor = 1.0f;
    Out.Rolloff = H.Rolloff;
    Out.PanNearFactor = Out.PanFarFactor = 1.0f;
    for (s32 i = 0; i < 4; i++)
        Out.Gains[i] = H.Gains[i];
}

audio_identifier* audio_package::GetIdentifier(s32 i)
{
    // The pointer test covers the unloaded state, since the count in the header outlives FreeAll.
    // The getters below follow the same pattern.
    if (!m_pIdentifiers || i < 0 || i >= m_Header.IdentifierCount)
        return nullptr;
    return &m_pIdentifiers[i];
}

u16* audio_package::GetDescriptor(s32 i)
{
    if (!m_ppDescriptors || i < 0 || i >= m_Header.DescriptorCount)
        return nullptr;
    return m_ppDescriptors[i];
}

// Turns an element's index into a run of records: two neighbouring entries give the start and the
// end. Kind 3 has no table and fails. On failure both outputs are 0.
bool audio_package::GetSampleRange(s32 ElementKind, s32 Index, s32& First, s32& Count) const
{
    First = Count = 0;
    if (ElementKind < 0 || ElementKind > 2 || !m_pIndex[ElementKind] || Index < 0 ||
        (u32)Index >= m_IndexCount[ElementKind])
        return false;
    const s32 a = pkg_U16(m_pIndex[ElementKind] + 2 * Index);
    // Valid even for the last index, thanks to the closing entry.
    const s32 b = pkg_U16(m_pIndex[ElementKind] + 2 * Index + 2);
    First = a;
    Count = b - a;
    return true;
}

audio_sample* audio_package::GetHotSample(s32 Record)
{
    if (!m_pHotSamples || Record < 0 || (u32)Record >= m_Header.HotRecordCount)
        return nullptr;
    return &m_pHotSamples[Record];
}

audio_sample* audio_package::GetColdSample(s32 Record)
{
    if (!m_pColdSamples || Record < 0 || (u32)Record >= m_Header.ColdRecordCount)
        return nullptr;
    return &m_pColdSamples[Record];
}

f32 audio_package::GetAmplitude(const audio_sample& Sample, f32 PlayTime) const
{
    // Checked again because the sample comes from the caller; it also keeps the subtraction below
    // from going under 0.
    if (!m_pAmplitude || Sample.AmplitudeOffset < 0 || (u32)Sample.AmplitudeOffset >= m_Header.AmplitudeSize)
        return 0.0f;
    // The track runs from k + 1 for the sample's length in thirtieths of a
    // second, and never past the block: a later play time reads its last value.
    const u64 k = (u64)Sample.AmplitudeOffset;
    // The byte at the offset itself is skipped. An offset on the block's last byte leaves a length
    // of 0 and gives silence.
    u64 Length = m_Header.AmplitudeSize - (k + 1);
    if (Sample.SampleRate)
    {
        // Rounded up, so a last partial frame still counts: 66150 samples at 44100 Hz are 1.5 s
        // and give 45 frames, one more sample gives 46.
        const u64 Frames = ((u64)Sample.NSamples * 30 + Sample.SampleRate - 1) / Sample.SampleRate;
        if (Frames < Length)
            Length = Frames;
    }
    if (!Length)
        return 0.0f;
    u64 n = 0;
    // A zero or negative time, or one that is not a number, reads the first value.
    if (PlayTime > 0.0f)
    {
        const f32 Frame = PlayTime * 30.0f;
        // Compared as floats before the conversion, because turning a float too large for u64 into
        // one is undefined. A time of 0.5 s reads value 15.
        n = Frame >= (f32)Length ? Length - 1 : (u64)Frame;
    }
    if (n >= Length)
        n = Length - 1;
    return (f32)m_pAmplitude[k + 1 + n] / 255.0f;
}

// Returns the number of entries and, when asked, a pointer to the first. The entries are raw
// 4-byte file data inside m_pTables, not copied, and the pointer is null when the count is 0.
s32 audio_package::GetMarkers(const audio_sample& Sample, const u8** ppEntries) const
{
    if (ppEntries)
        *ppEntries = nullptr;
    if (!m_pMarkers || Sample.MarkerOffset < 0 || (u64)Sample.MarkerOffset + 4 > m_Header.MarkerSize)
        return 0;
    const u32 Count = pkg_U32(m_pMarkers + Sample.MarkerOffset);
    if ((u64)Sample.MarkerOffset + 4 + 4 * (u64)Count > m_Header.MarkerSize || !Count)
        return 0;
    if (ppEntries)
        *ppEntries = m_pMarkers + Sample.MarkerOffset + 4;
    return (s32)Count;
}

s32 audio_package::GetMusicEntries(const u8** ppFirst) const
{
    if (ppFirst)
        *ppFirst = nullptr;
    if (!m_pMusic || m_Header.MusicSize < AUDIO_PKG_MUSIC_RECORD_SIZE || !m_bMusicRecordsUsable)
        return 0;
    // The first 32 bytes are the header and not a track: a block of 96 bytes holds 2 records.
    const s32 n = (s32)((m_Header.MusicSize - AUDIO_PKG_MUSIC_RECORD_SIZE) / AUDIO_PKG_MUSIC_RECORD_SIZE);
    if (ppFirst)
        *ppFirst = n ? m_pMusic + AUDIO_PKG_MUSIC_RECORD_SIZE : nullptr;
    return n;
}

namespace
{
// Stores a scale and its effective value. The hook runs after the store, so it sees the new value,
// and only when the product changed; a Dirty of 0 means no notice at all.
void pkg_SetGroup(audio_package* p, f32* pPair, f32 Value, f32 Base, u32 Dirty)
{
    const f32 Old = pPair[1];
    pPair[0] = Value;
    pPair[1] = Value * Base;
    if (Dirty && pPair[1] != Old && s_PkgDirtyHook)
        s_PkgDirtyHook(p, Dirty);
}
} // namespace

// Does not use pkg_SetGroup because the volume has a third term, the duck factor.
void audio_package::SetVolume(f32 v)
{
    m_Volume[0] = v;
    UpdateVolume();
}

// Recomputes the effective volume from the stored scale, so it must be run on each loaded package
// after audio_package_SetDucking. Scale 0.5, base 0.8 and duck factor 0.25 give 0.1 while ducking
// and 0.4 after it.
void audio_package::UpdateVolume()
{
    const f32 Old = m_Volume[1];
    m_Volume[1] = m_Volume[0] * m_Header.VolumeBase * (s_bPkgDucking ? m_Header.DuckFactor : 1.0f);
    if (m_Volume[1] != Old && s_PkgDirtyHook)
        s_PkgDirtyHook(this, AUDIO_DIRTY_VOLUME);
}

void audio_package::SetPitch(f32 v) { pkg_SetGroup(this, m_Pitch, v, m_Header.PitchBase, AUDIO_DIRTY_PITCH); }
void audio_package::SetEffectSend(f32 v)
{
    pkg_SetGroup(this, m_EffectSend, v, m_Header.EffectSendBase, AUDIO_DIRTY_EFFECT_SEND);
}
// The distance scales pass 0 and so give no notice; the new value simply waits in the pair until
// it is next read.
void audio_package::SetNearScale(f32 v) { pkg_SetGroup(this, m_Near, v, m_Header.NearBase, 0); }
void audio_package::SetFarScale(f32 v) { pkg_SetGroup(this, m_Far, v, m_Header.FarBase, 0); }
void audio_package::SetPanNearScale(f32 v) { pkg_SetGroup(this, m_PanNear, v, m_Header.PanNearBase, 0); }
void audio_package::SetPanFarScale(f32 v) { pkg_SetGroup(this, m_PanFar, v, m_Header.PanFarBase, 0); }
