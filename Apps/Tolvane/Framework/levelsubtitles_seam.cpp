// Stand-in until the story level classes own their subtitle packages: a
// level the factory gives no class of its own (the Default level) loads the
// package named after its level name, "<name>_SubTitles.bin", from the
// language's subtitle folder when it loads, and unloads it when it goes. A
// missing package is simply absent: its lines show their keys.
#include "Apps/Tolvane/Framework/LevelCreate.h"

#include "Support/Levels/Level.h"
#include "Support/UI/Subtitles.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

void LevelLoadSubTitles(level* pLevel, const char* pLevelName)
{
    if (!pLevel || !pLevel->IsNamed("Default") || !pLevelName || !pLevelName[0])
        return;
    // The name comes from the level file and becomes part of a file name.
    char File[SUBTITLE_KEY_BYTES];
    const s32 Length = q_strlen(pLevelName);
    if (!q_IsSafeName(pLevelName) || Length + q_strlen("_SubTitles.bin") >= SUBTITLE_KEY_BYTES)
    {
        q_DebugMsg("LevelLoadSubTitles: no subtitle package for the level name \"%s\"\n",
                   q_printable(pLevelName).Get());
        return;
    }
    q_sprintf(File, sizeof(File), "%s_SubTitles.bin", pLevelName);
    g_SubtitleMgr.LoadSubTitles(File);
}

void LevelUnloadSubTitles(level* pLevel)
{
    if (pLevel && pLevel->IsNamed("Default"))
        g_SubtitleMgr.UnloadSubTitles();
}
