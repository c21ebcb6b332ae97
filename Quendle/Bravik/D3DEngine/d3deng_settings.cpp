// Display settings, the scalability database and the performance settings:
// the three stores that decide how the game looks on this PC. Main thread only.
//
// "DisplaySettings.bin", 20 bytes, little-endian, no header:
//   0 gamma f32 | 4 colour depth s32 | 8 windowed flag s32 | 12 width s32 | 16 height s32
// "PerformanceSettings2.bin", 44 bytes, little-endian, no header:
//   0..39 the user value of each render setting (10 x f32, -1 = none) | 40 detail preset s32
// Both live in $XDG_CONFIG_HOME/"The Dumkin Demo". A short file leaves the later
// fields as they were, a long one is read to its size (each with a line);
// values outside their range fall back to the defaults, user values are held
// between the ends of their setting's values.
//
// "ScalabilityDatabase.txt" (typed text): a "Flags" section of rules
//   { Vendor:d DeviceRange:dd DriverRange:dddd Name:s } naming flag words of the
// cards they match, and one section per render setting { Flag:s Values:f.. }
// giving 1 to 8 values (each within +-1e7), fastest first, for the cards that
// have all the flag words.
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "Quendle/Bravik/Linux/d3d8_device.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"
#include "q_reader.h"
#include "q_safefile.h"
#include "q_userfolder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

static const char s_EngSettingNames[ENG_SCALABILITY_COUNT][32] = {
    "LODScale",       "DecimationRate", "WaterDensity", "WebDensity",     "FogDensity",
    "ParticleDensity", "ShadowsEnabled", "FarClip",      "TextureQuality", "DynamicLights"};

static char s_EngDatabaseName[Q_PATH_SIZE] = "ScalabilityDatabase.txt";

void eng_SetScalabilityDatabaseName(const char* pFileName)
{
    q_strncpy(s_EngDatabaseName, pFileName ? pFileName : "ScalabilityDatabase.txt", Q_PATH_SIZE - 1);
    s_EngDatabaseName[Q_PATH_SIZE - 1] = 0;
}

// ---- the settings folder -------------------------------------------------------------

// A lookup's failure holds for the whole run (the user's folders are resolved
// once), and the files are looked up at every read and write: each line is
// said once a run.
static void engset_LogOnce(const std::string& Line)
{
    static std::set<std::string> s_Logged;
    if (s_Logged.insert(Line).second)
        q_DebugMsg("%s", Line.c_str());
}

// The path of pFileName in the game's folder below the user's folder
// $Variable, else $HOME/Fallback (q_GetUserFolder), the folder created on
// demand; the folder itself for an empty name.
static bool engset_FolderPath(const char* pVariable, const char* pFallback, const char* pFileName, char* pPath,
                              s32 PathSize)
{
    char Base[Q_USER_FOLDER_SIZE];
    if (!q_GetUserFolder(pVariable, pFallback, Base, (s32)sizeof(Base)))
    {
        char Cause[256];
        q_UserFolderCause(pVariable, pFallback, (s32)sizeof(Base), Cause, (s32)sizeof(Cause));
        if (pFileName[0])
            engset_LogOnce(std::string("engset_FolderPath: no folder for \"") + pFileName + "\": " + Cause + "\n");
        else
            engset_LogOnce(std::string("engset_FolderPath: no folder: ") + Cause + "\n");
        return false;
    }
    std::string Dir = std::string(Base) + "/The Dumkin Demo";
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    if (Ec)
    {
        engset_LogOnce("engset_FolderPath: cannot create \"" + Dir + "\": " + Ec.message() + "\n");
        return false;
    }
    std::string Path = pFileName[0] ? Dir + "/" + pFileName : Dir;
    if ((s32)Path.size() >= PathSize)
    {
        q_DebugMsg("engset_FolderPath: path of \"%s\" is too long\n", pFileName);
        return false;
    }
    memcpy(pPath, Path.c_str(), Path.size() + 1);
    return true;
}

bool eng_GetSettingsPath(const char* pFileName, char* pPath, s32 PathSize)
{
    return engset_FolderPath("XDG_CONFIG_HOME", ".config", pFileName, pPath, PathSize);
}

bool eng_GetCachePath(const char* pFileName, char* pPath, s32 PathSize)
{
    return engset_FolderPath("XDG_CACHE_HOME", ".cache", pFileName, pPath, PathSize);
}

bool eng_WriteSettingsFile(const char* pFileName, const void* pData, s32 Size)
{
    char Path[Q_USER_PATH_SIZE];
    if (!eng_GetSettingsPath(pFileName, Path, (s32)sizeof(Path) - 8))
        return false;
    return q_SafeWriteFile(Path, pData, Size);
}

// Up to MaxSize bytes of the file: the bytes read, -1 when it cannot be opened.
static s32 engset_ReadFile(const char* pPath, void* pData, s32 MaxSize)
{
    Q_FILE* pFile = q_fopen(pPath, "rb");
    if (!pFile)
        return -1;
    s32 n = q_fread(pData, 1, MaxSize, pFile);
    q_fclose(pFile);
    return n < 0 ? 0 : n;
}

s32 eng_ReadSettingsFile(const char* pFileName, void* pData, s32 MaxSize)
{
    char Path[Q_USER_PATH_SIZE];
    if (!eng_GetSettingsPath(pFileName, Path, (s32)sizeof(Path)))
        return -1;
    return engset_ReadFile(Path, pData, MaxSize);
}

// ---- display settings ----------------------------------------------------------------

void eng_SetDefaultDisplaySettings()
{
    eng_state& E = g_EngState;
    E.Gamma = 1.0f;
    E.ColorDepth = 32;
    E.Params.Windowed = 0;
    E.Params.BackBufferWidth = ENG_MIN_WIDTH;
    E.Params.BackBufferHeight = ENG_MIN_HEIGHT;
}

// Largest display mode of the adapter, 0 x 0 when the display cannot tell.
static void engset_LargestMode(s32* pWidth, s32* pHeight)
{
    *pWidth = *pHeight = 0;
    if (!gldisplay_Init())
        return;
    s32 n = gldisplay_GetModeCount(g_EngState.Adapter);
    for (s32 i = 0; i < n; i++)
    {
        D3DDISPLAYMODE M = {};
        if (gldisplay_GetMode(g_EngState.Adapter, i, &M))
        {
            *pWidth = engx_Max(*pWidth, (s32)M.Width);
            *pHeight = engx_Max(*pHeight, (s32)M.Height);
        }
    }
    D3DDISPLAYMODE Desktop = {};
    if (gldisplay_GetDesktopMode(g_EngState.Adapter, &Desktop))
    {
        *pWidth = engx_Max(*pWidth, (s32)Desktop.Width);
        *pHeight = engx_Max(*pHeight, (s32)Desktop.Height);
    }
}

// The size check of a settings file read field by field: a short file
// leaves the later fields as they were, a long one is read to its size; each
// gives a line. Size is at most one byte more than belongs (the loaders read
// no further), so any longer file shows as "more than".
static void engset_CheckSize(const char* pScope, const char* pFile, s32 Size, s32 Expected)
{
    if (Size > Expected)
        q_DebugMsg("%s: %s: more than %d bytes where %d belong; the first %d are read\n", pScope, pFile, Expected,
                   Expected, Expected);
    else if (Size < Expected)
        q_DebugMsg("%s: %s: %d bytes where %d belong; the fields it holds whole are read, the others kept\n", pScope,
                   pFile, Size, Expected);
}

void eng_ApplyDisplaySettings(const void* pBytes, s32 Size, s32 MaxWidth, s32 MaxHeight)
{
    eng_state& E = g_EngState;
    if (!pBytes || Size <= 0)
        return;
    engset_CheckSize("eng_LoadDisplaySettings", ENG_DISPLAY_SETTINGS_FILE, Size, ENG_DISPLAY_SETTINGS_BYTES);
    if (Size > ENG_DISPLAY_SETTINGS_BYTES)
        Size = ENG_DISPLAY_SETTINGS_BYTES;
    qreader R(pBytes, (size_t)Size);
    R.SetName(ENG_DISPLAY_SETTINGS_FILE);
    if (R.Has(4))
    {
        f32 g = R.ReadF32("gamma", 1.0f);
        if (g >= ENG_GAMMA_MIN && g <= ENG_GAMMA_MAX)
            E.Gamma = g;
        else
            q_DebugMsg("eng_LoadDisplaySettings: " ENG_DISPLAY_SETTINGS_FILE ": gamma %g outside 0.5..3, using 1\n",
                       (double)g);
    }
    if (R.Has(4))
        R.ReadS32(); // the depth is always 32 below
    if (R.Has(4))
    {
        const s32 Windowed = R.ReadS32();
        if (Windowed != 0 && Windowed != 1)
            q_DebugMsg("eng_LoadDisplaySettings: " ENG_DISPLAY_SETTINGS_FILE
                       ": windowed flag %d is no flag (0 or 1), taken as 1\n",
                       Windowed);
        E.Params.Windowed = Windowed != 0 ? 1 : 0;
    }
    if (R.Has(8))
    {
        s32 W = R.ReadS32();
        s32 H = R.ReadS32();
        // The saved size counts only when the command line gave none.
        if (E.Params.BackBufferWidth == 0)
        {
            bool bOk = W >= ENG_MIN_WIDTH && H >= ENG_MIN_HEIGHT && W <= ENG_MAX_SIZE && H <= ENG_MAX_SIZE;
            if (bOk && MaxWidth > 0 && MaxHeight > 0)
                bOk = W <= MaxWidth && H <= MaxHeight;
            if (bOk)
            {
                E.Params.BackBufferWidth = (u32)W;
                E.Params.BackBufferHeight = (u32)H;
            }
            else
            {
                q_DebugMsg("eng_LoadDisplaySettings: " ENG_DISPLAY_SETTINGS_FILE
                           ": size %d x %d refused, using 640 x 480\n",
                           W, H);
                E.Params.BackBufferWidth = ENG_MIN_WIDTH;
                E.Params.BackBufferHeight = ENG_MIN_HEIGHT;
            }
        }
    }
}

void eng_LoadDisplaySettings()
{
    eng_state& E = g_EngState;
    if (E.bSafeMode)
    {
        eng_SetDefaultDisplaySettings();
        E.bSafeMode = 0;
        return;
    }
    E.Gamma = 1.0f;
    E.ColorDepth = 32;
    E.Params.Windowed = 0;
    const s32 AskedW = E.SizeAsked[0], AskedH = E.SizeAsked[1];
    const bool bSizeGiven = AskedW > 0 && E.Params.BackBufferWidth != 0; // by "/size"

    u8 Bytes[ENG_DISPLAY_SETTINGS_BYTES + 1];
    s32 n = eng_ReadSettingsFile(ENG_DISPLAY_SETTINGS_FILE, Bytes, (s32)sizeof(Bytes));
    s32 MaxW = 0, MaxH = 0;
    if (n > 0 || bSizeGiven)
        engset_LargestMode(&MaxW, &MaxH);
    if (n > 0)
        eng_ApplyDisplaySettings(Bytes, n, MaxW, MaxH);
    // A size from the command line stays within the display's largest mode
    // (a headless display has one too), as a saved size must: a larger back
    // buffer shows nothing more and costs memory and time on every frame.
    if (bSizeGiven)
    {
        const s32 TopW = MaxW > 0 && MaxH > 0 ? engx_Min(MaxW, ENG_MAX_SIZE) : ENG_MAX_SIZE;
        const s32 TopH = MaxW > 0 && MaxH > 0 ? engx_Min(MaxH, ENG_MAX_SIZE) : ENG_MAX_SIZE;
        const s32 W = (s32)E.Params.BackBufferWidth, H = (s32)E.Params.BackBufferHeight;
        E.Params.BackBufferWidth = (u32)engx_Max(ENG_MIN_WIDTH, engx_Min(W, TopW));
        E.Params.BackBufferHeight = (u32)engx_Max(ENG_MIN_HEIGHT, engx_Min(H, TopH));
        if ((s32)E.Params.BackBufferWidth != AskedW || (s32)E.Params.BackBufferHeight != AskedH)
            q_DebugMsg("eng_LoadDisplaySettings: /size %d %d is outside %d x %d to %d x %d (%s): the back buffer is "
                       "%u x %u\n",
                       AskedW, AskedH, ENG_MIN_WIDTH, ENG_MIN_HEIGHT, TopW, TopH,
                       MaxW > 0 && MaxH > 0 ? "the display's largest mode" : "the largest back buffer",
                       E.Params.BackBufferWidth, E.Params.BackBufferHeight);
    }
    if (!E.bWindowedAllowed)
        E.Params.Windowed = 0;
    E.ColorDepth = 32;
}

static void engset_PutU32(u8* p, u32 v)
{
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
    p[2] = (u8)(v >> 16);
    p[3] = (u8)(v >> 24);
}

static void engset_PutF32(u8* p, f32 f)
{
    u32 v;
    memcpy(&v, &f, 4);
    engset_PutU32(p, v);
}

void eng_SaveDisplaySettings()
{
    eng_state& E = g_EngState;
    u8 Bytes[ENG_DISPLAY_SETTINGS_BYTES];
    engset_PutF32(Bytes + 0, E.Gamma);
    engset_PutU32(Bytes + 4, (u32)E.ColorDepth);
    engset_PutU32(Bytes + 8, (u32)E.Params.Windowed);
    engset_PutU32(Bytes + 12, E.Params.BackBufferWidth);
    engset_PutU32(Bytes + 16, E.Params.BackBufferHeight);
    eng_WriteSettingsFile(ENG_DISPLAY_SETTINGS_FILE, Bytes, (s32)sizeof(Bytes));
}

// ---- performance flags -------------------------------------------------------------------

static s32 engset_FindFlag(const qarray<eng_flag>& Set, const char* pWord, bool* pbFound)
{
    s32 Lo = 0, Hi = Set.GetCount();
    while (Lo < Hi)
    {
        s32 Mid = (Lo + Hi) / 2;
        s32 c = strcmp(const_cast<qarray<eng_flag>&>(Set)[Mid].Name, pWord);
        if (c == 0)
        {
            *pbFound = true;
            return Mid;
        }
        if (c < 0)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    *pbFound = false;
    return Lo;
}

static void engset_AddFlag(qarray<eng_flag>& Set, const char* pWord)
{
    if (!pWord[0])
        return;
    bool bFound = false;
    s32 At = engset_FindFlag(Set, pWord, &bFound);
    if (bFound)
        return;
    eng_flag* p = Set.InsertAt(At);
    if (!p)
        return;
    q_strncpy(p->Name, pWord, ENG_MAX_FLAG_NAME - 1);
    p->Name[ENG_MAX_FLAG_NAME - 1] = 0;
}

bool eng_HasPerformanceFlag(const char* pFlag)
{
    if (!pFlag)
        return false;
    bool bFound = false;
    engset_FindFlag(g_EngState.ActiveFlags, pFlag, &bFound);
    return bFound;
}

// Splits a lower-cased list of words at ':' and calls Fn for each word.
template <class F>
static void engset_ForEachWord(const char* pText, F Fn)
{
    char Word[ENG_MAX_FLAG_NAME];
    s32 n = 0;
    for (const char* p = pText;; p++)
    {
        if (*p == ':' || *p == 0)
        {
            Word[n] = 0;
            if (n > 0)
                Fn(Word);
            n = 0;
            if (*p == 0)
                break;
        }
        else if (n < ENG_MAX_FLAG_NAME - 1)
            Word[n++] = (char)q_tolower(*p);
    }
}

// ---- the database ------------------------------------------------------------------------

void eng_ClearScalability()
{
    for (eng_scalability& S : g_EngState.Scalability)
    {
        for (f32& v : S.Values)
            v = 0.0f;
        S.Count = 0;
        S.User = -1.0f;
    }
}

s32 eng_FindScalabilitySetting(const char* pName)
{
    if (!pName)
        return ENG_SCALABILITY_COUNT;
    for (s32 i = 0; i < ENG_SCALABILITY_COUNT; i++)
        if (q_stricmp(pName, s_EngSettingNames[i]) == 0)
            return i;
    return ENG_SCALABILITY_COUNT;
}

static void engset_ReadFlags(text_in& In)
{
    eng_state& E = g_EngState;
    s32 Records = In.GetHeaderCount() < 0 ? 1 : In.GetHeaderCount();
    for (s32 r = 0; r < Records && In.ReadFields(); r++)
    {
        s32 Vendor = 0, DevLo = 0, DevHi = 0, DrvMinLo = 0, DrvMinHi = 0, DrvMaxLo = 0, DrvMaxHi = 0;
        char Name[TEXTIN_MAX_STRING + 1] = {};
        if (!In.GetField("Vendor:d", &Vendor) || !In.GetField("DeviceRange:dd", &DevLo, &DevHi) ||
            !In.GetField("DriverRange:dddd", &DrvMinLo, &DrvMinHi, &DrvMaxLo, &DrvMaxHi) ||
            !In.GetField("Name:s", Name))
            continue;
        for (char* p = Name; *p; p++)
            *p = (char)q_tolower(*p);

        const D3DADAPTER_IDENTIFIER8& Id = E.AdapterId;
        bool bMatch = Vendor == 0 || ((u32)Vendor & 0xFFFF) == (Id.VendorId & 0xFFFF);
        if (bMatch)
            bMatch = Id.DeviceId >= (u32)DevLo && (DevHi == 0 || Id.DeviceId <= (u32)DevHi);
        if (bMatch)
        {
            u64 Driver = ((u64)Id.DriverVersionHighPart << 32) | Id.DriverVersionLowPart;
            u64 Min = ((u64)(u32)DrvMinHi << 32) | (u32)DrvMinLo;
            u64 Max = ((u64)(u32)DrvMaxHi << 32) | (u32)DrvMaxLo;
            bMatch = Driver >= Min && (Max == 0 || Driver <= Max);
        }
        engset_ForEachWord(Name, [&](const char* pWord) {
            engset_AddFlag(E.KnownFlags, pWord);
            if (bMatch)
                engset_AddFlag(E.ActiveFlags, pWord);
        });
    }
}

static void engset_ReadSetting(text_in& In, s32 Setting)
{
    eng_state& E = g_EngState;
    char Types[TEXTIN_MAX_TYPES + 1] = {};
    if (!In.GetFieldTypeStr("Values", Types))
    {
        q_DebugMsg("eng_LoadScalabilityDatabase: section \"%s\" has no Values field\n", In.GetHeaderName());
        return;
    }
    s32 n = q_strlen(Types);
    // More values than a record holds, or letters other than f and d, would
    // not fit the record: such sections are refused.
    bool bUsable = n >= 1 && n <= ENG_SCALABILITY_VALUES;
    for (s32 i = 0; i < n && bUsable; i++)
        bUsable = Types[i] == 'f' || Types[i] == 'd';
    if (!bUsable)
        q_DebugMsg("eng_LoadScalabilityDatabase: section \"%s\": Values:%s refused (1 to 8 letters f or d)\n",
                   In.GetHeaderName(), Types);

    char FieldText[TEXTIN_MAX_TYPES + 16];
    q_sprintf(FieldText, sizeof(FieldText), "Values:%s", Types);
    s32 Records = In.GetHeaderCount() < 0 ? 1 : In.GetHeaderCount();
    for (s32 r = 0; r < Records && In.ReadFields(); r++)
    {
        char Flag[TEXTIN_MAX_STRING + 1] = {};
        if (!In.GetField("Flag:s", Flag) || !bUsable)
            continue;
        bool bApplies = true;
        for (char* p = Flag; *p; p++)
            *p = (char)q_tolower(*p);
        engset_ForEachWord(Flag, [&](const char* pWord) {
            if (!eng_HasPerformanceFlag(pWord))
                bApplies = false;
        });
        if (!bApplies)
            continue;
        char Text[ENG_SCALABILITY_VALUES][TEXTIN_MAX_STRING + 1] = {};
        if (!In.GetFieldAsString(FieldText, Text[0], Text[1], Text[2], Text[3], Text[4], Text[5], Text[6], Text[7]))
            continue;
        // Values are bounded where they are read: one that is no number or
        // lies beyond +-ENG_SCALABILITY_MAX_VALUE (no render setting comes
        // near it) refuses the rule, so no later conversion meets it.
        f32 Values[ENG_SCALABILITY_VALUES];
        s32 Bad = -1;
        for (s32 i = 0; i < n && Bad < 0; i++)
        {
            const double d = Types[i] == 'f' ? strtod(Text[i], nullptr) : (double)strtol(Text[i], nullptr, 10);
            if (!(d >= -ENG_SCALABILITY_MAX_VALUE && d <= ENG_SCALABILITY_MAX_VALUE))
                Bad = i;
            else
                Values[i] = (f32)d;
        }
        if (Bad >= 0)
        {
            q_DebugMsg("eng_LoadScalabilityDatabase: section \"%s\": value \"%s\" is outside +-%g; the rule is "
                       "refused\n",
                       In.GetHeaderName(), q_printable(Text[Bad], 32).Get(), ENG_SCALABILITY_MAX_VALUE);
            continue;
        }
        eng_scalability& S = E.Scalability[Setting];
        for (s32 i = 0; i < n; i++)
            S.Values[i] = Values[i];
        S.Count = n;
    }
}

void eng_ReadScalabilityDatabase(text_in& In)
{
    while (In.ReadHeader())
    {
        const char* pName = In.GetHeaderName();
        if (q_stricmp(pName, "Flags") == 0)
        {
            engset_ReadFlags(In);
            continue;
        }
        s32 Setting = eng_FindScalabilitySetting(pName);
        if (Setting < ENG_SCALABILITY_COUNT)
        {
            if (In.GetHeaderCount() < 0)
                q_DebugMsg("eng_LoadScalabilityDatabase: section \"%s\" has no record count\n", pName);
            engset_ReadSetting(In, Setting);
        }
    }
}

void eng_StartScalability(const char* pDatabase)
{
    eng_ClearScalability();
    text_in In;
    // A missing database is no error: every setting then answers its default.
    Q_FILE* pFile = pDatabase ? q_fopen(pDatabase, "rb") : nullptr;
    if (pFile && In.OpenFile(pFile))
    {
        eng_ReadScalabilityDatabase(In);
        In.CloseFile();
    }
    if (pFile)
        q_fclose(pFile);
    eng_SetDetailLevel(ENG_DETAIL_BALANCED);
    eng_StartPerformanceSettings();
}

void eng_LoadScalabilityDatabase()
{
    eng_StartScalability(s_EngDatabaseName);
    eng_LoadPerformanceSettings();
}

// ---- values -------------------------------------------------------------------------------

f32 eng_GetDetailFactor()
{
    switch (g_EngState.DetailLevel)
    {
    case ENG_DETAIL_BEST:
        return 1.0f;
    case ENG_DETAIL_BALANCED:
        return 0.5f;
    default:
        return 0.0f;
    }
}

void eng_SetDetailLevel(s32 Level)
{
    g_EngState.DetailLevel = Level;
}

s32 eng_GetDetailLevel()
{
    return g_EngState.DetailLevel;
}

// values[] interpolated at t in [0, count - 1].
static f32 engset_Interpolate(const eng_scalability& S, f32 t)
{
    s32 i = (s32)floorf(t);
    if (i < 0)
        i = 0;
    if (i > S.Count - 1)
        i = S.Count - 1;
    f32 f = t - (f32)i;
    if (f == 0.0f || i + 1 >= S.Count)
        return S.Values[i];
    return (1.0f - f) * S.Values[i] + f * S.Values[i + 1];
}

f32 eng_GetScalabilityValue(const char* pName, f32 Default, s32 Mode)
{
    eng_state& E = g_EngState;
    s32 i = eng_FindScalabilitySetting(pName);
    if (i >= ENG_SCALABILITY_COUNT)
        return Default;
    const eng_scalability& S = E.Scalability[i];
    if ((Mode == 1 || E.DetailLevel == ENG_DETAIL_CUSTOM) && S.User != -1.0f)
        return S.User;
    if (S.Count <= 0)
        return Default;
    if (S.Count == 1)
        return S.Values[0];
    return engset_Interpolate(S, eng_GetDetailFactor() * (f32)(S.Count - 1));
}

s32 eng_GetScalabilityRange(const char* pName, f32* pMin, f32* pMax)
{
    *pMin = *pMax = 0.0f;
    s32 i = eng_FindScalabilitySetting(pName);
    if (i >= ENG_SCALABILITY_COUNT || g_EngState.Scalability[i].Count <= 0)
        return 0;
    const eng_scalability& S = g_EngState.Scalability[i];
    *pMin = S.Values[0];
    *pMax = S.Values[S.Count - 1];
    return 1;
}

void eng_SetScalabilityValue(const char* pName, f32 Value)
{
    f32 A = 0.0f, B = 0.0f;
    if (!eng_GetScalabilityRange(pName, &A, &B))
        return;
    f32 Lo = A < B ? A : B;
    f32 Hi = A < B ? B : A;
    if (Value < Lo)
        Value = Lo;
    if (Value > Hi)
        Value = Hi;
    g_EngState.Scalability[eng_FindScalabilitySetting(pName)].User = Value;
}

void eng_SetScalabilityValueText(const char* pName, const char* pText)
{
    if (pText && pText[0])
        eng_SetScalabilityValue(pName, (f32)strtod(pText, nullptr));
}

void eng_GetScalabilityText(const char* pName, char* pBuffer, s32 Length, const char* pDefault, s32 Mode)
{
    if (!pBuffer || Length <= 0)
        return;
    f32 Default = (pDefault && pDefault[0]) ? (f32)strtod(pDefault, nullptr) : 0.0f;
    q_sprintf(pBuffer, (size_t)Length, "%f", (double)eng_GetScalabilityValue(pName, Default, Mode));
}

f32 eng_GetScalabilityPosition(const char* pName, s32 Mode)
{
    eng_state& E = g_EngState;
    if (Mode != 1 && E.DetailLevel != ENG_DETAIL_CUSTOM)
        return eng_GetDetailFactor();
    s32 s = eng_FindScalabilitySetting(pName);
    if (s >= ENG_SCALABILITY_COUNT)
        return 0.5f;
    const eng_scalability& S = E.Scalability[s];
    for (s32 i = 0; i + 1 < S.Count; i++)
    {
        f32 a = S.Values[i], b = S.Values[i + 1];
        if (a <= S.User && S.User <= b)
        {
            f32 Part = b != a ? (S.User - a) / (b - a) : 0.0f;
            return (Part + (f32)i) / (f32)(S.Count - 1);
        }
    }
    return 0.5f;
}

void eng_SetScalabilityPosition(const char* pName, f32 Position)
{
    s32 s = eng_FindScalabilitySetting(pName);
    if (s >= ENG_SCALABILITY_COUNT)
        return;
    eng_scalability& S = g_EngState.Scalability[s];
    if (S.Count <= 0)
        return;
    if (S.Count == 1)
    {
        S.User = S.Values[0];
        return;
    }
    if (!(Position >= 0.0f))
        Position = 0.0f;
    if (Position > 1.0f)
        Position = 1.0f;
    S.User = engset_Interpolate(S, (f32)(S.Count - 1) * Position);
}

// ---- performance settings --------------------------------------------------------------

void eng_StartPerformanceSettings()
{
    static const struct
    {
        const char* pName;
        f32 Default;
    } s_Defaults[] = {{"LODScale", 1.0f},        {"DecimationRate", 1.0f}, {"FarClip", 10000.0f},
                      {"ParticleDensity", 1.0f}, {"WaterDensity", 1.0f},   {"WebDensity", 1.0f},
                      {"FogDensity", 1.0f},      {"ShadowsEnabled", 1.0f}, {"TextureQuality", 0.0f},
                      {"DynamicLights", 8.0f}};
    for (const auto& D : s_Defaults)
        eng_SetScalabilityValue(D.pName, eng_GetScalabilityValue(D.pName, D.Default, 2));
}

void eng_LoadPerformanceSettings()
{
    eng_StartPerformanceSettings();
    u8 Bytes[ENG_PERFORMANCE_SETTINGS_BYTES + 1];
    s32 n = eng_ReadSettingsFile(ENG_PERFORMANCE_SETTINGS_FILE, Bytes, (s32)sizeof(Bytes));
    if (n > 0)
        eng_ApplyPerformanceSettings(Bytes, n);
}

void eng_ApplyPerformanceSettings(const void* pBytes, s32 Size)
{
    eng_state& E = g_EngState;
    if (!pBytes || Size <= 0)
        return;
    engset_CheckSize("eng_LoadPerformanceSettings", ENG_PERFORMANCE_SETTINGS_FILE, Size,
                     ENG_PERFORMANCE_SETTINGS_BYTES);
    if (Size > ENG_PERFORMANCE_SETTINGS_BYTES)
        Size = ENG_PERFORMANCE_SETTINGS_BYTES;
    qreader R(pBytes, (size_t)Size);
    R.SetName(ENG_PERFORMANCE_SETTINGS_FILE);
    // A value that is no number would poison every later blend: none instead.
    // A user value is bounded where it is read, as the screens bound it:
    // between the ends of its setting's values; a setting without values
    // keeps none.
    for (s32 i = 0; i < ENG_SCALABILITY_COUNT && R.Has(4); i++)
    {
        eng_scalability& S = E.Scalability[i];
        const f32 Value = R.ReadF32("scalability value", -1.0f);
        S.User = Value;
        if (Value == -1.0f)
            continue;
        if (S.Count <= 0)
        {
            S.User = -1.0f;
            q_DebugMsg("eng_LoadPerformanceSettings: " ENG_PERFORMANCE_SETTINGS_FILE
                       ": %s %g refused, the setting has no values to bound it; none kept\n",
                       s_EngSettingNames[i], (double)Value);
            continue;
        }
        const f32 Lo = S.Values[0] < S.Values[S.Count - 1] ? S.Values[0] : S.Values[S.Count - 1];
        const f32 Hi = S.Values[0] < S.Values[S.Count - 1] ? S.Values[S.Count - 1] : S.Values[0];
        if (Value < Lo || Value > Hi)
        {
            S.User = Value < Lo ? Lo : Hi;
            q_DebugMsg("eng_LoadPerformanceSettings: " ENG_PERFORMANCE_SETTINGS_FILE
                       ": %s %s is outside %s..%s, held to %s\n",
                       s_EngSettingNames[i], parse_Float(Value).Text, parse_Float(Lo).Text, parse_Float(Hi).Text,
                       parse_Float(S.User).Text);
        }
    }
    if (R.Has(4))
    {
        s32 Preset = R.ReadS32();
        if (Preset >= ENG_DETAIL_BEST && Preset <= ENG_DETAIL_CUSTOM)
            E.DetailLevel = Preset;
        else
            q_DebugMsg("eng_LoadPerformanceSettings: " ENG_PERFORMANCE_SETTINGS_FILE
                       ": preset %d outside 0..3, kept %d\n",
                       Preset, E.DetailLevel);
    }
}

void eng_SavePerformanceSettings()
{
    eng_state& E = g_EngState;
    u8 Bytes[ENG_PERFORMANCE_SETTINGS_BYTES];
    for (s32 i = 0; i < ENG_SCALABILITY_COUNT; i++)
        engset_PutF32(Bytes + 4 * i, E.Scalability[i].User);
    engset_PutU32(Bytes + 40, (u32)E.DetailLevel);
    eng_WriteSettingsFile(ENG_PERFORMANCE_SETTINGS_FILE, Bytes, (s32)sizeof(Bytes));
}

// ---- the draw-state list -------------------------------------------------------------
// "DrawStates.bin" in the cache folder (gl_drawstates.h): the device's list to
// keep (gldev_GetDrawStates), written when a level load has added to it, and
// drawn again at the next start, a part at a time behind the legal screen,
// so that the driver builds what the levels' opening views need. What the
// screen's time does not reach is passed over for that start; a list the
// level loads needed more than is replaced by what they used, so a list from
// another build or driver costs one start's screen time at most. A list the
// reader refuses is left to be written over.

static size_t s_EngDrawStatesKept = 0; // bytes of the list as this run last wrote it

namespace
{
struct engset_known_states
{
    bool bRead = false;
    bool bList = false;
    char Why[sizeof(eng_known_states::Why)] = ""; // why a file there was not taken
    std::vector<gldev_draw_state> Records; // what the reader took, drawn from Next on
    size_t Next = 0;
    gldev_states_tally Tally;
};
engset_known_states s_EngKnown;

// Why the list file at pPath could not be read, in the data tool's words
// ("\"PATH\" is a folder, not a file", "\"PATH\" cannot be read: Permission
// denied"); "" when there is no file of that name: no list.
void engset_WhyUnread(const char* pPath, char* pWhy, s32 WhySize)
{
    pWhy[0] = 0;
    const char* pKind = nullptr;
    errno = 0;
    std::FILE* f = q_OpenRegularFile(pPath, "rb", &pKind);
    const int Error = errno;
    if (f)
    {
        std::fclose(f);
        q_sprintf(pWhy, (size_t)WhySize, "\"%s\" cannot be read", pPath);
    }
    else if (pKind)
        q_sprintf(pWhy, (size_t)WhySize, "\"%s\" is %s, not a file", pPath, pKind);
    else if (Error != ENOENT && Error != ENOTDIR)
        q_sprintf(pWhy, (size_t)WhySize, "\"%s\" cannot be read: %s", pPath, std::strerror(Error));
}

void engset_ReadKnownStates()
{
    engset_known_states& K = s_EngKnown;
    K.bRead = true;
    char Path[Q_USER_PATH_SIZE];
    if (!g_EngState.pd3dDevice || !eng_GetCachePath(ENG_DRAW_STATES_FILE, Path, (s32)sizeof(Path)))
        return;
    K.bList = eng_ReadDrawStatesFile(Path, K.Records, K.Why, (s32)sizeof(K.Why));
}
} // namespace

bool eng_ReadDrawStatesFile(const char* pPath, std::vector<gldev_draw_state>& Out, char* pWhy, s32 WhySize)
{
    Out.clear();
    pWhy[0] = 0;
    // One byte more than the longest list: a longer file is refused by its size.
    std::vector<u8> Bytes(GLDEV_DRAW_STATES_HEADER + (size_t)GLDEV_DRAW_STATES_MAX * sizeof(gldev_draw_state) +
                          sizeof(u64) + 1);
    const s32 Read = engset_ReadFile(pPath, Bytes.data(), (s32)Bytes.size());
    if (Read < 0)
    {
        // No file is no list; one that is there and cannot be read says why.
        engset_WhyUnread(pPath, pWhy, WhySize);
        if (pWhy[0])
            q_DebugMsg("eng_DrawKnownStates: %s\n", pWhy);
        return false;
    }
    if (gldev_ReadDrawStates(Bytes.data(), (size_t)Read, pPath, Out))
        return true;
    q_sprintf(pWhy, (size_t)WhySize, "\"%s\" is refused by its reader (the log says why) and left to be written over",
              pPath);
    q_DebugMsg("eng_DrawKnownStates: \"%s\" is left to be written over\n", pPath);
    return false;
}

bool eng_DrawKnownStates(f32 BudgetMs)
{
    engset_known_states& K = s_EngKnown;
    if (!K.bRead)
        engset_ReadKnownStates();
    if (K.Next < K.Records.size() && g_EngState.pd3dDevice)
        K.Next += gldev_DrawStates(g_EngState.pd3dDevice, K.Records.data() + K.Next, (u32)(K.Records.size() - K.Next),
                                   BudgetMs, nullptr, &K.Tally);
    return K.Next < K.Records.size();
}

eng_known_states eng_EndKnownStates()
{
    engset_known_states& K = s_EngKnown;
    eng_known_states Out;
    Out.bList = K.bList;
    std::memcpy(Out.Why, K.Why, sizeof(Out.Why));
    Out.Drawn = K.Tally.Drawn;
    Out.PassedOver = (s32)(K.Records.size() - K.Next);
    Out.Left = K.Tally.Left;
    // Done for this run: a later call reads and draws nothing.
    K.Records = std::vector<gldev_draw_state>();
    K.Next = 0;
    return Out;
}

bool eng_KeepDrawStates()
{
    if (!g_EngState.pd3dDevice)
        return false;
    const std::vector<u8> Bytes = gldev_GetDrawStates(g_EngState.pd3dDevice);
    // Nothing to keep (the list drawn at the start covered the loads), or
    // nothing since this run wrote it.
    if (Bytes.empty() || Bytes.size() == s_EngDrawStatesKept)
        return true;
    char Path[Q_USER_PATH_SIZE];
    if (!eng_GetCachePath(ENG_DRAW_STATES_FILE, Path, (s32)sizeof(Path) - 8) ||
        !q_SafeWriteFile(Path, Bytes.data(), (s32)Bytes.size()))
        return false;
    s_EngDrawStatesKept = Bytes.size();
    return true;
}
