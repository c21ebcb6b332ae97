// The draw-state list's file form ("DrawStates.bin" in the cache folder, see
// gldev_GetDrawStates): read, checked and written without a device or a GL
// context, by the game and by the data tool, which runs this same reader.
// Plain functions: any thread.
#pragma once

#include "Quendle/Bravik/Linux/d3d8_types.h"

#include <cstddef>
#include <vector>

// One combination of states a probe draw gave GL, by the device states it was
// drawn with: a record of the list, stored as its bytes (u32 fields, no padding).
struct gldev_draw_state
{
    u32 FVF, Stride, Type, Index; // Type: D3DPT_*; Index: 0 none, 1 16-bit, 2 32-bit
    u32 Lights, Spots;            // the enabled lights (at most 8); bit i: the i-th is a spot light
    u32 TexFormat[8];             // D3DFMT_* of the texture of each stage the program samples, 0 none
    u32 TexKind[8];               // bit 0: width a power of two, bit 1: height; bits 8..15: levels
    u32 RS[D3DRS_MAX];
    u32 TSS[8][D3DTSS_MAX];
};

constexpr char GLDEV_DRAW_STATES_MAGIC[8] = {'D', 'K', 'D', 'R', 'A', 'W', 'S', '1'};
// A list of another version is refused, and replaced by the next load's.
constexpr u32 GLDEV_DRAW_STATES_VERSION = 2;
constexpr u32 GLDEV_DRAW_STATES_MAX = 1024; // records a list holds
constexpr u32 GLDEV_DRAW_STATES_MAX_STRIDE = 512;
constexpr u32 GLDEV_DRAW_STATES_MAX_LIGHTS = 8;
constexpr size_t GLDEV_DRAW_STATES_HEADER = sizeof(GLDEV_DRAW_STATES_MAGIC) + 3 * sizeof(u32);

// Why the device cannot draw a record (its primitive type, vertex layout,
// stride, index size, light count or a texture format names nothing it
// draws); NULL when it can.
const char* gldev_UndrawableReason(const gldev_draw_state& R);

// Reads a list's bytes into Out: its records, in order. A record the device
// will not draw (gldev_UndrawableReason) has a line naming pWhere, the record
// and why (the first 8 such records; a last line counts the rest). False,
// with one line naming pWhere and the check, for bytes that are no list, a
// list of another version, or a damaged one (its size, count or checksum);
// Out is then empty.
bool gldev_ReadDrawStates(const void* pData, size_t Size, const char* pWhere, std::vector<gldev_draw_state>& Out);

// The bytes of a list of the records (the first GLDEV_DRAW_STATES_MAX of
// them); none for no records.
std::vector<u8> gldev_WriteDrawStates(const std::vector<gldev_draw_state>& Records);
// The checksum a list ends with: FNV-1a 64 of the Size bytes before it.
u64 gldev_DrawStatesChecksum(const void* pData, size_t Size);
