// Temporary formatted strings (qfs, in the calling thread's scratch ring) and
// the owning 8-bit string qstring. A qfs belongs to the thread that made it and
// is destroyed in reverse order of creation; a qstring has no lock.
#pragma once

#include <cstdarg>

#include "q_stringbase.h"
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

// The owning 8-bit string; editing, searching and the operators are
// qstring_base's.
class qstring : public qstring_base<char, qstring>
{
    using Base = qstring_base<char, qstring>;

public:
    qstring() = default;
    // With text: copies exactly Capacity characters of it; with NULL: empty
    // with room for Capacity characters.
    qstring(s32 Capacity, const char* pText) : Base(Capacity, pText) {}
    explicit qstring(char c) : Base(c) {}
    qstring(const char* pText) : Base(pText) {}
    qstring(const qstring& Other) = default;
    qstring(qstring&& Other) noexcept = default;
    // Characters below 256 are kept, all others become '.'.
    explicit qstring(const qwstring& Other);
    ~qstring() = default;

    void MakeUpper();
    void MakeLower();

    s32 Format(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    s32 FormatV(const char* pFormat, va_list Args);
    s32 AddFormat(const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
    s32 AddFormatV(const char* pFormat, va_list Args);

    using Base::Find;
    // -1 for a Start outside the text (a negative one too).
    s32 Find(char c, s32 Start = 0) const;
    // Replaces the first occurrence at or after Start; its index, or -1.
    s32 Replace(const char* pSearch, const char* pReplacement, s32 Start = 0);
    // 1-based line and column of Pos; -1 and -1 beyond the length.
    void GetLineColumn(s32 Pos, s32& Line, s32& Column) const;

    using Base::operator=;
    qstring& operator=(const qstring& Other) = default;
    qstring& operator=(qstring&& Other) noexcept = default;
    // Keeps the low byte of each character.
    qstring& operator=(const qwstring& Other);

    // Appends Len characters, zeros included.
    void Append(const char* pText, s32 Len) { InsertRaw(m_Length, pText, Len); }

    // Prints through q_printf, characters below 32 as '.'.
    void Print(bool bNewLine) const;
    void DumpHex() const;
    // Whole file, no line-end conversion.
    bool LoadText(const char* pFileName);
    // Writes a carriage return before every line feed.
    bool SaveText(const char* pFileName) const;
};
