// The audio and camera option screens.
#include "Support/Screens/Dialogs/dlg_OptAudio.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_OptionMenus.h"

namespace
{
enum : s32
{
    OPTAUDIO_FRAME = 0,
    OPTAUDIO_MUSIC = 1, // sliders 1..3, their labels 4..6
    // Label i has id 4 + i and slider i has id 1 + i, so Create can fetch both in one loop.
    OPTAUDIO_LABEL = 4,
    OPTAUDIO_SUBTITLES = 10,
    OPTAUDIO_DONE = 11,
};
// Each label shares its slider's height on screen (80, 115, 150). The label of slider 1 reads
// "main", but its value is stored as the music volume.
const ui_control_template s_AudioControls[] = {
    {1, "IDS_NULL", "slider", 390, 80, 60, 30, 0, 0, 2, 1, 0x1},
    {2, "IDS_NULL", "slider", 390, 115, 60, 30, 0, 1, 2, 1, 0x1},
    {3, "IDS_NULL", "slider", 390, 150, 60, 30, 0, 2, 2, 1, 0x1},
    {OPTAUDIO_SUBTITLES, "IDS_OPTIONS_VIDEO_SUBTITLE", "check", 150, 220, 290, 30, 0, 3, 2, 1, 0x1},
    {OPTAUDIO_DONE, "IDS_DONE", "button", 0, 340, 610, 30, 0, 4, 2, 1, 0x1},
    {4, "IDS_OPTIONS_AUDIO_MAIN", "text", 150, 80, 180, 30, 0, 0, 0, 0, 0x1},
    {5, "IDS_OPTIONS_AUDIO_SFX", "text", 150, 115, 180, 30, 0, 0, 0, 0, 0x1},
    {6, "IDS_OPTIONS_AUDIO_VOICE", "text", 150, 150, 180, 30, 0, 0, 0, 0, 0x1},
    {OPTAUDIO_FRAME, "IDS_NULL", "frame2", 14, 49, 582, 320, 0, 0, 0, 0, 0x3},
};
// The 9 counts the rows above and must match them.
const ui_dialog_template s_AudioTemplate = {"IDS_OPTIONS_AUDIO_SCREEN", 2, 10, 9, s_AudioControls};

enum : s32
{
    OPTCAM_FRAME = 0,
    OPTCAM_THIRD = 2,
    OPTCAM_FIRST = 3,
    OPTCAM_DONE = 5,
};
const ui_control_template s_CameraControls[] = {
    {OPTCAM_FRAME, "IDS_NULL", "frame2", 14, 49, 582, 320, 0, 0, 0, 0, 0x3},
    {OPTCAM_THIRD, "IDS_OPTIONS_CAMERA_VERT_3RD", "check", 120, 80, 400, 30, 0, 0, 2, 1, 0x1},
    {OPTCAM_FIRST, "IDS_OPTIONS_CAMERA_VERT_1ST", "check", 120, 115, 400, 30, 0, 1, 2, 1, 0x1},
    {OPTCAM_DONE, "IDS_DONE", "button", 0, 325, 610, 30, 1, 2, 1, 1, 0x1},
};
// Four rows in the camera table, so the count is 4.
const ui_dialog_template s_CameraTemplate = {"IDS_OPTIONS_CAMERA_SCREEN", 2, 9, 4, s_CameraControls};

optaudio_volume_observer s_pVolumeObserver = nullptr;

// Takes a fraction from 0 to 1, not the percentage the settings hold. Any group other than music
// and effects lands on the dialog volume.
void optaudio_SetGroup(s32 Group, f32 Volume)
{
    switch (Group)
    {
    case OPTAUDIO_GROUP_MUSIC: g_AudioMgr.SetMusicVolume(Volume); break;
    case OPTAUDIO_GROUP_SFX: g_AudioMgr.SetSfxVolume(Volume); break;
    default: g_AudioMgr.SetDialogVolume(Volume); break;
    }
    if (s_pVolumeObserver)
        s_pVolumeObserver(Group, Volume);
}

// Uses one level for red, green and blue, so 255 gives white and 150 a dimmed grey. The cast
// relies on qcolor being stored as plain colour bytes.
void optaudio_SetLabelColor(ui_win* pLabel, u8 Level)
{
    if (!pLabel)
        return;
    const qcolor C(Level, Level, Level, 255);
    pLabel->SetLabelColor(reinterpret_cast<const u8*>(&C));
}

// A missing control counts as not focused, so callers need no null check.
bool optaudio_Focused(const ui_win* p)
{
    return p && p->GetFlag(WF_HIGHLIGHT);
}

// Where both screens' Done sits on the front end, and the frame the pause dress hides.
void optaudio_Dress(qbool bFromFrontEnd, ui_win* pDone, ui_win* pFrame)
{
    if (bFromFrontEnd)
    {
        // Replaces the templates' own heights for Done, 340 on the audio screen and 325 on the
        // camera screen, so both agree on the front end.
        if (pDone)
            pDone->SetPosition(dlg_VirtualRect(0, 300, 620, 330));
    }
    else if (pFrame)
        pFrame->SetFlag(WF_VISIBLE, FALSE);
}

// Has to be drawn before the controls, or it would cover them; both Render methods call it first
// and the title last.
void optaudio_Backdrop(qbool bFromFrontEnd)
{
    if (bFromFrontEnd)
        optmenu_Panel(29, 69, 605, 380);
    else
        g_PauseMgr.RenderDialogFrame(0);
}

// On the front end both screens share the general options title, and pPauseTitle is used only when
// paused.
void optaudio_Title(qbool bFromFrontEnd, const char* pPauseTitle)
{
    if (bFromFrontEnd)
        optmenu_FrontTitle("IDS_OPTIONS_SCREEN");
    else
        optmenu_PauseTitle(pPauseTitle);
}

// Leaving either screen: from the pause menu its options page comes back.
void optaudio_Close(ui_dialog* pDialog, qbool bFromFrontEnd)
{
    // The dialog closes before the pause page opens, so the new page is not the one on top when it
    // does. The flag comes in by value, so the dialog is not read after closing.
    dlg_CloseSelf(pDialog);
    if (!bFromFrontEnd)
        pause_OpenScreen("pause options", 5);
}
} // namespace

void optaudio_SetVolumeObserver(optaudio_volume_observer Observer)
{
    s_pVolumeObserver = Observer;
}

// ---- "options audio" ----------------------------------------------------------------------------

const ui_dialog_template* dlg_OptAudio::GetTemplate()
{
    return &s_AudioTemplate;
}

s32 dlg_OptAudio::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate, const irect& Rect,
                         ui_win* pParent, u32 Flags, s32 Value)
{
    m_FocusIndex = 0;
    // Settled once at opening and remembered, so drawing and leaving agree even if the pause state
    // changes meanwhile.
    m_bFromFrontEnd = g_PauseMgr.IsPaused() ? FALSE : TRUE;
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    for (s32 i = 0; i < 3; i++)
    {
        // The cast gives null when the control is missing or of another type, which is why later
        // uses test the pointer.
        m_pSlider[i] = dynamic_cast<ui_slider*>(FindChild(OPTAUDIO_MUSIC + i));
        m_pLabel[i] = FindChild(OPTAUDIO_LABEL + i);
    }
    m_pSubtitles = dynamic_cast<ui_check*>(FindChild(OPTAUDIO_SUBTITLES));
    m_pDone = FindChild(OPTAUDIO_DONE);
    m_pFrame = FindChild(OPTAUDIO_FRAME);
    for (ui_win* p : {m_pLabel[0], m_pLabel[1], m_pLabel[2], static_cast<ui_win*>(m_pSubtitles)})
        if (p)
            p->SetLabelFlags(17);
    // Matches the focus set at the end of Create: the first label is bright before the first
    // update runs.
    for (s32 i = 0; i < 3; i++)
        optaudio_SetLabelColor(m_pLabel[i], i == 0 ? 255 : 150);
    if (m_pSubtitles)
        m_pSubtitles->SetChecked(g_GameState.m_bSubtitles ? TRUE : FALSE);
    // The order music, effects, voice is the sliders' order and must match StoreValues.
    const f32 Volume[3] = {g_GameState.m_MusicVolume, g_GameState.m_SfxVolume, g_GameState.m_VoiceVolume};
    for (s32 i = 0; i < 3; i++)
        if (m_pSlider[i])
        {
            // The range goes in before the value, so the value is held to 0 to 100. The conversion
            // below drops fractions: 72.9 becomes 72.
            m_pSlider[i]->SetRange(0, 100);
            m_pSlider[i]->SetStep(10);
            // The settings file is outside input: the slider clamps what it gets.
            m_pSlider[i]->SetValue(s32(Volume[i]));
            m_pSlider[i]->SetFeedbackSound(TRUE);
        }
    // Taken after the sliders have clamped, so a stored 130 is kept as 100 and written back that
    // way when the screen closes.
    KeepValues();
    optaudio_Dress(m_bFromFrontEnd, m_pDone, m_pFrame);
    GotoControl(m_pSlider[0]);
    return Result;
}

// Copies what the controls show into plain members, so the values can still be stored without the
// controls. A missing slider leaves its earlier copy alone.
void dlg_OptAudio::KeepValues()
{
    for (s32 i = 0; i < 3; i++)
        m_Kept[i] = m_pSlider[i] ? m_pSlider[i]->GetValue() : m_Kept[i];
    if (m_pSubtitles)
        m_bKeptSubtitles = m_pSubtitles->IsChecked();
    m_bKept = TRUE;
}

void dlg_OptAudio::OnUpdate(ui_win*, f32)
{
    KeepValues();
    for (s32 i = 0; i < 3; i++)
        optaudio_SetLabelColor(m_pLabel[i], optaudio_Focused(m_pSlider[i]) ? 255 : 150);
    // Index 0 stands for the first slider and also for no focus at all. The check is 4 and Done is
    // 5, above the 0 to 2 that index m_Kept below.
    s32 Index = 0;
    if (optaudio_Focused(m_pDone))
        Index = 5;
    else if (optaudio_Focused(m_pSubtitles))
        Index = 4;
    else if (optaudio_Focused(m_pSlider[2]))
        Index = 2;
    else if (optaudio_Focused(m_pSlider[1]))
        Index = 1;
    dlg_CursorSound(Index, &m_FocusIndex);
    // The interface sounds (the sliders' own among them) are heard at the
    // level of the slider in focus.
    if (Index <= 2)
        optaudio_SetGroup(OPTAUDIO_GROUP_SFX, f32(m_Kept[Index]) * 0.01f);
}

void dlg_OptAudio::Leave()
{
    optaudio_Close(this, m_bFromFrontEnd);
}

void dlg_OptAudio::OnAccept(ui_win* pTarget)
{
    if (!pTarget || pTarget != m_pDone)
        return;
    dlg_PlaySound("OptionSelect");
    StoreValues();
    Leave();
}

// Back differs from Done only in its sound: Destroy stores the values on closing, so changes are
// not undone.
void dlg_OptAudio::OnBack(ui_win*)
{
    dlg_PlaySound("OptionCancel");
    Leave();
}

void dlg_OptAudio::StoreValues()
{
    // Without this, a Destroy before any Create, or a second one, would write the members'
    // defaults or old values over the settings.
    if (!m_bKept)
        return;
    // Reads the controls once more, to catch a change made since the last update. Once the slider
    // pointers are cleared, the kept copy is used.
    if (m_pSlider[0])
        KeepValues();
    g_GameState.m_MusicVolume = f32(m_Kept[0]);
    g_GameState.m_SfxVolume = f32(m_Kept[1]);
    g_GameState.m_VoiceVolume = f32(m_Kept[2]);
    g_GameState.m_bSubtitles = m_bKeptSubtitles;
    optaudio_SetGroup(OPTAUDIO_GROUP_MUSIC, f32(m_Kept[0]) * 0.01f);
    // Also ends the preview from OnUpdate, which may have left the effects group at another
    // slider's level.
    optaudio_SetGroup(OPTAUDIO_GROUP_SFX, f32(m_Kept[1]) * 0.01f);
    optaudio_SetGroup(OPTAUDIO_GROUP_DIALOG, f32(m_Kept[2]) * 0.01f);
}

void dlg_OptAudio::Destroy()
{
    // However the screen closes, what the sliders and the check show become
    // the settings, and every group takes its own volume again.
    StoreValues();
    // Cleared after storing, so a repeated Destroy changes nothing. The store itself has to come
    // before the base Destroy, as it reads the controls.
    m_bKept = FALSE;
    for (ui_slider*& p : m_pSlider)
        p = nullptr;
    m_pSubtitles = nullptr;
    ui_dialog::Destroy();
}

void dlg_OptAudio::Render(s32 x, s32 y)
{
    optaudio_Backdrop(m_bFromFrontEnd);
    ui_dialog::Render(x, y);
    optaudio_Title(m_bFromFrontEnd, "IDS_OPTIONS_AUDIO_PC");
}

// ---- "options camera" ---------------------------------------------------------------------------

const ui_dialog_template* dlg_OptCamera::GetTemplate()
{
    return &s_CameraTemplate;
}

s32 dlg_OptCamera::Create(ui_user* pUser, ui_manager* pManager, const ui_dialog_template* pTemplate,
                          const irect& Rect, ui_win* pParent, u32 Flags, s32 Value)
{
    // OnUpdate yields only 2, 3 or 0, so this start value differs from whatever the first update
    // finds.
    m_FocusIndex = 1;
    const s32 Result = ui_dialog::Create(pUser, pManager, pTemplate, Rect, pParent, Flags, Value);
    m_bFromFrontEnd = g_PauseMgr.IsPaused() ? FALSE : TRUE;
    m_pDone = FindChild(OPTCAM_DONE);
    m_pCheck[0] = dynamic_cast<ui_check*>(FindChild(OPTCAM_THIRD));
    m_pCheck[1] = dynamic_cast<ui_check*>(FindChild(OPTCAM_FIRST));
    m_pFrame = FindChild(OPTCAM_FRAME);
    optaudio_Dress(m_bFromFrontEnd, m_pDone, m_pFrame);
    // Third person first, the same order as m_pCheck.
    const s32 bOn[2] = {g_GameState.m_bInvert3rd, g_GameState.m_bInvert1st};
    for (s32 i = 0; i < 2; i++)
        if (m_pCheck[i])
        {
            m_pCheck[i]->SetLabelFlags(17);
            m_pCheck[i]->SetChecked(bOn[i] ? TRUE : FALSE);
        }
    GotoControl(m_pCheck[0]);
    return Result;
}

void dlg_OptCamera::OnUpdate(ui_win*, f32)
{
    // 2 and 3 are the checks' control ids; 0 covers Done and no focus.
    const s32 Index = optaudio_Focused(m_pCheck[0]) ? 2 : optaudio_Focused(m_pCheck[1]) ? 3 : 0;
    dlg_CursorSound(Index, &m_FocusIndex);
}

void dlg_OptCamera::Leave()
{
    optaudio_Close(this, m_bFromFrontEnd);
}

void dlg_OptCamera::OnAccept(ui_win* pTarget)
{
    if (!pTarget || pTarget != m_pDone)
        return;
    dlg_PlaySound("OptionSelect");
    // The settings change only here, on Done; a missing check leaves its setting as it was.
    if (m_pCheck[0])
        g_GameState.m_bInvert3rd = m_pCheck[0]->IsChecked();
    if (m_pCheck[1])
        g_GameState.m_bInvert1st = m_pCheck[1]->IsChecked();
    Leave();
}

// Leaves without reading the checks, so changes are dropped, unlike on the audio screen, which
// stores its values however it closes.
void dlg_OptCamera::OnBack(ui_win*)
{
    dlg_PlaySound("OptionCancel");
    Leave();
}

void dlg_OptCamera::Render(s32 x, s32 y)
{
    optaudio_Backdrop(m_bFromFrontEnd);
    ui_dialog::Render(x, y);
    optaudio_Title(m_bFromFrontEnd, "IDS_OPTIONS_CAMERA_PC");
}
