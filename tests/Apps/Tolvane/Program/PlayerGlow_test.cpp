// The program's player glow and lights with the real player and light
// objects: the set-up makes three named light objects, the sword lights move
// to the sword, going out re-lights the player and leaves a one-shot fade
// light, the pick-up light flashes; the glow reads the sword matrix, the
// target table and the kind and box top of a target.
#include "Apps/Tolvane/Program/Wiring.h"
#include "Support/NPC/Links/NPCLinks.h"
#include "Support/Render/Light/PlayerLights.h"

#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Internal/Internal.h"
#include "Support/Render/Light/Light.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "program_sample_level.h"
#include "q_plus.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that gives each test a new player with its light objects already made. A test changes
// the player's sword or target fields, then reads the outcome from the light objects, the glow
// environment or the light hooks.
class PlayerGlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        guid_Init();
        g_WembleInventory.Reset();
        // Both installs come before the player is created: the set-up test finds the light guids
        // already filled on the player, with no further call after CreateObject.
        light_InstallPlayerLights();
        npclinks_InstallGlow();
        // The manager must hand back the very guid asked for, since later tests look the player up
        // by PLAYER_GUID. A failed assert here skips the test body, but TearDown still runs.
        ASSERT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID), PLAYER_GUID);
        m_pPlayer = g_pWemble;
        ASSERT_NE(m_pPlayer, nullptr);
    }
    void TearDown() override
    {
        // The glow environment and the light hooks are process-wide, so they are taken back here
        // and do not reach the next test.
        render_SetGlowEnv(nullptr);
        wemblelight_SetHooks(nullptr);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        // The player's animations outlive it (kept from level to level) until
        // the program's shutdown frees them: so does each test here.
        g_RscMgr.UnloadAll(FALSE);
    }
    // Resolves a guid to a light, deactivated ones included. It gives null for a zero guid, a
    // missing object or another type. The type must match exactly, which makes the cast valid, so
    // a one-shot light is only found when its own type is passed.
    light_object* Light(guid g, s32 Type = LIGHT_TYPE_ID)
    {
        object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
        return (p && p->GetType() == Type) ? static_cast<light_object*>(p) : nullptr;
    }
    // Places the sword at a point without rotation and marks it glowing. The matrix must be set
    // before the update, which moves the lights to it.
    void DrawSword(const vector3& At)
    {
        m_pPlayer->m_WeaponMatrix.Identity();
        m_pPlayer->m_WeaponMatrix.SetTranslation(At);
        m_pPlayer->m_bGlinderGlow = 1;
        m_pPlayer->UpdateGlinderLights();
    }
    // Borrowed from the object manager, which ends its life in TearDown; never deleted here.
    wemble* m_pPlayer = nullptr;
};

// The pick-up light's mask 0x300 is the two sword masks together (0x100 | 0x200). It alone starts
// switched off, as it waits for a flash.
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
    // The idle reach is 2; a flash raises it to 600, as the flash test below shows.
    EXPECT_EQ(Light(m_pPlayer->m_PickupLightGuid)->GetAttenEnd(), 2.0f);
}

TEST_F(PlayerGlowTest, SwordLightsMoveAndGoingOutRelightsThePlayer)
{
    wemble& W = *m_pPlayer;
    // Close to the player on purpose, so that the player stands within the lights' reach when they
    // go out.
    const vector3 Hand = W.GetPosition() + vector3(0.0f, 50.0f, 0.0f);
    DrawSword(Hand);
    light_object* pStatic = Light(W.m_GlinderStaticLightGuid);
    light_object* pDynamic = Light(W.m_GlinderDynamicLightGuid);
    ASSERT_TRUE(pStatic && pDynamic);
    // Offsets count from the sword, not the player: with the hand 50 above the player, the static
    // light ends 260 above the player and the dynamic one 137.5.
    EXPECT_EQ(pStatic->GetPosition(), Hand + vector3(0.0f, 210.0f, 0.0f));
    EXPECT_EQ(pDynamic->GetPosition(), Hand + vector3(0.0f, 87.5f, 0.0f));
    EXPECT_TRUE(pStatic->IsOn());
    EXPECT_EQ(pStatic->GetColor(), qcolor(200, 120, 0, 255));

    // The sword goes away while selected: both lights go out, the player in
    // their reach is re-lit, and a one-shot light fades where the sword was.
    g_WembleInventory.SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
    g_WembleInventory.SelectWeaponSlot(0);
    // Cleared first so that the dirty flag checked below can only come from the fade, not from the
    // creation or the light moves before it.
    W.ClearLightingDirty();
    W.FadeGlinderLight();
    EXPECT_FALSE(pStatic->IsOn());
    EXPECT_FALSE(pDynamic->IsOn());
    EXPECT_NE(W.GetFlagsB() & OBJECT_FLAG_B_LIGHTING_DIRTY, 0);
    light_object* pFade = Light(W.m_GlinderFadeLightGuid, ONESHOT_LIGHT_TYPE_ID);
    ASSERT_NE(pFade, nullptr);
    EXPECT_STREQ(pFade->GetName(), "GlinderFadeLight");
    EXPECT_EQ(pFade->GetTargetAttr(), 0x100u);
    // The static light is switched off but not moved, so it still marks the place where the sword
    // was.
    EXPECT_EQ(pFade->GetPosition(), pStatic->GetPosition());
    const guid Fade = W.m_GlinderFadeLightGuid;
    // A second draw and fade must keep the same guid, so repeated fades do not pile up light
    // objects.
    DrawSword(Hand);
    W.FadeGlinderLight();
    EXPECT_EQ(W.m_GlinderFadeLightGuid, Fade) << "the fade light is reused";
}

TEST_F(PlayerGlowTest, TheDrawnSwordsDynamicLightReachesTheBody)
{
    wemble& W = *m_pPlayer;
    const wemble_light_hooks& H = wemblelight_GetHooks();
    // Starting at -1 proves that the call writes its result even when no light reaches the body:
    // it must come back as 0.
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
    // A step of 0.25 lands inside the flash, with the light on at full reach; the further step of
    // 1.0 below runs past its end and switches it off.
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
    // The flash was only requested through the table; the player's own update then drives the
    // light, as in the direct test above.
    m_pPlayer->UpdatePickupLight(0.25f);
    light_object* p = Light(m_pPlayer->m_PickupLightGuid);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsOn());
    // The rest of the wiring back to the libraries' defaults.
    programtest_Unwire();
}

// The star glows sit on the courage pickups (types 9 to 14) only.
TEST_F(PlayerGlowTest, StarGlowsMarkTheCouragePickups)
{
    render_glow_env* pEnv = render_GetGlowEnv();
    // The pickup is asked for with guid 0, so the guid that CreateObject returns is the one to
    // look up.
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(PICKUP_TYPE, 0));
    ASSERT_TRUE(p && p->GetType() == PICKUP_TYPE);
    pickup* k = static_cast<pickup*>(p);
    const struct
    {
        s32 Type;
        bool bGlow;
    } Rows[] = {{2, false}, {4, false}, {9, true}, {14, true}, {15, false}};
    // One pickup is retyped for every row, so the answer must follow its current type. 14 and 15
    // pin the upper edge of the range.
    for (const auto& R : Rows)
    {
        k->SetType(R.Type);
        EXPECT_EQ(pEnv->HasSpecialGlow(k) != FALSE, R.bGlow) << "type " << R.Type;
    }
    EXPECT_FALSE(pEnv->HasSpecialGlow(m_pPlayer)) << "not a pickup";
    EXPECT_FALSE(pEnv->HasSpecialGlow(nullptr));
}

TEST_F(PlayerGlowTest, GlowReadsSwordTargetsAndTargetKinds)
{
    wemble& W = *m_pPlayer;
    render_glow_env* pEnv = render_GetGlowEnv();
    DrawSword(vector3(5.0f, 60.0f, -7.0f));
    matrix4 M;
    qbool bVisible = FALSE;
    EXPECT_TRUE(pEnv->GetSword(M, bVisible));
    EXPECT_TRUE(bVisible);
    EXPECT_EQ(M.GetTranslation(), vector3(5.0f, 60.0f, -7.0f));
    // Only the flag changes and the lights are not updated, so visibility is read straight from
    // the player at each call.
    W.m_bGlinderGlow = 0;
    pEnv->GetSword(M, bVisible);
    EXPECT_FALSE(bVisible);

    // Two targets, the second current: a light (no kind, its box top) and the player itself.
    W.m_NumTargets = 2;
    W.m_TargetGuids[0] = W.m_GlinderStaticLightGuid;
    W.m_TargetPositions[0] = vector3(1.0f, 2.0f, 3.0f);
    W.m_TargetHealth[0] = 0.25f;
    W.m_TargetGuids[1] = PLAYER_GUID;
    W.m_TargetPositions[1] = vector3(4.0f, 5.0f, 6.0f);
    W.m_TargetHealth[1] = 1.0f;
    W.m_TargetIndex = 1;
    render_target T[RENDER_MAX_TARGETS];
    // -5 is neither a valid index nor the -1 for no current target, so a call that left it alone
    // would show.
    s32 Current = -5;
    ASSERT_EQ(pEnv->GetTargets(T, RENDER_MAX_TARGETS, Current), 2);
    EXPECT_EQ(Current, 1);
    EXPECT_EQ(T[0].Guid, W.m_GlinderStaticLightGuid);
    EXPECT_EQ(T[0].Health, 0.25f);
    EXPECT_EQ(T[1].Position, vector3(4.0f, 5.0f, 6.0f));
    // With room for one, only target 0 is copied. The current index 1 falls outside the array, so
    // it is reported as -1 rather than as an index past the end.
    EXPECT_EQ(pEnv->GetTargets(T, 1, Current), 1);
    EXPECT_EQ(Current, -1) << "the current target is beyond the room given";

    s32 Type = 0, Kind = 0;
    f32 Top = 0.0f;
    pEnv->GetObjectKind(W.m_GlinderStaticLightGuid, Type, Kind, Top);
    EXPECT_EQ(Type, LIGHT_TYPE_ID);
    EXPECT_EQ(Kind, -1);
    EXPECT_EQ(Top, Light(W.m_GlinderStaticLightGuid)->GetLocalBBox().Max.y);
    // For the player the kind is its creature type, so 19 must come back unchanged.
    W.SetCreatureType(19);
    pEnv->GetObjectKind(PLAYER_GUID, Type, Kind, Top);
    EXPECT_EQ(Type, WEMBLE_TYPE);
    EXPECT_EQ(Kind, 19);
}

// Uses no fixture, so no player is created. The outputs start at TRUE and 3 to prove that the
// neutral answers overwrite them.
TEST(PlayerGlowNoPlayer, GlowAnswersNeutrallyWithoutAPlayer)
{
    light_InstallPlayerLights();
    npclinks_InstallGlow();
    render_glow_env* pEnv = render_GetGlowEnv();
    matrix4 M;
    qbool bVisible = TRUE;
    EXPECT_FALSE(pEnv->GetSword(M, bVisible));
    EXPECT_FALSE(bVisible);
    render_target T[4];
    s32 Current = 3;
    EXPECT_EQ(pEnv->GetTargets(T, 4, Current), 0);
    EXPECT_EQ(Current, -1);
    EXPECT_FALSE(pEnv->IsCollected(nullptr));
    EXPECT_EQ(pEnv->GetBobHeight(nullptr), 0.0f);
    const wemble_light_hooks& H = wemblelight_GetHooks();
    wemble_light L;
    EXPECT_FALSE(H.Get(0, &L));
    H.Set(0, L); // nothing to change
    // Without a fixture there is no TearDown, so the test takes back its own installs.
    render_SetGlowEnv(nullptr);
    wemblelight_SetHooks(nullptr);
}
} // namespace
