// The audio screen ("options audio": music, effects and voice volume
// sliders and the subtitles check) and the camera screen ("options camera":
// the two vertical inversion checks). Each dresses as a front-end or a pause
// screen by whether the game was paused when it opened. They edit the front
// end's live option values. Main thread only.
#pragma once

#include "Support/Screens/Boxes/DialogPattern.h"

// The volume groups the audio screen sets.
enum : s32
{
    OPTAUDIO_GROUP_MUSIC = 0,
    OPTAUDIO_GROUP_SFX = 1,
    OPTAUDIO_GROUP_DIALOG = 2,
};
// Told every group volume the screen sets (0 to 1), after the audio manager; tests watch it.
typedef void (*optaudio_volume_observer)(s32 Group, f32 Volume);
void optaudio_SetVolumeObserver(optaudio_volume_observer Observer); // NULL: none

class ui_slider;
class ui_check;

class dlg_OptAudio : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Destroy() override;
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnPage(ui_win*, s32) override {}

    ui_slider* GetSlider(s32 i) const { return i >= 0 && i < 3 ? m_pSlider[i] : nullptr; }
    ui_check* GetSubtitles() const { return m_pSubtitles; }
    ui_win* GetDone() const { return m_pDone; }
    ui_win* GetVolumeLabel(s32 i) const { return i >= 0 && i < 3 ? m_pLabel[i] : nullptr; }
    ui_win* GetFrame() const { return m_pFrame; }
    qbool IsFromFrontEnd() const { return m_bFromFrontEnd; }

private:
    void KeepValues();
    void StoreValues(); // the kept values become the settings and the groups' volumes
    void Leave();

    ui_slider* m_pSlider[3] = {}; // music, effects, voice
    ui_win* m_pLabel[3] = {};
    ui_check* m_pSubtitles = nullptr;
    ui_win* m_pDone = nullptr;
    ui_win* m_pFrame = nullptr;
    qbool m_bFromFrontEnd = TRUE;
    s32 m_FocusIndex = 0;
    s32 m_Kept[3] = {};
    s32 m_bKeptSubtitles = 0;
    qbool m_bKept = FALSE; // the kept values have been taken
};

class dlg_OptCamera : public ui_dialog
{
public:
    static const ui_dialog_template* GetTemplate();
    s32 Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
               ui_win* pParent, u32 Flags, s32 Value);
    void Render(s32 x, s32 y) override;
    void OnUpdate(ui_win* pTarget, f32 DeltaTime) override;
    void OnAccept(ui_win* pTarget) override;
    void OnBack(ui_win* pTarget) override;
    void OnPage(ui_win*, s32) override {}

    ui_check* GetCheck(s32 i) const { return i >= 0 && i < 2 ? m_pCheck[i] : nullptr; } // 0 third person, 1 first
    ui_win* GetDone() const { return m_pDone; }
    ui_win* GetFrame() const { return m_pFrame; }
    qbool IsFromFrontEnd() const { return m_bFromFrontEnd; }
    s32 GetFocusIndex() const { return m_FocusIndex; }

private:
    void Leave();

    ui_check* m_pCheck[2] = {};
    ui_win* m_pDone = nullptr;
    ui_win* m_pFrame = nullptr;
    qbool m_bFromFrontEnd = TRUE;
    s32 m_FocusIndex = 1;
};
