// push_box (object type 37 "PushBox"): the cube the player leans on, pushes
// and flips across the level; it falls off ledges, lands with a sound and dust
// and stacks on other push boxes. Its base position is the centre of its
// bottom face; Radius is half its edge. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_matrix.h"
#include "q_quaternion.h"

struct collision_record;
constexpr u32 PUSH_BOX_ATTR_BITS = 0x401402;
constexpr f32 PUSH_BOX_GRAVITY = 4900.0f;
constexpr f32 PUSH_BOX_SLOPE_LIMIT = 0.70710677f; // cos 45 degrees
constexpr u32 PUSH_BOX_SWEEP_MASK = 0x2C00411;
constexpr u32 PUSH_BOX_GROUND_MASK = 0x400001;
constexpr f32 PUSH_BOX_PROBE_INSET = 12.0f;
// Stack walks (moving, counting, orienting the boxes above) stop at this depth,
// so a link loop in bad data cannot run away.
constexpr s32 PUSH_BOX_MAX_STACK = 32;

enum : s32
{
    PUSH_BOX_RESTING = 0,
    PUSH_BOX_PUSHED = 1,
    PUSH_BOX_FALLING = 2,
};

// The flag word.
enum : u32
{
    PUSH_BOX_DISABLED = 0x01,
    PUSH_BOX_FLIPPING = 0x02,
    PUSH_BOX_FLIP_SOUND = 0x04,
    PUSH_BOX_LAND_FX = 0x08,
    PUSH_BOX_DUST_STEP = 0x10,
    PUSH_BOX_CAN_FLIP = 0x20,
    PUSH_BOX_FLIP_FALLS = 0x40,
};

// What the box needs of the player (installed by the player's side; unset
// entries do nothing): letting go of the held box and returning to idle.
struct push_box_player_hooks
{
    void (*ReleasePlayer)(guid Box); // the player holds a box: clear it and go idle
};
void push_box_SetPlayerHooks(const push_box_player_hooks* pHooks); // null: none
const push_box_player_hooks& push_box_GetPlayerHooks();

class push_box : public rigid_instance
{
public:
    push_box();
    ~push_box() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    s32 OnMessage(obj_message* pMessage) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnRotate(const radian3* pRotation) override;
    // Moves the box and what stands on it.
    virtual void MoveTo(const vector3& NewPosition);

    // The player's operations.
    void SetBeingPushed(qbool bPushed) { SetState(bPushed ? PUSH_BOX_PUSHED : PUSH_BOX_RESTING); }
    qbool IsMoving() const { return m_State != PUSH_BOX_RESTING ? TRUE : FALSE; }
    void ReleaseFromPlayer();
    void SetState(s32 State) { m_RequestedState = State; }
    qbool IsInState(s32 State) const { return m_State == State ? TRUE : FALSE; }
    // The collision-tested push step: the allowed part of the wanted displacement (nothing moves).
    vector3 HandleMoveStepOver(const vector3& Wanted);
    // With bStored the stored count; else 1 plus the boxes above, stored.
    s32 CountStack(qbool bStored);
    void DetachFromLower();
    qbool IsSupported();
    qbool IsSupportedAt(const vector3& Base);
    // Where a box pushed over a ledge from Start along Dir comes down; logs why not.
    qbool FindDropPoint(vector3* pDrop, const vector3& Start, const vector3& Dir, qbool bWallSearch);
    void Flip();
    qbool SettleOnGround(vector3* pGround);
    qbool ProbeGround(const vector3& p, vector3* pGround, radian3* pOrient, guid* pUnder, f32 Above, f32 Depth,
                      qbool bTakePoint);
    void GetRenderOrientation(f32* pPitch, f32* pYaw, f32* pRoll);
    // Sphere sweeps of the box (and its leading corners) from From to To; the earliest hit.
    qbool SweepBox(const vector3& From, const vector3& To, collision_record* pOut);

    // Fields the player and the tests read.
    const vector3& GetStartPosition() const { return m_StartPosition; }
    f32 GetRadius() const { return m_Radius; }
    void SetRadius(f32 r) { m_Radius = r; }
    u32 GetFlags() const { return m_Flags; }
    void SetFlag(u32 Bit, qbool bOn) { m_Flags = bOn ? (m_Flags | Bit) : (m_Flags & ~Bit); }
    qbool IsDisabled() const { return (m_Flags & PUSH_BOX_DISABLED) ? TRUE : FALSE; }
    qbool IsFlipping() const { return (m_Flags & PUSH_BOX_FLIPPING) ? TRUE : FALSE; }
    s32 GetState() const { return m_State; }
    guid GetUpperBox() const { return m_UpperBox; }
    guid GetLowerBox() const { return m_LowerBox; }
    void SetUpperBox(guid G) { m_UpperBox = G; }
    void SetLowerBox(guid G) { m_LowerBox = G; }
    s32 GetPushBoxType() const { return m_PushBoxType; }
    guid GetSyncVolume() const { return m_SyncVolume; }
    const vector3& GetVelocity() const { return m_Velocity; }
    const vector3& GetLastMove() const { return m_LastMove; }
    const vector3& GetFlipTarget() const { return m_FlipTarget; }
    const vector3& GetDropPoint() const { return m_DropPoint; }
    f32 GetFlipTime() const { return m_FlipTime; }
    const matrix4& GetRenderMatrix() const { return m_RenderMatrix; }
    const quaternion& GetOrientationQuat() const { return m_Orient; }
    guid GetDustEffect() const { return m_DustEffect; }
    const f32* GetCorner(s32 i) const { return m_Corners[i]; }
    static f32 GetMaxSlope();

    // Corners of the footprint at p, inset from the edges, in the fixed order.
    void ComputeCorners(const vector3& p, f32 Inset, f32 (*pOut)[2]) const;
    void UpdateRenderMatrix();

protected:
    void SetupBox(const vector3& Position, const radian3& Orientation, const vector3& Scale);
    void UpdateState();
    void EnterState(s32 State);
    void FlipStep(f32 dt);
    void FallStep(f32 dt);
    void BeginFlipMotion();
    vector3 ComputeFlipTarget();
    void PlayLandingSound(qbool bFlip);
    void SpawnLandingDust();
    void UpdateDust(const vector3& NewPosition);
    void OrientStack(s32 Depth);
    void MoveToDepth(const vector3& NewPosition, s32 Depth);
    // The push box behind a link when it is active (and not this box), or null.
    push_box* LinkedBox(guid G);

    vector3 m_Velocity;
    vector3 m_LastMove;
    s32 m_PushBoxType;
    vector3 m_StartPosition;
    vector3 m_FlipTarget;
    vector3 m_DropPoint;
    f32 m_Corners[4][2];
    matrix4 m_RenderMatrix;
    vector3 m_FlipOrigin;
    vector3 m_FlipPivot;
    vector3 m_FlipAxis;
    f32 m_FlipAngle;
    f32 m_FlipTime;
    quaternion m_Orient;
    guid m_UpperBox;
    guid m_LowerBox;
    u32 m_Flags;
    f32 m_Radius;
    s32 m_StackCount;
    f32 m_Skin;
    guid m_SyncVolume;
    guid m_DustEffect;
    s32 m_State;
    s32 m_RequestedState;
    s32 m_PreviousState;
    f32 m_TimeInState;
    f32 m_LastStep;
};

// The orientation of roll about z, then pitch about x, then yaw about y.
quaternion push_box_OrientFromAngles(const radian3& r);
