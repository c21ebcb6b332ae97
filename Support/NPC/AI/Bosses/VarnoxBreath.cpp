// The dragon's fire breath (the flame line, the five breath slots with their
// effects and loop sound, the kill rule, the safety zones that are struck,
// glow and crumble), the torches on the lair's burnt wood, and the two fire
// emitter element types that follow the breath.
#include "Support/NPC/AI/Bosses/VarnoxStates.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_Instance.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Quendle/Auxiliary/fx_RunTime/fx_SpEmitter.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_plus.h"
#include "q_random.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace
{
// First turn of the search in varnox_DeflectSearch, in radians.
constexpr f32 VARNOX_TEN_DEG = 0.1745329f;
// Each further turn of that search, in radians.
constexpr f32 VARNOX_FIVE_DEG = 0.0872665f;
constexpr f32 VARNOX_SIXTY_DEG = 1.0471976f;
// Share of the way from the mouth to the target at which the breath splits into its two splashes.
constexpr f32 VARNOX_SPLASH_AT = 0.8f;
// The position in this list is the zone's index: StepGlows drives entry 0 from zone 0 and so on.
// Reordering the names would light the wrong sculpture.
const char* const s_GlowNames[VARNOX_GLOWS] = {"SculptureHead_Glow", "Column_GlowB", "BlockDestroyB",
                                               "MediumB_Glow",       "MediumB_GlowB", "Column_Glow"};
// Whether any flame segment was active in the previous step (all dragons share it).
bool s_bFlameWasActive = false;

// A vector of length zero comes back as zero instead of being divided by its length.
vector3 varnox_Unit(const vector3& v)
{
    const f32 Len = v.Length();
    return Len > 0.0f ? v * (1.0f / Len) : vector3(0, 0, 0);
}

// v turned about the vertical axis by a.
vector3 varnox_TurnY(const vector3& v, f32 a)
{
    // A positive angle turns +Z toward +X: a quarter turn takes (0, 0, 1) to (1, 0, 0).
    const f32 c = std::cos(a), s = std::sin(a);
    return vector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// Pitch and yaw that turn +Z along d, with no roll. The pitch is negated, so a direction straight
// up gives -90 degrees, while (1, 0, 0) gives a yaw of 90 degrees. d need not have unit length.
radian3 varnox_Facing(const vector3& d)
{
    const f32 Horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    return radian3(-std::atan2(d.y, Horizontal), std::atan2(d.x, d.z), 0.0f);
}

// Null for guid 0, for an object that cannot be locked and for one of another type. The type test
// must come before the cast.
fx_object* varnox_Fx(guid g)
{
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    return (p && p->GetType() == FX_OBJECT_TYPE) ? static_cast<fx_object*>(p) : nullptr;
}

rigid_instance* varnox_Rigid(guid g)
{
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    return (p && p->GetType() == RIGID_INSTANCE_TYPE) ? static_cast<rigid_instance*>(p) : nullptr;
}

// The player as a character, or null if there is none or the player object is something else. The
// callers need its box and health.
CharacterObject* varnox_Player()
{
    object* p = NPCObject::GetPlayerObject();
    return (p && p->IsCharacter()) ? static_cast<CharacterObject*>(p) : nullptr;
}

// A fresh "FireBreath" or "FireSplash" effect in the record; the old object goes first.
void varnox_Fire(varnox_effect& E, const char* pEffect)
{
    if (E.Object && g_ObjMgr.LockObjectEvenIfDeactivated(E.Object))
        g_ObjMgr.DestroyObject(E.Object);
    const vector3 Origin(0, 0, 0);
    const radian3 None(0, 0, 0);
    const vector3 One(1, 1, 1);
    E.Object = fx_object::FireAndForget(pEffect, &Origin, &None, &One);
}

// The breath's effect from the source toward the target: at the source,
// turned along the way, scaled by its length over 1700 (the effect's flames
// reach 1700 at scale 1).
void varnox_PlaceBreath(varnox_effect& E, fx_object* p, const vector3& Source, const vector3& Target)
{
    // The direction keeps its full length, since the scale is taken from it: a target 850 units
    // away gives a scale of 0.5.
    const vector3 d = Target - Source;
    const f32 s = d.Length() / 1700.0f;
    p->Move(Source, FALSE);
    E.Position = Source;
    E.Direction = d;
    p->SetRotation(varnox_Facing(d));
    p->SetScale(vector3(s, s, s));
}

// Rewinds to the first frame and then either plays once or stands still there. Looping must be
// off, because StepFlame takes the cleared animating flag as the sign that the crumbling is over.
void varnox_Animate(rigid_instance* p, qbool bOn)
{
    p->RewindAnim(FALSE);
    p->SetInstanceFlag(RIGID_FLAG_ANIMATING, bOn);
    p->SetLooping(FALSE);
}

// A crumbling piece collides with nothing. The collision cache holds the
// triangles it gathered while the piece stood, and an object that collides
// with nothing no longer refreshes its cells as it moves or hides: they are
// emptied now, or the player would still run into the fallen stone.
void varnox_StopColliding(rigid_instance* p)
{
    p->SetCollides(FALSE);
    g_PolyCache.InvalidateCells(p->GetBBox(), p->GetGuid());
}
} // namespace

// Finds where the line from Tail through Head enters the box. For each axis on which Tail lies
// outside, it computes the t of the near face and keeps the largest. With a box from 10 to 20 in
// X, Tail at 0 and Head at 40, t is 0.25 and the point lies at 10. A Tail inside the box gives 0.
// The result is not capped at 1, so a box beyond Head on the same line counts too, and pT is
// written only on a hit.
bool varnox_SlabHit(const bbox& Box, const vector3& Tail, const vector3& Head, f32* pT)
{
    const vector3 d = Head - Tail;
    f32 Best = 0.0f;
    bool bOutside = false;
    for (s32 a = 0; a < 3; a++)
    {
        f32 Plane;
        if (Tail[a] < Box.Min[a])
            Plane = Box.Min[a];
        else if (Tail[a] > Box.Max[a])
            Plane = Box.Max[a];
        else
            continue;
        if (d[a] == 0.0f)
        {
            // Outside this slab and never crossing it.
            bOutside = true;
            // A negative value makes the test after the loop fail.
            Best = -1.0f;
            break;
        }
        const f32 t = (Plane - Tail[a]) / d[a];
        // The first outside axis sets Best even when its t is negative; later axes replace it only
        // with a value at least as large.
        if (!bOutside || t >= Best)
            Best = t;
        bOutside = true;
    }
    // Written as a negated comparison so that a NaN is refused along with negative values. If one
    // axis moves away from the box but another gave a positive t, the check of the point below
    // rejects it.
    if (!(Best >= 0.0f))
        return false;
    const vector3 P = Tail + d * Best;
    for (s32 a = 0; a < 3; a++)
    {
        // The axis that gave the plane sits on it; the others must be inside.
        if (P[a] < Box.Min[a] - 0.001f || P[a] > Box.Max[a] + 0.001f)
            return false;
    }
    *pT = Best;
    return true;
}

// Takes three vertices for each triangle and appends the centre of each one that faces up. Out is
// not cleared, so PlaceTorches can gather several pieces of wood into one list.
void varnox_UpwardCentroids(const vector3* pTris, s32 nTris, std::vector<vector3>& Out)
{
    for (s32 i = 0; i < nTris; i++)
    {
        const vector3* v = pTris + 3 * i;
        plane Pl;
        Pl.Setup(v[0], v[1], v[2]);
        if (varnox_IsUpward(Pl.Normal))
            Out.push_back((v[0] + v[1] + v[2]) * (1.0f / 3.0f));
    }
}

// For a unit normal this accepts slopes up to about 45 degrees.
bool varnox_IsUpward(const vector3& Normal) { return Normal.y > 0.7f; }

// Draws up to Max points at random and removes each from the caller's list, so no entry is drawn
// twice. With fewer candidates than Max, all of them are returned in random order.
std::vector<vector3> varnox_PickTorches(std::vector<vector3>& Candidates, s32 Max)
{
    std::vector<vector3> Out;
    // Fixed before the loop, because the list shrinks with each draw.
    const s32 n = static_cast<s32>(Candidates.size()) < Max ? static_cast<s32>(Candidates.size()) : Max;
    for (s32 i = 0; i < n; i++)
    {
        // The upper bound is itself a possible result, hence the size less one.
        const s32 Pick = q_irand(0, static_cast<s32>(Candidates.size()) - 1);
        Out.push_back(Candidates[static_cast<size_t>(Pick)]);
        Candidates.erase(Candidates.begin() + Pick);
    }
    return Out;
}

//------------------------------------------------------------------ zones and slots

qbool VarnoxAttackState::InZone()
{
    // Tells whether the player's box touches the volume of a zone that still stands; the lowest
    // index wins. On success m_CurrentZone is set for StartBreath and Deflect, and on failure it
    // keeps its old value.
    CharacterObject* pPlayer = varnox_Player();
    if (!pPlayer)
        return FALSE;
    const bbox& P = pPlayer->GetBBox();
    for (size_t i = 0; i < m_Zones.size(); i++)
    {
        const varnox_zone& Z = *m_Zones[i];
        // The bit is set as soon as the blocker starts to crumble, so a falling stone gives no
        // more shelter.
        if (Z.State & VARNOX_ZONE_DESTROYED)
            continue;
        object* pVolume = Z.Volume ? g_ObjMgr.LockObject(Z.Volume) : nullptr;
        if (pVolume && pVolume->GetBBox().Intersect(P))
        {
            m_CurrentZone = static_cast<s32>(i);
            return TRUE;
        }
    }
    return FALSE;
}

// A slot is free when none of its three effects is still running. Guids of effects that no longer
// exist are cleared on the way; a finished effect keeps its guid until varnox_Fire replaces it.
qbool VarnoxAttackState::IsSlotFree(s32 i)
{
    bool bFree = true;
    for (varnox_effect& E : m_Slots[i].Effects)
    {
        if (!E.Object)
            continue;
        fx_object* p = varnox_Fx(E.Object);
        if (!p)
            E.Object = 0; // gone
        else if (!p->IsFinished())
            bFree = false;
    }
    return bFree ? TRUE : FALSE;
}

// Starts a breath in the first free slot: picks the target, places the effect, shakes the camera
// and, for a sheltered player, works out the two splash directions. If no slot is free, nothing is
// started.
void VarnoxAttackState::StartBreath(f32 Dt)
{
    s32 iSlot = -1;
    for (s32 i = 0; i < VARNOX_SLOTS && iSlot < 0; i++)
        if (IsSlotFree(i))
            iSlot = i;
    if (iSlot < 0)
        return;
    varnox_breath_slot& S = m_Slots[iSlot];
    varnox_Fire(S.Effects[0], "FireBreath");
    // The loop may still be playing in this slot; a second voice would lose the handle to the
    // first.
    if (!S.Voice)
        S.Voice = g_AudioMgr.Play("Varnox_FireBreath_Loop", 1);
    CharacterObject* pPlayer = varnox_Player();
    rigid_instance* pBlocker = nullptr;
    // InZone must run first, since it sets the m_CurrentZone used as the index. A zone whose
    // blocker cannot be found is treated like open ground.
    if (InZone() && (pBlocker = varnox_Rigid(m_Zones[static_cast<size_t>(m_CurrentZone)]->Blocker)) != nullptr)
    {
        S.Target = pBlocker->GetBBox().GetCenter();
        // The target is the middle of the blocker, raised or lowered to the top of the player's
        // box.
        S.Target.y = pPlayer ? pPlayer->GetBBox().Max.y : S.Target.y;
        S.bZoneMode = 1;
        S.Age = 0.0f;
        S.bSplashes = 0;
    }
    else
    {
        S.bZoneMode = 0;
        S.Target = pPlayer ? pPlayer->GetPosition() : vector3(0, 0, 0);
    }
    // The new breath starts at the mouth aimed at its target: left at the
    // world's origin until the fire's next step places it, its first flames
    // would be drawn there, far from the dragon, in the step before a
    // player caught in the open dies.
    if (fx_object* pBreath = varnox_Fx(S.Effects[0].Object))
        varnox_PlaceBreath(S.Effects[0], pBreath, m_Source, S.Target);
    // The phase is not yet the fire, so this call clears the stop marks of all slots before the
    // new breath can set its own.
    StepSlots(Dt);
    g_CameraMgr.StartShake(4.0f, 0.0872665f, vector3(100.0f, 0.0f, 0.0f), TRUE);
    // The hook is optional and may be unset.
    if (npc_GetWorldHooks().RumblePlayer)
        npc_GetWorldHooks().RumblePlayer(21, 1.0f);
    if (S.bZoneMode)
    {
        // Must be set before the Deflect calls, which start their rays here. With the mouth at 0
        // and the target at 1000 the point lies at 800.
        S.SplashPoint = m_Source + (S.Target - m_Source) * VARNOX_SPLASH_AT;
        Deflect(S, 1.0f);
        Deflect(S, -1.0f);
    }
}

vector3 varnox_DeflectSearch(vector3 v, f32 Sign, const std::function<varnox_ray_result(const vector3& v)>& Ray)
{
    // Starts 10 degrees to one side, chosen by Sign. If the rays at 10 and 15 degrees meet the
    // blocker and the one at 20 meets something else, 20 degrees is returned. A miss at 10 returns
    // 15. If all eleven rays meet the blocker, the last turn leaves the result at 65.
    v = varnox_TurnY(v, Sign * VARNOX_TEN_DEG);
    // From 10 to 60 degrees in steps of 5, until a ray meets something other
    // than the blocker; a ray that meets nothing turns once more and stops.
    for (s32 Step = 0; Step <= 10; Step++)
    {
        const varnox_ray_result Hit = Ray(v);
        if (Hit == VARNOX_RAY_OTHER)
            break;
        v = varnox_TurnY(v, Sign * VARNOX_FIVE_DEG);
        if (Hit == VARNOX_RAY_MISS)
            break;
    }
    return v;
}

// Finds where the fire goes when it parts at the blocker, and stores the end point on the left for
// a positive Sign and on the right for a negative one. Needs S.Target and S.SplashPoint to be set.
void VarnoxAttackState::Deflect(varnox_breath_slot& S, f32 Sign)
{
    CharacterObject* pPlayer = varnox_Player();
    const vector3 P = S.SplashPoint;
    vector3 v = S.Target - P;
    // Levels the ray with the top of the player's box.
    v.y = (pPlayer ? pPlayer->GetBBox().Max.y : S.Target.y) - P.y;
    // Without a current zone the blocker is 0.
    const guid Blocker = (m_CurrentZone >= 0 && m_CurrentZone < static_cast<s32>(m_Zones.size()))
                             ? m_Zones[static_cast<size_t>(m_CurrentZone)]->Blocker
                             : 0;
    const guid Me = m_pController ? m_pController->GetOwnerGuid() : 0;
    v = varnox_DeflectSearch(v, Sign, [&](const vector3& Dir) {
        // The direction is not a unit vector: its length is the reach of the ray, about the last
        // fifth of the way to the target.
        const vector3 End = P + Dir;
        g_CollisionMgr.RaySetup(Me, &P, &End, 5);
        g_CollisionMgr.SetMaxCollisions(1);
        if (!g_CollisionMgr.CheckCollisions())
            return VARNOX_RAY_MISS;
        return g_CollisionMgr.GetRecord(0).Guid == Blocker ? VARNOX_RAY_BLOCKER : VARNOX_RAY_OTHER;
    });
    // The end point lies as far from the splash point as the target does, whatever the length of
    // the search vector.
    const f32 Len = (S.Target - P).Length();
    v = varnox_Unit(v) * Len;
    (Sign > 0.0f ? S.LeftEnd : S.RightEnd) = P + v;
}

// Starts a new flame segment toward m_Aim. After a pause it begins as a single point at the mouth;
// while the fire goes on it is cut from the old segment, so the flame does not jump back to the
// mouth.
void VarnoxAttackState::Emit()
{
    varnox_flame& F = m_Flame;
    F.Active = 1;
    vector3 Dir = varnox_Unit(m_Aim - m_Source);
    // Counted in steps, not in time: for the next 64 steps StepFlame adds to Life what it then
    // takes away, so the segment does not age.
    F.Hold = 64.0f;
    // -1 means that there is no earlier segment to continue.
    if (F.Last == -1)
    {
        F.Head = F.Tail = m_Source;
        F.TailVelocity = vector3(0, 0, 0);
        F.Life = m_Tweaks[VT_MAX_BREATH_OUT];
    }
    else
    {
        (void)q_irand(0, 0); // the old segment: there is only one
        const vector3 d = F.Head - F.Tail;
        const vector3 OldTail = F.Tail;
        // Both ends are measured from the old tail along the old segment. If that was 1000 long
        // and the draw is 0.3, the new head lies 300 from the old tail. The old tail is copied
        // first because F.Tail is overwritten on the next line.
        F.Head = OldTail + d * q_frand(m_Tweaks[VT_MIN_SEG_END], m_Tweaks[VT_MAX_SEG_END]);
        F.Tail = OldTail + d * q_frand(m_Tweaks[VT_MIN_SEG_START], m_Tweaks[VT_MAX_SEG_START]);
        F.TailVelocity = varnox_Unit(d) * q_frand(m_Tweaks[VT_MIN_END_VEL], m_Tweaks[VT_MAX_END_VEL]);
        F.Life = q_frand(m_Tweaks[VT_MIN_LIFE], m_Tweaks[VT_MAX_LIFE]);
    }
    // Three small turns about X, Y and Z, each with its own draw in radians, scatter the
    // direction. They keep its length, so the draw below alone decides the speed.
    f32 a = q_frand(m_Tweaks[VT_MIN_DEVIANCE], m_Tweaks[VT_MAX_DEVIANCE]);
    Dir = vector3(Dir.x, Dir.y * std::cos(a) - Dir.z * std::sin(a), Dir.y * std::sin(a) + Dir.z * std::cos(a));
    a = q_frand(m_Tweaks[VT_MIN_DEVIANCE], m_Tweaks[VT_MAX_DEVIANCE]);
    Dir = vector3(Dir.x * std::cos(a) + Dir.z * std::sin(a), Dir.y, -Dir.x * std::sin(a) + Dir.z * std::cos(a));
    a = q_frand(m_Tweaks[VT_MIN_DEVIANCE], m_Tweaks[VT_MAX_DEVIANCE]);
    Dir = vector3(Dir.x * std::cos(a) - Dir.y * std::sin(a), Dir.x * std::sin(a) + Dir.y * std::cos(a), Dir.z);
    F.HeadVelocity = Dir * q_frand(m_Tweaks[VT_MIN_START_VEL], m_Tweaks[VT_MAX_START_VEL]);
    F.Last = 0;
}

// One step of the flame line. It emits or lets the fire end, moves both ends and stops them at
// walls and blockers, renews a segment that has run out, and then settles the strikes on the
// zones. The order matters: the strikes of the previous step are set aside before this step's are
// found, and compared after.
void VarnoxAttackState::StepFlame(f32 Dt)
{
    varnox_flame& F = m_Flame;
    const bool bFire = (m_BreathFlags & VARNOX_FLAG_BREATHING_FIRE) != 0;
    if (F.Life > 0.0f && F.Hold > 0.0f)
    {
        // Cancels the subtraction of Dt further down for as long as Hold lasts.
        F.Hold = F.Hold - 1.0f > 0.0f ? F.Hold - 1.0f : 0.0f;
        F.Life += Dt;
    }
    if (bFire)
    {
        // Active stays set while the breath lasts, so this emits once at its start. Later segments
        // come from the end of Life below.
        if (!F.Active)
        {
            Emit();
            F.Count++;
        }
    }
    else
    {
        F.Active = 0;
        F.TailVelocity = varnox_Unit(F.Head - F.Tail) * q_frand(m_Tweaks[VT_MIN_END_VEL], m_Tweaks[VT_MAX_END_VEL]);
    }
    // The tail is put back at the mouth on each step, so the flame follows the head as the dragon
    // moves.
    F.Tail = m_Source;
    // Last step's strike becomes pending. If the flame strikes the zone again in this step, the
    // hit waits; once it lets go, the pending strike is counted below. A long breath on one
    // blocker thus costs one hit and not one for each step.
    for (const std::unique_ptr<varnox_zone>& Z : m_Zones)
        if (Z->State & VARNOX_ZONE_STRUCK)
            Z->State = (Z->State & ~VARNOX_ZONE_STRUCK) | VARNOX_ZONE_STRIKE_PENDING;
    // Read before the end of Life can clear Active, since the reset at the bottom needs the state
    // from this point.
    const bool bWasActive = F.Active != 0;
    const guid Me = m_pController ? m_pController->GetOwnerGuid() : 0;
    if (F.Life > 0.0f)
    {
        F.Life -= Dt;
        F.Head += F.HeadVelocity * Dt;
        F.Tail += F.TailVelocity * Dt;
        for (s32 End = 0; End < 2; End++)
        {
            vector3& At = End == 0 ? F.Head : F.Tail;
            vector3& V = End == 0 ? F.HeadVelocity : F.TailVelocity;
            // The ray reaches a whole velocity ahead, not velocity times Dt. An end moving at 1200
            // that has a wall within 1200 units is set on that wall at once and stops.
            const vector3 Ahead = At + V;
            g_CollisionMgr.RaySetup(Me, &At, &Ahead, 1);
            g_CollisionMgr.SetMaxCollisions(1);
            if (g_CollisionMgr.CheckCollisions())
            {
                At = g_CollisionMgr.GetRecord(0).Point;
                V = vector3(0, 0, 0);
            }
        }
        for (const std::unique_ptr<varnox_zone>& pZ : m_Zones)
        {
            varnox_zone& Z = *pZ;
            rigid_instance* pBlocker = (Z.State & VARNOX_ZONE_DESTROYED) ? nullptr : varnox_Rigid(Z.Blocker);
            if (!pBlocker)
                continue;
            const bbox& B = pBlocker->GetBBox();
            f32 t = 0.0f;
            if (varnox_SlabHit(B, F.Tail, F.Head, &t))
            {
                // The flame ends at the face of the blocker and does not reach the player behind
                // it.
                F.Head = F.Tail + (F.Head - F.Tail) * t;
                F.HeadVelocity = vector3(0, 0, 0);
                Z.State |= VARNOX_ZONE_STRUCK;
                const f32 Count = static_cast<f32>(Z.HitCount > 0 ? Z.HitCount : 1);
                // The glow is driven toward the share of hits already taken. With 3 of 4 left that
                // is 0.25; before the first hit is counted it is 0. The count is held to at least
                // 1 above to avoid a division by zero.
                g_ModifierMgr.AddModifierF32(&Z.Alpha, static_cast<f32>(Z.HitCount - Z.HitsLeft) / Count, 0.75f, 1);
            }
            if (B.Contains(F.Head))
                F.HeadVelocity = vector3(0, 0, 0);
            if (B.Contains(F.Tail))
                F.TailVelocity = vector3(0, 0, 0);
        }
    }
    if (F.Life <= 0.0f)
    {
        // While the dragon still breathes, a spent segment is followed at once by the next, which
        // gives it a new Life.
        if (bFire && F.Count == 1)
            Emit();
        else if (!bFire && F.Count != 0)
        {
            if (F.Active)
                F.Count--;
            F.Active = 0;
            if (F.Count == 0)
                F.Last = -1;
        }
    }
    for (const std::unique_ptr<varnox_zone>& pZ : m_Zones)
    {
        varnox_zone& Z = *pZ;
        // The flame struck this zone before and has now left it, so the strike is counted. A zone
        // under fire in this step still has its struck bit and is passed over.
        if (!(Z.State & (VARNOX_ZONE_DESTROYED | VARNOX_ZONE_STRUCK)) && (Z.State & VARNOX_ZONE_STRIKE_PENDING))
        {
            Z.HitsLeft--;
            Z.State &= ~VARNOX_ZONE_STRIKE_PENDING;
            if (Z.HitsLeft <= 0)
            {
                // Destroyed takes the shelter away at once, while crumbling lasts until the
                // animation has ended and the pieces can be hidden.
                Z.State |= VARNOX_ZONE_CRUMBLING | VARNOX_ZONE_DESTROYED;
                if (rigid_instance* p = varnox_Rigid(Z.Blocker))
                {
                    varnox_Animate(p, TRUE);
                    varnox_StopColliding(p);
                }
                if (rigid_instance* p = varnox_Rigid(Z.Glow))
                {
                    varnox_Animate(p, TRUE);
                    varnox_StopColliding(p);
                }
            }
        }
        else if (Z.State & VARNOX_ZONE_CRUMBLING)
        {
            rigid_instance* pBlocker = varnox_Rigid(Z.Blocker);
            // A blocker that is gone counts as finished.
            if (!pBlocker || !(pBlocker->GetInstanceFlags() & RIGID_FLAG_ANIMATING))
            {
                // All bits are set, which includes destroyed, crumbling and objects reset: the
                // zone gives no shelter and its objects are not rewound. As crumbling stays set,
                // this branch runs again on later steps, so a glow whose animation is longer than
                // the blocker's is still hidden when it stops.
                Z.State = 0xFFFFFFFFu;
                if (pBlocker)
                    pBlocker->SetHidden(TRUE);
                rigid_instance* pGlow = varnox_Rigid(Z.Glow);
                if (pGlow && !(pGlow->GetInstanceFlags() & RIGID_FLAG_ANIMATING))
                    pGlow->SetHidden(TRUE);
            }
        }
    }
    // Without fire the next breath must start at the mouth, which Last at -1 tells Emit.
    if (!bWasActive)
    {
        F.Count = 0;
        F.Last = -1;
        // On the first step without fire the whole line is wiped, so no part of the old flame
        // moves or strikes any more. Later steps skip this until a flame has been active again.
        if (s_bFlameWasActive)
        {
            F.Active = 0;
            F.Life = 0.0f;
            F.Head = F.Tail = F.HeadVelocity = F.TailVelocity = vector3(0, 0, 0);
            s_bFlameWasActive = false;
        }
    }
    else
        s_bFlameWasActive = true;
}

// Applies the kill rule, then in the fire phase keeps the running effects at the mouth, adds the
// splashes and notices when a breath has ended. StartBreath also calls it, before the fire phase
// is entered.
void VarnoxAttackState::StepSlots(f32 Dt)
{
    const bool bFire = (m_BreathFlags & VARNOX_FLAG_BREATHING_FIRE) != 0;
    const qbool bInZone = InZone();
    // Death needs three things at once: no shelter, the fire flag on and an effect still running
    // in the first slot. InZone is asked on each step, so leaving the shelter during a breath is
    // fatal.
    if (!bInZone && bFire && !IsSlotFree(0))
        if (CharacterObject* pPlayer = varnox_Player())
            pPlayer->ModifyHealth(VARNOX_KILL);
    m_BreathTimer -= Dt;
    if (m_Phase != VARNOX_FIRE)
    {
        // A mark left from an earlier breath would end the next one before it had begun.
        for (varnox_breath_slot& S : m_Slots)
            S.bStop = 0;
    }
    else
    {
        for (s32 i = 0; i < VARNOX_SLOTS; i++)
        {
            varnox_breath_slot& S = m_Slots[i];
            if (IsSlotFree(i))
            {
                // The slot had a breath in this fire phase and all its effects are now done, so
                // the flame and the sound end with them.
                if (S.bStop)
                {
                    SetBreathing(false);
                    if (S.Voice)
                        g_AudioMgr.Release(S.Voice);
                    S.Voice = 0;
                }
                continue;
            }
            const vector3 d = S.Target - m_Source;
            const f32 s = d.Length() / 1700.0f;
            if (fx_object* pBreath = varnox_Fx(S.Effects[0].Object))
            {
                // Set only during the first 3.0 of the fire phase, while the timer from EnterPhase
                // is still above zero.
                if (m_BreathTimer > 0.0f)
                    S.bStop = 1;
                // The splashes wait until the fire has had time to reach the stone, and bSplashes
                // lets them start once for each breath.
                if (S.bZoneMode && !S.bSplashes && S.Age > 0.6f)
                {
                    S.bSplashes = 1;
                    varnox_Fire(S.Effects[1], "FireSplash");
                    varnox_Fire(S.Effects[2], "FireSplash");
                    pBreath = varnox_Fx(S.Effects[0].Object);
                }
                // The mouth moves with the animation but S.Target stays where StartBreath put it,
                // so the effect is turned and scaled again on each step.
                if (pBreath)
                    varnox_PlaceBreath(S.Effects[0], pBreath, m_Source, S.Target);
            }
            else
                S.Effects[0].Object = 0;
            if (bInZone)
            {
                // The player reached shelter after the breath had begun. The age starts over, so
                // the splashes come 0.6 later.
                if (!S.bZoneMode)
                {
                    S.Age = 0.0f;
                    S.bSplashes = 0;
                    S.bZoneMode = 1;
                }
                // Follows the moving mouth, still at 0.8 of the way to the fixed target.
                S.SplashPoint = m_Source + d * VARNOX_SPLASH_AT;
                for (s32 e = 1; e <= 2; e++)
                {
                    varnox_effect& E = S.Effects[e];
                    E.Position = S.SplashPoint;
                    E.Direction = (e == 1 ? S.LeftEnd : S.RightEnd) - S.SplashPoint;
                    if (fx_object* p = varnox_Fx(E.Object))
                    {
                        p->Move(S.SplashPoint, FALSE);
                        p->SetRotation(varnox_Facing(E.Direction));
                        // Two axes follow the breath's scale, while the third, along the splash,
                        // stays at 0.5.
                        p->SetScale(vector3(s, s, 0.5f));
                    }
                }
            }
        }
    }
    // Runs for free slots too; StartBreath sets the age back for a breath against a blocker.
    for (varnox_breath_slot& S : m_Slots)
        S.Age += Dt;
}

// Puts each zone's blocker and glow at the first frame of their animation and holds them there,
// once for each zone. The bit is set only when the blocker was found, so a zone whose blocker is
// not there yet is tried again on the next step.
void VarnoxAttackState::ResetZoneObjects()
{
    for (const std::unique_ptr<varnox_zone>& pZ : m_Zones)
    {
        varnox_zone& Z = *pZ;
        if (Z.State & VARNOX_ZONE_OBJECTS_RESET)
            continue;
        if (rigid_instance* p = varnox_Rigid(Z.Blocker))
        {
            varnox_Animate(p, FALSE);
            Z.State |= VARNOX_ZONE_OBJECTS_RESET;
            if (rigid_instance* g = varnox_Rigid(Z.Glow))
                varnox_Animate(g, FALSE);
        }
    }
}

void VarnoxAttackState::StepGlows(f32 Dt)
{
    // The materials are looked up once, on the first step, and the indices kept.
    if (!(m_BreathFlags & VARNOX_FLAG_GLOWS_FOUND))
    {
        for (s32 i = 0; i < VARNOX_GLOWS; i++)
            m_Glows[i] = g_MaterialMgr.FindUVAnimMaterial(s_GlowNames[i]);
        m_BreathFlags |= VARNOX_FLAG_GLOWS_FOUND;
    }
    for (size_t i = 0; i < m_Zones.size(); i++)
    {
        varnox_zone& Z = *m_Zones[i];
        // Fades by 1/25.6 for each unit of Dt, so a full glow takes 25.6 to go out. The last
        // subtraction may go slightly below zero, which the clamp below absorbs.
        if (Z.Alpha > 0.0f)
            Z.Alpha -= 0.0390625f * Dt;
        // Zones beyond the list of names still fade but drive no material, and a negative index is
        // passed over.
        if (i < VARNOX_GLOWS && m_Glows[i] >= 0)
        {
            const f32 a = Z.Alpha * 255.0f;
            // Held to 0 through 255 before the cast, because converting a float outside the range
            // of u8 is undefined. An alpha of 0.5 gives 127.
            g_MaterialMgr.SetAnimValue(m_Glows[i], static_cast<u8>(a > 0.0f ? (a < 255.0f ? a : 255.0f) : 0.0f));
        }
    }
}

//------------------------------------------------------------------ torches

vector3 varnox_TorchScale()
{
    // Three named draws fix the order in which x, y and z take their random numbers; as arguments
    // of one call the order would be open.
    const f32 x = q_frand(2.0f, 3.0f), y = q_frand(2.0f, 3.0f), z = q_frand(2.0f, 3.0f);
    return vector3(x, y, z);
}

// Collects the centres of upward triangles from all objects of the type with "BurntWood" in their
// name, then puts torches on a random choice of them.
void VarnoxAttackState::PlaceTorches(s32 Type)
{
    if (s_bTorchesPlaced)
        return;
    // A level's layers are activated object by object: the dragon's own
    // activation can come before its lair's wood is there to walk. The walk
    // counts as done once it has met the wood (lit or not), so the first
    // step of the fight lights wood that the activation did not find yet.
    bool bMetWood = false;
    m_TorchCandidates.clear();
    std::vector<vector3> Tris;
    // The returned depth belongs to EndTypeLoop, which must be reached however the walk goes. The
    // torches are created only after the loop is closed.
    const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
    for (guid g = g_ObjMgr.GetNextGuidInTypeLoop(); g; g = g_ObjMgr.GetNextGuidInTypeLoop())
    {
        object* p = g_ObjMgr.LockObject(g);
        const char* pName = p ? p->GetName() : nullptr;
        if (!pName || !q_stristr(pName, "BurntWood"))
            continue;
        bMetWood = true;
        const bbox Box = p->GetBBox();
        g_CollisionMgr.GatherTrianglesFromObject(&Box, g);
        // The gathered triangles sit in the shared collision manager and are replaced by the next
        // gather, so they are copied out for each object.
        Tris.clear();
        for (s32 i = 0; i < g_CollisionMgr.m_NumGathered; i++)
        {
            const collision_gather_tri& T = g_CollisionMgr.m_GatherTris[i];
            Tris.push_back(T.V0);
            Tris.push_back(T.V1);
            Tris.push_back(T.V2);
        }
        varnox_UpwardCentroids(Tris.data(), static_cast<s32>(Tris.size() / 3), m_TorchCandidates);
    }
    g_ObjMgr.EndTypeLoop(Depth);
    // The flag stays clear, so the next step walks the level again.
    if (!bMetWood)
        return;
    s_bTorchesPlaced = true;
    for (const vector3& At : varnox_PickTorches(m_TorchCandidates, VARNOX_MAX_TORCHES))
    {
        const guid g = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
        fx_object* pFx = varnox_Fx(g);
        // If the new object is no effect it is destroyed, so nothing half made is left in the
        // level.
        if (!pFx)
        {
            if (g)
                g_ObjMgr.DestroyObject(g);
            continue;
        }
        // The resource, scale and position are set before Start, so the first flames already
        // appear at the right place and size.
        pFx->SetFXResource("Torch.fxs");
        pFx->SetScale(varnox_TorchScale());
        pFx->Move(At, TRUE);
        pFx->Start();
        // Kept so that RemoveTorches can find it again.
        m_Torches.push_back(g);
    }
}

void VarnoxAttackState::RemoveTorches()
{
    // A torch may have been removed with the level or be deactivated, so each is looked up,
    // sleeping ones included, before it is destroyed.
    for (guid g : m_Torches)
        if (g && g_ObjMgr.LockObjectEvenIfDeactivated(g))
            g_ObjMgr.DestroyObject(g);
    // Removed torches come back at the next step (after a reset or a restored save).
    s_bTorchesPlaced = false;
    m_Torches.clear();
}

//------------------------------------------------------------------ fire emitters

namespace
{
enum varnox_emitter_kind
{
    VARNOX_TORCH,
    VARNOX_FIRE_HIT,
};
// Bit of the record's flag word: start and velocity are given in the emitter's own space.
constexpr u32 VARNOX_EMIT_LOCAL = 0x01;
// Start at a random point in a unit cube about the origin instead of at its centre.
constexpr u32 VARNOX_EMIT_JITTER = 0x04;
// Stop after one round of the particle ring.
constexpr u32 VARNOX_EMIT_ONE_SHOT = 0x08;

// Both element types share this code, and Kind picks the differences when it is compiled. The
// class must not add data members: it is registered with the size of fx_spemitter, and the
// particles begin right behind that size.
template <varnox_emitter_kind Kind>
class varnox_emitter : public fx_spemitter
{
public:
    static fx_element* Make(void* pMemory)
    {
        if (!pMemory)
            return nullptr;
        varnox_emitter* e = new (pMemory) varnox_emitter;
        // The particles share the block with the emitter and begin at the next multiple of 16
        // after it: a size of 100 would put them at 112.
        e->m_pParticles =
            reinterpret_cast<fx_particle*>(static_cast<u8*>(pMemory) + ((sizeof(fx_spemitter) + 15) & ~size_t(15)));
        // An inside-out box: the first point added to it sets both corners.
        e->m_Box.Min = vector3(FLT_MAX, FLT_MAX, FLT_MAX);
        e->m_Box.Max = vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        return e;
    }

    // Emits the particles that have fallen due since the last step, walking the slots as a ring.
    // Each slot has a fixed EmitTime within the cycle, which is compared with the running clock.
    void EmissionLogic(fx_instance& Instance, f32 Dt) override
    {
        if (!m_bEmitting || Instance.IsSuspended())
            return;
        // Past the end time the loop below stops at its first test.
        if (Instance.GetTime() > EndTime())
            m_bEmitting = false;
        const u32 Flags = m_Record.U(33);
        const bool bLocal = (Flags & VARNOX_EMIT_LOCAL) != 0;
        const matrix4 L = GetL2W(Instance);
        // The matrix without its translation, for turning velocities, which must not be shifted by
        // the emitter's position.
        matrix4 R = L;
        R.SetTranslation(vector3(0, 0, 0));
        vector3 W(0, 0, 0);
        if (Kind == VARNOX_TORCH)
            if (VarnoxAttackState* pDragon = VarnoxAttackState::GetCurrent())
            {
                // Wind on the torches, flat and along the line to the dragon's mouth. Flames are
                // drawn toward it while it breathes in and blown away while it breathes fire. The
                // speed is scaled by Dt, so a step of 0.05 gives 10 units.
                vector3 d = pDragon->m_Source - Instance.GetL2W().GetTranslation();
                d.y = 0.0f;
                const f32 Len = d.Length();
                f32 Speed = 0.0f;
                if (pDragon->m_BreathFlags & VARNOX_FLAG_BREATHING_IN)
                    Speed = 200.0f * Dt;
                else if (pDragon->m_BreathFlags & VARNOX_FLAG_BREATHING_FIRE)
                    Speed = -200.0f * Dt;
                if (Len > 0.0f)
                    W = d * (Speed / Len);
            }
        m_Clock += Dt;
        const s32 Slots = SlotCount();
        // Bounded: each emission steps a slot; a ring emits at most twice a step.
        for (s32 Guard = 0; Guard < 2 * Slots + 2 && Slots > 0; Guard++)
        {
            if (!m_bEmitting || !(m_pParticles[m_NextSlot].EmitTime < m_Clock))
                break;
            fx_particle& p = m_pParticles[m_NextSlot];
            // A particle still alive in this slot is overwritten; taking it off the count here
            // balances the increment below.
            if (p.bAlive)
                m_LiveCount--;
            p.bAlive = 1;
            p.Spin = q_frand(m_Record.F(37), m_Record.F(38));
            // The particle starts with the time it is already late: with the clock at 0.50 and
            // EmitTime at 0.48 its age is 0.02, which spaces the particles evenly at any frame
            // rate.
            p.Age = m_Clock - p.EmitTime;
            vector3 Start(0, 0, 0);
            if (Kind == VARNOX_FIRE_HIT)
            {
                object* pPlayer = NPCObject::GetPlayerObject();
                // The hit fire starts 100 units above the player's position instead of at the
                // emitter.
                Start = (pPlayer ? pPlayer->GetPosition() : vector3(0, 0, 0)) + vector3(0.0f, 100.0f, 0.0f);
            }
            else if (Flags & VARNOX_EMIT_JITTER)
                Start = vector3(q_frand(-0.5f, 0.5f), q_frand(-0.5f, 0.5f), q_frand(-0.5f, 0.5f));
            vector3 V(q_frand(m_Record.F(39), m_Record.F(42)), q_frand(m_Record.F(40), m_Record.F(43)),
                      q_frand(m_Record.F(41), m_Record.F(44)));
            if (bLocal)
            {
                Start = L.Transform(Start);
                V = R.RotateVector(V);
            }
            // Added after the rotation, because the wind is already in world space.
            if (Kind == VARNOX_TORCH)
                V += W;
            p.Start = Start;
            p.Velocity = V;
            m_LiveCount++;
            m_NextSlot++;
            if (m_NextSlot >= Slots)
            {
                m_NextSlot = 0;
                // The clock goes back by one cycle and keeps the remainder: 2.1 in a cycle of 2.0
                // becomes 0.1, so no time is lost between rounds.
                m_Clock -= m_CycleLength;
                if (Flags & VARNOX_EMIT_ONE_SHOT)
                {
                    m_bEmitting = false;
                    return;
                }
            }
        }
    }
};
} // namespace

// Makes the two element types known by name to the effect manager. Both use the base class's
// SizeOf, which fits because varnox_emitter adds no data of its own.
void varnox_RegisterEmitters()
{
    fx_mgr::RegisterElementType("Torch~SPEMITTER", varnox_emitter<VARNOX_TORCH>::Make, fx_spemitter::SizeOf);
    fx_mgr::RegisterElementType("FireHit~SPEMITTER", varnox_emitter<VARNOX_FIRE_HIT>::Make, fx_spemitter::SizeOf);
}
