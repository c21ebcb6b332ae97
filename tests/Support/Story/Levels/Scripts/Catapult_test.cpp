// The catapult controller: the angle wrap, the shorter turn (the negative
// way at exactly half a turn), an empty target volume aimed at its centre,
// the barrel launched at the throw's kind-1 event and exploding after 5 s
// when it hits nothing, the shadow's growth, and a saved target out of range.
#include <cmath>
#include <sys/stat.h>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Story/Levels/Scripts/Catapult.h"
#include "Support/World/Trigger/Trigger.h"
#include "anim_writer.h"
#include "levelscripts_test_support.h"

namespace
{
constexpr f32 CTEST_PI = 3.14159265f;
constexpr f32 CTEST_DT = 1.0f / 30.0f;
} // namespace

TEST(catapult_wrap, AnglesLandInMinusPiToPi)
{
    struct row
    {
        f32 In, Out;
    };
    const row Rows[] = {{0.0f, 0.0f},        {CTEST_PI, -CTEST_PI}, {-CTEST_PI, -CTEST_PI}, {3 * CTEST_PI, -CTEST_PI},
                        {1.0f + 20 * CTEST_PI, 1.0f}, {-1.0f - 40 * CTEST_PI, -1.0f}, {std::nanf(""), 0.0f},
                        {INFINITY, 0.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.In);
        EXPECT_NEAR(catapult_WrapAngle(R.In), R.Out, 2e-3f);
    }
    const f32 Huge = catapult_WrapAngle(1.0e30f);
    EXPECT_TRUE(Huge >= -CTEST_PI && Huge < CTEST_PI);
    // The shadow: half-size 10 at the launch, 33.3 more a second; grey 85 a second.
    EXPECT_FLOAT_EQ(catapult_ctrl::ShadowHalfSize(0.0f), 10.0f);
    EXPECT_NEAR(catapult_ctrl::ShadowHalfSize(1.5f) - catapult_ctrl::ShadowHalfSize(0.5f), 33.33f, 0.01f);
    EXPECT_EQ(catapult_ctrl::ShadowGrey(1.0f), 85);
    EXPECT_EQ(catapult_ctrl::ShadowGrey(4.0f), u8(340 & 0xFF));
}

class catapult : public levelscripts_world
{
protected:
    void SetUp() override
    {
        levelscripts_world::SetUp();
        // The throw: 60 frames, its launch marker (kind 1) on frames 20 to 21, 300 cm up.
        animw_group G = animw_OneBoneGroup("catapult", "throw", 60, false, [](s32) { return animw_key(); });
        animw_event E;
        E.Type = "Launch";
        E.Name = "Launch";
        E.Ints = {20, 21, 0, 1};
        E.Vectors = {vector3(0, 300, 0)};
        G.Anims[0].Events.push_back(E);
        std::vector<u8> Bytes;
        std::string Error;
        ASSERT_TRUE(animw_Write(G, Bytes, Error)) << Error;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File("catapult.anim"), Bytes));
        m_Catapult = Place("Catapult 001", vector3(0, 0, 0));
        static_cast<rigid_instance*>(Get(m_Catapult))->SetAnimationResource("catapult.anim");
        m_Barrel = Place("Catapult 001 Projectile", vector3(0, 0, 0));
        m_Trigger = Place(TRIGGER_TYPE_ID, "Cat 001 Trigger", vector3(0, 0, 300));
        m_Volume = Place(VOLUME_TYPE_ID, "Catapult 001 Target 2", vector3(0, 0, -2000));
        m_Ctrl.SetUp(m_Catapult, m_Barrel, 0, 0, m_Trigger, 0);
        m_Ctrl.SetTarget(1, m_Volume);
    }
    void TearDown() override
    {
        m_Ctrl.Kill();
        levelscripts_world::TearDown();
    }
    void Step()
    {
        Get(m_Catapult)->OnAdvanceLogic(CTEST_DT);
        m_Ctrl.Update(CTEST_DT);
    }
    catapult_ctrl m_Ctrl;
    guid m_Catapult = 0, m_Barrel = 0, m_Trigger = 0, m_Volume = 0;
};

TEST_F(catapult, TheTriggerTurnsItTheShortWayAndTheBarrelFallsOnTheEmptyVolume)
{
    EXPECT_TRUE(static_cast<rigid_instance*>(Get(m_Barrel))->IsHidden()) << "set up hides the barrel";
    m_Ctrl.Update(CTEST_DT);
    EXPECT_EQ(m_Ctrl.GetState(), CATAPULT_READY) << "no slave, no trigger";
    static_cast<trigger*>(Get(m_Trigger))->SetTriggered(TRUE);
    m_Ctrl.Update(CTEST_DT);
    ASSERT_EQ(m_Ctrl.GetState(), CATAPULT_AIMING);
    // The aim lies exactly behind: half a turn, taken the negative way at 90 degrees a second.
    m_Ctrl.Update(0.1f);
    EXPECT_EQ(m_Ctrl.GetAimObject(), m_Volume) << "no candidate: the volume itself";
    EXPECT_NEAR(m_Ctrl.GetYaw(), -0.1f * CTEST_PI * 0.5f, 1e-4f);
    s32 Steps = 0;
    while (m_Ctrl.GetState() == CATAPULT_AIMING && Steps++ < 200)
        Step();
    ASSERT_EQ(m_Ctrl.GetState(), CATAPULT_THROWING);
    EXPECT_NEAR(std::fabs(m_Ctrl.GetYaw()), CTEST_PI, 0.02f);
    const vector3 Centre = Get(m_Volume)->GetBBox().GetCenter();
    EXPECT_NEAR((m_Ctrl.GetAimPoint() - Centre).Length(), 0.0f, 0.01f);
    // The barrel leaves at the launch marker and flies; with nothing to hit it explodes after 5 s.
    while (!m_Ctrl.IsProjectileFlying() && Steps++ < 400)
        Step();
    ASSERT_TRUE(m_Ctrl.IsProjectileFlying());
    EXPECT_NEAR(Get(m_Barrel)->GetPosition().y, 300.0f, 50.0f);
    while (m_Ctrl.IsProjectileFlying() && m_Ctrl.GetFlightTime() < 2.5f - CTEST_DT / 2)
        Step();
    EXPECT_NEAR((Get(m_Barrel)->GetPosition() - Centre).Length(), 0.0f, 5.0f) << "on the aim point at 2.5 s";
    while (m_Ctrl.IsProjectileFlying() && Steps++ < 1000)
        Step();
    EXPECT_GT(m_Ctrl.GetFlightTime(), 5.0f);
    EXPECT_LT(m_Ctrl.GetFlightTime(), 5.0f + 2 * CTEST_DT);
    // Landed: the trigger is reset and the catapult is ready again, with no slave and no trigger it waits.
    for (s32 i = 0; i < 5; i++)
        Step();
    EXPECT_EQ(m_Ctrl.GetState(), CATAPULT_READY);
    EXPECT_FALSE(static_cast<trigger*>(Get(m_Trigger))->WasTriggered());
}

TEST_F(catapult, LoadKeepsTheTargetInRange)
{
    struct row
    {
        const char* Name;
        s32 Saved, Loaded;
    };
    const row Rows[] = {{"target 1", 1, 1}, {"target 7", 7, 0}, {"target -1", -1, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        u8 Bytes[16] = {};
        bitstream Out;
        Out.Init(Bytes, sizeof(Bytes));
        Out.WriteU64(guid(12345), 64);
        Out.WriteS32(R.Saved, 32);
        bitstream In;
        In.Init(Bytes, sizeof(Bytes));
        m_Ctrl.Load(In);
        EXPECT_EQ(m_Ctrl.GetCurrentTarget(), R.Loaded);
        EXPECT_EQ(m_Ctrl.GetCinema(), guid(12345));
        EXPECT_EQ(m_Ctrl.GetState(), CATAPULT_READY);
        EXPECT_TRUE(static_cast<rigid_instance*>(Get(m_Barrel))->IsHidden());
    }
}
