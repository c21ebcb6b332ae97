// The lock-pick page as an automated run reports it (see AutoRunLock.h).
#include "Apps/Tolvane/AutoRun/AutoRunLock.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Dialogs/dlg_PickLock.h"

namespace
{
constexpr s32 ARL_PLAN_UPDATES = 3000;

struct arl_state
{
    bool bOpen = false;
    s32 Current = -1;
};
arl_state s_Arl;
bool s_bArlPoisoned = false; // the player's poison as last reported

dlg_pickLock* arl_Page()
{
    ui_dialog* p = g_UiMgr && g_UiUser ? g_UiMgr->GetTopDialog(g_UiUser) : nullptr;
    return dynamic_cast<dlg_pickLock*>(p);
}
} // namespace

void autorunlock_Watch(s32 Frame, s32 ProgramFrame)
{
    // A sprung poison trap shows here (in the dream it cannot cost health).
    const bool bPoisoned = g_pWemble && g_pWemble->m_bIsPoisoned;
    if (bPoisoned && !s_bArlPoisoned)
        printf("dumkin: frame %d: player poisoned for %.1f s, strength %.0f\n", Frame,
               double(g_pWemble->m_fPoisonTime), double(g_pWemble->m_fPoisonDamage));
    s_bArlPoisoned = bPoisoned;
    const dlg_pickLock* pPage = arl_Page();
    if (!pPage)
    {
        if (s_Arl.bOpen)
            printf("dumkin: frame %d: lock-pick page closed\n", Frame);
        s_Arl = arl_state();
        return;
    }
    const lock_pick_controller& C = pPage->GetController();
    if (!s_Arl.bOpen)
    {
        s_Arl.bOpen = true;
        std::string Kinds;
        for (s32 i = 0; i < C.GetGadgetCount(); i++)
            Kinds += std::string(i ? "," : "") + lockpick_KindName(C.GetGadget(i)->GetKind());
        // The use presses that open it and that fail it, as level frames of
        // /input steps: a step at frame F presses in the frame after F,
        // before its update; the key is let go for a frame between two
        // presses, and after the use that opened the page.
        // A /keys step is read at the start of the frame it names and acts in
        // that frame's update, where an /input step acts in the frame after
        // it: as /keys steps the presses come a frame later, counted in
        // program frames (ProgramFrame is this frame's end).
        std::string Presses[2], Keys[2];
        for (s32 k = 0; k < 2; k++)
        {
            std::vector<s32> Plan;
            Presses[k] = Keys[k] = "none";
            if (!C.PlanPresses(ARL_PLAN_UPDATES, 1, 2, k == 0, Plan))
                continue;
            Presses[k].clear();
            Keys[k].clear();
            for (s32 u : Plan)
            {
                Presses[k] += (Presses[k].empty() ? "" : " ") + std::to_string(Frame + u);
                Keys[k] += (Keys[k].empty() ? "" : " ") + std::to_string(ProgramFrame + u);
            }
        }
        printf("dumkin: frame %d: lock-pick page opens: %d gadgets (%s), %.1f s; presses that open it at frames %s; "
               "that fail it at frames %s\n",
               Frame, C.GetGadgetCount(), Kinds.c_str(), double(C.GetTotalTime()), Presses[0].c_str(),
               Presses[1].c_str());
        if (ProgramFrame >= 0)
            printf("dumkin: frame %d: lock-pick page: as /keys steps, presses that open it at program frames %s; "
                   "that fail it at program frames %s\n",
                   Frame, Keys[0].c_str(), Keys[1].c_str());
    }
    if (C.GetCurrent() != s_Arl.Current && C.GetGadgetCount() > 0)
    {
        s_Arl.Current = C.GetCurrent();
        printf("dumkin: frame %d: lock gadget %d current\n", Frame, s_Arl.Current);
    }
    const lock_gadget* pGadget = C.GetGadget(C.GetCurrent());
    if (pGadget && pGadget->IsOverGreen() && !C.IsOpened() && !C.IsFailed())
        printf("dumkin: frame %d: lock gadget %d green\n", Frame, C.GetCurrent());
    fflush(stdout);
}

void autorunlock_PrintEnd()
{
    const dlg_pickLock* pPage = arl_Page();
    if (!pPage)
        return;
    const lock_pick_controller& C = pPage->GetController();
    printf("dumkin: lock-pick page open at the end: gadget %d current, %.2f s left, timer plate at x %.1f\n",
           C.GetCurrent(), double(C.GetTimeLeft()), double(C.GetTimerX()));
}
