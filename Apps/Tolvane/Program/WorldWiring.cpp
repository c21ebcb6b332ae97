// The program's connections between the world objects and their users.
#include "Apps/Tolvane/Program/WorldWiring.h"

#include "Support/Objects/RigidInstance/RigidInstanceHud.h"
#include "Support/UI/Hud.h"

void program_WireWorld()
{
    g_Hud.SetMarkerHost(rigid_GetMarkerHost());
}
