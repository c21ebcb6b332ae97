// Argument and input helpers shared by the dumkin-data command groups.
#include "tool_args.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tool_log.h"

bool tool_FlagThenFile(int argc, char** argv, const char* Flag, bool& bFlag)
{
    bFlag = argc == 2 && !std::strcmp(argv[0], Flag);
    return argc == (bFlag ? 2 : 1);
}

bool tool_CheckInput(const char* pGroup, const char* pPath)
{
    std::string Why;
    if (!tool_InputFileProblem(pPath, Why))
        return true;
    std::fprintf(stderr, "dumkin-data %s: '%s' %s\n", pGroup, pPath, Why.c_str());
    return false;
}

bool tool_ReadJsonFile(const char* pPath, nlohmann::ordered_json& Json)
{
    std::string Why;
    if (tool_InputFileProblem(pPath, Why))
    {
        std::fprintf(stderr, "dumkin-data: '%s' %s\n", pPath, Why.c_str());
        return false;
    }
    std::ifstream In(pPath, std::ios::binary);
    if (!In)
    {
        std::fprintf(stderr, "dumkin-data: cannot open %s\n", pPath);
        return false;
    }
    Json = nlohmann::ordered_json::parse(In, nullptr, false);
    if (Json.is_discarded())
    {
        std::fprintf(stderr, "dumkin-data: %s is not valid JSON\n", pPath);
        return false;
    }
    return true;
}

bool tool_ReadBytes(const char* pPath, std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(pPath, "rb");
    if (!f)
    {
        std::fprintf(stderr, "dumkin-data: cannot open %s\n", pPath);
        return false;
    }
    uint8_t Buf[65536];
    size_t n;
    while ((n = std::fread(Buf, 1, sizeof(Buf), f)) > 0)
        Bytes.insert(Bytes.end(), Buf, Buf + n);
    std::fclose(f);
    return true;
}

bool tool_WriteBytes(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(pPath, "wb");
    bool bOk = f && std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    if (f && std::fclose(f) != 0)
        bOk = false;
    if (!bOk)
    {
        std::fprintf(stderr, "dumkin-data: cannot write %s\n", pPath);
        return false;
    }
    return true;
}
