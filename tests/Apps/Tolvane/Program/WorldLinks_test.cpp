// The program's wiring installs the world objects' answers in their users,
// keeps the users' own defaults where it adds nothing, and the adapters answer
// neutrally for objects that are not of their type.
#include "Apps/Tolvane/Program/Wiring.h"

#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/Characters/Level/Level.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/Render/Wall/Wall.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Characters/Wemble/WembleLight.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "program_sample_level.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "Support/Characters/Level/Level.h"

namespace
{
class WorldWiringTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Trigger = trigger_GetWorldHooks(); }
    void TearDown() override { programtest_Unwire(); }
    trigger_world_hooks m_Trigger = {};
};

TEST_F(WorldWiringTest, InstallsTheHooksOfEveryUser)
{
    render_SetGlowEnv(nullptr);
    render_glow_env* pDefaultGlow = render_GetGlowEnv();
    program_WireWorld();
    // The glow reads the real player; the player's lights are light objects.
    EXPECT_NE(render_GetGlowEnv(), pDefaultGlow);
    EXPECT_NE(wemblelight_GetHooks().Create, nullptr);
    EXPECT_NE(wemblelight_GetHooks().StartFade, nullptr);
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
    EXPECT_NE(O.FlashPickupLight, nullptr);
    EXPECT_NE(O.SendToGlobals, nullptr);
    EXPECT_NE(aistate_GetHooks().DropShield, nullptr);
    EXPECT_NE(wemblerope_GetHooks().GetNumPoints, nullptr);
    EXPECT_NE(interact_GetServices().CollectPickup, nullptr);
    EXPECT_NE(projectile_GetHooks().Rumble, nullptr);
    EXPECT_NE(projectile_GetHooks().IsStaffAreaAttack, nullptr);
    EXPECT_NE(projectile_GetHooks().IsJumpAttack, nullptr);
    const trigger_world_hooks& T = trigger_GetWorldHooks();
    EXPECT_NE(T.pIsSwitchOn, nullptr);
    EXPECT_NE(T.pEndLevel, nullptr);
    EXPECT_NE(T.pStartCinema, m_Trigger.pStartCinema) << "the scripts start cinemas through the cinema queue";
    // A level's closing cue sequence ends the level as the triggers do.
    EXPECT_EQ(level_GetServices().EndLevel, T.pEndLevel);
    // The trigger library's own defaults stay in place.
    EXPECT_EQ(T.pOpenInfoMessage, m_Trigger.pOpenInfoMessage);
    EXPECT_EQ(T.pRumble, m_Trigger.pRumble);
}

TEST_F(WorldWiringTest, AdaptersAnswerNeutrallyWithoutTheirObject)
{
    program_WireWorld();
    const wemble_objects& O = wembleobjects_Get();
    EXPECT_EQ(O.PushBox_GetState(nullptr), 0);
    EXPECT_EQ(O.PushBox_GetRadius(nullptr), 50.0f);
    EXPECT_EQ(O.PushBox_GetStackCount(nullptr), 1);
    EXPECT_EQ(O.PushBox_GetFlags(nullptr), 0u);
    EXPECT_TRUE(O.Switch_CanToggle(nullptr));
    EXPECT_FALSE(O.Chest_IsOpen(nullptr));
    EXPECT_FALSE(O.IsDestructibleIntact(nullptr));
    EXPECT_EQ(O.GetHealthFraction(nullptr), 1.0f);
    EXPECT_FALSE(O.Npc_IsUnderCinemaControl(nullptr));
    EXPECT_FALSE(O.Wall_BlocksHoist(nullptr, vector3(0, 0, 0), vector3(100, 0, 0), 25.0f));
    EXPECT_FALSE(O.IsHoistable(nullptr));
    EXPECT_EQ(wemblerope_GetHooks().GetNumPoints(nullptr), 0);
    EXPECT_FALSE(trigger_GetWorldHooks().pIsSwitchOn(nullptr));
    EXPECT_FALSE(projectile_GetHooks().RockCanTrigger(nullptr));
    EXPECT_FALSE(projectile_GetHooks().IsJumpAttack()) << "no player";
    EXPECT_FALSE(O.IsHidden(nullptr));
    EXPECT_TRUE(O.Pickup_DoesVacuum(nullptr));
    // Nothing to act on: these do nothing.
    O.Switch_Toggle(nullptr);
    O.PushBox_MoveBy(nullptr, vector3(1.0f, 0.0f, 0.0f));
    O.StopEffect(0);
    O.Breakaway_StartCollapse(nullptr);
    O.Trigger_UseItem(nullptr, 1);
    O.Trigger_EjectItems(nullptr);
    O.FlashPickupLight();
    O.SendToGlobals(nullptr);
    O.OpenInfoMessage(nullptr);
    aistate_GetHooks().DropShield(nullptr);
    interact_GetServices().CollectPickup(nullptr);
}
} // namespace

// On the sample level: an NPC's held props are hidden prop objects named
// after their models, and a broken shield is hidden and forgotten.
TEST_F(program_sample_level, AnNpcsShieldIsAPropObjectAndABrokenShieldIsHidden)
{
    NPCObject* Guard = Find<NPCObject>("SampleGoblinGuard", NPC_TYPE_ID);
    ASSERT_NE(Guard, nullptr);
    Guard->SetProp(NPC_PROP_SHIELD, "GoblinShield");
    ASSERT_NE(Guard->GetHeldProps(), nullptr);
    const guid Shield = Guard->GetHeldProps()->ShieldGuid;
    ASSERT_NE(Shield, 0u) << "the prop object was made";
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(Shield);
    ASSERT_TRUE(p && p->GetType() == PROP_TYPE);
    prop* Prop = static_cast<prop*>(p);
    EXPECT_TRUE(Prop->IsHidden());
    EXPECT_STREQ(Prop->GetName(), "GoblinShield");
    EXPECT_EQ(Prop->GetLightChannels(), 255);
    Prop->SetHidden(FALSE); // as while the guard carries it

    ASSERT_NE(aistate_GetHooks().DropShield, nullptr);
    aistate_GetHooks().DropShield(Guard);
    EXPECT_EQ(Guard->GetHeldProps()->ShieldGuid, 0u);
    EXPECT_TRUE(Prop->IsHidden()) << "the broken shield is no longer drawn";
}

// The state controller of an eel reaches the colony's holes: their count, the
// nearest one, moving in (the hole is taken) and out (reserved for a while).
TEST_F(program_sample_level, AStateControllerUsesTheColonysEelHoles)
{
    s32 Slot = -1;
    object* p = g_ObjMgr.FindNextOfType(&Slot, EEL_COLONY_TYPE_ID);
    ASSERT_NE(p, nullptr) << "the sample level has an eel colony";
    eel_hole* Hole = Find<eel_hole>("EelHoleA", EEL_HOLE_TYPE_ID);
    NPCObject* Guard = Find<NPCObject>("SampleGoblinGuard", NPC_TYPE_ID);
    ASSERT_TRUE(Hole && Guard && Guard->GetStateController());
    StateController* SC = Guard->GetStateController();
    SC->SetEelColony(p->GetGuid());
    EXPECT_EQ(SC->GetColonyHoleCount(), 3);
    EXPECT_EQ(SC->FindColonyHoleNear(Hole->GetBBox().GetCenter()), Hole->GetGuid());
    ASSERT_TRUE(Hole->IsFree());
    SC->OccupyHole(Hole->GetGuid());
    EXPECT_EQ(Hole->GetOccupant(), Guard->GetGuid());
    SC->ReleaseHole();
    EXPECT_EQ(Hole->GetOccupant(), 0u);
    EXPECT_FALSE(Hole->IsFree()) << "reserved after the eel left";
}

// A player that goes before its first logic step: its animations (kept from
// level to level) are freed with the rest at shutdown. The leak check at the
// end of the test program finds them otherwise.
TEST_F(program_sample_level, APlayerDestroyedBeforeItsFirstStepLeavesNothingBehind)
{
    ASSERT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, GetPlayerGuid()), GetPlayerGuid());
    wemble_InitForLevel();
    ASSERT_NE(GetPlayer(), nullptr);
    g_ObjMgr.DestroyObject(GetPlayerGuid());
    EXPECT_EQ(GetPlayer(), nullptr);
}

// The player's messages reach the level's globals object, which hands them to
// the AI manager: here a hit the player takes (8).
TEST_F(program_sample_level, AHitThePlayerTakesReachesTheGlobals)
{
    wemble* w = MakePlayer(vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    programtest_RecordAIMessages();
    const vector3 From = w->GetPosition() + vector3(0.0f, 50.0f, 100.0f);
    w->OnPain(0, &From, 1.0f, 1.0f, 0.0f, 10, 1, 0);
    EXPECT_EQ(programtest_CountAIMessages(8, w->GetGuid()), 1);
}

// An NPC a cinema moves counts as under cinema control for the player.
TEST_F(program_sample_level, AnNpcUnderCinemaControlIsSeenSoByThePlayer)
{
    NPCObject* Guard = Find<NPCObject>("SampleGoblinGuard", NPC_TYPE_ID);
    ASSERT_NE(Guard, nullptr);
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.Npc_IsUnderCinemaControl, nullptr);
    EXPECT_FALSE(O.Npc_IsUnderCinemaControl(Guard));
    Guard->CinemaControlBegin(0, FALSE);
    EXPECT_TRUE(O.Npc_IsUnderCinemaControl(Guard));
    Guard->CinemaControlEnd(FALSE);
    EXPECT_FALSE(O.Npc_IsUnderCinemaControl(Guard));
}

// The cinema an AI link hands an NPC is offered to the player while it can
// still start: not once it has finished, again when it repeats.
TEST_F(program_sample_level, AnNpcOffersItsTriggeredCinemaWhileItCanStart)
{
    NPCObject* Guard = Find<NPCObject>("SampleGoblinGuard", NPC_TYPE_ID);
    ASSERT_NE(Guard, nullptr);
    const guid Film = g_ObjMgr.CreateObject(CINEMA_TYPE, 0);
    cinema* pFilm = cinema::Lock(Film);
    ASSERT_NE(pFilm, nullptr);
    Guard->GetStateController()->SetTriggeredCinemaGuid(Film);
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.Npc_GetTriggeredCinema, nullptr);
    EXPECT_EQ(O.Npc_GetTriggeredCinema(Guard), Film);
    pFilm->m_Flags |= CINEMA_FINISHED;
    EXPECT_EQ(O.Npc_GetTriggeredCinema(Guard), 0u) << "finished";
    pFilm->m_Flags |= CINEMA_REPEATABLE;
    EXPECT_EQ(O.Npc_GetTriggeredCinema(Guard), Film) << "finished, but it repeats";
    Guard->GetStateController()->SetTriggeredCinemaGuid(0);
    g_ObjMgr.DestroyObject(Film);
}

// Only a wall that applies to hoisting stops a hoist that crosses it.
TEST_F(program_sample_level, AHoistingWallStopsAHoistAcrossIt)
{
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.Wall_BlocksHoist, nullptr);
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(WALL_TYPE_ID, 0));
    ASSERT_TRUE(p && p->GetType() == WALL_TYPE_ID);
    wall* w = static_cast<wall*>(p);
    const vector3 At(5000.0f, 0.0f, 5000.0f);
    w->Setup(vector3(20.0f, 400.0f, 400.0f), At, radian3(0, 0, 0), FALSE, FALSE, FALSE, TRUE, FALSE, FALSE);
    const vector3 A = At + vector3(-100.0f, 100.0f, 0.0f), B = At + vector3(100.0f, 100.0f, 0.0f);
    EXPECT_TRUE(O.Wall_BlocksHoist(w, A, B, 25.0f));
    EXPECT_FALSE(O.Wall_BlocksHoist(w, A, A + vector3(0.0f, 0.0f, 50.0f), 25.0f)) << "a hoist on one side";
    w->SetFlag(WALL_APPLY_TO_HOISTING, FALSE);
    EXPECT_FALSE(O.Wall_BlocksHoist(w, A, B, 25.0f)) << "not a hoisting wall";
}

// A rigid instance flagged "Is Hoistable" is one the player may lift.
TEST_F(program_sample_level, AHoistableRigidInstanceIsOneThePlayerMayLift)
{
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.IsHoistable, nullptr);
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0));
    ASSERT_TRUE(p && p->GetType() == RIGID_INSTANCE_TYPE);
    EXPECT_FALSE(O.IsHoistable(p));
    prop_query Q;
    Q.SetBool(TRUE);
    ASSERT_TRUE(p->SetProperty("Is Hoistable", Q));
    EXPECT_TRUE(O.IsHoistable(p));
    Q.SetBool(FALSE);
    p->SetProperty("Is Hoistable", Q);
    EXPECT_FALSE(O.IsHoistable(p));
}

namespace
{
std::u16string s_WireTestInfoTitle;
qbool s_bWireTestInfoDone = TRUE;
s32 s_WireTestInfoCount = 0;
void wiretest_InfoMessage(const qwchar* pTitle, const qwchar*, qbool bDone)
{
    s_WireTestInfoTitle = pTitle ? pTitle : u"";
    s_bWireTestInfoDone = bDone;
    s_WireTestInfoCount++;
}

// A pickup's notice opens the info overlay's message box the way the trigger
// scripts do: "Exit" and no done button.
TEST_F(WorldWiringTest, APickupNoticeOpensTheInfoMessageBox)
{
    program_WireWorld();
    trigger_world_hooks H = trigger_GetWorldHooks();
    H.pOpenInfoMessage = wiretest_InfoMessage;
    trigger_SetWorldHooks(&H);
    s_WireTestInfoCount = 0;
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.OpenInfoMessage, nullptr);
    O.OpenInfoMessage("Info_Stones");
    EXPECT_EQ(s_WireTestInfoCount, 1);
    EXPECT_EQ(s_WireTestInfoTitle, u"Exit");
    EXPECT_FALSE(s_bWireTestInfoDone);
}
} // namespace
