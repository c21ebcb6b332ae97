// "pause questlog", the scrolling window and the held quest items.
#include "Support/Screens/Dialogs/dlg_QuestLog.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/Hud/Hud.h"
#include "q_file.h"
#include "q_string.h"

namespace
{
// Two kinds of number share this enum: the control ids used by the template, FindChild and
// AddButton, and the two QLOG_BMP values, which are pause manager bitmaps for BindBitmap. The BMP
// values also serve as "this arrow is drawn" marks in m_UpArrow and m_DownArrow, where -1 means
// hidden.
enum : s32
{
    QLOG_EXIT = 0,
    QLOG_UPPER_FRAME = 2,
    QLOG_LOWER_FRAME = 3,
    QLOG_LEFT = 5,
    QLOG_RIGHT = 6,
    QLOG_UP_ARROW = 7,
    QLOG_DOWN_ARROW = 8,
    QLOG_BMP_UP = 42,
    QLOG_BMP_DOWN = 35,
};

// Just the two frames and the exit button come from the template; Create adds the page buttons and
// the scroll arrows in code.
const ui_control_template s_QuestLogControls[] = {
    {QLOG_UPPER_FRAME, "IDS_NULL", "frame2", 30, 70, 552, 130, 0, 0, 0, 0, 0x3},
    {QLOG_LOWER_FRAME, "IDS_NULL", "frame2", 30, 220, 552, 175, 0, 0, 0, 0, 0x3},
    {QLOG_EXIT, "IDS_QUESTLOG_EXIT", "button", 50, 300, 96, 24, 0, 1, 1, 1, 0x0},
};
const ui_dialog_template s_QuestLogTemplate = {"IDS_QUESTLOG_SCREEN", 1, 9, 3, s_QuestLogControls};

// Virtual-screen layout: the model's viewport and the two arrows.
constexpr s32 QLOG_MODEL_X = 228, QLOG_MODEL_Y = 267, QLOG_MODEL_W = 173, QLOG_MODEL_H = 165;
constexpr s32 QLOG_ARROW_X = 304, QLOG_UP_Y = 90, QLOG_DOWN_Y = 194, QLOG_ARROW_W = 32, QLOG_ARROW_H = 16;

const qcolor s_White(255, 255, 255, 255);
const qcolor s_Grey(200, 200, 200, 255);

// The raw slot of the n-th used active-quest slot, -1 when there is none.
s32 questlog_Slot(s32 n)
{
    // Seen counts used slots, and the && keeps an empty slot from advancing it. With slots 0, 3
    // and 5 used, n = 1 fails at slot 0, raises Seen to 1 and matches at slot 3. A negative n, or
    // one past the last quest, gives -1.
    s32 Seen = 0;
    for (s32 Slot = 0; Slot < WEMBLE_QUEST_SLOTS; Slot++)
        if (g_WembleInventory.GetActiveQuestSlot(Slot) != -1 && Seen++ == n)
            return Slot;
    return -1;
}

// Text in the "large" font in a virtual rectangle, its black shadow Offset
// pixels right of and below it, in the text's own alpha.
void questlog_Text(s32 l, s32 t, s32 r, s32 b, s32 Offset, u32 Flags, const qcolor& Color, const qwchar* pText)
{
    if (!g_UiMgr || !pText)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    // The shadow goes first so that the text covers it.
    g_UiMgr->RenderText(Font, dlg_VirtualRect(l + Offset, t + Offset, r + Offset, b + Offset), Flags,
                        qcolor(0, 0, 0, Color.A), pText);
    g_UiMgr->RenderText(Font, dlg_VirtualRect(l, t, r, b), Flags, Color, pText);
}

// A list line: the selected line's text sits 2 pixels higher with a 2-pixel shadow.
void questlog_LineText(s32 k, bool bSelected, const qcolor& Color, const qwchar* pText)
{
    // Lines are 36 virtual pixels apart: k = 0, 1, 2 start at 88, 124 and 160. RenderQuestList
    // repeats this formula for its icons, so change both together.
    const s32 Top = 88 + 36 * k;
    if (bSelected)
        questlog_Text(80, Top - 2, 305, 136, 2, 17, Color, pText);
    else
        questlog_Text(80, Top, 305, 138, 1, 17, Color, pText);
}
} // namespace

// Rows in use of the current list, the smaller of its length and QUESTLOG_LINES. Create and
// SetList set it together with m_ListLength; scrolling and drawing rely on the two agreeing.
s32 dlg_pause_questlog::s_LinesShown = 0;

s32 quest_CollectHeldItems(s32 (&Items)[QUEST_ITEM_LIST_MAX])
{
    s32 Count = 0;
    for (s32& Item : Items)
        Item = -1;
    // Types are taken in ascending order. The Count test comes before the write, so a full array
    // ends the scan and further quest items are left out; unused entries stay -1.
    for (s32 Type = 0; Type < wembleInventory::GetItemTypeCount() && Count < QUEST_ITEM_LIST_MAX; Type++)
        if (g_WembleInventory.GetItemCount(Type) != 0.0f && wembleInventory::IsQuestItem(Type))
            Items[Count++] = Type;
    return Count;
}

bool quest_list_window::MoveUp(s32 Count)
{
    if (Count == 0)
        return false;
    if (--Line < 0)
    {
        Line = 0;
        if (Top > 0)
            Top--;
    }
    if (Selection - 1 < 0)
        return false;
    Selection--;
    return true;
}

bool quest_list_window::MoveDown(s32 Count, s32 Shown)
{
    // An empty list has Shown = 0, and without this return Line would be set to -1 below.
    if (Count == 0)
        return false;
    if (++Line > Shown - 1)
    {
        Line = Shown - 1;
        if (Top < Count - Shown)
            Top++;
    }
    if (Selection + 1 > Count - 1)
        return false;
    Selection++;
    return true;
}

// ---- "pause questlog" --------------------------------------------------------------------------

const ui_dialog_template* dlg_pause_questlog::GetTemplate()
{
    return &s_QuestLogTemplate;
}

// Resets the window and list state, builds the template's controls through the base class, then
// adds the model view and the code-made buttons. The page opens on the quest list, mode 0.
s32 dlg_pause_questlog::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                               const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    m_Window = quest_list_window();
    m_ListLength = g_WembleInventory.GetActiveQuestCount();
    m_Mode = 0;
    m_UpAccumulator = m_DownAccumulator = 0.0f;
    g_Hud.ClearQuestLogNotice();
    s_LinesShown = m_ListLength < QUESTLOG_LINES ? m_ListLength : QUESTLOG_LINES;

    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    // The children exist once the base Create has run, so the lookups must follow it.
    m_pExit = FindChild(QLOG_EXIT);
    m_pUpperFrame = FindChild(QLOG_UPPER_FRAME);
    m_pLowerFrame = FindChild(QLOG_LOWER_FRAME);
    // The cast gives null for a missing child as well as for one that is no ui_frame, so either is
    // passed over.
    for (ui_win* p : {m_pUpperFrame, m_pLowerFrame})
        if (ui_frame* pFrame = dynamic_cast<ui_frame*>(p))
            pFrame->SetSkin("frame2");

    // Collected once per opening; SetList reuses this list and count, while it asks the inventory
    // for the quest count afresh.
    m_QuestItemCount = quest_CollectHeldItems(m_QuestItems);

    // The model set here is a starting one; Render swaps in the selected item's model before it
    // draws.
    const f32 ModelX = f32(ui_VirtualToScreenX(QLOG_MODEL_X)), ModelY = f32(ui_VirtualToScreenY(QLOG_MODEL_Y));
    m_ModelPath = g_RscMgr.MakePath("Inst_CouragePoint_1.rgeom", nullptr);
    m_ItemModel.Setup(ModelX, ModelY, ModelX + QLOG_MODEL_W, ModelY + QLOG_MODEL_H, m_ModelPath.Get(), &m_ModelView);
    m_ItemModel.SetSpinSpeed(QUEST_MODEL_SPIN);

    m_SwitchHeldBefore = m_SwitchHeldNow = 0;
    pause_AddPageButtons(*this, pManager, pUser, Rect, QLOG_LEFT, QLOG_RIGHT, &m_pLeft, &m_pRight);
    // Buttons are placed relative to the dialog, hence the subtraction of Rect's corner. Render
    // draws the arrow sprites at the same spots in screen coordinates, without it.
    const s32 ArrowX = ui_VirtualToScreenX(QLOG_ARROW_X) - Rect.l;
    const s32 UpY = ui_VirtualToScreenY(QLOG_UP_Y) - Rect.t, DownY = ui_VirtualToScreenY(QLOG_DOWN_Y) - Rect.t;
    AddButton(pManager, pUser, &m_pUpButton, {ArrowX, UpY, ArrowX + QLOG_ARROW_W, UpY + QLOG_ARROW_H}, 0, 0, 0, 0,
              QLOG_UP_ARROW, "IDS_NULL", 0);
    AddButton(pManager, pUser, &m_pDownButton, {ArrowX, DownY, ArrowX + QLOG_ARROW_W, DownY + QLOG_ARROW_H}, 0, 0, 0,
              0, QLOG_DOWN_ARROW, "IDS_NULL", 0);
    // Both arrow buttons stay hidden until the first Render has worked out which arrows are
    // needed.
    m_UpArrow = m_DownArrow = -1;
    m_FirstUpdate = 1;
    return Result;
}

// Mode 0 lists the active quests, any other the held quest items. The window starts afresh because
// the old selection could lie beyond the end of the new list.
void dlg_pause_questlog::SetList(s32 Mode)
{
    m_Mode = Mode;
    m_ListLength = Mode == 0 ? g_WembleInventory.GetActiveQuestCount() : m_QuestItemCount;
    s_LinesShown = m_ListLength < QUESTLOG_LINES ? m_ListLength : QUESTLOG_LINES;
    m_Window = quest_list_window();
}

void dlg_pause_questlog::OnUpdate(ui_win*, f32)
{
    // Once per opening, the user's cursor is put at the mouse's absolute position.
    if (m_FirstUpdate)
    {
        m_FirstUpdate = 0;
        if (m_pManager && m_pUser)
            m_pManager->SetCursorPos(m_pUser, s32(ui_InputValue(INPUT_MOUSE_X_ABS)),
                                     s32(ui_InputValue(INPUT_MOUSE_Y_ABS)));
    }
    // The lists switch when the switch key is let go.
    m_SwitchHeldNow = ui_InputIsPressed(g_ControlMap.GetInput(QUESTLOG_SWITCH_SLOT)) ? 1 : 0;
    if (m_SwitchHeldBefore && !m_SwitchHeldNow)
    {
        dlg_PlaySound("Inventory_ZButton");
        SetList(m_Mode == 1 ? 0 : 1);
    }
    // Stored after the test above, so a release is seen in exactly one update: held values 1, 1, 0
    // switch once, at the 0.
    m_SwitchHeldBefore = m_SwitchHeldNow;

    struct arrow
    {
        ui_win* pButton;
        bool bShown;
    };
    for (const arrow& A : {arrow{m_pUpButton, m_UpArrow == QLOG_BMP_UP}, arrow{m_pDownButton, m_DownArrow == QLOG_BMP_DOWN}})
        if (A.pButton)
        {
            A.pButton->SetFlag(WF_VISIBLE, A.bShown ? TRUE : FALSE);
            A.pButton->SetFlag(WF_STATIC, A.bShown ? FALSE : TRUE);
        }

    // A held stick repeats by update count, not by time: each update adds 0.2, so a step comes on
    // every fifth one. The 0.4 threshold leaves a dead zone around the centre.
    const f32 StickY = ui_InputValue(INPUT_PC_STICK_Y);
    if (StickY > 0.4f)
    {
        m_DownRequest = 0;
        m_UpAccumulator += 0.2f;
        if (m_UpAccumulator >= 1.0f)
        {
            m_UpRequest = 1;
            m_UpAccumulator = 0.0f;
        }
    }
    else
        m_UpRequest = 0;
    // The three sources share one test, so pressing several together still moves a single line.
    if (ui_InputWasPressed(INPUT_PC_POV_UP) || ui_InputWasPressed(INPUT_KBD_UP) || m_UpRequest)
        MoveUp();
    if (StickY < -0.4f)
    {
        m_UpAccumulator = 0.0f;
        m_UpRequest = 0;
        m_DownAccumulator += 0.2f;
        if (m_DownAccumulator >= 1.0f)
        {
            m_DownRequest = 1;
            m_DownAccumulator = 0.0f;
        }
    }
    else
        m_DownRequest = 0;
    if (ui_InputWasPressed(INPUT_PC_POV_DOWN) || ui_InputWasPressed(INPUT_KBD_DOWN) || m_DownRequest)
        MoveDown();

    pause_HighlightPageButtons(m_pManager, m_pUser, m_pLeft, m_pRight, m_pUpButton, m_pDownButton);
}

// The sound marks a real move, so pushing against the top of the list is silent. The request is
// cleared either way.
void dlg_pause_questlog::MoveUp()
{
    if (m_Window.MoveUp(m_ListLength))
        dlg_PlaySound("CursorMove");
    m_UpRequest = 0;
}

void dlg_pause_questlog::MoveDown()
{
    if (m_Window.MoveDown(m_ListLength, s_LinesShown))
        dlg_PlaySound("CursorMove");
    m_DownRequest = 0;
}

void dlg_pause_questlog::OnAccept(ui_win* pTarget)
{
    // Leaving first on null matters because a button that was not made is null too and would match
    // below.
    if (pTarget == nullptr)
        return;
    if (pTarget == m_pLeft || pTarget == m_pRight)
        OnPage(pTarget, pTarget == m_pLeft ? -1 : 1);
    else if (pTarget == m_pUpButton)
        MoveUp();
    else if (pTarget == m_pDownButton)
        MoveDown();
}

void dlg_pause_questlog::OnPage(ui_win*, s32 Direction)
{
    // Any direction other than -1 counts as forward.
    pause_TurnPage(this, Direction == -1 ? -1 : 1, "pause options", "pause inventory");
}

void dlg_pause_questlog::OnBack(ui_win*)
{
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
}

// Entry is a position in the shown list, not a raw slot, so it is converted first. A position with
// no quest counts as not finished; any state other than 0 counts as finished.
bool dlg_pause_questlog::IsQuestFinished(s32 Entry)
{
    const s32 Slot = questlog_Slot(Entry);
    return Slot >= 0 && g_WembleInventory.GetQuestState(g_WembleInventory.GetActiveQuest(Slot)) != 0;
}

qwstring dlg_pause_questlog::GetItemLineText(s32 Item)
{
    qwstring Text(wembleInventory::GetItemDisplayName(Item));
    // Items that can be held more than once get their count, cut to a whole number: 3.0 shows as "
    // x3". An item with a maximum of 1 shows its name alone.
    if (g_WembleInventory.GetItemMax(Item) > 1.0f)
    {
        char Buf[32];
        q_sprintf(Buf, sizeof(Buf), " x%i", s32(g_WembleInventory.GetItemCount(Item)));
        Text += qwstring(Buf);
    }
    return Text;
}

void dlg_pause_questlog::RenderQuestList()
{
    const s32 Selected = m_Window.Selection;
    if (m_ListLength == 0)
    {
        questlog_LineText(2, true, s_White, g_StringMgr.GetString("ui", "IDS_NONE"));
        return;
    }
    for (s32 k = 0; k < s_LinesShown; k++)
    {
        const s32 i = m_Window.Top + k;
        const bool bSelected = i == Selected;
        const bool bFinished = IsQuestFinished(i);
        // IsActiveQuestRequired takes the raw slot, while the name and description calls take the
        // list position i. The two differ as soon as an earlier slot is empty.
        const s32 Slot = questlog_Slot(i);
        const u8 IconAlpha = !bFinished ? 255 : bSelected ? 180 : 128;
        const qcolor Icon(255, 255, 255, IconAlpha);
        const s32 Top = 88 + 36 * k;
        questlog_Text(55, Top, 310, 138, 1, 17, Icon, g_WembleInventory.IsActiveQuestRequired(Slot) ? u"<Q> " : u"<P> ");
        // The cross is drawn over the quest's mark at the same place, not instead of it.
        if (bFinished)
            questlog_Text(55, Top, 310, 138, 1, 17, Icon, u"<X> ");
        const qcolor Name = !bSelected ? qcolor(255, 225, 255, 128) : qcolor(255, 255, 255, bFinished ? 180 : 255);
        const qwchar* pName = g_WembleInventory.GetActiveQuestName(i);
        questlog_LineText(k, bSelected, Name, pName ? pName : u"");
    }
    if (Selected < 0 || Selected >= m_ListLength)
        return;
    // A finished quest shows the finished notice in place of its description.
    if (IsQuestFinished(Selected))
        questlog_Text(50, 248, 590, 383, 1, 18, s_White, g_StringMgr.GetString("ui", "IDS_QUEST_FINISHED"));
    else if (g_UiMgr)
    {
        const qwchar* pDesc = g_WembleInventory.GetActiveQuestDescription(Selected);
        dlg_ShadowTextWrap({50, 248, 590, 383}, 18, s_White, pDesc ? pDesc : u"");
    }
}

void dlg_pause_questlog::RenderItemList()
{
    if (m_QuestItemCount == 0)
    {
        questlog_LineText(2, true, s_White, g_StringMgr.GetString("ui", "IDS_NONE"));
        return;
    }
    for (s32 k = 0; k < s_LinesShown; k++)
    {
        const s32 i = m_Window.Top + k;
        // Guards the fixed array: rows outside the collected items are skipped.
        if (i < 0 || i >= m_QuestItemCount)
            continue;
        const bool bSelected = i == m_Window.Selection;
        // The temporary string lives until the end of this full statement, so the pointer from Get
        // stays valid for the call.
        questlog_LineText(k, bSelected, bSelected ? s_White : qcolor(255, 225, 255, 128),
                          GetItemLineText(m_QuestItems[i]).Get());
    }
}

// Draws back to front: frame and controls, the dark panel, the texts over it, then the arrows and
// the item model.
void dlg_pause_questlog::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    g_PauseMgr.RenderPageArrows();
    ui_dialog::Render(x, y);
    if (g_UiMgr)
    {
        const qcolor Dark(0, 0, 0, 128);
        g_UiMgr->RenderGouraudRect(dlg_VirtualRect(51, 241, 589, 404), Dark, Dark, Dark, Dark, 0);
    }
    dlg_ShadowText({0, -2, 640, 446}, 18, s_Grey, g_StringMgr.GetString("ui", "IDS_QUESTLOG_LEDG_INFO"));
    dlg_ShadowText({80, 68, 560, 78}, 18, s_Grey,
                   g_StringMgr.GetString("ui", m_Mode == 0 ? "IDS_QUESTLOG_ITEMS_SW" : "IDS_QUESTLOG_QUEST_SW"));
    if (m_Mode == 0)
        RenderQuestList();
    else
        RenderItemList();
    dlg_ShadowText({0, -2, 640, 78}, 18, s_White, g_StringMgr.GetString("ui", "IDS_QUESTLOG_SCREEN"));

    // The arrows as drawn decide whether their buttons take the pointer next update.
    m_UpArrow = m_Window.Top > 0 ? QLOG_BMP_UP : -1;
    // Top equals length minus shown at the end of the list: with 6 entries and 4 shown, the arrow
    // is there at Top 0 and 1 and gone at 2. A list that fits gives 0 on both sides and no arrow.
    m_DownArrow = m_Window.Top != m_ListLength - s_LinesShown ? QLOG_BMP_DOWN : -1;
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA);
    const s32 ArrowX = ui_VirtualToScreenX(QLOG_ARROW_X);
    if (m_UpArrow >= 0 && g_PauseMgr.BindBitmap(m_UpArrow))
        draw_Sprite(vector3(f32(ArrowX), f32(ui_VirtualToScreenY(QLOG_UP_Y)), 0.5f),
                    vector2(f32(QLOG_ARROW_W), f32(QLOG_ARROW_H)), s_White);
    if (m_DownArrow >= 0 && g_PauseMgr.BindBitmap(m_DownArrow))
        draw_Sprite(vector3(f32(ArrowX), f32(ui_VirtualToScreenY(QLOG_DOWN_Y)), 0.5f),
                    vector2(f32(QLOG_ARROW_W), f32(QLOG_ARROW_H)), s_White);
    draw_End();

    // The range test protects the array read below; the quest list has no model.
    if (m_Mode == 1 && m_QuestItemCount > 0 && m_Window.Selection >= 0 && m_Window.Selection < m_QuestItemCount)
    {
        const f32 ModelX = f32(ui_VirtualToScreenX(QLOG_MODEL_X)), ModelY = f32(ui_VirtualToScreenY(QLOG_MODEL_Y));
        m_ModelPath = g_RscMgr.MakePath(wembleInventory::GetItemModel(m_QuestItems[m_Window.Selection]), nullptr);
        m_ItemModel.SetItem(ModelX, ModelY, ModelX + QLOG_MODEL_W, ModelY + QLOG_MODEL_H, m_ModelPath.Get());
        m_ItemModel.Render();
    }
}
