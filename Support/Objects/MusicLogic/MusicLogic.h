// Music: the level's music-logic object, the music manager and the ambient
// audio manager, as far as the game framework calls them. Main thread only.
#pragma once

#include "q_types.h"

class MusicLogic
{
public:
    static MusicLogic* GetInstance(); // the level's music-logic object, or null
    void OnAdvanceLogic(f32 Seconds);
};

class music_mgr
{
public:
    void OnUpdate(f32 Seconds);
    void Stop();   // 0.1 s fade, remembers suite and track
    void Resume(); // 2.5 s fade-in
};
extern music_mgr g_MusicMgr;

class AmbientAudioMgr
{
public:
    static AmbientAudioMgr* GetInstance(); // or null
    void StopMusic();
    void RestartMusic();
};
