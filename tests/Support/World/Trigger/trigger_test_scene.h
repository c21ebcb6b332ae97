// Test scene of the trigger tests: the skeleton scene, a resource manager
// rooted in a temporary folder, a script machine, a small moving object type
// (attribute 0x2) standing in for characters, trigger scripts assembled from
// text that record their events through the native "trigtest.Log", and a
// caller of natives through the native calling contract.
#pragma once

#include "../world2_scene.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Trigger/Trigger.h"
#include "qsc_asm.h"
#include "test_support.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

constexpr s32 TRIGTEST_MOVER_TYPE = 66;

// A 20 x 20 x 20 box that moves where it is told.
class trigtest_mover : public object
{
public:
    trigtest_mover()
    {
        m_LocalBBox = bbox(vector3(-10, -10, -10), vector3(10, 10, 10));
        m_FlagsA |= OBJECT_FLAG_A_MARKER; // keeps its name
    }
};

// Events the scripts reported, one "Event object" line each.
std::vector<std::string>& trigtest_Events();

class trigger_scene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        trigtest_Events().clear();
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
        m_pVM = std::make_unique<script_vm>();
        g_ScriptVM = m_pVM.get();
    }
    void TearDown() override
    {
        g_ObjMgr.Kill();
        g_ScriptVM = nullptr;
        m_pVM.reset();
        g_RscMgr.Kill();
    }

    // A script module whose first class defines the given events; each
    // records "<Event> <object name>" ("<Event>" for events without an object).
    std::string WriteScript(const std::string& File, const std::vector<std::string>& Events,
                            const std::string& Extra = "");
    trigger* MakeTrigger(const vector3& Pos, const vector3& Half, const std::string& Script = "",
                         const radian3& Rot = radian3(0, 0, 0));
    trigtest_mover* MakeMover(const char* pName, const vector3& Pos, guid Guid = 0);
    // Calls a registered native with the words given (strings through MakeString); the first word after.
    u32 CallNative(const char* pModule, const char* pName, const char* pSignature, std::vector<u32> Words);
    u32 Str(const char* pText) { return m_pVM->MakeString(pText); }
    u32 Obj(object* p) { return m_pVM->MakeObject(p); }
    static u32 Flt(f32 f)
    {
        u32 w;
        std::memcpy(&w, &f, 4);
        return w;
    }

    dumkin_test::temp_dir Dir;
    world2_scene Scene;
    std::unique_ptr<script_vm> m_pVM;
};
