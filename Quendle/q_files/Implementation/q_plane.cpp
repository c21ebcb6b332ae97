// plane set-up, line intersection, polygon clipping and transformation.

#include "q_plane.h"

#include "q_matrix.h"

void plane::Setup(const vector3& point, const vector3& normal)
{
    Normal = normal;
    f32 l2 = Normal.LengthSquared();
    if (l2 < 0.9999f || l2 > 1.0001f)
        Normal.SafeNormalize();
    D = -Normal.Dot(point);
}

void plane::Setup(const vector3& p0, const vector3& p1, const vector3& p2)
{
    Normal = (p1 - p0).Cross(p2 - p0);
    Normal.SafeNormalize();
    D = -Normal.Dot(p0);
}

bool plane::IntersectLine(f32& t, const vector3& a, const vector3& b) const
{
    f32 d = Normal.Dot(b - a);
    if (d == 0.0f)
    {
        t = 0.0f;
        return false;
    }
    t = -(Normal.Dot(a) + D) / d;
    return true;
}

bool plane::ClipPolygon(vector3* pOut, s32& outCount, const vector3* pIn, s32 count) const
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
            if (q_abs(denom) < 0.00001f)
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

void plane::Transform(const matrix4& M, const plane& In)
{
    vector3 n = In.Normal;
    vector3 p = M.Transform(n * -In.D);
    // Cofactor matrix of the 3x3 part keeps the normal perpendicular under
    // non-uniform scale.
    auto e = [&M](s32 r, s32 c) { return M(r, c); };
    f32 c00 = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
    f32 c01 = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
    f32 c02 = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    f32 c10 = e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2);
    f32 c11 = e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0);
    f32 c12 = e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1);
    f32 c20 = e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1);
    f32 c21 = e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2);
    f32 c22 = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
    Normal.Set(c00 * n.x + c01 * n.y + c02 * n.z, c10 * n.x + c11 * n.y + c12 * n.z,
               c20 * n.x + c21 * n.y + c22 * n.z);
    Normal.SafeNormalize();
    D = -Normal.Dot(p);
}
