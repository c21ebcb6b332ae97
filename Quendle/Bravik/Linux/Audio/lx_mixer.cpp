// Software mixer behind one SDL audio device. Every source is a mono 16-bit
// ring of samples read at its own rate with linear interpolation and added,
// centred, to both output channels (buffers of the engine play centred).
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "q_debug.h"

struct mix_source
{
    mix_buffer Buffer;   // the caller's handle
    s16* pData = nullptr;
    u32 NSamples = 0;
    u64 Pos = 0;  // 32.32 fixed point, in samples
    u64 Step = 0; // 32.32 samples advanced per output frame
    f32 Gain = 1.0f;
    s32 bPlaying = 0;
    s32 bLooping = 0;
    s32 bUsed = 0;
};

namespace
{
std::mutex s_MixLock; // guards every source's play state; held for one mixing pass at most
mix_source s_MixSources[MIX_MAX_BUFFERS];
SDL_AudioDeviceID s_MixDevice = 0;
std::atomic<s64> s_MixFrames{0};
s32 s_MixSdlStarted = 0;

u64 mix_StepFor(u32 Hz)
{
    if(Hz < MIX_FREQUENCY_MIN)
        Hz = MIX_FREQUENCY_MIN;
    if(Hz > MIX_FREQUENCY_MAX)
        Hz = MIX_FREQUENCY_MAX;
    return ((u64)Hz << 32) / MIX_OUTPUT_RATE;
}

// Adds one source into Acc (mono) for Frames frames; the mixer lock is held.
void mix_AddSource(mix_source& S, f32* pAcc, s32 Frames)
{
    const s16* pData = S.pData;
    const u32 N = S.NSamples;
    const u64 End = (u64)N << 32;
    const f32 Gain = S.Gain;
    u64 Pos = S.Pos;
    const u64 Step = S.Step;
    for(s32 f = 0; f < Frames; f++)
    {
        if(Pos >= End)
        {
            if(!S.bLooping)
            {
                // A one-shot buffer stops at its end with the cursor back at 0.
                S.bPlaying = 0;
                Pos = 0;
                break;
            }
            Pos %= End;
        }
        const u32 i = (u32)(Pos >> 32);
        const f32 Frac = (f32)(u32)Pos * (1.0f / 4294967296.0f);
        const f32 a = pData[i];
        f32 b;
        if(i + 1 < N)
            b = pData[i + 1];
        else
            b = S.bLooping ? pData[0] : a;
        pAcc[f] += (a + (b - a) * Frac) * Gain;
        Pos += Step;
    }
    S.Pos = Pos;
}

void SDLCALL mix_DeviceCallback(void*, Uint8* pStream, int Len)
{
    mix_Render((s16*)pStream, Len / 4);
}
} // namespace

s32 mix_buffer::Lock(u32 Offset, u32 Bytes, void** ppData1, u32* pBytes1, void** ppData2, u32* pBytes2)
{
    mix_source* S = m_pSource;
    const u32 Size = S->NSamples * 2;
    if(ppData2)
        *ppData2 = nullptr;
    if(pBytes2)
        *pBytes2 = 0;
    if(Size == 0 || Offset >= Size || Bytes > Size)
    {
        *ppData1 = nullptr;
        *pBytes1 = 0;
        return 0;
    }
    *ppData1 = (u8*)S->pData + Offset;
    const u32 First = (Offset + Bytes <= Size) ? Bytes : Size - Offset;
    *pBytes1 = First;
    if(First < Bytes && ppData2 && pBytes2)
    {
        *ppData2 = S->pData;
        *pBytes2 = Bytes - First;
    }
    return 1;
}

void mix_buffer::Unlock()
{
    // Writers fill memory the output thread is not reading; the fence makes
    // the bytes visible before the next pass reads them.
    std::atomic_thread_fence(std::memory_order_release);
}

void mix_buffer::Play(s32 bLooping)
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    m_pSource->bLooping = bLooping ? 1 : 0;
    m_pSource->bPlaying = 1;
}

void mix_buffer::Stop()
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    m_pSource->bPlaying = 0;
}

u32 mix_buffer::GetCurrentPosition() const
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    return (u32)(m_pSource->Pos >> 32) * 2;
}

void mix_buffer::SetCurrentPosition(u32 Bytes)
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    u32 Sample = Bytes / 2;
    if(Sample >= m_pSource->NSamples)
        Sample = 0;
    m_pSource->Pos = (u64)Sample << 32;
}

void mix_buffer::SetVolume(s32 Hundredths)
{
    if(Hundredths < MIX_VOLUME_MIN)
        Hundredths = MIX_VOLUME_MIN;
    if(Hundredths > MIX_VOLUME_MAX)
        Hundredths = MIX_VOLUME_MAX;
    const f32 Gain = (Hundredths <= MIX_VOLUME_MIN) ? 0.0f : (f32)std::pow(10.0, Hundredths / 2000.0);
    std::lock_guard<std::mutex> Guard(s_MixLock);
    m_pSource->Gain = Gain;
}

void mix_buffer::SetFrequency(u32 Hz)
{
    const u64 Step = mix_StepFor(Hz);
    std::lock_guard<std::mutex> Guard(s_MixLock);
    m_pSource->Step = Step;
}

u32 mix_buffer::GetStatus() const
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    u32 Status = 0;
    if(m_pSource->bPlaying)
        Status |= MIX_STATUS_PLAYING | (m_pSource->bLooping ? MIX_STATUS_LOOPING : 0);
    return Status;
}

u32 mix_buffer::GetSize() const
{
    return m_pSource->NSamples * 2;
}

void mix_buffer::Release()
{
    mix_source* S = m_pSource;
    s16* pData;
    {
        std::lock_guard<std::mutex> Guard(s_MixLock);
        pData = S->pData;
        S->pData = nullptr;
        S->NSamples = 0;
        S->bPlaying = 0;
        S->bUsed = 0;
    }
    delete[] pData;
}

mix_buffer* mix_CreateBuffer(u32 Bytes, u32 SampleRate)
{
    const u32 N = Bytes / 2;
    if(N == 0)
        return nullptr;
    s16* pData = new(std::nothrow) s16[N];
    if(!pData)
        return nullptr;
    std::memset(pData, 0, (size_t)N * 2);
    std::lock_guard<std::mutex> Guard(s_MixLock);
    for(mix_source& S : s_MixSources)
    {
        if(S.bUsed)
            continue;
        S.bUsed = 1;
        S.pData = pData;
        S.NSamples = N;
        S.Pos = 0;
        S.Step = mix_StepFor(SampleRate);
        S.Gain = 1.0f;
        S.bPlaying = 0;
        S.bLooping = 0;
        S.Buffer.m_pSource = &S;
        return &S.Buffer;
    }
    delete[] pData;
    return nullptr;
}

void mix_Render(s16* pOut, s32 Frames)
{
    enum { CHUNK = 256 };
    f32 Acc[CHUNK];
    std::lock_guard<std::mutex> Guard(s_MixLock);
    for(s32 Done = 0; Done < Frames; Done += CHUNK)
    {
        const s32 n = (Frames - Done < CHUNK) ? Frames - Done : (s32)CHUNK;
        std::memset(Acc, 0, sizeof(f32) * n);
        for(mix_source& S : s_MixSources)
            if(S.bUsed && S.bPlaying && S.NSamples)
                mix_AddSource(S, Acc, n);
        s16* p = pOut + Done * 2;
        for(s32 f = 0; f < n; f++)
        {
            f32 v = Acc[f];
            v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
            const s16 s = (s16)std::lrintf(v);
            p[f * 2] = s;
            p[f * 2 + 1] = s;
        }
    }
    s_MixFrames.fetch_add(Frames, std::memory_order_relaxed);
}

s64 mix_GetFramesRendered()
{
    return s_MixFrames.load(std::memory_order_relaxed);
}

s32 mix_Init()
{
    if(s_MixDevice)
        return 1;
    s_MixFrames = 0;
    if(SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        q_DebugMsg("mix_Init: no audio: %s\n", SDL_GetError());
        return 0;
    }
    s_MixSdlStarted = 1;
    SDL_AudioSpec Want;
    SDL_AudioSpec Have;
    SDL_zero(Want);
    SDL_zero(Have);
    Want.freq = MIX_OUTPUT_RATE;
    Want.format = AUDIO_S16SYS;
    Want.channels = 2;
    Want.samples = 512;
    Want.callback = mix_DeviceCallback;
    s_MixDevice = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
    if(!s_MixDevice)
    {
        q_DebugMsg("mix_Init: cannot open the audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_MixSdlStarted = 0;
        return 0;
    }
    SDL_PauseAudioDevice(s_MixDevice, 0);
    return 1;
}

void mix_Kill()
{
    if(s_MixDevice)
    {
        SDL_CloseAudioDevice(s_MixDevice);
        s_MixDevice = 0;
    }
    if(s_MixSdlStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_MixSdlStarted = 0;
    }
    for(mix_source& S : s_MixSources)
        if(S.bUsed)
            S.Buffer.Release();
}

s32 mix_IsOpen()
{
    return s_MixDevice != 0;
}
