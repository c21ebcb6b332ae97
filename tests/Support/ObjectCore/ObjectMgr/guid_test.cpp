// Object identifiers: text forms, user ids and the generator's sequence.
#include "Support/ObjectCore/ObjectMgr/guid.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "q_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

static s64 s_GuidTestNow = 0;
static s32 s_GuidTestReads = 0;
static s32 s_GuidTestTickAfter = -1; // the clock moves on after this many reads
static s64 guid_TestClock()
{
    s_GuidTestReads++;
    if (s_GuidTestTickAfter >= 0 && s_GuidTestReads > s_GuidTestTickAfter)
        return s_GuidTestNow + 1;
    return s_GuidTestNow;
}

class guid_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_GuidTestNow = GUID_EPOCH + 0x12345;
        s_GuidTestReads = 0;
        s_GuidTestTickAfter = -1;
        guid_SetTimeSourceForTests(guid_TestClock);
        guid_Init();
    }
    void TearDown() override { guid_SetTimeSourceForTests(nullptr); }
};

TEST_F(guid_test, TextFormsRoundTrip)
{
    struct row
    {
        const char* pText;
        guid Expected;
    } Rows[] = {
        {"0012A4C3_0E8B1C07", 0x0012A4C30E8B1C07ull},
        {"0012a4c3:0e8b1c07", 0x0012A4C30E8B1C07ull},
        {"", 0},
        {"F", 0xF},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pText);
        EXPECT_EQ(R.Expected, guid_FromString(R.pText));
    }
    qstring S;
    guid_ToString(&S, 0x0012A4C30E8B1C07ull);
    EXPECT_STREQ("0012A4C3_0E8B1C07", S.Get());
}

TEST_F(guid_test, UserIdOfAName)
{
    struct row
    {
        const char* pName;
        u32 Id;
    } Rows[] = {
        {"smith", 0xD9E55},    // s m t h, then the length 5
        {"", 0},
        {"bbbbbbb", 0x00000},  // five zero letters
        {"aeiouaeiouaeiouaeiou", 0x100000}, // no letters: length 20 limited to 16 spills
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(R.Id, guid_UserIdOfName(R.pName));
    }
    setenv("USERNAME", "smith", 1);
    guid_Init();
    EXPECT_STREQ("smthh", guid_GetUserIdText());
    EXPECT_EQ(0xD9E55u, guid_GetUserId());
    unsetenv("USERNAME");
}

TEST_F(guid_test, SequenceWithinASecondAndTheWaitAfter1023)
{
    guid First = guid_New();
    guid Second = guid_New();
    u32 T = static_cast<u32>(s_GuidTestNow - GUID_EPOCH);
    EXPECT_EQ(T << 10, guid_Lo(First));
    EXPECT_EQ((T << 10) | 1, guid_Lo(Second));
    EXPECT_EQ(guid_GetUserId() << 12 | ((guid_GetProcessBits() << 6) & 0xFFF) | ((T >> 22) & 0x3F), guid_Hi(First));
    for (s32 i = 2; i < GUID_MAX_PER_SECOND; i++)
        guid_New();
    // The 1024th waits until the clock shows the next second; its sequence is 0.
    s_GuidTestTickAfter = s_GuidTestReads + 3;
    guid Next = guid_New();
    EXPECT_GT(s_GuidTestReads, s_GuidTestTickAfter);
    EXPECT_EQ((T + 1) << 10, guid_Lo(Next));

    // A save state carries the sequence.
    bitstream BS;
    BS.Init(64);
    guid_SaveState(BS);
    guid_Init();
    EXPECT_EQ(0u, guid_GetSequence());
    BS.SetCursor(0);
    guid_RestoreState(BS);
    EXPECT_EQ(1u, guid_GetSequence());
}

// A recorded run's GUIDs follow only the order they are made in: no login or
// process bits, a second every 512; every run (every guid_Init) makes the
// same ones, whatever the wall clock says, and never waits.
TEST_F(guid_test, CountedGuidsAreTheSameInEveryRun)
{
    guid_SetCounted(true);
    std::vector<guid> Runs[2];
    for (std::vector<guid>& Made : Runs)
    {
        guid_Init();
        EXPECT_EQ(guid_GetProcessBits(), 0u);
        EXPECT_EQ(guid_GetUserId(), 0u);
        for (s32 i = 0; i < 1200; i++)
            Made.push_back(guid_New());
        s_GuidTestNow += 1000; // the wall clock, ignored
    }
    guid_SetCounted(false);
    EXPECT_EQ(Runs[0], Runs[1]);
    EXPECT_EQ(guid_Lo(Runs[0][0]), 1u << 10);
    EXPECT_EQ(guid_Lo(Runs[0][511]), (1u << 10) | 511u);
    EXPECT_EQ(guid_Lo(Runs[0][512]), 2u << 10); // the next second, its sequence from 0
    EXPECT_EQ(guid_Lo(Runs[0][1199]), (3u << 10) | 175u);
    EXPECT_EQ(s_GuidTestReads, 0); // the clock was never read
}
