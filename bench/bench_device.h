// A driverless device for the benchmark programs: the call recorder around no
// device, not recording, made the engine's device with a viewport of the
// given size and the draw layer and texture table started on it. It keeps
// states and buffers but hands nothing to a GL driver, so a figure measures
// the engine's own work. Benchmark programs only; main thread.
#pragma once

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"

inline IDirect3DDevice8* bench_StartDriverlessDevice(s32 Width, s32 Height)
{
    IDirect3DDevice8* pNull = d3dtest_CreateRecorder(nullptr);
    d3dtest_StopRecording(pNull);
    eng_state& E = g_EngState;
    E.pd3dDevice = pNull;
    E.DeviceVP = 1;
    E.VPMode = 1;
    E.Params.BackBufferWidth = u32(Width);
    E.Params.BackBufferHeight = u32(Height);
    view V;
    V.SetViewport(0, 0, Width, Height);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    vram_Init();
    draw_Init();
    return pNull;
}
