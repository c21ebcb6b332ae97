// Shared set-up of the set-piece tests: the managers around each test, a
// scratch resource root, named objects placed by type, and a recorder of the
// level services' sounds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Level/Level.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "test_support.h"

inline std::vector<std::string>& lstest_Cues()
{
    static std::vector<std::string> s_Cues;
    return s_Cues;
}

class levelscripts_world : public testing::Test
{
protected:
    void SetUp() override
    {
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        guid_SetTimeSourceForTests(Clock);
        guid_Init();
        level_ResetServices();
        level_GetServices().Play = [](const char* pCue) -> u32 {
            lstest_Cues().push_back(pCue);
            return 0;
        };
        lstest_Cues().clear();
        // The rigid instance's type record comes with its code.
        ASSERT_GE(rigid_instance::GetLiveCount(), 0);
    }
    void TearDown() override
    {
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_RscMgr.Kill();
        anim_FlushKeyCache();
        level_ResetServices();
        guid_SetTimeSourceForTests(nullptr);
    }
    static s64 Clock()
    {
        static s64 s_Now = 978328800 + 9000;
        return ++s_Now;
    }
    // A placed object of a type that keeps its name, active.
    guid Place(s32 Type, const char* pName, const vector3& At)
    {
        const guid g = g_ObjMgr.CreateObject(Type, 0);
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
        EXPECT_NE(p, nullptr) << "type " << Type;
        if (!p)
            return 0;
        p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
        p->SetName(pName);
        p->Move(At, FALSE);
        if (!p->IsActive())
            p->OnObjectActivate();
        return g;
    }
    guid Place(const char* pName, const vector3& At) { return Place(RIGID_INSTANCE_TYPE, pName, At); }
    object* Get(guid g) { return g_ObjMgr.LockObjectEvenIfDeactivated(g); }

    dumkin_test::temp_dir m_Dir;
};
