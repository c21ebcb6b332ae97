// The skeleton objects' level-data readers over any binary field file, read
// the way the layer loader reads a layer: every header that names one of the
// types makes its records' objects and imports them (globals and load
// triggers read the blocks after their records). Every object must then
// answer its properties, export, and be destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/SpatialDBase/SpatialDBase.h"
#include "q_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string worldfuzz_Path()
{
    static std::string s_Path;
    if (s_Path.empty())
    {
        q_FileInit();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        char Name[] = "/tmp/worldfuzz-XXXXXX";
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
    std::string Path = worldfuzz_Path();
    FILE* f = fopen(Path.c_str(), "wb");
    if (!f)
        return 0;
    if (Size)
        fwrite(pData, 1, Size, f);
    fclose(f);

    bin_in In;
    if (!In.OpenFile(Path.c_str()))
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
