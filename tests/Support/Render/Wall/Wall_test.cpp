// The wall: which queries its triangles stop (by kind, querier and player
// state), the collision masks the cache files them under, the hoist-path
// test, the property clamps and list edits, and the level-data reader.
#include "../../World/world2_scene.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Render/Wall/Wall.h"
#include "level_world2.h"
#include "q_math.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
// Checks how a wall decides which queries it stops, what mask and triangles it offers for
// collision, and how its size, flags and GUID list are written and loaded. The empty classes give
// queriers a type, NPC or push box, and walltest_wall opens the decision itself. For that decision
// the query is posed by setting fields of the global collision manager, not by moving objects.
// Many expected results stand in tables of rows, and the scene is new for every test.
class walltest_npc : public object
{
};
class walltest_push_box : public object
{
};

// The wall with its application rule open to the test.
class walltest_wall : public wall
{
public:
    // AppliesToQuery takes no arguments; it judges the query held in g_CollisionMgr, so the kind
    // and the querier must be set there before this call.
    qbool Applies() { return AppliesToQuery(); }
};
} // namespace

// The numbers 28 and 37 are the types the test passes to CreateObject, so they must stay the same
// in both places.
OBJECT_DESC(s_WallTestNpcDesc, 28, "NPC", walltest_npc, 0x10, FALSE);
OBJECT_DESC(s_WallTestPushBoxDesc, 37, "PushBox", walltest_push_box, 0x8, FALSE);

namespace
{
class wall_test : public ::testing::Test
{
protected:
    static qbool SetVector(object* p, const char* pName, const vector3& V)
    {
        prop_query Q;
        Q.SetVector3(V);
        return p->SetProperty(pName, Q);
    }
    world2_scene Scene;
};

TEST_F(wall_test, ApplicationFollowsQueryKindQuerierAndPlayerState)
{
    wemble* pPlayer = Scene.Make<wemble>(WEMBLE_TYPE, PLAYER_GUID);
    ASSERT_NE(pPlayer, nullptr);
    const guid Npc = g_ObjMgr.CreateObject(28, 0);
    const guid Box = g_ObjMgr.CreateObject(37, 0);
    const guid Other = g_ObjMgr.CreateObject(37, 0);
    // The values index the Who array in the loop below, so the two must keep the same order.
    enum querier
    {
        Q_PLAYER,
        Q_NPC,
        Q_BOX,
        Q_LISTED_BOX, // the push box in the ApplyToGuid list
        Q_NONE,       // no such object
    };
    struct row
    {
        const char* pName;
        u16 Flags;
        s32 Kind;
        querier Who;
        s32 State;
        bool bApplies;
    } Rows[] = {
        {"death fall: jumping player", WALL_DEATH_FALL, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_JUMP, true},
        {"death fall: falling player", WALL_DEATH_FALL, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_FALL, true},
        {"death fall: landing player", WALL_DEATH_FALL, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_LAND, true},
        {"death fall: running player", WALL_DEATH_FALL, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_RUN, false},
        {"death fall: listed box", WALL_DEATH_FALL, COLLISION_KIND_CYLINDER, Q_LISTED_BOX, 0, true},
        {"death fall, NPC wall: NPC", WALL_DEATH_FALL | WALL_APPLY_TO_NPC, COLLISION_KIND_CYLINDER, Q_NPC, 0, true},
        {"wemble: running", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_RUN, true},
        {"wemble: flying", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_FLY, false},
        {"wemble: sphere while flying", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_SPHERE, Q_PLAYER, STATE_FLY, false},
        {"wemble: sphere while idle", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_SPHERE, Q_PLAYER, STATE_IDLE, true},
        {"hoisting: hoisting", WALL_APPLY_TO_HOISTING, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_HOISTING, true},
        {"hoisting: idle", WALL_APPLY_TO_HOISTING, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_IDLE, false},
        {"hoisting sphere: hoisting", WALL_APPLY_TO_HOISTING, COLLISION_KIND_SPHERE, Q_PLAYER, STATE_HOISTING, true},
        {"NPC wall: NPC", WALL_APPLY_TO_NPC, COLLISION_KIND_CYLINDER, Q_NPC, 0, true},
        {"NPC wall: player", WALL_APPLY_TO_NPC, COLLISION_KIND_CYLINDER, Q_PLAYER, STATE_IDLE, false},
        {"NPC wall: unlisted box", WALL_APPLY_TO_NPC, COLLISION_KIND_CYLINDER, Q_BOX, 0, false},
        {"push-box wall: box sphere", WALL_APPLY_TO_PUSH_BOX, COLLISION_KIND_SPHERE, Q_BOX, 0, true},
        {"push-box wall: box cylinder", WALL_APPLY_TO_PUSH_BOX, COLLISION_KIND_CYLINDER, Q_BOX, 0, false},
        {"push-box wall: box ray", WALL_APPLY_TO_PUSH_BOX, COLLISION_KIND_RAY, Q_BOX, 0, true},
        {"wemble wall: player ray", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_RAY, Q_PLAYER, STATE_FLY, true},
        {"NPC wall: NPC ray", WALL_APPLY_TO_NPC, COLLISION_KIND_RAY, Q_NPC, 0, false},
        {"camera wall: camera", WALL_APPLY_TO_CAMERA, COLLISION_KIND_CAMERA_SPHERE, Q_NONE, 0, true},
        {"plain wall: camera", WALL_APPLY_TO_NPC, COLLISION_KIND_CAMERA_SPHERE, Q_NONE, 0, false},
        {"sight wall: line of sight", WALL_BLOCKS_SIGHT, COLLISION_KIND_LOS, Q_NONE, 0, true},
        {"plain wall: line of sight", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_LOS, Q_PLAYER, 0, false},
        {"wemble wall: unknown querier", WALL_APPLY_TO_WEMBLE, COLLISION_KIND_SPHERE, Q_NONE, 0, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        walltest_wall W;
        W.OnInit();
        // A new wall already has the flag that stops NPCs, so the bits are cleared first and the
        // row's flags stand alone.
        W.SetFlag(0xFFFF, FALSE);
        W.SetFlag(R.Flags, TRUE);
        // Each wall lists Other but not Box. Both are push boxes, so the Q_BOX and Q_LISTED_BOX
        // rows differ in the querier by the list alone.
        W.AddApplyToGuid(Other);
        pPlayer->m_CurrentState = R.State;
        const guid Who[] = {PLAYER_GUID, Npc, Box, Other, guid(0x5151)};
        g_CollisionMgr.m_Kind = R.Kind;
        g_CollisionMgr.m_QueryGuid = Who[R.Who];
        EXPECT_EQ(W.Applies() ? true : false, R.bApplies);
        // Has to come before W goes out of scope at the end of the pass, or the spatial database
        // could keep an entry for a wall that is gone.
        W.RemoveFromSpatialDBase(); // made outside the object manager
    }
    // The manager is global; without this the last row's kind and querier would stay set for the
    // next test.
    g_CollisionMgr.ClearQuery();
}

TEST_F(wall_test, CollisionMasksByFlag)
{
    // Flags add their bits: the last row gives 0x01 | 0x08 | 0x02 = 0x0B. A camera wall alone has
    // mask 0, and a death-fall wall shares 0x02 with a wemble wall.
    struct row
    {
        u16 Flags;
        u32 Mask;
    } Rows[] = {
        {WALL_DEATH_FALL, 0x02},       {WALL_APPLY_TO_WEMBLE, 0x02},   {WALL_APPLY_TO_NPC, 0x01},
        {WALL_APPLY_TO_HOISTING, 0x08}, {WALL_APPLY_TO_PUSH_BOX, 0x10}, {WALL_APPLY_TO_CAMERA, 0x00},
        {WALL_APPLY_TO_NPC | WALL_APPLY_TO_HOISTING | WALL_DEATH_FALL, 0x0B},
    };
    for (const row& R : Rows)
    {
        wall* p = Scene.Make<wall>(WALL_TYPE_ID);
        p->SetFlag(0xFFFF, FALSE);
        p->SetFlag(R.Flags, TRUE);
        EXPECT_EQ(p->GetCollisionMask(), R.Mask) << R.Flags;
        // The player's cylinder mask (0x02) and the hoisting one (0x0A) meet a death-fall wall's mask.
        if (R.Flags == WALL_DEATH_FALL)
        {
            EXPECT_NE(p->GetCollisionMask() & 0x0Au, 0u);
        }
    }
    wall* pDefault = Scene.Make<wall>(WALL_TYPE_ID);
    EXPECT_EQ(pDefault->GetCollisionMask(), 0x01u) << "a default wall stops non-player characters only";
}

TEST_F(wall_test, GatheringOffersTheTwelveTrianglesNearTheBoxOnly)
{
    wall* p = Scene.Make<wall>(WALL_TYPE_ID);
    // The size counts from the centre to the faces: the wall spans x -100 to 100 and z -5 to 5. A
    // box starting at z 5.5 is half a unit from the face and still gathers; one starting at 7 is
    // two units off and does not. Twelve is two triangles for each of six sides.
    p->Setup(vector3(100, 50, 5), vector3(0, 50, 0), radian3(0, 0, 0), TRUE, FALSE, FALSE, FALSE, FALSE, FALSE);
    struct row
    {
        const char* pName;
        bbox Box;
        s32 Gathered;
    } Rows[] = {
        {"around the wall", bbox(vector3(-10, 0, -10), vector3(10, 10, 10)), 12},
        {"within a centimetre of its face", bbox(vector3(-10, 0, 5.5f), vector3(10, 10, 20)), 12},
        {"farther off", bbox(vector3(-10, 0, 7), vector3(10, 10, 20)), 0},
    };
    for (const row& R : Rows)
    {
        g_CollisionMgr.GatherTrianglesFromObject(&R.Box, p->GetGuid());
        EXPECT_EQ(g_CollisionMgr.m_NumGathered, R.Gathered) << R.pName;
    }
    // Every gathered triangle is a face of the box, keyed 0 to 11 and owned by the wall.
    g_CollisionMgr.GatherTrianglesFromObject(&Rows[0].Box, p->GetGuid());
    // The last row gathered nothing, so the call above gathers the first box again; otherwise this
    // loop would have nothing to check.
    for (s32 t = 0; t < g_CollisionMgr.m_NumGathered; t++)
    {
        const collision_gather_tri& T = g_CollisionMgr.m_GatherTris[t];
        EXPECT_EQ(T.Key, u32(t));
        EXPECT_EQ(T.Guid, p->GetGuid());
        for (const vector3* v : {&T.V0, &T.V1, &T.V2})
            EXPECT_EQ(std::fabs(v->x), 100.0f);
    }
}

TEST_F(wall_test, HoistPathCrossesTheBoxOrNot)
{
    const f32 Deg = Q_PI / 180.0f;
    // With a radius of 25, a path at x = 120 is 20 from the wall's end at 100 and is blocked,
    // while x = 300 is 200 away. The path that stops at z = -100 is still 95 from the face at -5.
    // Turned by 90 degrees the wall runs along z from -100 to 100, so moving at x = 0 stays inside
    // it.
    struct row
    {
        const char* pName;
        radian3 Rot;
        vector3 Start, End;
        bool bBlocks;
    } Rows[] = {
        {"straight through", {0, 0, 0}, {0, 50, -200}, {0, 50, 200}, true},
        {"beside the wall", {0, 0, 0}, {300, 50, -200}, {300, 50, 200}, false},
        {"stops short of it", {0, 0, 0}, {0, 50, -200}, {0, 50, -100}, false},
        {"the circle's edge reaches it", {0, 0, 0}, {120, 50, -200}, {120, 50, 200}, true},
        {"above it", {0, 0, 0}, {0, 250, -200}, {0, 250, 200}, false},
        {"turned wall, move along its face", {0, 90 * Deg, 0}, {0, 50, -50}, {0, 50, 50}, true},
        {"turned wall, move across beside it", {0, 90 * Deg, 0}, {-200, 50, 300}, {200, 50, 300}, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        wall* p = Scene.Make<wall>(WALL_TYPE_ID);
        p->Setup(vector3(100, 100, 5), vector3(0, 0, 0), R.Rot, TRUE, FALSE, FALSE, TRUE, FALSE, FALSE);
        EXPECT_EQ(p->BlocksHoistPath(R.Start, R.End, 25.0f) ? true : false, R.bBlocks);
    }
}

TEST_F(wall_test, PropertyClampsAndTheGuidList)
{
    wall* p = Scene.Make<wall>(WALL_TYPE_ID);
    ASSERT_TRUE(SetVector(p, "Size", vector3(300, 40, 7)));
    EXPECT_EQ(p->GetSize().x, 300.0f);
    // The depth ends up at 5 from either side: 7 is cut down here, and further down 1 scaled by 2
    // is raised to 5.
    EXPECT_EQ(p->GetSize().z, 5.0f);
    // "Scale" reads as the largest size on every axis; a written scale's largest
    // component over that one is the factor (so writing back what was read changes nothing).
    p->Setup(vector3(100, 50, 1), vector3(0, 0, 0), radian3(0, 0, 0), FALSE, TRUE, FALSE, FALSE, FALSE, FALSE);
    prop_query Read;
    ASSERT_TRUE(p->GetProperty(&Read, "Scale"));
    EXPECT_EQ(Read.Data.Vector.y, 100.0f);
    // The largest component 200 over the largest size 100 gives a factor of 2, so 100 x 50 becomes
    // 200 x 100. The smaller components play no part.
    ASSERT_TRUE(SetVector(p, "Scale", vector3(200, 100, 100)));
    EXPECT_EQ(p->GetSize().x, 200.0f);
    EXPECT_EQ(p->GetSize().y, 100.0f);
    EXPECT_EQ(p->GetSize().z, 5.0f);
    prop_query Wrong;
    Wrong.SetFloat(2.0f);
    EXPECT_FALSE(p->SetProperty("Scale", Wrong)) << "a scale must be a vector";

    for (guid g : {guid(11), guid(22), guid(33)})
        p->AddApplyToGuid(g);
    prop_query Count;
    Count.SetInt(1);
    // Lowering the count keeps the front of the list: 11 stays, 22 and 33 go.
    ASSERT_TRUE(p->SetProperty("ApplyToGuidsCount", Count));
    ASSERT_EQ(p->GetApplyToGuids().GetCount(), 1);
    EXPECT_EQ(p->GetApplyToGuids()[0], guid(11));
    Count.SetInt(4);
    ASSERT_TRUE(p->SetProperty("ApplyToGuidsCount", Count));
    ASSERT_EQ(p->GetApplyToGuids().GetCount(), 4);
    // New places are filled with GUID 0, not with the entries cut off before.
    EXPECT_EQ(p->GetApplyToGuids()[3], guid(0));
    prop_query Ref;
    Ref.SetGuid(77);
    // The two digits count from 0, so 02 is the third entry.
    EXPECT_TRUE(p->SetProperty("ApplyToGuid02", Ref));
    EXPECT_EQ(p->GetApplyToGuids()[2], guid(77));
    EXPECT_FALSE(p->SetProperty("ApplyToGuid02", Count)) << "an integer is no object reference";
    prop_query Yes;
    Yes.SetBool(TRUE);
    EXPECT_TRUE(p->SetProperty("DeathFall", Yes));
    EXPECT_FALSE(p->SetProperty("DeathFall", Count));
    prop_query Got;
    // The integer write above was refused and must not have changed the flag that Yes set.
    ASSERT_TRUE(p->GetProperty(&Got, "DeathFall"));
    EXPECT_TRUE(Got.Data.Bool);
}

TEST_F(wall_test, LevelDataRebuildsThePlaneAndCapsTheGuidCount)
{
    level_fixture_object A = level_Wall(0x200, "Edge", {100, 100, 5}, {0, 0, 0}, {0, 90, 0}, LEVEL_WALL_DEATH_FALL,
                                        {0x300, 0x301});
    // The stored plane disagrees with the rotation; the count promises more GUIDs than the record holds.
    for (level_fixture_field& F : A.Fields)
    {
        if (F.Text.rfind("PlaneNormal", 0) == 0)
            F.Floats = {0, 1, 0};
        if (F.Text.rfind("ApplyToGuidsCount", 0) == 0)
            F.Int = 5000;
    }
    std::vector<object*> Made = Scene.Load({A});
    ASSERT_EQ(Made.size(), 1u);
    wall* p = static_cast<wall*>(Made[0]);
    EXPECT_STREQ(p->GetName(), "Edge");
    // The thin side faces z, so a turn of 90 degrees points the normal along x. A value near (0,
    // 1, 0) would mean the stored plane was taken.
    EXPECT_NEAR(p->GetPlaneNormal().x, 1.0f, 1e-5f);
    EXPECT_NEAR(p->GetPlaneNormal().y, 0.0f, 1e-5f);
    EXPECT_TRUE(p->GetFlags() & WALL_DEATH_FALL);
    // A default wall does stop NPCs, so this shows that loading replaces the default flags.
    EXPECT_FALSE(p->GetFlags() & WALL_APPLY_TO_NPC);
    // The record holds two GUIDs, so the promised 5000 comes down to 2, and the log has to mention
    // the field.
    ASSERT_EQ(p->GetApplyToGuids().GetCount(), 2);
    EXPECT_EQ(p->GetApplyToGuids()[1], guid(0x301));
    EXPECT_NE(world2scene_Log().find("ApplyToGuid"), std::string::npos);
    f32 Quad[12];
    p->GetOccluderQuad(Quad);
    EXPECT_NEAR(Quad[2], 100.0f, 1e-3f) << "corner 0 of a wall turned 90 degrees lies at +Z";
}
} // namespace
