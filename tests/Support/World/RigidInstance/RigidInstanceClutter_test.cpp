// The clutter's objects are rigid instances set up from their description
// and instance: geometry, scale, ambient colour, plant, no collision.
#include <gtest/gtest.h>

#include "Support/Render/GameLib/ClutterMgr.h"
#include "world1_test_support.h"

class rigid_clutter_test : public w1_world
{
};

TEST_F(rigid_clutter_test, ClutterObjectsAreRigidInstancesOfTheirDescription)
{
    PutBox("bush.rgeom", 20.0f);
    struct row
    {
        bool bPlant;
        f32 Scale;
        qcolor Colour;
    } Rows[] = {{false, 1.0f, qcolor(255, 255, 255, 255)}, {true, 1.5f, qcolor(90, 120, 60, 255)}};
    clutter_env Env;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.bPlant ? "plant" : "still");
        clutter_desc D;
        D.GeomName = "bush.rgeom";
        D.bIsPlant = R.bPlant;
        D.PlantGeomName = "bush.rgeom";
        clutter_instance I;
        I.Position = vector3(100, 0, -40);
        I.Scale = R.Scale;
        I.Colour = R.Colour;
        const guid g = Env.CreateClutterObject(D, I);
        rigid_instance* p = Get<rigid_instance>(g);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetType(), RIGID_INSTANCE_TYPE);
        EXPECT_TRUE(p->HasGeometry());
        EXPECT_NEAR(p->GetScale().x, R.Scale, 1e-6f);
        EXPECT_NEAR(p->GetPosition().x, 100.0f, 1e-3f);
        EXPECT_EQ(p->GetMinLightColor().Get(), R.Colour.Get());
        EXPECT_EQ(p->IsPlant() ? true : false, R.bPlant);
        EXPECT_NE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE, 0);
        // The box follows the geometry's collision box (the 40 cm bush, grown by 1 on each side) at the scale.
        EXPECT_NEAR(p->GetBBox().Max.x - p->GetBBox().Min.x, 42.0f * R.Scale, 0.01f);
    }
}
