// Feeds arbitrary text to the raw animation reader, then runs the skeleton
// operations over whatever it accepted.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"
#include "q_debug.h"
#include "q_memory.h"

static void rawanim_FuzzSink(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    // The lambda runs once per process, so q_Init and the sink are in place before the first load.
    static bool s_bInit = [] {
        q_Init();
        q_SetDebugSink(rawanim_FuzzSink);
        return true;
    }();
    (void)s_bInit;
    if (Size > (1 << 20))
        return 0;
    raw_anim A;
    if (!A.LoadMemory(pData, static_cast<s32>(Size)))
        return 0;
    // M holds 64 matrices and NBones - 1 serves as an index, so 0 bones must not get in here.
    if (A.NBones > 0 && A.NBones < 64)
    {
        matrix4 M[64];
        A.ComputeBoneMatrices(M, 1.5f);
        A.ComputeBoneMatrix(A.NBones - 1, M[0], -3.25f);
        A.ComputeBoneMatrixAtFrame(0, M[0], 1);
        raw_anim B;
        B.LoadMemory(pData, static_cast<s32>(Size));
        A.IsSameSkeleton(B);
        // The edits come last, so that sampling and the comparison with B see the skeleton as it
        // was loaded.
        A.ResetBindPose(true, true, true);
        A.DeleteDummyBones();
        A.DeleteBone(0);
        B.RemapBones(A);
    }
    return 0;
}
