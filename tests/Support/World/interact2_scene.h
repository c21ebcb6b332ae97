// Test scene of the interactive objects of part 2: the managers set up around
// each test, a geometry object type that applies world-space triangles
// (registered under the play-surface id 6, attribute 0x1, so ground and drop
// tests treat it as level geometry), boxes and ramps built from triangles,
// and stand-in characters.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "layer_import.h"
#include "level_fixture.h"
#include "test_support.h"

#include <string>

constexpr s32 I2SCENE_GEOM_TYPE = 6;
constexpr u32 I2SCENE_GEOM_ATTR = 0x1001;

class i2scene_geom : public object
{
public:
    std::vector<vector3> Tris; // world space, three per triangle, front faces outwards
    bbox Local;
    void CheckCollision() override
    {
        g_CollisionMgr.StartApply(GetGuid());
        for (size_t i = 0; i + 2 < Tris.size(); i += 3)
            g_CollisionMgr.ApplyTriangle(&Tris[i], &Tris[i + 1], &Tris[i + 2], static_cast<u32>(i / 3));
        g_CollisionMgr.EndApply();
    }
    const bbox& GetLocalBBox() override { return Local; }
    // Refreshes the box and the spatial links after the triangles changed.
    void Commit()
    {
        Local.Clear();
        for (const vector3& v : Tris)
            Local.AddPoint(v);
        Local.Min -= vector3(1, 1, 1);
        Local.Max += vector3(1, 1, 1);
        Move(vector3(0, 0, 0), TRUE);
    }
    void AddQuad(const vector3& a, const vector3& b, const vector3& c, const vector3& d)
    {
        Tris.insert(Tris.end(), {a, b, c, a, c, d});
    }
    // An axis-aligned box with outward faces.
    void AddBox(const vector3& Mn, const vector3& Mx)
    {
        const vector3 p000(Mn.x, Mn.y, Mn.z), p100(Mx.x, Mn.y, Mn.z), p010(Mn.x, Mx.y, Mn.z), p110(Mx.x, Mx.y, Mn.z);
        const vector3 p001(Mn.x, Mn.y, Mx.z), p101(Mx.x, Mn.y, Mx.z), p011(Mn.x, Mx.y, Mx.z), p111(Mx.x, Mx.y, Mx.z);
        AddQuad(p010, p011, p111, p110); // top (+y)
        AddQuad(p000, p100, p101, p001); // bottom (-y)
        AddQuad(p000, p010, p110, p100); // -z
        AddQuad(p001, p101, p111, p011); // +z
        AddQuad(p000, p001, p011, p010); // -x
        AddQuad(p100, p110, p111, p101); // +x
    }
};

// A stand-in character (NPC attribute bits) or any other small box object.
class i2scene_thing : public object
{
public:
    bbox Local = bbox(vector3(-30, 0, -30), vector3(30, 180, 30));
    const bbox& GetLocalBBox() override { return Local; }
    qbool IsCharacter() override { return (GetAttrBits() & 0x50) ? TRUE : FALSE; }
    void CheckCollision() override
    {
        g_CollisionMgr.StartApply(GetGuid());
        g_CollisionMgr.ApplyAABBox(&m_WorldBBox, 0);
        g_CollisionMgr.EndApply();
    }
};

inline s64& i2scene_Now()
{
    static s64 s_Now = 978328800 + 9000;
    return s_Now;
}
inline s64 i2scene_Clock() { return i2scene_Now(); }

struct i2scene
{
    i2scene()
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(i2scene_Clock);
        i2scene_Now()++;
        guid_Init();
    }
    ~i2scene()
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(nullptr);
        object_desc** T = obj_GetTypeTable();
        for (size_t i = Saved.size(); i-- > 0;)
            T[Saved[i].first] = Saved[i].second;
    }
    // Puts a test's own type record in at its id for the life of the scene (the
    // program's record may have registered first), and restores the old one after.
    void StandIn(object_desc& Desc)
    {
        object_desc** T = obj_GetTypeTable();
        Saved.push_back({Desc.TypeId, T[Desc.TypeId]});
        T[Desc.TypeId] = &Desc;
    }
    std::vector<std::pair<s32, object_desc*>> Saved;

    // Writes the objects as one layer's ".export" and reads it back as the
    // layer loader does (each import may read the blocks after its record).
    std::vector<object*> Load(const std::vector<level_fixture_object>& Objects) { return layerimport_Load(Objects, m_Dir); }
    dumkin_test::temp_dir m_Dir;
    template <class T> T* Make(s32 Type)
    {
        const guid G = g_ObjMgr.CreateObject(Type, 0);
        return G ? dynamic_cast<T*>(g_ObjMgr.LockObjectEvenIfDeactivated(G)) : nullptr;
    }
    i2scene_geom* Geom() { return Make<i2scene_geom>(I2SCENE_GEOM_TYPE); }
    // A floor quad at height y over [x0, x1] x [z0, z1].
    i2scene_geom* Floor(f32 y, f32 x0 = -2000, f32 x1 = 2000, f32 z0 = -2000, f32 z1 = 2000)
    {
        i2scene_geom* g = Geom();
        if (!g)
            return nullptr;
        g->AddQuad(vector3(x0, y, z0), vector3(x0, y, z1), vector3(x1, y, z1), vector3(x1, y, z0));
        g->Commit();
        return g;
    }
};
