// Matrix details shared by the math files of the base library (q_matrix.cpp,
// q_plane.cpp). Not for use outside this folder; pure functions, any thread.
#pragma once

#include "q_matrix.h"

// Cofactors C[r][c] of the 3x3 rotation-and-scale part of M. Their transpose
// over the determinant is that part's inverse; C itself (the inverse
// transpose times the determinant) carries normals under non-uniform scale.
inline void qmatrix_Cofactors3(const matrix4& M, f32 C[3][3])
{
    auto e = [&M](s32 r, s32 c) { return M(r, c); };
    C[0][0] = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
    C[0][1] = e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2);
    C[0][2] = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    C[1][0] = e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2);
    C[1][1] = e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0);
    C[1][2] = e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1);
    C[2][0] = e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1);
    C[2][1] = e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2);
    C[2][2] = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
}
