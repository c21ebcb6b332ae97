/*
 * Checks qfs, which formats text into the calling thread's scratch ring, and qstring, which keeps
 * short text inline and longer text on the heap. The qfs tests watch the ring's Top rise as texts
 * are built and fall as their scopes end, so they must leave it where they found it. The qstring
 * tests cover editing, searching, comparing, conversion and file transfer, with table rows where
 * inputs differ in one detail. Helpers capture printed output, supply temporary or in-memory files
 * and make an allocation fail on demand.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "q_memfile.h"
#include "q_memory.h"
#include "q_string.h"
#include "q_threads.h"
#include "q_wstring.h"
#include "test_support.h"

namespace
{
qstring qstring_test_Repeat(char c, int n)
{
    return qstring(std::string(static_cast<size_t>(n), c).c_str());
}

// Gives the qfs constructor that takes a va_list a real argument list. The result is copied to a
// std::string because the ring space behind Text is released when this function returns.
std::string qstring_test_VFormat(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    qfs Text(pFormat, Args);
    va_end(Args);
    return std::string(Text);
}
} // namespace

TEST(qfs, RingEntriesAndNestedRelease)
{
    // The expected steps follow from the layout: a 4-byte length word, then the text and its zero
    // rounded up to 4 bytes. Empty text takes 4 + 4 = 8, "abc" also 4 + 4 = 8, and "1234" takes 4
    // + 8 = 12. Each scope must end in reverse order for Top to fall back by the same steps.
    q_scratch_ring* pRing = q_GetScratchRing();
    const s32 Start = pRing->Top;
    {
        qfs Empty("%s", "");
        EXPECT_EQ(pRing->Top, Start + 8);
        {
            qfs Three("%s", "abc");
            EXPECT_EQ(pRing->Top, Start + 16);
            {
                qfs Four("%d", 1234);
                EXPECT_EQ(pRing->Top, Start + 28);
                EXPECT_STREQ(Four, "1234");
                // The length lies in the word before the text.
                s32 Len;
                std::memcpy(&Len, Four.Get() - 4, 4);
                EXPECT_EQ(Len, 4);
                EXPECT_EQ(Four.Length(), 4);
            }
            EXPECT_EQ(pRing->Top, Start + 16);
            EXPECT_STREQ(Three, "abc");
        }
        EXPECT_STREQ(Empty, "");
    }
    EXPECT_EQ(pRing->Top, Start);
}

TEST(qfs, ArgumentFormsAndLiteralZero)
{
    // A literal 0 is an int argument, never an argument list.
    EXPECT_STREQ(qfs("%d", 0), "0");
    // Each temporary qfs lives until the end of its full expression, so its ring text is still
    // there while the macro compares it.
    EXPECT_STREQ(qfs("%s-%d-%.1f", "a", 7, 2.5), "a-7-2.5");
    EXPECT_EQ(qstring_test_VFormat("%s|%u", "list", 42u), "list|42");
}

TEST(qfs, TextIsCutToTheRoomLeftInTheRing)
{
    q_scratch_ring* pRing = q_GetScratchRing();
    const s32 SavedTop = pRing->Top;
    // As long as the whole ring, so it can't fit wherever Top stands.
    const std::string Long(static_cast<size_t>(pRing->Size), 'x');

    // 12 bytes left: the length word, then 8 bytes for 7 characters and the zero.
    pRing->Top = (pRing->Size - 12) & ~3;
    const s32 Top = pRing->Top;
    // The length word takes 4 bytes, the rest is rounded down to a multiple of 4, and one byte
    // goes to the zero: 12 - 4 = 8, then 8 - 1 = 7.
    const s32 Expected = ((pRing->Size - Top - 4) & ~3) - 1;
    {
        qfs Cut("%s", Long.c_str());
        EXPECT_EQ(Cut.Length(), Expected);
        EXPECT_EQ(std::strlen(Cut), static_cast<size_t>(Expected));
        EXPECT_LE(pRing->Top, pRing->Size);

        // No room at all: an empty text, the ring untouched.
        const s32 Full = pRing->Top;
        // Four bytes would hold the length word but no text, and even an empty text needs 8.
        pRing->Top = pRing->Size - 4;
        {
            qfs None("%s", "abc");
            EXPECT_STREQ(None, "");
            EXPECT_EQ(None.Length(), 0);
            EXPECT_EQ(pRing->Top, pRing->Size - 4);
        }
        // Puts back the top that Cut left, so Cut is released from the state it created.
        pRing->Top = Full;
    }
    EXPECT_EQ(pRing->Top, Top);
    // The ring belongs to the thread and outlives this test, so the forced Top must not remain.
    pRing->Top = SavedTop;
}

TEST(qstring, ConstructionAndInlineToHeap)
{
    EXPECT_STREQ(qstring(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(qstring().GetCapacity(), 32);

    qstring s("abc");
    // Unlike construction from null, which gives an empty string, assigning null leaves the old
    // text alone.
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s, "abc");

    // 31 characters stay inline; 32 move to a 48-byte block.
    qstring Inline = qstring_test_Repeat('a', 31);
    // The terminating zero counts towards capacity: 31 + 1 fills the 32 inline bytes, while 32 + 1
    // = 33 rounds up to 48.
    EXPECT_EQ(Inline.GetCapacity(), 32);
    qstring Heap = qstring_test_Repeat('b', 32);
    EXPECT_EQ(Heap.GetCapacity(), 48);
    EXPECT_EQ(Heap.GetLength(), 32);

    // Heap capacities grow in 16-byte steps.
    for (int n = 33; n < 100; ++n)
    {
        Heap += 'c';
        EXPECT_EQ(Heap.GetCapacity() % 16, 0);
        EXPECT_GE(Heap.GetCapacity(), Heap.GetLength() + 1);
    }
    Heap = "short";
    // The block shrinks to the text: 5 + 1 = 6 bytes, rounded up to 16, which is less than the
    // inline capacity.
    Heap.FreeExtra();
    EXPECT_EQ(Heap.GetCapacity(), 16); // stays on the heap
    EXPECT_STREQ(Heap, "short");

    EXPECT_STREQ(qstring(3, "abcdef"), "abc");
    // A null source with a length reserves room for that many characters and the zero, but leaves
    // the string empty.
    qstring Room(100, nullptr);
    EXPECT_EQ(Room.GetLength(), 0);
    EXPECT_GE(Room.GetCapacity(), 101);
    EXPECT_STREQ(qstring('z'), "z");

    qstring Moved(std::move(Heap));
    EXPECT_STREQ(Moved, "short");
    qstring Copy(Moved);
    const qstring& Same = Copy;
    Copy = Same; // self-assignment keeps the text
    EXPECT_STREQ(Copy, "short");
}

TEST(qstring, Replace)
{
    // One replacement case; Index is where the match was found, or -1 if there was none. The rows
    // cover removal, growth, shrinking, no match, and two matches of which the first alone is
    // replaced.
    struct row
    {
        const char* pText;
        const char* pSearch;
        const char* pReplacement;
        const char* pResult;
        s32 Index;
    };
    const row Rows[] = {
        {"a.qbmp", ".qbmp", "", "a", 1},
        {"zaby", "ab", "abcd", "zabcdy", 1},
        {"zaby", "ab", "c", "zcy", 1},
        {"zaby", "xy", "c", "zaby", -1},
        {"abab", "ab", "X", "Xab", 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pText + std::string(" / ") + r.pSearch);
        qstring s(r.pText);
        EXPECT_EQ(s.Replace(r.pSearch, r.pReplacement), r.Index);
        EXPECT_STREQ(s, r.pResult);
        EXPECT_EQ(s.GetLength(), static_cast<s32>(std::strlen(r.pResult)));
    }
    qstring s("abab");
    // The search starts at index 1, so the match at 0 is passed over and the one at 2 is replaced.
    EXPECT_EQ(s.Replace("ab", "X", 1), 2);
    EXPECT_STREQ(s, "abX");
    // Searched text and replacement taken from the string itself.
    qstring t("one two");
    // Both pointers lead into t's own buffer: the search text is "two" and the replacement "one
    // two". Replace must not read them after it has begun to shift the characters they point to.
    EXPECT_EQ(t.Replace(t.Get() + 4, t.Get()), 4);
    EXPECT_STREQ(t, "one one two");
}

TEST(qstring, FindInsertDeleteAndPieces)
{
    qstring s("hello world");
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('o', 5), 7);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("world"), 6);
    // An empty search text matches at the start position itself.
    EXPECT_EQ(s.Find("", 3), 3);
    EXPECT_EQ(s.Find("worlds"), -1);
    EXPECT_EQ(s.Find(qstring("lo")), 3);
    EXPECT_EQ(s.Find(qstring("hello world!")), -1);

    EXPECT_STREQ(s.Mid(6, 3), "wor");
    EXPECT_STREQ(s.Left(5), "hello");
    EXPECT_STREQ(s.Right(5), "world");

    s.Insert(5, ',');
    s.Insert(0, ">> ");
    s.Insert(s.GetLength(), qstring("!"));
    EXPECT_STREQ(s, ">> hello, world!");
    s.Delete(0, 3);
    EXPECT_STREQ(s, "hello, world!");
    s.Insert(0, s); // a string into itself
    EXPECT_STREQ(s, "hello, world!hello, world!");

    qstring Grow("0123456789");
    for (int i = 0; i < 3; ++i)
        Grow += Grow; // appending to itself while the buffer grows
    EXPECT_EQ(Grow.GetLength(), 80);
    // This match spans the seam between the first two copies, so it shows that they join without a
    // gap or a stray zero.
    EXPECT_EQ(Grow.Find("90123"), 9);

    qstring Case("MiXed 12");
    Case.MakeUpper();
    EXPECT_STREQ(Case, "MIXED 12");
    Case.MakeLower();
    EXPECT_STREQ(Case, "mixed 12");
}

TEST(qstring, FormatAndOperators)
{
    qstring s;
    EXPECT_EQ(s.Format("%s=%d", "x", 12), 4);
    EXPECT_STREQ(s, "x=12");
    // The return value counts the added characters, 2, not the new total of 6.
    EXPECT_EQ(s.AddFormat("%s", "+1"), 2);
    EXPECT_STREQ(s, "x=12+1");
    // Formatting with the string's own text as an argument.
    s.Format("%s|%s", s.Get(), s.Get());
    EXPECT_STREQ(s, "x=12+1|x=12+1");
    const std::string Long(600, 'q');
    EXPECT_EQ(s.AddFormat("%s", Long.c_str()), 600);
    // 6 + 1 + 6 = 13 characters from the line formatted from itself, plus 600.
    EXPECT_EQ(s.GetLength(), 613);

    const qstring a("ab");
    EXPECT_STREQ(a + 'c', "abc");
    EXPECT_STREQ('>' + a, ">ab");
    EXPECT_STREQ(a + "cd", "abcd");
    EXPECT_STREQ("cd" + a, "cdab");
    EXPECT_STREQ(a + a, "abab");

    // Orders: abc before abd, ab before abc, on both comparison paths.
    EXPECT_TRUE(qstring("abc") < qstring("abd"));
    EXPECT_TRUE(qstring("ab") < qstring("abc"));
    EXPECT_TRUE(qstring("abc") > "ab");
    EXPECT_TRUE("abc" < qstring("abd"));
    EXPECT_TRUE(qstring("abc") <= "abc");
    EXPECT_TRUE(qstring("abc") >= qstring("abc"));
    EXPECT_TRUE(a == "ab");
    EXPECT_TRUE("ab" == a);
    EXPECT_TRUE(a != qstring("abc"));
    EXPECT_TRUE(qstring("(NULL)") == static_cast<const char*>(nullptr));
    // Two qstrings compare bytes, so an embedded zero counts.
    EXPECT_FALSE(qstring(3, "a\0b") == qstring(3, "a\0c"));
}

TEST(qstring, LineColumn)
{
    const qstring s("ab\ncd\n\nx");
    struct row
    {
        s32 Pos, Line, Column;
    };
    const row Rows[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 2, 3}, {6, 3, 1}, {7, 4, 1}, {8, 4, 2}, {9, -1, -1}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Pos);
        s32 Line = 0, Column = 0;
        s.GetLineColumn(r.Pos, Line, Column);
        EXPECT_EQ(Line, r.Line);
        EXPECT_EQ(Column, r.Column);
    }
}

TEST(qstring, WideConversions)
{
    const qwchar Text[] = {u'A', 0x00E9, 0x0141, 0};
    const qwstring w(Text);
    // Construction turns characters above 255 into '.'; assignment keeps the low byte.
    EXPECT_STREQ(qstring(w), "A\xE9.");
    qstring s;
    s = w;
    // 0x0141 keeps its low byte 0x41, which is 'A'. It is spelled as an escape because a plain A
    // after \xE9 would be read as another hex digit.
    EXPECT_STREQ(s, "A\xE9\x41");
}

TEST(qstring, PrintAndDumpHex)
{
    print_capture Out;
    qstring("a\tb\xF0").Print(true);
    EXPECT_EQ(Out.Text, "a.b.\n");

    Out.Text.clear();
    qstring("ABCDEFGHI\n").DumpHex();
    // Rows hold 8 bytes. A short last row is padded so that the dash stays in its column, and the
    // newline byte 0A shows as '.'.
    EXPECT_EQ(Out.Text, "41 42 43 44 45 46 47 48 - ABCDEFGH\n"
                        "49 0A                   - I.\n");
    Out.Text.clear();
    qstring().DumpHex();
    EXPECT_EQ(Out.Text, "");
}

TEST(qstring, SaveTextAddsCarriageReturnsLoadTextKeepsBytes)
{
    dumkin_test::temp_dir Dir;
    const std::string Name = Dir.File("text.txt");
    ASSERT_TRUE(qstring("a\nb").SaveText(Name.c_str()));
    EXPECT_EQ(dumkin_test::ReadFileBytes(Name), (std::vector<unsigned char>{'a', '\r', '\n', 'b'}));
    qstring Loaded;
    ASSERT_TRUE(Loaded.LoadText(Name.c_str()));
    // Saving and loading is therefore not a round trip: the added carriage return stays in the
    // loaded string.
    EXPECT_EQ(Loaded, "a\r\nb");

    // An existing CR LF becomes CR CR LF.
    ASSERT_TRUE(qstring("x\r\n").SaveText(Name.c_str()));
    EXPECT_EQ(dumkin_test::ReadFileBytes(Name), (std::vector<unsigned char>{'x', '\r', '\r', '\n'}));

    // Empty strings succeed and write nothing.
    ASSERT_TRUE(qstring().SaveText(Name.c_str()));
    // The file held four bytes from the save before, so this also shows that saving an empty
    // string truncates it.
    EXPECT_TRUE(dumkin_test::ReadFileBytes(Name).empty());

    EXPECT_FALSE(Loaded.LoadText(Dir.File("missing.txt").c_str()));
    EXPECT_FALSE(qstring("x").SaveText(Dir.File("no/such/folder.txt").c_str()));

    // Embedded zeros survive a load.
    const unsigned char Bytes[] = {'a', 0, 'b'};
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Name, Bytes, sizeof(Bytes)));
    ASSERT_TRUE(Loaded.LoadText(Name.c_str()));
    EXPECT_EQ(Loaded.GetLength(), 3);
}

TEST(qstring, LoadTextReportsShortReads)
{
    memfile_hooks Mem;
    Mem.Files["short.txt"] = {'a', 'b', 'c', 'd'};
    // The file has 4 bytes but reads stop after 3: LoadText reports failure, yet the string keeps
    // what arrived.
    Mem.ReadLimit = 3;
    qstring s;
    EXPECT_FALSE(s.LoadText("short.txt"));
    EXPECT_EQ(s, "abc");
}

TEST(qstring, UnchangedWhenTheHeapRefuses)
{
    const std::string Long(100, 'L');
    // Leaving the inline buffer.
    qstring s("abc");
    // Makes the next allocation fail. The failure is used up by that one request, so it is armed
    // again before each case, after the test's own long strings are built.
    q_MemFailAfter(0);
    s += Long.c_str();
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(s.GetCapacity(), 32);

    // Growing a heap block.
    qstring h = qstring_test_Repeat('h', 40);
    q_MemFailAfter(0);
    h.Insert(0, Long.c_str());
    EXPECT_EQ(h, qstring_test_Repeat('h', 40));
    EXPECT_EQ(h.GetCapacity(), 48);

    // Formatting text longer than the stack buffer, and copies.
    const std::string Longer(300, 'F');
    q_MemFailAfter(0);
    EXPECT_EQ(h.AddFormat("%s", Longer.c_str()), 0);
    EXPECT_EQ(h.GetLength(), 40);
    q_MemFailAfter(0);
    const qstring Copy(h);
    // The copy would need 41 bytes of heap. A new string has no earlier text to fall back on, so a
    // refused copy is empty.
    EXPECT_EQ(Copy.GetLength(), 0);
    EXPECT_FALSE(qstring("x").EnsureCapacity(0x7FFFFFFF));
}
