// CPU skinning. Both weighted forms compute, per bone k in order,
//   position: r = ((c0 * x + c1 * y) + c2 * z) + c3     (c = the bone's columns)
//   normal:   r = (c0 * x + c1 * y) + c2 * z
//   acc = acc + weight[k] * r
// from acc = 0, so that the SSE lanes and the scalar code round identically
// (the build keeps a * b + c unfused).
#include "Support/Render/Geometry/Skin.h"

#include <cstring>

#include "Support/Render/Geometry/Geom.h"
#include "q_matrix.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SKIN_HAVE_SSE 1
#else
#define SKIN_HAVE_SSE 0
#endif

namespace
{
const f32 s_SkinIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline const f32* skin_Bone(const matrix4* pBones, s32 Count, s32 Bone)
{
    return Bone < Count ? pBones[Bone].m : s_SkinIdentity;
}

// Every bone number a skin vertex can hold (a byte) to its matrix, the
// identity past the pose: the loops then look a bone up with one load.
struct skin_bone_table
{
    const f32* p[256];
    skin_bone_table(const matrix4* pBones, s32 Count)
    {
        for (s32 b = 0; b < 256; ++b)
            p[b] = skin_Bone(pBones, Count, b);
    }
};

// The colours as one 8-byte word, then the texture pairs (fixed-size copies:
// a copy of a run-time length would be a library call per vertex).
inline void skin_Tail(u8* pDst, u64 Colours, const u8* pTex, s32 Pairs)
{
    std::memcpy(pDst + 24, &Colours, 8);
    for (s32 t = 0; t < Pairs; ++t)
        std::memcpy(pDst + SKIN_OUT_BASE + 8 * t, pTex + 8 * t, 8);
}

inline u64 skin_Colours(u32 Diffuse, u32 Specular)
{
    return u64(Diffuse) | (u64(Specular) << 32);
}

// Column-major: element (row r, column c) is m[4c + r].
inline void skin_Point(const f32* m, const f32* v, f32* r)
{
    for (s32 i = 0; i < 3; ++i)
        r[i] = ((m[i] * v[0] + m[4 + i] * v[1]) + m[8 + i] * v[2]) + m[12 + i];
}
inline void skin_Direction(const f32* m, const f32* v, f32* r)
{
    for (s32 i = 0; i < 3; ++i)
        r[i] = (m[i] * v[0] + m[4 + i] * v[1]) + m[8 + i] * v[2];
}
} // namespace

void skin_Single(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular, u8* pOut)
{
    const s32 OutStride = SKIN_OUT_BASE + 8 * Skin.TexPairs;
    const u64 Colours = skin_Colours(Diffuse, Specular);
    for (s32 i = 0; i < Skin.VertexCount; ++i, pOut += OutStride)
    {
        const npc_single_vertex* pV = Skin.GetSingle(i);
        const f32* m = skin_Bone(pBones, Count, pV->Bone);
        f32 Out[6];
        skin_Point(m, pV->Pos, Out);
        skin_Direction(m, pV->Nrm, Out + 3);
        std::memcpy(pOut, Out, sizeof(Out));
        skin_Tail(pOut, Colours, reinterpret_cast<const u8*>(pV) + 28, Skin.TexPairs);
    }
}

void skin_WeightedScalar(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                         u8* pOut)
{
    const s32 OutStride = SKIN_OUT_BASE + 8 * Skin.TexPairs;
    const u64 Colours = skin_Colours(Diffuse, Specular);
    for (s32 i = 0; i < Skin.VertexCount; ++i, pOut += OutStride)
    {
        const npc_weighted_vertex* pV = Skin.GetWeighted(i);
        f32 P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
        const s32 n = pV->Count < 4 ? pV->Count : 4;
        for (s32 k = 0; k < n; ++k)
        {
            const f32* m = skin_Bone(pBones, Count, pV->Bones[k]);
            const f32 w = pV->Weights[k];
            f32 rp[3], rn[3];
            skin_Point(m, pV->Pos, rp);
            skin_Direction(m, pV->Nrm, rn);
            for (s32 c = 0; c < 3; ++c)
            {
                P[c] = P[c] + w * rp[c];
                N[c] = N[c] + w * rn[c];
            }
        }
        const f32 Out[6] = {P[0], P[1], P[2], N[0], N[1], N[2]};
        std::memcpy(pOut, Out, sizeof(Out));
        skin_Tail(pOut, Colours, reinterpret_cast<const u8*>(pV) + 60, Skin.TexPairs);
    }
}

#if SKIN_HAVE_SSE
void skin_WeightedSSE(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                      u8* pOut)
{
    const s32 OutStride = SKIN_OUT_BASE + 8 * Skin.TexPairs;
    const s32 InStride = Skin.WeightedStride();
    const s32 Pairs = Skin.TexPairs;
    const u64 Colours = skin_Colours(Diffuse, Specular);
    const skin_bone_table Bones(pBones, Count);
    const u8* pIn = reinterpret_cast<const u8*>(Skin.Weighted.data());
    for (s32 i = 0; i < Skin.VertexCount; ++i, pOut += OutStride, pIn += InStride)
    {
        const npc_weighted_vertex* pV = reinterpret_cast<const npc_weighted_vertex*>(pIn);
        // The bones the next vertices will want, chosen when the geometry loaded.
        _mm_prefetch(reinterpret_cast<const char*>(Bones.p[pV->Prefetch[0]]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(Bones.p[pV->Prefetch[1]]), _MM_HINT_T0);
        const __m128 Pos = _mm_loadu_ps(pV->Pos);
        const __m128 Nrm = _mm_loadu_ps(pV->Nrm);
        const __m128 Px = _mm_shuffle_ps(Pos, Pos, 0x00), Py = _mm_shuffle_ps(Pos, Pos, 0x55);
        const __m128 Pz = _mm_shuffle_ps(Pos, Pos, 0xAA);
        const __m128 Nx = _mm_shuffle_ps(Nrm, Nrm, 0x00), Ny = _mm_shuffle_ps(Nrm, Nrm, 0x55);
        const __m128 Nz = _mm_shuffle_ps(Nrm, Nrm, 0xAA);
        __m128 AccP = _mm_setzero_ps(), AccN = _mm_setzero_ps();
        const s32 n = pV->Count; // 0 to 4, held so when the table was built
        for (s32 k = 0; k < n; ++k)
        {
            const f32* m = Bones.p[pV->Bones[k]];
            const __m128 C0 = _mm_loadu_ps(m), C1 = _mm_loadu_ps(m + 4);
            const __m128 C2 = _mm_loadu_ps(m + 8), C3 = _mm_loadu_ps(m + 12);
            const __m128 W = _mm_set1_ps(pV->Weights[k]);
            const __m128 RN = _mm_add_ps(_mm_add_ps(_mm_mul_ps(C0, Nx), _mm_mul_ps(C1, Ny)), _mm_mul_ps(C2, Nz));
            const __m128 RP =
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(C0, Px), _mm_mul_ps(C1, Py)), _mm_mul_ps(C2, Pz)), C3);
            AccP = _mm_add_ps(AccP, _mm_mul_ps(W, RP));
            AccN = _mm_add_ps(AccN, _mm_mul_ps(W, RN));
        }
        // Position then normal (its fourth lane lands on the colours, written after).
        _mm_storeu_ps(reinterpret_cast<f32*>(pOut), AccP);
        _mm_storeu_ps(reinterpret_cast<f32*>(pOut + 12), AccN);
        skin_Tail(pOut, Colours, pIn + 60, Pairs);
    }
}

// One vertex per 256-bit register: the low half carries the position, the
// high half the normal. Each bone's first three columns are loaded into both
// halves; its fourth column goes into the low half only, the high half adding
// -0, which leaves every value (signed zeros included) as it was. So every
// lane performs the scalar form's operations in its order.
__attribute__((target("avx2"))) void skin_WeightedAVX2(const npc_part_skin& Skin, const matrix4* pBones, s32 Count,
                                                      u32 Diffuse, u32 Specular, u8* pOut)
{
    const s32 OutStride = SKIN_OUT_BASE + 8 * Skin.TexPairs;
    const s32 InStride = Skin.WeightedStride();
    const s32 Pairs = Skin.TexPairs;
    const u64 Colours = skin_Colours(Diffuse, Specular);
    const skin_bone_table Bones(pBones, Count);
    const __m256 NegZero = _mm256_set1_ps(-0.0f);
    // Lanes 0-2 position, 4-6 normal; the colours' two words fill lanes 6 and 7.
    const __m256i Order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 6, 6);
    const __m256 ColourLanes = _mm256_castsi256_ps(_mm256_set1_epi64x(s64(Colours)));
    const u8* pIn = reinterpret_cast<const u8*>(Skin.Weighted.data());
    for (s32 i = 0; i < Skin.VertexCount; ++i, pOut += OutStride, pIn += InStride)
    {
        const npc_weighted_vertex* pV = reinterpret_cast<const npc_weighted_vertex*>(pIn);
        _mm_prefetch(reinterpret_cast<const char*>(Bones.p[pV->Prefetch[0]]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(Bones.p[pV->Prefetch[1]]), _MM_HINT_T0);
        // Position (x, y, z, 1) and normal (x, y, z, 0) lie side by side.
        const __m256 PN = _mm256_loadu_ps(pV->Pos);
        const __m256 X = _mm256_permute_ps(PN, 0x00), Y = _mm256_permute_ps(PN, 0x55);
        const __m256 Z = _mm256_permute_ps(PN, 0xAA);
        __m256 Acc = _mm256_setzero_ps();
        const s32 n = pV->Count; // 0 to 4, held so when the table was built
        for (s32 k = 0; k < n; ++k)
        {
            const f32* m = Bones.p[pV->Bones[k]];
            const __m256 C0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m));
            const __m256 C1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m + 4));
            const __m256 C2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m + 8));
            const __m256 C3 =
                _mm256_blend_ps(NegZero, _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m + 12)), 0x0F);
            const __m256 W = _mm256_broadcast_ss(&pV->Weights[k]);
            const __m256 R =
                _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(C0, X), _mm256_mul_ps(C1, Y)),
                                            _mm256_mul_ps(C2, Z)),
                              C3);
            Acc = _mm256_add_ps(Acc, _mm256_mul_ps(W, R));
        }
        // Position, normal and the two colours in one 32-byte store.
        const __m256 Packed = _mm256_permutevar8x32_ps(Acc, Order);
        _mm256_storeu_ps(reinterpret_cast<f32*>(pOut), _mm256_blend_ps(Packed, ColourLanes, 0xC0));
        for (s32 t = 0; t < Pairs; ++t)
            std::memcpy(pOut + SKIN_OUT_BASE + 8 * t, pIn + 60 + 8 * t, 8);
    }
}

qbool skin_HasVector()
{
    static const qbool s_bSSE = __builtin_cpu_supports("sse") ? TRUE : FALSE;
    return s_bSSE;
}

qbool skin_HasAVX2()
{
    static const qbool s_bAVX2 = __builtin_cpu_supports("avx2") ? TRUE : FALSE;
    return s_bAVX2;
}
#else
void skin_WeightedSSE(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                      u8* pOut)
{
    skin_WeightedScalar(Skin, pBones, Count, Diffuse, Specular, pOut);
}

void skin_WeightedAVX2(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                      u8* pOut)
{
    skin_WeightedScalar(Skin, pBones, Count, Diffuse, Specular, pOut);
}

qbool skin_HasVector()
{
    return FALSE;
}

qbool skin_HasAVX2()
{
    return FALSE;
}
#endif

void skin_WeightedVector(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular,
                         u8* pOut)
{
    if (skin_HasAVX2())
        skin_WeightedAVX2(Skin, pBones, Count, Diffuse, Specular, pOut);
    else
        skin_WeightedSSE(Skin, pBones, Count, Diffuse, Specular, pOut);
}

const char* skin_VectorName()
{
    return skin_HasAVX2() ? "AVX2" : skin_HasVector() ? "SSE" : "scalar";
}

void skin_Weighted(const npc_part_skin& Skin, const matrix4* pBones, s32 Count, u32 Diffuse, u32 Specular, u8* pOut)
{
    if (skin_HasVector())
        skin_WeightedVector(Skin, pBones, Count, Diffuse, Specular, pOut);
    else
        skin_WeightedScalar(Skin, pBones, Count, Diffuse, Specular, pOut);
}
