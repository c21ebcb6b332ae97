// "pause inventory".
#include "Support/Screens/Dialogs/dlg_Inventory.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"
#include "Support/Screens/Hud/Hud.h"
#include "q_file.h"
#include "q_string.h"
#include "q_time.h"

namespace
{
// Shows the pause menu's inventory page, where a cursor moves over a grid of cells and potions can
// be drunk. Tables tie cells to items, icons and description keys; Create turns them into an icon
// and a rectangle per cell, while counts and descriptions are looked up at drawing time. Stick and
// key moves pass through TryMove, which keeps cell and row in step, and the pointer can place the
// cursor directly. UseItem acts on the cursor's cell, whether a key in OnUpdate or a click in
// OnAccept asked for it.
enum : s32
{
    INV_EXIT = 0,
    INV_FRAME = 1,
    INV_FIRST_CELL_ID = 4,
    INV_LEFT = 5,
    INV_RIGHT = 6,
};

const ui_control_template s_InventoryControls[] = {
    {INV_FRAME, "IDS_NULL", "frame1", 30, 275, 552, 115, 0, 0, 0, 0, 0x3},
    {INV_EXIT, "IDS_INVENTORY_EXIT", "button", 198, 300, 224, 44, 0, 0, 1, 1, 0x0},
};
const ui_dialog_template s_InventoryTemplate = {"IDS_INVENTORY_SCREEN", 8, 9, 2, s_InventoryControls};

// Row by row: the cells that can hold the cursor.
const u8 s_Usable[INVENTORY_CELLS] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 1, 1, 1, 0, //
    0, 0, 1, 1, 1, 1, 1, 0, //
    0, 1, 1, 1, 1, 1, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0,
};

// Pause bitmaps of the fixed icons.
enum : s32
{
    INV_BMP_ANTIDOTE = 0,
    INV_BMP_STONES1 = 13,
    INV_BMP_COURAGE = 16,
    INV_BMP_HEALTH_POTION = 18,
    INV_BMP_HIGHLIGHT = 19,
    INV_BMP_PENNIES = 33,
    INV_BMP_KEY = 34,
    INV_BMP_VIGOR = 44,
};

// A skill badge: the weapon that must be held, its three level items, their
// icons and descriptions.
struct inv_badge
{
    s32 Cell;
    s32 Weapon;
    // Lowest level first; the same index picks the icon and the description.
    s32 Levels[3];
    s32 Icons[3];
    const char* pKeys[3];
};
// The cells of this table, of s_Bags and of s_Counted are together exactly the 13 that s_Usable
// marks, so the cursor cannot rest on a cell without an entry. A new cell has to be added in both
// places.
const inv_badge s_Badges[] = {
    {20, WEMBLE_ITEM_STAFF, {29, 30, 31}, {1, 2, 3}, {"IDS_STAFF_ATTACK_1", "IDS_STAFF_ATTACK_2", "IDS_STAFF_ATTACK_3"}},
    {21, WEMBLE_ITEM_SWORD, {38, 39, 40}, {7, 8, 9}, {"IDS_GLINDER_ATTACK_1", "IDS_GLINDER_ATTACK_2", "IDS_GLINDER_ATTACK_3"}},
    {22, WEMBLE_ITEM_HAD_STONES, {44, 45, 46}, {13, 14, 15}, {"IDS_ROCK_THROW_1", "IDS_ROCK_THROW_2", "IDS_ROCK_THROW_3"}},
    {28, WEMBLE_ITEM_STAFF, {32, 33, 34}, {4, 5, 6}, {"IDS_STAFF_JUMP_1", "IDS_STAFF_JUMP_2", "IDS_STAFF_JUMP_3"}},
    {29, WEMBLE_ITEM_SWORD, {41, 42, 43}, {10, 11, 12}, {"IDS_GLINDER_JUMP_1", "IDS_GLINDER_JUMP_2", "IDS_GLINDER_JUMP_3"}},
};

// A bag: its icon and description follow the item's value 0, 1 or 2.
struct inv_bag
{
    s32 Cell;
    s32 Item;
    s32 Icons[3];
    const char* pKeys[3];
};
const inv_bag s_Bags[] = {
    {25, WEMBLE_ITEM_STONE_BAG, {30, 31, 32}, {"IDS_SMALL_ROCK_BAG_INFO", "IDS_MEDIUM_ROCK_BAG_INFO", "IDS_LARGE_ROCK_BAG_INFO"}},
    {26, WEMBLE_ITEM_POTION_BAG, {23, 24, 25}, {"IDS_SMALL_MED_BAG_INFO", "IDS_MEDIUM_MED_BAG_INFO", "IDS_LARGE_MED_BAG_INFO"}},
};

// The cells with a fixed icon, a count and a description.
struct inv_counted
{
    s32 Cell;
    s32 Icon;
    s32 Item;
    const char* pFormat; // "%i/%i" count and maximum, "%i" or "x%i" the count
    const char* pKey;
};
const inv_counted s_Counted[] = {
    {12, INV_BMP_ANTIDOTE, WEMBLE_ITEM_ANTIDOTE, "%i/%i", "IDS_ANTIDOTE_INFO_PC"},
    {13, INV_BMP_HEALTH_POTION, WEMBLE_ITEM_HEALTH_POTION, "%i/%i", "IDS_HEALTH_POTION_INFO_PC"},
    {14, INV_BMP_VIGOR, WEMBLE_ITEM_WATER_OF_VIGOR, "%i/%i", "IDS_WATERS_OF_VIG_INFO_PC"},
    {18, INV_BMP_PENNIES, WEMBLE_ITEM_COIN, "%i", "IDS_TOTAL_SILVER_PENNIES"},
    {19, INV_BMP_COURAGE, WEMBLE_ITEM_CP_TOTAL, "%i", "IDS_TOTAL_COURAGE_POINTS"},
    {27, INV_BMP_KEY, WEMBLE_ITEM_SKELETON_KEY, "x%i", "IDS_SKELETEON_INFO"},
};

f32 inv_Count(s32 Item)
{
    return g_WembleInventory.GetItemCount(Item);
}

// The highest level held of a badge, -1 when the weapon or every level is missing.
s32 inv_BadgeLevel(const inv_badge& B)
{
    // The weapon gates the badge: levels held without it count for nothing.
    if (inv_Count(B.Weapon) <= 0.0f)
        return -1;
    // Searching from the top gives the highest level: with the staff and items 29 and 30 held, L
    // stops at 1 and the description is IDS_STAFF_ATTACK_2.
    for (s32 L = 2; L >= 0; L--)
        if (inv_Count(B.Levels[L]) > 0.0f)
            return L;
    return -1;
}

// 0, 1 or 2 by the bag item's value; -1 for any other value.
s32 inv_BagSize(const inv_bag& B)
{
    // The count is a state here, not a quantity, so 0 is a valid answer and picks the small bag.
    const f32 v = inv_Count(B.Item);
    return v == 0.0f ? 0 : v == 1.0f ? 1 : v == 2.0f ? 2 : -1;
}

// Cell positions on the virtual screen; four cells sit apart from the grid.
dlg_pause_inventory::cell_rect inv_VirtualCell(s32 Cell)
{
    const s32 r = Cell / INVENTORY_COLUMNS, c = Cell % INVENTORY_COLUMNS;
    // With eight columns, cell 20 is row 2, column 4, and its corner lies at (-30 + 352, 16 + 140)
    // = (322, 156).
    dlg_pause_inventory::cell_rect R = {f32(-30 + 88 * c), f32(16 + 70 * r), 64.0f, 64.0f};
    // This cell is 16 units less high and starts 8 further down than its row, so its middle stays
    // at 118, level with a full-height cell at 86.
    if (Cell == 12)
    {
        R.y = 94.0f;
        R.h = 48.0f;
    }
    else if (Cell == 14)
        R.y = 84.0f;
    else if (Cell == 18)
        R.x = 98.0f;
    else if (Cell == 19)
        R.x = 194.0f;
    return R;
}

void inv_Sprite(f32 x, f32 y, f32 w, f32 h, const qcolor& Color)
{
    draw_Sprite(vector3(x, y, 0.5f), vector2(w, h), Color);
}
} // namespace

bool inventory_IsUsable(s32 Cell)
{
    // The range test comes before the table lookup, so TryMove can ask about cells that lie
    // outside the grid.
    return Cell >= 0 && Cell < INVENTORY_CELLS && s_Usable[Cell] != 0;
}

const ui_dialog_template* dlg_pause_inventory::GetTemplate()
{
    return &s_InventoryTemplate;
}

s32 dlg_pause_inventory::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                                const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    m_PulseDeadline = s32(q_GetTime()) + INVENTORY_PULSE_MS;
    m_Pulse = 4;
    m_StickAccumulator = 0.0f;
    // A float, so that the stick can move it by fifths of a cell; readers cut it down to a whole
    // cell.
    m_CursorCell = f32(INVENTORY_START_CELL);
    // Held apart from the cell, so it has to be the row of INVENTORY_START_CELL; otherwise the
    // highlight would be drawn at the wrong height.
    m_CursorRow = 1.0f;

    // -1 stands for no icon: RenderCells then skips the cell, or draws the placeholder if it
    // belongs to a badge.
    for (s32& Icon : m_CellIcon)
        Icon = -1;
    // These icons show even when none of the item is held; the count below them tells the
    // difference.
    for (const inv_counted& C : s_Counted)
        m_CellIcon[C.Cell] = C.Icon;
    for (const inv_badge& B : s_Badges)
    {
        if (inv_Count(B.Weapon) <= 0.0f)
            continue;
        // From level 1 up: the last level held wins.
        for (s32 L = 0; L < 3; L++)
            if (inv_Count(B.Levels[L]) > 0.0f)
                m_CellIcon[B.Cell] = B.Icons[L];
    }
    for (const inv_bag& B : s_Bags)
    {
        const s32 Size = inv_BagSize(B);
        if (Size >= 0)
            m_CellIcon[B.Cell] = B.Icons[Size];
    }
    for (s32 k = 0; k < INVENTORY_CELLS; k++)
    {
        const cell_rect V = inv_VirtualCell(k);
        // Only the corner is converted to screen coordinates. The size keeps its number, so icons
        // and buttons stay 64 wide at any resolution.
        m_CellRect[k] = {f32(ui_VirtualToScreenX(s32(V.x))), f32(ui_VirtualToScreenY(s32(V.y))), V.w, V.h};
    }

    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_pFrame = FindChild(INV_FRAME);
    // The cast gives null for a missing child as well as for one of another type, and the skin is
    // then left alone.
    if (ui_frame* pFrame = dynamic_cast<ui_frame*>(m_pFrame))
        pFrame->SetSkin("frame2");
    // Has to follow the loop that fills m_CellRect, since the buttons are laid out from those
    // rectangles.
    AddCellButtons(pManager, pUser, Rect);
    pause_AddPageButtons(*this, pManager, pUser, Rect, INV_LEFT, INV_RIGHT, &m_pLeft, &m_pRight);
    m_FirstUpdate = 1;
    return Result;
}

// One button per cell for the pointer (hovering focuses, clicking accepts),
// outside the navigation grid: the keypad moves the cursor, not the arrow
// keys. The buttons lie over the cells as drawn (the dialog's own corner
// taken off, as for the page buttons).
void dlg_pause_inventory::AddCellButtons(ui_manager* pManager, ui_user* pUser, const irect& Rect)
{
    for (s32 k = 0; k < INVENTORY_CELLS; k++)
    {
        const cell_rect& C = m_CellRect[k];
        // Takes screen positions back to the dialog's own: a cell at x 322 in a dialog whose left
        // edge is 20 gets its button at 302.
        const irect R = {s32(C.x) - Rect.l, s32(C.y) - Rect.t, s32(C.x + C.w) - Rect.l, s32(C.y + C.h) - Rect.t};
        AddButton(pManager, pUser, &m_pCell[k], R, 0, 0, 0, 0, INV_FIRST_CELL_ID + k, "IDS_NULL",
                  inventory_IsUsable(k) ? WF_VISIBLE : WF_STATIC);
    }
}

// Moves only if the cell reached, cut to a whole number, is usable. From 12.0 a step of 0.2 gives
// 12.2, still cell 12, and is kept; a step of -0.2 gives 11.8, cell 11, and is refused. The first
// and last columns hold no usable cell in any row, so a sideways move cannot slip into another row
// and can leave m_CursorRow as it is.
void dlg_pause_inventory::TryMove(f32 Step, f32 Rows)
{
    if (!inventory_IsUsable(s32(m_CursorCell + Step)))
        return;
    m_CursorCell += Step;
    m_CursorRow += Rows;
}

void dlg_pause_inventory::OnUpdate(ui_win*, f32)
{
    const s32 OldCell = s32(m_CursorCell), OldRow = s32(m_CursorRow);
    // Runs once after Create and gives the manager the mouse's current position.
    if (m_FirstUpdate)
    {
        m_FirstUpdate = 0;
        if (m_pManager && m_pUser)
            m_pManager->SetCursorPos(m_pUser, s32(ui_InputValue(INPUT_MOUSE_X_ABS)),
                                     s32(ui_InputValue(INPUT_MOUSE_Y_ABS)));
    }
    // The keys work only while health is above zero. This comes before the moves below, so a press
    // and a move in the same update use the cell the cursor is leaving.
    if ((ui_InputWasPressed(INPUT_PC_BTN_2) || ui_InputWasPressed(INPUT_KBD_RETURN)) &&
        inv_Count(WEMBLE_ITEM_HEALTH) > 0.0f)
        UseItem();

    const f32 StickX = ui_InputValue(INPUT_PC_STICK_X);
    // A held stick adds a fifth of a cell per update, so its speed goes by the update rate.
    if (StickX > 0.4f)
        TryMove(0.2f, 0.0f);
    else if (StickX < -0.4f)
        TryMove(-0.2f, 0.0f);
    // Both directions share the one accumulator; a full step moves a row.
    const f32 StickY = ui_InputValue(INPUT_PC_STICK_Y);
    if (StickY < -0.4f || StickY > 0.4f)
    {
        // Five updates make a row. The sum is kept when the stick returns to the middle, so a
        // later push carries on from there.
        m_StickAccumulator += 0.2f;
        if (m_StickAccumulator >= 1.0f)
        {
            if (StickY < -0.4f)
                TryMove(8.0f, 1.0f);
            else
                TryMove(-8.0f, -1.0f);
            m_StickAccumulator = 0.0f;
        }
    }

    struct step
    {
        s32 Pov, Pad;
        f32 Cells, Rows;
    };
    static const step s_Steps[] = {
        {INPUT_PC_POV_LEFT, INPUT_KBD_NUMPAD4, -1.0f, 0.0f},
        {INPUT_PC_POV_RIGHT, INPUT_KBD_NUMPAD6, 1.0f, 0.0f},
        {INPUT_PC_POV_UP, INPUT_KBD_NUMPAD8, -8.0f, -1.0f},
        {INPUT_PC_POV_DOWN, INPUT_KBD_NUMPAD2, 8.0f, 1.0f},
    };
    // Both inputs share one test, so pressing the two together still makes a single step.
    for (const step& S : s_Steps)
        if (ui_InputWasPressed(S.Pov) || ui_InputWasPressed(S.Pad))
            TryMove(S.Cells, S.Rows);

    // The pointer resting on a usable cell takes the cursor there.
    for (s32 k = 0; k < INVENTORY_CELLS; k++)
        if (m_pCell[k] && m_pCell[k]->GetFlag(WF_HIGHLIGHT) && inventory_IsUsable(k))
        {
            // Coming after the stick and key moves, this overrides them while a usable cell is
            // highlighted. It also drops any fraction the stick has built up.
            m_CursorCell = f32(k);
            m_CursorRow = f32(k / INVENTORY_COLUMNS);
        }

    // Whole cells are compared, so the stick's small steps stay silent until they cross into
    // another cell.
    if (s32(m_CursorCell) != OldCell || s32(m_CursorRow) != OldRow)
        dlg_PlaySound("CursorMove");
    pause_HighlightPageButtons(m_pManager, m_pUser, m_pLeft, m_pRight);
}

s32 dlg_pause_inventory::GetPotionKind(s32 Cell)
{
    // Cells 12, 13 and 14 become kinds 0, 1 and 2, the case numbers in UseItem, so they have to
    // match the antidote, health potion and water of vigor rows of s_Counted.
    return Cell >= 12 && Cell <= 14 ? Cell - 12 : -1;
}

// Works on the cell under the cursor; cells without a potion do nothing and make no sound.
// Antidotes and health potions are used up only if they would have an effect, and otherwise the
// cancel sound plays and the count stays.
void dlg_pause_inventory::UseItem()
{
    wembleInventory& Inv = g_WembleInventory;
    const f32 MaxHealth = Inv.GetMaxHealth();
    switch (GetPotionKind(s32(m_CursorCell)))
    {
    case 1: // health potion
        // At full health the potion is kept.
        if (MaxHealth > inv_Count(WEMBLE_ITEM_HEALTH) && inv_Count(WEMBLE_ITEM_HEALTH_POTION) != 0.0f)
        {
            dlg_PlaySound("OptionSelect");
            Inv.RemoveItem(WEMBLE_ITEM_HEALTH_POTION);
            Inv.AddItemCount(WEMBLE_ITEM_HEALTH, 24.0f); // clamped to the maximum health
        }
        else
            dlg_PlaySound("OptionCancel");
        break;
    case 0: // antidote
        // Poison damage must be stored, an antidote held and the poisoning still under way; if one
        // of them fails, nothing is used.
        if (inv_Count(WEMBLE_ITEM_POISON_DAMAGE) > 0.0f && inv_Count(WEMBLE_ITEM_ANTIDOTE) != 0.0f &&
            wemble_IsPoisoned())
        {
            dlg_PlaySound("OptionSelect");
            Inv.RemoveItem(WEMBLE_ITEM_ANTIDOTE);
            Inv.SetItemCount(WEMBLE_ITEM_POISON_DAMAGE, 0.0f);
            Inv.SetItemCount(WEMBLE_ITEM_POISON_TIME, 0.0f);
            wemble_CurePoison();
        }
        else
            dlg_PlaySound("OptionCancel");
        break;
    case 2: // water of vigor
    {
        // A bottle in hand is the only condition, so this one can be drunk at full health, where
        // it still adds vigor and cures poison.
        if (inv_Count(WEMBLE_ITEM_WATER_OF_VIGOR) == 0.0f)
        {
            dlg_PlaySound("OptionCancel");
            break;
        }
        dlg_PlaySound("OptionSelect");
        Inv.RemoveItem(WEMBLE_ITEM_WATER_OF_VIGOR);
        Inv.SetItemCount(WEMBLE_ITEM_POISON_DAMAGE, 0.0f);
        Inv.SetItemCount(WEMBLE_ITEM_POISON_TIME, 0.0f);
        // Vigor grows by 40 up to the maximum health: with a maximum of 100, 70 becomes 110 and is
        // cut to 100. Health itself is filled completely.
        f32 Vigor = inv_Count(WEMBLE_ITEM_VIGOR_HEALTH) + 40.0f;
        if (MaxHealth < Vigor)
            Vigor = MaxHealth;
        Inv.SetItemCount(WEMBLE_ITEM_VIGOR_HEALTH, Vigor);
        Inv.SetItemCount(WEMBLE_ITEM_HEALTH, MaxHealth);
        wemble_CurePoison();
        break;
    }
    default: break;
    }
}

void dlg_pause_inventory::OnAccept(ui_win* pTarget)
{
    // Without this test a null target would match a page button that is null.
    if (pTarget == nullptr)
        return;
    if (pTarget == m_pLeft || pTarget == m_pRight)
    {
        OnPage(pTarget, pTarget == m_pLeft ? -1 : 1);
        return;
    }
    // The button only confirms that a cell was clicked. UseItem takes the cursor's cell, which
    // OnUpdate moves to the cell highlighted by the pointer.
    for (ui_win* pCell : m_pCell)
        if (pCell && pTarget == pCell)
        {
            // Return and pad button 2 already drink in this frame's update:
            // one press uses one potion.
            if (ui_InputWasPressed(INPUT_KBD_RETURN) || ui_InputWasPressed(INPUT_PC_BTN_2))
                return;
            UseItem();
            return;
        }
}

void dlg_pause_inventory::OnPage(ui_win*, s32 Direction)
{
    // A direction other than -1 is passed on as 1, so pause_TurnPage gets only those two values.
    pause_TurnPage(this, Direction == -1 ? -1 : 1, "pause questlog", "pause summary");
}

void dlg_pause_inventory::OnBack(ui_win*)
{
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
}

// Searches the three tables in turn and works out badge level and bag size afresh, so the text
// follows the inventory as it is now. A badge without its weapon or levels, a bag with an odd
// value and an unlisted cell all give "IDS_NULL".
const char* dlg_pause_inventory::GetItemInfoKey(s32 Cell)
{
    for (const inv_counted& C : s_Counted)
        if (C.Cell == Cell)
            return C.pKey;
    for (const inv_badge& B : s_Badges)
        if (B.Cell == Cell)
        {
            const s32 L = inv_BadgeLevel(B);
            return L >= 0 ? B.pKeys[L] : "IDS_NULL";
        }
    for (const inv_bag& B : s_Bags)
        if (B.Cell == Cell)
        {
            const s32 Size = inv_BagSize(B);
            return Size >= 0 ? B.pKeys[Size] : "IDS_NULL";
        }
    return "IDS_NULL";
}

const qwchar* dlg_pause_inventory::GetItemInfoText(s32 Cell) const
{
    return g_StringMgr.GetString("ui", GetItemInfoKey(Cell));
}

// Gives the number drawn under a counted cell, such as "3/5" for three antidotes out of five or
// "x2" for two keys, and an empty string for other cells.
qwstring dlg_pause_inventory::GetCountText(s32 Cell)
{
    for (const inv_counted& C : s_Counted)
        if (C.Cell == Cell)
        {
            char Buf[48];
            const s32 Count = s32(inv_Count(C.Item));
            // pFormat only selects one of three literal formats by its characters: "%i/%i" has a
            // slash at index 2, where "%i" has its terminating zero.
            if (C.pFormat[0] == '%' && C.pFormat[2] == '/')
                q_sprintf(Buf, sizeof(Buf), "%i/%i", Count, s32(g_WembleInventory.GetItemMax(C.Item)));
            else if (C.pFormat[0] == 'x')
                q_sprintf(Buf, sizeof(Buf), "x%i", Count);
            else
                q_sprintf(Buf, sizeof(Buf), "%i", Count);
            return qwstring(Buf);
        }
    return qwstring();
}

qbool dlg_pause_inventory::IsCursorGreen() const
{
    const s32 Cell = s32(m_CursorCell);
    // 12 to 14 are the drinkable cells; 15 is not usable, so the cursor does not get there.
    return Cell >= 12 && Cell <= 15 ? TRUE : FALSE;
}

void dlg_pause_inventory::RenderCursor()
{
    const s32 Cell = s32(m_CursorCell);
    // The height comes from the first cell of the row, since cells 12 and 14 are shifted
    // vertically; the highlight thus stays level along the row. The x position is the cell's own,
    // so it follows cells 18 and 19 to their moved places.
    const s32 RowFirst = s32(m_CursorRow) * INVENTORY_COLUMNS;
    if (Cell < 0 || Cell >= INVENTORY_CELLS || RowFirst < 0 || RowFirst >= INVENTORY_CELLS)
        return;
    // A pulse of 4 gives a size of 68 and an offset of 2, a pulse of 8 gives 72 and 4, so the
    // highlight grows about its centre.
    const f32 Size = f32(64 + m_Pulse), Half = f32(m_Pulse) / 2.0f;
    const f32 x = m_CellRect[Cell].x - Half, y = m_CellRect[RowFirst].y - Half;
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA);
    if (g_PauseMgr.BindBitmap(INV_BMP_HIGHLIGHT))
    {
        inv_Sprite(x + 4.0f, y + 4.0f, Size, Size, qcolor(0, 0, 0, 128));
        inv_Sprite(x, y, Size, Size, IsCursorGreen() ? qcolor(0, 255, 0, 255) : qcolor(255, 255, 255, 255));
    }
    draw_End();
    const s32 Now = s32(q_GetTime());
    // The pulse flips between 4 and 8 as the cursor is drawn, by the clock and not by frame count.
    if (Now > m_PulseDeadline)
    {
        m_PulseDeadline = Now + INVENTORY_PULSE_MS;
        m_Pulse = m_Pulse <= 4 ? 8 : 4;
    }
}

// Ends in one of three ways for each cell: an icon with its shadow, the faint dark placeholder for
// a badge without an icon, or nothing. An icon whose bitmap cannot be bound draws nothing and does
// not fall back to the placeholder.
void dlg_pause_inventory::RenderCells()
{
    const u32 Flags = DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE;
    for (s32 k = 0; k < INVENTORY_CELLS; k++)
    {
        const cell_rect& R = m_CellRect[k];
        const s32 Icon = m_CellIcon[k];
        bool bBadge = false;
        for (const inv_badge& B : s_Badges)
            bBadge = bBadge || B.Cell == k;
        if (Icon < 0 && !bBadge)
            continue;
        draw_Begin(DRAW_SPRITES, Flags);
        if (Icon >= 0 && g_PauseMgr.BindBitmap(Icon))
        {
            inv_Sprite(R.x + 5.0f, R.y + 5.0f, R.w, R.h, qcolor(0, 0, 0, 128));
            inv_Sprite(R.x, R.y, R.w, R.h, qcolor(255, 255, 255, 255));
        }
        else if (Icon < 0 && g_PauseMgr.BindBitmap(INV_BMP_STONES1))
            inv_Sprite(R.x + 2.0f, R.y + 2.0f, R.w, R.h, qcolor(0, 0, 0, 64)); // the faint placeholder
        draw_End();
    }
}

// The order sets what covers what: the cursor's highlight is drawn before the cells, so the icons
// lie on top of it, and the counts come after the icons.
void dlg_pause_inventory::Render(s32 x, s32 y)
{
    g_PauseMgr.RenderDialogFrame(0);
    g_PauseMgr.RenderPageArrows();
    ui_dialog::Render(x, y);
    const qcolor White(255, 255, 255, 255);
    dlg_ShadowText({0, -2, 640, 78}, 18, White, g_StringMgr.GetString("ui", "IDS_INVENTORY_SCREEN"));
    g_Hud.RenderHealth(1);
    RenderCursor();
    RenderCells();
    // The texts below need the manager; without it the frame, cursor and icons are still drawn.
    if (!g_UiMgr)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    for (const inv_counted& C : s_Counted)
    {
        const cell_rect& R = m_CellRect[C.Cell];
        const s32 l = s32(R.x), t = s32(R.y) - 2;
        // The box ends 44 below the cell's own height: 64 + 44 = 108, and 48 + 44 = 92 for the
        // lower cell 12. Cell 19 gets 10 more in width.
        const s32 r = s32(R.x) + (C.Cell == 19 ? 70 : 60), b = s32(R.y) + (C.Cell == 12 ? 92 : 108);
        const qwstring Text = GetCountText(C.Cell);
        g_UiMgr->RenderText(Font, {l + 1, t + 1, r + 1, b + 1}, 18, qcolor(0, 0, 0, 255), Text.Get());
        g_UiMgr->RenderText(Font, {l, t, r, b}, 18, White, Text.Get());
    }
    const qcolor Dark(0, 0, 0, 128);
    // Drawn before the description so that the text lies on the dark panel, set in 8 units from
    // its left and right edges.
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(48, 296, 592, 400), Dark, Dark, Dark, Dark, 0);
    g_UiMgr->RenderText_Wrap(Font, dlg_VirtualRect(56, 296, 584, 400), 18, White, GetItemInfoText(s32(m_CursorCell)));
    dlg_ShadowTextWrap({48, 398, 592, 448}, 18, White, g_StringMgr.GetString("ui", "IDS_INVENTORY_HELP"));
}
