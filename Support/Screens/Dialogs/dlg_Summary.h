// The chapter summaries: "end chapter summary" (after a chapter: the found
// counts rise row by row, the misses go to the statistics counters, Done
// moves on to the vendor or the credits) and the pause page "pause summary"
// (the same rows at once, and a hidden view of the 26 statistics counters
// that scrolls a line every 26 frames). Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_wstring.h"

constexpr s32 SUMMARY_ROW_COUNT = 4;
constexpr s32 SUMMARY_STAT_COUNT = 26;   // statistics counters, items 162 to 187
constexpr s32 SUMMARY_STAT_VISIBLE = 15; // lines of the statistics view
constexpr s32 SUMMARY_STAT_FRAMES = 26;  // frames a line of the statistics view stays
constexpr s32 SUMMARY_NAME_MARKS = 25;   // most "?" shown for an unfound counter's name
constexpr f32 SUMMARY_FIRST_RATE = 15.0f;
constexpr f32 SUMMARY_NEXT_RATE = 25.0f;
constexpr f32 SUMMARY_RATE_GROWTH = 1.025f;
constexpr f32 SUMMARY_TIME_STEP = 0.033366702f;

// Current moved towards Target by Rate x TimeStep, at least 1 when asked,
// never past the target.
f32 StepTowards(f32 Current, f32 Target, f32 Rate, f32 TimeStep, qbool bAtLeastOne);

// The four rows: silver pennies, courage points, treasure chests, main quests.
struct summary_counts
{
    s32 Found[SUMMARY_ROW_COUNT];
    s32 Total[SUMMARY_ROW_COUNT];
};
// What the player found (inventory) over the chapter's totals (pause manager).
summary_counts summary_ReadCounts();
// A row's value text, "%i / %i", or "%i / ????" when the total is not shown.
qwstring summary_ValueText(s32 Found, s32 Total, qbool bHideTotal);

// The run-wide order of the statistics counters (item indices); the pause
// summary's view turns it a line at a time, and a later opening goes on from
// there.
s32 summary_GetStatItem(s32 Index);
void summary_RotateStats();
void summary_ResetStats();
// A counter's line: its "ui" name, or as many "?" as that name has
// characters (at most 25) while the counter is 0; its value (a quarter for
// items 165, 170 and 171).
qwstring summary_StatName(s32 Item);
s32 summary_StatValue(s32 Item);

class dlg_end_chapter_summary : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnPage(ui_win*, s32) override {}

    s32 GetShown(s32 Row) const { return m_Shown[Row]; }
    s32 GetTarget(s32 Row) const { return m_Target[Row]; }
    s32 GetTotal(s32 Row) const { return m_Total[Row]; }
    s32 GetPhase() const { return m_Phase; }
    f32 GetRate() const { return m_Rate; }
    ui_win* GetDone() const { return m_pDone; }
    // The value text of a row as drawn now.
    qwstring GetValueText(s32 Row) const;

private:
    ui_win* m_pDone = nullptr;
    s32 m_Target[SUMMARY_ROW_COUNT] = {};
    s32 m_Total[SUMMARY_ROW_COUNT] = {};
    s32 m_Shown[SUMMARY_ROW_COUNT] = {};
    s32 m_Phase = 0;
    f32 m_Rate = SUMMARY_FIRST_RATE;
};

class dlg_pause_summary : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnPage(ui_win* pTarget, s32 Delta) override;

    qbool IsStatsView() const { return m_bStatsView; }
    s32 GetUpdateCounter() const { return m_UpdateCounter; }
    s32 GetVisibleItem(s32 Line) const { return m_Visible[Line]; }
    ui_win* GetPageButton(s32 Delta) const { return Delta < 0 ? m_pLeft : m_pRight; }
    // The value text of a row as drawn now.
    qwstring GetValueText(s32 Row) const;

private:
    void TurnPage(s32 Delta);
    void TakeVisible();

    qbool m_bStatsView = FALSE;
    s32 m_UpdateCounter = 0;
    s32 m_Visible[SUMMARY_STAT_VISIBLE] = {};
    ui_win* m_pLeft = nullptr;
    ui_win* m_pRight = nullptr;
    qbool m_bSyncPointer = TRUE;
};
