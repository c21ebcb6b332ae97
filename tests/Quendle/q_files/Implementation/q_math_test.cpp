/*
 * Checks the scalar math functions against fixed bit patterns, the standard library and a second
 * sine and cosine kernel kept in this file. Where exact results are part of the contract the tests
 * compare float bits, which also tells -0 from +0; elsewhere they compare values, with a tolerance
 * where rounding may differ. The kernel reduces an angle to a quarter-turn count and a small
 * remainder, then picks a polynomial and a sign from the count. The other tests are tables of edge
 * cases: signed zeros, denormals, huge values, infinities and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "q_math.h"

namespace {

// Sine and cosine computed straight from the kernel's definition: the coefficients
// are built from their float bit patterns, so a mistyped constant in the engine's
// code shows up as a bit difference.
struct mathtest_kernel
{
    f32 twoOverPi = q_FloatFromBits(0x3F22F983);
    // hi and lo together make one quarter turn. hi lies just below the float 0x3FC90FDB used for
    // pi/2 further down, and lo supplies the rest, so subtracting both loses less than subtracting
    // one rounded float.
    f32 hi = q_FloatFromBits(0x3FC90FD8);
    f32 lo = q_FloatFromBits(0x34A8885A);
    f32 c1 = q_FloatFromBits(0x3D2AAAAB), c2 = q_FloatFromBits(0x3AB60B61), c3 = q_FloatFromBits(0x37D00D01);
    f32 s1 = q_FloatFromBits(0x3E2AAAAB), s2 = q_FloatFromBits(0x3C088889), s3 = q_FloatFromBits(0x39500D01),
        s4 = q_FloatFromBits(0x3638EF1D);

    s32 Reduce(f32 x, f32* r) const
    {
        f64 p = (f64)x * twoOverPi;
        // Rounds to the nearest quarter turn, halves away from zero, because the cast truncates.
        // For x = 3, p is about 1.91, k becomes 2 and the remainder is about 3 - 3.14159 =
        // -0.14159.
        s32 k = (s32)(p > 0 ? p + 0.5 : p - 0.5);
        *r = (f32)(((f64)x - (f64)k * hi) - (f64)k * lo);
        return k;
    }
    // Both polynomials are nested in z = r * r. The grouping and the f32 type decide the rounding,
    // so even an algebraically equal rewrite could break the bit comparison.
    f32 CosPoly(f32 z) const { return 1.0f - z * (0.5f - z * (c1 - z * (c2 - z * c3))); }
    f32 SinPoly(f32 r, f32 z) const { return r * (1.0f + z * (-s1 + z * (s2 + z * (-s3 + z * s4)))); }
    // An offset of 1 turns the sine into the cosine, as cos(x) = sin(x + pi/2). Bit 0 of the count
    // selects the polynomial and bit 1 the sign, which also works for negative counts in two's
    // complement. For x = 3 and offset 0 the count is 2, so the sine of -0.14159 is negated to
    // about 0.1411.
    f32 Eval(f32 x, s32 offset) const
    {
        f32 r;
        s32 q = Reduce(x, &r) + offset;
        f32 z = r * r;
        f32 v = (q & 1) ? CosPoly(z) : SinPoly(r, z);
        return (q & 2) ? -v : v;
    }
};

u32 mathtest_Bits(f32 x) { return q_FloatBits(x); }

} // namespace

TEST(q_math, SinCosGiveTheKernelsBitsAcrossManyTurns)
{
    mathtest_kernel ref;
    for (s32 i = -40000; i <= 40000; i++)
    {
        f32 x = (f32)i * 0.00173f;  // about -69 to 69 radians, every quadrant many times
        ASSERT_EQ(mathtest_Bits(q_sin(x)), mathtest_Bits(ref.Eval(x, 0))) << "q_sin " << x;
        ASSERT_EQ(mathtest_Bits(q_cos(x)), mathtest_Bits(ref.Eval(x, 1))) << "q_cos " << x;
        // q_sincos agrees with the two single functions except for its snap to zero.
        f32 s, c;
        q_sincos(x, &s, &c);
        f32 es = q_sin(x), ec = q_cos(x);
        // Only values strictly inside the 0.000001 band are expected as zero; everything else must
        // match q_sin bit for bit.
        ASSERT_EQ(mathtest_Bits(s), mathtest_Bits((es > -0.000001f && es < 0.000001f) ? 0.0f : es)) << x;
        ASSERT_EQ(mathtest_Bits(c), mathtest_Bits((ec > -0.000001f && ec < 0.000001f) ? 0.0f : ec)) << x;
        // And the approximation stays close to the true values.
        ASSERT_NEAR(s, std::sin((f64)x), 3e-7) << x;
        ASSERT_NEAR(c, std::cos((f64)x), 3e-7) << x;
    }
}

TEST(q_math, KnownTrigonometryBitPatterns)
{
    struct row
    {
        const char* name;
        f32 value;
        u32 bits;
    };
    const f32 pi = q_FloatFromBits(0x40490FDB);
    f32 s, c;
    q_sincos(pi, &s, &c);
    // Results are given as float bits: 0x3F800000 is 1, and 0x80000000 is -0, which a float
    // comparison would take for +0. The rows with 0.0000005 show that so small a coordinate counts
    // as zero: as y it gives 0, as x exactly the float pi/2.
    const row rows[] = {
        {"sin(pi/2)", q_sin(q_FloatFromBits(0x3FC90FDB)), 0x3F800000},
        // The near-zero sine is snapped before the quadrant negates it.
        {"sincos(pi) sine", s, 0x80000000},
        {"sincos(pi) cosine", c, 0xBF800000},
        {"sin(0)", q_sin(0.0f), 0x00000000},
        {"cos(0)", q_cos(0.0f), 0x3F800000},
        {"atan2(1, 0)", q_atan2(1.0f, 0.0f), 0x3FC90FDB},
        {"atan2(-1, 0)", q_atan2(-1.0f, 0.0f), 0xBFC90FDB},
        {"atan2(0, -1)", q_atan2(0.0f, -1.0f), 0x40490FDB},
        {"atan2(-1, -1)", q_atan2(-1.0f, -1.0f), 0xC016CBE4},
        {"atan2(0.0000005, 1)", q_atan2(0.0000005f, 1.0f), 0x00000000},
        {"atan2(0, 0)", q_atan2(0.0f, 0.0f), 0x00000000},
        {"atan2(1, 0.0000005)", q_atan2(1.0f, 0.0000005f), 0x3FC90FDB},
        {"atan2(1, 1)", q_atan2(1.0f, 1.0f), 0x3F490FDB},
        {"atan2(1, -1)", q_atan2(1.0f, -1.0f), 0x4016CBE4},
        // |y / x| below 0.000001 in the second quadrant gives the offset itself.
        {"atan2(0.00001, -100)", q_atan2(0.00001f, -100.0f), 0x40490FDB},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(mathtest_Bits(r.value), r.bits);
    }
}

TEST(q_math, SinCosOfHugeOrNonFiniteInputsStayDefined)
{
    // Outside the contract, but must not overflow the quadrant count.
    EXPECT_TRUE(std::isnan(q_sin(std::numeric_limits<f32>::infinity())));
    EXPECT_TRUE(std::isnan(q_cos(std::numeric_limits<f32>::quiet_NaN())));
    // The quarter-turn count of 1e20 is far beyond s32. Only the range is checked, and a NaN would
    // fail it because both comparisons would be false.
    f32 s = q_sin(1e20f);
    EXPECT_TRUE(s >= -1.0001f && s <= 1.0001f);
}

TEST(q_math, FloorCeilModf)
{
    struct row
    {
        f32 x, floor, ceil, intPart, frac;
    };
    // 8388607.5 is the largest float with a fraction, and 33554432 has none left. -1e30 does not
    // fit an s32, so a detour through an integer cast would fail on it.
    const row rows[] = {
        {-0.5f, -1.0f, 0.0f, -0.0f, -0.5f},
        {2.0f, 2.0f, 2.0f, 2.0f, 0.0f},
        {-2.5f, -3.0f, -2.0f, -2.0f, -0.5f},
        {0.25f, 0.0f, 1.0f, 0.0f, 0.25f},
        {-0.25f, -1.0f, 0.0f, -0.0f, -0.25f},
        {2.5f, 2.0f, 3.0f, 2.0f, 0.5f},
        {-3.0f, -3.0f, -3.0f, -3.0f, -0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {8388607.5f, 8388607.0f, 8388608.0f, 8388607.0f, 0.5f},
        {33554432.0f, 33554432.0f, 33554432.0f, 33554432.0f, 0.0f},
        {-1e30f, -1e30f, -1e30f, -1e30f, -0.0f},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(q_floor(r.x), r.floor);
        EXPECT_EQ(q_ceil(r.x), r.ceil);
        // The preset 99 shows up if q_modf fails to write the integer part.
        f32 ip = 99.0f;
        f32 fr = q_modf(r.x, &ip);
        EXPECT_EQ(ip, r.intPart);
        EXPECT_EQ(fr, r.frac);
        // EXPECT_EQ takes -0 and +0 as equal, so the sign needs its own check: the fraction keeps
        // the sign of x even when it is zero, as for -3.
        EXPECT_EQ(std::signbit(fr), std::signbit(r.x));
    }
    EXPECT_TRUE(std::isinf(q_floor(std::numeric_limits<f32>::infinity())));
}

TEST(q_math, FrexpAndLdexp)
{
    struct row
    {
        f32 x;
        f32 mant;
        s32 exp;
    };
    const f32 denorm = q_FloatFromBits(0x00000003);  // 3 * 2^-149
    // A nonzero mantissa has a magnitude from 0.5 up to but not including 1: -6 is -0.75 * 2^3,
    // and the denormal 3 * 2^-149 is 0.75 * 2^-147. Zero gives 0 with exponent 0.
    const row rows[] = {
        {0.0f, 0.0f, 0}, {1.0f, 0.5f, 1}, {-6.0f, -0.75f, 3}, {0.1f, 0.8f, -3},
        {denorm, 0.75f, -147}, {-denorm, -0.75f, -147}, {q_FloatFromBits(0x7F7FFFFF), q_FloatFromBits(0x3F7FFFFF), 128},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.x);
        s32 e = 12345;
        f32 m = q_frexp(r.x, &e);
        EXPECT_EQ(m, r.mant);
        EXPECT_EQ(e, r.exp);
        // ldexp undoes frexp exactly, denormals included.
        EXPECT_EQ(mathtest_Bits(q_ldexp(m, e)), mathtest_Bits(r.x));
    }
    // Results below the normal range become denormals by shifting the mantissa (truncating).
    EXPECT_EQ(mathtest_Bits(q_ldexp(1.0f, -149)), 0x00000001u);
    EXPECT_EQ(mathtest_Bits(q_ldexp(-1.0f, -127)), 0x80400000u);
    // 1.75 units of the smallest denormal are cut to 1; rounding to nearest would give 2.
    EXPECT_EQ(mathtest_Bits(q_ldexp(1.75f, -149)), 0x00000001u);
    EXPECT_EQ(mathtest_Bits(q_ldexp(1.0f, -160)), 0x00000000u);
    EXPECT_EQ(q_ldexp(0.0f, 50), 0.0f);
    EXPECT_EQ(q_ldexp(3.0f, 4), 48.0f);
    EXPECT_TRUE(std::isinf(q_ldexp(1.0f, 200)));
}

TEST(q_math, FmodKnownResultsAndZeroDivisor)
{
    struct row
    {
        f32 x, y, expected;
    };
    // The result takes the sign of x and ignores that of y. A floating-point remainder is exactly
    // representable, so the comparison with std::fmod needs no tolerance.
    const row rows[] = {
        {7.0f, 2.0f, 1.0f},   {-7.0f, 2.0f, -1.0f}, {1.0f, 3.0f, 1.0f},    {7.0f, -2.0f, 1.0f},
        {0.0f, 5.0f, 0.0f},   {6.0f, 3.0f, 0.0f},   {5.5f, 0.25f, 0.0f},   {5.6f, 0.5f, std::fmod(5.6f, 0.5f)},
        {1000.0f, Q_TWO_PI, std::fmod(1000.0f, Q_TWO_PI)}, {-1e7f, Q_TWO_PI, std::fmod(-1e7f, Q_TWO_PI)},
        {3.0f, std::numeric_limits<f32>::infinity(), 3.0f},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.x << " mod " << r.y);
        EXPECT_EQ(q_fmod(r.x, r.y), r.expected);
    }
    // These used to loop for ever.
    EXPECT_TRUE(std::isnan(q_fmod(5.0f, 0.0f)));
    EXPECT_TRUE(std::isnan(q_fmod(-5.0f, -0.0f)));
    EXPECT_TRUE(std::isnan(q_fmod(std::numeric_limits<f32>::infinity(), 2.0f)));
    EXPECT_TRUE(std::isnan(q_fmod(2.0f, std::numeric_limits<f32>::quiet_NaN())));
    // A zero x gives 0 before the divisor matters, unlike std::fmod, which returns NaN here.
    EXPECT_EQ(q_fmod(0.0f, 0.0f), 0.0f);
}

TEST(q_math, AngleWrapping)
{
    struct row
    {
        f32 angle, expected, tolerance;
    };
    // Results lie in [0, 2pi). For -100 the remainder is about -5.752, and adding a full turn
    // gives about 0.531.
    const row rows[] = {
        {-0.5f, Q_TWO_PI - 0.5f, 0.0f},
        {7.0f * Q_PI, Q_PI, 2e-6f},
        {0.0f, 0.0f, 0.0f},
        {Q_TWO_PI, 0.0f, 0.0f},
        {-Q_TWO_PI, 0.0f, 0.0f},
        {-1e-8f, 0.0f, 0.0f},  // -1e-8 + 2pi rounds to 2pi: must still land in [0, 2pi)
        {100.0f, std::fmod(100.0f, Q_TWO_PI), 0.0f},
        {-100.0f, std::fmod(-100.0f, Q_TWO_PI) + Q_TWO_PI, 0.0f},
    };
    for (const row& r : rows)
    {
        SCOPED_TRACE(r.angle);
        EXPECT_NEAR(q_ModAngle(r.angle), r.expected, r.tolerance);
    }
    // q_ModAngle2 wraps around zero instead, so three quarters of a turn become minus one quarter.
    EXPECT_NEAR(q_ModAngle2(3.0f * Q_PI / 2.0f), -Q_HALF_PI, 1e-6f);
    // The two angles lie on either side of zero, and the short way between them is 0.2, not 2pi -
    // 0.2.
    EXPECT_NEAR(q_MinAngleDiff(0.1f, Q_TWO_PI - 0.1f), 0.2f, 1e-6f);
    EXPECT_TRUE(std::isnan(q_ModAngle(std::numeric_limits<f32>::infinity())));
}

TEST(q_math, IsValidAndAbs)
{
    EXPECT_TRUE(q_IsValid(0.0f));
    EXPECT_TRUE(q_IsValid(-3.4e38f));
    EXPECT_TRUE(q_IsValid(q_FloatFromBits(1)));
    EXPECT_FALSE(q_IsValid(std::numeric_limits<f32>::infinity()));
    EXPECT_FALSE(q_IsValid(-std::numeric_limits<f32>::infinity()));
    EXPECT_FALSE(q_IsValid(std::numeric_limits<f32>::quiet_NaN()));
    EXPECT_EQ(q_abs(-2.5f), 2.5f);
    EXPECT_EQ(q_abs(-7), 7);
    // The positive counterpart of the smallest s32 does not fit the type, so the input comes back
    // still negative.
    EXPECT_EQ(q_abs(std::numeric_limits<s32>::min()), std::numeric_limits<s32>::min());
}
