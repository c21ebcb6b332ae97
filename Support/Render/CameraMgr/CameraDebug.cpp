// Debug drawing of the camera objects: the camera with its goal, look-at
// point and field of view; an influence with its links; a path with its keys.
// Only this drawing goes through their custom render instances.
#include "Support/Render/CameraMgr/CameraObjects.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"

void camera::Render() { m_RenderInst.Render(this); }
void camera::RenderDebug() { m_RenderInst.RenderDebug(this); }
void camera::RenderEditorShape() { RenderCustom(); }

void camera::RenderCustom()
{
    qcontext Scope("camera::RenderCustom");
    const camera_tuning& T = g_CameraMgr.GetTuning();
    // Yellow; the green channel drops to 128 when stuck or obstructed and to 0 when both.
    const u8 Green = (m_bStuck && m_bObstructed) ? 0 : (m_bStuck || m_bObstructed) ? 128 : 255;
    const qcolor Body(255, Green, 0, 255);
    const qcolor Goal(0, 255, 0, 255);
    const vector3 P = GetPosition();
    draw_Sphere(P, T.CameraSize, Body);
    draw_Line(P, m_Desired, Goal);
    draw_Sphere(m_Desired, m_Settle, Goal);
    draw_Line(m_Desired, m_LookAt, Goal);
    draw_Sphere(m_LookAt, 20.0f, Goal);
    const f32 Distance = (m_LookAt - m_Desired).Length();
    draw_Label((m_Desired + m_LookAt) * 0.5f, Goal, "%f", static_cast<double>(Distance));

    // The horizontal field of view about the view direction, and the forward line.
    const radian3& R = GetRotation();
    const f32 Half = T.ViewXFOV * 0.5f;
    for (f32 Side : {-Half, Half})
    {
        vector3 Edge;
        Edge.SetFromPitchYaw(R.Pitch, R.Yaw + Side);
        draw_Line(P, P + Edge * Distance, Goal);
    }
    vector3 Forward;
    Forward.SetFromPitchYaw(R.Pitch, R.Yaw);
    draw_Line(P, P + Forward * (Distance - m_Settle), qcolor(255, 0, 0, 255));
}

void camera_influence::Render() { m_RenderInst.Render(this); }
void camera_influence::RenderDebug() { m_RenderInst.RenderDebug(this); }
void camera_influence::RenderEditorShape() { RenderCustom(); }

void camera_influence::RenderCustom()
{
    qcontext Scope("camera_influence::RenderCustom");
    const qcolor Blue(0, 0, 255, 255);
    const vector3 P = GetPosition();
    draw_Sphere(P, 10.0f, Blue);
    if (volume* pVolume = GetTargetVolume())
        draw_Line(P, pVolume->GetPosition(), Blue);
    if (camera_path* pPath = GetCameraPath())
        draw_Line(P, pPath->GetPosition(), Blue);
}

void camera_path::Render() { m_RenderInst.Render(this); }
void camera_path::RenderDebug() { m_RenderInst.RenderDebug(this); }
void camera_path::RenderEditorShape() { RenderCustom(); }

void camera_path::RenderCustom()
{
    qcontext Scope("camera_path::RenderCustom");
    const qcolor White(255, 255, 255, 255);
    if (m_KeyCount <= 0 || !m_pKeys)
    {
        draw_Label(GetPosition(), White, "CAMERAPATH:%s\nI need path data!\n", GetName());
        return;
    }
    const qcolor PathColour(255, 160, 0, 255);
    const qcolor Facing(0, 200, 255, 255);
    vector3 First, Previous;
    for (s32 i = 0; i < m_KeyCount; i++)
    {
        const vector3 P = KeyToWorld(GetKeyPosition(i, FALSE));
        if (i == 0)
            First = P;
        else
            draw_Line(Previous, P, PathColour);
        // The key's facing: +Z turned by its rotation and the path's orientation.
        matrix4 M;
        M.Setup(GetRotation());
        matrix4 K;
        K.Identity();
        K.SetRotation(GetKeyRotation(i));
        const vector3 Dir = (M * K).RotateVector(vector3(0, 0, 1));
        draw_Line(P, P + Dir * 50.0f, Facing);
        draw_Marker(P, PathColour);
        Previous = P;
    }
    if (m_bLoops && m_KeyCount > 1)
        draw_Line(Previous, First, PathColour);
}
