// The Default level: what the factory gives a level name outside the table.
// Its row loads the common sound-effect sets. A level outside the story
// (the sample's own levels) keeps its lines in packages named after it: the
// subtitles "<name>_SubTitles.bin" and the dialogue "Audio/DX_<name>.audiopkg",
// loaded after the sets and unloaded with them. A level without lines has
// neither: its packages are left out, as a missing subtitle package is.
#include "Support/Story/Levels/Scripts/LevelTable.h"

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Screens/Hud/Subtitles.h"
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

// Whether the data holds the file (in a folder or an archive).
bool leveldefault_Exists(const char* pPath)
{
    Q_FILE* pFile = q_fopen(pPath, "rb");
    if (!pFile)
        return false;
    q_fclose(pFile);
    return true;
}
} // namespace

void level_DialoguePackages(const char* pLevelName, qarray<qstring>& Packages)
{
    if (const level_row* pRow = level_FindRow(pLevelName))
    {
        for (const char* pFile : pRow->pDialogue)
            if (pFile)
                Packages.Append(qstring(pFile));
        return;
    }
    if (!pLevelName || !pLevelName[0])
        return;
    const qstring Name = leveldefault_FileName(pLevelName, "DX_", ".audiopkg");
    if (!Name.IsEmpty())
        Packages.Append(Name);
}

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
    {
        const qstring Path = g_RscMgr.MakePath(m_Dialogue.Get(), "Audio");
        if (leveldefault_Exists(Path.Get()))
        {
            level_GetServices().LoadPackage(Path.Get());
            m_DialoguePath = Path;
        }
    }
}

void LevelDefault::Kill()
{
    KillFromRow();
    if (!m_Subtitles.IsEmpty())
        g_SubtitleMgr.UnloadSubTitles();
    if (!m_DialoguePath.IsEmpty())
        level_GetServices().UnloadPackage(m_DialoguePath.Get());
    m_DialoguePath = qstring();
}
