/*
 * Checks selection sets, which are lists of GUIDs reached through an index into a shared pool, and
 * the manager that loads named sets from a file. The fixture starts the pool before each test and,
 * afterwards, clears the manager before it stops the pool, since named sets refer to pool sets by
 * index. Most contents are checked through Walk, which uses the set's own cursor:
 * selset_BeginIterate places it and selset_GetNext advances it until it returns false. The tests
 * also cover growth, reuse of freed sets, invalid indices and incomplete files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/ObjectCore/SelSet/selset.h"
#include "q_file.h"
#include "test_support.h"

class selset_test : public ::testing::Test
{
protected:
    void SetUp() override { selset_Init(); }
    void TearDown() override
    {
        g_SelSetMgr.Clear();
        selset_Kill();
    }

    // Restarts the set's only cursor, so calling it in the middle of another walk over the same
    // set would disturb that walk.
    static std::vector<guid> Walk(s32 Set)
    {
        std::vector<guid> Out;
        guid G;
        selset_BeginIterate(Set);
        while (selset_GetNext(Set, &G))
            Out.push_back(G);
        return Out;
    }
};

// The first argument is the low word: SELTEST_A is 00000010_00000001 in text form.
const guid SELTEST_A = guid_Make(1, 0x10), SELTEST_B = guid_Make(2, 0x20), SELTEST_C = guid_Make(3, 0x30);

TEST_F(selset_test, WalksNewestFirstAndIgnoresDuplicates)
{
    const s32 Set = selset_Alloc();
    selset_Add(Set, SELTEST_A);
    selset_Add(Set, SELTEST_B);
    selset_Add(Set, SELTEST_C);
    // Adding B again neither raises the count nor moves it to the front.
    selset_Add(Set, SELTEST_B);
    EXPECT_EQ(selset_GetCount(Set), 3);
    EXPECT_EQ(Walk(Set), (std::vector<guid>{SELTEST_C, SELTEST_B, SELTEST_A}));
    EXPECT_TRUE(selset_Contains(Set, SELTEST_A));
    EXPECT_FALSE(selset_Contains(Set, guid_Make(1, 0x20))); // both words are compared
}

TEST_F(selset_test, RemovingTheCursorsMemberKeepsTheWalkGoing)
{
    const s32 Set = selset_Alloc();
    for (guid G : {SELTEST_A, SELTEST_B, SELTEST_C})
        selset_Add(Set, G);
    // Walk C, B, A, removing each member as it is returned ...
    std::vector<guid> Seen;
    guid G;
    selset_BeginIterate(Set);
    while (selset_GetNext(Set, &G))
    {
        Seen.push_back(G);
        // selset_GetNext has already moved the cursor past G, so removing G does not cut the walk
        // short.
        selset_Remove(Set, G);
    }
    EXPECT_EQ(Seen, (std::vector<guid>{SELTEST_C, SELTEST_B, SELTEST_A}));
    EXPECT_EQ(selset_GetCount(Set), 0);

    // ... and removing the member the cursor stands on moves it on.
    for (guid M : {SELTEST_A, SELTEST_B, SELTEST_C})
        selset_Add(Set, M);
    selset_BeginIterate(Set);
    ASSERT_TRUE(selset_GetNext(Set, &G)); // C; the cursor is now on B
    selset_Remove(Set, SELTEST_B);
    ASSERT_TRUE(selset_GetNext(Set, &G));
    EXPECT_EQ(G, SELTEST_A);
    EXPECT_FALSE(selset_GetNext(Set, &G));
    // At the end the output is set to 0 and does not keep the last member.
    EXPECT_EQ(G, 0u);
}

TEST_F(selset_test, PoolsGrowInTheirSteps)
{
    EXPECT_EQ(selset_GetHeaderCapacity(), 256);
    EXPECT_EQ(selset_GetMemberCapacity(), 1024);
    for (s32 i = 0; i < 256; i++)
        selset_Alloc();
    EXPECT_EQ(selset_GetHeaderCapacity(), 256);
    // The 257th set no longer fits and adds 128 headers: 256 + 128 = 384.
    const s32 Set = selset_Alloc();
    EXPECT_EQ(selset_GetHeaderCapacity(), 384);
    // One member more than 1024 adds another 1024. Starting at 1 keeps all GUIDs different, so
    // none is dropped as a duplicate.
    for (u32 i = 1; i <= 1025; i++)
        selset_Add(Set, guid_Make(i, 7));
    EXPECT_EQ(selset_GetMemberCapacity(), 2048);
    EXPECT_EQ(selset_GetCount(Set), 1025);
    selset_Free(Set);
    EXPECT_EQ(selset_GetMembersInUse(), 0);
}

TEST_F(selset_test, HighestNewIndexIsHandedOutFirstAndFreedSetsComeBack)
{
    const s32 First = selset_Alloc();
    // New indices are handed out from the top, so 256 headers start with 255. Once freed, 255
    // comes back before 254 is used.
    EXPECT_EQ(First, 255);
    selset_Free(First);
    EXPECT_EQ(selset_Alloc(), First);
}

TEST_F(selset_test, StartingAfterSetsWereMadeFreesTheirStorage)
{
    // The pool grows on demand before any start; a later start must free what
    // it grew (the leak checker of the sanitizer builds reports it otherwise).
    selset_Kill();
    const s32 Set = selset_Alloc(nullptr);
    ASSERT_GE(Set, 0);
    selset_Add(Set, SELTEST_A);
    selset_Init();
    EXPECT_EQ(selset_GetMembersInUse(), 0);
    // The earlier index means nothing after the restart; the new set must hold B alone, with no
    // trace of A.
    const s32 Again = selset_Alloc(nullptr);
    selset_Add(Again, SELTEST_B);
    EXPECT_EQ(Walk(Again), (std::vector<guid>{SELTEST_B}));
}

TEST_F(selset_test, NoSetIsHarmless)
{
    // Starts non-zero so that the reset to 0 shows.
    guid G = 99;
    EXPECT_FALSE(selset_GetNext(-1, &G));
    EXPECT_EQ(G, 0u);
    selset_Free(-1);
    selset_BeginIterate(-1);
    selset_Add(-1, SELTEST_A);
    selset_Add(1000000, SELTEST_A);
    EXPECT_EQ(selset_GetCount(-1), 0);
    // The refused adds must not have taken members from the pool either.
    EXPECT_EQ(selset_GetMembersInUse(), 0);
}

TEST_F(selset_test, ReadsNamedSetsFromFile)
{
    struct row
    {
        const char* pName;
        std::string Text;
        bool bResult;
        s32 Sets;
    };
    // Each set is written as GUID, member count, name and then the members; a count of 0 goes
    // straight on to the next set.
    const std::string Two = "\"00000001_00000002\" 2 \"Gate Guards\" \"00000010_00000020\" \"00000030_00000040\"\n"
                            "\"00000003_00000004\" 0 \"Empty\"";
    const row Rows[] = {
        {"ends right after the last token", Two, true, 2},
        {"ends in a line break", Two + "\n", false, 2},
        {"ends after a blank", Two + " ", false, 2},
        {"empty file", "", true, 0},
        {"a set GUID and then the end", "\"00000001_00000002\"", false, 0},
    };
    dumkin_test::temp_dir Dir;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // Cleared for each row so that the count below is that row's own.
        g_SelSetMgr.Clear();
        const std::string Path = Dir.File("SelectionSets.hss");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.Text.data(), r.Text.size()));
        // The result is separate from what was loaded: a blank or line break after the last token
        // gives false, yet both sets are there.
        EXPECT_EQ(g_SelSetMgr.ReadAll(Path.c_str()) != 0, r.bResult);
        ASSERT_EQ(g_SelSetMgr.GetCount(), r.Sets);
        if (r.Sets == 2)
        {
            const selset_named* p0 = g_SelSetMgr.Get(0);
            EXPECT_EQ(p0->Guid, guid_Make(2, 1));
            EXPECT_STREQ(p0->Name.Get(), "Gate Guards");
            // The last member in the file comes first, as a walk runs from newest to oldest. The
            // text has the high word first, so 00000030_00000040 is guid_Make(0x40, 0x30).
            EXPECT_EQ(Walk(p0->Set), (std::vector<guid>{guid_Make(0x40, 0x30), guid_Make(0x20, 0x10)}));
            EXPECT_EQ(selset_GetCount(g_SelSetMgr.Get(1)->Set), 0);
        }
    }
    EXPECT_FALSE(g_SelSetMgr.ReadAll(Dir.File("missing.hss").c_str()));
}

// The count in the file is only a claim: it says 2000000000, one member follows, and the set is
// kept with that one.
TEST_F(selset_test, HugeCountReadsOnlyWhatIsThere)
{
    dumkin_test::temp_dir Dir;
    const std::string Text = "\"00000001_00000002\" 2000000000 \"Big\" \"00000010_00000020\"";
    const std::string Path = Dir.File("SelectionSets.hss");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Text.data(), Text.size()));
    g_SelSetMgr.ReadAll(Path.c_str());
    ASSERT_EQ(g_SelSetMgr.GetCount(), 1);
    EXPECT_EQ(selset_GetCount(g_SelSetMgr.Get(0)->Set), 1);
}
