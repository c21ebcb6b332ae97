// The occluder manager: occluder polygons, their per-frame occlusion volumes,
// the cheap and the exact box tests, and the occluder file.
//
// "%sOccluders.occdat" (little-endian):
//   u32 not used
//   u32 occluder count N
//   N x { u32 vertex count n; n x (f32 x, f32 y, f32 z) }
// The polygon is convex and planar; its vertex order sets the normal (right-hand
// rule). Counts are checked against the file before any vertex is read; an
// occluder of fewer than 3 or more than 8 vertices is skipped (its vertices
// consumed) and logged.
#include "Support/Render/OccluderMgr/OccluderMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/Wall/Wall.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_reader.h"

// Keeps a table of convex polygons and answers whether a box is hidden behind them from the
// current eye. Load fills the table through AddOccluder, polygons from the file first and walls
// after them. SetView then picks the polygons worth testing, stores their indices in m_Usable and
// builds planes that enclose the space behind each one. The box tests read those planes, so their
// answers hold for the eye of the last SetView. Hits counted by the cheap tests feed back into the
// order that the next SetView chooses.
occluder_mgr g_OccluderMgr;

namespace
{
// Smallest divisor used when cutting an edge or projecting a corner, so that neither divides by
// zero.
constexpr f32 OCC_MIN_DENOMINATOR = 1e-5f;

// How many later calls a box found visible goes untested, taken in turn through m_HintRotation.
// Uneven values spread the retests of many boxes over different frames. With 8 stored, the next
// eight calls count down and answer FALSE, and the ninth tests again.
const u8 s_HintSkips[16] = {8, 13, 6, 9, 15, 4, 12, 5, 7, 10, 3, 11, 2, 14, 1, 16};

// Silhouette corners of a box by eye region (-1 ends a list).
const s8 s_Silhouettes[27][7] = {
    {2, 6, 4, 5, 1, 3, -1}, {0, 4, 5, 1, 3, 2, -1}, {4, 5, 7, 3, 2, 0, -1}, {4, 0, 1, 3, 2, 6, -1},
    {0, 2, 3, 1, -1},       {0, 1, 5, 7, 3, 2, -1}, {7, 6, 4, 0, 1, 3, -1}, {1, 3, 7, 6, 2, 0, -1},
    {1, 5, 7, 6, 2, 0, -1}, {6, 4, 5, 1, 0, 2, -1}, {1, 0, 4, 5, -1},       {0, 4, 5, 7, 3, 1, -1},
    {2, 6, 4, 0, -1},       {-1},                   {3, 1, 5, 7, -1},       {7, 6, 4, 0, 2, 3, -1},
    {2, 3, 7, 6, -1},       {5, 7, 6, 2, 3, 1, -1}, {6, 7, 5, 1, 0, 2, -1}, {1, 0, 4, 6, 7, 5, -1},
    {0, 4, 6, 7, 3, 1, -1}, {5, 4, 0, 2, 6, 7, -1}, {4, 6, 7, 5, -1},       {1, 5, 4, 6, 7, 3, -1},
    {3, 7, 5, 4, 0, 2, -1}, {4, 6, 2, 3, 7, 5, -1}, {1, 5, 4, 6, 2, 3, -1},
};

// Lays the box out so that the minimum and maximum of one axis are three places apart. The
// selectors are indices into this layout.
void occ_BoxFloats(const bbox& B, f32* b)
{
    b[0] = B.Min.x;
    b[1] = B.Min.y;
    b[2] = B.Min.z;
    b[3] = B.Max.x;
    b[4] = B.Max.y;
    b[5] = B.Max.z;
}

// Picks, per axis, which box value gives the smallest signed distance to the plane (near) and
// which gives the largest (far). A normal of (-1, 0, 0) gives near {3, 1, 2}, which starts with
// Max.x, and far {0, 4, 5}. Two corners then stand for all eight.
void occ_Selectors(const plane& P, s32* pNear, s32* pFar)
{
    pNear[0] = P.Normal.x < 0 ? 3 : 0;
    pNear[1] = P.Normal.y < 0 ? 4 : 1;
    pNear[2] = P.Normal.z < 0 ? 5 : 2;
    if (pFar)
    {
        pFar[0] = pNear[0] == 3 ? 0 : 3;
        pFar[1] = pNear[1] == 4 ? 1 : 4;
        pFar[2] = pNear[2] == 5 ? 2 : 5;
    }
}

// Signed distance of the one corner that pSel names; b must come from occ_BoxFloats.
f32 occ_CornerDistance(const plane& P, const f32* b, const s32* pSel)
{
    return P.Normal.x * b[pSel[0]] + P.Normal.y * b[pSel[1]] + P.Normal.z * b[pSel[2]] + P.D;
}

// Keeps the part of a polygon on the non-negative side of a plane (at most
// OCCLUDER_MAX_CLIP_VERTS points; the rest are dropped). With pOutNeg the part
// on the negative side is written too. Returns the kept count.
s32 occ_ClipPolygon(const plane& P, const vector3* pIn, s32 N, vector3* pOut, vector3* pOutNeg = nullptr,
                    s32* pNegCount = nullptr)
{
    // Walks the edges in order, so both output polygons keep the winding of the input. A point
    // exactly on the plane counts as kept.
    s32 nOut = 0, nNeg = 0;
    for (s32 i = 0; i < N; i++)
    {
        const vector3& a = pIn[i];
        const vector3& b = pIn[(i + 1) % N];
        const f32 d0 = P.Distance(a), d1 = P.Distance(b);
        if (d0 >= 0)
        {
            if (nOut < OCCLUDER_MAX_CLIP_VERTS)
                pOut[nOut++] = a;
        }
        else if (pOutNeg && nNeg < OCCLUDER_MAX_CLIP_VERTS)
            pOutNeg[nNeg++] = a;
        // The edge changes sides, so the crossing point goes to both parts and they share the cut.
        // With d0 = 3 and d1 = -1, Den is -4 and the point lies 0.75 of the way from a to b.
        if ((d0 >= 0) != (d1 >= 0))
        {
            f32 Den = d1 - d0;
            if (std::fabs(Den) < OCC_MIN_DENOMINATOR)
                Den = Den < 0 ? -OCC_MIN_DENOMINATOR : OCC_MIN_DENOMINATOR;
            const vector3 X = a + (b - a) * (-d0 / Den);
            if (nOut < OCCLUDER_MAX_CLIP_VERTS)
                pOut[nOut++] = X;
            if (pOutNeg && nNeg < OCCLUDER_MAX_CLIP_VERTS)
                pOutNeg[nNeg++] = X;
        }
    }
    if (pNegCount)
        *pNegCount = nNeg;
    return nOut;
}
} // namespace

occluder_mgr::occluder_mgr()
{
    Clear();
}

// Also runs from the constructor and at the start of Load, so a load switches the manager back on
// and drops all earlier occluders.
void occluder_mgr::Clear()
{
    std::memset(static_cast<void*>(m_Occluders), 0, sizeof(m_Occluders));
    m_Count = 0;
    m_bEnabled = TRUE;
    m_Eye = vector3(0, 0, 0);
    m_Forward.Normal = vector3(0, 0, 1);
    m_Forward.D = 0;
    m_Right = vector3(1, 0, 0);
    m_Up = vector3(0, 1, 0);
    m_Look = vector3(0, 0, 1);
    m_UsableCount = 0;
    m_HintRotation = 0;
    m_ForwardSel[0] = 0;
    m_ForwardSel[1] = 1;
    m_ForwardSel[2] = 2;
    // A zero plane gives distance 0 for any point, which the clipper keeps, so these planes cut
    // nothing until SetView fills them.
    for (plane& P : m_SidePlanes)
    {
        P.Normal = vector3(0, 0, 0);
        P.D = 0;
    }
    // The hook captures nothing and asks g_OccluderMgr, whichever instance ran Clear.
    obj_SetOccludedHook([](const bbox& Box, s32* pHint) { return g_OccluderMgr.IsBBoxOccludedWithHint(Box, pHint); });
}

// Appends one polygon and derives its box, centroid and plane. A full table or a vertex count out
// of range leaves the table as it was, without a message.
void occluder_mgr::AddOccluder(const vector3* pVerts, s32 NVerts, s32 Source)
{
    if (m_Count >= OCCLUDER_MAX || NVerts < 3 || NVerts > OCCLUDER_MAX_VERTS)
        return;
    occluder& O = m_Occluders[m_Count++];
    std::memset(static_cast<void*>(&O), 0, sizeof(O));
    O.NVerts = NVerts;
    vector3 Sum(0, 0, 0);
    O.BBox.Min = O.BBox.Max = pVerts[0];
    for (s32 i = 0; i < NVerts; i++)
    {
        O.Verts[i] = pVerts[i];
        Sum += pVerts[i];
        O.BBox.AddPoint(pVerts[i]);
    }
    O.Centroid = Sum * (1.0f / f32(NVerts));
    vector3 N(0, 0, 0);
    // Sums the cross products of neighbouring vertices around the centroid. In a convex planar
    // polygon they all point the same way, so leaving out the closing pair changes the length and
    // not the direction. A unit square sums to 1.5 before it is normalised.
    for (s32 j = 0; j + 1 < NVerts; j++)
        N += (O.Verts[j] - O.Centroid).Cross(O.Verts[j + 1] - O.Centroid);
    const f32 Len = N.Length();
    if (Len > 0)
        N = N * (1.0f / Len);
    O.Plane.Normal = N;
    O.Plane.D = -N.Dot(O.Centroid);
    O.bValid = TRUE;
    O.Source = Source;
}

// Adds to the table without clearing it; Load clears first.
qbool occluder_mgr::LoadFromMemory(const void* pData, size_t Size, const char* pFileName)
{
    const char* pFile = pFileName ? pFileName : "?";
    qreader In(pData, Size);
    In.SetName(pFile);
    // An occluder with a vertex that is no number is skipped with its line.
    In.RefuseNonFinite();
    In.ReadU32();
    const u32 Count = In.ReadU32();
    if (In.Failed())
    {
        q_DebugMsg("occluder_mgr::Load: %s: header cut short\n", pFile);
        return FALSE;
    }
    // Each occluder takes at least its 4-byte vertex count.
    if (Count > In.Remaining() / 4)
    {
        q_DebugMsg("occluder_mgr::Load: %s: occluder count %u does not fit the file\n", pFile, Count);
        return FALSE;
    }
    for (u32 i = 0; i < Count; i++)
    {
        const u32 n = In.ReadU32();
        // Dividing the remaining bytes avoids a product that could wrap: 357913942 * 12 is 8 in 32
        // bits.
        if (In.Failed() || n > In.Remaining() / 12)
        {
            q_DebugMsg("occluder_mgr::Load: %s: occluder %u: vertex count %u does not fit the file\n", pFile, i, n);
            return FALSE;
        }
        if (n < 3 || n > u32(OCCLUDER_MAX_VERTS))
        {
            q_DebugMsg("occluder_mgr::Load: %s: occluder %u has %u vertices (3 to %d); skipped\n", pFile, i, n,
                       OCCLUDER_MAX_VERTS);
            // Steps over the 12 bytes of each vertex so that the next read lands on the following
            // occluder's count.
            In.Skip(size_t(n) * 12);
            continue;
        }
        if (m_Count >= OCCLUDER_MAX)
        {
            q_DebugMsg("occluder_mgr::Load: %s: occluder %u passes the %d occluders; skipped\n", pFile, i,
                       OCCLUDER_MAX);
            In.Skip(size_t(n) * 12);
            continue;
        }
        vector3 V[OCCLUDER_MAX_VERTS];
        const s32 NonFiniteBefore = In.NonFiniteCount();
        // Bad equal to n means no faulty vertex; otherwise it is the first one. The loop reads on
        // after a fault, so the reader ends at the next occluder and this case needs no Skip.
        u32 Bad = n;
        for (u32 v = 0; v < n; v++)
        {
            V[v].x = In.ReadF32("vertex");
            V[v].y = In.ReadF32("vertex");
            V[v].z = In.ReadF32("vertex");
            if (Bad == n && In.NonFiniteCount() > NonFiniteBefore)
                Bad = v;
        }
        if (Bad < n)
        {
            q_DebugMsg("occluder_mgr::Load: %s: occluder %u: vertex %u is not a finite number; skipped\n", pFile, i,
                       Bad);
            continue;
        }
        AddOccluder(V, s32(n), 1);
    }
    return TRUE;
}

// The first root whose file opens ends the search, even if reading or parsing it then fails. The
// walls are added in either case.
void occluder_mgr::Load()
{
    Clear();
    for (s32 Root = 0; Root < 4; Root++)
    {
        const char* pRoot = g_RscMgr.GetRootPath(Root);
        if (!pRoot)
            continue;
        const std::string Path = std::string(pRoot) + "Occluders.occdat";
        Q_FILE* pFile = q_fopen(Path.c_str(), "rb");
        if (!pFile)
            continue;
        const s32 Length = q_flength(pFile);
        std::vector<u8> Data(Length > 0 ? size_t(Length) : 0);
        const s32 Read = Length > 0 ? q_fread(Data.data(), 1, Length, pFile) : 0;
        q_fclose(pFile);
        if (Read == Length)
            LoadFromMemory(Data.data(), Data.size(), Path.c_str());
        else
            q_DebugMsg("occluder_mgr::Load: %s: read %d of %d bytes\n", Path.c_str(), Read, Length);
        break;
    }
    RefreshWallOccluders();
}

void occluder_mgr::RefreshWallOccluders()
{
    // File occluders form an unbroken run at the front because Load adds them before the walls.
    // That run is kept; everything after it is dropped and gathered again, so this can be called
    // repeatedly without duplicates.
    s32 Keep = 0;
    while (Keep < m_Count && m_Occluders[Keep].Source == 1)
        Keep++;
    for (s32 i = Keep; i < m_Count; i++)
        m_Occluders[i].bValid = FALSE;
    m_Count = Keep;
    const s32 Depth = g_ObjMgr.StartTypeLoop(WALL_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pWall = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!pWall || !wall_IsOccluder(pWall))
            continue;
        vector3 Corners[4];
        wall_GetCorners(pWall, Corners);
        AddOccluder(Corners, 4, 0);
    }
    // The loop must be closed with the depth that StartTypeLoop returned; nothing inside it
    // returns early.
    g_ObjMgr.EndTypeLoop(Depth);
}

//------------------------------------------------------------------------------
// Per frame.

void occluder_mgr::SetView(const view& View)
{
    if (!m_bEnabled)
        return;
    m_Eye = View.GetPosition();
    m_Look = View.GetViewZ();
    m_Right = View.GetViewX();
    m_Up = View.GetViewY();
    m_Forward.Normal = m_Look;
    // Puts the plane through the eye, so distance to it is depth along the view direction.
    m_Forward.D = -m_Eye.Dot(m_Look);
    occ_Selectors(m_Forward, m_ForwardSel, nullptr);
    const plane* pPlanes = View.GetViewPlanes(VIEW_SPACE_WORLD);
    for (s32 i = 0; i < 4; i++)
        m_SidePlanes[i] = pPlanes[i];

    s32 Candidates[OCCLUDER_MAX];
    s32 nCandidates = 0;
    vector3 Buf[2][OCCLUDER_MAX_CLIP_VERTS];
    for (s32 i = 0; i < m_Count; i++)
    {
        occluder& O = m_Occluders[i];
        if (!O.bValid)
            continue;
        // Reset before the early exits below, so an occluder that leaves the view does not stay
        // usable from the last frame.
        O.ScreenArea = 0;
        O.bUsable = FALSE;
        const s32 In = View.BBoxInView(O.BBox, VIEW_SPACE_WORLD);
        if (In == 0)
            continue;
        s32 n = O.NVerts;
        for (s32 v = 0; v < n; v++)
            Buf[0][v] = O.Verts[v];
        s32 Cur = 0;
        // Only a box reported as 2 has its polygon clipped. The two buffers take turns as input
        // and output, and Cur names the one holding the latest result.
        if (In == 2)
            for (s32 p = 0; p < VIEW_PLANE_COUNT && n > 0; p++)
            {
                n = occ_ClipPolygon(pPlanes[p], Buf[Cur], n, Buf[Cur ^ 1]);
                Cur ^= 1;
            }
        if (n == 0)
            continue;
        vector3 S[OCCLUDER_MAX_CLIP_VERTS];
        for (s32 v = 0; v < n; v++)
            View.PointToScreen(&S[v], Buf[Cur][v], VIEW_SPACE_WORLD);
        // Adds up a fan of triangles from S[0], which gives twice the signed area; the sign
        // depends on which face is seen. A 100 by 50 rectangle gives 5000 + 5000, so the area is
        // 5000.
        f32 Cross = 0;
        for (s32 v = 1; v + 1 < n; v++)
            Cross += (S[v].x - S[0].x) * (S[v + 1].y - S[0].y) - (S[v].y - S[0].y) * (S[v + 1].x - S[0].x);
        O.ScreenArea = 0.5f * std::fabs(Cross);
        Candidates[nCandidates++] = i;
    }

    // Largest on screen first, then the most useful of the last frame first.
    for (s32 a = 0; a < nCandidates; a++)
    {
        s32 Best = a;
        for (s32 b = a + 1; b < nCandidates; b++)
            if (m_Occluders[Candidates[b]].ScreenArea > m_Occluders[Candidates[Best]].ScreenArea)
                Best = b;
        std::swap(Candidates[a], Candidates[Best]);
    }
    // Area decides which occluders make the cut. The hit counts then only reorder those chosen, so
    // that the cheap tests tend to succeed early.
    m_UsableCount = nCandidates < OCCLUDER_MAX_USABLE ? nCandidates : OCCLUDER_MAX_USABLE;
    for (s32 a = 0; a < m_UsableCount; a++)
    {
        s32 Best = a;
        for (s32 b = a + 1; b < m_UsableCount; b++)
            if (m_Occluders[Candidates[b]].HitCount > m_Occluders[Candidates[Best]].HitCount)
                Best = b;
        std::swap(Candidates[a], Candidates[Best]);
        m_Usable[a] = Candidates[a];
    }

    for (s32 u = 0; u < m_UsableCount; u++)
    {
        occluder& O = m_Occluders[m_Usable[u]];
        O.bUsable = TRUE;
        const s32 n = O.NVerts;
        // Planes 0 to n-1 pass through the eye and one edge each; plane n is the polygon itself,
        // which keeps things in front of it from counting as hidden.
        O.Volume[n] = O.Plane;
        for (s32 i = 0; i < n; i++)
        {
            vector3 N = (O.Verts[i] - m_Eye).Cross(O.Verts[(i + 1) % n] - m_Eye);
            const f32 Len = N.Length();
            // An eye in line with an edge gives no cross product. The zero normal then yields
            // distance 0, which the cheap test accepts.
            N = Len > 0 ? N * (1.0f / Len) : vector3(0, 0, 0);
            const f32 L2 = N.LengthSquared();
            if (L2 > 0 && (L2 < 0.9999f || L2 > 1.0001f))
                N = N * (1.0f / std::sqrt(L2));
            O.Volume[i].Normal = N;
            O.Volume[i].D = -m_Eye.Dot(N);
        }
        // The edge planes and the polygon's plane face the same way relative to the eye, so one
        // check settles them all. After it, the positive side of each is the hidden space. For a
        // polygon at z = 10 facing an eye at the origin, the plane turns to (0, 0, 1) with D =
        // -10.
        if (O.Plane.Distance(m_Eye) > 0)
            for (s32 i = 0; i <= n; i++)
            {
                O.Volume[i].Normal = -O.Volume[i].Normal;
                O.Volume[i].D = -O.Volume[i].D;
            }
        // Must follow the flip, because the selectors depend on the signs of the normals.
        for (s32 i = 0; i <= n; i++)
            occ_Selectors(O.Volume[i], O.NearSel[i], O.FarSel[i]);
    }
    // Cleared only after the ordering above has used them; from here they count hits until the
    // next SetView.
    for (s32 i = 0; i < m_Count; i++)
        m_Occluders[i].HitCount = 0;
}

// If even the near corner is not outside a plane, the whole box is inside it. This asks whether
// one occluder hides the box alone; several that cover it jointly are left to ExactTest.
qbool occluder_mgr::IsHiddenBy(const occluder& O, const f32* b) const
{
    for (s32 i = 0; i <= O.NVerts; i++)
        if (occ_CornerDistance(O.Volume[i], b, O.NearSel[i]) < 0)
            return FALSE;
    return TRUE;
}

// The exact path does not raise HitCount, so it has no say in the next frame's order.
qbool occluder_mgr::IsBBoxOccluded(const bbox& Box, qbool bExact)
{
    if (!m_bEnabled || m_UsableCount == 0)
        return FALSE;
    if (bExact)
        return ExactTest(Box);
    f32 b[6];
    occ_BoxFloats(Box, b);
    for (s32 u = 0; u < m_UsableCount; u++)
    {
        occluder& O = m_Occluders[m_Usable[u]];
        if (IsHiddenBy(O, b))
        {
            O.HitCount++;
            return TRUE;
        }
    }
    return FALSE;
}

qbool occluder_mgr::IsBBoxOccludedWithHint(const bbox& Box, s32* pHint)
{
    if (!m_bEnabled || m_UsableCount == 0 || !pHint)
        return FALSE;
    // Bit 31 marks a remembered occluder, bits 0 to 7 hold its index and bits 8 to 15 the calls
    // left to skip. A hit on occluder 5 stores 0x80000005.
    u32 Hint = u32(*pHint);
    const u32 Skip = (Hint >> 8) & 0xFF;
    if (Skip)
    {
        *pHint = s32((Hint & ~0xFF00u) | ((Skip - 1) << 8));
        return FALSE;
    }
    f32 b[6];
    occ_BoxFloats(Box, b);
    if (Hint & OCCLUDER_HINT_VALID)
    {
        const u32 Index = Hint & 0xFF;
        if (Index < u32(OCCLUDER_MAX))
        {
            occluder& O = m_Occluders[Index];
            // The index refers to m_Occluders and not to a place in m_Usable, so it outlives the
            // reordering in SetView. bUsable must be checked because the occluder may not have
            // been chosen this frame.
            if (O.bUsable && IsHiddenBy(O, b))
            {
                O.HitCount++;
                return TRUE;
            }
        }
    }
    for (s32 u = 0; u < m_UsableCount; u++)
    {
        occluder& O = m_Occluders[m_Usable[u]];
        if (IsHiddenBy(O, b))
        {
            O.HitCount++;
            *pHint = s32(OCCLUDER_HINT_VALID | u32(m_Usable[u]));
            return TRUE;
        }
    }
    *pHint = s32(u32(s_HintSkips[m_HintRotation]) << 8);
    m_HintRotation = (m_HintRotation + 1) % 16;
    return FALSE;
}

// Finds boxes hidden by several occluders together. It sorts the occluders against the box,
// projects the box's outline onto one plane, clips it to the view and lets ClipRecursive look for
// an uncovered piece.
qbool occluder_mgr::ExactTest(const bbox& Box)
{
    f32 b[6];
    occ_BoxFloats(Box, b);
    for (s32 u = 0; u < m_UsableCount; u++)
    {
        occluder& O = m_Occluders[m_Usable[u]];
        O.StraddleMask = 0;
        O.bExcluded = FALSE;
        for (s32 i = 0; i <= O.NVerts; i++)
        {
            if (occ_CornerDistance(O.Volume[i], b, O.NearSel[i]) <= 0)
            {
                // The far corner is not inside either, so the whole box lies outside this plane
                // and the occluder cannot hide any of it.
                if (occ_CornerDistance(O.Volume[i], b, O.FarSel[i]) <= 0)
                {
                    O.bExcluded = TRUE;
                    break;
                }
                // The box crosses plane i, so ClipRecursive has to cut along it. Planes whose bit
                // stays clear hold the whole box and need no cut.
                O.StraddleMask |= 1u << i;
            }
        }
        if (!O.bExcluded && O.StraddleMask == 0)
            return TRUE;
    }

    // Depth of the box's nearest corner. A box that comes closer than 1 unit, or reaches behind
    // the eye, is reported visible before any projection.
    const f32 Depth = occ_CornerDistance(m_Forward, b, m_ForwardSel);
    if (Depth < 1)
        return FALSE;
    // Numbers the 27 regions around the box as 9 per x step, 3 per y step and 1 per z step, with
    // 13 in the middle. An eye below Min.x and within the other two ranges gives 4, whose corners
    // are the Min.x face.
    s32 Region = 13;
    if (m_Eye.x < Box.Min.x)
        Region -= 9;
    else if (m_Eye.x > Box.Max.x)
        Region += 9;
    if (m_Eye.y < Box.Min.y)
        Region -= 3;
    else if (m_Eye.y > Box.Max.y)
        Region += 3;
    if (m_Eye.z < Box.Min.z)
        Region -= 1;
    else if (m_Eye.z > Box.Max.z)
        Region += 1;
    // The eye is within the box on all three axes, so there is no outline and the box counts as
    // visible.
    if (Region == 13)
        return FALSE;
    vector3 Poly[2][OCCLUDER_MAX_CLIP_VERTS];
    s32 n = 0;
    for (s32 k = 0; s_Silhouettes[Region][k] >= 0; k++)
    {
        const s32 c = s_Silhouettes[Region][k];
        // Bits 4, 2 and 1 of the corner number choose the maximum of x, y and z: corner 6 is
        // (Max.x, Max.y, Min.z).
        const vector3 P(b[(c & 4) ? 3 : 0], b[(c & 2) ? 4 : 1], b[(c & 1) ? 5 : 2]);
        f32 Dist = m_Forward.Distance(P);
        if (std::fabs(Dist) < OCC_MIN_DENOMINATOR)
            Dist = OCC_MIN_DENOMINATOR;
        // Slides the corner along its ray from the eye to the depth of the nearest corner, which
        // makes the outline flat and leaves it the same on screen. With Depth 4, a corner at
        // distance 10 moves to 0.4 of its ray.
        Poly[0][n++] = m_Eye + (P - m_Eye) * (Depth / Dist);
    }
    s32 Cur = 0;
    for (s32 p = 0; p < 4; p++)
    {
        n = occ_ClipPolygon(m_SidePlanes[p], Poly[Cur], n, Poly[Cur ^ 1]);
        Cur ^= 1;
        // No part of the outline is within the view, which is answered as hidden.
        if (n == 0)
            return TRUE;
    }
    return ClipRecursive(0, Poly[Cur], n);
}

// TRUE when the usable occluders from Depth onwards cover the whole polygon. Running out of
// occluders means an uncovered piece, and so does a piece of one or two points.
qbool occluder_mgr::ClipRecursive(s32 Depth, const vector3* pPoly, s32 N)
{
    if (N <= 2 || N > OCCLUDER_MAX_CLIP_VERTS || Depth >= m_UsableCount)
        return FALSE;
    const occluder& O = m_Occluders[m_Usable[Depth]];
    if (O.bExcluded)
        return ClipRecursive(Depth + 1, pPoly, N);
    // Each buffer holds a whole clipped polygon: the clipper writes at most OCCLUDER_MAX_CLIP_VERTS.
    std::vector<vector3> Kept(OCCLUDER_MAX_CLIP_VERTS), Next(OCCLUDER_MAX_CLIP_VERTS), Escape(OCCLUDER_MAX_CLIP_VERTS);
    // Works on copies because pPoly may be the Escape buffer of the calling level. Each level
    // needs buffers of its own, since it goes on clipping after the inner call returns.
    std::copy(pPoly, pPoly + N, Kept.begin());
    s32 n = N;
    for (s32 i = 0; i <= O.NVerts; i++)
    {
        if (!(O.StraddleMask & (1u << i)))
            continue;
        s32 nEscape = 0;
        const s32 nKept = occ_ClipPolygon(O.Volume[i], Kept.data(), n, Next.data(), Escape.data(), &nEscape);
        // The piece outside this plane is not hidden by this occluder, so the later ones must
        // cover it. One uncovered piece settles the answer for the whole box.
        if (nEscape > 0 && !ClipRecursive(Depth + 1, Escape.data(), nEscape))
            return FALSE;
        std::swap(Kept, Next);
        n = nKept;
        if (n == 0)
            break;
    }
    // Whatever is left lies inside all the planes of this occluder, and each piece cut away was
    // covered by others.
    return TRUE;
}

//------------------------------------------------------------------------------
// Debug drawing.

void occluder_mgr::RenderOccluder(const occluder& O, u32 Fill, u32 Edge)
{
    // A fan from vertex 0 fills the polygon, which works because it is convex. The edges are drawn
    // without the depth buffer so that they show through walls.
    draw_Begin(DRAW_TRIANGLES, DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_CULL_NONE);
    draw_Color(qcolor(Fill));
    for (s32 i = 1; i + 1 < O.NVerts; i++)
    {
        draw_Vertex(O.Verts[0]);
        draw_Vertex(O.Verts[i]);
        draw_Vertex(O.Verts[i + 1]);
    }
    draw_End();
    for (s32 i = 0; i < O.NVerts; i++)
        draw_Line(O.Verts[i], O.Verts[(i + 1) % O.NVerts], qcolor(Edge), DRAW_NO_ZBUFFER);
}

void occluder_mgr::RenderAllOccluders()
{
    for (s32 i = 0; i < m_Count; i++)
        if (m_Occluders[i].bValid)
            RenderOccluder(m_Occluders[i], 0x20FF0000u, 0xFFFF0000u);
}

void occluder_mgr::RenderUsableOccluders()
{
    // Shows the choice made by the last SetView, in its testing order.
    for (s32 u = 0; u < m_UsableCount; u++)
        RenderOccluder(m_Occluders[m_Usable[u]], 0x2000FF00u, 0xFF00FF00u);
}
