// The NPC object: creature definitions, abilities, animation lookups through
// its movement controller, flags, switches and cinema control.
#include "Support/NPC/AI/npc_scene.h"

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/GoalList.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"

#include <cstring>

namespace
{
// Each test builds its own scene, makes one or more NPCs in it and checks how creature tables,
// abilities, animation records, flags and resets shape them. The table text is put into the scene
// first, because SetCreatureType applies the matching rows to the NPC and its controllers.
// Animation records are shared between NPCs of one creature type, so a change made through one is
// visible in the other. Tests that need several NPCs count up from this guid so that each has its
// own.
constexpr guid NPCTEST_GUID = 0x0000100200000001ull;
}

TEST(NPCObject, ConstructionDefaults)
{
    npc_scene Scene;
    NPCObject* p = Scene.MakeNPC(NPCTEST_GUID);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetControlFlags(), 0x100DA37Fu);
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_ASLEEP);
    EXPECT_EQ(p->GetSleepTimer(), 4.1f);
    EXPECT_EQ(p->GetStatusFlags(), 0xFu);
    EXPECT_EQ(p->GetTeam(), 2);
    EXPECT_EQ(p->GetHealth(), 10.0f);
    EXPECT_EQ(p->GetCouragePoints(), 3);
    EXPECT_STREQ(p->GetDeathFx().Get(), "DeathEffect");
    EXPECT_STREQ(p->GetDeathAudio().Get(), "EnemyDeathFade");
    EXPECT_TRUE(p->IsSaved());
    EXPECT_FALSE(p->DoesCameraCollision());
    EXPECT_EQ(p->GetLocalBBox().Max.y, 100.0f);
    ASSERT_NE(p->GetStateController(), nullptr);
    ASSERT_NE(p->GetPhysController(), nullptr);
    ASSERT_NE(p->GetSenseController(), nullptr);
    // The NPC and its movement controller hand out the same animation player, so a change through
    // either one reaches both.
    EXPECT_EQ(p->GetAnimPlayer(), p->GetPhysController()->GetAnimPlayer());
}

TEST(NPCObject, CreatureLoadsItsListsAndAbilities)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    NPCObject* p = Scene.MakeNPC(NPCTEST_GUID);
    ASSERT_TRUE(p->SetCreatureType(GetCreatureTypeIndex("Goblin Guard")));
    EXPECT_EQ(p->GetMaxHealth(), 25.0f);
    EXPECT_EQ(p->GetCouragePoints(), 7);
    EXPECT_EQ(p->GetPersonalSpace(), 40.0f);
    EXPECT_STREQ(p->GetAnimListName().Get(), "GoblinGuard");
    EXPECT_EQ(p->GetStateController()->GetHitsTillAngry(), 3);
    EXPECT_EQ(p->GetStateController()->GetStateCount(), 2);
    EXPECT_EQ(p->GetStateController()->GetDesiredState(), STATE_IDLE);
    EXPECT_EQ(p->GetTeam(), 2);                         // "Defaults" without a Team field
    EXPECT_EQ(p->GetMaxHealth(), 25.0f);                // the creature row comes after its state list
    EXPECT_STREQ(p->GetPhysController()->GetIdleAnimName().Get(), "GG_Idle");
    EXPECT_TRUE(p->GetPhysController()->m_Flags & PHYS_FLAG_HAS_ANIM_LIST);
    struct row
    {
        s32 Index;
        bool bSet;
    };
    // Ability 13 is expected off here because no shield is held yet; the steps after the loop
    // switch it on and off again.
    const row Rows[] = {{0, true},  {1, false}, {2, true},  {3, true},  {4, false}, {5, false}, {10, true},
                        {11, true}, {13, false}, {15, true}, {16, true}, {26, true}, {34, true}, {31, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Index);
        // HasAbility is compared with zero first, so that any non-zero result matches a bool of
        // true.
        EXPECT_EQ(p->HasAbility(R.Index) != 0, R.bSet);
    }
    // The shield block needs a shield; dropping it loses the ability again.
    p->SetProp(NPC_PROP_SHIELD, "GoblinShield");
    // Abilities are worked out from the held props when SetupAbilities runs, so it is called after
    // each change of the shield name.
    p->SetupAbilities();
    EXPECT_TRUE(p->HasAbility(13));
    p->GetHeldProps()->ShieldName.Clear();
    p->SetupAbilities();
    EXPECT_FALSE(p->HasAbility(13));
    // Refused: the same type again, the player's type, a section marker.
    EXPECT_FALSE(p->SetCreatureType(GetCreatureTypeIndex("Goblin Guard")));
    EXPECT_FALSE(p->SetCreatureType(1));
    EXPECT_FALSE(p->SetCreatureType(16));
    EXPECT_EQ(p->m_LipSyncAnim, "GG_Lip");
}

TEST(NPCObject, AnimationLookupsBySubstituteAndName)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    NPCObject* a = Scene.MakeNPC(NPCTEST_GUID);
    NPCObject* b = Scene.MakeNPC(NPCTEST_GUID + 1);
    ASSERT_TRUE(a->SetCreatureType(27));
    ASSERT_TRUE(b->SetCreatureType(27));
    EXPECT_EQ(NPCAnimRegistry::GetSetCount(), 1); // the list is read once per creature type
    PhysController* pa = a->GetPhysController();
    struct row
    {
        s32 Type;
        s32 bFallback;
        const char* pName;
    };
    // With the fallback on, a type without a record of its own tries its substitutes in order.
    // EVADE_BACK ends at GG_EvadeR, while the same type with the fallback off finds nothing. A
    // null name in a row means that the lookup must fail.
    const row Rows[] = {
        {NPCANIM_EVADE_BACK, 1, "GG_EvadeR"}, // substitutes: EVADE_LEFT, EVADE_RIGHT
        {NPCANIM_EVADE_BACK, 0, nullptr},
        {NPCANIM_JUMP, 1, nullptr},           // no substitutes
        {NPCANIM_JOG, 1, "GG_Run"},           // RUN before WALK
        {NPCANIM_COMBAT_IDLE, 1, "GG_Idle"},  // IDLE through the idle name
        {NPCANIM_IDLEANIM, 1, "GG_Idle"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(npcanim_GetTypeName(R.Type));
        NPCAnimInfo* pInfo = pa->GetAnimInfoFromType(R.Type, R.bFallback, 0);
        if (!R.pName)
            EXPECT_EQ(pInfo, nullptr);
        else
        {
            // This has to be a fatal check, since the next line reads through the pointer.
            ASSERT_NE(pInfo, nullptr);
            EXPECT_STREQ(pInfo->m_Name, R.pName);
        }
    }
    // The two placeholder names and a null pointer all give a null record, so callers may pass a
    // name on without testing it first.
    EXPECT_EQ(pa->GetAnimInfoFromName("NONE"), nullptr);
    EXPECT_EQ(pa->GetAnimInfoFromName("*"), nullptr);
    EXPECT_EQ(pa->GetAnimInfoFromName(nullptr), nullptr);
    ASSERT_NE(pa->GetAnimInfoFromName("GG_Walk"), nullptr);
    // IDLE follows the idle name in any mode and whatever that record's type.
    pa->SetIdleAnim("GG_Attack");
    EXPECT_STREQ(pa->GetAnimInfoFromType(NPCANIM_IDLE, 0, 5)->m_Name, "GG_Attack");
    // Records are shared: a change through one NPC shows in the other.
    pa->SetAnimForType("GG_Run", NPCANIM_WALK);
    // Giving GG_Run the WALK type also takes that type away from GG_Walk, which drops to SPECIAL,
    // so the lookup by type finds GG_Run. The std::string makes this a comparison of text and not
    // of pointers.
    EXPECT_EQ(b->GetPhysController()->GetAnimInfoFromType(NPCANIM_WALK, 0, 0)->m_Name, std::string("GG_Run"));
    EXPECT_EQ(b->GetPhysController()->GetAnimInfoFromName("GG_Walk")->m_AnimType, NPCANIM_SPECIAL);
    EXPECT_EQ(PhysController::GetAnimTypeIndex("EVADE_BACK"), NPCANIM_EVADE_BACK);
    // Type names are matched with their case, and a name that is not found gives index 0.
    EXPECT_EQ(PhysController::GetAnimTypeIndex("evade_back"), 0);
}

TEST(NPCObject, CreatureTableRows)
{
    npc_scene Scene;
    npcdata_creature First;
    First.Name = "Goblin Guard";
    First.StateList = "None1";
    First.AnimList = "NONE";
    First.MaxHitPoints = 11.0f;
    npcdata_creature Second = First;
    Second.MaxHitPoints = 22.0f;
    Second.Scale = 1.5f;
    npcdata_creature Other = First;
    Other.Name = "goblin guard"; // differs only in case: never applied
    Other.MaxHitPoints = 99.0f;
    // This table is named in lower case and is still read, as the 22 hit points below show: table
    // names ignore case, creature names do not. Other comes last on purpose, so that its 99 is the
    // latest value when the next creature table starts.
    npcdata_table Lower = npcdata_CreatureTable({Second, Other});
    Lower.Name = "creaturelist";
    // A table without DefaultCP and the floats: the first row's floats start at the defaults.
    npcdata_table Short;
    Short.Name = "CreatureList";
    Short.Fields = {"CreatureName:s", "StateList:s", "AnimList:s", "ThrownGeom:s"};
    Short.Rows = {{"Chicken", "None2", "NONE", std::string(80, 't')}};
    // The order matters. Goblin Guard takes 11 and then 22, "goblin guard" matches nobody but
    // leaves 99 behind, the "Skip" table is passed over, and Chicken in the last table has no hit
    // point column and so inherits the 99.
    Scene.PutTables("AI/CreatureList.Info", {npcdata_CreatureTable({First}), Lower, {"Skip", {"A:d"}, {{"1"}}}, Short});
    NPCObject* p = Scene.MakeNPC(NPCTEST_GUID);
    ASSERT_TRUE(p->SetCreatureType(27));
    EXPECT_EQ(p->GetMaxHealth(), 22.0f); // the later equal row wins
    EXPECT_EQ(p->GetScale(), 1.5f);
    EXPECT_EQ(p->GetAnimPlayer()->m_Scale, 1.5f);
    EXPECT_FALSE(p->GetPhysController()->m_Flags & PHYS_FLAG_HAS_ANIM_LIST); // "NONE" loads nothing

    NPCObject* c = Scene.MakeNPC(NPCTEST_GUID + 1);
    ASSERT_TRUE(c->SetCreatureType(GetCreatureTypeIndex("Chicken")));
    EXPECT_EQ(c->GetCouragePoints(), 0);       // no DefaultCP column: 0 from the table's start
    EXPECT_EQ(c->GetMaxHealth(), 99.0f);       // floats keep what the row before set
    // The thrown geometry is a real name here, which is enough to create the held-prop record that
    // the next check reads.
    ASSERT_NE(c->GetHeldProps(), nullptr);
    EXPECT_EQ(c->GetHeldProps()->ThrownGeom.GetLength(), 63); // cut to 63 characters
    EXPECT_EQ(c->GetPhysController()->m_MoveType, 0);
    EXPECT_EQ(p->GetHeldProps(), nullptr); // "NONE" makes no held-prop record

    // A creature without a row keeps the constructor's defaults.
    NPCObject* d = Scene.MakeNPC(NPCTEST_GUID + 2);
    // Having no row is not a failure: the type is still accepted, and the move type still follows
    // from the creature.
    ASSERT_TRUE(d->SetCreatureType(GetCreatureTypeIndex("Bat")));
    EXPECT_EQ(d->GetMaxHealth(), 10.0f);
    EXPECT_EQ(d->GetCouragePoints(), 3);
    EXPECT_EQ(d->GetPhysController()->m_MoveType, 1); // bats fly
}

TEST(NPCObject, SwitchesAndCinemaControl)
{
    npc_scene Scene;
    NPCObject* p = Scene.MakeNPC(NPCTEST_GUID);
    const u32 Before = p->GetControlFlags();
    p->SetRunAI(FALSE);
    // The mask 0x3E covers bits 1 to 5, and switching the AI off clears just these. From the
    // constructor's 0x100DA37F this leaves 0x100DA341.
    EXPECT_EQ(p->GetControlFlags(), Before & ~0x3Eu);
    p->SetRunAI(TRUE);
    // Switching on sets the same five bits again but also wakes the NPC, so the flags do not
    // return to their starting value.
    EXPECT_EQ(p->GetControlFlags(), (Before | 0x3Eu) & ~NPC_CF_ASLEEP);
    EXPECT_EQ(p->GetSleepTimer(), 0.0f);

    // A conversation (flag 0) never touches NotInCinema; cinemas nest.
    EXPECT_EQ(p->CinemaControlBegin(0, 0), 1);
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_NOT_IN_CINEMA);
    EXPECT_EQ(p->CinemaControlBegin(0, 1), 2);
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_NOT_IN_CINEMA);
    p->CinemaControlEnd(1);
    EXPECT_EQ(p->GetCinemaControlDepth(), 1);
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_NOT_IN_CINEMA);
    p->CinemaControlEnd(0);
    p->CinemaControlEnd(0);
    // The depth was already 0 before the last two end calls, so surplus ends must not push it
    // below zero.
    p->CinemaControlEnd(0);
    EXPECT_EQ(p->GetCinemaControlDepth(), 0);
    // A mode-1 take-over suspends the state controller until it ends.
    p->CinemaControlBegin(1, 1);
    EXPECT_TRUE(p->GetStateController()->GetFlags() & SC_FLAG_SUSPENDED);
    p->CinemaControlEnd(1);
    EXPECT_FALSE(p->GetStateController()->GetFlags() & SC_FLAG_SUSPENDED);

    p->SetMoveTarget(vector3(1, 2, 3));
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_MOVE_PENDING);
    p->SetTeam(0);
    p->SetTargetGuid(77);
    EXPECT_EQ(p->GetTargetGuid(), 77u);
    p->SetTeam(0);
    // The team was already 0, yet setting it again drops the target: SetTeam clears the target
    // guid even when the team does not change.
    EXPECT_EQ(p->GetTargetGuid(), 0u);
}

TEST(NPCObject, CreatureTypeTestsAndShadows)
{
    npc_scene Scene;
    Scene.Put("AI/CreatureList.Info", "");
    struct row
    {
        s32 Type;
        bool bBoss, bKnockable, bCollisionMoves, bShadow;
    };
    // The four columns vary independently: type 85 cannot be knocked but uses collision moves, and
    // type 33 is the reverse. One property therefore cannot be derived from another.
    const row Rows[] = {
        {27, false, true, true, true},   {54, true, true, true, true},   {56, false, false, false, false},
        {20, false, true, true, false},  {36, false, true, false, false}, {72, false, true, false, false},
        {85, false, false, true, true},  {33, false, true, false, true},
    };
    guid g = NPCTEST_GUID;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.Type);
        NPCObject* p = Scene.MakeNPC(g++);
        ASSERT_TRUE(p->SetCreatureType(R.Type));
        // The shadow flag is checked in the state it has after PostLoad, so this call comes before
        // the checks.
        p->PostLoad();
        EXPECT_EQ(p->IsBoss() != 0, R.bBoss);
        EXPECT_EQ(p->IsKnockable() != 0, R.bKnockable);
        EXPECT_EQ(p->UsesCollisionMoves() != 0, R.bCollisionMoves);
        EXPECT_EQ((p->GetControlFlags() & NPC_CF_DO_SHADOW) != 0, R.bShadow);
    }
}

TEST(NPCObject, ResetEngagementAndActivation)
{
    npc_scene Scene;
    Scene.PutGoblinGuard();
    NPCObject* p = Scene.MakeNPC(NPCTEST_GUID);
    ASSERT_TRUE(p->SetCreatureType(27));
    // TRUE makes this place the one a reset returns to, while the FALSE move below only changes
    // the current position. After OnReset, x is therefore 10 and not 500.
    p->Move(vector3(10, 0, 10), TRUE);
    p->Move(vector3(500, 0, 500), FALSE);
    // The lambda is called on the spot to build the query as a single argument. It takes the hit
    // points to 0, so the reset has to bring them back to the maximum.
    p->SetProperty("Current Hit Points", [] {
        prop_query Q;
        Q.SetFloat(0.0f);
        return Q;
    }());
    p->SetTeam(5);
    p->GetStateController()->SetStateByName("Attack");
    p->OnReset();
    EXPECT_EQ(p->GetPosition().x, 10.0f);
    EXPECT_EQ(p->GetTeam(), 2);
    EXPECT_EQ(p->GetHealth(), p->GetMaxHealth());
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_REMOVED);
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_DEATH_FX_PENDING);
    // A reset leaves no current state and only names IDLE as the desired one, so code that runs
    // right after it must expect a null current state.
    EXPECT_EQ(p->GetStateController()->GetCurrentState(), nullptr);
    EXPECT_EQ(p->GetStateController()->GetDesiredState(), STATE_IDLE);

    // Engaged while the player is the target and the current state is aware.
    p->SetTargetGuid(PLAYER_GUID);
    p->GetStateController()->SetStateByName("Attack");
    EXPECT_TRUE(p->IsEngagedWithPlayer());
    p->GetStateController()->SetStateByName("Idle"); // not aware
    p->SetTargetGuid(0);
    EXPECT_FALSE(p->IsEngagedWithPlayer());
    p->SetProperty("LevelReset", prop_query());
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_ENGAGED_WITH_PLAYER);
    p->GetStateController()->SetTriggeredConversation("Chat");
    // A triggered conversation takes the place of the state's own name in GetStateName.
    EXPECT_STREQ(p->GetStateName(), "Chat");
    p->EnableStateController(FALSE);
    EXPECT_STREQ(p->GetStateName(), "");
}

TEST(NPCObject, FacingAndAngles)
{
    npc_scene Scene;
    NPCObject* p = Scene.MakeNPC(NPCTEST_GUID);
    // The expected angles below assume that the NPC stands at the origin.
    p->GetAnimPlayer()->SetPosition(vector3(0, 0, 0));
    p->SetYaw(1.5707964f);
    const vector3 F = p->GetFacingDirection();
    EXPECT_NEAR(F.x, 1.0f, 1e-6f);
    EXPECT_NEAR(F.y, 0.0f, 1e-6f);
    EXPECT_NEAR(F.z, 0.0f, 1e-6f);
    EXPECT_NEAR(p->GetYaw(), 1.5707964f, 1e-7f);
    // Yaw 0 points along +Z and grows towards +X, as in atan2(x, z). For (0, 0, -5) that gives pi,
    // and for (-5, 0, 0) it gives minus pi/2, so results are signed.
    EXPECT_NEAR(p->GetAngleTo(vector3(0, 0, -5)), 3.1415927f, 1e-6f);
    EXPECT_NEAR(p->GetAngleTo(vector3(-5, 0, 0)), -1.5707964f, 1e-6f);
}

TEST(NPCObject, CreatureTableFirstRowStartsAtTheDefaults)
{
    // A first table without the float columns: the row's floats are the NPC's defaults.
    npcdata_table T;
    T.Name = "CreatureList";
    T.Fields = {"CreatureName:s", "HitsTillAngry:d"};
    T.Rows = {{"Wolf", "2"}, {"Wolf", "4"}};
    text_in In;
    ASSERT_TRUE(npcscene_Open(In, npcdata_TextFile({T})));
    std::vector<creature_def> Rows;
    // The reader calls back once for each matching row, in table order, and returns how many there
    // were. The lambda captures nothing and gets the vector through the user pointer; push_back
    // copies the row, so it stays valid after the call.
    EXPECT_EQ(creature_ReadTable(
                  In, "Wolf", [](const creature_def& R, void* p) { static_cast<std::vector<creature_def>*>(p)->push_back(R); },
                  &Rows, "test"),
              2);
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[0].MaxHitPoints, 10.0f);
    EXPECT_EQ(Rows[0].Scale, 1.0f);
    EXPECT_EQ(Rows[0].SkidFactor, 1.0f);
    // Text fields do not start from the NPC's own values as the floats do: a new NPC has
    // "DeathEffect" here, but the row has "NONE".
    EXPECT_STREQ(Rows[0].DeathFx, "NONE");
    EXPECT_STREQ(Rows[0].StateList, "");
    // Both Wolf rows are reported, 2 and then 4, and not merged. A caller that applies them in
    // turn ends with the later one.
    EXPECT_EQ(Rows[1].HitsTillAngry, 4);
}
