// Stand-in until the pause menu lands: its save page does not exist, so
// opening it does nothing.
#include "Support/Dialogs/PauseMgr.h"

Pause_Mgr g_PauseMgr;

void Pause_Mgr::OpenSaveGame() {}
