// dumkin-data save: save-game files (.dumkin).
//
// "save dump [--json] [--layers N] FILE" prints the display name, the 48-byte
// header and the save block: its property-name table, templates, run-time
// objects to recreate, and the state stream (GUID generator, layer flags,
// each saved object's values by template, weather, level data). The stream
// does not record how many layers the level has: without --layers the dump
// takes the smallest count for which the rest of the stream decodes whole.
// Everything is read bounded; a damaged file is reported, never trusted.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/LoadSaveMgr/SaveFile/SaveFile.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_reader.h"
#include "tool_command.h"
#include "tool_args.h"
#include "tool_log.h"

namespace
{
// Property kinds as the save stream encodes their values.
enum
{
    SAVEDUMP_INT = 1,
    SAVEDUMP_FLOAT = 2,
    SAVEDUMP_BOOL = 3,
    SAVEDUMP_STRING = 4,
    SAVEDUMP_HEADER = 5,
    SAVEDUMP_LAYER_NAME = 6,
    SAVEDUMP_RESOURCE = 7,
    SAVEDUMP_VECTOR3 = 8,
    SAVEDUMP_BBOX = 9,
    SAVEDUMP_ANGLE = 10,
    SAVEDUMP_ROTATION = 11,
    SAVEDUMP_ENUM = 12,
    SAVEDUMP_ENUM_BY_NAME = 13,
    SAVEDUMP_FILENAME = 14,
    SAVEDUMP_OBJECT_REF = 15,
    SAVEDUMP_OBJECT_REF_BY_ATTRIBUTES = 16,
    SAVEDUMP_COLOR = 17,
};

using json = nlohmann::ordered_json;

struct savedump_template
{
    std::vector<u16> Kinds;
    std::vector<u16> Names;
};

struct savedump_block
{
    std::vector<std::string> NameTable; // in order
    std::vector<u32> NameOffsets;
    std::vector<savedump_template> Templates;
    json Recreate = json::array();
    std::vector<u8> Stream;
    std::string Error;
};

std::string savedump_Guid(u64 G)
{
    char Buf[32];
    std::snprintf(Buf, sizeof(Buf), "%08X_%08X", static_cast<u32>(G >> 32), static_cast<u32>(G));
    return Buf;
}

std::string savedump_NameAt(const savedump_block& B, u16 Offset)
{
    for (size_t i = 0; i < B.NameOffsets.size(); i++)
    {
        if (B.NameOffsets[i] == Offset)
            return B.NameTable[i];
    }
    return "?" + std::to_string(Offset);
}

bool savedump_ReadBlock(const u8* pBlock, s32 Size, savedump_block& B)
{
    qreader R(pBlock, static_cast<size_t>(Size));
    // Names up to the empty one.
    for (;;)
    {
        const char* pName = R.StringAt(R.Offset(), 0xFFFF);
        if (!pName)
        {
            B.Error = "name table not terminated at byte " + std::to_string(R.Offset());
            return false;
        }
        const size_t Length = std::strlen(pName);
        if (Length == 0)
        {
            R.Skip(1);
            break;
        }
        B.NameOffsets.push_back(static_cast<u32>(R.Offset()));
        B.NameTable.push_back(pName);
        R.Skip(Length + 1);
    }
    const u32 TemplateCount = R.ReadU32();
    if (R.Failed() || TemplateCount > R.Remaining() / 4)
    {
        B.Error = "bad template count " + std::to_string(TemplateCount);
        return false;
    }
    for (u32 t = 0; t < TemplateCount; t++)
    {
        const u16 Count = R.ReadU16();
        R.ReadU16(); // first entry index
        if (R.Failed() || Count > R.Remaining() / 4)
        {
            B.Error = "template " + std::to_string(t) + " runs past the block";
            return false;
        }
        savedump_template T;
        for (u16 i = 0; i < Count; i++)
        {
            T.Kinds.push_back(R.ReadU16());
            T.Names.push_back(R.ReadU16());
        }
        B.Templates.push_back(std::move(T));
    }
    for (;;)
    {
        const u32 Lo = R.ReadU32();
        const u32 Hi = R.ReadU32();
        const u32 Type = R.ReadU32();
        if (R.Failed())
        {
            B.Error = "list of run-time objects not terminated";
            return false;
        }
        if (Lo == 0 && Hi == 0 && Type == 0)
            break;
        B.Recreate.push_back({{"guid", savedump_Guid((static_cast<u64>(Hi) << 32) | Lo)}, {"type", Type}});
    }
    const u32 StreamBytes = R.ReadU32();
    if (R.Failed() || StreamBytes > R.Remaining())
    {
        B.Error = "stream of " + std::to_string(StreamBytes) + " bytes runs past the block";
        return false;
    }
    B.Stream.assign(R.Here(), R.Here() + StreamBytes);
    return true;
}

json savedump_Float(f32 v)
{
    if (std::isfinite(v))
        return static_cast<double>(v);
    return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
}

json savedump_Vector(bitstream& BS)
{
    json V = json::array();
    for (s32 i = 0; i < 3; i++)
        V.push_back(savedump_Float(BS.ReadVariableLenF32()));
    return V;
}

json savedump_Value(bitstream& BS, s32 Kind)
{
    switch (Kind)
    {
    case SAVEDUMP_INT:
    case SAVEDUMP_ENUM:
        return static_cast<s32>(BS.ReadVariableLenU32());
    case SAVEDUMP_FLOAT:
    case SAVEDUMP_ANGLE:
        return savedump_Float(BS.ReadVariableLenF32());
    case SAVEDUMP_BOOL:
        return BS.ReadFlag() != 0;
    case SAVEDUMP_VECTOR3:
    case SAVEDUMP_ROTATION:
        return savedump_Vector(BS);
    case SAVEDUMP_BBOX:
    {
        json Min = savedump_Vector(BS);
        json Max = savedump_Vector(BS);
        return {{"min", Min}, {"max", Max}};
    }
    case SAVEDUMP_OBJECT_REF:
    case SAVEDUMP_OBJECT_REF_BY_ATTRIBUTES:
        return savedump_Guid(BS.ReadU64(64));
    case SAVEDUMP_COLOR:
    {
        const qcolor C = BS.ReadColor();
        return json::array({C.R, C.G, C.B, C.A});
    }
    case SAVEDUMP_STRING:
    case SAVEDUMP_LAYER_NAME:
    case SAVEDUMP_RESOURCE:
    case SAVEDUMP_ENUM_BY_NAME:
    case SAVEDUMP_FILENAME:
    {
        char Text[256];
        BS.ReadString(Text, sizeof(Text));
        return std::string(Text);
    }
    default:
        return nullptr; // headers and unknown kinds carry no value
    }
}

// Decodes the stream with a given layer count; false when it does not
// decode whole (the result then says where it stopped).
bool savedump_DecodeStream(const savedump_block& B, s32 Layers, json& Out)
{
    std::vector<u8> Copy = B.Stream;
    if (Copy.empty())
        Copy.push_back(0);
    bitstream BS;
    BS.Init(Copy.data(), static_cast<s32>(Copy.size()));
    Out = json::object();
    Out["guid_sequence"] = BS.ReadU64(64);
    json LayerFlags = json::array();
    for (s32 i = 0; i < Layers && !BS.HasError(); i++)
    {
        const bool A = BS.ReadFlag() != 0;
        const bool L = BS.ReadFlag() != 0;
        LayerFlags.push_back(json::array({A, L}));
    }
    Out["layers"] = Layers;
    Out["layer_flags"] = LayerFlags;
    json Objects = json::array();
    for (;;)
    {
        const u64 Guid = BS.ReadU64(64);
        if (BS.HasError())
        {
            Out["error"] = "object list runs past the end of the stream";
            Out["objects"] = Objects;
            return false;
        }
        if (Guid == 0)
            break;
        const u32 Type = BS.ReadVariableLenU32();
        const u32 Template = BS.ReadVariableLenU32();
        if (BS.HasError() || Template >= B.Templates.size())
        {
            Out["error"] = "template " + std::to_string(Template) + " of " + std::to_string(B.Templates.size()) +
                           " at bit " + std::to_string(BS.GetCursor());
            Out["objects"] = Objects;
            return false;
        }
        json Object = {{"guid", savedump_Guid(Guid)}, {"type", Type}, {"template", Template}};
        json Values = json::array();
        const savedump_template& T = B.Templates[Template];
        for (size_t i = 0; i < T.Kinds.size(); i++)
        {
            json V = savedump_Value(BS, T.Kinds[i]);
            Values.push_back({{"name", savedump_NameAt(B, T.Names[i])}, {"kind", T.Kinds[i]}, {"value", V}});
        }
        if (BS.HasError())
        {
            Out["error"] = "values of " + savedump_Guid(Guid) + " run past the end of the stream";
            Out["objects"] = Objects;
            return false;
        }
        Object["values"] = Values;
        Objects.push_back(Object);
    }
    Out["objects"] = Objects;
    json Weather;
    Weather["flags"] = json::array({BS.ReadFlag() != 0, BS.ReadFlag() != 0});
    Weather["values"] = json::array({savedump_Float(BS.ReadF32()), savedump_Float(BS.ReadF32()), savedump_Float(BS.ReadF32())});
    Out["weather"] = Weather;
    if (BS.HasError() || BS.GetNBitsLeft() < 64)
    {
        Out["error"] = "the stream ends inside the weather or level data";
        return false;
    }
    const u64 Level = BS.ReadU64(64);
    char Hex[32];
    std::snprintf(Hex, sizeof(Hex), "%016llX", static_cast<unsigned long long>(Level));
    Out["level_data"] = Hex;
    Out["bits_after_level_data"] = BS.GetNBitsLeft();
    return true;
}

void savedump_PrintText(const char* pFile, const json& J)
{
    std::printf("file: %s\n", pFile);
    std::printf("display name: \"%s\" (%d characters stored)\n", J["display_name"].get<std::string>().c_str(),
                J["display_name_length"].get<int>());
    const json& H = J["header"];
    std::printf("header:\n");
    for (auto It = H.begin(); It != H.end(); ++It)
        std::printf("  %-16s %s\n", It.key().c_str(), It.value().dump().c_str());
    if (!J.contains("block"))
        return;
    const json& B = J["block"];
    std::printf("block: %zu names, %zu templates, %zu run-time objects, %d stream bytes\n", B["names"].size(),
                B["templates"].size(), B["recreate"].size(), B["stream_bytes"].get<int>());
    for (const json& T : B["templates"])
        std::printf("  template %s\n", T.dump().c_str());
    for (const json& R : B["recreate"])
        std::printf("  recreate %s type %d\n", R["guid"].get<std::string>().c_str(), R["type"].get<int>());
    if (B.contains("error"))
        std::printf("  error: %s\n", B["error"].get<std::string>().c_str());
    if (!J.contains("stream"))
        return;
    const json& S = J["stream"];
    std::printf("stream:\n  guid sequence %llu\n  layers %d%s\n",
                static_cast<unsigned long long>(S["guid_sequence"].get<u64>()), S["layers"].get<int>(),
                J.value("layers_guessed", false) ? " (guessed)" : "");
    for (size_t i = 0; i < S["layer_flags"].size(); i++)
        std::printf("    layer %zu: %s\n", i, S["layer_flags"][i].dump().c_str());
    for (const json& O : S["objects"])
    {
        std::printf("  object %s type %d template %d\n", O["guid"].get<std::string>().c_str(), O["type"].get<int>(),
                    O["template"].get<int>());
        if (O.contains("values"))
            for (const json& V : O["values"])
                std::printf("    %s = %s\n", V["name"].get<std::string>().c_str(), V["value"].dump().c_str());
    }
    if (S.contains("weather"))
        std::printf("  weather %s\n", S["weather"].dump().c_str());
    if (S.contains("level_data"))
        std::printf("  level data %s (+%d bits)\n", S["level_data"].get<std::string>().c_str(),
                    S["bits_after_level_data"].get<int>());
    if (S.contains("error"))
        std::printf("  error: %s\n", S["error"].get<std::string>().c_str());
}

void savedump_Quiet(const char*) {}

int save_Dump(int argc, char** argv)
{
    bool bJson = false;
    s32 Layers = -1;
    const char* pFile = nullptr;
    for (int i = 0; i < argc; i++)
    {
        if (!std::strcmp(argv[i], "--json"))
            bJson = true;
        else if (!std::strcmp(argv[i], "--layers") && i + 1 < argc)
        {
            char* pEnd = nullptr;
            const long n = std::strtol(argv[++i], &pEnd, 10);
            if (!pEnd || *pEnd || n < 0 || n > 1000000)
                return tool_Usage("save", "dump");
            Layers = static_cast<s32>(n);
        }
        else if (!pFile && argv[i][0] != '-')
            pFile = argv[i];
        else
            return tool_Usage("save", "dump");
    }
    if (!pFile)
        return tool_Usage("save", "dump");

    if (!tool_CheckInput("save", pFile))
        return 1;
    // The reader's own log lines say why a file is refused.
    std::string Why;
    s32 Size = 0;
    u8* pData;
    save_file_head Head;
    bool bOk;
    {
        tool_log_capture Log;
        pData = safefile_ReadAll(pFile, SAVE_MAX_FILE_BYTES, &Size);
        bOk = pData && savefile_Parse(pData, Size, pFile, &Head);
        Why = Log.Reason();
    }
    if (!bOk)
    {
        std::fprintf(stderr, "dumkin-data: %s: %s\n", pFile, Why.empty() ? "cannot read the file" : Why.c_str());
        q_free(pData);
        return 1;
    }

    json J;
    J["display_name"] = std::string(Head.DisplayName);
    J["display_name_length"] = Head.NameLength;
    const save_header& H = Head.Header;
    char Time[64] = "";
    const time_t T = static_cast<time_t>(H.SaveTime);
    struct tm Tm;
    if (gmtime_r(&T, &Tm))
        std::strftime(Time, sizeof(Time), "%Y-%m-%d %H:%M:%S UTC", &Tm);
    J["header"] = {{"chapter", H.Chapter},
                   {"chapter_name", savefile_GetChapterName(H.Chapter)},
                   {"mode", H.Mode},
                   {"mode_flag", H.ModeFlag},
                   {"courage", H.Courage},
                   {"summary_counter", H.SummaryCounter},
                   {"leveling_cp", H.LevelingCP},
                   {"poisoned", H.Poisoned},
                   {"vigor_health", H.VigorHealth},
                   {"block_size", H.BlockSize},
                   {"reserved", H.Reserved},
                   {"save_time", H.SaveTime},
                   {"save_time_text", Time}};

    savedump_block B;
    json Block;
    const bool bBlock = savedump_ReadBlock(Head.pBlock, H.BlockSize, B);
    json Names = json::array();
    for (size_t i = 0; i < B.NameTable.size(); i++)
        Names.push_back({{"offset", B.NameOffsets[i]}, {"name", B.NameTable[i]}});
    Block["names"] = Names;
    json Templates = json::array();
    for (const savedump_template& Tp : B.Templates)
    {
        json Entries = json::array();
        for (size_t i = 0; i < Tp.Kinds.size(); i++)
            Entries.push_back({{"kind", Tp.Kinds[i]}, {"name", savedump_NameAt(B, Tp.Names[i])}});
        Templates.push_back(Entries);
    }
    Block["templates"] = Templates;
    Block["recreate"] = B.Recreate;
    Block["stream_bytes"] = static_cast<s32>(B.Stream.size());
    if (!bBlock)
        Block["error"] = B.Error;
    J["block"] = Block;

    if (bBlock)
    {
        json Stream;
        bool bDecoded = false;
        if (Layers >= 0)
            bDecoded = savedump_DecodeStream(B, Layers, Stream);
        else
        {
            q_debug_sink_fn pPrevious = q_GetDebugSink();
            q_SetDebugSink(savedump_Quiet);
            // Levels have a few hundred layers at most; the bound keeps a
            // damaged stream from taking long.
            const s32 MaxLayers = B.Stream.size() * 4 < 4096 ? static_cast<s32>(B.Stream.size() * 4) : 4096;
            for (s32 n = 0; n <= MaxLayers && !bDecoded; n++)
                bDecoded = savedump_DecodeStream(B, n, Stream);
            q_SetDebugSink(pPrevious);
            if (!bDecoded)
                savedump_DecodeStream(B, 0, Stream);
            J["layers_guessed"] = true;
        }
        J["stream"] = Stream;
    }
    q_free(pData);

    if (bJson)
        std::printf("%s\n", J.dump(2).c_str());
    else
        savedump_PrintText(pFile, J);
    return 0;
}

tool_command s_SaveDump("save", "dump", "[--json] [--layers N] FILE.dumkin",
                        "print a save game's display name, header and save block (JSON with --json)", save_Dump);
} // namespace
