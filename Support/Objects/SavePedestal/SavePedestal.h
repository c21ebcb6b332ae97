// Save pedestals, as far as the level base class saves and restores the
// current one. Main thread only.
#pragma once

#include "Support/ObjectMgr/guid.h"

class save_pedestal
{
public:
    static guid GetCurrentGuid();          // the last used pedestal
    static void ActivateByGuid(guid Guid); // makes it the active one
};
