// fog_volume (type 40): the cell grid and its base flows, the particles, the
// logic step (pain, crowding, the blended flow, fading and respawning), the
// stirring by movers and camera collision. Level data and editor properties
// are in FogVolumeData.cpp, the drawing in FogVolumeRender.cpp.
#include "Support/World/FogVolume/FogVolume.h"

#include <algorithm>
#include <cmath>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "q_context.h"
#include "q_math.h"
#include "q_random.h"

// Moves fog particles through a grid of cell forces, all in the box's local space. Activation
// calls BuildCells, which fixes the grid, the matrices and the particles; while m_Cells is empty,
// the logic step and Disturb return at once. Movers reach Disturb through a hook table registered
// during static initialisation. Disturb adds to the cell forces, and the next OnAdvanceLogic
// blends them into each particle's velocity. Particle counts per cell also carry over: one step's
// totals decide which particles leave in the next.
OBJECT_DESC(s_FogVolumeDesc, FOG_VOLUME_TYPE_ID, "FogVolume", fog_volume, 0x8, TRUE);

namespace
{
// Raised by the constructor and lowered by the destructor, so the shared choice lists go with the
// last volume.
s32 s_FogLiving = 0;

// The poison time travels in the pain call's whole-number force place: the
// nearest whole second, nothing for a time that is not a positive number.
s32 fog_PoisonSeconds(f32 Seconds)
{
    // Without the validity test a NaN would pass the comparison and reach lround.
    if (!q_IsValid(Seconds) || Seconds <= 0.0f)
        return 0;
    // The cap keeps lround's result within s32. Halves round away from zero: 2.5 gives 3, while
    // 0.4 gives 0.
    return static_cast<s32>(std::lround(std::min(Seconds, 1.0e6f)));
}

// The object base's movers stir active fog volumes through this.
void fog_HookDisturb(object* p, const vector3& Point, const vector3& Velocity)
{
    // The cast is unchecked, so the hook may only be handed objects that really are fog volumes.
    static_cast<fog_volume*>(p)->Disturb(Point, Velocity);
}
const obj_fog_hooks s_FogHooks = {fog_HookDisturb};

// Its constructor runs during static initialisation and registers the table by address, which is
// why the table is a static too.
struct fog_hook_installer
{
    fog_hook_installer() { obj_SetFogHooks(&s_FogHooks); }
} s_FogHookInstaller;

f32 fog_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }

// Normalised, or zero when it cannot be.
vector3 fog_Direction(const vector3& v)
{
    vector3 d = v;
    // A zero result lets callers scale the direction freely: a missing direction becomes no
    // movement instead of NaN.
    if (!d.SafeNormalize())
        d.Set(0, 0, 0);
    return d;
}
} // namespace

fog_volume::fog_volume()
{
    m_L2W.Identity();
    m_W2L.Identity();
    m_W2LRot.Identity();
    g_RscMgr.SetRHandleName(&m_Sprite1, g_RscMgr.MakePath("FogSprite1.qbmp", "FX"));
    g_RscMgr.SetRHandleName(&m_Sprite2, g_RscMgr.MakePath("FogSprite2.qbmp", "FX"));
    s_FogLiving++;
}

fog_volume::~fog_volume()
{
    FreeCells();
    if (--s_FogLiving == 0)
        fog_FreeChoiceLists();
}

// With the default cell size of 100 this box gives a grid of one cell by one.
void fog_volume::OnInit() { SetBounds(vector3(0, 0, 0), bbox(vector3(-50, -50, -50), vector3(50, 50, 50))); }

// Derives the cell counts from the box but builds no cells. With cells of 100, a width of 250
// gives 2 columns and stays 250 until BuildCells snaps it to 200; a width of 60 gives none, so it
// is raised to one column and 100.
void fog_volume::SetBounds(const vector3& Position, const bbox& Box)
{
    if (!(q_IsValid(m_CellSize) && m_CellSize > 0.0f))
        m_CellSize = 100.0f;
    vector3 Size = Box.Max - Box.Min;
    m_nXCells = q_TruncClamp(Size.x / m_CellSize, 0, FOG_MAX_SIDE_CELLS);
    m_nZCells = q_TruncClamp(Size.z / m_CellSize, 0, FOG_MAX_SIDE_CELLS);
    if (m_nXCells < 1)
    {
        m_nXCells = 1;
        Size.x = m_CellSize;
    }
    if (m_nZCells < 1)
    {
        m_nZCells = 1;
        Size.z = m_CellSize;
    }
    SetDimensions(Position, Size.x, Size.y, Size.z);
    m_RenderInst.m_Flags |= RI_FLAG_SORTED;
}

void fog_volume::OnObjectActivate()
{
    volume::OnObjectActivate();
    BuildCells();
}

// Emptying the cells is also what stops the logic step and Disturb for an inactive volume.
void fog_volume::OnObjectDeactivate()
{
    volume::OnObjectDeactivate();
    FreeCells();
}

void fog_volume::OnRotate(const radian3* pRotation)
{
    // A fog volume turns about its vertical axis only.
    radian3 R(0, pRotation ? pRotation->Yaw : m_Orientation.Yaw, 0);
    m_Orientation.Pitch = 0.0f;
    m_Orientation.Roll = 0.0f;
    volume::OnRotate(&R);
}

void fog_volume::FreeCells()
{
    // clear alone would keep the capacity; shrink_to_fit asks for the memory back.
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_Particles.clear();
    m_Particles.shrink_to_fit();
}

//------------------------------------------------------------------ grid

void fog_volume::BuildCells()
{
    // The grid from untrusted data: a usable cell size, 1..255 cells a side
    // and at most 32,767 cells, so that bytes and 16-bit indices hold them.
    if (!(q_IsValid(m_CellSize) && m_CellSize > 0.0f))
        m_CellSize = 100.0f;
    m_nXCells = m_nXCells < 1 ? 1 : (m_nXCells > FOG_MAX_SIDE_CELLS ? FOG_MAX_SIDE_CELLS : m_nXCells);
    m_nZCells = m_nZCells < 1 ? 1 : (m_nZCells > FOG_MAX_SIDE_CELLS ? FOG_MAX_SIDE_CELLS : m_nZCells);
    // Only the rows give way: 255 by 255 would be 65,025 cells, so the rows drop to 32767 / 255 =
    // 128, making 32,640.
    if (m_nXCells * m_nZCells > FOG_MAX_CELLS)
        m_nZCells = FOG_MAX_CELLS / m_nXCells;

    // Comes before the half dimensions and the bounding box change below.
    RemoveFromSpatialDBase();
    m_Cells.clear();
    m_HalfCell = m_CellSize * 0.5f;
    m_Cells.resize(static_cast<size_t>(m_nXCells) * m_nZCells);
    m_GridWidth = static_cast<f32>(m_nXCells) * m_CellSize;
    m_GridDepth = static_cast<f32>(m_nZCells) * m_CellSize;

    // The box snaps to the grid; its height stays.
    m_HalfDimensions.x = m_GridWidth * 0.5f;
    m_HalfDimensions.z = m_GridDepth * 0.5f;
    UpdateBBox();

    GetRotationMatrix(m_L2W, TRUE);
    m_W2L = m_L2W;
    if (!m_W2L.InvertAffine())
        m_W2L.Identity();
    // Points go through the full m_W2L, velocities through this copy without the translation.
    m_W2LRot = m_W2L;
    m_W2LRot.SetTranslation(vector3(0, 0, 0));

    for (s32 r = 0; r < m_nZCells; r++)
        for (s32 c = 0; c < m_nXCells; c++)
        {
            fog_cell& C = m_Cells[static_cast<size_t>(r) * m_nXCells + c];
            C.Count = C.PrevCount = 0;
            C.Column = static_cast<u8>(c);
            C.Row = static_cast<u8>(r);
            // Centres the grid on the local origin: 16 columns of 100 have centres from -750 to
            // 750.
            C.Centre = vector3(static_cast<f32>(c) * m_CellSize + m_HalfCell - m_GridWidth * 0.5f, 0.0f,
                               static_cast<f32>(r) * m_CellSize + m_HalfCell - m_GridDepth * 0.5f);
            C.Force.Set(0, 0, 0);
            vector3 v = C.Centre * -1.0f; // toward the vertical axis, as long as the distance
            // The two turning modes keep v's length, so their flow grows with the distance from
            // the axis; in and out normalise it first, so theirs is m_MoveScale everywhere. At
            // distance 300 and scale 2 that is 600 against 2. A cell centred on the axis gets zero
            // from all four.
            switch (m_MoveMode)
            {
            case FOG_MOVE_NONE: v.Set(0, 0, 0); break;
            case FOG_MOVE_CLOCKWISE: v.RotateY(Q_PI * 0.5f); v = v * m_MoveScale; break;
            case FOG_MOVE_COUNTER_CLOCKWISE: v.RotateY(-Q_PI * 0.5f); v = v * m_MoveScale; break;
            case FOG_MOVE_OUT: v = fog_Direction(v) * -m_MoveScale; break;
            case FOG_MOVE_IN: v = fog_Direction(v) * m_MoveScale; break;
            case FOG_MOVE_VECTOR: v = m_MoveVec * m_MoveScale; break;
            default: break;
            }
            C.BaseFlow = v;
        }
    // Must follow the grid set-up, since the particles are scattered over m_GridWidth and
    // m_GridDepth.
    InitParticles();
}

void fog_volume::InitParticles()
{
    m_nParticles = m_nParticles < 1 ? 1 : (m_nParticles > FOG_MAX_PARTICLES ? FOG_MAX_PARTICLES : m_nParticles);
    m_Particles.clear();
    m_Particles.resize(static_cast<size_t>(m_nParticles));
    const f32 hw = m_GridWidth * 0.5f, hd = m_GridDepth * 0.5f;
    for (fog_particle& P : m_Particles)
    {
        P.Position = vector3(q_frand(-hw, hw), 0.0f, q_frand(-hd, hd));
        P.Velocity.Set(0, 0, 0);
        // Starts invisible and takes two seconds to fade in; a later respawn uses rate 1 and takes
        // one.
        P.Fade = 0.0f;
        P.FadeRate = 0.5f;
        P.SpeedFactor = q_frand(0.5f, 1.2f);
        P.WX = P.WZ = 0.0f;
        P.Cells[0] = P.Cells[1] = P.Cells[2] = P.Cells[3] = -1;
    }
}

s32 fog_volume::CellIndex(s32 Column, s32 Row) const
{
    if (Column < 0 || Row < 0 || Column >= m_nXCells || Row >= m_nZCells)
        return -1;
    const s32 i = Row * m_nXCells + Column;
    // The counts can change through SetBounds without the cells being rebuilt, so the index is
    // checked against the real array as well.
    return i < static_cast<s32>(m_Cells.size()) ? i : -1;
}

//------------------------------------------------------------------ logic

void fog_volume::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("fog_volume::OnAdvanceLogic");
    if (m_Cells.empty() || !q_IsValid(dt))
        return;
    const view* pView = eng_GetView(0);
    const vector3 Eye = pView ? pView->GetPosition() : vector3(0, 0, 0);
    // Everything below sleeps, the pain timer included. The distance is taken to the volume's
    // position, not to its box.
    if ((Eye - GetPosition()).Length() > m_SleepDist)
        return;

    if (m_PainType != 0)
    {
        // The floor of 0.01 keeps the period positive, which the loop and the fmod below depend
        // on.
        const f32 Freq = (q_IsValid(m_PainFreq) && m_PainFreq >= 0.01f) ? m_PainFreq : 0.01f;
        m_PainTimer += dt;
        s32 Pulses = 0;
        // With a period of 0.5 and 5.25 on the timer, eight pulses use up 4.0 and the fmod turns
        // the remaining 1.25 into 0.25.
        while (m_PainTimer >= Freq && Pulses < FOG_MAX_PULSES_PER_STEP)
        {
            // A coarse choice by the world box, made anew for each pulse; the point tests below
            // decide who is really inside.
            const s32 Set = g_ObjMgr.SelectBBox(OBJECT_ATTR_CHARACTERS, m_WorldBBox);
            if (Set >= 0)
            {
                const bool bPoison = m_PainType == 2;
                selset_BeginIterate(Set);
                guid Member;
                while (selset_GetNext(Set, &Member))
                {
                    object* pObj = g_ObjMgr.LockObject(Member);
                    if (!pObj || pObj == this)
                        continue;
                    const vector3 P = pObj->GetPosition();
                    const f32 h = pObj->GetBBox().Max.y - pObj->GetBBox().Min.y;
                    // Tests the position, half the height and the full height above it, so a
                    // character only partly in the fog is still hurt.
                    if (IsPointInside(P) || IsPointInside(P + vector3(0, h * 0.5f, 0)) ||
                        IsPointInside(P + vector3(0, h, 0)))
                        pObj->OnPain(GetGuid(), &P, 1.0f, m_PainAmt, m_PainAmt, bPoison ? fog_PoisonSeconds(m_PoisonDur) : 0,
                                     bPoison ? 17 : 16, 0);
                }
                selset_Free(Set);
            }
            m_PainTimer -= Freq;
            Pulses++;
        }
        // Periods beyond the cap are dropped, keeping the phase.
        if (m_PainTimer >= Freq)
            m_PainTimer = std::fmod(m_PainTimer, Freq);
    }

    // Last step's finished counts are kept for the crowding test while Count is gathered afresh,
    // so the test never sees a half-filled total.
    for (fog_cell& C : m_Cells)
    {
        C.PrevCount = C.Count;
        C.Count = 0;
    }

    const f32 hw = m_GridWidth * 0.5f, hd = m_GridDepth * 0.5f;
    const f32 hh = m_HalfDimensions.y;
    const f32 Inv = 1.0f / m_CellSize;
    for (fog_particle& P : m_Particles)
    {
        // The rate doubles as the particle's state: positive fades in, zero is fully shown,
        // negative is leaving.
        if (P.FadeRate != 0.0f)
        {
            // The clamp yields exactly 0 or 1 at the ends, which the equality tests below rely on.
            P.Fade = fog_Clamp(P.Fade + dt * P.FadeRate, 0.0f, 1.0f);
            if (P.Fade == 0.0f)
            {
                P.Velocity.Set(0, 0, 0);
                P.Position = vector3(q_frand(-hw, hw), 0.0f, q_frand(-hd, hd));
                P.FadeRate = 1.0f;
            }
            else if (P.Fade == 1.0f)
                P.FadeRate = 0.0f;
        }
        vector3 Force(0, 0, 0);
        bool bStay = true;
        // A leaving particle takes no force and is not counted in any cell; it coasts on its
        // damped velocity until it has faded out.
        if (P.FadeRate >= 0.0f)
        {
            // Half a cell is taken off so that c and r name the lower of the cell centres round
            // the particle, not the cell it lies in. With 16 columns of 100, x = -675 gives 0.75
            // and so column 0, although column 1 contains it. The clamp leaves room to add 1
            // without overflow.
            const s32 c = q_TruncClamp((P.Position.x + hw - m_HalfCell) * Inv, -0x40000000, 0x3FFFFFFF);
            const s32 r = q_TruncClamp((P.Position.z + hd - m_HalfCell) * Inv, -0x40000000, 0x3FFFFFFF);
            const s32 Own = CellIndex(c, r);
            if (Own >= 0 && m_Cells[Own].PrevCount > m_Threshold)
            {
                // Crowded: this one leaves, so that later ones of the crowd may stay.
                P.FadeRate = -1.0f;
                // With a threshold of 7 and a count of 9, two particles leave and the third finds
                // 7 and stays.
                if (m_Cells[Own].PrevCount > 0)
                    m_Cells[Own].PrevCount--;
                bStay = false;
            }
            else
            {
                // WX is the share of column c, the rest going to c + 1. For x = -625 in that grid,
                // c is 1 with its centre at -650, so WX = 1 - 25 / 100 = 0.75.
                P.WX = 1.0f - (P.Position.x + hw - (static_cast<f32>(c) * m_CellSize + m_HalfCell)) * Inv;
                P.WZ = 1.0f - (P.Position.z + hd - (static_cast<f32>(r) * m_CellSize + m_HalfCell)) * Inv;
                vector3 F[4];
                const s32 dc[4] = {0, 1, 0, 1}, dr[4] = {0, 0, 1, 1};
                for (s32 k = 0; k < 4; k++)
                {
                    const s32 i = CellIndex(c + dc[k], r + dr[k]);
                    P.Cells[k] = static_cast<s16>(i);
                    if (i >= 0)
                    {
                        // A particle counts in up to four cells, so m_Threshold limits the
                        // particles around a cell centre, not just those inside the cell.
                        m_Cells[i].Count++;
                        F[k] = m_Cells[i].Force;
                    }
                    else
                        F[k].Set(0, 0, 0);
                }
                Force = (F[0] * P.WX + F[1] * (1.0f - P.WX)) * P.WZ + (F[2] * P.WX + F[3] * (1.0f - P.WX)) * (1.0f - P.WZ);
            }
        }
        if (!bStay)
            continue;
        // Velocity is updated before position, so this step's force already moves the particle.
        P.Velocity = P.Velocity * (1.0f - dt * m_Viscosity) + Force * dt;
        P.Position += P.Velocity * (dt * P.SpeedFactor);
        // Height decays toward local zero, the middle of the box.
        P.Position.y *= 1.0f - dt * m_VDamp;
        if (P.Position.y < -hh)
            P.Position.y = -hh;
        // A faster particle also fades faster: factor 1.2 gives -0.6 per second, factor 0.5 gives
        // -0.25. Drifting back inside does not cancel it, as a negative rate ends only in a
        // respawn.
        if (P.Position.x > hw || P.Position.x < -hw || P.Position.z > hd || P.Position.z < -hd)
            P.FadeRate = -0.5f * P.SpeedFactor;
    }
}

void fog_volume::Disturb(const vector3& Point, const vector3& Velocity)
{
    if (m_Cells.empty())
        return;
    const f32 R = 200.0f;
    f32 Speed = Velocity.Length();
    if (!q_IsValid(Speed))
        return;
    Speed = Speed > 800.0f ? 800.0f : Speed;
    const vector3 v = fog_Direction(Velocity) * Speed;
    const vector3 p = m_W2L.Transform(Point);
    const vector3 lv = m_W2LRot.RotateVector(v);
    // The reach shrinks with height above the box's middle: 200 at or below it, about 141 at 100
    // and nothing from 200 up.
    const f32 r = R * std::cos(fog_Clamp(p.y / R, 0.0f, 1.0f) * Q_PI * 0.5f);
    // Written as a negated test so that a NaN reach is turned away too.
    if (!(r > 0.1f))
        return;
    const f32 s = lv.Length();
    const vector3 d = fog_Direction(lv);
    const s32 Col = q_TruncClamp((p.x + m_GridWidth * 0.5f) / m_CellSize, -0x40000000, 0x3FFFFFFF);
    const s32 Row = q_TruncClamp((p.z + m_GridDepth * 0.5f) / m_CellSize, -0x40000000, 0x3FFFFFFF);
    const s32 n = q_TruncClamp(r / m_CellSize, 0, FOG_MAX_SIDE_CELLS);
    // Clipped to the grid; for a mover far outside, the start passes the end and the loops do
    // nothing.
    const s32 c0 = Col - n < 0 ? 0 : Col - n, c1 = Col + n > m_nXCells - 1 ? m_nXCells - 1 : Col + n;
    const s32 r0 = Row - n < 0 ? 0 : Row - n, r1 = Row + n > m_nZCells - 1 ? m_nZCells - 1 : Row + n;
    for (s32 rr = r0; rr <= r1; rr++)
        for (s32 cc = c0; cc <= c1; cc++)
        {
            const s32 i = CellIndex(cc, rr);
            if (i < 0)
                continue;
            fog_cell& C = m_Cells[i];
            const vector3 e = C.Centre - p;
            const f32 Dist = e.Length();
            if (Dist > r)
                continue;
            const vector3 u = fog_Direction(e);
            // The cosine between the motion and the direction to the cell: positive ahead of the
            // mover, negative behind.
            f32 k = d.Dot(u);
            if (k > 0.0f)
            {
                // Pushing works over half the reach only, pulling over all of it.
                if (Dist > r * 0.5f)
                    continue;
                k *= m_PushScale;
            }
            else
                k *= m_PullScale;
            // Behind the mover k is negative, which turns u round and draws the fog after it. With
            // the default scales and a speed of 400, a cell straight ahead gains 60 away from the
            // mover, one straight behind 20 toward it. Calls add up.
            C.Force += u * (k * m_ForceScalar * s);
        }
}

void fog_volume::CheckCollision()
{
    // Only the camera keeps out of the fog's box.
    if (g_CollisionMgr.m_Kind != COLLISION_KIND_CAMERA_SPHERE)
        return;
    // The camera meets the axis-aligned world box, so a turned volume blocks slightly more than
    // its own oriented shape.
    g_CollisionMgr.StartApply(GetGuid());
    g_CollisionMgr.ApplyAABBox(&m_WorldBBox, 0);
    g_CollisionMgr.EndApply();
}
