// The cast state on the state harness: the first cast after the delay and
// each next one a delay after the last ended, no cast out of range, the hands
// freed at entry, and the creatures that cannot cast.
#include "state_harness.h"

#include "Support/NPC/AI/CastState.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> s_Caster = {"IDLE", "WALK", "COMBAT_IDLE", "CAST_ATTACK"};
} // namespace

// The first cast 5 s after the state is entered, the next 5 s after the end
// of each; a target at 2500 (beyond the 2000 of range) is never cast at.
TEST(CastState, CastsEveryDelayInRangeOnly)
{
    for (const f32 Dist : {800.0f, 2500.0f})
    {
        SCOPED_TRACE(Dist);
        state_harness H;
        H.Creature("Goblin Shaman", s_Caster, {"Idle", "Cast"});
        H.NavPoint(vector3(0, 0, 0), 5000.0f);
        mind_player* Pl = H.Player(vector3(0, 0, Dist));
        NPCObject* p = H.Npc("Goblin Shaman", vector3(0, 0, 0));
        ASSERT_NE(p, nullptr);
        p->SetWeaponMode(1);
        H.AutoFinish(9);
        H.Step();
        H.ClearLog();
        state_harness::Target(p, Pl->GetGuid());
        H.Run(17.0f);
        EXPECT_EQ(H.StateName(p), "Cast");
        EXPECT_EQ(p->GetWeaponMode(), 0) << "its hands free";
        std::vector<s32> Casts;
        s32 Entered = -1, Last = -1;
        for (const harness_step& S : H.Log(p))
        {
            if (Entered < 0 && S.State == "Cast")
                Entered = S.Frame;
            if (S.Phase == CASTSTATE_CASTING && Last != CASTSTATE_CASTING)
                Casts.push_back(S.Frame);
            Last = S.Phase;
        }
        if (Dist > 2000.0f)
        {
            EXPECT_TRUE(Casts.empty());
            continue;
        }
        ASSERT_GE(Casts.size(), 3u);
        EXPECT_NEAR(static_cast<f32>(Casts[0] - Entered) * HARNESS_DT, 5.0f, 2.0f * HARNESS_DT);
        // A cast lasts 9 steps here; the next comes 5 s after it ended.
        for (size_t i = 1; i < Casts.size(); i++)
            EXPECT_NEAR(static_cast<f32>(Casts[i] - Casts[i - 1] - 9) * HARNESS_DT, 5.0f, 2.0f * HARNESS_DT);
    }
}

// Without CAST_HEAL or CAST_ATTACK the state is removed.
TEST(CastState, NeedsACastAnimation)
{
    state_harness H;
    H.Creature("Goblin Shaman", s_Caster, {"Idle", "Cast"});
    H.Creature("Goblin Slave", {"IDLE", "WALK", "COMBAT_IDLE"}, {"Idle", "Cast"});
    H.Creature("Goblin Grotnib", {"IDLE", "CAST_HEAL"}, {"Idle", "Cast"});
    EXPECT_NE(H.Npc("Goblin Shaman", vector3(0, 0, 0))->GetStateController()->FindStateByName("Cast"), nullptr);
    EXPECT_EQ(H.Npc("Goblin Slave", vector3(100, 0, 0))->GetStateController()->FindStateByName("Cast"), nullptr);
    EXPECT_NE(H.Npc("Goblin Grotnib", vector3(200, 0, 0))->GetStateController()->FindStateByName("Cast"), nullptr);
}
