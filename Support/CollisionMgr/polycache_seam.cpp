// Stand-in until the collision cache lands: nothing is cached.
#include "Support/CollisionMgr/PolyCache.h"

#include "q_context.h"

poly_cache g_PolyCache;

void poly_cache::Reset() {}
void poly_cache::InvalidateAllCells() {}
void poly_cache::Render() {}
void poly_cache::InvalidateCells(const bbox&, guid)
{
    qcontext Scope("poly_cache::InvalidateCells");
}
