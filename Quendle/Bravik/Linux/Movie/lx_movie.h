// Movie playback on FFmpeg behind calls shaped like the video library the
// engine was written against: open, service, wait, decode, copy, pause,
// volume. The main thread opens, decodes and closes; one service thread may
// call mov_Service on an open movie at any time (each movie has its own lock).
#pragma once
#include "q_types.h"

constexpr u32 MOV_OPEN_SOUND_TRACK = 0x00004000; // play the track named by mov_SetSoundTrack
constexpr u32 MOV_COPY_32 = 0x00000003;          // 32-bit B,G,R,A bytes (0xAARRGGBB words)
constexpr u32 MOV_COPY_ALL = 0x80000000;         // copy the whole frame, not only what changed
constexpr u32 MOV_COPY_FORMAT_MASK = 0x0000000F;
constexpr s32 MOV_VOLUME_FULL = 32768;           // mov_SetVolume: the track at its own level
constexpr s32 MOV_MAX_SIDE = 8192;               // wider or higher pictures are refused

struct mov_stream; // the implementation's private state

// The open movie. Read-only for callers.
struct mov_movie
{
    u32 Width;
    u32 Height;
    u32 Frames;       // frame count; made exact when the stream ends early
    u32 FrameNum;     // frames shown so far: 0 before the first, Frames after the last
    u32 FrameRate;    // frames per second = FrameRate / FrameRateDiv
    u32 FrameRateDiv;
    s32 Paused;
    u32 NumTracks;    // audio tracks in the file
    s32 PlayingTrack; // the audio track heard (-1: none)
    mov_stream* pStream;
};
typedef mov_movie* HMOVIE;

// Sound output: Open(pDevice) is asked at every mov_Open whether the device
// can take the movie's sound (1) or not (0: the movie plays silent).
typedef s32 (*mov_sound_open_fn)(void* pDevice);
s32 mov_OpenMixerSound(void* pDevice); // the software mixer; pDevice NULL = no sound
s32 mov_SetSoundSystem(mov_sound_open_fn Open, void* pDevice);

// The tracks the next mov_Open with MOV_OPEN_SOUND_TRACK plays (only the
// first is used); a track the file lacks falls back to its first audio track.
void mov_SetSoundTrack(u32 Count, const u32* pTrackIDs);

// The picture clock, in seconds (NULL: the monotonic clock). A recorded run
// sets the sound output's clock, so pictures follow the steps that make the
// sound rather than the wall clock. Set it while no movie is open.
typedef f64 (*mov_clock_fn)();
void mov_SetClock(mov_clock_fn Clock);

// Allocator for the implementation's own blocks (NULL pair = malloc/free).
typedef void* (*mov_alloc_fn)(u32 Bytes);
typedef void (*mov_free_fn)(void* p);
void mov_SetMemory(mov_alloc_fn Alloc, mov_free_fn Free);

// Opens a movie through the base library's file layer; NULL when the file is
// missing (silently) or is no movie FFmpeg can play (one logged line).
HMOVIE mov_Open(const char* pFileName, u32 Flags);
void mov_Close(HMOVIE hMovie);

// Keeps the sound fed (about a second ahead); call it at least every 250 ms.
void mov_Service(HMOVIE hMovie);
// 1 while the next frame is not yet due, 0 when it is (always 0 before the first).
s32 mov_Wait(HMOVIE hMovie);
// Decodes the next frame (the first one starts the clock and the sound); 0 when none is left.
s32 mov_DoFrame(HMOVIE hMovie);
// Counts the decoded frame as shown.
void mov_NextFrame(HMOVIE hMovie);
// Converts the last decoded frame into pDest (rows of DestPitch bytes, at most
// DestHeight rows, placed at X, Y). 0 when copied, 1 when skipped (no new frame,
// unsupported format or a frame that does not fit).
s32 mov_CopyToBuffer(HMOVIE hMovie, void* pDest, s32 DestPitch, u32 DestHeight, u32 X, u32 Y, u32 Flags);
// Pauses (1) or resumes (0) picture clock and sound; returns the new state.
s32 mov_Pause(HMOVIE hMovie, s32 bPause);
// Volume 0 .. MOV_VOLUME_FULL of the given track (the requested or the played one).
void mov_SetVolume(HMOVIE hMovie, u32 TrackID, s32 Volume);
