// Drawing of a fog plane: the quad's four corners with the vertex colour and
// three coordinate sets (layer 1, layer 2, mask), the two fog layers combined
// on texture stages 0 and 1, the mask on stage 2, blended into the frame by the
// final blend mode. Two indexed triangles from user memory, no vertex buffer.
#include "Support/World/FogPlane/FogPlane.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_matrix.h"

namespace
{
// One vertex as the device reads it (XYZ | DIFFUSE | TEX3).
struct fogplane_vertex
{
    f32 x, y, z;
    u32 Diffuse; // 0xAARRGGBB
    f32 u0, v0, u1, v1, u2, v2;
};
static_assert(sizeof(fogplane_vertex) == 40, "fog plane vertex layout");

const u16 s_FogPlaneIndices[6] = {0, 1, 2, 0, 2, 3};
} // namespace

void fog_plane::RenderCustom()
{
    qcontext Scope("fog_plane::RenderCustom");
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    // A texture without data suppresses the whole plane this frame.
    rhandle* Handles[3] = {&m_FogTexture[0], &m_FogTexture[1], &m_MaskTexture};
    qbitmap* pBitmaps[3] = {nullptr, nullptr, nullptr};
    for (s32 i = 0; i < 3; i++)
    {
        pBitmaps[i] = static_cast<qbitmap*>(g_RscMgr.LockRHandle(Handles[i]));
        if (!pBitmaps[i])
        {
            for (s32 j = 0; j < i; j++)
                g_RscMgr.UnlockRHandle(Handles[j]);
            return;
        }
    }
    g_MaterialMgr.ResetRenderState();
    for (s32 i = 0; i < 3; i++)
        vram_Activate(pBitmaps[i], i);

    const u32 Diffuse =
        (u32(m_Color.A) << 24) | (u32(m_Color.R) << 16) | (u32(m_Color.G) << 8) | u32(m_Color.B);
    fogplane_vertex V[4];
    for (s32 i = 0; i < 4; i++)
        V[i] = {m_Vert[i].x, m_Vert[i].y, m_Vert[i].z, Diffuse,  m_UV[0][i].u, m_UV[0][i].v,
                m_UV[1][i].u, m_UV[1][i].v, m_MaskUV[i].u, m_MaskUV[i].v};

    u32 OldCull = D3DCULL_CCW;
    const bool bDouble = (m_PlaneFlags & FOG_PLANE_DOUBLE_SIDED) != 0;
    if (bDouble)
    {
        pDev->GetRenderState(D3DRS_CULLMODE, &OldCull);
        pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // Stage 0: layer A as it is. Stage 1: layer B added to or multiplied with it.
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pDev->SetTextureStageState(1, D3DTSS_COLOROP,
                               m_LayerBlendMode == FOG_PLANE_LAYER_ADD ? D3DTOP_ADD : D3DTOP_MODULATE);
    pDev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    pDev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Stage 2 holds the mask with its alpha set to mask x vertex alpha, but its
    // colour operation is off, which ends the cascade at stage 1: the picture is
    // stage 1's colour and layer B's alpha, untouched by the mask and Color.
    pDev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pDev->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pDev->SetTextureStageState(2, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pDev->SetTextureStageState(2, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    pDev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    pDev->SetRenderState(D3DRS_ZENABLE, 1);
    g_LightingMgr.SetupRenderLights(FALSE, FALSE);
    pDev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    pDev->SetRenderState(D3DRS_ZBIAS, 0);
    pDev->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

    matrix4 I;
    I.Identity();
    pDev->SetTransform(D3DTS_WORLD, d3d_FromMatrix4(&I));
    if (const view* pView = eng_GetView(0))
    {
        pDev->SetTransform(D3DTS_VIEW, d3d_FromMatrix4(&pView->GetW2V()));
        pDev->SetTransform(D3DTS_PROJECTION, d3d_FromMatrix4(&pView->GetV2C()));
    }

    pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    switch (m_FinalBlendMode)
    {
    case FOG_PLANE_FINAL_ADD:
        pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
    case FOG_PLANE_FINAL_MULTIPLY:
        pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
        pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        break;
    default:
        pDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        break;
    }

    pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX3);
    pDev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, s_FogPlaneIndices, D3DFMT_INDEX16, V,
                                 sizeof(fogplane_vertex));

    // Later draws expect one-stage texturing and the culling they had.
    pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    pDev->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (bDouble)
        pDev->SetRenderState(D3DRS_CULLMODE, OldCull);
    for (rhandle* H : Handles)
        g_RscMgr.UnlockRHandle(H);
}
