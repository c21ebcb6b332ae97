// dumkin-data dfs: pack a folder into a DFS archive, list one, extract one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "q_file.h"
#include "q_memory.h"

#include "Quendle/Bravik/IOManager/dfs_index.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "dfs_writer.h"
#include "tool_command.h"

namespace
{
int dfscmd_Pack(int argc, char** argv)
{
    s64 PartSize = 0;
    std::vector<const char*> Args;
    for (int i = 0; i < argc; i++)
    {
        if (!std::strcmp(argv[i], "--part-size") && i + 1 < argc)
        {
            char* pEnd = nullptr;
            PartSize = std::strtoll(argv[++i], &pEnd, 10);
            if (!pEnd || *pEnd || PartSize <= 0)
                return tool_Usage("dfs", "pack");
        }
        else
            Args.push_back(argv[i]);
    }
    if (Args.size() != 2)
        return tool_Usage("dfs", "pack");
    dfs_writer Writer(2048, PartSize);
    if (!Writer.AddFolder(Args[1]) || !Writer.Write(Args[0]))
    {
        std::fprintf(stderr, "dumkin-data dfs pack: %s\n", Writer.GetError().c_str());
        return 1;
    }
    return 0;
}

// Reads NAME.DFS with the engine's index checks.
bool dfscmd_LoadIndex(const char* pName, dfs_index& Index)
{
    const std::string Path = std::string(pName) + ".DFS";
    std::FILE* f = std::fopen(Path.c_str(), "rb");
    if (!f)
    {
        std::fprintf(stderr, "dumkin-data dfs: cannot open '%s'\n", Path.c_str());
        return false;
    }
    std::vector<u8> Bytes;
    u8 Buffer[65536];
    size_t n;
    while ((n = std::fread(Buffer, 1, sizeof(Buffer), f)) > 0 && Bytes.size() < 0x7FFFFFFF)
        Bytes.insert(Bytes.end(), Buffer, Buffer + n);
    std::fclose(f);
    if (!Index.LoadCopy(Bytes.data(), static_cast<s32>(Bytes.size()), Path.c_str()))
    {
        std::fprintf(stderr, "dumkin-data dfs: '%s' is not a usable archive index\n", Path.c_str());
        return false;
    }
    return true;
}

int dfscmd_List(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("dfs", "list");
    dfs_index Index;
    if (!dfscmd_LoadIndex(argv[0], Index))
        return 1;
    char Name[1024];
    for (s32 i = 0; i < Index.GetFileCount(); i++)
    {
        Index.GetEntryName(i, Name, sizeof(Name));
        std::printf("%s\t%d\n", Name, Index.GetEntry(i).Length);
    }
    return 0;
}

// The archive is mounted through the engine's I/O manager with the archive's
// folder as device root, and every file is read back through q_fopen.
int dfscmd_Extract(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("dfs", "extract");
    const std::filesystem::path Base(argv[0]);
    const std::filesystem::path OutDir(argv[1]);
    std::error_code Error;
    const std::string Folder = std::filesystem::absolute(Base, Error).parent_path().string();
    const std::string Leaf = Base.filename().string();

    g_IoMgr.Init();
    g_IoMgr.SetDeviceRoot(Folder.c_str());
    int Result = 0;
    if (!g_IoFs.MountFileSystem(Leaf.c_str(), 1))
    {
        std::fprintf(stderr, "dumkin-data dfs extract: cannot mount '%s'\n", argv[0]);
        Result = 1;
    }
    const dfs_index* pIndex = Result ? nullptr : g_IoFs.GetArchiveIndex(g_IoFs.GetArchiveCount() - 1);
    char Name[1024];
    std::vector<u8> Data;
    for (s32 i = 0; pIndex && i < pIndex->GetFileCount() && !Result; i++)
    {
        pIndex->GetEntryName(i, Name, sizeof(Name));
        // Names come from the archive: each backslash part becomes a folder,
        // and a name that would leave the output folder is refused.
        std::filesystem::path Out = OutDir;
        bool bSafe = Name[0] != 0;
        for (const char* p = Name; *p && bSafe;)
        {
            const char* q = std::strchr(p, '\\');
            const std::string Part(p, q ? static_cast<size_t>(q - p) : std::strlen(p));
            bSafe = !Part.empty() && Part != "." && Part != ".." && Part.find('/') == std::string::npos &&
                    Part.find(':') == std::string::npos;
            Out /= Part;
            p = q ? q + 1 : p + Part.size();
        }
        if (!bSafe)
        {
            std::fprintf(stderr, "dumkin-data dfs extract: refused entry name '%s'\n", Name);
            Result = 1;
            break;
        }
        Q_FILE* f = q_fopen(Name, "rb");
        const s32 Length = pIndex->GetEntry(i).Length;
        Data.resize(static_cast<size_t>(Length));
        const bool bRead = f && q_fread(Data.data(), 1, Length, f) == Length;
        q_fclose(f);
        std::filesystem::create_directories(Out.parent_path(), Error);
        std::FILE* o = bRead ? std::fopen(Out.string().c_str(), "wb") : nullptr;
        const bool bWritten = o && std::fwrite(Data.data(), 1, Data.size(), o) == Data.size();
        if (o && std::fclose(o) != 0)
            Result = 1;
        if (!bRead || !bWritten)
        {
            std::fprintf(stderr, "dumkin-data dfs extract: cannot %s '%s'\n", bRead ? "write" : "read", Name);
            Result = 1;
        }
    }
    g_IoMgr.Kill();
    return Result;
}

tool_command dfscmd_PackCommand("dfs", "pack", "NAME DIR [--part-size BYTES]",
                                "pack every file below DIR into NAME.DFS and its parts NAME.000, NAME.001, ...",
                                dfscmd_Pack);
tool_command dfscmd_ListCommand("dfs", "list", "NAME", "print each file of NAME.DFS: normalised name, tab, length",
                                dfscmd_List);
tool_command dfscmd_ExtractCommand("dfs", "extract", "NAME DIR",
                                   "write every file of the archive NAME below DIR (names as stored, upper case)",
                                   dfscmd_Extract);
} // namespace
