// Texture table: 5,000 slots (slot 0 never handed out), a free list threaded
// through the unused slots, and the slot last bound to each of 8 stages.
// Textures live in the managed pool, so a device loss leaves the table alone.

#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw_local.h"
#include "Quendle/Bravik/Linux/d3dx8_tex.h"

#include "q_bitmap.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_math.h"

#include <cstring>

namespace
{
struct vram_table
{
    s32 Count;
    s32 FreeHead;
    s32 Link[VRAM_SLOT_COUNT];                    // next free slot of a free slot (0 ends the list)
    IDirect3DTexture8* pTexture[VRAM_SLOT_COUNT]; // the texture of a used slot, NULL when free
    s32 Bound[VRAM_STAGE_COUNT];
    s32 Generation;
    bool bFullReported;
};

vram_table s_Vram;

bool vram_IsUsedSlot(s32 Slot)
{
    return Slot > 0 && Slot < VRAM_SLOT_COUNT && s_Vram.pTexture[Slot] != nullptr;
}

// Bitmap format -> the format its pixels are read in and the texture format.
struct vram_format_row
{
    s32 Bitmap;
    D3DFORMAT Source;
    D3DFORMAT Texture;
};

const vram_format_row s_VramFormats[] = {
    {QBM_FMT_32_ARGB_8888, D3DFMT_A8R8G8B8, D3DFMT_DXT3}, {QBM_FMT_32_URGB_8888, D3DFMT_X8R8G8B8, D3DFMT_DXT1},
    {QBM_FMT_24_RGB_888, D3DFMT_R8G8B8, D3DFMT_DXT1},     {QBM_FMT_16_ARGB_4444, D3DFMT_A4R4G4B4, D3DFMT_DXT3},
    {QBM_FMT_16_ARGB_1555, D3DFMT_A1R5G5B5, D3DFMT_DXT1}, {QBM_FMT_16_URGB_1555, D3DFMT_X1R5G5B5, D3DFMT_DXT1},
    {QBM_FMT_16_RGB_565, D3DFMT_R5G6B5, D3DFMT_DXT1},     {QBM_FMT_DXT1, D3DFMT_DXT1, D3DFMT_DXT1},
    {QBM_FMT_I8, D3DFMT_A8, D3DFMT_A8},                   {QBM_FMT_DXT3, D3DFMT_DXT3, D3DFMT_DXT3},
};

const vram_format_row* vram_FindFormat(s32 BitmapFormat)
{
    for (const vram_format_row& Row : s_VramFormats)
        if (Row.Bitmap == BitmapFormat)
            return &Row;
    return nullptr;
}

bool vram_IsDXT(D3DFORMAT Format)
{
    return Format == D3DFMT_DXT1 || Format == D3DFMT_DXT3;
}

// Decodes W x H colour pixels (rows Pitch bytes apart) into 0xAARRGGBB
// pixels, DstPitch pixels apart. The 32-bit layouts whose channels already
// sit where 0xAARRGGBB has them are copied row by row.
void vram_DecodeRows(const qbitmap_format& F, const u8* pPixels, s64 Pitch, s32 W, s32 H, u32* pDst, s32 DstPitch)
{
    auto Plain = [&F](s32 Ch, u32 Mask, s32 Shift) {
        return F.Bits[Ch] == 8 && u32(F.Mask[Ch]) == Mask && F.Shift[Ch] == Shift && F.Loss[Ch] == 0;
    };
    const bool bRGB = F.BPP == 32 && F.BPC == 32 && !F.bClut && Plain(QBM_R, 0x00FF0000u, 16) &&
                      Plain(QBM_G, 0x0000FF00u, 8) && Plain(QBM_B, 0x000000FFu, 0);
    const bool bCopy = bRGB && Plain(QBM_A, 0xFF000000u, 24);
    const bool bOpaque = bRGB && F.Bits[QBM_A] <= 0;
    const s32 Bytes = F.BPP / 8;
    for (s32 y = 0; y < H; ++y)
    {
        const u8* pRow = pPixels + Pitch * y;
        u32* pOut = pDst + s64(DstPitch) * y;
        if (bCopy)
            std::memcpy(pOut, pRow, W * 4);
        else if (bOpaque)
        {
            std::memcpy(pOut, pRow, W * 4);
            for (s32 x = 0; x < W; ++x)
                pOut[x] |= 0xFF000000u;
        }
        else
            for (s32 x = 0; x < W; ++x)
                pOut[x] = qbitmap_DecodeColor(F, pRow + x * Bytes).Get();
    }
}

// Uploads one bitmap level into a texture level. Colour formats are decoded
// pixel by pixel through the bitmap format table, so the channels land where
// the bitmap's own layout puts them (a 24-bit bitmap stores R, G, B in memory,
// the device's 24-bit format B, G, R). DXT and A8 data go up as they are.
void vram_UploadLevel(IDirect3DTexture8* pTex, u32 TexLevel, const qbitmap& Bm, s32 BmLevel, D3DFORMAT Source)
{
    const bool bMips = Bm.GetNMips() > 0;
    const u8* pPixels = bMips ? Bm.GetData() + Bm.GetMipOffset(BmLevel) : Bm.GetData();
    if (pPixels == nullptr)
        return;
    const s32 W = bMips ? Bm.GetMipWidth(BmLevel) : Bm.GetWidth();
    const s32 H = bMips ? Bm.GetMipHeight(BmLevel) : Bm.GetHeight();
    const s32 RowLen = bMips ? W : Bm.GetPWidth();
    const qbitmap_format& F = qbitmap_GetFormat(Bm.GetFormat());
    if (W <= 0 || H <= 0 || RowLen < W || pPixels < Bm.GetData())
        return;
    // DXT rows are rows of 4x4 blocks; a level under 4 pixels still takes a whole block.
    const bool bDXT = vram_IsDXT(Source);
    const s64 Pitch = bDXT ? s64((RowLen + 3) / 4) * (Source == D3DFMT_DXT1 ? 8 : 16) : (s64(RowLen) * F.PitchBits) / 8;
    const s64 Rows = bDXT ? (H + 3) / 4 : H;
    const s64 Need = (pPixels - Bm.GetData()) + Pitch * Rows;
    if (Pitch <= 0 || Need > Bm.GetDataSize())
    {
        q_DebugMsg("vram_Register: level %d of a %dx%d bitmap needs %lld bytes, the bitmap holds %d; level skipped\n",
                   BmLevel, Bm.GetWidth(), Bm.GetHeight(), (long long)Need, Bm.GetDataSize());
        return;
    }

    IDirect3DSurface8* pSurface = nullptr;
    if (FAILED(pTex->GetSurfaceLevel(TexLevel, &pSurface)) || pSurface == nullptr)
        return;
    RECT Src = {0, 0, W, H};
    if (Source == D3DFMT_DXT1 || Source == D3DFMT_DXT3 || Source == D3DFMT_A8)
    {
        D3DXLoadSurfaceFromMemory(pSurface, nullptr, nullptr, pPixels, Source, u32(Pitch), nullptr, &Src, D3DX_DEFAULT,
                                  0);
    }
    else
    {
        // W and H are bounded by the data size checked above, so this fits.
        u32* pARGB = static_cast<u32*>(s64(W) * H <= (1 << 26) ? q_malloc(W * H * 4) : nullptr);
        if (pARGB)
        {
            vram_DecodeRows(F, pPixels, Pitch, W, H, pARGB, W);
            D3DXLoadSurfaceFromMemory(pSurface, nullptr, nullptr, pARGB, D3DFMT_A8R8G8B8, u32(W * 4), nullptr, &Src,
                                      D3DX_DEFAULT, 0);
            q_free(pARGB);
        }
    }
    pSurface->Release();
}
} // namespace

void vram_Init()
{
    for (s32 i = 0; i < VRAM_SLOT_COUNT; ++i)
    {
        s_Vram.Link[i] = (i + 1 < VRAM_SLOT_COUNT) ? i + 1 : 0;
        s_Vram.pTexture[i] = nullptr;
    }
    s_Vram.FreeHead = 1;
    s_Vram.Count = 0;
    for (s32& b : s_Vram.Bound)
        b = 0;
    s_Vram.bFullReported = false;
    s_Vram.Generation++;
}

void vram_Kill()
{
    for (s32 s = 0; s < VRAM_STAGE_COUNT; ++s)
        vram_Deactivate(s);
    for (s32 i = 1; i < VRAM_SLOT_COUNT; ++i)
    {
        if (s_Vram.pTexture[i])
        {
            s_Vram.pTexture[i]->Release();
            s_Vram.pTexture[i] = nullptr;
            s_Vram.Count--;
        }
    }
    // Leave a consistent empty table behind.
    vram_Init();
}

s32 vram_AddTexture(IDirect3DTexture8* pTexture)
{
    if (pTexture == nullptr)
        return 0;
    const s32 Slot = s_Vram.FreeHead;
    if (Slot <= 0 || Slot >= VRAM_SLOT_COUNT)
    {
        // The table holds 4,999 textures: a further one is refused (and
        // released, since the table owned it) instead of overwriting slot 0.
        if (!s_Vram.bFullReported)
            q_DebugMsg("vram_AddTexture: texture table full (%d textures); texture refused\n", VRAM_MAX_TEXTURES);
        s_Vram.bFullReported = true;
        pTexture->Release();
        return 0;
    }
    s_Vram.FreeHead = s_Vram.Link[Slot];
    s_Vram.Link[Slot] = 0;
    s_Vram.pTexture[Slot] = pTexture;
    s_Vram.Count++;
    return Slot;
}

namespace
{
s32 vram_RegisterAs(qbitmap* pBitmap, bool bCompress)
{
    IDirect3DDevice8* pDevice = drawx_Device();
    if (pBitmap == nullptr)
        return 0;
    pBitmap->SetVRAMID(0);
    const vram_format_row* pRow = vram_FindFormat(pBitmap->GetFormat());
    if (pRow == nullptr)
    {
        q_DebugMsg("vram_Register: bitmap format %d has no texture format; no texture\n", pBitmap->GetFormat());
        return 0;
    }
    if (pDevice == nullptr)
        return 0;

    const s32 Mips = pBitmap->GetNMips() > 0 ? pBitmap->GetNMips() : 0;
    const bool bHasPixels = pBitmap->GetData() != nullptr;
    u32 Width = u32(bHasPixels && Mips > 0 ? pBitmap->GetMipWidth(0) : pBitmap->GetWidth());
    u32 Height = u32(bHasPixels && Mips > 0 ? pBitmap->GetMipHeight(0) : pBitmap->GetHeight());
    if (s32(Width) <= 0 || s32(Height) <= 0)
        return 0;

    D3DFORMAT Format = bHasPixels ? pRow->Texture : pRow->Source;
    // Uncompressed: colour and alpha-only pixels go up as A8R8G8B8; pixels
    // that are compressed already stay so.
    if (bHasPixels && !bCompress && !vram_IsDXT(pRow->Source))
        Format = D3DFMT_A8R8G8B8;
    s32 Drop = 0;
    u32 Levels = u32(Mips + 1);
    if (bHasPixels)
    {
        // A value from the settings files: the conversion is bounded whatever it holds.
        Drop = q_TruncClamp(drawx_GetScalabilityValue("TextureQuality", 0.0f, 2), 0, Mips > 0 ? Mips : 0);
        Width >>= Drop;
        Height >>= Drop;
        if (Width == 0)
            Width = 1;
        if (Height == 0)
            Height = 1;
        Levels -= u32(Drop);
    }

    const u32 AskedWidth = Width;
    const D3DFORMAT AskedFormat = Format;
    u32 W = Width, H = Height, L = Levels;
    D3DXCheckTextureRequirements(pDevice, &W, &H, &L, 0, &Format, D3DPOOL_MANAGED);
    if (AskedFormat == D3DFMT_A8 && Format == D3DFMT_A8R8G8B8)
    {
        W = Width, H = Height, L = Levels;
        Format = D3DFMT_DXT3;
        D3DXCheckTextureRequirements(pDevice, &W, &H, &L, 0, &Format, D3DPOOL_MANAGED);
    }
    if (bHasPixels)
    {
        for (u32 w = W; w < AskedWidth && w > 0; w <<= 1)
            Drop++;
        if (u32(Drop) + L > u32(Mips + 1))
            L = u32(Mips - Drop + 1);
        if (s32(L) < 1)
            L = 1;
    }

    IDirect3DTexture8* pTex = nullptr;
    if (FAILED(D3DXCreateTexture(pDevice, W, H, L, 0, Format, D3DPOOL_MANAGED, &pTex)) || pTex == nullptr)
    {
        q_DebugMsg("vram_Register: no %ux%u texture of format %u could be made\n", W, H, u32(Format));
        return 0;
    }
    if (bHasPixels)
    {
        for (u32 j = 0; j < L; ++j)
        {
            const s32 BmLevel = Drop + s32(j);
            if (BmLevel > Mips)
                break;
            vram_UploadLevel(pTex, j, *pBitmap, BmLevel, pRow->Source);
        }
    }
    const s32 Slot = vram_AddTexture(pTex);
    pBitmap->SetVRAMID(Slot);
    return Slot;
}
} // namespace

s32 vram_Register(qbitmap* pBitmap)
{
    return vram_RegisterAs(pBitmap, true);
}

s32 vram_RegisterUncompressed(qbitmap* pBitmap)
{
    return vram_RegisterAs(pBitmap, false);
}

s32 vram_RegisterFile(const char* pFileName)
{
    qbitmap Bm;
    if (pFileName == nullptr || !Bm.Load(pFileName))
    {
        q_DebugMsg("vram_RegisterFile: cannot load \"%s\"\n", pFileName ? pFileName : "(NULL)");
        return 0;
    }
    const s32 Slot = vram_Register(&Bm);
    // The texture holds its own copy of the pixels; the bitmap goes.
    Bm.SetVRAMID(0);
    return Slot;
}

void vram_UnregisterSlot(s32 Slot)
{
    if (!vram_IsUsedSlot(Slot))
        return;
    IDirect3DDevice8* pDevice = drawx_Device();
    for (s32 s = 0; s < VRAM_STAGE_COUNT; ++s)
    {
        if (s_Vram.Bound[s] == Slot)
            s_Vram.Bound[s] = 0;
        if (pDevice)
            pDevice->SetTexture(u32(s), nullptr);
    }
    s_Vram.pTexture[Slot]->Release();
    s_Vram.pTexture[Slot] = nullptr;
    s_Vram.Link[Slot] = s_Vram.FreeHead;
    s_Vram.FreeHead = Slot;
    s_Vram.Count--;
    s_Vram.bFullReported = false;
}

void vram_Unregister(qbitmap* pBitmap)
{
    if (pBitmap == nullptr)
        return;
    vram_UnregisterSlot(pBitmap->GetVRAMID());
    pBitmap->SetVRAMID(0);
}

void vram_ActivateSlot(s32 Slot, s32 Stage)
{
    if (Stage < 0 || Stage >= VRAM_STAGE_COUNT)
        return;
    // Slot 0, a free slot or one out of range binds no texture.
    if (!vram_IsUsedSlot(Slot))
        Slot = 0;
    s_Vram.Bound[Stage] = Slot;
    if (IDirect3DDevice8* pDevice = drawx_Device())
        pDevice->SetTexture(u32(Stage), Slot ? s_Vram.pTexture[Slot] : nullptr);
}

void vram_Activate(const qbitmap* pBitmap, s32 Stage)
{
    vram_ActivateSlot(pBitmap ? pBitmap->GetVRAMID() : 0, Stage);
}

void vram_ActivateClamp(const qbitmap* pBitmap, s32 Stage, s32 bClampU, s32 bClampV)
{
    vram_Activate(pBitmap, Stage);
    if (Stage < 0 || Stage >= VRAM_STAGE_COUNT)
        return;
    if (IDirect3DDevice8* pDevice = drawx_Device())
    {
        pDevice->SetTextureStageState(u32(Stage), D3DTSS_ADDRESSU, bClampU == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        pDevice->SetTextureStageState(u32(Stage), D3DTSS_ADDRESSV, bClampV == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
    }
}

void vram_Deactivate(s32 Stage)
{
    if (Stage < 0 || Stage >= VRAM_STAGE_COUNT)
        return;
    s_Vram.Bound[Stage] = 0;
    if (IDirect3DDevice8* pDevice = drawx_Device())
        pDevice->SetTexture(u32(Stage), nullptr);
}

bool vram_IsBound(const qbitmap* pBitmap)
{
    if (pBitmap == nullptr || pBitmap->GetVRAMID() == 0)
        return false;
    for (s32 b : s_Vram.Bound)
        if (b == pBitmap->GetVRAMID())
            return true;
    return false;
}

IDirect3DTexture8* vram_GetTexture(s32 Slot)
{
    return vram_IsUsedSlot(Slot) ? s_Vram.pTexture[Slot] : nullptr;
}

IDirect3DTexture8* vram_GetBitmapTexture(const qbitmap* pBitmap)
{
    return pBitmap ? vram_GetTexture(pBitmap->GetVRAMID()) : nullptr;
}

s32 vram_GetTextureCount()
{
    s32 n = 0;
    for (s32 i = 1; i < VRAM_SLOT_COUNT; ++i)
        if (s_Vram.pTexture[i])
            n++;
    return n;
}

s32 vram_FindNthTexture(s32 N)
{
    if (N < 1)
        return -1;
    for (s32 i = 1; i < VRAM_SLOT_COUNT; ++i)
        if (s_Vram.pTexture[i] && --N == 0)
            return i;
    return -1;
}

s32 vram_GetBoundSlot(s32 Stage)
{
    return (Stage >= 0 && Stage < VRAM_STAGE_COUNT) ? s_Vram.Bound[Stage] : 0;
}

void vram_PrintStats()
{
    IDirect3DDevice8* pDevice = drawx_Device();
    q_printfxy(0, 6, "Free Vmem:   %d", pDevice ? s32(pDevice->GetAvailableTextureMem()) : 0);
    q_printfxy(0, 7, "NTextures:   %d", vram_GetTextureCount());
}

void vram_BeginBitmapWalk() {}

qbitmap* vram_NextBitmap()
{
    return nullptr;
}

void vram_Sync() {}

s32 vram_GetGeneration()
{
    return s_Vram.Generation;
}

// ---- pictures shown one after another -----------------------------------------------------

bool vram_ShowPicture(vram_picture& Picture, qbitmap& Bitmap)
{
    Bitmap.SetVRAMID(0);
    const vram_format_row* pRow = vram_FindFormat(Bitmap.GetFormat());
    const qbitmap_format& F = qbitmap_GetFormat(Bitmap.GetFormat());
    const u8* pPixels = Bitmap.GetData();
    IDirect3DDevice8* pDevice = drawx_Device();
    if (pRow == nullptr || vram_IsDXT(pRow->Source) || pRow->Source == D3DFMT_A8 || F.bClut || pPixels == nullptr || pDevice == nullptr)
        return false;
    const bool bMips = Bitmap.GetNMips() > 0;
    const s32 W = bMips ? Bitmap.GetMipWidth(0) : Bitmap.GetWidth();
    const s32 H = bMips ? Bitmap.GetMipHeight(0) : Bitmap.GetHeight();
    const s32 RowLen = bMips ? W : Bitmap.GetPWidth();
    if (bMips)
        pPixels += Bitmap.GetMipOffset(0);
    const s64 Pitch = (s64(RowLen) * F.PitchBits) / 8;
    if (W <= 0 || H <= 0 || RowLen < W || Pitch <= 0 || pPixels < Bitmap.GetData() ||
        (pPixels - Bitmap.GetData()) + Pitch * H > Bitmap.GetDataSize())
        return false;

    // The texture kept from the picture before, while it is still this
    // table's and holds the new picture; else a new one.
    IDirect3DTexture8* pTex = Picture.Generation == vram_GetGeneration() && Picture.Slot > 0
                                  ? vram_GetTexture(Picture.Slot)
                                  : nullptr;
    if (pTex != Picture.pTexture || (pTex && (s32(pTex->GetWidth(0)) < W || s32(pTex->GetHeight(0)) < H)))
    {
        vram_ReleasePicture(Picture);
        pTex = nullptr;
    }
    if (pTex == nullptr)
    {
        u32 TexW = u32(W), TexH = u32(H), Levels = 1;
        D3DFORMAT Format = D3DFMT_A8R8G8B8;
        D3DXCheckTextureRequirements(pDevice, &TexW, &TexH, &Levels, 0, &Format, D3DPOOL_MANAGED);
        if (Format != D3DFMT_A8R8G8B8 || s32(TexW) < W || s32(TexH) < H ||
            FAILED(D3DXCreateTexture(pDevice, TexW, TexH, 1, 0, Format, D3DPOOL_MANAGED, &pTex)) || pTex == nullptr)
            return false;
        const s32 Slot = vram_AddTexture(pTex);
        if (Slot == 0)
            return false;
        Picture.Slot = Slot;
        Picture.Generation = vram_GetGeneration();
        Picture.pTexture = pTex;
    }

    // The picture in the top-left corner, with its last column and row
    // repeated once beside it so that filtering at its edges reads no
    // texel of the picture before.
    const s32 TexW = s32(pTex->GetWidth(0)), TexH = s32(pTex->GetHeight(0));
    const s32 PadW = W < TexW ? W + 1 : W, PadH = H < TexH ? H + 1 : H;
    const RECT Area = {0, 0, PadW, PadH};
    D3DLOCKED_RECT Locked;
    if (FAILED(pTex->LockRect(0, &Locked, &Area, 0)) || Locked.pBits == nullptr || Locked.Pitch < PadW * 4)
        return false;
    u32* pOut = static_cast<u32*>(Locked.pBits);
    const s32 OutPitch = Locked.Pitch / 4;
    vram_DecodeRows(F, pPixels, Pitch, W, H, pOut, OutPitch);
    if (PadW > W)
        for (s32 y = 0; y < H; ++y)
            pOut[s64(OutPitch) * y + W] = pOut[s64(OutPitch) * y + W - 1];
    if (PadH > H)
        std::memcpy(pOut + s64(OutPitch) * H, pOut + s64(OutPitch) * (H - 1), PadW * 4);
    pTex->UnlockRect(0);
    Picture.U1 = f32(W) / f32(TexW);
    Picture.V1 = f32(H) / f32(TexH);
    Bitmap.SetVRAMID(Picture.Slot);
    return true;
}

void vram_ReleasePicture(vram_picture& Picture)
{
    // A table made anew since (or a slot taken back by others) holds the
    // texture no longer: nothing of it is touched then.
    if (Picture.Slot > 0 && Picture.Generation == vram_GetGeneration() &&
        vram_GetTexture(Picture.Slot) == Picture.pTexture)
        vram_UnregisterSlot(Picture.Slot);
    Picture = vram_picture();
}
