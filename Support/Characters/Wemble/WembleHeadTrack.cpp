// The player's head tracking: an additive layer of the animation player that
// turns the head towards the locked target, the nearest enemy or something
// usable, eases its look values and weight, glances now and then and sweeps
// side to side when idle; plus the watch for the hidden skill sequence.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_math.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr s32 WHEAD_LAYER = 2;
constexpr f32 WHEAD_PI = 3.14159265f;

// The hidden sequence: with sneak held, eight presses of four buttons
// (0 jump, 1 attack, 2 use, 3 target). Stage flags stay set once reached.
constexpr s32 WHEAD_SEQUENCE[8] = {0, 0, 1, 1, 2, 3, 2, 3};
s32 s_WheadStage = 0;        // presses of the sequence seen so far
s32 s_WheadSkillsOn = 0;     // every combat skill granted each step
s32 s_WheadInvulnSteps = 0;  // steps with sneak and use held after that
s32 s_WheadInvulnOn = 0;

// The button of the sequence pressed this step, -1 for none, -2 for two or more.
s32 whead_Press(const wemble_input& In)
{
    // A second press in the same step turns Found into -2, where it stays. No entry of
    // WHEAD_SEQUENCE is -2, so two buttons pressed together break the sequence.
    const s32 Presses[4] = {In.JumpPressed, In.AttackPressed, In.UsePressed, In.TargetPressed};
    s32 Found = -1;
    for (s32 i = 0; i < 4; i++)
        if (Presses[i])
            Found = Found == -1 ? i : -2;
    return Found;
}
} // namespace

qbool g_WembleDebugInvulnerable = FALSE;

void wemble::InitHeadTracking()
{
    // The track is handed over by address, so m_HeadTracker has to live as long as the animation
    // player uses it. Weight 0 keeps the layer without effect until LookAtPoint raises it.
    m_AnimPlayer.SetTrack(WHEAD_LAYER, &m_HeadTracker);
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    m_HeadTracker.m_iAnim = pGroup ? pGroup->FindAnimIndex("HEAD_TRACK") : -1;
    m_HeadTracker.m_nColumns = 3;
    m_HeadTracker.m_nRows = 3;
    m_HeadTracker.SetWeight(0.0f);
    m_bHeadTrackInstalled = 1;
    m_bHeadTrackAllowed = 1;
}

void wemble::StopHeadTracking()
{
    m_HeadTracker.SetWeight(0.0f);
    m_bHeadTrackAllowed = 0;
}

// Cosine of the angle between the facing direction and the point on the ground plane: 1 straight
// ahead, 0 at the side, -1 behind. A point right above or below the player gives 0, which
// IsPointInFront counts as not in front.
f32 wemble::GetFacingDot(const vector3& Point)
{
    vector3 d = Point - GetPosition();
    d.y = 0.0f;
    const f32 L = d.Length();
    if (!q_IsValid(L) || L <= 0.0f)
        return 0.0f;
    const f32 Yaw = m_AnimPlayer.m_Yaw;
    const f32 Dot = (q_sin(Yaw) * d.x + q_cos(Yaw) * d.z) / L;
    return q_IsValid(Dot) ? Dot : 0.0f;
}

qbool wemble::IsPointInFront(const vector3& Point) { return GetFacingDot(Point) > 0.0f ? TRUE : FALSE; }

qbool wemble::FindHeadTarget()
{
    if (m_TargetIndex >= 0 && m_TargetIndex < m_NumTargets)
    {
        m_vHeadTarget = m_TargetPositions[m_TargetIndex];
        m_HeadTargetGuid = m_TargetGuids[m_TargetIndex];
        return TRUE;
    }
    const guid Candidates[7] = {m_NumTargets > 0 ? m_TargetGuids[0] : 0, m_SwitchGuid, m_TriggerGuid, m_ChestGuid,
                                m_SavePedestalGuid, m_PushBoxGuid, m_HoistableGuid};
    f32 Best = 999999.875f;
    guid BestGuid = 0;
    vector3 BestPos(0.0f, 0.0f, 0.0f);
    // Guid 0 marks an empty slot and is skipped, as is an object that can't be locked. Distance
    // counts height too, and a tie keeps the earlier candidate because the comparison is strict.
    for (guid g : Candidates)
    {
        object* pObj = g ? g_ObjMgr.LockObject(g) : nullptr;
        if (!pObj || !IsPointInFront(pObj->GetPosition()))
            continue;
        const f32 d = (pObj->GetPosition() - GetPosition()).Length();
        if (d < Best)
        {
            Best = d;
            BestGuid = g;
            BestPos = pObj->GetPosition();
        }
    }
    if (!BestGuid)
        return FALSE;
    m_vHeadTarget = BestPos;
    m_HeadTargetGuid = BestGuid;
    return TRUE;
}

void wemble::LookAtPoint(const vector3& Target, f32* pH, f32* pV)
{
    const bbox& Box = GetBBox();
    // The look starts at 0.575 of the box diagonal above the position: a box of 60 by 180 by 60
    // has a diagonal of about 199, which gives about 114. An NPC target is aimed at by the same
    // rule.
    const vector3 E = GetPosition() + vector3(0.0f, 0.575f * (Box.Max - Box.Min).Length(), 0.0f);
    vector3 T = Target;
    if (object* pNpc = m_HeadTargetGuid ? g_ObjMgr.LockObject(m_HeadTargetGuid) : nullptr)
        if (pNpc->GetType() == NPC_TYPE_ID)
        {
            const bbox& B = pNpc->GetBBox();
            T = pNpc->GetPosition() + vector3(0.0f, 0.575f * (B.Max - B.Min).Length(), 0.0f);
        }
    const f32 m = GetFacingDot(T);
    f32 W = m_HeadTracker.GetWeight();
    if (m > 0.0f)
    {
        // H is 1 minus the facing cosine, signed by side: a target 60 degrees off gives 0.5 or
        // -0.5. V is twice the sine of the elevation, so it reaches its limit at 30 degrees up or
        // down.
        vector3 d = T - GetPosition();
        d.y = 0.0f;
        const f32 Yaw = m_AnimPlayer.m_Yaw;
        const vector3 f(q_sin(Yaw), 0.0f, q_cos(Yaw));
        const vector3 s(-f.z, 0.0f, f.x);
        *pH = s.Dot(d) > 0.0f ? 1.0f - m : m - 1.0f;
        vector3 u = T - E;
        const f32 L = u.Length();
        *pV = L > 0.0f ? std::clamp(2.0f * u.y / L, -1.0f, 1.0f) : 0.0f;
        W = std::min(W + 4.0f * m_fDeltaTime, 1.0f);
    }
    else
    {
        *pH = *pV = 0.0f;
        W = std::max(W - 4.0f * m_fDeltaTime, 0.0f);
    }
    m_HeadTracker.SetWeight(W);
}

void wemble::Glance(f32* pH, f32* pV)
{
    if (!m_bGlancing)
    {
        // The first call only picks a point: forward, pitched by up to 90 degrees, turned by up to
        // 30 and at most 700 away. Clearing the guid keeps LookAtPoint from replacing the point
        // with an NPC's.
        const f32 Yaw = m_AnimPlayer.m_Yaw;
        vector3 Dir(q_sin(Yaw), 0.0f, q_cos(Yaw));
        const f32 Pitch = q_frand(-1.0f, 1.0f) * WHEAD_PI * 0.5f;
        // About the world x axis, then about the world y axis.
        Dir = vector3(Dir.x, Dir.y * q_cos(Pitch) - Dir.z * q_sin(Pitch), Dir.y * q_sin(Pitch) + Dir.z * q_cos(Pitch));
        const f32 Turn = q_frand(-1.0f, 1.0f) * 0.5235988f;
        Dir = vector3(Dir.x * q_cos(Turn) + Dir.z * q_sin(Turn), Dir.y, -Dir.x * q_sin(Turn) + Dir.z * q_cos(Turn));
        m_vHeadTarget = GetPosition() + Dir * (q_frand(0.0f, 1.0f) * 700.0f);
        m_HeadTargetGuid = 0;
        m_bGlancing = 1;
        return;
    }
    m_fGlanceTime -= m_fDeltaTime;
    if (m_fGlanceTime > 0.0f)
        LookAtPoint(m_vHeadTarget, pH, pV);
    else
    {
        m_fGlanceTime = 0.0f;
        m_bGlanceActive = m_bGlancing = 0;
    }
}

void wemble::UpdateGlance(f32* pH, f32* pV)
{
    if (!m_bGlancing)
    {
        // m_fGlanceTime has two uses: it first counts up to a wait of one second, then is
        // overwritten with the 1 to 2 seconds the glance lasts, which Glance counts down.
        m_fGlanceTime += m_fDeltaTime;
        if (m_fGlanceTime >= 1.0f)
        {
            m_fGlanceTime = q_frand(1.0f, 2.0f);
            Glance(pH, pV);
        }
        return;
    }
    Glance(pH, pV);
}

void wemble::StartLookAround(f32* pH)
{
    if (q_irand(0, 9) > 4)
    {
        *pH = 1.0f;
        m_LookAroundState = 1;
    }
    else
    {
        *pH = -1.0f;
        m_LookAroundState = 0;
    }
}

// A sweep runs through the states 0, 6, 2, 5, 8 or 1, 7, 3, 4, 8: to one side, a pause, across to
// the other side, back to the middle, idle. The changes test the eased m_H and not the goal in
// *pH, so the head has arrived first; the limits are 0.99 and 0.1 because easing only approaches
// its goal.
void wemble::StepLookAround(f32* pH)
{
    const f32 h = m_HeadTracker.m_H;
    switch (m_LookAroundState)
    {
    case 0:
        *pH = -1.0f;
        if (h < -0.99f)
            m_LookAroundState = 6, m_fLookAroundPause = q_frand(0.25f, 1.25f);
        break;
    case 1:
        *pH = 1.0f;
        if (h > 0.99f)
            m_LookAroundState = 7, m_fLookAroundPause = q_frand(0.25f, 1.25f);
        break;
    case 2:
        *pH = 1.0f;
        if (h > 0.99f)
            *pH = 0.0f, m_LookAroundState = 5;
        break;
    case 3:
        *pH = -1.0f;
        if (h < -0.99f)
            *pH = 0.0f, m_LookAroundState = 4;
        break;
    case 4:
        *pH = 0.0f;
        if (h > -0.1f)
            m_LookAroundState = 8;
        break;
    case 5:
        *pH = 0.0f;
        if (h < 0.1f)
            m_LookAroundState = 8;
        break;
    case 6:
    case 7:
        *pH = m_LookAroundState == 6 ? -1.0f : 1.0f;
        m_fLookAroundTime += m_fDeltaTime;
        if (m_fLookAroundTime >= m_fLookAroundPause)
        {
            m_LookAroundState = m_LookAroundState == 6 ? 2 : 3;
            m_fLookAroundTime = 0.0f;
        }
        break;
    default:
        break;
    }
}

void wemble::PollSkillCheat()
{
    if (s_WheadSkillsOn && s_WheadInvulnOn)
        return;
    wembleInventory& Inv = g_WembleInventory;
    const qbool bNoStick = Inv.GetItemCount(116) == 0.0f;
    if (!s_WheadSkillsOn)
    {
        if (!bNoStick || !m_Input.SneakHeld)
            return;
        const s32 Press = whead_Press(m_Input);
        if (Press == -1)
            return;
        // A wrong button drops the stage to 0 and is not counted as a new first press, so a third
        // jump in a row loses everything. The index stays below 8 because stage 8 sets
        // s_WheadSkillsOn, which closes this branch.
        s_WheadStage = Press == WHEAD_SEQUENCE[s_WheadStage] ? s_WheadStage + 1 : 0;
        if (s_WheadStage >= 8)
            s_WheadSkillsOn = 1;
        return;
    }
    if (bNoStick)
        for (s32 i = 29; i <= 46; i++)
            Inv.SetItemCount(i, 1.0f);
    // The counter rises only while both buttons are held and is not reset on release, so the three
    // steps need not be consecutive.
    if (m_Input.SneakHeld && m_Input.UseHeld && ++s_WheadInvulnSteps >= 3)
    {
        s_WheadInvulnOn = 1;
        g_WembleDebugInvulnerable = TRUE;
    }
}

void wemble::UpdateHeadTracking()
{
    if (!m_bHeadTrackInstalled)
        InitHeadTracking();
    const f32 r = 7.0f * m_fDeltaTime;
    f32 hT = 0.0f, vT = 0.0f;
    // FindHeadTarget has to run first because it fills the m_vHeadTarget tested next. A target in
    // front cancels a glance in progress.
    if (FindHeadTarget() && IsPointInFront(m_vHeadTarget))
    {
        m_fGlanceTime = 0.0f;
        m_bGlanceActive = m_bGlancing = 0;
        LookAtPoint(m_vHeadTarget, &hT, &vT);
    }
    else if (m_bGlanceActive)
        UpdateGlance(&hT, &vT);
    else if (m_LookAroundState == 8)
    {
        // One draw per idle step: 0 begins a glance, 999 a sweep, and other values leave both
        // goals at 0, so the head eases back to the middle.
        const s32 Draw = q_irand(0, 999);
        if (Draw == 0)
        {
            m_bGlanceActive = 1;
            UpdateGlance(&hT, &vT);
        }
        else if (Draw == 999)
            StartLookAround(&hT);
    }
    else
        StepLookAround(&hT);
    PollSkillCheat();
    if (hT > 0.0f && hT < 0.0001f)
        hT = 0.0f;
    if (vT > 0.0f && vT < 0.0001f)
        vT = 0.0f;
    // Each step covers the share r of the remaining way: at 30 steps a second r is about 0.23, so
    // a goal of 1 gives 0.23, then 0.41. The clamp holds the range when a long step pushes r above
    // 1.
    m_HeadTracker.m_H = std::clamp(m_HeadTracker.m_H + (hT - m_HeadTracker.m_H) * r, -1.0f, 1.0f);
    m_HeadTracker.m_V = std::clamp(m_HeadTracker.m_V + (vT - m_HeadTracker.m_V) * r, -1.0f, 1.0f);
}
