// Intersection primitives: swept spheres and segments against points,
// triangles, spheres and boxes; the static cylinder-triangle overlap.
#include "Support/ObjectCore/CollisionMgr/CollisionPrims.h"

#include "q_context.h"

#include <cmath>
#include <limits>

namespace
{
// Unit vector, or zero when the reciprocal length is not a valid number.
vector3 prim_Normalized(const vector3& v)
{
    // A zero vector makes the reciprocal infinite, so the check below turns it into a zero result
    // instead of passing NaN on to the callers.
    f32 L2 = v.LengthSquared();
    f32 Inv = 1.0f / std::sqrt(L2);
    if (!std::isfinite(Inv))
        return vector3(0.0f, 0.0f, 0.0f);
    return vector3(v.x * Inv, v.y * Inv, v.z * Inv);
}

// Points out of the front face as the winding gives it. A triangle without area gets a zero
// normal: the sphere sweep then falls through to its edge tests, and the ray test finds no hit.
vector3 prim_TriNormal(const vector3& V0, const vector3& V1, const vector3& V2)
{
    return prim_Normalized((V1 - V0).Cross(V2 - V0));
}

// Corners numbered 4X + 2Y + Z (0 for the minimum, 1 for the maximum on each axis).
vector3 prim_Corner(const bbox& Box, s32 i)
{
    return vector3((i & 4) ? Box.Max.x : Box.Min.x, (i & 2) ? Box.Max.y : Box.Min.y, (i & 1) ? Box.Max.z : Box.Min.z);
}

// Two triangles per side, wound so that the normals point outward. Row {5, 3, 1} has corners
// (1,0,1), (0,1,1) and (0,0,1), whose cross product is +Z on the Z maximum side. Swapping two
// entries of a row would turn that triangle's front face inward.
const s32 s_BoxTris[12][3] = {{5, 3, 1}, {5, 7, 3}, {0, 1, 2}, {1, 3, 2}, {4, 0, 6}, {6, 0, 2},
                              {4, 7, 5}, {4, 6, 7}, {7, 2, 3}, {7, 6, 2}, {5, 1, 0}, {5, 0, 4}};
} // namespace

bool SweepSphereVsPoint(const vector3* pStart, const vector3* pMove, f32 r, const vector3* pPoint, f32* pT,
                        vector3* pContact)
{
    const f32 L = pMove->Length();
    // Too short a move has no usable direction, so it reports no hit even when the sphere already
    // covers the point.
    if (L < 0.0001f)
        return false;
    const vector3 Dir = *pMove / L;
    const vector3 ToPoint = *pPoint - *pStart;
    const f32 E = ToPoint.Dot(Dir);
    // A point beside or behind the start is no hit even when overlapped; one more than r past the
    // end cannot be reached.
    if (E <= 0.0f || E - L > r)
        return false;
    const f32 D2 = ToPoint.LengthSquared();
    if (D2 <= r * r)
    {
        *pT = 0.0f;
        *pContact = *pPoint;
        return true;
    }
    // D2 - E * E is the squared distance of the point from the line of travel. With r = 1, a move
    // of 10 and a point 5 ahead and 0.6 aside, F is 0.64, the centre stops at 5 - 0.8 = 4.2 and t
    // is 0.42.
    const f32 F = r * r - (D2 - E * E);
    if (F < 0.0f)
        return false;
    const f32 E2 = E - std::sqrt(F);
    if (E2 > L)
        return false;
    *pT = E2 / L;
    *pContact = *pPoint;
    return true;
}

bool PointInTriangle(const f32 Point[3], const f32 Verts[9], const vector3* pNormal)
{
    // The test runs in two dimensions: the axis with the largest normal component is dropped,
    // which keeps the projected triangle as large as possible.
    const f32 Ax = std::fabs(pNormal->x), Ay = std::fabs(pNormal->y), Az = std::fabs(pNormal->z);
    s32 i1, i2;
    f32 Dropped;
    if (Ax > Ay && Ax > Az)
    {
        i1 = 2;
        i2 = 1;
        Dropped = pNormal->x;
    }
    else if (Ay > Az)
    {
        i1 = 0;
        i2 = 2;
        Dropped = pNormal->y;
    }
    else
    {
        i1 = 1;
        i2 = 0;
        Dropped = pNormal->z;
    }
    // A normal facing the other way along the dropped axis swaps the two kept axes, so the
    // projected winding is the same for both facings.
    if (!(Dropped > 0.0f))
    {
        s32 Swap = i1;
        i1 = i2;
        i2 = Swap;
    }
    // Solves Point = V0 + o * e + m * f. For (0,0,0), (4,0,0), (0,4,0) and the point (1,2,0), i1
    // is y and i2 is x; e1 is 0, so the first branch gives m = 2/4 = 0.5 and o = 1/4 = 0.25, and
    // the sum 0.75 is inside.
    const f32 e1 = Verts[3 + i1] - Verts[i1], e2 = Verts[3 + i2] - Verts[i2];
    const f32 f1 = Verts[6 + i1] - Verts[i1], f2 = Verts[6 + i2] - Verts[i2];
    const f32 p1 = Point[i1] - Verts[i1], p2 = Point[i2] - Verts[i2];
    f32 m, o;
    if (e1 > -0.0001f && e1 < 0.0001f)
    {
        m = p1 / f1;
        o = (p2 - f2 * m) / e2;
    }
    else
    {
        m = (e1 * p2 - e2 * p1) / (e1 * f2 - e2 * f1);
        o = (p1 - f1 * m) / e1;
    }
    // A projection without area divides by zero, and the resulting NaN or infinity fails these
    // comparisons.
    return m >= 0.0f && m <= 1.0f && o >= 0.0f && o + m <= 1.0f;
}

bool SweepSphereVsTriangle(const vector3 Verts[3], const vector3* pStart, const vector3* pEnd, f32 r, f32* pT,
                           vector3* pContact, s32* pEdgeContact)
{
    const vector3 N = prim_TriNormal(Verts[0], Verts[1], Verts[2]);
    const f32 D = -N.Dot(Verts[0]);
    const vector3 M = *pEnd - *pStart;
    const f32 NM = N.Dot(M);
    if (NM > 0.0f)
        return false; // moving away from the front face
    // Rejects a sphere that starts wholly behind the plane or is still wholly in front of it at
    // the end.
    if (N.Dot(*pStart) + D < -r || N.Dot(*pEnd) + D > r)
        return false;

    // Face: the sphere's nearest point reaching the plane.
    const vector3 Q = *pStart - N * r;
    // Num is minus the plane distance of Q. A start 5 above the plane with r = 1 and a move of 10
    // straight down gives Num = -4, NM = -10 and t = 0.4.
    const f32 Num = -(D + N.Dot(Q));
    f32 t;
    if (NM == 0.0f)
    {
        if (Num < 0.0f)
            return false; // parallel and clear of the plane
        t = -std::numeric_limits<f32>::infinity(); // parallel and cutting it: edges only
    }
    else
        t = Num / NM;
    // If the plane is not reached within the move, no edge or vertex in it can be reached either.
    if (t > 1.0f)
        return false;
    // A negative t means the sphere already cuts the plane at the start, which leaves only the
    // edges and vertices to try.
    if (t >= 0.0f)
    {
        const vector3 P = Q + M * t;
        const f32 Pt[3] = {P.x, P.y, P.z};
        const f32 V[9] = {Verts[0].x, Verts[0].y, Verts[0].z, Verts[1].x, Verts[1].y,
                          Verts[1].z, Verts[2].x, Verts[2].y, Verts[2].z};
        if (PointInTriangle(Pt, V, &N))
        {
            *pT = t;
            *pContact = P;
            *pEdgeContact = 0;
            return true;
        }
    }

    // Edges, then the vertices no edge test settled.
    static const s32 s_Edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    // 2 lies outside the valid 0..1 and stands for no hit yet.
    f32 Best = 2.0f;
    vector3 Contact(0.0f, 0.0f, 0.0f);
    // One bit per vertex that needs no test of its own.
    u32 Marked = 0;
    const f32 MM = M.Dot(M);
    for (s32 e = 0; e < 3; e++)
    {
        const s32 a = s_Edges[e][0], b = s_Edges[e][1];
        const vector3& K = Verts[a];
        const vector3 E = Verts[b] - K;
        const vector3 B = *pStart - K;
        const f32 EM = E.Dot(M), EB = E.Dot(B), EE = E.Dot(E);
        // Roots of qa * t * t + qb * t + qc are the times when the centre is exactly r from the
        // edge's infinite line. For an edge (0,0,0) to (4,0,0), start (1,0,5), move (0,0,-10) and
        // r = 1 they are 0.4 and 0.6; the first gives s = 0.25 and the contact (1,0,0).
        const f32 qa = EM * EM - MM * EE;
        const f32 qb = 2.0f * (EB * EM - EE * M.Dot(B));
        const f32 qc = r * r * EE + EB * EB - EE * B.Dot(B);
        const f32 Disc = qb * qb - 4.0f * qa * qc;
        if (Disc < 0.0f)
        {
            // The path never comes within r of the whole line, so both vertices on it are out of
            // reach too.
            Marked |= (1u << a) | (1u << b);
            continue;
        }
        // A move nearly parallel to the edge has no usable roots; its end vertices stay unmarked
        // and are tested below.
        if (std::fabs(qa) > 0.0001f)
        {
            const f32 Sq = std::sqrt(Disc);
            const f32 t1 = (Sq - qb) / (2.0f * qa);
            const f32 t2 = (-qb - Sq) / (2.0f * qa);
            const f32 te = t1 < t2 ? t1 : t2;
            if (te >= 0.0f && te <= 1.0f)
            {
                const vector3 C = *pStart + M * te;
                const f32 s = E.Dot(C - K) / EE;
                if (s >= 0.0f && s <= 1.0f && te < Best)
                {
                    Best = te;
                    Contact = K + E * s;
                    // Both vertices lie on this line, so neither can be touched earlier than te.
                    Marked |= (1u << a) | (1u << b);
                }
            }
        }
    }
    if (Marked != 7u)
        for (s32 v = 0; v < 3; v++)
        {
            if (Marked & (1u << v))
                continue;
            f32 tv;
            vector3 cv;
            // The strict comparison keeps an edge contact when a vertex is reached at the same
            // time.
            if (SweepSphereVsPoint(pStart, &M, r, &Verts[v], &tv, &cv) && tv < Best)
            {
                Best = tv;
                Contact = Verts[v];
            }
        }
    if (Best < 2.0f)
    {
        *pT = Best;
        *pContact = Contact;
        *pEdgeContact = 1;
        return true;
    }
    return false;
}

bool RayVsTriangle(const vector3 Verts[3], const vector3* pStart, const vector3* pEnd, f32* pT, vector3* pPoint)
{
    const vector3 N = prim_TriNormal(Verts[0], Verts[1], Verts[2]);
    const f32 D = -N.Dot(Verts[0]);
    const f32 DS = N.Dot(*pStart) + D;
    // The start may lie on the plane but the end must be strictly behind it. The negated forms
    // also reject NaN.
    if (!(DS >= 0.0f) || !(N.Dot(*pEnd) + D < 0.0f))
        return false;
    const vector3 Seg = *pEnd - *pStart;
    const f32 Div = Seg.Dot(N);
    // A start 3 in front and an end 1 behind give DS = 3, Div = -4 and t = 0.75.
    const f32 t = Div == 0.0f ? 0.0f : -DS / Div;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    const vector3 P = *pStart + Seg * t;
    for (s32 i = 0; i < 3; i++)
    {
        const vector3 E = Verts[(i + 1) % 3] - Verts[i];
        // N x E points into the triangle, so a negative product is outside that edge. The small
        // tolerance keeps a ray from slipping between two triangles that share an edge. E is not
        // normalized, so the distance allowed shrinks as the edge gets longer.
        if (N.Cross(E).Dot(P - Verts[i]) < -0.001f)
            return false;
    }
    *pT = t;
    *pPoint = P;
    return true;
}

bool SphereVsRay(const vector3* pCentre, f32 r, const vector3* pStart, const vector3* pEnd, f32* pT,
                 vector3* pPoint)
{
    const vector3 ToQ = pCentre->GetClosestVectorToSegment(*pStart, *pEnd);
    const vector3 Q = *pCentre + ToQ;
    const f32 D2 = ToQ.LengthSquared();
    if (!(D2 < r * r))
        return false;
    const vector3 SQ = Q - *pStart;
    const f32 h = SQ.Length();
    // Steps back from the nearest point by half the chord. With r = 5, a ray passing 3 from the
    // centre and h = 10, e is 10 - 4 = 6. A negative e means the start is inside, hence the clamp
    // to 0.
    f32 e = h - std::sqrt(r * r - D2);
    if (e < 0.0f)
        e = 0.0f;
    const vector3 P = h == 0.0f ? *pStart : *pStart + SQ / h * e;
    const f32 t = e / (*pEnd - *pStart).Length();
    // A segment without length gives 0/0 above, and the negated test rejects that NaN.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    *pT = t;
    *pPoint = P;
    return true;
}

bool SweepSphereVsSphere(const vector3* pCentre, f32 rStatic, f32 rMoving, const vector3* pStart,
                         const vector3* pEnd, f32* pT, vector3* pContact)
{
    f32 t;
    vector3 H;
    // Growing the static sphere by the moving radius reduces the sweep to a ray, and H is the
    // moving centre at contact. Radii 2 and 1 with the static centre 10 ahead on a move of 20 put
    // H at 7, t at 0.35 and the contact at 8.
    if (!SphereVsRay(pCentre, rStatic + rMoving, pStart, pEnd, &t, &H))
        return false;
    vector3 Dir = *pCentre - H;
    if (Dir.SafeNormalize())
        *pContact = H + Dir * rMoving;
    else
        *pContact = H;
    *pT = t;
    return true;
}

void BoxToTriangles(const bbox* pBox, vector3 Out[36])
{
    for (s32 t = 0; t < 12; t++)
        for (s32 k = 0; k < 3; k++)
            Out[t * 3 + k] = prim_Corner(*pBox, s_BoxTris[t][k]);
}

bool SweepSphereVsBox(const bbox* pBox, const vector3* pStart, const vector3* pEnd, f32 r, f32* pT,
                      vector3* pContact, plane* pFacePlane, plane* pContactPlane)
{
    vector3 V[36];
    BoxToTriangles(pBox, V);
    bool bHit = false;
    f32 BestT = 0.0f;
    vector3 BestContact(0.0f, 0.0f, 0.0f);
    plane BestFace, BestContactPlane;
    for (s32 i = 0; i < 12; i++)
    {
        const vector3* pTri = &V[i * 3];
        f32 t;
        vector3 Contact;
        s32 Edge;
        if (!SweepSphereVsTriangle(pTri, pStart, pEnd, r, &t, &Contact, &Edge))
            continue;
        // On equal times the triangle earlier in the table wins, which settles hits on the
        // diagonal shared by the two halves of a side.
        if (bHit && !(t < BestT))
            continue;
        plane ContactPlane;
        if (Edge)
        {
            const vector3 Centre = *pStart + (*pEnd - *pStart) * t;
            // On an edge or corner the contact plane faces the sphere's centre at time t, while
            // the face plane remains that of the triangle.
            ContactPlane.Setup(Contact, prim_Normalized(Centre - Contact));
        }
        else
        {
            ContactPlane.Normal = prim_TriNormal(pTri[0], pTri[1], pTri[2]);
            ContactPlane.D = -ContactPlane.Normal.Dot(pTri[0]);
        }
        BestFace.Setup(pTri[0], pTri[1], pTri[2]);
        BestContactPlane = ContactPlane;
        BestT = t;
        BestContact = Contact;
        bHit = true;
    }
    if (!bHit || !(BestT >= 0.0f && BestT <= 1.0f))
        return false;
    *pT = BestT;
    *pContact = BestContact;
    *pFacePlane = BestFace;
    *pContactPlane = BestContactPlane;
    return true;
}

bool RayVsBox(const bbox* pBox, const vector3* pStart, const vector3* pEnd, f32* pT, vector3* pPoint,
              plane* pFacePlane, plane* pFacePlane2)
{
    vector3 V[36];
    BoxToTriangles(pBox, V);
    bool bHit = false;
    f32 BestT = 0.0f;
    vector3 BestPoint(0.0f, 0.0f, 0.0f);
    plane BestPlane;
    for (s32 i = 0; i < 12; i++)
    {
        const vector3* pTri = &V[i * 3];
        f32 t;
        vector3 P;
        if (!RayVsTriangle(pTri, pStart, pEnd, &t, &P))
            continue;
        if (bHit && !(t < BestT))
            continue;
        BestPlane.Normal = prim_TriNormal(pTri[0], pTri[1], pTri[2]);
        BestPlane.D = -BestPlane.Normal.Dot(pTri[0]);
        BestT = t;
        BestPoint = P;
        bHit = true;
    }
    if (!bHit || !(BestT >= 0.0f && BestT <= 1.0f))
        return false;
    *pT = BestT;
    *pPoint = BestPoint;
    *pFacePlane = BestPlane;
    *pFacePlane2 = BestPlane;
    return true;
}

//==============================================================================
// Cylinder against triangle.

void GetPlaneCornerSelection(const plane* pPlane, s32 Far[3])
{
    for (s32 a = 0; a < 3; a++)
        Far[a] = pPlane->Normal[a] >= 0.0f ? 1 : 0;
}

bool BoxStraddlesPlane(const plane* pPlane, const bbox* pBox, const s32 Far[3])
{
    // F is the corner farthest along the normal and N the one opposite. The other six have
    // distances between these two, so two tests decide. Far must come from the same plane.
    vector3 F, N;
    for (s32 a = 0; a < 3; a++)
    {
        F[a] = Far[a] ? pBox->Max[a] : pBox->Min[a];
        N[a] = Far[a] ? pBox->Min[a] : pBox->Max[a];
    }
    return pPlane->Distance(F) >= 0.0f && pPlane->Distance(N) <= 0.0f;
}

bool CylinderTriangleIntersect(const vector3 Tri[3], const plane* pTriPlane, const vector3* pBase, f32 Height,
                               f32 Radius, vector3* pContact, vector3* pNormal)
{
    qcontext Scope("Coll:C&TIntersect?");
    // Moves the base to the origin, so the cylinder's axis becomes the y axis and distances from
    // it need only x and z.
    const vector3 P[3] = {Tri[0] - *pBase, Tri[1] - *pBase, Tri[2] - *pBase};

    // Clip to the slab 0 <= y <= Height.
    vector3 Poly[12];
    s32 n = 0;
    // Called only where S and E lie on different sides of the height Y, so the divisor is not
    // zero.
    auto Cross = [](const vector3& S, const vector3& E, f32 Y) { return S + (E - S) * ((Y - S.y) / (E.y - S.y)); };
    for (s32 i = 0; i < 3; i++)
    {
        const vector3& S = P[i];
        const vector3& E = P[(i + 1) % 3];
        // Each edge adds its start if that is inside the slab, then its crossings in the order
        // met, so Poly keeps the triangle's winding. An end exactly on a limit is left for the
        // next edge to add as its start.
        if (S.y < 0.0f)
        {
            if (E.y > 0.0f)
                Poly[n++] = Cross(S, E, 0.0f);
            if (E.y > Height)
                Poly[n++] = Cross(S, E, Height);
        }
        else if (S.y > Height)
        {
            if (E.y < Height)
                Poly[n++] = Cross(S, E, Height);
            if (E.y < 0.0f)
                Poly[n++] = Cross(S, E, 0.0f);
        }
        else
        {
            Poly[n++] = S;
            if (E.y < 0.0f)
                Poly[n++] = Cross(S, E, 0.0f);
            else if (E.y > Height)
                Poly[n++] = Cross(S, E, Height);
        }
    }
    if (n == 0)
        return false; // the triangle lies wholly above or below the cylinder

    const vector3& TN = pTriPlane->Normal;
    s32 Count1 = 0, Count2 = 0;
    for (s32 i = 0, Prev = n - 1; i < n; Prev = i++)
    {
        const vector3& W = Poly[Prev];
        const vector3& Q = Poly[i];
        const f32 dx = Q.x - W.x, dz = Q.z - W.z;
        const f32 dd = dx * dx + dz * dz;
        // Finds the point of the edge nearest the axis as seen from above. A vertical edge has dd
        // = 0 and uses its first end.
        f32 s = dd > 0.0f ? -(dx * W.x + dz * W.z) / dd : 0.0f;
        if (s < 0.0f)
            s = 0.0f;
        if (s > 1.0f)
            s = 1.0f;
        const vector3 O = W + (Q - W) * s;
        if (O.x * O.x + O.z * O.z < Radius * Radius)
        {
            vector3 N;
            // On steep triangles, or away from the outer 1 unit at the bottom and top, the push is
            // horizontal towards the axis. If that is within 0.8 of the triangle's normal, the
            // normal itself is used: with TN = (1,0,0), a contact direction of (0.6,0,0.8) gives
            // 0.6 and stays.
            if (std::fabs(TN.y) < 0.1f || !(O.y <= 1.0f || O.y >= Height - 1.0f))
            {
                N = prim_Normalized(vector3(-O.x, 0.0f, -O.z));
                if (N.Dot(TN) > 0.8f)
                    N = TN;
            }
            else
                N = TN;
            *pNormal = N;
            *pContact = *pBase + O;
            return true;
        }
        // Notes on which side of this edge the axis passes, seen from above.
        if (dz * W.x - dx * W.z > 0.0f)
            Count1++;
        else
            Count2++;
    }
    // No edge came within the radius, so the cylinder overlaps only if its axis runs through the
    // inside of the polygon, that is, lies on the same side of every edge. Which side that is
    // depends on whether the triangle faces up or down.
    if (TN.y >= 0.0f)
    {
        if (Count1 != 0)
            return false;
        *pContact = *pBase;
    }
    else
    {
        if (Count2 != 0)
            return false;
        *pContact = *pBase + vector3(0.0f, Height, 0.0f);
    }
    *pNormal = TN;
    return true;
}
