// Enumerations and records of the engine's 3D device interface (d3d8_device.h):
// render and texture-stage states, formats, vertex layouts, lights, material,
// viewport, capabilities. Values are the ones stored in the engine's data files
// (texture arguments, address modes, coordinate indexes), so they are fixed.
// Plain declarations: any thread.
#pragma once

#include "Quendle/Bravik/Linux/win_types.h"

// Held as a number, so on a little-endian machine its bytes lie in memory as blue, green, red,
// alpha. The row converters in d3dx8_tex.cpp read and write A8R8G8B8 in that byte order.
typedef u32 D3DCOLOR; // 0xAARRGGBB

// Each channel is masked to 8 bits, so a value out of range wraps and does not saturate: 256
// becomes 0 and -1 becomes 255. D3DCOLOR_ARGB(255, 1, 2, 3) gives 0xFF010203.
#define D3DCOLOR_ARGB(a, r, g, b) \
    ((D3DCOLOR)((((u32)(a) & 0xFF) << 24) | (((u32)(r) & 0xFF) << 16) | (((u32)(g) & 0xFF) << 8) | ((u32)(b) & 0xFF)))
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xFF, r, g, b)

// ---- result codes ----------------------------------------------------------
#define D3D_OK S_OK
// The top bit makes the HRESULT negative, which is what FAILED tests. The code is ORed into the
// low 16 bits and must stay below 65536: 2156 is 0x86C, so D3DERR_INVALIDCALL is 0x8876086C.
#define D3D_MAKE_ERROR(code) ((HRESULT)(0x88760000u | (u32)(code)))
#define D3DERR_WRONGTEXTUREFORMAT D3D_MAKE_ERROR(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION D3D_MAKE_ERROR(2073)
#define D3DERR_UNSUPPORTEDCOLORARG D3D_MAKE_ERROR(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION D3D_MAKE_ERROR(2075)
#define D3DERR_UNSUPPORTEDALPHAARG D3D_MAKE_ERROR(2076)
#define D3DERR_TOOMANYOPERATIONS D3D_MAKE_ERROR(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER D3D_MAKE_ERROR(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE D3D_MAKE_ERROR(2079)
#define D3DERR_CONFLICTINGRENDERSTATE D3D_MAKE_ERROR(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER D3D_MAKE_ERROR(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE D3D_MAKE_ERROR(2086)
#define D3DERR_DRIVERINTERNALERROR D3D_MAKE_ERROR(2087)
#define D3DERR_NOTFOUND D3D_MAKE_ERROR(2150)
#define D3DERR_MOREDATA D3D_MAKE_ERROR(2151)
// In Direct3D 8 a lost device cannot be reset yet, while D3DERR_DEVICENOTRESET means that it can
// be reset now. A caller has to keep the two apart to know whether to wait or to act.
#define D3DERR_DEVICELOST D3D_MAKE_ERROR(2152)
#define D3DERR_DEVICENOTRESET D3D_MAKE_ERROR(2153)
#define D3DERR_NOTAVAILABLE D3D_MAKE_ERROR(2154)
#define D3DERR_OUTOFVIDEOMEMORY D3D_MAKE_ERROR(380)
#define D3DERR_INVALIDDEVICE D3D_MAKE_ERROR(2155)
// The surface loaders in d3dx8_tex.cpp return this for null pointers, bad rectangles, unsupported
// formats and failed locks alike, so the code alone does not tell which it was.
#define D3DERR_INVALIDCALL D3D_MAKE_ERROR(2156)
#define D3DERR_DRIVERINVALIDCALL D3D_MAKE_ERROR(2157)

// ---- render states -----------------------------------------------------------
enum D3DRENDERSTATETYPE
{
    // Takes a D3DZBUFFERTYPE, so it has three settings and is not a plain on/off switch.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36, // f32 bit pattern
    D3DRS_FOGEND = 37,   // f32 bit pattern
    D3DRS_FOGDENSITY = 38, // f32 bit pattern
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47, // 0..16
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    // The stencil test ANDs both this reference and the stored value with D3DRS_STENCILMASK before
    // comparing them. D3DRS_STENCILWRITEMASK limits only which bits are written.
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    // A D3DCOLOR shared by the texture stages, which read it through D3DTA_TFACTOR, or its alpha
    // alone through D3DTOP_BLENDFACTORALPHA.
    D3DRS_TEXTUREFACTOR = 60,
    // Only the two ends are named. The values between are contiguous, so the state for coordinate
    // set i is D3DRS_WRAP0 + i, for i from 0 to 7.
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    // The four source states take a D3DMATERIALCOLORSOURCE. In Direct3D 8 a vertex colour is used
    // only while D3DRS_COLORVERTEX is on and the vertex has that colour; otherwise the material
    // supplies it.
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153, // accepted and stored; no effect here
    // In Direct3D 8 the point sizes are floats, so they go through the u32 state value as bit
    // patterns, just as the fog distances do.
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_POINTSIZE_MAX = 166,
    // A mask of the D3DCOLORWRITEENABLE bits: 0xF writes the whole pixel, 0x7 leaves the target's
    // alpha as it was.
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_MAX = 256 // size of the state table, not a state
};

enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
// The name tells which winding is thrown away, not which is kept: D3DCULL_CCW drops
// counter-clockwise triangles.
enum D3DCULL { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DFOGMODE { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DMATERIALCOLORSOURCE { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// The incoming value is the left operand and the stored or reference value the right one. With
// D3DCMP_LESSEQUAL as the depth test, a pixel at 0.5 passes over a stored 0.5, which D3DCMP_LESS
// would reject.
enum D3DCMPFUNC
{
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8
};

// The source colour times the source factor is combined with the target colour times the target
// factor, by default as a sum. Ordinary transparency pairs SRCALPHA with INVSRCALPHA: at alpha
// 0.25 the result is a quarter source and three quarters target.
enum D3DBLEND
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    // The colour factor is the smaller of source alpha and 1 minus target alpha; the factor for
    // alpha itself is 1.
    D3DBLEND_SRCALPHASAT = 11,
    // The two BOTH factors are set as the source blend and override the target blend, so
    // D3DRS_DESTBLEND has no say while one is in use.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13
};

// SUBTRACT is source minus target, REVSUBTRACT is target minus source. MIN and MAX compare the two
// colours without applying the blend factors.
enum D3DBLENDOP
{
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5
};

// REPLACE writes D3DRS_STENCILREF. The SAT forms stop at the ends of the range, while INCR and
// DECR wrap: on 8 bits, 255 stays 255 with INCRSAT and becomes 0 with INCR.
enum D3DSTENCILOP
{
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8
};

#define D3DCOLORWRITEENABLE_RED 0x1u
#define D3DCOLORWRITEENABLE_GREEN 0x2u
#define D3DCOLORWRITEENABLE_BLUE 0x4u
#define D3DCOLORWRITEENABLE_ALPHA 0x8u

// ---- texture-stage states ---------------------------------------------------
#define D3D_MAX_TEXTURE_STAGES 8

enum D3DTEXTURESTAGESTATETYPE
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // In Direct3D 8 the four matrix entries, and the luminance scale and offset below, are floats
    // passed as bit patterns.
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19, // f32 bit pattern
    // Index of the largest level that may be used, so a higher number means a smaller picture; 0
    // allows the whole chain.
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    // The third argument, read by the operations with three inputs, D3DTOP_MULTIPLYADD and
    // D3DTOP_LERP.
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    // Chooses where the stage's result goes: D3DTA_CURRENT, which the next stage sees, or
    // D3DTA_TEMP, which a later stage can fetch by name.
    D3DTSS_RESULTARG = 28,
    D3DTSS_MAX = 32 // size of a stage's state table, not a state
};

// Stages run in order from 0. D3DTOP_DISABLE as a colour operation ends the chain there, so later
// stages do nothing even if they are set up.
enum D3DTEXTUREOP
{
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Adds the arguments and subtracts 0.5, so an argument of 0.5 is neutral: 0.7 and 0.5 give
    // 0.7.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    // The sum less the product, which cannot pass 1: 0.5 and 0.5 give 0.75.
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    // For textures whose colour is already multiplied by alpha: argument 1 is added whole, and
    // only argument 2 is scaled by 1 minus the texture's alpha.
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    // Argument 0 plus the product of arguments 1 and 2.
    D3DTOP_MULTIPLYADD = 25,
    // Argument 0 is the weight: 1 gives argument 1, 0 gives argument 2.
    D3DTOP_LERP = 26
};

// Texture arguments: a source in the low bits plus modifiers.
#define D3DTA_SELECTMASK 0x0000000Fu
// The sources are numbers and not flags, so mask with D3DTA_SELECTMASK before comparing. Diffuse
// is 0, hence a cleared argument reads the diffuse colour.
#define D3DTA_DIFFUSE 0x00000000u
#define D3DTA_CURRENT 0x00000001u
#define D3DTA_TEXTURE 0x00000002u
#define D3DTA_TFACTOR 0x00000003u
#define D3DTA_SPECULAR 0x00000004u
#define D3DTA_TEMP 0x00000005u
// The modifiers are real flags above the source number: 0x12 is one minus the texture colour, 0x32
// is one minus its alpha copied to all channels.
#define D3DTA_COMPLEMENT 0x00000010u
#define D3DTA_ALPHAREPLICATE 0x00000020u

enum D3DTEXTUREADDRESS
{
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5
};

enum D3DTEXTUREFILTERTYPE
{
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FLATCUBIC = 4,
    D3DTEXF_GAUSSIANCUBIC = 5
};

// D3DTSS_TEXCOORDINDEX: coordinate set in the low 16 bits, generation mode above.
#define D3DTSS_TCI_PASSTHRU 0x00000000u
// The upper half is also a number, not a set of flags: the reflection mode 0x00030000 is not
// normal and position together. 0x00020001 means camera-space position with coordinate set 1 in
// the low half.
#define D3DTSS_TCI_CAMERASPACENORMAL 0x00010000u
#define D3DTSS_TCI_CAMERASPACEPOSITION 0x00020000u
#define D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR 0x00030000u

enum D3DTEXTURETRANSFORMFLAGS
{
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A flag added to one of the counts. COUNT3 with PROJECTED is 259 and divides the first two
    // coordinates by the third.
    D3DTTFF_PROJECTED = 256
};

// ---- transforms ----------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE
{
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // The texture matrices are contiguous, so stage i uses D3DTS_TEXTURE0 + i for i below
    // D3D_MAX_TEXTURE_STAGES.
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256
};
// Index 0 is D3DTS_WORLD itself. Keep i within 0 to 255: the results then end at 511, the largest
// value this enum, having no fixed underlying type, can hold.
#define D3DTS_WORLDMATRIX(i) ((D3DTRANSFORMSTATETYPE)(256 + (i)))

// Row-vector convention: a point p becomes p * World * View * Projection, and
// m[r][c] is row r, column c. Its 16 floats have the same order as matrix4's
// (matrix4 is the transposed convention stored the other way round), so a
// matrix4 can be passed as it is (d3d_FromMatrix4).
struct D3DMATRIX
{
    f32 m[4][4];
};

// ---- primitives, vertex layouts ------------------------------------------------
enum D3DPRIMITIVETYPE
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    // Draw calls count primitives, not vertices: 10 triangles need 30 vertices as a list but 12 as
    // a strip or a fan, as each triangle after the first adds one vertex.
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6
};

// Flexible vertex format bits; fields follow in this order: position (3 floats,
// 4 with RHW), blend weights, normal (3 floats), point size, diffuse (u32 BGRA
// in memory), specular (u32), then the texture coordinate sets.
#define D3DFVF_POSITION_MASK 0x00Eu
// The position kinds are numbers within the mask, not flags. XYZB1 is 6, which contains the bits
// of both XYZ and XYZRHW, so compare the masked value for equality and do not test single bits.
#define D3DFVF_XYZ 0x002u
#define D3DFVF_XYZRHW 0x004u
#define D3DFVF_XYZB1 0x006u
#define D3DFVF_XYZB2 0x008u
#define D3DFVF_XYZB3 0x00Au
#define D3DFVF_XYZB4 0x00Cu
#define D3DFVF_XYZB5 0x00Eu
#define D3DFVF_NORMAL 0x010u
#define D3DFVF_PSIZE 0x020u
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_SPECULAR 0x080u
// The number of coordinate sets, read by masking and shifting: 0x200 gives 2. XYZ, NORMAL and TEX1
// together are 0x112, a vertex of 12 + 12 + 8 = 32 bytes.
#define D3DFVF_TEXCOUNT_MASK 0xF00u
#define D3DFVF_TEXCOUNT_SHIFT 8
#define D3DFVF_TEX0 0x000u
#define D3DFVF_TEX1 0x100u
#define D3DFVF_TEX2 0x200u
#define D3DFVF_TEX3 0x300u
#define D3DFVF_TEX4 0x400u
#define D3DFVF_TEX5 0x500u
#define D3DFVF_TEX6 0x600u
#define D3DFVF_TEX7 0x700u
#define D3DFVF_TEX8 0x800u
// The codes do not follow the float counts. Two floats is 0, so a set with no size given has two
// coordinates.
#define D3DFVF_TEXTUREFORMAT2 0u
#define D3DFVF_TEXTUREFORMAT1 3u
#define D3DFVF_TEXTUREFORMAT3 1u
#define D3DFVF_TEXTUREFORMAT4 2u
// Each set has two bits from bit 16 up, so eight sets fill the upper half. Set 1 with three floats
// is 1 << 18, or 0x00040000.
#define D3DFVF_TEXCOORDSIZE1(i) (D3DFVF_TEXTUREFORMAT1 << ((i) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE2(i) (D3DFVF_TEXTUREFORMAT2)
#define D3DFVF_TEXCOORDSIZE3(i) (D3DFVF_TEXTUREFORMAT3 << ((i) * 2 + 16))
#define D3DFVF_TEXCOORDSIZE4(i) (D3DFVF_TEXTUREFORMAT4 << ((i) * 2 + 16))

// ---- formats, pools, usage, locks ------------------------------------------------
#define D3D_FOURCC(a, b, c, d) ((u32)(u8)(a) | ((u32)(u8)(b) << 8) | ((u32)(u8)(c) << 16) | ((u32)(u8)(d) << 24))

// The fixed u32 type lets a format hold both small numbers and four-character codes; DXT1 is
// 0x31545844. Uncompressed names list channels from the high bits down, so A8R8G8B8 starts with
// blue in memory.
enum D3DFORMAT : u32
{
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // A DXT1 block of 4x4 pixels takes 8 bytes, the others 16. DXT2 and DXT4 share the layouts of
    // DXT3 and DXT5 but stand for colours premultiplied by alpha; the block coder treats each pair
    // alike and leaves the colours as they are.
    D3DFMT_DXT1 = D3D_FOURCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = D3D_FOURCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = D3D_FOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = D3D_FOURCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = D3D_FOURCC('D', 'X', 'T', '5')
};

enum D3DPOOL
{
    // In Direct3D 8, resources in this pool must be released before a device reset and made again
    // after it, while managed and system-memory ones survive.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3
};

enum D3DRESOURCETYPE
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7
};

#define D3DUSAGE_RENDERTARGET 0x001u
#define D3DUSAGE_DEPTHSTENCIL 0x002u
#define D3DUSAGE_WRITEONLY 0x008u
#define D3DUSAGE_SOFTWAREPROCESSING 0x010u
#define D3DUSAGE_DONOTCLIP 0x020u
#define D3DUSAGE_POINTS 0x040u
#define D3DUSAGE_DYNAMIC 0x200u

#define D3DLOCK_READONLY 0x0010u
#define D3DLOCK_NOSYSLOCK 0x0800u
// A promise not to touch data that earlier draws may still read, so the lock need not wait.
// D3DLOCK_DISCARD instead gives up the whole old contents, and the caller must refill what it
// needs.
#define D3DLOCK_NOOVERWRITE 0x1000u
#define D3DLOCK_DISCARD 0x2000u

#define D3DCLEAR_TARGET 0x1u
#define D3DCLEAR_ZBUFFER 0x2u
#define D3DCLEAR_STENCIL 0x4u

// ---- records ---------------------------------------------------------------------
struct D3DRECT
{
    s32 x1, y1, x2, y2;
};

struct D3DVIEWPORT8
{
    u32 X, Y, Width, Height; // pixels, origin at the top left
    f32 MinZ, MaxZ;
};

struct D3DCOLORVALUE
{
    // Floats with red first, unlike D3DCOLOR, whose bytes in memory start with blue. One cannot be
    // copied over the other.
    f32 r, g, b, a;
};

struct D3DVECTOR
{
    f32 x, y, z;
};

struct D3DMATERIAL8
{
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    f32 Power;
};

enum D3DLIGHTTYPE
{
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3
};

struct D3DLIGHT8
{
    // Decides which fields count: a directional light has no use for Position, Range or the
    // attenuations, and only a spot light uses Falloff, Theta and Phi.
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;  // world space
    D3DVECTOR Direction; // world space
    f32 Range;           // beyond it a point or spot light adds nothing
    f32 Falloff;
    // Light is divided by A0 + A1*d + A2*d*d at distance d. Values 1, 0, 0 give no fading; 0, 1, 0
    // give a quarter at distance 4.
    f32 Attenuation0, Attenuation1, Attenuation2;
    f32 Theta, Phi; // spot inner and outer cone angles, radians
};

struct D3DLOCKED_RECT
{
    // Rows may be padded, so step from row to row by Pitch and not by width times pixel size. The
    // pointer holds only until the surface is unlocked.
    s32 Pitch; // bytes per row (per row of 4x4 blocks for DXT formats)
    void* pBits;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    u32 Usage;
    D3DPOOL Pool;
    u32 Size;
    u32 MultiSampleType;
    u32 Width;
    u32 Height;
};

struct D3DVERTEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    u32 Usage;
    D3DPOOL Pool;
    u32 Size;
    u32 FVF;
};

struct D3DINDEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    u32 Usage;
    D3DPOOL Pool;
    u32 Size;
};

struct D3DGAMMARAMP
{
    // The output level for each 8-bit input, over the full 16-bit range. The neutral ramp is i *
    // 257, which takes 255 to 65535.
    u16 red[256];
    u16 green[256];
    u16 blue[256];
};
#define D3DSGR_NO_CALIBRATION 0x0u
#define D3DSGR_CALIBRATE 0x1u

struct D3DDISPLAYMODE
{
    u32 Width;
    u32 Height;
    u32 RefreshRate;
    D3DFORMAT Format;
};

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3, D3DSWAPEFFECT_COPY_VSYNC = 4 };
enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DSTATEBLOCKTYPE { D3DSBT_ALL = 1, D3DSBT_PIXELSTATE = 2, D3DSBT_VERTEXSTATE = 3 };

#define D3DPRESENTFLAG_LOCKABLE_BACKBUFFER 0x1u
#define D3DCREATE_FPU_PRESERVE 0x02u
#define D3DCREATE_MULTITHREADED 0x04u
#define D3DCREATE_PUREDEVICE 0x10u
// In Direct3D 8 a device is created with exactly one of the three vertex processing flags.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x20u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x40u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x80u
#define D3DADAPTER_DEFAULT 0u
#define D3D_SDK_VERSION 220u

struct D3DPRESENT_PARAMETERS
{
    // In Direct3D 8 a zero width or height in windowed mode takes the size of the window's client
    // area.
    u32 BackBufferWidth;
    u32 BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    u32 BackBufferCount;
    u32 MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    s32 Windowed;
    s32 EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    u32 Flags;
    u32 FullScreen_RefreshRateInHz;
    u32 FullScreen_PresentationInterval;
};

struct D3DADAPTER_IDENTIFIER8
{
    char Driver[512];
    char Description[512];
    u32 DriverVersionLowPart;
    u32 DriverVersionHighPart;
    u32 VendorId;
    u32 DeviceId;
    u32 SubSysId;
    u32 Revision;
    u8 DeviceIdentifier[16];
    u32 WHQLLevel;
};

// Capability bits the engine reads.
#define D3DCAPS2_FULLSCREENGAMMA 0x00020000u
// Each prefix belongs to one field of D3DCAPS8: CAPS2 to Caps2, VTXPCAPS to VertexProcessingCaps,
// PMISCCAPS to PrimitiveMiscCaps and so on. Values recur between them, such as 0x00020000 in Caps2
// and RasterCaps, so a test on the wrong field still compiles.
#define D3DCAPS2_CANCALIBRATEGAMMA 0x00100000u
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000u
#define D3DVTXPCAPS_TEXGEN 0x00000001u
#define D3DVTXPCAPS_MATERIALSOURCE7 0x00000002u
#define D3DVTXPCAPS_DIRECTIONALLIGHTS 0x00000008u
#define D3DVTXPCAPS_POSITIONALLIGHTS 0x00000010u
#define D3DVTXPCAPS_LOCALVIEWER 0x00000020u
#define D3DPMISCCAPS_COLORWRITEENABLE 0x00000080u
#define D3DPMISCCAPS_BLENDOP 0x00000800u
#define D3DPMISCCAPS_TSSARGTEMP 0x00000400u
#define D3DRASTERCAPS_ZBIAS 0x00004000u
#define D3DRASTERCAPS_FOGTABLE 0x00000100u
#define D3DRASTERCAPS_FOGVERTEX 0x00000080u
#define D3DRASTERCAPS_WFOG 0x00100000u
#define D3DRASTERCAPS_ANISOTROPY 0x00020000u
#define D3DPTEXTURECAPS_MIPMAP 0x00004000u
#define D3DPTEXTURECAPS_ALPHA 0x00000004u
#define D3DPTFILTERCAPS_MINFANISOTROPIC 0x00000400u
#define D3DPTFILTERCAPS_MAGFANISOTROPIC 0x04000000u
#define D3DPTADDRESSCAPS_WRAP 0x01u
#define D3DPTADDRESSCAPS_MIRROR 0x02u
#define D3DPTADDRESSCAPS_CLAMP 0x04u
#define D3DPTADDRESSCAPS_BORDER 0x08u
#define D3DPTADDRESSCAPS_MIRRORONCE 0x20u

struct D3DCAPS8
{
    D3DDEVTYPE DeviceType;
    u32 AdapterOrdinal;
    u32 Caps, Caps2, Caps3;
    u32 PresentationIntervals;
    u32 CursorCaps;
    u32 DevCaps;
    u32 PrimitiveMiscCaps;
    u32 RasterCaps;
    u32 ZCmpCaps;
    u32 SrcBlendCaps;
    u32 DestBlendCaps;
    u32 AlphaCmpCaps;
    u32 ShadeCaps;
    u32 TextureCaps;
    u32 TextureFilterCaps;
    u32 CubeTextureFilterCaps;
    u32 VolumeTextureFilterCaps;
    u32 TextureAddressCaps;
    u32 VolumeTextureAddressCaps;
    u32 LineCaps;
    // D3DXCheckTextureRequirements takes the width as the limit for both sides, and uses 2048 if
    // it is 0.
    u32 MaxTextureWidth, MaxTextureHeight;
    u32 MaxVolumeExtent;
    u32 MaxTextureRepeat;
    u32 MaxTextureAspectRatio;
    u32 MaxAnisotropy;
    f32 MaxVertexW;
    f32 GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom;
    f32 ExtentsAdjust;
    u32 StencilCaps;
    u32 FVFCaps;
    u32 TextureOpCaps;
    u32 MaxTextureBlendStages;
    u32 MaxSimultaneousTextures;
    u32 VertexProcessingCaps;
    u32 MaxActiveLights;
    u32 MaxUserClipPlanes;
    u32 MaxVertexBlendMatrices;
    u32 MaxVertexBlendMatrixIndex;
    f32 MaxPointSize;
    u32 MaxPrimitiveCount;
    u32 MaxVertexIndex;
    u32 MaxStreams;
    u32 MaxStreamStride;
    u32 VertexShaderVersion;
    u32 MaxVertexShaderConst;
    u32 PixelShaderVersion;
    f32 MaxPixelShaderValue;
};

// Float render states (fog start, end, density) travel as their bit pattern.
inline u32 d3d_F2DW(f32 f)
{
    // Copies the bits where a cast would convert the number: 1.0f gives 0x3F800000, not 1. Going
    // through memcpy also avoids reading a float through a u32 pointer, which the aliasing rules
    // forbid.
    u32 u;
    __builtin_memcpy(&u, &f, 4);
    return u;
}
inline f32 d3d_DW2F(u32 u)
{
    // The exact inverse of d3d_F2DW, for reading such a state back.
    f32 f;
    __builtin_memcpy(&f, &u, 4);
    return f;
}
