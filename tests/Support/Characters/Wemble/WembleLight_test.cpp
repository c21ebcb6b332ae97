// The player's lights against a fake light store: the three lights of the
// set-up, the sword lights following the sword (the dynamic one only after a
// long way), the glow level's colours and reach, the fade light only while
// the sword stays selected and only for a lit sword, the pick-up light's
// flash and shrink; and the sword matrix and target table the glow reads.
#include "Support/Characters/Wemble/WembleObject.h"
#include "wemble_light_fake.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The tests move a player's sword, glow level, weapon slot or time and read back what reached a
// recording light store. The fixture resets the global inventory and installs the store before it
// makes the player and its lights, since the lights are created through the store's hooks. After
// that the player knows its lights by guid, and the tests look them up by the same guids. The last
// two tests do without the fixture: one runs the light calls with no hooks, the other reads the
// sword matrix and the target table.
matrix4 wlt_At(const vector3& P)
{
    matrix4 M;
    M.Identity();
    M.SetTranslation(P);
    return M;
}

// A hundredth of a unit per axis leaves room for rounding in matrix products and scaled offsets.
void wlt_ExpectNear(const vector3& A, const vector3& B)
{
    EXPECT_NEAR(A.x, B.x, 0.01f);
    EXPECT_NEAR(A.y, B.y, 0.01f);
    EXPECT_NEAR(A.z, B.z, 0.01f);
}

bool wlt_Same(const qcolor& A, const qcolor& B) { return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A; }

class WembleLightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_WembleInventory.Reset();
        m_Store.Install();
        m_pPlayer = std::make_unique<wemble>();
        m_pPlayer->CreateLights();
    }
    // The player goes first, while the store it was set up with still exists.
    void TearDown() override { m_pPlayer.reset(); }

    // Places the sword by its matrix alone and runs one light update, as a frame with the sword
    // drawn would.
    void DrawSword(const vector3& At)
    {
        m_pPlayer->m_WeaponMatrix = wlt_At(At);
        m_pPlayer->UpdateGlinderLights();
    }
    // Fading asks which weapon is selected, so tests that expect a fade light call this first.
    void SelectSword()
    {
        g_WembleInventory.SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
        g_WembleInventory.SelectWeaponSlot(0);
    }
    wlt_store m_Store;
    std::unique_ptr<wemble> m_pPlayer;
};

TEST_F(WembleLightTest, SetupMakesTheSwordLightsAndADarkPickupLight)
{
    wemble& W = *m_pPlayer;
    // Stops the test here if a light is missing, before the lookups by guid below.
    ASSERT_EQ(m_Store.Lights.size(), 3u);
    const auto& S = m_Store.Lights.at(W.m_GlinderStaticLightGuid);
    const auto& D = m_Store.Lights.at(W.m_GlinderDynamicLightGuid);
    const auto& P = m_Store.Lights.at(W.m_PickupLightGuid);
    EXPECT_EQ(S.first, "GlinderStaticLight");
    EXPECT_EQ(D.first, "GlinderDynamicLight");
    EXPECT_EQ(P.first, "WemblePickupLight");
    // Place and colour before any sword update; the first update replaces both.
    wlt_ExpectNear(S.second.Position, vector3(-8, -1953, 1481));
    EXPECT_TRUE(wlt_Same(S.second.Colour, qcolor(0, 85, 128, 255)));
    EXPECT_EQ(S.second.AttenEnd, 1000.0f);
    EXPECT_EQ(S.second.TargetMask, 0x100u);
    EXPECT_TRUE(S.second.bDynamic);
    EXPECT_EQ(D.second.AttenEnd, 800.0f);
    EXPECT_EQ(D.second.TargetMask, 0x200u);
    EXPECT_FALSE(P.second.bOn);
    EXPECT_EQ(P.second.AttenEnd, 2.0f);
    // Both bits together: 0x100 from the static light and 0x200 from the dynamic one.
    EXPECT_EQ(P.second.TargetMask, 0x300u);
    EXPECT_EQ(P.second.Channels, 255);

    // A second set-up keeps its lights.
    W.CreateLights();
    EXPECT_EQ(m_Store.Lights.size(), 3u);
}

TEST_F(WembleLightTest, SwordLightsFollowTheSwordTheDynamicOneOnlyAfterALongWay)
{
    wemble& W = *m_pPlayer;
    DrawSword(vector3(100, 50, 200));
    // References into the store, so the later draws show through them without a new lookup.
    const wemble_light& S = m_Store.Of(W.m_GlinderStaticLightGuid);
    const wemble_light& D = m_Store.Of(W.m_GlinderDynamicLightGuid);
    // Offsets (0, 120, 0) and (0, 50, 0) scaled by the record's 1.75.
    wlt_ExpectNear(S.Position, vector3(100, 50 + 210, 200));
    EXPECT_TRUE(S.bOn);
    EXPECT_TRUE(wlt_Same(S.Colour, qcolor(200, 120, 0, 255)));
    wlt_ExpectNear(D.Position, vector3(100, 50 + 87.5f, 200));
    EXPECT_TRUE(wlt_Same(D.Colour, qcolor(200, 128, 0, 255)));

    // 999 away: the static light follows, the dynamic one stays; 1000 away both move.
    DrawSword(vector3(1099, 50, 200));
    wlt_ExpectNear(S.Position, vector3(1099, 260, 200));
    wlt_ExpectNear(D.Position, vector3(100, 137.5f, 200));
    DrawSword(vector3(1100, 50, 200));
    wlt_ExpectNear(D.Position, vector3(1100, 137.5f, 200));

    // The sword's own matrix turns nothing: the offsets stay upright.
    matrix4 Turned;
    Turned.Setup(vector3(1, 1, 1), radian3(0.0f, 1.5707964f, 0.5f), vector3(0, 0, 0));
    W.m_WeaponMatrix = Turned;
    W.UpdateGlinderLights();
    // Had the offset turned with the sword, the light would have left the vertical line above it;
    // it stands at 120 * 1.75 = 210 straight up.
    wlt_ExpectNear(S.Position, vector3(0, 210, 0));
}

TEST_F(WembleLightTest, GlowLevelRaisesTheColoursAndFromFiveTheReach)
{
    struct row
    {
        f32 Level;
        qcolor Static, Dynamic;
        f32 StaticEnd, DynamicEnd;
    } Rows[] = {
        {1.0f, qcolor(200, 120, 0, 255), qcolor(200, 128, 0, 255), 1000.0f, 800.0f},
        {3.0f, qcolor(255, 220, 100, 255), qcolor(255, 228, 100, 255), 1000.0f, 800.0f},
        {5.0f, qcolor(255, 255, 200, 255), qcolor(255, 255, 200, 255), 2000.0f, 3200.0f},
        {0.0f, qcolor(150, 70, 0, 255), qcolor(150, 78, 0, 255), 1000.0f, 800.0f},
    };
    wemble& W = *m_pPlayer;
    f32 x = 0.0f;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Level);
        W.m_GlinderGlow.GlowLevel = R.Level;
        x += 5000.0f; // far enough for the dynamic light to follow every time
        DrawSword(vector3(x, 0, 0));
        const wemble_light& S = m_Store.Of(W.m_GlinderStaticLightGuid);
        const wemble_light& D = m_Store.Of(W.m_GlinderDynamicLightGuid);
        EXPECT_TRUE(wlt_Same(S.Colour, R.Static)) << int(S.Colour.R) << " " << int(S.Colour.G) << " " << int(S.Colour.B);
        EXPECT_TRUE(wlt_Same(D.Colour, R.Dynamic)) << int(D.Colour.R) << " " << int(D.Colour.G) << " " << int(D.Colour.B);
        EXPECT_EQ(S.AttenEnd, R.StaticEnd);
        EXPECT_EQ(D.AttenEnd, R.DynamicEnd);
    }
}

TEST_F(WembleLightTest, FadeLeavesAFadeLightOnlyForALitSelectedSword)
{
    wemble& W = *m_pPlayer;
    SelectSword();
    DrawSword(vector3(10, 20, 30));
    // A copy, not a reference: the fade changes the stored light, and the fade light is compared
    // with how it looked before.
    const wemble_light Lit = m_Store.Of(W.m_GlinderStaticLightGuid);
    W.FadeGlinderLight();
    EXPECT_FALSE(m_Store.Of(W.m_GlinderStaticLightGuid).bOn);
    EXPECT_FALSE(m_Store.Of(W.m_GlinderDynamicLightGuid).bOn);
    ASSERT_EQ(m_Store.Fades.size(), 1u);
    const wlt_fade& F = m_Store.Fades[0];
    // The first fade has no earlier light to take over, so it passes guid 0. The guid that comes
    // back is kept and passed in the next time.
    EXPECT_EQ(F.Reuse, 0u);
    EXPECT_EQ(F.Name, "GlinderFadeLight");
    EXPECT_EQ(F.Seconds, 0.5f);
    wlt_ExpectNear(F.Light.Position, Lit.Position);
    EXPECT_TRUE(wlt_Same(F.Light.Colour, Lit.Colour));
    EXPECT_EQ(F.Light.AttenEnd, Lit.AttenEnd);
    EXPECT_EQ(F.Light.TargetMask, 0x100u);
    EXPECT_EQ(W.m_GlinderFadeLightGuid, 900u);

    // Already dark: nothing more to fade.
    W.FadeGlinderLight();
    // A second fade with the lights already out adds no record, so calling it repeatedly is
    // harmless.
    EXPECT_EQ(m_Store.Fades.size(), 1u);

    // Lit again: the fade light is reused.
    DrawSword(vector3(10, 20, 30));
    W.FadeGlinderLight();
    ASSERT_EQ(m_Store.Fades.size(), 2u);
    EXPECT_EQ(m_Store.Fades[1].Reuse, 900u);

    // Another weapon selected: the lights go out without a fade light.
    DrawSword(vector3(10, 20, 30));
    g_WembleInventory.SetWeaponSlot(1, WEMBLE_WEAPON_STAFF);
    g_WembleInventory.SelectWeaponSlot(1);
    W.FadeGlinderLight();
    // The count stays at 2 while the static light still goes out: the selected weapon decides
    // about the fade light, not about switching off.
    EXPECT_EQ(m_Store.Fades.size(), 2u);
    EXPECT_FALSE(m_Store.Of(W.m_GlinderStaticLightGuid).bOn);
}

TEST_F(WembleLightTest, PickupLightFlashesOverThePlayerAndShrinks)
{
    wemble& W = *m_pPlayer;
    W.Move(vector3(40, 10, -60), FALSE);
    const guid g = W.m_PickupLightGuid;
    // The set-up's end of 2 runs out in the first step.
    W.UpdatePickupLight(1.0f / 30.0f);
    EXPECT_FALSE(m_Store.Of(g).bOn);
    EXPECT_EQ(m_Store.Of(g).AttenEnd, 0.0f);

    W.FlashPickupLight();
    EXPECT_TRUE(m_Store.Of(g).bOn);
    EXPECT_EQ(m_Store.Of(g).AttenEnd, 800.0f);
    // Half a second takes 400 off the 800 of the flash. The next 0.6 s would take 480 from the
    // remaining 400, which ends the light.
    W.UpdatePickupLight(0.5f);
    const wemble_light& L = m_Store.Of(g);
    EXPECT_TRUE(L.bOn);
    EXPECT_FLOAT_EQ(L.AttenEnd, 400.0f);
    EXPECT_EQ(L.Intensity, 2.5f);
    EXPECT_TRUE(wlt_Same(L.Colour, qcolor(255, 255, 255, 255)));
    // The light sits 125 above the player's position: 10 + 125 = 135.
    wlt_ExpectNear(L.Position, vector3(40, 135, -60));
    W.UpdatePickupLight(0.6f);
    EXPECT_FALSE(m_Store.Of(g).bOn);
    EXPECT_EQ(m_Store.Of(g).AttenEnd, 0.0f);
    // Out: further steps leave it alone.
    const s32 Writes = m_Store.Writes;
    W.UpdatePickupLight(0.1f);
    EXPECT_EQ(m_Store.Writes, Writes);
}

TEST_F(WembleLightTest, DebugOverlayShowsTheBodysLightsBehindItsSwitch)
{
    // Static because the text hook is a plain function pointer and its lambda can capture nothing;
    // cleared so that a repeated run starts empty.
    static std::vector<std::string> s_Lines;
    s_Lines.clear();
    wemble_world World = {};
    World.DebugText = [](s32 Column, s32 Row, const char* pText) {
        s_Lines.push_back(std::to_string(Column) + "," + std::to_string(Row) + ":" + pText);
    };
    wembleworld_Set(&World);
    m_Store.BodyLights = 2;
    m_Store.BodyInfluence = 0.75f;
    wemble& W = *m_pPlayer;
    // Makes the tuning that holds the debug switches, so it must come before m_pTuning is used.
    W.InitTuning();
    W.RenderLightDebug();
    EXPECT_TRUE(s_Lines.empty()) << "the switch is off by default";
    W.m_pTuning->m_DebugSwitches[WEMBLE_DEBUG_LIGHTS] = 1;
    W.RenderLightDebug();
    // Switch and world are put back before the ASSERT below, which leaves the test on failure.
    // World is a local, and its address must not stay installed.
    W.m_pTuning->m_DebugSwitches[WEMBLE_DEBUG_LIGHTS] = 0;
    wembleworld_Set(nullptr);
    ASSERT_EQ(s_Lines.size(), 1u);
    EXPECT_EQ(s_Lines[0], "60,16:nLights: 2  0.7500\n");
}

TEST(WembleLightNoHooks, WithoutHooksThePlayerHasNoLights)
{
    wemblelight_SetHooks(nullptr);
    g_WembleInventory.Reset();
    auto p = std::make_unique<wemble>();
    p->CreateLights();
    EXPECT_EQ(p->m_GlinderStaticLightGuid, 0u);
    EXPECT_EQ(p->m_PickupLightGuid, 0u);
    // These calls expect nothing beyond returning: with guids of 0 and no hooks they must do no
    // harm.
    p->UpdateGlinderLights();
    p->FadeGlinderLight();
    p->FlashPickupLight();
    p->UpdatePickupLight(0.1f);
}

TEST(WembleGlowReads, SwordMatrixAndTargetTable)
{
    g_WembleInventory.Reset();
    auto p = std::make_unique<wemble>();
    wemble& W = *p;
    W.m_WeaponMatrix = wlt_At(vector3(1, 2, 3));
    // This flag alone decides what GetSword reports as visible; the matrix is the weapon matrix.
    W.m_bGlinderGlow = 1;
    matrix4 M;
    qbool bVisible = FALSE;
    W.GetSword(&M, &bVisible);
    EXPECT_TRUE(bVisible);
    wlt_ExpectNear(M.GetTranslation(), vector3(1, 2, 3));

    W.m_NumTargets = 3;
    for (s32 i = 0; i < 3; i++)
    {
        W.m_TargetGuids[i] = guid(10 + i);
        W.m_TargetPositions[i] = vector3(f32(i), 0, 0);
    }
    W.m_TargetHealth[0] = 0.5f;
    W.m_TargetHealth[1] = 2.0f;  // kept within 0..1
    W.m_TargetHealth[2] = -1.0f;
    struct row
    {
        s32 Index, Max;
        s32 Count, Current;
    } Rows[] = {{-1, 64, 3, -1}, {1, 64, 3, 1}, {2, 2, 2, -1}, {7, 64, 3, -1}, {0, 0, 0, -1}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Index * 100 + R.Max);
        W.m_TargetIndex = R.Index;
        // Three entries are enough even for a limit of 64, because no more than the table's three
        // targets are written. Raising m_NumTargets means enlarging these arrays.
        vector3 Pos[3];
        f32 Health[3] = {};
        guid Guids[3] = {};
        // Neither value is a valid result, so an output left unwritten fails the check.
        s32 Count = -5, Current = -5;
        const qbool bCurrent = W.GetTargets(Pos, Health, Guids, R.Max, &Count, &Current);
        EXPECT_EQ(Count, R.Count);
        EXPECT_EQ(Current, R.Current);
        EXPECT_EQ(bCurrent, R.Current >= 0);
        if (Count == 3)
        {
            EXPECT_EQ(Guids[2], 12u);
            EXPECT_EQ(Health[0], 0.5f);
            EXPECT_EQ(Health[1], 1.0f);
            EXPECT_EQ(Health[2], 0.0f);
            EXPECT_EQ(Pos[1].x, 1.0f);
        }
    }
}
} // namespace
