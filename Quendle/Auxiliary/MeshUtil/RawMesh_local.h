// Shared by the raw mesh reader and writer: the texts of the enumerated
// fields and their stored values.
#pragma once

#include <cstddef>

#include "q_plus.h"
#include "q_types.h"

// Translates between the numbers stored for enumerated mesh fields and the words used in the text
// file. Each table pairs words with values, and two templates search it in either direction,
// taking the table's size from its array type. Both fall back to the value 0 when nothing matches.
// A separate helper limits counts to a range.
struct rawmesh_enum
{
    const char* pText;
    s32 Value;
};

inline const rawmesh_enum s_RawMeshIllumination[] = {{"DYNAMIC", 1}, {"DYNAMIC_I", 2}, {"LIGHTMAP", 3}, {"NONE", 0}};
inline const rawmesh_enum s_RawMeshComposition[] = {{"OVERWRITE", 1}, {"ADD", 2}, {"SUB", 3}, {"MUL", 4}, {"NONE", 0}};
inline const rawmesh_enum s_RawMeshChanel[] = {
    {"TEXTURE_AUTOGEN", 1}, {"TEXTURE", 2}, {"VERTEX", 3}, {"CONSTANT", 4}, {"NONE", 0}};
inline const rawmesh_enum s_RawMeshTextureType[] = {
    {"BASE1", 1},          {"BASE2", 2},      {"BASE3", 3},         {"BASE4", 4},         {"BLEND_RGB", 5},
    {"BLEND_RG", 6},       {"BLEND_R", 7},    {"OPACITY_ALPHA", 8}, {"OPACITY_PUNCH", 9}, {"ENVMAP", 10},
    {"SPECULAR", 11},      {"ANISOTROPIC", 12}, {"BUMP", 13},       {"INTENSITY", 14},    {"NORMAL", 15},
    {"SELF_ILLUM", 16},    {"LIGHTMAP", 17},  {"NONE", 0}};
inline const rawmesh_enum s_RawMeshAddress[] = {{"WRAP", 1}, {"CLAMP", 2}, {"MIRROR", 3}, {"NONE", 0}};
// The one table whose value 0 isn't NONE: an unknown text read through it yields 0, which means
// POINT.
inline const rawmesh_enum s_RawMeshFiltering[] = {{"POINT", 0}, {"BILINEAR", 1}, {"TRILINEAR", 2}, {"ANISOTROPIC", 3}};
inline const rawmesh_enum s_RawMeshUVWAnimMode[] = {{"LOOP", 1}, {"RELATIVE", 2}, {"NONE", 0}};
inline const rawmesh_enum s_RawMeshPlayType[] = {{"FORWARD", 1}, {"REVERSE", 2}, {"PING_PONG", 3}, {"RANDOM", 4}, {"NONE", 0}};
inline const rawmesh_enum s_RawMeshTinting[] = {{"ADD", 1}, {"MUL", 2}, {"REPL", 3}, {"NONE", 0}};

template <size_t N> inline s32 rawmesh_EnumValue(const rawmesh_enum (&Table)[N], const char* pText)
{
    for (const rawmesh_enum& e : Table)
        if (!q_strcmp(e.pText, pText))
            return e.Value;
    // An unknown text is not told apart from the text that stands for 0.
    return 0;
}

// Texts of values outside the table are written as the value 0's text.
template <size_t N> inline const char* rawmesh_EnumText(const rawmesh_enum (&Table)[N], s32 Value)
{
    for (const rawmesh_enum& e : Table)
        if (e.Value == Value)
            return e.pText;
    // A second search, as the entry for 0 may stand anywhere: a filtering value of 7 gives POINT.
    for (const rawmesh_enum& e : Table)
        if (e.Value == 0)
            return e.pText;
    return "NONE";
}


inline s32 rawmesh_ClampCount(s32 v, s32 Max)
{
    // With a Max of 4, -1 gives 0, 3 stays 3 and 7 gives 4.
    return v < 0 ? 0 : (v > Max ? Max : v);
}
