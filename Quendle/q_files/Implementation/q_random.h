// The engine's random numbers: the qrandom linear congruential generator and
// the free functions over its one global instance. A qrandom belongs to one
// thread at a time; the global instance is the main thread's.
#pragma once

#include "q_types.h"

struct vector2;
struct vector3;
struct qcolor;

class qrandom
{
public:
    constexpr qrandom() : m_Seed(2) {}
    constexpr explicit qrandom(s32 Seed) : m_Seed(Seed) {}

    void srand(s32 Seed) { m_Seed = Seed; }
    s32 GetSeed() const { return m_Seed; }

    // 0 to 32767; every draw below advances the seed exactly once per number.
    s32 rand();
    // Min to Max inclusive; the bounds may come in either order.
    s32 irand(s32 Min, s32 Max);
    // Min to Max inclusive, in steps of (Max - Min) / 32767.
    f32 frand(f32 Min, f32 Max);
    // Components drawn last to first: y then x.
    vector2 v2rand(f32 XMin, f32 XMax, f32 YMin, f32 YMax);
    // Components drawn last to first: z, y, then x.
    vector3 v3rand(f32 XMin, f32 XMax, f32 YMin, f32 YMax, f32 ZMin, f32 ZMax);
    // Blue, green and red drawn in that order; alpha as given.
    qcolor color(u8 Alpha);

private:
    s32 m_Seed;
};

s32 q_rand();
s32 q_irand(s32 Min, s32 Max);
f32 q_frand(f32 Min, f32 Max);
void q_srand(s32 Seed);
// Seed 2, as at start-up.
void q_ResetRand();
