// The player's drawing as the program installs it: the skinned body through
// its render instance (opaque and see-through), the halo sprites, and the
// body let go with its player. Small headless frames, probed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../../Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Wemble/WembleWorld.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "anim_kit_player.h"
#include "q_matrix.h"
#include "test_support.h"

class camplayertest_owner : public object
{
public:
    void Place(const vector3& P)
    {
        m_Position = P;
        m_WorldBBox.Set(P - vector3(20, 0, 20), P + vector3(20, 40, 20));
    }
};

// A data root holding the player's body, with the drawing managers up and
// the program's player links installed.
class camplayer_draw_test : public drawtest_gl_fixture
{
protected:
    void SetUp() override
    {
        drawtest_gl_fixture::SetUp();
        if (!m_pDev)
            return;
        const std::vector<uint8_t> Bytes = tool_GeomWrite(animkit_PlayerBody());
        std::ofstream(m_Dir / "wemble.npcgeom", std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        ASSERT_TRUE(animkit_WritePlayerBodyTexture((m_Dir / ANIMKIT_PLAYER_BODY_TEXTURE).string().c_str()));
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.string().c_str(), 0);
        g_MaterialMgr.Init();
        g_RenderTaskMgr.Init();
        eng_InitVertexCaches();
        m_OldLimit = npc_ri::s_GatherLimit;
        m_OldAmbient = npc_ri::s_DefaultAmbient;
        npc_ri::s_GatherLimit = 0; // lit by the default ambient only
        npc_ri::s_DefaultAmbient = qcolor(0, 0, 0, 255);
        camera_InstallPlayerLinks();
    }
    void TearDown() override
    {
        if (m_pDev)
        {
            if (wembleworld_Get().ReleaseBody)
                wembleworld_Get().ReleaseBody(&m_Owner);
            wembleworld_Set(nullptr);
            npc_ri::s_GatherLimit = m_OldLimit;
            npc_ri::s_DefaultAmbient = m_OldAmbient;
            g_RscMgr.UnloadAll(FALSE);
            g_RenderTaskMgr.Kill();
            g_MaterialMgr.Kill();
            g_RscMgr.SetRootPath("", 0);
        }
        drawtest_gl_fixture::TearDown();
    }
    // Every bone of the body at its bind place, scaled by 0.2 and moved to At.
    void Pose(const vector3& At)
    {
        matrix4 S;
        S.Identity();
        S.PreScale(vector3(0.2f, 0.2f, 0.2f));
        matrix4 T;
        T.Identity();
        T.SetTranslation(At);
        for (matrix4& M : m_Bones)
            M = T * S;
    }
    std::vector<u32> DrawBodyFrame(u8 Alpha)
    {
        Pose(vector3(0, -17, 60));
        m_Owner.Place(vector3(0, -17, 60));
        g_MaterialMgr.BeginFrame();
        g_RenderTaskMgr.BeginFrame();
        wembleworld_Get().DrawBody(&m_Owner, m_Bones, 22, Alpha, qcolor(196, 196, 196, 255));
        g_RenderTaskMgr.FlushAll();
        return drawtest_Read(m_pDev);
    }
    s32 ScreenX(f32 x, f32 y, f32 z, s32* pY) const
    {
        vector3 S;
        eng_GetView(0)->PointToScreen(&S, vector3(x, y, z), VIEW_SPACE_WORLD);
        *pY = s32(S.y);
        return s32(S.x);
    }

    dumkin_test::temp_dir m_Scratch;
    std::filesystem::path m_Dir = m_Scratch.Path();
    camplayertest_owner m_Owner;
    matrix4 m_Bones[22];
    s32 m_OldLimit = 0;
    qcolor m_OldAmbient;
};

TEST_F(camplayer_draw_test, TheBodyIsDrawnWhereItsBonesAreAndSeeThroughBelowFullAlpha)
{
    ASSERT_NE(nullptr, wembleworld_Get().DrawBody);
    // Lit 196 / 2 + 196 capped: the diffuse is white, so the tunic green (140)
    // shows as it is; see-through at 128 lands near half.
    const struct
    {
        u8 Alpha;
        s32 Low, High;
    } Rows[] = {{255, 130, 150}, {128, 55, 85}};
    for (const auto& R : Rows)
    {
        SCOPED_TRACE(static_cast<int>(R.Alpha));
        // The body's geometry loads on its first drawing, after the frame's
        // task lists were made: like the game's first frame, that one is not shown.
        DrawBodyFrame(R.Alpha);
        drawtest_BeginGLFrame(m_pDev, m_Back);
        const std::vector<u32> Px = DrawBodyFrame(R.Alpha);
        s32 y = 0;
        // The chest (kit height 125) and the head (about 165), shrunk to the
        // player's size, but not beside the body.
        const f32 s = ANIMKIT_PLAYER_SCALE;
        for (f32 Height : {125.0f * s, 165.0f * s})
        {
            const s32 x = ScreenX(0, -17 + 0.2f * Height, 60, &y);
            const u32 c = drawtest_At(Px, x, y);
            const s32 g = s32((c >> 8) & 0xFF);
            EXPECT_TRUE(g >= R.Low && g <= R.High) << Height << ": " << drawtest_Hex(c);
        }
        const s32 x = ScreenX(30 * s, -17 + 0.2f * 125.0f * s, 60, &y);
        DRAWTEST_EXPECT_PIXEL(Px, x, y, 0xFF000000u, 4) << "beside the body";
    }
}

TEST_F(camplayer_draw_test, HaloSpritesGlowAtTheirPoints)
{
    ASSERT_NE(nullptr, wembleworld_Get().DrawHalo);
    const vector3 Points[2] = {vector3(-10, 0, 50), vector3(10, 5, 50)};
    wembleworld_Get().DrawHalo(Points, 2, 4.0f, qcolor(24, 24, 128, 255));
    const std::vector<u32> Px = drawtest_Read(m_pDev);
    for (const vector3& P : Points)
    {
        s32 y = 0;
        const s32 x = ScreenX(P.x, P.y, P.z, &y);
        DRAWTEST_EXPECT_PIXEL(Px, x, y, drawtest_RGB(24, 24, 128), 8);
    }
    s32 y = 0;
    const s32 x = ScreenX(0, -10, 50, &y);
    DRAWTEST_EXPECT_PIXEL(Px, x, y, 0xFF000000u, 4) << "between the sprites";
}
