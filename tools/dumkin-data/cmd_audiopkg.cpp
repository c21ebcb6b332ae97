// dumkin-data audiopkg: audio packages (.audiopkg). Packages are read through
// the engine's own reader, so dump and wav refuse what the engine refuses.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Quendle/Bravik/Audio/audio_package.h"
#include "audiopkg_writer.h"
#include "q_debug.h"
#include "q_file.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_fields.h"
#include "tool_json.h"
#include "tool_log.h"
#include "tool_wav.h"

namespace
{
// Both kind tables are indexed by the top two bits of a node's or element's first word, so their
// order is part of the format. For example 0x8005 >> 14 is 2, which reads "random" for a node and
// "cold" for an element.
const char* const s_ApkNodeKinds[4] = {"single", "layered", "random", "weighted"};
const char* const s_ApkElementKinds[4] = {"hot", "type1", "cold", "descriptor"};
// Three entries only, so the format number has to be checked against 2 before it is used as an
// index.
const char* const s_ApkFormats[3] = {"adpcm", "pcm16", "raw"};

// The engine reader's refusal reason goes into the tool's own message.
bool apk_Load(audio_package& Package, const char* pFile)
{
    if (!tool_CheckInput("audiopkg", pFile))
        return false;
    // The reader fills the caller's Package from inside the lambda, so its contents may be used
    // only after this has returned true.
    return tool_DumpVerdict("audiopkg", pFile, tool_GameVerdict([&] { return Package.Init(pFile) != 0; }), false);
}

tool_verdict apk_Verdict(const char* pFile, const std::vector<uint8_t>&)
{
    // The byte vector goes unused because the engine reader opens the path itself. The package is
    // local to the lambda and is destroyed before the verdict is handed back.
    return tool_GameVerdict([&] {
        audio_package Package;
        return Package.Init(pFile) != 0;
    });
}

int apk_Check(int argc, char** argv)
{
    return tool_CheckCommand("audiopkg", argc, argv, apk_Verdict);
}

nlohmann::ordered_json apk_ParamsJson(const u16* pNode)
{
    nlohmann::ordered_json J = nlohmann::ordered_json::object();
    // Bit 0x2000 of the first word says that parameters follow. Without it the result is an empty
    // object, which the callers test with empty() to leave the "params" key out.
    if (!(pNode[0] & 0x2000))
        return J;
    // An all-zero set goes in beside the node, so the package defaults do not mix into the dumped
    // values.
    audio_params Zero = {};
    audio_params P;
    audio_DecodeParams(pNode, Zero, P);
    const u32 F = P.Flags;
    // The position in this array is the bit number in Flags, so the order must not change. With
    // Flags 0x0104, bits 2 and 8 are set and Volume and Pan are written. The zeros at 7, 9 and 13
    // merely hold the places of the members handled separately below.
    const f32 Floats[16] = {P.Pitch,      P.PitchVariance, P.Volume,     P.VolumeVariance,   P.Param10,
                            P.Param20,    P.DuckFactor,    0,            P.Pan,              0,
                            P.EffectSend, P.NearFactor,    P.FarFactor,  0,                  P.PanNearFactor,
                            P.PanFarFactor};
    for (int Bit = 0; Bit < 16; Bit++)
    {
        if (!(F & (1u << Bit)))
            continue;
        // These three are written from their own members rather than through the f32 array, so the
        // JSON value keeps the member's type.
        if (Bit == 7)
            J[audiopkg_ParamName(Bit)] = P.UserValue;
        else if (Bit == 9)
            J[audiopkg_ParamName(Bit)] = P.Priority;
        else if (Bit == 13)
            J[audiopkg_ParamName(Bit)] = P.Rolloff;
        else
            J[audiopkg_ParamName(Bit)] = Floats[Bit];
    }
    return J;
}

nlohmann::ordered_json apk_ElementJson(const u16* pNode)
{
    nlohmann::ordered_json E;
    // The first word packs the kind in the top two bits, the parameter flag in 0x2000 and the
    // index in the low 13 bits. For example 0x6003 is kind 1 ("type1"), has parameters and carries
    // index 3.
    E["kind"] = s_ApkElementKinds[pNode[0] >> 14];
    E["index"] = pNode[0] & 0x1FFF;
    E["tag"] = pNode[1];
    nlohmann::ordered_json P = apk_ParamsJson(pNode);
    if (!P.empty())
        E["params"] = P;
    return E;
}

nlohmann::ordered_json apk_DescriptorJson(const u16* pNode)
{
    nlohmann::ordered_json D;
    const s32 Kind = pNode[0] >> 14;
    D["kind"] = s_ApkNodeKinds[Kind];
    D["tag"] = pNode[1];
    nlohmann::ordered_json P = apk_ParamsJson(pNode);
    if (!P.empty())
        D["params"] = P;
    // The header's length depends on the node, so the entries are found through
    // audio_NodeHeaderWords and not at a fixed distance. From here p walks the words in stored
    // order, and each branch has to consume exactly what its kind stores.
    const u16* p = pNode + audio_NodeHeaderWords(pNode);
    nlohmann::ordered_json Entries = nlohmann::ordered_json::array();
    if (Kind == AUDIO_NODE_SINGLE)
    {
        // A single node has no count word: its one element follows the header directly.
        Entries.push_back(apk_ElementJson(p));
    }
    else
    {
        const s32 n = *p++;
        const u16* pThresholds = nullptr;
        if (Kind == AUDIO_NODE_RANDOM)
        {
            // The 64-bit mask is stored as four words, lowest first: the words 1, 0, 0, 0x8000 set
            // bits 0 and 63. The casts come before the shifts because a shift by 32 or 48 needs
            // the wider type.
            D["mask"] = (u64)p[0] | ((u64)p[1] << 16) | ((u64)p[2] << 32) | ((u64)p[3] << 48);
            p += 4;
        }
        if (Kind == AUDIO_NODE_WEIGHTED)
        {
            // The n thresholds stand together ahead of the elements, so their start is remembered
            // and p skips them. With n = 3, p moves on by three words to the first element, and
            // element i later picks up pThresholds[i].
            pThresholds = p;
            p += n;
        }
        for (s32 i = 0; i < n; i++)
        {
            u16 Delay = 0;
            // In a layered node a delay word precedes each element, so it has to be taken before
            // the element is decoded.
            if (Kind == AUDIO_NODE_LAYERED)
                Delay = *p++;
            nlohmann::ordered_json E = apk_ElementJson(p);
            // The stored delay is a fraction of 65535 scaled to 100: 65535 gives 100 and 13107
            // gives about 20.
            if (Kind == AUDIO_NODE_LAYERED)
                E["delay"] = Delay * (100.0 / 65535.0);
            if (pThresholds)
                E["threshold"] = pThresholds[i];
            Entries.push_back(E);
            // Elements differ in length, as some carry parameters, so the step is asked for per
            // element. A wrong step would make the next element start in the middle of this one.
            p += audio_ElementWords(p);
        }
    }
    D["entries"] = Entries;
    return D;
}

// The package file's bytes and the amplitude tracks' ends, for the sample
// records' data and tracks in the dump (the form "audiopkg build" reads).
struct apk_file
{
    std::vector<uint8_t> Bytes;
    // AmplitudeAt is a position in the file, while a sample's AmplitudeOffset counts from the
    // start of the track block. The two must be added to reach a byte in Bytes.
    uint32_t AmplitudeAt = 0, AmplitudeSize = 0;
    std::vector<int32_t> TrackStarts; // every sample's track offset, sorted
};

nlohmann::ordered_json apk_SampleJson(audio_package& Pkg, const audio_sample& S, const apk_file& File)
{
    nlohmann::ordered_json J;
    // A format number above 2 has no name in the table and is shown as "?".
    J["format"] = S.Format <= 2 ? s_ApkFormats[S.Format] : "?";
    J["samples"] = S.NSamples;
    J["rate"] = S.SampleRate;
    J["offset"] = S.FileOffset;
    J["bytes"] = S.DataSize;
    J["loop"] = S.Loop;
    // A negative offset means that the sample has no amplitude track. Both keys are then left out,
    // and the text listing relies on that.
    if (S.AmplitudeOffset >= 0)
    {
        J["amplitude_offset"] = S.AmplitudeOffset;
        // The track runs from after its reserved byte to the next track.
        auto Next = std::upper_bound(File.TrackStarts.begin(), File.TrackStarts.end(), S.AmplitudeOffset);
        // upper_bound finds the first start strictly above this one, so samples that share a track
        // get the same end. With starts 0, 0, 40 and a block of 100 bytes, offset 0 yields bytes 1
        // to 39 and offset 40 yields 41 to 99.
        const uint32_t End = Next == File.TrackStarts.end() ? File.AmplitudeSize : static_cast<uint32_t>(*Next);
        nlohmann::ordered_json Track = nlohmann::ordered_json::array();
        for (uint32_t i = static_cast<uint32_t>(S.AmplitudeOffset) + 1; i < End; i++)
            if (File.AmplitudeAt + i < File.Bytes.size())
                Track.push_back(File.Bytes[File.AmplitudeAt + i]);
        J["amplitude"] = Track;
    }
    if (S.MarkerOffset >= 0)
    {
        const u8* pEntries = nullptr;
        // Each marker is four bytes, lowest first, so 0x10 0x27 0 0 becomes 10000. Putting them
        // together byte by byte works at any alignment.
        const s32 n = Pkg.GetMarkers(S, &pEntries);
        nlohmann::ordered_json M = nlohmann::ordered_json::array();
        for (s32 i = 0; i < n; i++)
            M.push_back((u32)pEntries[4 * i] | ((u32)pEntries[4 * i + 1] << 8) | ((u32)pEntries[4 * i + 2] << 16) |
                        ((u32)pEntries[4 * i + 3] << 24));
        J["markers"] = M;
    }
    // The data as stored: hot data from the package, streamed data from the file.
    const uint8_t* pData = S.pData;
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 in 32 bits
    // and pass the check. A range outside the file leaves pData null, which gives an empty "data"
    // string.
    if (!pData && S.DataSize && static_cast<uint64_t>(S.FileOffset) + S.DataSize <= File.Bytes.size())
        pData = File.Bytes.data() + S.FileOffset;
    J["data"] = pData ? tool_HexEncode(std::vector<uint8_t>(pData, pData + S.DataSize)) : std::string();
    return J;
}

nlohmann::ordered_json apk_PackageJson(audio_package& Pkg, const char* pFile)
{
    const audio_package_header& H = Pkg.GetHeader();
    apk_file File;
    tool_ReadInput("audiopkg", pFile, File.Bytes);
    // The blocks follow the 236 bytes of signature and header in this order:
    // strings, music, amplitude tracks.
    File.AmplitudeAt = 236 + H.StringTableSize + H.MusicSize;
    // With 100 bytes of strings and 64 of music the tracks start at 236 + 100 + 64 = 400. The size
    // is kept because the last track has no following start to end it.
    File.AmplitudeSize = H.AmplitudeSize;
    // Kind takes the values 0 and 2, the element kinds "hot" and "cold". The starts of both are
    // gathered before any sample is dumped, since a hot track may be followed by a cold one in the
    // shared block.
    for (s32 Kind = 0; Kind <= 2; Kind += 2)
    {
        const u32 Count = Kind ? H.ColdRecordCount : H.HotRecordCount;
        for (u32 r = 0; r < Count; r++)
        {
            const audio_sample* S = Kind ? Pkg.GetColdSample((s32)r) : Pkg.GetHotSample((s32)r);
            if (S && S->AmplitudeOffset >= 0)
                File.TrackStarts.push_back(S->AmplitudeOffset);
        }
    }
    // apk_SampleJson searches this list with upper_bound, which needs it sorted.
    std::sort(File.TrackStarts.begin(), File.TrackStarts.end());
    nlohmann::ordered_json J;
    J["defaults"] = {{"pitch_base", H.PitchBase},         {"pitch_variance", H.PitchVariance},
                     {"volume_base", H.VolumeBase},       {"volume_variance", H.VolumeVariance},
                     {"duck_factor", H.DuckFactor},       {"user_value", H.UserValue},
                     {"pan", H.Pan},                      {"priority", H.Priority},
                     {"effect_send_base", H.EffectSendBase}, {"near_base", H.NearBase},
                     {"far_base", H.FarBase},             {"rolloff", H.Rolloff},
                     {"pan_near_base", H.PanNearBase},    {"pan_far_base", H.PanFarBase}};
    // The speaker gains as stored (the game replaces them by its voices' own).
    f32 Gains[4] = {};
    // The four gains take bytes 144 to 159, hence the minimum of 160. In a shorter file they stay
    // zero.
    if (File.Bytes.size() >= 160)
        std::memcpy(Gains, File.Bytes.data() + 144, sizeof(Gains));
    J["gains"] = {Gains[0], Gains[1], Gains[2], Gains[3]};
    J["record_size"] = H.HotRecordSize;
    J["type1_count"] = H.Type1IndexCount;
    nlohmann::ordered_json Ids = nlohmann::ordered_json::array();
    for (s32 i = 0; i < Pkg.GetIdentifierCount(); i++)
        Ids.push_back({{"name", Pkg.GetIdentifier(i)->pName}, {"descriptor", Pkg.GetIdentifier(i)->DescriptorIndex}});
    J["identifiers"] = Ids;
    nlohmann::ordered_json Ds = nlohmann::ordered_json::array();
    for (s32 i = 0; i < Pkg.GetDescriptorCount(); i++)
        Ds.push_back(apk_DescriptorJson(Pkg.GetDescriptor(i)));
    J["descriptors"] = Ds;
    for (s32 Kind = 0; Kind <= 2; Kind += 2)
    {
        nlohmann::ordered_json Sounds = nlohmann::ordered_json::array();
        const u32 Count = Kind ? H.ColdIndexCount : H.HotIndexCount;
        for (u32 i = 0; i < Count; i++)
        {
            s32 First, n;
            // A sound is a range of consecutive records. Records that belong to two ranges are
            // dumped under both sounds, and "first_record" keeps the position of the range.
            Pkg.GetSampleRange(Kind, (s32)i, First, n);
            nlohmann::ordered_json Records = nlohmann::ordered_json::array();
            for (s32 r = First; r < First + n; r++)
            {
                audio_sample* S = Kind ? Pkg.GetColdSample(r) : Pkg.GetHotSample(r);
                if (S)
                    Records.push_back(apk_SampleJson(Pkg, *S, File));
            }
            Sounds.push_back({{"first_record", First}, {"records", Records}});
        }
        J[Kind ? "cold" : "hot"] = Sounds;
    }
    const u8* pFirst = nullptr;
    // Music is optional, and the "music" key exists only when the package has some. The block
    // begins with its zero-terminated name.
    if (Pkg.GetMusicData())
    {
        nlohmann::ordered_json M;
        M["name"] = (const char*)Pkg.GetMusicData();
        nlohmann::ordered_json Tracks = nlohmann::ordered_json::array();
        const s32 n = Pkg.GetMusicEntries(&pFirst);
        // A music entry is 32 bytes: the value in byte 0 and the name from byte 1. Entry 2
        // therefore has its value at 64 and its name at 65.
        for (s32 i = 0; i < n; i++)
            Tracks.push_back({{"value", pFirst[32 * i]}, {"name", (const char*)pFirst + 32 * i + 1}});
        M["tracks"] = Tracks;
        J["music"] = M;
    }
    return J;
}

void apk_PrintParams(const nlohmann::ordered_json& P)
{
    // Each pair starts with a space so that it can follow text already on the line. The line end
    // is left to the caller.
    for (auto it = P.begin(); it != P.end(); ++it)
        std::printf(" %s=%s", it.key().c_str(), it.value().dump().c_str());
}

int apk_Dump(int argc, char** argv)
{
    bool bJson;
    if (!tool_FlagThenFile(argc, argv, "--json", bJson))
        return tool_Usage("audiopkg", "dump");
    audio_package Pkg;
    if (!apk_Load(Pkg, argv[argc - 1]))
        return 1;
    // Both output forms are made from this one tree, so a key renamed in the JSON must be renamed
    // in the text listing below too.
    nlohmann::ordered_json J = apk_PackageJson(Pkg, argv[argc - 1]);
    if (bJson)
    {
        // Bytes the JSON form does not describe (slack in the tables, blocks
        // laid out otherwise than the writer lays them out) go along as
        // patches over what build makes of it.
        audiopkg_package Again;
        std::vector<uint8_t> Rebuilt, File;
        std::string Ignored;
        // The tree is rebuilt before "patches" is added to it, so the patches are measured against
        // the plain form. If reading or rebuilding fails, the dump is still printed, just without
        // patches.
        if (tool_ReadInput("audiopkg", argv[argc - 1], File) && audiopkg_FromJson(J, "", Again, Ignored) &&
            audiopkg_Build(Again, Rebuilt, Ignored))
        {
            const nlohmann::ordered_json Patches = tool_BytePatches(Rebuilt, File);
            if (!Patches.is_null())
                J["patches"] = Patches;
        }
        // Names are raw bytes from the package and need not be valid UTF-8. With the default
        // handler dump() would throw on them, while "replace" puts in a substitute character.
        std::printf("%s\n", J.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    const audio_package_header& H = Pkg.GetHeader();
    std::printf("%d identifiers, %d descriptors, %u hot sounds (%u records, %u bytes), %u cold sounds (%u records)\n",
                H.IdentifierCount, H.DescriptorCount, H.HotIndexCount, H.HotRecordCount, H.HotDataSize,
                H.ColdIndexCount, H.ColdRecordCount);
    std::printf("defaults:");
    apk_PrintParams(J["defaults"]);
    std::printf("\n");
    for (const auto& Id : J["identifiers"])
        std::printf("identifier %s -> descriptor %d\n", Id["name"].get<std::string>().c_str(),
                    Id["descriptor"].get<int>());
    // The printed number is the descriptor's position, the same number that elements of kind
    // "descriptor" give as their index.
    int d = 0;
    for (const auto& D : J["descriptors"])
    {
        std::printf("descriptor %d: %s tag %d", d++, D["kind"].get<std::string>().c_str(), D["tag"].get<int>());
        if (D.contains("params"))
            apk_PrintParams(D["params"]);
        std::printf("\n");
        for (const auto& E : D["entries"])
        {
            std::printf("  %s %d", E["kind"].get<std::string>().c_str(), E["index"].get<int>());
            if (E.contains("delay"))
                std::printf(" delay %.3f", E["delay"].get<double>());
            if (E.contains("threshold"))
                std::printf(" threshold %d", E["threshold"].get<int>());
            if (E.contains("params"))
                apk_PrintParams(E["params"]);
            std::printf("\n");
        }
    }
    for (const char* pKind : {"hot", "cold"})
    {
        int i = 0;
        for (const auto& S : J[pKind])
        {
            std::printf("%s sound %d: %zu record(s)\n", pKind, i++, S["records"].size());
            for (const auto& R : S["records"])
            {
                std::printf("  %s, %u samples at %u Hz, %u bytes at %u, loop %d",
                            R["format"].get<std::string>().c_str(), R["samples"].get<u32>(), R["rate"].get<u32>(),
                            R["bytes"].get<u32>(), R["offset"].get<u32>(), R["loop"].get<int>());
                if (R.contains("amplitude_offset"))
                    std::printf(", amplitude track at %d", R["amplitude_offset"].get<int>());
                if (R.contains("markers"))
                    std::printf(", markers %s", R["markers"].dump().c_str());
                std::printf("\n");
            }
        }
    }
    if (J.contains("music"))
    {
        std::printf("music \"%s\"\n", J["music"]["name"].get<std::string>().c_str());
        for (const auto& T : J["music"]["tracks"])
            std::printf("  track %d \"%s\"\n", T["value"].get<int>(), T["name"].get<std::string>().c_str());
    }
    return 0;
}

int apk_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("audiopkg", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("audiopkg", argv[0], Json))
        return 1;
    std::string Dir = argv[0];
    const size_t Slash = Dir.find_last_of('/');
    // The folder of the JSON file is handed to audiopkg_FromJson: "sounds/a.json" gives "sounds",
    // and "a.json" gives an empty string.
    Dir = Slash == std::string::npos ? std::string() : Dir.substr(0, Slash);
    audiopkg_package Package;
    std::string Error;
    std::vector<uint8_t> Image;
    // The steps depend on each other and stop at the first failure, whose reason is in Error.
    // Patches come last because they change the finished image. The output file is not touched
    // until all three have succeeded.
    if (!audiopkg_FromJson(Json, Dir, Package, Error) || !audiopkg_Build(Package, Image, Error) ||
        !tool_ApplyBytePatches(Json, Image, Error))
    {
        std::fprintf(stderr, "dumkin-data audiopkg: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return tool_WriteBytes(argv[1], Image) ? 0 : 1;
}

// The first sample element an identifier reaches: the single entry, or the
// first entry of a layered or random node, through descriptor references.
const u16* apk_FirstSampleElement(audio_package& Pkg, const u16* pNode)
{
    // Descriptors can refer to each other in a circle, so the walk gives up after ten nodes and
    // returns null.
    for (s32 Depth = 0; Depth < 10; Depth++)
    {
        const s32 Kind = pNode[0] >> 14;
        const u16* p = pNode + audio_NodeHeaderWords(pNode);
        if (Kind != AUDIO_NODE_SINGLE)
        {
            // The skips follow the same layout that apk_DescriptorJson reads: count, then four
            // mask words, n thresholds or one delay word. After them p stands on the first
            // element.
            const s32 n = *p++;
            if (Kind == AUDIO_NODE_RANDOM)
                p += 4;
            if (Kind == AUDIO_NODE_WEIGHTED)
                p += n;
            if (Kind == AUDIO_NODE_LAYERED)
                p++;
        }
        if ((p[0] >> 14) != AUDIO_ELEMENT_DESCRIPTOR)
            return p;
        // The element refers to another descriptor, so the walk goes on there with the low 13 bits
        // as its index.
        pNode = Pkg.GetDescriptor(p[0] & 0x1FFF);
    }
    return nullptr;
}

int apk_Wav(int argc, char** argv)
{
    if (argc != 3)
        return tool_Usage("audiopkg", "wav");
    audio_package Pkg;
    if (!apk_Load(Pkg, argv[0]))
        return 1;
    std::string Want = argv[1];
    // Only ASCII letters are raised, so "door_1" is looked up as "DOOR_1". The error messages
    // below show this raised form.
    for (char& c : Want)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    const u16* pDescriptor = nullptr;
    // The loop does not stop at a match, so the last of several equal names would be used.
    for (s32 i = 0; i < Pkg.GetIdentifierCount(); i++)
        if (Want == Pkg.GetIdentifier(i)->pName)
            pDescriptor = Pkg.GetIdentifier(i)->pDescriptor;
    if (!pDescriptor)
    {
        std::fprintf(stderr, "dumkin-data audiopkg: %s has no identifier %s\n", argv[0], Want.c_str());
        return 1;
    }
    const u16* pElement = apk_FirstSampleElement(Pkg, pDescriptor);
    // -1 stands for "no element found". It matches neither kind below, so the condition ends
    // before pElement is read.
    const s32 Kind = pElement ? pElement[0] >> 14 : -1;
    s32 First = 0, Count = 0;
    // One record is a mono sound, and two consecutive records are the two channels of a stereo
    // sound. Other counts are refused here, before the arrays are sized.
    if ((Kind != AUDIO_ELEMENT_HOT && Kind != AUDIO_ELEMENT_COLD) ||
        !Pkg.GetSampleRange(Kind, pElement[0] & 0x1FFF, First, Count) || Count < 1 || Count > 2)
    {
        std::fprintf(stderr, "dumkin-data audiopkg: %s plays no mono or stereo sample\n", Want.c_str());
        return 1;
    }
    tool_wav Wav;
    Wav.Channels = Count;
    std::vector<std::vector<int16_t>> Channels(Count);
    for (s32 c = 0; c < Count; c++)
    {
        audio_sample* S = Kind == AUDIO_ELEMENT_HOT ? Pkg.GetHotSample(First + c) : Pkg.GetColdSample(First + c);
        std::vector<uint8_t> Cold;
        const u8* pData = S->pData;
        if (Kind == AUDIO_ELEMENT_COLD)
        {
            // Streamed data stays in the file: read it like a stream would.
            Cold.resize(S->DataSize);
            Q_FILE* f = q_fopen(argv[0], "rb");
            // A record of zero bytes passes without a read. The file is closed before bRead is
            // tested, so a failed seek or read does not leave it open.
            const bool bRead = f && q_fseek(f, (s32)S->FileOffset, 0) == 0 &&
                               (S->DataSize == 0 || q_fread(Cold.data(), (s32)S->DataSize, 1, f) == 1);
            if (f)
                q_fclose(f);
            if (!bRead)
            {
                std::fprintf(stderr, "dumkin-data audiopkg: cannot read the sample data of %s\n", Want.c_str());
                return 1;
            }
            // Cold lives for this pass of the loop only, so the data has to be decoded into
            // Channels[c] before the pass ends.
            pData = Cold.data();
        }
        if (!audiopkg_DecodeSample(S->Format, pData, S->DataSize, S->NSamples, Channels[c]))
        {
            std::fprintf(stderr, "dumkin-data audiopkg: the sample data of %s is malformed\n", Want.c_str());
            return 1;
        }
        Wav.Rate = (int)S->SampleRate;
    }
    // The shorter channel sets the length, as the loop below indexes both: 1000 and 998 samples
    // give 998 frames.
    const size_t Frames = Count == 2 ? std::min(Channels[0].size(), Channels[1].size()) : Channels[0].size();
    // WAV data is interleaved, so the inner loop puts one sample of each channel into every frame.
    for (size_t i = 0; i < Frames; i++)
        for (s32 c = 0; c < Count; c++)
            Wav.Samples.push_back(Channels[c][i]);
    std::string Error;
    if (!tool_WavWrite(argv[2], Wav, Error))
    {
        std::fprintf(stderr, "dumkin-data audiopkg: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}

// These objects are constructed at program start and tie a command name to its handler. The two
// names are repeated in the handlers' tool_Usage calls and have to stay the same there.
tool_command s_ApkDump("audiopkg", "dump", "[--json] FILE.audiopkg",
                       "list identifiers, descriptors, sample records and blocks (JSON with --json)", apk_Dump);
tool_command s_ApkBuild("audiopkg", "build", "IN.json OUT.audiopkg",
                        "write a package from JSON: sounds from WAV files or tones (or the sample records of \"dump "
                        "--json\"), descriptors, identifiers",
                        apk_Build);
tool_command s_ApkCheck("audiopkg", "check", "FILE.audiopkg", "prints the game's verdict on an audio package",
                        apk_Check);
tool_command s_ApkWav("audiopkg", "wav", "FILE.audiopkg IDENTIFIER OUT.wav",
                      "decode the first sample an identifier plays to a 16-bit WAV", apk_Wav);
} // namespace
