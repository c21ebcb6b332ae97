// The offscreen drawing device of the benchmark programs that draw: an
// offscreen GL window of the given size made the engine's device, with a
// viewport over all of it, the texture registry and the draw module started.
// Benchmark programs only; main thread.
#pragma once

#include <cstdlib>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"

// The device, or null when no offscreen window could be made.
inline IDirect3DDevice8* bench_OpenDevice(s32 W, s32 H)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    HWND hWnd = nullptr;
    IDirect3DDevice8* pDev = d3dtest_CreateGLDevice(W, H, &hWnd);
    if (pDev == nullptr)
        return nullptr;
    eng_state& E = g_EngState;
    E.pd3dDevice = pDev;
    E.bDeviceReady = 1;
    E.DeviceVP = 1;
    E.VPMode = 1;
    E.Params.BackBufferWidth = W;
    E.Params.BackBufferHeight = H;
    view V;
    V.SetViewport(0, 0, W, H);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    vram_Init();
    draw_Init();
    return pDev;
}
