// Fuzz target: a lock built from a seed, a gadget count and a time limit out
// of the input, then played frame by frame as the rest of the input says
// (press, try the current gadget, draw). Every answer must be one of the
// codes, the current gadget must lie within the lock and the update answer
// must be 0, 1 or 2; the sanitizers catch any index out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Support/Screens/Dialogs/LockPick.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_random.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bStarted = [] {
        q_Init();
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bStarted;
    // Seed (4 bytes), count (1 byte, signed), time limit (4 bytes, float), frames.
    if (Size < 9 || Size > 4096)
        return 0;
    s32 Seed = 0;
    f32 Time = 0.0f;
    std::memcpy(&Seed, pData, 4);
    const s32 Count = static_cast<s8>(pData[4]);
    std::memcpy(&Time, pData + 5, 4);
    q_srand(Seed);
    lock_pick_controller C;
    C.Init(Count, Time);
    const s32 n = C.GetGadgetCount();
    if (n < 1 || n > LOCKPICK_MAX_GADGETS || !(C.GetTotalTime() > 0.0f))
        std::abort();
    for (size_t i = 9; i < Size; i++)
    {
        const u8 Op = pData[i];
        if (Op & 1)
            C.Press();
        if (Op & 2)
        {
            const s32 Code = C.GetGadget(C.GetCurrent())->Try();
            if (Code != LOCKPICK_IGNORED && Code != LOCKPICK_MISTAKE && Code != LOCKPICK_SOLVED &&
                Code != LOCKPICK_TRAP && Code != LOCKPICK_OPENED)
                std::abort();
        }
        if (Op & 4)
            C.Render();
        const s32 Answer = C.Update();
        if (Answer < 0 || Answer > 2 || C.GetCurrent() < 0 || C.GetCurrent() >= n)
            std::abort();
        // Idle frames as many as the upper bits say, so long locks are reached.
        for (s32 k = 0; k < (Op >> 4) && Answer == 0; k++)
            C.Update();
    }
    C.Kill();
    q_ResetRand();
    return 0;
}
