// The pause manager's pausing rules (refused in a cinema, for a dead player
// or an open pop-up) and its ladybugs: where the first
// ladybugs start from a seeded generator, the wander limit, a page that
// pauses again from its own creation, and the page keys.
#include <gtest/gtest.h>

#include "Support/Base/GameState/GameState.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "q_random.h"

#include <memory>

namespace
{
// A page that pauses on its own page again while it is being opened, as the
// text box does.
class pausetest_repausing_page : public ui_dialog
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value)
    {
        const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
        g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
        return Result;
    }
};

// A page that only opens.
class pausetest_page : public ui_dialog
{
};

const ui_dialog_template s_PauseTestTemplate = {"IDS_NULL", 1, 1, 0, nullptr};

class pause_test : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        ladybug_sprite_list::Clear();
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        ladybug_sprite_list::Clear();
        g_PauseMgr.SetPage(0);
        g_PauseMgr.SetPage(0);
        uitest_fixture::TearDown();
    }
    void Register(const char* pName, ui_dialog_creator Creator)
    {
        const dlg_class_slot Slot = {pName, &s_PauseTestTemplate, Creator};
        dlg_RegisterClasses(m_pMgr, &Slot, 1, "pause test");
    }
};
} // namespace

// From seed 2 the generator draws 45, 29216, 24198, 17795, then 29484,
// 19650, 14590, 26431: dy, dx, radius and heading of each ladybug in turn.
// The first: dy -55, dx 144, radius 398, heading 17795 / 32767 of a turn;
// the second: dy 38, dx -199, radius 438, heading 26431 / 32767 of a turn.
TEST(Ladybugs, SeededFirstPositions)
{
    ladybug_sprite_list::Clear();
    q_srand(2);
    ladybug_sprite_list::Spawn();
    ladybug_sprite_list::Spawn();
    ASSERT_EQ(ladybug_sprite_list::GetCount(), 2);
    struct row
    {
        f32 TargetX, TargetY, X, Y, Heading;
    };
    const row Rows[] = {
        {464.0f, 169.0f, 357.5877f, 552.5107f, 3.4122527f},
        {121.0f, 262.0f, -289.5601f, 109.4078f, 5.0682355f},
    };
    for (s32 i = 0; i < 2; i++)
    {
        SCOPED_TRACE(i);
        const ladybug_sprite_fx* p = ladybug_sprite_list::Get(i);
        EXPECT_EQ(p->m_Phase, LADYBUG_FLY_IN);
        EXPECT_EQ(p->m_Frame, PAUSE_BMP_LADYBUG_FLY);
        EXPECT_EQ(p->m_Target, vector3(Rows[i].TargetX, Rows[i].TargetY, 0.0f));
        EXPECT_NEAR(p->m_Heading, Rows[i].Heading, 1e-5f);
        EXPECT_NEAR(p->m_Position.x, Rows[i].X, 0.01f);
        EXPECT_NEAR(p->m_Position.y, Rows[i].Y, 0.01f);
    }
    ladybug_sprite_list::Clear();
    q_ResetRand();
}

// A wandering ladybug whose step ends exactly on the right limit (x = 600)
// keeps wandering; a step beyond it sends it off without moving.
TEST(Ladybugs, OnTheLimitItKeepsWandering)
{
    struct row
    {
        const char* pName;
        f32 X;
        u8 Phase;
        f32 XAfter;
    };
    const row Rows[] = {{"on the limit", 600.0f, LADYBUG_WANDER, 600.0f},
                        {"beyond it", 600.5f, LADYBUG_FLY_OUT, 600.5f}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        // The turn the step will draw, so the heading after it is 0: D(0) has x = 0.
        q_srand(7);
        const f32 Turn = q_frand(-2.0f * 3.14159265f / 180.0f, 2.0f * 3.14159265f / 180.0f);
        q_srand(7);
        ladybug_sprite_fx L;
        L.m_Phase = LADYBUG_WANDER;
        L.m_Position = vector3(r.X, 200.0f, 0.0f);
        L.m_Heading = -Turn;
        L.m_TurnRate = 0.0f;
        ASSERT_EQ(ladybug_Direction(0.0f).x, 0.0f);
        L.Advance();
        EXPECT_EQ(L.m_Phase, r.Phase);
        EXPECT_EQ(L.m_Position.x, r.XAfter);
    }
    q_ResetRand();
}

// A page that pauses again from its Create, while the page update opens it:
// the pause stands, three more ladybugs come, and the update then clears the
// request (the page is not opened a second time).
TEST_F(pause_test, PausingFromAPagesCreateSpawnsThreeMore)
{
    Register("pause options", dlg_Creator<pausetest_repausing_page>);
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
    EXPECT_TRUE(g_GameState.IsPaused());
    EXPECT_EQ(ladybug_sprite_list::GetCount(), 3);
    EXPECT_EQ(g_PauseMgr.GetPage(), PAUSE_PAGE_OPTIONS);
    g_PauseMgr.UpdatePage();
    EXPECT_TRUE(g_GameState.IsPaused());
    EXPECT_EQ(ladybug_sprite_list::GetCount(), 6);
    EXPECT_EQ(g_PauseMgr.GetPage(), 0) << "the request is cleared";
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
}

// Paused on a page, that page's own key resumes; another page's key turns to
// that page and the game stays paused.
TEST_F(pause_test, ThePagesKeyResumesAnotherSwitches)
{
    Register("pause inventory", dlg_Creator<pausetest_page>);
    Register("pause options", dlg_Creator<pausetest_page>);
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_INVENTORY);
    g_PauseMgr.UpdatePage();
    ASSERT_EQ(g_PauseMgr.GetPage(), 0);
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_INVENTORY);
    EXPECT_FALSE(g_GameState.IsPaused());
    EXPECT_EQ(ladybug_sprite_list::GetCount(), 0);

    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
    g_PauseMgr.UpdatePage();
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_INVENTORY);
    EXPECT_TRUE(g_GameState.IsPaused());
    EXPECT_EQ(g_PauseMgr.GetPage(), PAUSE_PAGE_INVENTORY);
    EXPECT_EQ(ladybug_sprite_list::GetCount(), 3) << "no new ladybugs for a page turn";
}

// Pausing is refused while a cinema is active or queued, while the player is
// dead and while his quest-item pop-up is open: nothing changes and no
// ladybug comes. A living player with nothing open pauses.
TEST_F(pause_test, RefusedInACinemaWithThePlayerDeadOrThePopUpOpen)
{
    Register("pause options", dlg_Creator<pausetest_page>);
    g_WembleInventory.Reset();
    questitempopup_InstallPlayerHooks(); // the player gets his pop-up, as in the program
    std::unique_ptr<object> pPlayer(wemble_New());
    ASSERT_TRUE(PlayerExists());
    ASSERT_NE(wemble_GetQuestItemPopup(), nullptr);
    const s32 Health = g_WembleInventory.FindItem("Health");
    ASSERT_GE(Health, 0);
    struct row
    {
        const char* pName;
        guid Active;
        bool bQueued, bDead, bPopUp, bPauses;
    };
    const row Rows[] = {
        {"a cinema plays", 0xC0, false, false, false, false},
        {"a cinema waits in the queue", 0, true, false, false, false},
        {"the player is dead", 0, false, true, false, false},
        {"the quest-item pop-up is open", 0, false, false, true, false},
        {"nothing in the way", 0, false, false, false, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        g_ActiveCinema = r.Active;
        if (r.bQueued)
            g_CinemaQueue.push_back(0xC1);
        g_WembleInventory.SetItemCount(Health, r.bDead ? 0.0f : 3.0f);
        if (r.bPopUp)
            g_PauseMgr.OpenQuestItemPopUp(1, 0);
        g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
        EXPECT_EQ(g_GameState.IsPaused(), r.bPauses ? TRUE : FALSE);
        EXPECT_EQ(ladybug_sprite_list::GetCount(), r.bPauses ? 3 : 0);
        EXPECT_EQ(g_PauseMgr.GetPage(), r.bPauses ? PAUSE_PAGE_OPTIONS : (r.bPopUp ? PAUSE_PAGE_POPUP : 0));
        g_ActiveCinema = 0;
        g_CinemaQueue.clear();
        if (r.bPopUp)
            g_PauseMgr.CloseQuestItemPopUp();
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
    }
    pPlayer.reset();
    EXPECT_FALSE(PlayerExists());
    wembleobjects_Set(nullptr);
    g_WembleInventory.Reset();
}
