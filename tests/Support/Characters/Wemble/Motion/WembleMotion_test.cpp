// The player in motion in a synthetic level with scripted controls: the
// drop from spawn, run/walk/sneak speeds by stick magnitude, the crouch
// slide, jumps and fall damage, fidgets, slipping and sliding, death-fall
// ground and the respawn rule, water and drowning, the ring, coin piles,
// poison, death through the camera's fade, and wall climbing.
#include "wemble_harness.h"

#include <gtest/gtest.h>

#include <cstring>

// The descriptors tie a type id to a name, a class and attribute bits for the objects these tests
// put into the level: the player, plain geometry, a mesh and a moving platform. The platform's
// entry adds the moving-platform attribute to its base bit.
OBJECT_DESC(s_WMotionPlayerDesc, WEMBLE_TYPE, "Wemble", wemble, WEMBLE_ATTR, TRUE);
OBJECT_DESC(s_WMotionGeomDesc, WHARN_GEOM_TYPE, "RigidInstance", wharn_geom, CAMHARNESS_GEOM_ATTR, FALSE);
OBJECT_DESC(s_WMotionMeshDesc, CMSCENE_TYPE, "WMotionMesh", cmscene_geom, CMSCENE_ATTR | 0x1, FALSE);
OBJECT_DESC(s_WMotionPlatformDesc, WHARN_PLATFORM_TYPE, "Internal", wharn_platform, 0x1 | WEMBLE_MOVING_PLATFORM_ATTR,
            TRUE);

static const vector3 WMOT_START(300.0f, 60.0f, 300.0f);

// GoogleTest builds a new fixture, and so a new harness, for each test. The inventory and the
// object manager are globals, though, so a test that runs several rows must reset the health and
// destroy its player and geometry itself before the next row.
class wemble_motion : public ::testing::Test
{
protected:
    wemble_harness H;
    // Returns the player standing idle on the ground with his safe point set there. Tests that
    // must watch the fall, a slide or drowning call H.Spawn instead, because this would step past
    // what they look for or wait for an idle that does not come.
    wemble* Start(const vector3& At = WMOT_START, f32 Yaw = 0.0f)
    {
        wemble* p = H.Spawn(At, Yaw);
        // An EXPECT, since GoogleTest's ASSERT macros need a function returning void. When the
        // wait fails, the player is still returned and the test goes on from whatever state he is
        // in.
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90)) << wemble::GetStateName(p->m_CurrentState);
        H.Step();
        p->SetSafePoints(); // the level start stands on the ground
        return p;
    }
};

TEST_F(wemble_motion, DropsFromSpawnIntoIdle)
{
    wemble* p = H.Spawn(WMOT_START);
    H.Step();
    EXPECT_EQ(p->m_CurrentState, STATE_FALL);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 60));
    // At rest his position lies about 1 above the surface he stands on. The other height checks
    // carry the same offset: 41 on a top at 40, 121 on a block of 120, 301 on one of 300.
    EXPECT_NEAR(p->GetPosition().y, 1.0f, 1.5f);
    EXPECT_EQ(p->m_bOnGround, 1);
    EXPECT_FLOAT_EQ(H.Health(), g_WembleInventory.GetMaxHealth()) << "a 60-unit drop does not hurt";
}

TEST_F(wemble_motion, StickMagnitudeChoosesRunWalkAndSpeed)
{
    struct row
    {
        f32 Stick;
        // Bounds in units per second, wide enough for the speed to settle within them. The walk
        // row's formula gives the slow walk 50 + 0.1 / 0.9 * 75 = 58, inside 50 to 65.
        f32 MinSpeed, MaxSpeed;
    } Rows[] = {
        {1.0f, 285.0f, 305.0f},  // full run
        {0.8f, 200.0f, 245.0f},  // bottom of the run band
        {0.5f, 70.0f, 95.0f},    // walk band: 50 + 0.4 / 0.9 * 75 = 83
        {0.2f, 50.0f, 65.0f},    // slow walk
    };
    wemble* p = Start();
    for (const row& R : Rows)
    {
        // Each row starts again from the low-z end, facing +z with the stick released for three
        // steps, so neither the last row's place nor its speed carries over. A full run covers
        // about 450 in the 1.5 s that follow, from z 60 to about 510.
        p->Move(vector3(800, 1, 60), FALSE);
        p->SetYaw(0.0f);
        H.Pad = wharn_pad();
        H.Step(3);
        H.Pad.StickY = R.Stick;
        // The first second brings him up to speed and is left out of the measurement; the speed is
        // the distance of the next half second divided by 0.5.
        H.Seconds(1.0f);
        EXPECT_EQ(p->m_CurrentState, STATE_RUN) << R.Stick;
        const vector3 A = p->GetPosition();
        H.Seconds(0.5f);
        const f32 Speed = (p->GetPosition() - A).Length() / 0.5f;
        EXPECT_GE(Speed, R.MinSpeed) << "stick " << R.Stick;
        EXPECT_LE(Speed, R.MaxSpeed) << "stick " << R.Stick;
        EXPECT_NEAR(p->GetPosition().x, A.x, 1.0f) << "straight along the stick";
    }
}

TEST_F(wemble_motion, SneakAndCrouchSlide)
{
    wemble* p = Start();
    H.Pad.bSneak = true;
    H.Pad.StickY = 0.6f;
    H.Seconds(0.5f);
    EXPECT_EQ(p->m_CurrentState, STATE_SNEAK);
    const vector3 A = p->GetPosition();
    H.Seconds(0.5f);
    const f32 Speed = (p->GetPosition() - A).Length() / 0.5f;
    EXPECT_GE(Speed, 50.0f);
    EXPECT_LE(Speed, 100.0f);

    // Sneak pressed at a full run without the staff: the crouch slide, then sneaking.
    H.Pad = wharn_pad();
    // The slide needs a full run first, so he goes back to the start of the long stretch and runs
    // for half a second with sneak released.
    p->Move(vector3(800, 1, 60), FALSE);
    H.Step(3);
    H.Pad.StickY = 1.0f;
    H.Seconds(0.5f);
    ASSERT_EQ(p->m_CurrentState, STATE_RUN);
    H.Pad.bSneak = true;
    H.Step(2);
    EXPECT_EQ(p->m_CurrentState, STATE_CROUCH_SLIDE);
    // Sneak and the stick both stay held through the slide, so it has to end in sneaking, not in
    // the run it came from.
    H.Seconds(0.8f);
    EXPECT_EQ(p->m_CurrentState, STATE_SNEAK);
}

TEST_F(wemble_motion, FlatJumpLandsWithoutDamage)
{
    wemble* p = Start();
    H.Press(&wharn_pad::bJump);
    EXPECT_EQ(p->m_CurrentState, STATE_JUMP);
    f32 Top = 0.0f;
    // The loop ends with the jump state, or after two seconds if he never comes down, and keeps
    // the highest point seen on the way.
    for (s32 i = 0; i < 60 && p->m_CurrentState == STATE_JUMP; i++)
    {
        H.Step();
        Top = std::max(Top, p->GetPosition().y);
    }
    EXPECT_GT(Top, 100.0f) << "a jump rises well above the step height";
    // A soft landing may already have given way to idle within the step that ended the jump, so
    // either state is accepted here.
    EXPECT_TRUE(p->m_CurrentState == STATE_LAND || p->m_CurrentState == STATE_IDLE);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 30));
    EXPECT_FLOAT_EQ(H.Health(), g_WembleInventory.GetMaxHealth());
}

TEST_F(wemble_motion, FallDamageByDrop)
{
    struct row
    {
        f32 Drop;
        f32 HealthFraction;
        s32 State;
    } Rows[] = {
        {480.0f, 1.0f, STATE_IDLE},
        {650.0f, 0.5f, STATE_IDLE},
        {800.0f, 0.0f, STATE_DEATH},
    };
    for (const row& R : Rows)
    {
        // The inventory outlives the player, so without this the health lost in one row would be
        // the starting health of the next.
        g_WembleInventory.Reset();
        // The extra 1 is his resting height above the floor: starting at 481 and ending at 1 makes
        // the fall exactly the row's 480.
        wemble* p = H.Spawn(vector3(500.0f, R.Drop + 1.0f, 500.0f));
        const f32 Max = g_WembleInventory.GetMaxHealth();
        // Sixty steps are two seconds: long enough for the highest drop, and too short for the
        // fatal row to reach the respawn that follows the camera's fade, so that row still shows
        // the death state and no health.
        H.Step(60);
        EXPECT_EQ(p->m_CurrentState, R.State) << R.Drop << " " << wemble::GetStateName(p->m_CurrentState);
        EXPECT_NEAR(H.Health(), Max * R.HealthFraction, 1.5f) << R.Drop;
        g_ObjMgr.DestroyObject(PLAYER_GUID);
    }
}

TEST_F(wemble_motion, FidgetsAfterTenSecondsIdle)
{
    wemble* p = Start();
    // 9.5 s and then 10.2 s lie on either side of the ten-second limit, so a fidget that comes
    // early fails as surely as one that comes late.
    H.Seconds(9.5f);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
    H.Seconds(0.7f);
    EXPECT_EQ(p->m_CurrentState, STATE_FIDGET);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90)) << "the fidget plays once";
}

TEST_F(wemble_motion, SlipsOnSteepGroundOnly)
{
    // Over the run of 200, a rise of 120 is a slope of about 31 degrees and a rise of 300 one of
    // about 56, which puts the rows on either side of the 45-degree limit.
    struct row
    {
        f32 Rise; // over a run of 200
        bool bSlips;
    } Rows[] = {{120.0f, false}, {300.0f, true}};
    for (const row& R : Rows)
    {
        wemble_harness* h = &H;
        // A ramp rising along +z at x 700..900, starting at z = 700.
        wharn_geom* Ramp = h->Quad({700, 0, 700}, {900, 0, 700}, {900, R.Rise, 900}, {700, R.Rise, 900});
        // At z 850 he is 150 along the 200 of the ramp, so the surface there is at 0.75 of the
        // rise: he starts at 92 over a surface at 90, or at 227 over one at 225.
        wemble* p = H.Spawn(vector3(800.0f, R.Rise * 0.75f + 2.0f, 850.0f));
        H.Seconds(0.2f);
        const vector3 A = p->GetPosition();
        H.Seconds(0.3f);
        EXPECT_EQ(p->m_bSlipping, R.bSlips ? 1 : 0) << R.Rise;
        if (R.bSlips)
            EXPECT_LT(p->GetPosition().z, A.z - 20.0f) << "slides down a slope steeper than 45 degrees";
        else
            EXPECT_NEAR(p->GetPosition().z, A.z, 1.0f) << "stands on a walkable slope";
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        // Both rows build their ramp in the same place, so the old one has to go, or the next
        // player would stand among two overlapping slopes.
        g_ObjMgr.DestroyObject(Ramp->GetGuid());
    }
}

TEST_F(wemble_motion, SlideSurfaceCapsEntrySpeed)
{
    // A slide surface ahead on the floor, a hair above it.
    H.Quad({700, 0.5f, 400}, {900, 0.5f, 400}, {900, 0.5f, 800}, {700, 0.5f, 800}, WHARN_SLIDE);
    wemble* p = Start(vector3(800, 60, 150));
    H.Pad.StickY = 1.0f;
    ASSERT_TRUE(H.StepUntil(STATE_SLIDING, 120));
    // Read on the step the slide begins. He arrives at a full run of roughly 300, so the speed is
    // over the limit unless entering the slide cuts it down.
    EXPECT_LE(p->m_vVelocity.Length(), 250.5f) << "the slide starts at 250 at most";
    H.Pad = wharn_pad();
    H.Step(5);
    EXPECT_EQ(p->m_CurrentState, STATE_SLIDING);
}

TEST_F(wemble_motion, ASlideThatCannotMoveHimEndsAndHeWalksOff)
{
    struct row
    {
        // In the wedged row the block's face at z 690 and a radius of 25 leave his centre no
        // nearer than z 715, so he starts at 716. His far rim is then at 741, where the slope is
        // 1.5 * 41 = 61.5 high, just under his starting height of 70.
        const char* Name;
        bool bNotch;
        vector3 At;
    } Rows[] = {
        // A steep slide whose foot stops 10 short of a block: sliding down,
        // he is held between the two, his cylinder's rim on the slope.
        {"wedged between the slide's foot and a block", true, {750, 70, 716}},
        // Dropped onto level slide ground: nothing carries him anywhere.
        {"at a standstill on level slide ground", false, {750, 30, 750}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Name);
        std::vector<wharn_geom*> Pieces;
        if (R.bNotch)
        {
            Pieces = H.Box({600, 0, 640}, {900, 120, 690});
            Pieces.push_back(H.Quad({650, 0, 700}, {850, 0, 700}, {850, 300, 900}, {650, 300, 900}, WHARN_SLIDE));
        }
        else
            Pieces.push_back(H.Quad({600, 0.5f, 600}, {900, 0.5f, 600}, {900, 0.5f, 900}, {600, 0.5f, 900}, WHARN_SLIDE));
        wemble* p = H.Spawn(R.At);
        // The slide has to be seen before the wait for idle; otherwise a player who never started
        // sliding would pass the next check.
        ASSERT_TRUE(H.StepUntil(STATE_SLIDING, 60)) << wemble::GetStateName(p->m_CurrentState);
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 60)) << "the slide ends: " << wemble::GetStateName(p->m_CurrentState);
        // He is still on slide ground here, so the half second shows that the ended slide does not
        // start again by itself.
        H.Seconds(0.5f);
        EXPECT_EQ(p->m_CurrentState, STATE_IDLE) << "he stands where the slide stopped";
        const vector3 Stop = p->GetPosition();
        // Sideways is the way out of the notch, since the block and the slope close off z. The
        // slope's sides at x 650 and 850 are 100 from where he starts, and the distance check uses
        // squares, so it does not matter which way the stick takes him.
        H.Pad.StickX = 1.0f;
        H.Seconds(1.5f);
        H.Pad = wharn_pad();
        H.Seconds(1.0f);
        const vector3 d = p->GetPosition() - Stop;
        EXPECT_GT(d.x * d.x + d.z * d.z, 100.0f * 100.0f) << "he walks off";
        EXPECT_LT(p->GetPosition().y, 5.0f) << "down on the floor";
        EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        for (wharn_geom* q : Pieces)
            g_ObjMgr.DestroyObject(q->GetGuid());
    }
}

TEST_F(wemble_motion, DeathFallGroundRespawnsByTheLevelRule)
{
    for (bool bRespawn : {true, false})
    {
        g_WembleInventory.Reset();
        H.bRespawnAtSafePoint = bRespawn;
        H.Restores = 0;
        wharn_geom* Pit = H.Quad({750, 1, 600}, {850, 1, 600}, {850, 1, 700}, {750, 1, 700});
        Pit->bDeathFall = true;
        wemble* p = Start(vector3(800, 60, 450));
        // Read before he moves: this is where the respawn has to bring him back to.
        const vector3 Safe = p->m_vSafePoint;
        H.Pad.StickY = 1.0f;
        ASSERT_TRUE(H.StepUntil(STATE_DEATH_FALL, 90));
        // With the stick still forward, the respawned player would run straight back towards the
        // pit while the checks below look for him standing.
        H.Pad = wharn_pad();
        EXPECT_EQ(g_WemblePlayerDead, 1);
        EXPECT_EQ(p->m_bInputEnabled, 0);
        // 0.9 s and then six more steps, about 1.1 s in all, lie on either side of the one-second
        // death fall. The dead flag and the disabled input must both be undone by the end of it.
        H.Seconds(0.9f);
        EXPECT_EQ(p->m_CurrentState, STATE_DEATH_FALL) << "a death fall lasts a second";
        H.Step(6);
        EXPECT_NE(p->m_CurrentState, STATE_DEATH_FALL);
        EXPECT_EQ(g_WemblePlayerDead, 0);
        EXPECT_EQ(p->m_bInputEnabled, 1);
        if (bRespawn)
        {
            EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
            EXPECT_NEAR((p->GetPosition() - Safe).Length(), 0.0f, 2.0f);
            EXPECT_FLOAT_EQ(H.Health(), g_WembleInventory.GetMaxHealth());
            EXPECT_EQ(H.Restores, 0);
        }
        else
            EXPECT_EQ(H.Restores, 1) << "without the rule the last save is restored";
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        g_ObjMgr.DestroyObject(Pit->GetGuid());
    }
}

TEST_F(wemble_motion, WadingDrownsAndDeepWaterKills)
{
    bbox Pool;
    Pool.Min = vector3(600, -200, 100);
    Pool.Max = vector3(900, 80, 400);
    H.Water(Pool); // the floor is at 0: 80 deep
    wemble* p = Start(vector3(750, 60, 250));
    const f32 Max = g_WembleInventory.GetMaxHealth();
    H.Seconds(1.0f);
    EXPECT_EQ(p->m_bInWater, 1);
    // The water's surface is at 80 and he stands at about 1, which makes 79 of depth.
    EXPECT_NEAR(p->m_fWaterDepth, 79.0f, 2.0f);
    const f32 AfterOne = H.Health();
    H.Seconds(3.0f);
    // Three seconds at 8 a second make 24. The tolerance of 8.1 lets one tick fall on the other
    // side of either reading.
    EXPECT_NEAR(AfterOne - H.Health(), 24.0f, 8.1f) << "8 a second once the first second has passed";
    EXPECT_LT(H.Health(), Max);

    // 130 deep: drowned at once.
    g_ObjMgr.DestroyObject(PLAYER_GUID);
    bbox Deep;
    Deep.Min = vector3(100, -200, 600);
    Deep.Max = vector3(400, 130, 900);
    H.Water(Deep);
    g_WembleInventory.Reset();
    // The second pool shares no ground with the first, which is still there, so only its own depth
    // acts on him. He starts inside it and is dead within three steps, so there is no idle to wait
    // for.
    p = H.Spawn(vector3(250, 5, 750));
    H.Step(3);
    EXPECT_EQ(p->m_CurrentState, STATE_DEATH_WATER);
    EXPECT_EQ(H.Health(), 0.0f);
}

TEST_F(wemble_motion, RingFadesTheBodyAndBeatsTheHeart)
{
    wemble* p = Start();
    H.Press(&wharn_pad::bRing);
    H.Step(); // the ring answers the press of the step before
    EXPECT_EQ(p->m_bInvisible, 1);
    H.Seconds(0.6f);
    EXPECT_EQ(p->m_BodyAlpha, 128);
    EXPECT_NEAR(p->m_fInvisibleEffect, 1.0f, 1e-4f);
    const s32 Before = H.Rumbles;
    H.Seconds(1.0f);
    // A full second holds about three pulses at 0.33 s; two are enough, as the count may start
    // just after one.
    EXPECT_GE(H.Rumbles - Before, 2) << "the heartbeat pulses every 0.33 s";
    EXPECT_TRUE(p->IsUnseen());
    // Not while jumping.
    H.Press(&wharn_pad::bJump);
    // The ring answers a press one step late, so the step after this one has to run before the
    // check. That he is still invisible shows that the press did not take the ring off in the air.
    H.Press(&wharn_pad::bRing);
    H.Step();
    EXPECT_EQ(p->m_CurrentState, STATE_JUMP);
    EXPECT_EQ(p->m_bInvisible, 1);
}

TEST_F(wemble_motion, CoinPileCapsSpeed)
{
    wharn_geom* Pile = H.Quad({100, 0.5f, 100}, {900, 0.5f, 100}, {900, 0.5f, 900}, {100, 0.5f, 900});
    Pile->bGold = true;
    wemble* p = Start(vector3(300, 60, 200));
    EXPECT_EQ(p->m_bMakingNoise, 1);
    H.Pad.StickY = 1.0f;
    H.Seconds(1.0f);
    const vector3 A = p->GetPosition();
    H.Seconds(0.5f);
    // The pile holds a full stick to about 100 a second, where the bare floor gives about 300. The
    // second check makes sure that he moves at all, as a player who is stuck would also keep under
    // the limit.
    EXPECT_LE((p->GetPosition() - A).Length() / 0.5f, 101.0f);
    EXPECT_GT((p->GetPosition() - A).Length(), 10.0f);
}

TEST_F(wemble_motion, PoisonTicksEveryTwoSeconds)
{
    wemble* p = Start();
    const f32 Max = g_WembleInventory.GetMaxHealth();
    const vector3 At = p->GetPosition();
    p->TakePain(0, &At, 0, 0.0f, 5.0f, 7.0f, 15);
    EXPECT_EQ(p->m_bIsPoisoned, 1);
    // 1.9 s stops just short of the tick due at 2 s, and the further 5.5 s make 7.4 s, past the
    // end of the poison. Ticks at 2, 4 and 6 s take 15 in all, with one tick of leeway.
    H.Seconds(1.9f);
    const f32 First = H.Health();
    H.Seconds(5.5f);
    EXPECT_EQ(p->m_bIsPoisoned, 0) << "seven seconds of poison";
    EXPECT_NEAR(Max - H.Health(), 15.0f, 5.1f) << "a tick of 5 every 2 seconds";
    EXPECT_LT(H.Health(), First);
}

TEST_F(wemble_motion, DeathWaitsForTheCameraFadeThenRespawns)
{
    wemble* p = Start();
    const vector3 Safe = p->m_vSafePoint;
    // A killing hit: its knock-back must not wait for the player's return.
    const vector3 At = p->GetPosition() + vector3(0, 0, 50);
    p->TakePain(0, &At, 0, 10000.0f, 0.0f, 5.0f, 7);
    H.Step();
    EXPECT_EQ(p->m_CurrentState, STATE_DEATH);
    H.Seconds(5.0f);
    EXPECT_EQ(p->m_CurrentState, STATE_DEATH) << "no fade yet";
    EXPECT_EQ(H.Env.Fades, 0);
    EXPECT_EQ(H.MeterHides, 0);
    EXPECT_TRUE(H.IrisWipes.empty()) << "nothing of the return while he lies dead";
    // The camera's death mode starts the fade after 6 s; it takes 3 s.
    H.Seconds(5.0f);
    EXPECT_GE(H.Env.Fades, 1);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 60));
    EXPECT_FLOAT_EQ(H.Health(), g_WembleInventory.GetMaxHealth());
    EXPECT_NEAR((p->GetPosition() - Safe).Length(), 0.0f, 2.0f);
    EXPECT_EQ(p->m_bInputEnabled, 1);
    // The return hides the meters of the fight he lost and opens the iris over 0.66 s.
    EXPECT_EQ(H.MeterHides, 1);
    // An ASSERT, because the lines below index the first wipe and must not run on an empty list.
    ASSERT_EQ(H.IrisWipes.size(), 1u);
    EXPECT_TRUE(H.IrisWipes[0].first) << "opening";
    EXPECT_FLOAT_EQ(H.IrisWipes[0].second, 0.66f);
    H.Seconds(0.5f);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE) << "no knock-back after the return";
}

// A death's reload: pain that struck after the death's own restore request
// asked for another death and a knock-back; the restore's reset drops both and
// the player falls onto the ground, alive.
TEST_F(wemble_motion, ARestoreDropsTheRequestsOfTheWorldItLeaves)
{
    wemble* p = Start();
    const vector3 At = p->GetPosition() + vector3(0, 0, 50);
    p->TakePain(0, &At, 0, 10000.0f, 0.0f, 5.0f, 7);
    // No step has run since the hit, so the death is still only a request. This is the state in
    // which the reset has to find it.
    ASSERT_EQ(p->m_NextState, STATE_DEATH);
    // The health is put back before the reset, as a restored save would have it; otherwise the
    // player would come out of the reset with none and have a reason of his own to die.
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), g_WembleInventory.GetMaxHealth());
    p->OnReset();
    H.Step();
    EXPECT_TRUE(p->m_CurrentState == STATE_FALL || p->m_OldStates[0] == STATE_FALL)
        << wemble::GetStateName(p->m_CurrentState);
    for (s32 i = 0; i < 30; i++)
    {
        // Checked after each step, because a knock-back that came and went within the second would
        // not show at the end.
        H.Step();
        ASSERT_NE(p->m_CurrentState, STATE_KNOCKBACK);
        ASSERT_NE(p->m_CurrentState, STATE_DEATH);
    }
    EXPECT_TRUE(H.StepUntil(STATE_IDLE, 60));
}

TEST_F(wemble_motion, ClimbsAWallAndPullsUpOnTop)
{
    // A block 120 high with climbable sides ahead of the player.
    std::vector<wharn_geom*> Block = H.Box({200, 0, 500}, {400, 120, 700});
    // The climb flag belongs to each piece of geometry, and the block is made of several.
    for (wharn_geom* g : Block)
        g->bClimb = true;
    wemble* p = Start(vector3(300, 60, 380));
    H.Pad.StickY = 1.0f;
    ASSERT_TRUE(H.StepUntil(STATE_CLIMB_WALL, 90));
    ASSERT_TRUE(H.StepUntil(STATE_WALL_PULLUP, 150)) << p->GetPosition().y;
    H.Pad = wharn_pad();
    H.Seconds(1.5f);
    EXPECT_NEAR(p->GetPosition().y, 121.0f, 3.0f) << "standing on top";
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
}

TEST_F(wemble_motion, CameraSeesThePlayersState)
{
    wemble* p = Start();
    camera_player_info Info;
    ASSERT_TRUE(H.Env.GetPlayerInfo(Info));
    EXPECT_EQ(Info.State, STATE_IDLE);
    EXPECT_TRUE(Info.bAlive);
    // Written straight into the player with no step in between, so the camera must read this very
    // value and not one worked out from a platform.
    p->m_vPlatformDelta = vector3(1, 2, 3);
    ASSERT_TRUE(H.Env.GetPlayerInfo(Info));
    EXPECT_EQ(Info.PlatformMove, vector3(1, 2, 3));
}

TEST_F(wemble_motion, RidesATurningPlatformAndKeepsItsMotionInAJump)
{
    // A slab 200 wide, its top 40 above the floor, moving along +x and turning.
    wharn_platform* Slab = H.Platform(vector3(300, 0, 850), vector3(-100, 0, -100), vector3(100, 40, 100));
    wemble* p = H.Spawn(vector3(300, 80, 850));
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 60));
    H.Step();
    EXPECT_EQ(p->m_bAttachedToPlatform, 1);
    Slab->Velocity = vector3(60, 0, 0);
    Slab->TurnRate = 0.5f;
    const f32 Yaw0 = p->m_AnimPlayer.m_Yaw;
    // He stands at the slab's centre, so its turning leaves his offset almost unchanged and shows
    // in his facing alone: 0.5 radians a second for one second gives 0.5. The offset checks then
    // test the carry along x.
    const vector3 Rel0 = p->GetPosition() - Slab->GetPosition();
    H.Seconds(1.0f);
    const vector3 Rel = p->GetPosition() - Slab->GetPosition();
    EXPECT_NEAR(Rel.x, Rel0.x, 3.0f);
    EXPECT_NEAR(Rel.z, Rel0.z, 3.0f);
    EXPECT_NEAR(p->GetPosition().y, 41.0f, 2.0f) << "settled on the top";
    EXPECT_NEAR(q_MinAngleDiff(p->m_AnimPlayer.m_Yaw, Yaw0), 0.5f, 0.05f) << "the facing follows the platform's yaw";
    camera_player_info Info;
    ASSERT_TRUE(H.Env.GetPlayerInfo(Info));
    // 60 a second over 30 steps a second is 2 a step.
    EXPECT_NEAR(Info.PlatformMove.x, 2.0f, 0.2f) << "the camera is told the platform's step";

    // Jumping off keeps the platform's horizontal motion.
    Slab->TurnRate = 0.0f;
    const f32 x0 = p->GetPosition().x;
    H.Press(&wharn_pad::bJump);
    EXPECT_EQ(p->m_CurrentState, STATE_JUMP);
    EXPECT_EQ(p->m_bAttachedToPlatform, 0);
    // The press has already run one step, so nine more make ten: 60 * 10 / 30 = 20 units along x
    // if the jump keeps the platform's speed.
    H.Step(9);
    EXPECT_NEAR(p->GetPosition().x - x0, 60.0f * 10.0f / 30.0f, 3.0f);
}

TEST_F(wemble_motion, AttachesWithinStepHeightOnly)
{
    H.Platform(vector3(300, 0, 850), vector3(-100, 0, -100), vector3(100, 40, 100));
    struct row
    {
        f32 Above;
        s32 bAttached;
    } Rows[] = {{0.0f, 1}, {9.5f, 1}, {11.0f, 0}, {30.0f, 0}};
    wemble* p = H.Spawn(vector3(300, 42, 850));
    for (const row& R : Rows)
    {
        // Each row starts detached and falling, and the check is called directly without a step,
        // so the height above the top is all that differs. The rows at 9.5 and 11 close in on the
        // limit from both sides.
        p->Platform_Detach();
        p->Move(vector3(300, 40 + R.Above, 850), FALSE);
        p->m_NavState = NAV_FALL;
        p->Platform_CheckForPlatform();
        EXPECT_EQ(p->m_bAttachedToPlatform, R.bAttached) << R.Above;
    }
}

TEST_F(wemble_motion, DegeneratePlatformTransformSkipsTheCatchUp)
{
    wharn_platform* Slab = H.Platform(vector3(300, 0, 850), vector3(-100, 0, -100), vector3(100, 40, 100));
    wemble* p = H.Spawn(vector3(300, 42, 850));
    p->m_NavState = NAV_GROUND;
    p->Platform_CheckForPlatform();
    ASSERT_EQ(p->m_bAttachedToPlatform, 1);
    // A matrix of zeros has no inverse, so the platform's movement since the last step cannot be
    // worked out from it.
    std::memset(static_cast<void*>(&p->m_PlatformMatrix), 0, sizeof(matrix4));
    const vector3 At = p->GetPosition();
    p->Platform_CatchUpWithPlatform();
    EXPECT_EQ(p->GetPosition(), At) << "no carry from a transform that cannot be inverted";
    matrix4 N;
    Slab->GetL2W(&N);
    // The slab has not moved, and the comparison is byte for byte: the catch-up has to store the
    // platform's present transform even when it skips the carry, or the next step would meet the
    // same zeros.
    EXPECT_EQ(std::memcmp(&N, &p->m_PlatformMatrix, sizeof(matrix4)), 0) << "the stored transform is seeded again";
}

TEST_F(wemble_motion, PushedOutOfAPlatformThatRunsIntoIt)
{
    // A wall-like platform sliding along -x into the standing player.
    wharn_platform* Block = H.Platform(vector3(500, 0, 300), vector3(-50, 0, -100), vector3(50, 150, 100));
    wemble* p = Start(vector3(400, 60, 300));
    Block->Velocity = vector3(-90, 0, 0);
    for (s32 i = 0; i < 30; i++)
    {
        H.Step();
        // The face starts at x 450 and comes 3 nearer each step, while his side is at 425, so they
        // meet after about eight steps. By the thirtieth the face is at 360, which puts his centre
        // near 335. Checking each step catches even a brief overlap.
        const f32 Front = Block->GetPosition().x - 50.0f;
        EXPECT_LE(p->GetPosition().x + 25.0f, Front + 0.5f) << "step " << i;
    }
    EXPECT_LT(p->GetPosition().x, 370.0f) << "pushed along";
    EXPECT_EQ(p->m_bAttachedToPlatform, 0);
}

TEST_F(wemble_motion, LadderFromTheBottomUpOntoTheLedge)
{
    // A block 300 high with a ladder on its front face.
    H.Box({400, 0, 610}, {600, 300, 800});
    H.Ladder({470, 0, 600}, {530, 300, 610});
    wemble* p = Start(vector3(500, 60, 420));
    H.Pad.StickY = 1.0f;
    ASSERT_TRUE(H.StepUntil(STATE_CLIMB_LADDER, 90));
    EXPECT_NEAR(p->m_vLadderTop.y, 300.0f, 1.0f);
    EXPECT_NEAR(p->m_vLadderBottom.y, 0.0f, 1.0f);
    // He comes from lower z, so the face on his side has its normal along -z; the ladder's other
    // face would give +1.
    EXPECT_LT(p->m_LadderPlane.Normal.z, -0.99f) << "the face towards the player";
    H.Seconds(1.0f);
    EXPECT_GT(p->GetPosition().y, 60.0f) << "climbing";
    ASSERT_TRUE(H.StepUntil(STATE_LADDER_PULLUP, 300)) << p->GetPosition().y;
    H.Pad = wharn_pad();
    H.Seconds(2.0f);
    EXPECT_NEAR(p->GetPosition().y, 301.0f, 3.0f) << "on the block";
    EXPECT_GT(p->GetPosition().z, 595.0f) << "over the top";
    EXPECT_EQ(p->GetCollisionRadius(), 25.0f) << "the radius comes back after the ladder";
}

TEST_F(wemble_motion, LadderSlideAndStepOffAtTheBottom)
{
    H.Box({400, 0, 610}, {600, 300, 800});
    H.Ladder({470, 0, 600}, {530, 300, 610});
    wemble* p = Start(vector3(500, 60, 420));
    H.Pad.StickY = 1.0f;
    ASSERT_TRUE(H.StepUntil(STATE_CLIMB_LADDER, 90));
    H.Seconds(1.5f);
    const f32 High = p->GetPosition().y;
    ASSERT_GT(High, 120.0f);
    // Jump does nothing in the first half second; down held for 0.5 s arms the slide.
    H.Pad.StickY = -1.0f;
    // Longer than the half second that arms the slide, yet he must still be on the ladder; the
    // height gained before leaves room for that.
    H.Seconds(0.6f);
    EXPECT_EQ(p->m_CurrentState, STATE_CLIMB_LADDER);
    for (s32 i = 0; i < 150 && p->m_CurrentState == STATE_CLIMB_LADDER; i++)
        H.Step();
    // Stepped off onto the ground (and, with the stick still held, moved on the same step).
    EXPECT_TRUE(p->m_CurrentState == STATE_IDLE || p->m_OldStates[0] == STATE_IDLE)
        << wemble::GetStateName(p->m_CurrentState);
    // The newest of the old states is at index 0. If he is idle now, the ladder is at 0; if he has
    // already moved on, idle is at 0 and the ladder at 1.
    EXPECT_EQ(p->m_OldStates[p->m_CurrentState == STATE_IDLE ? 0 : 1], STATE_CLIMB_LADDER);
    EXPECT_NEAR(p->GetPosition().y, 1.0f, 2.0f);
    f32 s, c;
    q_sincos(p->m_AnimPlayer.m_Yaw, &s, &c);
    // He climbed facing +z, where the cosine of the yaw is 1. Below -0.9 he faces within about 26
    // degrees of straight away from it.
    EXPECT_LT(c, -0.9f) << "stepped off facing away from the ladder";
}

TEST_F(wemble_motion, AFlatLadderIsNoLadder)
{
    // Two triangles cannot make the two faces of a ladder.
    H.Ladder({470, 0, 600}, {530, 300, 610}, true);
    wemble* p = Start(vector3(500, 60, 560));
    H.Pad.StickY = 0.5f;
    H.Seconds(1.0f);
    EXPECT_EQ(p->m_LadderGuid, 0u);
    EXPECT_NE(p->m_CurrentState, STATE_CLIMB_LADDER);
}

TEST_F(wemble_motion, HealthTakesVigorFirstAndSparesChapterZero)
{
    struct row
    {
        s32 Chapter;
        f32 Vigor;
        s32 Delta;
        f32 HealthAfter, VigorAfter, LostVigorStat;
    } Rows[] = {
        {1, 5.0f, -10, 115.0f, 0.0f, 10.0f}, // vigor absorbs 5, health the rest; the statistic counts the unclamped 10
        {1, 5.0f, 10, 120.0f, 15.0f, -10.0f}, // healing goes into vigor while any is left
        {0, 0.0f, -50, 120.0f, 0.0f, 0.0f},  // chapter 0 never changes health
        {1, 0.0f, -50, 70.0f, 0.0f, 0.0f},
    };
    // Static, because the lambda handed to the world table captures nothing and can reach the
    // row's chapter only this way.
    static s32 s_Chapter = 1;
    wemble_world W = wembleworld_Get();
    W.GetChapter = []() { return s_Chapter; };
    wembleworld_Set(&W);
    wemble* p = Start();
    for (const row& R : Rows)
    {
        s_Chapter = R.Chapter;
        // All three counts are set again for each row, so the rows do not depend on their order.
        // The third is the statistic, which starts at 100 so that the healing row can take it down
        // to 90.
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), 120.0f);
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Vigor Health"), R.Vigor);
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("DTS_TYPE10"), 100.0f);
        p->ModifyHealthBy(R.Delta);
        EXPECT_FLOAT_EQ(H.Health(), R.HealthAfter) << R.Chapter << " " << R.Vigor << " " << R.Delta;
        EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount("Vigor Health"), R.VigorAfter);
        EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount("DTS_TYPE10"), 100.0f + R.LostVigorStat);
    }
    // Puts the harness's own world back before W, a local whose address was handed over, goes out
    // of scope. The row checks are EXPECTs, so a failed row still gets here.
    H.InstallWorld();
}

TEST_F(wemble_motion, OneHitCountsEachHalfSecond)
{
    wemble* p = Start();
    const f32 Max = H.Health();
    const vector3 At = p->GetPosition() + vector3(0, 0, 50);
    p->TakePain(0, &At, 0, 10.0f, 0.0f, 5.0f, 7);
    H.Seconds(0.3f);
    p->TakePain(0, &At, 0, 10.0f, 0.0f, 5.0f, 7);
    EXPECT_FLOAT_EQ(H.Health(), Max - 10.0f) << "the second hit came within 0.5 s";
    // This third hit comes 0.3 s after the second but 0.6 s after the first, and it counts: the
    // hit that was ignored must not start the half second again.
    H.Seconds(0.3f);
    p->TakePain(0, &At, 0, 10.0f, 0.0f, 5.0f, 7);
    EXPECT_FLOAT_EQ(H.Health(), Max - 20.0f);
    // The pain waits for the state machine, which answers with a knock-back.
    H.Step();
    EXPECT_TRUE(p->m_CurrentState == STATE_KNOCKBACK || p->m_OldStates[0] == STATE_KNOCKBACK);
}
