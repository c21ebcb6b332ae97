// Immediate-mode drawing. Vertices go straight into one of three dynamic
// vertex buffers used in turn (DISCARD-locked at a batch's first vertex), and
// each batch is drawn once for every active view with that view's viewport
// and camera. No allocation happens while drawing.

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw_local.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"

#include "q_bitmap.h"
#include "q_math.h"
#include "q_memory.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
// Collects vertices, indexed arrays, sprites and bands between draw_Begin and draw_End and submits
// them to Direct3D 8. All state sits in the single s_Draw: draw_Begin fixes the kind, the vertex
// layout and the render states, and picks the batch function that later turns the collected data
// into draw calls. Vertices go through drawi_Append into a locked buffer, while sprites wait in a
// queue because their corners can depend on the view. A batch runs when it is full, when the
// texture changes inside an open primitive, and at draw_End. draw_Init must have succeeded first,
// as drawi_Ready gates the drawing calls.
constexpr s32 DRAWI_SCREEN_STRIDE = 28;
constexpr s32 DRAWI_WORLD_STRIDE = 24;
constexpr s32 DRAWI_NORMAL_STRIDE = 36;
// Sized for the widest layout, so a full batch of 1,200 vertices fits whichever layout is in
// force; the plain world layout fills 28,800 of these bytes.
constexpr s32 DRAWI_BUFFER_BYTES = DRAW_BATCH_VERTICES * DRAWI_NORMAL_STRIDE; // 43,200
// Six indices for each of 300 quads. The same table serves a full batch of plain quads, since
// 1,200 / 4 is also 300.
constexpr s32 DRAWI_QUAD_INDICES = DRAW_MAX_SPRITES * 6;                     // 1,800

// Each flag set has to describe exactly the bytes drawi_Put writes and add up to the matching
// stride: 16 + 4 + 8 = 28 on screen, 12 + 4 + 8 = 24 in the world, and 12 more for a normal.
constexpr u32 DRAWI_FVF_SCREEN = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr u32 DRAWI_FVF_WORLD = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr u32 DRAWI_FVF_NORMAL = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One queued sprite, kept unexpanded until its batch runs. The corner UVs are stored as given, so
// a mirrored sprite is simply one with U0 and U1, or V0 and V1, exchanged.
struct drawi_sprite
{
    vector3 Position;
    f32 Width, Height;
    u32 Color;
    f32 U0, V0;
    f32 U1, V1;
    // Radians; drawi_SpriteCorners converts it to a 16-bit angle.
    f32 Angle;
    // Matters for screen sprites alone: when set, Position is the centre and its z is used; when
    // clear, Position is the top left corner and the depth is fixed at 0.5.
    s32 bRotated;
};
// The nine 4-byte fields after Position take 36 bytes, so this also holds vector3 to 12 bytes.
static_assert(sizeof(drawi_sprite) == 48, "sprite record is 48 bytes");

// Consumes what has been collected and leaves the counts at zero, so the next vertex starts a
// fresh buffer.
typedef void (*drawi_batch_fn)();

struct drawi_state
{
    s32 bEnabled = 1;
    s32 bInit = 0;
    // Neither draw_Init nor draw_Kill clears this table, so registrations outlive a restart of the
    // drawing code.
    draw_flush_fn Flush[DRAW_MAX_FLUSH_CALLBACKS] = {};
    s32 nFlush = 0;

    // Kind and the three layout flags below must not change while vertices are pending, because
    // stride, vertex format and primitive type are worked out from them again when the batch is
    // drawn.
    s32 Kind = 0;
    u32 Flags = 0;
    bool bScreen = false, bTextured = false, bNormals = false;
    drawi_batch_fn Batch = nullptr;
    // Vertices fed before a batch runs by itself. 1,200 divides by 2, 3 and 4, so a full batch of
    // lines, triangles or quads ends on a whole primitive.
    s32 Capacity = DRAW_BATCH_VERTICES;
    s32 nVerts = 0;
    // pWrite moves on with each vertex while pBase stays at the start of the lock, which the
    // rectangle expansion needs to find its corners again. Both are null whenever no buffer is
    // locked.
    u8* pWrite = nullptr;
    u8* pBase = nullptr;
    // True between draw_Begin and draw_End. The texture setters look at it to decide whether
    // pending geometry has to be drawn first.
    bool bOpen = false;

    IDirect3DVertexBuffer8* pVB[3] = {};
    IDirect3DVertexBuffer8* pLocked = nullptr; // the device copy locked for the batch
    s32 CurVB = 0;
    IDirect3DIndexBuffer8* pQuadIB = nullptr;

    drawi_sprite* pSprites = nullptr;
    s32 nSprites = 0;

    // Current colour and texture coordinate, used by draw_Vertex and by draw_Index where no array
    // supplies a value. draw_Begin resets them to opaque white and 0, 0.
    u32 Color = 0xFFFFFFFFu;
    f32 U = 0, V = 0;

    // Caller-owned arrays, borrowed and read at each draw_Index, so they must stay alive until the
    // last index has been fed. Strides are in bytes.
    const u8* pPos = nullptr;
    const u8* pNrm = nullptr;
    s32 PosCount = 0, PosStride = 12;
    const u8* pCol = nullptr;
    s32 ColCount = 0, ColStride = 4;
    const u8* pUV = nullptr;
    s32 UVCount = 0, UVStride = 8;

    matrix4 L2W;
    // Lets the draw use a plain identity matrix in place of L2W. It is cleared by any draw_SetL2W,
    // even one that passes an identity.
    bool bL2WIdentity = true;
    // Kept across primitives and sent to the device by draw_Begin, so a change made inside an open
    // primitive shows from the next one on.
    s32 ZBias = 0;
};

drawi_state s_Draw;

IDirect3DDevice8* drawi_Dev()
{
    return drawx_Device();
}

s32 drawi_Stride()
{
    return s_Draw.bScreen ? DRAWI_SCREEN_STRIDE : (s_Draw.bNormals ? DRAWI_NORMAL_STRIDE : DRAWI_WORLD_STRIDE);
}

u32 drawi_FVF()
{
    return s_Draw.bScreen ? DRAWI_FVF_SCREEN : (s_Draw.bNormals ? DRAWI_FVF_NORMAL : DRAWI_FVF_WORLD);
}

// Offset of U in the current layout.
s32 drawi_UOffset()
{
    // U follows position and colour: 16 + 4 on screen, 12 + 12 + 4 with normals, 12 + 4 in the
    // plain world layout.
    return s_Draw.bScreen ? 20 : (s_Draw.bNormals ? 28 : 16);
}

// Writes one vertex in the current layout. Every vertex of a batch has the
// batch's stride: with the normal layout in force a vertex that brings no
// normal gets a zero one, so it never shifts the vertices after it.
u8* drawi_Put(u8* p, f32 X, f32 Y, f32 Z, const f32* pN, u32 Color, f32 U, f32 V)
{
    // The fourth value is the reciprocal w that a pre-transformed vertex carries; 1 means no
    // perspective. The world layouts copy just the first three.
    f32 f[4] = {X, Y, Z, 1.0f};
    if (s_Draw.bScreen)
    {
        memcpy(p, f, 16);
        p += 16;
    }
    else
    {
        memcpy(p, f, 12);
        p += 12;
        if (s_Draw.bNormals)
        {
            const f32 Zero[3] = {0, 0, 0};
            memcpy(p, pN ? pN : Zero, 12);
            p += 12;
        }
    }
    memcpy(p, &Color, 4);
    f32 uv[2] = {U, V};
    memcpy(p + 4, uv, 8);
    return p + 12;
}

bool drawi_BeginWrite()
{
    // The lock is taken on the copy eng_GetDeviceVB returns, and that pointer is remembered so the
    // unlock reaches the same object even after CurVB moves on. If there is no copy or the lock
    // gives no memory, all three pointers end up null and the caller drops its vertex.
    IDirect3DVertexBuffer8* pCopy = eng_GetDeviceVB(s_Draw.pVB[s_Draw.CurVB]);
    u8* p = nullptr;
    if (pCopy)
        pCopy->Lock(0, 0, &p, D3DLOCK_DISCARD);
    s_Draw.pLocked = p ? pCopy : nullptr;
    s_Draw.pBase = p;
    s_Draw.pWrite = p;
    return p != nullptr;
}

void drawi_EndWrite()
{
    // May be called with nothing locked, as draw_Kill does; it then just clears the pointers.
    if (s_Draw.pLocked)
        s_Draw.pLocked->Unlock();
    s_Draw.pLocked = nullptr;
    s_Draw.pWrite = nullptr;
    s_Draw.pBase = nullptr;
}

void drawi_SetViewTransforms(IDirect3DDevice8* pDevice, const view& View)
{
    eng_SetViewport(View);
    matrix4 I;
    I.Identity();
    // Queued world sprites are already in view space when they reach the buffer, so both world and
    // view become identity and the projection alone is applied. It follows that L2W has no effect
    // on sprites.
    const bool bSprite = s_Draw.Kind == DRAW_SPRITES;
    pDevice->SetTransform(D3DTS_WORLD, d3d_FromMatrix4((s_Draw.bL2WIdentity || bSprite) ? &I : &s_Draw.L2W));
    pDevice->SetTransform(D3DTS_VIEW, d3d_FromMatrix4(bSprite ? &I : &View.GetW2V()));
    pDevice->SetTransform(D3DTS_PROJECTION, d3d_FromMatrix4(&View.GetV2C()));
}

// Draws the current buffer's n vertices in one view, by the kind.
void drawi_DrawBuffer(IDirect3DDevice8* pDevice, const view& View, s32 n)
{
    drawi_SetViewTransforms(pDevice, View);
    // The stride is computed from the layout flags, as is the vertex format set in draw_Begin; the
    // two must agree or the device reads fields at the wrong offsets.
    eng_SetStreamSource(0, s_Draw.pVB[s_Draw.CurVB], u32(drawi_Stride()));
    D3DPRIMITIVETYPE Type = D3DPT_POINTLIST;
    s32 Prims = 0;
    // Left-over vertices are dropped by the integer division: five vertices of DRAW_LINES give 5 /
    // 2 = 2 lines. Strips shorter than one primitive give zero or a negative count, which the
    // check at the end turns into no draw.
    switch (s_Draw.Kind)
    {
    case DRAW_POINTS: Type = D3DPT_POINTLIST, Prims = n; break;
    case DRAW_LINES: Type = D3DPT_LINELIST, Prims = n / 2; break;
    case DRAW_LINE_STRIPS: Type = D3DPT_LINESTRIP, Prims = n - 1; break;
    case DRAW_TRIANGLES: Type = D3DPT_TRIANGLELIST, Prims = n / 3; break;
    case DRAW_TRIANGLE_STRIPS: Type = D3DPT_TRIANGLESTRIP, Prims = n - 2; break;
    default:
        // Quads over the shared index buffer. Only whole quads are drawn: a
        // partial one would index vertices past the batch.
        Prims = (n / 4) * 2;
        if (Prims > 0)
        {
            eng_SetIndices(s_Draw.pQuadIB, 0);
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, u32(n), 0, u32(Prims));
        }
        return;
    }
    if (Prims > 0)
        pDevice->DrawPrimitive(Type, 0, u32(Prims));
}

void drawi_NextBuffer()
{
    // Moving on lets the next batch lock a different buffer from the one just submitted. Resetting
    // the count is what makes drawi_Append take that new lock.
    s_Draw.CurVB = (s_Draw.CurVB + 1) % 3;
    s_Draw.nVerts = 0;
}

void drawi_PlainBatch()
{
    if (s_Draw.nVerts == 0)
        return;
    // The buffer has to be unlocked before it is drawn, and this happens even without a device so
    // that no lock is left behind.
    drawi_EndWrite();
    IDirect3DDevice8* pDevice = drawi_Dev();
    if (pDevice)
    {
        const s32 nViews = eng_GetActiveViewCount();
        for (s32 i = 0; i < nViews; ++i)
            if (const view* pView = eng_GetActiveView(i))
                drawi_DrawBuffer(pDevice, *pView, s_Draw.nVerts);
    }
    drawi_NextBuffer();
}

// Turns each pair of opposite corners into the four corners of a quad, in place, then draws the
// result as quads. Corners (10, 20) and (50, 60) become (10, 20), (10, 60), (50, 60), (50, 20).
// Depth and colour of the second vertex come from B, those of the fourth from A. The vertex count
// doubles, so the capacity set for this kind may be at most half of DRAW_BATCH_VERTICES.
void drawi_RectBatch()
{
    if (s_Draw.nVerts > 0 && s_Draw.pBase)
    {
        const s32 Stride = drawi_Stride();
        const s32 UOff = drawi_UOffset();
        // An odd last corner is ignored: five vertices make two rectangles.
        const s32 Pairs = s_Draw.nVerts / 2;
        u8 A[DRAWI_NORMAL_STRIDE], B[DRAWI_NORMAL_STRIDE];
        // Last pair first, so the expansion never overwrites a pair not yet read.
        for (s32 p = Pairs - 1; p >= 0; --p)
        {
            // Both corners are copied out first because pair 0 is written over itself: it is read
            // from vertices 0 and 1 and written to 0 through 3.
            memcpy(A, s_Draw.pBase + (2 * p) * Stride, size_t(Stride));
            memcpy(B, s_Draw.pBase + (2 * p + 1) * Stride, size_t(Stride));
            u8* pOut = s_Draw.pBase + (4 * p) * Stride;
            memcpy(pOut, A, size_t(Stride));
            memcpy(pOut + Stride, B, size_t(Stride));
            memcpy(pOut + Stride, A, 4);                               // x of A
            memcpy(pOut + Stride + UOff, A + UOff, 4);                 // u of A
            memcpy(pOut + 2 * Stride, B, size_t(Stride));
            memcpy(pOut + 3 * Stride, A, size_t(Stride));
            memcpy(pOut + 3 * Stride, B, 4);                           // x of B
            memcpy(pOut + 3 * Stride + UOff, B + UOff, 4);             // u of B
        }
        s_Draw.nVerts = Pairs * 4;
        if (s_Draw.nVerts == 0)
        {
            // A lone corner makes no rectangle.
            drawi_EndWrite();
            drawi_NextBuffer();
            return;
        }
    }
    drawi_PlainBatch();
}

// Sine of a 16-bit angle (0x10000 a turn): the angle is folded into the
// quarter turns either side of 0 (a below 0x4000 stays, up to 0xC000 it
// becomes 0x8000 - a, above it a - 0x10000) and the odd polynomial taken
// there. The fold is one triangle wave instead of branches: sprite angles are
// random, so branches would mostly miss.
inline f32 drawi_Sin16(s32 a)
{
    // The added quarter turn and the mask make any s32 angle valid, negative ones included. For a
    // = 0x4000, d is 0 and f is 0x4000; for a = 0xC000 the sum wraps to 0, d is -0x8000 and f is
    // -0x4000.
    const s32 d = s32((u32(a) + 0x4000u) & 0xFFFFu) - 0x8000;
    const s32 f = 0x4000 - (d < 0 ? -d : d);
    // The factor is pi / 2 divided by 0x4000, giving radians between -pi / 2 and pi / 2.
    const f32 x = f32(f) * 0.0000958738f;
    const f32 x2 = x * x;
    // The polynomial is approximate: at a quarter turn it gives about 1.0027 rather than 1, so
    // callers must not count on results staying within -1 and 1.
    return x * (1.0f + x2 * (x2 * 0.00813767f - 0.1666666f));
}

// Writes two neighbouring corner offsets from the sprite's centre, (pE[0], pE[1]) and (pE[2],
// pE[3]); the other two corners are their negatives. At angle 0 a 4 by 2 sprite gives about (2, 1)
// and (2, -1).
inline void drawi_SpriteCorners(const drawi_sprite& S, f32* pE)
{
    const f32 hw = S.Width * 0.5f, hh = S.Height * 0.5f;
    // The factor is 65536 / (2 pi) with its sign turned, so a quarter turn becomes about -0x4000,
    // which the mask makes about 0xC000. Going through s64 keeps angles of many turns in range
    // before the mask.
    const s32 a = s32(s64(S.Angle * -10430.378f)) & 0xFFFF;
    const f32 Sin = drawi_Sin16(a), Cos = drawi_Sin16(0x4000 - a);
    pE[0] = hw * Cos - hh * Sin;
    pE[1] = hw * Sin + hh * Cos;
    pE[2] = hw * Cos + hh * Sin;
    pE[3] = hw * Sin - hh * Cos;
}

// One vertex of the plain world layout.
[[maybe_unused]] inline void drawi_PutWorld(u8* p, f32 X, f32 Y, f32 Z, u32 Color, f32 U, f32 V)
{
    memcpy(p, &X, 4);
    memcpy(p + 4, &Y, 4);
    memcpy(p + 8, &Z, 4);
    memcpy(p + 12, &Color, 4);
    memcpy(p + 16, &U, 4);
    memcpy(p + 20, &V, 4);
}

// The queued world sprites expanded in one view, in the plain world layout
// (position, colour, texture corner): the world-to-view transform is taken
// once and each vertex is stored whole, with the same arithmetic as the
// general expansion below.
u8* drawi_WorldSprites(u8* p, const matrix4& ViewW2V)
{
    // Element layout is column by column: m[0] to m[2] scale x, m[4] to m[6] scale y, m[8] to
    // m[10] scale z, and m[12] to m[14] are the translation.
    const matrix4 M = ViewW2V;
    const f32* m = M.m;
    const drawi_sprite* pS = s_Draw.pSprites;
    const s32 n = s_Draw.nSprites;
#ifdef __SSE2__
    // Lane by lane the same products and sums as the scalar expansion: the
    // view transform's columns, sine and cosine side by side, and a - b
    // taken as a + -b, which is the same number.
    const __m128 C0 = _mm_loadu_ps(m), C1 = _mm_loadu_ps(m + 4), C2 = _mm_loadu_ps(m + 8), C3 = _mm_loadu_ps(m + 12);
    // Sign-bit masks applied by XOR. This one negates lanes 0 and 3, where drawi_SpriteCorners
    // subtracts; NegHigh negates lanes 2 and 3, the two corners opposite the first two.
    const __m128 NegFirstLast = _mm_castsi128_ps(_mm_setr_epi32(s32(0x80000000u), 0, 0, s32(0x80000000u)));
    const __m128 NegHigh = _mm_castsi128_ps(_mm_setr_epi32(0, 0, s32(0x80000000u), s32(0x80000000u)));
    for (s32 i = 0; i < n; ++i)
    {
        const drawi_sprite& S = pS[i];
        const vector3& P = S.Position;
        const __m128 C = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(C0, _mm_set1_ps(P.x)), _mm_mul_ps(C1, _mm_set1_ps(P.y))),
                                               _mm_mul_ps(C2, _mm_set1_ps(P.z))),
                                    C3);
        const s32 a = s32(s64(S.Angle * -10430.378f)) & 0xFFFF;
        // The fold of drawi_Sin16 done twice, for a and for 0x4000 - a, so that lane 0 becomes the
        // sine and lane 1 the cosine. A change to drawi_Sin16 has to be repeated here or the two
        // builds place corners differently.
        const s32 ds = s32((u32(a) + 0x4000u) & 0xFFFFu) - 0x8000, dc = s32((u32(0x4000 - a) + 0x4000u) & 0xFFFFu) - 0x8000;
        const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(0x4000 - (ds < 0 ? -ds : ds), 0x4000 - (dc < 0 ? -dc : dc), 0, 0)),
                                    _mm_set1_ps(0.0000958738f));
        const __m128 x2 = _mm_mul_ps(x, x);
        const __m128 SC = _mm_mul_ps(
            x, _mm_add_ps(_mm_set1_ps(1.0f),
                          _mm_mul_ps(x2, _mm_sub_ps(_mm_mul_ps(x2, _mm_set1_ps(0.00813767f)), _mm_set1_ps(0.1666666f)))));
        const __m128 CS4 = _mm_shuffle_ps(SC, SC, _MM_SHUFFLE(0, 1, 0, 1)); // cos sin cos sin
        const __m128 SC4 = _mm_shuffle_ps(SC, SC, _MM_SHUFFLE(1, 0, 1, 0)); // sin cos sin cos
        // Holds the same four values as pE in drawi_SpriteCorners, in the same order.
        const __m128 E = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(S.Width * 0.5f), CS4),
                                    _mm_xor_ps(_mm_mul_ps(_mm_set1_ps(S.Height * 0.5f), SC4), NegFirstLast));
        // Lanes are the four vertices: x plus E0, E2, -E0, -E2. Y does the same with E1 and E3.
        const __m128 X = _mm_add_ps(_mm_shuffle_ps(C, C, 0), _mm_xor_ps(_mm_shuffle_ps(E, E, _MM_SHUFFLE(2, 0, 2, 0)), NegHigh));
        const __m128 Y = _mm_add_ps(_mm_shuffle_ps(C, C, _MM_SHUFFLE(1, 1, 1, 1)),
                                    _mm_xor_ps(_mm_shuffle_ps(E, E, _MM_SHUFFLE(3, 1, 3, 1)), NegHigh));
        // The 96 bytes of the four vertices as six 16-byte rows.
        const __m128 XY01 = _mm_unpacklo_ps(X, Y), XY23 = _mm_unpackhi_ps(X, Y);
        // The colour's bits ride in float lanes and are only shuffled, not calculated with, so
        // they arrive unchanged. The result is z, colour, z, colour.
        const __m128 ZC = _mm_unpacklo_ps(_mm_shuffle_ps(C, C, _MM_SHUFFLE(2, 2, 2, 2)),
                                          _mm_castsi128_ps(_mm_set1_epi32(s32(S.Color))));
        const __m128 UV = _mm_setr_ps(S.U0, S.V0, S.U1, S.V1);
        const __m128 UVa = _mm_shuffle_ps(UV, UV, _MM_SHUFFLE(3, 0, 1, 0)); // U0 V0 U0 V1
        const __m128 UVb = _mm_shuffle_ps(UV, UV, _MM_SHUFFLE(1, 2, 3, 2)); // U1 V1 U1 V0
        f32* o = reinterpret_cast<f32*>(p);
        // A 24-byte vertex is six floats, so the rows straddle vertices: x0 y0 z c, u0 v0 x1 y1, z
        // c u0 v1, then the same pattern for vertices 2 and 3 with U1. The stores are unaligned
        // since the lock address is not assumed to be a multiple of 16.
        _mm_storeu_ps(o, _mm_movelh_ps(XY01, ZC));
        _mm_storeu_ps(o + 4, _mm_shuffle_ps(UVa, XY01, _MM_SHUFFLE(3, 2, 1, 0)));
        _mm_storeu_ps(o + 8, _mm_shuffle_ps(ZC, UVa, _MM_SHUFFLE(3, 2, 1, 0)));
        _mm_storeu_ps(o + 12, _mm_movelh_ps(XY23, ZC));
        _mm_storeu_ps(o + 16, _mm_shuffle_ps(UVb, XY23, _MM_SHUFFLE(3, 2, 1, 0)));
        _mm_storeu_ps(o + 20, _mm_shuffle_ps(ZC, UVb, _MM_SHUFFLE(3, 2, 1, 0)));
        // Four vertices of 24 bytes. This fits DRAWI_WORLD_STRIDE alone, which is why the caller
        // comes here just for the plain world layout.
        p += 96;
    }
#else
    for (s32 i = 0; i < n; ++i)
    {
        const drawi_sprite& S = pS[i];
        f32 e[4];
        drawi_SpriteCorners(S, e);
        const vector3& P = S.Position;
        const f32 cx = m[0] * P.x + m[4] * P.y + m[8] * P.z + m[12];
        const f32 cy = m[1] * P.x + m[5] * P.y + m[9] * P.z + m[13];
        const f32 cz = m[2] * P.x + m[6] * P.y + m[10] * P.z + m[14];
        drawi_PutWorld(p, cx + e[0], cy + e[1], cz, S.Color, S.U0, S.V0);
        drawi_PutWorld(p + 24, cx + e[2], cy + e[3], cz, S.Color, S.U0, S.V1);
        drawi_PutWorld(p + 48, cx - e[0], cy - e[1], cz, S.Color, S.U1, S.V1);
        drawi_PutWorld(p + 72, cx - e[2], cy - e[3], cz, S.Color, S.U1, S.V0);
        p += 96;
    }
#endif
    return p;
}

void drawi_SpriteBatch()
{
    if (s_Draw.nSprites == 0)
    {
        // With no sprite queued, vertices given through draw_Vertex under this kind are still
        // drawn, as quads in view space.
        drawi_PlainBatch();
        return;
    }
    // Vertices fed to kind 7 by hand are drawn first, on their own.
    drawi_PlainBatch();
    IDirect3DDevice8* pDevice = drawi_Dev();
    const s32 nViews = pDevice ? eng_GetActiveViewCount() : 0;
    // Each view gets its own expansion, drawn in that view only: a world
    // sprite expanded in one camera's space means nothing in another's, and
    // drawing a screen sprite once per view per view would blend it twice.
    for (s32 v = 0; v < nViews; ++v)
    {
        const view* pView = eng_GetActiveView(v);
        // Each view takes its own lock, and drawi_NextBuffer below moves to another buffer before
        // the next view writes. A failed lock loses the sprites for that view but the loop goes
        // on.
        if (pView == nullptr || !drawi_BeginWrite())
            continue;
        u8* p = s_Draw.pWrite;
        if (!s_Draw.bScreen && !s_Draw.bNormals)
            p = drawi_WorldSprites(p, pView->GetW2V());
        else
        {
            for (s32 i = 0; i < s_Draw.nSprites; ++i)
            {
                const drawi_sprite& S = s_Draw.pSprites[i];
                f32 X[4], Y[4], Z;
                if (s_Draw.bScreen)
                {
                    if (S.bRotated)
                    {
                        f32 e[4];
                        drawi_SpriteCorners(S, e);
                        const f32 x = S.Position.x, y = S.Position.y;
                        // The signs are the reverse of the world case below: screen y grows
                        // downwards, so subtracting the offsets puts U0, V0 at the top left for an
                        // unrotated sprite.
                        X[0] = x - e[0], Y[0] = y - e[1];
                        X[1] = x - e[2], Y[1] = y - e[3];
                        X[2] = x + e[0], Y[2] = y + e[1];
                        X[3] = x + e[2], Y[3] = y + e[3];
                        Z = S.Position.z;
                    }
                    else
                    {
                        const f32 x = S.Position.x, y = S.Position.y;
                        // Position is the corner here, not the centre: a 32 by 16 sprite at (100,
                        // 50) covers x from 100 to 132 and y from 50 to 66.
                        X[0] = x, Y[0] = y;
                        X[1] = x, Y[1] = y + S.Height;
                        X[2] = x + S.Width, Y[2] = y + S.Height;
                        X[3] = x + S.Width, Y[3] = y;
                        Z = 0.5f;
                    }
                }
                else
                {
                    f32 e[4];
                    drawi_SpriteCorners(S, e);
                    // Transforming the centre alone and adding the offsets in view space keeps the
                    // quad facing the camera, with one depth for all four corners.
                    const vector3 c = pView->GetW2V().Transform(S.Position);
                    X[0] = c.x + e[0], Y[0] = c.y + e[1];
                    X[1] = c.x + e[2], Y[1] = c.y + e[3];
                    X[2] = c.x - e[0], Y[2] = c.y - e[1];
                    X[3] = c.x - e[2], Y[3] = c.y - e[3];
                    Z = c.z;
                }
                p = drawi_Put(p, X[0], Y[0], Z, nullptr, S.Color, S.U0, S.V0);
                p = drawi_Put(p, X[1], Y[1], Z, nullptr, S.Color, S.U0, S.V1);
                p = drawi_Put(p, X[2], Y[2], Z, nullptr, S.Color, S.U1, S.V1);
                p = drawi_Put(p, X[3], Y[3], Z, nullptr, S.Color, S.U1, S.V0);
            }
        }
        drawi_EndWrite();
        const s32 SavedKind = s_Draw.Kind;
        // The queue can fill up while another kind is current, so the kind is forced for the draw
        // to get quads and the identity world and view matrices, then put back.
        s_Draw.Kind = DRAW_SPRITES;
        drawi_DrawBuffer(pDevice, *pView, s_Draw.nSprites * 4);
        s_Draw.Kind = SavedKind;
        drawi_NextBuffer();
    }
    // Cleared even when no view or device was there to draw to, so an undrawable queue is dropped
    // and cannot overrun its array.
    s_Draw.nSprites = 0;
}

void drawi_RunBatch()
{
    if (s_Draw.Batch)
        s_Draw.Batch();
}

void drawi_Append(f32 X, f32 Y, f32 Z, const f32* pN, u32 Color, f32 U, f32 V)
{
    // On a failed lock the vertex is lost and the count stays 0, so the next vertex tries the lock
    // again.
    if (s_Draw.nVerts == 0 && !drawi_BeginWrite())
        return;
    if (s_Draw.pWrite == nullptr)
        return;
    s_Draw.pWrite = drawi_Put(s_Draw.pWrite, X, Y, Z, pN, Color, U, V);
    // Running the batch as soon as it is full keeps the next write inside the buffer; the batch
    // function resets the count.
    if (++s_Draw.nVerts >= s_Draw.Capacity)
        drawi_RunBatch();
}

bool drawi_Ready()
{
    return s_Draw.bEnabled && s_Draw.bInit;
}

u8 drawi_WrapByte(f32 v)
{
    // The value x 255 is truncated to an integer and wraps into a byte.
    const f32 x = v * 255.0f;
    // Written as a negated range test so that NaN fails it as well; converting such values to s32
    // would be undefined. Otherwise 1.0 gives 255, and 2.0 gives 510, which wraps to 254.
    if (!(x > -2147483648.0f && x < 2147483648.0f))
        return 0;
    return u8(u32(s32(x)) & 0xFF);
}

void drawi_QueueSprite(const vector3& Pos, f32 W, f32 H, f32 U0, f32 V0, f32 U1, f32 V1, u32 Color, f32 Angle,
                       s32 bRotated)
{
    if (!drawi_Ready() || s_Draw.pSprites == nullptr)
        return;
    // The slot is free on entry because the queue is emptied below as soon as the last one is
    // taken.
    drawi_sprite& S = s_Draw.pSprites[s_Draw.nSprites++];
    S.Position = Pos;
    S.Width = W;
    S.Height = H;
    S.Color = Color;
    S.U0 = U0, S.V0 = V0, S.U1 = U1, S.V1 = V1;
    S.Angle = Angle;
    S.bRotated = bRotated;
    if (s_Draw.nSprites >= DRAW_MAX_SPRITES)
        drawi_SpriteBatch();
}
} // namespace

void draw_SinCos16(s32 Angle, f32* pSin, f32* pCos)
{
    if (pSin)
        *pSin = drawi_Sin16(Angle);
    // Cosine is the sine of a quarter turn minus the angle. The subtraction is unsigned since the
    // signed one could overflow for extreme angles.
    if (pCos)
        *pCos = drawi_Sin16(s32(0x4000u - u32(Angle))); // wraps, as angles do
}

void draw_Init()
{
    IDirect3DDevice8* pDevice = drawi_Dev();
    if (pDevice == nullptr)
        return;
    // A second call rebuilds everything; the old buffers and sprite array are released before
    // their pointers are overwritten.
    if (s_Draw.bInit)
        draw_Kill();
    for (IDirect3DVertexBuffer8*& pVB : s_Draw.pVB)
        pDevice->CreateVertexBuffer(DRAWI_BUFFER_BYTES, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_SYSTEMMEM,
                                    &pVB);
    pDevice->CreateIndexBuffer(DRAWI_QUAD_INDICES * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                               D3DPOOL_SYSTEMMEM, &s_Draw.pQuadIB);
    if (s_Draw.pQuadIB)
    {
        u8* p = nullptr;
        s_Draw.pQuadIB->Lock(0, 0, &p, 0);
        if (p)
        {
            u16* pI = reinterpret_cast<u16*>(p);
            for (s32 k = 0; k < DRAW_MAX_SPRITES; ++k)
            {
                // Each quad becomes triangles 0 1 2 and 0 2 3, so its corners must be written in
                // order around the edge. The highest index is 4 x 299 + 3 = 1,199, the last vertex
                // of a full batch.
                const u16 b = u16(4 * k);
                pI[6 * k + 0] = b;
                pI[6 * k + 1] = u16(b + 1);
                pI[6 * k + 2] = u16(b + 2);
                pI[6 * k + 3] = b;
                pI[6 * k + 4] = u16(b + 2);
                pI[6 * k + 5] = u16(b + 3);
            }
        }
        s_Draw.pQuadIB->Unlock();
    }
    s_Draw.pSprites = static_cast<drawi_sprite*>(q_malloc(DRAW_MAX_SPRITES * s32(sizeof(drawi_sprite))));
    s_Draw.nSprites = 0;
    s_Draw.L2W.Identity();
    s_Draw.bL2WIdentity = true;
    s_Draw.Color = 0xFFFFFFFFu;
    s_Draw.U = s_Draw.V = 0;
    s_Draw.ZBias = 0;
    s_Draw.bEnabled = 1;
    s_Draw.nVerts = 0;
    s_Draw.CurVB = 0;
    s_Draw.bOpen = false;
    s_Draw.Batch = drawi_PlainBatch;
    s_Draw.Capacity = DRAW_BATCH_VERTICES;
    // All resources or none: if one is missing, drawi_Ready stays false and the drawing calls do
    // nothing.
    s_Draw.bInit = (s_Draw.pVB[0] && s_Draw.pVB[1] && s_Draw.pVB[2] && s_Draw.pQuadIB && s_Draw.pSprites) ? 1 : 0;
}

void draw_Kill()
{
    // Makes a repeated call, or one before draw_Init, harmless.
    if (!s_Draw.bInit && !s_Draw.pVB[0] && !s_Draw.pSprites)
        return;
    // A batch may be open, so its lock is given back before the buffers are released. Its vertices
    // and any queued sprites are discarded, not drawn.
    drawi_EndWrite();
    for (IDirect3DVertexBuffer8*& pVB : s_Draw.pVB)
        eng_ReleaseVertexBuffer(&pVB);
    eng_ReleaseIndexBuffer(&s_Draw.pQuadIB);
    q_free(s_Draw.pSprites);
    s_Draw.pSprites = nullptr;
    s_Draw.nSprites = 0;
    s_Draw.nVerts = 0;
    s_Draw.bOpen = false;
    s_Draw.bInit = 0;
}

void draw_Enable(s32 bEnabled)
{
    s_Draw.bEnabled = bEnabled;
}

// Returns the callback's index. Registering the same function again gives its first index, so it
// is not called twice; null or a full table gives -1.
s32 eng_RegisterFlushCallback(draw_flush_fn Function)
{
    for (s32 i = 0; i < s_Draw.nFlush; ++i)
        if (s_Draw.Flush[i] == Function)
            return i;
    if (Function == nullptr || s_Draw.nFlush >= DRAW_MAX_FLUSH_CALLBACKS)
        return -1;
    s_Draw.Flush[s_Draw.nFlush] = Function;
    return s_Draw.nFlush++;
}

static void drawi_TextureStates(IDirect3DDevice8* d, u32 Stage);

void draw_Begin(draw_primitive Kind, u32 Flags)
{
    if (!drawi_Ready())
        return;
    // Callbacks run before any state is touched here, so whatever device state they leave behind
    // is overwritten by the settings below where the two overlap.
    for (s32 i = 0; i < s_Draw.nFlush; ++i)
        s_Draw.Flush[i](1);
    IDirect3DDevice8* pDevice = drawi_Dev();
    if (pDevice == nullptr)
        return;

    // Vertices left from an earlier primitive belong to that primitive's
    // layout and kind: draw them before the layout changes under them.
    if (s_Draw.nVerts > 0 && s_Draw.Batch)
        s_Draw.Batch();

    s_Draw.Kind = s32(Kind);
    s_Draw.Flags = Flags;
    s_Draw.bScreen = (Flags & DRAW_2D) != 0;
    s_Draw.bTextured = (Flags & DRAW_TEXTURED) != 0;
    s_Draw.bNormals = (Flags & DRAW_HAS_NORMAL) != 0;
    // Relies on DRAW_POINTS to DRAW_QUADS being consecutive values. Changing the order of the enum
    // would send kinds to the wrong batch function.
    if (Kind >= DRAW_POINTS && Kind <= DRAW_QUADS)
    {
        s_Draw.Batch = drawi_PlainBatch;
        s_Draw.Capacity = DRAW_BATCH_VERTICES;
    }
    else if (Kind == DRAW_RECTS)
    {
        s_Draw.Batch = drawi_RectBatch;
        s_Draw.Capacity = DRAW_BATCH_RECTS;
    }
    else if (Kind == DRAW_SPRITES)
        s_Draw.Batch = drawi_SpriteBatch;
    else
        s_Draw.Batch = nullptr; // a kind above 7 draws nothing

    IDirect3DDevice8* d = pDevice;
    d->SetRenderState(D3DRS_LIGHTING, 0);
    // Stage 0 passes its result on as the current colour: texture times vertex colour when
    // textured, the vertex colour alone otherwise. Lighting is off, so vertex colours reach the
    // stage unlit.
    d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
    d->SetRenderState(D3DRS_STENCILENABLE, 0);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    if (s_Draw.bTextured)
    {
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    }
    else
    {
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    }
    if (Flags & DRAW_USE_ALPHA)
    {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        if (s_Draw.bTextured)
        {
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        }
        else
        {
            d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        }
        // Additive wins if both blend flags are set. REVSUBTRACT is destination minus source:
        // colour 0.5 at alpha 0.5 over 0.75 leaves 0.75 - 0.25 = 0.5.
        if (Flags & DRAW_BLEND_ADD)
        {
            d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        else if (Flags & DRAW_BLEND_SUB)
        {
            d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        else
        {
            d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
        // Rejects pixels whose alpha is 0, which also keeps them from writing depth around a
        // cut-out shape.
        d->SetRenderState(D3DRS_ALPHAREF, 0);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    }
    else
    {
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        // Without DRAW_USE_ALPHA the source is added or subtracted at full strength, whatever its
        // alpha.
        if (Flags & DRAW_BLEND_ADD)
        {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        else if (Flags & DRAW_BLEND_SUB)
        {
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
            d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        else
            d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    }
    // Disabling stage 1 ends the texture cascade there, so stages set up by other drawing have no
    // influence.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ZBIAS, u32(s_Draw.ZBias));
    if (Flags & DRAW_NO_ZBUFFER)
        d->SetRenderState(D3DRS_ZENABLE, 0);
    else
    {
        d->SetRenderState(D3DRS_ZENABLE, 1);
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    }
    d->SetRenderState(D3DRS_ZWRITEENABLE, (Flags & DRAW_NO_ZWRITE) ? 0 : 1);
    d->SetRenderState(D3DRS_CULLMODE, (Flags & DRAW_CULL_NONE) ? D3DCULL_NONE : D3DCULL_CW);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, (Flags & DRAW_U_CLAMP) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, (Flags & DRAW_V_CLAMP) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_FILLMODE, (Flags & DRAW_WIRE_FRAME) ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    // In Direct3D 8 this call also accepts a vertex format code, which selects fixed-function
    // vertex processing.
    d->SetVertexShader(drawi_FVF());
    // A textured primitive keeps whatever is bound, so the texture may be set before or after
    // draw_Begin.
    if (!s_Draw.bTextured)
        vram_Deactivate(0);

    // Arrays do not carry over: draw_Verts, draw_Colors and draw_UVs have to be called after
    // draw_Begin.
    s_Draw.pPos = s_Draw.pNrm = s_Draw.pCol = s_Draw.pUV = nullptr;
    s_Draw.PosCount = s_Draw.ColCount = s_Draw.UVCount = 0;
    s_Draw.Color = 0xFFFFFFFFu;
    s_Draw.U = s_Draw.V = 0;
    s_Draw.bOpen = true;
}

void draw_End()
{
    if (!drawi_Ready())
        return;
    drawi_RunBatch();
    s_Draw.bOpen = false;
}

// Sends one triangle through each mix of layout, texture and alpha, up to eight draws for every
// active view. The textured half is skipped when no texture slot is found. The three points
// coincide and depth writes are off, so nothing shows on screen.
void draw_BuildPrograms()
{
    if (!drawi_Ready() || drawi_Dev() == nullptr)
        return;
    // A textured draw needs a texture bound; any of the level's serves.
    const s32 TextureSlot = vram_FindNthTexture(1);
    for (u32 Layout : {0u, DRAW_2D})
        for (u32 Texture : {0u, DRAW_TEXTURED})
            for (u32 Alpha : {0u, DRAW_USE_ALPHA})
            {
                if (Texture && TextureSlot < 0)
                    continue;
                if (Texture)
                {
                    vram_ActivateSlot(TextureSlot, 0);
                    drawi_TextureStates(drawi_Dev(), 0);
                }
                draw_Begin(DRAW_TRIANGLES, Layout | Texture | Alpha | DRAW_NO_ZWRITE);
                for (s32 i = 0; i < 3; i++)
                    draw_Vertex(0.0f, 0.0f, 0.0f);
                draw_End();
            }
    vram_Deactivate(0);
}

// The matrix is read when a batch is drawn, not when a vertex is added, so it applies to all
// vertices of the batch in hand. It stays set across primitives until draw_ClearL2W or draw_Init.
void draw_SetL2W(const matrix4& L2W)
{
    s_Draw.L2W = L2W;
    s_Draw.bL2WIdentity = false;
}

void draw_GetL2W(matrix4& L2W)
{
    L2W = s_Draw.L2W;
}

void draw_ClearL2W()
{
    s_Draw.L2W.Identity();
    s_Draw.bL2WIdentity = true;
}

static void drawi_TextureStates(IDirect3DDevice8* d, u32 Stage)
{
    d->SetTextureStageState(Stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // The vertex layouts carry a single coordinate pair, so every stage has to read set 0.
    d->SetTextureStageState(Stage, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(Stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(Stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(Stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
}

void draw_SetTexture(const qbitmap& Bitmap, s32 Stage)
{
    if (!drawi_Ready())
        return;
    // Pending vertices and sprites were meant for the old texture and must be drawn before the new
    // one is bound.
    if (s_Draw.bOpen)
        drawi_RunBatch();
    vram_Activate(&Bitmap, Stage);
    // The states are set for valid stages only. They restore linear filtering, undoing an earlier
    // draw_SetPointFilter on that stage.
    if (IDirect3DDevice8* d = drawi_Dev(); d && Stage >= 0 && Stage < VRAM_STAGE_COUNT)
        drawi_TextureStates(d, u32(Stage));
}

void draw_SetTexture(const qbitmap& Bitmap, s32 bClampU, s32 bClampV)
{
    if (!drawi_Ready())
        return;
    if (s_Draw.bOpen)
        drawi_RunBatch();
    vram_ActivateClamp(&Bitmap, 0, bClampU ? 1 : 0, bClampV ? 1 : 0);
    if (IDirect3DDevice8* d = drawi_Dev())
        drawi_TextureStates(d, 0);
}

void draw_ClearTexture()
{
    if (!drawi_Ready())
        return;
    if (s_Draw.bOpen)
        drawi_RunBatch();
    vram_Deactivate(0);
}

// Must follow draw_SetTexture, which sets linear filtering again. It does not draw pending
// vertices, so call it before feeding any that should keep the old filter. With the mip filter off
// the base level alone is sampled.
void draw_SetPointFilter()
{
    if (!drawi_Ready())
        return;
    if (IDirect3DDevice8* d = drawi_Dev())
    {
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    }
}

void draw_Color(const qcolor& Color)
{
    s_Draw.Color = Color.Get();
    // Drops the colour array, so later draw_Index calls take this one colour.
    s_Draw.pCol = nullptr;
}

void draw_Color(f32 R, f32 G, f32 B, f32 A)
{
    // Packs as alpha, red, green, blue from the top byte down: (1, 0.5, 0, 1) gives 0xFFFF7F00, as
    // 127.5 is cut to 127.
    s_Draw.Color = (u32(drawi_WrapByte(A)) << 24) | (u32(drawi_WrapByte(R)) << 16) | (u32(drawi_WrapByte(G)) << 8) |
                   u32(drawi_WrapByte(B));
    s_Draw.pCol = nullptr;
}

void draw_UV(f32 U, f32 V)
{
    s_Draw.U = U;
    s_Draw.V = V;
    s_Draw.pUV = nullptr;
}

void draw_UV(const vector2& UV)
{
    draw_UV(UV.x, UV.y);
}

void draw_Vertex(f32 X, f32 Y, f32 Z)
{
    if (!drawi_Ready() || s_Draw.Batch == nullptr)
        return;
    drawi_Append(X, Y, Z, nullptr, s_Draw.Color, s_Draw.U, s_Draw.V);
}

void draw_Vertex(const vector3& P)
{
    draw_Vertex(P.x, P.y, P.z);
}

void draw_Verts(const vector3* pPositions, s32 Count, s32 Stride)
{
    s_Draw.pPos = reinterpret_cast<const u8*>(pPositions);
    // Normals from an earlier draw_VertsNormals would not match the new positions. That function
    // therefore sets its own after calling this one.
    s_Draw.pNrm = nullptr;
    s_Draw.PosCount = pPositions ? Count : 0;
    s_Draw.PosStride = Stride > 0 ? Stride : 12;
}

void draw_VertsNormals(const vector3* pPositions, const vector3* pNormals, s32 Count, s32 Stride)
{
    draw_Verts(pPositions, Count, Stride);
    // Normals share the count and the stride of the positions.
    s_Draw.pNrm = reinterpret_cast<const u8*>(pNormals);
}

void draw_Colors(const u32* pColors, s32 Count, s32 Stride)
{
    s_Draw.pCol = reinterpret_cast<const u8*>(pColors);
    s_Draw.ColCount = pColors ? Count : 0;
    s_Draw.ColStride = Stride > 0 ? Stride : 4;
}

void draw_UVs(const f32* pUVs, s32 Count, s32 Stride)
{
    s_Draw.pUV = reinterpret_cast<const u8*>(pUVs);
    s_Draw.UVCount = pUVs ? Count : 0;
    s_Draw.UVStride = Stride > 0 ? Stride : 8;
}

void draw_Index(s32 Index)
{
    if (!drawi_Ready() || s_Draw.Batch == nullptr)
        return;
    // Indices past the arrays the caller gave are skipped, never read.
    if (s_Draw.pPos == nullptr || Index < 0 || Index >= s_Draw.PosCount)
        return;
    const bool bPacked = s_Draw.bScreen;
    // Screen primitives ignore the strides given and read tightly packed arrays: 12 bytes a
    // position, 4 a colour, 8 a coordinate pair.
    const s32 PS = bPacked ? 12 : s_Draw.PosStride;
    f32 P[3], N[3];
    memcpy(P, s_Draw.pPos + s64(Index) * PS, 12);
    const f32* pN = nullptr;
    if (s_Draw.bNormals && s_Draw.pNrm)
    {
        memcpy(N, s_Draw.pNrm + s64(Index) * PS, 12);
        pN = N;
    }
    u32 Color = s_Draw.Color;
    // An array shorter than the positions is allowed; indices beyond it fall back to the current
    // colour, and likewise for the texture coordinate below.
    if (s_Draw.pCol && Index < s_Draw.ColCount)
        memcpy(&Color, s_Draw.pCol + s64(Index) * (bPacked ? 4 : s_Draw.ColStride), 4);
    f32 UV[2] = {s_Draw.U, s_Draw.V};
    if (s_Draw.pUV && Index < s_Draw.UVCount)
        memcpy(UV, s_Draw.pUV + s64(Index) * (bPacked ? 8 : s_Draw.UVStride), 8);
    drawi_Append(P[0], P[1], P[2], pN, Color, UV[0], UV[1]);
}

void draw_Execute(const u16* pIndices, s32 Count)
{
    if (!drawi_Ready() || pIndices == nullptr)
        return;
    for (s32 i = 0; i < Count; ++i)
    {
        // 0xFFFF draws what is pending, which ends a strip and starts another: as a triangle
        // strip, 0 1 2 3 0xFFFF 4 5 6 gives two triangles, then one. It can therefore not be used
        // as a vertex index.
        if (pIndices[i] == 0xFFFF)
            drawi_RunBatch();
        else
            draw_Index(pIndices[i]);
    }
}

void draw_Sprite(const vector3& Position, const vector2& Size, const qcolor& Color)
{
    f32 U0 = 0, U1 = 1, V0 = 0, V1 = 1;
    f32 W = Size.x, H = Size.y;
    // A negative size mirrors the picture rather than the geometry: a width of -32 becomes 32 with
    // U running from 1 to 0.
    if (W < 0)
        W = -W, U0 = 1, U1 = 0;
    if (H < 0)
        H = -H, V0 = 1, V1 = 0;
    drawi_QueueSprite(Position, W, H, U0, V0, U1, V1, Color.Get(), 0.0f, 0);
}

void draw_SpriteUV(const vector3& Position, const vector2& Size, const vector2& UV0, const vector2& UV1,
                   const qcolor& Color)
{
    drawi_QueueSprite(Position, Size.x, Size.y, UV0.x, UV0.y, UV1.x, UV1.y, Color.Get(), 0.0f, 0);
}

void draw_SpriteRotated(const vector3& Position, const vector2& Size, const vector2& UV0, const vector2& UV1,
                        const qcolor& Color, f32 Angle)
{
    drawi_QueueSprite(Position, Size.x, Size.y, UV0.x, UV0.y, UV1.x, UV1.y, Color.Get(), Angle, 1);
}

void draw_SquareSpritesRotated(const vector3* pPositions, const f32* pSizes, const u32* pColors,
                               const f32* pAngles, s32 Count)
{
    if (!drawi_Ready() || s_Draw.pSprites == nullptr)
        return;
    // Fills the queue directly, with one readiness check for the whole set. The four arrays must
    // each hold Count entries; a run longer than the queue is drawn in portions of 300.
    for (s32 i = 0; i < Count; ++i)
    {
        drawi_sprite& S = s_Draw.pSprites[s_Draw.nSprites++];
        S.Position = pPositions[i];
        S.Width = S.Height = pSizes[i];
        S.Color = pColors[i];
        S.U0 = 0.0f, S.V0 = 0.0f, S.U1 = 1.0f, S.V1 = 1.0f;
        S.Angle = pAngles[i];
        S.bRotated = 1;
        if (s_Draw.nSprites >= DRAW_MAX_SPRITES)
            drawi_SpriteBatch();
    }
}

// Band geometry: two triangles per segment, (s - side, s + side, e + side) and
// (s - side, e + side, e - side); U runs along the band, V across it.
static void drawi_Band(const vector3& S, const vector3& E, f32 U0, f32 U1, f32 V0, f32 V1, u32 C0, u32 C1,
                       const vector3& SideS, const vector3& SideE)
{
    // The side is applied both ways, so a band is twice as wide as the side vector is long. The
    // six vertices make two separate triangles, so the primitive must have been begun as
    // DRAW_TRIANGLES.
    const vector3 a = S - SideS, b = S + SideS, c = E + SideE, d = E - SideE;
    drawi_Append(a.x, a.y, a.z, nullptr, C0, U0, V0);
    drawi_Append(b.x, b.y, b.z, nullptr, C0, U0, V1);
    drawi_Append(c.x, c.y, c.z, nullptr, C1, U1, V1);
    drawi_Append(a.x, a.y, a.z, nullptr, C0, U0, V0);
    drawi_Append(c.x, c.y, c.z, nullptr, C1, U1, V1);
    drawi_Append(d.x, d.y, d.z, nullptr, C1, U1, V0);
}

static vector3 drawi_Side(const vector3& S, const vector3& E)
{
    // The first active view decides the facing for all views; without one the eye is taken at the
    // origin.
    vector3 Eye(0, 0, 0);
    if (const view* pView = eng_GetActiveView(0))
        Eye = pView->GetPosition();
    // The cross product is perpendicular to both the segment and the line to the eye, which turns
    // the band's face to the viewer. A segment from the origin to (10, 0, 0) seen from (0, 0, 5)
    // gives (0, -50, 0), normalised to (0, -1, 0). A segment of no length or pointing straight at
    // the eye has no side, and its band collapses to a line.
    vector3 Side = (E - S).Cross(Eye - S);
    if (!Side.SafeNormalize())
        Side = vector3(0, 0, 0);
    return Side;
}

void draw_Beam(const vector3& Start, const vector3& End, const vector2& UV0, const vector2& UV1, const qcolor& C0,
               const qcolor& C1, f32 Width)
{
    draw_TaperedBeam(Start, End, UV0, UV1, C0, C1, Width, Width);
}

void draw_TaperedBeam(const vector3& Start, const vector3& End, const vector2& UV0, const vector2& UV1,
                      const qcolor& C0, const qcolor& C1, f32 W0, f32 W1)
{
    if (!drawi_Ready() || s_Draw.Batch == nullptr)
        return;
    const vector3 Side = drawi_Side(Start, End);
    // The side has unit length, so W0 and W1 are the half-widths at the two ends.
    drawi_Band(Start, End, UV0.x, UV1.x, UV0.y, UV1.y, C0.Get(), C1.Get(), Side * W0, Side * W1);
}

void draw_Ribbon(const vector3* pPoints, s32 Count, const vector2& UV0, const vector2& UV1, const qcolor& C0,
                 const qcolor& C1, f32 Width)
{
    if (!drawi_Ready() || s_Draw.Batch == nullptr || pPoints == nullptr || Count < 2)
        return;
    // Each inner point's side is the average of its two segments' sides, so
    // neighbouring bands share their edge points.
    vector3 Prev = drawi_Side(pPoints[0], pPoints[1]) * Width;
    f32 U = UV0.x;
    // The U span is added for each segment, not spread over the ribbon: from 0 to 1 over four
    // points, U runs 0 to 1, 1 to 2, 2 to 3. The texture must wrap in U to repeat.
    const f32 DU = UV1.x - UV0.x;
    for (s32 i = 0; i + 1 < Count; ++i)
    {
        vector3 Next = drawi_Side(pPoints[i], pPoints[i + 1]) * Width;
        if (i + 2 < Count)
        {
            vector3 After = drawi_Side(pPoints[i + 1], pPoints[i + 2]) * Width;
            // The average is not normalised again, so the ribbon narrows at bends: two sides at
            // right angles give 0.71 of the width. The last point has no following segment and
            // keeps its own side.
            Next = (Next + After) * 0.5f;
        }
        drawi_Band(pPoints[i], pPoints[i + 1], U, U + DU, UV0.y, UV1.y, C0.Get(), C1.Get(), Prev, Next);
        U += DU;
        Prev = Next;
    }
}

// ---- used by the debug shapes and the font -----------------------------------------

s32 drawx_GetZBias()
{
    return s_Draw.ZBias;
}

void drawx_SetZBias(s32 Bias)
{
    // Just stored; the device sees it at the next draw_Begin.
    s_Draw.ZBias = Bias;
}

bool drawx_IsReady()
{
    return drawi_Ready();
}
