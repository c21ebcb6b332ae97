// Stand-in for the projectile type until the interactive objects land: no
// projectile type is registered yet, and every hit counts.
#include "Support/Objects/Projectiles/Projectile.h"

qbool Projectile::OnImpact(const collision_record&) { return TRUE; }
