// skybox (type 54 "Skybox"): the level's sky geometry, a rigid instance
// drawn around the camera each frame with an optional parallax and an
// animation advanced at its own speed; never collides, drawn first without
// depth test. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 SKYBOX_ATTR = 0x1200;

class skybox : public rigid_instance
{
public:
    skybox();
    ~skybox() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void Render() override;
    void CheckCollision() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box);
    // The sky's position for an eye: eye - (eye - centre) * offset scale, per axis.
    vector3 PositionForEye(const vector3& Eye) const;

    vector3 m_OffsetScale;
    f32 m_AnimSpeed;
    vector3 m_Center;

private:
    void SwitchCollisionOff();
};
