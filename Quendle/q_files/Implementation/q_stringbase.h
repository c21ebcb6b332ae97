// The storage and editing that qstring (8-bit) and qwstring (16-bit) share:
// a 32-character inline buffer that moves to the heap when the text outgrows
// it, a terminator always kept, positions and counts clamped to the text, a
// NULL text read as "(NULL)" where one is inserted or appended, and the
// operators +, ==, !=, <, >, <=, >= between strings and character pointers.
// C is the character, S the string class built on it (S derives from
// qstring_base<C, S>); the members are compiled once for each in
// q_stringbase.cpp. No lock; one thread at a time per string.
#pragma once

#include "q_types.h"

template <class C, class S>
class qstring_base
{
public:
    s32 GetLength() const { return m_Length; }
    // In bytes.
    s32 GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    const C* Get() const { return m_pText; }
    operator const C*() const { return m_pText; }
    // Writable characters; the caller keeps the length and terminator right.
    C* GetBuffer() { return m_pText; }

    void Clear();
    void FreeExtra();
    // Room for n characters plus the terminator; false when the heap refused
    // (the string is then unchanged).
    bool EnsureCapacity(s32 n);

    S Mid(s32 Start, s32 Count) const;
    S Left(s32 Count) const;
    S Right(s32 Count) const;

    void Insert(s32 Pos, C c);
    void Insert(s32 Pos, const C* pText);
    void Insert(s32 Pos, const S& Text);
    void Delete(s32 Pos, s32 Count);

    s32 Find(const C* pText, s32 Start = 0) const;
    s32 Find(const S& Text, s32 Start = 0) const;

    S& operator=(C c);
    // NULL leaves the string unchanged.
    S& operator=(const C* pText);

    S& operator+=(C c);
    S& operator+=(const C* pText);
    S& operator+=(const S& Other);

    // Bytes over the shorter length, then the shorter first: <0, 0, >0.
    static s32 Compare(const S& a, const S& b);
    // The character order of q_strcmp (q_wstrcmp), then by length.
    static s32 Compare(const S& a, const C* b);

    friend S operator+(const S& a, C b) { return Join(a.m_pText, a.m_Length, &b, 1); }
    friend S operator+(C a, const S& b) { return Join(&a, 1, b.m_pText, b.m_Length); }
    friend S operator+(const S& a, const C* b) { return Join(a.m_pText, a.m_Length, b); }
    friend S operator+(const C* a, const S& b) { return Join(a, b.m_pText, b.m_Length); }
    friend S operator+(const S& a, const S& b) { return Join(a.m_pText, a.m_Length, b.m_pText, b.m_Length); }

    friend bool operator==(const S& a, const S& b) { return Equal(a, b); }
    friend bool operator==(const S& a, const C* b) { return Equal(a, b); }
    friend bool operator==(const C* a, const S& b) { return Equal(b, a); }
    friend bool operator!=(const S& a, const S& b) { return !Equal(a, b); }
    friend bool operator!=(const S& a, const C* b) { return !Equal(a, b); }
    friend bool operator!=(const C* a, const S& b) { return !Equal(b, a); }

    friend bool operator<(const S& a, const S& b) { return Compare(a, b) < 0; }
    friend bool operator>(const S& a, const S& b) { return Compare(a, b) > 0; }
    friend bool operator<=(const S& a, const S& b) { return Compare(a, b) <= 0; }
    friend bool operator>=(const S& a, const S& b) { return Compare(a, b) >= 0; }
    friend bool operator<(const S& a, const C* b) { return Compare(a, b) < 0; }
    friend bool operator>(const S& a, const C* b) { return Compare(a, b) > 0; }
    friend bool operator<=(const S& a, const C* b) { return Compare(a, b) <= 0; }
    friend bool operator>=(const S& a, const C* b) { return Compare(a, b) >= 0; }
    friend bool operator<(const C* a, const S& b) { return Compare(b, a) > 0; }
    friend bool operator>(const C* a, const S& b) { return Compare(b, a) < 0; }
    friend bool operator<=(const C* a, const S& b) { return Compare(b, a) >= 0; }
    friend bool operator>=(const C* a, const S& b) { return Compare(b, a) <= 0; }

protected:
    qstring_base();
    // With characters: copies exactly Capacity of them; with NULL: empty with
    // room for Capacity characters.
    qstring_base(s32 Capacity, const C* pText);
    explicit qstring_base(C c);
    qstring_base(const C* pText);
    qstring_base(const qstring_base& Other);
    qstring_base(qstring_base&& Other) noexcept;
    qstring_base& operator=(const qstring_base& Other);
    qstring_base& operator=(qstring_base&& Other) noexcept;
    ~qstring_base();

    S& Self() { return static_cast<S&>(*this); }
    bool IsInline() const { return m_pText == m_Inline; }
    bool Owns(const void* p) const;
    void SetText(const C* pText, s32 Len);
    // Len characters at Pos (clamped), zeros included; pText may lie inside
    // this string.
    void InsertRaw(s32 Pos, const C* pText, s32 Len);
    // Len characters of another width, each through Map; unchanged when the
    // heap refuses.
    template <class From, class Map>
    S& SetMapped(const From* pFrom, s32 Len, Map Convert)
    {
        if (!EnsureCapacity(Len))
            return Self();
        for (s32 i = 0; i < Len; ++i)
            m_pText[i] = Convert(pFrom[i]);
        m_Length = Len;
        m_pText[Len] = 0;
        return Self();
    }

    C* m_pText;
    C m_Inline[32];
    s32 m_Length;
    s32 m_Capacity;

private:
    void InitEmpty();
    static bool Equal(const S& a, const S& b);
    static bool Equal(const S& a, const C* b);
    // A new string sized for both parts at once; a NULL part reads "(NULL)".
    static S Join(const C* pA, s32 LenA, const C* pB, s32 LenB);
    static S Join(const C* pA, s32 LenA, const C* pB);
    static S Join(const C* pA, const C* pB, s32 LenB);
};
