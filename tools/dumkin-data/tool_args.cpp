// Argument and input helpers shared by the dumkin-data command groups.
#include "tool_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Apps/Tolvane/Settings/Settings.h"
#include "tool_command.h"
#include "tool_log.h"

bool tool_FlagThenFile(int argc, char** argv, const char* Flag, bool& bFlag)
{
    // The count is tested first, so argv[0] is not touched when there are no arguments. Two
    // arguments without Flag in front leave bFlag false, and the return below then wants a count
    // of 1 and refuses them.
    bFlag = argc == 2 && !std::strcmp(argv[0], Flag);
    return argc == (bFlag ? 2 : 1);
}

bool tool_CheckInput(const char* pGroup, const char* pPath)
{
    std::string Why;
    // True here means there is a problem, with Why saying which, so the sense is the reverse of
    // this function's own result.
    if (!tool_InputFileProblem(pPath, Why))
        return true;
    std::fprintf(stderr, "dumkin-data %s: '%s' %s\n", pGroup, pPath, Why.c_str());
    return false;
}

bool tool_ReadJsonFile(const char* pGroup, const char* pPath, nlohmann::ordered_json& Json)
{
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput(pGroup, pPath, Bytes))
        return false;
    // The last argument turns exceptions off: a syntax error gives a discarded value instead of a
    // throw, so Json is overwritten even when the function fails.
    Json = nlohmann::ordered_json::parse(Bytes.begin(), Bytes.end(), nullptr, false);
    if (Json.is_discarded())
    {
        std::fprintf(stderr, "dumkin-data %s: %s is not valid JSON\n", pGroup, pPath);
        return false;
    }
    return true;
}

bool tool_WriteBytes(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(pPath, "wb");
    bool bOk = f && std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write. Opening with "wb" has already emptied an existing file, so a failure does not keep
    // its old contents.
    if (f && std::fclose(f) != 0)
        bOk = false;
    if (!bOk)
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", pPath);
        return false;
    }
    return true;
}

bool tool_DumpArgs(int argc, char** argv, bool* pJson, bool* pRaw, const char*& pFile)
{
    pFile = nullptr;
    if (pJson)
        *pJson = false;
    if (pRaw)
        *pRaw = false;
    for (int i = 0; i < argc; i++)
    {
        // A null pFlag means no flag, or one the command does not offer. That and a repeated flag
        // both fall through to the file test, where the leading '-' refuses them: in "--raw --raw
        // FILE" the second finds *pRaw already true and ends in the false return. A second file
        // name fails because pFile is set.
        bool* pFlag = !std::strcmp(argv[i], "--json") ? pJson : !std::strcmp(argv[i], "--raw") ? pRaw : nullptr;
        if (pFlag && !*pFlag)
            *pFlag = true;
        else if (!pFile && argv[i][0] != '-')
            pFile = argv[i];
        else
            return false;
    }
    return pFile != nullptr;
}

bool tool_ReadInput(const char* pGroup, const char* pPath, std::vector<uint8_t>& Bytes)
{
    std::string Why;
    if (tool_ReadFileBytes(pPath, Bytes, Why))
        return true;
    std::fprintf(stderr, "dumkin-data %s: '%s' %s\n", pGroup, pPath, Why.c_str());
    return false;
}

bool tool_DumpVerdict(const char* pGroup, const char* pPath, const tool_verdict& V, bool bRawOffered)
{
    // A refusal returns before the warnings are printed, so V.Warnings is shown only for an
    // accepted file.
    if (!V.bAccepted)
    {
        std::fprintf(stderr, "dumkin-data %s: %s: the game's reader refuses it: %s%s\n", pGroup, pPath,
                     V.Reason.c_str(), bRawOffered ? " (--raw shows what it can)" : "");
        return false;
    }
    for (const std::string& W : V.Warnings)
        std::fprintf(stderr, "dumkin-data %s: %s: the game's reader warns: %s\n", pGroup, pPath, W.c_str());
    return true;
}

int tool_CheckCommand(const char* pGroup, int argc, char** argv, tool_verdict_fn Verdict)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage(pGroup, "check");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput(pGroup, argv[0], Bytes))
        return 1;
    const tool_verdict V = Verdict(argv[0], Bytes);
    if (!V.bAccepted)
    {
        std::printf("%s: the game's reader refuses it: %s\n", argv[0], V.Reason.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it\n", argv[0]);
    for (const std::string& W : V.Warnings)
        std::printf("%s: the game's reader warns: %s\n", argv[0], W.c_str());
    // Warnings leave the exit status at 0; only a refusal or an unreadable file gives 1.
    return 0;
}

std::string tool_GameDataRoot(const char* pGiven, std::string& NoData)
{
    // The game's own rule, and a folder given taken as the game takes the
    // one its "/data" switch names.
    const std::string Root = pGiven ? settings_ResolveDataRoot(pGiven)
                                    : settings_ChooseDataRoot(std::getenv(SETTINGS_DATA_ROOT_VARIABLE));
    // Cleared before the early return, so an empty root always comes with an empty NoData.
    NoData.clear();
    if (Root.empty())
        return std::string();
    // The game's own check of its data root, in its words.
    std::vector<char> Why(Root.size() + 1024);
    // The root is returned even when this check fails, so callers must look at NoData as well as
    // at the result.
    if (!settings_HoldsGameData(Root.c_str(), Why.data(), static_cast<s32>(Why.size())))
        NoData = Why.data();
    return Root;
}
