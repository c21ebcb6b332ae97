// PhysController: the controller's settings, its requests and arbitration of
// physical states, the goal processing and the per-step order, and the
// handlers of the physical states other than navigation and falling.
#include "Support/NPC/AI/PhysController.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "q_context.h"
#include "q_math.h"
#include "q_random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Heading differences into [-pi, pi).
f32 phys_Wrap(f32 a)
{
    // NaN is the one value that differs from itself, so a heading spoilt by bad input becomes 0
    // here and does not spread into later comparisons.
    if (!(a == a))
        return 0.0f;
    // Shifting by half a turn before the modulus and back after it centres the range on zero: 3.5
    // becomes 6.64, wraps to 0.36 and comes out as about -2.78, the short way round.
    return q_ModAngle(a + Q_PI) - Q_PI;
}

// Objects of the character types (NPC and player) get a message of kind 2
// (attack warning) or kind 1 (target spotted) from the NPC about its target.
void phys_SendToTypes(std::initializer_list<s32> Types, s32 Kind, guid From, guid About, s32 Value)
{
    qarray<s32> Ids;
    for (s32 t : Types)
        Ids.Append(t);
    obj_message M;
    M.type = Kind;
    M.guid = From;
    M.guid2 = About;
    M.param = Value;
    g_ObjMgr.SendMessageToTypes(Ids, &M);
}

// Shared by all controllers: EnumerateProperties refills it, and the destructor of the last live
// controller empties it.
qarray<qstring> s_PhysIdleNames;
s32 s_PhysLiveControllers = 0;
} // namespace

f32 physcontroller_Wrap(f32 a) { return phys_Wrap(a); }

// The tweak block starts as null because InitTweakables deletes the old one before making its own.
// The first request is PHYS_ANIMATE with no pending animation, so unless one is supplied first,
// ChangePhysState finds nothing to play and settles on PHYS_IDLE.
PhysController::PhysController(guid Owner)
    : m_Owner(Owner), m_pOwner(nullptr), m_Flags(PHYS_FLAG_NEW_GOAL | PHYS_FLAG_PATH_PARTIAL | PHYS_FLAG_LOOKAHEAD_ON),
      m_AnimMode(0), m_MoveType(0), m_IdleAnimName("NONE"), m_pCurrentAnim(nullptr), m_pGroundTweaks(nullptr),
      m_PhysState(PHYS_NONE), m_NavState(0), m_pPendingAnim(nullptr), m_HeadTargetGuid(0), m_fHeadWeight(0.0f),
      m_fHeadPitch(0.0f), m_fHeadYaw(0.0f), m_fWaitTime(0.0f), m_fIdleRateJitter(q_frand(-0.1f, 0.1f)),
      m_pGoal(nullptr), m_vJumpStart(0, 0, 0), m_fSavedYaw(0.0f), m_vSavedPos(0, 0, 0), m_vVelocity(0, 0, 0),
      m_fRootYawDelta(0.0f), m_DesiredPhysState(PHYS_ANIMATE), m_NavStateRequest(0), m_fDesiredYaw(0.0f),
      m_fDesiredPitch(0.0f), m_fBlockedTime(0.0f), m_vSkidVelocity(0, 0, 0), m_vSkidStart(0, 0, 0),
      m_fSkidDuration(0.0f), m_fSkidTime(0.0f), m_vSurfaceNormal(0, 1, 0), m_vGroundNormal(0, 1, 0),
      m_vJumpDir(0, 1, 0), m_fDeltaTime(0.0f), m_fStrafeAnimTime(0.0f), m_fGoalTime(0.0f), m_fOverrideTime(0.0f),
      m_fStateTime(0.0f), m_FaceAttempts(0), m_vAnimTarget(0, 0, 0), m_vProbeNormal(0, 1, 0), m_vGroundPoint(0, 0, 0)
{
    for (vector3& v : m_Lookahead)
        v = vector3(0, 0, 0);
    m_Basis.Identity();
    s_PhysLiveControllers++;
    InitTweakables();
}

PhysController::~PhysController()
{
    // The player holds plain pointers to tracks that are members of this controller. They are
    // taken out before those members go, but only where the slot still holds ours, so a track put
    // there by other code stays.
    if (m_AnimPlayer.GetTrack(2) == &m_HeadTrack)
        m_AnimPlayer.SetTrack(2, nullptr);
    if (m_AnimPlayer.GetTrack(3) == &m_BodyMaskTrack)
        m_AnimPlayer.SetTrack(3, nullptr);
    delete m_pGroundTweaks;
    // A locked handle is unlocked first, then released; SetAnimGroup likewise unlocks before it
    // renames the handle.
    if (m_hAnimGroup.IsLocked())
        g_RscMgr.UnlockRHandle(&m_hAnimGroup);
    g_RscMgr.ReleaseRHandle(&m_hAnimGroup);
    if (--s_PhysLiveControllers <= 0)
    {
        s_PhysLiveControllers = 0;
        s_PhysIdleNames.Clear();
    }
}

char_anim_player* PhysController::GetAnimPlayer()
{
    // Reads the cached m_pOwner and does not call GetOwner, so while the cache is null the
    // controller's own player is returned even if the owner carries an override player.
    NPCObject* pOwner = m_pOwner;
    if (pOwner && pOwner->m_pOverridePlayer)
        return pOwner->m_pOverridePlayer;
    return &m_AnimPlayer;
}

StateController* PhysController::GetSC()
{
    NPCObject* pOwner = GetOwner();
    return pOwner ? pOwner->GetStateController() : nullptr;
}

vector3 PhysController::OwnerPos()
{
    NPCObject* pOwner = GetOwner();
    return pOwner ? pOwner->GetPosition() : vector3(0, 0, 0);
}

f32 PhysController::OwnerYaw()
{
    NPCObject* pOwner = GetOwner();
    return pOwner ? pOwner->GetYaw() : 0.0f;
}

qbool PhysController::RootedCreature()
{
    NPCObject* pOwner = GetOwner();
    // Without an owner the type counts as 0, which gives FALSE.
    const s32 T = pOwner ? pOwner->GetCreatureType() : 0;
    return (T == 36 || T == 37) ? TRUE : FALSE;
}

void PhysController::LogAnim(const char* pFormat, const char* pName)
{
    NPCObject* pOwner = GetOwner();
    if (pOwner && pOwner->GetLogAnimation())
        pOwner->LogLine(pFormat, pName);
}

//------------------------------------------------------------------ set-up

void PhysController::InitTweakables()
{
    qcontext Scope("PhysController::InitTweakables");
    // Each call starts from a fresh block, so distances set earlier through the setters, the
    // properties or an import are lost and must be applied again.
    delete m_pGroundTweaks;
    m_pGroundTweaks = new phys_tweaks;
    m_pGroundTweaks->MaxGroundDist = (m_MoveType == 1 || m_MoveType == 3) ? 100.0f : 10.0f;
    m_pGroundTweaks->TurnThreshold = m_MoveType == 2 ? 0.1f : 0.02f;
    // Without an owner only the tweak block is set up; the ground and collision settings below
    // live in the NPC and need another call once it can be found.
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return;
    // The limit is the upward part of a unit ground normal, the cosine of the slope: 0.7071 stands
    // for 45 degrees and 0 for a vertical wall. Creature category 6 gets 0.4226, about 65 degrees,
    // whatever its move type, because its test comes second.
    f32 MinNormalY = (m_MoveType == 1 || m_MoveType == 2) ? 0.0f : 0.70710678f;
    if (pOwner->GetCreatureCategory() == 6)
        MinNormalY = 0.42261826f;
    pOwner->m_GroundRadius = 20.0f;
    pOwner->m_GroundIterations = 8;
    pOwner->SetGroundSettings(MinNormalY, 1.0f);
    if (m_MoveType == 2)
        pOwner->SetCollisionSize(20.0f, 40.0f);
    else
    {
        // The smaller horizontal extent is used so that the size stays inside the box on both
        // axes: a box with Max (30, 180, 40) gives 30 and 180.
        const bbox& B = pOwner->GetLocalBBox();
        pOwner->SetCollisionSize(std::min(B.Max.x, B.Max.z), B.Max.y);
    }
}

void PhysController::SetMinGroundDist(f32 v)
{
    // The two setters keep the minimum at or below the maximum by moving the other limit along:
    // with a maximum of 10, a minimum of 15 raises the maximum to 15 too.
    m_pGroundTweaks->MinGroundDist = v;
    if (v > m_pGroundTweaks->MaxGroundDist)
        m_pGroundTweaks->MaxGroundDist = v;
}

void PhysController::SetMaxGroundDist(f32 v)
{
    m_pGroundTweaks->MaxGroundDist = v;
    if (v < m_pGroundTweaks->MinGroundDist)
        m_pGroundTweaks->MinGroundDist = v;
}

void PhysController::SetAnimGroup(const char* pGroupName)
{
    // The lock belongs to the resource the handle names now, so it has to go before the name
    // changes.
    if (m_hAnimGroup.IsLocked())
        g_RscMgr.UnlockRHandle(&m_hAnimGroup);
    g_RscMgr.SetRHandleName(&m_hAnimGroup, pGroupName);
    m_AnimGroupFile = pGroupName ? pGroupName : "";
    m_AnimPlayer.SetAnimGroup(m_hAnimGroup);
    m_AnimPlayer.SetDirty();
    // Cleared before the idle is chosen, so that no animation of the previous group counts as
    // current when SetAnim runs.
    m_pCurrentAnim = nullptr;
    SetAnim(GetAnimInfoFromType(NPCANIM_IDLE, 1, NPCANIM_MODE_ANY), FALSE, -1.0f);
    m_Flags &= ~PHYS_FLAG_RESTORE_POS;
}

void PhysController::SyncAnimPlayer()
{
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return;
    char_anim_player* p = GetAnimPlayer();
    // The owner is the source here: its position and yaw overwrite the player's, and m_fSavedYaw
    // takes the same yaw so that the saved value agrees with both.
    p->m_Position = pOwner->GetPosition();
    p->m_Yaw = pOwner->GetRotation().Yaw;
    p->SetDirty();
    m_fSavedYaw = p->m_Yaw;
    m_Flags &= ~PHYS_FLAG_RESTORE_POS;
}

void PhysController::Reset()
{
    m_NavStateRequest = GetNavState();
    m_DesiredPhysState = PHYS_ANIMATE;
    // This idle is what the PHYS_ANIMATE request will play when StateChange takes it up; the
    // SetAnim call below starts an idle at once, so the NPC is not left without an animation until
    // then.
    m_pPendingAnim = GetAnimInfoFromType(NPCANIM_IDLE, 1, NPCANIM_MODE_CURRENT);
    m_pCurrentAnim = nullptr;
    m_AnimQueue.clear();
    SetAnim(GetAnimInfoFromType(NPCANIM_IDLE, 1, NPCANIM_MODE_ANY), FALSE, -1.0f);
    // Only this controller's pointer is dropped. The goal itself stays with the StateController
    // and comes back through UpdateGoals.
    m_pGoal = nullptr;
    m_Flags &= ~PHYS_FLAG_RESTORE_POS;
}

void PhysController::OnImport(bin_in& In)
{
    NPCObject* pWho = GetOwner();
    aistate_ReadFloat(In, "MinGroundDist", m_pGroundTweaks->MinGroundDist, pWho);
    aistate_ReadFloat(In, "MaxGroundDist", m_pGroundTweaks->MaxGroundDist, pWho);
    char Text[128] = {};
    // A record without the key gives an empty name, not the "NONE" set by the constructor.
    m_IdleAnimName = In.GetString("IdleAnim", Text, sizeof(Text)) ? Text : "";
    // The buffer is used twice, so it is emptied here and again after a failed read; otherwise the
    // idle name could be looked up as the body mask.
    Text[0] = 0;
    if (!In.GetString("BodyMaskAnim", Text, sizeof(Text)))
        Text[0] = 0;
    SetBodyMaskAnim(GetAnimInfoFromName(Text));
}

void PhysController::EnumerateProperties(prop_enum& List)
{
    const qbool bSaved = prop_IsSavedOnly();
    if (!bSaved)
        List.AddHeader("PhysicalControl", 0, 0);
    // The list is static and would grow with every enumeration if it were not emptied first.
    s_PhysIdleNames.Clear();
    s_PhysIdleNames.Append(qstring("NONE"));
    List.AddEnumByName("PhysicalControl\\Initial Idle Anim", s_PhysIdleNames, 0);
    if (!bSaved)
        List.AddEnumByName("PhysicalControl\\BodyMaskedAnim", GetAnimNames(), 0);
}

qbool PhysController::SetProperty(const char* pName, const prop_query& Value)
{
    if (!pName)
        return FALSE;
    if (std::strcmp(pName, "PhysicalControl\\MinGroundDistance") == 0 && Value.Kind == PROP_TYPE_FLOAT)
    {
        // Goes through the setter, so setting one distance may move the other as well.
        SetMinGroundDist(Value.Data.Float);
        return FALSE;
    }
    if (std::strcmp(pName, "PhysicalControl\\MaxGroundDistance") == 0 && Value.Kind == PROP_TYPE_FLOAT)
    {
        SetMaxGroundDist(Value.Data.Float);
        return FALSE;
    }
    // String and enum values both carry their text in Data.Text, so either kind is accepted for
    // the animation names.
    const qbool bText = (Value.Kind == PROP_TYPE_STRING || Value.Kind == PROP_TYPE_ENUM) ? TRUE : FALSE;
    if (std::strcmp(pName, "PhysicalControl\\Initial Idle Anim") == 0 && bText)
    {
        m_IdleAnimName = Value.Data.Text;
        return TRUE;
    }
    if (std::strcmp(pName, "PhysicalControl\\BodyMaskedAnim") == 0 && bText)
        SetBodyMaskAnim(GetAnimInfoFromName(Value.Data.Text));
    return FALSE;
}

qbool PhysController::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (std::strcmp(pName, "PhysicalControl\\MinGroundDistance") == 0)
    {
        pOut->SetFloat(m_pGroundTweaks->MinGroundDist);
        return TRUE;
    }
    if (std::strcmp(pName, "PhysicalControl\\MaxGroundDistance") == 0)
    {
        pOut->SetFloat(m_pGroundTweaks->MaxGroundDist);
        return TRUE;
    }
    if (std::strcmp(pName, "PhysicalControl\\Initial Idle Anim") == 0)
    {
        pOut->SetText(PROP_TYPE_ENUM, m_IdleAnimName.Get());
        return TRUE;
    }
    if (std::strcmp(pName, "PhysicalControl\\BodyMaskedAnim") == 0)
    {
        // The track is asked for its animation only when it has a group; with no group or no
        // animation the property reads "NONE".
        const anim_info* pInfo = m_BodyMaskTrack.GetGroup() ? m_BodyMaskTrack.GetAnimInfo() : nullptr;
        pOut->SetText(PROP_TYPE_ENUM, pInfo ? pInfo->Name : "NONE");
        return TRUE;
    }
    return FALSE;
}

const qarray<qstring>& PhysController::GetAnimNames()
{
    // The result refers to a member that each call rebuilds, so a caller must not hold on to it
    // across another call.
    m_AnimNames.Clear();
    NPCObject* pOwner = GetOwner();
    const s32 T = pOwner ? pOwner->GetCreatureType() : 0;
    const s32 n = NPCAnimRegistry::GetAnimCount(T);
    for (s32 i = 0; i < n; i++)
        if (NPCAnimInfo* p = NPCAnimRegistry::GetAnimByIndex(T, i))
            m_AnimNames.Append(qstring(p->m_Name));
    m_AnimNames.Append(qstring("NO ANIM"));
    return m_AnimNames;
}

//------------------------------------------------------------------ requests

qbool PhysController::SetDesiredPhysState(s32 s)
{
    // Arbitrates between requests. PHYS_PLAYANIM gives way to nothing but death and idle,
    // PHYS_WAIT also to PHYS_PLAYANIM, PHYS_OVERRIDE also to PHYS_WAIT and PHYS_PLAYANIM, and
    // PHYS_FALL turns down only PHYS_NAVIGATE. FALSE means the earlier request stands unchanged.
    qcontext Scope("PhysController::SetDesiredPhysState");
    if (s == PHYS_DEAD || s == PHYS_IDLE)
    {
        m_DesiredPhysState = s;
        return TRUE;
    }
    // A state counts as held as soon as it is requested, not only once entered: after a
    // PHYS_PLAYANIM request, PHYS_FACE is refused in the same step.
    auto Either = [this](s32 v) { return m_DesiredPhysState == v || m_PhysState == v; };
    if (Either(PHYS_PLAYANIM))
        return FALSE;
    if (Either(PHYS_WAIT) && s != PHYS_PLAYANIM)
        return FALSE;
    if (Either(PHYS_OVERRIDE) && s != PHYS_WAIT && s != PHYS_PLAYANIM)
        return FALSE;
    if (Either(PHYS_FALL) && s == PHYS_NAVIGATE)
        return FALSE;
    m_DesiredPhysState = s;
    return TRUE;
}

void PhysController::SetPhysState(s32 State)
{
    // Skips the arbitration of SetDesiredPhysState and enters the state at once, without waiting
    // for the next StateChange.
    m_DesiredPhysState = State;
    ChangePhysState();
}

void PhysController::PlayAnim(NPCAnimInfo* pInfo)
{
    if (!pInfo)
        return;
    // An animation flagged as uninterruptible must run to its end before another may be asked for;
    // until then the call does nothing.
    if (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_UNINTERRUPTIBLE) && !IsAnimFinished())
        return;
    if (pInfo == m_pCurrentAnim)
        return;
    SetDesiredPhysState(PHYS_PLAYANIM);
    m_pPendingAnim = pInfo;
    // With a time of zero the held state ends as soon as the animation and its queue have run out.
    m_fOverrideTime = 0.0f;
}

void PhysController::PlayOverrideAnim(NPCAnimInfo* pInfo, f32 Seconds)
{
    if (!pInfo)
        return;
    if (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_UNINTERRUPTIBLE) && !IsAnimFinished())
        return;
    if (pInfo == m_pCurrentAnim)
        return;
    SetDesiredPhysState(PHYS_OVERRIDE);
    m_pPendingAnim = pInfo;
    // This is a minimum: the animation is replayed until the time has passed and is then allowed
    // to finish its pass.
    m_fOverrideTime = Seconds;
}

void PhysController::SetWaitAnim(const char* pName, f32 Seconds)
{
    // Name and time must be stored before SetPhysState, which looks the animation up by this name
    // straight away. If the name finds nothing, the controller goes to PHYS_IDLE.
    m_WaitAnimName = pName ? pName : "";
    m_fWaitTime = Seconds;
    SetPhysState(PHYS_WAIT);
}

s32 PhysController::GetCurAnimType() const { return m_pCurrentAnim ? m_pCurrentAnim->m_AnimType : 0; }

qbool PhysController::IsFlinching()
{
    const s32 t = GetCurAnimType();
    return (t == NPCANIM_FLINCH_BACK || t == NPCANIM_FLINCH_FORWARD || t == NPCANIM_STRONG_FLINCH ||
            t == NPCANIM_FLINCH_FLINCH || t == NPCANIM_ARMORED_FLINCH)
               ? TRUE
               : FALSE;
}

qbool PhysController::CollidesWith(s32 ObjectType)
{
    // The running animation has the first word, then the owner's opt-outs for players and NPCs,
    // and last its general collision switch. With no owner the answer is TRUE.
    if (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_NO_COLLIDE))
        return FALSE;
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return TRUE;
    if (ObjectType == WEMBLE_TYPE && (pOwner->GetFlagsB() & OBJECT_FLAG_B_PLAYER_NO_COLLIDE))
        return FALSE;
    if (ObjectType == NPC_TYPE_ID && (pOwner->GetFlagsB() & OBJECT_FLAG_B_NPC_NO_COLLIDE))
        return FALSE;
    return pOwner->IsCollisionEnabled();
}

qbool PhysController::GetGoalMoveFlag() const
{
    // Having no goal counts as moving with collision.
    return m_pGoal ? ((m_pGoal->GetFlags() & AIGOAL_FLAG_COLLISION) ? TRUE : FALSE) : TRUE;
}

// Path request parameters of the move type: navigation mask, link-type mask, preference mask.
u32 PhysController::GetNavFlags() const
{
    // Indexed by move type. Type 2 gets three bits (28 is 4 + 8 + 16), the others at most one, and
    // a type outside 0 to 3 gets 0.
    static const u32 s_Masks[4] = {0, 1, 28, 2};
    return (m_MoveType >= 0 && m_MoveType < 4) ? s_Masks[m_MoveType] : 0;
}

u32 PhysController::GetPathFlag() const
{
    if (m_MoveType == 2)
        return 3;
    if (m_MoveType == 3)
        return 2;
    // The value 1 needs an owner that still names this controller as its own and has a jump
    // animation.
    NPCObject* pOwner = m_pOwner;
    return (pOwner && pOwner->GetPhysController() == this && const_cast<PhysController*>(this)->GetOwner() &&
            m_pOwner->HasAnimType(NPCANIM_JUMP))
               ? 1u
               : 0u;
}

u32 PhysController::GetClimbTolerance() const { return m_MoveType == 2 ? 540u : 0u; }

//------------------------------------------------------------------ the step

void PhysController::OnAdvanceLogic(f32 Dt)
{
    qcontext Scope("PhysController::OnAdvanceLogic");
    m_fDeltaTime = Dt;
    // The cached owner is dropped at each step, so a pointer from the previous step is not used
    // before GetOwner has been asked again.
    m_pOwner = nullptr;
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return;
    if (m_MoveType == 2)
        UpdateBasisMatrix();
    UpdateSkid();
    // Runs before the state update, so goals and requests made since the last step are in force
    // when UpdatePhysState works on them.
    StateChange();
    if (m_Flags & PHYS_FLAG_HEAD_TRACKING)
        AdvanceHeadTracking();
    if (m_Flags & PHYS_FLAG_HAS_ANIM_LIST)
        UpdateAnim();
    // UpdatePhysState returns whether the state has ended and reports through this flag whether it
    // succeeded; only an ended state pops the goal.
    qbool bSucceeded = FALSE;
    if (UpdatePhysState(&bSucceeded))
        if (StateController* pSC = GetSC())
            pSC->PopGoal(bSucceeded);
    UpdateNavState();
    UpdatePosition();
    if ((m_Flags & PHYS_FLAG_LOOKAHEAD_ON) && m_pGoal && m_pGoal->GetType() == AIGOAL_GOTO_TARGET)
        UpdateLookahead();
    if (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_CINEMATIC))
        UpdateCinemaAnim();
}

void PhysController::StateChange()
{
    qcontext Scope("PhysController::StateChange");
    StateController* pSC = GetSC();
    if (pSC && pSC->TakeNewGoalFlag())
    {
        // Held animations are not cut short by a new goal. The StateController's flag is tested
        // only here, so the arrival is remembered in PHYS_FLAG_GOAL_DEFERRED until the held state
        // ends.
        if (m_PhysState == PHYS_OVERRIDE || m_PhysState == PHYS_WAIT || m_PhysState == PHYS_PLAYANIM)
            m_Flags |= PHYS_FLAG_GOAL_DEFERRED;
        else
            UpdateGoals();
    }
    // Written straight into the request, so death overrides whatever was asked for, held states
    // included. The test against PHYS_DEAD keeps the death animation from being started again at
    // each step.
    NPCObject* pOwner = GetOwner();
    if (pOwner && !pOwner->IsAlive(FALSE) && m_PhysState != PHYS_DEAD)
        m_DesiredPhysState = PHYS_DEAD;
    if (m_DesiredPhysState != 0)
        ChangePhysState();
    // Must follow ChangePhysState, which itself files a navigation request for the state it
    // enters.
    if (m_NavStateRequest != 0)
        ChangeNavState();
}

void PhysController::UpdateGoals()
{
    qcontext Scope("PhysController::UpdateGoals");
    StateController* pSC = GetSC();
    m_pGoal = pSC ? pSC->GetCurrentGoal() : nullptr;
    ProcessGoal();
    // DoAnimate measures an action's play time from here.
    m_fGoalTime = 0.0f;
}

void PhysController::ProcessGoal()
{
    qcontext Scope("PhysController::ProcessGoal");
    // Without a goal the state, the path and the flags stay as they are.
    if (!m_pGoal)
        return;
    switch (m_pGoal->GetType())
    {
    case AIGOAL_FACE:
        m_FaceAttempts = 0;
        SetDesiredPhysState(PHYS_FACE);
        break;
    case AIGOAL_GOTO_TARGET:
        if (m_PhysState != PHYS_FALL)
            SetDesiredPhysState(PHYS_NAVIGATE);
        break;
    case AIGOAL_ACTION:
    {
        GoalAction* pA = static_cast<GoalAction*>(m_pGoal);
        NPCAnimInfo* pInfo = nullptr;
        // A named animation wins; the type is used when the name is empty or unknown.
        if (pA->m_ActionName.GetLength() > 0)
            pInfo = GetAnimInfoFromName(pA->m_ActionName.Get());
        if (!pInfo)
            pInfo = GetAnimInfoFromType(pA->m_AnimType, 1, NPCANIM_MODE_CURRENT);
        // With no animation the goal ends in PHYS_IDLE, which reports failure. Otherwise the
        // pending animation is replaced only if the request is accepted, so a held state keeps the
        // one it is waiting to play.
        if (!pInfo)
            SetDesiredPhysState(PHYS_IDLE);
        else if (SetDesiredPhysState(PHYS_ANIMATE))
            m_pPendingAnim = pInfo;
        break;
    }
    case AIGOAL_SEND_MESSAGE: SetDesiredPhysState(PHYS_MESSAGE); break;
    default: break;
    }
    // Done for every kind of goal, since the old path led to the previous goal's destination.
    EmptyPath();
    m_Flags &= ~PHYS_FLAG_RECOMPUTE_PATH;
    m_Flags |= PHYS_FLAG_NEW_GOAL;
    m_fBlockedTime = 0.0f;
}

void PhysController::ChangePhysState()
{
    qcontext Scope("PhysController::ChangePhysState");
    NPCAnimInfo* a = GetAnimInfoFromState(m_DesiredPhysState);
    const qbool bImmediate = (m_DesiredPhysState == PHYS_WAIT || m_DesiredPhysState == PHYS_OVERRIDE) ? TRUE : FALSE;
    qbool bRestart = TRUE;
    // With nothing to play the request turns into PHYS_IDLE and SetupAnimList is skipped, so the
    // current animation carries on.
    if (!a)
        m_DesiredPhysState = PHYS_IDLE;
    else
    {
        NPCObject* pOwner = GetOwner();
        const vector3 Pos = OwnerPos();
        const guid Self = pOwner ? pOwner->GetGuid() : 0;
        // The shove's pain and the attack warnings go out once, on entering the state, not at a
        // certain frame of the animation.
        switch (a->m_AnimType)
        {
        case NPCANIM_JUMP:
        case NPCANIM_SWING:
            if (m_Path.GetCount() > 0)
            {
                // The offset runs from the owner to the first path node, less 100 in height: from
                // (0, 50, 0) to a node at (300, 250, 0) it is (300, 100, 0). With an empty path
                // the earlier offset stays.
                a->m_JumpOffset = m_Path[0].Position - Pos;
                a->m_JumpOffset.y -= 100.0f;
                m_vJumpStart = Pos;
            }
            break;
        case NPCANIM_FALL:
        case NPCANIM_FLINCH_BACK:
        case NPCANIM_FLINCH_FORWARD:
        case NPCANIM_STRONG_FLINCH:
        // Falls and flinches pass FALSE for the restart argument of SetupAnimList; the other types
        // leave it TRUE.
        case NPCANIM_FLINCH_FLINCH: bRestart = FALSE; break;
        case NPCANIM_SHOVE: g_ObjMgr.ApplyPain(Self, &Pos, 250.0f, 0.0f, 0.0f, 400, OBJECT_ATTR_CHARACTERS, 0, -1, 0); break;
        case NPCANIM_ATTACK:
            phys_SendToTypes({NPC_TYPE_ID, WEMBLE_TYPE}, 2, Self, pOwner ? pOwner->GetTargetGuid() : 0, 1);
            break;
        case NPCANIM_RANGED_ATTACK:
        case NPCANIM_CAST_ATTACK:
            // Differs from the plain attack only in the value sent, 5 instead of 1.
            phys_SendToTypes({NPC_TYPE_ID, WEMBLE_TYPE}, 2, Self, pOwner ? pOwner->GetTargetGuid() : 0, 5);
            break;
        default: break;
        }
        SetupAnimList(a, bRestart, bImmediate);
    }
    m_PhysState = m_DesiredPhysState;
    // Zero means that no request is open. If it kept its value, StateChange would enter the state
    // again at every step and its time would never grow.
    m_DesiredPhysState = 0;
    m_NavStateRequest = GetNavState();
    m_fStateTime = 0.0f;
    m_Flags &= ~PHYS_FLAG_BLOCKED_ONCE;
}

NPCAnimInfo* PhysController::GetAnimInfoFromState(s32 State)
{
    qcontext Scope("PhysController::GetAnimInfoFromState");
    switch (State)
    {
    case PHYS_NAVIGATE:
        if (m_pGoal && m_pGoal->GetType() == AIGOAL_GOTO_TARGET)
        {
            GoalGotoTarget* g = static_cast<GoalGotoTarget*>(m_pGoal);
            NPCAnimInfo* p = g->m_AnimName.GetLength() > 0 ? GetAnimInfoFromName(g->m_AnimName.Get()) : nullptr;
            return p ? p : GetAnimInfoFromType(g->m_AnimType, 1, NPCANIM_MODE_CURRENT);
        }
        return GetAnimInfoFromType(NPCANIM_WALK, 1, NPCANIM_MODE_CURRENT);
    case PHYS_ANIMATE:
    case PHYS_OVERRIDE:
    case PHYS_PLAYANIM: return m_pPendingAnim;
    // Null when the goal's target is gone or no turn animation exists; the request then becomes
    // PHYS_IDLE and the goal fails.
    case PHYS_FACE: return ChooseTurnAnim();
    case PHYS_DEAD: return GetAnimInfoFromType(NPCANIM_DEATH_FORWARD, 1, NPCANIM_MODE_CURRENT);
    case PHYS_FALL: return GetAnimInfoFromType(NPCANIM_FALL, 1, NPCANIM_MODE_CURRENT);
    case PHYS_IDLE:
    case PHYS_MESSAGE:
    {
        // Lacking a combat idle, the current animation is kept.
        NPCAnimInfo* p = GetAnimInfoFromType(NPCANIM_COMBAT_IDLE, 1, NPCANIM_MODE_CURRENT);
        return p ? p : m_pCurrentAnim;
    }
    case PHYS_WAIT:
    {
        // This lookup also has an effect: it rewinds the base layer to frame 0 before the wait
        // animation is found. The floor of 1 keeps the divisor off zero for a layer of one frame
        // or none.
        char_anim_player* pPlayer = GetAnimPlayer();
        anim_track_controller& B = pPlayer->m_BaseLayer;
        B.m_Frame = q_fmod(0.0f, static_cast<f32>(std::max(B.m_nFrames - 1, 1)));
        pPlayer->SetDirty();
        return GetAnimInfoFromName(m_WaitAnimName.Get());
    }
    default: return nullptr;
    }
}

void PhysController::EndHeldState()
{
    // The state must be cleared first, because SetDesiredPhysState refuses most requests while a
    // held state is current. Then a deferred goal is fetched, or the interrupted one is started
    // again with its goal time still running.
    m_PhysState = PHYS_NONE;
    m_NavState = NAVSTATE_NONE;
    if (m_Flags & PHYS_FLAG_GOAL_DEFERRED)
    {
        m_Flags &= ~PHYS_FLAG_GOAL_DEFERRED;
        UpdateGoals();
    }
    else
        ProcessGoal();
}

qbool PhysController::UpdatePhysState(qbool* pSucceeded)
{
    qcontext Scope("PhysController::UpdatePhysState");
    const f32 dt = m_fDeltaTime;
    m_fGoalTime += dt;
    m_fStateTime += dt;
    m_fDesiredPitch = 0.0f;
    qbool bOk = FALSE;
    qbool bFinished = FALSE;
    char_anim_player* pPlayer = GetAnimPlayer();
    anim_track_controller& Base = pPlayer->m_BaseLayer;
    // Used to repeat an animation that has ended before its time is up; the loop count goes back
    // to zero with the frame.
    auto RestartAtZero = [pPlayer, &Base]() {
        Base.m_Frame = 0.0f;
        Base.m_nLoops = 0;
        pPlayer->SetDirty();
    };
    NPCObject* pOwner = GetOwner();
    switch (m_PhysState)
    {
    // These states end at every step without success, so a goal that leads here is popped as
    // failed.
    case PHYS_NONE:
    case PHYS_IDLE: bFinished = TRUE; break;
    case PHYS_NAVIGATE: bFinished = DoNavigate(&bOk); break;
    case PHYS_ANIMATE:
    {
        qcontext S2("PhysController::DoAnimate");
        if (!m_pGoal || m_pGoal->GetType() != AIGOAL_ACTION)
        {
            bFinished = TRUE;
            break;
        }
        GoalAction* g = static_cast<GoalAction*>(m_pGoal);
        // A target that no longer exists ends the action as a failure, even in the middle of its
        // animation.
        if (g->m_TargetGuid)
        {
            object* pT = g_ObjMgr.LockObject(g->m_TargetGuid);
            if (!pT)
            {
                bFinished = TRUE;
                break;
            }
            vector3 Off = pT->GetPosition() - OwnerPos();
            // The inverse basis turns the world offset into the controller's own frame. Yaw is
            // measured from +z towards +x: a rotated offset of (1, 0, 1) gives a quarter of pi.
            matrix4 Inv = m_Basis;
            Inv.InvertAffine();
            const vector3 r = Inv.RotateVector(Off);
            m_fDesiredYaw = std::atan2(r.x, r.z);
            m_vAnimTarget = OwnerPos() + Off;
        }
        const f32 t = g->m_PlayTime;
        // A positive play time alone decides the end: a shorter animation is replayed and a longer
        // or looping one is cut off, and both count as success.
        if (t > 0.0f)
        {
            if (m_fGoalTime >= t)
            {
                bFinished = TRUE;
                bOk = TRUE;
            }
            else if (IsAnimFinished() && m_AnimQueue.empty() && !IsAnimLooping())
                RestartAtZero();
        }
        else
        {
            // Without a play time the goal lasts as long as the animation and its queue. A looping
            // animation then never ends here and runs until another request replaces it.
            const qbool bEnded = IsAnimFinished();
            if (!bEnded || IsAnimLooping())
                bFinished = FALSE;
            else if (m_AnimQueue.empty())
            {
                bFinished = TRUE;
                bOk = TRUE;
            }
        }
        break;
    }
    case PHYS_OVERRIDE:
    case PHYS_PLAYANIM:
    {
        qcontext S2("PhysController::DoOverride");
        // Does not report the state as finished, because the held animation is not the goal and
        // its end must not pop one.
        if (m_AnimQueue.empty() && IsAnimFinished())
        {
            // A one-second animation held for 2.5 seconds is restarted at 1 and 2 seconds and ends
            // after its third pass, at 3 seconds.
            if (m_fStateTime >= m_fOverrideTime)
                EndHeldState();
            else if (!IsAnimLooping())
                RestartAtZero();
        }
        break;
    }
    case PHYS_FACE:
    {
        qcontext S2("PhysController::DoFace");
        object* pT = nullptr;
        if (m_pGoal && m_pGoal->GetType() == AIGOAL_FACE)
            pT = g_ObjMgr.LockObject(static_cast<GoalFace*>(m_pGoal)->m_TargetGuid);
        if (!pT)
        {
            bFinished = TRUE;
            break;
        }
        matrix4 Inv = m_Basis;
        Inv.InvertAffine();
        const vector3 r = Inv.RotateVector(pT->GetPosition() - OwnerPos());
        m_fDesiredYaw = std::atan2(r.x, r.z);
        // Wrapped so that headings on either side of the half turn count as close: 3.1 against
        // -3.1 differs by 6.2, which wraps to about -0.08 and is within the 0.1 tolerance.
        const f32 Rel = phys_Wrap(m_fDesiredYaw - OwnerYaw());
        if (std::fabs(Rel) <= 0.1f)
        {
            bFinished = TRUE;
            bOk = TRUE;
            break;
        }
        const qbool bTurnInPlace = pOwner ? pOwner->HasAbility(27) : FALSE;
        // With neither a turning animation nor ability 27 the heading could not change, so the
        // goal fails at once and does not wait.
        if ((!m_pCurrentAnim || m_pCurrentAnim->m_YawRate <= 0.0f) && !bTurnInPlace)
        {
            bFinished = TRUE;
            break;
        }
        if (!IsAnimFinished() || !m_AnimQueue.empty() || IsAnimLooping())
            break;
        // A turn that has played out and still misses the target ends the goal as failed; one that
        // comes within tolerance earlier has already succeeded above.
        if (GetCurAnimType() == NPCANIM_TURN)
        {
            m_FaceAttempts++;
            bFinished = TRUE;
        }
        break;
    }
    // Never finishes, so death pops no goal.
    case PHYS_DEAD: break;
    case PHYS_FALL: bFinished = DoFall(&bOk); break;
    case PHYS_WAIT:
    {
        // The wait holds only while the owner is in a cinema, which is when the
        // NPC_CF_NOT_IN_CINEMA bit is clear. Outside one it ends at once; inside, both the
        // animation and the wait time must be over.
        const qbool bCinema = pOwner && !(pOwner->GetControlFlags() & NPC_CF_NOT_IN_CINEMA);
        if (!bCinema || (IsAnimFinished() && m_fStateTime >= m_fWaitTime))
        {
            // A deferred goal is taken up without reporting an end, since PopGoal would otherwise
            // remove it before it had run. With none waiting, the end is reported and the goal the
            // wait interrupted is popped as failed.
            const qbool bDeferred = (m_Flags & PHYS_FLAG_GOAL_DEFERRED) ? TRUE : FALSE;
            m_PhysState = PHYS_NONE;
            m_NavState = NAVSTATE_NONE;
            if (bDeferred)
            {
                m_Flags &= ~PHYS_FLAG_GOAL_DEFERRED;
                UpdateGoals();
            }
            else
                bFinished = TRUE;
        }
        else if (m_Path.GetCount() > 0 && (GetCurAnimType() == NPCANIM_JUMP || GetCurAnimType() == NPCANIM_SWING))
        {
            // Aims at the first path node in world axes, not through m_Basis. Pitch is negative
            // for a node above: an offset of (0, 100, 100) gives minus a quarter of pi.
            const vector3 d = m_Path[0].Position - OwnerPos();
            m_fDesiredYaw = std::atan2(d.x, d.z);
            m_fDesiredPitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        }
        break;
    }
    case PHYS_MESSAGE:
    {
        qcontext S2("PhysController::DoMessage");
        // The goal is complete within this step, whether or not the test below sends anything.
        bFinished = TRUE;
        bOk = TRUE;
        if (m_pGoal && m_pGoal->GetType() == AIGOAL_SEND_MESSAGE &&
            static_cast<GoalSendMessage*>(m_pGoal)->m_MessageType == GOAL_MESSAGE_TARGET_SPOTTED && pOwner)
            phys_SendToTypes({NPC_TYPE_ID}, 1, pOwner->GetGuid(), pOwner->GetTargetGuid(), 1);
        break;
    }
    default: bFinished = TRUE; break;
    }
    if (bFinished && m_PhysState == PHYS_NAVIGATE && m_pGoal && m_pGoal->GetType() == AIGOAL_GOTO_TARGET)
    {
        GoalGotoTarget* g = static_cast<GoalGotoTarget*>(m_pGoal);
        // A locked goto puts the owner exactly on the target's position when it ends. If the goal
        // must succeed, this is left out after a failure, so the NPC does not jump to a place it
        // could not reach.
        if ((g->m_GotoFlags & GOTO_FLAG_LOCK) && (!g->MustSucceed() || bOk) && pOwner)
            if (object* pT = g_ObjMgr.LockObject(g->m_TargetGuid))
                pOwner->Move(pT->GetPosition(), FALSE);
    }
    if (pSucceeded)
        *pSucceeded = bOk;
    return bFinished;
}

NPCAnimInfo* PhysController::ChooseTurnAnim()
{
    qcontext Scope("PhysController::ChooseTurnAnim");
    if (!m_pGoal || m_pGoal->GetType() != AIGOAL_FACE)
        return nullptr;
    object* pT = g_ObjMgr.LockObject(static_cast<GoalFace*>(m_pGoal)->m_TargetGuid);
    if (!pT)
        return nullptr;
    // The same relative heading that PHYS_FACE tests in UpdatePhysState, so the animation is
    // picked for the angle still to be turned.
    matrix4 Inv = m_Basis;
    Inv.InvertAffine();
    const vector3 r = Inv.RotateVector(pT->GetPosition() - OwnerPos());
    return GetClosestTurn(phys_Wrap(std::atan2(r.x, r.z) - OwnerYaw()));
}

NPCAnimInfo* PhysController::GetClosestTurn(f32 Relative)
{
    qcontext Scope("PhysController::GetClosestTurn");
    NPCObject* pOwner = GetOwner();
    const s32 T = pOwner ? pOwner->GetCreatureType() : 0;
    anim_group* pGroup = GetAnimPlayer()->GetAnimGroup();
    NPCAnimInfo* pBest = nullptr;
    f32 BestErr = 0.0f;
    // The search cursor: FindNextAnim moves it to the match, and the loop's increment steps past
    // that match so that it is not found again.
    s32 Pos = 0;
    for (NPCAnimInfo* p; (p = NPCAnimRegistry::FindNextAnim(T, NPCANIM_TURN, m_AnimMode, &Pos)) != nullptr; Pos++)
    {
        // An animation the group lacks counts as a turn of zero. The stored heading is an integer
        // scaled to radians: 16384 comes to about 1.571, a quarter turn.
        f32 h = 0.0f;
        if (pGroup)
            if (const anim_info* pInfo = pGroup->GetAnim(pGroup->GetAnimIndex(p->m_Name)))
                h = static_cast<f32>(pInfo->TurnHeading) * 0.000095875264f;
        // The error is wrapped too: a turn of 3.0 for a wanted -3.0 is off by only 0.28, not 6.0.
        // On a tie the animation found first stays.
        const f32 Err = std::fabs(phys_Wrap(h - Relative));
        if (!pBest || Err < BestErr)
        {
            pBest = p;
            BestErr = Err;
        }
    }
    return pBest;
}
