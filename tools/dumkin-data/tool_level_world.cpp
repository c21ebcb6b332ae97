// The game's world for the tool's checks of a level's records (see the header).
#include "tool_level_world.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/Bosses/BossStates.h"
#include "Support/NPC/AI/Bosses/VarnoxRegister.h"
#include "Support/NPC/AI/CreatureStates.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "q_file.h"
#include "tool_any_case.h"

namespace fs = std::filesystem;

namespace
{
// The effects the level's objects load keep no pictures: nothing here draws them.
s32 toolworld_NoBitmap(const char*, qbitmap** ppBitmap)
{
    *ppBitmap = nullptr;
    return 0;
}
} // namespace

// What the world replaces and gives back: the file hooks (data names in any
// letter case below the data folder, as the game's file device finds them)
// and the effects' picture loader.
struct tool_level_world_hooks
{
    tool_any_case_files AnyCase;
    fx_bitmap_load_fn FxLoad;
    fx_bitmap_release_fn FxRelease;
};

tool_level_world::tool_level_world(const fs::path& Export) : m_pHooks(new tool_level_world_hooks)
{
    tool_level_world_hooks& H = *m_pHooks;
    H.FxLoad = g_FxMgr.GetLoadFn();
    H.FxRelease = g_FxMgr.GetReleaseFn();
    g_FxMgr.SetBitmapCallbacks(toolworld_NoBitmap, H.FxRelease);
    std::error_code Ec;
    m_Level = fs::absolute(Export, Ec).parent_path();
    m_Root = m_Level.parent_path().parent_path();
    io_AllowRoot(m_Root.string().c_str());
    io_AllowRoot(m_Level.string().c_str());
    g_ObjMgr.Kill(); // a command's own objects before the level's
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_RscMgr.Init();
    g_RscMgr.SetRootPath((m_Level.string() + "/").c_str(), 0);
    g_RscMgr.SetRootPath((m_Root / "Common").string().c_str(), 1);
    g_RscMgr.SetRootPath(m_Root.string().c_str(), 2);
    aistate_RegisterGeneric();
    aistate_RegisterCreatures();
    aistate_RegisterBosses();
    aistate_RegisterDragon();
    // The pain table, as a level load reads it.
    g_EventMgr.Init();
}

tool_level_world::~tool_level_world()
{
    const tool_level_world_hooks& H = *m_pHooks;
    g_EventMgr.Kill();
    g_ObjMgr.Kill();
    NPCAnimRegistry::Clear();
    g_RscMgr.Kill();
    g_SpatialDBase.Kill();
    aistate_UnregisterCreatures();
    aistate_UnregisterBosses();
    aistate_UnregisterGeneric();
    io_ClearAllowedRoots();
    io_ForgetListings();
    g_FxMgr.SetBitmapCallbacks(H.FxLoad, H.FxRelease);
    delete m_pHooks;
}
