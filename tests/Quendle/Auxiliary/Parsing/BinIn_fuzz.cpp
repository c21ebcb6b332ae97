// Reads the input as a binary field file through bin_in. The file layer's
// hooks serve the input from memory, so no file is written.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_quaternion.h"
#include "q_vector.h"

namespace
{
// Feeds fuzzer bytes to bin_in and calls its getters on the fields it accepts. The hooks share one
// static buffer record, so one file can be open at a time. LLVMFuzzerInitialize installs them
// once; each input then points the record at its bytes, opens it, and walks headers, records and
// fields, requesting each field by its own stored text.
struct binin_fuzz_file
{
    const uint8_t* pData;
    s32 Size;
    s32 Pos;
};
binin_fuzz_file s_FuzzFile;

Q_FILE* binin_FuzzOpen(const char*, const char*)
{
    s_FuzzFile.Pos = 0;
    // The other hooks ignore this handle and use s_FuzzFile directly, so it is never dereferenced
    // as a Q_FILE here.
    return reinterpret_cast<Q_FILE*>(&s_FuzzFile);
}
void binin_FuzzClose(Q_FILE*) {}
s32 binin_FuzzRead(Q_FILE*, void* pBuf, s32 n)
{
    // Left goes negative after a seek past the end: with Size 10 and Pos 14 it is -4, n becomes
    // -4, and the read returns 0 before the copy.
    s32 Left = s_FuzzFile.Size - s_FuzzFile.Pos;
    if (n > Left)
        n = Left;
    if (n <= 0)
        return 0;
    std::memcpy(pBuf, s_FuzzFile.pData + s_FuzzFile.Pos, static_cast<size_t>(n));
    s_FuzzFile.Pos += n;
    return n;
}
s32 binin_FuzzWrite(Q_FILE*, const void*, s32) { return 0; }
s32 binin_FuzzSeek(Q_FILE*, s32 Offset, s32 Origin)
{
    s32 Base = Origin == Q_SEEK_SET ? 0 : Origin == Q_SEEK_CUR ? s_FuzzFile.Pos : s_FuzzFile.Size;
    if (Base + Offset < 0)
        return -1;
    s_FuzzFile.Pos = Base + Offset;
    return 0;
}
s32 binin_FuzzTell(Q_FILE*) { return s_FuzzFile.Pos; }
s32 binin_FuzzFlush(Q_FILE*) { return 0; }
s32 binin_FuzzEof(Q_FILE*) { return s_FuzzFile.Pos >= s_FuzzFile.Size; }
s32 binin_FuzzLength(Q_FILE*) { return s_FuzzFile.Size; }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    q_DebugMsgMute(1);
    q_SetFileHooks(binin_FuzzOpen, binin_FuzzClose, binin_FuzzRead, binin_FuzzWrite, binin_FuzzSeek, binin_FuzzTell,
                   binin_FuzzFlush, binin_FuzzEof, binin_FuzzLength);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    // Set before OpenFile, because the open hook resets only the position.
    s_FuzzFile.pData = pData;
    s_FuzzFile.Size = static_cast<s32>(Size);
    bin_in In;
    if (!In.OpenFile("fuzz.bin"))
        return 0;
    alignas(8) static char Buffers[8][BININ_STRING_SIZE];
    for (int Headers = 0; Headers < 1000 && In.ReadHeader(); ++Headers)
    {
        // The <= asks for one record more than announced, so a header value of 2 gives up to three
        // reads and reaches the empty record that closes a block. The cap bounds the work when the
        // count is huge.
        for (s32 r = 0; r <= In.GetHeaderValue() && r < 1000; ++r)
        {
            if (!In.ReadFields())
                break;
            // A look at what follows keeps the record readable.
            volatile bool bHeader = In.IsAtHeader();
            (void)bHeader;
            for (s32 f = 0; f < In.GetFieldCount(); ++f)
            {
                const char* pText = In.GetFieldText(f);
                // GetField takes one destination per type letter after the colon, so "Mixed:dsf"
                // needs three. Texts with more than eight letters are left out because only eight
                // buffers are passed.
                const char* pColon = std::strchr(pText, ':');
                if (pColon && std::strlen(pColon + 1) <= 8)
                    In.GetField(pText, Buffers[0], Buffers[1], Buffers[2], Buffers[3], Buffers[4], Buffers[5],
                                Buffers[6], Buffers[7]);
                // Three bytes make GetString cut longer strings to two characters and a
                // terminator.
                char Small[3];
                In.GetString(pText, Small, sizeof(Small));
                vector3 V;
                bbox B;
                qcolor C;
                quaternion Q;
                u64 G;
                In.GetVector3(pText, V);
                In.GetBBox(pText, B);
                In.GetColor(pText, C);
                In.GetQuaternion(pText, Q);
                In.GetGuid(pText, G);
            }
        }
    }
    return 0;
}
