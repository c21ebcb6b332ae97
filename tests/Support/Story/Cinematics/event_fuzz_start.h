// Shared start of the event manager's fuzz targets: the base library (quiet),
// the object manager and the spatial database (for the pain and effects the
// events make), and a scratch folder of the process's own that the resource
// manager reads both its roots from, removed when the process exits.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_memory.h"
#include "test_support.h"

#include <filesystem>
#include <string>

// The root folder, ending without a separator.
inline const std::string& eventfuzz_Start()
{
    static std::string s_Root;
    if (!s_Root.empty())
        return s_Root;
    q_Init();
    q_DebugMsgMute(1);
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    static const dumkin_test::temp_dir s_Scratch;
    s_Root = s_Scratch.Path();
    std::error_code Ec;
    std::filesystem::create_directories(s_Root + "/ai", Ec);
    g_RscMgr.Init();
    g_RscMgr.SetRootPath((s_Root + "/").c_str(), 0);
    g_RscMgr.SetRootPath((s_Root + "/").c_str(), 1);
    return s_Root;
}
