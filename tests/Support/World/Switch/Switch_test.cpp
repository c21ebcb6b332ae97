// Switches: the toggle and what it drives, the delay of the player's use, the
// one-shot switch, the lever animation, the target table and the properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Support/World/Pickup/interact1_test_support.h"
#include "Support/World/Slider/Slider.h"
#include "Support/World/Switch/Switch.h"

// Checks what flipping a switch sets off and when a player may flip it again. Lever imports a
// switch together with two possible targets, an animated door and a slider, and each test chooses
// which GUIDs the switch names. Toggle and SetOn flip the state and raise the message, sound and
// target effects, while setting the "on" property changes the state alone. Time passes only
// through Steps, so delays and animations are measured in steps of 1/30 s.
constexpr f32 STEST_STEP = 1.0f / 30.0f;

class switch_test : public i1_world
{
protected:
    // A lever (animated, 11 frames) with a rigid-instance door and a slider as targets.
    Switch* Lever(std::vector<u64> Targets, std::vector<level_world1_value> Extra = {})
    {
        PutBox("box.rgeom");
        PutSlide("lever.anim", 11, false);
        PutSlide("door.anim", 11, false);
        level_interact1_object S = level_Interact1Object("Switch", 0x51, "Lever", "box.rgeom", {0, 0, 0});
        S.Values.push_back(level_W1Text("AnimationResource", "lever.anim"));
        for (const level_world1_value& V : Extra)
            S.Values.push_back(V);
        S.Targets = Targets;
        level_interact1_object Door = level_Interact1Object("Slider", 0x39, "Gate", "box.rgeom", {0, 0, 0});
        Door.Values.push_back(level_W1("Position0", {0, 0, 0}));
        Door.Values.push_back(level_W1("Position1", {0, 300, 0}));
        Door.Values.push_back(level_W1("Rate", {2}));
        level_world1_object R = level_RigidInstance(0x05, "Door", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        R.Values.push_back(level_W1Text("AnimationResource", "door.anim"));
        // The door starts at rest, so an animating flag seen later comes from the switch.
        R.Values.push_back(level_W1("IsAnimating", {0}));
        Import({R});
        const std::vector<guid> G = ImportI1({S, Door});
        // The switch is first in the import list, so it is the first GUID returned.
        return G.empty() ? nullptr : Get<Switch>(G[0]);
    }
};

TEST_F(switch_test, ToggleSendsSwitchHitPlaysTheLeverSoundAndDrivesItsTargets)
{
    // The fixture creates no object with GUID 0x777. It still counts as a target, and the two real
    // ones must be driven all the same.
    Switch* s = Lever({0x05, 0x39, 0x777});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTargetCount(), 3);
    Globals();
    rigid_instance* pDoor = Get<rigid_instance>(0x05);
    slider* pGate = Get<slider>(0x39);
    ASSERT_TRUE(pDoor && pGate);
    EXPECT_FALSE(pDoor->GetInstanceFlags() & RIGID_FLAG_ANIMATING);

    s->Toggle();
    EXPECT_TRUE(s->IsOn());
    EXPECT_EQ(s->GetToggleCount(), 1);
    EXPECT_EQ(MessageTypes(), std::vector<s32>({MSG_SWITCH_HIT}));
    EXPECT_EQ(w1test_Messages()[0].Guid, s->GetGuid());
    EXPECT_EQ(CountSound("MineTrackLever"), 1);
    EXPECT_TRUE(pDoor->GetInstanceFlags() & RIGID_FLAG_ANIMATING); // a non-looping animation starts
    EXPECT_EQ(pGate->GetTargetPose(), 1);
    // The gate reaches pose 1 in 1 / Rate = 0.5 s.
    Steps(pGate, 14, STEST_STEP);
    EXPECT_EQ(pGate->GetCurrentPose(), 0);
    Steps(pGate, 2, STEST_STEP);
    EXPECT_EQ(pGate->GetCurrentPose(), 1);
}

TEST_F(switch_test, PlayerIsRefusedForTheDelayAfterStartAndAfterEveryFlip)
{
    Switch* s = Lever({});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTargetCount(), 0);
    // No delay is given, and the wait turns out to be 1 s: 29 steps are 0.97 s and still refused,
    // 31 steps are 1.03 s and allowed. The flip starts the same wait again.
    Steps(s, 29, STEST_STEP);
    EXPECT_FALSE(s->CanToggle());
    Steps(s, 2, STEST_STEP);
    EXPECT_TRUE(s->CanToggle());
    s->Toggle(); // without targets it still sounds
    EXPECT_EQ(CountSound("MineTrackLever"), 1);
    EXPECT_FALSE(s->CanToggle());
    Steps(s, 31, STEST_STEP);
    EXPECT_TRUE(s->CanToggle());
}

TEST_F(switch_test, OneShotSwitchServesThePlayerOnceButStillFlipsForOthers)
{
    // A delay of -1 drops the initial wait and allows the player a single use. The 300 steps below
    // are 10 s, and the time since the toggle stays at -1 throughout, so waiting never makes it
    // available again.
    Switch* s = Lever({}, {level_W1("ToggleDelay", {-1})});
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->CanToggle());
    s->Toggle();
    EXPECT_FALSE(s->CanToggle());
    Steps(s, 300, STEST_STEP);
    EXPECT_FALSE(s->CanToggle());
    EXPECT_EQ(s->GetTimeSinceToggle(), -1.0f);
    s->SetOn(FALSE); // an AI action or a script
    EXPECT_FALSE(s->IsOn());
    EXPECT_EQ(s->GetToggleCount(), 2);
}

TEST_F(switch_test, SetOnWithTheCurrentStateDoesNothing)
{
    Switch* s = Lever({});
    Globals();
    // The switch starts off, so this asks for the state it already has: no message, no sound and
    // no count.
    s->SetOn(FALSE);
    EXPECT_TRUE(w1test_Messages().empty());
    EXPECT_TRUE(i1test_Log().Sounds.empty());
    EXPECT_EQ(s->GetToggleCount(), 0);
}

TEST_F(switch_test, LeverRunsToItsEndWhenOnAndBackWhenOff)
{
    Switch* s = Lever({});
    ASSERT_TRUE(s->AnimDataAvailable());
    s->Toggle();
    Steps(s, 30, STEST_STEP);
    EXPECT_NEAR(s->GetAnimPlayer()->m_Frame, 9.0f, 0.01f); // frame count - 2, held there
    s->Toggle();
    Steps(s, 30, STEST_STEP);
    EXPECT_NEAR(s->GetAnimPlayer()->m_Frame, 0.0f, 0.01f);
}

TEST_F(switch_test, ExportKeepsTheTargetsItImported)
{
    Switch* s = Lever({0x05, 0x39});
    ASSERT_NE(s, nullptr);

    // DUMKIN_WRITE_SEEDS=<folder>: keep the level layer as a fuzz seed.
    if (const char* pSeeds = std::getenv("DUMKIN_WRITE_SEEDS"))
        std::filesystem::copy_file(m_Dir.File("Test.export"), std::string(pSeeds) + "/switch.export",
                                   std::filesystem::copy_options::overwrite_existing);
    Switch* t = RoundTrip(s, "Switch");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetTargetCount(), 2);
    EXPECT_EQ(t->GetTarget(0), 0x05u);
    EXPECT_EQ(t->GetTarget(1), 0x39u);
}

TEST_F(switch_test, PropertiesSetBitsWithoutEventsAndActivatedSyncsTheTargets)
{
    Switch* s = Lever({0x05}, {level_W1("ReverseAnimForOff", {1})});
    ASSERT_NE(s, nullptr);
    Globals();
    prop_query Q;
    Q.SetBool(TRUE);
    // The name is matched without regard to case, since the property is listed as "On". It is set
    // before "Activated" so that the targets are synced to the on state.
    EXPECT_TRUE(s->SetProperty("on", Q));
    EXPECT_TRUE(s->IsOn());
    EXPECT_TRUE(w1test_Messages().empty());
    Q.SetInt(1);
    EXPECT_FALSE(s->SetProperty("ToggleDelay", Q));
    EXPECT_FALSE(s->SetProperty("Rock Can Trigger", Q));
    Q.SetBool(TRUE);
    s->SetProperty("Activated", Q);
    rigid_instance* pDoor = Get<rigid_instance>(0x05);
    ASSERT_TRUE(pDoor->AnimDataAvailable());
    // No step has run since the import, so the door was put at its end frame directly: 11 frames -
    // 2 = 9.
    EXPECT_NEAR(pDoor->GetAnimPlayer()->m_Frame, 9.0f, 0.01f);
    EXPECT_EQ(pDoor->GetAnimRecord()->Rate, 1.0f);
    prop_query Out;
    ASSERT_TRUE(s->GetProperty(&Out, "Activated"));
    EXPECT_TRUE(Out.Data.Bool);
    // Saved: "On", "TimeSinceToggle", "Activated".
    prop_SetSavedOnly(TRUE);
    prop_enum List;
    s->EnumerateProperties(List);
    prop_SetSavedOnly(FALSE);
    EXPECT_GE(List.Find("On"), 0);
    EXPECT_GE(List.Find("TimeSinceToggle"), 0);
    EXPECT_GE(List.Find("Activated"), 0);
    EXPECT_LT(List.Find("ToggleDelay"), 0);
}
