// internal (object type 14 "Internal"): a piece of level geometry that moves.
// It follows a path in a loop (mine carts), or sinks and rises between a top
// and a bottom position when stood on or messaged (mushroom platforms), or
// both. It keeps its own orientation quaternion and scale, draws, collides and
// lights itself, and the player rides it by its transform. Main thread only.
#pragma once

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "q_matrix.h"
#include "q_quaternion.h"

class RigidRI;
constexpr u32 INTERNAL_ATTR = 0x20068A;
constexpr u32 INTERNAL_ATTR_PLATFORM = 0x200000;
constexpr f32 INTERNAL_SHAKE = 5.0f;        // cm of the waiting sinker's shake on x and z
constexpr s32 INTERNAL_MAX_TRANSITIONS = 32; // state changes per run of the sink machine
constexpr s32 INTERNAL_SPARK_ZONES = 6;

enum internal_sink_state : s32
{
    INTERNAL_SINK_NONE = 0,
    INTERNAL_SINK_DOWN = 1,
    INTERNAL_SINK_RISE_WAIT = 2,
    INTERNAL_SINK_RISING = 3,
    INTERNAL_SINK_UP = 4,
    INTERNAL_SINK_SINK_WAIT = 5,
    INTERNAL_SINK_SINKING = 6,
};

// What the internals ask of their neighbours; null members take the defaults
// (no mine-cart ride; the player object; sounds through the audio manager when it runs; effects
// through the effect object).
struct internal_hooks
{
    qbool (*PlayerRidesMineCart)() = nullptr;
    qbool (*GetPlayerBox)(bbox* pOut) = nullptr; // default: the player object's world box
    void (*PlaySound)(const char* pName, const vector3& Position) = nullptr;
    void (*FireEffect)(const char* pName, const vector3& Position, const radian3& Orientation) = nullptr;
};
void internal_SetHooks(const internal_hooks* pHooks); // null restores the defaults
const internal_hooks& internal_GetHooks();

// The key ranges along the mine-cart track that throw sparks: [Lo, Hi).
struct internal_spark_zone
{
    s32 Lo, Hi;
};
const internal_spark_zone* internal_GetSparkZones(); // INTERNAL_SPARK_ZONES entries
// The shared message batch: counter (1 at start) and "a batch is open" flag.
s32 internal_GetMessageBatch();
void internal_ResetMessageBatch(); // tests and level start: counter 1, flag clear
// The rotation of pitch, yaw and roll (roll first, then pitch, then yaw) as a quaternion.
quaternion internal_QuatFromAngles(const radian3& Angles);

class internal : public special_surfaces
{
public:
    internal();
    ~internal() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void GetL2W(matrix4* pOut) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void RenderDebug() override;
    void Render() override;
    void RenderExtraPass() override;
    void CheckCollision() override;
    void GatherTriangles() override;
    void OnToggle() override;
    s32 OnMessage(obj_message* pMessage) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void SetGeometryName(const char* pName) override;

    // Operations added by the internal.
    virtual void SetOrientation(const quaternion& Q);
    virtual void MoveTo(const vector3& Position);

    void Setup(const vector3& Position, const quaternion& Orientation, const vector3& Scale, const bbox& WorldBox,
               f32 PathOffset, f32 Rate, const vector3& TopPos, const vector3& SinkVector, qbool bSinks,
               f32 TransSpeed, f32 TransDelay, qbool bStartsAtTop);
    // Bounds from the geometry (or a 100 cm cube) placed by GetL2W; spatial links and triangle cache follow.
    void UpdateBounds();
    // The player stands on this object (boxes overlap on x/z, feet between its bottom and its top + 20).
    qbool IsPlayerOn();
    void RunSinkMachine();
    void RequestState(s32 State) { m_RequestedState = State; }
    // The saved state: 4 when up or going up, 1 when down or going down, 0 for none.
    s32 GetCurrState() const;
    // The placement the renderer uses this frame (shaken while a sinker waits).
    void GetRenderMatrix(matrix4* pOut);

    const vector3& GetMoveDelta() const { return m_MoveDelta; }
    guid GetPathGuid() const { return m_Path; }
    void SetPathGuid(guid g) { m_Path = g; }
    const quaternion& GetOrientationQuat() const { return m_Quat; }
    const vector3& GetScale() const { return m_Scale; }
    f32 GetPhase() const { return m_Phase; }
    f32 GetPathOffset() const { return m_PathOffset; }
    f32 GetRate() const { return m_Rate; }
    qbool Sinks() const { return m_bSinks ? TRUE : FALSE; }
    const vector3& GetTopPos() const { return m_TopPos; }
    const vector3& GetSinkVector() const { return m_SinkVector; }
    const vector3& GetSinkOffset() const { return m_SinkOffset; }
    f32 GetTransSpeed() const { return m_TransSpeed; }
    f32 GetTransDelay() const { return m_TransDelay; }
    qbool StartsAtTop() const { return m_bStartsAtTop ? TRUE : FALSE; }
    qbool IsMoving() const { return m_bIsMoving ? TRUE : FALSE; }
    void SetMoving(qbool b) { m_bIsMoving = b ? 1 : 0; }
    qbool IsMineCart() const { return m_bMineCart ? TRUE : FALSE; }
    s32 GetSinkState() const { return m_SinkState; }
    s32 GetRequestedState() const { return m_RequestedState; }
    f32 GetTimeInState() const { return m_TimeInState; }
    s32 GetLastBatch() const { return m_LastBatch; }
    s32 GetNextRelight() const { return m_NextRelight; }
    RigidRI* GetRenderInstance() const { return m_pRI; }

protected:
    void EnterState(s32 State);
    void UpdateState();
    void AdvanceMineCart(f32 t);
    void RefreshLighting(qbool bForce);

    quaternion m_Quat;
    vector3 m_Scale;
    RigidRI* m_pRI;
    guid m_Path;
    f32 m_Phase;
    f32 m_PathOffset;
    f32 m_Rate;
    s32 m_bSinks;
    vector3 m_TopPos;
    vector3 m_SinkVector;
    vector3 m_SinkOffset;
    f32 m_TransSpeed;
    f32 m_TransDelay;
    vector3 m_MoveDelta;
    s32 m_bStartsAtTop;
    s32 m_bIsMoving;
    s32 m_bMovedOnce;
    vector3 m_SinkDir;
    s32 m_bMineCart;
    voice_id m_MovementVoice;
    s32 m_NextRelight;
    s32 m_LastBatch;
    s32 m_SinkState;
    s32 m_RequestedState;
    f32 m_TimeInState;
    f32 m_StepTime;
    s32 m_bMoveTopBottomWith;
    matrix4 m_RenderMatrix; // the one matrix when no per-frame scratch memory is available
};
