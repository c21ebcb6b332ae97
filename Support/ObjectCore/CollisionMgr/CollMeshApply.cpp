// Applying collision meshes and the triangle cache to the current query, and
// the collision mesh's own query services (volume walk, gathering, debug
// drawing).
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "d3deng_draw.h"
#include "q_array.h"
#include "q_context.h"
#include "q_matrix.h"

namespace
{
// Sweeps shorter than this are skipped by the cylinder tests and by the cache's sphere test.
constexpr f32 APPLY_MIN_MOVE = 0.01f;
// Size of the candidate array on the stack in the cache walk; buckets found after it is full are
// not added.
constexpr s32 APPLY_MAX_CANDIDATES = 1024;
constexpr f32 APPLY_IDENTITY_EPSILON = 1e-7f;

// Dequantised, transformed vertices of the mesh being gathered.
qarray<vector3> s_GatherVerts;

// The Stamp advances at many places (every check, object, gathered object and
// cache group) and wraps through 0 without a walk there to notice; marks left
// from before the wrap would then read as this query's and hide triangles.
// Every user of the mark table calls this first: a Stamp below the last one
// seen means it wrapped, and the table starts clean. So does the same Stamp
// again: a second mesh under one Stamp (two meshes of one object, or the
// objects of a type-loop gather, which does not advance it) numbers its own
// triangles, and the marks of the first would hide them.
u16 s_LastMarkStamp = 0;

// Call it once directly before each walk, as a second call under the same Stamp clears the marks
// again. Going from Stamp 7 to 8 keeps the table; 8 followed by 8, or 65535 followed by 0, clears
// it.
void apply_SyncTriMarks()
{
    const u16 Stamp = g_CollisionMgr.GetStamp();
    if (Stamp <= s_LastMarkStamp)
        g_CollisionMgr.ClearTriMarks();
    s_LastMarkStamp = Stamp;
}

// Sums the squared differences from the identity over all 16 elements; indices 0, 5, 10 and 15 are
// the diagonal. A single element off by 0.001 adds 1e-6 and counts as different, while one off by
// 0.0001 adds 1e-8 and passes as identity.
bool apply_DiffersFromIdentity(const matrix4& M)
{
    f32 Sum = 0.0f;
    for (s32 i = 0; i < 16; i++)
    {
        const f32 d = M.m[i] - ((i % 5) == 0 ? 1.0f : 0.0f);
        Sum += d * d;
    }
    return Sum >= APPLY_IDENTITY_EPSILON;
}
} // namespace

//==============================================================================
// Collision meshes.

void collision_mgr::ApplyCollMesh(collmesh* pMesh)
{
    qcontext Scope("Coll:ApplyCollMesh");
    if (!pMesh)
        return;
    // The query kind picks the primitive test, and a kind not listed leaves the query untouched.
    // The cylinder, sphere and ray branches end in this class; the volume goes through the mesh,
    // which calls back into the manager for each triangle.
    switch (m_Kind)
    {
    case COLLISION_KIND_CYLINDER:
        ApplyCollMeshToCylinder(pMesh);
        break;
    case COLLISION_KIND_SPHERE:
    case COLLISION_KIND_CAMERA_SPHERE:
        ApplyCollMeshToSphere(pMesh);
        break;
    case COLLISION_KIND_RAY:
    case COLLISION_KIND_RAY2:
    case COLLISION_KIND_LOS:
        ApplyCollMeshToRay(pMesh);
        break;
    case COLLISION_KIND_VOLUME:
        pMesh->ApplyToQuery();
        break;
    default:
        break;
    }
}

void collision_mgr::ApplyCollMeshToCylinder(collmesh* pMesh)
{
    qcontext Scope("Collmgr:ApplyCollMeshToCylinder");
    // Returns before the marks are synchronised, so a skipped mesh leaves the mark table as it
    // was.
    if (m_CylLength < APPLY_MIN_MOVE)
        return;
    apply_SyncTriMarks();
    // The walk offers each triangle near the query box once, even when several cells list it. The
    // triangle's index in the mesh is passed on as its key.
    pMesh->Walk(GetQueryBBox(), m_Stamp, m_TriMarks,
                [this](s32 Tri, const vector3* pV, const bbox&) { T2C(pV, static_cast<u32>(Tri)); });
}

void collision_mgr::ApplyCollMeshToSphere(collmesh* pMesh)
{
    qcontext Scope("Collmgr:ApplyCollMeshToSphere");
    // There is no minimum move here, unlike the cylinder, so a sphere that stays in place is still
    // tested.
    apply_SyncTriMarks();
    pMesh->Walk(GetQueryBBox(), m_Stamp, m_TriMarks, [this](s32 Tri, const vector3* pV, const bbox&) {
        ApplyTriangleToSphere(&pV[0], &pV[1], &pV[2], static_cast<u32>(Tri));
    });
}

// The grid is walked by the box of the whole ray, not cell by cell along it, so triangles arrive
// in cell order and not by distance from the start.
void collision_mgr::ApplyCollMeshToRay(collmesh* pMesh)
{
    qcontext Scope("Collmgr:ApplyCollMeshToRay");
    apply_SyncTriMarks();
    pMesh->Walk(GetQueryBBox(), m_Stamp, m_TriMarks, [this](s32 Tri, const vector3* pV, const bbox&) {
        ApplyTriangleToRay(&pV[0], &pV[1], &pV[2], static_cast<u32>(Tri));
    });
}

// The mesh's side of the volume query. It works on the global manager, reading its box, Stamp and
// marks and handing each triangle back to ApplyTriangle.
void collmesh::ApplyToQuery()
{
    collision_mgr& CM = g_CollisionMgr;
    apply_SyncTriMarks();
    Walk(CM.GetQueryBBox(), CM.GetStamp(), CM.GetTriMarks(), [](s32 Tri, const vector3* pV, const bbox&) {
        g_CollisionMgr.ApplyTriangle(&pV[0], &pV[1], &pV[2], static_cast<u32>(Tri));
    });
}

// Adds the mesh's triangles to the manager's gather list by one of two routes. With a real
// transform the vertices are moved to world space and every triangle is tested, because the grid
// lies in mesh space and the gather box does not. Otherwise both share one space and the grid walk
// does the filtering.
void collmesh::GatherTriangles(const matrix4& L2W, guid Object)
{
    collision_mgr& CM = g_CollisionMgr;
    if (m_NTris <= 0)
        return;
    object* pObj = g_ObjMgr.LockObject(Object);
    const bbox& GatherBox = CM.GetGatherBBox();
    // A mesh flagged as world space ignores L2W altogether.
    if (!m_WorldSpace && apply_DiffersFromIdentity(L2W))
    {
        // The shared buffer only grows and is reused by later meshes, so its count may exceed this
        // mesh's vertex count. If it can't grow, nothing is gathered from this mesh.
        while (s_GatherVerts.GetCount() < m_NVerts)
            if (!s_GatherVerts.Append())
                return;
        // Transforms each vertex once, however many triangles share it.
        for (s32 v = 0; v < m_NVerts; v++)
            s_GatherVerts[v] = L2W.Transform(GetVertex(v));
        for (s32 t = 0; t < m_NTris; t++)
        {
            const vector3& V0 = s_GatherVerts[GetTriVertIndex(t, 0)];
            const vector3& V1 = s_GatherVerts[GetTriVertIndex(t, 1)];
            const vector3& V2 = s_GatherVerts[GetTriVertIndex(t, 2)];
            // The box is rebuilt from the transformed corners, since a rotation makes the
            // mesh-space box useless here. No mark table is needed on this route: the loop visits
            // each triangle once.
            bbox Box;
            Box.Min = Box.Max = V0;
            Box.AddPoint(V1);
            Box.AddPoint(V2);
            if (!coll_BoxesOverlap(Box, GatherBox))
                continue;
            // Only the low 8 bits of the surface flags are kept. If the owner can't be locked the
            // flags are 0, but its guid is still recorded.
            const u32 Flags = pObj ? static_cast<u8>(pObj->GetSurfaceFlags(t)) : 0;
            CM.AddGatherTriangle(&V0, &V1, &V2, static_cast<u32>(t), Flags, Object);
        }
        return;
    }
    apply_SyncTriMarks();
    // Walk grows the box by 4 on each side, so this route can also add triangles lying just
    // outside the gather box; the transformed route adds no such margin.
    Walk(GatherBox, CM.GetStamp(), CM.GetTriMarks(), [pObj, Object](s32 Tri, const vector3* pV, const bbox&) {
        const u32 Flags = pObj ? static_cast<u8>(pObj->GetSurfaceFlags(Tri)) : 0;
        g_CollisionMgr.AddGatherTriangle(&pV[0], &pV[1], &pV[2], static_cast<u32>(Tri), Flags, Object);
    });
}

void collmesh::Render(const matrix4& L2W, qbool bSolid, qbool bWireframe, const u8* pSurfaces)
{
    if (m_NTris <= 0)
        return;
    // The transform stays set until draw_ClearL2W at the end, so a return added in between would
    // leave it active for later drawing. The vertices and cells below are passed in mesh space.
    draw_SetL2W(L2W);
    for (s32 t = 0; t < m_NTris; t++)
    {
        vector3 V[3];
        GetTriVertsAndBBox(t, V, nullptr);
        if (bSolid)
        {
            qcolor Color(0, 128, 128, 255);
            // Without a surface table every triangle keeps the first colour. The switch matches
            // whole values, so a combination such as 3 gets the grey default and not a mix of 1
            // and 2.
            if (pSurfaces)
                switch (pSurfaces[t])
                {
                case 0: Color = qcolor(0, 128, 128, 255); break;
                case 1: Color = qcolor(0, 255, 0, 255); break;
                case 2: Color = qcolor(61, 89, 171, 255); break;
                case 4: Color = qcolor(255, 140, 0, 255); break;
                case 8: Color = qcolor(255, 0, 0, 255); break;
                case 16: Color = qcolor(0, 0, 0, 255); break;
                case 32: Color = qcolor(0, 0, 255, 255); break;
                case 64: Color = qcolor(255, 255, 0, 255); break;
                default: Color = qcolor(96, 96, 96, 255); break;
                }
            draw_Polygon(V, 3, Color, TRUE);
        }
        if (bWireframe)
            draw_Polygon(V, 3, qcolor(0, 255, 255, 255), FALSE);
    }
    // Outlines the grid cells, whether solid or wireframe drawing was asked for or not.
    for (s32 z = 0; z < m_NCells[2]; z++)
        for (s32 y = 0; y < m_NCells[1]; y++)
            for (s32 x = 0; x < m_NCells[0]; x++)
            {
                bbox Cell;
                Cell.Min = m_BBox.Min + vector3(x * m_CellSize.x, y * m_CellSize.y, z * m_CellSize.z);
                Cell.Max = Cell.Min + m_CellSize;
                draw_BBox(Cell, qcolor(255, 255, 0, 255));
            }
    draw_ClearL2W();
}

//==============================================================================
// The triangle cache.

void collision_mgr::ApplyPolyCache()
{
    qcontext Scope("Coll:ApplyPolyCache");
    // Only these two kinds use the cache; for the others, the camera sphere included, the call
    // does nothing.
    if (m_Kind == COLLISION_KIND_CYLINDER)
        ApplyPolyCacheToCylinder();
    else if (m_Kind == COLLISION_KIND_SPHERE)
        ApplyPolyCacheToSphere();
}

namespace
{
// The candidate buckets under the query box, grouped by object; Test runs
// for every polygon of each group with its keys not both marked.
template <class TEST> void apply_PolyCacheWalk(collision_mgr& CM, bool bCylinder, TEST&& Test)
{
    // Grown by 1 on each side; this same box selects the cells, the buckets and, inside Test, the
    // polygons.
    bbox Box = CM.GetQueryBBox();
    Box.Min -= vector3(1, 1, 1);
    Box.Max += vector3(1, 1, 1);
    s32 x0, y0, z0, x1, y1, z1;
    g_PolyCache.GetCellRange(Box, &x0, &y0, &z0, &x1, &y1, &z1);
    s16 Candidates[APPLY_MAX_CANDIDATES];
    s32 NumCandidates = 0;
    for (s32 x = x0; x <= x1; x++)
        for (s32 y = y0; y <= y1; y++)
            for (s32 z = z0; z <= z1; z++)
            {
                // First pass: collect bucket numbers from all cells in range. Testing waits until
                // the list is complete, because the buckets of one object can be spread over
                // several cells.
                polycache_cell* pCell = g_PolyCache.AcquireCell(x, y, z);
                for (s16 b = pCell->FirstBucket; b >= 0; b = g_PolyCache.GetBucket(b).Next)
                {
                    const polycache_bucket& B = g_PolyCache.GetBucket(b);
                    // A bucket needs at least one bit in common with the query's polygon mask.
                    // Only the cylinder also filters by object attributes.
                    if (!(B.CollisionMask & CM.m_PolyMask) || (bCylinder && !(B.AttrMask & CM.m_TypeMask)) ||
                        !coll_BoxesOverlap(B.Box, Box))
                        continue;
                    if (NumCandidates < APPLY_MAX_CANDIDATES)
                        Candidates[NumCandidates++] = b;
                }
            }
    bool Used[APPLY_MAX_CANDIDATES] = {};
    for (s32 First = 0; First < NumCandidates; First++)
    {
        // Already handled with an earlier bucket of the same owner. With owners A, B, A the first
        // round takes candidates 0 and 2, and the second takes 1.
        if (Used[First])
            continue;
        const guid Owner = g_PolyCache.GetBucket(Candidates[First]).Guid;
        // Set before the tests, so that it names the owner of the polygons while they run.
        CM.m_ApplyGuid = Owner;
        // Keys are only unique within one owner, so each group gets its own Stamp. All buckets of
        // the group share it, which lets a triangle met again in another bucket be recognised.
        CM.AdvanceStamp();
        apply_SyncTriMarks();
        const u16 Stamp = CM.GetStamp();
        u16* pMarks = CM.GetTriMarks();
        // Starting at First is enough: each earlier candidate has been used by now.
        for (s32 c = First; c < NumCandidates; c++)
        {
            if (Used[c])
                continue;
            const polycache_bucket& B = g_PolyCache.GetBucket(Candidates[c]);
            if (B.Guid != Owner)
                continue;
            Used[c] = true;
            for (s32 p = 0; p < B.NumPolys; p++)
            {
                const polycache_poly& P = B.Polys[p];
                const u32 k1 = P.Key1(), k2 = P.Key2();
                // The polygon is dropped only when both halves are done. With one half still open
                // it goes to Test, which checks each key separately and does the marking.
                if (pMarks[k1] == Stamp && pMarks[k2] == Stamp)
                    continue;
                Test(B, P, k1, k2, Box, Stamp, pMarks);
            }
        }
    }
}

// Extreme(axis, false) gives the corner lowest on that axis and Extreme(axis, true) the highest,
// with 0, 1, 2 for x, y, z. The polygon's box is thus read from its corners without being stored
// or built. Touching counts as overlap.
bool apply_PolyBoxOverlaps(const polycache_bucket& B, const polycache_poly& P, const bbox& Box)
{
    return B.PolyVert(P, P.Extreme(0, false)).x <= Box.Max.x && B.PolyVert(P, P.Extreme(0, true)).x >= Box.Min.x &&
           B.PolyVert(P, P.Extreme(2, false)).z <= Box.Max.z && B.PolyVert(P, P.Extreme(2, true)).z >= Box.Min.z &&
           B.PolyVert(P, P.Extreme(1, false)).y <= Box.Max.y && B.PolyVert(P, P.Extreme(1, true)).y >= Box.Min.y;
}

// Uses the bucket's stored normal if the polygon has one, else computes it from the first three
// corners. The fourth corner of a quad plays no part, so both halves are tested with the same
// normal.
vector3 apply_PolyNormal(const polycache_bucket& B, const polycache_poly& P)
{
    if (P.NormalIndex() != POLYCACHE_NORMAL_NONE)
        return B.Normals[P.NormalIndex()];
    vector3 N = (B.PolyVert(P, 1) - B.PolyVert(P, 0)).Cross(B.PolyVert(P, 2) - B.PolyVert(P, 0));
    N.SafeNormalize();
    return N;
}
} // namespace

void collision_mgr::ApplyPolyCacheToCylinder()
{
    qcontext Scope("Collmgr:ApplyPolyCacheToCylinder");
    if (m_CylLength < APPLY_MIN_MOVE)
        return;
    // The cached corners go into the tests as they are, so a transform left over from an earlier
    // object must not be applied.
    m_HasTransform = 0;
    const vector3 Move = m_CylMove;
    apply_PolyCacheWalk(*this, true,
                        [this, &Move](const polycache_bucket& B, const polycache_poly& P, u32 k1, u32 k2,
                                      const bbox& Box, u16 Stamp, u16* pMarks) {
                            const bool bFloor = (P.W0 & POLYCACHE_W0_FLAT_FLOOR) != 0;
                            // A straight up or down move runs parallel to a vertical polygon and
                            // can't run into its face. This and the floor test come first because
                            // they need only the flag word and the move.
                            if ((P.W0 & POLYCACHE_W0_VERTICAL) && Move.x == 0.0f && Move.z == 0.0f)
                                return;
                            // A flat floor can only stop a downward move; level and rising moves
                            // skip it.
                            if (bFloor && !(Move.y < 0.0f))
                                return;
                            if (!apply_PolyBoxOverlaps(B, P, Box))
                                return;
                            const vector3 N = apply_PolyNormal(B, P);
                            const vector3* pA = &B.PolyVert(P, 0);
                            // A quad A, B, C, D is split along A-C into A, B, C with key k1 and A,
                            // C, D with key k2.
                            const vector3* Tri1[3] = {pA, &B.PolyVert(P, 1), &B.PolyVert(P, 2)};
                            const vector3* Tri2[3] = {pA, &B.PolyVert(P, 2), &B.PolyVert(P, 3)};
                            // A triangle is stored with its fourth corner equal to its first, so
                            // the second half exists only when the two differ.
                            const bool bQuad = P.D() != P.A();
                            if (bFloor)
                            {
                                // The floor's plane is known without a normal: up, with D = -y.
                                // For a floor at y = 250, D is -250, and Normal.Dot(p) + D is 0 on
                                // the surface.
                                plane Floor;
                                Floor.Normal = vector3(0, 1, 0);
                                Floor.D = -pA->y;
                                if (pMarks[k1] != Stamp)
                                {
                                    // Marked before the test, so the half counts as done whether
                                    // it was hit or not.
                                    pMarks[k1] = Stamp;
                                    HorizT2C(Tri1, &Floor, k1);
                                }
                                if (bQuad && pMarks[k2] != Stamp)
                                {
                                    pMarks[k2] = Stamp;
                                    HorizT2C(Tri2, &Floor, k2);
                                }
                                return;
                            }
                            // Drops polygons that the move leaves or runs nearly along. Move is
                            // the full displacement, not a unit vector: a fall of 10 onto an
                            // upward normal gives -10 and is tested, while a move along the
                            // surface gives 0 and is dropped.
                            if (N.Dot(Move) > -0.01f)
                                return;
                            plane Plane;
                            Plane.Normal = N;
                            // Puts corner A on the plane, so that Normal.Dot(p) + D is 0 there.
                            // Both halves of a quad share this plane.
                            Plane.D = -N.Dot(*pA);
                            if (pMarks[k1] != Stamp)
                            {
                                pMarks[k1] = Stamp;
                                PC_T2C(Tri1, &Plane, k1);
                            }
                            if (bQuad && pMarks[k2] != Stamp)
                            {
                                pMarks[k2] = Stamp;
                                PC_T2C(Tri2, &Plane, k2);
                            }
                        });
}

void collision_mgr::ApplyPolyCacheToSphere()
{
    qcontext Scope("Collmgr:ApplyPolyCacheToSphere");
    // The displacement is built from the sweep's two ends and serves both the minimum length test
    // and the facing test below.
    const vector3 Move = m_SphEnd - m_SphStart;
    if (Move.Length() < APPLY_MIN_MOVE)
        return;
    m_HasTransform = 0;
    apply_PolyCacheWalk(*this, false,
                        [this, &Move](const polycache_bucket& B, const polycache_poly& P, u32 k1, u32 k2,
                                      const bbox& Box, u16 Stamp, u16* pMarks) {
                            if (!apply_PolyBoxOverlaps(B, P, Box))
                                return;
                            const vector3 N = apply_PolyNormal(B, P);
                            // Looser than the cylinder's facing test: a move parallel to the
                            // polygon gives 0 and is still tested here. Only moves clearly away
                            // from the front side are dropped.
                            if (!(N.Dot(Move) < 0.01f))
                                return;
                            const bool bQuad = P.D() != P.A();
                            if (pMarks[k1] != Stamp)
                            {
                                pMarks[k1] = Stamp;
                                ApplyTriangleToSphere(&B.PolyVert(P, 0), &B.PolyVert(P, 1), &B.PolyVert(P, 2), k1);
                            }
                            if (bQuad && pMarks[k2] != Stamp)
                            {
                                pMarks[k2] = Stamp;
                                // The second half takes corners 0, 2 and 3, the same split and
                                // winding as in the cylinder version, and is skipped for
                                // triangles.
                                ApplyTriangleToSphere(&B.PolyVert(P, 0), &B.PolyVert(P, 2), &B.PolyVert(P, 3), k2);
                            }
                        });
}
