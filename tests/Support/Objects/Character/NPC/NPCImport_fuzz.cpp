// Fuzz target: NPC level records (a binary field file whose first table holds
// NPC records, each followed by its three controller records) through the
// NPC's import.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/AI/Bosses/BossStates.h"
#include "Support/AI/Bosses/VarnoxRegister.h"
#include "Support/AI/CreatureStates.h"
#include "Support/AI/GenericStates.h"
#include "Support/AI/NPCAnimSet.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectMgr/level_fuzz_input.h"
#include "Support/Objects/Character/NPCObject.h"
#include "Support/ResourceMgr/ResourceMgr.h"
#include "Support/SpatialDBase/SpatialDBase.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    bin_in In;
    // The shared set-up starts the file layer (its hooks), the object
    // manager and the spatial database before the first input is opened.
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE | LEVELFUZZ_SPATIAL))
        return 0;
    static bool s_bReady = [] {
        g_RscMgr.Init();
        // Every behaviour state the game registers, so that records naming
        // the bosses' and creatures' states reach their settings.
        aistate_RegisterGeneric();
        aistate_RegisterCreatures();
        aistate_RegisterBosses();
        aistate_RegisterDragon();
        return true;
    }();
    (void)s_bReady;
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
