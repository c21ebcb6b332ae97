// Texture coordinates: set selection, texture matrices with the original
// padding rule, camera-space reflection vectors, address modes, DXT textures,
// and frame read-back through the render target.
#include "gl_device_test_support.h"

#include "Quendle/Bravik/Linux/d3dx8_tex.h"

namespace
{
// 2x2 texture: red, green / blue, white.
const u32 s_TexQuad[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// The field order must match D3DFVF_XYZRHW | D3DFVF_TEX2 in gltc_DrawFull: four position floats,
// then two pairs of texture coordinates. There is no colour, so tests show the texture alone.
struct gltc_vertex
{
    f32 x, y, z, rhw;
    f32 u0, v0, u1, v1;
};

// Covers the whole 64x64 target. Direct3D 8 puts pixel centres on whole numbers, so the edges at
// -0.5 and 63.5 make pixel x sample at (x + 0.5) / 64 of the span: pixel 10 reads 0.164 and pixel
// 50 reads 0.789 when the span is 0..1.
void gltc_DrawFull(IDirect3DDevice8* pDev, f32 u0, f32 v0, f32 u1, f32 v1)
{
    // Set 0 spans (u0,v0)..(u1,v1); set 1 is a constant (0.75, 0.25).
    gltc_vertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, u0, v0, 0.75f, 0.25f},
                        {63.5f, -0.5f, 0.5f, 1, u1, v0, 0.75f, 0.25f},
                        {-0.5f, 63.5f, 0.5f, 1, u0, v1, 0.75f, 0.25f},
                        {63.5f, 63.5f, 0.5f, 1, u1, v1, 0.75f, 0.25f}};
    pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX2);
    EXPECT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltc_vertex)), D3D_OK);
}

// Passes the texel through stage 0 unchanged, colour and alpha alike, so a pixel read back can be
// compared directly with the texture's contents. Must follow gltest_Begin, whose Reset puts the
// stage states back.
void gltc_Select(IDirect3DDevice8* pDev, IDirect3DTexture8* pTex)
{
    pDev->SetTexture(0, pTex);
    pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pDev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}
} // namespace

TEST(gl_device_texcoord, SetIndexAndTextureMatrixTranslationInTheThirdRow)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 2, 2, s_TexQuad);
    ASSERT_TRUE(pTex);
    struct row
    {
        const char* pName;
        u32 Index, Flags;
        f32 Tu, Tv; // translation put in row 3 (2D sets) of the texture matrix
        u32 TopLeft, BottomRight;
    };
    // With point sampling and wrapping, both defaults, pixel (10, 10) reads (0.164, 0.164), the
    // red texel. Moving u by 0.5 gives 0.664, which is green; at pixel (50, 50) u becomes 1.289
    // and wraps to 0.289 while v stays 0.789, which is blue. Moving both axes swaps the corners
    // diagonally, white for red.
    const row Rows[] = {
        {"set 0, no transform", 0, D3DTTFF_DISABLE, 0, 0, 0xFFFF0000u, 0xFFFFFFFFu},
        {"set 1 is constant (0.75, 0.25)", 1, D3DTTFF_DISABLE, 0, 0, 0xFF00FF00u, 0xFF00FF00u},
        {"2D set translated by row 3", 0, D3DTTFF_COUNT2, 0.5f, 0, 0xFF00FF00u, 0xFF0000FFu},
        {"matrix ignored without the flag", 0, D3DTTFF_DISABLE, 0.5f, 0.5f, 0xFFFF0000u, 0xFFFFFFFFu},
        {"both axes translated", 0, D3DTTFF_COUNT2, 0.5f, 0.5f, 0xFFFFFFFFu, 0xFFFF0000u},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        gltc_Select(pDev, pTex);
        // Stage 0 picks which vertex set it reads. Set 1 is the same at every corner, so both
        // probes then read the green texel.
        pDev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, r.Index);
        pDev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, r.Flags);
        D3DMATRIX M = gltest_IdentityMatrix();
        // A two-component coordinate is padded to (u, v, 1), so the third row is what gets added
        // to it. An offset in the fourth row would be multiplied by a zero and lost.
        M.m[2][0] = r.Tu;
        M.m[2][1] = r.Tv;
        // Set even in the rows with the transform disabled, so that those rows show that the flag,
        // not the matrix, decides.
        pDev->SetTransform(D3DTS_TEXTURE0, &M);
        gltc_DrawFull(pDev, 0, 0, 1, 1);
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_EQ(gltest_At(Px, 10, 10), r.TopLeft);
        EXPECT_EQ(gltest_At(Px, 50, 50), r.BottomRight);
    }
    // The device is shared with later tests, so the texture is unbound before this test gives up
    // its own reference.
    pDev->SetTexture(0, NULL);
    pTex->Release();
}

TEST(gl_device_texcoord, AddressModesWrapMirrorClampAndBorder)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 2, 2, s_TexQuad);
    ASSERT_TRUE(pTex);
    // U runs 0..2 across the screen: x = 48 samples u = 1.5 (right half of the second copy).
    struct row
    {
        u32 Mode;
        u32 Expected;
    };
    // At pixel 56, u is 56.5 / 32 = 1.766. Wrap takes 0.766, the green texel; mirror takes 2 -
    // 1.766 = 0.234, the red one; clamp stays at the right edge, green; border leaves the texture
    // and gives the border colour.
    const row Rows[] = {{D3DTADDRESS_WRAP, 0xFF00FF00u},
                        {D3DTADDRESS_MIRROR, 0xFFFF0000u},
                        {D3DTADDRESS_CLAMP, 0xFF00FF00u},
                        {D3DTADDRESS_BORDER, 0x80112233u}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << r.Mode);
        gltest_Begin(pDev);
        gltc_Select(pDev, pTex);
        // Only U leaves 0..1 in this draw, so V can keep its default mode.
        pDev->SetTextureStageState(0, D3DTSS_ADDRESSU, r.Mode);
        pDev->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0x80112233u);
        gltc_DrawFull(pDev, 0, 0, 2, 1);
        std::vector<u32> Px = gltest_Read(pDev);
        // A control probe: pixel 12 reads u = 0.39, inside the first copy, so it must be red in
        // all four modes.
        EXPECT_EQ(gltest_At(Px, 12, 10), 0xFFFF0000u);
        // The border row expects alpha 0x80, so the comparison also covers the alpha of the border
        // colour.
        EXPECT_EQ(gltest_At(Px, 56, 10), r.Expected);
    }
    pDev->SetTexture(0, NULL);
    pTex->Release();
}

TEST(gl_device_texcoord, ReflectionVectorTakesTheTranslationFromTheFourthRow)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 2, 2, s_TexQuad);
    ASSERT_TRUE(pTex);
    // A quad facing the camera: at the screen centre the reflection vector is
    // (0, 0, -1), so the coordinates are the matrix's fourth row (a generated
    // coordinate has three components and is padded with 1).
    struct row
    {
        f32 Tu, Tv;
        u32 Expected;
    };
    // Each translation is the centre of a texel: (0.25, 0.25) is red, (0.75, 0.25) green and
    // (0.25, 0.75) blue. A small error in the generated vector therefore does not change the
    // texel.
    const row Rows[] = {{0.25f, 0.25f, 0xFFFF0000u}, {0.75f, 0.25f, 0xFF00FF00u}, {0.25f, 0.75f, 0xFF0000FFu}};
    for (const row& r : Rows)
    {
        gltest_Begin(pDev);
        gltc_Select(pDev, pTex);
        pDev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        pDev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        // Starts from zeros rather than identity, so the third row stays zero and the vector's z
        // of -1 adds nothing. Only the scaled x and y and the fourth row reach the result.
        D3DMATRIX M = {};
        M.m[0][0] = 0.45f;
        M.m[1][1] = 0.45f;
        M.m[3][0] = r.Tu;
        M.m[3][1] = r.Tv;
        pDev->SetTransform(D3DTS_TEXTURE0, &M);
        // Reflection is worked out in camera space. Identity world and view make the vertex
        // positions and normals below camera-space values already.
        D3DMATRIX I = gltest_IdentityMatrix(), P = gltest_Perspective(1.0f, 1000.0f);
        pDev->SetTransform(D3DTS_WORLD, &I);
        pDev->SetTransform(D3DTS_VIEW, &I);
        pDev->SetTransform(D3DTS_PROJECTION, &P);
        struct vtx
        {
            f32 x, y, z, nx, ny, nz;
        };
        // At z = 10 the projection puts x = 20 at 2, twice the screen's half width, so the quad
        // covers every pixel. The corners lie evenly around the axis, so the x and y parts of
        // their vectors cancel at the centre.
        vtx v[4] = {{-20, 20, 10, 0, 0, -1}, {20, 20, 10, 0, 0, -1}, {-20, -20, 10, 0, 0, -1}, {20, -20, 10, 0, 0, -1}};
        // The vertices carry no texture coordinates at all; stage 0 makes them from position and
        // normal.
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(vtx)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        // Pixel (32, 32) is the centre of the 64x64 target, the place where the vector is (0, 0,
        // -1).
        EXPECT_EQ(gltest_At(Px, 32, 32), r.Expected) << "translation " << r.Tu << "," << r.Tv;
    }
    pDev->SetTexture(0, NULL);
    pTex->Release();
}

TEST(gl_device_texcoord, CompressedAndPackedTexturesSampleTheirColours)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    struct row
    {
        D3DFORMAT Format;
        u32 Color;    // colour loaded into the texture
        u32 Expected; // what it samples as
        // Largest distance allowed in a single channel, as gltest_Diff measures it, not a sum over
        // the channels.
        s32 Tol;
    };
    // Expected values follow from the bits kept. For DXT1, 0x80 becomes 16 of 31 in red and blue,
    // which expands to 0x84, and 32 of 63 in green, which expands to 0x82. The four alpha bits of
    // DXT3 turn 0x80 into 8 of 15, or 0x88. X8R8G8B8 has no alpha, so the 0x10 loaded there must
    // read as 0xFF.
    const row Rows[] = {
        {D3DFMT_DXT1, 0xFF808080u, 0xFF848284u, 6}, // 5:6:5 end points
        {D3DFMT_DXT3, 0x80FF0000u, 0x88FF0000u, 8},
        {D3DFMT_DXT5, 0x40FF00FFu, 0x40FF00FFu, 4},
        {D3DFMT_R5G6B5, 0xFF00FF00u, 0xFF00FF00u, 1},
        {D3DFMT_A4R4G4B4, 0x88FF0000u, 0x88FF0000u, 1},
        {D3DFMT_A1R5G5B5, 0x00FF0000u, 0x00FF0000u, 1},
        {D3DFMT_X8R8G8B8, 0x10203040u, 0xFF203040u, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(::testing::Message() << "format " << (u32)r.Format);
        IDirect3DTexture8* pTex = NULL;
        ASSERT_EQ(pDev->CreateTexture(8, 8, 1, 0, r.Format, D3DPOOL_MANAGED, &pTex), D3D_OK);
        IDirect3DSurface8* pSurf = NULL;
        ASSERT_EQ(pTex->GetSurfaceLevel(0, &pSurf), D3D_OK);
        // One colour fills all 8x8 pixels, so the probe does not depend on filtering or on where
        // the compressed 4x4 blocks meet.
        u32 Src[64];
        for (u32& c : Src)
            c = r.Color;
        RECT Rect = {0, 0, 8, 8};
        // The source is A8R8G8B8 in every row, so this call does the conversion or compression
        // into the texture's format. The 32 is the source pitch in bytes, 8 pixels of 4 bytes.
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(pSurf, NULL, NULL, Src, D3DFMT_A8R8G8B8, 32, NULL, &Rect, D3DX_DEFAULT, 0), D3D_OK);
        // Gives back only the reference taken by GetSurfaceLevel; the texture keeps its level.
        pSurf->Release();
        gltest_Begin(pDev, 0xFF000000u);
        gltc_Select(pDev, pTex);
        gltc_DrawFull(pDev, 0, 0, 1, 1);
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32), r.Expected, r.Tol);
        pDev->SetTexture(0, NULL);
        pTex->Release();
    }
}

TEST(gl_device_texcoord, RenderTargetCopiesIntoATextureAndScales)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    gltest_Begin(pDev, 0xFF000000u);
    // The two rectangles meet at x = 32: columns 0 to 31 are red and 32 to 63 blue.
    gltest_DrawRect(pDev, 0, 0, 32, 64, 0xFFFF0000u);
    gltest_DrawRect(pDev, 32, 0, 64, 64, 0xFF0000FFu);
    IDirect3DSurface8* pTarget = NULL;
    // Adds a reference to the back buffer, which is released at the end. One left over would
    // hinder a later Reset, and each gltest_Begin does one.
    ASSERT_EQ(pDev->GetRenderTarget(&pTarget), D3D_OK);
    D3DSURFACE_DESC Desc;
    pTarget->GetDesc(&Desc);
    EXPECT_EQ(Desc.Width, (u32)GLTEST_W);
    EXPECT_EQ(Desc.Format, D3DFMT_A8R8G8B8);
    // Copy at full size, then scale 64x64 -> 4x2.
    IDirect3DTexture8 *pFull = NULL, *pSmall = NULL;
    ASSERT_EQ(pDev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pFull), D3D_OK);
    ASSERT_EQ(pDev->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pSmall), D3D_OK);
    IDirect3DSurface8 *pFullSurf = NULL, *pSmallSurf = NULL;
    pFull->GetSurfaceLevel(0, &pFullSurf);
    pSmall->GetSurfaceLevel(0, &pSmallSurf);
    // CopyRects neither scales nor converts, so source and destination share size and format here.
    // The scaling is left to the D3DX call that follows.
    ASSERT_EQ(pDev->CopyRects(pTarget, NULL, 0, pFullSurf, NULL), D3D_OK);
    // Each of the four target columns stands for 16 source columns, so columns 0 and 1 fall in the
    // red half and 2 and 3 in the blue half.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(pSmallSurf, NULL, NULL, pFullSurf, NULL, NULL, D3DX_DEFAULT, 0), D3D_OK);
    D3DLOCKED_RECT L;
    ASSERT_EQ(pFull->LockRect(0, &L, NULL, D3DLOCK_READONLY), D3D_OK);
    // The mask drops alpha, so only the colour channels are compared.
    EXPECT_EQ(((u32*)L.pBits)[0] & 0xFFFFFF, 0xFF0000u);
    // Pitch counts bytes, so the step of 63 rows is made on a byte pointer before the cast back.
    // Index 63 is then the bottom right pixel.
    EXPECT_EQ(((u32*)((u8*)L.pBits + 63 * L.Pitch))[63] & 0xFFFFFF, 0x0000FFu);
    pFull->UnlockRect(0);
    ASSERT_EQ(pSmall->LockRect(0, &L, NULL, D3DLOCK_READONLY), D3D_OK);
    const u32* pRow = (const u32*)L.pBits;
    EXPECT_EQ(pRow[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pRow[1] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pRow[2] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pRow[3] & 0xFFFFFF, 0x0000FFu);
    pSmall->UnlockRect(0);
    pFullSurf->Release();
    pSmallSurf->Release();
    pFull->Release();
    pSmall->Release();
    pTarget->Release();
}

TEST(gl_device_texcoord, MipFilterAndLargestLevelChooseTheLevel)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // 8x8 texture: level 0 red, level 1 green, level 2 blue, level 3 white.
    IDirect3DTexture8* pTex = NULL;
    // A level count of 0 asks for the full chain down to 1x1: sides 8, 4, 2 and 1, which are the
    // four levels checked next.
    ASSERT_EQ(pDev->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex), D3D_OK);
    ASSERT_EQ(pTex->GetLevelCount(), 4u);
    const u32 Colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    for (u32 l = 0; l < 4; l++)
    {
        D3DLOCKED_RECT L;
        ASSERT_EQ(pTex->LockRect(l, &L, NULL, 0), D3D_OK);
        // The side halves with each level, 8 >> 2 = 2 for level 2. Writing 8 pixels per row there
        // would run past the level.
        u32 Side = 8u >> l;
        for (u32 y = 0; y < Side; y++)
            for (u32 x = 0; x < Side; x++)
                ((u32*)((u8*)L.pBits + y * (u32)L.Pitch))[x] = Colors[l];
        pTex->UnlockRect(l);
    }
    struct row
    {
        const char* pName;
        // MaxLevel is the index of the largest image that may be used, so it is a lower bound on
        // the level chosen: 1 shuts out the 8x8 image.
        u32 MipFilter, MaxLevel;
        f32 Size; // on-screen size of the 8x8 texture
        u32 Expected;
    };
    // The level follows from texels per pixel: 8 texels on 2 pixels is 4, and log2 of 4 is level
    // 2. On 32 pixels the ratio is 0.25, which asks for level 0 unless MaxLevel is higher. A
    // MaxLevel of 9 ends on level 3, the last one.
    const row Rows[] = {
        {"magnified, level 0", D3DTEXF_POINT, 0, 32, 0xFFFF0000u},
        {"shrunk 4x, no mip filter stays on level 0", D3DTEXF_NONE, 0, 2, 0xFFFF0000u},
        {"shrunk 4x, point mip filter takes level 2", D3DTEXF_POINT, 0, 2, 0xFF0000FFu},
        {"largest level 1 even when magnified", D3DTEXF_POINT, 1, 32, 0xFF00FF00u},
        {"largest level past the chain clamps to the last", D3DTEXF_POINT, 9, 32, 0xFFFFFFFFu},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        pDev->SetTexture(0, pTex);
        // Only the colour operation is chosen here. The texels and the vertex colours are all
        // opaque, so alpha is 0xFF from either source.
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        pDev->SetTextureStageState(0, D3DTSS_MIPFILTER, r.MipFilter);
        pDev->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, r.MaxLevel);
        // The quad starts at the top left corner and is Size pixels wide and high. At Size 2 it
        // covers just pixels 0 and 1 on each axis, which is why the probe is at (0, 0).
        gltest_rhw_tex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                               {r.Size - 0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                               {-0.5f, r.Size - 0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                               {r.Size - 0.5f, r.Size - 0.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gltest_rhw_tex)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        EXPECT_EQ(gltest_At(Px, 0, 0), r.Expected);
    }
    pDev->SetTexture(0, NULL);
    pTex->Release();
}
