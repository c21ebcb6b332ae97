// The yes/no box "mcmessage" and the information band "message".
#include "Support/Screens/Boxes/dlg_MessageBox.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "q_context.h"
#include "q_time.h"

namespace
{
// Window flag 4: the box draws its panel and frame.
constexpr u32 DLGBOX_PANEL_FLAG = 0x4;

// The first number of a row is the id that FindChild takes. Id 0 is the No and id 1 the Yes, the
// reverse of their order in m_pButton. The labels here are placeholders that Setup replaces or
// hides.
const ui_control_template s_McMessageControls[] = {
    {0, "IDS_NO", "button", 0, -20, 80, 24, 1, 0, 1, 1, 0x8001},
    {1, "IDS_YES", "button", 0, -20, 80, 24, 0, 0, 1, 1, 0x4001},
    {2, "IDS_YES", "button", 0, -20, 80, 24, 2, 0, 1, 1, 0x1},
};
const ui_dialog_template s_McMessageTemplate = {"IDS_MESSAGE", 3, 4, 3, s_McMessageControls};

// Both buttons start at 0, 0 and are moved to the lower corners by Create. The frame's rectangle
// is replaced on each Render.
const ui_control_template s_MessageControls[] = {
    {0, "IDS_NO", "button", 0, 0, 80, 24, 1, 0, 1, 1, 0x1},
    {1, "IDS_YES", "button", 0, 0, 80, 24, 0, 0, 1, 1, 0x1},
    {2, "IDS_NULL", "frame2", 16, 290, 608, 114, 0, 0, 0, 0, 0x3},
};
const ui_dialog_template s_MessageTemplate = {"IDS_MESSAGE", 2, 1, 3, s_MessageControls};

// The band of the information box on the virtual screen, its full insets and
// the steps the insets change by each frame.
constexpr s32 DLGMSG_BAND_L = 16, DLGMSG_BAND_T = 312, DLGMSG_BAND_R = 624, DLGMSG_BAND_B = 422;
// Insets are taken off each side of the band in screen pixels, after it was converted from virtual
// ones. From 300 in steps of 40 the width takes 8 steps (the last from 20 to 0); from 56 in steps
// of 10 the height takes 6. The band is therefore at full height before it reaches full width.
constexpr s32 DLGMSG_INSET_X = 300, DLGMSG_INSET_Y = 56;
constexpr s32 DLGMSG_STEP_X = 40, DLGMSG_STEP_Y = 10;

f64 dlgbox_EngineClock()
{
    return q_TicksToSec(q_GetTime());
}
// One clock for all information boxes, separate from the one screens_SetClock sets; a run that
// replaces the time has to set both.
dlg_message::clock_fn s_MessageClock = dlgbox_EngineClock;

// Moves a control by (dx, dy), keeping its size.
void dlgbox_Move(ui_win* pWin, s32 dx, s32 dy)
{
    if (!pWin)
        return;
    // The move is relative, so the position in the template still counts: a button written at y =
    // -20 ends 20 pixels higher than the offset alone would put it.
    irect R = pWin->GetPosition();
    pWin->SetPosition({R.l + dx, R.t + dy, R.r + dx, R.b + dy});
}

// Gives a button its label; an empty one hides it and makes it not selectable.
bool dlgbox_Label(ui_win* pButton, const qwchar* pLabel)
{
    if (!pButton)
        return false;
    const bool bLabelled = pLabel && pLabel[0];
    pButton->SetLabel(bLabelled ? pLabel : u"");
    pButton->SetFlag(WF_VISIBLE, bLabelled ? TRUE : FALSE);
    // Both flags are written in both cases, because a box can be set up again: a button hidden by
    // one Setup comes back when the next gives it a label.
    pButton->SetFlag(WF_STATIC, bLabelled ? FALSE : TRUE);
    return bLabelled;
}

// A lone second button centred in the box, 140 pixels wide, its label
// centred in it (the template writes it at the right edge, where it sits as
// the No beside a Yes).
void dlgbox_Centre(ui_win* pButton, s32 BoxWidth)
{
    // The pointer is not tested here. Callers get here only after dlgbox_Label returned true,
    // which rules out null. A box 300 wide puts the button from 80 to 220, with its height
    // unchanged.
    irect R = pButton->GetPosition();
    pButton->SetPosition({BoxWidth / 2 - 70, R.t, BoxWidth / 2 + 70, R.b});
    pButton->SetFlag(WF_BUTTON_LEFT, FALSE);
    pButton->SetFlag(WF_BUTTON_RIGHT, FALSE);
}

void dlgbox_Write(s32* pAnswer, s32 Value)
{
    if (pAnswer)
        *pAnswer = Value;
}
} // namespace

void dlg_CloseSelf(ui_dialog* pDialog)
{
    // Closes exactly this dialog, where dlg_CloseTop ends whichever one is on top.
    if (g_UiMgr && pDialog)
        g_UiMgr->CloseDialog(pDialog->GetUser(), pDialog, TRUE);
}

dlg_mcmessage* dlg_OpenQuestionBox(ui_user* pUser, dlg_mcmessage* pOld, s32 Answer)
{
    // The old box is closed only while its question is open and it is still the top dialog, since
    // dlg_CloseTop would otherwise end some other screen. pOld is compared but not read through,
    // so it may point at a box that is already gone.
    if (pOld && Answer == DLG_ANSWER_PENDING && g_UiMgr && g_UiMgr->GetTopDialog(pUser) == pOld)
        dlg_CloseTop();
    return dynamic_cast<dlg_mcmessage*>(dlg_Open("mcmessage", dlg_BoxRect(), 0x25));
}

// ---- "mcmessage" ------------------------------------------------------------------------

const ui_dialog_template* dlg_mcmessage::GetTemplate()
{
    return &s_McMessageTemplate;
}

s32 dlg_mcmessage::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                          const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    // Input modality is added whatever flags the opener passes.
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags | WF_INPUTMODAL, Value);
    m_LabelColor = qcolor(0, 20, 30, 255);
    // Index 0 is the first answer (yes, id 1) and index 1 the second (no, id 0). Setup, OnAccept
    // and the DLG_ANSWER values rely on this order.
    m_pButton[0] = FindChild(1);
    m_pButton[1] = FindChild(0);
    m_pButton[2] = FindChild(2);
    m_bBackAnswers = FALSE;
    const s32 W = Rect.r - Rect.l, H = Rect.b - Rect.t;
    // Offsets are measured from the lower right corner, and they are distances to move, not
    // positions. In a box 300 wide with buttons of 80, and if the virtual distances 180 and 38
    // convert unchanged, the first moves by 40 and the second by 182.
    if (ui_win* p = m_pButton[0])
        dlgbox_Move(p, W - p->GetWidth() - ui_VirtualToScreenX(180), H - p->GetHeight() - ui_VirtualToScreenY(20));
    if (ui_win* p = m_pButton[1])
        dlgbox_Move(p, W - p->GetWidth() - ui_VirtualToScreenX(38), H - p->GetHeight() - ui_VirtualToScreenY(20));
    // No opener labels the third button; where it would sit is our choice.
    if (ui_win* p = m_pButton[2])
        dlgbox_Move(p, W - p->GetWidth() / 2, H - p->GetHeight());
    m_pAnswer = nullptr;
    m_TimeOut = DLG_BOX_DEFAULT_TIMEOUT;
    m_Cursor = -1;
    return Result;
}

void dlg_mcmessage::Setup(const qwchar* pTitle, const qwchar* pFirst, const qwchar* pSecond, const qwchar* pThird,
                          const qwchar* pText, const qcolor& TextColor, s32* pAnswer, qbool bFocusSecond,
                          qbool bBackAnswers)
{
    SetLabel(pTitle ? pTitle : u"");
    const bool bFirst = dlgbox_Label(m_pButton[0], pFirst);
    const bool bSecond = dlgbox_Label(m_pButton[1], pSecond);
    const bool bThird = dlgbox_Label(m_pButton[2], pThird);
    // A notice has just the second button, which then takes the middle. GetWidth is the width of
    // the box here, not of the button.
    if (bSecond && !bFirst && !bThird)
        dlgbox_Centre(m_pButton[1], GetWidth());
    m_Text = pText ? pText : u"";
    m_TextColor = TextColor;
    m_pAnswer = pAnswer;
    // The caller's variable is reset at once, so polling it cannot find the answer to an earlier
    // question. The pointer is kept for the later answer, so the variable has to live as long as
    // the box.
    dlgbox_Write(m_pAnswer, DLG_ANSWER_PENDING);
    m_bAnswered = FALSE;
    // Negative means no time limit, because OnUpdate counts down only from 0 upwards. A limit has
    // to be set after Setup.
    m_TimeOut = -1.0f;
    // m_Cursor is set along with the focus, so opening the box plays no cursor sound. A second
    // button without a first gets the focus only when bFocusSecond is set.
    if (bSecond && bFocusSecond)
    {
        GotoControl(m_pButton[1]);
        m_Cursor = 1;
    }
    else if (bFirst)
    {
        GotoControl(m_pButton[0]);
        m_Cursor = 0;
    }
    else
        m_Cursor = -1;
    m_bBackAnswers = bBackAnswers;
}

void dlg_mcmessage::OpenYesNo(const qwchar* pTitle, const qwchar* pYes, const qwchar* pNo, const qwchar* pText,
                              const qcolor& TextColor, s32* pAnswer, qbool bFocusSecond, qbool bBackAnswers)
{
    // The null third label hides the third button.
    Setup(pTitle, pYes, pNo, nullptr, pText, TextColor, pAnswer, bFocusSecond, bBackAnswers);
}

void dlg_mcmessage::Configure(const qwchar* pText, const qwchar* pYes, const qwchar* pNo, qcolor TextColor,
                              s32* pAnswer)
{
    // The store's questions (overwrite, delete) destroy a save on yes: they
    // open on the second button, no, as the quit question does, so a second
    // Return never answers yes by itself. A notice (no first button) has only
    // that one, and Back answers it too.
    const qbool bNotice = (pYes && pYes[0]) ? FALSE : TRUE;
    OpenYesNo(nullptr, pYes, pNo, pText, TextColor, pAnswer, TRUE, bNotice);
}

void dlg_mcmessage::Answer(s32 Value)
{
    // A box answers once: a second accept in the same input pass finds it closed.
    if (m_bAnswered)
        return;
    m_bAnswered = TRUE;
    // The value is stored before the box closes, so a caller that sees the box gone already finds
    // the answer.
    dlgbox_Write(m_pAnswer, Value);
    dlg_CloseSelf(this);
}

void dlg_mcmessage::OnUpdate(ui_win*, f32 DeltaTime)
{
    if (m_bAnswered)
        return;
    // A limit of 0 runs out on the first update. With 0.05 seconds left and a step of 0.1 the rest
    // is -0.05, which has to be answered in this same call: on the next one a negative value would
    // mean no limit.
    if (m_TimeOut >= 0.0f)
    {
        m_TimeOut -= DeltaTime;
        if (m_TimeOut <= 0.0f)
        {
            Answer(DLG_ANSWER_TIMED_OUT);
            return;
        }
    }
    // Setup leaves -1 when it gives no button the focus, and the cursor sound then stays off.
    if (m_Cursor != -1)
        dlg_CursorSound(dlg_FocusIndex(m_pButton, 3, -1), &m_Cursor);
}

void dlg_mcmessage::OnNotify(ui_win*, ui_win*, s32, s32) {}

void dlg_mcmessage::OnAccept(ui_win* pTarget)
{
    if (m_bAnswered)
        return;
    // The target is tested for null first, since a button missing from the template is null too
    // and would match it.
    if (pTarget && pTarget == m_pButton[0])
    {
        dlg_PlaySound("OptionSelect");
        dlg_PlaySound("VendorScreen_PopUpOff");
        Answer(DLG_ANSWER_FIRST);
    }
    else if (pTarget && pTarget == m_pButton[1])
    {
        dlg_PlaySound("OptionSelect");
        dlg_PlaySound("VendorScreen_PopUpOff");
        Answer(DLG_ANSWER_SECOND);
    }
    else if (pTarget && pTarget == m_pButton[2])
    {
        dlg_PlaySound("OptionSelect");
        Answer(DLG_ANSWER_THIRD);
        dlg_PlaySound("VendorScreen_PopUpOff");
    }
}

void dlg_mcmessage::OnButton2(ui_win* pTarget)
{
    // The second button of the input device counts as an accept on the same control.
    OnAccept(pTarget);
}

void dlg_mcmessage::OnBack(ui_win*)
{
    // Back is ignored unless Setup allowed it. It then gives the second answer, the same as
    // choosing no.
    if (!m_bBackAnswers || m_bAnswered)
        return;
    dlg_PlaySound("OptionSelect");
    dlg_PlaySound("VendorScreen_PopUpOff");
    Answer(DLG_ANSWER_SECOND);
}

void dlg_mcmessage::Render(s32 x, s32 y)
{
    qcontext Scope("dlg_mcmessage::Render");
    if (!(m_Flags & WF_VISIBLE) || !m_pManager)
        return;
    // The box's own rectangle moved by the parent's offset; the panel, frame and text below are
    // laid out from it.
    const irect B = {m_Rect.l + x, m_Rect.t + y, m_Rect.r + x, m_Rect.b + y};
    const s32 Font = m_pManager->FindFont("large");
    if (m_Flags & DLGBOX_PANEL_FLAG)
    {
        if (m_LabelColor.A != 0)
        {
            const qcolor Light(80, 48, 33, 255), Dark(50, 38, 30, 255);
            // The box is opaque to its edges: the frame's see-through ring round
            // the gradient let the screen below show in it (an entry's label
            // across the box's top).
            m_pManager->RenderGouraudRect(B, Dark, Dark, Dark, Dark, 0);
            // The gradient is laid over the opaque base, inside the frame. A box at {170, 140,
            // 470, 340} gets it at {182, 157, 454, 323}.
            m_pManager->RenderGouraudRect({B.l + 12, B.t + 17, B.r - 16, B.b - 17}, Light, Dark, Light, Dark, 0);
        }
        m_pManager->RenderElement(m_pManager->FindElement("frame1"), B, 0, qcolor(255, 255, 255, 255));
        // The title's band belongs to the virtual screen, not to the box: it does not move when
        // the box is placed elsewhere.
        const irect Band = dlg_VirtualRect(0, 40, 640, 150);
        m_pManager->RenderText(Font, {Band.l + 2, Band.t + 2, Band.r + 2, Band.b + 2}, 18, qcolor(0, 0, 0, 255),
                               m_Label.Get());
        m_pManager->RenderText(Font, Band, 18, qcolor(255, 255, 255, 255), m_Label.Get());
    }
    // Shadow and text rectangles have the same size, moved by 2 pixels each way, so both wrap at
    // the same words. In a 300 x 200 box each is 254 x 55. The larger margin at the bottom keeps
    // the text off the buttons.
    m_pManager->RenderText_Wrap(Font, {B.l + 25, B.t + 58, B.r - 21, B.b - 87}, 18, qcolor(0, 0, 0, 255),
                                m_Text.Get());
    m_pManager->RenderText_Wrap(Font, {B.l + 23, B.t + 56, B.r - 23, B.b - 89}, 18, m_TextColor, m_Text.Get());
    // The base class draws last, so that the controls lie over the panel.
    ui_dialog::Render(x, y);
}

// ---- "message" --------------------------------------------------------------------------

void dlg_message::SetClock(clock_fn Clock)
{
    // Set this while no box is open: m_OpenTime was read from the old clock, and OnUpdate
    // subtracts it from the new one.
    s_MessageClock = Clock ? Clock : dlgbox_EngineClock;
}

const ui_dialog_template* dlg_message::GetTemplate()
{
    return &s_MessageTemplate;
}

dlg_message::~dlg_message()
{
    // Whatever ends the box, the overlay never points at it afterwards.
    g_infoOverlay.OnBoxGone(this);
}

s32 dlg_message::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                        ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags | WF_INPUTMODAL, Value);
    m_LabelColor = qcolor(0, 20, 30, 255);
    m_pButton[0] = FindChild(1);
    m_pButton[1] = FindChild(0);
    m_pFrame = FindChild(2);
    // The skin is set only if the control really is a ui_frame; otherwise the cast gives null and
    // the line is passed over.
    if (ui_frame* pFrame = dynamic_cast<ui_frame*>(m_pFrame))
        pFrame->SetSkin("frame2");
    m_bBackCloses = FALSE;
    const s32 W = Rect.r - Rect.l, H = Rect.b - Rect.t;
    // The second button goes to the lower right corner and the first to the lower left, 8 pixels
    // from the edges. On a 640 x 480 screen with buttons of 80 x 24 that is 552, 448 and 8, 448.
    if (ui_win* p = m_pButton[1])
        dlgbox_Move(p, W - p->GetWidth() - 8, H - p->GetHeight() - 8);
    if (ui_win* p = m_pButton[0])
        dlgbox_Move(p, 8, H - p->GetHeight() - 8);
    m_pAnswer = nullptr;
    m_TimeOut = DLG_BOX_DEFAULT_TIMEOUT;
    // Starting with full insets makes the band open from its middle.
    m_InsetX = DLGMSG_INSET_X;
    m_InsetY = DLGMSG_INSET_Y;
    m_bClosing = FALSE;
    return Result;
}

void dlg_message::Setup(const qwchar* pTitle, const qwchar* pFirst, const qwchar* pSecond, const qwchar* pText,
                        const qcolor& TextColor, s32* pAnswer, qbool bFocusSecond, qbool bBackCloses)
{
    SetLabel(pTitle ? pTitle : u"");
    const bool bFirst = dlgbox_Label(m_pButton[0], pFirst);
    const bool bSecond = dlgbox_Label(m_pButton[1], pSecond);
    if (bSecond && !bFirst)
        dlgbox_Centre(m_pButton[1], GetWidth());
    m_Text = pText ? pText : u"";
    m_TextColor = TextColor;
    m_pAnswer = pAnswer;
    dlgbox_Write(m_pAnswer, DLG_ANSWER_PENDING);
    // Unlike in dlg_mcmessage, -1 does not mean "no limit" here: OnUpdate compares the elapsed
    // time with it, and 0 or more is already past -1. The caller has to set a time-out before the
    // next update.
    m_TimeOut = -1.0f;
    // The time shown counts from here, so setting up an open box again gives it its full time.
    m_OpenTime = s_MessageClock();
    m_bBackCloses = bBackCloses;
    // A box caught while closing opens again from the insets it has reached, since Setup leaves
    // those as they are.
    m_bClosing = FALSE;
    if (bSecond && bFocusSecond)
        GotoControl(m_pButton[1]);
    else if (bFirst)
        GotoControl(m_pButton[0]);
}

void dlg_message::SetText(const qwchar* pText)
{
    m_Text = pText ? pText : u"";
}

void dlg_message::CloseTop()
{
    // Ends the top dialog of the game's user, which need not be this box.
    dlg_CloseTop();
}

void dlg_message::Render(s32 x, s32 y)
{
    qcontext Scope("dlg_message::Render");
    if (!(m_Flags & WF_VISIBLE) || !m_pManager)
        return;
    const irect Band = dlg_VirtualRect(DLGMSG_BAND_L, DLGMSG_BAND_T, DLGMSG_BAND_R, DLGMSG_BAND_B);
    // The band grows by one step per drawn frame, so its speed follows the frame rate. It does not
    // grow without a positive time-out.
    if (m_TimeOut > 0.0f && !m_bClosing)
    {
        m_InsetX = m_InsetX > DLGMSG_STEP_X ? m_InsetX - DLGMSG_STEP_X : 0;
        m_InsetY = m_InsetY > DLGMSG_STEP_Y ? m_InsetY - DLGMSG_STEP_Y : 0;
    }
    // Render and OnUpdate share the insets: this one shrinks them to open the band, the other
    // enlarges them to close it.
    const irect Box = {Band.l + m_InsetX, Band.t + m_InsetY, Band.r - m_InsetX, Band.b - m_InsetY};
    m_pManager->RenderRect({Box.l + x, Box.t + y, Box.r + x, Box.b + y}, qcolor(0, 0, 0, 0x80), 0);
    // The frame's shaded field lies under the text, not over it.
    if (m_pFrame)
        m_pFrame->SetPosition({Box.l - 2 - m_Rect.l, Box.t - 2 - m_Rect.t, Box.r + 5 - m_Rect.l, Box.b + 9 - m_Rect.t});
    // Drawn after the frame has its new place, so that it fits the band of this same frame. The
    // frame's position is relative to the dialog, which is why m_Rect was subtracted.
    ui_dialog::Render(x, y);
    // The text waits for the fully open band, 8 frames after the start, and disappears with the
    // first closing step. Its alpha is forced to 255, whatever colour Setup was given.
    if (m_InsetX == 0 && m_InsetY == 0)
    {
        qcolor Color = m_TextColor;
        Color.A = 255;
        m_pManager->RenderText_Wrap(m_pManager->FindFont("large"), {Box.l + 8 + x, Box.t + y, Box.r - 8 + x, Box.b + y},
                                    18, Color, m_Text.Get());
    }
}

void dlg_message::OnUpdate(ui_win*, f32)
{
    // Elapsed clock time decides, not the sum of the update steps, so the limit follows the clock
    // set by SetClock.
    if (!m_bClosing && s_MessageClock() - m_OpenTime >= f64(m_TimeOut))
    {
        m_TimeOut = 0.0f;
        m_bClosing = TRUE;
    }
    if (!m_bClosing)
        return;
    // Closing takes one step per update: the horizontal inset goes 0, 40, up to 280 and then stops
    // at 300 on the eighth, while the vertical one is held at 56 from the sixth.
    m_InsetX = m_InsetX + DLGMSG_STEP_X < DLGMSG_INSET_X ? m_InsetX + DLGMSG_STEP_X : DLGMSG_INSET_X;
    m_InsetY = m_InsetY + DLGMSG_STEP_Y < DLGMSG_INSET_Y ? m_InsetY + DLGMSG_STEP_Y : DLGMSG_INSET_Y;
    if (m_InsetX == DLGMSG_INSET_X && m_InsetY == DLGMSG_INSET_Y)
    {
        // The user stays disabled until OpenMessage enables him again.
        if (m_pManager)
            m_pManager->EnableUser(m_pUser, FALSE);
        // Keep this last: CloseMessage ends all the user's dialogs, this one included, so no
        // member should be touched after it.
        g_infoOverlay.CloseMessage();
    }
}

void dlg_message::OnNotify(ui_win*, ui_win*, s32, s32) {}

void dlg_message::OnAccept(ui_win* pTarget)
{
    if (pTarget && pTarget == m_pButton[0])
    {
        dlgbox_Write(m_pAnswer, DLG_ANSWER_FIRST);
        dlg_CloseSelf(this);
        dlg_PlaySound("OptionSelect");
    }
    else if (pTarget && pTarget == m_pButton[1])
    {
        // The overlay's "Done" arrives here, as the second button. The answer is written before
        // the box closes, as in dlg_mcmessage.
        dlgbox_Write(m_pAnswer, DLG_ANSWER_SECOND);
        dlg_CloseSelf(this);
        dlg_PlaySound("OptionCancel");
    }
}

void dlg_message::OnBack(ui_win*)
{
    // The overlay passes FALSE for this, so Back leaves its box open and the time-out or "Done"
    // ends it.
    if (!m_bBackCloses)
        return;
    dlgbox_Write(m_pAnswer, DLG_ANSWER_SECOND);
    dlg_CloseSelf(this);
    dlg_PlaySound("OptionCancel");
}
