// Stand-in for the inventory's and control map's level-cycle calls: the
// inventory clears its counters as the player would, the quest tables are
// unloaded by name, and the control map binds nothing.
#include "Support/Objects/Wemble/Wemble.h"
#include "Support/StringMgr/StringMgr.h"

control_map g_ControlMap;

// Items that survive a level change: health, abilities, keys and the like.
static bool wemble_KeepsItem(s32 Item)
{
    static const s32 s_Kept[] = {1, 2, 3, 4, 6, 7, 8, 15, 21, 22, 23, 26, 57, 58};
    for (s32 K : s_Kept)
        if (Item == K)
            return true;
    return (Item >= 29 && Item <= 46) || (Item >= 48 && Item <= 53) || (Item >= 162 && Item <= 197);
}

void wembleInventory::Reset()
{
    for (f32& Count : m_Counts)
        Count = 0.0f;
}

void wembleInventory::ClearLevelItems()
{
    s32 Count = static_cast<s32>(sizeof(m_Counts) / sizeof(m_Counts[0]));
    for (s32 i = 0; i < Count; i++)
        if (!wemble_KeepsItem(i))
            m_Counts[i] = 0.0f;
}

void wembleInventory::InitQuestData() {}

void wembleInventory::UnloadQuestData()
{
    g_StringMgr.UnloadTable("QuestNames");
    g_StringMgr.UnloadTable("QuestDesc");
}

void control_map::Load() {}

s32 control_map::GetInput(s32, s32) const
{
    return 0; // INPUT_UNDEFINED: never pressed
}
