// Projectiles in a small scene: launching by id and by name, bursts through
// the pain table (observed), the ground ring's moving band, thrown rocks on
// switches (through the switch hooks), delayed spells and falling rocks.
#include "../interact2_scene.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/Projectiles/MotionController.h"
#include "Support/World/Projectiles/Projectile.h"
#include "q_debug.h"
#include "q_random.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace
{
class projtest_switch : public i2scene_thing
{
};
} // namespace

OBJECT_DESC(s_ProjTestGeomDesc, I2SCENE_GEOM_TYPE, "PlaySurface", i2scene_geom, I2SCENE_GEOM_ATTR, FALSE);
OBJECT_DESC(s_ProjTestNpcDesc, NPC_TYPE_ID, "NPC", i2scene_thing, 0x10, FALSE);
OBJECT_DESC(s_ProjTestSwitchDesc, SWITCH_TYPE, "Switch", projtest_switch, 0x21, FALSE);

namespace
{
constexpr f32 PT_DT = 1.0f / 30.0f;

struct projtest_pain
{
    guid Shooter;
    s32 Type;
    vector3 Position;
    f32 Radius;
    u32 Mask;
};
std::vector<projtest_pain> s_Pains;
void projtest_OnPain(guid Shooter, s32 Type, const vector3* pPosition, f32 Radius, s32 Mask, s32)
{
    s_Pains.push_back({Shooter, Type, *pPosition, Radius, static_cast<u32>(Mask)});
}

s32 s_Toggles = 0;
qbool s_RockCan = TRUE;
qbool projtest_RockCan(object*) { return s_RockCan; }
void projtest_Toggle(object*) { s_Toggles++; }

std::string s_Log;
void projtest_Sink(const char* p) { s_Log += p; }

class projectile_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scene.StandIn(s_ProjTestGeomDesc);
        Scene.StandIn(s_ProjTestNpcDesc);
        Scene.StandIn(s_ProjTestSwitchDesc);
        s_Pains.clear();
        s_Toggles = 0;
        s_RockCan = TRUE;
        s_Log.clear();
        projectile_hooks H = {};
        H.RockCanTrigger = projtest_RockCan;
        H.ToggleSwitch = projtest_Toggle;
        H.GeneratePain = projtest_OnPain;
        projectile_SetHooks(&H);
    }
    void TearDown() override
    {
        projectile_SetHooks(nullptr);
        q_SetDebugSink(nullptr);
    }
    static Projectile* Get(guid G) { return dynamic_cast<Projectile*>(g_ObjMgr.LockObject(G)); }
    // Steps the object pass until the projectile is gone; the number of steps, or -1.
    static s32 RunUntilGone(guid G, s32 MaxSteps)
    {
        for (s32 i = 1; i <= MaxSteps; i++)
        {
            g_ObjMgr.AdvanceLogic(PT_DT);
            if (!g_ObjMgr.LockObjectEvenIfDeactivated(G))
                return i;
        }
        return -1;
    }
    i2scene Scene;
};

TEST_F(projectile_test, LaunchByNameIgnoresCaseAndTakesTheFirstRow)
{
    struct row
    {
        const char* pName;
        s32 Type; // -1: nothing launched
    } Rows[] = {
        {"Queen Spider Poison Spit", 18}, {"QUEEN spider POISON spit", 18}, {"normal rock", 25},
        {"Goblin Bag", 0},                {"Freeze Rock", 28},              {"No Such Thing", -1},
        {"", -1},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const guid G = Projectile::LaunchByName(R.pName, 0, vector3(0, 100, 0), vector3(500, 100, 0));
        if (R.Type < 0)
        {
            EXPECT_EQ(0u, G);
            continue;
        }
        Projectile* p = Get(G);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(R.Type, p->GetProjectileType());
    }
}

TEST_F(projectile_test, LaunchRefusesTypesOutsideTheTableWithALogLine)
{
    q_SetDebugSink(projtest_Sink);
    const s32 Before = g_ObjMgr.GetNumObjects();
    for (s32 Type : {-1, 29, 1000})
    {
        s_Log.clear();
        EXPECT_EQ(0u, Projectile::Launch(Type, 0, vector3(0, 0, 0), vector3(1, 0, 0)));
        EXPECT_NE(std::string::npos, s_Log.find("Projectile::Launch")) << Type;
    }
    EXPECT_EQ(Before, g_ObjMgr.GetNumObjects());
}

TEST_F(projectile_test, LaunchSettingsFollowTheType)
{
    struct row
    {
        s32 Type;
        s32 Kind;
        f32 Radius, Life, Burst;
        u32 HitMask;
        bool bController, bTrail;
        f32 TargetRaise;
    } Rows[] = {
        {0, 1, 125, 2.0f, 0, 0, true, false, 0},    {2, 0, 20, 5.0f, 0, 0, true, true, 70},
        {4, 6, 200, 0.8f, 0, 0, true, true, 0},     {8, 3, 75, 10.0f, 0, 0, false, false, 0},
        {9, 1, 100, 0.75f, 0, 0x50, true, true, 0}, {13, 4, 400, 0, 0.4f, 0, false, false, 0},
        {18, 0, 100, 3.0f, 0, 0x50, true, false, 100}, {20, 0, 1, 0, 0, 0, false, false, 0},
        {25, 0, 50, 5.0f, 0, 0, true, true, 0},     {27, 0, 50, 5.0f, 0, 0, true, false, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        Projectile* p = Get(Projectile::Launch(R.Type, 0, vector3(0, 100, 0), vector3(400, 100, 0)));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(R.Kind, p->GetImpactKind());
        EXPECT_FLOAT_EQ(R.Radius, p->GetPainRadius());
        EXPECT_FLOAT_EQ(R.Life, p->GetLifetime());
        EXPECT_FLOAT_EQ(R.Burst, p->GetBurstDuration());
        EXPECT_EQ(R.HitMask, p->GetHitMask());
        EXPECT_EQ(R.bController, p->GetController() != nullptr);
        EXPECT_EQ(R.bTrail, p->GetTrail() >= 0);
        EXPECT_FLOAT_EQ(100.0f + R.TargetRaise, p->GetTarget().y);
        // No geometry loaded: the +-50 cube at the projectile's scale.
        EXPECT_NEAR(100.0f * p->GetScale(), p->GetBBox().Max.x - p->GetBBox().Min.x, 1e-3f);
    }
    // A delayed spell starts 60 s in the past.
    EXPECT_FLOAT_EQ(-60.0f, Get(Projectile::Launch(5, 0, vector3(0, 0, 0), vector3(1, 0, 0)))->GetAge());
}

TEST_F(projectile_test, GoblinBagBurstsWhereItLiesAtTwoSecondsWithRadius125)
{
    Scene.Floor(0);
    const guid G = Projectile::Launch(0, 77, vector3(0, 60, 0), vector3(300, 0, 0));
    // Bursts in the step its age reaches 2.0 s, and is gone after that pass.
    const s32 Steps = RunUntilGone(G, 200);
    ASSERT_GT(Steps, 0);
    EXPECT_NEAR(2.0f, Steps * PT_DT, PT_DT + 1e-4f);
    ASSERT_EQ(1u, s_Pains.size());
    EXPECT_EQ(77u, s_Pains[0].Shooter);
    EXPECT_EQ(0, s_Pains[0].Type);
    EXPECT_FLOAT_EQ(125.0f, s_Pains[0].Radius);
    EXPECT_EQ(PROJECTILE_PAIN_MASK, s_Pains[0].Mask);
    EXPECT_LT(s_Pains[0].Position.y, 60.0f); // on the floor, not at the launch height
}

TEST_F(projectile_test, GroundPoundHurtsTheMovingBandAndNeverCharactersAboveIt)
{
    Scene.Floor(0);
    struct row
    {
        vector3 At;
        bool bHurt;
    } Rows[] = {
        {vector3(50, 0, 0), true},     // in the first band [0, 70]
        {vector3(0, 0, 200), true},    // reached while the band passes 200
        {vector3(-320, 0, 0), true},   // the last band reaches 330
        {vector3(0, 10, 100), true},   // 10 cm up is still low enough
        {vector3(100, 10.5f, 0), false}, // more than 10 cm above the impact point
        {vector3(600, 0, 0), false},   // beyond the final ring
    };
    std::vector<guid> Npcs;
    for (const row& R : Rows)
    {
        i2scene_thing* n = Scene.Make<i2scene_thing>(NPC_TYPE_ID);
        ASSERT_NE(nullptr, n);
        n->Move(R.At, TRUE);
        Npcs.push_back(n->GetGuid());
    }
    const guid G = Projectile::Launch(13, 5, vector3(0, 0, 0), vector3(0, 0, 0));
    const s32 Steps = RunUntilGone(G, 100);
    // 0.4 s of burst at 30 Hz: the steps whose timer is still at most 0.4.
    EXPECT_EQ(13, Steps);
    for (size_t i = 0; i < std::size(Rows); i++)
    {
        SCOPED_TRACE(i);
        s32 Count = 0;
        for (const projtest_pain& P : s_Pains)
        {
            EXPECT_FLOAT_EQ(10.0f, P.Radius);
            EXPECT_EQ(0xFFFFFFFFu, P.Mask);
            if ((P.Position - Rows[i].At).Length() < 0.01f)
                Count++;
        }
        if (Rows[i].bHurt)
            EXPECT_GT(Count, 0);
        else
            EXPECT_EQ(0, Count);
    }
}

TEST_F(projectile_test, ThrownRocksToggleRockSwitchesAndOtherProjectilesDoNot)
{
    Scene.Floor(0);
    struct row
    {
        s32 Type;
        qbool bRockCan;
        s32 Toggles;
    } Rows[] = {{25, TRUE, 1}, {28, TRUE, 1}, {25, FALSE, 0}, {1, TRUE, 0}, {11, TRUE, 0}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        s_Toggles = 0;
        s_RockCan = R.bRockCan;
        projtest_switch* s = Scene.Make<projtest_switch>(SWITCH_TYPE);
        ASSERT_NE(nullptr, s);
        s->Local = bbox(vector3(-40, 0, -40), vector3(40, 200, 40));
        s->Move(vector3(300, 0, 0), TRUE);
        const guid G = Projectile::Launch(R.Type, 0, vector3(0, 100, 0), vector3(300, 100, 0));
        RunUntilGone(G, 150);
        EXPECT_EQ(R.Toggles, s_Toggles);
        g_ObjMgr.DestroyObject(s->GetGuid());
    }
}

TEST_F(projectile_test, NormalRockBurstsOnItsFirstHitAndIsGoneAfterThatPass)
{
    Scene.Floor(0);
    {
        // Thrown onto the floor: gone after the pass of its first hit, pain where it lies.
        const guid G = Projectile::Launch(25, 0, vector3(0, 100, 0), vector3(200, 0, 0));
        Projectile* p = Get(G);
        ASSERT_TRUE(p->IsTrailActive());
        ASSERT_GT(RunUntilGone(G, 100), 0);
        ASSERT_EQ(1u, s_Pains.size());
        EXPECT_FLOAT_EQ(50.0f, s_Pains[0].Radius);
        EXPECT_LT(s_Pains[0].Position.y, 100.0f);
    }
    {
        // A hit on a character: the burst centres on the character's box and the trail stops.
        s_Pains.clear();
        i2scene_thing* n = Scene.Make<i2scene_thing>(NPC_TYPE_ID);
        n->Move(vector3(500, 0, 0), TRUE);
        const guid G = Projectile::Launch(25, 0, vector3(400, 100, 0), vector3(600, 100, 0));
        Projectile* p = Get(G);
        collision_record R;
        R.Guid = n->GetGuid();
        EXPECT_TRUE(p->OnImpact(R));
        EXPECT_TRUE(p->IsImpacted());
        g_ObjMgr.AdvanceLogic(PT_DT);
        EXPECT_EQ(nullptr, g_ObjMgr.LockObjectEvenIfDeactivated(G));
        ASSERT_EQ(1u, s_Pains.size());
        EXPECT_NEAR(90.0f, s_Pains[0].Position.y, 1e-3f);
        EXPECT_NEAR(500.0f, s_Pains[0].Position.x, 1e-3f);
    }
}

TEST_F(projectile_test, WightSpellWaitsAtItsTargetThenBurstsWithRadius200)
{
    // A wall between start and target: the spell flies through it.
    i2scene_geom* w = Scene.Geom();
    w->AddBox(vector3(190, 0, -200), vector3(210, 300, 200));
    w->Commit();
    const vector3 Target(500, 100, 0);
    const guid G = Projectile::Launch(4, 0, vector3(0, 100, 0), Target);
    // 500 cm at 2500 cm/s: 0.2 s of flight, then 0.8 s of waiting.
    s32 Steps = RunUntilGone(G, 100);
    ASSERT_GT(Steps, 0);
    EXPECT_NEAR(1.0f, Steps * PT_DT, 2 * PT_DT + 1e-4f);
    ASSERT_EQ(1u, s_Pains.size());
    EXPECT_FLOAT_EQ(200.0f, s_Pains[0].Radius);
    EXPECT_NEAR(0.0f, (s_Pains[0].Position - Target).Length(), 1e-2f);
}

TEST_F(projectile_test, FallingRockSlidesOffWallsAndFallsThroughCharacters)
{
    Scene.Floor(0);
    i2scene_thing* n = Scene.Make<i2scene_thing>(NPC_TYPE_ID);
    n->Move(vector3(0, 0, 0), TRUE);
    q_srand(3);
    const guid G = Projectile::Launch(14, 0, vector3(0, 800, 0), vector3(0, 0, 0));
    Projectile* p = Get(G);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(G, p->GetOwner()); // a falling rock owns itself
    EXPECT_STREQ("FallingBoulder", p->GetName());
    ASSERT_NE(nullptr, p->GetShadow());
    const f32 Scale = p->GetScale();
    EXPECT_GE(Scale, 0.75f);
    EXPECT_LE(Scale, 1.3f);
    EXPECT_FLOAT_EQ(75.0f * Scale, p->GetPainRadius());
    // Through the character's box (top at 180) down to the floor.
    ASSERT_GT(RunUntilGone(G, 100), 0);
    ASSERT_EQ(1u, s_Pains.size());
    EXPECT_LT(s_Pains[0].Position.y, 120.0f);

    // A wall contact pushes the rock off along the normal and keeps it flying.
    i2scene_geom* w = Scene.Geom();
    w->AddBox(vector3(100, 0, -100), vector3(120, 1000, 100));
    w->Commit();
    Projectile* r = Get(Projectile::Launch(14, 0, vector3(0, 800, 0), vector3(0, 0, 0)));
    collision_record Rec;
    Rec.Guid = w->GetGuid();
    Rec.Plane2.Normal = vector3(-1, 0, 0);
    const vector3 Before = r->GetPosition();
    EXPECT_FALSE(r->OnImpact(Rec));
    EXPECT_FALSE(r->IsImpacted());
    EXPECT_NEAR(Before.x - 0.25f * r->GetPainRadius(), r->GetPosition().x, 1e-3f);
    Rec.Plane2.Normal = vector3(0, 1, 0);
    EXPECT_TRUE(r->OnImpact(Rec));
    EXPECT_TRUE(r->IsImpacted());
}

TEST_F(projectile_test, VerticalWaveWithoutAnOwnerRunsAlongYawZero)
{
    Projectile* p = Get(Projectile::Launch(15, 12345, vector3(0, 0, 0), vector3(0, 0, 0)));
    ASSERT_NE(nullptr, p);
    EXPECT_FLOAT_EQ(0.0f, p->GetRotation().Yaw);
    // Owned by a character: the wave takes its heading.
    i2scene_thing* n = Scene.Make<i2scene_thing>(NPC_TYPE_ID);
    n->SetRotation(radian3(0, 1.25f, 0));
    p = Get(Projectile::Launch(15, n->GetGuid(), vector3(0, 0, 0), vector3(0, 0, 0)));
    EXPECT_FLOAT_EQ(1.25f, p->GetRotation().Yaw);
}

TEST_F(projectile_test, VerticalWaveHurtsOnlyCharactersAcrossItsPlane)
{
    Scene.Floor(0);
    struct row
    {
        vector3 At;
        bool bHurt;
    } Rows[] = {
        {vector3(0, 0, 150), true},   // straight ahead, the plane through its box
        {vector3(0, 0, -150), true},  // behind: the plane runs both ways
        {vector3(150, 0, 0), false},  // to the side, clear of the plane
    };
    for (const row& R : Rows)
    {
        i2scene_thing* n = Scene.Make<i2scene_thing>(NPC_TYPE_ID);
        n->Move(R.At, TRUE);
    }
    RunUntilGone(Projectile::Launch(15, 0, vector3(0, 0, 0), vector3(0, 0, 0)), 100);
    for (const row& R : Rows)
    {
        bool bHurt = false;
        for (const projtest_pain& P : s_Pains)
            bHurt |= (P.Position - R.At).Length() < 0.01f;
        EXPECT_EQ(R.bHurt, bHurt) << R.At.x << "," << R.At.z;
    }
}
} // namespace
