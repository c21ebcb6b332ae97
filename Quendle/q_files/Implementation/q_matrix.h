// matrix4: 4x4 float transform, column-major; element (row r, column c) is float 4c + r.
// Columns 0-2 are the X, Y, Z axes, column 3 the translation; A * B applies B first.
// Plain values: any thread.
#pragma once

#include "q_quaternion.h"
#include "q_vector.h"

struct matrix4
{
    f32 m[16];

    // Element (row r, column c).
    f32& operator()(s32 r, s32 c) { return m[4 * c + r]; }
    f32 operator()(s32 r, s32 c) const { return m[4 * c + r]; }

    void Identity();
    void Zero();

    // Upper 3x3 part times v (no translation).
    vector3 RotateVector(const vector3& v) const;
    // Upper 3x3 part times p plus the translation (the fourth row is ignored).
    vector3 Transform(const vector3& p) const;
    void TransformPoints(const vector3* pIn, vector3* pOut, s32 count) const;

    // Lengths of the three axis columns.
    vector3 GetScale() const;
    // Scale applied before the matrix: columns 0, 1, 2 (all four floats) times s.x, s.y, s.z.
    void PreScale(const vector3& s);
    // Scale applied after the matrix: rows 0, 1, 2 times s.x, s.y, s.z (translation included).
    void PostScale(const vector3& s);
    // Divides each axis column by the length of its x, y, z part.
    void ClearScale();

    // Translation applied after the matrix.
    void Translate(const vector3& v);
    void SetTranslation(const vector3& v);
    vector3 GetTranslation() const;
    // Rows 0, 1, 2 of the 3x3 part.
    void SetRows(const vector3& a, const vector3& b, const vector3& c);

    // The 3x3 part from a rotation; SetRotation leaves the rest, Setup also sets the
    // fourth row to (0, 0, 0, 1) and the translation to 0.
    void SetRotation(const quaternion& q);
    void SetRotation(const radian3& r);
    void Setup(const quaternion& q);
    void Setup(const radian3& r);
    // Rotation r with its axis columns scaled by s, then translated to t.
    void Setup(const vector3& s, const radian3& r, const vector3& t);

    radian3 GetRotation() const;
    quaternion GetQuaternion() const;

    // General inverse; false and unchanged when singular.
    bool Invert();
    // Inverse of a rotation-scale plus translation; false and unchanged when the 3x3
    // determinant is below 0.00001 in magnitude.
    bool InvertAffine();
};

// Full 4x4 product A * B.
matrix4 operator*(const matrix4& A, const matrix4& B);

// out = the pure rotation of M * (rotation of q).
void q_MatrixQuatRotation(matrix4& out, const matrix4& M, const quaternion& q);
// out = the pure rotation of (rotation of q) * M.
void q_QuatMatrixRotation(matrix4& out, const quaternion& q, const matrix4& M);
