// Stand-in for the player's level-cycle calls until the player character
// lands.
#include "Support/Objects/Wemble/Wemble.h"

void wemble::InitForLevel() {}
void wemble::SetInputEnabled(qbool) {}

qbool wemble::IsAlive()
{
    return PlayerExists();
}
