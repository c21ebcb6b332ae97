// What the world objects tell the placed effects: the host question by type,
// and an effect's start reaching the level's globals object as message 22.
#include <gtest/gtest.h>

#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "world1_test_support.h"

namespace
{
// The fake globals object's type record is in RigidInstance_test.cpp.
constexpr u64 RFX_GUID = 0x0000400600000000ull;
} // namespace

class rigid_fx_test : public w1_world
{
protected:
    guid Globals() { return g_ObjMgr.CreateObject(W1TEST_GLOBALS_TYPE, 0); }
};

TEST_F(rigid_fx_test, HostQueryAnswersByTypeAndFollowsTheHiddenFlag)
{
    PutBox("crate.rgeom", 10.0f);
    const std::vector<guid> Made =
        Import({level_RigidInstance(RFX_GUID + 1, "Crate", "crate.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}),
                level_RigidInstance(RFX_GUID + 2, "Sky", "crate.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "Skybox"),
                level_PlaySurface(RFX_GUID + 3, "Floor", "crate.rgeom", {-10, -10, -10, 10, 10, 10})});
    ASSERT_EQ(Made.size(), 3u);
    const guid Other = Globals(); // a type the query does not know
    for (guid g : Made)
    {
        special_surfaces* p = Get<special_surfaces>(g);
        ASSERT_NE(p, nullptr);
        for (bool bHidden : {false, true})
        {
            p->SetHidden(bHidden ? TRUE : FALSE);
            fx_rigid_host R;
            R.pAnimPlayer = reinterpret_cast<simple_anim_player*>(p); // must be overwritten
            ASSERT_TRUE(rigid_FxHostQuery(p, R)) << p->GetName();
            EXPECT_EQ(R.bHidden, bHidden) << p->GetName();
            EXPECT_EQ(R.pAnimPlayer, nullptr) << p->GetName() << ": no animation data";
        }
    }
    fx_rigid_host R;
    EXPECT_FALSE(rigid_FxHostQuery(Get<object>(Other), R));
    EXPECT_FALSE(rigid_FxHostQuery(nullptr, R));
}

TEST_F(rigid_fx_test, StartedEffectIsReportedToTheGlobalsAsMessage22)
{
    const guid Level = Globals();
    ASSERT_NE(Level, 0u);
    const guid Effect = g_ObjMgr.CreateObject("FXObject", 0);
    fx_object* p = static_cast<fx_object*>(g_ObjMgr.LockObject(Effect));
    ASSERT_NE(p, nullptr);
    p->Start();
    p->OnAdvanceLogic(1.0f / 30.0f);
    ASSERT_EQ(w1test_Messages().size(), 1u);
    EXPECT_EQ(w1test_Messages()[0].Type, 22);
    EXPECT_EQ(w1test_Messages()[0].Guid, Effect);
}
