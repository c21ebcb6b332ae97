// Texture utilities in the shape of the engine's texture library calls:
// texture creation, size requirements, surface loads with format conversion
// (including DXT1/DXT3/DXT5 compression) and scaled surface copies.
// Main thread only, like the device.
#pragma once

#include "Quendle/Bravik/Linux/d3d8_device.h"

#define D3DX_DEFAULT 0xFFFFFFFFu
#define D3DX_FILTER_NONE 0x1u
#define D3DX_FILTER_POINT 0x2u
#define D3DX_FILTER_LINEAR 0x3u
#define D3DX_FILTER_TRIANGLE 0x4u
#define D3DX_FILTER_BOX 0x5u

struct PALETTEENTRY
{
    u8 peRed, peGreen, peBlue, peFlags;
};

// Adjusts the size (powers of two, at most the device's maximum), the level
// count (D3DX_DEFAULT or 0 = full chain) and the format to what the device takes.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* pDevice, u32* pWidth, u32* pHeight, u32* pNumMipLevels,
                                     u32 Usage, D3DFORMAT* pFormat, D3DPOOL Pool);
HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, u32 Width, u32 Height, u32 MipLevels, u32 Usage, D3DFORMAT Format,
                          D3DPOOL Pool, IDirect3DTexture8** ppTexture);

// Converts the source rectangle of pixels in SrcFormat into the whole destination
// rectangle (scaled with a box filter when the sizes differ). Source formats:
// A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, A8, L8, DXT1/3/5.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* pDst, const PALETTEENTRY* pDstPalette, const RECT* pDstRect,
                                  const void* pSrcMemory, D3DFORMAT SrcFormat, u32 SrcPitch,
                                  const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, u32 Filter, D3DCOLOR ColorKey);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* pDst, const PALETTEENTRY* pDstPalette, const RECT* pDstRect,
                                   IDirect3DSurface8* pSrc, const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect,
                                   u32 Filter, D3DCOLOR ColorKey);

// Pixel conversion used by the above: Count pixels of a row to/from 0xAARRGGBB.
// Unknown formats give false. DXT formats are not row formats: use the block calls.
bool d3dx_RowToARGB(D3DFORMAT Format, const void* pSrc, u32* pDst, u32 Count);
bool d3dx_RowFromARGB(D3DFORMAT Format, const u32* pSrc, void* pDst, u32 Count);
// One 4x4 block (8 bytes for DXT1, 16 for DXT3/DXT5) to/from 16 pixels 0xAARRGGBB (row-major).
bool d3dx_DecodeBlock(D3DFORMAT Format, const u8* pBlock, u32* pPixels);
bool d3dx_EncodeBlock(D3DFORMAT Format, const u32* pPixels, u8* pBlock);
