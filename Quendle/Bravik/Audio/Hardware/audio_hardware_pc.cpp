// Hardware layer over the software mixer: channel buffers, their filling and
// the 10 ms service. Lock order: voice mutex, hardware lock, buffer-slot lock;
// the mixer's own lock sits below all three and is never held while one of
// them is taken.
#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"

#include <cmath>
#include <cstring>

#include "q_context.h"
#include "q_debug.h"
#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"
#include "Quendle/Bravik/Audio/audio_adpcm.h"
#include "Quendle/Bravik/Audio/audio_voice_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

// Turns channel state into calls on mixer buffers. A channel is allocated, given a buffer by one
// of the set-up methods, and then driven by its State: other code asks for a start, pause or
// resume, and Service carries it out and notices when the sound is over. Release drops the buffer
// and clears InUse but leaves the channel in its list, so Service can call it while walking the
// used list; the channel manager unlinks the channel later. Changes to buffer pointers and InUse
// on live channels are made under the slot lock.
audio_hardware g_AudioHardware;

// Converts a linear level to hundredths of a decibel: 1 gives 0 and 0.5 gives 2000 * log10(0.5),
// about -602. Zero, negative and NaN levels fail the first test and give the minimum.
s32 audio_VolumeToHundredths(f32 Volume)
{
    if(!(Volume > 0.0f))
        return MIX_VOLUME_MIN;
    const f64 db = 2000.0 * std::log10((f64)Volume);
    if(db < (f64)MIX_VOLUME_MIN)
        return MIX_VOLUME_MIN;
    return (s32)db; // truncated toward 0
}

// Scales the sample rate by the pitch, so 22050 at 1.5 asks for 33075 before the limits apply. The
// negated test also sends NaN to the minimum.
u32 audio_PitchToFrequency(u32 SampleRate, f32 Pitch)
{
    f64 Hz = (f64)SampleRate * (f64)Pitch;
    if(!(Hz >= (f64)MIX_FREQUENCY_MIN))
        return MIX_FREQUENCY_MIN;
    if(Hz > (f64)MIX_FREQUENCY_MAX)
        return MIX_FREQUENCY_MAX;
    return (u32)Hz;
}

void audio_hardware::Init()
{
    for(audio_channel& c : m_Channels)
    {
        c.pBuffer = nullptr;
        c.Playing = 0;
        c.InUse = 0;
    }
    m_FrameTick = 0;
    m_bDevice = 0;
    // Without a mixer m_bDevice stays 0; Acquire then hands out no channels and Service returns at
    // once.
    if(!mix_Init())
    {
        q_DebugMsg("Failed to create DirectSound, %08x\n", 0x88780078u);
        return;
    }
    m_bDevice = 1;
}

void audio_hardware::Kill()
{
    Lock();
    EnterSlots();
    // The buffers belong to the mixer, so they are released before it is shut down.
    for(audio_channel& c : m_Channels)
    {
        if(c.pBuffer)
            c.pBuffer->Release();
        c.pBuffer = nullptr;
        c.Playing = 0;
        c.InUse = 0;
    }
    ExitSlots();
    if(m_bDevice)
        mix_Kill();
    m_bDevice = 0;
    Unlock();
}

void audio_hardware::Lock()
{
    m_Lock.Enter();
    // The depth is changed only while the lock is held, here after entering and in Unlock before
    // leaving, so it needs no protection of its own.
    m_LockDepth++;
}

void audio_hardware::Unlock()
{
    m_LockDepth--;
    m_Lock.Exit();
}

// Only marks the channel as taken; the buffer comes later from SetUpHotBuffer or
// SetUpStreamBuffer.
s32 audio_hardware::Allocate(audio_channel* pChannel)
{
    EnterSlots();
    pChannel->InUse = 1;
    ExitSlots();
    return 1;
}

void audio_hardware::Release(audio_channel* pChannel)
{
    EnterSlots();
    // A second release finds InUse at 0 and does nothing, so Service and the channel manager can
    // both release the same channel.
    if(pChannel->InUse)
    {
        // A stream the channel merely uses is left to its owner.
        if(pChannel->pStream && pChannel->OwnsStream)
            g_AudioStreamMgr.Release(pChannel->pStream);
        if(pChannel->pBuffer)
        {
            pChannel->pBuffer->Stop();
            pChannel->pBuffer->Release();
        }
        pChannel->pBuffer = nullptr;
        pChannel->Playing = 0;
        pChannel->InUse = 0;
    }
    ExitSlots();
}

void audio_GainsToPan(const f32* pGains, s32 SpeakerCount, f32* pLeft, f32* pRight)
{
    *pLeft = *pRight = 1.0f;
    if(SpeakerCount < 2 || !pGains)
        return;
    const f32 L = pGains[0] > 0.0f ? pGains[0] : 0.0f; // NaN and negatives count as silent
    const f32 R = pGains[1] > 0.0f ? pGains[1] : 0.0f;
    const f32 Max = L > R ? L : R;
    // With both gains near zero, or an infinite one, there is no usable ratio and both sides stay
    // at 1. Otherwise the louder side becomes 1: gains of 0.3 and 0.6 give 0.5 and 1.
    if(!(Max > 1e-6f) || !std::isfinite(Max))
        return;
    // The gain tables hold constant-power pairs (0.707 each when centred):
    // their balance is kept and the louder side plays at the buffer's level,
    // so centred sounds keep the level they always had.
    *pLeft = L / Max;
    *pRight = R / Max;
}

// The buffer must exist; the callers check it first.
void audio_hardware::ApplyGains(audio_channel* pChannel)
{
    f32 Left, Right;
    audio_GainsToPan(pChannel->Gains, m_SpeakerCount.load(), &Left, &Right);
    pChannel->pBuffer->SetPan(Left, Right);
}

// The start applies the channel's current level and rate: a pitch set before
// the start would otherwise be lost, since changes of pitch are only carried
// out on playing channels.
void audio_hardware::ApplyStartValues(audio_channel* pChannel)
{
    pChannel->pBuffer->SetVolume(audio_VolumeToHundredths(pChannel->Volume));
    ApplyGains(pChannel);
    if(pChannel->pSample)
        pChannel->pBuffer->SetFrequency(audio_PitchToFrequency(pChannel->pSample->SampleRate, pChannel->Pitch));
}

void audio_hardware::Play(audio_channel* pChannel)
{
    if(!pChannel->pBuffer)
        return;
    ApplyStartValues(pChannel);
    pChannel->pBuffer->Play(pChannel->Looping);
    pChannel->Playing = 1;
}

// Hands the start to the mixer, to follow the leader's buffer. Playing is left alone until Service
// sees the buffer running. On false nothing has changed and the caller still has to start the
// channel another way.
bool audio_hardware::PlayAfter(audio_channel* pChannel, audio_channel* pLeader)
{
    if(!pChannel->pBuffer || !pLeader || !pLeader->pBuffer)
        return false;
    ApplyStartValues(pChannel);
    pChannel->pBuffer->PlayAfter(pLeader->pBuffer, pChannel->Looping);
    pChannel->State = CHANNEL_QUEUED;
    return true;
}

void audio_hardware::Pause(audio_channel* pChannel)
{
    if(pChannel->pBuffer)
        pChannel->pBuffer->Stop();
    pChannel->Playing = 0;
}

void audio_hardware::Resume(audio_channel* pChannel)
{
    if(pChannel->pBuffer)
        pChannel->pBuffer->Play(pChannel->Looping);
    pChannel->Playing = 1;
}

u32 audio_hardware::GetPosition(audio_channel* pChannel)
{
    // Bytes become 16-bit samples by halving; WrapBytes holds the full rounds a looping buffer has
    // already made.
    pChannel->Position = (pChannel->WrapBytes + pChannel->Cursor) / 2;
    return pChannel->Position;
}

static void audio_ResetChannelPlayState(audio_channel* pChannel)
{
    pChannel->Playing = 0;
    pChannel->Cursor = 0;
    pChannel->WrapBytes = 0;
    pChannel->Position = 0;
    pChannel->EndPosition = 0;
    // -1 means no position has been read yet, so the first check in IsStillPlaying can't mistake
    // it for a backward move. An EndPosition of 0 likewise means no end is set.
    pChannel->LastPosition = -1;
}

// Prepares a sound held whole in memory: picks the buffer size from the format, then decodes or
// copies all the data into it. Without a sample, a known format or a buffer, pBuffer ends up null
// and Service ends the channel when its start is asked.
void audio_hardware::SetUpHotBuffer(audio_channel* pChannel)
{
    audio_sample* pSample = pChannel->pSample;
    pChannel->pStream = nullptr;
    pChannel->OwnsStream = 0;
    audio_ResetChannelPlayState(pChannel);
    pChannel->Looping = 0;
    if(!pSample)
        return;
    // A Loop of 0 or -1 plays once.
    pChannel->Looping = (pSample->Loop != 0 && pSample->Loop != -1) ? 1 : 0;
    // 16-bit data stored under the ADPCM format: the size tells.
    if((u64)pSample->NSamples * 2 == pSample->DataSize)
        pSample->Format = AUDIO_FORMAT_PCM16;
    u32 Size = 0;
    // Each 36-byte block decodes to 128 bytes of 16-bit samples, and a part block is rounded up:
    // 1000 bytes count as 28 blocks, or 3584 bytes.
    if(pSample->Format == AUDIO_FORMAT_ADPCM)
        Size = (pSample->DataSize + 35) / 36 * 128;
    else if(pSample->Format == AUDIO_FORMAT_PCM16 || pSample->Format == AUDIO_FORMAT_RAW)
        Size = pSample->DataSize;
    mix_buffer* pBuffer = Size ? mix_CreateBuffer(Size, pSample->SampleRate) : nullptr;
    EnterSlots();
    pChannel->pBuffer = pBuffer;
    ExitSlots();
    if(!pBuffer)
        return;
    if(pSample->pData)
    {
        if(pSample->Format == AUDIO_FORMAT_ADPCM)
            FillAdpcm(pBuffer, pSample->pData, pSample->DataSize, 0, 0);
        else
            FillPcm(pBuffer, pSample->pData, pSample->DataSize);
    }
    pBuffer->SetCurrentPosition(0);
}

// Makes an empty buffer for a stream; no data is put in here. A channel without a sample gets the
// mixer's output rate.
void audio_hardware::SetUpStreamBuffer(audio_channel* pChannel)
{
    audio_sample* pSample = pChannel->pSample;
    pChannel->Looping = (pSample && pSample->Loop != 0) ? 1 : 0;
    // At two bytes a sample, 65535 samples make exactly 131070 bytes and play once; one more
    // sample keeps the looping.
    if(pSample && (u64)pSample->NSamples * 2 <= 131070)
        pChannel->Looping = 0; // the whole sound fits one half
    audio_ResetChannelPlayState(pChannel);
    mix_buffer* pBuffer = mix_CreateBuffer(AUDIO_STREAM_BUFFER_BYTES, pSample ? pSample->SampleRate : (u32)MIX_OUTPUT_RATE);
    if(pBuffer)
        pBuffer->SetCurrentPosition(0);
    EnterSlots();
    pChannel->pBuffer = pBuffer;
    ExitSlots();
}

// DestOffset and Limit count ADPCM bytes and are converted to PCM bytes at 128 for 36. With a
// Limit, the locked span covers all of it even when the source is shorter: a limit of 3600 and
// 1800 source bytes lock 12800 bytes, of which 6400 are decoded and the rest is silence. A Limit
// of 0 means the source length sets the span.
void audio_hardware::FillAdpcm(mix_buffer* pBuffer, const u8* pSource, u32 Bytes, u32 DestOffset, u32 Limit)
{
    if(!pBuffer)
        return;
    if(Limit && Bytes > Limit)
        Bytes = Limit;
    const u32 Span = (u32)((u64)(Limit ? Limit : Bytes) * 128 / 36);
    const u32 PcmOffset = (u32)((u64)DestOffset * 128 / 36);
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    if(!pBuffer->Lock(PcmOffset, Span, &p1, &n1, &p2, &n2))
        return;
    u8* pOut = (u8*)p1;
    const u32 Blocks = Bytes / AUDIO_ADPCM_BLOCK_BYTES;
    u32 Decoded = 0;
    // Stops before a block that would not fit whole into the locked part.
    for(u32 b = 0; b < Blocks && Decoded + 128 <= n1; b++)
    {
        s16 Tmp[ADPCM_SAMPLES_PER_BLOCK];
        if(!adpcm_DecodeMonoBlock(pSource + b * AUDIO_ADPCM_BLOCK_BYTES, Tmp))
        {
            q_DebugMsg("Malformed input data\n");
            // Going back to 0 makes the memset below silence the whole span, including the blocks
            // already decoded.
            Decoded = 0;
            break;
        }
        std::memcpy(pOut + Decoded, Tmp, sizeof(Tmp));
        Decoded += 128;
    }
    if(Decoded < n1)
        std::memset(pOut + Decoded, 0, n1 - Decoded);
    pBuffer->Unlock();
}

void audio_hardware::FillPcm(mix_buffer* pBuffer, const u8* pSource, u32 Bytes, u32 DestOffset)
{
    if(!pBuffer)
        return;
    void* p1;
    void* p2;
    u32 n1;
    u32 n2;
    const u32 Size = pBuffer->GetSize();
    if(DestOffset >= Size)
        return;
    // The offset is below Size here, so the subtraction can't wrap. The copy ends within the
    // buffer and needs only the first locked part.
    if(Bytes > Size - DestOffset)
        Bytes = Size - DestOffset;
    if(!Bytes || !pBuffer->Lock(DestOffset, Bytes, &p1, &n1, &p2, &n2))
        return;
    std::memcpy(p1, pSource, n1);
    pBuffer->Unlock();
}

// Answers whether the sound goes on, and updates the position on the way. Channels with a stream
// skip that update, so their Position has to be kept by other code.
bool audio_hardware::IsStillPlaying(audio_channel* pChannel)
{
    if(!pChannel->pBuffer)
        return false;
    if(!pChannel->pStream)
    {
        pChannel->Cursor = pChannel->pBuffer->GetCurrentPosition();
        u32 Position = (pChannel->WrapBytes + pChannel->Cursor) / 2;
        // A position that moves back means the buffer wrapped. In a looping buffer of 1000 bytes,
        // a cursor going from 900 to 100 takes the position from 450 to 50; adding 1000 to
        // WrapBytes makes it 550.
        if(pChannel->LastPosition != -1 && Position < (u32)pChannel->LastPosition)
        {
            if(!pChannel->Looping)
                return false;
            // A looping buffer went round: keep counting the position forward
            // instead of taking the backward move for the end of the sound.
            pChannel->WrapBytes += pChannel->pBuffer->GetSize();
            Position = (pChannel->WrapBytes + pChannel->Cursor) / 2;
        }
        pChannel->Position = Position;
        pChannel->LastPosition = (s32)Position;
    }
    if(pChannel->EndPosition && pChannel->Position >= pChannel->EndPosition)
        return false;
    return (pChannel->pBuffer->GetStatus() & MIX_STATUS_PLAYING) != 0;
}

// One pass over the used channels: carries out changed levels first, then moves each channel's
// state on by at most one step.
void audio_hardware::Service()
{
    if(!m_bDevice)
        return;
    // Takes the tick and clears it in one operation, so each tick is used by one pass only.
    // Starts, pauses and resumes wait for it, which lets requests made together take effect
    // together.
    const s32 bTick = m_FrameTick.exchange(0);
    m_bQueuedMark = 0;
    audio_channel* pHead = g_AudioChannelMgr.GetUsedHead();
    for(audio_channel* c = pHead->pNext; c != pHead; c = c->pNext)
    {
        // Without a buffer the dirty bits are kept until there is one.
        if(c->Dirty && c->pBuffer)
        {
            if(c->Dirty & CHANNEL_DIRTY_VOLUME)
                c->pBuffer->SetVolume(audio_VolumeToHundredths(c->Volume));
            if((c->Dirty & CHANNEL_DIRTY_PITCH) && c->State == CHANNEL_PLAYING && c->pSample)
                c->pBuffer->SetFrequency(audio_PitchToFrequency(c->pSample->SampleRate, c->Pitch));
            // The mixer pans by the first two speaker gains; the effect send
            // is kept but not applied (no effect bus).
            if(c->Dirty & CHANNEL_DIRTY_GAINS)
                ApplyGains(c);
            c->Dirty = 0;
        }
        switch(c->State)
        {
        case CHANNEL_START_ASKED:
        {
            if(!c->pBuffer)
            {
                // Nothing to play (no data, or no buffer could be made): the
                // channel ends at once rather than waiting for a tick.
                Release(c);
                c->State = CHANNEL_ENDED;
                break;
            }
            s32 bMay = bTick;
            audio_voice* pVoice = c->pElement ? c->pElement->pVoice : nullptr;
            // A voice marked 2 starts without waiting for the tick. The mark is cleared after the
            // walk and not here, so the voice's other channels see it in the same pass.
            if(pVoice && pVoice->QueuedStart == 2)
            {
                bMay = 1;
                m_bQueuedMark = 1;
            }
            if(c->pStream)
            {
                // A stream waits for its first decoded read and not for the tick, since its buffer
                // holds nothing to play before that.
                bMay = c->pStream->ReadsDecoded.load() > 0;
                m_bQueuedMark = 0;
            }
            if(bMay)
            {
                Play(c);
                c->State = CHANNEL_PLAYING;
            }
            break;
        }
        case CHANNEL_QUEUED:
            // The mixer starts it on the frame after its leader's last.
            if(!c->pBuffer)
            {
                Release(c);
                c->State = CHANNEL_ENDED;
            }
            else if(c->pBuffer->GetStatus() & MIX_STATUS_PLAYING)
            {
                c->Playing = 1;
                c->State = CHANNEL_PLAYING;
            }
            break;
        case CHANNEL_PLAYING:
            // Ended channels stay linked with InUse at 0, which is how audio_channel_mgr::Update
            // recognises them.
            if(!IsStillPlaying(c))
            {
                Release(c);
                c->State = CHANNEL_ENDED;
            }
            break;
        case CHANNEL_PAUSE_ASKED:
            if(!c->pBuffer)
            {
                Release(c);
                c->State = CHANNEL_ENDED;
            }
            else if(bTick)
            {
                Pause(c);
                c->State = CHANNEL_PAUSED;
            }
            break;
        case CHANNEL_RESUME_ASKED:
            if(!c->pBuffer)
            {
                Release(c);
                c->State = CHANNEL_ENDED;
            }
            else if(bTick)
            {
                Resume(c);
                c->State = CHANNEL_PLAYING;
            }
            break;
        default:
            break;
        }
    }
    if(m_bQueuedMark)
    {
        // Clears the marks now that every channel has had its turn; the voice's later starts wait
        // for a tick again.
        for(audio_channel* c = pHead->pNext; c != pHead; c = c->pNext)
        {
            audio_voice* pVoice = c->pElement ? c->pElement->pVoice : nullptr;
            if(pVoice && pVoice->QueuedStart == 2)
                pVoice->QueuedStart = 0;
        }
    }
}
