// Fuzz target: input sequences through the playback reader; what it accepts
// is played for a few frames through the control map's devices.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/WemblePlayback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > 8192)
        return 0;
    const std::string Text(reinterpret_cast<const char*>(pData), Size);
    std::vector<wemble_playback_step> Steps;
    std::string Error;
    if (!wembleplayback_Parse(Text.c_str(), Steps, Error))
        return 0;
    for (size_t i = 1; i < Steps.size(); i++)
        if (Steps[i].Frame <= Steps[i - 1].Frame)
            __builtin_trap(); // the reader let falling frames through
    wembleplayback_Start(Steps);
    const control_map_devices& D = controlmap_GetDevices();
    for (s32 f = 0; f < 4; f++)
    {
        volatile bool b = D.IsPressed(g_ControlMap.GetInput(0)) || D.WasPressed(g_ControlMap.GetInput(3));
        (void)b;
        wembleplayback_Advance();
    }
    wembleplayback_Stop();
    return 0;
}
