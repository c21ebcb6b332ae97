// Drawing of the water surface: the positions and normals refreshed each
// frame, a per-vertex alpha that grows toward grazing view angles, and the
// base, reflection and gloss textures on the texture stages, drawn strip by
// strip. The reflection comes from the camera-space reflection vector
// through a texture matrix.
#include "Support/World/Water/Water.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/MaterialPasses.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_math.h"

// Prepares and draws the animated surface. Render runs first: it drops out early for a camera well
// below an unrotated surface, refreshes positions and normals, and passes the water to its
// depth-sorted render instance. RenderCustom does the drawing from those arrays, so it relies on a
// built grid and on normals that match the positions. It binds three textures, computes each
// vertex's alpha, then sets the stages and draws strip by strip. RenderEditorShape is separate and
// uses only the world box.
void water::Render()
{
    qcontext Scope("water::Render");
    const view* pView = eng_GetView(0);
    const vector3 Eye = pView ? pView->GetPosition() : vector3(0, 0, 0);
    // An unrotated water whose camera is more than 10 under its surface costs nothing.
    if (m_Orientation.Pitch == 0.0f && m_Orientation.Roll == 0.0f && GetSurfaceHeight() - 10.0f > Eye.y)
        return;
    // A frozen water keeps its last positions, while the normals are still recomputed from them.
    if (!(m_WaterFlags & WATER_FLAG_FROZEN))
        BuildPositions();
    BuildNormals();
    m_RenderInst.Render(this);
}

void water::RenderDebug() { m_RenderInst.RenderDebug(this); }

// Binds a texture to a stage; false when it has no data.
static bool water_BindStage(rhandle& Handle, s32 Stage)
{
    qbitmap* pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&Handle));
    if (!pBitmap)
        return false;
    draw_SetTexture(*pBitmap, Stage);
    // Reached only after a successful lock; the null path above has nothing to unlock.
    g_RscMgr.UnlockRHandle(&Handle);
    return true;
}

void water::RenderCustom()
{
    qcontext Scope("water::RenderCustom");
    // Without a built grid the arrays indexed below may be empty, so this test has to come before
    // any of them is used.
    if (!(m_WaterFlags & WATER_FLAG_RENDER) || !(m_WaterFlags & WATER_FLAG_GRID_BUILT) || m_VertexCount <= 0)
        return;
    eng_SetVertexProcessingMode(3);
    if (!water_BindStage(m_BaseTexture, 0))
        return;
    // In the two-stage layout the reflection moves to stage 1 and the gloss to stage 2, which is
    // switched off below, so the gloss does not show. Its texture must still lock, or nothing is
    // drawn.
    const bool bTwoStage = PCIsNVidia() && PCGetMaxStages() <= 2;
    const s32 RefStage = bTwoStage ? 1 : 2, GlossStage = bTwoStage ? 2 : 1;
    if (!water_BindStage(m_RefTexture, RefStage) || !water_BindStage(m_GlossTexture, GlossStage))
        return;

    // Alpha by the view angle: straight down MinAlpha, grazing MaxAlpha.
    const view* pView = eng_GetView(0);
    // The eye is brought into the box's frame because positions and normals are stored there.
    // Without a view the world origin stands in for it.
    const vector3 EyeLocal = m_W2L.Transform(pView ? pView->GetPosition() : vector3(0, 0, 0));
    const f32 Range = static_cast<f32>(m_MaxAlpha) - static_cast<f32>(m_MinAlpha);
    for (s32 i = 0; i < m_VertexCount; i++)
    {
        vector3 Dir = EyeLocal - m_Positions[i];
        const f32 Inv = 1.0f / Dir.Length();
        // An eye exactly on a vertex gives a length of 0 and an invalid inverse. The zero
        // direction then makes d = 0, so that vertex gets MaxAlpha instead of a NaN.
        Dir = q_IsValid(Inv) ? Dir * Inv : vector3(0, 0, 0);
        f32 d = Dir.Dot(m_Normals[i]);
        // A surface seen from behind has a negative dot product and counts as grazing.
        d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
        // With limits of 60 and 130, d = 1 gives 60, d = 0.5 gives 0.5 * 70 + 60 = 95, and d = 0
        // gives 130.
        const s32 a = q_TruncClamp((1.0f - d) * Range + static_cast<f32>(m_MinAlpha), 0, 255);
        m_Colors[i] = qcolor(m_Tint.R, m_Tint.G, m_Tint.B, static_cast<u8>(a));
    }

    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    D3DMATRIX Reflect = {};
    // The fourth row acts as an offset. For a unit reflection vector rx runs from -1 to 1, so u
    // runs from -0.95 to -0.05 and stays inside one tile; the negative values are why the stage
    // needs wrap addressing.
    Reflect.m[0][0] = 0.45f; // u = 0.45 rx - 0.5
    Reflect.m[2][1] = 0.45f; // v = 0.45 rz - 0.5
    Reflect.m[3][0] = -0.5f;
    Reflect.m[3][1] = -0.5f;
    for (s32 k = 0; k < m_StripCount; k++)
    {
        draw_Begin(DRAW_TRIANGLE_STRIPS, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_HAS_NORMAL);
        if (pDev)
        {
            // With lighting off, the vertex colours computed above reach the stages unchanged. The
            // normals are still sent, since the reflection vector is generated from them.
            pDev->SetRenderState(D3DRS_LIGHTING, 0);
            if (bTwoStage)
            {
                // Stage 0 multiplies the vertex alpha by 0x80 / 255, about half, and stage 1 uses
                // the result to blend the reflection over the tinted base. A vertex alpha of 130
                // gives about 0.51 * 0.50 = 0.26, so roughly a quarter reflection. Stage 1 then
                // selects the diffuse alpha again, so the surface itself blends with the full 130.
                pDev->SetRenderState(D3DRS_TEXTUREFACTOR, (0x80u << 24) | (u32(m_Tint.R) << 16) | (u32(m_Tint.G) << 8) | m_Tint.B);
                pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
                pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                pDev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
                pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
                pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
                pDev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
                pDev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                pDev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
                pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
                pDev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
                pDev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                PCDisableStage(2);
            }
            else
            {
                // Here the factor's alpha byte carries MinAlpha, with the tint in the colour bytes
                // as in the other layout.
                pDev->SetRenderState(D3DRS_TEXTUREFACTOR,
                                     (u32(m_MinAlpha) << 24) | (u32(m_Tint.R) << 16) | (u32(m_Tint.G) << 8) | m_Tint.B);
                PCSetupStage(0, "x*k", "c");
                PCSetupStage(1, "c", "x*2d");
                PCSetupStage(2, "x", "d");
                PCDisableStage(3);
            }
            // Reflection: the camera-space reflection vector through the texture matrix.
            pDev->SetTextureStageState(RefStage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            pDev->SetTextureStageState(RefStage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            pDev->SetTextureStageState(RefStage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
            pDev->SetTextureStageState(RefStage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
            pDev->SetTextureStageState(RefStage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
            pDev->SetTextureStageState(RefStage, D3DTSS_TEXCOORDINDEX,
                                       D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | static_cast<u32>(RefStage));
            pDev->SetTextureStageState(RefStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            // The transform slot must belong to the same stage as the generated coordinates, hence
            // the offset by RefStage.
            pDev->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + RefStage), &Reflect);
            for (u32 Stage : {static_cast<u32>(GlossStage), 0u})
            {
                pDev->SetTextureStageState(Stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
                pDev->SetTextureStageState(Stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
                pDev->SetTextureStageState(Stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
            }
            pDev->SetTextureStageState(GlossStage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
            pDev->SetTextureStageState(GlossStage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        }
        draw_SetL2W(m_L2W);
        // The last arguments match the element sizes in bytes, so qcolor, vector2 and vector3 have
        // to stay tightly packed for these casts and steps to hold.
        draw_Colors(reinterpret_cast<const u32*>(m_Colors.data()), m_VertexCount, 4);
        draw_UVs(reinterpret_cast<const f32*>(m_UVs.data()), m_VertexCount, 8);
        draw_VertsNormals(m_Positions.data(), m_Normals.data(), m_VertexCount, 12);
        // All strips share one vertex set and differ only in their slice of indices: with 40 per
        // strip, strip 3 starts at index 120.
        draw_Execute(&m_Indices[static_cast<size_t>(k) * m_IndicesPerStrip], m_IndicesPerStrip);
        draw_End();
    }
    if (pDev)
    {
        // The reflection stage's generated coordinates must not leak into later draws.
        pDev->SetTextureStageState(RefStage, D3DTSS_TEXCOORDINDEX, static_cast<u32>(RefStage));
        pDev->SetTextureStageState(RefStage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
    // A strip of 2 * nX indices holds 2 * nX - 2 triangles. For nX = 5 and nZ = 4 that is 8 * 3 =
    // 24, two for each of the 4 by 3 cells.
    const s32 Tris = (2 * m_nX - 2) * (m_nZ - 1);
    g_RenderMgr.AccumulateTriangleStats(Tris); // the running and the total counter
}

void water::RenderEditorShape()
{
    vector3 C[8];
    const bbox& B = m_WorldBBox;
    // The bits of i choose the corner: 4 for x, 2 for y, 1 for z, so i = 5 is maximum x, minimum
    // y, maximum z. g_VolumeEdges indexes these corners, so the numbering must not change; its 24
    // entries are 12 edges of two ends each.
    for (s32 i = 0; i < 8; i++)
        C[i] = vector3((i & 4) ? B.Max.x : B.Min.x, (i & 2) ? B.Max.y : B.Min.y, (i & 1) ? B.Max.z : B.Min.z);
    draw_Begin(DRAW_LINES, DRAW_USE_ALPHA);
    draw_Color(qcolor(0, 0, 255, 64));
    draw_Verts(C, 8);
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
}
