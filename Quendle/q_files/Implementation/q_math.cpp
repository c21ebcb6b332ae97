// Scalar math. Several functions work on the float bits directly, so their results do
// not depend on the C library or the FPU's rounding of intermediate steps.

#include "q_math.h"

#include <cmath>
#include <limits>

namespace {

const u32 QMATH_SIGN = 0x80000000u;
const u32 QMATH_EXP_MASK = 0x7F800000u;
const u32 QMATH_MANT_MASK = 0x007FFFFFu;

inline s32 qmath_ExpField(u32 bits) { return (s32)((bits & QMATH_EXP_MASK) >> 23); }

f32 qmath_NaN() { return std::numeric_limits<f32>::quiet_NaN(); }

} // namespace

f32 q_ceil(f32 x)
{
    u32 bits = q_FloatBits(x);
    if ((bits & ~QMATH_SIGN) == 0)
        return x;
    s32 e = qmath_ExpField(bits);
    if (e > 150)
        return x;
    if (e < 127)
        return (bits & QMATH_SIGN) ? 0.0f : 1.0f;
    u32 fracMask = QMATH_MANT_MASK >> (e - 127);
    if ((bits & fracMask) == 0)
        return x;
    f32 t = q_FloatFromBits(bits & ~fracMask);
    return (bits & QMATH_SIGN) ? t : t + 1.0f;
}

f32 q_modf(f32 x, f32* pIntPart)
{
    u32 bits = q_FloatBits(x);
    u32 sign = bits & QMATH_SIGN;
    s32 e = qmath_ExpField(bits);
    if (e < 127)
    {
        *pIntPart = q_FloatFromBits(sign);
        return x;
    }
    if (e >= 150)
    {
        *pIntPart = x;
        return q_FloatFromBits(sign);
    }
    u32 fracMask = QMATH_MANT_MASK >> (e - 127);
    f32 intPart = q_FloatFromBits(bits & ~fracMask);
    *pIntPart = intPart;
    f32 frac = x - intPart;  // exact: both share the exponent range of x
    return q_FloatFromBits(q_FloatBits(frac) | sign);
}

f32 q_frexp(f32 x, s32* pExponent)
{
    u32 bits = q_FloatBits(x);
    u32 sign = bits & QMATH_SIGN;
    u32 mag = bits & ~QMATH_SIGN;
    if (mag == 0 || qmath_ExpField(bits) == 255)
    {
        *pExponent = 0;
        return x;
    }
    s32 e = qmath_ExpField(bits);
    u32 mant = mag & QMATH_MANT_MASK;
    if (e == 0)
    {
        // Denormal: shift the leading one up into the implicit position.
        e = 1;
        while ((mant & 0x00800000u) == 0)
        {
            mant <<= 1;
            e--;
        }
        mant &= QMATH_MANT_MASK;
    }
    *pExponent = e - 126;
    return q_FloatFromBits(sign | (126u << 23) | mant);
}

f32 q_ldexp(f32 x, s32 n)
{
    s32 exponent;
    u32 bits = q_FloatBits(x);
    if ((bits & ~QMATH_SIGN) == 0 || qmath_ExpField(bits) == 255)
        return x;
    // Normalise first so denormal inputs scale like any other value.
    f32 m = q_frexp(x, &exponent);
    u32 mbits = q_FloatBits(m);
    u32 sign = mbits & QMATH_SIGN;
    u32 mant = (mbits & QMATH_MANT_MASK) | 0x00800000u;
    s64 e = (s64)exponent + n + 126;  // biased exponent field of the result
    if (e >= 255)
        return q_FloatFromBits(sign | QMATH_EXP_MASK);  // beyond the float range
    if (e <= 0)
    {
        // Denormal result: shift the mantissa right (dropping bits), sign kept.
        s64 shift = 1 - e;
        if (shift > 24)
            return q_FloatFromBits(sign);
        return q_FloatFromBits(sign | (mant >> shift));
    }
    return q_FloatFromBits(sign | ((u32)e << 23) | (mant & QMATH_MANT_MASK));
}

f32 q_fmod(f32 x, f32 y)
{
    if (y > 0.0f && x >= 0.0f && x < y)
        return x;
    if (x == 0.0f)
        return 0.0f;
    // A zero divisor can never be subtracted, and an infinite dividend never shrinks:
    // both used to loop for ever. Give NaN as the standard remainder does.
    if (y == 0.0f || !q_IsValid(x) || y != y)
        return qmath_NaN();
    f32 ay = q_abs(y);
    f32 f = q_abs(x);
    while (ay <= f)
    {
        s32 ef, ey;
        q_frexp(f, &ef);
        f32 my = q_frexp(ay, &ey);
        f32 scaled = q_ldexp(my, ef);
        if (scaled > f)
            scaled *= 0.5f;
        f -= scaled;
    }
    return x < 0.0f ? -f : f;
}

namespace {

// Two parts of pi/2 and 2/pi, as the engine's float constants.
const f32 QMATH_TWO_OVER_PI = 0.63661975f;   // 0x3F22F983
const f32 QMATH_HALF_PI_HI = 1.570796f;      // 0x3FC90FD8
const f32 QMATH_HALF_PI_LO = 3.1391647e-07f; // 0x34A8885A

// Quadrant count of x: x * 2/pi rounded half away from zero. Carried out wider, as the
// engine's reduction was.
inline f64 qmath_Quadrants(f32 x) { return (f64)x * (f64)QMATH_TWO_OVER_PI; }

// Inputs whose quadrant count does not fit an int are first brought into one turn;
// NaN and infinities give NaN. Kept out of line: the common path never takes it.
__attribute__((noinline)) f32 qmath_ReduceHuge(f32 x, f64* pP)
{
    x = q_fmod(x, Q_TWO_PI);  // NaN for an infinite x
    *pP = qmath_Quadrants(x);
    if (!(*pP < 1073741824.0 && *pP > -1073741824.0))
        *pP = 0.0;
    return x;
}

// Range reduction: k quadrants, r = x - k pi/2 with pi/2 in two parts, rounded to a
// float once.
inline s32 qmath_Reduce(f32 x, f32* pR)
{
    f64 p = qmath_Quadrants(x);
    if (__builtin_expect(!(p < 1073741824.0 && p > -1073741824.0), 0))
        x = qmath_ReduceHuge(x, &p);
    s32 k = (s32)(p > 0.0 ? p + 0.5 : p - 0.5);
    *pR = (f32)(((f64)x - (f64)k * (f64)QMATH_HALF_PI_HI) - (f64)k * (f64)QMATH_HALF_PI_LO);
    return k;
}

// Picks the bits of A when Mask is all ones, of B when it is 0 (q_sincos
// picks its two results without branches).
inline u32 qmath_Pick(u32 Mask, u32 A, u32 B) { return (A & Mask) | (B & ~Mask); }

inline f32 qmath_CosPoly(f32 z)
{
    return 1.0f - z * (0.5f - z * (0.041666668f - z * (0.0013888889f - z * 2.4801588e-05f)));
}

inline f32 qmath_SinPoly(f32 r, f32 z)
{
    return r * (1.0f + z * (-0.16666667f + z * (0.008333334f + z * (-0.0001984127f + z * 2.7557319e-06f))));
}

inline f32 qmath_SinCosKernel(f32 x, s32 offset)
{
    f32 r;
    s32 q = qmath_Reduce(x, &r) + offset;
    f32 z = r * r;
    f32 v = (q & 1) ? qmath_CosPoly(z) : qmath_SinPoly(r, z);
    return (q & 2) ? -v : v;
}

// Strictly between -0.000001 and 0.000001 becomes exactly 0.
inline u32 qmath_SnapZeroBits(f32 v)
{
    const u32 Bits = q_FloatBits(v);
    const u32 Keep = q_FloatFromBits(Bits & 0x7FFFFFFFu) < 0.000001f ? 0u : ~0u;
    return Bits & Keep;
}

} // namespace

f32 q_sin(f32 x) { return qmath_SinCosKernel(x, 0); }

f32 q_cos(f32 x) { return qmath_SinCosKernel(x, 1); }

void q_sincos(f32 x, f32* pSin, f32* pCos)
{
    f32 r;
    s32 k = qmath_Reduce(x, &r);
    f32 z = r * r;
    const u32 sp = qmath_SnapZeroBits(qmath_SinPoly(r, z));
    const u32 cp = qmath_SnapZeroBits(qmath_CosPoly(z));
    // Odd k swaps the polynomials; the sine's sign follows bit 1 of k when k
    // is odd and of k + 1 when it is even, the cosine's the other way round.
    const u32 Odd = 0u - (u32)(k & 1);
    const u32 SinSign = ((u32)(k + ((k & 1) ^ 1)) & 2u) << 30;
    const u32 CosSign = ((u32)(k + (k & 1)) & 2u) << 30;
    *pSin = q_FloatFromBits(qmath_Pick(Odd, cp, sp) ^ SinSign);
    *pCos = q_FloatFromBits(qmath_Pick(Odd, sp, cp) ^ CosSign);
}

f32 q_atan2(f32 y, f32 x)
{
    static const f32 s_QuadrantOffset[4] = {0.0f, Q_PI, 0.0f, -Q_PI};
    if (x > -0.000001f && x < 0.000001f)
        x = 0.0f;
    if (y > -0.000001f && y < 0.000001f)
        y = 0.0f;
    if (x == 0.0f)
    {
        if (y == 0.0f)
            return 0.0f;
        return y >= 0.0f ? Q_HALF_PI : -Q_HALF_PI;
    }
    if (y == 0.0f)
        return x >= 0.0f ? 0.0f : Q_PI;
    s32 quadrant = (x < 0.0f ? 1 : 0) + (y < 0.0f ? 2 : 0);
    f32 t = y / x;
    f32 mag = (quadrant == 1 || quadrant == 2) ? -t : t;
    if (mag < 0.000001f)
        return s_QuadrantOffset[quadrant];
    return std::atan(t) + s_QuadrantOffset[quadrant];
}

f32 q_ModAngle(f32 angle)
{
    if (angle > Q_EIGHT_PI || angle < -Q_EIGHT_PI)
        angle = q_fmod(angle, Q_TWO_PI);
    while (angle >= Q_TWO_PI)
        angle -= Q_TWO_PI;
    while (angle < 0.0f)
        angle += Q_TWO_PI;
    // A tiny negative angle plus 2pi rounds to 2pi itself, outside the range callers
    // rely on; it is a whole turn, so 0.
    if (angle >= Q_TWO_PI)
        angle = 0.0f;
    return angle;
}

f32 q_ModAngle2(f32 angle)
{
    return q_ModAngle(angle + Q_PI) - Q_PI;
}

f32 q_MinAngleDiff(f32 a, f32 b)
{
    return q_ModAngle2(a - b);
}

f32 q_tan(f32 x) { return std::tan(x); }
f32 q_asin(f32 x) { return std::asin(x); }
f32 q_acos(f32 x) { return std::acos(x); }
f32 q_atan(f32 x) { return std::atan(x); }
