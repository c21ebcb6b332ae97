/*
 * Writes string table files into a temporary directory, loads them through the manager or straight
 * into a table, and compares what the lookups return. Entries pass through the tool's writer,
 * which yields the binary image; the refusal tests damage such an image byte by byte or supply raw
 * bytes. The manager finds a table by name and then a text by key or index, and falls back to the
 * key itself when a text lookup fails. Tests on the fixture share one manager per test and mostly
 * use the table name "ui", which the teardown relies on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "test_support.h"
#include "tool_strings.h"

namespace
{
// Turns a null result into the visible text "(null)", since building a std::u16string from a null
// pointer is undefined. A failed comparison then prints instead of crashing the test.
std::u16string strmgr_Text(const qwchar* p) { return p ? std::u16string(p) : std::u16string(u"(null)"); }

} // namespace

class string_mgr_test : public ::testing::Test
{
protected:
    // Loops because the same name can be loaded more than once and UnloadTable takes away one
    // table per call. A test that loads under a name other than "ui" is not covered here.
    void TearDown() override
    {
        while (m_Mgr.FindTable("ui"))
            m_Mgr.UnloadTable("ui");
    }

    // Builds a table file from the entries and returns its path. The check is an EXPECT because
    // the ASSERT macros return without a value and so do not compile in a function that returns a
    // string.
    std::string Write(const std::string& File, const std::vector<tool_string_entry>& Entries)
    {
        std::string Path = m_Dir.File(File);
        std::string Error;
        EXPECT_TRUE(tool_StringsWrite(Path.c_str(), Entries, Error)) << Error;
        return Path;
    }
    std::string WriteBytes(const std::string& File, const std::vector<unsigned char>& Bytes)
    {
        std::string Path = m_Dir.File(File);
        // data() of an empty vector may be null, so the empty file case passes the address of a
        // real byte together with size 0.
        static const unsigned char s_None = 0;
        EXPECT_TRUE(dumkin_test::WriteFileBytes(Path, Bytes.empty() ? &s_None : Bytes.data(), Bytes.size()));
        return Path;
    }

    // Declared before the manager, so it is destroyed after it.
    dumkin_test::temp_dir m_Dir;
    string_mgr m_Mgr;
};

namespace
{
// Deliberately not in key order. Upper-cased and sorted, the keys become IDS_ALT 0, IDS_DONE 1,
// IDS_EURO 2, IDS_QUIT 3 and IDS_QUIT_PC 4, and the index checks in Lookups depend on these
// positions. A new entry can shift them.
const std::vector<tool_string_entry> k_UiEntries = {
    {"IDS_DONE", u"Done", u""},
    {"IDS_QUIT", u"Quit", u""},
    {"IDS_QUIT_PC", u"Quit to desktop", u""},
    {"ids_alt", u"Main", u"Extra line"},
    {"IDS_EURO", u"\u20AC 5", u""},
};
} // namespace

TEST_F(string_mgr_test, Lookups)
{
    ASSERT_TRUE(m_Mgr.LoadTable("ui", Write("ui.bin", k_UiEntries).c_str()));
    EXPECT_EQ(m_Mgr.GetCount("ui"), 5);
    EXPECT_EQ(m_Mgr.GetCount("nothing"), 0);

    struct row
    {
        const char* pTable;
        const char* pKey;
        std::u16string Text;
        std::u16string Alt;
    };
    // Text is what GetString returns and Alt what GetStringAlt returns. The two differ for a
    // missing key, where the alternative text is empty, but both return the key when the table
    // itself is missing.
    const row Rows[] = {
        {"ui", "IDS_DONE", u"Done", u""},
        {"ui", "ids_done", u"Done", u""},                  // keys are upper-cased
        {"ui", "IDS_QUIT", u"Quit to desktop", u""},       // the "_PC" variant wins
        {"ui", "IDS_QUIT_PC", u"Quit to desktop", u""},
        {"ui", "IDS_ALT", u"Main", u"Extra line"},
        {"ui", "IDS_EURO", u"\u20AC 5", u""},
        {"ui", "IDS_MISSING", u"IDS_MISSING", u""},         // missing key: the key / empty
        {"ui", "", u"", u""},
        {"UI", "IDS_DONE", u"IDS_DONE", u"IDS_DONE"},       // table names are case-sensitive
        {"absent", "ids_done", u"ids_done", u"ids_done"},   // missing table: the key as given
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(std::string(R.pTable) + ":" + R.pKey);
        EXPECT_EQ(strmgr_Text(m_Mgr.GetString(R.pTable, R.pKey)), R.Text);
        EXPECT_EQ(strmgr_Text(m_Mgr.GetStringAlt(R.pTable, R.pKey)), R.Alt);
    }

    // Index lookups: linear and without regard to case; sorted order.
    EXPECT_EQ(m_Mgr.FindIndex("ui", "ids_alt"), 0);
    EXPECT_EQ(m_Mgr.FindIndex("ui", "IDS_QUIT_PC"), 4);
    EXPECT_EQ(m_Mgr.FindIndex("ui", "IDS_NONE"), -1);
    EXPECT_EQ(m_Mgr.FindIndex("absent", "IDS_DONE"), -1);
    EXPECT_EQ(strmgr_Text(m_Mgr.GetStringByIndex("ui", 1)), u"Done");
    // Five entries occupy indices 0 to 4, so 5 is the first one out of range. Index lookups have
    // no key to fall back on and return null.
    EXPECT_EQ(m_Mgr.GetStringByIndex("ui", 5), nullptr);
    EXPECT_EQ(m_Mgr.GetStringByIndex("ui", -1), nullptr);
    EXPECT_EQ(m_Mgr.GetStringByIndex("absent", 0), nullptr);
}

TEST_F(string_mgr_test, BinarySearchFindsEveryKeyAndNothingElse)
{
    // Covers the empty table, the smallest sizes, an odd size and a power of two, where errors in
    // the bounds of a halving search tend to show.
    for (size_t n : {0u, 1u, 2u, 3u, 37u, 64u})
    {
        SCOPED_TRACE(n);
        std::vector<tool_string_entry> Entries;
        for (size_t i = 0; i < n; i++)
        {
            // Stepping by 7 modulo 101 gives 0, 7, 14 and so on up to 98, then 4 at i = 15, so the
            // entries reach the writer out of order. The index appended next ties each key to its
            // entry.
            std::string Key = dumkin_test::Numbered("K", static_cast<long long>(i * 7 % 101));
            Key += dumkin_test::Numbered("_", static_cast<long long>(i));
            const std::string Text = dumkin_test::Numbered("text ", static_cast<long long>(i));
            // The text is plain ASCII, so widening it char by char gives correct UTF-16.
            Entries.push_back({Key, std::u16string(Text.begin(), Text.end()), u""});
        }
        string_table Table;
        // For n = 0 the load must still succeed: a file that states a count of zero is valid,
        // unlike a file with no bytes.
        ASSERT_TRUE(Table.Load("t", Write("t.bin", Entries).c_str()));
        EXPECT_EQ(Table.GetCount(), static_cast<s32>(n));
        for (const tool_string_entry& E : Entries)
        {
            const qwchar* p = Table.FindText(E.Key.c_str());
            ASSERT_NE(p, nullptr) << E.Key;
            EXPECT_EQ(std::u16string(p), E.Text);
        }
        // Before the first, after the last, between two keys.
        for (const char* pMiss : {"", "A", "K", "K0", "K50", "ZZZ", "\x7F"})
            EXPECT_EQ(Table.FindText(pMiss), nullptr) << pMiss;
    }
}

TEST_F(string_mgr_test, UnloadRemovesTheFirstOfTwoTables)
{
    ASSERT_TRUE(m_Mgr.LoadTable("ui", Write("a.bin", {{"IDS_X", u"first", u""}}).c_str()));
    ASSERT_TRUE(m_Mgr.LoadTable("ui", Write("b.bin", {{"IDS_X", u"second", u""}}).c_str()));
    // With two tables of the same name the one loaded first answers. Unloading it uncovers the
    // second rather than removing both.
    EXPECT_EQ(strmgr_Text(m_Mgr.GetString("ui", "IDS_X")), u"first");
    m_Mgr.UnloadTable("ui");
    EXPECT_EQ(strmgr_Text(m_Mgr.GetString("ui", "IDS_X")), u"second");
    m_Mgr.UnloadTable("ui");
    EXPECT_EQ(m_Mgr.FindTable("ui"), nullptr);
    EXPECT_EQ(strmgr_Text(m_Mgr.GetString("ui", "IDS_X")), u"IDS_X");
    m_Mgr.UnloadTable("ui"); // unknown: nothing happens
}

TEST_F(string_mgr_test, BadFilesAreRefused)
{
    std::vector<std::uint8_t> Good;
    std::string Error;
    ASSERT_TRUE(tool_StringsBuild({{"A", u"x", u"y"}, {"B", u"z", u""}}, Good, Error));
    // Returns a copy of the good image with four bytes at At replaced by v, lowest byte first, so
    // Patch(0, 1000) writes E8 03 00 00. Good stays intact for the next row. At + 3 must lie
    // inside the image, as nothing checks it.
    auto Patch = [&](size_t At, std::uint32_t v) {
        std::vector<unsigned char> b(Good.begin(), Good.end());
        for (int i = 0; i < 4; i++)
            b[At + i] = static_cast<unsigned char>(v >> (8 * i));
        return b;
    };
    struct row
    {
        const char* pName;
        std::vector<unsigned char> Bytes;
        const char* pMessage;
    };
    // The image starts with a 32-bit entry count, followed by 32-bit offsets into the text area,
    // so bytes 4 and 8 hold the first two offsets. Cutting two bytes from the end removes the last
    // string's 16-bit terminator, and cutting one leaves half of it. The "offsets only" row has
    // count 1 and offset 0 but no text for it to point at.
    const row Rows[] = {
        {"empty file", {}, "has no entry count"},
        {"three bytes", {1, 0, 0}, "has no entry count"},
        {"count too large", Patch(0, 1000), "count 1000 too large"},
        {"count negative", Patch(0, 0xFFFFFFFFu), "too large"},
        {"offset past the end", Patch(8, 0x10000), "outside the text area"},
        {"odd offset", Patch(4, 1), "outside the text area"},
        {"last string unterminated", std::vector<unsigned char>(Good.begin(), Good.end() - 2), "runs past the end"},
        {"odd tail", std::vector<unsigned char>(Good.begin(), Good.end() - 1), "runs past the end"},
        {"offsets only", {1, 0, 0, 0, 0, 0, 0, 0}, "outside the text area"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::string Path = WriteBytes("bad.bin", R.Bytes);
        // Created before the load so that the message of this row's refusal ends up in it.
        debug_capture Capture;
        EXPECT_FALSE(m_Mgr.LoadTable("ui", Path.c_str()));
        EXPECT_TRUE(Capture.Contains("string_table::Load  " + Path + ": ")) << Capture.Get();
        EXPECT_TRUE(Capture.Contains(R.pMessage)) << Capture.Get();
        // A refused load must leave no half-built table behind under the name, so the lookup below
        // falls back to the key.
        EXPECT_EQ(m_Mgr.FindTable("ui"), nullptr);
        EXPECT_EQ(strmgr_Text(m_Mgr.GetString("ui", "A")), u"A");
    }

    // A missing file logs nothing.
    debug_capture Capture;
    EXPECT_FALSE(m_Mgr.LoadTable("ui", m_Dir.File("none.bin").c_str()));
    EXPECT_EQ(Capture.Get(), "");

    // The good image loads.
    ASSERT_TRUE(m_Mgr.LoadTable("ui", WriteBytes("good.bin", std::vector<unsigned char>(Good.begin(), Good.end())).c_str()));
    EXPECT_EQ(strmgr_Text(m_Mgr.GetStringAlt("ui", "a")), u"y");
}

TEST_F(string_mgr_test, OverlongKeysAreCutNotOverrun)
{
    ASSERT_TRUE(m_Mgr.LoadTable("ui", Write("ui.bin", k_UiEntries).c_str()));
    std::string Long(300, 'k');
    // The returned key is cut to 127 characters and keeps its lower case: upper-casing serves the
    // search and does not show in the fallback.
    std::u16string Expected(127, u'k');
    EXPECT_EQ(strmgr_Text(m_Mgr.GetString("ui", Long.c_str())), Expected);
    EXPECT_EQ(strmgr_Text(m_Mgr.GetStringAlt("ui", Long.c_str())), u"");
    EXPECT_EQ(m_Mgr.FindIndex("ui", Long.c_str()), -1);
    // A 63-character key is looked up without its "_PC" variant.
    std::string Max(63, 'Q');
    EXPECT_EQ(strmgr_Text(m_Mgr.GetString("ui", Max.c_str())), std::u16string(63, u'Q'));
}

TEST(string_table_writer, RefusesKeysTheTableCannotHold)
{
    struct row
    {
        const char* pName;
        std::vector<tool_string_entry> Entries;
    };
    // Each row breaks one rule of the writer. The longest key it takes has 63 characters, so 64 is
    // the first refused length. The text with a zero inside is built with an explicit length of 3,
    // because the plain constructor would stop at the zero and yield a valid "a".
    const row Rows[] = {
        {"empty key", {{"", u"x", u""}}},
        {"64 characters", {{std::string(64, 'A'), u"x", u""}}},
        {"not ASCII", {{"\xC3\xA9", u"x", u""}}},
        {"twice after upper-casing", {{"ids_a", u"x", u""}, {"IDS_A", u"y", u""}}},
        {"zero in text", {{"A", std::u16string(u"a\0b", 3), u""}}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::vector<std::uint8_t> Image;
        std::string Error;
        EXPECT_FALSE(tool_StringsBuild(R.Entries, Image, Error));
        // A refusal has to come with a reason in Error, which Write prints when building a file
        // fails.
        EXPECT_FALSE(Error.empty());
    }
}
