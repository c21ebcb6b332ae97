// The placed audio objects' door to the audio manager and the camera, and
// their report line.
#include "Support/World/MusicLogic/PlacedAudio.h"

#include "Support/Render/CameraMgr/CameraMgr.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// The placed audio objects reach sound and listener through one current-object pointer, which
// starts at the forwarding object here; placedaudio_SetAudio swaps it, and null puts the default
// back. Reports take a separate route: they are formatted into a fixed line and handed to a
// callback when one is set.
placed_audio s_PlacedAudioReal;
placed_audio* s_pPlacedAudio = &s_PlacedAudioReal;
placed_audio_reporter s_PlacedAudioReporter = nullptr;
} // namespace

voice_id placed_audio::Play3D(const char* pName, const vector3& Position, s32 bAutoStart)
{
    return g_AudioMgr.Play3D(pName, Position, bAutoStart);
}
bool placed_audio::SetPosition(voice_id Id, const vector3& Position) { return g_AudioMgr.SetPosition(Id, Position); }
bool placed_audio::Set3DDistances(voice_id Id, f32 Near, f32 Far) { return g_AudioMgr.Set3DDistances(Id, Near, Far); }
vector3 placed_audio::GetListenerPosition() { return g_CameraMgr.GetPosition(); }

placed_audio& placedaudio_Get() { return *s_pPlacedAudio; }
void placedaudio_SetAudio(placed_audio* pAudio) { s_pPlacedAudio = pAudio ? pAudio : &s_PlacedAudioReal; }

void placedaudio_SetReporter(placed_audio_reporter Fn) { s_PlacedAudioReporter = Fn; }

void placedaudio_Report(const char* pFormat, ...)
{
    if (!s_PlacedAudioReporter)
        return;
    // Longer text is cut to 255 characters plus the terminator. The buffer ends with this call, so
    // a reporter that keeps the line has to copy it.
    char Line[256];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Line, sizeof(Line), pFormat, Args);
    va_end(Args);
    s_PlacedAudioReporter(Line);
}
