// Animation playback of the movement controller: asking again for the
// current animation, waiting transitions and the immediate start, and
// uninterruptible animations holding the queue.
#include "phys_scene.h"

namespace
{
constexpr guid PLAYTEST_GUID = 0x0000100400000001ull;

NPCAnimInfo* playtest_Named(PhysController* c, const char* pName) { return c->GetAnimInfoFromName(pName); }

void playtest_Run(PhysController* c, f32 Seconds)
{
    for (f32 t = 0.0f; t < Seconds; t += 1.0f / 30.0f)
        c->UpdateAnim();
}
} // namespace

TEST(PhysControllerPlay, AskingAgainForTheCurrentAnimation)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PLAYTEST_GUID);
    PhysController* c = p->GetPhysController();
    p->SetLogAnimation(TRUE);
    c->OnAdvanceLogic(1.0f / 30.0f); // sets the step length
    // A looping animation asked for again: nothing changes.
    NPCAnimInfo* pWalk = playtest_Named(c, "WALK");
    c->SetAnim(pWalk, FALSE, -1.0f);
    playtest_Run(c, 0.3f);
    const f32 Frame = c->GetAnimPlayer()->m_BaseLayer.m_Frame;
    c->SetAnim(pWalk, TRUE, -1.0f);
    EXPECT_EQ(c->GetAnimPlayer()->m_BaseLayer.m_Frame, Frame);
    // A finished one-shot asked for again restarts from frame 0 and says so in the log.
    NPCAnimInfo* pWave = playtest_Named(c, "WAVE");
    c->SetAnim(pWave, TRUE, -1.0f);
    EXPECT_STREQ(p->GetLastLogLine().Get() + p->GetLastLogLine().Find(':') + 2, "Playing Anim WAVE \n");
    playtest_Run(c, 2.0f);
    ASSERT_TRUE(c->IsAnimFinished());
    c->SetAnim(pWave, FALSE, -1.0f);
    EXPECT_EQ(c->GetAnimPlayer()->m_BaseLayer.m_Frame, 0.0f);
    EXPECT_FALSE(c->IsAnimFinished());
    EXPECT_NE(std::string(p->GetLastLogLine().Get()).find("Looping Current Anim WAVE"), std::string::npos);
}

TEST(PhysControllerPlay, WaitingTransitionAndImmediateStart)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PLAYTEST_GUID);
    PhysController* c = p->GetPhysController();
    c->OnAdvanceLogic(1.0f / 30.0f);
    NPCAnimInfo* pWave = playtest_Named(c, "WAVE");
    NPCAnimInfo* pDeath = c->GetAnimInfoFromType(NPCANIM_DEATH_FORWARD, 1, NPCANIM_MODE_ANY);
    c->SetupAnimList(pWave, TRUE, FALSE);
    ASSERT_EQ(c->GetCurrentAnim(), pWave);
    // The transition's flag bit 0: the queue (JUMP, DEATH) waits for the attack to finish.
    c->SetupAnimList(pDeath, FALSE, FALSE);
    EXPECT_EQ(c->GetCurrentAnim(), pWave);
    ASSERT_EQ(c->GetAnimQueueCount(), 2);
    EXPECT_STREQ(c->GetQueuedAnim(0)->m_Name, "JUMP");
    EXPECT_EQ(c->GetQueuedAnim(1), pDeath);
    playtest_Run(c, 1.1f);
    EXPECT_STREQ(c->GetCurrentAnim()->m_Name, "JUMP");
    playtest_Run(c, 1.0f);
    EXPECT_EQ(c->GetCurrentAnim(), pDeath);
    // Immediate: no transitions, at once.
    c->SetupAnimList(pWave, FALSE, TRUE);
    c->SetupAnimList(pDeath, FALSE, TRUE);
    EXPECT_EQ(c->GetCurrentAnim(), pDeath);
    EXPECT_EQ(c->GetAnimQueueCount(), 0);
}

TEST(PhysControllerPlay, UninterruptibleAnimationHoldsTheQueue)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), PLAYTEST_GUID);
    PhysController* c = p->GetPhysController();
    c->OnAdvanceLogic(1.0f / 30.0f);
    NPCAnimInfo* pWave = playtest_Named(c, "WAVE");
    NPCAnimInfo* pWalk = playtest_Named(c, "WALK");
    const s32 Saved = pWave->m_Flags;
    pWave->m_Flags |= NPCANIM_FLAG_UNINTERRUPTIBLE;
    c->SetupAnimList(pWave, TRUE, TRUE);
    c->SetupAnimList(pWalk, FALSE, TRUE);
    EXPECT_EQ(c->GetCurrentAnim(), pWave) << "held while the uninterruptible one plays";
    EXPECT_EQ(c->GetAnimQueueCount(), 1);
    playtest_Run(c, 1.2f);
    EXPECT_EQ(c->GetCurrentAnim(), pWalk) << "started once it has finished";
    pWave->m_Flags = Saved;
}
