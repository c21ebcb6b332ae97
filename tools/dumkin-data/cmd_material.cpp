// dumkin-data commands for stored material records ("material dump", "check",
// "build") and occluder files ("occluders dump", "check", "build"). The
// game's material and occluder readers judge every file first.
#include <cstdio>
#include <string>
#include <vector>

#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"
#include "material_writer.h"
#include "q_reader.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_fields.h"

namespace
{
using ojson = nlohmann::ordered_json;

// A material record as geometry and tree files embed it (texture names
// relative to the file's folder, nothing registered).
tool_verdict matcmd_Verdict(const char* pPath, const std::vector<u8>& Bytes)
{
    // Only the result of Read counts. Nothing here looks at how far the reader got, so bytes
    // behind a good record do not affect the verdict; the dump reports them instead.
    return tool_GameVerdict([&] {
        qreader In(Bytes.data(), Bytes.size());
        material2 Record;
        return Record.Read(In, "", pPath) != FALSE;
    });
}

// The game's reader only decides whether to go on. What is printed comes from M, which the tool's
// own reader fills in a second pass over the same bytes.
int matcmd_Dump(int argc, char** argv)
{
    bool bJson, bRaw;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, &bRaw, pPath))
        return tool_Usage("material", "dump");
    std::vector<u8> Data;
    if (!tool_ReadInput("material", pPath, Data))
        return 1;
    if (!bRaw && !tool_DumpVerdict("material", pPath, matcmd_Verdict(pPath, Data), true))
        return 1;
    tool_material M;
    std::string Error;
    size_t Used = 0;
    // Used is trusted only after a whole read. A 120-byte file with a 100-byte record gives a tail
    // of 20 bytes; if the read stops early, the tail starts at the end of Data and is empty, so
    // unread record bytes are not passed off as a tail.
    const bool bWhole = tool_MaterialRead(Data.data(), Data.size(), M, &Used, Error);
    // Bytes after the record are nobody's: kept as the dump's "tail" so the
    // file builds back whole.
    const std::vector<u8> Tail(Data.begin() + static_cast<long>(bWhole ? Used : Data.size()), Data.end());
    if (bJson)
    {
        // The tail key is added to the record's own JSON object only when there are such bytes,
        // and matcmd_Build accepts its absence as no tail.
        ojson J = tool_MaterialToJson(M);
        if (!Tail.empty())
            J["tail"] = tool_HexEncode(Tail);
        // The replace handler keeps strings that are not valid UTF-8 from making the dump throw.
        std::printf("%s\n", J.dump(2, ' ', false, ojson::error_handler_t::replace).c_str());
    }
    else
    {
        std::printf("%s", tool_MaterialToText(M).c_str());
        if (!Tail.empty())
            std::printf("%zu bytes after the record\n", Tail.size());
    }
    // The partial listing is already on stdout at this point; the message and the exit code tell
    // the caller that it is not the whole record.
    if (!bWhole)
    {
        std::fprintf(stderr, "dumkin-data material: %s: the listing stops: %s\n", pPath, Error.c_str());
        return 1;
    }
    return 0;
}

int matcmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("material", argc, argv, matcmd_Verdict);
}

int matcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("material", "build");
    ojson Json;
    if (!tool_ReadJsonFile("material", argv[0], Json))
        return 1;
    tool_material M;
    std::string Error;
    std::vector<u8> Tail;
    if (!tool_MaterialFromJson(Json, M, Error) ||
        (Json.contains("tail") &&
         (!Json["tail"].is_string() || !tool_HexDecode(Json["tail"].get<std::string>(), Tail) ||
          (Error = "\"tail\" must be hex digits", false))))
    {
        std::fprintf(stderr, "dumkin-data material: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    std::vector<u8> Out;
    // The record has to go into Out first, since the tail is appended at whatever length the
    // record turned out to have.
    tool_MaterialWrite(M, Out);
    // Puts the bytes back directly behind the record, where the dump found them. An empty Tail
    // adds nothing.
    Out.insert(Out.end(), Tail.begin(), Tail.end());
    return tool_WriteBytes(argv[1], Out) ? 0 : 1;
}

// The level's occluder file as the occluder manager loads it (it skips, and
// says so, polygons of fewer than 3 or more than 8 vertices).
tool_verdict occcmd_Verdict(const char* pPath, const std::vector<u8>& Bytes)
{
    // The manager is a global. Clearing it first keeps earlier occluders out of the verdict, and
    // clearing it afterwards keeps this file's occluders from staying loaded. The result must be
    // stored before the second call.
    return tool_GameVerdict([&] {
        g_OccluderMgr.Clear();
        const bool bOk = g_OccluderMgr.LoadFromMemory(Bytes.data(), Bytes.size(), pPath) != FALSE;
        g_OccluderMgr.Clear();
        return bOk;
    });
}

// Follows the same path as matcmd_Dump, except that the trailing bytes come back inside the
// structure, as O.Tail, and need no separate count of bytes used.
int occcmd_Dump(int argc, char** argv)
{
    bool bJson, bRaw;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, &bRaw, pPath))
        return tool_Usage("occluders", "dump");
    std::vector<u8> Data;
    if (!tool_ReadInput("occluders", pPath, Data))
        return 1;
    // The short circuit leaves the occluder manager alone under --raw, so its remarks on skipped
    // polygons belong to the run without the flag.
    if (!bRaw && !tool_DumpVerdict("occluders", pPath, occcmd_Verdict(pPath, Data), true))
        return 1;
    tool_occluders O;
    std::string Error;
    const bool bWhole = tool_OccludersRead(Data.data(), Data.size(), O, Error);
    if (bJson)
        std::printf("%s\n", tool_OccludersToJson(O).dump(2).c_str());
    else
    {
        std::printf("%zu occluders\n", O.Polygons.size());
        for (size_t i = 0; i < O.Polygons.size(); i++)
        {
            // A polygon is a flat list of x, y, z values, so 12 floats are reported as 4 vertices.
            const std::vector<f32>& P = O.Polygons[i];
            std::printf("occluder %zu: %zu vertices\n", i, P.size() / 3);
            // The bound asks for a full triple before reading P[v + 2], so it also holds for an
            // empty polygon. With 13 floats the loop ends at v = 12, since 14 is not below 13.
            for (size_t v = 0; v + 2 < P.size(); v += 3)
                std::printf("  %g %g %g\n", P[v], P[v + 1], P[v + 2]);
        }
        if (!O.Tail.empty())
            std::printf("%zu bytes after the last occluder\n", O.Tail.size());
    }
    // A file that stops early still has its complete part listed above, but the command ends with
    // exit code 1.
    if (!bWhole)
    {
        std::fprintf(stderr, "dumkin-data occluders: %s: the listing stops: %s\n", pPath, Error.c_str());
        return 1;
    }
    return 0;
}

int occcmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("occluders", argc, argv, occcmd_Verdict);
}

int occcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("occluders", "build");
    ojson Json;
    if (!tool_ReadJsonFile("occluders", argv[0], Json))
        return 1;
    tool_occluders O;
    std::string Error;
    // Nothing is opened for writing until the whole JSON has been converted, so a bad input file
    // cannot damage an existing OUT.
    if (!tool_OccludersFromJson(Json, O, Error))
    {
        std::fprintf(stderr, "dumkin-data occluders: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    // The writer's success flag is turned into an exit code: true becomes 0.
    return tool_WriteBytes(argv[1], tool_OccludersWrite(O)) ? 0 : 1;
}

// Each handler receives only the words after the group and the verb, which is why the check and
// build handlers count just their own operands.
tool_command s_MaterialDump("material", "dump", "[--json] [--raw] FILE",
                            "prints a stored material record the game's reader accepts (--raw: whatever it holds)",
                            matcmd_Dump);
tool_command s_MaterialCheck("material", "check", "FILE", "prints the game's verdict on a stored material record",
                             matcmd_Check);
tool_command s_MaterialBuild("material", "build", "IN.json OUT", "writes a stored material record from its JSON form",
                             matcmd_Build);
// The occluder commands form a group of their own, so the group name in these entries must match
// the one their handlers pass to tool_Usage.
tool_command s_OccludersDump("occluders", "dump", "[--json] [--raw] FILE",
                             "prints the occluder polygons of a .occdat file the game's reader accepts, with each "
                             "polygon it skips (--raw: whatever it holds)",
                             occcmd_Dump);
tool_command s_OccludersCheck("occluders", "check", "FILE", "prints the game's verdict on a .occdat file",
                              occcmd_Check);
tool_command s_OccludersBuild("occluders", "build", "IN.json OUT", "writes a .occdat file from its JSON form",
                              occcmd_Build);
} // namespace
