// Tokenizer over a file window or a memory block.
//
// Token rules: blanks are bytes that read as signed 8-bit values of at most 32
// (control characters, space and every byte from 0x80 up); "//" runs to the
// line feed and "/*" to "*/". A token is a hexadecimal number ("0x..."), a
// number (a digit, '-' or '+' followed by characters of the number classes),
// a quoted string, one delimiter character, or a word running to the next
// blank or delimiter. Token text holds at most 1,023 characters: longer
// tokens are consumed whole, cut, and flagged, and a quoted string that is
// never closed stops at the end of the data.
#include "Quendle/Auxiliary/Parsing/tokenizer.h"

#include <cstring>

#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Quendle/Auxiliary/Parsing/parsing_local.h"
#include "Quendle/Auxiliary/Parsing/tokenizer_inline.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"

namespace
{
const char TOKENIZER_DEFAULT_DELIMITERS[] = ",{}()<>;";
const char TOKENIZER_BAD_STRING[] = "!!!BADSTRING!!!";
} // namespace

tokenizer::tokenizer()
{
    for (const char* p = "0123456789-+"; *p; ++p)
        m_Class[static_cast<u8>(*p)] = 1;
    for (const char* p = "Ee.#QNABIFD"; *p; ++p)
        m_Class[static_cast<u8>(*p)] = 2;
    SetDelimiters(TOKENIZER_DEFAULT_DELIMITERS);
}

tokenizer::~tokenizer()
{
    CloseFile();
}

void tokenizer::SetName(const char* pFileName)
{
    parse_KeepPath(m_FileName, TOKENIZER_MAX_NAME + 1, pFileName);
}

bool tokenizer::OpenCommon(s32 Size)
{
    m_Size = Size;
    m_WindowFirst = -1;
    m_WindowLast = -1;
    m_WindowLoads = 0;
    SetHeld();
    Rewind();
    return true;
}

bool tokenizer::OpenFile(const char* pFileName)
{
    CloseFile();
    if (!pFileName)
        return false;
    // Named first, so a file that cannot be opened is named in the messages.
    SetName(pFileName);
    Q_FILE* pFile = q_fopen(pFileName, "rb");
    if (!pFile)
        return false;
    s32 Length = q_flength(pFile);
    if (Length < 0)
    {
        q_DebugMsg("tokenizer::OpenFile: %s: cannot read the file length\n", pFileName);
        q_fclose(pFile);
        return false;
    }
    s32 WindowSize = Length < TOKENIZER_WINDOW ? Length : TOKENIZER_WINDOW;
    m_pBuffer = static_cast<u8*>(q_malloc(WindowSize > 0 ? WindowSize : 1));
    if (!m_pBuffer)
    {
        q_DebugMsg("tokenizer::OpenFile: %s: out of memory for a %d-byte window\n", pFileName, WindowSize);
        q_fclose(pFile);
        return false;
    }
    m_pFile = pFile;
    m_bOwnsFile = true;
    m_bWindow = true;
    m_FileOffset = 0;
    return OpenCommon(Length);
}

bool tokenizer::OpenFile(Q_FILE* pFile, bool bWindow)
{
    CloseFile();
    if (!pFile)
        return false;
    s32 Start = q_ftell(pFile);
    s32 Length = q_flength(pFile);
    if (Start < 0 || Length < Start)
    {
        q_DebugMsg("tokenizer::OpenFile: position %d lies outside the file's %d bytes\n", Start, Length);
        return false;
    }
    s32 Size = Length - Start;
    if (bWindow)
    {
        s32 WindowSize = Size < TOKENIZER_WINDOW ? Size : TOKENIZER_WINDOW;
        m_pBuffer = static_cast<u8*>(q_malloc(WindowSize > 0 ? WindowSize : 1));
        if (!m_pBuffer)
            return false;
        m_pFile = pFile;
        m_bOwnsFile = false;
        m_bWindow = true;
        m_FileOffset = Start;
    }
    else
    {
        m_pBuffer = static_cast<u8*>(q_malloc(Size > 0 ? Size : 1));
        if (!m_pBuffer)
        {
            q_DebugMsg("tokenizer::OpenFile: out of memory for %d bytes\n", Size);
            return false;
        }
        s32 Got = Size > 0 ? q_fread(m_pBuffer, 1, Size, pFile) : 0;
        if (Got < Size)
            Size = Got < 0 ? 0 : Got;
        m_bWindow = false;
    }
    const q_open_file* pEntry = q_FindOpenFile(pFile);
    SetName(pEntry ? pEntry->FileName.c_str() : "");
    return OpenCommon(Size);
}

bool tokenizer::OpenMemory(const void* pData, s32 Size)
{
    CloseFile();
    if (Size < 0 || (!pData && Size > 0))
        return false;
    m_pBuffer = static_cast<u8*>(q_malloc(Size > 0 ? Size : 1));
    if (!m_pBuffer)
        return false;
    if (Size > 0)
        q_memcpy(m_pBuffer, pData, static_cast<size_t>(Size));
    m_bWindow = false;
    SetName("");
    return OpenCommon(Size);
}

void tokenizer::CloseFile()
{
    if (m_pBuffer)
        q_free(m_pBuffer);
    m_pBuffer = nullptr;
    if (m_pFile && m_bOwnsFile)
        q_fclose(m_pFile);
    m_pFile = nullptr;
    m_bOwnsFile = false;
    m_bWindow = false;
    m_Size = 0;
    m_FileOffset = 0;
    m_WindowFirst = -1;
    m_WindowLast = -1;
    SetHeld();
    Rewind();
}

void tokenizer::Rewind()
{
    Seek(0);
}

void tokenizer::Seek(s32 Pos)
{
    m_Pos = Pos < 0 ? 0 : Pos;
    m_Line = 1;
    ClearToken();
}

void tokenizer::SetDelimiters(const char* pDelimiters)
{
    q_strncpy(m_Delimiters, pDelimiters ? pDelimiters : "", TOKENIZER_MAX_DELIMITERS);
    m_Delimiters[TOKENIZER_MAX_DELIMITERS] = 0;
    q_memset(m_IsDelimiter, 0, sizeof(m_IsDelimiter));
    for (const char* p = m_Delimiters; *p; ++p)
        m_IsDelimiter[static_cast<u8>(*p)] = 1;
}

bool tokenizer::IsDelimiter(s32 c) const
{
    return m_IsDelimiter[static_cast<u8>(c)] != 0;
}

void tokenizer::LoadWindow(s32 Index)
{
    s32 Start = Index - Index % TOKENIZER_WINDOW;
    s32 Count = m_Size - Start < TOKENIZER_WINDOW ? m_Size - Start : TOKENIZER_WINDOW;
    s32 Got = 0;
    if (q_fseek(m_pFile, m_FileOffset + Start, Q_SEEK_SET) == 0)
        Got = q_fread(m_pBuffer, 1, Count, m_pFile);
    if (Got < 0)
        Got = 0;
    if (Got < Count)
    {
        // The file holds less than its length claimed (it shrank, or it is
        // no plain file): the data ends where the bytes end.
        q_DebugMsg("tokenizer::GetChar: %s: short read at %d (%d of %d bytes); the data ends there\n", m_FileName,
                   Start, Got, Count);
        m_Size = Start + Got;
        Count = Got;
    }
    m_WindowFirst = Start;
    m_WindowLast = Start + Count - 1;
    m_WindowLoads++;
    SetHeld();
}

// Span's bounds, as its general case (SpanLoad) finds them: the whole data
// in memory, the window's bytes that lie in the data, or none.
void tokenizer::SetHeld()
{
    if (!m_bWindow)
    {
        m_HeldFirst = 0;
        m_HeldEnd = m_Size;
    }
    else if (m_WindowFirst < 0 || m_WindowLast < m_WindowFirst)
    {
        m_HeldFirst = 0;
        m_HeldEnd = 0;
    }
    else
    {
        m_HeldFirst = m_WindowFirst;
        m_HeldEnd = m_WindowLast + 1 < m_Size ? m_WindowLast + 1 : m_Size;
    }
}

// Span for an index outside the bytes held: loads the window that holds it.
const u8* tokenizer::SpanLoad(s32 Index, s32& End)
{
    End = Index;
    if (Index < 0 || Index >= m_Size)
        return nullptr;
    if (!m_bWindow)
    {
        End = m_Size;
        return m_pBuffer + Index;
    }
    if (Index < m_WindowFirst || Index > m_WindowLast)
    {
        LoadWindow(Index);
        if (Index > m_WindowLast)
            return nullptr;
    }
    End = m_WindowLast + 1 < m_Size ? m_WindowLast + 1 : m_Size;
    return m_pBuffer + (Index - m_WindowFirst);
}

s32 tokenizer::GetChar(s32 Index)
{
    if (Index < 0 || Index >= m_Size)
        return 0;
    if (!m_bWindow)
        return m_pBuffer[Index];
    if (Index < m_WindowFirst || Index > m_WindowLast)
    {
        LoadWindow(Index);
        if (Index > m_WindowLast)
            return 0;
    }
    return m_pBuffer[Index - m_WindowFirst];
}

void tokenizer::ClearToken()
{
    m_Type = TOKEN_NONE;
    m_Delimiter = ' ';
    m_Float = 0.0f;
    m_Int = 0;
    m_bFloat = false;
    m_Text[0] = 0;
    m_TextLen = 0;
    m_Flags = 0;
}

void tokenizer::AddChar(s32& Len, s32 c)
{
    if (Len < TOKENIZER_MAX_TOKEN)
    {
        m_Text[Len++] = static_cast<char>(c);
        m_Text[Len] = 0;
        m_TextLen = Len;
    }
    else
        m_Flags |= TOKEN_FLAG_CUT;
}

void tokenizer::SkipBlanks()
{
    while (m_Pos < m_Size)
    {
        // A run of blanks at once.
        s32 End;
        const u8* p = Span(m_Pos, End);
        if (!p)
        {
            // The data ended early (a short read): its missing byte reads
            // as 0, a blank.
            m_Pos++;
            continue;
        }
        const u8* pEnd = p + (End - m_Pos);
        s32 Lines = 0;
        const u8* q = tokenizer_SkipBlankRun(p, pEnd, Lines);
        m_Line += Lines;
        m_Pos += static_cast<s32>(q - p);
        if (q == pEnd)
            continue;
        s32 c = *q;
        if (c != '/')
            return;
        s32 Next = GetChar(m_Pos + 1);
        if (Next == '/')
        {
            // To the line feed, through the bytes in memory at once.
            m_Pos += 2;
            while (m_Pos < m_Size)
            {
                const u8* r = Span(m_Pos, End);
                if (!r)
                {
                    m_Pos++;
                    continue;
                }
                const void* pFeed = std::memchr(r, '\n', static_cast<size_t>(End - m_Pos));
                if (pFeed)
                {
                    m_Pos += static_cast<s32>(static_cast<const u8*>(pFeed) - r) + 1;
                    m_Line++;
                    break;
                }
                m_Pos = End;
            }
            continue;
        }
        if (Next == '*')
        {
            m_Pos += 2;
            while (m_Pos < m_Size)
            {
                s32 d = GetChar(m_Pos);
                if (d == '*' && GetChar(m_Pos + 1) == '/')
                {
                    m_Pos += 2;
                    break;
                }
                if (d == '\n')
                    m_Line++;
                m_Pos++;
            }
            continue;
        }
        return;
    }
}

void tokenizer::ReadNumberText()
{
    s32 Len = 0;
    bool bFloat = false;
    bool bEnd = false;
    while (!bEnd && m_Pos < m_Size)
    {
        s32 End;
        const u8* p = Span(m_Pos, End);
        if (!p)
            break;
        const u8* q = p;
        const u8* pEnd = p + (End - m_Pos);
        for (; q < pEnd; ++q)
        {
            const u8 Class = m_Class[*q];
            if (Class == 0)
            {
                bEnd = true;
                break;
            }
            bFloat |= Class == 2;
        }
        AppendText(Len, p, static_cast<s32>(q - p));
        m_Pos += static_cast<s32>(q - p);
    }
    ConvertNumber(bFloat);
}

// Adds a run of characters to the token text: at most TOKENIZER_MAX_TOKEN
// are kept, the rest marks the token cut.
void tokenizer::AppendText(s32& Len, const u8* p, s32 n)
{
    s32 Keep = TOKENIZER_MAX_TOKEN - Len;
    if (Keep > n)
        Keep = n;
    if (Keep > 0)
    {
        std::memcpy(m_Text + Len, p, static_cast<size_t>(Keep));
        Len += Keep;
        m_Text[Len] = 0;
        m_TextLen = Len;
    }
    if (Keep < n)
        m_Flags |= TOKEN_FLAG_CUT;
}

// A number's text as q_atoi and q_atof read its whole part (blanks, a sign,
// digits): whether that part fits where they take it. q_atoi wraps the value
// in 32 bits; q_atof takes the digits as a signed 32-bit value before the
// sign, so 2147483648 does not fit it even after a '-'.
static bool tokenizer_WholeFits(const char* p, bool bFloat)
{
    while (q_isspace(*p))
        ++p;
    const bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    u64 v = 0;
    for (; q_isdigit(*p); ++p)
        if ((v = v * 10u + static_cast<u64>(*p - '0')) > 2147483648ull)
            return false;
    return v <= 2147483647ull || (bNegative && !bFloat);
}

void tokenizer::ConvertNumber(bool bFloat)
{
    m_bFloat = bFloat;
    // A text cut at the token's size counts as the number it began.
    if (!tokenizer_WholeFits(m_Text, bFloat))
        m_Flags |= TOKEN_FLAG_RANGE | TOKEN_FLAG_WRAPPED;
    if (bFloat)
    {
        m_Float = q_atof(m_Text);
        m_Int = parse_TruncToS32(m_Float);
        if (!(m_Float >= -2147483648.0f && m_Float < 2147483648.0f))
            m_Flags |= TOKEN_FLAG_RANGE;
    }
    else
    {
        m_Int = q_atoi(m_Text);
        m_Float = static_cast<f32>(m_Int);
    }
    m_Type = TOKEN_NUMBER;
}

void tokenizer::ReadHexText()
{
    s32 Len = 0;
    if (GetChar(m_Pos) == '0' && (GetChar(m_Pos + 1) == 'x' || GetChar(m_Pos + 1) == 'X'))
        m_Pos += 2;
    AddChar(Len, '0');
    AddChar(Len, 'x');
    u32 Value = 0;
    while (m_Pos < m_Size)
    {
        s32 c = GetChar(m_Pos);
        s32 Digit;
        if (c >= '0' && c <= '9')
            Digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            Digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            Digit = c - 'A' + 10;
        else
            break;
        AddChar(Len, q_toupper(c));
        // Past eight significant digits the value wraps, keeping the last 32
        // bits, as the format defines (files may rely on it): no flag.
        Value = Value * 16u + static_cast<u32>(Digit);
        m_Pos++;
    }
    m_Int = static_cast<s32>(Value);
    m_Float = static_cast<f32>(m_Int);
    m_bFloat = false;
    m_Type = TOKEN_NUMBER;
}

void tokenizer::ReadWordText()
{
    s32 Len = 0;
    bool bEnd = false;
    while (!bEnd && m_Pos < m_Size)
    {
        s32 End;
        const u8* p = Span(m_Pos, End);
        if (!p)
            break;
        const u8* q = p;
        const u8* pEnd = p + (End - m_Pos);
        for (; q < pEnd; ++q)
            if (IsBlank(*q) || IsDelimiter(*q))
            {
                bEnd = true;
                break;
            }
        AppendText(Len, p, static_cast<s32>(q - p));
        m_Pos += static_cast<s32>(q - p);
    }
    m_Type = TOKEN_WORD;
}

void tokenizer::ReadQuotedText(bool bCheckBad)
{
    s32 Len = 0;
    bool bBad = false;
    m_Pos++; // the opening quote
    for (;;)
    {
        if (m_Pos >= m_Size)
        {
            m_Flags |= TOKEN_FLAG_UNTERMINATED;
            break;
        }
        s32 End;
        const u8* p = Span(m_Pos, End);
        if (!p)
        {
            // The data ended early (a short read): its missing byte reads
            // as 0, a bad character.
            m_Pos++;
            bBad = true;
            AddChar(Len, 0);
            continue;
        }
        const u8* pEnd = p + (End - m_Pos);
        // The closing quote first, then the run before it in one pass (line
        // feeds counted; a control character or one from 0x80 up is bad).
        const u8* q = static_cast<const u8*>(std::memchr(p, '"', static_cast<size_t>(pEnd - p)));
        const bool bClosed = q != nullptr;
        if (!q)
            q = pEnd;
        s32 Lines = 0;
        u32 Bad = 0;
        for (const u8* r = p; r < q; ++r)
        {
            Lines += *r == '\n';
            Bad |= static_cast<u8>(*r - 32) >= 96;
        }
        m_Line += Lines;
        bBad |= Bad != 0;
        AppendText(Len, p, static_cast<s32>(q - p));
        m_Pos += static_cast<s32>(q - p) + (bClosed ? 1 : 0);
        if (bClosed)
            break;
    }
    if (bCheckBad && bBad)
        q_strcpy(m_Text, TOKENIZER_BAD_STRING);
    // The data may hold zeros inside the quotes: the text ends at the first.
    m_TextLen = static_cast<s32>(std::strlen(m_Text));
    m_Type = TOKEN_STRING;
}

// Read's general case: any token from the position on.
void tokenizer::ReadGeneral()
{
    ClearToken();
    SkipBlanks();
    if (m_Pos >= m_Size)
    {
        m_Type = TOKEN_EOF;
        return;
    }
    s32 c = GetChar(m_Pos);
    if (c == '0' && GetChar(m_Pos + 1) == 'x')
        ReadHexText();
    else if ((c >= '0' && c <= '9') || c == '-' || c == '+')
        ReadNumberText();
    else if (c == '"')
        ReadQuotedText(false);
    else if (IsDelimiter(c))
        SetDelimiterToken(static_cast<u8>(c));
    else
        ReadWordText();
}

s32 tokenizer::Read(s32 n)
{
    for (s32 i = 0; i < n; ++i)
        if (!ReadInMemory<true>())
            ReadGeneral();
    return m_Type;
}

f32 tokenizer::ReadFloat()
{
    ClearToken();
    SkipBlanks();
    ReadNumberText();
    return m_Float;
}

s32 tokenizer::ReadInt()
{
    ClearToken();
    SkipBlanks();
    ReadNumberText();
    return m_Int;
}

s32 tokenizer::ReadHex()
{
    ClearToken();
    SkipBlanks();
    ReadHexText();
    return m_Int;
}

s32 tokenizer::ReadWord()
{
    ClearToken();
    SkipBlanks();
    if (m_Pos >= m_Size)
        m_Type = TOKEN_EOF;
    else
        ReadWordText();
    return m_Type;
}

s32 tokenizer::ReadString()
{
    ClearToken();
    SkipBlanks();
    if (m_Pos >= m_Size)
        m_Type = TOKEN_EOF;
    else
        ReadQuotedText(true);
    return m_Type;
}

bool tokenizer::SkipToToken(const char* pText, bool bRewindFirst)
{
    if (bRewindFirst)
        Rewind();
    for (;;)
    {
        if (Read() == TOKEN_EOF)
            return false;
        if (q_stricmp(m_Text, pText) == 0)
            return true;
    }
}

bool tokenizer::IsLineEnd()
{
    s32 p = m_Pos;
    while (p < m_Size)
    {
        s32 c = GetChar(p);
        if (c == '\n')
            return true;
        if (IsBlank(c))
        {
            p++;
            continue;
        }
        if (c != '/')
            return false;
        s32 Next = GetChar(p + 1);
        if (Next == '/')
            return true;
        if (Next != '*')
            return false;
        p += 2;
        for (;;)
        {
            if (p >= m_Size)
                return true;
            s32 d = GetChar(p);
            if (d == '\n')
                return true;
            if (d == '*' && GetChar(p + 1) == '/')
            {
                p += 2;
                break;
            }
            p++;
        }
    }
    return true;
}
