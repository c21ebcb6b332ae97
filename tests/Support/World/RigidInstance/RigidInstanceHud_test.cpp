// The HUD's marker pool as real rigid instances: the pool made at level load,
// an exclamation mark shown where asked, a target cone showing the segments
// of its value, and the pool destroyed at unload.
#include <gtest/gtest.h>

#include "Support/World/RigidInstance/RigidInstanceHud.h"
#include "world1_test_support.h"

class rigid_hud_test : public w1_world
{
protected:
    void SetUp() override
    {
        w1_world::SetUp();
        g_Hud.SetMarkerHost(rigid_GetMarkerHost());
    }
    void TearDown() override
    {
        g_Hud.KillHudRIPool();
        g_Hud.SetMarkerHost(nullptr);
        w1_world::TearDown();
    }
    rigid_instance* Pool(s32 Slot) { return Get<rigid_instance>(g_Hud.GetMarker(Slot).PoolObject); }
};

TEST_F(rigid_hud_test, PoolOfHiddenInstancesShowsMarkersAndConesAndGoesAtUnload)
{
    g_Hud.InitHudRIPool();
    for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
    {
        rigid_instance* p = Pool(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->GetType(), RIGID_INSTANCE_TYPE);
        EXPECT_TRUE(p->IsHidden()) << i;
        EXPECT_NE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE, 0) << i;
        EXPECT_NEAR(p->GetPosition().y, 1600.0f, 1e-3f);
        EXPECT_NEAR(p->GetScale().x, 3.0f, 1e-6f);
    }

    g_Hud.AddExclamationMarker(vector3(10, 20, 30), 0x1234);
    rigid_instance* pMark = Pool(0);
    EXPECT_FALSE(pMark->IsHidden());
    EXPECT_NEAR(pMark->GetPosition().x, 10.0f, 1e-3f);
    EXPECT_NEAR(pMark->GetPosition().z, 30.0f, 1e-3f);
    EXPECT_NEAR(pMark->GetScale().x, 1.0f, 1e-6f);
    EXPECT_EQ(pMark->GetMinLightColor().Get(), qcolor(228, 228, 228, 255).Get());
    EXPECT_TRUE(Pool(1)->IsHidden()) << "one slot per marked object";

    // A red cone at half value lights segments 0..10: the red table's sub-meshes.
    g_Hud.RenderTarget(vector3(0, 0, 50), 0.5f, 1, 0x5678);
    rigid_instance* pCone = Pool(1);
    EXPECT_FALSE(pCone->IsHidden());
    for (s32 j = 0; j < HUD_CONE_SEGMENTS; j++)
    {
        const s32 Sub = hud_GetConeSubMesh(TRUE, j);
        EXPECT_EQ(pCone->IsSubMeshHidden(Sub) ? 1 : 0, j <= 10 ? 0 : 1) << "segment " << j << ", sub-mesh " << Sub;
    }

    const guid First = g_Hud.GetMarker(0).PoolObject;
    g_Hud.KillHudRIPool();
    rigid_instance* pGone = Get<rigid_instance>(First);
    EXPECT_TRUE(pGone == nullptr || pGone->IsDestroyed()) << "pool objects are destroyed at unload";
}
