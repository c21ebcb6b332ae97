// The settings files: "i18n.txt" (locale and UI font, in the data root),
// "AudioSettings.bin" and "CameraSettings.bin" (in the user's application
// data folder); and which folder is the data root. Read at start-up, written
// at shutdown; main thread only. The parse and decode functions are pure and
// may be called from anywhere.
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

constexpr s32 SETTINGS_TEXT_SIZE = 256; // 255 characters and the terminator
constexpr s32 SETTINGS_AUDIO_BYTES = 16;
constexpr s32 SETTINGS_CAMERA_BYTES = 12;
// The program's files and folders of the user's settings folder; the data
// tool knows them by these names.
constexpr const char* SETTINGS_AUDIO_FILE = "AudioSettings.bin";
constexpr const char* SETTINGS_CAMERA_FILE = "CameraSettings.bin";
constexpr const char* SETTINGS_LOG_FOLDER = "logs"; // the developer logs (developer switch only)
// The user's folder of the game's files below the special folders (and,
// without them, below the data's "common").
#define SETTINGS_USER_FOLDER_NAME "The Dumkin Demo"
// The environment value naming the data folder when no "/data" switch does.
constexpr const char* SETTINGS_DATA_ROOT_VARIABLE = "DUMKIN_DATA";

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
bool settings_DecodeAudio(const u8* pData, s32 Size, audio_settings& Out, const char* pWhere = SETTINGS_AUDIO_FILE);
bool settings_DecodeCamera(const u8* pData, s32 Size, camera_settings& Out, const char* pWhere = SETTINGS_CAMERA_FILE);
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

// ---- the data root ------------------------------------------------------------------
// The game's data is what the data root's "common" folder holds.

// True when pFolder holds pName in any letter case (as the file device finds
// names): a folder when bFolder, else a regular file.
bool settings_HoldsEntry(const char* pFolder, const char* pName, bool bFolder);
// True when pFolder holds a folder "common" in any letter case.
bool settings_HoldsCommonFolder(const char* pFolder);
// The entries of pFolder named pName in any letter case (folders when
// bFolder, else regular files), as spelled on disk, sorted.
std::vector<std::string> settings_EntriesNamed(const char* pFolder, const char* pName, bool bFolder);
// When pRoot holds more than one entry named "common" in letter case that
// differs (a build that made its user folder under the name it asked for put
// a "Common" beside the data's "common", and the file layer, which takes a
// name as written when it exists, reads the game's files from that one), why
// it cannot be played: what each holds (the game's data; only the user's
// folder; a part of the data that another holds too; nothing; a file or
// something else that is no folder) and the mend, which never removes the
// whole of the data. Names of one folder (a link "Common" to "common": the
// same device and inode) are one entry. "" when it holds at most one.
std::string settings_CommonTwins(const char* pRoot);
// True when the data root pRoot holds the game's data; else false, with the
// line the game refuses it with in pWhy (its path is longer than the
// resource roots hold: "the data folder's path is too long to use: N
// characters, at most M (...)"; "no game data in ROOT: it holds no "common"
// folder", or the folder does not exist, or is not a folder; or it holds
// twins of "common" (settings_CommonTwins); cut to WhySize).
bool settings_HoldsGameData(const char* pRoot, char* pWhy, s32 WhySize);

// A data folder named by the "/data" switch or SETTINGS_DATA_ROOT_VARIABLE as
// the game takes it, whatever its length: its real path (a ".." or a link in
// it resolved as the system resolves them: a root whose names climb out of it
// would have every file name refused), else, for a folder that does not
// exist (or whose name is past the system's limit), its absolute name without
// "." and ".." parts and without a trailing '/'; "" for NULL.
std::string settings_ResolveDataRoot(const char* pNamed);

// The data root the game plays: the current folder when it holds "common"
// (its whole name, however long),
// else pConfigured (the "/data" switch, else SETTINGS_DATA_ROOT_VARIABLE) as
// settings_ResolveDataRoot takes it; "" when neither (pConfigured NULL or
// empty).
std::string settings_ChooseDataRoot(const char* pConfigured);
