// Details shared by the device layer's .cpp files: texture level storage,
// format tables, the GL device class and test hooks. Not for other folders.
#pragma once

#include <vector>

#include "Quendle/Bravik/Linux/d3d8_device.h"

struct d3d_texture_level
{
    u32 Width;
    u32 Height;
    s32 Pitch; // bytes per row (per row of blocks for DXT)
    u32 Size;
    u8* pData;
    s32 LockCount;
};

bool d3d_IsDXTFormat(D3DFORMAT Format);
// Bytes per pixel of an uncompressed format; 0 for DXT and unknown formats.
u32 d3d_GetFormatBytes(D3DFORMAT Format);
const char* d3d_GetFormatName(D3DFORMAT Format);

// Extra operations a device offers to the test doubles and helpers
// (d3d8_test.h) and to the device's own calls (gldev_SetDrawMode, ...).
class d3d_device_ext
{
public:
    virtual ~d3d_device_ext() {}
    virtual bool ExtReadBackBuffer(u32* pPixels, s32 X, s32 Y, s32 Width, s32 Height) = 0;
    virtual void ExtBeginDeviceLoss() = 0;
    virtual void ExtEndDeviceLoss() = 0;
    virtual s32 ExtCountDefaultPool() = 0;
    virtual s32 ExtProgramCount() = 0;
    virtual s32 ExtTextureNameCount() = 0; // GL textures the device holds
    virtual void ExtBackBufferSize(u32* pWidth, u32* pHeight) = 0;
    virtual void ExtSetDrawMode(gldev_draw_mode Mode) = 0;
    virtual u32 ExtGLStateCalls() = 0; // GL state and uniform calls made so far
    virtual u32 ExtDrawCalls() = 0;    // draw calls that reached a program so far
    // The draw-state list (gldev_GetDrawStates / gldev_DrawStates); a device
    // without one has none and leaves every record.
    virtual std::vector<u8> ExtGetDrawStates() { return {}; }
    virtual u32 ExtDrawStates(const gldev_draw_state*, u32 Count, f32, q_time_source_fn, gldev_states_tally* pTally)
    {
        if (pTally)
            pTally->Left += (s32)Count;
        return Count;
    }
};

// The d3d_device_ext of a device (GL device, recorder), or NULL.
d3d_device_ext* d3d_GetExt(IDirect3DDevice8* pDevice);
