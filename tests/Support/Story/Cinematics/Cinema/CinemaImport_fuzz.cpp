// Fuzz target: cinema level records (a binary field file whose first table
// holds Cinema records) through the object's import, then its start and 300
// logic steps on the fake services, with skip inputs now and then and
// another language for every other input (the re-timing).
#include <cstddef>
#include <cstdint>

#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "Support/Story/Cinematics/Cinema/cinema_fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE))
        return 0;
    static cinema_fake_env* s_pEnv = [] {
        auto* p = new cinema_fake_env;
        p->SoundLengths["DX_Hamlet"] = 2.0f;
        cinema_SetEnv(p);
        cinema_InstallBehaviour();
        return p;
    }();
    s_pEnv->Language = (Size & 1) ? "FRE" : "ENG";
    s_pEnv->Calls.clear();
    s_pEnv->ToGlobals.clear();
    if (In.ReadHeader() && In.ReadFields())
    {
        const guid g = g_ObjMgr.CreateObject(CINEMA_TYPE, 0x100000001ull);
        if (cinema* p = cinema::Lock(g))
        {
            p->OnImport(In);
            p->Start();
            for (s32 i = 0; i < 300; i++)
            {
                s_pEnv->bSkipDown = i % 97 == 50;
                s_pEnv->bShotSkipHeld = i % 41 < 2;
                s_pEnv->Tick(0.1f);
                p->OnAdvanceLogic(0.1f);
                s_pEnv->Calls.clear();
            }
            g_ObjMgr.DestroyObject(g);
        }
    }
    cinema::ClearQueue();
    g_ActiveCinema = 0;
    In.CloseFile();
    return 0;
}
