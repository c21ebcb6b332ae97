#include "Quendle/Auxiliary/Parsing/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q_file.h"
#include "test_support.h"

namespace
{
struct tokenizer_expect
{
    s32 Type;
    const char* pText;
    s32 Int;
    f32 Float;
    bool bFloat;
};

struct tokenizer_row
{
    const char* pName;
    const char* pInput;
    std::vector<tokenizer_expect> Tokens;
};
} // namespace

TEST(Tokenizer, ReadsTokensByTheirFirstCharacter)
{
    const tokenizer_row Rows[] = {
        {"hex", "0x1f", {{TOKEN_NUMBER, "0x1F", 31, 31.0f, false}}},
        {"upper X is no hex", "0X1f", {{TOKEN_NUMBER, "0", 0, 0.0f, false}, {TOKEN_WORD, "X1f", 0, 0, false}}},
        {"hex wraps at 32 bits", "0x1FFFFFFFF", {{TOKEN_NUMBER, "0x1FFFFFFFF", -1, -1.0f, false}}},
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
    const std::string Text = "\"tab\there\" \"fine\" 0xab 12.5 77 word(";
    ASSERT_TRUE(T.OpenMemory(Text.data(), static_cast<s32>(Text.size())));
    EXPECT_EQ(T.ReadString(), TOKEN_STRING);
    EXPECT_STREQ(T.GetTokenText(), "!!!BADSTRING!!!");
    EXPECT_EQ(T.ReadString(), TOKEN_STRING);
    EXPECT_STREQ(T.GetTokenText(), "fine");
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
    EXPECT_FALSE(T.IsLineEnd());
    T.Read();
    EXPECT_TRUE(T.IsLineEnd());
    T.Read();
    EXPECT_TRUE(T.IsLineEnd()); // the line ends inside the comment
    EXPECT_TRUE(T.SkipToToken("stop", false));
    EXPECT_EQ(T.Read(), TOKEN_WORD);
    EXPECT_STREQ(T.GetTokenText(), "f");
    EXPECT_TRUE(T.IsLineEnd());
    EXPECT_FALSE(T.SkipToToken("missing", true));
    EXPECT_TRUE(T.SkipToToken("A", true));
}

TEST(Tokenizer, OverlongAndUnterminatedTokensStopAtTheLimits)
{
    struct row
    {
        const char* pName;
        std::string Input;
        s32 Type;
        u32 Flags;
        size_t Length;
    };
    const row Rows[] = {
        {"word", std::string(2000, 'w') + " next", TOKEN_WORD, TOKEN_FLAG_CUT, 1023},
        {"number", std::string(1500, '7') + " next", TOKEN_NUMBER, TOKEN_FLAG_CUT, 1023},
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
        std::snprintf(Buffer, sizeof(Buffer), "w%06d ", i % 1000000);
        Text += Buffer;
    }
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("big.txt"), Text.data(), Text.size()));

    tokenizer T;
    ASSERT_TRUE(T.OpenFile(Dir.File("big.txt").c_str()));
    EXPECT_EQ(T.GetSize(), 3 * TOKENIZER_WINDOW);
    s32 Count = 0;
    bool bInOrder = true;
    while (T.Read() == TOKEN_WORD)
    {
        std::snprintf(Buffer, sizeof(Buffer), "w%06d", Count % 1000000);
        bInOrder = bInOrder && std::string(T.GetTokenText()) == Buffer;
        Count++;
    }
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(Count, Words);
    EXPECT_EQ(T.GetWindowLoads(), 3);
    EXPECT_EQ(T.GetChar(5), '0');
    EXPECT_EQ(T.GetWindowLoads(), 4);
    EXPECT_EQ(T.GetChar(-1), 0);
    EXPECT_EQ(T.GetChar(T.GetSize()), 0);
}

TEST(Tokenizer, OpenFailsForAMissingFile)
{
    tokenizer T;
    EXPECT_FALSE(T.OpenFile("/nonexistent/dir/file.txt"));
    EXPECT_FALSE(T.OpenFile(static_cast<Q_FILE*>(nullptr), false));
    EXPECT_EQ(T.Read(), TOKEN_EOF);
}

namespace
{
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
    q_GetFileHooks(&Open, &Close, &Read, &Write, &Seek, &Tell, &Flush, &Eof, &s_TokenizerRealLength);
    q_SetFileHooks(Open, Close, Read, Write, Seek, Tell, Flush, Eof, tokenizer_LyingLength);
    tokenizer T;
    bool bOpened = T.OpenFile(Dir.File("short.txt").c_str());
    s32 Words = 0;
    while (bOpened && T.Read() == TOKEN_WORD && Words < 10)
        Words++;
    q_SetFileHooks(Open, Close, Read, Write, Seek, Tell, Flush, Eof, s_TokenizerRealLength);
    ASSERT_TRUE(bOpened);
    EXPECT_EQ(Words, 3);
    EXPECT_EQ(T.GetSize(), 5);
    EXPECT_LE(T.GetWindowLoads(), 2);
}
