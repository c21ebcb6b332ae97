// Stand-in for the region music until it lands: nothing plays.
#include "Support/Objects/MusicLogic/AmbientAudioMgr.h"

void InitRegionMusic() {}
void StopRegionMusic() {}
void SetMusicRegion(s32) {}
