/*
 * Adds to the shared string base what 16-bit text needs: widening of 8-bit text, hashing,
 * searching and text files. Construction and assignment from bytes share one mapping, and loading
 * falls back on that assignment when a file cannot be read completely as marked 16-bit text.
 */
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

// The step through u8 matters where char is signed: byte E9 becomes 00E9, not FFE9.
qwchar qwstring_FromByte(char c) { return static_cast<u8>(c); }
} // namespace

qwstring::qwstring(const char* pText)
{
    if (pText)
        SetMapped(pText, q_strlen(pText), qwstring_FromByte);
}

s32 qwstring::Hash(s32 Start, s32 Count) const
{
    if (Count <= 0)
        return 0;
    // Start is clamped first, so the limit for Count, m_Length - Start, cannot be negative.
    Start = qwstring_Clamp(Start, 0, m_Length);
    Count = qwstring_Clamp(Count, 0, m_Length - Start);
    s32 h = 0;
    for (s32 i = 0; i < Count; ++i)
    {
        // The left shift is done unsigned to avoid signed overflow, while h >> 28 keeps the sign:
        // a negative h flips the upper bits as well, so an unsigned shift there would change the
        // hashes. "ab" gives 0x61, then 0x610 + 0x62 = 0x672.
        const u32 Mixed = (static_cast<u32>(h) << 4) ^ static_cast<u32>(h >> 28);
        h = static_cast<s32>(Mixed + m_pText[Start + i]);
    }
    return h;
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

bool qwstring::StartsWith(const qwstring& Text) const
{
    // Tested first so that the comparison stays inside this string. An empty Text matches every
    // string.
    if (Text.m_Length > m_Length)
        return false;
    return std::memcmp(m_pText, Text.m_pText, static_cast<size_t>(Text.m_Length) * 2) == 0;
}

qwstring& qwstring::operator=(const qstring& Other)
{
    return SetMapped(Other.Get(), Other.GetLength(), qwstring_FromByte);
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
        // The mark's 2 bytes are taken off and an odd last byte is ignored: 7 bytes give 2
        // characters.
        const s32 Count = (Length - 2) / 2;
        if (EnsureCapacity(Count))
        {
            const s32 Read = q_fread(m_pText, 2, Count, pFile);
            // A short read still leaves a terminated string of the characters that arrived;
            // bLoaded stays false, and the 8-bit attempt follows.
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
    // An empty string writes the mark alone and still counts as saved.
    if (bOk && m_Length > 0)
        bOk = q_fwrite(m_pText, 2, m_Length, pFile) == m_Length;
    q_fclose(pFile);
    return bOk;
}
