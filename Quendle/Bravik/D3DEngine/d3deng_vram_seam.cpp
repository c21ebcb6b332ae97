// Neutral texture table used until the display device exists: no texture is
// ever made, so every bitmap keeps the VRAM id 0 ("no texture"). Replaced
// whole by the real texture table.
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"

#include "q_bitmap.h"

s32 vram_Register(qbitmap* pBitmap)
{
    if (pBitmap)
        pBitmap->SetVRAMID(0);
    return 0;
}

void vram_Unregister(qbitmap* pBitmap)
{
    if (pBitmap == nullptr)
        return;
    vram_UnregisterSlot(pBitmap->GetVRAMID());
    pBitmap->SetVRAMID(0);
}

void vram_UnregisterSlot(s32) {}
