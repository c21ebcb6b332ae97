// The player's view of the level start: the first active Globals object,
// asked through its properties, so that the player's library does not depend
// on the globals object's own (which sits above the camera and lighting).
#include "Support/Characters/Globals/Globals.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_plus.h"

qbool globals_GetLevelStart(globals_start* pOut)
{
    object* pFound = nullptr;
    s32 Depth = g_ObjMgr.StartTypeLoop(GLOBALS_TYPE);
    s32 Slot = g_ObjMgr.GetNextInTypeLoop();
    if (Slot >= 0)
        pFound = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
    g_ObjMgr.EndTypeLoop(Depth);
    if (!pFound || !pOut)
        return FALSE;
    prop_query Q;
    if (pFound->GetProperty(&Q, "Wemble Start Position") && Q.Kind == PROP_TYPE_VECTOR3)
        pOut->Position = Q.Data.Vector;
    else
        pOut->Position = pFound->GetPosition();
    Q = prop_query();
    if (pFound->GetProperty(&Q, "Wemble Start Yaw") && (Q.Kind == PROP_TYPE_ANGLE || Q.Kind == PROP_TYPE_FLOAT))
        pOut->Yaw = Q.Data.Float;
    else
        pOut->Yaw = pFound->GetRotation().Yaw;
    Q = prop_query();
    const char* pName = pFound->GetName();
    if (pFound->GetProperty(&Q, "Level Name") && Q.Kind == PROP_TYPE_STRING)
        pName = Q.Data.Text;
    q_strncpy(pOut->LevelName, pName ? pName : "", GLOBALS_LEVEL_NAME_SIZE);
    pOut->LevelName[GLOBALS_LEVEL_NAME_SIZE - 1] = 0;
    return TRUE;
}
