// Stand-in until the music code lands: no music-logic object, no ambient
// audio manager, and the music manager does nothing.
#include "Support/Objects/MusicLogic/MusicLogic.h"

music_mgr g_MusicMgr;

MusicLogic* MusicLogic::GetInstance() { return nullptr; }
void MusicLogic::OnAdvanceLogic(f32) {}
void music_mgr::OnUpdate(f32) {}
void music_mgr::Stop() {}
void music_mgr::Resume() {}
AmbientAudioMgr* AmbientAudioMgr::GetInstance() { return nullptr; }
void AmbientAudioMgr::StopMusic() {}
void AmbientAudioMgr::RestartMusic() {}
