// Stand-in for the game screens' message dialog until the game screens land:
// no "mcmessage" class is registered, so it never opens.
#include "Support/UI/mcmessage.h"

void mcmessage::Configure(const qwchar*, const qwchar*, const qwchar*, qcolor, s32*) {}
