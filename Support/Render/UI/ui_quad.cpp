// Screen quads: corners kept turned between drawings.
#include "Support/Render/UI/ui_quad.h"

#include <cmath>

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_bitmap.h"

// Keeps the four corner points of a screen rectangle and turns them a little further whenever the
// quad is drawn. Set stores the size before it calls SetPosition, which builds the corners from
// that size. RenderBatch then turns a quad in place through Rotate and sends its corners out;
// Render is a batch of one. Because the corners themselves carry the turn, SetPosition starts
// again from an upright quad.
void ui_quad::Set(s32 Left, s32 Top, s32 Width, s32 Height, qcolor Color)
{
    m_Width = Width;
    m_Height = Height;
    m_Color = Color;
    m_Spin = 1;
    m_pTexture = nullptr;
    SetPosition(Left, Top);
}

void ui_quad::SetPosition(s32 Left, s32 Top)
{
    m_X = f32(Left);
    m_Y = f32(Top);
    const f32 l = f32(Left), t = f32(Top), r = f32(Left + m_Width), b = f32(Top + m_Height);
    m_Corners[0] = vector3(l, t, 1.0f);
    m_Corners[1] = vector3(l, b, 1.0f);
    m_Corners[2] = vector3(r, b, 1.0f);
    m_Corners[3] = vector3(r, t, 1.0f);
    m_HalfW = f32(m_Width / 2);
    m_HalfH = f32(m_Height / 2);
}

void ui_quad::Rotate(s32 Degrees)
{
    m_HalfW = f32(m_Width / 2);
    m_HalfH = f32(m_Height / 2);
    // The halves are whole-number divisions, so a quad 5 pixels wide turns about x + 2, not x +
    // 2.5.
    const f32 cx = m_X + m_HalfW, cy = m_Y + m_HalfH;
    const f32 t = f32(Degrees) * 3.1415927f * 0.0055555557f;
    const f32 c = std::cos(t), s = std::sin(t);
    for (vector3& P : m_Corners)
    {
        const f32 dh = P.x - cx, dv = P.y - cy;
        // With y growing downwards a positive angle turns clockwise: at 90 degrees a corner at
        // (-10, -5) from the centre moves to (5, -10).
        P = vector3(cx + (dh * c - dv * s), cy + (dv * c + dh * s), P.z);
    }
}

void ui_quad::Render()
{
    RenderBatch(this, 1);
}

void ui_quad::RenderBatch(ui_quad* pQuads, s32 Count)
{
    if (pQuads == nullptr || Count <= 0)
        return;
    draw_Begin(DRAW_QUADS, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE);
    // Without a texture the quad is drawn in its colour alone: nothing binds a
    // bitmap that is not there.
    const qbitmap* pTexture = pQuads[0].m_pTexture;
    if (pTexture != nullptr && pTexture->GetVRAMID() != 0)
        draw_SetTexture(*pTexture);
    else
        draw_ClearTexture();
    static const f32 s_UV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const vector3 Offset(0.4207355f, -0.4794255f, 0.7701512f);
    for (s32 q = 0; q < Count; ++q)
    {
        ui_quad& Q = pQuads[q];
        // The turn comes before the vertices, so the first drawing after Set already shows 1
        // degree.
        Q.Rotate(Q.m_Spin);
        for (s32 i = 0; i < 4; ++i)
        {
            draw_Color(Q.m_Color);
            draw_UV(s_UV[i][0], s_UV[i][1]);
            draw_Vertex(Q.m_Corners[i] - Offset);
        }
    }
    draw_End();
}
