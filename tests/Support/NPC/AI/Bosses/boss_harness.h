// The state harness with the boss states in the factory beside the generic
// ones, and the bodies of the boss creatures (named animations as the fights
// ask for them).
#pragma once

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/Bosses/BossStates.h"
#include "Support/NPC/AI/state_harness.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

class boss_harness : public state_harness
{
public:
    boss_harness() { aistate_RegisterBosses(); }
    ~boss_harness() { aistate_UnregisterBosses(); }

    // The player under its fixed GUID, where the game's lookups of the player find it.
    static mind_player* FixedPlayer(const vector3& At)
    {
        auto* p = static_cast<mind_player*>(
            g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID)));
        if (p)
        {
            p->SetTeam(1);
            p->Move(At, TRUE);
        }
        return p;
    }
    template <class T>
    static T* StateOf(NPCObject* p, const char* pName)
    {
        return static_cast<T*>(p->GetStateController()->FindStateByName(pName));
    }
    // A pain of that type from the attacker, offered to the NPC's state controller.
    static PainInfo Hit(NPCObject* p, guid Attacker, s32 Type, f32 Damage = 10.0f)
    {
        PainInfo Pain(Attacker, 0.0f, 0.0f, 0.0f, 5.0f, Damage, 1.0f, Type);
        p->GetStateController()->OnPain(Attacker, Pain);
        return Pain;
    }
};
