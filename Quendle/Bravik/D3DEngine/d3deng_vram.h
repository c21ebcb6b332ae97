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
// As vram_Register, with the pixels kept uncompressed (A8R8G8B8; pixels that
// are compressed already stay so): art drawn at its own size (the UI's skins
// and fonts) keeps its edges, and a software rasteriser samples plain texels
// far faster than compressed ones.
s32 vram_RegisterUncompressed(qbitmap* pBitmap);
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

// A picture that takes the place of the one before it (a preview following a
// list's selection): one uncompressed texture without mip levels, kept from
// picture to picture; each picture is written into its top-left corner, so
// showing the next one neither compresses pixels nor makes a texture.
struct vram_picture
{
    s32 Slot = 0;
    s32 Generation = -1;
    IDirect3DTexture8* pTexture = nullptr; // compared only: the table owns it
    f32 U1 = 1.0f;                         // the picture's far corner in texture coordinates
    f32 V1 = 1.0f;
};
// Writes level 0 of a colour bitmap into the picture's texture (made, or made
// anew when the table was re-initialised or the picture does not fit) and
// gives the bitmap its slot. False, with the bitmap left without a texture,
// for compressed, palettised or alpha-only bitmaps, bad pixel data, no device
// or a full table.
bool vram_ShowPicture(vram_picture& Picture, qbitmap& Bitmap);
// Releases the picture's texture (when the table still holds it).
void vram_ReleasePicture(vram_picture& Picture);
