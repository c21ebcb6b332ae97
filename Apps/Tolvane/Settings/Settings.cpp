// The settings files.
//
// "i18n.txt": INI text, section "[settings]" with "locale" (text, up to 255
//   characters, default "ENG"), "font" (text, default empty) and "size"
//   (integer, default 0). Our own reader, in the manner of the profile
//   functions: first occurrence wins, names ignore case, blanks and one pair
//   of surrounding quotes are stripped from values.
// "AudioSettings.bin", 16 bytes little-endian: music, sound-effect and voice
//   volume in percent (f32, 100 each), subtitles flag (s32, 1).
// "CameraSettings.bin", 12 bytes little-endian: third-person inversion (0),
//   first-person inversion (0), force feedback (1), s32 flags.
// The two binary files are written by the user's own program version or
// edited by hand: a wrong size keeps the defaults, and every value is made
// safe before the game uses it. They are written whole beside the old file
// and renamed over it.
#include "Apps/Tolvane/Settings/Settings.h"

#include "Quendle/Auxiliary/Parsing/ValueRange.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/GameState/GameLimits.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SaveFile/SaveFile.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"
#include "q_safefile.h"
#include "q_string.h"
#include "q_userfolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace
{
constexpr const char* SETTINGS_USER_FOLDER = "CSIDL_APPDATA\\" SETTINGS_USER_FOLDER_NAME;
constexpr s32 SETTINGS_I18N_MAX_BYTES = 1024 * 1024;

char settings_Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool settings_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Compares a [p, p + n) piece with a lower-case name, ignoring case.
bool settings_Matches(const char* p, s32 n, const char* pName)
{
    s32 i = 0;
    for (; i < n && pName[i]; i++)
    {
        if (settings_Lower(p[i]) != pName[i])
            return false;
    }
    return i == n && pName[i] == 0;
}

void settings_Trim(const char*& p, s32& n)
{
    while (n > 0 && settings_IsBlank(*p))
    {
        p++;
        n--;
    }
    while (n > 0 && settings_IsBlank(p[n - 1]))
        n--;
}

s32 settings_ParseInt(const char* p, s32 n)
{
    s32 i = 0;
    bool bNegative = false;
    if (i < n && (p[i] == '-' || p[i] == '+'))
        bNegative = p[i++] == '-';
    s64 Value = 0;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; i++)
    {
        Value = Value * 10 + (p[i] - '0');
        if (Value > 0x7FFFFFFFll)
            Value = 0x80000000ll; // saturate; fixed up below
    }
    if (bNegative)
        Value = -Value;
    if (Value > 0x7FFFFFFFll)
        Value = 0x7FFFFFFFll;
    return static_cast<s32>(Value);
}

// A volume in percent held to 0..100, with a line naming the file and the
// value (a value that is no number was replaced by the reader, with its own line).
f32 settings_SafeVolume(f32 v, f32 Default, const char* pWhere, const char* pField)
{
    if (std::isnan(v))
        return Default;
    const f32 Held = v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v);
    if (Held != v)
        q_DebugMsg("ReadAudioSettings: %s: %s %s is outside 0..100, held to %s\n", q_printable(pWhere).Get(), pField,
                   parse_Float(v).Text, parse_Float(Held).Text);
    return Held;
}

// A flag word: 0 or 1; any other value counts as set, with a line.
s32 settings_SafeFlag(s32 v, const char* pScope, const char* pWhere, const char* pField)
{
    if (v != 0 && v != 1)
        q_DebugMsg("%s: %s: %s %d is no flag (0 or 1), taken as 1\n", pScope, q_printable(pWhere).Get(), pField, v);
    return v != 0 ? 1 : 0;
}

// The size check of a file image: the decoders take exactly the file's size.
// A reader gives at most one byte more than belongs, so a longer file of any
// length shows as "more than".
bool settings_SizeIs(s32 Size, s32 Expected, const char* pScope, const char* pWhere)
{
    if (Size == Expected)
        return true;
    if (Size > Expected)
        q_DebugMsg("%s: %s: more than %d bytes where %d belong; defaults used\n", pScope, q_printable(pWhere).Get(),
                   Expected, Expected);
    else
        q_DebugMsg("%s: %s: %d bytes where %d belong; defaults used\n", pScope, q_printable(pWhere).Get(),
                   Size < 0 ? 0 : Size, Expected);
    return false;
}

void settings_PutU32(u8* p, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        p[i] = static_cast<u8>(v >> (8 * i));
}

u32 settings_FloatBits(f32 v)
{
    u32 Bits;
    std::memcpy(&Bits, &v, 4);
    return Bits;
}

// Reads at most Expected + 1 bytes of a settings file into pOut (one byte
// more than belongs shows a file that is too long); -1 when it does not open.
s32 settings_ReadFile(const char* pFileName, s32 Expected, u8* pOut, char (&Path)[Q_USER_PATH_SIZE])
{
    settings_GetUserPath(pFileName, Path, sizeof(Path));
    if (!Path[0])
        return -1;
    Q_FILE* pFile = q_fopen(Path, "rb");
    if (!pFile)
        return -1;
    const s32 Read = q_fread(pOut, 1, Expected + 1, pFile);
    q_fclose(pFile);
    return Read < 0 ? 0 : Read;
}

qbool settings_WriteFile(const char* pFileName, const u8* pData, s32 Size)
{
    char Path[Q_USER_PATH_SIZE];
    settings_GetUserPath(pFileName, Path, sizeof(Path));
    if (!Path[0])
        return FALSE;
    return safefile_Write(Path, pData, Size) ? TRUE : FALSE;
}
} // namespace


void settings_ParseI18n(const char* pText, s32 Size, i18n_settings& Out, const char* pWhere)
{
    bool bLocale = false;
    bool bFont = false;
    bool bSize = false;
    bool bInSection = false;
    s32 Pos = 0;
    while (pText && Pos < Size)
    {
        s32 End = Pos;
        while (End < Size && pText[End] != '\n')
            End++;
        const char* p = pText + Pos;
        s32 n = End - Pos;
        Pos = End + 1;
        settings_Trim(p, n);
        if (n == 0 || p[0] == ';' || p[0] == '#')
            continue;
        if (p[0] == '[')
        {
            s32 Close = 1;
            while (Close < n && p[Close] != ']')
                Close++;
            const char* pName = p + 1;
            s32 NameLen = Close - 1;
            settings_Trim(pName, NameLen);
            bInSection = Close < n && settings_Matches(pName, NameLen, "settings");
            continue;
        }
        if (!bInSection)
            continue;
        s32 Equal = 0;
        while (Equal < n && p[Equal] != '=')
            Equal++;
        if (Equal >= n)
            continue;
        const char* pKey = p;
        s32 KeyLen = Equal;
        settings_Trim(pKey, KeyLen);
        const char* pValue = p + Equal + 1;
        s32 ValueLen = n - Equal - 1;
        settings_Trim(pValue, ValueLen);
        if (ValueLen >= 2 && (pValue[0] == '"' || pValue[0] == '\'') && pValue[ValueLen - 1] == pValue[0])
        {
            pValue++;
            ValueLen -= 2;
        }
        // Values hold no zero bytes: text after one is not part of it.
        for (s32 i = 0; i < ValueLen; i++)
        {
            if (pValue[i] == 0)
            {
                ValueLen = i;
                break;
            }
        }
        const s32 Copy = ValueLen < SETTINGS_TEXT_SIZE - 1 ? ValueLen : SETTINGS_TEXT_SIZE - 1;
        if (!bLocale && settings_Matches(pKey, KeyLen, "locale"))
        {
            bLocale = true;
            char Locale[SETTINGS_TEXT_SIZE];
            std::memcpy(Locale, pValue, Copy);
            Locale[Copy] = 0;
            // The locale names folders ("strings\%s"): it must stay one name.
            if (Copy == 0)
                continue; // an empty value keeps the default
            if (!q_IsSafeName(Locale))
            {
                q_DebugMsg("ReadI18n: %s: locale \"%s\" refused (not a plain folder name); \"%s\" kept\n", pWhere,
                           Locale, Out.Locale);
                continue;
            }
            std::memcpy(Out.Locale, Locale, Copy + 1);
        }
        else if (!bFont && settings_Matches(pKey, KeyLen, "font"))
        {
            bFont = true;
            std::memcpy(Out.FontFace, pValue, Copy);
            Out.FontFace[Copy] = 0;
        }
        else if (!bSize && settings_Matches(pKey, KeyLen, "size"))
        {
            bSize = true;
            Out.FontSize = settings_ParseInt(pValue, ValueLen);
        }
    }
}

void ReadI18n(i18n_settings& Out)
{
    qstring Path = g_RscMgr.MakePath("i18n.txt", nullptr);
    if (Path.GetLength() == 0)
        return;
    s32 Size = 0;
    u8* pData = safefile_ReadAll(Path, SETTINGS_I18N_MAX_BYTES, &Size);
    if (!pData)
        return;
    settings_ParseI18n(reinterpret_cast<const char*>(pData), Size, Out, Path);
    q_free(pData);
}

void settings_GetStringsFolder(const char* pLocale, char* pBuf, s32 BufSize)
{
    if (!pBuf || BufSize <= 0)
        return;
    if (!q_IsSafeName(pLocale))
        pLocale = "ENG";
    q_sprintf(pBuf, static_cast<size_t>(BufSize), "strings\\%s", pLocale);
}

void settings_RemoveStaleTemps()
{
    // Every file this program writes whole into the settings folder: ours,
    // the display and performance settings and the control map.
    static const char* const s_Written[] = {SETTINGS_AUDIO_FILE, SETTINGS_CAMERA_FILE, ENG_DISPLAY_SETTINGS_FILE,
                                            ENG_PERFORMANCE_SETTINGS_FILE, CONTROL_MAP_FILE_NAME};
    for (const char* pName : s_Written)
    {
        char Path[Q_USER_PATH_SIZE];
        settings_GetUserPath(pName, Path, sizeof(Path));
        if (Path[0])
            q_SafeRemoveStale(Path);
    }
}

void settings_GetUserPath(const char* pFileName, char* pBuf, s32 BufSize)
{
    if (!pBuf || BufSize <= 0)
        return;
    pBuf[0] = 0;
    // The folder from the path builder (it creates it); the file name keeps
    // its letter case.
    qstring Folder = g_RscMgr.MakePath("", SETTINGS_USER_FOLDER);
    s32 Length = Folder.GetLength();
    const char* p = Folder;
    while (Length > 1 && p[Length - 1] == '/')
        Length--;
    if (Length <= 0)
        return;
    const s32 n = q_sprintf(pBuf, static_cast<size_t>(BufSize), "%.*s/%s", Length, p, pFileName);
    if (n <= 0 || n >= BufSize)
        pBuf[0] = 0;
}

bool settings_DecodeAudio(const u8* pData, s32 Size, audio_settings& Out, const char* pWhere)
{
    if (!settings_SizeIs(pData ? Size : 0, SETTINGS_AUDIO_BYTES, "ReadAudioSettings", pWhere))
        return false;
    const audio_settings Defaults;
    qreader R(pData, static_cast<size_t>(Size));
    R.SetName(pWhere);
    Out.MusicVolume = settings_SafeVolume(R.ReadF32("music volume", Defaults.MusicVolume), Defaults.MusicVolume,
                                          pWhere, "music volume");
    Out.SfxVolume = settings_SafeVolume(R.ReadF32("sound-effect volume", Defaults.SfxVolume), Defaults.SfxVolume,
                                        pWhere, "sound-effect volume");
    Out.VoiceVolume = settings_SafeVolume(R.ReadF32("voice volume", Defaults.VoiceVolume), Defaults.VoiceVolume,
                                          pWhere, "voice volume");
    Out.bSubtitles = settings_SafeFlag(R.ReadS32(), "ReadAudioSettings", pWhere, "subtitles");
    return true;
}

bool settings_DecodeCamera(const u8* pData, s32 Size, camera_settings& Out, const char* pWhere)
{
    if (!settings_SizeIs(pData ? Size : 0, SETTINGS_CAMERA_BYTES, "ReadCameraSettings", pWhere))
        return false;
    qreader R(pData, static_cast<size_t>(Size));
    Out.bInvertThirdPerson = settings_SafeFlag(R.ReadS32(), "ReadCameraSettings", pWhere, "third-person inversion");
    Out.bInvertFirstPerson = settings_SafeFlag(R.ReadS32(), "ReadCameraSettings", pWhere, "first-person inversion");
    Out.bForceFeedback = settings_SafeFlag(R.ReadS32(), "ReadCameraSettings", pWhere, "force feedback");
    return true;
}

void settings_EncodeAudio(const audio_settings& In, u8* pOut)
{
    settings_PutU32(pOut, settings_FloatBits(In.MusicVolume));
    settings_PutU32(pOut + 4, settings_FloatBits(In.SfxVolume));
    settings_PutU32(pOut + 8, settings_FloatBits(In.VoiceVolume));
    settings_PutU32(pOut + 12, static_cast<u32>(In.bSubtitles));
}

void settings_EncodeCamera(const camera_settings& In, u8* pOut)
{
    settings_PutU32(pOut, static_cast<u32>(In.bInvertThirdPerson));
    settings_PutU32(pOut + 4, static_cast<u32>(In.bInvertFirstPerson));
    settings_PutU32(pOut + 8, static_cast<u32>(In.bForceFeedback));
}

void ReadAudioSettings(audio_settings& Out)
{
    u8 Buf[SETTINGS_AUDIO_BYTES + 1];
    char Path[Q_USER_PATH_SIZE];
    const s32 Read = settings_ReadFile(SETTINGS_AUDIO_FILE, SETTINGS_AUDIO_BYTES, Buf, Path);
    if (Read >= 0)
        settings_DecodeAudio(Buf, Read, Out, Path);
}

qbool WriteAudioSettings(const audio_settings& In)
{
    u8 Buf[SETTINGS_AUDIO_BYTES];
    settings_EncodeAudio(In, Buf);
    return settings_WriteFile(SETTINGS_AUDIO_FILE, Buf, SETTINGS_AUDIO_BYTES);
}

void ReadCameraSettings(camera_settings& Out)
{
    u8 Buf[SETTINGS_CAMERA_BYTES + 1];
    char Path[Q_USER_PATH_SIZE];
    const s32 Read = settings_ReadFile(SETTINGS_CAMERA_FILE, SETTINGS_CAMERA_BYTES, Buf, Path);
    if (Read >= 0)
        settings_DecodeCamera(Buf, Read, Out, Path);
}

qbool WriteCameraSettings(const camera_settings& In)
{
    u8 Buf[SETTINGS_CAMERA_BYTES];
    settings_EncodeCamera(In, Buf);
    return settings_WriteFile(SETTINGS_CAMERA_FILE, Buf, SETTINGS_CAMERA_BYTES);
}

// ---- the data root ------------------------------------------------------------------

std::vector<std::string> settings_EntriesNamed(const char* pFolder, const char* pName, bool bFolder)
{
    std::vector<std::string> Names;
    std::error_code Ec;
    std::filesystem::directory_iterator It(pFolder ? pFolder : "", Ec), End;
    for (; !Ec && It != End; It.increment(Ec))
    {
        const std::string Name = It->path().filename().string();
        if (q_stricmp(Name.c_str(), pName) != 0)
            continue;
        std::error_code TypeError;
        if (bFolder ? It->is_directory(TypeError) : It->is_regular_file(TypeError))
            Names.push_back(Name);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

bool settings_HoldsEntry(const char* pFolder, const char* pName, bool bFolder)
{
    return !settings_EntriesNamed(pFolder, pName, bFolder).empty();
}

bool settings_HoldsCommonFolder(const char* pFolder)
{
    return settings_HoldsEntry(pFolder, "common", true);
}

namespace
{
// The longest data root the resource roots hold (a root of RSC_ROOT_SIZE - 2
// characters and its '/'): root 0 is the data root's "/Levels/<level>", with
// a level name of up to GAME_LEVEL_NAME_SIZE - 1 characters.
constexpr s32 SETTINGS_DATA_ROOT_MAX =
    RSC_ROOT_SIZE - 2 - static_cast<s32>(sizeof("/Levels/") - 1) - (GAME_LEVEL_NAME_SIZE - 1);

// "A", "A" and "B", "A", "B" and "C": names in quotes, and after the first
// Shown of them how many more there are ("A", "B" and 3 more).
std::string settings_QuotedList(const std::vector<std::string>& Names, size_t Shown = SIZE_MAX)
{
    std::vector<std::string> Items;
    for (size_t i = 0; i < Names.size() && i < Shown; i++)
        Items.push_back("\"" + Names[i] + "\"");
    if (Names.size() > Items.size())
        Items.push_back(std::to_string(Names.size() - Items.size()) + " more");
    std::string List;
    for (size_t i = 0; i < Items.size(); i++)
        List += (i == 0 ? "" : i + 1 == Items.size() ? " and " : ", ") + Items[i];
    return List;
}

// One entry of the data root named "common" in some letter case.
struct settings_common_entry
{
    std::string Name;               // as spelled on disk
    bool bFolder = false;           // a folder (a link to one counts)
    bool bFile = false;             // else a regular file (else something else)
    std::string UserFolder;         // the user's folder in it, as spelled ("" none)
    std::vector<std::string> Data;  // its other entries, as spelled, sorted
    std::vector<std::string> Paths; // every path below it but the user's folder, lower case
};

std::string settings_LowerText(std::string Text)
{
    for (char& c : Text)
        c = settings_Lower(c);
    return Text;
}

// What a folder named "common" holds: the user's folder, the rest at its
// top, and the path of everything below it (lower case, for comparing
// with its twins: the file device finds names in any case).
void settings_ReadCommonEntry(const std::filesystem::path& Folder, settings_common_entry& Entry)
{
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
    {
        const std::string Name = It->path().filename().string();
        if (q_stricmp(Name.c_str(), SETTINGS_USER_FOLDER_NAME) == 0)
        {
            Entry.UserFolder = Name;
            continue;
        }
        Entry.Data.push_back(Name);
        Entry.Paths.push_back(settings_LowerText(Name));
        std::error_code TypeError;
        if (!It->is_directory(TypeError))
            continue;
        const auto Options = std::filesystem::directory_options::skip_permission_denied;
        std::error_code WalkError;
        for (std::filesystem::recursive_directory_iterator Walk(It->path(), Options, WalkError), WalkEnd;
             !WalkError && Walk != WalkEnd; Walk.increment(WalkError))
            Entry.Paths.push_back(settings_LowerText(Walk->path().lexically_relative(Folder).generic_string()));
    }
    std::sort(Entry.Data.begin(), Entry.Data.end());
    std::sort(Entry.Paths.begin(), Entry.Paths.end());
}

// True when Whole holds every path Part holds.
bool settings_HoldsAllOf(const settings_common_entry& Whole, const settings_common_entry& Part)
{
    return std::includes(Whole.Paths.begin(), Whole.Paths.end(), Part.Paths.begin(), Part.Paths.end());
}
} // namespace

std::string settings_CommonTwins(const char* pRoot)
{
    const std::filesystem::path Root(pRoot ? pRoot : "");
    std::vector<settings_common_entry> Entries;
    std::vector<std::pair<dev_t, ino_t>> Seen; // the folders' identities, one entry each
    {
        std::vector<std::string> Names;
        std::error_code Ec;
        for (std::filesystem::directory_iterator It(Root, Ec), End; !Ec && It != End; It.increment(Ec))
        {
            const std::string Name = It->path().filename().string();
            if (q_stricmp(Name.c_str(), "common") == 0)
                Names.push_back(Name);
        }
        // A link's own name after a real folder's: of two names of one
        // folder the real one is kept.
        std::sort(Names.begin(), Names.end(), [&Root](const std::string& a, const std::string& b) {
            std::error_code E1, E2;
            const bool bLinkA = std::filesystem::is_symlink(Root / a, E1);
            const bool bLinkB = std::filesystem::is_symlink(Root / b, E2);
            return bLinkA != bLinkB ? !bLinkA : a < b;
        });
        for (const std::string& Name : Names)
        {
            settings_common_entry Entry;
            Entry.Name = Name;
            struct stat St;
            const std::string Path = (Root / Name).string();
            if (::stat(Path.c_str(), &St) == 0)
            {
                Entry.bFolder = S_ISDIR(St.st_mode);
                Entry.bFile = S_ISREG(St.st_mode);
                // One folder under two names (a link "Common" to "common")
                // is no twin: it holds the same files.
                if (Entry.bFolder)
                {
                    const std::pair<dev_t, ino_t> Id(St.st_dev, St.st_ino);
                    if (std::find(Seen.begin(), Seen.end(), Id) != Seen.end())
                        continue;
                    Seen.push_back(Id);
                }
            }
            Entries.push_back(Entry);
        }
    }
    if (Entries.size() < 2 || Seen.empty())
        return std::string();
    std::sort(Entries.begin(), Entries.end(),
              [](const settings_common_entry& a, const settings_common_entry& b) { return a.Name < b.Name; });
    for (settings_common_entry& Entry : Entries)
        if (Entry.bFolder)
            settings_ReadCommonEntry(Root / Entry.Name, Entry);

    // The whole of the game's data: a folder that holds everything each of
    // the others holds of it (with no data in any, each folder). The others
    // hold the user's folder, a part of the data, or nothing, and are what
    // may go; none when the data is split between them.
    std::vector<const settings_common_entry*> Wholes;
    for (const settings_common_entry& Entry : Entries)
    {
        bool bWhole = Entry.bFolder;
        for (const settings_common_entry& Other : Entries)
            bWhole = bWhole && (!Other.bFolder || settings_HoldsAllOf(Entry, Other));
        if (bWhole)
            Wholes.push_back(&Entry);
    }
    std::vector<std::string> WholeNames;
    for (const settings_common_entry* pWhole : Wholes)
        WholeNames.push_back(pWhole->Name);

    bool bAllFolders = true;
    std::string What;
    for (const settings_common_entry& Entry : Entries)
    {
        bAllFolders = bAllFolders && Entry.bFolder;
        std::string Holds;
        if (!Entry.bFolder)
            Holds = Entry.bFile ? "is a file" : "is not a folder";
        else if (Entry.Data.empty())
            Holds = Entry.UserFolder.empty() ? "is empty" : "holds only \"" + Entry.UserFolder + "\"";
        else if (std::find(Wholes.begin(), Wholes.end(), &Entry) != Wholes.end())
            Holds = "holds the game's data";
        else if (Wholes.empty())
            Holds = "holds a part of the game's data";
        else
        {
            // A part that the whole holds too: named, so that it is never
            // taken for the data.
            Holds = "holds " + (Entry.UserFolder.empty() ? std::string() : "\"" + Entry.UserFolder + "\" and ") +
                    "only " + settings_QuotedList(Entry.Data, 4) + " of the game's data, which " +
                    settings_QuotedList(WholeNames) + (Wholes.size() == 1 ? " holds" : " hold") + " too";
        }
        What += (What.empty() ? "\"" : ", \"") + Entry.Name + "\" " + Holds;
    }

    std::string Mend;
    if (Wholes.empty())
        Mend = "the game's data is split between them: only one of them may stay, holding all of it";
    else if (Wholes.size() == Entries.size())
        Mend = "only one of them may stay";
    else
    {
        std::vector<std::string> Folders, Gone;
        for (const settings_common_entry& Entry : Entries)
        {
            if (std::find(Wholes.begin(), Wholes.end(), &Entry) != Wholes.end())
                continue;
            Gone.push_back(Entry.Name);
            if (Entry.bFolder)
                Folders.push_back(Entry.Name);
        }
        Mend = (Folders.empty() ? std::string() : "moving the saves out of " + settings_QuotedList(Folders) + " and ") +
               "removing " +
               (!Folders.empty() && Folders.size() == Gone.size() ? (Gone.size() == 1 ? "it" : "them")
                                                                   : settings_QuotedList(Gone)) +
               (Wholes.size() > 1 ? ", and keeping only one of " + settings_QuotedList(WholeNames) + "," : "") +
               " mends this";
    }
    return "it holds " + std::to_string(Entries.size()) + (bAllFolders ? " folders" : " entries") +
           " named \"common\" in different letter case: " + What + "; " + Mend;
}

bool settings_HoldsGameData(const char* pRoot, char* pWhy, s32 WhySize)
{
    const char* const pFolder = pRoot ? pRoot : "";
    // A longer path does not fit the resource roots (a cut one would name
    // another folder), and one past the system's limit cannot be read at
    // all: refused before anything is read or made.
    const s32 Length = static_cast<s32>(std::strlen(pFolder));
    if (Length > SETTINGS_DATA_ROOT_MAX)
    {
        if (pWhy && WhySize > 0)
            q_sprintf(pWhy, static_cast<size_t>(WhySize),
                      "the data folder's path is too long to use: %d characters, at most %d (%.200s...)", Length,
                      SETTINGS_DATA_ROOT_MAX, pFolder);
        return false;
    }
    std::error_code Ec;
    const char* pFault = nullptr;
    if (!std::filesystem::exists(pFolder, Ec))
        pFault = "the folder does not exist";
    else if (!std::filesystem::is_directory(pFolder, Ec))
        pFault = "not a folder";
    else if (!settings_HoldsCommonFolder(pFolder))
        pFault = "it holds no \"common\" folder";
    if (pFault)
    {
        if (pWhy && WhySize > 0)
            q_sprintf(pWhy, static_cast<size_t>(WhySize), "no game data in %s: %s", pFolder, pFault);
        return false;
    }
    // Twins of "common" are refused too: the file layer would read the
    // game's files from the wrong one, and a run without the user's folder
    // would keep writing there.
    const std::string Twins = settings_CommonTwins(pFolder);
    if (Twins.empty())
        return true;
    if (pWhy && WhySize > 0)
        q_sprintf(pWhy, static_cast<size_t>(WhySize), "the data folder %s cannot be played: %s", pFolder,
                  Twins.c_str());
    return false;
}

std::string settings_ResolveDataRoot(const char* pNamed)
{
    if (!pNamed)
        return std::string();
    std::error_code Ec;
    std::filesystem::path Root = std::filesystem::canonical(pNamed, Ec);
    if (Ec)
    {
        Root = std::filesystem::absolute(pNamed, Ec);
        Root = Ec ? std::filesystem::path(pNamed) : Root.lexically_normal();
    }
    // The folder's own name, as a real path has it: "DIR/" is "DIR".
    std::string Text = Root.string();
    while (Text.size() > 1 && Text.back() == '/')
        Text.pop_back();
    return Text;
}

std::string settings_ChooseDataRoot(const char* pConfigured)
{
    std::error_code Ec;
    std::filesystem::path Current = std::filesystem::current_path(Ec);
    if (Ec)
        Current = ".";
    // The folder itself is asked ("."), not its name: a name past the
    // system's limit names nothing the system opens, and the length check
    // of the game's start then says why it cannot be played.
    if (settings_HoldsCommonFolder("."))
        return Current.string();
    return pConfigured && pConfigured[0] ? settings_ResolveDataRoot(pConfigured) : std::string();
}
