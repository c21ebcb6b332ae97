// Fuzz target: one input read as a chapter's "summary.txt" by the pause
// manager and as a chapter information id list by the information overlay.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Support/Dialogs/Boxes/InfoOverlay.h"
#include "Support/Dialogs/PauseMgr.h"
#include "q_debug.h"
#include "q_memory.h"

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
        const char* pDir = std::getenv("TMPDIR");
        char Name[512];
        std::snprintf(Name, sizeof(Name), "%s/screenfuzz-%d.txt", pDir && *pDir ? pDir : "/tmp",
                      static_cast<int>(getpid()));
        s_ScreenFuzzFile = Name;
        std::atexit([] {
            std::error_code E;
            std::filesystem::remove(s_ScreenFuzzFile, E);
        });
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
    return 0;
}
