// Stand-in until the ambient audio code lands: its debug text is never drawn.
#include "Support/Objects/MusicLogic/AmbientAudioMgr.h"

void AmbientAudioMgr::SetShowDebug(qbool) {}
