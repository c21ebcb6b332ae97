// The HUD's 3-D markers as real rigid instances: the pool objects the HUD
// creates at level load, shown, moved, re-shaped and animated through the
// rigid instance. The application installs it (hud::SetMarkerHost).
#pragma once

#include "Support/Screens/Hud/Hud.h"

class rigid_marker_host : public hud_marker_host
{
public:
    guid CreatePoolObject() override;
    qbool Exists(guid Obj) override;
    void Destroy(guid Obj) override;
    void SetHidden(guid Obj, qbool bHidden) override;
    void ShowAllSubMeshes(guid Obj) override;
    void ShowSubMesh(guid Obj, s32 SubMesh, qbool bShow) override;
    void ReleaseAnimPlayer(guid Obj) override;
    void SetGeometry(guid Obj, const rhandle& Geometry) override;
    void PlayAnim(guid Obj, const char* pAnim, qbool bLoop, f32 Speed) override;
    qbool IsAnimDone(guid Obj) override;
    void SetScale(guid Obj, f32 Scale) override;
    void Move(guid Obj, const vector3& Position) override;
    void SetRotation(guid Obj, const radian3& Rotation) override;
    void SetAmbient(guid Obj, const qcolor& Color) override;
    void SetDoesNotCollide(guid Obj) override;
};

// The host the application hands the HUD.
rigid_marker_host* rigid_GetMarkerHost();
