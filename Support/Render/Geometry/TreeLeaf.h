// Tree-leaf resources (".tree"): one five-corner leaf shape with its texture
// pairs, a material and the leaf positions kept by the DecimationRate
// setting, with the per-leaf texture pairs and indices the leaf clusters draw.
// Main thread only.
#pragma once

#include <vector>

#include "q_bbox.h"
#include "q_types.h"
#include "q_vector.h"

class qreader;

constexpr s32 TREELEAF_HEADER_SIZE = 144;
constexpr s32 TREELEAF_MAX_LEAVES = 13107; // 5 vertices a leaf stay within 16-bit indices

// Leaves kept of N at DecimationRate Rate: at least a third and one, at most N (none of none).
s32 treeleaf_KeptCount(s32 N, f32 Rate);

struct treeleaf
{
    s32 LeafCount = 0;
    std::vector<vector3> Positions;
    vector3 Corners[5];
    f32 UVs[5][2] = {};
    s32 Material = -1;
    bbox BBox;
    std::vector<u8> Buffer; // per leaf 5 texture pairs (40 bytes), then per leaf 12 u16 indices

    ~treeleaf();
    // Reads a ".tree" image; false (one logged line, nothing kept) on a bad file.
    qbool Read(qreader& In, const char* pName, f32 Rate);
    void Release();
    const u16* GetIndices() const
    {
        return reinterpret_cast<const u16*>(Buffer.data() + static_cast<size_t>(LeafCount) * 40);
    }
};

// The "TreeLeaf" loader record (referenced so that static linking keeps it).
const void* treeleaf_GetLoader();
