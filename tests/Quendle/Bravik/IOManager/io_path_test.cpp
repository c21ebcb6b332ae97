/*
 * Checks how names in any letter case and with either slash are turned into real paths on the
 * host. io_ResolvePath looks a name up below a root and refuses one that would leave it, unless
 * the name lies in a folder allowed beforehand with io_AllowRoot. io_MatchHostPath only corrects
 * the case of the parts that exist and keeps the rest as given. The allowed folders and the
 * current folder are shared by the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Quendle/Bravik/IOManager/io_path.h"
#include "io_test_support.h"

using namespace io_test;

TEST(IoPath, ResolvesNamesOfAnyCaseAndSeparator)
{
    dumkin_test::temp_dir Dir;
    std::filesystem::create_directories(Dir.File("Data/Levels"));
    dumkin_test::WriteFileBytes(Dir.File("Data/Levels/One.txt"), "1", 1);
    const std::string Want = Dir.File("Data/Levels/One.txt");
    struct row
    {
        const char* pName;
        // With true, the last part of the name may be missing and is kept as written, but its
        // folder must exist: New.txt is accepted in Data/Levels and refused in NoSuchDir.
        bool bCreate;
        const char* pOut; // below Dir, NULL for refused or missing
    } Rows[] = {
        {"Data/Levels/One.txt", false, "Data/Levels/One.txt"},
        {"data\\LEVELS\\one.TXT", false, "Data/Levels/One.txt"},
        {"\\DATA\\\\levels//ONE.txt", false, "Data/Levels/One.txt"},
        {".\\data\\levels\\one.txt", false, "Data/Levels/One.txt"},
        {"data\\levels\\two.txt", false, nullptr},
        {"DATA\\levels\\New.txt", true, "Data/Levels/New.txt"},
        {"NoSuchDir\\New.txt", true, nullptr},
        {"data\\..\\..\\etc\\passwd", false, nullptr},
        {"..", true, nullptr},
        {"C:\\windows\\x.txt", false, nullptr},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        char Out[512];
        const bool bOk = io_ResolvePath(Dir.Path().c_str(), r.pName, r.bCreate, Out, sizeof(Out), "test");
        EXPECT_EQ(bOk, r.pOut != nullptr);
        // Out is looked at only after a success, and a row that expects a refusal has no path to
        // compare with.
        if (r.pOut && bOk)
        {
            EXPECT_EQ(std::string(Out), Dir.File(r.pOut));
        }
    }
}

TEST(IoPath, NamesNeverLeaveTheirRoot)
{
    dumkin_test::temp_dir Dir;
    dumkin_test::WriteFileBytes(Dir.File("Save.bin"), "1", 1);
    char Out[512];
    {
        debug_capture Capture;
        // With an empty root, an absolute name is refused even though the file exists, because its
        // folder has not been allowed yet.
        EXPECT_FALSE(io_ResolvePath("", Dir.File("Save.bin").c_str(), false, Out, sizeof(Out), "scope"));
        EXPECT_NE(debug_capture::Text().find("scope - refused"), std::string::npos);
        // The first '..' only cancels 'a'; the second would climb above the root. Asking to create
        // the file makes no difference.
        EXPECT_FALSE(io_ResolvePath("", "a/../../x", true, Out, sizeof(Out), "scope"));
        EXPECT_NE(debug_capture::Text().find("'..' leaves the data root"), std::string::npos);
    }
    // Folders the application allows may be named absolutely, any case.
    io_AllowRoot(Dir.Path().c_str());
    EXPECT_TRUE(io_ResolvePath("", (Dir.Path() + "\\SAVE.BIN").c_str(), false, Out, sizeof(Out), "scope"));
    EXPECT_EQ(std::string(Out), Dir.File("Save.bin"));
    // An allowed folder does not cover its parent, nor a sibling whose name merely begins the
    // same: the match has to end at a separator, so '-other/x' stays outside.
    EXPECT_FALSE(io_ResolvePath("", (Dir.Path() + "/../x").c_str(), true, Out, sizeof(Out), "scope"));
    EXPECT_FALSE(io_ResolvePath("", (Dir.Path() + "-other/x").c_str(), true, Out, sizeof(Out), "scope"));
    // Takes the permission back, and the name that worked above is refused again. It also keeps
    // the allowed folder from reaching later tests.
    io_ClearAllowedRoots();
    EXPECT_FALSE(io_ResolvePath("", Dir.File("Save.bin").c_str(), false, Out, sizeof(Out), "scope"));
}

TEST(IoPath, SeesFilesMadeAfterTheFolderWasListed)
{
    dumkin_test::temp_dir Dir;
    dumkin_test::WriteFileBytes(Dir.File("One.txt"), "1", 1);
    char Out[512];
    ASSERT_TRUE(io_ResolvePath(Dir.Path().c_str(), "ONE.TXT", false, Out, sizeof(Out), "test"));
    // This miss comes before the file is made, so the folder has been searched without it. The
    // lookup after the write must still find it, whatever was remembered from here.
    EXPECT_FALSE(io_ResolvePath(Dir.Path().c_str(), "TWO.TXT", false, Out, sizeof(Out), "test"));
    dumkin_test::WriteFileBytes(Dir.File("Two.txt"), "2", 1);
    ASSERT_TRUE(io_ResolvePath(Dir.Path().c_str(), "two.TXT", false, Out, sizeof(Out), "test"));
    EXPECT_EQ(std::string(Out), Dir.File("Two.txt"));
}

// A folder about to be made below the data: the parts that exist in any
// letter case are named as on disk, so the folder made never stands beside
// an existing one that differs only in case (which would hide its files).
TEST(IoPath, MatchesTheFoldersThatExistInAnyCase)
{
    dumkin_test::temp_dir Dir;
    std::filesystem::create_directories(Dir.File("Data/common/scripts"));
    // Where the file system tells case apart these are two folders, and the rows below expect an
    // exact match to win over one that differs in case.
    std::filesystem::create_directories(Dir.File("Data/Both"));
    std::filesystem::create_directories(Dir.File("Data/both"));
    // Matching stops at the first part that does not exist: below New, 'Scripts' keeps its capital
    // although common/scripts exists. Empty parts, '.' and a closing slash are dropped. A '..' is
    // kept, and the part after it is matched in the parent, which turns 'Common' into 'common'.
    struct row
    {
        const char* pName;
        const char* pWant; // below Dir
    } Rows[] = {
        {"Data/Common/the dumkin demo", "Data/common/the dumkin demo"},
        {"DATA/COMMON/Scripts", "Data/common/scripts"},
        {"Data//common/./scripts/", "Data/common/scripts"},
        {"Data/Common/New/Scripts", "Data/common/New/Scripts"},
        {"Data/both/x", "Data/both/x"},
        {"Data/Both/x", "Data/Both/x"},
        {"data/common/../Common", "Data/common/../common"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        char Out[512];
        ASSERT_TRUE(io_MatchHostPath((Dir.Path() + "/" + r.pName).c_str(), Out, sizeof(Out)));
        EXPECT_EQ(std::string(Out), Dir.File(r.pWant));
    }
    // Relative to the current folder, as the roots may be.
    const std::filesystem::path Old = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());
    char Out[512];
    EXPECT_TRUE(io_MatchHostPath("DATA/Common/x", Out, sizeof(Out)));
    // Restored before the result is compared, so the process is back in its own folder. A relative
    // path gives a relative result, with no folder put in front.
    std::filesystem::current_path(Old);
    EXPECT_STREQ(Out, "Data/common/x");
    // A result that does not fit is refused.
    EXPECT_FALSE(io_MatchHostPath((Dir.Path() + "/Data/Common/x").c_str(), Out, 8));
    // An empty path is refused even though the buffer has plenty of room.
    EXPECT_FALSE(io_MatchHostPath("", Out, sizeof(Out)));
}
