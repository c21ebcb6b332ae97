// Wisps and their sprite trails.
#include "Support/Render/GameLib/WispFX.h"

#include <cstring>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "q_bitmap.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_random.h"

//------------------------------------------------------------------------------
// wisp_trail

void wisp_trail::Kill()
{
    // Clearing the pointers and the count after the frees lets Kill run twice, as it does when the
    // owner kills the trail and the destructor follows. With a count of 0, SetPoint and SetColor
    // are ignored and Render draws nothing.
    q_free(m_pPoints);
    q_free(m_pColours[0]);
    q_free(m_pColours[1]);
    m_pPoints = nullptr;
    m_pColours[0] = m_pColours[1] = nullptr;
    m_Count = 0;
    g_RscMgr.UnlockRHandle(&m_Texture);
    g_RscMgr.ReleaseRHandle(&m_Texture);
}

// The old buffers go first, so a trail can be initialised again without a Kill; its texture is
// kept. If one of the three allocations fails the count stays 0, and the buffers that were
// obtained are freed by the next Init or Kill.
void wisp_trail::Init(s32 Count, s32 Mode)
{
    q_free(m_pPoints);
    q_free(m_pColours[0]);
    q_free(m_pColours[1]);
    m_pPoints = nullptr;
    m_pColours[0] = m_pColours[1] = nullptr;
    m_Count = 0;
    if (Count > 0)
    {
        m_pPoints = static_cast<vector3*>(q_malloc(Count * s32(sizeof(vector3))));
        m_pColours[0] = static_cast<qcolor*>(q_malloc(Count * s32(sizeof(qcolor))));
        m_pColours[1] = static_cast<qcolor*>(q_malloc(Count * s32(sizeof(qcolor))));
        if (m_pPoints && m_pColours[0] && m_pColours[1])
        {
            m_Count = Count;
            for (s32 i = 0; i < Count; i++)
            {
                m_pPoints[i].Zero();
                m_pColours[0][i] = m_pColours[1][i] = qcolor(255, 255, 255, 255);
            }
        }
    }
    m_Mode = Mode;
    m_Width = 16.0f;
    m_Toggle = 0;
}

void wisp_trail::SetPoint(s32 Index, const vector3& Position)
{
    if (Index >= 0 && Index < m_Count)
        m_pPoints[Index] = Position;
}

void wisp_trail::SetColor(s32 Index, const qcolor& Colour)
{
    // With the toggle at 0 this writes buffer 1; Render then flips the toggle to 1 and draws that
    // buffer, while later writes go to buffer 0. Colours have to be set again before each Render,
    // or it shows older ones.
    if (Index >= 0 && Index < m_Count)
        m_pColours[m_Toggle ^ 1][Index] = Colour;
}

void wisp_trail::SetTexture(const rhandle& Texture)
{
    if (&Texture == &m_Texture)
        return;
    m_Texture = Texture; // the handle's copy takes a reference, the lock and the persistent mark
}

void wisp_trail::Render()
{
    // Flipped ahead of the early returns, so the buffers swap even on a call that draws nothing.
    m_Toggle ^= 1;
    if (m_Count == 0 || m_Texture.IsNone())
        return;
    const qbitmap* pBitmap = static_cast<const qbitmap*>(g_RscMgr.LockRHandle(&m_Texture));
    if (!pBitmap)
        return;
    draw_Begin(DRAW_SPRITES, DRAW_TEXTURED | DRAW_NO_ZWRITE | (m_Mode == 0 ? DRAW_USE_ALPHA : 0u));
    if (IDirect3DDevice8* d = g_EngState.pd3dDevice)
    {
        // Source alpha with a destination factor of one adds the sprites to the picture behind
        // them, so overlapping sprites brighten each other. This applies in both modes.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    draw_SetTexture(*pBitmap, 1, 1);
    g_RscMgr.UnlockRHandle(&m_Texture);
    const f32 h = m_Width * 0.5f;
    const qcolor* pColours = m_pColours[m_Toggle];
    for (s32 i = 0; i < m_Count; i++)
        draw_Sprite(m_pPoints[i], vector2(h, h), pColours[i]);
    draw_End();
}

//------------------------------------------------------------------------------
// wisp_fx

wisp_fx::wisp_fx()
    : m_Position(0, 0, 0), m_Follower(0, 0, 0), m_Colour(255, 255, 255, 255), m_CoreAmp(0), m_TailAmp(0), m_Clock(0),
      m_DripTimer(0), m_DripInterval(0.6f), m_bDripsOn(TRUE), m_bFollow(TRUE)
{
    std::memset(m_Phases, 0, sizeof(m_Phases));
    std::memset(static_cast<void*>(m_Drips), 0, sizeof(m_Drips));
}

f32 wisp_fx::Init(const vector3& Position, const qcolor& Colour, f32 Size, const rhandle* pFirst, const rhandle* pSecond)
{
    if (pFirst)
        m_First = *pFirst;
    else
        g_RscMgr.SetRHandleName(&m_First, "Ambient\\WispInner.qbmp");
    if (pSecond)
        m_Second = *pSecond;
    else
        g_RscMgr.SetRHandleName(&m_Second, "Ambient\\WispOuter.qbmp");

    // The core wears m_Second; the tail and the drips wear m_First. Each trail holds its own copy
    // of the handle, so Kill gives these two back separately.
    m_Core.Init(WISP_CORE_SPRITES, 0);
    m_Core.SetWidth(Size);
    m_Core.SetTexture(m_Second);
    m_Tail.Init(WISP_TAIL_SPRITES, 0);
    m_Tail.SetWidth(Size * 0.6f);
    m_Tail.SetTexture(m_First);
    // Drips must be switched on before Init. Turned on later, the drip trail still has no points,
    // and setting or drawing them does nothing.
    if (m_bDripsOn)
    {
        m_DripTrail.Init(WISP_DRIPS, 0);
        m_DripTrail.SetWidth(WISP_DRIP_WIDTH);
        m_DripTrail.SetTexture(m_First);
    }
    for (s32 i = 0; i < m_Core.GetCount(); i++)
        m_Core.SetPoint(i, Position);
    for (s32 i = 0; i < m_Tail.GetCount(); i++)
        m_Tail.SetPoint(i, Position);
    for (s32 i = 0; i < m_DripTrail.GetCount(); i++)
        m_DripTrail.SetPoint(i, Position);
    for (wisp_drip& D : m_Drips)
    {
        D.Start = D.Velocity = vector3(0, 0, 0);
        D.Life = 0.0f;
        D.FadeSpeed = WISP_DRIP_FADE;
        D.Stop = 0.0f;
    }
    m_Position = m_Follower = Position;
    // A random clock start and random phases keep wisps created together from moving in step.
    m_Clock = q_frand(0.0f, 5.0f);
    m_CoreAmp = Size * 0.1f;
    m_TailAmp = Size * 0.05f;
    m_DripInterval = 0.6f;
    m_DripTimer = 0.6f;
    for (f32& Phase : m_Phases)
        Phase = q_frand(-5.0f, 5.0f);
    m_Colour = Colour;
    return Size;
}

// Starts the first free drip at the follower, and does nothing while all the drips are alive.
void wisp_fx::SpawnDrip()
{
    for (wisp_drip& D : m_Drips)
    {
        if (D.Life > 0.0f)
            continue;
        D.Life = 1.0f;
        D.FadeSpeed = WISP_DRIP_FADE;
        D.Start = m_Follower;
        // Velocity is the whole fall over one life, not a speed per second: at a fade of 0.2 a
        // drip takes 5 seconds to cover the 400 units. The ray below spans exactly that path.
        D.Velocity = vector3(0, -WISP_DRIP_FALL, 0);
        const vector3 End = D.Start + D.Velocity;
        g_CollisionMgr.RaySetup(0, &D.Start, &End, WISP_DRIP_RAY_ATTR);
        g_CollisionMgr.SetMaxCollisions(1);
        D.Stop = 0.0f;
        if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
            D.Stop = 1.0f - g_CollisionMgr.GetRecord(0).Time;
        return;
    }
}

void wisp_fx::OnAdvanceLogic(f32 Seconds)
{
    m_Clock += Seconds;
    if (m_bDripsOn)
    {
        m_DripTimer -= Seconds;
        // At most one drip starts per call. With the interval at 0.6 the next wait is between 0.03
        // and 0.75 seconds.
        if (m_DripTimer <= 0.0f)
        {
            SpawnDrip();
            m_DripTimer = q_frand(0.05f, 1.25f) * m_DripInterval;
        }
    }
    if (m_bFollow)
    {
        const vector3 d = m_Position - m_Follower;
        const f32 L = d.Length();
        // A follower that has caught up has no direction, and dividing by a zero length must be
        // avoided.
        if (L > 0.0f)
        {
            const vector3 Dir = d / L;
            // The follower stays on the line between the two points, at most 75 behind. A gap of
            // 100 is cut to 75; a gap of 30 becomes 30 x (1 - 30 / 75) = 18.
            const f32 Behind = L > WISP_LAG ? WISP_LAG : L * (1.0f - L / WISP_LAG);
            m_Follower = m_Position - Dir * Behind;
        }
    }
    else
        m_Follower = m_Position;

    for (s32 i = 0; i < WISP_CORE_SPRITES; i++)
    {
        // The three axes swing at different rates, so a sprite wanders instead of running along a
        // line. The core uses phases 0 to 4 and the tail 5 to 14.
        const f32 Ph = m_Phases[i];
        m_Core.SetPoint(i, m_Position + vector3(q_sin(1.0f * m_Clock + Ph), q_sin(1.2f * m_Clock + Ph),
                                                q_sin(0.875f * m_Clock + Ph)) *
                                            m_CoreAmp);
        m_Core.SetColor(i, qcolor(m_Colour.R, m_Colour.G, m_Colour.B, 128));
    }
    for (s32 i = 0; i < WISP_TAIL_SPRITES; i++)
    {
        const f32 Ph = m_Phases[WISP_CORE_SPRITES + i];
        m_Tail.SetPoint(i, m_Follower + vector3(q_sin(5.0f * m_Clock + Ph), q_sin(5.2f * m_Clock + Ph),
                                                q_sin(6.875f * m_Clock + Ph)) *
                                            m_TailAmp);
        m_Tail.SetColor(i, qcolor(m_Colour.R, m_Colour.G, m_Colour.B, 32));
    }
    if (m_bDripsOn)
        for (s32 i = 0; i < WISP_DRIPS; i++)
        {
            wisp_drip& D = m_Drips[i];
            const f32 a = D.Life * 128.0f;
            m_DripTrail.SetColor(i, qcolor(m_Colour.R, m_Colour.G, m_Colour.B, u8(s32(a < 0 ? 0 : (a > 255 ? 255 : a)))));
            if (D.Life <= 0.0f)
            {
                m_DripTrail.SetPoint(i, m_Follower);
                continue;
            }
            // A ray hit at time 0.25 gives Stop 0.75 and Ground 0.25, so the drip halts 100 units
            // down once its life reaches 0.75 and fades there until its slot is free again.
            const f32 Fell = 1.0f - D.Life, Ground = 1.0f - D.Stop;
            m_DripTrail.SetPoint(i, D.Start + D.Velocity * (Fell < Ground ? Fell : Ground));
            D.Life -= Seconds * D.FadeSpeed;
        }
}

void wisp_fx::Render()
{
    m_Core.Render();
    m_Tail.Render();
    if (m_bDripsOn)
        m_DripTrail.Render();
}

void wisp_fx::Kill()
{
    m_Core.Kill();
    m_Tail.Kill();
    m_DripTrail.Kill();
    g_RscMgr.UnlockRHandle(&m_First);
    g_RscMgr.ReleaseRHandle(&m_First);
    g_RscMgr.UnlockRHandle(&m_Second);
    g_RscMgr.ReleaseRHandle(&m_Second);
}
