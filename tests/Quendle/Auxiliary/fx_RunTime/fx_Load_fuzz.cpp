// Feeds arbitrary bytes to the effect definition reader, then plays whatever
// it accepted for a few steps and draws it (no device: drawing is a no-op).
#include <cstddef>
#include <cstdint>

#include "fx_Instance.h"
#include "q_debug.h"
#include "q_memory.h"

static void fx_FuzzSink(const char*) {}
// Texture requests get a null bitmap and 0, so names in the input open no files.
static s32 fx_FuzzLoad(const char*, qbitmap** pp)
{
    *pp = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    // The static runs this setup once per process, though the fuzzer calls the function for every
    // input.
    static bool s_bInit = [] {
        q_Init();
        q_SetDebugSink(fx_FuzzSink);
        g_FxMgr.SetBitmapCallbacks(fx_FuzzLoad, nullptr);
        return true;
    }();
    (void)s_bInit;
    if (Size > (1 << 20))
        return 0;
    if (!g_FxMgr.LoadEffect("fuzz", pData, Size, "fuzz"))
        return 0;
    fx_handle a, b;
    if (a.InitInstance("fuzz") && b.InitInstance("fuzz"))
    {
        a.SetScale(vector3(2, 1, 1));
        b.SetTranslation(vector3(10, 0, 0));
        const f32 Steps[] = {0.0f, 0.033f, 0.5f, 3.0f, 0.016f, 100.0f};
        for (f32 dt : Steps)
        {
            a.AdvanceLogic(dt);
            b.AdvanceLogic(dt);
            a.Render();
            b.Render();
            (void)a.GetBounds();
            (void)b.IsFinished();
            // A shared effect's master advances once a frame, so without this the later steps
            // would not move it.
            g_FxMgr.EndOfFrame();
        }
        a.Restart();
        a.SetSuspended(true);
        a.AdvanceLogic(0.1f);
        a.SetSuspended(false);
    }
    // Both instances go before the unload, which returns 0 while one lives; the name would then
    // stay taken and the next input's load be refused.
    a.KillInstance();
    b.KillInstance();
    g_FxMgr.UnloadEffect("fuzz");
    return 0;
}
