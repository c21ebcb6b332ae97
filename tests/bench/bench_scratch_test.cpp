// The benchmark programs' scratch folders: a fresh one for every run, in the
// temporary folder the environment names, gone afterwards, and a folder that
// cannot be made said so in a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_scratch.h"
#include "test_support.h"

namespace
{
namespace fs = std::filesystem;

TEST(BenchScratch, EachIsFreshAndGoesWithItsFiles)
{
    dumkin_test::temp_dir Base;
    // Pointing TMPDIR at a private folder lets the last check demand that it is empty, since it
    // should hold only what the two scratch objects made.
    dumkin_test::scoped_env Tmp("TMPDIR", Base.Path());
    std::string First, Second;
    {
        bench_scratch A("dumkin-x-bench"), B("dumkin-x-bench");
        First = A.Path();
        // Copies are kept because B's path is empty after Remove and both objects are gone by the
        // checks after the block.
        Second = B.Path();
        EXPECT_NE(First, Second);
        for (const std::string& Path : {First, Second})
        {
            EXPECT_TRUE(fs::is_directory(Path)) << Path;
            EXPECT_EQ(fs::path(Path).parent_path(), fs::path(Base.Path())) << Path;
            // rfind with position 0 can match only at the start, so 0 means the name begins with
            // the prefix.
            EXPECT_EQ(fs::path(Path).filename().string().rfind("dumkin-x-bench-", 0), 0u) << Path;
        }
        EXPECT_TRUE(fs::is_empty(First));
        fs::create_directories(A.File("ai/deep"));
        std::ofstream(A.File("ai/deep/table.info")) << "rows";
        std::ofstream(B.File("level.export")) << "layer";
        // Removed now, before its owner goes; the other stays.
        B.Remove();
        EXPECT_FALSE(fs::exists(Second));
        EXPECT_TRUE(B.Path().empty());
        EXPECT_TRUE(fs::exists(A.File("ai/deep/table.info")));
    }
    EXPECT_FALSE(fs::exists(First));
    EXPECT_TRUE(fs::is_empty(Base.Path()));
}

TEST(BenchScratch, TheTemporaryFolderIsTmpdirElseTmp)
{
    dumkin_test::scoped_env Tmp("TMPDIR", "/var/somewhere");
    EXPECT_EQ(bench_TempBase(), "/var/somewhere");
    // A variable that is set but empty has to fall back to /tmp just like an unset one.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(bench_TempBase(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(bench_TempBase(), "/tmp");
}

TEST(BenchScratch, AFolderThatCannotBeMadeIsNamedWithItsCause)
{
    dumkin_test::temp_dir Base;
    std::ofstream(Base.File("plain-file")) << "x";
    fs::create_directories(Base.File("shut"));
    // Read and execute without write lets the owner list and enter the folder but not create
    // anything in it.
    fs::permissions(Base.File("shut"), fs::perms::owner_read | fs::perms::owner_exec);
    struct row
    {
        std::string In;
        const char* pCause;
    };
    const row Rows[] = {
        {Base.File("missing"), "No such file or directory"},
        {Base.File("plain-file"), "Not a directory"},
        {Base.File("shut"), "Permission denied"},
    };
    for (const row& R : Rows)
    {
        // The marker value shows that a failed call leaves the caller's path alone.
        std::string Path = "untouched", Error;
        const bool bMade = bench_MakeScratch(R.In, "dumkin-x-bench", Path, Error);
        // A privileged user may write into the read-only folder.
        if (bMade && R.In == Base.File("shut"))
            continue;
        EXPECT_FALSE(bMade) << R.In;
        EXPECT_EQ(Path, "untouched") << R.In;
        EXPECT_EQ(Error, "cannot make a scratch folder " + R.In + "/dumkin-x-bench-XXXXXX: " + R.pCause);
    }
    // Where a privileged user did get a folder inside, it stays there until Base removes the whole
    // tree.
    fs::permissions(Base.File("shut"), fs::perms::owner_all);
}

TEST(BenchScratchDeathTest, AProgramWithoutItsFolderStopsWithTheLine)
{
    // The fast style forks at the statement, so the child shares this Missing path. The threadsafe
    // style would run the test again in a new process with another random Base, and its message
    // would not match the parent's pattern.
    GTEST_FLAG_SET(death_test_style, "fast");
    dumkin_test::temp_dir Base;
    const std::string Missing = Base.File("gone");
    dumkin_test::scoped_env Tmp("TMPDIR", Missing);
    EXPECT_EXIT({ bench_scratch S("dumkin-x-bench"); }, testing::ExitedWithCode(1),
                "cannot make a scratch folder " + Missing + "/dumkin-x-bench-XXXXXX: No such file or directory");
}
} // namespace
