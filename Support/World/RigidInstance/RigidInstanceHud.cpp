// The HUD's marker pool objects as rigid instances.
#include "Support/World/RigidInstance/RigidInstanceHud.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"

namespace
{
// A pool object: a rigid instance (type 5) still in the object manager; null otherwise.
rigid_instance* rigidhud_Get(guid Obj)
{
    object* p = Obj ? g_ObjMgr.LockObjectEvenIfDeactivated(Obj) : nullptr;
    return (p && p->GetType() == RIGID_INSTANCE_TYPE) ? static_cast<rigid_instance*>(p) : nullptr;
}

rigid_marker_host s_RigidMarkerHost;
} // namespace

rigid_marker_host* rigid_GetMarkerHost() { return &s_RigidMarkerHost; }

// Made once per level, hidden, far above the world and colliding with nothing.
// (The object flag 0x02 the HUD would set means "destroy after the next logic
// call" in this object manager, so it is left clear.)
guid rigid_marker_host::CreatePoolObject()
{
    const guid G = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    rigid_instance* p = rigidhud_Get(G);
    if (!p)
        return 0;
    p->Move(vector3(0, 1600, 0), TRUE);
    p->SetRotation(radian3(0, 0, 0));
    p->SetScale(3.0f);
    p->SetHidden(TRUE);
    p->SetDoesNotCollide(TRUE, -1);
    return G;
}

qbool rigid_marker_host::Exists(guid Obj) { return rigidhud_Get(Obj) ? TRUE : FALSE; }

void rigid_marker_host::Destroy(guid Obj)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->SetDestroyed(TRUE, FALSE);
}

void rigid_marker_host::SetHidden(guid Obj, qbool bHidden)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->SetHidden(bHidden);
}

void rigid_marker_host::ShowAllSubMeshes(guid Obj)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->SetSubMeshMask(~u64(0));
}

void rigid_marker_host::ShowSubMesh(guid Obj, s32 SubMesh, qbool bShow)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->ShowSubMesh(SubMesh, bShow ? FALSE : TRUE);
}

void rigid_marker_host::ReleaseAnimPlayer(guid Obj)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->ReleaseAnimPlayer();
}

void rigid_marker_host::SetGeometry(guid Obj, const rhandle& Geometry)
{
    rigid_instance* p = rigidhud_Get(Obj);
    if (!p)
        return;
    // The instance takes its own reference through a copy of the handle.
    rhandle Copy;
    if (const char* pName = g_RscMgr.GetRHandleName(&Geometry))
        g_RscMgr.SetRHandle(&Copy, pName);
    p->SetGeometryResource(Copy);
}

void rigid_marker_host::PlayAnim(guid Obj, const char* pAnim, qbool bLoop, f32 Speed)
{
    rigid_instance* p = rigidhud_Get(Obj);
    if (!p || !pAnim)
        return;
    p->SetAnimationResource(pAnim);
    p->SetCurrAnim(0);
    p->SetLooping(bLoop);
    p->SetAnimSpeed(Speed);
    p->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
}

// Without animation data there is nothing to wait for.
qbool rigid_marker_host::IsAnimDone(guid Obj)
{
    rigid_instance* p = rigidhud_Get(Obj);
    if (!p || !p->AnimDataAvailable())
        return TRUE;
    return p->IsAnimDone();
}

void rigid_marker_host::SetScale(guid Obj, f32 Scale)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->SetScale(Scale);
}

void rigid_marker_host::Move(guid Obj, const vector3& Position)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->Move(Position, FALSE);
}

void rigid_marker_host::SetRotation(guid Obj, const radian3& Rotation)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->SetRotation(Rotation);
}

void rigid_marker_host::SetAmbient(guid Obj, const qcolor& Color)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
    {
        p->SetMinLightColor(Color);
        p->InvalidateLighting(TRUE);
    }
}

void rigid_marker_host::SetDoesNotCollide(guid Obj)
{
    if (rigid_instance* p = rigidhud_Get(Obj))
        p->SetDoesNotCollide(TRUE, -1);
}
