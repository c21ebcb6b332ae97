#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "q_bitmap.h"
#include "q_bitmap_test_support.h"
#include "q_debug_capture.h"
#include "q_safefile.h"
#include "test_support.h"

using dumkin_test::ReadFileBytes;
using dumkin_test::temp_dir;
using dumkin_test::WriteFileBytes;

namespace
{
bool safefiletest_Exists(const std::string& Path)
{
    return access(Path.c_str(), F_OK) == 0;
}
} // namespace

TEST(q_safefile, WritesThroughAHiddenTemporaryAndRemovesStaleOnes)
{
    temp_dir Dir;
    const std::string Path = Dir.File("Settings.bin");
    char Temp[512];
    ASSERT_TRUE(q_SafeTempName(Path.c_str(), Temp, sizeof(Temp)));
    EXPECT_EQ(std::string(Temp), Dir.File(".Settings.bin.tmp"));
    char Bare[64];
    ASSERT_TRUE(q_SafeTempName("a.qbmp", Bare, sizeof(Bare)));
    EXPECT_STREQ(Bare, ".a.qbmp.tmp");

    // What a killed run left: a half hidden temporary and an older visible one.
    ASSERT_TRUE(WriteFileBytes(Temp, "half", 4));
    ASSERT_TRUE(WriteFileBytes(Path + ".tmp", "half", 4));
    ASSERT_TRUE(q_SafeWriteFile(Path.c_str(), "12345678", 8));
    std::vector<unsigned char> Bytes = ReadFileBytes(Path);
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "12345678");
    EXPECT_FALSE(safefiletest_Exists(Temp));
    EXPECT_FALSE(safefiletest_Exists(Path + ".tmp"));

    // A write that cannot happen keeps the old file.
    ASSERT_EQ(mkdir(Temp, 0700), 0);
    EXPECT_FALSE(q_SafeWriteFile(Path.c_str(), "abc", 3));
    Bytes = ReadFileBytes(Path);
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "12345678");
    {
        // Its line names the system's reason.
        debug_capture Capture;
        EXPECT_FALSE(q_SafeWriteFile(Dir.File("missing/x.bin").c_str(), "abc", 3));
        EXPECT_EQ(Capture.Get(), "q_SafeWriteFile: cannot create \"" + Dir.File("missing/.x.bin.tmp") +
                                     "\": No such file or directory\n");
    }
    rmdir(Temp);
}

TEST(q_safefile, TemporaryNamesOfAnExtension)
{
    // pTarget: the file the temporary replaces (null: the name is none).
    struct row
    {
        const char* pName;
        const char* pExt;
        bool bTemp;
        const char* pTarget;
    };
    const row Rows[] = {
        {".Slumberfield - 1.dumkin.tmp", ".dumkin", true, "Slumberfield - 1.dumkin"},
        {".Slumberfield - 1.qbmp.tmp", ".qbmp", true, "Slumberfield - 1.qbmp"},
        {"Slumberfield - 1.qbmp.tmp", ".qbmp", true, "Slumberfield - 1.qbmp"},
        {".A.QBMP.TMP", ".qbmp", true, "A.QBMP"},
        {".CameraSettings.bin.tmp", ".bin", true, "CameraSettings.bin"},
        {"Slumberfield - 1.qbmp", ".qbmp", false, nullptr},
        {"Slumberfield - 1.dumkin", ".dumkin", false, nullptr},
        {".qbmp.tmp", ".qbmp", false, "qbmp"},
        {"qbmp.tmp", ".qbmp", false, "qbmp"},
        {".x.dumkin.tmp", ".qbmp", false, "x.dumkin"},
        {".tmp", ".qbmp", false, nullptr},
        {"..tmp", ".qbmp", false, nullptr},
        {"", ".qbmp", false, nullptr},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(q_IsSafeTempOf(R.pName, R.pExt), R.bTemp);
        char Target[64] = "unchanged";
        EXPECT_EQ(q_SafeTempTarget(R.pName, Target, sizeof(Target)), R.pTarget != nullptr);
        if (R.pTarget)
        {
            EXPECT_STREQ(Target, R.pTarget);
        }
    }
    // The name of q_SafeTempName's temporary gives back the file's; a buffer
    // too small for it gives nothing.
    char Temp[64], Target[64];
    ASSERT_TRUE(q_SafeTempName("AudioSettings.bin", Temp, sizeof(Temp)));
    ASSERT_TRUE(q_SafeTempTarget(Temp, Target, sizeof(Target)));
    EXPECT_STREQ(Target, "AudioSettings.bin");
    EXPECT_FALSE(q_SafeTempTarget(Temp, Target, 17));
    EXPECT_TRUE(q_SafeTempTarget(Temp, Target, 18));
}

// A full disk refuses what the write buffer still holds only when it is
// flushed: a small bitmap written to /dev/full must not report success.
TEST(q_safefile, BitmapWritesToAFullDiskFail)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    qbitmap Bm;
    qbitmaptest_MakeBitmap(Bm, QBM_FMT_32_ARGB_8888, 4, 4);
    EXPECT_EQ(Bm.Save("/dev/full"), 0);
    EXPECT_EQ(Bm.SaveTGA("/dev/full"), 0);
}
