// The character render instance: the re-light rules and the lit colour, one
// skinning per part per frame, a geometry changed after the first frame, the
// custom task, and a headless frame of a skinned two-bone character.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "geom_writer.h"
#include "q_matrix.h"
#include "test_support.h"

namespace
{
class npctest_owner : public object
{
public:
    void Place(const vector3& P)
    {
        m_Position = P;
        m_WorldBBox.Set(P - vector3(1, 1, 1), P + vector3(1, 1, 1));
    }
    void RenderCustom() override { m_Custom++; }
    s32 m_Custom = 0;
};

tool_skin_vertex npctest_Vertex(float x, float y, float z, float u, std::initializer_list<std::pair<int, float>> W)
{
    tool_skin_vertex V;
    V.P[0] = x, V.P[1] = y, V.P[2] = z;
    V.N[0] = 0, V.N[1] = 0, V.N[2] = -1;
    V.UV[0] = u, V.UV[1] = 0.5f;
    V.Count = 0;
    for (const auto& w : W)
    {
        V.Bones[V.Count] = w.first;
        V.Weights[V.Count] = w.second;
        V.Count++;
    }
    return V;
}

// Quads of four vertices each (x0..x1, y0..y1 at z), one texture column u, one weighting.
void npctest_Quad(std::vector<tool_skin_vertex>& V, std::vector<uint16_t>& T, float x0, float x1, float y0, float y1,
                  float z, float u, std::initializer_list<std::pair<int, float>> W)
{
    const uint16_t b = uint16_t(V.size());
    V.push_back(npctest_Vertex(x0, y0, z, u, W));
    V.push_back(npctest_Vertex(x1, y0, z, u, W));
    V.push_back(npctest_Vertex(x1, y1, z, u, W));
    V.push_back(npctest_Vertex(x0, y1, z, u, W));
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        T.push_back(uint16_t(b + i));
}

bool npctest_Write(const std::filesystem::path& Path, const tool_geom& G)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(G);
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
        return false;
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    std::fclose(f);
    return bOk;
}

// A temporary data root holding the test characters, with the managers up.
class npc_ri_env
{
public:
    npc_ri_env()
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.string().c_str(), 0);
        g_MaterialMgr.Init();
        g_RenderTaskMgr.Init();
        m_OldLimit = npc_ri::s_GatherLimit;
        m_OldAmbient = npc_ri::s_DefaultAmbient;
        npc_ri::s_GatherLimit = 0; // the lit colour comes from the default ambient
    }
    ~npc_ri_env()
    {
        npc_ri::s_GatherLimit = m_OldLimit;
        npc_ri::s_DefaultAmbient = m_OldAmbient;
        g_RscMgr.UnloadAll(FALSE);
        g_RenderTaskMgr.Kill();
        g_MaterialMgr.Kill();
        g_RscMgr.SetRootPath("", 0);
    }
    dumkin_test::temp_dir m_Scratch;
    std::filesystem::path m_Dir = m_Scratch.Path();
    s32 m_OldLimit;
    qcolor m_OldAmbient;
};
} // namespace

TEST(npc_ri, RelightsOnlyPastTwentyFiveUnitsOrWhenInvalidatedAndBakesTheLitColour)
{
    npc_ri_env Env;
    std::vector<tool_skin_vertex> V;
    std::vector<uint16_t> T;
    npctest_Quad(V, T, 0, 1, 0, 1, 0, 0.5f, {{0, 1.0f}});
    ASSERT_TRUE(npctest_Write(Env.m_Dir / "one.npcgeom", tool_GeomSkinned(V, T, false, "")));
    npctest_owner Owner;
    Owner.Place(vector3(100, 0, 0));
    npc_ri RI;
    RI.SetGeometry("one.npcgeom");
    matrix4 I;
    I.Identity();
    RI.SetMatrices(&I, 1);
    npc_ri::s_DefaultAmbient = qcolor(200, 255, 0, 255);
    g_RenderTaskMgr.BeginFrame();
    RI.Render(&Owner);
    // 200 / 2 + 45 = 145 and 145 x 1.5 = 217; 127 + 45 = 172 and 258 is held to 255.
    EXPECT_EQ(RI.GetLitColour(), qcolor(145, 172, 45, 255));
    EXPECT_EQ(npc_ri::DiffuseOf(RI.GetLitColour()), qcolor(217, 255, 67, 255));
    EXPECT_EQ(RI.m_LightingBucket, 1) << "no gathered lights";
    EXPECT_EQ(RI.GetLastTaskCount(), 1);

    const qcolor Old = RI.GetLitColour(), Fresh(45, 45, 45, 255);
    struct row
    {
        const char* pWhat;
        vector3 Move;
        int Invalidate; // 0 none, 1 the instance, 2 the owner
        bool bRelit;
    } Rows[] = {
        {"standing still", vector3(0, 0, 0), 0, false},
        {"moving 25 units", vector3(25, 0, 0), 0, false},
        {"moving just over 25", vector3(25.01f, 0, 0), 0, true},
        {"the instance invalidated", vector3(0, 0, 0), 1, true},
        {"the owner invalidated", vector3(0, 0, 0), 2, true},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        // A fresh re-light at the current place from a black ambient...
        RI.InvalidateLighting();
        npc_ri::s_DefaultAmbient = qcolor(0, 0, 0, 0);
        RI.Render(&Owner);
        ASSERT_EQ(RI.GetLitColour(), Fresh);
        // ...then only the row's cause may pick up the new ambient.
        npc_ri::s_DefaultAmbient = qcolor(200, 255, 0, 255);
        Owner.Place(Owner.GetPosition() + R.Move);
        if (R.Invalidate == 1)
            RI.InvalidateLighting();
        if (R.Invalidate == 2)
            Owner.InvalidateLighting(FALSE);
        RI.Render(&Owner);
        EXPECT_EQ(RI.GetLitColour(), R.bRelit ? Old : Fresh);
    }
}

TEST(npc_ri, EachPartIsSkinnedOncePerFrameAndANewGeometryGetsItsOwnBuffers)
{
    npc_ri_env Env;
    std::vector<tool_skin_vertex> V;
    std::vector<uint16_t> T;
    npctest_Quad(V, T, 0, 1, 0, 1, 0, 0.5f, {{0, 0.5f}, {1, 0.5f}});
    ASSERT_TRUE(npctest_Write(Env.m_Dir / "one.npcgeom", tool_GeomSkinned(V, T, true, "")));
    tool_geom Two = tool_GeomSkinned(V, T, true, "");
    Two.Parts.push_back(Two.Parts[0]);
    Two.Meshes[0].PartCount = 2;
    ASSERT_TRUE(npctest_Write(Env.m_Dir / "two.npcgeom", Two));

    npctest_owner Owner;
    npc_ri RI;
    RI.SetGeometry("one.npcgeom");
    matrix4 M[2];
    M[0].Identity();
    M[1].Identity();
    M[1].SetTranslation(vector3(0, 10, 0));
    RI.SetMatrices(M, 2);
    g_RenderTaskMgr.BeginFrame();
    RI.Render(&Owner);
    ASSERT_EQ(RI.GetLastTaskCount(), 1);
    render_task Task{};
    Task.pRI = &RI;
    Task.pUserData = nullptr; // part 0
    RI.DrawTask(&Task);
    RI.DrawTask(&Task); // a second material pass
    EXPECT_EQ(RI.GetSkinCount(), 1);
    EXPECT_EQ(RI.GetPartStates()[0], 1u);
    DynamicVB* pVB = RI.GetPartBuffer(0);
    ASSERT_NE(pVB, nullptr);
    ASSERT_GE(pVB->m_Spill.size(), size_t(4 * 40));
    f32 P[3];
    std::memcpy(P, pVB->m_Spill.data() + 2 * 40, 12); // vertex 2 at (1, 1, 0), half lifted by 10
    EXPECT_EQ(P[0], 1.0f);
    EXPECT_EQ(P[1], 6.0f);
    RI.Render(&Owner); // next frame
    RI.DrawTask(&Task);
    EXPECT_EQ(RI.GetSkinCount(), 2);

    // The owner swaps the geometry: more parts than the first one had.
    RI.SetGeometry("two.npcgeom");
    RI.SetMatrices(M, 2);
    RI.Render(&Owner);
    EXPECT_EQ(RI.GetLastTaskCount(), 2);
    Task.pUserData = reinterpret_cast<void*>(intptr_t(1));
    RI.DrawTask(&Task);
    EXPECT_EQ(RI.GetSkinCount(), 3);
    EXPECT_NE(RI.GetPartBuffer(1), nullptr);

    // No geometry: no tasks; the custom task calls the owner.
    RI.SetGeometry("missing.npcgeom");
    RI.Render(&Owner);
    EXPECT_EQ(RI.GetLastTaskCount(), 0);
    RI.RequestRender(&Owner);
    Task.pUserData = reinterpret_cast<void*>(intptr_t(NPC_RI_CUSTOM_PART));
    RI.DrawTask(&Task);
    EXPECT_EQ(Owner.m_Custom, 1);
}

// Two bones: a body quad on bone 0 (identity), an arm quad on bone 1 lifted
// by 5, and a quad weighted half to each (lifted by 2.5). Texture columns
// give each quad its colour; the lit colour is chosen so the diffuse is white.
TEST_F(drawtest_gl_fixture, SkinnedTwoBoneCharacterLandsAtItsPosedPlaces)
{
    npc_ri_env Env;
    std::vector<uint32_t> Tex(16 * 4);
    for (s32 y = 0; y < 4; y++)
        for (s32 x = 0; x < 16; x++)
            Tex[size_t(y) * 16 + x] = x < 5 ? 0xFFD02020u : (x < 11 ? 0xFF20C040u : 0xFF3040D0u);
    ASSERT_TRUE(tool_TextureWrite((Env.m_Dir / "cols.qbmp").string().c_str(), 16, 4, Tex));
    std::vector<tool_skin_vertex> V;
    std::vector<uint16_t> T;
    npctest_Quad(V, T, -8, -5, -3, 3, 20, 0.15f, {{0, 1.0f}});
    npctest_Quad(V, T, -1, 2, -1, 1, 20, 0.5f, {{1, 1.0f}});
    npctest_Quad(V, T, 5, 8, -1, 1, 20, 0.85f, {{0, 0.5f}, {1, 0.5f}});
    tool_geom G = tool_GeomSkinned(V, T, true, "cols.qbmp");
    G.Materials[0].Flags |= 0x01; // two-sided: the quads' turn does not matter here
    ASSERT_TRUE(npctest_Write(Env.m_Dir / "char.npcgeom", G));
    eng_InitVertexCaches();

    npc_ri::s_DefaultAmbient = qcolor(0, 0, 0, 255);
    npctest_owner Owner;
    Owner.Place(vector3(0, 0, 20));
    npc_ri RI;
    RI.SetGeometry("char.npcgeom");
    RI.SetColor(qcolor(170, 170, 170, 255)); // lit 170, diffuse 255
    matrix4 M[2];
    M[0].Identity();
    M[1].Identity();
    M[1].SetTranslation(vector3(0, 5, 0));
    RI.SetMatrices(M, 2);
    g_MaterialMgr.BeginFrame();
    g_RenderTaskMgr.BeginFrame();
    RI.Render(&Owner);
    ASSERT_EQ(RI.GetLastTaskCount(), 1);
    g_RenderTaskMgr.FlushAll();
    const std::vector<u32> Px = drawtest_Read(m_pDev);

    const view& View = *eng_GetView(0);
    const struct
    {
        f32 x, y;
        u32 Want;
        const char* pWhat;
    } Rows[] = {
        {-6.5f, 0, 0xFFD02020u, "body on bone 0 stays"},
        {0.5f, 5, 0xFF20C040u, "arm on bone 1 lifted by 5"},
        {0.5f, 0, 0xFF000000u, "the arm's unposed place is empty"},
        {6.5f, 2.5f, 0xFF3040D0u, "half on each bone: lifted by 2.5"},
        {6.5f, -0.5f, 0xFF000000u, "below the blended quad"},
    };
    for (const auto& R : Rows)
    {
        vector3 S;
        View.PointToScreen(&S, vector3(R.x, R.y, 20), VIEW_SPACE_WORLD);
        DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), R.Want, 6) << R.pWhat;
    }
    RI.Reset();
}
