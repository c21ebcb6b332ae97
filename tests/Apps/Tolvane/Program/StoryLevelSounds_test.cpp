// The chapters' stand-in levels on the sample data with the real audio
// manager: each level class's Init loads every package of its row with no
// package missing, every cue the class plays is in a loaded package, and
// Kill unloads them again.
#include "program_sample_level.h"

#include "Apps/Tolvane/Framework/LevelCreate.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Characters/Level/Level.h"
#include "level_story.h"

TEST_F(program_sample_level_states, EveryStandInLoadsItsPackagesAndPlaysItsCues)
{
    g_AudioMgr.SetManualClock(1);
    ASSERT_EQ(g_AudioMgr.Init(7274496), 1);
    for (const level_story_info& L : level_StoryLevels())
    {
        SCOPED_TRACE(L.Name);
        CloseLevel();
        ASSERT_EQ(OpenLevel(s_DataDir + "/Levels/" + L.Name), 1);
        debug_capture Log;
        std::unique_ptr<level> pLevel(LevelCreate(L.LevelName.c_str()));
        ASSERT_NE(pLevel, nullptr);
        pLevel->Init();
        EXPECT_GT(g_AudioMgr.GetIdentifierCount(), 0);
        for (const std::string& Cue : level_StoryCues(L))
        {
            const u32 Voice = level_GetServices().Play(Cue.c_str());
            EXPECT_NE(Voice, 0u) << Cue;
            g_AudioMgr.Release(Voice);
        }
        EXPECT_FALSE(Log.Contains("level: the sound")) << Log.Get();
        pLevel->Kill();
        pLevel.reset();
        // Every package the class loaded went with its Kill; the front
        // end's and the sample's shared sets are not loaded here.
        EXPECT_EQ(g_AudioMgr.GetIdentifierCount(), 0);
    }
    g_AudioMgr.Kill();
    g_AudioMgr.SetManualClock(0);
    mix_SetManualOutput(0);
}
