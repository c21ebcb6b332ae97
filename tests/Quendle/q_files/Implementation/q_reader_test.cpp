#include <gtest/gtest.h>

#include "q_reader.h"

#include <cstring>
#include <limits>
#include <vector>

#include "q_debug_capture.h"

TEST(qreader, TypedLittleEndianReadsAndStickyFailure)
{
    const u8 Bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x80, 0x3F};
    qreader r(Bytes, sizeof(Bytes));
    EXPECT_EQ(r.ReadU32(), 0x04030201u);
    EXPECT_EQ(r.ReadU8(), 0x05);
    EXPECT_FLOAT_EQ(r.ReadF32("one"), 1.0f);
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

// A float that is no number is replaced by the field's default where it is
// read: one line per value (a few per reader) names the data, field and
// offset; a refusing caller gets the count and the first field instead.
TEST(qreader, NonFiniteFloatsAreReplacedByTheDefaultWithALine)
{
    const f32 Values[] = {2.5f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                          -std::numeric_limits<f32>::infinity(), 7.0f};
    std::vector<u8> Bytes(sizeof(Values));
    std::memcpy(Bytes.data(), Values, sizeof(Values));
    {
        debug_capture Log;
        qreader r(Bytes.data(), Bytes.size());
        r.SetName("Volumes.bin");
        EXPECT_EQ(r.ReadF32("music", 100.0f), 2.5f);
        EXPECT_EQ(r.ReadF32("effects", 100.0f), 100.0f);
        EXPECT_EQ(r.ReadF32("voice", 50.0f), 50.0f);
        EXPECT_EQ(r.ReadF32("ambience"), 0.0f);
        EXPECT_EQ(r.ReadF32("last"), 7.0f);
        EXPECT_FALSE(r.Failed());
        EXPECT_EQ(r.NonFiniteCount(), 3);
        EXPECT_STREQ(r.NonFiniteField(), "effects");
        EXPECT_EQ(r.NonFiniteOffset(), 4u);
        EXPECT_TRUE(Log.Contains("qreader: Volumes.bin: effects at byte 4 is not a finite number (0x7FC00000); 100 is used instead\n"))
            << Log.Get();
        EXPECT_TRUE(Log.Contains("voice at byte 8")) << Log.Get();
        EXPECT_TRUE(Log.Contains("ambience at byte 12")) << Log.Get();
    }
    {
        // Many bad values: a few lines, then silence.
        std::vector<u8> Nans(4 * 20, 0xFF);
        debug_capture Log;
        qreader r(Nans.data(), Nans.size());
        for (int i = 0; i < 20; ++i)
            r.ReadF32("vertex");
        EXPECT_EQ(r.NonFiniteCount(), 20);
        const std::string Text = Log.Get();
        size_t Lines = 0;
        for (char c : Text)
            Lines += c == '\n';
        EXPECT_EQ(Lines, static_cast<size_t>(QREADER_NONFINITE_LINES));
        EXPECT_NE(Text.find("(further ones are not logged)"), std::string::npos);
    }
    {
        // A refusing caller: the reader says nothing; a sub-reader inherits it.
        debug_capture Log;
        qreader r(Bytes.data(), Bytes.size());
        r.RefuseNonFinite();
        qreader s = r.Sub(8);
        s.ReadF32("box");
        s.ReadF32("box");
        EXPECT_EQ(s.NonFiniteCount(), 1);
        EXPECT_STREQ(s.NonFiniteField(), "box");
        EXPECT_EQ(Log.Get(), "");
    }
}

// Names from data go into log lines only up to their terminator or length,
// with every byte that does not print escaped, and long ones cut.
TEST(q_printable, EscapesAndBoundsNamesFromData)
{
    const char Raw[] = {'a', '\n', 'b', '"', '\\', static_cast<char>(0xE9), 0, 'x'};
    EXPECT_STREQ(q_printable(Raw).Get(), "a\\x0Ab\\x22\\x5C\\xE9");
    EXPECT_STREQ(q_printable("abcdef", 3).Get(), "abc");
    EXPECT_STREQ(q_printable(nullptr).Get(), "(NULL)");
    const std::string Long(500, 'z');
    const std::string Cut = q_printable(Long.c_str()).Get();
    EXPECT_LT(Cut.size(), 130u);
    EXPECT_EQ(Cut.substr(Cut.size() - 3), "...");
    std::string Control(300, '\x01');
    const std::string Escaped = q_printable(Control.c_str()).Get();
    EXPECT_LT(Escaped.size(), 130u);
    EXPECT_EQ(Escaped.substr(0, 4), "\\x01");
}
