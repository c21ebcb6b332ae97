// The player's lights as light objects, with the real player and light
// objects: the set-up makes three named light objects, the sword lights move
// to the sword, going out re-lights the player and leaves a one-shot fade
// light, the pick-up light flashes.
#include "player_lights_fixture.h"

namespace
{
TEST_F(PlayerGlowTest, SetupMakesNamedLightObjects)
{
    struct row
    {
        guid g;
        const char* pName;
        u32 Mask;
        qbool bOn;
    } Rows[] = {{m_pPlayer->m_GlinderStaticLightGuid, "GlinderStaticLight", 0x100, TRUE},
                {m_pPlayer->m_GlinderDynamicLightGuid, "GlinderDynamicLight", 0x200, TRUE},
                {m_pPlayer->m_PickupLightGuid, "WemblePickupLight", 0x300, FALSE}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        light_object* p = Light(R.g);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName(), R.pName);
        EXPECT_EQ(p->GetTargetAttr(), R.Mask);
        EXPECT_EQ(p->IsOn(), R.bOn);
        EXPECT_TRUE(p->IsDynamic());
    }
    EXPECT_EQ(Light(m_pPlayer->m_PickupLightGuid)->GetLightChannel(), 255);
    EXPECT_EQ(Light(m_pPlayer->m_PickupLightGuid)->GetAttenEnd(), 2.0f);
}

TEST_F(PlayerGlowTest, SwordLightsMoveAndGoingOutRelightsThePlayer)
{
    wemble& W = *m_pPlayer;
    const vector3 Hand = W.GetPosition() + vector3(0.0f, 50.0f, 0.0f);
    DrawSword(Hand);
    light_object* pStatic = Light(W.m_GlinderStaticLightGuid);
    light_object* pDynamic = Light(W.m_GlinderDynamicLightGuid);
    ASSERT_TRUE(pStatic && pDynamic);
    EXPECT_EQ(pStatic->GetPosition(), Hand + vector3(0.0f, 210.0f, 0.0f));
    EXPECT_EQ(pDynamic->GetPosition(), Hand + vector3(0.0f, 87.5f, 0.0f));
    EXPECT_TRUE(pStatic->IsOn());
    EXPECT_EQ(pStatic->GetColor(), qcolor(200, 120, 0, 255));

    // The sword goes away while selected: both lights go out, the player in
    // their reach is re-lit, and a one-shot light fades where the sword was.
    g_WembleInventory.SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
    g_WembleInventory.SelectWeaponSlot(0);
    W.ClearLightingDirty();
    W.FadeGlinderLight();
    EXPECT_FALSE(pStatic->IsOn());
    EXPECT_FALSE(pDynamic->IsOn());
    EXPECT_NE(W.GetFlagsB() & OBJECT_FLAG_B_LIGHTING_DIRTY, 0);
    light_object* pFade = Light(W.m_GlinderFadeLightGuid, ONESHOT_LIGHT_TYPE_ID);
    ASSERT_NE(pFade, nullptr);
    EXPECT_STREQ(pFade->GetName(), "GlinderFadeLight");
    EXPECT_EQ(pFade->GetTargetAttr(), 0x100u);
    EXPECT_EQ(pFade->GetPosition(), pStatic->GetPosition());
    const guid Fade = W.m_GlinderFadeLightGuid;
    DrawSword(Hand);
    W.FadeGlinderLight();
    EXPECT_EQ(W.m_GlinderFadeLightGuid, Fade) << "the fade light is reused";
}

TEST_F(PlayerGlowTest, TheDrawnSwordsDynamicLightReachesTheBody)
{
    wemble& W = *m_pPlayer;
    const wemble_light_hooks& H = wemblelight_GetHooks();
    f32 Before = -1.0f, After = -1.0f;
    EXPECT_EQ(H.GetBodyLights(&Before), 0) << "the set-up's lights are far below";
    EXPECT_EQ(Before, 0.0f);
    // Only the dynamic light's target mask (0x200) meets the player's attribute bits.
    DrawSword(W.GetPosition() + vector3(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(H.GetBodyLights(&After), 1);
    EXPECT_GT(After, 0.0f);
}

TEST_F(PlayerGlowTest, PickupLightFlashesOverThePlayer)
{
    wemble& W = *m_pPlayer;
    W.FlashPickupLight();
    W.UpdatePickupLight(0.25f);
    light_object* p = Light(W.m_PickupLightGuid);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsOn());
    EXPECT_FLOAT_EQ(p->GetAttenEnd(), 600.0f);
    EXPECT_EQ(p->GetPosition(), W.GetPosition() + vector3(0.0f, 125.0f, 0.0f));
    EXPECT_EQ(p->GetColor(), qcolor(255, 255, 255, 255));
    W.UpdatePickupLight(1.0f);
    EXPECT_FALSE(p->IsOn());
}

// The NPCs flash the light through the player's object services.
TEST_F(PlayerGlowTest, TheWiredFlashReachesThePlayersPickupLight)
{
    program_WireWorld();
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.FlashPickupLight, nullptr);
    O.FlashPickupLight();
    m_pPlayer->UpdatePickupLight(0.25f);
    light_object* p = Light(m_pPlayer->m_PickupLightGuid);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsOn());
    // The rest of the wiring back to the libraries' defaults.
    programtest_Unwire();
}
} // namespace
