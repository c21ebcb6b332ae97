// Quaternion product, vector rotation and the blends used by animation.

#include "q_quaternion.h"

vector3 quaternion::Rotate(const vector3& v) const
{
    vector3 u(x, y, z);
    vector3 t = u.Cross(v);
    return v + t * (2.0f * w) + u.Cross(t) * 2.0f;
}

quaternion operator*(const quaternion& a, const quaternion& b)
{
    return quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                      a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

namespace {

// Weights of a slerp from the cosine c of the half angle (c >= 0). False when the
// quaternions are too close for the sine to be divided by.
bool qquat_SlerpWeights(f32 c, f32 t, f32* pWa, f32* pWb)
{
    f32 s = q_sqrt(q_abs(1.0f - c * c));
    if (s > -0.001f && s < 0.001f)
        return false;
    f32 angle = q_atan2(s, c);
    *pWa = q_sin(angle - angle * t) / s;
    *pWb = q_sin(angle * t) / s;
    return true;
}

// Approximate 1/sqrt(n) for n near 1, as the engine's blends use it.
inline f32 qquat_ApproxRSqrt(f32 n)
{
    if (n < 0.857f)
        return n * (0.699368f * n - 1.819985f) + 2.126369f;
    return n * (0.454012f * n - 1.403517f) + 1.949542f;
}

} // namespace

void q_QuatSlerp(quaternion& out, const quaternion& a, const quaternion& b, f32 t)
{
    quaternion sa = a;
    f32 c = a.Dot(b);
    if (c < 0.0f)
    {
        sa = -a;
        c = -c;
    }
    f32 wa, wb;
    if (!qquat_SlerpWeights(c, t, &wa, &wb))
    {
        out = a;
        return;
    }
    out = quaternion(wa * sa.x + wb * b.x, wa * sa.y + wb * b.y, wa * sa.z + wb * b.z, wa * sa.w + wb * b.w);
}

void q_QuatSlerpIdentity(quaternion& out, const quaternion& q, f32 t)
{
    quaternion sq = q;
    f32 c = q.w;
    if (c < 0.0f)
    {
        sq = -q;
        c = -c;
    }
    f32 wa, wb;
    if (!qquat_SlerpWeights(c, t, &wa, &wb))
    {
        out = q;
        return;
    }
    out = quaternion(wa * sq.x, wa * sq.y, wa * sq.z, wa * sq.w + wb);
}

void q_QuatBlendLinear(quaternion& out, const quaternion& a, const quaternion& b, f32 t)
{
    quaternion sa = a.Dot(b) < 0.0f ? -a : a;
    quaternion r(sa.x + t * (b.x - sa.x), sa.y + t * (b.y - sa.y), sa.z + t * (b.z - sa.z),
                 sa.w + t * (b.w - sa.w));
    f32 k = qquat_ApproxRSqrt(r.Dot(r));
    out = quaternion(r.x * k, r.y * k, r.z * k, r.w * k);
}

void q_QuatBlendLinearIdentity(quaternion& out, const quaternion& q, f32 t)
{
    quaternion sq = q.w < 0.0f ? -q : q;
    f32 keep = 1.0f - t;
    quaternion r(sq.x * keep, sq.y * keep, sq.z * keep, sq.w + t * (1.0f - sq.w));
    f32 k = qquat_ApproxRSqrt(r.Dot(r));
    out = quaternion(r.x * k, r.y * k, r.z * k, r.w * k);
}
