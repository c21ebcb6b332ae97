// Set-up shared by the benchmark programs that draw game screens: a headless
// GL device (SDL's offscreen driver and Mesa) made the engine's, with one
// full-screen view, the texture table and the immediate-mode drawing ready;
// and the lower-case copies of written art that the resource paths ask for
// (no archive device here). Benchmark programs only; main thread.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"

// The device, or null when no GL context can be made.
inline IDirect3DDevice8* benchscreen_CreateDevice(s32 W, s32 H)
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
    E.Params.BackBufferWidth = u32(W);
    E.Params.BackBufferHeight = u32(H);
    view V;
    V.SetViewport(0, 0, W - 1, H - 1);
    eng_SetView(V, 0);
    eng_ActivateView(0);
    vram_Init();
    draw_Init();
    return pDev;
}

// Copies each named file of Dir under its lower-case name beside it.
inline void benchscreen_LowerCaseCopies(const std::string& Dir, const std::vector<std::string>& Names)
{
    for (const std::string& N : Names)
    {
        std::string Lower = N;
        for (char& c : Lower)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::error_code Ec;
        if (Lower != N)
            std::filesystem::copy_file(Dir + "/" + N, Dir + "/" + Lower, Ec);
    }
}
