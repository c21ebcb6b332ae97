// The sprite (one camera-facing sprite) and plane (one tiled, scrolling unit
// square) elements, and the batch opening shared by every element.

#include "fx_Local.h"

#include "d3deng.h"
#include "q_bitmap.h"
#include "q_math.h"
#include "view.h"

#include <new>

// Opens a draw batch whose clamp and texture flags match its arguments, and builds two effect
// elements on it. A null texture clears the one set before, so the batch doesn't inherit it. Both
// elements work out their world box in AdvanceLogic and draw in Render from the record's words and
// the current parameters, or not at all while the instance is suspended. The manager creates them
// through the make and size functions registered at the end.
void fx_BeginDraw(draw_primitive Kind, u32 Flags, const qbitmap* pTexture, bool bClampU, bool bClampV)
{
    if (bClampU)
        Flags |= DRAW_U_CLAMP;
    if (bClampV)
        Flags |= DRAW_V_CLAMP;
    if (pTexture)
        Flags |= DRAW_TEXTURED;
    draw_Begin(Kind, Flags);
    if (pTexture)
        draw_SetTexture(*pTexture, bClampU ? 1 : 0, bClampV ? 1 : 0);
    else
        draw_ClearTexture();
}

namespace
{
class fx_sprite : public fx_element
{
public:
    vector3 Centre(fx_instance& I) const
    {
        return const_cast<fx_instance&>(I).GetL2W().Transform(vector3(m_Param[6], m_Param[7], m_Param[8]));
    }

    void AdvanceLogic(fx_instance& I, f32) override
    {
        const vector3 C = Centre(I);
        f32 r = (m_Param[0] > m_Param[1] ? m_Param[0] : m_Param[1]) * I.GetAverageScale();
        m_Box.Set(C - vector3(r, r, r), C + vector3(r, r, r));
    }

    void Render(fx_instance& I) override
    {
        if (I.IsSuspended())
            return;
        vector3 C = Centre(I);
        const f32 s = I.GetAverageScale();
        const vector2 Size(m_Param[0] * s, m_Param[1] * s);
        // Word 33 shifts the sprite along the view axis, which changes its depth; with 0 or no
        // view it stays at its centre.
        if (m_Record.F(33) != 0.0f)
            if (const view* pView = eng_GetView(0))
                C += pView->GetViewZ() * m_Record.F(33);
        fx_BeginDraw(DRAW_SPRITES, DRAW_USE_ALPHA | DRAW_NO_ZWRITE | BlendFlags(), I.GetTexture(m_Record.S(32)), true,
                     true);
        draw_ClearL2W();
        draw_SpriteRotated(C, Size, vector2(0, 0), vector2(1, 1), m_FinalColor, m_Param[5]);
        draw_End();
    }
};

class fx_plane : public fx_element
{
public:
    void AdvanceLogic(fx_instance& I, f32) override
    {
        m_Box = fx_TransformBox(bbox(vector3(-0.5f, -0.5f, -0.5f), vector3(0.5f, 0.5f, 0.5f)), GetL2W(I));
    }

    // Texture offset of one axis; a tiling of 0 gives offset 0.
    static f32 Offset(f32 Time, f32 Speed, f32 Tiling)
    {
        if (Tiling == 0.0f)
            return 0.0f;
        // The remainder keeps the offset within one tiling however long the effect runs: time 5,
        // speed 0.5 and tiling 2 give 2.5, which wraps to 0.5.
        f32 o = q_fmod(Time * Speed, Tiling);
        // Only NaN differs from itself, so a remainder that is no number becomes 0.
        return o == o ? o : 0.0f;
    }

    void Render(fx_instance& I) override
    {
        if (I.IsSuspended())
            return;
        const matrix4 L = GetL2W(I);
        const f32 t = I.GetTime();
        const f32 Tu = m_Record.F(33), Tv = m_Record.F(34);
        const f32 Uo = Offset(t, m_Record.F(35), Tu), Vo = Offset(t, m_Record.F(36), Tv);
        // Clamping is off because the coordinates run past 1 when the texture tiles or scrolls,
        // and culling is off so both sides show.
        fx_BeginDraw(DRAW_TRIANGLES, DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_CULL_NONE | BlendFlags(),
                     I.GetTexture(m_Record.S(32)), false, false);
        draw_SetL2W(L);
        draw_Color(m_FinalColor);
        const vector3 A(-0.5f, 0.5f, 0), B(0.5f, 0.5f, 0), C(0.5f, -0.5f, 0), D(-0.5f, -0.5f, 0);
        draw_UV(Uo, Vo), draw_Vertex(A);
        draw_UV(Uo, Vo + Tv), draw_Vertex(D);
        draw_UV(Uo + Tu, Vo + Tv), draw_Vertex(C);
        draw_UV(Uo + Tu, Vo + Tv), draw_Vertex(C);
        draw_UV(Uo + Tu, Vo), draw_Vertex(B);
        draw_UV(Uo, Vo), draw_Vertex(A);
        draw_End();
        // The transform outlives the batch, so it is cleared for whatever is drawn next.
        draw_ClearL2W();
    }
};

fx_element* fx_MakeSprite(void* p) { return new (p) fx_sprite; }
fx_element* fx_MakePlane(void* p) { return new (p) fx_plane; }
// Render reads words 32 and 33, so a record needs at least 34 words; a size of 0 refuses it. The
// plane reads up to word 36 and needs 37.
size_t fx_SpriteSize(const fx_record& R, s32) { return R.Length >= 34 ? sizeof(fx_sprite) : 0; }
size_t fx_PlaneSize(const fx_record& R, s32) { return R.Length >= 37 ? sizeof(fx_plane) : 0; }
}  // namespace

void fx_RegisterSpritePlane()
{
    fx_mgr::RegisterElementType("SPRITE", fx_MakeSprite, fx_SpriteSize);
    fx_mgr::RegisterElementType("PLANE", fx_MakePlane, fx_PlaneSize);
}
