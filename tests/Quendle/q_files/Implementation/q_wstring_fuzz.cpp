// Loads arbitrary bytes as a 16-bit text file (marked or falling back to
// 8-bit), as an 8-bit text file and as a byte stream, through in-memory file
// hooks; a 16-bit text must survive a save and a reload unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q_bytestream.h"
#include "q_memfile.h"
#include "q_memory.h"
#include "q_string.h"
#include "q_wstring.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    memfile_hooks Mem;
    Mem.Files["in.txt"].assign(pData, pData + Size);

    qwstring Wide;
    if (Wide.LoadText("in.txt"))
    {
        (void)Wide.Hash(0, Wide.GetLength());
        const qstring Narrow(Wide);
        if (Narrow.GetLength() != Wide.GetLength())
            __builtin_trap();
        if (!Wide.SaveText("out.txt"))
            __builtin_trap();
        qwstring Again;
        if (!Again.LoadText("out.txt") || !(Again == Wide))
            __builtin_trap();
    }

    qstring Text;
    if (Text.LoadText("in.txt") && static_cast<size_t>(Text.GetLength()) != Size)
        __builtin_trap();

    qbytestream Bytes;
    if (Bytes.LoadFile("in.txt") &&
        (static_cast<size_t>(Bytes.GetLength()) != Size || (Size && std::memcmp(Bytes.GetBuffer(), pData, Size) != 0)))
        __builtin_trap();
    return 0;
}
