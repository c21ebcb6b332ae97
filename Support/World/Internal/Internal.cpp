// internal: registration, placement, bounds, path following, the sink machine,
// message batches, the mine cart's sparks and loop sound, collision and
// drawing. Level data and editor properties are in InternalData.cpp.
#include "Support/World/Internal/Internal.h"

#include <cmath>

#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Path/Path.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

// Steps, places, collides and draws level pieces that loop along a path, travel between a top and
// a bottom position, or do both. Setup or OnReset places the object and requests a sink state,
// then OnAdvanceLogic advances the phase, takes the placement from the path and runs the sink
// machine. Position and orientation changes go through MoveTo and SetOrientation, which end in
// UpdateBounds, so the world box, spatial links and triangle cache stay in step with the
// transform. Drawing and collision both start from GetL2W. Objects share one hook table and one
// message batch counter, through which activating one sinker makes raised ones go down.
OBJECT_DESC(s_InternalDesc, INTERNAL_TYPE, "Internal", internal, INTERNAL_ATTR, TRUE);

namespace
{
internal_hooks s_InternalHooks;
s32 s_InternalBatch = 1;       // the message batch counter
s32 s_InternalBatchOpen = 0;   // set by the first message after an internal's step
s32 s_InternalBuilt = 0;       // internals built so far: spreads the relight frames

// The ranges are half open and do not overlap, so a key position falls in at most one zone and a
// cart rolls for sparks at most once per step.
const internal_spark_zone s_InternalSparkZones[INTERNAL_SPARK_ZONES] = {
    {107, 114}, {132, 150}, {345, 385}, {485, 550}, {935, 942}, {961, 1000}};

const char* const s_InternalMineCartGeom = "Inst_Glintfall_MineCartA.rgeom";

// An installed hook replaces the audio manager completely. Without a hook, the sound is dropped
// while the manager is not initialised.
void internal_Sound(const char* pName, const vector3& P)
{
    if (s_InternalHooks.PlaySound)
        s_InternalHooks.PlaySound(pName, P);
    else if (g_AudioMgr.IsInitialised())
        g_AudioMgr.Play3D(pName, P, 1);
}

qbool internal_PlayerOnCart()
{
    return s_InternalHooks.PlayerRidesMineCart ? s_InternalHooks.PlayerRidesMineCart() : FALSE;
}

// Returns the largest change of any single coordinate of the two corners. If Min.x moves by 2 and
// Max.y by -5, the result is 5.
f32 internal_BoxMoved(const bbox& A, const bbox& B)
{
    const vector3 d0 = A.Min - B.Min, d1 = A.Max - B.Max;
    f32 m = 0.0f;
    for (s32 i = 0; i < 3; i++)
        m = std::fmax(m, std::fmax(std::fabs(d0[i]), std::fabs(d1[i])));
    return m;
}

// A unit vector along v, or zero for a zero vector.
vector3 internal_Unit(const vector3& v)
{
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? v * (1.0f / l) : vector3(0, 0, 0);
}
f32 internal_Length(const vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
} // namespace

// The table is copied, so the caller's struct need not outlive the call.
void internal_SetHooks(const internal_hooks* pHooks) { s_InternalHooks = pHooks ? *pHooks : internal_hooks(); }
Q_HOOK_TABLE(internal_hooks);
const internal_hooks& internal_GetHooks() { return s_InternalHooks; }
const internal_spark_zone* internal_GetSparkZones() { return s_InternalSparkZones; }
s32 internal_GetMessageBatch() { return s_InternalBatch; }
void internal_ResetMessageBatch()
{
    s_InternalBatch = 1;
    s_InternalBatchOpen = 0;
}

quaternion internal_QuatFromAngles(const radian3& Angles)
{
    matrix4 M;
    M.Setup(Angles);
    return M.GetQuaternion();
}

internal::internal()
    : m_Scale(1, 1, 1), m_pRI(nullptr), m_Path(0), m_Phase(0.0f), m_PathOffset(0.0f), m_Rate(1.0f), m_bSinks(0),
      m_TopPos(0, 0, 0), m_SinkVector(0, 0, 0), m_SinkOffset(0, 0, 0), m_TransSpeed(0.0f), m_TransDelay(0.0f),
      m_MoveDelta(0, 0, 0), m_bStartsAtTop(0), m_bIsMoving(1), m_bMovedOnce(0), m_SinkDir(0, 0, 0), m_bMineCart(0),
      m_MovementVoice(0), m_NextRelight(-(s_InternalBuilt % 8)), m_LastBatch(0), m_SinkState(INTERNAL_SINK_NONE),
      m_RequestedState(INTERNAL_SINK_NONE), m_TimeInState(0.0f), m_StepTime(0.0f), m_bMoveTopBottomWith(0)
{
    // The initialiser list has already used the old count, so successive objects start at 0, -1,
    // up to -7 and then 0 again. RefreshLighting adds 8 to that start, which puts their later
    // refreshes on different frames.
    s_InternalBuilt++;
    m_Quat.Identity();
    m_Alpha = 255;
    m_LightColor = qcolor(0, 0, 0, 255);
    m_MinLightColor = qcolor(0, 0, 0, 255);
    m_FlagsB |= OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY;
    m_RenderMatrix.Identity();
}

internal::~internal()
{
    ClearRenderPrimitives();
    if (m_MovementVoice && g_AudioMgr.IsInitialised())
        g_AudioMgr.Release(m_MovementVoice);
}

//------------------------------------------------------------------------------
// Placement and bounds.

void internal::OnInit()
{
    qcontext Scope("internal::OnInit");
    special_surfaces::OnInit();
    quaternion Q;
    Q.Identity();
    Setup(vector3(0, 0, 0), Q, vector3(1, 1, 1), bbox(vector3(0, 0, 0), vector3(1, 1, 1)), 0.0f, 1.0f,
          vector3(0, 0, 0), vector3(0, 0, 0), FALSE, 0.0f, 0.0f, FALSE);
}

// Resets the path, phase and moving flag as well as storing the arguments, so a caller that wants
// other values for those must set them afterwards, as OnImport does. m_Orientation is not written
// here either; only the quaternion is.
void internal::Setup(const vector3& Position, const quaternion& Orientation, const vector3& Scale,
                     const bbox& WorldBox, f32 PathOffset, f32 Rate, const vector3& TopPos, const vector3& SinkVector,
                     qbool bSinks, f32 TransSpeed, f32 TransDelay, qbool bStartsAtTop)
{
    m_Quat = Orientation;
    m_Scale = Scale;
    m_LocalBBox.Set(WorldBox.Min - Position, WorldBox.Max - Position);
    m_PathOffset = PathOffset;
    m_Rate = Rate;
    m_TopPos = TopPos;
    m_SinkVector = SinkVector;
    m_bSinks = bSinks ? 1 : 0;
    m_TransSpeed = TransSpeed;
    m_TransDelay = TransDelay;
    m_bStartsAtTop = bStartsAtTop ? 1 : 0;
    m_Path = 0;
    m_Phase = 0.0f;
    m_MoveDelta = vector3(0, 0, 0);
    m_bIsMoving = 1;
    m_bMovedOnce = 0;
    // The first move makes the bounds follow the new scale and rotation at Position. The final
    // place is chosen below from TopPos and SinkVector, even for an object that does not sink;
    // with TopPos equal to Position and a zero vector it stays where it is.
    MoveTo(Position);
    m_InitialPosition = Position;
    // With no current state and a requested one, the first run of the sink machine sees a
    // difference and enters the requested state with a fresh timer.
    m_SinkState = INTERNAL_SINK_NONE;
    m_TimeInState = 0.0f;
    if (m_bStartsAtTop)
    {
        MoveTo(m_TopPos);
        m_RequestedState = INTERNAL_SINK_UP;
    }
    else
    {
        MoveTo(m_TopPos + m_SinkVector);
        m_RequestedState = INTERNAL_SINK_DOWN;
    }
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
}

void internal::GetL2W(matrix4* pOut)
{
    // Scale first, then the rotation, then the position.
    pOut->Identity();
    pOut->SetRotation(m_Quat);
    pOut->PreScale(m_Scale);
    pOut->SetTranslation(m_Position);
}

// Keeps two forms of the same rotation: the quaternion that GetL2W uses, and the angles that the
// editor, the export and the spark directions use. Writing m_Quat alone would let them drift
// apart.
void internal::SetOrientation(const quaternion& Q)
{
    m_Quat = Q;
    matrix4 M;
    M.Identity();
    M.SetRotation(Q);
    m_Orientation = M.GetRotation();
    UpdateBounds();
}

void internal::MoveTo(const vector3& Position)
{
    m_Position = Position;
    UpdateBounds();
}

void internal::UpdateBounds()
{
    qcontext Scope("internal::UpdateBounds");
    // The old box has to be saved before it is overwritten: the spatial links are moved from it to
    // the new box, and cached triangles are dropped around both places. Without the old one, stale
    // triangles would stay where the object used to be.
    const bbox Old = m_WorldBBox;
    matrix4 M;
    GetL2W(&M);
    GetCollisionBBox(&m_WorldBBox, M); // the geometry's box, or the 100 cm cube, placed
    m_LocalBBox.Set(m_WorldBBox.Min - m_Position, m_WorldBBox.Max - m_Position);
    g_SpatialDBase.UpdateLinks(Old, m_WorldBBox, m_SpatialClass, this, &m_SpatialLink);
    // Moves of 0.001 or less on each coordinate leave the cache alone, so a resting object that is
    // placed again each step does not keep emptying it.
    if (internal_BoxMoved(Old, m_WorldBBox) > 0.001f && !surface_SkipsPolyCache(this))
    {
        g_PolyCache.InvalidateCells(Old, m_Guid);
        g_PolyCache.InvalidateCells(m_WorldBBox, m_Guid);
    }
}

void internal::SetGeometryName(const char* pName)
{
    special_surfaces::SetGeometryName(pName);
    const char* pNow = GetGeometryName();
    // The mine cart behaviour hangs on this name alone, compared without regard to case, so the
    // flag is worked out again at each geometry change.
    m_bMineCart = (pNow && q_stricmp(pNow, s_InternalMineCartGeom) == 0) ? 1 : 0;
}

qbool internal::IsPlayerOn()
{
    bbox P;
    if (s_InternalHooks.GetPlayerBox)
    {
        // When the hook reports no player the answer is no; the player object is not tried as a
        // fallback.
        if (!s_InternalHooks.GetPlayerBox(&P))
            return FALSE;
    }
    else
    {
        object* pPlayer = GetPlayer();
        if (!pPlayer)
            return FALSE;
        P = pPlayer->GetBBox();
    }
    const bbox& B = m_WorldBBox;
    const f32 Inset = 20.0f;
    // The player must reach at least 20 past the platform's edge on x and z. With a platform from
    // 0 to 100, a player box starting at 80 still counts, while one starting at 81 does not.
    if (P.Max.x - Inset < B.Min.x || P.Min.x + Inset > B.Max.x)
        return FALSE;
    if (P.Max.z - Inset < B.Min.z || P.Min.z + Inset > B.Max.z)
        return FALSE;
    return (P.Min.y >= B.Min.y && P.Min.y <= B.Max.y + 20.0f) ? TRUE : FALSE;
}

//------------------------------------------------------------------------------
// Stepping.

void internal::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("internal::OnAdvanceLogic");
    m_AttrBits |= INTERNAL_ATTR_PLATFORM;
    // Closes the message batch before any early return, so even a stopped object ends it. The next
    // message to any internal then starts a new one.
    s_InternalBatchOpen = 0;
    // A stopped object still gets one full step after Setup, which puts it on its path; after that
    // it is left alone, sink machine included. A mine cart is not stepped here while the player
    // rides it.
    if ((m_bMineCart && internal_PlayerOnCart()) || (!m_bIsMoving && m_bMovedOnce))
        return;
    m_StepTime = DeltaTime;
    m_bMovedOnce = 1;
    // The factor is 1/30, so at rate 1 a lap takes 30 units of DeltaTime, and at rate 2 it takes
    // 15.
    m_Phase += DeltaTime * m_Rate * 0.033333335f;
    if (m_Phase >= 1.0f)
        m_Phase -= 1.0f;
    // One subtraction is enough for ordinary steps. A phase still at 1 or above is reduced to its
    // fraction, and a negative or NaN phase fails the comparison and becomes 0.
    if (!(m_Phase >= 0.0f && m_Phase < 1.0f))
        m_Phase = m_Phase >= 0.0f ? std::fmod(m_Phase, 1.0f) : 0.0f; // a huge step or rate keeps the range

    if (m_Path)
    {
        // The offset shifts this object along the shared loop: offset 0.75 with phase 0.5 gives
        // 1.25, which wraps to 0.25.
        f32 t = m_PathOffset + m_Phase;
        if (t > 1.0f)
            t -= 1.0f;
        // The path is looked up by GUID at each step and its type checked before the cast. If it
        // is gone, the step ends here and the sink machine does not run either.
        object* pObj = g_ObjMgr.LockObject(m_Path);
        if (!pObj || pObj->GetType() != PATH_TYPE)
            return;
        path* pPath = static_cast<path*>(pObj);
        matrix4 M;
        pPath->Evaluate(t, M);
        SetOrientation(M.GetQuaternion());
        const vector3 T = M.GetTranslation();
        // Has to be taken before MoveTo overwrites m_Position. The sink offset added in the move
        // is the one left by the previous step, because the machine runs further down.
        m_MoveDelta = T - m_Position;
        MoveTo(T + m_SinkOffset);
        if (m_bMineCart)
            AdvanceMineCart(pPath->GetKeyPosition(t));
    }

    if (m_bSinks)
    {
        // A batch this object has not seen means a message went to some internal since its last
        // step. If this one is up, it starts to go down, unless it was itself activated in that
        // batch, since OnMessage then stored the number already.
        if (m_LastBatch != s_InternalBatch)
        {
            if (m_SinkState == INTERNAL_SINK_UP)
                m_RequestedState = INTERNAL_SINK_SINK_WAIT;
            m_LastBatch = s_InternalBatch;
        }
        RunSinkMachine();
    }
}

void internal::AdvanceMineCart(f32 KeyPos)
{
    // Truncation makes key 113.9 count as 113, inside the first zone, while 114.0 is outside it.
    // The lower clamp of -1 matches no zone.
    const s32 k = q_TruncClamp(KeyPos, -1, 0x7FFFFFF);
    static const vector3 s_Corners[4] = {vector3(61, 0, 59), vector3(-61, 0, 59), vector3(61, 0, -59),
                                         vector3(-61, 0, -59)};
    for (const internal_spark_zone& Z : s_InternalSparkZones)
    {
        if (k < Z.Lo || k >= Z.Hi || !(q_frand(0.0f, 1.0f) < 0.2f))
            continue;
        for (const vector3& C : s_Corners)
        {
            matrix4 R;
            R.Setup(m_Orientation);
            const vector3 d = R.RotateVector(C);
            // Turns the rotated corner direction into pitch and yaw, so the sparks point outwards
            // from the cart. For an unturned cart, corner (61, 0, 59) gives pitch 0 and a yaw of
            // about 46 degrees.
            const radian3 Turn(-q_atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), q_atan2(d.x, d.z), 0.0f);
            const vector3 At = m_Position + C;
            if (s_InternalHooks.FireEffect)
                s_InternalHooks.FireEffect("Sparks", At, Turn);
            else
            {
                const vector3 One(1, 1, 1);
                fx_object::FireAndForget("Sparks", &At, &Turn, &One);
            }
        }
    }
    // The loop sound follows the cart; a stopped voice is started again.
    if (s_InternalHooks.PlaySound)
    {
        if (!m_MovementVoice)
        {
            s_InternalHooks.PlaySound("MineCartMovement_Loop", m_Position);
            // With a hook there is no voice handle, so 1 merely records that the loop was started
            // and keeps it from being started again at the next step.
            m_MovementVoice = 1;
        }
    }
    else if (g_AudioMgr.IsInitialised())
    {
        if (!m_MovementVoice || !g_AudioMgr.SetPosition(m_MovementVoice, m_Position))
            m_MovementVoice = g_AudioMgr.Play3D("MineCartMovement_Loop", m_Position, 1);
    }
}

// Folds the moving and waiting states into the end they lead to, so a restored object starts at
// rest there. SetProperty takes the same values back under "CurrState".
s32 internal::GetCurrState() const
{
    switch (m_SinkState)
    {
    case INTERNAL_SINK_RISE_WAIT:
    case INTERNAL_SINK_RISING:
    case INTERNAL_SINK_UP:
        return INTERNAL_SINK_UP;
    case INTERNAL_SINK_DOWN:
    case INTERNAL_SINK_SINK_WAIT:
    case INTERNAL_SINK_SINKING:
        return INTERNAL_SINK_DOWN;
    default:
        return INTERNAL_SINK_NONE;
    }
}

void internal::RunSinkMachine()
{
    qcontext Scope("internal::RunSinkMachine");
    // One call can pass through several states, for example from the rise wait through rising in
    // the same step. The cap ends the call if states keep requesting one another.
    for (s32 n = 0; n < INTERNAL_MAX_TRANSITIONS; n++)
    {
        if (m_RequestedState != m_SinkState)
        {
            m_SinkState = m_RequestedState;
            m_TimeInState = 0.0f;
            EnterState(m_SinkState);
        }
        // Time is added before the update, so a newly entered state already has one step on its
        // timer, and each further pass adds the step again.
        m_TimeInState += m_StepTime;
        UpdateState();
        // Another run only when the entry or the update asked for a new state.
        if (m_RequestedState == m_SinkState)
            break;
    }
}

void internal::EnterState(s32 State)
{
    switch (State)
    {
    case INTERNAL_SINK_RISE_WAIT:
        // Entry asks for rising at once, so this state is left within the same run of the machine.
        m_RequestedState = INTERNAL_SINK_RISING;
        break;
    case INTERNAL_SINK_RISING:
        m_SinkDir = internal_Unit(m_SinkVector);
        m_SinkOffset = m_SinkVector;
        internal_Sound("MushroomMoveUp", m_Position);
        break;
    case INTERNAL_SINK_SINK_WAIT:
        // With nobody on it the platform goes down immediately. With the player on it no request
        // is made, and UpdateState holds it until m_TransDelay has passed.
        if (!IsPlayerOn())
        {
            m_RequestedState = INTERNAL_SINK_SINKING;
            internal_Sound("MushroomShake", m_Position);
        }
        break;
    case INTERNAL_SINK_SINKING:
        m_SinkDir = internal_Unit(m_SinkVector);
        m_SinkOffset = vector3(0, 0, 0);
        internal_Sound("MushroomMoveDown", m_Position);
        break;
    default:
        break;
    }
}

void internal::UpdateState()
{
    // On a path the machine changes only m_SinkOffset and the next path step applies it. Without a
    // path it calls MoveTo itself, measured from m_TopPos.
    const bool bPath = m_Path != 0;
    switch (m_SinkState)
    {
    case INTERNAL_SINK_DOWN:
        // A path sinker comes back up when the player steps off. Without a path it is held at the
        // bottom until a message or a request raises it.
        if (bPath)
        {
            if (!IsPlayerOn())
                m_RequestedState = INTERNAL_SINK_RISE_WAIT;
        }
        else
            MoveTo(m_TopPos + m_SinkVector);
        break;
    case INTERNAL_SINK_RISE_WAIT:
        if (m_TimeInState > m_TransDelay)
            m_RequestedState = INTERNAL_SINK_RISING;
        break;
    case INTERNAL_SINK_RISING:
        // The speed is a distance per update, not scaled by time. With sink vector (0, -50, 0) and
        // speed 20 the height goes -50, -30, -10, then 10, which is past the top and is set to 0.
        m_SinkOffset = m_SinkOffset - m_SinkDir * m_TransSpeed;
        // A zero sink vector has nowhere to rise from: it is up at once.
        if (m_SinkOffset.x > 0.0f || m_SinkOffset.y > 0.0f || m_SinkOffset.z > 0.0f ||
            internal_Length(m_SinkVector) == 0.0f)
        {
            m_SinkOffset = vector3(0, 0, 0);
            if (!bPath)
                MoveTo(m_TopPos);
            m_RequestedState = INTERNAL_SINK_UP;
        }
        else if (!bPath)
            MoveTo(m_TopPos + m_SinkOffset);
        break;
    case INTERNAL_SINK_UP:
        if (bPath && IsPlayerOn())
            m_RequestedState = INTERNAL_SINK_SINK_WAIT;
        break;
    case INTERNAL_SINK_SINK_WAIT:
        if (m_TimeInState > m_TransDelay)
            m_RequestedState = INTERNAL_SINK_SINKING;
        break;
    case INTERNAL_SINK_SINKING:
        // Mirrors the rise by comparing lengths: for a vector of length 50 and speed 20 the offset
        // grows 20, 40, 60, and the last is cut back to the exact vector. With speed 0 and a
        // non-zero vector this state does not end by itself.
        m_SinkOffset = m_SinkOffset + m_SinkDir * m_TransSpeed;
        // A zero sink vector ends sinking at once.
        if (internal_Length(m_SinkOffset) > internal_Length(m_SinkVector) || internal_Length(m_SinkVector) == 0.0f)
        {
            m_SinkOffset = m_SinkVector;
            if (!bPath)
                MoveTo(m_TopPos + m_SinkVector);
            m_RequestedState = INTERNAL_SINK_DOWN;
        }
        else if (!bPath)
            MoveTo(m_TopPos + m_SinkOffset);
        break;
    default:
        break;
    }
}

void internal::OnReset()
{
    qcontext Scope("internal::OnReset");
    if (m_bStartsAtTop)
    {
        MoveTo(m_TopPos);
        m_RequestedState = INTERNAL_SINK_UP;
    }
    else
    {
        MoveTo(m_TopPos + m_SinkVector);
        m_RequestedState = INTERNAL_SINK_DOWN;
    }
    m_MoveDelta = vector3(0, 0, 0);
    m_Phase = 0.0f;
    // With a path, its start wins over the top or bottom place set above. The phase is 0 by now,
    // so the offset alone is the path parameter.
    object* pObj = m_Path ? g_ObjMgr.LockObject(m_Path) : nullptr;
    if (pObj && pObj->GetType() == PATH_TYPE)
    {
        matrix4 M;
        static_cast<path*>(pObj)->Evaluate(m_PathOffset, M);
        SetOrientation(M.GetQuaternion());
        m_MoveDelta = M.GetTranslation() - m_Position;
        MoveTo(M.GetTranslation());
    }
}

//------------------------------------------------------------------------------
// Messages and toggling.

void internal::OnToggle() { m_bIsMoving = m_bIsMoving ? 0 : 1; }

s32 internal::OnMessage(obj_message* pMessage)
{
    // Done before the type check, so a message of any type opens a batch. Later messages share its
    // number until an internal steps, which lets several sinkers activated together stay up
    // together.
    if (!s_InternalBatchOpen)
    {
        s_InternalBatch++;
        s_InternalBatchOpen = 1;
    }
    if (!pMessage || pMessage->type != MSG_ACTIVATE)
        return 0;
    if (m_bSinks)
    {
        // A sinker reacts only when it is fully down, but its batch number is updated in any
        // state, so its own activation does not send it down.
        if (m_SinkState == INTERNAL_SINK_DOWN)
            m_RequestedState = INTERNAL_SINK_RISE_WAIT;
        m_LastBatch = s_InternalBatch;
    }
    else
        m_bIsMoving = m_bIsMoving ? 0 : 1;
    return 1;
}

//------------------------------------------------------------------------------
// Collision.

void internal::CheckCollision()
{
    matrix4 L2W, W2L;
    GetL2W(&L2W);
    W2L = L2W;
    if (!W2L.InvertAffine())
        return; // a zero scale has nothing to collide with
    // The matrices are valid only inside this call, so EndApply has to follow before they go out
    // of scope. The early return above comes before StartApply and needs no matching end.
    g_CollisionMgr.StartApply(m_Guid, &L2W, &W2L);
    special_surfaces::CheckCollision();
    g_CollisionMgr.EndApply();
}

void internal::GatherTriangles()
{
    matrix4 M;
    GetL2W(&M);
    AddCollMeshToPolyCache(m_Guid, M);
}

//------------------------------------------------------------------------------
// Drawing.

void internal::RenderDebug() { draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255)); }

void internal::RenderExtraPass()
{
    if (!IsGeometryLoaded())
    {
        RenderDebug();
        return;
    }
    matrix4 M;
    GetL2W(&M);
    DrawCollMesh(M);
    draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255));
}

void internal::GetRenderMatrix(matrix4* pOut)
{
    // The shake is added to the translation of this copy alone, so the position, bounds and
    // collision stay still while the picture trembles on x and z.
    GetL2W(pOut);
    if (m_bSinks && (m_SinkState == INTERNAL_SINK_RISE_WAIT || m_SinkState == INTERNAL_SINK_SINK_WAIT))
    {
        (*pOut)(0, 3) = (*pOut)(0, 3) + q_frand(-INTERNAL_SHAKE, INTERNAL_SHAKE);
        (*pOut)(2, 3) = (*pOut)(2, 3) + q_frand(-INTERNAL_SHAKE, INTERNAL_SHAKE);
    }
}

void internal::RefreshLighting(qbool bForce)
{
    const s32 Frame = g_RenderMgr.GetFrameNumber();
    const u8 B = GetFlagsB();
    const bool bDirty = (B & (OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY)) != 0;
    // Relights when forced, when marked dirty, when a moving object's frame has come, or when
    // m_NextRelight is still negative. A stopped object is otherwise left with the light it has.
    if (!bForce && !(Frame >= m_NextRelight && m_bIsMoving) && !bDirty && m_NextRelight >= 0)
        return;
    qcolor Colour(0u);
    const s32 n = g_LightingMgr.GetEffectiveLights(m_WorldBBox, &Colour, m_Lights, SURFACE_MAX_LIGHTS, FALSE,
                                                   m_AttrBits, FALSE, m_LightChannels);
    m_nLights = static_cast<s8>(n < 0 ? 0 : (n > SURFACE_MAX_LIGHTS ? SURFACE_MAX_LIGHTS : n));
    m_NextRelight += 8;
    if (m_NextRelight < Frame)
        m_NextRelight = Frame + 8; // a long pause (or a new level) does not replay every missed refresh
    // Halves the colour and raises it, so 0 becomes 25, 100 becomes 75 and 255 becomes 152; even a
    // piece in the dark keeps some light.
    auto Lift = [](u8 c) { const s32 v = c / 2 + 25; return static_cast<u8>(v > 255 ? 255 : v); };
    m_LightColor = qcolor(Lift(Colour.R), Lift(Colour.G), Lift(Colour.B), 255);
    ClearLightingDirty();
}

void internal::Render()
{
    qcontext Scope("internal::Render");
    if (IsHidden())
        return;
    if (obj_IsBBoxOccluded(m_WorldBBox, &m_OcclusionCache))
        return;
    if (m_bMineCart && internal_PlayerOnCart())
        return;
    matrix4 M;
    GetRenderMatrix(&M);
    RefreshLighting(FALSE);
    rigid_geom* pGeom = LockGeom();
    if (!pGeom)
    {
        // The lock is paired with an unlock even when no geometry came back.
        UnlockGeom();
        return;
    }
    RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
    m_pRI = pRI;
    pRI->m_pOwner = this;
    pRI->m_Colour = m_LightColor;
    pRI->m_FlagWord = static_cast<u16>(pRI->m_FlagWord & ~(RIGID_RI_BIT0 | RIGID_RI_BIT1 | RIGID_RI_FADED));
    pRI->m_FlagWord |= RIGID_RI_DYNAMIC_LIT;
    // The instance receives pointers to this object's box, lights and submesh mask rather than
    // copies, so the members must outlive its use of them.
    pRI->m_pBBox = &m_WorldBBox;
    pRI->m_pLights = reinterpret_cast<const u16*>(m_Lights);
    pRI->m_nLights = m_nLights;
    pRI->m_pSubMeshMask = &m_SubMeshMask;
    pRI->m_pGeom = pGeom;
    pRI->m_Flags |= RI_FLAG_OWN_TRANSFORM;
    // The extra 64 bytes leave room to round the address up to a multiple of 64: 0x1010 becomes
    // 0x1040. The matrix cannot be the local M, because the instance keeps a pointer to it.
    u8* pRaw = static_cast<u8*>(smem_Alloc(static_cast<s32>(sizeof(matrix4)) + 64));
    matrix4* p = pRaw ? reinterpret_cast<matrix4*>((reinterpret_cast<uintptr_t>(pRaw) + 63) & ~uintptr_t(63))
                      : &m_RenderMatrix; // no scratch memory this frame: the object's own copy
    *p = M;
    pRI->m_pMatrices = p;
    pRI->m_nMatrices = 1;
    UnlockGeom();
    pRI->Render(this);
}
