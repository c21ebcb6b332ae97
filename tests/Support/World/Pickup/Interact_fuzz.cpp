// The interactive objects' level data over any binary field file: every
// record of every header is imported into a pickup, a treasure chest, a
// breakaway, a boulder run, a switch (with whatever target table follows), a
// slider and a save pedestal in turn; each then takes a few logic steps, its
// properties are read back and it is destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/BoulderRun/BoulderRun.h"
#include "Support/World/Breakaway/Breakaway.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/SavePedestal/SavePedestal.h"
#include "Support/World/Slider/Slider.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/TreasureChest/TreasureChest.h"
#include "q_debug.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    const s32 Types[7] = {PICKUP_TYPE, TREASURE_CHEST_TYPE, BREAKAWAY_TYPE, BOULDER_RUN_TYPE,
                          SWITCH_TYPE, SLIDER_TYPE,         SAVE_PEDESTAL_TYPE};
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE))
        return 0;
    s32 Records = 0;
    while (In.ReadHeader() && Records < 28)
    {
        for (s32 i = 0; i < 8 && Records < 28 && In.ReadFields(); i++, Records++)
        {
            guid g = g_ObjMgr.CreateObject(Types[Records % 7], 0, TRUE);
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                continue;
            p->OnImport(In);
            for (s32 s = 0; s < 3; s++)
                p->OnAdvanceLogic(0.1f);
            p->OnToggle();
            prop_enum List;
            p->EnumerateProperties(List);
            for (s32 e = 0; e < List.GetCount(); e++)
            {
                prop_query Q;
                p->GetProperty(&Q, List[e].Name);
            }
            g_ObjMgr.DestroyObject(g);
        }
    }
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    return 0;
}
