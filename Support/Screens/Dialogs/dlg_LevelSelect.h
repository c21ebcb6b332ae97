// The developer level select, the front end's "level select" screen: the
// levels of "LevelList.txt" with their thumbnails "Levels/<name>.qbmp", a
// cursor moved by Up and Down, Return (or the pad's button 2) chooses on its
// release and hands the level to the front end, Escape goes back to the main
// menu. Also the build string it and the System Menu show. Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_bitmap.h"

constexpr s32 LEVELSELECT_NAME_SIZE = 128;
constexpr s32 LEVELSELECT_ROWS_AROUND = 7; // rows drawn above and below the cursor's

// "Dumkin PC Demo v11.60 Sep 10 2003 - 15:01:35", formatted on every call into a static buffer.
const char* GetBuildVersionString();

class dlg_level_select : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_level_select() override;
    // Reads the list; one that cannot be used sends the front end back to the main menu.
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    // The input step of a frame: the cursor, the choice, the abort.
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void Render(s32 x, s32 y) override;
    // The toolkit's own gestures do nothing here: the input step reads the keys.
    void OnNavigate(ui_win*, s32, s32, s32) override {}
    void OnAccept(ui_win*) override {}
    void OnBack(ui_win*) override {}

    s32 GetCount() const { return m_Count; }
    s32 GetCurrent() const { return static_cast<s32>(m_Cursor); } // -1 with no list
    const char* GetName(s32 Index) const;                           // "" outside the list
    qbool HasThumbnail(s32 Index) const;
    qbool IsRunning() const { return m_bRunning; }

private:
    struct entry
    {
        char Name[LEVELSELECT_NAME_SIZE];
        qbitmap Thumbnail;
        s32 bHasThumbnail;
    };
    qbool ReadList();
    void FreeList();

    entry* m_pEntries = nullptr;
    s32 m_Count = 0;
    f32 m_Cursor = -1.0f;
    qbool m_bRunning = FALSE;
    qbool m_bWaitRelease = FALSE; // the press that opened the screen is let go before any choice
    qbool m_bSelectHeld = FALSE;  // Return or the pad's button 2 held in the last step
};
