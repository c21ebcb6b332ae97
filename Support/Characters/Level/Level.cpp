/*
 * Holds the shared ground work of levels: finding objects by name, playing a queue of sound cues,
 * reading saved values with a range check and keeping the current save pedestal. Sound and the end
 * of the level go through one replaceable table of services, which starts as a copy of the
 * defaults over the audio manager. StartCueSequence fills the queue, and repeated calls of
 * AdvanceCues then play it cue by cue and ask the services to end the level once it runs out. Load
 * reads the pedestal in the same 64 bits that Save writes.
 */
#include "Support/Characters/Level/Level.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/ObjectCore/SavePedestalState/SavePedestalState.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"

namespace
{
// A package the level's row names that cannot be loaded, and a cue that no
// loaded package holds, are each named in one line.
s32 level_AudioLoad(const char* pPath)
{
    if (!g_AudioMgr.IsInitialised())
        return 0;
    const s32 bLoaded = g_AudioMgr.LoadPackage(pPath);
    if (!bLoaded)
        q_DebugMsg("level: the sound package \"%s\" is missing or refused\n", q_printable(pPath).Get());
    return bLoaded;
}
s32 level_AudioUnload(const char* pPath) { return g_AudioMgr.IsInitialised() ? g_AudioMgr.UnloadPackage(pPath) : 0; }
u32 level_AudioPlay(const char* pCue)
{
    if (!g_AudioMgr.IsInitialised())
        return 0;
    const u32 Voice = g_AudioMgr.Play(pCue, 1);
    // Only an unknown cue is reported; a voice of 0 for another reason passes silently.
    if (!Voice && g_AudioMgr.GetLastError() == AUDIO_ERROR_UNKNOWN_IDENTIFIER)
        q_DebugMsg("level: the sound cue \"%s\" is in no loaded package\n", q_printable(pCue).Get());
    return Voice;
}
qbool level_AudioIsPlaying(u32 Voice) { return g_AudioMgr.IsPlaying(Voice) ? TRUE : FALSE; }
void level_NoEnd() { q_DebugMsg("level: the level asked to end, but nothing ends it\n"); }

// The entries are matched to the members of level_services by position, so their order must follow
// the struct.
const level_services s_LevelDefaultServices = {level_AudioLoad, level_AudioUnload, level_AudioPlay,
                                                level_AudioIsPlaying, level_NoEnd};

level_services& level_Services()
{
    static level_services s_Services = s_LevelDefaultServices;
    return s_Services;
}
} // namespace

Q_HOOK_TABLE(level_services);
level_services& level_GetServices() { return level_Services(); }
const level_services& level_GetDefaultServices() { return s_LevelDefaultServices; }

void level_ResetServices() { level_Services() = s_LevelDefaultServices; }

// English packages lie directly in "Audio", those of other languages in a folder below it named by
// the code. A refused code gives an empty string, so callers must expect one.
qstring BuildAudioPackagePath(const char* pFileName)
{
    const char* pLanguage = g_GameState.GetLanguage();
    // The code comes from the settings and names a folder: a plain name only.
    if (!q_IsSafeName(pLanguage))
    {
        q_DebugMsg("BuildAudioPackagePath: language code '%s' refused (not a plain folder name): '%s' skipped\n",
                   q_printable(pLanguage ? pLanguage : "(NULL)").Get(), q_printable(pFileName).Get());
        return qstring();
    }
    if (q_strcmp(pLanguage, "ENG") == 0)
        return g_RscMgr.MakePath(pFileName, "Audio");
    qstring Folder("Audio\\");
    Folder += pLanguage;
    return g_RscMgr.MakePath(pFileName, Folder.Get());
}

level::level() : level(nullptr) {}

level::level(const level_row* pRow) : m_RespawnAtSafePoint(0), m_pRow(pRow), m_CueHead(0), m_CueVoice(0), m_bCueMode(0)
{
    m_Name[0] = 0;
}

level::~level() = default;

qbool level::IsNamed(const char* pName)
{
    return (pName && q_stricmp(pName, m_Name) == 0) ? TRUE : FALSE;
}

void level::Init() {}
void level::Kill() {}
void level::PreHudRender() {}
void level::PostHudRender() {}
void level::Advance(f32) {}

void level::Save(bitstream& BS)
{
    BS.WriteU64(save_pedestal_GetCurrentGuid(), 64);
}

void level::Load(bitstream& BS)
{
    const guid Pedestal = BS.ReadU64(64);
    // Checked before the GUID is used, so a save that ends too early activates nothing.
    if (BS.HasError())
    {
        q_DebugMsg("level::Load: the saved state ends before the level's save pedestal\n");
        return;
    }
    save_pedestal_GetEntries().ActivateByGuid(Pedestal);
}

// Guid is the caller's cache: the name is searched only while it is 0. When the lock fails it is
// set back to 0, so the next call searches again and can find an object made anew under that name.
object* level::LockByName(guid& Guid, const char* pName, qbool bEvenIfDeactivated)
{
    if (Guid == 0 && pName)
        Guid = bEvenIfDeactivated ? g_ObjMgr.GetGuidByNameEvenIfDeactivated(pName) : g_ObjMgr.GetGuidByName(pName);
    if (Guid == 0)
        return nullptr;
    object* pObject = bEvenIfDeactivated ? g_ObjMgr.LockObjectEvenIfDeactivated(Guid) : g_ObjMgr.LockObject(Guid);
    if (!pObject)
        Guid = 0;
    return pObject;
}

// Gives the first object of the type whose name matches, ignoring case, or 0.
guid level::FindInTypeLoop(s32 TypeId, const char* pName, const char* pFile, s32 Line)
{
    guid Found = 0;
    if (!pName)
        return Found;
    const s32 Depth = g_ObjMgr.StartTypeLoop(TypeId, pFile, Line);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pObject = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (pObject && q_stricmp(pObject->GetName(), pName) == 0)
        {
            Found = pObject->GetGuid();
            // Leaves by break and not by return, because the type loop must still be ended below.
            break;
        }
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return Found;
}

// Reports each change once, upwards or downwards: with LastSeen 2, a Count of 3 gives TRUE, and
// the same 3 gives FALSE at the next call.
qbool level::CountChanged(s32 Count, s32& LastSeen)
{
    if (Count == LastSeen)
        return FALSE;
    LastSeen = Count;
    return TRUE;
}

void level::StartCueSequence(const char* const* ppCues, s32 nCues)
{
    // Replaces whatever was queued. m_CueVoice is left alone, so a cue still playing is heard to
    // its end before the new first one starts.
    m_CueQueue.Clear();
    m_CueHead = 0;
    for (s32 i = 0; i < nCues; i++)
        m_CueQueue.Append(qstring(ppCues[i]));
    m_bCueMode = 1;
}

void level::AdvanceCues()
{
    level_services& S = level_Services();
    // A finished voice is forgotten first, so the next cue can start in this same call.
    if (m_CueVoice && !S.IsPlaying(m_CueVoice))
        m_CueVoice = 0;
    if (!m_bCueMode || m_CueVoice)
        return;
    // An empty sequence gets here at the first call. The cue mode stays on, so EndLevel is asked
    // again at each later call.
    if (m_CueHead >= m_CueQueue.GetCount())
    {
        S.EndLevel();
        return;
    }
    // A cue that does not exist gives no voice: the next frame moves on.
    m_CueVoice = S.Play(m_CueQueue[m_CueHead++].Get());
}

// Fields narrower than 32 bits are read unsigned, so a negative value survives only in a 32-bit
// field. A missing or out-of-range value is reported and StartValue taken in its place; StartValue
// itself is not checked.
s32 level::ReadChecked(bitstream& BS, s32 NBits, s32 Min, s32 Max, s32 StartValue, const char* pField)
{
    const s32 Value = (NBits >= 32) ? s32(BS.ReadU32(32)) : s32(BS.ReadU32(NBits));
    if (BS.HasError() || Value < Min || Value > Max)
    {
        q_DebugMsg("level::Load: saved %s %d %s (range %d to %d): %d used\n", pField, Value,
                   BS.HasError() ? "missing" : "out of range", Min, Max, StartValue);
        return StartValue;
    }
    return Value;
}

f32 level::ReadCheckedF32(bitstream& BS, f32 Min, f32 Max, f32 StartValue, const char* pField)
{
    const f32 Value = BS.ReadF32(pField, StartValue);
    // The range test is negated so that a saved value that is not a number fails it and is
    // replaced too.
    if (BS.HasError() || !(Value >= Min && Value <= Max))
    {
        q_DebugMsg("level::Load: saved %s %g %s (range %g to %g): %g used\n", pField, double(Value),
                   BS.HasError() ? "missing" : "out of range", double(Min), double(Max), double(StartValue));
        return StartValue;
    }
    return Value;
}
