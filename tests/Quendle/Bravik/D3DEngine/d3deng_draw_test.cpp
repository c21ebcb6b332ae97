// Immediate-mode drawing. Image tests run on the GL device (Mesa, offscreen)
// and compare read-back pixels with what Direct3D's rules give for the same
// scene: coverage of screen-space shapes with pixel centres on integer
// coordinates, the blend and texture-stage formulas, and the view's own
// projection for world vertices. Call-level tests use the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/Linux/d3dx8_tex.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "draw_test_support.h"
#include "q_bitmap.h"
#include "q_file.h"
#include "q_memory.h"

class draw_gl : public drawtest_gl_fixture
{
protected:
    void Clear(u32 Color)
    {
        m_Back = Color;
        m_pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Color, 1.0f, 0);
    }
    std::vector<u32> Read() { return drawtest_Read(m_pDev); }
};

class draw_rec : public drawtest_rec_fixture
{
};

namespace
{
struct drawt_xy
{
    f32 x, y;
};

struct drawt_kind_row
{
    const char* pName;
    draw_primitive Kind;
    u32 Flags;
    std::vector<drawt_xy> Verts;
    std::vector<drawt_xy> In;  // pixels the primitive covers
    std::vector<drawt_xy> Out; // pixels it leaves alone
};
} // namespace

// Every kind in screen space. Pixel centres sit on integer coordinates, so a
// shape from x = a to x = b covers the pixels a .. b - 1.
TEST_F(draw_gl, EveryKindInScreenSpace)
{
    const u32 Color = 0xFF20C040u;
    const drawt_kind_row Rows[] = {
        {"points", DRAW_POINTS, DRAW_2D, {{10, 10}, {20, 12}}, {{10, 10}, {20, 12}}, {{15, 10}, {11, 11}}},
        {"line list", DRAW_LINES, DRAW_2D, {{4, 8}, {90, 8}, {4, 20}, {90, 20}}, {{50, 8}, {50, 20}}, {{50, 14}}},
        {"line strip", DRAW_LINE_STRIPS, DRAW_2D, {{4, 30}, {50, 30}, {50, 60}}, {{30, 30}, {50, 45}}, {{30, 45}}},
        {"triangle list", DRAW_TRIANGLES, DRAW_2D, {{10, 10}, {10, 40}, {40, 10}}, {{12, 12}, {25, 20}}, {{35, 35}}},
        {"triangle strip", DRAW_TRIANGLE_STRIPS, DRAW_2D, {{50, 10}, {50, 40}, {80, 10}, {80, 40}},
         {{55, 15}, {75, 35}}, {{45, 20}, {85, 20}}},
        {"quads", DRAW_QUADS, DRAW_2D, {{10, 10}, {10, 30}, {30, 30}, {30, 10}}, {{10, 10}, {29, 29}},
         {{9, 10}, {30, 20}, {20, 30}}},
        {"rectangles from two corners", DRAW_RECTS, DRAW_2D, {{50, 10}, {80, 30}}, {{50, 10}, {79, 29}, {65, 20}},
         {{49, 20}, {80, 20}, {65, 30}}},
        {"rectangle of three vertices draws one", DRAW_RECTS, DRAW_2D, {{50, 10}, {80, 30}, {5, 5}},
         {{65, 20}}, {{6, 6}, {20, 20}}},
        {"kind above 7 draws nothing", draw_primitive(8), DRAW_2D, {{10, 10}, {10, 30}, {30, 30}, {30, 10}}, {},
         {{20, 20}}},
    };
    for (const drawt_kind_row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Clear(0xFF000000u);
        draw_Begin(r.Kind, r.Flags);
        draw_Color(qcolor(Color));
        for (const drawt_xy& v : r.Verts)
            draw_Vertex(v.x, v.y, 0.5f);
        draw_End();
        const std::vector<u32> Px = Read();
        for (const drawt_xy& p : r.In)
            DRAWTEST_EXPECT_PIXEL(Px, s32(p.x), s32(p.y), Color, 2);
        for (const drawt_xy& p : r.Out)
            DRAWTEST_EXPECT_PIXEL(Px, s32(p.x), s32(p.y), 0xFF000000u, 2);
    }
}

TEST_F(draw_gl, SpritesPlainMirroredAndRotated)
{
    Clear(0xFF000000u);
    draw_Begin(DRAW_SPRITES, DRAW_2D);
    draw_Sprite(vector3(10, 20, 0), vector2(40, 30), qcolor(255, 0, 0, 255));
    draw_SpriteRotated(vector3(75, 32, 0.5f), vector2(20, 6), vector2(0, 0), vector2(1, 1), qcolor(0, 0, 255, 255),
                       Q_HALF_PI);
    draw_End();
    const std::vector<u32> Px = Read();
    // Plain sprite at (10, 20) of 40 x 30: x 10 .. 49, y 20 .. 49.
    for (drawt_xy p : {drawt_xy{10, 20}, drawt_xy{49, 49}, drawt_xy{30, 35}})
        DRAWTEST_EXPECT_PIXEL(Px, s32(p.x), s32(p.y), 0xFFFF0000u, 2);
    for (drawt_xy p : {drawt_xy{9, 20}, drawt_xy{50, 20}, drawt_xy{10, 19}, drawt_xy{10, 50}})
        DRAWTEST_EXPECT_PIXEL(Px, s32(p.x), s32(p.y), 0xFF000000u, 2);
    // A quarter turn stands the 20 x 6 sprite upright around (75, 32).
    DRAWTEST_EXPECT_PIXEL(Px, 75, 24, 0xFF0000FFu, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 75, 40, 0xFF0000FFu, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 67, 32, 0xFF000000u, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 83, 32, 0xFF000000u, 2);
}

// World sprites face the eye around their centre: a 6 x 2 sprite turned a
// quarter stands upright, and a square given through the run-at-a-time call
// turned an eighth is a diamond, reaching past the square's half side along
// the axes and leaving its corners. Each is drawn in the left or right half.
TEST_F(draw_gl, WorldSpritesTurnAroundTheirCentre)
{
    const view& V = *eng_GetActiveView(0);
    Clear(0xFF000000u);
    draw_Begin(DRAW_SPRITES, DRAW_CULL_NONE);
    draw_SpriteRotated(vector3(-3, 0, 10), vector2(6, 2), vector2(0, 0), vector2(1, 1), qcolor(0, 0, 255, 255),
                       Q_HALF_PI);
    const vector3 Pos[2] = {vector3(3, 2, 10), vector3(3, -2, 10)};
    const f32 Size[2] = {3, 3}, Angle[2] = {Q_PI / 4, -Q_PI / 4};
    const u32 Color[2] = {0xFFFF0000u, 0xFF00FF00u};
    draw_SquareSpritesRotated(Pos, Size, Color, Angle, 2);
    draw_End();
    const std::vector<u32> Px = Read();
    struct probe
    {
        vector3 At;
        u32 Expected;
    };
    const probe Probes[] = {
        {vector3(-3, 2.6f, 10), 0xFF0000FFu},  {vector3(-3, -2.6f, 10), 0xFF0000FFu},
        {vector3(-4.6f, 0, 10), 0xFF000000u},  {vector3(-1.4f, 0, 10), 0xFF000000u},
        {vector3(3, 2, 10), 0xFFFF0000u},      {vector3(4.6f, 2, 10), 0xFFFF0000u},
        {vector3(3, 3.6f, 10), 0xFFFF0000u},   {vector3(4.3f, 3.3f, 10), 0xFF000000u},
        {vector3(3, -2, 10), 0xFF00FF00u},     {vector3(1.4f, -2, 10), 0xFF00FF00u},
        {vector3(4.3f, -3.3f, 10), 0xFF000000u},
    };
    for (const probe& p : Probes)
    {
        vector3 S;
        V.PointToScreen(&S, p.At, VIEW_SPACE_WORLD);
        SCOPED_TRACE(testing::Message() << p.At.x << ", " << p.At.y);
        DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), p.Expected, 2);
    }
}

// The 16-bit sprite angle polynomial against the true sine.
TEST(draw_sincos16, PolynomialFollowsTheSine)
{
    for (s32 a = 0; a < 65536; a += 1021)
    {
        f32 s, c;
        draw_SinCos16(a, &s, &c);
        const f64 t = f64(a) * 6.283185307179586 / 65536.0;
        EXPECT_NEAR(s, std::sin(t), 3e-3) << a; // the fifth-order polynomial peaks at 1.0026
        EXPECT_NEAR(c, std::cos(t), 3e-3) << a;
    }
}

// Every angle of the turn, the quarter-turn folds included, and angles a
// whole number of turns away (up to the ends of the 32-bit range) give the
// same sine and cosine; sine and cosine are a quarter turn apart.
TEST(draw_sincos16, EveryAngleFoldsAndWraps)
{
    f32 PrevS = 0;
    draw_SinCos16(-1, &PrevS, nullptr);
    for (s32 a = 0; a < 65536; a++)
    {
        f32 s, c;
        draw_SinCos16(a, &s, &c);
        const f64 t = f64(a) * 6.283185307179586 / 65536.0;
        ASSERT_NEAR(s, std::sin(t), 3e-3) << a;
        ASSERT_NEAR(c, std::cos(t), 3e-3) << a;
        ASSERT_LT(std::fabs(s - PrevS), 2e-4f) << a; // no jump at a fold
        PrevS = s;
        f32 qs;
        draw_SinCos16(a + 0x4000, nullptr, &qs);
        ASSERT_EQ(qs, -s) << a;
        for (s32 Far : {a - 0x10000, a + 0x7FFF0000, s32(u32(a) + 0x80000000u)})
        {
            f32 fs, fc;
            draw_SinCos16(Far, &fs, &fc);
            ASSERT_EQ(fs, s) << Far;
            ASSERT_EQ(fc, c) << Far;
        }
    }
}

namespace
{
struct drawt_blend_row
{
    const char* pName;
    u32 Flags;
    u32 Back;
    u32 Color; // 0xAARRGGBB
    s32 SrcF, DstF, Op; // SrcF/DstF: -1 = source alpha, -2 = one minus source alpha, else 0..255
};

s32 drawt_Factor(s32 F, s32 Alpha)
{
    return F == -1 ? Alpha : (F == -2 ? 255 - Alpha : F);
}
} // namespace

// Blend flags against the Direct3D blend formula.
TEST_F(draw_gl, BlendFlagsFollowTheBlendFormula)
{
    const drawt_blend_row Rows[] = {
        {"opaque", 0, 0xFF404040u, 0x80C08020u, 255, 0, 1},
        {"alpha blend", DRAW_USE_ALPHA, 0xFF404040u, 0x80C08020u, -1, -2, 1},
        {"additive", DRAW_BLEND_ADD, 0xFF404040u, 0x80308070u, 255, 255, 1},
        {"additive with alpha", DRAW_BLEND_ADD | DRAW_USE_ALPHA, 0xFF404040u, 0x80308070u, -1, 255, 1},
        {"subtractive", DRAW_BLEND_SUB, 0xFF606060u, 0x80304070u, 255, 255, 3},
        {"subtractive with alpha", DRAW_BLEND_SUB | DRAW_USE_ALPHA, 0xFF606060u, 0x80304070u, -1, 255, 3},
    };
    for (const drawt_blend_row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Clear(r.Back);
        draw_Begin(DRAW_QUADS, DRAW_2D | r.Flags);
        draw_Color(qcolor(r.Color));
        draw_Vertex(10, 10, 0.5f);
        draw_Vertex(10, 40, 0.5f);
        draw_Vertex(40, 40, 0.5f);
        draw_Vertex(40, 10, 0.5f);
        draw_End();
        const std::vector<u32> Px = Read();
        const s32 A = s32(r.Color >> 24);
        u32 Want = 0xFF000000u;
        for (s32 sh = 0; sh < 24; sh += 8)
            Want |= u32(drawtest_Blend(s32((r.Color >> sh) & 0xFF), s32((r.Back >> sh) & 0xFF),
                                       drawt_Factor(r.SrcF, A), drawt_Factor(r.DstF, A), r.Op))
                    << sh;
        DRAWTEST_EXPECT_PIXEL(Px, 25, 25, Want, 3);
        DRAWTEST_EXPECT_PIXEL(Px, 50, 50, r.Back, 1);
    }
}

TEST_F(draw_gl, AlphaTestDropsZeroAlpha)
{
    Clear(0xFF102030u);
    draw_Begin(DRAW_QUADS, DRAW_2D | DRAW_USE_ALPHA | DRAW_BLEND_ADD);
    draw_Color(qcolor(0x00FFFFFFu));
    draw_Vertex(10, 10, 0.5f);
    draw_Vertex(10, 40, 0.5f);
    draw_Vertex(40, 40, 0.5f);
    draw_Vertex(40, 10, 0.5f);
    draw_End();
    DRAWTEST_EXPECT_PIXEL(Read(), 25, 25, 0xFF102030u, 1);
}

TEST_F(draw_gl, ColourComponentsWrapInsteadOfClamping)
{
    Clear(0xFF000000u);
    draw_Begin(DRAW_QUADS, DRAW_2D);
    draw_Color(1.5f, 0.25f, 2.0f, 1.0f); // 382 -> 126, 63, 510 -> 254
    draw_Vertex(10, 10, 0.5f);
    draw_Vertex(10, 40, 0.5f);
    draw_Vertex(40, 40, 0.5f);
    draw_Vertex(40, 10, 0.5f);
    draw_End();
    DRAWTEST_EXPECT_PIXEL(Read(), 25, 25, drawtest_RGB(126, 63, 254), 1);
}

TEST_F(draw_gl, WireframeCullingAndDepthFlags)
{
    struct row
    {
        const char* pName;
        u32 Flags;
        bool bClockwise;
        bool bCentreDrawn;
    } Rows[] = {
        {"clockwise face culled", 0, true, false},
        {"no culling draws it", DRAW_CULL_NONE, true, true},
        {"counter-clockwise face drawn", 0, false, true},
        {"wireframe leaves the inside", DRAW_WIRE_FRAME, false, false},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Clear(0xFF000000u);
        draw_Begin(DRAW_TRIANGLES, DRAW_2D | r.Flags);
        draw_Color(qcolor(255, 255, 0, 255));
        draw_Vertex(10, 10, 0.5f);
        if (r.bClockwise)
        {
            draw_Vertex(60, 10, 0.5f);
            draw_Vertex(10, 60, 0.5f);
        }
        else
        {
            draw_Vertex(10, 60, 0.5f);
            draw_Vertex(60, 10, 0.5f);
        }
        draw_End();
        const std::vector<u32> Px = Read();
        DRAWTEST_EXPECT_PIXEL(Px, 22, 22, r.bCentreDrawn ? 0xFFFFFF00u : 0xFF000000u, 2);
        if (r.Flags & DRAW_WIRE_FRAME)
        {
            DRAWTEST_EXPECT_PIXEL(Px, 10, 30, 0xFFFFFF00u, 2);
        }
    }

    // Depth: a far quad behind a near one is hidden unless it skips the test,
    // or the near one did not write its depth.
    struct depth_row
    {
        const char* pName;
        u32 NearFlags, FarFlags;
        u32 Want;
    } Depth[] = {
        {"depth test hides the far quad", 0, 0, 0xFFFF0000u},
        {"no depth test draws it", 0, DRAW_NO_ZBUFFER, 0xFF0000FFu},
        {"no depth write lets it through", DRAW_NO_ZWRITE, 0, 0xFF0000FFu},
    };
    for (const depth_row& r : Depth)
    {
        SCOPED_TRACE(r.pName);
        Clear(0xFF000000u);
        for (s32 Pass = 0; Pass < 2; ++Pass)
        {
            draw_Begin(DRAW_QUADS, DRAW_2D | (Pass ? r.FarFlags : r.NearFlags));
            draw_Color(Pass ? qcolor(0, 0, 255, 255) : qcolor(255, 0, 0, 255));
            const f32 z = Pass ? 0.8f : 0.2f;
            draw_Vertex(10, 10, z);
            draw_Vertex(10, 40, z);
            draw_Vertex(40, 40, z);
            draw_Vertex(40, 10, z);
            draw_End();
        }
        DRAWTEST_EXPECT_PIXEL(Read(), 25, 25, r.Want, 2);
    }
}

namespace
{
// An 8 x 8 bitmap of four 4 x 4 quadrants: red, green / blue, yellow (the
// yellow one with alpha 0 where the format keeps alpha).
const qcolor s_DrawtQuad[4] = {qcolor(255, 0, 0, 255), qcolor(0, 255, 0, 255), qcolor(0, 0, 255, 255),
                               qcolor(255, 255, 0, 0)};

qcolor drawt_QuadrantColor(s32 x, s32 y)
{
    return s_DrawtQuad[(y / 4) * 2 + (x / 4)];
}

void drawt_QuadrantBitmap(qbitmap& Bm, s32 Format)
{
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    if (Format == QBM_FMT_DXT1 || Format == QBM_FMT_DXT3)
    {
        const D3DFORMAT D = Format == QBM_FMT_DXT1 ? D3DFMT_DXT1 : D3DFMT_DXT3;
        const s32 BlockBytes = Format == QBM_FMT_DXT1 ? 8 : 16;
        u8* p = static_cast<u8*>(q_malloc(4 * BlockBytes));
        for (s32 b = 0; b < 4; ++b)
        {
            u32 Px[16];
            qcolor c = s_DrawtQuad[b];
            if (Format == QBM_FMT_DXT1)
                c.A = 255;
            for (u32& v : Px)
                v = c.Get();
            d3dx_EncodeBlock(D, Px, p + b * BlockBytes);
        }
        Bm.Setup(Format, 8, 8, 1, p, 0, nullptr);
        return;
    }
    u8* p = static_cast<u8*>(q_malloc(8 * 8 * F.BPP / 8));
    Bm.Setup(Format, 8, 8, 1, p, 0, nullptr);
    for (s32 y = 0; y < 8; ++y)
        for (s32 x = 0; x < 8; ++x)
            Bm.SetPixelColor(drawt_QuadrantColor(x, y), x, y);
}
} // namespace

// A textured quad from every texture format: 8 x 8 texels onto 32 x 32
// pixels with the point filter, alpha blended over grey. The stage modulates
// the texel by the white vertex colour, so each quadrant shows its texel
// (alpha 0 shows the background where the format keeps alpha).
TEST_F(draw_gl, TexturedQuadFromEveryTextureFormat)
{
    struct row
    {
        s32 Format;
        bool bAlpha;
    } Rows[] = {{QBM_FMT_32_ARGB_8888, true}, {QBM_FMT_32_URGB_8888, false}, {QBM_FMT_24_RGB_888, false},
                {QBM_FMT_16_ARGB_4444, true}, {QBM_FMT_16_ARGB_1555, true},  {QBM_FMT_16_URGB_1555, false},
                {QBM_FMT_16_RGB_565, false},  {QBM_FMT_DXT1, false},        {QBM_FMT_DXT3, true}};
    const u32 Back = 0xFF808080u;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(qbitmap_GetFormat(r.Format).Name);
        Clear(Back);
        qbitmap Bm;
        drawt_QuadrantBitmap(Bm, r.Format);
        ASSERT_GT(vram_Register(&Bm), 0);
        draw_SetTexture(Bm, 0);
        draw_SetPointFilter();
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_USE_ALPHA);
        draw_Sprite(vector3(16 - 0.5f, 16 - 0.5f, 0), vector2(32, 32), qcolor(255, 255, 255, 255));
        draw_End();
        draw_ClearTexture();
        const std::vector<u32> Px = Read();
        for (s32 q = 0; q < 4; ++q)
        {
            const s32 x = 16 + (q % 2) * 16 + 8, y = 16 + (q / 2) * 16 + 8;
            qcolor c = s_DrawtQuad[q];
            const u32 Want = (c.A == 0 && r.bAlpha) ? Back : drawtest_RGB(c.R, c.G, c.B);
            DRAWTEST_EXPECT_PIXEL(Px, x, y, Want, 10);
        }
        vram_Unregister(&Bm);
    }
}

TEST_F(draw_gl, ClampAndWrapOfTextureCoordinates)
{
    qbitmap Bm;
    drawt_QuadrantBitmap(Bm, QBM_FMT_32_URGB_8888);
    ASSERT_GT(vram_Register(&Bm), 0);
    struct row
    {
        const char* pName;
        u32 Flags;
        u32 WantFarCorner; // texel at UV (1.9, 1.9)
    } Rows[] = {
        {"wrap repeats", 0, 0xFFFFFF00u},
        {"clamp U and V keeps the edge texel", DRAW_U_CLAMP | DRAW_V_CLAMP, 0xFFFFFF00u},
        {"clamp U only", DRAW_U_CLAMP, 0xFFFFFF00u},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Clear(0xFF000000u);
        draw_SetTexture(Bm, 0);
        draw_SetPointFilter();
        draw_Begin(DRAW_QUADS, DRAW_2D | DRAW_TEXTURED | r.Flags);
        // UV 0..2 over 64 x 64 pixels: texel (x, y) of the first copy covers 4 x 4 pixels.
        const f32 X[4] = {-0.5f, -0.5f, 63.5f, 63.5f}, Y[4] = {-0.5f, 63.5f, 63.5f, -0.5f};
        const f32 U[4] = {0, 0, 2, 2}, V[4] = {0, 2, 2, 0};
        for (s32 i = 0; i < 4; ++i)
        {
            draw_UV(U[i], V[i]);
            draw_Vertex(X[i], Y[i], 0.5f);
        }
        draw_End();
        draw_ClearTexture();
        const std::vector<u32> Px = Read();
        // Pixel (34, 2): U 1.06 -> wraps to red's column, clamped to the last column (green).
        const bool bClampU = r.Flags & DRAW_U_CLAMP, bClampV = r.Flags & DRAW_V_CLAMP;
        DRAWTEST_EXPECT_PIXEL(Px, 34, 2, bClampU ? 0xFF00FF00u : 0xFFFF0000u, 2);
        // Pixel (2, 34): V 1.06 -> wraps to the top row (red), clamped to the bottom row (blue).
        DRAWTEST_EXPECT_PIXEL(Px, 2, 34, bClampV ? 0xFF0000FFu : 0xFFFF0000u, 2);
        DRAWTEST_EXPECT_PIXEL(Px, 61, 61, r.WantFarCorner, 2);
    }
    vram_Unregister(&Bm);
}

// World vertices through the view: the view's own projection says where a
// point lands; the local-to-world matrix moves the primitive.
TEST_F(draw_gl, WorldVerticesFollowTheViewAndTheLocalFrame)
{
    const view& V = *eng_GetActiveView(0);
    const vector3 Tri[3] = {vector3(0, 2, 10), vector3(2, -2, 10), vector3(-2, -2, 10)};
    for (s32 Moved = 0; Moved < 2; ++Moved)
    {
        SCOPED_TRACE(Moved ? "moved by the local frame" : "identity frame");
        Clear(0xFF000000u);
        matrix4 M;
        M.Identity();
        M.SetTranslation(vector3(Moved ? 3.0f : 0.0f, 0, 0));
        if (Moved)
            draw_SetL2W(M);
        draw_Begin(DRAW_TRIANGLES, DRAW_CULL_NONE);
        draw_Color(qcolor(0, 255, 255, 255));
        for (const vector3& p : Tri)
            draw_Vertex(p);
        draw_End();
        draw_ClearL2W();
        const std::vector<u32> Px = Read();
        vector3 Centre, Eye;
        V.PointToScreen(&Centre, M.Transform(vector3(0, -0.5f, 10)), VIEW_SPACE_WORLD);
        V.PointToScreen(&Eye, M.Transform(vector3(0, 3.5f, 10)), VIEW_SPACE_WORLD);
        DRAWTEST_EXPECT_PIXEL(Px, s32(Centre.x), s32(Centre.y), 0xFF00FFFFu, 2);
        DRAWTEST_EXPECT_PIXEL(Px, s32(Eye.x), s32(Eye.y), 0xFF000000u, 2);
    }
}

// Every batch is drawn once in every active view, with that view's viewport.
TEST_F(draw_gl, BatchesAreDrawnInEveryActiveView)
{
    eng_DeactivateView(0);
    eng_SetView(drawtest_View(0, 0, DRAWTEST_W / 2, DRAWTEST_H), 1);
    eng_SetView(drawtest_View(DRAWTEST_W / 2, 0, DRAWTEST_W, DRAWTEST_H), 2);
    eng_ActivateView(1);
    eng_ActivateView(2);
    Clear(0xFF000000u);
    draw_Begin(DRAW_QUADS, DRAW_CULL_NONE);
    draw_Color(qcolor(255, 128, 0, 255));
    draw_Vertex(-1, 1, 10);
    draw_Vertex(-1, -1, 10);
    draw_Vertex(1, -1, 10);
    draw_Vertex(1, 1, 10);
    draw_End();
    const std::vector<u32> Px = Read();
    DRAWTEST_EXPECT_PIXEL(Px, DRAWTEST_W / 4, DRAWTEST_H / 2, 0xFFFF8000u, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 3 * DRAWTEST_W / 4, DRAWTEST_H / 2, 0xFFFF8000u, 2);
    DRAWTEST_EXPECT_PIXEL(Px, DRAWTEST_W / 2, DRAWTEST_H / 2, 0xFF000000u, 2);
}

TEST_F(draw_gl, ArraysWithNormalsAndStripEnds)
{
    Clear(0xFF000000u);
    const vector3 P[4] = {vector3(10, 10, 0.5f), vector3(10, 40, 0.5f), vector3(40, 40, 0.5f), vector3(40, 10, 0.5f)};
    const u32 C[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    const u16 I[6] = {0, 1, 2, 0, 2, 3};
    draw_Begin(DRAW_TRIANGLES, DRAW_2D);
    draw_Verts(P, 4);
    draw_Colors(C, 4);
    draw_Execute(I, 6);
    draw_End();
    // World vertices with normals come only through the arrays.
    const vector3 W[3] = {vector3(0, 2, 10), vector3(2, -2, 10), vector3(-2, -2, 10)};
    const vector3 N[3] = {vector3(0, 0, -1), vector3(0, 0, -1), vector3(0, 0, -1)};
    const u16 WI[3] = {0, 1, 2};
    draw_Begin(DRAW_TRIANGLES, DRAW_HAS_NORMAL | DRAW_CULL_NONE);
    draw_Color(qcolor(0, 255, 0, 255));
    draw_VertsNormals(W, N, 3);
    draw_Execute(WI, 3);
    draw_End();
    const std::vector<u32> Px = Read();
    DRAWTEST_EXPECT_PIXEL(Px, 25, 25, 0xFFFF0000u, 2);
    vector3 S;
    eng_GetActiveView(0)->PointToScreen(&S, vector3(0, -0.5f, 10), VIEW_SPACE_WORLD);
    DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), 0xFF00FF00u, 2);
}

// ---- call-level behaviour -------------------------------------------------------------

TEST_F(draw_rec, BatchesSplitAtTheCapacity)
{
    // 1,201 vertices of a triangle list: 400 triangles, then one vertex that makes none.
    Start();
    draw_Begin(DRAW_TRIANGLES, DRAW_2D);
    for (s32 i = 0; i < 1201; ++i)
        draw_Vertex(f32(i % 50), f32(i % 37), 0.5f);
    draw_End();
    const std::string Rec = Stop();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "DrawPrimitive"), 1) << Rec;
    EXPECT_NE(Rec.find("DrawPrimitive(4, 0, 400)"), std::string::npos) << Rec;

    // 0xFFFF in the indices ends a strip where the caller wants.
    const vector3 P[4] = {vector3(0, 0, 0), vector3(1, 0, 0), vector3(2, 0, 0), vector3(3, 0, 0)};
    const u16 I[5] = {0, 1, 0xFFFF, 2, 3};
    Start();
    draw_Begin(DRAW_LINE_STRIPS, DRAW_2D);
    draw_Verts(P, 4);
    draw_Execute(I, 5);
    draw_End();
    const std::string Rec2 = Stop();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "DrawPrimitive"), 2) << Rec2;

    // Indices past the arrays are skipped.
    const u16 Bad[3] = {0, 7, 1};
    Start();
    draw_Begin(DRAW_LINES, DRAW_2D);
    draw_Verts(P, 2);
    draw_Execute(Bad, 3);
    draw_End();
    EXPECT_NE(Stop().find("DrawPrimitive(2, 0, 1)"), std::string::npos);
}

TEST_F(draw_rec, RenderStatesOfTheFlags)
{
    Start();
    draw_Begin(DRAW_TRIANGLES, DRAW_USE_ALPHA | DRAW_BLEND_SUB | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE | DRAW_WIRE_FRAME |
                                   DRAW_U_CLAMP | DRAW_CULL_NONE);
    const std::string Rec = Stop();
    u32 v = 0;
    m_pDev->GetRenderState(D3DRS_BLENDOP, &v);
    EXPECT_EQ(v, u32(D3DBLENDOP_REVSUBTRACT));
    m_pDev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, u32(D3DBLEND_SRCALPHA));
    m_pDev->GetRenderState(D3DRS_ALPHAFUNC, &v);
    EXPECT_EQ(v, u32(D3DCMP_GREATER));
    m_pDev->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, 0u);
    m_pDev->GetRenderState(D3DRS_ZWRITEENABLE, &v);
    EXPECT_EQ(v, 0u);
    m_pDev->GetRenderState(D3DRS_FILLMODE, &v);
    EXPECT_EQ(v, u32(D3DFILL_WIREFRAME));
    m_pDev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, u32(D3DCULL_NONE));
    m_pDev->GetTextureStageState(0, D3DTSS_ADDRESSU, &v);
    EXPECT_EQ(v, u32(D3DTADDRESS_CLAMP));
    m_pDev->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
    EXPECT_EQ(v, u32(D3DTADDRESS_WRAP));
    m_pDev->GetVertexShader(&v);
    EXPECT_EQ(v, u32(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_NE(Rec.find("SetTexture(0, NULL)"), std::string::npos); // not textured: stage 0 unbound
    draw_End();
}

namespace
{
s32 s_DrawtFlushCalls = 0;
void drawt_FlushA(s32 v)
{
    s_DrawtFlushCalls += v;
}
} // namespace

TEST_F(draw_rec, FlushCallbacksRegisterOnceAndRunAtEveryBegin)
{
    const s32 First = eng_RegisterFlushCallback(drawt_FlushA);
    EXPECT_GE(First, 0);
    EXPECT_EQ(eng_RegisterFlushCallback(drawt_FlushA), First);
    s_DrawtFlushCalls = 0;
    draw_Begin(DRAW_LINES, 0);
    draw_End();
    draw_Begin(DRAW_LINES, 0);
    draw_End();
    EXPECT_EQ(s_DrawtFlushCalls, 2);
    draw_Enable(0);
    draw_Begin(DRAW_LINES, 0);
    draw_End();
    EXPECT_EQ(s_DrawtFlushCalls, 2);
    draw_Enable(1);
}

TEST_F(draw_rec, SpriteListFlushesAtThe300th)
{
    Start();
    draw_Begin(DRAW_SPRITES, DRAW_2D);
    for (s32 i = 0; i < 300; ++i)
        draw_Sprite(vector3(0, 0, 0), vector2(4, 4), qcolor(255, 255, 255, 255));
    const std::string AtFull = Stop();
    EXPECT_NE(AtFull.find("DrawIndexedPrimitive(4, 0, 1200, 0, 600)"), std::string::npos) << AtFull;
    Start();
    draw_End();
    EXPECT_EQ(Stop().find("DrawIndexedPrimitive"), std::string::npos);
}

// Sprites given a run at a time fill the same list: 301 of them draw 300 at
// once, and the last one at the end of the batch.
TEST_F(draw_rec, SpriteRunsFlushAtThe300th)
{
    std::vector<vector3> Pos(301, vector3(0, 0, 10));
    std::vector<f32> Size(301, 2.0f), Angle(301, 0.5f);
    std::vector<u32> Color(301, 0xFFFFFFFFu);
    Start();
    draw_Begin(DRAW_SPRITES, 0);
    draw_SquareSpritesRotated(Pos.data(), Size.data(), Color.data(), Angle.data(), 301);
    const std::string AtFull = Stop();
    EXPECT_NE(AtFull.find("DrawIndexedPrimitive(4, 0, 1200, 0, 600)"), std::string::npos) << AtFull;
    Start();
    draw_End();
    const std::string AtEnd = Stop();
    EXPECT_NE(AtEnd.find("DrawIndexedPrimitive(4, 0, 4, 0, 2)"), std::string::npos) << AtEnd;
}

// The system font: every pixel of the text is the vertex colour weighted by
// the glyph's coverage in the atlas (alpha blend over black), one texel per pixel.
TEST_F(draw_gl, SystemTextMatchesTheFontAtlas)
{
    Clear(0xFF000000u);
    const char* pText = "Hi!g";
    const u32 Color = 0xFFFFC040u;
    draw_SystemText(pText, 4, 10, 20, Color);
    const std::vector<u32> Px = Read();
    qbitmap Atlas;
    ASSERT_TRUE(text_BuildFontAtlas(Atlas));
    s32 Lit = 0;
    for (s32 i = 0; i < 4; ++i)
    {
        const s32 Cell = pText[i] - 32;
        const s32 X0 = (Cell % TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_W;
        const s32 Y0 = (Cell / TEXT_FONT_PER_ROW) * TEXT_FONT_CELL_H;
        for (s32 y = 0; y < TEXT_FONT_CELL_H; ++y)
            for (s32 x = 0; x < TEXT_FONT_CELL_W; ++x)
            {
                const s32 a = Atlas.GetData()[(Y0 + y) * TEXT_FONT_ATLAS_SIZE + X0 + x];
                const u32 Want = drawtest_RGB(drawtest_Blend(0xFF, 0, a, 255 - a, 1),
                                              drawtest_Blend(0xC0, 0, a, 255 - a, 1),
                                              drawtest_Blend(0x40, 0, a, 255 - a, 1));
                Lit += a > 0;
                const s32 px = 10 + i * TEXT_FONT_CELL_W + x, py = 20 + y;
                EXPECT_LE(drawtest_Diff(drawtest_At(Px, px, py), Want), 3)
                    << "char " << pText[i] << " texel (" << x << ", " << y << ") pixel " << drawtest_Hex(drawtest_At(Px, px, py))
                    << " want " << drawtest_Hex(Want);
            }
    }
    EXPECT_GT(Lit, 20);
}

// Proxies of the vertex caches drawn at the end of a pass: a dynamic list and
// a static strip, screen-space vertices.
TEST_F(draw_gl, VertexCacheProxiesReachTheScreen)
{
    struct vtx
    {
        f32 x, y, z, rhw;
        u32 c;
    };
    const u32 FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    eng_InitVertexCaches();
    const u16 ListIdx[6] = {0, 1, 2, 0, 2, 3};
    const u16 StripIdx[4] = {0, 1, 2, 3};
    DynamicVB Dyn(4, 20, FVF, 6, ListIdx, D3DPT_TRIANGLELIST);
    StaticVB Stat(4, 20, FVF, 4, StripIdx, D3DPT_TRIANGLESTRIP);
    const vtx Quad[4] = {{10, 10, 0.5f, 1, 0xFFFF0000u}, {10, 40, 0.5f, 1, 0xFFFF0000u},
                         {40, 40, 0.5f, 1, 0xFFFF0000u}, {40, 10, 0.5f, 1, 0xFFFF0000u}};
    const vtx Strip[4] = {{50, 10, 0.5f, 1, 0xFF0000FFu}, {50, 40, 0.5f, 1, 0xFF0000FFu},
                          {80, 10, 0.5f, 1, 0xFF0000FFu}, {80, 40, 0.5f, 1, 0xFF0000FFu}};
    void* p = nullptr;
    Stat.Lock(&p, false);
    memcpy(p, Strip, sizeof(Strip));
    Stat.Unlock();
    for (s32 Frame = 0; Frame < 2; ++Frame)
    {
        SCOPED_TRACE(Frame);
        Clear(0xFF000000u);
        // The drawing interface's states: no lighting, diffuse colour, no culling.
        draw_Begin(DRAW_TRIANGLES, DRAW_2D | DRAW_CULL_NONE);
        draw_End();
        eng_ResetVertexCaches();
        Dyn.Lock(&p, false);
        memcpy(p, Quad, sizeof(Quad));
        Dyn.Unlock();
        eng_DrawDynamicVB(&Dyn, false);
        eng_DrawDynamicVB(&Stat, false);
        eng_FlushVertexCaches();
        const std::vector<u32> Px = Read();
        DRAWTEST_EXPECT_PIXEL(Px, 25, 25, 0xFFFF0000u, 2);
        DRAWTEST_EXPECT_PIXEL(Px, 65, 25, 0xFF0000FFu, 2);
        DRAWTEST_EXPECT_PIXEL(Px, 45, 25, 0xFF000000u, 2);
    }
}

// A negative width mirrors the texture left to right, a negative height top to bottom.
TEST_F(draw_gl, NegativeSpriteSizeMirrorsTheTexture)
{
    qbitmap Bm;
    drawt_QuadrantBitmap(Bm, QBM_FMT_32_URGB_8888);
    ASSERT_GT(vram_Register(&Bm), 0);
    Clear(0xFF000000u);
    draw_SetTexture(Bm, 0);
    draw_SetPointFilter();
    draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED | DRAW_CULL_NONE);
    draw_Sprite(vector3(8 - 0.5f, 16 - 0.5f, 0), vector2(-32, 32), qcolor(255, 255, 255, 255));
    draw_Sprite(vector3(56 - 0.5f, 16 - 0.5f, 0), vector2(32, -32), qcolor(255, 255, 255, 255));
    draw_End();
    draw_ClearTexture();
    const std::vector<u32> Px = Read();
    DRAWTEST_EXPECT_PIXEL(Px, 8 + 8, 16 + 8, 0xFF00FF00u, 2);  // top left shows the top right texels
    DRAWTEST_EXPECT_PIXEL(Px, 8 + 24, 16 + 8, 0xFFFF0000u, 2);
    DRAWTEST_EXPECT_PIXEL(Px, 56 + 8, 16 + 8, 0xFF0000FFu, 2); // top left shows the bottom left texels
    DRAWTEST_EXPECT_PIXEL(Px, 56 + 8, 16 + 24, 0xFFFF0000u, 2);
    vram_Unregister(&Bm);
}

// A beam is a band of two triangles facing the first active view's eye; a
// ribbon joins such bands along a polyline.
TEST_F(draw_gl, BeamsAndRibbonsFaceTheEye)
{
    Clear(0xFF000000u);
    draw_Begin(DRAW_TRIANGLES, DRAW_CULL_NONE);
    draw_Beam(vector3(-3, 1, 10), vector3(3, 1, 10), vector2(0, 0), vector2(1, 1), qcolor(255, 0, 0, 255),
              qcolor(255, 0, 0, 255), 0.4f);
    const vector3 Pts[3] = {vector3(-3, -1, 10), vector3(0, -1.5f, 10), vector3(3, -1, 10)};
    draw_Ribbon(Pts, 3, vector2(0, 0), vector2(1, 1), qcolor(0, 0, 255, 255), qcolor(0, 0, 255, 255), 0.3f);
    draw_End();
    const std::vector<u32> Px = Read();
    vector3 S;
    eng_GetActiveView(0)->PointToScreen(&S, vector3(0, 1, 10), VIEW_SPACE_WORLD);
    DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), 0xFFFF0000u, 2);
    eng_GetActiveView(0)->PointToScreen(&S, vector3(0, 2, 10), VIEW_SPACE_WORLD);
    DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), 0xFF000000u, 2);
    eng_GetActiveView(0)->PointToScreen(&S, vector3(-1.5f, -1.25f, 10), VIEW_SPACE_WORLD);
    DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), 0xFF0000FFu, 2);
}

// The whole road of on-screen text: q_printfxy and q_printf into the grid and
// the console, text_Render handing the runs to the system font.
TEST_F(draw_gl, PrintedTextReachesTheScreen)
{
    text_Init();
    text_SetGrid(DRAWTEST_W, DRAWTEST_H, 0, 0, TEXT_FONT_CELL_W, TEXT_FONT_CELL_H, 1);
    text_BeginFrame();
    text_SetRenderHooks(nullptr, draw_SystemText);
    Clear(0xFF000000u);
    q_printfxy(1, 1, "%s", "#"); // a glyph that fills much of its cell
    q_printf("#");               // the console's one line: the grid's last row
    text_Render();
    text_SetRenderHooks(nullptr, nullptr);
    text_Kill();
    const std::vector<u32> Px = Read();
    auto CellLit = [&](s32 Col, s32 Row) {
        s32 n = 0;
        for (s32 y = 0; y < TEXT_FONT_CELL_H; ++y)
            for (s32 x = 0; x < TEXT_FONT_CELL_W; ++x)
                n += (drawtest_At(Px, Col * TEXT_FONT_CELL_W + x, Row * TEXT_FONT_CELL_H + y) & 0xFFFFFFu) != 0;
        return n;
    };
    const s32 LastRow = DRAWTEST_H / TEXT_FONT_CELL_H - 1;
    EXPECT_GT(CellLit(1, 1), 10);
    EXPECT_GT(CellLit(0, LastRow), 10);
    EXPECT_EQ(CellLit(0, 1), 0);
    EXPECT_EQ(CellLit(2, 1), 0);
}
