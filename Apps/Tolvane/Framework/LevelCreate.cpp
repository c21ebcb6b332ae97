#include "Apps/Tolvane/Framework/LevelCreate.h"

#include "Apps/Tolvane/Framework/LayerMgr.h"

#include "Support/Dialogs/FrontEnd.h"
#include "Support/Levels/LevelClasses.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"

#include <new>

namespace
{
template <class T> level* levelcreate_New() { return new (std::nothrow) T; }

struct levelcreate_entry
{
    const char* pName;
    level* (*Create)();
};

// The spellings must match the names the levels' globals objects hold.
const levelcreate_entry s_LevelTable[] = {
    {"Ch00_SlumberField", levelcreate_New<LevelSlumberfield>},
    {"Ch01_Quillstead", levelcreate_New<LevelQuillstead>},
    {"Ch02_SpitSupper", levelcreate_New<LevelSpitSupper>},
    {"Ch02a_Cragpit", levelcreate_New<LevelCragpit>},
    {"Ch4_Upcliff", levelcreate_New<LevelUpcliff>},
    {"Ch05_Glintfall", levelcreate_New<LevelGlintfall>},
    {"CH06: Gloamwald", levelcreate_New<LevelGloamwald>},
    {"CH06a_SpiderBoss", levelcreate_New<LevelSpiderBoss>},
    {"Ch07_CasksAdrift", levelcreate_New<LevelCasksAdrift>},
    {"CH08_Fennport", levelcreate_New<LevelFennport>},
    {"Ch09_Varnox", levelcreate_New<LevelVarnox>},
    {"Ch10_Cinder_Crag", levelcreate_New<LevelCinderCrag>},
    {"Ch11_StormBreak", levelcreate_New<LevelStormBreak>},
};
} // namespace

level* LevelCreate(const char* pName)
{
    if (pName)
    {
        for (const levelcreate_entry& E : s_LevelTable)
        {
            if (q_stricmp(pName, E.pName) == 0)
                return E.Create();
        }
    }
    return levelcreate_New<LevelDefault>();
}

void BuildAudioPackagePath(char* pOut, s32 BufSize, const char* pFileName)
{
    if (!pOut || BufSize <= 0)
        return;
    pOut[0] = 0;
    const char* pLanguage = g_FrontEndMgr.GetLanguage();
    // The code comes from the settings and names a folder: a plain name only.
    if (!q_IsSafeName(pLanguage))
    {
        q_DebugMsg("BuildAudioPackagePath: language code '%s' refused (not a plain folder name)\n",
                   pLanguage ? pLanguage : "(NULL)");
        return;
    }
    char Folder[160];
    if (q_strcmp(pLanguage, "ENG") == 0)
        q_sprintf(Folder, sizeof(Folder), "Audio");
    else
        q_sprintf(Folder, sizeof(Folder), "Audio\\%.127s", pLanguage);
    const qstring Path = g_RscMgr.MakePath(pFileName, Folder);
    s32 i = 0;
    for (const char* p = Path.Get(); *p && i < BufSize - 1; p++)
        pOut[i++] = *p;
    pOut[i] = 0;
}
