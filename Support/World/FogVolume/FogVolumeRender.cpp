// Drawing of a fog volume: its particles as additive sprites, tinted, with an
// alpha that grows as the view looks down on (or up at) the fog's plane and
// is raised at lower fog-density settings; the cell forces go back to their
// base flows after each draw.
#include "Support/World/FogVolume/FogVolume.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_math.h"

void fog_volume::Render() { m_RenderInst.Render(this); }

void fog_volume::RenderDebug() { m_RenderInst.RenderDebug(this); }

s32 fog_volume::ViewAlpha() const
{
    vector3 q(0, 0, 0);
    if (const view* pView = eng_GetView(0))
    {
        vector3 Ahead;
        pView->ConvertV2W(&Ahead, vector3(0, 0, 1));
        q = m_W2L.Transform(Ahead);
        if (!q.SafeNormalize())
            q.Set(0, 0, 0);
    }
    const f32 a = q_abs(q.y);
    s32 Alpha = q_TruncClamp((static_cast<f32>(m_MaxAlpha) - static_cast<f32>(m_MinAlpha)) * a +
                                 static_cast<f32>(m_MinAlpha), 0, 255);
    // Fewer particles at lower settings are drawn more opaque.
    const f32 Density = render_GetFogDensity();
    const f32 Raised = Density > 0.0f ? static_cast<f32>(Alpha) / Density : 255.0f;
    Alpha = q_TruncClamp(Raised < 255.0f ? Raised : 255.0f, 0, 255);
    return Alpha;
}

void fog_volume::RenderParticles()
{
    qcontext Scope("fog_volume::RenderParticles");
    const s32 Alpha = ViewAlpha();
    draw_Begin(DRAW_SPRITES, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_BLEND_ADD);
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        pDev->SetRenderState(D3DRS_FOGENABLE, 0);
    qbitmap* pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_Sprite1));
    if (pBitmap)
    {
        draw_SetTexture(*pBitmap, 0);
        g_RscMgr.UnlockRHandle(&m_Sprite1);
        draw_ClearL2W();
        const vector2 Size(m_ParticleSize, m_ParticleSize);
        for (const fog_particle& P : m_Particles)
        {
            const u8 a = static_cast<u8>(q_TruncClamp(static_cast<f32>(Alpha) * P.Fade, 0, 255));
            draw_Sprite(m_L2W.Transform(P.Position), Size, qcolor(m_Tint.R, m_Tint.G, m_Tint.B, a));
        }
    }
    draw_End();
}

void fog_volume::RenderCustom()
{
    qcontext Scope("fog_volume::RenderCustom");
    RenderParticles();
    for (fog_cell& C : m_Cells)
        C.Force = C.BaseFlow;
}

void fog_volume::RenderEditorShape()
{
    vector3 C[8];
    const bbox& B = m_WorldBBox;
    for (s32 i = 0; i < 8; i++)
        C[i] = vector3((i & 4) ? B.Max.x : B.Min.x, (i & 2) ? B.Max.y : B.Min.y, (i & 1) ? B.Max.z : B.Min.z);
    draw_Begin(DRAW_LINES, DRAW_USE_ALPHA);
    draw_Color(qcolor(0, 0, 255, 64));
    draw_Verts(C, 8);
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
}
