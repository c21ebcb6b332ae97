// The engine's 3D device: a Direct3D-8-shaped interface (device, buffers,
// textures, surfaces, the adapter object) realised on OpenGL by gl_device.cpp,
// and by the call recorder of d3d8_test.h in tests. Main thread only: every
// call runs on the thread that created the device (it owns the GL context).
#pragma once

#include "Quendle/Bravik/Linux/d3d8_types.h"
#include "q_time.h"

#include <vector>

struct matrix4;
class IDirect3DDevice8;
struct d3d_texture_level;
struct gldev_draw_state;

// Reference-counted resource. Release() destroys it when the count reaches 0.
class IDirect3DResource8
{
public:
    u32 AddRef();
    u32 Release();
    D3DPOOL GetPool() const { return m_Pool; }
    IDirect3DDevice8* GetOwner() const { return m_pOwner; }
    // The device forgets its resources when it is destroyed before them.
    void DetachOwner() { m_pOwner = 0; }

protected:
    IDirect3DResource8(IDirect3DDevice8* pOwner, D3DPOOL Pool, u32 Usage);
    virtual ~IDirect3DResource8();
    // Tells the device once that the resource goes. A class whose device
    // storage the device frees calls it from its own destructor, while the
    // device can still see what kind of resource it is.
    void TellOwnerDestroyed();

    IDirect3DDevice8* m_pOwner;
    D3DPOOL m_Pool;
    u32 m_Usage;
    u32 m_RefCount;
};

// Vertex data kept in ordinary memory; the device reads it at draw time, so
// DISCARD and NOOVERWRITE locks never wait.
class IDirect3DVertexBuffer8 : public IDirect3DResource8
{
public:
    HRESULT Lock(u32 Offset, u32 Size, u8** ppData, u32 Flags); // Size 0 = to the end
    HRESULT Unlock();
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) const;

    // Device side.
    const u8* GetData() const { return m_pData; }
    u32 GetSize() const { return m_Size; }
    u32 GetFVF() const { return m_FVF; }
    s32 GetLockCount() const { return m_LockCount; }

    IDirect3DVertexBuffer8(IDirect3DDevice8* pOwner, u32 Size, u32 Usage, u32 FVF, D3DPOOL Pool);

private:
    ~IDirect3DVertexBuffer8() override;
    u8* m_pData;
    u32 m_Size;
    u32 m_FVF;
    s32 m_LockCount;
};

class IDirect3DIndexBuffer8 : public IDirect3DResource8
{
public:
    HRESULT Lock(u32 Offset, u32 Size, u8** ppData, u32 Flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) const;

    const u8* GetData() const { return m_pData; }
    u32 GetSize() const { return m_Size; }
    D3DFORMAT GetFormat() const { return m_Format; }
    s32 GetLockCount() const { return m_LockCount; }

    IDirect3DIndexBuffer8(IDirect3DDevice8* pOwner, u32 Size, u32 Usage, D3DFORMAT Format, D3DPOOL Pool);

private:
    ~IDirect3DIndexBuffer8() override;
    u8* m_pData;
    u32 m_Size;
    D3DFORMAT m_Format;
    s32 m_LockCount;
};

class IDirect3DTexture8;

// A 2D image: one level of a texture, the back buffer (read back on lock), or
// a free-standing image in memory (CreateImageSurface).
class IDirect3DSurface8 : public IDirect3DResource8
{
public:
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) const;
    HRESULT LockRect(D3DLOCKED_RECT* pLocked, const RECT* pRect, u32 Flags);
    HRESULT UnlockRect();

    // Device side: the texture and level behind it (NULL, 0 for others).
    IDirect3DTexture8* GetTexture() const { return m_pTexture; }
    u32 GetLevel() const { return m_Level; }
    bool IsBackBuffer() const { return m_bBackBuffer; }

    IDirect3DSurface8(IDirect3DDevice8* pOwner, IDirect3DTexture8* pTexture, u32 Level);
    IDirect3DSurface8(IDirect3DDevice8* pOwner, u32 Width, u32 Height, D3DFORMAT Format, bool bBackBuffer);

private:
    ~IDirect3DSurface8() override;
    IDirect3DTexture8* m_pTexture; // holds a reference
    u32 m_Level;
    bool m_bBackBuffer;
    u32 m_Width, m_Height;
    D3DFORMAT m_Format;
    u8* m_pData; // own pixels (image surfaces, back-buffer read-back)
};

// A texture with its levels kept in memory in its own format; the device
// uploads the levels changed since the last draw that used it.
class IDirect3DTexture8 : public IDirect3DResource8
{
public:
    u32 GetLevelCount() const { return m_Levels; }
    HRESULT GetLevelDesc(u32 Level, D3DSURFACE_DESC* pDesc) const;
    HRESULT GetSurfaceLevel(u32 Level, IDirect3DSurface8** ppSurface);
    HRESULT LockRect(u32 Level, D3DLOCKED_RECT* pLocked, const RECT* pRect, u32 Flags);
    HRESULT UnlockRect(u32 Level);
    HRESULT AddDirtyRect(const RECT* pRect);

    // Device side.
    D3DFORMAT GetFormat() const { return m_Format; }
    u32 GetWidth(u32 Level) const;
    u32 GetHeight(u32 Level) const;
    u8* GetLevelData(u32 Level) const;
    s32 GetLevelPitch(u32 Level) const;
    u32 GetLevelSize(u32 Level) const;
    u32 GetDirtyMask() const { return m_DirtyMask; } // bit n: level n changed
    void ClearDirtyMask()
    {
        m_DirtyMask = 0;
        m_bDirtyPart = false;
    }
    // The part of level 0 changed since the last upload, when only part of it
    // changed (locks of rectangles only); false when all of it is to go up.
    bool GetDirtyArea(RECT* pOut) const;
    u32 m_DeviceName;         // the device's handle for it (GL texture name), 0 = none
    u32 m_DeviceState[8];     // sampler settings last given to the device
    u32 m_DeviceLevels = 0;   // bit n: level n has storage on the device (under m_DeviceName)

    IDirect3DTexture8(IDirect3DDevice8* pOwner, u32 Width, u32 Height, u32 Levels, u32 Usage, D3DFORMAT Format, D3DPOOL Pool);
    bool IsValid() const { return m_pLevels != 0; }

private:
    ~IDirect3DTexture8() override;
    u32 m_Levels; // each level's size is in its entry of m_pLevels
    D3DFORMAT m_Format;
    d3d_texture_level* m_pLevels;
    u32 m_DirtyMask;
    RECT m_DirtyArea = {0, 0, 0, 0}; // of level 0, while m_bDirtyPart
    bool m_bDirtyPart = false;
};

// The device. Every method mirrors the call of the same name that the engine
// makes; results are D3D_OK or a D3DERR_ code.
class IDirect3DDevice8
{
public:
    virtual ~IDirect3DDevice8() {}
    virtual u32 AddRef() = 0;
    virtual u32 Release() = 0;

    // Device state and frame.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual u32 GetAvailableTextureMem() = 0;
    virtual HRESULT ResourceManagerDiscardBytes(u32 Bytes) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* pCaps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) = 0;
    virtual s32 ShowCursor(s32 bShow) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pParams) = 0;
    virtual HRESULT Present(const RECT* pSrc, const RECT* pDst, HWND hOverride, const void* pDirty) = 0;
    virtual HRESULT GetBackBuffer(u32 Index, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppSurface) = 0;
    virtual void SetGammaRamp(u32 Flags, const D3DGAMMARAMP* pRamp) = 0;
    virtual void GetGammaRamp(D3DGAMMARAMP* pRamp) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(u32 Count, const D3DRECT* pRects, u32 Flags, D3DCOLOR Color, f32 Z, u32 Stencil) = 0;

    // Resources.
    virtual HRESULT CreateTexture(u32 Width, u32 Height, u32 Levels, u32 Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DTexture8** ppTexture) = 0;
    virtual HRESULT CreateVertexBuffer(u32 Length, u32 Usage, u32 FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVB) = 0;
    virtual HRESULT CreateIndexBuffer(u32 Length, u32 Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIB) = 0;
    virtual HRESULT CreateImageSurface(u32 Width, u32 Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) = 0;
    virtual HRESULT CopyRects(IDirect3DSurface8* pSrc, const RECT* pSrcRects, u32 Count, IDirect3DSurface8* pDst,
                              const POINT* pDstPoints) = 0;
    virtual HRESULT GetRenderTarget(IDirect3DSurface8** ppSurface) = 0;

    // Transforms, viewport, material, lights.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* pMaterial) = 0;
    virtual HRESULT SetLight(u32 Index, const D3DLIGHT8* pLight) = 0;
    virtual HRESULT GetLight(u32 Index, D3DLIGHT8* pLight) = 0;
    virtual HRESULT LightEnable(u32 Index, s32 bEnable) = 0;
    virtual HRESULT GetLightEnable(u32 Index, s32* pbEnable) = 0;

    // States.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, u32 Value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, u32* pValue) = 0;
    virtual HRESULT SetTextureStageState(u32 Stage, D3DTEXTURESTAGESTATETYPE Type, u32 Value) = 0;
    virtual HRESULT GetTextureStageState(u32 Stage, D3DTEXTURESTAGESTATETYPE Type, u32* pValue) = 0;
    virtual HRESULT SetTexture(u32 Stage, IDirect3DTexture8* pTexture) = 0;
    virtual HRESULT GetTexture(u32 Stage, IDirect3DTexture8** ppTexture) = 0; // adds a reference
    virtual HRESULT ValidateDevice(u32* pNumPasses) = 0;

    // State blocks: a recording captures the states set between Begin and End.
    virtual HRESULT BeginStateBlock() = 0;
    virtual HRESULT EndStateBlock(u32* pToken) = 0;
    virtual HRESULT ApplyStateBlock(u32 Token) = 0;
    virtual HRESULT CaptureStateBlock(u32 Token) = 0;
    virtual HRESULT DeleteStateBlock(u32 Token) = 0;
    virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, u32* pToken) = 0;

    // Vertex input and drawing. The vertex shader handle is an FVF code.
    virtual HRESULT SetVertexShader(u32 Handle) = 0;
    virtual HRESULT GetVertexShader(u32* pHandle) = 0;
    virtual HRESULT SetStreamSource(u32 Stream, IDirect3DVertexBuffer8* pVB, u32 Stride) = 0;
    virtual HRESULT GetStreamSource(u32 Stream, IDirect3DVertexBuffer8** ppVB, u32* pStride) = 0; // adds a reference
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* pIB, u32 BaseVertexIndex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8** ppIB, u32* pBaseVertexIndex) = 0; // adds a reference
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE Type, u32 StartVertex, u32 PrimitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, u32 MinIndex, u32 NumVertices, u32 StartIndex,
                                         u32 PrimitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE Type, u32 PrimitiveCount, const void* pVertexData,
                                    u32 VertexStride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE Type, u32 MinIndex, u32 NumVertices, u32 PrimitiveCount,
                                           const void* pIndexData, D3DFORMAT IndexFormat, const void* pVertexData,
                                           u32 VertexStride) = 0;

    // Resource bookkeeping, used by the resource classes (not an engine call).
    virtual void OnResourceCreated(IDirect3DResource8* pResource) = 0;
    virtual void OnResourceDestroyed(IDirect3DResource8* pResource) = 0;
};

// The adapter object: one adapter per display SDL reports.
class IDirect3D8
{
public:
    u32 AddRef();
    u32 Release();
    u32 GetAdapterCount();
    HRESULT GetAdapterIdentifier(u32 Adapter, u32 Flags, D3DADAPTER_IDENTIFIER8* pIdentifier);
    u32 GetAdapterModeCount(u32 Adapter);
    HRESULT EnumAdapterModes(u32 Adapter, u32 Mode, D3DDISPLAYMODE* pMode);
    HRESULT GetAdapterDisplayMode(u32 Adapter, D3DDISPLAYMODE* pMode);
    HRESULT CheckDeviceType(u32 Adapter, D3DDEVTYPE Type, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat, s32 bWindowed);
    HRESULT CheckDeviceFormat(u32 Adapter, D3DDEVTYPE Type, D3DFORMAT AdapterFormat, u32 Usage, D3DRESOURCETYPE RType,
                              D3DFORMAT CheckFormat);
    HRESULT CheckDepthStencilMatch(u32 Adapter, D3DDEVTYPE Type, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat,
                                   D3DFORMAT DepthStencilFormat);
    HRESULT GetDeviceCaps(u32 Adapter, D3DDEVTYPE Type, D3DCAPS8* pCaps);
    HMONITOR GetAdapterMonitor(u32 Adapter);
    // Makes the GL context on the window and the device on it.
    HRESULT CreateDevice(u32 Adapter, D3DDEVTYPE Type, HWND hFocusWindow, u32 BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pParams, IDirect3DDevice8** ppDevice);

    IDirect3D8();

private:
    ~IDirect3D8();
    u32 m_RefCount;
};

// Starts SDL's video part and returns the adapter object; NULL when there is no display.
IDirect3D8* Direct3DCreate8(u32 SdkVersion);

// Several render windows: makes the device draw into another window of the
// same display (created by gldisplay_CreateWindow) until the next call; the
// device window again with its own handle. Present with an override window
// then shows that window. False for an unknown window. Not a call of the
// original device: the engine core calls it where it selects a window.
bool gldev_SetRenderWindow(IDirect3DDevice8* pDevice, HWND hWnd);

// How the device's draw calls reach GL. Not a mode of the original device:
// the shell sets it for frames nobody sees.
enum gldev_draw_mode
{
    GLDEV_DRAW_FULL,      // every draw rasterised
    GLDEV_DRAW_NO_RASTER, // states, programs, uniforms and checks as ever, no draw reaches GL: frames nobody reads
    // Each combination of program, GL states, textures and vertex layout that
    // no earlier draw in this mode gave GL is drawn once, as its first
    // primitive cut to one pixel (clears cover that pixel only): the driver
    // builds what the combination needs, at almost no raster work. Frames
    // drawn only so that this building happens before they are needed.
    GLDEV_DRAW_PROBE,
};
void gldev_SetDrawMode(IDirect3DDevice8* pDevice, gldev_draw_mode Mode);
// Shader programs the device has generated so far (one per state key); 0 for a device without programs.
s32 gldev_GetProgramCount(IDirect3DDevice8* pDevice);
// Draw calls the device has given GL so far (in GLDEV_DRAW_NO_RASTER: each
// one prepared up to GL's draw call).
u32 gldev_GetDrawCount(IDirect3DDevice8* pDevice);
// The draw-state list: the combinations GLDEV_DRAW_PROBE gave GL, by the
// device states they were drawn with (not the vertices, uniforms or which
// texture of a kind was bound). The shell keeps it in a file between runs
// (gl_drawstates.h) and has the device draw it again at the start of the
// next, behind the legal screen, so that the driver has built what a level's
// opening view needs before the level loads. The list to keep holds the
// combinations the probe draws used, in the order first used (those a list
// drew among them), at most GLDEV_DRAW_STATES_MAX; a list drawn that the
// probe draws never used is not kept. None (so the list drawn stands) while
// every combination the probe draws used was one a list drew, and for a
// device that has drawn none.
std::vector<u8> gldev_GetDrawStates(IDirect3DDevice8* pDevice);
// What drawing a list's records did, added up over calls.
struct gldev_states_tally
{
    s32 Drawn = 0; // records given the driver
    s32 Left = 0;  // records with nothing new for it: a combination drawn already, or none the device draws
};
// Draws records of a list (gldev_ReadDrawStates) in order, as GLDEV_DRAW_PROBE
// draws (into one pixel of the back buffer, whatever the draw mode), and
// puts the device's states back as they were, until BudgetMs have passed on
// pClock (NULL: q_GetTime), which is read before each record (the last one
// may end past the budget; none is drawn for a budget of 0). Returns the
// records gone through, drawn or left; the rest are for a later call.
u32 gldev_DrawStates(IDirect3DDevice8* pDevice, const gldev_draw_state* pRecords, u32 Count, f32 BudgetMs,
                     q_time_source_fn pClock, gldev_states_tally* pTally);

// matrix4 and D3DMATRIX share their float order (see D3DMATRIX).
inline const D3DMATRIX* d3d_FromMatrix4(const matrix4* pM)
{
    return reinterpret_cast<const D3DMATRIX*>(pM);
}

// Bytes of one vertex of an FVF code; 0 for a code without a position.
u32 d3d_GetFVFSize(u32 FVF);
// Vertices that Prims primitives of a type take; 0 for a type the device does not draw.
u32 d3d_GetVertexCount(D3DPRIMITIVETYPE Type, u32 Prims);
// Bytes of one row (of 4x4 blocks for DXT) of a width in a format; 0 for unknown formats.
u32 d3d_GetFormatPitch(D3DFORMAT Format, u32 Width);
// Bytes of a whole Width x Height image in a format.
u32 d3d_GetFormatSize(D3DFORMAT Format, u32 Width, u32 Height);
