// Fuzz target: control-map settings images through the reader, then every
// slot's group and name key.
#include <cstddef>
#include <cstdint>

#include "Support/Characters/Wemble/ControlMap.h"
#include "q_debug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static bool s_bMuted = (q_DebugMsgMute(1), true);
    (void)s_bMuted;
    if (Size > (1u << 16))
        return 0;
    control_map Map;
    Map.SetDefaults();
    Map.ReadImage(pData, static_cast<s32>(Size), "fuzz");
    for (s32 Slot = 0; Slot < CONTROL_MAP_SLOTS; Slot++)
    {
        const s32 Id = Map.GetInput(Slot);
        if (Id != 0 && (Id < 91 || Id > 395))
            __builtin_trap(); // the reader let a bad id through
        volatile const char* pKey = control_map::GetInputIdKey(Id);
        (void)pKey;
        s32 Group[CONTROL_MAP_GROUP_MAX];
        control_map::ExpandAction(Slot, Group);
    }
    u8 Image[CONTROL_MAP_IMAGE_SIZE];
    Map.BuildImage(Image);
    return 0;
}
