#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstdio>

#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "q_debug_capture.h"
#include "q_file.h"
#include "q_memfile.h"
#include "test_support.h"

TEST(q_file, ReadAndWriteCountWholeElements)
{
    memfile_hooks Mem;
    Mem.Files["a.bin"] = std::vector<u8>(12, 7);
    Q_FILE* f = q_fopen("a.bin", "rb");
    ASSERT_NE(f, nullptr);

    // 10 bytes arrive for three 4-byte elements: two whole ones.
    Mem.ReadLimit = 10;
    u8 Buf[12];
    EXPECT_EQ(q_fread(Buf, 4, 3, f), 2);
    Mem.ReadLimit = -1;

    // Nothing to read: 0 and no hook call.
    const s32 Reads = Mem.Count("read");
    EXPECT_EQ(q_fread(Buf, 4, 0, f), 0);
    EXPECT_EQ(q_fread(Buf, 0, 4, f), 0);
    EXPECT_EQ(Mem.Count("read"), Reads);
    q_fclose(f);

    f = q_fopen("out.bin", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(q_fwrite(Buf, 2, 3, f), 3);
    EXPECT_EQ(q_fprintf(f, "%s=%d", "n", 42), 4);
    q_fclose(f);
    EXPECT_EQ(Mem.Files["out.bin"].size(), 10u);
    EXPECT_EQ(std::string(Mem.Files["out.bin"].begin() + 6, Mem.Files["out.bin"].end()), "n=42");
}

TEST(q_file, CloseFlushesFirstAndNullCallsNoHook)
{
    memfile_hooks Mem;
    Mem.Files["a.bin"] = {1};
    Q_FILE* f = q_fopen("a.bin", "rb");
    ASSERT_NE(f, nullptr);
    Mem.Calls.clear();
    q_fclose(f);
    EXPECT_EQ(Mem.Calls, (std::vector<std::string>{"flush", "close"}));

    Mem.Calls.clear();
    q_fclose(nullptr);
    EXPECT_TRUE(Mem.Calls.empty());
    EXPECT_EQ(q_fopen("missing.bin", "rb"), nullptr);
}

TEST(q_file, OpenFileTableHoldsSixteen)
{
    memfile_hooks Mem;
    std::vector<Q_FILE*> Files;
    for (int i = 0; i < Q_MAX_OPEN_FILES + 1; ++i)
    {
        const std::string Name = dumkin_test::Numbered("f", i);
        Mem.Files[Name] = {u8(i)};
        Files.push_back(q_fopen(Name.c_str(), "rb"));
        ASSERT_NE(Files.back(), nullptr);
    }
    const q_open_file* e = q_FindOpenFile(Files[3]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FileName, "f3");
    EXPECT_STREQ(e->Mode, "rb");
    // The seventeenth is not listed but works normally.
    EXPECT_EQ(q_FindOpenFile(Files[16]), nullptr);
    EXPECT_EQ(q_fgetc(Files[16]), 16);

    q_fclose(Files[3]);
    EXPECT_EQ(q_FindOpenFile(Files[3]), nullptr);
    for (size_t i = 0; i < Files.size(); ++i)
        if (i != 3)
            q_fclose(Files[i]);
    EXPECT_EQ(q_FindOpenFile(Files[0]), nullptr);
}

// A file below a long data folder is listed by its whole path (it names the
// file in the parsers' messages; the table once kept 255 characters, the
// folders' start without the file's name).
TEST(q_file, OpenFileTableKeepsALongPathWhole)
{
    memfile_hooks Mem;
    const std::string Name = std::string(1500, 'p') + "/levels/hamlet/hamlet.export";
    Mem.Files[Name] = {1};
    Q_FILE* f = q_fopen(Name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const q_open_file* e = q_FindOpenFile(f);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FileName, Name);
    q_fclose(f);
}

TEST(q_file, ByteAtATime)
{
    memfile_hooks Mem;
    Mem.Files["b.bin"] = {0x41, 0xFF, 0x00};
    Q_FILE* f = q_fopen("b.bin", "rb");
    ASSERT_NE(f, nullptr);
    // 0xFF is a byte like any other; -1 only at the end.
    EXPECT_EQ(q_fgetc(f), 0x41);
    EXPECT_EQ(q_fgetc(f), 0xFF);
    EXPECT_EQ(q_fgetc(f), 0x00);
    EXPECT_EQ(q_fgetc(f), -1);
    EXPECT_NE(q_feof(f), 0);
    q_fclose(f);

    f = q_fopen("c.bin", "wb");
    EXPECT_EQ(q_fputc(0x1FF, f), 0xFF);
    EXPECT_EQ(q_fputc('a', f), 'a');
    q_fclose(f);
    EXPECT_EQ(Mem.Files["c.bin"], (std::vector<u8>{0xFF, 'a'}));
}

TEST(q_file, DefaultHooksOnRealFiles)
{
    dumkin_test::temp_dir Dir;
    const std::string Name = Dir.File("t.txt");
    // Text mode writes line feeds as they are.
    Q_FILE* f = q_fopen(Name.c_str(), "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(q_fprintf(f, "a\nb"), 3);
    q_fclose(f);
    EXPECT_EQ(dumkin_test::ReadFileBytes(Name), (std::vector<unsigned char>{'a', '\n', 'b'}));

    f = q_fopen(Name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(q_fseek(f, 1, Q_SEEK_SET), 0);
    EXPECT_EQ(q_flength(f), 3);
    EXPECT_EQ(q_ftell(f), 1); // the length leaves the position alone
    EXPECT_EQ(q_fgetc(f), '\n');
    EXPECT_EQ(q_fflush(f), 0);
    q_fclose(f);

    u64 Time = 0;
    EXPECT_TRUE(q_GetFileTime(Name.c_str(), &Time));
    // Some time after 2020-01-01 in 100-ns units since 1601.
    EXPECT_GT(Time, 132223104000000000ull);
    EXPECT_FALSE(q_GetFileTime(Dir.File("missing").c_str(), &Time));
    EXPECT_EQ(q_fopen(Dir.File("missing").c_str(), "rb"), nullptr);
}

// What is not a regular file is refused at once, whatever the mode: a named
// pipe would block the open for good (for reading: until a writer comes; for
// writing: until a reader comes), a folder or a device reads as nothing.
TEST(q_file, OnlyRegularFilesOpenAndNothingWaits)
{
    dumkin_test::temp_dir Dir;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("plain.bin"), "abc", 3));
    ASSERT_EQ(::mkfifo(Dir.File("pipe.bin").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(Dir.File("folder.bin").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/zero", Dir.File("zero.bin").c_str()), 0);
    ASSERT_EQ(::symlink(Dir.File("plain.bin").c_str(), Dir.File("link.bin").c_str()), 0);
    struct row
    {
        const char* pName;
        const char* pMode;
        const char* pKind; // NULL: opens
    };
    const row Rows[] = {
        {"plain.bin", "rb", nullptr},          {"link.bin", "rb", nullptr},
        {"pipe.bin", "rb", "a named pipe"},    {"pipe.bin", "wb", "a named pipe"},
        {"pipe.bin", "w+t", "a named pipe"},   {"folder.bin", "rb", "a folder"},
        {"folder.bin", "wb", "a folder"},      {"zero.bin", "rb", "a device"},
        {"zero.bin", "ab", "a device"},        {"new.bin", "wb", nullptr},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(std::string(r.pName) + " " + r.pMode);
        const std::string Path = Dir.File(r.pName);
        const char* pKind = "unset";
        std::FILE* f = q_OpenRegularFile(Path.c_str(), r.pMode, &pKind);
        EXPECT_EQ(f != nullptr, r.pKind == nullptr);
        if (f)
        {
            EXPECT_EQ(pKind, nullptr);
            std::fclose(f);
        }
        else
        {
            EXPECT_STREQ(pKind, r.pKind);
        }
        // Through the layer's default hook: the same answer, with one line
        // naming the file.
        debug_capture Log;
        Q_FILE* q = q_fopen(Path.c_str(), r.pMode);
        EXPECT_EQ(q != nullptr, r.pKind == nullptr);
        q_fclose(q);
        if (r.pKind)
            EXPECT_TRUE(Log.Contains("q_fopen: \"" + Path + "\" is " + r.pKind + ", not a regular file: refused\n"))
                << Log.Get();
        else
            EXPECT_EQ(Log.Get(), "");
    }
    // The plain file still reads whole, and a missing one gives no kind.
    Q_FILE* q = q_fopen(Dir.File("link.bin").c_str(), "rb");
    char Buf[4] = {};
    EXPECT_EQ(q_fread(Buf, 1, 4, q), 3);
    q_fclose(q);
    const char* pKind = "unset";
    EXPECT_EQ(q_OpenRegularFile(Dir.File("missing").c_str(), "rb", &pKind), nullptr);
    EXPECT_EQ(pKind, nullptr);
}

TEST(q_file, PrintHooksAndBoundedSprintf)
{
    {
        print_capture Out;
        EXPECT_EQ(q_printf("%s %d", "x", 5), 3);
        EXPECT_EQ(q_printfxy(2, 3, "%s", "yz"), 2);
        EXPECT_EQ(Out.Text, "x 5");
        EXPECT_EQ(Out.XY, "2,3:yz|");

        // Without hooks the text goes nowhere, but the length still comes back.
        q_SetPrintHook(nullptr);
        q_SetPrintXYHook(nullptr);
        EXPECT_EQ(q_printf("%s", "four"), 4);
        EXPECT_EQ(q_printfxy(0, 0, "%s", "abc"), 3);
        EXPECT_EQ(Out.Text, "x 5");
    }

    char Buf[8];
    EXPECT_EQ(q_sprintf(Buf, sizeof(Buf), "%s", "abcdefghij"), 7);
    EXPECT_STREQ(Buf, "abcdefg");
    EXPECT_EQ(q_sprintf(Buf, sizeof(Buf), "%d", 12), 2);
    EXPECT_STREQ(Buf, "12");
    EXPECT_STREQ(q_NotImplemented(), "Not Implemented");
}

// Formats of text, %d, %s and %% only take the quick path; every other
// conversion goes to the C library. Both give what snprintf gives, cut to
// the buffer.
TEST(q_file, FormattingAgreesWithSnprintfOnBothPaths)
{
    // The arguments each format takes: an int and a text, two ints, one int, one text.
    enum args
    {
        INT_TEXT,
        INT_INT,
        INT,
        TEXT
    };
    struct row
    {
        const char* pFormat;
        args Args;
        int A;
        const char* pText; // null: the quick path's "(null)", given to snprintf as that text
        size_t Size;
    };
    const row Rows[] = {
        {"Action%d\\%s", INT_TEXT, 12, "Shot", 64},
        {"Conversation%d\\Dialog%d", INT_INT, -7, nullptr, 64},
        {"%d", INT, INT_MIN, nullptr, 64},
        {"%d", INT, INT_MAX, nullptr, 64},
        {"%d%%", INT, 0, nullptr, 64},
        {"[%s]", TEXT, 0, nullptr, 64},
        {"Shot%d\\%s", INT_TEXT, 123456, "NextShot", 9},
        {"%s", TEXT, 0, "abc", 1},
        {"%5d|%s", INT_TEXT, 42, "x", 64},
        {"%x %s", INT_TEXT, 255, "y", 64},
        {"", INT, 0, nullptr, 4},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pFormat);
        char Want[64], Got[64];
        const char* pShown = r.pText ? r.pText : "(null)";
        int n = 0;
        s32 Len = 0;
        switch (r.Args)
        {
        case INT_TEXT:
            n = std::snprintf(Want, r.Size, r.pFormat, r.A, pShown);
            Len = q_sprintf(Got, r.Size, r.pFormat, r.A, r.pText);
            break;
        case INT_INT:
            n = std::snprintf(Want, r.Size, r.pFormat, r.A, r.A + 1);
            Len = q_sprintf(Got, r.Size, r.pFormat, r.A, r.A + 1);
            break;
        case INT:
            n = std::snprintf(Want, r.Size, r.pFormat, r.A);
            Len = q_sprintf(Got, r.Size, r.pFormat, r.A);
            break;
        case TEXT:
            n = std::snprintf(Want, r.Size, r.pFormat, pShown);
            Len = q_sprintf(Got, r.Size, r.pFormat, r.pText);
            break;
        }
        EXPECT_EQ(Len, n < 0 ? 0 : std::min<s32>(n, s32(r.Size) - 1));
        EXPECT_STREQ(Got, Want);
    }
}

TEST(q_file, HooksInstalledAndRemovedByStartAndStop)
{
    q_fopen_fn Open = nullptr;
    q_flength_fn Length = nullptr;
    q_GetFileHooks(&Open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Length);
    EXPECT_NE(Open, nullptr);
    EXPECT_NE(Length, nullptr);
    EXPECT_NE(q_GetPrintHook(), nullptr);

    q_FileKill();
    q_GetFileHooks(&Open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Length);
    EXPECT_EQ(Open, nullptr);
    EXPECT_EQ(q_GetPrintHook(), nullptr);
    q_FileInit();
    q_GetFileHooks(&Open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Length);
    EXPECT_NE(Open, nullptr);
}

TEST(q_file, WholeOperationsFromThreadsNeverInterleave)
{
    // The in-memory hooks are not thread-safe themselves (a log vector, a
    // growing file); the stdio lock around every operation keeps them whole.
    memfile_hooks Mem;
    Q_FILE* f = q_fopen("log.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::vector<std::thread> Threads;
    for (int t = 0; t < 4; ++t)
        Threads.emplace_back([f, t] {
            for (int i = 0; i < 200; ++i)
                q_fprintf(f, "<%d:%03d>", t, i);
        });
    for (std::thread& t : Threads)
        t.join();
    q_fclose(f);
    const std::string Text(Mem.Files["log.txt"].begin(), Mem.Files["log.txt"].end());
    ASSERT_EQ(Text.size(), 4u * 200u * 7u);
    for (size_t i = 0; i < Text.size(); i += 7)
    {
        ASSERT_EQ(Text[i], '<') << i;
        ASSERT_EQ(Text[i + 6], '>') << i;
    }
}
