// A small world for the NPC and AI tests: the object manager and spatial
// database, a resource root holding the creature files the test writes, and
// stand-in behaviour states registered under a few real factory keys (they
// run only the base phases).
#pragma once

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "level_npc.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

// Stand-in states: each answers its type; aware when it is no idle state.
class npcscene_state : public AIState
{
public:
    npcscene_state(const char* pName, s32 Type, StateController* pSC) : AIState(pName, Type, pSC) {}
    qbool IsAware() override { return GetStateType() != STATE_IDLE ? TRUE : FALSE; }
    s32 m_Setups = 0;
    void Setup() override { m_Setups++; }
};

inline AIState* npcscene_MakeIdle(const char* pName, StateController* pSC)
{
    return new npcscene_state(pName, STATE_IDLE, pSC);
}
inline AIState* npcscene_MakeAttack(const char* pName, StateController* pSC)
{
    return new npcscene_state(pName, STATE_ATTACK, pSC);
}
inline AIState* npcscene_MakeAlert(const char* pName, StateController* pSC)
{
    return new npcscene_state(pName, STATE_ALERT, pSC);
}

// Opens a text block in a typed-text reader.
inline bool npcscene_Open(text_in& In, const std::string& Text)
{
    return In.OpenMemory(Text.data(), static_cast<s32>(Text.size()));
}

class npc_scene
{
public:
    npc_scene()
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
        NPCAnimRegistry::Clear();
        StateController::RegisterStateCreator("Idle", npcscene_MakeIdle);
        StateController::RegisterStateCreator("Attack", npcscene_MakeAttack);
        StateController::RegisterStateCreator("Alert", npcscene_MakeAlert);
        StateController::RegisterStateCreator("ElfCommonAttackState", npcscene_MakeAttack);
    }
    ~npc_scene()
    {
        g_ObjMgr.Kill();
        NPCAnimRegistry::Clear();
        g_RscMgr.Kill();
        g_SpatialDBase.Kill();
        for (const char* pKey : {"Idle", "Attack", "Alert", "ElfCommonAttackState"})
            StateController::UnregisterStateCreator(pKey);
    }
    npc_scene(const npc_scene&) = delete;
    npc_scene& operator=(const npc_scene&) = delete;

    // Writes a file below the root ("AI/CreatureList.Info"). Without the
    // game's file device names are not matched regardless of case: the file
    // gets the lower-case name the resource manager asks for.
    void Put(const std::string& Name0, const std::string& Text)
    {
        std::string Name = Name0;
        for (char& c : Name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::error_code Ec;
        std::filesystem::create_directories(std::filesystem::path(m_Dir.File(Name)).parent_path(), Ec);
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File(Name), Text.data(), Text.size()));
    }
    void PutTables(const std::string& Name, const std::vector<npcdata_table>& Tables)
    {
        Put(Name, npcdata_TextFile(Tables));
    }
    // The goblin guard of the tests: walks and runs but cannot strafe back.
    void PutGoblinGuard()
    {
        npcdata_creature C;
        C.Name = "Goblin Guard";
        C.StateList = "GoblinGuard";
        C.AnimList = "GoblinGuard";
        C.MaxHitPoints = 25.0f;
        C.DefaultCP = 7;
        PutTables("AI/CreatureList.Info", {npcdata_CreatureTable({C})});
        PutTables("AI/GoblinGuardAnims.Info",
                  npcdata_AnimTables("GoblinGuard", {{"GG_Idle", "IDLE"},
                                                     {"GG_Walk", "WALK"},
                                                     {"GG_Run", "RUN"},
                                                     {"GG_StrafeL", "STRAFE_LEFT"},
                                                     {"GG_StrafeR", "STRAFE_RIGHT"},
                                                     {"GG_EvadeR", "EVADE_RIGHT"},
                                                     {"GG_ShieldBlock", "SHIELD_BLOCK"},
                                                     {"GG_Attack", "ATTACK"},
                                                     {"GG_Lip", "LIP_SYNC"}}));
        PutTables("AI/GoblinGuardStates.Info", npcdata_StateTables({"Idle", "Attack"}));
    }
    NPCObject* MakeNPC(guid Guid)
    {
        const guid g = g_ObjMgr.CreateObject(NPC_TYPE_ID, Guid);
        object* p = g_ObjMgr.LockObject(g);
        return p ? static_cast<NPCObject*>(p) : nullptr;
    }
    const dumkin_test::temp_dir& Dir() const { return m_Dir; }

private:
    dumkin_test::temp_dir m_Dir;
};
