// The music trigger: which block a crossing runs (the plane in the
// trigger's own frame, ends on the plane, outside the box), SingleShot and
// bIsCinematic, the volume step and the actions through the music logic on
// the scripted audio manager, the loop count handed on once the properties
// were listed, a level without music logic, the level data and properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../layer_import.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Base/Music/music_fake_audio.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/MusicLogic/MusicTriggers.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "level_music.h"
#include "test_support.h"

namespace
{
std::vector<std::string>& musictrig_Reports()
{
    static std::vector<std::string> s_Lines;
    return s_Lines;
}
void musictrig_Report(const char* pLine) { musictrig_Reports().push_back(pLine); }

class music_trigger_test : public ::testing::Test
{
protected:
    music_test::fake_audio Fake;
    dumkin_test::temp_dir Dir;
    MusicLogic* pLogic = nullptr;

    void SetUp() override
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(&Fake);
        g_MusicMgr.Init();
        musictrig_Reports().clear();
        placedaudio_SetReporter(musictrig_Report);
        for (const char* pSuite : {"AMBIENTOUTDOOR", "CAVES"})
        {
            music_test::fake_package P;
            const std::string Prefix = pSuite[0] == 'A' ? "AMB" : "CAVE";
            P.Identifiers = {Prefix + "1", Prefix + "2"};
            for (const std::string& Id : P.Identifiers)
                Fake.Lengths[Id] = 30.0f;
            P.Music = music_test::fake_MusicBlock(pSuite, {{1, Prefix + "1"}, {2, Prefix + "2"}});
            Fake.Packages[std::string("MUSIC_") + pSuite + ".audiopkg"] = P;
        }
    }
    void TearDown() override
    {
        placedaudio_SetReporter(nullptr);
        musiclogic_SetHooks(nullptr);
        g_ObjMgr.Kill();
        g_MusicMgr.Kill();
        g_MusicMgr.SetAudio(nullptr);
    }

    // The level's music logic, playing the first ambient track.
    void MakeLogic()
    {
        // A calm level: a player at the origin in full health, no creature engaged.
        static const music_logic_hooks s_Hooks = {
            [](object*) -> qbool { return FALSE; }, [](object*) -> guid { return 0; }, []() -> qbool { return TRUE; },
            [](f32* pHealth, f32* pMax) { *pHealth = *pMax = 100.0f; },
            [](vector3* p) -> qbool {
                *p = vector3(0, 0, 0);
                return TRUE;
            }};
        musiclogic_SetHooks(&s_Hooks);
        level_music_logic_desc D;
        D.DefaultSuite = "AMBIENTOUTDOOR";
        D.DefaultTrack = "AMB1";
        D.Packages = {"MUSIC_AMBIENTOUTDOOR.audiopkg", "MUSIC_CAVES.audiopkg"};
        std::vector<object*> Made = layerimport_Load({level_MusicLogic(0x65, D)}, Dir);
        ASSERT_EQ(Made.size(), 1u);
        pLogic = static_cast<MusicLogic*>(Made[0]);
        for (s32 i = 0; i < 5; i++)
        {
            pLogic->OnAdvanceLogic(0.1f);
            g_MusicMgr.OnUpdate(0.1f);
            Fake.Advance(0.1f);
        }
        ASSERT_STREQ(g_MusicMgr.GetCurrentTrackName().Get(), "AMB1");
    }

    music_trigger* Make(u64 Guid, const level_audio_trigger_desc& D)
    {
        std::vector<object*> Made = layerimport_Load({level_MusicTrigger(Guid, D)}, Dir);
        return Made.size() == 1 ? static_cast<music_trigger*>(Made[0]) : nullptr;
    }
};

// A trigger at z = 300 turned round (its +Z is the world's -Z), so the test
// holds for any sense of rotation; a box 100 cm across.
level_audio_trigger_desc musictrig_Turned()
{
    level_audio_trigger_desc D;
    D.Name = "Turned";
    D.Pos = {0, 0, 300};
    D.OrientDeg = {0, 180, 0};
    return D;
}

// Each row is a walk of one or more steps and the blocks it runs.
TEST_F(music_trigger_test, CrossingRunsTheBlockOfItsDirection)
{
    struct row
    {
        const char* pName;
        std::vector<vector3> Walk;
        std::vector<std::string> Blocks;
    };
    const row Rows[] = {
        {"towards local +Z", {{0, 0, 320}, {0, 0, 280}}, {"RedToGreen"}},
        {"towards local -Z", {{0, 0, 280}, {0, 0, 320}}, {"GreenToRed"}},
        {"along the plane", {{-20, 0, 300}, {20, 0, 300}}, {}},
        {"ends on the plane, then leaves it", {{0, 0, 320}, {0, 0, 300}, {0, 0, 280}}, {}},
        {"outside the box, within reach", {{400, 50, 320}, {400, 50, 280}}, {"RedToGreen"}},
        {"there and back", {{0, 0, 320}, {0, 0, 280}, {0, 0, 320}}, {"RedToGreen", "GreenToRed"}},
    };
    music_trigger* p = Make(0x64, musictrig_Turned());
    ASSERT_TRUE(p);
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        musictrig_Reports().clear();
        for (size_t i = 1; i < R.Walk.size(); i++)
            p->CheckPlayerCrossing(R.Walk[i - 1], R.Walk[i]);
        std::vector<std::string> Expected;
        for (const std::string& B : R.Blocks)
            Expected.push_back("music trigger 'Turned' runs " + B);
        EXPECT_EQ(musictrig_Reports(), Expected);
    }
}

TEST_F(music_trigger_test, SingleShotAndCinematicRules)
{
    level_audio_trigger_desc D = musictrig_Turned();
    D.bSingleShot = true;
    music_trigger* p = Make(0x64, D);
    ASSERT_TRUE(p);
    // Forwards, then back: the GreenToRed block never runs.
    p->CheckPlayerCrossing(vector3(0, 0, 320), vector3(0, 0, 280));
    p->CheckPlayerCrossing(vector3(0, 0, 280), vector3(0, 0, 320));
    p->DoGreenToRed();
    EXPECT_EQ(musictrig_Reports(), std::vector<std::string>{"music trigger 'Turned' runs RedToGreen"});
    EXPECT_TRUE(p->Fired);
    // A reset keeps the trigger spent; its Init does not.
    p->OnReset();
    p->DoRedToGreen();
    EXPECT_EQ(musictrig_Reports().size(), 1u);

    // Cinematic: walking does nothing, an AI action's call still runs and still honours SingleShot.
    music_trigger* q = Make(0x65, musictrig_Turned());
    ASSERT_TRUE(q);
    prop_query Q;
    Q.SetBool(TRUE);
    q->SetProperty("bIsCinematic", Q);
    q->SetProperty("SingleShot", Q);
    musictrig_Reports().clear();
    q->CheckPlayerCrossing(vector3(0, 0, 320), vector3(0, 0, 280));
    EXPECT_TRUE(musictrig_Reports().empty());
    EXPECT_FALSE(q->Fired);
    q->DoRedToGreen();
    q->DoRedToGreen();
    EXPECT_EQ(musictrig_Reports(), std::vector<std::string>{"music trigger 'Turned' runs RedToGreen"});
}

// The volume step and the action of a block, row by row, on a music logic
// playing "AMB1" outside combat.
TEST_F(music_trigger_test, BlocksFadeAndAskTheMusicLogic)
{
    MakeLogic();
    struct row
    {
        const char* pName;
        s32 Action, Switch;
        const char* pTrack;
        f64 FadeOut;
        s32 FadeMode;        // of the music manager after the block
        f32 Target, FadeTime; // its target volume and fade time
    };
    const row Rows[] = {
        {"no fade-out: up to full over 0.01 s first", 0, SWITCH_NORMAL, "CAVE1", 0.0, MUSIC_FADE_UP, 1.0f, 0.01f},
        {"a fade-out to another track", 0, SWITCH_NORMAL, "CAVE1", 2.0, MUSIC_FADE_DOWN, 0.0f, 2.0f},
        {"the volume-fade switch fades down even when short", 0, SWITCH_WITH_VOLUME_FADE, "CAVE1", 0.005,
         MUSIC_FADE_DOWN, 0.0f, 0.005f},
        {"the playing track (any case): no fade", 0, SWITCH_NORMAL, "amb1", 2.0, MUSIC_FADE_NONE, 1.0f, 2.0f},
        {"an action type past the list: the fade only", 9, SWITCH_NORMAL, "CAVE1", 2.0, MUSIC_FADE_DOWN, 0.0f, 2.0f},
    };
    u64 Guid = 0x100;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        g_MusicMgr.SetVolumeFade(1.0f, 0.0f, MUSIC_FADE_NONE);
        g_MusicMgr.SetVolume(1.0f);
        level_audio_trigger_desc D = musictrig_Turned();
        D.RedToGreen.ActionType = R.Action;
        D.RedToGreen.SwitchType = R.Switch;
        D.RedToGreen.Track = R.pTrack;
        D.RedToGreen.FadeOutTime = R.FadeOut;
        music_trigger* p = Make(Guid++, D);
        ASSERT_TRUE(p);
        p->DoRedToGreen();
        EXPECT_EQ(g_MusicMgr.GetFadeMode(), R.FadeMode);
        if (R.FadeMode != MUSIC_FADE_NONE)
        {
            EXPECT_EQ(g_MusicMgr.GetTargetVolume(), R.Target);
            EXPECT_FLOAT_EQ(g_MusicMgr.GetFadeTime(), R.FadeTime);
        }
        g_ObjMgr.DestroyObject(p->GetGuid());
    }

    // SWITCH_TO_TRACK as the new default; SET_DEFAULT_STATE still at "NONE SELECTED" gives state 0.
    level_audio_trigger_desc D = musictrig_Turned();
    D.RedToGreen.Track = "CAVE2";
    D.RedToGreen.UseAsDefault = 1;
    D.RedToGreen.LoopCount = 3;
    D.GreenToRed.ActionType = MUSIC_ACTION_SET_DEFAULT_STATE;
    music_trigger* p = Make(0x200, D);
    ASSERT_TRUE(p);
    p->DoRedToGreen();
    EXPECT_STREQ(pLogic->m_DefaultAmbientTrack.Get(), "CAVE2");
    EXPECT_EQ(pLogic->GetMaxLoopCount(), 3);
    p->DoGreenToRed();
    EXPECT_EQ(pLogic->DefaultState, (s32)MusicLogic::STATE_NONE);
}

// LoopCount 5 with Use As New Default 0 is not handed on until the editor
// has listed the properties; then the flag reads 1 and it is.
TEST_F(music_trigger_test, LoopCountIsHandedOnOnceThePropertiesWereListed)
{
    MakeLogic();
    level_audio_trigger_desc D = musictrig_Turned();
    D.RedToGreen.Track = "AMB1";
    D.RedToGreen.LoopCount = 5;
    music_trigger* p = Make(0x64, D);
    ASSERT_TRUE(p);
    p->DoRedToGreen();
    EXPECT_NE(pLogic->GetMaxLoopCount(), 5);
    prop_enum List;
    p->EnumerateProperties(List);
    prop_query Q;
    ASSERT_TRUE(p->GetProperty(&Q, "RedToGreen\\Use As New Default"));
    EXPECT_TRUE(Q.Data.Bool);
    p->Fired = FALSE;
    p->DoRedToGreen();
    EXPECT_EQ(pLogic->GetMaxLoopCount(), 5);
}

// Without music logic a block only spends the trigger.
TEST_F(music_trigger_test, ALevelWithoutMusicLogicSkipsTheVolumeStepAndAction)
{
    level_audio_trigger_desc D = musictrig_Turned();
    D.RedToGreen.FadeOutTime = 2.0;
    D.RedToGreen.UseAsDefault = 1;
    music_trigger* p = Make(0x64, D);
    ASSERT_TRUE(p);
    ASSERT_EQ(MusicLogic::GetInstance(), nullptr);
    p->DoRedToGreen();
    EXPECT_TRUE(p->Fired);
    EXPECT_EQ(g_MusicMgr.GetFadeMode(), MUSIC_FADE_NONE);
}

// Level data: every key back as it was, a missing action or switch type as
// 0 and a missing text empty, other missing keys leave their field.
TEST_F(music_trigger_test, LevelDataRoundTripsAndMissingKeysFollowTheirRules)
{
    level_audio_trigger_desc D = musictrig_Turned();
    D.bSingleShot = true;
    D.RedToGreen = {MUSIC_ACTION_SET_INTENSITY, SWITCH_AT_BREAK, "MUSIC_CAVES.audiopkg", "CAVE2", "STATE_COMBAT", 1, 4, 7,
                    1.5, 2.5, 1.0};
    D.GreenToRed.ActionType = MUSIC_ACTION_DECREASE_INTENSITY;
    D.GreenToRed.LoopCount = 2;
    music_trigger* p = Make(0x64, D);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->SingleShot);
    const music_trigger_block& R = p->m_Block[MUSIC_BLOCK_RED_TO_GREEN];
    EXPECT_EQ(R.ActionType, MUSIC_ACTION_SET_INTENSITY);
    EXPECT_EQ(R.SwitchType, SWITCH_AT_BREAK);
    EXPECT_STREQ(R.Suite.Get(), "MUSIC_CAVES.audiopkg");
    EXPECT_STREQ(R.Track.Get(), "CAVE2");
    EXPECT_STREQ(R.DefaultState.Get(), "STATE_COMBAT");
    EXPECT_TRUE(R.UseAsDefault);
    EXPECT_EQ(R.Intensity, 4);
    EXPECT_EQ(R.LoopCount, 7);
    EXPECT_EQ(R.FadeOutTime, 1.5f);
    EXPECT_EQ(R.FadeInTime, 2.5f);
    EXPECT_EQ(p->m_Block[MUSIC_BLOCK_GREEN_TO_RED].LoopCount, 2);
    EXPECT_STREQ(p->GetName(), "Turned");

    // Missing keys: a record of the volume's keys alone.
    level_fixture_object O = level_MusicTrigger(0x66, D);
    std::vector<level_fixture_field> Kept;
    for (const level_fixture_field& F : O.Fields)
        if (F.Text.find("RedToGreen") == std::string::npos)
            Kept.push_back(F);
    O.Fields = Kept;
    std::vector<object*> Made = layerimport_Load({O}, Dir);
    ASSERT_EQ(Made.size(), 1u);
    const music_trigger_block& M = static_cast<music_trigger*>(Made[0])->m_Block[MUSIC_BLOCK_RED_TO_GREEN];
    EXPECT_EQ(M.ActionType, 0);
    EXPECT_EQ(M.SwitchType, 0);
    EXPECT_STREQ(M.Track.Get(), "");
    EXPECT_STREQ(M.DefaultState.Get(), "");
    EXPECT_EQ(M.Intensity, 1);
    EXPECT_EQ(M.LoopCount, 0);
}

TEST_F(music_trigger_test, PropertiesSetOneBlockOrBothAndReadTypesWithinTheirLists)
{
    MakeLogic();
    music_trigger* p = Make(0x64, musictrig_Turned());
    ASSERT_TRUE(p);
    prop_query Q;
    Q.SetString("SET_DEFAULT_STATE");
    EXPECT_TRUE(p->SetProperty("GreenToRed\\Trigger Action Type", Q));
    EXPECT_EQ(p->m_Block[1].ActionType, MUSIC_ACTION_SET_DEFAULT_STATE);
    // The bare name sets both blocks but knows only the first five names.
    EXPECT_TRUE(p->SetProperty("Trigger Action Type", Q));
    EXPECT_EQ(p->m_Block[0].ActionType, 0);
    Q.SetString("SET_INTENSITY");
    p->SetProperty("Trigger Action Type", Q);
    EXPECT_EQ(p->m_Block[0].ActionType, MUSIC_ACTION_SET_INTENSITY);
    EXPECT_EQ(p->m_Block[1].ActionType, MUSIC_ACTION_SET_INTENSITY);
    Q.SetString("SET_VOLUME"); // the ambient trigger's only
    p->SetProperty("RedToGreen\\Trigger Action Type", Q);
    EXPECT_EQ(p->m_Block[0].ActionType, MUSIC_ACTION_SET_INTENSITY);
    Q.SetFloat(3.0f);
    p->SetProperty("FadeOutTime", Q);
    EXPECT_EQ(p->m_Block[0].FadeOutTime, 3.0f);
    EXPECT_EQ(p->m_Block[1].FadeOutTime, 3.0f);

    // Types read back by name within their lists; past a list the name is empty.
    p->m_Block[0].SwitchType = SWITCH_IMMEDIATE;
    ASSERT_TRUE(p->GetProperty(&Q, "RedToGreen\\Switch Type"));
    EXPECT_EQ(Q.Kind, PROP_TYPE_ENUM);
    EXPECT_STREQ(Q.Data.Text, "SWITCH_IMMEDIATE");
    EXPECT_EQ(Q.Data.Int, SWITCH_IMMEDIATE);
    p->m_Block[0].ActionType = 6;
    p->m_Block[0].SwitchType = -1;
    ASSERT_TRUE(p->GetProperty(&Q, "RedToGreen\\Trigger Action Type"));
    EXPECT_STREQ(Q.Data.Text, "");
    ASSERT_TRUE(p->GetProperty(&Q, "RedToGreen\\Switch Type"));
    EXPECT_STREQ(Q.Data.Text, "");
    EXPECT_EQ(Q.Data.Int, -1);

    // The listing: entries by action type, the Track choices from the chosen suite's package.
    p->m_Block[0].ActionType = MUSIC_ACTION_SWITCH_TO_TRACK;
    p->m_Block[0].Suite = "MUSIC_CAVES.audiopkg";
    p->m_Block[1].ActionType = MUSIC_ACTION_SET_INTENSITY;
    prop_enum List;
    p->EnumerateProperties(List);
    const s32 Track = List.Find("RedToGreen\\Track");
    ASSERT_GE(Track, 0);
    ASSERT_TRUE(List[Track].pChoices);
    ASSERT_EQ(List[Track].pChoices->GetCount(), 2);
    EXPECT_STREQ((*List[Track].pChoices)[1].Get(), "CAVE2");
    EXPECT_GE(List.Find("RedToGreen\\Suite"), 0);
    EXPECT_LT(List.Find("GreenToRed\\Suite"), 0);
    EXPECT_GE(List.Find("GreenToRed\\Intensity"), 0);
    EXPECT_LT(List.Find("RedToGreen\\FadeInTime"), List.Find("RedToGreen\\LoopCount"));
    EXPECT_LT(List.Find("GreenToRed\\LoopCount"), List.Find("GreenToRed\\FadeInTime"));
}

TEST_F(music_trigger_test, TheSharedListsGoWithTheLastTrigger)
{
    music_trigger* a = Make(0x64, musictrig_Turned());
    music_trigger* b = Make(0x65, musictrig_Turned());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(music_trigger::GetLiveCount(), 2);
    EXPECT_EQ(music_trigger::GetActionTypeNames().GetCount(), 6);
    g_ObjMgr.DestroyObject(a->GetGuid());
    EXPECT_EQ(music_trigger::GetSwitchTypeNames().GetCount(), 4);
    g_ObjMgr.DestroyObject(b->GetGuid());
    EXPECT_EQ(music_trigger::GetLiveCount(), 0);
    EXPECT_EQ(music_trigger::GetActionTypeNames().GetCount(), 0);
}
} // namespace
