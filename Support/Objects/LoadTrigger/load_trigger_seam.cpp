// Stand-in until the world objects land: a load trigger has no layer lists,
// so teleporting does nothing.
#include "Support/Objects/LoadTrigger/LoadTrigger.h"

void load_trigger_Teleport(object*) {}
