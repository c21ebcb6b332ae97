// The draw-state list's file form. Little-endian, no padding:
//   0  "DKDRAWS1"
//   8  version u32 (2; 1 summed its checksum from another start than FNV-1a's)
//  12  record bytes u32 (sizeof(gldev_draw_state): 2136)
//  16  count u32 (at most 1024)
//  20  count records, each its u32 fields in order: FVF, stride, primitive
//      type, index size, lights, spots, 8 texture formats, 8 texture kinds,
//      256 render states, 8 x 32 texture-stage states
//  ..  FNV-1a 64 of every byte before it
// The list is a cache: whatever it holds, the worst it may do is cost the
// time of drawing it, so every count and size is checked before a record is
// read; a record the device cannot draw is read, and left when drawing.
#include "Quendle/Bravik/Linux/gl_drawstates.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Quendle/Bravik/Linux/d3d8_device.h"
#include "q_debug.h"
#include "q_fnv.h"
#include "q_reader.h"

static_assert(std::has_unique_object_representations_v<gldev_draw_state>, "a record has no padding bytes");
static_assert(sizeof(gldev_draw_state) % sizeof(u32) == 0, "a record is u32 fields");

namespace
{
constexpr u32 DRAWSTATES_FIELDS = sizeof(gldev_draw_state) / sizeof(u32);
constexpr u32 DRAWSTATES_LOGGED_LEFT = 8; // records the device will not draw that are named one a line
} // namespace

const char* gldev_UndrawableReason(const gldev_draw_state& R)
{
    // The type and the formats are checked against the device's own before
    // a word becomes one: a word from the file may hold any value.
    if (R.Type < D3DPT_POINTLIST || R.Type > D3DPT_TRIANGLEFAN ||
        d3d_GetVertexCount((D3DPRIMITIVETYPE)R.Type, 1) == 0)
        return "its primitive type is none the device draws";
    const u32 Size = d3d_GetFVFSize(R.FVF);
    if (Size == 0)
        return "its vertex layout has no position";
    if (R.Stride < Size || R.Stride > GLDEV_DRAW_STATES_MAX_STRIDE)
        return "its stride does not hold its vertex or passes 512 bytes";
    if (R.Index > 2)
        return "its index size is none of 0, 16 and 32 bits";
    if (R.Lights > GLDEV_DRAW_STATES_MAX_LIGHTS)
        return "it names more than 8 lights";
    for (u32 s = 0; s < 8; s++)
    {
        const u32 Word = R.TexFormat[s];
        if (!Word)
            continue;
        if (Word > D3DFMT_DXT5)
            return "a texture format is none the device makes";
        const D3DFORMAT Format = (D3DFORMAT)Word;
        if (d3d_GetFormatPitch(Format, 1) == 0 || Format == D3DFMT_INDEX16 || Format == D3DFMT_INDEX32)
            return "a texture format is none the device makes";
    }
    return nullptr;
}

u64 gldev_DrawStatesChecksum(const void* pData, size_t Size)
{
    return q_Fnv1a64(pData, Size);
}

bool gldev_ReadDrawStates(const void* pData, size_t Size, const char* pWhere, std::vector<gldev_draw_state>& Out)
{
    Out.clear();
    if (!pWhere)
        pWhere = "the draw-state list";
    qreader In(pData, pData ? Size : 0);
    char Magic[sizeof(GLDEV_DRAW_STATES_MAGIC)] = {};
    if (Size < GLDEV_DRAW_STATES_HEADER + sizeof(u64) || !In.ReadBytes(Magic, sizeof(Magic)) ||
        std::memcmp(Magic, GLDEV_DRAW_STATES_MAGIC, sizeof(Magic)) != 0)
    {
        q_DebugMsg("gldev_ReadDrawStates: %s: not a draw-state list (%zu bytes)\n", pWhere, pData ? Size : (size_t)0);
        return false;
    }
    const u32 Version = In.ReadU32(), RecordBytes = In.ReadU32(), Count = In.ReadU32();
    if (Version != GLDEV_DRAW_STATES_VERSION || RecordBytes != sizeof(gldev_draw_state))
    {
        q_DebugMsg("gldev_ReadDrawStates: %s: a list of another version (%u, records of %u bytes)\n", pWhere, Version,
                   RecordBytes);
        return false;
    }
    if (Count > GLDEV_DRAW_STATES_MAX ||
        Size != GLDEV_DRAW_STATES_HEADER + (size_t)Count * sizeof(gldev_draw_state) + sizeof(u64))
    {
        q_DebugMsg("gldev_ReadDrawStates: %s: damaged, %zu bytes for %u records (at most %u)\n", pWhere, Size, Count,
                   GLDEV_DRAW_STATES_MAX);
        return false;
    }
    const size_t Body = Size - sizeof(u64);
    qreader Tail(static_cast<const u8*>(pData) + Body, sizeof(u64));
    if (gldev_DrawStatesChecksum(pData, Body) != Tail.ReadU64())
    {
        q_DebugMsg("gldev_ReadDrawStates: %s: damaged, its checksum does not match its %u records\n", pWhere, Count);
        return false;
    }
    Out.reserve(Count);
    u32 Left = 0;
    for (u32 i = 0; i < Count; i++)
    {
        u32 Fields[DRAWSTATES_FIELDS];
        for (u32& f : Fields)
            f = In.ReadU32();
        gldev_draw_state R;
        std::memcpy(&R, Fields, sizeof(R));
        if (const char* pWhy = gldev_UndrawableReason(R))
        {
            if (Left < DRAWSTATES_LOGGED_LEFT)
                q_DebugMsg("gldev_ReadDrawStates: %s: record %u will not be drawn, %s\n", pWhere, i, pWhy);
            Left++;
        }
        Out.push_back(R);
    }
    if (Left > DRAWSTATES_LOGGED_LEFT)
        q_DebugMsg("gldev_ReadDrawStates: %s: %u more records will not be drawn, none the device draws\n", pWhere,
                   Left - DRAWSTATES_LOGGED_LEFT);
    return true;
}

std::vector<u8> gldev_WriteDrawStates(const std::vector<gldev_draw_state>& Records)
{
    const size_t Count = std::min<size_t>(Records.size(), GLDEV_DRAW_STATES_MAX);
    if (Count == 0)
        return {};
    std::vector<u8> Bytes(GLDEV_DRAW_STATES_HEADER + Count * sizeof(gldev_draw_state) + sizeof(u64));
    u8* p = Bytes.data();
    const auto Put = [&p](u32 Value) {
        for (u32 b = 0; b < 4; b++)
            *p++ = (u8)(Value >> (8 * b));
    };
    std::memcpy(p, GLDEV_DRAW_STATES_MAGIC, sizeof(GLDEV_DRAW_STATES_MAGIC));
    p += sizeof(GLDEV_DRAW_STATES_MAGIC);
    Put(GLDEV_DRAW_STATES_VERSION);
    Put((u32)sizeof(gldev_draw_state));
    Put((u32)Count);
    for (size_t i = 0; i < Count; i++)
    {
        u32 Fields[DRAWSTATES_FIELDS];
        std::memcpy(Fields, &Records[i], sizeof(Fields));
        for (u32 f : Fields)
            Put(f);
    }
    const size_t Body = Bytes.size() - sizeof(u64);
    const u64 Sum = gldev_DrawStatesChecksum(Bytes.data(), Body);
    for (u32 b = 0; b < 8; b++)
        *p++ = (u8)(Sum >> (8 * b));
    return Bytes;
}
