// The developer's keys on NPCs: hurt every NPC near a point (F7) and bring
// the removed ones back where the level placed them (F8).
#include "Support/NPC/NPCObject/NPCDebug.h"

#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_array.h"

namespace
{
// The NPCs of the level, collected first: pain may move or remove them.
void npcdebug_Collect(qarray<guid>& Out)
{
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE))
            Out.Append(p->GetGuid());
    g_ObjMgr.EndTypeLoop(Depth);
}
} // namespace

s32 npc_DebugHurtNearby(const vector3& Centre, f32 Range, f32 Damage)
{
    qarray<guid> List;
    npcdebug_Collect(List);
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
    npcdebug_Collect(List);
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
