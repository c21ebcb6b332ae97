// The UI effects manager over the effects run time: slot numbers and their
// limits, placement through the UI view, the step that frees finished
// effects, and no drawing while a cinema runs.
#include "hud_test_support.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_test_support.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Screens/Hud/UIFXMgr.h"

// Runs the UI effects manager on two one-sprite effects, one that plays out within a test's steps
// and one that does not. Adding an effect returns a slot number, which the tests use to stop,
// scale, move or remove it, while OnAdvanceLogic advances the effects and frees finished ones. The
// back buffer size is global and must be set before an effect is placed, because placement turns
// pixels into a ray of the view.
class uifx : public fx_test::fx_fixture
{
protected:
    void SetUp() override
    {
        fx_test::fx_fixture::SetUp();
        g_EngState.Params.BackBufferWidth = 640;
        g_EngState.Params.BackBufferHeight = 480;
        ASSERT_TRUE(fx_test::Load("Long", fx_test::File({fx_test::Sprite(100.0f)})));
        ASSERT_TRUE(fx_test::Load("Short", fx_test::File({fx_test::Sprite(0.5f)})));
    }
    void TearDown() override
    {
        // Comes before the base fixture's teardown, while the effects run time behind the
        // manager's instances is still up.
        m_Mgr.Kill();
        g_EngState.Params.BackBufferWidth = 0;
        g_EngState.Params.BackBufferHeight = 0;
        fx_test::fx_fixture::TearDown();
    }
    UIFXMgr m_Mgr;
};

TEST_F(uifx, ThirtyOneSlotsFromOne)
{
    // Slots count from 1, which leaves 0 free to mean that no effect was added.
    for (s32 i = 1; i <= 31; i++)
        EXPECT_EQ(m_Mgr.AddEffect("Long", vector2(10, 10), i & 1), i);
    EXPECT_EQ(m_Mgr.AddEffect("Long", vector2(10, 10), 0), 0) << "the 32nd";
    EXPECT_EQ(m_Mgr.CountInUse(), 31);
    EXPECT_EQ(m_Mgr.RemoveEffect(7), 1);
    EXPECT_EQ(m_Mgr.AddEffect("Long", vector2(10, 10), 0), 7) << "the lowest free slot";
}

TEST_F(uifx, SlotZeroAndForeignSlots)
{
    const s32 Slot = m_Mgr.AddEffect("Long", vector2(0, 0), 0);
    ASSERT_EQ(Slot, 1);
    // Slot 0 is accepted by all four calls although no effect has that number. Numbers out of
    // range and the unused slot 5 give 0.
    const struct
    {
        s32 Slot;
        s32 Want;
    } Rows[] = {{0, 1}, {-1, 0}, {32, 0}, {1000, 0}, {5, 0}};
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.Slot);
        EXPECT_EQ(m_Mgr.StopEffect(r.Slot), r.Want);
        EXPECT_EQ(m_Mgr.SetScale(r.Slot, 2.0f), r.Want);
        EXPECT_EQ(m_Mgr.SetPosition(r.Slot, vector2(1, 1)), r.Want);
        EXPECT_EQ(m_Mgr.RemoveEffect(r.Slot), r.Want);
    }
    // Removing slot 0 has not touched the real effect in slot 1.
    EXPECT_EQ(m_Mgr.CountInUse(), 1);
}

TEST_F(uifx, UnknownEffectTakesASlotUntilTheNextStep)
{
    // The caller gets 0 and so cannot remove the entry by number; the next step frees it, even one
    // of 0 s.
    EXPECT_EQ(m_Mgr.AddEffect("NoSuchEffect", vector2(0, 0), 0), 0);
    EXPECT_EQ(m_Mgr.CountInUse(), 1);
    m_Mgr.OnAdvanceLogic(0.0f);
    EXPECT_EQ(m_Mgr.CountInUse(), 0);
}

TEST_F(uifx, StepAdvancesAndFreesFinishedEffects)
{
    const s32 Slot = m_Mgr.AddEffect("Short", vector2(0, 0), 0);
    fx_handle h;
    h.SetValue(m_Mgr.GetInstance(Slot));
    m_Mgr.OnAdvanceLogic(0.001f);
    EXPECT_EQ(h.Get()->GetTime(), 0.0f) << "a step of at most 0.001 s advances nothing";
    m_Mgr.OnAdvanceLogic(0.25f);
    EXPECT_TRUE(m_Mgr.IsInUse(Slot));
    // Together with the step above this makes 2.25 s, well past the end of the short effect.
    for (s32 i = 0; i < 8; i++)
        m_Mgr.OnAdvanceLogic(0.25f);
    EXPECT_FALSE(m_Mgr.IsInUse(Slot)) << "freed once finished";

    // A stopped effect stays until it has finished.
    const s32 Stopped = m_Mgr.AddEffect("Long", vector2(0, 0), 0);
    EXPECT_EQ(m_Mgr.StopEffect(Stopped), 1);
    EXPECT_TRUE(m_Mgr.IsInUse(Stopped));
    // One second would not finish this effect by itself, so it ends here only because it was
    // stopped.
    for (s32 i = 0; i < 4; i++)
        m_Mgr.OnAdvanceLogic(0.25f);
    EXPECT_FALSE(m_Mgr.IsInUse(Stopped));
}

TEST_F(uifx, PlacedThousandUnitsAlongTheViewRay)
{
    const struct
    {
        vector2 Screen;
        vector3 Want;
    } Rows[] = {
        {vector2(320, 240), vector3(0, 0, 1000)},
        // 60 degrees across 640 pixels: the left edge lies at 1000 x tan 30 to the side.
        {vector2(0, 240), vector3(577.35f, 0, 1000)},
    };
    for (const auto& r : Rows)
    {
        const s32 Slot = m_Mgr.AddEffect("Long", r.Screen, 1);
        fx_handle h;
        h.SetValue(m_Mgr.GetInstance(Slot));
        const vector3 P = h.Get()->GetTranslation();
        // Want gives only the direction. For the left edge its length is 1154.7, so the ray is
        // (0.5, 0, 0.866) and the effect sits near 500 to the side and 866 deep, 1000 units away
        // in all.
        const vector3 Dir = r.Want * (1.0f / r.Want.Length());
        EXPECT_NEAR(P.Length(), 1000.0f, 0.5f);
        // The sign of x is dropped, so the test does not fix which side the left edge falls on.
        EXPECT_NEAR(std::fabs(P.x) / 1000.0f, Dir.x, 0.01f);
        EXPECT_NEAR(P.y / 1000.0f, Dir.y, 0.01f);
        EXPECT_NEAR(P.z / 1000.0f, Dir.z, 0.01f);
        m_Mgr.RemoveEffect(Slot);
    }
}

TEST_F(uifx, NothingDrawnDuringACinema)
{
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(nullptr);
    ASSERT_NE(pRec, nullptr);
    g_EngState.pd3dDevice = pRec;
    g_EngState.bDeviceReady = 1;
    m_Mgr.AddEffect("Long", vector2(100, 100), 0);
    // Static, so that the lambda can read it without a capture.
    static qbool s_bCinema;
    m_Mgr.SetCinemaQuery([]() { return s_bCinema; });

    // A field of view of 1.0 marks slot 0: it survives only if PreHudRender sets no view. The UI
    // view has 60 degrees, or 1.0471976 radians.
    view Marker;
    Marker.SetXFOV(1.0f);
    eng_SetView(Marker, 0);
    s_bCinema = TRUE;
    m_Mgr.PreHudRender();
    EXPECT_FLOAT_EQ(eng_GetView(0)->GetXFOV(), 1.0f) << "no view set up while a cinema runs";
    m_Mgr.OnAdvanceLogic(0.25f);
    EXPECT_TRUE(m_Mgr.IsInUse(1)) << "effects still advance";
    s_bCinema = FALSE;
    m_Mgr.PreHudRender();
    EXPECT_NEAR(eng_GetView(0)->GetXFOV(), 1.0471976f, 1e-5) << "slot 0 holds the UI effects view";

    m_Mgr.SetCinemaQuery(nullptr);
    // A scene left open is ended while the device still exists; the global pointer is cleared
    // before the release so that it never points to a freed device.
    if (g_EngState.bInScene)
        pRec->EndScene();
    g_EngState.bInScene = 0;
    g_EngState.pd3dDevice = nullptr;
    g_EngState.bDeviceReady = 0;
    pRec->Release();
}
