// Fuzz target: one input read as a chapter's "summary.txt" by the pause
// manager, as a chapter information id list by the information overlay and
// as the closing screen's links file (every address it keeps passes the
// address check); the input as one text goes through the address check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "q_debug.h"
#include "q_memory.h"
#include "test_support.h"

namespace
{
std::string s_ScreenFuzzFile;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    static bool s_bStarted = [] {
        q_Init();
        q_DebugMsgMute(1);
        // The process's own scratch folder, removed as it exits.
        static const dumkin_test::temp_dir s_Scratch;
        s_ScreenFuzzFile = s_Scratch.File("screen.txt");
        return true;
    }();
    (void)s_bStarted;
    FILE* f = std::fopen(s_ScreenFuzzFile.c_str(), "wb");
    if (!f)
        return 0;
    if (Size)
        std::fwrite(pData, 1, Size, f);
    std::fclose(f);

    g_PauseMgr.ReadSummaryFile(s_ScreenFuzzFile.c_str());
    if (g_PauseMgr.GetTreasureChests() < 0 || g_PauseMgr.GetCouragePoints() < 0 || g_PauseMgr.GetMainQuests() < 0 ||
        g_PauseMgr.GetSilverPennies() < 0)
        std::abort(); // a count is never negative
    info_overlay Overlay;
    Overlay.ReadIdFile(s_ScreenFuzzFile.c_str());

    static char s_Links[OUTRO_ADDRESSES][OUTRO_ADDRESS_MAX];
    outro_ReadLinks(s_ScreenFuzzFile.c_str(), s_Links);
    for (const char* pLink : s_Links)
        if (pLink[0] && !outro_IsSafeAddress(pLink))
            std::abort(); // a kept address is always a checked one
    const std::string Text(reinterpret_cast<const char*>(pData), Size);
    outro_IsSafeAddress(Text.c_str());
    return 0;
}
