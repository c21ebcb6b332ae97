// Fuzz target: string table images through the reader and every lookup.
#include <cstddef>
#include <cstdint>

#include "Support/Base/StringMgr/StringMgr.h"
#include "q_debug.h"
#include "q_plus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    // The cap of 1 MiB also keeps the cast of Size to s32 below free of overflow.
    if (Size > (1u << 20))
        return 0;
    string_table Table;
    if (!Table.LoadMemory("fuzz", pData, static_cast<s32>(Size)))
        return 0;
    char Key[STRING_KEY_MAX + 1];
    for (s32 i = 0; i < Table.GetCount(); i++)
    {
        // Measuring both texts reads them up to their terminators, and the volatile result keeps
        // the compiler from dropping those reads.
        volatile s32 Length = q_wstrlen(Table.GetTextByIndex(i)) + q_wstrlen(Table.GetAltTextByIndex(i));
        (void)Length;
        // Look every key up again, narrowed to ASCII.
        const qwchar* pKey = Table.GetKeyByIndex(i);
        s32 n = 0;
        // A unit whose low seven bits are zero, such as 0x0100, becomes '?', as a zero would end
        // the narrowed key early.
        for (; pKey[n] && n < STRING_KEY_MAX; n++)
            Key[n] = static_cast<char>(pKey[n] & 0x7F ? pKey[n] & 0x7F : '?');
        Key[n] = 0;
        Table.FindText(Key);
        Table.FindPlatformText(Key);
        Table.FindAltText(Key);
        Table.FindIndex(Key);
    }
    Table.FindText("IDS_DONE");
    Table.GetTextByIndex(Table.GetCount());
    return 0;
}
