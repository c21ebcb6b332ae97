// The volume: containment over rotated and unrotated boxes, the shape edits
// through properties, corners, the per-step pain and its switching off and
// on, and the level-data reader.
#include "../../World/world2_scene.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "level_world2.h"
#include "q_math.h"

#include <gtest/gtest.h>

namespace
{
// Checks a volume by building it in a scene, editing or stepping it, and reading its state back.
// Pain is observed through a hook table: a logic step that applies pain calls a recorder, which
// appends to one static list shared by the tests. The fixture empties that list and installs the
// table before each test and removes the table afterwards, so the call counts start from zero.
struct voltest_pain_call
{
    // Holds its own copy of the name, so the record does not depend on the caller's pointer after
    // the hook returns.
    std::string Entry;
    guid Source;
    vector3 Centre;
    f32 Radius;
    u32 Mask;
};
std::vector<voltest_pain_call>& voltest_Calls()
{
    // The list grows by push_back, so a reference to an element must not be used after another
    // step has recorded pain.
    static std::vector<voltest_pain_call> s_Calls;
    return s_Calls;
}
void voltest_Observe(const char* pEntry, guid Source, vector3 Centre, f32 Radius, s32 Mask, s32)
{
    // The mask arrives signed; as u32 a mask of -1 compares equal to 0xFFFFFFFFu.
    voltest_Calls().push_back({pEntry, Source, Centre, Radius, static_cast<u32>(Mask)});
}
const qarray<qstring>& voltest_Names()
{
    // Nothing fills this list, yet the pain test still receives "Fire", so the entry's name
    // reaches the hook without being listed here.
    static qarray<qstring> s_Names;
    return s_Names;
}
const volume_pain_hooks s_VolTestPain = {voltest_Observe, voltest_Names};

class volume_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        voltest_Calls().clear();
        volume_SetPainHooks(&s_VolTestPain);
    }
    void TearDown() override { volume_SetPainHooks(nullptr); }

    // Half holds half extents, so 50 makes a box 100 long on that axis, and Rot is in radians.
    volume* Make(const vector3& Pos, const vector3& Half, const radian3& Rot)
    {
        volume* p = Scene.Make<volume>(VOLUME_TYPE_ID);
        p->SetPlacement(Pos, Half, Rot);
        return p;
    }
    static qbool SetVector(object* p, const char* pName, const vector3& V)
    {
        prop_query Q;
        Q.SetVector3(V);
        return p->SetProperty(pName, Q);
    }
    static qbool SetText(object* p, const char* pName, const char* pText)
    {
        prop_query Q;
        Q.SetText(PROP_TYPE_ENUM_BY_NAME, pText);
        return p->SetProperty(pName, Q);
    }

    world2_scene Scene;
};

TEST_F(volume_test, PointsOnFacesAndCornersAreInsideAndRotationDecidesBeyondTheWorldBox)
{
    // Two rows worked through: at yaw 45, (30, 0, -30) is 42.4 along the long axis, under 50, and
    // 0 across the thin one. At pitch 30 the box rises to 20 * 0.866 + 10 * 0.5 = 22.3, so y = 60
    // is outside.
    const f32 Deg = Q_PI / 180.0f;
    struct row
    {
        const char* pName;
        vector3 Pos, Half;
        radian3 Rot;
        vector3 Point;
        bool bInside;
    } Rows[] = {
        {"centre", {100, 0, 0}, {50, 20, 10}, {0, 0, 0}, {100, 0, 0}, true},
        {"on the +X face", {100, 0, 0}, {50, 20, 10}, {0, 0, 0}, {150, 0, 0}, true},
        {"just past the +X face", {100, 0, 0}, {50, 20, 10}, {0, 0, 0}, {150.01f, 0, 0}, false},
        {"on a corner", {100, 0, 0}, {50, 20, 10}, {0, 0, 0}, {50, -20, 10}, true},
        {"on the -Z face", {100, 0, 0}, {50, 20, 10}, {0, 0, 0}, {120, 5, -10}, true},
        // Yaw 90: the long local X axis lies along world Z.
        {"turned: along world Z", {0, 0, 0}, {50, 20, 10}, {0, 90 * Deg, 0}, {0, 0, 49}, true},
        {"turned: the old long axis is now thin", {0, 0, 0}, {50, 20, 10}, {0, 90 * Deg, 0}, {30, 0, 0}, false},
        // Yaw 45: (38, 0, 38) lies in the world box (+-38.9) but 53.7 cm along the thin local Z.
        {"inside the world box, outside the turned box", {0, 0, 0}, {50, 20, 5}, {0, 45 * Deg, 0}, {38, 0, 38}, false},
        {"turned: along the long axis", {0, 0, 0}, {50, 20, 5}, {0, 45 * Deg, 0}, {30, 0, -30}, true},
        {"pitched: above the world box", {0, 0, 0}, {50, 20, 10}, {30 * Deg, 0, 0}, {0, 60, 0}, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        volume* p = Make(R.Pos, R.Half, R.Rot);
        // Folds the qbool to a bool first, so any nonzero answer counts as inside.
        EXPECT_EQ(p->IsPointInside(R.Point) ? true : false, R.bInside);
    }
}

TEST_F(volume_test, ShapeEditsCornersAndFacePlanes)
{
    volume* p = Make(vector3(10, 20, 30), vector3(50, 50, 50), radian3(0, 0, 0));
    // "Dimensions" below 1 become 1 on each axis.
    SetVector(p, "Dimensions", vector3(0, 50, -3));
    // "Dimensions" are full sizes and the stored values are halves: 0 becomes 1 and then 0.5, 50
    // gives 25, and -3 gives 0.5.
    EXPECT_EQ(p->GetHalfDimensions().x, 0.5f);
    EXPECT_EQ(p->GetHalfDimensions().y, 25.0f);
    EXPECT_EQ(p->GetHalfDimensions().z, 0.5f);

    SetVector(p, "Half Dimensions", vector3(100, 50, 10));
    // "Scale" (2, 1, 1) doubles X only, and reads back as (1, 1, 1).
    ASSERT_TRUE(SetVector(p, "Scale", vector3(2, 1, 1)));
    EXPECT_EQ(p->GetHalfDimensions().x, 200.0f);
    EXPECT_EQ(p->GetHalfDimensions().y, 50.0f);
    prop_query Q;
    // The factor is applied on writing and not kept, so writing back the value just read leaves
    // the size alone.
    ASSERT_TRUE(p->GetProperty(&Q, "Scale"));
    EXPECT_EQ(Q.Data.Vector.x, 1.0f);
    EXPECT_EQ(Q.Data.Vector.z, 1.0f);
    // "Scale" does refresh the world box: centre 10 plus half 200.
    EXPECT_EQ(p->GetBBox().Max.x, 210.0f);

    // "Half Dimensions" changes the local test at once but not the world box.
    volume* r = Make(vector3(0, 0, 0), vector3(50, 50, 50), radian3(0, 0.5f, 0));
    // Taken by value, so the check below compares with the box as it was before the edit.
    const bbox Before = r->GetBBox();
    SetVector(r, "Half Dimensions", vector3(5, 5, 5));
    EXPECT_EQ(r->GetBBox().Max.x, Before.Max.x);
    // The point was inside the old half size of 50; turned by 0.5 it is still about 17.5 along
    // local Z, beyond 5.
    EXPECT_FALSE(r->IsPointInside(vector3(0, 0, 20)));

    // Corner 8 is the centre; corner 7 is (+, +, +).
    EXPECT_EQ(p->GetCorner(8, TRUE).x, 10.0f);
    EXPECT_EQ(p->GetCorner(8, FALSE).x, 0.0f);
    // TRUE gives world space, here 30 + 10; FALSE leaves the corner relative to the centre, so
    // corner 0 has y = -50.
    EXPECT_EQ(p->GetCorner(7, TRUE).z, 40.0f);
    EXPECT_EQ(p->GetCorner(0, FALSE).y, -50.0f);

    // The six face planes hold the centre on their inner side and the outside on the outer.
    plane Planes[6];
    p->GetFacePlanes(Planes);
    for (s32 i = 0; i < 6; i++)
    {
        EXPECT_GT(Planes[i].Distance(vector3(10, 20, 30)), 0.0f) << i;
        // The normals point inward. Going 500 against one from the centre passes its face, as the
        // furthest face is only 200 away.
        EXPECT_LT(Planes[i].Distance(vector3(10, 20, 30) + Planes[i].Normal * -500.0f), 0.0f) << i;
    }
}

TEST_F(volume_test, PainIsAppliedEveryStepAndNoneSwitchesTheLogicOffUntilRealPainReturns)
{
    volume* p = Make(vector3(0, 100, 0), vector3(30, 40, 120), radian3(0, 0, 0));
    SetText(p, "Pain", "Fire");
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    ASSERT_EQ(voltest_Calls().size(), 2u);
    const voltest_pain_call& C = voltest_Calls()[0];
    EXPECT_EQ(C.Entry, "Fire");
    EXPECT_EQ(C.Source, p->GetGuid());
    EXPECT_EQ(C.Centre.y, 100.0f);
    EXPECT_NEAR(C.Radius, 130.0f, 0.01f); // half of the diagonal (60, 80, 240)
    EXPECT_EQ(C.Mask, 0xFFFFFFFFu);
    g_ObjMgr.AdvanceLogic(0.0f);
    EXPECT_EQ(voltest_Calls().size(), 2u) << "no pain for a step of no time";

    SetText(p, "Pain", "NONE");
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    // Checked after a step with "NONE" set; neither that step nor the next one adds a call.
    EXPECT_TRUE(p->IsLogicOff());
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(voltest_Calls().size(), 2u);
    // Mended: a volume given a real entry again hurts again.
    SetText(p, "Pain", "Fire");
    // Checked before any step: the property edit itself has to turn the logic back on.
    EXPECT_FALSE(p->IsLogicOff());
    g_ObjMgr.AdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(voltest_Calls().size(), 3u);
}

TEST_F(volume_test, LevelDataKeepsTheDefaultsOfAbsentKeysAndRoundTrips)
{
    level_fixture_object NoHalf;
    NoHalf.Type = "Volume";
    NoHalf.Guid = 0x100;
    // No half size or pain is given, so those must keep their defaults. "Orient" is in degrees: 90
    // reads back as a yaw of pi / 2.
    NoHalf.Fields = {level_FieldString("Name", "Pool"), level_FieldFloats("Pos", {5, 6, 7}),
                     level_FieldFloats("Orient", {0, 90, 0})};
    std::vector<object*> Made = Scene.Load(
        {NoHalf, level_Volume(0x101, "Lava", {1, 2, 3}, {10, 20, 30}, {0, 0, 0}, "Burn")});
    ASSERT_EQ(Made.size(), 2u);
    volume* a = static_cast<volume*>(Made[0]);
    EXPECT_STREQ(a->GetName(), "Pool");
    EXPECT_EQ(a->GetHalfDimensions().x, 50.0f);
    EXPECT_NEAR(a->GetRotation().Yaw, Q_PI / 2.0f, 1e-5f);
    EXPECT_EQ(a->GetPain().GetLength(), 0);
    volume* b = static_cast<volume*>(Made[1]);
    EXPECT_STREQ(b->GetName(), "Lava");
    EXPECT_EQ(b->GetHalfDimensions().z, 30.0f);
    EXPECT_STREQ(b->GetPain().Get(), "Burn");
    // The import also brings the world box up to date: 2 - 20 = -18.
    EXPECT_EQ(b->GetBBox().Min.y, -18.0f);
}
} // namespace
