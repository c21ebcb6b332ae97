// Stand-in until the audio manager lands: there are no voices.
#include "Quendle/Bravik/Audio/audio_mgr.h"

audio_mgr g_AudioMgr;

void audio_mgr::Update(f32) {}
void audio_mgr::PauseAll() {}
void audio_mgr::ResumeAll() {}
void audio_mgr::ReleaseAll() {}
