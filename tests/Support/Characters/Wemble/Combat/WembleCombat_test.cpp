// The player's lock-on and attacks in the synthetic level: the sorted target
// list and its filters, lock rules (nearest visible, release, a wall breaking
// the lock), the chain at each swing level, the charge, the stone's aim, the
// strike from the air with its fall damage, knock-back's cap, the attack
// notice and the pain events that reach the characters.
#include "../Motion/wemble_harness.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/Characters/Wemble/WembleObjects.h"

#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A non-player character that records what reaches it.
class wcomb_npc : public CharacterObject
{
public:
    f32 HitPoints = 100.0f;
    s32 Pains = 0;
    f32 LastDamage = 0.0f;
    f32 LastRadius = 0.0f;
    std::vector<obj_message> Messages;
    char_anim_player Player;

    wcomb_npc()
    {
        m_LocalBBox.Min = vector3(-30.0f, 0.0f, -30.0f);
        m_LocalBBox.Max = vector3(30.0f, 120.0f, 30.0f);
        m_Team = 2;
    }
    qbool IsAlive(qbool) override { return HitPoints > 0.0f ? TRUE : FALSE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return &Player; }
    qbool OnPain(guid, const vector3*, f32 Radius, f32, f32 Damage, s32, s32, s32) override
    {
        if (HitPoints <= 0.0f)
            return FALSE;
        Pains++;
        LastDamage = Damage;
        LastRadius = Radius;
        HitPoints -= Damage;
        return TRUE;
    }
    s32 OnMessage(obj_message* pMessage) override
    {
        Messages.push_back(*pMessage);
        return 1;
    }
};

OBJECT_DESC(s_WCombPlayerDesc, WEMBLE_TYPE, "Wemble", wemble, WEMBLE_ATTR, TRUE);
OBJECT_DESC(s_WCombGeomDesc, WHARN_GEOM_TYPE, "RigidInstance", wharn_geom, CAMHARNESS_GEOM_ATTR, FALSE);
OBJECT_DESC(s_WCombMeshDesc, CMSCENE_TYPE, "WCombMesh", cmscene_geom, CMSCENE_ATTR | 0x1, FALSE);
OBJECT_DESC(s_WCombNpcDesc, NPC_TYPE_ID, "NPC", wcomb_npc, 0x10, TRUE);

// What the fakes of the objects around the player saw.
struct wcomb_record
{
    std::vector<std::string> Effects;
    std::vector<guid> StoppedEffects;
    s32 Projectiles = 0;
    s32 ProjectileType = -1;
    vector3 ProjectileFrom = vector3(0, 0, 0);
    vector3 ProjectileTo = vector3(0, 0, 0);
};

namespace
{
wcomb_record* s_pWCombRecord = nullptr;

const wemble_objects s_WCombObjects = [] {
    wemble_objects O = {};
    O.StartAttachedEffect = [](const char* pName, guid) -> guid {
        s_pWCombRecord->Effects.push_back(pName);
        return PLAYER_GUID; // any live object stands for the effect
    };
    O.StopEffect = [](guid g) { s_pWCombRecord->StoppedEffects.push_back(g); };
    O.LaunchProjectile = [](s32 Type, guid, const vector3& From, const vector3& To) {
        s_pWCombRecord->Projectiles++;
        s_pWCombRecord->ProjectileType = Type;
        s_pWCombRecord->ProjectileFrom = From;
        s_pWCombRecord->ProjectileTo = To;
    };
    return O;
}();
} // namespace

static const vector3 WCOMB_START(300.0f, 60.0f, 300.0f);

class wemble_combat : public ::testing::Test
{
public:
    wemble_harness H;
    wcomb_record Rec;
    bool bAttack = false, bTarget = false;

    wemble_combat()
    {
        s_pWCombRecord = &Rec;
        wembleobjects_Set(&s_WCombObjects);
        // The player's animation events go to the event manager (no pain table:
        // every key it looks up is a missing one, listed once).
        g_EventMgr.Kill();
        g_EventMgr.Init();
        character_SetAnimEventHook([](char_anim_player* pPlayer, guid Owner, const vector3& Position,
                                      const vector3& Target) {
            g_EventMgr.HandleAllEvents(pPlayer, Owner, Position, Target);
        });
    }
    ~wemble_combat() override
    {
        character_SetAnimEventHook(nullptr);
        g_EventMgr.Kill();
        wembleobjects_Set(nullptr);
        s_pWCombRecord = nullptr;
    }

    wemble* Start(const vector3& At = WCOMB_START, f32 Yaw = 0.0f)
    {
        wemble* p = H.Spawn(At, Yaw);
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90)) << wemble::GetStateName(p->m_CurrentState);
        H.Step();
        return p;
    }
    // Sword or staff in the hands, with a swing level.
    void Arm(bool bSword, s32 Level)
    {
        wemble* p = H.p;
        g_WembleInventory.SetItemCount(bSword ? 51 : 53, 1.0f);
        const s32 First = bSword ? 38 : 29;
        for (s32 i = 0; i < 3; i++)
            g_WembleInventory.SetItemCount(First + i, i < Level ? 1.0f : 0.0f);
        p->m_bUsingGlinder = p->m_bGlinderInHand = bSword ? 1 : 0;
        p->m_bUsingStaff = p->m_bStaffInHand = bSword ? 0 : 1;
        p->m_bUsingStone = p->m_bStoneInHand = 0;
    }
    wcomb_npc* Npc(const vector3& At, s32 Team = 2)
    {
        wcomb_npc* n = static_cast<wcomb_npc*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(NPC_TYPE_ID, 0)));
        n->Move(At, TRUE);
        n->SetTeam(Team);
        return n;
    }
    // One step with the attack and target buttons as set.
    void Step(s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
        {
            HoldButton(g_ControlMap.GetInput(5), bAttack);
            HoldButton(g_ControlMap.GetInput(16), bTarget);
            H.Step();
        }
    }
    void Tap(bool wemble_combat::*pButton)
    {
        this->*pButton = true;
        Step();
        this->*pButton = false;
    }
    std::string Anim()
    {
        anim_group* g = H.p->m_AnimPlayer.GetAnimGroup();
        const anim_info* i = g ? g->GetAnim(H.p->GetCurrentAnim()) : nullptr;
        return i ? i->Name : "";
    }

private:
    void HoldButton(s32 Id, bool bDown)
    {
        const bool bWas = H.Dev.Held.count(Id) != 0;
        if (bDown && !bWas)
            H.Dev.Press(Id);
        else if (!bDown && bWas)
            H.Dev.Release(Id);
    }
};

//------------------------------------------------------------------ the target list

TEST_F(wemble_combat, TargetListKeepsValidCharactersNearestFirst)
{
    wemble* p = Start();
    const vector3 P = p->GetPosition();
    struct row
    {
        vector3 Offset;
        s32 Team;
        f32 HitPoints;
        s32 Creature;
        bool bListed;
        const char* pWhy;
    } Rows[] = {
        {{0, 0, 400}, 2, 100, 0, true, "ahead at 400"},
        {{300, 0, 0}, 2, 100, 0, true, "right at 300"},
        {{0, 0, -300}, 2, 100, 0, true, "behind at 300, same distance as the one on the right"},
        {{0, 0, 1001}, 2, 100, 0, false, "beyond 1000"},
        {{0, 0, 999}, 2, 100, 0, true, "just inside 1000"},
        {{100, 300, 0}, 2, 100, 0, false, "above 60 degrees"},
        {{-200, 0, 0}, 1, 100, 0, false, "the player's team"},
        {{-250, 0, 0}, 0, 100, 0, false, "no team"},
        {{-300, 0, 50}, 2, 0, 0, false, "dead"},
        {{-320, 0, 80}, 2, 100, 55, false, "a creature that cannot be knocked"},
    };
    std::vector<guid> Guids;
    for (const row& R : Rows)
    {
        wcomb_npc* n = Npc(P + R.Offset, R.Team);
        n->HitPoints = R.HitPoints;
        n->m_CreatureType = R.Creature;
        Guids.push_back(n->GetGuid());
    }
    p->FindTargets();
    ASSERT_EQ(p->m_NumTargets, 4);
    // Sorted by distance; the equal pair keeps the type loop's order.
    std::vector<guid> Loop;
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* o = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            if (o->GetGuid() == Guids[1] || o->GetGuid() == Guids[2])
                Loop.push_back(o->GetGuid());
    g_ObjMgr.EndTypeLoop(Depth);
    ASSERT_EQ(Loop.size(), 2u);
    EXPECT_EQ(p->m_TargetGuids[0], Loop[0]);
    EXPECT_EQ(p->m_TargetGuids[1], Loop[1]);
    EXPECT_EQ(p->m_TargetGuids[2], Guids[0]);
    EXPECT_EQ(p->m_TargetGuids[3], Guids[4]);
    EXPECT_EQ(p->m_TargetGuids[4], 0u);
    for (size_t i = 0; i < std::size(Rows); i++)
    {
        object* o = g_ObjMgr.LockObject(Guids[i]);
        EXPECT_EQ(p->IsValidTarget(o) != 0, Rows[i].bListed) << Rows[i].pWhy;
    }
}

TEST_F(wemble_combat, TargetListHoldsAtMost64)
{
    wemble* p = Start();
    for (s32 i = 0; i < 70; i++)
        Npc(p->GetPosition() + vector3(static_cast<f32>(i % 10) * 60.0f - 270.0f, 0.0f,
                                       static_cast<f32>(i / 10) * 60.0f + 100.0f));
    p->FindTargets();
    EXPECT_EQ(p->m_NumTargets, 64);
}

//------------------------------------------------------------------ lock rules

TEST_F(wemble_combat, LockTakesNearestVisibleAndSecondPressReleases)
{
    wemble* p = Start();
    Arm(true, 1);
    const vector3 P = p->GetPosition();
    // The nearest stands behind a wall; the next one is in the open.
    wcomb_npc* Hidden = Npc(P + vector3(0, 0, 300));
    wcomb_npc* Open = Npc(P + vector3(400, 0, 0));
    H.Quad(P + vector3(-100, 0, 150), P + vector3(100, 0, 150), P + vector3(100, 300, 150), P + vector3(-100, 300, 150));
    Tap(&wemble_combat::bTarget);
    ASSERT_EQ(p->m_bTargeting, 1);
    EXPECT_EQ(p->GetCurrentTargetGuid(), Open->GetGuid());
    EXPECT_NE(p->GetCurrentTargetGuid(), Hidden->GetGuid());
    Step(3);
    EXPECT_EQ(p->m_CurrentState, STATE_TARG_IDLE);
    // A second press releases, and the same press does not lock again.
    const size_t Before = H.Sounds.size();
    Tap(&wemble_combat::bTarget);
    EXPECT_EQ(p->m_bTargeting, 0);
    EXPECT_EQ(p->m_TargetIndex, -1);
    Step(3);
    EXPECT_EQ(p->m_bTargeting, 0);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
    EXPECT_GT(H.Sounds.size(), Before) << "TargetSwitch plays";
    // The next press locks again.
    Tap(&wemble_combat::bTarget);
    EXPECT_EQ(p->m_bTargeting, 1);
}

TEST_F(wemble_combat, LockPressWithoutWeaponReadiesTheLastOne)
{
    struct row
    {
        s32 LastWeapon;
        s32 wemble::*pUsing;
    } Rows[] = {
        {0, &wemble::m_bUsingGlinder},
        {-1, &wemble::m_bUsingStaff}, // no "had stones" item: the staff
        {1, &wemble::m_bUsingStaff},
    };
    wemble* p = Start();
    g_WembleInventory.SetItemCount(51, 1.0f);
    g_WembleInventory.SetItemCount(53, 1.0f);
    for (const row& R : Rows)
    {
        p->m_bUsingGlinder = p->m_bGlinderInHand = p->m_bUsingStaff = p->m_bStaffInHand = 0;
        p->m_LastWeapon = R.LastWeapon;
        Tap(&wemble_combat::bTarget);
        EXPECT_EQ(p->m_bTargeting, 0) << "nothing to lock on to";
        Step(20);
        EXPECT_EQ(p->*R.pUsing, 1) << R.LastWeapon;
    }
}

TEST_F(wemble_combat, LockPressWhileAWeaponIsDrawnKeepsIt)
{
    // The staff was in hand last; the sword button starts drawing the sword,
    // and a lock press on the next step (hands still empty) leaves it coming.
    wemble* p = Start();
    g_WembleInventory.SetItemCount(51, 1.0f);
    g_WembleInventory.SetItemCount(53, 1.0f);
    p->m_LastWeapon = 1;
    const s32 Sword = g_ControlMap.GetInput(31);
    H.Dev.Press(Sword);
    H.Step();
    H.Dev.Release(Sword);
    ASSERT_EQ(p->IsArmed(), 0) << "the sword is on its way";
    Tap(&wemble_combat::bTarget);
    Step(20);
    EXPECT_EQ(p->m_bUsingGlinder, 1);
    EXPECT_EQ(p->m_bUsingStaff, 0);
}

TEST_F(wemble_combat, AWallBreaksTheLockOverTime)
{
    wemble* p = Start();
    Arm(true, 1);
    const vector3 P = p->GetPosition();
    Npc(P + vector3(0, 0, 400));
    Tap(&wemble_combat::bTarget);
    ASSERT_EQ(p->m_bTargeting, 1);
    Step(30);
    EXPECT_EQ(p->m_bTargeting, 1) << "held while the view is clear";
    H.Quad(P + vector3(-100, 0, 200), P + vector3(100, 0, 200), P + vector3(100, 300, 200), P + vector3(-100, 300, 200));
    s32 Steps = 0;
    while (p->m_bTargeting && Steps < 600)
        Step(), Steps++;
    EXPECT_EQ(p->m_bTargeting, 0);
    EXPECT_GT(Steps, 0);
}

TEST_F(wemble_combat, LockEndsWhenTheTargetDiesOrLeaves)
{
    wemble* p = Start();
    Arm(true, 1);
    wcomb_npc* n = Npc(p->GetPosition() + vector3(0, 0, 400));
    Tap(&wemble_combat::bTarget);
    ASSERT_EQ(p->m_bTargeting, 1);
    n->HitPoints = 0.0f;
    Step();
    EXPECT_EQ(p->m_bTargeting, 0);
    n->HitPoints = 100.0f;
    Tap(&wemble_combat::bTarget);
    ASSERT_EQ(p->m_bTargeting, 1);
    n->Move(p->GetPosition() + vector3(0, 0, 1200), FALSE);
    Step();
    EXPECT_EQ(p->m_bTargeting, 0);
}

//------------------------------------------------------------------ the chain

namespace
{
struct wcomb_trace
{
    std::vector<std::string> Anims;
    std::vector<f32> Frames;
};
wcomb_trace* s_pWCombTrace = nullptr;
void wcomb_TraceHook(wemble* p)
{
    anim_group* g = p->m_AnimPlayer.GetAnimGroup();
    const anim_info* i = g ? g->GetAnim(p->GetCurrentAnim()) : nullptr;
    s_pWCombTrace->Anims.push_back(i ? i->Name : "");
    s_pWCombTrace->Frames.push_back(p->m_AnimPlayer.m_BaseLayer.m_Frame);
}
} // namespace

TEST_F(wemble_combat, ChainAtEachSwingLevel)
{
    struct row
    {
        s32 Level;
        bool bPressAgain;
        const char* pSecond;  // the second swing, or null
        bool bSpin;
    } Rows[] = {
        {1, true, nullptr, false},
        {2, true, "swing", false},
        {3, true, "swing", true},
    };
    wemble* p = Start();
    for (const row& R : Rows)
    {
        Arm(true, R.Level);
        wcomb_trace T;
        s_pWCombTrace = &T;
        p->m_pAdvanceHook = wcomb_TraceHook;
        Tap(&wemble_combat::bAttack);
        if (p->m_CurrentState != STATE_CHAIN_ATTACK) p->State_DumpHistory();
        ASSERT_EQ(p->m_CurrentState, STATE_CHAIN_ATTACK) << R.Level;
        const std::string First = Anim();
        // Presses every few steps keep asking for the next blow.
        for (s32 i = 0; i < 90 && p->m_CurrentState == STATE_CHAIN_ATTACK; i++)
        {
            if (R.bPressAgain && i % 6 == 5)
                Tap(&wemble_combat::bAttack);
            else
                Step();
        }
        p->m_pAdvanceHook = nullptr;
        EXPECT_NE(p->m_CurrentState, STATE_CHAIN_ATTACK) << "the chain ends, level " << R.Level;
        bool bSecond = false, bSpin = false;
        f32 LastFirstFrame = 0.0f;
        for (size_t i = 0; i < T.Anims.size(); i++)
        {
            if (T.Anims[i] == "L2R_swing" || T.Anims[i] == "R2L_swing")
                bSecond = true;
            if (T.Anims[i] == "L2R_spin")
                bSpin = true;
            if (T.Anims[i] == First)
                LastFirstFrame = T.Frames[i];
        }
        EXPECT_EQ(bSecond, R.pSecond != nullptr) << "level " << R.Level;
        EXPECT_EQ(bSpin, R.bSpin) << "level " << R.Level;
        if (R.Level == 1)
        {
            // Cut into its recovery at frame 17, before the swing completes (24).
            EXPECT_GE(LastFirstFrame, 15.0f);
            EXPECT_LT(LastFirstFrame, 17.0f);
        }
        Step(10);
    }
}

TEST_F(wemble_combat, EarlyPressIsCarriedOutWhenTheSwingCompletes)
{
    wemble* p = Start();
    Arm(true, 2);
    Tap(&wemble_combat::bAttack);
    ASSERT_EQ(p->m_CurrentState, STATE_CHAIN_ATTACK);
    const std::string First = Anim();
    while (p->m_AnimPlayer.m_BaseLayer.m_Frame < 9.0f)
        Step();
    Tap(&wemble_combat::bAttack);
    EXPECT_EQ(p->m_bChainRequested, 1);
    EXPECT_EQ(Anim(), First) << "not carried out at frame 10";
    s32 n = 0;
    while (Anim() == First && n++ < 60)
        Step();
    EXPECT_EQ(Anim(), First == "R2L_swing_start" ? "L2R_swing" : "R2L_swing");
}

TEST_F(wemble_combat, HoldingChargesAndReleasePlaysTheSpin)
{
    struct row
    {
        bool bSword;
        size_t Effects;
    } Rows[] = {{true, 1}, {false, 0}};
    for (const row& R : Rows)
    {
        Rec = wcomb_record();
        wemble* p = H.p ? H.p : Start();
        Arm(R.bSword, 3);
        bAttack = true;
        Step();
        ASSERT_EQ(p->m_CurrentState, STATE_CHAIN_ATTACK);
        s32 n = 0;
        while (Anim() != "L2R_spin_idle" && n++ < 30)
            Step();
        ASSERT_EQ(Anim(), "L2R_spin_idle") << "after the 0.333 s hold";
        EXPECT_LE(n, 12);
        EXPECT_EQ(Rec.Effects.size(), R.Effects);
        bAttack = false;
        Step();
        EXPECT_EQ(Anim(), "L2R_spin_charge");
        EXPECT_FLOAT_EQ(p->m_fMoveSpeedScale, 1.25f);
        n = 0;
        while (p->m_CurrentState == STATE_CHAIN_ATTACK && n++ < 90)
            Step();
        EXPECT_NE(p->m_CurrentState, STATE_CHAIN_ATTACK);
        EXPECT_EQ(Rec.StoppedEffects.size(), R.Effects) << "leaving the chain stops the charge";
        EXPECT_EQ(p->m_ChargeFxGuid, 0u);
        Step(5);
    }
}

//------------------------------------------------------------------ stones

TEST_F(wemble_combat, StoneWithoutLockLandsHalfTheReachAheadOrOnAnEnemy)
{
    wemble* p = Start();
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Stones"), 5.0f);
    p->m_bUsingStone = p->m_bStoneInHand = 1;
    const vector3 P = p->GetPosition();
    const f32 Yaw = p->m_AnimPlayer.m_Yaw;
    Tap(&wemble_combat::bAttack);
    ASSERT_EQ(p->m_CurrentState, STATE_STONE_ATTACK);
    Step(30);
    ASSERT_EQ(Rec.Projectiles, 1) << "one stone per throw";
    EXPECT_EQ(Rec.ProjectileType, 25);
    EXPECT_NEAR(Rec.ProjectileTo.x, P.x + std::sin(Yaw) * 2500.0f, 5.0f);
    EXPECT_NEAR(Rec.ProjectileTo.z, P.z + std::cos(Yaw) * 2500.0f, 5.0f);
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount("Stones"), 4.0f);
    // An enemy in front, off the straight line, takes the aim.
    wcomb_npc* n = Npc(p->GetPosition() + vector3(std::sin(Yaw) * 600.0f + 150.0f, 0, std::cos(Yaw) * 600.0f));
    Step(5);
    Tap(&wemble_combat::bAttack);
    Step(30);
    ASSERT_EQ(Rec.Projectiles, 2);
    EXPECT_NEAR(Rec.ProjectileTo.x, n->GetPosition().x, 1.0f);
    EXPECT_NEAR(Rec.ProjectileTo.y, n->GetPosition().y + 50.0f, 1.0f);
}

// The first-person look aims along the camera's view: a fake camera sits
// settled in the eye (or not), the crosshair's mode is recorded.
struct wcomb_aim
{
    bool bSettled = true;
    vector3 Eye, Target;
    radian3 Rotation = radian3(0, 0, 0);
    s32 Crosshair = -1;
};
wcomb_aim* s_pWCombAim = nullptr;

class wemble_aim : public wemble_combat
{
public:
    wcomb_aim Aim;
    wemble_world World;

    wemble_aim()
    {
        s_pWCombAim = &Aim;
        World = wembleworld_Get();
        World.GetAimCamera = [](vector3* pEye, radian3* pRotation, vector3* pTarget) -> qbool {
            if (!s_pWCombAim->bSettled)
                return FALSE;
            *pEye = s_pWCombAim->Eye;
            *pRotation = s_pWCombAim->Rotation;
            *pTarget = s_pWCombAim->Target;
            return TRUE;
        };
        World.SetCrosshair = [](s32 Mode) { s_pWCombAim->Crosshair = Mode; };
        wembleworld_Set(&World);
    }
    ~wemble_aim() override { s_pWCombAim = nullptr; }

    // The player looking in first person with stones in hand.
    wemble* Look(f32 Stones)
    {
        wemble* p = Start();
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Stones"), Stones);
        p->m_bUsingStone = p->m_bStoneInHand = Stones >= 1.0f ? 1 : 0;
        WEMBLE_CHANGE_STATE(p, STATE_FIRST_PERSON_LOOK);
        Step();
        EXPECT_EQ(p->m_CurrentState, STATE_FIRST_PERSON_LOOK);
        return p;
    }
    // The camera's eye at E looking along (Pitch, Yaw); its target point 40 below.
    void Camera(const vector3& E, f32 Pitch, f32 Yaw)
    {
        Aim.Eye = E;
        Aim.Target = E - vector3(0, 40, 0);
        Aim.Rotation = radian3(Pitch, Yaw, 0);
    }
};

// The test room is 1022 across with walls 510 high; its ramp and pillar lie
// off the rays below.
TEST_F(wemble_aim, CrosshairShowsTheAimPointsRangeFromTheThrowOrigin)
{
    const f32 Diagonal = 0.7853982f;
    struct row
    {
        const char* pName;
        vector3 Eye;
        f32 Yaw;
        s32 Range;
        vector3 AimPoint; // where the ray stops
    } Rows[] = {
        {"the wall 300 ahead", {800, 100, 722}, 0.0f, 1, {800, 100, 1022}},
        {"the wall 497 ahead, 500.1 from the origin", {800, 100, 525}, 0.0f, 2, {800, 100, 1022}},
        {"the wall 800 ahead", {800, 100, 222}, 0.0f, 2, {800, 100, 1022}},
        {"nothing within 1200: the ray's end", {30, 250, 30}, Diagonal, 3,
         {30 + 1200 * 0.7071068f, 250, 30 + 1200 * 0.7071068f}},
    };
    wemble* p = Look(5.0f);
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        Camera(R.Eye, 0.0f, R.Yaw);
        Step();
        EXPECT_EQ(Aim.Crosshair, R.Range);
        EXPECT_EQ(p->m_AimRange, R.Range);
        EXPECT_NEAR((p->m_vAimPoint - R.AimPoint).Length(), 0.0f, 0.5f);
        // The throw origin: 25 to the side of and 10 below the target point, turned with the camera.
        const vector3 Origin = R.Eye - vector3(0, 50, 0) + vector3(std::cos(R.Yaw), 0, -std::sin(R.Yaw)) * 25.0f;
        EXPECT_NEAR((p->m_vThrowOrigin - Origin).Length(), 0.0f, 0.01f);
    }
    // Looking down turns the origin with the camera too, and the ray meets the floor.
    Camera({800, 100, 222}, 0.5235988f, 0.0f);
    Step();
    EXPECT_NEAR(p->m_vAimPoint.y, 0.0f, 0.5f);
    EXPECT_NEAR(p->m_vAimPoint.z, 222.0f + 100.0f * 1.7320508f, 0.5f);
    EXPECT_NEAR(p->m_vThrowOrigin.y, 60.0f - 10.0f * std::cos(0.5235988f), 0.01f);
    EXPECT_EQ(Aim.Crosshair, 1);
}

TEST_F(wemble_aim, AttackThrowsAStoneAtTheAimPointOnceACooldown)
{
    wemble* p = Look(2.0f);
    const s32 Thrown = s32(g_WembleInventory.GetItemCount("DTS_TYPE6"));
    Camera({800, 100, 222}, 0.0f, 0.0f);
    Step();
    Tap(&wemble_combat::bAttack);
    ASSERT_EQ(Rec.Projectiles, 1);
    EXPECT_EQ(Rec.ProjectileType, 25);
    EXPECT_NEAR((Rec.ProjectileFrom - p->m_vThrowOrigin).Length(), 0.0f, 0.01f);
    EXPECT_NEAR((Rec.ProjectileTo - vector3(800, 100, 1022)).Length(), 0.0f, 0.5f);
    EXPECT_EQ(Anim(), "STONE_ATTACK");
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount("Stones"), 1.0f);
    EXPECT_EQ(s32(g_WembleInventory.GetItemCount("DTS_TYPE6")), Thrown + 1) << "counted in the statistics";
    EXPECT_EQ(std::count(H.Sounds.begin(), H.Sounds.end(), std::string("StoneThrowSwoosh")), 1);
    EXPECT_EQ(p->m_CurrentState, STATE_FIRST_PERSON_LOOK) << "the look goes on";
    // Within the 1.5 s cooldown a press throws nothing; after it, the last stone goes.
    Step(20);
    Tap(&wemble_combat::bAttack);
    EXPECT_EQ(Rec.Projectiles, 1);
    Step(30);
    Tap(&wemble_combat::bAttack);
    EXPECT_EQ(Rec.Projectiles, 2);
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount("Stones"), 0.0f);
    // Without stones the crosshair goes and a press throws nothing.
    Step();
    EXPECT_EQ(Aim.Crosshair, 0);
    Step(50);
    Tap(&wemble_combat::bAttack);
    EXPECT_EQ(Rec.Projectiles, 2);
}

TEST_F(wemble_aim, NoAimUntilTheCameraSettlesAndNoneAfterTheLook)
{
    wemble* p = Look(5.0f);
    Aim.bSettled = false;
    Camera({800, 100, 222}, 0.0f, 0.0f);
    Step();
    EXPECT_EQ(Aim.Crosshair, 0);
    Tap(&wemble_combat::bAttack);
    EXPECT_EQ(Rec.Projectiles, 0) << "nothing to throw at yet";
    Aim.bSettled = true;
    Step();
    EXPECT_EQ(Aim.Crosshair, 2);
    // Leaving the look turns the crosshair off and takes up the staff held before.
    p->m_LastWeapon = 1;
    g_WembleInventory.SetItemCount(53, 1.0f);
    p->m_Input.FirstPersonRequest = 1;
    Step();
    EXPECT_NE(p->m_CurrentState, STATE_FIRST_PERSON_LOOK);
    EXPECT_EQ(Aim.Crosshair, 0);
    s32 n = 0;
    while (!p->m_bUsingStaff && n++ < 30)
        Step();
    EXPECT_EQ(p->m_bUsingStaff, 1);
    EXPECT_EQ(p->m_bUsingStone, 0);
}

//------------------------------------------------------------------ the strike from the air

TEST_F(wemble_combat, InAirStrikeCostsHealthByDrop)
{
    struct row
    {
        f32 Drop;
        f32 MinLoss, MaxLoss; // fractions of the maximum health
    } Rows[] = {
        {400.0f, 0.0f, 0.0f},
        {700.0f, 0.40f, 0.43f},
        {1100.0f, 1.0f, 1.0f},
    };
    for (const row& R : Rows)
    {
        wemble* p = Start();
        Arm(true, 1);
        const f32 Max = g_WembleInventory.GetMaxHealth();
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), Max);
        p->Move(vector3(300.0f, R.Drop + 1.0f, 300.0f), FALSE);
        p->m_fFallStartY = p->m_fFallRefY = p->GetPosition().y;
        WEMBLE_CHANGE_STATE(p, STATE_FORWARD_INAIR_ATTACK);
        Step();
        s32 n = 0;
        while (p->m_CurrentState == STATE_FORWARD_INAIR_ATTACK && n++ < 200)
            Step();
        const f32 Loss = (Max - H.Health()) / Max;
        EXPECT_GE(Loss, R.MinLoss) << R.Drop;
        EXPECT_LE(Loss, R.MaxLoss) << R.Drop;
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        H.p = nullptr;
        g_WembleInventory.Reset();
    }
}

TEST_F(wemble_combat, TargetedJumpStrikeNeedsAFullHitMeter)
{
    struct row
    {
        f32 Meter;
        s32 State;
    } Rows[] = {{9.5f, STATE_TARG_JUMP}, {10.0f, STATE_FORWARD_INAIR_ATTACK}};
    for (const row& R : Rows)
    {
        wemble* p = Start();
        Arm(true, 1);
        Npc(p->GetPosition() + vector3(0, 0, 500));
        Tap(&wemble_combat::bTarget);
        ASSERT_EQ(p->m_bTargeting, 1);
        Step(2);
        H.Pad.bJump = true;
        Step();
        H.Pad.bJump = false;
        ASSERT_EQ(p->m_CurrentState, STATE_TARG_JUMP);
        s32 n = 0;
        while (p->HeightAboveGround() < 40.0f && n++ < 20)
            Step();
        p->m_fHitMeter = R.Meter - 1.0f / 30.0f; // the meter grows by the step
        Tap(&wemble_combat::bAttack);
        EXPECT_EQ(p->m_CurrentState, R.State) << R.Meter;
        if (R.State == STATE_FORWARD_INAIR_ATTACK)
            EXPECT_FLOAT_EQ(p->m_fHitMeter, 0.0f);
        else
            EXPECT_TRUE(Anim() == "R2L_swing_start" || Anim() == "L2R_swing_start") << Anim();
        g_ObjMgr.DestroyObject(PLAYER_GUID);
        H.p = nullptr;
        for (s32 Slot = 0; Slot < 4096; Slot++)
            if (object* o = g_ObjMgr.GetObjectBySlot(Slot, FALSE))
                if (o->GetType() == NPC_TYPE_ID)
                    g_ObjMgr.DestroyObject(o->GetGuid());
    }
}

//------------------------------------------------------------------ reactions

TEST_F(wemble_combat, KnockbackPushIsCapped)
{
    struct row
    {
        f32 Force, Push;
    } Rows[] = {{0.5f, 50.0f}, {2.0f, 200.0f}, {10.0f, 200.0f}};
    wemble* p = Start();
    for (const row& R : Rows)
    {
        p->m_fLastPainForce = R.Force;
        p->m_vLastPainPos = p->GetPosition() + vector3(0, 0, 100);
        p->m_bPainPending = 1;
        Step();
        EXPECT_EQ(p->m_OldStates[0] == STATE_KNOCKBACK || p->m_CurrentState == STATE_KNOCKBACK, true);
        EXPECT_FLOAT_EQ(p->m_fKnockbackPush, R.Push) << R.Force;
        EXPECT_LT(p->m_vImpulseStart.z, 0.0f) << "pushed away from the hit";
        Step(15);
    }
}

//------------------------------------------------------------------ notices and pain

TEST_F(wemble_combat, AttackNoticeAndPainEventsReachTheCharacters)
{
    struct row
    {
        bool bSword;
        s32 Level;
        const char* pKey;
    } Rows[] = {
        {true, 2, "WEMBLE_GLINDER_SWING_2"},
        {false, 1, "WEMBLE_STAFF_SWING_1"},
    };
    wemble* p = Start();
    for (const row& R : Rows)
    {
        Arm(R.bSword, R.Level);
        const f32 Yaw = p->m_AnimPlayer.m_Yaw;
        wcomb_npc* n = Npc(p->GetPosition() + vector3(std::sin(Yaw) * 70.0f, 0, std::cos(Yaw) * 70.0f));
        n->HitPoints = 100000.0f;
        g_EventMgr.Kill();
        Step();
        Tap(&wemble_combat::bAttack);
        ASSERT_EQ(p->m_CurrentState, STATE_CHAIN_ATTACK);
        ASSERT_FALSE(n->Messages.empty());
        const obj_message& M = n->Messages.back();
        EXPECT_EQ(M.type, 2);
        EXPECT_EQ(M.guid, PLAYER_GUID);
        EXPECT_EQ(M.param, 1) << "the first swing";
        Step(30);
        const std::vector<std::string>& Keys = g_EventMgr.GetMissingKeys();
        EXPECT_NE(std::find(Keys.begin(), Keys.end(), R.pKey), Keys.end()) << R.pKey;
        EXPECT_FLOAT_EQ(n->LastRadius, 90.0f);
        EXPECT_GT(n->Pains, 0);
        EXPECT_FLOAT_EQ(n->LastDamage, 5000.0f) << "no pain table: a missing key's damage";
        g_ObjMgr.DestroyObject(n->GetGuid());
        Step(20);
    }
}

// The keys the player's attack events and stones look up, by the weapon in
// his hand and its level: the sword deals only its own swings and jumps, the
// staff turns a sword swing into its own, a throw without a stone is level -1.
TEST_F(wemble_combat, PainKeysFollowTheWeaponInHand)
{
    wemble* p = Start();
    struct row
    {
        const char* pName;
        bool bSword;
        s32 Level;
        const char* pAttack;
        const char* pKey;
    };
    const row Rows[] = {
        {"sword swing", true, 2, "GLINDER_SWING", "WEMBLE_GLINDER_SWING_2"},
        {"sword, staff swing: no pain", true, 1, "STAFF_SWING", ""},
        {"sword jump", true, 1, "GLINDER_JUMP", "WEMBLE_GLINDER_JUMP_1"},
        {"staff, sword swing", false, 3, "GLINDER_SWING", "WEMBLE_STAFF_SWING_3"},
        {"staff, unlevelled attack", false, 2, "Poke Hard", "WEMBLE_Poke_Hard"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        Arm(R.bSword, R.Level);
        anim_event_data D;
        D.SetType("Pain");
        D.SetInt(0, 0);
        D.SetInt(1, 10);
        D.SetFloat(0, 50.0f);
        D.SetString(0, R.pAttack);
        anim_event E;
        E.SetData(D);
        EXPECT_EQ(g_EventMgr.BuildPainEventKey(E, PLAYER_GUID, nullptr), R.pKey);
        if (!std::strcmp(R.pAttack, "GLINDER_JUMP"))
        {
            EXPECT_EQ(g_EventMgr.BuildPainEventKey(E, 12345, nullptr), "GLINDER_JUMP") << "no owner: the name alone";
        }
    }
    // Stones: without one in hand the level is -1; the charged kinds by name;
    // the area attacks' own projectiles replace the key.
    p->m_bUsingStone = 0;
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(PLAYER_GUID, 25), "WEMBLE_STONE_THROW_-1");
    p->m_bUsingStone = 1;
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(PLAYER_GUID, 25), "WEMBLE_STONE_THROW_1");
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(PLAYER_GUID, 27), "WEMBLE_STONE_THROW_EXPLODE");
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(PLAYER_GUID, 23), "PROJECTILE_WEMBLE_STAFF_JUMP_AE");
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(PLAYER_GUID, 2), "WEMBLE_STONE_THROW_");
    // A creature's arrow; a shooter that is no character: the type's name, none for type 0.
    wcomb_npc* n = Npc(p->GetPosition() + vector3(0, 0, 500));
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(n->GetGuid(), 2), std::string(GetCreatureTypeName(n->GetCreatureType())) + "_Arrow");
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(0, 14), "FallingRock");
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(0, 0), "");
    EXPECT_EQ(g_EventMgr.BuildProjectileKey(0, 29), "");
}

TEST_F(wemble_combat, LockedOnStaffHitsTheCreatureUntilItDies)
{
    wemble* p = Start();
    Arm(false, 1);
    const f32 Yaw = p->m_AnimPlayer.m_Yaw;
    wcomb_npc* n = Npc(p->GetPosition() + vector3(std::sin(Yaw) * 300.0f, 0, std::cos(Yaw) * 300.0f));
    n->HitPoints = 12000.0f;
    Tap(&wemble_combat::bTarget);
    ASSERT_EQ(p->m_bTargeting, 1);
    // Walk up to it, then swing until it is down.
    H.Pad.StickY = 1.0f;
    s32 Steps = 0;
    while ((n->GetPosition() - p->GetPosition()).Length() > 110.0f && Steps++ < 150)
        Step();
    H.Pad.StickY = 0.0f;
    Steps = 0;
    while (n->HitPoints > 0.0f && Steps++ < 600)
    {
        if (Steps % 10 == 0)
            Tap(&wemble_combat::bAttack);
        else
            Step();
    }
    EXPECT_LE(n->HitPoints, 0.0f);
    Step(3);
    EXPECT_EQ(p->m_bTargeting, 0) << "a dead target ends the lock";
}

//------------------------------------------------------------------ the world in the hands

// A usable object of any kind: its answers are set by the test.
class wcomb_thing : public object
{
public:
    bool bOpen = false, bHoistable = false, bTravelling = false, bCollected = false, bVacuum = true;
    s32 Lock = 0, Item = 0, State = 0, Crossings = 0;
    f32 Amount = 0.0f;
    vector3 From = vector3(0, 0, 0), To = vector3(0, 0, 0);
    wcomb_thing()
    {
        m_LocalBBox.Min = vector3(-20.0f, 0.0f, -20.0f);
        m_LocalBBox.Max = vector3(20.0f, 40.0f, 20.0f);
    }
};
OBJECT_DESC(s_WCombSwitchDesc, 51, "Switch", wcomb_thing, 0x0, FALSE);
OBJECT_DESC(s_WCombChestDesc, 36, "TreasureChest", wcomb_thing, 0x0, FALSE);
OBJECT_DESC(s_WCombPickupDesc, 34, "Pickup", wcomb_thing, 0x0, FALSE);
OBJECT_DESC(s_WCombPushBoxDesc, 37, "PushBox", wcomb_thing, 0x0, FALSE);
OBJECT_DESC(s_WCombWallDesc, 46, "Wall", wcomb_thing, 0x0, FALSE);
OBJECT_DESC(s_WCombLoadTriggerDesc, 52, "LoadTrigger", wcomb_thing, 0x0, FALSE);

struct wcomb_world_record
{
    std::vector<guid> Toggled, Opened, PickLocks, Markers, Travels, PushStates;
    std::vector<s32> RequestedStates;
};
static wcomb_world_record* s_pWCombWorld = nullptr;
static wcomb_thing* wcomb_Thing(object* o) { return static_cast<wcomb_thing*>(o); }

class wemble_hands : public wemble_combat
{
public:
    wcomb_world_record W;
    wemble_objects O = s_WCombObjects;
    wemble_hands()
    {
        s_pWCombWorld = &W;
        O.Switch_Toggle = [](object* o) { s_pWCombWorld->Toggled.push_back(o->GetGuid()); };
        O.Chest_IsOpen = [](object* o) -> qbool { return wcomb_Thing(o)->bOpen; };
        O.Chest_GetLockLevel = [](object* o) { return wcomb_Thing(o)->Lock; };
        O.Chest_Open = [](object* o) {
            wcomb_Thing(o)->bOpen = true;
            s_pWCombWorld->Opened.push_back(o->GetGuid());
        };
        O.OpenPickLock = [](guid g) { s_pWCombWorld->PickLocks.push_back(g); };
        O.AddExclamationMarker = [](const vector3&, guid g) { s_pWCombWorld->Markers.push_back(g); };
        O.Wall_BlocksHoist = [](object*, const vector3&, const vector3&, f32) -> qbool { return TRUE; };
        O.Pickup_GetItemType = [](object* o) { return wcomb_Thing(o)->Item; };
        O.Pickup_GetAmount = [](object* o) { return wcomb_Thing(o)->Amount; };
        O.Pickup_IsCollected = [](object* o) -> qbool { return wcomb_Thing(o)->bCollected; };
        O.Pickup_IsTravelling = [](object* o) -> qbool { return wcomb_Thing(o)->bTravelling; };
        O.Pickup_DoesVacuum = [](object* o) -> qbool { return wcomb_Thing(o)->bVacuum; };
        O.Pickup_StartTravel = [](object* o) {
            wcomb_Thing(o)->bTravelling = true;
            s_pWCombWorld->Travels.push_back(o->GetGuid());
        };
        O.Pickup_SetCollected = [](object* o, qbool b) { wcomb_Thing(o)->bCollected = b != 0; };
        O.PushBox_GetState = [](object* o) { return wcomb_Thing(o)->State; };
        O.PushBox_SetRequestedState = [](object* o, s32 s) {
            wcomb_Thing(o)->State = s;
            s_pWCombWorld->RequestedStates.push_back(s);
        };
        O.CheckPlayerCrossing = [](object* o, const vector3& From, const vector3& To) {
            wcomb_thing* t = wcomb_Thing(o);
            t->Crossings++;
            t->From = From;
            t->To = To;
        };
        wembleobjects_Set(&O);
    }
    ~wemble_hands() override { s_pWCombWorld = nullptr; }
    wcomb_thing* Thing(s32 Type, const vector3& At)
    {
        wcomb_thing* t = wcomb_Thing(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(Type, 0)));
        t->Move(At, TRUE);
        return t;
    }
    // A point at a distance and an angle from the player's facing (0 ahead, pi behind).
    vector3 Around(f32 Distance, f32 Angle)
    {
        const f32 y = H.p->m_AnimPlayer.m_Yaw + Angle;
        return H.p->GetPosition() + vector3(std::sin(y) * Distance, 0.0f, std::cos(y) * Distance);
    }
    void Use()
    {
        H.Pad.bUse = true;
        Step();
        H.Pad.bUse = false;
    }
};

TEST_F(wemble_hands, SwitchCandidatesByDistanceAndAngle)
{
    struct row
    {
        f32 Distance, Angle, Height;
        bool bCandidate;
        const char* pWhy;
    } Rows[] = {
        {90.0f, 3.14159f, 0.0f, true, "90 behind: within 100 needs no angle"},
        {120.0f, 3.14159f, 0.0f, false, "120 behind"},
        {120.0f, 0.3f, 0.0f, true, "120 ahead"},
        {129.0f, 1.4f, 0.0f, true, "inside the right angle"},
        {131.0f, 0.0f, 0.0f, false, "beyond 130"},
        {60.0f, 0.0f, 100.0f, false, "100 above"},
    };
    wemble* p = Start();
    for (const row& R : Rows)
    {
        wcomb_thing* s = Thing(51, Around(R.Distance, R.Angle) + vector3(0, R.Height, 0));
        p->Interact_Update();
        EXPECT_EQ(p->m_SwitchGuid == s->GetGuid(), R.bCandidate) << R.pWhy;
        g_ObjMgr.DestroyObject(s->GetGuid());
    }
}

TEST_F(wemble_hands, NearerOfSwitchAndChestWinsAndOnlyItsMarkerShows)
{
    wemble* p = Start();
    wcomb_thing* s = Thing(51, Around(110.0f, 0.0f));
    wcomb_thing* c = Thing(36, Around(60.0f, 0.2f));
    p->Interact_Update();
    EXPECT_EQ(p->m_InteractGuid, c->GetGuid());
    EXPECT_EQ(p->m_SwitchGuid, 0u);
    p->ShowInteractMarkers();
    ASSERT_EQ(W.Markers.size(), 1u);
    EXPECT_EQ(W.Markers[0], c->GetGuid());
    // One press activates one thing (the switch's check comes first in the step).
    Use();
    EXPECT_EQ(W.Opened.size() + W.Toggled.size(), 1u);
    (void)s;
}

TEST_F(wemble_hands, LockedChestOpensTheLockPickPageAndIsFoundByGuid)
{
    wemble* p = Start();
    wcomb_thing* c = Thing(36, Around(60.0f, 0.0f));
    c->Lock = 2;
    Use();
    ASSERT_EQ(W.PickLocks.size(), 1u);
    EXPECT_EQ(W.PickLocks[0], c->GetGuid());
    EXPECT_TRUE(W.Opened.empty());
    EXPECT_EQ(p->m_LockPickChestGuid, c->GetGuid());
    p->LockPick_Finished(TRUE);
    EXPECT_EQ(W.Opened.size(), 1u);
    // A chest gone before the page answers is simply forgotten.
    wcomb_thing* c2 = Thing(36, Around(60.0f, 0.5f));
    c2->Lock = 1;
    c->bOpen = true;
    Step(2);
    Use();
    ASSERT_EQ(p->m_LockPickChestGuid, c2->GetGuid());
    g_ObjMgr.DestroyObject(c2->GetGuid());
    p->LockPick_Finished(TRUE);
    EXPECT_EQ(W.Opened.size(), 1u);
    EXPECT_EQ(p->m_LockPickChestGuid, 0u);
}

TEST_F(wemble_hands, UseInFirstPersonActivatesNothing)
{
    wemble* p = Start();
    Thing(51, Around(60.0f, 0.0f));
    p->m_CurrentState = p->m_NextState = STATE_FIRST_PERSON_LOOK;
    p->m_Input.UsePressed = 1;
    EXPECT_FALSE(p->Interact_Update());
    EXPECT_TRUE(W.Toggled.empty());
}

TEST_F(wemble_hands, HoistRefusedAcrossAHoistWallThenLifted)
{
    wemble* p = Start();
    wharn_geom* g = static_cast<wharn_geom*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WHARN_GEOM_TYPE, 0)));
    bbox Box;
    Box.Min = vector3(-15, 0, -15);
    Box.Max = vector3(15, 30, 15);
    g->SetBox(Box);
    g->Move(Around(60, 0), TRUE);
    static bool s_bHoistable;
    s_bHoistable = true;
    O.IsHoistable = [](object* o) -> qbool { return o->GetType() == WHARN_GEOM_TYPE && s_bHoistable; };
    wcomb_thing* Wall = Thing(46, (p->GetPosition() + g->GetPosition()) * 0.5f);
    Use();
    EXPECT_NE(p->m_CurrentState, STATE_HOISTING) << "a hoist wall in the way";
    g_ObjMgr.DestroyObject(Wall->GetGuid());
    Step(3);
    Use();
    ASSERT_EQ(p->m_CurrentState, STATE_HOISTING);
    EXPECT_EQ(p->m_HoistGuid, g->GetGuid());
    s32 n = 0;
    while (!p->m_bHoistPickupDone && n++ < 90)
        Step();
    ASSERT_EQ(p->m_bHoistCarrying, 1);
    ASSERT_EQ(p->m_bHoistPickupDone, 1);
    // Across a hoist wall the press keeps carrying; in the open it drops.
    Wall = Thing(46, (p->GetPosition() + g->GetPosition()) * 0.5f);
    Use();
    EXPECT_EQ(p->m_bHoistCarrying, 1);
    EXPECT_EQ(Anim(), "CARRY_IDLE");
    g_ObjMgr.DestroyObject(Wall->GetGuid());
    Step();
    Use();
    EXPECT_EQ(Anim(), "DROP");
    f32 LetGoFrame = -1.0f, Frames = 30.0f;
    n = 0;
    while (p->m_CurrentState == STATE_HOISTING && n++ < 90)
    {
        const f32 F = p->m_AnimPlayer.m_BaseLayer.m_Frame;
        Step();
        if (LetGoFrame < 0.0f && !p->m_bHoistCarrying)
            LetGoFrame = F;
    }
    EXPECT_NE(p->m_CurrentState, STATE_HOISTING);
    EXPECT_GE(LetGoFrame, 0.4f * Frames - 2.5f) << "let go at 40 % of DROP";
    EXPECT_LE(LetGoFrame, 0.4f * Frames + 2.5f) << "within one step at rate 2";
    EXPECT_EQ(p->m_HoistGuid, 0u);
    s_bHoistable = false;
}

TEST_F(wemble_hands, CarryingWalksAt125WithFullStick)
{
    wemble* p = Start();
    p->m_HoistGuid = PLAYER_GUID; // any live object
    WEMBLE_CHANGE_STATE(p, STATE_HOISTING);
    Step();
    ASSERT_EQ(p->m_CurrentState, STATE_HOISTING);
    p->m_bHoistCarrying = p->m_bHoistPickupDone = 1;
    H.Pad.StickY = 1.0f;
    Step(3);
    EXPECT_FLOAT_EQ(p->m_fCarrySpeed, 125.0f);
    H.Pad.StickY = 0.05f;
    Step(2);
    EXPECT_FLOAT_EQ(p->m_fMoveSpeedScale, 1.0f) << "below the dead zone: CARRY_IDLE";
}

TEST_F(wemble_hands, PickupsVacuumFromRangeAndCountWhatIsInFlight)
{
    struct row
    {
        f32 Distance;
        bool bVacuum;
        bool bFlies;
    } Rows[] = {
        {190.0f, true, true},
        {210.0f, true, false},
        {60.0f, false, true},
        {70.0f, false, false},
    };
    wemble* p = Start();
    for (const row& R : Rows)
    {
        wcomb_thing* k = Thing(34, p->GetPosition() + vector3(R.Distance, 0, 0));
        k->Item = 2;
        k->Amount = 1.0f;
        k->bVacuum = R.bVacuum;
        p->UpdatePickups();
        EXPECT_EQ(k->bTravelling, R.bFlies) << R.Distance << (R.bVacuum ? " vacuum" : " no vacuum");
        g_ObjMgr.DestroyObject(k->GetGuid());
    }
    // Coins: two in flight fill the purse, the third is refused.
    const f32 Max = g_WembleInventory.GetItemMax(1);
    g_WembleInventory.SetItemCount(1, Max - 10.0f);
    wcomb_thing* a = Thing(34, p->GetPosition() + vector3(100, 0, 0));
    wcomb_thing* b = Thing(34, p->GetPosition() + vector3(-100, 0, 0));
    a->Item = b->Item = 1;
    a->Amount = 5.0f;
    b->Amount = 10.0f;
    a->bTravelling = b->bTravelling = true;
    wcomb_thing* c = Thing(34, p->GetPosition() + vector3(0, 0, 100));
    c->Item = 1;
    c->Amount = 1.0f;
    EXPECT_FALSE(p->CanTakePickup(c));
    a->bTravelling = b->bTravelling = false;
    EXPECT_TRUE(p->CanTakePickup(c));
}

TEST_F(wemble_hands, CollectingCreditsByItem)
{
    struct row
    {
        s32 Item;
        f32 Amount;
        s32 Counter;
        f32 Gain;
    } Rows[] = {
        {1, 7.0f, 1, 7.0f},    // coins
        {17, 1.0f, 1, 10.0f},  // a bag of 10
        {13, 1.0f, 9, 25.0f},  // 25 courage points
        {9, 3.0f, 7, 3.0f},    // courage by its amount, also the total
        {2, 4.0f, 2, 4.0f},    // stones
    };
    wemble* p = Start();
    for (const row& R : Rows)
    {
        wcomb_thing* k = Thing(34, p->GetPosition() + vector3(500, 0, 0));
        k->Item = R.Item;
        k->Amount = R.Amount;
        const f32 Before = g_WembleInventory.GetItemCount(R.Counter);
        p->CollectPickup(k);
        EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount(R.Counter) - Before, R.Gain) << R.Item;
        EXPECT_TRUE(k->bCollected);
    }
    // Health: refused at full health; "GreaterHealth" heals 20 clamped.
    wcomb_thing* h = Thing(34, p->GetPosition() + vector3(500, 0, 0));
    h->Item = 4;
    EXPECT_FALSE(p->CanTakePickup(h));
    const f32 Max = g_WembleInventory.GetMaxHealth();
    g_WembleInventory.SetItemCount(4, Max - 5.0f);
    h->Item = 5;
    p->CollectPickup(h);
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount(4), Max);
}

TEST_F(wemble_hands, ImbuedStoneInRangeAddsFiveStonesEachEvaluation)
{
    wemble* p = Start();
    g_WembleInventory.SetItemCount(55, g_WembleInventory.GetItemMax(55));
    g_WembleInventory.SetItemCount(2, 0.0f);
    wcomb_thing* k = Thing(34, p->GetPosition() + vector3(100, 0, 0));
    k->Item = 55;
    k->Amount = 1.0f;
    p->UpdatePickups();
    p->UpdatePickups();
    EXPECT_FLOAT_EQ(g_WembleInventory.GetItemCount(2), 10.0f);
}

TEST_F(wemble_hands, PushBoxGrabReleaseAndAnEnemyEndsThePush)
{
    wemble* p = Start();
    wcomb_thing* b = Thing(37, Around(100.0f, 0.0f));
    Use();
    ASSERT_EQ(p->m_CurrentState, STATE_PUSH_BLOCK);
    EXPECT_EQ(b->State, 1);
    Step(5);
    EXPECT_EQ(p->m_CurrentState, STATE_PUSH_BLOCK);
    // The nearest enemy is looked for among the objects within 250 of the
    // player: one 400 away goes unnoticed, one 200 away ends the push at once.
    wcomb_npc* Far = Npc(p->GetPosition() + vector3(0, 0, -400));
    Step(2);
    EXPECT_EQ(p->m_CurrentState, STATE_PUSH_BLOCK);
    g_ObjMgr.DestroyObject(Far->GetGuid());
    wcomb_npc* n = Npc(p->GetPosition() + vector3(0, 0, -200));
    Step(2);
    EXPECT_NE(p->m_CurrentState, STATE_PUSH_BLOCK);
    EXPECT_EQ(b->State, 0);
    g_ObjMgr.DestroyObject(n->GetGuid());
    Step(3);
    // A box that disappears while held ends the push too.
    p->SetYaw(q_atan2(b->GetPosition().x - p->GetPosition().x, b->GetPosition().z - p->GetPosition().z));
    Step();
    Use();
    ASSERT_EQ(p->m_CurrentState, STATE_PUSH_BLOCK);
    g_ObjMgr.DestroyObject(b->GetGuid());
    Step(2);
    EXPECT_EQ(p->m_CurrentState, STATE_IDLE);
    EXPECT_EQ(p->m_HeldPushBoxGuid, 0u);
}

TEST_F(wemble_hands, PushBoxHeightAndRangeLimits)
{
    struct row
    {
        f32 Distance, Height;
        bool bCandidate;
    } Rows[] = {{100, 75, true}, {100, 76, false}, {100, -76, false}, {149, 0, true}, {151, 0, false}};
    wemble* p = Start();
    for (const row& R : Rows)
    {
        wcomb_thing* b = Thing(37, Around(R.Distance, 0.0f) + vector3(0, R.Height, 0));
        p->Interact_Update();
        EXPECT_EQ(p->m_PushBoxGuid == b->GetGuid(), R.bCandidate) << R.Distance << " " << R.Height;
        g_ObjMgr.DestroyObject(b->GetGuid());
    }
}

TEST_F(wemble_hands, PlaneTriggersGetTheStepSegment)
{
    wemble* p = Start();
    wcomb_thing* Near = Thing(52, p->GetPosition() + vector3(0, 0, 100));
    wcomb_thing* Far = Thing(52, p->GetPosition() + vector3(0, 0, 400));
    Step(2);
    EXPECT_GT(Near->Crossings, 0);
    EXPECT_EQ(Far->Crossings, 0) << "beyond 250";
    EXPECT_EQ(Near->From.x, Near->To.x) << "standing still: an empty segment";
    H.Pad.StickY = 1.0f;
    Step(10);
    EXPECT_GT((Near->To - Near->From).Length(), 1.0f) << "the step's movement";
}

//------------------------------------------------------------------ head tracking

TEST_F(wemble_hands, HeadLooksAtTheLockedTargetBeforeANearerSwitch)
{
    wemble* p = Start();
    Arm(true, 1);
    wcomb_npc* n = Npc(Around(600.0f, 0.6f));
    Tap(&wemble_combat::bTarget);
    ASSERT_EQ(p->m_bTargeting, 1);
    Thing(51, Around(90.0f, -0.3f));
    Step(20);
    ASSERT_EQ(p->m_CurrentState, STATE_TARG_IDLE);
    EXPECT_EQ(p->m_HeadTargetGuid, n->GetGuid());
    EXPECT_GT(p->m_HeadTracker.GetWeight(), 0.5f);
}

TEST_F(wemble_hands, HeadWeightFadesForAPointBesideAndValuesStayInRange)
{
    wemble* p = Start();
    p->m_bHeadTrackAllowed = 1;
    p->UpdateHeadTracking();
    p->m_HeadTracker.SetWeight(1.0f);
    f32 h = 0.0f, v = 0.0f;
    p->m_fDeltaTime = 1.0f / 30.0f;
    p->LookAtPoint(Around(200.0f, 1.5707964f), &h, &v);
    EXPECT_FLOAT_EQ(h, 0.0f) << "exactly beside counts as behind";
    EXPECT_LT(p->m_HeadTracker.GetWeight(), 1.0f);
    // Whatever the targets, the look values stay within -1..1.
    q_srand(77);
    for (s32 i = 0; i < 200; i++)
    {
        p->m_SwitchGuid = Thing(51, Around(q_frand(10.0f, 120.0f), q_frand(-1.5f, 1.5f)) +
                                        vector3(0, q_frand(-90.0f, 90.0f), 0))
                              ->GetGuid();
        p->UpdateHeadTracking();
        EXPECT_LE(std::fabs(p->m_HeadTracker.m_H), 1.0f);
        EXPECT_LE(std::fabs(p->m_HeadTracker.m_V), 1.0f);
        g_ObjMgr.DestroyObject(p->m_SwitchGuid);
    }
}

TEST_F(wemble_hands, ChainAttackStopsTheHeadAndTheLookAround)
{
    wemble* p = Start();
    Arm(true, 1);
    Step(3);
    p->m_LookAroundState = 0;
    Tap(&wemble_combat::bAttack);
    ASSERT_EQ(p->m_CurrentState, STATE_CHAIN_ATTACK);
    const f32 h = p->m_HeadTracker.m_H;
    Step(5);
    EXPECT_EQ(p->m_bHeadTrackAllowed, 0);
    EXPECT_FLOAT_EQ(p->m_HeadTracker.m_H, h) << "no easing while stopped";
    EXPECT_EQ(p->m_LookAroundState, 0);
}

TEST_F(wemble_hands, LookAroundSweepsBothWaysAndEnds)
{
    wemble* p = Start();
    p->m_bHeadTrackAllowed = 1;
    p->UpdateHeadTracking();
    p->m_LookAroundState = 1;
    std::vector<s32> States;
    for (s32 i = 0; i < 400 && p->m_LookAroundState != 8; i++)
    {
        p->m_fDeltaTime = 1.0f / 30.0f;
        p->UpdateHeadTracking();
        if (States.empty() || States.back() != p->m_LookAroundState)
            States.push_back(p->m_LookAroundState);
    }
    const std::vector<s32> Expected = {1, 7, 3, 4, 8};
    EXPECT_EQ(States, Expected);
}

//------------------------------------------------------------------ web strands

TEST_F(wemble_hands, WebStrandsFillFreeRecordsAndHoldUntilTheFirstEnds)
{
    wemble* p = Start();
    for (s32 i = 0; i < 17; i++)
        p->AddWebStrand(i == 0 ? 1.0f : 5.0f, vector3(1, 0, 0));
    s32 Alive = 0;
    for (const web_strand& S : p->m_Strands)
        Alive += S.TimeLeft > 0.0f ? 1 : 0;
    EXPECT_EQ(Alive, 16) << "a 17th strand is dropped";
    EXPECT_TRUE(p->IsHeldByWebs());
    H.Seconds(1.2f);
    EXPECT_FALSE(p->IsHeldByWebs()) << "held only while the first record lives";
    EXPECT_GT(p->m_Strands[1].TimeLeft, 0.0f);
    // The ring cannot go on while held.
    p->ClearWebStrands();
    p->AddWebStrand(5.0f, vector3(1, 0, 0));
    p->RequestRingToggle();
    Step();
    EXPECT_EQ(p->m_bInvisible, 0);
    EXPECT_NE(std::find(H.Sounds.begin(), H.Sounds.end(), "Wemble_00_41"), H.Sounds.end());
}

TEST_F(wemble_hands, WebStrandWithoutDirectionStartsAtItsBone)
{
    wemble* p = Start();
    p->AddWebStrand(5.0f, vector3(0, 0, 0));
    const web_strand& S = p->m_Strands[0];
    for (s32 j = 1; j < WEB_CHAIN_POINTS; j++)
        EXPECT_EQ((S.Chain.Pos[j] - S.Chain.Pos[0]).Length(), 0.0f) << j;
}

TEST_F(wemble_hands, WebStrandFadesOverTheSecondHalf)
{
    struct row
    {
        f32 Left;
        f32 First, Last;
    } Rows[] = {{10.0f, 100.0f, 12.0f}, {5.0f, 50.0f, 6.0f}, {20.0f, 100.0f, 12.0f}};
    for (const row& R : Rows)
    {
        web_strand S;
        S.TotalTime = 20.0f;
        S.TimeLeft = R.Left;
        EXPECT_FLOAT_EQ(wemble::WebStrandAlpha(S, 0), R.First) << R.Left;
        EXPECT_FLOAT_EQ(wemble::WebStrandAlpha(S, 7), R.Last) << R.Left;
    }
}

TEST_F(wemble_hands, WebHitAddsThreeToSixStrandsAndForcedVisibility)
{
    wemble* p = Start();
    for (s32 Hit = 0; Hit < 4; Hit++)
    {
        p->ClearWebStrands();
        p->m_fHitDelay = 0.0f;
        p->TakePain(0, nullptr, 0, 1.0f, 0.0f, 0.0f, 10);
        s32 Alive = 0;
        for (const web_strand& S : p->m_Strands)
            Alive += S.TimeLeft > 0.0f ? 1 : 0;
        EXPECT_GE(Alive, 3);
        EXPECT_LE(Alive, 6);
        EXPECT_FLOAT_EQ(p->m_fForcedVisibleTime, 20.0f);
    }
}

TEST_F(wemble_hands, WebRibbonFacesTheEyeWithItsWidths)
{
    web_strand S;
    for (s32 j = 0; j < WEB_CHAIN_POINTS; j++)
        S.Chain.Pos[j] = vector3(0.0f, -10.0f * static_cast<f32>(j), 0.0f);
    vector3 V[2 * WEB_CHAIN_POINTS];
    wemble::BuildWebRibbon(S, vector3(0.0f, 0.0f, 1000.0f), V);
    for (s32 j = 0; j < WEB_CHAIN_POINTS; j++)
    {
        const f32 w = j == 0 ? 2.0f : 6.0f - 0.5f * static_cast<f32>(j);
        EXPECT_NEAR(std::fabs(V[2 * j].x - V[2 * j + 1].x), 2.0f * w, 0.01f) << j;
        EXPECT_NEAR(V[2 * j].z, 0.0f, 0.05f) << "spread across the view, not towards the eye";
    }
}

TEST_F(wemble_hands, PushedOverAnEdgeTheBoxDropsAndAJumpFlipsIt)
{
    static bool s_bSupport;
    static u32 s_Flags;
    static vector3 s_MovedTo;
    s_bSupport = true;
    s_Flags = 0;
    s_MovedTo = vector3(0, 0, 0);
    O.PushBox_HasSupport = [](object*, const vector3&) -> qbool { return s_bSupport; };
    O.PushBox_GetFlags = [](object*) { return s_Flags; };
    O.PushBox_StartFlip = [](object*) { s_Flags |= 4u; };
    O.PushBox_GetLastRestPosition = [](object* o) { return o->GetPosition() - vector3(0, 0, 10); };
    O.PushBox_FindDropPoint = [](object* o, const vector3& d, vector3* pOut) -> qbool {
        *pOut = o->GetPosition() + d + vector3(0, -100, 0);
        return TRUE;
    };
    O.PushBox_MoveTo = [](object*, const vector3& To) { s_MovedTo = To; };
    wemble* p = Start();
    wcomb_thing* b = Thing(37, Around(100.0f, 0.0f));
    Use();
    ASSERT_EQ(p->m_CurrentState, STATE_PUSH_BLOCK);
    Step(20);
    EXPECT_EQ(Anim(), "PUSH_BLOCK_IDLE") << "in place after the lead-in";
    // A jump while pushing flips the box (the player does not jump).
    H.Pad.StickY = 1.0f;
    H.Pad.bJump = true;
    Step();
    H.Pad.bJump = false;
    EXPECT_EQ(p->m_CurrentState, STATE_PUSH_BLOCK);
    EXPECT_EQ(Anim(), "PUSH_BLOCK_FLIP");
    s_Flags = 0;
    Step(40);
    // Pushed over an edge: the box drops on along the push and the player lets go.
    s_bSupport = false;
    Step(2);
    EXPECT_EQ(b->State, 2);
    EXPECT_NEAR(s_MovedTo.y, b->GetPosition().y - 100.0f, 0.01f);
    EXPECT_NE(p->m_CurrentState, STATE_PUSH_BLOCK);
    H.Pad.StickY = 0.0f;
}
