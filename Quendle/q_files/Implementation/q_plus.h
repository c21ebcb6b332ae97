// The base library's character, string, memory and path routines. Reading
// routines take a NULL text as "(NULL)"; case and character classes come from
// the library's own ASCII tables, never the locale. Any thread; no state.
#pragma once

#include "q_types.h"

// Character-class flags of q_CharClass.
enum
{
    Q_CHAR_BLANK = 1,
    Q_CHAR_DIGIT = 2,
    Q_CHAR_ALPHA = 4,
    Q_CHAR_XDIGIT = 8,
    Q_CHAR_UPPER = 16,
    Q_CHAR_LOWER = 32,
};

extern const u8 (&q_UpperCase)[256];
extern const u8 (&q_LowerCase)[256];
extern const u8 (&q_CharClass)[256];

inline s32 q_toupper(s32 c) { return q_UpperCase[static_cast<u8>(c)]; }
inline s32 q_tolower(s32 c) { return q_LowerCase[static_cast<u8>(c)]; }
inline bool q_isspace(s32 c) { return (q_CharClass[static_cast<u8>(c)] & Q_CHAR_BLANK) != 0; }
inline bool q_isdigit(s32 c) { return (q_CharClass[static_cast<u8>(c)] & Q_CHAR_DIGIT) != 0; }
inline bool q_isalpha(s32 c) { return (q_CharClass[static_cast<u8>(c)] & Q_CHAR_ALPHA) != 0; }
inline bool q_isxdigit(s32 c) { return (q_CharClass[static_cast<u8>(c)] & Q_CHAR_XDIGIT) != 0; }
inline bool q_isupper(s32 c) { return (q_CharClass[static_cast<u8>(c)] & Q_CHAR_UPPER) != 0; }
inline bool q_islower(s32 c) { return (q_CharClass[static_cast<u8>(c)] & Q_CHAR_LOWER) != 0; }

// 8-bit strings. Characters compare as signed 8-bit values.
s32 q_strlen(const char* pText);
char* q_strcpy(char* pDst, const char* pSrc);
// A q_malloc'ed copy, or NULL when the allocation fails.
char* q_strdup(const char* pText);
// Copies at most n characters and zero-fills the rest of the n bytes; a source
// of n or more characters leaves the destination unterminated.
char* q_strncpy(char* pDst, const char* pSrc, s32 n);
char* q_strcat(char* pDst, const char* pSrc);
// Appends at most n characters and always terminates.
char* q_strncat(char* pDst, const char* pSrc, s32 n);
// The same text (a property name asked with the literal it was listed
// with) and texts that differ in their first character (most name tests in
// property chains) are told apart inline; the rest goes to q_StrcmpTail and
// q_StrncmpTail, which give the full answer.
s32 q_StrcmpTail(const char* pA, const char* pB);
s32 q_StrncmpTail(const char* pA, const char* pB, s32 n);
inline s32 q_strcmp(const char* pA, const char* pB)
{
    if (pA == pB)
        return 0;
    if (pA && pB && *pA != *pB)
        return static_cast<signed char>(*pA) - static_cast<signed char>(*pB);
    return q_StrcmpTail(pA, pB);
}
inline s32 q_strncmp(const char* pA, const char* pB, s32 n)
{
    if (pA == pB)
        return 0;
    if (n > 0 && pA && pB && *pA != *pB)
        return static_cast<signed char>(*pA) - static_cast<signed char>(*pB);
    return q_StrncmpTail(pA, pB, n);
}
s32 q_stricmp(const char* pA, const char* pB);
const char* q_strstr(const char* pText, const char* pSearch);
const char* q_stristr(const char* pText, const char* pSearch);
const char* q_strchr(const char* pText, s32 c);
const char* q_strrchr(const char* pText, s32 c);
inline char* q_strstr(char* pText, const char* pSearch) { return const_cast<char*>(q_strstr(static_cast<const char*>(pText), pSearch)); }
inline char* q_stristr(char* pText, const char* pSearch) { return const_cast<char*>(q_stristr(static_cast<const char*>(pText), pSearch)); }
inline char* q_strchr(char* pText, s32 c) { return const_cast<char*>(q_strchr(static_cast<const char*>(pText), c)); }
inline char* q_strrchr(char* pText, s32 c) { return const_cast<char*>(q_strrchr(static_cast<const char*>(pText), c)); }
char* q_strtoupper(char* pText);
char* q_strtolower(char* pText);

// 16-bit strings (UTF-16 code units, compared unsigned).
s32 q_wstrlen(const qwchar* pText);
qwchar* q_wstrcpy(qwchar* pDst, const qwchar* pSrc);
// A q_malloc'ed copy (2 x length + 2 bytes), or NULL when the allocation fails.
qwchar* q_wstrdup(const qwchar* pText);
qwchar* q_wstrncpy(qwchar* pDst, const qwchar* pSrc, s32 n);
qwchar* q_wstrcat(qwchar* pDst, const qwchar* pSrc);
qwchar* q_wstrncat(qwchar* pDst, const qwchar* pSrc, s32 n);
s32 q_wstrcmp(const qwchar* pA, const qwchar* pB);
s32 q_wstrncmp(const qwchar* pA, const qwchar* pB, s32 n);
// Characters below 256 compare through the upper-case table.
s32 q_wstricmp(const qwchar* pA, const qwchar* pB);
const qwchar* q_wstrstr(const qwchar* pText, const qwchar* pSearch);
const qwchar* q_wstrchr(const qwchar* pText, s32 c);
const qwchar* q_wstrrchr(const qwchar* pText, s32 c);
inline qwchar* q_wstrstr(qwchar* pText, const qwchar* pSearch) { return const_cast<qwchar*>(q_wstrstr(static_cast<const qwchar*>(pText), pSearch)); }
inline qwchar* q_wstrchr(qwchar* pText, s32 c) { return const_cast<qwchar*>(q_wstrchr(static_cast<const qwchar*>(pText), c)); }
inline qwchar* q_wstrrchr(qwchar* pText, s32 c) { return const_cast<qwchar*>(q_wstrrchr(static_cast<const qwchar*>(pText), c)); }

// Memory. q_memcpy is overlap-safe like q_memmove.
void* q_memmove(void* pDst, const void* pSrc, size_t n);
void* q_memcpy(void* pDst, const void* pSrc, size_t n);
void q_memswap(void* pA, void* pB, size_t n);
void* q_memset(void* pBuf, s32 Value, size_t n);
const void* q_memchr(const void* pBuf, s32 Value, size_t n);
inline void* q_memchr(void* pBuf, s32 Value, size_t n) { return const_cast<void*>(q_memchr(static_cast<const void*>(pBuf), Value, n)); }
// -1, 0 or 1 by the first differing byte, compared unsigned.
s32 q_memcmp(const void* pA, const void* pB, size_t n);

// Checksum: from 0xAAAAAAAA, each byte XORed in and the value rotated left by one.
u32 q_chksum(const void* pBuf, s32 n);
s32 q_atoi(const char* pText);
f32 q_atof(const char* pText);

// Paths: '\\' and '/' both separate; built paths use '\\'. Every piece and
// every output buffer below holds Q_PATH_SIZE bytes.
constexpr s32 Q_PATH_SIZE = 256;
void q_splitpath(const char* pPath, char* pDrive, char* pDir, char* pName, char* pExt);
// True when a name from data, a save or a settings file can stand as one
// folder or file name below a root: not empty, no '/', '\\' or ':', and not
// "." or "..". Names that fail are refused before they reach a path.
bool q_IsSafeName(const char* pName);
// Returns the output's terminating zero; text past 255 characters is dropped.
char* q_makepath(char* pOut, const char* pDrive, const char* pDir, const char* pName, const char* pExt);
// Drive and directory without one trailing separator; returns the length
// before that separator was removed.
s32 q_GetPathDir(const char* pPath, char* pOut);
// Name and extension; returns the length.
s32 q_GetFileName(const char* pPath, char* pOut);
