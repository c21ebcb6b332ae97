// NPC drawing in small headless frames: the skinned body where its bones are,
// the frozen tint, conversation translucency; the blob shadow's radius, its
// distance and its projection with RootToPosition; the distance cull and the
// wake-up by the camera; the firefly swarm's direct drawing; the sample
// guard's own body.
#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/NPC/AI/phys_scene.h"
#include "Support/NPC/NPCObject/NPCFireFlies.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "anim_kit_player.h"
#include "level_npc.h"
#include "q_random.h"

#include <cmath>

// A floor that takes decals (the room's own geometry does not).
constexpr s32 RENDERTEST_FLOOR_TYPE = 68;
OBJECT_DESC(s_RenderTestFloorDesc, RENDERTEST_FLOOR_TYPE, "RenderTestFloor", cmscene_geom,
            CMSCENE_ATTR | 0x1 | DECAL_GATHER_ATTR, FALSE);

inline constexpr guid RENDERTEST_GUID = 0x0000100700000001ull;
inline const char* const RENDERTEST_GEOMETRY = "npcbody.npcgeom";

// The eye the tests put the camera at.
inline vector3& rendertest_Eye()
{
    static vector3 s_Eye(0, 90, -350);
    return s_Eye;
}
inline qbool rendertest_EyeFn(vector3* pOut)
{
    *pOut = rendertest_Eye();
    return TRUE;
}

class npc_render_test : public drawtest_gl_fixture
{
protected:
    void SetUp() override
    {
        drawtest_gl_fixture::SetUp();
        if (!m_pDev)
            return;
        const std::vector<uint8_t> Bytes = tool_GeomWrite(animkit_PlayerBody());
        m_Scene.Scene.Put(RENDERTEST_GEOMETRY, std::string(Bytes.begin(), Bytes.end()));
        ASSERT_TRUE(animkit_WritePlayerBodyTexture(m_Scene.Scene.Dir().File(ANIMKIT_PLAYER_BODY_TEXTURE).c_str()));
        g_MaterialMgr.Init();
        g_RenderTaskMgr.Init();
        g_DecalMgr.Init();
        eng_InitVertexCaches();
        m_OldLimit = npc_ri::s_GatherLimit;
        m_OldAmbient = npc_ri::s_DefaultAmbient;
        npc_ri::s_GatherLimit = 0; // lit by the default ambient only
        npc_ri::s_DefaultAmbient = qcolor(0, 0, 0, 255);
        rendertest_Eye() = vector3(0, 90, -350);
        view V = drawtest_View();
        V.SetZLimits(1.0f, 3000.0f);
        V.SetPosition(rendertest_Eye());
        eng_SetView(V, 0);
    }
    void TearDown() override
    {
        if (m_pDev)
        {
            g_ObjMgr.Kill(); // the NPCs let their render instances and decals go
            NPCObject::SetEyeSource(nullptr);
            npc_ri::s_GatherLimit = m_OldLimit;
            npc_ri::s_DefaultAmbient = m_OldAmbient;
            g_DecalMgr.Kill();
            g_RscMgr.UnloadAll(FALSE);
            g_RenderTaskMgr.Kill();
            g_MaterialMgr.Kill();
        }
        drawtest_gl_fixture::TearDown();
    }
    NPCObject* MakeNPC(const vector3& At, guid Guid = RENDERTEST_GUID)
    {
        NPCObject* p = m_Scene.Make("Goblin Guard", At, Guid);
        if (p)
            p->SetGeometryName(RENDERTEST_GEOMETRY);
        return p;
    }
    std::vector<u32> Frame(NPCObject* p)
    {
        drawtest_BeginGLFrame(m_pDev, m_Back);
        g_MaterialMgr.BeginFrame();
        g_RenderTaskMgr.BeginFrame();
        p->Render();
        g_RenderTaskMgr.FlushAll();
        return drawtest_Read(m_pDev);
    }
    u32 At(const std::vector<u32>& Px, const vector3& P) const
    {
        vector3 S;
        eng_GetView(0)->PointToScreen(&S, P, VIEW_SPACE_WORLD);
        return drawtest_At(Px, s32(S.x), s32(S.y));
    }

    phys_scene m_Scene;
    s32 m_OldLimit = 0;
    qcolor m_OldAmbient;
};

inline s32 rendertest_G(u32 c) { return s32((c >> 8) & 0xFF); }
inline s32 rendertest_B(u32 c) { return s32(c & 0xFF); }

TEST_F(npc_render_test, BodyIsDrawnWhereTheNpcStandsTintedAndSeeThrough)
{
    NPCObject* p = MakeNPC(vector3(0, 1, 0));
    ASSERT_NE(p, nullptr);
    p->EnableRender(TRUE);
    // The geometry loads on its first drawing, after the frame's task lists were made.
    Frame(p);
    // The chest of the player's body (the kit's 125, shrunk to his size).
    const vector3 Chest(0, 1 + 125 * ANIMKIT_PLAYER_SCALE, 0), Beside(120, 1 + 125 * ANIMKIT_PLAYER_SCALE, 0);
    struct row
    {
        const char* pName;
        f32 Freeze;
        bool bTranslucent;
        s32 GLow, GHigh; // the tunic's green (140) through the tint's diffuse
    } Rows[] = {{"body colour", 0.0f, false, 130, 150},
                {"frozen", 5.0f, false, 20, 60},
                {"conversation", 0.0f, true, 55, 85}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        p->SetFreezeTimer(R.Freeze);
        p->SetTranslucent(R.bTranslucent ? TRUE : FALSE);
        const std::vector<u32> Px = Frame(p);
        const u32 c = At(Px, Chest);
        EXPECT_GE(rendertest_G(c), R.GLow) << drawtest_Hex(c);
        EXPECT_LE(rendertest_G(c), R.GHigh) << drawtest_Hex(c);
        if (R.Freeze > 0.0f)
        {
            EXPECT_GT(rendertest_B(c), rendertest_G(c)) << "frozen blue: " << drawtest_Hex(c);
        }
        EXPECT_LE(drawtest_Diff(At(Px, Beside), m_Back), 4) << "beside the body";
    }
    // Translucency off again: the flag goes, the alpha stays 128.
    p->SetTranslucent(FALSE);
    EXPECT_FALSE(p->GetRenderInstance()->GetFlags() & NPC_RI_TRANSLUCENT);
    // Not drawn while DoRender is clear.
    p->EnableRender(FALSE);
    const std::vector<u32> Px = Frame(p);
    EXPECT_LE(drawtest_Diff(At(Px, Chest), m_Back), 4);
}

TEST_F(npc_render_test, TheSampleGuardsOwnBodyIsDrawnInItsColour)
{
    const std::vector<uint8_t> Bytes = tool_GeomWrite(npcdata_GuardBody());
    m_Scene.Scene.Put(NPCDATA_GUARD_BODY, std::string(Bytes.begin(), Bytes.end()));
    ASSERT_TRUE(tool_TextureWrite(m_Scene.Scene.Dir().File(NPCDATA_GUARD_BODY_TEXTURE).c_str(), 8, 8,
                                  npcdata_GuardBodyTexture(8)));
    NPCObject* p = MakeNPC(vector3(0, 1, 0));
    ASSERT_NE(p, nullptr);
    p->SetGeometryName(NPCDATA_GUARD_BODY);
    p->EnableRender(TRUE);
    Frame(p); // the geometry loads on its first drawing
    const std::vector<u32> Px = Frame(p);
    // The chest and the head in the body's colour (lit by the default ambient only); nothing well beside.
    for (const vector3& Where : {vector3(0, 1 + 125, 0), vector3(0, 1 + 160, 0)})
    {
        const u32 c = At(Px, Where);
        const s32 r = s32((c >> 16) & 0xFF), g = rendertest_G(c), b = rendertest_B(c);
        EXPECT_NEAR(r, s32((NPCDATA_GUARD_BODY_RGB >> 16) & 0xFF), 12) << drawtest_Hex(c);
        EXPECT_NEAR(g, s32((NPCDATA_GUARD_BODY_RGB >> 8) & 0xFF), 12) << drawtest_Hex(c);
        EXPECT_NEAR(b, s32(NPCDATA_GUARD_BODY_RGB & 0xFF), 12) << drawtest_Hex(c);
    }
    EXPECT_LE(drawtest_Diff(At(Px, vector3(150, 1 + 125, 0)), m_Back), 4) << "beside the body";
}

TEST_F(npc_render_test, BlobShadowRadiusDistanceAndRootToPosition)
{
    NPCObject::SetEyeSource(rendertest_EyeFn);
    // The radius from the world box: 40 cubed gives 0.75 x 0.5 x 69.3 - 25, 20 cubed falls back to 5.
    struct row
    {
        f32 Half;
        f32 Radius;
    } Rows[] = {{20.0f, 0.75f * 0.5f * std::sqrt(3.0f * 40.0f * 40.0f) - 25.0f}, {10.0f, 5.0f}};
    guid g = RENDERTEST_GUID + 10;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Half);
        NPCObject* p = MakeNPC(vector3(300, 1, 300), g++);
        ASSERT_NE(p, nullptr);
        p->SetLocalBBox(bbox(vector3(-R.Half, 0, -R.Half), vector3(R.Half, 2 * R.Half, R.Half)));
        p->Move(vector3(300, 1, 300), FALSE);
        rendertest_Eye() = vector3(300, 200, -500); // 2050 or less from the NPC
        p->RenderGeometry();
        ASSERT_GE(p->GetShadowDecal(), 0);
        EXPECT_NEAR(p->GetShadowRadius(), R.Radius, 0.01f);
        const decal* pD = g_DecalMgr.GetDecal(p->GetShadowDecal());
        ASSERT_NE(pD, nullptr);
        EXPECT_TRUE(pD->bVisible);
        EXPECT_EQ(pD->Colour.R, 128);
        // Out of the shadow distance the decal goes.
        rendertest_Eye() = vector3(300, 200, -2000);
        p->RenderGeometry();
        EXPECT_EQ(p->GetShadowDecal(), -1);
    }

    // Projected on a floor under the NPC; with RootToPosition it keeps the
    // place where it was first projected, otherwise it follows.
    std::vector<float> Tris;
    chartest_Quad(Tris, {0, 0.5f, 0}, {1000, 0.5f, 0}, {1000, 0.5f, 1000}, {0, 0.5f, 1000}, {0, 1, 0});
    std::unique_ptr<collmesh> Floor = cmscene_Mesh(Tris);
    {
        const guid f = g_ObjMgr.CreateObject(RENDERTEST_FLOOR_TYPE, 0);
        auto* pFloor = static_cast<cmscene_geom*>(g_ObjMgr.LockObjectEvenIfDeactivated(f));
        ASSERT_NE(pFloor, nullptr);
        pFloor->m_pMesh = Floor.get();
        pFloor->Move(vector3(0, 0, 0), TRUE);
    }
    for (const bool bRoot : {false, true})
    {
        SCOPED_TRACE(bRoot);
        NPCObject* p = MakeNPC(vector3(300, 1, 300), g++);
        ASSERT_NE(p, nullptr);
        p->SetRootToPosition(bRoot ? TRUE : FALSE, FALSE);
        rendertest_Eye() = vector3(300, 200, -500);
        p->RenderGeometry();
        const decal* pD = g_DecalMgr.GetDecal(p->GetShadowDecal());
        ASSERT_NE(pD, nullptr);
        ASSERT_GT(pD->nTris, 0) << "projected on the floor";
        // The texture coordinates of the floor's first corner say where the quad was laid.
        const vector3 Corner = pD->pVerts[0];
        const f32 u0 = pD->pUVs[0], v0 = pD->pUVs[1];
        p->Move(vector3(500, 1, 300), FALSE);
        p->RenderGeometry();
        pD = g_DecalMgr.GetDecal(p->GetShadowDecal());
        ASSERT_NE(pD, nullptr);
        ASSERT_GT(pD->nTris, 0);
        EXPECT_EQ(pD->pVerts[0], Corner);
        const f32 Shift = 200.0f / (2.0f * p->GetShadowRadius()); // the move in quad widths
        EXPECT_NEAR(std::fabs(pD->pUVs[0] - u0) + std::fabs(pD->pUVs[1] - v0), bRoot ? 0.0f : Shift, 0.01f);
        EXPECT_TRUE(pD->bVisible);
    }
}

// The distance cull and the wake-up: no drawing is asked for (DoRender clear).
TEST(NPCRender, CameraDistanceWakesAndCulls)
{
    phys_scene S;
    NPCObject::SetEyeSource(rendertest_EyeFn);
    struct row
    {
        const char* pCreature;
        f32 Distance;
        bool bWakes;
    } Rows[] = {{"Goblin Guard", 3999.0f, true},  {"Goblin Guard", 4000.0f, false},
                {"Goblin Guard", 10000.0f, false}, {"Boss", 4000.0f, true},
                {"Boss", 10000.0f, true},          {"Boss", 10000.5f, false}};
    guid g = RENDERTEST_GUID + 20;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(testing::Message() << R.pCreature << " at " << R.Distance);
        NPCObject* p = S.Scene.MakeNPC(g++);
        ASSERT_NE(p, nullptr);
        // A boss by creature type (54) keeps the test's animations.
        ASSERT_TRUE(p->SetCreatureType(R.pCreature[0] == 'B' ? 54 : GetCreatureTypeIndex(R.pCreature)));
        p->Move(vector3(0, 0, 0), TRUE);
        p->EnableRender(FALSE);
        p->FallAsleep();
        ASSERT_TRUE(p->GetControlFlags() & NPC_CF_ASLEEP);
        rendertest_Eye() = vector3(0, 0, -R.Distance);
        p->Render();
        EXPECT_EQ((p->GetControlFlags() & NPC_CF_ASLEEP) == 0, R.bWakes);
    }
    NPCObject::SetEyeSource(nullptr);
}

// A state that counts its debug drawings.
class rendertest_state : public AIState
{
public:
    explicit rendertest_state(StateController* pSC) : AIState("RenderTestIdle", STATE_IDLE, pSC) {}
    void RenderDebug() override { m_nDebugDraws++; }
    s32 m_nDebugDraws = 0;
};

// The current state's debug drawing is part of the NPCs' debug display: drawn
// only while its switch is on, never in normal play.
TEST(NPCRender, StateDebugDrawingOnlyWithTheDebugDisplay)
{
    phys_scene S;
    NPCObject::SetEyeSource(rendertest_EyeFn);
    NPCObject* p = S.Scene.MakeNPC(RENDERTEST_GUID + 40);
    ASSERT_NE(p, nullptr);
    auto* pState = new rendertest_state(p->GetStateController());
    p->GetStateController()->AddState(pState);
    p->GetStateController()->SetStateByName("RenderTestIdle");
    ASSERT_EQ(p->GetStateController()->GetCurrentState(), pState);
    p->SetControlFlags(p->GetControlFlags() & ~u32(NPC_CF_DRAW_SKINNED | NPC_CF_DRAW_DIRECT));
    p->EnableRender(TRUE);
    rendertest_Eye() = vector3(0, 90, -350);
    const qbool bWas = NPCObject::s_bShowCinemaDebug;
    for (const bool bOn : {false, true})
    {
        SCOPED_TRACE(bOn);
        NPCObject::s_bShowCinemaDebug = bOn ? TRUE : FALSE;
        pState->m_nDebugDraws = 0;
        p->Render();
        EXPECT_EQ(pState->m_nDebugDraws, bOn ? 1 : 0);
    }
    NPCObject::s_bShowCinemaDebug = bWas;
    NPCObject::SetEyeSource(nullptr);
}

// The firefly creature draws through the render instance's custom task: its
// sprites show when the camera is near enough to wake it, and not while it
// sleeps far away.
TEST_F(npc_render_test, SleepingSwarmIsNotDrawnAWokenOneIs)
{
    // The swarm's sprite picture (any picture serves: the sprites add their colour).
    std::error_code Ec;
    std::filesystem::create_directories(m_Scene.Scene.Dir().File("ambient"), Ec);
    ASSERT_TRUE(animkit_WritePlayerBodyTexture(m_Scene.Scene.Dir().File("ambient/wispouter.qbmp").c_str()));
    NPCObject::SetEyeSource(rendertest_EyeFn);
    q_srand(3);
    NPCObject* p = m_Scene.Scene.MakeNPC(RENDERTEST_GUID + 30);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->SetCreatureType(71));
    p->Move(vector3(0, 60, 0), TRUE);
    ASSERT_NE(p->GetFireFlies(), nullptr);
    ASSERT_TRUE(p->GetControlFlags() & NPC_CF_DRAW_DIRECT);
    // Gather the swarm in front of the camera.
    for (npc_firefly& f : p->GetFireFlies()->Flies)
        f.Position = vector3(q_frand(-60, 60), q_frand(40, 120), q_frand(-40, 40));
    auto Lit = [&](const std::vector<u32>& Px) {
        s32 n = 0;
        for (u32 c : Px)
            n += drawtest_Diff(c, m_Back) > 16 ? 1 : 0;
        return n;
    };
    struct row
    {
        f32 Distance;
        bool bDrawn;
    } Rows[] = {{5000.0f, false}, {3000.0f, true}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Distance);
        p->FallAsleep();
        rendertest_Eye() = vector3(0, 60, -R.Distance);
        Frame(p); // the picture loads on its first use
        p->FallAsleep();
        const std::vector<u32> Px = Frame(p);
        EXPECT_EQ((p->GetControlFlags() & NPC_CF_ASLEEP) == 0, R.bDrawn);
        if (R.bDrawn)
            EXPECT_GT(Lit(Px), 10);
        else
            EXPECT_EQ(Lit(Px), 0);
    }
    rendertest_Eye() = vector3(0, 90, -350);
}
