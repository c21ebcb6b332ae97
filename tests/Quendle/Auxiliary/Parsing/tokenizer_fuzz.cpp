// Tokenizes the input with the default and the typed-text delimiters, mixing
// in the special readers by the bytes of the input.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/Parsing/tokenizer.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    tokenizer T;
    if (Size > 0 && (pData[0] & 1))
        T.SetDelimiters(":,[]{}()<>");
    if (!T.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    for (int Step = 0; Step < 100000; ++Step)
    {
        s32 Pos = T.GetPos();
        switch (T.GetChar(Pos) % 8)
        {
        case 0: T.ReadString(); break;
        case 1: T.ReadHex(); break;
        case 2: T.ReadFloat(); break;
        case 3: T.IsLineEnd(); T.Read(); break;
        default: T.Read(); break;
        }
        if (T.GetTokenType() == TOKEN_EOF || T.IsEOF())
            break;
        if (T.GetPos() == Pos)
            T.Seek(Pos + 1); // the special readers may take nothing
    }
    T.SkipToToken("x", true);
    return 0;
}
