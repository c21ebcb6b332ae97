// Stand-in until the player character lands: the player is whichever active
// object holds the player's fixed GUID, if any.
#include "Support/Objects/Wemble/Wemble.h"

#include "Support/ObjectMgr/ObjectMgr.h"

guid GetPlayerGuid() { return PLAYER_GUID; }
object* GetPlayer() { return g_ObjMgr.LockObject(PLAYER_GUID); }
qbool PlayerExists() { return GetPlayer() ? TRUE : FALSE; }
