// Tree leaf clusters: level switching by the eye's distance, the alpha-test
// cross-fade plan, level fallbacks, property clamps and camera-only collision,
// with ".tree" files written by the tool writer into a temporary data root.
#include "Support/World/TreeLeafCluster/TreeLeafCluster.h"

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/TreeLeaf.h"
#include "geom_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdio>

static constexpr f32 TLC_TEST_DT = 1.0f / 30.0f;

// Builds clusters from two small files, high.tree and med.tree, and moves the main view's eye to
// drive the level switching. No file is written for the low level, so tests that reach it exercise
// the fallback.
class treeleaf_cluster_test : public testing::Test
{
protected:
    dumkin_test::temp_dir Dir;
    void SetUp() override
    {
        cmscene_Reset();
        // The rate is global; it is saved here and put back in TearDown.
        m_Rate = render_GetDecimationRate();
        render_SetDecimationRate(1.0f); // keep every leaf
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_MaterialMgr.Init();
        for (const char* pName : {"high.tree", "med.tree"})
        {
            tool_tree T;
            // Three leaves as x, y, z triples; the box and collision tests depend on these
            // positions.
            T.Positions = {0, 100, 0, 50, 120, 0, -50, 140, 20};
            const std::vector<uint8_t> Bytes = tool_TreeWrite(T);
            FILE* f = std::fopen(Dir.File(pName).c_str(), "wb");
            ASSERT_NE(nullptr, f);
            std::fwrite(Bytes.data(), 1, Bytes.size(), f);
            std::fclose(f);
        }
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
        EyeAt(0);
    }
    void TearDown() override
    {
        // The objects go first, then the resources they use.
        cmscene_Kill();
        g_RscMgr.UnloadAll(FALSE);
        g_RscMgr.SetRootPath("", 0);
        g_MaterialMgr.Kill();
        render_SetDecimationRate(m_Rate);
    }
    f32 m_Rate = 1.0f;
    // The main view's eye on the x axis, this far from the origin, looking along -x.
    void EyeAt(f32 Distance)
    {
        view V;
        V.SetPosition(vector3(Distance, 0, 0));
        V.SetRotation(radian3(0, -Q_PI / 2.0f, 0));
        eng_SetView(V, 0);
    }
    // Files are assigned to the levels in the order High, Med, Low, so at most three may be
    // passed. A shorter list leaves the remaining levels unset.
    treeleaf_cluster* Make(std::initializer_list<const char*> Lods)
    {
        auto* p = static_cast<treeleaf_cluster*>(
            g_ObjMgr.LockObject(g_ObjMgr.CreateObject(TREELEAF_CLUSTER_TYPE, 0)));
        const char* const Names[3] = {"High LOD", "Med LOD", "Low LOD"};
        s32 i = 0;
        for (const char* pFile : Lods)
        {
            prop_query Q;
            Q.SetText(PROP_TYPE_RESOURCE, pFile);
            EXPECT_TRUE(p->SetProperty(Names[i++], Q));
        }
        return p;
    }
    void Steps(treeleaf_cluster* p, s32 n)
    {
        for (s32 i = 0; i < n; i++)
            p->OnAdvanceLogic(TLC_TEST_DT);
    }
};

TEST_F(treeleaf_cluster_test, CrossingASwitchingDistanceStartsATransition)
{
    // The rows put one switching distance between 1900 and 2100 and the other between 2800 and
    // 3100. Crossing both in one step goes straight to level 2, and -1 means that no fade starts.
    struct row
    {
        f32 From, To;
        s32 Target;
    } Rows[] = {{1800, 2200, 1}, {1800, 3200, 2}, {2800, 3100, 2}, {2100, 1900, 0}, {1800, 1900, -1}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.To);
        treeleaf_cluster* p = Make({"high.tree", "med.tree"});
        // A fade starts when the last and the current distance lie on different sides of a limit,
        // so the last one is set by hand.
        p->m_LastDistance = R.From;
        EyeAt(R.To);
        Steps(p, 1);
        EXPECT_EQ(R.Target >= 0, p->m_bTransition != 0);
        if (R.Target >= 0)
        {
            EXPECT_EQ(R.Target, p->m_TargetLOD);
            EXPECT_FLOAT_EQ(5.0f, p->m_TransTimeLeft);
            EyeAt(0); // not watched during the fade
            // 150 steps make 5 s; one more allows for rounding in the summed time.
            Steps(p, 5 * 30 + 1);
            EXPECT_EQ(0, p->m_bTransition);
            EXPECT_EQ(R.Target, p->m_CurrentLOD);
        }
    }
}

TEST_F(treeleaf_cluster_test, CrossFadeAlphaReferencesAndFallbacks)
{
    treeleaf_cluster* p = Make({"high.tree", "med.tree"});
    treeleaf_draw D[2];
    ASSERT_EQ(1, p->PlanDraws(D));
    EXPECT_EQ(0, D[0].LOD);
    EXPECT_EQ(5, D[0].AlphaRef);
    p->m_LastDistance = 1800;
    EyeAt(2200);
    Steps(p, 1);
    Steps(p, 30); // 1 s into the fade: u = 0.8
    ASSERT_EQ(2, p->PlanDraws(D));
    EXPECT_EQ(0, D[0].LOD);
    EXPECT_EQ(5, D[0].AlphaRef);
    EXPECT_EQ(1, D[1].LOD);
    // With u = 0.8 the new level has a share of 0.2, and 153 equals 255 * (1 - 2 * 0.2). At u =
    // 0.2 the two levels swap roles.
    EXPECT_EQ(153, D[1].AlphaRef);
    Steps(p, 90); // 4 s: u = 0.2
    ASSERT_EQ(2, p->PlanDraws(D));
    EXPECT_EQ(153, D[0].AlphaRef);
    EXPECT_EQ(5, D[1].AlphaRef);

    // Only a High level: it is drawn whole, also during a fade to Low.
    treeleaf_cluster* q = Make({"high.tree"});
    q->m_LastDistance = 1800;
    EyeAt(3200);
    Steps(q, 31);
    ASSERT_EQ(1, q->m_bTransition);
    // The missing Low level falls back to High, so both sides of the fade are the same level and
    // one draw is enough.
    ASSERT_EQ(1, q->PlanDraws(D));
    EXPECT_EQ(0, D[0].LOD);
    EXPECT_EQ(5, D[0].AlphaRef);
    EXPECT_EQ(0, q->EffectiveLOD(2));

    // No resource at all: nothing drawn, the fixed box.
    treeleaf_cluster* r = Make({});
    EXPECT_EQ(0, r->PlanDraws(D));
    EXPECT_EQ(vector3(-100, -100, -100), r->GetLocalBBox().Min);
}

TEST_F(treeleaf_cluster_test, PropertyClampsAndTheBoxOfTheLeaves)
{
    treeleaf_cluster* p = Make({"high.tree"});
    prop_query Q, Out;
    // 0 is raised to 1 and 40 is lowered to 16. A value of -2 also ends at 16, not at 1.
    struct row
    {
        s32 Set, Get;
    } Rows[] = {{0, 1}, {40, 16}, {-2, 16}, {7, 7}};
    for (const row& R : Rows)
    {
        Q.SetInt(R.Set);
        EXPECT_TRUE(p->SetProperty("# Phases (1-16)", Q));
        ASSERT_TRUE(p->GetProperty(&Out, "# Phases (1-16)"));
        EXPECT_EQ(R.Get, Out.Data.Int);
    }
    Q.SetFloat(5000.0f);
    p->SetProperty("Freeze Start Distance", Q);
    // The start is kept 1 below the end, here 2500. Setting the end to 10 is then stopped 1 above
    // that start: 2499 + 1 = 2500.
    EXPECT_FLOAT_EQ(2499.0f, p->m_FreezeStartDist);
    Q.SetFloat(10.0f);
    p->SetProperty("Freeze End Distance", Q);
    EXPECT_FLOAT_EQ(2500.0f, p->m_FreezeEndDist);
    // Leaves at y 100..140 with a quad reaching 1 out: the box holds every quad at any yaw.
    EXPECT_NEAR(99.0f, p->GetLocalBBox().Min.y, 1e-4f);
    EXPECT_NEAR(141.0f, p->GetLocalBBox().Max.y, 1e-4f);
    // The leaves span x from -50 to 50 and z from 0 to 20; with 1 added around them that gives -51
    // and 21.
    EXPECT_NEAR(-51.0f, p->GetLocalBBox().Min.x, 1e-4f);
    EXPECT_NEAR(21.0f, p->GetLocalBBox().Max.z, 1e-4f);
}

TEST_F(treeleaf_cluster_test, OnlyTheCameraCollidesWithTheFoliage)
{
    treeleaf_cluster* p = Make({"high.tree"});
    p->Move(vector3(500, 0, 500), FALSE);
    // The path runs along z through the moved cluster at the height of its leaves. Both checks use
    // the same path and radius, so only the kind of sphere decides the result.
    const vector3 A(500, 120, 300), B(500, 120, 700);
    g_CollisionMgr.CameraSphereSetup(0, &A, &B, 10.0f, 0xFFFFFFFFu);
    EXPECT_TRUE(g_CollisionMgr.CheckCollisions());
    g_CollisionMgr.SphereSetup(0, &A, &B, 10.0f, 0xFFFFFFFFu);
    EXPECT_FALSE(g_CollisionMgr.CheckCollisions());
    EXPECT_GT(treeleaf_KeptCount(3, 1.0f), 0); // the ".tree" loader is linked in
}
