// Stand-in until the save pedestals land: the "current pedestal" is only a
// remembered GUID, so a level's Save and Load round-trip it.
#include "Support/Objects/SavePedestal/SavePedestal.h"

namespace
{
guid s_SeamCurrentPedestal = 0;
}

guid save_pedestal::GetCurrentGuid() { return s_SeamCurrentPedestal; }
void save_pedestal::ActivateByGuid(guid Guid) { s_SeamCurrentPedestal = Guid; }
