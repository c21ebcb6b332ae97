// Feeds arbitrary text to the raw mesh reader, then runs the checks and the
// processing over whatever it accepted.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/MeshUtil/RawMesh.h"
#include "q_debug.h"
#include "q_memory.h"

static void rawmesh_FuzzSink(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInit = [] {
        q_Init();
        q_SetDebugSink(rawmesh_FuzzSink);
        return true;
    }();
    (void)s_bInit;
    if (Size > (1 << 20))
        return 0;
    raw_mesh M;
    bool bSkip = Size > 0 && (pData[0] & 1);
    if (!M.LoadMemory(pData, static_cast<s32>(Size), bSkip))
        return 0;
    M.Validate([](const char*, void*) {}, nullptr);
    M.SortFacetsByMaterialAndBone();
    M.GetBBox();
    M.GetMeshBBox(0);
    M.SmoothNormals(0.5f);
    M.LimitWeights(2, 0.1f);
    raw_mesh Out;
    M.ExtractMesh(0, Out, true);
    M.RebindToSkeleton(Out);
    M.CleanMesh(-1);
    M.MergeMeshes("All");
    return 0;
}
