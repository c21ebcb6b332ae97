// Rotation quaternions (x, y, z, w with w last; a rotation is a unit quaternion) and
// their blends. Plain values: any thread.
#pragma once

#include "q_vector.h"

struct quaternion
{
    f32 x, y, z, w;

    quaternion() = default;  // components left unset
    quaternion(f32 X, f32 Y, f32 Z, f32 W) : x(X), y(Y), z(Z), w(W) {}
    void Set(f32 X, f32 Y, f32 Z, f32 W) { x = X; y = Y; z = Z; w = W; }
    void Identity() { x = y = z = 0.0f; w = 1.0f; }

    // Four-component dot product.
    f32 Dot(const quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    quaternion operator-() const { return quaternion(-x, -y, -z, -w); }

    // v turned by this unit quaternion.
    vector3 Rotate(const vector3& v) const;
};

// Hamilton product a b (b's rotation applied first).
quaternion operator*(const quaternion& a, const quaternion& b);

// Spherical interpolation on the shorter arc: t = 0 gives a (or -a), 1 gives b.
void q_QuatSlerp(quaternion& out, const quaternion& a, const quaternion& b, f32 t);
// The same between q and the identity (t = 1 gives the identity).
void q_QuatSlerpIdentity(quaternion& out, const quaternion& q, f32 t);
// Linear interpolation on the shorter arc, normalised approximately.
void q_QuatBlendLinear(quaternion& out, const quaternion& a, const quaternion& b, f32 t);
void q_QuatBlendLinearIdentity(quaternion& out, const quaternion& q, f32 t);
