// The program's wiring installs the world objects' answers in their users,
// keeps the users' own defaults where it adds nothing, and the adapters answer
// neutrally for objects that are not of their type.
#include "Apps/Tolvane/Program/WorldWiring.h"

#include "Support/AI/SenseController.h"
#include "Support/GameLib/RenderGlow.h"
#include "Support/Objects/FXObject/FXObject.h"
#include "Support/Objects/Internal/Internal.h"
#include "Support/Objects/Pickup/InteractServices.h"
#include "Support/Objects/Projectiles/Projectile.h"
#include "Support/Objects/PushBox/PushBox.h"
#include "Support/Objects/RigidInstance/RigidInstanceHooks.h"
#include "Support/Objects/Trigger/TriggerHooks.h"
#include "Support/Objects/Wemble/WembleLight.h"
#include "Support/Objects/Wemble/WembleObjects.h"
#include "Support/Objects/Wemble/WembleRope.h"

#include <gtest/gtest.h>

namespace
{
// Runs program_WireWorld and inspects the hook tables it leaves behind: one test looks at which
// entries are filled, the other calls entries with a null object and checks what comes back. The
// tables belong to the process and not to the fixture, so a test that needs them wired does the
// wiring itself and the teardown resets them for whatever runs next. The trigger hooks are also
// copied before wiring, which gives the first test something to compare the wired table with.
class WorldWiringTest : public ::testing::Test
{
protected:
    // The copy has to be made before program_WireWorld runs. Made later, it would hold the wired
    // entries, and the comparisons with pOpenInfoMessage, pStartCinema and pRumble would pass
    // whatever the wiring did.
    void SetUp() override { m_Trigger = trigger_GetWorldHooks(); }
    void TearDown() override
    {
        wembleobjects_Set(nullptr);
        wemblerope_SetHooks(nullptr);
        interact_SetServices(nullptr);
        trigger_SetWorldHooks(nullptr);
        projectile_SetHooks(nullptr);
        push_box_SetPlayerHooks(nullptr);
        sense_SetPlayerNoiseQuery(nullptr);
        internal_SetHooks(nullptr);
        // Unlike its neighbours, this reset names a function and does not pass null, so
        // rigid_FxHostQuery is what later tests in the same process find installed.
        fx_object_SetRigidHostQuery(rigid_FxHostQuery);
        render_SetGlowEnv(nullptr);
        wemblelight_SetHooks(nullptr);
    }
    trigger_world_hooks m_Trigger = {};
};

TEST_F(WorldWiringTest, InstallsTheHooksOfEveryUser)
{
    // Resetting first makes the pointer read next the one in place without wiring; an environment
    // left by an earlier test could otherwise equal the wired one and fail the comparison.
    render_SetGlowEnv(nullptr);
    render_glow_env* pDefaultGlow = render_GetGlowEnv();
    program_WireWorld();
    // The glow reads the real player; the player's lights are light objects.
    EXPECT_NE(render_GetGlowEnv(), pDefaultGlow);
    EXPECT_NE(wemblelight_GetHooks().Create, nullptr);
    EXPECT_NE(wemblelight_GetHooks().StartFade, nullptr);
    // From here the entries are compared with null and not called, so this test shows that an
    // adapter is installed, not that it works.
    const wemble_objects& O = wembleobjects_Get();
    EXPECT_NE(O.PushBox_GetState, nullptr);
    EXPECT_NE(O.PushBox_MoveBy, nullptr);
    EXPECT_NE(O.Switch_Toggle, nullptr);
    EXPECT_NE(O.Chest_Open, nullptr);
    EXPECT_NE(O.SavePedestal_Activate, nullptr);
    EXPECT_NE(O.Trigger_OnPressB, nullptr);
    EXPECT_NE(O.Pickup_StartTravel, nullptr);
    EXPECT_NE(O.LaunchProjectile, nullptr);
    EXPECT_NE(O.StartAttachedEffect, nullptr);
    EXPECT_NE(wemblerope_GetHooks().GetNumPoints, nullptr);
    EXPECT_NE(interact_GetServices().CollectPickup, nullptr);
    EXPECT_NE(projectile_GetHooks().Rumble, nullptr);
    EXPECT_NE(projectile_GetHooks().IsStaffAreaAttack, nullptr);
    EXPECT_NE(projectile_GetHooks().IsJumpAttack, nullptr);
    const trigger_world_hooks& T = trigger_GetWorldHooks();
    EXPECT_NE(T.pIsSwitchOn, nullptr);
    EXPECT_NE(T.pEndLevel, nullptr);
    // The trigger library's own defaults stay in place.
    EXPECT_EQ(T.pOpenInfoMessage, m_Trigger.pOpenInfoMessage);
    EXPECT_EQ(T.pStartCinema, m_Trigger.pStartCinema);
    EXPECT_EQ(T.pRumble, m_Trigger.pRumble);
}

TEST_F(WorldWiringTest, AdaptersAnswerNeutrallyWithoutTheirObject)
{
    program_WireWorld();
    const wemble_objects& O = wembleobjects_Get();
    EXPECT_EQ(O.PushBox_GetState(nullptr), 0);
    // The neutral answers are not simply zero: without an object a push box has radius 50 and a
    // stack of 1, and the health fraction is 1. Adapters that returned zero for everything would
    // fail here.
    EXPECT_EQ(O.PushBox_GetRadius(nullptr), 50.0f);
    EXPECT_EQ(O.PushBox_GetStackCount(nullptr), 1);
    EXPECT_EQ(O.PushBox_GetFlags(nullptr), 0u);
    EXPECT_TRUE(O.Switch_CanToggle(nullptr));
    EXPECT_FALSE(O.Chest_IsOpen(nullptr));
    EXPECT_FALSE(O.IsDestructibleIntact(nullptr));
    EXPECT_EQ(O.GetHealthFraction(nullptr), 1.0f);
    EXPECT_EQ(wemblerope_GetHooks().GetNumPoints(nullptr), 0);
    EXPECT_FALSE(trigger_GetWorldHooks().pIsSwitchOn(nullptr));
    EXPECT_FALSE(projectile_GetHooks().RockCanTrigger(nullptr));
    EXPECT_FALSE(projectile_GetHooks().IsJumpAttack()) << "no player";
    EXPECT_FALSE(O.IsHidden(nullptr));
    EXPECT_TRUE(O.Pickup_DoesVacuum(nullptr));
    // Nothing to act on: these do nothing.
    O.Switch_Toggle(nullptr);
    // No expectation follows these calls. Returning is the whole check, so an adapter that read
    // through the null pointer would show as a crash of the test program.
    O.PushBox_MoveBy(nullptr, vector3(1.0f, 0.0f, 0.0f));
    O.StopEffect(0);
    O.Breakaway_StartCollapse(nullptr);
    O.Trigger_UseItem(nullptr, 1);
    O.Trigger_EjectItems(nullptr);
    interact_GetServices().CollectPickup(nullptr);
}
} // namespace
