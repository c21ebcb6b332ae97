// "pause inventory": the pause page of what the player carries that is not a
// quest item, on a 5 x 8 grid of which 14 cells hold the cursor; potions are
// drunk from it. Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_wstring.h"

constexpr s32 INVENTORY_ROWS = 5;
constexpr s32 INVENTORY_COLUMNS = 8;
constexpr s32 INVENTORY_CELLS = INVENTORY_ROWS * INVENTORY_COLUMNS;
constexpr s32 INVENTORY_START_CELL = 12;
constexpr s32 INVENTORY_PULSE_MS = 250;

// Whether a cell can hold the cursor (false outside 0..39).
bool inventory_IsUsable(s32 Cell);

class dlg_pause_inventory : public ui_dialog
{
public:
    struct cell_rect
    {
        f32 x, y, w, h;
    };

    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnButton2(ui_win* pTarget) override { OnAccept(pTarget); }
    void OnPage(ui_win* pTarget, s32 Direction) override;

    // The description key of a cell ("IDS_NULL" for none), worked out afresh.
    static const char* GetItemInfoKey(s32 Cell);
    const qwchar* GetItemInfoText(s32 Cell) const;
    // 0 antidote (cell 12), 1 health potion (13), 2 water of vigor (14), else -1.
    static s32 GetPotionKind(s32 Cell);
    void UseItem();
    // The count text of a cell, empty for a cell without one.
    static qwstring GetCountText(s32 Cell);

    s32 GetCursorCell() const { return s32(m_CursorCell); }
    s32 GetCursorRow() const { return s32(m_CursorRow); }
    s32 GetCellIcon(s32 Cell) const { return Cell >= 0 && Cell < INVENTORY_CELLS ? m_CellIcon[Cell] : -1; }
    const cell_rect& GetCellRect(s32 Cell) const { return m_CellRect[Cell]; }
    ui_win* GetCellButton(s32 Cell) const { return m_pCell[Cell]; }
    ui_win* GetPageButton(s32 Delta) const { return Delta < 0 ? m_pLeft : m_pRight; }
    s32 GetPulse() const { return m_Pulse; }
    // Green on the potion row's cells 12 to 15, else white.
    qbool IsCursorGreen() const;

private:
    void AddCellButtons(ui_manager* pManager, ui_user* pUser, const irect& Rect);
    // Moves the cursor by Step cells (and Rows rows) when the target is usable.
    void TryMove(f32 Step, f32 Rows);
    void RenderCursor();
    void RenderCells();

    f32 m_StickAccumulator = 0.0f;
    f32 m_CursorCell = f32(INVENTORY_START_CELL);
    f32 m_CursorRow = 1.0f;
    cell_rect m_CellRect[INVENTORY_CELLS] = {};
    s32 m_CellIcon[INVENTORY_CELLS] = {};
    s32 m_PulseDeadline = 0;
    s32 m_Pulse = 4;
    ui_win* m_pFrame = nullptr;
    ui_win* m_pLeft = nullptr;
    ui_win* m_pRight = nullptr;
    ui_win* m_pCell[INVENTORY_CELLS] = {};
    s32 m_FirstUpdate = 1;
};
