// Shared set-up of the world-object tests: the managers around each test, a
// scratch resource root holding geometry and animation files written by the
// tools' writers, objects imported from a level layer written by the level
// writer (the way the layer loader feeds them), and small fakes of the
// level's globals object and the player.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Pickup/PickupSpawn.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Base/Animation/anim_test_util.h"
#include "../layer_import.h"
#include "geom_writer.h"
#include "level_world1.h"
#include "q_plus.h"
#include "test_support.h"

constexpr s32 W1TEST_GLOBALS_TYPE = 48;
constexpr s32 W1TEST_PLAYER_TYPE = 18;

// The messages the fake globals object received: type and value.
struct w1test_message
{
    s32 Type;
    guid Guid;
    s32 Value;
};
inline std::vector<w1test_message>& w1test_Messages()
{
    static std::vector<w1test_message> s_Log;
    return s_Log;
}

class w1test_globals : public object
{
public:
    s32 OnMessage(obj_message* p) override
    {
        w1test_Messages().push_back({p->type, p->guid, p->index});
        return 1;
    }
};

class w1test_player : public object
{
};

inline s64 w1test_Clock()
{
    static s64 s_Now = 978328800 + 7000;
    return ++s_Now;
}

class w1_world : public testing::Test
{
protected:
    void SetUp() override
    {
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        g_MaterialMgr.Init();
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(w1test_Clock);
        guid_Init();
        pickup_ClearRecorded();
        w1test_Messages().clear();
    }
    void TearDown() override
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_PolyCache.Init();
        g_MaterialMgr.Kill();
        g_RscMgr.Kill();
        anim_FlushKeyCache();
        guid_SetTimeSourceForTests(nullptr);
    }

    void PutBytes(const std::string& Name, const std::vector<u8>& Bytes)
    {
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File(Name), Bytes));
    }
    // A textured box geometry (24 vertices, 12 collision triangles).
    void PutBox(const std::string& Name, f32 Half = 50.0f, bool bSeveralBones = false)
    {
        const float Min[3] = {-Half, -Half, -Half}, Max[3] = {Half, Half, Half};
        tool_geom G = tool_GeomBox(Min, Max, "box.qbmp");
        if (bSeveralBones && !G.Meshes.empty())
            G.Meshes[0].BoneIds = {1};
        PutBytes(Name, tool_GeomWrite(G));
    }
    void PutAnim(const std::string& Name, const animw_group& G) { PutBytes(Name, anim_test::Encode(G)); }

    // Writes the objects as one layer with the level writer and imports them as the layer loader does.
    std::vector<guid> Import(const std::vector<level_world1_object>& Objects)
    {
        return ImportBuilt(Objects, level_World1Build);
    }
    // The same for records of any builder (object, record, error) -> success.
    template <class O, class B> std::vector<guid> ImportBuilt(const std::vector<O>& Objects, B Build)
    {
        level_fixture L;
        level_fixture_layer Layer;
        Layer.Name = "Test";
        for (const O& Obj : Objects)
        {
            level_fixture_object Built;
            std::string Error;
            EXPECT_TRUE(Build(Obj, Built, Error)) << Error;
            Layer.Objects.push_back(Built);
        }
        L.Layers = {Layer};
        std::string Error;
        EXPECT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
        return ImportFile(m_Dir.File("Test.export"));
    }
    std::vector<guid> ImportFile(const std::string& Path)
    {
        EXPECT_EQ(access(Path.c_str(), R_OK), 0) << "cannot open " << Path;
        return layerimport_ReadFile(Path);
    }

    template <class T> T* Get(guid g) { return static_cast<T*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)); }

    // The triangle-cache cell around a point, built now; true when it exists.
    static void BuildCell(const vector3& P) { g_PolyCache.AcquireCell(poly_cache::CellCoord(P.x), poly_cache::CellCoord(P.y), poly_cache::CellCoord(P.z)); }
    static bool HasCell(const vector3& P)
    {
        return g_PolyCache.FindCell(poly_cache::CellCoord(P.x), poly_cache::CellCoord(P.y), poly_cache::CellCoord(P.z)) !=
               nullptr;
    }

    dumkin_test::temp_dir m_Dir;
};
