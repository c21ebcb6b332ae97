// Test scene of the level's skeleton objects: a fresh object manager, spatial
// database and triangle cache, objects made by type, a level file written by
// the level builders and read back the way the layer loader reads it, and a
// capture of the debug channel.
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "layer_import.h"
#include "level_fixture.h"
#include "q_debug.h"
#include "test_support.h"

#include <string>
#include <vector>

inline s64& world2scene_Now()
{
    static s64 s_Now = 978328800 + 100;
    return s_Now;
}
inline s64 world2scene_Clock() { return world2scene_Now(); }

inline std::string& world2scene_Log()
{
    static std::string s_Log;
    return s_Log;
}
inline void world2scene_Sink(const char* pText) { world2scene_Log() += pText; }

class world2_scene
{
public:
    world2_scene()
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(world2scene_Clock);
        world2scene_Now()++;
        guid_Init();
        g_CollisionMgr.ClearQuery();
        world2scene_Log().clear();
        q_SetDebugSink(world2scene_Sink);
    }
    ~world2_scene()
    {
        q_SetDebugSink(nullptr);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(nullptr);
    }

    template <class T> T* Make(s32 TypeId, guid Guid = 0)
    {
        return static_cast<T*>(g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(TypeId, Guid)));
    }

    // Writes the objects as one layer's ".export" and reads it back as the
    // layer loader does: every table of a registered type makes its objects
    // and imports them (each import may read the blocks after its record).
    std::vector<object*> Load(const std::vector<level_fixture_object>& Objects) { return layerimport_Load(Objects, m_Dir); }

    dumkin_test::temp_dir m_Dir;
};
