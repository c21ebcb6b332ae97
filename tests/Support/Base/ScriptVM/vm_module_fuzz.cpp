// Fuzz target: compiled-script modules from untrusted bytes through the
// loader, the linker and (bounded) calls of every script method.
#include <cstddef>
#include <cstdint>

#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bMuted = [] {
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bMuted;
    if (Size > (1u << 20))
        return 0;
    script_vm VM;
    VM.SetStepLimit(20000);
    // Two copies under different names: names resolve across modules.
    script_module* pA = VM.LoadModuleMemory("a.qsc", pData, (s32)Size);
    if (!pA)
        return 0;
    VM.LoadModuleMemory("b.qsc", pData, (s32)Size);
    VM.LinkAll();
    for (s32 i = 0; i < pA->GetClassCount(); i++)
        VM.FindMethod(pA->GetClassName(i), "OnUpdate", NULL);
    if (!VM.IsLinked())
        return 0;
    for (s32 i = 0; i < pA->Methods().GetCount() && i < 16; i++)
    {
        const script_method& M = pA->Methods()[i];
        if (M.IsNative() || !M.pClass)
            continue;
        u32 Args[SCRIPT_MAX_ARG_WORDS] = {};
        Args[0] = VM.MakeString("arg");
        u32 Result;
        VM.CallMethodArgs(pA->StringAt(M.ClassName), pA->StringAt(M.Name), pA->StringAt(M.Signature), Args, &Result,
                          4);
    }
    return 0;
}
