// music_mgr: suites from music packages, the clamping of the suite and track
// indices, and the requests (by track, by package, by title, by intensity).
// The playback update, stop and resume are in MusicPlayback.cpp.
#include "Support/Base/Music/MusicMgr_local.h"

#include "Quendle/Bravik/Audio/audio_voice_mgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstring>

// Keeps a list of suites, one for each package load that succeeds, and turns requests for a track,
// suite or intensity into a pair of next indices marked by m_NextDirty. The requests start no
// voice themselves; they only leave the indices, fade-in and switch type behind for the playback
// update. Names and titles are resolved by searching the suites in load order, so an earlier suite
// wins over a later one. Stop and activity flags live in one shared object, and audio calls pass
// through Audio(), which can be pointed at another implementation. Unloading shifts suite indices,
// so both index pairs are clamped before they are used to reach a suite.
music_mgr g_MusicMgr;
// Stands for "no music" in two ways: as the last track of each suite LoadPackage builds, and as
// the answer of lookups that have no valid track to name.
const char g_MusicSilence[] = "MUSIC_Silence";

// Built on the first call rather than at program start, so it exists even if another static
// object's constructor asks for it.
music_shared& music_Shared()
{
    static music_shared s_Shared;
    return s_Shared;
}

//------------------------------------------------------------------------------
// The audio manager behind the seam.

qstring music_audio::MakePath(const char* pPackage) { return g_RscMgr.MakePath(pPackage, "Audio"); }
s32 music_audio::LoadPackage(const char* pPath) { return g_AudioMgr.LoadPackage(pPath); }
s32 music_audio::UnloadPackage(const char* pPath) { return g_AudioMgr.UnloadPackage(pPath); }
s32 music_audio::GetPackageIdentifiers(const char* pPath, qarray<qstring>& List)
{
    return g_AudioMgr.GetPackageIdentifiers(pPath, List);
}
const u8* music_audio::GetPackageMusicData(const char* pPath) { return g_AudioMgr.GetPackageMusicData(pPath); }
s32 music_audio::GetPackageMusicEntries(const char* pPath, const u8** ppFirst)
{
    return g_AudioMgr.GetPackageMusicEntries(pPath, ppFirst);
}
voice_id music_audio::Play(const char* pName, s32 bAutoStart) { return g_AudioMgr.Play(pName, bAutoStart); }
bool music_audio::Start(voice_id Id) { return g_AudioMgr.Start(Id); }
bool music_audio::Release(voice_id Id, f32 ReleaseTime) { return g_AudioMgr.Release(Id, ReleaseTime); }
bool music_audio::QueueAfter(voice_id First, voice_id Second) { return g_AudioMgr.QueueAfter(First, Second); }
bool music_audio::SetVolume(voice_id Id, f32 Volume) { return g_AudioMgr.SetVolume(Id, Volume); }
bool music_audio::SetReleaseTime(voice_id Id, f32 Seconds) { return g_AudioMgr.SetReleaseTime(Id, Seconds); }
f32 music_audio::GetLength(voice_id Id) { return g_AudioMgr.GetLength(Id); }
f32 music_audio::GetCurrentPlayTime(voice_id Id) { return g_AudioMgr.GetCurrentPlayTime(Id); }
bool music_audio::IsPlaying(voice_id Id) { return g_AudioMgr.IsPlaying(Id); }
bool music_audio::IsStarting(voice_id Id) { return g_AudioMgr.IsStarting(Id); }
bool music_audio::IsReleasing(voice_id Id) { return g_AudioMgr.IsReleasing(Id); }
bool music_audio::IsValidVoiceId(voice_id Id) { return g_AudioMgr.IsValidVoiceId(Id); }
// Draws nothing before the audio manager is initialised, so the overlay may be switched on
// earlier.
void music_audio::ShowVoiceDebug()
{
    if(g_AudioMgr.IsInitialised())
        g_AudioVoiceMgr.ShowDebug();
}

namespace
{
music_audio s_MusicRealAudio;

// A text of at most 31 bytes from a 32-byte field, ending at its first zero byte.
qstring musicmgr_Text(const u8* p)
{
    char Text[AUDIO_PKG_MUSIC_RECORD_SIZE];
    s32 n = 0;
    for(; n < AUDIO_PKG_MUSIC_RECORD_SIZE - 1 && p[n]; n++)
        Text[n] = (char)p[n];
    Text[n] = 0;
    return qstring(Text);
}
} // namespace

// With no replacement set, calls go to the real audio manager. SetAudio only stores the pointer:
// the caller keeps ownership, must keep the object alive while it is set, and passes null to
// return to the real one.
music_audio& music_mgr::Audio() { return m_pAudio ? *m_pAudio : s_MusicRealAudio; }
void music_mgr::SetAudio(music_audio* pAudio) { m_pAudio = pAudio; }

music_mgr::music_mgr() = default;

music_mgr::~music_mgr() { FreeSuites(); }

// Suites, their tracks and the package names are owned through raw pointers, so they are deleted
// one by one before Clear drops the pointers. Calling it again is harmless, since the lists are
// then empty; both Kill and the destructor do so.
void music_mgr::FreeSuites()
{
    for(s32 i = 0; i < m_Suites.GetCount(); i++)
    {
        for(s32 t = 0; t < m_Suites[i]->tracks.GetCount(); t++)
            delete m_Suites[i]->tracks[t];
        delete m_Suites[i];
    }
    m_Suites.Clear();
    for(s32 i = 0; i < m_PackageNames.GetCount(); i++)
        delete m_PackageNames[i];
    m_PackageNames.Clear();
}

s32 music_mgr::Init()
{
    m_Suites.SetCapacity(MUSIC_SUITE_ROOM);
    m_PackageNames.SetCapacity(MUSIC_SUITE_ROOM);
    // Reserving room is all Init adds to Start; it does not empty the lists, which is Kill's work.
    return Start();
}

// Shutdown; the queue, the volumes and the shared state go back to their
// values at construction too (the level cycle runs Init again).
void music_mgr::Kill()
{
    FreeSuites();
    m_RefusedPackages = 0;
    m_SilencedTitles.Clear();
    m_TrackNames.Clear();
    m_QueueItems[0] = music_queue_item();
    m_QueueItems[1] = music_queue_item();
    m_CurrentQueueItemIndex = 0;
    m_CurrentSuite = m_CurrentTrack = m_NextSuite = m_NextTrack = 0;
    m_RequestedTrack = m_RequestedSuite = 0;
    m_NextDirty = FALSE;
    m_BreakTime = 0.0f;
    m_Volume = m_TargetVolume = 1.0f;
    m_FadeTime = 3.0f;
    m_FadeMode = MUSIC_FADE_NONE;
    m_PendingFadeIn = 0.0f;
    m_PendingSwitchType = SWITCH_NORMAL;
    m_TrackLoopCounter = 0;
    // The shared object outlives a level, so its flags are reset by hand here. bShowDebug is left
    // out, which keeps the overlay as it was switched across a level cycle.
    music_shared& Shared = music_Shared();
    Shared.bStopped = FALSE;
    Shared.ResumeSuite = Shared.ResumeTrack = 0;
    Shared.bAppInactive = FALSE;
    Shared.Identifiers.Clear();
}

// Rewinds the next indices and the queue position only; loaded suites and the current indices stay
// as they are.
s32 music_mgr::Start()
{
    m_NextSuite = 0;
    m_NextTrack = 0;
    m_CurrentQueueItemIndex = 0;
    return 1;
}

qbool music_mgr::IsStopped() const { return music_Shared().bStopped; }
qbool music_mgr::IsAppInactive() const { return music_Shared().bAppInactive; }
void music_mgr::OnAppDeactivate() { music_Shared().bAppInactive = TRUE; }
void music_mgr::OnAppActivate() { music_Shared().bAppInactive = FALSE; }

void music_mgr::SetShowDebug(qbool bShow)
{
    music_Shared().bShowDebug = bShow;
    // The voices' rows belong to the music overlay: one switch shows both.
    audio_voice_mgr::SetShowDebug(bShow != FALSE);
}

// Accepts a bare file name only, because the name becomes part of a path under the audio folder.
// "LEVEL.PKG" passes; "A/B", "C:X" and any name with two dots in a row, even "A..B", are refused,
// as are null and empty names.
bool music_mgr::IsPackageName(const char* pName)
{
    if(!pName || !pName[0] || std::strstr(pName, ".."))
        return false;
    for(const char* p = pName; *p; p++)
        if(*p == '/' || *p == '\\' || *p == ':')
            return false;
    return true;
}

// Falls back to silence for indices out of range, so it can be called with no suites loaded. The
// pointer belongs to the track and is good only until its package is unloaded.
const char* music_mgr::GetDescriptorName(s32 Suite, s32 Track) const
{
    if(Suite < 0 || Suite >= m_Suites.GetCount())
        return g_MusicSilence;
    const music_suite* s = m_Suites[Suite];
    if(Track < 0 || Track >= s->tracks.GetCount())
        return g_MusicSilence;
    return s->tracks[Track]->name.Get();
}

//------------------------------------------------------------------------------
// Packages

// The music block of a loaded package: a 32-byte header holding the suite's
// title (zero-terminated), then 32-byte records, each the track's intensity
// (byte 0, unsigned) and its descriptor name (bytes 1 to 31, zero-terminated).
// The audio manager hands out no records for a block whose size is not the
// header and whole records; names are read to at most 31 bytes here whatever
// the bytes hold.
void music_mgr::LoadPackage(const char* pName)
{
    if(!IsPackageName(pName))
    {
        q_DebugMsg("music_mgr::LoadPackage: refused package name \"%s\": not a plain file name\n",
                   q_printable(pName ? pName : "").Get());
        NoteRefusedPackage();
        return;
    }
    music_shared& Shared = music_Shared();
    const qstring Path = Audio().MakePath(pName);
    // The shared list is scratch space here: emptied first so that old names can't pass for this
    // package's, and emptied again at the end.
    Shared.Identifiers.Clear();
    Audio().LoadPackage(Path.Get());
    // Success is judged by whether the package can list its identifiers, not by what LoadPackage
    // returned. On failure no suite is added, but the refusal is noted, which later lets
    // TitleOfRefusedPackage choose silence over a wrong suite.
    if(!Audio().GetPackageIdentifiers(Path.Get(), Shared.Identifiers))
    {
        q_DebugMsg("music_mgr::LoadPackage: package \"%s\" was not loaded: its music is silent\n",
                   q_printable(pName).Get());
        NoteRefusedPackage();
        return;
    }
    music_suite* pSuite = new music_suite;
    pSuite->name = pName;
    if(const u8* pHeader = Audio().GetPackageMusicData(Path.Get()))
        pSuite->title = musicmgr_Text(pHeader);
    const u8* pRecords = nullptr;
    const s32 Count = Audio().GetPackageMusicEntries(Path.Get(), &pRecords);
    // A package without music records skips the loop and gets a suite holding silence alone.
    // Record i starts at i times 32, so the third one (i = 2) begins at byte 64.
    for(s32 i = 0; pRecords && i < Count; i++)
    {
        const u8* pRecord = pRecords + i * AUDIO_PKG_MUSIC_RECORD_SIZE;
        music_track* t = new music_track;
        t->intensity = pRecord[0];
        t->name = musicmgr_Text(pRecord + 1);
        pSuite->tracks.Append(t);
    }
    // The closing silence track guarantees that no suite is empty. The clamping relies on it, as
    // Tracks - 1 is then never negative, and so does FindTrackForIntensity, whose fallback of
    // track 0 must exist. Three records give tracks 0 to 2 and silence at 3.
    music_track* pSilence = new music_track;
    pSilence->name = g_MusicSilence;
    pSuite->tracks.Append(pSilence);
    m_Suites.Append(pSuite);
    // Loading the same name twice adds a second suite and a second name; UnLoadPackage removes all
    // entries of that name together.
    m_PackageNames.Append(new qstring(pName));
    q_DebugMsg(7, "Loaded Package \"%s\" \n", pSuite->name.Get());
    Shared.Identifiers.Clear();
}

void music_mgr::UnLoadPackage(const char* pName)
{
    if(!pName)
        return;
    const qstring Path = Audio().MakePath(pName);
    if(!Path.IsEmpty())
        Audio().UnloadPackage(Path.Get());
    // The suites to keep are gathered in a new list in their old order, so those behind a removed
    // one move down: with A, B and C loaded, unloading B makes C suite 1. Suite indices held
    // across this call may therefore name another suite.
    qarray<music_suite*> Kept;
    for(s32 i = 0; i < m_Suites.GetCount(); i++)
    {
        music_suite* s = m_Suites[i];
        if(q_stricmp(s->name.Get(), pName) != 0)
        {
            Kept.Append(s);
            continue;
        }
        q_DebugMsg(7, "UnLoaded Package \"%s\" \n", s->name.Get());
        for(s32 t = 0; t < s->tracks.GetCount(); t++)
            delete s->tracks[t];
        delete s;
    }
    m_Suites.Clear();
    for(s32 i = 0; i < Kept.GetCount(); i++)
        m_Suites.Append(Kept[i]);
    qarray<qstring*> Names;
    for(s32 i = 0; i < m_PackageNames.GetCount(); i++)
    {
        if(q_stricmp(m_PackageNames[i]->Get(), pName) == 0)
            delete m_PackageNames[i];
        else
            Names.Append(m_PackageNames[i]);
    }
    m_PackageNames.Clear();
    for(s32 i = 0; i < Names.GetCount(); i++)
        m_PackageNames.Append(Names[i]);
    // The list may now be shorter than the current index: index 2 with two suites left becomes 1,
    // and the track index is then fitted to that suite.
    ClampCurrent();
}

// An unknown or null name gives 0, the same as a match on the first suite, so the result can't
// tell whether the package is loaded. FindSuiteByTitle gives -1 instead.
s32 music_mgr::FindSuiteByName(const char* pName) const
{
    for(s32 i = 0; pName && i < m_Suites.GetCount(); i++)
        if(q_stricmp(m_Suites[i]->name.Get(), pName) == 0)
            return i;
    return 0;
}

s32 music_mgr::FindSuiteByTitle(const char* pTitle) const
{
    for(s32 i = 0; pTitle && i < m_Suites.GetCount(); i++)
        if(q_stricmp(m_Suites[i]->title.Get(), pTitle) == 0)
            return i;
    return -1;
}

// The returned list is a member that the next call refills, so copy it to keep it. It includes the
// closing silence track, and a suite index out of range is read as suite 0.
const qarray<qstring>& music_mgr::GetTrackNames(s32 Suite)
{
    m_TrackNames.Clear();
    if(m_Suites.GetCount() == 0)
        return m_TrackNames;
    if(Suite < 0 || Suite >= m_Suites.GetCount())
        Suite = 0;
    const music_suite* s = m_Suites[Suite];
    for(s32 t = 0; t < s->tracks.GetCount(); t++)
        m_TrackNames.Append(s->tracks[t]->name);
    return m_TrackNames;
}

void music_mgr::GetPackageIdentifiers(const char* pName, qarray<qstring>& List)
{
    // Emptied before the name check, so a refused name yields an empty list and not the caller's
    // old contents.
    List.Clear();
    if(!IsPackageName(pName))
        return;
    const qstring Path = Audio().MakePath(pName);
    Audio().GetPackageIdentifiers(Path.Get(), List);
}

//------------------------------------------------------------------------------
// Requests

void music_mgr::ClampCurrent()
{
    const s32 n = m_Suites.GetCount();
    if(n == 0)
    {
        m_CurrentSuite = 0;
        m_CurrentTrack = 0;
        return;
    }
    if(m_CurrentSuite > n - 1)
        m_CurrentSuite = n - 1;
    if(m_CurrentSuite < 0)
        m_CurrentSuite = 0;
    const s32 Tracks = m_Suites[m_CurrentSuite]->tracks.GetCount();
    if(m_CurrentTrack > Tracks - 1)
        m_CurrentTrack = Tracks - 1;
    if(m_CurrentTrack < 0)
        m_CurrentTrack = 0;
}

// Fits the track to the next suite, not the current one. With two suites, the second holding 4
// tracks, a request for suite 5, track 9 becomes suite 1, track 3. With no suites the request is
// left as asked.
void music_mgr::ClampNext()
{
    const s32 n = m_Suites.GetCount();
    if(n == 0)
        return;
    if(m_NextSuite < 0)
        m_NextSuite = 0;
    if(m_NextTrack < 0)
        m_NextTrack = 0;
    if(m_NextSuite > n - 1)
        m_NextSuite = n - 1;
    const s32 Tracks = m_Suites[m_NextSuite]->tracks.GetCount();
    if(m_NextTrack > Tracks - 1)
        m_NextTrack = Tracks - 1;
}

// Keeps the next track index and only cuts it to the new suite's size, so a switch of suite alone
// may land on the same track number there. It also lifts a stop and restarts the loop count.
void music_mgr::SetNextSuite(s32 Suite)
{
    ClampCurrent();
    m_BreakTime = m_Suites.GetCount() ? m_QueueItems[m_CurrentQueueItemIndex].length : 0.0f;
    m_NextSuite = Suite;
    m_NextDirty = TRUE;
    music_Shared().bStopped = FALSE;
    ClampNext();
    m_RequestedSuite = m_NextSuite;
    m_TrackLoopCounter = 0;
}

void music_mgr::SetNextTrack(s32 Track, f32 FadeIn)
{
    music_Shared().bStopped = FALSE;
    ClampCurrent();
    // The track asked for is the one playing: nothing changes (the loop count goes on).
    if(Track == m_RequestedTrack && Track == m_CurrentTrack && m_QueueItems[m_CurrentQueueItemIndex].voice)
        return;
    m_PendingFadeIn = FadeIn;
    m_NextTrack = Track;
    // m_NextTrack must be stored before ClampNext, and the requested track taken after it, so that
    // m_RequestedTrack holds the index that will really be used and later calls compare against
    // it.
    m_NextDirty = TRUE;
    ClampNext();
    m_RequestedTrack = m_Suites.GetCount() ? m_NextTrack : Track;
    m_BreakTime = m_QueueItems[m_CurrentQueueItemIndex].length;
    m_TrackLoopCounter = 0;
}

s32 music_mgr::SwitchToTrack(const char* pName, s32 SwitchType, f32 FadeInTime)
{
    ClampCurrent();
    for(s32 s = 0; pName && s < m_Suites.GetCount(); s++)
    {
        const music_suite* pSuite = m_Suites[s];
        for(s32 t = 0; t < pSuite->tracks.GetCount(); t++)
        {
            if(q_stricmp(pSuite->tracks[t]->name.Get(), pName) != 0)
                continue;
            // Asking again for the track already playing leaves the queue and loop count alone.
            // Matching indices are not enough: with no voice or after a stop the request must
            // still go through, or the music would stay silent.
            if(t != m_CurrentTrack || s != m_CurrentSuite || !m_QueueItems[m_CurrentQueueItemIndex].voice ||
               music_Shared().bStopped)
            {
                m_PendingSwitchType = SwitchType;
                // The suite goes first because SetNextTrack clamps the track against m_NextSuite;
                // in the other order a high track number could be cut to the size of the wrong
                // suite.
                SetNextSuite(s);
                SetNextTrack(t, FadeInTime);
            }
            return m_RequestedTrack;
        }
    }
    q_DebugMsg(7, "Audio Descriptor '%s' Does not exist in the Currently loaded packages",
               q_printable(pName ? pName : "").Get());
    // An unknown name changes nothing and returns the last requested track, so the return value
    // does not show whether the name was found.
    return m_RequestedTrack;
}

// A name that is not loaded leaves the earlier request standing. Unlike the switch by title, it
// sets no switch type, so the one last set still holds.
s32 music_mgr::SwitchToSuiteByName(const char* pName)
{
    for(s32 i = 0; pName && i < m_Suites.GetCount(); i++)
        if(q_stricmp(m_Suites[i]->name.Get(), pName) == 0)
        {
            SetNextSuite(i);
            break;
        }
    return m_RequestedSuite;
}

s32 music_mgr::SwitchToSuiteByTitle(const char* pTitle, s32 SwitchType)
{
    const s32 i = FindSuiteByTitle(pTitle);
    if(i >= 0)
    {
        m_PendingSwitchType = SwitchType;
        SetNextSuite(i);
    }
    return m_RequestedSuite;
}

// The exact intensity; without it the lowest track when the intensity is at
// most the lowest, the highest when at least the highest, else track 0.
s32 music_mgr::FindTrackForIntensity(s32 Suite, s32 Intensity) const
{
    const music_suite* s = m_Suites[Suite];
    // Both searches use strict comparisons, so the first of equal tracks wins. In a suite of just
    // 20, 50 and 80, asking for 50 gives track 1 and 90 gives track 2, while 60 lies between
    // without a match and gives track 0, not the nearest. The closing silence track takes part
    // with its own intensity.
    s32 Highest = 0, HighestTrack = 0;
    s32 Lowest = 99, LowestTrack = 0;
    for(s32 t = 0; t < s->tracks.GetCount(); t++)
    {
        const s32 i = s->tracks[t]->intensity;
        if(i == Intensity)
            return t;
        if(i > Highest)
        {
            Highest = i;
            HighestTrack = t;
        }
        if(i < Lowest)
        {
            Lowest = i;
            LowestTrack = t;
        }
    }
    if(Intensity <= Lowest)
        return LowestTrack;
    if(Intensity >= Highest)
        return HighestTrack;
    return 0;
}

// A title no suite carries while a package of the level was refused: the
// refused package may be the one that carried it, and the first suite is
// another state's music. Silence then, with a line (once per title asked).
bool music_mgr::TitleOfRefusedPackage(const char* pTitle)
{
    if(m_RefusedPackages == 0 || FindSuiteByTitle(pTitle) >= 0)
        return false;
    // A null title is remembered as an empty text, so it too is reported once. Titles are compared
    // without regard to case.
    const qstring Title(pTitle ? pTitle : "");
    for(s32 i = 0; i < m_SilencedTitles.GetCount(); i++)
        if(q_stricmp(m_SilencedTitles[i].Get(), Title.Get()) == 0)
            return true;
    m_SilencedTitles.Append(Title);
    q_DebugMsg("music_mgr::SetIntensity: no loaded suite is titled \"%s\" and a package of the level was refused: "
               "silence\n",
               q_printable(Title.Get()).Get());
    return true;
}

s32 music_mgr::SetIntensity(const char* pTitle, s32 Intensity, s32 SwitchType)
{
    if(m_Suites.GetCount() == 0)
        return Intensity;
    // Must come before the fallback to suite 0 below, which would otherwise play the first suite
    // for a title whose package was refused.
    if(TitleOfRefusedPackage(pTitle))
    {
        if(q_stricmp(GetCurrentTrackName().Get(), g_MusicSilence) != 0)
        {
            m_PendingSwitchType = SwitchType;
            // Each suite ends with a silence track, so this search by name already succeeds in
            // suite 0.
            SwitchToTrack(g_MusicSilence, SwitchType, 0.0f);
        }
        return Intensity;
    }
    const s32 Found = FindSuiteByTitle(pTitle);
    // An unknown title means the first suite once no package was refused; the count check above
    // makes sure that suite exists.
    const s32 Suite = Found < 0 ? 0 : Found;
    const s32 Track = FindTrackForIntensity(Suite, Intensity);
    const music_track* t = m_Suites[Suite]->tracks[Track];
    // As SwitchToTrack decides: a stop (a silence item taking over stops the
    // music too) leaves the current indices at 0, so the first suite's first
    // track must still be asked for then, or it would never come back.
    if(Track != m_CurrentTrack || Suite != m_CurrentSuite || !m_QueueItems[m_CurrentQueueItemIndex].voice ||
       music_Shared().bStopped)
    {
        m_PendingSwitchType = SwitchType;
        // By name: an earlier suite holding a track of that name wins.
        const qstring Name = t->name;
        SwitchToTrack(Name.Get(), SwitchType, 0.0f);
    }
    // Returns the intensity of the track chosen, which may differ from the one asked: 60 in a
    // suite of 20, 50 and 80 returns 20. Callers get their own value back only on an exact match
    // or on the early returns.
    return t->intensity;
}

// Answers with the name SetIntensity would choose, without requesting it; the result is empty when
// no suite is loaded.
qstring music_mgr::GetTrackForIntensity(const char* pTitle, s32 Intensity)
{
    if(m_Suites.GetCount() == 0)
        return qstring();
    if(TitleOfRefusedPackage(pTitle))
        return qstring(g_MusicSilence);
    const s32 Found = FindSuiteByTitle(pTitle);
    const s32 Suite = Found < 0 ? 0 : Found;
    return m_Suites[Suite]->tracks[FindTrackForIntensity(Suite, Intensity)]->name;
}

qstring music_mgr::GetTrackForIntensityInPackage(const char* pName, s32 Intensity)
{
    // The package only supplies its title and the search then goes by title, so if two packages
    // share one, the earlier suite answers.
    for(s32 i = 0; pName && i < m_Suites.GetCount(); i++)
        if(q_stricmp(m_Suites[i]->name.Get(), pName) == 0)
            return GetTrackForIntensity(m_Suites[i]->title.Get(), Intensity);
    return qstring(g_MusicSilence);
}

s32 music_mgr::GetTrackLoopCount(const char* pName)
{
    // The counter belongs to the current track alone, so any other name, or null, gives 0.
    return (pName && q_stricmp(pName, GetDescriptorName(m_CurrentSuite, m_CurrentTrack)) == 0) ? m_TrackLoopCounter
                                                                                               : 0;
}
