// The chase camera (mode 1) and manual control, and the collision-tested
// moves of the desired position with look-ahead and line-of-sight correction.
#include "Support/Render/CameraMgr/CameraMgr.h"

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "q_context.h"
#include "q_math.h"

static f32 camchase_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }
static f32 camchase_Min(f32 a, f32 b) { return a < b ? a : b; }
static f32 camchase_Max(f32 a, f32 b) { return a > b ? a : b; }

// Yaw into [0, 2pi] by whole turns.
static f32 camchase_WrapTurn(f32 a)
{
    a = camera_WrapPi(a - Q_PI) + Q_PI;
    return a;
}

// The camera's cylinder sweep asks the objects themselves rather than the
// triangle cache: its mask takes in characters, water and foliage, which the
// cache (static geometry only) never holds.
static void camchase_CylinderSetup(guid Camera, const vector3& From, const vector3& To, f32 r)
{
    g_CollisionMgr.CylinderSetup(Camera, &From, &To, r, r, CAMERA_COLLIDE_MASK);
    g_CollisionMgr.m_UsePolyCache = 0;
    g_CollisionMgr.SetMaxCollisions(1);
}

// The first record's time of a cylinder sweep, stopped a little short of the hit.
static f32 camchase_HitTime()
{
    const f32 t = g_CollisionMgr.GetRecord(0).Time;
    return t > 0.025f ? t - 0.025f : t;
}

// The line of sight from Eye to LookAt passes within CAMERA_FOCUS_KEEP_ANGLE
// of Focus (true where either way has no length).
static bool camchase_KeepsInSight(const vector3& Eye, const vector3& LookAt, const vector3& Focus)
{
    vector3 A = LookAt - Eye, B = Focus - Eye;
    if (!A.SafeNormalize() || !B.SafeNormalize())
        return true;
    return A.Dot(B) >= q_cos(CAMERA_FOCUS_KEEP_ANGLE);
}

static void camchase_PitchYaw(const vector3& V, f32& Pitch, f32& Yaw)
{
    Pitch = -q_atan2(V.y, q_sqrt(V.x * V.x + V.z * V.z));
    Yaw = q_atan2(V.x, V.z);
}

void camera_mgr::GetTargetPosition(guid Guid, qbool bPCSteering, vector3& Point, f32& Yaw)
{
    object* p = Lock(Guid);
    if (!p)
    {
        Point = m_PrevLookAt;
        const vector3 d = m_PrevLookAt - m_PrevDesired;
        Yaw = q_atan2(d.x, d.z);
        return;
    }
    Point = p->GetPosition() + GetFocusOffset(p, bPCSteering);
    Yaw = p->GetRotation().Yaw;
}

f32 camera_mgr::GetMinDistance()
{
    const camera_tuning& T = *m_pTuning;
    f32 d = m_Player.bPCSteering ? camchase_Min(T.AutoMinDist_PC, m_PCMinDistance)
                                 : camchase_Max(T.AutoMinDist, m_PCMinDistance);
    if (m_Flags & CAMERA_FLAG_MANUAL_OVERRIDE)
        d = camchase_Min(d, m_ManualDistance);
    return d;
}

f32 camera_mgr::GetMaxDistance()
{
    const camera_tuning& T = *m_pTuning;
    return camchase_Max(m_Player.bPCSteering ? T.AutoMaxDist_PC : T.AutoMaxDist, m_PCMinDistance);
}

void camera_mgr::AdvanceChase(f32 dt)
{
    if (m_Flags & CAMERA_FLAG_POP)
    {
        PlaceBehindTarget();
        return;
    }
    const camera_tuning& Tu = *m_pTuning;
    vector3 T;
    f32 Psi;
    GetTargetPosition(m_TargetGuid, m_Player.bPCSteering, T, Psi);
    Psi = camchase_WrapTurn(Psi);

    const vector3 D = T - m_PrevLookAt;
    const qbool bClimb = (m_Flags & CAMERA_FLAG_CLIMBING) ? TRUE : FALSE;
    if (D.LengthSquared() > Tu.PopDistance * Tu.PopDistance)
    {
        m_LookAt = T;
        m_PrevLookAt = T;
    }
    else
    {
        const f32 k = bClimb ? 2.0f : 1.0f;
        for (s32 a = 0; a < 3; a++)
            m_LookAt[a] = m_PrevLookAt[a] + D[a] * camchase_Min(1.0f, k * Tu.LookSpring[a] * dt);
    }
    const f32 MinD = GetMinDistance(), MaxD = GetMaxDistance();

    if (m_Player.bPCSteering && Tu.AllowManualOverride)
    {
        const f32 B = camchase_Min(camchase_Max((m_Desired - m_LookAt).Length(), MinD), MaxD);
        MoveDesiredPosition(m_LookAt - camera_Dir(m_CurrentPitch, Psi) * B);
        return;
    }

    const vector3 H = m_Desired - m_LookAt;
    const f32 B = q_sqrt(H.x * H.x + H.z * H.z);
    const f32 p = (B < MinD && !(m_Flags & CAMERA_FLAG_MANUAL_OVERRIDE)) ? MinD : camchase_Min(B, MaxD);
    f32 C = q_abs(B - p);
    if (bClimb)
        C += D.Length() * Tu.AutoExtraCorrection;
    if (C < 0.1f)
        return;
    f32 Theta0, Phi0;
    camchase_PitchYaw(m_LookAt - m_Desired, Theta0, Phi0);
    const f32 r = B > 0.0f ? q_abs(C / B) : Q_PI;

    const f32 dYaw = camchase_Clamp(camera_WrapPi(Psi - Phi0), -r, r) * (bClimb ? 1.0f : Tu.AutoYawCorrection);
    const f32 Phi = Phi0 + dYaw;
    const f32 dPitch =
        camchase_Clamp(camera_WrapPi(Tu.AutoBestPitch - Theta0), -r, r) * (bClimb ? 1.0f : Tu.AutoPitchCorrection);
    f32 Theta = Theta0 + dPitch;
    if (Theta < Tu.AutoMinPitch)
        Theta = camchase_Max(Tu.ManualMinPitch, camchase_Min(Tu.AutoMinPitch, camchase_Max(Theta, Theta0)));
    if (Theta > Tu.AutoMaxPitch)
        Theta = camchase_Min(Tu.ManualMaxPitch, camchase_Max(Tu.AutoMaxPitch, camchase_Min(Theta, Theta0)));
    MoveDesiredPosition(m_LookAt - camera_Dir(Theta, Phi) * (p / q_cos(Theta)));
}

void camera_mgr::AdvanceManualControl(f32 dt)
{
    qcontext Scope("camera_mgr::AdvanceManualControl");
    (void)dt;
    const camera_tuning& Tu = *m_pTuning;
    if (!(m_Player.bPCSteering && Tu.AllowManualOverride))
    {
        if (m_Flags & CAMERA_FLAG_MANUAL_OVERRIDE)
        {
            camera* pCam = GetCamera();
            if (!pCam->m_bCollided && (pCam->m_Desired - m_LookAt).Length() > m_ManualDistance)
                m_Flags &= ~CAMERA_FLAG_MANUAL_OVERRIDE;
        }
        if (!(m_Flags & CAMERA_FLAG_MANUAL_ALLOWED))
            return;
        if (m_ManualPitch == 0.0f && m_ManualYaw == 0.0f)
            return;
        const f32 MinD = GetMinDistance();
        const vector3 V = m_LookAt - m_Desired;
        f32 Theta, Phi;
        camchase_PitchYaw(V, Theta, Phi);
        Theta = camchase_Clamp(Theta - m_ManualPitch, Tu.ManualMinPitch, Tu.ManualMaxPitch);
        Phi -= m_ManualYaw;
        const f32 d = camchase_Max(V.Length(), MinD);
        m_CurrentPitch = Theta;
        const vector3 Dir = camera_Dir(Theta, Phi);
        vector3 N = m_LookAt - Dir * d;
        g_CollisionMgr.CameraSphereSetup(m_CameraGuid, &m_LookAt, &N, 2.0f * Tu.CameraSize, CAMERA_COLLIDE_MASK);
        g_CollisionMgr.SetMaxCollisions(1);
        if (g_CollisionMgr.CheckCollisions())
        {
            for (s32 i = 0; i < g_CollisionMgr.GetNumCollisions(); i++)
            {
                const collision_record& R = g_CollisionMgr.GetRecord(i);
                object* pHit = Lock(R.Guid);
                if (!pHit || !pHit->DoesCameraFade())
                {
                    N = m_LookAt - Dir * (R.Time * d) + R.Plane2.Normal;
                    break;
                }
            }
        }
        m_Flags |= CAMERA_FLAG_MANUAL_OVERRIDE;
        m_ManualDistance = (N - m_LookAt).Length();
        MoveDesiredPosition(N);
        m_ManualPitch = 0.0f;
        m_ManualYaw = 0.0f;
        return;
    }

    m_Flags &= ~CAMERA_FLAG_MANUAL_OVERRIDE;
    if (!m_Player.bSteeringKey || !(m_Flags & CAMERA_FLAG_MANUAL_ALLOWED))
        return;
    m_Desired = m_PrevDesired;
    vector3 T;
    f32 Psi;
    GetTargetPosition(m_TargetGuid, TRUE, T, Psi);
    Psi = camchase_WrapTurn(Psi);
    const f32 Theta = camchase_Clamp(m_CurrentPitch - m_ManualPitch, Tu.ManualMinPitch, Tu.ManualMaxPitch);
    m_CurrentPitch = Theta;
    f32 F = Tu.AutoMinDist_PC + (Theta - Tu.ManualMinPitch) / (Tu.ManualMaxPitch - Tu.ManualMinPitch) *
                                    (Tu.AutoMaxDist_PC - Tu.AutoMinDist_PC);
    const f32 G = (m_LookAt - m_Desired).Length();
    if (m_ManualPitch == 0.0f)
        F = (m_LookAt != m_PrevLookAt) ? camchase_Max(Tu.AutoMinDist_PC, camchase_Min(F, G)) : G;
    const f32 d = G + (F - G) * 0.1f;
    MoveDesiredPosition(m_LookAt - camera_Dir(Theta, Psi) * d);
    m_ManualDistance = (m_Desired - m_LookAt).Length();
    m_ManualPitch = 0.0f;
    m_ManualYaw = 0.0f;
}

//------------------------------------------------------------------ collision and line of sight

qbool camera_mgr::MoveDesiredPosition(const vector3& N)
{
    qcontext Scope("camera_mgr::MoveDesiredPosition");
    const camera_tuning& Tu = *m_pTuning;
    vector3 Delta = N - m_Desired;
    const f32 r = Tu.CameraSize + 1.0f;
    if (m_Flags & CAMERA_FLAG_FREE_MOVE)
    {
        m_Desired = N;
        return TRUE;
    }
    if (m_Player.bPCSteering)
    {
        camchase_CylinderSetup(m_CameraGuid, m_LookAt, N, r);
        if (!g_CollisionMgr.CheckCollisions())
        {
            // Nearer than the player's body allows (after a wall held it in): lifted as for a wall.
            m_Desired = IsClearOfPlayer(N, GetPlayerLead()) ? N : LiftOverPlayer(N, N);
            vector3 u = N - m_LookAt;
            if (!u.SafeNormalize())
                u.Set(0, 0, 0);
            const f32 m = m_PCMinDistance;
            const f32 K = m + (Tu.AutoMinDist_PC - m) * 0.5f;
            const vector3 End = m_LookAt + u * K;
            camchase_CylinderSetup(m_CameraGuid, m_LookAt, End, r);
            if (!g_CollisionMgr.CheckCollisions())
                m_PCMinDistance = camchase_Min(K, Tu.AutoMinDist_PC);
            return TRUE;
        }
        m_PCMinDistance *= 0.5f;
        vector3 M = m_LookAt + (N - m_LookAt) * camchase_HitTime();
        if (!IsClearOfPlayer(M, GetPlayerLead()))
            M = LiftOverPlayer(N, M);
        if (M == m_LookAt)
        {
            // The look-at point is pushed off the camera; with no target it stays.
            object* pTarget = Lock(m_TargetGuid);
            if (pTarget)
                m_LookAt += camera_Dir(m_CurrentPitch, pTarget->GetRotation().Yaw) * 2.0f;
        }
        m_Desired = M;
        return (N - M).Length() < 0.1f ? TRUE : FALSE;
    }

    g_CollisionMgr.CameraSphereSetup(m_CameraGuid, &m_Desired, &N, r, CAMERA_COLLIDE_MASK);
    g_CollisionMgr.SetMaxCollisions(1);
    if (!g_CollisionMgr.CheckCollisions())
    {
        m_Desired = N;
        return TRUE;
    }
    const f32 t = g_CollisionMgr.GetRecord(0).Time;
    const vector3 n = g_CollisionMgr.GetRecord(0).Plane2.Normal;
    vector3 Q = m_Desired;
    f32 d = 0.0f;
    for (s32 Pass = 0; Pass < 10; Pass++)
    {
        Q += Delta * t;
        Delta *= (1.0f - t);
        Delta -= n * n.Dot(Delta);
        if (Delta.LengthSquared() < 1.0f)
            break;
        const f32 s = (N - m_Desired).Length();
        d = (N - Q).Length();
        const f32 e = (m_Desired - Q).Length();
        if (!(s <= d && e < Tu.SettleDistance))
            m_Desired = Q;
    }
    // Held by a wall while the player comes up to it (he runs at the camera
    // with the stick): lifted over him as the steered camera is.
    if (!IsClearOfPlayer(m_Desired, GetPlayerLead()))
        m_Desired = LiftOverPlayer(N, m_Desired);
    return d < 0.1f ? TRUE : FALSE;
}

vector3 camera_mgr::OrbitClearOfPlayer(const vector3& From, const vector3& To, const vector3& Goal,
                                       const vector3& LookAt)
{
    if (m_Mode != CAMERA_MODE_CHASE && m_Mode != CAMERA_MODE_TARGET && m_Mode != CAMERA_MODE_DEATH)
        return To;
    object* pPlayer = m_pEnv->GetPlayer();
    if (!pPlayer)
        return To;
    const bbox& Box = pPlayer->GetBBox();
    const vector3 Focus = camera_PlayerFocus(pPlayer->GetPosition(), Box);
    // His next step counts: an eye he is walking into is not clear of him.
    // A step toward him keeps his whole distance: the tolerance is for an
    // eye that stands there already, not one on its way in.
    const f32 Lead = GetPlayerLead();
    const f32 Slack = (To - Focus).LengthSquared() < (From - Focus).LengthSquared() ? CAMERA_KEEP_TOLERANCE : 0.0f;
    if (IsClearOfPlayer(To, Lead + Slack) || !IsClearOfPlayer(Goal))
        return To;
    // The same share of the way, taken round him: the yaw about his focus,
    // the horizontal distance and the height each go that share from where
    // the eye is toward the goal, and the eye keeps just outside the
    // distance it keeps from him.
    const vector3 A = From - Focus, B = Goal - Focus;
    const f32 Way = (Goal - From).Length();
    const f32 k = Way > 0.0f ? camchase_Min(1.0f, (To - From).Length() / Way) : 1.0f;
    const f32 YawA = q_atan2(A.x, A.z), YawB = q_atan2(B.x, B.z);
    const f32 Yaw = YawA + camera_WrapPi(YawB - YawA) * k;
    const f32 HA = q_sqrt(A.x * A.x + A.z * A.z), HB = q_sqrt(B.x * B.x + B.z * B.z);
    const f32 H = HA + (HB - HA) * k;
    vector3 Out(q_sin(Yaw) * H, A.y + (B.y - A.y) * k, q_cos(Yaw) * H);
    const f32 Keep = GetPlayerKeep(Box) * CAMERA_ORBIT_MARGIN + Lead;
    const f32 L = Out.Length();
    if (L < Keep)
        Out = L > 0.0f ? Out * (Keep / L) : vector3(0, Keep, 0);
    auto IsClearWay = [&](const vector3& End) {
        g_CollisionMgr.CameraSphereSetup(m_CameraGuid, &From, &End, m_pTuning->CameraSize, CAMERA_COLLIDE_MASK);
        g_CollisionMgr.SetMaxCollisions(1);
        return !g_CollisionMgr.CheckCollisions();
    };
    const vector3 Round = Focus + Out;
    if (IsClearWay(Round))
        return Round;
    // A wall cuts the way round at that height (the corner of a pillar he
    // stands beside, between the eye and its goal): the same turn and
    // distance from him, looking down on him more steeply, pass nearer him
    // across the ground, over his shoulder, up to the manual limit. Waiting
    // there instead, the eye would fall ever further behind its goal, to
    // cover a third of the whole gap in one jerk once let go.
    const f32 Reach = Out.Length();
    const f32 Pitch0 = q_atan2(Out.y, q_sqrt(Out.x * Out.x + Out.z * Out.z));
    const f32 Top = m_pTuning->ManualMaxPitch;
    for (s32 Step = 1; Step <= CAMERA_LIFT_STEPS && Pitch0 < Top; Step++)
    {
        const f32 Pitch = Pitch0 + (Top - Pitch0) * static_cast<f32>(Step) / CAMERA_LIFT_STEPS;
        const f32 Across = q_cos(Pitch) * Reach;
        const vector3 Raised = Focus + vector3(q_sin(Yaw) * Across, q_sin(Pitch) * Reach, q_cos(Yaw) * Across);
        if (!IsClearWay(Raised))
            continue;
        // No farther along that clear way in this step than its step toward
        // the goal, where that still keeps clear of him.
        const vector3 Rise = Raised - From;
        const f32 Most = (To - From).Length(), Far = Rise.Length();
        const vector3 Near = Far > Most ? From + Rise * (Most / Far) : Raised;
        const vector3 Eye = IsClearOfPlayer(Near, Lead) ? Near : Raised;
        // Looking down on him keeps him in the picture only while the eye
        // looks at him. Handed back from a view, the look-at point still on
        // its way to him from the view's, the eye over him would look past
        // him at that point, his head under the picture's foot.
        if (camchase_KeepsInSight(Eye, LookAt, Focus))
            return Eye;
    }
    // No clear way round that shows him: the eye waits where it is for this
    // step rather than dive at him (the goal moves on as he does).
    return IsClearOfPlayer(From, Lead) ? From : To;
}

f32 camera_mgr::GetPlayerKeep(const bbox& Box) const
{
    return camchase_Min((Box.Max - Box.Min).Length(), m_pTuning->AutoMinDist_PC);
}

f32 camera_mgr::GetPlayerLead() const
{
    return camchase_Min((m_LookAt - m_PrevLookAt).Length(), CAMERA_LEAD_MAX);
}

qbool camera_mgr::IsClearOfPlayer(const vector3& Eye, f32 Lead)
{
    object* pPlayer = m_pEnv->GetPlayer();
    if (!pPlayer)
        return TRUE;
    const bbox& Box = pPlayer->GetBBox();
    const f32 Keep = GetPlayerKeep(Box) + Lead - CAMERA_KEEP_TOLERANCE;
    return (Eye - camera_PlayerFocus(pPlayer->GetPosition(), Box)).LengthSquared() >= Keep * Keep ? TRUE : FALSE;
}

vector3 camera_mgr::LiftOverPlayer(const vector3& N, const vector3& Blocked)
{
    qcontext Scope("camera_mgr::LiftOverPlayer");
    const camera_tuning& Tu = *m_pTuning;
    const f32 r = Tu.CameraSize + 1.0f;
    f32 Pitch0, Yaw0;
    camchase_PitchYaw(m_LookAt - N, Pitch0, Yaw0);
    const f32 Distance = camchase_Max((N - m_LookAt).Length(), Tu.AutoMinDist_PC);
    object* pPlayer = m_pEnv->GetPlayer();
    const vector3 Focus = pPlayer ? camera_PlayerFocus(pPlayer->GetPosition(), pPlayer->GetBBox()) : m_LookAt;
    // A lifted eye keeps the whole distance: the tolerance that lets an eye
    // already there keep its place would leave a new one just inside it.
    const f32 Lead = GetPlayerLead() + CAMERA_KEEP_TOLERANCE;
    // Turns round him go first to the side of him the eye is on now, so that
    // from step to step it keeps the side it took; an eye far round to one
    // side (he turned on the spot) turns only on that side before it looks
    // down: its way to the other side would pass through him, and where a
    // wall cuts the way round him it would wait there, in front of him.
    qbool bOneSide = FALSE;
    if (object* pCam = Lock(m_CameraGuid))
    {
        f32 PitchNow, YawNow;
        camchase_PitchYaw(m_LookAt - pCam->GetPosition(), PitchNow, YawNow);
        const f32 Off = camera_WrapPi(YawNow - Yaw0);
        if (q_abs(Off) > 0.01f)
            m_LiftSide = Off < 0.0f ? -1.0f : 1.0f;
        bOneSide = q_abs(Off) > CAMERA_LIFT_ONE_SIDE ? TRUE : FALSE;
    }
    vector3 Best = Blocked;
    f32 BestGap = (Blocked - Focus).LengthSquared();
    // The eye at (Pitch, Yaw0 + Turn) and the lift's distance, cut where
    // the walls stop it; true (in Eye) when that is clear of him, else the
    // farthest from him so far is kept in Best.
    vector3 Eye;
    auto Try = [&](f32 Pitch, f32 Turn) {
        const vector3 Lifted = m_LookAt - camera_Dir(Pitch, Yaw0 + Turn) * Distance;
        camchase_CylinderSetup(m_CameraGuid, m_LookAt, Lifted, r);
        Eye = g_CollisionMgr.CheckCollisions() ? m_LookAt + (Lifted - m_LookAt) * camchase_HitTime() : Lifted;
        if (IsClearOfPlayer(Eye, Lead))
            return true;
        const f32 Gap = (Eye - Focus).LengthSquared();
        if (Gap > BestGap)
        {
            Best = Eye;
            BestGap = Gap;
        }
        return false;
    };
    // The turn of the n-th try round him: 0, then one step of
    // pi / CAMERA_LIFT_TURNS to the eye's side, one to the other, two ...
    auto TurnOf = [&](s32 n) {
        return static_cast<f32>((n + 1) / 2) * ((n & 1) ? m_LiftSide : -m_LiftSide) * (CAMERA_PI / CAMERA_LIFT_TURNS);
    };
    const f32 Top = camchase_Max(Tu.ManualMaxPitch, Pitch0);
    auto Rise = [&](s32 k) { return Pitch0 + (Top - Pitch0) * static_cast<f32>(k) / CAMERA_LIFT_STEPS; };
    // Up to the manual limit straight on; where a wall at his back leaves
    // even that in him, the eye turns round him along the wall (to his side,
    // what he faces still in the picture), from the pitch asked for up to
    // the manual limit, as far as beside him.
    for (s32 k = 1; k <= CAMERA_LIFT_STEPS; k++)
        if (Try(Rise(k), 0.0f))
            return Eye;
    const s32 Beside = 2 * (CAMERA_LIFT_TURNS / 2);
    for (s32 n = 1; n <= Beside; n += bOneSide ? 2 : 1)
        for (s32 k = 0; k <= CAMERA_LIFT_STEPS; k++)
            if (Try(Rise(k), TurnOf(n)))
                return Eye;
    // Only where no such turn is clear (a corner, a narrow passage) does it
    // look down on him more steeply, on towards straight down; where
    // something over him (a lintel, a raised gate) cuts that short too, the
    // rise is tried turned ever further round him, past his side. The
    // farthest from him tried is kept when none is clear.
    for (s32 n = 0; n < 2 * CAMERA_LIFT_TURNS; n++)
    {
        if (n > Beside)
            for (s32 k = 0; k <= CAMERA_LIFT_STEPS; k++)
                if (Try(Rise(k), TurnOf(n)))
                    return Eye;
        for (s32 k = 1; k <= 2; k++)
            if (Try(Top + (CAMERA_LIFT_STEEPEST - Top) * static_cast<f32>(k) / 2.0f, TurnOf(n)))
                return Eye;
    }
    return Best;
}

// A sphere of the camera's size swept from From to To against the bodies of
// the characters other than the player (a sphere query meets the spheres
// round their bones): the first record's time, or -1 when it meets none.
static f32 camchase_CharacterSweep(guid Camera, const vector3& From, const vector3& To, f32 Size, guid Player)
{
    g_CollisionMgr.SphereSetup(Camera, &From, &To, Size, OBJECT_ATTR_NPC);
    g_CollisionMgr.IgnoreObject(Player);
    g_CollisionMgr.SetMaxCollisions(1);
    return g_CollisionMgr.CheckCollisions() ? g_CollisionMgr.GetRecord(0).Time : -1.0f;
}

qbool camera_mgr::IsInCharacter(const vector3& Eye)
{
    object* pPlayer = m_pEnv->GetPlayer();
    // Swept from the eye toward the look-at point, a sphere that starts in a
    // body touches it at once.
    const vector3 To = (m_LookAt - Eye).LengthSquared() > 1.0f ? m_LookAt : Eye + vector3(0, 1, 0);
    return camchase_CharacterSweep(m_CameraGuid, Eye, To, m_pTuning->CameraSize,
                                   pPlayer ? pPlayer->GetGuid() : 0) == 0.0f
               ? TRUE
               : FALSE;
}

vector3 camera_mgr::KeepOutOfCharacters(const vector3& Eye)
{
    qcontext Scope("camera_mgr::KeepOutOfCharacters");
    if ((Eye - m_LookAt).LengthSquared() <= 1.0f || !IsInCharacter(Eye))
        return Eye;
    object* pPlayer = m_pEnv->GetPlayer();
    const f32 t = camchase_CharacterSweep(m_CameraGuid, m_LookAt, Eye, m_pTuning->CameraSize,
                                          pPlayer ? pPlayer->GetGuid() : 0);
    if (t <= 0.0f)
        return Eye;
    return m_LookAt + (Eye - m_LookAt) * camchase_Max(0.0f, t - 0.025f);
}

void camera_mgr::PlaceDesiredAround(f32 Pitch, f32 Yaw)
{
    MoveDesiredPosition(m_LookAt - camera_Dir(Pitch, Yaw) * (m_LookAt - m_Desired).Length());
}

void camera_mgr::RaiseGroundedEye(f32 dt, qbool bSteered)
{
    const camera_tuning& Tu = *m_pTuning;
    const qbool bPC = m_Player.bPCSteering && Tu.AllowManualOverride;
    const vector3 V = m_LookAt - m_Desired;
    f32 Pitch, Yaw;
    camchase_PitchYaw(V, Pitch, Yaw);
    // The keyboard-steered chase keeps the pitch the keys gave it.
    if (bPC)
        Pitch = m_CurrentPitch;
    if (m_Mode != CAMERA_MODE_CHASE || bSteered || Pitch >= 0.0f)
    {
        m_bEyeRising = FALSE;
        return;
    }
    if (!m_bEyeRising)
    {
        // Looking up at him with the ground (or whatever stands at his feet)
        // in the way of the eye at the distance it keeps when nothing is, or
        // a little past where it is (an eye kept at the ground's touch sits
        // just short of it): held down at his feet behind whatever stands there.
        const f32 Keep = camchase_Max(V.Length() + 2.0f * Tu.CameraSize, bPC ? Tu.AutoMinDist_PC : Tu.AutoMinDist);
        if (TargetReach(m_LookAt - camera_Dir(Pitch, Yaw) * Keep) >= 1.0f)
            return;
        m_bEyeRising = TRUE;
    }
    // Back up to level with his focus at the keys' own pace.
    const f32 Raised = camchase_Min(0.0f, Pitch + (bPC ? Tu.FirstPersonPitchSpeed : Tu.ManualPitchSpeed) * dt);
    m_bEyeRising = Raised < 0.0f ? TRUE : FALSE;
    m_CurrentPitch = Raised;
    if (!bPC)
        PlaceDesiredAround(Raised, Yaw);
}

vector3 camera_mgr::GetLookAhead(f32 dt)
{
    qcontext Scope("camera_mgr::GetLookAhead");
    const camera_tuning& Tu = *m_pTuning;
    if (m_Flags & (CAMERA_FLAG_MODE_CHANGED | CAMERA_FLAG_POP))
        return vector3(0, 0, 0);
    vector3 v = (m_LookAt - m_PrevLookAt) * (Tu.LookAheadTime / dt);
    v.y = 0.0f;
    if (v.LengthSquared() > Tu.SettleDistance * Tu.SettleDistance)
    {
        const vector3 End = m_LookAt + v;
        g_CollisionMgr.CameraSphereSetup(m_TargetGuid, &m_LookAt, &End, Tu.CameraSize, 3);
        g_CollisionMgr.SetMaxCollisions(1);
        if (g_CollisionMgr.CheckCollisions())
            v *= camchase_Max(0.0f, g_CollisionMgr.GetRecord(0).Time);
    }
    return v;
}

// Sums the contact normals of the records whose objects do not fade for the camera.
static s32 camchase_SumBlocking(vector3& Sum)
{
    s32 n = 0;
    Sum.Set(0, 0, 0);
    for (s32 i = 0; i < g_CollisionMgr.GetNumCollisions(); i++)
    {
        const collision_record& R = g_CollisionMgr.GetRecord(i);
        object* p = g_ObjMgr.LockObject(R.Guid);
        if (!p || !p->DoesCameraFade())
        {
            Sum += R.Plane2.Normal;
            n++;
        }
    }
    return n;
}

void camera_mgr::CorrectCameraPosition(f32 dt)
{
    qcontext Scope("camera_mgr::CorrectCameraPosition");
    const camera_tuning& Tu = *m_pTuning;
    const vector3 F = m_LookAt + GetLookAhead(dt);
    const f32 R = Tu.CameraSize;
    const f32 m = (F - m_Desired).Length();
    if (m < R)
        return;
    vector3 N1, N2;
    g_CollisionMgr.CameraSphereSetup(m_CameraGuid, &F, &m_Desired, R * 0.5f, CAMERA_COLLIDE_MASK);
    g_CollisionMgr.SetMaxCollisions(4);
    g_CollisionMgr.CheckCollisions();
    s32 Count = camchase_SumBlocking(N1);
    g_CollisionMgr.CameraSphereSetup(m_CameraGuid, &m_Desired, &F, R * 0.5f, CAMERA_COLLIDE_MASK);
    g_CollisionMgr.SetMaxCollisions(4);
    g_CollisionMgr.CheckCollisions();
    Count += camchase_SumBlocking(N2);
    if (Count == 0)
    {
        m_LOSPoint = m_LookAt;
        return;
    }
    vector3 u = m_LOSPoint - m_Desired;
    if (!u.SafeNormalize())
        u.Set(0, 0, 0);
    if (!N1.SafeNormalize())
        N1.Set(0, 0, 0);
    if (!N2.SafeNormalize())
        N2.Set(0, 0, 0);
    m_Desired += (N1 + N2 + u) * (m * dt);
}
