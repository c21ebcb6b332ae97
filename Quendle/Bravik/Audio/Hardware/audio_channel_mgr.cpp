// Channel manager: the free and used channel lists (used: by priority, then
// volume), acquisition with priority stealing and the per-frame release of
// channels whose sound ended.
#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"

#include "q_context.h"
#include "Quendle/Bravik/Audio/audio_voice_mgr.h"

// Hands mixer channels to sound elements and takes them back. Both lists are circular with a head
// node inside the manager, so linking needs no special case for an empty list. Acquire moves a
// channel from the free list to the sorted used list and has the hardware layer prepare it. When a
// sound ends, the hardware service only clears InUse; the channel stays linked until Update finds
// it and releases it together with its element. The hardware lock guards changes to the lists
// after Init, and it must be reentrant because ReleaseChannel takes it again under its callers.
audio_channel_mgr g_AudioChannelMgr;

// Closes the gap between the neighbours. The null links left behind mark a channel that is in no
// list, which SetVolume and SetPriority test before sorting it again.
void audio_channel_mgr::Unlink(audio_channel* pChannel)
{
    if(pChannel->pPrev)
        pChannel->pPrev->pNext = pChannel->pNext;
    if(pChannel->pNext)
        pChannel->pNext->pPrev = pChannel->pPrev;
    pChannel->pPrev = pChannel->pNext = nullptr;
}

static void audio_ChannelLinkBefore(audio_channel* pWhere, audio_channel* pChannel)
{
    pChannel->pNext = pWhere;
    pChannel->pPrev = pWhere->pPrev;
    pWhere->pPrev->pNext = pChannel;
    pWhere->pPrev = pChannel;
}

// Keeps the highest priority first and, within one priority, the loudest first, so the tail is the
// channel to steal. On a tie the new channel goes in front of the older one.
void audio_channel_mgr::InsertSorted(audio_channel* pChannel)
{
    audio_channel* p = m_UsedHead.pNext;
    for(; p != &m_UsedHead; p = p->pNext)
    {
        if(p->Priority < pChannel->Priority)
            break;
        if(p->Priority == pChannel->Priority && !(p->Volume > pChannel->Volume))
            break;
    }
    audio_ChannelLinkBefore(p, pChannel);
}

void audio_channel_mgr::Init()
{
    m_FreeHead.pPrev = m_FreeHead.pNext = &m_FreeHead;
    m_UsedHead.pPrev = m_UsedHead.pNext = &m_UsedHead;
    m_UsedHead.Priority = -1;
    audio_channel* pChannels = g_AudioHardware.GetChannels();
    for(s32 i = 0; i < g_AudioHardware.ChannelCount(); i++)
    {
        audio_channel* c = &pChannels[i];
        // The buffer pointer is carried over the reset, which sets every other field back to its
        // default.
        mix_buffer* pKeep = c->pBuffer;
        *c = audio_channel{};
        c->pBuffer = pKeep;
        audio_ChannelLinkBefore(&m_FreeHead, c);
    }
}

s32 audio_channel_mgr::GetUsedCount() const
{
    s32 n = 0;
    for(const audio_channel* p = m_UsedHead.pNext; p != &m_UsedHead; p = p->pNext)
        n++;
    return n;
}

s32 audio_channel_mgr::Acquire(audio_element* pElement)
{
    qcontext Scope("audio_channel_mgr::Acquire");
    if(!g_AudioHardware.HasDevice())
        return 0;
    g_AudioHardware.Lock();
    audio_channel* c = nullptr;
    if(m_FreeHead.pNext != &m_FreeHead)
    {
        c = m_FreeHead.pNext;
        Unlink(c);
    }
    else
    {
        audio_channel* pLast = m_UsedHead.pPrev;
        // Only a strictly lower priority gives way: a tail at 3 refuses a request at 3 but yields
        // to one at 4.
        if(pLast == &m_UsedHead || pLast->Priority >= pElement->Params.Priority)
        {
            g_AudioHardware.Unlock();
            return 0;
        }
        // Taken from a lower-priority sound: its element goes with it.
        c = pLast;
        // The channel is kept off the free list, since it is filled and linked again straight
        // away.
        ReleaseChannel(c, 0, 1);
    }
    c->State = CHANNEL_IDLE;
    c->Dirty = 0;
    c->pStream = nullptr;
    c->OwnsStream = 0;
    c->pElement = pElement;
    c->Priority = pElement->Params.Priority;
    c->Kind = pElement->Kind;
    c->pSample = pElement->pSample;
    c->Volume = pElement->Volume;
    c->Pitch = pElement->Pitch;
    c->EffectSend = pElement->EffectSend;
    c->Pan = pElement->Params.Pan;
    for(s32 i = 0; i < 4; i++)
        c->Gains[i] = pElement->Params.Gains[i];
    // Linked only now because the sort reads the priority and volume set above.
    InsertSorted(c);
    g_AudioHardware.Allocate(c);
    if(pElement->Kind == AUDIO_ELEMENT_HOT)
        g_AudioHardware.SetUpHotBuffer(c);
    pElement->pChannel = c;
    g_AudioHardware.Unlock();
    return 1;
}

void audio_channel_mgr::Release(audio_channel* pChannel)
{
    g_AudioHardware.Lock();
    ReleaseChannel(pChannel, 1, 0);
    g_AudioHardware.Unlock();
}

void audio_channel_mgr::ReleaseChannel(audio_channel* pChannel, s32 bToFreeList, s32 bFreeElement)
{
    g_AudioHardware.Lock();
    // Has to come before pStream and OwnsStream are cleared below: the hardware layer reads them
    // to release a stream the channel owns.
    g_AudioHardware.Release(pChannel);
    Unlink(pChannel);
    audio_element* pElement = pChannel->pElement;
    if(bToFreeList)
    {
        audio_ChannelLinkBefore(&m_FreeHead, pChannel);
        pChannel->pElement = nullptr;
    }
    if(bFreeElement && pElement)
    {
        pElement->pChannel = nullptr; // the element is freed without touching this channel again
        pChannel->pElement = nullptr;
        g_AudioVoiceMgr.FreeElement(pElement, 0);
    }
    pChannel->pStream = nullptr;
    pChannel->OwnsStream = 0;
    g_AudioHardware.Unlock();
}

void audio_channel_mgr::SetVolume(audio_channel* pChannel, f32 Volume)
{
    Volume = Volume < 0.0f ? 0.0f : (Volume > 1.0f ? 1.0f : Volume);
    g_AudioHardware.Lock();
    pChannel->Volume = Volume;
    // Volume is part of the sort key, so a linked channel is taken out and put back at its new
    // place.
    if(pChannel->pPrev)
    {
        Unlink(pChannel);
        InsertSorted(pChannel);
    }
    pChannel->Dirty |= CHANNEL_DIRTY_VOLUME;
    g_AudioHardware.Unlock();
}

void audio_channel_mgr::SetGains(audio_channel* pChannel, const f32* pGains)
{
    for(s32 i = 0; i < 4; i++)
        pChannel->Gains[i] = pGains[i];
    pChannel->Dirty |= CHANNEL_DIRTY_GAINS;
}

void audio_channel_mgr::SetPitch(audio_channel* pChannel, f32 Pitch)
{
    const f32 Min = 1.0f / 64.0f;
    // NaN fails the self-comparison and becomes the minimum, as does anything under 1/64; values
    // above 2 are cut to 2.
    Pitch = (Pitch < Min || !(Pitch == Pitch)) ? Min : (Pitch > 2.0f ? 2.0f : Pitch);
    pChannel->Pitch = Pitch;
    pChannel->Dirty |= CHANNEL_DIRTY_PITCH;
}

void audio_channel_mgr::SetEffectSend(audio_channel* pChannel, f32 Send)
{
    pChannel->EffectSend = Send < 0.0f ? 0.0f : (Send > 1.0f ? 1.0f : Send);
    pChannel->Dirty |= CHANNEL_DIRTY_EFFECT_SEND;
}

void audio_channel_mgr::SetPriority(audio_channel* pChannel, s32 Priority)
{
    g_AudioHardware.Lock();
    pChannel->Priority = Priority;
    if(pChannel->pPrev)
    {
        Unlink(pChannel);
        InsertSorted(pChannel);
    }
    g_AudioHardware.Unlock();
}

void audio_channel_mgr::Update()
{
    qcontext Scope("audio_channel_mgr::Update");
    // The voice lock is taken before the hardware lock to keep the lock order, as releasing a
    // channel also frees its element through the voice manager.
    g_AudioVoiceMgr.Lock();
    g_AudioHardware.Lock();
    {
        qcontext Locked("audio_channel_mgr::UpdateLocked");
        bool bChanged = true;
        while(bChanged)
        {
            bChanged = false;
            for(audio_channel* c = m_UsedHead.pNext; c != &m_UsedHead; c = c->pNext)
            {
                if(c->InUse)
                    continue;
                // The partner is read first because the release below frees the element that
                // points to it.
                audio_element* pPartner = c->pElement ? c->pElement->pPartner : nullptr;
                ReleaseChannel(c, 1, 1);
                // A partner still in use is cut off with this channel; one that has already ended
                // is found by a later pass.
                if(pPartner && pPartner->pChannel && pPartner->pChannel->InUse)
                    ReleaseChannel(pPartner->pChannel, 1, 1);
                // Releasing has changed the links of c and perhaps of its partner, so the walk
                // can't go on from c and starts again at the head. The loop ends after a pass that
                // releases nothing.
                bChanged = true;
                break;
            }
        }
    }
    g_AudioHardware.Unlock();
    g_AudioVoiceMgr.Unlock();
}
