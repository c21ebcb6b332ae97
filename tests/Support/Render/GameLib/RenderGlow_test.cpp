// The render manager's special draws: which targets get a marker and in what
// order (a fake of the player's targets, markers caught from the hook), the
// creature kinds that get none, no markers during a cinematic, and the pickup
// glow's size rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "q_bitmap.h"
#include "test_support.h"

#include <filesystem>

namespace
{
// One call of the marker hook. The position is cut down to its height, as that is the part the
// tests compare.
struct glowtest_mark
{
    guid Guid;
    s32 bRed;
    f32 Value;
    f32 y;
};
// The hook is a plain function with no user pointer, so the catches go to a list outside the
// fixture. It keeps growing until cleared, so each check clears it before drawing.
std::vector<glowtest_mark> s_GlowMarks;

// Appends in call order, which is what lets Marks() show the order of drawing.
void glowtest_Catch(const vector3& P, f32 Value, s32 bRed, guid Object)
{
    s_GlowMarks.push_back({Object, bRed, Value, P.y});
}
} // namespace

class glowtest_env : public render_glow_env
{
public:
    std::vector<render_target> Targets;
    // An index into Targets, not a GUID; -1 means no current target. With the fixture's three
    // targets, index 1 is GUID 2.
    s32 Current = -1;
    qbool bCinematic = FALSE;
    qbool bSwordVisible = FALSE;
    s32 Weapon = -1;
    qbool GetSword(matrix4& Out, qbool& bVisible) override
    {
        // The blade in front of the tests' eye.
        Out.Identity();
        Out.SetTranslation(vector3(0.0f, -50.0f, 60.0f));
        bVisible = bSwordVisible;
        return TRUE;
    }
    s32 GetCurrentWeapon() override { return Weapon; }
    // Copies at most Max targets and returns how many were written. Cur is set even when it is -1,
    // and it counts in the same order as the copied array.
    s32 GetTargets(render_target* pOut, s32 Max, s32& Cur) override
    {
        s32 n = 0;
        for (; n < s32(Targets.size()) && n < Max; n++)
            pOut[n] = Targets[size_t(n)];
        Cur = Current;
        return n;
    }
    qbool IsCinematicActive() override { return bCinematic; }
    // The targets' GUIDs start at 1, so 0 leaves all of them drawn.
    guid Undrawn = 0;
    qbool IsDrawn(guid g) override { return g != Undrawn; }
    void GetObjectKind(guid g, s32& Type, s32& Kind, f32& Top) override
    {
        // GUID 3 is a non-player character of creature kind 56; the others are kind 10.
        Type = NPC_TYPE_ID;
        Kind = g == 3 ? 56 : 10;
        // The height of the box above the object's position: a target at y 100 gets its marker at
        // y 150.
        Top = 50.0f;
    }
};

class render_glow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pRec = drawtest_Recorder();
        drawtest_Start(m_pRec);
        g_EngState.bDeviceReady = 1;
        // The manager is handed the address of a fixture member, so TearDown must take it back
        // before the fixture is gone.
        render_SetGlowEnv(&m_Env);
        render_SetTargetMarkerFn(glowtest_Catch);
        s_GlowMarks.clear();
        // GUIDs 1, 2 and 3 get health fractions 0.25, 0.5 and 0.75, so a caught value tells which
        // target it came from.
        for (guid g = 1; g <= 3; g++)
            m_Env.Targets.push_back({vector3(0, 100, 0), 0.25f * f32(g), g});
        // The eye three metres from the targets.
        view V;
        // The eye is at y 150, level with the markers, so the distance to them is exactly the 300
        // along z.
        V.SetPosition(vector3(0, 150, -300));
        eng_SetView(V, 0);
    }
    void TearDown() override
    {
        // The environment and the hook are global settings that outlive the test; left in place,
        // the first would point at a dead fixture.
        render_SetGlowEnv(nullptr);
        render_SetTargetMarkerFn(nullptr);
        // Whether a scene is open depends on what the test drew, so it is ended only when the flag
        // says so.
        if (g_EngState.bInScene)
            m_pRec->EndScene();
        g_EngState.bInScene = 0;
        g_EngState.bDeviceReady = 0;
        drawtest_Stop();
    }
    // Writes the catches as one string in drawing order, "r " for red and "y " for yellow, each
    // with a trailing space: red 2 then yellow 1 reads "2r 1y ".
    std::string Marks() const
    {
        std::string s;
        for (const glowtest_mark& m : s_GlowMarks)
            s += std::to_string(m.Guid) + (m.bRed ? "r " : "y ");
        return s;
    }
    IDirect3DDevice8* m_pRec = nullptr;
    glowtest_env m_Env;
};

TEST_F(render_glow, TargetMarkersInOrder)
{
    // Current is an index, so 1 names GUID 2 and 2 names GUID 3, the one of kind 56. In the third
    // row the current target is skipped, yet both others are marked: having a current target opens
    // the rest of the list, even when no red marker is drawn.
    const struct
    {
        const char* pName;
        s32 Current;
        qbool bCinematic;
        guid Undrawn;
        const char* pWant;
    } Rows[] = {
        {"no current target: only the first", -1, FALSE, 0, "1y "},
        {"current first and red, then the rest; kind 56 skipped", 1, FALSE, 0, "2r 1y "},
        {"a skipped current target still lets the others be marked", 2, FALSE, 0, "1y 2y "},
        {"during a cinematic nothing", 1, TRUE, 0, ""},
        {"a target not drawn (under ground) gets no marker", 1, FALSE, 1, "2r "},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        s_GlowMarks.clear();
        m_Env.Current = r.Current;
        m_Env.bCinematic = r.bCinematic;
        m_Env.Undrawn = r.Undrawn;
        g_RenderMgr.RenderWembleTargeting();
        EXPECT_EQ(Marks(), r.pWant);
    }
    // The marker sits on the top of the object's box and carries the health fraction.
    m_Env.Current = -1;
    m_Env.bCinematic = FALSE;
    m_Env.Undrawn = 0;
    s_GlowMarks.clear();
    g_RenderMgr.RenderWembleTargeting();
    ASSERT_EQ(s_GlowMarks.size(), 1u);
    // Position y 100 plus the box top of 50; the value is the first target's health, 0.25.
    EXPECT_EQ(s_GlowMarks[0].y, 150.0f);
    EXPECT_EQ(s_GlowMarks[0].Value, 0.25f);
}

// A marker by the eye (a creature come up behind the player, beside the
// camera) is not drawn: at the eye it filled the picture's corner, a slab
// over the HUD. Just beyond the limit it is.
TEST_F(render_glow, NoTargetMarkerAtTheEye)
{
    m_Env.Current = 0;
    // The first target stays well away from every eye position below and must always be marked,
    // red because it is current. The second, at z -200, is the one the limit is tried on.
    m_Env.Targets = {{vector3(0, 100, 0), 1.0f, 1}, {vector3(0, 100, -200), 1.0f, 2}};
    const struct
    {
        f32 EyeZ;
        // From z -300 the second target is 100 away and already too near. The other two rows stand
        // one unit outside and one unit inside the limit, so they follow the constant if it
        // changes.
        const char* pWant;
    } Rows[] = {{-300.0f, "1r "},
                {-200.0f - RENDER_TARGET_MARKER_NEAR - 1.0f, "1r 2y "},
                {-200.0f - RENDER_TARGET_MARKER_NEAR + 1.0f, "1r "}};
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.EyeZ);
        view V;
        V.SetPosition(vector3(0, 150, r.EyeZ));
        eng_SetView(V, 0);
        s_GlowMarks.clear();
        g_RenderMgr.RenderWembleTargeting();
        EXPECT_EQ(Marks(), r.pWant);
    }
}

TEST(render_glow_rules, UnmarkedCreatureKinds)
{
    // Kinds 53 and 54, and 63 to 65, sit on both sides of the edges. Kind 56 under type 18 shows
    // that the type counts too, and kind -1 must not be taken for an unmarked one.
    const struct
    {
        s32 Type, Kind;
        qbool bUnmarked;
    } Rows[] = {{28, 53, FALSE}, {28, 54, TRUE}, {28, 63, TRUE}, {28, 64, FALSE},
                {28, 65, TRUE},  {28, 76, TRUE}, {18, 56, FALSE}, {28, -1, FALSE}};
    for (const auto& r : Rows)
        EXPECT_EQ(render_IsUnmarkedTarget(r.Type, r.Kind), r.bUnmarked) << r.Type << " kind " << r.Kind;
}

TEST(render_glow_rules, PickupGlowSize)
{
    const vector3 Box(10, 20, 30);
    // The direction picks which side of the box gives the base. In the last row z equals x at 0.5,
    // and the tie goes to z, giving 30 and not 10.
    const struct
    {
        const char* pName;
        vector3 Dir;
        f32 Base;
    } Rows[] = {
        {"x over y", vector3(0.8f, 0.1f, 0.0f), 10.0f},
        {"y over x", vector3(0.1f, 0.8f, 0.0f), 20.0f},
        {"z not smaller than the larger", vector3(0.5f, 0.1f, 0.5f), 30.0f},
    };
    for (const auto& r : Rows)
        EXPECT_EQ(render_PickupGlowBase(Box, r.Dir), r.Base) << r.pName;
    // The middle value, 20, gives 100 inside the range; the small and the large one stop at the
    // two ends.
    EXPECT_EQ(render_PickupGlowSize(1.0f), 50.0f) << "never below 50";
    EXPECT_EQ(render_PickupGlowSize(20.0f), 100.0f);
    EXPECT_EQ(render_PickupGlowSize(1000.0f), 200.0f) << "never above 200";
}

TEST_F(render_glow, SwordGlowOnlyWithTheSwordDrawnAndSelected)
{
    // The two sword-glow textures in "fx" of a scratch root.
    dumkin_test::temp_dir Dir;
    std::filesystem::create_directories(Dir.File("fx"));
    // Sixteen opaque white pixels, enough for the 4 by 4 bitmaps saved below.
    std::vector<u32> Px(16, 0xFFFFFFFFu);
    for (const char* pName : {"glinderglowsprite.qbmp", "charge_electric.qbmp"})
    {
        qbitmap B;
        B.Setup(QBM_FMT_32_ARGB_8888, 4, 4, FALSE, Px.data(), FALSE, nullptr);
        ASSERT_TRUE(B.Save(Dir.File(std::string("fx/") + pName).c_str()));
    }
    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    // What an earlier test left (resolved against another root) is let go.
    for (rhandle& h : g_RenderMgr.m_hGlowTextures)
        g_RscMgr.ReleaseRHandle(&h);
    g_RscMgr.UnloadAll(FALSE);
    g_RscMgr.SetRootPath((Dir.Path() + "/").c_str(), 1);
    // Both conditions must hold: the first row has them both, and each other row breaks one.
    // Weapon 3 is the one that counts as the sword here.
    const struct
    {
        const char* pName;
        qbool bVisible;
        s32 Weapon;
        bool bDrawn;
    } Rows[] = {
        {"sword drawn and selected", TRUE, 3, true},
        {"staff selected", TRUE, 5, false},
        {"no weapon", TRUE, -1, false},
        {"sword selected but not drawn", FALSE, 3, false},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        m_Env.bSwordVisible = r.bVisible;
        m_Env.Weapon = r.Weapon;
        // The manager is global and its phase carries on from row to row, so each row measures
        // from the value just before its own call.
        const f32 Phase = g_RenderMgr.m_GlowPhase;
        d3dtest_StartRecording(m_pRec);
        g_RenderMgr.RenderGlinderGlow();
        const s32 Draws = d3dtest_CountCalls(m_pRec, "DrawIndexedPrimitive");
        d3dtest_StopRecording(m_pRec);
        // Asks whether anything was drawn, not how many draws the glow takes.
        EXPECT_EQ(Draws > 0, r.bDrawn) << Draws;
        EXPECT_FLOAT_EQ(g_RenderMgr.m_GlowPhase, Phase - 0.05f) << "the phase moves at every call";
    }
    // The handles now refer to textures in the scratch directory. They are released before the
    // root is reset, so that a later test does not find them still set.
    for (rhandle& h : g_RenderMgr.m_hGlowTextures)
        g_RscMgr.ReleaseRHandle(&h);
    g_RscMgr.UnloadAll(FALSE);
    g_RscMgr.SetRootPath("", 1);
}
