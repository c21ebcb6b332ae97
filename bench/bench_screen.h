// Set-up shared by the benchmark programs that draw game screens: the
// offscreen device of bench_device.h, and the lower-case copies of written
// art that the resource paths ask for (no archive device here). Benchmark programs only; main thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench_device.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/UIManager.h"

// Copies each named file of Dir under its lower-case name beside it.
inline void benchscreen_LowerCaseCopies(const std::string& Dir, const std::vector<std::string>& Names)
{
    for (const std::string& N : Names)
    {
        std::string Lower = N;
        for (char& c : Lower)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::error_code Ec;
        if (Lower != N)
            std::filesystem::copy_file(Dir + "/" + N, Dir + "/" + Lower, Ec);
    }
}

// The UI over the art written under Dir + "/ui" (Names: the files written):
// their lower-case copies, the data root, a UI manager taking keys but not the
// pointer, and the one screen class the benchmark opens.
inline ui_manager* benchscreen_StartUi(const std::string& Dir, const std::vector<std::string>& Names,
                                       const dlg_class_slot& Slot, const char* pWho)
{
    benchscreen_LowerCaseCopies(Dir + "/ui", Names);
    g_RscMgr.SetRootPath((Dir + "/").c_str(), 1);
    ui_manager* pMgr = new ui_manager;
    g_UiMgr = pMgr;
    pMgr->Init();
    pMgr->EnableUser(g_UiUser, TRUE);
    pMgr->MouseEnabled = FALSE;
    dlg_RegisterClasses(pMgr, &Slot, 1, pWho);
    return pMgr;
}
