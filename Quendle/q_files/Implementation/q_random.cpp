#include "q_random.h"

#include "q_color.h"
#include "q_vector.h"

// The global generator starts with seed 2 before any code runs (constant
// initialisation), so draws made by static initialisers are reproducible too.
static constinit qrandom s_RandomGlobal;

s32 qrandom::rand()
{
    // 32-bit wrap-around is part of the sequence: compute unsigned.
    u32 Next = (u32)m_Seed * 214013u + 2531011u;
    m_Seed = (s32)Next;
    return (s32)((Next >> 16) & 0x7FFF);
}

s32 qrandom::irand(s32 Min, s32 Max)
{
    // A reversed range used to divide by zero (Max = Min - 1) or give values
    // outside both bounds; take it as the same range the right way round.
    if (Max < Min)
    {
        s32 Swap = Min;
        Min = Max;
        Max = Swap;
    }
    // The width of a full s32 range does not fit an s32.
    s64 Range = (s64)Max - (s64)Min + 1;
    return (s32)((s64)Min + (s64)rand() % Range);
}

f32 qrandom::frand(f32 Min, f32 Max)
{
    // 3.0518509e-05f is the float nearest 1/32767, so a draw of 32767 gives Max.
    return Min + (f32)rand() * 3.0518509e-05f * (Max - Min);
}

vector2 qrandom::v2rand(f32 XMin, f32 XMax, f32 YMin, f32 YMax)
{
    vector2 v;
    v.y = frand(YMin, YMax);
    v.x = frand(XMin, XMax);
    return v;
}

vector3 qrandom::v3rand(f32 XMin, f32 XMax, f32 YMin, f32 YMax, f32 ZMin, f32 ZMax)
{
    vector3 v;
    v.z = frand(ZMin, ZMax);
    v.y = frand(YMin, YMax);
    v.x = frand(XMin, XMax);
    return v;
}

qcolor qrandom::color(u8 Alpha)
{
    qcolor c;
    c.B = (u8)irand(0, 255);
    c.G = (u8)irand(0, 255);
    c.R = (u8)irand(0, 255);
    c.A = Alpha;
    return c;
}

s32 q_rand() { return s_RandomGlobal.rand(); }
s32 q_irand(s32 Min, s32 Max) { return s_RandomGlobal.irand(Min, Max); }
f32 q_frand(f32 Min, f32 Max) { return s_RandomGlobal.frand(Min, Max); }
void q_srand(s32 Seed) { s_RandomGlobal.srand(Seed); }
void q_ResetRand() { s_RandomGlobal.srand(2); }
