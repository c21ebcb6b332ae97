// The world geometry types' level data over any binary field file: every
// record of every header is imported into a rigid instance, a play surface, a
// prop and a sky box in turn (with whatever "Color" and "Flags" tables follow
// it); the face flags, vertex colours and properties are then read back and
// everything is destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/Skybox/Skybox.h"
#include "Support/World/Surfaces/PlaySurface.h"
#include "q_debug.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    const s32 Types[4] = {RIGID_INSTANCE_TYPE, PLAY_SURFACE_TYPE, PROP_TYPE, SKYBOX_TYPE};
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE))
        return 0;
    s32 Records = 0;
    while (In.ReadHeader() && Records < 32)
    {
        for (s32 i = 0; i < 8 && Records < 32 && In.ReadFields(); i++, Records++)
        {
            guid g = g_ObjMgr.CreateObject(Types[Records % 4], 0, TRUE);
            special_surfaces* p = static_cast<special_surfaces*>(g_ObjMgr.LockObject(g));
            if (!p)
                continue;
            p->OnImport(In);
            u32 Sum = 0;
            for (s32 t = -1; t <= static_cast<s32>(p->GetFaceFlagCount()) && t < 4096; t++)
                Sum += p->GetSurfaceFlags(t);
            (void)Sum;
            p->GetVertexColors();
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
    return 0;
}
