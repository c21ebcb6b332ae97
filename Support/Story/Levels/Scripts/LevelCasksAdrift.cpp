// The river barrel chapter: no story logic of its own. Its Init re-lights
// every rigid instance and preloads the chapter's textures, props and the elf
// butler's trigger script; Kill unloads its packages.
#include "Support/Story/Levels/Scripts/LevelTable.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"


void LevelCasksAdrift::Init()
{
    InitFromRow();
    for (s32 i = 0; i < 10; i++)
        q_DebugMsg("*********************************\n");
    const s32 Depth = g_ObjMgr.StartTypeLoop(RIGID_INSTANCE_TYPE, "Support\\Levels\\CasksAdrift\\LevelCasksAdrift", 98);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* pObject = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            pObject->InvalidateLighting(FALSE);
    g_ObjMgr.EndTypeLoop(Depth);
    PreloadFromRow();
}

void LevelCasksAdrift::Kill() { KillFromRow(); }
