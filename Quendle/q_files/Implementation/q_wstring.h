// qwstring: the owning string of 16-bit (UTF-16) characters for every text the
// player sees, with UTF-16 LE text files (byte-order mark FF FE). No lock; one
// thread at a time per string.
#pragma once

#include "q_types.h"

class qstring;

class qwstring
{
public:
    qwstring();
    // With characters: copies exactly Capacity of them; with NULL: empty with
    // room for Capacity characters.
    qwstring(s32 Capacity, const qwchar* pText);
    explicit qwstring(qwchar c);
    qwstring(const qwchar* pText);
    // One character per byte, the byte value (0..255).
    explicit qwstring(const char* pText);
    qwstring(const qwstring& Other);
    qwstring(qwstring&& Other) noexcept;
    ~qwstring();

    s32 GetLength() const { return m_Length; }
    // In bytes.
    s32 GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    const qwchar* Get() const { return m_pText; }
    operator const qwchar*() const { return m_pText; }
    qwchar* GetBuffer() { return m_pText; }

    void Clear();
    void FreeExtra();
    // Room for n characters plus the terminator; false when the heap refused.
    bool EnsureCapacity(s32 n);
    s32 Hash(s32 Start, s32 Count) const;

    qwstring Mid(s32 Start, s32 Count) const;
    qwstring Left(s32 Count) const;
    qwstring Right(s32 Count) const;

    void Insert(s32 Pos, qwchar c);
    void Insert(s32 Pos, const qwchar* pText);
    void Insert(s32 Pos, const qwstring& Text);
    void Delete(s32 Pos, s32 Count);

    s32 Find(qwchar c, s32 Start = 0) const;
    s32 Find(const qwchar* pText, s32 Start = 0) const;
    s32 Find(const qwstring& Text, s32 Start = 0) const;
    bool StartsWith(const qwstring& Text) const;

    qwstring& operator=(qwchar c);
    // NULL leaves the string unchanged.
    qwstring& operator=(const qwchar* pText);
    qwstring& operator=(const qwstring& Other);
    qwstring& operator=(qwstring&& Other) noexcept;
    // One character per byte, the byte value (0..255).
    qwstring& operator=(const qstring& Other);

    qwstring& operator+=(qwchar c);
    qwstring& operator+=(const qwchar* pText);
    qwstring& operator+=(const qwstring& Other);

    // UTF-16 LE with the mark FF FE; without the mark (or when short) the file
    // is read as 8-bit text, one character per byte.
    bool LoadText(const char* pFileName);
    bool SaveText(const char* pFileName) const;

    // Bytes over twice the shorter length (so the low byte of a character
    // counts first), then the shorter first: <0, 0, >0.
    static s32 Compare(const qwstring& a, const qwstring& b);
    // q_wstrcmp order (unsigned characters), then by length.
    static s32 Compare(const qwstring& a, const qwchar* b);

private:
    void InitEmpty();
    bool IsInline() const { return m_pText == m_Inline; }
    bool Owns(const qwchar* p) const;
    void SetText(const qwchar* pText, s32 Len);
    void InsertRaw(s32 Pos, const qwchar* pText, s32 Len);

    qwchar* m_pText;
    qwchar m_Inline[32];
    s32 m_Length;
    s32 m_Capacity;
};

qwstring operator+(const qwstring& a, qwchar b);
qwstring operator+(qwchar a, const qwstring& b);
qwstring operator+(const qwstring& a, const qwchar* b);
qwstring operator+(const qwchar* a, const qwstring& b);
qwstring operator+(const qwstring& a, const qwstring& b);

bool operator==(const qwstring& a, const qwstring& b);
bool operator==(const qwstring& a, const qwchar* b);
bool operator==(const qwchar* a, const qwstring& b);
bool operator!=(const qwstring& a, const qwstring& b);
bool operator!=(const qwstring& a, const qwchar* b);
bool operator!=(const qwchar* a, const qwstring& b);

bool operator<(const qwstring& a, const qwstring& b);
bool operator>(const qwstring& a, const qwstring& b);
bool operator<=(const qwstring& a, const qwstring& b);
bool operator>=(const qwstring& a, const qwstring& b);
bool operator<(const qwstring& a, const qwchar* b);
bool operator>(const qwstring& a, const qwchar* b);
bool operator<=(const qwstring& a, const qwchar* b);
bool operator>=(const qwstring& a, const qwchar* b);
bool operator<(const qwchar* a, const qwstring& b);
bool operator>(const qwchar* a, const qwstring& b);
bool operator<=(const qwchar* a, const qwstring& b);
bool operator>=(const qwchar* a, const qwstring& b);
