// The input pass by event injection: fake devices, a logging dialog, and the
// events that reach it; the controls' answers to those events.
#include "ui_test_support.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"

namespace
{
enum
{
    ID_OK = 10,
    ID_CANCEL = 11,
    ID_SLIDER = 12,
    ID_LIST = 13,
    ID_TEXT = 14,
    ID_CHECK = 15,
    ID_MISSING = 16,
    ID_STATIC = 17,
};

const ui_control_template s_Controls[] = {
    {ID_OK, nullptr, "button", 40, 40, 100, 30, 0, 0, 1, 1, WF_VISIBLE},
    {ID_CANCEL, nullptr, "button", 200, 40, 100, 30, 1, 0, 1, 1, WF_VISIBLE},
    {ID_SLIDER, nullptr, "slider", 40, 120, 200, 20, 0, 1, 2, 1, WF_VISIBLE},
    {ID_LIST, nullptr, "listbox", 300, 120, 200, 120, 2, 1, 1, 1, WF_VISIBLE},
    {ID_TEXT, nullptr, "textbox", 40, 300, 200, 100, 0, 2, 1, 1, WF_VISIBLE},
    {ID_CHECK, nullptr, "check", 300, 300, 150, 24, 1, 2, 1, 1, WF_VISIBLE},
    {ID_MISSING, nullptr, "nosuchclass", 500, 300, 50, 24, 2, 2, 1, 1, WF_VISIBLE},
    {ID_STATIC, nullptr, "text", 500, 40, 100, 30, 2, 0, 1, 1, WF_VISIBLE | WF_STATIC},
};
const ui_dialog_template s_Template = {nullptr, 3, 3, 8, s_Controls};

// A small modal dialog over the right half of the screen.
const ui_control_template s_ModalControls[] = {
    {1, nullptr, "button", 400, 200, 100, 30, 0, 0, 1, 1, WF_VISIBLE},
};
const ui_dialog_template s_ModalTemplate = {nullptr, 1, 1, 1, s_ModalControls};
// A dialog whose one button lies where the dialog under it has no control.
const ui_control_template s_LowControls[] = {
    {1, nullptr, "button", 400, 420, 100, 30, 0, 0, 1, 1, WF_VISIBLE},
};
const ui_dialog_template s_LowTemplate = {nullptr, 1, 1, 1, s_LowControls};
} // namespace

class ui_input : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        ASSERT_EQ(m_pMgr->RegisterDialogClass("test", &s_Template, uitest_dialog::Creator), 1);
        ASSERT_EQ(m_pMgr->RegisterDialogClass("modal", &s_ModalTemplate, uitest_dialog::Creator), 1);
        m_pDlg = static_cast<uitest_dialog*>(m_pMgr->OpenDialog(m_pUser, "test", 0, 0, 640, 480, nullptr, WF_VISIBLE, 0));
        ASSERT_NE(m_pDlg, nullptr);
    }
    template <class T>
    T* Child(s32 Id)
    {
        return dynamic_cast<T*>(m_pDlg->FindChild(Id));
    }
    uitest_dialog* m_pDlg = nullptr;
};

TEST_F(ui_input, OpeningFocusesTheFirstControl)
{
    EXPECT_EQ(m_pUser->pFocus, m_pDlg->FindChild(ID_OK));
    EXPECT_TRUE(m_pDlg->FindChild(ID_OK)->GetFlag(WF_HIGHLIGHT));
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
}

TEST_F(ui_input, KeyAndStickInOnePassAreOneNavigateWithTwoPresses)
{
    uitest_input::Get().Press(INPUT_KBD_UP);
    uitest_input::Get().StickY = 1.0f;
    Pass();
    ASSERT_EQ(m_pDlg->Count("navigate"), 1);
    const uitest_event& e = m_pDlg->Log[0];
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, 2);
    EXPECT_EQ(e.c, 0);
    EXPECT_EQ(e.pTarget, m_pDlg->FindChild(ID_OK));
}

// A held stick: the pass after the press on which the first repeat comes.
TEST_F(ui_input, StickRepeatsByDeflection)
{
    struct row
    {
        const char* pName;
        f32 Value;
        s32 FirstRepeat; // passes after the press; 0: never pressed
    };
    const row Rows[] = {
        {"at the threshold", 0.2f, 41},
        {"full deflection", 1.0f, 11},
        {"below the threshold", 0.19f, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        m_pDlg->Log.clear();
        uitest_input::Get().StickY = 0.0f;
        Pass();
        uitest_input::Get().StickY = -r.Value; // down
        Pass();
        if (r.FirstRepeat == 0)
        {
            for (s32 i = 0; i < 60; ++i)
                Pass();
            EXPECT_EQ(m_pDlg->Count("navigate"), 0);
            continue;
        }
        ASSERT_EQ(m_pDlg->Count("navigate"), 1);
        EXPECT_EQ(m_pDlg->Log[0].a, 1);
        EXPECT_EQ(m_pDlg->Log[0].b, 1);
        s32 After = 0;
        while (m_pDlg->Count("navigate") == 1 && After < 100)
        {
            Pass();
            ++After;
        }
        EXPECT_EQ(After, r.FirstRepeat);
        EXPECT_EQ(m_pDlg->Log.back().b, 0);
        EXPECT_EQ(m_pDlg->Log.back().c, 1);
    }
}

TEST_F(ui_input, HeldKeyGivesOneEvent)
{
    uitest_input::Get().Press(INPUT_KBD_DOWN);
    for (s32 i = 0; i < 80; ++i)
        Pass();
    EXPECT_EQ(m_pDlg->Count("navigate"), 1);
}

TEST_F(ui_input, ModalDialogCapturesThePointer)
{
    ui_win* pOk = m_pDlg->FindChild(ID_OK);
    uitest_dialog* pModal = static_cast<uitest_dialog*>(
        m_pMgr->OpenDialog(m_pUser, "modal", 320, 100, 640, 400, nullptr, WF_VISIBLE | WF_INPUTMODAL, 0));
    ASSERT_NE(pModal, nullptr);
    s32 x = 10, y = 10;
    pOk->LocalToScreen(x, y);
    EXPECT_EQ(m_pMgr->FindWinAt(m_pUser, x, y), pModal);
    // Without the modal flag the lower dialog's button is found.
    pModal->SetFlag(WF_INPUTMODAL, FALSE);
    EXPECT_EQ(m_pMgr->FindWinAt(m_pUser, x, y), pOk);
    // A not-selectable window yields its dialog.
    ui_win* pStatic = m_pDlg->FindChild(ID_STATIC);
    x = 5;
    y = 5;
    pStatic->LocalToScreen(x, y);
    EXPECT_EQ(m_pMgr->FindWinAt(m_pUser, x, y), m_pDlg);
}

// The pointer resting on no control (outside every dialog, on a dialog's
// bare background) leaves the focus where the keys put it, so keys still act
// on the top dialog; a click there presses nothing. With no control to keep,
// the top dialog itself takes the keys; a control under the pointer takes
// the focus as before. A click acts where the mouse is.
TEST_F(ui_input, KeysActWhereverThePointerRests)
{
    m_pMgr->EndDialog(m_pUser, FALSE);
    auto* p = static_cast<uitest_dialog*>(
        m_pMgr->OpenDialog(m_pUser, "modal", 100, 50, 620, 300, nullptr, WF_VISIBLE, 0));
    ASSERT_NE(p, nullptr);
    ui_win* pButton = p->FindChild(1);
    ASSERT_EQ(m_pUser->pFocus, pButton);
    for (const s32 x : {10, 110}) // outside every dialog; the dialog's bare background
    {
        SCOPED_TRACE(x);
        uitest_input::Get().MovePointer(x, x == 10 ? 10 : 60);
        Pass();
        EXPECT_EQ(m_pUser->pFocus, pButton);
    }
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    uitest_input::Get().Held.clear();
    ASSERT_EQ(p->Count("accept"), 1);
    EXPECT_EQ(p->Log.back().pTarget, pButton);
    Tap(INPUT_MOUSE_BTN_L);
    EXPECT_EQ(p->Count("accept"), 1);
    // A key put the pointer on the button; the mouse, not moved since, still
    // rests beside it: the click is where the mouse is and presses nothing.
    p->GotoControl(pButton);
    Tap(INPUT_MOUSE_BTN_L);
    EXPECT_EQ(p->Count("accept"), 1);
    EXPECT_EQ(m_pUser->pFocus, pButton);
    m_pMgr->SetCursorPos(m_pUser, 5, 5);
    EXPECT_EQ(m_pUser->pFocus, pButton);

    pButton->SetFlag(WF_VISIBLE, FALSE);
    Pass();
    EXPECT_EQ(m_pUser->pFocus, p);
    uitest_input::Get().Press(INPUT_KBD_DOWN);
    Pass();
    uitest_input::Get().Held.clear();
    EXPECT_EQ(p->Count("navigate"), 1);

    pButton->SetFlag(WF_VISIBLE, TRUE);
    PointAt(pButton);
    EXPECT_EQ(m_pUser->pFocus, pButton);
}

TEST_F(ui_input, CapturingSliderKeepsTheFocus)
{
    ui_slider* pSlider = Child<ui_slider>(ID_SLIDER);
    ASSERT_NE(pSlider, nullptr);
    pSlider->Render(0, 0); // places the thumb
    const irect T = pSlider->GetThumbRect();
    uitest_input::Get().MovePointer((T.l + T.r) / 2, (T.t + T.b) / 2);
    Pass();
    ASSERT_EQ(m_pUser->pFocus, pSlider);
    uitest_input::Get().Press(INPUT_MOUSE_BTN_L);
    Pass();
    ASSERT_TRUE(pSlider->IsDragging());
    // Off the slider onto a button: the slider keeps the focus.
    PointAt(m_pDlg->FindChild(ID_CANCEL));
    EXPECT_EQ(m_pUser->pFocus, pSlider);
    // SetCursorPos moves the focus all the same.
    s32 x = 5, y = 5;
    m_pDlg->FindChild(ID_OK)->LocalToScreen(x, y);
    m_pMgr->SetCursorPos(m_pUser, x, y);
    EXPECT_EQ(m_pUser->pFocus, m_pDlg->FindChild(ID_OK));
    EXPECT_FALSE(pSlider->IsDragging());
}

TEST_F(ui_input, AcceptThatOpensADialogIsNotDeliveredTwice)
{
    static uitest_dialog* s_pOpened;
    s_pOpened = nullptr;
    m_pDlg->OnAcceptHook = [](uitest_dialog* pSelf) {
        if (s_pOpened == nullptr)
            s_pOpened = static_cast<uitest_dialog*>(g_UiMgr->OpenDialog(
                pSelf->GetUser(), "modal", 0, 0, 640, 480, nullptr, WF_VISIBLE | WF_KEEP_FOCUS, 0));
    };
    // The modal dialog's button lies at (400, 200) to (500, 230).
    uitest_input::Get().MovePointer(450, 215);
    Pass();
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    ASSERT_NE(s_pOpened, nullptr);
    EXPECT_EQ(m_pDlg->Count("accept"), 1);
    EXPECT_EQ(s_pOpened->Count("accept"), 0);
    EXPECT_EQ(m_pMgr->GetLastInputPasses(), 2);
    EXPECT_EQ(m_pUser->pFocus, s_pOpened->FindChild(1));
}

// A handler that switches the input off and on again makes every pass see a
// fresh press: the passes stop at the cap.
TEST_F(ui_input, RepeatedPassIsCapped)
{
    m_pDlg->OnAcceptHook = [](uitest_dialog*) {
        g_UiMgr->DisableInput();
        g_UiMgr->EnableInput();
    };
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    EXPECT_EQ(m_pMgr->GetLastInputPasses(), UI_MAX_INPUT_PASSES);
    EXPECT_EQ(m_pDlg->Count("accept"), UI_MAX_INPUT_PASSES);
}

TEST_F(ui_input, ExitMessageAndNoUser)
{
    uitest_input::Get().Press(INPUT_MSG_EXIT);
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(Pass());
    m_pMgr->EnableUser(m_pUser, FALSE);
    uitest_input::Get().Press(INPUT_MSG_EXIT);
    EXPECT_TRUE(Pass());
}

TEST_F(ui_input, DisabledInputReportsNothingUntilEnabled)
{
    m_pMgr->DisableInput();
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    m_pMgr->ProcessInput(1.0f);
    EXPECT_EQ(m_pDlg->Count("accept"), 0);
    // The first pass after enabling reports the press that is still there.
    m_pMgr->EnableInput();
    Pass();
    EXPECT_EQ(m_pDlg->Count("accept"), 1);
}

TEST_F(ui_input, NavigationOverTheGrid)
{
    m_pDlg->bNavigate = true;
    struct row
    {
        const char* pName;
        s32 Key;
        s32 Expect; // control id focused after the press
    };
    // From OK (0,0): right to Cancel (1,0); right again passes the static
    // text (2,0) and stays; down from (1,0) reaches the slider covering
    // (0,1)-(1,1); down to the check box (1,2); right passes the empty cell
    // of the unregistered class and stays.
    const row Rows[] = {
        {"right to cancel", INPUT_KBD_RIGHT, ID_CANCEL},
        {"right past the static text", INPUT_KBD_RIGHT, ID_CANCEL},
        {"down to the slider", INPUT_KBD_DOWN, ID_SLIDER},
        {"down to the check box", INPUT_KBD_DOWN, ID_CHECK},
        {"right past the empty cell", INPUT_KBD_RIGHT, ID_CHECK},
        {"left to the text box", INPUT_KBD_LEFT, ID_TEXT},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        uitest_input::Get().Held.clear();
        Tap(r.Key);
        ASSERT_NE(m_pUser->pFocus, nullptr);
        EXPECT_EQ(m_pUser->pFocus->GetId(), r.Expect);
    }
}

// Navigation starts at the cell the keys last reached, and that cell is the
// first candidate: after the pointer lit another control, the first press
// of any direction returns to the keys' control (OK at (0,0) here); without
// a pointer move the press goes on from it. A key that comes while the
// mouse still counts as moving (within its 100 ms, as a hand that has just
// let go of it) moves the focus all the same: the pointer, taken again from
// the mouse where it rests, does not undo the key's move in the repeated
// pass nor in the frames after it; the mouse moving again takes it back.
TEST_F(ui_input, AfterThePointerTheFirstKeyReturnsToTheKeysCell)
{
    m_pDlg->bNavigate = true;
    struct row
    {
        const char* pName;
        s32 PointAt;  // control id the pointer lights first, 0: none
        bool bMoving; // the key comes within the mouse's last 100 ms
        s32 Key;
        s32 Expect;   // control id focused after the press
    };
    const row Rows[] = {
        {"lit cancel, down returns to OK", ID_CANCEL, false, INPUT_KBD_DOWN, ID_OK},
        {"lit the check box, left returns to OK", ID_CHECK, false, INPUT_KBD_LEFT, ID_OK},
        {"lit the slider, up returns to OK", ID_SLIDER, false, INPUT_KBD_UP, ID_OK},
        {"no pointer move, right goes on to cancel", 0, false, INPUT_KBD_RIGHT, ID_CANCEL},
        {"lit cancel just now, down returns to OK", ID_CANCEL, true, INPUT_KBD_DOWN, ID_OK},
        {"lit the slider just now, up returns to OK", ID_SLIDER, true, INPUT_KBD_UP, ID_OK},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        uitest_input::Get().bMouseMoved = false;
        m_pDlg->GotoControl(m_pDlg->FindChild(ID_OK));
        if (r.PointAt)
            PointAt(m_pDlg->FindChild(r.PointAt));
        uitest_input::Get().bMouseMoved = r.bMoving;
        ASSERT_EQ(m_pUser->pFocus, m_pDlg->FindChild(r.PointAt ? r.PointAt : ID_OK));
        uitest_input::Get().Held.clear();
        uitest_input::Get().Press(r.Key);
        Pass();
        uitest_input::Get().Held.clear();
        for (s32 i = 0; i < 3; ++i)
            Pass();
        ASSERT_NE(m_pUser->pFocus, nullptr);
        EXPECT_EQ(m_pUser->pFocus->GetId(), r.Expect);
        if (r.bMoving)
        {
            PointAt(m_pDlg->FindChild(ID_CHECK));
            EXPECT_EQ(m_pUser->pFocus, m_pDlg->FindChild(ID_CHECK)) << "the mouse's next move";
        }
    }
}

// A click that chooses a control makes it the keys' place, as a key's move
// there would: the first Down goes on from Cancel to the slider below it,
// also after a dialog the click opened has closed again (the pointer back on
// Cancel). The pointer only lighting Cancel leaves the place on OK (above).
TEST_F(ui_input, AClickMakesTheChosenControlTheKeysPlace)
{
    m_pDlg->bNavigate = true;
    static bool s_bOpen;
    m_pDlg->OnAcceptHook = [](uitest_dialog* pSelf) {
        if (s_bOpen)
            g_UiMgr->OpenDialog(pSelf->GetUser(), "modal", 0, 0, 640, 480, nullptr, WF_VISIBLE, 0);
    };
    for (const bool bOpen : {false, true})
    {
        SCOPED_TRACE(bOpen ? "the click opens a dialog, closed again" : "the click chooses Cancel");
        s_bOpen = bOpen;
        m_pDlg->Log.clear();
        m_pDlg->GotoControl(m_pDlg->FindChild(ID_OK));
        PointAt(m_pDlg->FindChild(ID_CANCEL));
        Tap(INPUT_MOUSE_BTN_L);
        ASSERT_EQ(m_pDlg->Count("accept"), 1);
        ASSERT_EQ(m_pMgr->GetDialogCount(m_pUser), bOpen ? 2 : 1);
        if (bOpen)
        {
            m_pMgr->EndDialog(m_pUser, TRUE);
            Pass();
        }
        ASSERT_EQ(m_pUser->pFocus, m_pDlg->FindChild(ID_CANCEL));
        Tap(INPUT_KBD_DOWN);
        ASSERT_NE(m_pUser->pFocus, nullptr);
        EXPECT_EQ(m_pUser->pFocus->GetId(), ID_SLIDER);
    }
}

// A dialog that takes the top again, with the pointer resting beside its
// controls, lights the control the keys left lit, and the first Down goes on
// from it (OK to the slider below): the dialog over it closed by a click on
// its button (the pointer stays where the mouse is, on no control of the
// dialog under it) as by Return there (the pointer put back on OK).
TEST_F(ui_input, BackOnADialogThePointerBesideItsControlsLeavesTheKeysPlaceLit)
{
    ASSERT_EQ(m_pMgr->RegisterDialogClass("low", &s_LowTemplate, uitest_dialog::Creator), 1);
    m_pDlg->bNavigate = true;
    for (const s32 Input : {INPUT_MOUSE_BTN_L, INPUT_KBD_RETURN})
    {
        SCOPED_TRACE(Input == INPUT_MOUSE_BTN_L ? "closed by a click" : "closed by Return");
        m_pDlg->GotoControl(m_pDlg->FindChild(ID_OK));
        Pass();
        auto* pLow = static_cast<uitest_dialog*>(
            m_pMgr->OpenDialog(m_pUser, "low", 0, 0, 640, 480, nullptr, WF_VISIBLE, 0));
        ASSERT_NE(pLow, nullptr);
        pLow->OnAcceptHook = [](uitest_dialog* pSelf) { g_UiMgr->CloseDialog(pSelf->GetUser(), pSelf, TRUE); };
        PointAt(pLow->FindChild(1));
        ASSERT_EQ(m_pUser->pFocus, pLow->FindChild(1));
        Tap(Input);
        ASSERT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
        EXPECT_EQ(m_pUser->pFocus, m_pDlg->FindChild(ID_OK));
        EXPECT_TRUE(m_pDlg->FindChild(ID_OK)->GetFlag(WF_HIGHLIGHT));
        Tap(INPUT_KBD_DOWN);
        ASSERT_NE(m_pUser->pFocus, nullptr);
        EXPECT_EQ(m_pUser->pFocus->GetId(), ID_SLIDER);
    }
}

TEST_F(ui_input, UnregisteredClassIsSkippedAndLogged)
{
    // The dialog was made in SetUp; make it again with the log captured.
    debug_capture Capture;
    ui_dialog* p = m_pMgr->OpenDialog(m_pUser, "test", 0, 0, 640, 480, nullptr, WF_VISIBLE | WF_NOT_STACKED, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetChildCount(), 7);
    EXPECT_EQ(p->FindChild(ID_MISSING), nullptr);
    EXPECT_EQ(p->GetCell(2, 2), nullptr);
    EXPECT_TRUE(Capture.Contains("nosuchclass"));
    p->Destroy();
    delete p;
}

TEST_F(ui_input, NotStackedDialogAndEmptyStack)
{
    ui_win* pFocus = m_pUser->pFocus;
    ui_dialog* p = m_pMgr->OpenDialog(m_pUser, "modal", 0, 0, 640, 480, nullptr, WF_VISIBLE | WF_NOT_STACKED, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
    EXPECT_EQ(m_pUser->pFocus, pFocus);
    delete p;
    EXPECT_EQ(m_pMgr->OpenDialog(m_pUser, "nosuchdialog", 0, 0, 1, 1, nullptr, 0, 0), nullptr);
    EXPECT_NE(m_pMgr->EndDialog(m_pUser, FALSE), 0);
    EXPECT_EQ(m_pUser->pFocus, nullptr);
    EXPECT_EQ(m_pMgr->EndDialog(m_pUser, FALSE), 0);
}

// ---- controls ---------------------------------------------------------------------------

TEST_F(ui_input, ListBoxBackReportsSelectionThenCancel)
{
    ui_listbox* pList = Child<ui_listbox>(ID_LIST);
    ASSERT_NE(pList, nullptr);
    for (s32 i = 0; i < 5; ++i)
        pList->AddItem(u"item", 100 + i);
    pList->EnableItem(2, FALSE);
    pList->SetSelection(1);
    PointAt(pList);
    ASSERT_EQ(m_pUser->pFocus, pList);
    m_pDlg->Log.clear();
    uitest_input::Get().Press(INPUT_KBD_RETURN); // active
    Pass();
    ASSERT_TRUE(pList->GetFlag(WF_SELECTED));
    uitest_input::Get().Press(INPUT_KBD_DOWN); // skips the disabled item
    Pass();
    EXPECT_EQ(pList->GetSelection(), 3);
    m_pDlg->Log.clear();
    uitest_input::Get().Press(INPUT_KBD_ESCAPE);
    Pass();
    ASSERT_EQ(m_pDlg->Log.size(), 2u);
    EXPECT_EQ(m_pDlg->Log[0].a, WN_LIST_SELCHANGE);
    EXPECT_EQ(m_pDlg->Log[0].b, 1);
    EXPECT_EQ(m_pDlg->Log[1].a, WN_LIST_CANCELLED);
    EXPECT_EQ(m_pDlg->Log[1].b, 1);
    EXPECT_FALSE(pList->GetFlag(WF_SELECTED));
    EXPECT_EQ(m_pDlg->Count("back"), 0);
}

TEST_F(ui_input, ListBoxThumbDragScrollsARowEveryFourPixels)
{
    ui_listbox* pList = Child<ui_listbox>(ID_LIST);
    ASSERT_NE(pList, nullptr);
    for (s32 i = 0; i < 20; ++i)
        pList->AddItem(u"item", i);
    pList->SetSelection(0);
    pList->Render(0, 0); // places the thumb
    const irect T = pList->GetThumbRect();
    const s32 x = (T.l + T.r) / 2, y = T.t + 2;
    pList->OnCursorMove(pList, x, y);
    pList->OnLButtonDown(pList);
    m_pDlg->Log.clear();
    pList->OnCursorMove(pList, x, y + 4);
    EXPECT_EQ(pList->GetTopRow(), 1);
    EXPECT_EQ(pList->GetSelection(), 1); // kept inside the visible rows
    ASSERT_EQ(m_pDlg->Count("notify"), 1);
    EXPECT_EQ(m_pDlg->Log[0].a, WN_LIST_SELCHANGE);
    pList->OnCursorMove(pList, x, y + 7);
    EXPECT_EQ(pList->GetTopRow(), 1);
    pList->OnCursorMove(pList, x, y + 400);
    EXPECT_EQ(pList->GetTopRow(), 20 - pList->GetVisibleRows());
}

TEST_F(ui_input, ListBoxWithoutSelection)
{
    ui_listbox* pList = Child<ui_listbox>(ID_LIST);
    ASSERT_NE(pList, nullptr);
    pList->AddItem(u"one", 7);
    EXPECT_EQ(pList->GetSelection(), -1);
    EXPECT_EQ(pList->GetSelectedText()[0], 0);
    EXPECT_EQ(pList->GetSelectedValue(), 0);
    // A disabled item is refused without a notification.
    pList->EnableItem(0, FALSE);
    m_pDlg->Log.clear();
    pList->SetSelection(0);
    EXPECT_EQ(pList->GetSelection(), -1);
    EXPECT_TRUE(m_pDlg->Log.empty());
}

// A click on the list beside its rows (below the last one) chooses no row:
// the chosen row stays chosen, whether the pointer came there straight (no
// row under it since the list was made) or over another row; a click on a
// row chooses that one. Each case on a list of its own, new to the pointer.
TEST_F(ui_input, ListBoxClickBesideTheRowsKeepsTheChosenRow)
{
    struct row
    {
        const char* pName;
        s32 PassedRow;  // a row the pointer crosses first (-1: none)
        s32 ClickedRow; // the row clicked (-1: below the rows)
        s32 Chosen;
    };
    const row Rows[] = {
        {"straight below the rows", -1, -1, 1},
        {"below the rows, over row 2 first", 2, -1, 1},
        {"on row 0", -1, 0, 0},
        {"on row 2, over row 0 first", 0, 2, 2},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        ui_dialog* pDlg = m_pMgr->OpenDialog(m_pUser, "test", 0, 0, 640, 480, nullptr, WF_VISIBLE, 0);
        ASSERT_NE(pDlg, nullptr);
        ui_listbox* pList = dynamic_cast<ui_listbox*>(pDlg->FindChild(ID_LIST));
        ASSERT_NE(pList, nullptr);
        for (s32 i = 0; i < 3; ++i)
            pList->AddItem(u"item", i);
        pList->SetSelection(1);
        // Rows are 16 pixels high from 4 pixels below the list's top.
        const auto RowY = [](s32 Row) { return 4 + 16 * (Row < 0 ? 5 : Row) + 8; };
        if (r.PassedRow >= 0)
            PointAt(pList, 40, RowY(r.PassedRow));
        PointAt(pList, 40, RowY(r.ClickedRow));
        ASSERT_EQ(m_pUser->pFocus, pList);
        Tap(INPUT_MOUSE_BTN_L);
        EXPECT_EQ(pList->GetSelection(), r.Chosen);
        EXPECT_FALSE(pList->GetFlag(WF_SELECTED)) << "one click chooses and leaves the active mode";
        m_pMgr->EndDialog(m_pUser, FALSE);
    }
}

TEST_F(ui_input, PopUpListChoosesAndCloses)
{
    ui_dlg_list* pPop = static_cast<ui_dlg_list*>(
        m_pMgr->OpenDialog(m_pUser, "ui_list", 200, 100, 440, 300, nullptr, WF_VISIBLE, 0));
    ASSERT_NE(pPop, nullptr);
    ASSERT_NE(pPop->GetListBox(), nullptr);
    EXPECT_TRUE(pPop->GetFlag(WF_INPUTMODAL));
    s32 Result = -1;
    pPop->SetResultPtr(&Result);
    pPop->GetListBox()->AddItem(u"a", 11);
    pPop->GetListBox()->AddItem(u"b", 22);
    pPop->GetListBox()->SetSelection(1);
    PointAt(pPop->GetListBox());
    // The accept toggles the active list off and reports 5: the dialog closes.
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    EXPECT_EQ(Result, 22);
    EXPECT_EQ(m_pMgr->GetDialogCount(m_pUser), 1);
}

TEST_F(ui_input, SliderKeysAndRange)
{
    ui_slider* pSlider = Child<ui_slider>(ID_SLIDER);
    ASSERT_NE(pSlider, nullptr);
    pSlider->SetValue(95);
    PointAt(pSlider);
    m_pDlg->Log.clear();
    uitest_input::Get().Press(INPUT_KBD_RIGHT);
    Pass();
    EXPECT_EQ(pSlider->GetValue(), 100);
    ASSERT_EQ(m_pDlg->Count("notify"), 1);
    EXPECT_EQ(m_pDlg->Log.back().a, WN_SLIDER_VALUE);
    EXPECT_EQ(m_pDlg->Log.back().b, 100);
    uitest_input::Get().Held.clear();
    Pass();
    uitest_input::Get().Press(INPUT_KBD_RIGHT);
    Pass();
    EXPECT_EQ(m_pDlg->Count("notify"), 1);
    // Setting the current value sends nothing.
    pSlider->SetValue(100);
    EXPECT_EQ(m_pDlg->Count("notify"), 1);

    pSlider->SetValue(50);
    pSlider->SetKeepProportion(TRUE);
    pSlider->SetRange(0, 50);
    EXPECT_EQ(pSlider->GetValue(), 25);
}

TEST_F(ui_input, SliderDragRoundsUpAndZeroWidthKeepsValue)
{
    ui_slider* pSlider = Child<ui_slider>(ID_SLIDER);
    ASSERT_NE(pSlider, nullptr);
    pSlider->SetValue(40);
    pSlider->Render(0, 0);
    const irect T = pSlider->GetThumbRect();
    pSlider->OnCursorMove(pSlider, (T.l + T.r) / 2, (T.t + T.b) / 2);
    pSlider->OnLButtonDown(pSlider);
    ASSERT_TRUE(pSlider->IsDragging());
    // 41 of 200 pixels is 20.5 %: rounded up to 21.
    s32 x = 41, y = 5;
    pSlider->LocalToScreen(x, y);
    pSlider->OnCursorMove(pSlider, x, y);
    EXPECT_EQ(pSlider->GetValue(), 21);
    x = -50;
    y = 5;
    pSlider->LocalToScreen(x, y);
    pSlider->OnCursorMove(pSlider, x, y);
    EXPECT_EQ(pSlider->GetValue(), 0);
    // No width: the drag leaves the value alone.
    const irect R = pSlider->GetPosition();
    pSlider->SetPosition({R.l, R.t, R.l, R.b});
    pSlider->SetValue(30);
    pSlider->OnCursorMove(pSlider, x + 100, y);
    EXPECT_EQ(pSlider->GetValue(), 30);
}

TEST_F(ui_input, TextBoxArrowRepeatsAfterThreeTenths)
{
    ui_textbox* pBox = Child<ui_textbox>(ID_TEXT);
    ASSERT_NE(pBox, nullptr);
    qwstring Long;
    for (s32 i = 0; i < 60; ++i)
        Long += u"word ";
    pBox->SetLabel(Long);
    ASSERT_GT(pBox->GetLineCount(), pBox->GetVisibleLines() + 3);
    pBox->Render(0, 0); // places the arrows
    const irect D = pBox->GetDownRect();
    uitest_input::Get().MovePointer((D.l + D.r) / 2, (D.t + D.b) / 2);
    Pass();
    ASSERT_EQ(m_pUser->pFocus, pBox);
    uitest_input::Get().Press(INPUT_MOUSE_BTN_L);
    Pass();
    EXPECT_EQ(pBox->GetTopLine(), 1);
    m_pMgr->Update(0.25f);
    EXPECT_EQ(pBox->GetTopLine(), 1);
    m_pMgr->Update(0.05f);
    EXPECT_EQ(pBox->GetTopLine(), 2);
    m_pMgr->Update(0.29f);
    EXPECT_EQ(pBox->GetTopLine(), 2);
    m_pMgr->Update(0.02f);
    EXPECT_EQ(pBox->GetTopLine(), 3);
}

TEST_F(ui_input, TextBoxActiveModeAndBack)
{
    ui_textbox* pBox = Child<ui_textbox>(ID_TEXT);
    ASSERT_NE(pBox, nullptr);
    pBox->SetLabel(qwstring(u"short"));
    PointAt(pBox);
    uitest_input::Get().Press(INPUT_KBD_RETURN);
    Pass();
    EXPECT_TRUE(pBox->GetFlag(WF_SELECTED));
    EXPECT_EQ(m_pDlg->Count("accept"), 1); // accept into the box reaches the dialog
    uitest_input::Get().Press(INPUT_KBD_DOWN);
    Pass();
    EXPECT_EQ(pBox->GetTopLine(), 0);
    EXPECT_EQ(m_pDlg->Count("navigate"), 0);
    uitest_input::Get().Press(INPUT_KBD_ESCAPE);
    Pass();
    EXPECT_FALSE(pBox->GetFlag(WF_SELECTED));
    EXPECT_EQ(m_pDlg->Count("back"), 0);
}

TEST_F(ui_input, CheckBoxTogglesOnAcceptOnly)
{
    ui_check* pCheck = Child<ui_check>(ID_CHECK);
    ASSERT_NE(pCheck, nullptr);
    PointAt(pCheck);
    m_pDlg->Log.clear();
    // A left click is also an accept: the click does not reach the dialog,
    // the accept toggles the box.
    uitest_input::Get().Press(INPUT_MOUSE_BTN_L);
    Pass();
    EXPECT_EQ(pCheck->IsChecked(), 1);
    EXPECT_EQ(m_pDlg->Count("lbutton"), 0);
    ASSERT_EQ(m_pDlg->Count("notify"), 1);
    EXPECT_EQ(m_pDlg->Log[0].a, WN_CHECK_TOGGLED);
    EXPECT_EQ(m_pDlg->Log[0].b, s32(WF_SELECTED));
    ASSERT_EQ(uitest_Sounds().size(), 1u);
    EXPECT_EQ(uitest_Sounds()[0], "OptionSelect");
    // An accept bubbled from a child of the box does nothing.
    ui_win* pChild = m_pMgr->CreateWin(m_pUser, "text", {0, 0, 5, 5}, pCheck, WF_VISIBLE);
    pCheck->OnAccept(pChild);
    EXPECT_EQ(pCheck->IsChecked(), 1);
}
