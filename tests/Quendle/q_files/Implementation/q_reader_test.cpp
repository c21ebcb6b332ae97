#include <gtest/gtest.h>

#include "q_reader.h"

TEST(qreader, TypedLittleEndianReadsAndStickyFailure)
{
    const u8 Bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x80, 0x3F};
    qreader r(Bytes, sizeof(Bytes));
    EXPECT_EQ(r.ReadU32(), 0x04030201u);
    EXPECT_EQ(r.ReadU8(), 0x05);
    EXPECT_FLOAT_EQ(r.ReadF32(), 1.0f);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(r.ReadU16(), 0);
    EXPECT_TRUE(r.Failed());
    // Once failed, later reads that would fit still fail.
    r.Seek(0);
    EXPECT_FALSE(r.Has(1));
}

TEST(qreader, SubRangeIsBoundedAndShortSourceFailsBoth)
{
    const u8 Bytes[] = {1, 2, 3, 4, 5, 6};
    qreader r(Bytes, sizeof(Bytes));
    qreader s = r.Sub(4);
    EXPECT_EQ(s.Size(), 4u);
    EXPECT_EQ(s.ReadU32(), 0x04030201u);
    EXPECT_EQ(s.ReadU8(), 0);
    EXPECT_TRUE(s.Failed());
    EXPECT_FALSE(r.Failed());
    qreader t = r.Sub(3);
    EXPECT_TRUE(t.Failed());
    EXPECT_TRUE(r.Failed());
}

TEST(qreader, StringAtNeedsATerminatorInsideTheData)
{
    const char Bytes[] = {'a', 'b', 0, 'c', 'd'};
    qreader r(Bytes, sizeof(Bytes));
    ASSERT_NE(r.StringAt(0), nullptr);
    EXPECT_STREQ(r.StringAt(0), "ab");
    EXPECT_EQ(r.StringAt(3), nullptr);
    EXPECT_EQ(r.StringAt(5), nullptr);
    EXPECT_EQ(r.StringAt(0, 1), nullptr);
    EXPECT_NE(r.StringAt(0, 2), nullptr);
}
