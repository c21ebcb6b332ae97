#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "q_debug.h"
#include "q_debug_capture.h"
#include "q_memory.h"
#include "q_threads.h"
#include "test_support.h"

TEST(q_memory, ReallocFollowsNullSizeZeroAndMarkerRules)
{
    // NULL grows like q_malloc.
    char* p = static_cast<char*>(q_realloc(nullptr, 16));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(static_cast<void*>(p), Q_EMPTY_BLOCK);
    std::memcpy(p, "0123456789abcdef", 16);

    // Growing keeps the contents.
    p = static_cast<char*>(q_realloc(p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);

    // Size 0 frees and hands back the marker, which q_free ignores.
    void* pEmpty = q_realloc(p, 0);
    EXPECT_EQ(pEmpty, Q_EMPTY_BLOCK);
    q_free(pEmpty);
    q_free(nullptr);

    // The marker grows again as if it were NULL (the heap never sees it).
    char* q = static_cast<char*>(q_realloc(pEmpty, 32));
    ASSERT_NE(q, nullptr);
    ASSERT_NE(static_cast<void*>(q), Q_EMPTY_BLOCK);
    std::memset(q, 0x5A, 32);
    EXPECT_EQ(q_realloc(Q_EMPTY_BLOCK, 0), Q_EMPTY_BLOCK);
    q_free(q);

    // Refused sizes leave the block valid.
    char* r = static_cast<char*>(q_malloc(8));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(q_malloc(-1), nullptr);
    EXPECT_EQ(q_realloc(r, -5), nullptr);
    r[7] = 1;
    q_free(r);
}

TEST(q_memory, AllocatesInsideAnOuterLevelOfTheGlobalLock)
{
    q_BeginAtomic();
    EXPECT_EQ(q_GetAtomicDepth(), 1);
    void* p = q_malloc(100);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(q_GetAtomicDepth(), 1);
    q_free(p);
    q_EndAtomic();
    EXPECT_EQ(q_GetAtomicDepth(), 0);
}

TEST(q_memory, DiagnosticsRecordNothing)
{
    EXPECT_EQ(q_MemGetUsed(), 0);
    EXPECT_EQ(q_MemGetFree(), -1);
    s32 a = 0, b = 0, c = 0;
    q_MemGetInfo(&a, &b, &c);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(q_MemMark("Starting Main Loop"), 0);

    char Buf[8];
    std::memset(Buf, 'x', sizeof(Buf));
    EXPECT_EQ(q_MemGetRecentAllocs(Buf, sizeof(Buf)), 0);
    for (char ch : Buf)
        EXPECT_EQ(ch, 0);
}

TEST(q_memory, MemFillWritesWholeWordsOnly)
{
    u8 Block[7];
    std::memset(Block, 0x11, sizeof(Block));
    q_MemFill(Block, 7);
    const u8 Expected[7] = {0xEF, 0xBE, 0xAD, 0xDE, 0x11, 0x11, 0x11};
    EXPECT_EQ(std::memcmp(Block, Expected, 7), 0);
}

TEST(q_memory, ShortNameKeepsTheLast24Characters)
{
    struct row
    {
        const char* pName;
        const char* pExpected;
    };
    const row Rows[] = {
        {"abcdefghijklmnopqrstuvwxyz0123", "ghijklmnopqrstuvwxyz0123"}, // 30 -> last 24
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},       // 24 stays
        {"short", "short"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        EXPECT_STREQ(q_MemShortName(r.pName), r.pExpected);
    }
    EXPECT_EQ(q_MemShortName(nullptr), nullptr);
}

// The test program runs between one q_Init and one q_Kill (count 1).
TEST(q_memory, InitCountNestsAndUnpairedKillStaysAtZero)
{
    ASSERT_EQ(q_IsInitialized(), 1);
    q_Init();
    EXPECT_EQ(q_IsInitialized(), 2);
    q_Kill();
    EXPECT_EQ(q_IsInitialized(), 1);
    EXPECT_EQ(q_GetThreadID(), 1); // still started

    q_Kill(); // stops the library
    EXPECT_EQ(q_IsInitialized(), 0);
    EXPECT_EQ(q_GetCurrentThread(), nullptr);
    q_Kill(); // unpaired: the count stays at 0
    EXPECT_EQ(q_IsInitialized(), 0);

    // So the next q_Init really starts the library again.
    q_Init();
    EXPECT_EQ(q_IsInitialized(), 1);
    ASSERT_NE(q_GetCurrentThread(), nullptr);
    EXPECT_STREQ(q_GetCurrentThread()->GetName(), "AppMain");
    EXPECT_EQ(q_GetThreadID(), 1);
}

TEST(q_memory, FailureReportGoesToMemoryFragmentsOnly)
{
    dumkin_test::temp_dir Dir;
    char Old[4096];
    ASSERT_NE(getcwd(Old, sizeof(Old)), nullptr);
    ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
    debug_capture Capture;
    q_MemReportFailure(100);
    q_MemReportFailure(70); // truncates the file: one report at a time
    q_MemLogFailure(100);   // channelled debug output: nothing visible
    q_MemPrintRecentAllocs();
    ASSERT_EQ(chdir(Old), 0);
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Dir.File("MemoryFragments.txt"));
    EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "Failed to Allocate 70 bytes\n");
    EXPECT_EQ(Capture.Get(), "");
}

TEST(q_memory, FailAfterRefusesExactlyOneLaterAllocation)
{
    q_MemFailAfter(1);
    void* a = q_malloc(8);
    void* b = q_malloc(8);
    void* c = q_malloc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);

    // A refused resize leaves the old block valid.
    static_cast<char*>(a)[0] = 'k';
    q_MemFailAfter(0);
    EXPECT_EQ(q_realloc(a, 64), nullptr);
    EXPECT_EQ(static_cast<char*>(a)[0], 'k');
    void* d = q_realloc(a, 64);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<char*>(d)[0], 'k');

    q_MemFailAfter(0);
    q_MemFailAfter(-1); // off again
    void* e = q_malloc(8);
    EXPECT_NE(e, nullptr);
    q_free(c);
    q_free(d);
    q_free(e);
}
