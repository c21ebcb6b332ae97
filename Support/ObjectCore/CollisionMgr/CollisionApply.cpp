// Shape workers of the collision manager: an applying object's spheres,
// triangles and boxes against the current query (in the query's local form
// while the object gave a transform), recorded through RecordCollision.
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/CollisionPrims.h"

#include "q_context.h"

#include <cmath>

namespace
{
// SafeNormalize reports failure for a vector it cannot scale to unit length, and the result is
// then forced to zero. Callers need no check of their own: a cylinder whose ends coincide gets a
// zero axis and a collapsed triangle gets a zero normal.
vector3 apply_Normalized(const vector3& v)
{
    vector3 n = v;
    if (!n.SafeNormalize())
        n.Zero();
    return n;
}

// D is chosen so that Normal.Dot(X) + D is zero for points X on the plane. Normal (0,1,0) through
// (3,5,2) gives D = -5.
plane apply_PlaneThrough(const vector3& Normal, const vector3& Point)
{
    plane P;
    P.Normal = Normal;
    P.D = -Normal.Dot(Point);
    return P;
}
} // namespace

// Stands a row of spheres along the axis, the first and last pulled in by Radius so that they
// touch the end caps. From y = 0 to y = 10 with Radius 2, the centres run from 2 to 8, Span is 6
// and Ratio 3, so n becomes 5 and Step 1.5: 2, 3.5, 5, 6.5, 8. The return value is the count
// written to pOut, which must have room for Max entries.
s32 collision_mgr::GetCylinderSpherePositions(const vector3* pBottom, const vector3* pTop, f32 Radius, vector3* pOut,
                                              s32 Max)
{
    qcontext Scope("Coll:GetCylinderSpherePositions");
    if (!(Radius > 0.0f) || Max <= 0)
        return 0; // no sphere can stand for a cylinder without a radius
    const vector3 Axis = apply_Normalized(*pTop - *pBottom);
    const vector3 First = *pBottom + Axis * Radius;
    const vector3 Last = *pTop - Axis * Radius;
    const f32 Span = (Last - First).Length();
    const f32 Ratio = Span / Radius;
    s32 n;
    // Tested before the cast below, because converting a huge or NaN float to an integer is
    // undefined. The negated comparison sends NaN down this branch too.
    if (!(Ratio < static_cast<f32>(COLLISION_MAX_CYL_SPHERES) * 4.0f))
        n = Max; // long (or not a number): as many as allowed
    else
    {
        n = static_cast<s32>(Ratio);
        // A remainder just short of a full radius earns one more sphere: Ratio 3.95 gives 6 in the
        // end, Ratio 3.5 gives 5.
        if (Ratio - static_cast<f32>(n) > 0.9f)
            n++;
        // Both end spheres are counted here. Until the cap by Max cuts in, this leaves
        // neighbouring centres less than one Radius apart.
        n += 2;
    }
    if (n > Max)
        n = Max;
    // A single sphere has no gap to divide, and the Step below would divide by zero.
    if (n == 1)
    {
        pOut[0] = First;
        return 1;
    }
    const f32 Step = Span / static_cast<f32>(n - 1);
    for (s32 k = 0; k < n; k++)
        pOut[k] = First + Axis * (Step * static_cast<f32>(k));
    return n;
}

//==============================================================================
// Spheres.

void collision_mgr::ApplySphereToCylinder(const vector3*, f32, u32)
{
    qcontext Scope("Coll:ApplySphereToCylinder");
}

// The pattern shared by the sphere, ray and box workers: a primitive test gives the time and
// contact, a miss returns without a trace, and a hit becomes a record that RecordCollision moves
// to world space if needed. The applied sphere stands still while the query sphere moves.
void collision_mgr::ApplySphereToSphere(const vector3* pCentre, f32 Radius, u32 Key)
{
    qcontext Scope("Coll:ApplySphereToSphere");
    f32 t;
    vector3 Contact;
    if (!SweepSphereVsSphere(pCentre, Radius, SphRadius(), &SphStart(), &SphEnd(), &t, &Contact))
        return;
    plane P;
    // Dividing the offset from the centre by Radius gives a unit normal pointing out of the
    // applied sphere without a square root. Radius must therefore not be zero.
    P.Setup(Contact, (Contact - *pCentre) / Radius);
    collision_record R;
    R.Set(t, Contact, P, P, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_SPHERE, 0, 0);
    RecordCollision(R);
}

void collision_mgr::ApplySphereToRay(const vector3* pCentre, f32 Radius, u32 Key)
{
    qcontext Scope("Coll:ApplySphereToRay");
    f32 t;
    vector3 Point;
    if (!SphereVsRay(pCentre, Radius, &RayStart(), &RayEnd(), &t, &Point))
        return;
    plane P;
    P.Setup(Point, (Point - *pCentre) / Radius);
    collision_record R;
    R.Set(t, Point, P, P, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_SPHERE, 0, 0);
    RecordCollision(R);
}

//==============================================================================
// Triangles.

void collision_mgr::ApplyTriangleToSphere(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key)
{
    qcontext Scope("Coll:ApplyTriangleToSphere");
    const vector3 V[3] = {*pV0, *pV1, *pV2};
    const vector3& Start = SphStart();
    const vector3& End = SphEnd();
    f32 t;
    vector3 Contact;
    s32 Edge;
    if (!SweepSphereVsTriangle(V, &Start, &End, SphRadius(), &t, &Contact, &Edge))
        return;
    plane Plane2;
    // On an edge contact the face normal says little about the direction of the push, so Plane2
    // faces from the contact towards the sphere's centre at time t. On a face contact Plane2 is
    // the triangle's own plane, its normal following the winding: (0,0,0), (1,0,0), (0,1,0) gives
    // (0,0,1).
    if (Edge)
        Plane2.Setup(Contact, apply_Normalized(Start + (End - Start) * t - Contact));
    else
        Plane2 = apply_PlaneThrough(apply_Normalized((V[1] - V[0]).Cross(V[2] - V[0])), V[0]);
    // Plane describes the triangle itself in both cases; just Plane2 depends on the kind of
    // contact.
    plane Plane;
    Plane.Setup(V[0], V[1], V[2]);
    collision_record R;
    R.Set(t, Contact, Plane, Plane2, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_TRIANGLE,
          static_cast<u32>(Edge), 0);
    RecordCollision(R);
}

void collision_mgr::ApplyTriangleToRay(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32 Key)
{
    const vector3 V[3] = {*pV0, *pV1, *pV2};
    f32 t;
    vector3 Point;
    if (!RayVsTriangle(V, &RayStart(), &RayEnd(), &t, &Point))
        return;
    const plane P = apply_PlaneThrough(apply_Normalized((V[1] - V[0]).Cross(V[2] - V[0])), V[0]);
    collision_record R;
    R.Set(t, Point, P, P, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_TRIANGLE, 0, 0);
    RecordCollision(R);
}

void collision_mgr::ApplyTriangleToVolume(const vector3* pV0, const vector3* pV1, const vector3* pV2, u32)
{
    // Clips the triangle against one volume plane after another, the two buffers swapping the
    // roles of input and output. Whatever survives the last plane lies in the volume, so a
    // non-empty polygon is a hit.
    qcontext Scope("Coll:ApplyTriangleToVolume");
    // Each plane adds at most one vertex to a convex polygon.
    vector3 Buf[2][3 + COLLISION_MAX_VOLUME_PLANES + 1];
    s32 n = 3;
    Buf[0][0] = *pV0;
    Buf[0][1] = *pV1;
    Buf[0][2] = *pV2;
    s32 Cur = 0;
    const plane* pPlanes = VolPlanes();
    const s32 nPlanes = NumVolPlanes();
    // Stops as soon as nothing is left, which also keeps the modulo below away from an empty
    // polygon.
    for (s32 p = 0; p < nPlanes && n > 0; p++)
    {
        const vector3* pIn = Buf[Cur];
        vector3* pOut = Buf[Cur ^ 1];
        s32 m = 0;
        for (s32 i = 0; i < n; i++)
        {
            const vector3& S = pIn[i];
            const vector3& E = pIn[(i + 1) % n];
            const f32 d0 = pPlanes[p].Distance(S), d1 = pPlanes[p].Distance(E);
            // The edge crosses the plane. The crossing point goes out before E, which keeps the
            // vertices in order round the polygon. With d0 = 3 and d1 = -1, Div is -4 and the
            // point lies 0.75 of the way from S to E.
            if ((d0 >= 0.0f) != (d1 >= 0.0f))
            {
                f32 Div = d1 - d0;
                if (std::fabs(Div) < 0.00001f)
                    Div = 0.00001f;
                pOut[m++] = S + (E - S) * (-d0 / Div);
            }
            // The non-negative side of a plane is inside. S is not written here, since it was the
            // E of the preceding edge.
            if (d1 >= 0.0f)
                pOut[m++] = E;
        }
        n = m;
        Cur ^= 1;
    }
    if (n > 0)
    {
        // An overlap has no time or contact point, so those stay at the constructor's defaults,
        // with Time 0. The caller's key is not kept either; the hit is known by its Guid.
        collision_record R;
        R.Guid = m_ApplyGuid;
        R.Key = 0;
        RecordCollision(R);
    }
}

//==============================================================================
// Boxes.

void collision_mgr::ApplyAABBoxToCylinder(const bbox* pBox, u32 Key)
{
    qcontext Scope("Coll:ApplyAABBoxToCylinder");
    // The cylinder has no local form: under a transform there are no spheres to sweep.
    if (m_HasTransform)
        return;
    // Start and end spheres are counted separately and rounding can make the counts differ, so
    // just the indices present in both rows are paired. Sphere i sweeps from its start to its end
    // position, and one box can yield several records.
    const s32 n = m_nCylStartSpheres < m_nCylEndSpheres ? m_nCylStartSpheres : m_nCylEndSpheres;
    for (s32 i = 0; i < n; i++)
    {
        f32 t;
        vector3 Contact;
        plane Face, ContactPlane;
        if (!SweepSphereVsBox(pBox, &m_CylStartSpheres[i], &m_CylEndSpheres[i], m_CylRadius, &t, &Contact, &Face,
                              &ContactPlane))
            continue;
        collision_record R;
        R.Set(t, Contact, Face, ContactPlane, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_BOX, 0,
              0);
        RecordCollision(R);
    }
}

void collision_mgr::ApplyAABBoxToSphere(const bbox* pBox, u32 Key)
{
    qcontext Scope("Coll:ApplyAABBoxToSphere");
    f32 t;
    vector3 Contact;
    plane Face, ContactPlane;
    if (!SweepSphereVsBox(pBox, &SphStart(), &SphEnd(), SphRadius(), &t, &Contact, &Face, &ContactPlane))
        return;
    collision_record R;
    R.Set(t, Contact, Face, ContactPlane, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_BOX, 0, 0);
    RecordCollision(R);
}

void collision_mgr::ApplyAABBoxToRay(const bbox* pBox, u32 Key)
{
    qcontext Scope("Coll:ApplyAABBoxToRay");
    f32 t;
    vector3 Point;
    plane Face, Face2;
    if (!RayVsBox(pBox, &RayStart(), &RayEnd(), &t, &Point, &Face, &Face2))
        return;
    collision_record R;
    R.Set(t, Point, Face, Face2, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_BOX, 0, 0);
    RecordCollision(R);
}

void collision_mgr::ApplyAABBoxToVolume(const bbox* pBox, u32 Key)
{
    qcontext Scope("Coll:ApplyAABBoxToVolume");
    // Twelve triangles, two for each of the six faces, with three vertices apiece.
    vector3 V[36];
    BoxToTriangles(pBox, V);
    for (s32 i = 0; i < 12; i++)
        ApplyTriangleToVolume(&V[i * 3], &V[i * 3 + 1], &V[i * 3 + 2], Key);
}
