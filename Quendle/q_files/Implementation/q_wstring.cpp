#include "q_wstring.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"

// Text files and the byte comparison of two strings rely on characters lying
// in memory as little-endian 16-bit values.
static_assert(std::endian::native == std::endian::little, "qwstring expects a little-endian machine");

namespace
{
inline s32 qwstring_Clamp(s32 v, s32 Lo, s32 Hi)
{
    return v < Lo ? Lo : (v > Hi ? Hi : v);
}

const qwchar qwstring_Null[] = u"(NULL)";
} // namespace

void qwstring::InitEmpty()
{
    m_pText = m_Inline;
    m_Inline[0] = 0;
    m_Length = 0;
    m_Capacity = static_cast<s32>(sizeof(m_Inline));
}

bool qwstring::Owns(const qwchar* p) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(m_pText);
    return a >= b && a < b + static_cast<uintptr_t>(m_Capacity);
}

qwstring::qwstring() { InitEmpty(); }

qwstring::qwstring(s32 Capacity, const qwchar* pText)
{
    InitEmpty();
    if (Capacity <= 0 || !EnsureCapacity(Capacity))
        return;
    if (pText)
    {
        std::memcpy(m_pText, pText, static_cast<size_t>(Capacity) * 2);
        m_Length = Capacity;
        m_pText[m_Length] = 0;
    }
}

qwstring::qwstring(qwchar c)
{
    InitEmpty();
    SetText(&c, 1);
}

qwstring::qwstring(const qwchar* pText)
{
    InitEmpty();
    if (pText)
        SetText(pText, q_wstrlen(pText));
}

qwstring::qwstring(const char* pText)
{
    InitEmpty();
    if (!pText)
        return;
    const s32 Len = q_strlen(pText);
    if (!EnsureCapacity(Len))
        return;
    for (s32 i = 0; i < Len; ++i)
        m_pText[i] = static_cast<u8>(pText[i]);
    m_Length = Len;
    m_pText[Len] = 0;
}

qwstring::qwstring(const qwstring& Other)
{
    InitEmpty();
    SetText(Other.m_pText, Other.m_Length);
}

qwstring::qwstring(qwstring&& Other) noexcept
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

qwstring::~qwstring()
{
    if (!IsInline())
        q_free(m_pText);
}

void qwstring::Clear()
{
    m_Length = 0;
    m_pText[0] = 0;
}

void qwstring::FreeExtra()
{
    if (IsInline())
        return;
    const s32 Needed = (2 * m_Length + 16) & ~15;
    if (Needed < m_Capacity)
    {
        qwchar* p = static_cast<qwchar*>(q_realloc(m_pText, Needed));
        if (p)
        {
            m_pText = p;
            m_Capacity = Needed;
        }
    }
}

bool qwstring::EnsureCapacity(s32 n)
{
    if (n < 0 || n > (INT_MAX - 16) / 2)
        return false;
    const s32 Needed = (2 * n + 16) & ~15;
    if (m_Capacity >= Needed)
        return true;
    qwchar* p;
    if (IsInline())
    {
        p = static_cast<qwchar*>(q_malloc(Needed));
        if (p)
            std::memcpy(p, m_pText, (static_cast<size_t>(m_Length) + 1) * 2);
    }
    else
    {
        p = static_cast<qwchar*>(q_realloc(m_pText, Needed));
    }
    if (!p)
        return false;
    m_pText = p;
    m_Capacity = Needed;
    return true;
}

s32 qwstring::Hash(s32 Start, s32 Count) const
{
    if (Count <= 0)
        return 0;
    Start = qwstring_Clamp(Start, 0, m_Length);
    Count = qwstring_Clamp(Count, 0, m_Length - Start);
    s32 h = 0;
    for (s32 i = 0; i < Count; ++i)
    {
        const u32 Mixed = (static_cast<u32>(h) << 4) ^ static_cast<u32>(h >> 28);
        h = static_cast<s32>(Mixed + m_pText[Start + i]);
    }
    return h;
}

void qwstring::SetText(const qwchar* pText, s32 Len)
{
    if (!EnsureCapacity(Len))
        return;
    std::memmove(m_pText, pText, static_cast<size_t>(Len) * 2);
    m_Length = Len;
    m_pText[Len] = 0;
}

void qwstring::InsertRaw(s32 Pos, const qwchar* pText, s32 Len)
{
    if (Len <= 0)
        return;
    if (Owns(pText))
    {
        qwstring Copy(Len, pText);
        InsertRaw(Pos, Copy.m_pText, Len);
        return;
    }
    if (Len > (INT_MAX - 16) / 2 - m_Length || !EnsureCapacity(m_Length + Len))
        return;
    Pos = qwstring_Clamp(Pos, 0, m_Length);
    std::memmove(m_pText + Pos + Len, m_pText + Pos, (static_cast<size_t>(m_Length - Pos) + 1) * 2);
    std::memcpy(m_pText + Pos, pText, static_cast<size_t>(Len) * 2);
    m_Length += Len;
}

qwstring qwstring::Mid(s32 Start, s32 Count) const
{
    Start = qwstring_Clamp(Start, 0, m_Length);
    Count = qwstring_Clamp(Count, 0, m_Length - Start);
    return qwstring(Count, m_pText + Start);
}

qwstring qwstring::Left(s32 Count) const { return Mid(0, Count); }

qwstring qwstring::Right(s32 Count) const
{
    Count = qwstring_Clamp(Count, 0, m_Length);
    return Mid(m_Length - Count, Count);
}

void qwstring::Insert(s32 Pos, qwchar c) { InsertRaw(Pos, &c, 1); }

void qwstring::Insert(s32 Pos, const qwchar* pText)
{
    if (!pText)
        pText = qwstring_Null;
    InsertRaw(Pos, pText, q_wstrlen(pText));
}

void qwstring::Insert(s32 Pos, const qwstring& Text) { InsertRaw(Pos, Text.m_pText, Text.m_Length); }

void qwstring::Delete(s32 Pos, s32 Count)
{
    Pos = qwstring_Clamp(Pos, 0, m_Length);
    Count = qwstring_Clamp(Count, 0, m_Length - Pos);
    if (!Count)
        return;
    std::memmove(m_pText + Pos, m_pText + Pos + Count, (static_cast<size_t>(m_Length - Pos - Count) + 1) * 2);
    m_Length -= Count;
}

s32 qwstring::Find(qwchar c, s32 Start) const
{
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i < m_Length; ++i)
        if (m_pText[i] == c)
            return i;
    return -1;
}

s32 qwstring::Find(const qwchar* pText, s32 Start) const
{
    if (!pText)
        pText = qwstring_Null;
    const s32 Len = q_wstrlen(pText);
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i <= m_Length - Len; ++i)
        if (std::memcmp(m_pText + i, pText, static_cast<size_t>(Len) * 2) == 0)
            return i;
    return -1;
}

s32 qwstring::Find(const qwstring& Text, s32 Start) const
{
    if (Text.m_Length > m_Length)
        return -1;
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i <= m_Length - Text.m_Length; ++i)
        if (std::memcmp(m_pText + i, Text.m_pText, static_cast<size_t>(Text.m_Length) * 2) == 0)
            return i;
    return -1;
}

bool qwstring::StartsWith(const qwstring& Text) const
{
    if (Text.m_Length > m_Length)
        return false;
    return std::memcmp(m_pText, Text.m_pText, static_cast<size_t>(Text.m_Length) * 2) == 0;
}

qwstring& qwstring::operator=(qwchar c)
{
    SetText(&c, 1);
    return *this;
}

qwstring& qwstring::operator=(const qwchar* pText)
{
    if (pText && pText != m_pText)
        SetText(pText, q_wstrlen(pText));
    return *this;
}

qwstring& qwstring::operator=(const qwstring& Other)
{
    if (this != &Other)
        SetText(Other.m_pText, Other.m_Length);
    return *this;
}

qwstring& qwstring::operator=(qwstring&& Other) noexcept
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

qwstring& qwstring::operator=(const qstring& Other)
{
    const s32 Len = Other.GetLength();
    if (!EnsureCapacity(Len))
        return *this;
    const char* pSrc = Other.Get();
    for (s32 i = 0; i < Len; ++i)
        m_pText[i] = static_cast<u8>(pSrc[i]);
    m_Length = Len;
    m_pText[Len] = 0;
    return *this;
}

qwstring& qwstring::operator+=(qwchar c)
{
    InsertRaw(m_Length, &c, 1);
    return *this;
}

qwstring& qwstring::operator+=(const qwchar* pText)
{
    if (!pText)
        pText = qwstring_Null;
    InsertRaw(m_Length, pText, q_wstrlen(pText));
    return *this;
}

qwstring& qwstring::operator+=(const qwstring& Other)
{
    InsertRaw(m_Length, Other.m_pText, Other.m_Length);
    return *this;
}

// File: the bytes FF FE, then each character as 2 little-endian bytes; no
// line-end conversion. A file without the mark, or one whose characters come
// up short, is read again as 8-bit text.
bool qwstring::LoadText(const char* pFileName)
{
    Q_FILE* pFile = q_fopen(pFileName, "rb");
    if (!pFile)
        return false;
    const s32 Length = q_flength(pFile);
    bool bLoaded = false;
    if (q_fgetc(pFile) == 0xFF && q_fgetc(pFile) == 0xFE && Length >= 2)
    {
        const s32 Count = (Length - 2) / 2;
        if (EnsureCapacity(Count))
        {
            const s32 Read = q_fread(m_pText, 2, Count, pFile);
            m_Length = Read > 0 ? Read : 0;
            m_pText[m_Length] = 0;
            bLoaded = (Read == Count);
        }
    }
    q_fclose(pFile);
    if (bLoaded)
        return true;

    qstring Narrow;
    if (!Narrow.LoadText(pFileName))
        return false;
    *this = Narrow;
    return true;
}

bool qwstring::SaveText(const char* pFileName) const
{
    Q_FILE* pFile = q_fopen(pFileName, "wb");
    if (!pFile)
        return false;
    static const u8 s_Mark[2] = {0xFF, 0xFE};
    bool bOk = q_fwrite(s_Mark, 1, 2, pFile) == 2;
    if (bOk && m_Length > 0)
        bOk = q_fwrite(m_pText, 2, m_Length, pFile) == m_Length;
    q_fclose(pFile);
    return bOk;
}

s32 qwstring::Compare(const qwstring& a, const qwstring& b)
{
    const s32 Shorter = a.m_Length < b.m_Length ? a.m_Length : b.m_Length;
    const s32 r = q_memcmp(a.m_pText, b.m_pText, static_cast<size_t>(Shorter) * 2);
    if (r)
        return r;
    return a.m_Length - b.m_Length;
}

s32 qwstring::Compare(const qwstring& a, const qwchar* b)
{
    const s32 r = q_wstrcmp(a.m_pText, b);
    if (r)
        return r;
    return a.m_Length - q_wstrlen(b);
}

qwstring operator+(const qwstring& a, qwchar b)
{
    qwstring r(a);
    r += b;
    return r;
}

qwstring operator+(qwchar a, const qwstring& b)
{
    qwstring r(a);
    r += b;
    return r;
}

qwstring operator+(const qwstring& a, const qwchar* b)
{
    qwstring r(a);
    r += b;
    return r;
}

qwstring operator+(const qwchar* a, const qwstring& b)
{
    qwstring r(a ? a : qwstring_Null);
    r += b;
    return r;
}

qwstring operator+(const qwstring& a, const qwstring& b)
{
    qwstring r(a);
    r += b;
    return r;
}

bool operator==(const qwstring& a, const qwstring& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.Get(), b.Get(), static_cast<size_t>(a.GetLength()) * 2) == 0;
}
bool operator==(const qwstring& a, const qwchar* b) { return a.GetLength() == q_wstrlen(b) && q_wstrcmp(a.Get(), b) == 0; }
bool operator==(const qwchar* a, const qwstring& b) { return b == a; }
bool operator!=(const qwstring& a, const qwstring& b) { return !(a == b); }
bool operator!=(const qwstring& a, const qwchar* b) { return !(a == b); }
bool operator!=(const qwchar* a, const qwstring& b) { return !(b == a); }

bool operator<(const qwstring& a, const qwstring& b) { return qwstring::Compare(a, b) < 0; }
bool operator>(const qwstring& a, const qwstring& b) { return qwstring::Compare(a, b) > 0; }
bool operator<=(const qwstring& a, const qwstring& b) { return qwstring::Compare(a, b) <= 0; }
bool operator>=(const qwstring& a, const qwstring& b) { return qwstring::Compare(a, b) >= 0; }
bool operator<(const qwstring& a, const qwchar* b) { return qwstring::Compare(a, b) < 0; }
bool operator>(const qwstring& a, const qwchar* b) { return qwstring::Compare(a, b) > 0; }
bool operator<=(const qwstring& a, const qwchar* b) { return qwstring::Compare(a, b) <= 0; }
bool operator>=(const qwstring& a, const qwchar* b) { return qwstring::Compare(a, b) >= 0; }
bool operator<(const qwchar* a, const qwstring& b) { return qwstring::Compare(b, a) > 0; }
bool operator>(const qwchar* a, const qwstring& b) { return qwstring::Compare(b, a) < 0; }
bool operator<=(const qwchar* a, const qwstring& b) { return qwstring::Compare(b, a) >= 0; }
bool operator>=(const qwchar* a, const qwstring& b) { return qwstring::Compare(b, a) <= 0; }
