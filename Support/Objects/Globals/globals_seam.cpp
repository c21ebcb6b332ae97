// Stand-in until the globals object lands: the start is the first active
// type-48 object's own position and yaw, and the level name its object name.
#include "Support/Objects/Globals/Globals.h"

#include "Support/ObjectMgr/ObjectMgr.h"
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
    pOut->Position = pFound->GetPosition();
    pOut->Yaw = pFound->GetRotation().Yaw;
    const char* pName = pFound->GetName();
    q_strncpy(pOut->LevelName, pName ? pName : "", GLOBALS_LEVEL_NAME_SIZE);
    pOut->LevelName[GLOBALS_LEVEL_NAME_SIZE - 1] = 0;
    return TRUE;
}
