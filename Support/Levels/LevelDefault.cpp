// The Default level: what the factory gives a level name it does not know.
// Its whole story is sound: the common sound-effect sets, loaded at Init
// from the "Audio" folder and unloaded at Kill. A missing package is simply
// absent (the audio manager logs it).
#include "Support/Levels/LevelClasses.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "q_file.h"
#include "q_plus.h"

namespace
{
// Loaded in this order; "SFX_" + the set + ".audiopkg".
const char* const s_LevelDefaultSets[] = {"GUI", "Player", "Weapons", "AMB_Weather", "Ring"};

void leveldefault_Packages(bool bLoad)
{
    if (!g_AudioMgr.IsInitialised())
        return;
    for (const char* pSet : s_LevelDefaultSets)
    {
        char File[64];
        q_sprintf(File, sizeof(File), "SFX_%s.audiopkg", pSet);
        const qstring Path = g_RscMgr.MakePath(File, "Audio");
        if (bLoad)
            g_AudioMgr.LoadPackage(Path.Get());
        else
            g_AudioMgr.UnloadPackage(Path.Get());
    }
}
} // namespace

LevelDefault::LevelDefault() = default;
LevelDefault::~LevelDefault() = default;

void LevelDefault::Init()
{
    q_strncpy(m_Name, "Default", LEVEL_NAME_SIZE);
    leveldefault_Packages(true);
}

void LevelDefault::Kill() { leveldefault_Packages(false); }
