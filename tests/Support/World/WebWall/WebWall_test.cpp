// Web walls: cell counts and the constraint count, blocking a non-player
// character's cylinder until cut, what each pain type does, the cut's
// message and sound, the tie release schedule, and level data.
#include "../interact2_scene.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/World/WebWall/WebWall.h"
#include "level_interact2.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::vector<obj_message> s_WebMessages;
class webtest_globals : public globals
{
public:
    s32 OnMessage(obj_message* p) override
    {
        s_WebMessages.push_back(*p);
        return 1;
    }
};
class webtest_npc : public i2scene_thing
{
};
} // namespace

OBJECT_DESC(s_WebTestDesc, WEB_WALL_TYPE_ID, "WebWall", web_wall, WEB_WALL_ATTR_BITS, TRUE);
OBJECT_DESC(s_WebTestGlobalsDesc, GLOBALS_TYPE, "Globals", webtest_globals, 0x0, FALSE);
OBJECT_DESC(s_WebTestNpcDesc, NPC_TYPE_ID, "NPC", webtest_npc, 0x10, FALSE);

namespace
{
std::vector<std::string> s_WebSounds;
void webtest_Sound(const char* p) { s_WebSounds.push_back(p); }

class web_wall_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scene.StandIn(s_WebTestDesc);
        Scene.StandIn(s_WebTestGlobalsDesc);
        Scene.StandIn(s_WebTestNpcDesc);
        s_WebMessages.clear();
        s_WebSounds.clear();
        web_SetSoundObserver(webtest_Sound);
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
        render_SetWebDensity(1.0f);
    }
    void TearDown() override
    {
        web_SetSoundObserver(nullptr);
        g_ModifierMgr.Kill();
        render_SetWebDensity(1.0f);
    }
    web_wall* Web() { return Scene.Make<web_wall>(WEB_WALL_TYPE_ID); }
    // Whether the web stops non-player characters: cylinder queries are answered from the
    // triangle cache, which files the wall's triangles under the NPC mask; a sphere sweep
    // by the character meets the wall directly.
    bool Blocks(webtest_npc* Npc)
    {
        web_wall* w = nullptr;
        for (s32 Slot = 0; Slot < g_ObjMgr.GetSlotCapacity() && !w; Slot++)
            if (object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE))
                if (p->GetType() == WEB_WALL_TYPE_ID)
                    w = static_cast<web_wall*>(p);
        if (!w || !(w->GetCollisionMask() & WALL_MASK_NPC))
            return false;
        g_CollisionMgr.m_NumGathered = 0;
        const bbox Box(vector3(-500, -500, -500), vector3(500, 500, 500));
        g_CollisionMgr.GatherTrianglesFromObject(&Box, w->GetGuid());
        const bool bCached = g_CollisionMgr.m_NumGathered == 12;
        const vector3 A(0, -50, -80), B(0, -50, 80);
        g_CollisionMgr.SphereSetup(Npc->GetGuid(), &A, &B, 20.0f, 0x1);
        const bool bSwept = g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0;
        EXPECT_EQ(bCached, bSwept);
        return bCached && bSwept;
    }
    i2scene Scene;
};

TEST(web_wall_cells, WidthAndHeightScaleByDensityWithinLimits)
{
    struct row
    {
        s32 Width, Height;
        f32 Density;
        s32 W, H;
    } Rows[] = {{4, 1, 1.0f, 4, 2},   {4, 1, 0.5f, 3, 2},       {10, 7, 0.5f, 5, 3},
                {1000, 900, 1.0f, 64, 64}, {-5, -5, 1.0f, 3, 2}, {8, 8, 1e30f, 64, 64}};
    for (const row& R : Rows)
    {
        s32 W = 0, H = 0;
        web_wall::CellsFor(R.Width, R.Height, R.Density, &W, &H);
        EXPECT_EQ(R.W, W) << R.Width << "x" << R.Height << " at " << R.Density;
        EXPECT_EQ(R.H, H) << R.Width << "x" << R.Height << " at " << R.Density;
    }
}

TEST_F(web_wall_test, TheMeshHasTwoHWMinusWPlusHMinusOneConstraints)
{
    web_wall* w = Web();
    ASSERT_NE(nullptr, w);
    for (s32 Wide : {3, 4, 7})
        for (s32 High : {2, 5})
        {
            prop_query Q;
            Q.SetInt(Wide);
            w->SetProperty("# Cells Wide", Q);
            Q.SetInt(High);
            w->SetProperty("# Cells High", Q);
            EXPECT_EQ(2 * High * Wide - Wide + High - 1, w->GetMesh().GetConstraintCount());
            EXPECT_EQ((Wide + 1) * High, w->GetMesh().GetPointCount());
        }
    prop_query Q;
    Q.SetInt(2);
    w->SetProperty("# Cells Wide", Q);
    EXPECT_EQ(3, w->GetCellsWide());
}

TEST_F(web_wall_test, PainTypesDisturbOrCutAndACutStopsBlockingAtOnce)
{
    Scene.Make<webtest_globals>(GLOBALS_TYPE);
    webtest_npc* Npc = Scene.Make<webtest_npc>(NPC_TYPE_ID);
    Npc->Move(vector3(0, -100, -80), TRUE);
    web_wall* w = Web();
    ASSERT_TRUE(w->GetFlags() & WALL_APPLY_TO_NPC);
    EXPECT_TRUE(Blocks(Npc));
    const vector3 Hit(30, 20, 0);
    // A stick hit with only GlinderBreak: disturbed, not cut.
    const vector3 Before = w->GetMesh().GetPoints()[5].Position;
    EXPECT_FALSE(w->OnPain(0, &Hit, 50.0f, 1, 1, 0, 2, 0));
    EXPECT_FALSE(w->IsBroken());
    EXPECT_TRUE(Blocks(Npc));
    (void)Before;
    // Out of reach of the plane: nothing at all, even for a sword.
    const vector3 Far(0, 0, 200);
    EXPECT_FALSE(w->OnPain(0, &Far, 50.0f, 1, 1, 0, 1, 0));
    EXPECT_FALSE(w->IsBroken());
    // A sword hit cuts: message 13 with the web's GUID, the sound, and no blocking from then on.
    EXPECT_TRUE(w->OnPain(0, &Hit, 50.0f, 1, 1, 0, 1, 0));
    EXPECT_TRUE(w->IsBroken());
    ASSERT_EQ(1u, s_WebMessages.size());
    EXPECT_EQ(13, s_WebMessages[0].type);
    EXPECT_EQ(w->GetGuid(), s_WebMessages[0].guid);
    ASSERT_EQ(1u, s_WebSounds.size());
    EXPECT_EQ("GlinderCutWeb", s_WebSounds[0]);
    EXPECT_FALSE(Blocks(Npc));
    // A second cut does nothing.
    w->Cut(Hit);
    EXPECT_EQ(1u, s_WebMessages.size());
    // Restoring the saved state "not broken" brings it back whole and blocking.
    prop_query Q;
    Q.SetBool(FALSE);
    EXPECT_TRUE(w->SetProperty("Broken", Q));
    EXPECT_FALSE(w->IsBroken());
    EXPECT_EQ(255, w->GetFade());
    EXPECT_TRUE(Blocks(Npc));
}

TEST_F(web_wall_test, DisturbanceMovesOnlyNearFreePoints)
{
    web_wall* w = Web();
    std::vector<vector3> Before;
    for (s32 i = 0; i < w->GetMesh().GetPointCount(); i++)
        Before.push_back(w->GetMesh().GetPoints()[i].Position);
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f); // gives the step duration the push scales with
    for (s32 i = 0; i < w->GetMesh().GetPointCount(); i++)
        Before[static_cast<size_t>(i)] = w->GetMesh().GetPoints()[i].Position;
    const vector3 Centre = w->GetMesh().GetPoints()[5].Position + vector3(0, 0, -30);
    w->Disturb(Centre);
    for (s32 i = 0; i < w->GetCellsWide() * w->GetCellsHigh(); i++)
    {
        const spring_point& P = w->GetMesh().GetPoints()[i];
        const bool bNear = (Centre - Before[static_cast<size_t>(i)]).Length() < 100.0f;
        const bool bPinned = (P.Flags & SPRING_POINT_PINNED) != 0;
        const bool bMoved = (P.Position - Before[static_cast<size_t>(i)]).Length() > 1e-4f;
        EXPECT_EQ(bNear && !bPinned, bMoved) << i;
    }
}

TEST_F(web_wall_test, TiesReleaseAtATenthOfASecondPerRowFromTheHitRow)
{
    prop_query Q;
    web_wall* w = Web();
    Q.SetInt(6);
    w->SetProperty("# Cells High", Q);
    const s32 W = w->GetCellsWide(), H = w->GetCellsHigh();
    ASSERT_EQ(6, H);
    // Hit row 2, column 0 (the cut goes to column 1).
    const vector3 At = w->GetMesh().GetPoints()[2 * W + 0].Position;
    w->Cut(At);
    ASSERT_TRUE(w->IsBroken());
    EXPECT_EQ(1, w->GetCutColumn());
    std::vector<f32> Released(static_cast<size_t>(H), -1.0f);
    const f32 dt = 0.01f;
    for (s32 Step = 0; Step <= 100; Step++)
    {
        for (s32 r = 0; r < H; r++)
            if (Released[static_cast<size_t>(r)] < 0 && w->GetTieFlags()[r] == 0)
                Released[static_cast<size_t>(r)] = Step * dt;
        g_ModifierMgr.OnAdvanceLogic(dt);
    }
    for (s32 r = 0; r < H; r++)
        EXPECT_NEAR(0.1f * std::abs(2 - r), Released[static_cast<size_t>(r)], dt + 1e-4f) << r;
    // The whole web fades out within base + 3 s and stops drawing and simulating.
    for (s32 Step = 0; Step < 400; Step++)
        g_ModifierMgr.OnAdvanceLogic(dt);
    EXPECT_EQ(0, w->GetFade());
}

TEST_F(web_wall_test, ARebuildDuringTheReleaseScheduleDropsItsPendingEntries)
{
    web_wall* w = Web();
    w->Cut(w->GetMesh().GetPoints()[5].Position);
    const s32 Pending = g_ModifierMgr.GetActiveCount();
    EXPECT_GT(Pending, 0);
    // Restored whole: the arrays the schedule wrote into are rebuilt, and nothing may write the old ones.
    prop_query Q;
    Q.SetBool(FALSE);
    ASSERT_TRUE(w->SetProperty("Broken", Q));
    EXPECT_EQ(0, g_ModifierMgr.GetActiveCount());
    for (s32 Step = 0; Step < 100; Step++)
        g_ModifierMgr.OnAdvanceLogic(0.05f);
    EXPECT_EQ(255, w->GetFade());
    EXPECT_EQ(0, w->GetTieFlags()[0]);
}

TEST_F(web_wall_test, LevelDataSizesTheGridAndColoursItsPoints)
{
    level_web_wall_desc D;
    D.Width = 4;
    D.Height = 1;
    D.BlendMode = -3; // reads as "Blend"
    for (s32 i = 0; i < 15; i++)
        D.Colors.push_back({i, 2 * i, 3 * i, 255});
    level_web_wall_desc E = D;
    E.BlendMode = 9;
    E.Colors.resize(2);
    render_SetWebDensity(1.0f);
    std::vector<object*> Made = Scene.Load({level_WebWall(0x701, D), level_WebWall(0x702, E)});
    ASSERT_EQ(2u, Made.size());
    web_wall* a = static_cast<web_wall*>(Made[0]);
    EXPECT_EQ(4, a->GetCellsWide());
    EXPECT_EQ(2, a->GetCellsHigh());
    EXPECT_EQ(WEB_BLEND_BLEND, a->GetBlendMode());
    // Records 0..W*H-1 colour the grid points; the rest are ignored.
    EXPECT_EQ(7, a->GetWebColors()[7].R);
    EXPECT_EQ(128, a->GetWebColors()[8].R);
    web_wall* b = static_cast<web_wall*>(Made[1]);
    EXPECT_EQ(WEB_BLEND_ADD, b->GetBlendMode());
    EXPECT_EQ(1, b->GetWebColors()[1].R);
    EXPECT_EQ(128, b->GetWebColors()[2].R);
    render_SetWebDensity(0.5f);
    Made = Scene.Load({level_WebWall(0x703, D)});
    ASSERT_EQ(1u, Made.size());
    EXPECT_EQ(3, static_cast<web_wall*>(Made[0])->GetCellsWide());
}
} // namespace
