// The player steered by keyboard and mouse on flat ground: the turn keys and
// the mouse's sideways motion turn him where he stands, the strafe keys step
// him sideways, the back key backs him up and forward runs; and a hard
// landing on a slide slides instead of gliding on in the landing state.
#include "wemble_harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The input's view of the harness's player and devices (the raw reads: the mouse and Left Alt).
struct wkeys_host
{
    static fake_devices*& Dev()
    {
        static fake_devices* s_p = nullptr;
        return s_p;
    }
    void Install(fake_devices* pDev)
    {
        static s32 s_Frame = 0;
        static const wemble_input_host s_Host = {
            []() { return g_pWemble ? g_pWemble->m_AnimPlayer.m_Yaw : 0.0f; },
            []() { return g_pWemble ? g_pWemble->m_CurrentState : 0; },
            []() -> qbool { return FALSE; },
            []() { return ++s_Frame; },
            [](vector3* pZ, vector3* pX) {
                pZ->Set(0, 0, 1);
                pX->Set(1, 0, 0);
            },
            []() {},
            []() {},
            []() -> qbool { return FALSE; },
            [](s32 Id) { return Dev()->Held.count(Id) != 0; },
            [](s32 Id) { return Dev()->Down.count(Id) != 0; },
            [](s32 Id) {
                auto It = Dev()->Values.find(Id);
                return It == Dev()->Values.end() ? 0.0f : It->second;
            },
            [](const char*) { return 0.0f; },
        };
        Dev() = pDev;
        wembleinput_SetHost(&s_Host);
    }
    ~wkeys_host() { wembleinput_SetHost(nullptr); }
};
} // namespace

TEST(wemble_keys, TurnKeysAndMouseTurnInPlaceStrafeStepsSideways)
{
    wemble_harness H;
    wkeys_host Host;
    Host.Install(&H.Dev);
    const vector3 At(300.0f, 60.0f, 300.0f);
    wemble* p = H.Spawn(At);
    ASSERT_TRUE(H.StepUntil(STATE_IDLE, 90));

    struct row
    {
        const char* pName;
        s32 Key;        // held for the row, 0 none
        f32 MouseX;     // the mouse's sideways movement value each step
        f32 MinAlong, MaxAlong; // movement along the facing at the start
        f32 MinSide, MaxSide;   // along the facing turned a quarter to the left (+x at yaw 0)
        bool bTurns;            // the facing changes by more than a quarter turn
    } Rows[] = {
        {"turn right key: turns where he stands", INPUT_KBD_RIGHT, 0, -10, 10, -10, 10, true},
        {"turn left key: turns where he stands", INPUT_KBD_LEFT, 0, -10, 10, -10, 10, true},
        {"mouse to the side: turns where he stands", 0, 8.0f, -10, 10, -10, 10, true},
        {"strafe left: steps to his left", INPUT_KBD_A, 0, -20, 20, 100, 400, false},
        {"strafe right: steps to his right", INPUT_KBD_D, 0, -20, 20, -400, -100, false},
        {"back: backs up", INPUT_KBD_DOWN, 0, -400, -60, -20, 20, false},
        {"forward: runs", INPUT_KBD_UP, 0, 120, 500, -20, 20, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        p->Move(vector3(At.x, 1.0f, At.z), FALSE);
        p->SetYaw(0.0f);
        p->m_vVelocity = vector3(0, 0, 0);
        H.Step(5);
        const vector3 From = p->GetPosition();
        const f32 Yaw0 = p->m_AnimPlayer.m_Yaw;
        if (R.Key)
            H.Dev.Press(R.Key);
        for (s32 i = 0; i < 30; i++)
        {
            H.Dev.Values[INPUT_MOUSE_X_DISP] = R.MouseX;
            H.Step();
        }
        H.Dev.Values[INPUT_MOUSE_X_DISP] = 0.0f;
        if (R.Key)
            H.Dev.Release(R.Key);
        H.Step(10);
        const vector3 D = p->GetPosition() - From;
        const f32 Along = D.x * std::sin(Yaw0) + D.z * std::cos(Yaw0);
        const f32 Side = D.x * std::cos(Yaw0) - D.z * std::sin(Yaw0);
        EXPECT_GE(Along, R.MinAlong);
        EXPECT_LE(Along, R.MaxAlong);
        EXPECT_GE(Side, R.MinSide);
        EXPECT_LE(Side, R.MaxSide);
        const f32 Turned = std::fabs(q_MinAngleDiff(p->m_AnimPlayer.m_Yaw, Yaw0));
        if (R.bTurns)
        {
            EXPECT_GT(Turned, 1.5f);
        }
        else
        {
            EXPECT_LT(Turned, 0.1f);
        }
    }
}

// A hard landing (a drop of more than 500) on a slide surface slides, as a
// soft one does: left in the landing state the player would glide on at the
// slide's speed over the flat floor beyond it until the landing ended.
TEST(wemble_keys, AHardLandingOnASlideSlidesAndStopsOffIt)
{
    wemble_harness H;
    // A slope falling towards +z onto the floor, its faces slide ground.
    H.Quad({700, 200, 300}, {900, 200, 300}, {900, 0.5f, 600}, {700, 0.5f, 600}, WHARN_SLIDE);
    wemble* p = H.Spawn(vector3(800, 900, 350));
    bool bHard = false, bSlid = false;
    s32 LandSteps = 0;
    for (s32 i = 0; i < 150 && p->m_CurrentState != STATE_IDLE; i++)
    {
        H.Step();
        bHard = bHard || p->m_bHardLanding;
        bSlid = bSlid || p->m_CurrentState == STATE_SLIDING;
        LandSteps += p->m_CurrentState == STATE_LAND;
    }
    EXPECT_TRUE(bHard) << "a drop of about 600 lands hard";
    EXPECT_TRUE(bSlid) << "the hard landing on the slide slides";
    EXPECT_LE(LandSteps, 1) << "no glide in the landing state";
    ASSERT_EQ(p->m_CurrentState, STATE_IDLE) << wemble::GetStateName(p->m_CurrentState);
    // Off the slide's foot (z 600) he stops within a short way: no glide across the floor.
    const vector3 Stop = p->GetPosition();
    EXPECT_LT(Stop.z, 760.0f);
    H.Step(30);
    EXPECT_LT((p->GetPosition() - Stop).Length(), 5.0f);
}
