// Fuzz target: one input read as a credits table by the game's string-table
// reader, then checked for its line-number keys as the credits and the data
// tool check it; a table reported whole answers every line's lookup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "q_debug.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    static bool s_bStarted = [] {
        q_Init();
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bStarted;
    string_table Table;
    if (!Table.LoadMemory("credits", pData, static_cast<s32>(Size)))
        return 0;
    s32 Problems = 0;
    const bool bWhole = credits_CheckTable(Table, [](void* p, const char*) { ++*static_cast<s32*>(p); }, &Problems);
    if (bWhole != (Problems == 0))
        std::abort();
    if (bWhole)
        for (s32 Line = 0; Line < Table.GetCount(); Line++)
            if (Table.FindText(std::to_string(Line).c_str()) == nullptr)
                std::abort(); // a whole table has every line
    return 0;
}
