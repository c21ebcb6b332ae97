// Stand-in for the pass programs until they land: every material type draws
// in one plain pass, texture map 0 times the vertex colour, tinted by the
// material's colour and opacity through the texture factor, blended by the
// material's blend mode. The row flags and used maps are the real table's.
#include "Support/Geometry/MaterialPasses.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Geometry/Material2.h"
#include "Support/Geometry/MaterialMgr.h"

namespace
{
// Sets texture stages, blending, depth writes and alpha test for one draw. The pass number is
// ignored, as each row has a null PassCount and so one pass.
void matpass_Plain(material2& M, s32)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    material_map& Map = M.m_Maps[0];
    // A map that is named but not loaded counts as no texture, and the vertex colour is then drawn
    // alone.
    const bool bTexture = !Map.Texture.IsNone() && g_RscMgr.IsLoaded(&Map.Texture);
    if (bTexture)
        M.SetupMap(0, Map);
    else
        pDev->SetTexture(0, nullptr);
    // D3DTOP_SELECTARG1 passes the first argument through, so without a texture the second
    // argument has no effect.
    const u32 Op = bTexture ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, Op);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, bTexture ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, Op);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, bTexture ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // The tint stage only where the colour, the opacity or a fade changes something.
    const bool bTint = M.IsTinted() || M.m_Opacity.Values[0] < 255.0f || g_MaterialMgr.HasAlphaFactor();
    // Stage 1 multiplies the result of stage 0 by the texture factor. Stage 2 is then disabled to
    // end the chain, which would otherwise run on into whatever an earlier draw left there.
    if (bTint)
    {
        pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        pDev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        pDev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        pDev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDev->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        material2::SetTextureFactorFromColour(M.m_Colour.Values, M.m_Opacity.Values[0]);
    }
    else
    {
        // Disabling stage 1 ends the chain after stage 0.
        pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }

    const bool bBlend = M.IsTranslucent() || g_MaterialMgr.HasAlphaFactor();
    // One and zero replace the target pixel, which is the opaque case.
    u32 Src = D3DBLEND_ONE, Dst = D3DBLEND_ZERO;
    // Adds to the target. The source is weighted by its alpha only when the material is
    // translucent or an alpha factor is active.
    if (M.m_BlendMode == 1)
    {
        Src = bBlend ? D3DBLEND_SRCALPHA : D3DBLEND_ONE;
        Dst = D3DBLEND_ONE;
    }
    else if (M.m_BlendMode == 3)
    {
        // Multiplies the source with the target: 0.5 drawn over 0.8 gives 0.4.
        Src = D3DBLEND_DESTCOLOR;
        Dst = D3DBLEND_ZERO;
    }
    else if (bBlend)
    {
        Src = D3DBLEND_SRCALPHA;
        Dst = D3DBLEND_INVSRCALPHA;
    }
    // Blending follows from the factors, not from bBlend: mode 1 on an opaque material gives one
    // and one, so it still blends.
    const bool bOn = !(Src == D3DBLEND_ONE && Dst == D3DBLEND_ZERO);
    pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, bOn);
    pDev->SetRenderState(D3DRS_SRCBLEND, Src);
    pDev->SetRenderState(D3DRS_DESTBLEND, Dst);
    // Blended surfaces leave the depth buffer alone, so that they do not hide what is drawn behind
    // them later.
    pDev->SetRenderState(D3DRS_ZWRITEENABLE, !bOn);
    const bool bAlphaTest = (M.m_Flags & MATERIAL_FLAG_ALPHA_TEST) != 0;
    pDev->SetRenderState(D3DRS_ALPHATESTENABLE, bAlphaTest);
    if (bAlphaTest)
    {
        // Pixels with an alpha of 128 or more are kept; 127 is dropped.
        pDev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        pDev->SetRenderState(D3DRS_ALPHAREF, 128);
    }
    pDev->SetRenderState(D3DRS_STENCILENABLE, 0);
    pDev->SetRenderState(D3DRS_ZBIAS, 0);
}

// Braces the map flags of a row; entries not given become 0. M(1, 0, 0, 1) marks maps 0 and 3. It
// is defined after matpass_Plain, whose parameter is also called M.
#define M(...) {__VA_ARGS__}
// Rows: translucent flag and used maps of the fifteen material types.
const material_pass_row s_Rows[MATERIAL_TYPE_COUNT] = {
    {matpass_Plain, 0, nullptr, M(0)},
    {matpass_Plain, 0, nullptr, M(1)},
    {matpass_Plain, 1, nullptr, M(1)},
    {matpass_Plain, 0, nullptr, M(1, 1, 1)},
    {matpass_Plain, 0, nullptr, M(1, 1)},
    {matpass_Plain, 0, nullptr, M(1, 1, 1, 1)},
    {matpass_Plain, 0, nullptr, M(0)},
    {matpass_Plain, 0, nullptr, M(1, 0, 0, 1)},
    {matpass_Plain, 1, nullptr, M(1, 1)},
    {matpass_Plain, 0, nullptr, M(1, 1, 0, 0, 0, 1, 1)},
    {matpass_Plain, 0, nullptr, M(1, 0, 0, 0, 0, 1, 1)},
    {matpass_Plain, 1, nullptr, M(1)},
    {matpass_Plain, 1, nullptr, M(1, 0, 0, 0, 0, 0, 0, 1)},
    {matpass_Plain, 0, nullptr, M(0)},
    {matpass_Plain, 0, nullptr, M(1, 0, 0, 0, 0, 1, 1)},
};
#undef M
// There is a single table here, so selecting it only sets this flag.
bool s_bSelected = false;
} // namespace

void material_SelectPassTable()
{
    s_bSelected = true;
}

qbool material_IsPassTableSelected()
{
    return s_bSelected ? TRUE : FALSE;
}

const material_pass_row* material_GetPassRow(s32 Type)
{
    // Set before the range check, so even a type outside the table marks the table as selected.
    s_bSelected = true;
    if (Type < 0 || Type >= MATERIAL_TYPE_COUNT)
        return nullptr;
    return &s_Rows[Type];
}
