// The level's player as the player class.
#include "Support/Characters/Wemble/WemblePlayer.h"

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"

wemble* wemble_Player()
{
    object* p = GetPlayer();
    return (p && p->GetType() == WEMBLE_TYPE) ? static_cast<wemble*>(p) : nullptr;
}
