// Test doubles of the 3D device: the call recorder, frame read-back, simulated
// device loss and a hidden-window GL device for tests.
#include "Quendle/Bravik/Linux/d3d8_test.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Quendle/Bravik/Linux/d3d8_local.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "q_debug.h"
#include "q_plus.h"

// Wraps a 3D device in a recorder that writes a text line for a call and then passes the call to
// the device it holds, with free functions that drive it and query the outcome. A test gets a
// device from d3dtest_CreateRecorder or d3dtest_CreateGLDevice, runs drawing code on it, then
// reads the log, the pixels or the counters. Functions that need the recorder or d3d_device_ext
// find it by dynamic_cast from the plain device pointer, and do nothing or give zero, false or ""
// when the cast fails. The recorder passes the Ext calls on too, so a wrapped device still answers
// them.
IDirect3DDevice8* gldev_CreateNullDevice(const D3DPRESENT_PARAMETERS& Params);
IDirect3DDevice8* gldev_CreateDevice(HWND hWnd, const D3DPRESENT_PARAMETERS& Params);

// A cast across the class hierarchy: d3d_recorder, for one, inherits both IDirect3DDevice8 and
// d3d_device_ext, and only the run-time type tells whether a given device does. The result is NULL
// for a device without the extension and for a NULL pDevice, so callers test it before use. It
// carries no reference of its own and is valid only as long as the device lives.
d3d_device_ext* d3d_GetExt(IDirect3DDevice8* pDevice)
{
    return dynamic_cast<d3d_device_ext*>(pDevice);
}

// The returned names become part of the log text, so changing one, or naming a state that had
// none, changes the lines that tests compare. A state not listed gives NULL and SetRenderState
// then logs its number.
static const char* d3drec_RSName(u32 s)
{
    switch (s)
    {
    case D3DRS_ZENABLE: return "ZENABLE";
    case D3DRS_FILLMODE: return "FILLMODE";
    case D3DRS_SHADEMODE: return "SHADEMODE";
    case D3DRS_ZWRITEENABLE: return "ZWRITEENABLE";
    case D3DRS_ALPHATESTENABLE: return "ALPHATESTENABLE";
    case D3DRS_SRCBLEND: return "SRCBLEND";
    case D3DRS_DESTBLEND: return "DESTBLEND";
    case D3DRS_CULLMODE: return "CULLMODE";
    case D3DRS_ZFUNC: return "ZFUNC";
    case D3DRS_ALPHAREF: return "ALPHAREF";
    case D3DRS_ALPHAFUNC: return "ALPHAFUNC";
    case D3DRS_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
    case D3DRS_FOGENABLE: return "FOGENABLE";
    case D3DRS_SPECULARENABLE: return "SPECULARENABLE";
    case D3DRS_FOGCOLOR: return "FOGCOLOR";
    case D3DRS_FOGTABLEMODE: return "FOGTABLEMODE";
    case D3DRS_FOGSTART: return "FOGSTART";
    case D3DRS_FOGEND: return "FOGEND";
    case D3DRS_FOGDENSITY: return "FOGDENSITY";
    case D3DRS_ZBIAS: return "ZBIAS";
    case D3DRS_STENCILENABLE: return "STENCILENABLE";
    case D3DRS_TEXTUREFACTOR: return "TEXTUREFACTOR";
    case D3DRS_LIGHTING: return "LIGHTING";
    case D3DRS_AMBIENT: return "AMBIENT";
    case D3DRS_FOGVERTEXMODE: return "FOGVERTEXMODE";
    case D3DRS_COLORVERTEX: return "COLORVERTEX";
    case D3DRS_NORMALIZENORMALS: return "NORMALIZENORMALS";
    case D3DRS_DIFFUSEMATERIALSOURCE: return "DIFFUSEMATERIALSOURCE";
    case D3DRS_SPECULARMATERIALSOURCE: return "SPECULARMATERIALSOURCE";
    case D3DRS_AMBIENTMATERIALSOURCE: return "AMBIENTMATERIALSOURCE";
    case D3DRS_EMISSIVEMATERIALSOURCE: return "EMISSIVEMATERIALSOURCE";
    case D3DRS_SOFTWAREVERTEXPROCESSING: return "SOFTWAREVERTEXPROCESSING";
    case D3DRS_COLORWRITEENABLE: return "COLORWRITEENABLE";
    case D3DRS_BLENDOP: return "BLENDOP";
    default: return NULL;
    }
}

static const char* d3drec_TSSName(u32 t)
{
    // Indexed directly by the D3DTSS_ value, so order and gaps matter: COLOROP is 1, TEXCOORDINDEX
    // is 11, the NULL at 12 keeps ADDRESSU at 13, and RESULTARG lands on 28. Dropping a NULL would
    // shift each later name to the wrong state.
    static const char* s_Names[D3DTSS_MAX] = {
        NULL, "COLOROP", "COLORARG1", "COLORARG2", "ALPHAOP", "ALPHAARG1", "ALPHAARG2", "BUMPENVMAT00",
        "BUMPENVMAT01", "BUMPENVMAT10", "BUMPENVMAT11", "TEXCOORDINDEX", NULL, "ADDRESSU", "ADDRESSV", "BORDERCOLOR",
        "MAGFILTER", "MINFILTER", "MIPFILTER", "MIPMAPLODBIAS", "MAXMIPLEVEL", "MAXANISOTROPY", "BUMPENVLSCALE",
        "BUMPENVLOFFSET", "TEXTURETRANSFORMFLAGS", "ADDRESSW", "COLORARG0", "ALPHAARG0", "RESULTARG", NULL, NULL, NULL};
    // The range check comes before the table read; an out-of-range value gives NULL, as a gap in
    // the table does, and the caller logs the number in both cases.
    return t < D3DTSS_MAX ? s_Names[t] : NULL;
}

// Records every call as one line and forwards it.
class d3d_recorder : public IDirect3DDevice8, public d3d_device_ext
{
public:
    // Takes over one reference to pInner without adding it, so the creator must already hold one
    // to hand over. Recording is on from the start, so calls made before any Start are logged too.
    explicit d3d_recorder(IDirect3DDevice8* pInner) : m_RefCount(1), m_pInner(pInner), m_bRecording(true) {}
    // Gives back the reference taken over in the constructor; the inner device may outlive the
    // recorder if others still hold it.
    ~d3d_recorder() override { m_pInner->Release(); }

    // Restarts from an empty log, so a test can set up its state first and then look only at the
    // calls that follow.
    void Start()
    {
        m_Log.clear();
        m_bRecording = true;
    }
    // Keeps the lines logged so far for reading; calls are still forwarded, just not logged.
    void Stop() { m_bRecording = false; }
    const std::string& Log() const { return m_Log; }

    u32 AddRef() override { return ++m_RefCount; }
    // The new count is kept in a local because m_RefCount is gone once the object has deleted
    // itself. The count belongs to the recorder alone; the inner device sees a single Release,
    // from the destructor.
    u32 Release() override
    {
        u32 n = --m_RefCount;
        if (n == 0)
            delete this;
        return n;
    }

// Expands to two statements, a declaration and a return, so it must stand last in a body returning
// HRESULT and cannot be the branch of an if without braces. Methods returning another type or
// nothing call m_pInner directly. As Rec runs before it, a call is logged even when the inner
// device fails it, and the log does not show the result.
#define D3DREC_FWD(call) \
    HRESULT hr = m_pInner->call; \
    return hr

    HRESULT TestCooperativeLevel() override { Rec("TestCooperativeLevel()"); D3DREC_FWD(TestCooperativeLevel()); }
    u32 GetAvailableTextureMem() override { Rec("GetAvailableTextureMem()"); return m_pInner->GetAvailableTextureMem(); }
    HRESULT ResourceManagerDiscardBytes(u32 Bytes) override
    {
        Rec("ResourceManagerDiscardBytes(%u)", Bytes);
        D3DREC_FWD(ResourceManagerDiscardBytes(Bytes));
    }
    HRESULT GetDeviceCaps(D3DCAPS8* p) override { Rec("GetDeviceCaps()"); D3DREC_FWD(GetDeviceCaps(p)); }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* p) override { Rec("GetDisplayMode()"); D3DREC_FWD(GetDisplayMode(p)); }
    s32 ShowCursor(s32 b) override { Rec("ShowCursor(%d)", b); return m_pInner->ShowCursor(b); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        // Logged before forwarding, so the line holds the values as the caller passed them; NULL
        // parameters are logged as zeros.
        Rec("Reset(%u, %u, windowed %d)", p ? p->BackBufferWidth : 0, p ? p->BackBufferHeight : 0, p ? p->Windowed : 0);
        D3DREC_FWD(Reset(p));
    }
    HRESULT Present(const RECT* a, const RECT* b, HWND h, const void* d) override
    {
        Rec("Present()");
        D3DREC_FWD(Present(a, b, h, d));
    }
    HRESULT GetBackBuffer(u32 i, D3DBACKBUFFER_TYPE t, IDirect3DSurface8** pp) override
    {
        Rec("GetBackBuffer(%u)", i);
        D3DREC_FWD(GetBackBuffer(i, t, pp));
    }
    void SetGammaRamp(u32 f, const D3DGAMMARAMP* p) override
    {
        Rec("SetGammaRamp(%u)", f);
        m_pInner->SetGammaRamp(f, p);
    }
    void GetGammaRamp(D3DGAMMARAMP* p) override
    {
        Rec("GetGammaRamp()");
        m_pInner->GetGammaRamp(p);
    }
    HRESULT BeginScene() override { Rec("BeginScene()"); D3DREC_FWD(BeginScene()); }
    HRESULT EndScene() override { Rec("EndScene()"); D3DREC_FWD(EndScene()); }
    HRESULT Clear(u32 n, const D3DRECT* r, u32 f, D3DCOLOR c, f32 z, u32 s) override
    {
        // Logs the number of rectangles but not the rectangles themselves. Flags and colour are in
        // hex, the colour padded to eight digits, so opaque black reads 0xFF000000.
        Rec("Clear(%u, 0x%X, 0x%08X, %g, %u)", n, f, c, (f64)z, s);
        D3DREC_FWD(Clear(n, r, f, c, z, s));
    }
    HRESULT CreateTexture(u32 w, u32 h, u32 l, u32 u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture8** pp) override
    {
        Rec("CreateTexture(%u, %u, %u, 0x%X, %s, %d)", w, h, l, u, d3d_GetFormatName(f), (s32)p);
        D3DREC_FWD(CreateTexture(w, h, l, u, f, p, pp));
    }
    HRESULT CreateVertexBuffer(u32 n, u32 u, u32 fvf, D3DPOOL p, IDirect3DVertexBuffer8** pp) override
    {
        Rec("CreateVertexBuffer(%u, 0x%X, 0x%X, %d)", n, u, fvf, (s32)p);
        D3DREC_FWD(CreateVertexBuffer(n, u, fvf, p, pp));
    }
    HRESULT CreateIndexBuffer(u32 n, u32 u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer8** pp) override
    {
        Rec("CreateIndexBuffer(%u, 0x%X, %s, %d)", n, u, d3d_GetFormatName(f), (s32)p);
        D3DREC_FWD(CreateIndexBuffer(n, u, f, p, pp));
    }
    HRESULT CreateImageSurface(u32 w, u32 h, D3DFORMAT f, IDirect3DSurface8** pp) override
    {
        Rec("CreateImageSurface(%u, %u, %s)", w, h, d3d_GetFormatName(f));
        D3DREC_FWD(CreateImageSurface(w, h, f, pp));
    }
    HRESULT CopyRects(IDirect3DSurface8* s, const RECT* r, u32 n, IDirect3DSurface8* d, const POINT* p) override
    {
        // Only the rectangle count is logged; surfaces, rectangles and target points do not show
        // in the log.
        Rec("CopyRects(%u)", n);
        D3DREC_FWD(CopyRects(s, r, n, d, p));
    }
    HRESULT GetRenderTarget(IDirect3DSurface8** pp) override { Rec("GetRenderTarget()"); D3DREC_FWD(GetRenderTarget(pp)); }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override
    {
        // Writes the matrix row by row with " / " between rows, so identity begins "[1 0 0 0 / 0 1
        // 0 0". %g keeps six significant digits: 0.1234567 is logged as 0.123457, and two matrices
        // that differ only beyond that give the same line.
        if (m)
            Rec("SetTransform(%u, [%g %g %g %g / %g %g %g %g / %g %g %g %g / %g %g %g %g])", (u32)s, (f64)m->m[0][0],
                (f64)m->m[0][1], (f64)m->m[0][2], (f64)m->m[0][3], (f64)m->m[1][0], (f64)m->m[1][1], (f64)m->m[1][2],
                (f64)m->m[1][3], (f64)m->m[2][0], (f64)m->m[2][1], (f64)m->m[2][2], (f64)m->m[2][3], (f64)m->m[3][0],
                (f64)m->m[3][1], (f64)m->m[3][2], (f64)m->m[3][3]);
        else
            Rec("SetTransform(%u, NULL)", (u32)s);
        D3DREC_FWD(SetTransform(s, m));
    }
    // This getter and the others that read back device state, such as GetViewport, GetRenderState
    // and GetTexture, forward without a log line, so d3dtest_CountCalls finds none of them.
    // Queries such as GetDeviceCaps and GetBackBuffer are logged.
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override { D3DREC_FWD(GetTransform(s, m)); }
    HRESULT SetViewport(const D3DVIEWPORT8* v) override
    {
        if (v)
            Rec("SetViewport(%u, %u, %u, %u, %g, %g)", v->X, v->Y, v->Width, v->Height, (f64)v->MinZ, (f64)v->MaxZ);
        else
            Rec("SetViewport(NULL)");
        D3DREC_FWD(SetViewport(v));
    }
    HRESULT GetViewport(D3DVIEWPORT8* v) override { D3DREC_FWD(GetViewport(v)); }
    HRESULT SetMaterial(const D3DMATERIAL8* m) override { Rec("SetMaterial()"); D3DREC_FWD(SetMaterial(m)); }
    HRESULT GetMaterial(D3DMATERIAL8* m) override { D3DREC_FWD(GetMaterial(m)); }
    HRESULT SetLight(u32 i, const D3DLIGHT8* l) override
    {
        // Only the index and type reach the log; a NULL light is logged as type 0. A change of
        // colour, position or range leaves the line the same.
        Rec("SetLight(%u, type %d)", i, l ? (s32)l->Type : 0);
        D3DREC_FWD(SetLight(i, l));
    }
    HRESULT GetLight(u32 i, D3DLIGHT8* l) override { D3DREC_FWD(GetLight(i, l)); }
    HRESULT LightEnable(u32 i, s32 b) override
    {
        Rec("LightEnable(%u, %d)", i, b);
        D3DREC_FWD(LightEnable(i, b));
    }
    HRESULT GetLightEnable(u32 i, s32* b) override { D3DREC_FWD(GetLightEnable(i, b)); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, u32 v) override
    {
        // The value is printed as a plain unsigned number, also for states that carry a float's
        // bits: a FOGSTART of 1.0f is 0x3F800000 and is logged as "SetRenderState(FOGSTART,
        // 1065353216)".
        const char* pName = d3drec_RSName((u32)s);
        if (pName)
            Rec("SetRenderState(%s, %u)", pName, v);
        else
            Rec("SetRenderState(%u, %u)", (u32)s, v);
        D3DREC_FWD(SetRenderState(s, v));
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, u32* v) override { D3DREC_FWD(GetRenderState(s, v)); }
    HRESULT SetTextureStageState(u32 st, D3DTEXTURESTAGESTATETYPE t, u32 v) override
    {
        // Same scheme as SetRenderState, with the stage first: stage 0, COLOROP, value 4 gives
        // "SetTextureStageState(0, COLOROP, 4)".
        const char* pName = d3drec_TSSName((u32)t);
        if (pName)
            Rec("SetTextureStageState(%u, %s, %u)", st, pName, v);
        else
            Rec("SetTextureStageState(%u, %u, %u)", st, (u32)t, v);
        D3DREC_FWD(SetTextureStageState(st, t, v));
    }
    HRESULT GetTextureStageState(u32 st, D3DTEXTURESTAGESTATETYPE t, u32* v) override
    {
        D3DREC_FWD(GetTextureStageState(st, t, v));
    }
    HRESULT SetTexture(u32 st, IDirect3DTexture8* t) override
    {
        // The pointer is reduced to "texture" or "NULL", as addresses would differ from run to
        // run. The log thus shows that a texture was bound, not which one. SetStreamSource and
        // SetIndices do the same with their buffers.
        Rec("SetTexture(%u, %s)", st, t ? "texture" : "NULL");
        D3DREC_FWD(SetTexture(st, t));
    }
    HRESULT GetTexture(u32 st, IDirect3DTexture8** pp) override { D3DREC_FWD(GetTexture(st, pp)); }
    HRESULT ValidateDevice(u32* p) override { Rec("ValidateDevice()"); D3DREC_FWD(ValidateDevice(p)); }
    HRESULT BeginStateBlock() override { Rec("BeginStateBlock()"); D3DREC_FWD(BeginStateBlock()); }
    HRESULT EndStateBlock(u32* p) override { Rec("EndStateBlock()"); D3DREC_FWD(EndStateBlock(p)); }
    HRESULT ApplyStateBlock(u32 t) override { Rec("ApplyStateBlock(%u)", t); D3DREC_FWD(ApplyStateBlock(t)); }
    HRESULT CaptureStateBlock(u32 t) override { Rec("CaptureStateBlock(%u)", t); D3DREC_FWD(CaptureStateBlock(t)); }
    HRESULT DeleteStateBlock(u32 t) override { Rec("DeleteStateBlock(%u)", t); D3DREC_FWD(DeleteStateBlock(t)); }
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE t, u32* p) override
    {
        Rec("CreateStateBlock(%d)", (s32)t);
        D3DREC_FWD(CreateStateBlock(t, p));
    }
    HRESULT SetVertexShader(u32 h) override { Rec("SetVertexShader(0x%X)", h); D3DREC_FWD(SetVertexShader(h)); }
    HRESULT GetVertexShader(u32* p) override { D3DREC_FWD(GetVertexShader(p)); }
    HRESULT SetStreamSource(u32 s, IDirect3DVertexBuffer8* vb, u32 stride) override
    {
        Rec("SetStreamSource(%u, %s, %u)", s, vb ? "vb" : "NULL", stride);
        D3DREC_FWD(SetStreamSource(s, vb, stride));
    }
    HRESULT GetStreamSource(u32 s, IDirect3DVertexBuffer8** pp, u32* stride) override
    {
        D3DREC_FWD(GetStreamSource(s, pp, stride));
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* ib, u32 base) override
    {
        Rec("SetIndices(%s, %u)", ib ? "ib" : "NULL", base);
        D3DREC_FWD(SetIndices(ib, base));
    }
    HRESULT GetIndices(IDirect3DIndexBuffer8** pp, u32* base) override { D3DREC_FWD(GetIndices(pp, base)); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, u32 start, u32 n) override
    {
        // The primitive type appears as its enum number and the last figure counts primitives, not
        // vertices: two triangles of a triangle list from vertex 0 read "DrawPrimitive(4, 0, 2)".
        Rec("DrawPrimitive(%d, %u, %u)", (s32)t, start, n);
        D3DREC_FWD(DrawPrimitive(t, start, n));
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, u32 minIndex, u32 nv, u32 start, u32 n) override
    {
        Rec("DrawIndexedPrimitive(%d, %u, %u, %u, %u)", (s32)t, minIndex, nv, start, n);
        D3DREC_FWD(DrawIndexedPrimitive(t, minIndex, nv, start, n));
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE t, u32 n, const void* p, u32 stride) override
    {
        Rec("DrawPrimitiveUP(%d, %u, %u)", (s32)t, n, stride);
        D3DREC_FWD(DrawPrimitiveUP(t, n, p, stride));
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE t, u32 minIndex, u32 nv, u32 n, const void* pi, D3DFORMAT f,
                                   const void* pv, u32 stride) override
    {
        // The vertex and index data and the index format are left out of the line, so draws that
        // differ only in those look alike in the log.
        Rec("DrawIndexedPrimitiveUP(%d, %u, %u, %u, %u)", (s32)t, minIndex, nv, n, stride);
        D3DREC_FWD(DrawIndexedPrimitiveUP(t, minIndex, nv, n, pi, f, pv, stride));
    }
    // Resource notices go straight to the inner device, whose bookkeeping answers
    // ExtCountDefaultPool below, and leave no line in the log.
    void OnResourceCreated(IDirect3DResource8* p) override { m_pInner->OnResourceCreated(p); }
    void OnResourceDestroyed(IDirect3DResource8* p) override { m_pInner->OnResourceDestroyed(p); }
#undef D3DREC_FWD

    // d3d_GetExt succeeds on a recorder whatever it wraps, so each Ext method must ask again
    // whether the inner device has the extension. If not, this one returns false, the counters
    // return 0 and the device-loss and draw-mode calls do nothing. A recorder around another
    // recorder passes the call down the chain.
    bool ExtReadBackBuffer(u32* p, s32 x, s32 y, s32 w, s32 h) override
    {
        d3d_device_ext* e = d3d_GetExt(m_pInner);
        return e && e->ExtReadBackBuffer(p, x, y, w, h);
    }
    void ExtBeginDeviceLoss() override
    {
        if (d3d_device_ext* e = d3d_GetExt(m_pInner))
            e->ExtBeginDeviceLoss();
    }
    void ExtEndDeviceLoss() override
    {
        if (d3d_device_ext* e = d3d_GetExt(m_pInner))
            e->ExtEndDeviceLoss();
    }
    s32 ExtTextureNameCount() override
    {
        d3d_device_ext* e = d3d_GetExt(m_pInner);
        return e ? e->ExtTextureNameCount() : 0;
    }
    s32 ExtCountDefaultPool() override
    {
        d3d_device_ext* e = d3d_GetExt(m_pInner);
        return e ? e->ExtCountDefaultPool() : 0;
    }
    s32 ExtProgramCount() override
    {
        d3d_device_ext* e = d3d_GetExt(m_pInner);
        return e ? e->ExtProgramCount() : 0;
    }
    // Both outputs are zeroed first, so an inner device without the extension reports 0 x 0 rather
    // than leaving them unset. Neither pointer may be NULL.
    void ExtBackBufferSize(u32* w, u32* h) override
    {
        *w = *h = 0;
        if (d3d_device_ext* e = d3d_GetExt(m_pInner))
            e->ExtBackBufferSize(w, h);
    }
    void ExtSetDrawMode(gldev_draw_mode Mode) override
    {
        if (d3d_device_ext* e = d3d_GetExt(m_pInner))
            e->ExtSetDrawMode(Mode);
    }
    u32 ExtDrawCalls() override
    {
        d3d_device_ext* e = d3d_GetExt(m_pInner);
        return e ? e->ExtDrawCalls() : 0;
    }
    u32 ExtGLStateCalls() override
    {
        d3d_device_ext* e = d3d_GetExt(m_pInner);
        return e ? e->ExtGLStateCalls() : 0;
    }

private:
    // The format attribute counts the hidden this pointer as argument 1, hence 2 for pFmt and 3
    // for the first value; it lets the compiler check each call's arguments against its format.
    void Rec(const char* pFmt, ...) __attribute__((format(printf, 2, 3)))
    {
        // Leaves before any formatting, so a stopped recorder costs little more than the forwarded
        // call.
        if (!m_bRecording)
            return;
        char Buf[512];
        va_list Args;
        va_start(Args, pFmt);
        // Cuts a line at 511 characters plus the terminator instead of overrunning Buf. The
        // newline is added to m_Log afterwards, so even a cut line is properly ended, which
        // d3dtest_CountCalls relies on to find the next one.
        vsnprintf(Buf, sizeof(Buf), pFmt, Args);
        va_end(Args);
        m_Log += Buf;
        m_Log += '\n';
    }

    u32 m_RefCount;
    // Holds one reference, released in the destructor.
    IDirect3DDevice8* m_pInner;
    bool m_bRecording;
    // Grows for as long as recording is on; only Start empties it.
    std::string m_Log;
};

IDirect3DDevice8* d3dtest_CreateRecorder(IDirect3DDevice8* pInner)
{
    // The added reference is the one the recorder's destructor releases, so the caller keeps its
    // own and must still release it. A null device made below needs no AddRef: the reference from
    // its creation passes to the recorder, and it goes away with it.
    if (pInner)
        pInner->AddRef();
    else
    {
        D3DPRESENT_PARAMETERS Params;
        // Fields not set below must be zero rather than stack garbage.
        q_memset(&Params, 0, sizeof(Params));
        // Without a pInner, the device always has a 640 x 480 back buffer with 32-bit colour and a
        // depth-stencil buffer; a test that needs another size has to wrap its own device or call
        // Reset.
        Params.BackBufferWidth = 640;
        Params.BackBufferHeight = 480;
        Params.BackBufferFormat = D3DFMT_A8R8G8B8;
        Params.Windowed = 1;
        Params.EnableAutoDepthStencil = 1;
        Params.AutoDepthStencilFormat = D3DFMT_D24S8;
        pInner = gldev_CreateNullDevice(Params);
    }
    return new d3d_recorder(pInner);
}

void d3dtest_StartRecording(IDirect3DDevice8* pRecorder)
{
    // Any other kind of device, or NULL, is silently ignored, so a test that passes the wrong
    // device sees an empty recording, not an error.
    if (d3d_recorder* r = dynamic_cast<d3d_recorder*>(pRecorder))
        r->Start();
}

void d3dtest_StopRecording(IDirect3DDevice8* pRecorder)
{
    if (d3d_recorder* r = dynamic_cast<d3d_recorder*>(pRecorder))
        r->Stop();
}

// The text belongs to the recorder. The pointer holds only until the next logged call, the next
// d3dtest_StartRecording or the recorder's destruction, so copy the text if it must last longer.
const char* d3dtest_GetRecording(IDirect3DDevice8* pRecorder)
{
    d3d_recorder* r = dynamic_cast<d3d_recorder*>(pRecorder);
    return r ? r->Log().c_str() : "";
}

// Walks the log line by line and counts the lines that begin with the call's name. It sees only
// what was recorded since the last start, and returns 0 for a device that is not a recorder or a
// NULL name.
s32 d3dtest_CountCalls(IDirect3DDevice8* pRecorder, const char* pCallName)
{
    d3d_recorder* r = dynamic_cast<d3d_recorder*>(pRecorder);
    if (!r || !pCallName)
        return 0;
    // The bracket makes the name match whole. With the lines "SetTexture(0, NULL)" and
    // "SetTextureStageState(0, COLOROP, 4)", asking for "SetTexture" looks for "SetTexture(" and
    // counts 1; without the bracket it would count 2.
    std::string Want = std::string(pCallName) + "(";
    const std::string& Log = r->Log();
    s32 n = 0;
    size_t Line = 0;
    while (Line < Log.size())
    {
        // Compares only at the start of a line, so a name inside the arguments does not count.
        // Near the end of the log compare uses the shorter rest, which then simply differs.
        if (Log.compare(Line, Want.size(), Want) == 0)
            n++;
        size_t End = Log.find('\n', Line);
        // Without this exit, npos + 1 would wrap to 0 and the loop would start over forever.
        if (End == std::string::npos)
            break;
        // Steps past the newline: the 19 characters of "SetTexture(0, NULL)" put it at index 19,
        // so the next line starts at 20. After the last line this equals the log's size and the
        // loop ends.
        Line = End + 1;
    }
    return n;
}

// Reads from corner (0, 0). pPixels must have room for Width * Height values: 640 x 480 takes
// 307200 of them, or 1228800 bytes. On false, do not rely on its contents.
bool d3dtest_ReadBackBuffer(IDirect3DDevice8* pDevice, u32* pPixels, s32 Width, s32 Height)
{
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e && e->ExtReadBackBuffer(pPixels, 0, 0, Width, Height);
}

// The mode stays on the device until it is set again, so a test that turns rasterising off has to
// turn it back on before it reads pixels.
void d3dtest_SkipRaster(IDirect3DDevice8* pDevice, bool bSkip)
{
    gldev_SetDrawMode(pDevice, bSkip ? GLDEV_DRAW_NO_RASTER : GLDEV_DRAW_FULL);
}

// Does nothing on a device without the extension, so a test there would go on with a device that
// was never lost.
void d3dtest_BeginDeviceLoss(IDirect3DDevice8* pDevice)
{
    if (d3d_device_ext* e = d3d_GetExt(pDevice))
        e->ExtBeginDeviceLoss();
}

void d3dtest_EndDeviceLoss(IDirect3DDevice8* pDevice)
{
    if (d3d_device_ext* e = d3d_GetExt(pDevice))
        e->ExtEndDeviceLoss();
}

// 0 means either that no such resource is alive or that the device lacks the extension. Called
// before a Reset, it shows whether a reset handler has let go of everything.
s32 d3dtest_CountDefaultPoolResources(IDirect3DDevice8* pDevice)
{
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e ? e->ExtCountDefaultPool() : 0;
}

s32 d3dtest_CountTextureNames(IDirect3DDevice8* pDevice)
{
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e ? e->ExtTextureNameCount() : 0;
}

s32 d3dtest_GetProgramCount(IDirect3DDevice8* pDevice)
{
    return gldev_GetProgramCount(pDevice);
}

// A running total, so to measure one piece of work take the difference of two readings: 120 before
// and 135 after means 15 calls.
u32 d3dtest_CountGLStateCalls(IDirect3DDevice8* pDevice)
{
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e ? e->ExtGLStateCalls() : 0;
}

u32 d3dtest_CountDraws(IDirect3DDevice8* pDevice)
{
    return gldev_GetDrawCount(pDevice);
}

IDirect3DDevice8* d3dtest_CreateGLDevice(s32 Width, s32 Height, HWND* phWnd)
{
    // Cleared first, so a caller's handle is NULL on each failure path and is set only once the
    // device exists.
    if (phWnd)
        *phWnd = NULL;
    // The window comes first because the device is created on it.
    HWND hWnd = gldisplay_CreateWindow("device test", 0, 0, Width, Height, GLDISPLAY_HIDDEN);
    if (!hWnd)
        return NULL;
    D3DPRESENT_PARAMETERS Params;
    // Zeroes the fields that are not set below.
    q_memset(&Params, 0, sizeof(Params));
    Params.BackBufferWidth = (u32)Width;
    Params.BackBufferHeight = (u32)Height;
    Params.BackBufferFormat = D3DFMT_A8R8G8B8;
    Params.BackBufferCount = 1;
    Params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    Params.hDeviceWindow = hWnd;
    Params.Windowed = 1;
    Params.EnableAutoDepthStencil = 1;
    Params.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* pDevice = gldev_CreateDevice(hWnd, Params);
    if (!pDevice)
    {
        // The caller gets no handle on this path, so the window has to be destroyed here.
        gldisplay_DestroyWindow(hWnd);
        return NULL;
    }
    if (phWnd)
        *phWnd = hWnd;
    return pDevice;
}

// Call it after releasing the device, which was created on this window.
void d3dtest_DestroyWindow(HWND hWnd)
{
    gldisplay_DestroyWindow(hWnd);
}
