// dumkin-data fields: binary field files.
#include <cstdio>
#include <cstring>

#include "q_file.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_fields.h"

namespace
{
// Replaces pName with exactly these bytes and returns true only when every byte was written and
// the flush succeeded. Opening with "wb" empties an existing file first, and a failed write leaves
// the partial file in place.
bool fields_WriteFile(const char* pName, const std::vector<u8>& Bytes)
{
    Q_FILE* pFile = q_fopen(pName, "wb");
    if (!pFile)
        return false;
    s32 Size = static_cast<s32>(Bytes.size());
    // An empty vector skips q_fwrite and counts as success, leaving a file of zero bytes. The item
    // size of 1 makes the returned item count a byte count, so it compares directly with Size.
    bool bOk = Size == 0 || q_fwrite(Bytes.data(), 1, Size, pFile) == Size;
    // The flush stands left of the && so that it runs even after a failed write. Errors held back
    // by buffering show up here; the result of the close is not looked at.
    bOk = q_fflush(pFile) == 0 && bOk;
    q_fclose(pFile);
    return bOk;
}

int fields_Dump(int argc, char** argv)
{
    // [--json] [--raw] FILE, flags in any order.
    bool bJson = false, bRaw = false;
    // The bound leaves out the last word, which is taken as FILE: with "--json --raw a.bin", argc
    // is 3 and only words 0 and 1 are tested as flags. A flag given twice fails its !bJson or
    // !bRaw test and ends in the usage message.
    for (int i = 0; i + 1 < argc; i++)
    {
        if (!std::strcmp(argv[i], "--json") && !bJson)
            bJson = true;
        else if (!std::strcmp(argv[i], "--raw") && !bRaw)
            bRaw = true;
        else
            return tool_Usage("fields", "dump");
    }
    // The argc test must come first, or argv[argc - 1] would read before the array. The dash test
    // catches a call such as "dump --json" with no file.
    if (argc < 1 || argv[argc - 1][0] == '-')
        return tool_Usage("fields", "dump");
    const char* pFile = argv[argc - 1];
    std::vector<u8> Bytes;
    if (!tool_ReadInput("fields", pFile, Bytes))
        return 1;
    // What the game would make of the file comes first: a listing of a file
    // that a level load refuses would pass for a good one.
    std::string Reason;
    if (!bRaw && !tool_FieldsCheck(Bytes, Reason))
    {
        std::fprintf(stderr, "dumkin-data fields: %s: the game's reader refuses it: %s (--raw shows what it can)\n",
                     pFile, Reason.c_str());
        return 1;
    }
    tool_fields_file File;
    std::string Error;
    if (!tool_FieldsParse(Bytes.data(), Bytes.size(), File, Error))
    {
        std::fprintf(stderr, "dumkin-data fields: %s: %s\n", pFile, Error.c_str());
        return 1;
    }
    if (bJson)
        std::printf("%s\n",
                    tool_FieldsToJson(File).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    else
        std::fputs(tool_FieldsToText(File).c_str(), stdout);
    return 0;
}

int fields_Check(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("fields", "check");
    std::vector<u8> Bytes;
    if (!tool_ReadInput("fields", argv[0], Bytes))
        return 1;
    std::string Reason;
    // Both verdicts go to stdout, since the verdict is this command's output; only the exit code
    // separates them for scripts.
    if (!tool_FieldsCheck(Bytes, Reason))
    {
        std::printf("%s: the game's reader refuses it: %s\n", argv[0], Reason.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it\n", argv[0]);
    return 0;
}

int fields_Build(int argc, char** argv)
{
    // The flag counts only as the third word. Any other third word leaves bSwapped false, so the
    // next test compares 3 with 2 and prints the usage.
    bool bSwapped = argc == 3 && !std::strcmp(argv[2], "--swapped");
    if (argc != (bSwapped ? 3 : 2))
        return tool_Usage("fields", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("fields", argv[0], Json))
        return 1;
    tool_fields_file File;
    std::string Error;
    bool bOk = false;
    try
    {
        // The JSON library throws on a value of the wrong type. The catch turns that into Error
        // with bOk still false, so both kinds of failure share one message.
        bOk = tool_FieldsFromJson(Json, File, Error);
    }
    catch (const nlohmann::ordered_json::exception& e)
    {
        Error = e.what();
    }
    if (!bOk)
    {
        std::fprintf(stderr, "dumkin-data fields: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    // Either the flag or the mark in File is enough to swap; leaving out the flag does not undo
    // the mark.
    if (!fields_WriteFile(argv[1], tool_FieldsBuild(File, bSwapped || File.bSwapped)))
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

tool_command s_FieldsDump("fields", "dump", "[--json] [--raw] FILE",
                          "list every header, record and field with its value (JSON with --json); a file the game's "
                          "reader refuses is reported instead (exit 1) unless --raw is given",
                          fields_Dump);
tool_command s_FieldsCheck("fields", "check", "FILE",
                           "run the game's reader over the file: print its verdict (exit 1 when it refuses)",
                           fields_Check);
tool_command s_FieldsBuild("fields", "build", "IN.json OUT [--swapped]",
                           "write a binary field file from the JSON of 'fields dump --json' (byte-swapped with --swapped)",
                           fields_Build);
} // namespace
