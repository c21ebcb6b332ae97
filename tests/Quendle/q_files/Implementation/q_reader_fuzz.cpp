// Drives the bounded reader with arbitrary bytes: a script of operations read
// from the input itself.
#include <cstddef>
#include <cstdint>

#include "q_debug.h"
#include "q_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    qreader Ops(pData, Size);
    static const bool s_bMuted = [] {
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bMuted;
    qreader r(pData, Size);
    while (Ops.Remaining() && !Ops.Failed())
    {
        switch (Ops.ReadU8() % 6)
        {
        case 0: r.ReadU32(); break;
        case 1: r.ReadF32("value"); break;
        case 2: r.Seek(Ops.ReadU16()); break;
        case 3: r = r.Sub(Ops.ReadU8()); break;
        case 4: (void)r.StringAt(Ops.ReadU16(), Ops.ReadU8()); break;
        default: r.Skip(Ops.ReadU8()); break;
        }
    }
    return 0;
}
