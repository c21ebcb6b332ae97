// The mine-cart ride against a fake ride: the player seated on a moving
// cart facing across it (turned round on a reversed section), the swing from
// the cart and back, jumping off a halted cart, resuming a halted ride, and
// no ride at all; the ride's key combination on a "Glintfall" level.
#include "wemble_globals_fake.h"
#include "wemble_harness.h"

#include <gtest/gtest.h>

struct wcarttest_ride
{
    vector3 At = vector3(400, 50, 300);
    f32 Speed = 150.0f; // along +z
    bool bHalted = false, bReversed = false;
    s32 Resets = 0, Resumes = 0, Swings = 0, Track = -1;
};

namespace
{
wcarttest_ride* s_pWCartRide = nullptr;
const wemble_cart_hooks s_WCartHooks = {
    [](s32 Track) { s_pWCartRide->Track = Track; },
    [](f32 dt) {
        if (!s_pWCartRide->bHalted)
            s_pWCartRide->At.z += s_pWCartRide->Speed * dt;
    },
    []() { s_pWCartRide->Resets++; },
    []() -> qbool { return s_pWCartRide->bHalted ? TRUE : FALSE; },
    []() {
        s_pWCartRide->Resumes++;
        s_pWCartRide->bHalted = false;
    },
    []() -> qbool { return s_pWCartRide->bReversed ? TRUE : FALSE; },
    [](matrix4* pOut) {
        pOut->Identity();
        pOut->SetTranslation(s_pWCartRide->At);
    },
    []() { s_pWCartRide->Swings++; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
} // namespace

class wemble_cart : public ::testing::Test
{
protected:
    wemble_harness H;
    wcarttest_ride Ride;
    wemble_cart()
    {
        s_pWCartRide = &Ride;
        wemblecart_SetHooks(&s_WCartHooks);
    }
    ~wemble_cart() override
    {
        wemblecart_SetHooks(nullptr);
        s_pWCartRide = nullptr;
    }
    wemble* Board()
    {
        wemble* p = H.Spawn(vector3(300, 5, 300));
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90));
        p->StartMineCartRide(2);
        H.Step();
        return p;
    }
};

TEST_F(wemble_cart, RidesSeatedAcrossTheCartAndSwingsFromIt)
{
    wemble* p = Board();
    EXPECT_EQ(Ride.Track, 2);
    EXPECT_EQ(p->m_CurrentState, STATE_MINE_CART_RIDE);
    H.Seconds(1.0f);
    EXPECT_EQ(p->m_CurrentState, STATE_MINE_CART_RIDE);
    // The seat 13 ahead of the cart's origin, the player facing a quarter turn off the track.
    EXPECT_NEAR(p->GetPosition().z, Ride.At.z + 13.0f, 0.01f);
    EXPECT_NEAR(p->GetPosition().x, 400.0f, 0.01f);
    EXPECT_NEAR(p->m_AnimPlayer.m_Yaw, 1.5707964f, 1e-4f);
    Ride.bReversed = true;
    H.Step();
    EXPECT_NEAR(std::fabs(q_MinAngleDiff(p->m_AnimPlayer.m_Yaw, -1.5707964f)), 0.0f, 1e-4f);

    // The swing button: a swing from the cart, then riding on; the ride keeps going.
    H.Press(&wharn_pad::bUse);
    EXPECT_EQ(p->m_CurrentState, STATE_MINE_CART_SWING);
    EXPECT_EQ(Ride.Swings, 1);
    EXPECT_TRUE(p->m_bGlinderInHand);
    ASSERT_TRUE(H.StepUntil(STATE_MINE_CART_RIDE, 60));
    EXPECT_EQ(Ride.Resets, 0) << "swing and ride are one ride";
}

TEST_F(wemble_cart, AHaltedRideResumesOrIsLeftByAJump)
{
    wemble* p = Board();
    Ride.bHalted = true;
    const f32 z = Ride.At.z;
    H.Seconds(0.5f);
    EXPECT_FLOAT_EQ(Ride.At.z, z) << "the cart waits";
    H.Press(&wharn_pad::bUse);
    EXPECT_EQ(Ride.Resumes, 1);
    EXPECT_EQ(p->m_CurrentState, STATE_MINE_CART_RIDE);
    Ride.bHalted = true;
    H.Press(&wharn_pad::bJump);
    EXPECT_EQ(p->m_CurrentState, STATE_JUMP);
    EXPECT_GE(Ride.Resets, 1);
    EXPECT_GT(p->m_vVelocity.x, 200.0f) << "pushed off along the facing";
}

TEST_F(wemble_cart, WithoutARideThePlayerIsPutBackOnItsFeet)
{
    wemblecart_SetHooks(nullptr);
    wemble* p = H.Spawn(vector3(300, 5, 300));
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
    p->StartMineCartRide(0);
    H.Step();
    EXPECT_NE(p->m_CurrentState, STATE_MINE_CART_RIDE);
    EXPECT_TRUE(H.StepUntil(STATE_IDLE, 60));
}

// The level's globals object of every test of this program.
OBJECT_DESC(s_WharnGlobalsDesc, GLOBALS_TYPE, "Globals", wharn_globals, 0, FALSE);

// The raw inputs of the key combination come from the fake devices.
TEST_F(wemble_cart, TheKeyCombinationStartsAndStopsTheRideOnGlintfallLevelsOnly)
{
    static wemble_input_host s_Host;
    wembleinput_SetHost(nullptr);
    s_Host = wembleinput_GetHost();
    s_Host.RawIsPressed = [](s32 Id) { return fake_devices::Current()->Held.count(Id) != 0; };
    wembleinput_SetHost(&s_Host);
    struct row
    {
        const char* pLevel;
        std::vector<s32> Keys;
        bool bRides;
    } Rows[] = {
        {"Ch05_Glintfall", {125, 97, 98}, true},
        {"Glintfall", {125, 97, 98}, true},
        {"Ch05_Glintfall", {125, 97}, false},
        {"ch05_glintfall", {125, 97, 98}, false}, // the name test minds the letter case
        {"Ch03_Elsewhere", {125, 97, 98}, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(std::string(R.pLevel) + " with " + std::to_string(R.Keys.size()) + " keys");
        const guid Globals = wharn_AddGlobals(R.pLevel);
        Ride = wcarttest_ride();
        wemble* p = H.Spawn(vector3(300, 5, 300));
        ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));
        auto HoldKeys = [&]() {
            for (s32 Id : R.Keys)
                H.Dev.Held.insert(Id);
            H.Step();
            for (s32 Id : R.Keys)
                H.Dev.Held.erase(Id);
        };
        HoldKeys();
        H.Step();
        EXPECT_EQ(p->m_CurrentState == STATE_MINE_CART_RIDE, R.bRides) << wemble::GetStateName(p->m_CurrentState);
        if (R.bRides)
        {
            EXPECT_EQ(Ride.Track, 0);
            // Held again at once: the key timer has not run 0.1 s yet.
            HoldKeys();
            EXPECT_EQ(p->m_CurrentState, STATE_MINE_CART_RIDE);
            H.Step(3);
            HoldKeys();
            EXPECT_NE(p->m_CurrentState, STATE_MINE_CART_RIDE) << "the second press gets off the cart";
            EXPECT_GE(Ride.Resets, 1);
        }
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        g_ObjMgr.DestroyObject(Globals);
    }
    wembleinput_SetHost(nullptr);
}
