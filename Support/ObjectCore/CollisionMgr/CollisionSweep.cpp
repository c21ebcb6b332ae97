// The cylinder query against triangles: probes of the upright cylinder at
// fractions of its move narrowed between the last free and the first blocked
// fraction, and the direct solution for flat floors under a downward move.
// World space; records carry WorldSpace 1.
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/CollisionPrims.h"

#include "q_context.h"

#include <cmath>

namespace
{
bbox sweep_TriBox(const vector3 V[3])
{
    bbox B;
    B.Min = B.Max = V[0];
    for (s32 i = 1; i < 3; i++)
        for (s32 a = 0; a < 3; a++)
        {
            if (V[i][a] < B.Min[a])
                B.Min[a] = V[i][a];
            if (V[i][a] > B.Max[a])
                B.Max[a] = V[i][a];
        }
    return B;
}
} // namespace

namespace
{
// The probe search shared by T2C and PC_T2C. Returns whether some probe hit;
// then the last free fraction, the contact and the normal of the first blocked probe.
struct sweep_probe_result
{
    f32 Lo;
    vector3 Contact;
    vector3 Normal;
};

bool sweep_Probe(const collision_mgr& M, const vector3 V[3], const bbox& TriBox, const plane& TriPlane,
                 f32 Tolerance, f32 Step, sweep_probe_result* pOut)
{
    const s32 Far[3] = {TriPlane.Normal.x >= 0.0f ? 1 : 0, TriPlane.Normal.y >= 0.0f ? 1 : 0,
                        TriPlane.Normal.z >= 0.0f ? 1 : 0};
    f32 Lo = 0.0f, Hi = 1.0f;
    const f32 Tol = Tolerance / M.m_CylLength;
    f32 K = (M.m_CylRadius < M.m_CylHeight ? M.m_CylRadius : M.m_CylHeight) / M.m_CylLength;
    if (!(K < 1.0f))
        K = 1.0f;
    vector3 Contact(0.0f, 0.0f, 0.0f), Normal(0.0f, 1.0f, 0.0f);
    bool bHit = false;
    auto Blocked = [&](f32 At, vector3* pC, vector3* pN) {
        const vector3 Offset = M.m_CylMove * At;
        bbox ProbeBox = M.m_CylStartBBox;
        ProbeBox.Min += Offset;
        ProbeBox.Max += Offset;
        const vector3 Base = M.m_CylStart + Offset;
        return coll_BoxesOverlap(ProbeBox, TriBox) && BoxStraddlesPlane(&TriPlane, &ProbeBox, Far) &&
               CylinderTriangleIntersect(V, &TriPlane, &Base, M.m_CylHeight, M.m_CylRadius, pC, pN);
    };
    for (s32 Probe = 0; Probe < 10; Probe++)
    {
        vector3 C, N;
        if (Blocked(K, &C, &N))
        {
            Hi = K;
            Contact = C;
            Normal = N;
            bHit = true;
        }
        else
            Lo = K;
        if (Hi - Lo < Tol)
            break;
        K = Lo + (Hi - Lo) * Step;
    }
    // Ten free probes that stop short of the end leave the rest of a long move untested: a cylinder
    // ending inside the triangle, or past it (into a pillar, through a wall), would pass it unseen.
    // The rest is walked in steps of the first probe's, at most the cylinder's own size, so that no
    // two neighbouring probes stand either side of the triangle's plane without one touching it;
    // at the first blocked one, bisect back to the last free.
    if (!bHit && Lo < 1.0f)
    {
        f32 Walk = (M.m_CylRadius < M.m_CylHeight ? M.m_CylRadius : M.m_CylHeight) / M.m_CylLength;
        if (!(Walk > 0.0f))
            Walk = 1.0f; // a flat or thin cylinder: the end alone
        vector3 C, N;
        for (f32 At = Lo + Walk; !bHit; At += Walk)
        {
            const f32 Probe = At < 1.0f ? At : 1.0f;
            if (Blocked(Probe, &C, &N))
            {
                Hi = Probe;
                Contact = C;
                Normal = N;
                bHit = true;
            }
            else if (Probe >= 1.0f)
                break;
            else
                Lo = Probe;
        }
        if (bHit)
        {
            for (s32 Probe = 0; Probe < 24 && !(Hi - Lo < Tol); Probe++)
            {
                K = Lo + (Hi - Lo) * 0.5f;
                if (Blocked(K, &C, &N))
                {
                    Hi = K;
                    Contact = C;
                    Normal = N;
                }
                else
                    Lo = K;
            }
        }
    }
    pOut->Lo = Lo;
    pOut->Contact = Contact;
    pOut->Normal = Normal;
    return bHit;
}
} // namespace

void collision_mgr::T2C(const vector3 Tri[3], u32 Key)
{
    qcontext Scope("Coll::T2C");
    vector3 V[3] = {Tri[0], Tri[1], Tri[2]};
    if (m_HasTransform)
        for (s32 i = 0; i < 3; i++)
            V[i] = m_L2W.Transform(V[i]);
    const bbox TriBox = sweep_TriBox(V);
    if (!coll_BoxesOverlap(TriBox, m_QueryBBox))
        return;
    plane TriPlane;
    TriPlane.Normal = (V[1] - V[0]).Cross(V[2] - V[0]);
    if (!TriPlane.Normal.SafeNormalize())
        TriPlane.Normal.Zero();
    TriPlane.D = -TriPlane.Normal.Dot(V[0]);
    if (TriPlane.Normal.Dot(m_CylMove) > -0.01f)
        return; // only triangles facing against the move take part
    s32 Far[3];
    GetPlaneCornerSelection(&TriPlane, Far);
    if (!BoxStraddlesPlane(&TriPlane, &m_QueryBBox, Far))
        return;
    sweep_probe_result P;
    if (!sweep_Probe(*this, V, TriBox, TriPlane, 0.1f, 0.1f, &P))
        return;
    plane Plane2;
    Plane2.Setup(P.Contact, P.Normal);
    collision_record R;
    R.Set(P.Lo, P.Contact, TriPlane, Plane2, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key,
          COLLISION_PRIM_TRIANGLE, 0, 1);
    RecordCollision(R);
}

void collision_mgr::PC_T2C(const vector3* Tri[3], const plane* pTriPlane, u32 Key)
{
    qcontext Scope("Coll::PC_T2C");
    const vector3 V[3] = {*Tri[0], *Tri[1], *Tri[2]};
    sweep_probe_result P;
    if (!sweep_Probe(*this, V, sweep_TriBox(V), *pTriPlane, 0.25f, 0.5f, &P))
        return;
    plane Plane2;
    Plane2.Setup(P.Contact, P.Normal);
    collision_record R;
    R.Set(P.Lo, P.Contact, *pTriPlane, Plane2, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key,
          COLLISION_PRIM_TRIANGLE, 0, 1);
    RecordCollision(R);
}

void collision_mgr::HorizT2C(const vector3* Tri[3], const plane* pFloorPlane, u32 Key)
{
    qcontext Scope("Coll::HorizT2C");
    f32 yTop = Tri[0]->y;
    for (s32 i = 1; i < 3; i++)
        if (Tri[i]->y > yTop)
            yTop = Tri[i]->y;
    const f32 sy = m_CylStart.y, ey = m_CylEnd.y;
    if (!(sy <= yTop) && !(ey <= yTop))
        return; // the bottom stays above the floor
    if (sy < yTop && ey < yTop)
    {
        PC_T2C(Tri, pFloorPlane, Key);
        return;
    }
    const f32 t = ey != sy ? (yTop - sy) / (ey - sy) : 0.0f;
    const vector3 P = m_CylStart + m_CylMove * t;
    const f32 r = m_CylRadius;

    static const s32 s_Edges[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 2, 0}}; // origin, end, opposite
    s32 nInside = 0, nDeep = 0, nStraddle = 0;
    bool bHit = false;
    for (s32 e = 0; e < 3 && !bHit; e++)
    {
        const vector3& O = *Tri[s_Edges[e][0]];
        const vector3& E = *Tri[s_Edges[e][1]];
        const vector3& Opp = *Tri[s_Edges[e][2]];
        const f32 px = P.x - O.x, pz = P.z - O.z;
        if (px * px + pz * pz < r * r)
        {
            bHit = true;
            break;
        }
        // Inward unit normal of the edge in the horizontal plane.
        f32 nx = E.z - O.z, nz = -(E.x - O.x);
        if (nx * (Opp.x - O.x) + nz * (Opp.z - O.z) < 0.0f)
        {
            nx = -nx;
            nz = -nz;
        }
        const f32 Len = std::sqrt(nx * nx + nz * nz);
        if (!(Len > 0.0f))
        {
            PC_T2C(Tri, pFloorPlane, Key); // a degenerate edge: leave it to the probes
            return;
        }
        nx /= Len;
        nz /= Len;
        const f32 h = nx * (Opp.x - O.x) + nz * (Opp.z - O.z);
        const f32 d = nx * px + nz * pz;
        const f32 MoveN = m_CylMove.x * nx + m_CylMove.z * nz;
        if (d >= 0.0f)
        {
            if (d - r > h && MoveN >= 0.0f)
                return; // beyond the opposite vertex and moving away
            nInside++;
            if (d >= r)
                nDeep++;
        }
        else if (d >= -r)
            nStraddle++;
        else if (d < -2.0f * r && MoveN <= 0.0f)
            return; // far outside this edge and not coming back
    }
    if (!bHit && !(nInside == 3 || (nDeep == 2 && nStraddle == 1)))
    {
        PC_T2C(Tri, pFloorPlane, Key);
        return;
    }
    plane Plane, Plane2;
    Plane.Normal.Set(0.0f, 1.0f, 0.0f);
    Plane.D = -yTop;
    Plane2.Normal.Set(0.0f, 1.0f, 0.0f);
    Plane2.D = -P.y;
    collision_record R;
    R.Set(t, P, Plane, Plane2, guid_Lo(m_ApplyGuid), guid_Hi(m_ApplyGuid), Key, COLLISION_PRIM_TRIANGLE, 0, 1);
    RecordCollision(R);
}
