// MusicLogic outside its run time: the threat table file, the level data
// (OnExport / OnImport, with the level's music packages and threat values)
// and the editor properties, among them those kept in save states.
#include "Support/World/MusicLogic/MusicLogic_local.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <cstring>

namespace
{
constexpr s32 MUSICLOGIC_MAX_PACKAGES = 100; // "AudioPackage%02d" keys: two digits
// What the level data and the threat table may give: the silences and the
// stinger's wait up to an hour, a volume fade up to a minute (a longer one
// leaves the level silent), threats and their thresholds from 0 (a total
// threat is a sum of creatures' threats, tens each) to far past any sum. A
// value outside is held to its range with a line naming the file, the
// object and the key.
constexpr f32 MUSICLOGIC_MAX_SECONDS = 3600.0f;
constexpr f32 MUSICLOGIC_MAX_FADE = 60.0f;
constexpr f32 MUSICLOGIC_MAX_THREAT = 100000.0f;

// The threat table ("AI\NPCThreatTable.info", typed text): only the section
// "CreatureThreatValues" counts, each record a creature-type name
// ("CreatureName", s) and its threat ("ThreatValue", f; 0 when absent). An
// unknown name is creature type 0 ("NONE"). Types not named keep their value.
// At most MUSIC_LOGIC_THREAT_RECORDS records are read in all; a threat is
// held within 0..MUSICLOGIC_MAX_THREAT. pFile names the file in the lines.
void musiclogic_ReadThreats(text_in& In, const char* pFile)
{
    music_logic_shared& S = musiclogic_Shared();
    s32 Walked = 0;
    while (In.ReadHeader())
    {
        const char* pHeader = In.GetHeaderName();
        if (!pHeader || q_stricmp(pHeader, "CreatureThreatValues") != 0 || In.GetFieldCount() <= 0)
            continue;
        for (s32 r = 0; In.GetHeaderCount() < 0 || r < In.GetHeaderCount(); r++)
        {
            if (Walked++ >= MUSIC_LOGIC_THREAT_RECORDS || !In.ReadFields())
                break;
            char Name[TEXTIN_MAX_STRING + 1] = "";
            f32 Value = 0.0f;
            In.GetString("CreatureName", Name, sizeof(Name));
            In.GetF32("ThreatValue", Value);
            qstring Who;
            Who.Format("creature \"%s\"", q_printable(Name).Get());
            const parse_value_source Where = {"MusicLogic::LoadThreatTable", pFile, Who.Get()};
            parse_HoldF32(Where, "ThreatValue", Value, 0.0f, MUSICLOGIC_MAX_THREAT);
            S.Threat[GetCreatureTypeIndex(Name)] = Value;
        }
    }
}

// "AudioPackage%02d" of a property path, -1 when it is none.
s32 musiclogic_PackageIndex(const char* pName)
{
    static const char s_Prefix[] = "Audio Packages\\AudioPackage";
    const size_t n = sizeof(s_Prefix) - 1;
    if (std::strncmp(pName, s_Prefix, n) != 0)
        return -1;
    const char* p = pName + n;
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9' || p[2])
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}
} // namespace

void MusicLogic::LoadThreatTable()
{
    qcontext Scope("MusicLogic::LoadThreatTable");
    const qstring Path = g_RscMgr.MakePath("NPCThreatTable.info", "AI");
    if (Path.IsEmpty())
        return;
    Q_FILE* pFile = q_fopen(Path.Get(), "rb");
    if (!pFile)
        return;
    text_in In;
    const bool bOpen = In.OpenFile(pFile, Path.Get());
    q_fclose(pFile);
    if (!bOpen)
    {
        q_DebugMsg("MusicLogic::LoadThreatTable: %s could not be read\n", Path.Get());
        return;
    }
    musiclogic_ReadThreats(In, Path.Get());
    In.CloseFile();
}

void MusicLogic::LoadThreatTableFromMemory(const void* pData, s32 Size, const char* pName)
{
    text_in In;
    if (!pData || Size <= 0 || !In.OpenMemory(pData, Size))
        return;
    musiclogic_ReadThreats(In, pName);
    In.CloseFile();
}

f32 MusicLogic::GetThreatValue(s32 CreatureType)
{
    return (CreatureType >= 0 && CreatureType < CREATURE_TYPE_COUNT) ? musiclogic_Shared().Threat[CreatureType] : 0.0f;
}

void MusicLogic::SetThreatValue(s32 CreatureType, f32 Value)
{
    if (CreatureType >= 0 && CreatureType < CREATURE_TYPE_COUNT)
        musiclogic_Shared().Threat[CreatureType] = Value;
}

const qarray<qstring>& MusicLogic::GetThreatTypes() { return musiclogic_Shared().ThreatTypes; }

void MusicLogic::LoadPackageNamed(const char* pName)
{
    qstring Name;
    if (!musiclogic_PackageName("MusicLogic: refused music package name", pName, Name))
    {
        g_MusicMgr.NoteRefusedPackage();
        return;
    }
    packages.Append(Name);
    g_MusicMgr.LoadPackage(Name.Get());
}

// The file-name part of a package name (what follows the last separator: the
// editor's file choice gives a whole path), refused when that is empty or a
// "." or ".." component, or when the name reaches outside the data: its
// folder part climbs above where it starts ("../../x") or, in level data
// (which the game writes with the file-name part alone), it starts at a root
// ("/x", "\\x", "C:x"). Such a name is not tried under another name, and
// each gets the one refusal line.
bool musiclogic_PackageName(const char* pRefusal, const char* pIn, qstring& Out, bool bFromEditor)
{
    if (!pIn)
        return false;
    const char* pName = pIn;
    s32 Depth = 0;
    const bool bDrive = ((pIn[0] | 0x20) >= 'a' && (pIn[0] | 0x20) <= 'z') && pIn[1] == ':';
    bool bEscapes = !bFromEditor && (pIn[0] == '/' || pIn[0] == '\\' || bDrive);
    for (const char* p = pIn; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
        {
            const s32 Length = static_cast<s32>(p - pName);
            if (Length == 2 && pName[0] == '.' && pName[1] == '.')
                bEscapes = bEscapes || --Depth < 0;
            else if (Length > 0 && !(Length == 1 && pName[0] == '.'))
                Depth++;
            pName = p + 1;
        }
    if (bEscapes || !music_mgr::IsPackageName(pName) || std::strcmp(pName, ".") == 0)
    {
        q_DebugMsg("%s \"%s\"\n", pRefusal, q_printable(pIn).Get());
        return false;
    }
    Out = pName;
    return true;
}

//------------------------------------------------------------------------------
// Level data

void MusicLogic::OnExport(bin_out& Out)
{
    // The threat types: the creature types of the level's NPCs, in order of
    // first appearance.
    qarray<qstring>& Types = musiclogic_Shared().ThreatTypes;
    Types.Clear();
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (guid G = g_ObjMgr.GetNextGuidInTypeLoop(); G; G = g_ObjMgr.GetNextGuidInTypeLoop())
    {
        object* p = g_ObjMgr.LockObject(G);
        if (!p || !p->IsCharacter())
            continue;
        const char* pType = GetCreatureTypeName(static_cast<CharacterObject*>(p)->GetCreatureType());
        bool bKnown = false;
        for (s32 i = 0; i < Types.GetCount() && !bKnown; i++)
            bKnown = std::strcmp(Types[i].Get(), pType) == 0;
        if (!bKnown)
            Types.Append(qstring(pType));
    }
    g_ObjMgr.EndTypeLoop(Depth);

    Out.AddF32("MinSilenceTime", MinSilenceTime);
    Out.AddF32("MaxSilenceTime", MaxSilenceTime);
    Out.AddF32("VolumeFadeTime", VolumeFadeTime);
    Out.AddString("MusicLevelFile", MusicLevelFile.Get());
    Out.AddString("MusicLevelName", MusicLevelName.Get());
    Out.AddString("DefaultSuite", DefaultSuite.Get());
    Out.AddString("DefaultTrack", m_DefaultTrack.Get());
    Out.AddString("DefaultStateName", DefaultStateName.Get());
    Out.AddS32("DefaultState", DefaultState);
    Out.AddS32("AudioPackageCount", packages.GetCount());
    for (s32 i = 0; i < packages.GetCount(); i++)
        Out.AddString(qfs("AudioPackage%02d", i).Get(), packages[i].Get());
    Out.AddF32("m_MinCombatThreshold", m_MinCombatThreshold);
    Out.AddF32("m_MaxCombatThreshold", m_MaxCombatThreshold);
    Out.AddF32("m_MinCombatTimeForStinger", m_MinCombatTimeForStinger);
    Out.AddS32("NPCThreatTypeCount", Types.GetCount());
    for (s32 i = 0; i < Types.GetCount(); i++)
        Out.AddString(qfs("NPCThreatType%d", i).Get(), Types[i].Get());
    for (s32 i = 0; i < Types.GetCount(); i++)
        Out.AddF32(qfs("NPCThreat%s", Types[i].Get()).Get(), GetThreatValue(GetCreatureTypeIndex(Types[i].Get())));
    object::OnExport(Out);
}

// The record's keys, read by name (a missing number leaves its field, a
// missing text reads empty): "MinSilenceTime", "MaxSilenceTime",
// "VolumeFadeTime" (f); "MusicLevelFile", "DefaultSuite", "DefaultTrack",
// "DefaultStateName" (s), "DefaultState" (d); "AudioPackageCount" (d) and
// that many "AudioPackage%02d" (s, each loaded at once); the two thresholds
// and "m_MinCombatTimeForStinger" (f); "NPCThreatTypeCount" (d), that many
// "NPCThreatType%d" (s) and for each "NPCThreat<name>" (f) into the threat
// table; then the object's own keys. "MusicLevelName" is not read. Times,
// thresholds and threats are held within their ranges (above), a count
// within 0 and its most (100 packages, a threat type per creature type),
// and a count reads no further than its keys go; a minimum above its
// maximum (the silence's times, the combat thresholds) is swapped with it;
// each with a line.
void MusicLogic::OnImport(bin_in& In)
{
    qcontext Scope("MusicLogic::OnImport");
    char Text[BININ_STRING_SIZE];
    auto ReadText = [&](const char* pKey, qstring& Field) {
        Field = In.GetString(pKey, Text, sizeof(Text)) ? Text : "";
    };
    // The object base reads its name last: the lines take it first.
    qstring Who("music logic");
    if (In.GetString("ObjName", Text, sizeof(Text)) && Text[0])
        Who.Format("music logic \"%s\"", q_printable(Text).Get());
    const parse_value_source Where = {"MusicLogic::OnImport", In.GetFileName(), Who.Get()};
    auto ReadHeld = [&](const char* pKey, f32& Field, f32 Max) {
        if (In.GetF32(pKey, Field))
            parse_HoldF32(Where, pKey, Field, 0.0f, Max);
    };
    // A count and its texts (KeyOf(i) the key of the i-th): the count held
    // in 0..Max, and read no further than its keys go (Read takes each text).
    auto ReadCount = [&](const char* pCountKey, s32 Max, auto KeyOf, auto Read) {
        s32 Count = 0;
        if (!In.GetS32(pCountKey, Count))
            return;
        parse_HoldS32(Where, pCountKey, Count, 0, Max);
        s32 n = 0;
        while (n < Count && In.GetString(KeyOf(n).Get(), Text, sizeof(Text)))
        {
            Read(Text);
            n++;
        }
        if (n < Count)
            parse_ValueNote(Where, "%s %d, but the record holds %d of its keys; %d read", pCountKey, Count, n, n);
    };
    ReadHeld("MinSilenceTime", MinSilenceTime, MUSICLOGIC_MAX_SECONDS);
    ReadHeld("MaxSilenceTime", MaxSilenceTime, MUSICLOGIC_MAX_SECONDS);
    ReadHeld("VolumeFadeTime", VolumeFadeTime, MUSICLOGIC_MAX_FADE);
    m_DefaultVolumeFadeTime = VolumeFadeTime;
    g_MusicMgr.Stop();
    ReadText("MusicLevelFile", MusicLevelFile);
    ReadText("DefaultSuite", DefaultSuite);
    ReadText("DefaultTrack", m_DefaultTrack);
    ReadText("DefaultStateName", DefaultStateName);
    In.GetS32("DefaultState", DefaultState);

    packages.Clear();
    ReadCount(
        "AudioPackageCount", MUSICLOGIC_MAX_PACKAGES, [](s32 i) { return qstring(qfs("AudioPackage%02d", i)); },
        [&](const char* pName) { LoadPackageNamed(pName); });

    ReadHeld("m_MinCombatThreshold", m_MinCombatThreshold, MUSICLOGIC_MAX_THREAT);
    ReadHeld("m_MaxCombatThreshold", m_MaxCombatThreshold, MUSICLOGIC_MAX_THREAT);
    ReadHeld("m_MinCombatTimeForStinger", m_MinCombatTimeForStinger, MUSICLOGIC_MAX_SECONDS);
    // Bounds given the wrong way round: the silence's draw and the combat
    // intensity's scale take the two as a range, so they are swapped (the
    // draw between them is the same; the intensity no longer falls as the
    // threat grows).
    auto Order = [&](const char* pMinKey, f32& Min, const char* pMaxKey, f32& Max) {
        if (!(Min > Max))
            return;
        parse_ValueNote(Where, "%s %s is above %s %s: the two are swapped", pMinKey, parse_Float(Min).Text, pMaxKey,
                        parse_Float(Max).Text);
        const f32 Was = Min;
        Min = Max;
        Max = Was;
    };
    Order("MinSilenceTime", MinSilenceTime, "MaxSilenceTime", MaxSilenceTime);
    Order("m_MinCombatThreshold", m_MinCombatThreshold, "m_MaxCombatThreshold", m_MaxCombatThreshold);

    qarray<qstring>& Types = musiclogic_Shared().ThreatTypes;
    Types.Clear();
    ReadCount(
        "NPCThreatTypeCount", CREATURE_TYPE_COUNT, [](s32 i) { return qstring(qfs("NPCThreatType%d", i)); },
        [&](const char* pName) { Types.Append(qstring(pName)); });
    for (s32 i = 0; i < Types.GetCount(); i++)
    {
        f32 Value = 0.0f;
        if (In.GetF32(qfs("NPCThreat%s", Types[i].Get()).Get(), Value))
        {
            parse_HoldF32(Where, qstring(qfs("NPCThreat%s", q_printable(Types[i].Get()).Get())).Get(), Value, 0.0f,
                          MUSICLOGIC_MAX_THREAT);
            SetThreatValue(GetCreatureTypeIndex(Types[i].Get()), Value);
        }
    }
    object::OnImport(In);
    MarkForSaving(); // the music logic always takes part in save states
}

//------------------------------------------------------------------------------
// Editor properties

void MusicLogic::EnumerateProperties(prop_enum& List)
{
    MarkForSaving();
    const f32 FMin = PROP_FLOAT_MIN_NORMAL, FMax = PROP_FLOAT_MAX;
    List.AddHeader("Audio Packages", 0x15, 0);
    List.AddFileName("Audio Packages\\Music Level File", 0);
    List.AddInt("Audio Packages\\Count", 0x02, 0, -1);
    for (s32 i = 0; i < packages.GetCount(); i++)
        List.AddFileName(qfs("Audio Packages\\AudioPackage%02d", i).Get(), 0);
    for (const char* p : {"MinSilenceTime", "MaxSilenceTime", "VolumeFadeTime", "MinCombatTimeForStinger",
                          "PreCombatRange", "CombatRange", "ExitCombatRange", "CombatExitDelayTime",
                          "PreCombat Vertical Range"})
        List.AddFloat(p, 0x02, FMin, FMax);
    List.AddEnumByName("Default Suite", GetSuiteNames(), 0x22);
    List.AddEnumByName("Default Track", g_MusicMgr.GetTrackNames(g_MusicMgr.FindSuiteByName(DefaultSuite.Get())), 0x22);
    List.AddEnumByName("Default State", GetStateNames(), 0x22);
    List.AddFloat("MinCombatThreshold", 0x02, FMin, FMax);
    List.AddFloat("MaxCombatThreshold", 0x02, FMin, FMax);
    for (const char* p : {"m_PreviousState", "m_MaxLoopCount", "m_CurrentState", "m_AmbientIntensity",
                          "m_CurrentIntensity"})
        List.AddInt(p, 0x38, 0, -1);
    List.AddFloat("m_DefaultVolumeFadeTime", 0x38, FMin, FMax);
    List.AddEnumByName("m_DefaultAmbientTrack", GetStateNames(), 0x38);
    List.AddEnumByName("m_DefaultCombatTrack", GetStateNames(), 0x38);
    List.AddBool("LevelReset", 0x38);
    List.AddHeader("NPCThreatValues", 0, 0);
    object::EnumerateProperties(List);
}

namespace
{
// The float fields set and answered by their own name.
struct musiclogic_float
{
    const char* pName;
    f32 MusicLogic::*pField;
};
const musiclogic_float s_MusicLogicFloats[] = {
    {"PreCombat Vertical Range", &MusicLogic::PreCombatVerticalRange},
    {"PreCombatRange", &MusicLogic::PreCombatRange},
    {"CombatRange", &MusicLogic::CombatRange},
    {"ExitCombatRange", &MusicLogic::ExitCombatRange},
    {"CombatExitDelayTime", &MusicLogic::CombatExitDelayTime},
    {"MinSilenceTime", &MusicLogic::MinSilenceTime},
    {"MaxSilenceTime", &MusicLogic::MaxSilenceTime},
    {"MinCombatTimeForStinger", &MusicLogic::m_MinCombatTimeForStinger},
    {"MinCombatThreshold", &MusicLogic::m_MinCombatThreshold},
    {"MaxCombatThreshold", &MusicLogic::m_MaxCombatThreshold},
    {"m_DefaultVolumeFadeTime", &MusicLogic::m_DefaultVolumeFadeTime},
};
struct musiclogic_int
{
    const char* pName;
    s32 MusicLogic::*pField;
};
const musiclogic_int s_MusicLogicInts[] = {
    {"m_PreviousState", &MusicLogic::m_PreviousState},     {"m_MaxLoopCount", &MusicLogic::m_MaxLoopCount},
    {"m_CurrentState", &MusicLogic::m_CurrentState},       {"m_AmbientIntensity", &MusicLogic::m_AmbientIntensity},
    {"m_CurrentIntensity", &MusicLogic::m_CurrentIntensity},
};
struct musiclogic_text
{
    const char* pName;
    qstring MusicLogic::*pField;
};
const musiclogic_text s_MusicLogicTexts[] = {
    {"Default Suite", &MusicLogic::DefaultSuite},
    {"Default Track", &MusicLogic::m_DefaultTrack},
    {"m_DefaultAmbientTrack", &MusicLogic::m_DefaultAmbientTrack},
    {"m_DefaultCombatTrack", &MusicLogic::m_DefaultCombatTrack},
};
} // namespace

qbool MusicLogic::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    for (const musiclogic_float& F : s_MusicLogicFloats)
        if (std::strcmp(pName, F.pName) == 0)
        {
            this->*F.pField = Query.Data.Float;
            return TRUE;
        }
    if (std::strcmp(pName, "VolumeFadeTime") == 0)
    {
        VolumeFadeTime = m_DefaultVolumeFadeTime = Query.Data.Float;
        return TRUE;
    }
    for (const musiclogic_int& I : s_MusicLogicInts)
        if (std::strcmp(pName, I.pName) == 0)
        {
            this->*I.pField = Query.Data.Int;
            return TRUE;
        }
    for (const musiclogic_text& T : s_MusicLogicTexts)
        if (std::strcmp(pName, T.pName) == 0)
        {
            this->*T.pField = Query.Data.Text;
            return TRUE;
        }
    if (std::strcmp(pName, "Default State") == 0)
    {
        DefaultStateName = Query.Data.Text;
        DefaultState = GetStateIndex(Query.Data.Text);
        return TRUE;
    }
    if (std::strcmp(pName, "Audio Packages\\Count") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        s32 Count = Query.Data.Int < 0 ? 0 : Query.Data.Int;
        Count = Count > MUSICLOGIC_MAX_PACKAGES ? MUSICLOGIC_MAX_PACKAGES : Count;
        qarray<qstring> Kept;
        for (s32 i = 0; i < Count; i++)
            Kept.Append(i < packages.GetCount() ? packages[i] : qstring("NONE"));
        packages = Kept;
        return TRUE;
    }
    const s32 Package = musiclogic_PackageIndex(pName);
    if (Package >= 0)
    {
        if (Query.Kind != PROP_TYPE_FILENAME || Package >= packages.GetCount())
            return FALSE;
        qstring Name;
        if (!musiclogic_PackageName("MusicLogic: refused music package name", Query.Data.Text, Name, true))
            return FALSE;
        packages[Package] = Name;
        g_MusicMgr.LoadPackage(Name.Get());
        return TRUE;
    }
    if (std::strcmp(pName, "Audio Packages\\Music Level File") == 0)
        return Query.Kind == PROP_TYPE_FILENAME ? TRUE : FALSE;
    if (std::strcmp(pName, "LevelReset") == 0)
    {
        // Applied when a saved state is restored: the default track again, at once.
        m_CurrentIntensity = m_AmbientIntensity;
        musicStarted = TRUE;
        g_MusicMgr.Stop();
        SwitchToTrack(m_DefaultTrack.Get(), TRUE, SWITCH_IMMEDIATE, 0.0f);
        return TRUE;
    }
    return object::SetProperty(pName, Query);
}

qbool MusicLogic::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    for (const musiclogic_float& F : s_MusicLogicFloats)
        if (std::strcmp(pName, F.pName) == 0)
        {
            pOut->SetFloat(this->*F.pField);
            return TRUE;
        }
    if (std::strcmp(pName, "VolumeFadeTime") == 0)
    {
        pOut->SetFloat(VolumeFadeTime);
        return TRUE;
    }
    for (const musiclogic_int& I : s_MusicLogicInts)
        if (std::strcmp(pName, I.pName) == 0)
        {
            pOut->SetInt(this->*I.pField);
            return TRUE;
        }
    for (const musiclogic_text& T : s_MusicLogicTexts)
        if (std::strcmp(pName, T.pName) == 0)
        {
            pOut->SetText(PROP_TYPE_ENUM_BY_NAME, (this->*T.pField).Get());
            return TRUE;
        }
    if (std::strcmp(pName, "Default State") == 0)
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, DefaultStateName.Get());
        return TRUE;
    }
    if (std::strcmp(pName, "Audio Packages\\Count") == 0)
    {
        pOut->SetInt(packages.GetCount());
        return TRUE;
    }
    const s32 Package = musiclogic_PackageIndex(pName);
    if (Package >= 0 && Package < packages.GetCount())
    {
        pOut->SetText(PROP_TYPE_FILENAME, packages[Package].Get());
        return TRUE;
    }
    if (std::strcmp(pName, "Audio Packages\\Music Level File") == 0)
    {
        pOut->SetText(PROP_TYPE_FILENAME, MusicLevelFile.Get());
        return TRUE;
    }
    if (std::strcmp(pName, "LevelReset") == 0)
    {
        pOut->SetBool(FALSE);
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}
