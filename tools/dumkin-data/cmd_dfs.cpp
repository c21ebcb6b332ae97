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
#include "tool_args.h"
#include "tool_command.h"

namespace
{
// Options and names are sorted apart first, so --part-size may stand before, between or after NAME
// and DIR. If it is given twice, the last value counts.
int dfscmd_Pack(int argc, char** argv)
{
    s64 PartSize = 0;
    std::vector<const char*> Args;
    for (int i = 0; i < argc; i++)
    {
        // The value must follow the option. In "NAME DIR --part-size" nothing does, so the word
        // lands in Args as a third name and the count test below answers with the usage text.
        if (!std::strcmp(argv[i], "--part-size") && i + 1 < argc)
        {
            char* pEnd = nullptr;
            PartSize = std::strtoll(argv[++i], &pEnd, 10);
            // The whole word must be a number above 0. "64k" stops at the 'k' and an empty word
            // gives 0, so both are turned down.
            if (!pEnd || *pEnd || PartSize <= 0)
                return tool_Usage("dfs", "pack");
        }
        else
            Args.push_back(argv[i]);
    }
    if (Args.size() != 2)
        return tool_Usage("dfs", "pack");
    std::error_code Ec;
    // Tested before the writer is set up so that the message can tell a missing folder from a
    // plain file. The error-code overloads report failure without throwing.
    if (!std::filesystem::is_directory(Args[1], Ec))
    {
        std::fprintf(stderr, "dumkin-data dfs: '%s' %s\n", Args[1],
                     std::filesystem::exists(Args[1], Ec) ? "is a file, not a folder" : "is missing");
        return 1;
    }
    dfs_writer Writer(2048, PartSize);
    // Write runs only if every file was added, so a failed AddFolder leaves no archive behind from
    // this call. GetError serves both steps.
    if (!Writer.AddFolder(Args[1]) || !Writer.Write(Args[0]))
    {
        std::fprintf(stderr, "dumkin-data dfs: %s\n", Writer.GetError().c_str());
        return 1;
    }
    return 0;
}

// Mounts NAME (its index NAME.DFS and every part) through the engine's I/O
// manager, with the archive's folder as the device root: the verdict is the
// game's, a missing or short part named in it. The caller kills the manager.
tool_verdict dfscmd_Mount(const char* pName, const dfs_index** ppIndex)
{
    // "out/LEVEL" is split into the absolute path of "out" as device root and "LEVEL" as the name
    // to mount. Making it absolute first matters for a bare "LEVEL", whose parent path would
    // otherwise be empty.
    const std::filesystem::path Base(pName);
    std::error_code Error;
    const std::string Folder = std::filesystem::absolute(Base, Error).parent_path().string();
    const std::string Leaf = Base.filename().string();
    g_IoMgr.Init();
    g_IoMgr.SetDeviceRoot(Folder.c_str());
    *ppIndex = nullptr;
    tool_verdict V = tool_GameVerdict([&] { return g_IoFs.MountFileSystem(Leaf.c_str(), 1) != 0; });
    // The archive just mounted is the last in the list, hence count minus one. After a refusal the
    // index stays null, and callers test for that.
    if (V.bAccepted)
        *ppIndex = g_IoFs.GetArchiveIndex(g_IoFs.GetArchiveCount() - 1);
    return V;
}

// NAME's index must be there before anything is mounted (the I/O manager
// takes a missing archive for none at all).
bool dfscmd_Open(const char* pName, const dfs_index** ppIndex)
{
    const std::string Index = std::string(pName) + ".DFS";
    if (!tool_CheckInput("dfs", Index.c_str()))
        return false;
    const tool_verdict V = dfscmd_Mount(pName, ppIndex);
    if (!V.bAccepted)
    {
        std::fprintf(stderr, "dumkin-data dfs: %s: the game's reader refuses it: %s\n", pName, V.Reason.c_str());
        return false;
    }
    return true;
}

int dfscmd_List(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("dfs", "list");
    const dfs_index* pIndex = nullptr;
    // Counts as failed until the whole listing has been printed, so the refusal path needs no
    // assignment of its own.
    int Result = 1;
    if (dfscmd_Open(argv[0], &pIndex) && pIndex)
    {
        char Name[1024];
        for (s32 i = 0; i < pIndex->GetFileCount(); i++)
        {
            pIndex->GetEntryName(i, Name, sizeof(Name));
            std::printf("%s\t%d\n", Name, pIndex->GetEntry(i).Length);
        }
        Result = 0;
    }
    g_IoMgr.Kill();
    return Result;
}

int dfscmd_Check(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("dfs", "check");
    const std::string Index = std::string(argv[0]) + ".DFS";
    if (!tool_CheckInput("dfs", Index.c_str()))
        return 1;
    const dfs_index* pIndex = nullptr;
    // Mounts directly instead of through dfscmd_Open, which would print a refusal to stderr; for
    // "check" the refusal is the result and belongs on stdout.
    const tool_verdict V = dfscmd_Mount(argv[0], &pIndex);
    // The manager can go at once: the verdict is held by value, and the index pointer, which must
    // not be used after this, is not needed.
    g_IoMgr.Kill();
    if (!V.bAccepted)
    {
        std::printf("%s: the game's reader refuses it: %s\n", argv[0], V.Reason.c_str());
        return 1;
    }
    std::printf("%s: the game's reader accepts it\n", argv[0]);
    return 0;
}

// Every file of the mounted archive is read back through q_fopen.
int dfscmd_Extract(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("dfs", "extract");
    const std::filesystem::path OutDir(argv[1]);
    std::error_code Error;
    const dfs_index* pIndex = nullptr;
    int Result = dfscmd_Open(argv[0], &pIndex) && pIndex ? 0 : 1;
    char Name[1024];
    std::vector<u8> Data;
    // A non-zero Result ends the loop, so extraction stops at the first file that fails. Files
    // written before it stay on disk.
    for (s32 i = 0; pIndex && i < pIndex->GetFileCount() && !Result; i++)
    {
        pIndex->GetEntryName(i, Name, sizeof(Name));
        // Names come from the archive: each backslash part becomes a folder,
        // and a name that would leave the output folder is refused.
        std::filesystem::path Out = OutDir;
        // An empty name never enters the loop below, so it has to be refused here.
        bool bSafe = Name[0] != 0;
        // Takes the name apart at each backslash: "A\B.TXT" becomes A/B.TXT below the output
        // folder, while "A\..\B" stops at the second part. Two backslashes in a row give an empty
        // part, which is refused too.
        for (const char* p = Name; *p && bSafe;)
        {
            const char* q = std::strchr(p, '\\');
            const std::string Part(p, q ? static_cast<size_t>(q - p) : std::strlen(p));
            // '/' would smuggle in a separator that the split does not see. ':' matters on
            // Windows, where appending a part with a drive prefix replaces the path built so far.
            bSafe = !Part.empty() && Part != "." && Part != ".." && Part.find('/') == std::string::npos &&
                    Part.find(':') == std::string::npos;
            Out /= Part;
            p = q ? q + 1 : p + Part.size();
        }
        if (!bSafe)
        {
            std::fprintf(stderr, "dumkin-data dfs: %s: refused entry name '%s' (it would leave %s)\n", argv[0], Name,
                         argv[1]);
            Result = 1;
            break;
        }
        const s32 Length = pIndex->GetEntry(i).Length;
        Data.resize(static_cast<size_t>(Length));
        const tool_verdict Read = tool_GameVerdict(
            [&] {
                // The file is opened by its stored name, so the read goes through the mounted
                // archive and not through the output path.
                Q_FILE* f = q_fopen(Name, "rb");
                const bool bRead = f && q_fread(Data.data(), 1, Length, f) == Length;
                q_fclose(f);
                return bRead;
            },
            "the read comes short");
        // A failure here is not tested, because it shows up in the next step when the output file
        // cannot be opened.
        std::filesystem::create_directories(Out.parent_path(), Error);
        // The output is opened only after a complete read, so a bad entry does not truncate a file
        // that already exists. An empty entry writes 0 of 0 bytes and counts as written.
        std::FILE* o = Read.bAccepted ? std::fopen(Out.string().c_str(), "wb") : nullptr;
        const bool bWritten = o && std::fwrite(Data.data(), 1, Data.size(), o) == Data.size();
        // Buffered data may reach the disk only at the close, so a full disk can show up here even
        // though fwrite reported every byte.
        if (o && std::fclose(o) != 0)
            Result = 1;
        if (!Read.bAccepted)
            std::fprintf(stderr, "dumkin-data dfs: %s: cannot read '%s': %s\n", argv[0], Name, Read.Reason.c_str());
        else if (!bWritten)
            std::fprintf(stderr, "dumkin-data dfs: cannot write '%s'\n", Out.string().c_str());
        if (!Read.bAccepted || !bWritten)
            Result = 1;
    }
    g_IoMgr.Kill();
    return Result;
}

tool_command dfscmd_PackCommand("dfs", "pack", "NAME DIR [--part-size BYTES]",
                                "pack every file below DIR into NAME.DFS and its parts NAME.000, NAME.001, ...",
                                dfscmd_Pack);
// NAME is given without its extension; the handlers append ".DFS" themselves to find the index.
tool_command dfscmd_ListCommand("dfs", "list", "NAME", "print each file of NAME.DFS: normalised name, tab, length",
                                dfscmd_List);
tool_command dfscmd_CheckCommand("dfs", "check", "NAME",
                                 "prints the game's verdict on the archive NAME (its index and every part)",
                                 dfscmd_Check);
tool_command dfscmd_ExtractCommand("dfs", "extract", "NAME DIR",
                                   "write every file of the archive NAME below DIR (names as stored, upper case)",
                                   dfscmd_Extract);
} // namespace
