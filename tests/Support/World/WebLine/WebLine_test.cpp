// Web lines: the strand's tip grows with time and stops at the target.
#include "Support/World/WebLine/WebLine.h"

#include <gtest/gtest.h>

TEST(web_line, TipGrowsWithTimeAndStaysAtTheTarget)
{
    web_line L;
    EXPECT_EQ(0, L.m_State);
    EXPECT_FALSE(L.m_bSplat);
    L.m_Origin = vector3(0, 0, 0);
    L.m_Target = vector3(100, 0, 0);
    L.m_TotalTime = 2.0f;
    struct row
    {
        f32 Elapsed, X;
    } Rows[] = {{0, 0}, {1, 50}, {2, 100}, {5, 100}};
    for (const row& R : Rows)
    {
        L.m_Elapsed = R.Elapsed;
        EXPECT_NEAR(R.X, L.GetTip().x, 1e-4f) << R.Elapsed;
    }
    // A strand of no length has no direction: the tip stays at the origin.
    L.m_Target = L.m_Origin;
    EXPECT_EQ(vector3(0, 0, 0), L.GetTip());
}
