// The occluder file reader on any input, followed by one view's usable set and
// both box tests, so what it read cannot break the per-frame work.
#include <cstddef>
#include <cstdint>

#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/OccluderMgr/OccluderMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    g_OccluderMgr.Clear();
    g_OccluderMgr.LoadFromMemory(pData, Size, "fuzz.occdat");
    view V;
    V.SetViewport(0, 0, 63, 63);
    V.SetXFOV(1.2f);
    V.SetZLimits(1.0f, 5000.0f);
    g_OccluderMgr.SetView(V);
    bbox B;
    B.Set(vector3(-10, -10, 200), vector3(10, 10, 210));
    s32 Hint = 0;
    g_OccluderMgr.IsBBoxOccludedWithHint(B, &Hint);
    g_OccluderMgr.IsBBoxOccluded(B, FALSE);
    g_OccluderMgr.IsBBoxOccluded(B, TRUE);
    return 0;
}
