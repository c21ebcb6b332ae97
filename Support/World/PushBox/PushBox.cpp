// Push boxes: the object, its level data and properties, the state machine,
// the move that carries a stack and raises dust, and the collision-tested push
// step with its step-over and slide rules.
#include "Support/World/PushBox/PushBox.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/FXObject/FXObject.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"

#include <cmath>

namespace
{
// Moves, stacks, draws and stores a pushable cube. Callers only request a state; OnAdvanceLogic
// ends idle dust, recounts the stack, runs the flip and then lets UpdateState take up the request.
// Position changes go through MoveTo, which settles the box on the ground, carries the boxes
// linked above and refreshes the footprint corners and render matrix. HandleMoveStepOver works out
// how much of a push is allowed, using SweepBox, and leaves the moving to its caller. Boxes know
// their neighbours by guid and look them up again at each use.
f32 s_PushBoxMaxSlope = 0.7853982f;

// Whether pName starts with pPrefix, without regard to case.
bool pb_HasPrefix(const char* pName, const char* pPrefix, s32 n)
{
    for (s32 i = 0; i < n; i++)
    {
        // The end of pName is tested before the letters, so a name shorter than the prefix is
        // refused without reading past its terminator.
        const char a = pName[i], b = pPrefix[i];
        if (!a)
            return false;
        const char la = (a >= 'A' && a <= 'Z') ? char(a - 'A' + 'a') : a;
        const char lb = (b >= 'A' && b <= 'Z') ? char(b - 'A' + 'a') : b;
        if (la != lb)
            return false;
    }
    return true;
}
// Held by value, so the caller's table need not outlive push_box_SetPlayerHooks. Entries may be
// null and are tested before each call.
push_box_player_hooks s_PushBoxPlayer = {};

constexpr f32 PB_HALF_PI = 1.5707964f;

matrix4 pb_Translation(const vector3& v)
{
    matrix4 M;
    M.Identity();
    M.SetTranslation(v);
    return M;
}

matrix4 pb_Rotation(const quaternion& q)
{
    matrix4 M;
    M.Setup(q);
    return M;
}

// Axis must have unit length, or the result is no pure rotation. A quarter turn about y gives (0,
// 0.707, 0, 0.707).
quaternion pb_AxisAngle(const vector3& Axis, f32 Angle)
{
    const f32 s = std::sin(Angle * 0.5f);
    return quaternion(Axis.x * s, Axis.y * s, Axis.z * s, std::cos(Angle * 0.5f));
}

// A leading-corner sweep: the earliest record that is not one of the two linked boxes.
qbool pb_Earliest(guid Upper, guid Lower, collision_record* pOut)
{
    // Takes the first record that passes, which is the earliest only while the collision manager
    // keeps its records in order of time.
    for (s32 i = 0; i < g_CollisionMgr.GetNumCollisions(); i++)
    {
        const collision_record& R = g_CollisionMgr.GetRecord(i);
        // The links are tested for zero first, so an empty link does not throw out records whose
        // guid is zero.
        if ((Upper && R.Guid == Upper) || (Lower && R.Guid == Lower))
            continue;
        *pOut = R;
        return TRUE;
    }
    return FALSE;
}
} // namespace

void push_box_SetPlayerHooks(const push_box_player_hooks* pHooks)
{
    s_PushBoxPlayer = pHooks ? *pHooks : push_box_player_hooks{};
}

Q_HOOK_TABLE(push_box_player_hooks);
const push_box_player_hooks& push_box_GetPlayerHooks() { return s_PushBoxPlayer; }

quaternion push_box_OrientFromAngles(const radian3& r)
{
    const quaternion Roll = pb_AxisAngle(vector3(0, 0, 1), r.Roll);
    const quaternion Pitch = pb_AxisAngle(vector3(1, 0, 0), r.Pitch);
    const quaternion Yaw = pb_AxisAngle(vector3(0, 1, 0), r.Yaw);
    // The rightmost factor acts first, so the order of this product matters.
    return Yaw * (Pitch * Roll);
}

// The limit is one value for all boxes; setting "MaxSlope" on one box changes it for the others
// too.
f32 push_box::GetMaxSlope() { return s_PushBoxMaxSlope; }

push_box::push_box()
    : m_Velocity(0, 0, 0), m_LastMove(0, 0, 0), m_PushBoxType(0), m_StartPosition(0, 0, 0), m_FlipTarget(0, 0, 0),
      m_DropPoint(0, 0, 0), m_FlipOrigin(0, 0, 0), m_FlipPivot(0, 0, 0), m_FlipAxis(0, 0, 0), m_FlipAngle(0.0f),
      m_FlipTime(0.0f), m_Orient(0, 0, 0, 1), m_UpperBox(0), m_LowerBox(0), m_Flags(PUSH_BOX_CAN_FLIP),
      m_Radius(50.0f), m_StackCount(1), m_Skin(2.0f), m_SyncVolume(0), m_DustEffect(0), m_State(0),
      m_RequestedState(0), m_PreviousState(0), m_TimeInState(0.0f), m_LastStep(0.0f)
{
    m_RenderMatrix.Identity();
    for (auto& c : m_Corners)
        c[0] = c[1] = 0.0f;
}

push_box::~push_box()
{
    if (m_DustEffect)
        g_ObjMgr.DestroyObject(m_DustEffect);
    m_DustEffect = 0;
}

push_box* push_box::LinkedBox(guid G)
{
    // A link to this box itself, to an object that cannot be locked or to one of another type
    // counts as no link. The type test is also what makes the cast below valid.
    if (!G || G == GetGuid())
        return nullptr;
    object* p = g_ObjMgr.LockObject(G);
    if (!p || p->GetType() != PUSH_BOX_TYPE_ID)
        return nullptr;
    return static_cast<push_box*>(p);
}

void push_box::SetupBox(const vector3& Position, const radian3& Orientation, const vector3& Scale)
{
    Setup(Position, Orientation, Scale, bbox(), qcolor(32, 32, 32, 255), FALSE, FALSE, FALSE, FALSE, FALSE, TRUE,
          FALSE);
    m_InitialPosition = Position;
    m_Velocity = vector3(0, 0, 0);
    MoveTo(Position);
    SetSaveFlag();
    ComputeCorners(m_Position, 0.0f, m_Corners);
    // Read back from m_Position rather than from the argument, because MoveTo may have changed the
    // height to that of the ground.
    m_StartPosition = m_Position;
    m_FlipTarget = m_Position;
    m_State = m_RequestedState = m_PreviousState = 0;
    m_TimeInState = m_LastStep = 0.0f;
    m_Flags &= ~(PUSH_BOX_DISABLED | PUSH_BOX_DUST_STEP);
    m_DustEffect = 0;
    m_UpperBox = m_LowerBox = 0;
    SetCameraFade(FALSE);
    // m_Orient is the rotation used for drawing, kept apart from the angles in m_Orientation. The
    // render matrix is built from it and has to be refreshed after each change.
    m_Orient = push_box_OrientFromAngles(Orientation);
    UpdateRenderMatrix();
}

void push_box::OnInit()
{
    rigid_instance::OnInit();
    SetupBox(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1));
}

void push_box::OnReset()
{
    MoveTo(m_InitialPosition);
    // MoveTo has just stored the place the box came from as its start, so the start is set again
    // here.
    m_StartPosition = m_Position;
    if (s_PushBoxPlayer.ReleasePlayer)
        s_PushBoxPlayer.ReleasePlayer(GetGuid());
    SetState(PUSH_BOX_RESTING);
    // While this bit is set OnAdvanceLogic returns before UpdateState, and the rest requested
    // above would not be taken up.
    m_Flags &= ~PUSH_BOX_DISABLED;
    UpdateRenderMatrix();
}

void push_box::OnRotate(const radian3* pRotation)
{
    rigid_instance::OnRotate(pRotation);
    // The footprint depends on the yaw, so the corners are out of date after a turn.
    ComputeCorners(m_Position, 0.0f, m_Corners);
}

void push_box::ReleaseFromPlayer()
{
    // This only requests the rest. The player is let go at once below, and EnterState calls the
    // same hook again if the box was not yet resting, so the hook has to bear a repeated call.
    SetState(PUSH_BOX_RESTING);
    if (s_PushBoxPlayer.ReleasePlayer)
        s_PushBoxPlayer.ReleasePlayer(GetGuid());
}

//------------------------------------------------------------------------------
// Step.

void push_box::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("push_box::OnAdvanceLogic");
    if (m_DustEffect)
    {
        // UpdateDust sets the bit whenever a move raises dust, and it is cleared here. If it is
        // still clear one step later, no dust was raised in between and the effect is stopped.
        // This comes before the disabled test, so a box disabled in mid-push still ends its dust.
        if (m_Flags & PUSH_BOX_DUST_STEP)
            m_Flags &= ~PUSH_BOX_DUST_STEP;
        else
        {
            object* p = g_ObjMgr.LockObject(m_DustEffect);
            if (p && p->GetType() == FX_OBJECT_TYPE)
                static_cast<fx_object*>(p)->Stop();
            // Only the guid is dropped; the next dusty move creates a new effect.
            m_DustEffect = 0;
        }
    }
    if (m_Flags & PUSH_BOX_DISABLED)
        return;
    m_StackCount = CountStack(FALSE);
    m_LastStep = dt;
    if (m_InstanceFlags & RIGID_FLAG_FLOATS)
        rigid_instance::OnAdvanceLogic(dt);
    // The flip runs before UpdateState, so a state it requests is entered in this same step.
    FlipStep(dt);
    UpdateState();
}

void push_box::EnterState(s32 State)
{
    switch (State)
    {
    case PUSH_BOX_RESTING:
        m_LastMove = vector3(0, 0, 0);
        if (s_PushBoxPlayer.ReleasePlayer)
            s_PushBoxPlayer.ReleasePlayer(GetGuid());
        break;
    case PUSH_BOX_FALLING:
        m_Velocity = vector3(0, 0, 0);
        break;
    default:
        break;
    }
}

void push_box::UpdateState()
{
    // Repeats until no new state is requested. If FallStep asks for rest, the first pass runs the
    // fall and the second enters PUSH_BOX_RESTING and stops. The limit of 32 ends the loop should
    // two states keep requesting each other.
    for (s32 i = 0; i < 32; i++)
    {
        if (m_RequestedState != m_State)
        {
            m_PreviousState = m_State;
            m_State = m_RequestedState;
            EnterState(m_State);
            m_TimeInState = 0.0f;
        }
        // The whole step is added on each pass, so a state entered here already has one step on
        // its clock.
        m_TimeInState += m_LastStep;
        if (m_State == PUSH_BOX_FALLING)
            FallStep(m_LastStep);
        if (m_RequestedState == m_State)
            break;
    }
}

s32 push_box::CountStack(qbool bStored)
{
    if (bStored)
        return m_StackCount;
    s32 n = 1;
    push_box* p = LinkedBox(m_UpperBox);
    // A loop that comes back to this box ends at the test against this, and one that does not pass
    // through it ends at the depth limit. A box with two above it counts 3.
    while (p && p != this && n < PUSH_BOX_MAX_STACK)
    {
        n++;
        p = p->LinkedBox(p->m_UpperBox);
    }
    m_StackCount = n;
    return n;
}

void push_box::DetachFromLower()
{
    push_box* pLower = LinkedBox(m_LowerBox);
    // The lower box may have been linked to another box meanwhile, so its link is cleared only if
    // it still names this one. The own link goes in either case.
    if (pLower && pLower->m_UpperBox == GetGuid())
        pLower->m_UpperBox = 0;
    m_LowerBox = 0;
}

//------------------------------------------------------------------------------
// Geometry.

void push_box::ComputeCorners(const vector3& p, f32 Inset, f32 (*pOut)[2]) const
{
    // A radius of 50 with an inset of 12 puts the corners 38 from the centre line on both axes.
    const f32 e = m_Radius - Inset;
    const f32 Local[4][2] = {{-e, -e}, {e, -e}, {e, e}, {-e, e}};
    // The formula below turns x towards z, the opposite of a yaw about y, hence the minus. At a
    // yaw of 90 degrees the local corner (50, -50) lands at (-50, -50) from p.
    const f32 a = -m_Orientation.Yaw;
    const f32 c = std::cos(a), s = std::sin(a);
    for (s32 i = 0; i < 4; i++)
    {
        const f32 x = Local[i][0], z = Local[i][1];
        pOut[i][0] = p.x + (x * c - z * s);
        pOut[i][1] = p.z + (x * s + z * c);
    }
}

void push_box::UpdateRenderMatrix()
{
    // The position is at the bottom face but the cube must turn about its centre, so the model is
    // lowered by the radius, turned and raised again. At radius 50, a quarter turn about z takes
    // the bottom centre to (50, 50, 0) from the position, the middle of a side.
    m_RenderMatrix = pb_Translation(m_Position + vector3(0, m_Radius, 0)) * pb_Rotation(m_Orient) *
                     pb_Translation(vector3(0, -m_Radius, 0));
}

void push_box::UpdateDust(const vector3& NewPosition)
{
    // Compares with m_Position, so this must run before the move is carried out.
    const vector3 Move = NewPosition - m_Position;
    const f32 Len2 = Move.LengthSquared();
    // Dust needs a box that is not resting, not flipping and not standing on another box, and a
    // move longer than about 0.45, the root of 0.2.
    if (!IsMoving() || IsFlipping() || LinkedBox(m_LowerBox) || Len2 <= 0.2f)
        return;
    const f32 Yaw = m_RenderMatrix.GetRotation().Yaw;
    const f32 c = std::cos(Yaw), s = std::sin(Yaw);
    const f32 R = m_Radius;
    const vector3 Local[4] = {vector3(0, 10, -R), vector3(-R, 10, 0), vector3(0, 10, R), vector3(R, 10, 0)};
    vector3 Dir = Move;
    Dir.SafeNormalize();
    s32 Found = -1, Count = 0;
    vector3 At(0, 0, 0);
    for (s32 i = 0; i < 4; i++)
    {
        // Turned by the yaw about y.
        const vector3 Off(Local[i].x * c + Local[i].z * s, Local[i].y, -Local[i].x * s + Local[i].z * c);
        vector3 Out = Off;
        Out.SafeNormalize();
        // Picks the sides that face away from the move, within 60 degrees of straight back. The
        // offsets are 10 above the base, which tilts them only slightly.
        if (Out.Dot(Dir) < -0.5f)
        {
            Count++;
            Found = i;
            At = m_Position + Off;
        }
    }
    // A straight push leaves one trailing side. A push at 45 degrees leaves two, at about -0.69
    // each for a radius of 50, and raises no dust.
    if (Count != 1)
        return;
    m_Flags |= PUSH_BOX_DUST_STEP;
    // A stored effect that can no longer be locked is replaced by a new one.
    object* pObj = m_DustEffect ? g_ObjMgr.LockObject(m_DustEffect) : nullptr;
    if (!pObj)
    {
        m_DustEffect = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
        pObj = m_DustEffect ? g_ObjMgr.LockObject(m_DustEffect) : nullptr;
        if (pObj && pObj->GetType() == FX_OBJECT_TYPE)
        {
            static_cast<fx_object*>(pObj)->SetFXResource("PushblockDust");
            static_cast<fx_object*>(pObj)->Start();
        }
    }
    if (!pObj || pObj->GetType() != FX_OBJECT_TYPE)
        return;
    fx_object* pFx = static_cast<fx_object*>(pObj);
    pFx->Move(At, FALSE);
    // The four sides are listed a quarter turn of yaw apart, so the index alone turns the effect:
    // side 2 adds half a turn.
    pFx->SetRotation(radian3(0, Yaw + Found * PB_HALF_PI, 0));
    // The factor makes the scale 1 at the default radius of 50.
    pFx->SetScale(vector3(R * 0.02f, R * 0.02f, R * 0.02f));
    pFx->SetPlaybackRate(Len2 < 10.0f ? 0.8f : 1.5f);
}

void push_box::MoveTo(const vector3& NewPosition) { MoveToDepth(NewPosition, 0); }

void push_box::MoveToDepth(const vector3& NewPosition, s32 Depth)
{
    vector3 New = NewPosition;
    // Has to come first, since it measures the move from the old position.
    UpdateDust(New);
    InvalidateLighting(TRUE);
    // During a fall the start is left alone, so it keeps the last place from before the fall.
    if (m_State != PUSH_BOX_FALLING)
        m_StartPosition = m_Position;
    vector3 Ground;
    // Where ground is found its height replaces the requested one; otherwise the requested height
    // stands.
    if (SettleOnGround(&Ground))
        New.y = Ground.y;
    // Taken after settling and before Move changes m_Position, so the boxes above are carried by
    // the real displacement, with its change of height.
    m_LastMove = New - m_Position;
    rigid_instance::Move(New, FALSE);
    push_box* pUpper = LinkedBox(m_UpperBox);
    if (pUpper && pUpper != this && Depth + 1 < PUSH_BOX_MAX_STACK)
        pUpper->MoveToDepth(pUpper->GetPosition() + m_LastMove, Depth + 1);
    ComputeCorners(m_Position, 0.0f, m_Corners);
    // During a flip the render matrix is left as it is, so that a move does not overwrite it.
    if (!IsFlipping())
        UpdateRenderMatrix();
}

//------------------------------------------------------------------------------
// The push step.

qbool push_box::SweepBox(const vector3& From, const vector3& To, collision_record* pOut)
{
    // The caller's limit is read before the first setup and put back after each one, so all sweeps
    // here run with the same limit.
    const s32 Max = g_CollisionMgr.m_MaxCollisions;
    const vector3 Lift(0, 50, 0);
    const vector3 A = From + Lift, B = To + Lift;
    // At radius 50 the sphere has radius 48 around a point 50 up. It spans heights 2 to 98 and so
    // does not scrape the floor the box stands on.
    g_CollisionMgr.SphereSetup(GetGuid(), &A, &B, m_Radius - 2.0f, PUSH_BOX_SWEEP_MASK);
    g_CollisionMgr.SetMaxCollisions(Max);
    g_CollisionMgr.IgnoreObject(GetGuid());
    qbool bHit = FALSE;
    collision_record Best;
    if (g_CollisionMgr.CheckCollisions() && pb_Earliest(m_UpperBox, m_LowerBox, &Best))
    {
        bHit = TRUE;
        // A contact at the very start cannot be beaten by an earlier one, so the corner sweeps are
        // spared.
        if (Best.Time <= 0.0f)
        {
            *pOut = Best;
            return TRUE;
        }
    }
    // The leading corners, low and high, catch kerbs and lintels the sphere misses.
    const vector3 d = To - From;
    // A purely vertical move has no leading corners and relies on the sphere.
    if (d.x != 0.0f || d.z != 0.0f)
    {
        f32 C[4][2];
        // An inset of 12 and a probe radius of 10 keep the probes 2 inside the faces, the same
        // margin as the sphere's.
        ComputeCorners(From, PUSH_BOX_PROBE_INSET, C);
        s32 Lead[4], n = 0;
        for (s32 i = 0; i < 4; i++)
            if ((C[i][0] - From.x) * d.x + (C[i][1] - From.z) * d.z > 0.0f)
                Lead[n++] = i;
        // A square normally has two corners ahead of its centre. A move exactly along a diagonal
        // has one, with its neighbours level, and then the sphere's result stands alone.
        if (n == 2)
        {
            for (s32 k = 0; k < 2; k++)
                for (f32 h : {17.0f, 88.0f})
                {
                    // With a radius of 10 the two heights cover 7 to 27 and 78 to 98 above the
                    // base.
                    const vector3 P(C[Lead[k]][0], From.y + h, C[Lead[k]][1]);
                    const vector3 Q = P + d;
                    g_CollisionMgr.SphereSetup(GetGuid(), &P, &Q, 10.0f, PUSH_BOX_SWEEP_MASK);
                    g_CollisionMgr.SetMaxCollisions(Max);
                    g_CollisionMgr.IgnoreObject(GetGuid());
                    collision_record R;
                    // The times can be compared because each probe travels the same displacement
                    // as the sphere. Best holds nothing until bHit is set, so bHit is tested
                    // first.
                    if (g_CollisionMgr.CheckCollisions() && pb_Earliest(m_UpperBox, m_LowerBox, &R) &&
                        (!bHit || R.Time < Best.Time))
                    {
                        Best = R;
                        bHit = TRUE;
                    }
                }
        }
    }
    // Without a hit pOut is left untouched, so callers must test the result before reading it.
    if (bHit)
        *pOut = Best;
    return bHit;
}

vector3 push_box::HandleMoveStepOver(const vector3& Wanted)
{
    // Moves shorter than 0.01 are handed back untested.
    if (Wanted.LengthSquared() < 0.0001f)
        return Wanted;
    vector3 Current = m_Position;
    vector3 Remaining = Wanted;
    vector3 PrevNormal(0, 0, 0);
    // Each pass goes as far as the first contact and turns what is left along the surface met, for
    // up to three surfaces.
    for (s32 Pass = 0; Pass < 3; Pass++)
    {
        const f32 Len = Remaining.Length();
        // Dropping short remainders also keeps the division by Len below within bounds.
        if (Len < 0.1f)
            break;
        collision_record R;
        // SweepBox picks this limit up. Both linked boxes may fill records that are then skipped,
        // so the limit must leave room for a real obstacle.
        g_CollisionMgr.SetMaxCollisions(4);
        if (!SweepBox(Current, Current + Remaining, &R))
        {
            Current += Remaining;
            Remaining = vector3(0, 0, 0);
            break;
        }
        // Stops the box m_Skin short of the contact. With Len 10, Time 0.5 and a skin of 2, t is
        // 0.3: the box goes 3 and leaves a gap of 2. If the contact is nearer than the skin it
        // stays where it is.
        f32 t = R.Time - m_Skin / Len;
        if (t < 0.0f)
            t = 0.0f;
        const vector3 n = R.Plane2.Normal;
        const vector3 Base = Current + Remaining * t;
        // A low obstacle: its contact lies below the step height, on a flat edge or an upright side.
        // The box rises 25, moves on past the contact, and takes the height of a flat top found
        // there; a top the whole step height up (or higher) is a wall.
        bool bStepped = false;
        // A slope in between, such as n.y = 0.5, fails both normal tests and is left to the slide
        // below.
        if ((n.y > 0.8f || std::fabs(n.y) < 0.1f) && R.Point.y < Base.y + 25.0f)
        {
            qcontext Step("PushBox::HandleMoveStepOver");
            const vector3 Dir = Remaining * (1.0f / Len);
            // First up, then forward to the contact and one unit beyond. With Len 10 and Time 0.5
            // the forward part is 6. Both sweeps must be free or the step is given up.
            const vector3 Offsets[2] = {vector3(0, 25, 0), Remaining * R.Time + Dir};
            vector3 Probe = Current;
            s32 Passed = 0;
            for (s32 k = 0; k < 2; k++)
            {
                collision_record P;
                g_CollisionMgr.SetMaxCollisions(2);
                if (SweepBox(Probe, Probe + Offsets[k], &P))
                    break;
                Probe += Offsets[k];
                Passed++;
            }
            if (Passed == 2)
            {
                // The ray drops from 26 above the base to the base, one unit past the contact, so
                // that it meets the top of the obstacle and not its edge.
                const vector3 Top(R.Point.x + Dir.x, Current.y + 26.0f, R.Point.z + Dir.z);
                const vector3 Foot(Top.x, Current.y, Top.z);
                g_CollisionMgr.RaySetup(GetGuid(), &Top, &Foot, PUSH_BOX_SWEEP_MASK);
                g_CollisionMgr.SetMaxCollisions(1);
                g_CollisionMgr.IgnoreObject(GetGuid());
                if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
                {
                    const collision_record& T = g_CollisionMgr.GetRecord(0);
                    const f32 Rise = T.Point.y - Current.y;
                    if (T.Plane2.Normal.y > 0.9f && Rise >= 0.0f && Rise < 25.0f)
                    {
                        const vector3& V = Offsets[1];
                        Current += vector3(V.x, V.y + Rise, V.z);
                        bStepped = true;
                    }
                }
            }
        }
        if (!bStepped)
            Current += Remaining * t;
        // In the example with t = 0.3, 7 of the 10 units are left to be turned along the surface.
        Remaining = Remaining * (1.0f - t);
        vector3 Slide;
        // Two surfaces at a right angle or sharper form a corner, where sliding along the second
        // could lead back into the first. Only the line common to both stays open. Between two
        // upright walls that line is vertical, so a level push comes to a stop.
        if (Pass == 1 && PrevNormal.Dot(n) <= 0.0f)
        {
            vector3 Crease = PrevNormal.Cross(n);
            Crease.SafeNormalize();
            Slide = Crease * Crease.Dot(Remaining);
        }
        else
        {
            PrevNormal = n;
            // Takes away the part that runs into the surface: (7, 0, 3) left against a normal of
            // (-1, 0, 0) becomes (0, 0, 3).
            Slide = Remaining - n * Remaining.Dot(n);
        }
        // Surfaces flatter than 45 degrees may be followed up or down, and a downward move may
        // follow any surface. Otherwise only the level direction along the face is kept, so a push
        // cannot drive the box up a steep slope.
        if (n.y > PUSH_BOX_SLOPE_LIMIT || Remaining.y < 0.0f)
            Remaining = Slide;
        else
        {
            const vector3 w = n.Cross(vector3(0, 1, 0));
            Remaining = w * w.Dot(Slide);
            Remaining.y = 0.0f;
        }
        // One step ends the move; whatever was left of it is dropped.
        if (bStepped)
            break;
    }
    return Current - m_Position;
}

//------------------------------------------------------------------------------
// Messages, level data and properties.

s32 push_box::OnMessage(obj_message* pMessage)
{
    if (!pMessage || pMessage->type != MSG_ACTIVATE)
        return 0;
    // From here on OnAdvanceLogic leaves the box alone, until OnReset or the "Disabled" property
    // clears the bit.
    m_Flags |= PUSH_BOX_DISABLED;
    object* pVol = m_SyncVolume ? g_ObjMgr.LockObject(m_SyncVolume) : nullptr;
    // Only x and z come from the volume. The box keeps its own height, which MoveTo then settles
    // on the ground.
    if (pVol)
        MoveTo(vector3(pVol->GetPosition().x, m_Position.y, pVol->GetPosition().z));
    return 1;
}

void push_box::OnImport(bin_in& In)
{
    qcontext Scope("push_box::OnImport");
    // Read through a local, so a missing key keeps the present value.
    u64 Sync = m_SyncVolume;
    if (In.GetGuid("SyncVolume", Sync))
        m_SyncVolume = Sync;
    f32 R = m_Radius;
    if (In.GetF32("Radius", R))
        m_Radius = R;
    s32 Type = m_PushBoxType;
    if (In.GetS32("PushBoxType", Type))
        m_PushBoxType = Type;
    s32 CanFlip = 1;
    // A missing key means the box can flip, whatever the failed read left in the variable.
    if (!In.GetS32("CanFlip", CanFlip))
        CanFlip = 1;
    SetFlag(PUSH_BOX_CAN_FLIP, CanFlip ? TRUE : FALSE);
    rigid_instance::OnImport(In);
    // Radius divides nothing, but a box of no size would never rest on anything.
    if (!(m_Radius > 1.0f) || !std::isfinite(m_Radius))
    {
        // The test is written as "not greater than" so that it refuses NaN as well as sizes of 1
        // or less; the second test catches infinity.
        q_DebugMsg("push_box::OnImport: Radius %f refused, 50 used\n", static_cast<double>(m_Radius));
        m_Radius = 50.0f;
    }
    // These are derived values, so they wait until the base class has read its own data and the
    // radius is settled.
    m_Orient = push_box_OrientFromAngles(m_Orientation);
    UpdateRenderMatrix();
    m_StartPosition = m_Position;
    ComputeCorners(m_Position, 0.0f, m_Corners);
    SetCameraFade(FALSE);
}

void push_box::OnExport(bin_out& Out)
{
    // Uses the key names OnImport looks for. The links, the state and the disabled bit are not
    // written here.
    Out.AddGuid("SyncVolume", m_SyncVolume);
    Out.AddF32("Radius", m_Radius);
    Out.AddS32("PushBoxType", m_PushBoxType);
    Out.AddBool("CanFlip", (m_Flags & PUSH_BOX_CAN_FLIP) ? TRUE : FALSE);
    rigid_instance::OnExport(Out);
}

void push_box::EnumerateProperties(prop_enum& List)
{
    List.AddFloat("Radius", 0x20, 20.0f, 80.0f);
    List.AddObjectRef("Sync Volume", 47, 1, 0x02, 0);
    List.AddBool("Can Flip", 0x02);
    List.AddBool("Disabled", 0x38);
    rigid_instance::EnumerateProperties(List);
    const radian3 Lo(0, 0, 0), Hi(6.2831855f, 6.2831855f, 6.2831855f);
    List.AddRotation("RenderOrient", 0x35, Lo, Hi);
    List.AddAngle("RenderOrient\\Pitch", 0x14, 0.0f, 6.2831855f);
    List.AddAngle("RenderOrient\\Yaw", 0x14, 0.0f, 6.2831855f);
    List.AddAngle("RenderOrient\\Roll", 0x14, 0.0f, 6.2831855f);
}

qbool push_box::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    if (q_stricmp(pName, "Can Flip") == 0 || q_stricmp(pName, "Disabled") == 0)
    {
        // The kind is tested before the data is read, so a value of another type is refused and
        // the box stays unchanged.
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        SetFlag(q_stricmp(pName, "Disabled") == 0 ? PUSH_BOX_DISABLED : PUSH_BOX_CAN_FLIP, Q.Data.Bool);
        return TRUE;
    }
    if (pb_HasPrefix(pName, "RenderOrient", 12))
    {
        radian3 R(0, 0, 0);
        const char* pSub = pName + 12;
        if (pSub[0] == 0)
        {
            if (Q.Kind != PROP_TYPE_ROTATION)
                return FALSE;
            R = Q.Data.Rotation;
        }
        else
        {
            if (Q.Kind != PROP_TYPE_FLOAT && Q.Kind != PROP_TYPE_ANGLE)
                return FALSE;
            if (q_stricmp(pSub, "\\Pitch") == 0)
                R.Pitch = Q.Data.Float;
            else if (q_stricmp(pSub, "\\Yaw") == 0)
                R.Yaw = Q.Data.Float;
            else if (q_stricmp(pSub, "\\Roll") == 0)
                R.Roll = Q.Data.Float;
            else
                return FALSE;
        }
        // Changes the drawn rotation only; m_Orientation and the footprint corners stay as they
        // are.
        m_Orient = push_box_OrientFromAngles(R);
        UpdateRenderMatrix();
        return TRUE;
    }
    // Sets the place OnReset returns to and does not move the box.
    if (pb_HasPrefix(pName, "InitialPos", 10))
        return prop_query::ApplyVector3(pName, Q, "InitialPos", &m_InitialPosition);
    if (q_stricmp(pName, "Sync Volume") == 0)
    {
        if (Q.Kind != PROP_TYPE_OBJECT_REF && Q.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        m_SyncVolume = Q.Data.Guid;
        return TRUE;
    }
    if (pb_HasPrefix(pName, "Rotation", 8))
    {
        // Works on a copy of the present angles, so a refused value leaves the box as it was.
        radian3 R = m_Orientation;
        if (!prop_query::ApplyRotation(pName, Q, "Rotation", &R))
            return FALSE;
        m_Orientation = R;
        // The rotation lives on in the corners, the world matrix, the bounds and the drawn
        // orientation. All are renewed here so that they agree again.
        OnRotate(&R);
        UpdateL2W();
        UpdateBBoxAndMove();
        m_Orient = push_box_OrientFromAngles(m_Orientation);
        UpdateRenderMatrix();
        return TRUE;
    }
    if (q_stricmp(pName, "Box Type") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT && Q.Kind != PROP_TYPE_ENUM)
            return FALSE;
        m_PushBoxType = Q.Data.Int;
        return TRUE;
    }
    if (pb_HasPrefix(pName, "Position", 8))
    {
        vector3 P = m_Position;
        if (!prop_query::ApplyVector3(pName, Q, "Position", &P))
            return FALSE;
        // A box put elsewhere no longer stands on the one below. The boxes above stay linked and
        // are carried along by MoveTo.
        DetachFromLower();
        m_StartPosition = P;
        MoveTo(P);
        // The clamp comes after MoveTo, so the matrix and bounds have to be rebuilt from the
        // clamped position. A coordinate of 250000 becomes 100000.
        for (f32* c : {&m_Position.x, &m_Position.y, &m_Position.z})
            *c = *c < -100000.0f ? -100000.0f : (*c > 100000.0f ? 100000.0f : *c);
        UpdateL2W();
        UpdateBBoxAndMove();
        return TRUE;
    }
    if (q_stricmp(pName, "MaxSlope") == 0)
        s_PushBoxMaxSlope = Q.Data.Float;
    if (q_stricmp(pName, "Radius") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_Radius = Q.Data.Float;
        return TRUE;
    }
    return rigid_instance::SetProperty(pName, Q);
}

qbool push_box::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_stricmp(pName, "Can Flip") == 0)
        pOut->SetBool((m_Flags & PUSH_BOX_CAN_FLIP) ? TRUE : FALSE);
    else if (q_stricmp(pName, "Disabled") == 0)
        pOut->SetBool((m_Flags & PUSH_BOX_DISABLED) ? TRUE : FALSE);
    else if (q_stricmp(pName, "Box Type") == 0)
    {
        // Reported as an enum; SetProperty accepts it back as an enum or a plain integer.
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_PushBoxType;
    }
    else if (q_stricmp(pName, "MaxSlope") == 0)
        pOut->SetFloat(s_PushBoxMaxSlope);
    else if (q_stricmp(pName, "Sync Volume") == 0)
        pOut->SetGuid(m_SyncVolume);
    else if (q_stricmp(pName, "Radius") == 0)
        pOut->SetFloat(m_Radius);
    else if (q_stricmp(pName, "RenderOrient") == 0)
        pOut->SetRotation(pb_Rotation(m_Orient).GetRotation());
    else
        return rigid_instance::GetProperty(pOut, pName);
    return TRUE;
}

//------------------------------------------------------------------------------
// Drawing.

void push_box::Render()
{
    if (IsHidden() || !HasGeometry())
        return;
    // Draws with m_RenderMatrix instead of the placement from the base class, so the turned cube
    // is what is seen.
    RigidRI* pRI = BuildRenderInstance(m_RenderMatrix, FALSE, TRUE);
    if (!pRI)
        return;
    // The colour has to be set before the instance is drawn.
    pRI->SetColor(qcolor(196, 196, 196, 255));
    pRI->Render(this);
}

void push_box::RenderDebug() { rigid_instance::RenderDebug(); }
