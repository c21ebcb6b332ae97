/*
 * Pins the layout of a colour in memory: the packed word is 0xAARRGGBB, the four-value constructor
 * takes red, green, blue, alpha, and both must give the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "q_color.h"

TEST(qcolor, MemoryOrderIsBlueGreenRedAlpha)
{
    const qcolor packed(0x80402010u);
    const qcolor bytes(0x40, 0x20, 0x10, 0x80);
    u8 raw[4];
    std::memcpy(raw, &packed, 4);
    EXPECT_EQ(raw[0], 0x10);  // blue
    EXPECT_EQ(raw[1], 0x20);  // green
    EXPECT_EQ(raw[2], 0x40);  // red
    EXPECT_EQ(raw[3], 0x80);  // alpha
    EXPECT_EQ(bytes.Get(), 0x80402010u);
    EXPECT_TRUE(packed == bytes);
    u32 word;
    std::memcpy(&word, &bytes, 4);
    EXPECT_EQ(word, 0x80402010u);  // the packed value read little-endian
}
