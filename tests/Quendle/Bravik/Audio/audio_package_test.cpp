// Audio package reader: a package of every part written by the tools' writer
// loads and reads back; bad signatures, header counts, offsets, indexes,
// records and descriptor nodes are refused with one message; parameter
// blocks decode by their presence flags; amplitude tracks clamp at their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_adpcm.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "test_support.h"
#include "tools/lib/audiopkg_writer.h"
#include "tools/lib/tool_wav.h"

namespace
{
// Samples are interleaved by frame, and channel c plays Hz * (c + 1), so the two sides of a stereo
// tone differ and a swapped pair would show. At 22050 Hz, 2205 frames last 0.1 s; the peak of
// 12000 stays well inside 16 bits.
tool_wav PkgTestTone(int Channels, size_t Frames, double Hz)
{
    tool_wav w;
    w.Channels = Channels;
    w.Rate = 22050;
    for (size_t i = 0; i < Frames; i++)
        for (int c = 0; c < Channels; c++)
            w.Samples.push_back((int16_t)std::lrint(12000.0 * std::sin(6.2831853 * Hz * (c + 1) * (double)i / 22050.0)));
    return w;
}

// Hot 0: mono ADPCM, 0.1 s, amplitude track [0, 128, 255], markers {5, 9}.
// Hot 1: stereo PCM pair of 100 frames. Cold 0: mono PCM, 0.1 s, track [10, 20].
// Descriptors: 0 single (volume, pan, priority) -> hot 0; 1 layered -> hot 0,
// hot 1 after a delay with a pitch block; 2 random -> hot 0, descriptor 0;
// 3 weighted -> cold 0, hot 1.
audiopkg_package PkgTestPackage()
{
    // The header values differ from 0 and 1 so that a test can tell a value read from the package
    // from a cleared or neutral one.
    audiopkg_package P;
    P.PitchBase = 1.25f;
    P.PitchVariance = 0.125f;
    P.VolumeBase = 0.8f;
    P.VolumeVariance = 0.25f;
    P.DuckFactor = 0.5f;
    P.UserValue = 42;
    P.Pan = -0.5f;
    P.Priority = 77;
    P.EffectSendBase = 0.5f;
    P.Rolloff = 2;
    std::string Error;
    audiopkg_sound Hot0, Hot1, Cold0;
    // The tests rebuild this package to compare sample bytes with a loaded one, so the tones must
    // stay the same from call to call.
    EXPECT_TRUE(audiopkg_MakeSound(PkgTestTone(1, 2205, 440), true, 3, Hot0, Error));
    EXPECT_TRUE(audiopkg_MakeSound(PkgTestTone(2, 100, 300), false, 0, Hot1, Error));
    EXPECT_TRUE(audiopkg_MakeSound(PkgTestTone(1, 2205, 200), false, 0, Cold0, Error));
    Hot0.Records[0].bAmplitude = true;
    Hot0.Records[0].Amplitude = {0, 128, 255};
    Hot0.Records[0].bMarkers = true;
    Hot0.Records[0].Markers = {5, 9};
    Hot1.Records[0].Loop = 1;
    Cold0.Records[0].bAmplitude = true;
    Cold0.Records[0].Amplitude = {10, 20};
    P.Hot = {Hot0, Hot1};
    P.Cold = {Cold0};

    audiopkg_descriptor D0;
    // Set takes the presence bit and the raw value. Bit 2 is a word and bits 8 and 9 are bytes, so
    // the values fill 4 bytes; with the size and flags words the block is 4 words long.
    D0.Params.Set(2, 0x8000); // volume
    D0.Params.Set(8, 127);    // pan
    D0.Params.Set(9, 200);    // priority
    D0.Entries.push_back({});
    audiopkg_descriptor D1;
    D1.Kind = 1;
    audiopkg_element E;
    // push_back copies E, so the changes below reach the second entry and leave this one as hot 0
    // without delay or parameters.
    D1.Entries.push_back(E);
    E.Index = 1;
    E.Delay = 32767;
    E.Params.Set(0, 0x4000);
    D1.Entries.push_back(E);
    audiopkg_descriptor D2;
    D2.Kind = 2;
    D2.Entries.push_back({});
    audiopkg_element Ref;
    // Kind 3 makes the element a reference to another descriptor, and the index left at its
    // default points it at descriptor 0.
    Ref.Kind = 3;
    D2.Entries.push_back(Ref);
    audiopkg_descriptor D3;
    D3.Kind = 3;
    audiopkg_element Cold;
    Cold.Kind = 2;
    Cold.Threshold = 30000;
    D3.Entries.push_back(Cold);
    audiopkg_element Last;
    Last.Index = 1;
    // The thresholds rise from 30000 to 65535, the largest value a 16-bit word can hold.
    Last.Threshold = 65535;
    D3.Entries.push_back(Last);
    P.Descriptors = {D0, D1, D2, D3};
    // Mixed case and out of order on purpose: the loaded table must read ALPHA, MID, W, ZETA,
    // which puts the descriptor indexes in the order 1, 2, 3, 0.
    P.Identifiers = {{"zeta", 0}, {"Alpha", 1}, {"mid", 2}, {"W", 3}};
    P.bMusic = true;
    P.MusicName = "Theme";
    P.MusicTracks = {{3, "intro"}, {7, "loop"}};
    return P;
}

// Overwrites four bytes in place, low byte first: 5001 (0x1389) becomes 89 13 00 00. The vector
// does not grow, so At + 4 must not exceed its size.
void PkgPut32(std::vector<uint8_t>& v, size_t At, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v[At + i] = (uint8_t)(x >> (8 * i));
}
// The 16-bit form of the same, for index tables, identifiers and descriptor words.
void PkgPut16(std::vector<uint8_t>& v, size_t At, uint16_t x)
{
    v[At] = (uint8_t)x;
    v[At + 1] = (uint8_t)(x >> 8);
}

} // namespace

// Builds a good package image and its table offsets anew for each test. Tests that damage the
// image do so on a copy, then write it to a file and load that, so what Init sees is a real file
// on disk.
class audio_package_test : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(audiopkg_Build(PkgTestPackage(), m_Image, Error, &m_Layout)) << Error;
    }
    // Returns the path for Init. The default name is the same for each call, so in a table of rows
    // a later image replaces the earlier one.
    std::string Write(const std::vector<uint8_t>& Image, const char* pName = "SFX_test.audiopkg")
    {
        const std::string Path = m_Dir.File(pName);
        EXPECT_TRUE(dumkin_test::WriteFileBytes(Path, Image));
        return Path;
    }

    dumkin_test::temp_dir m_Dir;
    std::vector<uint8_t> m_Image;
    // Byte offsets of the tables inside m_Image, filled by the same build. They hold for an image
    // as long as nothing is inserted before the table in question.
    audiopkg_layout m_Layout;
};

namespace
{
// Records the calls the package makes through its hooks. The members are static because the hooks
// are plain functions with no object to carry state, so the log outlives a test and has to be
// cleared before use.
struct pkg_hook_log
{
    static inline std::vector<u32> Dirty;
    static inline s32 Kills = 0;
    static void OnKill(audio_package*) { Kills++; }
    static void OnDirty(audio_package*, u32 Bits) { Dirty.push_back(Bits); }
};
} // namespace

TEST_F(audio_package_test, LoadsEveryPart)
{
    const std::string Path = Write(m_Image);
    audio_package Pkg;
    // Init returns 1 for a loaded package and 0 for a refused one; the rest of the test needs the
    // loaded one, hence the ASSERT.
    ASSERT_EQ(Pkg.Init(Path.c_str()), 1);
    EXPECT_TRUE(Pkg.IsLoaded());
    EXPECT_STREQ(Pkg.GetName(), Path.c_str());

    // Identifiers upper case and sorted by name, pointing at their descriptors.
    ASSERT_EQ(Pkg.GetIdentifierCount(), 4);
    const char* const Names[4] = {"ALPHA", "MID", "W", "ZETA"};
    // Entry i belongs to Names[i]: ZETA was given first with descriptor 0, but sorts last.
    const s32 Descriptors[4] = {1, 2, 3, 0};
    for (s32 i = 0; i < 4; i++)
    {
        audio_identifier* Id = Pkg.GetIdentifier(i);
        ASSERT_NE(Id, nullptr);
        EXPECT_STREQ(Id->pName, Names[i]);
        EXPECT_EQ(Id->DescriptorIndex, Descriptors[i]);
        EXPECT_EQ(Id->pDescriptor, Pkg.GetDescriptor(Descriptors[i]));
        EXPECT_EQ(Id->pPackage, &Pkg);
    }
    // One past the last index gives null for both tables.
    EXPECT_EQ(Pkg.GetIdentifier(4), nullptr);
    EXPECT_EQ(Pkg.GetDescriptor(4), nullptr);

    // Descriptor kinds and the layered node's second element with its delay.
    EXPECT_EQ(Pkg.GetDescriptor(0)[0] >> 14, AUDIO_NODE_SINGLE);
    const u16* pLayered = Pkg.GetDescriptor(1);
    EXPECT_EQ(pLayered[0] >> 14, AUDIO_NODE_LAYERED);
    // Skips word 0, the tag and a parameter block if there is one, and lands on the entry count.
    const u16* p = pLayered + audio_NodeHeaderWords(pLayered);
    EXPECT_EQ(p[0], 2);        // entry count
    p += 1 + 1;                // count, first delay
    // Elements vary in length with their parameter blocks, so the second one can be found only by
    // measuring the first.
    p += audio_ElementWords(p); // first element
    EXPECT_EQ(p[0], 32767);    // second delay
    EXPECT_EQ(p[1] & 0x1FFF, 1);
    EXPECT_EQ(p[1] >> 14, AUDIO_ELEMENT_HOT);

    // Sounds: mono, stereo pair, streamed.
    s32 First, Count;
    ASSERT_TRUE(Pkg.GetSampleRange(AUDIO_ELEMENT_HOT, 0, First, Count));
    EXPECT_EQ(First, 0);
    EXPECT_EQ(Count, 1);
    // A range counts records, not sounds: hot 0 takes record 0, and the stereo sound takes records
    // 1 and 2, one per channel.
    ASSERT_TRUE(Pkg.GetSampleRange(AUDIO_ELEMENT_HOT, 1, First, Count));
    EXPECT_EQ(First, 1);
    EXPECT_EQ(Count, 2);
    ASSERT_TRUE(Pkg.GetSampleRange(AUDIO_ELEMENT_COLD, 0, First, Count));
    EXPECT_EQ(Count, 1);
    EXPECT_FALSE(Pkg.GetSampleRange(AUDIO_ELEMENT_HOT, 2, First, Count));
    // This element kind has no sample table behind it, so even index 0 gives no range.
    EXPECT_FALSE(Pkg.GetSampleRange(AUDIO_ELEMENT_TYPE1, 0, First, Count));

    // Built a second time from the same fixed input, so its sample bytes can be compared with the
    // loaded ones.
    const audiopkg_package Source = PkgTestPackage();
    audio_sample* Hot0 = Pkg.GetHotSample(0);
    ASSERT_NE(Hot0, nullptr);
    EXPECT_EQ(Hot0->Format, (u32)AUDIO_FORMAT_ADPCM);
    EXPECT_EQ(Hot0->NSamples, 2205u);
    EXPECT_EQ(Hot0->SampleRate, 22050u);
    // An ASSERT, because the memcmp below uses this size for both buffers.
    ASSERT_EQ(Hot0->DataSize, Source.Hot[0].Records[0].Data.size());
    ASSERT_NE(Hot0->pData, nullptr);
    EXPECT_EQ(0, std::memcmp(Hot0->pData, Source.Hot[0].Records[0].Data.data(), Hot0->DataSize));
    // The hot data is one block in record order.
    EXPECT_EQ(Pkg.GetHotSample(1)->pData, Hot0->pData + Hot0->DataSize);
    // Record 1 is the first channel of the stereo sound: 100 frames of 2 bytes, so its partner
    // starts 200 bytes on.
    EXPECT_EQ(Pkg.GetHotSample(2)->pData, Pkg.GetHotSample(1)->pData + 200);
    EXPECT_EQ(Pkg.GetHotSample(1)->Loop, 1);
    audio_sample* Cold0 = Pkg.GetColdSample(0);
    ASSERT_NE(Cold0, nullptr);
    // Cold data is not loaded with the package. The record keeps the file offset instead, which is
    // why the bytes are checked against the image below.
    EXPECT_EQ(Cold0->pData, nullptr);
    EXPECT_EQ(Cold0->RecordSize, 86);
    // 2205 mono frames of 16-bit PCM make 4410 bytes.
    EXPECT_EQ(Cold0->DataSize, 2205u * 2);
    EXPECT_EQ(0, std::memcmp(m_Image.data() + Cold0->FileOffset, Source.Cold[0].Records[0].Data.data(), 4410));
    EXPECT_EQ(Pkg.GetColdSample(1), nullptr);

    // Markers and music.
    const u8* pMarkers = nullptr;
    // Markers are 4 bytes each with the low byte first, so the second starts at byte 4 and small
    // values can be read from one byte.
    ASSERT_EQ(Pkg.GetMarkers(*Hot0, &pMarkers), 2);
    EXPECT_EQ(pMarkers[0], 5);
    EXPECT_EQ(pMarkers[4], 9);
    // pMarkers still points at the list of Hot0 here, so the null check shows that a sample
    // without markers resets the pointer.
    EXPECT_EQ(Pkg.GetMarkers(*Cold0, &pMarkers), 0);
    EXPECT_EQ(pMarkers, nullptr);
    ASSERT_NE(Pkg.GetMusicData(), nullptr);
    EXPECT_STREQ((const char*)Pkg.GetMusicData(), "Theme");
    const u8* pTrack = nullptr;
    ASSERT_EQ(Pkg.GetMusicEntries(&pTrack), 2);
    // Track records are 32 bytes: the number in byte 0 and the name from byte 1. The second record
    // thus has its number at 32 and its name at 33.
    EXPECT_EQ(pTrack[32], 7);
    EXPECT_STREQ((const char*)pTrack + 33, "loop");

    // Header defaults; the speaker gains are cleared at load; group values 1.0.
    const audio_package_header& H = Pkg.GetHeader();
    EXPECT_EQ(H.Priority, 77);
    EXPECT_EQ(H.UserValue, 42);
    for (s32 i = 0; i < 4; i++)
        EXPECT_EQ(H.Gains[i], 0.0f);
    // Covers bytes 80 to 95 of the header bytes, 16 in all, which is the size of the four f32
    // gains checked above.
    for (s32 i = 144 - 64; i < 160 - 64; i++)
        EXPECT_EQ(Pkg.GetHeaderBytes()[i], 0);
    EXPECT_EQ(Pkg.GetVolume(), 1.0f);
    // The effective value is the group value times the header's base, so with the group at 1.0 the
    // base 0.8 comes through unchanged.
    EXPECT_EQ(Pkg.GetEffectiveVolume(), 0.8f);
    EXPECT_EQ(Pkg.GetEffectivePitch(), 1.25f);
    EXPECT_EQ(Pkg.GetEffectiveEffectSend(), 0.5f);
    EXPECT_EQ(Pkg.GetPanFarScale(), 1.0f);

    Pkg.Kill();
    EXPECT_FALSE(Pkg.IsLoaded());
    EXPECT_EQ(Pkg.GetHotData(), nullptr);
}

// ADPCM loses detail, so the decoded samples are held to an error bound and not compared for
// equality.
TEST_F(audio_package_test, HotAdpcmDecodesCloseToTheSource)
{
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(m_Image).c_str()), 1);
    const audio_sample* S = Pkg.GetHotSample(0);
    // Must use the same arguments as hot 0 in PkgTestPackage, or the two waves would not line up.
    const tool_wav Source = PkgTestTone(1, 2205, 440);
    std::vector<int16_t> Out;
    ASSERT_TRUE(audiopkg_DecodeSample(S->Format, S->pData, S->DataSize, S->NSamples, Out));
    // Stops the test on a wrong length, since the loop below indexes Source with the size of Out.
    ASSERT_EQ(Out.size(), 2205u);
    double MaxError = 0;
    for (size_t i = 0; i < Out.size(); i++)
        MaxError = std::max(MaxError, std::fabs((double)Out[i] - Source.Samples[i]));
    // The bound is one eighth of the tone's peak of 12000.
    EXPECT_LT(MaxError, 1500.0);
}

// The first 32 bytes hold two strings, the version at byte 0 and the platform at byte 16. Both are
// compared exactly, down to the case of the letters.
TEST_F(audio_package_test, SignatureMustBeThisVersionAndPlatform)
{
    struct row
    {
        const char* pName;
        const char* pVersion;
        const char* pPlatform;
        // The row expecting 1 is the control: it shows that rewriting the signature does no harm
        // by itself, so the other rows fail for their text alone.
        s32 Expected;
    };
    const row Rows[] = {
        {"ours", "v1.6", "Windows", 1},
        {"other platform", "v1.6", "Xbox", 0},
        {"platform case", "v1.6", "windows", 0},
        {"other version", "v1.5", "Windows", 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::vector<uint8_t> Image = m_Image;
        // Clears both fields first, so no character of the old text is left behind a shorter new
        // one.
        std::memset(Image.data(), 0, 32);
        std::memcpy(Image.data(), r.pVersion, std::strlen(r.pVersion));
        std::memcpy(Image.data() + 16, r.pPlatform, std::strlen(r.pPlatform));
        debug_capture Capture;
        audio_package Pkg;
        EXPECT_EQ(Pkg.Init(Write(Image).c_str()), r.Expected);
        EXPECT_EQ(Capture.Get(), ""); // refused quietly
    }
    // The file is never written, so Init has to return 0 for a path that cannot be opened.
    audio_package Missing;
    EXPECT_EQ(Missing.Init(m_Dir.File("none.audiopkg").c_str()), 0);
}

// These checks have their own fixed messages, which end in the path and lack the prefix that the
// table checks use.
TEST_F(audio_package_test, HeaderCountChecksUseTheirMessages)
{
    struct row
    {
        const char* pName;
        size_t At;
        // Written as 32 bits: 0xFFFFFFFF reads as -1 when taken as signed. 5001 is one above the
        // largest accepted descriptor count.
        uint32_t Value;
        const char* pMessage;
    };
    const row Rows[] = {
        {"no descriptors", AUDIOPKG_AT_DESCRIPTOR_COUNT, 0, "Bad descriptor count in audio package "},
        {"5001 descriptors", AUDIOPKG_AT_DESCRIPTOR_COUNT, 5001, "Bad descriptor count in audio package "},
        {"negative descriptors", AUDIOPKG_AT_DESCRIPTOR_COUNT, 0xFFFFFFFF, "Bad descriptor count in audio package "},
        {"no identifiers", AUDIOPKG_AT_IDENTIFIER_COUNT, 0, "Bad identifier count in audio package "},
        {"no footprint", AUDIOPKG_AT_FOOTPRINT, 0, "Bad descriptor footprint in audio package "},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        std::vector<uint8_t> Image = m_Image;
        PkgPut32(Image, r.At, r.Value);
        const std::string Path = Write(Image);
        debug_capture Capture;
        audio_package Pkg;
        EXPECT_EQ(Pkg.Init(Path.c_str()), 0);
        // Comparing the whole captured text also proves that nothing else was logged.
        EXPECT_EQ(Capture.Get(), std::string(r.pMessage) + Path + "\n");
        EXPECT_FALSE(Pkg.IsLoaded());
    }
}

// The upper edge of the descriptor count, the partner of the row with 5001 above.
TEST_F(audio_package_test, FiveThousandDescriptorsLoad)
{
    audiopkg_package P = PkgTestPackage();
    // The first four descriptors stay in place, so the identifiers and references remain valid,
    // and the 4996 added ones are copies of descriptor 0. That is why the last is a single node.
    P.Descriptors.resize(5000, P.Descriptors[0]);
    std::vector<uint8_t> Image;
    std::string Error;
    ASSERT_TRUE(audiopkg_Build(P, Image, Error)) << Error;
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(Image).c_str()), 1);
    EXPECT_EQ(Pkg.GetDescriptorCount(), 5000);
    EXPECT_EQ(Pkg.GetDescriptor(4999)[0] >> 14, AUDIO_NODE_SINGLE);
}

// With no hot sounds left, whatever names one has to go as well, or an element index would point
// beyond the empty hot table.
TEST_F(audio_package_test, NoHotSamplesMeansNoHotData)
{
    audiopkg_package P = PkgTestPackage();
    P.Hot.clear();
    // Keeps the weighted descriptor, which now has index 0, and the next line cuts it down to its
    // cold entry.
    P.Descriptors = {P.Descriptors[3]};
    P.Descriptors[0].Entries = {P.Descriptors[0].Entries[0]};
    // The old identifiers used descriptors 0 to 3, of which just 0 exists now.
    P.Identifiers = {{"ONLY", 0}};
    std::vector<uint8_t> Image;
    std::string Error;
    ASSERT_TRUE(audiopkg_Build(P, Image, Error)) << Error;
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(Image).c_str()), 1);
    // An empty hot block gives a null pointer, so callers have to check before using it.
    EXPECT_EQ(Pkg.GetHotData(), nullptr);
    EXPECT_EQ(Pkg.GetHotRecordCount(), 0);
    EXPECT_EQ(Pkg.GetHotSample(0), nullptr);
}

// Each row damages one thing in a good image and names a piece of the expected message. Sample
// records are 86 bytes apart, with the data offset at byte 4, amplitude offset at 12, marker
// offset at 16, format at 20, sample count at 24 and rate at 28.
TEST_F(audio_package_test, InconsistentTablesAreRefused)
{
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // get the image and its offsets as arguments.
    typedef void (*spoil_fn)(std::vector<uint8_t>&, const audiopkg_layout&);
    struct row
    {
        const char* pName;
        // Some rows need their numbers. A data offset of 0xFFFFFFF0 plus 4410 bytes wraps in 32
        // bits to 4394, which would look like a place inside the file. A parameter block size of 4
        // covers just the size and flags words, while descriptor 0 needs 8 for its values.
        spoil_fn Spoil;
        // A part of the message that tells this check from the others, so a row cannot pass
        // because some other check refused the image first.
        const char* pProblem;
    };
    // Descriptor 0 is a single node with a 4-word parameter block (volume,
    // pan, priority): its element is word 6. Descriptors 2 (random) and 3
    // (weighted) have no block: their entry count is word 2.
    const row Rows[] = {
        {"file shorter than the header", [](auto& v, auto&) { v.resize(100); }, "shorter than the header"},
        {"tables cut short", [](auto& v, auto& L) { v.resize(L.ColdRecordsAt + 10); }, "tables need"},
        {"string table past the end", [](auto& v, auto&) { PkgPut32(v, AUDIOPKG_AT_STRING_SIZE, 0x7FFFFFF0); },
         "tables need"},
        {"hot record too small", [](auto& v, auto&) { PkgPut32(v, AUDIOPKG_AT_HOT_RECORD_SIZE, 39); },
         "hot record size"},
        {"cold record too small", [](auto& v, auto&) { PkgPut32(v, AUDIOPKG_AT_COLD_RECORD_SIZE, 80); },
         "cold record size"},
        {"music shorter than its header", [](auto& v, auto&) { PkgPut32(v, AUDIOPKG_AT_MUSIC_SIZE, 16); },
         "music block"},
        {"hot data size too big", [](auto& v, auto&) { PkgPut32(v, AUDIOPKG_AT_HOT_DATA_SIZE, 0x7FFFFFFF); },
         "exceeds the file"},
        {"hot data size too small", [](auto& v, auto&) { PkgPut32(v, AUDIOPKG_AT_HOT_DATA_SIZE, 10); },
         "hot data size"},
        {"identifier name outside the strings", [](auto& v, auto& L) { PkgPut16(v, L.IdentifiersAt, 0xFFFF); },
         "name offset"},
        {"identifier descriptor beyond the count", [](auto& v, auto& L) { PkgPut16(v, L.IdentifiersAt + 2, 4); },
         "uses descriptor 4"},
        {"descriptor offset beyond the data", [](auto& v, auto& L) { PkgPut32(v, L.OffsetsAt, 0x10000); },
         "outside the descriptor data"},
        {"odd descriptor offset", [](auto& v, auto& L) { PkgPut32(v, L.OffsetsAt + 4, 1); },
         "outside the descriptor data"},
        {"element index beyond the hot table",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[0] + 12, 2); },
         "element index beyond"},
        {"descriptor reference beyond the count",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[0] + 12, 0xC000 | 4); },
         "element index beyond"},
        {"random node without entries",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[2] + 4, 0); }, "1 to 64"},
        {"random node of 65 entries",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[2] + 4, 65); }, "1 to 64"},
        {"weighted count runs past the data",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[3] + 4, 0x7FFF); },
         "past the descriptor data"},
        {"parameter block smaller than its values",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[0] + 4, 4); },
         "smaller than its values"},
        {"parameter block past the data",
         [](auto& v, auto& L) { PkgPut16(v, L.DescriptorsAt + L.DescriptorOffsets[0] + 4, 0xFFFE); },
         "past the descriptor data"},
        {"hot index names a missing record", [](auto& v, auto& L) { PkgPut16(v, L.HotIndexAt + 4, 9); },
         "names record 9"},
        {"cold index names a missing record", [](auto& v, auto& L) { PkgPut16(v, L.ColdIndexAt + 2, 2); },
         "names record 2"},
        {"hot record of an unknown format", [](auto& v, auto& L) { PkgPut32(v, L.HotRecordsAt + 20, 3); },
         "unknown data format"},
        {"cold record of an unknown format", [](auto& v, auto& L) { PkgPut32(v, L.ColdRecordsAt + 20, 7); },
         "unknown data format"},
        {"sample data past the end of the file",
         [](auto& v, auto& L) { PkgPut32(v, L.HotRecordsAt + 86 + 4, (uint32_t)v.size() - 10); },
         "outside the file"},
        {"sample data offset wraps",
         [](auto& v, auto& L) { PkgPut32(v, L.ColdRecordsAt + 4, 0xFFFFFFF0); }, "outside the file"},
        {"more samples than data", [](auto& v, auto& L) { PkgPut32(v, L.HotRecordsAt + 24, 2205 + 64); },
         "exceeds its data"},
        {"sample rate 0", [](auto& v, auto& L) { PkgPut32(v, L.HotRecordsAt + 28, 0); }, "rate is 0"},
        {"amplitude offset past the block", [](auto& v, auto& L) { PkgPut32(v, L.HotRecordsAt + 12, 7); },
         "amplitude track offset"},
        {"amplitude offset below -1", [](auto& v, auto& L) { PkgPut32(v, L.ColdRecordsAt + 12, 0xFFFFFFFE); },
         "amplitude track offset"},
        {"marker offset past the block", [](auto& v, auto& L) { PkgPut32(v, L.HotRecordsAt + 16, 9); },
         "marker list offset"},
        {"marker count past the block", [](auto& v, auto& L) { PkgPut32(v, L.MarkersAt, 3); },
         "marker list runs past"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // A fresh copy per row, so damage does not add up.
        std::vector<uint8_t> Image = m_Image;
        r.Spoil(Image, m_Layout);
        const std::string Path = Write(Image);
        // Started after the file is written, so it holds what Init logs.
        debug_capture Capture;
        audio_package Pkg;
        EXPECT_EQ(Pkg.Init(Path.c_str()), 0);
        EXPECT_FALSE(Pkg.IsLoaded());
        const std::string Text = Capture.Get();
        // rfind with position 0 can match just at the start, which makes this a test for the
        // prefix.
        EXPECT_EQ(Text.rfind("audio_package::Init: " + Path + ": ", 0), 0u) << Text;
        EXPECT_NE(Text.find(r.pProblem), std::string::npos) << Text;
        // One line break means one message: the reader stops at the first problem it reports.
        EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 1) << Text;
    }
}

TEST_F(audio_package_test, OddFootprintByteIsIgnored)
{
    // One byte more descriptor data: every later table moves by one, and so
    // does the sample data the records point at.
    std::vector<uint8_t> Image = m_Image;
    // Two bytes are enough, as the descriptor data of the test package is far below 65536 bytes.
    const uint32_t Footprint = Image[AUDIOPKG_AT_FOOTPRINT] | (Image[AUDIOPKG_AT_FOOTPRINT + 1] << 8);
    PkgPut32(Image, AUDIOPKG_AT_FOOTPRINT, Footprint + 1);
    Image.insert(Image.begin() + m_Layout.DescriptorsAt + Footprint, 0xAB);
    // Three hot records and one cold one. The loop treats them as a single run, since the cold
    // records follow the hot ones directly and have the same size.
    for (uint32_t r = 0; r < 4; r++)
    {
        // The added 1 accounts for the byte inserted ahead of the records; m_Layout still
        // describes the image without it.
        const size_t At = m_Layout.HotRecordsAt + 1 + 86 * r + 4;
        // Reads the low three bytes of the offset, which suffice for a file this small, and writes
        // back all four.
        PkgPut32(Image, At, (Image[At] | (Image[At + 1] << 8) | (Image[At + 2] << 16)) + 1);
    }
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(Image).c_str()), 1);
    // Words are counted by halving the byte count, so the odd byte drops out: 2n + 1 bytes still
    // give n words.
    EXPECT_EQ(Pkg.GetDescriptorWords(), (s32)Footprint / 2);
    // Identifier 0 is ALPHA, which uses descriptor 1, the layered one.
    EXPECT_EQ(Pkg.GetIdentifier(0)->pDescriptor[0] >> 14, AUDIO_NODE_LAYERED);
    const audiopkg_package Source = PkgTestPackage();
    // The first ADPCM block of 36 bytes matches only if the record's data offset was moved along
    // with the data.
    EXPECT_EQ(0, std::memcmp(Pkg.GetHotSample(0)->pData, Source.Hot[0].Records[0].Data.data(), 36));
}

TEST_F(audio_package_test, StereoPairAndLargerRangesAreReportedAsIs)
{
    // A three-record sound loads; the player, not the reader, refuses it.
    audiopkg_package P = PkgTestPackage();
    // Adds a copy of the first channel as a third record, so the range of hot 1 grows from 2 to 3.
    P.Hot[1].Records.push_back(P.Hot[1].Records[0]);
    std::vector<uint8_t> Image;
    std::string Error;
    ASSERT_TRUE(audiopkg_Build(P, Image, Error)) << Error;
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(Image).c_str()), 1);
    s32 First, Count;
    ASSERT_TRUE(Pkg.GetSampleRange(AUDIO_ELEMENT_HOT, 1, First, Count));
    EXPECT_EQ(Count, 3);
}

// Builds nodes by hand and decodes them without a package, so it needs no fixture or file.
TEST(audio_package_params, BlocksDecodeByPresenceFlags)
{
    // Zeroes the fields not set below, among them Pitch and Volume. A decoder that took those from
    // the defaults would give 0 where 1.0 is expected.
    audio_params Defaults = {};
    Defaults.PitchVariance = 0.1f;
    Defaults.VolumeVariance = 0.2f;
    Defaults.UserValue = 7;
    Defaults.Pan = -0.25f;
    Defaults.Priority = 9;
    Defaults.Rolloff = 1;
    // Gains of 0.5, 1.5, 2.5 and 3.5 differ, so a mixed-up index would be noticed.
    for (s32 i = 0; i < 4; i++)
        Defaults.Gains[i] = 0.5f + (f32)i;

    struct value
    {
        // Position in the flags word. Values 0 to 7 are stored as words and 8 to 15 as bytes.
        int Bit;
        // For bits 8 to 15 just the low byte is stored.
        uint16_t Raw;
    };
    struct row
    {
        const char* pName;
        std::vector<value> Values;
        void (*Check)(const audio_params&);
    };
    const row Rows[] = {
        {"pitch 0x4000 is exactly 1", {{0, 0x4000}}, [](const audio_params& p) { EXPECT_EQ(p.Pitch, 1.0f); }},
        {"pitch 0x8000", {{0, 0x8000}}, [](const audio_params& p) { EXPECT_EQ(p.Pitch, 32768.0f / 16383.75f); }},
        {"volume 0xFFFF is exactly 1", {{2, 0xFFFF}}, [](const audio_params& p) { EXPECT_EQ(p.Volume, 1.0f); }},
        {"volume 0 and variance 0", {{2, 0}, {3, 0}},
         [](const audio_params& p) {
             EXPECT_EQ(p.Volume, 0.0f);
             EXPECT_EQ(p.VolumeVariance, 0.0f);
         }},
        {"duck factor and user value", {{6, 0x8000}, {7, 1234}},
         [](const audio_params& p) {
             // 0x8000 is not exactly one half: 32768 / 65535 is about 0.500008. The expected value
             // is written as the division so that the floats compare equal.
             EXPECT_EQ(p.DuckFactor, 32768.0f / 65535.0f);
             EXPECT_EQ(p.UserValue, 1234);
         }},
        {"byte values", {{8, 127}, {9, 200}, {10, 255}, {11, 51}, {12, 255}, {13, 2}, {14, 0}, {15, 102}},
         [](const audio_params& p) {
             EXPECT_EQ(p.Pan, 1.0f);
             EXPECT_EQ(p.Priority, 200);
             EXPECT_EQ(p.EffectSend, 1.0f);
             // Factor bytes span 0 to 10: 51 gives 2, 102 gives 4 and 255 gives 10.
             EXPECT_EQ(p.NearFactor, 51.0f * 10.0f / 255.0f);
             EXPECT_EQ(p.FarFactor, 10.0f);
             EXPECT_EQ(p.Rolloff, 2);
             EXPECT_EQ(p.PanNearFactor, 0.0f);
             EXPECT_EQ(p.PanFarFactor, 102.0f * 10.0f / 255.0f);
         }},
        // Words first, then bytes, whatever the mix: volume, then pan and far.
        {"mixed order", {{2, 0xFFFF}, {8, 127}, {12, 255}, {1, 0x8000}},
         [](const audio_params& p) {
             // The row lists bits 2, 8, 12 and 1, but they are stored as 1, 2, 8, 12. That is two
             // words and two bytes, 6 bytes in all, so the size word is 10 and the flags are
             // 0x1106.
             EXPECT_EQ(p.PitchVariance, 32768.0f / 65535.0f);
             EXPECT_EQ(p.Volume, 1.0f);
             EXPECT_EQ(p.Pan, 1.0f);
             EXPECT_EQ(p.FarFactor, 10.0f);
             EXPECT_EQ(p.Pitch, 1.0f); // absent: 1.0
             EXPECT_EQ(p.Priority, 9); // absent: the default
         }},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Node: word 0 with the block bit, tag, size, flags, values (words
        // first, then bytes, padded to a word).
        std::vector<uint8_t> Bytes;
        uint16_t Flags = 0;
        for (const value& v : r.Values)
            Flags = (uint16_t)(Flags | (1u << v.Bit));
        // Going by bit and not by row order puts the values in the order the decoder expects.
        for (int Bit = 0; Bit < 16; Bit++)
            for (const value& v : r.Values)
                if (v.Bit == Bit)
                {
                    Bytes.push_back((uint8_t)v.Raw);
                    if (Bit < 8)
                        Bytes.push_back((uint8_t)(v.Raw >> 8));
                }
        // An odd number of byte values would leave half a word, and the loop below that joins byte
        // pairs would read past the end.
        if (Bytes.size() & 1)
            Bytes.push_back(0);
        // Bit 13 of word 0 says that a block follows the tag. The size counts itself and the flags
        // but not word 0 or the tag: one pitch value gives 4 + 2 = 6 bytes and a node of 5 words.
        std::vector<u16> Node = {0x2000, 0xBEEF, (u16)(4 + Bytes.size()), Flags};
        for (size_t i = 0; i < Bytes.size(); i += 2)
            Node.push_back((u16)(Bytes[i] | (Bytes[i + 1] << 8)));
        EXPECT_EQ(audio_NodeHeaderWords(Node.data()), (s32)Node.size());
        audio_params Out;
        audio_DecodeParams(Node.data(), Defaults, Out);
        EXPECT_EQ(Out.Flags, Flags);
        EXPECT_EQ(Out.Tag, 0xBEEFu);
        for (s32 i = 0; i < 4; i++)
            EXPECT_EQ(Out.Gains[i], Defaults.Gains[i]); // never from the block
        r.Check(Out);
    }

    // No block: flags 0, the "1.0" fields 1.0, the defaults for the rest.
    const u16 Plain[2] = {0x0003, 17};
    EXPECT_EQ(audio_NodeHeaderWords(Plain), 2);
    audio_params Out;
    audio_DecodeParams(Plain, Defaults, Out);
    EXPECT_EQ(Out.Flags, 0u);
    EXPECT_EQ(Out.Tag, 17u);
    // Pitch is 0 in Defaults, so 1.0 here shows that an absent multiplier becomes neutral and is
    // not taken from the defaults.
    EXPECT_EQ(Out.Pitch, 1.0f);
    EXPECT_EQ(Out.Volume, 1.0f);
    EXPECT_EQ(Out.DuckFactor, 1.0f);
    EXPECT_EQ(Out.EffectSend, 1.0f);
    EXPECT_EQ(Out.NearFactor, 1.0f);
    EXPECT_EQ(Out.PanFarFactor, 1.0f);
    EXPECT_EQ(Out.PitchVariance, 0.1f);
    EXPECT_EQ(Out.VolumeVariance, 0.2f);
    EXPECT_EQ(Out.UserValue, 7);
    EXPECT_EQ(Out.Pan, -0.25f);
    EXPECT_EQ(Out.Priority, 9);
    EXPECT_EQ(Out.Rolloff, 1);
}

// The same decoding on a loaded package: volume, pan and priority come from the block of
// descriptor 0, the other checked values from the package header.
TEST_F(audio_package_test, DescriptorBlocksDecodeWithPackageDefaults)
{
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(m_Image).c_str()), 1);
    audio_params Defaults, P;
    Pkg.GetDefaultParams(Defaults);
    audio_DecodeParams(Pkg.GetDescriptor(0), Defaults, P);
    // Raw 0x8000 replaces the volume outright; the header's base of 0.8 is not multiplied in here.
    EXPECT_EQ(P.Volume, 32768.0f / 65535.0f);
    EXPECT_EQ(P.Pan, 1.0f);
    EXPECT_EQ(P.Priority, 200);
    EXPECT_EQ(P.PitchVariance, 0.125f);
    EXPECT_EQ(P.UserValue, 42);
    EXPECT_EQ(P.Rolloff, 2);
    EXPECT_EQ(P.Gains[0], 0.0f); // cleared at load
}

TEST_F(audio_package_test, AmplitudeTracksClampAtTheirEnd)
{
    audio_package Pkg;
    ASSERT_EQ(Pkg.Init(Write(m_Image).c_str()), 1);
    const audio_sample& Hot0 = *Pkg.GetHotSample(0);  // 0.1 s: 3 frames [0, 128, 255]
    // The length would call for three frames, but the track has two, so the clamp must follow the
    // block's end and not the sound's length.
    const audio_sample& Cold0 = *Pkg.GetColdSample(0); // 0.1 s, but the block holds [10, 20]
    const audio_sample& Hot1 = *Pkg.GetHotSample(1);   // no track
    struct row
    {
        const audio_sample* pSample;
        f32 Time;
        f32 Expected;
    };
    const row Rows[] = {
        {&Hot0, 0.0f, 0.0f},          {&Hot0, 0.05f, 128.0f / 255.0f}, {&Hot0, 0.09f, 1.0f},
        {&Hot0, 0.5f, 1.0f},          {&Hot0, 1e9f, 1.0f},             {&Hot0, -3.0f, 0.0f},
        {&Cold0, 0.0f, 10.0f / 255.0f}, {&Cold0, 0.04f, 20.0f / 255.0f}, {&Cold0, 60.0f, 20.0f / 255.0f},
        {&Hot1, 0.0f, 0.0f},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(testing::Message() << "time " << r.Time);
        EXPECT_EQ(Pkg.GetAmplitude(*r.pSample, r.Time), r.Expected);
    }
    // GetAmplitude gives 0 both for silence and for a missing track, so this call is the way to
    // tell them apart.
    EXPECT_TRUE(Pkg.HasAmplitudeTrack(Hot0));
    EXPECT_FALSE(Pkg.HasAmplitudeTrack(Hot1));
}

TEST_F(audio_package_test, GroupValuesMarkVoicesAndDuck)
{
    // The hooks are shared by all packages, not held by one, so they must be taken out again at
    // the end of the test.
    audio_package_SetHooks(pkg_hook_log::OnKill, pkg_hook_log::OnDirty);
    pkg_hook_log::Dirty.clear();
    pkg_hook_log::Kills = 0;
    {
        audio_package Pkg;
        ASSERT_EQ(Pkg.Init(Write(m_Image).c_str()), 1);
        Pkg.SetVolume(0.5f);
        // Group volume 0.5 times the header's base volume 0.8. Pitch (2.0 * 1.25) and effect send
        // (0.5 * 0.5) combine in the same way.
        EXPECT_EQ(Pkg.GetEffectiveVolume(), 0.5f * 0.8f);
        Pkg.SetVolume(0.5f); // unchanged: no mark
        Pkg.SetPitch(2.0f);
        EXPECT_EQ(Pkg.GetEffectivePitch(), 2.5f);
        Pkg.SetEffectSend(0.5f);
        EXPECT_EQ(Pkg.GetEffectiveEffectSend(), 0.25f);
        // The four distance scales raise no dirty mark, which the exact list below confirms.
        Pkg.SetNearScale(3.0f);
        Pkg.SetFarScale(4.0f);
        Pkg.SetPanNearScale(2.0f);
        Pkg.SetPanFarScale(5.0f);
        EXPECT_EQ(Pkg.GetEffectiveFarScale(), 4.0f);
        EXPECT_EQ(Pkg.GetEffectivePanFarScale(), 5.0f);
        // Compares order as well as content: three marks for seven changes and one repeated value.
        EXPECT_EQ(pkg_hook_log::Dirty,
                  (std::vector<u32>{AUDIO_DIRTY_VOLUME, AUDIO_DIRTY_PITCH, AUDIO_DIRTY_EFFECT_SEND}));

        // Ducking is a global switch that reaches a package's volume when UpdateVolume runs. It
        // then multiplies in the duck factor: 0.5 * 0.8 * 0.5 = 0.2.
        audio_package_SetDucking(true);
        Pkg.UpdateVolume();
        EXPECT_EQ(Pkg.GetEffectiveVolume(), 0.5f * 0.8f * 0.5f);
        audio_package_SetDucking(false);
        Pkg.UpdateVolume();
        EXPECT_EQ(Pkg.GetEffectiveVolume(), 0.5f * 0.8f);
        // The three marks from the setters plus one for each of the two UpdateVolume calls.
        EXPECT_EQ(pkg_hook_log::Dirty.size(), 5u);

        Pkg.Kill();
        EXPECT_EQ(pkg_hook_log::Kills, 1);
        Pkg.Kill(); // nothing left to free, no second kill
        EXPECT_EQ(pkg_hook_log::Kills, 1);
    }
    // Later tests would otherwise keep calling into the log.
    audio_package_SetHooks(nullptr, nullptr);
}

// A music block that is not the 32-byte header and whole records keeps its
// title but gives no tracks (logged); a name that fills all 31 bytes of its
// record is cut at the record's end.
TEST_F(audio_package_test, MusicBlockOfBrokenRecordsGivesNoTracks)
{
    // A minimal package of its own, with one sound, one descriptor and one track, so the music
    // block's size is simple to work out.
    audiopkg_package P;
    std::string Error;
    audiopkg_sound Hot;
    ASSERT_TRUE(audiopkg_MakeSound(PkgTestTone(1, 64, 440), false, 0, Hot, Error));
    P.Hot = {Hot};
    P.Descriptors.push_back({});
    // A default entry is hot 0, the one sound in this package.
    P.Descriptors[0].Entries.push_back({});
    P.Identifiers = {{"TUNE", 0}};
    P.bMusic = true;
    P.MusicName = "COMBAT";
    P.MusicTracks = {{4, "TUNE"}};
    std::vector<uint8_t> Image;
    audiopkg_layout L;
    ASSERT_TRUE(audiopkg_Build(P, Image, Error, &L)) << Error;
    // The record's name runs to its last byte.
    for (size_t i = 1; i < 32; i++)
        Image[L.MusicAt + 32 + i] = 'X';
    {
        audio_package Pkg;
        ASSERT_EQ(Pkg.Init(Write(Image, "MUSIC_full.audiopkg").c_str()), 1);
        const u8* pFirst = nullptr;
        ASSERT_EQ(Pkg.GetMusicEntries(&pFirst), 1);
        // Bytes 1 to 31 were filled with X; a length of 30 means that the last byte now holds the
        // terminator.
        EXPECT_EQ(std::strlen((const char*)pFirst + 1), 30u);
    }
    // Eight stray bytes after the record: the tables behind it move with them.
    Image.insert(Image.begin() + L.MusicAt + 64, 8, 0);
    // 32 for the header, 32 for the record and 8 stray bytes. Without the header, 40 bytes remain,
    // which is not a multiple of 32.
    PkgPut32(Image, AUDIOPKG_AT_MUSIC_SIZE, 72);
    debug_capture Log;
    audio_package Pkg;
    // The package still loads: a broken track list costs the tracks, not the whole package.
    ASSERT_EQ(Pkg.Init(Write(Image, "MUSIC_odd.audiopkg").c_str()), 1);
    EXPECT_TRUE(Log.Contains("music block of 72 bytes")) << Log.Get();
    ASSERT_NE(Pkg.GetMusicData(), nullptr);
    EXPECT_STREQ((const char*)Pkg.GetMusicData(), "COMBAT");
    // Starts as a non-null dummy that is never read through, so the null check below proves that
    // the call sets the pointer even when there are no tracks.
    const u8* pFirst = reinterpret_cast<const u8*>(1);
    EXPECT_EQ(Pkg.GetMusicEntries(&pFirst), 0);
    EXPECT_EQ(pFirst, nullptr);
}
