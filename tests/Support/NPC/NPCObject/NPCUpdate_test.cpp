// The NPC's per-step update: the step modes, sleeping and waking by the
// camera's distance, the fall floor and the frozen NPC's slowed movement.
#include "Support/NPC/AI/phys_scene.h"

#include "Support/NPC/AI/SenseController.h"

namespace
{
constexpr guid UPDTEST_GUID = 0x0000100500000001ull;
vector3 s_UpdTestEye(0, 0, 0);
qbool updtest_Eye(vector3* pOut)
{
    *pOut = s_UpdTestEye;
    return TRUE;
}
struct updtest_eye_guard
{
    updtest_eye_guard() { NPCObject::SetEyeSource(updtest_Eye); }
    ~updtest_eye_guard() { NPCObject::SetEyeSource(nullptr); }
};
void updtest_Run(NPCObject* p, f32 Seconds)
{
    for (f32 t = 0.0f; t < Seconds - 0.0001f; t += 1.0f / 30.0f)
        p->OnAdvanceLogic(1.0f / 30.0f);
}
} // namespace

TEST(NPCUpdate, FallsAsleepFourSecondsAfterLeavingHearingRange)
{
    phys_scene S;
    updtest_eye_guard Eye;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), UPDTEST_GUID);
    ASSERT_TRUE(p->GetControlFlags() & NPC_CF_ASLEEP) << "a new NPC starts asleep";
    // Out of range (hearing 3000): stays asleep.
    s_UpdTestEye = vector3(500, 1, 4000);
    updtest_Run(p, 1.0f);
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_ASLEEP);
    // In range: wakes at once and runs.
    s_UpdTestEye = vector3(500, 1, 1000);
    p->OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_ASLEEP);
    // Leaves the range: asleep after 4 s, not before.
    s_UpdTestEye = vector3(500, 1, 4000);
    updtest_Run(p, 3.9f);
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_ASLEEP);
    updtest_Run(p, 0.2f);
    EXPECT_TRUE(p->GetControlFlags() & NPC_CF_ASLEEP);
    // Without Sleeps: awake in its first running step.
    p->SetControlFlags(p->GetControlFlags() & ~NPC_CF_SLEEPS);
    p->OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_ASLEEP);
}

TEST(NPCUpdate, StepModesAndTheFallFloor)
{
    phys_scene S;
    updtest_eye_guard Eye;
    s_UpdTestEye = vector3(500, 1, 500);
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), UPDTEST_GUID);
    // AI and movement both off: nothing ages.
    const u32 Flags = p->GetControlFlags();
    p->SetControlFlags(Flags & ~(NPC_CF_DO_STATE_CONTROL | NPC_CF_DO_PHYS_CONTROL));
    p->SetLogAnimation(TRUE);
    const std::string Before = p->GetLastLogLine().Get();
    updtest_Run(p, 1.0f);
    p->LogLine("%s", "probe");
    EXPECT_EQ(std::string(p->GetLastLogLine().Get()).substr(0, 9), "0.000000:") << "the log clock stood still";
    p->SetControlFlags(Flags);
    // A friendly NPC below the floor is held there.
    p->SetTeam(1);
    p->Move(vector3(500, -95000, 500), FALSE);
    p->OnAdvanceLogic(1.0f / 30.0f);
    EXPECT_EQ(p->GetPosition().y, -90000.0f);
    EXPECT_FALSE(p->GetControlFlags() & NPC_CF_REMOVED);
}

TEST(NPCUpdate, FrozenNpcSlowsToAStop)
{
    phys_scene S;
    updtest_eye_guard Eye;
    s_UpdTestEye = vector3(500, 1, 500);
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), UPDTEST_GUID);
    p->SetFreezeTimer(10.0f);
    p->SetFreezeRamp(2.0f);
    p->GetPhysController()->SetAnim(p->GetPhysController()->GetAnimInfoFromName("WALK"), FALSE, 0.0f);
    updtest_Run(p, 0.1f);
    const vector3 A = p->GetPosition();
    updtest_Run(p, 2.0f);
    const vector3 B = p->GetPosition();
    updtest_Run(p, 1.0f);
    EXPECT_EQ(p->GetPosition(), B) << "still after the 2 s ramp";
    EXPECT_GT((B - A).Length(), 1.0f) << "moving, slower and slower, during the ramp";
    updtest_Run(p, 7.5f);
    EXPECT_LT(p->GetFreezeTimer(), 0.0f);
}
