// The camera report of automated runs: per level frame, the eye's distance
// from the player's box, whether his head is in the picture and whether the
// eye stands over his head, measured on the view the frame was drawn with;
// over the run, the largest step the eye took beyond his own.
#include "Apps/Tolvane/AutoRun/CameraReport.h"

#include <cstdio>
#include <utility>

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "q_math.h"

namespace
{
constexpr s32 CAMREPORT_HEAD_POINTS = 8;

struct camreport_state
{
    FILE* pFile = nullptr;
    s32 Frames = 0;       // frames measured (first-person look left out)
    s32 Inside = 0;       // frames with the eye in the body
    s32 TooNear = 0;      // frames with the eye near enough to fade him (see-through, filling the picture)
    s32 HeadOut = 0;      // frames with the head out of the picture
    s32 NpcBetween = 0;   // frames with a character between the eye and the player
    s32 OverHead = 0;     // chase and locked-on frames with the eye over his head
    s32 FirstInside = -1, FirstTooNear = -1, FirstHeadOut = -1, FirstOverHead = -1;
    f32 LeastGap = 1e9f;
    s32 LeastGapFrame = -1;
    // The largest step of the chase camera's eye from one frame to the next
    // beyond his own, and the last frame's eye, feet and mode.
    f32 OwnStep = 0.0f;
    s32 OwnStepFrame = -1;
    bool bHaveLast = false;
    vector3 LastEye, LastFeet;
    s32 LastMode = CAMERA_MODE_NONE;
};
camreport_state s_CamReport;

// Distance from P to the box (0 inside it).
f32 camreport_BoxGap(const bbox& B, const vector3& P)
{
    f32 Sum = 0.0f;
    for (s32 a = 0; a < 3; a++)
    {
        const f32 d = P[a] < B.Min[a] ? B.Min[a] - P[a] : (P[a] > B.Max[a] ? P[a] - B.Max[a] : 0.0f);
        Sum += d * d;
    }
    return q_sqrt(Sum);
}

// Whether the segment from A to B passes through the box (slab test).
bool camreport_SegmentHitsBox(const vector3& A, const vector3& B, const bbox& Box)
{
    f32 t0 = 0.0f, t1 = 1.0f;
    for (s32 a = 0; a < 3; a++)
    {
        const f32 d = B[a] - A[a];
        if (q_abs(d) < 1e-6f)
        {
            if (A[a] < Box.Min[a] || A[a] > Box.Max[a])
                return false;
            continue;
        }
        f32 u0 = (Box.Min[a] - A[a]) / d, u1 = (Box.Max[a] - A[a]) / d;
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = u0 > t0 ? u0 : t0;
        t1 = u1 < t1 ? u1 : t1;
        if (t0 > t1)
            return false;
    }
    return true;
}

// Whether a non-player character in play stands between the eye and the player's middle.
bool camreport_NpcBetween(const vector3& Eye, const vector3& Target)
{
    bool bBetween = false;
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1 && !bBetween; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (p && p->GetType() == NPC_TYPE_ID && !(static_cast<NPCObject*>(p)->GetControlFlags() & NPC_CF_REMOVED))
            bBetween = camreport_SegmentHitsBox(Eye, Target, p->GetBBox());
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return bBetween;
}

// The head bone and the bones it carries; none without an animation group.
s32 camreport_HeadPoints(wemble& W, vector3* pOut, s32 Max)
{
    anim_group* pGroup = W.m_AnimPlayer.GetAnimGroup();
    if (!pGroup)
        return 0;
    const s32 Head = pGroup->GetBoneIndex("head");
    if (Head < 0)
        return 0;
    s32 n = 0;
    pOut[n++] = W.m_AnimPlayer.GetBonePos(Head);
    for (s32 i = Head + 1; i < pGroup->m_nBones && n < Max; i++)
    {
        // Parents come before their children: walk up to see whether the head carries it.
        s32 p = pGroup->m_pBones[i].iParent;
        while (p > Head)
            p = pGroup->m_pBones[p].iParent;
        if (p == Head)
            pOut[n++] = W.m_AnimPlayer.GetBonePos(i);
    }
    return n;
}
} // namespace

camreport_frame camreport_Measure(const view& View, const object& Player, const vector3* pHead, s32 nHead)
{
    camreport_frame F;
    f32 Far = 0.0f;
    View.GetZLimits(&F.NearZ, &Far);
    F.Gap = camreport_BoxGap(Player.GetBBox(), View.GetPosition());
    F.bInside = F.Gap < F.NearZ;
    // His feet: the middle of the bottom of his box, where his position is.
    const bbox& Box = Player.GetBBox();
    const vector3 Feet((Box.Min.x + Box.Max.x) * 0.5f, Box.Min.y, (Box.Min.z + Box.Max.z) * 0.5f);
    F.bTooNear = camera_PlayerNearness(View.GetPosition(), Feet, Box) < 1.0f;
    const vector3 Up = View.GetPosition() - camera_PlayerFocus(Feet, Box);
    F.bOverHead = Up.y > 0.0f && q_sqrt(Up.x * Up.x + Up.z * Up.z) < Up.y * q_tan(CAMREPORT_OVERHEAD_ANGLE);
    s32 L = 0, T = 0, R = 0, B = 0;
    View.GetViewport(&L, &T, &R, &B);
    f32 Highest = -1e30f;
    for (s32 i = 0; i < nHead; i++)
    {
        vector3 S;
        View.PointToScreen(&S, pHead[i], VIEW_SPACE_WORLD);
        const bool bShown = S.z > F.NearZ && S.x >= (f32)L && S.x <= (f32)R && S.y >= (f32)T && S.y <= (f32)B;
        F.bHeadShown = F.bHeadShown && bShown;
        if (pHead[i].y > Highest)
        {
            Highest = pHead[i].y;
            F.HeadX = S.x;
            F.HeadY = S.y;
        }
    }
    return F;
}

bool camreport_Open(const char* pPath)
{
    if (s_CamReport.pFile)
        fclose(s_CamReport.pFile);
    s_CamReport.pFile = fopen(pPath, "w");
    if (!s_CamReport.pFile)
        return false;
    fprintf(s_CamReport.pFile, "# frame mode state eye_x eye_y eye_z gap head_x head_y inside head_shown player_x player_y player_z "
                                     "yaw desired_x desired_y desired_z lookat_x lookat_y lookat_z npc_between too_near over_head\n");
    return true;
}

void camreport_OnLevelFrame(s32 Frame)
{
    wemble* pW = g_pWemble;
    if (!pW || g_CameraMgr.GetMode() == CAMERA_MODE_NONE)
        return;
    vector3 Head[CAMREPORT_HEAD_POINTS];
    const s32 nHead = camreport_HeadPoints(*pW, Head, CAMREPORT_HEAD_POINTS);
    const view& View = g_CameraMgr.m_View;
    const camreport_frame F = camreport_Measure(View, *pW, Head, nHead);
    const s32 Mode = g_CameraMgr.GetMode();
    const bool bNpc = camreport_NpcBetween(View.GetPosition(), pW->GetBBox().GetCenter());
    if (s_CamReport.pFile)
    {
        const vector3& E = View.GetPosition();
        const vector3& P = pW->GetPosition();
        const vector3& D = g_CameraMgr.m_Desired;
        const vector3& A = g_CameraMgr.m_LookAt;
        fprintf(s_CamReport.pFile,
                "%d %d %s %.1f %.1f %.1f %.1f %.0f %.0f %d %d %.1f %.1f %.1f %.3f %.1f %.1f %.1f %.1f %.1f %.1f %d %d %d\n",
                Frame, Mode, wemble::GetStateName(pW->m_CurrentState), E.x, E.y, E.z, F.Gap, F.HeadX, F.HeadY,
                F.bInside ? 1 : 0, F.bHeadShown ? 1 : 0, P.x, P.y, P.z, pW->GetRotation().Yaw, D.x, D.y, D.z, A.x,
                A.y, A.z, bNpc ? 1 : 0, F.bTooNear ? 1 : 0, F.bOverHead ? 1 : 0);
        fflush(s_CamReport.pFile);
    }
    camreport_state& S = s_CamReport;
    // The chase camera's own step, beyond his (all of it while he stands),
    // over every frame the chase camera showed after a frame of its own: its
    // turns with him, its easing after a mode change or a change of steering
    // and a shake count as well as a lift or a jolt.
    const vector3& Eye = View.GetPosition();
    const f32 Own = ((Eye - S.LastEye) - (pW->GetPosition() - S.LastFeet)).Length();
    if (S.bHaveLast && Mode == CAMERA_MODE_CHASE && S.LastMode == CAMERA_MODE_CHASE && Own > S.OwnStep)
    {
        S.OwnStep = Own;
        S.OwnStepFrame = Frame;
    }
    S.bHaveLast = true;
    S.LastEye = Eye;
    S.LastFeet = pW->GetPosition();
    S.LastMode = Mode;
    // The first-person look puts the eye in the head on purpose; a cinema's
    // shots frame what they show, not the player.
    if (Mode == CAMERA_MODE_FIRST_PERSON || Mode == CAMERA_MODE_PATH_SHOT || Mode == CAMERA_MODE_EXPLICIT_SHOT)
        return;
    S.Frames++;
    if (F.bInside && S.Inside++ == 0)
        S.FirstInside = Frame;
    if (F.bTooNear && S.TooNear++ == 0)
        S.FirstTooNear = Frame;
    if (!F.bHeadShown && S.HeadOut++ == 0)
        S.FirstHeadOut = Frame;
    if (bNpc)
        S.NpcBetween++;
    // The death camera looks down on him from over his head by design.
    if (F.bOverHead && (Mode == CAMERA_MODE_CHASE || Mode == CAMERA_MODE_TARGET) && S.OverHead++ == 0)
        S.FirstOverHead = Frame;
    if (F.Gap < S.LeastGap)
    {
        S.LeastGap = F.Gap;
        S.LeastGapFrame = Frame;
    }
}

void camreport_PrintSummary()
{
    const camreport_state& S = s_CamReport;
    if (S.Frames > 0)
        printf("dumkin: camera over %d frames: eye in the body %d (first frame %d), too near (see-through) %d "
               "(first frame %d), head out of the picture %d (first frame %d), over his head %d (first frame %d), "
               "nearest %.1f at frame %d, largest step of its own %.1f at frame %d, a character between %d\n",
               S.Frames, S.Inside, S.FirstInside, S.TooNear, S.FirstTooNear, S.HeadOut, S.FirstHeadOut, S.OverHead,
               S.FirstOverHead, S.LeastGap, S.LeastGapFrame, S.OwnStep, S.OwnStepFrame, S.NpcBetween);
    if (s_CamReport.pFile)
    {
        fclose(s_CamReport.pFile);
        s_CamReport.pFile = nullptr;
    }
}
