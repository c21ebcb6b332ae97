// Fuzz target: the inventory's saved properties. Each input is a list of
// records (kind byte, value word, name length byte, name) applied with
// SetProperty, then every counter must lie in its range and every active
// quest slot must hold -1 or a quest index below 50.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    static wembleInventory* s_pInv = nullptr;
    if (!s_pInv)
        s_pInv = new wembleInventory();
    s_pInv->Reset();
    size_t At = 0;
    while (At + 6 <= Size)
    {
        const u8 Kind = pData[At];
        u32 Word;
        std::memcpy(&Word, pData + At + 1, 4);
        const size_t Len = pData[At + 5];
        At += 6;
        if (At + Len > Size)
            break;
        char Name[256];
        std::memcpy(Name, pData + At, Len);
        Name[Len] = 0;
        At += Len;
        prop_query Q;
        switch (Kind % 4)
        {
        case 0: Q.SetInt(static_cast<s32>(Word)); break;
        case 1: {
            f32 F;
            std::memcpy(&F, &Word, 4);
            Q.SetFloat(F);
            break;
        }
        case 2: Q.SetBool(Word & 1); break;
        default: Q.SetString("x"); break;
        }
        s_pInv->SetProperty(Name, Q);
        prop_query Out;
        s_pInv->GetProperty(Name, Out);
    }
    for (s32 i = 0; i < WEMBLE_ITEM_COUNT; i++)
    {
        const f32 v = s_pInv->GetItemCount(i);
        if (!(v >= s_pInv->GetItemMin(i) && v <= s_pInv->GetItemMax(i)))
            __builtin_trap();
    }
    for (s32 i = 0; i < WEMBLE_QUEST_SLOTS; i++)
    {
        const s32 v = s_pInv->GetActiveQuestSlot(i);
        if (v != -1 && (v < 0 || (v & ~WEMBLE_QUEST_REQUIRED) >= WEMBLE_QUEST_SLOTS))
            __builtin_trap();
        s_pInv->GetActiveQuestName(i);
    }
    return 0;
}
