// Plane triggers the player walks through: load triggers, music triggers and
// ambient-audio triggers near the player are handed the segment the player
// moved along this step; each decides itself whether it was crossed.
#include "Support/Objects/Wemble/WembleObject.h"
#include "Support/Objects/Wemble/WembleObjects.h"

#include "Support/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "q_context.h"

void wemble::LoadTriggers_CheckForLoadTriggers()
{
    qcontext Scope("wemble::LoadTriggers_CheckForLoadTriggers");
    const wemble_objects& O = wembleobjects_Get();
    if (!O.CheckPlayerCrossing)
        return;
    bbox Box;
    Box.Min = GetPosition() - vector3(250.0f, 250.0f, 250.0f);
    Box.Max = GetPosition() + vector3(250.0f, 250.0f, 250.0f);
    const vector3 From = m_vLastPosition, To = GetPosition();
    for (s32 Type : {52, 64, 66})
    {
        guid Near[64];
        s32 n = 0;
        const s32 Depth = g_ObjMgr.StartTypeLoop(Type);
        for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && n < 64; Slot = g_ObjMgr.GetNextInTypeLoop())
        {
            object* pObj = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
            if (pObj && coll_BoxesOverlap(pObj->GetBBox(), Box))
                Near[n++] = pObj->GetGuid();
        }
        g_ObjMgr.EndTypeLoop(Depth);
        // The crossing test may load or unload objects: each is looked up again.
        for (s32 i = 0; i < n; i++)
            if (object* pObj = g_ObjMgr.LockObject(Near[i]))
                O.CheckPlayerCrossing(pObj, From, To);
    }
}
