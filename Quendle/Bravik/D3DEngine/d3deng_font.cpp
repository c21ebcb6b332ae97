// The system font of the on-screen text: an atlas of 7 x 12 glyph cells
// (rendered by b_Text through FreeType) in the texture table, drawn as
// screen-space sprites, one per character.

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"

#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw_local.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"

#include "q_bitmap.h"

namespace
{
struct drawf_font
{
    qbitmap Atlas;
    bool bBuilt = false;
    s32 Generation = -1;
};

drawf_font& drawf_Get()
{
    static drawf_font s_Font;
    return s_Font;
}

// The atlas is built once; its texture again whenever the texture table was
// started anew (a new device), since the old slot went with the old table.
bool drawf_Ready()
{
    drawf_font& F = drawf_Get();
    if (!F.bBuilt)
    {
        text_BuildFontAtlas(F.Atlas);
        F.bBuilt = true;
    }
    if (F.Generation != vram_GetGeneration() || vram_GetTexture(F.Atlas.GetVRAMID()) == nullptr)
    {
        F.Atlas.SetVRAMID(0);
        vram_Register(&F.Atlas);
        F.Generation = vram_GetGeneration();
    }
    return F.Atlas.GetVRAMID() != 0;
}
} // namespace

void draw_SystemText(const char* pText, s32 Len, s32 Left, s32 Top, u32 Color)
{
    if (pText == nullptr || Len <= 0 || !drawx_IsReady() || drawx_Device() == nullptr)
        return;
    if (!drawf_Ready())
        return;
    drawf_font& F = drawf_Get();
    draw_SetTexture(F.Atlas, 0);
    draw_SetPointFilter();
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_U_CLAMP | DRAW_V_CLAMP);
    // The atlas holds coverage only: the colour comes from the vertex, the
    // alpha from vertex alpha times coverage.
    drawx_Device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    drawx_Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    const f32 Inv = 1.0f / f32(TEXT_FONT_ATLAS_SIZE);
    const qcolor C(Color);
    for (s32 i = 0; i < Len && pText[i]; ++i)
    {
        const s32 ch = u8(pText[i]);
        if (ch <= 32 || ch > 126)
            continue;
        const s32 Cell = ch - 32;
        const f32 u0 = f32((Cell % TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_W) * Inv;
        const f32 v0 = f32((Cell / TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_H) * Inv;
        // Half a pixel up and left puts texel centres on pixel centres.
        draw_SpriteUV(vector3(f32(Left + i * TEXT_FONT_CELL_W) - 0.5f, f32(Top) - 0.5f, 0.5f),
                      vector2(f32(TEXT_FONT_CELL_W), f32(TEXT_FONT_CELL_H)), vector2(u0, v0),
                      vector2(u0 + TEXT_FONT_CELL_W * Inv, v0 + TEXT_FONT_CELL_H * Inv), C);
    }
    draw_End();
    draw_ClearTexture();
}
