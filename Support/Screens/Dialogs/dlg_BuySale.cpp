// "buy sale": the vendor's catalogue, purchases and its screen.
#include "Support/Screens/Dialogs/dlg_BuySale.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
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
#include "Support/Screens/Hud/Hud.h"
#include "q_context.h"
#include "q_file.h"

namespace
{
enum : s32
{
    // The three description lines take ids 0 to 2, found in a loop from VENDOR_DESC1, so the next
    // control starts at 3.
    VENDOR_DESC1 = 0,
    VENDOR_PURSE = 3,
    VENDOR_DONE = 4,
    VENDOR_FRAME = 5,
    // Starts above the template's ids, so a cell button cannot share one with a fixed control;
    // cell 7 gets id 13.
    VENDOR_FIRST_BUTTON = 6, // cell buttons: 6 + cell
};

// Only the fixed controls; Create adds the cell buttons afterwards. The texts named for the
// description lines and the purse are placeholders that SetDescription and Render replace.
const ui_control_template s_Controls[] = {
    {VENDOR_FRAME, "IDS_NULL", "frame1", 30, 275, 552, 90, 0, 0, 0, 0, 0x3},
    {VENDOR_DESC1, "IDS_MED_CHEST_UPG_1", "text", 0, 279, 610, 30, 0, 0, 0, 0, 0x4001},
    {VENDOR_DESC1 + 1, "IDS_MED_CHEST_UPG_1", "text", 0, 304, 610, 30, 0, 0, 0, 0, 0x4001},
    {VENDOR_DESC1 + 2, "IDS_MED_CHEST_UPG_1", "text", 0, 329, 610, 30, 0, 0, 0, 0, 0x4001},
    {VENDOR_PURSE, "IDS_PRESS_B_TO_CONT", "text", 380, 364, 150, 30, 0, 0, 0, 0, 0x4001},
    {VENDOR_DONE, "IDS_DONE", "button", 0, 364, 600, 30, 0, 1, 1, 1, 0x1},
};
const ui_dialog_template s_Template = {"IDS_BUY_SALE_SCREEN", 6, 12, 6, s_Controls};

// Pause bitmaps of the icons.
enum : s32
{
    VENDOR_BMP_ANTIDOTE = 0,
    VENDOR_BMP_LEVEL_POTION = 17,
    VENDOR_BMP_HEALTH_POTION = 18,
    VENDOR_BMP_HIGHLIGHT = 19,
    VENDOR_BMP_MED_BAG_2 = 24,
    VENDOR_BMP_MED_BAG_3 = 25,
    VENDOR_BMP_ROCK_BAG_2 = 31,
    VENDOR_BMP_ROCK_BAG_3 = 32,
    VENDOR_BMP_KEY = 34,
    VENDOR_BMP_VIGOR = 44,
    VENDOR_ICON_HUD_ROCK = -1, // the HUD's stone icon
    // Negative values lie outside the pause bitmaps; for this one vendor_BindIcon returns false
    // and Render skips the cell.
    VENDOR_ICON_NONE = -2,
};

constexpr s32 VENDOR_ITEM_LEVEL_POTION = 47;
constexpr s32 VENDOR_ITEM_SPENT = 174;  // pennies spent at the vendor
constexpr s32 VENDOR_ITEM_BOUGHT = 175; // health potions bought

// The catalogue: cell, inventory item, fixed price (0: worked out), icon and
// the stem of its three description ids.
struct vendor_goods
{
    s32 Cell;
    s32 Item;
    s32 Price;
    s32 Icon;
    const char* pDesc;
};
// The single place that decides which cells hold goods. A cell missing here gets a static button,
// and the cursor cannot enter it.
const vendor_goods s_Goods[] = {
    {VENDOR_CELL_STONES, WEMBLE_ITEM_STONES, 0, VENDOR_ICON_HUD_ROCK, "IDS_BUY_DESC_ROCKS"},
    {VENDOR_CELL_KEY, WEMBLE_ITEM_SKELETON_KEY, 80, VENDOR_BMP_KEY, "IDS_BUY_DESC_SKEL"},
    {VENDOR_CELL_LEVEL_POTION, VENDOR_ITEM_LEVEL_POTION, 2000, VENDOR_BMP_LEVEL_POTION, "IDS_BUY_DESC_LEVEL"},
    {VENDOR_CELL_ANTIDOTE, WEMBLE_ITEM_ANTIDOTE, 40, VENDOR_BMP_ANTIDOTE, "IDS_BUY_DESC_ANTI"},
    {VENDOR_CELL_HEALTH_POTION, WEMBLE_ITEM_HEALTH_POTION, 40, VENDOR_BMP_HEALTH_POTION, "IDS_BUY_DESC_HEALTH"},
    {VENDOR_CELL_VIGOR, WEMBLE_ITEM_WATER_OF_VIGOR, 1000, VENDOR_BMP_VIGOR, "IDS_BUY_DESC_VIG"},
    {VENDOR_CELL_ROCK_BAG, WEMBLE_ITEM_STONE_BAG, 0, VENDOR_BMP_ROCK_BAG_2, "IDS_BUY_DESC_BOX"},
    {VENDOR_CELL_MED_BAG, WEMBLE_ITEM_POTION_BAG, 0, VENDOR_BMP_MED_BAG_2, "IDS_BUY_DESC_MED"},
};
constexpr s32 VENDOR_LEVEL_POTION_LIMIT = 3;
// Indexed by the bag level already held: 500 at level 0, 1000 at level 1. Level 2 has no entry, so
// the level must be checked before indexing.
constexpr s32 VENDOR_BAG_PRICE[2] = {500, 1000};

// Returns a pointer into the static table. An index off the grid, such as -1, simply finds
// nothing, so callers can test a target cell without a range check.
const vendor_goods* vendor_Find(s32 Cell)
{
    for (const vendor_goods& G : s_Goods)
        if (G.Cell == Cell)
            return &G;
    return nullptr;
}

// The cast drops any fraction, so offers, prices and labels work in whole items.
s32 vendor_Count(s32 Item)
{
    return s32(g_WembleInventory.GetItemCount(Item));
}

s32 vendor_Max(s32 Item)
{
    return s32(g_WembleInventory.GetItemMax(Item));
}

// Scales screens_Now by 1000 so that it can be compared with VENDOR_PULSE_MS.
s64 vendor_NowMs()
{
    return s64(screens_Now() * 1000.0);
}

// The limits a bag's level gives the goods it holds.
void vendor_SetBagRanges(s32 Bag, s32 Level)
{
    wembleInventory& Inv = g_WembleInventory;
    if (Bag == WEMBLE_ITEM_STONE_BAG)
    {
        // Level 1 allows 20 stones and any other level 30, so a bigger bag also puts the stone
        // refill back on offer.
        Inv.SetItemRange(WEMBLE_ITEM_STONES, 0.0f, Level == 1 ? 20.0f : 30.0f);
        return;
    }
    // The medicine bag sets three limits at once: level 1 gives 2 waters of vigor and 10 of each
    // potion and antidote, level 2 gives 3 and 15.
    Inv.SetItemRange(WEMBLE_ITEM_WATER_OF_VIGOR, 0.0f, Level == 1 ? 2.0f : 3.0f);
    Inv.SetItemRange(WEMBLE_ITEM_HEALTH_POTION, 0.0f, Level == 1 ? 10.0f : 15.0f);
    Inv.SetItemRange(WEMBLE_ITEM_ANTIDOTE, 0.0f, Level == 1 ? 10.0f : 15.0f);
}

// Text of the "ui" table, widened.
const qwchar* vendor_Ui(const char* pId)
{
    return g_StringMgr.GetString("ui", pId);
}

qwstring vendor_Pennies(s32 Value)
{
    char Buf[32];
    q_sprintf(Buf, sizeof(Buf), "%i<p>", Value);
    return qwstring(Buf);
}

// Text in the "large" font at a screen rectangle, its black shadow 1 pixel
// right and down.
void vendor_Text(const irect& R, const qcolor& Color, const qwchar* pText)
{
    if (!g_UiMgr || !pText)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    // The shadow goes first, so the coloured text covers it where they overlap.
    g_UiMgr->RenderText(Font, {R.l + 1, R.t + 1, R.r + 1, R.b + 1}, 17, qcolor(0, 0, 0, 255), pText);
    g_UiMgr->RenderText(Font, R, 17, Color, pText);
}

// Binds a cell's icon for drawing; false when it did not load.
bool vendor_BindIcon(s32 Icon)
{
    if (Icon >= 0)
        return g_PauseMgr.BindBitmap(Icon);
    if (Icon != VENDOR_ICON_HUD_ROCK)
        return false;
    qbitmap* pRock = g_Hud.GetTexture(HUDTEX_ROCK);
    // Without a texture id there is nothing to bind; returning false makes Render leave the icon
    // out instead of drawing with whatever texture was bound before.
    if (!pRock || pRock->GetVRAMID() == 0)
        return false;
    draw_SetTexture(*pRock);
    return true;
}
} // namespace

// ---- the catalogue -------------------------------------------------------------------------------

bool vendor_IsGoodsCell(s32 Cell)
{
    return vendor_Find(Cell) != nullptr;
}

bool vendor_GetOffer(s32 Cell, s32* pPrice)
{
    // A cell without goods skips the switch and comes out as price 0, not offered.
    const vendor_goods* pGoods = vendor_Find(Cell);
    s32 Price = 0;
    bool bOffered = false;
    if (pGoods)
    {
        const s32 Count = vendor_Count(pGoods->Item);
        switch (Cell)
        {
        case VENDOR_CELL_STONES:
            // With 13 stones of a possible 20 the refill costs 7. At 20 the price is 0, and the
            // test below withdraws the offer.
            Price = vendor_Max(pGoods->Item) - Count; // a penny a missing stone
            bOffered = Count < vendor_Max(pGoods->Item);
            break;
        case VENDOR_CELL_LEVEL_POTION:
            Price = pGoods->Price;
            // Limited by this constant rather than by the inventory's maximum: a count of 2 still
            // allows one more, a count of 3 does not.
            bOffered = Count < VENDOR_LEVEL_POTION_LIMIT;
            break;
        case VENDOR_CELL_ROCK_BAG:
        case VENDOR_CELL_MED_BAG:
            // This test also guards the index on the next line, since the price table has entries
            // for levels 0 and 1 only.
            bOffered = Count == 0 || Count == 1;
            Price = bOffered ? VENDOR_BAG_PRICE[Count] : 0;
            break;
        default:
            Price = pGoods->Price;
            bOffered = Count < vendor_Max(pGoods->Item);
            break;
        }
    }
    // The price is written even when the goods are not offered: a full stock of health potions
    // still reports 40, which the label goes on showing.
    if (pPrice)
        *pPrice = Price;
    return bOffered;
}

bool vendor_Buy(s32 Cell)
{
    s32 Price = 0;
    // The price is fixed here, before anything is added. Worked out again after a stone refill it
    // would be 0. The purse is not compared here; RequestPurchase does that before it asks the
    // player.
    if (!vendor_GetOffer(Cell, &Price))
        return false;
    wembleInventory& Inv = g_WembleInventory;
    const vendor_goods& G = *vendor_Find(Cell);
    switch (Cell)
    {
    case VENDOR_CELL_STONES:
        Inv.SetItemCount(G.Item, f32(vendor_Max(G.Item)));
        break;
    case VENDOR_CELL_LEVEL_POTION:
        Inv.AddItem(G.Item);
        Inv.AddItem(WEMBLE_ITEM_LEVEL);
        // The maximum must rise before the next line reads it, so that health is filled to the new
        // maximum and not to the old one.
        Inv.SetMaxHealth(Inv.GetMaxHealth() + 4.0f);
        Inv.SetItemCount(WEMBLE_ITEM_HEALTH, Inv.GetMaxHealth());
        break;
    case VENDOR_CELL_HEALTH_POTION:
        Inv.AddItem(G.Item);
        // A separate tally of potions bought, which goes up alongside the stock itself.
        Inv.AddItem(VENDOR_ITEM_BOUGHT);
        break;
    case VENDOR_CELL_ROCK_BAG:
    case VENDOR_CELL_MED_BAG:
    {
        // The offer only passes levels 0 and 1, so the new level is 1 or 2. The limits are set
        // from it at once, which lets the goods already use the larger bag.
        const s32 Level = vendor_Count(G.Item) + 1;
        Inv.SetItemCount(G.Item, f32(Level));
        vendor_SetBagRanges(G.Item, Level);
        break;
    }
    default:
        Inv.AddItem(G.Item);
        break;
    }
    // Shared by all goods: the same price leaves the purse and joins the running total spent.
    Inv.RemoveItemCount(WEMBLE_ITEM_COIN, f32(Price));
    Inv.AddItemCount(VENDOR_ITEM_SPENT, f32(Price));
    return true;
}

qwstring vendor_PriceLabel(s32 Cell, qbool bComplete, s32* pPrice)
{
    s32 Price = 0;
    // The offer is asked first, so Price is filled in whatever bComplete says.
    const bool bOffered = vendor_GetOffer(Cell, &Price) && !bComplete;
    // The huge price returned with the "full" label exceeds what Render compares it with, so the
    // label comes out grey.
    if (Cell == VENDOR_CELL_STONES && !bOffered)
    {
        *pPrice = VENDOR_PRICE_FULL;
        return qwstring(vendor_Ui("IDS_INV_FULL"));
    }
    // Sold-out goods report price 0, which a purse of 0 or more covers, so Render draws this label
    // white.
    if ((Cell == VENDOR_CELL_LEVEL_POTION || Cell == VENDOR_CELL_ROCK_BAG || Cell == VENDOR_CELL_MED_BAG) && !bOffered)
    {
        *pPrice = 0;
        return qwstring(vendor_Ui("IDS_INV_SOLD"));
    }
    *pPrice = Price;
    // Other goods that are at their limit also end here and keep showing their price; the refusal
    // comes in RequestPurchase.
    return vendor_Pennies(Price);
}

void vendor_CellRect(s32 Cell, f32* pRect)
{
    const s32 Column = Cell % VENDOR_COLUMNS, Row = Cell / VENDOR_COLUMNS;
    // A column is 184 wide and a row 74 high, so cell 8 (column 2, row 1) starts at x = -125 + 368
    // = 243 and y = 2 + 74 = 76.
    pRect[0] = -125.0f + f32(Column * (64 + 120));
    pRect[1] = 2.0f + f32(Row * (64 + 10));
    pRect[2] = pRect[3] = 64.0f;
    // The stone refill's and the antidote's pictures sit a little differently.
    if (Cell == VENDOR_CELL_STONES)
    {
        pRect[0] = 60.0f, pRect[1] = 86.0f, pRect[2] = 62.0f, pRect[3] = 47.0f;
    }
    else if (Cell == VENDOR_CELL_ANTIDOTE)
    {
        pRect[0] = 59.0f, pRect[1] = 158.0f, pRect[2] = 64.0f, pRect[3] = 48.0f;
    }
}

// ---- the screen ---------------------------------------------------------------------------------------

const ui_dialog_template* dlg_buy_sale::GetTemplate()
{
    return &s_Template;
}

s32 dlg_buy_sale::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                         ui_win* pParent, u32 Flags, s32 Value)
{
    // The base class must build the template's controls before FindChild can look them up by id.
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    for (s32 i = 0; i < 3; i++)
        m_pDesc[i] = FindChild(VENDOR_DESC1 + i);
    m_pPurse = FindChild(VENDOR_PURSE);
    m_pDone = FindChild(VENDOR_DONE);
    m_pFrame = FindChild(VENDOR_FRAME);
    // Level 2 is the last one sold. The flag is read once here and afterwards only raised by
    // OnUpdate when a purchase reaches that level.
    m_bRockBagComplete = vendor_Count(WEMBLE_ITEM_STONE_BAG) == 2 ? TRUE : FALSE;
    m_bMedBagComplete = vendor_Count(WEMBLE_ITEM_POTION_BAG) == 2 ? TRUE : FALSE;
    m_CursorCell = f32(VENDOR_FIRST_CELL);
    // Must agree with the start cell: 7 / 6 columns is row 1. The row is kept separately because
    // Render places the highlight by it.
    m_CursorRow = 1.0f;
    m_NextPulseMs = vendor_NowMs() + VENDOR_PULSE_MS;
    m_Pulse = 4;
    m_bPurchasePending = FALSE;
    m_PendingCell = -1;
    m_bLeaving = FALSE;
    m_pBox = nullptr;
    // The cast gives null when the frame is missing or is another kind of control, and the skin is
    // then left alone.
    if (ui_frame* pFrame = dynamic_cast<ui_frame*>(m_pFrame))
        pFrame->SetSkin("frame2");
    for (ui_win* p : m_pDesc)
        if (p)
            p->SetLabelFlags(18);
    if (m_pPurse)
        m_pPurse->SetLabelFlags(20);
    // The order matters from here: the cell rectangles must exist before CreateCellButtons reads
    // them, and UpdateIcons must follow the loop, which would otherwise overwrite the bag icons.
    PlaceCells();
    for (s32 c = 0; c < VENDOR_CELLS; c++)
    {
        const vendor_goods* pGoods = vendor_Find(c);
        m_Icon[c] = pGoods ? pGoods->Icon : VENDOR_ICON_NONE;
        m_HasIcon[c] = pGoods ? 1 : -1;
    }
    UpdateIcons();
    CreateCellButtons();
    return Result;
}

void dlg_buy_sale::PlaceCells()
{
    // Virtual coordinates on the centred screen.
    const f32 dx = f32(ui_VirtualToScreenX(0)), dy = f32(ui_VirtualToScreenY(0));
    for (s32 c = 0; c < VENDOR_CELLS; c++)
    {
        // Each rectangle is written afresh before the offset is added, so calling this every frame
        // from Render does not let the offset build up.
        vendor_CellRect(c, m_Cells[c]);
        m_Cells[c][0] += dx;
        m_Cells[c][1] += dy;
    }
}

void dlg_buy_sale::UpdateIcons()
{
    // The icon shows the bag on sale: the first upgrade at level 0, the second one from level 1
    // on, where it also stays once sold.
    m_Icon[VENDOR_CELL_ROCK_BAG] = vendor_Count(WEMBLE_ITEM_STONE_BAG) == 0 ? VENDOR_BMP_ROCK_BAG_2 : VENDOR_BMP_ROCK_BAG_3;
    m_Icon[VENDOR_CELL_MED_BAG] = vendor_Count(WEMBLE_ITEM_POTION_BAG) == 0 ? VENDOR_BMP_MED_BAG_2 : VENDOR_BMP_MED_BAG_3;
}

void dlg_buy_sale::CreateCellButtons()
{
    for (s32 Row = 0; Row < VENDOR_ROWS; Row++)
        for (s32 Column = 0; Column < VENDOR_COLUMNS; Column++)
        {
            const s32 c = Row * VENDOR_COLUMNS + Column;
            const f32* r = m_Cells[c];
            // The cells store width and height, while a button wants right and bottom edges, hence
            // the sums.
            const irect R = {s32(r[0]), s32(r[1]), s32(r[0] + r[2]), s32(r[1] + r[3])};
            AddButton(m_pManager, m_pUser, &m_pCells[c], R, Column, Row, Column + 1, Row + 1, VENDOR_FIRST_BUTTON + c,
                      "IDS_NULL", vendor_IsGoodsCell(c) ? WF_VISIBLE : WF_STATIC);
        }
}

void dlg_buy_sale::MoveCursor(s32 CellStep, s32 RowStep)
{
    // From cell 7 a step down gives 13, which holds goods; from 9 a step right gives 10, which
    // does not, and the cursor stays. Goods lie in columns 1 to 3 only, so a sideways step cannot
    // wrap onto goods in another row.
    const s32 Target = s32(m_CursorCell) + CellStep;
    if (!vendor_IsGoodsCell(Target))
        return;
    m_CursorCell = f32(Target);
    m_CursorRow += f32(RowStep);
    // The focus (and with it the pointer) follows, or the pointer's cell
    // would take the cursor straight back on the next update.
    if (m_pCells[Target])
        GotoControl(m_pCells[Target]);
}

void dlg_buy_sale::OnNavigate(ui_win*, s32 Direction, s32, s32)
{
    // Remembered so that the sound plays only when the cursor really moved; a step towards an
    // empty cell stays silent.
    const s32 Cell = s32(m_CursorCell), Row = s32(m_CursorRow);
    // Indexed by direction: 0 is up, 1 down, 2 left, 3 right. Each pair holds the cell step and
    // the row step, which must change together.
    static const s32 s_Steps[4][2] = {{-VENDOR_COLUMNS, -1}, {VENDOR_COLUMNS, 1}, {-1, 0}, {1, 0}};
    if (Direction >= 0 && Direction < 4)
        MoveCursor(s_Steps[Direction][0], s_Steps[Direction][1]);
    if (Cell != s32(m_CursorCell) || Row != s32(m_CursorRow))
        dlg_PlaySound("CursorMove");
}

void dlg_buy_sale::AskYesNo(const char* pTitle, const char* pText, const qwchar* pFirst, const qwchar* pSecond,
                            const qwchar* pThird, qbool bDefaultSecond)
{
    m_pBox = dlg_OpenQuestionBox(m_pUser, m_pBox, m_Answer);
    if (!m_pBox)
        return;
    const qwstring Title(vendor_Ui(pTitle));
    // Null captions fall back to the yes and no texts; the third caption is passed on as it is,
    // null included.
    const qwstring Yes(pFirst ? pFirst : vendor_Ui("IDS_YES"));
    const qwstring No(pSecond ? pSecond : vendor_Ui("IDS_NO"));
    const qwstring Text(vendor_Ui(pText));
    // The box is given the address of m_Answer, the same member OnUpdate polls for the result.
    m_pBox->Setup(Title.Get(), Yes.Get(), No.Get(), pThird, Text.Get(), qcolor(255, 255, 255, 255), &m_Answer,
                  bDefaultSecond, FALSE);
}

void dlg_buy_sale::RequestPurchase()
{
    const s32 Cell = s32(m_CursorCell);
    if (!vendor_IsGoodsCell(Cell))
        return;
    s32 Price = 0;
    const bool bOffered = vendor_GetOffer(Cell, &Price);
    // Having exactly the price is enough: 40 pennies buy an antidote, 39 only get the refusal
    // sound and no question.
    if (!bOffered || vendor_Count(WEMBLE_ITEM_COIN) < Price)
    {
        dlg_PlaySound("OptionCancel");
        return;
    }
    AskYesNo("IDS_NULL", "IDS_PURCHASE_ITEM", nullptr, nullptr, nullptr, TRUE);
    // Nothing is bought yet. OnUpdate carries the purchase out once the answer is in, using the
    // cell noted here rather than the cursor.
    m_bPurchasePending = TRUE;
    m_PendingCell = Cell;
}

void dlg_buy_sale::OnAccept(ui_win* pTarget)
{
    // One question at a time: both share m_pBox and m_Answer, so a second one would replace the
    // answer still awaited.
    if (m_bPurchasePending || m_bLeaving)
        return;
    // The null test keeps a null target from matching a missing Done button. Any other target buys
    // at the cursor cell, whichever control was accepted.
    if (pTarget != nullptr && pTarget == m_pDone)
    {
        OnBack(pTarget);
        return;
    }
    RequestPurchase();
}

void dlg_buy_sale::OnBack(ui_win*)
{
    if (m_bPurchasePending || m_bLeaving)
        return;
    AskYesNo("IDS_NULL", "IDS_LEAVE_VENDER", nullptr, nullptr, nullptr, TRUE);
    // Means that the leave question has been asked, not that it was answered; OnUpdate clears it
    // when the player decides to stay.
    m_bLeaving = TRUE;
}

void dlg_buy_sale::SetDescription()
{
    const vendor_goods* pGoods = vendor_Find(s32(m_CursorCell));
    for (s32 i = 0; i < 3; i++)
    {
        if (!m_pDesc[i])
            continue;
        if (!pGoods)
        {
            m_pDesc[i]->SetLabel(qwstring(" "));
            continue;
        }
        char Id[64];
        // Builds the string id from the stem and a line number from 1 to 3, for example
        // "IDS_BUY_DESC_ROCKS_1".
        q_sprintf(Id, sizeof(Id), "%s_%d", pGoods->pDesc, i + 1);
        m_pDesc[i]->SetLabel(vendor_Ui(Id));
    }
}

void dlg_buy_sale::OnUpdate(ui_win*, f32)
{
    qcontext Scope("dlg_buy_sale::OnUpdate");
    ladybug_sprite_list::AdvanceAll();
    // An open question takes over the whole update: until it is settled, the keypad, the pointer
    // and the descriptions below are not handled.
    if (m_bLeaving)
    {
        // m_bLeaving stays set after this answer, so OnAccept and OnBack go on ignoring input
        // while the front end changes state.
        if (m_Answer == DLG_ANSWER_FIRST)
            g_FrontEndMgr.SetState(FE_STATE_PAGE_TURN);
        else if (m_Answer != DLG_ANSWER_PENDING)
            m_bLeaving = FALSE;
        return;
    }
    if (m_bPurchasePending)
    {
        if (m_Answer == DLG_ANSWER_PENDING)
            return;
        if (m_Answer == DLG_ANSWER_FIRST)
        {
            dlg_PlaySound("Vendor_ConfirmPurchase");
            vendor_Buy(m_PendingCell);
            // The purchase may have raised a bag's level, so its icon is chosen again after
            // vendor_Buy and not before.
            UpdateIcons();
            const s32 Bag = m_PendingCell == VENDOR_CELL_ROCK_BAG  ? WEMBLE_ITEM_STONE_BAG
                            : m_PendingCell == VENDOR_CELL_MED_BAG ? WEMBLE_ITEM_POTION_BAG
                                                                   : -1;
            // Checked after the purchase: buying the second upgrade moves the level from 1 to 2
            // and marks the bag complete, while the first one leaves it open.
            if (Bag == WEMBLE_ITEM_STONE_BAG && vendor_Count(Bag) == 2)
                m_bRockBagComplete = TRUE;
            else if (Bag == WEMBLE_ITEM_POTION_BAG && vendor_Count(Bag) == 2)
                m_bMedBagComplete = TRUE;
        }
        else
            dlg_PlaySound("Vendor_CancelPurchase");
        // Both answers end here, so the next accept can ask again.
        m_bPurchasePending = FALSE;
        m_PendingCell = -1;
        return;
    }
    // Taken before the keypad and the pointer are handled, so a move by either is noticed at the
    // end and plays one sound.
    const s32 Cell = s32(m_CursorCell), Row = s32(m_CursorRow);
    struct keypad
    {
        s32 Input;
        s32 CellStep, RowStep;
    };
    static const keypad s_Keypad[] = {
        {INPUT_KBD_NUMPAD4, -1, 0},
        {INPUT_KBD_NUMPAD6, 1, 0},
        {INPUT_KBD_NUMPAD8, -VENDOR_COLUMNS, -1},
        {INPUT_KBD_NUMPAD2, VENDOR_COLUMNS, 1},
    };
    for (const keypad& K : s_Keypad)
        if (ui_InputWasPressed(K.Input))
            MoveCursor(K.CellStep, K.RowStep);
    // The pointer resting on a goods cell holds the cursor there.
    for (s32 r = 0; r < VENDOR_ROWS; r++)
        for (s32 c = 0; c < VENDOR_COLUMNS; c++)
        {
            const s32 i = r * VENDOR_COLUMNS + c;
            if (!m_pCells[i] || !m_pCells[i]->GetFlag(WF_HIGHLIGHT))
                continue;
            // A pointer over an empty cell leaves the cursor where it was. Over goods it sets cell
            // and row together, after the keypad and therefore with the last word.
            if (vendor_IsGoodsCell(i))
            {
                m_CursorCell = f32(i);
                m_CursorRow = f32(r);
            }
            break;
        }
    SetDescription();
    if (Cell != s32(m_CursorCell) || Row != s32(m_CursorRow))
        dlg_PlaySound("CursorMove");
}

void dlg_buy_sale::Render(s32 x, s32 y)
{
    // The cell positions are refreshed before the icons, highlight and labels below read them.
    PlaceCells();
    g_PauseMgr.RenderDialogFrame(0);
    if (!g_UiMgr)
        return;
    const qcolor Dark(0, 0, 0, 128), White(255, 255, 255, 255), Grey(128, 128, 128, 255);
    g_UiMgr->RenderGouraudRect(dlg_VirtualRect(48, 296, 592, 375), Dark, Dark, Dark, Dark, 0);
    // Counted once per frame for both the purse label and the grey or white choice of each price.
    const s32 Pennies = vendor_Count(WEMBLE_ITEM_COIN);
    if (m_pPurse)
        m_pPurse->SetLabel(vendor_Pennies(Pennies));
    // Draws the controls after the purse label was set, so it shows this frame's amount, and
    // before the icons, which therefore lie on top.
    ui_dialog::Render(x, y);

    // The icons, each over its shadow.
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
    for (s32 c = 0; c < VENDOR_CELLS; c++)
    {
        // Each icon binds its own texture inside the one sprite batch; a cell whose icon cannot be
        // bound is passed over.
        if (m_HasIcon[c] != 1 || !vendor_BindIcon(m_Icon[c]))
            continue;
        const vector2 Size(m_Cells[c][2], m_Cells[c][3]);
        draw_Sprite(vector3(m_Cells[c][0] + 5.0f, m_Cells[c][1] + 5.0f, 0.5f), Size, qcolor(0, 0, 0, 128));
        draw_Sprite(vector3(m_Cells[c][0], m_Cells[c][1], 0.5f), Size, White);
    }
    draw_End();

    dlg_ShadowText({0, -2, 640, 78}, 18, White, vendor_Ui("IDS_BUY_SALE_SCREEN"));

    // The highlight pulses round the cursor cell, level with its row's first column.
    const s32 Cursor = s32(m_CursorCell), RowStart = s32(m_CursorRow) * VENDOR_COLUMNS;
    if (Cursor >= 0 && Cursor < VENDOR_CELLS && RowStart >= 0 && RowStart < VENDOR_CELLS)
    {
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER);
        if (g_PauseMgr.BindBitmap(VENDOR_BMP_HIGHLIGHT))
        {
            // Half the pulse is taken off the left and top to keep the square centred: pulse 4
            // gives side 68 shifted by 2, pulse 8 gives side 72 shifted by 4.
            const f32 Side = f32(64 + m_Pulse);
            const f32 hx = m_Cells[Cursor][0] - f32(m_Pulse / 2), hy = m_Cells[RowStart][1] - f32(m_Pulse / 2);
            draw_Sprite(vector3(hx + 4.0f, hy + 4.0f, 0.5f), vector2(Side, Side), qcolor(0, 0, 0, 128));
            draw_Sprite(vector3(hx, hy, 0.5f), vector2(Side, Side), White);
        }
        draw_End();
    }
    const s64 Now = vendor_NowMs();
    if (Now > m_NextPulseMs)
    {
        // Counted from now rather than from the missed time, so a long frame causes one change of
        // size and not a run of them.
        m_NextPulseMs = Now + VENDOR_PULSE_MS;
        m_Pulse = m_Pulse <= 4 ? 8 : 4;
    }

    // Prices and counts beside the icons.
    for (s32 c = 0; c < VENDOR_CELLS; c++)
    {
        if (m_HasIcon[c] != 1)
            continue;
        const s32 cx = s32(m_Cells[c][0]), cy = s32(m_Cells[c][1]);
        irect PriceRect = {cx + 72, cy - 32, cx + 64, cy + 62};
        irect CountRect = {cx + 72, cy + 18, cx + 64, cy + 62};
        if (c == VENDOR_CELL_STONES)
            PriceRect = {cx + 71, cy - 42, cx + 46, cy + 50}, CountRect = {cx + 71, cy + 8, cx + 46, cy + 50};
        else if (c == VENDOR_CELL_ANTIDOTE)
            PriceRect = {cx + 72, cy - 40, cx + 48, cy + 54}, CountRect = {cx + 72, cy + 10, cx + 48, cy + 54};
        s32 Price = 0;
        // Only the bags have a complete flag; the other goods rely on the offer alone.
        const qbool bComplete = c == VENDOR_CELL_ROCK_BAG ? m_bRockBagComplete
                                : c == VENDOR_CELL_MED_BAG ? m_bMedBagComplete
                                                           : FALSE;
        const qwstring Label = vendor_PriceLabel(c, bComplete, &Price);
        // Grey marks a price above the purse, so goods at their limit still look white when the
        // player could pay for them.
        vendor_Text(PriceRect, Pennies < Price ? Grey : White, Label.Get());
        const vendor_goods* pGoods = vendor_Find(c);
        // Upgrades and level potions show "sold" instead of a stock, so they get no count.
        if (c == VENDOR_CELL_LEVEL_POTION || c == VENDOR_CELL_ROCK_BAG || c == VENDOR_CELL_MED_BAG || !pGoods)
            continue;
        char Count[32];
        // Shows the stock against its limit, such as "13/20", read each frame so that a purchase
        // or a larger bag appears at once.
        q_sprintf(Count, sizeof(Count), "%i/%i", vendor_Count(pGoods->Item), vendor_Max(pGoods->Item));
        vendor_Text(CountRect, White, qwstring(Count).Get());
    }
}
