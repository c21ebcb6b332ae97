// Fuzz target: the threat table file ("AI\NPCThreatTable.info", typed text
// with a "CreatureThreatValues" section) through the music logic's reader.
#include <cstddef>
#include <cstdint>

#include "Support/World/MusicLogic/MusicLogic.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    static bool s_bMuted = [] {
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bMuted;
    MusicLogic::LoadThreatTableFromMemory(pData, static_cast<s32>(Size));
    return 0;
}
