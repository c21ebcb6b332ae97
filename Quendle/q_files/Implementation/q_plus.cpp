/*
 * Provides text, memory, checksum, number and path helpers on top of ASCII tables built at compile
 * time. The 8-bit and 16-bit string functions share template bodies where the algorithm is the
 * same, and qplus_Code gives each width its own ordering. The header's inline comparisons settle
 * the quick cases and pass the rest to the Tail functions here. String copies rely on the caller
 * for enough room, while path outputs are cut to Q_PATH_SIZE. q_splitpath does the parsing for
 * q_GetPathDir and q_GetFileName, which join two of its pieces again.
 */
#include "q_plus.h"

#include <cmath>
#include <cstring>

#include "q_memory.h"

// ---------------------------------------------------------------------------
// ASCII tables. Built at compile time so they are valid before any static
// initialiser runs.

namespace
{
// Three maps indexed by an unsigned byte. Bytes from 128 up map to themselves and have no class,
// so accented letters are neither folded nor counted as alphabetic.
struct qplus_tables
{
    u8 Upper[256];
    u8 Lower[256];
    u8 Class[256];
};

constexpr qplus_tables qplus_BuildTables()
{
    qplus_tables t{};
    for (s32 i = 0; i < 256; ++i)
    {
        // For 'q' this is 113 - 97 + 65 = 81, which is 'Q'.
        t.Upper[i] = static_cast<u8>((i >= 'a' && i <= 'z') ? i - 'a' + 'A' : i);
        t.Lower[i] = static_cast<u8>((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
        u8 c = 0;
        if (i == '\t' || i == '\n' || i == '\r' || i == ' ')
            c |= Q_CHAR_BLANK;
        if (i >= '0' && i <= '9')
            c |= Q_CHAR_DIGIT | Q_CHAR_XDIGIT;
        if (i >= 'A' && i <= 'Z')
            c |= Q_CHAR_ALPHA | Q_CHAR_UPPER;
        if (i >= 'a' && i <= 'z')
            c |= Q_CHAR_ALPHA | Q_CHAR_LOWER;
        // Added to the letter flags set above: 'F' ends up as ALPHA, UPPER and XDIGIT, 4 + 16 + 8
        // = 28.
        if ((i >= 'A' && i <= 'F') || (i >= 'a' && i <= 'f'))
            c |= Q_CHAR_XDIGIT;
        t.Class[i] = c;
    }
    return t;
}

constexpr qplus_tables qplus_Tables = qplus_BuildTables();

const char qplus_Null8[] = "(NULL)";
const qwchar qplus_Null16[] = u"(NULL)";

// Replaces only the pointer, so callers can go on reading without a further null test. The
// substitute is constant and must not be written through.
inline const char* qplus_Read(const char* p) { return p ? p : qplus_Null8; }
inline const qwchar* qplus_Read(const qwchar* p) { return p ? p : qplus_Null16; }

// 8-bit characters compare as signed values.
inline s32 qplus_Signed(char c) { return static_cast<signed char>(c); }

// Value of a character in comparisons: 8-bit ones signed, 16-bit ones unsigned.
inline s32 qplus_Code(char c) { return qplus_Signed(c); }
inline s32 qplus_Code(qwchar c) { return static_cast<s32>(c); }

// The terminating zero of a string.
inline char* qplus_End(char* p) { return p + std::strlen(p); }
inline qwchar* qplus_End(qwchar* p)
{
    while (*p)
        ++p;
    return p;
}

// The bodies shared by the 8-bit and 16-bit functions of the same name; a
// NULL source reads as "(NULL)".

template <typename C> C* qplus_Dup(const C* pText, s32 Len)
{
    // Len must be the text's real length, since the copy below takes the terminator along with it.
    // Three 16-bit characters need (3 + 1) * 2 = 8 bytes. The caller owns the block.
    C* p = static_cast<C*>(q_malloc((Len + 1) * s32(sizeof(C))));
    if (!p)
        return nullptr;
    std::memcpy(p, pText, (static_cast<size_t>(Len) + 1) * sizeof(C));
    return p;
}

template <typename C> C* qplus_NCopy(C* pDst, const C* pSrc, s32 n)
{
    pSrc = qplus_Read(pSrc);
    s32 i = 0;
    for (; i < n && pSrc[i]; ++i)
        pDst[i] = pSrc[i];
    // With n = 5, "ab" is stored as two characters and three zeros. When the source filled all n
    // places this loop does nothing, and no terminator is written.
    for (; i < n; ++i)
        pDst[i] = 0;
    return pDst;
}

template <typename C> C* qplus_NCat(C* pDst, const C* pSrc, s32 n)
{
    pSrc = qplus_Read(pSrc);
    // The destination must already be terminated and have room for its own text, up to n more
    // characters and the zero.
    C* p = qplus_End(pDst);
    for (s32 i = 0; i < n && *pSrc; ++i)
        *p++ = *pSrc++;
    *p = 0;
    return pDst;
}

template <typename C> s32 qplus_Compare(const C* pA, const C* pB)
{
    pA = qplus_Read(pA);
    pB = qplus_Read(pB);
    // Testing pA for its end is enough: if pB ends first, its zero differs from pA's character and
    // stops the loop.
    while (*pA && *pA == *pB)
    {
        ++pA;
        ++pB;
    }
    // "ab" against "abc" gives 0 - 99 = -99. Callers should use the sign, not the size.
    return qplus_Code(*pA) - qplus_Code(*pB);
}

template <typename C> s32 qplus_NCompare(const C* pA, const C* pB, s32 n)
{
    pA = qplus_Read(pA);
    pB = qplus_Read(pB);
    for (s32 i = 0; i < n; ++i)
    {
        // The end test matters when both texts stop before n characters: it returns 0 there
        // instead of reading past the terminators.
        if (pA[i] != pB[i] || !pA[i])
            return qplus_Code(pA[i]) - qplus_Code(pB[i]);
    }
    return 0;
}
} // namespace

// References bound to constant data: constant-initialised, so usable from
// static initialisers of other files.
const u8 (&q_UpperCase)[256] = qplus_Tables.Upper;
const u8 (&q_LowerCase)[256] = qplus_Tables.Lower;
const u8 (&q_CharClass)[256] = qplus_Tables.Class;

// ---------------------------------------------------------------------------
// 8-bit strings

s32 q_strlen(const char* pText)
{
    return static_cast<s32>(std::strlen(qplus_Read(pText)));
}

char* q_strcpy(char* pDst, const char* pSrc)
{
    pSrc = qplus_Read(pSrc);
    // The length is measured before anything moves, and memmove allows overlap, so a text can be
    // shifted within its own buffer.
    std::memmove(pDst, pSrc, std::strlen(pSrc) + 1);
    return pDst;
}

char* q_strdup(const char* pText)
{
    pText = qplus_Read(pText);
    return qplus_Dup(pText, q_strlen(pText));
}

char* q_strncpy(char* pDst, const char* pSrc, s32 n)
{
    return qplus_NCopy(pDst, pSrc, n);
}

char* q_strcat(char* pDst, const char* pSrc)
{
    // A NULL source appends "(NULL)", but pDst gets no such substitute and must be a real string.
    q_strcpy(qplus_End(pDst), pSrc);
    return pDst;
}

char* q_strncat(char* pDst, const char* pSrc, s32 n)
{
    return qplus_NCat(pDst, pSrc, n);
}

// Equal texts are found by the C library's scan, many characters at a
// time; only unequal ones are walked again for the order of the first
// differing character (signed here, unlike the C library's).
s32 q_StrcmpTail(const char* pA, const char* pB)
{
    pA = qplus_Read(pA);
    pB = qplus_Read(pB);
    if (std::strcmp(pA, pB) == 0)
        return 0;
    // Byte 0xE9 counts as -23 here, so it sorts before 'a' (97), where strcmp puts it after.
    return qplus_Compare(pA, pB);
}

s32 q_StrncmpTail(const char* pA, const char* pB, s32 n)
{
    // Must come before the cast to size_t, which would turn a negative n into a huge count.
    if (n <= 0)
        return 0;
    pA = qplus_Read(pA);
    pB = qplus_Read(pB);
    if (std::strncmp(pA, pB, static_cast<size_t>(n)) == 0)
        return 0;
    return qplus_NCompare(pA, pB, n);
}

s32 q_stricmp(const char* pA, const char* pB)
{
    pA = qplus_Read(pA);
    pB = qplus_Read(pB);
    for (;;)
    {
        // The u8 cast keeps a negative character from indexing before the table; the cast back to
        // signed gives the same ordering as q_strcmp. As letters compare in upper case, '_' (95)
        // sorts after all of them.
        const s32 a = static_cast<signed char>(q_UpperCase[static_cast<u8>(*pA)]);
        const s32 b = static_cast<signed char>(q_UpperCase[static_cast<u8>(*pB)]);
        if (a != b || !a)
            return a - b;
        ++pA;
        ++pB;
    }
}

const char* q_strstr(const char* pText, const char* pSearch)
{
    // A NULL search text counts as found at the start, just as an empty one does; a NULL text
    // gives NULL.
    if (!pText || !pSearch)
        return pText;
    if (!*pSearch)
        return pText;
    return std::strstr(pText, pSearch);
}

const char* q_stristr(const char* pText, const char* pSearch)
{
    if (!pText || !pSearch || !*pSearch)
        return pText;
    for (; *pText; ++pText)
    {
        s32 i = 0;
        // This cannot run past the end of pText: its zero never equals a search character that is
        // not zero.
        while (pSearch[i] && q_LowerCase[static_cast<u8>(pText[i])] == q_LowerCase[static_cast<u8>(pSearch[i])])
            ++i;
        if (!pSearch[i])
            return pText;
    }
    return nullptr;
}

const char* q_strchr(const char* pText, s32 c)
{
    if (!pText)
        return nullptr;
    // Looking for 0 returns the address of the terminator, not NULL.
    return std::strchr(pText, static_cast<char>(c));
}

const char* q_strrchr(const char* pText, s32 c)
{
    if (!pText)
        return nullptr;
    return std::strrchr(pText, static_cast<char>(c));
}

char* q_strtoupper(char* pText)
{
    // Works in place, so pText must be writable and not NULL; no "(NULL)" stands in here.
    for (char* p = pText; *p; ++p)
        *p = static_cast<char>(q_UpperCase[static_cast<u8>(*p)]);
    return pText;
}

char* q_strtolower(char* pText)
{
    for (char* p = pText; *p; ++p)
        *p = static_cast<char>(q_LowerCase[static_cast<u8>(*p)]);
    return pText;
}

// ---------------------------------------------------------------------------
// 16-bit strings

s32 q_wstrlen(const qwchar* pText)
{
    pText = qplus_Read(pText);
    s32 n = 0;
    while (pText[n])
        ++n;
    return n;
}

qwchar* q_wstrcpy(qwchar* pDst, const qwchar* pSrc)
{
    pSrc = qplus_Read(pSrc);
    // memmove counts bytes, so the length plus terminator is scaled: six characters take 14 bytes.
    std::memmove(pDst, pSrc, (static_cast<size_t>(q_wstrlen(pSrc)) + 1) * sizeof(qwchar));
    return pDst;
}

qwchar* q_wstrdup(const qwchar* pText)
{
    pText = qplus_Read(pText);
    return qplus_Dup(pText, q_wstrlen(pText));
}

qwchar* q_wstrncpy(qwchar* pDst, const qwchar* pSrc, s32 n)
{
    return qplus_NCopy(pDst, pSrc, n);
}

qwchar* q_wstrcat(qwchar* pDst, const qwchar* pSrc)
{
    q_wstrcpy(qplus_End(pDst), pSrc);
    return pDst;
}

qwchar* q_wstrncat(qwchar* pDst, const qwchar* pSrc, s32 n)
{
    return qplus_NCat(pDst, pSrc, n);
}

s32 q_wstrcmp(const qwchar* pA, const qwchar* pB)
{
    return qplus_Compare(pA, pB);
}

s32 q_wstrncmp(const qwchar* pA, const qwchar* pB, s32 n)
{
    return qplus_NCompare(pA, pB, n);
}

namespace
{
inline s32 qplus_WideUpper(qwchar c)
{
    // The bound keeps the index inside the table. Since that table folds ASCII only, 0xE9 and 0xC9
    // still compare as different.
    return c < 256 ? q_UpperCase[c] : static_cast<s32>(c);
}
} // namespace

s32 q_wstricmp(const qwchar* pA, const qwchar* pB)
{
    pA = qplus_Read(pA);
    pB = qplus_Read(pB);
    for (;;)
    {
        const s32 a = qplus_WideUpper(*pA);
        const s32 b = qplus_WideUpper(*pB);
        // The codes stay unsigned here, so 0xE9 sorts after 'a', the reverse of q_stricmp.
        if (a != b || !a)
            return a - b;
        ++pA;
        ++pB;
    }
}

const qwchar* q_wstrstr(const qwchar* pText, const qwchar* pSearch)
{
    if (!pText || !pSearch || !*pSearch)
        return pText;
    for (; *pText; ++pText)
    {
        s32 i = 0;
        while (pSearch[i] && pText[i] == pSearch[i])
            ++i;
        if (!pSearch[i])
            return pText;
    }
    return nullptr;
}

const qwchar* q_wstrchr(const qwchar* pText, s32 c)
{
    if (!pText)
        return nullptr;
    // Only the low 16 bits of c count: 0x10041 finds the same character as 0x41.
    const qwchar w = static_cast<qwchar>(c);
    for (;; ++pText)
    {
        if (*pText == w)
            return pText;
        if (!*pText)
            return nullptr;
    }
}

const qwchar* q_wstrrchr(const qwchar* pText, s32 c)
{
    if (!pText)
        return nullptr;
    const qwchar w = static_cast<qwchar>(c);
    const qwchar* pFound = nullptr;
    for (;; ++pText)
    {
        // The match is tested before the end, so a search for 0 returns the terminator. One
        // forward pass keeps the latest match.
        if (*pText == w)
            pFound = pText;
        if (!*pText)
            return pFound;
    }
}

// ---------------------------------------------------------------------------
// Memory. The C library's routines already work a word (or more) at a time and
// are overlap-safe where we need it; the results are the same bytes.

void* q_memmove(void* pDst, const void* pSrc, size_t n)
{
    // A zero size never reaches the library, so the pointers may then be null.
    if (n && pDst != pSrc)
        std::memmove(pDst, pSrc, n);
    return pDst;
}

void* q_memcpy(void* pDst, const void* pSrc, size_t n)
{
    return q_memmove(pDst, pSrc, n);
}

void q_memswap(void* pA, void* pB, size_t n)
{
    u8* a = static_cast<u8*>(pA);
    u8* b = static_cast<u8*>(pB);
    u8 Tmp[64];
    while (n)
    {
        // Goes through the buffer in blocks of at most 64 bytes: 150 bytes take steps of 64, 64
        // and 22.
        const size_t Step = n < sizeof(Tmp) ? n : sizeof(Tmp);
        std::memcpy(Tmp, a, Step);
        // memmove keeps this defined when pA and pB are the same address. Ranges that overlap only
        // in part do not come out swapped.
        std::memmove(a, b, Step);
        std::memcpy(b, Tmp, Step);
        a += Step;
        b += Step;
        n -= Step;
    }
}

void* q_memset(void* pBuf, s32 Value, size_t n)
{
    if (n)
        std::memset(pBuf, Value & 0xFF, n);
    return pBuf;
}

const void* q_memchr(const void* pBuf, s32 Value, size_t n)
{
    if (!n)
        return nullptr;
    return std::memchr(pBuf, Value & 0xFF, n);
}

s32 q_memcmp(const void* pA, const void* pB, size_t n)
{
    if (!n)
        return 0;
    const int r = std::memcmp(pA, pB, n);
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 to be the same
    // everywhere.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Checksum and numbers

u32 q_chksum(const void* pBuf, s32 n)
{
    const u8* p = static_cast<const u8*>(pBuf);
    u32 v = 0xAAAAAAAAu;
    for (s32 i = 0; i < n; ++i)
    {
        v ^= p[i];
        // The rotation makes the order of bytes count. A single byte 1 turns the start value into
        // 0xAAAAAAAB, then 0x55555557; an empty buffer returns the start value itself.
        v = (v << 1) | (v >> 31);
    }
    return v;
}

// Accumulators wrap like the engine's 32-bit registers; out-of-range numbers
// are outside the contract but must not be undefined behaviour.
s32 q_atoi(const char* pText)
{
    const char* p = qplus_Read(pText);
    while (q_isspace(*p))
        ++p;
    bool bNegative = false;
    if (*p == '-' || *p == '+')
    {
        bNegative = (*p == '-');
        ++p;
    }
    u32 v = 0;
    // Stops at the first character that is not a digit, so "12px" gives 12. Text without a leading
    // number, the NULL substitute included, gives 0.
    while (q_isdigit(*p))
        v = v * 10u + static_cast<u32>(*p++ - '0');
    // Negating in unsigned arithmetic is defined for every value: 42 becomes 0xFFFFFFD6, which is
    // read back as -42.
    if (bNegative)
        v = 0u - v;
    return static_cast<s32>(v);
}

f32 q_atof(const char* pText)
{
    const char* p = qplus_Read(pText);
    while (q_isspace(*p))
        ++p;
    f32 Sign = 1.0f;
    if (*p == '-')
    {
        Sign = -1.0f;
        ++p;
    }
    // The signs are tested one after the other, so "-+5" reads as -5 here, while q_atoi stops at
    // the second sign and gives 0.
    if (*p == '+')
        ++p;

    u32 Int = 0;
    while (q_isdigit(*p))
        Int = Int * 10u + static_cast<u32>(*p++ - '0');
    f32 Value = static_cast<f32>(static_cast<s32>(Int)) * Sign;

    if (*p == '.')
    {
        ++p;
        u32 Frac = 0;
        f32 Divisor = 1.0f;
        while (q_isdigit(*p))
        {
            Frac = Frac * 10u + static_cast<u32>(*p++ - '0');
            Divisor *= 10.0f;
        }
        // Rebuilt from Int, not added to the signed Value: "-2.5" gives (5 / 10 + 2) * -1 = -2.5,
        // while adding 0.5 to -2 would give -1.5.
        Value = (static_cast<f32>(static_cast<s32>(Frac)) / Divisor + static_cast<f32>(static_cast<s32>(Int))) * Sign;
    }

    // 'd' marks an exponent just like 'e'. A marker without digits leaves Exp at 0 and Factor at
    // 1, so the value stays as it is.
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')
    {
        ++p;
        bool bNegExp = false;
        if (*p == '-')
        {
            bNegExp = true;
            ++p;
        }
        if (*p == '+')
            ++p;
        f32 Exp = 0.0f;
        while (q_isdigit(*p))
            Exp = Exp * 10.0f + static_cast<f32>(*p++ - '0');
        f32 Factor = 1.0f;
        // Smaller exponents multiply step by step, so "1e3" builds 10 * 10 * 10. Testing here also
        // bounds that loop to 29 rounds, however long the exponent's digits are.
        if (Exp >= 30.0f)
            Factor = static_cast<f32>(std::pow(10.0, static_cast<f64>(Exp)));
        else
            for (s32 i = 0; i < static_cast<s32>(Exp); ++i)
                Factor *= 10.0f;
        Value = bNegExp ? Value / Factor : Value * Factor;
    }
    return Value;
}

// ---------------------------------------------------------------------------
// Paths

namespace
{
inline bool qplus_IsSep(char c) { return c == '\\' || c == '/'; }

// Copies Len characters of pSrc (at most Q_PATH_SIZE - 1) and terminates.
void qplus_Piece(char* pOut, const char* pSrc, s32 Len)
{
    // A null output means the caller does not want this piece.
    if (!pOut)
        return;
    if (Len > Q_PATH_SIZE - 1)
        Len = Q_PATH_SIZE - 1;
    if (Len < 0)
        Len = 0;
    std::memcpy(pOut, pSrc, static_cast<size_t>(Len));
    pOut[Len] = 0;
}
} // namespace

void q_splitpath(const char* pPath, char* pDrive, char* pDir, char* pName, char* pExt)
{
    if (!pPath)
        pPath = "";
    const char* p = pPath;
    // Whatever single character stands before the colon is taken as the drive. "C:\a\b.txt" splits
    // into "C:", "\a\", "b" and ".txt".
    if (p[0] && p[1] == ':')
    {
        qplus_Piece(pDrive, p, 2);
        p += 2;
    }
    else
    {
        qplus_Piece(pDrive, p, 0);
    }

    const char* pNameStart = p;
    const char* pDot = nullptr;
    for (const char* s = p; *s; ++s)
    {
        if (qplus_IsSep(*s))
            pNameStart = s + 1;
        else if (*s == '.')
            pDot = s;
    }
    qplus_Piece(pDir, p, static_cast<s32>(pNameStart - p));

    const char* pEnd = pNameStart + std::strlen(pNameStart);
    // The scan also records dots in directories, so a dot before the name is refused: "a.b\c" has
    // no extension. The last dot wins, giving "a.tar" and ".gz" for "a.tar.gz", and ".cfg" is all
    // extension.
    if (pDot && pDot >= pNameStart)
    {
        qplus_Piece(pName, pNameStart, static_cast<s32>(pDot - pNameStart));
        qplus_Piece(pExt, pDot, static_cast<s32>(pEnd - pDot));
    }
    else
    {
        qplus_Piece(pName, pNameStart, static_cast<s32>(pEnd - pNameStart));
        qplus_Piece(pExt, pEnd, 0);
    }
}

namespace
{
// Appends to a Q_PATH_SIZE output, dropping what does not fit: the pieces may
// each be 255 characters long, so their sum may not fit.
struct qplus_path_out
{
    char* pOut;
    s32 Len;
    void Put(char c)
    {
        // Holds back the last byte, so Len is at most 255 and the terminator written at the end
        // always fits.
        if (Len < Q_PATH_SIZE - 1)
            pOut[Len++] = c;
    }
    void Put(const char* pText)
    {
        while (*pText)
            Put(*pText++);
    }
};
} // namespace

char* q_makepath(char* pOut, const char* pDrive, const char* pDir, const char* pName, const char* pExt)
{
    qplus_path_out o{pOut, 0};
    if (pDrive && *pDrive)
    {
        // Only the first character is used, so "C" and "C:" give the same result. The pieces must
        // not lie in pOut, which is overwritten while they are read.
        o.Put(*pDrive);
        o.Put(':');
    }
    if (pDir && *pDir)
    {
        o.Put(pDir);
        if (!qplus_IsSep(pDir[std::strlen(pDir) - 1]))
            o.Put('\\');
    }
    if (pName)
        o.Put(pName);
    if (pExt && *pExt)
    {
        if (*pExt != '.')
            o.Put('.');
        o.Put(pExt);
    }
    pOut[o.Len] = 0;
    return pOut + o.Len;
}

namespace
{
// Joins two pieces into a Q_PATH_SIZE buffer, cutting what does not fit (a
// drive plus a 255-character directory would not).
s32 qplus_Join(char* pOut, const char* pA, const char* pB)
{
    const size_t LenA = std::strlen(pA);
    const size_t LenB = std::strlen(pB);
    size_t Len = LenA + LenB;
    if (Len > static_cast<size_t>(Q_PATH_SIZE - 1))
        Len = Q_PATH_SIZE - 1;
    // The first piece has priority: a drive of 2 and a directory of 255 characters are cut to 255,
    // leaving 253 for the directory.
    const size_t CopyA = LenA < Len ? LenA : Len;
    std::memcpy(pOut, pA, CopyA);
    std::memcpy(pOut + CopyA, pB, Len - CopyA);
    pOut[Len] = 0;
    return static_cast<s32>(Len);
}
} // namespace

s32 q_GetPathDir(const char* pPath, char* pOut)
{
    char Drive[Q_PATH_SIZE];
    char Dir[Q_PATH_SIZE];
    // The split finishes in local buffers before pOut is written, so pOut may be the path's own
    // buffer.
    q_splitpath(pPath, Drive, Dir, nullptr, nullptr);
    const s32 Len = qplus_Join(pOut, Drive, Dir);
    // "C:\a\b.txt" joins to "C:\a\", so the text left is "C:\a" and the result is 5. A root such
    // as "C:\" is left as "C:".
    if (Len > 0 && qplus_IsSep(pOut[Len - 1]))
        pOut[Len - 1] = 0;
    return Len;
}

s32 q_GetFileName(const char* pPath, char* pOut)
{
    char Name[Q_PATH_SIZE];
    char Ext[Q_PATH_SIZE];
    q_splitpath(pPath, nullptr, nullptr, Name, Ext);
    return qplus_Join(pOut, Name, Ext);
}

bool q_IsSafeName(const char* pName)
{
    if (!pName || !pName[0])
        return false;
    for (const char* p = pName; *p; p++)
    {
        if (*p == '/' || *p == '\\' || *p == ':')
            return false;
    }
    // These compare the whole name, so "a..b" passes while ".." is refused.
    return q_strcmp(pName, ".") != 0 && q_strcmp(pName, "..") != 0;
}
