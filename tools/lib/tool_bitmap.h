// Writers of BMP and TGA image files for fixtures and the bitmap commands.
// Pixels are given top row first, tightly packed: one palette index a pixel
// for 4- and 8-bit BMP, else B, G, R (and a fourth byte) per pixel. Any
// thread.
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

class qbitmap;

struct tool_bmp_options
{
    s32 Bits = 24;          // 4, 8, 24 or 32
    bool bRLE = false;      // RLE4 at 4 bits, RLE8 at 8 bits
    bool bCoreHeader = false; // the 12-byte information header
    s32 ColorsUsed = 0;     // palette entries written (0: all)
};

// PaletteBGR holds B, G, R per entry.
std::vector<u8> tool_WriteBMP(s32 Width, s32 Height, const tool_bmp_options& Options, const std::vector<u8>& Pixels,
                              const std::vector<u8>& PaletteBGR);

// Bits 16, 24 or 32; bRLE writes image type 10, else type 2.
std::vector<u8> tool_WriteTGA(s32 Width, s32 Height, s32 Bits, bool bRLE, bool bTopLeft,
                              const std::vector<u8>& Pixels);

// Reads a .qbmp, .bmp or .tga file by its extension (no placeholder); false
// with the reason on stderr.
bool tool_ReadBitmap(qbitmap& Bm, const char* pName);

// What in a BMP file image the engine's reader does not take, in plain words
// with the way out (an information header of 108 or 124 bytes, 1 or 16 bits
// a pixel, top-down rows, bit-field compression); "" when none of these.
std::string tool_DescribeBmpRefusal(const u8* pData, size_t Size);

// The work of "bitmap convert": Format (1..72), Mips (0..16) and Colours
// (16 or 256) are ignored when negative; OUT is .qbmp or .tga. Returns the
// exit status (0 done, 1 failed, 2 bad request).
int tool_ConvertBitmap(const char* pIn, const char* pOut, s32 Format, s32 Mips, s32 Colours);
