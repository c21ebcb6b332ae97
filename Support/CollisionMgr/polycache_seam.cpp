// Stand-in until the collision cache lands: nothing is cached. Reset hooks the
// cache into the object manager, whose deactivated objects invalidate cells.
#include "Support/CollisionMgr/PolyCache.h"

#include "Support/ObjectMgr/ObjectMgr.h"
#include "q_context.h"

poly_cache g_PolyCache;

namespace
{
void polycache_ObjectChanged(const bbox& Box, guid Object) { g_PolyCache.InvalidateCells(Box, Object); }
} // namespace

void poly_cache::Reset() { obj_SetCollisionChangedHook(polycache_ObjectChanged); }
void poly_cache::InvalidateAllCells() {}
void poly_cache::Render() {}
void poly_cache::InvalidateCells(const bbox&, guid)
{
    qcontext Scope("poly_cache::InvalidateCells");
}
