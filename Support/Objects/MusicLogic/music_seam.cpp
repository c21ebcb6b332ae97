// Stand-in until the ambient audio code lands: no ambient audio manager.
#include "Support/Objects/MusicLogic/AmbientAudioMgr.h"

AmbientAudioMgr* AmbientAudioMgr::GetInstance() { return nullptr; }
void AmbientAudioMgr::StopMusic() {}
void AmbientAudioMgr::RestartMusic() {}
