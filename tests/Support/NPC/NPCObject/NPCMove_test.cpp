// NPC placement and moves: the two-phase teleport landing on the ground,
// rooted creatures, MoveBy without the ability to change place, and the
// animation player following moves and turns.
#include "Support/NPC/AI/phys_scene.h"

namespace
{
constexpr guid MOVETEST_GUID = 0x0000100600000001ull;
}

TEST(NPCMove, TeleportLandsOnTheGroundOnTheNextUpdate)
{
    phys_scene S;
    NPCObject* p = S.Make("Goblin Guard", vector3(200, 1, 200), MOVETEST_GUID);
    struct row
    {
        vector3 Target;
        bool bRootToPosition;
        f32 ExpectedY;
        f32 Tolerance;
    } Rows[] = {{vector3(500, 30, 500), false, 5.0f, 0.5f},
                {vector3(500, 30, 500), true, 30.0f, 0.0f},
                {vector3(500, 500, 500), false, 455.0f, 0.0f}};
    for (const row& R : Rows)
    {
        p->SetRootToPosition(R.bRootToPosition ? TRUE : FALSE, FALSE);
        p->SetPosition(R.Target);
        EXPECT_TRUE(p->GetControlFlags() & NPC_CF_MOVE_PENDING);
        EXPECT_NE(p->GetPosition(), R.Target) << "not before the next full update";
        p->OnAdvanceLogic(1.0f / 30.0f);
        EXPECT_FALSE(p->GetControlFlags() & NPC_CF_MOVE_PENDING);
        EXPECT_NEAR(p->GetPosition().y, R.ExpectedY, R.Tolerance) << R.Target.y << " root " << R.bRootToPosition;
        EXPECT_EQ(p->GetPosition().x, 500.0f);
        EXPECT_EQ(p->GetPolyCacheCountdown(), 2) << "the ground warm-up holds the next two steps";
        EXPECT_EQ(p->GetAnimPlayer()->m_Position, p->GetPosition()) << "the animation player follows";
        // The two held steps count the warm-up down, and the NPC steps again.
        p->OnAdvanceLogic(1.0f / 30.0f);
        p->OnAdvanceLogic(1.0f / 30.0f);
        EXPECT_EQ(p->GetPolyCacheCountdown(), 0) << "a landed NPC is not held for ever";
    }
}

TEST(NPCMove, PodsStayAndMoveByNeedsTheAbilityToChangePlace)
{
    phys_scene S;
    NPCObject* Pod = S.Make("NeedlePod", vector3(300, 1, 300), MOVETEST_GUID);
    vector3 P = Pod->GetPosition();
    Pod->HandleMove(P, vector3(100, 0, 50), 0.0f, 0.7f, 0, TRUE);
    EXPECT_EQ(P, Pod->GetPosition());
    // The walker moves; with its animations gone it may no longer change place.
    NPCObject* p = S.Make("Goblin Guard", vector3(500, 1, 500), MOVETEST_GUID + 1);
    const vector3 To = p->MoveBy(vector3(50, 0, 0));
    EXPECT_NEAR(To.x, 550.0f, 0.5f);
    EXPECT_EQ(p->GetPosition(), To);
    const bool bHad = p->HasAbility(10);
    ASSERT_TRUE(bHad);
    p->SetAbilityForTests(10, FALSE);
    EXPECT_EQ(p->MoveBy(vector3(50, 0, 0)), vector3(0, 0, 0));
    EXPECT_EQ(p->GetPosition(), To);
    // Turning keeps the animation player's yaw and the desired yaw in step.
    p->SetRotation(radian3(0.0f, 1.25f, 0.0f));
    EXPECT_EQ(p->GetAnimPlayer()->m_Yaw, 1.25f);
    EXPECT_EQ(p->GetPhysController()->GetDesiredYaw(), 1.25f);
}
