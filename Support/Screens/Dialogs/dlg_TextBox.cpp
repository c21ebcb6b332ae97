// "quick tips pc" and "text box".
#include "Support/Screens/Dialogs/dlg_TextBox.h"

#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"

namespace
{
// Runs two independent dialogs that both end through pause_ResumeAndClose. The tips dialog keeps
// an index into s_TipKeys, which Next advances and Render turns into text at each draw. The text
// box draws strings given to it through SetText and pauses the game itself in Create. Control ids
// repeat between the two, so an id has meaning only within the dialog it is looked up in.
enum : s32
{
    TIPS_NEXT = 0,
    TIPS_DONE = 1,
    TEXTBOX_CONTINUE = 0,
    TEXTBOX_FRAME = 1,
};

const ui_control_template s_TipsControls[] = {
    {TIPS_NEXT, "IDS_QUICK_TIP_NEXT", "button", 0, 350, 610, 30, 0, 0, 1, 1, 0x1},
    {TIPS_DONE, "IDS_DONE", "button", 0, 390, 610, 30, 0, 1, 1, 1, 0x1},
};
const ui_dialog_template s_TipsTemplate = {"IDS_QUICK_TIPS_DLG", 2, 9, 2, s_TipsControls};

const ui_control_template s_TextBoxControls[] = {
    {TEXTBOX_CONTINUE, "IDS_CONTINUE", "button", 198, 370, 224, 24, 0, 0, 1, 1, 0x1},
    {TEXTBOX_FRAME, "IDS_NULL", "frame2", 45, 67, 526, 302, 0, 0, 0, 0, 0x3},
};
const ui_dialog_template s_TextBoxTemplate = {"IDS_TEXT_BOX_SCREEN", 1, 9, 2, s_TextBoxControls};

// The order here is the order in which Next shows the tips. The table needs QUICK_TIP_COUNT
// entries, as a shorter list would leave null keys at its end.
const char* const s_TipKeys[QUICK_TIP_COUNT] = {
    "IDS_QUICK_TIP_TARGETING", "IDS_QUICK_TIP_LOCK_PICK",  "IDS_QUICK_TIP_STONES",
    "IDS_QUICK_TIP_SNEAK",     "IDS_QUICK_TIP_VAULT",      "IDS_QUICK_TIP_POWER_UPS",
    "IDS_QUICK_TIP_MOVE",      "IDS_QUICK_TIP_INVENTORY",  "IDS_QUICK_TIP_DEFENSE",
};
} // namespace

const char* quicktips_GetKey(s32 Index)
{
    return Index >= 0 && Index < QUICK_TIP_COUNT ? s_TipKeys[Index] : nullptr;
}

// ---- "quick tips pc" ---------------------------------------------------------------------------

const ui_dialog_template* dlg_quick_tips_pc::GetTemplate()
{
    return &s_TipsTemplate;
}

s32 dlg_quick_tips_pc::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                              const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // The lookups must follow ui_dialog::Create, which makes the controls from the template.
    m_pNext = FindChild(TIPS_NEXT);
    m_pDone = FindChild(TIPS_DONE);
    m_TipIndex = 0;
    return Result;
}

void dlg_quick_tips_pc::OnAccept(ui_win* pTarget)
{
    // Without this test a null target would match a button pointer that is itself null.
    if (pTarget == nullptr)
        return;
    if (pTarget == m_pNext)
    {
        dlg_PlaySound("OptionSelect");
        // The remainder wraps 8 + 1 to 0 and keeps the index within the table, so the key Render
        // asks for is not null.
        m_TipIndex = (m_TipIndex + 1) % QUICK_TIP_COUNT;
    }
    else if (pTarget == m_pDone)
    {
        dlg_PlaySound("OptionSelect");
        pause_ResumeAndClose(this);
    }
}

void dlg_quick_tips_pc::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    ui_dialog::Render(x, y);
    const qcolor White(255, 255, 255, 255);
    dlg_ShadowText({0, -2, 640, 78}, 18, White, g_StringMgr.GetString("ui", "IDS_QUICK_TIPS"));
    dlg_ShadowTextWrap({85, 98, 555, 328}, 18, White, g_StringMgr.GetString("ui", quicktips_GetKey(m_TipIndex)));
}

// ---- "text box" --------------------------------------------------------------------------------

const ui_dialog_template* dlg_TextBox::GetTemplate()
{
    return &s_TextBoxTemplate;
}

s32 dlg_TextBox::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                        ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pContinue = FindChild(TEXTBOX_CONTINUE);
    m_pFrame = FindChild(TEXTBOX_FRAME);
    // The cast gives null for an absent control or one of another type, and the skin is then left
    // as it is.
    if (ui_frame* pFrame = dynamic_cast<ui_frame*>(m_pFrame))
        pFrame->SetSkin("frame2");
    GotoControl(m_pContinue);
    if (pManager && pUser)
        pManager->SetUserBackground(pUser, -1);
    // The pause taken here is given back by pause_ResumeAndClose in OnAccept and OnBack; a new way
    // out of the dialog needs that call too, or the game stays paused.
    g_PauseMgr.SetPaused(TRUE, PAUSE_PAGE_OPTIONS);
    return Result;
}

// Replaces both strings, so a null title also removes an earlier one. Create does not touch them,
// which allows the call before or after it.
void dlg_TextBox::SetText(const qwchar* pTitle, const qwchar* pText)
{
    m_Title = pTitle ? pTitle : u"";
    m_Text = pText ? pText : u"";
}

void dlg_TextBox::OnAccept(ui_win* pTarget)
{
    if (pTarget == nullptr || pTarget != m_pContinue)
        return;
    pause_ResumeAndClose(this);
}

// Back counts only when the target is the Continue button, as in OnAccept. Unlike OnAccept it also
// empties the strings and disables the user, and it does so before the call that closes the
// dialog.
void dlg_TextBox::OnBack(ui_win* pTarget)
{
    if (pTarget == nullptr || pTarget != m_pContinue)
        return;
    m_Title.Clear();
    m_Text.Clear();
    if (m_pManager && m_pUser)
        m_pManager->EnableUser(m_pUser, FALSE);
    pause_ResumeAndClose(this);
}

void dlg_TextBox::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    ui_dialog::Render(x, y);
    // Without a manager the frame and the controls have been drawn already; just the panel and the
    // strings are left out.
    if (!g_UiMgr)
        return;
    const qcolor Dark(0, 0, 0, 128);
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(66, 88, 578, 376), Dark, Dark, Dark, Dark, 0);
    // Title and text: the black pass two pixels to the right at the same height.
    const s32 Font = g_UiMgr->FindFont("large");
    const qcolor Black(0, 0, 0, 255), White(255, 255, 255, 255);
    // Black goes first so that the white pass covers it. The rectangles run from 1 and from -1,
    // which gives the two-pixel offset and keeps the pair centred on the 640-wide screen.
    g_UiMgr->RenderText(Font, dlg_VirtualRect(1, -1, 641, 79), 18, Black, m_Title.Get());
    g_UiMgr->RenderText(Font, dlg_VirtualRect(-1, -1, 639, 79), 18, White, m_Title.Get());
    g_UiMgr->RenderText(Font, dlg_VirtualRect(1, 15, 641, 447), 18, Black, m_Text.Get());
    g_UiMgr->RenderText(Font, dlg_VirtualRect(-1, 15, 639, 447), 18, White, m_Text.Get());
}
