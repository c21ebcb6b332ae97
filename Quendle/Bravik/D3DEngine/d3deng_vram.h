// Texture table: turns bitmaps into device textures named by slot (1..4,999;
// 0 = no texture), kept in the bitmap's VRAM id. Main thread only.
#pragma once

#include "q_types.h"

class qbitmap;

constexpr s32 VRAM_MAX_TEXTURES = 4999;

// The slot of the bitmap's new texture (also stored in the bitmap), 0 when none.
s32 vram_Register(qbitmap* pBitmap);
// Releases the bitmap's texture; its VRAM id becomes 0.
void vram_Unregister(qbitmap* pBitmap);
void vram_UnregisterSlot(s32 Slot);
