// The 3D device on OpenGL 2.1: keeps the full state model (render and
// texture-stage states, transforms, lights, material, viewport, state blocks)
// and realises each draw with a generated program chosen by a state key.
// The original clip space is kept and converted here: depth is remapped from
// 0..w to -w..w, viewports are measured from the top, pixel centres sit on
// integer coordinates, clears are cut to the viewport.
#include "Quendle/Bravik/Linux/gl_device_local.h"
#include "Quendle/Bravik/Linux/gl_state_local.h"

#include "Quendle/Bravik/Linux/Import/lx_sdl_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Quendle/Bravik/Linux/d3dx8_tex.h"
#include "Quendle/Bravik/Linux/gl_display.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
// These tokens come from GL extensions, so a GL header may lack them; the guards keep the header's
// own definitions where it has them.
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_MIRROR_CLAMP_TO_EDGE
#define GL_MIRROR_CLAMP_TO_EDGE 0x8743
#endif

// Attribute locations that GetProgram binds by name before linking and SetupAttributes fills with
// arrays, so both must use the same numbers. Eight texture coordinate sets follow GLDEV_ATTR_TEX0,
// 4 to 11, hence the count of 12, which fits the 16 attributes GL 2.1 guarantees. The position
// sits at 0 because GL 2.1 needs that array enabled to draw.
enum
{
    GLDEV_ATTR_POS = 0,
    GLDEV_ATTR_NORMAL = 1,
    GLDEV_ATTR_DIFFUSE = 2,
    GLDEV_ATTR_SPECULAR = 3,
    GLDEV_ATTR_TEX0 = 4,
    GLDEV_ATTR_COUNT = 12
};

// Looks up the entry points one by one and stops at the first that is missing, so after false the
// table is only partly filled and must not be used. The limits are read with plain GL calls, which
// means the context has to be current already.
bool gldev_LoadAPI(gldev_api& Api)
{
    q_memset(&Api, 0, sizeof(Api));
#define GLDEV_LOAD(field, name)                                        \
    Api.field = (decltype(Api.field))SDL_GL_GetProcAddress(name);      \
    if (!Api.field)                                                    \
    {                                                                  \
        q_DebugMsg("gl_device: the GL driver lacks %s\n", name);       \
        return false;                                                  \
    }
    GLDEV_LOAD(CreateShader, "glCreateShader");
    GLDEV_LOAD(ShaderSource, "glShaderSource");
    GLDEV_LOAD(CompileShader, "glCompileShader");
    GLDEV_LOAD(GetShaderiv, "glGetShaderiv");
    GLDEV_LOAD(GetShaderInfoLog, "glGetShaderInfoLog");
    GLDEV_LOAD(DeleteShader, "glDeleteShader");
    GLDEV_LOAD(CreateProgram, "glCreateProgram");
    GLDEV_LOAD(AttachShader, "glAttachShader");
    GLDEV_LOAD(BindAttribLocation, "glBindAttribLocation");
    GLDEV_LOAD(LinkProgram, "glLinkProgram");
    GLDEV_LOAD(GetProgramiv, "glGetProgramiv");
    GLDEV_LOAD(GetProgramInfoLog, "glGetProgramInfoLog");
    GLDEV_LOAD(DeleteProgram, "glDeleteProgram");
    GLDEV_LOAD(UseProgram, "glUseProgram");
    GLDEV_LOAD(GetUniformLocation, "glGetUniformLocation");
    GLDEV_LOAD(Uniform1i, "glUniform1i");
    GLDEV_LOAD(Uniform1f, "glUniform1f");
    GLDEV_LOAD(Uniform2f, "glUniform2f");
    GLDEV_LOAD(Uniform3fv, "glUniform3fv");
    GLDEV_LOAD(Uniform4fv, "glUniform4fv");
    GLDEV_LOAD(UniformMatrix3fv, "glUniformMatrix3fv");
    GLDEV_LOAD(UniformMatrix4fv, "glUniformMatrix4fv");
    GLDEV_LOAD(VertexAttribPointer, "glVertexAttribPointer");
    GLDEV_LOAD(EnableVertexAttribArray, "glEnableVertexAttribArray");
    GLDEV_LOAD(DisableVertexAttribArray, "glDisableVertexAttribArray");
    GLDEV_LOAD(VertexAttrib4f, "glVertexAttrib4f");
    GLDEV_LOAD(ActiveTexture, "glActiveTexture");
    GLDEV_LOAD(BlendEquation, "glBlendEquation");
    GLDEV_LOAD(CompressedTexImage2D, "glCompressedTexImage2D");
#undef GLDEV_LOAD
    // The optional features do not fail the load; each flag picks another path later. Without
    // S3TC, UploadTexture decodes the DXT blocks itself, and without mirror clamp gldev_Address
    // falls back to a plain clamp.
    Api.bS3TC = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    Api.bAnisotropy = SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic") == SDL_TRUE ||
                      SDL_GL_ExtensionSupported("GL_ARB_texture_filter_anisotropic") == SDL_TRUE;
    Api.bMirrorClamp = SDL_GL_ExtensionSupported("GL_ARB_texture_mirror_clamp_to_edge") == SDL_TRUE ||
                       SDL_GL_ExtensionSupported("GL_EXT_texture_mirror_clamp") == SDL_TRUE ||
                       SDL_GL_ExtensionSupported("GL_ATI_texture_mirror_once") == SDL_TRUE;
    // The value 1 means plain filtering and stays when the extension is absent; ApplySampler then
    // leaves the anisotropy parameter untouched, since setting an unknown one would raise a GL
    // error.
    Api.MaxAnisotropy = 1.0f;
    if (Api.bAnisotropy)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &Api.MaxAnisotropy);
    // A failed query leaves the variable as it was, so 2048 is the limit in that case.
    // CreateTexture refuses sides above it.
    GLint MaxSize = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
    Api.MaxTextureSize = MaxSize;
    return true;
}

// ---- small matrix helpers (D3D row-vector convention) -------------------------------------

static D3DMATRIX gldev_Identity()
{
    D3DMATRIX m;
    q_memset(&m, 0, sizeof(m));
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

// With row vectors the left matrix acts first: Mul(World, View) takes a point through the world
// transform and then the view. The order of the arguments therefore matters.
static D3DMATRIX gldev_Mul(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r;
    for (s32 i = 0; i < 4; i++)
        for (s32 j = 0; j < 4; j++)
        {
            // The sums run in double precision and are rounded once when stored, which keeps
            // errors small where large translations cancel each other.
            f64 s = 0;
            for (s32 k = 0; k < 4; k++)
                s += (f64)a.m[i][k] * b.m[k][j];
            r.m[i][j] = (f32)s;
        }
    return r;
}

// p * M for a point (w = 1) and a direction (w = 0).
static void gldev_XformPoint(const D3DMATRIX& m, const D3DVECTOR& p, f32* pOut)
{
    // Row 3 holds the translation and is added whole because w is 1: with a move by (5, 0, 0), the
    // point (1, 2, 3) becomes (6, 2, 3). The fourth column is not read, so there is no divide by
    // w.
    for (s32 j = 0; j < 3; j++)
        pOut[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

// Leaves out row 3, so moving the camera does not change a direction. Scale in the matrix does
// change its length, and the caller must normalise the result where that matters.
static void gldev_XformDir(const D3DMATRIX& m, const D3DVECTOR& d, f32* pOut)
{
    for (s32 j = 0; j < 3; j++)
        pOut[j] = d.x * m.m[0][j] + d.y * m.m[1][j] + d.z * m.m[2][j];
}

// ---- the device ------------------------------------------------------------------------------

class gl_device : public IDirect3DDevice8, public d3d_device_ext
{
public:
    // pContext NULL: a device without GL that keeps states and resources and
    // validates draws (the recorder's default inner device).
    gl_device(HWND hWnd, void* pContext, const D3DPRESENT_PARAMETERS& Params, const gldev_api& Api);
    ~gl_device() override;

    u32 AddRef() override { return ++m_RefCount; }
    // The count starts at 1 in the constructor, so whoever created the device owns the first
    // reference. The new count is kept in a local because the object is gone after the delete.
    u32 Release() override
    {
        u32 n = --m_RefCount;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT TestCooperativeLevel() override;
    // A fixed answer of 256 MB (268435456 bytes); it does not shrink as textures are made.
    u32 GetAvailableTextureMem() override { return 256u * 1024u * 1024u; }
    HRESULT ResourceManagerDiscardBytes(u32) override { return D3D_OK; }
    HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    // Only records the flag and returns the former one as 0 or 1; the first call gets 1, the value
    // set by the constructor.
    s32 ShowCursor(s32 bShow) override
    {
        s32 Old = m_bCursorShown;
        m_bCursorShown = bShow ? 1 : 0;
        return Old;
    }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pParams) override;
    HRESULT Present(const RECT*, const RECT*, HWND hOverride, const void*) override;
    // Sends later frames to another window while the context and its objects stay the same. A null
    // device accepts any window without storing it; otherwise an invalid window changes nothing
    // and gives false.
    bool SetRenderWindow(HWND hWnd)
    {
        if (m_bNull)
            return true;
        if (!gldisplay_IsWindowValid(hWnd))
            return false;
        m_hTarget = hWnd;
        // The context itself stays the same, so MakeCurrent could not tell from SDL that it has
        // work to do; this flag forces the rebinding to the new window.
        m_bTargetChanged = true;
        MakeCurrent();
        m_GL.Forget();
        RefreshBackBufferSize();
        return true;
    }
    HRESULT GetBackBuffer(u32 Index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** ppSurface) override;
    void SetGammaRamp(u32 Flags, const D3DGAMMARAMP* pRamp) override;
    void GetGammaRamp(D3DGAMMARAMP* pRamp) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(u32 Count, const D3DRECT* pRects, u32 Flags, D3DCOLOR Color, f32 Z, u32 Stencil) override;

    HRESULT CreateTexture(u32 Width, u32 Height, u32 Levels, u32 Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture8** ppTexture) override;
    HRESULT CreateVertexBuffer(u32 Length, u32 Usage, u32 FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVB) override;
    HRESULT CreateIndexBuffer(u32 Length, u32 Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer8** ppIB) override;
    HRESULT CreateImageSurface(u32 Width, u32 Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
    HRESULT CopyRects(IDirect3DSurface8* pSrc, const RECT* pSrcRects, u32 Count, IDirect3DSurface8* pDst,
                      const POINT* pDstPoints) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** ppSurface) override { return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, ppSurface); }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
    HRESULT SetLight(u32 Index, const D3DLIGHT8* pLight) override;
    HRESULT GetLight(u32 Index, D3DLIGHT8* pLight) override;
    HRESULT LightEnable(u32 Index, s32 bEnable) override;
    HRESULT GetLightEnable(u32 Index, s32* pbEnable) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE State, u32 Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, u32* pValue) override;
    HRESULT SetTextureStageState(u32 Stage, D3DTEXTURESTAGESTATETYPE Type, u32 Value) override;
    HRESULT GetTextureStageState(u32 Stage, D3DTEXTURESTAGESTATETYPE Type, u32* pValue) override;
    HRESULT SetTexture(u32 Stage, IDirect3DTexture8* pTexture) override;
    HRESULT GetTexture(u32 Stage, IDirect3DTexture8** ppTexture) override;
    HRESULT ValidateDevice(u32* pNumPasses) override;

    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(u32* pToken) override;
    HRESULT ApplyStateBlock(u32 Token) override;
    HRESULT CaptureStateBlock(u32 Token) override;
    HRESULT DeleteStateBlock(u32 Token) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, u32* pToken) override;

    HRESULT SetVertexShader(u32 Handle) override;
    HRESULT GetVertexShader(u32* pHandle) override;
    HRESULT SetStreamSource(u32 Stream, IDirect3DVertexBuffer8* pVB, u32 Stride) override;
    HRESULT GetStreamSource(u32 Stream, IDirect3DVertexBuffer8** ppVB, u32* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* pIB, u32 BaseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** ppIB, u32* pBaseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE Type, u32 StartVertex, u32 PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, u32 MinIndex, u32 NumVertices, u32 StartIndex,
                                 u32 PrimitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE Type, u32 PrimitiveCount, const void* pVertexData,
                            u32 VertexStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE Type, u32 MinIndex, u32 NumVertices, u32 PrimitiveCount,
                                   const void* pIndexData, D3DFORMAT IndexFormat, const void* pVertexData,
                                   u32 VertexStride) override;

    // The set does not own the resources and holds no reference. It serves to count default-pool
    // resources before a Reset and to detach those that outlive the device.
    void OnResourceCreated(IDirect3DResource8* pResource) override { m_Resources.insert(pResource); }
    void OnResourceDestroyed(IDirect3DResource8* pResource) override;

    // d3d_device_ext
    bool ExtReadBackBuffer(u32* pPixels, s32 X, s32 Y, s32 Width, s32 Height) override;
    // Starts a simulated device loss. The state runs 0 to 1 here, 1 to 2 in ExtEndDeviceLoss and
    // back to 0 in Reset; while it is not 0, Draw and Clear quietly do nothing and Present reports
    // a lost device.
    void ExtBeginDeviceLoss() override { m_LossState = 1; }
    void ExtEndDeviceLoss() override
    {
        // Moves on only from the lost state, so ending a loss that never began does not ask the
        // engine for a needless Reset.
        if (m_LossState == 1)
            m_LossState = 2;
    }
    s32 ExtCountDefaultPool() override;
    s32 ExtTextureNameCount() override { return m_TextureNames; }
    // Counts the keys met, including those whose program failed to build, because their entries
    // stay in the map.
    s32 ExtProgramCount() override { return (s32)m_Programs.size(); }
    void ExtBackBufferSize(u32* pWidth, u32* pHeight) override
    {
        *pWidth = m_BackWidth;
        *pHeight = m_BackHeight;
    }
    void ExtSetDrawMode(gldev_draw_mode Mode) override { m_DrawMode = Mode; }
    u32 ExtGLStateCalls() override { return m_GL.Calls(); }
    u32 ExtDrawCalls() override { return m_DrawCalls; }
    std::vector<u8> ExtGetDrawStates() override;
    u32 ExtDrawStates(const gldev_draw_state* pRecords, u32 Count, f32 BudgetMs, q_time_source_fn pClock,
                      gldev_states_tally* pTally) override;

private:
    // Makes this device's context current (several devices or windows may exist).
    void MakeCurrent()
    {
        // Skips the switch when the right context and window are already bound, as this runs at
        // the start of each draw. With no context (the null device) it does nothing.
        if (m_pContext && (SDL_GL_GetCurrentContext() != (SDL_GLContext)m_pContext || m_bTargetChanged))
        {
            gldisplay_MakeCurrent(m_hTarget, m_pContext);
            m_bTargetChanged = false;
        }
    }
    void SetDefaultStates();
    void RefreshBackBufferSize();
    void ApplyViewport();
    glprog* GetProgram(const glprog_key& Key);
    void BuildKey(glprog_key& Key, glprog_modes& Modes, u32 FVF);
    void ApplyFixedStates(bool bRHW);
    void SetUniforms(glprog* pProg, const glprog_key& Key, const glprog_modes& Modes);
    void SetUniform(glprog* p, s32 Slot, const GLfloat* pValue);
    void BindTextures(const glprog_key& Key);
    void UploadTexture(IDirect3DTexture8* pTex);
    void ApplySampler(IDirect3DTexture8* pTex, u32 Stage);
    void SetupAttributes(u32 FVF, const u8* pBase, u32 Stride);
    HRESULT Draw(D3DPRIMITIVETYPE Type, u32 PrimitiveCount, const u8* pVertices, u32 Stride, u32 VertexCount,
                 const void* pIndices, bool b32, u32 MaxVertices);
    void LogDrawState(u64 Hash, const glprog_key& Key, u32 FVF, u32 Stride, D3DPRIMITIVETYPE Type, u32 Index);
    void KeepListedState(u64 Hash);
    bool DrawRecordedState(const gldev_draw_state& R);
    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE State, u32* pSlot);

    u32 m_RefCount;
    s32 m_TextureNames = 0; // GL texture names made and not yet deleted
    HWND m_hWnd;    // the device window
    HWND m_hTarget; // the window drawn into now (gldev_SetRenderWindow), the device window by default
    bool m_bTargetChanged;
    void* m_pContext;
    D3DPRESENT_PARAMETERS m_Params;
    gldev_api m_Api;
    u32 m_BackWidth, m_BackHeight;
    s32 m_bCursorShown;
    s32 m_LossState; // 0 fine, 1 lost, 2 waits for a reset
    bool m_bInScene;
    D3DGAMMARAMP m_Gamma;

    // Render states are kept as raw 32-bit values indexed by state; those that stand for floats,
    // such as the fog distances, hold the float's bits and go through d3d_F2DW and d3d_DW2F.
    u32 m_RS[D3DRS_MAX];
    u32 m_TSS[8][D3DTSS_MAX];
    // Indexed by the slots TransformSlot returns. View, projection and texture states are their
    // own index, the world state is mapped to 0, and the slots in between are not used.
    D3DMATRIX m_Xform[24]; // 0 world, 2 view, 3 projection, 16..23 texture
    D3DVIEWPORT8 m_Viewport;
    D3DMATERIAL8 m_Material;
    std::unordered_map<u32, D3DLIGHT8> m_Lights;
    std::unordered_map<u32, s32> m_LightEnabled;
    // The enabled lights in index order, at most 8 (pointers into m_Lights,
    // whose entries stay put until it is cleared); remade after a change of
    // which lights are enabled.
    std::vector<const D3DLIGHT8*> m_ActiveLights;
    bool m_bActiveLightsStale = true;
    const std::vector<const D3DLIGHT8*>& ActiveLights();
    // Counts changes of what the light uniforms are made from (a light, which
    // lights are enabled, the view); a program that got its light uniforms
    // at the current count holds them already.
    u32 m_LightGen = 1;
    // The view that the light uniforms were last made with. Lights are uploaded in camera space,
    // so SetUniforms compares this with the current view and raises m_LightGen when it moved.
    D3DMATRIX m_LightView;
    bool m_bLightViewKnown = false;
    // The normal matrix of the world and view transforms it was made from.
    D3DMATRIX m_NormalFrom[2];
    GLfloat m_Normal[9];
    bool m_bNormalKnown = false;
    IDirect3DTexture8* m_Textures[8];
    IDirect3DVertexBuffer8* m_pStream;
    u32 m_StreamStride;
    IDirect3DIndexBuffer8* m_pIndices;
    u32 m_BaseVertex;
    u32 m_FVF;

    // While this is set, the state setters write into the block and leave the device's own state
    // alone; the getters and draws go on using the device state.
    gldev_stateblock* m_pRecording;
    std::unordered_map<u32, gldev_stateblock*> m_Blocks;
    // Starts at 1 and only counts up, so a deleted block's token is not handed out again at once
    // and 0 is not given as a first token.
    u32 m_NextBlock;

    // Programs by state key; the key's bytes are hashed and compared (BuildKey
    // clears every byte first), so a look-up allocates nothing.
    static_assert(std::has_unique_object_representations_v<glprog_key>, "a key has no padding bytes");
    struct glprog_key_hash
    {
        size_t operator()(const glprog_key& Key) const noexcept
        {
            // Hashing raw bytes works only because the key has no padding, which the assertion
            // above checks; stray padding would make equal keys hash apart.
            return size_t(q_Fnv1a64(&Key, sizeof(Key)));
        }
    };
    struct glprog_key_equal
    {
        bool operator()(const glprog_key& a, const glprog_key& b) const noexcept
        {
            return std::memcmp(&a, &b, sizeof(a)) == 0;
        }
    };
    std::unordered_map<glprog_key, glprog*, glprog_key_hash, glprog_key_equal> m_Programs;
    glprog_key m_LastProgramKey = {};
    // May be kept as a bare pointer because programs are deleted in the device's destructor and
    // nowhere else.
    glprog* m_pLastProgram = nullptr; // the program of m_LastProgramKey (owned by m_Programs)
    std::unordered_set<IDirect3DResource8*> m_Resources;
    // True when the device was made without a context. The function table may then be empty, so
    // each path that reaches GL must test this first.
    bool m_bNull;     // no GL behind it
    gldev_glstate m_GL; // what the context holds
    gldev_draw_mode m_DrawMode = GLDEV_DRAW_FULL; // gldev_SetDrawMode
    // The draw states (gldev_glstate::DrawStateHash with the draw's own) a
    // draw in GLDEV_DRAW_PROBE gave GL: each is drawn there once.
    std::unordered_set<u64> m_Probed;
    // The list to keep (gldev_GetDrawStates): the combinations the probe
    // draws used, in the order first used, those a list drew among them.
    std::vector<gldev_draw_state> m_DrawStates;
    // What a list drew (ExtDrawStates) and no probe draw has used yet, by
    // hash: an index into m_ListStates.
    std::vector<gldev_draw_state> m_ListStates;
    // An entry goes away as soon as a probe draw uses its combination (KeepListedState), so the
    // map holds just the listed combinations that have not been needed yet.
    std::unordered_map<u64, u32> m_ListIndex;
    bool m_bDrawingList = false;
    // While this is 0, ExtGetDrawStates returns nothing, which tells the caller that the list it
    // already has still covers the draws.
    u32 m_NewStates = 0; // combinations the probe draws gave the driver that no list had drawn
    u32 m_DrawCalls = 0; // draws given GL, or prepared for it without raster (ExtDrawCalls)
};

// Takes over pContext and destroys it in the destructor. Without a context the device is a null
// device, which the rest of the class reads from m_bNull.
gl_device::gl_device(HWND hWnd, void* pContext, const D3DPRESENT_PARAMETERS& Params, const gldev_api& Api)
    : m_RefCount(1), m_hWnd(hWnd), m_hTarget(hWnd), m_bTargetChanged(false), m_pContext(pContext), m_Params(Params), m_Api(Api), m_BackWidth(0),
      m_BackHeight(0), m_bCursorShown(1), m_LossState(0), m_bInScene(false), m_pStream(NULL), m_StreamStride(0),
      m_pIndices(NULL), m_BaseVertex(0), m_FVF(0), m_pRecording(NULL), m_NextBlock(1), m_bNull(pContext == NULL)
{
    // Comes before the defaults are set, because SetDefaultStates ends in ApplyViewport, which
    // already goes through m_GL.
    m_GL.Init(&m_Api);
    // The factor 257 spreads 8 bits evenly over 16: 0 stays 0, 128 becomes 32896 and 255 becomes
    // 65535. The starting ramp is thus a straight line.
    for (u32 i = 0; i < 256; i++)
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = (u16)(i * 257);
    for (IDirect3DTexture8*& t : m_Textures)
        t = NULL;
    // Must come before the defaults, since the default viewport takes its size from the back
    // buffer.
    RefreshBackBufferSize();
    SetDefaultStates();
    if (!m_bNull)
    {
        // GL pads rows to 4 bytes by default. With alignment 1 a row of three 3-byte pixels is
        // read as 9 bytes rather than 12, as the uploads of narrow formats expect.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
    }
}

// Tears down from the outside in: first the references the device holds, then blocks and programs,
// then what GL keeps for surviving resources, and the context last, because the GL deletes before
// it need a current context.
gl_device::~gl_device()
{
    MakeCurrent();
    // Releasing here may destroy a texture, which takes itself out of m_Resources through
    // OnResourceDestroyed; the loop over that set further down then meets only resources that
    // others still hold.
    for (IDirect3DTexture8*& t : m_Textures)
        if (t)
        {
            t->Release();
            t = NULL;
        }
    if (m_pStream)
        m_pStream->Release();
    if (m_pIndices)
        m_pIndices->Release();
    for (auto& b : m_Blocks)
    {
        for (IDirect3DTexture8* t : b.second->Tex)
            if (t)
                t->Release();
        delete b.second;
    }
    if (m_pRecording)
        delete m_pRecording;
    for (auto& p : m_Programs)
    {
        if (p.second->Program && !m_bNull)
            m_Api.DeleteProgram(p.second->Program);
        delete p.second;
    }
    // Resources that outlive the device keep their memory but forget it.
    for (IDirect3DResource8* r : m_Resources)
    {
        // A surviving texture loses its GL name now, since the name belongs to the context about
        // to go. Setting m_DeviceName to 0 marks it as having no GL object, and DetachOwner cuts
        // its link to the device.
        IDirect3DTexture8* pTex = dynamic_cast<IDirect3DTexture8*>(r);
        if (pTex && pTex->m_DeviceName)
        {
            GLuint Name = pTex->m_DeviceName;
            glDeleteTextures(1, &Name);
            m_TextureNames--;
            pTex->m_DeviceName = 0;
        }
        r->DetachOwner();
    }
    if (m_pContext)
        gldisplay_DestroyContext(m_pContext);
}

// Called as a resource goes away. The right context has to be current first, because texture names
// belong to a context and deleting under another one would hit a foreign texture or none.
void gl_device::OnResourceDestroyed(IDirect3DResource8* pResource)
{
    MakeCurrent();
    m_Resources.erase(pResource);
    IDirect3DTexture8* pTex = dynamic_cast<IDirect3DTexture8*>(pResource);
    if (pTex && pTex->m_DeviceName)
    {
        GLuint Name = pTex->m_DeviceName;
        // GL may give the same name to the next texture. If m_GL still took it for bound,
        // BindTextures could skip the bind and the upload for that new texture.
        m_GL.ForgetTexture(Name);
        glDeleteTextures(1, &Name);
        m_TextureNames--;
        pTex->m_DeviceName = 0;
    }
}

// Counts vertex buffers, index buffers and textures in the default pool. Surfaces are left out, so
// a back-buffer surface still held does not block a Reset.
s32 gl_device::ExtCountDefaultPool()
{
    s32 n = 0;
    for (IDirect3DResource8* r : m_Resources)
        if (r->GetPool() == D3DPOOL_DEFAULT && (dynamic_cast<IDirect3DVertexBuffer8*>(r) ||
                                                 dynamic_cast<IDirect3DIndexBuffer8*>(r) ||
                                                 dynamic_cast<IDirect3DTexture8*>(r)))
            n++;
    return n;
}

// Settles the size draws may cover: the requested size, or the window's where the request is 0,
// and never more than the window. A request of 1024 in an 800 wide window gives 800; a window size
// of 0 leaves the request as it is.
void gl_device::RefreshBackBufferSize()
{
    s32 w = 0, h = 0;
    gldisplay_GetClientSize(m_hTarget, &w, &h);
    m_BackWidth = m_Params.BackBufferWidth ? m_Params.BackBufferWidth : (u32)w;
    m_BackHeight = m_Params.BackBufferHeight ? m_Params.BackBufferHeight : (u32)h;
    // The GL frame buffer is the window's: draw into its top-left part.
    if (w > 0 && (u32)w < m_BackWidth)
        m_BackWidth = (u32)w;
    if (h > 0 && (u32)h < m_BackHeight)
        m_BackHeight = (u32)h;
}

// Brings the state model to the defaults, both for a new device and after a Reset. It also drops
// bound textures, stream and indices, so the caller has to bind them again, and ends by giving the
// viewport to GL. The back buffer size must be known beforehand.
void gl_device::SetDefaultStates()
{
    q_memset(m_RS, 0, sizeof(m_RS));
    // Depth testing starts on only if the device was asked to make its own depth buffer.
    m_RS[D3DRS_ZENABLE] = m_Params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    m_RS[D3DRS_FILLMODE] = D3DFILL_SOLID;
    m_RS[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    m_RS[D3DRS_ZWRITEENABLE] = TRUE;
    m_RS[D3DRS_LASTPIXEL] = TRUE;
    m_RS[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    m_RS[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    m_RS[D3DRS_CULLMODE] = D3DCULL_CCW;
    m_RS[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    m_RS[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    m_RS[D3DRS_FOGSTART] = d3d_F2DW(0.0f);
    m_RS[D3DRS_FOGEND] = d3d_F2DW(1.0f);
    m_RS[D3DRS_FOGDENSITY] = d3d_F2DW(1.0f);
    m_RS[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    m_RS[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    m_RS[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    m_RS[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    m_RS[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    m_RS[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    m_RS[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    m_RS[D3DRS_CLIPPING] = TRUE;
    m_RS[D3DRS_LIGHTING] = TRUE;
    m_RS[D3DRS_COLORVERTEX] = TRUE;
    m_RS[D3DRS_LOCALVIEWER] = TRUE;
    m_RS[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    m_RS[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    m_RS[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_RS[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_RS[D3DRS_POINTSIZE] = d3d_F2DW(1.0f);
    m_RS[D3DRS_POINTSIZE_MIN] = d3d_F2DW(1.0f);
    m_RS[D3DRS_POINTSIZE_MAX] = d3d_F2DW(64.0f);
    m_RS[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    m_RS[D3DRS_COLORWRITEENABLE] = 0xFu;
    m_RS[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (u32 s = 0; s < 8; s++)
    {
        u32* t = m_TSS[s];
        q_memset(t, 0, sizeof(m_TSS[s]));
        // Stage 0 alone is active by default. BuildKey stops at the first stage whose colour
        // operation is disabled, so the later stages take no part until the engine sets them.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number by default: stage 2 reads set 2.
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    }
    for (D3DMATRIX& m : m_Xform)
        m = gldev_Identity();
    m_Viewport.X = m_Viewport.Y = 0;
    m_Viewport.Width = m_BackWidth;
    m_Viewport.Height = m_BackHeight;
    m_Viewport.MinZ = 0.0f;
    m_Viewport.MaxZ = 1.0f;
    q_memset(&m_Material, 0, sizeof(m_Material));
    m_Lights.clear();
    m_LightEnabled.clear();
    // The pointers in m_ActiveLights led into the map just cleared; the flag makes ActiveLights
    // rebuild the list before anyone follows them.
    m_bActiveLightsStale = true;
    m_LightGen++;
    for (IDirect3DTexture8*& t : m_Textures)
        if (t)
        {
            t->Release();
            t = NULL;
        }
    if (m_pStream)
        m_pStream->Release();
    m_pStream = NULL;
    if (m_pIndices)
        m_pIndices->Release();
    m_pIndices = NULL;
    m_FVF = 0;
    // Needed because m_Viewport was written directly above, past SetViewport, and GL does not have
    // it yet.
    ApplyViewport();
}

HRESULT gl_device::TestCooperativeLevel()
{
    if (m_LossState == 1)
        return D3DERR_DEVICELOST;
    if (m_LossState == 2)
        return D3DERR_DEVICENOTRESET;
    return D3D_OK;
}

// Reports what this file can do. Zeroing the structure first means that a capability not named
// here reads as absent.
HRESULT gl_device::GetDeviceCaps(D3DCAPS8* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    q_memset(pCaps, 0, sizeof(*pCaps));
    pCaps->DeviceType = D3DDEVTYPE_HAL;
    pCaps->Caps2 = D3DCAPS2_FULLSCREENGAMMA;
    pCaps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    pCaps->PrimitiveMiscCaps = D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP;
    pCaps->RasterCaps = D3DRASTERCAPS_ZBIAS | D3DRASTERCAPS_FOGTABLE | D3DRASTERCAPS_FOGVERTEX | D3DRASTERCAPS_WFOG |
                        (m_Api.bAnisotropy ? D3DRASTERCAPS_ANISOTROPY : 0);
    pCaps->ZCmpCaps = pCaps->AlphaCmpCaps = 0xFF;
    pCaps->SrcBlendCaps = pCaps->DestBlendCaps = 0x1FFF;
    pCaps->TextureCaps = D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_ALPHA;
    pCaps->TextureFilterCaps = 0x03030300u |
                               (m_Api.bAnisotropy ? (D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC) : 0);
    pCaps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                                D3DPTADDRESSCAPS_BORDER | (m_Api.bMirrorClamp ? D3DPTADDRESSCAPS_MIRRORONCE : 0);
    pCaps->MaxTextureWidth = pCaps->MaxTextureHeight = (u32)m_Api.MaxTextureSize;
    pCaps->MaxTextureRepeat = 8192;
    pCaps->MaxTextureAspectRatio = (u32)m_Api.MaxTextureSize;
    pCaps->MaxAnisotropy = (u32)m_Api.MaxAnisotropy;
    pCaps->MaxVertexW = 1e10f;
    pCaps->StencilCaps = 0xFF;
    pCaps->FVFCaps = 8; // texture coordinate sets
    pCaps->TextureOpCaps = 0x03FFFFFFu;
    pCaps->MaxTextureBlendStages = 8;
    pCaps->MaxSimultaneousTextures = 8;
    pCaps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                  D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    // The limits here mirror the code: ActiveLights stops at 8 lights, the stage arrays have 8
    // entries, ApplyFixedStates takes point sizes up to 64 and SetStreamSource accepts stream 0
    // alone. Raising one needs the other changed too.
    pCaps->MaxActiveLights = 8;
    pCaps->MaxPointSize = 64.0f;
    pCaps->MaxPrimitiveCount = 0xFFFFF;
    pCaps->MaxVertexIndex = 0xFFFFFF;
    pCaps->MaxStreams = 1;
    pCaps->MaxStreamStride = 255;
    return D3D_OK;
}

HRESULT gl_device::GetDisplayMode(D3DDISPLAYMODE* pMode)
{
    if (!pMode)
        return D3DERR_INVALIDCALL;
    // When the desktop mode cannot be read, the answer is made up from the back buffer's size at
    // 60 Hz, so the call still succeeds.
    if (!gldisplay_GetDesktopMode(0, pMode))
    {
        pMode->Width = m_BackWidth;
        pMode->Height = m_BackHeight;
        pMode->RefreshRate = 60;
        pMode->Format = D3DFMT_X8R8G8B8;
    }
    return D3D_OK;
}

// Succeeds only with no default-pool resource left and the loss ended. It fits the window to the
// requested size, then brings all state back to the defaults, so the engine has to set its states
// and bindings again.
HRESULT gl_device::Reset(D3DPRESENT_PARAMETERS* pParams)
{
    if (!pParams)
        return D3DERR_INVALIDCALL;
    // As on the original platform, every default-pool resource must be gone.
    s32 Left = ExtCountDefaultPool();
    if (Left > 0)
    {
        q_DebugMsg("gl_device::Reset: %d default-pool resources still exist\n", Left);
        return D3DERR_INVALIDCALL;
    }
    // State 1 means the loss is still going on; only state 2, or a device that was not lost, can
    // be reset.
    if (m_LossState == 1)
        return D3DERR_DEVICELOST;
    m_Params = *pParams;
    // The device keeps the window it was made for, whatever window the new parameters name.
    m_Params.hDeviceWindow = m_hWnd;
    if (m_Params.BackBufferWidth && m_Params.BackBufferHeight)
    {
        s32 w, h;
        gldisplay_GetClientSize(m_hWnd, &w, &h);
        // The window is touched only if its client area differs from the request. A windowed
        // request first leaves fullscreen, then sizes the window while keeping its top-left
        // corner.
        if ((u32)w != m_Params.BackBufferWidth || (u32)h != m_Params.BackBufferHeight)
        {
            if (!m_Params.Windowed)
                gldisplay_SetFullscreen(m_hWnd, true, m_Params.BackBufferWidth, m_Params.BackBufferHeight);
            else
            {
                if (gldisplay_IsFullscreen(m_hWnd))
                    gldisplay_SetFullscreen(m_hWnd, false, m_Params.BackBufferWidth, m_Params.BackBufferHeight);
                RECT r;
                gldisplay_GetWindowRect(m_hWnd, &r);
                gldisplay_SetWindowRect(m_hWnd, r.left, r.top, (s32)m_Params.BackBufferWidth,
                                        (s32)m_Params.BackBufferHeight);
            }
        }
    }
    // Has to follow the window change, as the size is cut to the window's client area, and come
    // before SetDefaultStates, which makes the default viewport from it.
    RefreshBackBufferSize();
    m_LossState = 0;
    m_bInScene = false;
    // The window may have changed mode or size: the context's state is set afresh.
    m_GL.Forget();
    SetDefaultStates();
    return D3D_OK;
}

HRESULT gl_device::Present(const RECT*, const RECT*, HWND hOverride, const void*)
{
    MakeCurrent();
    // Both loss states give the same answer here; the caller learns from TestCooperativeLevel
    // whether a Reset would already work.
    if (m_LossState)
        return D3DERR_DEVICELOST;
    // The frame was drawn into the render window's own buffers; an override
    // names the window to show, which is that window when the engine selected it.
    if (!m_bNull)
        gldisplay_Swap(hOverride && gldisplay_IsWindowValid(hOverride) ? hOverride : m_hTarget);
    return D3D_OK;
}

HRESULT gl_device::GetBackBuffer(u32 Index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** ppSurface)
{
    if (!ppSurface || Index != 0)
        return D3DERR_INVALIDCALL;
    // Any back buffer format other than X8R8G8B8 is reported as A8R8G8B8. Each call makes a new
    // surface object with the size of this moment, so one kept across a resize no longer matches
    // the frame.
    D3DFORMAT Format = m_Params.BackBufferFormat == D3DFMT_X8R8G8B8 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
    *ppSurface = new IDirect3DSurface8(this, m_BackWidth, m_BackHeight, Format, true);
    return D3D_OK;
}

void gl_device::SetGammaRamp(u32, const D3DGAMMARAMP* pRamp)
{
    if (!pRamp)
        return;
    m_Gamma = *pRamp;
    // The ramp goes to the device window even if another window is being drawn into; the copy
    // above is what GetGammaRamp returns.
    gldisplay_SetGammaRamp(m_hWnd, pRamp);
}

void gl_device::GetGammaRamp(D3DGAMMARAMP* pRamp)
{
    if (pRamp)
        *pRamp = m_Gamma;
}

HRESULT gl_device::BeginScene()
{
    // Scenes do not nest: a second BeginScene fails until EndScene clears the flag. Draw itself
    // does not check the flag.
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT gl_device::EndScene()
{
    MakeCurrent();
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    if (!m_bNull)
        glFlush();
    return D3D_OK;
}

void gl_device::ApplyViewport()
{
    MakeCurrent();
    if (m_bNull)
        return;
    // Viewports are measured from the top; GL's from the bottom of the frame.
    s32 Fbh = 0;
    // The height is that of the window's client area and not m_BackHeight, since GL measures from
    // the bottom of the real frame buffer. In a 600 high window, a viewport at Y 100 with height
    // 200 starts at 600 - 300 = 300 in GL.
    gldisplay_GetClientSize(m_hTarget, NULL, &Fbh);
    s32 Ygl = Fbh - (s32)(m_Viewport.Y + m_Viewport.Height);
    m_GL.Viewport((GLint)m_Viewport.X, Ygl, (GLsizei)m_Viewport.Width, (GLsizei)m_Viewport.Height);
    m_GL.DepthRange(m_Viewport.MinZ, m_Viewport.MaxZ);
}

HRESULT gl_device::Clear(u32 Count, const D3DRECT* pRects, u32 Flags, D3DCOLOR Color, f32 Z, u32 Stencil)
{
    MakeCurrent();
    // A lost device accepts the clear and does nothing. A null device goes on only when Flags is
    // 0, and then fails on the empty mask below before it reaches any GL call.
    if (m_LossState || (m_bNull && Flags))
        return D3D_OK;
    GLbitfield Bits = 0;
    if (Flags & D3DCLEAR_TARGET)
        Bits |= GL_COLOR_BUFFER_BIT;
    if (Flags & D3DCLEAR_ZBUFFER)
        Bits |= GL_DEPTH_BUFFER_BIT;
    if (Flags & D3DCLEAR_STENCIL)
        Bits |= GL_STENCIL_BUFFER_BIT;
    if (!Bits)
        return D3DERR_INVALIDCALL;
    s32 Fbh = 0;
    gldisplay_GetClientSize(m_hTarget, NULL, &Fbh);
    glClearColor(((Color >> 16) & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f, (Color & 0xFF) / 255.0f,
                 (Color >> 24) / 255.0f);
    // The depth is held to 0..1, the range of the depth buffer.
    glClearDepth(Z < 0.0f ? 0.0 : Z > 1.0f ? 1.0 : (f64)Z);
    glClearStencil((GLint)Stencil);
    // A GL clear obeys the write masks left by the last draw: with the depth mask off, for
    // example, depth would not be cleared. ApplyFixedStates gives the masks their draw values
    // again.
    m_GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_GL.DepthMask(GL_TRUE);
    m_GL.StencilMask(0xFFFFFFFFu);
    // GL clears ignore the viewport, so the scissor rectangle does the cutting.
    m_GL.Enable(gldev_glstate::CAP_SCISSOR_TEST, true);
    // The clear covers the viewport, or the given rectangles inside it.
    s32 vx0 = (s32)m_Viewport.X, vy0 = (s32)m_Viewport.Y;
    s32 vx1 = vx0 + (s32)m_Viewport.Width, vy1 = vy0 + (s32)m_Viewport.Height;
    u32 n = (pRects && Count) ? Count : 1;
    for (u32 i = 0; i < n; i++)
    {
        s32 x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (pRects && Count)
        {
            // The rectangle is cut to the viewport. With a viewport from 100 to 300, one from 50
            // to 200 clears 100 to 200, and one from 0 to 80 comes out empty and is skipped.
            x0 = pRects[i].x1 > vx0 ? pRects[i].x1 : vx0;
            y0 = pRects[i].y1 > vy0 ? pRects[i].y1 : vy0;
            x1 = pRects[i].x2 < vx1 ? pRects[i].x2 : vx1;
            y1 = pRects[i].y2 < vy1 ? pRects[i].y2 : vy1;
        }
        if (x1 <= x0 || y1 <= y0)
            continue;
        // A probe frame clears the one pixel its draws reach.
        if (m_DrawMode == GLDEV_DRAW_PROBE)
        {
            x1 = x0 + 1;
            y1 = y0 + 1;
        }
        // The rows are turned over as in ApplyViewport: the lower edge y1, measured from the top,
        // becomes the origin measured from the bottom.
        glScissor(x0, Fbh - y1, x1 - x0, y1 - y0);
        glClear(Bits);
    }
    // Draws expect no scissor; one left on would cut later draws to the last rectangle cleared.
    m_GL.Enable(gldev_glstate::CAP_SCISSOR_TEST, false);
    return D3D_OK;
}

// ---- resources ------------------------------------------------------------------------------------

HRESULT gl_device::CreateTexture(u32 Width, u32 Height, u32 Levels, u32 Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DTexture8** ppTexture)
{
    if (!ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = NULL;
    // A one-pixel pitch of 0 stands for a format without a pixel size here. The index formats do
    // have a size, so they have to be refused by name.
    if (Width == 0 || Height == 0 || Width > (u32)m_Api.MaxTextureSize || Height > (u32)m_Api.MaxTextureSize ||
        d3d_GetFormatPitch(Format, 1) == 0 || Format == D3DFMT_INDEX16 || Format == D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    IDirect3DTexture8* pTex = new IDirect3DTexture8(this, Width, Height, Levels, Usage, Format, Pool);
    // The object exists even if its memory could not be had; Release frees it, and the caller
    // keeps the NULL written above.
    if (!pTex->IsValid())
    {
        pTex->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *ppTexture = pTex;
    return D3D_OK;
}

HRESULT gl_device::CreateVertexBuffer(u32 Length, u32 Usage, u32 FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVB)
{
    if (!ppVB)
        return D3DERR_INVALIDCALL;
    *ppVB = NULL;
    if (Length == 0)
        return D3DERR_INVALIDCALL;
    IDirect3DVertexBuffer8* pVB = new IDirect3DVertexBuffer8(this, Length, Usage, FVF, Pool);
    // The constructor cannot return a failure, so a missing data pointer is taken as out of
    // memory.
    if (!pVB->GetData())
    {
        pVB->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *ppVB = pVB;
    return D3D_OK;
}

HRESULT gl_device::CreateIndexBuffer(u32 Length, u32 Usage, D3DFORMAT Format, D3DPOOL Pool,
                                     IDirect3DIndexBuffer8** ppIB)
{
    if (!ppIB)
        return D3DERR_INVALIDCALL;
    *ppIB = NULL;
    if (Length == 0 || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    IDirect3DIndexBuffer8* pIB = new IDirect3DIndexBuffer8(this, Length, Usage, Format, Pool);
    if (!pIB->GetData())
    {
        pIB->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *ppIB = pIB;
    return D3D_OK;
}

HRESULT gl_device::CreateImageSurface(u32 Width, u32 Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface)
{
    if (!ppSurface || Width == 0 || Height == 0 || d3d_GetFormatPitch(Format, 1) == 0)
        return D3DERR_INVALIDCALL;
    *ppSurface = new IDirect3DSurface8(this, Width, Height, Format, false);
    return D3D_OK;
}

// Copies between CPU copies of surfaces without scaling or conversion. Both surfaces stay locked
// for the whole run, and each rectangle is handled alone, so one that falls outside is skipped
// while the others still go through.
HRESULT gl_device::CopyRects(IDirect3DSurface8* pSrc, const RECT* pSrcRects, u32 Count, IDirect3DSurface8* pDst,
                             const POINT* pDstPoints)
{
    if (!pSrc || !pDst)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC sd, dd;
    pSrc->GetDesc(&sd);
    pDst->GetDesc(&dd);
    // Same formats only; A8R8G8B8 and X8R8G8B8 share a layout, so a capture of
    // the back buffer can land in an opaque texture.
    auto Is32 = [](D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; };
    if ((sd.Format != dd.Format && !(Is32(sd.Format) && Is32(dd.Format))) || d3d_IsDXTFormat(sd.Format))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT sl, dl;
    // A failed second lock must undo the first, or the source would stay locked after the error.
    if (FAILED(pSrc->LockRect(&sl, NULL, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    if (FAILED(pDst->LockRect(&dl, NULL, 0)))
    {
        pSrc->UnlockRect();
        return D3DERR_INVALIDCALL;
    }
    u32 Bpp = d3d_GetFormatBytes(sd.Format);
    // Without rectangles the loop runs once over the whole source.
    u32 n = (pSrcRects && Count) ? Count : 1;
    for (u32 i = 0; i < n; i++)
    {
        RECT r = {0, 0, (s32)sd.Width, (s32)sd.Height};
        if (pSrcRects && Count)
            r = pSrcRects[i];
        // Without destination points a rectangle lands at the same place it came from.
        POINT p = {r.left, r.top};
        if (pDstPoints)
            p = pDstPoints[i];
        // Cut the rectangle to both surfaces.
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
        if (r.right > (s32)sd.Width) r.right = (s32)sd.Width;
        if (r.bottom > (s32)sd.Height) r.bottom = (s32)sd.Height;
        s32 w = r.right - r.left, h = r.bottom - r.top;
        if (p.x < 0 || p.y < 0)
            continue;
        // Cuts the copy to the space left in the destination: 64 columns placed at 200 in a 256
        // wide surface become 56. What is left at zero or below is skipped.
        if (p.x + w > (s32)dd.Width) w = (s32)dd.Width - p.x;
        if (p.y + h > (s32)dd.Height) h = (s32)dd.Height - p.y;
        if (w <= 0 || h <= 0)
            continue;
        // Goes row by row because the two pitches may differ and may be larger than the pixels of
        // a row.
        for (s32 y = 0; y < h; y++)
            q_memcpy((u8*)dl.pBits + (u32)(p.y + y) * (u32)dl.Pitch + (u32)p.x * Bpp,
                     (const u8*)sl.pBits + (u32)(r.top + y) * (u32)sl.Pitch + (u32)r.left * Bpp, (s32)(w * (s32)Bpp));
    }
    pDst->UnlockRect();
    pSrc->UnlockRect();
    return D3D_OK;
}

// Reads part of the frame as 0xAARRGGBB pixels with the top row first. It returns false on a null
// device or an empty rectangle, and also if GL has an error pending at the end, even one raised by
// an earlier call.
bool gl_device::ExtReadBackBuffer(u32* pPixels, s32 X, s32 Y, s32 Width, s32 Height)
{
    MakeCurrent();
    if (!pPixels || Width <= 0 || Height <= 0 || m_bNull)
        return false;
    s32 Fbh = 0;
    gldisplay_GetClientSize(m_hTarget, NULL, &Fbh);
    // Waits until the draws given so far are done before the back buffer is read.
    glFinish();
    glReadBuffer(GL_BACK);
    std::vector<u32> Rows((size_t)Width * (size_t)Height);
    // The lower edge of the area, turned over, is where GL starts: in a 600 high frame, 10 rows
    // from Y 0 begin at 590. BGRA bytes read as a little-endian u32 give 0xAARRGGBB.
    glReadPixels(X, Fbh - (Y + Height), Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, Rows.data());
    // GL's rows run bottom up.
    for (s32 y = 0; y < Height; y++)
        q_memcpy(pPixels + (size_t)y * (size_t)Width, Rows.data() + (size_t)(Height - 1 - y) * (size_t)Width,
                 Width * 4);
    return glGetError() == GL_NO_ERROR;
}

// ---- states --------------------------------------------------------------------------------------

D3DMATRIX* gl_device::TransformSlot(D3DTRANSFORMSTATETYPE State, u32* pSlot)
{
    // Checks a transform state and finds its place in m_Xform; NULL means a state this device does
    // not keep. The slot number is wanted apart because state blocks use the same numbering for
    // their own arrays.
    u32 Slot;
    if (State == D3DTS_WORLD)
        Slot = 0;
    else if (State == D3DTS_VIEW || State == D3DTS_PROJECTION)
        Slot = (u32)State;
    else if (State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7)
        Slot = (u32)State;
    else
        return NULL;
    if (pSlot)
        *pSlot = Slot;
    return &m_Xform[Slot];
}

HRESULT gl_device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    u32 Slot;
    D3DMATRIX* p = TransformSlot(State, &Slot);
    if (!p || !pMatrix)
        return D3DERR_INVALIDCALL;
    // The recorded matrix goes into the block and the device keeps its own. The slot was checked
    // above, so a bad state fails while recording as well.
    if (m_pRecording)
    {
        m_pRecording->XformSet[Slot] = 1;
        m_pRecording->Xform[Slot] = *pMatrix;
        return D3D_OK;
    }
    *p = *pMatrix;
    // No light generation is raised here although lights depend on the view; SetUniforms notices a
    // new view by comparing matrices, which also covers the direct writes in ApplyStateBlock.
    return D3D_OK;
}

HRESULT gl_device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    // Reads the device's own transform, also while a block is being recorded; what was recorded
    // meanwhile is not seen.
    D3DMATRIX* p = TransformSlot(State, NULL);
    if (!p || !pMatrix)
        return D3DERR_INVALIDCALL;
    *pMatrix = *p;
    return D3D_OK;
}

HRESULT gl_device::SetViewport(const D3DVIEWPORT8* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    // The viewport must lie inside the back buffer.
    if (pViewport->Width == 0 || pViewport->Height == 0 || (u64)pViewport->X + pViewport->Width > m_BackWidth ||
        (u64)pViewport->Y + pViewport->Height > m_BackHeight)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->bViewportSet = true;
        m_pRecording->Viewport = *pViewport;
        return D3D_OK;
    }
    m_Viewport = *pViewport;
    // The viewport is given to GL at once, unlike most other states, which wait for the next draw.
    ApplyViewport();
    return D3D_OK;
}

HRESULT gl_device::GetViewport(D3DVIEWPORT8* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    *pViewport = m_Viewport;
    return D3D_OK;
}

HRESULT gl_device::SetMaterial(const D3DMATERIAL8* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->bMaterialSet = true;
        m_pRecording->Material = *pMaterial;
        return D3D_OK;
    }
    m_Material = *pMaterial;
    return D3D_OK;
}

HRESULT gl_device::GetMaterial(D3DMATERIAL8* pMaterial)
{
    if (!pMaterial)
        return D3DERR_INVALIDCALL;
    *pMaterial = m_Material;
    return D3D_OK;
}

HRESULT gl_device::SetLight(u32 Index, const D3DLIGHT8* pLight)
{
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // Point and spot lights need a range that is not negative and at least one attenuation factor
    // that is not zero; with all three zero, the usual division by the attenuation would be by 0.
    // Directional lights are not attenuated and skip this.
    if (pLight->Type != D3DLIGHT_DIRECTIONAL && (pLight->Range < 0.0f ||
        (pLight->Attenuation0 == 0.0f && pLight->Attenuation1 == 0.0f && pLight->Attenuation2 == 0.0f)))
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->Lights[Index] = *pLight;
        return D3D_OK;
    }
    m_Lights[Index] = *pLight;
    // The active list points at the map's entry, so the new values are seen without remaking it.
    // Only the uniforms built from them are out of date.
    m_LightGen++;
    return D3D_OK;
}

// A white directional light shining along +z, with no specular or ambient part.
static D3DLIGHT8 gldev_DefaultLight()
{
    D3DLIGHT8 l;
    q_memset(&l, 0, sizeof(l));
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse.r = l.Diffuse.g = l.Diffuse.b = 1.0f;
    l.Direction.z = 1.0f;
    return l;
}

HRESULT gl_device::GetLight(u32 Index, D3DLIGHT8* pLight)
{
    auto It = m_Lights.find(Index);
    if (!pLight || It == m_Lights.end())
        return D3DERR_INVALIDCALL;
    *pLight = It->second;
    return D3D_OK;
}

// Switches a light and notes whether anything really changed. Only then are the active list marked
// stale and the light uniforms of the programs outdated.
HRESULT gl_device::LightEnable(u32 Index, s32 bEnable)
{
    if (m_pRecording)
    {
        m_pRecording->LightEnables[Index] = bEnable ? 1 : 0;
        return D3D_OK;
    }
    // Enabling a light never set gives it the default light.
    bool bChanged = false;
    if (m_Lights.find(Index) == m_Lights.end())
    {
        m_Lights[Index] = gldev_DefaultLight();
        bChanged = true;
    }
    // Lights are switched per object and per pass, mostly to what they were:
    // the enabled list is remade only when a switch really changed.
    const s32 Enabled = bEnable ? 1 : 0;
    // One look-up both finds and inserts. The first mention of a light counts as a change even if
    // it is being switched off, which costs one rebuild at most.
    auto [It, bNew] = m_LightEnabled.try_emplace(Index, Enabled);
    if (bNew || It->second != Enabled)
    {
        It->second = Enabled;
        bChanged = true;
    }
    if (bChanged)
    {
        m_bActiveLightsStale = true;
        m_LightGen++;
    }
    return D3D_OK;
}

// Rebuilds the list only when it is marked stale. The reference stays good, but its contents
// change with the next rebuild, so it should be used at once and not kept over a change of lights.
const std::vector<const D3DLIGHT8*>& gl_device::ActiveLights()
{
    if (m_bActiveLightsStale)
    {
        std::vector<u32> Enabled;
        for (auto& e : m_LightEnabled)
            if (e.second)
                Enabled.push_back(e.first);
        // The hash map has no order; sorting makes the lowest indices win when more than 8 are
        // enabled, and keeps the slots the same from one rebuild to the next.
        std::sort(Enabled.begin(), Enabled.end());
        m_ActiveLights.clear();
        for (u32 Index : Enabled)
        {
            if (m_ActiveLights.size() >= 8)
                break;
            m_ActiveLights.push_back(&m_Lights[Index]);
        }
        m_bActiveLightsStale = false;
    }
    return m_ActiveLights;
}

HRESULT gl_device::GetLightEnable(u32 Index, s32* pbEnable)
{
    // A light must have been set or enabled once to be known; one that was set but never switched
    // reads as off.
    if (!pbEnable || m_Lights.find(Index) == m_Lights.end())
        return D3DERR_INVALIDCALL;
    auto It = m_LightEnabled.find(Index);
    *pbEnable = (It != m_LightEnabled.end() && It->second) ? 1 : 0;
    return D3D_OK;
}

HRESULT gl_device::SetRenderState(D3DRENDERSTATETYPE State, u32 Value)
{
    if ((u32)State >= D3DRS_MAX)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->RSSet[State] = 1;
        m_pRecording->RS[State] = Value;
        return D3D_OK;
    }
    // Only stored; ApplyFixedStates, BuildKey and SetUniforms read it at the next draw. Setting a
    // state several times between draws therefore costs no GL call.
    m_RS[State] = Value;
    return D3D_OK;
}

HRESULT gl_device::GetRenderState(D3DRENDERSTATETYPE State, u32* pValue)
{
    if ((u32)State >= D3DRS_MAX || !pValue)
        return D3DERR_INVALIDCALL;
    *pValue = m_RS[State];
    return D3D_OK;
}

HRESULT gl_device::SetTextureStageState(u32 Stage, D3DTEXTURESTAGESTATETYPE Type, u32 Value)
{
    if (Stage >= 8 || (u32)Type >= D3DTSS_MAX)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        m_pRecording->TSSSet[Stage][Type] = 1;
        m_pRecording->TSS[Stage][Type] = Value;
        return D3D_OK;
    }
    m_TSS[Stage][Type] = Value;
    return D3D_OK;
}

HRESULT gl_device::GetTextureStageState(u32 Stage, D3DTEXTURESTAGESTATETYPE Type, u32* pValue)
{
    if (Stage >= 8 || (u32)Type >= D3DTSS_MAX || !pValue)
        return D3DERR_INVALIDCALL;
    *pValue = m_TSS[Stage][Type];
    return D3D_OK;
}

HRESULT gl_device::SetTexture(u32 Stage, IDirect3DTexture8* pTexture)
{
    if (Stage >= 8)
        return D3DERR_INVALIDCALL;
    if (m_pRecording)
    {
        if (pTexture)
            pTexture->AddRef();
        if (m_pRecording->Tex[Stage])
            m_pRecording->Tex[Stage]->Release();
        m_pRecording->TexSet[Stage] = 1;
        m_pRecording->Tex[Stage] = pTexture;
        return D3D_OK;
    }
    // The new texture is referenced before the old one is released. If both are the same and this
    // is the last reference, the other order would destroy it in between.
    if (pTexture)
        pTexture->AddRef();
    if (m_Textures[Stage])
        m_Textures[Stage]->Release();
    m_Textures[Stage] = pTexture;
    return D3D_OK;
}

HRESULT gl_device::GetTexture(u32 Stage, IDirect3DTexture8** ppTexture)
{
    if (Stage >= 8 || !ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = m_Textures[Stage];
    if (*ppTexture)
        (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT gl_device::ValidateDevice(u32* pNumPasses)
{
    // Each draw is one program run, so the answer is one pass whatever the states are.
    if (pNumPasses)
        *pNumPasses = 1;
    return D3D_OK;
}

// ---- state blocks ------------------------------------------------------------------------------------

static void gldev_FreeBlock(gldev_stateblock* pBlock)
{
    // Blocks hold a reference on each texture they name, which has to be given back before the
    // block goes.
    for (IDirect3DTexture8* t : pBlock->Tex)
        if (t)
            t->Release();
    delete pBlock;
}

// Clears the flags that say what a block contains. The value arrays stay unset, so a value may be
// read only where its flag is on.
static gldev_stateblock* gldev_NewBlock()
{
    gldev_stateblock* b = new gldev_stateblock;
    q_memset(b->RSSet, 0, sizeof(b->RSSet));
    q_memset(b->TSSSet, 0, sizeof(b->TSSSet));
    q_memset(b->TexSet, 0, sizeof(b->TexSet));
    q_memset(b->XformSet, 0, sizeof(b->XformSet));
    for (IDirect3DTexture8*& t : b->Tex)
        t = NULL;
    b->bViewportSet = b->bMaterialSet = b->bFVFSet = false;
    b->FVF = 0;
    return b;
}

HRESULT gl_device::BeginStateBlock()
{
    // Recording does not nest. From here until EndStateBlock the setters fill this block.
    if (m_pRecording)
        return D3DERR_INVALIDCALL;
    m_pRecording = gldev_NewBlock();
    return D3D_OK;
}

HRESULT gl_device::EndStateBlock(u32* pToken)
{
    if (!m_pRecording || !pToken)
        return D3DERR_INVALIDCALL;
    // Moves the recording into the map under a new token and ends the recording, so the setters
    // reach the device again from the next call on.
    u32 Token = m_NextBlock++;
    m_Blocks[Token] = m_pRecording;
    m_pRecording = NULL;
    *pToken = Token;
    return D3D_OK;
}

// Writes the block's values into the device state. This is refused while another block is
// recorded, because SetTexture, SetViewport and LightEnable below would then write into that
// recording instead.
HRESULT gl_device::ApplyStateBlock(u32 Token)
{
    auto It = m_Blocks.find(Token);
    if (It == m_Blocks.end() || m_pRecording)
        return D3DERR_INVALIDCALL;
    gldev_stateblock* b = It->second;
    if (!b->bIndexed)
    {
        // A block's set flags no longer change once it is applied: list them once.
        for (u32 i = 0; i < D3DRS_MAX; i++)
            if (b->RSSet[i])
                b->RSList.push_back(u16(i));
        for (u32 s = 0; s < 8; s++)
            for (u32 i = 0; i < D3DTSS_MAX; i++)
                if (b->TSSSet[s][i])
                    b->TSSList.push_back(u16(s * D3DTSS_MAX + i));
        b->bIndexed = true;
    }
    for (u16 i : b->RSList)
        m_RS[i] = b->RS[i];
    for (u16 i : b->TSSList)
        m_TSS[i / D3DTSS_MAX][i % D3DTSS_MAX] = b->TSS[i / D3DTSS_MAX][i % D3DTSS_MAX];
    for (u32 s = 0; s < 8; s++)
        if (b->TexSet[s])
            SetTexture(s, b->Tex[s]);
    for (u32 i = 0; i < 24; i++)
        if (b->XformSet[i])
            m_Xform[i] = b->Xform[i];
    if (b->bViewportSet)
        SetViewport(&b->Viewport);
    if (b->bMaterialSet)
        m_Material = b->Material;
    if (b->bFVFSet)
        m_FVF = b->FVF;
    // Light values go in before the enables: LightEnable gives an unknown light the default
    // values, and that must not happen to a light the block brings along.
    for (auto& l : b->Lights)
        m_Lights[l.first] = l.second;
    if (!b->Lights.empty())
        m_LightGen++;
    for (auto& e : b->LightEnables)
        LightEnable(e.first, e.second);
    return D3D_OK;
}

// Refreshes the values of a block from the device. What the block contains is decided by its flags
// and is not changed here.
HRESULT gl_device::CaptureStateBlock(u32 Token)
{
    auto It = m_Blocks.find(Token);
    if (It == m_Blocks.end() || m_pRecording)
        return D3DERR_INVALIDCALL;
    gldev_stateblock* b = It->second;
    for (u32 i = 0; i < D3DRS_MAX; i++)
        if (b->RSSet[i])
            b->RS[i] = m_RS[i];
    for (u32 s = 0; s < 8; s++)
    {
        for (u32 i = 0; i < D3DTSS_MAX; i++)
            if (b->TSSSet[s][i])
                b->TSS[s][i] = m_TSS[s][i];
        if (b->TexSet[s])
        {
            // Takes the new reference before giving up the old one, as in SetTexture, since both
            // may be the same texture.
            if (m_Textures[s])
                m_Textures[s]->AddRef();
            if (b->Tex[s])
                b->Tex[s]->Release();
            b->Tex[s] = m_Textures[s];
        }
    }
    for (u32 i = 0; i < 24; i++)
        if (b->XformSet[i])
            b->Xform[i] = m_Xform[i];
    if (b->bViewportSet)
        b->Viewport = m_Viewport;
    if (b->bMaterialSet)
        b->Material = m_Material;
    if (b->bFVFSet)
        b->FVF = m_FVF;
    // A light the device does not know keeps the value the block already had; an unknown switch
    // below is taken as off.
    for (auto& l : b->Lights)
        if (m_Lights.count(l.first))
            l.second = m_Lights[l.first];
    for (auto& e : b->LightEnables)
        e.second = m_LightEnabled.count(e.first) ? m_LightEnabled[e.first] : 0;
    return D3D_OK;
}

HRESULT gl_device::DeleteStateBlock(u32 Token)
{
    auto It = m_Blocks.find(Token);
    if (It == m_Blocks.end())
        return D3DERR_INVALIDCALL;
    // Drops the block's texture references as well; the device state that was applied from it
    // stays.
    gldev_FreeBlock(It->second);
    m_Blocks.erase(It);
    return D3D_OK;
}

// Builds a block by setting its flags by type and then lets CaptureStateBlock fill in the values.
// Unlike a recorded block, it holds the device state of this moment.
HRESULT gl_device::CreateStateBlock(D3DSTATEBLOCKTYPE Type, u32* pToken)
{
    if (!pToken || m_pRecording || Type < D3DSBT_ALL || Type > D3DSBT_VERTEXSTATE)
        return D3DERR_INVALIDCALL;
    gldev_stateblock* b = gldev_NewBlock();
    bool bPixel = Type == D3DSBT_ALL || Type == D3DSBT_PIXELSTATE;
    bool bVertex = Type == D3DSBT_ALL || Type == D3DSBT_VERTEXSTATE;
    // The render states that belong to vertex processing. The ones not listed count as pixel
    // states, so a state missing here ends up in the pixel blocks.
    static const u8 s_VertexRS[] = {D3DRS_SHADEMODE, D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR,
                                    D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY,
                                    D3DRS_RANGEFOGENABLE, D3DRS_LIGHTING, D3DRS_AMBIENT, D3DRS_FOGVERTEXMODE,
                                    D3DRS_COLORVERTEX, D3DRS_LOCALVIEWER, D3DRS_NORMALIZENORMALS,
                                    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
                                    D3DRS_AMBIENTMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_VERTEXBLEND,
                                    D3DRS_CLIPPLANEENABLE, D3DRS_SOFTWAREVERTEXPROCESSING, D3DRS_POINTSIZE,
                                    D3DRS_POINTSIZE_MIN, D3DRS_POINTSIZE_MAX, D3DRS_SPECULARENABLE};
    bool bVertexRS[D3DRS_MAX] = {};
    for (u8 r : s_VertexRS)
        bVertexRS[r] = true;
    // Vertex and pixel blocks split the render states without overlap, and an ALL block takes both
    // halves.
    for (u32 i = 0; i < D3DRS_MAX; i++)
        b->RSSet[i] = (Type == D3DSBT_ALL) || (bVertex && bVertexRS[i]) || (bPixel && !bVertexRS[i]);
    for (u32 s = 0; s < 8; s++)
    {
        for (u32 i = 0; i < D3DTSS_MAX; i++)
        {
            // Only these two stage states concern how coordinates are made; the others are about
            // sampling and combining and go with the pixel half.
            bool bVertexTSS = i == D3DTSS_TEXCOORDINDEX || i == D3DTSS_TEXTURETRANSFORMFLAGS;
            b->TSSSet[s][i] = (bVertex && bVertexTSS) || (bPixel && !bVertexTSS);
        }
        b->TexSet[s] = Type == D3DSBT_ALL;
    }
    if (Type == D3DSBT_ALL)
    {
        // Flags just the slots TransformSlot can return; the others are not used.
        for (u32 i = 0; i < 24; i++)
            b->XformSet[i] = (i == 0 || i == 2 || i == 3 || i >= 16);
        b->bViewportSet = b->bMaterialSet = true;
    }
    if (bVertex)
    {
        // The layout and the lights known now go into vertex and ALL blocks. A light set later is
        // not in the block and is left alone when it is applied.
        b->bFVFSet = true;
        for (auto& l : m_Lights)
            b->Lights[l.first] = l.second;
        for (auto& e : m_LightEnabled)
            b->LightEnables[e.first] = e.second;
    }
    u32 Token = m_NextBlock++;
    m_Blocks[Token] = b;
    *pToken = Token;
    return CaptureStateBlock(Token);
}

// ---- vertex input -----------------------------------------------------------------------------------

HRESULT gl_device::SetVertexShader(u32 Handle)
{
    if (m_pRecording)
    {
        m_pRecording->bFVFSet = true;
        m_pRecording->FVF = Handle;
        return D3D_OK;
    }
    // The handle is used directly as a vertex layout in FVF bits: Draw takes the vertex size from
    // it and SetupAttributes the offsets. It is not checked before the draw.
    m_FVF = Handle;
    return D3D_OK;
}

HRESULT gl_device::GetVertexShader(u32* pHandle)
{
    if (!pHandle)
        return D3DERR_INVALIDCALL;
    *pHandle = m_FVF;
    return D3D_OK;
}

HRESULT gl_device::SetStreamSource(u32 Stream, IDirect3DVertexBuffer8* pVB, u32 Stride)
{
    if (Stream != 0)
        return D3DERR_INVALIDCALL;
    // Reference first, release second, so that setting the same buffer again cannot destroy it.
    // The stride is kept as given and checked at the draw.
    if (pVB)
        pVB->AddRef();
    if (m_pStream)
        m_pStream->Release();
    m_pStream = pVB;
    m_StreamStride = Stride;
    return D3D_OK;
}

HRESULT gl_device::GetStreamSource(u32 Stream, IDirect3DVertexBuffer8** ppVB, u32* pStride)
{
    if (Stream != 0 || !ppVB || !pStride)
        return D3DERR_INVALIDCALL;
    *ppVB = m_pStream;
    if (m_pStream)
        m_pStream->AddRef();
    *pStride = m_StreamStride;
    return D3D_OK;
}

HRESULT gl_device::SetIndices(IDirect3DIndexBuffer8* pIB, u32 BaseVertexIndex)
{
    if (pIB)
        pIB->AddRef();
    if (m_pIndices)
        m_pIndices->Release();
    m_pIndices = pIB;
    // The base is an offset in vertices added to the start of the stream, so the indices
    // themselves stay as they are.
    m_BaseVertex = BaseVertexIndex;
    return D3D_OK;
}

HRESULT gl_device::GetIndices(IDirect3DIndexBuffer8** ppIB, u32* pBaseVertexIndex)
{
    if (!ppIB || !pBaseVertexIndex)
        return D3DERR_INVALIDCALL;
    *ppIB = m_pIndices;
    if (m_pIndices)
        m_pIndices->AddRef();
    *pBaseVertexIndex = m_BaseVertex;
    return D3D_OK;
}

// ---- drawing -------------------------------------------------------------------------------------------

static GLenum gldev_PrimMode(D3DPRIMITIVETYPE Type)
{
    switch (Type)
    {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

// An argument the operation does not read: dropped from the key, so the
// draws that leave another value there share the program.
static bool gldev_ReadsArg(u8 Op, u32 Arg)
{
    // Argument 0 is the third operand, read by the two three-operand operations only. For the
    // rest, SELECTARG1 ignores argument 2 and SELECTARG2 ignores argument 1.
    if (Arg == 0)
        return Op == D3DTOP_MULTIPLYADD || Op == D3DTOP_LERP;
    if (Arg == 1)
        return Op != D3DTOP_SELECTARG2;
    return Op != D3DTOP_SELECTARG1;
}

// Splits the state of a draw in two: Key holds what changes the program's text, Modes what can go
// in as a uniform. The more that stays out of Key, the fewer programs are compiled while the game
// runs.
void gl_device::BuildKey(glprog_key& Key, glprog_modes& Modes, u32 FVF)
{
    // The key is compared and hashed as raw bytes, so fields that do not apply must hold the same
    // value each time; from here on, an unset field means 0.
    q_memset(&Key, 0, sizeof(Key));
    q_memset(&Modes, 0, sizeof(Modes));
    bool bRHW = (FVF & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    u32 Sets = (FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Keep only the layout bits that change the program.
    u32 CoordBits = 0;
    // Each coordinate set has two size bits from bit 16 up, so set 3 uses bits 22 and 23. Bits of
    // sets the layout does not have are dropped.
    for (u32 i = 0; i < Sets && i < 8; i++)
        CoordBits |= FVF & (3u << (16 + 2 * i));
    Key.FVF = (FVF & (D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK)) |
              CoordBits;
    // Vertices already in screen space are not lit, whatever the lighting state says.
    Key.Lighting = (!bRHW && m_RS[D3DRS_LIGHTING]) ? 1 : 0;
    Key.SpecularEnable = m_RS[D3DRS_SPECULARENABLE] ? 1 : 0;
    if (Key.Lighting)
    {
        Key.LocalViewer = m_RS[D3DRS_LOCALVIEWER] ? 1 : 0;
        Key.ColorVertex = m_RS[D3DRS_COLORVERTEX] ? 1 : 0;
        Key.DiffuseSrc = (u8)(m_RS[D3DRS_DIFFUSEMATERIALSOURCE] & 3);
        Key.AmbientSrc = (u8)(m_RS[D3DRS_AMBIENTMATERIALSOURCE] & 3);
        Key.SpecularSrc = (u8)(m_RS[D3DRS_SPECULARMATERIALSOURCE] & 3);
        Key.EmissiveSrc = (u8)(m_RS[D3DRS_EMISSIVEMATERIALSOURCE] & 3);
        // Enabled lights in index order, at most 8. The program takes up to
        // two, four or eight: logic switching a light on or off, or a light of
        // another kind, mostly needs no new program.
        for (const D3DLIGHT8* pLight : ActiveLights())
        {
            Modes.LightCount++;
            if (pLight->Type == D3DLIGHT_SPOT)
                Key.SpotLights = 1;
        }
        // Rounds the number of lights up to a slot count: 3 lights use the program for 4. The
        // exact number travels in Modes, and SetUniforms switches the unused slots off through
        // their range.
        Key.LightSlots = Modes.LightCount <= 2 ? 2 : Modes.LightCount <= 4 ? 4 : 8;
    }
    Modes.Normalize = m_RS[D3DRS_NORMALIZENORMALS] ? 1 : 0;
    // The fog modes stay as a level sets them; a draw turns fog on or off.
    Modes.FogOn = m_RS[D3DRS_FOGENABLE] ? 1 : 0;
    const u32 FogTable = m_RS[D3DRS_FOGTABLEMODE], FogVertex = m_RS[D3DRS_FOGVERTEXMODE];
    // Table fog wins over vertex fog. With neither, or with vertex fog on screen-space vertices,
    // the key falls to the third kind.
    if (FogTable >= D3DFOG_EXP && FogTable <= D3DFOG_LINEAR)
    {
        Key.Fog = GLPROG_FOG_TABLE;
        Key.FogMode = (u8)FogTable;
    }
    else if (!bRHW && FogVertex >= D3DFOG_EXP && FogVertex <= D3DFOG_LINEAR)
    {
        Key.Fog = GLPROG_FOG_VERTEX;
        Key.FogMode = (u8)FogVertex;
    }
    else
        Key.Fog = GLPROG_FOG_SPECULAR;
    // Always (and a value past the comparisons) passes every pixel: no test.
    if (m_RS[D3DRS_ALPHATESTENABLE] && m_RS[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && m_RS[D3DRS_ALPHAFUNC] < D3DCMP_ALWAYS)
    {
        Key.AlphaTest = 1;
        Modes.AlphaFunc = (u8)m_RS[D3DRS_ALPHAFUNC];
    }
    for (u32 s = 0; s < 8; s++)
    {
        const u32* t = m_TSS[s];
        // The chain ends at the first stage that is disabled or has an unknown colour operation;
        // later stages are ignored even if they are set.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] > D3DTOP_LERP || t[D3DTSS_COLOROP] == 0)
            break;
        glprog_stage_key& St = Key.Stages[s];
        St.ColorOp = (u8)t[D3DTSS_COLOROP];
        St.ColorArg[0] = (u8)t[D3DTSS_COLORARG0];
        St.ColorArg[1] = (u8)t[D3DTSS_COLORARG1];
        St.ColorArg[2] = (u8)t[D3DTSS_COLORARG2];
        // An unknown alpha operation is treated as disabled and does not end the chain, as the
        // colour operation does.
        St.AlphaOp = (u8)(t[D3DTSS_ALPHAOP] > D3DTOP_LERP ? (u32)D3DTOP_DISABLE : t[D3DTSS_ALPHAOP]);
        St.AlphaArg[0] = (u8)t[D3DTSS_ALPHAARG0];
        St.AlphaArg[1] = (u8)t[D3DTSS_ALPHAARG1];
        St.AlphaArg[2] = (u8)t[D3DTSS_ALPHAARG2];
        for (u32 a = 0; a < 3; a++)
        {
            // Clearing unread arguments keeps them from making distinct keys: with SELECTARG1, two
            // draws that differ in argument 2 get the same program.
            if (!gldev_ReadsArg(St.ColorOp, a))
                St.ColorArg[a] = 0;
            if (St.AlphaOp == D3DTOP_DISABLE || !gldev_ReadsArg(St.AlphaOp, a))
                St.AlphaArg[a] = 0;
        }
        St.Result = (t[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? 1 : 0;
        St.Texture = m_Textures[s] ? 1 : 0;
        if (St.Texture)
        {
            u32 Index = t[D3DTSS_TEXCOORDINDEX];
            // The upper half chooses generated coordinates and the low bits the set: 0x00010002
            // gives TexGen 1 and TexSet 2.
            St.TexGen = (u8)((Index >> 16) & 3);
            St.TexSet = (u8)(Index & 7);
            u32 Flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
            // The low three bits are the number of transformed coordinates and a separate flag
            // asks for the projective divide, so a count of 3 with projection gives TexCount 3 and
            // Projected 1.
            St.TexCount = (u8)(Flags & 7);
            if (St.TexCount > 4)
                St.TexCount = 4;
            St.Projected = (Flags & D3DTTFF_PROJECTED) ? 1 : 0;
        }
        Key.StageCount = (u8)(s + 1);
    }
    // What the program does not read leaves the key, so the draws that
    // differ only there share a program: the normal, read by the lights and
    // by a stage whose coordinates are the camera-space normal or the
    // reflection vector; the coordinate sets after the last one a textured
    // stage reads; the specular add where no specular colour is made. The
    // draw helper's layouts carry a normal and a coordinate set they may not use.
    bool bReadsNormal = Key.Lighting != 0;
    u32 SetsRead = 0;
    for (u32 s = 0; s < Key.StageCount; s++)
    {
        const glprog_stage_key& St = Key.Stages[s];
        if (!St.Texture)
            continue;
        // A stage with generated coordinates reads no coordinate set. Screen-space vertices have
        // no camera-space normal or position to generate from, so there the set counts. Sets
        // beyond those in the vertex are ignored.
        if (St.TexGen != 0 && !bRHW)
            bReadsNormal = bReadsNormal || St.TexGen == 1 || St.TexGen == 3;
        else if (St.TexSet < Sets && St.TexSet + 1u > SetsRead)
            SetsRead = St.TexSet + 1u;
    }
    if (!bReadsNormal)
        Key.FVF &= ~(u32)D3DFVF_NORMAL;
    // Writes the reduced layout back in order: clear the count, clear the size bits of the unread
    // sets, then put in the new count. If stages read sets 0 and 2, SetsRead is 3, because set 1
    // between them must keep its place.
    Key.FVF &= ~(u32)D3DFVF_TEXCOUNT_MASK;
    for (u32 i = SetsRead; i < 8; i++)
        Key.FVF &= ~(3u << (16 + 2 * i));
    Key.FVF |= SetsRead << D3DFVF_TEXCOUNT_SHIFT;
    if (!Key.Lighting && !(FVF & D3DFVF_SPECULAR))
        Key.SpecularEnable = 0;
}

// Finds or builds the program for a key and gives NULL if it cannot be built. The result belongs
// to m_Programs, and a new program is left bound.
glprog* gl_device::GetProgram(const glprog_key& Key)
{
    // Draws in a row mostly share their state: the last key is compared
    // first, so they pay neither the key copy nor the hash look-up.
    if (m_pLastProgram && q_memcmp(&Key, &m_LastProgramKey, sizeof(Key)) == 0)
        return m_pLastProgram->Program ? m_pLastProgram : NULL;
    auto It = m_Programs.find(Key);
    if (It != m_Programs.end())
    {
        m_LastProgramKey = Key;
        m_pLastProgram = It->second;
        return It->second->Program ? It->second : NULL;
    }

    glprog* p = new glprog;
    // The zeros matter: Program 0 marks a program that is not built, cleared shadow flags make
    // SetUniform send each value once, and LightGen 0 differs from m_LightGen, which starts at 1,
    // so the lights are sent at the first lit draw.
    q_memset(p, 0, sizeof(*p));
    // Entered before compiling on purpose: if the build fails, the entry stays with Program 0 and
    // later draws with this key fail at once, instead of compiling and logging again each time.
    m_Programs[Key] = p;
    m_LastProgramKey = Key;
    m_pLastProgram = p;
    std::string Sources[2] = {glprog_VertexSource(Key), glprog_FragmentSource(Key)};
    GLenum Kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint Shaders[2] = {0, 0};
    for (s32 i = 0; i < 2; i++)
    {
        Shaders[i] = m_Api.CreateShader(Kinds[i]);
        const char* pText = Sources[i].c_str();
        m_Api.ShaderSource(Shaders[i], 1, &pText, NULL);
        m_Api.CompileShader(Shaders[i]);
        GLint Ok = 0;
        m_Api.GetShaderiv(Shaders[i], GL_COMPILE_STATUS, &Ok);
        if (!Ok)
        {
            char Log[2048];
            m_Api.GetShaderInfoLog(Shaders[i], sizeof(Log), NULL, Log);
            q_DebugMsg("gl_device: %s shader failed: %s\n", i ? "fragment" : "vertex", Log);
            // If the vertex shader failed, the second one was not made yet and its name is still
            // 0.
            m_Api.DeleteShader(Shaders[0]);
            if (Shaders[1])
                m_Api.DeleteShader(Shaders[1]);
            return NULL;
        }
    }
    GLuint Prog = m_Api.CreateProgram();
    m_Api.AttachShader(Prog, Shaders[0]);
    m_Api.AttachShader(Prog, Shaders[1]);
    // Attribute locations take effect at link time, so they must be bound before LinkProgram.
    // Names the generated source does not use do no harm.
    m_Api.BindAttribLocation(Prog, GLDEV_ATTR_POS, "a_pos");
    m_Api.BindAttribLocation(Prog, GLDEV_ATTR_NORMAL, "a_normal");
    m_Api.BindAttribLocation(Prog, GLDEV_ATTR_DIFFUSE, "a_diffuse");
    m_Api.BindAttribLocation(Prog, GLDEV_ATTR_SPECULAR, "a_specular");
    for (u32 i = 0; i < 8; i++)
    {
        char Name[16];
        snprintf(Name, sizeof(Name), "a_tex%u", i);
        m_Api.BindAttribLocation(Prog, GLDEV_ATTR_TEX0 + i, Name);
    }
    m_Api.LinkProgram(Prog);
    // Shaders attached to a program are only marked for deletion and go with the program, so they
    // can be given up right after the link.
    m_Api.DeleteShader(Shaders[0]);
    m_Api.DeleteShader(Shaders[1]);
    GLint Ok = 0;
    m_Api.GetProgramiv(Prog, GL_LINK_STATUS, &Ok);
    if (!Ok)
    {
        char Log[2048];
        m_Api.GetProgramInfoLog(Prog, sizeof(Log), NULL, Log);
        q_DebugMsg("gl_device: program link failed: %s\n", Log);
        m_Api.DeleteProgram(Prog);
        return NULL;
    }
    p->Program = Prog;
    // A uniform the program does not use gives -1. SetUniform and the checks in SetUniforms take
    // that as a reason to skip it.
    auto U = [&](const char* pName) { return (s32)m_Api.GetUniformLocation(Prog, pName); };
    p->uWorld = U("u_world");
    p->uView = U("u_view");
    p->uProj = U("u_proj");
    p->uNormal = U("u_normal");
    p->uTexMat = U("u_texmat");
    p->uLPos = U("u_lpos");
    p->uLDir = U("u_ldir");
    p->uLDiff = U("u_ldiff");
    p->uLSpec = U("u_lspec");
    p->uLAmb = U("u_lamb");
    p->uLAtt = U("u_latt");
    p->uLSpot = U("u_lspot");
    p->uMDiff = U("u_mdiff");
    p->uMAmb = U("u_mamb");
    p->uMSpec = U("u_mspec");
    p->uMEmis = U("u_memis");
    p->uMPower = U("u_mpower");
    p->uAmbient = U("u_ambient");
    p->uTFactor = U("u_tfactor");
    p->uFogColor = U("u_fogcolor");
    p->uFog = U("u_fog");
    p->uAlphaRef = U("u_alpharef");
    p->uScreen = U("u_screen");
    p->uPixOff = U("u_pixoff");
    p->uMode = U("u_mode");
    p->uNormalize = U("u_normalize");
    // Uniform calls act on the program in use, so it is bound first. Stage i reads texture unit i
    // for good, which is why the samplers are set here once and not at each draw.
    m_GL.UseProgram(Prog);
    for (u32 i = 0; i < 8; i++)
    {
        char Name[16];
        snprintf(Name, sizeof(Name), "u_s%u", i);
        s32 Loc = U(Name);
        if (Loc >= 0)
            m_Api.Uniform1i(Loc, (GLint)i);
    }
    return p;
}

// Unpacks 0xAARRGGBB into red, green, blue and alpha from 0 to 1: 0xFF800000 gives (0.502, 0, 0,
// 1).
static void gldev_Color4(f32* p, D3DCOLOR c)
{
    p[0] = ((c >> 16) & 0xFF) / 255.0f;
    p[1] = ((c >> 8) & 0xFF) / 255.0f;
    p[2] = (c & 0xFF) / 255.0f;
    p[3] = (c >> 24) / 255.0f;
}

namespace
{
// Each uniform: its location in a program, its kind and its count.
enum : u8
{
    GLDEV_UMAT4,
    GLDEV_UMAT3,
    GLDEV_UVEC4,
    GLDEV_UVEC3,
    GLDEV_UFLOAT
};
// Describes one uniform by a member pointer to its location in glprog, so that SetUniform can
// handle them all alike. Count is the array length, 1 for a single value.
struct gldev_uniform
{
    s32 glprog::*pLocation;
    u8 Kind, Count;
};
// Indexed by the GLU_ slot numbers, so the rows must stay in the order of that enumeration. A row
// out of place would send a value to another uniform.
constexpr gldev_uniform s_Uniforms[GLU_COUNT] = {
    {&glprog::uWorld, GLDEV_UMAT4, 1},   {&glprog::uView, GLDEV_UMAT4, 1},    {&glprog::uProj, GLDEV_UMAT4, 1},
    {&glprog::uNormal, GLDEV_UMAT3, 1},  {&glprog::uTexMat, GLDEV_UMAT4, 8},  {&glprog::uLPos, GLDEV_UVEC3, 8},
    {&glprog::uLDir, GLDEV_UVEC3, 8},    {&glprog::uLDiff, GLDEV_UVEC4, 8},   {&glprog::uLSpec, GLDEV_UVEC4, 8},
    {&glprog::uLAmb, GLDEV_UVEC4, 8},    {&glprog::uLAtt, GLDEV_UVEC4, 8},    {&glprog::uLSpot, GLDEV_UVEC4, 8},
    {&glprog::uMDiff, GLDEV_UVEC4, 1},   {&glprog::uMAmb, GLDEV_UVEC4, 1},    {&glprog::uMSpec, GLDEV_UVEC4, 1},
    {&glprog::uMEmis, GLDEV_UVEC4, 1},   {&glprog::uMPower, GLDEV_UFLOAT, 1}, {&glprog::uAmbient, GLDEV_UVEC4, 1},
    {&glprog::uTFactor, GLDEV_UVEC4, 1}, {&glprog::uFogColor, GLDEV_UVEC3, 1}, {&glprog::uFog, GLDEV_UVEC3, 1},
    {&glprog::uAlphaRef, GLDEV_UFLOAT, 1}, {&glprog::uScreen, GLDEV_UVEC4, 1}, {&glprog::uPixOff, GLDEV_UVEC4, 1},
    {&glprog::uMode, GLDEV_UVEC4, 1},    {&glprog::uNormalize, GLDEV_UFLOAT, 1},
};

// The size in bytes of the floats a uniform takes: one 4x4 matrix is 4 * 1 * 16 = 64, the eight
// texture matrices are 512.
constexpr u32 gldev_UniformBytes(const gldev_uniform& U)
{
    return 4u * U.Count *
           (U.Kind == GLDEV_UMAT4 ? 16u : U.Kind == GLDEV_UMAT3 ? 9u : U.Kind == GLDEV_UVEC4 ? 4u : U.Kind == GLDEV_UVEC3 ? 3u : 1u);
}

// Each uniform's place in a program's shadow.
struct gldev_uniform_offsets
{
    // Running sums of the sizes, worked out at compile time: the first three matrices start at 0,
    // 64 and 128, the normal matrix at 192, the texture matrices at 228 and the next row at 740.
    // The extra last entry is the total.
    u16 At[GLU_COUNT + 1];
    constexpr gldev_uniform_offsets() : At()
    {
        for (s32 i = 0; i < GLU_COUNT; i++)
            At[i + 1] = static_cast<u16>(At[i] + gldev_UniformBytes(s_Uniforms[i]));
    }
};
constexpr gldev_uniform_offsets s_UniformAt;
static_assert(s_UniformAt.At[GLU_COUNT] <= GLPROG_SHADOW_BYTES, "the shadow holds every uniform");
} // namespace

// Gives uniform Slot of the bound program its value, unless the program holds
// that value already (or lacks the uniform), and remembers it.
void gl_device::SetUniform(glprog* p, s32 Slot, const GLfloat* pValue)
{
    const gldev_uniform& U = s_Uniforms[Slot];
    const s32 Location = p->*U.pLocation;
    if (Location < 0)
        return;
    // Uniform values stay with their program in GL, so each program has its own shadow copy. The
    // shadow is right only as long as values are sent through this function.
    u8* pShadow = p->Shadow + s_UniformAt.At[Slot];
    const size_t Bytes = gldev_UniformBytes(U);
    // The flag is needed besides the comparison, because a zeroed shadow would otherwise pass for
    // a sent value of zero.
    if (p->bShadowSet[Slot] && std::memcmp(pShadow, pValue, Bytes) == 0)
        return;
    std::memcpy(pShadow, pValue, Bytes);
    p->bShadowSet[Slot] = true;
    m_GL.CountCall();
    switch (U.Kind)
    {
    // The matrices are stored by rows for row vectors and sent without transposing. GL reads them
    // by columns, which transposes them in effect, so matrix * column vector in the shader gives
    // the same result as row vector * matrix here.
    case GLDEV_UMAT4: m_Api.UniformMatrix4fv(Location, U.Count, GL_FALSE, pValue); break;
    case GLDEV_UMAT3: m_Api.UniformMatrix3fv(Location, U.Count, GL_FALSE, pValue); break;
    case GLDEV_UVEC4: m_Api.Uniform4fv(Location, U.Count, pValue); break;
    case GLDEV_UVEC3: m_Api.Uniform3fv(Location, U.Count, pValue); break;
    default: m_Api.Uniform1f(Location, pValue[0]); break;
    }
}

// Works out what the program needs from the device state and offers it to SetUniform, which drops
// unchanged values. The program must be in use already, and Key and Modes must come from the same
// draw.
void gl_device::SetUniforms(glprog* p, const glprog_key& Key, const glprog_modes& Modes)
{
    const GLfloat* pWorld = &m_Xform[0].m[0][0];
    SetUniform(p, GLU_WORLD, pWorld);
    SetUniform(p, GLU_VIEW, &m_Xform[D3DTS_VIEW].m[0][0]);
    SetUniform(p, GLU_PROJ, &m_Xform[D3DTS_PROJECTION].m[0][0]);
    // The eight texture transforms lie one after another, as the uniform's
    // array wants them.
    static_assert(sizeof(D3DMATRIX) == 64, "a transform is 16 packed floats");
    // Tests the location up front to spare the comparison of 512 bytes for a program without
    // texture transforms.
    if (p->uTexMat >= 0)
        SetUniform(p, GLU_TEXMAT, &m_Xform[D3DTS_TEXTURE0].m[0][0]);
    if (p->uNormal >= 0)
    {
        // Normals go through the inverse transpose of world * view; draws in
        // a row mostly share both, and the matrix made last serves again.
        if (!m_bNormalKnown || q_memcmp(&m_NormalFrom[0], &m_Xform[0], sizeof(D3DMATRIX)) != 0 ||
            q_memcmp(&m_NormalFrom[1], &m_Xform[D3DTS_VIEW], sizeof(D3DMATRIX)) != 0)
        {
            m_NormalFrom[0] = m_Xform[0];
            m_NormalFrom[1] = m_Xform[D3DTS_VIEW];
            m_bNormalKnown = true;
            // Only the upper 3x3 part counts below, since a translation does not turn a normal.
            D3DMATRIX WV = gldev_Mul(m_Xform[0], m_Xform[D3DTS_VIEW]);
            f64 a[3][3];
            for (s32 r = 0; r < 3; r++)
                for (s32 c = 0; c < 3; c++)
                    a[r][c] = WV.m[r][c];
            f64 Det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
            f64 Inv[3][3];
            // A flattened world matrix, with a scale of 0 on one axis, has no inverse. Dividing by
            // 1 instead keeps the numbers finite.
            if (std::fabs(Det) < 1e-30)
                Det = 1.0;
            Inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / Det;
            Inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / Det;
            Inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / Det;
            Inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / Det;
            Inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / Det;
            Inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / Det;
            Inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / Det;
            Inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / Det;
            Inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / Det;
            // Row vectors: n' = n * (A^-1)^T, so as a column n' = A^-1 * n; the GLSL
            // matrix is A^-1 itself, uploaded column by column.
            for (s32 r = 0; r < 3; r++)
                for (s32 c = 0; c < 3; c++)
                    m_Normal[c * 3 + r] = (GLfloat)Inv[r][c];
        }
        SetUniform(p, GLU_NORMAL, m_Normal);
    }
    if (Key.Lighting)
    {
        // Has to run before the generation test below: a moved camera raises the count, and only
        // then does that test see the program's lights as out of date.
        if (!m_bLightViewKnown || q_memcmp(&m_LightView, &m_Xform[D3DTS_VIEW], sizeof(D3DMATRIX)) != 0)
        {
            m_LightView = m_Xform[D3DTS_VIEW];
            m_bLightViewKnown = true;
            m_LightGen++;
        }
    }
    // The arrays are rebuilt only if a light, a switch or the view changed since this program last
    // got them. Each program keeps its own generation, so one used rarely catches up at its next
    // lit draw.
    if (Key.Lighting && p->LightGen != m_LightGen)
    {
        p->LightGen = m_LightGen;
        GLfloat Pos[8][3] = {}, Dir[8][3] = {}, Diff[8][4] = {}, Spec[8][4] = {}, Amb[8][4] = {}, Att[8][4] = {},
                Spot[8][4] = {};
        const std::vector<const D3DLIGHT8*>& Enabled = ActiveLights();
        const D3DMATRIX& View = m_Xform[D3DTS_VIEW];
        for (u32 i = Modes.LightCount; i < 8; i++)
            Att[i][3] = -1.0f; // no light in the slot: every vertex beyond its range
        for (u32 i = 0; i < Modes.LightCount && i < Enabled.size(); i++)
        {
            const D3DLIGHT8& L = *Enabled[i];
            gldev_XformPoint(View, L.Position, Pos[i]);
            gldev_XformDir(View, L.Direction, Dir[i]);
            // A view with scale would change the length of the direction. A zero direction is left
            // as it is, to avoid a division by 0.
            f32 Len = std::sqrt(Dir[i][0] * Dir[i][0] + Dir[i][1] * Dir[i][1] + Dir[i][2] * Dir[i][2]);
            if (Len > 0)
                for (f32& d : Dir[i])
                    d /= Len;
            q_memcpy(Diff[i], &L.Diffuse, 16);
            q_memcpy(Spec[i], &L.Specular, 16);
            q_memcpy(Amb[i], &L.Ambient, 16);
            Att[i][0] = L.Attenuation0;
            Att[i][1] = L.Attenuation1;
            Att[i][2] = L.Attenuation2;
            Att[i][3] = L.Range;
            // Theta and Phi are full cone angles, so half of each is measured from the axis: 60
            // degrees inside gives cos 30 = 0.866, 90 degrees outside gives cos 45 = 0.707. The
            // larger cosine is the inner cone.
            Spot[i][0] = std::cos(L.Theta * 0.5f);
            Spot[i][1] = std::cos(L.Phi * 0.5f);
            Spot[i][2] = L.Falloff;
            Spot[i][3] = 1.0f;
            if (L.Type != D3DLIGHT_SPOT)
            {
                // Every direction inside the inner cone.
                Spot[i][0] = -2.0f;
                Spot[i][1] = -3.0f;
                Spot[i][2] = 1.0f;
            }
            if (L.Type == D3DLIGHT_DIRECTIONAL)
            {
                // At -direction from every vertex, unattenuated, unbounded.
                for (s32 c = 0; c < 3; c++)
                    Pos[i][c] = -Dir[i][c];
                // Together with Pos this makes a point at infinity, as w = 0 does in homogeneous
                // coordinates; point and spot lights keep 1 there.
                Spot[i][3] = 0.0f;
                Att[i][0] = 1.0f;
                Att[i][1] = Att[i][2] = 0.0f;
                Att[i][3] = 3.0e38f;
            }
        }
        SetUniform(p, GLU_LPOS, &Pos[0][0]);
        SetUniform(p, GLU_LDIR, &Dir[0][0]);
        SetUniform(p, GLU_LDIFF, &Diff[0][0]);
        SetUniform(p, GLU_LSPEC, &Spec[0][0]);
        SetUniform(p, GLU_LAMB, &Amb[0][0]);
        SetUniform(p, GLU_LATT, &Att[0][0]);
        SetUniform(p, GLU_LSPOT, &Spot[0][0]);
    }
    // Material and ambient are outside the generation test, as SetMaterial does not raise the
    // count; the shadow comparison finds their changes.
    if (Key.Lighting)
    {
        SetUniform(p, GLU_MDIFF, &m_Material.Diffuse.r);
        SetUniform(p, GLU_MAMB, &m_Material.Ambient.r);
        SetUniform(p, GLU_MSPEC, &m_Material.Specular.r);
        SetUniform(p, GLU_MEMIS, &m_Material.Emissive.r);
        SetUniform(p, GLU_MPOWER, &m_Material.Power);
        GLfloat a[4];
        gldev_Color4(a, m_RS[D3DRS_AMBIENT]);
        SetUniform(p, GLU_AMBIENT, &a[0]);
    }
    GLfloat f[4];
    gldev_Color4(f, m_RS[D3DRS_TEXTUREFACTOR]);
    SetUniform(p, GLU_TFACTOR, f);
    gldev_Color4(f, m_RS[D3DRS_FOGCOLOR]);
    // The uniform has three components, so the alpha in f[3] is not read.
    SetUniform(p, GLU_FOGCOLOR, f);
    const GLfloat Fog[3] = {d3d_DW2F(m_RS[D3DRS_FOGSTART]), d3d_DW2F(m_RS[D3DRS_FOGEND]),
                            d3d_DW2F(m_RS[D3DRS_FOGDENSITY])};
    SetUniform(p, GLU_FOG, Fog);
    // Kept on the 0 to 255 scale; the upper bits of the state are dropped.
    const GLfloat AlphaRef = (GLfloat)(m_RS[D3DRS_ALPHAREF] & 0xFF);
    SetUniform(p, GLU_ALPHAREF, &AlphaRef);
    s32 Fbh = 0;
    gldisplay_GetClientSize(m_hTarget, NULL, &Fbh);
    f32 W = (f32)m_Viewport.Width, H = (f32)m_Viewport.Height;
    f32 Ygl = (f32)(Fbh - (s32)(m_Viewport.Y + m_Viewport.Height));
    // The viewport's corner in GL's bottom-up pixels and the factors from pixels to clip space,
    // where the viewport is 2 wide: at width 800, one pixel is 0.0025.
    const GLfloat Screen[4] = {(f32)m_Viewport.X, Ygl, 2.0f / W, 2.0f / H};
    SetUniform(p, GLU_SCREEN, Screen);
    // Half a pixel right and down (pixel centres on integers), less the 1/256
    // pixel tie-breaking nudge of the screen-space path.
    const GLfloat PixOff[4] = {1.0f / W, -(1.0f - 1.0f / 128.0f) / H, (f32)Fbh, 0.0f};
    // In clip units a pixel is 2 / W, so half a pixel is 1 / W: 0.00125 at width 800. Downwards, 1
    // / H is shortened by 1 / (128 H), which is 1/256 of a pixel.
    SetUniform(p, GLU_PIXOFF, PixOff);
    // These values vary between draws that share a program, which is why they are a uniform and
    // not part of the key.
    const GLfloat Mode[4] = {(f32)Modes.LightCount, (f32)Modes.FogOn, 0.0f, (f32)Modes.AlphaFunc};
    SetUniform(p, GLU_MODE, Mode);
    const GLfloat Normalize = Modes.Normalize;
    SetUniform(p, GLU_NORMALIZE, &Normalize);
}

// The two combined factors that set source and destination at once do not appear here;
// ApplyFixedStates splits them up first. An unknown value gives GL_ONE.
static GLenum gldev_Blend(u32 b)
{
    switch (b)
    {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

static GLenum gldev_Cmp(u32 c)
{
    switch (c)
    {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The SAT operations stop at the ends of the range, as GL_INCR and GL_DECR do, while plain INCR
// and DECR wrap around; the similar names make this easy to swap.
static GLenum gldev_StencilOp(u32 o)
{
    switch (o)
    {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Passes the render states that GL handles outside the program to m_GL before each draw. Details
// of a feature that is off are not sent, so they are set again when it is switched on.
void gl_device::ApplyFixedStates(bool bRHW)
{
    const u32* rs = m_RS;
    // Depth: a disabled depth test also writes nothing, as on the original.
    m_GL.Enable(gldev_glstate::CAP_DEPTH_TEST, rs[D3DRS_ZENABLE] != 0);
    if (rs[D3DRS_ZENABLE])
        m_GL.DepthFunc(gldev_Cmp(rs[D3DRS_ZFUNC]));
    m_GL.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Screen-space depth is used as it is; the viewport's depth range applies to the others.
    if (bRHW)
        m_GL.DepthRange(0.0, 1.0);
    else
        m_GL.DepthRange(m_Viewport.MinZ, m_Viewport.MaxZ);
    u32 Bias = rs[D3DRS_ZBIAS] > 16 ? 16 : rs[D3DRS_ZBIAS];
    m_GL.Enable(gldev_glstate::CAP_POLYGON_OFFSET_FILL, Bias != 0);
    m_GL.Enable(gldev_glstate::CAP_POLYGON_OFFSET_LINE, Bias != 0);
    m_GL.Enable(gldev_glstate::CAP_POLYGON_OFFSET_POINT, Bias != 0);
    // Only the constant part of the offset is used, so the shift does not depend on the slope. It
    // is negative, which brings the surface nearer to the viewer: bias 3 gives -3 units.
    if (Bias)
        m_GL.PolygonOffset(0.0f, -(GLfloat)Bias);
    // Blending.
    m_GL.Enable(gldev_glstate::CAP_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (rs[D3DRS_ALPHABLENDENABLE])
    {
        u32 Src = rs[D3DRS_SRCBLEND], Dst = rs[D3DRS_DESTBLEND];
        // This source factor sets both sides and overrides the destination state; the inverse form
        // below does the same with the factors exchanged.
        if (Src == D3DBLEND_BOTHSRCALPHA)
        {
            Src = D3DBLEND_SRCALPHA;
            Dst = D3DBLEND_INVSRCALPHA;
        }
        else if (Src == D3DBLEND_BOTHINVSRCALPHA)
        {
            Src = D3DBLEND_INVSRCALPHA;
            Dst = D3DBLEND_SRCALPHA;
        }
        m_GL.BlendFunc(gldev_Blend(Src), gldev_Blend(Dst));
        GLenum Op = GL_FUNC_ADD;
        switch (rs[D3DRS_BLENDOP])
        {
        case D3DBLENDOP_SUBTRACT: Op = GL_FUNC_SUBTRACT; break;
        case D3DBLENDOP_REVSUBTRACT: Op = GL_FUNC_REVERSE_SUBTRACT; break;
        case D3DBLENDOP_MIN: Op = GL_MIN; break;
        case D3DBLENDOP_MAX: Op = GL_MAX; break;
        default: break;
        }
        m_GL.BlendEquation(Op);
    }
    u32 Mask = rs[D3DRS_COLORWRITEENABLE];
    m_GL.ColorMask((Mask & D3DCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE, (Mask & D3DCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE,
                   (Mask & D3DCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE, (Mask & D3DCOLORWRITEENABLE_ALPHA) ? GL_TRUE : GL_FALSE);
    // Stencil.
    m_GL.Enable(gldev_glstate::CAP_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
    if (rs[D3DRS_STENCILENABLE])
    {
        m_GL.StencilFunc(gldev_Cmp(rs[D3DRS_STENCILFUNC]), (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
        m_GL.StencilOp(gldev_StencilOp(rs[D3DRS_STENCILFAIL]), gldev_StencilOp(rs[D3DRS_STENCILZFAIL]),
                       gldev_StencilOp(rs[D3DRS_STENCILPASS]));
        // Set only with the stencil test on; Clear may leave the mask fully open, which does not
        // matter while the test is off, because GL then writes no stencil in draws.
        m_GL.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    // Culling: the winding is the one seen on the screen, the same in both
    // conventions (the y flip happens with the image); GL's front face is
    // counter-clockwise.
    const u32 Cull = rs[D3DRS_CULLMODE];
    m_GL.Enable(gldev_glstate::CAP_CULL_FACE, Cull == D3DCULL_CW || Cull == D3DCULL_CCW);
    if (Cull == D3DCULL_CW || Cull == D3DCULL_CCW)
    {
        m_GL.FrontFace(GL_CCW);
        m_GL.CullFace(Cull == D3DCULL_CW ? GL_BACK : GL_FRONT);
    }
    switch (rs[D3DRS_FILLMODE])
    {
    case D3DFILL_POINT: m_GL.PolygonMode(GL_POINT); break;
    case D3DFILL_WIREFRAME: m_GL.PolygonMode(GL_LINE); break;
    default: m_GL.PolygonMode(GL_FILL); break;
    }
    m_GL.ShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    // The state holds the bits of a float. A size outside 1 to 64, or one that is not a number,
    // becomes 1.
    f32 Size = d3d_DW2F(rs[D3DRS_POINTSIZE]);
    m_GL.PointSize(Size >= 1.0f && Size <= 64.0f ? Size : 1.0f);
    m_GL.Enable(gldev_glstate::CAP_DITHER, false);
}

// How a level goes to GL: the storage format, and for plain pixels the order and type of the data
// in memory. For compressed data only the storage format is used.
struct gldev_glformat
{
    GLint Internal;
    GLenum Format;
    GLenum Type;
    bool bCompressed;
};

// Finds the GL layout whose memory matches the D3D one, so rows go up without conversion. A8R8G8B8
// is a little-endian word with blue in the first byte, hence GL_BGRA. False means the format
// cannot be uploaded.
static bool gldev_GetGLFormat(D3DFORMAT Format, bool bS3TC, gldev_glformat& f)
{
    f.bCompressed = false;
    switch (Format)
    {
    case D3DFMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
    case D3DFMT_X8R8G8B8: f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
    case D3DFMT_R8G8B8: f = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false}; return true;
    case D3DFMT_R5G6B5: f = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false}; return true;
    case D3DFMT_X1R5G5B5: f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false}; return true;
    case D3DFMT_A1R5G5B5: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false}; return true;
    case D3DFMT_A4R4G4B4: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false}; return true;
    case D3DFMT_X4R4G4B4: f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false}; return true;
    case D3DFMT_A8: f = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, false}; return true;
    case D3DFMT_L8: f = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false}; return true;
    case D3DFMT_A8L8: f = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false}; return true;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        if (!bS3TC)
        {
            // Decompressed on upload.
            f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
            return true;
        }
        f.Format = 0;
        f.Type = 0;
        f.bCompressed = true;
        f.Internal = Format == D3DFMT_DXT1 ? (GLint)GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                     : (Format == D3DFMT_DXT2 || Format == D3DFMT_DXT3) ? (GLint)GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                          : (GLint)GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        return true;
    default:
        return false;
    }
}

// Makes the GL texture if there is none and sends the levels that changed. It leaves the texture
// bound to the active unit, which ApplySampler needs afterwards, so the caller has to choose the
// unit first.
void gl_device::UploadTexture(IDirect3DTexture8* pTex)
{
    if (!pTex->m_DeviceName)
    {
        GLuint Name = 0;
        glGenTextures(1, &Name);
        m_TextureNames++;
        pTex->m_DeviceName = Name;
        pTex->m_DeviceLevels = 0;
        // No real sampler setting matches this filler, so the first ApplySampler sends its full
        // set of parameters.
        for (u32& s : pTex->m_DeviceState)
            s = 0xFFFFFFFFu;
        m_GL.BindTexture(Name);
        // GL expects a chain down to 1x1 by default and treats a texture with fewer levels as
        // incomplete; this tells it where the chain ends.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)pTex->GetLevelCount() - 1);
    }
    else
        m_GL.BindTexture(pTex->m_DeviceName);
    u32 Dirty = pTex->GetDirtyMask();
    if (!Dirty)
        return;
    gldev_glformat f;
    D3DFORMAT Format = pTex->GetFormat();
    if (!gldev_GetGLFormat(Format, m_Api.bS3TC, f))
        return;
    // Levels without storage on the device yet go up whole.
    const u32 Fresh = ~pTex->m_DeviceLevels;
    // The masks have one bit per level, hence the limit of 32. Levels that are not dirty keep what
    // GL already has.
    for (u32 Level = 0; Level < pTex->GetLevelCount() && Level < 32; Level++)
    {
        if (!(Dirty & (1u << Level)))
            continue;
        u32 w = pTex->GetWidth(Level), h = pTex->GetHeight(Level);
        const u8* pData = pTex->GetLevelData(Level);
        pTex->m_DeviceLevels |= Level < 32 ? 1u << Level : 0u;
        RECT Area;
        // Part of a level already on the device goes up in place (a picture
        // written into a kept texture): only the rows and columns changed.
        if (Level == 0 && (Dirty & 1u) && !(Fresh & 1u) && !f.bCompressed && !d3d_IsDXTFormat(Format) &&
            d3d_GetFormatBytes(Format) == 4 && pTex->GetDirtyArea(&Area) && Area.left >= 0 && Area.top >= 0 &&
            Area.left < Area.right && Area.top < Area.bottom && u32(Area.right) <= w && u32(Area.bottom) <= h)
        {
            // The row length is counted in pixels, so the pitch is divided by the 4 bytes of a
            // pixel. It lets GL step over the rest of each row when the changed area is narrower
            // than the level.
            const s32 Pitch = pTex->GetLevelPitch(0);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, Pitch / 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top,
                            f.Format, f.Type, pData + size_t(Area.top) * size_t(Pitch) + size_t(Area.left) * 4);
            // Back to 0, meaning rows as wide as the image; the other uploads rely on that.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        else if (f.bCompressed)
            m_Api.CompressedTexImage2D(GL_TEXTURE_2D, (GLint)Level, (GLenum)f.Internal, (GLsizei)w, (GLsizei)h, 0,
                                       (GLsizei)pTex->GetLevelSize(Level), pData);
        else if (d3d_IsDXTFormat(Format))
        {
            std::vector<u32> Pixels((size_t)w * h);
            u32 BlockBytes = Format == D3DFMT_DXT1 ? 8 : 16;
            // Rounded up to whole blocks: a side of 10 takes 3 blocks. The pixels of the last
            // blocks that lie outside the level are left out when copying.
            u32 Bw = (w + 3) / 4, Bh = (h + 3) / 4;
            for (u32 by = 0; by < Bh; by++)
                for (u32 bx = 0; bx < Bw; bx++)
                {
                    u32 Block[16];
                    d3dx_DecodeBlock(Format, pData + (by * Bw + bx) * BlockBytes, Block);
                    for (u32 y = 0; y < 4; y++)
                        for (u32 x = 0; x < 4; x++)
                            if (bx * 4 + x < w && by * 4 + y < h)
                                Pixels[(by * 4 + y) * w + bx * 4 + x] = Block[y * 4 + x];
                }
            glTexImage2D(GL_TEXTURE_2D, (GLint)Level, f.Internal, (GLsizei)w, (GLsizei)h, 0, f.Format, f.Type,
                         Pixels.data());
        }
        else
            glTexImage2D(GL_TEXTURE_2D, (GLint)Level, f.Internal, (GLsizei)w, (GLsizei)h, 0, f.Format, f.Type, pData);
    }
    // Only after the loop, and not reached for an unknown format, so such a texture stays dirty
    // and is tried again at the next draw.
    pTex->ClearDirtyMask();
}

static GLint gldev_Address(u32 a, bool bMirrorClamp)
{
    switch (a)
    {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return bMirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// GL 2.1 keeps sampling settings in the texture object; the stage's states
// are given to the texture bound to it whenever they differ.
static void gldev_SamplerWant(const u32* t, u32 Want[8])
{
    // Gathers the stage states that matter for sampling into one array, which is compared with the
    // one kept in the texture. A state that ApplySampler uses must be in here, or its change goes
    // unnoticed.
    Want[0] = t[D3DTSS_ADDRESSU];
    Want[1] = t[D3DTSS_ADDRESSV];
    Want[2] = t[D3DTSS_MAGFILTER];
    Want[3] = t[D3DTSS_MINFILTER];
    // Two small values share an entry: mip filter 2 with top level 3 gives 0x302.
    Want[4] = t[D3DTSS_MIPFILTER] | (t[D3DTSS_MAXMIPLEVEL] << 8);
    Want[5] = t[D3DTSS_MAXANISOTROPY];
    Want[6] = t[D3DTSS_BORDERCOLOR];
    Want[7] = t[D3DTSS_MIPMAPLODBIAS];
}

// Sends the sampler settings to the bound texture if they differ from what it last got. It must
// follow UploadTexture, which binds the texture and prepares m_DeviceState.
void gl_device::ApplySampler(IDirect3DTexture8* pTex, u32 Stage)
{
    const u32* t = m_TSS[Stage];
    u32 Want[8];
    gldev_SamplerWant(t, Want);
    if (q_memcmp(Want, pTex->m_DeviceState, sizeof(Want)) == 0)
        return;
    q_memcpy(pTex->m_DeviceState, Want, sizeof(Want));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, gldev_Address(Want[0], m_Api.bMirrorClamp));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, gldev_Address(Want[1], m_Api.bMirrorClamp));
    u32 Mag = t[D3DTSS_MAGFILTER], Min = t[D3DTSS_MINFILTER], Mip = t[D3DTSS_MIPFILTER];
    bool bAniso = Mag == D3DTEXF_ANISOTROPIC || Min == D3DTEXF_ANISOTROPIC;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Mag == D3DTEXF_POINT || Mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
    bool bMinLinear = !(Min == D3DTEXF_POINT || Min == D3DTEXF_NONE);
    GLint MinGL;
    // GL has one setting for the filter within a level and the one between levels. With a single
    // level, or no mip filter, a variant without mipmaps is chosen.
    if (Mip == D3DTEXF_NONE || pTex->GetLevelCount() == 1)
        MinGL = bMinLinear ? GL_LINEAR : GL_NEAREST;
    else if (Mip == D3DTEXF_POINT)
        MinGL = bMinLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        MinGL = bMinLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinGL);
    // The largest level used: MAXMIPLEVEL, and level 0 alone without mip filtering.
    u32 Base = t[D3DTSS_MAXMIPLEVEL];
    // Limits the base to the last level: a wish for 5 in a texture of 4 levels uses level 3.
    if (Base >= pTex->GetLevelCount())
        Base = pTex->GetLevelCount() - 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, (GLint)Base);
    if (m_Api.bAnisotropy)
    {
        // Taken from the stage only if one of its filters is anisotropic. A state of 0 counts as
        // 1, the smallest value GL accepts, and the driver's maximum is the upper limit.
        f32 A = bAniso ? (f32)(t[D3DTSS_MAXANISOTROPY] ? t[D3DTSS_MAXANISOTROPY] : 1) : 1.0f;
        if (A > m_Api.MaxAnisotropy)
            A = m_Api.MaxAnisotropy;
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, A);
    }
    GLfloat Border[4];
    gldev_Color4(Border, t[D3DTSS_BORDERCOLOR]);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, Border);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, d3d_DW2F(t[D3DTSS_MIPMAPLODBIAS]));
}

// Handles the stages the key marks as textured; BuildKey set that mark from m_Textures in the same
// draw, so the pointers used here are not null.
void gl_device::BindTextures(const glprog_key& Key)
{
    for (u32 s = 0; s < Key.StageCount; s++)
    {
        if (!Key.Stages[s].Texture)
            continue;
        // A texture uploaded, bound to its unit and sampled as the stage
        // says already needs no call, nor its unit made active.
        IDirect3DTexture8* pTex = m_Textures[s];
        // All three must hold: the texture exists in GL, its contents are up to date and it is
        // bound to this very unit. The sampler comparison then decides whether anything is left to
        // do.
        if (pTex->m_DeviceName && !pTex->GetDirtyMask() && m_GL.IsBound(s, pTex->m_DeviceName))
        {
            u32 Want[8];
            gldev_SamplerWant(m_TSS[s], Want);
            if (q_memcmp(Want, pTex->m_DeviceState, sizeof(Want)) == 0)
                continue;
        }
        // The unit comes first, since the bind and the parameters that follow act on the active
        // one.
        m_GL.ActiveTexture(s);
        UploadTexture(m_Textures[s]);
        ApplySampler(m_Textures[s], s);
    }
}

// Walks through the vertex in the fixed order of the layout and points an attribute at each part.
// It uses the full FVF of the draw and not the reduced one from the key, because the offsets
// depend on parts the program does not read.
void gl_device::SetupAttributes(u32 FVF, const u8* pBase, u32 Stride)
{
    u32 Want = 0;
    const u8* p = pBase;
    u32 Pos = FVF & D3DFVF_POSITION_MASK;
    // The pointers lead into CPU memory, with no GL buffer involved, so the vertex data must stay
    // in place until the draw call has returned. Screen-space positions have a fourth float.
    m_GL.VertexAttribPointer(GLDEV_ATTR_POS, Pos == D3DFVF_XYZRHW ? 4 : 3, GL_FLOAT, GL_FALSE, (GLsizei)Stride, p);
    Want |= 1u << GLDEV_ATTR_POS;
    switch (Pos)
    {
    case D3DFVF_XYZ: p += 12; break;
    case D3DFVF_XYZRHW: p += 16; break;
    default: p += 12 + 4 * ((Pos - D3DFVF_XYZ) / 2); break; // blend weights are skipped
    }
    if (FVF & D3DFVF_NORMAL)
    {
        m_GL.VertexAttribPointer(GLDEV_ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, (GLsizei)Stride, p);
        Want |= 1u << GLDEV_ATTR_NORMAL;
        p += 12;
    }
    // A point size in the vertex is stepped over and not used.
    if (FVF & D3DFVF_PSIZE)
        p += 4;
    if (FVF & D3DFVF_DIFFUSE)
    {
        // The colour is sent as four bytes scaled to 0..1. In memory a D3DCOLOR begins with blue,
        // so the attribute arrives as blue, green, red, alpha.
        m_GL.VertexAttribPointer(GLDEV_ATTR_DIFFUSE, 4, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)Stride, p);
        Want |= 1u << GLDEV_ATTR_DIFFUSE;
        p += 4;
    }
    if (FVF & D3DFVF_SPECULAR)
    {
        m_GL.VertexAttribPointer(GLDEV_ATTR_SPECULAR, 4, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)Stride, p);
        Want |= 1u << GLDEV_ATTR_SPECULAR;
        p += 4;
    }
    u32 Sets = (FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (u32 i = 0; i < Sets && i < 8; i++)
    {
        // The two size bits do not count upwards: 0 stands for 2 floats, 1 for 3, 2 for 4 and 3
        // for 1.
        static const u32 s_Dims[4] = {2, 3, 4, 1};
        u32 Dims = s_Dims[(FVF >> (16 + 2 * i)) & 3];
        m_GL.VertexAttribPointer(GLDEV_ATTR_TEX0 + i, (GLint)Dims, GL_FLOAT, GL_FALSE, (GLsizei)Stride, p);
        Want |= 1u << (GLDEV_ATTR_TEX0 + i);
        p += 4 * Dims;
    }
    // Names exactly the arrays this layout has, so that none from an earlier draw stays enabled
    // with an old pointer.
    m_GL.EnableArrays(Want);
}

// The common end of the four draw calls. VertexCount is the number of indices for an indexed draw,
// and MaxVertices how many vertices lie behind pVertices. It checks the data first, then brings GL
// to the current state, and last draws, unless the draw mode holds it back.
HRESULT gl_device::Draw(D3DPRIMITIVETYPE Type, u32 PrimitiveCount, const u8* pVertices, u32 Stride, u32 VertexCount,
                        const void* pIndices, bool b32, u32 MaxVertices)
{
    MakeCurrent();
    if (m_LossState)
        return D3D_OK; // a lost device draws nothing and says nothing
    u32 FVF = m_FVF;
    u32 Size = d3d_GetFVFSize(FVF);
    // The stride may be larger than the layout, with unused bytes between vertices, but not
    // smaller.
    if (!pVertices || Size == 0 || Stride < Size || PrimitiveCount == 0 || VertexCount == 0)
        return D3DERR_INVALIDCALL;
    // Never let GL read past the vertex data.
    if (pIndices)
    {
        // Reads every index once per draw to find the largest. With 100 vertices, index 99 passes
        // and 100 is refused.
        u32 Max = 0;
        for (u32 i = 0; i < VertexCount; i++)
        {
            u32 Index = b32 ? ((const u32*)pIndices)[i] : ((const u16*)pIndices)[i];
            if (Index > Max)
                Max = Index;
        }
        if (Max >= MaxVertices)
        {
            q_DebugMsg("gl_device: index %u past the %u vertices of the stream\n", Max, MaxVertices);
            return D3DERR_INVALIDCALL;
        }
    }
    else if (VertexCount > MaxVertices)
        return D3DERR_INVALIDCALL;

    // After the checks on purpose: a null device still reports bad draws as the real one does.
    if (m_bNull)
        return D3D_OK;
    glprog_key Key;
    glprog_modes Modes;
    BuildKey(Key, Modes, FVF);
    glprog* pProg = GetProgram(Key);
    if (!pProg)
        return D3DERR_INVALIDCALL;
    bool bRHW = (FVF & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    // The program has to be in use before SetUniforms, as GL sends uniforms to the current one.
    m_GL.UseProgram(pProg->Program);
    SetUniforms(pProg, Key, Modes);
    BindTextures(Key);
    ApplyFixedStates(bRHW);
    SetupAttributes(FVF, pVertices, Stride);
    GLenum Mode = gldev_PrimMode(Type);
    // Everything up to here was done as for a real draw, so the cost of preparing draws can be
    // measured without the rasteriser.
    if (m_DrawMode == GLDEV_DRAW_NO_RASTER)
    {
        m_DrawCalls++;
        return D3D_OK;
    }
    if (m_DrawMode == GLDEV_DRAW_PROBE)
    {
        // The driver builds its code for the states, the kinds of texture
        // (format, sides of a power of two or not, levels) and their
        // samplers and the vertex layout; the uniforms, the vertices and
        // which texture of a kind is bound are no part of it.
        u64 Hash = m_GL.DrawStateHash(Q_FNV1A64_START);
        // The last value tells the kind of index: 0 for none, 1 for 16 bits, 2 for 32 bits;
        // gldev_draw_state uses the same numbers. The hash is taken after the states, textures and
        // arrays were set, since it reads what m_GL holds by then.
        const u32 Extra[4] = {FVF, Stride, (u32)Mode, pIndices ? (b32 ? 2u : 1u) : 0u};
        Hash = q_Fnv1a64(Extra, sizeof(Extra), Hash);
        for (u32 s = 0; s < Key.StageCount; s++)
            if (Key.Stages[s].Texture)
            {
                const IDirect3DTexture8* pTex = m_Textures[s];
                const u32 W = pTex->GetWidth(0), H = pTex->GetHeight(0);
                // A side is a power of two if it shares no bit with itself minus 1: 256 & 255 is
                // 0, while 300 & 299 is 296.
                const u32 Kind[4] = {(u32)pTex->GetFormat(), (W & (W - 1)) == 0, (H & (H - 1)) == 0, pTex->GetLevelCount()};
                Hash = q_Fnv1a64(Kind, sizeof(Kind), Hash);
                Hash = q_Fnv1a64(pTex->m_DeviceState, sizeof(pTex->m_DeviceState), Hash);
            }
        // The set already has this combination, so nothing is drawn. If it came from a list, this
        // is the moment it proves needed, and it moves to the list to keep.
        if (!m_Probed.insert(Hash).second)
        {
            if (!m_bDrawingList)
                KeepListedState(Hash);
            return D3D_OK;
        }
        LogDrawState(Hash, Key, FVF, Stride, Type, pIndices ? (b32 ? 2u : 1u) : 0u);
        // One primitive, cut to the pixel the probe frame's clear covers.
        VertexCount = std::min(VertexCount, d3d_GetVertexCount(Type, 1));
        s32 Fbh = 0;
        gldisplay_GetClientSize(m_hTarget, NULL, &Fbh);
        m_GL.Enable(gldev_glstate::CAP_SCISSOR_TEST, true);
        // The top-left pixel of the viewport, counted from the bottom of the frame.
        glScissor((GLint)m_Viewport.X, Fbh - (GLint)m_Viewport.Y - 1, 1, 1);
    }
    m_DrawCalls++;
    if (pIndices)
        glDrawElements(Mode, (GLsizei)VertexCount, b32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, pIndices);
    else
        glDrawArrays(Mode, 0, (GLsizei)VertexCount);
    // Puts the scissor test back to off, as the other draws and the end of Clear leave it.
    if (m_DrawMode == GLDEV_DRAW_PROBE)
        m_GL.Enable(gldev_glstate::CAP_SCISSOR_TEST, false);
    return D3D_OK;
}

// ---- the draw-state list ----------------------------------------------------------------------

// A combination drawn for the first time: while a list is drawn, one the
// list named; else one the probe draws needed that no list gave the driver
// (so the list did not cover what they draw, and is replaced by what they use).
void gl_device::LogDrawState(u64 Hash, const glprog_key& Key, u32 FVF, u32 Stride, D3DPRIMITIVETYPE Type, u32 Index)
{
    if (!m_bDrawingList)
        m_NewStates++;
    // A full list drops further combinations, but they were counted above all the same, so
    // ExtGetDrawStates still sees that the old list fell short.
    if ((m_bDrawingList ? m_ListStates.size() : m_DrawStates.size()) >= GLDEV_DRAW_STATES_MAX)
        return;
    gldev_draw_state R;
    q_memset(&R, 0, sizeof(R));
    R.FVF = FVF;
    R.Stride = Stride;
    R.Type = (u32)Type;
    R.Index = Index;
    const std::vector<const D3DLIGHT8*>& Lights = ActiveLights();
    for (const D3DLIGHT8* pLight : Lights)
    {
        if (R.Lights == 8)
            break;
        if (pLight->Type == D3DLIGHT_SPOT)
            R.Spots |= 1u << R.Lights;
        R.Lights++;
    }
    for (u32 s = 0; s < Key.StageCount && s < 8; s++)
        if (Key.Stages[s].Texture && m_Textures[s])
        {
            const IDirect3DTexture8* pTex = m_Textures[s];
            const u32 W = pTex->GetWidth(0), H = pTex->GetHeight(0);
            R.TexFormat[s] = (u32)pTex->GetFormat();
            // Bit 0 means a width that is a power of two, bit 1 the same for the height, and the
            // level count is stored from bit 8: 256 x 300 with 9 levels gives 1 + 9 * 256 = 2305.
            // DrawRecordedState reads it back the same way.
            R.TexKind[s] = ((W & (W - 1)) == 0 ? 1u : 0u) | ((H & (H - 1)) == 0 ? 2u : 0u) |
                           (std::min<u32>(pTex->GetLevelCount(), 255u) << 8);
        }
    // The complete state arrays are stored, not just what the key uses, because DrawRecordedState
    // puts them back whole.
    q_memcpy(R.RS, m_RS, sizeof(R.RS));
    q_memcpy(R.TSS, m_TSS, sizeof(R.TSS));
    if (m_bDrawingList)
    {
        // The index is taken before the push, so it is the place the record is about to get.
        m_ListIndex[Hash] = (u32)m_ListStates.size();
        m_ListStates.push_back(R);
    }
    else
        m_DrawStates.push_back(R);
}

// A combination a list drew that a probe draw uses: it goes to the list to keep, once.
void gl_device::KeepListedState(u64 Hash)
{
    const auto It = m_ListIndex.find(Hash);
    if (It == m_ListIndex.end())
        return;
    if (m_DrawStates.size() < GLDEV_DRAW_STATES_MAX)
        m_DrawStates.push_back(m_ListStates[It->second]);
    // Erased even if the list to keep is full, so a combination is looked at once and cannot be
    // added twice.
    m_ListIndex.erase(It);
}

constexpr u32 GLDEV_STAND_IN_MAX_LEVELS = 11; // a stand-in texture's side is at most 1024

// Draws a record as GLDEV_DRAW_PROBE draws a draw made in its states: one
// primitive of zero vertices, with textures of the record's kinds (small
// ones: their size is no part of what the driver builds) and stand-in lights
// of its kinds, then puts every device state back. False for a record that
// names no drawable combination.
bool gl_device::DrawRecordedState(const gldev_draw_state& R)
{
    if (gldev_UndrawableReason(R))
        return false;
    const D3DPRIMITIVETYPE Type = (D3DPRIMITIVETYPE)R.Type;
    const u32 Count = d3d_GetVertexCount(Type, 1);
    IDirect3DTexture8* Stand[8] = {};
    bool bMade = true;
    for (u32 s = 0; s < 8 && bMade; s++)
    {
        if (!R.TexFormat[s])
            continue;
        const u32 Levels = std::clamp<u32>((R.TexKind[s] >> 8) & 0xFF, 1, GLDEV_STAND_IN_MAX_LEVELS);
        // The size whose full chain has that many levels: 9 levels need a side of 256, which
        // halves down to 1 in 8 steps.
        const u32 Side = 1u << (Levels - 1);
        // A power of two, or not, with room for the levels (and whole blocks of a compressed format).
        const auto Length = [Side](bool bPow2) { return bPow2 ? std::max(Side, 4u) : Side < 8 ? 12u : Side + 4; };
        // With 9 levels, a power-of-two side is 256 and another one 260; below 8 it is 12, because
        // 4 + 4 would be a power of two again. TexKind's bits 0 and 1 choose for width and height
        // separately. A failure ends the loop and nothing is drawn.
        bMade = SUCCEEDED(CreateTexture(Length(R.TexKind[s] & 1), Length(R.TexKind[s] & 2), Levels, 0,
                                        (D3DFORMAT)R.TexFormat[s], D3DPOOL_MANAGED, &Stand[s]));
    }
    HRESULT Result = D3DERR_INVALIDCALL;
    if (bMade)
    {
        // From here to the end of the block the device holds foreign state, so there must be no
        // early return in between. Transforms, material and viewport are left alone, since they
        // reach the program as uniforms only.
        std::vector<u32> States(m_RS, m_RS + D3DRS_MAX);
        std::vector<u32> Stages(&m_TSS[0][0], &m_TSS[0][0] + 8 * D3DTSS_MAX);
        IDirect3DTexture8* Textures[8];
        q_memcpy(Textures, m_Textures, sizeof(Textures));
        const u32 FVF = m_FVF;
        std::unordered_map<u32, D3DLIGHT8> Lights;
        std::unordered_map<u32, s32> Enabled;
        // Swapping empties the device's maps without copying a light, and the entries stay where
        // they are in memory, ready to be swapped back.
        Lights.swap(m_Lights);
        Enabled.swap(m_LightEnabled);
        const gldev_draw_mode Mode = m_DrawMode;

        q_memcpy(m_RS, R.RS, sizeof(m_RS));
        q_memcpy(m_TSS, R.TSS, sizeof(m_TSS));
        q_memcpy(m_Textures, Stand, sizeof(m_Textures));
        m_FVF = R.FVF;
        for (u32 i = 0; i < R.Lights; i++)
        {
            D3DLIGHT8 Light;
            q_memset(&Light, 0, sizeof(Light));
            Light.Type = (R.Spots >> i) & 1 ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
            Light.Range = 1.0f;
            Light.Attenuation0 = 1.0f;
            m_Lights[i] = Light;
            m_LightEnabled[i] = 1;
        }
        m_bActiveLightsStale = true;
        m_LightGen++;
        m_DrawMode = GLDEV_DRAW_PROBE;
        static const u8 s_Zero[GLDEV_DRAW_STATES_MAX_STRIDE * 3] = {};
        static const u16 s_Index16[3] = {0, 1, 2};
        static const u32 s_Index32[3] = {0, 1, 2};
        const void* pIndices = R.Index == 1 ? (const void*)s_Index16 : R.Index == 2 ? (const void*)s_Index32 : nullptr;
        // The zero vertices all fall on one point; what counts is that the driver sees the draw
        // with these states. Three vertices are offered, enough for one primitive of any type.
        Result = Draw(Type, 1, s_Zero, R.Stride, Count, pIndices, R.Index == 2, 3);

        m_DrawMode = Mode;
        q_memcpy(m_RS, States.data(), sizeof(m_RS));
        q_memcpy(m_TSS, Stages.data(), sizeof(m_TSS));
        q_memcpy(m_Textures, Textures, sizeof(m_Textures));
        m_FVF = FVF;
        m_Lights.swap(Lights);
        m_LightEnabled.swap(Enabled);
        m_bActiveLightsStale = true;
        m_LightGen++;
    }
    // Only after m_Textures has its old pointers again, as a release may destroy the texture.
    for (IDirect3DTexture8* pTex : Stand)
        if (pTex)
            pTex->Release();
    return SUCCEEDED(Result);
}

// Returns the combinations to store for the next run, or an empty result when the present list
// needs no replacement.
std::vector<u8> gl_device::ExtGetDrawStates()
{
    // Nothing to keep while every combination the probe draws used was one a
    // list drew: that list stands as it is.
    if (m_NewStates == 0)
        return {};
    return gldev_WriteDrawStates(m_DrawStates);
}

// Draws listed combinations ahead of time, within a time budget. It returns how many records were
// dealt with, so a caller can go on from there in a later frame; records not reached are in
// neither count of the tally.
u32 gl_device::ExtDrawStates(const gldev_draw_state* pRecords, u32 Count, f32 BudgetMs, q_time_source_fn pClock,
                             gldev_states_tally* pTally)
{
    gldev_states_tally Tally;
    u32 Done = 0;
    MakeCurrent();
    if (!pRecords || m_bNull || m_LossState)
    {
        // Nothing can be drawn in this state. The records count as left and as done, so a caller
        // that loops until all are done comes to an end.
        Tally.Left = (s32)Count;
        Done = Count;
    }
    else
    {
        const q_time_source_fn Clock = pClock ? pClock : q_GetTime;
        const qtick Start = Clock();
        m_bDrawingList = true;
        // The clock is checked before each record, so a single slow one may overrun the budget,
        // and a budget of 0 draws nothing.
        for (; Done < Count && q_TicksToMs(Clock() - Start) < BudgetMs; Done++)
        {
            const u32 Before = m_DrawCalls;
            // Draw also succeeds for a combination that was drawn before, without giving GL
            // anything. The draw counter tells the two apart, and such a repeat goes to Left.
            if (DrawRecordedState(pRecords[Done]) && m_DrawCalls != Before)
                Tally.Drawn++;
            else
                Tally.Left++;
        }
        m_bDrawingList = false;
    }
    if (pTally)
    {
        // Added and not assigned, so one tally can sum up several calls.
        pTally->Drawn += Tally.Drawn;
        pTally->Left += Tally.Left;
    }
    return Done;
}

HRESULT gl_device::DrawPrimitive(D3DPRIMITIVETYPE Type, u32 StartVertex, u32 PrimitiveCount)
{
    if (!m_pStream || m_StreamStride == 0)
        return D3DERR_INVALIDCALL;
    // Whole vertices in the buffer: 2400 bytes at a stride of 24 are 100. Starting at vertex 90,
    // Draw is told that 10 remain and refuses more.
    u32 Total = m_pStream->GetSize() / m_StreamStride;
    if (StartVertex >= Total)
        return D3DERR_INVALIDCALL;
    return Draw(Type, PrimitiveCount, m_pStream->GetData() + (size_t)StartVertex * m_StreamStride, m_StreamStride,
                d3d_GetVertexCount(Type, PrimitiveCount), NULL, false, Total - StartVertex);
}

// The index range the caller passes is ignored; Draw finds the largest index itself.
HRESULT gl_device::DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, u32, u32, u32 StartIndex, u32 PrimitiveCount)
{
    if (!m_pStream || m_StreamStride == 0 || !m_pIndices)
        return D3DERR_INVALIDCALL;
    u32 Total = m_pStream->GetSize() / m_StreamStride;
    if (m_BaseVertex >= Total)
        return D3DERR_INVALIDCALL;
    bool b32 = m_pIndices->GetFormat() == D3DFMT_INDEX32;
    u32 IndexSize = b32 ? 4 : 2;
    u32 Count = d3d_GetVertexCount(Type, PrimitiveCount);
    // Worked out in 64 bits, so a huge start index cannot wrap around and pass. With 16-bit
    // indices, start 30 and count 6 need 72 bytes.
    if ((u64)(StartIndex + (u64)Count) * IndexSize > m_pIndices->GetSize())
        return D3DERR_INVALIDCALL;
    // The vertex pointer is moved by the base vertex, so the number of vertices left shrinks by
    // the same amount and the index check still matches the end of the buffer.
    return Draw(Type, PrimitiveCount, m_pStream->GetData() + (size_t)m_BaseVertex * m_StreamStride, m_StreamStride,
                Count, m_pIndices->GetData() + (size_t)StartIndex * IndexSize, b32, Total - m_BaseVertex);
}

HRESULT gl_device::DrawPrimitiveUP(D3DPRIMITIVETYPE Type, u32 PrimitiveCount, const void* pVertexData,
                                   u32 VertexStride)
{
    u32 Count = d3d_GetVertexCount(Type, PrimitiveCount);
    // The caller's memory has no known size, so the vertex count is taken as the limit and the
    // caller must supply that many vertices.
    return Draw(Type, PrimitiveCount, (const u8*)pVertexData, VertexStride, Count, NULL, false, Count);
}

HRESULT gl_device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE Type, u32 MinIndex, u32 NumVertices, u32 PrimitiveCount,
                                          const void* pIndexData, D3DFORMAT IndexFormat, const void* pVertexData,
                                          u32 VertexStride)
{
    if (!pIndexData)
        return D3DERR_INVALIDCALL;
    // The indices count from the start of the vertex data, so the limit is the end of the stated
    // range: MinIndex 10 with 20 vertices allows indices up to 29.
    return Draw(Type, PrimitiveCount, (const u8*)pVertexData, VertexStride, d3d_GetVertexCount(Type, PrimitiveCount),
                pIndexData, IndexFormat == D3DFMT_INDEX32, MinIndex + NumVertices);
}

// ---- creation ------------------------------------------------------------------------------------------

void d3dobj_RecordRenderer(const char* pVendor, const char* pRenderer, const char* pVersion);

// Makes the context, then the function table, then the device. Until the device exists the context
// belongs to this function, which destroys it if a GL function is missing; afterwards the device's
// destructor does so.
IDirect3DDevice8* gldev_CreateDevice(HWND hWnd, const D3DPRESENT_PARAMETERS& Params)
{
    void* pContext = gldisplay_CreateContext(hWnd, true);
    if (!pContext)
        return NULL;
    gldev_api Api;
    if (!gldev_LoadAPI(Api))
    {
        gldisplay_DestroyContext(pContext);
        return NULL;
    }
    d3dobj_RecordRenderer((const char*)glGetString(GL_VENDOR), (const char*)glGetString(GL_RENDERER),
                          (const char*)glGetString(GL_VERSION));
    return new gl_device(hWnd, pContext, Params, Api);
}

// Works on the GL device itself and not through the extension, so a device of another class gives
// false, as does a null pointer.
bool gldev_SetRenderWindow(IDirect3DDevice8* pDevice, HWND hWnd)
{
    gl_device* p = dynamic_cast<gl_device*>(pDevice);
    return p && p->SetRenderWindow(hWnd);
}

// Through the device's extension, so that a recorder around the GL device forwards them.
void gldev_SetDrawMode(IDirect3DDevice8* pDevice, gldev_draw_mode Mode)
{
    if (d3d_device_ext* e = d3d_GetExt(pDevice))
        e->ExtSetDrawMode(Mode);
}

s32 gldev_GetProgramCount(IDirect3DDevice8* pDevice)
{
    // A device without the extension answers 0, so callers need no check of their own.
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e ? e->ExtProgramCount() : 0;
}

u32 gldev_GetDrawCount(IDirect3DDevice8* pDevice)
{
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e ? e->ExtDrawCalls() : 0;
}

std::vector<u8> gldev_GetDrawStates(IDirect3DDevice8* pDevice)
{
    d3d_device_ext* e = d3d_GetExt(pDevice);
    return e ? e->ExtGetDrawStates() : std::vector<u8>();
}

u32 gldev_DrawStates(IDirect3DDevice8* pDevice, const gldev_draw_state* pRecords, u32 Count, f32 BudgetMs,
                     q_time_source_fn pClock, gldev_states_tally* pTally)
{
    if (d3d_device_ext* e = d3d_GetExt(pDevice))
        return e->ExtDrawStates(pRecords, Count, BudgetMs, pClock, pTally);
    // Without the extension nothing can be drawn; the records are reported as left and as done, as
    // ExtDrawStates does for a null device.
    if (pTally)
        pTally->Left += (s32)Count;
    return Count;
}

// Makes a device without a window or context. The function pointers stay null, and the limits are
// made-up values, so that GetDeviceCaps and the size check in CreateTexture have something to work
// with.
IDirect3DDevice8* gldev_CreateNullDevice(const D3DPRESENT_PARAMETERS& Params)
{
    gldev_api Api;
    q_memset(&Api, 0, sizeof(Api));
    Api.MaxAnisotropy = 16.0f;
    Api.MaxTextureSize = 4096;
    Api.bAnisotropy = true;
    Api.bMirrorClamp = true;
    return new gl_device(NULL, NULL, Params, Api);
}
