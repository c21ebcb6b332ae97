// The adapter object: identity, display modes, format checks, capabilities and
// device creation on a render window.
#include "Quendle/Bravik/Linux/d3d8_local.h"

#include <SDL.h>

#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_debug.h"
#include "q_plus.h"

IDirect3DDevice8* gldev_CreateDevice(HWND hWnd, const D3DPRESENT_PARAMETERS& Params);

IDirect3D8::IDirect3D8() : m_RefCount(1)
{
}

IDirect3D8::~IDirect3D8()
{
}

u32 IDirect3D8::AddRef()
{
    return ++m_RefCount;
}

u32 IDirect3D8::Release()
{
    u32 n = --m_RefCount;
    if (n == 0)
        delete this;
    return n;
}

IDirect3D8* Direct3DCreate8(u32)
{
    if (!gldisplay_Init())
        return NULL;
    return new IDirect3D8();
}

u32 IDirect3D8::GetAdapterCount()
{
    return (u32)gldisplay_GetDisplayCount();
}

HRESULT IDirect3D8::GetAdapterIdentifier(u32 Adapter, u32, D3DADAPTER_IDENTIFIER8* pId)
{
    if (!pId || Adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    q_memset(pId, 0, sizeof(*pId));
    // The GL strings need a context; a device made on this adapter gives the
    // real ones, the identifier only names the driver kind. The vendor id is
    // never 0x10DE: no vendor-specific combiner path is wanted on GL.
    const char* pDriver = SDL_GetCurrentVideoDriver();
    q_strncpy(pId->Driver, pDriver ? pDriver : "sdl", (s32)sizeof(pId->Driver) - 1);
    const char* pName = SDL_GetDisplayName((s32)Adapter);
    q_strncpy(pId->Description, pName ? pName : "OpenGL display", (s32)sizeof(pId->Description) - 1);
    pId->VendorId = 0;
    pId->DeviceId = 0;
    pId->DriverVersionHighPart = 0x00020001; // GL 2.1
    return D3D_OK;
}

u32 IDirect3D8::GetAdapterModeCount(u32 Adapter)
{
    return (u32)gldisplay_GetModeCount((s32)Adapter);
}

HRESULT IDirect3D8::EnumAdapterModes(u32 Adapter, u32 Mode, D3DDISPLAYMODE* pMode)
{
    return gldisplay_GetMode((s32)Adapter, (s32)Mode, pMode) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3D8::GetAdapterDisplayMode(u32 Adapter, D3DDISPLAYMODE* pMode)
{
    return gldisplay_GetDesktopMode((s32)Adapter, pMode) ? D3D_OK : D3DERR_INVALIDCALL;
}

static bool d3dobj_IsColourTarget(D3DFORMAT f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}

HRESULT IDirect3D8::CheckDeviceType(u32 Adapter, D3DDEVTYPE, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat, s32)
{
    if (Adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    // The GL frame buffer is 32-bit with destination alpha.
    return (d3dobj_IsColourTarget(DisplayFormat) && d3dobj_IsColourTarget(BackBufferFormat)) ? D3D_OK
                                                                                              : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D8::CheckDeviceFormat(u32 Adapter, D3DDEVTYPE, D3DFORMAT, u32 Usage, D3DRESOURCETYPE RType,
                                      D3DFORMAT CheckFormat)
{
    if (Adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    if (Usage & D3DUSAGE_DEPTHSTENCIL)
        return (CheckFormat == D3DFMT_D24S8 || CheckFormat == D3DFMT_D24X8 || CheckFormat == D3DFMT_D16)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    if (Usage & D3DUSAGE_RENDERTARGET)
        return d3dobj_IsColourTarget(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (RType == D3DRTYPE_TEXTURE || RType == D3DRTYPE_SURFACE)
        return ((d3d_GetFormatBytes(CheckFormat) != 0 && CheckFormat != D3DFMT_INDEX16 && CheckFormat != D3DFMT_INDEX32) ||
                d3d_IsDXTFormat(CheckFormat))
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT IDirect3D8::CheckDepthStencilMatch(u32 Adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT RenderTargetFormat,
                                           D3DFORMAT DepthStencilFormat)
{
    if (Adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    return (d3dobj_IsColourTarget(RenderTargetFormat) &&
            (DepthStencilFormat == D3DFMT_D24S8 || DepthStencilFormat == D3DFMT_D24X8 || DepthStencilFormat == D3DFMT_D16))
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D8::GetDeviceCaps(u32 Adapter, D3DDEVTYPE, D3DCAPS8* pCaps)
{
    if (!pCaps || Adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    // The capabilities of every GL 2.1 device we make; a device reports the
    // limits of its own driver (texture size, anisotropy) through its own call.
    q_memset(pCaps, 0, sizeof(*pCaps));
    pCaps->DeviceType = D3DDEVTYPE_HAL;
    pCaps->AdapterOrdinal = Adapter;
    pCaps->Caps2 = D3DCAPS2_FULLSCREENGAMMA;
    pCaps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    pCaps->MaxTextureBlendStages = 8;
    pCaps->MaxSimultaneousTextures = 8;
    pCaps->MaxActiveLights = 8;
    pCaps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                  D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    pCaps->MaxTextureWidth = pCaps->MaxTextureHeight = 2048;
    pCaps->MaxAnisotropy = 1;
    pCaps->MaxPrimitiveCount = 0xFFFFF;
    pCaps->MaxVertexIndex = 0xFFFFFF;
    pCaps->MaxStreams = 1;
    return D3D_OK;
}

HMONITOR IDirect3D8::GetAdapterMonitor(u32 Adapter)
{
    return Adapter < GetAdapterCount() ? (HMONITOR)(Adapter + 1) : 0;
}

HRESULT IDirect3D8::CreateDevice(u32 Adapter, D3DDEVTYPE, HWND hFocusWindow, u32, D3DPRESENT_PARAMETERS* pParams,
                                 IDirect3DDevice8** ppDevice)
{
    if (!ppDevice || !pParams)
        return D3DERR_INVALIDCALL;
    *ppDevice = NULL;
    HWND hWnd = pParams->hDeviceWindow ? pParams->hDeviceWindow : hFocusWindow;
    if (Adapter >= GetAdapterCount() || !gldisplay_IsWindowValid(hWnd))
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS Params = *pParams;
    Params.hDeviceWindow = hWnd;
    IDirect3DDevice8* pDevice = gldev_CreateDevice(hWnd, Params);
    if (!pDevice)
        return D3DERR_NOTAVAILABLE;
    *ppDevice = pDevice;
    return D3D_OK;
}
