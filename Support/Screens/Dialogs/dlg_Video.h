// The video settings screens: gamma by a slider beside a reference picture
// (applied while the slider moves), the resolution from the display's modes
// with a 20-second keep box after Apply (Keep, Revert, time-out back to the
// last kept size), Restore default and Done, which writes the display
// settings. "front options video pc" sits in the front end, "options video
// pc" in the pause options. Main thread only.
#pragma once

#include <vector>

#include "Support/Render/UI/ui_dialog.h"
#include "Support/Screens/Dialogs/VideoModes.h"
#include "q_bitmap.h"

class dlg_mcmessage;
class ui_listbox;
class ui_slider;

// Gamma from the slider (0 to 150 gives 0.5 to 3.0) and back (truncated).
f32 video_GammaFromSlider(s32 Slider);
s32 video_SliderFromGamma(f32 Gamma);

// Where the screen takes the display modes from: the adapter (NULL) or a
// test's list.
typedef std::vector<video_display_mode> (*video_mode_source)();
void video_SetModeSource(video_mode_source Source);

class dlg_video_base : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    ~dlg_video_base() override;
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Destroy() override;
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;

    const std::vector<video_mode_entry>& GetModes() const { return m_Modes; }
    ui_listbox* GetResolutionList() const { return m_pResolutionList; }
    ui_slider* GetGammaSlider() const { return m_pGammaSlider; }
    ui_win* GetApplyButton() const { return m_pApply; }
    ui_win* GetRestoreButton() const { return m_pRestore; }
    ui_win* GetDoneButton() const { return m_pDone; }
    ui_win* GetFrame() const { return m_pFrame; }
    dlg_mcmessage* GetKeepBox() const { return m_pKeepBox; }
    s32 GetKeepAnswer() const { return m_KeepAnswer; }
    s32 GetLastGoodWidth() const { return m_LastGoodW; }
    s32 GetLastGoodHeight() const { return m_LastGoodH; }
    s32 GetPendingWidth() const { return m_PendingW; }
    s32 GetPendingHeight() const { return m_PendingH; }

protected:
    // The base's drawing after the variant's background.
    void RenderBase(s32 x, s32 y);
    void Apply(const video_mode_entry& Entry);
    void Keep();
    void Revert(s32 Width, s32 Height);
    void OpenKeepBox();
    s32 FocusIndex() const;

    ui_win* m_pGammaLabel = nullptr;
    ui_slider* m_pGammaSlider = nullptr;
    ui_win* m_pResolutionLabel = nullptr;
    ui_listbox* m_pResolutionList = nullptr;
    ui_win* m_pApply = nullptr;
    ui_win* m_pRestore = nullptr;
    ui_win* m_pDone = nullptr;
    ui_win* m_pFrame = nullptr;
    std::vector<video_mode_entry> m_Modes;
    s32 m_InitialW = 0, m_InitialH = 0;
    s32 m_LastGoodW = 0, m_LastGoodH = 0;
    s32 m_PendingW = 0, m_PendingH = 0;
    dlg_mcmessage* m_pKeepBox = nullptr;
    s32 m_KeepAnswer = 0;
    qbitmap m_GammaPicture;
    qbool m_bPictureRegistered = FALSE;
    qbool m_bGammaRefusalLogged = FALSE;
    s32 m_FocusIndex = -1; // the focused choice, for the cursor sound
};

class dlg_front_options_video_pc : public dlg_video_base
{
public:
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
};

class dlg_options_video_pc : public dlg_video_base
{
public:
    void Render(s32 x, s32 y) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
};
