/*
 * Implements the storage and editing shared by both string classes. The text pointer refers either
 * to the inline array or to a heap block the string owns; length is counted in characters without
 * the terminator, capacity in bytes. Replacing text goes through SetText, while inserting and
 * appending go through InsertRaw. Both call EnsureCapacity before changing a character, so a
 * refused allocation leaves the old text whole.
 */
#include "q_stringbase.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_wstring.h"

namespace
{
inline s32 qstringbase_Clamp(s32 v, s32 Lo, s32 Hi)
{
    return v < Lo ? Lo : (v > Hi ? Hi : v);
}

// The C-string functions of each character width.
template <class C>
struct qstringbase_chars;

// The primary template is only declared, so a character type without a specialisation like this
// one fails to compile.
template <>
struct qstringbase_chars<char>
{
    static constexpr const char* Null = "(NULL)";
    static s32 Length(const char* p) { return q_strlen(p); }
    static s32 Order(const char* a, const char* b) { return q_strcmp(a, b); }
};

template <>
struct qstringbase_chars<qwchar>
{
    static constexpr const qwchar* Null = u"(NULL)";
    static s32 Length(const qwchar* p) { return q_wstrlen(p); }
    static s32 Order(const qwchar* a, const qwchar* b) { return q_wstrcmp(a, b); }
};

// The most characters a string holds: its bytes and the rounding stay below INT_MAX.
template <class C>
constexpr s32 qstringbase_MaxLength = static_cast<s32>((INT_MAX - 16) / sizeof(C));

template <class C>
constexpr size_t qstringbase_Bytes(s32 Count)
{
    return static_cast<size_t>(Count) * sizeof(C);
}
} // namespace

// Frees nothing, so it may run only on a new object or after the heap block has been freed or
// handed over. The inline array holds 31 characters and the terminator.
template <class C, class S>
void qstring_base<C, S>::InitEmpty()
{
    m_pText = m_Inline;
    m_Inline[0] = 0;
    m_Length = 0;
    m_Capacity = static_cast<s32>(sizeof(m_Inline));
}

// Tests the whole buffer, including bytes past the terminator. The addresses are compared as
// integers because ordering pointers into unrelated objects has no specified result.
template <class C, class S>
bool qstring_base<C, S>::Owns(const void* p) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(m_pText);
    return a >= b && a < b + static_cast<uintptr_t>(m_Capacity);
}

template <class C, class S>
qstring_base<C, S>::qstring_base()
{
    InitEmpty();
}

// Does not look for a terminator: pText must have Capacity readable characters, and zeros among
// them are copied. Mid relies on this.
template <class C, class S>
qstring_base<C, S>::qstring_base(s32 Capacity, const C* pText)
{
    InitEmpty();
    if (Capacity <= 0 || !EnsureCapacity(Capacity))
        return;
    if (pText)
    {
        std::memcpy(m_pText, pText, qstringbase_Bytes<C>(Capacity));
        m_Length = Capacity;
        m_pText[m_Length] = 0;
    }
}

template <class C, class S>
qstring_base<C, S>::qstring_base(C c)
{
    InitEmpty();
    SetText(&c, 1);
}

// NULL gives an empty string here, not the "(NULL)" used when inserting.
template <class C, class S>
qstring_base<C, S>::qstring_base(const C* pText)
{
    InitEmpty();
    if (pText)
        SetText(pText, qstringbase_chars<C>::Length(pText));
}

template <class C, class S>
qstring_base<C, S>::qstring_base(const qstring_base& Other)
{
    InitEmpty();
    SetText(Other.m_pText, Other.m_Length);
}

template <class C, class S>
qstring_base<C, S>::qstring_base(qstring_base&& Other) noexcept
{
    // The move assignment checks IsInline and may free the old buffer, so the members must be set
    // up first.
    InitEmpty();
    *this = static_cast<qstring_base&&>(Other);
}

template <class C, class S>
qstring_base<C, S>::~qstring_base()
{
    if (!IsInline())
        q_free(m_pText);
}

template <class C, class S>
void qstring_base<C, S>::Clear()
{
    m_Length = 0;
    m_pText[0] = 0;
}

// Trims the heap block to the size EnsureCapacity would pick: 100 8-bit characters need (100 + 16)
// & ~15 = 112 bytes. Text on the heap stays there even if it would fit inline again.
template <class C, class S>
void qstring_base<C, S>::FreeExtra()
{
    if (IsInline())
        return;
    const s32 Needed = (static_cast<s32>(qstringbase_Bytes<C>(m_Length)) + 16) & ~15;
    if (Needed < m_Capacity)
    {
        C* p = static_cast<C*>(q_realloc(m_pText, Needed));
        if (p)
        {
            m_pText = p;
            m_Capacity = Needed;
        }
    }
}

// Rounding up to 16 bytes always leaves space for the terminator. For 8-bit text, 31 characters
// need 32 bytes and stay inline, while 32 need 48 and move to the heap. Growth is only to the
// rounded size, so reserve first when appending many pieces. The buffer never shrinks here.
template <class C, class S>
bool qstring_base<C, S>::EnsureCapacity(s32 n)
{
    if (n < 0 || n > qstringbase_MaxLength<C>)
        return false;
    const s32 Needed = (static_cast<s32>(qstringbase_Bytes<C>(n)) + 16) & ~15;
    if (m_Capacity >= Needed)
        return true;
    C* p;
    if (IsInline())
    {
        // The inline array is part of the object and cannot be reallocated, so the text and its
        // terminator are copied out.
        p = static_cast<C*>(q_malloc(Needed));
        if (p)
            std::memcpy(p, m_pText, qstringbase_Bytes<C>(m_Length + 1));
    }
    else
    {
        p = static_cast<C*>(q_realloc(m_pText, Needed));
    }
    if (!p)
        return false;
    m_pText = p;
    m_Capacity = Needed;
    return true;
}

template <class C, class S>
void qstring_base<C, S>::SetText(const C* pText, s32 Len)
{
    // pText may lie inside this string; then Len fits and nothing moves.
    if (!EnsureCapacity(Len))
        return;
    std::memmove(m_pText, pText, qstringbase_Bytes<C>(Len));
    m_Length = Len;
    // Written after the move, because an earlier zero could overwrite a source character lying in
    // this same buffer.
    m_pText[Len] = 0;
}

template <class C, class S>
void qstring_base<C, S>::InsertRaw(s32 Pos, const C* pText, s32 Len)
{
    if (Len <= 0 || !pText)
        return;
    if (Owns(pText))
    {
        // Inserting part of ourselves: the buffer may move and the tail shifts.
        const S Copy(Len, pText);
        // The copy has its own buffer, so this nested call takes the direct path.
        InsertRaw(Pos, Copy.m_pText, Len);
        return;
    }
    // Subtracting from the limit avoids overflow in m_Length + Len.
    if (Len > qstringbase_MaxLength<C> - m_Length || !EnsureCapacity(m_Length + Len))
        return;
    Pos = qstringbase_Clamp(Pos, 0, m_Length);
    // The + 1 carries the terminator along. Inserting "cd" at 2 in "abef" moves three characters,
    // "ef" and the zero, to index 4.
    std::memmove(m_pText + Pos + Len, m_pText + Pos, qstringbase_Bytes<C>(m_Length - Pos + 1));
    std::memcpy(m_pText + Pos, pText, qstringbase_Bytes<C>(Len));
    m_Length += Len;
}

// Start is clamped first because the limit for Count depends on it: Mid(3, 10) of "hello" becomes
// 2 characters, "lo".
template <class C, class S>
S qstring_base<C, S>::Mid(s32 Start, s32 Count) const
{
    Start = qstringbase_Clamp(Start, 0, m_Length);
    Count = qstringbase_Clamp(Count, 0, m_Length - Start);
    return S(Count, m_pText + Start);
}

template <class C, class S>
S qstring_base<C, S>::Left(s32 Count) const
{
    return Mid(0, Count);
}

template <class C, class S>
S qstring_base<C, S>::Right(s32 Count) const
{
    Count = qstringbase_Clamp(Count, 0, m_Length);
    return Mid(m_Length - Count, Count);
}

template <class C, class S>
void qstring_base<C, S>::Insert(s32 Pos, C c)
{
    InsertRaw(Pos, &c, 1);
}

template <class C, class S>
void qstring_base<C, S>::Insert(s32 Pos, const C* pText)
{
    if (!pText)
        pText = qstringbase_chars<C>::Null;
    InsertRaw(Pos, pText, qstringbase_chars<C>::Length(pText));
}

template <class C, class S>
void qstring_base<C, S>::Insert(s32 Pos, const S& Text)
{
    InsertRaw(Pos, Text.m_pText, Text.m_Length);
}

// Deleting 2 characters at 1 from "abcdef" moves "def" and its zero down to index 1, giving
// "adef". The capacity is kept.
template <class C, class S>
void qstring_base<C, S>::Delete(s32 Pos, s32 Count)
{
    Pos = qstringbase_Clamp(Pos, 0, m_Length);
    Count = qstringbase_Clamp(Count, 0, m_Length - Pos);
    if (!Count)
        return;
    std::memmove(m_pText + Pos, m_pText + Pos + Count, qstringbase_Bytes<C>(m_Length - Pos - Count + 1));
    m_Length -= Count;
}

// Comparing with memcmp lets the search pass zeros inside this string. An empty pText matches at
// Start up to and including the length: in "abc", 3 gives 3 and 4 gives -1.
template <class C, class S>
s32 qstring_base<C, S>::Find(const C* pText, s32 Start) const
{
    if (!pText)
        pText = qstringbase_chars<C>::Null;
    const s32 Len = qstringbase_chars<C>::Length(pText);
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i <= m_Length - Len; ++i)
    {
        if (std::memcmp(m_pText + i, pText, qstringbase_Bytes<C>(Len)) == 0)
            return i;
    }
    return -1;
}

template <class C, class S>
s32 qstring_base<C, S>::Find(const S& Text, s32 Start) const
{
    if (Text.m_Length > m_Length)
        return -1;
    if (Start < 0)
        Start = 0;
    for (s32 i = Start; i <= m_Length - Text.m_Length; ++i)
    {
        if (std::memcmp(m_pText + i, Text.m_pText, qstringbase_Bytes<C>(Text.m_Length)) == 0)
            return i;
    }
    return -1;
}

template <class C, class S>
S& qstring_base<C, S>::operator=(C c)
{
    SetText(&c, 1);
    return Self();
}

// A pointer into the middle of this string is allowed, since SetText moves overlapping text
// correctly.
template <class C, class S>
S& qstring_base<C, S>::operator=(const C* pText)
{
    if (pText && pText != m_pText)
        SetText(pText, qstringbase_chars<C>::Length(pText));
    return Self();
}

template <class C, class S>
qstring_base<C, S>& qstring_base<C, S>::operator=(const qstring_base& Other)
{
    if (this != &Other)
        SetText(Other.m_pText, Other.m_Length);
    return *this;
}

// Inline text lives inside Other, so it is copied and Other keeps it. A heap block changes owner
// instead, and Other becomes empty.
template <class C, class S>
qstring_base<C, S>& qstring_base<C, S>::operator=(qstring_base&& Other) noexcept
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
    // Without this both strings would free the same block.
    Other.InitEmpty();
    return *this;
}

template <class C, class S>
S& qstring_base<C, S>::operator+=(C c)
{
    InsertRaw(m_Length, &c, 1);
    return Self();
}

template <class C, class S>
S& qstring_base<C, S>::operator+=(const C* pText)
{
    if (!pText)
        pText = qstringbase_chars<C>::Null;
    InsertRaw(m_Length, pText, qstringbase_chars<C>::Length(pText));
    return Self();
}

// Appending a string to itself works, as InsertRaw copies text it owns first.
template <class C, class S>
S& qstring_base<C, S>::operator+=(const S& Other)
{
    InsertRaw(m_Length, Other.m_pText, Other.m_Length);
    return Self();
}

// When the shared part is equal the lengths decide: "ab" against "abc" gives 2 - 3 = -1.
template <class C, class S>
s32 qstring_base<C, S>::Compare(const S& a, const S& b)
{
    const s32 Shorter = a.m_Length < b.m_Length ? a.m_Length : b.m_Length;
    const s32 r = q_memcmp(a.m_pText, b.m_pText, qstringbase_Bytes<C>(Shorter));
    if (r)
        return r;
    return a.m_Length - b.m_Length;
}

template <class C, class S>
s32 qstring_base<C, S>::Compare(const S& a, const C* b)
{
    const s32 r = qstringbase_chars<C>::Order(a.m_pText, b);
    if (r)
        return r;
    return a.m_Length - qstringbase_chars<C>::Length(b);
}

// Checking the lengths first also keeps memcmp within both texts.
template <class C, class S>
bool qstring_base<C, S>::Equal(const S& a, const S& b)
{
    return a.m_Length == b.m_Length && std::memcmp(a.m_pText, b.m_pText, qstringbase_Bytes<C>(a.m_Length)) == 0;
}

template <class C, class S>
bool qstring_base<C, S>::Equal(const S& a, const C* b)
{
    return a.m_Length == qstringbase_chars<C>::Length(b) && qstringbase_chars<C>::Order(a.m_pText, b) == 0;
}

// Reserving the total up front spares the two inserts a reallocation each. If the sum passes the
// limit the reservation is skipped, and InsertRaw leaves out a part that does not fit whole.
template <class C, class S>
S qstring_base<C, S>::Join(const C* pA, s32 LenA, const C* pB, s32 LenB)
{
    S r;
    if (LenB <= qstringbase_MaxLength<C> - LenA)
        r.EnsureCapacity(LenA + LenB);
    r.InsertRaw(r.m_Length, pA, LenA);
    r.InsertRaw(r.m_Length, pB, LenB);
    return r;
}

template <class C, class S>
S qstring_base<C, S>::Join(const C* pA, s32 LenA, const C* pB)
{
    if (!pB)
        pB = qstringbase_chars<C>::Null;
    return Join(pA, LenA, pB, qstringbase_chars<C>::Length(pB));
}

template <class C, class S>
S qstring_base<C, S>::Join(const C* pA, const C* pB, s32 LenB)
{
    if (!pA)
        pA = qstringbase_chars<C>::Null;
    return Join(pA, qstringbase_chars<C>::Length(pA), pB, LenB);
}

// The member definitions are visible only here, so other sources link against these two
// instantiations. Both string classes must be complete at this point because members return them
// by value.
template class qstring_base<char, qstring>;
template class qstring_base<qwchar, qwstring>;
