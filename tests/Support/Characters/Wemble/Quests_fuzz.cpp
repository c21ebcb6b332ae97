// Fuzz target: quest id files (typed text) through the quest-id reader.
#include <cstddef>
#include <cstdint>

#include "Support/Characters/Wemble/Inventory.h"
#include "q_debug.h"

// Feeds raw fuzz bytes to ReadQuestIds and traps when the list or an id in it exceeds its limit,
// so a broken limit shows up as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    // 1 << 18 is 262144 bytes, so the cast to s32 below cannot overflow.
    if (Size > (1u << 18))
        return 0;
    qarray<qstring> List;
    wembleInventory::ReadQuestIds(pData, static_cast<s32>(Size), "fuzz", List);
    if (List.GetCount() > WEMBLE_QUEST_SLOTS)
        __builtin_trap();
    for (s32 i = 0; i < List.GetCount(); i++)
        if (List[i].GetLength() > WEMBLE_QUEST_ID_MAX)
            __builtin_trap();
    return 0;
}
