// The settings files as the application keeps them: "i18n.txt" into the
// locale and font of g_Main, the two binary files into and out of its audio
// and camera fields.
#include "Apps/Tolvane/Main.h"
#include "Support/Render/CameraMgr/CameraMgr.h"

#include "Apps/Tolvane/Settings/Settings.h"
#include "q_plus.h"

// Moves values between g_Main and short-lived settings structs, which the Read and Write calls
// take by reference or fill from. The audio and camera reads load the struct from g_Main first and
// copy every field back afterwards, so a field the reader leaves untouched keeps its current
// value. The writes only take from g_Main.
void main_ReadI18n()
{
    i18n_settings S;
    ReadI18n(S);
    main_CopyText(g_Main.Locale, S.Locale, sizeof(g_Main.Locale));
    main_CopyText(g_Main.FontFace, S.FontFace, sizeof(g_Main.FontFace));
    g_Main.FontSize = S.FontSize;
}

void main_ReadAudioSettings()
{
    audio_settings S;
    S.MusicVolume = g_Main.MusicVolume;
    S.SfxVolume = g_Main.SfxVolume;
    S.VoiceVolume = g_Main.VoiceVolume;
    S.bSubtitles = g_Main.bSubtitles;
    ReadAudioSettings(S);
    g_Main.MusicVolume = S.MusicVolume;
    g_Main.SfxVolume = S.SfxVolume;
    g_Main.VoiceVolume = S.VoiceVolume;
    g_Main.bSubtitles = S.bSubtitles;
}

void main_WriteAudioSettings()
{
    audio_settings S;
    S.MusicVolume = g_Main.MusicVolume;
    S.SfxVolume = g_Main.SfxVolume;
    S.VoiceVolume = g_Main.VoiceVolume;
    S.bSubtitles = g_Main.bSubtitles;
    WriteAudioSettings(S);
}

void main_ReadCameraSettings()
{
    camera_settings S;
    // Index 0 is third-person invert, 1 first-person invert and 2 force feedback;
    // main_WriteCameraSettings relies on the same order, so change both together.
    S.bInvertThirdPerson = g_Main.CameraFlags[0];
    S.bInvertFirstPerson = g_Main.CameraFlags[1];
    S.bForceFeedback = g_Main.CameraFlags[2];
    ReadCameraSettings(S);
    g_Main.CameraFlags[0] = S.bInvertThirdPerson;
    g_Main.CameraFlags[1] = S.bInvertFirstPerson;
    g_Main.CameraFlags[2] = S.bForceFeedback;
    // The camera manager is told of the invert flags at once; any nonzero flag counts as true.
    g_CameraMgr.SetInvertLook(S.bInvertThirdPerson != 0, S.bInvertFirstPerson != 0);
}

void main_WriteCameraSettings()
{
    camera_settings S;
    S.bInvertThirdPerson = g_Main.CameraFlags[0];
    S.bInvertFirstPerson = g_Main.CameraFlags[1];
    S.bForceFeedback = g_Main.CameraFlags[2];
    WriteCameraSettings(S);
}
