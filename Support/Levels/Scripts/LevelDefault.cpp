// The Default level: what the factory gives a level name outside the table.
// Its row loads the common sound-effect sets. A level outside the story
// (the sample's own levels) keeps its lines in packages named after it: the
// subtitles "<name>_SubTitles.bin" and the dialogue "Audio/DX_<name>.audiopkg",
// loaded after the sets and unloaded with them.
#include "Support/Levels/LevelClasses.h"

#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/UI/Subtitles.h"
#include "q_debug.h"
#include "q_plus.h"

namespace
{
// "<Prefix><name><Suffix>"; empty (logged) when the name is no plain file
// name or the subtitle manager could not hold the result.
qstring leveldefault_FileName(const char* pLevelName, const char* pPrefix, const char* pSuffix)
{
    // The name comes from the level file and becomes part of a file name.
    const s32 Length = q_strlen(pLevelName) + q_strlen(pPrefix) + q_strlen(pSuffix);
    if (!q_IsSafeName(pLevelName) || Length >= SUBTITLE_KEY_BYTES)
    {
        q_DebugMsg("LevelDefault: no package \"%s<name>%s\" for the level name \"%s\"\n", pPrefix, pSuffix,
                   q_printable(pLevelName).Get());
        return qstring();
    }
    qstring Name(pPrefix);
    Name += pLevelName;
    Name += pSuffix;
    return Name;
}
} // namespace

LevelDefault::LevelDefault(const char* pLevelName) : level(&level_DefaultRow())
{
    if (pLevelName && pLevelName[0])
    {
        m_Subtitles = leveldefault_FileName(pLevelName, "", "_SubTitles.bin");
        m_Dialogue = leveldefault_FileName(pLevelName, "DX_", ".audiopkg");
    }
}

LevelDefault::~LevelDefault() = default;

void LevelDefault::Init()
{
    InitFromRow();
    if (!m_Subtitles.IsEmpty())
        g_SubtitleMgr.LoadSubTitles(m_Subtitles.Get());
    if (!m_Dialogue.IsEmpty())
        level_GetServices().LoadPackage(g_RscMgr.MakePath(m_Dialogue.Get(), "Audio").Get());
}

void LevelDefault::Kill()
{
    KillFromRow();
    if (!m_Subtitles.IsEmpty())
        g_SubtitleMgr.UnloadSubTitles();
    if (!m_Dialogue.IsEmpty())
        level_GetServices().UnloadPackage(g_RscMgr.MakePath(m_Dialogue.Get(), "Audio").Get());
}
