// The draw-state list's reader (gldev_ReadDrawStates) over arbitrary bytes,
// as they come and with their checksum made right, so that the records of a
// changed list are read too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static const bool s_bMuted = [] {
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bMuted;
    std::vector<gldev_draw_state> Records;
    gldev_ReadDrawStates(pData, Size, "fuzz", Records);
    if (Size < 8)
        return 0;
    std::vector<uint8_t> Summed(pData, pData + Size);
    const u64 Sum = gldev_DrawStatesChecksum(Summed.data(), Size - 8);
    for (int i = 0; i < 8; i++)
        Summed[Size - 8 + i] = static_cast<uint8_t>(Sum >> (8 * i));
    if (gldev_ReadDrawStates(Summed.data(), Size, "fuzz", Records))
        for (const gldev_draw_state& R : Records)
            (void)gldev_UndrawableReason(R);
    return 0;
}
