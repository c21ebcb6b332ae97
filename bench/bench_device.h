// The drawing devices of the benchmark programs: an offscreen GL window, or a
// driverless call recorder that keeps states and buffers but hands nothing to
// a GL driver (so a figure measures the engine's own work). Either is made the
// engine's device with a viewport over all of it, and the texture registry and
// the draw module are started on it. Benchmark programs only; main thread.
#pragma once

#include <cstdlib>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"

// Makes pDev the engine's device of the given size and starts drawing on it.
inline IDirect3DDevice8* bench_UseDevice(IDirect3DDevice8* pDev, s32 W, s32 H)
{
    eng_state& E = g_EngState;
    E.pd3dDevice = pDev;
    E.DeviceVP = 1;
    E.VPMode = 1;
    E.Params.BackBufferWidth = u32(W);
    E.Params.BackBufferHeight = u32(H);
    view V;
    V.SetViewport(0, 0, W - 1, H - 1); // right and bottom inclusive
    eng_SetView(V, 0);
    eng_ActivateView(0);
    vram_Init();
    draw_Init();
    return pDev;
}

// The offscreen GL device, or null when no offscreen window could be made.
inline IDirect3DDevice8* bench_OpenDevice(s32 W, s32 H)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    HWND hWnd = nullptr;
    IDirect3DDevice8* pDev = d3dtest_CreateGLDevice(W, H, &hWnd);
    if (pDev == nullptr)
        return nullptr;
    g_EngState.bDeviceReady = 1;
    return bench_UseDevice(pDev, W, H);
}

// The driverless device: the call recorder around no device, not recording.
inline IDirect3DDevice8* bench_StartDriverlessDevice(s32 Width, s32 Height)
{
    IDirect3DDevice8* pNull = d3dtest_CreateRecorder(nullptr);
    d3dtest_StopRecording(pNull);
    return bench_UseDevice(pNull, Width, Height);
}
