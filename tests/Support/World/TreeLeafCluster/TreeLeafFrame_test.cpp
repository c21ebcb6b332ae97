// Tree foliage on screen: a small headless frame of one leaf cluster whose two
// levels have leaves of one colour each and a texture alpha of 100, cross-
// fading from the high to the medium level. The alpha test lets a level
// through while its reference is 5 and stops it at 153: red leaves at rest and
// 1 s into the fade, blue ones at 4 s, and the background round the leaf.
#include "Support/World/TreeLeafCluster/TreeLeafCluster.h"

#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "geom_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <cstdio>

namespace
{
constexpr u32 TFRAME_BACK = 0xFF306030u;
constexpr f32 TFRAME_DT = 1.0f / 30.0f;

bool tframe_Put(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    return std::fclose(f) == 0 && bOk;
}

// One leaf at the cluster's origin, 24 cm wide, textured with Texture.
void tframe_Tree(const std::string& Path, const std::string& Texture)
{
    tool_tree T;
    const float C[5][3] = {{-12, -12, 0}, {12, -12, 0}, {12, 12, 0}, {-12, 12, 0}, {0, 0, 0}};
    for (int c = 0; c < 5; c++)
        for (int a = 0; a < 3; a++)
            T.Corners[c][a] = C[c][a];
    T.Positions = {0, 0, 0};
    T.Material.Name = "leaf";
    T.Material.Type = 2; // textured translucent: the texture alpha reaches the alpha test
    T.Material.Colour.Values[0] = T.Material.Colour.Values[1] = T.Material.Colour.Values[2] = 255;
    T.Material.Opacity.Values[0] = 255;
    T.Material.Textures.push_back(Texture);
    T.Material.Maps[0].CoordSet = 0;
    T.Material.Maps[0].TextureIndex = 0;
    T.Material.Maps[0].TextureSource = 1;
    ASSERT_TRUE(tframe_Put(Path, tool_TreeWrite(T)));
}
} // namespace

class treeleaf_frame_test : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_GL();
        if (!m_pDev)
            GTEST_SKIP() << "no OpenGL context";
        cmscene_Reset();
        m_Rate = render_GetDecimationRate();
        render_SetDecimationRate(1.0f);
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_MaterialMgr.Init();
        ASSERT_TRUE(tool_TextureWrite(m_Dir.File("red_leaf.qbmp").c_str(), 4, 4, std::vector<uint32_t>(16, 0x64E01010u)));
        ASSERT_TRUE(tool_TextureWrite(m_Dir.File("blue_leaf.qbmp").c_str(), 4, 4, std::vector<uint32_t>(16, 0x641020E0u)));
        tframe_Tree(m_Dir.File("high.tree"), "red_leaf.qbmp");
        tframe_Tree(m_Dir.File("med.tree"), "blue_leaf.qbmp");
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        drawtest_Start(m_pDev);
    }
    void TearDown() override
    {
        if (!m_pDev)
            return;
        drawtest_Stop();
        cmscene_Kill();
        g_RscMgr.UnloadAll(FALSE);
        g_RscMgr.SetRootPath("", 0);
        g_MaterialMgr.Kill();
        render_SetDecimationRate(m_Rate);
    }
    std::vector<u32> Draw(treeleaf_cluster* p)
    {
        drawtest_BeginGLFrame(m_pDev, TFRAME_BACK);
        p->RenderCustom();
        return drawtest_Read(m_pDev);
    }

    IDirect3DDevice8* m_pDev = nullptr;
    f32 m_Rate = 1.0f;
    dumkin_test::temp_dir m_Dir;
};

TEST_F(treeleaf_frame_test, CrossFadeSwapsTheLevelsThroughTheAlphaTest)
{
    auto* p = static_cast<treeleaf_cluster*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(TREELEAF_CLUSTER_TYPE, 0)));
    ASSERT_NE(nullptr, p);
    const char* const Names[2] = {"High LOD", "Med LOD"};
    const char* const Files[2] = {"high.tree", "med.tree"};
    for (s32 i = 0; i < 2; i++)
    {
        prop_query Q;
        Q.SetText(PROP_TYPE_RESOURCE, Files[i]);
        ASSERT_TRUE(p->SetProperty(Names[i], Q));
    }
    p->Move(vector3(0, 0, 50), TRUE); // the test view's eye is at the origin looking along +z
    p->m_MaxRoll = 0.0f;
    p->m_HighMedDist = 40.0f; // the eye, 50 away, is past the high level's distance
    p->m_MedLowDist = 1000.0f;
    const u32 Red = drawtest_RGB(0xE0, 0x10, 0x10), Blue = drawtest_RGB(0x10, 0x20, 0xE0);
    const s32 Cx = DRAWTEST_W / 2, Cy = DRAWTEST_H / 2;

    std::vector<u32> Px = Draw(p); // at rest: the high level, reference 5
    DRAWTEST_EXPECT_PIXEL(Px, Cx, Cy, Red, 10);
    DRAWTEST_EXPECT_PIXEL(Px, 2, 2, TFRAME_BACK, 2);

    p->m_LastDistance = 30.0f; // the eye has just crossed outward: the fade to the medium level starts
    p->OnAdvanceLogic(TFRAME_DT);
    ASSERT_TRUE(p->m_bTransition);
    struct row
    {
        const char* pWhen;
        s32 Steps;
        s32 RefHigh, RefMed;
        u32 Want;
    } Rows[] = {{"1 s", 30, 5, 153, Red}, {"4 s", 90, 153, 5, Blue}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhen);
        for (s32 i = 0; i < R.Steps; i++)
            p->OnAdvanceLogic(TFRAME_DT);
        treeleaf_draw D[2];
        ASSERT_EQ(2, p->PlanDraws(D));
        EXPECT_EQ(R.RefHigh, D[0].AlphaRef);
        EXPECT_EQ(R.RefMed, D[1].AlphaRef);
        Px = Draw(p);
        DRAWTEST_EXPECT_PIXEL(Px, Cx, Cy, R.Want, 10);
        DRAWTEST_EXPECT_PIXEL(Px, 2, 2, TFRAME_BACK, 2);
    }
}
