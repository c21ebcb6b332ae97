// The program's wiring on the real sample level, end to end: objects placed by
// the sample builder, loaded by the level loader, stepped by the logic manager.
#include "program_sample_level.h"

#include "Support/ObjectMgr/ObjectMessage.h"
#include "Support/Objects/Slider/Slider.h"
#include "Support/Objects/Switch/Switch.h"

#include <utility>
#include <vector>

namespace
{
// The object messages the AI manager was offered: type and GUID.
std::vector<std::pair<s32, guid>>& samplelevel_AIEvents()
{
    static std::vector<std::pair<s32, guid>> s_Events;
    return s_Events;
}
qbool samplelevel_ObserveAI(message* pMessage)
{
    samplelevel_AIEvents().push_back({pMessage->Type, pMessage->Guid});
    return FALSE;
}

TEST_F(program_sample_level, AThrownStoneFlipsTheGateLeverAndTheGateSlidesUp)
{
    Switch* Lever = Find<Switch>("GateLever", SWITCH_TYPE);
    slider* Gate = Find<slider>("LeverGate", SLIDER_TYPE);
    ASSERT_NE(Lever, nullptr);
    ASSERT_NE(Gate, nullptr);
    ASSERT_TRUE(Lever->RockCanTrigger());
    ASSERT_EQ(Lever->GetTarget(0), Gate->GetGuid());
    samplelevel_AIEvents().clear();
    aimanager_SetEventObserver(samplelevel_ObserveAI);
    Step();
    EXPECT_FALSE(Lever->IsOn());
    const f32 GateY = Gate->GetPosition().y;

    // The player's throw: a plain stone from two metres in front of the lever at its middle.
    const vector3 Aim = Lever->GetBBox().GetCenter();
    ASSERT_NE(wembleobjects_Get().LaunchProjectile, nullptr);
    wembleobjects_Get().LaunchProjectile(25, 0, Aim + vector3(0.0f, 20.0f, 200.0f), Aim);
    for (s32 i = 0; i < 60 && !Lever->IsOn(); i++)
        Step();
    ASSERT_TRUE(Lever->IsOn()) << "the stone toggled the lever";
    EXPECT_EQ(Lever->GetToggleCount(), 1);
    const std::pair<s32, guid> SwitchHit(MESSAGE_SWITCH_HIT, Lever->GetGuid());
    EXPECT_EQ(std::count(samplelevel_AIEvents().begin(), samplelevel_AIEvents().end(), SwitchHit), 1)
        << "the globals object offered message 20 to the AI manager once";

    // The lever's pull animation runs, and the gate slides to its open pose over 1 / Rate = 2 s.
    Step(30);
    ASSERT_NE(Lever->GetAnimPlayer(), nullptr);
    EXPECT_GT(Lever->GetAnimPlayer()->m_Frame, 0.0f);
    EXPECT_EQ(Gate->GetTargetPose(), 1);
    EXPECT_GT(Gate->GetPosition().y, GateY + 50.0f);
    EXPECT_LT(Gate->GetPosition().y, GateY + 150.0f);
    Step(45);
    EXPECT_NEAR(Gate->GetPosition().y, Gate->GetPosition1().y, 0.5f);
    EXPECT_EQ(Lever->GetToggleCount(), 1) << "one stone, one toggle";
}
} // namespace
