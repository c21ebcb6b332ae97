/*
 * Tests name normalisation and the DFS index reader against an index made by dfs_writer. The
 * helper packs three small files into two parts and returns the bytes of the index, which the
 * tests load as they are or after overwriting single fields. A good index must give back names,
 * lengths, parts and positions whatever hint a lookup gets. A broken one must be refused with a
 * message naming the file, except for an offset past the last part, which shows up only when that
 * entry is located.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Quendle/Bravik/IOManager/dfs_index.h"
#include "dfs_writer.h"
#include "io_test_support.h"

using namespace io_test;

TEST(DfsNormalizeName, Table)
{
    struct row
    {
        const char* pName;
        const char* pIn;
        const char* pOut;
    } Rows[] = {
        {"dot, separator, doubled, lower case", ".\\textures//Wall.tga", "TEXTURES\\WALL.TGA"},
        {"leading slashes", "//a/b", "A\\B"},
        {"trailing run becomes one backslash", "a\\\\b\\/", "A\\B\\"},
        {"only one dot is dropped", "..\\x", ".\\X"},
        {"a dot file loses its dot", ".hidden", "HIDDEN"},
        {"empty", "", ""},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        char Out[64];
        EXPECT_EQ(dfs_NormalizeName(Out, sizeof(Out), r.pIn), static_cast<s32>(std::strlen(r.pOut)));
        EXPECT_STREQ(Out, r.pOut);
    }
    // The text fits but its terminator does not: "abcd" needs 5 bytes, so the result is -1 and not
    // a shortened name.
    char Small[4];
    EXPECT_EQ(dfs_NormalizeName(Small, sizeof(Small), "abcd"), -1);
}

namespace
{
// A small valid index from our writer: two parts, three files.
std::vector<unsigned char> dfstest_Index(const dumkin_test::temp_dir& Dir)
{
    // Sectors of 16 bytes and parts of at most 40. EXPECT is used here because the ASSERT macros
    // need a function that returns void.
    dfs_writer w(16, 40);
    const auto a = Pattern(30, 1), b = Pattern(20, 2), c = Pattern(5, 3);
    EXPECT_TRUE(w.AddFile("a.bin", a.data(), 30));
    EXPECT_TRUE(w.AddFile("dir\\b.txt", b.data(), 20));
    EXPECT_TRUE(w.AddFile("dir\\c", c.data(), 5));
    EXPECT_TRUE(w.Write(Dir.File("T")));
    return dumkin_test::ReadFileBytes(Dir.File("T.DFS"));
}

// Overwrites four bytes at At, lowest byte first, the byte order of the index fields. The caller
// must keep At + 3 inside the vector.
void dfstest_Put(std::vector<unsigned char>& v, size_t At, u32 Value)
{
    for (int i = 0; i < 4; i++)
        v[At + i] = static_cast<unsigned char>(Value >> (8 * i));
}
} // namespace

TEST(DfsIndex, ReadsWhatTheWriterWrote)
{
    dumkin_test::temp_dir Dir;
    const auto Bytes = dfstest_Index(Dir);
    dfs_index Index;
    ASSERT_TRUE(Index.LoadCopy(Bytes.data(), static_cast<s32>(Bytes.size()), "T.DFS"));
    EXPECT_EQ(Index.GetSectorSize(), 16);
    ASSERT_EQ(Index.GetFileCount(), 3);
    // a.bin (30) fills part 0 up to 30; DIR\B.TXT (at 32, 20 bytes) would
    // pass 40, so part 1 starts there.
    ASSERT_EQ(Index.GetPartCount(), 2);
    EXPECT_EQ(Index.GetPartEnd(0), 30u);

    struct row
    {
        const char* pName;
        // Positions count from the start of the part. DIR\C lands at 32 because the 20 bytes
        // before it are rounded up to the next multiple of 16.
        s32 Length;
        s32 Part;
        s32 Position;
    } Rows[] = {{"A.BIN", 30, 0, 0}, {"DIR\\B.TXT", 20, 1, 0}, {"DIR\\C", 5, 1, 32}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // The hint may change where the search starts but not what it finds. With three entries, 7
        // and -3 are out of range and must still work.
        for (s32 Hint : {0, 1, 2, 7, -3})
        {
            const s32 i = Index.Find(r.pName, Hint);
            ASSERT_GE(i, 0);
            char Name[64];
            EXPECT_TRUE(Index.GetEntryName(i, Name, sizeof(Name)));
            EXPECT_STREQ(Name, r.pName);
            EXPECT_EQ(Index.GetEntry(i).Length, r.Length);
            s32 Part = -1, Position = -1;
            EXPECT_TRUE(Index.Locate(i, &Part, &Position));
            EXPECT_EQ(Part, r.Part);
            EXPECT_EQ(Position, r.Position);
        }
    }
    // Exact match of the whole joined name only.
    EXPECT_EQ(Index.Find("DIR\\B", 0), -1);
    EXPECT_EQ(Index.Find("dir\\b.txt", 0), -1); // callers normalise first
    EXPECT_EQ(Index.Find("A.BIN.X", 0), -1);
}

TEST(DfsIndex, RefusesBrokenIndexes)
{
    dumkin_test::temp_dir Dir;
    const auto Good = dfstest_Index(Dir);
    // Table offsets are read from their two low bytes, which is enough for an index this small.
    // They are passed to the rows, so a row can reach a field by its distance from the table.
    const u32 FileTable = Good[32] | Good[33] << 8;
    const u32 PartTable = Good[28] | Good[29] << 8;
    struct row
    {
        // Each function spoils one thing in a fresh copy of the good index, so a refusal can be
        // traced to that change. A file entry holds its string offset at 0, its data offset at 16
        // and its length at 20. For example, length 31 for A.BIN runs one byte past the end of
        // part 0, which is 30.
        const char* pName;
        void (*Break)(std::vector<unsigned char>& v, u32 PartTable, u32 FileTable);
    } Rows[] = {
        {"shorter than the header", [](auto& v, u32, u32) { v.resize(20); }},
        {"version 2", [](auto& v, u32, u32) { dfstest_Put(v, 4, 2); }},
        {"sector size 0", [](auto& v, u32, u32) { dfstest_Put(v, 8, 0); }},
        {"negative sector size", [](auto& v, u32, u32) { dfstest_Put(v, 8, 0xFFFFFFF0u); }},
        {"file count past the end", [](auto& v, u32, u32) { dfstest_Put(v, 16, 0x7FFFFFFF); }},
        {"negative file count", [](auto& v, u32, u32) { dfstest_Put(v, 16, 0xFFFFFFFFu); }},
        {"part count past the end", [](auto& v, u32, u32) { dfstest_Put(v, 20, 0x40000000); }},
        {"part table offset past the end", [](auto& v, u32, u32) { dfstest_Put(v, 28, 0xFFFFFFF0u); }},
        {"string table offset past the end", [](auto& v, u32, u32) { dfstest_Put(v, 36, 0x10000); }},
        {"string offset past the end", [](auto& v, u32, u32 f) { dfstest_Put(v, f + 0, 0x7FFFFFF0); }},
        {"unterminated last string", [](auto& v, u32, u32) { v.back() = 'X'; }},
        {"negative length", [](auto& v, u32, u32 f) { dfstest_Put(v, f + 20, 0xFFFFFFFEu); }},
        {"file runs past its part", [](auto& v, u32, u32 f) { dfstest_Put(v, f + 20, 31); }},
        {"part ends go down", [](auto& v, u32 p, u32) { dfstest_Put(v, p + 4, 10); }},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        auto Bad = Good;
        r.Break(Bad, PartTable, FileTable);
        debug_capture Capture;
        dfs_index Index;
        EXPECT_FALSE(Index.LoadCopy(Bad.data(), static_cast<s32>(Bad.size()), "T.DFS"));
        // A refused load must also leave the object unloaded, not half filled.
        EXPECT_FALSE(Index.IsLoaded());
        EXPECT_NE(debug_capture::Text().find("dfs_index::Check - 'T.DFS'"), std::string::npos) << debug_capture::Text();
    }
}

TEST(DfsIndex, OffsetBeyondTheLastPartIsNoMatchButNoRefusal)
{
    dumkin_test::temp_dir Dir;
    auto Bytes = dfstest_Index(Dir);
    const u32 FileTable = Bytes[32] | Bytes[33] << 8;
    dfstest_Put(Bytes, FileTable + 16, 1000); // A.BIN's offset
    dfs_index Index;
    ASSERT_TRUE(Index.LoadCopy(Bytes.data(), static_cast<s32>(Bytes.size()), "T.DFS"));
    const s32 i = Index.Find("A.BIN", 0);
    ASSERT_GE(i, 0);
    // The entry can still be found by name, but no part holds offset 1000, so Locate fails and
    // there is no part or position to hand back.
    EXPECT_FALSE(Index.Locate(i, nullptr, nullptr));
}
