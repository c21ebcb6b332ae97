// The pass programs of the material types and the three forms of the pass
// table. A program binds the material's maps, describes its stage and blend
// states in the blend language, records them once per pass and material state
// key in a device state block (dropped when the device is lost), applies the
// block and sets the texture factor.
#include "Support/Render/Geometry/MaterialPasses.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"

namespace
{
// Turns a material type into Direct3D 8 device state. material_SelectPassTable picks one of three
// tables from the device's texture stages and vendor, and material_GetPassRow gives the manager
// the row whose program it runs. Apart from the flat colour, programs go through pass_Apply, which
// finds a state block by pass and material2::GetStateKey and runs the compile function only when
// none is recorded. The caches are linked in one list so that material_ResetPassTable can empty
// them. A compile function must therefore depend on nothing but the pass and what the key encodes.
constexpr s32 STATE_KEY_COUNT = 512; // 9-bit material state key

// One state-block handle and the reset handler that drops it.
struct pass_block
{
    // A token of 0 means not recorded, and an index of -1 means no handler is registered.
    u32 Token = 0;
    s32 ResetIndex = -1;
};

// The state blocks of one pass program.
struct pass_cache
{
    // The array is allocated once and must not move, because the address of each recorded entry is
    // handed to the reset handler.
    explicit pass_cache(s32 PassCount) : Passes(PassCount), pBlocks(new pass_block[size_t(PassCount) * STATE_KEY_COUNT]) {}
    s32 Passes;
    pass_block* pBlocks;
    pass_cache* pNext = nullptr;
};
// Head of the list of caches. It is null before the initialisers further down call pass_NewCache,
// so they can link themselves in safely.
pass_cache* s_pCaches = nullptr;
s32 s_RecordCount = 0;

pass_cache* pass_NewCache(s32 Passes)
{
    pass_cache* p = new pass_cache(Passes);
    p->pNext = s_pCaches;
    s_pCaches = p;
    return p;
}

// Called with the pass_block that pass_Apply registered. Zeroing the token makes the next
// pass_Apply record the block again.
void pass_ReleaseBlock(void* pUser)
{
    pass_block* p = static_cast<pass_block*>(pUser);
    if (p->Token)
        if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
            pDev->DeleteStateBlock(p->Token);
    p->Token = 0;
    p->ResetIndex = -1;
}

typedef void (*pass_compile_fn)(material2& M, s32 Pass);

// Applies the program's block for (pass, key), recording it first when missing.
void pass_Apply(pass_cache& C, material2& M, s32 Pass, pass_compile_fn Compile)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev || Pass < 0 || Pass >= C.Passes)
        return;
    // The passes of one key lie side by side. With 3 passes, key 20 and pass 2 the index is 2 + 20
    // * 3 = 62.
    pass_block& B = C.pBlocks[Pass + s32(M.GetStateKey()) * C.Passes];
    if (!B.Token)
    {
        // Between begin and end, Direct3D records the states instead of setting them, which is why
        // the block is applied below even right after recording.
        pDev->BeginStateBlock();
        Compile(M, Pass);
        u32 Token = 0;
        // On failure the token stays 0, so nothing is applied and the next call tries to record
        // again.
        if (FAILED(pDev->EndStateBlock(&Token)) || !Token)
            return;
        B.Token = Token;
        // State blocks don't survive a device reset, so each one registers its own release.
        B.ResetIndex = eng_RegisterResetHandler(&B, pass_ReleaseBlock, nullptr, 1);
        s_RecordCount++;
    }
    // Maps and the texture factor vary between materials that share a key, so the programs set
    // them outside the block.
    pDev->ApplyStateBlock(B.Token);
}

// True when the alpha must be multiplied by the texture factor, for a material's own opacity below
// 255 or a per-instance factor. Both causes have a bit in the state key, as the compile functions
// branch on this.
bool pass_FactorAlpha(const material2& M)
{
    return M.m_Opacity.Values[0] < 255.0f || g_MaterialMgr.HasAlphaFactor();
}

const char* pass_XD(const material2& M)
{
    return M.IsLit() ? "x*d" : "x";
}

// The alpha stage on the last colour stage and the stage after it off.
void pass_Finish(const material2& M, s32 LastStage, bool bAlphaStage)
{
    // Programs that leave the alpha strings empty ask for this stage; those that write their own
    // alpha pass false.
    if (bAlphaStage)
        PCSetupAlphaStage(LastStage, FALSE, pass_FactorAlpha(M) ? TRUE : FALSE);
    // Ends the stage chain, as a stage left on by the previous material would otherwise go on
    // working on the result.
    PCDisableStage(LastStage + 1);
}

void pass_ColourFactor(material2& M)
{
    // Runs on each activation, because colour and opacity can change without changing the state
    // key.
    material2::SetTextureFactorFromColour(M.m_Colour.Values, M.m_Opacity.Values[0]);
}

f32 pass_Layer(const material2& M, s32 Layer)
{
    // The meaning of a layer depends on the program: layer 0 is a strength in rows 9, 10 and 14
    // but a scroll speed in row 11.
    return M.m_Layers[Layer].Values[0];
}

f32 pass_ScrollV(const material2& M)
{
    // Layer 1 is the speed. At speed 0.25 and time 2 the offset is -0.5.
    return -(M.m_LastTime * pass_Layer(M, 1));
}

void pass_Reflection(material2& M, s32 Stage, s32 Map)
{
    // Texture coordinates are generated from the camera-space reflection vector, so the map
    // follows the view and the mesh needs no coordinates for it.
    M.SetupMapTransformed(Stage, M.m_Maps[Map], -0.5f, -0.5f, 0.45f, 0.45f, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
}

//------------------------------------------------------------------------------
// Row 0: flat colour, set directly.

void pass_FlatColour(material2& M, s32)
{
    // This program doesn't use pass_Apply, so it has to check the device itself.
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    pDev->SetRenderState(D3DRS_ZENABLE, 1);
    pass_ColourFactor(M);
    // A lit material multiplies its colour by the vertex colour; an unlit one takes the colour
    // factor alone. Alpha is the product of both in either case.
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, M.IsLit() ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    pDev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

//------------------------------------------------------------------------------
// Textured (row 1 of every form; rows 10 and 14 of the combiner form).

void pass_TexturedCompile(material2& M, s32)
{
    // Last follows the highest stage in use so that pass_Finish ends the chain right behind it.
    s32 Last = 0;
    if (M.IsLit())
    {
        PCSetupStage(0, "x*d", "");
        // Light and tint together need two products, so the tint takes a second stage; unlit
        // materials fit it into the first.
        if (M.IsTinted())
            PCSetupStage(Last = 1, "c*k", "");
    }
    else
        PCSetupStage(0, M.IsTinted() ? "x*k" : "x", "");
    pass_Finish(M, Last, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pTextured = pass_NewCache(1);
void pass_Textured(material2& M, s32 Pass)
{
    // Maps are bound on every call, since the recorded block is shared by materials with different
    // textures.
    M.SetupMap(0, M.m_Maps[0]);
    pass_Apply(*s_pTextured, M, Pass, pass_TexturedCompile);
    pass_ColourFactor(M);
}

void pass_TexturedTranslucentCompile(material2& M, s32)
{
    // Alpha comes from the map here, times the factor when fading, so pass_Finish is told not to
    // add an alpha stage.
    PCSetupStage(0, pass_XD(M), pass_FactorAlpha(M) ? "x*k" : "x");
    pass_Finish(M, 0, false);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pTexturedTranslucent = pass_NewCache(1);
void pass_TexturedTranslucent(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    pass_Apply(*s_pTexturedTranslucent, M, Pass, pass_TexturedTranslucentCompile);
    pass_ColourFactor(M);
}

//------------------------------------------------------------------------------
// Two textures mixed by a mask (row 3).

void pass_MaskBlendCompile(material2& M, s32 Pass)
{
    PCSetupStage(0, pass_XD(M), "");
    // The two passes weight their maps by the mask's complement and by the mask. With a mask of
    // 0.25 the frame ends as 0.75 of map 0 plus 0.25 of map 1.
    PCSetupStage(1, Pass == 0 ? "~@x*c" : "@x*c", "");
    pass_Finish(M, 1, true);
    // Pass 1 has to add to what pass 0 drew, so it sets a frame blend of its own. When fading, its
    // share is also scaled by alpha.
    if (Pass == 0)
        PCSetupMaterialBlend(M);
    else
        PCSetupFrameBlend(pass_FactorAlpha(M) ? "c*@c+f" : "c+f", FALSE);
}
pass_cache* s_pMaskBlend = pass_NewCache(2);
void pass_MaskBlend(material2& M, s32 Pass)
{
    // The pass picks the colour map, while map 2 is the mask in both.
    M.SetupMap(0, M.m_Maps[Pass == 0 ? 0 : 1]);
    M.SetupMap(1, M.m_Maps[2]);
    pass_Apply(*s_pMaskBlend, M, Pass, pass_MaskBlendCompile);
    pass_ColourFactor(M);
}

void pass_MaskBlendSinglePassCompile(material2& M, s32)
{
    // The first map waits in the temporary while stage 1 loads the second, then stage 2 mixes the
    // two by the mask. This gives the two-pass result without reading the frame.
    PCSetupStage(0, M.IsLit() ? "t=x*d" : "t=x", "");
    PCSetupStage(1, pass_XD(M), "");
    PCSetupStage(2, "t<@x>c", "");
    pass_Finish(M, 2, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pMaskBlendSinglePass = pass_NewCache(1);
void pass_MaskBlendSinglePass(material2& M, s32 Pass)
{
    for (s32 i = 0; i < 3; i++)
        M.SetupMap(i, M.m_Maps[i]);
    pass_Apply(*s_pMaskBlendSinglePass, M, Pass, pass_MaskBlendSinglePassCompile);
    pass_ColourFactor(M);
}

//------------------------------------------------------------------------------
// Two textures mixed by the vertex alpha (rows 4 and 8).

void pass_VertexAlphaBlendCompile(material2& M, s32)
{
    // The vertex alpha splits the weight: at 0.25 this stage gives 0.75 of map 0 and the next adds
    // 0.25 of map 1.
    PCSetupStage(0, "x*~@d", "");
    PCSetupStage(1, "x*@d+c", "");
    s32 Last = 1;
    // Light comes after the mix, so one multiply covers both maps.
    if (M.IsLit())
        PCSetupStage(Last = 2, "c*d", "");
    pass_Finish(M, Last, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pVertexAlphaBlend = pass_NewCache(1);
void pass_VertexAlphaBlend(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    M.SetupMap(1, M.m_Maps[1]);
    pass_Apply(*s_pVertexAlphaBlend, M, Pass, pass_VertexAlphaBlendCompile);
    pass_ColourFactor(M);
}

void pass_VertexAlphaBlendTranslucentCompile(material2& M, s32)
{
    // Alpha is taken from map 0 alone; the second stage passes it on unchanged.
    PCSetupStage(0, "x*~@d", pass_FactorAlpha(M) ? "x*k" : "x");
    PCSetupStage(1, "x*@d+c", "c");
    s32 Last = 1;
    if (M.IsLit())
        PCSetupStage(Last = 2, "c*d", "");
    pass_Finish(M, Last, false);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pVertexAlphaBlendTranslucent = pass_NewCache(1);
void pass_VertexAlphaBlendTranslucent(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    M.SetupMap(1, M.m_Maps[1]);
    pass_Apply(*s_pVertexAlphaBlendTranslucent, M, Pass, pass_VertexAlphaBlendTranslucentCompile);
    pass_ColourFactor(M);
}

void pass_CombinerStages(material2& M, const char* pAlpha0, const char* pAlpha1)
{
    // Entries 0 to 3 form x0 * ~@d + x1 * @d, the same vertex-alpha mix as
    // pass_VertexAlphaBlendCompile. Entries 4 to 7 multiply it by the vertex colour, or by 1 when
    // unlit. The two callers differ in the alpha they pass in.
    PCSetupCombiner(0, "x0*", pAlpha0);
    PCSetupCombiner(1, "~@d+", pAlpha1);
    PCSetupCombiner(2, "x1*", "0*");
    PCSetupCombiner(3, "@d", "0");
    PCSetupCombiner(4, "c*", "c*");
    PCSetupCombiner(5, M.IsLit() ? "d+" : "1+", "1+");
    PCSetupCombiner(6, "1*", "1*");
    PCSetupCombiner(7, "0", "0");
    PCSetupMaterialBlend(M);
}
void pass_VertexAlphaBlendCombinerCompile(material2& M, s32)
{
    pass_CombinerStages(M, M.m_Opacity.Values[0] < 255.0f ? "k*" : "1*", "1+");
}
void pass_VertexAlphaBlendTranslucentCombinerCompile(material2& M, s32)
{
    pass_CombinerStages(M, pass_FactorAlpha(M) ? "k*" : "1*", "x+");
}
pass_cache* s_pVertexAlphaBlendCombiner = pass_NewCache(1);
pass_cache* s_pVertexAlphaBlendTranslucentCombiner = pass_NewCache(1);
void pass_VertexAlphaBlendCombiner(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    M.SetupMap(1, M.m_Maps[1]);
    pass_Apply(*s_pVertexAlphaBlendCombiner, M, Pass, pass_VertexAlphaBlendCombinerCompile);
    pass_ColourFactor(M);
}
void pass_VertexAlphaBlendTranslucentCombiner(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    M.SetupMap(1, M.m_Maps[1]);
    pass_Apply(*s_pVertexAlphaBlendTranslucentCombiner, M, Pass, pass_VertexAlphaBlendTranslucentCombinerCompile);
    pass_ColourFactor(M);
}

//------------------------------------------------------------------------------
// Mask blend with a shadow map (row 5).

void pass_MaskBlendShadowedCompile(material2& M, s32 Pass)
{
    // Passes 0 and 1 build the masked mix in the frame and pass 2 multiplies it by the shadow. The
    // order matters: anything added after pass 2 would stay unshadowed.
    if (Pass == 0)
    {
        PCSetupStage(0, pass_XD(M), "");
        PCSetupStage(1, "c*~@x", "");
        PCDisableStage(2);
        PCSetupFrameBlend("c", FALSE);
    }
    else if (Pass == 1)
    {
        PCSetupStage(0, pass_XD(M), "");
        PCSetupStage(1, "c*@x", "");
        PCDisableStage(2);
        PCSetupFrameBlend("c+f", FALSE);
    }
    else
    {
        PCSetupStage(0, "@x", "x");
        PCDisableStage(1);
        PCSetupFrameBlend("c*f", FALSE);
    }
}
pass_cache* s_pMaskBlendShadowed = pass_NewCache(3);
void pass_MaskBlendShadowed(material2& M, s32 Pass)
{
    // The shadow pass uses map 3 alone. In the other two, the pass number is also the index of the
    // colour map.
    if (Pass == 2)
        M.SetupMap(0, M.m_Maps[3]);
    else
    {
        M.SetupMap(0, M.m_Maps[Pass]);
        M.SetupMap(1, M.m_Maps[2]);
    }
    // No colour factor is set, since none of these stages reads it.
    pass_Apply(*s_pMaskBlendShadowed, M, Pass, pass_MaskBlendShadowedCompile);
}

void pass_MaskBlendShadowedSinglePassCompile(material2& M, s32)
{
    PCSetupStage(0, M.IsLit() ? "t=x*d" : "t=x", "");
    PCSetupStage(1, pass_XD(M), "");
    PCSetupStage(2, "t<@x>c", "");
    // The shadow multiplies the finished mix, as pass 2 does in the multi-pass version. This
    // brings the program to four textures at once, hence the stage test in
    // material_SelectPassTable.
    PCSetupStage(3, "c*@x", "");
    pass_Finish(M, 3, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pMaskBlendShadowedSinglePass = pass_NewCache(1);
void pass_MaskBlendShadowedSinglePass(material2& M, s32 Pass)
{
    for (s32 i = 0; i < 4; i++)
        M.SetupMap(i, M.m_Maps[i]);
    pass_Apply(*s_pMaskBlendShadowedSinglePass, M, Pass, pass_MaskBlendShadowedSinglePassCompile);
    pass_ColourFactor(M);
}

//------------------------------------------------------------------------------
// Vertex colour alone (rows 6 and 13) and the shadowed texture (row 7).

void pass_VertexColourCompile(material2& M, s32)
{
    // No map is bound, because the stage reads the vertex colour alone.
    PCSetupStage(0, "d", "");
    pass_Finish(M, 0, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pVertexColour = pass_NewCache(1);
void pass_VertexColour(material2& M, s32 Pass)
{
    pass_Apply(*s_pVertexColour, M, Pass, pass_VertexColourCompile);
    pass_ColourFactor(M);
}

void pass_TexturedShadowedCompile(material2& M, s32)
{
    PCSetupStage(0, pass_XD(M), "");
    PCSetupStage(1, "c*@x", "");
    pass_Finish(M, 1, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pTexturedShadowed = pass_NewCache(1);
void pass_TexturedShadowed(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    // The shadow is map 3 in the record but sits in stage 1.
    M.SetupMap(1, M.m_Maps[3]);
    pass_Apply(*s_pTexturedShadowed, M, Pass, pass_TexturedShadowedCompile);
    pass_ColourFactor(M);
}

//------------------------------------------------------------------------------
// Scrolling overlays (row 9).

void pass_ScrollOverlayCompile(material2&, s32 Pass)
{
    if (Pass == 0)
    {
        PCSetupStage(0, "x*~@d", "");
        // Besides colour, pass 0 leaves map 5 times the strength in the frame's alpha, where the
        // next two passes read it as a mask.
        PCSetupStage(1, "c*d", "x*k");
        PCDisableStage(2);
        PCSetupFrameBlend("c", FALSE);
        return;
    }
    PCSetupStage(0, "x*@d", "");
    PCSetupStage(1, "c*d", "");
    PCDisableStage(2);
    // Pass 1 is weighted by the complement of the frame alpha and pass 2 by the alpha itself. With
    // vertex alpha 0.5 and a mask of 0.2, the weights are 0.5 for map 0, 0.4 for map 1 and 0.1 for
    // map 6.
    PCSetupFrameBlend(Pass == 1 ? "&f=c*~@f+f" : "&f=c*@f+f", FALSE);
}
pass_cache* s_pScrollOverlay = pass_NewCache(3);
void pass_ScrollOverlay(material2& M, s32 Pass)
{
    if (Pass == 0)
    {
        // The texture factor carries the mask strength here, so the material colour is not set in
        // this program.
        material2::SetTextureFactorBrightness(pass_Layer(M, 0) * 255.0f);
        M.SetupMap(0, M.m_Maps[0]);
        M.SetupMap(1, M.m_Maps[5]);
    }
    else if (Pass == 1)
        M.SetupMap(0, M.m_Maps[1]);
    else
        M.SetupMapTransformed(0, M.m_Maps[6], 0.0f, pass_ScrollV(M), 1.0f, 1.0f, 0);
    pass_Apply(*s_pScrollOverlay, M, Pass, pass_ScrollOverlayCompile);
}

void pass_ScrollOverlaySinglePassCompile(material2& M, s32)
{
    // Works from the inside out: the mask goes into the temporary, maps 1 and 6 are mixed by it,
    // and map 0 is then mixed with that by the vertex alpha.
    PCSetupStage(0, "t=@x*k", "");
    PCSetupStage(1, "x", "");
    PCSetupStage(2, "c<t>x", "");
    PCSetupStage(3, "x<@d>c", "");
    s32 Last = 3;
    if (M.IsLit())
        PCSetupStage(Last = 4, "c*d", "");
    pass_Finish(M, Last, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pScrollOverlaySinglePass = pass_NewCache(1);
void pass_ScrollOverlaySinglePass(material2& M, s32 Pass)
{
    material2::SetTextureFactorBrightness(pass_Layer(M, 0) * 255.0f);
    // The stages take their maps in the order 5, 1, 6, 0, as the compile function needs the mask
    // first and map 0 last.
    M.SetupMap(0, M.m_Maps[5]);
    M.SetupMap(1, M.m_Maps[1]);
    M.SetupMapTransformed(2, M.m_Maps[6], 0.0f, pass_ScrollV(M), 1.0f, 1.0f, 0);
    M.SetupMap(3, M.m_Maps[0]);
    pass_Apply(*s_pScrollOverlaySinglePass, M, Pass, pass_ScrollOverlaySinglePassCompile);
}

//------------------------------------------------------------------------------
// Masked reflections (row 10).

void pass_MaskedReflectionCompile(material2& M, s32 Pass)
{
    // Stage 0 makes the weight from the mask's alpha and the strength. With 0.8 and 0.5 it is 0.4,
    // so pass 0 draws 0.6 of the base and pass 1 adds 0.4 of the reflection.
    PCSetupStage(0, "@x*k", "");
    PCSetupStage(1, Pass == 0 ? "x*~c" : "x*c", "");
    // The alpha is set on stage 1, before the optional light stage, which hands it on with "c".
    // That is why pass_Finish isn't used.
    PCSetupAlphaStage(1, FALSE, pass_FactorAlpha(M) ? TRUE : FALSE);
    s32 Last = 1;
    if (M.IsLit())
        PCSetupStage(Last = 2, "c*d", "c");
    PCDisableStage(Last + 1);
    if (Pass == 0)
        PCSetupMaterialBlend(M);
    else
        PCSetupFrameBlend("c*@c+f", FALSE);
}
pass_cache* s_pMaskedReflection = pass_NewCache(2);
void pass_MaskedReflection(material2& M, s32 Pass)
{
    // The factor holds the layer 0 strength in both passes, as stage 0 reads it in each.
    material2::SetTextureFactorGrey(pass_Layer(M, 0) * 255.0f, TRUE, FALSE);
    M.SetupMap(0, M.m_Maps[5]);
    if (Pass == 0)
        M.SetupMap(1, M.m_Maps[0]);
    else
        pass_Reflection(M, 1, 6);
    pass_Apply(*s_pMaskedReflection, M, Pass, pass_MaskedReflectionCompile);
}

void pass_MaskedReflectionSinglePassCompile(material2& M, s32)
{
    // The base waits in the temporary while stage 1 computes the weight, which stage 2 uses to mix
    // in the reflection.
    PCSetupStage(0, M.IsLit() ? "t=x*d" : "t=x", "");
    PCSetupStage(1, "@x*k", "");
    PCSetupStage(2, "t<c>x", "");
    pass_Finish(M, 2, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pMaskedReflectionSinglePass = pass_NewCache(1);
void pass_MaskedReflectionSinglePass(material2& M, s32 Pass)
{
    material2::SetTextureFactorGrey(pass_Layer(M, 0) * 255.0f, TRUE, FALSE);
    M.SetupMap(0, M.m_Maps[0]);
    M.SetupMap(1, M.m_Maps[5]);
    pass_Reflection(M, 2, 6);
    pass_Apply(*s_pMaskedReflectionSinglePass, M, Pass, pass_MaskedReflectionSinglePassCompile);
}

//------------------------------------------------------------------------------
// Scrolling texture (row 11) and alpha-masked texture (row 12).

void pass_ScrollingTextureCompile(material2& M, s32)
{
    s32 Last = 0;
    if (!M.IsLit())
        PCSetupStage(0, "x", pass_FactorAlpha(M) ? "x*k" : "x");
    else if (pass_FactorAlpha(M))
    {
        // A lit fade multiplies three alphas, the map, the vertex and the factor, so the last
        // product moves to a second stage that leaves the colour alone.
        PCSetupStage(0, "x*d", "x*d");
        PCSetupStage(Last = 1, "c", "c*k");
    }
    else
        PCSetupStage(0, "x*d", "x");
    pass_Finish(M, Last, false);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pScrollingTexture = pass_NewCache(1);
void pass_ScrollingTexture(material2& M, s32 Pass)
{
    // Layers 0 and 1 are the speeds along the two axes. A layer 0 of 0.1 at time 3 shifts the map
    // by -0.3.
    M.SetupMapTransformed(0, M.m_Maps[0], -(pass_Layer(M, 0) * M.m_LastTime), pass_ScrollV(M), 1.0f, 1.0f, 0);
    pass_Apply(*s_pScrollingTexture, M, Pass, pass_ScrollingTextureCompile);
    pass_ColourFactor(M);
}

void pass_AlphaMaskedCompile(material2& M, s32)
{
    PCSetupStage(0, pass_XD(M), pass_FactorAlpha(M) ? "x*k" : "x");
    // Colour passes through while the alphas multiply: 0.5 in map 0 and 0.5 in map 7 give 0.25.
    PCSetupStage(1, "c", "x*c");
    pass_Finish(M, 1, false);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pAlphaMasked = pass_NewCache(1);
void pass_AlphaMasked(material2& M, s32 Pass)
{
    M.SetupMap(0, M.m_Maps[0]);
    M.SetupMap(1, M.m_Maps[7]);
    pass_Apply(*s_pAlphaMasked, M, Pass, pass_AlphaMaskedCompile);
    pass_ColourFactor(M);
}

//------------------------------------------------------------------------------
// Additive reflections (row 14).

void pass_AdditiveReflectionCompile(material2& M, s32 Pass)
{
    if (Pass == 0)
    {
        // The first pass is the plain textured surface; the second adds the reflection on top,
        // scaled by the alpha that stage 0 takes from map 5.
        PCSetupStage(0, pass_XD(M), "");
        pass_Finish(M, 0, true);
        PCSetupMaterialBlend(M);
        return;
    }
    PCSetupStage(0, "c", "x*~k");
    PCSetupStage(1, "x*d", "c");
    PCDisableStage(2);
    PCSetupFrameBlend("c*@c+f", FALSE);
}
pass_cache* s_pAdditiveReflection = pass_NewCache(2);
void pass_AdditiveReflection(material2& M, s32 Pass)
{
    if (Pass == 0)
        M.SetupMap(0, M.m_Maps[0]);
    else
    {
        material2::SetTextureFactorBrightness(pass_Layer(M, 0) * 255.0f);
        M.SetupMap(0, M.m_Maps[5]);
        pass_Reflection(M, 1, 6);
    }
    pass_Apply(*s_pAdditiveReflection, M, Pass, pass_AdditiveReflectionCompile);
    // In pass 1 the factor already holds the reflection strength, so setting the colour would
    // overwrite it.
    if (Pass == 0)
        pass_ColourFactor(M);
}

void pass_AdditiveReflectionSinglePassCompile(material2& M, s32)
{
    PCSetupStage(0, "@x*~k", "");
    PCSetupStage(1, "x*c", "");
    PCSetupStage(2, M.IsLit() ? "x*d+c" : "x+c", "");
    pass_Finish(M, 2, true);
    PCSetupMaterialBlend(M);
}
pass_cache* s_pAdditiveReflectionSinglePass = pass_NewCache(1);
void pass_AdditiveReflectionSinglePass(material2& M, s32 Pass)
{
    // Spreads the strength over the three colour channels: 0.75 gives 191, hence 0xFFBFBFBF. Layer
    // 0 should stay within 0 to 1, as only the low eight bits are kept.
    const u32 Level = u32(s64(pass_Layer(M, 0) * 255.0f)) & 0xFF;
    material2::SetTextureFactorColour(0xFF000000u | (Level << 16) | (Level << 8) | Level, TRUE, FALSE);
    M.SetupMap(0, M.m_Maps[5]);
    pass_Reflection(M, 1, 6);
    M.SetupMap(2, M.m_Maps[0]);
    pass_Apply(*s_pAdditiveReflectionSinglePass, M, Pass, pass_AdditiveReflectionSinglePassCompile);
}

//------------------------------------------------------------------------------
// Pass counts.

s32 pass_One(const material2&)
{
    return 1;
}
s32 pass_Two(const material2&)
{
    return 2;
}
s32 pass_Three(const material2&)
{
    return 3;
}
s32 pass_OneWhenTranslucent(const material2& M)
{
    // Drops the reflection pass for translucent or faded surfaces. The count can thus change with
    // the alpha factor, so it has to be asked for after the factor is set.
    return (M.IsTranslucent() || g_MaterialMgr.HasAlphaFactor()) ? 1 : 2;
}

#define MAPS(...) {__VA_ARGS__}
// Rows are indexed by material type, so all three tables must keep the same order. MAPS flags the
// map slots of a type: MAPS(1, 0, 0, 1) means maps 0 and 3. A program's pass count must not exceed
// the passes its cache was made with, or pass_Apply ignores the rest.
const material_pass_row s_Basic[MATERIAL_TYPE_COUNT] = {
    {pass_FlatColour, 0, nullptr, MAPS(0)},
    {pass_Textured, 0, nullptr, MAPS(1)},
    {pass_TexturedTranslucent, 1, nullptr, MAPS(1)},
    {pass_MaskBlend, 0, pass_Two, MAPS(1, 1, 1)},
    {pass_VertexAlphaBlend, 0, nullptr, MAPS(1, 1)},
    {pass_MaskBlendShadowed, 0, pass_Three, MAPS(1, 1, 1, 1)},
    {pass_VertexColour, 0, nullptr, MAPS(0)},
    {pass_TexturedShadowed, 0, nullptr, MAPS(1, 0, 0, 1)},
    {pass_VertexAlphaBlendTranslucent, 1, nullptr, MAPS(1, 1)},
    {pass_ScrollOverlay, 0, pass_Three, MAPS(1, 1, 0, 0, 0, 1, 1)},
    {pass_MaskedReflection, 0, pass_Two, MAPS(1, 0, 0, 0, 0, 1, 1)},
    {pass_ScrollingTexture, 1, nullptr, MAPS(1)},
    {pass_AlphaMasked, 1, nullptr, MAPS(1, 0, 0, 0, 0, 0, 0, 1)},
    {pass_VertexColour, 0, nullptr, MAPS(0)},
    {pass_AdditiveReflection, 0, pass_OneWhenTranslucent, MAPS(1, 0, 0, 0, 0, 1, 1)},
};
// Rows 4 and 8 use the combiner programs here, and rows 10 and 14 fall back to the plain texture
// without reflection.
const material_pass_row s_Combiner[MATERIAL_TYPE_COUNT] = {
    {pass_FlatColour, 0, nullptr, MAPS(0)},
    {pass_Textured, 0, nullptr, MAPS(1)},
    {pass_TexturedTranslucent, 1, nullptr, MAPS(1)},
    {pass_MaskBlend, 0, pass_Two, MAPS(1, 1, 1)},
    {pass_VertexAlphaBlendCombiner, 0, pass_One, MAPS(1, 1)},
    {pass_MaskBlendShadowed, 0, pass_Three, MAPS(1, 1, 1, 1)},
    {pass_VertexColour, 0, nullptr, MAPS(0)},
    {pass_TexturedShadowed, 0, nullptr, MAPS(1, 0, 0, 1)},
    {pass_VertexAlphaBlendTranslucentCombiner, 1, pass_One, MAPS(1, 1)},
    {pass_ScrollOverlay, 0, pass_Three, MAPS(1, 1, 0, 0, 0, 1, 1)},
    {pass_Textured, 0, nullptr, MAPS(1, 0, 0, 0, 0, 1, 1)},
    {pass_ScrollingTexture, 1, nullptr, MAPS(1)},
    {pass_AlphaMasked, 1, nullptr, MAPS(1, 0, 0, 0, 0, 0, 0, 1)},
    {pass_VertexColour, 0, nullptr, MAPS(0)},
    {pass_Textured, 0, nullptr, MAPS(1, 0, 0, 0, 0, 1, 1)},
};
// Each row leaves the pass count null, so materials of all types are drawn in one pass.
const material_pass_row s_MultiStage[MATERIAL_TYPE_COUNT] = {
    {pass_FlatColour, 0, nullptr, MAPS(0)},
    {pass_Textured, 0, nullptr, MAPS(1)},
    {pass_TexturedTranslucent, 1, nullptr, MAPS(1)},
    {pass_MaskBlendSinglePass, 0, nullptr, MAPS(1, 1, 1)},
    {pass_VertexAlphaBlend, 0, nullptr, MAPS(1, 1)},
    {pass_MaskBlendShadowedSinglePass, 0, nullptr, MAPS(1, 1, 1, 1)},
    {pass_VertexColour, 0, nullptr, MAPS(0)},
    {pass_TexturedShadowed, 0, nullptr, MAPS(1, 0, 0, 1)},
    {pass_VertexAlphaBlendTranslucent, 1, nullptr, MAPS(1, 1)},
    {pass_ScrollOverlaySinglePass, 0, nullptr, MAPS(1, 1, 0, 0, 0, 1, 1)},
    {pass_MaskedReflectionSinglePass, 0, nullptr, MAPS(1, 0, 0, 0, 0, 1, 1)},
    {pass_ScrollingTexture, 1, nullptr, MAPS(1)},
    {pass_AlphaMasked, 1, nullptr, MAPS(1, 0, 0, 0, 0, 0, 0, 1)},
    {pass_VertexColour, 0, nullptr, MAPS(0)},
    {pass_AdditiveReflectionSinglePass, 0, nullptr, MAPS(1, 0, 0, 0, 0, 1, 1)},
};
#undef MAPS

// Null means that no table is selected yet.
const material_pass_row* s_pTable = nullptr;
s32 s_Form = MATERIAL_FORM_BASIC;
// Negative values mean no override; 0 is a real one.
s32 s_TestMaxStages = -1;
s32 s_TestNVidia = -1;
} // namespace

s32 PCGetMaxStages()
{
    if (s_TestMaxStages >= 0)
        return s_TestMaxStages;
    // The caps held by the engine come first, and the device is asked only while they read zero.
    const s32 n = s32(g_EngState.Caps.MaxSimultaneousTextures);
    if (n > 0)
        return n;
    // No caps read yet: ask the device.
    D3DCAPS8 Caps = {};
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        if (SUCCEEDED(pDev->GetDeviceCaps(&Caps)))
            return s32(Caps.MaxSimultaneousTextures);
    // With no caps and no device the answer is 0, which rules out the multi-stage form.
    return 0;
}

qbool PCIsNVidia()
{
    if (s_TestNVidia >= 0)
        return s_TestNVidia ? TRUE : FALSE;
    return g_EngState.AdapterId.VendorId == 0x10DE ? TRUE : FALSE;
}

void material_SelectPassTable()
{
    // The choice holds until material_ResetPassTable, so later changes to the caps have no effect
    // before that.
    if (s_pTable)
        return;
    // The stage count is tested before the vendor. Four stages select the multi-stage form on any
    // adapter; with two, the vendor decides between combiner and basic.
    if (PCGetMaxStages() > 3)
        s_Form = MATERIAL_FORM_MULTISTAGE, s_pTable = s_MultiStage;
    else if (PCIsNVidia())
        s_Form = MATERIAL_FORM_COMBINER, s_pTable = s_Combiner;
    else
        s_Form = MATERIAL_FORM_BASIC, s_pTable = s_Basic;
}

qbool material_IsPassTableSelected()
{
    return s_pTable ? TRUE : FALSE;
}

const material_pass_row* material_GetPassRow(s32 Type)
{
    // Selecting first guarantees that the table pointer used below is set.
    material_SelectPassTable();
    if (Type < 0 || Type >= MATERIAL_TYPE_COUNT)
        return nullptr;
    return &s_pTable[Type];
}

s32 material_GetPassForm()
{
    material_SelectPassTable();
    return s_Form;
}

void material_ResetPassTable()
{
    s_pTable = nullptr;
    for (pass_cache* p = s_pCaches; p; p = p->pNext)
        for (s32 i = 0; i < p->Passes * STATE_KEY_COUNT; i++)
        {
            pass_block& B = p->pBlocks[i];
            // The handler is removed before the entry is cleared, as its index is kept nowhere
            // else.
            if (B.ResetIndex >= 0)
                eng_UnregisterResetHandler(B.ResetIndex);
            B = pass_block();
        }
    // The count restarts with the emptied caches.
    s_RecordCount = 0;
}

void material_SetTestCaps(s32 MaxStages, s32 bNVidia)
{
    // Takes effect at the next selection, so a table already in use has to be reset first.
    // Negative arguments bring back the real device values.
    s_TestMaxStages = MaxStages;
    s_TestNVidia = bNVidia;
}

s32 material_GetStateBlockRecordCount()
{
    // Counts recordings since the last reset of the table. A block recorded again after a device
    // reset counts again.
    return s_RecordCount;
}

u32 material2::GetStateKey() const
{
    // Encodes what the compile functions branch on. A lit, tinted material with blend mode 2 gives
    // 4 + 16 + 256 = 276. Bit 0 stays clear, so the largest key is 510, within STATE_KEY_COUNT. A
    // new property read while compiling needs a bit here, or materials that differ in it would
    // share one block.
    u32 Key = 0;
    if (IsTypeTranslucent())
        Key |= 1u << 1;
    if (IsLit())
        Key |= 1u << 2;
    if (m_Flags & MATERIAL_FLAG_ALPHA_TEST)
        Key |= 1u << 3;
    if (IsTinted())
        Key |= 1u << 4;
    // Only whether the material fades goes into the key. The amount travels in the texture factor,
    // so a gradual fade reuses one block.
    if (m_Opacity.Values[0] < 255.0f)
        Key |= 1u << 5;
    if (g_MaterialMgr.HasAlphaFactor())
        Key |= 1u << 6;
    // The mask keeps the blend mode to two bits, so it can't push the index past the end of the
    // cache.
    Key |= (u32(m_BlendMode) & 3u) << 7;
    return Key;
}
