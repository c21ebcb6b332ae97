// Render instances and render settings: level-of-detail bands with their
// hysteresis, the clamps of the settings and the density pushes.
#include <gtest/gtest.h>

#include <cstring>

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/render_test_support.h"

// Checks which detail level an instance picks, what a reset leaves behind, and how the global
// render settings are held in range and pushed to objects. The level and reset tests work on an
// instance built by hand, with no scene. The fog test registers an object class of its own and
// counts the property writes that reach it. Settings outlive a test, so the LOD scale and the fog
// density end at 1 again.
TEST(render_instance, LevelOfDetailBandsAndHysteresis)
{
    render_SetLODScale(1.0f);
    const struct
    {
        s32 From, Max;
        f32 Metres;
        // At exactly 10 m the current level holds: 0 stays 0 and 1 stays 1, and 9.99 m brings 1
        // back to 0. Max caps the answer: 200 m gives 3 with a Max of 3, but 5 with a Max of 6.
        s32 Want;
    } Rows[] = {
        {0, 3, 15, 1},   {0, 3, 10, 0},   {1, 3, 10, 1},  {1, 3, 9.99f, 0}, {1, 3, 20, 1},
        {2, 3, 20, 2},   {2, 3, 40, 2},   {3, 3, 40, 3},  {2, 3, 41, 3},    {0, 3, 200, 3},
        {0, 6, 200, 5},  {0, 6, 80, 4},   {3, 6, 5000, 3}, {3, 6, 39.9f, 2}, {0, 0, 500, 0},
    };
    for (const auto& R : Rows)
    {
        rtest_ri RI(nullptr, "x");
        RI.m_CurrentLOD = R.From;
        // Positions run 100 units to the metre, so the 15 m row passes 1500.
        const s32 Got = RI.SelectLOD(&R.Max, vector3(0, 0, 0), vector3(R.Metres * 100.0f, 0, 0));
        EXPECT_EQ(Got, R.Want) << "from " << R.From << " at " << R.Metres << " m (max " << R.Max << ")";
    }
    render_SetLODScale(2.0f);
    rtest_ri RI(nullptr, "x");
    const s32 Max = 3;
    EXPECT_EQ(RI.SelectLOD(&Max, vector3(0, 0, 0), vector3(3000, 0, 0)), 1) << "30 m at scale 2 reads as 15 m";
    render_SetLODScale(1.0f);
}

TEST(render_instance, ResetKeepsTheDerivedBits)
{
    rtest_ri RI(nullptr, "x");
    EXPECT_EQ(RI.m_Flags, RI_FLAG_OWN_TRANSFORM);
    RI.m_Flags = 0xFB;
    RI.m_LightingBucket = 3;
    RI.m_CurrentLOD = 2;
    RI.Reset();
    // The upper four bits survive and the lower four return to 4, so bit 2, clear in 0xFB, comes
    // back set.
    EXPECT_EQ(RI.m_Flags, 0xF4);
    EXPECT_EQ(RI.m_LightingBucket, 1);
    EXPECT_EQ(RI.m_CurrentLOD, 0);
}

TEST(render_settings, ClampsOfTheSettings)
{
    render_SetFarClip(500);
    EXPECT_EQ(render_GetFarClip(), 1000.0f);
    render_SetFarClip(30000);
    EXPECT_EQ(render_GetFarClip(), 20000.0f);
    // NaN fails every ordered comparison, so a clamp has to be written to catch it.
    render_SetFarClip(__builtin_nanf(""));
    EXPECT_EQ(render_GetFarClip(), 1000.0f) << "NaN becomes the lower limit";
    render_SetWaterDensity(0);
    EXPECT_FLOAT_EQ(render_GetWaterDensity(), 0.1f);
    EXPECT_FLOAT_EQ(render_GetInvWaterDensity(), 10.0f);
    render_SetDynamicLights(12);
    EXPECT_EQ(render_GetDynamicLights(), 8);
    render_SetTextureQuality(-1);
    EXPECT_EQ(render_GetTextureQuality(), 0);
    render_SetDecimationRate(0.25f);
    // 256 - 256 x 0.25 = 192.
    EXPECT_EQ(render_GetDecimationThreshold(), 192);
    render_SetDecimationRate(0.0f);
    EXPECT_EQ(render_GetDecimationThreshold(), 256);
    render_SetFarClip(10000);
    render_SetWaterDensity(1);
    render_SetDynamicLights(2);
}

namespace
{
// A fog volume holding the two particle properties the density writes.
class rtest_fog : public object
{
public:
    qbool GetProperty(prop_query* pOut, const char* pName) override
    {
        if (!std::strcmp(pName, "Particles\\Init # Particles"))
            pOut->SetInt(m_Init);
        else if (!std::strcmp(pName, "Particles\\# Particles"))
            pOut->SetInt(m_Count);
        else
            return object::GetProperty(pOut, pName);
        return TRUE;
    }
    // Only the live count is stored and counted here; other names go to the base class, which
    // leaves m_Init at 21.
    qbool SetProperty(const char* pName, const prop_query& Q) override
    {
        if (std::strcmp(pName, "Particles\\# Particles"))
            return object::SetProperty(pName, Q);
        m_Count = Q.Data.Int;
        m_Writes++;
        return TRUE;
    }
    s32 m_Init = 21, m_Count = 21, m_Writes = 0;
};
OBJECT_DESC(s_RenderTestFogDesc, 40, "FogVolume", rtest_fog, 0, FALSE);
} // namespace

TEST(render_settings, FogDensityHalvesParticlesOnceForTheSameValue)
{
    g_ObjMgr.Init();
    const guid g = g_ObjMgr.CreateObject(40, 0);
    ASSERT_NE(g, 0u);
    rtest_fog* pFog = static_cast<rtest_fog*>(g_ObjMgr.LockObject(g));
    ASSERT_NE(pFog, nullptr);
    render_SetFogDensity(0.5f);
    EXPECT_EQ(pFog->m_Count, 10) << "21 x 0.5 rounded down";
    render_SetFogDensity(0.5f);
    EXPECT_EQ(pFog->m_Writes, 1) << "an unchanged value touches no object";
    render_SetFogDensity(1.0f);
    // Scaling the current 10 by 1 would leave 10, so 21 shows that the initial number is the base.
    EXPECT_EQ(pFog->m_Count, 21);
    g_ObjMgr.Kill();
}
