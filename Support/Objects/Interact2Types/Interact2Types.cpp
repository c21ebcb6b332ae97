// The type records of the interactive objects of part 2. They sit apart from
// the classes so that only the program (and the tests of these types)
// register them; other tests stand their own small objects in under these
// type ids.
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Projectiles/Projectile.h"
#include "Support/Objects/PushBox/PushBox.h"
#include "Support/Objects/Rope/Rope.h"
#include "Support/Objects/WebWall/WebWall.h"

OBJECT_DESC(s_ProjectileDesc, PROJECTILE_TYPE_ID, "Projectile", Projectile, PROJECTILE_ATTR_BITS, TRUE);
OBJECT_DESC(s_PushBoxDesc, PUSH_BOX_TYPE_ID, "PushBox", push_box, PUSH_BOX_ATTR_BITS, TRUE);
OBJECT_DESC(s_RopeDesc, ROPE_TYPE_ID, "Rope", rope, ROPE_ATTR_BITS, TRUE);
OBJECT_DESC(s_WebWallDesc, WEB_WALL_TYPE_ID, "WebWall", web_wall, WEB_WALL_ATTR_BITS, TRUE);
