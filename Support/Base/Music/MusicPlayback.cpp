// music_mgr's playback: the per-step update of the two-item queue (start,
// prepare the next item chained behind the playing one, hand over by the
// switch type), the volume fade, stop and resume, the name of what plays and
// the debug overlay.
#include "Support/Base/Music/MusicMgr_local.h"

#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <cmath>

namespace
{
constexpr f32 MUSIC_SWITCH_RELEASE = 0.05f; // release time handed over on a switch
constexpr f32 MUSIC_STOP_RELEASE = 0.1f;    // and on a stop
constexpr f32 MUSIC_RESUME_FADE_IN = 2.5f;
constexpr f32 MUSIC_FADE_SWITCH_LEVEL = 0.05f; // a fading switch hands over below this volume
constexpr f32 MUSIC_FADE_FLOOR = 0.0001f;
constexpr f32 MUSIC_FADE_CEILING = 0.9999f;
constexpr f32 MUSIC_NO_FADE_IN = 0.01f; // a fade-in this short or shorter is none

f32 music_Clamp01(f32 v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
} // namespace

void music_mgr::ApplyVolume()
{
    const voice_id v = m_QueueItems[m_CurrentQueueItemIndex].voice;
    if(v)
        Audio().SetVolume(v, m_Volume);
}

f32 music_mgr::SetVolumeFade(f32 Target, f32 FadeTime, s32 Mode)
{
    m_TargetVolume = music_Clamp01(Target);
    m_FadeTime = FadeTime;
    m_FadeMode = Mode;
    return m_TargetVolume;
}

f32 music_mgr::SetVolume(f32 Volume)
{
    m_Volume = music_Clamp01(Volume);
    ApplyVolume();
    return m_Volume;
}

// The volume moves at one rate whatever the distance to the target: the fade
// time is the time of a fade across the whole range. A fade time of 0 (or
// less) ends the fade in this step instead of dividing by it.
void music_mgr::StepFade(f32 Seconds)
{
    const bool bAtOnce = !(m_FadeTime > 0.0f);
    const f32 Delta = bAtOnce ? 0.0f : Seconds / m_FadeTime;
    if(m_FadeMode == MUSIC_FADE_DOWN && m_Volume > MUSIC_FADE_FLOOR)
    {
        m_Volume -= Delta;
        if(bAtOnce || m_Volume < m_TargetVolume)
        {
            m_Volume = m_TargetVolume;
            m_FadeMode = MUSIC_FADE_NONE;
        }
    }
    else if(m_FadeMode == MUSIC_FADE_UP && m_Volume < MUSIC_FADE_CEILING)
    {
        m_Volume += Delta;
        if(bAtOnce || m_Volume > m_TargetVolume)
        {
            m_Volume = m_TargetVolume;
            m_FadeMode = MUSIC_FADE_NONE;
        }
    }
    ApplyVolume();
}

// Prepares the other item for the next suite and track: its voice made
// without starting and chained behind the playing voice, so it starts by
// itself where the playing one ends. The next indices stay as they are: after
// a normal hand-over the same track is prepared again and repeats.
void music_mgr::PrepareNext()
{
    if(!m_NextDirty)
        return;
    const s32 n = GetNextQueueIndex();
    ClampNext();
    music_queue_item& Item = m_QueueItems[n];
    const music_queue_item& Current = m_QueueItems[m_CurrentQueueItemIndex];
    if(Item.voice)
        Audio().Release(Item.voice, MUSIC_SWITCH_RELEASE);
    const char* pName = GetDescriptorName(m_NextSuite, m_NextTrack);
    if(q_stricmp(pName, g_MusicSilence) == 0)
    {
        // The silence track has no voice: beginning it stops the music. The
        // voice field keeps the id just released (it no longer resolves).
        Item.length = 0.0f;
        Item.suite = m_NextSuite;
        Item.track = m_NextTrack;
        Item.started = FALSE;
        Item.fadeInTime = m_PendingFadeIn;
    }
    else
    {
        Item.voice = Audio().Play(pName, 0);
        if(!Item.voice)
            q_DebugMsg(7, "Failed to Load Audio Descriptor %s", q_printable(pName).Get());
        Item.queuedAfter = Audio().QueueAfter(Current.voice, Item.voice) ? Current.voice : 0;
        if(m_PendingFadeIn > 0.0f)
            Audio().SetVolume(Item.voice, 0.0f);
        Item.length = Audio().GetLength(Item.voice);
        Item.suite = m_NextSuite;
        Item.track = m_NextTrack;
        Item.m_SwitchType = SWITCH_NORMAL;
        Item.started = FALSE;
        Item.fadeInTime = m_PendingFadeIn;
    }
    if(m_PendingSwitchType == SWITCH_AT_BREAK)
        Audio().SetReleaseTime(Item.queuedAfter, m_BreakTime);
    m_QueueItems[m_CurrentQueueItemIndex].m_SwitchType = m_PendingSwitchType;
    m_PendingSwitchType = SWITCH_NORMAL;
    m_NextDirty = FALSE;
}

// The current item (the queue index has just moved to it) begins.
void music_mgr::BeginItem()
{
    music_queue_item& Item = m_QueueItems[m_CurrentQueueItemIndex];
    m_CurrentSuite = Item.suite;
    m_CurrentTrack = Item.track;
    if(Item.fadeInTime > MUSIC_NO_FADE_IN)
    {
        m_Volume = 0.0f;
        m_FadeMode = MUSIC_FADE_UP;
        SetVolumeFade(1.0f, Item.fadeInTime, MUSIC_FADE_UP);
        m_PendingFadeIn = 0.0f;
    }
    else
    {
        m_Volume = 1.0f;
        m_FadeMode = MUSIC_FADE_NONE;
    }
    if(q_stricmp(GetDescriptorName(m_CurrentSuite, m_CurrentTrack), g_MusicSilence) != 0 && Item.voice)
    {
        Audio().Start(Item.voice);
        Item.started = TRUE;
        Item.m_SwitchType = SWITCH_NORMAL;
        Item.loopCounted = FALSE;
        m_NextDirty = TRUE;
    }
    else
        Stop(); // silence (or a track that could not be played) ends the music
}

void music_mgr::CheckSwitch()
{
    ApplyVolume();
    music_queue_item* pItem = &m_QueueItems[m_CurrentQueueItemIndex];
    if(pItem->m_SwitchType == SWITCH_AT_BREAK && Audio().GetCurrentPlayTime(pItem->voice) > m_BreakTime)
    {
        Audio().Release(pItem->voice, MUSIC_SWITCH_RELEASE);
        m_CurrentQueueItemIndex = GetNextQueueIndex();
        BeginItem();
    }
    pItem = &m_QueueItems[m_CurrentQueueItemIndex];
    if(pItem->m_SwitchType == SWITCH_IMMEDIATE)
    {
        Audio().Release(pItem->voice, MUSIC_SWITCH_RELEASE);
        pItem->m_SwitchType = SWITCH_NORMAL;
        PrepareNext();
        m_CurrentQueueItemIndex = GetNextQueueIndex();
        BeginItem();
    }
    pItem = &m_QueueItems[m_CurrentQueueItemIndex];
    if(pItem->m_SwitchType == SWITCH_WITH_VOLUME_FADE)
    {
        if(m_Volume >= MUSIC_FADE_SWITCH_LEVEL)
            SetVolumeFade(0.0f, m_FadeTime, MUSIC_FADE_DOWN);
        else
        {
            Audio().Release(pItem->voice, MUSIC_SWITCH_RELEASE);
            m_CurrentQueueItemIndex = GetNextQueueIndex();
            BeginItem();
            SetVolumeFade(1.0f, m_QueueItems[m_CurrentQueueItemIndex].fadeInTime, MUSIC_FADE_UP);
        }
    }
}

void music_mgr::OnUpdate(f32 Seconds)
{
    qcontext Scope("music_mgr::OnUpdate");
    DrawDebug();
    music_shared& Shared = music_Shared();
    if(Shared.bAppInactive || m_Suites.GetCount() == 0 || Shared.bStopped)
        return;
    music_queue_item& Item = m_QueueItems[m_CurrentQueueItemIndex];
    const voice_id V = Item.voice;
    if((!Audio().IsPlaying(V) && !Audio().IsStarting(V)) || Audio().IsReleasing(V))
    {
        // The queue is idle: start the voice that waits, or move on.
        if((!Item.started && Item.voice) || Audio().IsValidVoiceId(V))
        {
            Audio().Start(V);
            Item.loopCounted = FALSE;
            m_TrackLoopCounter = 0;
            Item.started = TRUE;
            return;
        }
        if(!Item.voice)
            PrepareNext();
        m_NextDirty = TRUE;
        m_CurrentQueueItemIndex = GetNextQueueIndex();
        BeginItem();
        return;
    }
    if(!Item.loopCounted)
    {
        Item.loopCounted = TRUE;
        m_TrackLoopCounter++;
    }
    CheckSwitch();
    music_queue_item& Now = m_QueueItems[m_CurrentQueueItemIndex];
    if(Now.length == 0.0f)
        Now.length = Audio().GetLength(Now.voice);
    PrepareNext();
    StepFade(Seconds);
}

void music_mgr::Stop()
{
    music_shared& Shared = music_Shared();
    // The waiting item first: released after the playing one it would start
    // in its place for the moment between the two.
    music_queue_item& Current = m_QueueItems[m_CurrentQueueItemIndex];
    music_queue_item& Next = m_QueueItems[GetNextQueueIndex()];
    if(Current.voice || Next.voice)
    {
        Audio().Release(Next.voice, MUSIC_STOP_RELEASE);
        Audio().Release(Current.voice, MUSIC_STOP_RELEASE);
    }
    if(!Shared.bStopped)
    {
        Shared.ResumeSuite = m_RequestedSuite;
        Shared.ResumeTrack = m_RequestedTrack;
    }
    Shared.bStopped = TRUE;
    m_QueueItems[0].voice = 0;
    m_QueueItems[1].voice = 0;
    m_CurrentSuite = m_CurrentTrack = 0;
    m_NextSuite = m_NextTrack = 0;
    m_RequestedTrack = m_RequestedSuite = 0;
    m_CurrentQueueItemIndex = 0;
}

void music_mgr::Resume()
{
    music_shared& Shared = music_Shared();
    Shared.bStopped = FALSE;
    SetNextSuite(Shared.ResumeSuite);
    SetNextTrack(Shared.ResumeTrack, MUSIC_RESUME_FADE_IN);
    m_NextDirty = TRUE;
}

qstring music_mgr::GetCurrentTrackName()
{
    const voice_id Cur = m_QueueItems[m_CurrentQueueItemIndex].voice;
    const music_queue_item& NextItem = m_QueueItems[GetNextQueueIndex()];
    const voice_id Next = NextItem.voice;
    auto Sounds = [&](voice_id v) {
        return v && (Audio().IsPlaying(v) || Audio().IsStarting(v) || Audio().IsReleasing(v));
    };
    // The voice chained behind the current one sounds in the mixer from the
    // frame after the current one's last, before the voice manager's next
    // pass marks it started: once the current voice is gone, it is heard.
    const bool bTakenOver = Cur && Next && NextItem.queuedAfter == Cur && !Audio().IsValidVoiceId(Cur) &&
                            Audio().IsValidVoiceId(Next);
    if((Sounds(Cur) || Sounds(Next) || bTakenOver) && !music_Shared().bStopped)
    {
        const char* pName = GetDescriptorName(m_CurrentSuite, m_CurrentTrack);
        if(pName[0])
            return qstring(pName);
    }
    return qstring(g_MusicSilence);
}

void music_mgr::DrawDebug()
{
    if(music_Shared().bShowDebug)
    {
        const music_queue_item& Cur = m_QueueItems[m_CurrentQueueItemIndex];
        const s32 Row = MUSIC_MGR_DEBUG_ROW;
        q_printfxy(0, Row, "CurrentQueueItemIndex %02d   NextQueueItemIndex %02d   Volume = %3.3f\n",
                   m_CurrentQueueItemIndex, GetNextQueueIndex(), (f64)m_Volume);
        q_printfxy(0, Row + 1, "Current Suite [%02d] Time %02.3f/%02.3f= '%s'", m_CurrentSuite,
                   (f64)(Cur.voice ? Audio().GetCurrentPlayTime(Cur.voice) : 0.0f), (f64)Cur.length,
                   q_printable(GetDescriptorName(m_CurrentSuite, m_CurrentTrack)).Get());
        q_printfxy(0, Row + 2, "Next Suite [%02d] = '%s'", m_NextSuite,
                   q_printable(GetDescriptorName(m_NextSuite, m_NextTrack)).Get());
        q_printfxy(0, Row + 3, "m_QueueItems[m_CurrentQueueItemIndex].m_SwitchType = %d", Cur.m_SwitchType);
        q_printfxy(0, Row + 4, "m_QueueItems[GetNextQueueIndex].m_SwitchType = %d",
                   m_QueueItems[GetNextQueueIndex()].m_SwitchType);
        q_printfxy(0, Row + 5, "m_TrackLoopCounter = %d", m_TrackLoopCounter);
    }
    Audio().ShowVoiceDebug();
}
