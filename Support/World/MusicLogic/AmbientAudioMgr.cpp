// AmbientAudioMgr: the ambient track's two items (current and next), the
// end-of-pass rule with its cover sound, the loading wait, fades, switches,
// stop and restart around layer loads, level data, editor properties and the
// saved entries that restart the saved track.
#include "Support/World/MusicLogic/AmbientAudioMgr.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/MusicLogic/MusicLogic_local.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// Shared by the class: the loaded package's track names and the flags.
struct ambient_audio_shared
{
    // The manager made last; the destructor clears it only while it still points at the dying one.
    AmbientAudioMgr* pInstance = nullptr;
    qarray<qstring> TrackNames;
    // Belongs to the program, not to one manager: it outlives the manager that set it, and
    // OnAdvanceLogic clears it on a new manager's first step.
    qbool bStopped = FALSE;
    // Set near the end of a pass and cleared by a switch; UpdateItems reads it when it takes a
    // pending request.
    qbool bCoverAllowed = FALSE;
    qbool bShowDebug = FALSE;
};
ambient_audio_shared& ambientaudio_Shared()
{
    // Built on first use, so the static getters work before a manager exists.
    static ambient_audio_shared s_Shared;
    return s_Shared;
}

bool ambientaudio_IsSilence(const qstring& Name) { return q_stricmp(Name.Get(), g_MusicSilence) == 0; }

// The file-name part of a package name from data (or the editor's whole
// path); empty when it is refused.
qstring ambientaudio_PackageFile(const char* pName, bool bFromEditor = false)
{
    qstring File;
    // A refused name becomes the empty string, which is what both callers test for.
    if (!musiclogic_PackageName("AmbientAudioMgr: refused ambient package name", pName, File, bFromEditor))
        File = "";
    return File;
}
} // namespace

AmbientAudioItem::AmbientAudioItem() { Reset(g_MusicSilence); }

// Only forgets the voice handles and releases nothing, so a sounding voice must still be held
// elsewhere. pTrackName is read again for the cover name after m_TrackName is assigned, so it must
// not point into this item's own string. A track "Cave" gets the cover "Cave_Cover".
void AmbientAudioItem::Reset(const char* pTrackName)
{
    voice = coverVoice = 0;
    elapsed = length = 0.0f;
    m_FadeInTime = m_FadeOutTime = 0.0f;
    volume = targetVolume = 1.0f;
    fadeMode = FADE_NONE;
    m_SwitchType = 0;
    m_TrackName = pTrackName;
    // Silence has no cover of its own.
    coverName = ambientaudio_IsSilence(m_TrackName) ? qstring(g_MusicSilence) : qstring(qfs("%s_Cover", pTrackName).Get());
    pending = FALSE;
    state = STATE_IDLE;
    waitTimer = 0.0f;
}

AmbientAudioMgr::AmbientAudioMgr()
    : Started(FALSE), MinSilenceTime(15.0f), MaxSilenceTime(30.0f), VolumeFadeTime(4.0f)
{
    PackageName = "NONE SELECTED";
    ambientaudio_Shared().pInstance = this;
    MarkForSaving();
}

AmbientAudioMgr::~AmbientAudioMgr()
{
    // Sets the shared stop flag as well as releasing the voices, and must come before the package
    // goes.
    StopMusic();
    UnloadPackage(PackageName.Get());
    ambient_audio_shared& S = ambientaudio_Shared();
    // A newer manager may have registered itself since; its pointer has to survive.
    if (S.pInstance == this)
        S.pInstance = nullptr;
}

AmbientAudioMgr* AmbientAudioMgr::GetInstance() { return ambientaudio_Shared().pInstance; }
void AmbientAudioMgr::SetShowDebug(qbool bShow) { ambientaudio_Shared().bShowDebug = bShow ? TRUE : FALSE; }
const qarray<qstring>& AmbientAudioMgr::GetTrackNames() { return ambientaudio_Shared().TrackNames; }
qbool AmbientAudioMgr::IsStopped() { return ambientaudio_Shared().bStopped; }

// Resets the settings and the name list only; the two items and the shared flags keep their
// values.
void AmbientAudioMgr::Init()
{
    PackageName = "NONE SELECTED";
    Started = FALSE;
    MinSilenceTime = 15.0f;
    MaxSilenceTime = 30.0f;
    VolumeFadeTime = 4.0f;
    ambientaudio_Shared().TrackNames.Clear();
}

void AmbientAudioMgr::OnInit()
{
    object::OnInit();
    Init();
}

//------------------------------------------------------------------------------
// Playback

void AmbientAudioMgr::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("AmbientAudioMgr::OnAdvanceLogic");
    // The first step queues m_Next through RestartMusic, which also lifts a stop flag left by an
    // earlier manager.
    if (!Started)
    {
        RestartMusic();
        Started = TRUE;
    }
    // While stopped, the elapsed time, the loading wait and the fades all stand still, so a
    // restart finds the items as they were.
    if (ambientaudio_Shared().bStopped)
        return;
    // Items go first: a voice started in this step has volume 0 in m_Current, and FadeStep then
    // sets its first volume before the step ends.
    UpdateItems(DeltaTime);
    FadeStep(DeltaTime);
}

// Takes a request through m_Next: pending, then WAITING until the old voice is gone, then LOADING,
// then copied into m_Current, after which m_Next is IDLE again but keeps its track name. That kept
// name is what makes the track repeat.
void AmbientAudioMgr::UpdateItems(f32 dt)
{
    ambient_audio_shared& S = ambientaudio_Shared();
    placed_audio& Audio = placedaudio_Get();
    AmbientAudioItem& C = m_Current;
    AmbientAudioItem& N = m_Next;
    if (S.bShowDebug)
        q_printfxy(0, AMBIENT_AUDIO_DEBUG_ROW, "AmbientAudioItem.m_TrackName = '%s' ( %03.2f // %03.2f ) Vol = %02.2f",
                   C.m_TrackName.Get(), static_cast<double>(C.elapsed), static_cast<double>(C.length),
                   static_cast<double>(C.volume));
    C.elapsed += dt;
    // Counts only while loading; the time spent waiting for the old track is not part of the 1.5
    // seconds.
    if (N.state == AmbientAudioItem::STATE_LOADING)
        N.waitTimer += dt;

    // Near the end of a pass the same track is asked for again, with its cover.
    bool bPassEnds = false;
    // A track of 60 s passes once its play time is beyond 58.49 s. The IDLE test lets this happen
    // once per pass, because the request below moves m_Next on to WAITING. A switch taken in this
    // window is handled as a pass end too: no fade, and the cover is allowed.
    if (C.length - Audio.GetCurrentPlayTime(C.voice) - AMBIENT_AUDIO_COVER_LEAD < 0.01f &&
        N.state == AmbientAudioItem::STATE_IDLE)
    {
        N.pending = TRUE;
        S.bCoverAllowed = TRUE;
        bPassEnds = true;
    }
    if (N.pending)
    {
        // At a pass end the track plays out at its volume; any other request fades it down first,
        // over the time SwitchToTrack left in m_Current.
        if (!bPassEnds)
        {
            C.fadeMode = AmbientAudioItem::FADE_DOWN;
            C.targetVolume = 0.0f;
        }
        if (ambientaudio_IsSilence(C.coverName))
            C.coverVoice = 0;
        else if (S.bCoverAllowed)
            C.coverVoice = Audio.Play(C.coverName.Get(), 1);
        // The request is taken, so a further SwitchToTrack may reset m_Next again.
        N.pending = FALSE;
        N.state = AmbientAudioItem::STATE_WAITING;
    }

    // As long as the old voice lives, nothing below runs and m_Next has to wait.
    if (C.voice && (Audio.IsPlaying(C.voice) || Audio.IsStarting(C.voice) || Audio.IsReleasing(C.voice)))
    {
        // FADE_UP is left out on purpose: a new track begins at volume 0 and would otherwise be
        // released on its first steps.
        const bool bSilent = C.volume <= 0.0f && (C.fadeMode == AmbientAudioItem::FADE_DOWN ||
                                                  C.fadeMode == AmbientAudioItem::FADE_NONE);
        if (bSilent || C.elapsed >= C.length)
            Audio.Release(C.voice, AMBIENT_AUDIO_RELEASE);
        return;
    }

    if (N.state == AmbientAudioItem::STATE_WAITING)
    {
        // Drops the handle of the previous pass, or the loading test at the bottom would start
        // that old voice again.
        N.voice = 0;
        // Silence stays WAITING and never plays. Since m_Next is then not IDLE, the pass-end test
        // stays quiet as well, until a switch resets the item.
        if (ambientaudio_IsSilence(N.m_TrackName))
            return;
        // Lets the fade reach its end before the next track is asked for; a silent current item
        // has nothing to fade.
        if (C.fadeMode != AmbientAudioItem::FADE_NONE && !ambientaudio_IsSilence(C.m_TrackName))
            return;
        // Reached by a voice that is valid but neither playing, starting nor releasing, such as
        // one still loading when another switch came in. It is released first, and the new track
        // waits for a later step.
        if (C.voice && Audio.IsValidVoiceId(C.voice))
        {
            Audio.Release(C.voice, AMBIENT_AUDIO_RELEASE);
            return;
        }
        const voice_id Voice = Audio.Play(N.m_TrackName.Get(), 0);
        if (!Voice)
            return; // tried again next step
        // m_Current holds the loading voice too, so StopMusic can release it before it has
        // started.
        N.voice = C.voice = Voice;
        N.waitTimer = 0.0f;
        N.state = AmbientAudioItem::STATE_LOADING;
    }

    // The voice starts on the first step with more than 1.5 s of waiting. The cover began about
    // 1.5 s before the old end, so it has to last some 3 s to reach this point.
    if (N.waitTimer > AMBIENT_AUDIO_LOAD_WAIT && N.voice)
    {
        Audio.Start(N.voice);
        N.length = Audio.GetLength(N.voice);
        // The copy brings the name, cover, voice and length, and sets the elapsed time back to 0,
        // because m_Next never counts its own. The lines after it must follow the copy, which
        // would overwrite them.
        C = N;
        C.fadeMode = AmbientAudioItem::FADE_UP;
        C.targetVolume = 1.0f;
        // Replaces the fade-in time that came with the request, so each start rises over 1.5 s.
        C.m_FadeInTime = AMBIENT_AUDIO_LOAD_WAIT;
        C.volume = 0.0f;
        C.state = AmbientAudioItem::STATE_CURRENT;
        N.pending = FALSE;
        // IDLE arms the pass-end test for the pass that begins now.
        N.state = AmbientAudioItem::STATE_IDLE;
        placedaudio_Report("ambient track %s (%.1f s)", q_printable(C.m_TrackName.Get()).Get(),
                           static_cast<double>(C.length));
    }
}

// Moves the volume in a straight line. A fade time is the time for the whole range from 0 to 1:
// with 4 s, a fall from 1.0 to 0.5 takes 2 s. Reaching the target sets FADE_NONE, which
// UpdateItems waits for before it loads the next track.
void AmbientAudioMgr::FadeStep(f32 dt)
{
    AmbientAudioItem& C = m_Current;
    if (C.fadeMode == AmbientAudioItem::FADE_DOWN)
    {
        if (C.volume > 0.0001f)
        {
            // A fade time of 0 ends the fade in this step.
            C.volume = C.m_FadeOutTime > 0.0f ? C.volume - dt / C.m_FadeOutTime : C.targetVolume;
            if (C.volume <= C.targetVolume)
            {
                C.volume = C.targetVolume;
                C.fadeMode = AmbientAudioItem::FADE_NONE;
            }
        }
        else
        {
            // The steps leave a rounding residue just above silence: the
            // fade ends at its target, so the track counts as silent and goes.
            C.volume = C.targetVolume;
            C.fadeMode = AmbientAudioItem::FADE_NONE;
            C.m_FadeInTime = C.m_FadeOutTime = AMBIENT_AUDIO_LOAD_WAIT;
        }
    }
    else if (C.fadeMode == AmbientAudioItem::FADE_UP)
    {
        if (C.volume < 0.9999f)
        {
            C.volume = C.m_FadeInTime > 0.0f ? C.volume + dt / C.m_FadeInTime : C.targetVolume;
            if (C.volume >= C.targetVolume)
            {
                C.volume = C.targetVolume;
                C.m_FadeInTime = C.m_FadeOutTime = AMBIENT_AUDIO_LOAD_WAIT;
                C.fadeMode = AmbientAudioItem::FADE_NONE;
            }
        }
        else
        {
            C.m_FadeInTime = C.m_FadeOutTime = AMBIENT_AUDIO_LOAD_WAIT;
            C.fadeMode = AmbientAudioItem::FADE_NONE;
        }
    }
    // Sent on every step, fading or not, so a voice that has just been put into m_Current gets the
    // item's volume.
    placedaudio_Get().SetVolume(C.voice, C.volume);
}

s32 AmbientAudioMgr::SwitchToTrack(const char* pTrackName, qbool, s32, f32 FadeInTime, f32 FadeOutTime)
{
    qcontext Scope("AmbientAudioMgr::SwitchToTrack");
    // The fade-out belongs to the track now playing, so it goes to m_Current even when the request
    // itself is not taken over below.
    m_Current.m_FadeOutTime = FadeOutTime;
    // A request that UpdateItems has not taken yet keeps its track: of two switches in one step
    // the first name wins. RestartMusic sets the same flag.
    if (!m_Next.pending)
    {
        m_Next.Reset(pTrackName ? pTrackName : g_MusicSilence);
        m_Next.m_FadeInTime = FadeInTime;
        m_Next.m_FadeOutTime = FadeOutTime;
    }
    m_Next.pending = TRUE;
    // A switch fades the old track out without a cover sound.
    ambientaudio_Shared().bCoverAllowed = FALSE;
    return 0;
}

void AmbientAudioMgr::SetVolumeFade(f32 FadeInTime, f32 FadeOutTime, f32 TargetVolume)
{
    AmbientAudioItem& C = m_Current;
    C.targetVolume = TargetVolume;
    // An equal target takes the upward branch, and FadeStep ends that fade in its next step.
    if (TargetVolume < C.volume)
    {
        C.fadeMode = AmbientAudioItem::FADE_DOWN;
        // VolumeFadeTime changes as well, and it is the value OnExport writes. A fade down to 0
        // also makes UpdateItems release the voice.
        C.m_FadeOutTime = VolumeFadeTime = FadeOutTime;
    }
    else
    {
        C.fadeMode = AmbientAudioItem::FADE_UP;
        C.m_FadeInTime = VolumeFadeTime = FadeInTime;
    }
}

void AmbientAudioMgr::StopMusic()
{
    ambientaudio_Shared().bStopped = TRUE;
    placed_audio& Audio = placedaudio_Get();
    if (m_Current.voice)
        Audio.Release(m_Current.voice, AMBIENT_AUDIO_RELEASE);
    if (m_Current.coverVoice)
        Audio.Release(m_Current.coverVoice, AMBIENT_AUDIO_RELEASE);
}

void AmbientAudioMgr::RestartMusic()
{
    ambientaudio_Shared().bStopped = FALSE;
    // Only queues m_Next under the name it still holds; the voice is made by UpdateItems in later
    // steps.
    m_Next.pending = TRUE;
}

void AmbientAudioMgr::LoadPackage(const char* pName)
{
    qcontext Scope("AmbientAudioMgr::LoadPackage");
    placed_audio& Audio = placedaudio_Get();
    const qstring Path = Audio.MakePath(pName);
    Audio.LoadPackage(Path.Get());
    qarray<qstring>& Names = ambientaudio_Shared().TrackNames;
    // Silence is no sound in the package, so it is added by hand, and only when the identifiers
    // could be read.
    if (Audio.GetPackageIdentifiers(Path.Get(), Names))
        Names.Append(qstring(g_MusicSilence));
}

void AmbientAudioMgr::UnloadPackage(const char* pName)
{
    placed_audio& Audio = placedaudio_Get();
    Audio.UnloadPackage(Audio.MakePath(pName).Get());
    // The list is emptied whatever package is named here.
    ambientaudio_Shared().TrackNames.Clear();
}

//------------------------------------------------------------------------------
// Level data and editor properties

void AmbientAudioMgr::OnExport(bin_out& Out)
{
    MarkForSaving();
    Out.AddF32("MinSilenceTime", MinSilenceTime);
    Out.AddF32("MaxSilenceTime", MaxSilenceTime);
    Out.AddF32("VolumeFadeTime", VolumeFadeTime);
    // After an edit PackageName may hold the editor's whole path; only the part after the last
    // separator is written, so "D:\Sounds\Cave.pkg" becomes "Cave.pkg".
    const char* pFile = PackageName.Get();
    for (const char* p = PackageName.Get(); *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            pFile = p + 1;
    Out.AddString("AudioPackageName", pFile);
    object::OnExport(Out);
}

// The record's keys, read by name, then the object's: "MinSilenceTime",
// "MaxSilenceTime", "VolumeFadeTime" (f; a missing one leaves its field) and
// "AudioPackageName" (s): the package, loaded at once from the "Audio"
// folder. Only its file-name part is taken; a name that is empty or a "." or
// ".." component is refused (logged) and nothing is loaded.
void AmbientAudioMgr::OnImport(bin_in& In)
{
    qcontext Scope("AmbientAudioMgr::OnImport");
    In.GetF32("MinSilenceTime", MinSilenceTime);
    In.GetF32("MaxSilenceTime", MaxSilenceTime);
    In.GetF32("VolumeFadeTime", VolumeFadeTime);
    char Text[BININ_STRING_SIZE];
    // A missing key is treated like an empty name, which is refused below.
    if (!In.GetString("AudioPackageName", Text, sizeof(Text)))
        Text[0] = 0;
    // A refused name leaves PackageName empty instead of keeping the old one.
    PackageName = ambientaudio_PackageFile(Text);
    if (!PackageName.IsEmpty())
        LoadPackage(PackageName.Get());
    object::OnImport(In);
    MarkForSaving(); // the manager always takes part in save states
}

void AmbientAudioMgr::EnumerateProperties(prop_enum& List)
{
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    MarkForSaving();
    const f32 FMin = PROP_FLOAT_MIN_NORMAL, FMax = PROP_FLOAT_MAX;
    List.AddFileName("PackageName", 0);
    List.AddFloat("MinSilenceTime", 0, FMin, FMax);
    List.AddFloat("MaxSilenceTime", 0, FMin, FMax);
    List.AddFloat("VolumeFadeTime", 0, FMin, FMax);
    // The next item's state, kept in save states; "LevelReset", set last, restarts it.
    static const qarray<qstring> s_NoChoices;
    const u32 Kept = 0x38; // kept in save states, hidden
    List.AddEnumByName("m_TrackName", s_NoChoices, Kept);
    List.AddFloat("m_FadeInTime", Kept, FMin, FMax);
    List.AddFloat("m_FadeOutTime", Kept, FMin, FMax);
    List.AddInt("m_SwitchType", Kept, 0, -1);
    List.AddBool("LevelReset", Kept);
    object::EnumerateProperties(List);
}

qbool AmbientAudioMgr::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    auto Is = [pName](const char* p) { return std::strcmp(pName, p) == 0; };
    if (Is("MinSilenceTime"))
        MinSilenceTime = Query.Data.Float;
    else if (Is("MaxSilenceTime"))
        MaxSilenceTime = Query.Data.Float;
    else if (Is("VolumeFadeTime"))
        VolumeFadeTime = Query.Data.Float;
    else if (Is("PackageName"))
    {
        // The text member is read only for a file-name query.
        if (Query.Kind != PROP_TYPE_FILENAME)
            return FALSE;
        const qstring File = ambientaudio_PackageFile(Query.Data.Text, true);
        // A refused name changes nothing: the old name and package stay.
        if (File.IsEmpty())
            return FALSE;
        // The whole path is kept for GetProperty to show; loading uses the file-name part only.
        PackageName = Query.Data.Text;
        LoadPackage(File.Get());
    }
    else if (Is("m_TrackName"))
        m_Next.m_TrackName = Query.Data.Text;
    else if (Is("m_FadeInTime"))
        m_Next.m_FadeInTime = Query.Data.Float;
    else if (Is("m_FadeOutTime"))
        m_Next.m_FadeOutTime = Query.Data.Float;
    else if (Is("m_SwitchType"))
        m_Next.m_SwitchType = Query.Data.Int;
    else if (Is("LevelReset"))
    {
        // A restored state: the saved track again, whatever the old one was doing.
        StopMusic();
        // StopMusic has just set the flag; without this line OnAdvanceLogic would return early and
        // the saved track would not start.
        ambientaudio_Shared().bStopped = FALSE;
        // A copy is needed, because SwitchToTrack resets m_Next and overwrites the very string it
        // would be reading.
        const qstring Track = m_Next.m_TrackName;
        // A fade-out time of 0 lets the old track's fade end in a single step.
        SwitchToTrack(Track.Get(), FALSE, 0, 0.25f, 0.0f);
        m_Current.fadeMode = AmbientAudioItem::FADE_NONE;
    }
    else
        return object::SetProperty(pName, Query);
    return TRUE;
}

qbool AmbientAudioMgr::GetProperty(prop_query* pOut, const char* pName)
{
    // Names not known here go on to the object at the end, as in SetProperty. "LevelReset" always
    // reads FALSE, while setting it restarts the track whatever value is given.
    if (!pOut || !pName)
        return FALSE;
    auto Is = [pName](const char* p) { return std::strcmp(pName, p) == 0; };
    if (Is("MinSilenceTime"))
        pOut->SetFloat(MinSilenceTime);
    else if (Is("MaxSilenceTime"))
        pOut->SetFloat(MaxSilenceTime);
    else if (Is("VolumeFadeTime"))
        pOut->SetFloat(VolumeFadeTime);
    else if (Is("PackageName"))
        pOut->SetText(PROP_TYPE_FILENAME, PackageName.Get());
    else if (Is("m_TrackName"))
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_Next.m_TrackName.Get());
    else if (Is("m_FadeInTime"))
        pOut->SetFloat(m_Next.m_FadeInTime);
    else if (Is("m_FadeOutTime"))
        pOut->SetFloat(m_Next.m_FadeOutTime);
    else if (Is("m_SwitchType"))
        pOut->SetInt(m_Next.m_SwitchType);
    else if (Is("LevelReset"))
        pOut->SetBool(FALSE);
    else
        return object::GetProperty(pOut, pName);
    return TRUE;
}
