// Frames drawn by the GL device, read back and compared with the original
// platform's formulas computed here on the CPU.
#include "gl_device_test_support.h"

#include <cmath>
#include <string>

TEST(gl_device, ClearsTheViewportOnly)
{
    // Fields are x, y, width, height, so the viewport at (8, 16) of 20 by 10 ends at pixel 8 + 20
    // - 1 = 27 across and 16 + 10 - 1 = 25 down. Two opposite corners are read inside it, then one
    // pixel beyond each of its four sides.
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF000000u);
    D3DVIEWPORT8 Vp = {8, 16, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(pDev->SetViewport(&Vp), D3D_OK);
    ASSERT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    std::vector<u32> Px = gltest_Read(pDev);
    // The mask drops the alpha byte, so the comparison rests on red, green and blue alone.
    EXPECT_EQ(gltest_At(Px, 8, 16) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 27, 25) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 7, 16) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 28, 16) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 8, 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 8, 26) & 0xFFFFFF, 0u);
}

TEST(gl_device, ScreenSpaceRectCoversPixelCentresInside)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    // Pixel centres sit on integer coordinates: x 10..20 covers pixels 10 to 19.
    gltest_DrawRect(pDev, 10, 20, 20, 30, 0xFFFF0000u);
    std::vector<u32> Px = gltest_Read(pDev);
    // The centre of pixel 10 lies exactly on the left edge and is drawn, while pixel 20 lies
    // exactly on the right edge and is not. Left and top edges belong to the rectangle, right and
    // bottom ones do not, so neighbours sharing an edge neither overlap nor leave a gap.
    EXPECT_EQ(gltest_At(Px, 10, 20) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(gltest_At(Px, 19, 29) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(gltest_At(Px, 9, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 20, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 10, 19) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 10, 30) & 0xFFFFFF, 0u);
}


// ---- winding and culling ------------------------------------------------------------

TEST(gl_device, CullingFollowsTheWindingSeenOnScreen)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    struct row
    {
        const char* pName;
        bool bClockwise;
        u32 Cull;
        bool bDrawn;
    };
    // Each winding meets each cull mode once. D3DCULL_CW drops triangles that turn clockwise as
    // seen on screen and D3DCULL_CCW drops the others.
    const row Rows[] = {
        {"cw, cull none", true, D3DCULL_NONE, true},    {"ccw, cull none", false, D3DCULL_NONE, true},
        {"cw, cull cw", true, D3DCULL_CW, false},       {"ccw, cull cw", false, D3DCULL_CW, true},
        {"cw, cull ccw (default)", true, D3DCULL_CCW, true}, {"ccw, cull ccw", false, D3DCULL_CCW, false},
    };
    for (const row& r : Rows)
    {
        // Screen space has y down and clip space has y up, so the two paths reach the rasteriser
        // with opposite senses of rotation. Running each row through both catches a winding
        // correction made for one path but not for the other.
        for (s32 Path = 0; Path < 2; Path++)
        {
            SCOPED_TRACE(std::string(r.pName) + (Path ? " (transformed)" : " (screen space)"));
            gltest_Begin(pDev);
            pDev->SetRenderState(D3DRS_CULLMODE, r.Cull);
            if (Path == 0)
            {
                // Screen space, y down: (8,8) -> (56,8) -> (8,56) turns clockwise.
                gltest_rhw cw[3] = {{8, 8, 0.5f, 1, 0xFFFFFFFFu}, {56, 8, 0.5f, 1, 0xFFFFFFFFu}, {8, 56, 0.5f, 1, 0xFFFFFFFFu}};
                // Swapping the last two corners reverses the winding and keeps the same outline,
                // so the pixel read below stays inside the triangle in both cases.
                if (!r.bClockwise)
                    std::swap(cw[1], cw[2]);
                pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
                ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(gltest_rhw)), D3D_OK);
            }
            else
            {
                // Clip space, y up: top-left -> top-right -> bottom-left is clockwise on screen.
                D3DMATRIX I = gltest_IdentityMatrix();
                // With identity matrices and w = 1 the positions go through unchanged as clip
                // coordinates. On the 64 by 64 target -0.75 becomes (1 - 0.75) * 32 = 8 and 0.75
                // becomes 56, the same triangle as in the screen-space path.
                pDev->SetTransform(D3DTS_WORLD, &I);
                pDev->SetTransform(D3DTS_VIEW, &I);
                pDev->SetTransform(D3DTS_PROJECTION, &I);
                gltest_xyz cw[3] = {{-0.75f, 0.75f, 0.5f, 0xFFFFFFFFu}, {0.75f, 0.75f, 0.5f, 0xFFFFFFFFu},
                                    {-0.75f, -0.75f, 0.5f, 0xFFFFFFFFu}};
                if (!r.bClockwise)
                    std::swap(cw[1], cw[2]);
                pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(gltest_xyz)), D3D_OK);
            }
            std::vector<u32> Px = gltest_Read(pDev);
            // Pixel (16, 16) is well inside the slanted edge, where x + y = 64, so edge rules play
            // no part and a black pixel means the triangle was culled.
            EXPECT_EQ((gltest_At(Px, 16, 16) & 0xFFFFFF) != 0, r.bDrawn);
        }
    }
}

// ---- viewport and pixel alignment ------------------------------------------------------

TEST(gl_device, TransformedQuadFillsTheViewportMeasuredFromTheTop)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    // The viewport is off centre vertically on purpose of the check: GL measures from the bottom,
    // so a top of 8 with height 24 has to become 64 - 8 - 24 = 32. Passed on unconverted, the quad
    // would land on rows 32 to 55 and the read at (16, 8) would find black.
    D3DVIEWPORT8 Vp = {16, 8, 32, 24, 0.0f, 1.0f};
    ASSERT_EQ(pDev->SetViewport(&Vp), D3D_OK);
    gltest_DrawClipQuad(pDev, -1, -1, 1, 1, 0.5f, 0xFF00FF00u);
    std::vector<u32> Px = gltest_Read(pDev);
    // Exactly pixels x 16..47 and y 8..31.
    EXPECT_EQ(gltest_At(Px, 16, 8) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 47, 31) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 15, 8) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 48, 8) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 16, 7) & 0xFFFFFF, 0u);
    EXPECT_EQ(gltest_At(Px, 16, 32) & 0xFFFFFF, 0u);
    // A viewport outside the back buffer is refused.
    D3DVIEWPORT8 Bad = {40, 0, 32, 8, 0.0f, 1.0f};
    EXPECT_EQ(pDev->SetViewport(&Bad), D3DERR_INVALIDCALL);
}

namespace
{
// Frame of a 4x4 texture drawn one texel per pixel at (20, 20) with the
// original's -0.5 convention, through the given filter.
std::vector<u32> gltest_DrawTexture4x4(IDirect3DDevice8* pDev, IDirect3DTexture8* pTex, u32 Filter)
{
    // The texture is still bound to stage 0 when this returns, so callers unbind it before they
    // release it.
    gltest_Begin(pDev);
    pDev->SetTexture(0, pTex);
    // Colour comes from the texture alone; the white diffuse in the vertices takes no part in it.
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDev->SetTextureStageState(0, D3DTSS_MAGFILTER, Filter);
    pDev->SetTextureStageState(0, D3DTSS_MINFILTER, Filter);
    // The quad runs from 19.5 to 23.5, four pixels for four texels. Pixel 20 sits 0.5 into it,
    // which gives u = 0.5 / 4 = 0.125, the centre of texel 0; pixel 23 gives 3.5 / 4 = 0.875, the
    // centre of texel 3.
    gltest_rhw_tex v[4] = {{19.5f, 19.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                           {23.5f, 19.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                           {19.5f, 23.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                           {23.5f, 23.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
    pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // EXPECT_EQ is needed here because the ASSERT macros of GoogleTest return without a value,
    // which does not compile in a function that returns a vector.
    EXPECT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltest_rhw_tex)), D3D_OK);
    return gltest_Read(pDev);
}
} // namespace

TEST(gl_device, HalfPixelOffsetMapsTexelsOneToOne)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // A 4x4 texture drawn at (20,20) with the original's -0.5 convention: each
    // pixel samples one texel centre, so point and linear filters agree exactly.
    u32 Texels[16];
    // Red rises by 16 per texel, green falls by 16 and blue rises by 7, so the sixteen colours
    // differ and a flipped or shifted image shows up. Texel 5 is red 80, green 175, blue 35, or
    // 0xFF50AF23. At i = 15 red is 240 and green 15, so no channel spills into the next.
    for (u32 i = 0; i < 16; i++)
        Texels[i] = 0xFF000000u | (i * 16u << 16) | ((255 - i * 16u) << 8) | (i * 7u);
    IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 4, 4, Texels);
    ASSERT_TRUE(pTex);
    for (u32 Filter : {(u32)D3DTEXF_POINT, (u32)D3DTEXF_LINEAR})
    {
        SCOPED_TRACE(Filter == D3DTEXF_POINT ? "point" : "linear");
        std::vector<u32> Px = gltest_DrawTexture4x4(pDev, pTex, Filter);
        // Horizontal neighbours differ by 16 in red and vertical ones by 64. A linear sample even
        // an eighth of a texel off centre would move red by at least 2, beyond the tolerance of 1.
        for (s32 y = 0; y < 4; y++)
            for (s32 x = 0; x < 4; x++)
                EXPECT_COLOR_NEAR(gltest_At(Px, 20 + x, 20 + y), Texels[y * 4 + x], 1) << " texel " << x << "," << y;
        EXPECT_EQ(gltest_At(Px, 19, 20) & 0xFFFFFF, 0u);
        EXPECT_EQ(gltest_At(Px, 24, 20) & 0xFFFFFF, 0u);
    }
    // Unbind first, so that the device no longer refers to the texture when the last reference
    // held here is given up.
    pDev->SetTexture(0, NULL);
    pTex->Release();
}

// A rectangle written into a texture already on the device goes up in place:
// the frame shows the new texels there and the old ones around it, and a
// whole-level change after it still takes the whole level.
TEST(gl_device, LockedRectangleOfAnUploadedTextureGoesUpInPlace)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    std::vector<u32> Texels(16, 0xFF102030u);
    IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 4, 4, Texels.data());
    ASSERT_TRUE(pTex);
    auto Draw = [&]() { return gltest_DrawTexture4x4(pDev, pTex, D3DTEXF_POINT); };
    // Without this draw the later locks would fall on a texture that has yet to be uploaded as a
    // whole, and the partial path would not be exercised.
    Draw(); // the whole texture is on the device now

    // Texels (1, 1) .. (2, 2) change through two locks of their own.
    for (const RECT& R : {RECT{1, 1, 3, 2}, RECT{1, 2, 3, 3}})
    {
        D3DLOCKED_RECT L;
        ASSERT_EQ(pTex->LockRect(0, &L, &R, 0), D3D_OK);
        // pBits points at the first texel of the locked rectangle, not of the level, so x counts
        // from 0. Each rectangle is one row high, which is why the pitch is not needed.
        for (s32 x = 0; x < 2; x++)
            static_cast<u32*>(L.pBits)[x] = 0xFFE0C0A0u;
        pTex->UnlockRect(0);
    }
    RECT Area;
    // The area has to be read before the next draw uses it up. Two locks add up to one rectangle
    // that encloses both, here left 1, top 1, right 3, bottom 3.
    ASSERT_TRUE(pTex->GetDirtyArea(&Area));
    EXPECT_TRUE(Area.left == 1 && Area.top == 1 && Area.right == 3 && Area.bottom == 3);
    std::vector<u32> Px = Draw();
    for (s32 y = 0; y < 4; y++)
        for (s32 x = 0; x < 4; x++)
        {
            const bool bInside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            // The twelve texels around the rectangle are checked as well as the four inside, so an
            // upload at the wrong offset or with the wrong row length fails on either colour.
            EXPECT_COLOR_NEAR(gltest_At(Px, 20 + x, 20 + y), bInside ? 0xFFE0C0A0u : 0xFF102030u, 1)
                << " texel " << x << "," << y;
        }
    EXPECT_FALSE(pTex->GetDirtyArea(&Area)); // uploaded

    // A rectangle, then a lock of the whole level: all of it goes up.
    D3DLOCKED_RECT L;
    // The small lock comes first so that a pending rectangle exists when the whole level is
    // locked. If that rectangle survived, the next draw would upload one texel and leave fifteen
    // old ones.
    const RECT Corner = {0, 0, 1, 1};
    ASSERT_EQ(pTex->LockRect(0, &L, &Corner, 0), D3D_OK);
    pTex->UnlockRect(0);
    ASSERT_EQ(pTex->LockRect(0, &L, NULL, 0), D3D_OK);
    // Rows are stepped by Pitch, which counts bytes and may exceed 4 * 4 = 16, hence the u8
    // pointer for the row and the u32 pointer for the texel.
    for (s32 y = 0; y < 4; y++)
        for (s32 x = 0; x < 4; x++)
            reinterpret_cast<u32*>(static_cast<u8*>(L.pBits) + y * L.Pitch)[x] = 0xFF00FF00u;
    pTex->UnlockRect(0);
    // Nothing has been drawn since the locks, yet the answer is false: GetDirtyArea reports a
    // partial rectangle, so false covers a pending upload of the whole level as well as a texture
    // with nothing pending.
    EXPECT_FALSE(pTex->GetDirtyArea(&Area));
    Px = Draw();
    // Pixel (23, 23) is texel (3, 3), far from the corner locked first, and (21, 21) is texel (1,
    // 1), which held the colour of the earlier partial upload.
    EXPECT_COLOR_NEAR(gltest_At(Px, 23, 23), 0xFF00FF00u, 1);
    EXPECT_COLOR_NEAR(gltest_At(Px, 21, 21), 0xFF00FF00u, 1);
    pDev->SetTexture(0, NULL);
    pTex->Release();
}

// A texture released while its device lives gives its GL texture back (a level
// change releases thousands; each kept one would stay in video memory).
TEST(gl_device, AReleasedTextureDeletesItsGLTexture)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // Counts are compared with this starting value, as the device may already own textures of its
    // own.
    const s32 Before = d3dtest_CountTextureNames(pDev);
    std::vector<u32> Texels(16, 0xFF102030u);
    // The count must come back to the same value after each pass; one kept texture per pass would
    // make it climb by one each time.
    for (s32 i = 0; i < 3; i++)
    {
        IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 4, 4, Texels.data());
        ASSERT_TRUE(pTex);
        gltest_DrawTexture4x4(pDev, pTex, D3DTEXF_POINT); // uploaded: it has a GL texture now
        EXPECT_EQ(d3dtest_CountTextureNames(pDev), Before + 1);
        // The order matters because the count is read straight after Release: a texture still
        // bound to the stage could be kept alive by the device and its GL name with it.
        pDev->SetTexture(0, NULL);
        pTex->Release();
        EXPECT_EQ(d3dtest_CountTextureNames(pDev), Before) << "pass " << i;
    }
}

// ---- alpha test ------------------------------------------------------------------------

TEST(gl_device, AlphaTestComparesTheEightBitAlphaWithTheReference)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    struct row
    {
        u32 Func, Ref, Alpha;
        bool bPass;
    };
    // Most rows sit at the reference or one step of 1/255 from it, where a comparison in floating
    // point without exact 8-bit rounding would go wrong: 128 against 128 must fail GREATER and
    // pass GREATEREQUAL.
    const row Rows[] = {
        {D3DCMP_GREATER, 128, 128, false},     {D3DCMP_GREATER, 128, 129, true},
        {D3DCMP_GREATER, 0, 0, false},         {D3DCMP_GREATER, 0, 1, true},
        {D3DCMP_GREATEREQUAL, 128, 128, true}, {D3DCMP_GREATEREQUAL, 128, 127, false},
        {D3DCMP_LESS, 255, 254, true},         {D3DCMP_LESS, 255, 255, false},
        {D3DCMP_LESSEQUAL, 127, 127, true},    {D3DCMP_EQUAL, 77, 77, true},
        {D3DCMP_EQUAL, 77, 78, false},         {D3DCMP_NOTEQUAL, 77, 77, false},
        {D3DCMP_NEVER, 0, 255, false},         {D3DCMP_ALWAYS, 255, 0, true},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(::testing::Message() << "func " << r.Func << " ref " << r.Ref << " alpha " << r.Alpha);
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        pDev->SetRenderState(D3DRS_ALPHAFUNC, r.Func);
        pDev->SetRenderState(D3DRS_ALPHAREF, r.Ref);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        // Alpha is taken straight from the diffuse colour, so the value tested is exactly r.Alpha,
        // with no texture or modulation in between.
        pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        // The colour is white whatever the alpha, so a fragment that passes leaves a non-black
        // pixel even in the row with alpha 0.
        gltest_DrawRect(pDev, 0, 0, 64, 64, (r.Alpha << 24) | 0x00FFFFFFu);
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_EQ((gltest_At(Px, 32, 32) & 0xFFFFFF) != 0, r.bPass);
    }
}

// ---- blending -------------------------------------------------------------------------------

static f32 gltest_Factor(u32 Blend, const f32* s, const f32* d, s32 ch)
{
    // Works on one channel at a time: s and d hold R, G, B, A as 0..1, and ch picks the channel.
    // The colour factors follow ch, while the alpha factors read index 3 for each channel. For ch
    // = 3 a colour factor is therefore the alpha itself.
    switch (Blend)
    {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return s[ch];
    case D3DBLEND_INVSRCCOLOR: return 1.0f - s[ch];
    case D3DBLEND_SRCALPHA: return s[3];
    case D3DBLEND_INVSRCALPHA: return 1.0f - s[3];
    case D3DBLEND_DESTALPHA: return d[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - d[3];
    case D3DBLEND_DESTCOLOR: return d[ch];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - d[ch];
    // The factors above lie in 0..1, so -1 stands apart from them and marks a blend value the
    // table does not handle.
    default: return -1.0f;
    }
}

TEST(gl_device, BlendFactorsAndOperationsMatchTheFrameBufferFormula)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    struct row
    {
        const char* pName;
        u32 Src, Dst, Op;
    };
    const row Rows[] = {
        {"additive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD},
        {"subtractive (reverse subtract)", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
        {"subtract", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
        {"alpha blend", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
        {"alpha additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
        {"alpha additive, reverse subtract", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
        {"multiply", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
        {"inverse colours", D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
        {"destination alpha", D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD},
        {"source colour", D3DBLEND_SRCCOLOR, D3DBLEND_ONE, D3DBLENDOP_ADD},
        {"min", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN},
        {"max", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX},
    };
    // Source and destination differ in each channel, alpha included, so exchanged operands or a
    // factor taken from the wrong side change the result.
    const u32 DstColor = 0x6040A0C0u, SrcColor = 0x90C08020u;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev, DstColor);
        // Colour and alpha both pass the diffuse value through, so what reaches the blender is
        // SrcColor itself, the value the formula below starts from.
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        pDev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        pDev->SetRenderState(D3DRS_SRCBLEND, r.Src);
        pDev->SetRenderState(D3DRS_DESTBLEND, r.Dst);
        pDev->SetRenderState(D3DRS_BLENDOP, r.Op);
        gltest_DrawRect(pDev, 0, 0, 64, 64, SrcColor);
        std::vector<u32> Px = gltest_Read(pDev);
        // Channels in order R, G, B, A.
        f32 s[4] = {((SrcColor >> 16) & 255) / 255.0f, ((SrcColor >> 8) & 255) / 255.0f, (SrcColor & 255) / 255.0f,
                    (SrcColor >> 24) / 255.0f};
        f32 d[4] = {((DstColor >> 16) & 255) / 255.0f, ((DstColor >> 8) & 255) / 255.0f, (DstColor & 255) / 255.0f,
                    (DstColor >> 24) / 255.0f};
        u32 Expected = 0;
        for (s32 ch = 0; ch < 4; ch++)
        {
            // For "alpha blend" in red, s is 192/255, d is 64/255 and the source alpha 144/255. In
            // bytes that is 192 * 144/255 = 108.4 plus 64 * 111/255 = 27.9, together 136.3, stored
            // as 136.
            f32 a = s[ch] * gltest_Factor(r.Src, s, d, ch), b = d[ch] * gltest_Factor(r.Dst, s, d, ch), v;
            switch (r.Op)
            {
            // SUBTRACT takes the destination from the source and REVSUBTRACT the source from the
            // destination. MIN and MAX compare the unweighted colours and leave a and b unused, as
            // the blend factors do not apply to them.
            case D3DBLENDOP_SUBTRACT: v = a - b; break;
            case D3DBLENDOP_REVSUBTRACT: v = b - a; break;
            case D3DBLENDOP_MIN: v = s[ch] < d[ch] ? s[ch] : d[ch]; break;
            case D3DBLENDOP_MAX: v = s[ch] > d[ch] ? s[ch] : d[ch]; break;
            default: v = a + b; break;
            }
            // The 8-bit target saturates, so the formula must too. Additive green is 128 + 160 =
            // 288 and ends at 255; reverse subtract in red is 64 - 192 and ends at 0. Clamping
            // before the conversion also keeps a negative value from being cast to unsigned.
            v = v < 0 ? 0 : v > 1 ? 1 : v;
            u32 Byte = (u32)(v * 255.0f + 0.5f);
            // Turns the R, G, B, A order of the arrays back into the bit positions of an ARGB
            // word.
            static const s32 s_Shift[4] = {16, 8, 0, 24};
            Expected |= Byte << s_Shift[ch];
        }
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32), Expected, 2);
    }
}

TEST(gl_device, ColourWriteMaskKeepsTheMaskedChannels)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0x11223344u);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // The mask is set after gltest_Begin has filled the frame, so the background holds all four
    // channels of 0x11223344 before the draw.
    pDev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA);
    gltest_DrawRect(pDev, 0, 0, 64, 64, 0xAABBCCDDu);
    // A clear ignores the mask.
    D3DRECT Corner = {0, 0, 4, 4};
    // glClear obeys the GL colour mask, so the device has to lift the mask for the clear. The mask
    // set above is still in force here, and the corner must nonetheless take all four channels.
    pDev->Clear(1, &Corner, D3DCLEAR_TARGET, 0x01020304u, 1.0f, 0);
    std::vector<u32> Px = gltest_Read(pDev);
    // Alpha 0xAA and green 0xCC come from the rectangle, red 0x22 and blue 0x44 from the
    // background.
    EXPECT_EQ(gltest_At(Px, 32, 32), 0xAA22CC44u);
    EXPECT_EQ(gltest_At(Px, 1, 1), 0x01020304u);
}

// ---- depth -----------------------------------------------------------------------------------

TEST(gl_device, DepthTestAndWritesOrderTheSurfaces)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    struct row
    {
        const char* pName;
        f32 FirstZ, SecondZ;
        u32 Func;
        bool bWriteFirst;
        bool bZEnable;
        bool bSecondWins;
    };
    const row Rows[] = {
        {"nearer second wins", 0.7f, 0.3f, D3DCMP_LESSEQUAL, true, true, true},
        {"farther second loses", 0.3f, 0.7f, D3DCMP_LESSEQUAL, true, true, false},
        {"equal depth passes lessequal", 0.5f, 0.5f, D3DCMP_LESSEQUAL, true, true, true},
        {"equal depth fails less", 0.5f, 0.5f, D3DCMP_LESS, true, true, false},
        {"greater lets the farther in", 0.3f, 0.7f, D3DCMP_GREATER, true, true, true},
        {"no depth write on the first", 0.3f, 0.7f, D3DCMP_LESSEQUAL, false, true, true},
        {"depth disabled", 0.3f, 0.7f, D3DCMP_LESSEQUAL, true, false, true},
    };
    for (const row& r : Rows)
    {
        // Direct3D clip depth runs from 0 to 1 and that of GL by default from -1 to 1, while
        // screen-space depth is given directly. Both paths must order the surfaces alike.
        for (s32 Path = 0; Path < 2; Path++)
        {
            SCOPED_TRACE(std::string(r.pName) + (Path ? " (transformed)" : " (screen space)"));
            gltest_Begin(pDev);
            pDev->SetRenderState(D3DRS_ZENABLE, r.bZEnable ? D3DZB_TRUE : D3DZB_FALSE);
            // Depth writing is switched per row for the first quad alone. With it off, the buffer
            // keeps its cleared value and a second quad at 0.7 gets past a first one at 0.3.
            pDev->SetRenderState(D3DRS_ZWRITEENABLE, r.bWriteFirst);
            if (Path)
                gltest_DrawClipQuad(pDev, -1, -1, 1, 1, r.FirstZ, 0xFFFF0000u);
            else
                gltest_DrawRect(pDev, 0, 0, 64, 64, 0xFFFF0000u, r.FirstZ);
            pDev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            // The row's comparison is set after the first quad is down. Set earlier, GREATER would
            // test the first quad against the cleared buffer too and could reject it, leaving
            // nothing for the second to be compared with.
            pDev->SetRenderState(D3DRS_ZFUNC, r.Func);
            if (Path)
                gltest_DrawClipQuad(pDev, -1, -1, 1, 1, r.SecondZ, 0xFF00FF00u);
            else
                gltest_DrawRect(pDev, 0, 0, 64, 64, 0xFF00FF00u, r.SecondZ);
            std::vector<u32> Px = gltest_Read(pDev);
            EXPECT_EQ(gltest_At(Px, 32, 32) & 0xFFFFFF, r.bSecondWins ? 0x00FF00u : 0xFF0000u);
        }
    }
}

TEST(gl_device, ViewportDepthRangeMapsClipDepth)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // With MinZ 0.5, MaxZ 1, a surface at clip depth 0 lands at 0.5 and hides
    // a screen-space one drawn afterwards at 0.6 (screen-space depth is used as is).
    gltest_Begin(pDev);
    D3DVIEWPORT8 Vp = {0, 0, 64, 64, 0.5f, 1.0f};
    pDev->SetViewport(&Vp);
    // Clip depth 0 is stored as 0.5 + 0 * (1.0 - 0.5) = 0.5.
    gltest_DrawClipQuad(pDev, -1, -1, 1, 1, 0.0f, 0xFFFF0000u);
    gltest_DrawRect(pDev, 0, 0, 64, 64, 0xFF00FF00u, 0.6f);
    // The left half tells the two depth rules apart. Used as is, 0.4 is nearer than 0.5 and blue
    // wins; sent through the viewport range it would become 0.5 + 0.4 * 0.5 = 0.7 and lose. Had
    // the range not been applied to the red quad, its depth of 0 would hide the blue one.
    gltest_DrawRect(pDev, 0, 0, 32, 64, 0xFF0000FFu, 0.4f);
    std::vector<u32> Px = gltest_Read(pDev);
    EXPECT_EQ(gltest_At(Px, 48, 32) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(gltest_At(Px, 16, 32) & 0xFFFFFF, 0x0000FFu);
}

// ---- fog -----------------------------------------------------------------------------------------

TEST(gl_device, FogBlendsTowardTheFogColourByViewDepth)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    struct row
    {
        const char* pName;
        u32 TableMode, VertexMode;
        f32 Z; // view-space depth of the quad
        f32 Start, End, Density;
    };
    const row Rows[] = {
        {"table linear, middle", D3DFOG_LINEAR, D3DFOG_NONE, 50.0f, 0.0f, 100.0f, 1.0f},
        {"table linear, before start", D3DFOG_LINEAR, D3DFOG_NONE, 20.0f, 30.0f, 100.0f, 1.0f},
        {"table linear, past end", D3DFOG_LINEAR, D3DFOG_NONE, 150.0f, 0.0f, 100.0f, 1.0f},
        {"table linear, quarter", D3DFOG_LINEAR, D3DFOG_NONE, 40.0f, 20.0f, 100.0f, 1.0f},
        {"table exp", D3DFOG_EXP, D3DFOG_NONE, 40.0f, 0.0f, 1.0f, 0.02f},
        {"table exp2", D3DFOG_EXP2, D3DFOG_NONE, 40.0f, 0.0f, 1.0f, 0.02f},
        {"vertex linear", D3DFOG_NONE, D3DFOG_LINEAR, 60.0f, 0.0f, 100.0f, 1.0f},
    };
    const u32 Surface = 0xFFC08040u, FogColor = 0xFF2060A0u;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        pDev->SetRenderState(D3DRS_FOGCOLOR, FogColor);
        pDev->SetRenderState(D3DRS_FOGTABLEMODE, r.TableMode);
        pDev->SetRenderState(D3DRS_FOGVERTEXMODE, r.VertexMode);
        // Render states are 32-bit integers, so the float parameters travel as their bit patterns
        // and not as converted numbers.
        pDev->SetRenderState(D3DRS_FOGSTART, d3d_F2DW(r.Start));
        pDev->SetRenderState(D3DRS_FOGEND, d3d_F2DW(r.End));
        pDev->SetRenderState(D3DRS_FOGDENSITY, d3d_F2DW(r.Density));
        // World and view are identity, so the z of a vertex is its view depth. The perspective
        // matrix makes depth-buffer values far from linear in z, so fog computed from them would
        // miss the expected colour.
        D3DMATRIX I = gltest_IdentityMatrix(), P = gltest_Perspective(1.0f, 1000.0f);
        pDev->SetTransform(D3DTS_WORLD, &I);
        pDev->SetTransform(D3DTS_VIEW, &I);
        pDev->SetTransform(D3DTS_PROJECTION, &P);
        // At depth z a 90 degree view reaches z to each side, so corners at 2z put the quad's
        // edges outside the frame and the centre pixel is covered at each depth.
        f32 e = r.Z * 2.0f; // wider than the 90 degree view
        gltest_xyz v[4] = {{-e, e, r.Z, Surface}, {e, e, r.Z, Surface}, {-e, -e, r.Z, Surface}, {e, -e, r.Z, Surface}};
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltest_xyz)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        f64 f;
        // D3DFOG_NONE is 0, so a table mode, when set, takes precedence over the vertex mode.
        u32 Mode = r.TableMode ? r.TableMode : r.VertexMode;
        // Here f is the share of the surface colour that remains. "Quarter" gives (100 - 40) /
        // (100 - 20) = 0.75, a quarter of fog. The exponential rows have density * z = 0.8, giving
        // exp(-0.8) = 0.449 and, squared, exp(-0.64) = 0.527.
        if (Mode == D3DFOG_LINEAR)
            f = (r.End - r.Z) / (r.End - r.Start);
        else if (Mode == D3DFOG_EXP)
            f = std::exp(-r.Density * r.Z);
        else
            f = std::exp(-(r.Density * r.Z) * (r.Density * r.Z));
        // Needed for the linear rows outside the range: before the start f is 80 / 70 = 1.14 and
        // becomes 1, past the end it is -50 / 100 = -0.5 and becomes 0.
        f = f < 0 ? 0 : f > 1 ? 1 : f;
        u32 Expected = 0xFF000000u;
        for (s32 s = 0; s < 24; s += 8)
        {
            // In the "middle" row f is 0.5, so red is 0.5 * 192 + 0.5 * 32 = 112.
            f64 c = f * ((Surface >> s) & 255) + (1.0 - f) * ((FogColor >> s) & 255);
            Expected |= (u32)(c + 0.5) << s;
        }
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32), Expected, 2);
    }
}

TEST(gl_device, ScreenSpaceFogTakesTheSpecularAlpha)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    pDev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    pDev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FFu);
    // The members follow the order the vertex format lays down: position with rhw, then diffuse,
    // then specular.
    struct vtx
    {
        f32 x, y, z, rhw;
        u32 Diffuse, Specular;
    };
    const u32 Spec = 0x40000000u; // fog factor 64/255
    vtx v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000u, Spec}, {64, 0, 0.5f, 1, 0xFFFF0000u, Spec},
                {0, 64, 0.5f, 1, 0xFFFF0000u, Spec}, {64, 64, 0.5f, 1, 0xFFFF0000u, Spec}};
    pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(vtx)), D3D_OK);
    std::vector<u32> Px = gltest_Read(pDev);
    f64 f = 64.0 / 255.0;
    // The alpha is the share of the surface kept: red becomes 255 * 64/255 = 64 and blue the
    // remaining 191, so the pixel is 0xFF4000BF. Read the other way round, the two would be
    // exchanged.
    u32 Expected = 0xFF000000u | ((u32)(255 * f + 0.5) << 16) | (u32)(255 * (1 - f) + 0.5);
    EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32), Expected, 2);
}

// ---- stencil and lost device -------------------------------------------------------------------

TEST(gl_device, StencilMarksAndMasksARegion)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    // Pass 1: write 1 into the stencil inside x 8..24 without touching colour.
    pDev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    pDev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    pDev->SetRenderState(D3DRS_STENCILREF, 1);
    pDev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    pDev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    gltest_DrawRect(pDev, 8, 0, 24, 64, 0xFFFFFFFFu);
    // Pass 2: a full-screen quad where the stencil equals 1; then one where it does not.
    pDev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // KEEP leaves the marks as pass 1 made them; with REPLACE still set, the NOTEQUAL quad would
    // write 1 over the unmarked part as well.
    pDev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    pDev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    gltest_DrawRect(pDev, 0, 0, 64, 64, 0xFF00FF00u, 0.4f);
    pDev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    // At 0.3 this quad is nearer than the green one at 0.4, so depth would let it cover the green.
    // It is the stencil that keeps it out of x 8 to 23.
    gltest_DrawRect(pDev, 0, 0, 64, 64, 0xFF0000FFu, 0.3f);
    std::vector<u32> Px = gltest_Read(pDev);
    EXPECT_EQ(gltest_At(Px, 8, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 23, 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(gltest_At(Px, 7, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(gltest_At(Px, 24, 10) & 0xFFFFFF, 0x0000FFu);
}

TEST(gl_device, LostDeviceDrawsAndClearsNothing)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF102030u);
    d3dtest_BeginDeviceLoss(pDev);
    EXPECT_EQ(pDev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // A lost device still reports success for a clear although nothing is written, so callers need
    // not handle an error in the middle of a frame; the loss is learned from TestCooperativeLevel.
    EXPECT_EQ(pDev->Clear(0, NULL, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
    gltest_DrawRect(pDev, 0, 0, 64, 64, 0xFFFF0000u);
    std::vector<u32> Px = gltest_Read(pDev);
    EXPECT_EQ(gltest_At(Px, 32, 32) & 0xFFFFFF, 0x102030u);
    d3dtest_EndDeviceLoss(pDev);
    // The end of the loss does not make the device usable at once: it goes from DEVICELOST to
    // DEVICENOTRESET, and to D3D_OK after a reset.
    EXPECT_EQ(pDev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    gltest_Begin(pDev, 0xFF000000u); // the reset brings it back
    EXPECT_EQ(pDev->TestCooperativeLevel(), D3D_OK);
}

// ---- values a program keeps between draws --------------------------------------------

// A program is given a value only when it differs from the one it last had:
// a value changed while another program drew, set back to an earlier one, or
// left alone must each reach the next draw as it is now.
TEST(gl_device, EachDrawSeesTheCurrentValuesWhateverProgramDrewBefore)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev);
    // Switching the colour argument between the texture factor and the diffuse colour is what
    // makes the device change programs between steps.
    auto UseFactor = [pDev](bool bFactor) {
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, bFactor ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
    };
    struct step
    {
        bool bFactor;
        u32 Factor, Expected;
    };
    // Columns of 8 pixels, left to right.
    const step Steps[] = {
        {true, 0xFFFF0000u, 0xFF0000u},  // the factor program's first draw
        {false, 0xFFFF0000u, 0x0000FFu}, // another program (the diffuse blue)
        {true, 0xFF00FF00u, 0x00FF00u},  // changed while the other drew
        {true, 0xFF00FF00u, 0x00FF00u},  // unchanged
        {true, 0xFFFF0000u, 0xFF0000u},  // back to the first value
        {false, 0xFF0000FFu, 0x0000FFu}, // the other program again
        {true, 0xFF0000FFu, 0x0000FFu},
    };
    s32 x = 0;
    for (const step& s : Steps)
    {
        // The factor is set in each step, even when the diffuse program draws and ignores it. That
        // is how a value changes behind the back of the program that uses it.
        pDev->SetRenderState(D3DRS_TEXTUREFACTOR, s.Factor);
        UseFactor(s.bFactor);
        gltest_DrawRect(pDev, (f32)x, 0, (f32)(x + 8), 8, 0xFF0000FFu);
        x += 8;
    }
    // Screen positions are the render target's: a quad drawn after the
    // viewport moved lands where its coordinates say, by the new viewport's
    // values (stale ones would shift it by the viewports' difference).
    UseFactor(false);
    D3DVIEWPORT8 Vp = {0, 16, 32, 16, 0.0f, 1.0f};
    pDev->SetViewport(&Vp);
    gltest_DrawRect(pDev, 4, 20, 12, 28, 0xFFFFFFFFu);
    // The viewports differ by (16, 8) and each rectangle lies inside its own, so clipping does not
    // hide a misplaced one. Program and vertex format stay the same between the two draws; the
    // viewport is what changes.
    Vp = {16, 24, 32, 16, 0.0f, 1.0f};
    pDev->SetViewport(&Vp);
    gltest_DrawRect(pDev, 20, 28, 28, 36, 0xFFFFFF00u);
    std::vector<u32> Px = gltest_Read(pDev);
    for (s32 i = 0; i < (s32)(sizeof(Steps) / sizeof(Steps[0])); i++)
        EXPECT_EQ(gltest_At(Px, i * 8 + 4, 4) & 0xFFFFFF, Steps[i].Expected) << "column " << i;
    EXPECT_EQ(gltest_At(Px, 8, 24) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(gltest_At(Px, 24, 32) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(gltest_At(Px, 40, 32) & 0xFFFFFF, 0u);
}

// Indexed draws reach the vertices their indices name wherever they lie in
// the stream (the lowest index need not be 0, the base vertex moves them all),
// with 16- and 32-bit indices, from buffers and from the caller's memory; an
// index past the stream is refused and draws nothing.
TEST(gl_device, IndexedDrawsReachTheVerticesTheirIndicesName)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // Ten quads side by side, 6 pixels wide each, quad q red + q: vertices 4q..4q+3.
    const u32 QuadCount = 10;
    std::vector<gltest_rhw> Verts;
    for (u32 q = 0; q < QuadCount; q++)
    {
        const f32 x0 = (f32)(q * 6), x1 = x0 + 6;
        // Red is 0x10 for quad 0 and 0xA0 for quad 9, with blue at 0xFF throughout. No two quads
        // share a colour and none is black, so a pixel tells which quad was drawn.
        const u32 Color = 0xFF000000u | ((0x10u * (q + 1)) << 16) | 0x00FFu;
        Verts.push_back({x0, 0, 0.5f, 1, Color});
        Verts.push_back({x1, 0, 0.5f, 1, Color});
        Verts.push_back({x0, 16, 0.5f, 1, Color});
        Verts.push_back({x1, 16, 0.5f, 1, Color});
    }
    IDirect3DVertexBuffer8* pVB = nullptr;
    const u32 FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    ASSERT_EQ(pDev->CreateVertexBuffer((u32)(Verts.size() * sizeof(gltest_rhw)), D3DUSAGE_WRITEONLY, FVF, D3DPOOL_MANAGED,
                                       &pVB),
              D3D_OK);
    u8* pData = nullptr;
    ASSERT_EQ(pVB->Lock(0, 0, &pData, 0), D3D_OK);
    memcpy(pData, Verts.data(), Verts.size() * sizeof(gltest_rhw));
    pVB->Unlock();
    struct row
    {
        const char* pName;
        bool b32, bUP;
        u32 Base;     // base vertex (buffers only)
        u32 Quad;     // the quad the indices name, before the base
        HRESULT Want;
        u32 DrawnQuad; // the quad whose pixels show it (Quad + Base / 4)
    };
    // The base is counted in vertices, four to a quad: base 24 moves quad 1 on by six to quad 7.
    // In the last row indices 36 to 39 plus base 8 reach 44 to 47, past the 40 vertices in the
    // stream.
    const row Rows[] = {
        {"16-bit, from quad 3", false, false, 0, 3, D3D_OK, 3},
        {"32-bit, from quad 5", true, false, 0, 5, D3D_OK, 5},
        {"16-bit, quad 1 with base vertex 24", false, false, 24, 1, D3D_OK, 7},
        {"32-bit, quad 0 with base vertex 36", true, false, 36, 0, D3D_OK, 9},
        {"16-bit from memory, quad 8", false, true, 0, 8, D3D_OK, 8},
        {"32-bit from memory, quad 2", true, true, 0, 2, D3D_OK, 2},
        {"16-bit, past the stream by the base vertex", false, false, 8, 9, D3DERR_INVALIDCALL, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pDev->SetVertexShader(FVF);
        const u32 v = r.Quad * 4;
        // The two triangles share the edge v + 1, v + 2 and both turn clockwise on screen, so
        // counter-clockwise culling keeps them.
        const u32 List[6] = {v, v + 1, v + 2, v + 2, v + 1, v + 3};
        u16 List16[6];
        for (s32 i = 0; i < 6; i++)
            List16[i] = (u16)List[i];
        const void* pList = r.b32 ? (const void*)List : (const void*)List16;
        const D3DFORMAT Format = r.b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
        HRESULT hr;
        IDirect3DIndexBuffer8* pIB = nullptr;
        if (r.bUP)
            hr = pDev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, v, 4, 2, pList, Format, Verts.data(), sizeof(gltest_rhw));
        else
        {
            // Six indices take 6 * 4 = 24 bytes at 32 bits and 6 * 2 = 12 at 16 bits.
            ASSERT_EQ(pDev->CreateIndexBuffer(r.b32 ? 24 : 12, D3DUSAGE_WRITEONLY, Format, D3DPOOL_MANAGED, &pIB), D3D_OK);
            u8* pI = nullptr;
            ASSERT_EQ(pIB->Lock(0, 0, &pI, 0), D3D_OK);
            memcpy(pI, pList, r.b32 ? 24 : 12);
            pIB->Unlock();
            pDev->SetStreamSource(0, pVB, sizeof(gltest_rhw));
            pDev->SetIndices(pIB, r.Base);
            // The lowest index v is given before the base vertex is added; the base was handed
            // over with SetIndices.
            hr = pDev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, v, 4, 0, 2);
            // Stream and indices are unbound before the index buffer is released, so the next row
            // starts with neither buffer bound.
            pDev->SetStreamSource(0, nullptr, 0);
            pDev->SetIndices(nullptr, 0);
            pIB->Release();
        }
        EXPECT_EQ(hr, r.Want);
        std::vector<u32> Px = gltest_Read(pDev);
        for (u32 q = 0; q < QuadCount; q++)
        {
            // Each column is checked, not just the drawn one: a wrong offset lights another quad,
            // and a refused draw must leave all ten black.
            const bool bDrawn = r.Want == D3D_OK && q == r.DrawnQuad;
            const u32 Expected = bDrawn ? Verts[q * 4].Color & 0xFFFFFF : 0u;
            EXPECT_EQ(gltest_At(Px, (s32)(q * 6 + 3), 8) & 0xFFFFFF, Expected) << "quad " << q;
        }
    }
    pVB->Release();
}
