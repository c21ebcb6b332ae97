// Stand-in for the pause menu's level-cycle calls, the chapter information
// overlay and the quest-item pop-up until the game screens land: the pause
// page is only remembered, nothing is drawn.
#include "Support/Dialogs/PauseMgr.h"

info_overlay g_InfoOverlay;
quest_item_popup g_QuestItemPopup;

u32 Pause_Mgr::Init()
{
    return 0;
}

void Pause_Mgr::Kill() {}

void Pause_Mgr::SetPaused(qbool bOn, s32 Page)
{
    if (bOn)
        m_PausedPage = Page;
    else if (m_PausedPage == Page)
        m_PausedPage = -1;
}

qbool Pause_Mgr::IsPaused(s32 Page) const
{
    return m_PausedPage == Page ? TRUE : FALSE;
}

void Pause_Mgr::Render() {}
void Pause_Mgr::UpdateSummaryStats() {}

void info_overlay::init() {}
void info_overlay::Kill() {}
void quest_item_popup::Render() {}
