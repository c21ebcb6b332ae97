// The bridge troll's fight: its tests and phases, the anger meter, the charge
// target and the falling stalactites.
#include "Support/NPC/AI/Bosses/BridgeTrollAttackState.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Character/PainInfo.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/Bosses/BossHelpers.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/World/Projectiles/Projectile.h"
#include "q_math.h"
#include "q_random.h"

#include <cmath>

namespace
{
// Runs the bridge troll's fight as a phase machine over the controller's goal queue. UpdatePhase
// picks the next phase from the troll's bearing, distance and health once goals finish or a flinch
// interrupts, and EnterPhase queues the matching animation or run. Hits taken fill an anger meter
// through OnPain; when it is full, the next flinch starts a fixed sequence to the arena centre and
// into a charge, whose end empties the meter. The phase methods call AIState's versions directly,
// so nothing AttackState does in them runs.
constexpr f32 BRIDGETROLL_LOOK_ANGLE = 1.0471976f;  // 60 degrees: look around first
constexpr f32 BRIDGETROLL_TURN_ANGLE = 0.2617994f;  // 15 degrees: turn first
constexpr f32 BRIDGETROLL_WIDE_TURN = 1.3089969f;   // 75 degrees: the wide turn animations
constexpr f32 BRIDGETROLL_STOMP_REACH = 200.0f;     // within reach + this a stomp closes in, beyond it a run
constexpr f32 BRIDGETROLL_FULL_ANGER = 100.0f;
constexpr f32 BRIDGETROLL_ANGER_DECAY = 0.5f;      // per second while the meter is not full
constexpr f32 BRIDGETROLL_ANGER_PER_HIT = 60.0f;   // divided by the health tier + 1
constexpr s32 BRIDGETROLL_BLOCK_ARMOUR = 3;        // a hit the armour stopped adds no anger
constexpr f32 BRIDGETROLL_UNSENSED_TIME = 30.0f;   // then the troll goes alert
constexpr f32 BRIDGETROLL_FIRST_ROCK_OFFSET = 50.0f;
constexpr f32 BRIDGETROLL_ROCK_LOW = 1000.0f;
constexpr f32 BRIDGETROLL_ROCK_HIGH = 1500.0f;
constexpr f32 BRIDGETROLL_DEGREES = 0.0055555557f; // pi / 180 over pi
// boss_TurnAnim receives this array with a bearing and the wide-turn angle and no other hint, so
// the order, from wide left to wide right, must stay.
const char* const s_TrollTurns[4] = {"CombatTurnLeft90", "CombatTurnLeft", "CombatTurnRight", "CombatTurnRight90"};

// The value -1 lies outside the range from 0 upwards that UpdatePhase sends, which marks the meter
// as hidden.
void bridgetroll_HideMeter() { g_Hud.SetBossMeter(-1, 0); }
} // namespace

// With m_AttacksUntilPound at 0, the first attack chosen in the fight is the ground pound.
BridgeTrollAttackState::BridgeTrollAttackState(const char* pName, StateController* pController)
    : AttackState(pName, pController), m_ArenaCentre(0), m_Pillars{0, 0, 0}, m_PillarLockonFudge(10),
      m_StalactiteVolume(0), m_ChargeTarget(0), m_HealthTier(0), m_Anger(0.0f), m_AttacksUntilPound(0)
{
}

// The marker is looked up first, so one that is already gone is not destroyed a second time.
BridgeTrollAttackState::~BridgeTrollAttackState()
{
    // The charge target is the state's own volume: it goes with the state.
    if (m_ChargeTarget && g_ObjMgr.LockObjectEvenIfDeactivated(m_ChargeTarget))
        g_ObjMgr.DestroyObject(m_ChargeTarget);
}

void BridgeTrollAttackState::Reset()
{
    m_Anger = 0.0f;
    AttackState::Reset();
}

const char* BridgeTrollAttackState::GetPhaseName(s32 Phase)
{
    switch (Phase)
    {
    case BRIDGETROLL_LOOK: return "Loooking for the target";
    case BRIDGETROLL_TURN: return "Turning around";
    case BRIDGETROLL_STOMP: return "Sumo Stomp";
    case BRIDGETROLL_CHASE: return "Chasing Target";
    case BRIDGETROLL_POUND: return "Pounding the Ground";
    case BRIDGETROLL_VERTICAL_SMASH: return "Vertical Smash";
    case BRIDGETROLL_POUND_TO_IDLE: return "Attack to Idle";
    case BRIDGETROLL_TAUNT: return "Taunting";
    case BRIDGETROLL_FACE_CENTRE: return "Facing Arena Center";
    case BRIDGETROLL_TO_CENTRE: return "Wandering to charge position";
    case BRIDGETROLL_TURN_FOR_CHARGE: return "Turning for Charge Prep";
    case BRIDGETROLL_CHARGE_PREP: return "Charge prep";
    case BRIDGETROLL_CHARGE_TURN: return "Turning around";
    case BRIDGETROLL_CHARGE: return "Blindly Charging";
    case BRIDGETROLL_CHARGE_RECOVER: return "Recovering From Charge";
    default: return AttackState::GetPhaseName(Phase);
    }
}

// The meter belongs to the global HUD and would stay on screen without the state. Leaving the
// state, the owner's death and its deactivation therefore each take it down.
void BridgeTrollAttackState::OnExit() { bridgetroll_HideMeter(); }
void BridgeTrollAttackState::OnOwnerKilled() { bridgetroll_HideMeter(); }
void BridgeTrollAttackState::OnOwnerDeactivated() { bridgetroll_HideMeter(); }

// Defending needs the block-and-jump defence kind, and even then it is refused during the five
// phases listed, in which the troll is striking or charging. Walking, turning, taunting and
// recovering leave it allowed.
qbool BridgeTrollAttackState::CanDefend()
{
    if (m_DefenceKind != AIDEFENCE_BLOCK_JUMP)
        return FALSE;
    switch (m_Phase)
    {
    case BRIDGETROLL_SLAP:
    case BRIDGETROLL_POUND:
    case BRIDGETROLL_VERTICAL_SMASH:
    case BRIDGETROLL_JUMP_SMASH:
    case BRIDGETROLL_CHARGE: return FALSE;
    default: return TRUE;
    }
}

s32 BridgeTrollAttackState::OnPain(guid Attacker, PainInfo& Pain)
{
    // A hit adds 60, 30 or 20 at health tier 0, 1 or 2, so two hits can fill the meter at tier 0,
    // while tier 2 takes at least five. The + 1 also keeps the divisor from being zero. The tier
    // is the one left by the last AttackChoice, not one worked out at the moment of the hit.
    if (Pain.m_BlockResult != BRIDGETROLL_BLOCK_ARMOUR)
        m_Anger += BRIDGETROLL_ANGER_PER_HIT / static_cast<f32>(m_HealthTier + 1);
    return AIState::OnPain(Attacker, Pain);
}

//------------------------------------------------------------------ tests

f32 BridgeTrollAttackState::TargetBearing()
{
    NPCObject* pNPC = GetOwnerNPC();
    // The result is signed, and EnterPhase treats a positive bearing as a turn to the left.
    // Without an NPC or controller it is 0, which the tests read as already facing the target.
    return (pNPC && m_pController) ? aistate_Bearing(m_pController->GetWorldTargetOffset(), pNPC->GetHeading()) : 0.0f;
}

// The three tests share one contract: *pOut is written only when TRUE is returned, so callers can
// chain them on a single variable.
qbool BridgeTrollAttackState::LookTest(s32* pOut)
{
    if (std::fabs(TargetBearing()) < BRIDGETROLL_LOOK_ANGLE)
        return FALSE;
    *pOut = BRIDGETROLL_LOOK;
    return TRUE;
}

qbool BridgeTrollAttackState::TurnTest(s32* pOut)
{
    if (std::fabs(TargetBearing()) <= BRIDGETROLL_TURN_ANGLE)
        return FALSE;
    *pOut = BRIDGETROLL_TURN;
    return TRUE;
}

qbool BridgeTrollAttackState::MoveTest(s32* pOut)
{
    // The attack radius itself counts as close enough. With a radius of 300, a target at 300 needs
    // no move, one at 450 is closed in on with a stomp, and one at 501 is run down.
    const f32 Dist = aistate_TargetDistance(m_pController);
    if (Dist <= m_AttackRadius)
        return FALSE;
    *pOut = Dist <= m_AttackRadius + BRIDGETROLL_STOMP_REACH ? BRIDGETROLL_STOMP : BRIDGETROLL_CHASE;
    return TRUE;
}

// Besides choosing, this refreshes m_HealthTier, which OnPain and the pound countdown use later.
// With 300 maximum health, tier 1 starts at 200 and tier 2 at 100; the second test must come last
// because it overrides the first.
s32 BridgeTrollAttackState::AttackChoice()
{
    NPCObject* pNPC = GetOwnerNPC();
    m_HealthTier = 0;
    if (pNPC)
    {
        const f32 Health = pNPC->GetHealth(), Max = pNPC->GetMaxHealth();
        if (Health <= Max * 2.0f / 3.0f)
            m_HealthTier = 1;
        if (Health <= Max * 1.0f / 3.0f)
            m_HealthTier = 2;
    }
    // A spent countdown forces the pound ahead of the random draw.
    if (m_AttacksUntilPound <= 0)
        return BRIDGETROLL_POUND;
    // The draw goes up to 100, 150 or 200 by tier, and each choice below takes a band of 50. Tier
    // 0 therefore knows only the slap and the taunt, tier 1 adds the vertical smash, and tier 2
    // adds the jump smash.
    const s32 c = q_irand(1, (m_HealthTier + 2) * 50);
    if (c <= 50)
        return BRIDGETROLL_SLAP;
    if (c <= 100)
        return BRIDGETROLL_TAUNT;
    if (c <= 150)
        return BRIDGETROLL_VERTICAL_SMASH;
    return BRIDGETROLL_JUMP_SMASH;
}

// Facing comes before distance and distance before attacking, so an attack is chosen only when the
// target is within 15 degrees and inside the attack radius.
s32 BridgeTrollAttackState::ShortChain()
{
    s32 p = 0;
    if (TurnTest(&p) || MoveTest(&p))
        return p;
    return AttackChoice();
}

// Puts the look-around ahead of the short chain. The looking phase itself goes on through
// ShortChain, since a target still 60 degrees or more to the side would otherwise start the same
// look again.
s32 BridgeTrollAttackState::FullChain()
{
    s32 p = 0;
    return LookTest(&p) ? p : ShortChain();
}

//------------------------------------------------------------------ phases

s32 BridgeTrollAttackState::UpdatePhase(f32 Dt, s32 Proposed)
{
    StateController* pSC = m_pController;
    // Without a lockable target the update ends here, so the anger neither decays nor reaches the
    // HUD, and AIState::UpdatePhase is not called.
    if (!pSC || !g_ObjMgr.LockObject(pSC->GetTargetGuid()))
        return 0;
    // Below 100 the meter drains by 0.5 a second, so a single hit worth 60 takes two minutes to
    // fade. Once it reaches 100 it stops draining, and any excess is cut: two quick hits giving
    // 120 are held at 100.
    if (m_Anger < BRIDGETROLL_FULL_ANGER)
        m_Anger -= BRIDGETROLL_ANGER_DECAY * Dt;
    else
        m_Anger = BRIDGETROLL_FULL_ANGER; // a full meter waits for the charge
    if (m_Anger < 0.0f)
        m_Anger = 0.0f;
    g_Hud.SetBossMeter(q_TruncClamp(m_Anger, 0, 100000), m_Phase == BRIDGETROLL_POUND ? 1 : 0);

    NPCObject* pNPC = GetOwnerNPC();
    const qbool bDone = pSC->IsGoalQueueEmpty();
    const qbool bFlinching = (pNPC && pNPC->GetPhysController() && pNPC->GetPhysController()->IsFlinching()) ? TRUE : FALSE;
    // Measured against the target, not the arena centre, so the charge phases below use it to see
    // whether the troll still has to turn before running.
    const qbool bTurned = std::fabs(TargetBearing()) > BRIDGETROLL_TURN_ANGLE ? TRUE : FALSE;
    s32 p = Proposed;
    switch (m_Phase)
    {
    case AIPHASE_NONE: p = ShortChain(); break;
    // This is the only way into the charge sequence: a full meter must meet a flinch. The troll
    // turns first if the centre is more than 15 degrees off, otherwise it runs there at once.
    case AIPHASE_FLINCHING:
        if (m_Anger < BRIDGETROLL_FULL_ANGER)
            p = FullChain();
        else if (object* pCentre = m_ArenaCentre ? g_ObjMgr.LockObject(m_ArenaCentre) : nullptr)
            p = std::fabs(boss_BearingOf(pNPC, pCentre->GetPosition())) > BRIDGETROLL_TURN_ANGLE ? BRIDGETROLL_FACE_CENTRE
                                                                                              : BRIDGETROLL_TO_CENTRE;
        break;
    case BRIDGETROLL_LOOK:
        if (bFlinching || bDone)
            p = ShortChain();
        break;
    case BRIDGETROLL_TURN:
        // MoveTest writes the move phase into p when it succeeds. Otherwise the attack is chosen
        // without testing the bearing again, so one turn is not followed by another.
        if (bDone && !MoveTest(&p))
            p = AttackChoice();
        break;
    case BRIDGETROLL_STOMP:
    // Arriving leads straight to an attack, with neither the distance nor the bearing tested
    // again.
    case BRIDGETROLL_CHASE:
        if (bDone)
            p = AttackChoice();
        break;
    case BRIDGETROLL_POUND:
        // A flinch breaks off the pound and skips the PoundToIdle recovery, which follows only a
        // pound that was finished.
        if (bFlinching)
            p = FullChain();
        else if (bDone)
            p = BRIDGETROLL_POUND_TO_IDLE;
        break;
    case BRIDGETROLL_JUMP_SMASH:
        if (bFlinching || bDone)
        {
            // The rocks fall only when the smash has played out; a flinch that cuts it short
            // brings none down.
            if (bDone)
                DropStalactites();
            p = FullChain();
        }
        break;
    case BRIDGETROLL_SLAP:
    case BRIDGETROLL_VERTICAL_SMASH:
    case BRIDGETROLL_POUND_TO_IDLE:
    case BRIDGETROLL_TAUNT:
        if (bFlinching || bDone)
            p = FullChain();
        break;
    // From here to the recovery the phases wait for their goals alone and do not look at
    // bFlinching, so pain does not break the sequence off.
    case BRIDGETROLL_FACE_CENTRE:
        if (bDone)
            p = BRIDGETROLL_TO_CENTRE;
        break;
    case BRIDGETROLL_TO_CENTRE:
        if (bDone)
            p = bTurned ? BRIDGETROLL_TURN_FOR_CHARGE : BRIDGETROLL_CHARGE_PREP;
        break;
    case BRIDGETROLL_TURN_FOR_CHARGE:
        if (bDone)
            p = BRIDGETROLL_CHARGE_PREP;
        break;
    case BRIDGETROLL_CHARGE_PREP:
        if (bDone)
            p = bTurned ? BRIDGETROLL_CHARGE_TURN : BRIDGETROLL_CHARGE;
        break;
    case BRIDGETROLL_CHARGE_TURN:
        if (bDone)
            p = BRIDGETROLL_CHARGE;
        break;
    case BRIDGETROLL_CHARGE:
        if (bDone)
        {
            p = BRIDGETROLL_CHARGE_RECOVER;
            // Emptied only when the run ends. Until then the full meter neither drains nor grows,
            // and hits taken during the recovery already count towards the next charge.
            m_Anger = 0.0f;
        }
        break;
    case BRIDGETROLL_CHARGE_RECOVER:
        if (bDone)
            p = FullChain();
        break;
    default: p = FullChain(); break;
    }
    return AIState::UpdatePhase(Dt, p);
}

void BridgeTrollAttackState::EnterPhase(s32 Phase)
{
    StateController* pSC = m_pController;
    NPCObject* pNPC = GetOwnerNPC();
    const guid Target = GetTargetGuid();
    const guid ScTarget = pSC ? pSC->GetTargetGuid() : 0;
    switch (Phase)
    {
    case BRIDGETROLL_LOOK: boss_QueueNamed(pSC, "LookAround", Target); break;
    case BRIDGETROLL_TURN:
    case BRIDGETROLL_TURN_FOR_CHARGE:
        boss_QueueNamed(pSC, boss_TurnAnim(TargetBearing(), BRIDGETROLL_WIDE_TURN, s_TrollTurns), ScTarget);
        break;
    case BRIDGETROLL_STOMP: boss_QueueNamed(pSC, "CombatWalkForward", Target); break;
    case BRIDGETROLL_CHASE:
        // The run stops at the same radius MoveTest uses, so the troll arrives inside its attack
        // distance. The queueing call may give back no goal, hence the test.
        if (GoalGotoTarget* g = boss_QueueGotoNamed(pSC, Target, "Run"))
            g->m_ArriveDistance = m_AttackRadius;
        break;
    case BRIDGETROLL_SLAP:
        if (pSC)
            pSC->ClearMessageSource();
        m_AttacksUntilPound--;
        boss_QueueNamed(pSC, "SlapLow", Target);
        break;
    case BRIDGETROLL_POUND:
        if (pSC)
            pSC->ClearMessageSource();
        // Allows 1, 3 or 5 further attacks by health tier before the next pound. At tier 0 the
        // following attack brings the countdown from 1 to 0, and the next AttackChoice pounds
        // again.
        m_AttacksUntilPound = 2 * m_HealthTier + 1;
        boss_QueueNamed(pSC, "GroundSmash", Target);
        break;
    case BRIDGETROLL_VERTICAL_SMASH:
    case BRIDGETROLL_JUMP_SMASH:
        if (pSC)
            pSC->ClearMessageSource();
        m_AttacksUntilPound--;
        boss_QueueNamed(pSC, Phase == BRIDGETROLL_JUMP_SMASH ? "JumpSmash" : "VerticalSmash", 0);
        break;
    case BRIDGETROLL_POUND_TO_IDLE: boss_QueueNamed(pSC, "PoundToIdle", Target); break;
    case BRIDGETROLL_TAUNT:
        // A taunt counts as an attack here, so it too brings the next pound closer.
        m_AttacksUntilPound--;
        boss_QueueNamed(pSC, "Yell", ScTarget);
        break;
    case BRIDGETROLL_FACE_CENTRE:
    {
        object* pCentre = m_ArenaCentre ? g_ObjMgr.LockObject(m_ArenaCentre) : nullptr;
        // The turn is picked from the bearing to the arena centre, unlike the other turns, which
        // use the target. A centre that cannot be locked gives a bearing of 0.
        const f32 b = pCentre ? boss_BearingOf(pNPC, pCentre->GetPosition()) : 0.0f;
        boss_QueueNamed(pSC, boss_TurnAnim(b, BRIDGETROLL_WIDE_TURN, s_TrollTurns), m_ArenaCentre);
        break;
    }
    case BRIDGETROLL_TO_CENTRE:
        if (pNPC)
            pNPC->SetHitsLanded(0);
        if (GoalGotoTarget* g = boss_QueueGotoNamed(pSC, m_ArenaCentre, "RunToCenter"))
            g->m_GotoFlags &= ~GOTO_FLAG_STRAFE;
        break;
    case BRIDGETROLL_CHARGE_PREP:
        // The marker must be placed before its GUID is queued, because the first call creates it
        // and m_ChargeTarget is 0 until then. During the preparation it stands on the player, with
        // pillars left out.
        PlaceChargeTarget(FALSE);
        boss_QueueNamed(pSC, "ChargePrep", m_ChargeTarget);
        break;
    case BRIDGETROLL_CHARGE_TURN:
        boss_QueueNamed(pSC, TargetBearing() > 0.0f ? "ChargeTurnLeft" : "ChargeTurnRight", ScTarget);
        break;
    case BRIDGETROLL_CHARGE:
        // Placed afresh, now with pillars considered. The goal is the marker and not the player,
        // so a player who moves after this moment does not draw the charge along.
        PlaceChargeTarget(TRUE);
        boss_QueueGotoNamed(pSC, m_ChargeTarget, "ChargeAttack");
        break;
    case BRIDGETROLL_CHARGE_RECOVER: boss_QueueNamed(pSC, "ChargeRecover", ScTarget); break;
    default: break;
    }
    AIState::EnterPhase(Phase);
}

s32 BridgeTrollAttackState::FilterStateChange(s32 Proposed)
{
    StateController* pSC = m_pController;
    NPCObject* pNPC = GetOwnerNPC();
    SenseController* pSenses = pNPC ? pNPC->GetSenseController() : nullptr;
    s32 Request = Proposed;
    // All four conditions must hold. A controller without an alert state keeps the proposed state
    // however long the target goes unsensed.
    if (pSC && !pSC->HasTarget() && pSenses && pSenses->GetTimeSinceSensed() > BRIDGETROLL_UNSENSED_TIME &&
        pSC->HasState(STATE_ALERT))
        Request = STATE_ALERT;
    return AIState::FilterStateChange(Request);
}

//------------------------------------------------------------------ the charge and the stalactites

void BridgeTrollAttackState::PlaceChargeTarget(qbool bPillars)
{
    // One marker volume is kept and moved between charges; a new one is made only when none exists
    // or the old one can no longer be found.
    object* pMarker = m_ChargeTarget ? g_ObjMgr.LockObjectEvenIfDeactivated(m_ChargeTarget) : nullptr;
    if (!pMarker)
    {
        m_ChargeTarget = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        pMarker = m_ChargeTarget ? g_ObjMgr.LockObjectEvenIfDeactivated(m_ChargeTarget) : nullptr;
    }
    object* pPlayer = NPCObject::GetPlayerObject();
    NPCObject* pNPC = GetOwnerNPC();
    // Without a player the marker stays where it was last put.
    if (!pMarker || !pPlayer)
        return;
    const vector3 PlayerAt = pPlayer->GetPosition();
    pMarker->Move(PlayerAt, FALSE);
    if (!bPillars || !pNPC)
        return;
    const vector3 Me = pNPC->GetPosition();
    // With x as the first argument, the angle is measured from the z axis. Only the difference
    // between two such angles is used below, so both must be taken the same way.
    const f32 ToPlayer = q_atan2(PlayerAt.x - Me.x, PlayerAt.z - Me.z);
    // The fudge is in degrees to either side: the default of 10 gives 10 * pi / 180, about 0.175
    // radians, a cone 20 degrees wide in all.
    const f32 Cone = static_cast<f32>(m_PillarLockonFudge) * Q_PI * BRIDGETROLL_DEGREES;
    for (guid Pillar : m_Pillars)
    {
        object* p = Pillar ? g_ObjMgr.LockObject(Pillar) : nullptr;
        if (!p)
            continue;
        // The difference of the two angles is shifted by pi, wrapped and shifted back, so
        // directions on both sides of the half-turn compare correctly: -175 against 175 degrees
        // gives 10, not -350. Distance plays no part in the test.
        const vector3 At = p->GetPosition();
        // The later pillar in the cone wins.
        const f32 d = q_ModAngle(q_atan2(At.x - Me.x, At.z - Me.z) - ToPlayer + Q_PI) - Q_PI;
        if (d >= -Cone && d <= Cone)
            pMarker->Move(At, FALSE);
    }
}

void BridgeTrollAttackState::DropStalactites()
{
    object* pVolume = m_StalactiteVolume ? g_ObjMgr.LockObject(m_StalactiteVolume) : nullptr;
    // Without a lockable volume nothing falls, not even the rock meant for the player.
    if (!pVolume)
        return;
    object* pPlayer = NPCObject::GetPlayerObject();
    const guid Owner = m_pController ? m_pController->GetOwnerGuid() : 0;
    for (s32 i = 0; i < BRIDGETROLL_STALACTITES; i++)
    {
        vector3 Drop = pVolume->GetPosition();
        // The first rock lands near the player, 50 units off on both axes; the others are spread
        // at random over the volume's box. With no player only the first is left out.
        if (i == 0)
        {
            if (!pPlayer)
                continue;
            const vector3 At = pPlayer->GetPosition();
            Drop.x = At.x - BRIDGETROLL_FIRST_ROCK_OFFSET;
            Drop.z = At.z - BRIDGETROLL_FIRST_ROCK_OFFSET;
        }
        else
        {
            const bbox& Box = pVolume->GetBBox();
            Drop.x = q_frand(Box.Min.x, Box.Max.x);
            Drop.z = q_frand(Box.Min.z, Box.Max.z);
        }
        // Start and landing point share x and z, so the path is vertical. The height drawn between
        // 1000 and 1500 differs from rock to rock, which staggers the falls.
        const vector3 Start(Drop.x, Drop.y + q_frand(BRIDGETROLL_ROCK_LOW, BRIDGETROLL_ROCK_HIGH), Drop.z);
        Projectile::Launch(BRIDGETROLL_STALACTITE_PROJECTILE, Owner, Start, Drop);
    }
}

//------------------------------------------------------------------ properties and settings

aistate_fields BridgeTrollAttackState::TrollFields()
{
    // Rows hold the addresses of this object's members, so the table must not outlive the state;
    // the methods below build it anew for each call. The closing 6 is the number of rows and has
    // to change with them. The name strings must stay exactly as spelled, since paths and records
    // are matched against them.
    return {{{"Arena Center", "ArenaCenterVolume", AISTATE_FIELD_VOLUME, &m_ArenaCentre},
             {"Pillar1", "Pillar1", AISTATE_FIELD_VOLUME, &m_Pillars[0]},
             {"Pillar2", "Pillar2", AISTATE_FIELD_VOLUME, &m_Pillars[1]},
             {"Pillar3", "Pillar3", AISTATE_FIELD_VOLUME, &m_Pillars[2]},
             {"Pillar Lockon Fudge Degrees", "PillarLockonFudge", AISTATE_FIELD_INT, &m_PillarLockonFudge},
             {"Stalactite Falling Volume", "StalactitieFallingVolume", AISTATE_FIELD_VOLUME, &m_StalactiteVolume}},
            6};
}

void BridgeTrollAttackState::EnumerateProperties(prop_enum& List)
{
    AttackState::EnumerateProperties(List);
    aistate_EnumerateFields(List, m_Name.Get(), TrollFields());
}

qbool BridgeTrollAttackState::SetProperty(const char* pPath, const prop_query& Query)
{
    const s32 r = aistate_SetField(pPath, Query, m_Name.Get(), TrollFields());
    // A negative result means the path names none of these fields, and only then is AttackState
    // asked. Zero means the field was found but the value refused, which is returned as FALSE.
    return r >= 0 ? (r ? TRUE : FALSE) : AttackState::SetProperty(pPath, Query);
}

qbool BridgeTrollAttackState::GetProperty(prop_query* pOut, const char* pPath)
{
    return aistate_GetField(pOut, pPath, m_Name.Get(), TrollFields()) ? TRUE : AttackState::GetProperty(pOut, pPath);
}

void BridgeTrollAttackState::ReadSettings(bin_in& In)
{
    // The troll's own fields are read from the record before AttackState reads its share of the
    // same record.
    aistate_ReadFields(In, TrollFields(), GetController());
    AttackState::ReadSettings(In);
}
