// What the drawing modules (texture table, vertex caches, immediate mode, debug
// drawing, system font) use of the engine core, gathered in one place. Not for
// other folders. Main thread only.
#pragma once

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/d3d8_device.h"

// The device of the engine state; NULL before the device exists.
inline IDirect3DDevice8* drawx_Device()
{
    return g_EngState.pd3dDevice;
}

inline f32 drawx_GetScalabilityValue(const char* pName, f32 Default, s32 Mode)
{
    return eng_GetScalabilityValue(pName, Default, Mode);
}

// Vertex processing kinds and modes of the engine state.
#define DRAWX_VP_HARDWARE 1
#define DRAWX_VP_MIXED 2
#define DRAWX_VP_SOFTWARE 3

// Depth bias of later primitives (draw_SetZBias), shared with the debug shapes.
s32 drawx_GetZBias();
void drawx_SetZBias(s32 Bias);
bool drawx_IsReady();
