// Stand-in until the music code lands: its debug text is never drawn.
#include "Support/Objects/MusicLogic/MusicLogic.h"

void MusicLogic::SetShowDebug(qbool) {}
void music_mgr::SetShowDebug(qbool) {}
void AmbientAudioMgr::SetShowDebug(qbool) {}
