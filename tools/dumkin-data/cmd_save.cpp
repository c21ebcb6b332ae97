// dumkin-data save: save-game files (.dumkin), "dump" and "check".
//
// The game's own judgement of a save it is asked to load (the save store's,
// as Continue and Load run it) judges the file: the save-file reader takes
// the display name, the 48-byte header and the block; the record beside it
// or its chapter names the level it comes back in; the save-state manager
// rebuilds its property-name table, templates, run-time objects and stream
// from the block; with a data folder, its stream walk in that level, as a
// restore reads it, takes the stream and the level holds its objects.
// Without the level, the stream's layer count (two flags per layer of the
// level the save belongs to) is not known: --layers gives it, or it is the
// one count under which the game's walk takes the stream and every object it
// names is of a registered type (when several counts do, the dump says so
// and asks for --layers).
// The dump then decodes every object the game restores, by its template.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "q_color.h"
#include "q_memory.h"
#include "q_plus.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_level_world.h"

namespace
{
using json = nlohmann::ordered_json;

// Levels have a few hundred layers at most.
constexpr s32 SAVEDUMP_MAX_LAYERS = 4096;

s32 s_SaveDumpLayers = 0;
s32 savedump_LayerCount() { return s_SaveDumpLayers; }

std::string savedump_Guid(u64 G)
{
    char Buf[32];
    std::snprintf(Buf, sizeof(Buf), "%08X_%08X", static_cast<u32>(G >> 32), static_cast<u32>(G));
    return Buf;
}

// A stored value that is not a finite number reads as NaN (the game's walk
// warns about it and a restore does not apply it): the dump shows "nan".
constexpr f32 SAVEDUMP_NOT_FINITE = std::numeric_limits<f32>::quiet_NaN();

json savedump_Float(f32 v)
{
    if (std::isfinite(v))
        return static_cast<double>(v);
    return "nan";
}

json savedump_Vector(bitstream& BS)
{
    json V = json::array();
    for (s32 i = 0; i < 3; i++)
        V.push_back(savedump_Float(BS.ReadVariableLenF32("vector", SAVEDUMP_NOT_FINITE)));
    return V;
}

bool savedump_IsText(s32 Kind)
{
    return Kind == PROP_TYPE_STRING || Kind == PROP_TYPE_LAYER_NAME || Kind == PROP_TYPE_RESOURCE ||
           Kind == PROP_TYPE_ENUM_BY_NAME || Kind == PROP_TYPE_FILENAME;
}

// One value, encoded by kind as the save-state manager writes it; null for
// the kinds that write nothing (headers, kinds outside the encodings).
json savedump_Value(bitstream& BS, s32 Kind)
{
    switch (Kind)
    {
    case PROP_TYPE_INT:
    case PROP_TYPE_ENUM:
        return static_cast<s32>(BS.ReadVariableLenU32());
    case PROP_TYPE_FLOAT:
    case PROP_TYPE_ANGLE:
        return savedump_Float(BS.ReadVariableLenF32("float", SAVEDUMP_NOT_FINITE));
    case PROP_TYPE_BOOL:
        return BS.ReadFlag() != 0;
    case PROP_TYPE_VECTOR3:
    case PROP_TYPE_ROTATION:
        return savedump_Vector(BS);
    case PROP_TYPE_BBOX:
    {
        json Min = savedump_Vector(BS);
        json Max = savedump_Vector(BS);
        return {{"min", Min}, {"max", Max}};
    }
    case PROP_TYPE_OBJECT_REF:
    case PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES:
        return savedump_Guid(BS.ReadU64(64));
    case PROP_TYPE_COLOR:
    {
        const qcolor C = BS.ReadColor();
        return json::array({C.R, C.G, C.B, C.A});
    }
    default:
        if (savedump_IsText(Kind))
        {
            char Text[256];
            BS.ReadString(Text, sizeof(Text));
            return std::string(Text);
        }
        return nullptr;
    }
}

// The game's stream walk with Layers layers; the object types it names must
// be registered ones when bTypes (the walk itself looks objects up by GUID at
// restore time, which a tool cannot).
bool savedump_StreamTakes(s32 Layers, bool bTypes, std::string* pWhy, std::vector<s32>* pStarts = nullptr)
{
    s_SaveDumpLayers = Layers;
    tool_verdict V = tool_GameVerdict([] { return g_SaveMgr.ValidateStream(); });
    if (!V.bAccepted)
    {
        if (pWhy)
            *pWhy = V.Reason;
        return false;
    }
    if (!bTypes)
        return true;
    bitstream& BS = g_SaveMgr.GetStream();
    BS.SetCursor(64 + 2 * Layers);
    const save_template_store& T = g_SaveMgr.GetTemplates();
    bool bOk = true;
    // The capture appends a template when an object needs a new one and
    // writes that object at once: the stream brings the templates in in
    // order, and uses every one.
    s32 Highest = -1;
    for (;;)
    {
        if (pStarts)
            pStarts->push_back(BS.GetCursor());
        const u64 Guid = BS.ReadU64(64);
        if (Guid == 0 || BS.HasError())
            break;
        const s32 Type = static_cast<s32>(BS.ReadVariableLenU32());
        const u32 Template = BS.ReadVariableLenU32();
        if (!g_ObjMgr.GetTypeName(Type) || Template >= static_cast<u32>(T.GetCount()))
        {
            if (pWhy)
                *pWhy = "object " + savedump_Guid(Guid) + " names type " + std::to_string(Type) +
                        ", which the game does not have";
            bOk = false;
            break;
        }
        if (static_cast<s32>(Template) > Highest + 1)
        {
            if (pWhy)
                *pWhy = "object " + savedump_Guid(Guid) + " uses template " + std::to_string(Template) +
                        " before template " + std::to_string(Highest + 1);
            bOk = false;
            break;
        }
        Highest = std::max(Highest, static_cast<s32>(Template));
        const save_template& Tp = T.Get(static_cast<s32>(Template));
        for (s32 i = 0; i < Tp.Count; i++)
            savedump_Value(BS, T.GetKind(Tp.First + i));
    }
    if (bOk && Highest + 1 != T.GetCount())
    {
        if (pWhy)
            *pWhy = "no object uses template " + std::to_string(Highest + 1);
        bOk = false;
    }
    BS.SetCursor(0);
    BS.ClearError();
    return bOk;
}

json savedump_Stream(s32 Layers)
{
    bitstream& BS = g_SaveMgr.GetStream();
    BS.SetCursor(0);
    BS.ClearError();
    json Out;
    Out["guid_sequence"] = BS.ReadU64(64);
    Out["layers"] = Layers;
    json Flags = json::array();
    for (s32 i = 0; i < Layers; i++)
    {
        const bool bActive = BS.ReadFlag() != 0;
        const bool bLoaded = BS.ReadFlag() != 0;
        Flags.push_back({{"active", bActive}, {"loaded", bLoaded}});
    }
    Out["layer_flags"] = Flags;
    const save_template_store& T = g_SaveMgr.GetTemplates();
    json Objects = json::array();
    for (;;)
    {
        const u64 Guid = BS.ReadU64(64);
        if (Guid == 0 || BS.HasError())
            break;
        const s32 Type = static_cast<s32>(BS.ReadVariableLenU32());
        const s32 Template = static_cast<s32>(BS.ReadVariableLenU32());
        const char* pType = g_ObjMgr.GetTypeName(Type);
        json Object = {{"guid", savedump_Guid(Guid)}, {"type", Type}, {"type_name", pType ? pType : ""},
                       {"template", Template}};
        json Values = json::array();
        const save_template& Tp = T.Get(Template); // in range: the game's walk took the stream
        for (s32 i = 0; i < Tp.Count; i++)
        {
            const s32 Kind = T.GetKind(Tp.First + i);
            json V = savedump_Value(BS, Kind);
            Values.push_back({{"name", g_SaveMgr.GetPropName(T.GetName(Tp.First + i))}, {"kind", Kind}, {"value", V}});
        }
        Object["values"] = Values;
        Objects.push_back(Object);
    }
    Out["objects"] = Objects;
    json Weather;
    Weather["rain"] = BS.ReadFlag() != 0;
    Weather["storm"] = BS.ReadFlag() != 0;
    json Values = json::array();
    for (s32 i = 0; i < 3; i++)
        Values.push_back(savedump_Float(BS.ReadF32("weather", SAVEDUMP_NOT_FINITE)));
    Weather["values"] = Values;
    Out["weather"] = Weather;
    // The level object's own data runs to the end of the stream; its length is
    // the level class's business (the stream's spare byte is part of it).
    // In stream order: hexadecimal digits of four bits, the last bits (fewer
    // than four) in binary after a '+'.
    static const char s_Digits[] = "0123456789ABCDEF";
    std::string Bits;
    const s32 Left = BS.GetNBitsLeft();
    for (s32 i = 0; i + 4 <= Left; i += 4)
        Bits += s_Digits[BS.ReadU32(4)];
    if (Left % 4)
        Bits += '+';
    for (s32 i = 0; i < Left % 4; i++)
        Bits += BS.ReadFlag() ? '1' : '0';
    Out["level_data_bits"] = Left;
    Out["level_data"] = Bits;
    BS.SetCursor(0);
    return Out;
}

void savedump_PrintText(const char* pFile, const json& J)
{
    std::printf("file: %s\n", pFile);
    std::printf("display name: \"%s\" (%d characters stored)\n", J["display_name"].get<std::string>().c_str(),
                J["display_name_length"].get<int>());
    if (!J["level"].get<std::string>().empty())
        std::printf("level: \"%s\" (the record beside it)\n", J["level"].get<std::string>().c_str());
    else
        std::printf("level: \"%s\" (its chapter's)\n", J["comes_back_in"].get<std::string>().c_str());
    std::printf("header:\n");
    for (auto It = J["header"].begin(); It != J["header"].end(); ++It)
        std::printf("  %-16s %s\n", It.key().c_str(), It.value().dump().c_str());
    const json& B = J["block"];
    std::printf("block: %zu names, %zu templates, %zu run-time objects, %d stream bytes\n", B["names"].size(),
                B["templates"].size(), B["recreate"].size(), B["stream_bytes"].get<int>());
    for (size_t t = 0; t < B["templates"].size(); t++)
        std::printf("  template %zu %s\n", t, B["templates"][t].dump().c_str());
    for (const json& R : B["recreate"])
        std::printf("  recreate %s type %d %s\n", R["guid"].get<std::string>().c_str(), R["type"].get<int>(),
                    R["type_name"].get<std::string>().c_str());
    const json& S = J["stream"];
    std::printf("stream:\n  guid sequence %llu\n  layers %d%s\n",
                static_cast<unsigned long long>(S["guid_sequence"].get<u64>()), S["layers"].get<int>(),
                J["layers_from"].get<std::string>().c_str());
    for (size_t i = 0; i < S["layer_flags"].size(); i++)
        std::printf("    layer %zu: %s\n", i, S["layer_flags"][i].dump().c_str());
    for (const json& O : S["objects"])
    {
        std::printf("  object %s type %d %s template %d\n", O["guid"].get<std::string>().c_str(),
                    O["type"].get<int>(), O["type_name"].get<std::string>().c_str(), O["template"].get<int>());
        for (const json& V : O["values"])
            std::printf("    %s = %s\n", V["name"].get<std::string>().c_str(), V["value"].dump().c_str());
    }
    std::printf("  weather %s\n", S["weather"].dump().c_str());
    std::printf("  level data: %d bits %s\n", S["level_data_bits"].get<int>(),
                S["level_data"].get<std::string>().c_str());
}

// The data folder a save is judged against (tool_GameDataRoot); "" when there
// is none, or when the folder named holds no game data (s_SaveNoData, the
// game's line of refusal, says so).
std::string s_SaveDumpRoot;
std::string s_SaveNoData;

bool savedump_DescribeLevel(const char* pLevel, loadsave_level_facts* pOut)
{
    return loadsave_DescribeLevel(s_SaveDumpRoot.c_str(), pLevel, pOut);
}

// The game's load of the file (the store's own judgement): its layout and
// chapter, the level it comes back in (the record beside it, else its
// chapter's), its block, and, with a data folder, its state against that
// level as the folder holds it.
tool_verdict savedump_Verdict(const char* pPath, const std::vector<u8>& Bytes, loadsave_judgement& Judged)
{
    loadsave_app_hooks Hooks = {nullptr, nullptr, nullptr, frontend_GetChapterLevel,
                                s_SaveDumpRoot.empty() ? nullptr : savedump_DescribeLevel};
    return tool_GameVerdict([&] {
        return loadsave_JudgeSave(pPath, Bytes.data(), static_cast<s32>(Bytes.size()), Hooks, g_SaveMgr, Judged);
    });
}

// The layer count: the one given, or the only one the stream holds together
// with. False when there is none (Why says why the game's reader refuses the
// stream) or several (Why empty, Unjudged names them: the level's count decides).
bool savedump_Layers(s32 Given, s32& Layers, std::string& From, std::string& Why, std::string& Unjudged)
{
    if (Given >= 0)
    {
        std::string Reason;
        if (!savedump_StreamTakes(Given, false, &Reason))
        {
            Why = "its stream with " + std::to_string(Given) + " layers: " + Reason;
            return false;
        }
        Layers = Given;
        From = " (given)";
        return true;
    }
    // A count that makes the layer flags swallow the first objects whole also
    // reads the rest of the stream in step: such a count is no layer count of
    // its own but the same stream with fewer objects, and is set aside.
    std::vector<s32> Found;
    std::vector<s32> Swallowed; // flag-region ends that fall on a found count's later object starts
    const s32 MaxLayers = static_cast<s32>(
        std::min<s64>(SAVEDUMP_MAX_LAYERS, static_cast<s64>(g_SaveMgr.GetStream().GetNBits()) / 2));
    for (s32 n = 0; n <= MaxLayers && Found.size() < 4; n++)
    {
        std::vector<s32> Starts;
        if (!savedump_StreamTakes(n, true, nullptr, &Starts))
            continue;
        if (std::find(Swallowed.begin(), Swallowed.end(), 64 + 2 * n) != Swallowed.end())
            continue;
        Found.push_back(n);
        Swallowed.insert(Swallowed.end(), Starts.begin() + (Starts.empty() ? 0 : 1), Starts.end());
    }
    if (Found.size() == 1)
    {
        Layers = Found[0];
        From = " (the only count the stream holds together with)";
        return true;
    }
    if (Found.empty())
    {
        std::string Reason;
        savedump_StreamTakes(0, true, &Reason);
        Why = "its stream with any layer count up to " + std::to_string(MaxLayers) + " (with none: " + Reason + ")";
        return false;
    }
    std::string List;
    for (s32 n : Found)
        List += (List.empty() ? "" : ", ") + std::to_string(n);
    Unjudged = "its stream holds together with " + List + " layers: the count of the level it comes back in decides "
               "(--layers N, or --data DIR)";
    return false;
}

// The whole of the game's restore walk over a file: the load's judgement
// (its layout, level and block, and its stream in that level when the data
// folder holds it), then its stream with a layer count given (or, when the
// level was not walked, the only one it holds together with), whose warnings
// (values a restore would not apply) join the verdict's. Unjudged says why
// the walk cannot go on when the stream holds together with several counts
// (the verdict is then no refusal).
tool_verdict savedump_Walk(const char* pPath, const std::vector<u8>& Bytes, s32 Given, loadsave_judgement& Judged,
                           s32& Layers, std::string& From, std::string& Unjudged)
{
    std::unique_ptr<tool_level_world> World;
    std::string Path = pPath;
    if (!s_SaveDumpRoot.empty())
    {
        // The level's files in any letter case below the data folder, through
        // the resource roots the game has (the level folder, Common, the
        // root); the world takes a file two folders below it. The save and
        // its record are read in their own folder, as the game reads the
        // user's save folder.
        World = std::make_unique<tool_level_world>(std::filesystem::path(s_SaveDumpRoot) / "Levels" / "-" / "-");
        std::error_code Ec;
        const std::filesystem::path Absolute = std::filesystem::absolute(pPath, Ec).lexically_normal();
        if (!Ec)
        {
            Path = Absolute.string();
            io_AllowRoot(Absolute.parent_path().string().c_str());
        }
    }
    tool_verdict V = savedump_Verdict(Path.c_str(), Bytes, Judged);
    if (!V.bAccepted)
        return V;
    const save_layer_hooks Hooks = {nullptr, nullptr, savedump_LayerCount};
    g_SaveMgr.SetLayerHooks(Hooks);
    if (Given < 0 && Judged.Layers >= 0)
    {
        Layers = Judged.Layers;
        From = " (its level's)";
        return V;
    }
    std::string Why;
    if (!savedump_Layers(Given, Layers, From, Why, Unjudged))
    {
        V.bAccepted = !Unjudged.empty();
        V.Reason = Why;
        return V;
    }
    s_SaveDumpLayers = Layers;
    const tool_verdict Stream = tool_GameVerdict([] { return g_SaveMgr.ValidateStream(); });
    if (Judged.Layers < 0)
        V.Warnings.insert(V.Warnings.end(), Stream.Warnings.begin(), Stream.Warnings.end());
    return V;
}

// Where the save comes back (bRefused: would come back): "it comes back in
// the level "X" (the record beside it names it)".
std::string savedump_ComesBackIn(const loadsave_judgement& Judged, bool bRefused)
{
    std::string Text = std::string(bRefused ? "it would come back" : "it comes back") + " in the level \"" +
                       Judged.Level + "\" (" +
                       (Judged.bLevelFromRecord ? "the record beside it names it" : "its chapter's") + ")";
    if (bRefused || s_SaveDumpRoot.empty())
        return Text;
    if (Judged.Layers < 0)
        Text += "; the data folder cannot list the level's objects, so the game takes it unchecked";
    return Text;
}

// A data folder that holds no game data judges nothing: what the reader took
// is no verdict, and the line says why (after what else the walk lacks).
void savedump_NoData(std::string& Unjudged)
{
    if (!s_SaveNoData.empty())
        Unjudged += (Unjudged.empty() ? "" : "; ") + s_SaveNoData;
}

bool savedump_Args(int argc, char** argv, bool& bJson, s32& Layers, const char*& pFile)
{
    bJson = false;
    Layers = -1;
    pFile = nullptr;
    const char* pData = nullptr;
    for (int i = 0; i < argc; i++)
    {
        if (!std::strcmp(argv[i], "--json") && !bJson)
            bJson = true;
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc && !pData && argv[i + 1][0])
            pData = argv[++i];
        else if (!std::strcmp(argv[i], "--layers") && i + 1 < argc && Layers < 0)
        {
            char* pEnd = nullptr;
            const long n = std::strtol(argv[++i], &pEnd, 10);
            if (!argv[i][0] || *pEnd || n < 0 || n > SAVEDUMP_MAX_LAYERS)
                return false;
            Layers = static_cast<s32>(n);
        }
        else if (!pFile && argv[i][0] != '-')
            pFile = argv[i];
        else
            return false;
    }
    s_SaveDumpRoot = tool_GameDataRoot(pData, s_SaveNoData);
    if (!s_SaveNoData.empty())
        s_SaveDumpRoot.clear();
    return pFile != nullptr;
}

int save_Dump(int argc, char** argv)
{
    bool bJson;
    s32 Given;
    const char* pFile;
    if (!savedump_Args(argc, argv, bJson, Given, pFile))
        return tool_Usage("save", "dump");
    std::vector<u8> Bytes;
    if (!tool_ReadInput("save", pFile, Bytes))
        return 1;
    // What a restore would not apply (values that are not finite numbers)
    // comes out as warnings.
    loadsave_judgement Judged;
    s32 Layers = 0;
    std::string From, Unjudged;
    if (!tool_DumpVerdict("save", pFile, savedump_Walk(pFile, Bytes, Given, Judged, Layers, From, Unjudged), false))
        return 1;
    savedump_NoData(Unjudged);
    if (!Unjudged.empty())
    {
        std::fprintf(stderr, "dumkin-data save: %s: the game's reader cannot judge it here: %s\n", pFile,
                     Unjudged.c_str());
        return TOOL_EXIT_NOT_JUDGED;
    }

    const save_file_head& Head = Judged.Head;
    json J;
    J["display_name"] = std::string(Head.DisplayName);
    J["display_name_length"] = Head.NameLength;
    // The level the record beside it names; "" for a save of its chapter's own level.
    J["level"] = Judged.bLevelFromRecord ? Judged.Level : "";
    J["comes_back_in"] = Judged.Level;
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

    json Block;
    json Names = json::array();
    for (s32 Offset = 0; Offset < g_SaveMgr.GetPropNameBytes();)
    {
        const char* pName = g_SaveMgr.GetPropName(Offset);
        Names.push_back({{"offset", Offset}, {"name", pName}});
        Offset += static_cast<s32>(std::strlen(pName)) + 1;
    }
    Block["names"] = Names;
    const save_template_store& Store = g_SaveMgr.GetTemplates();
    json Templates = json::array();
    for (s32 t = 0; t < Store.GetCount(); t++)
    {
        const save_template& Tp = Store.Get(t);
        json Entries = json::array();
        for (s32 i = 0; i < Tp.Count; i++)
            Entries.push_back(
                {{"kind", Store.GetKind(Tp.First + i)}, {"name", g_SaveMgr.GetPropName(Store.GetName(Tp.First + i))}});
        Templates.push_back(Entries);
    }
    Block["templates"] = Templates;
    json Recreate = json::array();
    for (s32 i = 0; i < g_SaveMgr.GetRecreateCount(); i++)
    {
        const save_recreate& R = g_SaveMgr.GetRecreate(i);
        const char* pType = g_ObjMgr.GetTypeName(R.TypeId);
        Recreate.push_back({{"guid", savedump_Guid((static_cast<u64>(R.GuidHi) << 32) | R.GuidLo)},
                            {"type", R.TypeId},
                            {"type_name", pType ? pType : ""}});
    }
    Block["recreate"] = Recreate;
    Block["stream_bytes"] = g_SaveMgr.GetStream().GetNBytes();
    J["block"] = Block;
    J["layers_from"] = From;
    J["stream"] = savedump_Stream(Layers);

    if (bJson)
        std::printf("%s\n", J.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    else
        savedump_PrintText(pFile, J);
    return 0;
}

int save_Check(int argc, char** argv)
{
    bool bJson;
    s32 Given;
    const char* pFile;
    if (!savedump_Args(argc, argv, bJson, Given, pFile) || bJson)
        return tool_Usage("save", "check");
    std::vector<u8> Bytes;
    if (!tool_ReadInput("save", pFile, Bytes))
        return 1;
    loadsave_judgement Judged;
    s32 Layers = 0;
    std::string From, Unjudged;
    const tool_verdict V = savedump_Walk(pFile, Bytes, Given, Judged, Layers, From, Unjudged);
    if (!V.bAccepted)
    {
        std::printf("%s: the game's reader refuses it: %s\n", pFile, V.Reason.c_str());
        if (Judged.Level[0])
            std::printf("%s: %s\n", pFile, savedump_ComesBackIn(Judged, true).c_str());
        return 1;
    }
    // The game judges a save in the level it comes back in: without the data
    // folder that holds it, what the reader took is no verdict.
    if (Unjudged.empty() && s_SaveDumpRoot.empty())
        Unjudged = "its layout, block and stream (" + std::to_string(Layers) + " layers" + From +
                   ") are read, but the game judges a save in the level it comes back in and " +
                   (s_SaveNoData.empty() ? "there is no data folder (--data DIR)"
                                         : "there is no data folder here (" + s_SaveNoData + ")");
    else
        savedump_NoData(Unjudged);
    if (!Unjudged.empty())
        std::printf("%s: the game's reader cannot judge it here: %s\n", pFile, Unjudged.c_str());
    else
        std::printf("%s: the game's reader accepts it (%d layers%s)\n", pFile, int(Layers), From.c_str());
    std::printf("%s: %s\n", pFile, savedump_ComesBackIn(Judged, false).c_str());
    for (const std::string& W : V.Warnings)
        std::printf("%s: the game's reader warns: %s\n", pFile, W.c_str());
    return Unjudged.empty() ? 0 : TOOL_EXIT_NOT_JUDGED;
}

tool_command s_SaveDump("save", "dump", "[--json] [--layers N] [--data DIR] FILE.dumkin",
                        "print a save game the game's readers accept: display name, header, the level it comes back "
                        "in, save block and every object the game restores (JSON with --json); N is the level's "
                        "layer count, DIR the data folder (else the game's: the current folder with \"common\", "
                        "else DUMKIN_DATA)",
                        save_Dump);
tool_command s_SaveCheck("save", "check", "[--layers N] [--data DIR] FILE.dumkin",
                         "prints the game's verdict on a save game as Continue and Load judge it: its file layout, "
                         "the level it comes back in (the record beside it, else its chapter's), its save block "
                         "and the whole stream as a restore walks it in that level of the data folder DIR (N is "
                         "the level's layer count); without a data folder, or when the stream holds together with "
                         "several layer counts, it says it cannot judge the save and exits 3",
                         save_Check);
} // namespace
