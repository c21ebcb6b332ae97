// Tokenizes the input with the default and the typed-text delimiters, mixing
// in the special readers by the bytes of the input. After every step the
// token must agree with itself: its length is its text's, a number holds
// what q_atof or q_atoi make of its text (bit for bit), and the line is one
// more than the line feeds passed since the start or the last seek. A token
// read with ReadValue must be the one Read gives from the same position (a
// number's text aside, which it may leave out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/tokenizer.h"
#include "Quendle/Auxiliary/Parsing/tokenizer_inline.h"
#include "q_memory.h"
#include "q_plus.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    return 0;
}

namespace
{
// Line feeds counted from the start or the last seek up to the position.
struct tokenizer_fuzz_lines
{
    s32 Counted = 0;
    s32 Lines = 1;
};

void tokenizer_fuzz_Check(const tokenizer& T, const uint8_t* pData, tokenizer_fuzz_lines& L)
{
    const char* pText = T.GetTokenText();
    if (T.GetTokenLength() != static_cast<s32>(std::strlen(pText)))
        std::abort();
    // (ReadValue may leave a number's text out: an empty text.)
    if (T.GetTokenType() == TOKEN_NUMBER && pText[0] && !(pText[0] == '0' && pText[1] == 'x'))
    {
        if (T.IsTokenFloat())
        {
            const f32 Want = q_atof(pText);
            const f32 Got = T.GetTokenFloat();
            if (std::memcmp(&Want, &Got, 4) != 0)
                std::abort();
        }
        else if (T.GetTokenInt() != q_atoi(pText) || T.GetTokenFloat() != static_cast<f32>(T.GetTokenInt()))
            std::abort();
    }
    for (; L.Counted < T.GetPos() && L.Counted < T.GetSize(); ++L.Counted)
        L.Lines += pData[L.Counted] == '\n';
    if (T.GetLine() != L.Lines)
        std::abort();
}
// A token of ReadValue against the one Read gives from the same position.
void tokenizer_fuzz_SameToken(const tokenizer& T, const tokenizer& R)
{
    const f32 a = T.GetTokenFloat(), b = R.GetTokenFloat();
    const bool bTextLeftOut = T.GetTokenType() == TOKEN_NUMBER && T.GetTokenText()[0] == 0;
    if (T.GetTokenType() != R.GetTokenType() || T.GetPos() != R.GetPos() || T.GetTokenFlags() != R.GetTokenFlags() ||
        T.GetTokenInt() != R.GetTokenInt() || std::memcmp(&a, &b, 4) != 0 || T.IsTokenFloat() != R.IsTokenFloat() ||
        T.GetTokenDelimiter() != R.GetTokenDelimiter() ||
        (!bTextLeftOut && std::strcmp(T.GetTokenText(), R.GetTokenText()) != 0))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    tokenizer T;
    if (Size > 0 && (pData[0] & 1))
        T.SetDelimiters(":,[]{}()<>");
    if (!T.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    tokenizer R;
    R.SetDelimiters(T.GetDelimiters());
    if (!R.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    tokenizer_fuzz_lines Lines;
    for (int Step = 0; Step < 100000; ++Step)
    {
        s32 Pos = T.GetPos();
        switch (T.GetChar(Pos) % 8)
        {
        case 0: T.ReadString(); break;
        case 1: T.ReadHex(); break;
        case 2: T.ReadFloat(); break;
        case 3: T.IsLineEnd(); T.Read(); break;
        case 4:
            R.Seek(Pos);
            R.Read();
            T.ReadValue();
            tokenizer_fuzz_SameToken(T, R);
            break;
        default: T.Read(); break;
        }
        tokenizer_fuzz_Check(T, pData, Lines);
        if (T.GetTokenType() == TOKEN_EOF || T.IsEOF())
            break;
        if (T.GetPos() == Pos)
        {
            T.Seek(Pos + 1); // the special readers may take nothing
            Lines.Counted = Pos + 1;
            Lines.Lines = 1;
        }
    }
    T.SkipToToken("x", true);
    return 0;
}
