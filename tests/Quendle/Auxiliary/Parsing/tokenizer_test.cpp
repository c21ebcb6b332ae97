/*
 * Checks the tokenizer in two ways: against short texts whose tokens are written out by hand, and
 * against tokenizer_ref, a second reader that follows the same rules without windows or shortcuts.
 * For the second way, tokenizer_CompareWithRules steps both readers together over the same data
 * and stops at the end or at the first difference. Its input is a list of number forms or the
 * repeatable output of tokenizer_RandomText, read from memory and through a file of several
 * windows. One test swaps the shared file hooks for a while and must put them back before it can
 * return.
 */
#include "Quendle/Auxiliary/Parsing/tokenizer.h"
#include "Quendle/Auxiliary/Parsing/tokenizer_inline.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "q_file.h"
#include "q_plus.h"
#include "test_support.h"

namespace
{
// Int, Float and bFloat are compared for TOKEN_NUMBER alone; in rows of other types they are just
// fillers.
struct tokenizer_expect
{
    s32 Type;
    const char* pText;
    s32 Int;
    f32 Float;
    bool bFloat;
};

// Tokens lists the expected reads in order. Input after the last listed token goes unchecked, so a
// row that cares about the end must list TOKEN_EOF itself.
struct tokenizer_row
{
    const char* pName;
    const char* pInput;
    std::vector<tokenizer_expect> Tokens;
};
} // namespace

TEST(Tokenizer, ReadsTokensByTheirFirstCharacter)
{
    // Hexadecimal digits come back in upper case and the value keeps its low 32 bits: 0x1FFFFFFFF
    // leaves 0xFFFFFFFF, which is -1 as s32, and 0x123456789 leaves 0x23456789, or 591751049. The
    // literal with \xFF is split in two because a following b would otherwise be taken as another
    // digit of the escape. The "end" row reads twice to show that TOKEN_EOF repeats.
    const tokenizer_row Rows[] = {
        {"hex", "0x1f", {{TOKEN_NUMBER, "0x1F", 31, 31.0f, false}}},
        {"upper X is no hex", "0X1f", {{TOKEN_NUMBER, "0", 0, 0.0f, false}, {TOKEN_WORD, "X1f", 0, 0, false}}},
        {"hex wraps at 32 bits", "0x1FFFFFFFF", {{TOKEN_NUMBER, "0x1FFFFFFFF", -1, -1.0f, false}}},
        {"hex keeps its last 32 bits", "0x123456789", {{TOKEN_NUMBER, "0x123456789", 0x23456789, 591751049.0f, false}}},
        {"float nan text", "1.#QNAN", {{TOKEN_NUMBER, "1.#QNAN", 1, 1.0f, true}}},
        {"negative integer", "-12", {{TOKEN_NUMBER, "-12", -12, -12.0f, false}}},
        {"exponent", "3e2", {{TOKEN_NUMBER, "3e2", 300, 300.0f, true}}},
        {"float truncates toward zero", "-2.9", {{TOKEN_NUMBER, "-2.9", -2, -2.9f, true}}},
        {"lone minus", "- +", {{TOKEN_NUMBER, "-", 0, 0.0f, false}, {TOKEN_NUMBER, "+", 0, 0.0f, false}}},
        {"word stops at delimiter",
         "abc(def",
         {{TOKEN_WORD, "abc", 0, 0, false}, {TOKEN_DELIMITER, "(", 0, 0, false}, {TOKEN_WORD, "def", 0, 0, false}}},
        {"single slash is a word", "/ x", {{TOKEN_WORD, "/", 0, 0, false}, {TOKEN_WORD, "x", 0, 0, false}}},
        {"comments skipped",
         "// one\na /* two */ b",
         {{TOKEN_WORD, "a", 0, 0, false}, {TOKEN_WORD, "b", 0, 0, false}}},
        {"quoted string", "\"a b,c\" d", {{TOKEN_STRING, "a b,c", 0, 0, false}, {TOKEN_WORD, "d", 0, 0, false}}},
        {"high bytes are blanks", "a\xA0\xFF" "b", {{TOKEN_WORD, "a", 0, 0, false}, {TOKEN_WORD, "b", 0, 0, false}}},
        {"end", "   ", {{TOKEN_EOF, "", 0, 0, false}, {TOKEN_EOF, "", 0, 0, false}}},
    };
    for (const tokenizer_row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        tokenizer T;
        // The length is taken up to the first zero byte, so a row here cannot hold a zero within
        // its input.
        ASSERT_TRUE(T.OpenMemory(Row.pInput, static_cast<s32>(std::string(Row.pInput).size())));
        for (const tokenizer_expect& E : Row.Tokens)
        {
            EXPECT_EQ(T.Read(), E.Type);
            EXPECT_STREQ(T.GetTokenText(), E.pText);
            if (E.Type == TOKEN_NUMBER)
            {
                EXPECT_EQ(T.GetTokenInt(), E.Int);
                EXPECT_EQ(T.GetTokenFloat(), E.Float);
                EXPECT_EQ(T.IsTokenFloat(), E.bFloat);
            }
        }
    }
}

TEST(Tokenizer, CountsLinesThroughBlanksAndComments)
{
    tokenizer T;
    const std::string Text = "a\n/* one\ntwo\nthree */ b // x\n\nc";
    ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
    T.Read();
    EXPECT_EQ(T.GetLine(), 1);
    T.Read();
    EXPECT_STREQ(T.GetTokenText(), "b");
    EXPECT_EQ(T.GetLine(), 4); // the comment spans three lines: +2
    T.Read();
    EXPECT_STREQ(T.GetTokenText(), "c");
    EXPECT_EQ(T.GetLine(), 6);
}

TEST(Tokenizer, SpecialReaders)
{
    tokenizer T;
    // The \t is a real tab byte inside the first quoted string, which is what makes ReadString
    // refuse it.
    const std::string Text = "\"tab\there\" \"fine\" 0xab 12.5 77 word(";
    ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
    // A refused string still returns TOKEN_STRING; the replaced text is the sign of it. It is
    // consumed as well, since the next call gets "fine".
    EXPECT_EQ(T.ReadString(), TOKEN_STRING);
    EXPECT_STREQ(T.GetTokenText(), "!!!BADSTRING!!!");
    EXPECT_EQ(T.ReadString(), TOKEN_STRING);
    EXPECT_STREQ(T.GetTokenText(), "fine");
    // ReadHex, ReadFloat and ReadInt return the value, while ReadString and ReadWord return the
    // token type.
    EXPECT_EQ(T.ReadHex(), 0xAB);
    EXPECT_STREQ(T.GetTokenText(), "0xAB");
    EXPECT_EQ(T.ReadFloat(), 12.5f);
    EXPECT_EQ(T.ReadInt(), 77);
    EXPECT_EQ(T.ReadWord(), TOKEN_WORD);
    EXPECT_STREQ(T.GetTokenText(), "word");
}

TEST(Tokenizer, LineEndAndSkipToToken)
{
    tokenizer T;
    const std::string Text = "a  // c\nb /* x */ c\nd /* spans\n */ e\nSTOP f";
    ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
    T.Read();
    EXPECT_TRUE(T.IsLineEnd());
    T.Read();
    // After b the block comment closes on the same line and c follows, so the line has not ended.
    EXPECT_FALSE(T.IsLineEnd());
    T.Read();
    EXPECT_TRUE(T.IsLineEnd());
    T.Read();
    EXPECT_TRUE(T.IsLineEnd()); // the line ends inside the comment
    // With false the search goes on from e and matches STOP whatever its case. The matched token
    // is consumed, so the next Read gives f.
    EXPECT_TRUE(T.SkipToToken("stop", false));
    EXPECT_EQ(T.Read(), TOKEN_WORD);
    EXPECT_STREQ(T.GetTokenText(), "f");
    // The end of the data counts as a line end, although no line feed follows f.
    EXPECT_TRUE(T.IsLineEnd());
    EXPECT_FALSE(T.SkipToToken("missing", true));
    // The sole match for "A" is the very first token, read long ago, so with true the search must
    // reach text before the place where reading had stopped.
    EXPECT_TRUE(T.SkipToToken("A", true));
}

TEST(Tokenizer, OverlongAndUnterminatedTokensStopAtTheLimits)
{
    struct row
    {
        const char* pName;
        std::string Input;
        s32 Type;
        // Compared for equality, so a flag too many fails the row just as a missing one does.
        u32 Flags;
        size_t Length;
    };
    // A token's text holds at most 1023 characters. The run of sevens is also too large for 32
    // bits and so carries RANGE and WRAPPED, while the long hexadecimal number wraps by definition
    // and carries CUT alone. The short unterminated string has 7 characters because the opening
    // quote is not part of the text.
    const row Rows[] = {
        {"word", std::string(2000, 'w') + " next", TOKEN_WORD, TOKEN_FLAG_CUT, 1023},
        {"number", std::string(1500, '7') + " next", TOKEN_NUMBER,
         TOKEN_FLAG_CUT | TOKEN_FLAG_RANGE | TOKEN_FLAG_WRAPPED, 1023},
        {"string", std::string("\"").append(1200, 's').append("\" next"), TOKEN_STRING, TOKEN_FLAG_CUT, 1023},
        {"hex", std::string("0x").append(1100, 'F').append(" next"), TOKEN_NUMBER, TOKEN_FLAG_CUT, 1023},
        {"unterminated", "\"abc def", TOKEN_STRING, TOKEN_FLAG_UNTERMINATED, 7},
        {"unterminated and long", std::string("\"").append(3000, 'u'), TOKEN_STRING,
         TOKEN_FLAG_UNTERMINATED | TOKEN_FLAG_CUT, 1023},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        tokenizer T;
        ASSERT_TRUE(T.OpenMemory(r.Input.data(), static_cast<s32>(r.Input.size())));
        EXPECT_EQ(T.Read(), r.Type);
        EXPECT_EQ(T.GetTokenFlags(), r.Flags);
        EXPECT_EQ(std::string(T.GetTokenText()).size(), r.Length);
        // The rest of the long token is consumed, not read as another token.
        s32 Next = T.Read();
        // An unterminated string takes everything up to the end of the data, so nothing but
        // TOKEN_EOF can follow it.
        if (r.Flags & TOKEN_FLAG_UNTERMINATED)
        {
            EXPECT_EQ(Next, TOKEN_EOF);
        }
        else
        {
            EXPECT_STREQ(T.GetTokenText(), "next");
        }
    }
}

TEST(Tokenizer, LargeFilesGoThroughTheWindow)
{
    dumkin_test::temp_dir Dir;
    // 3 MB of 8-byte words "w000000 " with an index in each.
    const s32 Words = 3 * TOKENIZER_WINDOW / 8;
    std::string Text;
    Text.reserve(static_cast<size_t>(Words) * 8);
    char Buffer[16];
    for (s32 i = 0; i < Words; ++i)
    {
        // One letter, six digits and a blank make exactly 8 bytes. The modulo keeps the index at
        // six digits, so the size checked below holds for any number of words.
        std::snprintf(Buffer, sizeof(Buffer), "w%06d ", i % 1000000);
        Text += Buffer;
    }
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("big.txt"), Text.data(), Text.size()));

    tokenizer T;
    ASSERT_TRUE(T.OpenFile(Dir.File("big.txt").c_str()));
    EXPECT_EQ(T.GetSize(), 3 * TOKENIZER_WINDOW);
    s32 Count = 0;
    // Gathers all comparisons into one result, so that a wrong token gives one failure instead of
    // one for each later word.
    bool bInOrder = true;
    while (T.Read() == TOKEN_WORD)
    {
        std::snprintf(Buffer, sizeof(Buffer), "w%06d", Count % 1000000);
        bInOrder = bInOrder && std::string(T.GetTokenText()) == Buffer;
        Count++;
    }
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(Count, Words);
    // Reading straight through loads each of the three windows once.
    EXPECT_EQ(T.GetWindowLoads(), 3);
    // Position 5 lies in the digits of the first word, "w000000 ". Its window has been replaced by
    // later ones, so looking back costs a fourth load.
    EXPECT_EQ(T.GetChar(5), '0');
    EXPECT_EQ(T.GetWindowLoads(), 4);
    // Positions just outside the data on either side give 0 instead of a character.
    EXPECT_EQ(T.GetChar(-1), 0);
    EXPECT_EQ(T.GetChar(T.GetSize()), 0);
}

TEST(Tokenizer, OpenFailsForAMissingFile)
{
    tokenizer T;
    EXPECT_FALSE(T.OpenFile("/nonexistent/dir/file.txt"));
    // The cast selects the overload that takes an open file rather than a path.
    EXPECT_FALSE(T.OpenFile(static_cast<Q_FILE*>(nullptr), false));
    EXPECT_EQ(T.Read(), TOKEN_EOF);
}

namespace
{
// The replacement hook receives nothing but the file, so it finds the real function through this
// variable. It must be filled before the hook is installed.
q_flength_fn s_TokenizerRealLength = nullptr;
s32 tokenizer_LyingLength(Q_FILE* pFile)
{
    return s_TokenizerRealLength(pFile) + 5 * TOKENIZER_WINDOW;
}
} // namespace

TEST(Tokenizer, DataEndsWhereTheFileEndsWhateverItsLengthClaims)
{
    dumkin_test::temp_dir Dir;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("short.txt"), "a b c", 5));
    q_fopen_fn Open;
    q_fclose_fn Close;
    q_fread_fn Read;
    q_fwrite_fn Write;
    q_fseek_fn Seek;
    q_ftell_fn Tell;
    q_fflush_fn Flush;
    q_feof_fn Eof;
    // All nine hooks are fetched because q_SetFileHooks takes all nine; eight go back unchanged
    // and the length alone is replaced.
    q_GetFileHooks(&Open, &Close, &Read, &Write, &Seek, &Tell, &Flush, &Eof, &s_TokenizerRealLength);
    q_SetFileHooks(Open, Close, Read, Write, Seek, Tell, Flush, Eof, tokenizer_LyingLength);
    tokenizer T;
    // The result is kept and asserted later: an ASSERT here would return from the test with the
    // false length hook still installed.
    bool bOpened = T.OpenFile(Dir.File("short.txt").c_str());
    s32 Words = 0;
    // The bound on Words ends the loop even if the tokenizer went on finding words past the real
    // end.
    while (bOpened && T.Read() == TOKEN_WORD && Words < 10)
        Words++;
    // Must come before the first ASSERT, so that later tests get the real length whatever happened
    // here.
    q_SetFileHooks(Open, Close, Read, Write, Seek, Tell, Flush, Eof, s_TokenizerRealLength);
    ASSERT_TRUE(bOpened);
    EXPECT_EQ(Words, 3);
    EXPECT_EQ(T.GetSize(), 5);
    // The claimed length spans more than five windows; the first short read has to end the loading
    // instead of each claimed window being tried.
    EXPECT_LE(T.GetWindowLoads(), 2);
}

namespace
{
// The token rules written out plainly, byte by byte over the whole data: the
// reference the tokenizer's reading must agree with.
struct tokenizer_ref_token
{
    s32 Type = TOKEN_NONE;
    std::string Text;
    u32 Flags = 0;
    s32 Int = 0;
    f32 Float = 0.0f;
    bool bFloat = false;
};

class tokenizer_ref
{
public:
    tokenizer_ref(const std::string& Data, const char* pDelimiters) : m_Data(Data), m_pDelimiters(pDelimiters) {}

    s32 Line() const { return m_Line; }
    s32 Pos() const { return static_cast<s32>(m_Pos); }

    // The order of the cases matters: the hexadecimal form is tried before the plain number, which
    // would stop at the x, and numbers and strings are tried before delimiters. Each case moves
    // m_Pos forward by at least one byte, so repeated calls reach TOKEN_EOF.
    tokenizer_ref_token Read()
    {
        tokenizer_ref_token t;
        Skip();
        if (m_Pos >= m_Data.size())
        {
            t.Type = TOKEN_EOF;
            return t;
        }
        const u8 c = At(m_Pos);
        // Only a lower-case x starts the hexadecimal form. "0x" without digits is still a number,
        // with value 0.
        if (c == '0' && m_Pos + 1 < m_Data.size() && At(m_Pos + 1) == 'x')
        {
            m_Pos += 2;
            Add(t, '0');
            Add(t, 'x');
            // Unsigned, so that overflow is defined. For 0x1FFFFFFFF eight digits give 0x1FFFFFFF;
            // times 16 leaves 0xFFFFFFF0 and the last F makes 0xFFFFFFFF, stored as -1.
            u32 Value = 0;
            while (m_Pos < m_Data.size() && std::isxdigit(At(m_Pos)))
            {
                const u8 d = At(m_Pos++);
                Add(t, std::toupper(d));
                // More than eight significant digits: the value wraps, as the format defines.
                Value = Value * 16u + static_cast<u32>(std::isdigit(d) ? d - '0' : std::toupper(d) - 'A' + 10);
            }
            t.Type = TOKEN_NUMBER;
            t.Int = static_cast<s32>(Value);
            t.Float = static_cast<f32>(t.Int);
        }
        else if (std::isdigit(c) || c == '-' || c == '+')
        {
            // Characters of both classes continue a number, and one of Class2 makes it a float
            // whatever its place. So "1-2" is one integer token, "12A" is a float, and "1.5d3"
            // ends before the lower-case d, leaving the word "d3".
            static const std::string Class1 = "0123456789-+", Class2 = "Ee.#QNABIFD";
            while (m_Pos < m_Data.size())
            {
                const char d = m_Data[m_Pos];
                if (d == 0 || (Class1.find(d) == std::string::npos && Class2.find(d) == std::string::npos))
                    break;
                t.bFloat |= Class2.find(d) != std::string::npos;
                Add(t, d);
                m_Pos++;
            }
            t.Type = TOKEN_NUMBER;
            // The whole part's digits (after a sign) as the converters take
            // them: beyond 2147483647 they wrap, except -2147483648 as an
            // integer.
            const size_t Sign = !t.Text.empty() && (t.Text[0] == '-' || t.Text[0] == '+') ? 1 : 0;
            // Finds the end of the whole part; npos means that the digits run to the end of the
            // text. For "-+5" the second sign ends it at once and Whole is empty.
            const size_t Digits = t.Text.find_first_not_of("0123456789", Sign);
            const std::string Whole = t.Text.substr(Sign, Digits == std::string::npos ? std::string::npos : Digits - Sign);
            // Leading zeros must go before lengths are compared: "00012" counts as two digits, not
            // five.
            const size_t Lead = Whole.find_first_not_of('0');
            const std::string Significant = Lead == std::string::npos ? "" : Whole.substr(Lead);
            const std::string Most = !t.bFloat && Sign && t.Text[0] == '-' ? "2147483648" : "2147483647";
            // Digit strings of equal length sort as their values do, so no conversion that could
            // overflow is needed. "4294967297" has ten digits and sorts after "2147483647", so it
            // is flagged.
            if (Significant.size() > Most.size() || (Significant.size() == Most.size() && Significant > Most))
                t.Flags |= TOKEN_FLAG_RANGE | TOKEN_FLAG_WRAPPED;
            if (t.bFloat)
            {
                t.Float = q_atof(t.Text.c_str());
                // Converting a float outside the s32 range is undefined in C++, so such values get
                // the lowest s32 instead. -2147483904 is the next f32 below -2147483648, which
                // makes the strict comparison include -2147483648 itself. A NaN fails both
                // comparisons and gets the lowest s32 too.
                t.Int = t.Float > -2147483904.0f && t.Float < 2147483648.0f ? static_cast<s32>(t.Float)
                                                                             : static_cast<s32>(0x80000000u);
                // Written as a negated range test so that a NaN, which fails every comparison, is
                // flagged as well.
                if (!(t.Float >= -2147483648.0f && t.Float < 2147483648.0f))
                    t.Flags |= TOKEN_FLAG_RANGE;
            }
            else
            {
                t.Int = q_atoi(t.Text.c_str());
                t.Float = static_cast<f32>(t.Int);
            }
        }
        else if (c == '"')
        {
            // The next quote closes the string whatever stands before it; there is no escape
            // character.
            const size_t Close = m_Data.find('"', m_Pos + 1);
            const size_t End = Close == std::string::npos ? m_Data.size() : Close;
            // Line feeds are counted for the whole string, including bytes that no longer fit into
            // the text.
            for (size_t i = m_Pos + 1; i < End; ++i)
            {
                Add(t, m_Data[i]);
                m_Line += m_Data[i] == '\n';
            }
            if (Close == std::string::npos)
                t.Flags |= TOKEN_FLAG_UNTERMINATED;
            m_Pos = Close == std::string::npos ? End : End + 1;
            // Comes after the loop, so TOKEN_FLAG_CUT depends on the full run of bytes, even when
            // a zero byte then shortens the text.
            t.Text = t.Text.c_str(); // the text ends at a zero byte
            t.Type = TOKEN_STRING;
        }
        else if (IsDelimiter(c))
        {
            Add(t, c);
            m_Pos++;
            t.Type = TOKEN_DELIMITER;
        }
        else
        {
            // Skip has left a non-blank byte and the case above has ruled out a delimiter, so this
            // takes at least one byte. A slash inside a word does not start a comment here.
            while (m_Pos < m_Data.size() && !IsBlank(At(m_Pos)) && !IsDelimiter(At(m_Pos)))
                Add(t, m_Data[m_Pos++]);
            t.Type = TOKEN_WORD;
        }
        return t;
    }

private:
    u8 At(size_t i) const { return static_cast<u8>(m_Data[i]); }
    // The signed cast turns bytes from 0x80 up into negative values, so they count as blanks: 0xA0
    // is -96. Zero is a blank too, while 0x7F is not.
    static bool IsBlank(u8 c) { return static_cast<s8>(c) <= 32; }
    // strchr also finds the terminating zero of the set, so a zero byte has to be excluded first.
    bool IsDelimiter(u8 c) const { return c != 0 && std::strchr(m_pDelimiters, c) != nullptr; }
    // Bytes beyond the limit are dropped from the text but still consumed by the caller. A token
    // of exactly the limit's length carries no flag.
    static void Add(tokenizer_ref_token& t, int c)
    {
        if (t.Text.size() < static_cast<size_t>(TOKENIZER_MAX_TOKEN))
            t.Text += static_cast<char>(c);
        else
            t.Flags |= TOKEN_FLAG_CUT;
    }

    // Loops because blanks and comments can follow each other in any number. On return m_Pos is at
    // the first byte of a token or at the end of the data.
    void Skip()
    {
        for (;;)
        {
            while (m_Pos < m_Data.size() && IsBlank(At(m_Pos)))
                m_Line += m_Data[m_Pos++] == '\n';
            // A slash as the very last byte cannot open a comment and is left to be read as a
            // word.
            if (m_Pos + 1 >= m_Data.size() || m_Data[m_Pos] != '/')
                return;
            if (m_Data[m_Pos + 1] == '/')
            {
                // The line feed is consumed together with the comment and counted here, since the
                // blank loop will not see it.
                const size_t Feed = m_Data.find('\n', m_Pos + 2);
                m_Pos = Feed == std::string::npos ? m_Data.size() : Feed + 1;
                m_Line += Feed != std::string::npos;
            }
            else if (m_Data[m_Pos + 1] == '*')
            {
                const size_t Close = m_Data.find("*/", m_Pos + 2);
                const size_t End = Close == std::string::npos ? m_Data.size() : Close;
                for (size_t i = m_Pos + 2; i < End; ++i)
                    m_Line += m_Data[i] == '\n';
                m_Pos = Close == std::string::npos ? End : End + 2;
            }
            else
                return;
        }
    }

    // A reference and not a copy: the string must outlive the reader and stay unchanged, so a
    // temporary must not be passed to the constructor.
    const std::string& m_Data;
    const char* m_pDelimiters;
    size_t m_Pos = 0;
    s32 m_Line = 1;
};

// Comparing bits tells 0.0 from -0.0 and lets two NaNs of the same pattern agree, neither of which
// == on floats does.
u32 tokenizer_Bits(f32 f)
{
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Reads the whole of Data with Read and compares every token, its position
// and line with the reference; returns the number of tokens read. With
// bValues the tokens are read with ReadValue, which may leave a number's
// text out (all else is the same).
s32 tokenizer_CompareWithRules(tokenizer& T, const std::string& Data, const char* pDelimiters, bool bValues = false)
{
    tokenizer_ref Ref(Data, pDelimiters);
    for (s32 n = 0;; ++n)
    {
        const tokenizer_ref_token Want = Ref.Read();
        const s32 Type = bValues ? T.ReadValue() : T.Read();
        const std::string Text = T.GetTokenText();
        const bool bTextLeftOut = bValues && Type == TOKEN_NUMBER && Text.empty();
        // The values are compared for numbers alone; type, text, flags, position, line and length
        // count for every token.
        const bool bSame = Type == Want.Type && (Text == Want.Text || bTextLeftOut) && T.GetTokenFlags() == Want.Flags &&
                           T.GetPos() == Ref.Pos() && T.GetLine() == Ref.Line() &&
                           T.GetTokenLength() == static_cast<s32>(Text.size()) &&
                           (Type != TOKEN_NUMBER || (T.GetTokenInt() == Want.Int && T.IsTokenFloat() == Want.bFloat &&
                                                     tokenizer_Bits(T.GetTokenFloat()) == tokenizer_Bits(Want.Float)));
        EXPECT_TRUE(bSame) << "token " << n << " at " << Ref.Pos() << ": type " << Type << " / " << Want.Type
                           << ", text \"" << Text << "\" / \"" << Want.Text << "\", line " << T.GetLine() << " / "
                           << Ref.Line() << ", pos " << T.GetPos() << ", value " << T.GetTokenInt() << " "
                           << T.GetTokenFloat() << " / " << Want.Int << " " << Want.Float;
        // After a difference the two readers may be out of step and each later token would fail
        // too. TOKEN_EOF is not counted in the result.
        if (!bSame || Type == TOKEN_EOF)
            return n;
    }
}

// Random text made of the pieces the rules tell apart, run together or
// apart: numbers of every form, strings holding line feeds, zeros and high
// bytes, words, delimiters, comments, hexadecimal numbers and blank runs of
// any length; now and then a token longer than the token text.
std::string tokenizer_RandomText(unsigned Seed, size_t Size)
{
    std::string Out;
    // A small generator of its own makes the text depend on Seed, so a failing seed can be run
    // again. It gives values from 0 to 32767.
    auto Next = [&Seed]() {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 16) & 0x7FFF;
    };
    // The set's length comes from strlen, so Pick can never give a zero byte; case 3 adds zeros
    // separately.
    auto Pick = [&](const char* pFrom) { return pFrom[Next() % std::strlen(pFrom)]; };
    // Whole pieces are appended, so the result may be somewhat longer than Size.
    while (Out.size() < Size)
    {
        switch (Next() % 12)
        {
        case 0:
        case 1:
        {
            // The usual number form, now and then with more digits than
            // 32 bits or a float hold.
            if (Next() % 3 == 0)
                Out += Pick("-+");
            // Usually up to 4 digits, in one of four cases up to 13. No digits at all is possible,
            // which gives forms such as "-." or a lone sign.
            for (unsigned i = 0, n = Next() % 4 == 0 ? Next() % 14 : Next() % 5; i < n; ++i)
                Out += Pick("0123456789");
            if (Next() % 4)
            {
                Out += '.';
                for (unsigned i = 0, n = Next() % 8 == 0 ? Next() % 50 : Next() % 8; i < n; ++i)
                    Out += Pick("0123456789");
            }
            break;
        }
        case 2:
            // Any run of number characters.
            Out += Pick("0123456789-+");
            for (unsigned i = 0, n = Next() % 10; i < n; ++i)
                Out += Pick("0123456789-+.eEdD#QNABIF");
            break;
        case 3:
        {
            Out += '"';
            for (unsigned i = 0, n = Next() % 40; i < n; ++i)
                Out += Next() % 10 == 0 ? Pick("\n\t\x01\x80\xFF,:") : Next() % 50 == 0 ? '\0' : Pick("abcXYZ _09");
            // About one string in fifty stays open and swallows the following pieces up to the
            // next quote.
            if (Next() % 50)
                Out += '"';
            break;
        }
        case 4:
            // The set includes digits, the slash and the star, so a piece may also begin as a
            // number or happen to open a comment.
            for (unsigned i = 0, n = 1 + Next() % 12; i < n; ++i)
                Out += Pick("abcdefxyzABCQ_/.09*");
            break;
        case 5: Out += Pick(",{}()<>;:[]"); break;
        case 6:
            // The "* /" inside the block comment must not close it.
            Out += Next() % 2 ? "// note \"x\" 12\n" : "/* one\n two * / */";
            break;
        case 7:
            Out += "0x";
            // Up to 11 digits go past the eight that fit into 32 bits, and the g ends the number
            // in the middle of a run.
            for (unsigned i = 0, n = Next() % 12; i < n; ++i)
                Out += Pick("0123456789abcdefABCDEFg");
            break;
        case 8:
            // At 1024 characters or more, a run of 7 or a is longer than the token text holds. A
            // run of quotes instead reads as many empty strings.
            if (Next() % 40 == 0)
                Out += std::string(1024 + Next() % 600, Pick("7a\""));
            break;
        default:
            for (unsigned i = 0, n = Next() % 48; i < n; ++i)
                Out += Pick("      \t\n\r\x80\xA0\x01");
            break;
        }
        // In one of three cases no blank is added, so neighbouring pieces run together into forms
        // that no single case makes.
        if (Next() % 3)
            Out += Pick(" \n\t");
    }
    return Out;
}
} // namespace

// Every number form against q_atof and q_atoi of the token's text, bit for
// bit, followed by a blank, by other characters, and at the data's end.
TEST(Tokenizer, NumbersHoldWhatTheirTextConvertsTo)
{
    const char* Numbers[] = {
        "0", "7", "-12", "+7", "-", "+", "-0", "-0.0", "0.5", "1.", "-.", "+.", "100.250000", "-977.000000",
        "0.000001", "3.14159265358979323846", "0.99999999999999999999999999999999999999999999",
        "1.111111111111111111111111111111111111111", "4294967295", "4294967296", "99999999999", "2147483647",
        "2147483648", "-2147483648", "-2147483649", "2147483647.5", "12345678901.5", "-3000000000.25",
        "123456789.123456789", "16777217.0", "1e5", "1.5e-3", "2E-1", "1.5e40", "1e-45", "1.5d3", "3e2", "1e30",
        "1.#QNAN", "-1.#IND", "1.#INF", "1E", "1.2.3", "1-2", "5+", "-+5", "+-5", "--5", "12A", "0.5.", "00012.50",
        // Digit runs of eight and nine, and numbers ending at and around
        // their sixteenth byte.
        "12345678", "123456789", "99999999.99999999", "12345678.12345678", "1234567.1234567", "-1234567.1234567",
        "12345678.1234567", "-12345678.123456", "+1234567.12345678", "123456789.5", "1.123456789", "00000000.00000000",
        "-.12345678", ".5", "-12345678", "+87654321.", "1234567890123456",
    };
    // The empty entry together with the empty tail puts the number at the very end of the data.
    // "x1" after "0" turns it into the hexadecimal number 0x1.
    const char* Afters[] = {" ", "", "abc", "(", "\"s\"", "\n", "x1", ":"};
    // Without and with enough bytes after the number for reading it at once.
    const std::string Tails[] = {"", std::string(32, ' ')};
    for (const char* pNumber : Numbers)
        for (const char* pAfter : Afters)
            for (const std::string& Tail : Tails)
            {
                const std::string Text = std::string(" \n  ") + pNumber + pAfter + Tail;
                SCOPED_TRACE(Text);
                for (const bool bValues : {false, true})
                {
                    tokenizer T;
                    T.SetDelimiters(":,[]{}()<>");
                    ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
                    EXPECT_GT(tokenizer_CompareWithRules(T, Text, ":,[]{}()<>", bValues), 0);
                }
            }
    // A few values written out, so that the reference is not all there is.
    const struct
    {
        const char* pText;
        f32 Float;
        s32 Int;
    } Known[] = {{"100.250000", 100.25f, 100}, {"-0.5", -0.5f, 0}, {"-977", -977.0f, -977}, {"2.9", 2.9f, 2},
                 {"4294967297", 1.0f, 1}};
    // -0.5 truncates toward zero to 0, and 4294967297 is one more than 2 to the 32nd and wraps to
    // 1, also as a float.
    for (const auto& k : Known)
    {
        tokenizer T;
        const std::string Text = std::string(k.pText) + " ";
        ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
        EXPECT_EQ(T.Read(), TOKEN_NUMBER);
        EXPECT_EQ(T.GetTokenFloat(), k.Float) << k.pText;
        EXPECT_EQ(T.GetTokenInt(), k.Int) << k.pText;
    }
}

// Random text of every kind of token, read from memory with both delimiter
// sets, agrees token by token (type, text, flags, value, position, line)
// with the rules read plainly.
TEST(Tokenizer, RandomTextReadsAsTheRulesSay)
{
    // The sets differ in what belongs to a word: a colon or square bracket does under the first, a
    // semicolon under the second.
    const char* Sets[] = {",{}()<>;", ":,[]{}()<>"};
    s32 Tokens = 0;
    for (unsigned Seed = 1; Seed <= 300; ++Seed)
    {
        // The sizes run from 207 to 2300 bytes, so the data ends at many different places within a
        // token.
        const std::string Text = tokenizer_RandomText(Seed, 200 + Seed * 7);
        const char* pSet = Sets[Seed % 2];
        SCOPED_TRACE(Seed);
        for (const bool bValues : {false, true})
        {
            tokenizer T;
            T.SetDelimiters(pSet);
            ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
            Tokens += tokenizer_CompareWithRules(T, Text, pSet, bValues);
        }
    }
    // Guards against texts that end early or hold almost nothing, with which the comparison would
    // pass while proving little.
    EXPECT_GT(Tokens, 20000);
}

// The same through a file read in windows: tokens that run across a window's
// end read as from memory, and the file is read once, window by window.
TEST(Tokenizer, RandomTextReadsAsTheRulesSayAcrossWindows)
{
    dumkin_test::temp_dir Dir;
    // Two full windows and a part of a third, so tokens meet two window borders and the last load
    // is a short one.
    const std::string Text = tokenizer_RandomText(77, 2 * TOKENIZER_WINDOW + 5000);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("random.txt"), Text.data(), Text.size()));
    for (const bool bValues : {false, true})
    {
        tokenizer T;
        T.SetDelimiters(":,[]{}()<>");
        ASSERT_TRUE(T.OpenFile(Dir.File("random.txt").c_str()));
        EXPECT_GT(tokenizer_CompareWithRules(T, Text, ":,[]{}()<>", bValues), 100000);
        // One load for each window: a token lying across a border must be read without loading the
        // earlier window again.
        EXPECT_EQ(T.GetWindowLoads(), 3);
    }
}
