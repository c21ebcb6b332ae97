// The small vector types (vector2, vector3, vector4, radian3) and their inline operations.
// World space: +Y up, +Z forward for a zero rotation, lengths in centimetres.
// Plain values: any thread.
#pragma once

#include "q_math.h"

struct vector2
{
    f32 x, y;

    vector2() = default;  // components left unset
    vector2(f32 X, f32 Y) : x(X), y(Y) {}
    void Set(f32 X, f32 Y) { x = X; y = Y; }
};

// Pitch, yaw and roll in radians, stored in that order. A rotation applies roll about Z,
// then pitch about X, then yaw about Y; a positive pitch turns forward downward.
struct radian3
{
    f32 Pitch, Yaw, Roll;

    radian3() = default;  // components left unset
    radian3(f32 P, f32 Y, f32 R) : Pitch(P), Yaw(Y), Roll(R) {}
    void Set(f32 P, f32 Y, f32 R) { Pitch = P; Yaw = Y; Roll = R; }
};

struct vector3
{
    f32 x, y, z;

    vector3() = default;  // components left unset
    vector3(f32 X, f32 Y, f32 Z) : x(X), y(Y), z(Z) {}
    void Set(f32 X, f32 Y, f32 Z) { x = X; y = Y; z = Z; }
    void Zero() { x = y = z = 0.0f; }

    f32& operator[](s32 i) { return (&x)[i]; }
    f32 operator[](s32 i) const { return (&x)[i]; }

    vector3 operator+(const vector3& v) const { return vector3(x + v.x, y + v.y, z + v.z); }
    vector3 operator-(const vector3& v) const { return vector3(x - v.x, y - v.y, z - v.z); }
    vector3 operator-() const { return vector3(-x, -y, -z); }
    vector3 operator*(f32 s) const { return vector3(x * s, y * s, z * s); }
    // Division multiplies by the reciprocal, as the engine always has.
    vector3 operator/(f32 s) const { f32 r = 1.0f / s; return vector3(x * r, y * r, z * r); }
    vector3& operator+=(const vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    vector3& operator-=(const vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    vector3& operator*=(f32 s) { x *= s; y *= s; z *= s; return *this; }
    vector3& operator/=(f32 s) { f32 r = 1.0f / s; x *= r; y *= r; z *= r; return *this; }
    bool operator==(const vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const vector3& v) const { return !(*this == v); }
    void Scale(f32 s) { x *= s; y *= s; z *= s; }

    f32 Dot(const vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    vector3 Cross(const vector3& v) const
    {
        return vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    f32 LengthSquared() const { return x * x + y * y + z * z; }
    f32 Length() const { return q_sqrt(x * x + y * y + z * z); }

    // Scales to unit length; a zero or non-finite length zeroes the vector and returns false.
    bool SafeNormalize();

    void RotateX(f32 angle);
    void RotateY(f32 angle);
    void RotateZ(f32 angle);
    // Roll about Z, then pitch about X, then yaw about Y.
    void Rotate(const radian3& r);
    // (0, 0, 1) turned by r.
    void SetFromRotation(const radian3& r);
    // (sin yaw cos pitch, -sin pitch, cos yaw cos pitch).
    void SetFromPitchYaw(f32 pitch, f32 yaw);
    // Vector from this point to the closest point of the segment a-b.
    vector3 GetClosestVectorToSegment(const vector3& a, const vector3& b) const;
};

inline vector3 operator*(f32 s, const vector3& v) { return vector3(v.x * s, v.y * s, v.z * s); }

struct vector4
{
    f32 x, y, z, w;

    vector4() = default;  // components left unset
    vector4(f32 X, f32 Y, f32 Z, f32 W) : x(X), y(Y), z(Z), w(W) {}
    void Set(f32 X, f32 Y, f32 Z, f32 W) { x = X; y = Y; z = Z; w = W; }
};
