// A walking world for the movement-controller tests: the NPC scene plus the
// collision test room (floor at height 0, 1022 across, walls round it),
// extra boxes, nav points, the humanoid animation group of the character kit
// and a creature list of a walker, a flyer and a pod that use it.
// The room is not empty: a ramp (x 100..400, z 500..700, its side walls up to
// 150 high) and a pillar (x 570..630, z 170..230) stand in it; extra pieces
// that overlap them meet real walls (the x > 640 half is clear).
#pragma once

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "../../Characters/Character/character_scene.h"
#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/NPC/AI/AIGoal.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/World/NavPoint/NavPoint.h"
#include "anim_writer.h"
#include "npc_scene.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// A still player as the NPCs see it: a character of team 1, alive, unarmed
// and quiet, standing 180 high; tests override its pain.
class physscene_player : public CharacterObject
{
public:
    physscene_player() { m_Team = 1; }
    qbool IsAlive(qbool) override { return TRUE; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return nullptr; }
    qbool HasWeapon() override { return FALSE; }
    const bbox& GetLocalBBox() override { return m_Box; }
    bbox m_Box = bbox(vector3(-30, 0, -30), vector3(30, 180, 30));
};

class phys_scene
{
public:
    phys_scene()
    {
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(cmscene_Clock);
        cmscene_Now()++;
        guid_Init();
        animw_group G;
        animkit_HumanoidSet(G, "Walker");
        animkit_AddAnim(G, "TURN_BACK", ANIMKIT_TURN, 21, 30, 180.0f);
        std::vector<u8> Bytes;
        std::string Error;
        EXPECT_TRUE(animw_Write(G, Bytes, Error, nullptr)) << Error;
        Scene.Put("Characters/WalkerAnims.charanim", std::string(Bytes.begin(), Bytes.end()));

        std::vector<npcdata_creature> Rows;
        for (const char* pName : {"Goblin Guard", "Bat", "NeedlePod"})
        {
            npcdata_creature C;
            C.Name = pName;
            C.StateList = "Walker";
            C.AnimList = pName[0] == 'B' ? "Flyer" : "Walker";
            Rows.push_back(C);
        }
        Scene.PutTables("AI/CreatureList.Info", {npcdata_CreatureTable(Rows)});
        const std::vector<npcdata_anim> Anims = {
            {"IDLE", "IDLE"},           {"WALK", "WALK"},         {"RUN", "RUN"},
            {"TURN_LEFT", "TURN", 0, 0, 3.0f}, {"TURN_BACK", "TURN", 0, 0, 3.0f},
            {"JUMP", "JUMP"},           {"JUMP", "FALL"},         {"DEATH", "DEATH_FORWARD"},
            {"WAVE", "ATTACK"},         {"HEAD_TRACK", "HEAD_TRACKING"}};
        // One transition: from the attack (WAVE) to DEATH through JUMP, waiting for the attack to end.
        Scene.PutTables("AI/WalkerAnims.Info",
                        npcdata_AnimTables("Walker", Anims, {{"WAVE", "JUMP", "", "DEATH", "1"}}));
        std::vector<npcdata_anim> Fly = Anims;
        Fly.push_back({"WALK", "FLY"});
        Scene.PutTables("AI/FlyerAnims.Info", npcdata_AnimTables("Walker", Fly));
        Scene.PutTables("AI/WalkerStates.Info", npcdata_StateTables({"Idle", "Attack"}));
        Add(collmesh_TestRoom(), vector3(0, 0, 0));
    }
    ~phys_scene()
    {
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(nullptr);
        anim_FlushKeyCache();
    }
    phys_scene(const phys_scene&) = delete;
    phys_scene& operator=(const phys_scene&) = delete;

    void Add(const std::vector<float>& Tris, const vector3& At)
    {
        m_Meshes.push_back(cmscene_Mesh(Tris));
        cmscene_Place(m_Meshes.back().get(), At);
    }
    nav_point* Point(const vector3& At, f32 Radius)
    {
        nav_point* p = static_cast<nav_point*>(
            g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NAV_POINT_TYPE, 0)));
        p->SetPositionAndRadius(At, Radius);
        m_Points.push_back(p);
        return p;
    }
    void LinkPoints()
    {
        for (nav_point* p : m_Points)
            p->CalculateLinks();
    }
    NPCObject* Make(const char* pCreature, const vector3& At, guid Guid)
    {
        NPCObject* p = Scene.MakeNPC(Guid);
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        EXPECT_TRUE(p->SetCreatureType(GetCreatureTypeIndex(pCreature)));
        p->Move(At, TRUE);
        p->GetPhysController()->SyncAnimPlayer();
        return p;
    }
    // Runs the movement controller for a number of 1/30 s steps, or until the
    // goal queue of the NPC empties; returns the steps taken.
    static s32 Run(NPCObject* p, s32 Steps, bool bUntilQueueEmpty = true)
    {
        for (s32 i = 0; i < Steps; i++)
        {
            p->GetPhysController()->OnAdvanceLogic(1.0f / 30.0f);
            Dump(p, i);
            if (bUntilQueueEmpty && p->GetStateController()->GetGoalQueueCount() == 0)
                return i + 1;
        }
        return Steps;
    }

    // With PHYSDBG set, one line per step (for working on a failing test).
    static void Dump(NPCObject* p, s32 Step)
    {
        if (!std::getenv("PHYSDBG"))
            return;
        PhysController* c = p->GetPhysController();
        std::printf("%d pos %.1f %.1f %.1f yaw %.2f des %.2f st %d nav %d path %d anim %s fl %x blk %.2f\n", Step,
                    p->GetPosition().x, p->GetPosition().y, p->GetPosition().z, p->GetYaw(), c->GetDesiredYaw(),
                    c->GetPhysState(), c->GetNavStateValue(), c->GetPath().GetCount(),
                    c->GetCurrentAnim() ? c->GetCurrentAnim()->m_Name : "-", c->m_Flags, c->GetBlockedTime());
        if (p->GetLastHitGuid())
            std::printf("   hit %llx n %.2f %.2f %.2f d %.1f\n", (unsigned long long)p->GetLastHitGuid(),
                        p->GetLastHitPlane().Normal.x, p->GetLastHitPlane().Normal.y, p->GetLastHitPlane().Normal.z,
                        p->GetLastHitPlane().D);
        if (c->GetPath().GetCount() > 0)
            std::printf("   p0 %.0f %.0f %.0f\n", c->GetPath()[0].Position.x, c->GetPath()[0].Position.y,
                        c->GetPath()[0].Position.z);
    }

    npc_scene Scene;
    std::vector<std::unique_ptr<collmesh>> m_Meshes;
    std::vector<nav_point*> m_Points;
};
