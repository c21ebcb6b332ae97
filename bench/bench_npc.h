// The benchmarks' creatures: real NPC objects of one creature type ("Goblin
// Guard", the character kit's humanoid walker with an idle state, team 2 and
// 20 hit points), its data
// files written into a scratch resource root. Benchmark programs only; main
// thread. Build the collision level (bench_level.h) first: it starts the
// object manager afresh. Release() before main() returns.
#pragma once

#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "anim_writer.h"
#include "bench_scratch.h"
#include "level_npc.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

class AIState;
// The creatures' one behaviour state: idle (bench_npc.cpp, apart: the AI's
// state names clash with the player's).
AIState* bench_NpcIdleState(const char* pName, StateController* pSC);

inline qbool bench_NpcEye(vector3* pOut)
{
    *pOut = vector3(0, 0, 0);
    return FALSE; // no view: nobody falls asleep
}

struct bench_npc_data
{
    bench_scratch Scratch;
    std::string Root;

    explicit bench_npc_data(const char* pScratch) : Scratch(pScratch), Root(Scratch.Path())
    {
        animw_group G;
        animkit_HumanoidSet(G, "Walker");
        std::vector<u8> Bytes;
        std::string Error;
        animw_Write(G, Bytes, Error, nullptr);
        Put("Characters/WalkerAnims.charanim", std::string(Bytes.begin(), Bytes.end()));
        npcdata_creature C;
        C.Name = "Goblin Guard";
        C.StateList = "Walker";
        C.AnimList = "Walker";
        Put("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable({C})}));
        Put("AI/WalkerAnims.Info",
            npcdata_TextFile(npcdata_AnimTables("Walker", {{"IDLE", "IDLE"}, {"WALK", "WALK"}, {"RUN", "RUN"},
                                                           {"TURN_LEFT", "TURN"}, {"JUMP", "JUMP"},
                                                           {"DEATH", "DEATH_FORWARD"}})));
        Put("AI/WalkerStates.Info", npcdata_TextFile(npcdata_StateTables({"Idle"}, 2, 20.0f))); // team 2, 20 hit points
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Root.c_str(), 0);
        StateController::RegisterStateCreator("Idle", bench_NpcIdleState);
        NPCObject::SetEyeSource(bench_NpcEye);
    }

    // Frees the creatures and what they loaded; called from main() (the
    // managers are gone by the time static objects are destroyed).
    void Release()
    {
        NPCObject::SetEyeSource(nullptr);
        StateController::UnregisterStateCreator("Idle");
        g_ObjMgr.Kill();
        NPCAnimRegistry::Clear();
        g_RscMgr.Kill();
        anim_FlushKeyCache();
        Scratch.Remove();
    }

    // A creature of the type at a place; NULL when the manager made none (or
    // another type's object under the NPC type id).
    NPCObject* Make(guid Guid, const vector3& At)
    {
        const guid g = g_ObjMgr.CreateObject(NPC_TYPE_ID, Guid);
        NPCObject* p = dynamic_cast<NPCObject*>(g_ObjMgr.LockObject(g));
        if (!p)
            return nullptr;
        p->SetCreatureType(GetCreatureTypeIndex("Goblin Guard"));
        p->Move(At, TRUE);
        return p;
    }

    // Puts At where the creature's cylinder comes to rest on the level below
    // it (a sweep of at most 500 units down); false when nothing is there.
    static bool Drop(CharacterObject* p, vector3& At)
    {
        const vector3 End = At - vector3(0.0f, 500.0f, 0.0f);
        g_CollisionMgr.CylinderSetup(p->GetGuid(), &At, &End, p->m_CollHeight, p->m_CollRadius, character_MoveMask(0));
        g_CollisionMgr.IgnoreObject(p->GetGuid());
        g_CollisionMgr.SetMaxCollisions(1);
        if (!g_CollisionMgr.CheckCollisions())
            return false;
        At += (End - At) * g_CollisionMgr.GetRecord(0).Time + vector3(0.0f, 1.0f, 0.0f);
        return true;
    }

private:
    void Put(std::string Name, const std::string& Text)
    {
        for (char& c : Name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string Path = Root + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        std::ofstream(Path, std::ios::binary) << Text;
    }
};
