// The camera object (type 59): exponential approach to the manager's goal,
// field-of-view and clip easing, camera-sphere collision with pull-back toward
// the look-at point, facing, and the list of blocking objects it fades. And
// the camera modifier (type 61): a volume with its own tuning block.
#include "Support/Render/CameraMgr/CameraObjects.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_math.h"

#include <cmath>

// Each logic step eases the lens values and the position toward goals that SetDesired only stores,
// then looks for objects between the eye and the look-at point and fades them. The order in
// OnAdvanceLogic carries the fade protocol: UpdateFades takes off the marks of the step before,
// and CollectBlockingObjectList sets them again on what is still in the way, so an object left
// unmarked fades back in on the following step. All sweeps share g_CollisionMgr, so the records of
// one query must be read before the next setup. The modifier lends its own tuning block to the
// camera manager by address.
OBJECT_DESC(s_CameraDesc, CAMERA_TYPE_ID, "Camera", camera, 0x280, TRUE);
OBJECT_DESC(s_CameraModifierDesc, CAMERA_MODIFIER_TYPE_ID, "CameraModifier", camera_modifier, 0x8, TRUE);

// Object types whose render instances draw the fade level.
static bool camobj_Fades(const object* p) { return p->GetType() == 5 || p->GetType() == 6; }

camera::camera() { m_LocalBBox = bbox(vector3(-1, -1, -1), vector3(1, 1, 1)); }
camera::~camera() = default;

void camera::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("camera::OnAdvanceLogic");
    UpdateFades(dt);
    MoveTowardsDesired(dt);
    CollectBlockingObjectList(dt);
}

void camera::SetMoveParams(f32 Size, f32 Speed, f32 Accel, f32 Settle, f32 ClipSpeed, f32 FOVSpeed)
{
    m_Size = Size;
    m_Speed = Speed;
    m_Accel = Accel;
    m_Settle = Settle;
    m_ClipSpeed = ClipSpeed;
    m_FOVSpeed = FOVSpeed;
    // Half the edge of a cube whose corners lie at distance Size from the centre: a Size of 30
    // gives about 17.3.
    const f32 b = q_sqrt(Size * Size / 3.0f);
    m_LocalBBox = bbox(vector3(-b, -b, -b), vector3(b, b, b));
}

void camera::SetDesired(const vector3& Position, const vector3& LookAt, f32 Roll, f32 FOV, f32 ZNear, f32 ZFar)
{
    m_Desired = Position;
    m_LookAt = LookAt;
    m_Roll = Roll;
    m_TargetFOV = FOV;
    m_TargetZNear = ZNear;
    m_TargetZFar = ZFar;
}

void camera::FaceLookAt(const vector3& From)
{
    const vector3 V = m_LookAt - From;
    // Pitch is negative when the look-at point is above From: V = (0, 10, 10) gives about -0.785.
    // Roll stays zero here because GetView puts m_Roll in its place.
    SetRotation(radian3(-q_atan2(V.y, q_sqrt(V.x * V.x + V.z * V.z)), q_atan2(V.x, V.z), 0.0f));
}

void camera::Snap(const vector3& Position, const vector3& LookAt, f32 Roll, f32 FOV, f32 ZNear, f32 ZFar)
{
    m_bStuck = m_bObstructed = m_bCollided = FALSE;
    m_bHeldShort = FALSE;
    m_MovedSpeed = 0.0f;
    m_Velocity.Set(0, 0, 0);
    SetDesired(Position, LookAt, Roll, FOV, ZNear, ZFar);
    // Current values are set equal to their targets, so the next step has nothing to ease. No
    // collision test is made on Position.
    m_FOV = FOV;
    m_ZNear = ZNear;
    m_ZFar = ZFar;
    Move(Position, FALSE);
    FaceLookAt(Position);
}

void camera::GetView(view& View)
{
    View.SetPosition(GetPosition());
    const radian3& R = GetRotation();
    View.SetRotation(radian3(R.Pitch, R.Yaw, m_Roll));
    View.SetXFOV(m_FOV);
    View.SetZLimits(m_ZNear, m_ZFar);
}

void camera::UpdateFades(f32 dt)
{
    // Whole alpha levels per step, rounded down: at dt = 1/60 it is 4, so a rise from 128 to 255
    // takes 32 steps.
    const s32 Step = static_cast<s32>(dt * 255.0f);
    // Walks backward so that an erase moves only entries already handled.
    for (s32 i = static_cast<s32>(m_Blocking.size()) - 1; i >= 0; i--)
    {
        object* p = g_ObjMgr.LockObject(m_Blocking[i]);
        bool bRemove = false;
        if (!p)
            bRemove = true;
        else if (p->GetFlagsA() & CAMERA_BLOCKING_MARK)
            p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() & ~CAMERA_BLOCKING_MARK));
        else if (camobj_Fades(p))
        {
            const s32 Level = p->GetAlpha() + Step;
            p->SetAlpha(static_cast<u8>(Level >= 255 ? 255 : Level));
            bRemove = Level >= 255;
        }
        else
            bRemove = true;
        if (bRemove)
            m_Blocking.erase(m_Blocking.begin() + i);
    }
}

// Moves v by at most Step and stops on Target without passing it: 1.0 toward 1.2 with a step of
// 0.5 gives 1.2.
static f32 camobj_Toward(f32 v, f32 Target, f32 Step)
{
    if (v < Target)
        return v + Step > Target ? Target : v + Step;
    if (v > Target)
        return v - Step < Target ? Target : v - Step;
    return v;
}

void camera::MoveTowardsDesired(f32 dt)
{
    qcontext Scope("camera::MoveTowardsDesired");
    m_FOV = camobj_Toward(m_FOV, m_TargetFOV, m_FOVSpeed * dt);
    m_ZFar = camobj_Toward(m_ZFar, m_TargetZFar, m_ClipSpeed * dt);
    m_ZNear = camobj_Toward(m_ZNear, m_TargetZNear, m_ClipSpeed * dt);
    const vector3 Pos = GetPosition();
    const vector3 E = m_Desired - Pos;
    // The power makes the approach independent of the step rate, since two half steps leave the
    // same remainder as one whole step. At dt = 1/60 about 17 percent of the gap is covered.
    // Within m_Settle the whole remainder is taken, which ends the otherwise endless tail.
    const vector3 D = E.LengthSquared() <= m_Settle * m_Settle ? E : E * (1.0f - std::pow(0.00001f, dt));
    vector3 N = Pos + D;
    m_bStuck = m_bCollided = FALSE;
    if (!(g_CameraMgr.m_Flags & CAMERA_FLAG_FREE_MOVE))
    {
        g_CollisionMgr.CameraSphereSetup(GetGuid(), &Pos, &N, m_Size, CAMERA_COLLIDE_MASK);
        g_CollisionMgr.SetMaxCollisions(1);
        if (g_CollisionMgr.CheckCollisions())
        {
            m_bCollided = TRUE;
            // A hit on the way there is not enough to hold the camera back. If the sweep from the
            // look-at point to N is clear, N stands, and the camera passes whatever lay between
            // its old and new positions.
            g_CollisionMgr.CameraSphereSetup(GetGuid(), &m_LookAt, &N, m_Size, CAMERA_COLLIDE_MASK);
            g_CollisionMgr.SetMaxCollisions(1);
            if (g_CollisionMgr.CheckCollisions())
            {
                // Time is a share of the sweep, and the camera stops 0.025 of the way before the
                // hit: a hit at 0.6 of 400 units puts it 230 from the look-at point, not 240.
                const f32 t = g_CollisionMgr.GetRecord(0).Time - 0.025f;
                N = m_LookAt + (Pos + D - m_LookAt) * t;
            }
        }
    }
    if (!(g_CameraMgr.m_Flags & CAMERA_FLAG_FREE_MOVE))
        N = g_CameraMgr.OrbitClearOfPlayer(Pos, N, m_Desired, m_LookAt);
    // Set when walls or the player changed the wanted step by more than 0.1 units (0.01 squared).
    m_bHeldShort = (N - (Pos + D)).LengthSquared() > 0.01f ? TRUE : FALSE;
    m_MovedSpeed = dt > 0.0f ? (N - Pos).Length() / dt : 0.0f;
    // Uses the wanted step D, whereas m_MovedSpeed uses the step really taken, so the two differ
    // when the camera is held. Both are zero when dt is zero.
    m_Velocity = dt > 0.0f ? D / dt : vector3(0, 0, 0);
    m_bStuck = m_Velocity.LengthSquared() < 0.01f ? TRUE : FALSE;
    Move(N, FALSE);
    FaceLookAt(N);
}

vector3 camera::ReachableGoal(const vector3& Goal)
{
    if (g_CameraMgr.m_Flags & CAMERA_FLAG_FREE_MOVE)
        return Goal;
    // Sweeps from the stored m_LookAt, so SetDesired or Snap must have set it first. The camera
    // itself does not move.
    g_CollisionMgr.CameraSphereSetup(GetGuid(), &m_LookAt, &Goal, m_Size, CAMERA_COLLIDE_MASK);
    g_CollisionMgr.SetMaxCollisions(1);
    if (!g_CollisionMgr.CheckCollisions())
        return Goal;
    const f32 t = g_CollisionMgr.GetRecord(0).Time - 0.025f;
    return m_LookAt + (Goal - m_LookAt) * t;
}

void camera::CollectBlockingObjectList(f32 dt)
{
    qcontext Scope("camera::CollectBlockingObjectList");
    // A look-at point within one unit of the world origin skips the whole pass: m_bObstructed
    // keeps its last value and no marks are set.
    if (m_LookAt.LengthSquared() < 1.0f)
        return;
    const vector3 P = GetPosition();
    vector3 F(0, 0, 1);
    F.Rotate(GetRotation());
    // The ray's end is drawn back from the look-at point toward the eye by m_Settle.
    const vector3 T = m_LookAt - F * m_Settle;
    const s32 Step = static_cast<s32>(dt * 255.0f);
    const qbool bFade = (g_CameraMgr.m_Flags & CAMERA_FLAG_FADE_BLOCKERS) ? TRUE : FALSE;
    m_bObstructed = FALSE;
    const guid Player = GetPlayerGuid();
    g_CollisionMgr.RaySetup(Player, &T, &P, 3);
    g_CollisionMgr.SetMaxCollisions(8);
    g_CollisionMgr.CheckCollisions();
    for (s32 i = 0; i < g_CollisionMgr.GetNumCollisions(); i++)
    {
        object* p = g_ObjMgr.LockObject(g_CollisionMgr.GetRecord(i).Guid);
        // With fading switched off, every hit counts as an obstruction and nothing is marked.
        if (!bFade || !p || !p->DoesCameraFade())
        {
            m_bObstructed = TRUE;
            continue;
        }
        p->SetObjectFlags(static_cast<u16>(p->GetObjectFlags() | CAMERA_BLOCKING_MARK));
        bool bHave = false;
        // Each guid is kept once, as a second entry would step the same object's alpha twice.
        for (s32 k = 0; k < static_cast<s32>(m_Blocking.size()); k++)
            bHave = bHave || m_Blocking[k] == p->GetGuid();
        if (!bHave)
            m_Blocking.push_back(p->GetGuid());
    }
    for (s32 i = static_cast<s32>(m_Blocking.size()) - 1; i >= 0; i--)
    {
        const guid g = m_Blocking[i];
        object* p = g_ObjMgr.LockObject(g);
        if (!p || g == Player)
        {
            m_Blocking.erase(m_Blocking.begin() + i);
            continue;
        }
        if (!(p->GetFlagsA() & CAMERA_BLOCKING_MARK))
            continue;
        // This setup replaces the records of the first ray, so it must stay out of the loop above,
        // which still reads them.
        g_CollisionMgr.RaySetup(GetGuid(), &P, &T, 3);
        // Alpha heads for 128 when the query for this guid reports a hit, else for 0, by at most
        // Step a time. Marked objects of other types stay listed without an alpha change.
        const s32 Target = g_CollisionMgr.CheckCollisions(g) ? 128 : 0;
        if (camobj_Fades(p))
            p->SetAlpha(static_cast<u8>(camobj_Toward(p->GetAlpha(), static_cast<f32>(Target), static_cast<f32>(Step))));
    }
}

//------------------------------------------------------------------ camera modifier

camera_modifier::camera_modifier() { camera_mgr::SetDefaultTuning(m_Tuning); }

// The block in use must never outlive its modifier: hand the camera back to the default block.
camera_modifier::~camera_modifier()
{
    // Compared by address, so a modifier that is not in use leaves another's block in place.
    if (&g_CameraMgr.GetTuning() == &m_Tuning)
        g_CameraMgr.RestoreDefaultTuning();
}

void camera_modifier::OnInit()
{
    volume::OnInit();
    g_CameraMgr.SetTuning(&m_Tuning);
}

void camera_modifier::OnExport(bin_out& Out)
{
    s32 n = 0;
    const camera_tuning_key* pKeys = camera_GetTuningKeys(&n);
    for (s32 i = 0; i < n; i++)
    {
        // The table gives each field's byte offset in m_Tuning and its kind. The kind must match
        // the field's real type, because the bytes are read through it and anything neither bool
        // nor vector is taken as f32.
        const char* pField = reinterpret_cast<const char*>(&m_Tuning) + pKeys[i].Offset;
        if (pKeys[i].Kind == CAMTUNE_BOOL)
            Out.AddBool(pKeys[i].pKey, *reinterpret_cast<const qbool*>(pField));
        else if (pKeys[i].Kind == CAMTUNE_VECTOR)
            Out.AddVector3(pKeys[i].pKey, *reinterpret_cast<const vector3*>(pField));
        else
            Out.AddF32(pKeys[i].pKey, *reinterpret_cast<const f32*>(pField));
    }
    volume::OnExport(Out);
}

void camera_modifier::OnImport(bin_in& In)
{
    qcontext Scope("camera_modifier::OnImport");
    volume::OnImport(In);
    s32 n = 0;
    // Walks the same table as OnExport, so keys and fields agree in both directions.
    const camera_tuning_key* pKeys = camera_GetTuningKeys(&n);
    for (s32 i = 0; i < n; i++)
    {
        char* pField = reinterpret_cast<char*>(&m_Tuning) + pKeys[i].Offset;
        if (pKeys[i].Kind == CAMTUNE_BOOL)
            In.GetBool(pKeys[i].pKey, *reinterpret_cast<qbool*>(pField));
        else if (pKeys[i].Kind == CAMTUNE_VECTOR)
            In.GetVector3(pKeys[i].pKey, *reinterpret_cast<vector3*>(pField));
        else
            In.GetF32(pKeys[i].pKey, *reinterpret_cast<f32*>(pField));
    }
}

void camera_modifier::EnumerateProperties(prop_enum& List)
{
    volume::EnumerateProperties(List);
    camera_EnumTuningProperties(List);
}

qbool camera_modifier::SetProperty(const char* pName, const prop_query& Query)
{
    // Tuning names are tried first, and the volume sees only names the tuning block does not
    // accept.
    if (camera_SetTuningProperty(m_Tuning, pName, Query))
        return TRUE;
    return volume::SetProperty(pName, Query);
}

qbool camera_modifier::GetProperty(prop_query* pOut, const char* pName)
{
    // Same order as in SetProperty, so reads and writes look for a name in the same place first.
    if (camera_GetTuningProperty(m_Tuning, pOut, pName))
        return TRUE;
    return volume::GetProperty(pOut, pName);
}
