// Until the game's behaviour states are built: plain behaviour states under
// the keys the sample creatures use, so that their goal lists run and their
// pain is judged; and the developer's keys that hurt and bring back NPCs.
#include "Support/Objects/Character/NPCStandIn.h"

#include "Support/AI/AIState.h"
#include "Support/AI/StateController.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/NPCObject.h"
#include "q_array.h"

namespace
{
AIState* npcstandin_Idle(const char* pName, StateController* pSC) { return new AIState(pName, STATE_IDLE, pSC); }
AIState* npcstandin_Alert(const char* pName, StateController* pSC) { return new AIState(pName, STATE_ALERT, pSC); }
AIState* npcstandin_Attack(const char* pName, StateController* pSC) { return new AIState(pName, STATE_ATTACK, pSC); }

// The NPCs of the level, collected first: pain may move or remove them.
void npcstandin_Collect(qarray<guid>& Out)
{
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE))
            Out.Append(p->GetGuid());
    g_ObjMgr.EndTypeLoop(Depth);
}
} // namespace

void npc_RegisterStandInStates()
{
    StateController::RegisterStateCreator("Idle", npcstandin_Idle);
    StateController::RegisterStateCreator("Alert", npcstandin_Alert);
    StateController::RegisterStateCreator("Attack", npcstandin_Attack);
}

void npc_UnregisterStandInStates()
{
    for (const char* pKey : {"Idle", "Alert", "Attack"})
        StateController::UnregisterStateCreator(pKey);
}

s32 npc_DebugHurtNearby(const vector3& Centre, f32 Range, f32 Damage)
{
    qarray<guid> List;
    npcstandin_Collect(List);
    s32 Hurt = 0;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        object* p = g_ObjMgr.LockObject(List[i]);
        if (!p || (p->GetPosition() - Centre).Length() >= Range)
            continue;
        const vector3 At = p->GetBBox().GetCenter();
        if (p->OnPain(0, &At, 50.0f, 0.0f, Damage, 0, 0, 0))
            Hurt++;
    }
    return Hurt;
}

s32 npc_DebugRespawnRemoved()
{
    qarray<guid> List;
    npcstandin_Collect(List);
    s32 Back = 0;
    for (s32 i = 0; i < List.GetCount(); i++)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(List[i]);
        if (!p || p->GetType() != NPC_TYPE_ID)
            continue;
        NPCObject* pNPC = static_cast<NPCObject*>(p);
        if (!(pNPC->GetControlFlags() & NPC_CF_REMOVED))
            continue;
        pNPC->Respawn();
        pNPC->Move(pNPC->GetInitialPosition(), FALSE);
        Back++;
    }
    return Back;
}
