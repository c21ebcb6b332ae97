// PhysController: animation playback. The queue of animations with their
// transitions, starting an animation (root-motion choice, ground switch, jump
// and target corrections, noise, random start frame), the per-step advance,
// the body-mask and head-tracking layers and cinematic animations.
#include "Support/NPC/AI/PhysController.h"

#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns an animation request into playback on the owner's character player and keeps it running
// step by step. SetupAnimList puts transitions and the requested animation in m_AnimQueue, SetAnim
// starts one entry, and UpdateAnim advances it and takes the next entry when the current one
// finishes. m_pCurrentAnim and m_Flags are the shared state: the ground and cinema tests read the
// current animation, so SetAnim has to sample them before it switches. Cinema mode and the saved
// position are flags left for the next SetAnim to act on. Head tracking and the body mask run as
// separate tracks beside the base layer.
f32 physcontroller_Wrap(f32 a);

namespace
{
// Radians per unit of TurnHeading: 65535 units come to about 6.28319, one full turn.
constexpr f32 PHYSPLAY_HEADING_UNIT = 0.000095875264f;

// Looks up the clip on the base layer; the result is null while the player has no animation group,
// so callers test it.
const anim_info* physplay_Info(char_anim_player* p)
{
    anim_group* pGroup = p->GetAnimGroup();
    return pGroup ? pGroup->GetAnim(p->m_BaseLayer.m_iAnim) : nullptr;
}
} // namespace

// An animation counts as finished after its first loop or once it reaches its last two frames:
// with 30 frames that is from frame 28 on. A looping animation therefore stays finished after its
// first pass, which is what lets UpdateAnim move on to a queued one. A clip of two frames or fewer
// is finished at once.
qbool PhysController::IsAnimFinished()
{
    const anim_track_controller& B = GetAnimPlayer()->m_BaseLayer;
    return (B.m_nLoops > 0 || B.m_Frame >= static_cast<f32>(B.m_nFrames - 2)) ? TRUE : FALSE;
}

qbool PhysController::IsAnimLooping()
{
    const anim_info* p = physplay_Info(GetAnimPlayer());
    return (p && (p->Flags & 1)) ? TRUE : FALSE;
}

// Length in seconds at the clip's own rate, without the speed scalars UpdateAnim applies: 45
// frames at 30 frames per second give 1.5. A missing clip or a rate of zero falls back to 30, so
// the division is defined.
f32 PhysController::GetAnimDuration()
{
    char_anim_player* p = GetAnimPlayer();
    const anim_info* pInfo = physplay_Info(p);
    const f32 Fps = (pInfo && pInfo->FPS > 0) ? static_cast<f32>(pInfo->FPS) : 30.0f;
    return static_cast<f32>(p->m_BaseLayer.m_nFrames) / Fps;
}

qbool PhysController::IsCinemaAnim()
{
    NPCObject* pOwner = GetOwner();
    // Bit 0 of the override flags makes this a cinematic whatever the current animation is,
    // provided an override player is set.
    if (pOwner && pOwner->m_pOverridePlayer && (pOwner->m_OverrideFlags & 1))
        return TRUE;
    return (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_CINEMATIC)) ? TRUE : FALSE;
}

// Decides whether the owner moves as a walker. Cinematics are ruled out first, then full-root
// animations, unless an override player has taken over, and last owners that are tied to a
// position or do not use collision moves. The answer depends on m_pCurrentAnim, so it changes as
// soon as SetAnim switches.
qbool PhysController::IsGroundAnim()
{
    if (IsCinemaAnim())
        return FALSE;
    NPCObject* pOwner = GetOwner();
    if (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_FULL_ROOT) && !(pOwner && pOwner->m_pOverridePlayer))
        return FALSE;
    if (pOwner && ((pOwner->GetControlFlags() & NPC_CF_ROOT_TO_POSITION) || !pOwner->UsesCollisionMoves()))
        return FALSE;
    return TRUE;
}

void PhysController::SetupAnimList(NPCAnimInfo* a, qbool bRestart, qbool bImmediate)
{
    qcontext Scope("PhysController::SetupAnimList");
    // A request that is already waiting leaves the queue as it is, so asking again each step does
    // not rebuild the transitions. An animation leaves the queue when it starts, so repeating a
    // request for the one now playing gets past this test and ends in SetAnim's same-animation
    // branch.
    if (!a || std::find(m_AnimQueue.begin(), m_AnimQueue.end(), a) != m_AnimQueue.end())
        return;
    m_AnimQueue.clear();
    s32 TransFlags = 0;
    if (!bImmediate && m_pCurrentAnim && std::strcmp(m_pCurrentAnim->m_Name, a->m_Name) != 0)
        if (NPCAnimInfo* pNamed = GetAnimInfoFromName(a->m_Name))
        {
            NPCObject* pOwner = GetOwner();
            NPCAnimInfo* t1 = nullptr;
            NPCAnimInfo* t2 = nullptr;
            // Up to two linking animations come back. One that equals the current animation is
            // skipped, as it is already playing.
            TransFlags = NPCAnimRegistry::FindTransition(pOwner ? pOwner->GetCreatureType() : 0, m_pCurrentAnim,
                                                         pNamed, &t1, &t2);
            if (t1 && t1 != m_pCurrentAnim)
                m_AnimQueue.push_back(t1);
            if (t2 && t2 != m_pCurrentAnim)
                m_AnimQueue.push_back(t2);
        }
    m_AnimQueue.push_back(a);
    // Bit 0 of the transition result asks for the current animation to play out first. The head
    // then stays in the queue until UpdateAnim finds the current one finished.
    const qbool bWaitTransition = ((TransFlags & 1) && !bImmediate) ? TRUE : FALSE;
    // An uninterruptible animation holds back even an immediate request until it has finished.
    const qbool bHeld = (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_UNINTERRUPTIBLE) && !IsAnimFinished())
                            ? TRUE
                            : FALSE;
    if (!bWaitTransition && !bHeld)
    {
        // The head leaves the queue before it starts, so the queue holds just what is still to
        // come. With t1, t2 and a queued, t1 starts now and t2 and a remain. The -1 blend selects
        // the animation's own blend factor.
        NPCAnimInfo* pHead = m_AnimQueue.front();
        m_AnimQueue.erase(m_AnimQueue.begin());
        SetAnim(pHead, bRestart, -1.0f);
    }
}

// Switches the base layer to a new animation in a fixed order: sample the old state, settle
// position and yaw, switch, start the clip, then derive the corrections from the clip now playing.
// Null is ignored, and a negative Blend means the animation's own factor.
void PhysController::SetAnim(NPCAnimInfo* a, qbool bRestart, f32 Blend)
{
    qcontext Scope("PhysController::SetAnim");
    if (!a)
        return;
    NPCObject* pOwner = GetOwner();
    char_anim_player* pPlayer = GetAnimPlayer();
    const u32 CF = pOwner ? pOwner->GetControlFlags() : 0;
    // An owner tied to its position starts from its initial position. The restore flag is dropped
    // with it, or the older saved position would move the owner away again below.
    if (pOwner && (CF & NPC_CF_ROOT_TO_POSITION) && (CF & NPC_CF_NOT_IN_CINEMA))
    {
        pOwner->Move(pOwner->GetInitialPosition(), FALSE);
        m_Flags &= ~PHYS_FLAG_RESTORE_POS;
    }
    // These values describe the animation being left and must be read before m_pCurrentAnim
    // changes. In cinema mode the ground answer comes from what SetCinemaAnimMode stored instead
    // of from the tests.
    const qbool bWasGround = (m_Flags & PHYS_FLAG_CINEMA_MODE) ? ((m_Flags & PHYS_FLAG_CINEMA_GROUND) ? TRUE : FALSE)
                                                                : IsGroundAnim();
    const qbool bWasCinema = IsCinemaAnim();
    const s32 PrevType = m_pCurrentAnim ? m_pCurrentAnim->m_AnimType : 0;
    const qbool bHadAnim = m_pCurrentAnim ? TRUE : FALSE;

    // The return to the old saved position comes before the new save, so consecutive restoring
    // animations share one starting point instead of drifting.
    if (pOwner && (m_Flags & PHYS_FLAG_RESTORE_POS))
        pOwner->Move(m_vSavedPos, FALSE);
    if (a->m_Flags & NPCANIM_FLAG_RESTORE_POSITION)
    {
        m_Flags |= PHYS_FLAG_RESTORE_POS;
        m_vSavedPos = OwnerPos();
    }
    else
        m_Flags &= ~PHYS_FLAG_RESTORE_POS;

    if (m_pCurrentAnim)
    {
        // The yaw held by the player becomes the owner's before the switch. A cinematic's yaw is
        // left out, because m_fSavedYaw covers that case further down.
        if (!bWasCinema && pOwner)
            pOwner->SetYaw(pPlayer->m_Yaw);
        // The same animation is not started afresh: an unfinished or looping one just carries on,
        // and a finished one-shot is rewound. Both ways return here, so bRestart, Blend, the
        // message and the corrections have no effect.
        if (a == m_pCurrentAnim)
        {
            pPlayer->m_BaseLayer.m_bStopped = 0;
            if (!IsAnimFinished())
                return;
            if (!IsAnimLooping())
            {
                LogAnim("Looping Current Anim %s", a->m_Name);
                // The loop count has to be cleared along with the frame, because IsAnimFinished
                // stays true while it is above zero.
                pPlayer->m_BaseLayer.m_Frame = 0.0f;
                pPlayer->m_BaseLayer.m_nLoops = 0;
                pPlayer->SetDirty();
            }
            return;
        }
    }
    if (pOwner)
        if (SenseController* pSenses = pOwner->GetSenseController())
        {
            // Sight is given back for the old animation before it is taken for the new one. In the
            // reverse order, two sightless animations in a row would leave the NPC seeing.
            if (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_NO_SIGHT))
                pSenses->SetBlind(FALSE);
            if (a->m_Flags & NPCANIM_FLAG_NO_SIGHT)
                pSenses->SetBlind(TRUE);
        }
    // Taken before the switch so that the heading from before a cinematic can be kept.
    const f32 Yaw0 = OwnerYaw();
    m_pCurrentAnim = a;
    const qbool bNowCinema = IsCinemaAnim();
    // Leaving cinematics brings back the yaw saved on entry. Going from one cinematic to another
    // touches neither branch, so the first saved heading survives the whole run.
    if (bWasCinema && !bNowCinema && pOwner)
        pOwner->SetYaw(m_fSavedYaw);
    else if (!bWasCinema && bNowCinema)
        m_fSavedYaw = Yaw0;
    // A negative mode means the animation leaves the current mode unchanged.
    if (a->m_AnimMode >= 0)
        m_AnimMode = a->m_AnimMode;
    LogAnim("Playing Anim %s", a->m_Name);
    if (pOwner)
    {
        qarray<s32> Types;
        Types.Append(GLOBALS_TYPE);
        obj_message M;
        M.type = MSG_NPC_BEGINS_ACTION;
        M.guid = pOwner->GetGuid();
        M.SetName(a->m_Name);
        g_ObjMgr.SendMessageToTypes(Types, &M);
    }
    const qbool bTurn = a->m_AnimType == NPCANIM_TURN ? TRUE : FALSE;
    pPlayer->m_bRootTurn = bTurn;
    pPlayer->m_BaseLayer.m_bRootTurn = bTurn;

    anim_group* pGroup = pPlayer->GetAnimGroup();
    const s32 Index = pGroup ? pGroup->GetAnimIndex(a->m_Name) : -1;
    const f32 B = Blend >= 0.0f ? Blend : a->m_BlendFactor;
    // The default takes horizontal root motion but no vertical. The tests run in order of
    // priority, so full root wins even when a stationary or cinematic flag is also set.
    s32 Vertical = 0, Horizontal = 1;
    if (a->m_Flags & NPCANIM_FLAG_FULL_ROOT)
        Vertical = Horizontal = 1;
    else if (a->m_Flags & (NPCANIM_FLAG_STATIONARY | NPCANIM_FLAG_CINEMATIC))
        Vertical = Horizontal = 0;
    else if (a->m_Flags & NPCANIM_FLAG_NO_HORIZONTAL)
        Horizontal = 0;
    pPlayer->SetAnim(Index, Vertical, Horizontal, B);
    // Restarting the base layer turns the root-turn flag off again.
    pPlayer->m_BaseLayer.m_bRootTurn = bTurn;

    // The first animation has no earlier ground state to convert from, so the position carry is
    // skipped.
    if (PrevType != 0 || bHadAnim)
    {
        const qbool bNow = IsGroundAnim();
        const qbool bActive = (pOwner && pOwner->IsActive()) ? TRUE : FALSE;
        if (!(m_Flags & PHYS_FLAG_CINEMA_MODE) && bActive)
        {
            vector3 Off(0, 0, 0);
            qbool bCarry = FALSE;
            // Leaving ground movement carries the owner to where bone 0 now is; coming back uses
            // the negated bind translation of that bone. An offset of 1000 units or more is not
            // applied, nor is the outward one when the new animation is a cinematic.
            if (bWasGround && !bNow)
            {
                const vector3 r = pPlayer->GetBonePos(0);
                Off = r - pOwner->GetPosition();
                bCarry = (Off.Length() < 1000.0f && !bNowCinema) ? TRUE : FALSE;
            }
            else if (bNow && !bWasGround && pGroup && pGroup->m_nBones > 0)
            {
                Off = -pGroup->m_pBones[0].BindTranslation;
                bCarry = Off.Length() < 1000.0f ? TRUE : FALSE;
            }
            if (bCarry)
            {
                vector3 p = pOwner->GetPosition();
                pOwner->HandleMove(p, Off, 0.0f, pOwner->m_MinGroundNormalY, 0, TRUE);
                pOwner->Move(p, FALSE);
            }
        }
    }
    // Cinema mode lasts until the next animation really starts. It is cleared here because the
    // ground test and the carry above still need it.
    m_Flags &= ~PHYS_FLAG_CINEMA_MODE;

    const anim_info* pInfo = pGroup ? pGroup->GetAnim(Index) : nullptr;
    const f32 Duration = GetAnimDuration();
    // Turns distances into rates that add up to the full correction over one pass of the clip. A
    // zero duration gives zero rates instead of a division by zero.
    const f32 InvDur = Duration > 0.0f ? 1.0f / Duration : 0.0f;
    vector3 D = pInfo ? pInfo->TotalDisplacement * pPlayer->m_Scale : vector3(0, 0, 0);
    // Adds the velocity that stretches the clip's own travel to the jump offset. With an offset of
    // (0, 100, 300) and a clip that travels (0, 40, 200), k is (300 - 200) / 300, so (0, 60, 100)
    // is missing; over 2 seconds that is (0, 30, 50) per second. A purely vertical jump has g of
    // zero and gets no horizontal part.
    if (a->m_JumpOffset.Length() > 0.0001f)
    {
        const vector3& o = a->m_JumpOffset;
        const f32 h = std::sqrt(D.x * D.x + D.z * D.z);
        const f32 g = std::sqrt(o.x * o.x + o.z * o.z);
        const f32 k = g > 0.0f ? (g - h) / g : 0.0f;
        pPlayer->m_ExtraVelocity = vector3(k * o.x, o.y - D.y, k * o.z) * InvDur;
        pPlayer->SetDirty();
    }
    vector3 TargetPos;
    if (m_pGoal && m_pGoal->GetTargetPosition(&TargetPos) && pOwner)
    {
        // The offset to the target is rotated by the inverse basis so that it can be compared with
        // the clip's root displacement.
        matrix4 Inv = m_Basis;
        Inv.InvertAffine();
        const vector3 t = Inv.RotateVector(TargetPos - pOwner->GetPosition());
        const vector3 e = pPlayer->GetRootDisplacement();
        vector3 c(0, 0, 0);
        const qbool bExists = m_pGoal->TargetExists();
        // An axis is corrected when its flag is set, the target exists and the clip already moves
        // by more than 0.1, so a clip that stays in place is not made to slide. If the target is
        // 300 ahead and the clip covers 250 in 2 seconds, 25 per second is added.
        if ((a->m_Flags & NPCANIM_FLAG_CORRECT_VERTICAL) && bExists && std::fabs(e.y) > 0.1f)
            c.y = t.y - e.y;
        if ((a->m_Flags & NPCANIM_FLAG_CORRECT_HORIZONTAL) && bExists && e.Length() > 0.1f)
        {
            c.x = t.x - e.x;
            c.z = t.z - e.z;
        }
        // A correction replaces the jump velocity set above; without one the jump velocity stays.
        if (c.Length() > 0.0f)
        {
            pPlayer->m_ExtraVelocity = c * InvDur;
            pPlayer->SetDirty();
        }
        // The clip's own turn is taken off the turn that is needed, and the rest is spread over
        // its length. For a target angle of 1.0, an owner yaw of 0.2 and a clip turn of 0.5, 0.3
        // radians remain, or 0.2 per second over 1.5 seconds. The wrapping keeps the difference
        // valid across the ends of the angle range.
        const f32 Turn = pInfo ? static_cast<f32>(pInfo->TurnHeading) * PHYSPLAY_HEADING_UNIT : 0.0f;
        const f32 Delta = physcontroller_Wrap(physcontroller_Wrap(std::atan2(t.x, t.z) - OwnerYaw()) - Turn);
        if (std::fabs(Delta) > 0.001f)
        {
            pPlayer->m_ExtraYawRate = Delta * InvDur;
            pPlayer->SetDirty();
        }
    }
    // This comes last because it replaces the whole extra velocity, jump and target corrections
    // included. A clip that rises 60 in 2 seconds gets -30 per second.
    if (a->m_Flags & NPCANIM_FLAG_CANCEL_VERTICAL)
    {
        pPlayer->m_ExtraVelocity = vector3(0, -D.y * InvDur, 0);
        pPlayer->SetDirty();
    }
    if (a->m_NoiseLevel > 0.0f && pOwner)
    {
        const vector3 P = pOwner->GetPosition();
        g_ObjMgr.ApplyNoise(pOwner->GetGuid(), &P, 1000.0f, a->m_NoiseLevel, 0x4000, 0);
    }
    anim_track_controller& Base = pPlayer->m_BaseLayer;
    // At least 1, so the modulo below has a usable divisor for clips of one frame or none.
    const f32 Span = static_cast<f32>(std::max(Base.m_nFrames - 1, 1));
    // A looping animation that is the first one played starts at a random frame, so NPCs set up
    // together need not move in step. With 30 frames the highest pick is 27, just short of frame
    // 28, where IsAnimFinished would already be true.
    if (PrevType == 0 && !bHadAnim && IsAnimLooping() && !(a->m_Flags & NPCANIM_FLAG_CINEMATIC))
    {
        Base.m_Frame = q_fmod(static_cast<f32>(q_irand(0, std::max(Base.m_nFrames - 3, 0))), Span);
        pPlayer->SetDirty();
    }
    // An explicit restart comes after the random pick and overrides it.
    if (bRestart)
    {
        Base.m_Frame = q_fmod(0.0f, Span);
        pPlayer->SetDirty();
    }
}

// Runs one step: work out the playback time, advance the player, scale the motion, then start the
// next queued animation if the current one is finished. At most one queue entry starts per step.
void PhysController::UpdateAnim()
{
    qcontext Scope("PhysController::UpdateAnim");
    if (!m_pCurrentAnim)
        return;
    NPCObject* pOwner = GetOwner();
    const f32 Speed = pOwner ? pOwner->GetAnimSpeed() : 1.0f;
    // Without an owner, playback is treated as being outside a cinematic.
    const u32 CF = pOwner ? pOwner->GetControlFlags() : NPC_CF_NOT_IN_CINEMA;
    const s32 t = m_pCurrentAnim->m_AnimType;
    f32 s;
    // Idles add the jitter to their speed scalar, so their rate can differ between NPCs: a scalar
    // of 1.0 with a jitter of 0.05 advances 0.105 for a step of 0.1 at speed 1.
    if ((CF & NPC_CF_NOT_IN_CINEMA) && !(m_pCurrentAnim->m_Flags & NPCANIM_FLAG_CINEMATIC) &&
        (t == NPCANIM_IDLE || t == NPCANIM_COMBAT_IDLE || t == NPCANIM_RANGED_IDLE))
        s = m_fDeltaTime * (Speed * (m_pCurrentAnim->m_SpeedScalar + m_fIdleRateJitter));
    else
        s = Speed * m_fDeltaTime * m_pCurrentAnim->m_SpeedScalar;
    char_anim_player* pPlayer = GetAnimPlayer();
    // Kept from before Advance, since a changed loop count is how the wrap is noticed below.
    const s32 Loops = pPlayer->m_BaseLayer.m_nLoops;
    pPlayer->Advance(s, m_vVelocity, m_fRootYawDelta);
    // Scaling the velocity after the advance changes the distance covered but not the playback
    // rate.
    m_vVelocity *= m_pCurrentAnim->m_DistanceScalar;
    // An owner tied to its position goes back there at each loop, so root motion cannot add up
    // from pass to pass.
    if (pPlayer->m_BaseLayer.m_nLoops != Loops && !(m_pCurrentAnim->m_Flags & NPCANIM_FLAG_CINEMATIC) && pOwner &&
        (CF & NPC_CF_ROOT_TO_POSITION) && (CF & NPC_CF_NOT_IN_CINEMA))
        pOwner->Move(pOwner->GetInitialPosition(), FALSE);
    if (IsAnimFinished() && !m_AnimQueue.empty())
    {
        NPCAnimInfo* pHead = m_AnimQueue.front();
        m_AnimQueue.erase(m_AnimQueue.begin());
        SetAnim(pHead, FALSE, -1.0f);
    }
}

// Plays an animation on track 3 over the base layer. Null sets the weight to zero and leaves the
// track attached. Otherwise the group is set first, because the index is looked up in that same
// group.
void PhysController::SetBodyMaskAnim(NPCAnimInfo* a)
{
    if (!a)
    {
        m_BodyMaskTrack.SetWeight(0.0f);
        return;
    }
    char_anim_player* pPlayer = GetAnimPlayer();
    pPlayer->SetTrack(3, &m_BodyMaskTrack);
    m_BodyMaskTrack.SetAnimGroup(pPlayer->m_hGroup);
    anim_group* pGroup = pPlayer->GetAnimGroup();
    m_BodyMaskTrack.SetAnim(pGroup ? pGroup->GetAnimIndex(a->m_Name) : -1, 0.75f);
    m_BodyMaskTrack.SetWeight(1.0f);
}

// Besides answering, a positive result sets the head-tracking flag, so this is not a pure query.
qbool PhysController::HasHeadTrackingAnim()
{
    // A question, not a request to play (the type has no substitutes).
    if (GetAnimInfoFromType(NPCANIM_HEAD_TRACKING, 0, NPCANIM_MODE_CURRENT))
    {
        m_Flags |= PHYS_FLAG_HEAD_TRACKING;
        return TRUE;
    }
    return FALSE;
}

void PhysController::SetupHeadTracking()
{
    NPCAnimInfo* a = GetAnimInfoFromType(NPCANIM_HEAD_TRACKING, 1, NPCANIM_MODE_CURRENT);
    char_anim_player* pPlayer = GetAnimPlayer();
    pPlayer->SetTrack(2, &m_HeadTrack);
    m_HeadTrack.SetAnimGroup(pPlayer->m_hGroup);
    anim_group* pGroup = pPlayer->GetAnimGroup();
    // Without an animation or a group the index is -1. The weight set below holds until
    // UpdateHeadTracking writes its own faded value.
    m_HeadTrack.m_iAnim = (a && pGroup) ? pGroup->GetAnimIndex(a->m_Name) : -1;
    m_HeadTrack.m_nColumns = 3;
    m_HeadTrack.m_nRows = 3;
    m_HeadTrack.SetWeight(1.0f);
}

// Picks the object the head may look at. The target is cleared first, so each early return leaves
// the NPC with nothing to look at.
void PhysController::UpdateHeadTrackingStatus()
{
    qcontext Scope("PhysController::UpdateHeadTrackingStatus");
    m_HeadTargetGuid = 0;
    m_Flags &= ~PHYS_FLAG_HEAD_HAS_TARGET;
    NPCObject* pOwner = GetOwner();
    if (!pOwner)
        return;
    s32 Slot = -1;
    object* pPlayer = g_ObjMgr.FindNextOfType(&Slot, WEMBLE_TYPE);
    StateController* pSC = GetSC();
    if (pSC && pSC->GetCurrentState())
    {
        // An aware NPC looks at the player object just when that is its current target. An unaware
        // one does not look at a character it counts as an enemy, so its head does not give away a
        // player it has not noticed.
        if (pSC->GetCurrentState()->IsAware())
        {
            if (!pPlayer || pSC->GetTargetGuid() != pPlayer->GetGuid())
                return;
        }
        else if (pPlayer && pPlayer->IsCharacter() && pOwner->IsEnemy(static_cast<CharacterObject*>(pPlayer)))
            return;
    }
    if (!pPlayer)
        return;
    m_HeadTargetGuid = pPlayer->GetGuid();
    const vector3 d = pPlayer->GetPosition() - pOwner->GetPosition();
    // The guid is stored even when this test fails; the flag tells whether the target is closer
    // than 1500 units and less than 90 degrees to either side.
    if (d.Length() < 1500.0f && std::fabs(physcontroller_Wrap(pOwner->GetYaw() - std::atan2(d.x, d.z))) < Q_PI * 0.5f)
        m_Flags |= PHYS_FLAG_HEAD_HAS_TARGET;
}

void PhysController::AdvanceHeadTracking()
{
    qcontext Scope("PhysController::AdvanceHeadTracking");
    UpdateHeadTrackingStatus();
    // With no target both values stay zero, and UpdateHeadTracking eases the head back to the
    // centre.
    f32 h = 0.0f, v = 0.0f;
    NPCObject* pOwner = GetOwner();
    object* pT = (m_Flags & PHYS_FLAG_HEAD_HAS_TARGET) ? g_ObjMgr.LockObject(m_HeadTargetGuid) : nullptr;
    if (pT && pOwner)
    {
        const vector3 d = pT->GetPosition() - pOwner->GetPosition();
        const f32 L = d.Length();
        const f32 TopT = pT->GetPosition().y + pT->GetBBox().Max.y - pT->GetPosition().y;
        const f32 TopN = pOwner->GetPosition().y + pOwner->GetBBox().Max.y - pOwner->GetPosition().y;
        // The pitch is the angle of the height ratio: atan keeps its sign for targets high above.
        if (L > 0.0f)
            v = std::atan((TopT - TopN) / L) * (4.0f / Q_PI);
        h = physcontroller_Wrap(pOwner->GetYaw() - std::atan2(d.x, d.z)) * (4.0f / Q_PI);
    }
    UpdateHeadTracking(h, v, FALSE);
}

void PhysController::UpdateHeadTracking(f32 Horizontal, f32 Vertical, qbool bImmediate)
{
    qcontext Scope("PhysController::UpdateHeadTracking");
    const f32 dt = m_fDeltaTime;
    if (!bImmediate)
    {
        // The head moves by at most dt per step, one unit per second: from 0.2 towards 1.0 with a
        // step of 0.1 it reaches 0.3. An immediate call skips this limit but not the clamp to
        // -1..1 that follows.
        Horizontal = m_fHeadYaw + std::min(std::max(Horizontal - m_fHeadYaw, -dt), dt);
        Vertical = m_fHeadPitch + std::min(std::max(Vertical - m_fHeadPitch, -dt), dt);
    }
    m_fHeadYaw = std::min(std::max(Horizontal, -1.0f), 1.0f);
    m_fHeadPitch = std::min(std::max(Vertical, -1.0f), 1.0f);
    StateController* pSC = GetSC();
    const qbool bFade = ((pSC && (pSC->GetFlags() & SC_FLAG_OVERRIDE)) ||
                         (m_pCurrentAnim && (m_pCurrentAnim->m_Flags & NPCANIM_FLAG_HEAD_FADE)))
                            ? TRUE
                            : FALSE;
    // The layer fades fully in or out over one second, also for immediate calls, so an override or
    // a head-fade animation does not make the head snap.
    m_fHeadWeight = bFade ? std::max(m_fHeadWeight - dt, 0.0f) : std::min(m_fHeadWeight + dt, 1.0f);
    m_HeadTrack.SetWeight(m_fHeadWeight);
    m_HeadTrack.m_H = m_fHeadYaw;
    m_HeadTrack.m_V = m_fHeadPitch;
}

void PhysController::UpdateCinemaAnim()
{
    qcontext Scope("PhysController::UpdateCinemaAnim");
    char_anim_player* pPlayer = GetAnimPlayer();
    // The player is put at the origin with zero yaw before the bone is read, so bone 0 gives the
    // position as authored in the animation, and the owner is moved there.
    pPlayer->SetPosition(vector3(0, 0, 0));
    SetYaw(radian3(0.0f, 0.0f, 0.0f));
    NPCObject* pOwner = GetOwner();
    if (pOwner)
        pOwner->Move(pPlayer->GetBonePos(0), FALSE);
}

void PhysController::SetCinemaAnimMode(qbool bGround)
{
    // Prepares the next SetAnim, which uses the stored ground bit in place of its own test.
    // Dropping the restore flag keeps that call from pulling the owner back to an older saved
    // position.
    m_Flags |= PHYS_FLAG_CINEMA_MODE;
    m_Flags &= ~PHYS_FLAG_RESTORE_POS;
    m_Flags = bGround ? (m_Flags | PHYS_FLAG_CINEMA_GROUND) : (m_Flags & ~PHYS_FLAG_CINEMA_GROUND);
}

// Just the yaw of the argument is used; the player keeps its pitch and roll. The desired yaw is
// set to match, so no turn is left pending.
void PhysController::SetYaw(const radian3& Rotation)
{
    char_anim_player* pPlayer = GetAnimPlayer();
    pPlayer->SetRotation(pPlayer->m_Pitch, Rotation.Yaw, pPlayer->m_Roll);
    m_fDesiredYaw = Rotation.Yaw;
}
