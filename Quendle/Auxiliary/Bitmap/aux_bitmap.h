// Bitmap loaders by file extension (BMP, TGA, .qbmp), the built-in
// placeholder picture, the conversions for the PC and other texture targets,
// and whole-image operations that prepare textures. Main thread (the
// conversions use the palette builders' module state).
#pragma once

#include "q_bitmap.h"

// Front end by extension; a failed load sets the placeholder and returns 0.
s32 auxbitmap_Load(qbitmap* pBitmap, const char* pName);
s32 auxbitmap_Save(qbitmap* pBitmap, const char* pName);
s32 auxbitmap_LoadForPC(qbitmap* pBitmap, const char* pName);
void auxbitmap_ConvertForPC(qbitmap* pBitmap);
s32 auxbitmap_LoadForTarget(qbitmap* pBitmap, const char* pName);
void auxbitmap_ConvertForTarget(qbitmap* pBitmap);
// The built-in 128 x 128 greyscale picture (static data, not owned).
void auxbitmap_SetDefault(qbitmap* pBitmap);

// Readers: 1 on success; on failure 0 with the bitmap left as it was.
s32 auxbitmap_LoadBMP(qbitmap* pBitmap, const char* pName);
s32 auxbitmap_LoadTGA(qbitmap* pBitmap, const char* pName);
// The same readers over a file image in memory; pName names it in messages.
s32 auxbitmap_LoadBMPMemory(qbitmap* pBitmap, const void* pData, size_t Size, const char* pName);
s32 auxbitmap_LoadTGAMemory(qbitmap* pBitmap, const void* pData, size_t Size, const char* pName);

// Targets with other texture conventions.
void auxbitmap_ConvertForHalfAlphaTarget(qbitmap* pBitmap);
s32 auxbitmap_LoadForHalfAlphaTarget(qbitmap* pBitmap, const char* pName);
void auxbitmap_ConvertForTiledTarget(qbitmap* pBitmap, s32 Tile);
s32 auxbitmap_LoadForTiledTarget(qbitmap* pBitmap, const char* pName);

// Image operations.
void auxbitmap_Saturate(qbitmap* pBitmap, f32 S);
s32 auxbitmap_SetKeyColorAlpha(qbitmap* pBitmap, qcolor Key, u8 Alpha);
s32 auxbitmap_GetAlphaFormat(s32 Format);
void auxbitmap_MakeGradientMap(qbitmap* pDst, const qbitmap* pHeights, s32 Kind);
void auxbitmap_ExtractRGB(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractAlphaGrey(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractRedGrey(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractGreenGrey(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractBlueGrey(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractMaxI8(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractAlphaI8(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractRedI8(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractGreenI8(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_ExtractBlueI8(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_RedToAlpha(qbitmap* pDst, const qbitmap* pSrc);
void auxbitmap_CombineAlpha(qbitmap* pDst, const qbitmap* pColorSrc, const qbitmap* pAlphaSrc, s32 bUseRed);
void auxbitmap_ThresholdAlpha(qbitmap* pBitmap, u8 Threshold);
