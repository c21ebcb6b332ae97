// Fog plane: the layer animation at known game times, the corners and tiles
// taken from the wall, the property rules, the level data and one rendered
// frame per blend combination over a known background.
#include "Support/World/FogPlane/FogPlane.h"

#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "level_fogplane.h"
#include "q_bitmap.h"
#include "q_math.h"
#include "q_memory.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>

// Checks a fog plane by creating it through the object manager, setting its fields or properties,
// and reading back its corners, texture coordinates, stored fields or drawn pixels. The game clock
// is replaced by a static time that the tests set by hand, so an animation state can be reached in
// one step. The resource manager is rooted in a temporary directory, which also receives the
// exported files and the bitmaps. The level data tests write a file, load it into a second plane
// and compare, while the render test draws into a headless frame and samples single pixels.
class fog_plane_test : public testing::Test
{
protected:
    void SetUp() override
    {
        cmscene_Reset();
        // The hook takes a plain function without an object, which is why Clock and s_Time are
        // static. Being static, the time would carry over from the previous test if it were not
        // set back to zero here.
        render_SetGameClock(&fog_plane_test::Clock);
        s_Time = 0.0f;
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
    }
    void TearDown() override
    {
        cmscene_Kill();
        g_RscMgr.Kill();
        render_SetGameClock(nullptr);
    }
    static f32 Clock() { return s_Time; }
    static inline f32 s_Time = 0.0f;

    fog_plane* Make()
    {
        return static_cast<fog_plane*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(FOG_PLANE_TYPE_ID, 0)));
    }
    // The time must be set before the logic step that reads it. The step length is always 1/30 s,
    // so a single call at t = 10 that gives a full 10 s of scroll shows that the offset comes from
    // the absolute clock and is not summed from the steps.
    void At(fog_plane* p, f32 t)
    {
        s_Time = t;
        p->OnAdvanceLogic(1.0f / 30.0f);
    }
    static prop_query Float(f32 v)
    {
        prop_query Q;
        Q.SetFloat(v);
        return Q;
    }
    static prop_query Int(s32 v)
    {
        prop_query Q;
        Q.SetInt(v);
        return Q;
    }

    // As a fixture member the directory is built before SetUp and destroyed after TearDown, so it
    // exists for as long as the resource manager uses it as its root.
    dumkin_test::temp_dir m_Dir;
};

// The two default blend modes matter beyond this test: they are not part of the level data, so a
// loaded plane has these values too.
TEST_F(fog_plane_test, NewPlaneIsAWallThatBlocksNothingAndIsSaved)
{
    fog_plane* p = Make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(0u, p->GetCollisionMask());
    EXPECT_TRUE(p->IsSaved());
    EXPECT_EQ(FOG_PLANE_FINAL_TRANSPARENT, p->m_FinalBlendMode);
    EXPECT_EQ(FOG_PLANE_LAYER_ADD, p->m_LayerBlendMode);
}

// Offsets of layer 0 (base UV of corner 0 is (0, 0)) at known times.
TEST_F(fog_plane_test, LayersScrollAndSwayWithGameTime)
{
    struct row
    {
        const char* pWhat;
        s32 Mode;
        f32 UScroll, VScroll, UAmp, UFreq, VAmp, VFreq;
        f32 t;
        f32 u, v;
    };
    const f32 Pi = Q_PI;
    // Linear offsets are speed times time and are not wrapped: -0.25 * 10 gives -2.5. Wave offsets
    // are UAmp * sin(UFreq * t) and VAmp * cos(VFreq * t), with the frequency in radians per
    // second: at t = pi/4 and frequency 2 the angle is pi/2, so u = 0.05 and v = 0. The linear
    // rows carry wave values of 1 and the wave rows a scroll of 0, so a mix-up of the two modes
    // would show in the linear rows.
    const row Rows[] = {
        {"linear: one texture width after 10 s", FOG_PLANE_ANIM_LINEAR, 0.1f, -0.25f, 1, 1, 1, 1, 10.0f, 1.0f, -2.5f},
        {"linear at time 0", FOG_PLANE_ANIM_LINEAR, 0.1f, 0.3f, 1, 1, 1, 1, 0.0f, 0.0f, 0.0f},
        {"wave at 0: u sin 0, v cos 0 = VAmp", FOG_PLANE_ANIM_WAVE, 0, 0, 0.05f, 2.0f, 0.07f, 2.0f, 0.0f, 0.0f, 0.07f},
        {"wave at a quarter period: u peak", FOG_PLANE_ANIM_WAVE, 0, 0, 0.05f, 2.0f, 0.07f, 2.0f, Pi / 4, 0.05f, 0.0f},
        {"wave at three quarters: u trough", FOG_PLANE_ANIM_WAVE, 0, 0, 0.05f, 2.0f, 0.07f, 2.0f, 3 * Pi / 4, -0.05f,
         0.0f},
        {"wave after one period pi", FOG_PLANE_ANIM_WAVE, 0, 0, 0.05f, 2.0f, 0.07f, 2.0f, Pi, 0.0f, 0.07f},
        {"mode 2 stays at its base", 2, 0.1f, 0.1f, 0.05f, 2.0f, 0.07f, 2.0f, 3.0f, 0.0f, 0.0f},
        {"negative mode stays at its base", -1, 0.1f, 0.1f, 0.05f, 2.0f, 0.07f, 2.0f, 3.0f, 0.0f, 0.0f},
    };
    for (const row& R : Rows)
    {
        fog_plane* p = Make();
        // Written straight to the field and not through SetProperty, so the animation itself has
        // to cope with the modes 2 and -1.
        p->m_AnimMode[0] = R.Mode;
        p->m_UScroll[0] = R.UScroll;
        p->m_VScroll[0] = R.VScroll;
        p->m_UAmp[0] = R.UAmp;
        p->m_UFreq[0] = R.UFreq;
        p->m_VAmp[0] = R.VAmp;
        p->m_VFreq[0] = R.VFreq;
        At(p, R.t);
        EXPECT_NEAR(R.u, p->m_UV[0][0].u, 1e-5f) << R.pWhat;
        EXPECT_NEAR(R.v, p->m_UV[0][0].v, 1e-5f) << R.pWhat;
        // Every corner moves by the same offset; the mask never moves.
        EXPECT_NEAR(p->m_BaseUV[0][2].u + R.u, p->m_UV[0][2].u, 1e-5f) << R.pWhat;
        EXPECT_NEAR(p->m_BaseUV[0][2].v + R.v, p->m_UV[0][2].v, 1e-5f) << R.pWhat;
        EXPECT_FLOAT_EQ(1.0f, p->m_MaskUV[2].u) << R.pWhat;
        EXPECT_FLOAT_EQ(1.0f, p->m_MaskUV[2].v) << R.pWhat;
    }
}

TEST_F(fog_plane_test, WaveSwingStaysWithinItsAmplitude)
{
    fog_plane* p = Make();
    p->m_AnimMode[1] = FOG_PLANE_ANIM_WAVE;
    p->m_UAmp[1] = 0.05f;
    p->m_UFreq[1] = 2.0f;
    // Both start outside the swing of 0.05 on the far side, so the first sample replaces them.
    f32 Lo = 1, Hi = -1;
    // The samples run from 0 to 2 pi, two periods at frequency 2. Sample 25 falls on pi/4, the
    // peak, and sample 75 on 3 pi/4, the trough, so the extremes are met within the small
    // tolerance and not just approached.
    for (s32 i = 0; i <= 200; i++)
    {
        At(p, static_cast<f32>(i) * Q_PI / 100.0f);
        Lo = std::min(Lo, p->m_UV[1][0].u);
        Hi = std::max(Hi, p->m_UV[1][0].u);
    }
    EXPECT_NEAR(-0.05f, Lo, 1e-4f);
    EXPECT_NEAR(0.05f, Hi, 1e-4f);
}

TEST_F(fog_plane_test, TileWriteRepeatsTheLayerAndFollowsTheWallFace)
{
    fog_plane* p = Make();
    // The constructor's corners until the wall's face is taken.
    EXPECT_EQ(vector3(-50, 0, 50), p->m_Vert[0]);
    ASSERT_TRUE(p->SetProperty("Position", [] {
        prop_query Q;
        Q.SetVector3(vector3(10, 20, 30));
        return Q;
    }()));
    ASSERT_TRUE(p->SetProperty("Layer 1\\U Tile", Float(4.0f)));
    // Pairs the plane's corners with the wall's numbering: 0, 1, 2, 3 are wall corners 0, 4, 6, 2.
    // V grows from corner 0 to 1 and U from corner 0 to 3, so a U tile of 4 gives corner 2 the
    // base UV (4, 1).
    const struct
    {
        s32 Corner, WallCorner;
        f32 u, v;
    } Rows[] = {{0, 0, 0, 0}, {1, 4, 0, 1}, {2, 6, 4, 1}, {3, 2, 4, 0}};
    for (const auto& R : Rows)
    {
        EXPECT_EQ(p->GetCornerPoint(R.WallCorner), p->m_Vert[R.Corner]) << R.Corner;
        EXPECT_FLOAT_EQ(R.u, p->m_BaseUV[0][R.Corner].u) << R.Corner;
        EXPECT_FLOAT_EQ(R.v, p->m_BaseUV[0][R.Corner].v) << R.Corner;
        EXPECT_FLOAT_EQ(R.u > 0 ? 1.0f : 0.0f, p->m_BaseUV[1][R.Corner].u) << R.Corner; // layer 2 once
    }
    // The face is the wall's -Z side, at the wall's position.
    EXPECT_NEAR(30.0f - 1.0f, p->m_Vert[0].z, 1e-4f);
    // The wall reaches 100 to either side of its centre along X and 1 along Z, which puts corner 0
    // at x = -90 and z = 29.
    EXPECT_NEAR(10.0f - 100.0f, p->m_Vert[0].x, 1e-4f);
    // A rotation through the wall moves the corners along.
    prop_query R;
    R.SetRotation(radian3(0, Q_PI / 2, 0));
    ASSERT_TRUE(p->SetProperty("Rotation", R));
    // GetCornerPoint works from the turned wall, so a corner kept from before the rotation would
    // not match.
    EXPECT_EQ(p->GetCornerPoint(4), p->m_Vert[1]);
}

// The rows share one plane and run in order, so a refused write is checked against the value that
// an earlier row left behind. Reordering them changes the expected values.
TEST_F(fog_plane_test, PropertyWritesFollowTheirRules)
{
    fog_plane* p = Make();
    struct row
    {
        const char* pName;
        prop_query Q;
        qbool bOk;
        const char* pRead; // read back as an int or float
        f32 Expect;
    };
    // Built by hand to show that a mode accepts an enum query as well as an integer one.
    prop_query Enum;
    Enum.Kind = PROP_TYPE_ENUM;
    Enum.Data.Int = 1;
    prop_query Bool;
    Bool.SetBool(TRUE);
    // An out of range mode is accepted but replaced, not refused. For the final blend both 7 and
    // -3 end as 2, so this is no clamp to the nearest end. A wrong kind is refused and leaves the
    // value alone: after 1 is stored, the float 0 still reads back as 1. A tile takes an integer
    // and stores it as a float, whereas a scroll speed refuses one. The unknown layer 3 is refused
    // without touching layer 2.
    const row Rows[] = {
        {"Layer Blend Mode", Int(5), TRUE, "Layer Blend Mode", 1},
        {"Layer Blend Mode", Enum, TRUE, "Layer Blend Mode", 1},
        {"Final Blend Mode", Int(7), TRUE, "Final Blend Mode", 2},
        {"Final Blend Mode", Int(-3), TRUE, "Final Blend Mode", 2},
        {"Final Blend Mode", Int(1), TRUE, "Final Blend Mode", 1},
        {"Final Blend Mode", Float(0.0f), FALSE, "Final Blend Mode", 1},
        {"Layer 2\\Anim Mode", Int(0), TRUE, "Layer 2\\Anim Mode", 0},
        {"Layer 2\\Anim Mode", Float(1.0f), FALSE, "Layer 2\\Anim Mode", 0},
        {"Layer 1\\Linear U Speed", Float(0.5f), TRUE, "Layer 1\\Linear U Speed", 0.5f},
        {"Layer 1\\Linear U Speed", Int(3), FALSE, "Layer 1\\Linear U Speed", 0.5f},
        {"Layer 2\\Wave V Freq", Float(3.0f), TRUE, "Layer 2\\Wave V Freq", 3.0f},
        {"Layer 2\\Wave V Freq", Bool, FALSE, "Layer 2\\Wave V Freq", 3.0f},
        {"Layer 2\\V Tile", Int(3), TRUE, "Layer 2\\V Tile", 3.0f},
        {"Layer 3\\V Tile", Float(9.0f), FALSE, "Layer 2\\V Tile", 3.0f},
        {"Double Sided", Int(1), FALSE, nullptr, 0},
        {"Double Sided", Bool, TRUE, nullptr, 0},
        {"Fog Texture 1", Int(1), FALSE, nullptr, 0},
    };
    for (const row& R : Rows)
    {
        EXPECT_EQ(R.bOk, p->SetProperty(R.pName, R.Q)) << R.pName;
        if (!R.pRead)
            continue;
        prop_query Out;
        ASSERT_TRUE(p->GetProperty(&Out, R.pRead)) << R.pRead;
        // The modes come back in Data.Int, the speeds, frequencies and tiles in Data.Float, so the
        // kind decides which member is valid.
        const f32 v = Out.Kind == PROP_TYPE_FLOAT ? Out.Data.Float : static_cast<f32>(Out.Data.Int);
        EXPECT_FLOAT_EQ(R.Expect, v) << R.pName;
    }
    // The rows for this flag have no read back name, so its final state is checked here.
    EXPECT_TRUE(p->m_PlaneFlags & FOG_PLANE_DOUBLE_SIDED);
    EXPECT_FLOAT_EQ(3.0f, p->m_BaseUV[1][1].v); // the tile write reached the base UVs

    prop_query Text;
    // The name goes in as a string but is reported back as a resource.
    Text.SetText(PROP_TYPE_STRING, "mist/cloud.qbmp");
    EXPECT_TRUE(p->SetProperty("Fog Texture 2", Text));
    prop_query Out;
    ASSERT_TRUE(p->GetProperty(&Out, "Fog Texture 2"));
    EXPECT_EQ(PROP_TYPE_RESOURCE, Out.Kind);
    EXPECT_STREQ("mist/cloud.qbmp", Out.Data.Text);
}

TEST_F(fog_plane_test, EnumerationListsTheWallThenTheFogEntries)
{
    fog_plane* p = Make();
    prop_enum List;
    p->EnumerateProperties(List);
    std::vector<std::string> Names;
    for (s32 i = 0; i < List.GetCount(); i++)
        Names.push_back(List[i].Name);
    // A missing name yields the list's size, which is larger than any real index.
    auto Find = [&](const char* n) { return std::find(Names.begin(), Names.end(), n) - Names.begin(); };
    ASSERT_LT(Find("Size"), Find("Mask Texture"));
    const char* const Order[] = {"Mask Texture", "Fog Texture 1", "Fog Texture 2", "Double Sided", "Layer Blend Mode",
                                 "Final Blend Mode", "Layer 1", "Layer 1\\Anim Mode", "Layer 1\\U Tile",
                                 "Layer 1\\Wave V Freq", "Layer 2", "Layer 2\\Wave V Freq"};
    // Neighbours are compared, so a missing name also fails: its index equals the list's size and
    // cannot be less than that of the next entry. The last name has no successor and is covered by
    // the check after the loop.
    for (size_t i = 1; i < std::size(Order); i++)
        EXPECT_LT(Find(Order[i - 1]), Find(Order[i])) << Order[i];
    EXPECT_EQ(static_cast<ptrdiff_t>(Names.size()) - 1, Find("Layer 2\\Wave V Freq"));
}

TEST_F(fog_plane_test, LevelDataRoundTripsWithoutTheBlendModes)
{
    fog_plane* p = Make();
    g_RscMgr.SetRHandleName(&p->m_FogTexture[0], "mist_a.qbmp");
    g_RscMgr.SetRHandleName(&p->m_MaskTexture, "mask.qbmp");
    p->m_Vert[2] = vector3(1, 2, 3);
    p->m_UTile[1] = 3.0f;
    p->m_VFreq[0] = 0.25f;
    p->m_AnimMode[1] = 0;
    p->m_Color = qcolor(10, 20, 30, 40);
    p->m_PlaneFlags = FOG_PLANE_DOUBLE_SIDED;
    // Both modes are moved off their defaults, so finding the defaults after loading proves that
    // the file does not carry them.
    p->m_FinalBlendMode = FOG_PLANE_FINAL_ADD;
    p->m_LayerBlendMode = FOG_PLANE_LAYER_MULTIPLY;
    auto Save = [](fog_plane* w, const std::string& File) {
        bin_out Out;
        EXPECT_TRUE(Out.OpenFile(File.c_str()));
        Out.AddHeader("FogPlane", 1);
        w->OnExport(Out);
        Out.Close();
    };
    // The header has to be read before the fields, and the fields before OnImport picks them up. A
    // new plane is used so that no value can survive from the saved one.
    auto Load = [this](const std::string& File) {
        bin_in In;
        EXPECT_TRUE(In.OpenFile(File.c_str()));
        EXPECT_TRUE(In.ReadHeader());
        EXPECT_TRUE(In.ReadFields());
        fog_plane* w = Make();
        w->OnImport(In);
        return w;
    };
    const std::string A = m_Dir.File("a.export"), B = m_Dir.File("b.export");
    Save(p, A);
    fog_plane* q = Load(A);
    Save(q, B);
    // Equal bytes show that what was written survives a load and a second save. They cannot reveal
    // a field that is never written, so single members are checked as well.
    EXPECT_EQ(dumkin_test::ReadFileBytes(A), dumkin_test::ReadFileBytes(B));
    EXPECT_STREQ("mist_a.qbmp", g_RscMgr.GetRHandleName(&q->m_FogTexture[0]));
    // This corner does not lie on the wall's face, so the import must have kept the stored corners
    // and not recomputed them.
    EXPECT_EQ(vector3(1, 2, 3), q->m_Vert[2]);
    EXPECT_FLOAT_EQ(3.0f, q->m_UTile[1]);
    EXPECT_FLOAT_EQ(0.25f, q->m_VFreq[0]);
    EXPECT_EQ(0, q->m_AnimMode[1]);
    EXPECT_EQ(40, q->m_Color.A);
    EXPECT_EQ(FOG_PLANE_DOUBLE_SIDED, q->m_PlaneFlags);
    EXPECT_EQ(FOG_PLANE_FINAL_TRANSPARENT, q->m_FinalBlendMode);
    EXPECT_EQ(FOG_PLANE_LAYER_ADD, q->m_LayerBlendMode);
    // The tile count of 3 is loaded, yet corner 2 still has the U of a single tile.
    EXPECT_FLOAT_EQ(1.0f, q->m_BaseUV[1][2].u); // base UVs wait for the wall
}

// Layer A (170, 85, 34, a 255) and layer B (68, 136, 255, a 136) over a grey
// 100 background (channels that survive a 4-bit texture format unchanged); the mask is black with alpha 0 and, as its stage ends the
// cascade, does not reach the picture. A plane with a missing texture draws
// nothing. Headless GL; skipped without it.
TEST_F(fog_plane_test, RenderedFrameBlendsLayersIntoTheBackground)
{
    IDirect3DDevice8* pDev = drawtest_GL();
    if (!pDev)
        GTEST_SKIP() << "no OpenGL context";
    drawtest_Start(pDev);
    auto Bitmap = [this](const char* pName, qcolor C) {
        qbitmap B;
        // 64 bytes hold 4 x 4 pixels of 4 bytes.
        B.Setup(QBM_FMT_32_ARGB_8888, 4, 4, TRUE, q_malloc(64), FALSE, nullptr);
        for (s32 i = 0; i < 16; i++)
            B.SetPixelColor(C, i % 4, i / 4);
        ASSERT_TRUE(B.Save(m_Dir.File(pName).c_str()));
    };
    Bitmap("fog_a.qbmp", qcolor(170, 85, 34, 255));
    Bitmap("fog_b.qbmp", qcolor(68, 136, 255, 136));
    Bitmap("fog_mask.qbmp", qcolor(0, 0, 0, 0));
    struct row
    {
        const char* pWhat;
        s32 Layer, Final;
        const char* pMask;
        u32 Expect;
    };
    // Added layers saturate at (238, 221, 255) and their alpha is 136, about 0.533. In red, the
    // add row gives 238 * 0.533 + 100 = 227 (E3), multiply gives 238 * 100 / 255 = 93 (5D), and
    // transparent gives 127 + 100 * 0.467 = 174 (AE). Multiplied layers give 170 * 68 / 255 = 45
    // in red, and 45 * 0.533 + 47 = 71 (47). With a missing mask the grey 100 (64) remains.
    const row Rows[] = {
        {"add, add", FOG_PLANE_LAYER_ADD, FOG_PLANE_FINAL_ADD, "fog_mask.qbmp", 0xFFE3DAECu},
        {"add, multiply", FOG_PLANE_LAYER_ADD, FOG_PLANE_FINAL_MULTIPLY, "fog_mask.qbmp", 0xFF5D5764u},
        {"add, transparent", FOG_PLANE_LAYER_ADD, FOG_PLANE_FINAL_TRANSPARENT, "fog_mask.qbmp", 0xFFAEA5B7u},
        {"multiply, transparent", FOG_PLANE_LAYER_MULTIPLY, FOG_PLANE_FINAL_TRANSPARENT, "fog_mask.qbmp", 0xFF474741u},
        {"missing mask", FOG_PLANE_LAYER_ADD, FOG_PLANE_FINAL_ADD, "lost.qbmp", 0xFF646464u},
    };
    for (const row& R : Rows)
    {
        fog_plane* p = Make();
        g_RscMgr.SetRHandleName(&p->m_FogTexture[0], "fog_a.qbmp");
        g_RscMgr.SetRHandleName(&p->m_FogTexture[1], "fog_b.qbmp");
        g_RscMgr.SetRHandleName(&p->m_MaskTexture, R.pMask);
        // A 20 x 20 square facing the eye at depth 50, left of centre.
        p->m_Vert[0] = vector3(20, 10, 50);
        p->m_Vert[1] = vector3(20, -10, 50);
        p->m_Vert[2] = vector3(0, -10, 50);
        p->m_Vert[3] = vector3(0, 10, 50);
        p->m_PlaneFlags = FOG_PLANE_DOUBLE_SIDED;
        p->m_LayerBlendMode = R.Layer;
        p->m_FinalBlendMode = R.Final;
        drawtest_BeginGLFrame(pDev, 0xFF646464u);
        // No logic step has run for this plane. The bitmaps are of one colour, so the texture
        // coordinates have no effect on the result.
        p->RenderCustom();
        const std::vector<u32> Px = drawtest_Read(pDev);
        // World +X is screen left: x = 10 lands left of the centre column.
        const s32 Sx = static_cast<s32>(48 - 10.0f * 48 / (50 * std::tan(0.6f)));
        // Sx comes out as 48 - 480 / 34.2 = 33.97, cut to 33, the middle of a square that spans
        // roughly columns 20 to 48. The later sample near the right edge is therefore plain
        // background.
        const u32 c = drawtest_At(Px, Sx, DRAWTEST_H / 2);
        EXPECT_LE(drawtest_Diff(c, R.Expect), 6) << R.pWhat << " " << drawtest_Hex(c);
        EXPECT_LE(drawtest_Diff(drawtest_At(Px, DRAWTEST_W - 4, DRAWTEST_H / 2), 0xFF646464u), 2) << R.pWhat;
        g_ObjMgr.DestroyObject(p->GetGuid());
    }
    drawtest_Stop();
}

// The level builder's record loads into a fog plane whose stored corners are
// the wall face the game itself computes, for a turned and moved plane.
TEST_F(fog_plane_test, BuilderRecordLoadsWithTheWallFaceAsItsCorners)
{
    fogplane_desc D;
    D.Name = "Sheet";
    D.TextureA = "mist_a.qbmp";
    D.TextureB = "mist_b.qbmp";
    D.MaskTexture = "mask.qbmp";
    D.Pos[0] = 30;
    D.Pos[1] = 400;
    D.Pos[2] = -70;
    D.Size[0] = 600;
    D.Size[1] = 250;
    D.RotDegrees[0] = 90;
    D.RotDegrees[1] = 30;
    // The first index is the layer and the second the axis, U then V: this sets m_UTile[1], and
    // the scroll below sets m_VScroll[0].
    D.Tile[1][0] = 2;
    D.Scroll[0][1] = 0.01;
    D.AnimMode[0] = 0;
    D.bDoubleSided = true;
    const level_fixture_object O = level_FogPlane(0x1234, D);
    const std::string File = m_Dir.File("plane.export");
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(File.c_str()));
        Out.AddHeader("FogPlane", 1);
        for (const level_fixture_field& F : O.Fields)
        {
            // The letters after the colon give the field's value types and so choose the AddField
            // overload: "fff" writes three floats. Without a colon, npos + 1 wraps to 0 and the
            // whole text is compared, which ends in the failure branch unless it happens to equal
            // one of the type strings.
            const std::string Letters = F.Text.substr(F.Text.find(':') + 1);
            if (Letters == "d")
                Out.AddField(F.Text.c_str(), F.Int);
            else if (Letters == "f")
                Out.AddField(F.Text.c_str(), F.Float);
            else if (Letters == "s")
                Out.AddField(F.Text.c_str(), F.String.c_str());
            else if (Letters == "fff")
                Out.AddField(F.Text.c_str(), F.Floats[0], F.Floats[1], F.Floats[2]);
            else if (Letters == "ffffff")
                Out.AddField(F.Text.c_str(), F.Floats[0], F.Floats[1], F.Floats[2], F.Floats[3], F.Floats[4],
                             F.Floats[5]);
            else
                ADD_FAILURE() << F.Text;
        }
        Out.AddEndLine();
        Out.Close();
    }
    bin_in In;
    ASSERT_TRUE(In.OpenFile(File.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    fog_plane* p = Make();
    p->OnImport(In);
    EXPECT_STREQ("mist_b.qbmp", g_RscMgr.GetRHandleName(&p->m_FogTexture[1]));
    EXPECT_FLOAT_EQ(2.0f, p->m_UTile[1]);
    EXPECT_FLOAT_EQ(0.01f, p->m_VScroll[0]);
    EXPECT_EQ(0, p->m_AnimMode[0]);
    EXPECT_EQ(FOG_PLANE_DOUBLE_SIDED, p->m_PlaneFlags);
    EXPECT_EQ(0u, p->GetCollisionMask());
    // The imported corners must be copied first, because SyncFromWall overwrites m_Vert with the
    // face computed from the imported position, size and rotation.
    vector3 Stored[4];
    for (s32 i = 0; i < 4; i++)
        Stored[i] = p->m_Vert[i];
    p->SyncFromWall();
    for (s32 i = 0; i < 4; i++)
        for (s32 a = 0; a < 3; a++)
            EXPECT_NEAR(p->m_Vert[i][a], Stored[i][a], 0.05f) << "corner " << i << " axis " << a;
}
