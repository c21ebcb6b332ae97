// Stand-in until the collision meshes, the triangle gathering and the
// triangle cache's application land: meshes and the cache apply nothing and
// a gather collects nothing.
#include "Support/CollisionMgr/CollisionMgr.h"

void collision_mgr::ApplyCollMesh(collmesh*) {}
void collision_mgr::ApplyCollMeshToCylinder(collmesh*) {}
void collision_mgr::ApplyCollMeshToSphere(collmesh*) {}
void collision_mgr::ApplyCollMeshToRay(collmesh*) {}
void collision_mgr::ApplyPolyCache() {}
void collision_mgr::ApplyPolyCacheToCylinder() {}
void collision_mgr::ApplyPolyCacheToSphere() {}

void collision_mgr::AddGatherTriangle(const vector3*, const vector3*, const vector3*, u32, u32, guid) {}
void collision_mgr::AddGatherBox(const bbox*, guid) {}
void collision_mgr::GatherTrianglesFromObject(const bbox* pBox, guid)
{
    AdvanceStamp();
    m_NumGathered = 0;
    m_GatherBBox = *pBox;
}
void collision_mgr::GatherTriangles(const bbox* pBox, u32)
{
    AdvanceStamp();
    m_NumGathered = 0;
    m_GatherBBox = *pBox;
}
void collision_mgr::GatherPolyCacheTriangles(const bbox* pBox)
{
    AdvanceStamp();
    m_NumGathered = 0;
    m_GatherBBox = *pBox;
}
