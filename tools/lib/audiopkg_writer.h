// Audio package (.audiopkg) writer for the data tools, test fixtures and the
// sample-data builder: identifiers, descriptors of every kind with parameter
// blocks, hot and cold sounds (mono or stereo pairs) in IMA ADPCM or 16-bit
// PCM, amplitude tracks, marker lists and the music block. Also the JSON form
// that "dumkin-data audiopkg build" reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct tool_wav;

// A parameter block: presence flags and the raw stored value of each present
// field, indexed by flag bit (bits 0-7 are u16 values, bits 8-15 u8 values).
struct audiopkg_params
{
    uint16_t Flags = 0;
    uint16_t Values[16] = {};
    void Set(int Bit, uint16_t Value)
    {
        Flags = (uint16_t)(Flags | (1u << Bit));
        Values[Bit] = Value;
    }
};

// An element node: kind 0 hot sound, 1 type-1, 2 cold sound, 3 descriptor
// reference; Index is the sound's or the descriptor's index (0..8191).
struct audiopkg_element
{
    int Kind = 0;
    int Index = 0;
    uint16_t Tag = 0;
    audiopkg_params Params;
    uint16_t Delay = 0;     // layered nodes: units of 100/65535 s
    uint16_t Threshold = 0; // weighted nodes: cumulative, the last 65535
};

struct audiopkg_descriptor
{
    int Kind = 0; // 0 single, 1 layered, 2 random without repeat, 3 weighted
    uint16_t Tag = 0;
    audiopkg_params Params;
    std::vector<audiopkg_element> Entries; // single: exactly one
    uint16_t RandomMask[4] = {};
};

// One mono sample record with its data.
struct audiopkg_sample
{
    uint32_t Format = 0; // 0 IMA ADPCM, 1 16-bit PCM, 2 raw
    uint32_t Rate = 22050;
    uint32_t NSamples = 0;
    int32_t Loop = 0;
    std::vector<uint8_t> Data;
    bool bAmplitude = false;
    std::vector<uint8_t> Amplitude; // one byte per thirtieth of a second
    bool bMarkers = false;
    std::vector<uint32_t> Markers;
};

// A sound: one record (mono) or two (stereo pair, left first).
struct audiopkg_sound
{
    std::vector<audiopkg_sample> Records;
};

struct audiopkg_music_track
{
    uint8_t Value = 0;
    std::string Name; // at most 30 characters
};

struct audiopkg_package
{
    // Package defaults.
    float PitchBase = 1.0f, PitchVariance = 0.0f, VolumeBase = 1.0f, VolumeVariance = 0.0f;
    float DuckFactor = 0.5f;
    int32_t UserValue = 0;
    float Pan = 0.0f;
    int32_t Priority = 128;
    float EffectSendBase = 1.0f, NearBase = 1.0f, FarBase = 1.0f;
    int32_t Rolloff = 0;
    float PanNearBase = 1.0f, PanFarBase = 1.0f;
    float Gains[4] = {1.0f, 1.0f, 0.0f, 0.0f};

    std::vector<std::pair<std::string, int>> Identifiers; // name (stored upper case, sorted), descriptor
    std::vector<audiopkg_descriptor> Descriptors;
    std::vector<audiopkg_sound> Hot;
    std::vector<audiopkg_sound> Cold;
    uint32_t Type1IndexCount = 0; // a table of zeros, never played

    bool bMusic = false;
    std::string MusicName; // at most 31 characters
    std::vector<audiopkg_music_track> MusicTracks;

    uint32_t RecordSize = 86; // hot and cold record size
};

// Where Build put each part, for tests that patch the image.
struct audiopkg_layout
{
    uint32_t StringsAt = 0, MusicAt = 0, AmplitudeAt = 0, MarkersAt = 0, IdentifiersAt = 0, OffsetsAt = 0;
    uint32_t DescriptorsAt = 0, HotIndexAt = 0, Type1IndexAt = 0, ColdIndexAt = 0, HotRecordsAt = 0;
    uint32_t ColdRecordsAt = 0, DataAt = 0;
    std::vector<uint32_t> DescriptorOffsets; // byte offsets into the descriptor data
};

// Header field offsets in the file, for tests that patch the image.
enum
{
    AUDIOPKG_AT_HOT_DATA_SIZE = 68,
    AUDIOPKG_AT_DESCRIPTOR_COUNT = 160,
    AUDIOPKG_AT_IDENTIFIER_COUNT = 164,
    AUDIOPKG_AT_FOOTPRINT = 168,
    AUDIOPKG_AT_STRING_SIZE = 172,
    AUDIOPKG_AT_AMPLITUDE_SIZE = 176,
    AUDIOPKG_AT_MARKER_SIZE = 180,
    AUDIOPKG_AT_MUSIC_SIZE = 184,
    AUDIOPKG_AT_HOT_RECORD_COUNT = 188,
    AUDIOPKG_AT_COLD_RECORD_COUNT = 196,
    AUDIOPKG_AT_HOT_INDEX_COUNT = 200,
    AUDIOPKG_AT_COLD_INDEX_COUNT = 208,
    AUDIOPKG_AT_HOT_RECORD_SIZE = 224,
    AUDIOPKG_AT_COLD_RECORD_SIZE = 232,
};

// The file image. False with Error for a package the format cannot hold
// (no identifiers or descriptors, an index out of range, a name too long, ...).
bool audiopkg_Build(const audiopkg_package& Package, std::vector<uint8_t>& Image, std::string& Error,
                    audiopkg_layout* pLayout = nullptr);
bool audiopkg_Write(const char* pFileName, const audiopkg_package& Package, std::string& Error);

// Sample records from 16-bit PCM frames (1 or 2 channels): one record per
// channel. ADPCM pads the last block with the last sample; Mode is the
// encoder mode 1..3.
bool audiopkg_MakeSound(const tool_wav& Wav, bool bAdpcm, int Mode, audiopkg_sound& Sound, std::string& Error);

// Decodes a sample's data to 16-bit PCM (NSamples of them); false for
// malformed ADPCM or short data.
bool audiopkg_DecodeSample(uint32_t Format, const uint8_t* pData, uint32_t DataSize, uint32_t NSamples,
                           std::vector<int16_t>& Out);

// Raw parameter value from the decoded value of a field (flag bit 0..15):
// pitch x16383.75, unit fractions x65535 or x255, pan x127, distance factors
// x25.5, user value, priority and rolloff as is.
uint16_t audiopkg_ParamValue(int Bit, double Value);
const char* audiopkg_ParamName(int Bit);

// JSON form (see tools/README.md); WAV names are relative to BaseDir.
bool audiopkg_FromJson(const nlohmann::ordered_json& Json, const std::string& BaseDir, audiopkg_package& Package,
                       std::string& Error);
