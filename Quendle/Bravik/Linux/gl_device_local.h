// The OpenGL realisation of the 3D device: state tables, the generated-program
// cache and GL entry points. Private to the device's .cpp files.
#pragma once

#include "Quendle/Bravik/Linux/Import/lx_gl_local.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Quendle/Bravik/Linux/d3d8_local.h"

// GL 2.x entry points, loaded through SDL when the context exists.
struct gldev_api
{
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM3FVPROC Uniform3fv;
    PFNGLUNIFORM4FVPROC Uniform4fv;
    PFNGLUNIFORMMATRIX3FVPROC UniformMatrix3fv;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray;
    PFNGLVERTEXATTRIB4FPROC VertexAttrib4f;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLBLENDEQUATIONPROC BlendEquation;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D;
    bool bS3TC;
    bool bAnisotropy;
    bool bMirrorClamp;
    f32 MaxAnisotropy;
    s32 MaxTextureSize;
};

// Everything a generated program depends on. Compared byte for byte.
struct glprog_stage_key
{
    u8 ColorOp, ColorArg[3], AlphaOp, AlphaArg[3]; // Arg[0] = ARG0, [1] = ARG1, [2] = ARG2
    u8 Result;      // 0 current, 1 temp
    u8 Texture;     // 0 none bound, 1 bound
    u8 TexGen;      // 0 pass-through, 1 normal, 2 position, 3 reflection vector
    u8 TexSet;      // coordinate set for pass-through
    u8 TexCount;    // texture transform output count (0 = no transform)
    u8 Projected;
    u8 Pad[2];
};

// The states a game changes while it plays (lights switched on and off,
// fog on or off, the alpha test's comparison, normalising) are no part of the key: a program reads
// them from uniforms (glprog_modes), so the programs built behind the loading
// screen serve the draws whose lights or fog logic changes later, and no
// frame of play waits for a program to be built.
struct glprog_key
{
    u32 FVF;
    u8 Lighting, SpecularEnable, LocalViewer, ColorVertex;
    u8 DiffuseSrc, AmbientSrc, SpecularSrc, EmissiveSrc;
    u8 AlphaTest, StageCount;         // AlphaTest: a comparison other than always is on
    u8 Fog, FogMode;                  // glprog_fog and D3DFOG_* of the fog modes, whether fog is on or not
    u8 LightSlots, SpotLights, Pad[2]; // lights the program can take (2, 4 or 8); a spot light is among them
    glprog_stage_key Stages[8];
};

// How fog is made, by the fog modes (the key's), and a draw's states that its
// program reads from the uniforms u_mode and u_normalize (glprog_modes).
enum glprog_fog : u8
{
    GLPROG_FOG_NONE,
    GLPROG_FOG_TABLE,    // the pixel's factor from its depth
    GLPROG_FOG_VERTEX,   // the vertex stage's factor, interpolated
    GLPROG_FOG_SPECULAR, // the specular colour's alpha is the factor
};
struct glprog_modes
{
    u8 LightCount; // the enabled lights in index order, at most 8
    u8 FogOn;      // fog is enabled
    u8 AlphaFunc;  // D3DCMP_* where the key's AlphaTest is on
    u8 Normalize;  // the camera-space normal is normalised
};

// The uniforms a program may have, in the order of glprog's locations.
enum glprog_uniform
{
    GLU_WORLD, GLU_VIEW, GLU_PROJ, GLU_NORMAL, GLU_TEXMAT, GLU_LPOS, GLU_LDIR, GLU_LDIFF, GLU_LSPEC, GLU_LAMB, GLU_LATT,
    GLU_LSPOT, GLU_MDIFF, GLU_MAMB, GLU_MSPEC, GLU_MEMIS, GLU_MPOWER, GLU_AMBIENT, GLU_TFACTOR, GLU_FOGCOLOR, GLU_FOG,
    GLU_ALPHAREF, GLU_SCREEN, GLU_PIXOFF, GLU_MODE, GLU_NORMALIZE, GLU_COUNT
};
constexpr u32 GLPROG_SHADOW_BYTES = 1760; // the uniforms' values, at most

struct glprog
{
    u32 Program;
    s32 uWorld, uView, uProj, uNormal, uTexMat, uLPos, uLDir, uLDiff, uLSpec, uLAmb, uLAtt, uLSpot;
    s32 uMDiff, uMAmb, uMSpec, uMEmis, uMPower, uAmbient, uTFactor, uFogColor, uFog, uAlphaRef, uScreen, uPixOff, uMode, uNormalize;
    // The values last given to each uniform (a program keeps them): a draw
    // gives the driver only those that changed, as it re-reads every
    // constant of a program whose uniforms were set.
    bool bShadowSet[GLU_COUNT] = {};
    u32 LightGen = 0; // the device's light count when the light uniforms were given (0: never)
    u8 Shadow[GLPROG_SHADOW_BYTES];
};

// State block contents: which entries were recorded and their values.
struct gldev_stateblock
{
    u8 RSSet[D3DRS_MAX];
    u32 RS[D3DRS_MAX];
    u8 TSSSet[8][D3DTSS_MAX];
    u32 TSS[8][D3DTSS_MAX];
    u8 TexSet[8];
    IDirect3DTexture8* Tex[8]; // holds references
    u8 XformSet[24];          // 0 world, 2 view, 3 projection, 16..23 texture
    D3DMATRIX Xform[24];
    bool bViewportSet, bMaterialSet, bFVFSet;
    D3DVIEWPORT8 Viewport;
    D3DMATERIAL8 Material;
    u32 FVF;
    std::unordered_map<u32, D3DLIGHT8> Lights;
    std::unordered_map<u32, s32> LightEnables;
    // The set render and stage states as lists (stage x D3DTSS_MAX + type), made at the first apply.
    std::vector<u16> RSList, TSSList;
    bool bIndexed = false;
};

bool gldev_LoadAPI(gldev_api& Api);
std::string glprog_VertexSource(const glprog_key& Key);
std::string glprog_FragmentSource(const glprog_key& Key);
