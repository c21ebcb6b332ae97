// dumkin-data strings: string table files (.bin), "dump", "check" and
// "build". The game's string-table reader judges every file first.
#include <cstdio>

#include "Support/Base/StringMgr/StringMgr.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_fields.h"
#include "tool_strings.h"

namespace
{
// Converts string tables between the binary form and JSON, and puts binary tables before the
// game's own loader. strings_Verdict runs that loader over bytes already in memory; the check
// command hands it to the shared check routine, and dump needs its approval before it lists
// entries or slices the bytes itself. Build goes the other way, from JSON entries or from a stored
// "layout" to an image that is written in one go. The two directions meet in "layout": dump adds
// it when rebuilding the entries would not give the same bytes, and build then copies it out
// unchanged.
tool_verdict strings_Verdict(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    return tool_GameVerdict([&] {
        string_table Table;
        return Table.LoadMemory("tool", Bytes.data(), static_cast<s32>(Bytes.size()), pPath);
    });
}

// Reads four bytes, lowest first: 02 01 00 00 gives 258. Nothing here checks the range, so the
// caller must know that At + 3 lies inside B.
uint32_t strings_U32(const std::vector<uint8_t>& B, size_t At)
{
    // The top byte is cast before its shift because a byte promotes to signed int, where 0x80 and
    // above would land in the sign bit.
    return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | static_cast<uint32_t>(B[At + 3]) << 24;
}

int strings_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("strings", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("strings", argv[0], Json))
        return 1;
    std::vector<tool_string_entry> Entries;
    std::string Error;
    std::vector<uint8_t> Image;
    // A table the builder would lay out otherwise (entries out of order,
    // shared or padded texts) carries its own layout: written as given (its
    // entries are there to be read, the layout holds the same texts).
    bool bOk = Json.is_object() && Json.contains("layout");
    if (bOk)
    {
        const auto& L = Json["layout"];
        std::vector<uint8_t> Area;
        // The order of these tests matters: each member is looked up only after "contains" has
        // found it, and the text is decoded only once it is known to be a string.
        bOk = L.is_object() && L.contains("offsets") && L["offsets"].is_array() && L.contains("text_area") &&
              L["text_area"].is_string() && tool_HexDecode(L["text_area"].get<std::string>(), Area);
        if (bOk)
        {
            const uint32_t Count = static_cast<uint32_t>(L["offsets"].size());
            for (int i = 0; i < 4; i++)
                Image.push_back(static_cast<uint8_t>(Count >> (8 * i)));
            // A bad offset makes bOk false for good; the zeros pushed from then on do no harm,
            // since the image is dropped before the write. The unsigned test turns away negative
            // numbers and fractions, the limit those too wide for four bytes.
            for (const auto& O : L["offsets"])
            {
                bOk = bOk && O.is_number_unsigned() && O.get<uint64_t>() <= 0xFFFFFFFFu;
                const uint32_t v = bOk ? O.get<uint32_t>() : 0;
                for (int i = 0; i < 4; i++)
                    Image.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
            Image.insert(Image.end(), Area.begin(), Area.end());
        }
        if (!bOk)
            Error = "\"layout\" must hold \"offsets\" (numbers) and \"text_area\" (hex digits)";
    }
    else
        bOk = tool_StringsFromJson(Json, Entries, Error) && tool_StringsBuild(Entries, Image, Error);
    if (!bOk)
    {
        std::fprintf(stderr, "dumkin-data strings: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return tool_WriteBytes(argv[1], Image) ? 0 : 1;
}

int strings_Dump(int argc, char** argv)
{
    bool bJson;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, nullptr, pPath))
        return tool_Usage("strings", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("strings", pPath, Bytes))
        return 1;
    if (!tool_DumpVerdict("strings", pPath, strings_Verdict(pPath, Bytes), false))
        return 1;
    std::vector<tool_string_entry> Entries;
    std::string Error;
    if (!tool_StringsRead(pPath, Entries, Error))
    {
        std::fprintf(stderr, "dumkin-data strings: %s\n", Error.c_str());
        return 1;
    }
    if (bJson)
    {
        nlohmann::ordered_json J = tool_StringsToJson(Entries);
        // What "build" would make of the entries as JSON carries them (texts
        // it cannot carry exactly, such as unpaired surrogates, included).
        std::vector<tool_string_entry> Again;
        std::vector<uint8_t> Canonical;
        std::string Ignored;
        // Printed and parsed again so that the comparison sees the replaced characters a reader of
        // the output would see. With exceptions off, a failed parse yields a discarded value
        // instead of throwing.
        const nlohmann::ordered_json Text = nlohmann::ordered_json::parse(
            J.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), nullptr, false);
        if (!tool_StringsFromJson(Text, Again, Ignored) || !tool_StringsBuild(Again, Canonical, Ignored) ||
            Canonical != Bytes)
        {
            // The count and offsets the reader accepted, and the text area.
            const uint32_t Count = strings_U32(Bytes, 0);
            // With a count of 3 the offsets sit at bytes 4, 8 and 12, and the text area starts at
            // 16.
            nlohmann::ordered_json Offsets = nlohmann::ordered_json::array();
            for (uint32_t i = 0; i < Count; i++)
                Offsets.push_back(strings_U32(Bytes, 4 + 4 * static_cast<size_t>(i)));
            J["layout"] = {{"offsets", Offsets},
                           {"text_area", tool_HexEncode(std::vector<uint8_t>(
                                             Bytes.begin() + 4 + 4 * static_cast<long>(Count), Bytes.end()))}};
        }
        // The replace handler is needed because the library's default one throws on invalid UTF-8.
        std::printf("%s\n", J.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return 0;
    }
    std::printf("%zu entries\n", Entries.size());
    for (size_t i = 0; i < Entries.size(); i++)
    {
        const tool_string_entry& E = Entries[i];
        std::printf("%5zu  %s = \"%s\"", i, E.Key.c_str(), tool_Utf16ToUtf8(E.Text).c_str());
        if (!E.Alt.empty())
            std::printf("  alt \"%s\"", tool_Utf16ToUtf8(E.Alt).c_str());
        std::printf("\n");
    }
    return 0;
}

int strings_Check(int argc, char** argv)
{
    return tool_CheckCommand("strings", argc, argv, strings_Verdict);
}

tool_command s_StringsBuild("strings", "build", "IN.json OUT.bin",
                            "write a string table from JSON entries (keys upper-cased and sorted)", strings_Build);
tool_command s_StringsDump("strings", "dump", "[--json] FILE.bin",
                           "list every entry's index, key, text and alternative text of a table the game's reader "
                           "accepts (JSON with --json)",
                           strings_Dump);
tool_command s_StringsCheck("strings", "check", "FILE.bin", "prints the game's verdict on a string table",
                            strings_Check);
} // namespace
