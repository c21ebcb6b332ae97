// The sample level's AI links through the program's wiring: walking up to the
// lever's gate fires a link once, its Trigger_Switch flips the lever a second
// later and the gate slides open; the lever's hit fires the repeating link
// whose Activate_Trigger opens the gate by the back wall. A saved state keeps
// the fired link disabled.
#include "Support/Base/GameState/GameState.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/World/Slider/Slider.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Trigger/Trigger.h"
#include "program_sample_level.h"

#include <vector>

namespace
{
std::vector<s32>& ailinks_Fired()
{
    static std::vector<s32> s_Fired;
    return s_Fired;
}
void ailinks_OnFired(s32 Link) { ailinks_Fired().push_back(Link); }
const ai_observer s_AILinksObserver = {nullptr, ailinks_OnFired, nullptr, nullptr};
} // namespace

TEST_F(program_sample_level, WalkingUpToTheLeverGateFlipsTheLeverAndBothGatesOpenOnce)
{
    ASSERT_EQ(g_AIManager.GetImportProblems(), 0);
    // The lever and gate links, then the coins, the mayor's quest, the hammer,
    // the opening cinema's message and its end, the guard's death, the end of
    // "Guard Down", the mayor's thanks, the first steps and the guard lying
    // fallen (which the shrine's links wait for: the guard's return, and its
    // word sending the player to the mayor), the talk with the mayor
    // that word asks for, and the hammer in hand once the mayor has asked.
    ASSERT_EQ(g_AIManager.GetTriggerCount(), 15);
    ASSERT_EQ(g_AIManager.GetLinkCount(), 15);
    Switch* Lever = Find<Switch>("GateLever", SWITCH_TYPE);
    slider* LeverGate = Find<slider>("LeverGate", SLIDER_TYPE);
    rigid_instance* BackGate = Find<rigid_instance>("Gate", RIGID_INSTANCE_TYPE);
    trigger* GateTrigger = Find<trigger>("GateTrigger", TRIGGER_TYPE_ID);
    ASSERT_TRUE(Lever && LeverGate && BackGate && GateTrigger);
    ailinks_Fired().clear();
    aimanager_SetObserver(&s_AILinksObserver);

    wemble* w = MakePlayer(vector3(0.0f, 0.0f, -300.0f));
    ASSERT_NE(w, nullptr);
    Step(5);
    EXPECT_EQ(ailinks_Fired(), std::vector<s32>{7}) << "at the start only the opening cinema's end fires";
    ailinks_Fired().clear();

    w->Move(vector3(-480.0f, 0.0f, -300.0f), TRUE);
    Step();
    EXPECT_EQ(ailinks_Fired(), std::vector<s32>{0});
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    s32 Frames = 0;
    while (!Lever->IsOn() && Frames < 60)
    {
        Step();
        Frames++;
    }
    EXPECT_GE(Frames, 28) << "the lever flips after its one-second delay";
    EXPECT_LE(Frames, 31);
    ASSERT_TRUE(Lever->IsOn());
    EXPECT_EQ(LeverGate->GetTargetPose(), 1) << "the lever's gate slides open";
    // Its hit fired the second link in the same step's events, seen at the next evaluation.
    Step(2);
    EXPECT_EQ(ailinks_Fired(), (std::vector<s32>{0, 1}));
    EXPECT_TRUE(GateTrigger->WasTriggered()) << "the gate trigger ran its OnActivate";
    EXPECT_TRUE(BackGate->GetInstanceFlags() & RIGID_FLAG_ANIMATING) << "the back gate opens";

    // Out and in again: the link stays disabled.
    w->Move(vector3(0.0f, 0.0f, -300.0f), TRUE);
    Step(3);
    w->Move(vector3(-480.0f, 0.0f, -300.0f), TRUE);
    Step(40);
    EXPECT_EQ(ailinks_Fired().size(), 2u);
    EXPECT_EQ(Lever->GetToggleCount(), 1);

    // A saved state restored: the fired link comes back disabled, not as the level data has it.
    g_LayerMgr.SaveState();
    g_AIManager.GetLink(0)->State = AI_LINK_ENABLED;
    g_GameState.SetRestorePending(TRUE);
    Step();
    EXPECT_EQ(g_AIManager.GetLink(0)->State, AI_LINK_DISABLED);
    EXPECT_EQ(g_AIManager.GetLink(0)->InitialState, AI_LINK_ENABLED);
    aimanager_SetObserver(nullptr);
}
