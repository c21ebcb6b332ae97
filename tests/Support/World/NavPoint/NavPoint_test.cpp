// Nav points: symmetric links, their removal from the other side, the lone
// point's report, jump targets, the radius floor, the flag choices.
#include "../world2_scene.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "level_world2.h"

#include <gtest/gtest.h>

namespace
{
// Each test places points in its own scene, lets CalculateLinks or SetJumpTarget build links, and
// reads them back through GetLinks, from both ends where symmetry matters. Positions are chosen so
// that sphere overlap can be worked out by hand from the centre distance and the two radii.
class nav_point_test : public ::testing::Test
{
protected:
    nav_point* Make(const vector3& Pos, f32 Radius)
    {
        nav_point* p = Scene.Make<nav_point>(NAV_POINT_TYPE);
        p->SetPositionAndRadius(Pos, Radius);
        return p;
    }
    static const nav_link* Find(nav_point* p, guid Other, s32 Type)
    {
        // Static so that the returned pointer outlives the call. The next Find refills this array,
        // so use one result before asking for another.
        static qarray<nav_link> s_Copy;
        p->GetLinks(s_Copy);
        for (s32 i = 0; i < s_Copy.GetCount(); i++)
            if (s_Copy[i].Other == Other && s_Copy[i].Type == Type)
                return &s_Copy[i];
        return nullptr;
    }
    // Counts neighbour and jump links together, so a duplicate of either kind shows up here.
    static s32 LinkCount(nav_point* p)
    {
        qarray<nav_link> Copy;
        return p->GetLinks(Copy).GetCount();
    }
    world2_scene Scene;
};

TEST_F(nav_point_test, OverlappingPointsLinkBothWaysAndUnlinkFromBothSides)
{
    nav_point* a = Make(vector3(0, 0, 0), 100.0f);
    nav_point* b = Make(vector3(150, 0, 0), 100.0f);
    nav_point* far = Make(vector3(1000, 0, 0), 100.0f);
    a->CalculateLinks();
    // The centres are 150 apart and the radii add up to 200, so the spheres overlap. Only a was
    // calculated, yet b must hold the link as well.
    ASSERT_NE(Find(a, b->GetGuid(), NAV_LINK_NEIGHBOUR), nullptr);
    ASSERT_NE(Find(b, a->GetGuid(), NAV_LINK_NEIGHBOUR), nullptr);
    EXPECT_EQ(Find(a, b->GetGuid(), NAV_LINK_NEIGHBOUR)->Distance, 150.0f);
    EXPECT_EQ(Find(b, a->GetGuid(), NAV_LINK_NEIGHBOUR)->Distance, 150.0f);
    EXPECT_EQ(LinkCount(far), 0);
    b->CalculateLinks();
    EXPECT_EQ(LinkCount(a), 1) << "recalculating does not duplicate";

    // Apart: b still meets a's search box (corner to corner) but the spheres no longer overlap.
    b->SetPositionAndRadius(vector3(90, 90, 90), 100.0f);
    a->CalculateLinks();
    ASSERT_NE(Find(b, a->GetGuid(), NAV_LINK_NEIGHBOUR), nullptr);
    // The centres are about 155.9 apart (90 x sqrt 3). Radii of 100 + 100 still reach across that,
    // 100 + 40 do not, although b's box from 50 to 130 still meets a's box up to 100.
    b->SetPositionAndRadius(vector3(90, 90, 90), 40.0f);
    a->CalculateLinks();
    EXPECT_EQ(Find(a, b->GetGuid(), NAV_LINK_NEIGHBOUR), nullptr);
    EXPECT_EQ(Find(b, a->GetGuid(), NAV_LINK_NEIGHBOUR), nullptr) << "removed from the other side too";
}

TEST_F(nav_point_test, LonePointReportsAndKeepsOnlyItsJump)
{
    nav_point* a = Make(vector3(0, 0, 0), 50.0f);
    nav_point* t1 = Make(vector3(500, 0, 0), 50.0f);
    nav_point* t2 = Make(vector3(0, 0, 800), 50.0f);
    a->SetJumpTarget(t1->GetGuid());
    // Emptied so that the search below can only find text logged by this calculation.
    world2scene_Log().clear();
    a->CalculateLinks();
    EXPECT_NE(world2scene_Log().find("Only original navnode found!"), std::string::npos);
    // The targets lie 500 and 800 away with radii of 50, so no neighbour link forms and the one
    // link left is the jump.
    EXPECT_EQ(LinkCount(a), 1);
    ASSERT_NE(Find(a, t1->GetGuid(), NAV_LINK_JUMP), nullptr);
    EXPECT_EQ(Find(a, t1->GetGuid(), NAV_LINK_JUMP)->Distance, 500.0f);
    // Changing the target swaps the jump link at once, with no CalculateLinks in between.
    a->SetJumpTarget(t2->GetGuid());
    EXPECT_EQ(Find(a, t1->GetGuid(), NAV_LINK_JUMP), nullptr);
    ASSERT_NE(Find(a, t2->GetGuid(), NAV_LINK_JUMP), nullptr);
    EXPECT_EQ(LinkCount(a), 1);
    EXPECT_EQ(LinkCount(t2), 0) << "a jump link is one way";
}

TEST_F(nav_point_test, PropertiesAndLevelData)
{
    nav_point* a = Scene.Make<nav_point>(NAV_POINT_TYPE);
    EXPECT_STREQ(a->GetName(), "NavPoint");
    EXPECT_EQ(a->GetRadius(), 100.0f);
    prop_query R;
    R.SetFloat(0.25f);
    ASSERT_TRUE(a->SetProperty("Radius", R));
    EXPECT_EQ(a->GetRadius(), 1.0f);
    // The flags are a choice index tested bitwise: "Climbing" is "Flying" and "Water" at once.
    prop_query F;
    F.Kind = PROP_TYPE_ENUM;
    F.Data.Int = NAV_FLAG_CLIMBING;
    ASSERT_TRUE(a->SetProperty("Nav Flags", F));
    EXPECT_EQ(a->GetNavFlags(), NAV_FLAG_FLYING | NAV_FLAG_WATER);
    EXPECT_STREQ(nav_point::GetNavFlagNames()[3].Get(), "Climbing");
    // A query of the wrong kind is refused, not converted.
    prop_query Wrong;
    Wrong.SetBool(TRUE);
    EXPECT_FALSE(a->SetProperty("Nav Flags", Wrong));

    std::vector<object*> Made = Scene.Load({level_NavPoint(0x700, {10, 0, 20}, 80.0, 2 + 256),
                                            level_NavPoint(0x701, {100, 0, 20}, 80.0, 0, 0x700)});
    ASSERT_EQ(Made.size(), 2u);
    nav_point* p = static_cast<nav_point*>(Made[0]);
    EXPECT_EQ(p->GetNavFlags(), 2) << "the low eight bits";
    EXPECT_EQ(p->GetPosition().z, 20.0f);
    // The box reaches one radius from the centre: 10 + 80 = 90.
    EXPECT_EQ(p->GetBBox().Max.x, 90.0f);
    nav_point* q = static_cast<nav_point*>(Made[1]);
    EXPECT_EQ(q->GetJumpTarget(), guid(0x700));
    // The points are 90 apart with radii adding up to 160. Calculating q alone must link p too,
    // and the jump to p does not stand in for the neighbour link.
    q->CalculateLinks();
    EXPECT_NE(Find(q, 0x700, NAV_LINK_NEIGHBOUR), nullptr);
    EXPECT_NE(Find(p, 0x701, NAV_LINK_NEIGHBOUR), nullptr);
}
} // namespace
