// The camera object types: the camera (59) that moves smoothly toward the
// manager's goal and fades what blocks its view, the camera modifier (61, a
// volume carrying a tuning block), the camera influence (60) and the
// key-framed camera path (32). Made by the object manager; main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/KeyTable.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_matrix.h"

#include <vector>
constexpr s32 CAMERA_KEY_BYTES = 14;
constexpr s32 CAMERA_PATH_MAX_KEYS = 65535;
constexpr u8 CAMERA_BLOCKING_MARK = OBJECT_FLAG_A_CAMERA_FADED;

class camera : public object
{
public:
    camera();
    ~camera() override;
    void OnAdvanceLogic(f32 dt) override;
    void Render() override;
    void RenderDebug() override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    void SetMoveParams(f32 Size, f32 Speed, f32 Accel, f32 Settle, f32 ClipSpeed, f32 FOVSpeed);
    void SetDesired(const vector3& Position, const vector3& LookAt, f32 Roll, f32 FOV, f32 ZNear, f32 ZFar);
    void Snap(const vector3& Position, const vector3& LookAt, f32 Roll, f32 FOV, f32 ZNear, f32 ZFar);
    void GetView(view& View);

    void UpdateFades(f32 dt);
    void MoveTowardsDesired(f32 dt);
    void CollectBlockingObjectList(f32 dt);
    void FaceLookAt(const vector3& From);
    // Goal as far as the eye can follow it: a goal beyond a wall is cut where
    // a sphere of the eye's size swept from the look-at point toward it first
    // touches, as MoveTowardsDesired cuts the eye's own step.
    vector3 ReachableGoal(const vector3& Goal);
    // The eye's last step was cut short of where it was heading (a wall, or a
    // way round the player) and it has all but stopped there: it can come no
    // nearer its goal as things stand.
    qbool HasStoppedShort() const { return m_bHeldShort && m_MovedSpeed * m_MovedSpeed < 0.01f; }

    std::vector<guid> m_Blocking; // objects faded because they block the view
    custom_ri m_RenderInst;       // debug drawing only
    qbool m_bStuck = FALSE, m_bObstructed = FALSE, m_bCollided = FALSE;
    vector3 m_Velocity = vector3(0, 0, 0);
    qbool m_bHeldShort = FALSE; // the last step ended short of its unhindered end
    f32 m_MovedSpeed = 0.0f;    // how fast the eye really moved over the last step, units a second
    f32 m_FOV = 0.0f, m_ZFar = 0.0f, m_ZNear = 0.0f;
    f32 m_Size = 1.0f;
    vector3 m_Desired = vector3(0, 0, 0), m_LookAt = vector3(0, 0, 0);
    f32 m_Roll = 0.0f;
    f32 m_TargetFOV = 0.0f, m_TargetZNear = 0.0f, m_TargetZFar = 0.0f;
    f32 m_Speed = 0.0f, m_Accel = 0.0f, m_Settle = 0.0f, m_ClipSpeed = 0.0f, m_FOVSpeed = 0.0f;
};

class camera_modifier : public volume
{
public:
    camera_modifier();
    ~camera_modifier() override;
    void OnInit() override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;

    camera_tuning m_Tuning;
};

class camera_path;

class camera_influence : public object
{
public:
    camera_influence();
    void OnInit() override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void Render() override;
    void RenderDebug() override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    // Whether the influence takes the object now; dt advances the delay timer.
    qbool Test(guid Guid, f32 dt);
    vector3 GetCameraPosition(guid Guid);
    volume* GetTargetVolume();
    camera_path* GetCameraPath();

    qbool m_bSnap = FALSE, m_bTeleportOnly = FALSE, m_bOneShot = FALSE;
    guid m_Path = 0;
    f32 m_MinDistance = 0.0f, m_MaxDistance = 1000000.0f;
    guid m_Volume = 0;
    f32 m_Delay = 1.0f;
    f32 m_DelayTime = -1.0f; // logic seconds in the volume; < 0 while the timer is stopped
    guid m_LookAt = 0;
    qbool m_bLastResult = FALSE;
    // Set by a level script: the influence takes the camera whatever its
    // volume and wherever the player stands (not saved: the script sets it again).
    qbool m_bForcedActive = FALSE;
    custom_ri m_RenderInst; // debug drawing only
};

// One 14-byte key: quantised position and orientation quaternion (w last).
using camera_key = track_key;

class camera_path : public object
{
public:
    camera_path();
    ~camera_path() override;
    void OnInit() override;
    void OnAdvanceLogic(f32 dt) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnRotate(const radian3* pRotation) override;
    void Render() override;
    void RenderDebug() override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    matrix4 EvaluateMatrix(f32 t);
    vector3 EvaluatePosition(f32 t) { return EvaluateMatrix(t).GetTranslation(); }
    vector3 GetLookatPoint();
    f32 GetPlaySpeed() const { return m_PlaySpeed; }

    void Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box);
    void ClearKeys();
    // Frees the keys and allocates Count zeroed ones; FALSE for a count outside 0..65535.
    qbool AllocKeys(s32 Count);
    vector3 GetKeyPosition(s32 Key, qbool bRaw);
    quaternion GetKeyRotation(s32 Key);
    vector3 KeyToWorld(const vector3& Point);
    void RebuildTransform();
    void SetRotOffset(const radian3& Angles);

    s32 m_KeyCount = 0;
    qbool m_bLoops = TRUE;
    camera_key* m_pKeys = nullptr;
    vector3 m_Scale = vector3(1, 1, 1);
    f32 m_PlaySpeed = 1.0f;
    qbool m_bInterpolate = TRUE;
    vector3 m_Range = vector3(0, 0, 0), m_Min = vector3(0, 0, 0);
    char m_SourceFile[128] = {};
    s32 m_LookatType = 18;
    qbool m_bTest = FALSE;
    vector3 m_PosOffset = vector3(0, 0, 0);
    radian3 m_RotOffset = radian3(0, 0, 0);
    guid m_Lookat = 0;
    vector3 m_LookatOffset = vector3(0, 0, 0);
    qbool m_bLookSpring = FALSE, m_bFromCentre = FALSE;
    matrix4 m_Transform;
    custom_ri m_RenderInst; // debug drawing only
};
