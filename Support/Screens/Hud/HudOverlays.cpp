// The HUD's full-screen overlays: colour fade and flash, iris wipe,
// letterbox, screen colouriser, invisibility tint and halo, blackout, the
// skip-cinema prompt and the crosshair.
#include "Support/Screens/Hud/hud_local.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "q_math.h"

namespace
{
// Draws the effects that cover the whole screen, plus the skip prompt and the crosshair. The Start
// and Run methods only set level, target, rate and colour; RenderFade and RenderIris turn the
// current level into opacity or ring width without advancing it. Tint and halo multiply the screen
// by a colour or texture, so they switch the device's blending between draw_Begin and draw_End and
// put the usual factors back afterwards. Most drawing here calls hudi_Flush first, so HUD sprites
// drawn earlier come before the overlay.
constexpr f32 HUD_IRIS_STEP = 0.19634955f; // 2 pi / 32
// Quads times HUD_IRIS_STEP must make a full turn, or the iris ring would stay open or overlap.
constexpr s32 HUD_IRIS_QUADS = 32;
constexpr u32 HUD_OVERLAY_TRIS = DRAW_2D | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE;

// The device blending that multiplies the screen by the drawn colour.
void hud_MultiplyBlend(qbool bAlphaTestOff)
{
    // Source times destination plus nothing: white leaves a pixel as it is and mid grey halves it.
    IDirect3DDevice8* d = g_EngState.pd3dDevice;
    if (!d)
        return;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    if (bAlphaTestOff)
        d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}

void hud_NormalBlend()
{
    if (IDirect3DDevice8* d = g_EngState.pd3dDevice)
    {
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
}

// Two triangles over (0, 0)-(W, H) at a depth, in a colour, with optional
// texture corners: (0, 0), (0, H), (W, H) and (0, 0), (W, H), (W, 0).
void hud_ScreenTris(f32 W, f32 H, f32 z, const qcolor& Color, const vector2* pUV)
{
    const f32 X[6] = {0, 0, W, 0, W, W};
    const f32 Y[6] = {0, H, H, 0, H, 0};
    const s32 UVIndex[6] = {0, 1, 2, 0, 2, 3};
    // One colour is set for all six vertices, while a texture corner must be given before its
    // vertex. Callers open and close the batch themselves.
    draw_Color(Color);
    for (s32 i = 0; i < 6; i++)
    {
        if (pUV)
            draw_UV(pUV[UVIndex[i]]);
        draw_Vertex(X[i], Y[i], z);
    }
}
} // namespace

//------------------------------------------------------------------ fade and iris

void hud::StartFade(qbool bToward, const qcolor& Color, f32 Rate)
{
    // The sign carries the direction: positive raises the level towards full colour. The level
    // itself is left alone, so a new fade goes on from where the last one stood.
    m_FadeRate = bToward ? Rate : -Rate;
    m_FadeColor = Color;
    m_bFadeAutoReturn = FALSE;
}

void hud::StartFlash(const qcolor& Color, f32 Seconds)
{
    // Half a second gives a rate of 2. Zero or less would divide badly, so a huge rate stands in
    // for an immediate flash.
    m_FadeRate = Seconds > 0.0f ? 1.0f / Seconds : 1.0e6f;
    m_FadeColor = Color;
    m_bFadeAutoReturn = TRUE;
}

void hud::StartIrisWipe(f32 Target, f32 Rate, const qcolor& Color)
{
    m_IrisTarget = Target;
    const f32 r = q_abs(Rate);
    // The sign of the given rate is ignored; the direction comes from comparing target and current
    // level, and equal levels give no movement.
    m_IrisRate = Target < m_IrisLevel ? -r : (Target > m_IrisLevel ? r : 0.0f);
    m_IrisColor = Color;
}

void hud::RunIrisWipe(qbool bOpen, f32 Seconds, const qcolor& Color)
{
    // Level 1 is a closed iris and 0 an open one, so opening runs from 1 to 0.
    const f32 From = bOpen ? 1.0f : 0.0f;
    const f32 To = 1.0f - From;
    if (!(Seconds > 0.0f)) // no time (or no number): at the end at once
    {
        m_IrisLevel = m_IrisTarget = To;
        m_IrisRate = 0.0f;
        m_IrisColor = Color;
        return;
    }
    // Must be set before the call, which reads the level to choose the direction: opening in half
    // a second gives a rate of -2.
    m_IrisLevel = From;
    StartIrisWipe(To, 1.0f / Seconds, Color);
}

void hud::RenderFade()
{
    hudi_Flush();
    // The level has to stay within 0 to 1 for the byte conversion; 0.5 gives an alpha of 127.
    const qcolor C(m_FadeColor.R, m_FadeColor.G, m_FadeColor.B, u8(m_FadeLevel * 255.0f));
    draw_Rect(0.0f, 0.0f, m_ScreenW, m_ScreenH, C, 0);
}

void hud::RenderIris()
{
    hudi_Flush();
    view* pView = eng_GetActiveView(0);
    if (!pView)
        return;
    s32 l = 0, t = 0, r = 0, b = 0;
    pView->GetViewport(&l, &t, &r, &b);
    const f32 cx = f32(l + r) * 0.5f, cy = f32(t + b) * 0.5f;
    // Half the diagonal measured from the screen's origin: 400 for 640x480. A level of 0.25 then
    // leaves a hole of radius 300, and level 1 closes it.
    const f32 R = q_sqrt(f32(r) * f32(r) + f32(b) * f32(b)) * 0.5f;
    const f32 ri = (1.0f - m_IrisLevel) * R;
    draw_Begin(DRAW_QUADS, DRAW_2D | DRAW_NO_ZBUFFER);
    draw_Color(m_IrisColor);
    for (s32 j = 0; j < HUD_IRIS_QUADS; j++)
    {
        const f32 a0 = f32(j) * HUD_IRIS_STEP, a1 = f32(j + 1) * HUD_IRIS_STEP;
        const f32 c0 = q_cos(a0), s0 = q_sin(a0), c1 = q_cos(a1), s1 = q_sin(a1);
        draw_Vertex(cx + R * c1, cy + R * s1, 1.0f);
        draw_Vertex(cx + R * c0, cy + R * s0, 1.0f);
        draw_Vertex(cx + ri * c0, cy + ri * s0, 1.0f);
        draw_Vertex(cx + ri * c1, cy + ri * s1, 1.0f);
    }
    draw_End();
}

//------------------------------------------------------------------ letterbox

void hud::RenderLetterbox()
{
    hudi_Flush();
    view* pView = eng_GetActiveView(0);
    if (!pView)
        return;
    s32 l = 0, t = 0, r = 0, b = 0;
    pView->GetViewport(&l, &t, &r, &b);
    const f32 w = f32(r - l), h = f32(b - t);
    const qcolor Black(0, 0, 0, 255);
    if (b == 528)
    {
        // The 528-line viewport keeps a fixed opening, raised by 36 lines.
        const f32 Bar = (h - w * 0.5625f) * 1.3f * 0.5f;
        // Both bars use the same height, but the top one ends 36 lines higher and the bottom one
        // starts 36 lines higher. m_Letterbox plays no part here.
        draw_Rect(0.0f, 0.0f, w, Bar - 36.0f, Black, 0);
        draw_Rect(0.0f, h - Bar - 36.0f, w, h, Black, 0);
        return;
    }
    // Half of what a 16:9 picture leaves over, times the letterbox amount: 640x480 leaves 120
    // lines, so an amount of 1 gives two bars of 60.
    const f32 Bar = (h - w * 0.5625f) * m_Letterbox * 0.5f;
    draw_Rect(0.0f, 0.0f, w, Bar, Black, 0);
    draw_Rect(0.0f, h - Bar, w, h, Black, 0);
}

//------------------------------------------------------------------ colouriser, invisibility, blackout

void hud::RenderScreenColorizer(const qcolor& Color)
{
    hudi_Flush();
    // When eng_Begin fails nothing was opened, so eng_End must not be reached.
    if (!eng_Begin("hud::RenderScreenColorizer"))
        return;
    draw_Begin(DRAW_TRIANGLES, HUD_OVERLAY_TRIS);
    hud_MultiplyBlend(FALSE);
    hud_ScreenTris(m_ScreenW, m_ScreenH, 0.0f, Color, nullptr);
    draw_End();
    hud_NormalBlend();
    eng_End();
}

void hud::RenderRingEffects()
{
    const f32 L = m_InvisibleEffect;
    const f32 T = m_pEnv->GetGameTime() * 2.0f;
    // The three channels swing a third of a turn apart, so the tint shifts in hue; red runs from
    // 185 to 255.
    s32 c[3] = {s32(220.0f + 35.0f * q_sin(T)), s32(240.0f + 15.0f * q_sin(T + 2.0943952f)),
                s32(230.0f + 25.0f * q_sin(T + 4.1887903f))};
    for (s32& v : c)
    {
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        // Moves each channel towards white as the effect weakens: at L = 0.5, 185 becomes 220, and
        // at 0 the tint vanishes.
        v += s32((1.0f - L) * f32(255 - v));
    }
    RenderScreenColorizer(qcolor(u8(c[0]), u8(c[1]), u8(c[2]), 255));
    if (!eng_Begin("HUD_RingEffects"))
        return;
    // The halo belongs to the change alone; fully visible or fully invisible, only the tint is
    // drawn.
    if (L > 0.0f && L < 1.0f)
        RenderRingHalo();
    eng_End();
}

void hud::RenderRingHalo()
{
    hudi_Flush();
    const f32 L = m_InvisibleEffect;
    const qbitmap* pTex;
    f32 g;
    // The first half zooms the black halo from g = 6 towards 0, the second the other halo from 6
    // to 0.5. The sine makes each zoom start fast and end slowly.
    if (L < 0.5f)
    {
        const f32 k = q_sin(L * 2.0f * 1.5707964f);
        pTex = hudi_Tex(m_HaloBlack, m_bHaloBlackLoaded);
        g = (1.0f - k) * 6.0f;
    }
    else
    {
        const f32 k = q_sin((L - 0.5f) * 2.0f * 1.5707964f);
        pTex = hudi_Tex(m_Halo, m_bHaloLoaded);
        g = (6.0f - 0.5f) * (1.0f - k) + 0.5f;
    }
    // g is how many texture widths span the screen, centred on the texture: 6 gives -2.5 to 3.5, a
    // small halo in the middle, and 0.5 gives 0.25 to 0.75, an enlarged centre.
    const vector2 UV[4] = {vector2(-0.5f * g + 0.5f, -0.5f * g + 0.5f), vector2(-0.5f * g + 0.5f, 0.5f * g + 0.5f),
                           vector2(0.5f * g + 0.5f, 0.5f * g + 0.5f), vector2(0.5f * g + 0.5f, -0.5f * g + 0.5f)};
    draw_Begin(DRAW_TRIANGLES, HUD_OVERLAY_TRIS | (pTex ? DRAW_TEXTURED : 0u));
    // Coordinates leave 0 to 1 while g is above 1, so clamping keeps the halo from repeating. With
    // no texture the white triangles multiply by one and change nothing.
    if (pTex)
        vram_ActivateClamp(pTex, 0, 1, 1);
    hud_MultiplyBlend(TRUE);
    hud_ScreenTris(m_ScreenW, m_ScreenH, 1.0f, qcolor(255, 255, 255, 255), UV);
    draw_End();
    hud_NormalBlend();
}

void hud::BlackOutScreen()
{
    // Two rounds, so that the buffer brought back by the first flip is blackened too. The flip
    // happens even when drawing could not begin.
    for (s32 i = 0; i < 2; i++)
    {
        if (eng_Begin("hud::BlackOutScreen"))
        {
            draw_Begin(DRAW_TRIANGLES, HUD_OVERLAY_TRIS);
            hud_ScreenTris(m_ScreenW, m_ScreenH, 0.0f, qcolor(0, 0, 0, 255), nullptr);
            draw_End();
            eng_End();
        }
        eng_PageFlip();
    }
}

//------------------------------------------------------------------ prompt and crosshair

void hud::RenderSkipCinemaPrompt()
{
    hudi_Flush();
    if (!g_UiMgr)
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    if (Font < 0)
        return;
    g_UiMgr->RenderText(Font, irect{0, 0, s32(m_ScreenW), 50}, 18, qcolor(255, 255, 255, 255),
                        g_StringMgr.GetString("ui", "IDS_SKIP_CINEMA_PC"));
}

void hud::RenderCrosshair()
{
    // Half of the 64-pixel picture is taken off each way to centre it.
    hudi_Sprite(GetTexture(HUDTEX_TARGETING), m_ScreenW / 2.0f - 32.0f, m_ScreenH / 2.0f - 32.0f, 64, 64,
                qcolor(255, 255, 255, 255));
    hudi_Flush();
    view* pView = eng_GetActiveView(0);
    if (!pView)
        return;
    const qcolor C = m_Crosshair == 1   ? qcolor(0, 255, 0, 255)
                     : m_Crosshair == 2 ? qcolor(255, 255, 0, 255)
                                        : qcolor(255, 0, 0, 255);
    // The marker is placed in the world, 100 units ahead of the view, so unlike the sprite it
    // needs an active view.
    draw_Marker(pView->GetPosition() + pView->GetViewZ() * 100.0f, C);
}
