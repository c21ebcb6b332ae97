// Fuzz target: NPC level records (a binary field file whose first table holds
// NPC records, each followed by its three controller records) through the
// NPC's import.
#include <cstddef>
#include <cstdint>

#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/ai_fuzz_states.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    bin_in In;
    // Every behaviour state the game registers, so that records naming the
    // bosses' and creatures' states reach their settings.
    if (!aifuzz_OpenStateInput(In, pData, Size, 1u << 18))
        return 0;
    if (In.ReadHeader())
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
    // Each input starts without the animation sets the last one registered
    // (and none is left for the exit's leak check).
    NPCAnimRegistry::Clear();
    return 0;
}
