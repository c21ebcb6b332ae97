// The engine's three settings readers on arbitrary bytes: the first byte picks
// the reader (display settings, performance settings, scalability database),
// the rest is the file. Then every scalability query runs on what was read.
#include <cstddef>
#include <cstdint>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_local.h"
#include "q_debug.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Runs once per process, before any input. The mute keeps the messages the readers give on
    // malformed files from flooding the run.
    q_Init();
    q_DebugMsgMute(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    // The first byte picks the reader, so an empty input has nothing to run. The limit of 1 MiB
    // also keeps Size - 1 within s32.
    if (Size < 1 || Size > (1 << 20))
        return 0;
    eng_state& E = g_EngState;
    // The engine state is one global that outlives a call. It is put back here so that a result
    // depends on this input alone and can be repeated from it.
    E.Params = {};
    E.DetailLevel = ENG_DETAIL_BALANCED;
    E.AdapterId = {};
    E.AdapterId.VendorId = 0x8086;
    E.AdapterId.DeviceId = 0x1234;
    E.ActiveFlags.Clear();
    E.KnownFlags.Clear();
    eng_ClearScalability();

    const uint8_t* p = pData + 1;
    s32 n = (s32)(Size - 1);
    switch (pData[0] % 3)
    {
    case 0:
        eng_ApplyDisplaySettings(p, n, 1920, 1080);
        break;
    case 1:
        eng_ApplyPerformanceSettings(p, n);
        break;
    default:
    {
        text_in In;
        if (In.OpenMemory(p, n))
            eng_ReadScalabilityDatabase(In);
        break;
    }
    }

    // "Nothing" is there to take the path of an unknown name.
    static const char* s_Names[] = {"LODScale", "FarClip", "DynamicLights", "FogDensity", "Nothing"};
    for (s32 Preset = 0; Preset < 4; Preset++)
    {
        // Every preset is tried, since it decides which stored values the queries below combine.
        eng_SetDetailLevel(Preset);
        for (const char* pName : s_Names)
        {
            eng_GetScalabilityValue(pName, 1.0f, 0);
            eng_GetScalabilityValue(pName, 1.0f, 1);
            eng_GetScalabilityPosition(pName, 1);
            eng_SetScalabilityPosition(pName, 0.5f);
            eng_SetScalabilityValue(pName, 1000.0f);
            char Text[32];
            eng_GetScalabilityText(pName, Text, sizeof(Text), "2", 1);
        }
    }
    return 0;
}
