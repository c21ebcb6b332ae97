// NPCObject: construction and ownership of the controllers, the creature
// type and its specials, the ability flags, the engine hooks, cinema control,
// the switches and the creature-type tests.
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/NPC/NPCObject/NPCHooks.h"

#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "q_file.h"
#include "q_math.h"
#include "q_context.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_plus.h"

#include <cmath>
#include <cstdio>

namespace
{
// Runs an NPC from construction to removal, with the control flags as the state its methods share.
// OnInit creates the movement, state and sense controllers, so methods that may run without them
// test the pointers first. Setting a creature type loads its definition, then its specials, then
// the ability table used to decide what it can do. Each logic step passes a chain of gates
// (settling, removal, override, falling, death, sleep) and only then reaches the full update,
// where senses, state, movement and attacks run in that order. Cinema control nests by depth, and
// the last release gives the NPC its own animation player back.
s32 s_LiveNPCs = 0;


bool npc_TypeIn(s32 Type, std::initializer_list<s32> List)
{
    for (s32 t : List)
        if (t == Type)
            return true;
    return false;
}
} // namespace

// The controllers stay null until OnInit. The sleep timer starts at 4.1, already past the delay of
// 4, so a distant NPC that may sleep does so on its first step instead of waiting.
NPCObject::NPCObject()
    : m_pLogFile(nullptr), m_bLogFailed(FALSE), m_bLogStates(FALSE), m_bLogAnimation(FALSE), m_BlockCount(0), m_pHeldProps(nullptr),
      m_CinemaControlDepth(0), m_ControlFlags(NPC_CF_INITIAL), m_ShadowDecal(-1), m_ShadowRadius(0.0f),
      m_DeathCinemaGuid(0), m_TimeSincePain(0.0f), m_LogClock(0.0f), m_HitPoints(10.0f), m_MaxHitPoints(10.0f),
      m_CouragePoints(3), m_DeathTimer(0.0f), m_SkidFactor(1.0f), m_AnimSpeed(1.0f), m_DeathFx("DeathEffect"),
      m_DeathAudio("EnemyDeathFade"), m_pStateController(nullptr), m_pPhysController(nullptr),
      m_pSenseController(nullptr), m_ActivitySphereRadius(0.0f), m_LastDt(1.0f), m_SleepTimer(4.1f),
      m_FreezeTimer(0.0f), m_FreezeRamp(0.0f), m_MoveTarget(0.0f, 0.0f, 0.0f),
      m_StatusFlags(NPC_SF_USE_DEFAULT_HPS | NPC_SF_USE_DEFAULT_CP | NPC_SF_USE_DEFAULT_PERSONAL_SPACE |
                    NPC_SF_USE_DEFAULT_LOCAL_BBOX),
      m_Scale(1.0f), m_bLastPainFromPlayer(FALSE), m_ArmorFactor(1.0f), m_bInvulnerable(FALSE),
      m_bSmoothGeometry(FALSE)
{
    // No ability is granted until a creature type is set and SetupAbilities fills the table.
    for (qbool& b : m_Abilities)
        b = FALSE;
    m_Team = 2;
    // OnReset restores the team from this value, so a later SetTeam lasts only until the next
    // reset.
    m_InitialTeam = 2;
    g_RscMgr.SetRHandleName(&m_hShadowTexture, "FX/ShadowDisc.qbmp");
    SetCameraCollision(FALSE);
    SetCameraFade(FALSE);
    s_LiveNPCs++;
}

NPCObject::~NPCObject()
{
    // Closing needs the test because fclose does not accept null, whereas the deletes below do.
    if (m_pLogFile)
        std::fclose(m_pLogFile);
    delete m_pPhysController;
    delete m_pStateController;
    delete m_pSenseController;
    ReleaseDrawing();
    // Frees only the record of names and guids; the prop objects themselves are destroyed in
    // OnKill.
    delete m_pHeldProps;
    if (--s_LiveNPCs < 0)
        s_LiveNPCs = 0;
    g_RscMgr.ReleaseRHandle(&m_hShadowTexture);
}

s32 NPCObject::GetLiveCount() { return s_LiveNPCs; }

void NPCObject::OnInit()
{
    m_pPhysController = new PhysController(GetGuid());
    m_pPhysController->SetOwner(this);
    m_pStateController = new StateController(GetGuid());
    m_pStateController->SetOwner(this);
    m_pSenseController = new SenseController(GetGuid());
    m_LocalBBox = bbox(vector3(-50.0f, -100.0f, -50.0f), vector3(50.0f, 100.0f, 50.0f));
    m_bSmoothGeometry = FALSE;
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
}

void NPCObject::OnKill()
{
    // The held props' objects are destroyed with the NPC.
    if (m_pHeldProps)
    {
        // Each guid is zeroed after use, so a second kill destroys nothing twice and HasWeapon
        // turns FALSE.
        for (guid* p : {&m_pHeldProps->WeaponGuid, &m_pHeldProps->RangedGuid, &m_pHeldProps->ShieldGuid,
                        &m_pHeldProps->AmmoGuid})
        {
            if (*p)
                g_ObjMgr.DestroyObject(*p);
            *p = 0;
        }
    }
}

void NPCObject::OnReset()
{
    // The NPC goes home before the controllers are reset, so they start again from the initial
    // position. SetRootToPosition can change where that home is.
    Move(m_InitialPosition, FALSE);
    SetStatus(NPC_SF_DEATH_CINEMA_STARTED, FALSE);
    m_Team = m_InitialTeam;
    CharacterObject::OnReset();
    if (m_pStateController)
        m_pStateController->Reset();
    if (m_pSenseController)
        m_pSenseController->Reset();
    if (m_pPhysController)
        m_pPhysController->Reset();
    // Lifting the removed flag lets OnAdvanceLogic run again; together with the restored hit
    // points this brings a dead NPC back into play.
    SetControl(NPC_CF_REMOVED, FALSE);
    SetControl(NPC_CF_DEATH_FX_PENDING, TRUE);
    m_DeathTimer = 0.0f;
    m_HitPoints = m_MaxHitPoints;
    m_BlockCount = 0;
}

namespace
{
// Where the main view's eye is; the engine's view 0 unless a test stands in.
qbool npc_DefaultEye(vector3* pOut)
{
    // Without a view the function reports FALSE, and AdvanceSleep then keeps the NPC awake.
    const view* pView = eng_GetView(0);
    if (!pView)
        return FALSE;
    *pOut = pView->GetPosition();
    return TRUE;
}
npc_eye_fn s_NpcEye = npc_DefaultEye;

constexpr f32 NPC_FALL_FLOOR = -90000.0f;
constexpr f32 NPC_SLEEP_DELAY = 4.0f;
// Compared with a squared distance, so it stands for 3000 units.
constexpr f32 NPC_EEL_WAKE_DISTANCE_SQ = 9000000.0f;
constexpr f32 NPC_MIN_MOVE_STEP = 0.0001f;
constexpr f32 NPC_FREEZE_RAMP_DIVISOR = 2.0f;
} // namespace

// The source is shared by all NPCs; passing null puts the default view back.
void NPCObject::SetEyeSource(npc_eye_fn Fn) { s_NpcEye = Fn ? Fn : npc_DefaultEye; }
qbool NPCObject::GetEye(vector3* pOut) { return s_NpcEye(pOut); }

void NPCObject::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("NPCObject::OnAdvanceLogic");
    // A landed teleport refreshes the collision triangles round the NPC for
    // two steps before it moves again. The step itself counts them down: an
    // NPC brought back or moved by its state would otherwise wait for ever.
    if (InvalidatePolyCache())
        return;
    // An NPC that is removed, or has neither state nor movement control, does no work and gives up
    // its bone cache. Its clocks stand still too, since they advance below.
    if ((m_ControlFlags & NPC_CF_REMOVED) || !(m_ControlFlags & (NPC_CF_DO_STATE_CONTROL | NPC_CF_DO_PHYS_CONTROL)))
    {
        if (m_pPhysController)
            m_pPhysController->GetAnimPlayer()->FreeBoneCache();
        return;
    }
    m_LastDt = DeltaTime;
    m_TimeSincePain += DeltaTime;
    m_LogClock += DeltaTime;
    // An override player leaves only the base class update; senses, states, sleep and the fall
    // test are all skipped.
    if (m_pOverridePlayer)
    {
        CharacterObject::OnAdvanceLogic(DeltaTime);
        return;
    }
    // An enemy of the player that drops this far is taken out of play. Others are held at the
    // floor: a y of -90500 becomes -90000, and the test catches them again on the next step if
    // they stay there.
    if (GetPosition().y <= NPC_FALL_FLOOR)
    {
        object* pPlayer = GetPlayerObject();
        if (pPlayer && pPlayer->IsCharacter() && IsEnemy(static_cast<CharacterObject*>(pPlayer)))
        {
            // Out of play at once, without a death effect.
            m_HitPoints = 0.0f;
            RemoveFromPlay();
            return;
        }
        const vector3 P = GetPosition();
        Move(vector3(P.x, NPC_FALL_FLOOR, P.z), FALSE);
    }
    // Written as a negation so that a NaN counts as dead as well. The dead still advance their
    // movement controller, but neither senses nor states.
    if (!(m_HitPoints > 0.0f))
    {
        AdvanceDeathTimer(m_LastDt);
        if (m_pPhysController)
            m_pPhysController->OnAdvanceLogic(m_LastDt);
        return;
    }
    if ((m_ControlFlags & NPC_CF_DRAW_HEALTH_METER) || IsBoss())
        AdvanceHealthMeter();
    // An NPC that loses the sleeping flag while asleep is woken here, as AdvanceSleep no longer
    // runs for it.
    if (m_ControlFlags & NPC_CF_SLEEPS)
        AdvanceSleep();
    else
        SetControl(NPC_CF_ASLEEP, FALSE);
    // Tested after AdvanceSleep, which may have changed the flag either way, so waking takes
    // effect in this same step.
    if (!(m_ControlFlags & NPC_CF_ASLEEP))
    {
        AdvanceFullUpdate(DeltaTime);
        CharacterObject::OnAdvanceLogic(DeltaTime);
    }
}

void NPCObject::AdvanceSleep()
{
    qcontext Scope("NPCObject::AdvanceSleep");
    vector3 Eye;
    const qbool bEye = s_NpcEye(&Eye);
    // Squared lengths avoid a square root. A missing eye gives 0 here, and bEye rules out sleep in
    // that case.
    const f32 d2 = bEye ? (Eye - GetPosition()).LengthSquared() : 0.0f;
    const f32 R = m_pSenseController ? m_pSenseController->GetHearingRange() : 0.0f;
    const qbool bWaiting = (m_pPhysController && m_pPhysController->GetPhysState() == PHYS_WAIT) ? TRUE : FALSE;
    // All conditions must hold for the timer to grow. With a hearing range of 800 the squared
    // distance must exceed 640000; creature type 19 must also be more than 3000 units away. One
    // failed condition wakes the NPC and restarts the wait.
    if (bEye && d2 > R * R && (m_ControlFlags & NPC_CF_NOT_IN_CINEMA) && !bWaiting &&
        (m_CreatureType != 19 || d2 > NPC_EEL_WAKE_DISTANCE_SQ))
        m_SleepTimer += m_LastDt;
    else
    {
        m_SleepTimer = 0.0f;
        SetControl(NPC_CF_ASLEEP, FALSE);
    }
    // The flag test makes FallAsleep run once per sleep, though the timer keeps growing. From 0
    // with steps of 0.5, eight steps reach exactly 4, which is not enough; the ninth puts the NPC
    // to sleep.
    if (!(m_ControlFlags & NPC_CF_ASLEEP) && m_SleepTimer > NPC_SLEEP_DELAY)
        FallAsleep();
}

void NPCObject::FallAsleep()
{
    SetControl(NPC_CF_ASLEEP, TRUE);
    // A sleeping boss gives up its health meter. The hook is optional, so it is tested before the
    // call.
    if (IsBoss())
    {
        SetStatus(NPC_SF_HEALTH_METER_SHOWN, FALSE);
        const npc_world_hooks& H = npc_GetWorldHooks();
        if (H.SetCharacterMeter)
            H.SetCharacterMeter(-1, 5, 0);
    }
    if (m_pStateController)
        m_pStateController->LeaveCombat();
}

void NPCObject::AdvanceFullUpdate(f32 DeltaTime)
{
    qcontext Scope("NPCObject::AdvanceFullUpdate");
    // The limits are the cosines of 90, 65 and 45 degrees, the smallest upward part a ground
    // normal may have. A 50 degree slope has about 0.64, too steep for the walker's 0.71 but
    // within the leaper's 0.42.
    static const f32 s_AnySlope = q_cos(Q_PI * 0.5f);
    static const f32 s_Leaper = q_cos(1.134464f);
    static const f32 s_Walker = q_cos(Q_PI * 0.25f);
    f32 Slope = s_Walker;
    // Tested first, so flagged ground lifts the limit even for category 6. The ground is the one
    // found by the last probe, before this step's movement.
    if (m_CreatureCategory == 11 || (m_GroundGuid && (m_GroundFlags & CHARACTER_SURFACE_FLAGGED)))
        Slope = s_AnySlope;
    else if (m_CreatureCategory == 6)
        Slope = s_Leaper;
    m_MinGroundNormalY = Slope;

    // Only the movement time is slowed by freezing; senses and states below still get the full
    // step.
    f32 Move = m_LastDt;
    if (m_FreezeTimer > 0.0f)
    {
        m_FreezeTimer -= DeltaTime;
        m_FreezeRamp -= DeltaTime;
        // The ramp shrinks along with the timer, so movement slows gradually. With a step of 0.1
        // and a ramp of 1.4 after the subtraction, the movement time is 0.07; a ramp below zero
        // would run time backwards, hence the clamp.
        Move = DeltaTime * m_FreezeRamp / NPC_FREEZE_RAMP_DIVISOR;
        if (Move < 0.0f)
            Move = 0.0f;
        if (m_FreezeTimer < 0.0f)
            InvalidateLighting(TRUE);
    }
    // Senses run before the state controller and that before movement, so what is noticed in this
    // step can shape the decision and the motion of the same step.
    if (m_pSenseController)
        m_pSenseController->OnAdvanceLogic(m_LastDt);
    if ((m_ControlFlags & NPC_CF_DO_STATE_CONTROL) && m_pStateController)
        m_pStateController->OnAdvanceLogic(m_LastDt);
    // A fully frozen NPC fails the minimum step and its movement controller is not advanced at
    // all.
    if ((m_ControlFlags & NPC_CF_DO_PHYS_CONTROL) && Move > NPC_MIN_MOVE_STEP && m_pPhysController)
        m_pPhysController->OnAdvanceLogic(Move);
    AdvanceEventProcessing();
    // The attacks follow the animation just advanced, once per logic step,
    // whether or not the NPC is drawn.
    EmitPain();
    // Done after movement, so that this step's motion cannot carry the NPC away from where it was
    // just placed.
    if (m_ControlFlags & NPC_CF_MOVE_PENDING)
        AdvanceMove();
    AdvanceSpecialEffects(m_LastDt);
    AdvanceDrowning();
}

void NPCObject::PostLoad()
{
    if (m_pPhysController)
        m_pPhysController->SyncAnimPlayer();
    if (m_pStateController)
        m_pStateController->ValidateStates();
    const s32 T = m_CreatureType;
    const s32 C = m_CreatureCategory;
    // These types and categories cast no shadow; the ranges include both ends.
    if ((T >= 20 && T <= 24) || (T >= 41 && T <= 43) || (T >= 55 && T <= 57) || C == 15 || C == 20 || C == 21 ||
        C == 22)
        SetControl(NPC_CF_DO_SHADOW, FALSE);
}

void NPCObject::OnObjectActivate()
{
    if (m_pStateController)
        m_pStateController->OnActivate();
    object::OnObjectActivate();
}

// Drops what an inactive NPC should not hold: shadow, meter flag, the senses' best guess and,
// last, the bone cache.
void NPCObject::OnObjectDeactivate()
{
    FreeShadow();
    UpdateProps(TRUE);
    if (IsBoss())
        SetStatus(NPC_SF_HEALTH_METER_SHOWN, FALSE);
    if (m_pStateController)
        m_pStateController->OnDeactivate();
    if (m_pSenseController)
        m_pSenseController->ClearBestGuess();
    object::OnObjectDeactivate();
    if (m_pPhysController)
        m_pPhysController->GetAnimPlayer()->FreeBoneCache();
}

void NPCObject::SetGeometryName(const char* pName) { m_GeometryName = pName ? pName : ""; }
const char* NPCObject::GetGeometryName() { return m_GeometryName.Get(); }

// A turn from the level record, a property or a link is the one the NPC keeps:
// the movement controller turns the body toward its desired yaw every step,
// so that heading is set along with the animation player's.
void NPCObject::OnRotate(const radian3* pRotation)
{
    qcontext Scope("NPCObject::OnRotate");
    if (!pRotation)
        return;
    if (m_pPhysController)
        m_pPhysController->SetYaw(*pRotation);
    m_Orientation = *pRotation;
}

//------------------------------------------------------------------ creature type

qbool NPCObject::SetCreatureType(s32 Type)
{
    // FALSE is also the answer for a type already set, so it does not by itself mean that loading
    // failed.
    if (Type == m_CreatureType || Type == 1)
        return FALSE;
    if (!CharacterObject::SetCreatureType(Type))
        return FALSE;
    // The order matters: specials and abilities read the type and category, so they follow the
    // base class's acceptance and the definition.
    LoadCreatureDefinition();
    SetupCreatureSpecials();
    SetupAbilities();
    return TRUE;
}

void NPCObject::SetupCreatureSpecials()
{
    if (m_CreatureCategory == 21)
        m_FlagsC |= OBJECT_FLAG_C_IN_WATER;
    if (m_pPhysController)
    {
        // A question, not a request to play (the type has no substitutes).
        if (NPCAnimInfo* pLip = m_pPhysController->GetAnimInfoFromType(NPCANIM_LIP_SYNC, 0, NPCANIM_MODE_ANY))
            SetLipSyncAnim(pLip->m_Name);
        m_pPhysController->InitTweakables();
    }
    // Skinned drawing is set as the default before SetupSpecialEffects, which can then change it
    // for creatures that draw directly.
    SetControl(NPC_CF_DRAW_SKINNED, TRUE);
    SetControl(NPC_CF_DRAW_DIRECT, FALSE);
    // The wisp's glow and the fireflies' swarm draw directly.
    SetupSpecialEffects();
}

// Asks the registry about the creature type, not about what is playing, so it works without a
// movement controller.
qbool NPCObject::HasAnimType(s32 AnimType)
{
    return NPCAnimRegistry::FindAnimByType(m_CreatureType, AnimType, NPCANIM_MODE_ANY) ? TRUE : FALSE;
}

void NPCObject::SetupAbilities() { SetupAbilitiesAndReport(); }

// Fills the table by fixed index; other code asks by the same numbers, as MoveBy does with 10, so
// entries must not be renumbered. Summary entries are computed after the entries they combine. The
// result tells whether the creature flies.
qbool NPCObject::SetupAbilitiesAndReport()
{
    qbool* a = m_Abilities;
    const s32 C = m_CreatureCategory;
    auto Has = [this](s32 t) -> qbool { return HasAnimType(t); };
    a[0] = (Has(NPCANIM_WALK) || Has(NPCANIM_RUN) || Has(NPCANIM_FLY)) ? TRUE : FALSE;
    a[1] = Has(NPCANIM_STRAFE_BACK);
    a[2] = Has(NPCANIM_STRAFE_LEFT);
    a[3] = Has(NPCANIM_STRAFE_RIGHT);
    a[4] = (a[1] && a[2] && a[3]) ? TRUE : FALSE;
    // Full strafing needs all three directions; a creature lacking just one gets FALSE.
    a[5] = Has(NPCANIM_JUMP);
    a[6] = Has(NPCANIM_SWING);
    a[7] = Has(NPCANIM_FLY);
    if (a[7])
        m_MoveFlags |= 1u;
    a[8] = C == 11 ? TRUE : FALSE;
    a[9] = C == 19 ? TRUE : FALSE;
    // Movement in general: any one way is enough, and category 19 counts without a movement
    // animation.
    a[10] = (a[0] || a[4] || a[5] || a[7] || a[8] || C == 19) ? TRUE : FALSE;
    a[11] = (Has(NPCANIM_EVADE_BACK) || Has(NPCANIM_EVADE_FORWARD) || Has(NPCANIM_EVADE_LEFT) ||
             Has(NPCANIM_EVADE_RIGHT))
                ? TRUE
                : FALSE;
    a[12] = Has(NPCANIM_BLOCK);
    // The animation alone is not enough: a shield name must already be recorded when the table is
    // built.
    a[13] = (Has(NPCANIM_SHIELD_BLOCK) && m_pHeldProps && m_pHeldProps->ShieldName.GetLength() > 0) ? TRUE : FALSE;
    a[14] = Has(NPCANIM_SHOVE);
    // Set out of numerical order because entry 15, just below, reads it.
    a[33] = Has(NPCANIM_BLOCK_JUMP);
    a[15] = (a[11] || a[12] || a[14] || a[33]) ? TRUE : FALSE;
    a[16] = (Has(NPCANIM_ATTACK) || Has(NPCANIM_JUMP_ATTACK)) ? TRUE : FALSE;
    a[17] = Has(NPCANIM_JUMP_ATTACK);
    a[18] = Has(NPCANIM_RANGED_ATTACK);
    a[19] = Has(NPCANIM_CAST_HEAL);
    a[20] = Has(NPCANIM_CAST_ATTACK);
    a[21] = (a[19] || a[20]) ? TRUE : FALSE;
    a[22] = (Has(NPCANIM_FLINCH_BACK) || Has(NPCANIM_FLINCH_FORWARD)) ? TRUE : FALSE;
    a[23] = Has(NPCANIM_FLINCH_FLINCH);
    a[24] = Has(NPCANIM_STRONG_FLINCH);
    a[25] = Has(NPCANIM_ARMORED_FLINCH);
    a[26] = TRUE;
    a[27] = Has(NPCANIM_TURN);
    a[28] = Has(NPCANIM_CEILING_IDLE);
    a[29] = Has(NPCANIM_ATTACH_TO_TARGET);
    a[30] = (Has(NPCANIM_ATTACK_HIT_RECOVER) || Has(NPCANIM_ATTACK_MISS_RECOVER)) ? TRUE : FALSE;
    a[31] = (C == 15 || C == 19) ? TRUE : FALSE;
    a[32] = C == 12 ? TRUE : FALSE;
    // The exact opposite of entry 31, so one of the two is always set.
    a[34] = (C != 15 && C != 19) ? TRUE : FALSE;
    return a[7];
}

// A null, empty or "NONE" name is ignored, which means it cannot be used to take away a prop set
// earlier.
void NPCObject::SetProp(s32 Kind, const char* pName)
{
    // The prop objects are made by the held-prop code; the record keeps the names.
    if (!pName || q_strcmp(pName, "NONE") == 0 || !pName[0])
        return;
    // The record is made on the first real name, so NPCs without props carry only a null pointer.
    if (!m_pHeldProps)
        m_pHeldProps = new npc_held_props;
    switch (Kind)
    {
    case NPC_PROP_WEAPON: m_pHeldProps->WeaponName = pName; break;
    case NPC_PROP_RANGED: m_pHeldProps->RangedName = pName; break;
    case NPC_PROP_SHIELD: m_pHeldProps->ShieldName = pName; break;
    case NPC_PROP_THROWN: m_pHeldProps->ThrownGeom = pName; break;
    case NPC_PROP_AMMO: m_pHeldProps->AmmoName = pName; break;
    default: break;
    }
    MakeHeldProp(Kind, pName);
}

// Goes by the prop object's guid, not its name: a recorded weapon whose object was not made does
// not count.
qbool NPCObject::HasWeapon() { return (m_pHeldProps && m_pHeldProps->WeaponGuid) ? TRUE : FALSE; }

//------------------------------------------------------------------ character slots

void NPCObject::SetTeam(s32 Team)
{
    // Joining team 0 drops the current target first, so the NPC does not go on pursuing it under
    // the new allegiance.
    if (Team == 0 && m_pStateController)
        m_pStateController->SetTargetGuid(0);
    m_Team = Team;
}

char_anim_player* NPCObject::GetAnimPlayer()
{
    return m_pPhysController ? m_pPhysController->GetAnimPlayer() : nullptr;
}

void NPCObject::StartSpeaking(s32 Voice)
{
    if (m_pStateController)
        m_pStateController->SetFlags(SC_FLAG_TALKING);
    CharacterObject::StartSpeaking(Voice);
}

void NPCObject::StopSpeaking()
{
    if (m_pStateController)
        m_pStateController->ClearFlags(SC_FLAG_TALKING);
    CharacterObject::StopSpeaking();
}

const char* NPCObject::GetStateName()
{
    // Returns the name of the triggered conversation, not of the behaviour state;
    // GetBehaviourStateName gives the latter.
    if (m_pStateController && IsStateControllerEnabled())
        return m_pStateController->GetTriggeredConversation().Get();
    return "";
}

// Answers two different questions. With the flag, an NPC at 0 hit points that has not yet been
// removed still counts as alive; without it, hit points alone decide.
qbool NPCObject::IsAlive(qbool bFlag)
{
    if (bFlag)
        return (m_ControlFlags & NPC_CF_REMOVED) ? FALSE : TRUE;
    return m_HitPoints > 0.0f ? TRUE : FALSE;
}

f32 NPCObject::GetFacingYaw()
{
    if (m_pPhysController)
        return m_pPhysController->GetAnimPlayer()->m_Yaw;
    return m_Orientation.Yaw;
}

f32 NPCObject::GetNoiseLevel()
{
    NPCAnimInfo* p = m_pPhysController ? m_pPhysController->GetCurrentAnim() : nullptr;
    return p ? p->m_NoiseLevel : 0.0f;
}

// Waking is necessary because a pending move is carried out only in the full update, which
// sleepers skip. With the timer at 0 the NPC cannot doze off again before the move is done. A
// second request before then replaces the first.
void NPCObject::SetMoveTarget(const vector3& Target)
{
    m_MoveTarget = Target;
    m_SleepTimer = 0.0f;
    SetControl(NPC_CF_ASLEEP, FALSE);
    SetControl(NPC_CF_MOVE_PENDING, TRUE);
}

//------------------------------------------------------------------ cinema control

void NPCObject::OnCinemaControlBegin(s32 Mode, s32 Arg) { CinemaControlBegin(Mode, Arg); }
// The pointer is used only as a yes or no and is not read through.
void NPCObject::OnCinemaControlEnd(void* pArg) { CinemaControlEnd(pArg ? 1 : 0); }

s32 NPCObject::CinemaControlBegin(s32 Mode, s32 bFlag)
{
    if (m_pStateController)
        m_pStateController->BeginOverride(Mode);
    // A removed NPC is respawned so that the cinema can use it; others just have their AI switched
    // on, which wakes them.
    if (m_ControlFlags & NPC_CF_REMOVED)
        Respawn();
    else
        SetRunAI(TRUE);
    // With this flag cleared AdvanceSleep cannot let the timer grow, so the NPC stays awake
    // however far the eye is.
    if (bFlag)
        SetControl(NPC_CF_NOT_IN_CINEMA, FALSE);
    return ++m_CinemaControlDepth;
}

void NPCObject::CinemaControlEnd(s32 bFlag)
{
    if (m_pStateController)
        m_pStateController->EndOverride();
    if (m_pPhysController)
        m_pPhysController->ProcessGoal();
    if (bFlag)
        SetControl(NPC_CF_NOT_IN_CINEMA, TRUE);
    // The test uses the depth before the decrement. From 2 it drops to 1 and the override stays;
    // from 1 the player is released. An unmatched end at 0 would give -1, which the reset brings
    // back to 0.
    if (m_CinemaControlDepth-- <= 1)
    {
        ReleaseOverrideAnimPlayer();
        m_CinemaControlDepth = 0;
    }
    // Move leaves the player's position alone during an override, so it is brought back in line
    // with the object here.
    if (char_anim_player* p = GetAnimPlayer())
        p->SetPosition(GetPosition());
}

//------------------------------------------------------------------ switches and queries

void NPCObject::SetRunAI(qbool bOn)
{
    // Switching the AI off does not put the NPC to sleep; only switching it on touches the sleep
    // state.
    SetControl(NPC_CF_RUN_AI, bOn);
    if (bOn)
        Wake();
}

void NPCObject::SetRootToPosition(qbool bOn, qbool bSetHome)
{
    // Rooting makes HandleMove skip collision and teleports skip the ground search. With bSetHome
    // the present spot also becomes the place OnReset returns to.
    SetControl(NPC_CF_ROOT_TO_POSITION, bOn);
    if (bOn && bSetHome)
        m_InitialPosition = GetPosition();
}

void NPCObject::Wake()
{
    m_SleepTimer = 0.0f;
    SetControl(NPC_CF_ASLEEP, FALSE);
}

guid NPCObject::GetTargetGuid() const { return m_pStateController ? m_pStateController->GetTargetGuid() : 0; }

const char* NPCObject::GetBehaviourStateName() const
{
    const AIState* pState = m_pStateController ? m_pStateController->GetCurrentState() : nullptr;
    return pState ? pState->GetName().Get() : "";
}

void NPCObject::SetTargetGuid(guid Target)
{
    if (m_pStateController)
        m_pStateController->SetTargetGuid(Target);
}

// The name "NONE" marks the absence of a conversation; without a state controller the answer is
// FALSE as well.
qbool NPCObject::HasTriggeredConversation() const
{
    return (m_pStateController && q_strcmp(m_pStateController->GetTriggeredConversation().Get(), "NONE") != 0)
               ? TRUE
               : FALSE;
}

guid NPCObject::GetTriggeredCinema(qbool bUnconditional)
{
    return m_pStateController ? m_pStateController->GetTriggeredCinema(bUnconditional) : 0;
}

qbool NPCObject::HasTriggeredCinema() { return m_pStateController ? m_pStateController->HasTriggeredCinema() : FALSE; }

void NPCObject::SetIdleAnim(const char* pName)
{
    NPCAnimSet* pSet = NPCAnimRegistry::FindSet(m_CreatureType);
    // A name missing from the type's set changes nothing, so a bad name cannot leave the type
    // without its idle animation.
    if (!m_pPhysController || !pName || !pSet || !pSet->FindAnimByName(pName))
        return;
    // The records are shared by the creature type: every NPC of the type whose
    // idle animation was one of the retyped records takes the new one too,
    // deactivated ones included.
    qarray<qstring> Former;
    // The names must be gathered before SetAnimForType changes the records, or the former idle
    // animations could no longer be told apart.
    for (s32 i = 0; i < pSet->GetAnimCount(); i++)
        if (pSet->GetAnimByIndex(i)->m_AnimType == NPCANIM_IDLE)
            Former.Append(qstring(pSet->GetAnimByIndex(i)->m_Name));
    m_pPhysController->SetAnimForType(pName, NPCANIM_IDLE);
    s32 Slot = 0;
    while (object* p = g_ObjMgr.FindNextOfType(&Slot, NPC_TYPE_ID))
    {
        // Steps past the slot just found; without it the search would return the same object for
        // ever.
        Slot++;
        NPCObject* pNPC = static_cast<NPCObject*>(p);
        PhysController* pPC = pNPC->m_pPhysController;
        if (pNPC == this || !pPC || pNPC->m_CreatureType != m_CreatureType)
            continue;
        // An NPC whose idle animation is not among the former names was given its own, and keeps
        // it.
        for (s32 k = 0; k < Former.GetCount(); k++)
            if (q_strcmp(pPC->GetIdleAnimName().Get(), Former[k].Get()) == 0)
            {
                pPC->SetIdleAnim(pName);
                break;
            }
    }
}

// The flag works as a latch: it is set when the target is the player and stays set after the
// target changes, until the current state is no longer aware or the NPC is asleep. Having no
// current state does not clear it. Life and activity are tested only for the answer, so a dead NPC
// may still carry the flag.
qbool NPCObject::IsEngagedWithPlayer()
{
    if (!(m_ControlFlags & NPC_CF_ENGAGED_WITH_PLAYER))
    {
        // The state controller's target: its own, else what this NPC's senses
        // guess (the controller's owner is this NPC), read here directly: the
        // music logic asks this of every NPC every step.
        if (m_pStateController)
        {
            guid Target = m_pStateController->GetOwnTargetGuid();
            if (!Target && m_pSenseController)
                Target = m_pSenseController->GetBestGuessGuid();
            if (Target == PLAYER_GUID)
                SetControl(NPC_CF_ENGAGED_WITH_PLAYER, TRUE);
        }
    }
    else
    {
        AIState* pState = m_pStateController ? m_pStateController->GetCurrentState() : nullptr;
        if ((pState && !pState->IsAware()) || (m_ControlFlags & NPC_CF_ASLEEP))
            SetControl(NPC_CF_ENGAGED_WITH_PLAYER, FALSE);
    }
    // NPCObject's own life test (no class below overrides it), without the
    // virtual call: the music logic asks this of every NPC every step.
    return (NPCObject::IsAlive(FALSE) && IsActive() && (m_ControlFlags & NPC_CF_ENGAGED_WITH_PLAYER)) ? TRUE : FALSE;
}

qbool NPCObject::IsBoss() const
{
    return npc_TypeIn(m_CreatureType, {54, 58, 59, 60, 65}) ? TRUE : FALSE;
}

qbool NPCObject::IsKnockable() const
{
    const s32 T = m_CreatureType;
    return ((T >= 55 && T <= 57) || (T >= 61 && T <= 63) || T == 85 || T == 86) ? FALSE : TRUE;
}

// FALSE sends HandleMove to the plain displacement, where walls do not stop the creature. Rooted
// types and category 22 are listed too, though HandleMove deals with them before asking.
qbool NPCObject::UsesCollisionMoves() const
{
    const s32 T = m_CreatureType;
    const s32 C = m_CreatureCategory;
    if (npc_TypeIn(T, {33, 36, 37, 69, 94, 95}) || (T >= 55 && T <= 57) || (T >= 75 && T <= 77))
        return FALSE;
    if (C >= 19 && C <= 22)
        return FALSE;
    return TRUE;
}

vector3 NPCObject::GetFacingDirection()
{
    f32 Yaw = m_Orientation.Yaw, Pitch = m_Orientation.Pitch;
    if (char_anim_player* p = GetAnimPlayer())
    {
        Yaw = p->m_Yaw;
        Pitch = p->m_Pitch;
    }
    // Yaw 0 faces along +Z and a quarter turn along +X. Positive pitch looks down: yaw 0 with a
    // pitch of 30 degrees gives about (0, -0.5, 0.87).
    return vector3(std::sin(Yaw) * std::cos(Pitch), -std::sin(Pitch), std::cos(Yaw) * std::cos(Pitch));
}

f32 NPCObject::GetAngleTo(const vector3& Point)
{
    const vector3 From = GetAnimPlayer() ? GetAnimPlayer()->m_Position : GetPosition();
    // Taking x before z gives the angle in the same sense as yaw, so a point straight along +X
    // yields a quarter turn. Height is ignored, and a point at the same x and z gives 0.
    return std::atan2(Point.x - From.x, Point.z - From.z);
}

// Turns the body and the player, keeping the player's pitch and roll, but leaves the movement
// controller's desired heading alone. A turn that must last goes through SetRotation or OnRotate.
void NPCObject::SetYaw(f32 Yaw)
{
    m_Orientation.Yaw = Yaw;
    if (char_anim_player* p = GetAnimPlayer())
        p->SetRotation(p->m_Pitch, Yaw, p->m_Roll);
}

f32 NPCObject::GetYaw()
{
    char_anim_player* p = GetAnimPlayer();
    // The player's yaw comes first because it is what is shown; the stored orientation serves only
    // when there is no player.
    return p ? p->m_Yaw : m_Orientation.Yaw;
}
