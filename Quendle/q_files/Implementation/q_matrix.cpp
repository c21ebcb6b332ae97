// matrix4 operations: transforms, scale handling, conversions between matrices, angles
// and quaternions, and the two inverses.

#include "q_matrix.h"
#include "q_matrix_local.h"

// Builds, combines, takes apart and inverts 4x4 transforms held as sixteen floats. The SetRotation
// overloads write nine of those floats, and the Setup overloads build on them by filling in the
// rest, then scale, then translation. Going back, GetRotation and GetQuaternion read a copy whose
// axis columns have unit length, so scale does not distort the angles. The two inverses work in
// local storage and write the matrix only once success is certain.
void matrix4::Identity()
{
    Zero();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void matrix4::Zero()
{
    for (f32& v : m)
        v = 0.0f;
}

vector3 matrix4::RotateVector(const vector3& v) const
{
    return vector3(m[0] * v.x + m[4] * v.y + m[8] * v.z,
                   m[1] * v.x + m[5] * v.y + m[9] * v.z,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

vector3 matrix4::Transform(const vector3& p) const
{
    return vector3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                   m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// pIn and pOut may be the same array, since each result is complete before it is stored.
void matrix4::TransformPoints(const vector3* pIn, vector3* pOut, s32 count) const
{
    for (s32 i = 0; i < count; i++)
        pOut[i] = Transform(pIn[i]);
}

matrix4 operator*(const matrix4& A, const matrix4& B)
{
    // A separate result keeps A and B intact while they are still being read, so A = A * B works.
    matrix4 R;
    for (s32 c = 0; c < 4; c++)
        for (s32 r = 0; r < 4; r++)
            R.m[4 * c + r] = A.m[r] * B.m[4 * c] + A.m[4 + r] * B.m[4 * c + 1] + A.m[8 + r] * B.m[4 * c + 2] +
                             A.m[12 + r] * B.m[4 * c + 3];
    return R;
}

vector3 matrix4::GetScale() const
{
    return vector3(vector3(m[0], m[1], m[2]).Length(), vector3(m[4], m[5], m[6]).Length(),
                   vector3(m[8], m[9], m[10]).Length());
}

void matrix4::PreScale(const vector3& s)
{
    for (s32 c = 0; c < 3; c++)
        for (s32 r = 0; r < 4; r++)
            m[4 * c + r] *= s[c];
}

void matrix4::PostScale(const vector3& s)
{
    for (s32 c = 0; c < 4; c++)
        for (s32 r = 0; r < 3; r++)
            m[4 * c + r] *= s[r];
}

void matrix4::ClearScale()
{
    for (s32 c = 0; c < 3; c++)
    {
        // The length is taken before the column changes; it must not be zero, or the division
        // yields NaN.
        f32 len = vector3(m[4 * c], m[4 * c + 1], m[4 * c + 2]).Length();
        for (s32 r = 0; r < 4; r++)
            m[4 * c + r] /= len;
    }
}

void matrix4::Translate(const vector3& v)
{
    // With a fourth row of (0, 0, 0, 1) the general loop below would add v to column 3 alone.
    if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f)
    {
        m[12] += v.x;
        m[13] += v.y;
        m[14] += v.z;
        return;
    }
    // A translation on the left adds v times each column's fourth float: w = 0.5 and v.x = 4 add 2
    // to that column's x.
    for (s32 c = 0; c < 4; c++)
    {
        f32 w = m[4 * c + 3];
        m[4 * c + 0] += v.x * w;
        m[4 * c + 1] += v.y * w;
        m[4 * c + 2] += v.z * w;
    }
}

void matrix4::SetTranslation(const vector3& v)
{
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
}

vector3 matrix4::GetTranslation() const
{
    return vector3(m[12], m[13], m[14]);
}

void matrix4::SetRows(const vector3& a, const vector3& b, const vector3& c)
{
    m[0] = a.x; m[4] = a.y; m[8] = a.z;
    m[1] = b.x; m[5] = b.y; m[9] = b.z;
    m[2] = c.x; m[6] = c.y; m[10] = c.z;
}

// Expects a unit quaternion. Example: z = w = 0.7071 gives m[0] = 0 and m[1] = 1, so the X axis
// turns onto Y.
void matrix4::SetRotation(const quaternion& q)
{
    f32 x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + z * w);
    m[2] = 2.0f * (x * z - y * w);
    m[4] = 2.0f * (x * y - z * w);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + x * w);
    m[8] = 2.0f * (x * z + y * w);
    m[9] = 2.0f * (y * z - x * w);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
}

// The product is yaw about Y times pitch about X times roll about Z, so roll acts on a vector
// first. GetRotation relies on this layout.
void matrix4::SetRotation(const radian3& r)
{
    f32 sp, cp, sy, cy, sr, cr;
    q_sincos(r.Pitch, &sp, &cp);
    q_sincos(r.Yaw, &sy, &cy);
    q_sincos(r.Roll, &sr, &cr);
    m[0] = sr * sp * sy + cr * cy;
    m[1] = sr * cp;
    m[2] = sr * sp * cy - cr * sy;
    m[4] = cr * sp * sy - sr * cy;
    m[5] = cr * cp;
    m[6] = sr * sy + cr * sp * cy;
    m[8] = sy * cp;
    m[9] = -sp;
    m[10] = cy * cp;
}

namespace {

// Fills the seven floats that SetRotation leaves alone, so Setup also works on an uninitialised
// matrix.
void qmatrix_ClearAffineRest(f32* m)
{
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    m[12] = m[13] = m[14] = 0.0f;
}

} // namespace

void matrix4::Setup(const quaternion& q)
{
    SetRotation(q);
    qmatrix_ClearAffineRest(m);
}

void matrix4::Setup(const radian3& r)
{
    SetRotation(r);
    qmatrix_ClearAffineRest(m);
}

// The order matters: Setup(r) overwrites the 3x3 part and zeroes the translation, so scale and t
// must come after it.
void matrix4::Setup(const vector3& s, const radian3& r, const vector3& t)
{
    Setup(r);
    PreScale(s);
    SetTranslation(t);
}

namespace {

// A copy of M with the scale removed from its axis columns.
matrix4 qmatrix_Unscaled(const matrix4& M)
{
    matrix4 U = M;
    vector3 s = M.GetScale();
    // Lengths carry no sign, so a mirrored axis stays mirrored.
    U.PreScale(vector3(1.0f / s.x, 1.0f / s.y, 1.0f / s.z));
    return U;
}

// Compares the squared length, which saves a square root: length 1.01 gives 1.0201 and counts as
// scaled.
bool qmatrix_AxisUnscaled(const f32* col)
{
    f32 l2 = col[0] * col[0] + col[1] * col[1] + col[2] * col[2];
    return l2 >= 0.999f && l2 <= 1.001f;
}

} // namespace

radian3 matrix4::GetRotation() const
{
    matrix4 U = *this;
    if (!qmatrix_AxisUnscaled(&m[0]) || !qmatrix_AxisUnscaled(&m[4]) || !qmatrix_AxisUnscaled(&m[8]))
        U = qmatrix_Unscaled(*this);
    const f32* a = U.m;
    radian3 r;
    // a[9] is minus the sine of the pitch. At either end the pitch cosine is 0, and yaw and roll
    // turn about the same line, so yaw is set to 0 and roll takes the whole turn. This also keeps
    // q_asin within its domain when rounding pushes a[9] past 1.
    if (a[9] >= 1.0f)
        r.Set(-Q_HALF_PI, 0.0f, -q_atan2(a[2], a[0]));
    else if (a[9] <= -1.0f)
        r.Set(Q_HALF_PI, 0.0f, q_atan2(a[2], a[0]));
    else
        r.Set(-q_asin(a[9]), q_atan2(a[8], a[10]), q_atan2(a[1], a[5]));
    return r;
}

quaternion matrix4::GetQuaternion() const
{
    matrix4 U = qmatrix_Unscaled(*this);
    const f32* a = U.m;
    // For a pure rotation these four values are the squares of the quaternion's components, and
    // they add up to 1.
    f32 W = (a[0] + a[5] + a[10] + 1.0f) * 0.25f;
    f32 X = W - (a[5] + a[10]) * 0.5f;
    f32 Y = W - (a[0] + a[10]) * 0.5f;
    f32 Z = W - (a[0] + a[5]) * 0.5f;

    // The largest square is at least 1/4, so the divisor d below is at least 2. A half turn about
    // X gives W = 0 and X = 1; dividing by w would fail there.
    s32 pick = W > X ? 3 : 0;  // 0 X, 1 Y, 2 Z, 3 W
    f32 best = W > X ? W : X;
    if (Y >= best)
    {
        pick = 1;
        best = Y;
    }
    if (!(best > Z))
        pick = 2;

    quaternion q;
    switch (pick)
    {
    case 3: {
        // The difference a[6] - a[9] equals 4xw, so dividing by 4w leaves x; the other cases use
        // sums such as a[4] + a[1] = 4xy in the same way.
        f32 w = q_sqrt(W), d = 4.0f * w;
        q.Set((a[6] - a[9]) / d, (a[8] - a[2]) / d, (a[1] - a[4]) / d, w);
        break;
    }
    case 0: {
        f32 x = q_sqrt(X), d = 4.0f * x;
        q.Set(x, (a[4] + a[1]) / d, (a[8] + a[2]) / d, (a[6] - a[9]) / d);
        break;
    }
    case 1: {
        f32 y = q_sqrt(Y), d = 4.0f * y;
        q.Set((a[4] + a[1]) / d, y, (a[6] + a[9]) / d, (a[8] - a[2]) / d);
        break;
    }
    default: {
        f32 z = q_sqrt(Z), d = 4.0f * z;
        q.Set((a[8] + a[2]) / d, (a[6] + a[9]) / d, z, (a[1] - a[4]) / d);
        break;
    }
    }
    // Removes the remaining length error, because SetRotation expects a unit quaternion.
    f32 k = 1.0f / q_sqrt(q.Dot(q));
    q.Set(q.x * k, q.y * k, q.z * k, q.w * k);
    return q;
}

bool matrix4::Invert()
{
    // Gauss-Jordan on the stored columns (each treated as a row of the work array);
    // inverting the transpose and storing it back the same way gives the inverse.
    f32 a[4][4], inv[4][4];
    for (s32 i = 0; i < 4; i++)
        for (s32 j = 0; j < 4; j++)
        {
            a[i][j] = m[4 * i + j];
            inv[i][j] = (i == j) ? 1.0f : 0.0f;
        }

    for (s32 c = 0; c < 4; c++)
    {
        // Taking the largest remaining entry as pivot avoids dividing by a zero on the diagonal
        // and limits rounding error.
        s32 p = c;
        for (s32 r = c + 1; r < 4; r++)
            if (q_abs(a[r][c]) > q_abs(a[p][c]))
                p = r;
        // Only an exact zero counts as singular here; m has not been touched yet.
        if (a[p][c] == 0.0f)
            return false;
        if (p != c)
            for (s32 j = 0; j < 4; j++)
            {
                f32 t = a[p][j]; a[p][j] = a[c][j]; a[c][j] = t;
                t = inv[p][j]; inv[p][j] = inv[c][j]; inv[c][j] = t;
            }
        // Copied first, because the loop overwrites a[c][c] with 1 at j = c.
        f32 pivot = a[c][c];
        for (s32 j = 0; j < 4; j++)
        {
            a[c][j] /= pivot;
            inv[c][j] /= pivot;
        }
        for (s32 r = c + 1; r < 4; r++)
        {
            f32 f = a[r][c];
            for (s32 j = 0; j < 4; j++)
            {
                a[r][j] -= f * a[c][j];
                inv[r][j] -= f * inv[c][j];
            }
        }
    }
    // Clears the entries above the diagonal, last column first, so row c holds only its own 1 in a
    // and cannot disturb columns already cleared.
    for (s32 c = 3; c > 0; c--)
        for (s32 r = c - 1; r >= 0; r--)
        {
            f32 f = a[r][c];
            for (s32 j = 0; j < 4; j++)
            {
                a[r][j] -= f * a[c][j];
                inv[r][j] -= f * inv[c][j];
            }
        }
    for (s32 i = 0; i < 4; i++)
        for (s32 j = 0; j < 4; j++)
            m[4 * i + j] = inv[i][j];
    return true;
}

bool matrix4::InvertAffine()
{
    f32 C[3][3];
    qmatrix_Cofactors3(*this, C);
    const matrix4& M = *this;
    f32 det = M(0, 0) * C[0][0] + M(0, 1) * C[0][1] + M(0, 2) * C[0][2];
    // The determinant grows with the cube of a uniform scale: 0.02 gives 0.000008 and is refused,
    // 0.03 gives 0.000027 and passes.
    if (q_abs(det) < 0.00001f)
        return false;
    vector3 t = GetTranslation();
    // Inverse (r, c) = C(c, r) / det.
    matrix4 R;
    R.m[0] = C[0][0] / det; R.m[4] = C[1][0] / det; R.m[8] = C[2][0] / det;
    R.m[1] = C[0][1] / det; R.m[5] = C[1][1] / det; R.m[9] = C[2][1] / det;
    R.m[2] = C[0][2] / det; R.m[6] = C[1][2] / det; R.m[10] = C[2][2] / det;
    R.m[3] = R.m[7] = R.m[11] = 0.0f;
    R.m[15] = 1.0f;
    // Undoing p' = A p + t needs -inverse(A) t, so the 3x3 part of R must be filled before this
    // call. Scale 2 with t.x = 6 gives 0.5 and -3, which takes 8 back to 1.
    R.SetTranslation(-R.RotateVector(t));
    *this = R;
    return true;
}

void q_MatrixQuatRotation(matrix4& out, const matrix4& M, const quaternion& q)
{
    matrix4 R;
    R.Setup(q);
    // Going through a quaternion drops scale and translation. The product is finished before out
    // is written, so out may be M itself.
    out.Setup((M * R).GetQuaternion());
}

void q_QuatMatrixRotation(matrix4& out, const quaternion& q, const matrix4& M)
{
    matrix4 R;
    R.Setup(q);
    // Here q turns the result of M about the outer axes, whereas q_MatrixQuatRotation applies q
    // before M.
    out.Setup((R * M).GetQuaternion());
}
