// rigid_instance over time: the animation record and its operations, the
// animation step with its start and finish messages, floating on water,
// destruction by pain, spawned pieces and the plant wiggle.
#include "Support/World/RigidInstance/RigidInstance.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/World/Pickup/PickupSpawn.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Water/Water.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleSounds.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"

namespace
{
rigid_anim_event_fn s_RigidAnimEventHook = nullptr;
rigid_sound_fn s_RigidSoundHook = nullptr;

// The first active globals object, which hands event messages to the AI links.
guid rigidanim_GlobalsGuid()
{
    // Slot carries the search position from one FindNextOfType call to the next, so each call
    // continues after the object found before.
    s32 Slot = -1;
    object* p = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    // Inactive globals objects are passed over. If none is active the loop ends on null and the
    // answer is 0, which SendAnimMessage takes as "no receiver".
    while (p && !p->IsActive())
        p = g_ObjMgr.FindNextOfType(&Slot, GLOBALS_TYPE);
    return p ? p->GetGuid() : 0;
}
constexpr s32 RIGID_PLAYER_PULSE = 7;
} // namespace

void rigid_SetAnimEventHook(rigid_anim_event_fn Fn) { s_RigidAnimEventHook = Fn; }
Q_HOOK_TABLE(rigid_anim_events);
rigid_anim_event_fn rigid_GetAnimEventHook() { return s_RigidAnimEventHook; }
void rigid_SetSoundHook(rigid_sound_fn Fn) { s_RigidSoundHook = Fn; }

void rigid_PlaySound(const char* pName, const vector3& Position)
{
    // A set hook replaces the audio manager completely; the sound is not played twice.
    if (s_RigidSoundHook)
        s_RigidSoundHook(pName, Position);
    else
        g_AudioMgr.Play3D(pName, Position);
}

void rigid_instance::SendAnimMessage(s32 Type, s32 Value)
{
    // With no active globals object the message is dropped, not queued. Value travels in M.index:
    // the animation index for animation messages, 0 for destruction messages.
    const guid Globals = rigidanim_GlobalsGuid();
    if (!Globals)
        return;
    obj_message M;
    M.type = Type;
    M.guid = m_Guid;
    M.index = Value;
    g_ObjMgr.SendMessage(Globals, &M);
}

//------------------------------------------------------------------------------
// The animation record.

void rigid_instance::SetAnimationResource(const char* pName)
{
    if (!g_RscMgr.IsInitialised())
        return;
    g_RscMgr.SetRHandleName(&m_hAnim, pName);
    // An empty name removes the record together with its settings (rate, looping, offsets), so
    // those must be set again after a later name. Setters such as SetLooping do nothing while
    // there is no record, so this call has to come before them.
    if (!pName || !pName[0])
    {
        delete m_pAnim;
        m_pAnim = nullptr;
    }
    else
    {
        if (!m_pAnim)
            m_pAnim = new rigid_anim;
        // Starts the load.
        g_RscMgr.LockRHandle(&m_hAnim);
        g_RscMgr.UnlockRHandle(&m_hAnim);
    }
    RefreshLogicSwitch();
}

void rigid_instance::ReleaseAnimPlayer()
{
    delete m_pAnim;
    m_pAnim = nullptr;
}

// Needs a record, and must run after the player's animation has changed, because the event count
// is read for m_iAnim. Without a "_coll" bone the collision box follows bone 0. EventCount is -1
// when there is no animation, which keeps the event hook in AdvanceAnim quiet.
void rigid_instance::FindCollBoneAndEvents()
{
    anim_group* pGroup = m_pAnim->Player.GetAnimGroup();
    const s32 b = pGroup ? pGroup->GetBoneIndex("_coll") : -1;
    m_pAnim->CollBone = b < 0 ? 0 : b;
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(m_pAnim->Player.m_iAnim) : nullptr;
    m_pAnim->EventCount = pInfo ? pInfo->nEvents : -1;
}

// Binds the player on demand: calls return FALSE until the resource is loaded, the first call
// after that does the binding, and later ones stop at bBound. Most operations below start with
// this test, so any of them may be the one that binds.
qbool rigid_instance::AnimDataAvailable()
{
    if (!m_pAnim)
        return FALSE;
    if (m_pAnim->bBound)
        return TRUE;
    if (!g_RscMgr.IsInitialised() || !g_RscMgr.IsLoaded(&m_hAnim))
        return FALSE;
    qcontext Scope("rigid_instance::AnimDataAvailable");
    // Set before the work is done, because GetCurrAnimInfo below goes through GetAnimGroup, which
    // answers null while bBound is 0. Set later, the hold time would come out as 0.
    m_pAnim->bBound = 1;
    rhandle Locked = m_hAnim; // a reference of the player's own
    g_RscMgr.LockRHandle(&Locked);
    m_pAnim->Player.SetAnimGroup(Locked);
    g_RscMgr.UnlockRHandle(&Locked);
    g_RscMgr.ReleaseRHandle(&Locked);
    m_pAnim->Player.SetAnim(0, 1);
    // Settings made while the resource was loading exist only in the record, so they are copied
    // over the defaults that SetAnim was given.
    m_pAnim->Player.m_bLooping = m_pAnim->bLooping;
    m_pAnim->Player.m_bInterpolate = m_pAnim->bInterpolate;
    const anim_info* pInfo = GetCurrAnimInfo();
    // LoopDelay is in frames and the hold time in seconds: 15 frames at 30 FPS give 0.5. The FPS
    // test prevents a division by zero.
    m_pAnim->Player.m_HoldTime = (pInfo && pInfo->FPS > 0) ? m_pAnim->LoopDelay / pInfo->FPS : 0.0f;
    FindCollBoneAndEvents();
    // The object may have been switched off while it had nothing to play; without this,
    // OnAdvanceLogic would not advance the new animation.
    SetLogicOff(FALSE);
    return TRUE;
}

anim_group* rigid_instance::GetAnimGroup()
{
    // Only reports on an existing binding and never starts one, so callers that want binding go
    // through AnimDataAvailable first.
    return (m_pAnim && m_pAnim->bBound) ? m_pAnim->Player.GetAnimGroup() : nullptr;
}

simple_anim_player* rigid_instance::GetAnimPlayer() { return (m_pAnim && m_pAnim->bBound) ? &m_pAnim->Player : nullptr; }

const anim_info* rigid_instance::GetCurrAnimInfo()
{
    anim_group* pGroup = GetAnimGroup();
    return pGroup ? pGroup->GetAnim(m_pAnim->Player.m_iAnim) : nullptr;
}

s32 rigid_instance::SetCurrAnim(s32 n)
{
    // A request made before the data is loaded fails with 0 and is not remembered; binding later
    // starts with animation 0.
    if (n < 0 || !AnimDataAvailable())
        return 0;
    simple_anim_player& P = m_pAnim->Player;
    P.SetAnim(n, m_pAnim->bLooping);
    P.m_bInterpolate = m_pAnim->bInterpolate;
    // Read after SetAnim so that the frame count is that of the new animation. The start is cut to
    // a whole frame: 32 frames with offset 0.5 give (32 - 2) * 0.5 = 15.
    P.m_Frame = static_cast<f32>(static_cast<s32>((P.m_nFrames - 2) * m_pAnim->StartOffset));
    P.m_nLoops = 0;
    P.m_bEnd = 0;
    const anim_info* pInfo = GetCurrAnimInfo();
    P.m_HoldTime = (pInfo && pInfo->FPS > 0) ? m_pAnim->LoopDelay / pInfo->FPS : 0.0f;
    P.m_bLooping = m_pAnim->bLooping;
    FindCollBoneAndEvents();
    return 1;
}

s32 rigid_instance::SetCurrAnimByName(const char* pName)
{
    // AnimDataAvailable goes first because GetAnimGroup is null until the player is bound.
    anim_group* pGroup = AnimDataAvailable() ? GetAnimGroup() : nullptr;
    if (!pGroup)
        return 0;
    return SetCurrAnim(pGroup->FindAnimIndex(pName));
}

void rigid_instance::SetAnimSpeed(f32 Rate)
{
    if (m_pAnim)
        m_pAnim->Rate = Rate;
}

void rigid_instance::SetLooping(qbool bOn)
{
    if (!m_pAnim)
        return;
    // Looping is held in three places that must agree: IsAnimDone reads the record, AdvanceAnim
    // reads the player, and the instance flag mirrors both.
    m_pAnim->bLooping = bOn ? 1 : 0;
    m_pAnim->Player.m_bLooping = m_pAnim->bLooping;
    SetInstanceFlag(RIGID_FLAG_LOOPING, bOn);
}

void rigid_instance::SetLoopDelay(f32 Frames)
{
    if (!m_pAnim)
        return;
    m_pAnim->LoopDelay = Frames;
    const anim_info* pInfo = GetCurrAnimInfo();
    // Before binding there is no animation info and the hold time is 0; AnimDataAvailable works it
    // out again from the stored LoopDelay.
    m_pAnim->Player.m_HoldTime = (pInfo && pInfo->FPS > 0) ? Frames / pInfo->FPS : 0.0f;
}

void rigid_instance::SetAnimOffset(f32 Fraction)
{
    if (!m_pAnim)
        return;
    // Stored before the availability test, so an offset given early is still there for SetCurrAnim
    // and RewindAnim.
    m_pAnim->StartOffset = Fraction;
    if (!AnimDataAvailable() || m_pAnim->Player.m_iAnim < 0)
        return;
    simple_anim_player& P = m_pAnim->Player;
    // Here the loop delay counts as part of the range: 32 frames, a delay of 10 and a fraction of
    // 0.5 give 39 * 0.5 = 19.5, cut to frame 19.
    P.m_Frame = static_cast<f32>(static_cast<s32>((P.m_nFrames + m_pAnim->LoopDelay - 2.0f - 1.0f) * Fraction));
    P.m_nLoops = 0;
    P.m_bEnd = 0;
}

void rigid_instance::SetFrame(f32 Frame)
{
    if (!AnimDataAvailable())
        return;
    simple_anim_player& P = m_pAnim->Player;
    // The highest frame includes the loop delay: 32 frames with no delay allow up to 31, so a
    // request for 50 lands on 31. Negative requests become 0.
    const f32 Limit = m_pAnim->LoopDelay + static_cast<f32>(P.m_nFrames) - 1.0f;
    f32 f = Frame < Limit ? Frame : Limit;
    if (f < 0.0f || !(f == f))
        f = 0.0f;
    P.m_Frame = static_cast<f32>(static_cast<s32>(f));
    P.m_nLoops = 0;
    P.m_bEnd = 0;
}

void rigid_instance::RewindAnim(qbool bToEnd)
{
    if (!AnimDataAvailable())
        return;
    simple_anim_player& P = m_pAnim->Player;
    // The end is nFrames - 2, one short of the frame IsAnimDone tests for. With 32 frames this
    // gives 30 against 31, so rewinding to the end does not by itself count as done.
    P.m_Frame = bToEnd ? static_cast<f32>(P.m_nFrames - 2)
                       : static_cast<f32>(static_cast<s32>((P.m_nFrames - 2) * m_pAnim->StartOffset));
    P.m_nLoops = 0;
    P.m_bEnd = 0;
}

qbool rigid_instance::IsAnimDone()
{
    // Without data, including while it is still loading, the animation counts as done, so code
    // waiting for the end is not held up.
    if (!AnimDataAvailable())
        return TRUE;
    if (m_pAnim->bLooping)
        return FALSE;
    const simple_anim_player& P = m_pAnim->Player;
    return (P.m_bEnd || P.m_Frame >= static_cast<f32>(P.m_nFrames - 1)) ? TRUE : FALSE;
}

qbool rigid_instance::AnimEventPosition(s32 EventId, vector3* pOut)
{
    // This call may bind the player, so it must come before GetAnimGroup on the next line.
    const anim_info* pInfo = AnimDataAvailable() ? GetCurrAnimInfo() : nullptr;
    anim_group* pGroup = GetAnimGroup();
    if (!pInfo || !pGroup || !pOut)
        return FALSE;
    const s32 Frame = static_cast<s32>(m_pAnim->Player.m_Frame);
    for (s32 i = 0; i < pInfo->nEvents; i++)
    {
        // GetEvent takes an index into the whole group, hence the iEvent base, while
        // GetEventPosition below takes the index within the current animation.
        const anim_event* pEvent = pGroup->GetEvent(pInfo->iEvent + i);
        // Event integers: first frame, last frame, bone, id.
        if (!pEvent || pEvent->GetInt(3) != EventId)
            continue;
        // Both ends are inclusive and the current frame is truncated: at frame 12.7 an event
        // covering 10 to 12 still matches. The first match wins.
        if (Frame < pEvent->GetInt(0) || Frame > pEvent->GetInt(1))
            continue;
        *pOut = m_pAnim->Player.GetEventPosition(i);
        return TRUE;
    }
    return FALSE;
}

//------------------------------------------------------------------------------
// The logic step.

void rigid_instance::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("rigid_instance::OnAdvanceLogic");
    if (IsDestructible() && !IsDestroyed())
        AdvanceDestruct(DeltaTime);
    if (AnimDataAvailable())
    {
        if (m_InstanceFlags & RIGID_FLAG_ANIMATING)
            AdvanceAnim(DeltaTime);
        // Read after AdvanceAnim, which clears the flag when the animation finishes. The bit then
        // drops too, so a restarted animation sends its start message again.
        SetInstanceBit(RIGID_BIT_ANIM_RAN, (m_InstanceFlags & RIGID_FLAG_ANIMATING) ? TRUE : FALSE);
    }
    if (m_InstanceFlags & RIGID_FLAG_FLOATS)
        AdvanceFloat();
}

void rigid_instance::AdvanceAnim(f32 DeltaTime)
{
    qcontext Scope("rigid_instance::AdvanceAnim");
    // Kept because m_WorldBBox is overwritten below, while UpdateLinks and InvalidatePolyCache
    // both need the box from before the step.
    const bbox Old = m_WorldBBox;
    simple_anim_player& P = m_pAnim->Player;
    {
        qcontext Sub("rigid_instance::AdvanceAnim - start");
        if (!(m_InstanceBits & RIGID_BIT_ANIM_RAN))
            SendAnimMessage(MSG_RIGID_ANIM_STARTS, P.m_iAnim);
    }
    const f32 Step = m_pAnim->Rate * DeltaTime;
    const f32 Before = P.m_Frame;
    {
        qcontext Sub("rigid_instance::AdvanceAnim - advance");
        // A rate or time step of about zero ends the work here: no box update, events, fade or
        // finish check. Testing both signs lets a negative rate through.
        if (Step < 1e-7f && Step > -1e-7f)
            return;
        P.Advance(Step);
    }
    {
        qcontext Sub("rigid_instance::AdvanceAnim - lastframe");
        // A frame that stays put despite a real step is taken as resting on the last frame. The
        // lower bound of 1 keeps an animation held at its start from counting.
        if (P.m_Frame > 1.0f && P.m_Frame == Before)
        {
            SetInstanceBit(RIGID_BIT_LAST_FRAME, TRUE);
            SetSaveFlag();
        }
        else if (P.m_Frame < 1.0f)
            SetInstanceBit(RIGID_BIT_LAST_FRAME, FALSE);
    }
    {
        qcontext Sub("rigid_instance::AdvanceAnim - bbox");
        if (HasGeometry())
        {
            matrix4 M;
            P.ComputeBoneL2W(m_pAnim->CollBone < 0 ? 0 : m_pAnim->CollBone, M);
            GetCollisionBBox(&m_WorldBBox, M);
            // The local box is the world box shifted by the position only, with no rotation
            // removed: a world minimum x of 110 at position x 100 gives 10.
            m_LocalBBox.Set(m_WorldBBox.Min - m_Position, m_WorldBBox.Max - m_Position);
        }
    }
    {
        qcontext Sub("rigid_instance::AdvanceAnim - sdbase");
        g_SpatialDBase.UpdateLinks(Old, m_WorldBBox, m_SpatialClass, this, &m_SpatialLink);
    }
    {
        qcontext Sub("rigid_instance::AdvanceAnim - cache");
        InvalidateLighting(FALSE);
        InvalidatePolyCache(Old, TRUE);
    }
    {
        qcontext Sub("rigid_instance::AdvanceAnim - events");
        if (m_pAnim->EventCount > 0 && s_RigidAnimEventHook)
            s_RigidAnimEventHook(this, &P, m_Position);
    }
    {
        qcontext Sub("rigid_instance::AdvanceAnim - fade");
        if (m_InstanceBits & RIGID_BIT_FADE)
        {
            // Fades over the last 15 frames. With 31 frames, alpha stays at 255 up to frame 15, is
            // 127 at frame 22.5 and reaches 0 at frame 30.
            f32 a = (static_cast<f32>(P.m_nFrames) - 1.0f - P.m_Frame) * (1.0f / RIGID_FADE_FRAMES);
            a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
            m_Alpha = static_cast<u8>(a * 255.0f);
        }
    }
    qcontext Done("rigid_instance::AdvanceAnim - done");
    if (!P.m_bLooping && (P.m_bEnd || P.m_Frame >= static_cast<f32>(P.m_nFrames - 1)))
    {
        SendAnimMessage(MSG_RIGID_ANIM_FINISHES, P.m_iAnim);
        // Stops OnAdvanceLogic from calling this again, so the finish message goes out once per
        // run.
        SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
        if (m_InstanceFlags & RIGID_FLAG_DESTROY_AT_END)
            MarkForDestroy();
        if (m_Chained)
        {
            object* pChained = g_ObjMgr.LockObject(m_Chained);
            // The chained object may be gone or of another type, so both are checked before the
            // cast. This is how a plant hidden by Wiggle is shown again when its piece ends.
            if (pChained && pChained->GetType() == RIGID_INSTANCE_TYPE)
                static_cast<rigid_instance*>(pChained)->Unhide();
        }
    }
}

void rigid_instance::AdvanceFloat()
{
    qcontext Scope("rigid_instance::AdvanceFloat");
    // The water is searched for only until a slot is found; after that the slot is reused each
    // step.
    if (m_WaterSlot == -1)
    {
        bbox Box = m_WorldBBox;
        // Stretches the box downward so that water well below the instance is found: a bottom at
        // 200 becomes -4800.
        Box.Min.y -= 5000.0f;
        const s32 Set = g_ObjMgr.SelectBBox(RIGID_ATTR_WATER, Box);
        if (Set < 0)
        {
            // Logged once per instance: the search repeats every step.
            if (!m_bWarnedNoWater)
                q_DebugMsg(3, "WARNING: RI set to float, but water cannot be found!\n");
            m_bWarnedNoWater = 1;
        }
        else
        {
            selset_BeginIterate(Set);
            guid Member;
            while (selset_GetNext(Set, &Member))
            {
                object* p = g_ObjMgr.LockObject(Member);
                if (!p || p->GetType() != WATER_TYPE_ID)
                    continue;
                // The first water object in the set is used; further ones only cause a warning.
                if (m_WaterSlot == -1)
                    m_WaterSlot = static_cast<s16>(p->GetSlot());
                else
                    q_DebugMsg(3, "WARNING: RI set to float, but multiple water objects underneath it are confusing "
                                  "me!\n");
            }
            selset_Free(Set);
        }
    }
    if (m_WaterSlot == -1)
        return;
    object* p = g_ObjMgr.GetObjectBySlot(m_WaterSlot, TRUE);
    // The slot was stored on an earlier step and may since be empty or hold another kind of
    // object, so the type is checked again before the cast.
    if (!p || p->GetType() != WATER_TYPE_ID)
        return;
    // The animated surface beneath the instance, plus the float offset.
    vector3 Surface, Normal;
    static_cast<water*>(p)->GetSurfacePoint(m_Position, Surface, Normal);
    vector3 P = m_Position;
    // Only the height follows the water: a surface at 300 with an offset of -20 puts the instance
    // at 280, with x, z and orientation unchanged.
    P.y = Surface.y + static_cast<f32>(m_FloatOffset);
    MoveAndUpdate(P, m_Orientation);
}

//------------------------------------------------------------------------------
// Destruction.

qbool rigid_instance::OnPain(guid Source, const vector3*, f32, f32, f32, s32, s32, s32)
{
    // FALSE means the instance does not take pain at all. Past this point the answer is TRUE even
    // when the source is not allowed to start the countdown.
    if (IsDestroyed() || !IsDestructible() || !m_pDestruct)
        return FALSE;
    if (Source == 0)
        return TRUE;
    object* pSource = g_ObjMgr.LockObject(Source);
    if (!pSource)
        return TRUE;
    const s32 Type = pSource->GetType();
    if (Type == WEMBLE_TYPE && (m_InstanceBits & RIGID_BIT_BY_PLAYER))
    {
        // The countdown runs only in OnAdvanceLogic, which a still instance has switched off.
        // Without this line the hit would have no effect.
        SetLogicOff(FALSE);
        // Destruction is left to the logic step instead of happening inside the pain call. A
        // further accepted hit before then sets the countdown again.
        m_pDestruct->Countdown = RIGID_DESTRUCT_DELAY;
        static wemble_sounds s_RigidRumble;
        s_RigidRumble.Rumble(RIGID_PLAYER_PULSE, 1.0f);
    }
    else if (Type == NPC_TYPE_ID && (m_InstanceBits & RIGID_BIT_BY_NPC))
    {
        SetLogicOff(FALSE);
        m_pDestruct->Countdown = RIGID_DESTRUCT_DELAY;
    }
    else if (Type == RIGID_INSTANCE_TYPE)
    {
        SetLogicOff(FALSE);
        // The longer delay staggers a chain of destructible instances: at 30 steps a second, 0.25
        // runs out on the eighth step. A source that is not destructible uses the short delay.
        m_pDestruct->Countdown =
            static_cast<rigid_instance*>(pSource)->IsDestructible() ? RIGID_DESTRUCT_CHAIN_DELAY : RIGID_DESTRUCT_DELAY;
    }
    return TRUE;
}

void rigid_instance::AdvanceDestruct(f32 DeltaTime)
{
    qcontext Scope("rigid_instance::AdvanceDestruct");
    if (!m_pDestruct)
        return;
    // Exactly -1 means idle. The exact comparison works because a running countdown is reset to
    // this value as soon as it reaches zero or less, so it never drifts there by subtraction.
    if (m_pDestruct->Countdown == -1.0f)
    {
        SetInstanceBit(RIGID_BIT_COUNTDOWN_RAN, FALSE);
        return;
    }
    // The bit is still clear only on the first step of a countdown, so the start message is sent
    // once.
    if (!(m_InstanceBits & RIGID_BIT_COUNTDOWN_RAN))
        SendAnimMessage(MSG_RIGID_ANIM_STARTS, 0);
    SetInstanceBit(RIGID_BIT_COUNTDOWN_RAN, TRUE);
    m_pDestruct->Countdown -= DeltaTime;
    if (m_pDestruct->Countdown <= 0.0f)
    {
        m_pDestruct->Countdown = -1.0f;
        SetDestroyed(TRUE, TRUE);
    }
}

void rigid_instance::SetDestroyed(qbool bDestroyed, qbool bWithEffects)
{
    SetHidden(bDestroyed);
    SetDoesNotCollide(bDestroyed, -1);
    SetSaveFlag();
    SetInstanceFlag(RIGID_FLAG_DESTROYED, bDestroyed);
    g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
    // Without effects only the state changes: visibility, collision, save flag and cached
    // polygons. With bDestroyed FALSE the same lines bring the instance back.
    if (!bWithEffects)
        return;
    SetLogicOff(FALSE);
    SendAnimMessage(MSG_RIGID_ANIM_FINISHES, 0);
    const vector3 Centre = m_WorldBBox.GetCenter();
    if (m_InstanceFlags & RIGID_FLAG_PAIN_ON_DESTROY)
    {
        // Half the box diagonal plus 150: a box of 60 by 80 by 0 has a diagonal of 100, giving a
        // radius of 200.
        const f32 Radius = (m_WorldBBox.Max - m_WorldBBox.Min).Length() * 0.5f + 150.0f;
        // The destroyed flag is already set, so OnPain turns this blast away from the instance
        // itself. A destructible neighbour that gets this GUID as its source uses the chain delay.
        g_ObjMgr.ApplyPain(m_Guid, &Centre, Radius, 30.0f, 30.0f, 1, RIGID_ATTR_PAIN_TARGET, 0, 0, 0);
    }
    if (m_pDestruct && m_pDestruct->ContentType != 0)
    {
        pickup_spawn_request R;
        R.Source = m_Guid;
        R.Amount = 1.0f;
        R.ItemType = m_pDestruct->ContentType;
        R.Start = m_Position + vector3(0, 20.0f, 0);
        object* pPlayer = GetPlayer();
        const vector3 PlayerPos = pPlayer ? pPlayer->GetPosition() : m_Position;
        // Throws the item away from the player by half their distance: instance at x 100 and
        // player at x 60 give a target of 120. With no player the target is the instance's own
        // position.
        R.Target = m_Position + (m_Position - PlayerPos) * 0.5f;
        pickup_SpawnPickup(R);
    }
    // The names are copied out of the resource table (bounded) before new handles are bound.
    char Geom[RSC_NAME_SIZE] = "";
    char Anim[RSC_NAME_SIZE] = "";
    if (m_pDestruct && g_RscMgr.IsInitialised())
    {
        const char* g = m_pDestruct->hGeom.IsNone() ? nullptr : g_RscMgr.GetRHandleName(&m_pDestruct->hGeom);
        const char* a = m_pDestruct->hAnim.IsNone() ? nullptr : g_RscMgr.GetRHandleName(&m_pDestruct->hAnim);
        q_strncpy(Geom, g ? g : "", RSC_NAME_SIZE);
        q_strncpy(Anim, a ? a : "", RSC_NAME_SIZE);
        Geom[RSC_NAME_SIZE - 1] = Anim[RSC_NAME_SIZE - 1] = 0;
    }
    // With no destruct record or no names, both strings are empty and SpawnPiece plays its
    // fallback effect instead.
    SpawnPiece(m_Position, m_Orientation, m_Scale, Geom, Anim, 0, m_MinLightColor, TRUE, TRUE, 0);
}

guid rigid_instance::SpawnPiece(const vector3& Position, const radian3& Orientation, const vector3& Scale,
                                const char* pGeometry, const char* pAnimation, s32 Anim, qcolor Colour, qbool bLit,
                                qbool bFade, guid Chained)
{
    if (!pGeometry || !pGeometry[0] || !pAnimation || !pAnimation[0])
    {
        const radian3 Zero(0, 0, 0);
        const vector3 One(1, 1, 1);
        fx_object::FireAndForget("FireBatImpact", &Position, &Zero, &One);
        rigid_PlaySound("GoblinBagExplosion", Position);
        return 0;
    }
    const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    rigid_instance* p = static_cast<rigid_instance*>(g_ObjMgr.LockObject(g));
    if (!p)
        return 0;
    // The one TRUE is bAnimating, so AdvanceAnim runs as soon as the data is bound. The white
    // colour is replaced further down.
    p->Setup(Position, Orientation, Scale, bbox(), qcolor(0xFFFFFFFFu), FALSE, FALSE, FALSE, FALSE, FALSE, TRUE,
             FALSE);
    p->SetGeometryName(pGeometry);
    // Creates the animation record that the setters below write to. It can still be null if the
    // resource manager is not initialised, hence the test before bInterpolate.
    p->SetAnimationResource(pAnimation);
    p->SetLooping(FALSE);
    if (p->m_pAnim)
        p->m_pAnim->bInterpolate = 1;
    p->SetAnimSpeed(1.0f);
    p->SetCurrAnim(Anim);
    p->SetInstanceBit(RIGID_BIT_FADE, bFade);
    p->m_MinLightColor = Colour;
    // Relies on looping being off: AdvanceAnim reaches its finish branch only for a non-looping
    // player, and there the piece is marked for destruction.
    p->SetInstanceFlag(RIGID_FLAG_DESTROY_AT_END, TRUE);
    p->m_LightingType = bLit ? RIGID_LIGHTING_COMPLEX : RIGID_LIGHTING_BASIC;
    p->m_Chained = Chained;
    p->UpdateL2W();
    p->UpdateBBoxAndMove();
    // The piece is for show only, so it blocks neither objects nor the camera.
    p->SetDoesNotCollide(TRUE, -1);
    p->SetCameraCollision(FALSE);
    return g;
}

//------------------------------------------------------------------------------
// Plants.

void rigid_instance::SetPlantResources(const char* pGeometry, const char* pAnimation)
{
    if (!m_pPlant)
        m_pPlant = new rigid_plant;
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.SetRHandleName(&m_pPlant->hGeom, pGeometry);
        g_RscMgr.SetRHandleName(&m_pPlant->hAnim, pAnimation);
    }
    // Only a warning: the instance is still marked as a plant, and Wiggle returns early when there
    // is no animation name.
    if (!pGeometry || !pGeometry[0] || !pAnimation || !pAnimation[0])
        q_DebugMsg(3, "WARNING: Plant RI '%s' does not have a wiggle animation set.\n", GetName());
    SetInstanceBit(RIGID_BIT_PLANT, TRUE);
    m_AttrBits |= SURFACE_ATTR_PLANT;
}

void rigid_instance::Wiggle()
{
    if (!m_pPlant || !g_RscMgr.IsInitialised() || m_pPlant->hAnim.IsNone())
        return;
    const char* pAnim = g_RscMgr.GetRHandleName(&m_pPlant->hAnim);
    if (!pAnim || !pAnim[0])
        return;
    const char* pGeom = m_pPlant->hGeom.IsNone() ? nullptr : g_RscMgr.GetRHandleName(&m_pPlant->hGeom);
    char Geom[RSC_NAME_SIZE], Anim[RSC_NAME_SIZE];
    // Copied because SpawnPiece binds new handles while it is still using these names.
    q_strncpy(Geom, pGeom ? pGeom : "", RSC_NAME_SIZE);
    q_strncpy(Anim, pAnim, RSC_NAME_SIZE);
    Geom[RSC_NAME_SIZE - 1] = Anim[RSC_NAME_SIZE - 1] = 0;
    SetHidden(TRUE);
    // The piece takes the hidden plant's place and carries its GUID, so the plant returns when the
    // animation ends. It does not fade, since the plant reappears at the same spot.
    SpawnPiece(m_Position, m_Orientation, m_Scale, Geom, Anim, 0, m_MinLightColor, FALSE, FALSE, m_Guid);
}

void rigid_instance::Unhide()
{
    // AdvanceAnim calls this on whichever rigid instance is chained, so one hidden for another
    // reason, such as destruction, stays hidden unless it is a plant.
    if (IsPlant())
        SetHidden(FALSE);
}
