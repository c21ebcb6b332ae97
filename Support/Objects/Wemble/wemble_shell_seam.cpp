// Stand-in for the player's level-cycle calls until the player character
// lands.
#include "Support/Objects/Wemble/Wemble.h"

void wemble::InitForLevel() {}
void wemble::PreRender(object*) {}
void wemble::PostRender(object*) {}
qbool wemble::IsHeartbeatOn() { return FALSE; }
void wemble::SetInputEnabled(qbool) {}

qbool wemble::IsAlive()
{
    return PlayerExists();
}
