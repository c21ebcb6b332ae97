// plane: Normal and D, with Normal.p + D = 0 on the plane and the positive side where the
// normal points; polygon clipping against it. Plain values: any thread.
#pragma once

#include "q_vector.h"

struct matrix4;

struct plane
{
    vector3 Normal;
    f32 D;

    plane() = default;  // components left unset
    plane(const vector3& point, const vector3& normal) { Setup(point, normal); }

    // Normal renormalised unless its squared length is within 0.0001 of 1.
    void Setup(const vector3& point, const vector3& normal);
    // Normal of (p1 - p0) x (p2 - p0); zero for a degenerate triangle.
    void Setup(const vector3& p0, const vector3& p1, const vector3& p2);

    f32 Distance(const vector3& p) const { return Normal.Dot(p) + D; }

    // t where the line a + t (b - a) meets the plane; false (t = 0) when parallel.
    bool IntersectLine(f32& t, const vector3& a, const vector3& b) const;
    bool IntersectSegment(f32& t, const vector3& a, const vector3& b) const { return IntersectLine(t, a, b); }

    // Keeps the part of the polygon on the positive side (distance >= 0). pOut must hold
    // 2 * count points (one intersection per edge at most besides the kept point).
    // Returns true when an edge crossed the plane.
    bool ClipPolygon(vector3* pOut, s32& outCount, const vector3* pIn, s32 count) const;

    // ClipPolygon with the distance given by a function of the point (a
    // caller with planes of its own shape computes the same distances faster).
    template <class DISTANCE>
    static bool ClipPolygonBy(vector3* pOut, s32& outCount, const vector3* pIn, s32 count, DISTANCE Distance);

    // This plane becomes In transformed by M (normal through M's cofactor matrix).
    void Transform(const matrix4& M, const plane& In);
};

template <class DISTANCE>
bool plane::ClipPolygonBy(vector3* pOut, s32& outCount, const vector3* pIn, s32 count, DISTANCE Distance)
{
    outCount = 0;
    bool bCut = false;
    if (count <= 0)
        return false;
    const vector3* pPrev = &pIn[count - 1];
    f32 dp = Distance(*pPrev);
    for (s32 i = 0; i < count; i++)
    {
        const vector3& cur = pIn[i];
        f32 dc = Distance(cur);
        if (dp >= 0.0f)
            pOut[outCount++] = *pPrev;
        if ((dp >= 0.0f && dc < 0.0f) || (dp < 0.0f && dc >= 0.0f))
        {
            f32 denom = dc - dp;
            if ((denom < 0.0f ? -denom : denom) < 0.00001f)
                denom = 0.00001f;
            f32 f = -dp / denom;
            pOut[outCount++] = *pPrev + (cur - *pPrev) * f;
            bCut = true;
        }
        pPrev = &cur;
        dp = dc;
    }
    return bCut;
}
