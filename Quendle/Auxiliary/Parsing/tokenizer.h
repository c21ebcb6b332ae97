// tokenizer: splits text data into numbers, delimiters, words and quoted
// strings, skipping blanks and comments and counting lines. Reads a whole file
// through a sliding 1 MB window, or the rest of an open file (or a memory
// block) held at once. One tokenizer belongs to one thread at a time.
#pragma once

#include "q_types.h"

struct Q_FILE;

enum tokenizer_token
{
    TOKEN_NONE = 0,
    TOKEN_NUMBER = 1,
    TOKEN_DELIMITER = 2,
    TOKEN_WORD = 3,
    TOKEN_STRING = 4,
    TOKEN_EOF = 0x7FFFFFFF,
};

// Status bits of the current token (GetTokenFlags): what the reader had to do
// to a token that broke the format's limits.
enum
{
    TOKEN_FLAG_CUT = 0x1,          // longer than TOKENIZER_MAX_TOKEN characters; the rest was consumed
    TOKEN_FLAG_UNTERMINATED = 0x2, // a quoted string ran to the end of the data
    // A number whose integer value is not its text's: one that wrapped (see
    // below), or a float text whose truncation does not fit 32 bits (its
    // integer value is 0x80000000).
    TOKEN_FLAG_RANGE = 0x4,
    // A number whose values are neither its text's: its whole part wrapped in
    // 32 bits (an integer text beyond -2147483648..2147483647, a float text of
    // a whole part beyond 2147483647). A hexadecimal text is no such number:
    // its value is its last 32 bits, as the format defines.
    TOKEN_FLAG_WRAPPED = 0x8,
};

constexpr s32 TOKENIZER_MAX_TOKEN = 1023;      // characters of one token's text
constexpr s32 TOKENIZER_WINDOW = 1048576;      // bytes of the file window
constexpr s32 TOKENIZER_MAX_DELIMITERS = 15;
constexpr s32 TOKENIZER_MAX_NAME = 1023;       // characters of the file name kept (parse_KeepPath)

class tokenizer
{
public:
    tokenizer();
    ~tokenizer();
    tokenizer(const tokenizer&) = delete;
    tokenizer& operator=(const tokenizer&) = delete;

    // Opens a named file ("rb") and reads it through the window. False when it
    // cannot be opened.
    bool OpenFile(const char* pFileName);
    // The name messages give the data (the named file's by default).
    void SetName(const char* pFileName);
    // The rest of an open file from its current position: through the window
    // (bWindow) or read into memory at once. The caller keeps owning the file.
    bool OpenFile(Q_FILE* pFile, bool bWindow);
    // A copy of a block of memory.
    bool OpenMemory(const void* pData, s32 Size);
    void CloseFile();

    void Rewind();
    void Seek(s32 Pos);
    s32 GetPos() const { return m_Pos; }
    s32 GetSize() const { return m_Size; }
    bool IsEOF() const { return m_Pos >= m_Size; }
    s32 GetLine() const { return m_Line; }
    const char* GetFileName() const { return m_FileName; }

    void SetDelimiters(const char* pDelimiters);
    const char* GetDelimiters() const { return m_Delimiters; }

    // The byte at a data index (0 outside the data); the window follows it.
    s32 GetChar(s32 Index);

    void SkipBlanks();
    // Reads n tokens; returns the last one's type.
    s32 Read(s32 n = 1);
    // Reads one token as Read does, for a reader that takes a number's value
    // only: a number's text may be left empty (GetTokenText ""). Defined
    // inline in tokenizer_inline.h, which its callers include.
    s32 ReadValue();
    f32 ReadFloat();
    s32 ReadInt();
    s32 ReadHex();
    s32 ReadWord();
    s32 ReadString();

    // Reads tokens until one whose text equals pText (any case).
    bool SkipToToken(const char* pText, bool bRewindFirst);
    // True when only blanks and comments remain on the current line.
    bool IsLineEnd();

    // The current token.
    s32 GetTokenType() const { return m_Type; }
    const char* GetTokenText() const { return m_Text; }
    // Characters of the token text (its length as strlen would give it).
    s32 GetTokenLength() const { return m_TextLen; }
    f32 GetTokenFloat() const { return m_Float; }
    s32 GetTokenInt() const { return m_Int; }
    bool IsTokenFloat() const { return m_bFloat; }
    char GetTokenDelimiter() const { return m_Delimiter; }
    u32 GetTokenFlags() const { return m_Flags; }

    // For a reader that takes several tokens in one pass over the bytes held
    // in memory (defined in tokenizer_inline.h): the bytes from the current
    // position to the end of those held, nullptr when the position's byte is
    // not held (nothing is loaded); then the position and the line moved on
    // past the bytes it took, which leaves no current token.
    const u8* HeldBytes(const u8*& pEnd) const;
    void TakeHeld(s32 Bytes, s32 Lines);
    // The class of each byte: 1 starts a number (the digits and the signs),
    // 2 goes on in one, 0 neither.
    const u8* GetNumberClasses() const { return m_Class; }

    // Number of times the window was loaded from the file (window mode).
    s32 GetWindowLoads() const { return m_WindowLoads; }

private:
    void ClearToken();
    bool IsBlank(s32 c) const { return static_cast<s8>(c) <= 32; }
    bool IsDelimiter(s32 c) const;
    void AddChar(s32& Len, s32 c);
    void AppendText(s32& Len, const u8* p, s32 n);
    const u8* Span(s32 Index, s32& End);
    const u8* SpanLoad(s32 Index, s32& End);
    void SetHeld();
    void SetDelimiterToken(u8 c);
    void SetTextToken(s32 Type, const u8* p, const u8* pEnd, s32 Len);
    void ReadGeneral();
    void ReadNumberText();
    void ConvertNumber(bool bFloat);
    void ReadHexText();
    void ReadWordText();
    void ReadQuotedText(bool bCheckBad);
    template <bool bNumberText>
    bool ReadInMemory();
    template <bool bText>
    bool ReadNumberInMemory(const u8* p, const u8* pEnd);
    void LoadWindow(s32 Index);
    bool OpenCommon(s32 Size);

    // Data.
    s32 m_Size = 0;
    u8* m_pBuffer = nullptr; // memory mode: the whole data; window mode: the window
    Q_FILE* m_pFile = nullptr;
    bool m_bOwnsFile = false;
    bool m_bWindow = false;
    s32 m_FileOffset = 0;
    s32 m_WindowFirst = -1;
    s32 m_WindowLast = -1;
    s32 m_WindowLoads = 0;
    // The data indexes whose bytes are in the buffer now, from m_HeldFirst
    // (at the buffer's start) to before m_HeldEnd: none until the window is
    // loaded.
    s32 m_HeldFirst = 0;
    s32 m_HeldEnd = 0;

    s32 m_Pos = 0;
    s32 m_Line = 1;
    char m_FileName[TOKENIZER_MAX_NAME + 1] = {};
    char m_Delimiters[TOKENIZER_MAX_DELIMITERS + 1] = {};
    u8 m_Class[256] = {};
    u8 m_IsDelimiter[256] = {}; // the delimiter set as a table (0 is never one)

    // Current token.
    s32 m_Type = TOKEN_NONE;
    char m_Text[TOKENIZER_MAX_TOKEN + 1] = {};
    s32 m_TextLen = 0;
    f32 m_Float = 0.0f;
    s32 m_Int = 0;
    bool m_bFloat = false;
    char m_Delimiter = ' ';
    u32 m_Flags = 0;
};
