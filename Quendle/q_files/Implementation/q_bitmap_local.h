// Details shared by the qbitmap source files: whole-array colour decoding and
// encoding through the format table. Not for use outside the bitmap module.
#pragma once

#include "q_bitmap.h"
#include "q_debug.h"
#include "q_memory.h"

// Decodes n stored values of a direct format into colours. 32-bit formats
// take alpha from their U bits when they have no alpha bits.
void qbitmap_DecodeArray(const qbitmap_format& F, const u8* pSrc, qcolor* pDst, s64 n);
// Encodes n colours into stored values of a format (32, 24, 16 or 8 bits).
void qbitmap_EncodeArray(const qbitmap_format& F, const qcolor* pSrc, u8* pDst, s64 n);
// Replaces n palette indexes (4 or 8 bits per pixel, high nibble first) by
// palette colours.
void qbitmap_ExpandIndexes(const u8* pSrc, s32 BPP, const qcolor* pPalette, qcolor* pDst, s64 n);

// The common pairs in one pass, without the colour array between: a 32-bit
// direct format to a 16- or 32-bit direct format, bit for bit what decoding
// and encoding give. False (nothing written) for any other pair.
bool qbitmap_ConvertDirect(const qbitmap_format& S, const qbitmap_format& T, const u8* pSrc, u8* pDst, s64 n);

// Allocates through q_malloc; sizes beyond the allocator's reach give NULL.
u8* qbitmap_Alloc(s64 Size);
