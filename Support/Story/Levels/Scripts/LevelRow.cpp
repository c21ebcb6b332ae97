// The common start and end of every level class: its row's name, key cache
// budget, sound-effect sets, dialogue and subtitle packages and music region.
// A missing package or file is simply absent (its loader logs it).
#include "Support/Story/Levels/Scripts/LevelTable.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Music/RegionMusic.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "q_debug.h"
#include "q_plus.h"

namespace
{
// One package in or out through the level services; an empty path (one that
// could not be formed) is skipped.
void levelrow_Package(const qstring& Path, bool bLoad)
{
    if (Path.IsEmpty())
        return;
    level_services& S = level_GetServices();
    if (bLoad)
        S.LoadPackage(Path.Get());
    else
        S.UnloadPackage(Path.Get());
}

void levelrow_Dialogue(const level_row& Row, bool bPlainFolder, bool bLoad)
{
    for (const char* pFile : Row.pDialogue)
        if (pFile)
            levelrow_Package(bPlainFolder ? g_RscMgr.MakePath(pFile, "Audio") : BuildAudioPackagePath(pFile), bLoad);
}

// The row's packages in their loading order: the sets, with the dialogue
// either between them (from "Audio") or after them (from the language's
// folder), then the subtitles.
void levelrow_Packages(const level_row& Row, bool bLoad)
{
    for (s32 i = 0; i < Row.nSets; i++)
    {
        if (i == Row.DialogueAfterSet)
            levelrow_Dialogue(Row, true, bLoad);
        qstring File("SFX_");
        File += Row.pSets[i];
        File += ".audiopkg";
        levelrow_Package(g_RscMgr.MakePath(File.Get(), "Audio"), bLoad);
    }
    if (Row.DialogueAfterSet < 0)
        levelrow_Dialogue(Row, false, bLoad);
    if (Row.pSubtitles)
    {
        if (bLoad)
            g_SubtitleMgr.LoadSubTitles(Row.pSubtitles);
        else
            g_SubtitleMgr.UnloadSubTitles();
    }
}
} // namespace

void level::InitFromRow()
{
    if (!m_pRow)
        return;
    q_strncpy(m_Name, m_pRow->pStoredName, GAME_LEVEL_NAME_SIZE);
    if (m_pRow->KeyCacheBudget > 0)
        anim_key_block::SetCacheBudget(m_pRow->KeyCacheBudget);
    levelrow_Packages(*m_pRow, true);
    if (m_pRow->MusicRegion)
        SetMusicRegion(m_pRow->MusicRegion);
}

void level::KillFromRow()
{
    if (m_pRow)
        levelrow_Packages(*m_pRow, false);
}

void level::PreloadFromRow()
{
    if (m_pRow)
        for (s32 i = 0; i < m_pRow->nPreloads; i++)
            g_RscMgr.Load(m_pRow->pPreloads[i]);
}

void level_GrantCombatSkills()
{
    // The order in which the first chapter grants them.
    const s32 Ranges[][2] = {{38, 43}, {29, 37}, {44, 46}};
    for (const auto& R : Ranges)
        for (s32 i = R[0]; i <= R[1]; i++)
            g_WembleInventory.SetItemCount(i, 1.0f);
}
