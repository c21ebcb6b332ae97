/*
 * Runs timed changes on plain variables and checks what those hold at chosen moments. Each test
 * hands the modifier manager the address of a local variable, an end value, a duration and an
 * interpolate switch, then moves time forward by calling OnAdvanceLogic itself, so no result
 * depends on a real clock. The fixture brings up the object manager, the GUIDs and the modifier
 * manager around each test, because a modifier can be tied to an object's GUID.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_color.h"
#include "q_vector.h"

class modtest_thing : public object
{
};
// Type 1 is registered so that the bound modifiers have objects to follow.
OBJECT_DESC(s_ModTestThingDesc, 1, "ModTestThing", modtest_thing, 0, FALSE);

class modifier_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ObjMgr.Init();
        guid_Init();
        g_ModifierMgr.Init(MODIFIER_DEFAULT_COUNT);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: modifiers go before the objects they may be
        // bound to.
        g_ModifierMgr.Kill();
        g_ObjMgr.Kill();
    }
};

TEST_F(modifier_test, FadesAnUnsignedByteInQuarterSteps)
{
    struct row
    {
        const char* pName;
        s32 Interpolate;
        u8 Expected[4];
    };
    // 255 + (128 - 255) * f, truncated toward zero.
    const row Rows[] = {
        {"interpolated", 1, {223, 191, 159, 128}},
        {"set at the end", 0, {255, 255, 255, 128}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        g_ModifierMgr.Reset();
        u8 Value = 255;
        g_ModifierMgr.AddModifierU8(&Value, 128, 1.0f, r.Interpolate);
        // Four steps of 0.25 make up the duration of 1.0. Interpolated, the first gives 255 - 127
        // * 0.25 = 223.25, stored as 223; otherwise 255 stays until the fourth step.
        for (s32 Step = 0; Step < 4; Step++)
        {
            g_ModifierMgr.OnAdvanceLogic(0.25f);
            EXPECT_EQ(Value, r.Expected[Step]) << "step " << Step + 1;
        }
        EXPECT_EQ(g_ModifierMgr.GetActiveCount(), 0);
    }
}

TEST_F(modifier_test, KindsInterpolateEachInTheirOwnWay)
{
    s32 Signed = 10;
    u32 Unsigned = 100;
    f32 Float = 1.0f;
    vector3 Vec(0, 10, -10);
    qcolor Color(0, 100, 200, 255);
    const vector3 VecEnd(10, 20, 10);
    const qcolor ColorEnd(255, 0, 201, 0);
    g_ModifierMgr.AddModifierS32(&Signed, -10, 2.0f, 1);
    g_ModifierMgr.AddModifierU32(&Unsigned, 50, 2.0f, 1); // falls through an unsigned variable
    g_ModifierMgr.AddModifierF32(&Float, 3.0f, 2.0f, 1);
    g_ModifierMgr.AddModifierVector3(&Vec, &VecEnd, 2.0f, 1);
    g_ModifierMgr.AddModifierColor(&Color, &ColorEnd, 2.0f, 1);
    // Half of the 2.0 duration, so the values stand midway: 10 and -10 give 0, 100 and 50 give 75.
    g_ModifierMgr.OnAdvanceLogic(1.0f);
    EXPECT_EQ(Signed, 0);
    EXPECT_EQ(Unsigned, 75u);
    EXPECT_FLOAT_EQ(Float, 2.0f);
    EXPECT_FLOAT_EQ(Vec.x, 5.0f);
    EXPECT_FLOAT_EQ(Vec.y, 15.0f);
    EXPECT_FLOAT_EQ(Vec.z, 0.0f);
    EXPECT_EQ(Color.R, 127); // 0 + 255 * 0.5 = 127.5
    EXPECT_EQ(Color.G, 50);
    EXPECT_EQ(Color.B, 200); // 200.5
    EXPECT_EQ(Color.A, 127);
    // Far past the end: clamped to the end values, never beyond.
    g_ModifierMgr.OnAdvanceLogic(10.0f);
    EXPECT_EQ(Signed, -10);
    EXPECT_EQ(Unsigned, 50u);
    EXPECT_FLOAT_EQ(Float, 3.0f);
    EXPECT_FLOAT_EQ(Vec.z, 10.0f);
    EXPECT_EQ(Color.Get(), ColorEnd.Get());
    EXPECT_EQ(g_ModifierMgr.GetActiveCount(), 0);
}

TEST_F(modifier_test, ASecondModifierReplacesTheFirstFromThePresentValue)
{
    u8 Value = 255;
    g_ModifierMgr.AddModifierU8(&Value, 128, 1.0f, 1);
    g_ModifierMgr.OnAdvanceLogic(0.5f); // 191
    // Same address, so this takes the first one's place. It starts from the stored 191, not from
    // the first one's start value 255.
    g_ModifierMgr.AddModifierU8(&Value, 0, 1.0f, 1);
    EXPECT_EQ(g_ModifierMgr.GetActiveCount(), 1);
    g_ModifierMgr.OnAdvanceLogic(0.5f);
    EXPECT_EQ(Value, 95); // 191 - 191 * 0.5 = 95.5
}

TEST_F(modifier_test, AFullTableDropsNewModifiers)
{
    // One value more than the table holds. The vector gets its full size here because the
    // modifiers write through the elements' addresses, which a later reallocation would
    // invalidate.
    std::vector<s32> Values(MODIFIER_DEFAULT_COUNT + 1, 0);
    for (s32 i = 0; i <= MODIFIER_DEFAULT_COUNT; i++)
        g_ModifierMgr.AddModifierS32(&Values[i], 100, 1.0f, 1);
    EXPECT_EQ(g_ModifierMgr.GetActiveCount(), MODIFIER_DEFAULT_COUNT);
    g_ModifierMgr.OnAdvanceLogic(1.0f);
    EXPECT_EQ(Values[MODIFIER_DEFAULT_COUNT - 1], 100);
    EXPECT_EQ(Values[MODIFIER_DEFAULT_COUNT], 0);
}

TEST_F(modifier_test, BoundModifiersEndWithTheirObject)
{
    const guid Kept = g_ObjMgr.CreateObject(1, 0);
    const guid Gone = g_ObjMgr.CreateObject(1, 0);
    ASSERT_NE(Kept, 0u);
    ASSERT_NE(Gone, 0u);
    g_ObjMgr.LockObject(Kept)->OnObjectDeactivate(); // only deactivated: runs on
    f32 KeptValue = 0.0f, GoneValue = 0.0f;
    g_ModifierMgr.AddModifierF32(&KeptValue, 10.0f, 1.0f, 1, guid_Lo(Kept), guid_Hi(Kept));
    g_ModifierMgr.AddModifierF32(&GoneValue, 10.0f, 1.0f, 1, guid_Lo(Gone), guid_Hi(Gone));
    g_ModifierMgr.OnAdvanceLogic(0.5f);
    g_ObjMgr.DestroyObject(Gone);
    // The 1.5 now passed exceeds the duration of 1.0, so the kept value is clamped to 10 while the
    // other stays at 10 * 0.5 = 5.
    g_ModifierMgr.OnAdvanceLogic(1.0f);
    EXPECT_FLOAT_EQ(KeptValue, 10.0f);
    EXPECT_FLOAT_EQ(GoneValue, 5.0f); // its last written value
    EXPECT_EQ(g_ModifierMgr.GetActiveCount(), 0);
}

TEST_F(modifier_test, RemoveModifierNeedsTargetAndGuid)
{
    s32 Value = 0;
    // No time passes while this modifier is in the table, so 5 and 6 need not be the halves of a
    // live object's GUID.
    g_ModifierMgr.AddModifierS32(&Value, 100, 1.0f, 1, 5, 6);
    g_ModifierMgr.RemoveModifier(&Value, 5, 7);
    EXPECT_EQ(g_ModifierMgr.GetActiveCount(), 1);
    g_ModifierMgr.RemoveModifier(&Value, 5, 6);
    EXPECT_EQ(g_ModifierMgr.GetActiveCount(), 0);
    g_ModifierMgr.AddModifierS32(&Value, 100, 1.0f, 1);
    g_ModifierMgr.OnAdvanceLogic(0.5f);
    g_ModifierMgr.RemoveModifiersOf(&Value);
    g_ModifierMgr.OnAdvanceLogic(1.0f);
    EXPECT_EQ(Value, 50); // keeps its present value
}
