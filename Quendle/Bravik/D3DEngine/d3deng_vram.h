// Texture table: turns bitmaps into device textures named by slot (1..4,999;
// 0 = no texture), kept in the bitmap's VRAM id, and binds them to the
// device's texture stages. Main thread only (the table has no lock).
#pragma once

#include "q_types.h"

class qbitmap;
class IDirect3DTexture8;

constexpr s32 VRAM_MAX_TEXTURES = 4999;
constexpr s32 VRAM_SLOT_COUNT = 5000;
constexpr s32 VRAM_STAGE_COUNT = 8;

// Empties the table (device creation); vram_Kill releases every texture (shutdown).
void vram_Init();
void vram_Kill();

// The slot of the bitmap's new texture (also stored in the bitmap), 0 when none
// could be made (unsupported format, no device, table full).
s32 vram_Register(qbitmap* pBitmap);
// Creates a texture from an image file (BMP/TGA/.qbmp through the bitmap loaders).
s32 vram_RegisterFile(const char* pFileName);
// Adds a texture (the table takes over the reference); 0 when the table is full.
s32 vram_AddTexture(IDirect3DTexture8* pTexture);
// Releases the bitmap's texture; its VRAM id becomes 0.
void vram_Unregister(qbitmap* pBitmap);
void vram_UnregisterSlot(s32 Slot);

// Binding: slot 0, a free slot or a slot out of range binds no texture.
void vram_Activate(const qbitmap* pBitmap, s32 Stage);
void vram_ActivateSlot(s32 Slot, s32 Stage);
void vram_ActivateClamp(const qbitmap* pBitmap, s32 Stage, s32 bClampU, s32 bClampV);
void vram_Deactivate(s32 Stage);
bool vram_IsBound(const qbitmap* pBitmap);

IDirect3DTexture8* vram_GetTexture(s32 Slot); // NULL for slot 0 and free slots
IDirect3DTexture8* vram_GetBitmapTexture(const qbitmap* pBitmap);
s32 vram_GetTextureCount();
s32 vram_FindNthTexture(s32 N); // n-th used slot (1 = first), -1 when fewer
s32 vram_GetBoundSlot(s32 Stage);
void vram_PrintStats();
void vram_BeginBitmapWalk();
qbitmap* vram_NextBitmap();
void vram_Sync();
// Changes at every vram_Init: holders of long-lived slots re-register when it moves.
s32 vram_GetGeneration();
