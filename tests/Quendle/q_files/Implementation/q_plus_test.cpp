/*
 * Checks the q_ string, character, number, memory and path routines, mostly through tables of
 * inputs and expected results. Many cases pin down behaviour that differs from the C library or
 * that C leaves undefined, such as NULL text reading as "(NULL)", so callers may depend on it.
 * Buffers often carry filler bytes beyond the permitted range to reveal writes that go too far.
 * The allocating routines are also run with the heap told to refuse, and the last test covers
 * which names are accepted as plain path components.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "q_memory.h"
#include "q_plus.h"

TEST(q_plus, NullTextReadsAsNull)
{
    // NULL stands for the six characters "(NULL)", so its length is 6, not 0.
    EXPECT_EQ(q_strlen(nullptr), 6);
    EXPECT_EQ(q_strcmp(nullptr, "(NULL)"), 0);
    EXPECT_EQ(q_strcmp("(NULL)", nullptr), 0);
    EXPECT_EQ(q_stricmp(nullptr, "(null)"), 0);

    char Buf[16];
    EXPECT_STREQ(q_strcpy(Buf, nullptr), "(NULL)");
    q_strcpy(Buf, "x");
    EXPECT_STREQ(q_strcat(Buf, nullptr), "x(NULL)");

    // The copy of a NULL text is a real heap block, so it needs q_free like any other.
    char* pCopy = q_strdup(nullptr);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_STREQ(pCopy, "(NULL)");
    q_free(pCopy);

    EXPECT_EQ(q_wstrlen(nullptr), 6);
    EXPECT_EQ(q_wstrcmp(nullptr, u"(NULL)"), 0);
    qwchar* pWide = q_wstrdup(nullptr);
    ASSERT_NE(pWide, nullptr);
    EXPECT_EQ(q_wstrcmp(pWide, u"(NULL)"), 0);
    q_free(pWide);

    // Searching: a NULL text or searched text hands back the text argument.
    const char* pText = "abc";
    EXPECT_EQ(q_strstr(pText, nullptr), pText);
    EXPECT_EQ(q_strstr(static_cast<const char*>(nullptr), "a"), nullptr);
    EXPECT_EQ(q_strchr(static_cast<const char*>(nullptr), 'a'), nullptr);
    EXPECT_EQ(q_strrchr(static_cast<const char*>(nullptr), 'a'), nullptr);
}

TEST(q_plus, BoundedCopyAndAppend)
{
    // Three characters into 8 bytes: the zero and four more zeros.
    char Buf[9];
    // The ninth byte is a guard: with n = 8 it has to keep its 0x7F.
    std::memset(Buf, 0x7F, sizeof(Buf));
    q_strncpy(Buf, "abc", 8);
    EXPECT_STREQ(Buf, "abc");
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(Buf[i], 0) << i;
    EXPECT_EQ(Buf[8], 0x7F); // never past n

    // A source of n or more characters leaves the destination unterminated.
    std::memset(Buf, 0x7F, sizeof(Buf));
    q_strncpy(Buf, "abcdef", 3);
    // The string is built with a length of 4 because Buf has no terminator; the fourth byte is
    // still the filler.
    EXPECT_EQ(std::string(Buf, 4), std::string("abc\x7F"));

    // q_strncat appends at most n characters and always terminates.
    char Cat[16] = "xy";
    // The limit counts appended characters, not the total: "xy" plus "lo" makes four.
    q_strncat(Cat, "long text", 2);
    EXPECT_STREQ(Cat, "xylo");

    qwchar Wide[8];
    for (qwchar& c : Wide)
        c = 0x7777;
    // The limit is in 16-bit characters: two letters and four zeros fill indexes 0 to 5, and index
    // 6 keeps the filler.
    q_wstrncpy(Wide, u"ab", 6);
    EXPECT_EQ(q_wstrcmp(Wide, u"ab"), 0);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(Wide[i], 0) << i;
    EXPECT_EQ(Wide[6], 0x7777);
    // One character is taken from "cdef", and the text is terminated again after it.
    q_wstrncat(Wide, u"cdef", 1);
    EXPECT_EQ(q_wstrcmp(Wide, u"abc"), 0);
}

TEST(q_plus, ComparisonsUseSignedCharsAndAsciiCase)
{
    struct row
    {
        const char* pName;
        const char* a;
        const char* b;
        int Sign; // expected sign of q_strcmp
        int ISign; // expected sign of q_stricmp
    };
    // As signed chars, 0x80 is -128 and sorts before 'a' at 97. 0xE9 is -23 and 0xC9 is -55, so
    // the accented pair gives a positive result in both comparisons.
    const row Rows[] = {
        {"equal", "abc", "abc", 0, 0},
        {"case", "abc", "ABC", 1, 0},
        {"prefix", "ab", "abc", -1, -1},
        // Bytes above 127 are negative, so they order before ASCII.
        {"signed", "\x80", "a", -1, -1},
        // Accented letters differ only in case, but the tables are ASCII.
        {"accented", "\xE9", "\xC9", 1, 1},
        // The same past a shared start, and a longer text after its prefix.
        {"signed later", "ab\x80", "aba", -1, -1},
        {"signed later, other side", "aba", "ab\x80", 1, 1},
        {"longer", "abcd", "abc", 1, 1},
        {"equal and long", "Wemble Does Not Collide at all", "Wemble Does Not Collide at all", 0, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const int s = q_strcmp(r.a, r.b);
        const int si = q_stricmp(r.a, r.b);
        // Only the sign of a comparison is checked, so any result is first reduced to -1, 0 or 1.
        EXPECT_EQ((s > 0) - (s < 0), r.Sign);
        EXPECT_EQ((si > 0) - (si < 0), r.ISign);
    }
    EXPECT_EQ(q_strncmp("abcd", "abce", 3), 0);
    EXPECT_LT(q_strncmp("abcd", "abce", 4), 0);
    // A count of zero or less compares nothing, so the texts count as equal.
    EXPECT_EQ(q_strncmp("x", "y", 0), 0);
    EXPECT_EQ(q_strncmp("x", "y", -1), 0);
    EXPECT_LT(q_strncmp("ab\x80z", "abaz", 4), 0); // signed past a shared start
    // The count of 3 just includes the differing byte at index 2, where 'a' is greater than -128.
    EXPECT_GT(q_strncmp("abaz", "ab\x80z", 3), 0);
    EXPECT_EQ(q_strncmp("ab", "ab", 10), 0);          // both end before n
    EXPECT_GT(q_strncmp("abc", "ab", 10), 0);
    // The six characters standing for NULL match, and the limit stops before the 'x'.
    EXPECT_EQ(q_strncmp(nullptr, "(NULL)x", 6), 0);

    // 16-bit characters compare unsigned; only those below 256 fold case.
    EXPECT_GT(q_wstrcmp(u"\xFFFF", u"A"), 0);
    EXPECT_EQ(q_wstricmp(u"abc", u"ABC"), 0);
    // These two are the lower and upper case of one letter, yet they stay different because they
    // lie above 255.
    EXPECT_NE(q_wstricmp(u"\x0101", u"\x0100"), 0);
    EXPECT_EQ(q_wstrncmp(u"abX", u"abY", 2), 0);
}

TEST(q_plus, SearchRoutines)
{
    const char* pText = "one two two";
    EXPECT_EQ(q_strstr(pText, "two"), pText + 4);
    EXPECT_EQ(q_strstr(pText, ""), pText);
    EXPECT_EQ(q_strstr(pText, "three"), nullptr);
    EXPECT_EQ(q_stristr(pText, "TWO"), pText + 4);
    // The final "two" matches three letters and then the text ends, so a partial match must not
    // count.
    EXPECT_EQ(q_stristr(pText, "TWOS"), nullptr);
    EXPECT_EQ(q_strchr(pText, 'o'), pText);
    EXPECT_EQ(q_strrchr(pText, 'o'), pText + 10);
    // Searching for 0 finds the terminator, at index 11 of this 11-character text.
    EXPECT_EQ(q_strrchr(pText, 0), pText + 11);
    EXPECT_EQ(q_strchr(pText, 0), pText + 11);
    EXPECT_EQ(q_strrchr(pText, 'z'), nullptr);

    const qwchar* pWide = u"abcabc";
    EXPECT_EQ(q_wstrstr(pWide, u"ca"), pWide + 2);
    EXPECT_EQ(q_wstrchr(pWide, 'c'), pWide + 2);
    EXPECT_EQ(q_wstrrchr(pWide, 'a'), pWide + 3);
    EXPECT_EQ(q_wstrrchr(pWide, 0), pWide + 6);
    EXPECT_EQ(q_wstrchr(pWide, 'z'), nullptr);

    // The case routines change the text in place, so it must be a writable array, not a literal.
    char Mixed[] = "MiXed 1";
    EXPECT_STREQ(q_strtoupper(Mixed), "MIXED 1");
    EXPECT_STREQ(q_strtolower(Mixed), "mixed 1");
}

TEST(q_plus, CharacterTables)
{
    // The cast to u8 keeps the index from going negative where char is signed. Comparing the whole
    // value also shows that no other class bit is set.
    EXPECT_EQ(q_CharClass[static_cast<u8>('A')], Q_CHAR_ALPHA | Q_CHAR_XDIGIT | Q_CHAR_UPPER);
    EXPECT_EQ(q_CharClass[static_cast<u8>('G')], Q_CHAR_ALPHA | Q_CHAR_UPPER);
    EXPECT_EQ(q_CharClass[static_cast<u8>('f')], Q_CHAR_ALPHA | Q_CHAR_XDIGIT | Q_CHAR_LOWER);
    EXPECT_EQ(q_CharClass[static_cast<u8>('z')], Q_CHAR_ALPHA | Q_CHAR_LOWER);
    EXPECT_EQ(q_CharClass[static_cast<u8>('7')], Q_CHAR_DIGIT | Q_CHAR_XDIGIT);
    for (char c : {' ', '\t', '\n', '\r'})
        EXPECT_EQ(q_CharClass[static_cast<u8>(c)], Q_CHAR_BLANK) << int(c);
    EXPECT_EQ(q_CharClass[0x0B], 0); // vertical tab is no blank here
    // Bytes from 128 up belong to no class and map to themselves in both case tables, in line with
    // the accented row of the comparison test.
    for (int c = 128; c < 256; ++c)
    {
        EXPECT_EQ(q_CharClass[c], 0) << c;
        EXPECT_EQ(q_UpperCase[c], c) << c;
        EXPECT_EQ(q_LowerCase[c], c) << c;
    }
    EXPECT_EQ(q_toupper('q'), 'Q');
    EXPECT_EQ(q_tolower('Q'), 'q');
    // '[' directly follows 'Z' in ASCII and must not be treated as a letter.
    EXPECT_EQ(q_toupper('['), '[');
}

TEST(q_plus, Numbers)
{
    struct int_row
    {
        const char* pText;
        s32 Value;
    };
    // Leading blanks and one sign are accepted, then digits up to the first other character. Text
    // without digits gives 0, and 2147483647 is the largest s32.
    const int_row Ints[] = {
        {"  -42x", -42}, {"+7", 7}, {"a12", 0}, {"\t\r\n 15", 15}, {"", 0}, {"2147483647", 2147483647},
    };
    for (const int_row& r : Ints)
    {
        SCOPED_TRACE(r.pText);
        EXPECT_EQ(q_atoi(r.pText), r.Value);
    }

    struct float_row
    {
        const char* pText;
        f32 Value;
    };
    // A 'd' introduces an exponent just as 'e' or 'E' does, so "1d3" is 1000. Digits may be
    // missing on either side of the point, and text without a number gives 0.
    const float_row Floats[] = {
        {"1.5e2", 150.0f}, {"-0.25", -0.25f}, {"3", 3.0f}, {"2E-1", 0.2f}, {" +4.5", 4.5f},
        {"1d3", 1000.0f},  {"-.5", -0.5f},    {"7.", 7.0f}, {"x", 0.0f},
    };
    for (const float_row& r : Floats)
    {
        SCOPED_TRACE(r.pText);
        EXPECT_FLOAT_EQ(q_atof(r.pText), r.Value);
    }
    // Exponents of 30 and more go through the run-time power.
    EXPECT_FLOAT_EQ(q_atof("1e30"), 1e30f);
    EXPECT_FLOAT_EQ(q_atof("2e-31"), 2e-31f);

    // With no bytes the start value comes back unchanged, and the null pointer is accepted.
    EXPECT_EQ(q_chksum(nullptr, 0), 0xAAAAAAAAu);
    // 0xAAAAAAAA ^ 1 = 0xAAAAAAAB, rotated left by one bit.
    const u8 One = 1;
    // The shift gives 0x55555556, and the top bit comes round as the lowest, making 0x55555557.
    EXPECT_EQ(q_chksum(&One, 1), 0x55555557u);
}

TEST(q_plus, MemoryRoutines)
{
    // Overlapping copies in both directions, at odd offsets.
    char Buf[32];
    std::memcpy(Buf, "0123456789abcdefghijklmnopqrstu", 32);
    // The destination lies above the source, so a plain forward copy would overwrite bytes it
    // still had to read. Bytes 3 to 22 change; the 'n' at index 23 shows where the copy stops.
    q_memmove(Buf + 3, Buf + 1, 20);
    EXPECT_EQ(std::string(Buf, 24), "012123456789abcdefghijkn");
    std::memcpy(Buf, "0123456789abcdefghijklmnopqrstu", 32);
    // Here q_memcpy itself is given overlapping ranges, with the destination below the source,
    // which the standard memcpy doesn't allow. The 'l' at index 21 is the first byte left alone.
    q_memcpy(Buf + 1, Buf + 5, 20);
    EXPECT_EQ(std::string(Buf, 22), "056789abcdefghijklmnol");

    u8 a[11];
    u8 b[11];
    for (int i = 0; i < 11; ++i)
    {
        a[i] = static_cast<u8>(i);
        b[i] = static_cast<u8>(100 + i);
    }
    // Eleven bytes are not a whole number of 4-byte or 8-byte words, so the odd bytes at the end
    // must be swapped too.
    q_memswap(a, b, 11);
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(a[i], 100 + i);
        EXPECT_EQ(b[i], i);
    }

    u8 Fill[9] = {};
    // Only the low byte of the value is used, so 0x1AB fills with 0xAB. Fill[0] and Fill[8] are
    // guards on either side, and the destination is returned.
    EXPECT_EQ(q_memset(Fill + 1, 0x1AB, 7), Fill + 1);
    EXPECT_EQ(Fill[0], 0);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(Fill[i], 0xAB);
    EXPECT_EQ(Fill[8], 0);

    // The searched value is cut to its low byte as well, so 0x1AB finds the first 0xAB.
    EXPECT_EQ(q_memchr(Fill, 0x1AB, 9), Fill + 1);
    // The seven bytes searched are all 0xAB; the zero in Fill[8] lies just outside the range.
    EXPECT_EQ(q_memchr(Fill + 1, 0, 7), nullptr);

    // -1/0/1 by the first differing byte, unsigned.
    const u8 x[] = {1, 2, 3, 4, 5, 0x80};
    const u8 y[] = {1, 2, 3, 4, 5, 0x01};
    // 0x80 is greater than 0x01 only when read as unsigned; a signed comparison would swap these
    // two results.
    EXPECT_EQ(q_memcmp(x, y, 6), 1);
    EXPECT_EQ(q_memcmp(y, x, 6), -1);
    // The first five bytes agree, so the difference at index 5 is not reached.
    EXPECT_EQ(q_memcmp(x, y, 5), 0);
    EXPECT_EQ(q_memcmp(x, y, 0), 0);
}

TEST(q_plus, SplitPath)
{
    struct row
    {
        const char* pPath;
        const char* pDrive;
        const char* pDir;
        const char* pName;
        const char* pExt;
    };
    // The directory keeps its last separator, which may be either slash. The extension starts at
    // the last dot of the file part, so "dir.d\file" has none, "c.tar.gz" gives ".gz", and
    // ".hidden" is all extension with an empty name.
    const row Rows[] = {
        {"C:\\dir\\sub\\file.ext", "C:", "\\dir\\sub\\", "file", ".ext"},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
        {"file", "", "", "file", ""},
        {"Data/Textures/Rock.qbmp", "", "Data/Textures/", "Rock", ".qbmp"},
        {"a\\b/c.tar.gz", "", "a\\b/", "c.tar", ".gz"},
        {"C:", "C:", "", "", ""},
        {"", "", "", "", ""},
        {".hidden", "", "", "", ".hidden"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pPath);
        char Drive[Q_PATH_SIZE], Dir[Q_PATH_SIZE], Name[Q_PATH_SIZE], Ext[Q_PATH_SIZE];
        q_splitpath(r.pPath, Drive, Dir, Name, Ext);
        EXPECT_STREQ(Drive, r.pDrive);
        EXPECT_STREQ(Dir, r.pDir);
        EXPECT_STREQ(Name, r.pName);
        EXPECT_STREQ(Ext, r.pExt);
    }
    // Every output may be NULL.
    char Name[Q_PATH_SIZE];
    q_splitpath("x\\y.z", nullptr, nullptr, Name, nullptr);
    EXPECT_STREQ(Name, "y");

    // Pieces are cut to 255 characters.
    const std::string LongDir = std::string(300, 'd') + "\\" + std::string(300, 'n') + ".e";
    char Dir[Q_PATH_SIZE];
    q_splitpath(LongDir.c_str(), nullptr, Dir, Name, nullptr);
    EXPECT_EQ(std::strlen(Dir), 255u);
    EXPECT_EQ(std::strlen(Name), 255u);
}

TEST(q_plus, MakePathAndPathPieces)
{
    struct row
    {
        const char* pDrive;
        const char* pDir;
        const char* pName;
        const char* pExt;
        const char* pExpected;
    };
    // The colon, the separator and the dot are added only where they are missing, and an empty or
    // NULL piece adds nothing. The added separator is a backslash, but an existing '/' stays.
    const row Rows[] = {
        {"C", "dir", "a", "txt", "C:dir\\a.txt"},
        {"", "dir/", "a", ".txt", "dir/a.txt"},
        {nullptr, "x\\", "b", nullptr, "x\\b"},
        {"D:", "", "name", "", "D:name"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pExpected);
        char Out[Q_PATH_SIZE];
        // The return value points at the terminating zero, so a caller can go on appending there.
        char* pEnd = q_makepath(Out, r.pDrive, r.pDir, r.pName, r.pExt);
        EXPECT_STREQ(Out, r.pExpected);
        EXPECT_EQ(pEnd, Out + std::strlen(r.pExpected));
    }

    // Four long pieces are cut to the 256-byte output.
    const std::string Piece(255, 'p');
    // The extra byte past the permitted size is a guard against writing too far.
    char Made[Q_PATH_SIZE + 1];
    Made[Q_PATH_SIZE] = 0x7F;
    char* pEnd = q_makepath(Made, "C", Piece.c_str(), Piece.c_str(), Piece.c_str());
    EXPECT_EQ(pEnd, Made + 255);
    // "C:" takes two of the 255 characters, leaving 253 for the directory; the other pieces no
    // longer fit.
    EXPECT_EQ(std::string(Made), "C:" + Piece.substr(0, 253));
    EXPECT_EQ(Made[Q_PATH_SIZE], 0x7F);

    char Out[Q_PATH_SIZE];
    // The return value counts the separator that the output drops: "C:\dir" has 6 characters, but
    // the result is 7. A path without a directory gives 0 and an empty text.
    EXPECT_EQ(q_GetPathDir("C:\\dir\\file.ext", Out), 7);
    EXPECT_STREQ(Out, "C:\\dir");
    EXPECT_EQ(q_GetPathDir("Data/Levels/L1.export", Out), 12);
    EXPECT_STREQ(Out, "Data/Levels");
    EXPECT_EQ(q_GetPathDir("file.ext", Out), 0);
    EXPECT_STREQ(Out, "");
    // Here the return value is the length of the text written.
    EXPECT_EQ(q_GetFileName("C:\\dir\\file.ext", Out), 8);
    EXPECT_STREQ(Out, "file.ext");

    // A drive plus a 255-character directory, or a long name plus a long
    // extension, still fit the 256-byte output.
    const std::string Long = "C:" + std::string(300, 'd') + "\\" + std::string(300, 'n') + "." + std::string(300, 'e');
    // The cut falls before the separator, so this time the result and the text length agree.
    EXPECT_EQ(q_GetPathDir(Long.c_str(), Out), 255);
    EXPECT_EQ(std::strlen(Out), 255u);
    EXPECT_EQ(q_GetFileName(Long.c_str(), Out), 255);
    EXPECT_EQ(std::strlen(Out), 255u);
}

TEST(q_plus, DuplicatesAreNullWhenTheHeapRefuses)
{
    // Each q_MemFailAfter(0) makes only the next allocation fail, so it is set again before the
    // wide-character copy.
    q_MemFailAfter(0);
    EXPECT_EQ(q_strdup("abc"), nullptr);
    q_MemFailAfter(0);
    EXPECT_EQ(q_wstrdup(u"abc"), nullptr);
    // The heap works again afterwards.
    char* p = q_strdup("abc");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    q_free(p);
}

TEST(q_plus_names, SafeNamesStayBelowTheirRoot)
{
    struct row
    {
        const char* pName;
        bool bSafe;
    };
    // Dots inside a name are fine, but "." and ".." as whole names are refused, as are empty and
    // NULL names and any name here with a slash, a backslash or a colon.
    const row Rows[] = {
        {"Ch01_Quillstead", true}, {"a..b", true},  {"", false},     {nullptr, false}, {".", false},
        {"..", false},             {"/etc", false}, {"a\\b", false}, {"c:", false},    {"a/b", false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName ? R.pName : "(null)");
        EXPECT_EQ(q_IsSafeName(R.pName), R.bSafe);
    }
}
