// The sample course read back the way the layer loader reads it, with the
// real world objects: each piece offers what the player's probes look for.
#include "level_course.h"

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/Render/Wall/Wall.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/RigidInstance/world1_test_support.h"
#include "Support/World/Water/Water.h"

#include <cmath>

namespace
{
constexpr u32 LCOURSE_SLIDE_FLAG = 0x04;   // the surface flag of slide ground
constexpr f32 LCOURSE_PLAYER_RADIUS = 25.0f; // the player's box and collision radius
constexpr f32 LCOURSE_SHALLOW = 25.0f, LCOURSE_WADE = 72.0f; // deeper than shallow, not yet drowning

struct lcourse_face
{
    vector3 Normal;
    vector3 Corner;
    u32 Flags;
};

// The collision triangles of one object (front normals).
std::vector<lcourse_face> lcourse_Faces(object* p)
{
    bbox Box = p->GetBBox();
    Box.Min -= vector3(1, 1, 1);
    Box.Max += vector3(1, 1, 1);
    g_CollisionMgr.GatherTrianglesFromObject(&Box, p->GetGuid());
    std::vector<lcourse_face> Out;
    for (s32 i = 0; i < g_CollisionMgr.m_NumGathered; i++)
    {
        const collision_gather_tri& T = g_CollisionMgr.m_GatherTris[i];
        vector3 N = (T.V1 - T.V0).Cross(T.V2 - T.V0);
        N.SafeNormalize();
        Out.push_back({N, T.V0, T.Flags});
    }
    return Out;
}
} // namespace

class level_course_test : public w1_world
{
protected:
    level_course_guids G;
    template <class T> T* Loaded(u64 Guid)
    {
        T* p = dynamic_cast<T*>(g_ObjMgr.LockObjectEvenIfDeactivated(Guid));
        EXPECT_NE(p, nullptr) << std::hex << Guid;
        return p;
    }
    void SetUp() override
    {
        w1_world::SetUp();
        level_fixture L;
        level_fixture_layer Layer;
        Layer.Name = "Test";
        std::string Error;
        ASSERT_TRUE(level_Course(m_Dir.Path(), 0x0000102700000000ull, Layer.Objects, Layer.Resources, G, Error)) << Error;
        L.Layers = {Layer};
        ASSERT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
        ASSERT_EQ(ImportFile(m_Dir.File("Test.export")).size(), Layer.Objects.size());
    }
};

TEST_F(level_course_test, TheTowerIsADropThatHurtsAndTheLadderIsTouchedFromTheFloor)
{
    rigid_instance* Tower = Loaded<rigid_instance>(G.Tower);
    rigid_instance* Ladder = Loaded<rigid_instance>(G.Ladder);
    ASSERT_TRUE(Tower && Ladder);
    // Falls from more than 500 hurt; 650 takes half the health.
    EXPECT_GE(Tower->GetBBox().Max.y, 650.0f);

    EXPECT_TRUE(Ladder->GetAttrBits() & RIGID_ATTR_LADDER);
    EXPECT_FLOAT_EQ(Ladder->GetBBox().Max.y, Tower->GetBBox().Max.y) << "the ladder reaches the top";
    // Its two big faces, back to back, are the four longest triangles; the
    // front one faces -z, away from the tower.
    f32 FrontZ = 1e9f;
    s32 Front = 0, Back = 0;
    for (const lcourse_face& F : lcourse_Faces(Ladder))
    {
        if (F.Normal.z < -0.99f && F.Corner.y >= -0.01f)
            Front++, FrontZ = std::min(FrontZ, F.Corner.z);
        if (F.Normal.z > 0.99f)
            Back++;
    }
    EXPECT_EQ(Front, 2);
    EXPECT_EQ(Back, 2);
    // A player pressed against the front (collision keeps it a unit or so
    // off) must overlap the ladder's box, or it never takes the ladder.
    bbox Player;
    Player.Min = vector3(730 - LCOURSE_PLAYER_RADIUS, 1, FrontZ - 2 - 2 * LCOURSE_PLAYER_RADIUS);
    Player.Max = vector3(730 + LCOURSE_PLAYER_RADIUS, 101, FrontZ - 2);
    EXPECT_TRUE(coll_BoxesOverlap(Player, Ladder->GetBBox()));
}

TEST_F(level_course_test, TheWallIsClimbableTheSlideSteepAndThePoolWadingDeep)
{
    wall* Wall = Loaded<wall>(G.ClimbWall);
    rigid_instance* Tower = Loaded<rigid_instance>(G.Tower);
    rigid_instance* Slide = Loaded<rigid_instance>(G.Slide);
    water* Pool = Loaded<water>(G.Pool);
    ASSERT_TRUE(Wall && Tower && Slide && Pool);

    EXPECT_TRUE(Wall->GetFlags() & WALL_CAN_CLIMB);
    EXPECT_TRUE(Wall->GetFlags() & WALL_APPLY_TO_WEMBLE) << "the player's probes meet it";
    // Its face stands in front of the tower's, up to the top, so the probe meets the wall first.
    EXPECT_GT(Wall->GetBBox().Max.z, Tower->GetBBox().Max.z);
    EXPECT_NEAR(Wall->GetBBox().Max.y, Tower->GetBBox().Max.y, 1.5f);

    // Every triangle of the slide is slide ground; its slope is steeper than 45 degrees.
    const std::vector<lcourse_face> Faces = lcourse_Faces(Slide);
    ASSERT_FALSE(Faces.empty());
    bool bSteep = false;
    for (const lcourse_face& F : Faces)
    {
        EXPECT_TRUE(F.Flags & LCOURSE_SLIDE_FLAG);
        bSteep = bSteep || (F.Normal.y > 0.1f && F.Normal.y < std::cos(0.7853982f));
    }
    EXPECT_TRUE(bSteep);

    vector3 Floor = (Pool->GetBBox().Min + Pool->GetBBox().Max) * 0.5f;
    Floor.y = 0.0f; // the room's floor under the pool's middle
    EXPECT_GT(Pool->GetDepth(Floor), LCOURSE_SHALLOW);
    EXPECT_LT(Pool->GetDepth(Floor), LCOURSE_WADE);
}

TEST_F(level_course_test, ThePlatformRidesItsPathLevel)
{
    internal* Platform = Loaded<internal>(G.Platform);
    ASSERT_NE(Platform, nullptr);
    EXPECT_EQ(Platform->GetType(), INTERNAL_TYPE);
    EXPECT_TRUE(Platform->GetAttrBits() & INTERNAL_ATTR_PLATFORM);
    EXPECT_TRUE(Platform->IsMoving());
    EXPECT_EQ(Platform->GetPathGuid(), G.PlatformPath);
    const vector3 Start = Platform->GetPosition();
    f32 Far = 0.0f;
    for (s32 i = 0; i < 90; i++)
    {
        g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
        EXPECT_NEAR(Platform->GetPosition().y, Start.y, 0.01f) << "level, at step " << i;
        Far = std::max(Far, std::fabs(Platform->GetPosition().z - Start.z));
    }
    EXPECT_GT(Far, 50.0f);
}
