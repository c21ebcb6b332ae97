/*
 * Checks the byte stream through its public calls: how its block follows the content, how typed
 * values are laid out, how edits, searches and copies behave, and what remains after a failed load
 * or a refused allocation. Contents are compared as byte vectors, separately from capacity,
 * because the block can stay larger than the content needs until the next append.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "q_bytestream.h"
#include "q_memory.h"
#include "test_support.h"

namespace
{
// Copies the content only, so spare capacity past GetLength() stays out of the comparison.
std::vector<u8> qbytestream_test_Bytes(const qbytestream& s)
{
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetLength());
}
} // namespace

TEST(qbytestream, BlockFollowsTheContent)
{
    qbytestream s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 16);

    const u8 Nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The expected capacities leave 8 bytes of a block unavailable for data: 9 + 8 = 17 no longer
    // fits 16, so the next step is 32.
    s.Append(Nine, 9);
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(s.GetLength(), 9);

    // Growing 100 bytes, cutting back to 10, then appending one byte shrinks
    // the block to the step that holds 11 bytes.
    std::vector<u8> Big(100, 0xAB);
    // 9 + 100 = 109 bytes, and with the 8 extra bytes 117, which fits 128.
    s.Append(Big.data(), 100);
    EXPECT_EQ(s.GetCapacity(), 128);
    // Delete takes an offset and a count and returns the new length, 109 - 99 = 10. It leaves the
    // block at 128; the next append resizes it.
    EXPECT_EQ(s.Delete(10, 99), 10);
    EXPECT_EQ(s.GetCapacity(), 128);
    s.Append(u8(0xCD));
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(qbytestream_test_Bytes(s), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB, 0xCD}));

    // A length that fills the 8 data bytes of a block needs the next step
    // for a terminator.
    qbytestream t(Nine, 8);
    EXPECT_EQ(t.GetCapacity(), 16);
    EXPECT_TRUE(t.ReserveTerminator());
    EXPECT_EQ(t.GetCapacity(), 32);
    EXPECT_EQ(t.GetLength(), 8);
}

TEST(qbytestream, TypedAppendsAreLittleEndian)
{
    qbytestream s;
    s += s32(1);
    // Text adds its three characters with neither a terminating zero nor a length.
    s += "abc";
    s += u16(0x0201);
    s += s8(-1);
    s += 'z';
    // 1.0f is 0x3F800000, so its lowest byte comes first: 00 00 80 3F.
    s += 1.0f;
    s += u32(0xA1B2C3D4u);
    EXPECT_EQ(qbytestream_test_Bytes(s),
              (std::vector<u8>{0x01, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0x01, 0x02, 0xFF, 'z', 0x00, 0x00, 0x80, 0x3F,
                               0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST(qbytestream, InsertDeleteFindAndAssign)
{
    qbytestream s("abcdef", 6);
    s.Insert(3, "XY", 2);
    s.Insert(0, u8('>'));
    EXPECT_EQ(qbytestream_test_Bytes(s), (std::vector<u8>{'>', 'a', 'b', 'c', 'X', 'Y', 'd', 'e', 'f'}));
    // The source changes while it is being read: its nine old bytes must land whole between ">a"
    // and "bcXYdef", giving 18.
    s.Insert(2, s); // its own bytes
    EXPECT_EQ(s.GetLength(), 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetBuffer()), 18), ">a>abcXYdefbcXYdef");
    EXPECT_EQ(s.Delete(0, 11), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetBuffer()), 7), "bcXYdef");

    EXPECT_EQ(s.Find(u8('X')), 2);
    EXPECT_EQ(s.Find(u8('X'), 3), -1);
    EXPECT_EQ(s.Find(qbytestream("Yd", 2)), 3);
    EXPECT_EQ(s.Find(qbytestream("Yd", 2), 4), -1);
    EXPECT_EQ(s.Find(qbytestream(), 5), 5); // an empty stream is found at the start
    // The pattern has 8 bytes and the stream 7, so the search must give -1.
    EXPECT_EQ(s.Find(qbytestream("bcXYdefg", 8)), -1);

    qbytestream Copy(s);
    const qbytestream& Same = Copy;
    Copy = Same; // self-assignment keeps the bytes
    EXPECT_EQ(qbytestream_test_Bytes(Copy), qbytestream_test_Bytes(s));
    Copy = u8(7);
    EXPECT_EQ(qbytestream_test_Bytes(Copy), (std::vector<u8>{7}));
    Copy[0] = 9;
    EXPECT_EQ(Copy[0], 9);
    qbytestream Moved(std::move(s));
    EXPECT_EQ(Moved.GetLength(), 7);
    s.Clear();
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(qbytestream, Files)
{
    dumkin_test::temp_dir Dir;
    const std::string Name = Dir.File("bytes.bin");
    qbytestream Out;
    // u8(i) wraps after 255, so the file holds each byte value, zero included, then 0 to 43 again.
    for (int i = 0; i < 300; ++i)
        Out += u8(i);
    ASSERT_TRUE(Out.SaveFile(Name.c_str()));
    EXPECT_EQ(dumkin_test::ReadFileBytes(Name).size(), 300u);

    // Starts with content, so a load that appended instead of replacing would show.
    qbytestream In("xy", 2);
    ASSERT_TRUE(In.LoadFile(Name.c_str()));
    EXPECT_EQ(qbytestream_test_Bytes(In), qbytestream_test_Bytes(Out));

    // A missing file leaves the stream as it was.
    qbytestream Keep("xy", 2);
    EXPECT_FALSE(Keep.LoadFile(Dir.File("missing.bin").c_str()));
    EXPECT_EQ(qbytestream_test_Bytes(Keep), (std::vector<u8>{'x', 'y'}));

    // Saving an empty stream succeeds and empties the file; loading it then replaces the 300 bytes
    // in In with none.
    ASSERT_TRUE(qbytestream().SaveFile(Name.c_str()));
    ASSERT_TRUE(In.LoadFile(Name.c_str()));
    EXPECT_EQ(In.GetLength(), 0);
}

TEST(qbytestream, UnchangedWhenTheHeapRefuses)
{
    qbytestream s("abc", 3);
    const std::vector<u8> Big(100, 1);
    // Set right before the append, so the request for a larger block is the one refused.
    q_MemFailAfter(0);
    s.Append(Big.data(), 100);
    EXPECT_EQ(qbytestream_test_Bytes(s), (std::vector<u8>{'a', 'b', 'c'}));
    EXPECT_EQ(s.GetCapacity(), 16);

    // A stream whose first block was refused reads as empty and works later.
    q_MemFailAfter(0);
    qbytestream Empty;
    EXPECT_EQ(Empty.GetLength(), 0);
    EXPECT_EQ(Empty.GetCapacity(), 0);
    EXPECT_EQ(Empty.Find(u8(1)), -1);
    // The refusal covers one request, so this append gets its block without the hook being reset.
    Empty += u8(5);
    EXPECT_EQ(qbytestream_test_Bytes(Empty), (std::vector<u8>{5}));
}
