// Lights: name tokens, set-up limits, the point and box falloffs, property
// rules, level data, and the one-shot light's ramp and end.
#include "../../World/world2_scene.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/Light/Light.h"
#include "level_world2.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
// Exercises lights made in a scene: they are set up by Setup or Start, by properties or by level
// records, then read back through getters, through colour queries for a point or a box, or after
// logic passes. The lighting manager is global and its intensity offset outlives a test, so it is
// set to zero before each one; the falloff numbers depend on that. The test framework builds a new
// fixture for every test, so each gets its own scene.
class light_test : public ::testing::Test
{
protected:
    void SetUp() override { g_LightingMgr.SetIntensityOffset(0.0f); }
    light_object* MakeLight() { return Scene.Make<light_object>(LIGHT_TYPE_ID); }
    world2_scene Scene;
};

TEST_F(light_test, NameTokensSetDynamicAndFlicker)
{
    // Tokens are the one or two letters after an underscore near the end of the name, in either
    // case and order. An unknown letter is reported but does not cancel a known one beside it:
    // Lamp_DQ is still dynamic.
    struct row
    {
        const char* pName;
        bool bDynamic, bFlicker;
        const char* pReported; // a token reported as unknown, or null
    } Rows[] = {
        {"Torch_DF", true, true, nullptr},   {"Torch_fd", true, true, nullptr}, {"Lamp_d", true, false, nullptr},
        {"Lamp_F", false, true, nullptr},    {"Lamp_X", false, false, "'X'"},  {"Lamp_DQ", true, false, "'Q'"},
        {"Lamp", false, false, nullptr},     {"L", false, false, nullptr},     {"_D", true, false, nullptr},
        {"Lamp_DFX", false, false, nullptr}, // the underscore is four from the end: no tokens
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // The log is shared by all rows, so an earlier report would otherwise be found again and
        // fail the rows that expect none.
        world2scene_Log().clear();
        light_object* p = MakeLight();
        p->Setup(R.pName, vector3(0, 0, 0), 0xFFFFFFFFu, 1.0f, 0.0f, 100.0f, -1, 0, LIGHT_DEFAULT_TARGETS, 1);
        EXPECT_EQ(p->IsDynamic() ? true : false, R.bDynamic);
        EXPECT_EQ(p->IsFlicker() ? true : false, R.bFlicker);
        if (R.pReported)
        {
            EXPECT_NE(world2scene_Log().find(std::string("Found Unknown token ") + R.pReported), std::string::npos);
            EXPECT_NE(world2scene_Log().find(std::string("\"") + R.pName + "\""), std::string::npos);
        }
        else
            EXPECT_EQ(world2scene_Log().find("Found Unknown token"), std::string::npos);
    }
}

TEST_F(light_test, FalloffsAtTheLightAndAtItsRange)
{
    light_object* p = MakeLight();
    // The start of 0.5 is raised to 1, and the end of 0.2 then has to move to 2, one unit past it.
    p->Setup("Lamp", vector3(10, 20, 30), 0xFF804020u, 1.0f, 0.5f, 0.2f, 0, 0, LIGHT_DEFAULT_TARGETS, 1);
    EXPECT_EQ(p->m_AttenStart, 1.0f) << "the start is at least 1";
    EXPECT_EQ(p->m_AttenEnd, 2.0f) << "the end lies past the start";

    p->Setup("Lamp", vector3(10, 20, 30), 0xFF804020u, 1.0f, 0.0f, 300.0f, 0, 0, LIGHT_DEFAULT_TARGETS, 1);
    qcolor C;
    EXPECT_FLOAT_EQ(p->GetColorAtPoint(vector3(10, 20, 30), &C), 1.0f);
    EXPECT_EQ(C.R, 0x80);
    EXPECT_EQ(C.G, 0x40);
    // The point is 300 from the light, exactly the range, where the rescaled curve reaches zero
    // but for rounding. One unit further on the result is cut off, so zero is exact there.
    EXPECT_NEAR(p->GetColorAtPoint(vector3(310, 20, 30), &C), 0.0f, 1e-5f);
    EXPECT_EQ(p->GetColorAtPoint(vector3(311, 20, 30), &C), 0.0f);
    // Intensity 1, offset 0: no linear term, so the curve is 1 / (1 + k2 d^2), rescaled.
    f32 k0, k1, k2, Base, Scale;
    p->GetAttenuation(&k0, &k1, &k2, &Base, &Scale);
    EXPECT_EQ(k1, 0.0f);
    // k2 is one over a squared distance: 90.9 units from the light the curve, before rescaling,
    // has dropped to 1 / (1 + 1) = 0.5.
    EXPECT_NEAR(k2, 1.0 / (90.909088 * 90.909088), 1e-9);
    // Base is the curve's value at the range and Scale brings the rest back to 1 at the light. At
    // 150 units: 1 / 3.72 = 0.269, less 0.084, times 1.092, gives about 0.20.
    const f64 d = 150.0, Want = (1.0 / (1.0 + k2 * d * d) - Base) * Scale;
    // The colour pointer may be null when only the factor is wanted.
    EXPECT_NEAR(p->GetColorAtPoint(vector3(160, 20, 30), nullptr), Want, 1e-5);

    EXPECT_EQ(p->GetColorForBox(bbox(vector3(0, 0, 0), vector3(50, 50, 50)), &C), 1.0f) << "the box holds the light";
    // The nearest face is 390 units away, past the range of 300, and the colour is cleared as
    // well, alpha included.
    EXPECT_EQ(p->GetColorForBox(bbox(vector3(400, 0, 0), vector3(500, 50, 50)), &C), 0.0f);
    EXPECT_EQ(C.Get(), 0u);
    // Mended: shrinking the range below the start keeps the start under it; the box factor stays finite.
    p->Setup("Lamp", vector3(0, 0, 0), 0xFFFFFFFFu, 1.0f, 100.0f, 101.0f, 0, 0, LIGHT_DEFAULT_TARGETS, 1);
    prop_query End;
    End.SetFloat(50.0f);
    // The new end of 50 lies under the start of 100, so the start has to come down to 49 or less.
    ASSERT_TRUE(p->SetProperty("Attenuation End", End));
    EXPECT_LE(p->m_AttenStart, p->m_AttenEnd - 1.0f);
    // The near face is 49.5 from the light, inside the last unit before the requested end.
    const f32 f = p->GetColorForBox(bbox(vector3(49.5f, 0, 0), vector3(60, 1, 1)), nullptr);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_GE(f, 0.0f);
}

TEST_F(light_test, PropertiesTypeChannelIntensityAndTargets)
{
    light_object* p = MakeLight();
    prop_query Q;
    Q.Kind = PROP_TYPE_ENUM;
    Q.Data.Int = 2; // "Cone"
    ASSERT_TRUE(p->SetProperty("Light Type", Q));
    prop_query Got;
    ASSERT_TRUE(p->GetProperty(&Got, "Light Type"));
    // Setting the type to 2 is accepted but does not stick: it reads back as 1.
    EXPECT_EQ(Got.Data.Int, 1);

    struct row
    {
        s32 Set;
        u8 Mask;
        // The channel is stored as one bit of an eight-bit mask, and the number is held to 0 to 7
        // first: 3 gives 1 << 3 = 8, 9 becomes 7 and gives 0x80, -4 becomes 0 and gives 1.
        s32 Reads;
    } Channels[] = {{3, 8, 3}, {0, 1, 0}, {9, 0x80, 7}, {-4, 1, 0}};
    for (const row& R : Channels)
    {
        prop_query C;
        C.SetInt(R.Set);
        ASSERT_TRUE(p->SetProperty("Light Channel", C));
        EXPECT_EQ(p->GetLightChannel(), R.Mask) << R.Set;
        prop_query G;
        p->GetProperty(&G, "Light Channel");
        EXPECT_EQ(G.Data.Int, R.Reads) << R.Set;
    }
    p->SetLightChannel(0);
    prop_query G;
    p->GetProperty(&G, "Light Channel");
    EXPECT_EQ(G.Data.Int, 0) << "no channel reads 0";

    for (f32 v : {5.0f, -1.0f, 1.5f})
    {
        prop_query I;
        I.SetFloat(v);
        ASSERT_TRUE(p->SetProperty("Intensity", I));
        // Intensity is held between 0 and 3, so 5 becomes 3, -1 becomes 0 and 1.5 is kept.
        EXPECT_EQ(p->GetIntensity(), v > 3.0f ? 3.0f : (v < 0.0f ? 0.0f : v));
    }
    prop_query Off;
    Off.SetBool(FALSE);
    ASSERT_TRUE(p->SetProperty("Light NPC", Off));
    EXPECT_EQ(p->GetTargetAttr(), 0x1C40u);
    // G still holds the integer read from the channel above, which makes it a query of the wrong
    // kind.
    EXPECT_FALSE(p->SetProperty("Light NPC", G)) << "a switch takes a boolean only";
}

TEST_F(light_test, LevelDataRoundTripKeepsTheFlicker)
{
    level_light_desc D;
    D.Name = "Torch";
    D.Pos = {100, 50, -20};
    D.Color = {200, 100, 50, 255};
    D.AttenEnd = 400.0;
    // The name Torch carries no tokens, so both flags can only come from the record.
    D.Flicker = 1;
    D.Dynamic = 1;
    D.FlickerAmp = 7.0;
    // Copied after every field is set, so the two records differ only in kind and name.
    level_light_desc NotPoint = D;
    NotPoint.Kind = 2;
    NotPoint.Name = "Spot";
    std::vector<object*> Made = Scene.Load({level_Light(0x400, D), level_Light(0x401, NotPoint)});
    ASSERT_EQ(Made.size(), 2u);
    light_object* p = static_cast<light_object*>(Made[0]);
    EXPECT_STREQ(p->GetName(), "Torch");
    EXPECT_TRUE(p->IsFlicker());
    EXPECT_TRUE(p->IsDynamic());
    EXPECT_EQ(p->m_FlickerAmp, 7.0f);
    EXPECT_EQ(p->GetColor().R, 200);
    EXPECT_EQ(p->GetPosition().x, 100.0f);
    // The box reaches the attenuation end on each side: 100 + 400 = 500.
    EXPECT_EQ(p->GetBBox().Max.x, 500.0f);
    light_object* q = static_cast<light_object*>(Made[1]);
    EXPECT_STRNE(q->GetName(), "Spot") << "a light of another kind keeps its constructed defaults";
    // The record asked for 400; 200 is the constructed value.
    EXPECT_EQ(q->m_AttenEnd, 200.0f);
    EXPECT_EQ(q->m_FlickerAmp, 7.0f) << "the flicker values are taken from any record";

    // A flickering light moves its light position; a still one switches its logic off.
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_FALSE(p->IsLogicOff());
    // The offset is bounded on each axis by the amplitude of 7 plus 5 more. The square root of 3
    // turns a per-axis bound into a length, so the limit is about 20.8.
    EXPECT_LE((p->GetLightPos() - p->GetPosition()).Length(), 7.0f * 1.7321f + 5.0f * 1.7321f + 0.01f);
    p->SetFlicker(FALSE);
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_TRUE(p->IsLogicOff());
    EXPECT_EQ(p->GetLightPos().x, p->GetPosition().x);
}

TEST_F(light_test, OneShotLightRampsAndRemovesItself)
{
    one_shot_light* p = Scene.Make<one_shot_light>(ONESHOT_LIGHT_TYPE_ID);
    // Kept because the light destroys itself: the pointer dangles afterwards, while the guid can
    // still be looked up.
    const guid G = p->GetGuid();
    p->Start("Flash", vector3(0, 0, 0), 1.0f, 300.0f, 0.5f, qcolor(0, 0, 0, 255), qcolor(255, 255, 255, 255));
    EXPECT_FALSE(p->IsSaved()) << "one-shot lights take no part in save states";
    EXPECT_TRUE(p->IsDynamic());
    g_ObjMgr.AdvanceLogic(0.25f);
    ASSERT_NE(g_ObjMgr.LockObject(G), nullptr);
    // Halfway through the half second, 255 * 0.5 = 127.5 is cut to 127. Alpha is 255 at both ends
    // of the ramp, so it does not move.
    EXPECT_EQ(p->GetColor().R, 127);
    EXPECT_EQ(p->GetColor().G, 127);
    EXPECT_EQ(p->GetColor().B, 127);
    EXPECT_EQ(p->GetColor().A, 255);
    g_ObjMgr.AdvanceLogic(0.25f);
    EXPECT_EQ(g_ObjMgr.LockObjectEvenIfDeactivated(G), nullptr) << "destroyed at the end of the pass its time ran out";
}
} // namespace
