// Fuzz target: NPC level records (a binary field file whose first table holds
// NPC records, each followed by its three controller records) through the
// NPC's import.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/NPCObject.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/SpatialDBase/SpatialDBase.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static const std::string s_Path = "/tmp/dumkin-npcimport-fuzz-" + std::to_string(getpid()) + ".export";
    static bool s_bReady = [] {
        q_DebugMsgMute(1);
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_RscMgr.Init();
        return true;
    }();
    (void)s_bReady;
    if (Size > (1u << 18))
        return 0;
    std::FILE* pFile = std::fopen(s_Path.c_str(), "wb");
    if (!pFile)
        return 0;
    std::fwrite(pData, 1, Size, pFile);
    std::fclose(pFile);
    bin_in In;
    if (In.OpenFile(s_Path.c_str()) && In.ReadHeader())
    {
        const s32 Count = In.GetHeaderValue();
        for (s32 i = 0; i < Count && i < 4 && In.ReadFields(); i++)
        {
            const guid g = g_ObjMgr.CreateObject(NPC_TYPE_ID, 0x100000000ull + static_cast<guid>(i) + 1);
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                break;
            p->OnImport(In);
            p->PostLoad();
            g_ObjMgr.DestroyObject(g);
        }
    }
    In.CloseFile();
    return 0;
}
