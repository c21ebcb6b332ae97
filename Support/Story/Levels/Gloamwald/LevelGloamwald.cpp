/*
 * Runs two one-shot steps, each with its own flag: a help subtitle for a new game, and the end of
 * the level when a quest's state is no longer 0.
 */
#include "Support/Story/Levels/Gloamwald/LevelGloamwald.h"

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"

namespace
{
// A cinema that is active and not finished (the cinema queue keeps the one active).
qbool gloam_CinemaRuns()
{
    const guid Active = cinema::GetActiveCinema();
    return (Active && !cinema::HasFinished(Active)) ? TRUE : FALSE;
}
} // namespace

void LevelGloamwald::Init()
{
    InitFromRow();
    m_bHint = g_GameState.IsNewGame();
    m_bEnded = FALSE;
}

void LevelGloamwald::Kill() { KillFromRow(); }

void LevelGloamwald::Advance(f32)
{
    const screens_shell_hooks& Shell = screens_GetShellHooks();
    if (!Shell.IsDemoMode() || !Shell.GetDemoMark())
        return;
    if (m_bHint && !gloam_CinemaRuns())
    {
        fennport_GetEnv().Subtitle("INFO_HELP", 5.0f);
        m_bHint = FALSE;
    }
    // The quest state may stay non-zero on later updates, so m_bEnded is what keeps EndLevel from
    // being called again. Init clears it.
    if (!m_bEnded && g_WembleInventory.GetQuestState(GLOAMWALD_END_QUEST) != 0)
    {
        level_GetServices().EndLevel();
        m_bEnded = TRUE;
    }
}
