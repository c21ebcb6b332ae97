// Single-precision scalar math: rounding, splitting, remainder and the engine's own
// polynomial sine, cosine and arc tangent, which give the same bits on every machine.
// Pure functions: any thread.
#pragma once

#include <bit>

#include "q_types.h"

// Angles in radians, as the float values the engine uses everywhere.
#define Q_PI 3.1415927f        // 0x40490FDB
#define Q_TWO_PI 6.2831855f    // 0x40C90FDB
#define Q_HALF_PI 1.5707964f   // 0x3FC90FDB
#define Q_EIGHT_PI 25.132742f  // above this q_ModAngle reduces with q_fmod first

// Raw bits of a float and back.
inline u32 q_FloatBits(f32 x) { return std::bit_cast<u32>(x); }
inline f32 q_FloatFromBits(u32 bits) { return std::bit_cast<f32>(bits); }

// True when x is finite (its exponent bits are not all ones).
inline bool q_IsValid(f32 x) { return (q_FloatBits(x) & 0x7F800000u) != 0x7F800000u; }

// The largest integer not above x (the C library's floorf, bit for bit),
// without a library call: below 2^23 in magnitude through a truncating
// conversion; larger values, infinities and NaN are their own floor.
inline f32 q_floor(f32 x)
{
    if (!(__builtin_fabsf(x) < 8388608.0f)) // |x| >= 2^23, or NaN
        return x;
    const f32 t = static_cast<f32>(static_cast<s32>(x));
    const f32 r = t - (t > x ? 1.0f : 0.0f);
    // The sign of x: -0 stays -0 (the other negative results are negative already).
    return __builtin_copysignf(r, x);
}
f32 q_ceil(f32 x);
// Splits x into an integer part (stored) and a fraction (returned), both signed as x.
f32 q_modf(f32 x, f32* pIntPart);
// Mantissa in [0.5, 1) signed as x, and the exponent with x = mantissa * 2^exponent.
f32 q_frexp(f32 x, s32* pExponent);
// x * 2^n by exponent arithmetic; results below the normal range become denormals.
f32 q_ldexp(f32 x, s32 n);
// Remainder of x / y signed as x. A zero divisor or an infinite x gives NaN.
f32 q_fmod(f32 x, f32 y);

f32 q_sin(f32 x);
f32 q_cos(f32 x);
// Both at once; each result within 0.000001 of zero is stored as exactly 0.
void q_sincos(f32 x, f32* pSin, f32* pCos);
f32 q_atan2(f32 y, f32 x);

// Wraps an angle into [0, 2pi).
f32 q_ModAngle(f32 angle);
// Wraps an angle into [-pi, pi).
f32 q_ModAngle2(f32 angle);
// a - b wrapped into [-pi, pi).
f32 q_MinAngleDiff(f32 a, f32 b);

// Thin wrappers over the run-time library, kept here so engine code has one
// place for its float math.
inline f32 q_sqrt(f32 x) { return __builtin_sqrtf(x); }
inline f32 q_1sqrt(f32 x) { return 1.0f / __builtin_sqrtf(x); }
f32 q_tan(f32 x);
f32 q_asin(f32 x);
f32 q_acos(f32 x);
f32 q_atan(f32 x);

// A data-driven float truncated toward zero into [Min, Max]: values beyond the
// range give its ends, NaN gives 0 (a plain cast of such values is undefined).
inline s32 q_TruncClamp(f32 x, s32 Min, s32 Max)
{
    if (x != x)
        return 0;
    const double d = static_cast<double>(x);
    if (d <= static_cast<double>(Min))
        return Min;
    if (d >= static_cast<double>(Max))
        return Max;
    return static_cast<s32>(d);
}

inline f32 q_abs(f32 x) { return x < 0.0f ? -x : x; }
// The most negative value stays itself (two's complement wrap), never undefined.
inline s32 q_abs(s32 x) { return x < 0 ? (s32)(0u - (u32)x) : x; }
inline f32 q_sqr(f32 x) { return x * x; }
