// The shared part of every game screen: registration, placement, sounds, the
// cursor-sound rule, shadowed text, the three-choice base and the shell's
// services.
#include "Support/Screens/Boxes/DialogPattern.h"

#include "q_time.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_hooktable.h"

namespace
{
void dlgpat_Nothing() {}
qbool dlgpat_No() { return FALSE; }
qbool dlgpat_Yes() { return TRUE; }
void dlgpat_Flag(qbool) {}

// Every member gets a function, so callers can call through the table without testing for null. A
// member added to screens_shell_hooks needs its line here too, because H starts out uninitialised.
screens_shell_hooks dlgpat_Defaults()
{
    screens_shell_hooks H;
    H.PauseLogic = dlgpat_Nothing;
    H.ResumeLogic = dlgpat_Nothing;
    H.IsLevelRunning = dlgpat_No;
    H.EndLevelRun = dlgpat_Nothing;
    H.RequestSystemMenu = dlgpat_Nothing;
    H.RequestAppQuit = dlgpat_Nothing;
    H.IsDemoMode = dlgpat_Yes;
    H.IsDevMode = dlgpat_No;
    H.IsPauseExitEnabled = dlgpat_No;
    H.GetBlackOut = dlgpat_No;
    H.SetBlackOut = dlgpat_Flag;
    H.SetDemoMark = dlgpat_Flag;
    H.GetDemoMark = dlgpat_No;
    return H;
}
// The order of these two definitions matters: s_Shell copies s_DefaultShell during start-up, and
// statics of one source file are initialised from top to bottom.
const screens_shell_hooks s_DefaultShell = dlgpat_Defaults();
screens_shell_hooks s_Shell = s_DefaultShell;
screens_clock_fn s_ScreensClock = nullptr;
} // namespace

void screens_SetClock(screens_clock_fn Clock)
{
    s_ScreensClock = Clock;
}

f64 screens_Now()
{
    // Both tick values become f64 before the division, so the fraction survives: 1500 ticks at
    // 1000 per second give 1.5, where whole numbers would give 1.
    return s_ScreensClock ? s_ScreensClock() : f64(q_GetTime()) / f64(q_GetTicksPerSecond());
}

void screens_SetShellHooks(const screens_shell_hooks* pHooks)
{
    // The table is copied, so the caller's struct need not stay alive. Null swaps in the whole
    // default table. Single null members are not filled in, so a caller should start from
    // screens_GetDefaultShellHooks and change what it needs.
    s_Shell = pHooks ? *pHooks : s_DefaultShell;
}

Q_HOOK_TABLE(screens_shell_hooks);
const screens_shell_hooks& screens_GetShellHooks()
{
    // The reference is to the live table: a caller that keeps it sees the hooks of a later
    // screens_SetShellHooks.
    return s_Shell;
}

const screens_shell_hooks& screens_GetDefaultShellHooks()
{
    return s_DefaultShell;
}

void dlg_PlaySound(const char* pName)
{
    g_AudioMgr.Play(pName, 1);
}

s32 dlg_RegisterClasses(ui_manager* pManager, const dlg_class_slot* pSlots, s32 Count, const char* pOwner)
{
    s32 Registered = 0;
    for (s32 i = 0; i < Count; i++)
    {
        const dlg_class_slot& S = pSlots[i];
        // The empty slot is tested before the manager, so it is logged even when pManager is null.
        // With 5 slots, one of them empty and one refused by the manager, the result is 3; with no
        // manager it is 0.
        if (S.Creator == nullptr)
        {
            q_DebugMsg("%s: the dialog class \"%s\" is not built yet; it does not open\n", pOwner, S.pName);
            continue;
        }
        if (pManager && pManager->RegisterDialogClass(S.pName, S.pTemplate, S.Creator))
            Registered++;
    }
    return Registered;
}

irect dlg_ScreenRect()
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // At 640 x 480 this gives {16, 16, 624, 464}.
    return {16, 16, W - 16, H - 16};
}

irect dlg_BoxRect()
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // These are real pixels, not virtual ones, so the box keeps its size at any resolution. At 640
    // x 480 it is {170, 140, 470, 340}.
    return {W / 2 - 150, H / 2 - 100, W / 2 + 150, H / 2 + 100};
}

ui_dialog* dlg_Open(const char* pName, const irect& Rect, u32 Flags)
{
    // Without a manager or a user the result is also null, but nothing is logged. Callers have to
    // test the pointer in both cases.
    if (!g_UiMgr || !g_UiUser)
        return nullptr;
    ui_dialog* pDialog = g_UiMgr->OpenDialog(g_UiUser, pName, Rect.l, Rect.t, Rect.r, Rect.b, nullptr, Flags, 0);
    if (pDialog == nullptr)
        q_DebugMsg("dlg_Open: no dialog class \"%s\" is registered; nothing opens\n", pName ? pName : "(null)");
    g_UiMgr->SetUserBackground(g_UiUser, -1);
    return pDialog;
}

void dlg_CloseTop()
{
    if (g_UiMgr && g_UiUser)
        g_UiMgr->EndDialog(g_UiUser, TRUE);
}

void dlg_HideControl(ui_win* pControl)
{
    if (pControl == nullptr)
        return;
    pControl->SetFlag(WF_VISIBLE, FALSE);
    pControl->SetFlag(WF_STATIC, TRUE);
}

irect dlg_VirtualRect(s32 l, s32 t, s32 r, s32 b)
{
    return {ui_VirtualToScreenX(l), ui_VirtualToScreenY(t), ui_VirtualToScreenX(r), ui_VirtualToScreenY(b)};
}

namespace
{
// The shared body of the three text functions. The rectangle is already in screen pixels here, so
// the shadow is one real pixel away at any resolution.
void dlg_DrawShadowed(const irect& R, u32 Flags, const qcolor& Color, const qwchar* pText, bool bWrap)
{
    if (!g_UiMgr || !pText)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    const irect Shadow = {R.l + 1, R.t + 1, R.r + 1, R.b + 1};
    // The shadow takes the text's alpha, so both fade together.
    const qcolor Black(0, 0, 0, Color.A);
    if (bWrap)
    {
        g_UiMgr->RenderText_Wrap(Font, Shadow, Flags, Black, pText);
        g_UiMgr->RenderText_Wrap(Font, R, Flags, Color, pText);
        return;
    }
    // The shadow goes first, so that the coloured text covers it.
    g_UiMgr->RenderText(Font, Shadow, Flags, Black, pText);
    g_UiMgr->RenderText(Font, R, Flags, Color, pText);
}
} // namespace

void dlg_ShadowText(const irect& Virtual, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    dlg_DrawShadowed(dlg_VirtualRect(Virtual.l, Virtual.t, Virtual.r, Virtual.b), Flags, Color, pText, false);
}

void dlg_ShadowTextWrap(const irect& Virtual, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    dlg_DrawShadowed(dlg_VirtualRect(Virtual.l, Virtual.t, Virtual.r, Virtual.b), Flags, Color, pText, true);
}

void dlg_ShadowTextOnScreen(const irect& Screen, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    dlg_DrawShadowed(Screen, Flags, Color, pText, false);
}

s32 dlg_FocusIndex(ui_win* const* ppControls, s32 Count, s32 None)
{
    // Null entries are skipped, so a control missing from the template does not shift the indices
    // of the others.
    for (s32 i = 0; i < Count; i++)
        if (ppControls[i] && ppControls[i]->GetFlag(WF_HIGHLIGHT))
            return i;
    return None;
}

void dlg_CursorSound(s32 Index, s32* pStored)
{
    // The None value of dlg_FocusIndex counts as an index like the others: going from 0 to 255
    // plays the sound and stores 255, and coming back to 0 plays it again. While the index stays
    // the same, calls on each update are silent.
    if (Index == *pStored)
        return;
    dlg_PlaySound("CursorMove");
    *pStored = Index;
}

// ---- screens left only by Done ---------------------------------------------------------------

namespace
{
constexpr f64 DLG_BACK_HINT_SECONDS = 3.0;
}

void dlg_back_hint::Refuse()
{
    dlg_PlaySound("OptionCancel");
    // Each refusal restarts the time: refused at 10.0 the note lasts until 13.0, and refused again
    // at 12.0 it lasts until 15.0.
    m_Until = screens_Now() + DLG_BACK_HINT_SECONDS;
}

bool dlg_back_hint::IsScreenOnTop() const
{
    // The top dialog is looked up for the screen's own user, not for g_UiUser.
    return g_UiMgr && g_UiMgr->GetTopDialog(m_Screen.GetUser()) == &m_Screen;
}

bool dlg_back_hint::IsShown() const
{
    return screens_Now() < m_Until && IsScreenOnTop();
}

// Expects to run on each draw of the screen. Ending the note happens here and not in IsShown,
// which is const and only hides it while the screen is covered.
void dlg_back_hint::Render(s32 Top)
{
    // A screen opened over this one (drawn over it, as the audio screen over
    // the options) ends the note: it never shows through on the next screen.
    if (!IsScreenOnTop())
        m_Until = -1.0;
    if (IsShown())
        dlg_ShadowText({0, Top, 640, Top + 30}, 18, qcolor(255, 255, 255, 255),
                       g_StringMgr.GetString("ui", "IDS_BACK_WITH_DONE"));
}

// ---- the three-choice base -----------------------------------------------------------------

s32 dlg_three_choice::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                             const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    // The base class goes first: it receives the template, and FindChild looks for the controls
    // made from it. The template has to number the three choices 0, 1 and 2.
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    for (s32 i = 0; i < 3; i++)
        m_pChoice[i] = FindChild(i);
    // The stored cursor matches the control that gets the focus on the next line, so the first
    // OnUpdate plays no "CursorMove".
    m_Cursor = 0;
    GotoControl(m_pChoice[0]);
    return Result;
}

void dlg_three_choice::OnUpdate(ui_win*, f32)
{
    // 255 stands for "no choice has the focus", a value outside the indices 0 to 2.
    dlg_CursorSound(dlg_FocusIndex(m_pChoice, 3, 255), &m_Cursor);
}

void dlg_three_choice::Render(s32 x, s32 y)
{
    ui_dialog::Render(x, y);
}

// The base takes no action on a choice; a derived menu overrides this to act on its own controls.
void dlg_three_choice::OnAccept(ui_win*) {}

void dlg_three_choice::OnBack(ui_win*)
{
    m_BackHint.Refuse();
}

bool dlg_FileExists(const char* pPath)
{
    // A null path is turned away before q_fopen and counts as a missing file.
    Q_FILE* pFile = pPath ? q_fopen(pPath, "rb") : nullptr;
    if (!pFile)
        return false;
    q_fclose(pFile);
    return true;
}
