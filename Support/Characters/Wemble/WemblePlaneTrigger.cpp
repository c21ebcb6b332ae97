// Plane triggers the player walks through: load triggers, music triggers and
// ambient-audio triggers of the step's selection (the objects near the
// player) are handed the segment the player moved along this step; each
// decides itself whether it was crossed.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"

void wemble::LoadTriggers_CheckForLoadTriggers(const guid* pSel, s32 Count)
{
    qcontext Scope("wemble::LoadTriggers_CheckForLoadTriggers");
    const wemble_objects& O = wembleobjects_Get();
    if (!O.CheckPlayerCrossing || !pSel)
        return;
    const vector3 From = m_vLastPosition, To = GetPosition();
    // A crossing test may load or unload objects: each member is looked up again.
    for (s32 i = 0; i < Count; i++)
    {
        object* pObj = g_ObjMgr.LockObject(pSel[i]);
        if (pObj && (pObj->GetType() == LOAD_TRIGGER_TYPE_ID || pObj->GetType() == MUSIC_TRIGGER_TYPE_ID ||
                     pObj->GetType() == AMBIENT_AUDIO_TRIGGER_TYPE_ID))
            O.CheckPlayerCrossing(pObj, From, To);
    }
}
