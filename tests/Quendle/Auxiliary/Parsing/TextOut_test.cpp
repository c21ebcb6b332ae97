/*
 * Checks the layout the section writer puts on disk, and that the reader gets the same values back
 * from it. Except in the tool rewrite, the order is OpenFile, AddHeader, a run of Add calls closed
 * by AddEndLine for a data line, then CloseFile; the file is examined only after that. Some tests
 * compare the raw text, down to the padding, while others feed it to text_in and compare values.
 * The Lights section is shared: one helper writes it through the API, another spells out the
 * expected text, and the tool test uses that text as both input and expected output.
 */
#include "Quendle/Auxiliary/Parsing/TextOut.h"

#include <gtest/gtest.h>

#include <string>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "q_vector.h"
#include "test_support.h"
#include "tool_text.h"

namespace
{
// Copies the bytes by range, so blanks, line ends and even zero bytes reach the comparison
// unchanged.
std::string textout_ReadAll(const std::string& Path)
{
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Path);
    return std::string(Bytes.begin(), Bytes.end());
}

std::string textout_Blanks(size_t n)
{
    return std::string(n, ' ');
}

// The two-line Lights section, laid out column by column as the writer must.
std::string textout_LightsExpected()
{
    std::string s;
    s += "[ Lights : 2 ]\n";
    // A heading is padded to its column width plus one gap: Name:s is 6 characters and 4 blanks
    // follow, which makes the 9 dashes below plus one. Pos:fff gives 7 + 26 = 33, or 32 dashes
    // plus one. The last column has no gap: 8 + 6 = 14.
    s += " { Name:s" + textout_Blanks(4) + "Pos:fff" + textout_Blanks(26) + "Radius:f" + textout_Blanks(6) + " }\n";
    s += "// " + std::string(9, '-') + " " + std::string(32, '-') + " " + std::string(14, '-') + "\n";
    // The three numbers of Pos are padded separately, to 11, 10 and 12 characters, 33 in total.
    // The first is sized by 10.000000 on the next line, so this line's padding depends on data
    // added after it.
    s += "   \"Lamp\"" + textout_Blanks(4) + "1.000000" + textout_Blanks(3) + "2.000000" + textout_Blanks(2) +
         "-3.000000" + textout_Blanks(3) + "100.000000" + textout_Blanks(4) + "\n";
    // The blank before 5.500000 stands where the minus of -3.000000 sits, which keeps the decimal
    // points in line.
    s += "   \"Torch\"" + textout_Blanks(3) + "10.000000" + textout_Blanks(2) + "0.000000" + textout_Blanks(2) +
         " 5.500000" + textout_Blanks(3) + "50.000000" + textout_Blanks(5) + "\n";
    // A line of three blanks ends the section and is part of the byte comparison.
    s += "   \n";
    return s;
}

// The count of 2 in the header matches the two AddEndLine calls. The type letters after the colon
// set how many values a field takes, so fff is followed by three.
void textout_WriteLights(text_out& Out)
{
    Out.AddHeader("Lights", 2);
    Out.AddField("Name:s", "Lamp");
    Out.AddField("Pos:fff", 1.0, 2.0, -3.0);
    Out.AddField("Radius:f", 100.0);
    Out.AddEndLine();
    Out.AddField("Name:s", "Torch");
    Out.AddField("Pos:fff", 10.0, 0.0, 5.5);
    Out.AddField("Radius:f", 50.0);
    Out.AddEndLine();
}
} // namespace

TEST(TextOut, WorkedExampleIsWrittenByteForByte)
{
    dumkin_test::temp_dir Dir;
    text_out Out;
    ASSERT_TRUE(Out.OpenFile(Dir.File("lights.txt").c_str()));
    textout_WriteLights(Out);
    Out.CloseFile();
    EXPECT_EQ(textout_ReadAll(Dir.File("lights.txt")), textout_LightsExpected());
}

TEST(TextOut, RewriteThroughTheToolGivesTheSameBytes)
{
    dumkin_test::temp_dir Dir;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("in.txt"), textout_LightsExpected().data(),
                                            textout_LightsExpected().size()));
    std::vector<tool_text_section> Sections;
    std::vector<std::string> Errors;
    ASSERT_TRUE(tool_TextRead(Dir.File("in.txt").c_str(), Sections, Errors));
    std::string Error;
    ASSERT_TRUE(tool_TextWrite(Dir.File("out.txt").c_str(), Sections, Error)) << Error;
    EXPECT_EQ(textout_ReadAll(Dir.File("out.txt")), textout_LightsExpected());
}

TEST(TextOut, NegativeValuesAlignTheirColumn)
{
    dumkin_test::temp_dir Dir;
    text_out Out;
    ASSERT_TRUE(Out.OpenFile(Dir.File("a.txt").c_str()));
    Out.AddHeader("N", 2);
    Out.AddS32("V", 5);
    Out.AddS32("W", 7);
    Out.AddEndLine();
    Out.AddS32("V", -5);
    Out.AddS32("W", 12);
    Out.AddEndLine();
    Out.CloseFile();
    std::string Text = textout_ReadAll(Dir.File("a.txt"));
    // Column V is 2 wide with the 5 right under the 5 of -5; W holds no
    // negative value, so it stays left-aligned.
    EXPECT_NE(Text.find("\n    5   7     \n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("\n   -5   12    \n"), std::string::npos) << Text;
}

TEST(TextOut, LongSectionsRepeatTheNamesEvery80Lines)
{
    struct row
    {
        int Lines;
        size_t Repeats;
    };
    const row Rows[] = {{200, 2}, {85, 0}, {90, 1}, {89, 0}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Lines);
        dumkin_test::temp_dir Dir;
        text_out Out;
        ASSERT_TRUE(Out.OpenFile(Dir.File("a.txt").c_str()));
        Out.AddHeader("Many", r.Lines);
        for (int i = 0; i < r.Lines; ++i)
        {
            Out.AddS32("Index", i);
            Out.AddEndLine();
        }
        Out.CloseFile();
        std::string Text = textout_ReadAll(Dir.File("a.txt"));
        size_t Count = 0;
        // The heading at the top of the section opens with a brace instead of slashes, so this
        // search counts only the repeats.
        for (size_t p = Text.find("// Index:d"); p != std::string::npos; p = Text.find("// Index:d", p + 1))
            Count++;
        EXPECT_EQ(Count, r.Repeats);
        if (r.Lines == 200)
        {
            // The block follows line 80 (index 79) and line 160 (index 159).
            EXPECT_NE(Text.find("   79      \n// --------\n// Index:d \n// --------\n   80 "), std::string::npos);
            EXPECT_NE(Text.find("   159     \n// --------\n// Index:d \n// --------\n   160 "), std::string::npos);
        }
    }
}

TEST(TextOut, WrittenValuesReadBackTheSame)
{
    dumkin_test::temp_dir Dir;
    text_out Out;
    ASSERT_TRUE(Out.OpenFile(Dir.File("a.txt").c_str()));
    Out.AddHeader("Things", -1);
    Out.AddString("Name", "box one");
    // These values are exact in binary and need at most three decimals, so the checks below can
    // ask for equality instead of a tolerance.
    Out.AddVector3("Pos", vector3(1.25f, -0.5f, 1000.125f));
    Out.AddGuid("Id", 0x0000001200000034ull);
    // Any nonzero value counts as true, so 7 is expected back as 1.
    Out.AddBool("On", 7);
    Out.AddEndLine();
    Out.CloseFile();

    text_in In;
    ASSERT_TRUE(In.OpenFile(Dir.File("a.txt").c_str()));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_EQ(In.GetHeaderCount(), -1);
    ASSERT_TRUE(In.ReadFields());
    char Name[256];
    vector3 Pos;
    u64 Id = 0;
    qbool On = 0;
    EXPECT_TRUE(In.GetString("Name", Name));
    EXPECT_TRUE(In.GetVector3("Pos", Pos));
    EXPECT_TRUE(In.GetGuid("Id", Id));
    EXPECT_TRUE(In.GetBool("On", On));
    EXPECT_STREQ(Name, "box one");
    EXPECT_EQ(Pos.x, 1.25f);
    EXPECT_EQ(Pos.y, -0.5f);
    EXPECT_EQ(Pos.z, 1000.125f);
    EXPECT_EQ(Id, 0x0000001200000034ull);
    EXPECT_EQ(On, 1);
    // The 64-bit id is written as a quoted string: high half, colon, low half, with eight hex
    // digits in each.
    EXPECT_NE(textout_ReadAll(Dir.File("a.txt")).find("\"00000012:00000034\""), std::string::npos);
}

TEST(TextOut, ValuesBeyondTheFormatAreMendedNotWritten)
{
    dumkin_test::temp_dir Dir;
    text_out Out;
    ASSERT_TRUE(Out.OpenFile(Dir.File("a.txt").c_str()));
    Out.AddHeader("Odd", 2);
    Out.AddString("Say", "he said \"hi\"");
    Out.AddS32("N", 1);
    Out.AddEndLine();
    Out.AddString("Say", std::string(300, 'x').c_str());
    // This line leaves out N and adds a field the first line did not declare.
    Out.AddF32("Other", 1.0f);
    Out.AddEndLine();
    Out.CloseFile();
    // The input departs from the format in four ways: inner quotes, 300 characters, an undeclared
    // field and a missing N. The expected total is 3, so they don't map one to one onto errors.
    EXPECT_EQ(Out.GetErrorCount(), 3);

    text_in In;
    ASSERT_TRUE(In.OpenFile(Dir.File("a.txt").c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    // Room for the 255 characters an overlong string is cut to, plus the terminator.
    char Say[256];
    s32 N = -1;
    ASSERT_TRUE(In.GetField("Say:s", Say));
    ASSERT_TRUE(In.GetField("N:d", &N));
    EXPECT_STREQ(Say, "he said 'hi'");
    ASSERT_TRUE(In.ReadFields());
    ASSERT_TRUE(In.GetField("Say:s", Say));
    ASSERT_TRUE(In.GetField("N:d", &N));
    EXPECT_EQ(std::string(Say), std::string(255, 'x'));
    // The omitted N reads as 0, which differs from both the initial -1 and the 1 on the first
    // line, so a leftover value would show up here.
    EXPECT_EQ(N, 0);
    EXPECT_EQ(In.GetErrorCount(), 0);
}

TEST(TextOut, EmptySectionReadsBack)
{
    dumkin_test::temp_dir Dir;
    text_out Out;
    ASSERT_TRUE(Out.OpenFile(Dir.File("a.txt").c_str()));
    // With a count of 0, the next AddHeader follows directly, with no field or AddEndLine between.
    Out.AddHeader("Nothing", 0);
    Out.AddHeader("After", -1);
    Out.AddS32("X", 3);
    Out.AddEndLine();
    Out.CloseFile();
    text_in In;
    ASSERT_TRUE(In.OpenFile(Dir.File("a.txt").c_str()));
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "Nothing");
    EXPECT_EQ(In.GetHeaderCount(), 0);
    // Goes straight to the next header without ReadFields, since the empty section has no data
    // lines to consume.
    ASSERT_TRUE(In.ReadHeader());
    EXPECT_STREQ(In.GetHeaderName(), "After");
    EXPECT_EQ(In.GetErrorCount(), 0);
}
