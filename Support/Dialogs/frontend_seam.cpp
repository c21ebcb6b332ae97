// Stand-in until the game screens land: the front end holds only its
// language code ("ENG" by default).
#include "Support/Dialogs/FrontEnd.h"

FrontEnd_Mgr g_FrontEndMgr;
