// The ambient audio manager and the ambient audio trigger on the scripted
// audio manager: silence until the first switch, the loading wait, the
// fade-in, the cover started 1.5 s before a pass ends and the loop, switches
// (to a track, to silence, two at once), volume changes through the trigger,
// stop and restart around a layer load, the saved entries and "LevelReset",
// the package name from data, and the trigger's blocks, level data and
// properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../layer_import.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/MusicLogic/AmbientAudioMgr.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/MusicLogic/placed_fake_audio.h"
#include "level_music.h"
#include "test_support.h"

namespace
{
constexpr f32 AMBTEST_STEP = 0.125f; // exact in binary, so times add up exactly

class ambient_audio_test : public ::testing::Test
{
protected:
    music_test::placed_fake_audio Fake;
    dumkin_test::temp_dir Dir;
    AmbientAudioMgr* pMgr = nullptr;
    f32 Now = 0.0f;

    void SetUp() override
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        placedaudio_SetAudio(&Fake);
        music_test::fake_package P;
        P.Identifiers = {"WIND", "WIND_Cover", "DRIP", "DRIP_Cover"};
        Fake.Packages["SFX_Ambient.audiopkg"] = P;
        Fake.Lengths["WIND"] = 10.0f;
        Fake.Lengths["DRIP"] = 6.0f;
        Fake.Lengths["WIND_Cover"] = Fake.Lengths["DRIP_Cover"] = 3.0f;
    }
    void TearDown() override
    {
        g_ObjMgr.Kill();
        placedaudio_SetAudio(nullptr);
    }

    void MakeMgr(const char* pPackage = "Audio\\SFX_Ambient.audiopkg")
    {
        level_ambient_audio_mgr_desc D;
        D.PackageName = pPackage;
        std::vector<object*> Made = layerimport_Load({level_AmbientAudioMgr(0x67, D)}, Dir);
        ASSERT_EQ(Made.size(), 1u);
        pMgr = static_cast<AmbientAudioMgr*>(Made[0]);
        ASSERT_EQ(AmbientAudioMgr::GetInstance(), pMgr);
    }
    void Step()
    {
        pMgr->OnAdvanceLogic(AMBTEST_STEP);
        Fake.Advance(AMBTEST_STEP);
        Now += AMBTEST_STEP;
    }
    // Steps until the log holds Line Times times; the time then, or -1.
    f32 RunUntilLogged(const std::string& Line, int Times = 1, f32 Seconds = 30.0f)
    {
        for (const f32 End = Now + Seconds; Now < End;)
        {
            Step();
            if (Fake.Count(Line) >= Times)
                return Now;
        }
        return -1.0f;
    }
    void Run(f32 Seconds)
    {
        for (const f32 End = Now + Seconds; Now < End;)
            Step();
    }
    // An ambient trigger of one RedToGreen block.
    ambient_audio_trigger* Trigger(u64 Guid, const level_audio_block_desc& B,
                                   const level_audio_block_desc& Back = level_audio_block_desc())
    {
        level_audio_trigger_desc D;
        D.Name = "Cave mouth";
        D.RedToGreen = B;
        D.GreenToRed = Back;
        std::vector<object*> Made = layerimport_Load({level_AmbientAudioTrigger(Guid, D)}, Dir);
        return Made.size() == 1 ? static_cast<ambient_audio_trigger*>(Made[0]) : nullptr;
    }
};

level_audio_block_desc ambtest_Switch(const char* pTrack, f64 FadeOut = 1.0)
{
    level_audio_block_desc B;
    B.ActionType = MUSIC_ACTION_SWITCH_TO_TRACK;
    B.Track = pTrack;
    B.FadeOutTime = FadeOut;
    return B;
}

TEST_F(ambient_audio_test, TheTrackLoadsFadesInAndLoopsWithItsCover)
{
    MakeMgr();
    EXPECT_EQ(AmbientAudioMgr::GetTrackNames().GetCount(), 5);
    EXPECT_STREQ(AmbientAudioMgr::GetTrackNames()[4].Get(), "MUSIC_Silence");
    // Silent until the first switch.
    Run(3.0f);
    EXPECT_TRUE(Fake.Log.size() == 1u && Fake.Log[0] == "load SFX_Ambient.audiopkg");
    pMgr->SwitchToTrack("WIND", FALSE, 0, 0.0f, 0.0f);
    const f32 Asked = Now;
    const f32 Started = RunUntilLogged("start WIND");
    // The voice is made on the next step and waits 1.5 s to load.
    EXPECT_NEAR(Started - Asked, 1.5f + 2 * AMBTEST_STEP, AMBTEST_STEP);
    // It fades in from 0 over 1.5 s, the first step of it taken at once.
    EXPECT_FLOAT_EQ(pMgr->GetCurrentItem().volume, AMBTEST_STEP / 1.5f);
    Run(1.5f + AMBTEST_STEP);
    EXPECT_FLOAT_EQ(Fake.VolumeOf("WIND"), 1.0f);
    // The cover starts 1.5 s before the pass ends; the next pass 1.5 s after it.
    const f32 Cover = RunUntilLogged("play WIND_Cover");
    EXPECT_NEAR(Cover - Started, 10.0f - 1.5f, AMBTEST_STEP);
    const f32 Again = RunUntilLogged("start WIND", 2);
    EXPECT_NEAR(Again - Started, 10.0f + 1.5f, 2 * AMBTEST_STEP);
    EXPECT_EQ(Fake.Count("play WIND_Cover"), 1);
    EXPECT_NEAR(RunUntilLogged("play WIND_Cover", 2) - Again, 8.5f, AMBTEST_STEP);
}

TEST_F(ambient_audio_test, SwitchesFadeTheOldTrackOutWithoutACover)
{
    MakeMgr();
    pMgr->SwitchToTrack("WIND", FALSE, 0, 0.0f, 0.0f);
    RunUntilLogged("start WIND");
    Run(2.0f);
    // Two switches in one step: the first one's track plays, the second only changes the fade-out time.
    pMgr->SwitchToTrack("DRIP", FALSE, 0, 0.0f, 2.0f);
    pMgr->SwitchToTrack("WIND_Cover", FALSE, 0, 0.0f, 1.0f);
    const f32 Asked = Now;
    const f32 Released = RunUntilLogged("release WIND");
    EXPECT_NEAR(Released - Asked, 1.0f, 2 * AMBTEST_STEP);
    const f32 Started = RunUntilLogged("start DRIP");
    EXPECT_NEAR(Started - Released, 1.5f + 2 * AMBTEST_STEP, 2 * AMBTEST_STEP);
    EXPECT_EQ(Fake.Count("play WIND_Cover"), 0);
    EXPECT_EQ(Fake.Count("start WIND_Cover"), 0);

    // To silence: the track fades out and nothing follows.
    pMgr->SwitchToTrack("MUSIC_Silence", FALSE, 0, 0.0f, 0.5f);
    RunUntilLogged("release DRIP");
    const size_t Lines = Fake.Log.size();
    Run(20.0f);
    EXPECT_EQ(Fake.Log.size(), Lines);
    EXPECT_TRUE(Fake.Running().empty());
}

// In frame steps (1/30 s, not exact in binary) the fades in and down leave
// rounding residues (the track at 0.99999994, then just above silence): the
// fade down still ends at silence, and the old track goes then, not at the
// end of its pass.
TEST_F(ambient_audio_test, AFadeInFrameStepsEndsInSilenceAndTheTrackGoes)
{
    MakeMgr();
    const f32 Frame = 1.0f / 30.0f;
    auto Frames = [&](s32 n, const char* pUntil) {
        s32 i = 0;
        for (; i < n && !(pUntil && Fake.Count(pUntil) > 0); i++)
        {
            pMgr->OnAdvanceLogic(Frame);
            Fake.Advance(Frame);
        }
        return i;
    };
    pMgr->SwitchToTrack("WIND", FALSE, 0, 0.0f, 0.0f);
    Frames(150, "start WIND");
    Frames(90, nullptr); // its 1.5 s fade in, and more
    pMgr->SwitchToTrack("DRIP", FALSE, 0, 0.0f, 0.5f);
    const s32 Taken = Frames(150, "release WIND");
    EXPECT_EQ(Fake.Count("release WIND"), 1);
    EXPECT_LE(Taken, 20); // 0.5 s of fade and a step or two
    EXPECT_EQ(pMgr->GetCurrentItem().volume, 0.0f);
}

// Through the trigger: SET_VOLUME down to 0.2 takes 0.8 x FadeOutTime, back
// up to 1.0 0.8 x FadeInTime; then both fade times read 1.5 s again. A fade
// time of 0 completes in one step.
TEST_F(ambient_audio_test, VolumeChangesTakeTheirShareOfTheFadeTime)
{
    MakeMgr();
    pMgr->SwitchToTrack("WIND", FALSE, 0, 0.0f, 0.0f);
    RunUntilLogged("start WIND");
    Run(2.0f);
    level_audio_block_desc Down, Up;
    Down.ActionType = Up.ActionType = MUSIC_ACTION_SET_VOLUME;
    Down.TargetVolume = 0.2;
    Down.FadeOutTime = 2.0;
    Up.TargetVolume = 1.0;
    Up.FadeInTime = 2.0;
    ambient_audio_trigger* p = Trigger(0x66, Down, Up);
    ASSERT_TRUE(p);
    auto FadeTakes = [this]() {
        const f32 Start = Now;
        while (pMgr->GetCurrentItem().fadeMode != AmbientAudioItem::FADE_NONE && Now < Start + 10.0f)
            Step();
        return Now - Start;
    };
    p->CheckPlayerCrossing(vector3(0, 0, -10), vector3(0, 0, 10));
    EXPECT_NEAR(FadeTakes(), 1.6f, AMBTEST_STEP);
    EXPECT_FLOAT_EQ(Fake.VolumeOf("WIND"), 0.2f);
    p->CheckPlayerCrossing(vector3(0, 0, 10), vector3(0, 0, -10));
    EXPECT_NEAR(FadeTakes(), 1.6f, AMBTEST_STEP);
    EXPECT_FLOAT_EQ(Fake.VolumeOf("WIND"), 1.0f);
    EXPECT_EQ(pMgr->GetCurrentItem().m_FadeInTime, 1.5f);
    EXPECT_EQ(pMgr->GetCurrentItem().m_FadeOutTime, 1.5f);

    pMgr->SetVolumeFade(0.0f, 0.0f, 0.5f);
    Step();
    EXPECT_EQ(pMgr->GetCurrentItem().fadeMode, AmbientAudioItem::FADE_NONE);
    EXPECT_FLOAT_EQ(Fake.VolumeOf("WIND"), 0.5f);
}

TEST_F(ambient_audio_test, StopAndRestartAroundALayerLoadResumeTheLastTrack)
{
    MakeMgr();
    pMgr->SwitchToTrack("DRIP", FALSE, 0, 0.0f, 0.0f);
    RunUntilLogged("start DRIP");
    Run(1.0f);
    pMgr->StopMusic();
    EXPECT_TRUE(Fake.Running().empty());
    const f32 Elapsed = pMgr->GetCurrentItem().elapsed;
    const size_t Lines = Fake.Log.size();
    Run(5.0f);
    EXPECT_EQ(pMgr->GetCurrentItem().elapsed, Elapsed);
    EXPECT_EQ(Fake.Log.size(), Lines);
    pMgr->RestartMusic();
    EXPECT_GT(RunUntilLogged("start DRIP", 2, 5.0f), 0.0f);
}

// A restored state sets the saved entries in their listed order; "LevelReset",
// set last, restarts the saved track (fading in over the loading's 1.5 s).
TEST_F(ambient_audio_test, RestoringAStateRestartsTheSavedTrack)
{
    MakeMgr();
    pMgr->SwitchToTrack("WIND", FALSE, 0, 0.0f, 0.0f);
    RunUntilLogged("start WIND");
    prop_SetSavedOnly(TRUE);
    prop_enum List;
    pMgr->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    std::vector<std::pair<std::string, prop_query>> State;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        prop_query Q;
        if (pMgr->GetProperty(&Q, List[i].Name))
            State.push_back({List[i].Name, Q});
    }
    ASSERT_GE(State.size(), 5u);
    EXPECT_EQ(State[0].first, "m_TrackName");
    EXPECT_EQ(State[4].first, "LevelReset");

    pMgr->SwitchToTrack("DRIP", FALSE, 0, 0.0f, 0.0f);
    RunUntilLogged("start DRIP");
    Fake.Log.clear();
    for (const auto& [Name, Q] : State)
        EXPECT_TRUE(pMgr->SetProperty(Name.c_str(), Q)) << Name;
    EXPECT_TRUE(Fake.Running().empty());
    EXPECT_EQ(pMgr->GetNextItem().m_FadeInTime, 0.25f);
    EXPECT_GT(RunUntilLogged("start WIND", 1, 5.0f), 0.0f);
    EXPECT_EQ(pMgr->GetCurrentItem().fadeMode, AmbientAudioItem::FADE_UP);
    EXPECT_EQ(pMgr->GetCurrentItem().m_FadeInTime, 1.5f);
}

TEST_F(ambient_audio_test, ThePackageNameFromDataIsItsFileNamePartOnly)
{
    struct row
    {
        const char* pName;
        const char* pStored;
        bool bLoaded;
    };
    const row Rows[] = {
        {"Audio\\SFX_Ambient.audiopkg", "SFX_Ambient.audiopkg", true},
        // A name that climbs out of where it starts is refused, not tried by its last part.
        {"../../SFX_Ambient.audiopkg", "", false},
        // So is one that starts at a root (the game writes the file-name part alone).
        {"/etc/SFX_Ambient.audiopkg", "", false},
        {"C:\\Audio\\SFX_Ambient.audiopkg", "", false},
        {"Audio\\..", "", false},
        {"", "", false},
    };
    u64 Guid = 0x670;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        Fake.Log.clear();
        debug_capture Log;
        level_ambient_audio_mgr_desc D;
        D.PackageName = R.pName;
        std::vector<object*> Made = layerimport_Load({level_AmbientAudioMgr(Guid++, D)}, Dir);
        ASSERT_EQ(Made.size(), 1u);
        pMgr = static_cast<AmbientAudioMgr*>(Made[0]);
        EXPECT_STREQ(pMgr->PackageName.Get(), R.pStored);
        EXPECT_EQ(Fake.Count("load SFX_Ambient.audiopkg"), R.bLoaded ? 1 : 0);
        EXPECT_EQ(AmbientAudioMgr::GetTrackNames().GetCount(), R.bLoaded ? 5 : 0);
        if (R.pName[0] && !R.bLoaded)
        {
            EXPECT_TRUE(Log.Contains("refused ambient package name")) << Log.Get();
        }
        g_ObjMgr.DestroyObject(pMgr->GetGuid());
        EXPECT_EQ(AmbientAudioMgr::GetInstance(), nullptr);
    }
}

TEST_F(ambient_audio_test, TriggerBlocksActOnlyThroughSwitchAndVolume)
{
    // Without a manager a crossing is heard by nobody, and spends a single-shot trigger.
    level_audio_block_desc Suite;
    Suite.ActionType = MUSIC_ACTION_SWITCH_TO_SUITE;
    ambient_audio_trigger* p = Trigger(0x66, ambtest_Switch("DRIP"), Suite);
    ASSERT_TRUE(p);
    p->DoRedToGreen();
    EXPECT_TRUE(p->Fired);

    MakeMgr();
    pMgr->SwitchToTrack("WIND", FALSE, 0, 0.0f, 0.0f);
    RunUntilLogged("start WIND");
    // SWITCH_TO_SUITE does nothing but spend the trigger.
    p->Fired = FALSE;
    p->DoGreenToRed();
    EXPECT_TRUE(p->Fired);
    EXPECT_FALSE(pMgr->GetNextItem().pending);
    EXPECT_STREQ(pMgr->GetNextItem().m_TrackName.Get(), "WIND");
    p->DoRedToGreen();
    EXPECT_GT(RunUntilLogged("start DRIP", 1, 5.0f), 0.0f);
}

TEST_F(ambient_audio_test, TriggerLevelDataAndProperties)
{
    level_audio_block_desc R = ambtest_Switch("DRIP", 2.0), G;
    R.LoopCount = 4;
    R.TargetVolume = 0.3;
    G.ActionType = MUSIC_ACTION_SET_VOLUME;
    G.LoopCount = 2;
    G.TargetVolume = 0.7;
    G.DefaultState = "STATE_COMBAT";
    ambient_audio_trigger* p = Trigger(0x66, R, G);
    ASSERT_TRUE(p);
    // The export writes the 23 keys (the target volume after RedToGreen's
    // default state, before GreenToRed's) and the import reads them back.
    const std::string Path = Dir.File("Exported.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("AmbientAudioTrigger", 1);
        p->OnExport(Out);
        Out.Close();
    }
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    std::vector<std::string> Keys;
    for (s32 i = 0; i < In.GetFieldCount() && Keys.size() < 23; i++)
        Keys.push_back(In.GetFieldText(i));
    ASSERT_EQ(Keys.size(), 23u);
    EXPECT_EQ(Keys[0], "SingleShot:d");
    EXPECT_EQ(Keys[10], "RedToGreenDefaultState:s");
    EXPECT_EQ(Keys[11], "RedToGreenTargetVolume:f");
    EXPECT_EQ(Keys[21], "GreenToRedTargetVolume:f");
    EXPECT_EQ(Keys[22], "GreenToRedDefaultState:s");
    ambient_audio_trigger Copy;
    Copy.OnImport(In);
    EXPECT_EQ(Copy.m_Block[0].LoopCount, 4);
    EXPECT_EQ(Copy.m_Block[1].LoopCount, 2);
    EXPECT_FLOAT_EQ(Copy.m_Block[0].TargetVolume, 0.3f);
    EXPECT_FLOAT_EQ(Copy.m_Block[1].TargetVolume, 0.7f);
    EXPECT_STREQ(Copy.m_Block[1].DefaultState.Get(), "STATE_COMBAT");

    // Properties: the target volumes and SET_VOLUME are the ambient trigger's;
    // it does not answer the two types.
    prop_query Q;
    Q.SetString("SET_VOLUME");
    p->SetProperty("RedToGreen\\Trigger Action Type", Q);
    EXPECT_EQ(p->m_Block[0].ActionType, MUSIC_ACTION_SET_VOLUME);
    Q.SetFloat(0.4f);
    p->SetProperty("GreenToRed\\TargetVolume", Q);
    ASSERT_TRUE(p->GetProperty(&Q, "GreenToRed\\TargetVolume"));
    EXPECT_FLOAT_EQ(Q.Data.Float, 0.4f);
    prop_query None;
    p->GetProperty(&None, "RedToGreen\\Switch Type");
    EXPECT_NE(None.Kind, PROP_TYPE_ENUM);
    prop_enum List;
    p->m_Block[0].ActionType = MUSIC_ACTION_SWITCH_TO_TRACK;
    p->EnumerateProperties(List);
    EXPECT_GE(List.Find("RedToGreen\\Track"), 0);
    EXPECT_LT(List.Find("GreenToRed\\Track"), 0);
    EXPECT_LT(List.Find("RedToGreen\\Trigger Action Type"), 0);
}
} // namespace
