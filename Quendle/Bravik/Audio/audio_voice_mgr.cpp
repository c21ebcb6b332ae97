// Voice manager: two fixed pools of 64 voices and 64 elements, the used list
// sorted by priority then volume, and the per-frame voice state machine.
#include "Quendle/Bravik/Audio/audio_voice_mgr.h"

#include "q_context.h"
#include "q_file.h"
#include "q_random.h"
#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

// Moves voices through a state machine and pushes their combined volume, pitch, pan and effect
// send to hardware channels. A voice comes from AllocVoice, InitVoice closes its element ring, and
// elements are then taken, linked and initialised before Start. Most setters store a value and a
// dirty bit; Update, under the voice mutex, turns those bits into channel calls, starts elements
// that are due and frees voices whose ring is empty. A queued voice is armed behind its
// predecessor or started by UpdateQueuedStarts once that one is freed. Init must come first, since
// the list walks rely on circular heads.
audio_voice_mgr g_AudioVoiceMgr;

namespace
{
// Holds the voice mutex for a scope.
struct voice_lock_scope
{
    // Locks the global manager rather than the object whose method is running, so every scope in
    // this file contends for the same mutex.
    voice_lock_scope() { g_AudioVoiceMgr.Lock(); }
    ~voice_lock_scope() { g_AudioVoiceMgr.Unlock(); }
};

// The used voices as they stand, each with its generation. Voices move in the
// list while they are updated (re-sorting, freeing), so the per-frame walks go
// over a snapshot and skip slots that were freed or reused on the way.
struct voice_snapshot
{
    audio_voice* List[AUDIO_MAX_VOICES];
    u32 Generation[AUDIO_MAX_VOICES];
    s32 n = 0;

    explicit voice_snapshot(audio_voice* pHead)
    {
        // Needs a circular list, so Init must have run. The bound on n keeps the walk inside the
        // two arrays.
        for(audio_voice* v = pHead->pNext; v != pHead && n < AUDIO_MAX_VOICES; v = v->pNext)
        {
            List[n] = v;
            Generation[n++] = v->Generation;
        }
    }
    // Whether slot i still holds the voice that was taken.
    bool Same(s32 i) const { return List[i]->Generation == Generation[i]; }
    // The voice taken at i when it is still there and playing a package, else NULL.
    audio_voice* Live(s32 i) const { return Same(i) && List[i]->pPackage ? List[i] : nullptr; }
};

// Links pNode into a ring list just before pWhere (before the head: at the end).
template <typename T> void voicelist_LinkBefore(T* pWhere, T* pNode)
{
    // The node's old links are overwritten, so it must already be out of any other list. The order
    // matters: pWhere->pPrev is read twice before the last line replaces it.
    pNode->pNext = pWhere;
    pNode->pPrev = pWhere->pPrev;
    pWhere->pPrev->pNext = pNode;
    pWhere->pPrev = pNode;
}

void element_Unlink(audio_element* pElement)
{
    // A node with null links is accepted and left alone, so unlinking twice does no harm. Clearing
    // the links afterwards is what makes that work.
    if(pElement->pPrev)
        pElement->pPrev->pNext = pElement->pNext;
    if(pElement->pNext)
        pElement->pNext->pPrev = pElement->pPrev;
    pElement->pPrev = pElement->pNext = nullptr;
}

// Gives a factor around 1. One random number supplies both parts: its low bit the sign, its
// remainder by 100 the size. With Variance 0.2, r = 50 is even and gives 1 + 50 * 0.2 * 0.01 =
// 1.1, while r = 25 is odd and gives 0.95.
f32 voice_RandomFactor(f32 Variance)
{
    // Zero variance returns before q_rand, so such elements do not advance the random sequence.
    if(Variance == 0.0f)
        return 1.0f;
    const s32 r = q_rand();
    const f32 s = (r & 1) ? -1.0f : 1.0f;
    return 1.0f + (f32)(r % 100) * Variance * s * 0.01f;
}

bool voice_IsPlayingChannel(const audio_element* e)
{
    return e->State == ELEMENT_PLAYING && e->pChannel;
}
} // namespace

// Methods that hold the mutex call others that take it again, as Release does with FreeVoice, so
// the mutex has to be re-entrant. Where the hardware lock is needed too, it is taken after this
// one; keep that order.
void audio_voice_mgr::Lock()
{
    m_Mutex.Enter();
    m_LockDepth++;
}

void audio_voice_mgr::Unlock()
{
    // The count drops before Exit, while the mutex is still held, so m_LockDepth is only written
    // by the owner.
    m_LockDepth--;
    m_Mutex.Exit();
}

// Builds both pools from scratch by overwriting the slots. Channels still attached to elements are
// not released here, so voices that are playing have to be released beforehand.
void audio_voice_mgr::Init()
{
    voice_lock_scope Lock;
    m_UsedHead = audio_voice{};
    m_FreeHead = audio_voice{};
    m_UsedHead.pPrev = m_UsedHead.pNext = &m_UsedHead;
    m_UsedHead.Params.Priority = -1;
    m_FreeHead.pPrev = m_FreeHead.pNext = &m_FreeHead;
    for(audio_voice& v : m_Voices)
    {
        // The generation is carried over the wipe so that the count goes on instead of repeating
        // values already handed out.
        const u32 Generation = v.Generation;
        v = audio_voice{};
        v.Generation = Generation;
        voicelist_LinkBefore(&m_FreeHead, &v);
    }
    m_FreeElements = audio_element{};
    m_FreeElements.pPrev = m_FreeElements.pNext = &m_FreeElements;
    for(audio_element& e : m_Elements)
    {
        e = audio_element{};
        e.Kind = ELEMENT_KIND_FREE;
        voicelist_LinkBefore(&m_FreeElements, &e);
    }
    m_bResort = 0;
}

void audio_voice_mgr::Unlink(audio_voice* pVoice)
{
    if(pVoice->pPrev)
        pVoice->pPrev->pNext = pVoice->pNext;
    if(pVoice->pNext)
        pVoice->pNext->pPrev = pVoice->pPrev;
    pVoice->pPrev = pVoice->pNext = nullptr;
}

// Keeps the list in falling priority and, within one priority, falling volume, so the tail is the
// first candidate for stealing. A voice goes in front of its equals: with (5, 0.8), (5, 0.4), (2,
// 1.0) in the list, a new (5, 0.4) lands second.
void audio_voice_mgr::InsertSorted(audio_voice* pVoice)
{
    audio_voice* p = m_UsedHead.pNext;
    for(; p != &m_UsedHead; p = p->pNext)
    {
        if(p->Params.Priority < pVoice->Params.Priority)
            break;
        if(p->Params.Priority == pVoice->Params.Priority && !(p->Volume > pVoice->Volume))
            break;
    }
    voicelist_LinkBefore(p, pVoice);
}

// Takes no lock, and a voice between AllocVoice and InitVoice still counts as not in use because
// its package is null.
bool audio_voice_mgr::IsVoiceInUse(const audio_voice* pVoice) const
{
    return pVoice->pPackage != nullptr;
}

s32 audio_voice_mgr::GetUsedCount()
{
    voice_lock_scope Lock;
    s32 n = 0;
    for(audio_voice* v = m_UsedHead.pNext; v != &m_UsedHead; v = v->pNext)
        n++;
    return n;
}

// Takes a free slot or, when there is none, steals the tail of the used list. The result is linked
// as used but is not ready until InitVoice has run.
audio_voice* audio_voice_mgr::AllocVoice(s32 Priority, f32 Volume)
{
    voice_lock_scope Lock;
    audio_voice* v;
    if(m_FreeHead.pNext != &m_FreeHead)
    {
        v = m_FreeHead.pNext;
        Unlink(v);
    }
    else
    {
        v = m_UsedHead.pPrev;
        // Only a strictly lower priority gives way: a tail of priority 3 yields to a request of 4,
        // while a request of 3 gets NULL.
        if(v == &m_UsedHead || v->Params.Priority >= Priority)
            return nullptr;
        // Passing 0 leaves the slot out of the free list, since it is linked into the used list
        // again just below.
        FreeVoice(v, 0);
    }
    v->Volume = Volume;
    InsertSorted(v);
    return v;
}

// Each value is a plain product of the package's, the caller's and the voice's own factor,
// recomputed from the sources every time, so repeated calls do not accumulate.
void audio_voice_mgr::ComputeVoiceValues(audio_voice* v)
{
    audio_package* p = v->pPackage;
    if(!p)
        return;
    const bool bDuck = g_AudioMgr.GetDuckCount() > 0;
    v->Volume = p->GetEffectiveVolume() * v->UserVolume * v->Params.Volume * (bDuck ? v->Params.DuckFactor : 1.0f);
    v->Pitch = p->GetEffectivePitch() * v->UserPitch * v->Params.Pitch;
    v->EffectSend = p->GetEffectiveEffectSend() * v->UserEffectSend * v->Params.EffectSend;
    v->Near = p->GetEffectiveNearScale() * v->UserNear * v->Params.NearFactor;
    v->Far = p->GetEffectiveFarScale() * v->UserFar * v->Params.FarFactor;
    v->PanNear = p->GetEffectivePanNearScale() * v->UserPanNear * v->Params.PanNearFactor;
    v->PanFar = p->GetEffectivePanFarScale() * v->UserPanFar * v->Params.PanFarFactor;
}

// Builds on the voice's results, so ComputeVoiceValues has to run first when its inputs have
// changed. An element not yet linked to a voice is left as it is.
void audio_voice_mgr::ComputeElementValues(audio_element* e)
{
    const audio_voice* v = e->pVoice;
    if(!v)
        return;
    const bool bDuck = g_AudioMgr.GetDuckCount() > 0;
    // The duck factor here comes on top of the one already inside the voice volume: 0.5 on both
    // leaves 0.25.
    e->Volume = v->Volume * e->Params.Volume * e->VolumeRandom * e->Attenuation * (bDuck ? e->Params.DuckFactor : 1.0f);
    e->Pitch = v->Pitch * e->Params.Pitch * e->PitchRandom;
    e->EffectSend = v->EffectSend * e->Params.EffectSend;
}

// Must run before LinkElement, which needs the ring closed here. An empty ring points at itself,
// whereas a wiped voice has null links; several getters test for both.
void audio_voice_mgr::InitVoice(audio_voice* v, audio_package* pPackage)
{
    voice_lock_scope Lock;
    v->Elements.pPrev = v->Elements.pNext = &v->Elements;
    v->pPackage = pPackage;
    v->pFirstPending = nullptr;
    v->State = VOICE_WAITING;
    v->RunTime = 0.0f;
    v->Releasing = 0;
    v->ReleaseRate = 0.0f;
    v->Depth = 0;
    v->pNextInQueue = v->pPrevInQueue = nullptr;
    v->QueuedStart = 0;
    v->QueueArmed = 0;
    v->ReleaseTime = 0.0f;
    ComputeVoiceValues(v);
    // Assigned rather than or-ed, which drops any bits set earlier. LinkElement adds the element
    // bit afterwards.
    v->Dirty = VOICE_DIRTY_RELEASE_TIME;
}

// Returns NULL when the pool is empty; no element is stolen. The kind is changed at once because
// UpdateStartPending takes ELEMENT_KIND_FREE as the end of its walk.
audio_element* audio_voice_mgr::AllocElement()
{
    voice_lock_scope Lock;
    if(m_FreeElements.pNext == &m_FreeElements)
        return nullptr;
    audio_element* e = m_FreeElements.pNext;
    element_Unlink(e);
    e->Kind = ELEMENT_KIND_TAKEN;
    return e;
}

// Appends at the end of the ring, so link order is play order for the methods that look at the
// first element only. The element must come unlinked, as AllocElement returns it.
void audio_voice_mgr::LinkElement(audio_element* e, audio_voice* v)
{
    voice_lock_scope Lock;
    voicelist_LinkBefore(&v->Elements, e);
    e->pVoice = v;
    v->Dirty |= VOICE_DIRTY_ELEMENTS;
}

// Draws the random factors once, so they stay fixed while the element lives. The variances must be
// set and the element linked beforehand, or ComputeElementValues returns without storing anything.
void audio_voice_mgr::InitElement(audio_element* e)
{
    voice_lock_scope Lock;
    e->Attenuation = 1.0f;
    e->VolumeRandom = voice_RandomFactor(e->Params.VolumeVariance);
    e->PitchRandom = voice_RandomFactor(e->Params.PitchVariance);
    ComputeElementValues(e);
}

// Returns an element to the pool and marks its voice, so that the next element check can notice an
// empty ring and free the voice.
void audio_voice_mgr::FreeElement(audio_element* e, s32 bReleaseChannel)
{
    voice_lock_scope Lock;
    if(bReleaseChannel && e->pChannel)
    {
        audio_channel* c = e->pChannel;
        g_AudioHardware.Lock();
        // Both directions of the link are cut before the release, so the channel no longer refers
        // to an element that is about to be wiped.
        e->pChannel = nullptr;
        c->pElement = nullptr;
        g_AudioChannelMgr.ReleaseChannel(c, 1, 0);
        g_AudioHardware.Unlock();
    }
    audio_voice* v = e->pVoice;
    if(v)
    {
        v->Dirty |= VOICE_DIRTY_ELEMENTS;
        // Without this the pending pointer would lead into the free list. UpdateCheckElements
        // finds a new first pending element later.
        if(v->pFirstPending == e)
            v->pFirstPending = nullptr;
    }
    // The partner's pointer is cleared only if it points back here; one that has been paired with
    // another element stays untouched.
    if(e->pPartner && e->pPartner->pPartner == e)
        e->pPartner->pPartner = nullptr;
    element_Unlink(e);
    *e = audio_element{};
    e->Kind = ELEMENT_KIND_FREE;
    voicelist_LinkBefore(&m_FreeElements, e);
}

// Ends a voice at once: frees its elements, hands over to the queued follower, and wipes the slot.
// Callers must not touch the voice's ring afterwards, since the wipe leaves it with null links.
void audio_voice_mgr::FreeVoice(audio_voice* v, s32 bToFreeList)
{
    qcontext Scope("audio_voice_mgr::FreeVoice");
    voice_lock_scope Lock;
    // Null for a slot that was allocated but not yet through InitVoice; such a voice has no
    // elements to free.
    if(v->Elements.pNext)
    {
        g_AudioHardware.Lock();
        while(v->Elements.pNext != &v->Elements)
            FreeElement(v->Elements.pNext, 1);
        g_AudioHardware.Unlock();
    }
    // A voice queued after this one starts now that this one ends.
    if(v->pNextInQueue)
    {
        audio_voice* n = v->pNextInQueue;
        if(n->pPrevInQueue == v)
        {
            n->pPrevInQueue = nullptr;
            // The follower is only flagged here and starts in UpdateQueuedStarts. This happens
            // however the leader ends, including when AllocVoice steals its slot.
            if(n->State == VOICE_WAITING && n->QueuedStart == 0 && n->pPackage)
                n->QueuedStart = 1;
        }
    }
    if(v->pPrevInQueue && v->pPrevInQueue->pNextInQueue == v)
        v->pPrevInQueue->pNextInQueue = nullptr;
    Unlink(v);
    // Raising the count across the wipe lets a snapshot tell a freed or reused slot from the voice
    // it recorded.
    const u32 Generation = v->Generation + 1;
    *v = audio_voice{};
    v->Generation = Generation;
    if(bToFreeList)
    {
        // Goes to the front of the free list, which AllocVoice also takes from, so the slot freed
        // last is reused first.
        v->pNext = m_FreeHead.pNext;
        v->pPrev = &m_FreeHead;
        m_FreeHead.pNext->pPrev = v;
        m_FreeHead.pNext = v;
    }
}

// Only requests the change; Update performs it. A call in any state other than waiting does
// nothing. Pause and Resume work the same way from running and paused.
void audio_voice_mgr::Start(audio_voice* v)
{
    voice_lock_scope Lock;
    if(v->State == VOICE_WAITING)
        v->State = VOICE_STARTING;
}

void audio_voice_mgr::Pause(audio_voice* v)
{
    voice_lock_scope Lock;
    if(v->State == VOICE_RUNNING)
        v->State = VOICE_PAUSING;
}

void audio_voice_mgr::Resume(audio_voice* v)
{
    voice_lock_scope Lock;
    if(v->State == VOICE_PAUSED)
        v->State = VOICE_RESUMING;
}

// Voices still waiting or starting are not touched, so one in the starting state goes on to run
// after this call.
void audio_voice_mgr::PauseAll()
{
    voice_lock_scope Lock;
    for(audio_voice* v = m_UsedHead.pNext; v != &m_UsedHead; v = v->pNext)
        if(v->State == VOICE_RUNNING)
            v->State = VOICE_PAUSING;
}

void audio_voice_mgr::ResumeAll()
{
    voice_lock_scope Lock;
    for(audio_voice* v = m_UsedHead.pNext; v != &m_UsedHead; v = v->pNext)
        if(v->State == VOICE_PAUSED)
            v->State = VOICE_RESUMING;
}

void audio_voice_mgr::Release(audio_voice* v)
{
    voice_lock_scope Lock;
    FreeVoice(v, 1);
}

void audio_voice_mgr::ReleaseAll()
{
    voice_lock_scope Lock;
    while(m_UsedHead.pNext != &m_UsedHead)
        FreeVoice(m_UsedHead.pNext, 1);
}

void audio_voice_mgr::ReleasePackage(audio_package* pPackage)
{
    voice_lock_scope Lock;
    if(!m_UsedHead.pNext)
        return; // not started: no voices
    audio_voice* v = m_UsedHead.pNext;
    while(v != &m_UsedHead)
    {
        // The next pointer is read first because FreeVoice moves the voice to the free list, where
        // its link would lead the walk astray.
        audio_voice* n = v->pNext;
        if(v->pPackage == pPackage)
            FreeVoice(v, 1);
        v = n;
    }
}

void audio_voice_mgr::MarkPackageDirty(audio_package* pPackage, u32 Bits)
{
    voice_lock_scope Lock;
    if(!m_UsedHead.pNext)
        return;
    // The mask lets callers raise only these three bits. Pan, release time and element changes
    // have their own paths.
    for(audio_voice* v = m_UsedHead.pNext; v != &m_UsedHead; v = v->pNext)
        if(v->pPackage == pPackage)
            v->Dirty |= Bits & (VOICE_DIRTY_VOLUME | VOICE_DIRTY_PITCH | VOICE_DIRTY_EFFECT_SEND);
}

bool audio_voice_mgr::IsRunning(audio_voice* v)
{
    voice_lock_scope Lock;
    return v && v->State == VOICE_RUNNING;
}

bool audio_voice_mgr::IsStarting(audio_voice* v)
{
    voice_lock_scope Lock;
    return v && v->State == VOICE_STARTING;
}

bool audio_voice_mgr::IsReleasing(audio_voice* v)
{
    voice_lock_scope Lock;
    return v && v->Releasing != 0;
}

// Despite the name, this is true for every first-element state except playing and paused, not for
// ELEMENT_PENDING alone. A voice without elements gives false.
bool audio_voice_mgr::IsFirstElementPending(audio_voice* v, bool bRunningOrPaused)
{
    voice_lock_scope Lock;
    if(!v)
        return false;
    if(bRunningOrPaused && v->State != VOICE_RUNNING && v->State != VOICE_PAUSED)
        return false;
    const audio_element* e = v->Elements.pNext;
    if(!e || e == &v->Elements)
        return false;
    return e->State != ELEMENT_PLAYING && e->State != ELEMENT_PAUSED;
}

s32 audio_voice_mgr::GetPriority(audio_voice* v)
{
    voice_lock_scope Lock;
    return v ? v->Params.Priority : -1;
}

// The longest element decides, counting its delay: 96000 samples at 48000 per second with a delay
// of 0.5 give 2.5 seconds. Elements without a sample or a rate are passed over, which also avoids
// dividing by zero.
f32 audio_voice_mgr::GetLength(audio_voice* v)
{
    voice_lock_scope Lock;
    if(!v)
        return 0.0f;
    f32 Length = 0.0f;
    for(audio_element* e = v->Elements.pNext; e && e != &v->Elements; e = e->pNext)
    {
        if(!e->pSample || !e->pSample->SampleRate)
            continue;
        const f32 l = (f32)e->pSample->NSamples / (f32)e->pSample->SampleRate + e->StartDelay;
        if(l > Length)
            Length = l;
    }
    return Length;
}

// Reads the hardware position of the first element only, in seconds of sample data, so it does not
// include that element's start delay. Anything not running or paused gives 0.
f32 audio_voice_mgr::GetPlayTime(audio_voice* v)
{
    voice_lock_scope Lock;
    if(!v || (v->State != VOICE_RUNNING && v->State != VOICE_PAUSED))
        return 0.0f;
    audio_element* e = v->Elements.pNext;
    if(!e || e == &v->Elements || !e->pChannel || !e->pSample || !e->pSample->SampleRate)
        return 0.0f;
    g_AudioHardware.Lock();
    u32 Position = g_AudioHardware.GetPosition(e->pChannel);
    g_AudioHardware.Unlock();
    // Capped at the sample's length, so the result does not exceed the duration of the data.
    if(Position > e->pSample->NSamples)
        Position = e->pSample->NSamples;
    return (f32)Position / (f32)e->pSample->SampleRate;
}

bool audio_voice_mgr::HasAmplitudeTrack(audio_voice* v)
{
    voice_lock_scope Lock;
    if(!v)
        return false;
    audio_element* e = v->Elements.pNext;
    if(!e || e == &v->Elements || !e->pSample)
        return false;
    // A negative offset stands for a sample with no amplitude data.
    return e->pSample->AmplitudeOffset >= 0;
}

f32 audio_voice_mgr::GetAmplitude(audio_voice* v)
{
    voice_lock_scope Lock;
    if(!v || (v->State != VOICE_RUNNING && v->State != VOICE_PAUSED))
        return 0.0f;
    audio_element* e = v->Elements.pNext;
    if(!e || e == &v->Elements || !e->pSample || !v->pPackage)
        return 0.0f;
    return v->pPackage->GetAmplitude(*e->pSample, GetPlayTime(v));
}

s32 audio_voice_mgr::GetMarkers(audio_voice* v, const u8** ppEntries)
{
    voice_lock_scope Lock;
    *ppEntries = nullptr;
    if(!v)
        return 0;
    audio_element* e = v->Elements.pNext;
    if(!e || e == &v->Elements || !e->pSample || !v->pPackage)
        return 0;
    return v->pPackage->GetMarkers(*e->pSample, ppEntries);
}

// Unlike the getters above, the setters use the voice without a null check. The new value reaches
// the channels when the running state next handles the dirty bit.
bool audio_voice_mgr::SetVolume(audio_voice* v, f32 Value)
{
    voice_lock_scope Lock;
    v->UserVolume = Value;
    v->Dirty |= VOICE_DIRTY_VOLUME;
    return true;
}

bool audio_voice_mgr::SetPan(audio_voice* v, f32 Pan)
{
    voice_lock_scope Lock;
    // A refused call changes nothing, and the false result is the only sign of it.
    if(!v->Pannable)
        return false;
    v->Params.Pan = Pan;
    const f32* g = g_AudioMgr.GetPanGains(Pan);
    for(s32 i = 0; i < 4; i++)
        v->Params.Gains[i] = g[i];
    v->Dirty |= VOICE_DIRTY_PAN;
    return true;
}

bool audio_voice_mgr::SetPitch(audio_voice* v, f32 Value)
{
    voice_lock_scope Lock;
    v->UserPitch = Value;
    v->Dirty |= VOICE_DIRTY_PITCH;
    return true;
}

bool audio_voice_mgr::SetEffectSend(audio_voice* v, f32 Value)
{
    voice_lock_scope Lock;
    v->UserEffectSend = Value;
    v->Dirty |= VOICE_DIRTY_EFFECT_SEND;
    return true;
}

bool audio_voice_mgr::SetReleaseTime(audio_voice* v, f32 Seconds)
{
    voice_lock_scope Lock;
    // Negative times become 0. The dirty pass also writes that 0 to channels, whereas the start
    // paths set an end position only for times above 0.
    v->ReleaseTime = Seconds < 0.0f ? 0.0f : Seconds;
    v->Dirty |= VOICE_DIRTY_RELEASE_TIME;
    return true;
}

// Sets no dirty bit: a running 3D voice is recomputed in every update anyway. SetFalloff relies on
// the same thing.
bool audio_voice_mgr::SetPosition(audio_voice* v, const vector3& Position)
{
    voice_lock_scope Lock;
    if(!v->Is3D)
        return false;
    v->Position = Position;
    return true;
}

bool audio_voice_mgr::SetFalloff(audio_voice* v, f32 NearScale, f32 FarScale)
{
    voice_lock_scope Lock;
    if(!v->Is3D)
        return false;
    v->UserNear = NearScale;
    v->UserFar = FarScale;
    return true;
}

// Refreshes what depends on the element ring: the first pending element and the voice's priority,
// which is the highest among the elements counted. Returns false after freeing a voice with no
// elements, and the caller must then leave the voice alone.
bool audio_voice_mgr::UpdateCheckElements(audio_voice* v)
{
    qcontext Scope("audio_voice_mgr::UpdateCheckElements");
    if(v->Elements.pNext == &v->Elements)
    {
        FreeVoice(v, 1);
        return false;
    }
    v->pFirstPending = nullptr;
    s32 Priority = -1;
    for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
    {
        if(!v->pFirstPending && e->State == ELEMENT_PENDING)
            v->pFirstPending = e;
        if(e->State < 6 && e->Params.Priority > Priority)
            Priority = e->Params.Priority;
    }
    if(Priority != v->Params.Priority)
    {
        v->Params.Priority = Priority;
        m_bResort = 1;
    }
    return true;
}

// Prepares streamed elements and runs before the state switch in every state, so a waiting voice
// can load its streams early. bFreed means the voice is gone; bSkip means no channel was available
// and Update passes over the voice this time, without advancing its run time.
void audio_voice_mgr::UpdateCheckStreams(audio_voice* v, bool& bFreed, bool& bSkip)
{
    qcontext Scope("audio_voice_mgr::UpdateCheckStreams");
    for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
    {
        // Filling begins 1.5 seconds ahead: an element with a delay of 4.0 asks for its stream
        // once RunTime reaches 2.5. Delays up to 1.5 qualify from the start.
        if(e->State == ELEMENT_NEEDS_STREAM && v->RunTime + 1.5f >= e->StartDelay)
        {
            audio_element* p = e->pPartner;
            if(!e->pChannel)
            {
                e->Params.Priority = 255;
                if(!g_AudioChannelMgr.Acquire(e))
                {
                    bSkip = true;
                    return;
                }
            }
            if(p && !p->pChannel)
            {
                p->Params.Priority = 255;
                if(!g_AudioChannelMgr.Acquire(p))
                {
                    // A pair needs both channels, so the first is given back instead of being held
                    // while the second is unavailable.
                    audio_channel* c = e->pChannel;
                    e->pChannel = nullptr;
                    c->pElement = nullptr;
                    g_AudioChannelMgr.Release(c);
                    bSkip = true;
                    return;
                }
            }
            g_AudioHardware.Lock();
            audio_stream* s = g_AudioStreamMgr.AcquireStream(e->pSample->FileOffset, e->pSample->DataSize, e->pChannel,
                                                             p ? p->pChannel : nullptr);
            // The channels stay attached while the stream manager is busy, so the next attempt
            // goes straight to AcquireStream.
            if(s == AUDIO_STREAM_BUSY)
            {
                g_AudioHardware.Unlock();
                continue;
            }
            if(!s)
            {
                g_AudioHardware.Unlock();
                // The ring no longer exists after this, so the walk has to return instead of
                // moving to the next element.
                FreeVoice(v, 1);
                bFreed = true;
                return;
            }
            // Slot i of the stream serves element i of the pair; the loop ends early when there is
            // no partner.
            audio_element* Pair[2] = {e, p};
            for(s32 i = 0; i < 2 && Pair[i]; i++)
            {
                audio_element* x = Pair[i];
                // The channel plays from a copy held in the stream, so the package's own sample
                // entry keeps its data pointer, loop and record.
                s->Samples[i] = *x->pSample;
                s->Samples[i].pData = nullptr;
                s->Samples[i].Loop = AUDIO_STREAM_BUFFER_BYTES;
                s->Samples[i].pRecord = s->RecordBytes[i];
                s->Samples[i].RecordSize = AUDIO_PKG_STREAM_RECORD_BYTES;
                // Copies the record into the stream's fixed-size storage and fills the remainder
                // with zeros; a sample without a record gives all zeros.
                for(s32 b = 0; b < AUDIO_PKG_STREAM_RECORD_BYTES; b++)
                    s->RecordBytes[i][b] = (x->pSample->pRecord && b < x->pSample->RecordSize) ? x->pSample->pRecord[b] : 0;
                // Set for both elements, so when the walk reaches the partner it does not ask for
                // a second stream.
                x->State = ELEMENT_STREAM_FILLING;
                audio_channel* c = x->pChannel;
                c->pStream = s;
                c->OwnsStream = 1;
                c->pSample = &s->Samples[i];
                g_AudioHardware.SetUpStreamBuffer(c);
            }
            if(p)
                e->pChannel->OwnsStream = 0; // the second channel services and releases the stream
            g_AudioStreamMgr.Start(s);
            g_AudioHardware.Unlock();
        }
        else if(e->State == ELEMENT_STREAM_READY)
        {
            if(!e->pChannel || !e->pChannel->pStream)
            {
                FreeVoice(v, 1);
                bFreed = true;
                return;
            }
            // Partners become pending together so that one start pass can take both. The dirty bit
            // then makes UpdateCheckElements look for the first pending element again.
            e->State = ELEMENT_PENDING;
            if(e->pPartner && e->pPartner->State == ELEMENT_STREAM_READY)
                e->pPartner->State = ELEMENT_PENDING;
            v->Dirty |= VOICE_DIRTY_ELEMENTS;
        }
    }
}

// Starts the clock of the voice. Passing a step of 0 applies the initial values without counting
// any time.
bool audio_voice_mgr::UpdateStateStarting(audio_voice* v)
{
    qcontext Scope("audio_voice_mgr::UpdateStateStarting");
    if(!UpdateCheckElements(v))
        return false;
    v->State = VOICE_RUNNING;
    v->StartTime = g_AudioMgr.GetAudioClock();
    return UpdateStateRunning(v, 0.0f);
}

// Turns dirty bits into channel calls. Returns false when the voice was freed on the way, in which
// case nothing of it may be used.
bool audio_voice_mgr::UpdateStateRunning(audio_voice* v, f32 Step)
{
    qcontext Scope("audio_voice_mgr::UpdateStateRunning");
    (void)Step;
    if(v->Is3D)
    {
        qcontext Scope3d("audio_voice_mgr::UpdateVoice3d");
        ComputeVoiceValues(v);
        for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
        {
            g_AudioMgr.Update3dElement(e, v->Near * e->Params.NearFactor, v->Far * e->Params.FarFactor, e->Params.Rolloff,
                                       v->PanNear * e->Params.PanNearFactor, v->PanFar * e->Params.PanFarFactor,
                                       v->Position);
            ComputeElementValues(e);
        }
        // Forces the volume and pan pass below in every update, since a 3D voice can change
        // without any setter being called.
        v->Dirty |= VOICE_DIRTY_VOLUME | VOICE_DIRTY_PAN;
    }
    if(!v->Dirty)
        return true;
    m_bResort = 0;
    if(v->Dirty & (VOICE_DIRTY_VOLUME | VOICE_DIRTY_PAN))
    {
        qcontext ScopeV("audio_voice_mgr::UpdateVoiceVolumeAndPan");
        ComputeVoiceValues(v);
        for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
        {
            ComputeElementValues(e);
            if(voice_IsPlayingChannel(e))
                g_AudioChannelMgr.SetVolume(e->pChannel, e->Volume);
            if(e->PanFollowsVoice)
            {
                // The pan table is used for voices that are not 3D; for 3D voices the gains in
                // Params are passed on as they stand.
                e->Params.Pan = v->Params.Pan;
                if(voice_IsPlayingChannel(e))
                {
                    if(!v->Is3D)
                    {
                        const f32* g = g_AudioMgr.GetPanGains(e->Params.Pan);
                        for(s32 i = 0; i < 4; i++)
                            e->Params.Gains[i] = g[i];
                    }
                    g_AudioChannelMgr.SetGains(e->pChannel, e->Params.Gains);
                }
            }
        }
        // Volume is part of the sort order, so any volume pass may have put the voice in the wrong
        // place.
        m_bResort = 1;
    }
    if(v->Dirty & VOICE_DIRTY_PITCH)
    {
        qcontext ScopeP("audio_voice_mgr::UpdateVoicePitch");
        ComputeVoiceValues(v);
        for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
        {
            ComputeElementValues(e);
            if(voice_IsPlayingChannel(e))
                g_AudioChannelMgr.SetPitch(e->pChannel, e->Pitch);
        }
    }
    if(v->Dirty & VOICE_DIRTY_EFFECT_SEND)
    {
        qcontext ScopeE("audio_voice_mgr::UpdateVoiceEffectSend");
        ComputeVoiceValues(v);
        for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
        {
            ComputeElementValues(e);
            if(voice_IsPlayingChannel(e))
                g_AudioChannelMgr.SetEffectSend(e->pChannel, e->EffectSend);
        }
    }
    if(v->Dirty & VOICE_DIRTY_RELEASE_TIME)
    {
        qcontext ScopeR("audio_voice_mgr::UpdateReleaseTime");
        // Converts seconds to samples at the channel's own rate: 0.5 seconds at 48000 gives 24000.
        // Channels without a sample are left out.
        for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
            if(e->pChannel && e->pChannel->pSample)
                e->pChannel->EndPosition = (u32)((f32)e->pChannel->pSample->SampleRate * v->ReleaseTime);
    }
    if(v->Dirty & VOICE_DIRTY_ELEMENTS)
    {
        // Comes after the value passes because it may free the voice; Dirty must not be written
        // once that has happened.
        if(!UpdateCheckElements(v))
            return false;
    }
    v->Dirty = 0;
    if(m_bResort)
    {
        // The voice moves within the used list here, which is why Update walks a snapshot instead
        // of the links.
        Unlink(v);
        InsertSorted(v);
    }
    return true;
}

// Pauses only elements whose channel is actually playing. Pending ones stay pending and wait,
// since run time advances and elements start only while the voice is running.
void audio_voice_mgr::UpdateStatePausing(audio_voice* v)
{
    qcontext Scope("audio_voice_mgr::UpdateStatePausing");
    for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
    {
        if(e->State == ELEMENT_PLAYING && e->pChannel && e->pChannel->InUse && e->pChannel->State == CHANNEL_PLAYING)
        {
            g_AudioChannelMgr.Pause(e->pChannel);
            e->State = ELEMENT_PAUSED;
        }
    }
    v->PauseTime = g_AudioMgr.GetAudioClock();
    v->State = VOICE_PAUSED;
}

bool audio_voice_mgr::UpdateStateResuming(audio_voice* v)
{
    qcontext Scope("audio_voice_mgr::UpdateStateResuming");
    if(!UpdateCheckElements(v))
        return false;
    v->State = VOICE_RUNNING;
    for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
    {
        // Takes up just the elements that UpdateStatePausing stopped; both the element and its
        // channel must still say paused.
        if(e->State == ELEMENT_PAUSED && e->pChannel && e->pChannel->InUse && e->pChannel->State == CHANNEL_PAUSED)
        {
            g_AudioChannelMgr.Resume(e->pChannel);
            e->State = ELEMENT_PLAYING;
        }
    }
    return true;
}

// Starts elements whose delay has passed. The walk stops at the first one not yet due, so later
// elements in the ring wait behind it. The comparison is strict: with RunTime 0, a delay of 0 is
// not yet due.
void audio_voice_mgr::UpdateStartPending(audio_voice* v)
{
    qcontext Scope("audio_voice_mgr::UpdateStartPending");
    audio_element* e = v->pFirstPending;
    while(e && e != &v->Elements && e->Kind != ELEMENT_KIND_FREE && v->RunTime > e->StartDelay)
    {
        // Read before FreeElement can move the element into the free list.
        audio_element* n = e->pNext;
        // pFirstPending is not moved on as elements start, so elements already playing are met
        // again and stepped over.
        if(e->State != ELEMENT_PENDING)
        {
            e = n;
            continue;
        }
        // An element more than a quarter second late is dropped instead of played out of time:
        // with a delay of 1.0 it is gone at RunTime 1.3. Cold elements are exempt and may start
        // late.
        if(e->Kind != AUDIO_ELEMENT_COLD && v->RunTime - e->StartDelay > 0.25f)
        {
            FreeElement(e, 1);
            e = n;
            continue;
        }
        // Without a channel the element stays pending and is tried again next update, until the
        // lateness limit above applies.
        if(!e->pChannel && !g_AudioChannelMgr.Acquire(e))
        {
            e = n;
            continue;
        }
        ComputeElementValues(e);
        if(!v->Is3D)
        {
            const f32* g = g_AudioMgr.GetPanGains(e->Params.Pan);
            for(s32 i = 0; i < 4; i++)
                e->Params.Gains[i] = g[i];
        }
        audio_channel* c = e->pChannel;
        // All values are set before Start, so the channel does not begin with settings left from
        // an earlier use.
        g_AudioChannelMgr.SetVolume(c, e->Volume);
        g_AudioChannelMgr.SetPitch(c, e->Pitch);
        g_AudioChannelMgr.SetGains(c, e->Params.Gains);
        g_AudioChannelMgr.SetEffectSend(c, e->EffectSend);
        if(v->ReleaseTime > 0.0f && c->pSample)
            c->EndPosition = (u32)((f32)c->pSample->SampleRate * v->ReleaseTime);
        g_AudioChannelMgr.Start(c);
        e->State = ELEMENT_PLAYING;
        e = n;
    }
}

// Advances every voice once by Step seconds. Streams come first, then the state change, then
// elements that are due, then arming of queued voices.
void audio_voice_mgr::Update(f32 Step)
{
    qcontext Scope("audio_voice_mgr::Update");
    voice_lock_scope Lock;
    const voice_snapshot Snap(&m_UsedHead);
    for(s32 i = 0; i < Snap.n; i++)
    {
        audio_voice* v = Snap.Live(i);
        if(!v)
            continue;
        bool bFreed = false;
        bool bSkip = false;
        UpdateCheckStreams(v, bFreed, bSkip);
        if(bFreed || bSkip)
            continue;
        bool bAlive = true;
        switch(v->State)
        {
        case VOICE_STARTING:
            bAlive = UpdateStateStarting(v);
            break;
        case VOICE_RUNNING:
            // Only running voices age, so element delays do not count down while a voice waits or
            // is paused.
            v->RunTime += Step;
            bAlive = UpdateStateRunning(v, Step);
            break;
        case VOICE_PAUSING:
            UpdateStatePausing(v);
            break;
        case VOICE_RESUMING:
            bAlive = UpdateStateResuming(v);
            if(bAlive)
            {
                v->StartTime = g_AudioMgr.GetAudioClock() - v->PauseTime;
                bAlive = UpdateStateRunning(v, 0.0f);
            }
            break;
        default:
            break;
        }
        // The generation is checked again because the handlers above may have freed the slot.
        if(bAlive && Snap.Same(i) && v->State == VOICE_RUNNING)
            UpdateStartPending(v);
        if(bAlive && Snap.Same(i) && v->State == VOICE_WAITING && v->pPrevInQueue && !v->QueuedStart &&
           !v->QueueArmed)
            ArmQueued(v);
    }
}

// Queues a waiting voice's elements in the mixer directly behind the leader's, so the join does
// not depend on update timing. QueueArmed is 0 while untried, 1 once queued and -1 when this voice
// cannot be queued that way.
void audio_voice_mgr::ArmQueued(audio_voice* v)
{
    voice_lock_scope Lock;
    audio_voice* L = v->pPrevInQueue;
    if(v->QueueArmed || v->State != VOICE_WAITING || v->QueuedStart || !L || L->pNextInQueue != v ||
       L->State != VOICE_RUNNING || !g_AudioHardware.HasDevice())
        return;
    // The leader's elements must all be sounding (channels the mixer plays);
    // the one that ends last leads elements that have no partner of their own.
    audio_element* Lead[AUDIO_MAX_ELEMENTS];
    s32 nLead = 0;
    audio_element* pLast = nullptr;
    f32 LastEnd = -1.0f;
    g_AudioHardware.Lock();
    for(audio_element* e = L->Elements.pNext; e != &L->Elements; e = e->pNext)
    {
        audio_channel* c = e->pChannel;
        if(!c || !c->pBuffer || c->State != CHANNEL_PLAYING || !e->pSample || !e->pSample->SampleRate)
        {
            g_AudioHardware.Unlock();
            return; // not all of it sounds yet: the next update tries again
        }
        // The end of each element counts its delay: 2.0 seconds of data delayed by 0.5 ends at 2.5
        // and outlasts an undelayed one of 2.2.
        const f32 End = (f32)e->pSample->NSamples / (f32)e->pSample->SampleRate + e->StartDelay;
        if(End > LastEnd)
        {
            LastEnd = End;
            pLast = e;
        }
        Lead[nLead++] = e;
    }
    g_AudioHardware.Unlock();
    audio_element* Follow[AUDIO_MAX_ELEMENTS];
    s32 nFollow = 0;
    for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
    {
        if(e->Kind != AUDIO_ELEMENT_HOT || e->State != ELEMENT_PENDING || e->StartDelay > 0.0f || !e->pSample)
        {
            v->QueueArmed = -1; // streamed or delayed: it starts once the leader is freed
            return;
        }
        Follow[nFollow++] = e;
    }
    if(!nLead || !nFollow)
        return;
    // Channels are gathered for all elements before anything is queued. Those obtained before a
    // failure stay attached, so the retry only asks for the rest.
    for(s32 i = 0; i < nFollow; i++)
        if(!Follow[i]->pChannel && !g_AudioChannelMgr.Acquire(Follow[i]))
            return; // no channel free now: the next update tries again
    g_AudioHardware.Lock();
    for(s32 i = 0; i < nFollow; i++)
    {
        audio_element* e = Follow[i];
        // Equal counts are paired by position in the ring; otherwise every follower waits for the
        // element that ends last. One follower behind elements ending at 2.0 and 2.5 starts after
        // the second.
        audio_element* pLeader = nFollow == nLead ? Lead[i] : pLast;
        ComputeElementValues(e);
        if(!v->Is3D)
        {
            const f32* g = g_AudioMgr.GetPanGains(e->Params.Pan);
            for(s32 k = 0; k < 4; k++)
                e->Params.Gains[k] = g[k];
        }
        audio_channel* c = e->pChannel;
        g_AudioChannelMgr.SetVolume(c, e->Volume);
        g_AudioChannelMgr.SetPitch(c, e->Pitch);
        g_AudioChannelMgr.SetGains(c, e->Params.Gains);
        g_AudioChannelMgr.SetEffectSend(c, e->EffectSend);
        if(v->ReleaseTime > 0.0f && c->pSample)
            c->EndPosition = (u32)((f32)c->pSample->SampleRate * v->ReleaseTime);
        g_AudioHardware.PlayAfter(c, pLeader->pChannel);
    }
    g_AudioHardware.Unlock();
    v->QueueArmed = 1;
}

// Takes back what ArmQueued queued. A mark of -1 is also reset to 0, so the voice may be examined
// again.
void audio_voice_mgr::DisarmQueued(audio_voice* v)
{
    voice_lock_scope Lock;
    if(!v || v->QueueArmed != 1)
    {
        if(v)
            v->QueueArmed = 0;
        return;
    }
    g_AudioHardware.Lock();
    for(audio_element* e = v->Elements.pNext; e != &v->Elements; e = e->pNext)
    {
        audio_channel* c = e->pChannel;
        // A channel the mixer has already begun to play is left running; only those still waiting
        // their turn are stopped.
        if(c && c->State == CHANNEL_QUEUED && c->pBuffer && !(c->pBuffer->GetStatus() & MIX_STATUS_PLAYING))
        {
            c->pBuffer->Stop(); // out of the mixer's queue
            c->State = CHANNEL_IDLE;
        }
    }
    g_AudioHardware.Unlock();
    v->QueueArmed = 0;
}

namespace
{
bool s_bVoiceShowDebug = false;

const char* voice_StateName(s32 State)
{
    // Indexed by the state value, so the names must keep the order of the states, and the bound of
    // 6 must match the table.
    static const char* const s_Names[] = {"waiting", "starting", "running", "pausing", "paused", "resuming"};
    return State >= 0 && State < 6 ? s_Names[State] : "?";
}
} // namespace

void audio_voice_mgr::SetShowDebug(bool bShow) { s_bVoiceShowDebug = bShow; }
bool audio_voice_mgr::GetShowDebug() { return s_bVoiceShowDebug; }

void audio_voice_mgr::ShowDebug(s32 Row)
{
    // Also covers a manager that has not been initialised, whose null head link would break the
    // walk.
    if(!s_bVoiceShowDebug || !m_UsedHead.pNext)
        return;
    voice_lock_scope Lock;
    q_printfxy(0, Row, "Audio time %.3f   voices %d", (f64)g_AudioMgr.GetAudioClock(), GetUsedCount());
    // Row is advanced only when a voice remains, and the list is cut off at the last debug row.
    // Because of the sort order, the voices dropped are the lowest ones.
    for(audio_voice* v = m_UsedHead.pNext; v != &m_UsedHead && ++Row <= AUDIO_VOICE_DEBUG_LAST_ROW; v = v->pNext)
        q_printfxy(0, Row, "%02d %-28.28s %-8s vol %.2f  %.2f/%.2f", GetSlotIndex(v),
                   v->pIdentifier ? v->pIdentifier : "?", voice_StateName(v->State), (f64)v->UserVolume,
                   (f64)GetPlayTime(v), (f64)GetLength(v));
}

// Starts voices whose leader has been freed, going directly from waiting to running. QueuedStart
// goes from 0 to 1 in FreeVoice and to 2 here, so each voice is started this way once.
void audio_voice_mgr::UpdateQueuedStarts()
{
    voice_lock_scope Lock;
    const voice_snapshot Snap(&m_UsedHead);
    for(s32 i = 0; i < Snap.n; i++)
    {
        audio_voice* v = Snap.Live(i);
        if(!v)
            continue;
        if(v->QueuedStart != 1 || v->State != VOICE_WAITING)
            continue;
        // Starting may free a voice without elements; the flag must not be written into the wiped
        // slot, where it would carry over to its next user.
        if(UpdateStateStarting(v) && Snap.Same(i))
        {
            UpdateStartPending(v);
            v->QueuedStart = 2;
        }
    }
}
