// plane set-up, line intersection, polygon clipping and transformation.

#include "q_plane.h"

#include "q_matrix.h"
#include "q_matrix_local.h"

void plane::Setup(const vector3& point, const vector3& normal)
{
    Normal = normal;
    f32 l2 = Normal.LengthSquared();
    // A normal of (0, 0, 2) has squared length 4 and becomes (0, 0, 1); with point (0, 0, 5), D is
    // then -5.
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
    // The distance changes by d from a to b: distances 3 and -1 give d = -4 and t = 0.75. Nothing
    // limits t to 0..1.
    t = -(Normal.Dot(a) + D) / d;
    return true;
}

bool plane::ClipPolygon(vector3* pOut, s32& outCount, const vector3* pIn, s32 count) const
{
    return ClipPolygonBy(pOut, outCount, pIn, count, [this](const vector3& p) { return Distance(p); });
}

void plane::Transform(const matrix4& M, const plane& In)
{
    vector3 n = In.Normal;
    // For a unit normal this is the plane's point nearest the origin. It is read before Normal and
    // D change, so In may be this plane.
    vector3 p = M.Transform(n * -In.D);
    // Cofactor matrix of the 3x3 part keeps the normal perpendicular under
    // non-uniform scale.
    f32 C[3][3];
    qmatrix_Cofactors3(M, C);
    Normal.Set(C[0][0] * n.x + C[0][1] * n.y + C[0][2] * n.z, C[1][0] * n.x + C[1][1] * n.y + C[1][2] * n.z,
               C[2][0] * n.x + C[2][1] * n.y + C[2][2] * n.z);
    Normal.SafeNormalize();
    D = -Normal.Dot(p);
}
