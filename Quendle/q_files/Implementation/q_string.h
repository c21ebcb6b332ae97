// Temporary formatted strings (qfs, in the calling thread's scratch ring) and
// the owning 8-bit string qstring. A qfs belongs to the thread that made it and
// is destroyed in reverse order of creation; a qstring has no lock.
#pragma once

#include <cstdarg>

#include "q_types.h"

class qwstring;

// Declared only: tells which argument types convert to an argument list.
void qfs_TakesList(va_list);

// printf-style text formatted into the calling thread's scratch ring. Lives
// for one statement or block; destroy in reverse order of creation. Text that
// does not fit in the room left in the ring is cut.
class qfs
{
public:
    qfs(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    // From an argument list. A template so that a literal 0 given as the one
    // argument of the form above (qfs("%d", 0)) is never taken for a list.
    template <class V>
        requires requires(V v) { qfs_TakesList(v); }
    qfs(const char* pFormat, V Args)
    {
        Build(pFormat, Args);
    }
    ~qfs();
    qfs(const qfs&) = delete;
    qfs& operator=(const qfs&) = delete;

    operator const char*() const { return m_pText; }
    const char* Get() const { return m_pText; }
    // Number of characters formatted (after any cut).
    s32 Length() const;

private:
    void Build(const char* pFormat, va_list Args);
    const char* m_pText;
};

class qstring
{
public:
    qstring();
    // With text: copies exactly Capacity characters of it; with NULL: empty
    // with room for Capacity characters.
    qstring(s32 Capacity, const char* pText);
    explicit qstring(char c);
    qstring(const char* pText);
    qstring(const qstring& Other);
    qstring(qstring&& Other) noexcept;
    // Characters below 256 are kept, all others become '.'.
    explicit qstring(const qwstring& Other);
    ~qstring();

    s32 GetLength() const { return m_Length; }
    s32 GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    const char* Get() const { return m_pText; }
    operator const char*() const { return m_pText; }
    // Writable characters; the caller keeps the length and terminator right.
    char* GetBuffer() { return m_pText; }

    void Clear();
    void FreeExtra();
    // Room for n characters plus the terminator; false when the heap refused
    // (the string is then unchanged).
    bool EnsureCapacity(s32 n);

    qstring Mid(s32 Start, s32 Count) const;
    qstring Left(s32 Count) const;
    qstring Right(s32 Count) const;
    void MakeUpper();
    void MakeLower();

    void Insert(s32 Pos, char c);
    void Insert(s32 Pos, const char* pText);
    void Insert(s32 Pos, const qstring& Text);
    void Delete(s32 Pos, s32 Count);

    s32 Format(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    s32 FormatV(const char* pFormat, va_list Args);
    s32 AddFormat(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    s32 AddFormatV(const char* pFormat, va_list Args);

    s32 Find(char c, s32 Start = 0) const;
    s32 Find(const char* pText, s32 Start = 0) const;
    s32 Find(const qstring& Text, s32 Start = 0) const;
    // Replaces the first occurrence at or after Start; its index, or -1.
    s32 Replace(const char* pSearch, const char* pReplacement, s32 Start = 0);
    // 1-based line and column of Pos; -1 and -1 beyond the length.
    void GetLineColumn(s32 Pos, s32& Line, s32& Column) const;

    qstring& operator=(char c);
    // NULL leaves the string unchanged.
    qstring& operator=(const char* pText);
    qstring& operator=(const qstring& Other);
    qstring& operator=(qstring&& Other) noexcept;
    // Keeps the low byte of each character.
    qstring& operator=(const qwstring& Other);

    qstring& operator+=(char c);
    qstring& operator+=(const char* pText);
    qstring& operator+=(const qstring& Other);
    // Appends Len characters, zeros included.
    void Append(const char* pText, s32 Len);

    // Prints through q_printf, characters below 32 as '.'.
    void Print(bool bNewLine) const;
    void DumpHex() const;
    // Whole file, no line-end conversion.
    bool LoadText(const char* pFileName);
    // Writes a carriage return before every line feed.
    bool SaveText(const char* pFileName) const;

    // Byte order over the shorter length, then the shorter first: <0, 0, >0.
    static s32 Compare(const qstring& a, const qstring& b);
    // q_strcmp order, then by length.
    static s32 Compare(const qstring& a, const char* b);

private:
    void InitEmpty();
    bool IsInline() const { return m_pText == m_Inline; }
    bool Owns(const char* p) const;
    void SetText(const char* pText, s32 Len);
    void InsertRaw(s32 Pos, const char* pText, s32 Len);

    char* m_pText;
    char m_Inline[32];
    s32 m_Length;
    s32 m_Capacity;
};

qstring operator+(const qstring& a, char b);
qstring operator+(char a, const qstring& b);
qstring operator+(const qstring& a, const char* b);
qstring operator+(const char* a, const qstring& b);
qstring operator+(const qstring& a, const qstring& b);

bool operator==(const qstring& a, const qstring& b);
bool operator==(const qstring& a, const char* b);
bool operator==(const char* a, const qstring& b);
bool operator!=(const qstring& a, const qstring& b);
bool operator!=(const qstring& a, const char* b);
bool operator!=(const char* a, const qstring& b);

bool operator<(const qstring& a, const qstring& b);
bool operator>(const qstring& a, const qstring& b);
bool operator<=(const qstring& a, const qstring& b);
bool operator>=(const qstring& a, const qstring& b);
bool operator<(const qstring& a, const char* b);
bool operator>(const qstring& a, const char* b);
bool operator<=(const qstring& a, const char* b);
bool operator>=(const qstring& a, const char* b);
bool operator<(const char* a, const qstring& b);
bool operator>(const char* a, const qstring& b);
bool operator<=(const char* a, const qstring& b);
bool operator>=(const char* a, const qstring& b);
