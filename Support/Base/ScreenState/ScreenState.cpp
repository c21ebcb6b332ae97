// The screen managers' global objects. They sit below every library that reads
// the chapter, the language, the options or the paused flag; their behaviour
// is built above the UI toolkit (Support/Screens/Dialogs).
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"

FrontEnd_Mgr g_FrontEndMgr;
Pause_Mgr g_PauseMgr;
