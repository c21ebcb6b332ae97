// Test scene for the collision mesh and triangle cache tests: a geometry
// object type (67) that applies and gathers its collision mesh, the managers
// set up around each test, and meshes built from the writer's triangles.
#pragma once

#include <memory>
#include <vector>

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "collmesh_writer.h"
#include "q_matrix.h"
#include "q_reader.h"

constexpr s32 CMSCENE_TYPE = 67;
constexpr u32 CMSCENE_ATTR = 0x1000; // a static geometry kind the cache gathers

class cmscene_geom : public object
{
public:
    collmesh* m_pMesh = nullptr;
    void CheckCollision() override
    {
        matrix4 L2W, W2L;
        GetL2W(&L2W);
        W2L = L2W;
        W2L.InvertAffine();
        g_CollisionMgr.StartApply(GetGuid(), &L2W, &W2L);
        g_CollisionMgr.ApplyCollMesh(m_pMesh);
        g_CollisionMgr.EndApply();
    }
    void GatherTriangles() override
    {
        matrix4 L2W;
        GetL2W(&L2W);
        m_pMesh->GatherTriangles(L2W, GetGuid());
    }
    const bbox& GetLocalBBox() override { return m_pMesh->GetBBox(); }
};

inline std::unique_ptr<collmesh> cmscene_Mesh(const std::vector<float>& Tris)
{
    std::unique_ptr<collmesh> p(new collmesh);
    std::vector<uint8_t> Raw = collmesh_Write(collmesh_RawImage(Tris));
    qreader In(Raw.data(), Raw.size());
    p->Load(In, "scene");
    return p;
}

inline s64& cmscene_Now()
{
    static s64 s_Now = 978328800 + 5000;
    return s_Now;
}
inline s64 cmscene_Clock() { return cmscene_Now(); }

inline void cmscene_Reset()
{
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_PolyCache.Init();
    guid_SetTimeSourceForTests(cmscene_Clock);
    cmscene_Now()++;
    guid_Init();
}

inline void cmscene_Kill()
{
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    g_PolyCache.Init();
    guid_SetTimeSourceForTests(nullptr);
}

// Creates a geometry object for the mesh at Position; returns its GUID.
inline guid cmscene_Place(collmesh* pMesh, const vector3& Position)
{
    guid g = g_ObjMgr.CreateObject(CMSCENE_TYPE, 0);
    cmscene_geom* p = static_cast<cmscene_geom*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
    p->m_pMesh = pMesh;
    p->Move(Position, TRUE);
    return g;
}

// The object's mesh triangles in world space, three vertices each.
inline std::vector<vector3> cmscene_WorldTriangles(guid Object)
{
    cmscene_geom* p = static_cast<cmscene_geom*>(g_ObjMgr.LockObjectEvenIfDeactivated(Object));
    matrix4 L2W;
    p->GetL2W(&L2W);
    std::vector<vector3> Out;
    for (s32 t = 0; t < p->m_pMesh->GetTriCount(); t++)
    {
        vector3 V[3];
        p->m_pMesh->GetTriVertsAndBBox(t, V, nullptr);
        for (s32 k = 0; k < 3; k++)
            Out.push_back(L2W.Transform(V[k]));
    }
    return Out;
}
