// Registers the player's object type (18, "Wemble") with the object manager.
// Kept in its own library so that programs opt in and test fixtures may
// register their own stand-in player under the same id.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

object_desc s_WembleDesc(WEMBLE_TYPE, "Wemble", wemble_New, WEMBLE_ATTR, static_cast<s32>(sizeof(wemble)), TRUE);
