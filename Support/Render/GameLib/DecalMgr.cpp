// The decal manager: the pool, projection onto gathered collision triangles,
// fading and batched drawing.
#include "Support/Render/GameLib/DecalMgr.h"

#include <new>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "q_bitmap.h"
#include "q_debug.h"
#include "q_memory.h"

// Lays textured patches on level geometry. UpdateDecal sweeps a quad through a depth, gathers the
// collision triangles in that box and copies the facing ones, with texture coordinates, into the
// decal's record. Records live in a pool and are named by handle; their vertex pointers aim at
// inline arrays or at heap arrays the decal owns. Init comes first, then CreateDecal, then
// UpdateDecal with the handle; OnAdvanceLogic dims and expires decals, and Render draws the
// visible ones in handle order.
decal_mgr g_DecalMgr;

namespace
{
// Block memory arrives raw, so the record is built in place. Its pointers aim into the record
// itself, so a decal must not be moved or copied byte for byte.
void decal_Construct(decal& D)
{
    new (&D) decal;
    D.Texture.m_Handle = RHANDLE_NONE;
    D.Colour = D.BaseColour = qcolor(255, 255, 255, 255);
    D.pVerts = D.InlineVerts;
    D.pUVs = D.InlineUVs;
    D.nTris = 0;
    D.HeapTris = 0;
    D.BlendMode = 0;
    D.TimeLeft = D.LifeTime = 0.0f;
    D.bVisible = FALSE;
}

void decal_FreeHeap(decal& D)
{
    // Storage other than the record's own came from the heap, so comparing pointers decides what
    // to free. A second call finds the inline arrays and frees nothing.
    if (D.pVerts != D.InlineVerts)
        q_free(D.pVerts);
    if (D.pUVs != D.InlineUVs)
        q_free(D.pUVs);
    D.pVerts = D.InlineVerts;
    D.pUVs = D.InlineUVs;
    D.HeapTris = 0;
}

void decal_ReleaseTexture(rhandle& H)
{
    g_RscMgr.UnlockRHandle(&H);
    g_RscMgr.ReleaseRHandle(&H);
}

u8 decal_Scale(u8 Channel, f32 Factor)
{
    // Clamping comes before the cast, since a value outside 0 to 255 would wrap in the byte.
    // Fractions are cut off: 101 times 0.5 gives 50.
    f32 v = f32(Channel) * Factor;
    if (v < 0.0f)
        v = 0.0f;
    if (v > 255.0f)
        v = 255.0f;
    return u8(s32(v));
}

// The two tables are indexed by the DECAL_BLEND_ values and must keep their order. A mode outside
// 0 to 3 changes no state.
void decal_SetBlend(IDirect3DDevice8* d, s32 Mode)
{
    static const u32 s_Src[4] = {D3DBLEND_SRCALPHA, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLEND_ONE};
    static const u32 s_Dst[4] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLEND_ONE};
    if (!d || Mode < 0 || Mode > 3)
        return;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_SRCBLEND, s_Src[Mode]);
    d->SetRenderState(D3DRS_DESTBLEND, s_Dst[Mode]);
}
} // namespace

// Blocks construct their decal records and destroy them when given back.
struct decal_mgr::decal_pool : public pool
{
    // KillAll has to run here: once the base destructor is reached, virtual calls no longer arrive
    // at this FreeBlock, and the records' textures and heap arrays would leak.
    ~decal_pool() override { KillAll(); }

protected:
    void* AllocBlock() override
    {
        decal* p = static_cast<decal*>(q_malloc(GetItemsPerBlock() * s32(sizeof(decal))));
        if (p)
            for (s32 i = 0; i < GetItemsPerBlock(); i++)
                decal_Construct(p[i]);
        return p;
    }
    void FreeBlock(void* pStorage) override
    {
        decal* p = static_cast<decal*>(pStorage);
        for (s32 i = 0; i < GetItemsPerBlock(); i++)
        {
            decal_FreeHeap(p[i]);
            decal_ReleaseTexture(p[i].Texture);
            p[i].~decal();
        }
        q_free(pStorage);
    }
};

decal_mgr::decal_mgr() : m_pPool(nullptr), m_bCreated(FALSE) {}

decal_mgr::~decal_mgr()
{
    delete m_pPool;
    m_pPool = nullptr;
}

void decal_mgr::Init()
{
    if (m_bCreated)
        return;
    if (!m_pPool)
        m_pPool = new decal_pool;
    m_pPool->Init(DECAL_MAX, DECAL_MAX, s32(sizeof(decal)), DECAL_BLOCK_ITEMS);
    m_bCreated = TRUE;
}

void decal_mgr::Kill()
{
    if (!m_pPool)
        return;
    for (s32 h = m_pPool->NextAllocated(0); h >= 0; h = m_pPool->NextAllocated(h + 1))
    {
        // FreeDecal sets its argument to -1, so it gets a copy and h still leads to the next
        // record.
        s32 Handle = h;
        FreeDecal(Handle);
    }
    while (m_pPool->GetInitCount() > 0)
        m_pPool->Kill();
    m_bCreated = FALSE;
}

decal* decal_mgr::Lookup(s32 Handle) const
{
    if (!m_pPool || Handle < 0)
        return nullptr;
    return static_cast<decal*>(m_pPool->GetItem(Handle));
}

const decal* decal_mgr::GetDecal(s32 Handle) const { return Lookup(Handle); }

s32 decal_mgr::GetInUse() const { return m_pPool ? m_pPool->GetInUse() : 0; }

// A reused slot starts again with inline storage, no triangles and white colour. Only a positive
// life time makes the decal visible at once; one made with -1 stays hidden until ShowDecal.
s32 decal_mgr::CreateDecal(s32 BlendMode, f32 LifeTime)
{
    if (!m_pPool || !m_bCreated)
        return -1;
    s32 Block = 0, Item = 0;
    decal* p = static_cast<decal*>(m_pPool->Alloc(&Block, &Item));
    if (!p)
        return -1;
    decal_FreeHeap(*p);
    p->nTris = 0;
    p->BlendMode = (BlendMode >= 0 && BlendMode <= 3) ? BlendMode : DECAL_BLEND_ALPHA;
    p->TimeLeft = p->LifeTime = LifeTime;
    p->Colour = p->BaseColour = qcolor(255, 255, 255, 255);
    p->bVisible = LifeTime > 0.0f ? TRUE : FALSE;
    return m_pPool->MakeHandle(Block, Item);
}

// The caller gives up its texture reference on success and on failure alike. Triangles are read
// from g_CollisionMgr's shared gather buffer, so they are copied out before the attenuation ray is
// set up there.
qbool decal_mgr::UpdateDecal(s32 Handle, const vector3* pCorners, f32 Depth, rhandle& Texture, const qcolor& Colour,
                             qbool bAttenuate)
{
    decal* p = Lookup(Handle);
    if (!p || !pCorners)
    {
        decal_ReleaseTexture(Texture);
        return FALSE;
    }
    const vector3& c0 = pCorners[0];
    const vector3& c1 = pCorners[1];
    const vector3& c2 = pCorners[2];
    const vector3& c3 = pCorners[3];
    // Both edges start at c1, which must be the corner between c0 and c2. With c0 (0,0,10), c1
    // (0,0,0) and c2 (10,0,0) the normal is (0,1,0), so a Depth of -50 sweeps the quad 50 units
    // down.
    const vector3 e1 = c0 - c1;
    const vector3 e2 = c2 - c1;
    vector3 n = e1.Cross(e2);
    // A quad without area gets a zero normal, which fails the facing test for each triangle and
    // leaves the decal empty.
    if (!n.SafeNormalize())
        n.Zero();
    n *= Depth;
    const vector3 Centre = c1 + (e1 + e2) * 0.5f;
    const f32 L1 = e1.Length();
    const f32 L2 = e2.Length();
    vector3 U = e1, V = e2;
    if (!U.SafeNormalize())
        U.Zero();
    if (!V.SafeNormalize())
        V.Zero();

    bbox Box(c0, c0);
    const vector3 All[8] = {c0, c1, c2, c3, c0 + n, c1 + n, c2 + n, c3 + n};
    Box.AddPoints(All, 8);

    g_CollisionMgr.GatherTriangles(&Box, DECAL_GATHER_ATTR);
    const s32 nGathered = g_CollisionMgr.m_NumGathered < 0
                              ? 0
                              : (g_CollisionMgr.m_NumGathered > COLLISION_MAX_GATHER ? COLLISION_MAX_GATHER
                                                                                     : g_CollisionMgr.m_NumGathered);

    // Duplicates: a triangle whose three vertices each lie within 1 unit of
    // the same vertex of a kept triangle adds nothing.
    s16 Kept[COLLISION_MAX_GATHER];
    s32 nKept = 0;
    for (s32 i = 0; i < nGathered; i++)
    {
        const collision_gather_tri& T = g_CollisionMgr.m_GatherTris[i];
        bool bDuplicate = false;
        for (s32 k = 0; k < nKept && !bDuplicate; k++)
        {
            const collision_gather_tri& K = g_CollisionMgr.m_GatherTris[Kept[k]];
            bDuplicate = (T.V0 - K.V0).LengthSquared() < 1.0f && (T.V1 - K.V1).LengthSquared() < 1.0f &&
                         (T.V2 - K.V2).LengthSquared() < 1.0f;
        }
        // Indices are kept rather than copies, so COLLISION_MAX_GATHER has to fit an s16.
        if (!bDuplicate)
            Kept[nKept++] = s16(i);
    }

    // Heap arrays are reused while they are large enough. With room for 30 triangles, 20 new ones
    // reuse them, while 40 drop them and allocate 120 vertices and 240 coordinates.
    if (p->HeapTris > 0 && p->HeapTris < nKept)
        decal_FreeHeap(*p);
    if (p->HeapTris == 0 && nKept > DECAL_INLINE_TRIS)
    {
        vector3* pV = static_cast<vector3*>(q_malloc(nKept * 3 * s32(sizeof(vector3))));
        f32* pT = static_cast<f32*>(q_malloc(nKept * 3 * 2 * s32(sizeof(f32))));
        if (!pV || !pT)
        {
            q_free(pV);
            q_free(pT);
            decal_ReleaseTexture(Texture);
            return FALSE;
        }
        p->pVerts = pV;
        p->pUVs = pT;
        p->HeapTris = nKept;
    }

    s32 nTris = 0;
    for (s32 k = 0; k < nKept; k++)
    {
        const collision_gather_tri& T = g_CollisionMgr.m_GatherTris[Kept[k]];
        // The cross product takes the corners in the same order as the quad's, so a triangle wound
        // like the quad has a normal on the side of n.
        vector3 fn = (T.V0 - T.V1).Cross(T.V2 - T.V1);
        if (!fn.SafeNormalize())
            continue;
        // n is scaled by the depth, so the limit is too: at Depth 50 a cosine of 0.002 is enough,
        // while at Depth 0.05 no triangle passes.
        if (fn.Dot(n) < DECAL_MIN_FACING)
            continue;
        const vector3* Src[3] = {&T.V0, &T.V1, &T.V2};
        for (s32 j = 0; j < 3; j++)
        {
            const vector3& P = *Src[j];
            p->pVerts[nTris * 3 + j] = P;
            // On a rectangle c0 maps to (0,0), c1 to (0,1), c2 to (1,1) and c3 to (1,0). Triangles
            // are stored whole, so vertices beyond the quad get coordinates outside 0 to 1; Render
            // clamps them.
            p->pUVs[(nTris * 3 + j) * 2 + 0] = L2 > 0.0f ? V.Dot(P - c0) / L2 : 0.0f;
            p->pUVs[(nTris * 3 + j) * 2 + 1] = L1 > 0.0f ? U.Dot(c0 - P) / L1 : 0.0f;
        }
        nTris++;
    }
    p->nTris = nTris;

    // The decal takes the caller's reference over.
    decal_ReleaseTexture(p->Texture);
    // The lock bit is stripped because Render locks the decal's handle itself; a lock held by the
    // caller is given back below.
    p->Texture.m_Handle = Texture.m_Handle & ~RHANDLE_LOCK_BIT;
    if (Texture.IsLocked())
        g_RscMgr.UnlockRHandle(&Texture);
    Texture.m_Handle = RHANDLE_NONE;

    p->Colour = Colour;
    if (bAttenuate)
    {
        // The colour weakens with the distance to the surface: a hit at time 0.25 gives a factor
        // of 0.75, so 200 becomes 150. Without a hit the factor stays 0 and the colour turns
        // black; alpha is untouched.
        const vector3 End = Centre + n;
        g_CollisionMgr.RaySetup(0, &Centre, &End, DECAL_GATHER_ATTR);
        g_CollisionMgr.SetMaxCollisions(1);
        f32 Factor = 0.0f;
        if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
            Factor = 1.0f - g_CollisionMgr.GetRecord(0).Time;
        p->Colour.R = decal_Scale(Colour.R, Factor);
        p->Colour.G = decal_Scale(Colour.G, Factor);
        p->Colour.B = decal_Scale(Colour.B, Factor);
    }
    // The attenuated colour becomes the base, so later fading starts from it.
    p->BaseColour = p->Colour;
    return TRUE;
}

void decal_mgr::ShowDecal(s32 Handle)
{
    if (decal* p = Lookup(Handle))
        p->bVisible = TRUE;
}

void decal_mgr::FreeDecal(s32& Handle)
{
    decal* p = Lookup(Handle);
    if (!p)
        return;
    decal_FreeHeap(*p);
    decal_ReleaseTexture(p->Texture);
    p->nTris = 0;
    p->bVisible = FALSE;
    m_pPool->Free(Handle);
    Handle = -1;
}

void decal_mgr::OnAdvanceLogic(f32 Seconds)
{
    if (!m_pPool)
        return;
    for (s32 h = m_pPool->NextAllocated(0); h >= 0; h = m_pPool->NextAllocated(h + 1))
    {
        decal* p = Lookup(h);
        // A negative time left means "until freed": it neither counts down nor expires.
        if (p->TimeLeft >= 0.0f)
        {
            p->TimeLeft -= Seconds;
            // A timed decal is freed as soon as it reaches zero, so its time never passes into the
            // negative range that means "until freed".
            if (p->TimeLeft <= 0.0f)
            {
                s32 Handle = h;
                FreeDecal(Handle);
                continue;
            }
        }
        // Scaling starts from BaseColour each step, so rounding does not build up. With 3 of 4
        // seconds left, 200 becomes 150; a life of -1 gives -1 / -1 = 1 and full colour.
        const f32 Ratio = p->LifeTime != 0.0f ? p->TimeLeft / p->LifeTime : 1.0f;
        p->Colour.R = decal_Scale(p->BaseColour.R, Ratio);
        p->Colour.G = decal_Scale(p->BaseColour.G, Ratio);
        p->Colour.B = decal_Scale(p->BaseColour.B, Ratio);
    }
}

void decal_mgr::Render()
{
    if (!m_pPool || m_pPool->GetInUse() == 0)
        return;
    const u32 Flags = DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_U_CLAMP | DRAW_V_CLAMP;
    IDirect3DDevice8* d = g_EngState.pd3dDevice;
    draw_SetZBias(DECAL_DEPTH_BIAS);
    draw_Begin(DRAW_TRIANGLES, Flags);
    bool bStarted = false;
    const qbitmap* pLastBitmap = nullptr;
    s32 LastMode = -1;
    // Decals are not sorted, so only neighbours in handle order share a batch: textures A, A, B, A
    // with one blend mode take three batches.
    for (s32 h = m_pPool->NextAllocated(0); h >= 0; h = m_pPool->NextAllocated(h + 1))
    {
        decal* p = Lookup(h);
        if (!p->bVisible)
            continue;
        const qbitmap* pBitmap = static_cast<const qbitmap*>(g_RscMgr.LockRHandle(&p->Texture));
        if (!bStarted || pBitmap != pLastBitmap || p->BlendMode != LastMode)
        {
            if (bStarted)
            {
                draw_End();
                draw_SetZBias(DECAL_DEPTH_BIAS);
                draw_Begin(DRAW_TRIANGLES, Flags);
            }
            bStarted = true;
            decal_SetBlend(d, p->BlendMode);
            if (pBitmap)
                draw_SetTexture(*pBitmap, 1, 1);
            pLastBitmap = pBitmap;
            LastMode = p->BlendMode;
        }
        draw_Color(p->Colour);
        for (s32 i = 0; i < p->nTris * 3; i++)
        {
            draw_UV(p->pUVs[i * 2], p->pUVs[i * 2 + 1]);
            draw_Vertex(p->pVerts[i]);
        }
        // Decals that live until freed are shown for one drawing only, so their owner calls
        // ShowDecal again for each frame.
        if (p->TimeLeft < 0.0f)
            p->bVisible = FALSE;
    }
    draw_End();
    draw_SetZBias(0);
}
