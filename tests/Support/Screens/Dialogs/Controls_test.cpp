// The control binding screens: paging, capture with its release latch and
// scans, the swap of a conflicting binding (all or nothing), Restore default
// and what Done writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Dialogs/dlg_Controls.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "test_support.h"
#include "tool_strings.h"

namespace
{
std::string ctltest_Text(const qwstring& s)
{
    std::string Out;
    for (s32 i = 0; i < s.GetLength(); i++)
        Out += char(s.Get()[i]);
    return Out;
}

class controls_screens : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        static const dlg_class_slot s_Slots[] = {
            {"frontend keyboard controls", dlg_frontend_keyboard_controls::GetTemplate(),
             dlg_Creator<dlg_frontend_keyboard_controls>},
            {"frontend gamepad controls", dlg_frontend_gamepad_controls::GetTemplate(),
             dlg_Creator<dlg_frontend_gamepad_controls>},
            {"options keyboard controls", dlg_options_keyboard_controls::GetTemplate(),
             dlg_Creator<dlg_options_keyboard_controls>},
            {"options gamepad controls", dlg_options_gamepad_controls::GetTemplate(),
             dlg_Creator<dlg_options_gamepad_controls>},
            {"options controls menu", dlg_OptControlsMenu::GetTemplate(), dlg_Creator<dlg_OptControlsMenu>},
        };
        dlg_RegisterClasses(m_pMgr, s_Slots, 5, "test");
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        // The same table in every test: the screens keep its string indices for the run.
        const std::string Path = m_Dir.File("ui.bin");
        std::string Error;
        ASSERT_TRUE(tool_StringsWrite(Path.c_str(),
                                      {{"IDS_CONTROLS_JUMP", u"Jump", u""},
                                       {"IDS_CONTROLS_TOGGLE_RING", u"Toggle Ring", u""},
                                       {"IDS_INPUT_KBD_SPACE", u"Space", u""},
                                       {"IDS_INPUT_KBD_C", u"C", u""},
                                       {"IDS_INPUT_KBD_W", u"W", u""},
                                       {"IDS_INPUT_KBD_UP", u"Up", u""},
                                       {"IDS_INPUT_PC_BTN_2", u"Button 2", u""},
                                       {"IDS_INPUT_PC_BTN_5", u"Button 5", u""},
                                       {"IDS_INPUT_PC_LEFT_JOYSTICK", u"Left Stick", u""},
                                       {"IDS_CONTROLS_PRESS_KEY", u"Press a key", u""},
                                       {"IDS_CONTROLS_PRESS_BUTTON", u"Press a button", u""}},
                                      Error))
            << Error;
        ASSERT_TRUE(g_StringMgr.LoadTable("ui", Path.c_str()));
        const char* pOld = getenv("XDG_CONFIG_HOME");
        m_OldConfig = pOld ? pOld : "";
        m_bHadConfig = pOld != nullptr;
        setenv("XDG_CONFIG_HOME", m_Dir.Path().c_str(), 1);
        g_ControlMap.SetDefaults();
    }
    void TearDown() override
    {
        audio_SetPlayObserver(nullptr);
        uitest_fixture::TearDown();
        g_StringMgr.UnloadTable("ui");
        if (m_bHadConfig)
            setenv("XDG_CONFIG_HOME", m_OldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        g_ControlMap.SetDefaults();
    }
    dlg_controls_base* Open(const char* pName)
    {
        return dynamic_cast<dlg_controls_base*>(dlg_OpenScreen(pName, 0x15));
    }
    // Accept on a control through the UI (Return held, then let go).
    void Choose(dlg_controls_base* p, ui_win* pControl)
    {
        ASSERT_NE(pControl, nullptr);
        p->GotoControl(pControl);
        uitest_input::Get().Press(INPUT_KBD_RETURN);
        Pass();
        m_pMgr->Update(0.03f);
        uitest_input::Get().Held.erase(INPUT_KBD_RETURN);
        Pass();
        m_pMgr->Update(0.03f);
    }
    // A press as the game's frames meet it: the input pass sees it go down,
    // and the screen's update of the next frame still reads its edge; then
    // it is let go.
    void Tap(s32 Id)
    {
        uitest_input::Get().Press(Id);
        m_pMgr->ProcessInput(1.0f);
        m_pMgr->Update(0.03f);
        uitest_input::Get().NextFrame();
        uitest_input::Get().Held.erase(Id);
        Pass();
    }
    // One frame in which the input goes down (and is let go after).
    void Hit(s32 Id)
    {
        uitest_input::Get().Press(Id);
        m_pMgr->Update(0.03f);
        uitest_input::Get().NextFrame();
        uitest_input::Get().Held.erase(Id);
    }
    ui_win* Box(dlg_controls_base* p, s32 Row, bool bSecondary = false)
    {
        return p->GetControl((bSecondary ? dlg_controls_base::CONTROLS_ID_SECONDARY_BOX
                                         : dlg_controls_base::CONTROLS_ID_PRIMARY_BOX) +
                             Row % CONTROLS_PAGE_ROWS);
    }
    std::string SettingsFile() const { return m_Dir.Path() + "/The Dumkin Demo/WembleControlSetup3.bin"; }
    bool Heard(const char* pName) const
    {
        return std::find(uitest_Sounds().begin(), uitest_Sounds().end(), pName) != uitest_Sounds().end();
    }

    dumkin_test::temp_dir m_Dir;
    std::string m_OldConfig;
    bool m_bHadConfig = false;
};
} // namespace

// Rows, pages and the paging buttons of both screens, front and pause dress.
TEST_F(controls_screens, PagesRowsAndPagingButtons)
{
    struct row
    {
        const char* pName;
        s32 Rows, Pages, LastPageRows;
        bool bSecondaries;
        const char* pTitle;
    };
    const row Rows[] = {
        {"frontend keyboard controls", 26, 6, 1, true, "IDS_OPTIONS_SCREEN"},
        {"options keyboard controls", 26, 6, 1, true, "IDS_CONTROLS_KEYBOARD"},
        {"frontend gamepad controls", 11, 3, 1, false, "IDS_OPTIONS_SCREEN"},
        {"options gamepad controls", 11, 3, 1, false, "IDS_CONTROLS_GAMEPAD"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        dlg_controls_base* p = Open(R.pName);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetRowCount(), R.Rows);
        EXPECT_EQ(p->GetPageCount(), R.Pages);
        EXPECT_STREQ(p->GetTitleId(), R.pTitle);
        ui_win* pBack = p->GetControl(dlg_controls_base::CONTROLS_ID_BACK);
        ui_win* pNext = p->GetControl(dlg_controls_base::CONTROLS_ID_NEXT);
        EXPECT_TRUE(pBack->GetFlag(WF_STATIC)) << "Back on page 0";
        EXPECT_FALSE(pNext->GetFlag(WF_STATIC));
        // Next past the last page stays on it.
        for (s32 i = 0; i < R.Pages + 1; i++)
            p->OnAccept(pNext);
        EXPECT_EQ(p->GetPage(), R.Pages - 1);
        EXPECT_TRUE(pNext->GetFlag(WF_STATIC)) << "Next on the last page";
        EXPECT_FALSE(pBack->GetFlag(WF_STATIC));
        for (s32 r = 0; r < CONTROLS_PAGE_ROWS; r++)
        {
            const bool bShown = r < R.LastPageRows;
            EXPECT_EQ(Box(p, r)->GetFlag(WF_VISIBLE) != 0, bShown) << "row " << r;
            EXPECT_EQ(Box(p, r, true)->GetFlag(WF_VISIBLE) != 0, bShown && R.bSecondaries) << "row " << r;
            if (!bShown)
            {
                EXPECT_TRUE(Box(p, r)->GetFlag(WF_STATIC));
                EXPECT_TRUE(Box(p, r)->GetLabel()->IsEmpty());
            }
        }
        // The controller screen hides its two binding headings.
        EXPECT_EQ(p->GetControl(dlg_controls_base::CONTROLS_ID_SECONDARY)->GetFlag(WF_VISIBLE) != 0, R.bSecondaries);
        // The front end shows its backdrop frame.
        EXPECT_EQ(p->GetControl(dlg_controls_base::CONTROLS_ID_BACKDROP)->GetFlag(WF_VISIBLE) != 0,
                  std::string(R.pName).rfind("frontend", 0) == 0);
        dlg_CloseTop();
    }
}

// Paging by Return on Next: on the last page, where Next cannot be chosen,
// the focus moves to Back, so something is always lit; an accept with no
// control chosen is not heard; the focus moving is heard; the back input is
// refused with "OptionCancel" and the screen says how to leave, except while
// a box waits for the key to bind. The note is the screen's own: a screen
// opened over it ends it, and it does not come back when that one closes.
TEST_F(controls_screens, FocusSoundsAndTheBackInput)
{
    dlg_controls_base* p = Open("frontend keyboard controls");
    ASSERT_NE(p, nullptr);
    ui_win* pBack = p->GetControl(dlg_controls_base::CONTROLS_ID_BACK);
    ui_win* pNext = p->GetControl(dlg_controls_base::CONTROLS_ID_NEXT);
    uitest_Sounds().clear();
    p->GotoControl(pNext);
    m_pMgr->Update(0.03f);
    EXPECT_TRUE(Heard("CursorMove"));
    while (p->GetPage() < p->GetPageCount() - 1)
        Choose(p, pNext);
    EXPECT_EQ(m_pUser->pFocus, pBack);
    EXPECT_TRUE(pBack->GetFlag(WF_HIGHLIGHT));
    uitest_Sounds().clear();
    p->OnAccept(p);
    p->OnAccept(pNext);
    EXPECT_FALSE(Heard("OptionSelect"));

    EXPECT_FALSE(p->IsBackHintShown());
    p->OnBack(p);
    EXPECT_TRUE(Heard("OptionCancel"));
    EXPECT_TRUE(p->IsBackHintShown());
    ASSERT_NE(dlg_OpenScreen("options controls menu", 0x15), nullptr);
    EXPECT_FALSE(p->IsBackHintShown());
    p->Render(0, 0); // drawn under the screen over it
    dlg_CloseTop();
    ASSERT_EQ(m_pMgr->GetTopDialog(m_pUser), p);
    EXPECT_FALSE(p->IsBackHintShown());
    dlg_CloseTop();

    p = Open("frontend keyboard controls");
    ASSERT_NE(p, nullptr);
    Choose(p, Box(p, 0));
    ASSERT_EQ(p->GetCaptureTarget(), Box(p, 0));
    uitest_Sounds().clear();
    p->OnBack(p);
    EXPECT_FALSE(Heard("OptionCancel"));
    EXPECT_FALSE(p->IsBackHintShown());
}

// Keyboard captures: Jump (page 1) takes C from Toggle Ring (page 2), which
// gets Space; its own secondary calls no swap; a key the "ui" table lacks
// shows "??"; the mouse axes and any key pressed while the accept input is
// still held are never taken.
TEST_F(controls_screens, KeyboardCaptures)
{
    dlg_controls_base* p = Open("frontend keyboard controls");
    ASSERT_NE(p, nullptr);
    p->OnAccept(p->GetControl(dlg_controls_base::CONTROLS_ID_NEXT));
    ASSERT_EQ(p->GetPage(), 1);
    // The turn rows' mouse-movement boxes cannot be chosen.
    EXPECT_TRUE(Box(p, 5, true)->GetFlag(WF_STATIC));

    // Held accept: the latch waits for its release.
    p->GotoControl(Box(p, 6));
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    ASSERT_EQ(p->GetCaptureTarget(), Box(p, 6));
    EXPECT_TRUE(Box(p, 6)->GetFlag(WF_SELECTED));
    EXPECT_FALSE(p->IsLatchSet());
    uitest_input::Get().Press(INPUT_KBD_C);
    m_pMgr->Update(0.03f);
    EXPECT_EQ(p->GetRow(6).Primary, INPUT_KBD_SPACE) << "captured while Return is held";
    uitest_input::Get().Reset();
    Pass();
    m_pMgr->Update(0.03f);
    EXPECT_TRUE(p->IsLatchSet());

    // Mouse axes are not scanned: the box still waits.
    Hit(INPUT_MOUSE_X_REL);
    EXPECT_EQ(p->GetCaptureTarget(), Box(p, 6));
    EXPECT_FALSE(p->IsDirty());

    Hit(INPUT_KBD_C);
    EXPECT_EQ(p->GetRow(6).Primary, INPUT_KBD_C);
    EXPECT_EQ(ctltest_Text(*Box(p, 6)->GetLabel()), "C");
    EXPECT_FALSE(Box(p, 6)->GetFlag(WF_SELECTED));
    EXPECT_EQ(p->GetRow(10).Primary, INPUT_KBD_SPACE);
    EXPECT_TRUE(p->IsDirty());
    p->OnAccept(p->GetControl(dlg_controls_base::CONTROLS_ID_NEXT));
    EXPECT_EQ(ctltest_Text(*Box(p, 10)->GetLabel()), "Space");
    EXPECT_EQ(p->GetCaptureTarget(), nullptr) << "showing a page drops the target";

    // Strafe left's secondary (page 0) gets a key missing from the table.
    p->OnAccept(p->GetControl(dlg_controls_base::CONTROLS_ID_BACK));
    p->OnAccept(p->GetControl(dlg_controls_base::CONTROLS_ID_BACK));
    Choose(p, Box(p, 2, true));
    Hit(INPUT_KBD_X);
    EXPECT_EQ(p->GetRow(2).Secondary, INPUT_KBD_X);
    EXPECT_EQ(ctltest_Text(*Box(p, 2, true)->GetLabel()), "??");

    // Move forward's primary set to its own secondary W: both W, no swap
    // (a swap would have given the secondary Up).
    Choose(p, Box(p, 0));
    Hit(INPUT_KBD_W);
    EXPECT_EQ(p->GetRow(0).Primary, INPUT_KBD_W);
    EXPECT_EQ(p->GetRow(0).Secondary, INPUT_KBD_W);
    EXPECT_EQ(ctltest_Text(*Box(p, 0)->GetLabel()), "W");
}

// A box waiting for its input says so, and the first input ends the wait
// whatever it does (binds, is the box's own, is refused by a fixed row): the
// box shows its binding again, and the next arrow moves the focus down to
// the next row's box and binds nothing.
TEST_F(controls_screens, TheFirstInputEndsTheCaptureAndTheNextArrowMovesOn)
{
    struct row
    {
        const char* pName;
        const char* pScreen;
        s32 Page, Row;      // the box: its page and its row (primary column)
        s32 Input;          // what is pressed while it waits
        s32 Bound;          // the row's binding after it
        const char* pShown; // its box's text after it
        s32 Arrow;          // the arrow pressed next
        const char* pPrompt;
    };
    const row Rows[] = {
        {"keyboard, its own key", "frontend keyboard controls", 1, 6, INPUT_KBD_SPACE, INPUT_KBD_SPACE, "Space",
         INPUT_KBD_DOWN, "Press a key"},
        {"keyboard, a new key", "frontend keyboard controls", 1, 6, INPUT_KBD_C, INPUT_KBD_C, "C", INPUT_KBD_DOWN,
         "Press a key"},
        {"controller, a fixed row's stick", "frontend gamepad controls", 0, 1, INPUT_PC_STICK_X, INPUT_PC_BTN_2,
         "Button 2", INPUT_PC_POV_DOWN, "Press a button"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        g_ControlMap.SetDefaults();
        dlg_controls_base* p = Open(R.pScreen);
        ASSERT_NE(p, nullptr);
        for (s32 i = 0; i < R.Page; i++)
            p->OnAccept(p->GetControl(dlg_controls_base::CONTROLS_ID_NEXT));
        s32 ArrowBound = 0;
        for (s32 i = 0; i < p->GetRowCount(); i++)
            ArrowBound += (p->GetRow(i).Primary == R.Arrow) + (p->GetRow(i).Secondary == R.Arrow);
        ui_win* pBox = Box(p, R.Row);
        Choose(p, pBox);
        ASSERT_EQ(p->GetCaptureTarget(), pBox);
        EXPECT_EQ(ctltest_Text(*pBox->GetLabel()), R.pPrompt);
        Tap(R.Input);
        EXPECT_EQ(p->GetRow(R.Row).Primary, R.Bound);
        EXPECT_EQ(p->GetCaptureTarget(), nullptr);
        EXPECT_FALSE(pBox->GetFlag(WF_SELECTED));
        EXPECT_EQ(ctltest_Text(*pBox->GetLabel()), R.pShown);
        Tap(R.Arrow);
        EXPECT_EQ(m_pUser->pFocus, Box(p, R.Row + 1)) << "the arrow moves on";
        EXPECT_EQ(p->GetRow(R.Row).Primary, R.Bound) << "the arrow is not bound";
        s32 ArrowBoundAfter = 0;
        for (s32 i = 0; i < p->GetRowCount(); i++)
            ArrowBoundAfter += (p->GetRow(i).Primary == R.Arrow) + (p->GetRow(i).Secondary == R.Arrow);
        EXPECT_EQ(ArrowBoundAfter, ArrowBound);
        dlg_CloseTop();
    }
}

// The row table's swap is all or nothing: one fixed binding among the
// conflicting ones refuses the whole change.
TEST_F(controls_screens, ConflictWithAFixedBindingChangesNothing)
{
    controls_row Rows[3];
    Rows[0].Primary = 10;
    Rows[1].Primary = 20; // rebindable: would be swapped first
    Rows[2].Secondary = 20;
    Rows[2].bSecondaryRebindable = FALSE;
    s32 Swapped = 0;
    EXPECT_FALSE(controls_ResolveConflict(Rows, 3, &Swapped, 20, 10, qwstring("ten"), CONTROLS_COLUMN_BOTH));
    EXPECT_EQ(Swapped, 0);
    EXPECT_EQ(Rows[1].Primary, 20);
    EXPECT_TRUE(Rows[1].PrimaryName.IsEmpty());
    EXPECT_EQ(controls_Capture(Rows, 3, 0, FALSE, 20, qwstring("twenty")), CONTROLS_CAPTURE_REFUSED);
    EXPECT_EQ(Rows[0].Primary, 10);
    // Only the primary column searched: the fixed secondary is left out.
    EXPECT_TRUE(controls_ResolveConflict(Rows, 3, &Swapped, 20, 10, qwstring("ten"), CONTROLS_COLUMN_PRIMARY));
    EXPECT_EQ(Swapped, 1);
    EXPECT_EQ(Rows[1].Primary, 10);
    EXPECT_EQ(Rows[2].Secondary, 20);
    // A fixed box takes nothing, and a fixed other column does not follow a
    // swap into its row.
    EXPECT_EQ(controls_Capture(Rows, 3, 2, TRUE, 30, qwstring()), CONTROLS_CAPTURE_REFUSED);
    Rows[2].Primary = 20;
    Rows[1].Primary = 30;
    EXPECT_EQ(controls_Capture(Rows, 3, 2, FALSE, 30, qwstring()), CONTROLS_CAPTURE_BOUND);
    EXPECT_EQ(Rows[1].Primary, 20);
    EXPECT_EQ(Rows[2].Secondary, 20);
}

// Controller: Jump cannot take Move's stick (a fixed row); a free button
// swaps; the accept button's release arms the capture.
TEST_F(controls_screens, GamepadCaptures)
{
    dlg_controls_base* p = Open("options gamepad controls");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Box(p, 0)->GetFlag(WF_STATIC)) << "Move cannot be chosen";
    ASSERT_EQ(p->GetRow(1).Primary, INPUT_PC_BTN_2);
    controls_row Before[CONTROLS_GAMEPAD_ROWS];
    for (s32 i = 0; i < CONTROLS_GAMEPAD_ROWS; i++)
        Before[i] = p->GetRow(i);
    p->GotoControl(Box(p, 1));
    uitest_input::Get().Press(INPUT_PC_BTN_2);
    Pass();
    ASSERT_EQ(p->GetCaptureTarget(), Box(p, 1));
    EXPECT_FALSE(p->IsLatchSet());
    uitest_input::Get().Reset();
    Pass();
    m_pMgr->Update(0.03f);
    Hit(INPUT_PC_STICK_X);
    for (s32 i = 0; i < CONTROLS_GAMEPAD_ROWS; i++)
    {
        EXPECT_EQ(p->GetRow(i).Primary, Before[i].Primary) << "row " << i;
        EXPECT_EQ(ctltest_Text(p->GetRow(i).PrimaryName), ctltest_Text(Before[i].PrimaryName)) << "row " << i;
    }
    EXPECT_FALSE(p->IsDirty());
    EXPECT_EQ(ctltest_Text(*Box(p, 1)->GetLabel()), "Button 2");
    // Button 5 is Target's (row 5, page 1): it gets Jump's button 2.
    Choose(p, Box(p, 1));
    Hit(INPUT_PC_BTN_5);
    EXPECT_EQ(p->GetRow(1).Primary, INPUT_PC_BTN_5);
    EXPECT_EQ(p->GetRow(5).Primary == INPUT_PC_BTN_2, Before[5].Primary == INPUT_PC_BTN_5);
    EXPECT_TRUE(p->IsDirty());
}

// Done without a change writes nothing; Restore default then Done writes the
// whole default map (4 + 4 * 83 bytes); the pause dress returns to "options
// controls menu"; the back input does nothing.
TEST_F(controls_screens, DoneWritesOnlyWhenChanged)
{
    dlg_controls_base* p = Open("options keyboard controls");
    ASSERT_NE(p, nullptr);
    p->OnBack(p);
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), p);
    Choose(p, p->GetControl(dlg_controls_base::CONTROLS_ID_DONE));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    EXPECT_NE(dynamic_cast<dlg_OptControlsMenu*>(m_pMgr->GetTopDialog(m_pUser)), nullptr);
    EXPECT_TRUE(Heard("OptionSelect"));
    dlg_CloseTop();

    g_ControlMap.SetInput(1, INPUT_KBD_C);
    p = Open("frontend keyboard controls");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRow(6).Primary, INPUT_KBD_C);
    p->OnAccept(p->GetControl(dlg_controls_base::CONTROLS_ID_DEFAULT));
    EXPECT_EQ(g_ControlMap.GetInput(1), INPUT_KBD_SPACE) << "the map itself is reset at once";
    EXPECT_TRUE(p->IsDirty());
    Choose(p, p->GetControl(dlg_controls_base::CONTROLS_ID_DONE));
    EXPECT_EQ(m_pMgr->GetTopDialog(m_pUser), nullptr);
    const std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(SettingsFile());
    ASSERT_EQ(Bytes.size(), 336u);
    EXPECT_EQ(Bytes[0], 83);
    control_map Defaults;
    Defaults.SetDefaults();
    u8 Expected[CONTROL_MAP_IMAGE_SIZE];
    Defaults.BuildImage(Expected);
    EXPECT_TRUE(std::equal(Bytes.begin(), Bytes.end(), Expected)) << "the defaults of both devices";
}

// The arrow keys alone page the keyboard screen through the grid as laid
// out: from Done, Up reaches Restore default, then Back where it can be
// chosen and Right from it Next; on page 0, where Back cannot be chosen, Up
// passes it to the last row's primary box, and Right onto a secondary box
// and Down reach Next. Return on Next turns the page. On the last page, where Next
// cannot be chosen, Back is still reached.
TEST_F(controls_screens, ArrowKeysReachNextAndBack)
{
    dlg_controls_base* p = Open("frontend keyboard controls");
    ASSERT_NE(p, nullptr);
    ui_win* pBack = p->GetControl(dlg_controls_base::CONTROLS_ID_BACK);
    ui_win* pNext = p->GetControl(dlg_controls_base::CONTROLS_ID_NEXT);
    ui_win* pDone = p->GetControl(dlg_controls_base::CONTROLS_ID_DONE);
    auto Nav = [&](s32 Key) {
        uitest_input::Get().Press(Key);
        Pass();
        uitest_input::Get().Held.erase(Key);
        Pass();
    };
    for (s32 Page = 0; Page < p->GetPageCount(); Page++)
    {
        SCOPED_TRACE(Page);
        ASSERT_EQ(p->GetPage(), Page);
        p->GotoControl(pDone);
        Nav(INPUT_KBD_UP);
        EXPECT_EQ(m_pUser->pFocus, p->GetControl(dlg_controls_base::CONTROLS_ID_DEFAULT));
        Nav(INPUT_KBD_UP);
        const bool bLast = Page == p->GetPageCount() - 1;
        if (Page == 0)
        {
            // Up passes Back to the last row's primary box; the way on is
            // Right onto a secondary box (the first row up whose secondary
            // can be chosen), then Down past the rows below to Next.
            EXPECT_EQ(m_pUser->pFocus, Box(p, 4)) << "Back cannot be chosen on page 0";
            ui_win* pPrimary = m_pUser->pFocus;
            for (s32 Tries = 0; Tries < 5 && m_pUser->pFocus == pPrimary; Tries++)
            {
                Nav(INPUT_KBD_RIGHT);
                if (m_pUser->pFocus == pPrimary)
                {
                    Nav(INPUT_KBD_UP);
                    pPrimary = m_pUser->pFocus;
                }
            }
            for (s32 Tries = 0; Tries < 5 && m_pUser->pFocus != pNext; Tries++)
                Nav(INPUT_KBD_DOWN);
        }
        else
        {
            EXPECT_EQ(m_pUser->pFocus, pBack);
            if (bLast)
                break;
            Nav(INPUT_KBD_RIGHT);
        }
        ASSERT_EQ(m_pUser->pFocus, pNext);
        Nav(INPUT_KBD_RETURN);
        EXPECT_EQ(p->GetPage(), Page + 1);
    }
    EXPECT_EQ(p->GetPage(), p->GetPageCount() - 1) << "every page was reached";
}
