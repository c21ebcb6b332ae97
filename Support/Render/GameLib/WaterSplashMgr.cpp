// The water splash manager: ring pool, lists, ageing and the one quad batch.
#include "Support/Render/GameLib/WaterSplashMgr.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_bitmap.h"
#include "q_debug.h"
#include "q_memory.h"

// Draws expanding, fading rings from a fixed pool of records. Each record sits in one of two
// lists, active or free, linked by array index with -1 as the end. A new splash moves the free
// head to the active head, the logic step ages the rings and hands expired ones back, and drawing
// walks the active list into one batch of flat quads. Init must run before splashes can be added,
// since without a pool the free list is empty.
water_splash_mgr g_WaterSplashMgr;

// Frees the ring array only; the calls that give up the texture are in Kill.
water_splash_mgr::~water_splash_mgr()
{
    q_free(m_pRings);
    m_pRings = nullptr;
}

void water_splash_mgr::Init(s32 Count)
{
    // Dropping the old pool first lets Init be called again; any rings still active vanish.
    Kill();
    if (Count < 0 || Count > SPLASH_MAX_RINGS)
    {
        q_DebugMsg("water_splash_mgr::Init: %d rings is outside 0..%d\n", Count, SPLASH_MAX_RINGS);
        Count = Count < 0 ? 0 : SPLASH_MAX_RINGS;
    }
    m_pRings = Count ? static_cast<water_ring*>(q_malloc(Count * s32(sizeof(water_ring)))) : nullptr;
    // A failed allocation counts as an empty pool, so AddSplash finds no free ring and returns.
    m_Count = m_pRings ? Count : 0;
    m_ActiveHead = -1;
    m_FreeHead = m_Count ? 0 : -1;
    for (s32 i = 0; i < m_Count; i++)
    {
        water_ring& R = m_pRings[i];
        R = water_ring{};
        // Chains the whole pool into the free list: 3 rings get Next 1, 2, -1 and Prev -1, 0, 1.
        R.Next = s16(i + 1 < m_Count ? i + 1 : -1);
        R.Prev = s16(i - 1);
    }
    g_RscMgr.SetRHandle(&m_hTexture, "FX\\WaterRing.qbmp");
}

void water_splash_mgr::Kill()
{
    q_free(m_pRings);
    m_pRings = nullptr;
    m_Count = 0;
    m_ActiveHead = m_FreeHead = -1;
    g_RscMgr.UnlockRHandle(&m_hTexture);
    g_RscMgr.ReleaseRHandle(&m_hTexture);
}

s32 water_splash_mgr::GetActiveCount() const
{
    s32 n = 0;
    // The bound on n ends the walk even if the links ever formed a loop.
    for (s32 i = m_ActiveHead; i >= 0 && n <= m_Count; i = m_pRings[i].Next)
        n++;
    return n;
}

f32 water_splash_mgr::GetRingSize(const water_ring& R)
{
    // f is the share of life left, 1 at birth and 0 at the end; a ring without a lifetime counts
    // as finished, which also avoids a division by zero.
    const f32 f = R.LifeTime > 0.0f ? R.TimeLeft / R.LifeTime : 0.0f;
    // Growing from 20 to 100 with a quarter of its life left, a ring measures 0.75 * 80 + 20 = 80.
    return (1.0f - f) * R.SizeChange + R.StartSize;
}

void water_splash_mgr::AddSplash(const vector3& Position, const vector3& Velocity, f32 LifeTime, u8 Alpha,
                                 f32 StartSize, f32 EndSize, guid Owner)
{
    // With the pool used up the new splash is dropped; running rings are not cut short.
    if (m_FreeHead < 0)
        return;
    const s16 i = m_FreeHead;
    water_ring& R = m_pRings[i];
    // The free list must move on before R.Next is reused as an active link below.
    m_FreeHead = R.Next;
    if (m_FreeHead >= 0)
        m_pRings[m_FreeHead].Prev = -1;
    R.Next = m_ActiveHead;
    R.Prev = -1;
    if (m_ActiveHead >= 0)
        m_pRings[m_ActiveHead].Prev = i;
    m_ActiveHead = i;
    R.TimeLeft = R.LifeTime = LifeTime;
    R.Alpha = Alpha;
    R.Position = Position;
    R.Velocity = Velocity;
    R.StartSize = StartSize;
    R.SizeChange = EndSize - StartSize;
    R.OwnerLo = guid_Lo(Owner);
    R.OwnerHi = guid_Hi(Owner);
    R.bInUse = 1;
}

// Sets the height of every active ring of this owner, replacing whatever y it had; x and z stay.
void water_splash_mgr::SetOwnerHeight(guid Owner, f32 Height)
{
    for (s32 i = m_ActiveHead; i >= 0; i = m_pRings[i].Next)
    {
        water_ring& R = m_pRings[i];
        if (R.OwnerLo == guid_Lo(Owner) && R.OwnerHi == guid_Hi(Owner))
            R.Position.y = Height + SPLASH_OWNER_RAISE;
    }
}

void water_splash_mgr::OnAdvanceLogic(f32 Seconds)
{
    s16 i = m_ActiveHead;
    while (i >= 0)
    {
        water_ring& R = m_pRings[i];
        // Taken before the ring can expire, because expiry points R.Next into the free list and
        // the walk would go astray.
        const s16 Next = R.Next;
        R.TimeLeft -= Seconds;
        if (R.TimeLeft <= 0.0f)
        {
            // Unlink from the active list, then push on the free list.
            if (R.Prev >= 0)
                m_pRings[R.Prev].Next = R.Next;
            else
                m_ActiveHead = R.Next;
            if (R.Next >= 0)
                m_pRings[R.Next].Prev = R.Prev;
            R.bInUse = 0;
            R.Prev = -1;
            R.Next = m_FreeHead;
            if (m_FreeHead >= 0)
                m_pRings[m_FreeHead].Prev = i;
            m_FreeHead = i;
        }
        else
        {
            // Moves by the present velocity first, then damps it once per call, whatever the
            // length of the step.
            R.Position += R.Velocity * Seconds;
            R.Velocity *= SPLASH_VELOCITY_DECAY;
        }
        i = Next;
    }
}

void water_splash_mgr::Render()
{
    if (m_ActiveHead < 0)
        return;
    if (m_hTexture.IsNone()) // the pool was made before the resource manager
        g_RscMgr.SetRHandle(&m_hTexture, "FX\\WaterRing.qbmp");
    qbitmap* pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_hTexture));
    if (!pBitmap)
        return;
    if (eng_Begin("WaterSplashes"))
    {
        draw_Begin(DRAW_QUADS, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_BLEND_ADD | DRAW_NO_ZWRITE);
        draw_SetTexture(*pBitmap);
        // Source alpha times colour is added to the picture, so overlapping rings brighten each
        // other in any order. The depth test still hides rings behind nearer geometry, while depth
        // writes stay off so that rings do not cut into one another.
        if (IDirect3DDevice8* d = g_EngState.pd3dDevice)
        {
            d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        }
        for (s32 i = m_ActiveHead; i >= 0; i = m_pRings[i].Next)
        {
            const water_ring& R = m_pRings[i];
            const f32 f = R.LifeTime > 0.0f ? R.TimeLeft / R.LifeTime : 0.0f;
            // Fades with the life left: a starting alpha of 200 is 100 at half life.
            const u8 Alpha = u8(s32(f * f32(R.Alpha)));
            // A clear ring fails the alpha test and adds nothing: its quad is not sent.
            if (Alpha == 0)
                continue;
            // Half the side given by GetRingSize, as the corners lie h either way from the centre.
            const f32 h = ((1.0f - f) * R.SizeChange + R.StartSize) * 0.5f;
            draw_Color(qcolor(255, 255, 255, Alpha));
            const f32 y = R.Position.y - SPLASH_DEPTH_BELOW;
            draw_UV(0, 0);
            draw_Vertex(R.Position.x - h, y, R.Position.z - h);
            draw_UV(0, 1);
            draw_Vertex(R.Position.x - h, y, R.Position.z + h);
            draw_UV(1, 1);
            draw_Vertex(R.Position.x + h, y, R.Position.z + h);
            draw_UV(1, 0);
            draw_Vertex(R.Position.x + h, y, R.Position.z - h);
        }
        draw_End();
        // Depth writes were switched off directly on the device, so they are switched back on here
        // for later draws.
        if (IDirect3DDevice8* d = g_EngState.pd3dDevice)
            d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        eng_End();
    }
    // Outside the eng_Begin block, so the lock is given back even when that call refuses.
    g_RscMgr.UnlockRHandle(&m_hTexture);
}
