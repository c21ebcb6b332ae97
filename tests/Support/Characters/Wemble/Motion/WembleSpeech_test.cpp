// The character's speech on the player: the sound with its subtitle, the
// mouth following the voice's lip-sync level, the end of speech when the
// voice stops, a sound that fails to start, and effects at the long bones.
#include "wemble_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct wspeechtest_audio
{
    s32 NextVoice = 7;
    bool bPlaying = true;
    f32 Level = 1.5f;
    std::vector<std::string> Subtitles;
    std::vector<std::pair<vector3, f32>> Effects;
    bool bPositional = false;
};

namespace
{
wspeechtest_audio* s_pWSpeechAudio = nullptr;

const character_voice_hooks s_WSpeechHooks = {
    [](const char*, const vector3* pAt) {
        s_pWSpeechAudio->bPositional = pAt != nullptr;
        return s_pWSpeechAudio->NextVoice;
    },
    [](s32) -> qbool { return s_pWSpeechAudio->bPlaying ? TRUE : FALSE; },
    [](s32) -> qbool { return TRUE; },
    [](s32) { return s_pWSpeechAudio->Level; },
    [](s32) { return 2.5f; },
    [](const char* pKey, f32) { s_pWSpeechAudio->Subtitles.push_back(pKey); },
    [](const char*, const vector3& At, f32 Scale) { s_pWSpeechAudio->Effects.push_back({At, Scale}); },
};
} // namespace

class wemble_speech : public ::testing::Test
{
protected:
    wemble_harness H;
    wspeechtest_audio Audio;
    wemble_speech()
    {
        s_pWSpeechAudio = &Audio;
        character_SetVoiceHooks(&s_WSpeechHooks);
    }
    ~wemble_speech() override
    {
        character_SetVoiceHooks(nullptr);
        s_pWSpeechAudio = nullptr;
    }
};

TEST_F(wemble_speech, TheMouthFollowsTheVoiceUntilItEnds)
{
    wemble* p = H.Spawn(vector3(300, 5, 300));
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
    EXPECT_EQ(p->Speak("Wemble_Hello", TRUE), 7);
    EXPECT_TRUE(Audio.bPositional);
    ASSERT_EQ(Audio.Subtitles.size(), 1u);
    EXPECT_EQ(Audio.Subtitles[0], "Wemble_Hello");
    EXPECT_EQ(p->GetSpeechVoice(), 7);
    EXPECT_EQ(p->GetLipSyncVoice(), 7);
    H.Step();
    // "conversation" has 31 frames: level 1.5 shows frame trunc(46.5) mod 30 = 16.
    const anim_track_controller& Mouth = p->GetLipSyncTrack();
    EXPECT_EQ(Mouth.m_nFrames, 31);
    EXPECT_FLOAT_EQ(Mouth.m_Frame, 16.0f);
    Audio.Level = 0.5f;
    H.Step();
    EXPECT_FLOAT_EQ(Mouth.m_Frame, 15.0f); // trunc(15.5) mod 30
    // The voice ends: the speech and the mouth stop.
    Audio.bPlaying = false;
    H.Step();
    EXPECT_EQ(p->GetSpeechVoice(), -1);
    EXPECT_EQ(p->GetLipSyncVoice(), -1);
    EXPECT_FLOAT_EQ(Mouth.m_Frame, 0.0f);
}

TEST_F(wemble_speech, ASoundThatFailsStartsNoLipSync)
{
    wemble* p = H.Spawn(vector3(300, 5, 300));
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
    Audio.NextVoice = 0;
    EXPECT_EQ(p->Speak("Wemble_Missing", FALSE), 0);
    EXPECT_FALSE(Audio.bPositional);
    EXPECT_EQ(p->GetLipSyncVoice(), -1);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
}

// A conversation and a line of his own that overlap, in either order: the
// line's end never gives him back while the conversation holds him, and the
// conversation's end always does (idle, input on), never leaving him in his
// listening pose.
class wemble_speech_overlap : public wemble_speech, public ::testing::WithParamInterface<bool>
{
};

TEST_P(wemble_speech_overlap, AConversationGivesHimBackWhateverLineOverlapsIt)
{
    const bool bLineFirst = GetParam();
    wemble* p = H.Spawn(vector3(300, 5, 300));
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
    if (bLineFirst)
    {
        EXPECT_EQ(p->Speak("Wemble_Hello", TRUE), 7);
        H.Step();
        EXPECT_EQ(p->m_bUnderCinemaControl, 1); // the line alone holds him
    }
    p->OnCinemaControlBegin(1, 0);
    if (!bLineFirst)
    {
        EXPECT_EQ(p->Speak("Wemble_Hello", TRUE), 7);
    }
    H.Step();
    // The line ends while the conversation runs: he stays in it.
    Audio.bPlaying = false;
    H.Step();
    H.Step();
    EXPECT_EQ(p->m_bUnderCinemaControl, 1);
    EXPECT_EQ(p->m_CinemaMode, 1);
    EXPECT_EQ(p->m_bInputEnabled, 0);
    EXPECT_EQ(p->m_CurrentState, STATE_CONVERSATION_LISTEN);
    // The conversation ends: he is given back.
    p->OnCinemaControlEnd(nullptr);
    H.Step();
    H.Step();
    EXPECT_EQ(p->m_bUnderCinemaControl, 0);
    EXPECT_EQ(p->m_bInputEnabled, 1);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
}

INSTANTIATE_TEST_SUITE_P(LineFirst, wemble_speech_overlap, ::testing::Bool());

TEST_F(wemble_speech, BoneEffectsGoToTheLongBones)
{
    wemble* p = H.Spawn(vector3(300, 5, 300));
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
    p->EmitBoneEffects("Freeze");
    // The player's bones longer than 25 (the kit's, shrunk to his size): the
    // pelvis (95), calves and feet (45) and the collision bone (90); the forearms (28) are too short now.
    const f32 s = ANIMKIT_PLAYER_SCALE;
    ASSERT_EQ(Audio.Effects.size(), 6u);
    std::vector<f32> Scales;
    for (const auto& E : Audio.Effects)
        Scales.push_back(E.second);
    std::sort(Scales.begin(), Scales.end());
    EXPECT_NEAR(Scales.front(), 45.0f * s / 15.0f, 1e-4f);
    EXPECT_NEAR(Scales.back(), 95.0f * s / 15.0f, 1e-4f);
}
