// The skeleton objects' level-data readers over any binary field file, read
// the way the layer loader reads a layer: every header that names one of the
// types makes its records' objects and imports them (globals and load
// triggers read the blocks after their records). Every object must then
// answer its properties, export, and be destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_SPATIAL))
        return 0;
    std::vector<guid> Made;
    s32 Headers = 0;
    while (In.ReadHeader() && Headers++ < 64 && Made.size() < 64)
    {
        const s32 TypeId = g_ObjMgr.GetTypeIdByName(In.GetHeaderName());
        if (TypeId < 0 || !g_ObjMgr.GetTypeName(TypeId))
            continue;
        const s32 Records = In.GetHeaderValue();
        for (s32 r = 0; r < Records && r < 16 && In.ReadFields(); r++)
        {
            object* p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(TypeId, 0, TRUE));
            if (!p)
                continue;
            p->OnImport(In);
            Made.push_back(p->GetGuid());
        }
    }
    for (guid g : Made)
    {
        object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g);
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
        bin_out Out;
        Out.AddHeader(p->GetTypeName() ? p->GetTypeName() : "None", 1);
        p->OnExport(Out);
        g_ObjMgr.DestroyObject(g);
    }
    return 0;
}
