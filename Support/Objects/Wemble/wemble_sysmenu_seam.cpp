// Stand-in until the player character lands: fly mode and the pedestal switch
// are only stored, and there are no pickups to grab.
#include "Support/Objects/Wemble/Wemble.h"

qbool g_WembleDontUsePedestals = FALSE;

static qbool s_bWembleFlyMode = FALSE;

void wemble_SetFlyMode(qbool bFly)
{
    s_bWembleFlyMode = bFly;
}

qbool wemble_GetFlyMode()
{
    return s_bWembleFlyMode;
}

void wemble_GrabAllPickups() {}
