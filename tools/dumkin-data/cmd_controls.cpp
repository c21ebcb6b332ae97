// dumkin-data controls: control-map settings files ("WembleControlSetup3.bin"),
// "dump", "check" and "build". The game's control-map reader judges every file.
#include <cstdio>
#include <cstring>

#include "Support/Characters/Wemble/ControlMap.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_controls.h"
#include "tool_fields.h"

namespace
{
// The game's control-map file ("WembleControlSetup3.bin").
const char* const s_ControlsNames[] = {CONTROL_MAP_FILE_NAME, nullptr};
// The name list handed over here ends with a null pointer, so any further file name has to go in
// front of that entry.
tool_game_file s_ControlsFiles("controls", s_ControlsNames);

// Shared by "check" and "dump", so both judge a file by the same rule. The boolean that ReadImage
// returns inside the lambda is what becomes the verdict.
tool_verdict controls_Verdict(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    return tool_GameVerdict([&] {
        // A new map for each call, set to its defaults before the read, so nothing from an earlier
        // file can influence this verdict.
        control_map Map;
        Map.SetDefaults();
        return Map.ReadImage(Bytes.data(), static_cast<s32>(Bytes.size()), pPath);
    });
}

int controls_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("controls", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("controls", argv[0], Json))
        return 1;
    std::vector<std::int32_t> Ids;
    std::string Error;
    std::vector<std::uint8_t> Image, Tail;
    if (!tool_ControlsFromJson(Json, Ids, Error) ||
        (Json.contains("tail") && (!Json["tail"].is_string() || !tool_HexDecode(Json["tail"].get<std::string>(), Tail) ||
                                   (Error = "\"tail\" must be hex digits", false))))
    {
        std::fprintf(stderr, "dumkin-data controls: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    tool_ControlsBuild(Ids, Image);
    // The tail goes behind the ids byte for byte, which restores what "dump --json" stored under
    // "tail". Without that key the vector is empty and nothing is appended.
    Image.insert(Image.end(), Tail.begin(), Tail.end());
    return tool_WriteBytes(argv[1], Image) ? 0 : 1;
}

int controls_Dump(int argc, char** argv)
{
    bool bJson, bRaw;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, &bRaw, pPath))
        return tool_Usage("controls", "dump");
    std::vector<std::uint8_t> Image;
    if (!tool_ReadInput("controls", pPath, Image))
        return 1;
    // With --raw the verdict is skipped altogether, so a file the game refuses can still be
    // listed. Everything below therefore has to cope with short files and odd counts.
    if (!bRaw && !tool_DumpVerdict("controls", pPath, controls_Verdict(pPath, Image), true))
        return 1;
    // The count, the ids it counts (as many as the file holds), the rest.
    std::vector<std::int32_t> Ids;
    size_t At = 4;
    // Little-endian: bytes 05 00 00 00 give 5. The top byte is widened to unsigned first, because
    // shifting a value of 0x80 or more by 24 would not fit a signed int. Under four bytes the
    // count is 0.
    const std::int32_t Count = Image.size() >= 4 ? static_cast<std::int32_t>(Image[0] | Image[1] << 8 | Image[2] << 16 |
                                                                              static_cast<std::uint32_t>(Image[3]) << 24)
                                                 : 0;
    // Stops at the count or at the last whole id, whichever comes first. With a count of 3 in a
    // 14-byte file, ids are read at 4 and 8; a third would need 16 bytes, so two ids and a
    // two-byte tail result.
    for (std::int32_t i = 0; i < Count && At + 4 <= Image.size(); i++, At += 4)
        Ids.push_back(static_cast<std::int32_t>(Image[At] | Image[At + 1] << 8 | Image[At + 2] << 16 |
                                                static_cast<std::uint32_t>(Image[At + 3]) << 24));
    // In a file shorter than four bytes At still stands at 4, past the end; the minimum keeps the
    // iterator in range and gives an empty tail.
    const std::vector<std::uint8_t> Tail(Image.begin() + static_cast<long>(std::min(At, Image.size())), Image.end());
    if (bJson)
    {
        nlohmann::ordered_json J = tool_ControlsToJson(Ids);
        if (!Tail.empty())
            J["tail"] = tool_HexEncode(Tail);
        std::printf("%s\n", J.dump(2).c_str());
    }
    else
    {
        std::printf("%zu slots\n", Ids.size());
        for (size_t i = 0; i < Ids.size(); i++)
            std::printf("%5zu  %d\n", i, Ids[i]);
        if (!Tail.empty())
            std::printf("%zu bytes after the slots\n", Tail.size());
    }
    // The listing has already been printed at this point; only the exit code and stderr tell of
    // the shortfall. A negative count runs the loop zero times, turns into a huge size_t here and
    // so is reported as well.
    if (Image.size() < 4 || static_cast<size_t>(Count) != Ids.size())
    {
        std::fprintf(stderr, "dumkin-data controls: %s: the listing stops: the file holds %zu of %d ids\n", pPath,
                     Ids.size(), Count);
        return 1;
    }
    return 0;
}

int controls_Check(int argc, char** argv)
{
    return tool_CheckCommand("controls", argc, argv, controls_Verdict);
}

tool_command s_ControlsBuild("controls", "build", "IN.json OUT.bin",
                             "write a control-map settings file from JSON slot ids", controls_Build);
tool_command s_ControlsDump("controls", "dump", "[--json] [--raw] FILE.bin",
                            "list every slot's input id of a file the game's reader accepts (JSON with --json)",
                            controls_Dump);
tool_command s_ControlsCheck("controls", "check", "FILE.bin", "prints the game's verdict on a control-map file",
                             controls_Check);
} // namespace
