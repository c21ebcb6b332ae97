// Stand-in for the music manager's start-up, shutdown and package calls and
// the region music until the music code lands: nothing plays.
#include "Support/Objects/MusicLogic/MusicLogic.h"

void music_mgr::Init() {}
void music_mgr::Kill() {}
void music_mgr::LoadPackage(const char*) {}
void music_mgr::UnLoadPackage(const char*) {}
void InitRegionMusic() {}
void StopRegionMusic() {}
