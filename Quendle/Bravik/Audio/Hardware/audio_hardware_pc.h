// The sound hardware layer: the output device (our software mixer), one mixer
// buffer per channel in use, the filling of buffers with sample data and the
// 10 ms service that moves the 64 channels through their states. The main
// thread acquires and releases channels; the periodic update thread runs the
// service under the hardware lock; stream completions (I/O dispatcher) fill
// stream buffers under the buffer-slot lock only.
#pragma once
#include <atomic>

#include "q_threads.h"
#include "q_types.h"

class mix_buffer;
struct audio_element;
struct audio_sample;
struct audio_stream;

enum
{
    AUDIO_MAX_CHANNELS = 64,
    AUDIO_STREAM_BUFFER_BYTES = 262144, // ring of two halves
    AUDIO_STREAM_HALF_BYTES = 131072,
    AUDIO_ADPCM_BLOCK_BYTES = 36,
    AUDIO_ADPCM_BLOCK_SAMPLES = 64,
};

// Channel states.
enum
{
    CHANNEL_IDLE = 0,
    CHANNEL_START_ASKED = 1,
    CHANNEL_PLAYING = 2,
    CHANNEL_PAUSE_ASKED = 3,
    CHANNEL_PAUSED = 4,
    CHANNEL_RESUME_ASKED = 5,
    CHANNEL_ENDED = 6,
    CHANNEL_QUEUED = 7, // its buffer waits in the mixer behind another channel's
};

// Channel dirty bits.
enum
{
    CHANNEL_DIRTY_VOLUME = 1,
    CHANNEL_DIRTY_GAINS = 2,
    CHANNEL_DIRTY_PITCH = 4,
    CHANNEL_DIRTY_EFFECT_SEND = 8,
};

struct audio_channel
{
    audio_channel* pPrev;
    audio_channel* pNext;
    s32 Kind;
    audio_sample* pSample; // for a streamed sample: the copy inside its stream
    audio_element* pElement;
    u32 Cursor;
    s32 LastPosition;
    u32 WrapBytes;
    u32 Position;
    u32 EndPosition;
    f32 Volume;
    f32 Pitch;
    f32 Pan;
    f32 Gains[4];
    f32 EffectSend;
    u32 Dirty;
    s32 Priority;
    s32 State;
    audio_stream* pStream;
    s32 OwnsStream;
    mix_buffer* pBuffer;
    s32 Playing;
    s32 InUse;
    s32 Looping;
};

// DirectSound-style conversions: hundredths of a decibel (0 .. -10,000) and
// a frequency clamped to 100 .. 200,000 Hz.
s32 audio_VolumeToHundredths(f32 Volume);
u32 audio_PitchToFrequency(u32 SampleRate, f32 Pitch);
// The mixer's left and right gains for a channel's speaker gains: the balance
// of the first two (left, right), the louder side at full level; centred
// (1, 1) with fewer than two speakers or when both are silent.
void audio_GainsToPan(const f32* pGains, s32 SpeakerCount, f32* pLeft, f32* pRight);

class audio_hardware
{
public:
    void Init();
    void Kill();
    bool HasDevice() const { return m_bDevice != 0; }
    s32 ChannelCount() const { return m_bDevice ? AUDIO_MAX_CHANNELS : 0; }
    audio_channel* GetChannels() { return m_Channels; }

    // The hardware lock (recursive); taken after the voice mutex.
    void Lock();
    void Unlock();
    s32 GetLockDepth() const { return m_LockDepth; }
    // The buffer-slot lock: innermost of the audio locks.
    void EnterSlots() { m_Slots.Enter(); }
    void ExitSlots() { m_Slots.Exit(); }

    s32 Allocate(audio_channel* pChannel);
    void Release(audio_channel* pChannel);
    void Play(audio_channel* pChannel);
    // Queues the channel's buffer in the mixer to start on the frame after
    // pLeader's last (CHANNEL_QUEUED until the mixer has started it); false
    // when either has no buffer.
    bool PlayAfter(audio_channel* pChannel, audio_channel* pLeader);
    void Pause(audio_channel* pChannel);
    void Resume(audio_channel* pChannel);
    u32 GetPosition(audio_channel* pChannel);
    void SetUpHotBuffer(audio_channel* pChannel);
    void SetUpStreamBuffer(audio_channel* pChannel);
    // Decodes Bytes of mono ADPCM into the buffer at the PCM place of
    // DestOffset (ADPCM bytes); Limit (ADPCM bytes, 0 none) bounds the span.
    static void FillAdpcm(mix_buffer* pBuffer, const u8* pSource, u32 Bytes, u32 DestOffset, u32 Limit);
    static void FillPcm(mix_buffer* pBuffer, const u8* pSource, u32 Bytes, u32 DestOffset = 0);
    bool IsStillPlaying(audio_channel* pChannel);

    // The 10 ms service (periodic update thread, under the hardware lock).
    void Service();
    void SetFrameTick() { m_FrameTick.store(1); }
    // The speaker count of the gain tables (audio_mgr::SetSpeakerConfig).
    void SetSpeakerCount(s32 Count) { m_SpeakerCount.store(Count); }

private:
    audio_channel m_Channels[AUDIO_MAX_CHANNELS] = {};
    qmutex m_Lock;
    qmutex m_Slots;
    s32 m_LockDepth = 0;
    s32 m_bDevice = 0;
    s32 m_bQueuedMark = 0;
    std::atomic<s32> m_FrameTick{0};
    std::atomic<s32> m_SpeakerCount{2};
    void ApplyGains(audio_channel* pChannel);
    void ApplyStartValues(audio_channel* pChannel);
};

extern audio_hardware g_AudioHardware;

// Channel manager: hands the hardware channels to elements by priority.
class audio_channel_mgr
{
public:
    void Init();
    void Kill() {}
    s32 Acquire(audio_element* pElement);
    void Release(audio_channel* pChannel);
    void Start(audio_channel* pChannel) { pChannel->State = CHANNEL_START_ASKED; }
    void Pause(audio_channel* pChannel) { pChannel->State = CHANNEL_PAUSE_ASKED; }
    void Resume(audio_channel* pChannel) { pChannel->State = CHANNEL_RESUME_ASKED; }
    s32 IsActive(audio_channel* pChannel) const { return pChannel->InUse; }
    void SetVolume(audio_channel* pChannel, f32 Volume);
    void SetGains(audio_channel* pChannel, const f32* pGains);
    void SetPitch(audio_channel* pChannel, f32 Pitch);
    void SetEffectSend(audio_channel* pChannel, f32 Send);
    void SetPriority(audio_channel* pChannel, s32 Priority);
    void Update();
    void ReleaseChannel(audio_channel* pChannel, s32 bToFreeList, s32 bFreeElement);

    audio_channel* GetUsedHead() { return &m_UsedHead; }
    s32 GetUsedCount() const;

private:
    void InsertSorted(audio_channel* pChannel);
    static void Unlink(audio_channel* pChannel);

    audio_channel m_FreeHead = {};
    audio_channel m_UsedHead = {};
};

extern audio_channel_mgr g_AudioChannelMgr;
