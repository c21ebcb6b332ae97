// The settings files: "i18n.txt" (locale and UI font, in the data root),
// "AudioSettings.bin" and "CameraSettings.bin" (in the user's application
// data folder). Read at start-up, written at shutdown; main thread only. The
// parse and decode functions are pure and may be called from anywhere.
#pragma once

#include "q_types.h"

constexpr s32 SETTINGS_TEXT_SIZE = 256; // 255 characters and the terminator
constexpr s32 SETTINGS_AUDIO_BYTES = 16;
constexpr s32 SETTINGS_CAMERA_BYTES = 12;

struct i18n_settings
{
    char Locale[SETTINGS_TEXT_SIZE] = "ENG";
    char FontFace[SETTINGS_TEXT_SIZE] = ""; // empty keeps the UI's own fonts
    s32 FontSize = 0;
};

struct audio_settings
{
    f32 MusicVolume = 100.0f; // percent
    f32 SfxVolume = 100.0f;
    f32 VoiceVolume = 100.0f;
    s32 bSubtitles = 1;
};

struct camera_settings
{
    s32 bInvertThirdPerson = 0;
    s32 bInvertFirstPerson = 0;
    s32 bForceFeedback = 1;
};

// Reads "i18n.txt" from the data root; missing file, section or keys keep
// the defaults.
void ReadI18n(i18n_settings& Out);
void ReadAudioSettings(audio_settings& Out);
qbool WriteAudioSettings(const audio_settings& In);
void ReadCameraSettings(camera_settings& Out);
qbool WriteCameraSettings(const camera_settings& In);

// The language folder of the string tables for a locale: "strings\FRE".
void settings_GetStringsFolder(const char* pLocale, char* pBuf, s32 BufSize);


// Section "settings" of an INI text: keys "locale", "font", "size". Section
// and key names ignore letter case, values lose surrounding blanks and
// quotes, ';' and '#' lines are comments. A locale that could leave its
// folder is refused (default kept). pWhere names the file in log lines.
void settings_ParseI18n(const char* pText, s32 Size, i18n_settings& Out, const char* pWhere = "i18n.txt");

// File images: false (defaults kept) unless exactly the file's size (a
// caller reads at most one byte more than belongs: any longer file is "more
// than" the size). Values are made safe, each with a line: volumes to 0..100
// (not-a-number gives the default), flags to 0 or 1.
bool settings_DecodeAudio(const u8* pData, s32 Size, audio_settings& Out, const char* pWhere = "AudioSettings.bin");
bool settings_DecodeCamera(const u8* pData, s32 Size, camera_settings& Out,
                           const char* pWhere = "CameraSettings.bin");
void settings_EncodeAudio(const audio_settings& In, u8* pOut16);
void settings_EncodeCamera(const camera_settings& In, u8* pOut12);

// Removes the temporaries that a run stopped while writing a settings file
// of the user's folder left there (".AudioSettings.bin.tmp", ...), each with
// a line. Only while this copy holds the one-copy lock: another copy's
// temporary may be in the middle of its write.
void settings_RemoveStaleTemps();

// Full path of a settings file in the application data folder ("" when it
// cannot be made).
void settings_GetUserPath(const char* pFileName, char* pBuf, s32 BufSize);
