// save_mgr::ReadBuffer over any block, then a restore of whatever it accepted:
// never reads outside the block or the stream, never follows a bad index.
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "q_debug.h"

#include <cstdint>

static void savefuzz_Quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bReady = false;
    if (!s_bReady)
    {
        q_SetDebugSink(savefuzz_Quiet);
        g_ObjMgr.Init();
        guid_Init();
        s_bReady = true;
    }
    if (Size > 1 << 20)
        return 0;
    if (g_SaveMgr.ReadBuffer(pData, static_cast<s32>(Size)))
        g_SaveMgr.RestoreState();
    g_SaveMgr.Clear();
    return 0;
}
