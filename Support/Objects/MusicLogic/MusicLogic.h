// Music: the level's music-logic object, the music manager and the ambient
// audio manager, as far as the game framework calls them. Main thread only.
#pragma once

#include "q_types.h"

class MusicLogic
{
public:
    static MusicLogic* GetInstance(); // the level's music-logic object, or null
    void OnAdvanceLogic(f32 Seconds);
    static void SetShowDebug(qbool bShow);
};

class music_mgr
{
public:
    void OnUpdate(f32 Seconds);
    void Stop();   // 0.1 s fade, remembers suite and track
    void Resume(); // 2.5 s fade-in
    void SetShowDebug(qbool bShow);
    void Init();
    void Kill();
    void LoadPackage(const char* pName);
    void UnLoadPackage(const char* pName);
};
extern music_mgr g_MusicMgr;

class AmbientAudioMgr
{
public:
    static AmbientAudioMgr* GetInstance(); // or null
    static void SetShowDebug(qbool bShow);
    void StopMusic();
    void RestartMusic();
};

void InitRegionMusic(); // resets the region-music state
void StopRegionMusic(); // stops the current region cue (0.5 s fade)
