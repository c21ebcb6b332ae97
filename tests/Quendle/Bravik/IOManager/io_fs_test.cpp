/*
 * Tests the file layer end to end: archives are packed into a temporary folder, mounted through
 * g_IoFs and read back with the q_ file calls. The fixture starts the device manager with that
 * folder as its root and shuts it down again, so each test begins with nothing mounted. The tests
 * cover the search order between archives and loose files, refused mounts, seeking, empty files,
 * where writes go, and the read cache that all open files share. Expected bytes come from Pattern
 * with different seeds, so data from the wrong file shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "q_file.h"

#include "Quendle/Bravik/IOManager/io_device.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "dfs_writer.h"
#include "io_test_support.h"

using namespace io_test;

struct io_fs_fixture : ::testing::Test
{
    dumkin_test::temp_dir Dir;
    void SetUp() override
    {
        g_IoMgr.Init();
        g_IoMgr.SetDeviceRoot(Dir.Path().c_str());
    }
    void TearDown() override
    {
        // The limit sits in a global object and would carry over into the next test if one has
        // lowered it.
        g_IoFs.SetRetryLimit(io_fs::DEFAULT_RETRY_LIMIT);
        g_IoMgr.Kill();
    }
    // Reads the whole file through the file layer; "<missing>" when it does
    // not open.
    static std::string ReadAll(const char* pName)
    {
        // Failures come back as marker strings, so a table row can expect "<missing>" in the same
        // way as it expects contents.
        Q_FILE* f = q_fopen(pName, "rb");
        if (!f)
            return "<missing>";
        std::string s(static_cast<size_t>(q_flength(f)), '\0');
        const s32 n = q_fread(s.data(), 1, static_cast<s32>(s.size()), f);
        q_fclose(f);
        return n == static_cast<s32>(s.size()) ? s : "<short>";
    }
    void Pack(const char* pName, std::vector<std::pair<const char*, std::string>> Files, s64 PartSize = 0,
              s32 SectorSize = 2048)
    {
        // A failed ASSERT in here leaves just this helper, and the calling test runs on. Its error
        // text then explains the later failures.
        dfs_writer w(SectorSize, PartSize);
        for (auto& f : Files)
            ASSERT_TRUE(w.AddFile(f.first, f.second.data(), static_cast<s32>(f.second.size()))) << w.GetError();
        ASSERT_TRUE(w.Write(Dir.File(pName))) << w.GetError();
    }
    void WriteLoose(const char* pPath, const std::string& Text)
    {
        // Creates the folders above the file first, so a test can name a nested path directly.
        std::filesystem::create_directories(std::filesystem::path(Dir.File(pPath)).parent_path());
        dumkin_test::WriteFileBytes(Dir.File(pPath), Text.data(), Text.size());
    }
};

static std::string Text(const std::vector<unsigned char>& v)
{
    return std::string(v.begin(), v.end());
}

TEST_F(io_fs_fixture, ThreePartArchiveReadsThroughTheFileLayer)
{
    const std::string Wall = Text(Pattern(40000, 1)), Boom = Text(Pattern(70000, 2)), Note = "archived note";
    // Parts of at most 64 KB, files in name order: NOTES.TXT in part 0,
    // BOOM.WAV alone in part 1, WALL.TGA and LAST.BIN in part 2.
    Pack("Level1", {{"Textures\\Wall.tga", Wall},
                    {"Sounds/Boom.wav", Boom},
                    {"notes.txt", Note},
                    {"Zz\\last.bin", Text(Pattern(20000, 3))}},
         65536);
    // Part 2 holds two files because WALL.TGA's 40000 bytes round up to 40960 at a sector size of
    // 2048, and 20000 more end at 60960, still below 65536.
    ASSERT_TRUE(std::filesystem::exists(Dir.File("Level1.002")));
    ASSERT_FALSE(std::filesystem::exists(Dir.File("Level1.003")));
    WriteLoose("notes.txt", "loose note");
    WriteLoose("Loose/Only.txt", "only on disk");
    // Taken before the mount, to be compared after it. Only a difference is checked, not how far
    // the number moves.
    const u32 Files = q_GetFileSetGeneration();
    ASSERT_EQ(g_IoFs.MountFileSystem("Level1", 1), 1);
    EXPECT_NE(q_GetFileSetGeneration(), Files) << "a mount changes what opens";

    struct row
    {
        const char* pName;
        std::string Want;
    } Rows[] = {
        {"Textures\\Wall.tga", Wall},
        {"textures/WALL.TGA", Wall},
        {".\\TEXTURES\\\\wall.tga", Wall},
        {"/sounds//boom.WAV", Boom},
        {"Notes.TXT", Note}, // the archive before the loose file
        {"zz/LAST.bin", Text(Pattern(20000, 3))},
        {"LOOSE\\only.TXT", "only on disk"}, // loose, any case, either separator
        {"Textures\\Missing.tga", "<missing>"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        EXPECT_EQ(ReadAll(r.pName), r.Want);
    }
}

TEST_F(io_fs_fixture, LastMountedFirstThenTheRememberedArchive)
{
    Pack("Common", {{"shared.txt", "common copy"}, {"common_only.txt", "c"}});
    Pack("Level", {{"shared.txt", "level copy"}});
    ASSERT_EQ(g_IoFs.MountFileSystem("Common", 1), 1);
    ASSERT_EQ(g_IoFs.MountFileSystem("Level", 1), 1);
    EXPECT_EQ(ReadAll("shared.txt"), "level copy");
    EXPECT_EQ(ReadAll("common_only.txt"), "c");
    // The last hit was in Common, so Common is asked first now.
    EXPECT_EQ(ReadAll("shared.txt"), "common copy");
    // A mount forgets the remembered archive.
    Pack("Other", {{"x.txt", "x"}});
    ASSERT_EQ(g_IoFs.MountFileSystem("Other", 1), 1);
    // With no archive remembered, the search goes from the last mount backwards: Other lacks the
    // file and Level comes before Common.
    EXPECT_EQ(ReadAll("shared.txt"), "level copy");

    // Unmounting ignores case; the files of the archive are gone with it.
    const u32 Files = q_GetFileSetGeneration();
    g_IoFs.UnmountFileSystem("level");
    EXPECT_NE(q_GetFileSetGeneration(), Files) << "an unmount changes what opens";
    // The last hit was in Level, which is now gone. The lookup must fall through to Common and not
    // rely on the archive it remembered.
    EXPECT_EQ(ReadAll("shared.txt"), "common copy");
    g_IoFs.UnmountFileSystem("COMMON");
    EXPECT_EQ(ReadAll("shared.txt"), "<missing>");
    EXPECT_EQ(g_IoFs.GetArchiveCount(), 1);
    // Unmounting an unknown name changes nothing: Other is still counted.
    g_IoFs.UnmountFileSystem("not mounted");
    EXPECT_EQ(g_IoFs.GetArchiveCount(), 1);
}

TEST_F(io_fs_fixture, ArchivesWithMissingOrShortPartsAreRefused)
{
    struct row
    {
        const char* pName;
        void (*Break)(const std::string& Base);
    } Rows[] = {
        {"part 2 missing", [](const std::string& b) { std::filesystem::remove(b + ".002"); }},
        {"part 1 shorter than its files",
         [](const std::string& b) { std::filesystem::resize_file(b + ".001", 100); }},
        {"index version 2",
         [](const std::string& b) {
             auto v = dumkin_test::ReadFileBytes(b + ".DFS");
             // Byte 4 is the low byte of the version field, so the index now claims version 2.
             v[4] = 2;
             dumkin_test::WriteFileBytes(b + ".DFS", v);
         }},
        {"index missing", [](const std::string& b) { std::filesystem::remove(b + ".DFS"); }},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Packed afresh for each row, which repairs what the previous row broke. With parts of at
        // most 4000 bytes, b would start at 4096 after a's 3000 bytes, so each of the three files
        // gets a part of its own.
        Pack("Broken", {{"a", Text(Pattern(3000, 1))}, {"b", Text(Pattern(3000, 2))}, {"c", "c"}}, 4000);
        ASSERT_TRUE(std::filesystem::exists(Dir.File("Broken.002")));
        r.Break(Dir.File("Broken"));
        EXPECT_EQ(g_IoFs.MountFileSystem("Broken", 1), 0);
        EXPECT_EQ(g_IoFs.GetArchiveCount(), 0);
        // The parts opened before the failure were closed again: all 16
        // device records are free.
        std::vector<io_device_file*> Files;
        for (s32 i = 0; i < 16; i++)
        {
            // Part 0 is left alone by every row, so it can always be opened. One record still held
            // by the refused mount would make the sixteenth open return null.
            Files.push_back(g_IoMgr.OpenFile("Broken.000", 0));
            EXPECT_NE(Files.back(), nullptr);
        }
        // The records have to be given back, or the next row would run out of them.
        for (io_device_file* f : Files)
            g_IoMgr.CloseFile(f);
    }
}

TEST_F(io_fs_fixture, ReadsStopAtTheEndAndSeeksFollowTheirOrigin)
{
    Pack("A", {{"ten.bin", "0123456789"}});
    ASSERT_EQ(g_IoFs.MountFileSystem("A", 1), 1);
    Q_FILE* f = q_fopen("ten.bin", "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(q_flength(f), 10);
    char Buf[16] = {};
    ASSERT_EQ(q_fseek(f, 6, Q_SEEK_SET), 0);
    // Only 4 of the 10 bytes asked for lie between position 6 and the end at 10. The next read
    // gives 0 and the end flag is set.
    EXPECT_EQ(q_fread(Buf, 1, 10, f), 4);
    EXPECT_EQ(std::string(Buf, 4), "6789");
    EXPECT_EQ(q_fread(Buf, 1, 10, f), 0);
    EXPECT_EQ(q_feof(f), 1);

    struct row
    {
        // The rows build on each other, since each seek starts where the last one ended: 2, then 2
        // + 3 = 5, then 10 - 4 = 6. A seek to before the start, or with an unknown origin, returns
        // -1 and leaves the position at 6. A seek past the end is allowed: 10 + 20 = 30.
        s32 Offset, Origin, Result, Position;
    } Rows[] = {
        {2, Q_SEEK_SET, 0, 2}, {3, Q_SEEK_CUR, 0, 5},    {-4, Q_SEEK_END, 0, 6},  {-7, Q_SEEK_CUR, -1, 6},
        {-1, Q_SEEK_SET, -1, 6}, {5, 7, -1, 6},          {20, Q_SEEK_END, 0, 30},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Offset);
        EXPECT_EQ(q_fseek(f, r.Offset, r.Origin), r.Result);
        EXPECT_EQ(q_ftell(f), r.Position);
    }
    EXPECT_EQ(q_fread(Buf, 1, 4, f), 0); // past the end
    EXPECT_EQ(q_fwrite("x", 1, 1, f), 0);   // reading files take no writes
    q_fclose(f);
}

// Empty files: the packer gives them an offset inside a part, and the reader
// opens an empty entry wherever its offset points (older packers put one
// sorted last at the data's end, or anywhere past it).
TEST_F(io_fs_fixture, EmptyFilesOpenWhereverTheyArePlaced)
{
    const std::string Data = Text(Pattern(5000, 4));
    struct row
    {
        const char* pName;
        std::vector<std::pair<const char*, std::string>> Files;
        s64 PartSize;
        s64 EmptyOffset; // -1: as packed; else written over ZZZ_EMPTY.DAT's offset
    } Rows[] = {
        {"sorted last, as packed", {{"a.bin", Data}, {"zzz_empty.dat", ""}}, 0, -1},
        {"sorted last, at the data's end", {{"a.bin", Data}, {"zzz_empty.dat", ""}}, 0, 5000},
        {"past the last part", {{"a.bin", Data}, {"zzz_empty.dat", ""}}, 0, 0x7FFFFFF0},
        {"between parts", {{"a.bin", Data}, {"b_empty.dat", ""}, {"c.bin", Data}, {"zzz_empty.dat", ""}}, 6000, -1},
        {"only empty files", {{"m_empty.dat", ""}, {"zzz_empty.dat", ""}}, 0, -1},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // The archive of the previous row must go before its files are rewritten, so that the
        // mount below reads the new index. In the first row there is nothing to unmount.
        g_IoFs.UnmountFileSystem("E");
        Pack("E", r.Files, r.PartSize);
        auto Index = dumkin_test::ReadFileBytes(Dir.File("E.DFS"));
        // Header fields are picked out by their low bytes, which is enough for these few files and
        // small offsets.
        const u32 FileTable = Index[32] | Index[33] << 8;
        const u32 FileCount = Index[16];
        // Entries are 24 bytes long with the data offset at 16. With two files, the last one's
        // offset is at FileTable + 24 + 16.
        const u32 Last = FileTable + 24 * (FileCount - 1) + 16; // ZZZ_EMPTY.DAT sorts last
        if (r.EmptyOffset < 0)
        {
            // Every entry of the packer's index lies inside a part.
            const u32 PartTable = Index[28] | Index[29] << 8;
            const u32 PartCount = Index[20];
            // The end of the last part is the end of all data, as part ends only go up. For the
            // row with only empty files, the check below also proves that the packer writes a part
            // that is not empty.
            const u32 DataEnd = Index[PartTable + 4 * (PartCount - 1)] | Index[PartTable + 4 * (PartCount - 1) + 1] << 8;
            for (u32 e = 0; e < FileCount; e++)
                EXPECT_LT(static_cast<u32>(Index[FileTable + 24 * e + 16] | Index[FileTable + 24 * e + 17] << 8),
                          DataEnd);
        }
        else
        {
            // Writes the 32-bit offset lowest byte first. 5000 is exactly where a.bin ends, while
            // 0x7FFFFFF0 is far past any data.
            for (s32 k = 0; k < 4; k++)
                Index[Last + static_cast<u32>(k)] = static_cast<unsigned char>(r.EmptyOffset >> (8 * k));
            dumkin_test::WriteFileBytes(Dir.File("E.DFS"), Index);
        }
        ASSERT_EQ(g_IoFs.MountFileSystem("E", 1), 1);
        for (const auto& f : r.Files)
            EXPECT_EQ(ReadAll(f.first), f.second) << f.first;
        Q_FILE* f = q_fopen("ZZZ_EMPTY.DAT", "rb");
        ASSERT_TRUE(f);
        char Buf[4];
        EXPECT_EQ(q_flength(f), 0);
        EXPECT_EQ(q_fread(Buf, 1, 4, f), 0);
        // The end flag is set after a read that gave nothing, just as for a file with contents.
        EXPECT_EQ(q_feof(f), 1);
        q_fclose(f);
    }
}

TEST_F(io_fs_fixture, WritesGoToThePreviousHooksBelowTheCurrentFolder)
{
    Pack("A", {{"notes.txt", "archived"}});
    ASSERT_EQ(g_IoFs.MountFileSystem("A", 1), 1);
    std::filesystem::create_directories(Dir.File("Saves"));
    char Old[4096];
    ASSERT_TRUE(getcwd(Old, sizeof(Old)));
    // Relative names for writing are taken from the current folder, so the test moves into its own
    // folder and must move back at the end, before the temporary folder is removed.
    ASSERT_EQ(chdir(Dir.Path().c_str()), 0);

    Q_FILE* f = q_fopen("notes.txt", "wb");
    ASSERT_TRUE(f);
    // The result is the number of characters written: "written 1" has 9.
    EXPECT_EQ(q_fprintf(f, "written %d", 1), 9);
    q_fclose(f);
    EXPECT_EQ(Text(dumkin_test::ReadFileBytes(Dir.File("notes.txt"))), "written 1");
    EXPECT_EQ(ReadAll("notes.txt"), "archived"); // reading still finds the archive first

    // An existing folder in another case, appending, and reading back what
    // was written through the loose-file path.
    f = q_fopen("SAVES\\Slot1.sav", "w+b");
    ASSERT_TRUE(f);
    q_fwrite("abc", 1, 3, f);
    q_fclose(f);
    // Opened with a different case than it was created with. If this made a second file instead of
    // finding the first, the read below would give "def" alone.
    f = q_fopen("saves/slot1.SAV", "ab");
    ASSERT_TRUE(f);
    q_fwrite("def", 1, 3, f);
    q_fclose(f);
    EXPECT_EQ(ReadAll("saves\\SLOT1.sav"), "abcdef");
    {
        debug_capture Capture;
        const dumkin_test::temp_dir Outside; // no root of the file layer's
        // Three ways out of the allowed folders: a relative path upwards for writing, an absolute
        // path to another folder, and a relative path upwards for reading. Each open must fail,
        // and a refusal must be logged.
        EXPECT_EQ(q_fopen("..\\outside.txt", "wb"), nullptr);
        EXPECT_EQ(q_fopen(Outside.File("outside.txt").c_str(), "wb"), nullptr);
        EXPECT_EQ(q_fopen("../notes.txt", "rb"), nullptr);
        EXPECT_NE(debug_capture::Text().find("refused"), std::string::npos);
    }

    g_IoFs.DumpList(0);
    EXPECT_EQ(Text(dumkin_test::ReadFileBytes(Dir.File("dfs_list.000"))),
              "       0\t       8\t       0\t\tNOTES.TXT\t\n");
    ASSERT_EQ(chdir(Old), 0);
}

// The read cache keeps one window of one open file: files whose paths share
// their first few hundred characters (a long user folder, a save and its
// record), and a file read, rewritten and read again under its name, each
// give their own bytes.
TEST_F(io_fs_fixture, TheReadCacheTellsFilesApartBeyondTheirNames)
{
    std::string Folder = "Saves";
    // Adds 91 characters at a time, from 5 up to 369, so the two paths below differ only after
    // about 380 characters. Folder names of 90 stay below the usual limit of 255 for a single
    // name.
    while (Folder.size() < 300)
        Folder += "/" + std::string(90, 'f');
    const std::string Save = Folder + "/Wilds - 1.dumkin", Record = Folder + "/Wilds - 1.level";
    // A first short read leaves the file's window in the cache (a whole file
    // read at once goes past it).
    auto ReadInTwo = [](const std::string& Name) {
        Q_FILE* f = q_fopen(Name.c_str(), "rb");
        if (!f)
            return std::string("<missing>");
        std::string s(static_cast<size_t>(q_flength(f)), '\0');
        const s32 n = q_fread(s.data(), 1, 2, f) + q_fread(s.data() + 2, 1, static_cast<s32>(s.size()) - 2, f);
        q_fclose(f);
        return n == static_cast<s32>(s.size()) ? s : std::string("<short>");
    };
    WriteLoose(Save.c_str(), Text(Pattern(100, 3)));
    WriteLoose(Record.c_str(), "Wilds");
    EXPECT_EQ(ReadInTwo(Save), Text(Pattern(100, 3)));
    EXPECT_EQ(ReadInTwo(Record), "Wilds");
    // Reading the save again after its record shows that the window was not left holding the
    // record's bytes under a path that looks the same.
    EXPECT_EQ(ReadInTwo(Save), Text(Pattern(100, 3)));

    WriteLoose("notes.txt", "first");
    EXPECT_EQ(ReadInTwo("notes.txt"), "first");
    // The new text has the same length as the old, so neither name nor size tells the two apart.
    // Bytes kept from the first open would give "first" here.
    WriteLoose("notes.txt", "again");
    EXPECT_EQ(ReadInTwo("notes.txt"), "again");
}

TEST_F(io_fs_fixture, AFailedCacheFillReturnsTheBytesDeliveredSoFar)
{
    const std::string Bytes = Text(Pattern(100000, 7));
    WriteLoose("big.bin", Bytes);
    Q_FILE* f = q_fopen("big.bin", "rb");
    ASSERT_TRUE(f);
    std::string Buf(50000, '\0');
    ASSERT_EQ(q_fread(Buf.data(), 1, 1000, f), 1000); // window 0..32767
    // Cut while the file is open. The window already in memory stays usable, but the next one,
    // from 32768 to 65535, now runs past the end of the file.
    std::filesystem::resize_file(Dir.File("big.bin"), 40000);
    g_IoFs.SetRetryLimit(2);
    {
        debug_capture Capture;
        // Bytes 1000 to 32767 come from the window: 32768 - 1000 = 31768. The fetch after that
        // fails, and the 7232 bytes still on disk below 40000 are not handed out. A limit of 2
        // means one try and two retries, hence "failed 3 times".
        EXPECT_EQ(q_fread(Buf.data(), 1, 50000, f), 31768);
        EXPECT_NE(debug_capture::Text().find("failed 3 times"), std::string::npos) << debug_capture::Text();
    }
    EXPECT_EQ(Buf.substr(0, 31768), Bytes.substr(1000, 31768));
    // The position moves only by what was delivered, 1000 + 31768.
    EXPECT_EQ(q_ftell(f), 32768);
    q_fclose(f);
}

TEST_F(io_fs_fixture, SectorsLargerThanTheCacheStillProgress)
{
    const std::string Bytes = Text(Pattern(200000, 8));
    // A sector of 65536 bytes is twice the 32768-byte window, and b.bin starts on the second
    // sector. A reader that had to fit a whole sector into the window would never move on.
    Pack("Big", {{"a.bin", "a"}, {"b.bin", Bytes}}, 0, 65536);
    ASSERT_EQ(g_IoFs.MountFileSystem("Big", 1), 1);
    EXPECT_EQ(ReadAll("b.bin"), Bytes);
}

TEST_F(io_fs_fixture, SixteenHandles)
{
    Pack("A", {{"a.txt", "a"}});
    ASSERT_EQ(g_IoFs.MountFileSystem("A", 1), 1);
    std::vector<Q_FILE*> Files;
    for (s32 i = 0; i < 16; i++)
        Files.push_back(q_fopen("a.txt", "rb"));
    for (Q_FILE* f : Files)
        EXPECT_NE(f, nullptr);
    // The seventeenth open must return null and leave the sixteen open files as they were.
    EXPECT_EQ(q_fopen("a.txt", "rb"), nullptr);
    // The name comes back as the caller wrote it, not in the upper case used inside archives. The
    // cast works because the file layer's handles are io_fs_file objects behind the Q_FILE type.
    EXPECT_STREQ(io_fs::GetFileName(reinterpret_cast<io_fs_file*>(Files[0])), "a.txt");
    EXPECT_STREQ(io_fs::GetFileName(nullptr), "-No File Handle-");
    for (Q_FILE* f : Files)
        q_fclose(f);
}

TEST_F(io_fs_fixture, ThreadsReadingAtOnceEachGetTheirOwnBytes)
{
    const std::string A = Text(Pattern(150000, 11)), B = Text(Pattern(90000, 12)), C = Text(Pattern(70000, 13));
    Pack("Shared", {{"a.bin", A}, {"b.bin", B}});
    WriteLoose("c.bin", C);
    ASSERT_EQ(g_IoFs.MountFileSystem("Shared", 1), 1);
    // Small uneven pieces, so every reader keeps losing the window to the
    // others and has to fetch it again.
    auto Reader = [](const char* pName, const std::string* pWant, bool* pOk) {
        Q_FILE* f = q_fopen(pName, "rb");
        std::string Got;
        // The window is not a multiple of 777 bytes, so some pieces straddle its edge. a.bin takes
        // 194 reads, which leaves many chances for another reader to replace the window in
        // between.
        char Piece[777];
        s32 n;
        while (f && (n = q_fread(Piece, 1, sizeof(Piece), f)) > 0)
            Got.append(Piece, static_cast<size_t>(n));
        q_fclose(f);
        *pOk = Got == *pWant;
    };
    bool OkA = false, OkB = false, OkC = false;
    // Two threads read from the same archive part while this thread reads a loose file, so both
    // kinds of source compete for the cache.
    std::thread Ta(Reader, "a.bin", &A, &OkA), Tb(Reader, "B.BIN", &B, &OkB);
    Reader("c.bin", &C, &OkC);
    // Both threads must have ended before their flags are read, and before the strings and flags
    // they point to go out of scope.
    Ta.join();
    Tb.join();
    EXPECT_TRUE(OkA);
    EXPECT_TRUE(OkB);
    EXPECT_TRUE(OkC);
}
