// The vendor between chapters, "buy sale": silver pennies buy from a fixed
// catalogue of eight goods on a 6 x 5 grid (stone refill, skeleton key, level
// potion, antidote, health potion, water of vigor, rock bag and medicine bag
// upgrades), each purchase confirmed in a yes/no box; leaving, also confirmed,
// moves the front end on to the page turn. Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_types.h"
#include "q_wstring.h"

class dlg_mcmessage;

constexpr s32 VENDOR_COLUMNS = 6;
constexpr s32 VENDOR_ROWS = 5;
constexpr s32 VENDOR_CELLS = VENDOR_COLUMNS * VENDOR_ROWS;
constexpr s32 VENDOR_FIRST_CELL = 7;
constexpr s32 VENDOR_PRICE_FULL = 99999999; // a full stone bag: never affordable
constexpr s32 VENDOR_PULSE_MS = 250;

// The goods cells.
enum : s32
{
    VENDOR_CELL_STONES = 7,
    VENDOR_CELL_KEY = 8,
    VENDOR_CELL_LEVEL_POTION = 9,
    VENDOR_CELL_ANTIDOTE = 13,
    VENDOR_CELL_HEALTH_POTION = 14,
    VENDOR_CELL_VIGOR = 15,
    VENDOR_CELL_ROCK_BAG = 19,
    VENDOR_CELL_MED_BAG = 20,
};

// True for the eight cells that hold goods.
bool vendor_IsGoodsCell(s32 Cell);
// Whether the cell's goods are on offer now, and at what price (the player's
// inventory decides both).
bool vendor_GetOffer(s32 Cell, s32* pPrice);
// Carries out a purchase of the cell's goods: what it adds, the pennies it
// takes and the running total of pennies spent. False (nothing changed) when
// the goods are not on offer.
bool vendor_Buy(s32 Cell);
// The price label of a goods cell and the price its colour is judged by:
// the price, or "IDS_INV_FULL" (a full stone bag) or "IDS_INV_SOLD".
qwstring vendor_PriceLabel(s32 Cell, qbool bComplete, s32* pPrice);
// The cell rectangle in virtual coordinates: left, top, width, height.
void vendor_CellRect(s32 Cell, f32* pRect);

class dlg_buy_sale : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnNavigate(ui_win* pTarget, s32 Direction, s32 Presses, s32 Repeats) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnPage(ui_win*, s32) override {}
    void RequestPurchase();
    void AskYesNo(const char* pTitle, const char* pText, const qwchar* pFirst, const qwchar* pSecond,
                  const qwchar* pThird, qbool bDefaultSecond);
    void CreateCellButtons();

    s32 GetCursorCell() const { return s32(m_CursorCell); }
    s32 GetCursorRow() const { return s32(m_CursorRow); }
    qbool IsPurchasePending() const { return m_bPurchasePending; }
    qbool IsLeaving() const { return m_bLeaving; }
    ui_win* GetCellButton(s32 Cell) const { return Cell >= 0 && Cell < VENDOR_CELLS ? m_pCells[Cell] : nullptr; }
    ui_win* GetDone() const { return m_pDone; }
    // The pause bitmap of a cell's icon (-1: the HUD's stone icon or none).
    s32 GetIcon(s32 Cell) const { return m_Icon[Cell]; }
    qbool IsBagComplete(s32 Cell) const { return Cell == VENDOR_CELL_ROCK_BAG ? m_bRockBagComplete : m_bMedBagComplete; }
    s32 GetPulse() const { return m_Pulse; }

private:
    // Moves the cursor by a cell step and a row step when the target holds goods.
    void MoveCursor(s32 CellStep, s32 RowStep);
    void PlaceCells();
    void UpdateIcons();
    void SetDescription();

    f32 m_CursorCell = f32(VENDOR_FIRST_CELL);
    f32 m_CursorRow = 1.0f;
    f32 m_Cells[VENDOR_CELLS][4] = {};
    s32 m_Icon[VENDOR_CELLS] = {};
    s32 m_HasIcon[VENDOR_CELLS] = {};
    ui_win* m_pCells[VENDOR_CELLS] = {};
    ui_win* m_pDesc[3] = {};
    ui_win* m_pPurse = nullptr;
    ui_win* m_pDone = nullptr;
    ui_win* m_pFrame = nullptr;
    qbool m_bRockBagComplete = FALSE;
    qbool m_bMedBagComplete = FALSE;
    qbool m_bPurchasePending = FALSE;
    s32 m_PendingCell = -1;
    qbool m_bLeaving = FALSE;
    dlg_mcmessage* m_pBox = nullptr;
    s32 m_Answer = 0;
    s32 m_Pulse = 4;
    s64 m_NextPulseMs = 0;
};
