#include <gtest/gtest.h>

#include <cstring>

#include "q_fnv.h"

// The published test vectors of FNV-1a (the hash's reference suite), the
// empty string giving the offset basis itself; pieces folded one after
// another hash as the whole.
TEST(q_fnv, StandardVectorsAndPieces)
{
    struct row
    {
        const char* pText;
        u64 Hash64;
        u32 Hash32;
    };
    const row Rows[] = {
        {"", 0xcbf29ce484222325ull, 0x811c9dc5u},
        {"a", 0xaf63dc4c8601ec8cull, 0xe40c292cu},
        {"foobar", 0x85944171f73967e8ull, 0xbf9cf968u},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pText);
        const size_t n = std::strlen(r.pText);
        EXPECT_EQ(q_Fnv1a64(r.pText, n), r.Hash64);
        EXPECT_EQ(q_Fnv1a32(r.pText, n), r.Hash32);
        u64 h64 = Q_FNV1A64_START;
        u32 h32 = Q_FNV1A32_START;
        for (size_t i = 0; i < n; i++)
        {
            h64 = q_Fnv1a64Byte(h64, static_cast<u8>(r.pText[i]));
            h32 = q_Fnv1a32Byte(h32, static_cast<u8>(r.pText[i]));
        }
        EXPECT_EQ(h64, r.Hash64);
        EXPECT_EQ(h32, r.Hash32);
    }
    EXPECT_EQ(q_Fnv1a64("bar", 3, q_Fnv1a64("foo", 3)), 0x85944171f73967e8ull);
    EXPECT_EQ(q_Fnv1a32("bar", 3, q_Fnv1a32("foo", 3)), 0xbf9cf968u);
}
