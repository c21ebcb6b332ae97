// The quest-item pop-up: the player chooses one of the quest items he holds
// and hands it to an item trigger, or takes back what the trigger holds. One
// per player, made and freed with him; opened and stepped by the pause
// manager (page 12) without pausing the game, drawn after the UI. Not a UI
// dialog: it reads its input and draws itself. Main thread only.
//
// The player holds it through a pointer: questitempopup_InstallPlayerHooks
// gives his object hooks the making, freeing and "is it up" of the pop-up,
// whose behaviour and turning model are the game screens'.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"

constexpr s32 QUEST_POPUP_ENTRIES = 30;
constexpr s32 QUEST_POPUP_ROWS = 4;

struct quest_popup_model; // the turning model and its view (game screens)

class quest_item_popup
{
public:
    quest_item_popup() = default;
    ~quest_item_popup()
    {
        if (m_pModel && m_pFreeModel)
            m_pFreeModel(m_pModel);
    }
    quest_item_popup(const quest_item_popup&) = delete;
    quest_item_popup& operator=(const quest_item_popup&) = delete;

    void Open(guid Target);
    // One frame's input while the pause manager shows page 12; 1 when an item
    // was handed over or Back closed the pop-up, else 0.
    s32 Update();
    void Render();
    // The player's death: the trigger gives its items back, without sound.
    void Close();

    guid GetTarget() const { return m_Target; }
    qbool IsActive() const { return m_bActive; }
    s32 GetEntryCount() const { return m_EntryCount; }
    s32 GetEntry(s32 i) const { return i >= 0 && i < QUEST_POPUP_ENTRIES ? m_Entries[i] : -1; }
    s32 GetCursor() const { return m_Cursor; }
    s32 GetCursorRow() const { return m_CursorRow; }
    s32 GetFirstVisible() const { return m_FirstVisible; }
    // The arrows Render draws now.
    qbool ShowsUpArrow() const;
    qbool ShowsDownArrow() const;
    // Shared by every pop-up: min(entry count, 4), set by Open.
    static s32 GetVisibleRows() { return s_VisibleRows; }

private:
    // One input: whether it acts in this update, whether it went down in this
    // update (kept for the next one) and whether it was down.
    struct edge
    {
        qbool bActs = FALSE;
        qbool bWentDown = FALSE;
        qbool bHeld = FALSE;
        // It acts when it went down now and did not on the previous update.
        void Step(bool bDown)
        {
            const qbool bWent = bDown && !bHeld ? TRUE : FALSE;
            bActs = bWent && !bWentDown ? TRUE : FALSE;
            bWentDown = bWent;
            bHeld = bDown ? TRUE : FALSE;
        }
    };
    void GiveBack(guid Target);

    guid m_Target = 0;
    qbool m_bActive = FALSE;
    s32 m_EntryCount = 0;
    s32 m_Cursor = 0;
    s32 m_Entries[QUEST_POPUP_ENTRIES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    s32 m_FirstVisible = 0;
    s32 m_CursorRow = 0;
    quest_popup_model* m_pModel = nullptr;
    void (*m_pFreeModel)(quest_popup_model*) = nullptr;
    qbool m_bSkipFirstUpdate = FALSE;
    edge m_Up, m_Down, m_Back, m_Accept;

    static s32 s_VisibleRows;
};

// Adds the pop-up's making, freeing and "is it up" to the player's object
// hooks (wemble_objects), keeping the members already installed.
void questitempopup_InstallPlayerHooks();
