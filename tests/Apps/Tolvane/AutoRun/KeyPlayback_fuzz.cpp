// Fuzz target: the "/keys" sequence parser. A sequence it takes has steps in
// rising frame order within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Apps/Tolvane/AutoRun/KeyPlayback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 16))
        return 0;
    const std::string Text(reinterpret_cast<const char*>(pData), Size);
    std::vector<keyplay_step> Steps;
    std::string Error;
    if (!keyplay_Parse(Text.c_str(), Steps, Error))
        return 0;
    if (Steps.empty() || s32(Steps.size()) > KEYPLAY_MAX_STEPS)
        std::abort();
    for (size_t i = 0; i < Steps.size(); i++)
    {
        const keyplay_step& S = Steps[i];
        if (S.Frame < 0 || S.Frame > KEYPLAY_MAX_FRAME || (i > 0 && S.Frame <= Steps[i - 1].Frame))
            std::abort();
        if (!(S.State.StickX >= -1.0f && S.State.StickX <= 1.0f && S.State.StickY >= -1.0f && S.State.StickY <= 1.0f))
            std::abort();
    }
    return 0;
}
