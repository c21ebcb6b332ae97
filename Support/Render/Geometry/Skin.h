// CPU skinning of character parts into dynamic vertices (position, normal,
// diffuse, specular, n texture pairs; 32 + 8n bytes each). The weighted form
// has vectorised x86-64 paths (SSE, AVX2) whose results equal the scalar path
// bit for bit. Any thread (pure functions over the caller's arrays).
#pragma once

#include "q_types.h"

struct matrix4;
struct npc_part_skin;

constexpr s32 SKIN_OUT_BASE = 32; // bytes of a dynamic vertex before its texture pairs

// One bone per vertex: M = bones[vertex bone] (identity past Count).
void skin_Single(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular, u8* pOut);
// Up to four weighted bones per vertex, no renormalisation; bones past Count use the identity.
void skin_WeightedScalar(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                         u8* pOut);
// The same sums with SSE, prefetching the vertex's prefetch bones; equals the scalar form exactly.
void skin_WeightedSSE(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                      u8* pOut);
// The same sums with AVX2, one vertex's position and normal per register; equals the scalar form exactly.
// Call only when skin_HasAVX2().
void skin_WeightedAVX2(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                      u8* pOut);
// The widest of the two the processor has (probed once).
void skin_WeightedVector(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                         u8* pOut);
// The vectorised form when the processor has SSE (probed once), else the scalar one.
void skin_Weighted(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular, u8* pOut);
// Whether the vectorised form is in use.
qbool skin_HasVector();
// Whether the processor runs the AVX2 form.
qbool skin_HasAVX2();
// The form skin_Weighted uses: "AVX2", "SSE" or "scalar".
const char* skin_VectorName();
