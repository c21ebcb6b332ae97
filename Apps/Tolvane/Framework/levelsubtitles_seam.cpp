// Stand-in until the story level classes own their subtitle and dialogue
// packages: a level the factory gives no class of its own (the Default
// level) loads the packages named after its level name when it loads, the
// subtitles "<name>_SubTitles.bin" from the language's subtitle folder and
// the dialogue "DX_<name>.audiopkg" from the "Audio" folder, and unloads them
// when it goes. A missing package is simply absent: its lines show their
// keys, and its sounds are not heard.
#include "Apps/Tolvane/Framework/LevelCreate.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Levels/Level.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/UI/Subtitles.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

namespace
{
// The dialogue package the Default level loaded ("" for none).
char s_LevelDialogue[SUBTITLE_KEY_BYTES] = "";

// The level's own file name "<Prefix><name><Suffix>"; false (logged) when the
// name is no plain file name or the result does not fit.
bool levelseam_FileName(const char* pLevelName, const char* pPrefix, const char* pSuffix, char* pOut, s32 Size)
{
    // The name comes from the level file and becomes part of a file name.
    const s32 Length = q_strlen(pLevelName) + q_strlen(pPrefix) + q_strlen(pSuffix);
    if (!q_IsSafeName(pLevelName) || Length >= Size)
    {
        q_DebugMsg("LevelLoadSubTitles: no package \"%s<name>%s\" for the level name \"%s\"\n", pPrefix, pSuffix,
                   q_printable(pLevelName).Get());
        return false;
    }
    q_sprintf(pOut, Size, "%s%s%s", pPrefix, pLevelName, pSuffix);
    return true;
}
} // namespace

void LevelLoadSubTitles(level* pLevel, const char* pLevelName)
{
    if (!pLevel || !pLevel->IsNamed("Default") || !pLevelName || !pLevelName[0])
        return;
    char File[SUBTITLE_KEY_BYTES];
    if (levelseam_FileName(pLevelName, "", "_SubTitles.bin", File, sizeof(File)))
        g_SubtitleMgr.LoadSubTitles(File);
    s_LevelDialogue[0] = 0;
    if (g_AudioMgr.IsInitialised() &&
        levelseam_FileName(pLevelName, "DX_", ".audiopkg", s_LevelDialogue, sizeof(s_LevelDialogue)))
        g_AudioMgr.LoadPackage(g_RscMgr.MakePath(s_LevelDialogue, "Audio").Get());
}

void LevelUnloadSubTitles(level* pLevel)
{
    if (!pLevel || !pLevel->IsNamed("Default"))
        return;
    g_SubtitleMgr.UnloadSubTitles();
    if (s_LevelDialogue[0] && g_AudioMgr.IsInitialised())
        g_AudioMgr.UnloadPackage(g_RscMgr.MakePath(s_LevelDialogue, "Audio").Get());
    s_LevelDialogue[0] = 0;
}
