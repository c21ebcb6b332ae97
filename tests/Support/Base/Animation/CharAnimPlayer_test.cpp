#include <gtest/gtest.h>

#include <cmath>

#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "anim_test_util.h"

using namespace anim_test;

namespace
{
constexpr f32 DEG = 3.14159265f / 180.0f;

animw_key Yawed(f32 Degrees)
{
    animw_key k;
    k.Rotation.Set(0.0f, std::sin(0.5f * Degrees * DEG), 0.0f, std::cos(0.5f * Degrees * DEG));
    return k;
}

} // namespace

class player_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animw_group G;
        animkit_HumanoidSet(G, "kit");
        // A looping turn through 350 and 10 degrees.
        const f32 Yaws[5] = {330, 340, 350, 10, 330};
        animw_group T = Chain(1, "SPIN", 5, 30, true, [&](s32 f) { return Yawed(Yaws[f]); });
        m_Root.Put("kit.charanim", Encode(G));
        m_Root.Put("spin.anim", Encode(T));
        // One event whose bone index is past the skeleton.
        animw_group B;
        animkit_Humanoid(B, "bad");
        animkit_AddAnim(B, "WALK", ANIMKIT_WALK, 33, 30, 100.0f);
        B.Anims[0].Events[0].Ints[2] = 99;
        m_Root.Put("bad.charanim", Encode(B));
        m_Root.Bind(m_Kit, "kit.charanim");
        m_Root.Bind(m_Spin, "spin.anim");
        m_Root.Bind(m_Bad, "bad.charanim");
    }
    rsc_root m_Root;
    rhandle m_Kit, m_Spin, m_Bad;
};

TEST_F(player_test, RootMotionAcrossALoopSumsWithoutAJump)
{
    char_anim_player P;
    P.SetAnimGroup(m_Kit);
    P.SetAnim(P.GetAnimGroup()->GetAnimIndex("WALK"), 1, 1, 0.0f);
    vector3 d;
    f32 Yaw;
    f32 Total = 0.0f;
    P.Advance(30.0f / 30.0f, d, Yaw); // frame 30: 93.75 units
    Total += d.z;
    P.Advance(3.0f / 30.0f, d, Yaw);  // across the loop to frame 1
    EXPECT_NEAR(d.z, 9.375f, 1e-3f);
    EXPECT_EQ(P.m_BaseLayer.m_nLoops, 1);
    Total += d.z;
    P.Advance(31.0f / 30.0f, d, Yaw); // to frame 0 of the next loop
    Total += d.z;
    EXPECT_NEAR(Total, 200.0f, 1e-2f);
    EXPECT_NEAR(d.x, 0.0f, 1e-4f);
    EXPECT_EQ(Yaw, 0.0f);
    // Both apply flags clear: no displacement, the root stays in the pose.
    P.SetAnim(P.GetAnimGroup()->GetAnimIndex("RUN"), 0, 0, 0.0f);
    P.Advance(0.2f, d, Yaw);
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
    // dt 0 changes nothing.
    const f32 Frame = P.m_BaseLayer.m_Frame;
    P.Advance(0.0f, d, Yaw);
    EXPECT_EQ(P.m_BaseLayer.m_Frame, Frame);
}

TEST_F(player_test, YawFrom350To10TurnsPlus20)
{
    char_anim_player P;
    P.SetAnimGroup(m_Spin);
    P.SetAnim(0, 1, 1, 0.0f);
    vector3 d;
    f32 Yaw;
    P.Advance(2.0f / 30.0f, d, Yaw);
    EXPECT_NEAR(Yaw, 20.0f * DEG, 1e-3f);
    P.Advance(1.0f / 30.0f, d, Yaw); // 350 -> 10
    EXPECT_NEAR(Yaw, 20.0f * DEG, 1e-3f);
    P.Advance(1.0f / 30.0f, d, Yaw); // 10 -> 330 across the loop end
    EXPECT_NEAR(Yaw, -40.0f * DEG, 1e-3f);
}

TEST_F(player_test, BoneCachesAreLazyAndWorldPlaced)
{
    char_anim_player P;
    P.SetAnimGroup(m_Kit);
    anim_group* pG = P.GetAnimGroup();
    P.SetAnim(pG->GetAnimIndex("IDLE"), 0, 0, 0.0f);
    P.SetPosition(vector3(100, 0, 0));
    const s32 Head = pG->GetBoneIndex("head");
    const vector3 a = P.GetBonePos(Head);
    const vector3 b = P.GetBonePos(Head);
    EXPECT_EQ(P.m_L2WRecomputes, 1);
    EXPECT_EQ(P.m_PosRecomputes, 1);
    EXPECT_EQ(a.x, b.x);
    // Bind position (0, 155, 0) carried to the player's position.
    EXPECT_NEAR(a.x, 100.0f, 0.5f);
    EXPECT_NEAR(a.y, 155.0f, 1.0f);
    P.SetRotation(0.0f, 90.0f * DEG, 0.0f);
    P.GetBonePos(Head);
    EXPECT_EQ(P.m_L2WRecomputes, 2);
    // Out-of-range bones answer the position.
    EXPECT_EQ(P.GetBonePos(-1).x, 100.0f);
    EXPECT_EQ(P.GetBonePos(99).x, 100.0f);
}

TEST_F(player_test, PropsAndEvents)
{
    char_anim_player P;
    P.SetAnimGroup(m_Kit);
    anim_group* pG = P.GetAnimGroup();
    P.SetAnim(pG->GetAnimIndex("WALK"), 0, 0, 0.0f);
    matrix4 M;
    EXPECT_FALSE(P.GetPropL2W("Lantern", M));
    for (s32 i = 0; i < 16; ++i)
        EXPECT_EQ(M.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
    EXPECT_TRUE(P.GetPropL2W("weapon", M));
    // The kit's weapon prop sits on the right hand, 5 along the hand's own z.
    const vector3 Hand = P.GetBonePos(pG->GetBoneIndex("r_hand"));
    EXPECT_NEAR((M.GetTranslation() - Hand).Length(), 5.0f, 0.01f);
    EXPECT_EQ(P.FindEvent("Step"), 0);
    EXPECT_EQ(P.FindEvent("step"), -1);
    const vector3 Pos = P.GetEventPosition(0);
    const vector3 Want = P.GetL2W()[pG->GetBoneIndex("r_hand")].Transform(vector3(0, 0, 10));
    EXPECT_FLOAT_EQ(Pos.x, Want.x);
    EXPECT_FLOAT_EQ(Pos.y, Want.y);
    EXPECT_EQ(P.GetEventPosition(5).x, 0.0f); // no such event: the player's position

    // An event naming a bone past the skeleton answers the position.
    char_anim_player Q;
    Q.SetAnimGroup(m_Bad);
    Q.SetAnim(0, 0, 0, 0.0f);
    Q.SetPosition(vector3(7, 8, 9));
    EXPECT_EQ(Q.GetEventPosition(0).x, 7.0f);
    EXPECT_EQ(Q.GetEventDirection(0).Yaw, 0.0f);
}

TEST_F(player_test, SimplePlayerClock)
{
    simple_anim_player S;
    S.SetAnimGroup(m_Kit);
    const s32 Idle = S.GetAnimGroup()->GetAnimIndex("IDLE"); // 31 frames, 30 fps
    S.SetAnim(Idle, 1);
    S.Advance(-0.2f);
    EXPECT_NEAR(S.m_Frame, 24.0f, 1e-4f);
    EXPECT_EQ(S.m_nLoops, -1);

    // A one-shot with a hold time of 1 s runs up to frame 60.
    S.SetAnim(Idle, 0);
    S.m_HoldTime = 1.0f;
    S.Advance(3.0f);
    EXPECT_EQ(S.m_Frame, 60.0f);
    EXPECT_EQ(S.m_nLoops, 0);

    // A clamped clock stops at frame count - 2 and flags it for one advance.
    S.SetAnim(Idle, 0);
    S.m_bClamp = 1;
    S.Advance(5.0f);
    EXPECT_EQ(S.m_Frame, 29.0f);
    EXPECT_EQ(S.m_bEnd, 1);
    S.Advance(-0.1f);
    EXPECT_EQ(S.m_bEnd, 0);
    EXPECT_NEAR(S.m_Frame, 26.0f, 1e-4f);
    S.Advance(-5.0f);
    EXPECT_EQ(S.m_Frame, 0.0f);
    EXPECT_EQ(S.m_bEnd, 1);

    // No animation: frame count 2 and identity keys.
    S.SetAnim(-1, 1);
    EXPECT_EQ(S.m_nFrames, 2);
    std::vector<anim_key> Keys(anim_GetKeyCount(S.GetAnimGroup()));
    S.GetKeys(Keys.data());
    EXPECT_EQ(Keys[1].Translation.y, 0.0f);
    EXPECT_EQ(Keys[1].Rotation.w, 1.0f);
}

TEST_F(player_test, SimplePlayerBonesAndRootSpeed)
{
    simple_anim_player S;
    S.SetAnimGroup(m_Kit);
    anim_group* pG = S.GetAnimGroup();
    S.SetAnim(pG->GetAnimIndex("WALK"), 1); // 100 units over 32 frames at 30 fps
    S.m_Root.Identity();
    S.m_Root.SetTranslation(vector3(0, 0, 50));
    std::vector<matrix4> M(pG->m_nBones);
    S.Advance(16.0f / 30.0f);
    S.ComputeBonesL2W(M.data());
    EXPECT_NEAR(S.m_RootPosition.z, 100.0f, 1e-3f); // 50 + 50
    matrix4 One;
    S.ComputeBoneL2W(0, One);
    EXPECT_NEAR(One.GetTranslation().z, 100.0f, 1e-3f);
    EXPECT_NEAR(S.ComputeRootSpeed(0.5f), 93.75f, 0.01f);
    EXPECT_EQ(S.m_Frame, 16.0f); // put back
    EXPECT_NEAR(S.ComputeEndRootSpeed(0.0f), 93.75f, 0.01f);
    // The held end of a one-shot shows the last frame, not the first.
    S.SetAnim(pG->GetAnimIndex("WALK"), 0);
    S.Advance(5.0f);
    S.ComputeBonesL2W(M.data());
    EXPECT_NEAR(S.m_RootPosition.z, 150.0f, 1e-3f);
}
