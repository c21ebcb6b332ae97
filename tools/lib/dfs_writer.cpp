#include "dfs_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "Quendle/Bravik/IOManager/dfs_index.h"

// Index layout (little-endian), as the engine reads it:
//   0 "DFSI" tag (not read by the engine)   4 version 1      8 sector size
//  12 data stream bytes (not read)          16 file count   20 part count
//  24 string table bytes (not read)         28/32/36 part, file and string
//  table offsets. Then the part table (end of each part in the data stream),
//  the file table (24-byte entries: Piece1, Piece2, Piece0, Piece3 string
//  offsets, stream offset, length) and the string table. A name is split
//  into folder (Piece0, with its trailing '\'), base name (Piece1) and
//  extension with its dot (Piece2); Piece3 is empty. Equal pieces share one
//  string. Entries are sorted by name; each file starts at a multiple of the
//  sector size inside its part, and an empty file at its part's first byte.

namespace
{
void dfsw_Put32(std::vector<u8>& Out, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        Out.push_back(static_cast<u8>(v >> (8 * i)));
}

void dfsw_Set32(std::vector<u8>& Out, size_t At, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        Out[At + static_cast<size_t>(i)] = static_cast<u8>(v >> (8 * i));
}
} // namespace

dfs_writer::dfs_writer(s32 SectorSize, s64 PartSize)
    : m_SectorSize(SectorSize > 0 ? SectorSize : 2048), m_PartSize(PartSize > 0 ? PartSize : 0)
{
}

bool dfs_writer::Fail(const std::string& Text)
{
    m_Error = Text;
    return false;
}

bool dfs_writer::Add(const char* pName, file&& f)
{
    char Normal[256];
    if (dfs_NormalizeName(Normal, sizeof(Normal), pName) <= 0)
        return Fail(std::string("bad file name '") + (pName ? pName : "") + "'");
    f.Name = Normal;
    for (const file& Other : m_Files)
        if (Other.Name == f.Name)
            return Fail("two files named '" + f.Name + "'");
    if (f.Length < 0 || f.Length > 0x7FFFFFFF)
        return Fail("'" + f.Name + "' is larger than 2 GB");
    m_Files.push_back(std::move(f));
    return true;
}

bool dfs_writer::AddFile(const char* pName, const void* pData, s32 Length)
{
    file f;
    if (Length > 0)
        f.Data.assign(static_cast<const u8*>(pData), static_cast<const u8*>(pData) + Length);
    f.Length = Length;
    return Add(pName, std::move(f));
}

bool dfs_writer::AddFileFromDisk(const char* pName, const std::string& Path)
{
    std::error_code Error;
    const auto Size = std::filesystem::file_size(Path, Error);
    if (Error)
        return Fail("cannot read '" + Path + "'");
    file f;
    f.SourcePath = Path;
    f.Length = static_cast<s64>(Size);
    return Add(pName, std::move(f));
}

bool dfs_writer::AddFolder(const std::string& Folder)
{
    std::error_code Error;
    std::vector<std::filesystem::path> Paths;
    for (auto It = std::filesystem::recursive_directory_iterator(Folder, Error);
         !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
        if (It->is_regular_file(Error))
            Paths.push_back(It->path());
    if (Error)
        return Fail("cannot list '" + Folder + "'");
    std::sort(Paths.begin(), Paths.end());
    for (const auto& p : Paths)
    {
        std::string Name = std::filesystem::relative(p, Folder, Error).generic_string();
        if (Error)
            return Fail("cannot name '" + p.string() + "'");
        std::replace(Name.begin(), Name.end(), '/', '\\');
        if (!AddFileFromDisk(Name.c_str(), p.string()))
            return false;
    }
    return true;
}

bool dfs_writer::Write(const std::string& BasePath)
{
    std::vector<file*> Order;
    for (file& f : m_Files)
        Order.push_back(&f);
    std::sort(Order.begin(), Order.end(), [](const file* a, const file* b) { return a->Name < b->Name; });

    // Place the files: stream offsets and part ends.
    std::vector<u32> PartEnds;
    std::vector<u64> Offsets;
    std::vector<s32> PartOf;
    u64 PartStart = 0, PartUsed = 0;
    for (const file* f : Order)
    {
        // An empty file takes no bytes; it points at the first byte of the
        // part it is listed in, which every reader's part lookup finds (the
        // end of the data is inside no part).
        if (f->Length == 0)
        {
            Offsets.push_back(PartStart);
            PartOf.push_back(static_cast<s32>(PartEnds.size()));
            continue;
        }
        u64 At = (PartUsed + static_cast<u64>(m_SectorSize) - 1) / static_cast<u64>(m_SectorSize) *
                 static_cast<u64>(m_SectorSize);
        if (m_PartSize > 0 && PartUsed > 0 && At + static_cast<u64>(f->Length) > static_cast<u64>(m_PartSize))
        {
            PartEnds.push_back(static_cast<u32>(PartStart + PartUsed));
            PartStart += PartUsed;
            PartUsed = 0;
            At = 0;
        }
        Offsets.push_back(PartStart + At);
        PartOf.push_back(static_cast<s32>(PartEnds.size()));
        PartUsed = At + static_cast<u64>(f->Length);
        if (PartStart + PartUsed > 0xFFFFFFFFull)
            return Fail("the archive holds more than 4 GB");
    }
    if (!Order.empty())
    {
        // Only empty files: one padding byte gives their offset a part.
        if (PartStart + PartUsed == 0)
            PartUsed = 1;
        PartEnds.push_back(static_cast<u32>(PartStart + PartUsed));
    }

    // Strings, shared.
    std::vector<u8> Strings;
    std::map<std::string, u32> StringAt;
    auto AddString = [&](const std::string& s) {
        auto It = StringAt.find(s);
        if (It != StringAt.end())
            return It->second;
        const u32 At = static_cast<u32>(Strings.size());
        Strings.insert(Strings.end(), s.begin(), s.end());
        Strings.push_back(0);
        StringAt.emplace(s, At);
        return At;
    };
    AddString("");

    const u32 PartTable = 40;
    const u32 FileTable = PartTable + 4u * static_cast<u32>(PartEnds.size());
    const u32 StringTable = FileTable + 24u * static_cast<u32>(Order.size());
    std::vector<u8> Index;
    const char Tag[4] = {'D', 'F', 'S', 'I'};
    Index.insert(Index.end(), Tag, Tag + 4);
    dfsw_Put32(Index, 1);
    dfsw_Put32(Index, static_cast<u32>(m_SectorSize));
    dfsw_Put32(Index, PartEnds.empty() ? 0 : PartEnds.back());
    dfsw_Put32(Index, static_cast<u32>(Order.size()));
    dfsw_Put32(Index, static_cast<u32>(PartEnds.size()));
    dfsw_Put32(Index, 0); // string table bytes, set below
    dfsw_Put32(Index, PartTable);
    dfsw_Put32(Index, FileTable);
    dfsw_Put32(Index, StringTable);
    for (u32 End : PartEnds)
        dfsw_Put32(Index, End);
    for (size_t i = 0; i < Order.size(); i++)
    {
        const std::string& Name = Order[i]->Name;
        const size_t Slash = Name.rfind('\\');
        const std::string Folder = Slash == std::string::npos ? "" : Name.substr(0, Slash + 1);
        const std::string Leaf = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
        const size_t Dot = Leaf.rfind('.');
        const std::string Base = Dot == std::string::npos ? Leaf : Leaf.substr(0, Dot);
        const std::string Ext = Dot == std::string::npos ? "" : Leaf.substr(Dot);
        dfsw_Put32(Index, AddString(Base));
        dfsw_Put32(Index, AddString(Ext));
        dfsw_Put32(Index, AddString(Folder));
        dfsw_Put32(Index, AddString(""));
        dfsw_Put32(Index, static_cast<u32>(Offsets[i]));
        dfsw_Put32(Index, static_cast<u32>(Order[i]->Length));
    }
    dfsw_Set32(Index, 24, static_cast<u32>(Strings.size()));
    Index.insert(Index.end(), Strings.begin(), Strings.end());

    const std::string IndexPath = BasePath + ".DFS";
    std::FILE* f = std::fopen(IndexPath.c_str(), "wb");
    if (!f)
        return Fail("cannot create '" + IndexPath + "'");
    const bool bIndexOk = std::fwrite(Index.data(), 1, Index.size(), f) == Index.size();
    if (std::fclose(f) != 0 || !bIndexOk)
        return Fail("cannot write '" + IndexPath + "'");

    // The parts, file by file with zero padding up to each file's start.
    std::vector<u8> Copy(1 << 20);
    size_t Next = 0;
    for (size_t Part = 0; Part < PartEnds.size(); Part++)
    {
        char Suffix[16];
        std::snprintf(Suffix, sizeof(Suffix), ".%03d", static_cast<int>(Part));
        const std::string PartPath = BasePath + Suffix;
        std::FILE* p = std::fopen(PartPath.c_str(), "wb");
        if (!p)
            return Fail("cannot create '" + PartPath + "'");
        const u64 Start = Part > 0 ? PartEnds[Part - 1] : 0;
        u64 Written = 0;
        bool bOk = true;
        for (; bOk && Next < Order.size() && PartOf[Next] == static_cast<s32>(Part); Next++)
        {
            const file* pFile = Order[Next];
            if (pFile->Length == 0)
                continue;
            std::vector<u8> Pad(static_cast<size_t>(Offsets[Next] - Start - Written), 0);
            bOk = Pad.empty() || std::fwrite(Pad.data(), 1, Pad.size(), p) == Pad.size();
            Written += Pad.size();
            if (pFile->SourcePath.empty())
                bOk = bOk && (pFile->Data.empty() ||
                              std::fwrite(pFile->Data.data(), 1, pFile->Data.size(), p) == pFile->Data.size());
            else
            {
                std::FILE* s = std::fopen(pFile->SourcePath.c_str(), "rb");
                s64 Left = pFile->Length;
                bOk = bOk && s;
                while (bOk && Left > 0)
                {
                    const size_t n = std::fread(Copy.data(), 1, std::min<size_t>(Copy.size(), Left), s);
                    bOk = n > 0 && std::fwrite(Copy.data(), 1, n, p) == n;
                    Left -= static_cast<s64>(n);
                }
                if (s)
                    std::fclose(s);
            }
            Written += static_cast<u64>(pFile->Length);
        }
        // Padding to the part's end (the byte of an archive of empty files).
        const u64 PartLength = PartEnds[Part] - Start;
        if (bOk && Written < PartLength)
        {
            std::vector<u8> Pad(static_cast<size_t>(PartLength - Written), 0);
            bOk = std::fwrite(Pad.data(), 1, Pad.size(), p) == Pad.size();
        }
        if (std::fclose(p) != 0 || !bOk)
            return Fail("cannot write '" + PartPath + "'");
    }
    m_PartCount = static_cast<s32>(PartEnds.size());
    return true;
}
