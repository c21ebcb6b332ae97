// Test scene of the program's tests on the real sample level: the sample data
// is built with the dumkin-data program (once per build of it), then each test
// starts the managers as the program does, wires every hook table through the
// program's one wiring step (program_Wire), loads the level's scripts and
// objects through the level loader and steps the logic at 1/30 s. Objects are
// found by their level names.
#pragma once

#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/Framework/LogicMgr.h"
#include "Apps/Tolvane/Main.h"
#include "Apps/Tolvane/Program/Wiring.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/World/AIManager/AITrigger.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Internal/Internal.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleLight.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "q_file.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The program's wiring back to the libraries' own defaults.
inline void programtest_Unwire() { program_Unwire(); }

// The object messages the level's AI links were offered through the globals
// object, as a trigger appended to them records them (it takes none).
inline std::vector<obj_message>& programtest_AIMessages()
{
    static std::vector<obj_message> s_Messages;
    return s_Messages;
}
class programtest_ai_recorder : public AITrigger
{
public:
    explicit programtest_ai_recorder(s32 Index) : AITrigger(Index) {}
    qbool OnEvent(const obj_message& Msg) override
    {
        programtest_AIMessages().push_back(Msg);
        return FALSE;
    }
};
// Appends the recorder to the level's trigger list; the type it is made under
// gets its own class back at once.
inline void programtest_RecordAIMessages()
{
    constexpr s32 RecorderType = 33;
    programtest_AIMessages().clear();
    const s32 n = g_AIManager.GetTriggerCount();
    prop_query Q;
    Q.SetInt(n + 1);
    ASSERT_TRUE(g_AIManager.SetProperty("AIManager\\Triggers\\TriggerCount", Q));
    const ai_trigger_create_fn Old =
        aimanager_SetTriggerCreator(RecorderType, ai_CreateTrigger<programtest_ai_recorder>);
    Q.SetInt(RecorderType);
    const std::string Path = "AIManager\\Triggers\\Trigger " + std::to_string(n) + "\\Type";
    EXPECT_TRUE(g_AIManager.SetProperty(Path.c_str(), Q));
    aimanager_SetTriggerCreator(RecorderType, Old);
}
inline s32 programtest_CountAIMessages(s32 Type, guid Guid)
{
    s32 n = 0;
    for (const obj_message& M : programtest_AIMessages())
        n += M.type == Type && M.guid == Guid;
    return n;
}

class program_sample_level : public ::testing::Test
{
protected:
    // The sample the program's script tests share (tests/Apps/Tolvane/
    // sample_data.sh): built once per build of the data tool and sources of
    // the sample, first by CTest's dumkin_sample_data test; read, not copied
    // (these tests change none of its files).
    static void SetUpTestSuite()
    {
        const std::string Command = "bash \"" + dumkin_test::SourceDir() + "/tests/Apps/Tolvane/sample_data.sh\" \"" +
                                    DUMKIN_DATA_TOOL + "\" \"" + DUMKIN_SAMPLE_CACHE + "\"";
        FILE* pOut = popen(Command.c_str(), "r");
        if (pOut == nullptr)
            return;
        char Line[4096] = {};
        const bool bRead = std::fgets(Line, sizeof(Line), pOut) != nullptr;
        if (pclose(pOut) != 0 || !bRead)
            return;
        std::string Dir(Line);
        while (!Dir.empty() && (Dir.back() == '\n' || Dir.back() == '\r'))
            Dir.pop_back();
        std::error_code Ec;
        if (std::filesystem::exists(std::filesystem::path(Dir) / "LevelList.txt", Ec))
            s_DataDir = Dir;
    }

    static void TearDownTestSuite() { s_DataDir.clear(); }

    void SetUp() override
    {
        ASSERT_FALSE(s_DataDir.empty()) << "the sample data was built";
        ASSERT_EQ(OpenLevel(s_DataDir + "/Levels/Hamlet"), 1);
    }

    // Starts the managers as the program does and opens the level in
    // LevelDir through the level loader; its result. CloseLevel undoes it.
    s32 OpenLevel(const std::string& LevelDir)
    {
        m_pVM = std::make_unique<script_vm>();
        g_ScriptVM = m_pVM.get();
        InitManagers();
        g_WembleInventory.Reset();
        g_RscMgr.SetRootPath((LevelDir + "/").c_str(), 0);
        g_RscMgr.SetRootPath((s_DataDir + "/common/").c_str(), 1);
        g_RscMgr.SetRootPath((s_DataDir + "/").c_str(), 2);

        // The level's script modules, as the level cycle loads them.
        for (const char* pModule : {"system.qsc", "tolvane.qsc", "object.qsc", "trigger.qsc", "base_switch.qsc"})
            EXPECT_NE(g_ScriptVM->LoadModule(g_RscMgr.MakePath(pModule, "scripts")), nullptr) << pModule;
        g_ScriptVM->LinkAll();
        // The event manager's pain table, read after the scripts as the level cycle does.
        g_EventMgr.Init();
        program_Wire();
        return LevelLoader_Open();
    }

    void TearDown() override { CloseLevel(); }

    void CloseLevel()
    {
        if (!m_pVM)
            return;
        LevelLoader_Close();
        g_EventMgr.Kill();
        LevelLoader_UnloadManualResources();
        KillManagers();
        // The program's shutdown frees what outlives a level (the player's
        // animations are kept from level to level) as well.
        g_RscMgr.UnloadAll(FALSE);
        g_LayerMgr.Kill();
        g_ScriptVM = nullptr;
        m_pVM.reset();
        programtest_Unwire();
    }

    // The object of a level name, of the given type; null (with a failure) otherwise.
    template <class T>
    T* Find(const char* pName, s32 Type)
    {
        object* p = g_ObjMgr.LockObjectByName(pName);
        EXPECT_NE(p, nullptr) << pName << " is in the sample level";
        if (!p)
            return nullptr;
        EXPECT_EQ(p->GetType(), Type) << pName;
        return p->GetType() == Type ? static_cast<T*>(p) : nullptr;
    }
    // The player, made as the level cycle makes it (one logic step follows),
    // standing at a place. The level opens with its cinema, which starts in
    // that step: it is skipped, as the use key does, and ends in the next.
    // Once the opening is done it stays done (the level's saved state keeps
    // it), so a player made again in the same level sees no cinema.
    wemble* MakePlayer(const vector3& At, bool bOpeningPlays = true)
    {
        g_ObjMgr.CreateObject(WEMBLE_TYPE, GetPlayerGuid());
        wemble_InitForLevel();
        object* p = g_ObjMgr.LockObject(GetPlayerGuid());
        EXPECT_NE(p, nullptr);
        if (!p || p->GetType() != WEMBLE_TYPE)
            return nullptr;
        wemble* w = static_cast<wemble*>(p);
        w->Move(At, TRUE);
        Step();
        if (!bOpeningPlays)
        {
            Step();
            EXPECT_FALSE(cinema::IsCinemaRunning()) << "the opening, done before, does not play again";
            w->Move(At, TRUE);
            return w;
        }
        for (s32 i = 0; i < 5 && !cinema::CanSkipActiveCinema(); i++)
            Step();
        EXPECT_TRUE(cinema::CanSkipActiveCinema()) << "the level opens with its cinema";
        cinema::SkipActiveCinema(TRUE);
        for (s32 i = 0; i < 5 && cinema::IsCinemaRunning(); i++)
            Step();
        EXPECT_FALSE(cinema::IsCinemaRunning()) << "the opening cinema ended";
        w->Move(At, TRUE);
        return w;
    }
    void Step(s32 Count = 1)
    {
        for (s32 i = 0; i < Count; i++)
            g_LogicMgr.SingleStep(1.0f / 30.0f);
    }

    // The data folder the sample was built in ("" when the build failed).
    static inline std::string s_DataDir;
    std::unique_ptr<script_vm> m_pVM;
};

// Data files found in any letter case, as the program's file device finds them.
inline q_fopen_fn& programtest_PlainOpen()
{
    static q_fopen_fn s_Open = nullptr;
    return s_Open;
}
inline Q_FILE* programtest_OpenAnyCase(const char* pName, const char* pMode)
{
    char Path[2048];
    if (pName && io_ResolvePath("", pName, pMode && pMode[0] != 'r', Path, sizeof(Path), "programtest"))
        return programtest_PlainOpen()(Path, pMode);
    return programtest_PlainOpen()(pName, pMode);
}

// Swaps the open hook of the installed file hooks; the old one comes back.
inline q_fopen_fn programtest_SwapOpen(q_fopen_fn Open)
{
    q_fopen_fn Old;
    q_fclose_fn Close;
    q_fread_fn Read;
    q_fwrite_fn Write;
    q_fseek_fn Seek;
    q_ftell_fn Tell;
    q_fflush_fn Flush;
    q_feof_fn Eof;
    q_flength_fn Length;
    q_GetFileHooks(&Old, &Close, &Read, &Write, &Seek, &Tell, &Flush, &Eof, &Length);
    q_SetFileHooks(Open, Close, Read, Write, Seek, Tell, Flush, Eof, Length);
    return Old;
}

// The sample level as the program runs it: data files in any letter case
// (the creatures' state lists among them) and the generic behaviour states.
class program_sample_level_states : public program_sample_level
{
protected:
    void SetUp() override
    {
        programtest_PlainOpen() = programtest_SwapOpen(programtest_OpenAnyCase);
        io_AllowRoot(s_DataDir.c_str());
        aistate_RegisterGeneric();
        program_sample_level::SetUp();
    }
    void TearDown() override
    {
        program_sample_level::TearDown();
        aistate_UnregisterGeneric();
        programtest_SwapOpen(programtest_PlainOpen());
        io_ClearAllowedRoots();
        io_ForgetListings();
    }
};
