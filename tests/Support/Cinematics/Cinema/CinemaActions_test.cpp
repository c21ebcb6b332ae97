// The cinema actions on the fake services: the factory and its names, the
// base timing, dialogue endings and re-measuring, music, animation lengths
// and runs, the camera's setups, screen effects, placement and AI triggers.
#include "cinema_fakes.h"

#include "Support/ObjectMgr/Property.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(cinema_action_test, FactoryMakesEachKindAndNamesItsType)
{
    struct
    {
        s32 Type;
        const char* pName;
    } const Rows[] = {
        {1, "          AI"}, {2, "       Anim"}, {3, "      Audio"}, {4, "   Camera"},  {5, "     Dialog"},
        {6, "     PopTo"},   {7, "     Script"}, {8, "         FX"}, {9, " AnimInst"}, {10, " AI Trigger"},
        {11, "      Music"}, {12, "   FxObject"},
    };
    // Declared before the actions so that it is destroyed after them; the fake services are in
    // place for as long as any action lives.
    cinema_scene Scene;
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        // The factory hands over ownership, so the caller has to delete the action; the unique_ptr
        // does that here.
        std::unique_ptr<cinema_action> p(cinema::CreateAction(R.Type));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetType(), R.Type);
        EXPECT_STREQ(cinema::GetActionTypeName(R.Type), R.pName);
        // Dialogue and placement hold their shot; effects last a second.
        EXPECT_EQ(p->FinishesShot(), R.Type == 5 || R.Type == 6);
        EXPECT_FLOAT_EQ(p->m_Duration, (R.Type == 8 || R.Type == 12) ? 1.0f : 0.0f);
    }
    // The values just outside 1 to 12, and a negative one. They give no action and a blank name
    // instead of an error, so callers must check the pointer.
    for (s32 Bad : {0, 13, -1})
    {
        EXPECT_EQ(cinema::CreateAction(Bad), nullptr);
        EXPECT_STREQ(cinema::GetActionTypeName(Bad), "         ");
    }
}

TEST(cinema_action_test, BaseTimingSkipAndCommonProperties)
{
    cinema_scene Scene;
    cinema_ai_trigger A; // base Advance
    A.Start();
    // Cleared after Start so that the flag found below can only have been set by Advance.
    A.SetFlag(CINEMA_ACTION_DONE, FALSE);
    A.Advance(0.01f);
    EXPECT_TRUE(A.IsDone()) << "Duration 0 is done after its first step";

    cinema_fxobj_trigger B;
    B.Start();
    B.Advance(1.5f);
    // Skip returns the duration less the time already played, 1.0 - 1.5 = -0.5, and sets the
    // elapsed time to the duration. A negative result means the action had overrun.
    EXPECT_FLOAT_EQ(B.Skip(), -0.5f);
    EXPECT_FLOAT_EQ(B.m_Elapsed, 1.0f);

    prop_query Q;
    // A length of 0 is accepted as handled, but this kind stays at one second.
    Q.SetFloat(0.0f);
    EXPECT_TRUE(B.SetPropertyAt(3, "Actions\\Action 3\\Duration", Q));
    EXPECT_FLOAT_EQ(B.m_Duration, 1.0f);
    // The query now holds an integer, so the same path that took a float is refused, while Shot
    // takes it.
    Q.SetInt(2);
    EXPECT_FALSE(B.SetPropertyAt(3, "Actions\\Action 3\\Duration", Q)) << "a float is needed";
    EXPECT_TRUE(B.SetPropertyAt(3, "Actions\\Action 3\\Shot", Q));
    EXPECT_EQ(B.GetPropertyAt(3, "Actions\\Action 3\\Shot").Data.Int, 2);
    EXPECT_EQ(B.GetPropertyAt(3, "Actions\\Action 3\\Nothing").Kind, PROP_TYPE_NONE);

    prop_enum All;
    B.EnumeratePropertiesAt(3, All);
    EXPECT_GE(All.Find("Actions\\Action 3\\Done"), 0);
    prop_enum Saved;
    // A global switch, so it is set back right after the listing and before the ASSERT, which
    // could leave the test early and change the listings of later tests. With it on, Done is the
    // only property left.
    prop_SetSavedOnly(TRUE);
    B.EnumeratePropertiesAt(3, Saved);
    prop_SetSavedOnly(FALSE);
    ASSERT_EQ(Saved.GetCount(), 1);
    EXPECT_GE(Saved.Find("Actions\\Action 3\\Done"), 0);
}

// A forced line ends at Duration once its voice is over, else 0.3 s later;
// an unforced one ends with its voice.
TEST(cinema_action_test, DialogueEndsByItsVoiceAndDuration)
{
    // Duration is 2 s in all rows. The first voice is over by then, so the line ends at 2.0; the
    // second still runs and is cut at 2.0 + 0.3; the unforced line ignores Duration and lasts the
    // full 3.0. Only the line that is cut releases its voice.
    struct
    {
        const char* pName;
        f32 Voice;
        qbool bForce;
        f32 EndsAt;
        bool bReleased;
    } const Rows[] = {
        {"forced, 1 s voice", 1.0f, TRUE, 2.0f, false},
        {"forced, 3 s voice", 3.0f, TRUE, 2.3f, true},
        {"unforced, 3 s voice", 3.0f, FALSE, 3.0f, false},
    };
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        cinema_scene Scene;
        Scene.Env.SoundLengths["DX_Line"] = R.Voice;
        cinema_dialog D;
        D.m_Sample = "DX_Line";
        D.m_Speaker = CINFAKE_NPC;
        D.m_Duration = 2.0f;
        D.m_bForceEnd = R.bForce;
        D.Start();
        EXPECT_TRUE(Scene.Env.Has("subtitle DX_Line " + cinema_fake_env::Num(R.Voice)));
        EXPECT_TRUE(Scene.Env.Has("lip sync"));
        f32 t = 0.0f;
        // At most 400 steps, 4 s in all and longer than any row needs, so a line that does not end
        // fails the time check below instead of hanging the test.
        for (s32 i = 0; i < 400 && !D.IsDone(); i++)
        {
            // The services' clock moves first, so the dialogue sees the voice as it stands at the
            // end of this step.
            Scene.Env.Tick(0.01f);
            D.Advance(0.01f);
            t += 0.01f;
        }
        // Allows for one step of 0.01 and the rounding that builds up in the sum.
        EXPECT_NEAR(t, R.EndsAt, 0.015f);
        EXPECT_EQ(Scene.Env.Has("release"), R.bReleased);
        EXPECT_TRUE(Scene.Env.Has("stop subtitle"));
        EXPECT_TRUE(Scene.Env.Has("stop lip sync"));
    }
}

TEST(cinema_action_test, AdjustLengthKeepsTheEditorsExtraTime)
{
    cinema_scene Scene;
    Scene.Env.SoundLengths["DX_Long"] = 6.0f;
    Scene.Env.SoundLengths["DX_Short"] = 0.05f;
    cinema_dialog D;
    D.m_Sample = "DX_Long";
    D.m_Duration = 5.0f;
    D.m_DefaultLength = 4.0f;
    EXPECT_TRUE(D.AdjustLength());
    EXPECT_FLOAT_EQ(D.m_Duration, 7.0f);
    EXPECT_FLOAT_EQ(D.m_DefaultLength, 6.0f);
    EXPECT_FALSE(D.AdjustLength()) << "the same length again changes nothing";

    D.m_Sample = "DX_Short";
    // With no earlier length there is no extra time to keep, so the 7 s from before are dropped.
    // The sound's 0.05 s is raised to the shortest duration, 0.1.
    D.m_DefaultLength = 0.0f;
    EXPECT_TRUE(D.AdjustLength());
    EXPECT_FLOAT_EQ(D.m_Duration, 0.1f);

    D.m_Sample = "DX_Missing"; // length 0: kept
    EXPECT_FALSE(D.AdjustLength());
    EXPECT_FLOAT_EQ(D.m_Duration, 0.1f);
}

TEST(cinema_action_test, MusicStopsAfterItsDurationAndPlaysOnWhenSkipped)
{
    cinema_scene Scene;
    // Much longer than the duration, so the music cannot end here by running out.
    Scene.Env.SoundLengths["MUS_Sting"] = 30.0f;
    cinema_music M;
    M.m_Music = "MUS_Sting";
    M.m_Duration = 10.0f;
    M.Start();
    // Twenty steps of 0.5 add up to exactly 10, as 0.5 has no rounding error in binary, so the
    // edge itself can be tested. The next step, to 10.5, ends the music.
    for (s32 i = 0; i < 20; i++)
        M.Advance(0.5f);
    EXPECT_FALSE(M.IsDone()) << "exactly 10 s is not past it";
    M.Advance(0.5f);
    EXPECT_TRUE(M.IsDone());
    EXPECT_TRUE(Scene.Env.Has("release 1 0.50"));

    cinema_music N;
    N.m_Music = "MUS_Sting";
    N.m_Duration = 10.0f;
    N.Start();
    N.Skip();
    // The one release is still that of the first piece.
    EXPECT_EQ(Scene.Env.Count("release"), 1) << "a skipped piece plays on";
}

TEST(cinema_action_test, AnimationLengthsRunsAndSkip)
{
    cinema_scene Scene;
    cinema_anim A;
    A.m_Character = CINFAKE_NPC;
    A.m_AnimName = "a4";
    A.m_Length = 5.0f;
    A.m_Duration = 10.0f;
    A.m_AnimGroup = "G";
    // Three in a row, each found by raising the number at the end of the name.
    A.m_AnimsToPlay = 3;
    A.Start();
    EXPECT_TRUE(Scene.Env.Has("anim 256 a4 20.00 G")) << "an NPC plays at least 20 s";
    for (s32 i = 0; i < 40; i++) // 4 s of 1 s animations: a4, a5, a6 and no more
        A.Advance(0.1f);
    EXPECT_TRUE(Scene.Env.Has("anim 256 a5"));
    EXPECT_TRUE(Scene.Env.Has("anim 256 a6"));
    EXPECT_FALSE(Scene.Env.Has("anim 256 a7"));

    cinema_anim P;
    P.m_Character = CINFAKE_PLAYER;
    P.m_AnimName = "walk";
    P.m_Length = 5.0f;
    // The length of 5 s is handed on unchanged; the 20 s minimum applied to the NPC above does not
    // reach the player.
    P.Start();
    EXPECT_TRUE(Scene.Env.Has("anim " + std::to_string(CINFAKE_PLAYER) + " walk 5.00")) << "the player: as it is";

    cinema_anim S; // skipping one that never started starts and ends it
    S.m_Character = CINFAKE_NPC;
    S.m_AnimName = "a1";
    S.m_Duration = 3.0f;
    S.Skip();
    EXPECT_TRUE(S.IsDone());
    EXPECT_TRUE(Scene.Env.Has("skip anim"));
}

TEST(cinema_action_test, CameraSetupsAndStaticExport)
{
    cinema_scene Scene;
    cinema_camera C;
    // Both switches start off so that choosing a setup can be seen turning them on.
    C.m_bStaticCamera = FALSE;
    C.m_bRelativeToTarget = FALSE;
    prop_query Q;
    Q.SetInt(3);
    EXPECT_TRUE(C.SetProperty("P", "P\\Predefined Setup", Q));
    EXPECT_FLOAT_EQ(C.m_TargetOffset.z, 100.0f);
    EXPECT_FLOAT_EQ(C.m_StartOffset.x, 50.0f);
    EXPECT_FLOAT_EQ(C.m_StartOffset.y, 73.0f);
    EXPECT_FLOAT_EQ(C.m_StartOffset.z, -30.0f);
    EXPECT_TRUE(C.m_bStaticCamera);
    EXPECT_TRUE(C.m_bRelativeToTarget);
    // Reads back as 0: choosing a setup writes the offsets and switches once, and the choice
    // itself is not kept.
    EXPECT_EQ(C.GetProperty("P", "P\\Predefined Setup").Data.Int, 0);
    const vector3 Before = C.m_StartOffset;
    // A number with no setup behind it. The property still counts as handled, but the offset stays
    // as it was.
    Q.SetInt(7);
    EXPECT_TRUE(C.SetProperty("P", "P\\Predefined Setup", Q));
    EXPECT_FLOAT_EQ(C.m_StartOffset.x, Before.x);
    EXPECT_FLOAT_EQ(C.m_FovStart, 1.0f) << "the tuning's field of view";
}

TEST(cinema_action_test, ScreenEffectsHandTheirRates)
{
    cinema_scene Scene;
    cinema_fx Fade;
    Fade.m_FxType = CINEMA_FX_FADE;
    Fade.m_Duration = 2.0f;
    Fade.m_bFadeout = TRUE;
    Fade.Start();
    // The 1 is the fade-out flag and 0.50 the rate, a full fade over 2 s.
    EXPECT_TRUE(Scene.Env.Has("fade 1 0.50"));

    cinema_fx Wipe;
    Wipe.m_FxType = CINEMA_FX_WIPE;
    Wipe.m_Target = 1.0f;
    Wipe.m_Duration = 0.5f;
    // Set before Start, because the rate is worked out there from the current opening: (0 - 1) /
    // 0.5 = -2 per second.
    Scene.Env.Iris = 0.0f;
    Wipe.Start();
    EXPECT_TRUE(Scene.Env.Has("wipe 1.00 -2.00"));

    cinema_fx Instant; // no Duration: done in one step, no division by 0
    Instant.m_FxType = CINEMA_FX_FADE;
    Instant.m_Duration = 0.0f;
    Instant.Start();
    EXPECT_TRUE(Scene.Env.Has("fade 0 1000000.00"));
    cinema_fx Other;
    // A type that none of the effects uses: Start still marks the action as started, and its
    // properties can be read and set as usual.
    Other.m_FxType = 9;
    Other.Start();
    EXPECT_TRUE(Other.IsStarted());
    EXPECT_EQ(Other.GetProperty("P", "P\\Wipeout").Kind, PROP_TYPE_BOOL);
    prop_query Q;
    Q.Kind = PROP_TYPE_INT;
    Q.Data.Int = 128;
    EXPECT_TRUE(Other.SetProperty("P", "P\\Color\\A", Q));
    EXPECT_EQ(Other.m_Color.A, 128);
    EXPECT_EQ(Other.m_Color.R, 0);
}

TEST(cinema_action_test, PlacementScriptAndTriggerActRunOnceEvenWhenSkipped)
{
    cinema_scene Scene;
    Scene.Env.Positions[CINFAKE_LOCATION] = vector3(10, 0, 0);
    Scene.Env.Rotations[CINFAKE_LOCATION] = radian3(0, 1.25f, 0);
    cinema_popto P;
    P.m_Object = CINFAKE_PLAYER;
    P.m_Location = CINFAKE_LOCATION;
    P.Skip(); // not started: it still places the player once
    EXPECT_TRUE(Scene.Env.Has("move"));
    EXPECT_TRUE(Scene.Env.Has("force idle"));
    EXPECT_TRUE(Scene.Env.Has("rotate 1.25"));
    // Skipping again must not place the player a second time, so the count stays at one.
    P.Skip();
    EXPECT_EQ(Scene.Env.Count("move"), 1);

    cinema_popto F; // facing without a location: turns in place
    F.m_Object = CINFAKE_NPC;
    F.m_Facing = CINFAKE_FACING;
    Scene.Env.Positions[CINFAKE_FACING] = vector3(0, 0, 5);
    F.Start();
    EXPECT_TRUE(Scene.Env.Has("rotate 0.00"));
    // Still the single move of the player above: a facing alone turns the NPC and does not move
    // it.
    EXPECT_EQ(Scene.Env.Count("move"), 1);

    cinema_ai_trigger T;
    T.m_TriggerName = "OpeningDone";
    // Skipped twice without a start: the first call sends the message, the second must send
    // nothing.
    T.Skip();
    T.Skip();
    ASSERT_EQ(Scene.Env.ToGlobals.size(), 1u);
    EXPECT_EQ(Scene.Env.ToGlobals[0].type, MSG_CINEMA_ACTION);
    EXPECT_STREQ(Scene.Env.ToGlobals[0].name, "OpeningDone");
    // The message carries only the trigger's name and no object.
    EXPECT_EQ(Scene.Env.ToGlobals[0].guid, guid(0));

    cinema_script S;
    S.m_Trigger = CINFAKE_INSTANCE;
    // Same rule for scripts: two skips fire the trigger once.
    S.Skip();
    S.Skip();
    EXPECT_EQ(Scene.Env.Count("trigger"), 1);
}
} // namespace
