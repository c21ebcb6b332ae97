// The camera modes 2 to 8: target, trail, camera influence, first-person
// look, death and the two cinema shots. A mode whose target object is missing
// leaves the desired position and look-at point as they were for that step.
#include "Support/Render/CameraMgr/CameraMgr.h"

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "q_math.h"

static f32 cammode_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }
static f32 cammode_Min(f32 a, f32 b) { return a < b ? a : b; }

// P follows G per axis by min(1, s x LookSpring x dt).
static vector3 cammode_Spring(const vector3& P, const vector3& G, const vector3& Spring, f32 s, f32 dt)
{
    vector3 Out;
    for (s32 a = 0; a < 3; a++)
        Out[a] = P[a] + (G[a] - P[a]) * cammode_Min(1.0f, s * Spring[a] * dt);
    return Out;
}

u32 camera_mgr::SetCinemaCamera(const camera_shot& Shot)
{
    if (Shot.Kind == 0)
    {
        if (!SetMode(CAMERA_MODE_PATH_SHOT))
            return 0;
        m_ShotPath = Shot.Object;
        m_ShotStartFOV = Shot.StartFOV;
        m_ShotEndFOV = Shot.EndFOV;
        m_ShotProgress = 0.0f;
        m_bShotBlend = Shot.bBlend;
        m_bShotLoop = Shot.bLoop;
        if (!Shot.bLoop)
            m_ShotDuration = Shot.Duration;
        else
        {
            object* p = Lock(Shot.Object);
            if (p && p->GetType() == CAMERA_PATH_TYPE && static_cast<camera_path*>(p)->GetPlaySpeed() > 0.0f)
                m_ShotDuration = 30.0f / static_cast<camera_path*>(p)->GetPlaySpeed();
        }
    }
    else
    {
        if (!SetMode(CAMERA_MODE_EXPLICIT_SHOT))
            return 0;
        m_ShotStartPos = Shot.StartPos;
        m_ShotEndPos = Shot.EndPos;
        m_ShotLook = Shot.Look;
        m_ShotStartRot = Shot.StartRot;
        m_ShotEndRot = Shot.EndRot;
        m_bShotRelative = Shot.bRelative;
        m_TargetGuid = Shot.Object;
        m_ShotStartFOV = Shot.StartFOV;
        m_ShotEndFOV = Shot.EndFOV;
        m_ShotProgress = 0.0f;
        m_ShotDuration = Shot.Duration;
        m_bShotBlend = Shot.bBlend;
        m_bShotLoop = Shot.bLoop;
    }
    m_ShotFOV = m_ShotStartFOV;
    if (!Shot.bBlend)
        m_Flags |= CAMERA_FLAG_CUT;
    return Shot.bBlend ? 1u : 0u;
}

// A duration of 0 or below (or not a number) completes the shot at once.
void camera_mgr::AdvanceShotProgress(f32 dt)
{
    const f32 Step = m_ShotDuration > 0.0f ? cammode_Min(1.0f, dt / m_ShotDuration) : 1.0f;
    m_ShotProgress += Step;
    if (m_ShotProgress > 1.0f)
        m_ShotProgress = m_bShotLoop ? m_ShotProgress - 1.0f : 1.0f;
    m_ShotProgress = cammode_Clamp(m_ShotProgress, 0.0f, 1.0f);
    m_ShotFOV = m_ShotStartFOV + (m_ShotEndFOV - m_ShotStartFOV) * m_ShotProgress;
}

void camera_mgr::AdvanceTarget(f32 dt)
{
    const camera_tuning& Tu = *m_pTuning;
    if (m_Flags & CAMERA_FLAG_MODE_CHANGED)
    {
        m_ManualPitch = Tu.TargetBestPitch;
        m_ManualYaw = 0.0f;
        m_TargetSwing = 0.0f;
    }
    else
    {
        m_ManualPitch = cammode_Clamp(m_ManualPitch, Tu.TargetMinPitch, Tu.TargetMaxPitch);
        m_ManualYaw = camera_WrapPi(m_ManualYaw);
    }
    object* pEnemy = Lock(m_TargetGuid);
    object* pPlayer = Lock(m_SecondGuid);
    if (!pEnemy || !pPlayer)
        return;
    const vector3 E = pEnemy->GetPosition() + GetFocusOffset(pEnemy, FALSE);
    const vector3 P = pPlayer->GetPosition() + GetFocusOffset(pPlayer, FALSE);
    const vector3 D = E - P;
    const f32 Psi = q_atan2(D.x, D.z);
    m_LookAt = cammode_Spring(m_PrevLookAt, P + D / 3.0f, Tu.LookSpring, 1.0f, dt);
    const f32 L = D.Length() / 3.0f + Tu.TargetMinDist;
    const f32 Yaw = camera_WrapPi(Psi - m_ManualYaw);
    // Straight behind him a wall at his back held the eye short and lifted
    // it over him, looking down on his head with the enemy out of the
    // picture: the eye swings round him to where it can stand back.
    const f32 Swing = ChooseTargetSwing(m_LookAt, Yaw, m_ManualPitch, L);
    const f32 Turn = CAMERA_TARGET_SWING_RATE * dt;
    m_TargetSwing += cammode_Clamp(camera_WrapPi(Swing - m_TargetSwing), -Turn, Turn);
    const vector3 Wanted = m_LookAt - camera_Dir(m_ManualPitch, camera_WrapPi(Yaw + m_TargetSwing)) * L;
    MoveDesiredPosition(Wanted);
    // Only an eye a wall held short or lifted is turned back; in the open the
    // line of sight stays on the point a third of the way to the enemy.
    if ((m_Desired - Wanted).LengthSquared() > 1.0f)
        KeepPlayerInTargetView(P);
}

f32 camera_mgr::TargetReach(const vector3& Eye)
{
    g_CollisionMgr.CameraSphereSetup(m_CameraGuid, &m_LookAt, &Eye, m_pTuning->CameraSize, CAMERA_COLLIDE_MASK);
    g_CollisionMgr.SetMaxCollisions(1);
    return g_CollisionMgr.CheckCollisions() ? g_CollisionMgr.GetRecord(0).Time : 1.0f;
}

// The swing the eye should take: none when it stands back clear straight
// behind him; else the smallest turn to either side (the side it is turned
// to first) from which it does; with none clear, the turn from which it
// stands back farthest.
f32 camera_mgr::ChooseTargetSwing(const vector3& LookAt, f32 Yaw, f32 Pitch, f32 Distance)
{
    f32 Best = 0.0f, BestReach = -1.0f;
    const f32 Side = m_TargetSwing < 0.0f ? -1.0f : 1.0f;
    for (s32 i = 0; i <= 2 * CAMERA_TARGET_SWING_STEPS; i++)
    {
        // 0, then +-1, +-2 ... steps, the side it is turned to first.
        const f32 k = static_cast<f32>((i + 1) / 2) * (i % 2 ? Side : -Side);
        const f32 Swing = k * CAMERA_TARGET_SWING_STEP;
        const f32 Reach = TargetReach(LookAt - camera_Dir(Pitch, camera_WrapPi(Yaw + Swing)) * Distance);
        if (Reach >= CAMERA_TARGET_CLEAR)
            return Swing;
        if (Reach > BestReach)
            Best = Swing, BestReach = Reach;
    }
    return Best;
}

// With a wall at his back the eye is held short and lifted over him: from
// there the line to the look-at point, a third of the way to the enemy,
// passes far in front of him and leaves him under the picture's foot. The
// look-at point is turned back toward him about the eye until his focus lies
// within CAMERA_FOCUS_KEEP_ANGLE of the line of sight (the enemy may leave
// the picture's top; he stays in it).
void camera_mgr::KeepPlayerInTargetView(const vector3& Focus)
{
    vector3 A = m_LookAt - m_Desired, B = Focus - m_Desired;
    const f32 La = A.Length(), Lb = B.Length();
    if (La < 1.0f || Lb < 1.0f)
        return;
    A *= 1.0f / La;
    B *= 1.0f / Lb;
    const f32 Theta = q_acos(cammode_Clamp(A.Dot(B), -1.0f, 1.0f));
    if (Theta <= CAMERA_FOCUS_KEEP_ANGLE || Theta >= CAMERA_PI - 0.01f)
        return;
    const f32 s = (Theta - CAMERA_FOCUS_KEEP_ANGLE) / Theta;
    const f32 SinT = q_sin(Theta);
    const vector3 Dir = A * (q_sin((1.0f - s) * Theta) / SinT) + B * (q_sin(s * Theta) / SinT);
    m_LookAt = m_Desired + Dir * La;
}

void camera_mgr::AdvanceTrail(f32 dt)
{
    const camera_tuning& Tu = *m_pTuning;
    camera* pCam = GetCamera();
    const vector3 CamPos = pCam->GetPosition();
    if (m_Flags & CAMERA_FLAG_MODE_CHANGED)
    {
        for (vector3& T : m_Trail)
            T = CamPos;
        m_TrailIndex = 0;
    }
    object* pTarget = Lock(m_TargetGuid);
    if (!pTarget)
        return;
    const vector3 P = pTarget->GetPosition() + GetFocusOffset(pTarget, FALSE);
    // The camera trails at the distance it had when the slide began (at most
    // TrailDistance): a trail longer than the way behind it would hold the
    // camera still until the player is that far from it, and on a short
    // slide he is down before it moves. Kept at that distance the trail
    // starts where the camera is, so there is nothing to blend.
    if (m_Flags & CAMERA_FLAG_MODE_CHANGED)
        m_TrailLength = cammode_Min(Tu.TrailDistance, (P - CamPos).Length());
    m_Trail[m_TrailIndex] = P;
    m_TrailIndex = (m_TrailIndex + 1) % CAMERA_TRAIL_POINTS;

    vector3 Desired = CamPos;
    vector3 Prev = P;
    f32 Length = 0.0f;
    s32 i = (m_TrailIndex - 2 + CAMERA_TRAIL_POINTS) % CAMERA_TRAIL_POINTS;
    while (i != m_TrailIndex)
    {
        const vector3 Seg = m_Trail[i] - Prev;
        const f32 SegLen = Seg.Length();
        if (Length + SegLen > m_TrailLength)
        {
            const f32 f = SegLen > 0.0f ? (m_TrailLength - Length) / SegLen : 0.0f;
            Desired = Prev + Seg * f + Tu.ChaseOffset;
            break;
        }
        Length += SegLen;
        Prev = m_Trail[i];
        i = (i - 1 + CAMERA_TRAIL_POINTS) % CAMERA_TRAIL_POINTS;
    }
    if (m_TimeInMode < Tu.TrailBlendTime && Tu.TrailBlendTime > 0.0f && m_TrailLength >= Tu.TrailDistance)
    {
        const f32 m = m_TimeInMode / Tu.TrailBlendTime;
        Desired = Desired * m + CamPos * (1.0f - m);
    }
    m_Desired = Desired;
    const vector3 Carried = m_PrevLookAt + Desired - m_PrevDesired;
    m_LookAt = cammode_Spring(Carried, P, Tu.LookSpring, 1.0f, dt);
}

void camera_mgr::AdvanceInfluence(f32 dt)
{
    camera_influence* pInf = static_cast<camera_influence*>(Lock(m_InfluenceGuid));
    if (!pInf || pInf->GetType() != CAMERA_INFLUENCE_TYPE_ID)
    {
        ResetCamera(FALSE);
        return;
    }
    const guid Player = GetPlayerGuid();
    m_Desired = pInf->GetCameraPosition(Player);
    vector3 T;
    if (m_TargetGuid && m_TargetGuid != Player)
    {
        object* p = Lock(m_TargetGuid);
        if (!p)
            return;
        T = p->GetBBox().GetCenter();
    }
    else
    {
        object* p = Lock(Player);
        if (!p)
            return;
        T = p->GetPosition() + GetFocusOffset(p, FALSE);
    }
    if (m_ManualPitch != 0.0f || m_ManualYaw != 0.0f)
    {
        m_ManualPitch = cammode_Clamp(m_ManualPitch, -0.20943952f, 0.20943952f);
        m_ManualYaw = cammode_Clamp(m_ManualYaw, -0.41887903f, 0.41887903f);
        const vector3 C = GetCamera()->GetPosition();
        const vector3 V = T - C;
        const f32 p = cammode_Clamp(m_ManualPitch - q_atan2(V.y, q_sqrt(V.x * V.x + V.z * V.z)), -1.553343f, 1.553343f);
        T = C + camera_Dir(p, q_atan2(V.x, V.z) + m_ManualYaw) * V.Length();
        m_ManualPitch *= (1.0f - dt) * 0.9f;
        m_ManualYaw *= (1.0f - dt) * 0.9f;
    }
    if (m_Flags & CAMERA_FLAG_POP)
        m_LookAt = T;
    else
        m_LookAt = m_PrevLookAt + (T - m_PrevLookAt) * cammode_Min(1.0f, 2.0f * dt);
    const vector3 W = m_LookAt - m_Desired;
    const f32 Len = W.Length();
    const f32 Limit = Len < pInf->m_MinDistance ? pInf->m_MinDistance : (Len > pInf->m_MaxDistance ? pInf->m_MaxDistance : Len);
    if (Limit != Len)
        m_Desired = Len > 0.0f ? m_LookAt - W * (Limit / Len) : m_LookAt;
}

void camera_mgr::AdvanceFirstPerson(f32 /*dt*/)
{
    const camera_tuning& Tu = *m_pTuning;
    object* pPlayer = m_pEnv->GetPlayer();
    if (!pPlayer)
        return;
    const vector3 H = m_pEnv->GetPlayerHead();
    const radian3 R = pPlayer->GetRotation();
    vector3 g = Tu.FirstPersonOffset;
    g.Rotate(R);
    if (m_Flags & CAMERA_FLAG_MODE_CHANGED)
    {
        m_ManualPitch = 0.0f;
        m_ManualYaw = R.Yaw;
    }
    m_ManualPitch = cammode_Clamp(m_ManualPitch, Tu.ManualMinPitch, Tu.ManualMaxPitch);
    const vector3 L = camera_Dir(m_ManualPitch, R.Yaw) * Tu.AutoMinDist;
    if (m_Flags & CAMERA_FLAG_CUT)
    {
        m_Desired = H + g;
        m_LookAt = H + g + L;
        return;
    }
    camera* pCam = GetCamera();
    const radian3 CR = pCam->GetRotation();
    const f32 b = cammode_Min(1.0f, q_abs(camera_WrapPi(R.Yaw - CR.Yaw)) * 0.95492965f);
    m_Desired = H + g * (1.0f - b) - camera_Dir(CR.Pitch * b, m_ManualYaw) * (b * Tu.AutoMinDist);
    const f32 c = cammode_Min(1.0f, (pCam->GetPosition() - m_Desired).Length() / Tu.AutoMinDist);
    m_LookAt = H + (g + L) * (1.0f - c);
    if ((pCam->GetPosition() - m_Desired).Length() <= Tu.SettleDistance || m_TimeInMode > 1.0f)
        m_Flags |= CAMERA_FLAG_CUT;
}

void camera_mgr::AdvanceDeath(f32 /*dt*/)
{
    const camera_tuning& Tu = *m_pTuning;
    if (m_TimeInMode > 6.0f && m_pEnv->GetHudFadeLevel() == 0.0f)
        m_pEnv->StartHudFade(qcolor(0, 0, 0, 255), 1.0f / 3.0f);
    object* pTarget = Lock(m_TargetGuid);
    if (!pTarget)
        return;
    const vector3 P = pTarget->GetPosition() + GetFocusOffset(pTarget, FALSE);
    const f32 Psi = pTarget->GetRotation().Yaw;
    if (m_Player.State != CAMERA_PLAYER_DEATH_FALL)
    {
        m_LookAt = P;
        const vector3& O = Tu.DeathOffset;
        const f32 c = q_cos(Psi), s = q_sin(Psi);
        MoveDesiredPosition(P + vector3(O.x * c + O.z * s, O.y, O.z * c - O.x * s));
        return;
    }
    if (!(m_Flags & CAMERA_FLAG_MODE_CHANGED))
        return;
    camera* pCam = GetCamera();
    const f32 CamYaw = pCam->GetRotation().Yaw;
    const vector3 Desired(P.x - 10.0f * q_sin(CamYaw), pCam->GetPosition().y, P.z - 10.0f * q_cos(CamYaw));
    m_LookAt = P;
    MoveDesiredPosition(Desired);
    m_Flags &= ~CAMERA_FLAG_CORRECTION;
    m_Flags |= CAMERA_FLAG_FREE_MOVE;
}

void camera_mgr::AdvancePathShot(f32 dt)
{
    const camera_tuning& Tu = *m_pTuning;
    AdvanceShotProgress(dt);
    object* p = Lock(m_ShotPath);
    if (!p || p->GetType() != CAMERA_PATH_TYPE)
        return;
    camera_path* pPath = static_cast<camera_path*>(p);
    matrix4 M = pPath->EvaluateMatrix(m_ShotProgress);
    m_Desired = M.GetTranslation();
    matrix4 Rot = M;
    const vector3 S = Rot.GetScale();
    if (S.x * S.x < 0.999f || S.x * S.x > 1.001f || S.y * S.y < 0.999f || S.y * S.y > 1.001f ||
        S.z * S.z < 0.999f || S.z * S.z > 1.001f)
        Rot.ClearScale();
    m_Roll = Rot.GetRotation().Roll;
    if (!pPath->m_Lookat || !pPath->m_bLookSpring)
    {
        m_LookAt = M.Transform(vector3(0, 0, 100));
        return;
    }
    const vector3 T = pPath->GetLookatPoint();
    if ((T - m_PrevLookAt).LengthSquared() > Tu.PopDistance * Tu.PopDistance)
    {
        m_LookAt = T;
        m_PrevLookAt = T;
    }
    else
        m_LookAt = cammode_Spring(m_PrevLookAt, T, Tu.LookSpring, (m_Flags & CAMERA_FLAG_CLIMBING) ? 2.0f : 1.0f, dt);
}

void camera_mgr::AdvanceExplicitShot(f32 dt)
{
    if (m_TimeInMode == 0.0f)
    {
        m_ShotProgress = 0.0f;
        m_ShotFOV = m_ShotStartFOV;
    }
    else
        AdvanceShotProgress(dt);
    const f32 t = m_ShotProgress;
    const vector3 Pos = m_ShotStartPos + (m_ShotEndPos - m_ShotStartPos) * t;
    const radian3 Rot(m_ShotStartRot.Pitch + (m_ShotEndRot.Pitch - m_ShotStartRot.Pitch) * t,
                      m_ShotStartRot.Yaw + (m_ShotEndRot.Yaw - m_ShotStartRot.Yaw) * t,
                      m_ShotStartRot.Roll + (m_ShotEndRot.Roll - m_ShotStartRot.Roll) * t);
    PlaceShotCamera(m_Desired, m_LookAt, Pos, m_ShotLook, Rot, m_TargetGuid, m_bShotRelative);
}

void camera_mgr::PlaceShotCamera(vector3& DesiredOut, vector3& LookAtOut, const vector3& Position, const vector3& Look,
                                 const radian3& Rotation, guid Object, qbool bRelative)
{
    object* p = Lock(Object);
    if (!p)
    {
        vector3 Dir;
        Dir.SetFromRotation(Rotation);
        DesiredOut = Position;
        LookAtOut = Position + Dir * 100.0f;
        return;
    }
    const vector3 At = p->GetPosition();
    if (bRelative)
    {
        radian3 Sum = Rotation;
        const radian3 OR = p->GetRotation();
        Sum.Yaw += OR.Yaw;
        if (p->GetType() != WEMBLE_TYPE && p->GetType() != NPC_TYPE_ID)
        {
            Sum.Pitch += OR.Pitch;
            Sum.Roll += OR.Roll;
        }
        vector3 P = Position, L = Look;
        P.Rotate(Sum);
        L.Rotate(Sum);
        DesiredOut = At + P;
        LookAtOut = At + L;
        return;
    }
    vector3 P = Position;
    P.Rotate(Rotation);
    DesiredOut = At + P;
    LookAtOut = At + Look;
}
