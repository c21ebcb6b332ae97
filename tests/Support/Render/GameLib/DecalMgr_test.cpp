// Decals: projection onto gathered collision triangles (facing, duplicates,
// texture coordinates), attenuation, fading, the pool limit and the
// shown-per-frame shadows.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Render/GameLib/DecalMgr.h"

namespace
{
// Ground that takes decals: gives its triangles to gathers and to ray queries.
class decaltest_ground : public object
{
public:
    // Both queries hand these corners over as they stand, with no transform by the object's
    // position. SetUp places the ground at the origin, so they read as world coordinates.
    std::vector<std::array<vector3, 3>> Tris;
    // The box has to enclose whatever a test puts in Tris. SetUp's box runs from -200 to 200
    // across and -60 to 60 in height, while the tests add triangles between y -5 and 50.
    void SetLocalBox(const bbox& Box) { m_LocalBBox = Box; }
    void GatherTriangles() override
    {
        // Keys follow the list order, so a triangle pushed twice gets two different keys. The
        // duplicate rows below therefore rest on comparing corners, not keys.
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.AddGatherTriangle(&T[0], &T[1], &T[2], Key++, 0, GetGuid());
    }
    void CheckCollision() override
    {
        // The GUID is given once for the whole batch here, while a gather takes it with each
        // triangle.
        g_CollisionMgr.StartApply(GetGuid());
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.ApplyTriangle(&T[0], &T[1], &T[2], Key++);
        g_CollisionMgr.EndApply();
    }
};
// The id 66 has to match the CreateObject call in SetUp, whose static_cast relies on this class
// being the one made.
OBJECT_DESC(s_DecalTestGroundDesc, 66, "DecalTestGround", decaltest_ground, DECAL_GATHER_ATTR, FALSE);

// SetUp adds one before guid_Init, so each test starts its GUIDs from a different time without
// depending on the real clock.
s64 s_DecalTestNow = 978328800 + 7000;
s64 decaltest_Clock() { return s_DecalTestNow; }

vector3 V3(f32 x, f32 y, f32 z) { return vector3(x, y, z); }

class decal_test : public ::testing::Test
{
protected:
    // The order matters: objects left by an earlier test go first, the spatial database stands
    // before the ground is created and moved, and the test clock is in place before guid_Init
    // reads the time.
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        selset_Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        guid_SetTimeSourceForTests(decaltest_Clock);
        s_DecalTestNow++;
        guid_Init();
        g_CollisionMgr.ClearQuery();
        Mgr.Init();
        const guid g = g_ObjMgr.CreateObject(66, 0);
        pGround = static_cast<decaltest_ground*>(g_ObjMgr.LockObject(g));
        pGround->SetLocalBox(bbox(V3(-200, -60, -200), V3(200, 60, 200)));
        pGround->SetCameraCollision(FALSE);
        // The move comes after the local box is set, so the ground is placed with its final size.
        pGround->Move(V3(0, 0, 0), TRUE);
        // A floor 200 square at y 0, front faces up.
        pGround->Tris.push_back({V3(-100, 0, -100), V3(-100, 0, 100), V3(100, 0, 100)});
        // The corner order decides the facing. For the first triangle the edges (0, 0, 200) and
        // (200, 0, 200) have a cross product along +y, which is up; reversing two corners would
        // turn it down.
        pGround->Tris.push_back({V3(-100, 0, -100), V3(100, 0, 100), V3(100, 0, -100)});
    }
    void TearDown() override
    {
        Mgr.Kill();
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        selset_Kill();
        guid_SetTimeSourceForTests(nullptr);
    }
    // A quad 10 above the floor facing it, c1 the corner at (-100, 100).
    qbool Project(s32 h, f32 Depth, qbool bAttenuate = FALSE, qcolor Colour = qcolor(200, 100, 50, 128))
    {
        // The corners go round in the same order as the floor's first triangle. A positive depth
        // reaches down from y 10, so 50 ends at y -40 and takes in the extra floors at y -2 and
        // -5.
        const vector3 C[4] = {V3(-100, 10, -100), V3(-100, 10, 100), V3(100, 10, 100), V3(100, 10, -100)};
        rhandle Tex;
        return Mgr.UpdateDecal(h, C, Depth, Tex, Colour, bAttenuate);
    }
    decal_mgr Mgr;
    decaltest_ground* pGround = nullptr;
};

TEST_F(decal_test, FloorUnderTheQuadWithCoordinatesAcrossIt)
{
    const s32 h = Mgr.CreateDecal(DECAL_BLEND_DARKEN, -1.0f);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(Project(h, 50.0f));
    const decal* p = Mgr.GetDecal(h);
    ASSERT_EQ(2, p->nTris);
    // Two triangles make six vertices, with the u and v of vertex i at 2i and 2i + 1. The quad
    // covers the same square as the floor, so the corner (100, 0, -100) must get (1, 0).
    for (s32 i = 0; i < 6; i++)
    {
        const vector3& P = p->pVerts[i];
        EXPECT_FLOAT_EQ((P.x + 100) / 200, p->pUVs[i * 2]) << i;
        EXPECT_FLOAT_EQ((P.z + 100) / 200, p->pUVs[i * 2 + 1]) << i;
    }
    // c0 (0, 0), c1 (0, 1), c2 (1, 1): the first triangle's corners.
    EXPECT_FLOAT_EQ(0.0f, p->pUVs[0]);
    EXPECT_FLOAT_EQ(0.0f, p->pUVs[1]);
    EXPECT_FLOAT_EQ(0.0f, p->pUVs[2]);
    EXPECT_FLOAT_EQ(1.0f, p->pUVs[3]);
    EXPECT_FLOAT_EQ(1.0f, p->pUVs[4]);
    EXPECT_FLOAT_EQ(1.0f, p->pUVs[5]);
    EXPECT_EQ(qcolor(200, 100, 50, 128), p->Colour);
    EXPECT_EQ(p->Colour, p->BaseColour);
}

// Want counts the floor's own two triangles as well, so 2 means the extra one was dropped and 3
// that it was taken. The floor facing away differs from the accepted one at the same height only
// in its corner order.
TEST_F(decal_test, FacingDuplicatesAndDepth)
{
    const struct
    {
        const char* pName;
        std::vector<std::array<vector3, 3>> Extra;
        f32 Depth;
        s32 Want;
    } Rows[] = {
        {"a wall at right angles is left out", {{V3(0, 0, 0), V3(0, 50, 0), V3(0, 0, 50)}}, 50.0f, 2},
        {"the same triangle twice gives one", {{V3(-100, 0, -100), V3(-100, 0, 100), V3(100, 0, 100)}}, 50.0f, 2},
        {"within a unit is the same", {{V3(-99.5f, 0, -100), V3(-100, 0.5f, 100), V3(100, 0, 99.5f)}}, 50.0f, 2},
        {"a floor facing away is left out", {{V3(-50, -5, -50), V3(50, -5, 50), V3(-50, -5, 50)}}, 50.0f, 2},
        {"a second floor below is taken", {{V3(-50, -5, -50), V3(-50, -5, 50), V3(50, -5, 50)}}, 50.0f, 3},
        {"depth pointing up finds nothing", {}, -50.0f, 0},
    };
    // Each row starts again from this copy, otherwise the extras of earlier rows would add to the
    // counts.
    const auto Floor = pGround->Tris;
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        pGround->Tris = Floor;
        for (const auto& T : R.Extra)
            pGround->Tris.push_back(T);
        s32 h = Mgr.CreateDecal(DECAL_BLEND_ALPHA, 5.0f);
        // Finding no triangles is not a failure: the row with depth -50 still returns TRUE and
        // leaves a decal with none.
        ASSERT_TRUE(Project(h, R.Depth));
        EXPECT_EQ(R.Want, Mgr.GetDecal(h)->nTris);
        // FreeDecal takes the handle by reference and sets it to -1, so a freed handle can't be
        // used again by mistake.
        Mgr.FreeDecal(h);
        EXPECT_EQ(-1, h);
    }
}

TEST_F(decal_test, ManyTrianglesMoveToHeapStorageAndBack)
{
    const auto Floor = pGround->Tris;
    for (s32 i = 0; i < 20; i++)
    {
        // The triangles are 8 wide and start 9 apart, from x -90 to 81, so they stay under the
        // quad and no two are close enough to count as duplicates. With the floor's two that gives
        // 22.
        const f32 x = -90.0f + f32(i) * 9.0f;
        pGround->Tris.push_back({V3(x, -2, -10), V3(x, -2, 10), V3(x + 8, -2, 10)});
    }
    s32 h = Mgr.CreateDecal(DECAL_BLEND_ALPHA, 5.0f);
    ASSERT_TRUE(Project(h, 50.0f));
    const decal* p = Mgr.GetDecal(h);
    EXPECT_EQ(22, p->nTris);
    EXPECT_EQ(22, p->HeapTris);
    EXPECT_NE(p->InlineVerts, p->pVerts);
    pGround->Tris = Floor;
    ASSERT_TRUE(Project(h, 50.0f));
    EXPECT_EQ(2, p->nTris) << "the larger heap arrays are kept";
    Mgr.FreeDecal(h);
}

TEST_F(decal_test, AttenuationDarkensByTheDistanceToTheSurface)
{
    const struct
    {
        f32 Depth;
        u8 R, G, B;
    } Rows[] = {
        {50.0f, 160, 80, 40},   // surface 10 along 50: T 0.2
        {10.5f, 9, 4, 2},       // nearly at the far end
        {5.0f, 0, 0, 0},        // no surface within the depth
    };
    // The colour is scaled by 1 - T, where T is the distance 10 over the depth. At 50 that is 0.8,
    // so 200 becomes 160; at 10.5 it is about 0.048, so 200 becomes about 9.5, within the
    // tolerance of 1.
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(R.Depth);
        s32 h = Mgr.CreateDecal(DECAL_BLEND_ALPHA, -1.0f);
        ASSERT_TRUE(Project(h, R.Depth, TRUE));
        const decal* p = Mgr.GetDecal(h);
        EXPECT_NEAR(R.R, p->Colour.R, 1);
        EXPECT_NEAR(R.G, p->Colour.G, 1);
        EXPECT_NEAR(R.B, p->Colour.B, 1);
        EXPECT_EQ(128, p->Colour.A) << "alpha is not attenuated";
        EXPECT_EQ(p->Colour, p->BaseColour);
        Mgr.FreeDecal(h);
    }
}

TEST_F(decal_test, LifeTimeFadesToBlackAndFrees)
{
    s32 h = Mgr.CreateDecal(DECAL_BLEND_ADD, 2.0f);
    ASSERT_TRUE(Project(h, 50.0f));
    EXPECT_TRUE(Mgr.GetDecal(h)->bVisible);
    // The colour follows the share of life left: 1 s of 2 halves 200, 100, 50 to 100, 50, 25,
    // while alpha keeps its 128.
    Mgr.OnAdvanceLogic(1.0f);
    EXPECT_EQ(qcolor(100, 50, 25, 128), Mgr.GetDecal(h)->Colour);
    Mgr.OnAdvanceLogic(0.999f);
    ASSERT_NE(nullptr, Mgr.GetDecal(h));
    Mgr.OnAdvanceLogic(0.001f);
    EXPECT_EQ(nullptr, Mgr.GetDecal(h)) << "freed at 2 s";
    // Life 0: invisible and gone at the next step; negative: kept.
    const s32 Zero = Mgr.CreateDecal(DECAL_BLEND_ALPHA, 0.0f);
    const s32 Forever = Mgr.CreateDecal(DECAL_BLEND_ALPHA, -1.0f);
    EXPECT_FALSE(Mgr.GetDecal(Zero)->bVisible);
    EXPECT_FALSE(Mgr.GetDecal(Forever)->bVisible);
    Mgr.OnAdvanceLogic(0.033f);
    EXPECT_EQ(nullptr, Mgr.GetDecal(Zero));
    ASSERT_NE(nullptr, Mgr.GetDecal(Forever));
    // This decal was never projected, so it still has the white it was created with, and a
    // negative life does not fade it.
    EXPECT_EQ(qcolor(255, 255, 255, 255), Mgr.GetDecal(Forever)->Colour);
}

TEST_F(decal_test, PoolHoldsSixtyFourAndBadHandlesAreRefused)
{
    std::vector<s32> Handles;
    for (s32 i = 0; i < DECAL_MAX; i++)
    {
        Handles.push_back(Mgr.CreateDecal(DECAL_BLEND_ALPHA, -1.0f));
        ASSERT_GE(Handles.back(), 0);
    }
    EXPECT_EQ(-1, Mgr.CreateDecal(DECAL_BLEND_ALPHA, -1.0f));
    // A copy is freed because FreeDecal overwrites its argument, and the handle in the list is
    // needed for the comparison. Only this item is free, so the next decal must get it.
    s32 h = Handles[10];
    Mgr.FreeDecal(h);
    EXPECT_EQ(Handles[10], Mgr.CreateDecal(DECAL_BLEND_ALPHA, -1.0f)) << "a freed item is taken again";
    s32 Bad = 12345;
    // A refused handle is left as it was, unlike a freed one, which becomes -1.
    Mgr.FreeDecal(Bad);
    EXPECT_EQ(12345, Bad);
    Mgr.ShowDecal(-1);
    const vector3 C[4] = {V3(0, 0, 0), V3(0, 0, 1), V3(1, 0, 1), V3(1, 0, 0)};
    rhandle Tex;
    // A bad handle gives FALSE, which tells it apart from a valid decal that found no triangles.
    EXPECT_FALSE(Mgr.UpdateDecal(-1, C, 10.0f, Tex, qcolor(1, 2, 3, 4), FALSE));
    Mgr.Kill();
    EXPECT_EQ(0, Mgr.GetInUse());
    EXPECT_EQ(-1, Mgr.CreateDecal(DECAL_BLEND_ALPHA, 1.0f)) << "no pool after Kill";
    Mgr.Init();
    EXPECT_GE(Mgr.CreateDecal(DECAL_BLEND_ALPHA, 1.0f), 0);
}

// Drawing through the call-recording device: batches, blend states, the
// depth bias, and shadows shown for one frame at a time.
class decal_draw_test : public decal_test
{
protected:
    void SetUp() override
    {
        decal_test::SetUp();
        m_pDev = drawtest_Recorder();
        drawtest_Start(m_pDev);
    }
    void TearDown() override
    {
        drawtest_Stop();
        decal_test::TearDown();
    }
    // Draws one frame and returns the device calls Render made in it. Rendering hides shadows
    // again, so calling this twice is two frames and not two looks at the same one.
    std::string Record()
    {
        d3dtest_StartRecording(m_pDev);
        Mgr.Render();
        d3dtest_StopRecording(m_pDev);
        return d3dtest_GetRecording(m_pDev);
    }
    IDirect3DDevice8* m_pDev = nullptr;
};

s32 decaltest_Count(const std::string& Text, const std::string& Part)
{
    // The search is for part of a name, so "DrawPrimitive" also counts longer call names that
    // begin with it.
    s32 n = 0;
    for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1))
        n++;
    return n;
}

TEST_F(decal_draw_test, ShadowsDrawOnlyInFramesTheyWereShownIn)
{
    const s32 Shadow = Mgr.CreateDecal(DECAL_BLEND_DARKEN, -1.0f);
    // With a negative life, projecting alone does not make the decal visible; ShowDecal has to be
    // called for each frame. A decal with a positive life is visible as soon as it is projected.
    ASSERT_TRUE(Project(Shadow, 50.0f));
    EXPECT_EQ(0, decaltest_Count(Record(), "DrawPrimitive")) << "never shown";
    Mgr.ShowDecal(Shadow);
    const std::string Shown = Record();
    EXPECT_GT(decaltest_Count(Shown, "DrawPrimitive"), 0);
    EXPECT_NE(std::string::npos, Shown.find("ZBIAS, 5")) << Shown.substr(0, 2000);
    EXPECT_FALSE(Mgr.GetDecal(Shadow)->bVisible) << "hidden again after drawing";
    EXPECT_EQ(0, decaltest_Count(Record(), "DrawPrimitive"));
}
} // namespace
