// Drives a bit stream attached to a copy of the input, and an owned one that
// grows, with a script of operations read from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_reader.h"
#include "q_vector.h"

// An owned stream grows by 1 to 64 bytes at a time here, so one input frees
// hundreds of blocks of every size up to a few KB. The address sanitizer
// holds freed blocks back (256 MB by default) and keeps each size class at
// its highest use, so a long run's memory crept past 1 GB with a live heap
// of a few MB. A small hold still catches a use of a block freed by the
// same input, and idle memory goes back to the system.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16:allocator_release_to_os_interval_ms=1000";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    q_DebugMsgMute(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    std::vector<u8> Copy(pData, pData + Size);
    bitstream Attached;
    Attached.Init(Copy.data(), static_cast<s32>(Copy.size()));
    bitstream Owned;
    Owned.SetMaxGrowSize(1 + (Size % 64));
    qreader Ops(pData, Size);
    char Text[300];
    qwchar Wide[300];
    u8 Bits[64];
    vector3 V;
    radian3 R;
    for (int Step = 0; Step < 2000 && Ops.Remaining() && !Ops.Failed(); ++Step)
    {
        u8 Op = Ops.ReadU8();
        bitstream& Bs = (Op & 0x80) ? Owned : Attached;
        s32 n = Ops.ReadU8() % 40;
        switch (Op % 16)
        {
        case 0: Bs.ReadU32(n); break;
        case 1: Bs.WriteU32(Ops.ReadU32(), n); break;
        case 2: Bs.ReadS32(n); break;
        case 3: Bs.SetCursor(static_cast<s32>(Ops.ReadU16()) - 100); break;
        case 4: Bs.ReadString(Text, 1 + n); break;
        case 5:
            std::memset(Text, 'a' + n % 26, sizeof(Text));
            Text[(n * 7) % 300] = 0;
            Bs.WriteString(Text);
            break;
        case 6: Bs.ReadBits(Bits, n * 12 % 512); break;
        case 7: Bs.WriteBits(Bits, n * 12 % 512); break;
        case 8: Bs.ReadVariableLenF32("value"); Bs.ReadVariableLenS32(); break;
        case 9: Bs.WriteVariableLenF32(static_cast<f32>(Ops.ReadS32()) / 7.0f); break;
        case 10: Bs.ReadRangedF32(n, -1.0f, 1.0f); Bs.ReadU64(n * 2); break;
        case 11: Bs.ReadWString(Wide, 1 + n * 7); break;
        case 12: Bs.ReadUnitVector(V, n); Bs.ReadRangedRadian3(R, n); break;
        case 13: Bs.AlignCursor(n % 6); Bs.ReadFlag(); break;
        case 14: Bs.ReadRangedS32(-n * 1000, static_cast<s32>(Ops.ReadU32())); break;
        default: Bs.WriteRangedF32(1.0f, n, 0.0f, 2.0f); Bs.WriteFlag(n & 1); break;
        }
    }
    return 0;
}
