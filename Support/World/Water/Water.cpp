// water (type 38): the grid, waves and height field, levels, the current and
// the pain it gives the player, surface queries, splashes, camera collision,
// level data and editor properties. The drawing is in WaterRender.cpp.
#include "Support/World/Water/Water.h"

#include <algorithm>
#include <cmath>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleSounds.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_context.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

// Simulates a box of water whose surface is a vertex grid moved by a changing level, summed sine
// waves and an optional ripple field. Rebuild sizes the grid from the box and must run after the
// dimensions, the quad size or the interactive flag change; freeing the grid clears a built flag
// that later steps test. OnAdvanceLogic moves the level, decides on freezing, pushes and hurts the
// player and steps the ripples, which MakeSplash feeds. BuildPositions combines all three heights
// into local vertices, and BuildNormals and GetSurfacePoint read those. Heights are measured up
// from the bottom of the box.
OBJECT_DESC(s_WaterDesc, WATER_TYPE_ID, "Water", water, 0x40008, TRUE);

namespace
{
// One full sine turn in 128 steps, shared by all waters. A power of two lets BuildPositions wrap
// an index with a mask.
f32 s_WaterSines[128];
// Counts the living waters, so that the last one to go can free the shared choice lists.
s32 s_WaterLiving = 0;

// The poison time travels in the pain call's whole-number force place: the
// nearest whole second, nothing for a time that is not a positive number.
s32 water_PoisonSeconds(f32 Seconds)
{
    if (!q_IsValid(Seconds) || Seconds <= 0.0f)
        return 0;
    // The cap comes before rounding, so the result fits a 32-bit integer. 2.6 seconds gives 3, and
    // 0.4 gives 0.
    return static_cast<s32>(std::lround(std::min(Seconds, 1.0e6f)));
}

void water_FillSines()
{
    // Entry 32 is a quarter turn and holds 1, entry 96 holds -1, and entry 128 would repeat entry
    // 0.
    for (s32 j = 0; j < 128; j++)
        s_WaterSines[j] = std::sin(2.0f * Q_PI * static_cast<f32>(j) / 128.0f);
}

// The object base's movers reach the water through these.
qbool water_HookInWater(object* p, const vector3& P) { return static_cast<water*>(p)->IsPointInWater(P); }
f32 water_HookDepth(object* p, const vector3& P) { return static_cast<water*>(p)->GetDepth(P); }
void water_HookSplash(object* p, const vector3& P, const vector3& V, s32 Alpha, f32 Start, f32 End, f32 Life)
{
    static_cast<water*>(p)->MakeSplash(P, V, Alpha, Start, End, Life);
}
void water_HookRandomPoint(object* p, vector3& Out) { static_cast<water*>(p)->GetRandomPoint(Out); }
// Filled by position, so the order must match the members of obj_water_hooks.
const obj_water_hooks s_WaterHooks = {water_HookInWater, water_HookDepth, water_HookSplash, water_HookRandomPoint};

// Installed while the water type is linked in.
struct water_hook_installer
{
    water_hook_installer() { obj_SetWaterHooks(&s_WaterHooks); }
} s_WaterHookInstaller;

f32 water_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }
} // namespace

// The table is filled by the water constructor, so it holds zeros until the first water exists.
const f32* water_GetSineTable() { return s_WaterSines; }

water::water()
{
    // All levels start at 100, which is the full height of the 100-unit box OnInit gives.
    for (f32& h : m_Heights)
        h = 100.0f;
    for (vector3& w : m_WaveVector)
        w.Set(0, 0, 0);
    m_L2W.Identity();
    m_W2L.Identity();
    m_RenderInst.m_Flags |= RI_FLAG_SORTED;
    g_RscMgr.SetRHandleName(&m_BaseTexture, g_RscMgr.MakePath("Water.qbmp", "FX"));
    g_RscMgr.SetRHandleName(&m_RefTexture, g_RscMgr.MakePath("WaterReflection.qbmp", "FX"));
    g_RscMgr.SetRHandleName(&m_GlossTexture, g_RscMgr.MakePath("WaterGloss.qbmp", "FX"));
    // Refilled for each new water with the same values. It must be done before the first grid is
    // built, because BuildPositions reads the table.
    water_FillSines();
    s_WaterLiving++;
}

water::~water()
{
    FreeGrid(TRUE);
    // The decrement comes first, so the lists are freed when the count reaches 0, that is, with
    // the last water.
    if (--s_WaterLiving == 0)
        water_FreeChoiceLists();
}

void water::OnInit() { SetBounds(vector3(0, 0, 0), bbox(vector3(-50, -50, -50), vector3(50, 50, 50))); }

void water::SetBounds(const vector3& Position, const bbox& Box)
{
    // Just the size of the box is used; Position places the volume, and an off-centre Min and Max
    // does not shift it.
    const vector3 Size = Box.Max - Box.Min;
    SetDimensions(Position, Size.x, Size.y, Size.z);
    m_FlagsC |= OBJECT_FLAG_C_SAVE; // kept in save states
    m_QuadSize = 100.0f;
    Rebuild();
}

void water::OnObjectActivate()
{
    volume::OnObjectActivate();
    // Deactivation frees the grid, so activation has to build it again. The level then starts at
    // its set height, with no transition and no ripples left over.
    Rebuild();
}

void water::OnObjectDeactivate()
{
    volume::OnObjectDeactivate();
    // The vertex data goes, but FALSE keeps the command list. Until the next Rebuild the cleared
    // flag makes the logic step return at once.
    FreeGrid(FALSE);
}

//------------------------------------------------------------------ grid

void water::Rebuild()
{
    // Jumps straight to the selected level, so a rebuild during a transition ends it.
    m_CurHeight = m_Heights[m_LevelIndex];
    const f32 hw = m_HalfDimensions.x, hd = m_HalfDimensions.z;
    // A usable spacing, at least three vertices a side (splashes, normals and
    // the surface query read neighbours) and within 16-bit indices.
    f32 q = (q_IsValid(m_QuadSize) && m_QuadSize > 0.0f) ? m_QuadSize : 100.0f;
    // Rounds the number of gaps to the nearest and adds one for the closing vertex. An extent of
    // 260 at spacing 100 is 2.6, so 3 gaps and 4 vertices; an extent of 100 would give 2 and is
    // raised to 3.
    auto Count = [&](f32 Extent) {
        const f32 f = Extent / q;
        s32 n = q_TruncClamp(f, 0, 65535);
        if (f - static_cast<f32>(n) >= 0.5f)
            n++;
        n += 1;
        return n < 3 ? 3 : n;
    };
    for (;;)
    {
        m_nX = Count(2.0f * hw);
        m_nZ = Count(2.0f * hd);
        // The product is taken in 64 bits, since two counts near 65536 would overflow 32. While
        // the grid is too large, the spacing grows by a quarter and both sides are counted again.
        if (static_cast<s64>(m_nX) * m_nZ <= WATER_MAX_VERTICES)
            break;
        q *= 1.25f;
    }
    // The real cell size comes from the rounded count, so the grid ends exactly at the box edge:
    // 260 over 3 gaps is about 86.7, not the 100 asked for.
    m_CellX = 2.0f * hw / static_cast<f32>(m_nX - 1);
    m_CellZ = 2.0f * hd / static_cast<f32>(m_nZ - 1);
    FreeGrid(FALSE);
    BuildGrid();
    // Must be set before the step below, which tests it to keep the water from freezing and then
    // clears it. That step has zero time, so it neither moves the level nor pushes or hurts the
    // player.
    m_bRebuilt = 1;
    OnAdvanceLogic(0.0f);
}

void water::FreeGrid(qbool bCommands)
{
    m_Positions.clear();
    m_Normals.clear();
    m_UVs.clear();
    m_Colors.clear();
    m_Indices.clear();
    m_H.clear();
    m_V.clear();
    // clear keeps the reserved memory, so shrink_to_fit asks for it to be given back.
    m_Positions.shrink_to_fit();
    m_Normals.shrink_to_fit();
    m_UVs.shrink_to_fit();
    m_Colors.shrink_to_fit();
    m_Indices.shrink_to_fit();
    m_H.shrink_to_fit();
    m_V.shrink_to_fit();
    m_VertexCount = m_StripCount = m_IndicesPerStrip = 0;
    // Nothing may read the freed arrays until the next build.
    m_WaterFlags &= static_cast<u8>(~WATER_FLAG_GRID_BUILT);
    if (bCommands)
        m_Commands.clear();
}

void water::BuildGrid()
{
    GetRotationMatrix(m_L2W, TRUE);
    m_W2L = m_L2W;
    // A matrix that can't be inverted falls back to the identity, so world queries still get
    // finite numbers.
    if (!m_W2L.InvertAffine())
        m_W2L.Identity();
    const f32 hw = m_HalfDimensions.x, hh = m_HalfDimensions.y, hd = m_HalfDimensions.z;
    m_VertexCount = m_nX * m_nZ;
    m_Positions.resize(m_VertexCount);
    m_Normals.assign(m_VertexCount, vector3(0, 1, 0));
    m_UVs.resize(m_VertexCount);
    m_Colors.assign(m_VertexCount, qcolor(m_Tint.R, m_Tint.G, m_Tint.B, m_MaxAlpha));
    // The density is the distance over which the texture coordinate grows by 1. At 800, a vertex
    // 400 units along gets 0.5. Zero would divide by zero and is replaced.
    const f32 UVD = m_UVDensity != 0.0f ? m_UVDensity : 800.0f;
    for (s32 r = 0; r < m_nZ; r++)
        for (s32 c = 0; c < m_nX; c++)
        {
            const s32 i = r * m_nX + c;
            // Vertices are in local space, from -hw to hw and from -hd to hd. The height is a
            // placeholder that BuildPositions overwrites.
            m_Positions[i] = vector3(c * m_CellX - hw, -hh, r * m_CellZ - hd);
            m_UVs[i] = vector2(c * m_CellX / UVD, r * m_CellZ / UVD);
        }
    // Strips along the longer side: one per pair of rows or columns.
    const s32 L = m_nX > m_nZ ? m_nX : m_nZ;
    // Long strips mean fewer of them. A grid of 4 by 3 vertices gives 2 strips of 8 indices, and a
    // square grid takes the column branch below.
    const s32 S = m_nX > m_nZ ? m_nZ : m_nX;
    m_StripCount = S - 1;
    m_IndicesPerStrip = 2 * L;
    m_Indices.resize(static_cast<size_t>(m_StripCount) * m_IndicesPerStrip);
    size_t o = 0;
    for (s32 k = 0; k < m_StripCount; k++)
        for (s32 i = 0; i < L; i++)
        {
            if (m_nZ < m_nX)
            {
                // Alternates between row k and the row after it. With 4 columns the first strip is
                // 0, 4, 1, 5, 2, 6, 3, 7.
                m_Indices[o++] = static_cast<u16>(k * m_nX + i);
                m_Indices[o++] = static_cast<u16>((k + 1) * m_nX + i);
            }
            else
            {
                // Column k + 1 comes before k here, so the triangles turn the same way as in the
                // row case.
                m_Indices[o++] = static_cast<u16>(i * m_nX + k + 1);
                m_Indices[o++] = static_cast<u16>(i * m_nX + k);
            }
        }
    // Ripple heights and speeds are kept for interactive water alone. The code that uses them
    // compares array sizes, which covers the flag being set without a rebuild.
    if (m_WaterFlags & WATER_FLAG_INTERACTIVE)
    {
        m_H.assign(m_VertexCount, 0.0f);
        m_V.assign(m_VertexCount, 0.0f);
    }
    SetupWaves();
    // BuildPositions returns at once without this flag, so it has to be set before that call, and
    // after the arrays and wave vectors are ready.
    m_WaterFlags |= WATER_FLAG_GRID_BUILT;
    BuildPositions();
}

void water::SetupWaves()
{
    for (s32 w = 0; w < WATER_WAVES; w++)
    {
        const f32 a = m_WaveAngle[w] * Q_PI / 180.0f;
        const f32 L = m_WaveLen[w];
        // The direction is divided by the wavelength, so a dot product with a position counts
        // waves. Angle 0 and length 200 give 0.005 along x, one wave every 200 units; 90 degrees
        // points along -z.
        m_WaveVector[w] = vector3(std::cos(a) / L, 0.0f, -std::sin(a) / L);
    }
}

void water::BuildPositions()
{
    qcontext Scope("water::Render - BuildPositions");
    if (!(m_WaterFlags & WATER_FLAG_GRID_BUILT) || m_Positions.empty())
        return;
    const f32 t = render_GetGameTime() * m_WaveClock;
    f32 kx[WATER_WAVES], kz[WATER_WAVES], Phase[WATER_WAVES], Amp[WATER_WAVES];
    s32 n = 0;
    for (s32 w = 0; w < WATER_WAVES; w++)
        if (m_WaveAmp[w] > 0.0f)
        {
            // Scales from waves to table steps: 0.005 waves per unit becomes 0.64 steps, and 200
            // units cover all 128 entries. Active waves are packed to the front, so the vertex
            // loop skips the rest.
            kx[n] = 128.0f * m_WaveVector[w].x;
            kz[n] = 128.0f * m_WaveVector[w].z;
            Phase[n] = t * m_WaveTime[w] * 20.371832f;
            Amp[n] = m_WaveAmp[w];
            n++;
        }
    // Amplitudes 10 and 6 become 5 and 3, so the sum stays within 8 of the level. With no active
    // wave the loop does not run, and nothing divides by zero.
    for (s32 i = 0; i < n; i++)
        Amp[i] *= 1.0f / static_cast<f32>(n); // the mean of the active waves
    // The level in local space: height 100 in a box of half height 50 puts the surface at 50, its
    // top face.
    const f32 Base = m_CurHeight - m_HalfDimensions.y;
    const bool bField = (m_WaterFlags & WATER_FLAG_INTERACTIVE) && m_H.size() == m_Positions.size();
    for (size_t v = 0; v < m_Positions.size(); v++)
    {
        vector3& P = m_Positions[v];
        f32 y = Base;
        // The clamp keeps the conversion to an integer in range, and the mask wraps the index both
        // ways: 130 becomes 2 and -1 becomes 127.
        for (s32 i = 0; i < n; i++)
            y += Amp[i] * s_WaterSines[q_TruncClamp(kz[i] * P.z + kx[i] * P.x + Phase[i], -0x40000000, 0x3FFFFFFF) & 127];
        if (bField)
            y += m_H[v];
        P.y = y;
    }
}

void water::BuildNormals()
{
    qcontext Scope("water::Render - BuildNormals");
    if (!(m_WaterFlags & WATER_FLAG_GRID_BUILT) || m_nX < 3 || m_nZ < 3)
        return;
    // Slopes are taken across two cells, from the vertex before to the one after, so the outer
    // vertices are left for the copies below.
    const f32 ix = 1.0f / (2.0f * m_CellX), iz = 1.0f / (2.0f * m_CellZ);
    for (s32 r = 1; r < m_nZ - 1; r++)
        for (s32 c = 1; c < m_nX - 1; c++)
        {
            const vector3& L = m_Positions[r * m_nX + c - 1];
            const vector3& R = m_Positions[r * m_nX + c + 1];
            const vector3& A = m_Positions[(r - 1) * m_nX + c];
            const vector3& B = m_Positions[(r + 1) * m_nX + c];
            // The exaggeration factor scales the height difference alone, so it makes the shading
            // steeper without moving vertices. The same is done along z.
            const vector3 T((R.x - L.x) * ix, (R.y - L.y) * m_NormalEx * ix, (R.z - L.z) * ix);
            const vector3 Bt((B.x - A.x) * iz, (B.y - A.y) * m_NormalEx * iz, (B.z - A.z) * iz);
            // The order of the cross product makes the normal point up: on flat water, z cross x
            // is +y.
            vector3 N = Bt.Cross(T);
            const f32 Inv = 1.0f / N.Length();
            // A zero-length normal has no finite inverse and is stored as a zero vector, not as
            // invalid numbers.
            N = q_IsValid(Inv) ? N * Inv : vector3(0, 0, 0);
            m_Normals[r * m_nX + c] = N;
        }
    // Edge vertices take the normal of their inner neighbour, rows first and then columns. A
    // corner thus ends up with the normal of the nearest interior vertex.
    for (s32 c = 0; c < m_nX; c++)
    {
        m_Normals[c] = m_Normals[m_nX + c];
        m_Normals[(m_nZ - 1) * m_nX + c] = m_Normals[(m_nZ - 2) * m_nX + c];
    }
    for (s32 r = 0; r < m_nZ; r++)
    {
        m_Normals[r * m_nX] = m_Normals[r * m_nX + 1];
        m_Normals[r * m_nX + m_nX - 1] = m_Normals[r * m_nX + m_nX - 2];
    }
}

//------------------------------------------------------------------ logic

void water::OnAdvanceLogic(f32 dt)
{
    if (!(m_WaterFlags & WATER_FLAG_GRID_BUILT))
        return;
    const f32 Diff = m_DesiredHeight - m_CurHeight;
    if (q_abs(Diff) > 0.001f)
    {
        const f32 Step = dt * m_TransSpeed;
        // Moves by at most Step and lands on the target without overshoot. At speed 20 and dt 0.5
        // the step is 10: 40 goes to 50 on the way to 100, and 95 goes straight to 100.
        m_CurHeight += Diff > 0.0f ? (Diff < Step ? Diff : Step) : (-Diff < Step ? Diff : -Step);
    }
    // Frozen far from both the camera and the player (never on the step after a rebuild).
    const vector3 Centre = m_WorldBBox.GetCenter();
    // With no view this stays 0, and the player can just lower it, so the water then counts as
    // near.
    f32 Distance = 0.0f;
    if (const view* pView = eng_GetView(0))
        Distance = (pView->GetPosition() - Centre).Length();
    if (object* pPlayer = PlayerExists() ? GetPlayer() : nullptr)
    {
        const f32 d = (pPlayer->GetPosition() - Centre).Length();
        Distance = d < Distance ? d : Distance;
    }
    if (Distance > m_FreezeDist && m_bRebuilt == 0)
        m_WaterFlags |= WATER_FLAG_FROZEN;
    else
        m_WaterFlags &= static_cast<u8>(~WATER_FLAG_FROZEN);
    m_bRebuilt = 0;
    // The current and the pain also run while the water is frozen; freezing holds back the ripples
    // below.
    if (dt > 0.00001f)
    {
        ApplyWaterForces(dt);
        ApplyWaterPain(dt);
    }
    if (!(m_WaterFlags & WATER_FLAG_FROZEN) && (m_WaterFlags & WATER_FLAG_RENDER) && (m_WaterFlags & WATER_FLAG_INTERACTIVE))
        ProcessHeightfield(dt);
}

void water::ProcessHeightfield(f32 dt)
{
    qcontext Scope("water::Logic - ProcessHeightfield");
    if (m_H.size() != static_cast<size_t>(m_VertexCount) || m_nX < 3 || m_nZ < 3)
        return;
    const s32 nX = m_nX;
    for (s32 r = 1; r < m_nZ - 1; r++)
        for (s32 c = 1; c < nX - 1; c++)
        {
            const s32 i = r * nX + c;
            // A vertex is pulled towards the mean of its four neighbours and keeps 97.5% of its
            // speed per call. A lone height of 10 at rest gets speed -9, and with dt 1/30 falls to
            // 9.7. Updating in place means the neighbours above and to the left already hold this
            // step's values.
            m_V[i] = m_V[i] * 0.975f + ((m_H[i - nX] + m_H[i + nX] + m_H[i + 1] + m_H[i - 1]) * 0.25f - m_H[i]) * 0.9f;
            m_H[i] = water_Clamp(m_H[i] + m_V[i] * dt, -m_InteractiveAmp, m_InteractiveAmp);
        }
    // The rim is held at 0, so ripples don't lift the water's edge, and the inner vertices have
    // fixed neighbours to read.
    for (s32 c = 0; c < nX; c++)
        m_H[c] = m_H[(m_nZ - 1) * nX + c] = 0.0f;
    for (s32 r = 0; r < m_nZ; r++)
        m_H[r * nX] = m_H[r * nX + nX - 1] = 0.0f;
}

void water::ApplyWaterForces(f32 dt)
{
    if (m_ForceDir.Length() < 0.01f || !PlayerExists())
        return;
    object* pPlayer = GetPlayer();
    // The type test has to come before the cast below, since the player object may be of another
    // class.
    if (!pPlayer || pPlayer->GetType() != WEMBLE_TYPE || !IsPointInWater(pPlayer->GetPosition()))
        return;
    // The current is a speed in units per second: 100 along x with dt 0.05 moves the player 5
    // units.
    static_cast<CharacterObject*>(pPlayer)->MoveBy(m_ForceDir * dt);
    wemble_sounds().Rumble(18, 1.0f); // the pulse table needs no player state
}

void water::ApplyWaterPain(f32 dt)
{
    qcontext Outer("water::ApplyWaterPain");
    qcontext Scope("water::Logic - PainEmission");
    if (m_PainType == 0)
        return;
    object* pPlayer = PlayerExists() ? GetPlayer() : nullptr;
    if (!pPlayer || !IsPointInWater(pPlayer->GetPosition()))
    {
        m_PainTimer = m_PainFreq; // the first step in the water hurts at once
        return;
    }
    m_PainTimer += dt;
    if (m_PainTimer < m_PainFreq)
        return;
    // Subtracting keeps the time left over, so the rhythm doesn't drift. With a period of 2 and dt
    // 0.1, the first step in the water reaches 2.1, hurts, and leaves 0.1. One call gives at most
    // one pain.
    m_PainTimer -= m_PainFreq;
    // Type 2 sends pain kind 17 with the poison time; other non-zero types send kind 16 with 0
    // there.
    const bool bPoison = m_PainType == 2;
    const vector3 P = pPlayer->GetPosition();
    // Both amounts are the pain amount; the force place carries the poison time.
    pPlayer->OnPain(GetGuid(), &P, 1.0f, m_PainAmt, m_PainAmt, bPoison ? water_PoisonSeconds(m_PoisonDur) : 0,
                    bPoison ? 17 : 16, 0);
}

//------------------------------------------------------------------ queries

qbool water::IsPointInWater(const vector3& Point)
{
    // Tested in local space, so a rotated water works too. The top of the box is the current
    // level: height 30 with half height 50 puts it at -20. Waves and ripples don't count.
    const vector3 L = m_W2L.Transform(Point);
    const vector3& h = m_HalfDimensions;
    const bbox Box(vector3(-h.x, -h.y, -h.z), vector3(h.x, m_CurHeight - h.y, h.z));
    return Box.Contains(L);
}

f32 water::GetDepth(const vector3& Point)
{
    if (!m_WorldBBox.Contains(Point))
        return 0.0f;
    // Without pitch or roll the depth is measured straight down in the world, whatever the yaw.
    // With a box bottom at -50 and a level of 30, a point at -30 is 10 deep. A point in the box
    // above the surface gives a negative value.
    if (m_Orientation.Pitch == 0.0f && m_Orientation.Roll == 0.0f)
        return m_CurHeight + m_WorldBBox.Min.y - Point.y;
    // In a tilted water the depth is measured along the water's own up axis.
    return (m_CurHeight - m_HalfDimensions.y) - m_W2L.Transform(Point).y;
}

f32 water::GetSurfaceHeight() { return m_CurHeight + m_WorldBBox.Min.y; }

void water::SetLevel(s32 Level, f32 Speed)
{
    // Levels outside 0 to 9, negative ones included, select level 9. This sets the target;
    // OnAdvanceLogic moves the surface there at the transition speed.
    m_LevelIndex = static_cast<s8>((Level < 0 || Level > 9) ? 9 : Level);
    m_DesiredHeight = m_Heights[m_LevelIndex];
    // A speed from a script: its magnitude; a non-finite one leaves the speed as it was.
    if (q_IsValid(Speed))
        m_TransSpeed = q_abs(Speed);
}

void water::MakeSplash(const vector3& Point, const vector3& Velocity, s32 Alpha, f32 StartSize, f32 EndSize, f32 Life)
{
    if (!(m_WaterFlags2 & WATER_FLAG2_SPLASH))
        return;
    // The splash is placed at least half a unit above the level, whatever the height of the point,
    // and a negative lift counts as positive.
    const vector3 At(Point.x, m_CurHeight + m_WorldBBox.Min.y + q_abs(m_SplashLift) + 0.5f, Point.z);
    g_WaterSplashMgr.AddSplash(At, Velocity, Life, static_cast<u8>(Alpha < 0 ? 0 : (Alpha > 255 ? 255 : Alpha)),
                               StartSize, EndSize, GetGuid());
    // The splash effect has been added by now; the rest disturbs the ripple field, which needs a
    // built grid with usable cells.
    if (!(m_WaterFlags & WATER_FLAG_INTERACTIVE) || m_H.size() != static_cast<size_t>(m_VertexCount) || m_nX < 3 ||
        m_nZ < 3 || !(m_CellX > 0.0f) || !(m_CellZ > 0.0f))
        return;
    const vector3 L = m_W2L.Transform(Point);
    const f32 fx = (L.x + m_HalfDimensions.x) / m_CellX, fz = (L.z + m_HalfDimensions.z) / m_CellZ;
    s32 c = q_TruncClamp(fx, -0x40000000, 0x3FFFFFFF), r = q_TruncClamp(fz, -0x40000000, 0x3FFFFFFF);
    // The cell is the whole part and these are the fractions within it: fx 2.25 gives c 2 and ax
    // 0.25. They are taken before the cell is clamped to the interior.
    const f32 ax = fx - static_cast<f32>(c), az = fz - static_cast<f32>(r);
    c = c < 1 ? 1 : (c > m_nX - 2 ? m_nX - 2 : c);
    r = r < 1 ? 1 : (r > m_nZ - 2 ? m_nZ - 2 : r);
    const f32 v = 0.0125f * Velocity.Length();
    // Speed 40 gives 0.5 and an impulse of 7.5. The floor of 0.1 means that even a still object
    // adds 1.5.
    const f32 Impulse = 15.0f * (v > 0.1f ? v : 0.1f);
    const s32 nX = m_nX;
    // The impulse is shared among four vertices by nearness. With ax 0.25 and az 0.5 the shares
    // are 0.375, 0.375, 0.125 and 0.125. Shares that would fall on the rim are dropped, as
    // ProcessHeightfield holds it at 0. That step also limits the heights.
    m_H[r * nX + c] += Impulse * (1.0f - ax) * (1.0f - az);
    const bool bDown = r + 1 < m_nZ - 1, bRight = c + 1 < m_nX - 1;
    if (bDown)
        m_H[(r + 1) * nX + c] += Impulse * (1.0f - ax) * az;
    if (bRight)
        m_H[r * nX + c + 1] += Impulse * ax * (1.0f - az);
    if (bDown && bRight)
        m_H[(r + 1) * nX + c + 1] += Impulse * ax * az;
}

void water::GetSurfacePoint(const vector3& Point, vector3& Surface, vector3& Normal)
{
    // Both outputs are set first, so the early return leaves a flat, upward surface at the current
    // level.
    Surface = Point;
    Normal.Set(0, 1, 0);
    if (!(m_WaterFlags & WATER_FLAG_GRID_BUILT) || m_Positions.size() != static_cast<size_t>(m_VertexCount) ||
        m_nX < 3 || m_nZ < 3 || !(m_CellX > 0.0f) || !(m_CellZ > 0.0f))
    {
        Surface.y = GetSurfaceHeight();
        return;
    }
    const vector3 L = m_W2L.Transform(Point);
    const f32 fx = (L.x + m_HalfDimensions.x) / m_CellX, fz = (L.z + m_HalfDimensions.z) / m_CellZ;
    s32 c = q_TruncClamp(fx, -0x40000000, 0x3FFFFFFF), r = q_TruncClamp(fz, -0x40000000, 0x3FFFFFFF);
    const f32 ax = fx - static_cast<f32>(c), az = fz - static_cast<f32>(r);
    // The upper limit is the second to last vertex, so c + 1 and r + 1 below stay inside the
    // arrays.
    c = c < 1 ? 1 : (c > m_nX - 2 ? m_nX - 2 : c);
    r = r < 1 ? 1 : (r > m_nZ - 2 ? m_nZ - 2 : r);
    auto Y = [&](s32 cc, s32 rr) { return m_Positions[rr * m_nX + cc].y; };
    // Blends along x on two rows and then along z between them. The drawn vertices are read, so
    // waves and ripples are included, as of the last BuildPositions.
    const f32 y0 = Y(c, r) + (Y(c + 1, r) - Y(c, r)) * ax;
    const f32 y1 = Y(c, r + 1) + (Y(c + 1, r + 1) - Y(c, r + 1)) * ax;
    const f32 y = y0 + (y1 - y0) * az;
    Surface.y = m_L2W.Transform(vector3(L.x, y, L.z)).y;
    vector3 N = m_Normals[r * m_nX + c] + m_Normals[(r + 1) * m_nX + c] + m_Normals[r * m_nX + c + 1] +
                m_Normals[(r + 1) * m_nX + c + 1];
    const f32 Inv = 1.0f / N.Length();
    N = q_IsValid(Inv) ? N * Inv : vector3(0, 0, 0);
    // A normal is a direction, so it is rotated without the translation of the full matrix.
    Normal = m_L2W.RotateVector(N);
}

void water::GetRandomPoint(vector3& Out)
{
    const vector3& h = m_HalfDimensions;
    // Picks from the whole box in local space and then turns it into the world, so the point can
    // lie above the current level.
    Out = m_L2W.Transform(vector3(h.x * q_frand(-1.0f, 1.0f), h.y * q_frand(-1.0f, 1.0f), h.z * q_frand(-1.0f, 1.0f)));
}

void water::CheckCollision()
{
    // Only the camera keeps above the surface; everything else passes through water.
    if (g_CollisionMgr.m_Kind != COLLISION_KIND_CAMERA_SPHERE)
        return;
    vector3 C[8];
    for (s32 i = 0; i < 8; i++)
        C[i] = GetCorner(i, TRUE);
    // These four corners are moved to the current surface, so the camera meets the water level and
    // not the top of the volume.
    for (s32 i : {2, 3, 6, 7})
        C[i].y = GetSurfaceHeight();
    // Two triangles for each of the six faces, given as corner numbers. The triangle's place in
    // this list is passed along as its id.
    static const u8 s_Tris[12][3] = {{3, 1, 5}, {3, 5, 7}, {7, 5, 4}, {7, 4, 6}, {2, 3, 7}, {2, 7, 6},
                                     {1, 0, 4}, {1, 4, 5}, {2, 3, 1}, {2, 1, 0}, {6, 4, 0}, {6, 0, 2}};
    g_CollisionMgr.StartApply(GetGuid());
    for (s32 t = 0; t < 12; t++)
        g_CollisionMgr.ApplyTriangle(&C[s_Tris[t][0]], &C[s_Tris[t][1]], &C[s_Tris[t][2]], static_cast<u32>(t));
    g_CollisionMgr.EndApply();
}
