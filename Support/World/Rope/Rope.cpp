// Ropes: the strand (build, length changes at the top, the Verlet-style
// simulation with its fixed step and relaxation passes), the state machine of
// fall-away vines, elevators and regrowth, attachment, pain pushes, level data,
// properties and the ribbon drawing.
#include "Support/World/Rope/Rope.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

#include <cmath>
#include <cstring>

// A rope is an array of points running from the top at index 0 to the free or locked end, each
// point storing its rest distance to the one above. Every logic tick follows the attached object,
// advances the state machine, moves the current length towards the desired one and, until the
// strand has settled, simulates it. States change the length only by setting m_DesiredLength;
// UpdateLength then adds or removes points at the top. Build makes the strand anew after import,
// activation and edits of position or lengths, and deactivation frees it, so an empty strand is a
// normal condition. Drawing reads the same points and collapses to a single quad once the strand
// sleeps.
rope_timings g_RopeTimings = {1.5f, 1.5f, 2.0f, 0.5f, 0.5f};

namespace
{
// Points at a switch owned elsewhere and read on every call; while it is null, debug drawing
// counts as off.
const qbool* s_pRopeDebugRender = nullptr;
// Counts constructed ropes; the destructor that brings it to zero also frees the type name table.
s32 s_RopeLive = 0;
rope_sound_fn s_RopeSoundObserver = nullptr;

void rope_Play(const char* pName)
{
    // The observer hears the name first and does not replace the sound, which is still played.
    if (s_RopeSoundObserver)
        s_RopeSoundObserver(pName);
    g_AudioMgr.Play(pName);
}
// Made on first use and deleted with the last rope, so a reference from rope_TypeNames must not be
// kept beyond that; a later call builds the table again.
qarray<qstring>* s_pRopeTypeNames = nullptr;

const char* const s_RopeTypeText[3] = {"Vine", "Rope", "Chain"};

const qarray<qstring>& rope_TypeNames()
{
    if (!s_pRopeTypeNames)
    {
        s_pRopeTypeNames = new qarray<qstring>;
        for (const char* p : s_RopeTypeText)
            s_pRopeTypeNames->Append(qstring(p));
    }
    return *s_pRopeTypeNames;
}

// Keeps a type usable as an index into the three names: -1 becomes 0 and 7 becomes 2.
s32 rope_ClampType(s32 t) { return t < 0 ? 0 : (t > 2 ? 2 : t); }

// The file name and extension of a resource name.
const char* rope_FileOf(const char* pName)
{
    // Null gives an empty string, so a handle without a name can be exported directly.
    if (!pName)
        return "";
    // Moves past each slash of either kind, so "Props/hangvine.qbmp" gives "hangvine.qbmp", and a
    // name without a slash comes back whole. The result points into the argument and lives only as
    // long as it does.
    const char* p = pName;
    for (const char* q = pName; *q; q++)
        if (*q == '/' || *q == '\\')
            p = q + 1;
    return p;
}

bool rope_Finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void rope_SetDebugRenderSwitch(const qbool* pSwitch) { s_pRopeDebugRender = pSwitch; }
Q_HOOK_TABLE(rope_debug_render);
const qbool* rope_GetDebugRenderSwitch() { return s_pRopeDebugRender; }
qbool rope_IsDebugRender() { return (s_pRopeDebugRender && *s_pRopeDebugRender) ? TRUE : FALSE; }

s32 rope::GetLiveCount() { return s_RopeLive; }

void rope_SetSoundObserver(rope_sound_fn Fn) { s_RopeSoundObserver = Fn; }

// Both texture bits start set, meaning the stock textures from Props: bit 1 stands for the bottom
// texture, bit 2 for the top one. A shadow decal of -1 means none is held, and a grabbed point of
// -1 means nobody hangs on the rope. No strand exists until Build runs.
rope::rope()
    : m_AnchorPos0(0, 0, 0), m_AnchorPos1(0, 0, 0), m_bLockPos0(TRUE), m_bLockPos1(FALSE), m_Length(500.0f),
      m_SegLength(30.0f), m_Weight(1.0f), m_Radius(5.0f), m_VTiling(150.0f), m_SettleTime(10.0f),
      m_RenderHeight(0.0f), m_bIsFallaway(FALSE), m_bIsElevator(FALSE), m_ElevatorLen(500.0f), m_GrowRate(100.0f),
      m_ShrinkRate(100.0f), m_RegenerateDelay(5.0f), m_bDoesRegenerate(TRUE), m_bPainAtTop(FALSE),
      m_PainDistAboveRope(25.0f), m_PainRadius(25.0f), m_PainAmount(1.0f), m_AttachGuid(0), m_AttachWeight(0.25f),
      m_RopeType(0), m_pTimings(&g_RopeTimings), m_bLowerSoundPlayed(FALSE), m_nPoints(0), m_pPoints(nullptr),
      m_bHanging(TRUE), m_State(0), m_CurrentLength(500.0f), m_DesiredLength(0.0f), m_SleepTimer(0.0f),
      m_Step(0.0f), m_GrabbedPoint(-1), m_bGrabbed(FALSE), m_HeldTime(0.0f), m_StateTimer(0.0f),
      m_ShakeTimer(0.0f), m_Alpha(255.0f), m_ShadowDecal(-1), m_ShadowTimer(0.0f), m_TexFlags(3)
{
    // The table is shared by all ropes through m_pTimings and is put back to its defaults by each
    // construction, so changed timings have to be set after the last rope is made.
    g_RopeTimings = {1.5f, 1.5f, 2.0f, 0.5f, 0.5f};
    m_LocalBBox = bbox(vector3(-50, -50, -50), vector3(50, 50, 50));
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
    s_RopeLive++;
    // A rope can be made without the resource manager; its texture handles then stay unnamed, and
    // the drawing code checks the manager again before using them.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.SetRHandleName(&m_hBotTex, g_RscMgr.MakePath("hangvine.qbmp", "Props").Get());
        g_RscMgr.SetRHandleName(&m_hTopTex, g_RscMgr.MakePath("thornvine.qbmp", "Props").Get());
        g_RscMgr.SetRHandleName(&m_hShadowTex, g_RscMgr.MakePath("ShadowDisc.qbmp", "FX").Get());
    }
}

rope::~rope()
{
    FreeStrand();
    if (m_ShadowDecal != -1)
        g_DecalMgr.FreeDecal(m_ShadowDecal);
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.SetRHandleName(&m_hBotTex, nullptr);
        g_RscMgr.SetRHandleName(&m_hTopTex, nullptr);
        g_RscMgr.SetRHandleName(&m_hShadowTex, nullptr);
    }
    // The name table goes with the last rope, and the pointer is cleared so that rope_TypeNames
    // can build it again.
    if (--s_RopeLive == 0)
    {
        delete s_pRopeTypeNames;
        s_pRopeTypeNames = nullptr;
    }
}

void rope::OnInit()
{
    object::OnInit();
    SetCameraCollision(FALSE);
    SetCameraFade(FALSE);
}

void rope::CheckCollision() {}

//------------------------------------------------------------------------------
// The player's operations.

vector3& rope::GetPointPosition(vector3& Out, s32 Index) const
{
    // An index outside the strand, or any index while the strand is freed, answers the rope's own
    // position, so Out is always written.
    if (Index >= 0 && Index < m_nPoints)
        Out = m_pPoints[Index].Position;
    else
        Out = m_Position;
    return Out;
}

void rope::ApplyImpulse(const vector3& Impulse, s32 Index)
{
    // A stale point index is ignored, which also covers a strand freed by deactivation.
    if (Index < 0 || Index >= m_nPoints)
        return;
    // The impulse is divided by the weight, so 100 on a rope of weight 2 adds a speed of 50.
    // EnforceLimits keeps m_Weight above zero for this division.
    m_pPoints[Index].Velocity += Impulse * (1.0f / m_Weight);
    Wake();
}

// Takes a point index to hold, or -1 to let go; any index outside the strand also counts as
// letting go.
void rope::SetGrab(s32 Index)
{
    if (Index >= m_nPoints)
        Index = -1;
    if (Index < -1)
        Index = -1;
    // The held time restarts only when a grab begins or ends. Moving from one point to another
    // keeps it running, so climbing does not put off a fall or a lowering.
    if (!m_bGrabbed && Index >= 0)
        m_HeldTime = 0.0f;
    if (m_bGrabbed && Index == -1)
        m_HeldTime = 0.0f;
    m_GrabbedPoint = Index;
    m_bGrabbed = Index != -1 ? TRUE : FALSE;
}

// A rope stays climbable while it shakes before falling; UpdateState releases the holder at the
// moment it snaps.
qbool rope::IsClimbable() const
{
    return (m_State == ROPE_STATE_FALLEN || m_State == ROPE_STATE_REGROW_WAIT || m_State == ROPE_STATE_GONE) ? FALSE
                                                                                                             : TRUE;
}

void rope::SetLength(f32 Length)
{
    // Only the target is stored here. The RETURN state copies it to m_DesiredLength once
    // m_StateTimer has reached m_RegenerateDelay, and since the timer is not reset here, a rope
    // that has hung for longer than the delay starts changing on its next tick.
    m_Length = Length;
    m_State = ROPE_STATE_RETURN;
}

//------------------------------------------------------------------------------
// Strand.

void rope::EnforceLimits()
{
    // These divide lengths and impulses: a bad value from data becomes a sound one, once logged.
    if (!(m_SegLength >= ROPE_MIN_SEG_LENGTH))
    {
        // The test is written negated so that a NaN, which fails every comparison, is replaced as
        // well; the weight and tiling tests below do the same.
        q_DebugMsg("rope: SegLength %f of \"%s\" below %.0f cm, raised\n", static_cast<double>(m_SegLength),
                   GetName(), static_cast<double>(ROPE_MIN_SEG_LENGTH));
        m_SegLength = ROPE_MIN_SEG_LENGTH;
    }
    if (!(m_Weight > 0.0f))
    {
        q_DebugMsg("rope: Weight %f of \"%s\" is not positive, 1 used\n", static_cast<double>(m_Weight), GetName());
        m_Weight = 1.0f;
    }
    if (!(m_VTiling > 0.0f))
    {
        q_DebugMsg("rope: VTiling %f of \"%s\" is not positive, 150 used\n", static_cast<double>(m_VTiling),
                   GetName());
        m_VTiling = 150.0f;
    }
    // Only infinities and NaN are replaced here; a zero or negative length passes and is treated
    // as zero by SplitLength.
    if (!std::isfinite(m_Length))
        m_Length = 500.0f;
}

// Turns a length into a point count, with full segments below and the remainder as a shorter
// segment at the top. A length of 500 with segments of 30 gives 16 full segments and a rest of 20,
// so pFirst receives 20 and the result is 18 points. Build and UpdateLength must both use it so
// that their counts agree.
s32 rope::SplitLength(f32 Length, f32 Segment, f32* pFirst)
{
    // The floor keeps the division below from meeting zero, a negative value or NaN, whoever the
    // caller is.
    if (!(Segment >= ROPE_MIN_SEG_LENGTH))
        Segment = ROPE_MIN_SEG_LENGTH;
    // Negative lengths and NaN both fail the test and become zero.
    f32 L = Length > 0.0f ? Length : 0.0f;
    // Bounded before the truncation so a huge length cannot overflow the count.
    if (L > Segment * ROPE_MAX_POINTS * 2.0f)
        L = Segment * ROPE_MAX_POINTS * 2.0f;
    s32 n = static_cast<s32>(L / Segment);
    // A rest of 1 or less is dropped instead of making a tiny segment: 481 with segments of 30
    // gives 17 points, just as 480 does.
    const f32 Rest = L - static_cast<f32>(n) * Segment;
    f32 First = Segment;
    if (Rest > 1.0f)
    {
        n++;
        First = Rest;
    }
    // There is one point more than segments. At least two are returned, so even a zero length has
    // one segment, and pFirst then holds a full one.
    s32 Count = n + 1;
    if (Count < 2)
        Count = 2;
    // Past the cap the strand is simply shorter than the length asked for.
    if (Count > ROPE_MAX_POINTS)
        Count = ROPE_MAX_POINTS;
    if (pFirst)
        *pFirst = First;
    return Count;
}

void rope::FreeStrand()
{
    // The count is cleared with the pointer, so index checks and loops over the points see an
    // empty strand. Freeing twice does no harm.
    delete[] m_pPoints;
    m_pPoints = nullptr;
    m_nPoints = 0;
}

void rope::MoveAnchors()
{
    // Compares with the old top anchor, so it has to run before m_AnchorPos0 is overwritten. An
    // end anchor within 1 cm of the old top counts as not placed and moves along with the rope.
    if ((m_AnchorPos1 - m_AnchorPos0).Length() < 1.0f)
        m_AnchorPos1 = m_Position;
    m_AnchorPos0 = m_Position;
}

// Replaces the strand with a straight one at rest. With bKeepLength the current length survives,
// as activation and the "Current Length" property need; otherwise current and desired length both
// return to m_Length, which also ends a length change in progress. Whoever holds the rope is
// released.
void rope::Build(qbool bKeepLength)
{
    // The limits come first because the segment length divides in SplitLength, and the anchors
    // before the points because a locked strand is laid out between them.
    EnforceLimits();
    MoveAnchors();
    FreeStrand();
    if (!bKeepLength)
        m_CurrentLength = m_DesiredLength = m_Length;
    f32 First = m_SegLength;
    const s32 n = SplitLength(m_CurrentLength, m_SegLength, &First);
    m_pPoints = new rope_point[n];
    m_nPoints = n;
    for (s32 i = 0; i < n; i++)
    {
        rope_point& P = m_pPoints[i];
        P.Velocity = vector3(0, 0, 0);
        P.TexV = 0.0f;
        if (i == 0)
        {
            P.Position = m_Position;
            P.RestLength = 0.0f;
        }
        else
        {
            // The short segment is always the one below the top point. For a length of 500 and
            // segments of 30, point 1 hangs 20 below the rope's position and point 17 hangs 500
            // below.
            P.RestLength = i == 1 ? First : m_SegLength;
            // A free strand is laid straight down. A locked one is spread evenly along the line
            // between the anchors whatever its rest lengths are, and the simulation then works out
            // slack or stretch. SplitLength returns at least 2, so n - 1 is never zero.
            if (!m_bLockPos1)
                P.Position = m_pPoints[i - 1].Position - vector3(0, P.RestLength, 0);
            else
                P.Position = m_AnchorPos0 + (m_AnchorPos1 - m_AnchorPos0) * (static_cast<f32>(i) / (n - 1));
        }
        P.Previous = P.Position;
    }
    ComputeTexV();
    UpdateBBox();
    Wake();
    // A locked strand counts as hanging unless it runs more sideways than down: an end 300 across
    // and 200 below gives 40000 against 90000, so the flag is cleared.
    m_bHanging = TRUE;
    if (m_bLockPos1)
    {
        const vector3 d = m_AnchorPos1 - m_AnchorPos0;
        if (d.y * d.y < d.x * d.x + d.z * d.z)
            m_bHanging = FALSE;
    }
    SetGrab(-1);
}

void rope::ComputeTexV()
{
    if (m_nPoints <= 0)
        return;
    // The texture is fixed at the bottom end and counted upwards, so points entering or leaving at
    // the top do not make it slide along the lower strand. With a tiling of 150, a segment of 30
    // changes V by 0.2.
    m_pPoints[m_nPoints - 1].TexV = 1.0f;
    for (s32 i = m_nPoints - 2; i >= 0; i--)
        m_pPoints[i].TexV = m_pPoints[i + 1].TexV - m_pPoints[i].RestLength / m_VTiling;
}

void rope::UpdateBBox()
{
    bbox B;
    // The box is relative to m_Position and starts as the point zero, so it holds the rope's
    // origin even when the strand is empty or has fallen away from it.
    B.Set(vector3(0, 0, 0), vector3(0, 0, 0));
    for (s32 i = 0; i < m_nPoints; i++)
        B.AddPoint(m_pPoints[i].Position - m_Position);
    // Takes in the strip that DrawStrand draws above the rope. The margin of 50 on each side then
    // leaves room for the ribbon's width.
    B.AddPoint(vector3(0, m_RenderHeight, 0));
    B.Min -= vector3(50, 50, 50);
    B.Max += vector3(50, 50, 50);
    m_LocalBBox = B;
    object::Move(m_Position, FALSE);
}

// Gives up to four points at the top a random horizontal push, each in its own direction over the
// full circle. While the top is locked the push on point 0 is lost, as Simulate puts that point
// back on its anchor, and the sway comes from the points just below it.
void rope::Kick(f32 Speed)
{
    const s32 n = m_nPoints < 4 ? m_nPoints : 4;
    for (s32 i = 0; i < n; i++)
    {
        f32 s, c;
        q_sincos(q_frand(0.0f, 6.2831853f), &s, &c);
        m_pPoints[i].Velocity += vector3(c * Speed, 0, s * Speed);
    }
}

// Moves the current length one step towards the desired one and fits the points to it. At a rate
// of 100 a step of 0.033 s changes 3.3 cm. bForced runs the rest even when the lengths already
// agree.
void rope::UpdateLength(qbool bForced)
{
    if (m_CurrentLength == m_DesiredLength && !bForced)
    {
        // Settling at the target rearms the lowering sound for the next time the rope grows.
        m_bLowerSoundPlayed = FALSE;
        return;
    }
    f32 New;
    f32 First = m_SegLength;
    if (m_CurrentLength > m_DesiredLength)
    {
        New = m_CurrentLength - m_ShrinkRate * m_Step;
        // Clamping makes the last step land exactly on the target, which the equality tests here
        // and in UpdateState rely on.
        if (New < m_DesiredLength)
            New = m_DesiredLength;
        const s32 n = SplitLength(New, m_SegLength, &First);
        // While the count stays the same, only the top segment shortens; the other segments keep
        // their rest length.
        if (n == m_nPoints && m_nPoints >= 2)
            m_pPoints[1].RestLength = First;
        else if (m_nPoints > 0)
        {
            // Points leave at the top: the new strand keeps the last n points.
            const s32 Keep = n < m_nPoints ? n : m_nPoints;
            // For segments of 30, shrinking from 483.5 to 480.2 goes from 18 points to 17: the old
            // top point leaves and the next takes its place. The kept points retain their
            // positions and velocities, so the strand appears to be drawn up through its top.
            rope_point* p = new rope_point[Keep];
            std::memcpy(p, m_pPoints + (m_nPoints - Keep), sizeof(rope_point) * Keep);
            delete[] m_pPoints;
            m_pPoints = p;
            m_nPoints = Keep;
            if (m_nPoints >= 2)
                m_pPoints[1].RestLength = First;
            // The new top point still carries the rest length it had as an inner point, and index
            // 0 has no segment above it.
            m_pPoints[0].RestLength = 0.0f;
        }
    }
    else
    {
        // The flag makes the sound play once per lowering, not once per step. It is set for every
        // rope type, but only the chain has its sound here; the vine's is started in UpdateState.
        if (!m_bLowerSoundPlayed)
        {
            if (m_RopeType == ROPE_CHAIN)
                rope_Play("ChainLower");
            m_bLowerSoundPlayed = TRUE;
        }
        New = m_CurrentLength + m_GrowRate * m_Step;
        if (New > m_DesiredLength)
            New = m_DesiredLength;
        const s32 n = SplitLength(New, m_SegLength, &First);
        if (n == m_nPoints && m_nPoints >= 2)
            m_pPoints[1].RestLength = First;
        else if (n > m_nPoints)
        {
            // New points come in at the top.
            const s32 Added = n - m_nPoints;
            rope_point* p = new rope_point[n];
            for (s32 i = 0; i < m_nPoints; i++)
            {
                p[Added + i] = m_pPoints[i];
                // The old top point had a rest length of 0 and is now an inner point, so it needs
                // a full segment. Point 1 gets the short one after the loops.
                p[Added + i].RestLength = m_SegLength;
            }
            for (s32 i = 0; i < Added; i++)
            {
                rope_point& P = p[i];
                // All new points start stacked on the rope's position and are drawn out by the
                // relaxation, so the strand seems to pay out of its anchor. The length floor in
                // Simulate is what copes with such coinciding points.
                P.Position = i == 0 ? m_Position : p[i - 1].Position;
                P.Previous = P.Position;
                P.Velocity = vector3(0, 0, 0);
                P.RestLength = i == 0 ? 0.0f : m_SegLength;
                P.TexV = 0.0f;
            }
            delete[] m_pPoints;
            m_pPoints = p;
            m_nPoints = n;
            m_pPoints[0].RestLength = 0.0f;
            m_pPoints[1].RestLength = First;
        }
    }
    m_CurrentLength = New;
    // Gives a small sway while the length changes; with a step of 0.033 the speed is 16.5.
    Kick(500.0f * m_Step);
    ComputeTexV();
    Wake();
}

// Starts a fallen rope again as one segment at its top and leaves the rest to UpdateLength, which
// runs later in the same tick and grows it at m_GrowRate. The top is locked again because the fall
// released it.
void rope::Regrow()
{
    FreeStrand();
    m_pPoints = new rope_point[2];
    m_nPoints = 2;
    m_pPoints[0] = {m_Position, m_Position, vector3(0, 0, 0), 0.0f, 0.0f};
    const vector3 Below = m_Position - vector3(0, m_SegLength, 0);
    m_pPoints[1] = {Below, Below, vector3(0, 0, 0), m_SegLength, 0.0f};
    m_DesiredLength = m_Length;
    m_CurrentLength = m_SegLength;
    m_bLockPos0 = TRUE;
    ComputeTexV();
}

void rope::Shake()
{
    // UpdateState zeroes the timer on entering a shake, so the first kick comes at once. Later
    // ones follow about every quarter second, in practice every eighth step of 0.033 s.
    m_ShakeTimer -= m_Step;
    if (m_ShakeTimer <= 0.0f)
    {
        m_ShakeTimer = q_frand(0.25f, 0.25f);
        Kick(200.0f);
    }
}

// Runs once per tick ahead of UpdateLength, so a target set here takes effect in the same tick.
// All timers count fixed steps and go on while the strand sleeps. Each change of state made here
// restarts m_StateTimer, which the next state measures its delay from.
void rope::UpdateState()
{
    const rope_timings& T = *m_pTimings;
    if (m_bGrabbed)
    {
        m_HeldTime += m_Step;
        // Pain is dealt on every tick the rope is held, around a point above the top and not where
        // the holder hangs, so it reaches only those who climb high enough.
        if (m_bPainAtTop)
        {
            const vector3 Centre = m_Position + vector3(0, m_PainDistAboveRope, 0);
            g_ObjMgr.ApplyPain(GetGuid(), &Centre, m_PainRadius, m_PainAmount, m_PainAmount, 0, 0x40, 0, -1, 0);
        }
    }
    m_StateTimer += m_Step;
    switch (m_State)
    {
    // Nothing here leads out of this state; only SetLength or the "Current State" property does.
    case ROPE_STATE_GONE:
        break;
    case ROPE_STATE_HANGING:
        // Restored on every tick, so each way back into hanging ends with a locked top and an
        // opaque strand.
        m_bLockPos0 = TRUE;
        m_Alpha = 255.0f;
        // Both behaviours wait for the held time, which a release resets. If a rope is marked as
        // both and both times are reached, falling away wins.
        if (m_bIsFallaway && m_HeldTime >= T.FallawayHoldTime)
        {
            m_ShakeTimer = 0.0f;
            m_StateTimer = 0.0f;
            m_State = ROPE_STATE_FALL_SHAKE;
        }
        else if (m_bIsElevator && m_HeldTime >= T.ElevatorHoldTime)
        {
            m_ShakeTimer = 0.0f;
            m_StateTimer = 0.0f;
            m_State = ROPE_STATE_LOWER_SHAKE;
        }
        break;
    case ROPE_STATE_LOWER_SHAKE:
        if (m_StateTimer >= T.ElevatorShakeTime)
        {
            if (m_RopeType == ROPE_VINE)
                rope_Play("VineLower");
            m_State = ROPE_STATE_LOWERING;
            m_StateTimer = 0.0f;
            // Only the target changes; UpdateLength does the travelling over the next ticks, at
            // the grow or shrink rate depending on the direction.
            m_DesiredLength = m_ElevatorLen;
        }
        else
            Shake();
        break;
    case ROPE_STATE_LOWERING:
        // Comparing floats exactly works because UpdateLength clamps its last step onto the
        // target.
        if (m_CurrentLength == m_ElevatorLen)
        {
            m_StateTimer = 0.0f;
            m_State = m_bDoesRegenerate ? ROPE_STATE_RETURN : ROPE_STATE_HANGING;
        }
        break;
    case ROPE_STATE_RETURN:
        // The delay passes first, then the target is set. The state holds until the length has
        // arrived, so the rope is back at hanging only at its full length.
        if (m_StateTimer >= m_RegenerateDelay)
        {
            m_DesiredLength = m_Length;
            if (m_CurrentLength == m_Length)
            {
                m_State = ROPE_STATE_HANGING;
                m_StateTimer = 0.0f;
            }
        }
        break;
    case ROPE_STATE_FALL_SHAKE:
        if (m_StateTimer >= T.FallawayShakeTime)
        {
            if (m_RopeType == ROPE_VINE)
                rope_Play("VineSnap");
            // Releasing the top lets gravity take the strand. The holder is let go in the same
            // step, so nobody stays attached to a falling rope.
            m_bLockPos0 = FALSE;
            m_State = ROPE_STATE_FALLEN;
            m_StateTimer = 0.0f;
            SetGrab(-1);
        }
        else
            Shake();
        break;
    case ROPE_STATE_FALLEN:
        if (m_StateTimer >= T.FadeTime)
        {
            m_StateTimer = 0.0f;
            m_State = m_bDoesRegenerate ? ROPE_STATE_REGROW_WAIT : ROPE_STATE_GONE;
        }
        else
            m_Alpha = 128.0f * (T.FadeTime - m_StateTimer) / T.FadeTime;
        break;
    case ROPE_STATE_REGROW_WAIT:
        if (m_StateTimer >= m_RegenerateDelay)
        {
            // The rope counts as hanging, and can be climbed, while it is still growing back.
            Regrow();
            m_Alpha = 255.0f;
            m_State = ROPE_STATE_HANGING;
            m_StateTimer = 0.0f;
        }
        break;
    default:
        break;
    }
}

void rope::Simulate()
{
    qcontext Scope("rope::Simulate");
    // Also keeps the step usable as a divisor further down; m_Step is 0 until the first logic
    // tick.
    if (m_Step < 0.016f || m_nPoints < 2)
        return;
    // Brings the top anchor to m_Position, which FollowAttachment may just have moved.
    MoveAnchors();
    const f32 Step = m_Step;
    for (s32 i = 0; i < m_nPoints; i++)
    {
        rope_point& P = m_pPoints[i];
        // Each step keeps 92 percent of the velocity and adds 33 cm/s downwards, so a point
        // falling freely levels off near 412 cm/s. Previous must be stored before the move, as the
        // new velocity is worked out from it at the end.
        P.Previous = P.Position;
        P.Velocity = P.Velocity * 0.92f;
        P.Velocity.y -= 1000.0f * Step;
        P.Position += P.Velocity * Step;
    }
    rope_point* p = m_pPoints;
    const s32 n = m_nPoints;
    if (m_bLockPos0)
        p[0].Position = m_AnchorPos0;
    if (!m_bLockPos1)
    {
        // Each pass runs from top to bottom and restores one segment after another, pulling
        // stretched ones together and pushing short ones apart. The lower point's share of the
        // correction rises from 0.5 in the first pass to 0.7 in the last. A segment of 30
        // stretched to 40 needs 10, so in the last pass the lower point moves 7 and the upper 3.
        for (s32 Pass = 0; Pass < 6; Pass++)
        {
            const f32 b = static_cast<f32>(Pass) * 0.2f * 0.2f;
            for (s32 i = 1; i < n; i++)
            {
                const vector3 d = p[i - 1].Position - p[i].Position;
                f32 L = d.Length();
                // Coinciding points would divide by zero. Their difference is a zero vector, so
                // with the floor they are left where they are until a neighbour pulls them apart.
                if (L < 0.001f)
                    L = 0.001f;
                const f32 k = 1.0f - p[i].RestLength / L;
                p[i].Position += d * (k * (0.5f + b));
                p[i - 1].Position -= d * (k * (0.5f - b));
            }
            // The pass has moved the top point too, so it is put back before the next one.
            if (m_bLockPos0)
                p[0].Position = m_AnchorPos0;
        }
    }
    else
    {
        p[n - 1].Position = m_AnchorPos1;
        // With the end locked, corrections have to settle between two fixed points, so there are
        // twice as many passes and the shares stay equal.
        for (s32 Pass = 0; Pass < 12; Pass++)
        {
            for (s32 i = 1; i < n; i++)
            {
                const vector3 d = p[i - 1].Position - p[i].Position;
                f32 L = d.Length();
                if (L < 0.001f)
                    L = 0.001f;
                const f32 k = (1.0f - p[i].RestLength / L) * 0.5f;
                p[i].Position += d * k;
                p[i - 1].Position -= d * k;
            }
            if (m_bLockPos0)
                p[0].Position = m_AnchorPos0;
            p[n - 1].Position = m_AnchorPos1;
        }
    }
    // The velocity comes from the distance really covered, so the pull of the constraints carries
    // into the next step. Shifts made by FollowAttachment happen before Previous is stored and
    // therefore add no speed.
    const f32 Inv = 1.0f / Step;
    for (s32 i = 0; i < n; i++)
        p[i].Velocity = (p[i].Position - p[i].Previous) * Inv;
}

// Finds where the top of the rope belongs. Without a usable target, or with a hidden rigid
// instance, it answers the rope's own position, so the rope stays put. Otherwise the position of
// the animation's "ROPE" event is preferred and the centre of the object's box is the fallback.
vector3 rope::GetAttachPoint()
{
    object* pObj = m_AttachGuid ? g_ObjMgr.LockObject(m_AttachGuid) : nullptr;
    if (!pObj || !pObj->IsActive())
        return m_Position;
    if (!(pObj->GetAttrBits() & 0x1000))
        return pObj->GetBBox().GetCenter();
    rigid_instance* pRI = dynamic_cast<rigid_instance*>(pObj);
    if (!pRI)
        return pObj->GetBBox().GetCenter();
    if (pRI->IsHidden())
        return m_Position;
    if (!pRI->GetAnimPlayer())
        return pObj->GetBBox().GetCenter();
    simple_anim_player* pPlayer = pRI->GetAnimPlayer();
    const s32 Event = pPlayer->FindEvent("ROPE");
    if (Event >= 0)
        return pPlayer->GetEventPosition(Event);
    return pObj->GetBBox().GetCenter();
}

void rope::FollowAttachment()
{
    if (!m_AttachGuid)
        return;
    const vector3 At = GetAttachPoint();
    // The shift has to be taken before m_Position is overwritten.
    const vector3 Delta = At - m_Position;
    m_Position = At;
    if (Delta.LengthSquared() > 1.0f)
        Wake();
    // The weight comes unchecked from level data and properties, so it is clamped where it is
    // used.
    m_AttachWeight = m_AttachWeight < 0.0f ? 0.0f : (m_AttachWeight > 1.0f ? 1.0f : m_AttachWeight);
    // The weight is the share of the move left for the simulation to drag along. With 0.25 and a
    // move of 8 cm, the points are carried 6 at once and the remaining 2 arrive through the pull
    // of the top anchor.
    const vector3 Part = Delta * (1.0f - m_AttachWeight);
    for (s32 i = 0; i < m_nPoints; i++)
        m_pPoints[i].Position += Part;
    // A move of more than 10 cm in one tick counts as a jump: the points get the rest of the shift
    // too, so the strand keeps its shape instead of being whipped after its anchor.
    if (Delta.LengthSquared() > 100.0f)
    {
        const vector3 Rest = Delta - Part;
        for (s32 i = 0; i < m_nPoints; i++)
            m_pPoints[i].Position += Rest;
        object::Move(m_Position, FALSE);
    }
}

void rope::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("rope::OnAdvanceLogic");
    // Render sets this to 5 s, so the shadow decal is given up once the rope has not been drawn
    // for that long.
    m_ShadowTimer -= dt;
    if (m_ShadowTimer <= 0.0f && m_ShadowDecal != -1)
        g_DecalMgr.FreeDecal(m_ShadowDecal);
    // One segment is the shortest strand, so the target never asks for less.
    if (m_DesiredLength < m_SegLength)
        m_DesiredLength = m_SegLength;
    // The strand steps a fixed 0.033 s whatever the logic step; its tuning depends on it.
    m_Step = ROPE_STEP;
    // The order matters: the new top position is needed by the anchors, the state may set a new
    // target length, and the length fixes the rest lengths the simulation works with.
    FollowAttachment();
    UpdateState();
    UpdateLength(FALSE);
    // Settling is measured in real logic time, unlike the fixed step. Once it is over only the
    // simulation and the box stop; states and length go on.
    m_SleepTimer += dt;
    if (m_SleepTimer <= m_SettleTime && m_State != ROPE_STATE_REGROW_WAIT && m_State != ROPE_STATE_GONE)
    {
        Simulate();
        UpdateBBox();
    }
}

qbool rope::OnPain(guid Source, const vector3* pPosition, f32 Radius, f32, f32, s32, s32, s32)
{
    // Without a position there is no centre to push from, so the strand is left alone.
    if (!pPosition)
        return TRUE;
    const vector3 Centre = *pPosition;
    // The push reaches one and a half times the pain radius: 100 gives 150, compared as squares. A
    // radius of zero reaches no point.
    const f32 r2 = (1.5f * Radius) * (1.5f * Radius);
    object* pSource = Source ? g_ObjMgr.LockObject(Source) : nullptr;
    bool bCommon = false;
    vector3 Dir(0, 0, 0);
    if (pSource)
    {
        // With a known source all points are pushed the same way, horizontally from the source
        // towards the centre of the pain. Without one, each is pushed away from the centre.
        bCommon = true;
        Dir = Centre - pSource->GetPosition();
        Dir.y = 0.0f;
        // A source straight above or below the centre has no horizontal direction, and the push
        // becomes zero instead of an invalid vector.
        if (!Dir.SafeNormalize() || !rope_Finite(Dir))
            Dir = vector3(0, 0, 0);
    }
    for (s32 i = 0; i < m_nPoints; i++)
    {
        // Locked ends are skipped, as the simulation puts them back on their anchors anyway.
        if ((i == 0 && m_bLockPos0) || (i == m_nPoints - 1 && m_bLockPos1))
            continue;
        rope_point& P = m_pPoints[i];
        const vector3 d = P.Position - Centre;
        const f32 D = d.LengthSquared();
        if (!(D < r2))
            continue;
        f32 H = (1000.0f / m_Weight) * (D / r2);
        // With a point already moving at 30, a push of 10 becomes 25 and a push of 40 becomes 0.
        if (P.Velocity.Length() + H > 35.0f)
        {
            H = 35.0f - H; // kept as the strand's tuning has it: strong pushes cancel
            if (H <= 0.0f)
                H = 0.0f;
        }
        vector3 Push = Dir;
        if (!bCommon)
        {
            Push = d;
            if (!Push.SafeNormalize() || !rope_Finite(Push))
                Push = vector3(0, 0, 0);
        }
        P.Velocity += Push * H;
        Wake();
    }
    return TRUE;
}

void rope::OnObjectActivate()
{
    object::OnObjectActivate();
    // Deactivation freed the points, so they are made again at the length the rope had; an
    // elevator that was down comes back down.
    Build(TRUE);
}

void rope::OnObjectDeactivate()
{
    object::OnObjectDeactivate();
    FreeStrand();
}

//------------------------------------------------------------------------------
// Level data and properties.

void rope::SetTexture(rhandle& Handle, u8 CommonBit, const char* pName, const char* pDefault)
{
    // Without the resource manager nothing changes, the flag included, so flag and handle stay in
    // step.
    if (!g_RscMgr.IsInitialised())
        return;
    if (pName && pName[0])
    {
        // A given name is used as it stands and clears the stock bit; an empty or null name sets
        // the bit and takes the default from Props.
        m_TexFlags &= static_cast<u8>(~CommonBit);
        g_RscMgr.SetRHandleName(&Handle, pName);
    }
    else
    {
        m_TexFlags |= CommonBit;
        g_RscMgr.SetRHandleName(&Handle, g_RscMgr.MakePath(pDefault, "Props").Get());
    }
}

// Keys are read over the present values, so the constructor's defaults are what a missing key
// falls back on. The strand is built last because it depends on the anchors, locks and lengths
// read before.
void rope::OnImport(bin_in& In)
{
    qcontext Scope("rope::OnImport");
    object::OnImport(In);
    s32 v = 0;
    if (In.GetS32("RopeType", v))
        m_RopeType = rope_ClampType(v);
    In.GetVector3("AnchorPos0", m_AnchorPos0);
    In.GetVector3("AnchorPos1", m_AnchorPos1);
    if (In.GetS32("LockPos0", v))
        m_bLockPos0 = v ? TRUE : FALSE;
    if (In.GetS32("LockPos1", v))
        m_bLockPos1 = v ? TRUE : FALSE;
    In.GetF32("Length", m_Length);
    In.GetF32("SegLength", m_SegLength);
    In.GetF32("Weight", m_Weight);
    // The stored radius is read and dropped; every imported rope is 5 wide to each side.
    f32 Unused = 0.0f;
    In.GetF32("Radius", Unused);
    m_Radius = 5.0f;
    In.GetF32("VTiling", m_VTiling);
    In.GetF32("SettleTime", m_SettleTime);
    if (In.GetS32("IsFallaway", v))
        m_bIsFallaway = v ? TRUE : FALSE;
    if (In.GetS32("IsElevator", v))
        m_bIsElevator = v ? TRUE : FALSE;
    if (In.GetS32("PainAtTop", v))
        m_bPainAtTop = v ? TRUE : FALSE;
    In.GetF32("PainDistAboveRope", m_PainDistAboveRope);
    In.GetF32("PainRadius", m_PainRadius);
    In.GetF32("PainAmount", m_PainAmount);
    In.GetF32("ElevatorLen", m_ElevatorLen);
    if (In.GetS32("DoesRegenerate", v))
        m_bDoesRegenerate = v ? TRUE : FALSE;
    In.GetF32("RegenerateDelay", m_RegenerateDelay);
    In.GetF32("GrowRate", m_GrowRate);
    In.GetF32("ShrinkRate", m_ShrinkRate);
    In.GetF32("RenderHeight", m_RenderHeight);
    u64 G = m_AttachGuid;
    if (In.GetGuid("AttachGuid", G))
        m_AttachGuid = G;
    In.GetF32("AttachWeight", m_AttachWeight);
    // The top anchor decides where the rope is, overriding the position the base class has read.
    m_Position = m_AnchorPos0;
    EnforceLimits();

    char Name[128];
    s32 Common = 0;
    if (In.GetS32("CommonTopTex", Common) && Common)
        m_TexFlags |= 2;
    // A missing or empty name means the stock texture, so the bit is set as well and the path is
    // made from Props.
    if (!In.GetString("TopTex", Name, sizeof(Name)) || !Name[0])
    {
        q_strcpy(Name, "thornvine.qbmp");
        m_TexFlags |= 2;
    }
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hTopTex, (m_TexFlags & 2) ? g_RscMgr.MakePath(Name, "Props").Get() : Name);
    Common = 0;
    if (In.GetS32("CommonBotTex", Common) && Common)
        m_TexFlags |= 1;
    if (!In.GetString("BotTex", Name, sizeof(Name)) || !Name[0])
    {
        q_strcpy(Name, "hangvine.qbmp");
        m_TexFlags |= 1;
    }
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hBotTex, (m_TexFlags & 1) ? g_RscMgr.MakePath(Name, "Props").Get() : Name);
    Build(FALSE);
}

void rope::OnExport(bin_out& Out)
{
    object::OnExport(Out);
    const char* pBot = g_RscMgr.IsInitialised() ? g_RscMgr.GetRHandleName(&m_hBotTex) : nullptr;
    const char* pTop = g_RscMgr.IsInitialised() ? g_RscMgr.GetRHandleName(&m_hTopTex) : nullptr;
    Out.AddS32("RopeType", m_RopeType);
    Out.AddVector3("AnchorPos0", m_AnchorPos0);
    Out.AddVector3("AnchorPos1", m_AnchorPos1);
    Out.AddBool("LockPos0", m_bLockPos0);
    Out.AddBool("LockPos1", m_bLockPos1);
    Out.AddString("TextureName", pBot ? pBot : "");
    Out.AddF32("Length", m_Length);
    Out.AddF32("SegLength", m_SegLength);
    Out.AddF32("Weight", m_Weight);
    Out.AddF32("Radius", m_Radius);
    Out.AddF32("VTiling", m_VTiling);
    Out.AddF32("SettleTime", m_SettleTime);
    Out.AddBool("IsFallaway", m_bIsFallaway);
    Out.AddBool("IsElevator", m_bIsElevator);
    Out.AddBool("PainAtTop", m_bPainAtTop);
    Out.AddF32("PainDistAboveRope", m_PainDistAboveRope);
    Out.AddF32("PainRadius", m_PainRadius);
    Out.AddF32("PainAmount", m_PainAmount);
    Out.AddF32("ElevatorLen", m_ElevatorLen);
    Out.AddBool("DoesRegenerate", m_bDoesRegenerate);
    Out.AddF32("RegenerateDelay", m_RegenerateDelay);
    Out.AddF32("GrowRate", m_GrowRate);
    Out.AddF32("ShrinkRate", m_ShrinkRate);
    Out.AddF32("RenderHeight", m_RenderHeight);
    Out.AddGuid("AttachGuid", m_AttachGuid);
    Out.AddF32("AttachWeight", m_AttachWeight);
    Out.AddBool("CommonTopTex", (m_TexFlags & 2) ? TRUE : FALSE);
    // Only the file name is written for a texture, since the import puts the Props folder back in
    // front of it for a stock one.
    Out.AddString("TopTex", rope_FileOf(pTop));
    Out.AddBool("CommonBotTex", (m_TexFlags & 1) ? TRUE : FALSE);
    Out.AddString("BotTex", rope_FileOf(pBot));
}

// The names listed here must match those in SetProperty and GetProperty letter for letter,
// including "RenderHeigthAbove". Rope Type, PainAtTop and IsFallaway are left out when only saved
// properties are asked for.
void rope::EnumerateProperties(prop_enum& List)
{
    const bool bEditor = !prop_IsSavedOnly();
    const f32 Lo = PROP_FLOAT_MIN_NORMAL, Hi = PROP_FLOAT_MAX;
    if (bEditor)
        List.AddEnumByName("Rope Type", rope_TypeNames(), 0x02);
    object::EnumerateProperties(List);
    if (bEditor)
        List.AddBool("PainAtTop", 0x02);
    for (const char* p : {"PainDistAboveRope", "PainRadius", "PainAmount"})
        List.AddFloat(p, 0x02, Lo, Hi);
    if (bEditor)
        List.AddBool("IsFallaway", 0x02);
    List.AddBool("IsElevator", 0x02);
    List.AddFloat("ElevatorDestLength", 0x02, Lo, Hi);
    List.AddBool("DoesRegenerate", 0x02);
    for (const char* p : {"RegenerationDelay", "GrowRate", "ShrinkRate"})
        List.AddFloat(p, 0x02, Lo, Hi);
    List.AddBool("EndAnchor Locked", 0x02);
    List.AddVector3("EndAnchor Pos", 0x02, vector3(Lo, Lo, Lo), vector3(Hi, Hi, Hi));
    for (const char* p : {"Length", "SegmentLength", "Weight"})
        List.AddFloat(p, 0x02, Lo, Hi);
    List.AddBool("Wiggle", 0x02);
    List.AddFloat("RenderHeigthAbove", 0x02, Lo, Hi);
    List.AddResource("Texture - Top", PROP_RESOURCE_TEXTURE, 1, 0x02);
    List.AddResource("Texture - Bottom", PROP_RESOURCE_TEXTURE, 1, 0x02);
    List.AddObjectRefByAttributes("AttachToObject", 5, 1, 0x02);
    List.AddFloat("AttachWeight", 0x02, Lo, Hi);
    List.AddFloat("Desired Length", 0x38, Lo, Hi);
    List.AddInt("Current State", 0x38, 0, -1);
    List.AddFloat("Current Length", 0x38, Lo, Hi);
}

qbool rope::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    struct rope_float_prop
    {
        const char* pName;
        f32 rope::*pField;
    };
    // Plain float properties need only a row here and one in GetProperty. Those that must rebuild
    // the strand or wake it are handled one by one below.
    static const rope_float_prop s_Floats[] = {
        {"Weight", &rope::m_Weight},           {"RenderHeigthAbove", &rope::m_RenderHeight},
        {"RegenerationDelay", &rope::m_RegenerateDelay}, {"GrowRate", &rope::m_GrowRate},
        {"ShrinkRate", &rope::m_ShrinkRate},   {"PainDistAboveRope", &rope::m_PainDistAboveRope},
        {"PainRadius", &rope::m_PainRadius},   {"PainAmount", &rope::m_PainAmount},
        {"AttachWeight", &rope::m_AttachWeight}};
    struct rope_bool_prop
    {
        const char* pName;
        qbool rope::*pField;
    };
    static const rope_bool_prop s_Bools[] = {{"IsFallaway", &rope::m_bIsFallaway},
                                             {"IsElevator", &rope::m_bIsElevator},
                                             {"DoesRegenerate", &rope::m_bDoesRegenerate},
                                             {"PainAtTop", &rope::m_bPainAtTop}};
    if (q_strcmp(pName, "Current State") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        // The value is stored unchecked and the state timer is not restarted; UpdateState does
        // nothing in a state it does not know.
        m_State = Q.Data.Int;
        return TRUE;
    }
    if (q_strcmp(pName, "Rope Type") == 0)
    {
        if (Q.Kind != PROP_TYPE_ENUM && Q.Kind != PROP_TYPE_ENUM_BY_NAME && Q.Kind != PROP_TYPE_INT)
            return FALSE;
        s32 t = Q.Data.Int;
        // Names are compared without regard to case; one that matches none leaves the query's
        // integer in use, which is then clamped.
        if (Q.Kind == PROP_TYPE_ENUM_BY_NAME)
            for (s32 i = 0; i < 3; i++)
                if (q_stricmp(Q.Data.Text, s_RopeTypeText[i]) == 0)
                    t = i;
        m_RopeType = rope_ClampType(t);
        return TRUE;
    }
    for (const rope_float_prop& F : s_Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            this->*F.pField = Q.Data.Float;
            // Runs at once so that a weight of zero never reaches the divisions in ApplyImpulse
            // and OnPain.
            EnforceLimits();
            return TRUE;
        }
    for (const rope_bool_prop& B : s_Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_BOOL)
                return FALSE;
            this->*B.pField = Q.Data.Bool;
            return TRUE;
        }
    if (q_stricmp(pName, "ElevatorDestLength") == 0)
    {
        // At least one segment, because OnAdvanceLogic raises m_DesiredLength to that and the
        // lowering state waits for the length to equal m_ElevatorLen exactly.
        m_ElevatorLen = Q.Data.Float > m_SegLength ? Q.Data.Float : m_SegLength;
        return TRUE;
    }
    // The prefix lets single components through as well. The base class stores the position first,
    // then the strand is rebuilt there at its full length.
    if (q_strncmp(pName, "Position", 8) == 0)
    {
        const qbool b = object::SetProperty(pName, Q);
        Build(FALSE);
        return b;
    }
    if (q_strcmp(pName, "EndAnchor Locked") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        // The points stay as they are; the simulation pulls the last one to its anchor or lets it
        // swing free.
        m_bLockPos1 = Q.Data.Bool;
        Wake();
        return TRUE;
    }
    if (q_strcmp(pName, "Wiggle") == 0)
    {
        // This acts as a button and stores nothing, so GetProperty always answers FALSE. It pushes
        // the lower two thirds along x: with 18 points, those from index 6 on.
        for (s32 i = m_nPoints / 3; i < m_nPoints; i++)
            m_pPoints[i].Velocity.x += 99.0f;
        if (m_nPoints > 0)
            Wake();
        return TRUE;
    }
    if (q_strcmp(pName, "Desired Length") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_DesiredLength = Q.Data.Float;
        return TRUE;
    }
    if (q_strcmp(pName, "Length") == 0 || q_strcmp(pName, "SegmentLength") == 0 ||
        q_strcmp(pName, "Current Length") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        // The first letter tells the three names apart. Only "Current Length" rebuilds with the
        // length kept, as the other two go back to m_Length and would overwrite it.
        if (pName[0] == 'L')
            m_Length = Q.Data.Float;
        else if (pName[0] == 'S')
            m_SegLength = Q.Data.Float;
        else
            m_CurrentLength = Q.Data.Float;
        Build(pName[0] == 'C' ? TRUE : FALSE);
        return TRUE;
    }
    if (q_strncmp(pName, "EndAnchor Pos", 13) == 0)
    {
        if (!prop_query::ApplyVector3(pName, Q, "EndAnchor Pos", &m_AnchorPos1))
            return FALSE;
        Build(FALSE);
        return TRUE;
    }
    if (q_strcmp(pName, "Texture - Top") == 0 || q_strcmp(pName, "Texture - Bottom") == 0)
    {
        if (Q.Kind != PROP_TYPE_STRING && Q.Kind != PROP_TYPE_RESOURCE)
            return FALSE;
        // "Texture - " is ten characters long, so index 10 holds the T of Top or the B of Bottom.
        const bool bTop = pName[10] == 'T';
        SetTexture(bTop ? m_hTopTex : m_hBotTex, bTop ? 2 : 1, Q.Data.Text, bTop ? "thornvine.qbmp" : "hangvine.qbmp");
        return TRUE;
    }
    if (q_strcmp(pName, "AttachToObject") == 0)
    {
        m_AttachGuid = Q.Data.Guid;
        // Moves the strand to the new object at once, without waiting for the next tick; the base
        // class then gets the property as well.
        FollowAttachment();
        return object::SetProperty(pName, Q);
    }
    return object::SetProperty(pName, Q);
}

qbool rope::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    struct rope_float_get
    {
        const char* pName;
        f32 Value;
    };
    // Holds values and not member pointers, so it is filled on every call.
    const rope_float_get Floats[] = {
        {"Current Length", m_CurrentLength}, {"Desired Length", m_DesiredLength}, {"Length", m_Length},
        {"SegmentLength", m_SegLength},       {"Weight", m_Weight},               {"RenderHeigthAbove", m_RenderHeight},
        {"RegenerationDelay", m_RegenerateDelay}, {"GrowRate", m_GrowRate},       {"ShrinkRate", m_ShrinkRate},
        {"ElevatorDestLength", m_ElevatorLen}, {"PainDistAboveRope", m_PainDistAboveRope},
        {"PainRadius", m_PainRadius},         {"PainAmount", m_PainAmount},       {"AttachWeight", m_AttachWeight}};
    for (const rope_float_get& F : Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            pOut->SetFloat(F.Value);
            return TRUE;
        }
    const struct
    {
        const char* pName;
        qbool Value;
    } Bools[] = {{"EndAnchor Locked", m_bLockPos1}, {"Wiggle", FALSE},           {"DoesRegenerate", m_bDoesRegenerate},
                 {"IsFallaway", m_bIsFallaway},     {"IsElevator", m_bIsElevator}, {"PainAtTop", m_bPainAtTop}};
    for (const auto& B : Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            pOut->SetBool(B.Value);
            return TRUE;
        }
    if (q_strcmp(pName, "Current State") == 0)
    {
        pOut->SetInt(m_State);
        return TRUE;
    }
    if (q_strcmp(pName, "Rope Type") == 0)
    {
        // The name lookup is clamped to stay inside the table; the integer is passed on beside it.
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, s_RopeTypeText[rope_ClampType(m_RopeType)]);
        pOut->Data.Int = m_RopeType;
        return TRUE;
    }
    if (q_strncmp(pName, "EndAnchor Pos", 13) == 0)
        return prop_query::AnswerVector3(pName, *pOut, "EndAnchor Pos", m_AnchorPos1);
    if (q_strcmp(pName, "AttachToObject") == 0)
    {
        pOut->SetGuid(m_AttachGuid);
        return TRUE;
    }
    if (q_strcmp(pName, "Texture - Top") == 0 || q_strcmp(pName, "Texture - Bottom") == 0)
    {
        const bool bTop = pName[10] == 'T';
        const char* p = nullptr;
        // A stock texture is answered as an empty string, which SetTexture turns back into the
        // default, so reading and writing the property leaves it unchanged.
        if (!(m_TexFlags & (bTop ? 2 : 1)) && g_RscMgr.IsInitialised())
            p = g_RscMgr.GetRHandleName(bTop ? &m_hTopTex : &m_hBotTex);
        pOut->SetText(PROP_TYPE_RESOURCE, p ? p : "");
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}

//------------------------------------------------------------------------------
// Drawing.

void rope::Render()
{
    qcontext Scope("rope::Render");
    // A fading strand is transparent and needs sorted drawing; at full opacity the flag is taken
    // off again.
    if (m_Alpha != 255.0f)
        m_RI.m_Flags |= RI_FLAG_SORTED;
    else
        m_RI.m_Flags &= static_cast<u8>(~RI_FLAG_SORTED);
    if (rope_IsDebugRender())
        m_RI.RenderDebug(this);
    else
        m_RI.Render(this);
    // Each drawn frame renews the time the decal may live; OnAdvanceLogic counts it down.
    m_ShadowTimer = 5.0f;
    // The frame that makes the decal does not place it; that starts with the next one. A sleeping
    // strand no longer moves, so its shadow is shown where it was last put.
    if (m_ShadowDecal == -1)
        m_ShadowDecal = g_DecalMgr.CreateDecal(2, -1.0f);
    else if (m_SleepTimer < m_SettleTime && m_nPoints > 0)
    {
        // The shadow is a square 30 wide, centred 10 above the lowest end of the strand.
        const vector3 Low = m_pPoints[m_nPoints - 1].Position + vector3(0, 10, 0);
        const vector3 Corners[4] = {Low + vector3(-15, 0, -15), Low + vector3(-15, 0, 15), Low + vector3(15, 0, 15),
                                    Low + vector3(15, 0, -15)};
        rhandle Tex = m_hShadowTex;
        g_DecalMgr.UpdateDecal(m_ShadowDecal, Corners, 300.0f, Tex, qcolor(128, 128, 128, 255), FALSE);
    }
    if (m_ShadowDecal != -1)
        g_DecalMgr.ShowDecal(m_ShadowDecal);
}

void rope::RenderDebug() { m_RI.RenderDebug(this); }

void rope::RenderCustom()
{
    qcontext Scope("rope::RenderCustom");
    DrawStrand();
}

void rope::DrawStrand()
{
    qcontext Scope("rope::DrawStrand");
    view* pView = eng_GetActiveViewCount() > 0 ? eng_GetActiveView(0) : nullptr;
    // Without an active view a point 100 in front of the rope along z stands in for the eye, so
    // there is always a direction to face.
    const vector3 Eye = pView ? pView->GetPosition() : m_Position + vector3(0, 0, -100);
    // Turning the horizontal direction to the eye by 90 degrees gives the strip's width axis: an
    // eye at z -100 gives (1, 0, 0). An eye straight above has no such direction, and x is used.
    vector3 Side(-(Eye - m_Position).z, 0, (Eye - m_Position).x);
    if (!Side.SafeNormalize())
        Side = vector3(1, 0, 0);
    const u32 Flags = DRAW_TEXTURED | DRAW_USE_ALPHA;
    if (g_RscMgr.IsInitialised())
    {
        qbitmap* pTop = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_hTopTex));
        if (pTop)
        {
            draw_Begin(DRAW_TRIANGLES, Flags);
            draw_ClearL2W();
            draw_SetTexture(*pTop, 0);
            draw_Color(qcolor(255, 255, 255, 255));
            // The strip above the rope is five times as wide as the ribbon: a radius of 5 gives 25
            // to each side.
            const vector3 W = Side * (5.0f * m_Radius);
            const vector3 A = m_Position - W, B = m_Position + W;
            const vector3 Up(0, m_RenderHeight, 0);
            // The texture repeats once per m_VTiling, so a height of 300 with a tiling of 150
            // shows it twice.
            const f32 V = m_RenderHeight / m_VTiling;
            draw_UV(0, V);
            draw_Vertex(A);
            draw_UV(0, 0);
            draw_Vertex(A + Up);
            draw_UV(1, 0);
            draw_Vertex(B + Up);
            draw_UV(0, V);
            draw_Vertex(A);
            draw_UV(1, 0);
            draw_Vertex(B + Up);
            draw_UV(1, V);
            draw_Vertex(B);
            draw_End();
        }
        g_RscMgr.UnlockRHandle(&m_hTopTex);
    }
    // Checked only after the strip at the top, which is therefore drawn even when the strand is
    // invisible or freed.
    if (m_Alpha == 0.0f || m_nPoints < 2)
        return;
    // Clamped before the cast, since converting a float outside the range of u8 is undefined.
    const u8 a = static_cast<u8>(m_Alpha < 0.0f ? 0.0f : (m_Alpha > 255.0f ? 255.0f : m_Alpha));
    qcolor Colour(255, 255, 255, a);
    // Chains are drawn opaque and untinted. For the others the tint shows the behaviour, and
    // falling away comes before the elevator just as in UpdateState.
    if (m_RopeType == ROPE_CHAIN)
        Colour = qcolor(255, 255, 255, 255);
    else if (m_bIsFallaway)
        Colour = qcolor(100, 100, 255, a);
    else if (m_bIsElevator)
        Colour = qcolor(160, 255, 160, a);
    qbitmap* pBot = g_RscMgr.IsInitialised() ? static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_hBotTex)) : nullptr;
    if (g_RscMgr.IsInitialised())
        g_RscMgr.UnlockRHandle(&m_hBotTex);
    if (!pBot)
        return;
    // The ribbon's vertices live in the frame's scratch memory.
    const s32 Max = 6 * m_nPoints;
    rope_vertex* pV = static_cast<rope_vertex*>(smem_Alloc(static_cast<s32>(sizeof(rope_vertex)) * Max));
    // If the frame's scratch memory is used up, the ribbon is left out for this frame.
    if (!pV)
        return;
    const s32 n = BuildRibbon(Eye, pV, Max);
    draw_Begin(DRAW_TRIANGLES, Flags);
    draw_ClearL2W();
    draw_SetTexture(*pBot, 0);
    draw_Color(Colour);
    for (s32 i = 0; i < n; i++)
    {
        draw_UV(pV[i].U, pV[i].V);
        draw_Vertex(pV[i].Position);
    }
    draw_End();
}

// Writes the ribbon as a triangle list turned towards the eye and returns the number of vertices.
// A strand of 18 points gives 17 quads or 102 vertices, within the 6 per point that DrawStrand
// allows for.
s32 rope::BuildRibbon(const vector3& Eye, rope_vertex* pOut, s32 Max) const
{
    const rope_point* p = m_pPoints;
    const s32 n = m_nPoints;
    if (n < 2 || !pOut)
        return 0;
    s32 Count = 0;
    auto Emit = [&](const vector3& P, f32 U, f32 V) {
        // Vertices beyond the caller's space are dropped and not written.
        if (Count < Max)
            pOut[Count++] = rope_vertex{P, U, V};
    };
    // The same test as in OnAdvanceLogic, so the detailed shape is used exactly as long as the
    // strand may still move.
    if (m_SleepTimer <= m_SettleTime)
    {
        vector3 PrevN(0, 0, 0), PrevA(0, 0, 0), PrevB(0, 0, 0);
        for (s32 i = 0; i < n; i++)
        {
            vector3 Ni(0, 0, 0);
            if (i < n - 1)
            {
                // The cross product of the segment and the line to the eye points sideways as the
                // viewer sees it. A segment seen end on has none and adds nothing.
                vector3 c = (p[i + 1].Position - p[i].Position).Cross(Eye - p[i].Position);
                if (c.SafeNormalize() && rope_Finite(c))
                    Ni = c;
            }
            // Adding the normals of the segments above and below gives both quads the same edge,
            // so the ribbon has no gaps at a bend. The first and last point have only one segment
            // to go by.
            vector3 Side = Ni + PrevN;
            if (!Side.SafeNormalize())
                Side = vector3(0, 0, 0);
            const vector3 A = p[i].Position + Side * m_Radius, B = p[i].Position - Side * m_Radius;
            if (i > 0)
            {
                const f32 V0 = p[i - 1].TexV, V1 = p[i].TexV;
                Emit(PrevA, 0, V0);
                Emit(A, 0, V1);
                Emit(B, 1, V1);
                Emit(PrevA, 0, V0);
                Emit(B, 1, V1);
                Emit(PrevB, 1, V0);
            }
            PrevN = Ni;
            PrevA = A;
            PrevB = B;
        }
        return Count;
    }
    // A settled strand is drawn as one upright quad of 6 vertices, from the rope's position down
    // to the height of the last point.
    vector3 Side(-(Eye - m_Position).z, 0, (Eye - m_Position).x);
    if (!Side.SafeNormalize())
        Side = vector3(1, 0, 0);
    const vector3 W = Side * m_Radius;
    const vector3 TopA = m_Position + W, TopB = m_Position - W;
    const f32 Bottom = p[n - 1].Position.y;
    const vector3 BotA(TopA.x, Bottom, TopA.z), BotB(TopB.x, Bottom, TopB.z);
    Emit(TopA, 0, p[0].TexV);
    Emit(BotA, 0, p[n - 1].TexV);
    Emit(BotB, 1, p[n - 1].TexV);
    Emit(TopA, 0, p[0].TexV);
    Emit(BotB, 1, p[n - 1].TexV);
    Emit(TopB, 1, p[0].TexV);
    return Count;
}

void rope::RenderEditorShape()
{
    if (m_nPoints <= 0)
        return;
    const qcolor Red(255, 0, 0, 255), Green(0, 255, 0, 255), Yellow(255, 255, 0, 255), White(255, 255, 255, 255);
    draw_Marker(m_pPoints[0].Position, Red);
    draw_Marker(m_pPoints[m_nPoints - 1].Position, Green);
    // Shows where the end of the strand will hang once the elevator is down.
    if (m_bIsElevator)
        draw_Marker(m_Position - vector3(0, m_ElevatorLen, 0), Yellow);
    draw_BBox(GetBBox(), Yellow);
    const bool bAsleep = m_SleepTimer > m_SettleTime;
    draw_Label(m_Position, White, "nPts:%2d Len:%5.1f Sleeping:%s", m_nPoints, static_cast<double>(m_CurrentLength),
               bAsleep ? "YES" : "NO");
    draw_Label(m_Position + vector3(0, 25, 0), White, "%s", bAsleep ? "YES" : "NO");
    for (s32 i = 1; i < m_nPoints; i++)
        draw_Line(m_pPoints[i - 1].Position, m_pPoints[i].Position, White);
    for (s32 i = 0; i < m_nPoints; i++)
        draw_Marker(m_pPoints[i].Position, Green);
}
