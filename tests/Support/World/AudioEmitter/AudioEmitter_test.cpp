// The audio emitter on the scripted audio manager with a listener the test
// moves: the four playback modes in and out of the trigger radius, volume
// by distance, the radius rules, random positions, attachment, switching
// off and on, the level data with its "SoundList" block and the properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../layer_import.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/MusicLogic/placed_fake_audio.h"
#include "level_music.h"
#include "q_random.h"
#include "test_support.h"

namespace
{
constexpr f32 EMTEST_STEP = 0.125f;

class audio_emitter_test : public ::testing::Test
{
protected:
    music_test::placed_fake_audio Fake;
    dumkin_test::temp_dir Dir;

    void SetUp() override
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        placedaudio_SetAudio(&Fake);
        q_srand(5);
        Fake.Lengths["CRACKLE"] = 4.0f;
        Fake.Lengths["BIRD"] = 0.5f;
        Fake.Lengths["LAP"] = 3.0f;
    }
    void TearDown() override
    {
        g_ObjMgr.Kill();
        placedaudio_SetAudio(nullptr);
    }

    audio_emitter* Make(const level_audio_emitter_desc& D, u64 Guid = 0x50)
    {
        std::vector<object*> Made = layerimport_Load({level_AudioEmitter(Guid, D)}, Dir);
        return Made.size() == 1 ? static_cast<audio_emitter*>(Made[0]) : nullptr;
    }
    void Run(audio_emitter* p, f32 Seconds)
    {
        for (f32 t = 0.0f; t < Seconds; t += EMTEST_STEP)
        {
            p->OnAdvanceLogic(EMTEST_STEP);
            Fake.Advance(EMTEST_STEP);
        }
    }
};

level_audio_emitter_desc emtest_Desc(s32 Mode, const char* pSound)
{
    level_audio_emitter_desc D;
    D.Name = pSound;
    D.Pos = {1000, 0, 0};
    D.TriggerRadius = 800;
    D.NearRadius = 200;
    D.FarRadius = 600;
    D.Playback = Mode;
    D.Sounds = {pSound};
    return D;
}

TEST_F(audio_emitter_test, RandomOneShotsWaitTheirDelayInRangeOnly)
{
    level_audio_emitter_desc D = emtest_Desc(AUDIO_EMITTER_RANDOM_ONESHOTS, "BIRD");
    D.OffsetRadius = 150;
    audio_emitter* p = Make(D);
    ASSERT_TRUE(p);
    Fake.Listener = vector3(1000, 0, 300);
    Run(p, 20.0f);
    // One at once, then one every 1 to 3 s: between 7 and 21 in 20 s.
    const int Plays = Fake.Count("play BIRD");
    EXPECT_GE(Plays, 7);
    EXPECT_LE(Plays, 21);
    EXPECT_EQ(p->PlayCount, Plays);
    // Each where the random position put it, within the offset, at the emitter's height.
    for (const auto& [Id, Pos] : Fake.Positions)
    {
        EXPECT_LE((Pos - vector3(1000, 0, 0)).Length(), 150.0f + 0.01f);
        EXPECT_EQ(Pos.y, 0.0f);
    }
    // Out of range the timer waits.
    Fake.Listener = vector3(1000, 0, 900);
    const f32 Timer = p->Timer;
    Run(p, 10.0f);
    EXPECT_EQ(Fake.Count("play BIRD"), Plays);
    EXPECT_EQ(p->Timer, Timer);

    // Outside the offset, with the height free: between the offset and 100 cm beyond it.
    p->AudioFlags = AUDIO_EMITTER_OUTSIDE_OFFSET;
    for (s32 i = 0; i < 50; i++)
    {
        const f32 r = (p->GetRandomPosition() - p->GetPosition()).Length();
        EXPECT_GE(r, 150.0f - 0.01f);
        EXPECT_LE(r, 250.0f + 0.01f);
    }
}

TEST_F(audio_emitter_test, TheFreezeBitHoldsTheTimerWhileAOneShotPlays)
{
    level_audio_emitter_desc D = emtest_Desc(AUDIO_EMITTER_RANDOM_ONESHOTS, "CRACKLE");
    D.MinDelay = D.MaxDelay = 1.0;
    D.AudioFlags = AUDIO_EMITTER_HEIGHT_CONSTANT | AUDIO_EMITTER_FREEZE_TIMER;
    audio_emitter* p = Make(D);
    ASSERT_TRUE(p);
    Fake.Listener = vector3(1000, 0, 0);
    // Each 4 s one-shot holds the timer; then 1 s of waiting: a play every 5 s.
    Run(p, 10.9f);
    EXPECT_EQ(Fake.Count("play CRACKLE"), 3);
}

// The listener exactly TriggerRadius away is in range.
TEST_F(audio_emitter_test, TheContinuousLoopPlaysInRangeAt3DDistances)
{
    audio_emitter* p = Make(emtest_Desc(AUDIO_EMITTER_LOOP_3D, "CRACKLE"));
    ASSERT_TRUE(p);
    Fake.Lengths["CRACKLE"] = 1000.0f;
    Fake.Listener = vector3(1000, 0, 800);
    Run(p, 0.5f);
    ASSERT_EQ(Fake.Count("play CRACKLE"), 1);
    const voice_id V = p->Voice;
    EXPECT_EQ(Fake.Positions[V], vector3(1000, 0, 0));
    EXPECT_EQ(Fake.Distances[V].first, 200.0f);
    EXPECT_EQ(Fake.Distances[V].second, 2400.0f);
    EXPECT_EQ(Fake.VolumeOf("CRACKLE"), 0.0f); // beyond the far radius
    // Volume by distance: full inside near, linear to 0 at far.
    struct row
    {
        f32 z, Volume;
    };
    for (const row& R : {row{100, 1.0f}, row{200, 1.0f}, row{400, 0.5f}, row{500, 0.25f}, row{700, 0.0f}})
    {
        Fake.Listener = vector3(1000, 0, R.z);
        Run(p, EMTEST_STEP);
        EXPECT_FLOAT_EQ(Fake.VolumeOf("CRACKLE"), R.Volume) << R.z;
    }
    // Out of range the voice goes; back in, it starts again.
    Fake.Listener = vector3(1000, 0, 801);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(Fake.Count("release CRACKLE"), 1);
    EXPECT_EQ(p->Voice, 0u);
    Fake.Listener = vector3(1000, 0, 300);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(Fake.Count("play CRACKLE"), 2);
}

TEST_F(audio_emitter_test, The2DLoopFadesInAndOutAndReversesMidFade)
{
    level_audio_emitter_desc D = emtest_Desc(AUDIO_EMITTER_LOOP_2D_FADE, "LAP");
    D.FadeTime = 2.0;
    D.FadeVolume = 0.2;
    audio_emitter* p = Make(D);
    ASSERT_TRUE(p);
    Fake.Lengths["LAP"] = 1000.0f;
    Fake.Listener = vector3(1000, 0, 100);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(Fake.Count("play LAP"), 1);
    EXPECT_FLOAT_EQ(Fake.VolumeOf("LAP"), 0.2f);
    Run(p, 1.0f);
    EXPECT_NEAR(Fake.VolumeOf("LAP"), 0.2f + 0.8f * 0.5f, 0.8f * EMTEST_STEP / 2.0f);
    Run(p, 1.25f);
    EXPECT_EQ(Fake.VolumeOf("LAP"), 1.0f);
    // Leaving: down to the fade volume over the fade time, then the loop stops.
    Fake.Listener = vector3(1000, 0, 900);
    Run(p, 1.0f);
    EXPECT_NEAR(Fake.VolumeOf("LAP"), 0.6f, 0.8f * EMTEST_STEP);
    // Back in the middle of the fade-out: the fade turns round from there.
    Fake.Listener = vector3(1000, 0, 100);
    const f32 Turned = Fake.VolumeOf("LAP");
    Run(p, 0.5f);
    EXPECT_GT(Fake.VolumeOf("LAP"), Turned);
    Run(p, 2.0f);
    EXPECT_EQ(Fake.VolumeOf("LAP"), 1.0f);
    Fake.Listener = vector3(1000, 0, 900);
    Run(p, 2.5f);
    EXPECT_EQ(Fake.Count("release LAP"), 1);
    EXPECT_EQ(p->Voice, 0u);
    EXPECT_EQ(Fake.Count("play LAP"), 1);
    // A fade time of 0 never divides: straight to full and straight off.
    p->FadeTime = 0.0f;
    Fake.Listener = vector3(1000, 0, 100);
    Run(p, 2 * EMTEST_STEP);
    EXPECT_EQ(Fake.VolumeOf("LAP"), 1.0f);
    Fake.Listener = vector3(1000, 0, 900);
    Run(p, 2 * EMTEST_STEP);
    EXPECT_EQ(Fake.Count("release LAP"), 2);
}

TEST_F(audio_emitter_test, OneOneShotPerLevelOrOneMoreAfterAReset)
{
    audio_emitter* p = Make(emtest_Desc(AUDIO_EMITTER_ONE_ONESHOT, "BIRD"));
    ASSERT_TRUE(p);
    Fake.Listener = vector3(1000, 0, 0);
    Run(p, 20.0f);
    EXPECT_EQ(Fake.Count("play BIRD"), 1);
    p->OnReset();
    Run(p, 20.0f);
    EXPECT_EQ(Fake.Count("play BIRD"), 2);
}

TEST_F(audio_emitter_test, DisabledItStaysSilentAndStartsOverWhenEnabled)
{
    audio_emitter* p = Make(emtest_Desc(AUDIO_EMITTER_LOOP_3D, "CRACKLE"));
    ASSERT_TRUE(p);
    Fake.Lengths["CRACKLE"] = 1000.0f;
    Fake.Listener = vector3(1000, 0, 0);
    Run(p, 0.5f);
    prop_query Q;
    Q.SetBool(FALSE);
    ASSERT_TRUE(p->SetProperty("IsEnabled", Q));
    EXPECT_EQ(Fake.Count("release CRACKLE"), 1);
    Run(p, 2.0f);
    EXPECT_EQ(Fake.Count("play CRACKLE"), 1);
    ASSERT_TRUE(p->GetProperty(&Q, "IsEnabled"));
    EXPECT_FALSE(Q.Data.Bool);
    p->SetEnabled(TRUE);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(Fake.Count("play CRACKLE"), 2);
}

TEST_F(audio_emitter_test, AnAttachedEmitterFollowsItsObject)
{
    level_audio_emitter_desc Host = emtest_Desc(AUDIO_EMITTER_ONE_ONESHOT, "BIRD");
    Host.Name = "Host";
    audio_emitter* pHost = Make(Host, 0x51);
    ASSERT_TRUE(pHost);
    pHost->SetEnabled(FALSE);
    level_audio_emitter_desc D = emtest_Desc(AUDIO_EMITTER_LOOP_3D, "CRACKLE");
    D.AttachedGuid = 0x51;
    D.AttachedOffset = {0, 100, 0};
    audio_emitter* p = Make(D, 0x52);
    ASSERT_TRUE(p);
    Fake.Lengths["CRACKLE"] = 1000.0f;
    Fake.Listener = vector3(2000, 100, 0);
    pHost->Move(vector3(2000, 0, 300), FALSE);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(p->GetPosition(), vector3(2000, 100, 300));
    pHost->Move(vector3(2000, 0, 100), FALSE);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(Fake.Positions[p->Voice], vector3(2000, 100, 100));
    EXPECT_EQ(Fake.VolumeOf("CRACKLE"), 1.0f); // measured from where it plays now
    // A host that is gone leaves it where it is.
    g_ObjMgr.DestroyObject(0x51);
    Run(p, EMTEST_STEP);
    EXPECT_EQ(p->GetPosition(), vector3(2000, 100, 100));
}

TEST_F(audio_emitter_test, RadiusRulesKeepFarBeyondNear)
{
    struct row
    {
        const char* pName;
        s32 Mode;
        const char* pProperty;
        f32 Value;
        f32 Trigger, Near, Far, Offset;
    };
    // From trigger 1550, near 300, far 1500, offset 50.
    const row Rows[] = {
        {"near past far raises far", 0, "Near Radius", 2000.0f, 1550.0f, 2000.0f, 2010.1f, 50.0f},
        {"near at least 1", 0, "Near Radius", 0.5f, 1550.0f, 1.0f, 1500.0f, 50.0f},
        {"far below near lowers near", 0, "Far Radius", 200.0f, 1550.0f, 200.0f - 10.1f, 200.0f, 50.0f},
        {"trigger below far cuts far", 0, "Trigger Radius", 1000.0f, 1000.0f, 300.0f, 1000.0f, 50.0f},
        {"a loop's far is its trigger", 2, "Trigger Radius", 1800.0f, 1800.0f, 300.0f, 1800.0f, 50.0f},
        {"offset never negative", 0, "Offset Radius", -5.0f, 1550.0f, 300.0f, 1500.0f, 0.0f},
    };
    u64 Guid = 0x500;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const guid G = g_ObjMgr.CreateObject(AUDIO_EMITTER_TYPE_ID, Guid++);
        audio_emitter* p = static_cast<audio_emitter*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
        ASSERT_TRUE(p);
        p->PlaybackMode = R.Mode;
        prop_query Q;
        Q.SetFloat(R.Value);
        ASSERT_TRUE(p->SetProperty(R.pProperty, Q));
        EXPECT_FLOAT_EQ(p->TriggerRadius, R.Trigger);
        EXPECT_FLOAT_EQ(p->NearRadius, R.Near);
        EXPECT_FLOAT_EQ(p->FarRadius, R.Far);
        EXPECT_FLOAT_EQ(p->OffsetRadius, R.Offset);
        EXPECT_FLOAT_EQ(p->GetBBox().Max.x - p->GetPosition().x, R.Trigger);
    }
    // Switching to the continuous loop: one sound, no delays, no offset.
    const guid G = g_ObjMgr.CreateObject(AUDIO_EMITTER_TYPE_ID, Guid++);
    audio_emitter* p = static_cast<audio_emitter*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
    prop_query Q;
    Q.SetInt(3);
    p->SetProperty("Audio List Size", Q);
    Q.SetInt(AUDIO_EMITTER_LOOP_3D);
    ASSERT_TRUE(p->SetProperty("Playback Mode", Q));
    EXPECT_EQ(p->SoundList.GetCount(), 1);
    EXPECT_EQ(p->MinDelay, 0.0f);
    EXPECT_EQ(p->MaxDelay, 0.0f);
    EXPECT_EQ(p->OffsetRadius, 0.0f);
    // "Play Only Once" false leaves the mode; a property of the wrong kind is not handled.
    Q.SetBool(FALSE);
    ASSERT_TRUE(p->SetProperty("Play Only Once", Q));
    EXPECT_EQ(p->PlaybackMode, AUDIO_EMITTER_LOOP_3D);
    Q.SetInt(5);
    EXPECT_FALSE(p->SetProperty("Near Radius", Q));
}

// Level data: keys back as written, missing keys keep a new emitter's
// defaults, and the sound list holds the records that are there.
TEST_F(audio_emitter_test, LevelDataAndItsSoundList)
{
    level_audio_emitter_desc D = emtest_Desc(AUDIO_EMITTER_LOOP_2D_FADE, "LAP");
    D.Sounds = {"LAP", "LAP2"};
    D.FadeTime = 1.5;
    D.FadeVolume = 0.25;
    audio_emitter* p = Make(D);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetPosition(), vector3(1000, 0, 0));
    EXPECT_EQ(p->TriggerRadius, 800.0f);
    EXPECT_EQ(p->PlaybackMode, AUDIO_EMITTER_LOOP_2D_FADE);
    EXPECT_EQ(p->FadeVolume, 0.25f);
    EXPECT_EQ(p->LoopVolume, 0.25f);
    ASSERT_EQ(p->SoundList.GetCount(), 2);
    EXPECT_STREQ(p->SoundList[1].Get(), "LAP2");

    // Written by hand: a record of "Pos" alone and a "SoundList" header whose
    // count says other than the two records that follow.
    struct row
    {
        const char* pName;
        s32 Count;
        s32 Expected; // sounds read
    };
    const row Rows[] = {{"negative count", -3, 0}, {"count one past the records", 3, 2}, {"count below", 1, 1}};
    u64 Guid = 0x600;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const std::string Path = Dir.File("Hand.export");
        {
            bin_out Out;
            ASSERT_TRUE(Out.OpenFile(Path.c_str()));
            Out.AddHeader("AudioEmitter", 1);
            Out.AddField("GUID:s", level_GuidText(Guid++).c_str());
            Out.AddVector3("Pos", vector3(5, 0, 5));
            Out.AddEndLine();
            Out.AddHeader("SoundList", R.Count);
            for (const char* pName : {"A", "B"})
            {
                Out.AddString("DescriptorName", pName);
                Out.AddEndLine();
            }
            Out.Close();
        }
        std::vector<guid> Made = layerimport_ReadFile(Path);
        ASSERT_EQ(Made.size(), 1u);
        audio_emitter* q = static_cast<audio_emitter*>(g_ObjMgr.LockObject(Made[0]));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->SoundList.GetCount(), R.Expected);
        EXPECT_EQ(q->GetPosition(), vector3(5, 0, 5));
        EXPECT_EQ(q->TriggerRadius, 1550.0f);
        EXPECT_EQ(q->NearRadius, 300.0f);
        EXPECT_EQ(q->FarRadius, 1500.0f);
        EXPECT_EQ(q->OffsetRadius, 50.0f);
        EXPECT_EQ(q->MinDelay, 1.0f);
        EXPECT_EQ(q->MaxDelay, 3.0f);
        EXPECT_EQ(q->AudioFlags, AUDIO_EMITTER_HEIGHT_CONSTANT);
        EXPECT_EQ(q->PlaybackMode, 0);
    }
}
} // namespace
