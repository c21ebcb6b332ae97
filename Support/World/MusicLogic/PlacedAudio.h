// What the placed audio objects (the ambient audio manager and the audio
// emitters) ask of the audio manager and of the camera, behind one seam so
// tests can put a scripted audio manager and listener in their place. The
// default forwards to g_AudioMgr (package paths: the "Audio" folder of the
// resource paths) and takes the camera manager's position as the listener.
// Main thread only.
#pragma once

#include "Support/Base/Music/MusicMgr.h"
#include "q_vector.h"

class placed_audio : public music_audio
{
public:
    virtual voice_id Play3D(const char* pName, const vector3& Position, s32 bAutoStart);
    virtual bool SetPosition(voice_id Id, const vector3& Position);
    // Near and far distances in centimetres (audio_mgr::Set3DDistances).
    virtual bool Set3DDistances(voice_id Id, f32 Near, f32 Far);
    // Where the listener is: the camera's position.
    virtual vector3 GetListenerPosition();
};

placed_audio& placedaudio_Get();
void placedaudio_SetAudio(placed_audio* pAudio); // NULL: the real audio manager and camera

// What the placed audio did, one line each (a trigger's block run, an ambient
// track started, an emitter's sound started): the automated run's report.
typedef void (*placed_audio_reporter)(const char* pLine);
void placedaudio_SetReporter(placed_audio_reporter Fn); // NULL: nobody
void placedaudio_Report(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
