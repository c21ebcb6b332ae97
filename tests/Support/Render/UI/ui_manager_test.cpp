// The UI manager's start-up, skin elements, windows' hit tests and dialogs
// helpers, without a device.
#include "ui_test_support.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_bitmap.h"

namespace
{
// The pixel callback for uiart_MakeSkin: opaque, with a shade that depends on the state alone, so
// state 0 gives 0xFF000000 and state 1 gives 0xFF000028. The cell tests read rectangles rather
// than pixels, so position can be ignored.
u32 uimgrtest_Solid(s32 State, s32, s32, s32, s32)
{
    return 0xFF000000u | u32(State * 40);
}
} // namespace

// Runs on a scratch copy of the ui folder, so the icon can be deleted without touching the real
// data. It builds its own manager instead of taking the fixture's, because Init itself is what has
// to fail.
TEST(ui_manager_start, MissingButtonIconIsFatal)
{
    dumkin_test::temp_dir Dir;
    std::filesystem::copy(uitest_Root() + "ui", Dir.File("ui"));
    // Both spellings are removed so the icon is gone on case-sensitive file systems too. Removing
    // a file that does not exist only returns false, so the spelling that is absent does no harm.
    std::filesystem::remove(Dir.File("ui/buttons_star.qbmp"));
    std::filesystem::remove(Dir.File("ui/Buttons_Star.qbmp"));
    // The root has to point at the copy before Init runs, otherwise the icon would be looked up
    // elsewhere.
    g_RscMgr.SetRootPath((Dir.Path() + "/").c_str(), 1);
    ui_manager Mgr;
    try
    {
        Mgr.Init();
        ADD_FAILURE() << "Init went on without Buttons_Star.qbmp";
    }
    catch (const ui_fatal_error& e)
    {
        EXPECT_STREQ(e.what(), "Error loading Ui String Buttons[Buttons_Star.qbmp]");
    }
}

// Adds nothing to the shared fixture; it only gives these tests their own suite name. The manager
// and the user come from the base.
class ui_manager_test : public uitest_fixture
{
};

TEST_F(ui_manager_test, InitLoadsTheSkinsWithTheirCells)
{
    struct row
    {
        const char* pName;
        s32 Cells;
    };
    const row Rows[] = {
        {"frame", 9},        {"frame1", 9},       {"frame2", 9},       {"button", 15},
        {"highlight", 9},    {"slider_bar", 3},   {"slider_thumb", 5}, {"button_check", 15},
        {"sb_arrowdown", 5}, {"sb_arrowup", 5},   {"sb_container", 45}, {"sb_thumb", 15},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const ui_element* pE = m_pMgr->GetElement(m_pMgr->FindElement(r.pName));
        ASSERT_NE(pE, nullptr);
        EXPECT_EQ(s32(pE->Cells.size()), r.Cells);
    }
    // The plain frame: corners 8 x 8 between the marker lines.
    const ui_element* pFrame = m_pMgr->GetElement(m_pMgr->FindElement("frame"));
    // Cell 0 starts at (1, 1) because the first pixel row and column hold marker lines.
    const irect& C0 = pFrame->Cells[0];
    EXPECT_EQ(C0.l, 1);
    EXPECT_EQ(C0.t, 1);
    EXPECT_EQ(C0.r - C0.l, UIART_FRAME_CORNER_SIZE);
    EXPECT_EQ(C0.b - C0.t, UIART_FRAME_CORNER_SIZE);
    EXPECT_EQ(m_pUser->Highlight, m_pMgr->FindElement("highlight"));
    // A frame's three rows stretch to any height; the check box's one row
    // (five states of three cells) keeps its own.
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(m_pMgr->FindElement("frame"), 0, 300), 300);
    const ui_element* pCheck = m_pMgr->GetElement(m_pMgr->FindElement("button_check"));
    ASSERT_NE(pCheck, nullptr);
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(m_pMgr->FindElement("button_check"), 0, 300),
              pCheck->Cells[0].b - pCheck->Cells[0].t);
    // Adding a name that is already taken returns the existing element's index, even with another
    // bitmap and other counts.
    EXPECT_EQ(m_pMgr->AddElement("frame", "other.qbmp", 1, 1, 1), m_pMgr->FindElement("frame"));
}

TEST_F(ui_manager_test, SkinCellsFromTheMarkerGrid)
{
    dumkin_test::temp_dir Dir;
    qbitmap B;
    // Columns 3 and 5 wide and rows 2 and 4 high, repeated for two states, with a one-pixel marker
    // line before and after each.
    uiart_MakeSkin(B, {3, 5}, {2, 4}, 2, uimgrtest_Solid);
    ASSERT_TRUE(B.Save(Dir.File("skin.qbmp").c_str()));
    const s32 i = m_pMgr->AddElement("test", Dir.File("skin.qbmp").c_str(), 2, 2, 2);
    const ui_element* pE = m_pMgr->GetElement(i);
    ASSERT_NE(pE, nullptr);
    ASSERT_EQ(pE->Cells.size(), 8u);
    // Columns at x 1..4 and 5..10, rows at y 1..3, 4..8, then state 1's 9..11, 12..16.
    const irect Want[8] = {{1, 1, 4, 3}, {5, 1, 10, 3}, {1, 4, 4, 8},   {5, 4, 10, 8},
                           {1, 9, 4, 11}, {5, 9, 10, 11}, {1, 12, 4, 16}, {5, 12, 10, 16}};
    for (s32 k = 0; k < 8; ++k)
    {
        EXPECT_EQ(pE->Cells[size_t(k)].l, Want[k].l) << "cell " << k;
        EXPECT_EQ(pE->Cells[size_t(k)].t, Want[k].t) << "cell " << k;
        EXPECT_EQ(pE->Cells[size_t(k)].r, Want[k].r) << "cell " << k;
        EXPECT_EQ(pE->Cells[size_t(k)].b, Want[k].b) << "cell " << k;
    }
    // Two rows keep their heights (2 + 4) in a taller rectangle, and no more
    // than a shorter one; each state measures its own rows.
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(i, 0, 30), 6);
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(i, 1, 30), 6);
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(i, 0, 5), 5);
    // State 2 does not exist in this two-state skin, and -1 below is no element; both give back
    // the height asked for.
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(i, 2, 30), 30);
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(-1, 0, 30), 30);
    // Asking for more rows than the grid has lines: refused, drawn as nothing.
    debug_capture Capture;
    // Three rows in each of two states need six rows of cells, and the skin has four.
    const ui_element* pBad = m_pMgr->GetElement(m_pMgr->AddElement("bad", Dir.File("skin.qbmp").c_str(), 3, 2, 2));
    ASSERT_NE(pBad, nullptr);
    EXPECT_TRUE(pBad->Cells.empty());
    EXPECT_FALSE(pBad->bTexture);
    EXPECT_TRUE(Capture.Contains("row lines"));
    // A missing bitmap: logged, kept, drawn as nothing.
    const ui_element* pMissing = m_pMgr->GetElement(m_pMgr->AddElement("gone", Dir.File("gone.qbmp").c_str(), 1, 3, 3));
    ASSERT_NE(pMissing, nullptr);
    EXPECT_FALSE(pMissing->bTexture);
    EXPECT_EQ(m_pMgr->GetElementDrawnHeight(m_pMgr->FindElement("gone"), 0, 30), 30);
    // Nothing to compare here: the call only has to return when the element has no texture.
    m_pMgr->RenderElement(m_pMgr->FindElement("gone"), {0, 0, 10, 10}, 0, qcolor(255, 255, 255, 255));
}

TEST_F(ui_manager_test, HitTest)
{
    // Child rectangles are relative to the parent, and HitTest takes points in the root's own
    // coordinates: the root spans 0 to 99 each way, although it sits at (10, 10) on the screen.
    ui_win* pRoot = m_pMgr->CreateWin(m_pUser, "frame", {10, 10, 110, 110}, nullptr, WF_VISIBLE);
    ui_win* pA = m_pMgr->CreateWin(m_pUser, "button", {0, 0, 50, 50}, pRoot, WF_VISIBLE);
    ui_win* pB = m_pMgr->CreateWin(m_pUser, "button", {20, 20, 80, 80}, pRoot, WF_VISIBLE);
    ui_win* pHidden = m_pMgr->CreateWin(m_pUser, "button", {60, 0, 100, 10}, pRoot, 0);
    ui_win* pOff = m_pMgr->CreateWin(m_pUser, "button", {60, 90, 100, 100}, pRoot, WF_VISIBLE | WF_DISABLED);
    struct row
    {
        const char* pName;
        s32 x, y;
        ui_win* pWant;
    };
    // Hidden and disabled children let the hit fall through to the root. The point (50, 10) misses
    // the first child because its right edge is exclusive, and the second because that starts at y
    // 20.
    const row Rows[] = {
        {"overlap: the first created", 30, 30, pA},
        {"second child", 60, 60, pB},
        {"x1 is outside the child", 50, 10, pRoot},
        {"hidden child", 70, 5, pRoot},
        {"disabled child", 70, 95, pRoot},
        {"outside the root", 100, 50, nullptr},
        {"negative", -1, 5, nullptr},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        EXPECT_EQ(pRoot->HitTest(r.x, r.y), r.pWant);
    }
    (void)pHidden;
    (void)pOff;
    s32 x = 5, y = 6;
    // Adds the origins of the whole parent chain: 5 + 20 + 10 = 35 and 6 + 20 + 10 = 36.
    pB->LocalToScreen(x, y);
    EXPECT_EQ(x, 35);
    EXPECT_EQ(y, 36);
    pB->ScreenToLocal(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_TRUE(pB->IsChildOf(pRoot));
    EXPECT_FALSE(pRoot->IsChildOf(pB));
    // An accept on a button with no handler reaches the root with the button as target.
    delete pRoot;
}

// The highlight frame is 10 pixels wider on each side and 11 taller than its
// control; one at the screen's edge (640 x 480) moves in to stay in sight.
TEST_F(ui_manager_test, HighlightStaysOnTheScreen)
{
    struct row
    {
        const char* pName;
        irect Control;
        irect Want;
    };
    // The frame is shifted, not cut, so its size survives. For the bottom edge, 463 - 11 to 477 +
    // 11 gives 452 to 488, which is 8 too low and becomes 444 to 480. In the top left corner both
    // axes start at -8 and move by 8.
    const row Rows[] = {
        {"middle", {100, 100, 200, 130}, {90, 89, 210, 141}},
        {"bottom edge", {255, 463, 403, 477}, {245, 444, 413, 480}},
        {"top left corner", {2, 3, 40, 20}, {0, 0, 58, 39}},
        {"right edge", {620, 200, 640, 220}, {600, 189, 640, 231}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const ui_highlight H = m_pMgr->AddHighlight(m_pUser, r.Control, FALSE);
        EXPECT_EQ(H.x0, r.Want.l);
        EXPECT_EQ(H.y0, r.Want.t);
        EXPECT_EQ(H.x1, r.Want.r);
        EXPECT_EQ(H.y1, r.Want.b);
    }
}

TEST_F(ui_manager_test, AddButtonAndEndDialogRestoresThePointer)
{
    // A grid of 3 columns by 2 rows with no controls of its own. Being static, it stays valid
    // after the test body for whoever keeps the registered address.
    static const ui_dialog_template s_Empty = {nullptr, 3, 2, 0, nullptr};
    m_pMgr->RegisterDialogClass("empty", &s_Empty, uitest_dialog::Creator);
    // Set before OpenDialog, because these are the values expected back once the dialog ends.
    m_pUser->MouseX = 17;
    m_pUser->MouseY = 23;
    ui_dialog* p = m_pMgr->OpenDialog(m_pUser, "empty", 0, 0, 640, 480, nullptr, WF_VISIBLE, 0);
    ASSERT_NE(p, nullptr);
    ui_win* pButton = nullptr;
    // The grid arguments 1, 0, 3, 1 are a cell rectangle with exclusive right and bottom: the
    // button fills columns 1 and 2 of row 0, and GetCell takes the column first.
    ASSERT_TRUE(p->AddButton(m_pMgr, m_pUser, &pButton, {100, 100, 200, 130}, 1, 0, 3, 1, 42, "IDS_YES", WF_VISIBLE));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->GetId(), 42);
    EXPECT_EQ(p->GetCell(0, 0), nullptr);
    EXPECT_EQ(p->GetCell(1, 0), pButton);
    EXPECT_EQ(p->GetCell(2, 0), pButton);
    EXPECT_EQ(p->GetCell(1, 1), nullptr);
    EXPECT_EQ(p->GotoControl(pButton), 1);
    EXPECT_EQ(m_pUser->pFocus, pButton);
    // The dialog is not a control in its own grid, so the move is refused with 0.
    EXPECT_EQ(p->GotoControl(p), 0);
    EXPECT_NE(m_pMgr->EndDialog(m_pUser, TRUE), 0);
    EXPECT_EQ(m_pUser->MouseX, 17);
    EXPECT_EQ(m_pUser->MouseY, 23);
    // The focus was on the dialog's button, so it must not outlast the dialog.
    EXPECT_EQ(m_pUser->pFocus, nullptr);
}
