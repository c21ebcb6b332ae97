// "front options video pc" and "options video pc".
#include "Support/Screens/Dialogs/dlg_Video.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_PcLooks.h"
#include "q_debug.h"
#include "q_memory.h"

namespace
{
// Create finds the controls by these ids, not by their place in the table, so the frame can be
// listed first although its id is 9. Two rows sharing an id could not be told apart.
enum : s32
{
    VIDEO_GAMMA_LABEL = 0,
    VIDEO_GAMMA_SLIDER = 1,
    VIDEO_RES_LABEL = 4,
    VIDEO_RES_LIST = 5,
    VIDEO_APPLY = 6,
    VIDEO_RESTORE = 7,
    VIDEO_DONE = 8,
    VIDEO_FRAME = 9,
};
// The slider ends at x 355 (205 + 150), which leaves room on its right for the gamma picture that
// RenderBase draws at x 400.
const ui_control_template s_VideoControls[] = {
    {VIDEO_FRAME, "IDS_NULL", "frame2", -16, -16, 640, 480, 0, 0, 0, 0, 0x2},
    {VIDEO_GAMMA_LABEL, "IDS_OPTIONS_VIDEO_PC_GAMMA", "text", 75, 75, 100, 30, 0, 0, 0, 0, 0x1},
    {VIDEO_GAMMA_SLIDER, "IDS_NULL", "slider", 205, 75, 150, 30, 0, 0, 1, 1, 0x1},
    {VIDEO_RES_LABEL, "IDS_OPTIONS_VIDEO_PC_RESOLUTION", "text", 75, 235, 100, 30, 0, 0, 0, 0, 0x1},
    {VIDEO_RES_LIST, "IDS_NULL", "listbox", 205, 235, 300, 75, 0, 2, 1, 1, 0x1},
    {VIDEO_APPLY, "IDS_APPLY", "button", 0, 340, 620, 30, 0, 3, 1, 1, 0x1},
    {VIDEO_RESTORE, "IDS_RESTORE_DEFAULT", "button", 0, 380, 620, 30, 0, 4, 1, 1, 0x1},
    {VIDEO_DONE, "IDS_DONE", "button", 0, 420, 620, 30, 0, 5, 1, 1, 0x1},
};
const ui_dialog_template s_VideoTemplate = {"IDS_FE_OPTIONS_VIDEO_SCREEN", 1, 9, 8, s_VideoControls};

// The slider counts whole steps, so one step changes gamma by 2.5 / 150, about 0.017.
constexpr s32 VIDEO_SLIDER_MAX = 150;
constexpr f32 VIDEO_GAMMA_MIN = 0.5f;
constexpr f32 VIDEO_GAMMA_SPAN = 2.5f;
constexpr f32 VIDEO_KEEP_SECONDS = 20.0f;
constexpr u32 VIDEO_LABEL_FLAGS = 340;

// While this is null, Create asks the adapter for its modes.
video_mode_source s_VideoModeSource = nullptr;

// The adapter's modes (format 22, at least 640 x 480, in its order).
std::vector<video_display_mode> video_AdapterModes()
{
    std::vector<video_display_mode> Modes;
    s32 Count = 0;
    // The array belongs to the caller and is released with q_free below. A null result gives an
    // empty list.
    D3DDISPLAYMODE* p = eng_GetDisplayModes(&Count);
    for (s32 i = 0; p && i < Count; i++)
        Modes.push_back({s32(p[i].Width), s32(p[i].Height), s32(p[i].RefreshRate), s32(p[i].Format)});
    if (p)
        q_free(p);
    return Modes;
}
} // namespace

// Linear map: slider 30 gives 30 / 150 * 2.5 + 0.5 = 1.0.
f32 video_GammaFromSlider(s32 Slider)
{
    return f32(Slider) / f32(VIDEO_SLIDER_MAX) * VIDEO_GAMMA_SPAN + VIDEO_GAMMA_MIN;
}

s32 video_SliderFromGamma(f32 Gamma)
{
    return s32((Gamma - VIDEO_GAMMA_MIN) / VIDEO_GAMMA_SPAN * f32(VIDEO_SLIDER_MAX));
}

// Create reads the source once, so a change here reaches only screens created afterwards.
void video_SetModeSource(video_mode_source Source)
{
    s_VideoModeSource = Source;
}

// ---- the base ------------------------------------------------------------------------------------

const ui_dialog_template* dlg_video_base::GetTemplate()
{
    return &s_VideoTemplate;
}

// Covers a dialog deleted without Destroy: the picture must leave vram before the bitmap member
// goes. After Destroy the flag is already false and nothing is unregistered twice.
dlg_video_base::~dlg_video_base()
{
    if (m_bPictureRegistered)
        vram_Unregister(&m_GammaPicture);
    m_bPictureRegistered = FALSE;
}

s32 dlg_video_base::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                           const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    // Initial stays the size at opening, for Restore. LastGood is the last kept size, and Pending
    // the last one requested. With all three equal at first, Done without an Apply simply keeps
    // the current size.
    m_InitialW = m_LastGoodW = m_PendingW = eng_GetWidth();
    m_InitialH = m_LastGoodH = m_PendingH = eng_GetHeight();
    // The child controls come from the template, so FindChild can be used only after the base has
    // created them.
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pResolutionLabel = FindChild(VIDEO_RES_LABEL);
    m_pResolutionList = dynamic_cast<ui_listbox*>(FindChild(VIDEO_RES_LIST));
    if (m_pResolutionList)
    {
        m_pResolutionList->SetBackgroundColor(qcolor(0, 0, 0, 0));
        m_pResolutionList->SetFont("small");
    }

    const std::vector<video_display_mode> Modes = s_VideoModeSource ? s_VideoModeSource() : video_AdapterModes();
    // videomode_Build fills m_Modes and returns the row to select for the current size.
    const s32 Current = videomode_Build(Modes.data(), s32(Modes.size()), eng_GetWidth(), eng_GetHeight(),
                                        s32(eng_GetBackBufferFormat()), m_Modes);
    if (m_pResolutionList)
    {
        for (size_t i = 0; i < m_Modes.size(); i++)
            m_pResolutionList->AddItem(m_Modes[i].Text, s32(i));
        m_pResolutionList->SetSelection(Current);
    }

    m_pGammaLabel = FindChild(VIDEO_GAMMA_LABEL);
    m_pGammaSlider = dynamic_cast<ui_slider*>(FindChild(VIDEO_GAMMA_SLIDER));
    m_pApply = FindChild(VIDEO_APPLY);
    m_pRestore = FindChild(VIDEO_RESTORE);
    m_pDone = FindChild(VIDEO_DONE);
    m_pFrame = FindChild(VIDEO_FRAME);
    if (m_pGammaSlider)
    {
        m_pGammaSlider->SetRange(0, VIDEO_SLIDER_MAX);
        // OnUpdate writes the slider's value back to the engine, so the gamma in use settles on
        // the slider's step at the first update.
        m_pGammaSlider->SetValue(video_SliderFromGamma(eng_GetGamma()));
    }
    if (m_pGammaLabel)
        m_pGammaLabel->SetLabelFlags(VIDEO_LABEL_FLAGS);
    if (m_pResolutionLabel)
        m_pResolutionLabel->SetLabelFlags(VIDEO_LABEL_FLAGS);

    // A missing picture is only logged. The flag stays false, so neither Destroy nor the
    // destructor unregisters it.
    if (m_GammaPicture.Load(g_RscMgr.MakePath("Gamma_snapshot.qbmp", "UI")))
        m_bPictureRegistered = vram_Register(&m_GammaPicture) > 0;
    else
        q_DebugMsg("dlg_video_base: the gamma picture Gamma_snapshot.qbmp is missing\n");

    m_pKeepBox = nullptr;
    m_KeepAnswer = 0;
    GotoControl(m_pDone);
    // Records the focus just given to Done, so that opening the screen is not taken for a cursor
    // move in OnUpdate.
    m_FocusIndex = FocusIndex();
    return Result;
}

void dlg_video_base::Destroy()
{
    if (m_bPictureRegistered)
        vram_Unregister(&m_GammaPicture);
    m_bPictureRegistered = FALSE;
    m_GammaPicture.Kill();
    ui_dialog::Destroy();
}

// Requests the mode and notes it as pending. LastGood is left alone, because it is the size to
// return to if the player does not confirm.
void dlg_video_base::Apply(const video_mode_entry& Entry)
{
    m_PendingW = Entry.Width;
    m_PendingH = Entry.Height;
    q_DebugMsg("Applying %dx%d (Last Good %dx%d, Initial %dx%d)\n", m_PendingW, m_PendingH, m_LastGoodW, m_LastGoodH,
               m_InitialW, m_InitialH);
    // The new size shows after the device's reset.
    eng_RequestModeChange(Entry.Width, Entry.Height, Entry.Format, eng_IsWindowed() ? 1 : 0);
}

// Makes the pending size the last good one and writes the display settings. The log line comes
// first so that it can still show the old value.
void dlg_video_base::Keep()
{
    q_DebugMsg("LastGood %dx%d (was %dx%d, Initial %dx%d)\n", m_PendingW, m_PendingH, m_LastGoodW, m_LastGoodH,
               m_InitialW, m_InitialH);
    m_LastGoodW = m_PendingW;
    m_LastGoodH = m_PendingH;
    eng_SaveDisplaySettings();
}

// Serves both Restore (the initial size) and a refused or timed-out keep box (the last good size).
// Apply must come before Keep, since Keep copies the pending size that Apply sets.
void dlg_video_base::Revert(s32 Width, s32 Height)
{
    // A size the list does not hold in 32 bits is not applied.
    const s32 At = videomode_Find(m_Modes, Width, Height);
    if (At < 0)
        return;
    if (m_pResolutionList)
        m_pResolutionList->SetSelection(At);
    Apply(m_Modes[size_t(At)]);
    Keep();
}

void dlg_video_base::OpenKeepBox()
{
    dlg_mcmessage* pBox = dynamic_cast<dlg_mcmessage*>(dlg_Open("mcmessage", dlg_BoxRect(), 0x25));
    if (!pBox)
    {
        // Without a box nobody can confirm: the new size is kept.
        Keep();
        return;
    }
    m_pKeepBox = pBox;
    // The answer is cleared before the box gets its address, so OnUpdate cannot act on one left by
    // an earlier box. The box answers through this member, so the dialog has to outlive it.
    m_KeepAnswer = 0;
    pBox->OpenYesNo(u"", g_StringMgr.GetString("ui", "IDS_YES"), g_StringMgr.GetString("ui", "IDS_NO"),
                    g_StringMgr.GetString("ui", "IDS_KEEP_RESOLUTION"), qcolor(200, 200, 200, 255), &m_KeepAnswer,
                    FALSE, TRUE);
    pBox->SetTimeOut(VIDEO_KEEP_SECONDS);
}

void dlg_video_base::OnAccept(ui_win* pTarget)
{
    if (!pTarget)
        return;
    if (pTarget == m_pApply)
    {
        dlg_PlaySound("OptionSelect");
        if (!m_pResolutionList || m_pResolutionList->GetSelection() < 0)
            return;
        const qwstring Selected(m_pResolutionList->GetSelectedText());
        // The entry is found by its text rather than by the item's index. If two entries had the
        // same text, the first would be applied.
        for (const video_mode_entry& E : m_Modes)
            if (E.Text == Selected)
            {
                Apply(E);
                // With a box already open, no second one is stacked on it.
                if (!m_pKeepBox)
                    OpenKeepBox();
                break;
            }
    }
    else if (pTarget == m_pRestore)
    {
        dlg_PlaySound("OptionSelect");
        // If the initial size is not in the list, Revert does nothing, but gamma still returns to
        // 1.0.
        Revert(m_InitialW, m_InitialH);
        eng_SetGamma(1.0f);
        // The slider has to follow, because the next OnUpdate sets gamma from it and would undo
        // the reset. Gamma 1.0 is position 30.
        if (m_pGammaSlider)
            m_pGammaSlider->SetValue(video_SliderFromGamma(1.0f));
    }
    else if (pTarget == m_pDone)
    {
        // The base only saves. Closing is left to the variants, which leave to different places.
        Keep();
        dlg_PlaySound("OptionSelect");
    }
    else if (pTarget == m_pResolutionList)
        dlg_PlaySound("OptionSelect");
}

// The focused choice among the slider, the list and the three buttons (-1: none).
s32 dlg_video_base::FocusIndex() const
{
    ui_win* const Controls[] = {m_pGammaSlider, m_pResolutionList, m_pApply, m_pRestore, m_pDone};
    return dlg_FocusIndex(Controls, 5, -1);
}

void dlg_video_base::OnBack(ui_win*)
{
    // While the keep box waits, Back is ignored, so the screen stays to receive the answer.
    if (m_pKeepBox)
        return;
    dlg_PlaySound("OptionCancel");
    dlg_CloseSelf(this);
}

void dlg_video_base::OnUpdate(ui_win*, f32)
{
    // The focus moving from control to control is heard, as on every screen.
    const s32 Focus = FocusIndex();
    if (Focus >= 0)
        dlg_CursorSound(Focus, &m_FocusIndex);
    if (m_pGammaSlider)
    {
        // Gamma is set again on each update, whether or not the slider moved, so the slider's
        // position overrides a value set elsewhere while the screen is open.
        eng_SetGamma(video_GammaFromSlider(m_pGammaSlider->GetValue()));
        // A display that refuses the ramp still gets the value kept and saved.
        if (g_EngState.GammaMode == 3 && !m_bGammaRefusalLogged)
        {
            m_bGammaRefusalLogged = TRUE;
            q_DebugMsg("dlg_video_base: the display refuses the gamma ramp; gamma %.2f is kept and saved\n",
                       double(eng_GetGamma()));
        }
    }
    if (!m_pKeepBox)
        return;
    // Until one of the three answers arrives, the function returns early and the box pointer stays
    // set.
    if (m_KeepAnswer == DLG_ANSWER_FIRST)
        Keep();
    else if (m_KeepAnswer == DLG_ANSWER_SECOND || m_KeepAnswer == DLG_ANSWER_TIMED_OUT)
        Revert(m_LastGoodW, m_LastGoodH);
    else
        return;
    // Clearing the pointer lets Back work again and lets the next Apply open a new box.
    m_pKeepBox = nullptr;
}

void dlg_video_base::RenderBase(s32 x, s32 y)
{
    // The controls are drawn first, then the picture, then the highlight around the list.
    ui_dialog::Render(x, y);
    dlgpc_DrawPicture(*this, m_GammaPicture, 400, 80, 200, 150);
    dlgpc_HighlightAround(m_pResolutionList);
}

void dlg_video_base::Render(s32 x, s32 y)
{
    RenderBase(x, y);
}

// ---- the variants ------------------------------------------------------------------------------

s32 dlg_front_options_video_pc::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                       const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = dlg_video_base::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // The frame pointer is filled by the base's Create, so this can only follow it.
    if (m_pFrame)
        m_pFrame->SetFlag(WF_VISIBLE, TRUE);
    return Result;
}

void dlg_front_options_video_pc::Render(s32 x, s32 y)
{
    dlgpc_RenderFrontShade();
    RenderBase(x, y);
    dlgpc_RenderTitle("IDS_OPTIONS_SCREEN");
}

void dlg_front_options_video_pc::OnAccept(ui_win* pTarget)
{
    dlg_video_base::OnAccept(pTarget);
    // The base has already saved at this point. The null test matters when the Done control was
    // not found: a null target would otherwise equal the null m_pDone and close the screen.
    if (pTarget && pTarget == m_pDone)
        dlg_CloseSelf(this);
}

void dlg_options_video_pc::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    RenderBase(x, y);
    dlgpc_RenderTitleText("VIDEO");
}

void dlg_options_video_pc::OnAccept(ui_win* pTarget)
{
    dlg_video_base::OnAccept(pTarget);
    // Leaves through the pause options, where the front-end variant just closes itself.
    if (pTarget && pTarget == m_pDone)
        dlgpc_CloseToPauseOptions(this);
}

void dlg_options_video_pc::OnBack(ui_win*)
{
    // Back leaves as Done does: the pause options open again, so the paused
    // game is never left without a page.
    if (m_pKeepBox)
        return;
    dlg_PlaySound("OptionCancel");
    dlgpc_CloseToPauseOptions(this);
}
