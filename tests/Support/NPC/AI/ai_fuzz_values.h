// What the AI fuzz targets draw from their input: words taken in turn
// (wrapping), and property queries built from them: mostly of the kind the
// entry is listed with, with small numbers (so counts and indices land in and
// just past their lists), now and then a float's raw bits, a GUID of the
// target's small world and a text of its own list or as long as a query holds.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_types.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

struct ai_fuzz_bytes
{
    const std::uint8_t* p;
    size_t n, At = 0;
    u32 Next()
    {
        u32 v = 0;
        for (s32 i = 0; i < 4 && n > 0; i++)
            v = (v << 8) | p[At++ % n];
        return v;
    }
};

template <size_t NG, size_t NT>
prop_query ai_FuzzQuery(ai_fuzz_bytes& B, s32 ListedKind, const guid (&Guids)[NG], const char* const (&Texts)[NT])
{
    prop_query Q;
    const u32 v = B.Next();
    Q.Kind = (v & 7) == 0 || ListedKind <= 0 ? static_cast<s32>(B.Next() % 18) : ListedKind;
    const u32 w = B.Next();
    Q.Data.Int = (w & 0x700) == 0x700 ? static_cast<s32>(B.Next()) : static_cast<s32>(w % 12) - 3;
    const u32 f = B.Next();
    if (w & 0x400)
        std::memcpy(&Q.Data.Float, &f, sizeof(f));
    else
        Q.Data.Float = static_cast<f32>(static_cast<s32>(f % 2000) - 500) / 100.0f;
    Q.Data.Bool = (w & 0x800) ? TRUE : FALSE;
    Q.Data.Guid = Guids[(w >> 12) % NG];
    if ((w & 0xF0000) == 0xF0000)
    {
        std::memset(Q.Data.Text, 'A' + static_cast<char>(w % 26), sizeof(Q.Data.Text) - 1);
        Q.Data.Text[sizeof(Q.Data.Text) - 1] = 0;
    }
    else
        std::snprintf(Q.Data.Text, sizeof(Q.Data.Text), "%s", Texts[(w >> 20) % NT]);
    return Q;
}
