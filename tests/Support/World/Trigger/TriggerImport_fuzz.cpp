// The trigger's level-data reader over any binary field file, read the way the
// layer loader reads a layer: every "Trigger" header makes its records'
// triggers and imports them (each reads the item, valid-item and target blocks
// after its record). Every trigger must then answer its properties, take
// save-state counts, step, use items, export, and be destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_SPATIAL))
        return 0;
    std::vector<guid> Made;
    s32 Headers = 0;
    while (In.ReadHeader() && Headers++ < 64 && Made.size() < 32)
    {
        const char* pName = In.GetHeaderName();
        if (!pName || std::string(pName) != "Trigger")
            continue;
        const s32 Records = In.GetHeaderValue();
        for (s32 r = 0; r < Records && r < 8 && In.ReadFields(); r++)
        {
            object* p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(TRIGGER_TYPE_ID, 0, TRUE));
            if (!p)
                continue;
            p->OnImport(In);
            Made.push_back(p->GetGuid());
        }
    }
    for (guid g : Made)
    {
        trigger* p = dynamic_cast<trigger*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
        if (!p)
            continue;
        prop_enum List;
        p->EnumerateProperties(List);
        for (s32 i = 0; i < List.GetCount(); i++)
        {
            prop_query Q;
            p->GetProperty(&Q, List[i].Name);
        }
        p->OnAdvanceLogic(1.0f / 30.0f);
        for (s32 Item = -1; Item < 3; Item++)
            p->UseItem(Item);
        p->GetItemName(p->GetMaxItems());
        bin_out Out;
        Out.AddHeader("Trigger", 1);
        p->OnExport(Out);
        g_ObjMgr.DestroyObject(g);
    }
    return 0;
}
