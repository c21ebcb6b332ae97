// The player's sword lights through its own step in the synthetic level:
// drawing the sword with its button puts the static light over the sword
// hand and the glow flag on; changing to the staff puts both sword lights out
// without a fade light.
#include "../wemble_light_fake.h"
#include "wemble_harness.h"

namespace
{
const vector3 WLSTEP_START(300.0f, 60.0f, 300.0f);

class wemble_light_step : public ::testing::Test
{
public:
    wlt_store Lights; // installed before the player so its set-up makes its lights
    wemble_harness H;

    wemble* Start()
    {
        Lights.Install();
        wemble* p = H.Spawn(WLSTEP_START);
        EXPECT_TRUE(H.StepUntil(STATE_IDLE, 90));
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Sword Glinder"), 1.0f);
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Staff"), 1.0f);
        return p;
    }
    // A weapon button (control-map slot 31 the sword, 25 the staff) for one step, then a second to settle.
    void Choose(s32 Slot, s32 Steps)
    {
        const s32 Id = g_ControlMap.GetInput(Slot);
        H.Dev.Press(Id);
        H.Step();
        H.Dev.Release(Id);
        H.Step(Steps);
    }
    const wemble_light& Static() { return Lights.Of(H.p->m_GlinderStaticLightGuid); }
    const wemble_light& Dynamic() { return Lights.Of(H.p->m_GlinderDynamicLightGuid); }
};

TEST_F(wemble_light_step, DrawnSwordLightsItsHandAndTheStaffPutsItOut)
{
    wemble* p = Start();
    EXPECT_FALSE(p->m_bGlinderGlow);
    EXPECT_TRUE(Static().bOn) << "made on, far below the level";
    EXPECT_LT(Static().Position.y, -1000.0f);

    Choose(31, 20);
    ASSERT_TRUE(p->m_bGlinderGlow) << "the sword shows";
    matrix4 Sword;
    qbool bVisible = FALSE;
    p->GetSword(&Sword, &bVisible);
    EXPECT_TRUE(bVisible);
    // The sword sits on the right hand; the static light 210 over it, the
    // dynamic one 87.5 over where the sword first showed (it stays while the hand moves).
    anim_group* pGroup = p->m_AnimPlayer.GetAnimGroup();
    ASSERT_NE(pGroup, nullptr);
    const vector3 Hand = p->m_AnimPlayer.GetBonePos(pGroup->GetBoneIndex("r_hand"));
    EXPECT_LT((Sword.GetTranslation() - Hand).Length(), 10.0f);
    EXPECT_TRUE(Static().bOn);
    EXPECT_LT((Static().Position - (Sword.GetTranslation() + vector3(0.0f, 210.0f, 0.0f))).Length(), 0.01f);
    EXPECT_TRUE(Dynamic().bOn);
    EXPECT_LT((Dynamic().Position - (Hand + vector3(0.0f, 87.5f, 0.0f))).Length(), 100.0f);

    Choose(25, 20);
    EXPECT_TRUE(p->m_bUsingStaff);
    EXPECT_FALSE(p->m_bGlinderGlow);
    EXPECT_FALSE(Static().bOn);
    EXPECT_FALSE(Dynamic().bOn);
    EXPECT_TRUE(Lights.Fades.empty()) << "the sword is no longer selected";
}
} // namespace
