// "end chapter summary" and "pause summary".
#include "Support/Screens/Dialogs/dlg_Summary.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "q_file.h"
#include "q_string.h"

namespace
{
// Shows found and total counts for four rows in two dialogs that share their drawing helpers. The
// end-of-chapter dialog takes the counts once in Create, books the misses in the inventory there,
// and lets OnUpdate raise the shown figures row by row; the pause dialog reads the counts afresh
// as it draws. Its second view lists statistics counters in the order held by s_StatOrder, which
// outlives the dialog. TakeVisible copies the first lines of that order into m_Visible, so a
// rotation reaches the screen only after another TakeVisible.
enum : s32
{
    SUMMARY_DONE = 0,
    SUMMARY_FRAME = 1,
    SUMMARY_LEFT = 2,
    SUMMARY_RIGHT = 3,
};

const ui_control_template s_EndControls[] = {
    {SUMMARY_DONE, "IDS_DONE", "button", 198, 370, 224, 24, 0, 0, 1, 1, 0x1},
    {SUMMARY_FRAME, "IDS_NULL", "frame2", 45, 67, 526, 302, 0, 0, 0, 0, 0x3},
};
const ui_dialog_template s_EndTemplate = {"IDS_SUMMARY_SCREEN", 1, 9, 2, s_EndControls};

// The page buttons are not listed here: Create adds them afterwards under SUMMARY_LEFT and
// SUMMARY_RIGHT, so those ids must stay distinct from the ones in this table.
const ui_control_template s_PauseControls[] = {
    {SUMMARY_FRAME, "IDS_NULL", "frame2", 45, 67, 526, 302, 0, 0, 0, 0, 0x3},
    {SUMMARY_DONE, "IDS_SUMMARY_OK", "button", 198, 400, 224, 24, 0, 0, 1, 1, 0x0},
};
const ui_dialog_template s_PauseTemplate = {"IDS_SUMMARY_SCREEN", 1, 9, 2, s_PauseControls};

// Rows: label id, and the top of its band (labels from x 85 to 275, values
// from 335 to 560, each band 50 high).
struct summary_row
{
    const char* pLabel;
    s32 Top;
};
const summary_row s_Rows[SUMMARY_ROW_COUNT] = {
    {"IDS_SILVER_PENNIES", 110},
    {"IDS_COURAGE_POINTS", 175},
    {"IDS_CHESTS", 240},
    {"IDS_QUESTS", 305},
};
constexpr s32 SUMMARY_COURAGE_ROW = 1;
// The counters the end of a chapter adds the misses to, by row.
const s32 s_MissItems[SUMMARY_ROW_COUNT] = {183, 184, 185, 186};

// A rotation of consecutive item indices, each present once. Its contents mean nothing until
// s_bStatOrderSet is true.
s32 s_StatOrder[SUMMARY_STAT_COUNT];
bool s_bStatOrderSet = false;

// Fills the order on first use and leaves one that has already been turned alone, which lets the
// list go on from where it stood.
void summary_EnsureStats()
{
    if (!s_bStatOrderSet)
        summary_ResetStats();
}

// Text in the "large" font, its black shadow 1 pixel right of and 1 below
// it; the text itself sits 2 pixels above the band.
void summary_Text(s32 l, s32 t, s32 r, s32 b, u32 Align, const qwchar* pText)
{
    dlg_ShadowText({l, t - 2, r, b - 2}, Align, qcolor(255, 255, 255, 255), pText);
}

// What both screens draw: the frame, the controls, the dark panel and the title.
void summary_RenderCommon(ui_dialog& Dialog, s32 x, s32 y, qbool bArrows)
{
    g_PauseMgr.RenderDialogFrame(0);
    if (bArrows)
        g_PauseMgr.RenderPageArrows();
    Dialog.ui_dialog::Render(x, y);
    if (g_UiMgr)
    {
        // Drawn after the controls, so it lies over the frame's interior; the rows have to be
        // drawn later still, or the panel would darken them.
        const qcolor Dark(0, 0, 0, 128);
        g_UiMgr->RenderGouraudRect(dlg_VirtualRect(66, 88, 578, 376), Dark, Dark, Dark, Dark, 0);
    }
    dlg_ShadowText({0, -2, 640, 78}, 18, qcolor(255, 255, 255, 255), g_StringMgr.GetString("ui", "IDS_SUMMARY_SCREEN"));
}

// pValues must point to SUMMARY_ROW_COUNT strings in the order of s_Rows.
void summary_RenderRows(const qwstring* pValues)
{
    for (s32 i = 0; i < SUMMARY_ROW_COUNT; i++)
    {
        const s32 t = s_Rows[i].Top;
        summary_Text(85, t, 275, t + 50, 17, g_StringMgr.GetString("ui", s_Rows[i].pLabel));
        summary_Text(335, t, 560, t + 50, 20, pValues[i].Get());
    }
}

// Has to run after ui_dialog::Create, which makes the control looked up here. A control that is
// absent or of another type fails the cast and is skipped.
void summary_SetFrameSkin(ui_dialog& Dialog)
{
    if (ui_frame* pFrame = dynamic_cast<ui_frame*>(Dialog.FindChild(SUMMARY_FRAME)))
        pFrame->SetSkin("frame2");
}
} // namespace

// ---- shared -------------------------------------------------------------------------------------

f32 StepTowards(f32 Current, f32 Target, f32 Rate, f32 TimeStep, qbool bAtLeastOne)
{
    f32 Step = Rate * TimeStep;
    // The end summary casts the result to s32. At its first rate, 15.375, a step is about 0.51,
    // and without this floor the count would stay at 0 until the rate had grown to about 30.
    if (bAtLeastOne && Step < 1.0f)
        Step = 1.0f;
    const f32 Difference = Target - Current;
    // The step is cut to the distance left, so the last one lands on the target: from 9 towards 10
    // with a step of 1.5 gives 10, and from 10 towards 7 with a step of 5 gives 7.
    if (Difference >= 0.0f)
        return Current + (Step < Difference ? Step : Difference);
    return Current - (Step < -Difference ? Step : -Difference);
}

// The index is the row number and must agree with s_Rows and s_MissItems; adding or moving a row
// means changing them together.
summary_counts summary_ReadCounts()
{
    const wembleInventory& Inv = g_WembleInventory;
    summary_counts C;
    C.Found[0] = s32(Inv.GetItemCount(24)); // pennies picked up in this level
    C.Found[1] = s32(Inv.GetItemCount(WEMBLE_ITEM_COURAGE));
    C.Found[2] = s32(Inv.GetItemCount(25)); // chests opened
    C.Found[3] = Inv.GetFinishedQuestCount();
    C.Total[0] = g_PauseMgr.GetSilverPennies();
    C.Total[1] = g_PauseMgr.GetCouragePoints();
    C.Total[2] = g_PauseMgr.GetTreasureChests();
    C.Total[3] = g_PauseMgr.GetMainQuests();
    return C;
}

qwstring summary_ValueText(s32 Found, s32 Total, qbool bHideTotal)
{
    // Two numbers of at most 11 characters, the 3 between them and the terminator need 26, so the
    // text is not cut.
    char Buf[48];
    if (bHideTotal)
        q_sprintf(Buf, sizeof(Buf), "%i / ????", Found);
    else
        q_sprintf(Buf, sizeof(Buf), "%i / %i", Found, Total);
    return qwstring(Buf);
}

// Index is a position in the current order, not an item; a position outside the list gives -1.
s32 summary_GetStatItem(s32 Index)
{
    summary_EnsureStats();
    return Index >= 0 && Index < SUMMARY_STAT_COUNT ? s_StatOrder[Index] : -1;
}

void summary_RotateStats()
{
    summary_EnsureStats();
    const s32 First = s_StatOrder[0];
    // Moves each entry up one place and puts the former first one last: 162, 163 ... 187 becomes
    // 163 ... 187, 162. After 26 turns the order is back where it began.
    for (s32 i = 0; i + 1 < SUMMARY_STAT_COUNT; i++)
        s_StatOrder[i] = s_StatOrder[i + 1];
    s_StatOrder[SUMMARY_STAT_COUNT - 1] = First;
}

void summary_ResetStats()
{
    for (s32 i = 0; i < SUMMARY_STAT_COUNT; i++)
        s_StatOrder[i] = WEMBLE_ITEM_FIRST_STAT + i;
    s_bStatOrderSet = true;
}

qwstring summary_StatName(s32 Item)
{
    qwstring Name(g_StringMgr.GetString("ui", wembleInventory::GetItemName(Item)));
    // Tests the whole part of the undivided count, so a counter that summary_StatValue shows as 0
    // can still have its name shown, for example item 165 at 3.
    if (s32(g_WembleInventory.GetItemCount(Item)) != 0)
        return Name;
    qwstring Marks;
    const s32 n = Name.GetLength() < SUMMARY_NAME_MARKS ? Name.GetLength() : SUMMARY_NAME_MARKS;
    for (s32 i = 0; i < n; i++)
        Marks += qwchar('?');
    return Marks;
}

s32 summary_StatValue(s32 Item)
{
    const s32 Value = s32(g_WembleInventory.GetItemCount(Item));
    // Integer division drops the remainder: a count of 7 shows as 1.
    return Item == 165 || Item == 170 || Item == 171 ? Value / 4 : Value;
}

// ---- "end chapter summary" -------------------------------------------------------------------------

const ui_dialog_template* dlg_end_chapter_summary::GetTemplate()
{
    return &s_EndTemplate;
}

s32 dlg_end_chapter_summary::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                    const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pDone = FindChild(SUMMARY_DONE);
    GotoControl(m_pDone);
    summary_SetFrameSkin(*this);
    const summary_counts C = summary_ReadCounts();
    for (s32 i = 0; i < SUMMARY_ROW_COUNT; i++)
    {
        m_Target[i] = C.Found[i];
        m_Total[i] = C.Total[i];
        m_Shown[i] = 0;
        // What was missed; a count above a total (or no "summary.txt") adds nothing.
        const s32 Missed = C.Total[i] - C.Found[i];
        // The amount is added, not set, so a second Create for the same chapter would count the
        // misses twice. With 40 found of 50, 10 is added. These items are among the statistics
        // counters that the pause summary lists.
        g_WembleInventory.AddItemCount(s_MissItems[i], f32(Missed > 0 ? Missed : 0));
    }
    m_Phase = 0;
    m_Rate = SUMMARY_FIRST_RATE;
    return Result;
}

// The passed time is ignored in favour of SUMMARY_TIME_STEP, so the counting speed depends on the
// number of updates. m_Phase is the row now counting and stays at SUMMARY_ROW_COUNT when the last
// is done.
void dlg_end_chapter_summary::OnUpdate(ui_win*, f32)
{
    ladybug_sprite_list::AdvanceAll();
    if (m_Phase >= SUMMARY_ROW_COUNT)
        return;
    s32& Shown = m_Shown[m_Phase];
    if (Shown < m_Target[m_Phase])
    {
        m_Rate *= SUMMARY_RATE_GROWTH;
        // The cast drops the fraction at each update, so a step between 1 and 2 raises the count
        // by 1.
        Shown = s32(StepTowards(f32(Shown), f32(m_Target[m_Phase]), m_Rate, SUMMARY_TIME_STEP, TRUE));
        return;
    }
    // Moving on takes an update of its own: a target of 3 needs three updates to count and a
    // fourth to pass to the next row, and a target of 0 just the one.
    m_Phase++;
    m_Rate = SUMMARY_NEXT_RATE;
}

// Does not look at m_Phase, so Done works while the rows are still counting; the misses were
// booked in Create, and leaving early loses none.
void dlg_end_chapter_summary::OnAccept(ui_win* pTarget)
{
    if (pTarget == nullptr || pTarget != m_pDone)
        return;
    dlg_PlaySound("OptionSelect");
    g_FrontEndMgr.SetState(g_FrontEndMgr.GetCurrentChapter() >= GAME_CHAPTER_COUNT ? FE_STATE_CREDITS : FE_STATE_VENDOR);
}

qwstring dlg_end_chapter_summary::GetValueText(s32 Row) const
{
    const qbool bHide = Row == SUMMARY_COURAGE_ROW && g_FrontEndMgr.GetCurrentChapter() >= GAME_CHAPTER_COUNT;
    return summary_ValueText(m_Shown[Row], m_Total[Row], bHide);
}

void dlg_end_chapter_summary::Render(s32 x, s32 y)
{
    screens_GetShellHooks().SetBlackOut(FALSE);
    summary_RenderCommon(*this, x, y, FALSE);
    qwstring Values[SUMMARY_ROW_COUNT];
    for (s32 i = 0; i < SUMMARY_ROW_COUNT; i++)
        Values[i] = GetValueText(i);
    summary_RenderRows(Values);
}

// ---- "pause summary" ---------------------------------------------------------------------------

const ui_dialog_template* dlg_pause_summary::GetTemplate()
{
    return &s_PauseTemplate;
}

void dlg_pause_summary::TakeVisible()
{
    for (s32 k = 0; k < SUMMARY_STAT_VISIBLE; k++)
        m_Visible[k] = summary_GetStatItem(k);
}

s32 dlg_pause_summary::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                              const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    m_bStatsView = FALSE;
    m_UpdateCounter = 0;
    TakeVisible();
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    summary_SetFrameSkin(*this);
    pause_AddPageButtons(*this, pManager, pUser, Rect, SUMMARY_LEFT, SUMMARY_RIGHT, &m_pLeft, &m_pRight);
    // Leaves the pointer work to the first OnUpdate, which clears the flag so that it happens once
    // per opening.
    m_bSyncPointer = TRUE;
    return Result;
}

void dlg_pause_summary::OnUpdate(ui_win*, f32)
{
    if (m_bSyncPointer)
    {
        // The pointer stays where the player left it: the control under it takes the focus.
        m_bSyncPointer = FALSE;
        if (m_pManager && m_pUser)
            m_pManager->SetCursorPos(m_pUser, s32(ui_InputValue(INPUT_MOUSE_X_ABS)),
                                     s32(ui_InputValue(INPUT_MOUSE_Y_ABS)));
    }
    if (ui_InputWasPressed(INPUT_PC_BTN_5) && !input_IsMonkeyMode())
    {
        dlg_PlaySound("Inventory_ZButton");
        m_bStatsView = m_bStatsView ? FALSE : TRUE;
        // Restarting the count gives the top line its full stay however the view was left last
        // time.
        if (m_bStatsView)
            m_UpdateCounter = 0;
    }
    // The counter advances only while the statistics view is on; the update that turns the view on
    // already counts as 1, and the 26th turns the list.
    if (m_bStatsView && ++m_UpdateCounter >= SUMMARY_STAT_FRAMES)
    {
        m_UpdateCounter = 0;
        // The rotation must come before TakeVisible, or the screen would lag one line behind the
        // order.
        summary_RotateStats();
        TakeVisible();
    }
    pause_HighlightPageButtons(m_pManager, m_pUser, m_pLeft, m_pRight);
}

void dlg_pause_summary::TurnPage(s32 Delta)
{
    pause_TurnPage(this, Delta, "pause inventory", "pause options");
}

void dlg_pause_summary::OnAccept(ui_win* pTarget)
{
    // The button pointers start as null, so a null target could otherwise match one of them.
    if (pTarget == nullptr)
        return;
    if (pTarget == m_pLeft)
        TurnPage(-1);
    else if (pTarget == m_pRight)
        TurnPage(1);
}

void dlg_pause_summary::OnPage(ui_win*, s32 Delta)
{
    // A Delta other than -1, 0 included, counts as 1.
    TurnPage(Delta == -1 ? -1 : 1);
}

void dlg_pause_summary::OnBack(ui_win*)
{
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
}

// Reads the counts at each call, so unlike the end summary it has no snapshot that could go stale.
qwstring dlg_pause_summary::GetValueText(s32 Row) const
{
    const summary_counts C = summary_ReadCounts();
    const qbool bHide = Row == SUMMARY_COURAGE_ROW && g_FrontEndMgr.GetCurrentChapter() == 11;
    return summary_ValueText(C.Found[Row], C.Total[Row], bHide);
}

void dlg_pause_summary::Render(s32 x, s32 y)
{
    summary_RenderCommon(*this, x, y, TRUE);
    if (!m_bStatsView)
    {
        qwstring Values[SUMMARY_ROW_COUNT];
        for (s32 i = 0; i < SUMMARY_ROW_COUNT; i++)
            Values[i] = GetValueText(i);
        summary_RenderRows(Values);
        return;
    }
    // Every line's band ends at 133: the font's centring puts consecutive
    // lines 18 pixels apart.
    for (s32 k = 0; k < SUMMARY_STAT_VISIBLE; k++)
    {
        const s32 Item = m_Visible[k];
        // Only the middle of the band matters: it is 108 for k = 0, 126 for k = 1 and 360 for k =
        // 14. From k = 2 the top lies below the bottom, and clamping it would pile the lines up.
        const s32 t = 83 + 36 * k;
        char Value[16];
        q_sprintf(Value, sizeof(Value), "%i", summary_StatValue(Item));
        summary_Text(75, t, 330, 133, 17, summary_StatName(Item).Get());
        summary_Text(315, t, 570, 133, 20, qwstring(Value).Get());
    }
}
