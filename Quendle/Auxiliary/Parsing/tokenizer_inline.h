// The tokenizer's reading of a token that lies whole in the bytes held in
// memory: shared by the tokenizer and the readers built on it that read
// token after token (not a public header).
#pragma once

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Quendle/Auxiliary/Parsing/parsing_local.h"
#include "Quendle/Auxiliary/Parsing/tokenizer.h"

// q_atof's divisor after n digits behind the point: 1 multiplied n times by
// 10 in single precision (exact up to 10^10, rounded from there on as the
// repeated products are; from 39 digits on the product overflows to
// infinity and stays there).
inline constexpr s32 TOKENIZER_TENS = 39;
struct tokenizer_tens
{
    f32 Power[TOKENIZER_TENS + 1];
    constexpr tokenizer_tens() : Power()
    {
        f32 x = 1.0f;
        for (s32 n = 0; n < TOKENIZER_TENS; ++n)
        {
            Power[n] = x;
            if (n + 1 < TOKENIZER_TENS)
                x *= 10.0f;
        }
        Power[TOKENIZER_TENS] = std::numeric_limits<f32>::infinity();
    }
};
inline constexpr tokenizer_tens tokenizer_Tens;

// The number of bits set in a mask of line feeds (mostly none or one).
inline s32 tokenizer_CountBits(u32 Mask)
{
    s32 n = 0;
    for (; Mask; Mask &= Mask - 1)
        n++;
    return n;
}

// The first byte from p on that is not a blank (pEnd when there is none),
// adding the line feeds passed over to Lines.
inline const u8* tokenizer_SkipBlankRun(const u8* p, const u8* pEnd, s32& Lines)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: a blank is a byte of at most 32 read as a
    // signed number, so the others are those that compare greater.
    const __m128i Space = _mm_set1_epi8(32);
    const __m128i Feed = _mm_set1_epi8('\n');
    while (pEnd - p >= 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const u32 Other = static_cast<u32>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, Space)));
        u32 Feeds = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, Feed)));
        if (Other)
        {
            const s32 n = __builtin_ctz(Other);
            Feeds &= (1u << n) - 1u;
            if (Feeds)
                Lines += tokenizer_CountBits(Feeds);
            return p + n;
        }
        if (Feeds)
            Lines += tokenizer_CountBits(Feeds);
        p += 16;
    }
#endif
    while (p < pEnd && static_cast<s8>(*p) <= 32)
        Lines += *p++ == '\n';
    return p;
}

// The first double quote from p on, or nullptr when none comes before pEnd
// or a zero byte comes before it (the text would end early there); the line
// feeds before the quote are added to Lines.
inline const u8* tokenizer_FindQuote(const u8* p, const u8* pEnd, s32& Lines)
{
    s32 n = 0;
#if defined(__SSE2__)
    const __m128i Quote = _mm_set1_epi8('"');
    const __m128i Feed = _mm_set1_epi8('\n');
    const __m128i Zero = _mm_setzero_si128();
    while (pEnd - p >= 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const u32 Quotes = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, Quote)));
        const u32 Zeros = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, Zero)));
        u32 Feeds = static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, Feed)));
        if (Quotes)
        {
            const u32 Before = (1u << __builtin_ctz(Quotes)) - 1u;
            if (Zeros & Before)
                return nullptr;
            Feeds &= Before;
            if (Feeds)
                n += tokenizer_CountBits(Feeds);
            Lines += n;
            return p + __builtin_ctz(Quotes);
        }
        if (Zeros)
            return nullptr;
        if (Feeds)
            n += tokenizer_CountBits(Feeds);
        p += 16;
    }
#endif
    for (; p < pEnd; ++p)
    {
        if (*p == '"')
        {
            Lines += n;
            return p;
        }
        if (*p == 0)
            return nullptr;
        n += *p == '\n';
    }
    return nullptr;
}

// Powers of ten below 2^32, for runs of up to eight digits.
inline constexpr u32 tokenizer_Scale[9] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u};

// The run of decimal digits from p (up to pEnd) taken into Value, each as
// Value * 10 + digit in 32 bits (wrapping as q_atoi and q_atof do); returns
// the first byte after the run. Eight bytes at a time where that many are
// held: the digits among them are found and converted together, which gives
// the same 32-bit result as taking them one by one (the products wrap alike).
inline const u8* tokenizer_Digits(const u8* p, const u8* pEnd, u32& Value)
{
    u32 v = Value;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (pEnd - p >= 8)
    {
        u64 w;
        std::memcpy(&w, p, 8);
        // Digits become bytes 0 to 9; a byte that does not gets its top bit
        // set in NotDigit (no carries cross the bytes).
        const u64 x = w ^ 0x3030303030303030ull;
        const u64 NotDigit = (((x & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | x) & 0x8080808080808080ull;
        const s32 n = NotDigit ? __builtin_ctzll(NotDigit) >> 3 : 8;
        if (n == 0)
            break;
        // The n digits to the top of the word (zeros before them), then
        // pairs, fours and eights of digits combined.
        u64 d = x << (8 * (8 - n));
        d = d * 10 + (d >> 8);
        d = (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
        v = v * tokenizer_Scale[n] + static_cast<u32>(d);
        p += n;
        if (n < 8)
        {
            Value = v;
            return p;
        }
    }
#endif
    for (; p < pEnd && static_cast<u32>(*p - '0') < 10u; ++p)
        v = v * 10u + static_cast<u32>(*p - '0');
    Value = v;
    return p;
}

#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The value of n digits (1 to 8) at p, with 8 bytes readable there.
PARSE_INLINE u32 tokenizer_EightDigits(const u8* p, s32 n)
{
    u64 w;
    std::memcpy(&w, p, 8);
    u64 d = (w ^ 0x3030303030303030ull) << (8 * (8 - n));
    d = d * 10 + (d >> 8);
    d = (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return static_cast<u32>(d);
}

// The usual short number from p, whose sign (if any) ends at q: at most
// eight digits, then a point and at most eight more or none, ending within
// its first 16 bytes, with 24 bytes held from p. Its digits' values (as
// tokenizer_Digits gives them) and the end of the number; nullptr, with
// nothing set, for any other number. The digits of all 16 bytes are found
// at once.
PARSE_INLINE const u8* tokenizer_ShortNumber(const u8* p, const u8* q, const u8* pEnd, u32& Int, u32& Frac,
                                             s32& nFrac, bool& bFloat)
{
    if (pEnd - p < 24)
        return nullptr;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A digit less '0' is 0 to 9: below 10 unsigned, below -118 once the top
    // bit is flipped for a signed compare.
    const __m128i Flipped = _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(static_cast<char>(0x80)));
    const u32 Digits = static_cast<u32>(_mm_movemask_epi8(_mm_cmplt_epi8(Flipped, _mm_set1_epi8(-118))));
    // Bit 16 stands for the bytes beyond the 16 looked at.
    const u32 NotDigit = (~Digits & 0xFFFFu) | 0x10000u;
    const s32 s = static_cast<s32>(q - p);
    const s32 nInt = static_cast<s32>(__builtin_ctz(NotDigit >> s));
    if (nInt > 8)
        return nullptr;
    const s32 IntEnd = s + nInt;
    if (p[IntEnd] != '.')
    {
        Int = nInt ? tokenizer_EightDigits(q, nInt) : 0u;
        Frac = 0;
        nFrac = 0;
        bFloat = false;
        return p + IntEnd;
    }
    const s32 FracFirst = IntEnd + 1;
    const s32 n = static_cast<s32>(__builtin_ctz(NotDigit >> FracFirst));
    if (n > 8 || FracFirst + n >= 16)
        return nullptr;
    Int = nInt ? tokenizer_EightDigits(q, nInt) : 0u;
    Frac = n ? tokenizer_EightDigits(p + FracFirst, n) : 0u;
    nFrac = n;
    bFloat = true;
    return p + FracFirst + n;
}
#endif

// Copies a token's Len characters from p, with the bytes held up to pEnd, to
// the token text and ends it. Short texts go in two 16-byte moves where the
// bytes held allow (the token text has room for them: Len + 32 < its size).
inline void tokenizer_CopyText(char* pText, const u8* p, const u8* pEnd, s32 Len)
{
#if defined(__SSE2__)
    if (Len <= 32 && pEnd - p >= 32)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pText), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pText + 16), b);
        pText[Len] = 0;
        return;
    }
#endif
    std::memcpy(pText, p, static_cast<size_t>(Len));
    pText[Len] = 0;
}

// The bytes from Index on that lie in memory, and the index after the last
// of them (Index itself when none): the window follows Index as GetChar's
// does, so scanning a run through it loads the same windows in the same
// order as byte-by-byte reads would. The bytes of the data or the window
// held now are found at once (SpanLoad does the rest).
PARSE_INLINE const u8* tokenizer::Span(s32 Index, s32& End)
{
    if (__builtin_expect(Index >= m_HeldFirst && Index < m_HeldEnd, 1))
    {
        End = m_HeldEnd;
        return m_pBuffer + (Index - m_HeldFirst);
    }
    return SpanLoad(Index, End);
}

// The current token as one delimiter character.
PARSE_INLINE void tokenizer::SetDelimiterToken(u8 c)
{
    m_Type = TOKEN_DELIMITER;
    m_Delimiter = static_cast<char>(c);
    m_Text[0] = static_cast<char>(c);
    m_Text[1] = 0;
    m_TextLen = 1;
    m_Pos++;
}

// A number of the usual form, a sign or none, digits, and a point with more
// digits or none, lying whole before pEnd (p holds its first character, a
// digit or a sign; pClass is the tokenizer's class table): its end, and its
// value as the general reader gives it (computed as q_atof or q_atoi
// computes it from the text). Nullptr, with nothing set, for any other form
// (an exponent, a second point or sign, a number that might go on past the
// bytes held, one longer than the token text, or one of more than nine
// digits before its point, whose integer value might not fit 32 bits); the
// general reader then reads it.
PARSE_INLINE const u8* tokenizer_UsualNumber(const u8* p, const u8* pEnd, const u8* pClass, f32& Float, s32& Int,
                                             bool& bFloatOut)
{
    // p holds a digit or a sign (the signs come before '0').
    const bool bMinus = *p == '-';
    const u8* q = p + (*p < '0');
    u32 Whole = 0;
    bool bFloat = false;
    u32 Frac = 0;
    f32 Divisor = 1.0f;
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    s32 nFrac;
    if (const u8* pShortEnd = tokenizer_ShortNumber(p, q, pEnd, Whole, Frac, nFrac, bFloat))
    {
        q = pShortEnd;
        Divisor = tokenizer_Tens.Power[nFrac];
    }
    else
#endif
    {
        const u8* pWhole = q;
        q = tokenizer_Digits(q, pEnd, Whole);
        if (q - pWhole > 9)
            return nullptr;
        if (q < pEnd && *q == '.')
        {
            bFloat = true;
            const u8* pDigits = ++q;
            q = tokenizer_Digits(q, pEnd, Frac);
            const s64 nDigits = q - pDigits;
            Divisor = tokenizer_Tens.Power[nDigits < TOKENIZER_TENS ? nDigits : TOKENIZER_TENS];
        }
    }
    // The number ends at a character of no number class, before the end of
    // the bytes held.
    if (q >= pEnd || pClass[*q] != 0 || q - p > TOKENIZER_MAX_TOKEN)
        return nullptr;
    bFloatOut = bFloat;
    if (bFloat)
    {
        // q_atof's arithmetic, step for step (its product with the sign,
        // 1 or -1, is the value or its negation, exactly).
        const f32 Value = static_cast<f32>(static_cast<s32>(Frac)) / Divisor + static_cast<f32>(static_cast<s32>(Whole));
        Float = bMinus ? -Value : Value;
        Int = parse_TruncToS32(Float);
    }
    else
    {
        // q_atoi's.
        Int = static_cast<s32>(bMinus ? 0u - Whole : Whole);
        Float = static_cast<f32>(Int);
    }
    return q;
}

// The usual number from p (see tokenizer_UsualNumber) as the current token,
// with its text where bText asks for it (an empty text otherwise). False,
// with nothing changed, for any other form.
template <bool bText>
PARSE_INLINE bool tokenizer::ReadNumberInMemory(const u8* p, const u8* pEnd)
{
    f32 Float;
    s32 Int;
    bool bFloat;
    const u8* q = tokenizer_UsualNumber(p, pEnd, m_Class, Float, Int, bFloat);
    if (!q)
        return false;
    const s32 Len = static_cast<s32>(q - p);
    // The position first: the text's stores below could be taken to change
    // it, and it would be read again after them.
    m_Pos += Len;
    if (bText)
    {
        tokenizer_CopyText(m_Text, p, pEnd, Len);
        m_TextLen = Len;
    }
    else
    {
        m_Text[0] = 0;
        m_TextLen = 0;
    }
    m_bFloat = bFloat;
    m_Float = Float;
    m_Int = Int;
    m_Type = TOKEN_NUMBER;
    m_Delimiter = ' ';
    m_Flags = 0;
    return true;
}

// A token of text (a word or a string) as the current token: every other
// part of the token as ClearToken leaves it.
PARSE_INLINE void tokenizer::SetTextToken(s32 Type, const u8* p, const u8* pEnd, s32 Len)
{
    tokenizer_CopyText(m_Text, p, pEnd, Len);
    m_TextLen = Len;
    m_Type = Type;
    m_Delimiter = ' ';
    m_Float = 0.0f;
    m_Int = 0;
    m_bFloat = false;
    m_Flags = 0;
}

// Read's usual case: the token lies whole in the bytes held in memory at
// once (the data, or the window) and is a delimiter, a word, a quoted string
// or a number of the usual form; it becomes the current token whole, as the
// general reader would make it (a number's text only where bNumberText asks
// for it). The blanks before it are passed over in any case (as SkipBlanks
// passes them). False, leaving the token as it was to the general reader,
// for a comment, a '/' or a hexadecimal number, a token that might go on
// past the bytes held, one longer than the token text, or a string holding
// a zero byte.
template <bool bNumberText>
PARSE_INLINE bool tokenizer::ReadInMemory()
{
    // Span, with the end of the bytes held as a pointer.
    const s32 Pos = m_Pos;
    const u8* pFirst;
    const u8* pEnd;
    if (__builtin_expect(Pos >= m_HeldFirst && Pos < m_HeldEnd, 1))
    {
        pFirst = m_pBuffer + (Pos - m_HeldFirst);
        pEnd = m_pBuffer + (m_HeldEnd - m_HeldFirst);
    }
    else
    {
        s32 End;
        pFirst = SpanLoad(Pos, End);
        if (!pFirst)
            return false;
        pEnd = pFirst + (End - Pos);
    }
    s32 Lines = 0;
    const u8* p = tokenizer_SkipBlankRun(pFirst, pEnd, Lines);
    m_Line += Lines;
    m_Pos += static_cast<s32>(p - pFirst);
    // Two bytes at least: "0x" and a comment are told by the second.
    if (pEnd - p < 2)
        return false;
    const u8 c = *p;
    // The first number class is the digits and the signs.
    if (m_Class[c] == 1)
    {
        if (c == '0' && p[1] == 'x')
            return false;
        return ReadNumberInMemory<bNumberText>(p, pEnd);
    }
    if (c == '"')
    {
        s32 Feeds = 0;
        const u8* pClose = tokenizer_FindQuote(p + 1, pEnd, Feeds);
        if (!pClose)
            return false;
        const s32 Len = static_cast<s32>(pClose - p) - 1;
        if (Len > TOKENIZER_MAX_TOKEN)
            return false;
        m_Line += Feeds;
        m_Pos += Len + 2;
        SetTextToken(TOKEN_STRING, p + 1, pEnd, Len);
        return true;
    }
    if (m_IsDelimiter[c])
    {
        SetDelimiterToken(c);
        m_Float = 0.0f;
        m_Int = 0;
        m_bFloat = false;
        m_Flags = 0;
        return true;
    }
    if (c == '/')
        return false;
    const u8* q = p + 1;
    while (q < pEnd && !IsBlank(*q) && !m_IsDelimiter[*q])
        ++q;
    const s32 Len = static_cast<s32>(q - p);
    if (q == pEnd || Len > TOKENIZER_MAX_TOKEN)
        return false;
    m_Pos += Len;
    SetTextToken(TOKEN_WORD, p, pEnd, Len);
    return true;
}

PARSE_INLINE const u8* tokenizer::HeldBytes(const u8*& pEnd) const
{
    if (__builtin_expect(m_Pos >= m_HeldFirst && m_Pos < m_HeldEnd, 1))
    {
        pEnd = m_pBuffer + (m_HeldEnd - m_HeldFirst);
        return m_pBuffer + (m_Pos - m_HeldFirst);
    }
    return nullptr;
}

PARSE_INLINE void tokenizer::TakeHeld(s32 Bytes, s32 Lines)
{
    m_Pos += Bytes;
    m_Line += Lines;
    m_Type = TOKEN_NONE;
    m_Text[0] = 0;
    m_TextLen = 0;
}

// Read() of one token, for readers that take a number's value only.
PARSE_INLINE s32 tokenizer::ReadValue()
{
    if (__builtin_expect(!ReadInMemory<false>(), 0))
        ReadGeneral();
    return m_Type;
}
