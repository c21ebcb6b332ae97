// The decal manager g_DecalMgr: up to 64 textured patches laid on the level's
// collision triangles (blob shadows, marks, glows), projected from a quad
// through a depth, fading over a life time or shown frame by frame, drawn in
// batches of equal texture and blend mode. Main thread only.
#pragma once

#include "Support/Base/Pool/Pool.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 DECAL_MAX = 64;
constexpr s32 DECAL_BLOCK_ITEMS = 32;
constexpr s32 DECAL_INLINE_TRIS = 12;            // triangles held without heap storage
constexpr u32 DECAL_GATHER_ATTR = 0x1000000;     // objects whose triangles take decals
constexpr s32 DECAL_DEPTH_BIAS = 5;
constexpr f32 DECAL_MIN_FACING = 0.1f;           // unit normal . scaled quad normal

// Blend modes (alpha blending is always on).
enum : s32
{
    DECAL_BLEND_ALPHA = 0,    // source alpha, inverse source alpha
    DECAL_BLEND_MULTIPLY = 1, // destination colour, zero
    DECAL_BLEND_DARKEN = 2,   // zero, inverse source colour (blob shadows)
    DECAL_BLEND_ADD = 3,      // one, one
};

struct decal
{
    vector3 InlineVerts[DECAL_INLINE_TRIS * 3];
    f32 InlineUVs[DECAL_INLINE_TRIS * 3 * 2];
    rhandle Texture;
    qcolor Colour;      // drawn now
    qcolor BaseColour;  // at full life
    vector3* pVerts;    // the inline storage or heap arrays
    f32* pUVs;
    s32 nTris;
    s32 HeapTris;       // triangles the heap arrays hold; 0 on inline storage
    s32 BlendMode;
    f32 TimeLeft;
    f32 LifeTime;
    qbool bVisible;
};

class decal_mgr
{
public:
    decal_mgr();
    ~decal_mgr();

    void Init(); // the pool of 64 (once)
    void Kill(); // frees every decal and the pool
    // A decal handle, or -1 when all 64 are in use. Life > 0 fades over it,
    // 0 frees at the next step, < 0 lives until freed (shown frame by frame).
    s32 CreateDecal(s32 BlendMode, f32 LifeTime);
    // Projects the quad c0..c3 through Depth onto the collision triangles; the
    // decal takes over the texture handle (released when the call fails).
    qbool UpdateDecal(s32 Handle, const vector3* pCorners, f32 Depth, rhandle& Texture, const qcolor& Colour,
                      qbool bAttenuate);
    void ShowDecal(s32 Handle);
    void FreeDecal(s32& Handle); // sets Handle to -1 when it named a decal
    void OnAdvanceLogic(f32 Seconds);
    void Render();

    // Inspection for tests: the record of an allocated decal, else NULL.
    const decal* GetDecal(s32 Handle) const;
    s32 GetInUse() const;

private:
    struct decal_pool;
    decal* Lookup(s32 Handle) const;

    decal_pool* m_pPool;
    qbool m_bCreated;
};
extern decal_mgr g_DecalMgr;
