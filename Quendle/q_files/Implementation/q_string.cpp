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

qfs::~qfs()
{
    if (m_pText == qfs_EmptyEntry.Text)
        return;
    q_scratch_ring* pRing = q_GetScratchRing();
    const u8* pEntry = reinterpret_cast<const u8*>(m_pText) - 4;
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
inline s32 qstring_Clamp(s32 v, s32 Lo, s32 Hi)
{
    return v < Lo ? Lo : (v > Hi ? Hi : v);
}

// Formats into a fresh buffer (the arguments may point into the string being
// changed). Returns the length, or -1; the text is q_free'd by the caller
// unless it is pStack.
s32 qstring_Format(char* pStack, s32 StackSize, char** ppText, const char* pFormat, va_list Args)
{
    if (!pFormat)
        pFormat = "(NULL)";
    va_list Copy;
    va_copy(Copy, Args);
    const s32 Len = std::vsnprintf(pStack, static_cast<size_t>(StackSize), pFormat, Copy);
    va_end(Copy);
    *ppText = pStack;
    if (Len < 0)
        return -1;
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

void qstring::InitEmpty()
{
    m_pText = m_Inline;
    m_Inline[0] = 0;
    m_Length = 0;
    m_Capacity = static_cast<s32>(sizeof(m_Inline));
}

bool qstring::Owns(const char* p) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(m_pText);
    return a >= b && a < b + static_cast<uintptr_t>(m_Capacity);
}

qstring::qstring() { InitEmpty(); }

qstring::qstring(s32 Capacity, const char* pText)
{
    InitEmpty();
    if (Capacity <= 0 || !EnsureCapacity(Capacity))
        return;
    if (pText)
    {
        std::memcpy(m_pText, pText, static_cast<size_t>(Capacity));
        m_Length = Capacity;
        m_pText[m_Length] = 0;
    }
}

qstring::qstring(char c)
{
    InitEmpty();
    SetText(&c, 1);
}

qstring::qstring(const char* pText)
{
    InitEmpty();
    if (pText)
        SetText(pText, static_cast<s32>(std::strlen(pText)));
}

qstring::qstring(const qstring& Other)
{
    InitEmpty();
    SetText(Other.m_pText, Other.m_Length);
}

qstring::qstring(qstring&& Other) noexcept
{
    InitEmpty();
    if (Other.IsInline())
    {
        SetText(Other.m_pText, Other.m_Length);
    }
    else
    {
        m_pText = Other.m_pText;
        m_Length = Other.m_Length;
        m_Capacity = Other.m_Capacity;
        Other.InitEmpty();
    }
}

qstring::qstring(const qwstring& Other)
{
    InitEmpty();
    const s32 Len = Other.GetLength();
    if (!EnsureCapacity(Len))
        return;
    const qwchar* pSrc = Other.Get();
    for (s32 i = 0; i < Len; ++i)
        m_pText[i] = pSrc[i] < 256 ? static_cast<char>(pSrc[i]) : '.';
    m_Length = Len;
    m_pText[Len] = 0;
}

qstring::~qstring()
{
    if (!IsInline())
        q_free(m_pText);
}

void qstring::Clear()
{
    m_Length = 0;
    m_pText[0] = 0;
}

void qstring::FreeExtra()
{
    if (IsInline())
        return;
    const s32 Needed = (m_Length + 16) & ~15;
    if (Needed < m_Capacity)
    {
        char* p = static_cast<char*>(q_realloc(m_pText, Needed));
        if (p)
        {
            m_pText = p;
            m_Capacity = Needed;
        }
    }
}

bool qstring::EnsureCapacity(s32 n)
{
    if (n < 0 || n > INT_MAX - 16)
        return false;
    const s32 Needed = (n + 16) & ~15;
    if (m_Capacity >= Needed)
        return true;
    char* p;
    if (IsInline())
    {
        p = static_cast<char*>(q_malloc(Needed));
        if (p)
            std::memcpy(p, m_pText, static_cast<size_t>(m_Length) + 1);
    }
    else
    {
        p = static_cast<char*>(q_realloc(m_pText, Needed));
    }
    if (!p)
        return false;
    m_pText = p;
    m_Capacity = Needed;
    return true;
}

void qstring::SetText(const char* pText, s32 Len)
{
    // pText may lie inside this string; then Len fits and nothing moves.
    if (!EnsureCapacity(Len))
        return;
    std::memmove(m_pText, pText, static_cast<size_t>(Len));
    m_Length = Len;
    m_pText[Len] = 0;
}

void qstring::InsertRaw(s32 Pos, const char* pText, s32 Len)
{
    if (Len <= 0 || !pText)
        return;
    if (Owns(pText))
    {
        // Inserting part of ourselves: the buffer may move and the tail shifts.
        qstring Copy(Len, pText);
        InsertRaw(Pos, Copy.m_pText, Len);
        return;
    }
    if (Len > INT_MAX - 16 - m_Length || !EnsureCapacity(m_Length + Len))
        return;
    Pos = qstring_Clamp(Pos, 0, m_Length);
    std::memmove(m_pText + Pos + Len, m_pText + Pos, static_cast<size_t>(m_Length - Pos) + 1);
    std::memcpy(m_pText + Pos, pText, static_cast<size_t>(Len));
    m_Length += Len;
}

void qstring::Append(const char* pText, s32 Len)
{
    InsertRaw(m_Length, pText, Len);
}

qstring qstring::Mid(s32 Start, s32 Count) const
{
    Start = qstring_Clamp(Start, 0, m_Length);
    Count = qstring_Clamp(Count, 0, m_Length - Start);
    return qstring(Count, m_pText + Start);
}

qstring qstring::Left(s32 Count) const
{
    return Mid(0, Count);
}

qstring qstring::Right(s32 Count) const
{
    Count = qstring_Clamp(Count, 0, m_Length);
    return Mid(m_Length - Count, Count);
}

void qstring::MakeUpper() { q_strtoupper(m_pText); }
void qstring::MakeLower() { q_strtolower(m_pText); }

void qstring::Insert(s32 Pos, char c) { InsertRaw(Pos, &c, 1); }

void qstring::Insert(s32 Pos, const char* pText)
{
    if (!pText)
        pText = "(NULL)";
    InsertRaw(Pos, pText, static_cast<s32>(std::strlen(pText)));
}

void qstring::Insert(s32 Pos, const qstring& Text) { InsertRaw(Pos, Text.m_pText, Text.m_Length); }

void qstring::Delete(s32 Pos, s32 Count)
{
    Pos = qstring_Clamp(Pos, 0, m_Length);
    Count = qstring_Clamp(Count, 0, m_Length - Pos);
    if (!Count)
        return;
    std::memmove(m_pText + Pos, m_pText + Pos + Count, static_cast<size_t>(m_Length - Pos - Count) + 1);
    m_Length -= Count;
}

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
    return m_Length - Before;
}

s32 qstring::Find(char c, s32 Start) const
{
    if (Start < 0 || Start >= m_Length)
        return -1;
    const void* p = std::memchr(m_pText + Start, c, static_cast<size_t>(m_Length - Start));
    return p ? static_cast<s32>(static_cast<const char*>(p) - m_pText) : -1;
}

s32 qstring::Find(const char* pText, s32 Start) const
{
    if (!pText)
        pText = "(NULL)";
    const s32 Len = static_cast<s32>(std::strlen(pText));
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i <= m_Length - Len; ++i)
    {
        if (std::memcmp(m_pText + i, pText, static_cast<size_t>(Len)) == 0)
            return i;
    }
    return -1;
}

s32 qstring::Find(const qstring& Text, s32 Start) const
{
    if (Text.m_Length > m_Length)
        return -1;
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i <= m_Length - Text.m_Length; ++i)
    {
        if (std::memcmp(m_pText + i, Text.m_pText, static_cast<size_t>(Text.m_Length)) == 0)
            return i;
    }
    return -1;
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

qstring& qstring::operator=(char c)
{
    SetText(&c, 1);
    return *this;
}

qstring& qstring::operator=(const char* pText)
{
    if (pText)
        SetText(pText, static_cast<s32>(std::strlen(pText)));
    return *this;
}

qstring& qstring::operator=(const qstring& Other)
{
    if (this != &Other)
        SetText(Other.m_pText, Other.m_Length);
    return *this;
}

qstring& qstring::operator=(qstring&& Other) noexcept
{
    if (this == &Other)
        return *this;
    if (Other.IsInline())
    {
        SetText(Other.m_pText, Other.m_Length);
        return *this;
    }
    if (!IsInline())
        q_free(m_pText);
    m_pText = Other.m_pText;
    m_Length = Other.m_Length;
    m_Capacity = Other.m_Capacity;
    Other.InitEmpty();
    return *this;
}

qstring& qstring::operator=(const qwstring& Other)
{
    const s32 Len = Other.GetLength();
    if (!EnsureCapacity(Len))
        return *this;
    const qwchar* pSrc = Other.Get();
    for (s32 i = 0; i < Len; ++i)
        m_pText[i] = static_cast<char>(pSrc[i] & 0xFF);
    m_Length = Len;
    m_pText[Len] = 0;
    return *this;
}

qstring& qstring::operator+=(char c)
{
    Append(&c, 1);
    return *this;
}

qstring& qstring::operator+=(const char* pText)
{
    if (!pText)
        pText = "(NULL)";
    Append(pText, static_cast<s32>(std::strlen(pText)));
    return *this;
}

qstring& qstring::operator+=(const qstring& Other)
{
    Append(Other.m_pText, Other.m_Length);
    return *this;
}

void qstring::Print(bool bNewLine) const
{
    for (s32 i = 0; i < m_Length; ++i)
    {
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

s32 qstring::Compare(const qstring& a, const qstring& b)
{
    const s32 Shorter = a.m_Length < b.m_Length ? a.m_Length : b.m_Length;
    const s32 r = q_memcmp(a.m_pText, b.m_pText, static_cast<size_t>(Shorter));
    if (r)
        return r;
    return a.m_Length - b.m_Length;
}

s32 qstring::Compare(const qstring& a, const char* b)
{
    const s32 r = q_strcmp(a.m_pText, b);
    if (r)
        return r;
    return a.m_Length - q_strlen(b);
}

namespace
{
// A new string sized for the result at once.
qstring qstring_Join(const char* pA, s32 LenA, const char* pB, s32 LenB)
{
    qstring r;
    if (LenB <= INT_MAX - 16 - LenA)
        r.EnsureCapacity(LenA + LenB);
    r.Append(pA, LenA);
    r.Append(pB, LenB);
    return r;
}
} // namespace

qstring operator+(const qstring& a, char b) { return qstring_Join(a.Get(), a.GetLength(), &b, 1); }
qstring operator+(char a, const qstring& b) { return qstring_Join(&a, 1, b.Get(), b.GetLength()); }
qstring operator+(const qstring& a, const char* b)
{
    if (!b)
        b = "(NULL)";
    return qstring_Join(a.Get(), a.GetLength(), b, q_strlen(b));
}
qstring operator+(const char* a, const qstring& b)
{
    if (!a)
        a = "(NULL)";
    return qstring_Join(a, q_strlen(a), b.Get(), b.GetLength());
}
qstring operator+(const qstring& a, const qstring& b) { return qstring_Join(a.Get(), a.GetLength(), b.Get(), b.GetLength()); }

bool operator==(const qstring& a, const qstring& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.Get(), b.Get(), static_cast<size_t>(a.GetLength())) == 0;
}
bool operator==(const qstring& a, const char* b) { return a.GetLength() == q_strlen(b) && q_strcmp(a.Get(), b) == 0; }
bool operator==(const char* a, const qstring& b) { return b == a; }
bool operator!=(const qstring& a, const qstring& b) { return !(a == b); }
bool operator!=(const qstring& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const qstring& b) { return !(b == a); }

bool operator<(const qstring& a, const qstring& b) { return qstring::Compare(a, b) < 0; }
bool operator>(const qstring& a, const qstring& b) { return qstring::Compare(a, b) > 0; }
bool operator<=(const qstring& a, const qstring& b) { return qstring::Compare(a, b) <= 0; }
bool operator>=(const qstring& a, const qstring& b) { return qstring::Compare(a, b) >= 0; }
bool operator<(const qstring& a, const char* b) { return qstring::Compare(a, b) < 0; }
bool operator>(const qstring& a, const char* b) { return qstring::Compare(a, b) > 0; }
bool operator<=(const qstring& a, const char* b) { return qstring::Compare(a, b) <= 0; }
bool operator>=(const qstring& a, const char* b) { return qstring::Compare(a, b) >= 0; }
bool operator<(const char* a, const qstring& b) { return qstring::Compare(b, a) > 0; }
bool operator>(const char* a, const qstring& b) { return qstring::Compare(b, a) < 0; }
bool operator<=(const char* a, const qstring& b) { return qstring::Compare(b, a) >= 0; }
bool operator>=(const char* a, const qstring& b) { return qstring::Compare(b, a) <= 0; }
