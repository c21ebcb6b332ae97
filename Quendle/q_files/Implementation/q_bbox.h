// bbox: axis-aligned box (Min, Max) with its tests and transforms. The empty box has
// Min = +FLT_MAX and Max = -FLT_MAX, so adding any point makes it valid.
// Plain values: any thread.
#pragma once

#include "q_vector.h"

struct matrix4;

struct bbox
{
    vector3 Min, Max;

    bbox() { Clear(); }  // empty
    bbox(const vector3& a, const vector3& b) { Set(a, b); }

    void Clear();
    // Min and Max from two corners in any order.
    void Set(const vector3& a, const vector3& b);
    void AddPoint(const vector3& p)
    {
        for (s32 i = 0; i < 3; i++)
        {
            if (p[i] < Min[i])
                Min[i] = p[i];
            if (p[i] > Max[i])
                Max[i] = p[i];
        }
    }
    void AddPoints(const vector3* pPoints, s32 count);
    // Grows to contain the other box.
    void Union(const bbox& other);

    vector3 GetCenter() const { return (Min + Max) * 0.5f; }
    // Faces included.
    bool Contains(const vector3& p) const
    {
        return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y && p.z >= Min.z && p.z <= Max.z;
    }
    // True unless the boxes are separated on some axis (touching counts).
    bool Intersect(const bbox& other) const;
    bool IntersectsSphere(const vector3& centre, f32 radius) const;
    // True when any part of the polygon lies in the box.
    bool IntersectsPolygon(const vector3* pPoints, s32 count) const;

    void Translate(const vector3& v);
    // The box of the eight transformed corners.
    void Transform(const matrix4& M);
    // Sum of the squared differences of the six floats.
    f32 Difference(const bbox& other) const;
};

// Two boxes, both constructed empty.
struct bbox_pair
{
    bbox Box[2];
};
