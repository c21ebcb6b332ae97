// The player's sounds and rumble over recording services: the pulse table
// and the rumble setting, one push loop voice, the ring's ducking and the
// choice of death, hit and staff-plant sounds.
#include "Support/Characters/Wemble/WembleSounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stands in for the sound, ducking and rumble services and writes down each sound name, released
// voice and pulse. Creating one installs it for the whole program and destroying it takes it out,
// so a test needs just one at a time, made before the sounds object. The tests then call
// wemble_sounds and compare the record with the names and numbers expected.
struct sound_recorder
{
    std::vector<std::string> Played;
    std::vector<u32> Released;
    std::vector<std::vector<f32>> Pulses;
    // Up on a duck, down on its end, so 0 means the two are balanced.
    s32 Ducks = 0;
    bool bRumble = true;
    // Starts at 1 because voice 0 counts as not playing in the services below.
    u32 NextVoice = 1;

    static sound_recorder*& Current()
    {
        static sound_recorder* s_p = nullptr;
        return s_p;
    }
    sound_recorder()
    {
        // Filled by position, so the order must follow the fields of wemble_sound_services.
        static const wemble_sound_services s_Services = {
            [](const char* pName) -> u32 {
                Current()->Played.push_back(pName);
                return Current()->NextVoice++;
            },
            [](u32 Voice) { return Voice != 0; },
            [](u32 Voice) { Current()->Released.push_back(Voice); },
            []() { Current()->Ducks++; },
            []() { Current()->Ducks--; },
            [](f32 Seconds, f32 Intensity, s32 Pad) {
                Current()->Pulses.push_back({Seconds, Intensity, static_cast<f32>(Pad)});
            },
            []() -> qbool { return Current()->bRumble; },
        };
        Current() = this;
        wemblesnd_SetServices(&s_Services);
    }
    ~sound_recorder()
    {
        // Uninstalled first, as the services use Current() without checking it.
        wemblesnd_SetServices(nullptr);
        Current() = nullptr;
    }
};

TEST(wemble_sounds, RumblePulses)
{
    // Declared before S and so destroyed after it: the services outlast the object that uses them.
    sound_recorder Rec;
    wemble_sounds S;
    S.Rumble(WEMBLE_RUMBLE_HIT, 1.0f);
    S.Rumble(21, 0.5f);
    S.Rumble(25, 1.0f); // outside the table
    S.Rumble(-1, 1.0f);
    // Two of the four calls leave a pulse; 25 and -1 lie beyond either end of the table and are
    // dropped.
    ASSERT_EQ(Rec.Pulses.size(), 2u);
    EXPECT_FLOAT_EQ(Rec.Pulses[0][0], 0.4f);
    EXPECT_FLOAT_EQ(Rec.Pulses[0][1], 0.75f);
    EXPECT_FLOAT_EQ(Rec.Pulses[0][2], 0.0f);
    EXPECT_FLOAT_EQ(Rec.Pulses[1][0], 3.5f);
    EXPECT_FLOAT_EQ(Rec.Pulses[1][1], 0.5f);
    Rec.bRumble = false;
    S.Rumble(WEMBLE_RUMBLE_HIT, 1.0f);
    EXPECT_EQ(Rec.Pulses.size(), 2u) << "rumble off: no pulse";
    EXPECT_TRUE(Rec.Played.empty());
}

TEST(wemble_sounds, LoopsAndChoices)
{
    sound_recorder Rec;
    wemble_sounds S;
    S.StartPushLoop(1);
    // Ignored while the first voice plays, even though the argument differs; a new choice of loop
    // needs a stop first.
    S.StartPushLoop(2);
    ASSERT_EQ(Rec.Played.size(), 1u) << "one push loop voice";
    EXPECT_EQ(Rec.Played[0], "PushBlockWood_Loop");
    S.StopPushLoop();
    S.StartPushLoop(7);
    EXPECT_EQ(Rec.Played.back(), "PushBlock_Loop");

    S.StartRingEffect();
    S.StartRingEffect();
    // The second start must not duck again, or the single stop below would leave the count at 1.
    EXPECT_EQ(Rec.Ducks, 1);
    S.StopRingEffect(FALSE);
    EXPECT_EQ(Rec.Ducks, 0);
    EXPECT_EQ(Rec.Played.back(), "RingEffect_Off");

    // Drops the loop and ring names, so the list below begins with the death sounds.
    Rec.Played.clear();
    S.PlayDeathVox(TRUE);
    S.PlayDeathVox(FALSE);
    S.PlayHitSound(8);
    S.PlayHitSound(17);
    S.PlayHitSound(2);
    S.PlayWeaponSwoosh(0);
    S.PlayWeaponSwoosh(2);
    S.PlayWeaponSwoosh(3);
    S.PlayStaffPlant(5, 9);
    S.PlayStaffPlant(7, 1); // not a ground object type: silence
    S.PlayJumpCoin(FALSE);
    const std::vector<std::string> Expect = {
        "WembleLandDeathStone", "SFX_WEMBLE_DEATH01", "EelBite",         "WembleFlinchVox",  "EnemyBladeImpactFlesh",
        "GlinderSwingSwoosh",   "WembleAttackVox",    "StoneThrowSwoosh", "StickPlantWood",
    };
    // Eleven calls give nine names: the staff plant on 7 and the jump coin with FALSE play
    // nothing. Comparing whole lists also catches a wrong order or an extra sound.
    EXPECT_EQ(Rec.Played, Expect);
}
