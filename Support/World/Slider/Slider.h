// slider (type 39 "Slider"): placed geometry (a gate, a bridge section) that
// rests in one of two poses and, when a switch toggles it, travels to the
// other pose, interpolating position, yaw and pitch at a set rate. Main
// thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
constexpr u32 SLIDER_ATTR = 0x1202;

class slider : public rigid_instance
{
public:
    slider();
    ~slider() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void OnToggle() override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void GetL2W(matrix4* pOut) override;
    void GetL2W(matrix4* pOut, s32 Bone) override;

    // Starts a run to the other pose when at rest; the current pose.
    s32 Toggle();
    // The pose matrix: the moving values during a run, else the pose's.
    void GetPoseMatrix(matrix4* pOut) const;
    qbool IsMoving() const { return m_CurrentPose != m_TargetPose ? TRUE : FALSE; }

    // Fields, for tests and tools.
    s32 GetCurrentPose() const { return m_CurrentPose; }
    s32 GetTargetPose() const { return m_TargetPose; }
    f32 GetProgress() const { return m_Progress; }
    f32 GetMovingYaw() const { return m_MovingYaw; }
    f32 GetMovingPitch() const { return m_MovingPitch; }
    const vector3& GetMovingPosition() const { return m_MovingPosition; }
    const vector3& GetPosition0() const { return m_Position0; }
    const vector3& GetPosition1() const { return m_Position1; }
    f32 GetRate() const { return m_Rate; }

private:
    vector3 m_Position0;
    f32 m_Yaw0;
    f32 m_Pitch0;
    vector3 m_Position1;
    f32 m_Yaw1;
    f32 m_Pitch1;
    s32 m_bYawIncreasing;
    s32 m_bPitchIncreasing;
    f32 m_Rate;
    s32 m_CurrentPose;
    s32 m_TargetPose;
    f32 m_Progress;
    vector3 m_MovingPosition;
    f32 m_MovingYaw;
    f32 m_MovingPitch;
};
