// Audio packages (.audiopkg): identifiers, descriptors, sample records, hot
// sample data and the optional amplitude, marker and music blocks of one file.
// Loaded, queried and killed on the main thread; the mixer and stream threads
// only read the hot data and sample records of a loaded package.
#pragma once

#include "q_string.h"
#include "q_types.h"

class audio_package;

// Sizes of the fixed parts of the file.
enum
{
    AUDIO_PKG_SIGNATURE_SIZE = 64,
    AUDIO_PKG_HEADER_SIZE = 172,
    AUDIO_PKG_TABLES_OFFSET = 236,
    AUDIO_PKG_IDENTIFIER_SIZE = 8,
    AUDIO_PKG_MAX_DESCRIPTORS = 5000,
    AUDIO_PKG_MIN_HOT_RECORD = 40,  // fields up to and including the loop value
    AUDIO_PKG_MIN_COLD_RECORD = 86, // a stream copies the first 86 bytes
    AUDIO_PKG_STREAM_RECORD_BYTES = 86,
    AUDIO_PKG_MAX_RANDOM_ENTRIES = 64,
    AUDIO_PKG_MUSIC_RECORD_SIZE = 32,
    AUDIO_PKG_NAME_SIZE = 128, // an identifier is looked up by its first 127 characters
};

// Descriptor node kinds (bits 14-15 of a node's first word).
enum
{
    AUDIO_NODE_SINGLE = 0,
    AUDIO_NODE_LAYERED = 1,
    AUDIO_NODE_RANDOM = 2,   // random without repeat
    AUDIO_NODE_WEIGHTED = 3, // weighted random
};

// Element kinds (bits 14-15 of an element node's first word).
enum
{
    AUDIO_ELEMENT_HOT = 0,
    AUDIO_ELEMENT_TYPE1 = 1,
    AUDIO_ELEMENT_COLD = 2,
    AUDIO_ELEMENT_DESCRIPTOR = 3,
};

// Sample data formats of a sample record.
enum
{
    AUDIO_FORMAT_ADPCM = 0,
    AUDIO_FORMAT_PCM16 = 1,
    AUDIO_FORMAT_RAW = 2, // copied as is, like PCM16
};

// Presence flags of a parameter block.
enum
{
    AUDIO_PARAM_PITCH = 0x0001,
    AUDIO_PARAM_PITCH_VARIANCE = 0x0002,
    AUDIO_PARAM_VOLUME = 0x0004,
    AUDIO_PARAM_VOLUME_VARIANCE = 0x0008,
    AUDIO_PARAM_PARAM10 = 0x0010,
    AUDIO_PARAM_PARAM20 = 0x0020,
    AUDIO_PARAM_DUCK_FACTOR = 0x0040,
    AUDIO_PARAM_USER_VALUE = 0x0080,
    AUDIO_PARAM_PAN = 0x0100,
    AUDIO_PARAM_PRIORITY = 0x0200,
    AUDIO_PARAM_EFFECT_SEND = 0x0400,
    AUDIO_PARAM_NEAR = 0x0800,
    AUDIO_PARAM_FAR = 0x1000,
    AUDIO_PARAM_ROLLOFF = 0x2000,
    AUDIO_PARAM_PAN_NEAR = 0x4000,
    AUDIO_PARAM_PAN_FAR = 0x8000,
};

// Dirty bits a group setter raises on the voices of its package.
enum
{
    AUDIO_DIRTY_VOLUME = 0x04,
    AUDIO_DIRTY_PITCH = 0x08,
    AUDIO_DIRTY_EFFECT_SEND = 0x10,
};

// A decoded parameter block: 22 32-bit values in this order.
struct audio_params
{
    u32 Flags; // presence flags, 0 when the node has no block
    u32 Tag;
    f32 Pitch;
    f32 PitchVariance;
    f32 Volume;
    f32 VolumeVariance;
    f32 Param10;
    f32 Param20;
    f32 DuckFactor;
    s32 UserValue;
    f32 Pan;
    s32 Priority;
    f32 EffectSend;
    f32 NearFactor;
    f32 FarFactor;
    s32 Rolloff;
    f32 PanNearFactor;
    f32 PanFarFactor;
    f32 Gains[4];
};

// The package defaults of the 172-byte header (decoded; the raw bytes are kept
// too, see audio_package::GetHeaderBytes).
struct audio_package_header
{
    u32 HotDataSize;
    f32 PitchBase;
    f32 PitchVariance;
    f32 VolumeBase;
    f32 VolumeVariance;
    f32 DuckFactor;
    s32 UserValue;
    f32 Pan;
    s32 Priority;
    f32 EffectSendBase;
    f32 NearBase;
    f32 FarBase;
    s32 Rolloff;
    f32 PanNearBase;
    f32 PanFarBase;
    f32 Gains[4];
    s32 DescriptorCount;
    s32 IdentifierCount;
    s32 DescriptorFootprint;
    u32 StringTableSize;
    u32 AmplitudeSize;
    u32 MarkerSize;
    u32 MusicSize;
    u32 HotRecordCount;
    u32 Type1RecordCount;
    u32 ColdRecordCount;
    u32 HotIndexCount;
    u32 Type1IndexCount;
    u32 ColdIndexCount;
    u32 HotRecordSize;
    u32 Type1RecordSize;
    u32 ColdRecordSize;
};

// One identifier: the 8-byte file record stays as read in the package's
// table; this side record carries the run-time pointers (the file's reserved
// word cannot hold a 64-bit pointer). The audio manager's merged table points
// at these.
struct audio_identifier
{
    const char* pName;       // upper-case name in the string table
    s32 DescriptorIndex;     // below the package's descriptor count
    u16* pDescriptor;        // the descriptor node in the package's data
    audio_package* pPackage; // the owning package
};

// One sample record (hot or cold) decoded, beside its raw file bytes.
struct audio_sample
{
    u8* pRecord;       // the record's bytes as read (RecordSize of them)
    s32 RecordSize;    // bytes in pRecord (>= 86 for cold records)
    const u8* pData;   // hot: the sample's data in the hot block (NULL when DataSize is 0); cold: NULL
    u32 FileOffset;    // absolute offset of the data in the package file
    u32 DataSize;      // bytes of data
    s32 AmplitudeOffset; // into the amplitude block, -1 when none
    s32 MarkerOffset;    // into the marker block, -1 when none
    u32 Format;          // AUDIO_FORMAT_*
    u32 NSamples;
    u32 SampleRate;
    s32 Loop;            // a hot sample loops when this is neither 0 nor -1
    audio_package* pPackage;
};

// Hooks the audio manager installs so a package can reach the voices that
// play from it without this module linking upward.
typedef void (*audio_package_kill_fn)(audio_package* pPackage);                // free every voice of the package
typedef void (*audio_package_dirty_fn)(audio_package* pPackage, u32 DirtyBits); // mark its voices dirty
void audio_package_SetHooks(audio_package_kill_fn KillFn, audio_package_dirty_fn DirtyFn);

// Duck count the effective volume reads (owned by the audio manager).
void audio_package_SetDucking(bool bDucking);
bool audio_package_IsDucking();

class audio_package
{
public:
    audio_package();
    ~audio_package(); // frees what Init allocated (does not run the kill hook)
    audio_package(const audio_package&) = delete;
    audio_package& operator=(const audio_package&) = delete;

    // Reads and checks the whole package; 1 on success, 0 (with one logged
    // line naming the file and the problem) when it is refused.
    s32 Init(const char* pFileName);
    // Frees every voice of this package (kill hook) and every table and block.
    void Kill();

    const char* GetName() const { return m_Name.Get(); }
    bool IsLoaded() const { return m_bLoaded != 0; }
    const audio_package_header& GetHeader() const { return m_Header; }
    const u8* GetHeaderBytes() const { return m_HeaderBytes; }

    // Package defaults as a parameter block (the "default" column).
    void GetDefaultParams(audio_params& Out) const;

    // Identifiers, in file order (sorted by name).
    s32 GetIdentifierCount() const { return m_Header.IdentifierCount; }
    audio_identifier* GetIdentifier(s32 i);
    const u8* GetIdentifierRecords() const { return m_pIdentifierRecords; }

    // Descriptors: node pointers into the descriptor data (host-order words,
    // writable: random nodes keep their used-choice mask there).
    s32 GetDescriptorCount() const { return m_Header.DescriptorCount; }
    u16* GetDescriptor(s32 i);
    const u16* GetDescriptorData() const { return m_pDescriptorData; }
    s32 GetDescriptorWords() const { return m_DescriptorWords; }

    // Records of sample Index of an element kind (hot, type-1 or cold): the
    // first record and the record count from the index table. False when the
    // table is missing or Index is at or beyond its count; Count may be any
    // value from 0 up (1 mono, 2 stereo pair; the player refuses the rest).
    bool GetSampleRange(s32 ElementKind, s32 Index, s32& First, s32& Count) const;
    s32 GetHotRecordCount() const { return (s32)m_Header.HotRecordCount; }
    s32 GetColdRecordCount() const { return (s32)m_Header.ColdRecordCount; }
    audio_sample* GetHotSample(s32 Record);
    audio_sample* GetColdSample(s32 Record);

    // Amplitude (0 to 1) of a sample's track at a play time; 0 when the sample
    // has none. Play times past the track's end read its last value.
    f32 GetAmplitude(const audio_sample& Sample, f32 PlayTime) const;
    bool HasAmplitudeTrack(const audio_sample& Sample) const { return Sample.AmplitudeOffset >= 0; }
    // Marker list of a sample: entry count and a pointer to the 32-bit entries
    // (little-endian, possibly unaligned); 0 and NULL when it has none.
    s32 GetMarkers(const audio_sample& Sample, const u8** ppEntries) const;

    // Music block (NULL when absent) and its 32-byte records after the 32-byte
    // header; names in both are zero-terminated within their 32 bytes. A block
    // whose size is not 32 + 32n (logged at load) has no records.
    const u8* GetMusicData() const { return m_pMusic; }
    s32 GetMusicEntries(const u8** ppFirst) const;

    const u8* GetStringTable() const { return m_pStrings; }
    const u8* GetHotData() const { return m_pHotData; }

    // Group values. Setters recompute the effective value and mark the
    // package's voices dirty when it changed.
    void SetVolume(f32 v);
    void SetPitch(f32 v);
    void SetEffectSend(f32 v);
    void SetNearScale(f32 v);
    void SetFarScale(f32 v);
    void SetPanNearScale(f32 v);
    void SetPanFarScale(f32 v);
    // Recomputes the effective volume (ducking changed); marks voices when it moved.
    void UpdateVolume();

    f32 GetVolume() const { return m_Volume[0]; }
    f32 GetEffectiveVolume() const { return m_Volume[1]; }
    f32 GetPitch() const { return m_Pitch[0]; }
    f32 GetEffectivePitch() const { return m_Pitch[1]; }
    f32 GetEffectSend() const { return m_EffectSend[0]; }
    f32 GetEffectiveEffectSend() const { return m_EffectSend[1]; }
    f32 GetNearScale() const { return m_Near[0]; }
    f32 GetEffectiveNearScale() const { return m_Near[1]; }
    f32 GetFarScale() const { return m_Far[0]; }
    f32 GetEffectiveFarScale() const { return m_Far[1]; }
    f32 GetPanNearScale() const { return m_PanNear[0]; }
    f32 GetEffectivePanNearScale() const { return m_PanNear[1]; }
    f32 GetPanFarScale() const { return m_PanFar[0]; }
    f32 GetEffectivePanFarScale() const { return m_PanFar[1]; }

    // Loaded-list links for the audio manager.
    audio_package* m_pPrev;
    audio_package* m_pNext;
    audio_package* m_pSelf;

private:
    void FreeAll();
    bool Refuse(const char* pProblem, ...) Q_PRINTF_FORMAT(2, 3);

    // The file name as given, whole: the manager finds and unloads a package by
    // it, and a data folder deep in the tree makes names longer than any fixed
    // buffer, which cut would never match the name they were loaded by.
    qstring m_Name;
    u8 m_HeaderBytes[AUDIO_PKG_HEADER_SIZE];
    audio_package_header m_Header;
    s32 m_bLoaded;

    f32 m_Volume[2];
    f32 m_Pitch[2];
    f32 m_EffectSend[2];
    f32 m_Near[2];
    f32 m_Far[2];
    f32 m_PanNear[2];
    f32 m_PanFar[2];

    u8* m_pTables;                // string table .. cold records, as read
    const u8* m_pStrings;
    u8* m_pMusic;
    s32 m_bMusicRecordsUsable = 0; // the block is the header and whole records
    const u8* m_pAmplitude;
    const u8* m_pMarkers;
    const u8* m_pIdentifierRecords;
    const u8* m_pDescriptorOffsets;
    const u8* m_pIndex[3];        // hot, type-1, cold index tables (count + 1 u16 each), NULL when absent
    u32 m_IndexCount[3];
    u16* m_pDescriptorData;       // host-order copy of the descriptor words
    s32 m_DescriptorWords;
    u16** m_ppDescriptors;        // side table: node of each descriptor
    audio_identifier* m_pIdentifiers; // side table beside the identifier records
    audio_sample* m_pHotSamples;
    audio_sample* m_pColdSamples;
    u8* m_pHotData;
};

// Descriptor node helpers. The package checked every node at load, so these
// walk only inside the descriptor data.

// Words of a node's header: 2, plus the parameter block's words.
s32 audio_NodeHeaderWords(const u16* pNode);
// Words of an element node (header only; elements have no body).
inline s32 audio_ElementWords(const u16* pNode) { return audio_NodeHeaderWords(pNode); }
// Decodes a node's parameter block over Defaults (the package defaults for a
// descriptor, the voice's decoded values for an element). Gains always come
// from Defaults.
void audio_DecodeParams(const u16* pNode, const audio_params& Defaults, audio_params& Out);
