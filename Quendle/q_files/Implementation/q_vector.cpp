// vector3 operations that need the engine's sine and cosine.

#include "q_vector.h"

bool vector3::SafeNormalize()
{
    f32 length = Length();
    f32 factor = 1.0f / length;
    // An infinite length gives a valid factor of 0, which would turn the vector into
    // NaNs; it is refused like a zero length.
    if (!q_IsValid(factor) || !q_IsValid(length))
    {
        Zero();
        return false;
    }
    Scale(factor);
    return true;
}

void vector3::RotateX(f32 angle)
{
    f32 s, c;
    q_sincos(angle, &s, &c);
    f32 ny = y * c - z * s;
    f32 nz = y * s + z * c;
    y = ny;
    z = nz;
}

void vector3::RotateY(f32 angle)
{
    f32 s, c;
    q_sincos(angle, &s, &c);
    f32 nx = z * s + x * c;
    f32 nz = z * c - x * s;
    x = nx;
    z = nz;
}

void vector3::RotateZ(f32 angle)
{
    f32 s, c;
    q_sincos(angle, &s, &c);
    f32 nx = x * c - y * s;
    f32 ny = x * s + y * c;
    x = nx;
    y = ny;
}

void vector3::Rotate(const radian3& r)
{
    RotateZ(r.Roll);
    RotateX(r.Pitch);
    RotateY(r.Yaw);
}

void vector3::SetFromRotation(const radian3& r)
{
    Set(0.0f, 0.0f, 1.0f);
    Rotate(r);
}

void vector3::SetFromPitchYaw(f32 pitch, f32 yaw)
{
    f32 sp, cp, sy, cy;
    q_sincos(pitch, &sp, &cp);
    q_sincos(yaw, &sy, &cy);
    Set(sy * cp, -sp, cy * cp);
}

vector3 vector3::GetClosestVectorToSegment(const vector3& a, const vector3& b) const
{
    vector3 ab = b - a;
    f32 t = (*this - a).Dot(ab);
    if (t <= 0.0f)
        return a - *this;
    f32 len2 = ab.LengthSquared();
    if (t >= len2)
        return b - *this;
    return a + ab * (t / len2) - *this;
}
