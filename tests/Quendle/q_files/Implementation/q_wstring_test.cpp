/*
 * Checks the 16-bit string qwstring: its storage, editing, searching, ordering and text files, and
 * what it does when memory or reads fail. Storage starts as a 64-byte inline buffer and moves to
 * the heap in steps of 16 bytes, so capacities here are bytes while lengths are characters. File
 * tests use a temporary folder, or in-memory hooks where reads must come up short. A failed
 * allocation must leave the string as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q_memfile.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_wstring.h"
#include "test_support.h"

namespace
{
// Appends one character at a time, so a long result goes through the growth steps instead of being
// allocated in one go.
qwstring qwstring_test_Repeat(qwchar c, int n)
{
    qwstring s;
    for (int i = 0; i < n; ++i)
        s += c;
    return s;
}
} // namespace

TEST(qwstring, InlineToHeapAndCapacitySteps)
{
    EXPECT_EQ(qwstring().GetCapacity(), 64);
    EXPECT_EQ(qwstring(static_cast<const qwchar*>(nullptr)).GetLength(), 0);
    // 31 characters and the terminator take 64 bytes and just fit inline. One more needs 66, which
    // rounds up to 80.
    EXPECT_EQ(qwstring_test_Repeat(u'a', 31).GetCapacity(), 64);
    qwstring Heap = qwstring_test_Repeat(u'b', 32);
    EXPECT_EQ(Heap.GetCapacity(), 80);
    for (int i = 0; i < 50; ++i)
    {
        Heap += u'c';
        EXPECT_EQ(Heap.GetCapacity() % 16, 0);
        EXPECT_GE(Heap.GetCapacity(), 2 * Heap.GetLength() + 2);
    }
    Heap = u"xy";
    // The text needs 6 bytes, so the capacity drops to one 16-byte step, not back to the 64 of an
    // inline string.
    Heap.FreeExtra();
    EXPECT_EQ(Heap.GetCapacity(), 16);
    EXPECT_EQ(Heap, u"xy");

    qwstring s(u"abc");
    // Assigning null keeps the old text, whereas constructing from null gives an empty string.
    s = static_cast<const qwchar*>(nullptr);
    EXPECT_EQ(s, u"abc");
    // The source is the string's own buffer, so the assignment must not free or overwrite it
    // before the copy.
    s = s.Get(); // self-assignment
    EXPECT_EQ(s, u"abc");
}

TEST(qwstring, EightBitTextGivesByteValues)
{
    const qwstring FromText("\xE9");
    ASSERT_EQ(FromText.GetLength(), 1);
    // The byte must be widened as unsigned. Sign extension would give 0xFFE9.
    EXPECT_EQ(FromText.Get()[0], 0x00E9);
    qwstring FromString;
    FromString = qstring("\xE9");
    EXPECT_EQ(FromString, FromText);
}

TEST(qwstring, EditingAndSearching)
{
    qwstring s(u"hello world");
    EXPECT_EQ(s.Find(u'o'), 4);
    // The search starts at index 5, but the result still counts from the start of the string.
    EXPECT_EQ(s.Find(u'o', 5), 7);
    EXPECT_EQ(s.Find(u"world"), 6);
    // An empty text is found right where the search starts.
    EXPECT_EQ(s.Find(u"", 2), 2);
    EXPECT_EQ(s.Find(qwstring(u"xx")), -1);
    EXPECT_EQ(s.Find(qwstring(u"hello world and more")), -1);
    EXPECT_TRUE(s.StartsWith(qwstring(u"hell")));
    EXPECT_FALSE(s.StartsWith(qwstring(u"hello world!")));
    EXPECT_EQ(s.Mid(6, 5), u"world");
    EXPECT_EQ(s.Left(2), u"he");
    EXPECT_EQ(s.Right(3), u"rld");

    s.Insert(5, u',');
    s.Insert(0, u">");
    // The source is the string being changed, so growing or shifting it must not disturb the
    // characters still to be copied. 13 characters become 26.
    s.Insert(s.GetLength(), s); // itself
    EXPECT_EQ(s, u">hello, world>hello, world");
    // The 14 characters are the first copy, 13 long, and the second '>'.
    s.Delete(0, 14);
    EXPECT_EQ(s, u"hello, world");

    EXPECT_EQ(qwstring(u"ab") + u'c', u"abc");
    EXPECT_EQ(u'>' + qwstring(u"ab"), u">ab");
    EXPECT_EQ(u"x" + qwstring(u"y") + u"z", u"xyz");
}

// A NULL text given to append, insert, join or find stands for u"(NULL)",
// as it does for the 8-bit string.
TEST(qwstring, NullTextStandsForTheWordNull)
{
    const qwchar* const pNull = nullptr;
    qwstring Appended(u"a");
    Appended += pNull;
    qwstring Inserted(u"a");
    Inserted.Insert(1, pNull);
    const struct
    {
        const char* pWhat;
        qwstring Got;
        const qwchar* pWant;
    } Cases[] = {
        {"+=", Appended, u"a(NULL)"},
        {"Insert", Inserted, u"a(NULL)"},
        {"string + NULL", qwstring(u"a") + pNull, u"a(NULL)"},
        {"NULL + string", pNull + qwstring(u"a"), u"(NULL)a"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(C.Got, C.pWant) << C.pWhat;
    EXPECT_EQ(qwstring(u"x(NULL)").Find(pNull), 1);
}

TEST(qwstring, HashAndOrdering)
{
    const qwchar Chars[] = {1, 2, 0};
    const qwstring h(Chars);
    EXPECT_EQ(h.Hash(0, 2), 18);
    EXPECT_EQ(h.Hash(0, 0), 0);
    // The second argument is a count, not an end index: one character from index 1 hashes to its
    // own value, 2.
    EXPECT_EQ(h.Hash(1, 1), 2);

    // Between two strings the bytes decide (low byte first): 0x0100 first.
    const qwstring High(qwchar(0x0100));
    // In memory 0x0100 is 00 01 and 0x00FF is FF 00, so the first byte already puts High before
    // Low.
    const qwstring Low(qwchar(0x00FF));
    EXPECT_TRUE(High < Low);
    // Against a plain 16-bit string the characters decide: 0x00FF first.
    const qwchar HighText[] = {0x0100, 0};
    EXPECT_TRUE(Low < HighText);
    EXPECT_TRUE(HighText > Low);

    // Where one text begins the other, the shorter sorts first.
    EXPECT_TRUE(qwstring(u"ab") < qwstring(u"abc"));
    EXPECT_TRUE(qwstring(u"ab") < u"abc");
    EXPECT_TRUE(qwstring(u"ab") == u"ab");
    EXPECT_TRUE(u"ab" != qwstring(u"abc"));
}

TEST(qwstring, TextFiles)
{
    dumkin_test::temp_dir Dir;
    const std::string Name = Dir.File("w.txt");
    struct row
    {
        const char* pName;
        std::vector<unsigned char> Bytes;
        std::u16string Expected;
    };
    // The leading FF FE selects 16-bit units, low byte first: 3D D8 becomes 0xD83D. Without it
    // each byte becomes one character. A last byte without its partner is dropped.
    const std::vector<row> Rows = {
        {"marked", {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, u"AB"},
        {"eight-bit fall-back", {0x41, 0x42}, u"AB"},
        {"eight-bit high byte", {0xE9, 0x0A}, u"\u00E9\n"},
        {"mark only", {0xFF, 0xFE}, u""},
        {"odd trailing byte", {0xFF, 0xFE, 0x41, 0x00, 0x42}, u"A"},
        {"beyond the BMP kept as units", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, u"\xD83D\xDE00"},
        {"empty file", {}, u""},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // A non-NULL pointer even for no bytes: the writer hands it to fwrite.
        static const unsigned char s_None = 0;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Name, r.Bytes.empty() ? &s_None : r.Bytes.data(), r.Bytes.size()));
        // The old text shows that loading replaces the content, even when the file holds no
        // characters.
        qwstring s(u"old");
        ASSERT_TRUE(s.LoadText(Name.c_str()));
        EXPECT_EQ(std::u16string(s.Get(), static_cast<size_t>(s.GetLength())), r.Expected);
    }

    ASSERT_TRUE(qwstring(u"AB").SaveText(Name.c_str()));
    EXPECT_EQ(dumkin_test::ReadFileBytes(Name), (std::vector<unsigned char>{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}));
    // Line feeds are written as they are.
    ASSERT_TRUE(qwstring(u"\n").SaveText(Name.c_str()));
    EXPECT_EQ(dumkin_test::ReadFileBytes(Name), (std::vector<unsigned char>{0xFF, 0xFE, 0x0A, 0x00}));

    qwstring s;
    EXPECT_FALSE(s.LoadText(Dir.File("missing.txt").c_str()));
    EXPECT_FALSE(s.SaveText(Dir.File("no/folder.txt").c_str()));
}

TEST(qwstring, ShortReadsFail)
{
    memfile_hooks Mem;
    Mem.Files["w.txt"] = {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00};
    // Every read comes up short, the marked one and the 8-bit retry alike.
    Mem.ReadLimit = 3;
    qwstring s;
    EXPECT_FALSE(s.LoadText("w.txt"));
    // One open is for the marked read and one for the 8-bit retry. As many closes mean that
    // neither failed attempt leaves the file open.
    EXPECT_EQ(Mem.Count("open"), 2);
    EXPECT_EQ(Mem.Count("close"), 2);
}

TEST(qwstring, UnchangedWhenTheHeapRefuses)
{
    const qwstring X = qwstring_test_Repeat(u'x', 40);
    qwstring s(u"abc");
    // X is built before this, as its 40 characters need the heap themselves. The append would need
    // 88 bytes, more than the inline 64, so it has to allocate.
    q_MemFailAfter(0);
    s += X;
    EXPECT_EQ(s, u"abc");
    EXPECT_EQ(s.GetCapacity(), 64);

    qwstring h = qwstring_test_Repeat(u'h', 40);
    const s32 Capacity = h.GetCapacity();
    // Set again only after h has its own heap buffer, so the refusal hits the insert.
    q_MemFailAfter(0);
    h.Insert(3, X);
    EXPECT_EQ(h, qwstring_test_Repeat(u'h', 40));
    EXPECT_EQ(h.GetCapacity(), Capacity);
    // The next multiple of 16 above this size is 2^31, which an s32 cannot hold, so the request
    // must be refused.
    EXPECT_FALSE(h.EnsureCapacity(0x7FFFFFFF));
}
