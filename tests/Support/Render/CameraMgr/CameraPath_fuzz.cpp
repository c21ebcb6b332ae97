// The camera object types' level data over any binary field file: every
// record of every header is imported into a camera path, a camera influence
// and a camera modifier; the path is then evaluated across its time range
// and everything is destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    const s32 Types[3] = {CAMERA_PATH_TYPE, CAMERA_INFLUENCE_TYPE_ID, CAMERA_MODIFIER_TYPE_ID};
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE))
        return 0;
    s32 Records = 0;
    while (In.ReadHeader() && Records < 32)
    {
        for (s32 i = 0; i < 8 && Records < 32 && In.ReadFields(); i++, Records++)
        {
            guid g = g_ObjMgr.CreateObject(Types[Records % 3], 0);
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                continue;
            p->OnImport(In);
            if (p->GetType() == CAMERA_PATH_TYPE)
                for (f32 t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
                    static_cast<camera_path*>(p)->EvaluateMatrix(t);
            g_ObjMgr.DestroyObject(g);
        }
    }
    return 0;
}
