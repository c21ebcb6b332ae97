// The type records of the interactive objects of part 2. They sit apart from
// the classes so that only the program (and the tests of these types)
// register them; other tests stand their own small objects in under these
// type ids.
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/Rope/Rope.h"
#include "Support/World/WebLine/WebLine.h"
#include "Support/World/WebWall/WebWall.h"

OBJECT_DESC(s_ProjectileDesc, PROJECTILE_TYPE_ID, "Projectile", Projectile, PROJECTILE_ATTR_BITS, TRUE);
OBJECT_DESC(s_PushBoxDesc, PUSH_BOX_TYPE_ID, "PushBox", push_box, PUSH_BOX_ATTR_BITS, TRUE);
OBJECT_DESC(s_RopeDesc, ROPE_TYPE_ID, "Rope", rope, ROPE_ATTR_BITS, TRUE);
OBJECT_DESC(s_WebWallDesc, WEB_WALL_TYPE_ID, "WebWall", web_wall, WEB_WALL_ATTR_BITS, TRUE);
OBJECT_DESC(s_WebLineDesc, WEB_LINE_TYPE_ID, "WebLine", web_line, WEB_LINE_ATTR_BITS, TRUE);
OBJECT_DESC(s_EelHoleDesc, EEL_HOLE_TYPE_ID, "EelHole", eel_hole, EEL_HOLE_ATTR_BITS, TRUE);
OBJECT_DESC(s_EelColonyDesc, EEL_COLONY_TYPE_ID, "EelColony", eel_colony, EEL_COLONY_ATTR_BITS, TRUE);
