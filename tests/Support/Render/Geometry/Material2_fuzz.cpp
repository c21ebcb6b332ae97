// The material record reader on any input: it must refuse or read without
// touching memory outside the input, and a record it reads must evaluate
// (every key range inside its key array) and copy.
#include <cstddef>
#include <cstdint>

#include "Support/Render/Geometry/Material2.h"
#include "q_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInit = false;
    if (!s_bInit)
    {
        s_bInit = true;
        g_RscMgr.Init();
    }
    qreader In(pData, Size);
    material2 M;
    if (!M.Read(In, "fuzz/", "fuzz.rgeom"))
        return 0;
    M.Evaluate(0.37f);
    M.Evaluate(12345.6f);
    for (material_map& Map : M.m_Maps)
        M.EvaluateMap(Map, 1.5f);
    material2 Copy(M);
    (void)material2::Compare(&M, &Copy);
    (void)M.GetMapCoordIndex(M.m_Maps[0]);
    return 0;
}
