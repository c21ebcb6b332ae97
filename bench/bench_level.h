// The benchmarks' collision level: the collision test level of about N
// triangles in meshes of 1000 x 1000 units laid out on a square, each mesh
// owned by one object that answers collision queries and triangle gathering.
#pragma once

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollMesh/CollMesh.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "collmesh_writer.h"
#include "q_reader.h"

#include <cmath>
#include <memory>
#include <vector>

// The object type id of the benchmarks' level geometry: one no game type
// registers (the game's own types would be made in its place).
constexpr s32 BENCH_LEVEL_GEOM_TYPE = 69;

class bench_level_geom : public object
{
public:
    collmesh* m_pMesh = nullptr;
    void CheckCollision() override
    {
        g_CollisionMgr.StartApply(GetGuid());
        g_CollisionMgr.ApplyCollMesh(m_pMesh);
        g_CollisionMgr.EndApply();
    }
    void GatherTriangles() override
    {
        matrix4 L2W;
        L2W.Identity();
        m_pMesh->GatherTriangles(L2W, GetGuid());
    }
    const bbox& GetLocalBBox() override { return m_pMesh->GetBBox(); }
};

struct bench_collision_level
{
    std::vector<std::unique_ptr<collmesh>> Meshes;
    std::vector<bench_level_geom*> Objects; // one per mesh
    s32 Triangles = 0;
    f32 Extent = 0.0f; // the meshes cover 0..Extent in x and z
    bool bOwnType = false; // the type id is the level's own (no other type registered it first)

    // Starts the object manager, spatial database and triangle cache afresh
    // and places the level; BENCH_LEVEL_GEOM_TYPE is registered for the mesh
    // objects with the attribute bits Attr.
    void Build(s32 TriangleCount, u32 Seed, u32 Attr)
    {
        const s32 TypeId = BENCH_LEVEL_GEOM_TYPE;
        static object_desc s_Desc(TypeId, "BenchLevelGeom", obj_CreateInstance<bench_level_geom>, Attr,
                                  sizeof(bench_level_geom), FALSE);
        // Another type under the id would be made in its place: no level then.
        bOwnType = obj_GetTypeTable()[TypeId] == &s_Desc;
        if (!bOwnType)
            return;
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        g_PolyCache.Init();
        guid_Init();
        for (const std::vector<float>& Tris : collmesh_TestLevel(TriangleCount, Seed))
        {
            std::vector<uint8_t> Raw = collmesh_Write(collmesh_RawImage(Tris, 1));
            qreader In(Raw.data(), Raw.size());
            std::unique_ptr<collmesh> Mesh(new collmesh);
            if (!Mesh->Load(In, "bench"))
                continue;
            guid g = g_ObjMgr.CreateObject(TypeId, 0);
            bench_level_geom* p = static_cast<bench_level_geom*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
            p->m_pMesh = Mesh.get();
            p->Move(vector3(0, 0, 0), TRUE);
            Objects.push_back(p);
            Triangles += Mesh->GetTriCount();
            Meshes.push_back(std::move(Mesh));
        }
        const s32 Side = static_cast<s32>(std::ceil(std::sqrt(static_cast<double>(Meshes.size()))));
        Extent = 1000.0f * Side;
    }

    ~bench_collision_level()
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_PolyCache.Init();
    }
};
