// The cinema actions on the fake services: the factory and its names, the
// base timing, dialogue endings and re-measuring, music, animation lengths
// and runs, the camera's setups, screen effects, placement and AI triggers.
#include "cinema_fakes.h"

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/AIManager/AIManager.h"
#include "q_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Walks one table of type numbers through the factory and the name lookup, so a kind added to one
// but not to the other shows up here. Numbers just outside the range 1 to 12 are tried at the end.
TEST(cinema_action_test, FactoryMakesEachKindAndNamesItsType)
{
    // The leading blanks are part of each name. EXPECT_STREQ compares them too, so changing the
    // padding in the lookup means changing this table.
    struct
    {
        s32 Type;
        const char* pName;
    } const Rows[] = {
        {1, "          AI"}, {2, "       Anim"}, {3, "      Audio"}, {4, "   Camera"},  {5, "     Dialog"},
        {6, "     PopTo"},   {7, "     Script"}, {8, "         FX"}, {9, " AnimInst"}, {10, " AI Trigger"},
        {11, "      Music"}, {12, "   FxObject"},
    };
    // Declared before the actions, so it is destroyed after them and the fake services outlive
    // each action that may use them.
    cinema_scene Scene;
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        // The caller owns what the factory returns. The smart pointer deletes it at the end of
        // each round, also when the ASSERT below leaves the test early.
        std::unique_ptr<cinema_action> p(cinema::CreateAction(R.Type));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetType(), R.Type);
        EXPECT_STREQ(cinema::GetActionTypeName(R.Type), R.pName);
        // Dialogue and placement hold their shot; effects last a second.
        EXPECT_EQ(p->FinishesShot(), R.Type == 5 || R.Type == 6);
        EXPECT_FLOAT_EQ(p->m_Duration, (R.Type == 8 || R.Type == 12) ? 1.0f : 0.0f);
    }
    // An unknown type gives a null action but still a printable name made of blanks, so code that
    // prints the name needs no null check.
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
    // Clears the flag after Start, so that the check below can only pass if Advance itself sets it
    // again.
    A.SetFlag(CINEMA_ACTION_DONE, FALSE);
    A.Advance(0.01f);
    EXPECT_TRUE(A.IsDone()) << "Duration 0 is done after its first step";

    cinema_fxobj_trigger B;
    B.Start();
    // The effect lasts 1 s by default. After a step of 1.5 s, Skip returns Duration minus elapsed
    // time, 1.0 - 1.5 = -0.5, and then sets the elapsed time to exactly the Duration.
    B.Advance(1.5f);
    EXPECT_FLOAT_EQ(B.Skip(), -0.5f);
    EXPECT_FLOAT_EQ(B.m_Elapsed, 1.0f);

    prop_query Q;
    Q.SetFloat(0.0f);
    // A true result means that the path and kind were accepted, not that the value was taken as it
    // is: after writing 0 the effect's Duration still reads 1 s.
    EXPECT_TRUE(B.SetPropertyAt(3, "Actions\\Action 3\\Duration", Q));
    EXPECT_FLOAT_EQ(B.m_Duration, 1.0f);
    // SetInt also changes the query's kind. The same query object is therefore refused by
    // Duration, which wants a float, and accepted by Shot.
    Q.SetInt(2);
    EXPECT_FALSE(B.SetPropertyAt(3, "Actions\\Action 3\\Duration", Q)) << "a float is needed";
    EXPECT_TRUE(B.SetPropertyAt(3, "Actions\\Action 3\\Shot", Q));
    EXPECT_EQ(B.GetPropertyAt(3, "Actions\\Action 3\\Shot").Data.Int, 2);
    EXPECT_EQ(B.GetPropertyAt(3, "Actions\\Action 3\\Nothing").Kind, PROP_TYPE_NONE);

    prop_enum All;
    B.EnumeratePropertiesAt(3, All);
    EXPECT_GE(All.Find("Actions\\Action 3\\Done"), 0);
    prop_enum Saved;
    // The saved-only switch is global, not part of the list. It is turned off again before the
    // ASSERT below, which could otherwise leave the test with the switch still on for the tests
    // that follow.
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
    // All rows use a Duration of 2 s. A forced 1 s voice is over early, so the line waits until
    // 2.0. A forced 3 s voice still runs at 2.0 and is cut at 2.0 + 0.3 = 2.3. Unforced, the
    // Duration is ignored and the line ends at 3.0.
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
        // The voice's length has to be known to the fake before Start, which hands it on to the
        // subtitle call checked below.
        Scene.Env.SoundLengths["DX_Line"] = R.Voice;
        cinema_dialog D;
        D.m_Sample = "DX_Line";
        D.m_Speaker = CINFAKE_NPC;
        D.m_Duration = 2.0f;
        D.m_bForceEnd = R.bForce;
        D.Start();
        // The subtitle is given the length of the voice, 1 or 3 s by row, and not the action's
        // Duration of 2 s.
        EXPECT_TRUE(Scene.Env.Has("subtitle DX_Line " + cinema_fake_env::Num(R.Voice)));
        EXPECT_TRUE(Scene.Env.Has("lip sync"));
        f32 t = 0.0f;
        // At most 400 steps of 0.01 s, or 4 s, which is past the latest expected end of 3.0. A
        // line that never finishes then fails the time check instead of hanging the test.
        for (s32 i = 0; i < 400 && !D.IsDone(); i++)
        {
            // The fake's clock moves first, so that when the dialogue advances, the voice has
            // already reached the time of the same step.
            Scene.Env.Tick(0.01f);
            D.Advance(0.01f);
            t += 0.01f;
        }
        // The tolerance is one and a half steps. It covers the step in which the end is noticed
        // and the rounding gathered by adding 0.01 many times.
        EXPECT_NEAR(t, R.EndsAt, 0.015f);
        // Only a voice that is cut while still playing is released. In the other two rows it has
        // run out by itself, while subtitle and lip sync are stopped in every row.
        EXPECT_EQ(Scene.Env.Has("release"), R.bReleased);
        EXPECT_TRUE(Scene.Env.Has("stop subtitle"));
        EXPECT_TRUE(Scene.Env.Has("stop lip sync"));
    }
}

// AdjustLength compares the sample's present length with the one remembered in m_DefaultLength,
// and carries the difference between Duration and that old length over to the new one.
TEST(cinema_action_test, AdjustLengthKeepsTheEditorsExtraTime)
{
    cinema_scene Scene;
    Scene.Env.SoundLengths["DX_Long"] = 6.0f;
    Scene.Env.SoundLengths["DX_Short"] = 0.05f;
    cinema_dialog D;
    // The old length was 4 s and the Duration 5 s, so 1 s was extra. With the sample now 6 s long
    // the Duration becomes 6 + 1 = 7, and 6 is remembered for the next comparison.
    D.m_Sample = "DX_Long";
    D.m_Duration = 5.0f;
    D.m_DefaultLength = 4.0f;
    EXPECT_TRUE(D.AdjustLength());
    EXPECT_FLOAT_EQ(D.m_Duration, 7.0f);
    EXPECT_FLOAT_EQ(D.m_DefaultLength, 6.0f);
    EXPECT_FALSE(D.AdjustLength()) << "the same length again changes nothing";

    // A remembered length of 0 means there is no earlier length to measure extra time from, so the
    // old 7 s are dropped. The new 0.05 s is then raised to the smallest Duration, 0.1 s.
    D.m_Sample = "DX_Short";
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
    Scene.Env.SoundLengths["MUS_Sting"] = 30.0f;
    cinema_music M;
    M.m_Sound = "MUS_Sting";
    M.m_Duration = 10.0f;
    M.Start();
    // Steps of 0.5 add up without rounding, so 20 of them make exactly 10.0 and really test the
    // boundary. With steps of 0.1 the sum could land on either side of it.
    for (s32 i = 0; i < 20; i++)
        M.Advance(0.5f);
    EXPECT_FALSE(M.IsDone()) << "exactly 10 s is not past it";
    M.Advance(0.5f);
    EXPECT_TRUE(M.IsDone());
    EXPECT_TRUE(Scene.Env.Has("release 1 0.50"));

    cinema_music N;
    N.m_Sound = "MUS_Sting";
    N.m_Duration = 10.0f;
    N.Start();
    N.Skip();
    // Both pieces write to the same log. The single release is the one from M above, so N has
    // added none.
    EXPECT_EQ(Scene.Env.Count("release"), 1) << "a skipped piece plays on";
}

// Lengths differ by character: an NPC's is raised to a minimum, while the player's is passed on
// unchanged. A run of several animations is made by counting up the number at the end of the name.
TEST(cinema_action_test, AnimationLengthsRunsAndSkip)
{
    cinema_scene Scene;
    cinema_anim A;
    A.m_Character = CINFAKE_NPC;
    A.m_AnimName = "a4";
    A.m_Length = 5.0f;
    A.m_Duration = 10.0f;
    A.m_AnimGroup = "G";
    A.m_AnimsToPlay = 3;
    A.Start();
    // Neither the Length of 5 nor the Duration of 10 reaches the minimum, so 20.00 is passed on.
    // The 256 is how the fake logs CINFAKE_NPC.
    EXPECT_TRUE(Scene.Env.Has("anim 256 a4 20.00 G")) << "an NPC plays at least 20 s";
    // With three animations to play, a fourth would be due at 3 s. Running on to 4 s makes the
    // missing a7 a proof that the run stops at its count.
    for (s32 i = 0; i < 40; i++) // 4 s of 1 s animations: a4, a5, a6 and no more
        A.Advance(0.1f);
    EXPECT_TRUE(Scene.Env.Has("anim 256 a5"));
    EXPECT_TRUE(Scene.Env.Has("anim 256 a6"));
    EXPECT_FALSE(Scene.Env.Has("anim 256 a7"));

    cinema_anim P;
    P.m_Character = CINFAKE_PLAYER;
    P.m_AnimName = "walk";
    P.m_Length = 5.0f;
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
    // Both switches are turned off first, so that finding them on below shows that the predefined
    // setup turned them on.
    C.m_bStaticCamera = FALSE;
    C.m_bRelativeToTarget = FALSE;
    prop_query Q;
    // The setup works as a command rather than a stored value: writing 3 fills in offsets and
    // switches at once, and reading the property back gives 0.
    Q.SetInt(3);
    EXPECT_TRUE(C.SetProperty("P", "P\\Predefined Setup", Q));
    EXPECT_FLOAT_EQ(C.m_TargetOffset.z, 100.0f);
    EXPECT_FLOAT_EQ(C.m_StartOffset.x, 50.0f);
    EXPECT_FLOAT_EQ(C.m_StartOffset.y, 73.0f);
    EXPECT_FLOAT_EQ(C.m_StartOffset.z, -30.0f);
    EXPECT_TRUE(C.m_bStaticCamera);
    EXPECT_TRUE(C.m_bRelativeToTarget);
    EXPECT_EQ(C.GetProperty("P", "P\\Predefined Setup").Data.Int, 0);
    const vector3 Before = C.m_StartOffset;
    // Number 7 is accepted like any other but selects no offsets, so those of setup 3 stay in
    // place.
    Q.SetInt(7);
    EXPECT_TRUE(C.SetProperty("P", "P\\Predefined Setup", Q));
    EXPECT_FLOAT_EQ(C.m_StartOffset.x, Before.x);
    EXPECT_FLOAT_EQ(C.m_FovStart, 1.0f) << "the tuning's field of view";
}

// Start turns a Duration into a rate for the screen services. The fade's rate is 1 / Duration,
// here 1 / 2 = 0.50.
TEST(cinema_action_test, ScreenEffectsHandTheirRates)
{
    cinema_scene Scene;
    cinema_fx Fade;
    Fade.m_FxType = CINEMA_FX_FADE;
    Fade.m_Duration = 2.0f;
    Fade.m_bFadeout = TRUE;
    Fade.Start();
    EXPECT_TRUE(Scene.Env.Has("fade 1 0.50"));

    cinema_fx Wipe;
    Wipe.m_FxType = CINEMA_FX_WIPE;
    Wipe.m_Target = 1.0f;
    Wipe.m_Duration = 0.5f;
    // The wipe's rate depends on where the iris stands at Start, so it is set beforehand. From 0
    // (open) to 1 (closed) in 0.5 s gives (0 - 1) / 0.5 = -2.00, negative when closing.
    Scene.Env.Iris = 0.0f;
    Wipe.Start();
    EXPECT_TRUE(Scene.Env.Has("wipe 1.00 -2.00"));

    cinema_fx Instant; // no Duration: done in one step, no division by 0
    Instant.m_FxType = CINEMA_FX_FADE;
    Instant.m_Duration = 0.0f;
    Instant.Start();
    EXPECT_TRUE(Scene.Env.Has("fade 0 1000000.00"));
    // An effect type outside the known ones still starts and still answers property paths,
    // including ones that its editor listing leaves out.
    cinema_fx Other;
    Other.m_FxType = 9;
    Other.Start();
    EXPECT_TRUE(Other.IsStarted());
    EXPECT_EQ(Other.GetProperty("P", "P\\Wipeout").Kind, PROP_TYPE_BOOL);
    prop_query Q;
    // Writing one colour component must leave the others alone: A becomes 128 while R keeps its 0.
    Q.Kind = PROP_TYPE_INT;
    Q.Data.Int = 128;
    EXPECT_TRUE(Other.SetProperty("P", "P\\Color\\A", Q));
    EXPECT_EQ(Other.m_Color.A, 128);
    EXPECT_EQ(Other.m_Color.R, 0);
}

// These actions do their work in Start, and Skip runs that work if it has not happened yet.
// However often they are skipped, the effect on the world must occur exactly once, or a skipped
// cinema would leave things out or do them twice.
TEST(cinema_action_test, PlacementScriptAndTriggerActRunOnceEvenWhenSkipped)
{
    cinema_scene Scene;
    Scene.Env.Positions[CINFAKE_LOCATION] = vector3(10, 0, 0);
    // Without a facing object the placed object takes over the location's own rotation, which is
    // why 1.25 appears in the log below.
    Scene.Env.Rotations[CINFAKE_LOCATION] = radian3(0, 1.25f, 0);
    cinema_popto P;
    P.m_Object = CINFAKE_PLAYER;
    P.m_Location = CINFAKE_LOCATION;
    P.Skip(); // not started: it still places the player once
    EXPECT_TRUE(Scene.Env.Has("move"));
    EXPECT_TRUE(Scene.Env.Has("force idle"));
    EXPECT_TRUE(Scene.Env.Has("rotate 1.25"));
    P.Skip();
    EXPECT_EQ(Scene.Env.Count("move"), 1);

    cinema_popto F; // facing without a location: turns in place
    F.m_Object = CINFAKE_NPC;
    F.m_Facing = CINFAKE_FACING;
    Scene.Env.Positions[CINFAKE_FACING] = vector3(0, 0, 5);
    F.Start();
    EXPECT_TRUE(Scene.Env.Has("rotate 0.00"));
    // Still the one move made by P above: a placement without a location only rotates its object.
    EXPECT_EQ(Scene.Env.Count("move"), 1);

    cinema_ai_trigger T;
    T.m_TriggerName = "OpeningDone";
    T.Skip();
    T.Skip();
    // An ASSERT, because the lines below index the first message. Two skips must have sent just
    // one.
    ASSERT_EQ(Scene.Env.ToGlobals.size(), 1u);
    EXPECT_EQ(Scene.Env.ToGlobals[0].type, MSG_CINEMA_ACTION);
    EXPECT_STREQ(Scene.Env.ToGlobals[0].name, "OpeningDone");
    EXPECT_EQ(Scene.Env.ToGlobals[0].guid, guid(0));

    cinema_script S;
    S.m_Trigger = CINFAKE_INSTANCE;
    S.Skip();
    S.Skip();
    EXPECT_EQ(Scene.Env.Count("trigger"), 1);
}

// One entry of an action's editor listing as "name kind flags", with the
// object picker's type (or attribute mask) and option, or the choice count.
std::string cinact_Describe(const prop_enum_entry& E, const char* pPrefix)
{
    // The prefix and the backslash after it are cut off: "Actions\Action 2" has 16 characters, so
    // the name starts at 17 and "Shot" remains. A name that is no longer than that is kept whole,
    // which keeps the pointer inside the string.
    const size_t Cut = std::strlen(pPrefix) + 1;
    std::string s = std::strlen(E.Name) > Cut ? std::string(E.Name + Cut) : std::string(E.Name);
    char Tail[64];
    std::snprintf(Tail, sizeof(Tail), " %d 0x%02x", static_cast<int>(E.Kind), static_cast<unsigned>(E.Flags));
    s += Tail;
    // Tail is used again here, after its kind and flags were appended to the result. The last
    // branch has to empty it, or plain entries would get their kind and flags twice.
    if (E.Kind == PROP_TYPE_OBJECT_REF || E.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
        std::snprintf(Tail, sizeof(Tail), " picks %u/%u", static_cast<unsigned>(E.Value),
                      static_cast<unsigned>(E.Option));
    else if (E.Kind == PROP_TYPE_ENUM || E.Kind == PROP_TYPE_ENUM_BY_NAME)
        std::snprintf(Tail, sizeof(Tail), " of %d", static_cast<int>(E.IntMax));
    else
        Tail[0] = 0;
    return s + Tail;
}

// The texts an enumeration entry offers.
std::vector<std::string> cinact_Choices(const prop_enum_entry& E)
{
    std::vector<std::string> Out;
    // An entry without a choice list has a null pointer and gives an empty result. The texts are
    // copied, so the result stays usable after the action's list is emptied.
    for (s32 i = 0; E.pChoices && i < E.pChoices->GetCount(); i++)
        Out.push_back((*E.pChoices)[i].Get());
    return Out;
}

// Lists the action as number 2, which has to agree with the prefix cut from the names. The order
// of the entries is kept, since the tests compare it, and the global saved-only switch is always
// put back.
std::vector<std::string> cinact_Listing(cinema_action& A, bool bSavedOnly)
{
    prop_enum List;
    prop_SetSavedOnly(bSavedOnly ? TRUE : FALSE);
    A.EnumeratePropertiesAt(2, List);
    prop_SetSavedOnly(FALSE);
    std::vector<std::string> Out;
    for (s32 i = 0; i < List.GetCount(); i++)
        Out.push_back(cinact_Describe(List[i], "Actions\\Action 2"));
    return Out;
}

// Every kind lists its own entries before or after the common four, as its
// state asks; none of them is kept in save states, so a saved-only pass
// lists "Done" alone for every kind.
TEST(cinema_action_test, EachKindListsItsOwnPropertiesAroundTheCommonOnes)
{
    cinema_scene Scene;
    // Two names in the fake give the "of 2" expected in the AI trigger's row.
    Scene.Env.TriggerNames.Append(qstring("GateOpens"));
    Scene.Env.TriggerNames.Append(qstring("NONE"));
    const std::vector<std::string> Common = {"Shot 1 0x04", "Offset 2 0x04", "Duration 2 0x00", "Done 3 0x34"};
    const std::vector<std::string> Xyz = {"\\X 2 0x12", "\\Y 2 0x12", "\\Z 2 0x12"};
    const std::vector<std::string> Pyr = {"\\Pitch 10 0x12", "\\Yaw 10 0x12", "\\Roll 10 0x12"};
    const std::vector<std::string> Rgba = {"Color 17 0x01", "Color\\R 1 0x10", "Color\\G 1 0x10",
                                           "Color\\B 1 0x10", "Color\\A 1 0x10"};
    // A compound entry ("name kind flags") and its components after it.
    auto With = [](const std::string& Name, const char* pKindFlags, const std::vector<std::string>& Parts) {
        std::vector<std::string> Out = {Name + " " + pKindFlags};
        for (const std::string& p : Parts)
            Out.push_back(Name + p);
        return Out;
    };
    auto Join = [](std::initializer_list<std::vector<std::string>> Lists) {
        std::vector<std::string> Out;
        for (const auto& L : Lists)
            Out.insert(Out.end(), L.begin(), L.end());
        return Out;
    };
    const std::vector<std::string> CameraTail = {"FOV Start 10 0x02", "FOV End 10 0x02", "Transition 3 0x02",
                                                 "Looping 3 0x02"};
    // Setup changes the new action before it is listed, and is null where the defaults will do.
    // Its casts are valid only because Type in the same row decides the class: 4 makes a camera, 8
    // a screen effect.
    struct row
    {
        const char* pName;
        s32 Type;
        std::function<void(cinema_action&)> Setup;
        std::vector<std::string> Own; // the kind's own entries
        bool bOwnFirst;
    };
    // The entries depend on the action's state. A programmatic camera shows its target's offset
    // entries only once it has a target, and its end orientation and offset only when it is not
    // static. Each effect type shows just the fields it uses.
    const std::vector<row> Rows = {
        {"AI", 1, nullptr, {}, false},
        {"animation (answers its own paths, lists none)", 2, nullptr, {}, false},
        {"sound", 3, nullptr, {}, false},
        {"music", 11, nullptr, {}, false},
        {"camera along a path", 4, nullptr,
         Join({{"Camera Type 12 0x02 of 2", "Camera Path 15 0x00 picks 32/0"}, CameraTail}), true},
        {"programmatic static camera without a target", 4,
         [](cinema_action& A) { static_cast<cinema_camera&>(A).m_CameraType = CINEMA_CAMERA_PROGRAMMATIC; },
         Join({{"Camera Type 12 0x02 of 2", "Target 16 0x00 picks 80/1", "Static Camera 3 0x02"},
               With("Start Orient", "11 0x03", Pyr), With("Start Offset", "8 0x03", Xyz), CameraTail}),
         true},
        {"programmatic moving camera on a target", 4,
         [](cinema_action& A) {
             cinema_camera& C = static_cast<cinema_camera&>(A);
             C.m_CameraType = CINEMA_CAMERA_PROGRAMMATIC;
             C.m_Target = CINFAKE_NPC;
             C.m_bStaticCamera = FALSE;
         },
         Join({{"Camera Type 12 0x02 of 2", "Target 16 0x00 picks 80/1", "Static Camera 3 0x02",
                "Relative To Target 3 0x02"},
               With("Target Offset", "8 0x03", Xyz), {"Edit Target Offset 3 0x00"},
               With("Start Orient", "11 0x03", Pyr), With("Start Offset", "8 0x03", Xyz),
               With("End Orient", "11 0x03", Pyr), With("End Offset", "8 0x03", Xyz), CameraTail}),
         true},
        {"dialogue", 5, nullptr, {"Speaker 16 0x00 picks 80/0", "Force End After Duration Expires 3 0x02"}, true},
        {"placement", 6, nullptr,
         {"Target Object 16 0x00 picks 80/0", "Target Location 15 0x00 picks 47/1", "Target Facing 15 0x00 picks 28/0",
          "SetFacing 3 0x00"},
         true},
        {"script", 7, nullptr, {"Trigger Object 15 0x02 picks 53/0"}, true},
        {"shake", 8, [](cinema_action& A) { static_cast<cinema_fx&>(A).m_FxType = CINEMA_FX_SHAKE; },
         {"Fx Type 12 0x00 of 4", "Magnitude 2 0x00", "Frequency 2 0x00", "Rolling 3 0x00"}, false},
        {"fade (the default effect)", 8, nullptr, Join({{"Fx Type 12 0x00 of 4", "Fadeout 3 0x00"}, Rgba}), false},
        {"wipe", 8, [](cinema_action& A) { static_cast<cinema_fx&>(A).m_FxType = CINEMA_FX_WIPE; },
         Join({{"Fx Type 12 0x00 of 4", "Target (1=closed, 0=open) 2 0x00"}, Rgba}), false},
        {"colour cycle", 8, [](cinema_action& A) { static_cast<cinema_fx&>(A).m_FxType = CINEMA_FX_CYCLE; },
         Join({{"Fx Type 12 0x00 of 4"}, Rgba}), false},
        {"effect of an unknown type", 8, [](cinema_action& A) { static_cast<cinema_fx&>(A).m_FxType = 9; },
         {"Fx Type 12 0x00 of 4"}, false},
        {"animated instance", 9, nullptr,
         {"RigidInstance 15 0x00 picks 5/0", "AnimationName 4 0x02", "Start Animating 3 0x02", "Looping 3 0x02",
          "HideAtShotEnd 3 0x02", "SetToEndOnSkip 3 0x02"},
         true},
        {"AI trigger", 10, nullptr, {"Trigger Name 13 0x00 of 2"}, false},
        {"effect object", 12, nullptr, {"FxObject 15 0x02 picks 45/0", "Expire 2 0x02"}, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        std::unique_ptr<cinema_action> p(cinema::CreateAction(R.Type));
        ASSERT_TRUE(p);
        if (R.Setup)
            R.Setup(*p);
        // Vectors are compared element by element, so an entry that is missing, extra or out of
        // order fails the row, as does a changed flag or range count.
        EXPECT_EQ(cinact_Listing(*p, false), R.bOwnFirst ? Join({R.Own, Common}) : Join({Common, R.Own}));
        EXPECT_EQ(cinact_Listing(*p, true), std::vector<std::string>{"Done 3 0x34"});
    }
}

// The choice lists behind the enumerations and the ranges the editor is given.
TEST(cinema_action_test, ChoiceListsAndRangesOfTheKindsOwnEntries)
{
    cinema_scene Scene;
    // Returns a reference into List, which the next call clears, so each result must be read
    // before Entry is called again. EXPECT is used because an ASSERT cannot leave a function that
    // returns a value.
    auto Entry = [](cinema_action& A, const char* pName, prop_enum& List) -> const prop_enum_entry& {
        List.Clear();
        A.EnumerateProperties("A", List);
        const s32 i = List.Find(qfs("A\\%s", pName));
        EXPECT_GE(i, 0) << pName;
        return List[i < 0 ? 0 : i];
    };
    prop_enum List;

    // The camera types: built for the first camera enumeration, freed with the last camera action.
    auto Camera = std::make_unique<cinema_camera>();
    const prop_enum_entry& Type = Entry(*Camera, "Camera Type", List);
    EXPECT_EQ(cinact_Choices(Type), (std::vector<std::string>{"Path", "Programmatic"}));
    // Points to the array shared by the camera actions, not to the entry. It can therefore be
    // looked at after List is cleared and after the actions are gone, when the array is emptied
    // but still exists.
    const qarray<qstring>* pCameraTypes = Type.pChoices;
    Camera->m_CameraType = CINEMA_CAMERA_PROGRAMMATIC;
    const prop_enum_entry& Fov = Entry(*Camera, "FOV End", List);
    EXPECT_FLOAT_EQ(Fov.FloatMin, 0.0f);
    // A full turn in radians, 2 * pi.
    EXPECT_FLOAT_EQ(Fov.FloatMax, 6.2831855f);
    EXPECT_FLOAT_EQ(Entry(*Camera, "Start Orient", List).RotationMax.Yaw, 6.2831855f);
    EXPECT_FLOAT_EQ(Entry(*Camera, "Start Offset", List).VectorMin.x, PROP_FLOAT_MIN_NORMAL);
    {
        // Dies at the end of this block while the first camera lives, so the number of camera
        // actions falls from two to one and the shared choices must stay.
        cinema_camera Second;
        Second.EnumerateProperties("B", List);
    }
    EXPECT_EQ(pCameraTypes->GetCount(), 2) << "another camera action lives on";
    Camera.reset();
    EXPECT_EQ(pCameraTypes->GetCount(), 0) << "freed with the last camera action";
    cinema_camera Again;
    EXPECT_EQ(cinact_Choices(Entry(Again, "Camera Type", List)).size(), 2u) << "built again";

    // The effect types: filled when empty, emptied by any effect action's destructor.
    cinema_fx Fx;
    const prop_enum_entry& FxType = Entry(Fx, "Fx Type", List);
    EXPECT_EQ(cinact_Choices(FxType), (std::vector<std::string>{"Shake", "Fade", "Wipe", "Cycle"}));
    const qarray<qstring>* pFxTypes = FxType.pChoices;
    // Made only to run the destructor. Fx is still alive, yet the shared list is emptied, because
    // unlike the camera types it does not wait for the last action. The next enumeration fills it
    // again, hence the 4 below.
    delete new cinema_fx;
    EXPECT_EQ(pFxTypes->GetCount(), 0);
    EXPECT_EQ(Entry(Fx, "Fx Type", List).IntMax, 4);
    // The target entry is listed for wipes only, so the type has to be set before looking it up.
    Fx.m_FxType = CINEMA_FX_WIPE;
    const prop_enum_entry& Target = Entry(Fx, "Target (1=closed, 0=open)", List);
    EXPECT_FLOAT_EQ(Target.FloatMin, 0.0f);
    EXPECT_FLOAT_EQ(Target.FloatMax, 1.0f);
    EXPECT_EQ(Entry(Fx, "Color\\A", List).IntMax, 255);

    cinema_fxobj_trigger FxObject;
    const prop_enum_entry& Expire = Entry(FxObject, "Expire", List);
    EXPECT_FLOAT_EQ(Expire.FloatMin, 0.0f);
    EXPECT_FLOAT_EQ(Expire.FloatMax, PROP_FLOAT_MAX);

    // The trigger names are asked for anew at each enumeration.
    cinema_ai_trigger Trigger;
    Scene.Env.TriggerNames.Append(qstring("BridgeFalls"));
    EXPECT_EQ(cinact_Choices(Entry(Trigger, "Trigger Name", List)), std::vector<std::string>{"BridgeFalls"});
    Scene.Env.TriggerNames.Append(qstring("NONE"));
    EXPECT_EQ(Entry(Trigger, "Trigger Name", List).IntMax, 2);
    // One request for each of the two enumerations. A cached list would have missed "NONE", which
    // was added between them.
    EXPECT_EQ(Scene.Env.Count("trigger names"), 2);
}

// Outside the fakes, the trigger names are the AI manager's "Cinema Action"
// triggers in list order, then "NONE".
TEST(cinema_action_test, TriggerNameChoicesAreTheAIManagersCinemaActionTriggers)
{
    // The manager is global, so it is emptied before use and again at the end to keep triggers
    // from leaking between tests.
    g_AIManager.Clear();
    prop_query Count;
    // The count comes first because it makes the slots 0 to 2 that the indexed paths below write
    // to.
    Count.SetInt(3);
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\TriggerCount", Count));
    const struct
    {
        const char* pName;
        s32 Type; // 22: "Cinema Action"
    } Triggers[] = {{"GateOpens", 22}, {"Coins", 1}, {"BridgeFalls", 22}};
    for (s32 i = 0; i < 3; i++)
    {
        prop_query Type, Name;
        Type.SetInt(Triggers[i].Type);
        // Set after SetInt, which makes the kind an integer. In the opposite order the enumeration
        // kind would be lost.
        Type.Kind = PROP_TYPE_ENUM;
        Name.SetString(Triggers[i].pName);
        EXPECT_TRUE(g_AIManager.SetProperty(qfs("AIManager\\Triggers\\Trigger %d\\Type", i), Type));
        EXPECT_TRUE(g_AIManager.SetProperty(qfs("AIManager\\Triggers\\Trigger %d\\Name", i), Name));
    }
    cinema_ai_trigger T;
    prop_enum List;
    T.EnumerateProperties("A", List);
    const s32 i = List.Find("A\\Trigger Name");
    ASSERT_GE(i, 0);
    // "Coins" has type 1 and is left out. The other two keep their order in the manager, and
    // "NONE" is added at the end without being a trigger.
    EXPECT_EQ(cinact_Choices(List[i]), (std::vector<std::string>{"GateOpens", "BridgeFalls", "NONE"}));
    g_AIManager.Clear();
}
} // namespace
