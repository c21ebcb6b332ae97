// The quest-item pop-up's behaviour: the list, the input, the hand-over and
// the drawing.
#include "Support/Screens/Dialogs/QuestItemPopup.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/UI/ItemModel.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_QuestLog.h"
#include "Support/Screens/Hud/Hud.h"
#include "q_string.h"

#include <new>

struct quest_popup_model
{
    ui_item_model Model;
    view View;
    qstring Path; // the model keeps a pointer to it
};

namespace
{
// Inputs: the pad's POV and buttons, the arrow keys, and control-map actions.
enum : s32
{
    POPUP_INPUT_POV_UP = 123,
    POPUP_INPUT_POV_DOWN = 125,
    POPUP_INPUT_KEY_UP = 357,
    POPUP_INPUT_KEY_DOWN = 365,
    POPUP_INPUT_PAD_ACCEPT = 93,
    POPUP_INPUT_PAD_BACK = 94,
};

// Pause bitmaps and the layout on the virtual screen, anchored to the nearest edges.
enum : s32
{
    POPUP_BMP_DOWN = 26,
    POPUP_BMP_UP = 27,
    POPUP_BMP_PORTAL = 28,
    POPUP_BMP_TEXT = 29,
};
constexpr s32 POPUP_ROW_X = 251, POPUP_ROW_Y = 315, POPUP_ROW_STEP = 35, POPUP_ROW_W = 268, POPUP_ROW_BOTTOM = 345;
constexpr s32 POPUP_MODEL_X = 140, POPUP_MODEL_Y = 320, POPUP_MODEL_SIZE = 80;
// The band that names the pop-up's keys, below its panels.
constexpr s32 POPUP_KEYS_TOP = 428, POPUP_KEYS_BOTTOM = 456;
// The control-map actions the pop-up takes as accept and back.
constexpr s32 POPUP_SLOT_ACCEPT = 8, POPUP_SLOT_BACK = 63;

void popup_FreeModel(quest_popup_model* p)
{
    delete p;
}

f32 popup_AnchorX(s32 x)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    return f32(x < 320 ? x : x + W - 640);
}

f32 popup_AnchorY(s32 y)
{
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    return f32(y < 240 ? y : y + H - 480);
}

bool popup_IsDown(s32 Input)
{
    return Input != 0 && ui_InputIsPressed(Input);
}

void popup_Sprite(s32 Bitmap, s32 x, s32 y, f32 w, f32 h)
{
    if (g_PauseMgr.BindBitmap(Bitmap))
        draw_Sprite(vector3(popup_AnchorX(x), popup_AnchorY(y), 0.5f), vector2(w, h), qcolor(255, 255, 255, 255));
}

// A row's text: the shadow's box is the row's box d up and d right, the text
// d left of and above the shadow.
void popup_RowText(s32 Row, s32 d, const qcolor& Color, const qwchar* pText)
{
    if (!g_UiMgr || !pText)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    const s32 l = s32(popup_AnchorX(POPUP_ROW_X)), t = s32(popup_AnchorY(POPUP_ROW_Y + POPUP_ROW_STEP * Row));
    const s32 r = l + POPUP_ROW_W, b = s32(popup_AnchorY(POPUP_ROW_BOTTOM));
    const irect Shadow = {l + d, t - d, r + d, b - d};
    g_UiMgr->RenderText(Font, Shadow, 0x11, qcolor(0, 0, 0, 255), pText);
    g_UiMgr->RenderText(Font, {Shadow.l - d, Shadow.t - d, Shadow.r - d, Shadow.b - d}, 0x11, Color, pText);
}

// "Up/Down: choose   Return: give   Escape: take back", the keys named as
// they are bound now, on a dark band under the panels: the pop-up says how
// it is answered.
void popup_RenderKeys()
{
    if (!g_UiMgr)
        return;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    const irect Band = {0, s32(popup_AnchorY(POPUP_KEYS_TOP)), W, s32(popup_AnchorY(POPUP_KEYS_BOTTOM))};
    const qcolor Dark(0, 0, 0, 170);
    g_UiMgr->RenderGouraudRect(Band, Dark, Dark, Dark, Dark, 0);
    const qwstring Gap("   "), Colon(": ");
    qwstring Text = control_map::GetInputIdName(POPUP_INPUT_KEY_UP);
    Text += qwstring("/");
    Text += control_map::GetInputIdName(POPUP_INPUT_KEY_DOWN);
    Text += Colon;
    Text += g_StringMgr.GetString("ui", "IDS_QUESTPOPUP_CHOOSE");
    Text += Gap;
    Text += g_ControlMap.GetInputName(POPUP_SLOT_ACCEPT);
    Text += Colon;
    Text += g_StringMgr.GetString("ui", "IDS_QUESTPOPUP_GIVE");
    Text += Gap;
    Text += g_ControlMap.GetInputName(POPUP_SLOT_BACK);
    Text += Colon;
    Text += g_StringMgr.GetString("ui", "IDS_QUESTPOPUP_BACK");
    dlg_ShadowTextOnScreen({Band.l, Band.t - 1, Band.r, Band.b - 1}, 18, qcolor(255, 255, 255, 255), Text.Get());
}
} // namespace

s32 quest_item_popup::s_VisibleRows = 0;

void questitempopup_InstallPlayerHooks()
{
    static wemble_objects s_Objects;
    s_Objects = wembleobjects_Get();
    s_Objects.NewQuestItemPopUp = []() -> quest_item_popup* { return new quest_item_popup; };
    s_Objects.FreeQuestItemPopUp = [](quest_item_popup* p) { delete p; };
    s_Objects.IsQuestItemPopUpActive = [](const quest_item_popup* p) { return p ? p->IsActive() : FALSE; };
    wembleobjects_Set(&s_Objects);
}

void quest_item_popup::Open(guid Target)
{
    m_Target = Target;
    m_bActive = TRUE;
    m_bSkipFirstUpdate = TRUE;
    m_FirstVisible = m_CursorRow = m_Cursor = 0;
    m_Up = m_Down = m_Back = m_Accept = edge();
    m_EntryCount = quest_CollectHeldItems(m_Entries);
    s_VisibleRows = m_EntryCount < QUEST_POPUP_ROWS ? m_EntryCount : QUEST_POPUP_ROWS;

    if (!m_pModel)
    {
        m_pModel = new (std::nothrow) quest_popup_model;
        m_pFreeModel = popup_FreeModel;
    }
    if (m_pModel)
    {
        // Replaced by the chosen item's geometry before anything is drawn.
        m_pModel->Path = g_RscMgr.MakePath("Inst_CouragePoint_1.rgeom", nullptr);
        m_pModel->Model.Setup(f32(POPUP_MODEL_X), f32(POPUP_MODEL_Y), f32(POPUP_MODEL_X + POPUP_MODEL_SIZE),
                              f32(POPUP_MODEL_Y + POPUP_MODEL_SIZE), m_pModel->Path.Get(), &m_pModel->View);
        m_pModel->Model.SetSpinSpeed(QUEST_MODEL_SPIN);
    }
}

void quest_item_popup::GiveBack(guid Target)
{
    const wemble_objects& O = wembleobjects_Get();
    if (object* pTrigger = Target ? g_ObjMgr.LockObject(Target) : nullptr)
        if (O.Trigger_EjectItems)
            O.Trigger_EjectItems(pTrigger);
}

s32 quest_item_popup::Update()
{
    if (m_Target == 0)
        return 0;
    // The trigger may be gone: Accept and Back still close the pop-up.
    object* pTrigger = g_ObjMgr.LockObject(m_Target);
    // The inputs go down between this pop-up's own updates: the game's logic
    // may poll the devices more than once a frame.
    m_Up.Step(popup_IsDown(POPUP_INPUT_POV_UP) || popup_IsDown(POPUP_INPUT_KEY_UP));
    m_Down.Step(popup_IsDown(POPUP_INPUT_POV_DOWN) || popup_IsDown(POPUP_INPUT_KEY_DOWN));
    m_Back.Step(popup_IsDown(POPUP_INPUT_PAD_BACK) || popup_IsDown(g_ControlMap.GetInput(POPUP_SLOT_BACK)) ||
                popup_IsDown(g_ControlMap.GetInput(64)));
    m_Accept.Step(popup_IsDown(POPUP_INPUT_PAD_ACCEPT) || popup_IsDown(g_ControlMap.GetInput(POPUP_SLOT_ACCEPT)) ||
                  popup_IsDown(g_ControlMap.GetInput(9)));
    if (m_bSkipFirstUpdate)
    {
        // The press that opened the pop-up is no choice (its keys are seen held from here on).
        m_bSkipFirstUpdate = FALSE;
        return 0;
    }

    quest_list_window Window;
    Window.Selection = m_Cursor;
    Window.Top = m_FirstVisible;
    Window.Line = m_CursorRow;
    if (m_Up.bActs && Window.MoveUp(m_EntryCount))
        dlg_PlaySound("CursorMove");
    if (m_Down.bActs && Window.MoveDown(m_EntryCount, s_VisibleRows))
        dlg_PlaySound("CursorMove");
    m_Cursor = Window.Selection;
    m_FirstVisible = Window.Top;
    m_CursorRow = Window.Line;

    s32 Result = 0;
    const wemble_objects& O = wembleobjects_Get();
    // Neither way out ends a dialog: the pop-up has none of its own, and the
    // top dialog belongs to someone else.
    if (m_Back.bActs)
    {
        m_bActive = FALSE;
        if (pTrigger && O.Trigger_EjectItems)
            O.Trigger_EjectItems(pTrigger);
        g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        g_PauseMgr.CloseQuestItemPopUp();
        dlg_PlaySound("OptionCancel");
        Result = 1;
    }
    if (m_Accept.bActs)
    {
        dlg_PlaySound("OptionSelect");
        m_bActive = FALSE;
        // An empty list hands -1, which the trigger ignores.
        const s32 Item = m_EntryCount > 0 ? m_Entries[m_Cursor] : -1;
        pTrigger = g_ObjMgr.LockObject(m_Target);
        if (pTrigger && O.Trigger_UseItem)
            O.Trigger_UseItem(pTrigger, Item);
        g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        g_PauseMgr.CloseQuestItemPopUp();
        dlg_PlaySound("OptionSelect");
        m_Target = 0;
        return 1;
    }
    if (m_Back.bActs)
        m_Target = 0;
    return Result;
}

void quest_item_popup::Close()
{
    if (!m_bActive)
        return;
    m_bActive = FALSE;
    GiveBack(m_Target);
    m_Target = 0;
}

qbool quest_item_popup::ShowsUpArrow() const
{
    return m_FirstVisible > 0 ? TRUE : FALSE;
}

qbool quest_item_popup::ShowsDownArrow() const
{
    return m_FirstVisible != m_EntryCount - s_VisibleRows ? TRUE : FALSE;
}

void quest_item_popup::Render()
{
    if (!m_bActive)
        return;
    if (!eng_Begin("QuestItemPopUp"))
    {
        eng_End();
        return;
    }
    g_Hud.RenderCounters();
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    popup_Sprite(POPUP_BMP_PORTAL, 118, 295, 128.0f, 128.0f);
    popup_Sprite(POPUP_BMP_TEXT, 244, 295, 302.0f, 128.0f);
    draw_End();

    if (m_EntryCount == 0)
        popup_RowText(0, 2, qcolor(200, 200, 200, 255), g_StringMgr.GetString("ui", "IDS_NONE"));
    for (s32 r = 0; r < s_VisibleRows; r++)
    {
        const s32 i = m_FirstVisible + r;
        if (i < 0 || i >= m_EntryCount)
            continue;
        const bool bCursor = r == m_CursorRow;
        popup_RowText(r, bCursor ? 2 : 1, bCursor ? qcolor(255, 255, 255, 255) : qcolor(255, 225, 255, 128),
                      wembleInventory::GetItemDisplayName(m_Entries[i]));
    }

    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    if (ShowsUpArrow())
        popup_Sprite(POPUP_BMP_UP, 223, 338, 16.0f, 16.0f);
    if (ShowsDownArrow())
        popup_Sprite(POPUP_BMP_DOWN, 223, 363, 16.0f, 16.0f);
    draw_End();
    // Before the model, which draws through a viewport of its own.
    popup_RenderKeys();

    if (m_EntryCount > 0 && m_pModel)
    {
        const f32 x = popup_AnchorX(POPUP_MODEL_X), y = popup_AnchorY(POPUP_MODEL_Y);
        m_pModel->Path = g_RscMgr.MakePath(wembleInventory::GetItemModel(m_Entries[m_Cursor]), nullptr);
        m_pModel->Model.SetItem(x, y, x + POPUP_MODEL_SIZE, y + POPUP_MODEL_SIZE, m_pModel->Path.Get());
        m_pModel->Model.Render();
    }
    eng_End();
}
