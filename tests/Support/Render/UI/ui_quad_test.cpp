// The screen quad's turning and the switched-off distortion service.
#include <gtest/gtest.h>

#include <cmath>

#include "Support/Render/UI/ScreenDistort.h"
#include "Support/Render/UI/ui_quad.h"

TEST(ui_quad, SpinAccumulatesAndSetPositionSquaresIt)
{
    ui_quad Q;
    Q.Set(100, 100, 40, 20, qcolor(255, 255, 255, 255));
    EXPECT_EQ(Q.m_Spin, 1);
    // 90 drawings of 1 degree each: a quarter turn about the centre (120, 110).
    for (s32 i = 0; i < 90; ++i)
        Q.Rotate(Q.m_Spin);
    // The top-left corner (100, 100) ends at (130, 90): clockwise on the screen.
    EXPECT_NEAR(Q.GetCorner(0).x, 130.0f, 0.01f);
    EXPECT_NEAR(Q.GetCorner(0).y, 90.0f, 0.01f);
    EXPECT_NEAR(Q.GetCorner(2).x, 110.0f, 0.01f);
    EXPECT_NEAR(Q.GetCorner(2).y, 130.0f, 0.01f);
    Q.SetPosition(100, 100);
    EXPECT_FLOAT_EQ(Q.GetCorner(0).x, 100.0f);
    EXPECT_FLOAT_EQ(Q.GetCorner(0).y, 100.0f);
    EXPECT_FLOAT_EQ(Q.GetCorner(2).x, 140.0f);
    EXPECT_FLOAT_EQ(Q.GetCorner(2).y, 120.0f);
    EXPECT_FLOAT_EQ(Q.GetCorner(2).z, 1.0f);
    // Spin 0 never turns unless asked.
    Q.m_Spin = 0;
    Q.Rotate(Q.m_Spin);
    EXPECT_FLOAT_EQ(Q.GetCorner(0).x, 100.0f);
}

TEST(screen_distort, RequestsHaveNoEffect)
{
    ScreenDistort_FadeTo(1.0f, 2.0f);
    EXPECT_FALSE(ScreenDistort_IsActive());
    ScreenDistort_SetAmplitude(0.5f);
    EXPECT_FALSE(ScreenDistort_IsActive());
}
