// The adapter object: identity, display modes, format checks, capabilities and
// device creation on a render window.
#include "Quendle/Bravik/Linux/d3d8_local.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_debug.h"
#include "q_plus.h"

// Answers questions about the displays and the GL driver before a device exists, then makes the
// device. Display counts and modes come from the gldisplay calls, while the format checks and
// capabilities are fixed answers given here. Direct3DCreate8 has to succeed first, because it
// brings up the display layer that the methods ask. The object holds only its reference count; the
// driver's strings sit in a file-wide record that d3dobj_RecordRenderer fills, and
// GetAdapterIdentifier changes its answer once that is done.
IDirect3DDevice8* gldev_CreateDevice(HWND hWnd, const D3DPRESENT_PARAMETERS& Params);

// What the GL driver said about itself when the last device was made; the
// adapter identifier reports it from then on (before, only the display name).
static struct
{
    // False until d3dobj_RecordRenderer has run; GetAdapterIdentifier picks its branch by it.
    bool bKnown;
    char Vendor[128];
    char Renderer[256];
    char Version[128];
} s_GLRenderer;

// Reads up to three numbers separated by dots from the start of p and returns how many it found;
// parts not found are 0. It stops at the first character that is neither digit nor dot: "2.1 Mesa
// 22.3.6" gives 2, 1, 0 and returns 2. A string that does not begin with a digit returns 0.
static u32 d3dobj_ParseVersion(const char* p, u32* pMajor, u32* pMinor, u32* pPatch)
{
    u32 v[3] = {0, 0, 0};
    u32 n = 0;
    while (*p && n < 3)
    {
        if (*p >= '0' && *p <= '9')
        {
            while (*p >= '0' && *p <= '9')
                v[n] = v[n] * 10 + (u32)(*p++ - '0');
            n++;
            if (*p != '.')
                break;
            p++;
        }
        else
            break;
    }
    *pMajor = v[0];
    *pMinor = v[1];
    *pPatch = v[2];
    return n;
}

// NULL strings are stored as empty ones, and a later call replaces what an earlier one stored. The
// lengths passed are one below the array sizes, to leave room for the terminator.
void d3dobj_RecordRenderer(const char* pVendor, const char* pRenderer, const char* pVersion)
{
    q_strncpy(s_GLRenderer.Vendor, pVendor ? pVendor : "", (s32)sizeof(s_GLRenderer.Vendor) - 1);
    q_strncpy(s_GLRenderer.Renderer, pRenderer ? pRenderer : "", (s32)sizeof(s_GLRenderer.Renderer) - 1);
    q_strncpy(s_GLRenderer.Version, pVersion ? pVersion : "", (s32)sizeof(s_GLRenderer.Version) - 1);
    s_GLRenderer.bKnown = true;
}

// The count starts at 1: that reference belongs to the caller of Direct3DCreate8, who gives it
// back with Release.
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
    // The new count is kept in a local because m_RefCount must not be read once the object is
    // deleted.
    u32 n = --m_RefCount;
    if (n == 0)
        delete this;
    return n;
}

// The SDK version is ignored. Each successful call makes a separate object with its own count.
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
    // Fields not filled below stay 0, among them the vendor id while no driver is known.
    q_memset(pId, 0, sizeof(*pId));
    // The GL strings need a context: until a device exists the identifier
    // names the display only. Vendor ids come from the GL vendor's name; the
    // one that would select the vendor-specific combiner passes (0x10DE) is
    // never reported, as those passes have no GL realisation here.
    if (!s_GLRenderer.bKnown)
    {
        const char* pDriver = SDL_GetCurrentVideoDriver();
        q_strncpy(pId->Driver, pDriver ? pDriver : "sdl", (s32)sizeof(pId->Driver) - 1);
        const char* pName = SDL_GetDisplayName((s32)Adapter);
        q_strncpy(pId->Description, pName ? pName : "OpenGL display", (s32)sizeof(pId->Description) - 1);
        // Packed as major << 16 | minor, the same layout the known-driver branch uses below.
        pId->DriverVersionHighPart = 0x00020001; // GL 2.1
        return D3D_OK;
    }
    // From here on the strings describe the driver of the last device made, so each valid adapter
    // number gets the same answer.
    q_strncpy(pId->Description, s_GLRenderer.Renderer, (s32)sizeof(pId->Description) - 1);
    q_strncpy(pId->Driver, s_GLRenderer.Vendor, (s32)sizeof(pId->Driver) - 1);
    const char* v = s_GLRenderer.Vendor;
    if (q_stristr(v, "Intel"))
        pId->VendorId = 0x8086;
    else if (q_stristr(v, "AMD") || q_stristr(v, "ATI"))
        pId->VendorId = 0x1002;
    else
        pId->VendorId = 0;
    // GL version in the high part; the driver's own version ("... Mesa 22.3.6") in the low part.
    u32 Major, Minor, Patch;
    d3dobj_ParseVersion(s_GLRenderer.Version, &Major, &Minor, &Patch);
    pId->DriverVersionHighPart = (Major << 16) | Minor;
    // The search starts a second parse just behind "Mesa ". For "2.1 Mesa 22.3.6" the high part is
    // 0x00020001 and the low part 22 << 16 | 3 << 8 | 6 = 0x00160306. Without that word the low
    // part stays 0.
    const char* pDrv = q_strstr(s_GLRenderer.Version, "Mesa ");
    if (pDrv && d3dobj_ParseVersion(pDrv + 5, &Major, &Minor, &Patch) > 0)
        pId->DriverVersionLowPart = (Major << 16) | (Minor << 8) | (Patch & 0xFF);
    return D3D_OK;
}

u32 IDirect3D8::GetAdapterModeCount(u32 Adapter)
{
    return (u32)gldisplay_GetModeCount((s32)Adapter);
}

// Adapter and Mode are passed on unchecked; a false result from gldisplay_GetMode becomes
// D3DERR_INVALIDCALL.
HRESULT IDirect3D8::EnumAdapterModes(u32 Adapter, u32 Mode, D3DDISPLAYMODE* pMode)
{
    return gldisplay_GetMode((s32)Adapter, (s32)Mode, pMode) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3D8::GetAdapterDisplayMode(u32 Adapter, D3DDISPLAYMODE* pMode)
{
    return gldisplay_GetDesktopMode((s32)Adapter, pMode) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Shared by the device type, render target and depth match checks, so a format added here is
// accepted by all three.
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
    // Usage is tested before the resource type: a depth or render target request is judged by its
    // own short list even when RType says texture.
    if (Usage & D3DUSAGE_DEPTHSTENCIL)
        return (CheckFormat == D3DFMT_D24S8 || CheckFormat == D3DFMT_D24X8 || CheckFormat == D3DFMT_D16)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    if (Usage & D3DUSAGE_RENDERTARGET)
        return d3dobj_IsColourTarget(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Index formats have a byte size too, so they are excluded by name, and DXT formats have none,
    // so they need their own test. A8L8 passes with 2 bytes, INDEX16 also has 2 but is refused,
    // and DXT1 has 0 but passes as DXT.
    if (RType == D3DRTYPE_TEXTURE || RType == D3DRTYPE_SURFACE)
        return ((d3d_GetFormatBytes(CheckFormat) != 0 && CheckFormat != D3DFMT_INDEX16 && CheckFormat != D3DFMT_INDEX32) ||
                d3d_IsDXTFormat(CheckFormat))
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    // Other resource types, such as buffers, are accepted with whatever format was asked for.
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
    // Above 0xFFFF, which in Direct3D 8 tells the caller that 32-bit indices may be used.
    pCaps->MaxVertexIndex = 0xFFFFFF;
    pCaps->MaxStreams = 1;
    return D3D_OK;
}

HMONITOR IDirect3D8::GetAdapterMonitor(u32 Adapter)
{
    // Handles are the adapter number plus 1, so that adapter 0 gets 1 and 0 can mean no monitor.
    return Adapter < GetAdapterCount() ? (HMONITOR)(Adapter + 1) : 0;
}

HRESULT IDirect3D8::CreateDevice(u32 Adapter, D3DDEVTYPE, HWND hFocusWindow, u32, D3DPRESENT_PARAMETERS* pParams,
                                 IDirect3DDevice8** ppDevice)
{
    if (!ppDevice || !pParams)
        return D3DERR_INVALIDCALL;
    *ppDevice = NULL;
    // The window named in the parameters wins; the focus window is used only when there is none.
    HWND hWnd = pParams->hDeviceWindow ? pParams->hDeviceWindow : hFocusWindow;
    if (Adapter >= GetAdapterCount() || !gldisplay_IsWindowValid(hWnd))
        return D3DERR_INVALIDCALL;
    // The window choice is written into a copy, so the caller's structure stays as it was while
    // the device still gets hDeviceWindow filled in.
    D3DPRESENT_PARAMETERS Params = *pParams;
    Params.hDeviceWindow = hWnd;
    IDirect3DDevice8* pDevice = gldev_CreateDevice(hWnd, Params);
    if (!pDevice)
        return D3DERR_NOTAVAILABLE;
    *ppDevice = pDevice;
    return D3D_OK;
}
