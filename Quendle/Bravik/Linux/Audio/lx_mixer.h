// Software mixer that stands in for the sound card: one output device
// (44,100 Hz, 16-bit stereo) fed by up to 64 16-bit sources shaped like
// secondary sound buffers (play cursor, looping, volume in hundredths of a
// decibel, frequency, a left and right gain), mono or interleaved stereo.
// Volume and pan changes, stops and releases of a playing buffer ramp over
// 5 ms and a resume ramps in, so none of them steps the output; a buffer can be queued
// to start on the frame after another one's last. Any thread may call it; its
// own short lock is never held while a caller's lock is taken, so it can sit
// below every audio lock.
#pragma once
#include "q_types.h"

enum
{
    MIX_OUTPUT_RATE = 44100,
    MIX_MAX_BUFFERS = 64,
    MIX_STATUS_PLAYING = 0x1,
    MIX_STATUS_LOOPING = 0x4,
    MIX_VOLUME_MIN = -10000, // hundredths of a decibel: silence
    MIX_VOLUME_MAX = 0,
    MIX_FREQUENCY_MIN = 100,
    MIX_FREQUENCY_MAX = 200000,
};
constexpr s32 MIX_RAMP_FRAMES = 220; // 5 ms: the length of every volume ramp
constexpr f32 MIX_LIMIT = 30000.0f;  // the loudest output sample the limiter lets through as it is

struct mix_source; // the mixer's private record of a buffer

// One 16-bit buffer, mono or stereo (frames of left then right). Created by
// mix_CreateBuffer, ended by Release. Byte offsets count whole frames.
class mix_buffer
{
public:
    // Direct access to the bytes from Offset, Bytes long, wrapping at the end
    // like a ring: the second span is empty unless the range wraps.
    s32 Lock(u32 Offset, u32 Bytes, void** ppData1, u32* pBytes1, void** ppData2, u32* pBytes2);
    void Unlock();
    // Starts the buffer; from the beginning at its full level, from anywhere
    // else (a resume) with a ramp in. A buffer queued behind another starts now.
    void Play(s32 bLooping);
    // Starts the buffer on the output frame after pFirst's last one (the two
    // play as one sound), or when pFirst is released; at once when pFirst is
    // not playing. Replaces whatever was queued behind pFirst before.
    void PlayAfter(mix_buffer* pFirst, s32 bLooping);
    // Fades the buffer out over 5 ms and stops it there (the cursor stays).
    void Stop();
    u32 GetCurrentPosition() const; // play cursor in bytes
    void SetCurrentPosition(u32 Bytes);
    void SetVolume(s32 Hundredths); // clamped to -10,000 .. 0
    void SetFrequency(u32 Hz);      // clamped to 100 .. 200,000
    // Gains of the left and right output (0 .. 1, on top of the volume); a
    // mono buffer adds its samples to each side by its gain, a stereo buffer
    // its left to the left and its right to the right. 1, 1 at creation; a
    // playing buffer glides to new gains over MIX_RAMP_FRAMES.
    void SetPan(f32 Left, f32 Right);
    u32 GetStatus() const;          // MIX_STATUS_* bits
    u32 GetSize() const;
    // Stops it (a playing buffer fades out over 5 ms on its own) and frees the
    // record; the pointer is dead afterwards. What was queued behind it starts.
    void Release();

private:
    friend mix_buffer* mix_CreateBuffer(u32 Bytes, u32 SampleRate, s32 Channels);
    friend struct mix_source;
    mix_buffer() = default;
    mix_source* m_pSource = nullptr;
};

// Opens the output device (SDL audio, the driver the environment names).
// 1 when it is open, 0 when no device could be had: buffers still work then,
// nothing is heard and mix_Render can still be called by hand.
s32 mix_Init();
// Tests: with the manual output on, mix_Init opens no device but reports the
// output open; the caller makes every frame with mix_Render, so a recording
// does not depend on the pace of any thread. Set before mix_Init.
void mix_SetManualOutput(s32 bManual);
void mix_Kill();
s32 mix_IsOpen();

// A buffer of Bytes (rounded down to whole frames) at SampleRate with 1 or 2
// channels; NULL when 64 buffers exist, the size is 0 or the channels are
// neither.
mix_buffer* mix_CreateBuffer(u32 Bytes, u32 SampleRate, s32 Channels = 1);

// Mixes every playing buffer into Frames stereo frames (what the output
// thread calls; the benchmark calls it directly). A sum that would pass
// MIX_LIMIT turns the whole output down (back up over a quarter second) and
// is bent smoothly under full scale: the output never clips.
void mix_Render(s16* pOut, s32 Frames);

// Stereo frames mixed since mix_Init (tests line recordings up with it).
s64 mix_GetFramesRendered();
