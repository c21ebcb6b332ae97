// qcolor: 32-bit colour, bytes in memory order blue, green, red, alpha, which is the
// packed value 0xAARRGGBB read little-endian. Plain values: any thread.
#pragma once

#include "q_types.h"

struct qcolor
{
    u8 B, G, R, A;

    qcolor() = default;  // components left unset
    explicit qcolor(u32 argb) { Set(argb); }
    qcolor(u8 r, u8 g, u8 b, u8 a = 255) : B(b), G(g), R(r), A(a) {}

    void Set(u32 argb)
    {
        B = (u8)argb; G = (u8)(argb >> 8); R = (u8)(argb >> 16); A = (u8)(argb >> 24);
    }
    void Set(u8 r, u8 g, u8 b, u8 a = 255) { R = r; G = g; B = b; A = a; }
    // The packed 0xAARRGGBB value.
    u32 Get() const { return (u32)B | ((u32)G << 8) | ((u32)R << 16) | ((u32)A << 24); }

    bool operator==(const qcolor& c) const { return Get() == c.Get(); }
    bool operator!=(const qcolor& c) const { return Get() != c.Get(); }
};

static_assert(sizeof(qcolor) == 4, "qcolor is four bytes");
