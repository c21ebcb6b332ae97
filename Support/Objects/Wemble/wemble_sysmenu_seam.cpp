// Stand-in for the inventory's item names until the inventory lands: only
// the items the player's level start gives are known.
#include "Support/Objects/Wemble/Wemble.h"
#include "q_plus.h"

s32 wembleInventory::FindItem(const char* pName) const
{
    static const struct { const char* pName; s32 Item; } s_Known[] = {
        {"Health", 4}, {"Sword Glinder", 51}, {"The Ring", 52}, {"Staff", 53}};
    if (!pName)
        return -1;
    for (const auto& K : s_Known)
        if (q_stricmp(K.pName, pName) == 0)
            return K.Item;
    return -1;
}
