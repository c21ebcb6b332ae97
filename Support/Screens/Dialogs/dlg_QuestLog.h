// "pause questlog": the chapter's active quests or the quest items held, in
// a window of at most five lines, with the selected quest's description or
// the selected item's turning model. Also the scrolling window and the list
// of held quest items that the quest-item pop-up shares. Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/UI/ItemModel.h"
#include "Support/Render/UI/ui_dialog.h"
#include "q_string.h"
#include "q_types.h"

constexpr s32 QUEST_ITEM_LIST_MAX = 30;
constexpr s32 QUESTLOG_LINES = 5;
constexpr s32 QUESTLOG_SWITCH_SLOT = 20; // control-map action that switches the lists
constexpr f32 QUEST_MODEL_SPIN = 2.0f;   // degrees per frame

// The item types of the quest items held (count not 0), in ascending order,
// at most QUEST_ITEM_LIST_MAX; the rest of the array is -1. Returns the count.
s32 quest_CollectHeldItems(s32 (&Items)[QUEST_ITEM_LIST_MAX]);

// A selection moving through a list of Count entries shown Shown lines at a
// time: the window scrolls once the selection would leave it.
struct quest_list_window
{
    s32 Selection = 0;
    s32 Top = 0;  // entry on the first line
    s32 Line = 0; // line of the selection in the window
    // One entry up or down; true when the selection moved ("CursorMove").
    // Nothing happens in an empty list.
    bool MoveUp(s32 Count);
    bool MoveDown(s32 Count, s32 Shown);
};

class dlg_pause_questlog : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnPage(ui_win* pTarget, s32 Direction) override;

    void MoveUp();
    void MoveDown();

    s32 GetSelection() const { return m_Window.Selection; }
    s32 GetWindowTop() const { return m_Window.Top; }
    s32 GetLine() const { return m_Window.Line; }
    s32 GetListLength() const { return m_ListLength; }
    s32 GetMode() const { return m_Mode; }
    s32 GetQuestItem(s32 i) const { return i >= 0 && i < QUEST_ITEM_LIST_MAX ? m_QuestItems[i] : -1; }
    s32 GetQuestItemCount() const { return m_QuestItemCount; }
    s32 GetUpArrowBitmap() const { return m_UpArrow; }
    s32 GetDownArrowBitmap() const { return m_DownArrow; }
    ui_win* GetArrowButton(s32 Delta) const { return Delta < 0 ? m_pUpButton : m_pDownButton; }
    ui_win* GetPageButton(s32 Delta) const { return Delta < 0 ? m_pLeft : m_pRight; }
    const ui_item_model& GetItemModel() const { return m_ItemModel; }
    static s32 GetLinesShown() { return s_LinesShown; }
    // The text of an item-list entry: its display name, " x%i" added when its
    // maximum is above 1.
    static qwstring GetItemLineText(s32 Item);
    // A quest entry whose quest is finished: the panel shows "IDS_QUEST_FINISHED".
    static bool IsQuestFinished(s32 Entry);

private:
    void SetList(s32 Mode);
    void RenderQuestList();
    void RenderItemList();

    s32 m_UpRequest = 0, m_DownRequest = 0;
    quest_list_window m_Window;
    s32 m_ListLength = 0;
    s32 m_QuestItems[QUEST_ITEM_LIST_MAX] = {};
    s32 m_QuestItemCount = 0;
    ui_win* m_pExit = nullptr;
    ui_win* m_pUpperFrame = nullptr;
    ui_win* m_pLowerFrame = nullptr;
    ui_item_model m_ItemModel;
    view m_ModelView;
    qstring m_ModelPath; // the model keeps a pointer to it
    s32 m_Mode = 0;
    f32 m_UpAccumulator = 0.0f, m_DownAccumulator = 0.0f;
    s32 m_SwitchHeldBefore = 0, m_SwitchHeldNow = 0;
    ui_win* m_pLeft = nullptr;
    ui_win* m_pRight = nullptr;
    ui_win* m_pUpButton = nullptr;
    ui_win* m_pDownButton = nullptr;
    s32 m_UpArrow = -1, m_DownArrow = -1;
    s32 m_FirstUpdate = 1;

    // One value for the class: the smaller of the list length and 5.
    static s32 s_LinesShown;
};
