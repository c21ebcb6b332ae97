#include <gtest/gtest.h>

#include <climits>

#include "q_color.h"
#include "q_random.h"
#include "q_vector.h"

TEST(qrandom, SeedTwoGivesTheEngineSequence)
{
    // The engine's own first three numbers from its default seed.
    qrandom r;
    EXPECT_EQ(r.rand(), 45);
    EXPECT_EQ(r.rand(), 29216);
    EXPECT_EQ(r.rand(), 24198);

    q_ResetRand();
    EXPECT_EQ(q_rand(), 45);
    EXPECT_EQ(q_rand(), 29216);
    EXPECT_EQ(q_rand(), 24198);
    q_srand(2);
    EXPECT_EQ(q_rand(), 45);
    q_ResetRand();
}

TEST(qrandom, IrandRangesIncludingReversedAndFullBounds)
{
    struct row
    {
        const char* pName;
        s32 Min, Max;
        s32 Lo, Hi; // the range results must lie in
    };
    const row Rows[] = {
        {"single value", 5, 5, 5, 5},
        {"zero to nine", 0, 9, 0, 9},
        {"negative", -3, 3, -3, 3},
        {"reversed by one (used to divide by zero)", 5, 4, 4, 5},
        {"reversed", 9, 0, 0, 9},
        {"whole s32 range", INT_MIN, INT_MAX, INT_MIN, INT_MIN + 32767},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        qrandom r(7);
        qrandom Ref(7);
        for (int i = 0; i < 2000; i++)
        {
            s32 v = r.irand(Row.Min, Row.Max);
            ASSERT_GE(v, Row.Lo);
            ASSERT_LE(v, Row.Hi);
            Ref.rand(); // one draw per number
            ASSERT_EQ(r.GetSeed(), Ref.GetSeed());
        }
    }
    // Reversed bounds give the same numbers as the bounds in order.
    qrandom a(11), b(11);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(a.irand(9, 0), b.irand(0, 9));
}

TEST(qrandom, FrandReachesBothEnds)
{
    qrandom Probe(2);
    int nDraws = 0;
    while (Probe.rand() != 32767)
        nDraws++;
    qrandom r(2);
    for (int i = 0; i < nDraws; i++)
    {
        f32 v = r.frand(0.0f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    // The largest draw gives the upper bound exactly.
    EXPECT_EQ(r.frand(0.0f, 1.0f), 1.0f);
}

TEST(qrandom, VectorsAndColoursDrawLastComponentFirst)
{
    qrandom Ref(99);
    f32 z = Ref.frand(20.0f, 30.0f);
    f32 y = Ref.frand(10.0f, 11.0f);
    f32 x = Ref.frand(0.0f, 1.0f);
    qrandom r(99);
    vector3 v = r.v3rand(0.0f, 1.0f, 10.0f, 11.0f, 20.0f, 30.0f);
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);

    qrandom Ref2(5);
    f32 y2 = Ref2.frand(3.0f, 4.0f);
    f32 x2 = Ref2.frand(1.0f, 2.0f);
    vector2 v2 = qrandom(5).v2rand(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(v2.x, x2);
    EXPECT_EQ(v2.y, y2);

    // From seed 2 the draws are 45, 29216, 24198: modulo 256 that is blue 45,
    // green 32, red 134.
    qrandom r3(2);
    qcolor c = r3.color(0x80);
    EXPECT_EQ(c.B, 45);
    EXPECT_EQ(c.G, 32);
    EXPECT_EQ(c.R, 134);
    EXPECT_EQ(c.A, 0x80);
}
