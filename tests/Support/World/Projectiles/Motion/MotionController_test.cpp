// Motion controllers in the collision test room (floor 0..1022 at y = 0,
// walls round it, a pillar 60 wide at (600, *, 200)), stepped at 30 Hz with a
// test projectile that records the hits it is told of.
#include "Support/World/Projectiles/MotionController.h"
#include "Support/World/Projectiles/Projectile.h"
#include "../../../ObjectCore/CollisionMgr/collmesh_scene.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace
{
// Drives the linear and the arcing motion controller by hand against real collision meshes and
// checks the path, the impacts and the final state. Each test builds a motion_scene, takes a
// projectile from it, calls Setup on a controller and then OnAdvanceLogic once per step; the
// controller moves the projectile and reports contacts through OnImpact, whose answer decides
// whether the flight ends. Some tests write the controller's public members after Setup to start
// in a state that would be slow to reach. The object manager is shared, so the scene resets it
// first and kills it last.
constexpr f32 MC_DT = 1.0f / 30.0f;
constexpr s32 MC_PROJECTILE_TYPE = 55;
constexpr s32 MC_CHARACTER_TYPE = 28;

class mc_projectile : public Projectile
{
public:
    std::vector<collision_record> Hits;
    // Optional reply to an impact: TRUE accepts the hit and ends a linear flight, FALSE refuses it
    // and the projectile flies on. When it is empty every hit is accepted.
    std::function<qbool(const collision_record&)> Answer;
    qbool OnImpact(const collision_record& R) override
    {
        Hits.push_back(R);
        return Answer ? Answer(R) : TRUE;
    }
};
OBJECT_DESC(s_McSceneDesc, CMSCENE_TYPE, "MotionScene", cmscene_geom, 0x1001, FALSE);
OBJECT_DESC(s_McProjectileDesc, MC_PROJECTILE_TYPE, "Projectile", mc_projectile, 0x0, FALSE);
OBJECT_DESC(s_McCharacterDesc, MC_CHARACTER_TYPE, "NPC", cmscene_geom, 0x1011, FALSE);

// Owns the meshes while the placed objects hold only raw pointers to them. The destructor body
// runs before the members are destroyed, so cmscene_Kill takes the objects away while their meshes
// still exist.
struct motion_scene
{
    std::unique_ptr<collmesh> Room = cmscene_Mesh(collmesh_TestRoom());
    // Each mesh has its own allocation, so growing this vector doesn't move meshes that are
    // already placed.
    std::vector<std::unique_ptr<collmesh>> Extra;
    guid RoomGuid;
    motion_scene()
    {
        cmscene_Reset();
        RoomGuid = cmscene_Place(Room.get(), vector3(0, 0, 0));
    }
    ~motion_scene() { cmscene_Kill(); }
    // Half is half the edge of a cube centred on the position, so a value of 5 gives a box 10
    // wide.
    mc_projectile* Projectile(f32 Half)
    {
        auto* p = static_cast<mc_projectile*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(MC_PROJECTILE_TYPE, 0)));
        p->SetLocalBBox(bbox(vector3(-Half, -Half, -Half), vector3(Half, Half, Half)));
        return p;
    }
};
} // namespace

TEST(motion_linear, StopAtTargetPassesThroughAndReportsOneImpactAtTheTarget)
{
    motion_scene S;
    mc_projectile* p = S.Projectile(5);
    MotionLinear M;
    // Across the pillar: 400 at 400 a second is one second of flight.
    M.Setup(vector3(400, 100, 200), vector3(800, 100, 200), 400.0f, p, radian3(0, 0, 0));
    M.SetStopAtTarget(true);
    s32 StepOfImpact = -1;
    // 45 steps are 1.5 s, well past the arrival at about 1 s, so a repeated impact would show up
    // in the count.
    for (s32 i = 1; i <= 45; i++)
    {
        M.OnAdvanceLogic(MC_DT, p);
        if (!p->Hits.empty() && StepOfImpact < 0)
            StepOfImpact = i;
    }
    ASSERT_EQ(1u, p->Hits.size());
    // Guid 0 means that no object was hit: the impact is the arrival itself, even though the path
    // went straight through the pillar.
    EXPECT_EQ(0u, p->Hits[0].Guid);
    EXPECT_EQ(vector3(800, 100, 200), p->Hits[0].Point);
    EXPECT_EQ(vector3(800, 100, 200), p->GetPosition());
    // The first step whose summed time is above 1 s.
    s32 Expected = 0;
    // Adds up the step in the same float arithmetic instead of assuming 30 or 31, since rounding
    // decides whether thirty steps come out above 1 s.
    for (f32 Sum = 0.0f; Sum <= 1.0f; Expected++)
        Sum += MC_DT;
    EXPECT_EQ(Expected, StepOfImpact);
}

TEST(motion_linear, SweepsFindWallsFromBehindTheLaunchPointAndRefusedHitsFlyOn)
{
    motion_scene S;
    {
        // Launched overlapping the pillar's face at x = 570: the first sweep starts 50 behind.
        mc_projectile* p = S.Projectile(5);
        MotionLinear M;
        M.Setup(vector3(567, 100, 200), vector3(900, 100, 200), 300.0f, p, radian3(0, 0, 0));
        M.OnAdvanceLogic(MC_DT, p);
        ASSERT_EQ(1u, p->Hits.size());
        EXPECT_EQ(S.RoomGuid, p->Hits[0].Guid);
        EXPECT_EQ(vector3(0, 0, 0), M.m_Velocity);
        const vector3 At = p->GetPosition();
        M.OnAdvanceLogic(MC_DT, p);
        EXPECT_EQ(At, p->GetPosition()); // stopped for good
    }
    {
        // Every hit refused: it flies on through the pillar.
        mc_projectile* p = S.Projectile(5);
        p->Answer = [](const collision_record&) { return FALSE; };
        MotionLinear M;
        M.Setup(vector3(500, 100, 200), vector3(900, 100, 200), 600.0f, p, radian3(0, 0, 0));
        // 12 steps at 600 a second cover 240, from x = 500 to about 740, which is beyond the
        // pillar's far face at 630.
        for (s32 i = 0; i < 12; i++)
            M.OnAdvanceLogic(MC_DT, p);
        EXPECT_FALSE(p->Hits.empty());
        EXPECT_GT(p->GetPosition().x, 700.0f);
    }
}

TEST(motion_linear, AFlightThatCannotMoveArrivesAtOnce)
{
    motion_scene S;
    struct row
    {
        vector3 Target;
        // A speed of zero, a negative speed and a target equal to the start all leave no usable
        // flight time. Each must end at the target with exactly one impact, and the second step
        // must not report another.
        f32 Speed;
    } Rows[] = {{vector3(300, 100, 300), 0.0f}, {vector3(300, 100, 300), -5.0f}, {vector3(100, 100, 100), 400.0f}};
    for (const row& R : Rows)
    {
        mc_projectile* p = S.Projectile(5);
        MotionLinear M;
        M.Setup(vector3(100, 100, 100), R.Target, R.Speed, p, radian3(0, 0, 0));
        M.OnAdvanceLogic(MC_DT, p);
        M.OnAdvanceLogic(MC_DT, p);
        ASSERT_EQ(1u, p->Hits.size());
        EXPECT_EQ(R.Target, p->GetPosition());
    }
}

TEST(motion_arcing, ArcPeaksAboveTheChordAtMidFlight)
{
    motion_scene S;
    mc_projectile* p = S.Projectile(5);
    MotionArcing M;
    // 800 across at 800 a second: one second; arc height 80.
    M.Setup(vector3(100, 100, 850), vector3(900, 100, 850), 800.0f, p);
    EXPECT_NEAR(1.0f, M.m_FlightTime, 1e-6f);
    f32 Peak = -1e9f;
    for (s32 i = 0; i < 30; i++)
    {
        M.OnAdvanceLogic(MC_DT, p);
        Peak = std::max(Peak, p->GetPosition().y);
        if (i == 14)
        {
            // 0.29289322 is 1 minus the cosine of 45 degrees, so the arc rises about 23.4 above
            // the chord at half time and not the full 80. Step index 14 is the fifteenth step, or
            // 0.5 s.
            EXPECT_NEAR(100.0f + 0.29289322f * 80.0f, p->GetPosition().y, 0.05f); // u = 0.5
        }
    }
    EXPECT_NEAR(100.0f + 0.29289322f * 80.0f, Peak, 0.05f);
    EXPECT_EQ(MOTION_ARC, M.m_State);
    EXPECT_NEAR(900.0f, p->GetPosition().x, 0.1f);
}

TEST(motion_arcing, BouncesLoseSpeedThenRollAndRest)
{
    motion_scene S;
    mc_projectile* p = S.Projectile(5);
    MotionArcing M;
    M.Setup(vector3(150, 150, 850), vector3(700, 0, 850), 900.0f, p);
    s32 Bounces = 0;
    bool bRested = false;
    // The bound of 600 steps, 20 s, only stops a projectile that never comes to rest.
    for (s32 i = 0; i < 30 * 20 && !bRested; i++)
    {
        // Both values are read before the step because the bounce multiplies the old speed factor;
        // a step with exactly one new bounce is then compared with that product.
        const s32 Before = M.m_BounceCount;
        const f32 FactorBefore = M.m_SpeedFactor;
        M.OnAdvanceLogic(MC_DT, p);
        if (M.m_BounceCount == Before + 1 && Bounces == 0)
        {
            // First bounce off the floor (normal up): 0.3 + 0.7(1 - c), then 0.4.
            vector3 Dir = M.m_Heading;
            Dir.SafeNormalize();
            const f32 c = std::fabs(Dir.y);
            // c is 1 for a vertical drop and 0 for a grazing one, so the first bounce keeps
            // between 0.12 and 0.4 of the factor. Later bounces keep 0.4 whatever the angle.
            EXPECT_NEAR(FactorBefore * (0.3f + 0.7f * (1.0f - c)) * 0.4f, M.m_SpeedFactor, 1e-5f);
        }
        else if (M.m_BounceCount == Before + 1)
        {
            EXPECT_NEAR(FactorBefore * 0.4f, M.m_SpeedFactor, 1e-6f);
        }
        Bounces = M.m_BounceCount;
        bRested = M.m_State == MOTION_RESTING;
        EXPECT_GT(p->GetPosition().y, -1.0f); // never through the floor
    }
    EXPECT_TRUE(bRested);
    EXPECT_GE(Bounces, 1);
    EXPECT_LE(Bounces, 11);
    const vector3 At = p->GetPosition();
    M.OnAdvanceLogic(MC_DT, p);
    EXPECT_EQ(At, p->GetPosition());
}

TEST(motion_arcing, BounceRestitutionByWhatIsHit)
{
    motion_scene S;
    auto* pChar = static_cast<cmscene_geom*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(MC_CHARACTER_TYPE, 0)));
    pChar->m_pMesh = S.Room.get();
    struct row
    {
        guid Hit;
        // The room keeps 0.4 of the speed and a character 0.1. The third guid belongs to no object
        // made here, and an unknown target is treated like the soft case.
        f32 Restitution;
    } Rows[] = {{S.RoomGuid, 0.4f}, {pChar->GetGuid(), 0.1f}, {0x123456789ull, 0.1f}};
    for (const row& R : Rows)
    {
        mc_projectile* p = S.Projectile(5);
        MotionArcing M;
        M.Setup(vector3(300, 300, 300), vector3(300, 300, 900), 600.0f, p);
        M.m_bBounced = 1; // a later bounce: restitution alone
        M.m_Velocity = vector3(0, 0, 600);
        // Bounce is called directly, so the contact is filled in by hand. A step at 600 a second
        // covers 20, from z = 300 to 320, and time 0.5 puts the contact at 310; the corrected
        // position must end up back near or before it.
        M.m_Hit.Time = 0.5f;
        M.m_Hit.Guid = R.Hit;
        M.m_Hit.Plane2.Normal = vector3(0, 0, -1); // a wall facing back
        vector3 NewPos(300, 300, 320);
        M.Bounce(NewPos, MC_DT, p);
        EXPECT_NEAR(R.Restitution, M.m_SpeedFactor, 1e-6f);
        EXPECT_LT(NewPos.z, 311.0f); // reflected back from the contact
    }
}

TEST(motion_arcing, RollsOffAnEdgeAndAThrowWithoutLengthFalls)
{
    motion_scene S;
    // A table top 200 x 200 at height 100, well away from the walls.
    const float T[] = {600, 100, 750, 600, 100, 950, 800, 100, 950, 600, 100, 750, 800, 100, 950, 800, 100, 750};
    S.Extra.push_back(cmscene_Mesh(std::vector<float>(T, T + 18)));
    cmscene_Place(S.Extra.back().get(), vector3(0, 0, 0));
    mc_projectile* p = S.Projectile(5);
    MotionArcing M;
    M.Setup(vector3(750, 152, 850), vector3(790, 152, 850), 100.0f, p);
    // State, normal and velocity are written after Setup so that the test begins in the middle of
    // a roll. The edge at 800 is 50 away, a quarter of a second at 200 a second, well within the
    // 30 steps.
    M.m_State = MOTION_ROLLING;
    M.m_bBounced = 1;
    M.m_ContactNormal = vector3(0, 1, 0);
    M.m_Velocity = vector3(200, 0, 0);
    bool bFell = false;
    for (s32 i = 0; i < 30 && !bFell; i++)
    {
        M.OnAdvanceLogic(MC_DT, p);
        bFell = M.m_State == MOTION_FALLING;
    }
    EXPECT_TRUE(bFell);
    EXPECT_GT(p->GetPosition().x, 800.0f);

    // Start equal to target: no arc, it falls from where it is.
    mc_projectile* q = S.Projectile(5);
    MotionArcing N;
    N.Setup(vector3(300, 300, 300), vector3(300, 300, 300), 500.0f, q);
    N.OnAdvanceLogic(MC_DT, q);
    EXPECT_EQ(MOTION_FALLING, N.m_State);
    EXPECT_LT(q->GetPosition().y, 300.0f);
    // Dividing by a chord of length zero would give a value that isn't finite, and minus infinity
    // would still pass the comparison above.
    EXPECT_TRUE(std::isfinite(q->GetPosition().y));
}
