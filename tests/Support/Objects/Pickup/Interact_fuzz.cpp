// The interactive objects' level data over any binary field file: every
// record of every header is imported into a pickup, a treasure chest, a
// breakaway, a boulder run, a switch (with whatever target table follows), a
// slider and a save pedestal in turn; each then takes a few logic steps, its
// properties are read back and it is destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/BoulderRun/BoulderRun.h"
#include "Support/Objects/Breakaway/Breakaway.h"
#include "Support/Objects/Pickup/Pickup.h"
#include "Support/Objects/SavePedestal/SavePedestal.h"
#include "Support/Objects/Slider/Slider.h"
#include "Support/Objects/Switch/Switch.h"
#include "Support/Objects/TreasureChest/TreasureChest.h"
#include "q_debug.h"
#include "q_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string interactfuzz_Path()
{
    static std::string s_Path;
    if (s_Path.empty())
    {
        q_FileInit();
        q_DebugMsgMute(TRUE);
        g_ObjMgr.Init();
        char Name[] = "/tmp/interactfuzz-XXXXXX";
        int fd = mkstemp(Name);
        if (fd < 0)
            abort();
        close(fd);
        s_Path = Name;
    }
    return s_Path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    std::string Path = interactfuzz_Path();
    FILE* f = fopen(Path.c_str(), "wb");
    if (!f)
        return 0;
    if (Size)
        fwrite(pData, 1, Size, f);
    fclose(f);

    const s32 Types[7] = {PICKUP_TYPE, TREASURE_CHEST_TYPE, BREAKAWAY_TYPE, BOULDER_RUN_TYPE,
                          SWITCH_TYPE, SLIDER_TYPE,         SAVE_PEDESTAL_TYPE};
    bin_in In;
    if (!In.OpenFile(Path.c_str()))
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
