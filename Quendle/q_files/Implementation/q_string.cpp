/*
 * Formats temporary text in the calling thread's scratch ring and gives the owning 8-bit string
 * its formatting, conversion, search and file work. A qfs takes space at the ring's top when built
 * and its destructor moves the top back, so the ring works as a stack and lifetimes must nest. The
 * qstring formatters write to a separate buffer first and then pass the result to SetText or
 * Append, which grow the string as needed.
 */
#include "q_string.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_threads.h"
#include "q_wstring.h"

// ---------------------------------------------------------------------------
// qfs
//
// Ring entry, from the old top: a 32-bit length, the text and its zero, filler
// to the next multiple of 4. The new top is (old top + length + 8) rounded
// down to a multiple of 4. Callers may read the length from the word before
// the text.

namespace
{
// Used when the ring has no room for even an empty entry: an empty text with
// a zero length word before it.
struct qfs_empty_entry
{
    s32 Length;
    char Text[4];
};
qfs_empty_entry qfs_EmptyEntry = {0, {0, 0, 0, 0}};
} // namespace

qfs::qfs(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    Build(pFormat, Args);
    va_end(Args);
}

// Room is what remains after the length word. With Size 128 and Top 100 it is 24, enough for 23
// characters and the zero; a Len of 23 then moves the top to (100 + 23 + 8) & ~3 = 128, exactly
// the ring's end. Without room the top stays put and the shared empty entry is used.
void qfs::Build(const char* pFormat, va_list Args)
{
    q_scratch_ring* pRing = q_GetScratchRing();
    const s32 Top = pRing->Top;
    // Bytes for the text, its zero and the filler, kept to whole words so the
    // entry never runs past the ring.
    const s32 Room = (pRing->Size - Top - 4) & ~3;
    if (Top < 0 || Room < 4)
    {
        m_pText = qfs_EmptyEntry.Text;
        return;
    }
    u8* pEntry = pRing->pData + Top;
    char* pText = reinterpret_cast<char*>(pEntry + 4);
    const s32 Len = q_vsprintf(pText, static_cast<size_t>(Room), pFormat, Args);
    std::memcpy(pEntry, &Len, sizeof(Len));
    pRing->Top = (Top + Len + 8) & ~3;
    m_pText = pText;
}

// Moving Top back to this entry's start also gives up everything above it. If an older qfs went
// first, the next one would be formatted over a text still in use.
qfs::~qfs()
{
    if (m_pText == qfs_EmptyEntry.Text)
        return;
    q_scratch_ring* pRing = q_GetScratchRing();
    const u8* pEntry = reinterpret_cast<const u8*>(m_pText) - 4;
    // SetScratchSize may have replaced the ring's buffer since; an entry outside the present one
    // must not move its top.
    if (pEntry < pRing->pData || pEntry >= pRing->pData + pRing->Size)
        return;
    const s32 Start = static_cast<s32>(pEntry - pRing->pData);
    pRing->Top = Start;
    std::memset(pRing->pData + Start, 0, 5);
}

s32 qfs::Length() const
{
    if (m_pText == qfs_EmptyEntry.Text)
        return 0;
    s32 Len;
    std::memcpy(&Len, m_pText - 4, sizeof(Len));
    return Len;
}

// ---------------------------------------------------------------------------
// qstring

namespace
{
// Formats into a fresh buffer (the arguments may point into the string being
// changed). Returns the length, or -1; the text is q_free'd by the caller
// unless it is pStack.
s32 qstring_Format(char* pStack, s32 StackSize, char** ppText, const char* pFormat, va_list Args)
{
    if (!pFormat)
        pFormat = "(NULL)";
    // Long text needs a second pass, and a va_list cannot be reused after vsnprintf has walked it,
    // so the first pass takes a copy.
    va_list Copy;
    va_copy(Copy, Args);
    const s32 Len = std::vsnprintf(pStack, static_cast<size_t>(StackSize), pFormat, Copy);
    va_end(Copy);
    *ppText = pStack;
    if (Len < 0)
        return -1;
    // vsnprintf returns the full length without the zero: 255 fits the callers' 256-byte buffers,
    // while 256 needs a heap block of 257.
    if (Len < StackSize)
        return Len;
    if (Len >= INT_MAX)
        return -1;
    char* pHeap = static_cast<char*>(q_malloc(Len + 1));
    if (!pHeap)
        return -1;
    std::vsnprintf(pHeap, static_cast<size_t>(Len) + 1, pFormat, Args);
    *ppText = pHeap;
    return Len;
}
} // namespace

// Character 0x0141 becomes '.' here, while assignment from a qwstring keeps the low byte 0x41 and
// gives 'A'.
qstring::qstring(const qwstring& Other)
{
    SetMapped(Other.Get(), Other.GetLength(), [](qwchar c) { return c < 256 ? static_cast<char>(c) : '.'; });
}

void qstring::MakeUpper() { q_strtoupper(m_pText); }
void qstring::MakeLower() { q_strtolower(m_pText); }

s32 qstring::Format(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    const s32 Len = FormatV(pFormat, Args);
    va_end(Args);
    return Len;
}

s32 qstring::FormatV(const char* pFormat, va_list Args)
{
    char Stack[256];
    char* pText;
    const s32 Len = qstring_Format(Stack, sizeof(Stack), &pText, pFormat, Args);
    if (Len < 0)
    {
        Clear();
        return 0;
    }
    SetText(pText, Len);
    if (pText != Stack)
        q_free(pText);
    return m_Length;
}

s32 qstring::AddFormat(const char* pFormat, ...)
{
    va_list Args;
    va_start(Args, pFormat);
    const s32 Len = AddFormatV(pFormat, Args);
    va_end(Args);
    return Len;
}

s32 qstring::AddFormatV(const char* pFormat, va_list Args)
{
    char Stack[256];
    char* pText;
    const s32 Len = qstring_Format(Stack, sizeof(Stack), &pText, pFormat, Args);
    if (Len < 0)
        return 0;
    const s32 Before = m_Length;
    Append(pText, Len);
    if (pText != Stack)
        q_free(pText);
    // Measured from the string rather than taken from Len, so an append the heap refused reports
    // 0.
    return m_Length - Before;
}

// The search ends before the terminator, so looking for a zero finds only one embedded in the
// text.
s32 qstring::Find(char c, s32 Start) const
{
    if (Start < 0 || Start >= m_Length)
        return -1;
    const void* p = std::memchr(m_pText + Start, c, static_cast<size_t>(m_Length - Start));
    return p ? static_cast<s32>(static_cast<const char*>(p) - m_pText) : -1;
}

s32 qstring::Replace(const char* pSearch, const char* pReplacement, s32 Start)
{
    if (!pSearch)
        pSearch = "(NULL)";
    if (!pReplacement)
        pReplacement = "(NULL)";
    // Either text may point into this string, which the edit below changes.
    if (Owns(pSearch) || Owns(pReplacement))
    {
        const qstring Search(pSearch);
        const qstring Replacement(pReplacement);
        return Replace(Search.m_pText, Replacement.m_pText, Start);
    }

    const s32 Index = Find(pSearch, Start);
    if (Index < 0)
        return -1;
    const s32 SearchLen = static_cast<s32>(std::strlen(pSearch));
    const s32 ReplaceLen = static_cast<s32>(std::strlen(pReplacement));
    // Overwrites the length both texts share, then opens or closes the gap. Replacing "cat" with
    // "horse" in "a cat b" finds index 2, writes "hor" and inserts "se" at 5; the reverse writes
    // "cat" and deletes two characters at 5.
    const s32 Common = SearchLen < ReplaceLen ? SearchLen : ReplaceLen;
    std::memcpy(m_pText + Index, pReplacement, static_cast<size_t>(Common));
    if (ReplaceLen < SearchLen)
        Delete(Index + ReplaceLen, SearchLen - ReplaceLen);
    else if (SearchLen < ReplaceLen)
        InsertRaw(Index + SearchLen, pReplacement + SearchLen, ReplaceLen - SearchLen);
    return Index;
}

void qstring::GetLineColumn(s32 Pos, s32& Line, s32& Column) const
{
    if (Pos < 0 || Pos > m_Length)
    {
        Line = -1;
        Column = -1;
        return;
    }
    Line = 1;
    Column = 1;
    for (s32 i = 0; i < Pos; ++i)
    {
        if (m_pText[i] == '\n')
        {
            ++Line;
            Column = 1;
        }
        else
        {
            ++Column;
        }
    }
}

qstring& qstring::operator=(const qwstring& Other)
{
    return SetMapped(Other.Get(), Other.GetLength(), [](qwchar c) { return static_cast<char>(c & 0xFF); });
}

void qstring::Print(bool bNewLine) const
{
    for (s32 i = 0; i < m_Length; ++i)
    {
        // Read as signed, bytes from 128 up are negative and so print as '.' too.
        const signed char c = static_cast<signed char>(m_pText[i]);
        q_printf("%c", c < 32 ? '.' : static_cast<char>(c));
    }
    if (bNewLine)
        q_printf("\n");
}

void qstring::DumpHex() const
{
    static const char s_Hex[] = "0123456789ABCDEF";
    for (s32 Line = 0; Line < m_Length; Line += 8)
    {
        // Eight "XX " groups, '-' in column 25, the characters from column 27.
        char Buf[40];
        // The spaces keep a short last line aligned: "Hi\n" fills three groups, and its "Hi."
        // still starts at index 26.
        std::memset(Buf, ' ', sizeof(Buf));
        Buf[24] = '-';
        s32 n = m_Length - Line < 8 ? m_Length - Line : 8;
        for (s32 i = 0; i < n; ++i)
        {
            const u8 b = static_cast<u8>(m_pText[Line + i]);
            Buf[i * 3] = s_Hex[b >> 4];
            Buf[i * 3 + 1] = s_Hex[b & 15];
            const signed char c = static_cast<signed char>(b);
            Buf[26 + i] = c < 32 ? '.' : static_cast<char>(c);
        }
        Buf[26 + n] = 0;
        q_printf("%s\n", Buf);
    }
}

bool qstring::LoadText(const char* pFileName)
{
    Q_FILE* pFile = q_fopen(pFileName, "rb");
    if (!pFile)
        return false;
    const s32 Len = q_flength(pFile);
    bool bOk = false;
    // The file is read straight into the string's buffer. A failed open or allocation keeps the
    // old text; a short read keeps what arrived and returns false.
    if (Len >= 0 && EnsureCapacity(Len))
    {
        const s32 Read = q_fread(m_pText, 1, Len, pFile);
        m_Length = Read > 0 ? Read : 0;
        m_pText[m_Length] = 0;
        bOk = (Read == Len);
    }
    q_fclose(pFile);
    return bOk;
}

// The converted copy is complete before the file is opened, so a refused allocation never reaches
// the "wb" open. For "a\nb\n", 4 characters plus 2 line feeds make 6 bytes.
bool qstring::SaveText(const char* pFileName) const
{
    qstring Copy;
    s32 LineFeeds = 0;
    for (s32 i = 0; i < m_Length; ++i)
        LineFeeds += (m_pText[i] == '\n');
    if (LineFeeds > INT_MAX - 16 - m_Length || !Copy.EnsureCapacity(m_Length + LineFeeds))
        return false;
    s32 n = 0;
    for (s32 i = 0; i < m_Length; ++i)
    {
        if (m_pText[i] == '\n')
            Copy.m_pText[n++] = '\r';
        Copy.m_pText[n++] = m_pText[i];
    }
    Copy.m_pText[n] = 0;
    Copy.m_Length = n;

    Q_FILE* pFile = q_fopen(pFileName, "wb");
    if (!pFile)
        return false;
    const bool bOk = n == 0 || q_fwrite(Copy.m_pText, 1, n, pFile) == n;
    q_fclose(pFile);
    return bOk;
}
