// qwstring: the owning string of 16-bit (UTF-16) characters for every text the
// player sees, with UTF-16 LE text files (byte-order mark FF FE). No lock; one
// thread at a time per string.
#pragma once

#include "q_stringbase.h"
#include "q_types.h"

class qstring;

// Editing, searching and the operators are qstring_base's.
class qwstring : public qstring_base<qwchar, qwstring>
{
    using Base = qstring_base<qwchar, qwstring>;

public:
    qwstring() = default;
    // With characters: copies exactly Capacity of them; with NULL: empty with
    // room for Capacity characters.
    qwstring(s32 Capacity, const qwchar* pText) : Base(Capacity, pText) {}
    explicit qwstring(qwchar c) : Base(c) {}
    qwstring(const qwchar* pText) : Base(pText) {}
    // One character per byte, the byte value (0..255).
    explicit qwstring(const char* pText);
    qwstring(const qwstring& Other) = default;
    qwstring(qwstring&& Other) noexcept = default;
    ~qwstring() = default;

    s32 Hash(s32 Start, s32 Count) const;

    using Base::Find;
    // A negative Start searches from the first character.
    s32 Find(qwchar c, s32 Start = 0) const;
    bool StartsWith(const qwstring& Text) const;

    using Base::operator=;
    qwstring& operator=(const qwstring& Other) = default;
    qwstring& operator=(qwstring&& Other) noexcept = default;
    // One character per byte, the byte value (0..255).
    qwstring& operator=(const qstring& Other);

    // UTF-16 LE with the mark FF FE; without the mark (or when short) the file
    // is read as 8-bit text, one character per byte.
    bool LoadText(const char* pFileName);
    bool SaveText(const char* pFileName) const;
};
