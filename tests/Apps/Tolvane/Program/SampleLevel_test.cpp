// The program's wiring on the real sample level, end to end: objects placed by
// the sample builder, loaded by the level loader, stepped by the logic manager.
#include "program_sample_level.h"

#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/World/Breakaway/Breakaway.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Slider/Slider.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Trigger/Trigger.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The object messages the AI manager was offered: type and GUID.
// The pain the projectiles asked for: shooter and projectile type.
std::vector<std::pair<guid, s32>>& samplelevel_Pains()
{
    static std::vector<std::pair<guid, s32>> s_Pains;
    return s_Pains;
}
// Notes the projectile's pain, then hands it to the wired event manager.
projectile_hooks s_SampleLevelWired = {};
void samplelevel_ObservePain(guid Shooter, s32 Type, const vector3* pPosition, f32 Radius, s32 Mask, s32 Extra)
{
    samplelevel_Pains().push_back({Shooter, Type});
    if (s_SampleLevelWired.GeneratePain)
        s_SampleLevelWired.GeneratePain(Shooter, Type, pPosition, Radius, Mask, Extra);
}

TEST_F(program_sample_level, AThrownStoneFlipsTheGateLeverAndTheGateSlidesUp)
{
    Switch* Lever = Find<Switch>("GateLever", SWITCH_TYPE);
    slider* Gate = Find<slider>("LeverGate", SLIDER_TYPE);
    ASSERT_NE(Lever, nullptr);
    ASSERT_NE(Gate, nullptr);
    ASSERT_TRUE(Lever->RockCanTrigger());
    ASSERT_EQ(Lever->GetTarget(0), Gate->GetGuid());
    programtest_RecordAIMessages();
    Step();
    EXPECT_FALSE(Lever->IsOn());
    const f32 GateY = Gate->GetPosition().y;

    // The player's throw: a plain stone from two metres in front of the lever at its middle.
    const vector3 Aim = Lever->GetBBox().GetCenter();
    ASSERT_NE(wembleobjects_Get().LaunchProjectile, nullptr);
    wembleobjects_Get().LaunchProjectile(25, 0, Aim + vector3(0.0f, 20.0f, 200.0f), Aim);
    for (s32 i = 0; i < 60 && !Lever->IsOn(); i++)
        Step();
    ASSERT_TRUE(Lever->IsOn()) << "the stone toggled the lever";
    EXPECT_EQ(Lever->GetToggleCount(), 1);
    EXPECT_EQ(programtest_CountAIMessages(MSG_SWITCH_HIT, Lever->GetGuid()), 1)
        << "the globals object offered message 20 to the AI manager once";

    // The lever's pull animation runs, and the gate slides to its open pose over 1 / Rate = 2 s.
    Step(30);
    ASSERT_NE(Lever->GetAnimPlayer(), nullptr);
    EXPECT_GT(Lever->GetAnimPlayer()->m_Frame, 0.0f);
    EXPECT_EQ(Gate->GetTargetPose(), 1);
    EXPECT_GT(Gate->GetPosition().y, GateY + 50.0f);
    EXPECT_LT(Gate->GetPosition().y, GateY + 150.0f);
    Step(45);
    EXPECT_NEAR(Gate->GetPosition().y, Gate->GetPosition1().y, 0.5f);
    EXPECT_EQ(Lever->GetToggleCount(), 1) << "one stone, one toggle";
}

// A stone that strikes stone shows where it struck: the impact effect its
// projectile row names is one the sample holds.
TEST_F(program_sample_level, AThrownStoneShowsItsImpactWhereItStrikesTheTower)
{
    // Thrown north at the course tower's south face (z 180), west of its ladder.
    ASSERT_NE(wembleobjects_Get().LaunchProjectile, nullptr);
    wembleobjects_Get().LaunchProjectile(25, 0, vector3(660.0f, 100.0f, 0.0f), vector3(660.0f, 100.0f, 300.0f));
    fx_object* pImpact = nullptr;
    for (s32 i = 0; i < 60 && !pImpact; i++)
    {
        Step();
        const s32 Depth = g_ObjMgr.StartTypeLoop(FX_OBJECT_TYPE);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && !pImpact; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
            fx_object* f = (p && p->GetType() == FX_OBJECT_TYPE) ? static_cast<fx_object*>(p) : nullptr;
            if (f && q_stricmp(f->GetFXName(), "StoneImpact") == 0)
                pImpact = f;
        }
        g_ObjMgr.EndTypeLoop(Depth);
    }
    ASSERT_NE(pImpact, nullptr) << "the stone struck and fired its impact";
    EXPECT_NEAR(pImpact->GetPosition().z, 180.0f, 30.0f) << "at the tower's face";
    EXPECT_NE(g_FxMgr.FindDefinition("StoneImpact"), nullptr) << "its effect is loaded: the puff shows";
}

// Every effect a projectile shows in flight, where it strikes or where it
// bursts is one the sample holds (the jump attacks' effects, named by the
// attack's level, aside): a spell with no model of its own is seen only
// through its effect.
TEST_F(program_sample_level, EveryProjectilesEffectsAreInTheSample)
{
    for (const projectile_type& Row : g_ProjectileTypes)
    {
        // The jump attacks' names carry the attack's skill level, 1 to 3.
        const bool bLevelled = Row.Id == PROJECTILE_STAFF_JUMP_AE || Row.Id == PROJECTILE_GLINDER_JUMP_AE;
        for (s32 Level = 1; Level <= (bLevelled ? 3 : 1); Level++)
            for (const char* pFormat : {Row.pFlightEffect, Row.pImpactEffect, Row.pDetonationEffect})
            {
                if (!pFormat)
                    continue;
                char Name[64];
                if (bLevelled)
                    std::snprintf(Name, sizeof(Name), pFormat, Level);
                else
                    std::snprintf(Name, sizeof(Name), "%s", pFormat);
                const qstring Path = g_RscMgr.MakePath(qfs("%s.fxo", Name), "Effects");
                EXPECT_TRUE(g_FxMgr.FindDefinition(Name) || (!Path.IsEmpty() && g_FxMgr.LoadEffect(Name, Path.Get())))
                    << Row.pName << ": " << Name;
            }
    }
}

// Every effect the game fires under a fixed name is one the sample holds,
// looked up as the game does (the level's and the common "Effects", in any
// letter case): a name
// the sample lacks shows nothing and searches the folders at every fire.
TEST_F(program_sample_level_states, EveryEffectTheGameFiresByNameIsInTheSample)
{
    const char* const Names[] = {
        "HitStick",            // a staff's hit landing
        "HitGlinder",          // a sword's hit landing
        "Sparks",              // a hit on stone or metal, a struck lever, a minecart's wheels
        "DeathEffect",         // an enemy's death (the NPC records' default)
        "GlowCP_Travel",       // a courage point's glow on its way to the player
        "Footfall",            // a footstep's puff
        "FootfallHeavy",       // a heavy landing, a push block's fall
        "PushblockDust",       // a push block sliding
        "TreasureChestClosed", // a closed chest's glow
        "Wemble_Splash_Small", // entering water, by depth
        "Wemble_Splash_Medium",
        "Wemble_Splash_Large",
        "ExplosionMedium", // the catapult's shot bursting
        "GlowBasic",        // the glow round a health or stone pickup
        "silverPenny",      // the glow round a penny
        "Saveped_inactive", // an unused save pedestal's glow
        "StoneImpact",
        "FireBatImpact",
        "Wemble_LevelUp",
        "SparksContinuous",
        "Letter",
        "Torch",
    };
    for (const char* pName : Names)
    {
        const qstring Path = g_RscMgr.MakePath(qfs("%s.fxo", pName), "Effects");
        EXPECT_TRUE(g_FxMgr.FindDefinition(pName) || (!Path.IsEmpty() && g_FxMgr.LoadEffect(pName, Path.Get())))
            << pName;
    }
}

TEST_F(program_sample_level, ThePlankGivesWayOnlyUnderThePlayer)
{
    breakaway* Plank = Find<breakaway>("Plank", BREAKAWAY_TYPE);
    ASSERT_NE(Plank, nullptr);
    const vector3 Top(Plank->GetBBox().GetCenter().x, Plank->GetBBox().Max.y, Plank->GetBBox().GetCenter().z);
    wemble* Player = MakePlayer(Top + vector3(0.0f, 0.0f, 400.0f));
    ASSERT_NE(Player, nullptr);
    Step(10);
    EXPECT_FALSE(Plank->IsCollapsing()) << "standing beside it";

    Player->Move(Top + vector3(0.0f, 1.0f, 0.0f), TRUE);
    Step(3);
    ASSERT_TRUE(Plank->IsCollapsing()) << "the player's platform check told it";
    // A 0.5 s delay, then the 2.5 s fall animation (a drop to the floor, then
    // lying there); it is gone with one second left.
    for (s32 i = 0; i < 120 && !Plank->IsHidden(); i++)
        Step();
    EXPECT_TRUE(Plank->IsHidden());
    EXPECT_NEAR(Plank->GetElapsed(), 2.0f, 0.1f);
}

TEST_F(program_sample_level, ThePlayerLeavesHiddenPickupsAndVacuumsOnlyThoseThatAllowIt)
{
    pickup* Hidden = Find<pickup>("CoinA", PICKUP_TYPE);
    pickup* Plain = Find<pickup>("CoinB", PICKUP_TYPE);
    pickup* NoVacuum = Find<pickup>("CoinC", PICKUP_TYPE);
    ASSERT_TRUE(Hidden && Plain && NoVacuum);
    Hidden->SetHidden(TRUE);
    NoVacuum->SetFlags(static_cast<u16>(NoVacuum->GetFlags() & ~PICKUP_VACUUM));
    // About 110 from each coin: inside the vacuum range of 200, outside the reach of 63.
    wemble* Player = MakePlayer(vector3(Plain->GetPosition().x, 0.0f, Plain->GetPosition().z - 100.0f));
    ASSERT_NE(Player, nullptr);
    Step();
    EXPECT_FALSE(Hidden->GetFlags() & PICKUP_TRAVELLING) << "hidden";
    EXPECT_TRUE(Plain->GetFlags() & PICKUP_TRAVELLING);
    EXPECT_FALSE(NoVacuum->GetFlags() & PICKUP_TRAVELLING) << "no vacuum beyond 63";

    Player->Move(vector3(NoVacuum->GetPosition().x, 0.0f, NoVacuum->GetPosition().z - 30.0f), TRUE);
    Step();
    EXPECT_TRUE(NoVacuum->GetFlags() & PICKUP_TRAVELLING) << "within 63";
    EXPECT_FALSE(Hidden->GetFlags() & PICKUP_TRAVELLING);
}

TEST_F(program_sample_level, TheQuestItemHandOverReachesTheTriggersSlots)
{
    const guid G = g_ObjMgr.CreateObject(TRIGGER_TYPE_ID, 0);
    object* p = g_ObjMgr.LockObject(G);
    ASSERT_NE(p, nullptr);
    trigger* Slot = static_cast<trigger*>(p);
    Slot->SetUsesInven(TRUE);
    Slot->SetMaxItems(1);
    const wemble_objects& O = wembleobjects_Get();
    ASSERT_NE(O.Trigger_UseItem, nullptr);
    ASSERT_NE(O.Trigger_EjectItems, nullptr);
    const s32 Item = 60;
    const f32 Held = g_WembleInventory.GetItemCount(Item);

    O.Trigger_UseItem(Slot, -1);
    EXPECT_EQ(Slot->GetSlotItem(0), -1) << "-1 is ignored";
    O.Trigger_UseItem(Slot, Item);
    EXPECT_EQ(Slot->GetSlotItem(0), Item);
    O.Trigger_UseItem(Slot, Item + 1);
    EXPECT_EQ(Slot->GetSlotItem(0), Item) << "no free slot";
    O.Trigger_EjectItems(Slot);
    EXPECT_EQ(Slot->GetSlotItem(0), -1);
    EXPECT_EQ(g_WembleInventory.GetItemCount(Item), Held + 1.0f) << "given back to the inventory";

    // Other objects are left alone.
    Switch* Lever = Find<Switch>("GateLever", SWITCH_TYPE);
    O.Trigger_UseItem(Lever, Item);
    O.Trigger_EjectItems(Lever);
    EXPECT_EQ(g_WembleInventory.GetItemCount(Item), Held + 1.0f);
    g_WembleInventory.SetItemCount(Item, Held);
}

TEST_F(program_sample_level, TheJumpAttacksTakeTheLevelOfTheWeaponInUse)
{
    wemble* Player = MakePlayer(vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(Player, nullptr);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_STAFF_AE_JUMP + 1, 1.0f); // area jump level 2
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_GLINDER_JUMP + 2, 1.0f);  // sword jump level 3
    struct row
    {
        const char* pWeapon;
        s32 bStaff, bSword, Type;
        f32 Radius;
    } Rows[] = {{"staff", 1, 0, PROJECTILE_STAFF_JUMP_AE, 40.0f},
                {"sword", 0, 1, PROJECTILE_GLINDER_JUMP_AE, 60.0f},
                {"no weapon", 0, 0, PROJECTILE_STAFF_JUMP_AE, 0.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWeapon);
        Player->m_bUsingStaff = R.bStaff;
        Player->m_bUsingGlinder = R.bSword;
        const guid G = Projectile::Launch(R.Type, Player->GetGuid(), Player->GetPosition(), Player->GetPosition());
        object* p = g_ObjMgr.LockObject(G);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(static_cast<Projectile*>(p)->GetPainRadius(), R.Radius);
        g_ObjMgr.DestroyObject(G);
    }
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_STAFF_AE_JUMP + 1, 0.0f);
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_GLINDER_JUMP + 2, 0.0f);
    Player->m_bUsingStaff = Player->m_bUsingGlinder = 0;
}

TEST_F(program_sample_level, TheEelHolesOpenWhileOccupiedAndStayReservedAfterTheEelLeaves)
{
    s32 Slot = -1;
    object* p = g_ObjMgr.FindNextOfType(&Slot, EEL_COLONY_TYPE_ID);
    ASSERT_NE(p, nullptr) << "the sample level has an eel colony";
    eel_colony* Colony = static_cast<eel_colony*>(p);
    ASSERT_EQ(Colony->GetHoleCount(), 3);
    eel_hole* Hole = Find<eel_hole>("EelHoleA", EEL_HOLE_TYPE_ID);
    ASSERT_NE(Hole, nullptr);
    EXPECT_EQ(Hole->GetParentColony(), Colony->GetGuid());
    EXPECT_EQ(Colony->NearestHole(Hole->GetBBox().GetCenter(), nullptr), Hole->GetGuid());
    Step();
    ASSERT_TRUE(Hole->AnimDataAvailable()) << "the lid animation loaded";
    ASSERT_NE(Hole->GetAnimPlayer(), nullptr);
    EXPECT_EQ(Hole->GetAnimPlayer()->m_Frame, 0.0f);

    // An eel moves in: the lid opens to the middle of its 21 frames and holds there.
    const guid Eel = 0x00000EE100000001ull;
    Hole->SetOccupant(Eel);
    Step(20);
    const f32 Held = Hole->GetAnimPlayer()->m_Frame;
    EXPECT_NEAR(Held, 9.5f, 0.5f);
    Step(10);
    EXPECT_EQ(Hole->GetAnimPlayer()->m_Frame, Held);
    for (s32 i = 0; i < 10; i++)
        EXPECT_NE(Colony->PickFreeHole(), Hole->GetGuid()) << "an occupied hole is never picked";

    // It leaves: the lid runs on and rests closed; the hole stays reserved for 4 s.
    Hole->Vacate(Eel);
    Step(15);
    EXPECT_EQ(Hole->GetAnimPlayer()->m_Frame, 0.0f);
    Step(3 * 30 - 15);
    EXPECT_FALSE(Hole->IsFree()) << "3 s after";
    Step(31); // 120 steps of 1/30 s in floats fall a hair short of 4 s
    EXPECT_TRUE(Hole->IsFree()) << "4 s after";
}

// The stone a creature throws: its animation event names the projectile
// "Troll Stone", launched by name; the sample carries its model.
TEST_F(program_sample_level, ACreaturesTrollStoneFliesWithItsModelAndHurtsWhereItLands)
{
    object* Guard = Find<object>("SampleGoblinGuard", NPC_TYPE_ID);
    ASSERT_NE(Guard, nullptr);
    samplelevel_Pains().clear();
    s_SampleLevelWired = projectile_GetHooks();
    projectile_hooks Observed = s_SampleLevelWired;
    Observed.GeneratePain = samplelevel_ObservePain;
    projectile_SetHooks(&Observed);
    const vector3 From = Guard->GetPosition() + vector3(0.0f, 120.0f, 0.0f);
    const guid G = Projectile::LaunchByName("troll stone", Guard->GetGuid(), From,
                                            Guard->GetPosition() + vector3(300.0f, 0.0f, 0.0f));
    object* p = G ? g_ObjMgr.LockObject(G) : nullptr;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<Projectile*>(p)->GetProjectileType(), 1);
    EXPECT_NEAR(p->GetBBox().Max.y - p->GetBBox().Min.y, 24.0f, 0.5f) << "the stone's own model, not the 1 m default";
    for (s32 i = 0; i < 90 && g_ObjMgr.LockObject(G); i++)
        Step();
    EXPECT_EQ(g_ObjMgr.LockObject(G), nullptr) << "it burst";
    ASSERT_FALSE(samplelevel_Pains().empty());
    EXPECT_EQ(samplelevel_Pains()[0], std::make_pair(Guard->GetGuid(), 1)) << "the guard's stone hurts as type 1";
    projectile_SetHooks(&s_SampleLevelWired);

    // A wave a creature sends runs along the heading of its animation.
    CharacterObject* Body = static_cast<CharacterObject*>(Guard);
    ASSERT_NE(Body->GetAnimPlayer(), nullptr);
    Body->GetAnimPlayer()->m_Yaw = 1.0f;
    const guid W = Projectile::Launch(PROJECTILE_VERTICAL_WAVE, Guard->GetGuid(), From, From);
    ASSERT_NE(g_ObjMgr.LockObject(W), nullptr);
    EXPECT_FLOAT_EQ(g_ObjMgr.LockObject(W)->GetRotation().Yaw, 1.0f);
}

// Scripts, switches and the tests find the sample's objects by name: no two
// may share one (the default names "NONAME" and the type's own name aside).
TEST_F(program_sample_level, EveryNamedObjectOfTheSampleHasItsOwnName)
{
    std::map<std::string, s32> Names;
    for (s32 Slot = 0; Slot < 65536; Slot++)
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        const char* pType = p ? g_ObjMgr.GetTypeName(p->GetType()) : nullptr;
        if (p && p->GetName() && p->GetName()[0] && std::string(p->GetName()) != "NONAME" &&
            !(pType && std::string(p->GetName()) == pType))
            Names[p->GetName()]++;
    }
    EXPECT_GT(Names.size(), 20u);
    for (const auto& [Name, Count] : Names)
        EXPECT_EQ(Count, 1) << Name;
}
} // namespace
