// Software mixer behind one SDL audio device. Every source is a ring of
// 16-bit frames (mono or interleaved stereo) read at its own rate with linear
// interpolation and added to the output by its left and right gains. Sources
// whose two gains are equal (every buffer of the engine unless panned) go to
// one shared accumulator, so the common case costs one add per frame.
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
    u32 NFrames = 0;
    s32 Channels = 1;
    u64 Pos = 0;  // 32.32 fixed point, in frames
    u64 Step = 0; // 32.32 frames advanced per output frame
    f32 Gain = 1.0f;
    f32 PanL = 1.0f;
    f32 PanR = 1.0f;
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

// The read position of a source for one output frame: the frame index and
// the fraction toward the next; false when a one-shot source has ended (it
// stops with its cursor back at 0).
inline bool mix_Advance(mix_source& S, u64& Pos, u64 End, bool bLooping)
{
    if(Pos < End)
        return true;
    if(!bLooping)
    {
        S.bPlaying = 0;
        Pos = 0;
        return false;
    }
    Pos %= End;
    return true;
}

// Adds a mono source with equal gains into Acc for Frames frames (the mixer
// lock is held). The common case: kept as lean as the loop can be.
void mix_AddCentred(mix_source& S, f32* pAcc, s32 Frames)
{
    const s16* pData = S.pData;
    const u32 N = S.NFrames;
    const u64 End = (u64)N << 32;
    const f32 Gain = S.Gain * S.PanL;
    u64 Pos = S.Pos;
    const u64 Step = S.Step;
    for(s32 f = 0; f < Frames; f++)
    {
        if(Pos >= End)
        {
            if(!S.bLooping)
            {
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

// Adds a panned mono source or a stereo source (its left to the left, its
// right to the right) into the side accumulators.
void mix_AddSides(mix_source& S, f32* pAccL, f32* pAccR, s32 Frames)
{
    const s16* pData = S.pData;
    const u32 N = S.NFrames;
    const u64 End = (u64)N << 32;
    const f32 GainL = S.Gain * S.PanL;
    const f32 GainR = S.Gain * S.PanR;
    const bool bLooping = S.bLooping != 0;
    const u32 Stride = S.Channels == 2 ? 2 : 1;
    const u32 Second = Stride - 1; // 0: a mono source feeds both sides from one sample
    u64 Pos = S.Pos;
    const u64 Step = S.Step;
    for(s32 f = 0; f < Frames; f++)
    {
        if(!mix_Advance(S, Pos, End, bLooping))
            break;
        const u32 i = (u32)(Pos >> 32);
        const f32 Frac = (f32)(u32)Pos * (1.0f / 4294967296.0f);
        const u32 Next = (i + 1 < N) ? i + 1 : (bLooping ? 0 : i);
        const s16* pA = pData + (size_t)i * Stride;
        const s16* pB = pData + (size_t)Next * Stride;
        const f32 al = pA[0], bl = pB[0];
        const f32 ar = pA[Second], br = pB[Second];
        pAccL[f] += (al + (bl - al) * Frac) * GainL;
        pAccR[f] += (ar + (br - ar) * Frac) * GainR;
        Pos += Step;
    }
    S.Pos = Pos;
}

s16 mix_Clip(f32 v)
{
    v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    return (s16)std::lrintf(v);
}

void SDLCALL mix_DeviceCallback(void*, Uint8* pStream, int Len)
{
    mix_Render((s16*)pStream, Len / 4);
}
} // namespace

s32 mix_buffer::Lock(u32 Offset, u32 Bytes, void** ppData1, u32* pBytes1, void** ppData2, u32* pBytes2)
{
    mix_source* S = m_pSource;
    const u32 Size = S->NFrames * (u32)S->Channels * 2;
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
    return (u32)(m_pSource->Pos >> 32) * 2 * (u32)m_pSource->Channels;
}

void mix_buffer::SetCurrentPosition(u32 Bytes)
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    u32 Frame = Bytes / (2 * (u32)m_pSource->Channels);
    if(Frame >= m_pSource->NFrames)
        Frame = 0;
    m_pSource->Pos = (u64)Frame << 32;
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

void mix_buffer::SetPan(f32 Left, f32 Right)
{
    // NaN and out-of-range gains are brought into 0 .. 1.
    Left = (Left > 0.0f) ? (Left < 1.0f ? Left : 1.0f) : 0.0f;
    Right = (Right > 0.0f) ? (Right < 1.0f ? Right : 1.0f) : 0.0f;
    std::lock_guard<std::mutex> Guard(s_MixLock);
    m_pSource->PanL = Left;
    m_pSource->PanR = Right;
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
    return m_pSource->NFrames * 2 * (u32)m_pSource->Channels;
}

void mix_buffer::Release()
{
    mix_source* S = m_pSource;
    s16* pData;
    {
        std::lock_guard<std::mutex> Guard(s_MixLock);
        pData = S->pData;
        S->pData = nullptr;
        S->NFrames = 0;
        S->bPlaying = 0;
        S->bUsed = 0;
    }
    delete[] pData;
}

mix_buffer* mix_CreateBuffer(u32 Bytes, u32 SampleRate, s32 Channels)
{
    if(Channels != 1 && Channels != 2)
        return nullptr;
    const u32 NFrames = Bytes / (2 * (u32)Channels);
    if(NFrames == 0)
        return nullptr;
    const size_t NValues = (size_t)NFrames * (size_t)Channels;
    s16* pData = new(std::nothrow) s16[NValues];
    if(!pData)
        return nullptr;
    std::memset(pData, 0, NValues * 2);
    std::lock_guard<std::mutex> Guard(s_MixLock);
    for(mix_source& S : s_MixSources)
    {
        if(S.bUsed)
            continue;
        S.bUsed = 1;
        S.pData = pData;
        S.NFrames = NFrames;
        S.Channels = Channels;
        S.Pos = 0;
        S.Step = mix_StepFor(SampleRate);
        S.Gain = 1.0f;
        S.PanL = 1.0f;
        S.PanR = 1.0f;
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
    f32 AccC[CHUNK];
    f32 AccL[CHUNK];
    f32 AccR[CHUNK];
    std::lock_guard<std::mutex> Guard(s_MixLock);
    for(s32 Done = 0; Done < Frames; Done += CHUNK)
    {
        const s32 n = (Frames - Done < CHUNK) ? Frames - Done : (s32)CHUNK;
        std::memset(AccC, 0, sizeof(f32) * n);
        bool bSides = false;
        for(mix_source& S : s_MixSources)
        {
            if(!S.bUsed || !S.bPlaying || !S.NFrames)
                continue;
            const bool bCentred = S.Channels == 1 && S.PanL == S.PanR;
            if(!bCentred && !bSides)
            {
                // The side accumulators are cleared only once a chunk needs them.
                std::memset(AccL, 0, sizeof(f32) * n);
                std::memset(AccR, 0, sizeof(f32) * n);
                bSides = true;
            }
            if(bCentred)
                mix_AddCentred(S, AccC, n);
            else
                mix_AddSides(S, AccL, AccR, n);
        }
        s16* p = pOut + Done * 2;
        if(!bSides)
        {
            for(s32 f = 0; f < n; f++)
            {
                const s16 v = mix_Clip(AccC[f]);
                p[f * 2] = v;
                p[f * 2 + 1] = v;
            }
        }
        else
        {
            for(s32 f = 0; f < n; f++)
            {
                p[f * 2] = mix_Clip(AccC[f] + AccL[f]);
                p[f * 2 + 1] = mix_Clip(AccC[f] + AccR[f]);
            }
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
