// dumkin-data credits: the credits table "credits.bin", a string table whose
// keys are the line numbers "0" to "n-1".
//   build IN.txt OUT.bin  one line of UTF-8 text per credits line (a blank
//                         line stays a blank line; CR LF line ends are taken)
//   dump FILE.bin         the lines in order
//   check FILE.bin        the game's reader, then the keys: every line number
//                         once, no other key; one line per problem, exit 1
// dumkin-data links: the closing screen's "OutroLinks.txt" through the game's
// reader: "check" its verdict (each link it refuses, as a warning), "dump" the
// address each of the seven links opens.
#include <cstdio>
#include <string>
#include <vector>

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_credits.h"
#include "tool_strings.h"

namespace
{
int credits_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("credits", "build");
    std::vector<tool_string_entry> Entries;
    std::string Error;
    if (!tool_CreditsFromText(argv[0], Entries, Error) || !tool_StringsWrite(argv[1], Entries, Error))
    {
        std::fprintf(stderr, "dumkin-data credits: %s\n", Error.c_str());
        return 1;
    }
    std::printf("dumkin-data credits: wrote %s (%zu lines)\n", argv[1], Entries.size());
    return 0;
}

// Reads the table through the game's reader; false (with a line) when it refuses it.
bool credits_Load(const char* pPath, string_table& Table)
{
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("credits", pPath, Bytes))
        return false;
    if (!Table.LoadMemory("credits", Bytes.data(), static_cast<s32>(Bytes.size()), pPath))
    {
        std::fprintf(stderr, "dumkin-data credits: %s: the game's string-table reader refuses it\n", pPath);
        return false;
    }
    return true;
}

int credits_Dump(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("credits", "dump");
    string_table Table;
    if (!credits_Load(argv[0], Table))
        return 1;
    for (s32 Line = 0; Line < Table.GetCount(); Line++)
    {
        const qwchar* pText = Table.FindText(std::to_string(Line).c_str());
        std::printf("%4d  %s\n", int(Line), pText ? tool_Utf16ToUtf8(std::u16string(pText)).c_str() : "(missing)");
    }
    return 0;
}

int credits_Check(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("credits", "check");
    string_table Table;
    if (!credits_Load(argv[0], Table))
        return 1;
    const bool bWhole = credits_CheckTable(
        Table, [](void* pPath, const char* pLine) { std::printf("%s: %s\n", static_cast<const char*>(pPath), pLine); },
        argv[0]);
    if (bWhole)
        std::printf("%s: %d lines, keys 0 to %d\n", argv[0], int(Table.GetCount()), int(Table.GetCount() - 1));
    return bWhole ? 0 : 1;
}

// The closing screen's links as the game reads them.
tool_verdict links_Verdict(const char* pPath, char (*pAddresses)[OUTRO_ADDRESS_MAX])
{
    return tool_GameVerdict([&] { return outro_ReadLinks(pPath, pAddresses); }, "it holds no section \"Links\"");
}

int links_Check(int argc, char** argv)
{
    return tool_CheckCommand("links", argc, argv, [](const char* pPath, const std::vector<uint8_t>&) {
        char Addresses[OUTRO_ADDRESSES][OUTRO_ADDRESS_MAX];
        return links_Verdict(pPath, Addresses);
    });
}

int links_Dump(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("links", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("links", argv[0], Bytes))
        return 1;
    char Addresses[OUTRO_ADDRESSES][OUTRO_ADDRESS_MAX];
    if (!tool_DumpVerdict("links", argv[0], links_Verdict(argv[0], Addresses), false))
        return 1;
    for (s32 i = 0; i < OUTRO_ADDRESSES; i++)
        std::printf("link %d: %s\n", int(i), Addresses[i][0] ? Addresses[i] : "(opens nothing)");
    return 0;
}

tool_command s_LinksCheck("links", "check", "OutroLinks.txt",
                          "prints the game's verdict on the closing screen's links (each link it refuses)",
                          links_Check);
tool_command s_LinksDump("links", "dump", "OutroLinks.txt", "lists the address each closing-screen link opens",
                         links_Dump);
tool_command s_CreditsBuild("credits", "build", "IN.txt OUT.bin",
                            "write the credits table: one line of the text file per credits line", credits_Build);
tool_command s_CreditsDump("credits", "dump", "FILE.bin", "list the credits lines in order", credits_Dump);
tool_command s_CreditsCheck("credits", "check", "FILE.bin",
                            "check that the keys are the line numbers 0 to n-1, each once", credits_Check);
} // namespace
