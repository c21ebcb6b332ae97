// A textured, coloured rectangle in screen pixels that can spin: each drawing
// turns it by its spin angle about its centre, and the turn accumulates. The
// lock-pick screens build their picks, tumblers and dials from quads. Main
// thread only.
#pragma once

#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class qbitmap;

class ui_quad
{
public:
    ui_quad() {} // undefined until Set
    void Set(s32 Left, s32 Top, s32 Width, s32 Height, qcolor Color);
    void SetPosition(s32 Left, s32 Top); // rebuilds the corners unrotated
    void SetTexture(qbitmap* pBitmap) { m_pTexture = pBitmap; }
    void Rotate(s32 Degrees);
    void Render();
    // Draws Count quads that share the first one's texture in one batch, each
    // turned by its spin as Render turns it.
    static void RenderBatch(ui_quad* pQuads, s32 Count);

    // Corners: top-left, bottom-left, bottom-right, top-right.
    const vector3& GetCorner(s32 i) const { return m_Corners[i & 3]; }

    vector3 m_Corners[4];
    f32 m_HalfW, m_HalfH;
    f32 m_X, m_Y;
    s32 m_Spin;           // degrees per drawing; 1 after Set
    qbitmap* m_pTexture;  // not owned
    s32 m_Width, m_Height;
    qcolor m_Color;
};
