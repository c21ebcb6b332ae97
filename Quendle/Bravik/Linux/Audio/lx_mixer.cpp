// Software mixer behind one SDL audio device. Every source is a ring of
// 16-bit frames (mono or interleaved stereo) read at its own rate with linear
// interpolation and added to the output by its left and right gains. Sources
// whose two gains are equal (every buffer of the engine unless panned) go to
// one shared accumulator, so the common case costs one add per frame. The
// sum passes a limiter on its way out, so the output never clips.
// A volume change, a stop or a release never steps the output: the applied
// volume ramps over MIX_RAMP_FRAMES, and a released buffer keeps its slot
// until its fade-out is mixed. A queued buffer starts inside the same mixing
// pass, on the frame after its leader's last, reading on from the leader's
// last frame: the two sound as one.
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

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
    f32 Gain = 1.0f;    // the volume asked for
    f32 CurGain = 1.0f; // the volume applied now (moves toward Gain, or 0 when stopping)
    f32 RampStep = 0.0f;
    s32 RampLeft = 0;   // output frames the ramp still runs
    f32 PanL = 1.0f;    // the side gains asked for
    f32 PanR = 1.0f;
    f32 CurPanL = 1.0f; // the side gains applied now (they glide to the asked ones like the volume)
    f32 CurPanR = 1.0f;
    f32 PanStepL = 0.0f;
    f32 PanStepR = 0.0f;
    s32 PanRampLeft = 0; // output frames the pan's glide still runs
    s32 bPlaying = 0;
    s32 bLooping = 0;
    s32 bUsed = 0;     // the slot holds a buffer, live or released
    s32 bReleased = 0; // its handle is gone: the slot frees itself once silent
    s32 bStopping = 0; // fading out: stops where the fade ends
    mix_source* pFollower = nullptr; // starts on the frame after this one's last
    mix_source* pLeader = nullptr;   // the source this one is queued behind
    s32 bFollowerLoops = 0;
    u32 Stamp = 0; // the mixing chunk that last took this source

    // Back to an empty slot (the handle inside stays where it is).
    void Clear()
    {
        pData = nullptr;
        NFrames = 0;
        Channels = 1;
        Pos = Step = 0;
        Gain = CurGain = 1.0f;
        RampStep = 0.0f;
        RampLeft = 0;
        PanL = PanR = CurPanL = CurPanR = 1.0f;
        PanStepL = PanStepR = 0.0f;
        PanRampLeft = 0;
        bPlaying = bLooping = bUsed = bReleased = bStopping = 0;
        pFollower = pLeader = nullptr;
        bFollowerLoops = 0;
    }
};

namespace
{
// Released buffers keep their slot until their fade-out is heard: twice the
// buffer limit, so 64 live buffers always find a slot.
constexpr s32 MIX_SLOTS = MIX_MAX_BUFFERS * 2;

std::mutex s_MixLock; // guards every source's play state; held for one mixing pass at most
mix_source s_MixSources[MIX_SLOTS];
SDL_AudioDeviceID s_MixDevice = 0;
std::atomic<s64> s_MixFrames{0};
s32 s_MixSdlStarted = 0;
s32 s_MixManual = 0;
s32 s_MixManualOpen = 0;
u32 s_MixStamp = 0;

u64 mix_StepFor(u32 Hz)
{
    if(Hz < MIX_FREQUENCY_MIN)
        Hz = MIX_FREQUENCY_MIN;
    if(Hz > MIX_FREQUENCY_MAX)
        Hz = MIX_FREQUENCY_MAX;
    return ((u64)Hz << 32) / MIX_OUTPUT_RATE;
}

// Points the source's applied volume at its target (0 while stopping): a
// playing source ramps there over MIX_RAMP_FRAMES, a silent one jumps.
void mix_Retarget(mix_source& S)
{
    const f32 Target = S.bStopping ? 0.0f : S.Gain;
    if(!S.bPlaying)
    {
        S.CurGain = Target;
        S.RampLeft = 0;
        return;
    }
    if(S.CurGain == Target && S.RampLeft == 0)
        return;
    S.RampStep = (Target - S.CurGain) / (f32)MIX_RAMP_FRAMES;
    S.RampLeft = MIX_RAMP_FRAMES;
}

// Takes a source out of the queue it waits in (as a follower).
void mix_Unqueue(mix_source& S)
{
    if(S.pLeader && S.pLeader->pFollower == &S)
        S.pLeader->pFollower = nullptr;
    S.pLeader = nullptr;
}

// Starts the source queued behind S at once, from its beginning, at its level.
mix_source* mix_StartFollower(mix_source& S)
{
    mix_source* F = S.pFollower;
    S.pFollower = nullptr;
    if(!F)
        return nullptr;
    F->pLeader = nullptr;
    F->bPlaying = 1;
    F->bStopping = 0;
    F->bLooping = F->bFollowerLoops;
    F->Pos = 0;
    F->CurGain = F->Gain;
    F->RampLeft = 0;
    return F;
}

// Mixes frames [From, To) of the source into the accumulators (centred: one
// accumulator for both sides). Returns the frame where it stopped making
// sound: To, or earlier when a one-shot source ran out or a fade-out ended.
// A source that ran out leaves bPlaying clear with its cursor back at 0 (its
// follower then takes over there); a finished fade-out leaves the cursor.
template <bool kCentred>
s32 mix_Span(mix_source& S, f32* pAccC, f32* pAccL, f32* pAccR, s32 From, s32 To, bool& bRanOut)
{
    const s16* pData = S.pData;
    const u32 N = S.NFrames;
    const u64 End = (u64)N << 32;
    const u32 Stride = S.Channels == 2 ? 2 : 1;
    const u32 Second = Stride - 1; // 0: a mono source feeds both sides from one sample
    const bool bLooping = S.bLooping != 0;
    // The frame after the last: the buffer's own first when it loops, its
    // follower's first when one waits with the same layout (the two then join
    // as one sound), else the last held.
    const mix_source* F = S.pFollower;
    const s16* pAfter = bLooping ? pData
                                 : (F && F->pData && F->Channels == S.Channels && F->Step == S.Step ? F->pData : nullptr);
    u64 Pos = S.Pos;
    const u64 Step = S.Step;
    f32 Gain = S.CurGain;
    // A moved pan (a 3D sound turning round the listener) glides to its new
    // gains, so it never steps the output.
    f32 PanL = S.CurPanL, PanR = S.CurPanR;
    s32 f = From;
    while(f < To)
    {
        // Frames until the ramp (if any) ends: a ramped run, then a steady one.
        const bool bRamp = S.RampLeft > 0;
        const s32 Run = bRamp ? (To - f < S.RampLeft ? To - f : S.RampLeft) : To - f;
        const f32 dGain = bRamp ? S.RampStep : 0.0f;
        s32 k = 0;
        for(; k < Run; k++)
        {
            if(Pos >= End)
            {
                if(!bLooping)
                    break;
                Pos %= End;
            }
            const u32 i = (u32)(Pos >> 32);
            const f32 Frac = (f32)(u32)Pos * (1.0f / 4294967296.0f);
            const s16* pA = pData + (size_t)i * Stride;
            const s16* pB = (i + 1 < N) ? pA + Stride : (pAfter ? pAfter : pA);
            Gain += dGain;
            const f32 al = pA[0];
            const f32 bl = pB[0];
            if(kCentred)
                pAccC[f + k] += (al + (bl - al) * Frac) * (Gain * PanL);
            else
            {
                const f32 ar = pA[Second];
                const f32 br = pB[Second];
                if(S.PanRampLeft > 0)
                {
                    PanL += S.PanStepL;
                    PanR += S.PanStepR;
                    if(--S.PanRampLeft == 0)
                        PanL = S.PanL, PanR = S.PanR; // exact at the glide's end
                }
                pAccL[f + k] += (al + (bl - al) * Frac) * Gain * PanL;
                pAccR[f + k] += (ar + (br - ar) * Frac) * Gain * PanR;
            }
            Pos += Step;
        }
        f += k;
        if(bRamp)
        {
            S.RampLeft -= k;
            if(S.RampLeft <= 0)
            {
                S.RampLeft = 0;
                Gain = S.bStopping ? 0.0f : S.Gain; // exact at the ramp's end
            }
        }
        if(k < Run)
        {
            // A one-shot source ran out: it ends with its cursor back at 0.
            bRanOut = true;
            S.bPlaying = 0;
            S.bStopping = 0;
            S.Pos = Pos;
            S.CurGain = Gain;
            S.CurPanL = PanL, S.CurPanR = PanR;
            return f;
        }
        if(bRamp && S.RampLeft == 0 && S.bStopping)
        {
            S.bPlaying = 0;
            S.bStopping = 0;
            S.Pos = Pos;
            S.CurGain = 0.0f;
            S.CurPanL = PanL, S.CurPanR = PanR;
            return f;
        }
    }
    S.Pos = Pos;
    S.CurGain = Gain;
    S.CurPanL = PanL, S.CurPanR = PanR;
    return f;
}

// Mixes a source from frame From and, when a one-shot source runs out with
// a follower queued, the follower from the next frame on (and so on down the
// queue). bSides tells the caller that the side accumulators hold sound.
void mix_Source(mix_source& S, f32* pAccC, f32* pAccL, f32* pAccR, s32 From, s32 To, bool& bSides)
{
    mix_source* p = &S;
    while(p)
    {
        p->Stamp = s_MixStamp;
        const bool bCentred = p->Channels == 1 && p->PanL == p->PanR && p->PanRampLeft == 0;
        const u64 EndPos = (u64)p->NFrames << 32;
        bool bRanOut = false;
        const s32 Stopped = bCentred ? mix_Span<true>(*p, pAccC, pAccL, pAccR, From, To, bRanOut)
                                     : mix_Span<false>(*p, pAccC, pAccL, pAccR, From, To, bRanOut);
        bSides = bSides || !bCentred;
        if(p->bPlaying)
            return;
        if(bRanOut)
        {
            // Carry the part of a frame already run past the end into the
            // follower when both read at the same rate: no frame is lost.
            const u64 Carry = p->Pos - EndPos;
            const u64 LeaderStep = p->Step;
            p->Pos = 0;
            mix_source* F = p->pFollower ? mix_StartFollower(*p) : nullptr;
            if(F && F->Step == LeaderStep && F->NFrames && Carry < ((u64)F->NFrames << 32))
                F->Pos = Carry;
            p = F;
            From = Stopped;
        }
        else
            p = nullptr; // a fade-out ended: what waits behind it waits on
    }
}

// The output's limit. Many loud sounds landing together (a victory sting,
// a burst of pickups, a fade coming back) can add up past what 16 bits
// hold: the limiter turns the whole mix down before it gets there and lets
// it back up slowly, and what still passes the limit in the chunk where
// the gain starts falling is bent smoothly under full scale instead of
// being cut flat. Below the limit the mix passes untouched.
constexpr f32 MIX_CEILING = 32767.0f;            // the bend approaches this and never reaches it
constexpr f32 MIX_RELEASE_SECONDS = 0.25f;       // from full reduction back to unity
f32 s_MixLimitGain = 1.0f;                       // the limiter's gain at the end of the last chunk

s16 mix_Bend(f32 v)
{
    const f32 a = std::fabs(v);
    if(a <= MIX_LIMIT)
        return (s16)std::lrintf(v);
    const f32 Room = MIX_CEILING - MIX_LIMIT;
    const f32 Bent = MIX_LIMIT + Room * std::tanh((a - MIX_LIMIT) / Room);
    const s32 Out = (s32)std::lrintf(Bent < MIX_CEILING - 1.0f ? Bent : MIX_CEILING - 1.0f);
    return (s16)(v < 0.0f ? -Out : Out);
}

// The limiter's gain across one chunk of n frames whose loudest sample is
// Peak: from where the last chunk left it down to what keeps this chunk
// under the limit, or up toward 1 at the release rate. Returns the step per frame.
f32 mix_LimiterStep(f32 Peak, s32 n, f32& Start)
{
    Start = s_MixLimitGain;
    f32 End = Start + (f32)n / (MIX_RELEASE_SECONDS * (f32)MIX_OUTPUT_RATE);
    if(Peak * End > MIX_LIMIT)
        End = MIX_LIMIT / Peak;
    if(End > 1.0f)
        End = 1.0f;
    s_MixLimitGain = End;
    return n > 0 ? (End - Start) / (f32)n : 0.0f;
}

// Frees a slot's sample memory (the lock is not held).
void mix_FreeData(s16* pData)
{
    delete[] pData;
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
    mix_source& S = *m_pSource;
    mix_Unqueue(S);
    S.bLooping = bLooping ? 1 : 0;
    if(S.bPlaying)
    {
        // Playing, or fading out after a stop: back to its level.
        if(S.bStopping)
        {
            S.bStopping = 0;
            mix_Retarget(S);
        }
        return;
    }
    S.bPlaying = 1;
    S.bStopping = 0;
    // From the beginning the sound starts as it was made; from anywhere else
    // it ramps in, so a resumed sound does not click.
    S.CurGain = (S.Pos >> 32) == 0 ? S.Gain : 0.0f;
    S.RampLeft = 0;
    mix_Retarget(S);
}

void mix_buffer::PlayAfter(mix_buffer* pFirst, s32 bLooping)
{
    mix_source* L = pFirst ? pFirst->m_pSource : nullptr;
    {
        std::lock_guard<std::mutex> Guard(s_MixLock);
        mix_source& S = *m_pSource;
        if(L && L != &S && L->bPlaying && !L->bStopping && !S.bPlaying)
        {
            mix_Unqueue(S);
            if(L->pFollower)
                L->pFollower->pLeader = nullptr;
            L->pFollower = &S;
            S.pLeader = L;
            S.bFollowerLoops = bLooping ? 1 : 0;
            S.Pos = 0;
            return;
        }
    }
    Play(bLooping);
}

void mix_buffer::Stop()
{
    std::lock_guard<std::mutex> Guard(s_MixLock);
    mix_source& S = *m_pSource;
    mix_Unqueue(S);
    if(!S.bPlaying || S.bStopping)
        return;
    S.bStopping = 1;
    mix_Retarget(S);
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
    if(m_pSource->Gain == Gain)
        return;
    m_pSource->Gain = Gain;
    mix_Retarget(*m_pSource);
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
    mix_source& S = *m_pSource;
    S.PanL = Left;
    S.PanR = Right;
    // A sounding buffer glides there over MIX_RAMP_FRAMES; a silent one
    // starts at its new gains.
    if(!S.bPlaying || (S.CurPanL == Left && S.CurPanR == Right))
    {
        S.CurPanL = Left;
        S.CurPanR = Right;
        S.PanRampLeft = 0;
        return;
    }
    S.PanStepL = (Left - S.CurPanL) / (f32)MIX_RAMP_FRAMES;
    S.PanStepR = (Right - S.CurPanR) / (f32)MIX_RAMP_FRAMES;
    S.PanRampLeft = MIX_RAMP_FRAMES;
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
    s16* pFree = nullptr;
    {
        std::lock_guard<std::mutex> Guard(s_MixLock);
        mix_Unqueue(*S);
        // What waits behind it starts now, as when it ends.
        mix_StartFollower(*S);
        S->bReleased = 1;
        if(S->bPlaying && (S->CurGain > 0.0f || S->RampLeft > 0))
        {
            // Heard now: it fades out first and the mixer leaves the slot
            // free where the fade ends.
            S->bStopping = 1;
            mix_Retarget(*S);
        }
        else
        {
            pFree = S->pData;
            S->pData = nullptr;
            S->NFrames = 0;
            S->bPlaying = 0;
            S->bStopping = 0;
            S->bUsed = 0;
        }
    }
    mix_FreeData(pFree);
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
    s16* pFree = nullptr;
    mix_buffer* pResult = nullptr;
    {
        std::lock_guard<std::mutex> Guard(s_MixLock);
        s32 Live = 0;
        mix_source* pFreeSlot = nullptr;
        mix_source* pSilent = nullptr; // released, its fade-out done
        mix_source* pFading = nullptr; // released, still fading out
        for(mix_source& S : s_MixSources)
        {
            if(!S.bUsed)
                pFreeSlot = pFreeSlot ? pFreeSlot : &S;
            else if(!S.bReleased)
                Live++;
            else if(!S.bPlaying)
                pSilent = pSilent ? pSilent : &S;
            else
                pFading = pFading ? pFading : &S;
        }
        mix_source* pSlot = pFreeSlot ? pFreeSlot : (pSilent ? pSilent : pFading);
        if(Live < MIX_MAX_BUFFERS && pSlot)
        {
            mix_source& S = *pSlot;
            pFree = S.pData;
            S.Clear();
            S.bUsed = 1;
            S.pData = pData;
            S.NFrames = NFrames;
            S.Channels = Channels;
            S.Step = mix_StepFor(SampleRate);
            S.Buffer.m_pSource = &S;
            pResult = &S.Buffer;
        }
    }
    mix_FreeData(pFree);
    if(!pResult)
        mix_FreeData(pData);
    return pResult;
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
        std::memset(AccL, 0, sizeof(f32) * n);
        std::memset(AccR, 0, sizeof(f32) * n);
        bool bSides = false;
        // A follower started inside this chunk was mixed from its first frame
        // by its leader: the stamp keeps it from being mixed twice.
        s_MixStamp++;
        for(mix_source& S : s_MixSources)
        {
            if(!S.bUsed || !S.bPlaying || !S.NFrames || S.Stamp == s_MixStamp)
                continue;
            mix_Source(S, AccC, AccL, AccR, 0, n, bSides);
        }
        s16* p = pOut + Done * 2;
        if(!bSides)
            std::memcpy(AccL, AccC, sizeof(f32) * n), std::memcpy(AccR, AccC, sizeof(f32) * n);
        else
            for(s32 f = 0; f < n; f++)
                AccL[f] += AccC[f], AccR[f] += AccC[f];
        f32 Peak = 0.0f;
        for(s32 f = 0; f < n; f++)
            Peak = std::fmax(Peak, std::fmax(std::fabs(AccL[f]), std::fabs(AccR[f])));
        if(Peak <= MIX_LIMIT && s_MixLimitGain >= 1.0f)
        {
            // The common case: nothing near the limit, nothing to undo.
            for(s32 f = 0; f < n; f++)
            {
                p[f * 2] = (s16)std::lrintf(AccL[f]);
                p[f * 2 + 1] = (s16)std::lrintf(AccR[f]);
            }
        }
        else
        {
            f32 Gain;
            const f32 dGain = mix_LimiterStep(Peak, n, Gain);
            for(s32 f = 0; f < n; f++)
            {
                Gain += dGain;
                p[f * 2] = mix_Bend(AccL[f] * Gain);
                p[f * 2 + 1] = mix_Bend(AccR[f] * Gain);
            }
        }
    }
    s_MixFrames.fetch_add(Frames, std::memory_order_relaxed);
}

s64 mix_GetFramesRendered()
{
    return s_MixFrames.load(std::memory_order_relaxed);
}

void mix_SetManualOutput(s32 bManual)
{
    s_MixManual = bManual ? 1 : 0;
}

s32 mix_Init()
{
    if(s_MixDevice || s_MixManualOpen)
        return 1;
    s_MixFrames = 0;
    s_MixLimitGain = 1.0f;
    if(s_MixManual)
    {
        s_MixManualOpen = 1;
        return 1;
    }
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
    s_MixManualOpen = 0;
    // Every buffer goes at once, fading or not: nothing mixes any more.
    for(mix_source& S : s_MixSources)
    {
        s16* pFree;
        {
            std::lock_guard<std::mutex> Guard(s_MixLock);
            pFree = S.pData;
            S.Clear();
        }
        mix_FreeData(pFree);
    }
}

s32 mix_IsOpen()
{
    return (s_MixDevice != 0 || s_MixManualOpen) ? 1 : 0;
}
