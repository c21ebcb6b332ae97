// Texture table on the call-recording device: slots and the free list, the
// texture each bitmap format gets, "TextureQuality", binding, the full table,
// and the channel order of the uploaded pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Bravik/Linux/d3dx8_tex.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "draw_test_support.h"
#include "q_bitmap.h"
#include "q_memory.h"

namespace
{
} // namespace

class vram : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_Recorder();
        ASSERT_NE(m_pDev, nullptr);
        drawtest_Start(m_pDev);
        g_EngState.DetailLevel = ENG_DETAIL_CUSTOM;
        eng_ClearScalability();
    }
    void TearDown() override
    {
        eng_ClearScalability();
        drawtest_Stop();
    }
    IDirect3DDevice8* m_pDev = nullptr;
};

namespace
{

// A bitmap of a colour format filled through the format table with Color.
void vramt_Solid(qbitmap& Bm, s32 Format, s32 W, s32 H, qcolor Color, s32 Mips = 0)
{
    const qbitmap_format& F = qbitmap_GetFormat(Format);
    s32 Size = 0;
    if (Mips > 0)
    {
        Size = qbitmap::MipTableSize(Mips);
        for (s32 l = 0, w = W, h = H; l <= Mips; ++l, w /= 2, h /= 2)
            Size += w * h * F.BPP / 8;
    }
    else
        Size = W * H * F.BPP / 8;
    u8* p = static_cast<u8*>(q_malloc(Size));
    memset(p, 0, size_t(Size));
    if (Mips > 0)
    {
        // Mip table: offset (4 bytes), width and height (2 bytes each) per level.
        s32 Off = qbitmap::MipTableSize(Mips);
        for (s32 l = 0, w = W, h = H; l <= Mips; ++l, w /= 2, h /= 2)
        {
            memcpy(p + l * 8, &Off, 4);
            const u16 ww = u16(w), hh = u16(h);
            memcpy(p + l * 8 + 4, &ww, 2);
            memcpy(p + l * 8 + 6, &hh, 2);
            Off += w * h * F.BPP / 8;
        }
    }
    Bm.Setup(Format, W, H, 1, p, 0, nullptr, -1, Mips);
    if (!F.bCompressed)
        for (s32 l = 0; l <= Mips; ++l)
            for (s32 y = 0; y < Bm.GetMipHeight(l); ++y)
                for (s32 x = 0; x < Bm.GetMipWidth(l); ++x)
                    Bm.SetPixelColor(qcolor(Color.R, Color.G, u8(l * 16), Color.A), x, y, l); // blue = 16 x level
}

u32 vramt_TexelOfLevel0(IDirect3DTexture8* pTex)
{
    const u8* p = pTex->GetLevelData(0);
    const D3DFORMAT F = pTex->GetFormat();
    if (F == D3DFMT_DXT1 || F == D3DFMT_DXT3 || F == D3DFMT_DXT5)
    {
        u32 Px[16];
        EXPECT_TRUE(d3dx_DecodeBlock(F, p, Px));
        return Px[0];
    }
    u32 c = 0;
    EXPECT_TRUE(d3dx_RowToARGB(F, p, &c, 1));
    return c;
}
} // namespace

TEST_F(vram, SlotsComeFromTheFreeListHead)
{
    qbitmap A, B, C, D;
    for (qbitmap* p : {&A, &B, &C})
        vramt_Solid(*p, QBM_FMT_32_ARGB_8888, 4, 4, qcolor(1, 2, 3, 4));
    vramt_Solid(D, QBM_FMT_32_ARGB_8888, 4, 4, qcolor(1, 2, 3, 4));
    EXPECT_EQ(vram_Register(&A), 1);
    EXPECT_EQ(vram_Register(&B), 2);
    EXPECT_EQ(vram_Register(&C), 3);
    EXPECT_EQ(B.GetVRAMID(), 2);
    vram_Unregister(&B);
    EXPECT_EQ(B.GetVRAMID(), 0);
    EXPECT_EQ(vram_Register(&D), 2);
    EXPECT_EQ(vram_GetTextureCount(), 3);
    EXPECT_EQ(vram_FindNthTexture(0), -1);
    EXPECT_EQ(vram_FindNthTexture(3), 3);
    EXPECT_EQ(vram_FindNthTexture(4), -1);
}

TEST_F(vram, TextureFormatPerBitmapFormat)
{
    struct row
    {
        const char* pName;
        s32 Format;
        bool bPixels;
        D3DFORMAT Want;
    } Rows[] = {
        {"32_ARGB_8888", QBM_FMT_32_ARGB_8888, true, D3DFMT_DXT3},
        {"32_URGB_8888", QBM_FMT_32_URGB_8888, true, D3DFMT_DXT1},
        {"24_RGB_888", QBM_FMT_24_RGB_888, true, D3DFMT_DXT1},
        {"16_ARGB_4444", QBM_FMT_16_ARGB_4444, true, D3DFMT_DXT3},
        {"16_RGB_565", QBM_FMT_16_RGB_565, true, D3DFMT_DXT1},
        {"32_URGB_8888 without pixels", QBM_FMT_32_URGB_8888, false, D3DFMT_X8R8G8B8},
        {"16_ARGB_1555 without pixels", QBM_FMT_16_ARGB_1555, false, D3DFMT_A1R5G5B5},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        qbitmap Bm;
        if (r.bPixels)
            vramt_Solid(Bm, r.Format, 8, 8, qcolor(255, 0, 0, 255));
        else
            Bm.Setup(r.Format, 8, 8, 0, nullptr, 0, nullptr);
        ASSERT_GT(vram_Register(&Bm), 0);
        IDirect3DTexture8* pTex = vram_GetBitmapTexture(&Bm);
        ASSERT_NE(pTex, nullptr);
        EXPECT_EQ(pTex->GetFormat(), r.Want);
        vram_Unregister(&Bm);
    }
    // Uncompressed: colour and alpha-only pixels as A8R8G8B8, compressed ones as they are.
    const row Plain[] = {
        {"32_ARGB_8888", QBM_FMT_32_ARGB_8888, true, D3DFMT_A8R8G8B8},
        {"16_RGB_565", QBM_FMT_16_RGB_565, true, D3DFMT_A8R8G8B8},
        {"I8", QBM_FMT_I8, true, D3DFMT_A8R8G8B8},
        {"DXT1", QBM_FMT_DXT1, true, D3DFMT_DXT1},
    };
    for (const row& r : Plain)
    {
        SCOPED_TRACE(std::string("uncompressed ") + r.pName);
        qbitmap Bm;
        if (r.Format == QBM_FMT_DXT1)
        {
            void* p = q_malloc(32);
            memset(p, 0, 32);
            Bm.Setup(r.Format, 8, 8, 1, p, 0, nullptr);
        }
        else
            vramt_Solid(Bm, r.Format, 8, 8, qcolor(255, 0, 0, 255));
        ASSERT_GT(vram_RegisterUncompressed(&Bm), 0);
        IDirect3DTexture8* pTex = vram_GetBitmapTexture(&Bm);
        ASSERT_NE(pTex, nullptr);
        EXPECT_EQ(pTex->GetFormat(), r.Want);
        if (r.Format == QBM_FMT_32_ARGB_8888)
        {
            EXPECT_EQ(vramt_TexelOfLevel0(pTex), 0xFFFF0000u);
        }
        vram_Unregister(&Bm);
    }
    // A format with no texture keeps VRAM id 0.
    qbitmap Pal;
    vramt_Solid(Pal, QBM_FMT_32_BGRA_8888, 4, 4, qcolor(1, 2, 3, 4));
    debug_capture Capture;
    EXPECT_EQ(vram_Register(&Pal), 0);
    EXPECT_EQ(Pal.GetVRAMID(), 0);
    EXPECT_TRUE(Capture.Contains("vram_Register")) << Capture.Get();
}

// Each colour format must reach the texture with its channels where the
// bitmap's own layout puts them (a 24-bit bitmap stores R, G, B in memory).
TEST_F(vram, UploadKeepsTheBitmapsChannelOrder)
{
    const s32 Formats[] = {QBM_FMT_32_ARGB_8888, QBM_FMT_32_URGB_8888, QBM_FMT_24_RGB_888, QBM_FMT_16_ARGB_4444,
                           QBM_FMT_16_ARGB_1555, QBM_FMT_16_URGB_1555, QBM_FMT_16_RGB_565};
    for (s32 Format : Formats)
    {
        SCOPED_TRACE(qbitmap_GetFormat(Format).Name);
        qbitmap Bm;
        vramt_Solid(Bm, Format, 4, 4, qcolor(255, 0, 0, 255));
        ASSERT_GT(vram_Register(&Bm), 0);
        const u32 Texel = vramt_TexelOfLevel0(vram_GetBitmapTexture(&Bm));
        EXPECT_LE(drawtest_Diff(Texel, 0xFFFF0000u), 8) << drawtest_Hex(Texel);
        vram_Unregister(&Bm);
    }
}

TEST_F(vram, TextureQualityDropsTopLevels)
{
    struct row
    {
        const char* pName;
        s32 Size, Mips;
        f32 Quality;
        u32 WantSize, WantLevels;
    } Rows[] = {
        {"256 with 8 mips, quality 1", 256, 8, 1.0f, 128, 8},
        {"64 with 1 mip, quality 2 drops one", 64, 1, 2.0f, 32, 1},
        {"no mips: never reduced", 64, 0, 2.0f, 64, 1},
        {"quality 0", 32, 2, 0.0f, 32, 3},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        g_EngState.Scalability[eng_FindScalabilitySetting("TextureQuality")].User = r.Quality;
        qbitmap Bm;
        vramt_Solid(Bm, QBM_FMT_32_URGB_8888, r.Size, r.Size, qcolor(0, 255, 0, 255), r.Mips);
        ASSERT_GT(vram_Register(&Bm), 0);
        IDirect3DTexture8* pTex = vram_GetBitmapTexture(&Bm);
        EXPECT_EQ(pTex->GetWidth(0), r.WantSize);
        EXPECT_EQ(pTex->GetLevelCount(), r.WantLevels);
        // Texture level 0 comes from the first bitmap level kept.
        const s32 FirstKept = r.Mips > 0 ? s32(r.Quality < r.Mips ? r.Quality : r.Mips) : 0;
        EXPECT_LE(drawtest_Diff(vramt_TexelOfLevel0(pTex), drawtest_RGB(0, 255, FirstKept * 16)), 8)
            << drawtest_Hex(vramt_TexelOfLevel0(pTex));
        vram_Unregister(&Bm);
    }
}

TEST_F(vram, UnregisterClearsAllEightStages)
{
    qbitmap A;
    vramt_Solid(A, QBM_FMT_32_ARGB_8888, 4, 4, qcolor(1, 2, 3, 4));
    vram_Register(&A);
    vram_Activate(&A, 3);
    EXPECT_TRUE(vram_IsBound(&A));
    d3dtest_StartRecording(m_pDev);
    vram_Unregister(&A);
    d3dtest_StopRecording(m_pDev);
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "SetTexture"), 8);
    EXPECT_EQ(std::string(d3dtest_GetRecording(m_pDev)).find("texture)"), std::string::npos);
    EXPECT_EQ(vram_GetBoundSlot(3), 0);
    EXPECT_FALSE(vram_IsBound(&A));
}

// Slot 0, a free slot or a slot out of range binds no texture.
TEST_F(vram, BindingAnInvalidSlotBindsNoTexture)
{
    qbitmap A;
    vramt_Solid(A, QBM_FMT_32_ARGB_8888, 4, 4, qcolor(1, 2, 3, 4));
    vram_Register(&A);
    for (s32 Slot : {0, 7, 4999, 5000, -3, 123456})
    {
        SCOPED_TRACE(Slot);
        vram_ActivateSlot(A.GetVRAMID(), 0);
        d3dtest_StartRecording(m_pDev);
        vram_ActivateSlot(Slot, 0);
        d3dtest_StopRecording(m_pDev);
        EXPECT_STREQ(d3dtest_GetRecording(m_pDev), "SetTexture(0, NULL)\n");
        EXPECT_EQ(vram_GetBoundSlot(0), 0);
    }
    EXPECT_EQ(vram_GetTexture(0), nullptr);
    EXPECT_EQ(vram_GetTexture(2), nullptr);
}

// 4,999 textures fill the table; a further one is refused and slot 0 stays "no texture".
TEST_F(vram, FullTableRefusesOnceWithSlotZero)
{
    for (s32 i = 0; i < VRAM_MAX_TEXTURES; ++i)
    {
        IDirect3DTexture8* pTex = nullptr;
        ASSERT_EQ(m_pDev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex), D3D_OK);
        ASSERT_EQ(vram_AddTexture(pTex), i + 1);
    }
    debug_capture Capture;
    qbitmap Extra;
    vramt_Solid(Extra, QBM_FMT_32_ARGB_8888, 4, 4, qcolor(1, 2, 3, 4));
    EXPECT_EQ(vram_Register(&Extra), 0);
    EXPECT_EQ(Extra.GetVRAMID(), 0);
    EXPECT_EQ(vram_Register(&Extra), 0);
    EXPECT_EQ(vram_GetTexture(0), nullptr);
    EXPECT_EQ(vram_GetTextureCount(), VRAM_MAX_TEXTURES);
    const std::string Log = Capture.Get();
    EXPECT_NE(Log.find("texture table full"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("full"), Log.rfind("full")) << Log;
    vram_UnregisterSlot(17);
    EXPECT_EQ(vram_Register(&Extra), 17);
}

namespace
{
// The texel at (x, y) of level 0 of an A8R8G8B8 texture.
u32 vramt_Texel(IDirect3DTexture8* pTex, s32 x, s32 y)
{
    u32 c = 0;
    std::memcpy(&c, pTex->GetLevelData(0) + size_t(y) * pTex->GetWidth(0) * 4 + size_t(x) * 4, 4);
    return c;
}
} // namespace

// Pictures shown one after another share one uncompressed texture: each is
// written into its top-left corner (channels as its format has them, its
// last column and row repeated beside it), and the far corner's texture
// coordinates say how much of the texture it covers.
TEST_F(vram, PicturesShareOneUncompressedTexture)
{
    struct row
    {
        const char* pName;
        s32 Format;
        qcolor Color;
        u32 Want;
    } Rows[] = {
        // (vramt_Solid puts 0 into level 0's blue.)
        {"32_ARGB_8888", QBM_FMT_32_ARGB_8888, qcolor(200, 10, 0, 128), 0x80C80A00u},
        {"32_URGB_8888 is opaque", QBM_FMT_32_URGB_8888, qcolor(10, 200, 0, 0), 0xFF0AC800u},
        {"16_RGB_565", QBM_FMT_16_RGB_565, qcolor(0, 255, 0, 255), 0xFF00FF00u},
        {"24_RGB_888", QBM_FMT_24_RGB_888, qcolor(255, 0, 0, 255), 0xFFFF0000u},
    };
    vram_picture Picture;
    IDirect3DTexture8* pFirst = nullptr;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        qbitmap Bm;
        vramt_Solid(Bm, r.Format, 20, 15, r.Color);
        ASSERT_TRUE(vram_ShowPicture(Picture, Bm));
        IDirect3DTexture8* pTex = vram_GetBitmapTexture(&Bm);
        ASSERT_NE(pTex, nullptr);
        EXPECT_EQ(Bm.GetVRAMID(), Picture.Slot);
        if (!pFirst)
            pFirst = pTex;
        EXPECT_EQ(pTex, pFirst);
        EXPECT_EQ(pTex->GetFormat(), D3DFMT_A8R8G8B8);
        EXPECT_EQ(pTex->GetLevelCount(), 1u);
        EXPECT_EQ(pTex->GetWidth(0), 32u);
        EXPECT_EQ(pTex->GetHeight(0), 16u);
        EXPECT_FLOAT_EQ(Picture.U1, 20.0f / 32.0f);
        EXPECT_FLOAT_EQ(Picture.V1, 15.0f / 16.0f);
        for (const auto& At : {std::pair<s32, s32>{0, 0}, {19, 14}, {20, 7}, {5, 15}, {20, 15}})
            EXPECT_LE(drawtest_Diff(vramt_Texel(pTex, At.first, At.second), r.Want), 8)
                << At.first << ", " << At.second << ": " << drawtest_Hex(vramt_Texel(pTex, At.first, At.second));
        EXPECT_EQ(vram_GetTextureCount(), 1);
    }

    // A larger picture takes a texture that holds it; the old one goes.
    qbitmap Big;
    vramt_Solid(Big, QBM_FMT_32_ARGB_8888, 40, 10, qcolor(1, 2, 3, 255));
    ASSERT_TRUE(vram_ShowPicture(Picture, Big));
    EXPECT_EQ(vram_GetBitmapTexture(&Big)->GetWidth(0), 64u);
    EXPECT_EQ(vram_GetTextureCount(), 1);

    // A table made anew holds none of the old slots: a new texture is made
    // and the stale slot is never released (it may be another's now).
    vram_Init();
    qbitmap Other;
    vramt_Solid(Other, QBM_FMT_32_ARGB_8888, 4, 4, qcolor(1, 2, 3, 4));
    ASSERT_EQ(vram_Register(&Other), 1);
    qbitmap Next;
    vramt_Solid(Next, QBM_FMT_32_ARGB_8888, 20, 15, qcolor(9, 9, 9, 255));
    ASSERT_TRUE(vram_ShowPicture(Picture, Next));
    EXPECT_EQ(Picture.Slot, 2);
    vram_ReleasePicture(Picture);
    EXPECT_EQ(Picture.Slot, 0);
    EXPECT_EQ(vram_GetTextureCount(), 1);
    vram_ReleasePicture(Picture); // twice: nothing more happens
    EXPECT_NE(vram_GetTexture(1), nullptr);
    vram_Unregister(&Other);
}

// Pictures the kept texture cannot take (compressed, a format with no
// texture, no pixels) leave the bitmap without a texture.
TEST_F(vram, PictureRefusesBitmapsItCannotTake)
{
    vram_picture Picture;
    qbitmap Dxt;
    Dxt.Setup(QBM_FMT_DXT1, 8, 8, 1, q_malloc(32), 0, nullptr);
    EXPECT_FALSE(vram_ShowPicture(Picture, Dxt));
    EXPECT_EQ(Dxt.GetVRAMID(), 0);
    qbitmap Pal;
    vramt_Solid(Pal, QBM_FMT_32_BGRA_8888, 4, 4, qcolor(1, 2, 3, 4));
    EXPECT_FALSE(vram_ShowPicture(Picture, Pal));
    qbitmap Empty;
    Empty.Setup(QBM_FMT_32_ARGB_8888, 8, 8, 0, nullptr, 0, nullptr);
    EXPECT_FALSE(vram_ShowPicture(Picture, Empty));
    EXPECT_EQ(vram_GetTextureCount(), 0);
}
