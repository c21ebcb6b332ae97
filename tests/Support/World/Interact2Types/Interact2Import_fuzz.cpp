// The level data of the interactive objects of part 2 over any binary field
// file: every record of every header is imported into a push box, a rope, a
// web wall, an eel hole, an eel colony and a web line in turn (each reading
// whatever tables follow it); the properties are then read back, the ropes
// and webs stepped, and everything destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Eel/Eel.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/Rope/Rope.h"
#include "Support/World/WebLine/WebLine.h"
#include "Support/World/WebWall/WebWall.h"
#include "q_debug.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    const s32 Types[6] = {PUSH_BOX_TYPE_ID, ROPE_TYPE_ID, WEB_WALL_TYPE_ID, EEL_HOLE_TYPE_ID, EEL_COLONY_TYPE_ID,
                          WEB_LINE_TYPE_ID};
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE))
        return 0;
    s32 Records = 0;
    while (In.ReadHeader() && Records < 24)
    {
        for (s32 i = 0; i < 8 && Records < 24 && In.ReadFields(); i++, Records++)
        {
            guid g = g_ObjMgr.CreateObject(Types[Records % 6], 0, TRUE);
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                continue;
            p->OnImport(In);
            prop_enum List;
            p->EnumerateProperties(List);
            for (s32 e = 0; e < List.GetCount(); e++)
            {
                prop_query Q;
                p->GetProperty(&Q, List[e].Name);
            }
            if (p->GetType() == ROPE_TYPE_ID || p->GetType() == WEB_WALL_TYPE_ID)
                for (s32 s = 0; s < 3; s++)
                    p->OnAdvanceLogic(1.0f / 30.0f);
            g_ObjMgr.DestroyObject(g);
        }
    }
    return 0;
}
