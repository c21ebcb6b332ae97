// The HUD's values without a device: anchoring, maximum health by level name,
// health, coins and ring power per frame, fades, flash and iris per step,
// the quest notice's timing and the 3-D markers' slots and states.
#include "hud_test_support.h"

#include <cmath>

#include "Support/Render/Geometry/Geom.h"
#include "q_reader.h"

using hud_values = hudtest_fixture;

// Each axis is anchored by itself. A virtual coordinate in the left or top half is kept, and one
// from the middle on moves by the extra size over 640x480. At 1024x768 the extra is 384 and 288,
// so (536, 400) lands on (920, 688). The split itself belongs to the far half: 320 becomes 704,
// while 319 stays 319.
TEST_F(hud_values, AnchoringToTheNearestEdge)
{
    const struct
    {
        const char* pName;
        s32 W, H, u, v, x, y;
    } Rows[] = {
        {"640x480 keeps virtual values (left, top)", 640, 480, 18, 34, 18, 34},
        {"640x480 keeps virtual values (right, bottom)", 640, 480, 536, 400, 536, 400},
        {"1024x768 right half", 1024, 768, 536, 400, 920, 688},
        {"1024x768 left half", 1024, 768, 319, 239, 319, 239},
        {"1024x768 at the split", 1024, 768, 320, 240, 704, 528},
        {"800x600", 800, 600, 568, 410, 728, 530},
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        SetRes(r.W, r.H);
        // Reset comes after SetRes, so the HUD works with this row's size when the coordinates are
        // asked for.
        g_Hud.Reset();
        EXPECT_EQ(g_Hud.ScreenX(r.u), r.x);
        EXPECT_EQ(g_Hud.ScreenY(r.v), r.y);
    }
}

// Values are first moved off their defaults so that a field Reset forgets shows up. Reset reaches
// beyond the HUD object: the view blend in the environment and the weapon slot in the inventory
// are put back too.
TEST_F(hud_values, ResetReturnsTheStartValues)
{
    g_Hud.m_RingPower = 3.0f;
    g_Hud.m_Letterbox = 1.0f;
    g_Hud.SetBossMeter(40, 1);
    g_Hud.SetInvisibleEffect(0.8f);
    g_Hud.StartIrisWipe(1.0f, 2.0f, qcolor(9, 9, 9, 9));
    m_Env.ViewBlend = 7.0f;
    g_WembleInventory.SetWeaponSlot(0, WEMBLE_WEAPON_GLINDER);
    g_Hud.Reset();
    EXPECT_EQ(g_Hud.m_RingPower, 50.0f);
    EXPECT_EQ(g_Hud.m_Letterbox, 0.0f);
    EXPECT_EQ(g_Hud.m_BossMeter, -1);
    EXPECT_EQ(g_Hud.m_MaxHealth, 24);
    EXPECT_EQ(g_Hud.m_InvisibleEffect, 0.0f);
    EXPECT_EQ(g_Hud.m_IrisRate, 0.0f);
    EXPECT_EQ(g_Hud.m_IrisColor, qcolor(0, 0, 0, 255));
    EXPECT_EQ(m_Env.ViewBlend, 0.0f);
    EXPECT_EQ(m_Env.SpecialFog, 0);
    EXPECT_EQ(g_WembleInventory.GetWeaponInSlot(0), -1);
}

// The level name sets a least player level, and each level is worth 4 health: Ch05_Glintfall lifts
// 0 to 10, giving 40, while a player at 12 keeps 12 and gets 48. At level 40 the product is 160,
// so the cap of 120 decides.
TEST_F(hud_values, MaximumHealthFromTheLevelNameAtLevelStart)
{
    const struct
    {
        const char* pLevel;
        s32 PlayerLevel;
        s32 WantLevel, WantMax;
    } Rows[] = {
        {"Ch05_Glintfall", 0, 10, 40},
        {"Ch05_Glintfall", 12, 12, 48},  // a higher player level is kept
        {"Somewhere else", 0, 6, 24},    // any other name
        {"ObstacleCourse", 0, 26, 104},
        {"Somewhere else", 40, 40, 120}, // capped at 120
    };
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(std::string(r.pLevel) + " from level " + std::to_string(r.PlayerLevel));
        hudtest_level L(r.pLevel);
        // The environment points at a level that lives only for this pass of the loop, so the
        // pointer is cleared again at the end of the body.
        m_Env.pLevel = &L;
        // The range is widened before the count is set, so that the row starting at level 40 lies
        // inside it.
        g_WembleInventory.SetItemRange(WEMBLE_ITEM_LEVEL, 0.0f, 100.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_LEVEL, f32(r.PlayerLevel));
        // The level's minimum is applied under this flag, and UpdateMaxHealth clears it, so every
        // row has to raise it again.
        g_Hud.m_bLevelStart = TRUE;
        g_Hud.UpdateMaxHealth();
        EXPECT_EQ(g_WembleInventory.GetLevel(), r.WantLevel);
        EXPECT_EQ(g_Hud.m_MaxHealth, r.WantMax);
        EXPECT_FALSE(g_Hud.m_bLevelStart);
        m_Env.pLevel = nullptr;
    }
}

TEST_F(hud_values, HealthDrainsAtTwentyFiveASecondUnlessPoisoned)
{
    m_Env.Player.Health = 24.0f;
    g_Hud.Update();
    // The shown health is pinned to 24 here, so the drain measured next starts from a known value
    // whatever the first Update did to it.
    g_Hud.m_DisplayHealth = 24.0f;
    m_Env.Player.Health = 10.0f;
    g_Hud.Update();
    EXPECT_NEAR(g_Hud.m_DisplayHealth, 24.0f - 25.0f * HUD_FRAME_STEP, 1e-4);
    // With poison the shown value skips the drain and meets the real one in a single frame,
    // although most of the 14 points were still to go.
    m_Env.Player.bPoisoned = TRUE;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.m_DisplayHealth, 10.0f);
    // Health above the maximum is clamped.
    m_Env.Player.Health = 90.0f;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.m_Health, 24.0f);
}

TEST_F(hud_values, CoinsDropAtOnceAndCountUp)
{
    m_Env.Player.Coins = 5.0f;
    g_Hud.Update(); // 0 -> counts up by at least one a frame
    EXPECT_EQ(g_Hud.m_DisplayCoins, 1);
    // Four coins remain after the first frame, and at one or more a frame ten frames are more than
    // enough. The surplus frames also prove that the count stops at 5 and does not run past it.
    for (s32 i = 0; i < 10; i++)
        g_Hud.Update();
    EXPECT_EQ(g_Hud.m_DisplayCoins, 5);
    m_Env.Player.Coins = 2.0f;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.m_DisplayCoins, 2);
}

TEST_F(hud_values, RingPowerRechargesAndDrainsByTheFrameStep)
{
    // 60 / 5 = 12 a second: 0 -> 100 in 8.33 s of frames; 60 / 15 = 4 a second: 100 -> 0 in 25 s.
    g_Hud.m_RingPower = 0.0f;
    s32 Frames = 0;
    // The frame limit ends the loop if the ring never fills, so a broken recharge fails the time
    // check below and does not hang the test.
    while (g_Hud.m_RingPower < 100.0f && Frames < 1000)
    {
        g_Hud.Update();
        Frames++;
    }
    EXPECT_NEAR(f32(Frames) * HUD_FRAME_STEP, 8.33f, 0.04f);
    EXPECT_EQ(m_Env.ToggleRequests, 0) << "a visible player with an empty ring is never asked to toggle it";

    m_Env.Player.bInvisible = TRUE;
    // Item 166 gathers the time spent invisible: it grows by the frame step each frame, about 25
    // over the whole drain. Only the difference is compared, so its starting count does not
    // matter.
    const f32 Before = g_WembleInventory.GetItemCount(166);
    Frames = 0;
    while (g_Hud.m_RingPower > 0.0f && Frames < 2000)
    {
        g_Hud.Update();
        Frames++;
    }
    EXPECT_NEAR(f32(Frames) * HUD_FRAME_STEP, 25.0f, 0.04f);
    EXPECT_NEAR(g_WembleInventory.GetItemCount(166) - Before, f32(Frames) * HUD_FRAME_STEP, 0.01f);
    EXPECT_GT(m_Env.ToggleRequests, 0) << "an empty ring ends invisibility";

    // Paused, or inside a cinematic, the ring holds.
    g_Hud.m_RingPower = 50.0f;
    // The player is still invisible here, so a ring that was not held would drain below 50 in this
    // one frame.
    m_Env.bCinema = m_Env.bCinematic = TRUE;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.m_RingPower, 50.0f);
    // The cinematic flags are dropped before the pause is set, so the second check rests on the
    // pause alone.
    m_Env.bCinema = m_Env.bCinematic = FALSE;
    m_Env.bPaused = TRUE;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.m_RingPower, 50.0f);

    // A dead player is made visible and the ring is full.
    m_Env.bPaused = FALSE;
    // The ring is at 50 and the player invisible when he dies, so one Update must both fill the
    // ring and end the invisibility. The count of exactly 1 also shows that no earlier frame in
    // this test made that call.
    m_Env.Player.bAlive = FALSE;
    g_Hud.Update();
    EXPECT_EQ(g_Hud.m_RingPower, 100.0f);
    EXPECT_EQ(m_Env.InvisibleOffCalls, 1);
}

TEST_F(hud_values, FadeFlashAndIrisSteps)
{
    // A fade away at level 0 stays at 0 and goes idle.
    g_Hud.StartFade(FALSE, qcolor(0, 0, 0, 255), 1.0f);
    g_Hud.OnAdvanceLogic(0.1f);
    EXPECT_EQ(g_Hud.m_FadeLevel, 0.0f);
    EXPECT_EQ(g_Hud.m_FadeRate, 0.0f);

    // A flash of 0.5 s peaks at 0.5 s and is gone at 1.0 s.
    g_Hud.StartFlash(qcolor(255, 255, 255, 255), 0.5f);
    const f32 Step = 0.0625f; // exact in binary
    // The flash changes by 1 / 0.5 = 2 a second, or 0.125 a step. Eight steps reach 1.0 exactly,
    // seven more leave 0.125, and the eighth of the way back ends at 0. Because the step is exact
    // in binary, the peak and the end can be compared with EXPECT_EQ.
    for (s32 i = 0; i < 8; i++)
        g_Hud.OnAdvanceLogic(Step);
    EXPECT_EQ(g_Hud.m_FadeLevel, 1.0f);
    for (s32 i = 0; i < 7; i++)
        g_Hud.OnAdvanceLogic(Step);
    EXPECT_GT(g_Hud.m_FadeLevel, 0.0f);
    g_Hud.OnAdvanceLogic(Step);
    EXPECT_EQ(g_Hud.m_FadeLevel, 0.0f);
    EXPECT_EQ(g_Hud.m_FadeRate, 0.0f);
    EXPECT_FALSE(g_Hud.m_bFadeAutoReturn);

    // The iris takes its direction from the target, whatever the rate's sign.
    g_Hud.StartIrisWipe(1.0f, -2.0f, qcolor(0, 0, 0, 255));
    EXPECT_EQ(g_Hud.m_IrisRate, 2.0f);
    g_Hud.OnAdvanceLogic(0.25f);
    EXPECT_EQ(g_Hud.m_IrisLevel, 0.5f);
    // At 2 a second this step is worth 0.75 and would carry the level from 0.5 to 1.25. It must
    // stop on the target and clear the rate.
    g_Hud.OnAdvanceLogic(0.375f);
    EXPECT_EQ(g_Hud.m_IrisLevel, 1.0f);
    EXPECT_EQ(g_Hud.m_IrisRate, 0.0f);
    // The level stands at 1.0 and the target is below it, so the positive 4.0 passed in is stored
    // as -4.0.
    g_Hud.StartIrisWipe(0.25f, 4.0f, qcolor(0, 0, 0, 255));
    EXPECT_EQ(g_Hud.m_IrisRate, -4.0f);
}

// A whole wipe starts from its own end whatever the iris showed, and takes
// its time to the other; no time (or no number) puts it at the end at once.
TEST_F(hud_values, AWholeIrisWipeRunsFromItsStartingEndOverItsTime)
{
    // Level 1 is a closed iris and 0 an open one, so opening runs from 1 to 0. Before is what the
    // iris showed earlier and must not influence Start. A NaN fails every ordered comparison, so a
    // plain test for zero or less would not catch the last row.
    struct row
    {
        const char* pName;
        qbool bOpen;
        f32 Before, Seconds;
        f32 Start, Half, End;
    } Rows[] = {{"opening an open iris", TRUE, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f},
                {"opening a half-closed iris", TRUE, 0.5f, 0.5f, 1.0f, 0.5f, 0.0f},
                {"closing an open iris", FALSE, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f},
                {"opening at once", TRUE, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                {"closing with no number of seconds", FALSE, 0.0f, std::nanf(""), 1.0f, 1.0f, 1.0f}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Level and target are set alike with no rate, which leaves the iris idle and keeps the
        // previous row's wipe out of this one.
        g_Hud.m_IrisLevel = g_Hud.m_IrisTarget = R.Before;
        g_Hud.m_IrisRate = 0.0f;
        g_Hud.RunIrisWipe(R.bOpen, R.Seconds, qcolor(0, 0, 0, 255));
        EXPECT_EQ(g_Hud.m_IrisLevel, R.Start);
        g_Hud.OnAdvanceLogic(0.25f);
        EXPECT_NEAR(g_Hud.m_IrisLevel, R.Half, 1e-5f);
        // Three steps make 0.75 s against a wipe of 0.5 s, so the last one tries to run past the
        // end and the level has to hold there.
        g_Hud.OnAdvanceLogic(0.25f);
        g_Hud.OnAdvanceLogic(0.25f);
        EXPECT_EQ(g_Hud.m_IrisLevel, R.End);
        EXPECT_EQ(g_Hud.m_IrisRate, 0.0f) << "idle at its end";
    }
}

TEST_F(hud_values, HidingTheMetersHidesTheCharacterAndAwarenessMeters)
{
    // All three meters get a real value first, since -1 is also what an unset meter reads.
    g_Hud.SetCharacterMeter(40, 3, 1);
    g_Hud.SetAwarenessMeter(70);
    g_Hud.SetBossMeter(50, 0);
    g_Hud.HideMeters();
    EXPECT_EQ(g_Hud.GetCharacterMeter(), -1);
    EXPECT_EQ(g_Hud.GetAwarenessMeter(), -1);
    EXPECT_EQ(g_Hud.GetBossMeter(), 50) << "the boss meter is its fight's own";
}

TEST_F(hud_values, QuestNoticeBlinksHoldsAndCountsDown)
{
    g_Hud.StartQuestLogNotice();
    s32 Frames = 0, Blinks = 0;
    // The notice is timed by calls, one per rendered frame: 45 of blinking, 120 of holding and 64
    // of counting down, 229 in all. The call that switches it off is counted too.
    while (g_Hud.m_bQuestActive && Frames < 1000)
    {
        const qbool bWas = g_Hud.m_bQuestToggle;
        g_Hud.RenderQuestLogNotice();
        Blinks += g_Hud.m_bQuestToggle != bWas ? 1 : 0;
        Frames++;
    }
    EXPECT_EQ(Frames, 45 + 120 + 64);
    EXPECT_GE(Blinks, 40);
    g_Hud.StartQuestLogNotice();
    g_Hud.ClearQuestLogNotice();
    EXPECT_FALSE(g_Hud.m_bQuestActive);
}

TEST_F(hud_values, MetersLoadedPerChapter)
{
    const struct
    {
        s32 Chapter;
        qbool bStory;
        std::set<s32> Slots;
    } Rows[] = {{4, TRUE, {2, 3, 7}},
                {8, TRUE, {5}},
                {1, TRUE, {}},
                {13, TRUE, {0, 1, 2, 3, 4, 5, 6, 7}},
                // A level given by name runs as chapter 1 and loads every meter.
                {1, FALSE, {0, 1, 2, 3, 4, 5, 6, 7}}};
    g_RscMgr.SetRootPath(hudtest_Root().c_str(), 1);
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(testing::Message() << r.Chapter << (r.bStory ? " story" : " by name"));
        m_Env.Chapter = r.Chapter;
        m_Env.bStoryLevel = r.bStory;
        g_Hud.LoadLevelMeters();
        // Every slot is checked both ways, so a meter loaded without need fails as surely as a
        // missing one.
        for (s32 i = 0; i < HUD_METER_COUNT; i++)
            EXPECT_EQ(g_Hud.GetMeter(i) != nullptr, r.Slots.count(i) != 0) << "slot " << i;
        // The slots are emptied before the next row, so what that row finds was loaded for its own
        // chapter.
        g_Hud.UnloadLevelMeters();
    }
    m_Env.bStoryLevel = TRUE;
    // The resource manager is global and outlives this fixture, so its root path must not stay on
    // the test art.
    g_RscMgr.SetRootPath("", 1);
}

//------------------------------------------------------------------ markers

class hud_markers : public hudtest_fixture
{
protected:
    void SetUp() override
    {
        // The pool objects are made in the fixture's host, so the base is set up before the pool,
        // and TearDown destroys the pool before the base goes.
        hudtest_fixture::SetUp();
        g_Hud.InitHudRIPool();
    }
    void TearDown() override
    {
        g_Hud.KillHudRIPool();
        hudtest_fixture::TearDown();
    }
    // Gives -1 when nothing holds the guid, so a test that passes the result straight to GetMarker
    // must be sure the marker exists. A guid of 0 would match the free slots.
    s32 SlotOf(guid g) const
    {
        for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
            if (g_Hud.GetMarker(i).Marked == g)
                return i;
        return -1;
    }
    s32 UsedSlots() const
    {
        s32 n = 0;
        for (s32 i = 0; i < HUD_MARKER_SLOTS; i++)
            n += g_Hud.GetMarker(i).Marked != 0 ? 1 : 0;
        return n;
    }
};

TEST_F(hud_markers, PoolOfSeventySevenHiddenObjects)
{
    EXPECT_EQ(m_Host.Objects.size(), size_t(HUD_MARKER_SLOTS));
    for (const auto& O : m_Host.Objects)
        EXPECT_TRUE(O.second.bHidden);
    // The host keeps its records of destroyed objects, which lets the loop below look at them
    // after the pool is gone.
    g_Hud.KillHudRIPool();
    for (const auto& O : m_Host.Objects)
        EXPECT_TRUE(O.second.bDestroyed);
    // A fresh pool is made so that the kill in TearDown has one to work on.
    g_Hud.InitHudRIPool();
}

// Two calls share the work: UpdateMarkers compares ages with the game time and starts the hiding,
// while OnAdvanceLogic steps a marker through its states and handles its pool object.
TEST_F(hud_markers, ExclamationLivesWhileAskedForThenPulsesAway)
{
    const guid Npc = 77;
    m_Host.bAnimDone = FALSE;
    // Frames are 0.03125 s apart, less than the 0.05 s a request lasts, so each new request renews
    // the marker before it can expire.
    for (s32 Frame = 0; Frame < 10; Frame++)
    {
        m_Env.GameTime = f32(Frame) * 0.03125f;
        g_Hud.AddExclamationMarker(vector3(10, 20, 30), Npc);
        g_Hud.OnAdvanceLogic(0.03f);
        g_Hud.UpdateMarkers();
        if (Frame == 2)
            m_Host.bAnimDone = TRUE; // the appear pulse ends
    }
    ASSERT_EQ(UsedSlots(), 1) << "asking every frame keeps one slot";
    // M and Obj are references, so the checks further down see the state as it changes. They stay
    // usable after the slot is freed, when SlotOf could no longer find it.
    const hud_marker& M = g_Hud.GetMarker(SlotOf(Npc));
    EXPECT_EQ(M.State, HUDMARK_LOOPING);
    const auto& Obj = m_Host.Objects[M.PoolObject];
    EXPECT_FALSE(Obj.bHidden);
    EXPECT_TRUE(Obj.bLoop);
    EXPECT_EQ(Obj.Geometry, 3);
    EXPECT_EQ(Obj.Anim, "props/exclam_pulse.anim");
    EXPECT_EQ(Obj.Position, vector3(10, 20, 30));

    // Not asked for: after 0.05 s of game time it pulses away and the slot frees.
    const f32 Last = m_Env.GameTime;
    m_Host.bAnimDone = FALSE;
    m_Env.GameTime = Last + 0.046875f;
    g_Hud.UpdateMarkers();
    EXPECT_EQ(M.State, HUDMARK_LOOPING) << "younger than 0.05 s";
    m_Env.GameTime = Last + 0.0625f;
    g_Hud.UpdateMarkers();
    EXPECT_EQ(M.State, HUDMARK_START_HIDE);
    g_Hud.OnAdvanceLogic(0.03f);
    EXPECT_EQ(M.State, HUDMARK_HIDING);
    EXPECT_FALSE(Obj.bLoop);
    EXPECT_EQ(Obj.Ambient, qcolor(224, 224, 224, 255));
    g_Hud.OnAdvanceLogic(0.03f);
    EXPECT_EQ(M.State, HUDMARK_HIDING) << "waits for the pulse";
    m_Host.bAnimDone = TRUE;
    // Two logic steps are allowed after the pulse reports its end; the slot need not be free after
    // the first.
    g_Hud.OnAdvanceLogic(0.03f);
    g_Hud.OnAdvanceLogic(0.03f);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_TRUE(Obj.bHidden);
}

// Each condition is raised alone and dropped before the next, so one that failed to block would
// leave a marker for the count to find.
TEST_F(hud_markers, NoNewExclamationInCinemaLetterboxOrThumbnail)
{
    m_Env.bCinema = TRUE;
    g_Hud.AddExclamationMarker(vector3(0, 0, 0), 5);
    m_Env.bCinema = FALSE;
    g_Hud.m_Letterbox = 0.5f;
    g_Hud.AddExclamationMarker(vector3(0, 0, 0), 5);
    g_Hud.m_Letterbox = 0.0f;
    g_Hud.m_bRenderingThumbnail = TRUE;
    g_Hud.AddExclamationMarker(vector3(0, 0, 0), 5);
    g_Hud.m_bRenderingThumbnail = FALSE;
    EXPECT_EQ(UsedSlots(), 0);
    // Target cones still show during a cinema.
    m_Env.bCinema = TRUE;
    g_Hud.RenderTarget(vector3(0, 0, 0), 1.0f, 0, 6);
    EXPECT_EQ(UsedSlots(), 1);
}

// The lit counts agree with the whole part of Value x 20, plus one, capped at 20: 0.26 gives 5 + 1
// = 6 and 1.0 gives 20. One segment is therefore lit even at 0.
TEST_F(hud_markers, ConeSegmentsFollowTheValue)
{
    const struct
    {
        f32 Value;
        s32 bRed;
        s32 Lit; // segments 0..Lit-1 shown
    } Rows[] = {{0.0f, 0, 1}, {0.5f, 0, 11}, {1.0f, 0, 20}, {0.5f, 1, 11}, {0.26f, 1, 6}};
    guid Target = 500;
    for (const auto& r : Rows)
    {
        SCOPED_TRACE(std::to_string(r.Value) + (r.bRed ? " red" : " yellow"));
        // A new guid per row takes a new slot, so no row inherits the sub-meshes hidden by an
        // earlier one. RenderTarget sets the cone up at once, with no logic step needed before the
        // checks.
        g_Hud.RenderTarget(vector3(1, 2, 3), r.Value, r.bRed, ++Target);
        const hud_marker& M = g_Hud.GetMarker(SlotOf(Target));
        EXPECT_EQ(M.State, HUDMARK_CONE);
        const auto& Obj = m_Host.Objects[M.PoolObject];
        EXPECT_EQ(Obj.Geometry, r.bRed ? 0 : 1);
        for (s32 j = 0; j < HUD_CONE_SEGMENTS; j++)
        {
            const s32 Sub = hud_GetConeSubMesh(r.bRed, j);
            EXPECT_EQ(Obj.HiddenSubMeshes.count(Sub) == 0, j < r.Lit) << "segment " << j << " (sub-mesh " << Sub << ")";
        }
    }
    // The segment tables name each sub-mesh once.
    for (qbool bRed : {FALSE, TRUE})
    {
        // A sub-mesh named twice would shrink the set, and some other sub-mesh would then never be
        // shown or hidden by the value.
        std::set<s32> Seen;
        for (s32 j = 0; j < HUD_CONE_SEGMENTS; j++)
            Seen.insert(hud_GetConeSubMesh(bRed, j));
        EXPECT_EQ(Seen.size(), size_t(HUD_CONE_SEGMENTS));
    }
    EXPECT_EQ(hud_GetConeSubMesh(TRUE, 0), 2);
    EXPECT_EQ(hud_GetConeSubMesh(FALSE, 19), 19);
}

TEST_F(hud_markers, ConeExpiresAndPoolRunsOut)
{
    g_Hud.RenderTarget(vector3(0, 0, 0), 0.5f, 1, 42);
    m_Env.GameTime = 0.051f;
    g_Hud.UpdateMarkers();
    // The marker expires in two stages. UpdateMarkers only sets the state to free, and the guid
    // stays in the slot, which is why SlotOf still finds it here; the next logic step clears it.
    EXPECT_EQ(g_Hud.GetMarker(SlotOf(42)).State, HUDMARK_FREE);
    g_Hud.OnAdvanceLogic(0.03f);
    EXPECT_EQ(SlotOf(42), -1);

    // Guids start at 1 because 0 means an unused slot. With 77 slots, 1 to 77 are served and 78 is
    // the first to be refused; no earlier marker is pushed out for it.
    for (guid g = 1; g <= 80; g++)
        g_Hud.RenderTarget(vector3(0, 0, 0), 1.0f, 0, g);
    EXPECT_EQ(UsedSlots(), HUD_MARKER_SLOTS) << "requests past the pool are ignored";
    EXPECT_EQ(SlotOf(78), -1);
}

TEST_F(hud_markers, PoolObjectsThatAreGoneAreSkipped)
{
    for (auto& O : m_Host.Objects)
        O.second.bDestroyed = TRUE;
    // Both kinds of marker are asked for, since each takes an object from the pool. The count is
    // taken after a logic step, by which time neither may hold a slot.
    g_Hud.AddExclamationMarker(vector3(0, 0, 0), 3);
    g_Hud.RenderTarget(vector3(0, 0, 0), 1.0f, 0, 4);
    g_Hud.OnAdvanceLogic(0.03f);
    EXPECT_EQ(UsedSlots(), 0);
}

// The marker geometries of our HUD art load through the engine's reader with
// one sub-mesh per cone segment.
TEST(hud_art, MarkerGeometriesLoad)
{
    const struct
    {
        tool_geom G;
        size_t SubMeshes;
    } Rows[] = {{hudart_ConeGeom("c.qbmp"), size_t(HUD_CONE_SEGMENTS)}, {hudart_ExclamGeom("e.qbmp"), 2}};
    for (const auto& r : Rows)
    {
        const std::vector<uint8_t> Bytes = tool_GeomWrite(r.G);
        qreader In(Bytes.data(), Bytes.size());
        rigid_geom G;
        // A failed read stops the test here, before the sub-mesh count of a half-filled geometry
        // is looked at.
        ASSERT_TRUE(G.Read(In, "marker"));
        EXPECT_EQ(G.m_SubMeshes.size(), r.SubMeshes);
    }
}
