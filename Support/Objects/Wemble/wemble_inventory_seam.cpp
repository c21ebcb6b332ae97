// Stand-in for the player's inventory until the player character lands: a
// table of counters with no ranges.
#include "Support/Objects/Wemble/Wemble.h"

wembleInventory g_WembleInventory;

f32 wembleInventory::GetItemCount(s32 Item) const
{
    if (Item < 0 || Item >= static_cast<s32>(sizeof(m_Counts) / sizeof(m_Counts[0])))
        return 0.0f;
    return m_Counts[Item];
}

void wembleInventory::SetItemCount(s32 Item, f32 Count)
{
    if (Item >= 0 && Item < static_cast<s32>(sizeof(m_Counts) / sizeof(m_Counts[0])))
        m_Counts[Item] = Count;
}
