// The movie player g_MoviePlayer: one full-screen movie at a time, decoded into
// the frame texture and drawn as a sprite; its sound plays through the audio
// device. The front end calls it from the main thread only; the player runs
// its own service thread while a movie is open, except on a recorded run's
// stepped sound output, where the pictures keep the output's clock and the
// main thread feeds the sound at each drawn frame.
#pragma once
#include <atomic>

#include "q_threads.h"
#include "q_types.h"
#include "q_vector.h"

class qbitmap;
struct mov_movie;

constexpr s32 MOVIE_FRAME_BITMAP_WIDTH = 1024; // the frame texture's size unless a movie needs more
constexpr s32 MOVIE_FRAME_BITMAP_HEIGHT = 512;
constexpr s32 MOVIE_MAX_FRAME_BITMAPS = 1;
constexpr u32 MOVIE_OPEN_FLAGS = 0x08004000; // sound track chosen by SetLanguage
constexpr u32 MOVIE_COPY_FLAGS = 0x80000003; // whole frame, 32-bit
constexpr s32 MOVIE_SERVICE_STACK = 8192;
constexpr s32 MOVIE_SERVICE_PERIOD_MS = 125;

class movie_player
{
public:
    movie_player() = default;
    ~movie_player();
    movie_player(const movie_player&) = delete;
    movie_player& operator=(const movie_player&) = delete;

    void Init();                                 // sound output, allocator, frame texture; before each movie
    void SetLanguage(const char* pCode);         // "ENG" 0, "FRE" 1 ... "THA" 9, else 0
    s32 Open(const char* pName, s32 Unused, s32 Value); // 1 opened, else 0 (ended and open-failed set)
    void GetScreenRect(vector2& Size, vector3& Position) const;
    void Render(const vector3& Position, const vector2& Size);
    void Pause();                                // no resume: used when the application loses focus
    void Close();
    void Kill();                                 // frees the frame texture and bitmaps

    bool IsEnded() const { return m_bEnded != 0; }
    bool HasOpenFailed() const { return m_bOpenFailed != 0; }
    s32 GetSoundTrack() const { return m_SoundTrack; }
    s32 GetValue() const { return m_Value; }
    s32 GetCurrentFrame() const { return m_CurrentFrame; }
    const mov_movie* GetMovie() const { return m_pMovie; }
    const qbitmap* GetFrameBitmap() const { return m_pFrameBitmaps; }
    bool IsServiceRunning() const { return m_bServiceRunning.load() != 0; }

private:
    bool Decode();
    void MakeFrameBitmap(s32 Width, s32 Height);
    void FreeFrameBitmaps();
    void ReapServiceThread();
    static u32 ServiceThread(void* pParam);

    qbitmap* m_pFrameBitmaps = nullptr;
    s32 m_nFrameBitmaps = 0;
    s32 m_CurrentFrame = -1;
    s32 m_bEnded = 1;
    s32 m_nTiles = 1;
    f32 m_Volume = 1.0f;
    s32 m_SoundTrack = 0;
    mov_movie* m_pMovie = nullptr;
    u8* m_pFrameBuffer = nullptr;
    qmutex m_Lock; // guards m_pMovie between the main and the service thread
    qthread* m_pServiceThread = nullptr;
    std::atomic<s32> m_bServiceRunning{0}; // cleared by the service thread when it ends
    s32 m_bOpenFailed = 0;
    s32 m_Value = 0;
    s32 m_ShownFrame = 0;
};

extern movie_player g_MoviePlayer;
