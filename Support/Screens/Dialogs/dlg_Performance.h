// The performance settings screens: a preset (best, balanced, fastest,
// custom) chosen from a list and applied at once, and in custom mode seven
// controls over the ten render settings of the scalability database; Done
// writes the changed values and the performance settings file. "front
// performance pc" sits in the front end, "options performance pc" in the
// pause options. Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"
#include "q_string.h"

class ui_listbox;

constexpr s32 PERF_CONTROL_COUNT = 7;

class dlg_performance_base : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;

    void SetPreset(s32 Preset);
    // The controls' shown values from the settings (the user's own in custom
    // mode) and remembered for Done.
    void LoadControls(qbool bUserValues);
    void Save();

    ui_listbox* GetPresetList() const { return m_pPresetList; }
    // Control i of the seven: 0 LOD, 1 decimation, 2 effects, 3 far clip,
    // 4 texture quality, 5 lights, 6 shadows.
    ui_win* GetControl(s32 i) const { return i >= 0 && i < PERF_CONTROL_COUNT ? m_pControl[i] : nullptr; }
    s32 GetControlValue(s32 i) const;
    void SetControlValue(s32 i, s32 Value);
    ui_win* GetRestoreButton() const { return m_pRestore; }
    ui_win* GetDoneButton() const { return m_pDone; }
    ui_win* GetFrame() const { return m_pFrame; }
    const char* GetTitleKey() const { return m_TitleKey; }

protected:
    ui_win* m_pFrame = nullptr;
    ui_listbox* m_pPresetList = nullptr;
    ui_win* m_pLabel[PERF_CONTROL_COUNT + 1] = {};
    ui_win* m_pControl[PERF_CONTROL_COUNT] = {};
    ui_win* m_pRestore = nullptr;
    ui_win* m_pDone = nullptr;
    s32 m_Shown[PERF_CONTROL_COUNT] = {};
    qstring m_TitleKey;
};

class dlg_front_performance_pc : public dlg_performance_base
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
};

class dlg_options_performance_pc : public dlg_performance_base
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
};
