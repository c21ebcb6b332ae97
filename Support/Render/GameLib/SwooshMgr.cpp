// The swoosh manager: the swoosh array with its free stack, the edge pairs,
// Hermite smoothing and the ribbon triangles.
#include "Support/Render/GameLib/SwooshMgr.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_bitmap.h"
#include "q_memory.h"

// Keeps ribbon trails in an array whose indices stay fixed while a swoosh lives, and recycles
// removed objects through a stack. Owners push pairs of edge points, newest at pair 0; drawing
// smooths both edges, joins them into triangles and sends those to the draw layer. Drawing also
// sets m_bDrawn, which lets the next logic step age the trails once, so they shrink per drawn
// frame and not per logic step.
swoosh_mgr g_SwooshMgr;

swoosh_mgr::~swoosh_mgr() { Kill(); }

// Every call that takes an index passes through here; an index out of range or of a removed swoosh
// gives null, which the callers treat as nothing to do.
swoosh* swoosh_mgr::Lookup(s32 Index) const
{
    if (Index < 0 || Index >= s32(m_Active.size()))
        return nullptr;
    return m_Active[size_t(Index)];
}

const swoosh* swoosh_mgr::GetSwoosh(s32 Index) const { return Lookup(Index); }

void swoosh_mgr::FreeArrays(swoosh& S)
{
    q_free(S.pTop);
    q_free(S.pBottom);
    S.pTop = S.pBottom = nullptr;
    S.MaxPairs = S.nPairs = 0;
    g_RscMgr.UnlockRHandle(&S.Texture);
    g_RscMgr.ReleaseRHandle(&S.Texture);
}

// Builds a swoosh from a recycled object if there is one, else from a new one, and returns its
// slot. Since a recycled object keeps its old field values, each setting is written again here.
s32 swoosh_mgr::AddSwoosh(s32 MaxPairs, const qcolor& Colour, const char* pTexture, f32 HeadAlpha, f32 TailAlpha,
                          qbool bAdditive)
{
    swoosh* p;
    if (!m_Free.empty())
    {
        p = m_Free.back();
        m_Free.pop_back();
    }
    else
    {
        p = new swoosh;
        m_Created++;
    }
    // Only the low byte counts, and the clamp applies to the size alone: 200 gives room for 64
    // pairs but a texture scale of 200, and 1 gives 2 pairs with a scale of 1.
    const s32 Low = MaxPairs & 0xFF;
    s32 Max = Low < SWOOSH_MIN_PAIRS ? SWOOSH_MIN_PAIRS : (Low > SWOOSH_MAX_PAIRS ? SWOOSH_MAX_PAIRS : Low);
    FreeArrays(*p);
    p->pTop = static_cast<vector3*>(q_malloc(Max * s32(sizeof(vector3))));
    p->pBottom = static_cast<vector3*>(q_malloc(Max * s32(sizeof(vector3))));
    // If either allocation fails the swoosh still gets an index, but a size of 0 makes AddPoint
    // and SetPoint ignore it.
    p->MaxPairs = (p->pTop && p->pBottom) ? Max : 0;
    p->nPairs = 0;
    if (pTexture)
        g_RscMgr.SetRHandle(&p->Texture, pTexture);
    p->UVScale = f32(Low);
    p->UVOffset = 0.0f;
    p->Colour = Colour;
    p->HeadAlpha = HeadAlpha;
    p->TailAlpha = TailAlpha;
    p->Flags = SWOOSH_FLAG_TAPER | (bAdditive ? SWOOSH_FLAG_ADDITIVE : 0);
    // The first empty slot is reused before the array grows, so an index can name a different
    // swoosh after a removal; owners must forget theirs once they call RemoveSwoosh.
    for (size_t i = 0; i < m_Active.size(); i++)
        if (!m_Active[i])
        {
            m_Active[i] = p;
            return s32(i);
        }
    m_Active.push_back(p);
    return s32(m_Active.size() - 1);
}

void swoosh_mgr::RemoveSwoosh(s32 Index)
{
    swoosh* p = Lookup(Index);
    if (!p)
        return;
    // The slot is emptied, not erased, because erasing would shift the indices other owners hold.
    m_Active[size_t(Index)] = nullptr;
    FreeArrays(*p);
    m_Free.push_back(p);
}

void swoosh_mgr::AddPoint(s32 Index, const vector3& Top, const vector3& Bottom)
{
    swoosh* p = Lookup(Index);
    if (!p || p->MaxPairs <= 0)
        return;
    // Number of pairs to shift. With room for 4 and 4 held, Keep is 3 and the oldest pair is
    // overwritten; with 2 held, both move up and nothing is lost.
    const s32 Keep = p->nPairs < p->MaxPairs ? p->nPairs : p->MaxPairs - 1;
    // Runs from the old end down, so each pair is copied before its place is overwritten.
    for (s32 i = Keep; i > 0; i--)
    {
        p->pTop[i] = p->pTop[i - 1];
        p->pBottom[i] = p->pBottom[i - 1];
    }
    p->pTop[0] = Top;
    p->pBottom[0] = Bottom;
    p->nPairs = p->nPairs + 1 < p->MaxPairs ? p->nPairs + 1 : p->MaxPairs;
    // Spares the trail from the next ageing step.
    p->Flags |= SWOOSH_FLAG_PUSHED;
}

// Writes one pair in place without shifting. It does not set the pushed flag, so a trail fed only
// this way still loses a pair at each ageing step.
void swoosh_mgr::SetPoint(s32 Index, s32 Pair, const vector3& Top, const vector3& Bottom)
{
    swoosh* p = Lookup(Index);
    if (!p || Pair < 0 || Pair >= p->MaxPairs)
        return;
    p->pTop[Pair] = Top;
    p->pBottom[Pair] = Bottom;
    if (p->nPairs < Pair + 1)
        p->nPairs = Pair + 1;
}

void swoosh_mgr::SetAlphaRamp(s32 Index, f32 HeadAlpha, f32 TailAlpha, qbool bAdditive)
{
    if (swoosh* p = Lookup(Index))
    {
        p->HeadAlpha = HeadAlpha;
        p->TailAlpha = TailAlpha;
        p->Flags = u8(bAdditive ? (p->Flags | SWOOSH_FLAG_ADDITIVE) : (p->Flags & ~SWOOSH_FLAG_ADDITIVE));
    }
}

void swoosh_mgr::SetUVOffset(s32 Index, f32 Offset)
{
    if (swoosh* p = Lookup(Index))
        p->UVOffset = Offset < 0.0f ? 0.0f : (Offset > 1.0f ? 1.0f : Offset);
}

void swoosh_mgr::SetTexture(s32 Index, const char* pTexture, f32 Scale)
{
    if (swoosh* p = Lookup(Index))
    {
        g_RscMgr.UnlockRHandle(&p->Texture);
        g_RscMgr.ReleaseRHandle(&p->Texture);
        // A null name leaves the handle empty, and Render then draws the ribbon in plain colour.
        if (pTexture)
            g_RscMgr.SetRHandle(&p->Texture, pTexture);
        p->UVScale = Scale;
    }
}

void swoosh_mgr::SetTaper(s32 Index, qbool bOn)
{
    if (swoosh* p = Lookup(Index))
        p->Flags = u8(bOn ? (p->Flags | SWOOSH_FLAG_TAPER) : (p->Flags & ~SWOOSH_FLAG_TAPER));
}

// Resets the counter and the drawn flag only; existing swooshes and their indices stay until Kill.
void swoosh_mgr::Init()
{
    m_Created = 0;
    m_bDrawn = FALSE;
}

void swoosh_mgr::Kill()
{
    for (swoosh* p : m_Active)
        if (p)
        {
            FreeArrays(*p);
            delete p;
        }
    for (swoosh* p : m_Free)
    {
        FreeArrays(*p);
        delete p;
    }
    m_Active.clear();
    m_Free.clear();
}

void swoosh_mgr::OnAdvanceLogic(f32)
{
    // Several logic steps between two draws age the trails once, as the first of them clears the
    // flag.
    if (!m_bDrawn)
        return;
    m_bDrawn = FALSE;
    for (swoosh* p : m_Active)
    {
        if (!p)
            continue;
        if (p->Flags & SWOOSH_FLAG_PUSHED)
            p->Flags &= u8(~SWOOSH_FLAG_PUSHED);
        else if (p->nPairs > 0)
            p->nPairs--;
    }
}

// Runs a cubic Hermite curve through the pairs, with Steps points per span. Steps comes from the
// trail's capacity, not its present length, so the spacing does not change as it grows: capacity
// 16 gives 64 / 15 = 4 steps, and 3 pairs then give 8 points.
s32 swoosh_mgr::Smooth(const vector3* P, s32 n, s32 MaxPairs, vector3* pOut)
{
    if (n < 2 || MaxPairs < 2)
        return 0;
    s32 Steps = SWOOSH_MAX_POINTS / (MaxPairs - 1);
    if (Steps < 1)
        Steps = 1;
    s32 m = 0;
    for (s32 j = 0; j + 1 < n; j++)
    {
        // Tangents come from the neighbours on both sides, clamped at the ends. The end tangent of
        // one span equals the start tangent of the next, so the curve has no kink at a pair.
        const vector3 T0 = (P[j + 1 < n ? j + 1 : n - 1] - P[j > 0 ? j - 1 : 0]) * SWOOSH_TANGENT_SCALE;
        const s32 k1 = j + 2 < n ? j + 2 : n - 1;
        const vector3 T1 = (P[k1] - P[j]) * SWOOSH_TANGENT_SCALE;
        for (s32 k = 0; k < Steps && m < SWOOSH_MAX_POINTS; k++)
        {
            const f32 t = f32(k) / f32(Steps);
            const f32 t2 = t * t, t3 = t2 * t;
            pOut[m++] = P[j] * (2 * t3 - 3 * t2 + 1) + T0 * (t3 - 2 * t2 + t) + P[j + 1] * (3 * t2 - 2 * t3) +
                        T1 * (t3 - t2);
        }
    }
    return m;
}

s32 swoosh_mgr::BuildVertices(s32 Index, swoosh_vertex* pOut, s32 MaxVertices) const
{
    const swoosh* p = Lookup(Index);
    if (!p || p->nPairs < 2 || !pOut)
        return 0;
    vector3 Top[SWOOSH_MAX_POINTS], Bottom[SWOOSH_MAX_POINTS];
    // Both edges go in with the same pair count and capacity, so they yield the same number of
    // points and Top[k] always faces Bottom[k].
    const s32 m = Smooth(p->pTop, p->nPairs, p->MaxPairs, Top);
    Smooth(p->pBottom, p->nPairs, p->MaxPairs, Bottom);
    // Capacities of 34 and more get one step per span, so two pairs give a single point and such a
    // trail shows only from its third pair.
    if (m < 2)
        return 0;
    s32 nOut = 0;
    const f32 Span = f32(m - 1);
    // Stops before a segment that would not fit whole into pOut.
    for (s32 i = 0; i + 1 < m && nOut + 12 <= MaxVertices; i++)
    {
        const f32 t[2] = {f32(i) / Span, f32(i + 1) / Span};
        swoosh_vertex Tv[2], Bv[2];
        for (s32 e = 0; e < 2; e++)
        {
            const s32 k = i + e;
            // Alpha runs linearly from head to tail: 0.66 to 0 gives 0.33 * 255, so 84, halfway
            // along. The clamp comes before the cast to u8, which would otherwise wrap.
            const f32 a = (p->HeadAlpha + t[e] * (p->TailAlpha - p->HeadAlpha)) * 255.0f;
            qcolor C(p->Colour.R, p->Colour.G, p->Colour.B, u8(s32(a < 0 ? 0 : (a > 255 ? 255 : a))));
            const f32 u = t[e] * p->UVScale + p->UVOffset;
            vector3 T = Top[k];
            // The top edge closes in on the bottom one with age: full width at the head, none at
            // the tail.
            if (p->Flags & SWOOSH_FLAG_TAPER)
                T = T + (Bottom[k] - T) * t[e];
            Tv[e] = swoosh_vertex{T, u, 0.0f, C};
            Bv[e] = swoosh_vertex{Bottom[k], u, 1.0f, C};
        }
        // Both windings, so the ribbon shows from either side.
        const swoosh_vertex Tri[12] = {Bv[0], Tv[0], Tv[1], Bv[0], Tv[1], Bv[1],
                                       Bv[0], Tv[1], Tv[0], Bv[0], Bv[1], Tv[1]};
        for (const swoosh_vertex& V : Tri)
            pOut[nOut++] = V;
    }
    return nOut;
}

void swoosh_mgr::Render()
{
    swoosh_vertex Verts[SWOOSH_MAX_VERTICES];
    for (size_t i = 0; i < m_Active.size(); i++)
    {
        swoosh* p = m_Active[i];
        if (!p || p->nPairs < 2)
            continue;
        const s32 n = BuildVertices(s32(i), Verts, SWOOSH_MAX_VERTICES);
        if (n == 0)
            continue;
        // Each segment comes as its quad in both windings (12 vertices). Under
        // back-face culling exactly the front-facing winding of each triangle
        // shows, in the same order, so drawing the first winding alone with
        // culling off gives the same pixels for half the vertices.
        u32 Flags = DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_CULL_NONE;
        if (p->Flags & SWOOSH_FLAG_ADDITIVE)
            Flags |= DRAW_BLEND_ADD;
        const qbitmap* pBitmap = nullptr;
        // A lock that returns null falls back to an untextured draw.
        if (!p->Texture.IsNone())
            pBitmap = static_cast<const qbitmap*>(g_RscMgr.LockRHandle(&p->Texture));
        draw_Begin(DRAW_TRIANGLES, pBitmap ? (Flags | DRAW_TEXTURED) : Flags);
        if (pBitmap)
            draw_SetTexture(*pBitmap);
        for (s32 Seg = 0; Seg + 12 <= n; Seg += 12)
            for (s32 v = Seg; v < Seg + 6; v++)
            {
                draw_Color(Verts[v].Colour);
                draw_UV(Verts[v].U, Verts[v].V);
                draw_Vertex(Verts[v].Position);
            }
        draw_End();
        g_RscMgr.UnlockRHandle(&p->Texture);
    }
    // Set even if no trail was long enough to draw; OnAdvanceLogic waits for it.
    m_bDrawn = TRUE;
}
