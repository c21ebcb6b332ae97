/*
 * Pins down the bit layout and the behaviour of the bit stream and of the packer that gathers bits
 * before handing them to a stream. Layout tests write from an empty stream and compare the result
 * as text of '0' and '1'; round-trip tests write fields in a row, set the cursor back and read
 * them in the same order, since the stream keeps no field boundaries. Further tests cover buffer
 * growth, non-finite floats and attached buffers that are too short. The packer tests run one
 * generated series of writes directly and through the packer, and demand equal streams.
 */
#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Auxiliary/Parsing/bitpacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "q_color.h"
#include "q_math.h"
#include "q_matrix.h"
#include "q_quaternion.h"
#include "q_vector.h"

namespace
{
// The first Count bits of a stream as '0' and '1' characters.
std::string bitstream_Bits(const bitstream& Bs, s32 Count)
{
    // Bit 0 is the highest bit of the first byte, so bit 9 is read from p[1] after a shift by 6.
    // Count is not checked against the buffer; callers pass no more bits than the stream holds.
    std::string s;
    const u8* p = Bs.GetDataPtr();
    for (s32 i = 0; i < Count; ++i)
        s += (p[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
}

// The low Width bits of Value, highest first, in the order the stream stores them: (5, 3) gives
// "101". Width may be 32 at most, since a longer shift of a u32 is undefined.
std::string bitstream_Binary(u32 Value, s32 Width)
{
    std::string s;
    for (s32 i = Width - 1; i >= 0; --i)
        s += (Value >> i) & 1 ? '1' : '0';
    return s;
}
} // namespace

TEST(Bitstream, VariableLengthCodings)
{
    // Adjacent literals mark the parts of a code. An unsigned value has four bits of width and
    // then that many bits: 5 is "0011" "101". Width 15 means 32 plain bits follow, so 20000, which
    // needs 15 bits itself, takes 36 in all, while 16383 still fits the 14-bit form. A signed
    // value puts a sign bit before its magnitude. A float starts with 0 before its raw 32 bits,
    // with "10" before a whole number, or is just "11" for zero. The ranged -3 is stored as its
    // distance 2 from -5, in three bits because the range spans 7.
    struct row
    {
        const char* pName;
        std::function<void(bitstream&)> Write;
        std::string Bits;
    };
    const row Rows[] = {
        {"u32 0", [](bitstream& b) { b.WriteVariableLenU32(0); }, "0000"},
        {"u32 5", [](bitstream& b) { b.WriteVariableLenU32(5); }, "0011" "101"},
        {"u32 20000", [](bitstream& b) { b.WriteVariableLenU32(20000); }, std::string("1111").append(bitstream_Binary(20000, 32))},
        {"u32 16383", [](bitstream& b) { b.WriteVariableLenU32(16383); }, std::string("1110").append(bitstream_Binary(16383, 14))},
        {"s32 -1", [](bitstream& b) { b.WriteVariableLenS32(-1); }, "1" "0001" "1"},
        {"f32 3.0", [](bitstream& b) { b.WriteVariableLenF32(3.0f); }, "10" "0" "0010" "11"},
        {"f32 0.5", [](bitstream& b) { b.WriteVariableLenF32(0.5f); }, std::string("0").append(bitstream_Binary(0x3F000000, 32))},
        {"f32 -0.0", [](bitstream& b) { b.WriteVariableLenF32(-0.0f); }, "11"},
        {"ranged min = max", [](bitstream& b) { b.WriteRangedU32(7, 7, 7); }, ""},
        {"ranged s32", [](bitstream& b) { b.WriteRangedS32(-3, -5, 2); }, "010"},
        {"marker", [](bitstream& b) { b.WriteMarker(); }, bitstream_Binary(0xDEADBEEF, 32)},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        bitstream Bs;
        r.Write(Bs);
        // Writing began at bit 0 and never moved back, so the cursor and the used size must both
        // equal the length of the code.
        EXPECT_EQ(Bs.GetCursor(), static_cast<s32>(r.Bits.size()));
        EXPECT_EQ(Bs.GetNBitsUsed(), static_cast<s32>(r.Bits.size()));
        // The row with equal bounds writes no bits at all, so there is no data to look at.
        if (!r.Bits.empty())
        {
            EXPECT_EQ(bitstream_Bits(Bs, static_cast<s32>(r.Bits.size())), r.Bits);
        }
    }
}

TEST(Bitstream, VariableLengthValuesReadBack)
{
    // The values sit at the edges of the codings: 16383 and 16384 lie on both sides of the 14-bit
    // limit, 0x80000000 has a magnitude that no positive s32 can hold, and 1e20 is whole but too
    // large for an integer. A wrong width in one read would also shift the reads after it.
    bitstream Bs;
    const u32 U[] = {0, 1, 5, 16383, 16384, 0xFFFFFFFF};
    const s32 S[] = {0, -1, 7, -20000, static_cast<s32>(0x80000000), 0x7FFFFFFF};
    const f32 F[] = {0.0f, 3.0f, -7.0f, 0.5f, 1e20f, -123.25f};
    for (u32 v : U)
        Bs.WriteVariableLenU32(v);
    for (s32 v : S)
        Bs.WriteVariableLenS32(v);
    for (f32 v : F)
        Bs.WriteVariableLenF32(v);
    // Equal bounds take no bits, so the float written next starts where this call started; the
    // read below gets 7 from its bounds alone.
    Bs.WriteRangedU32(7, 7, 7);
    Bs.WriteVariableLenF32(-0.0f);
    Bs.SetCursor(0);
    for (u32 v : U)
        EXPECT_EQ(Bs.ReadVariableLenU32(), v);
    for (s32 v : S)
        EXPECT_EQ(Bs.ReadVariableLenS32(), v);
    for (f32 v : F)
        EXPECT_EQ(Bs.ReadVariableLenF32("value"), v);
    EXPECT_EQ(Bs.ReadRangedU32(7, 7), 7u);
    f32 Zero = Bs.ReadVariableLenF32("zero");
    EXPECT_EQ(Zero, 0.0f);
    // Negative zero compares equal to 0.0f, so only the sign bit shows that the short code for
    // zero comes back as positive zero.
    EXPECT_FALSE(std::signbit(Zero));
    EXPECT_FALSE(Bs.HasError());
}

TEST(Bitstream, StringAfterAFlagCrossesByteBoundaries)
{
    bitstream Bs;
    Bs.WriteFlag(1);
    EXPECT_TRUE(Bs.WriteString("ab"));
    // One flag bit, a length byte, and three characters of 8 bits, because the terminator is
    // stored and counted too. That is why the aligned stream below begins with 3 and not 2.
    EXPECT_EQ(Bs.GetCursor(), 1 + 8 + 24);
    Bs.SetCursor(0);
    EXPECT_EQ(Bs.ReadFlag(), 1);
    char Text[16];
    Bs.ReadString(Text, sizeof(Text));
    EXPECT_STREQ(Text, "ab");

    // With an aligned cursor the characters appear in the stream unchanged.
    bitstream Aligned;
    Aligned.WriteString("ab");
    const u8 Expected[] = {3, 'a', 'b', 0};
    EXPECT_EQ(std::memcmp(Aligned.GetDataPtr(), Expected, 4), 0);
}

TEST(Bitstream, StringsLongerThanTheLengthByteAreCut)
{
    bitstream Bs;
    // The length byte holds at most 255 and counts the terminator, which leaves 254 characters.
    // The 300 are cut to that and the call answers false; the 254 in the next string fit exactly
    // and it answers true.
    std::string Long(300, 'x');
    EXPECT_FALSE(Bs.WriteString(Long.c_str()));
    EXPECT_TRUE(Bs.WriteString(std::string(254, 'y').c_str()));
    const qwchar Wide[] = {u'h', 0x263A, u'!', 0};
    EXPECT_TRUE(Bs.WriteWString(Wide));
    Bs.WriteFlag(1);
    Bs.SetCursor(0);
    char Text[300];
    Bs.ReadString(Text, sizeof(Text));
    EXPECT_EQ(std::string(Text), std::string(254, 'x'));
    // Only three characters and the terminator fit here, yet the cursor must pass all 254 stored
    // ones, or the wide string after them would be read from the wrong place.
    char Small[4];
    Bs.ReadString(Small, sizeof(Small));
    EXPECT_STREQ(Small, "yyy");
    qwchar WideBack[8];
    Bs.ReadWString(WideBack, 8);
    EXPECT_EQ(std::u16string(WideBack), std::u16string(Wide));
    // The flag was written right after the wide string, so reading 1 here shows that the wide read
    // ended on the exact bit.
    EXPECT_EQ(Bs.ReadFlag(), 1);
    EXPECT_FALSE(Bs.HasError());
}

TEST(Bitstream, GrowsByHalfPlusSixteenUpToTheStep)
{
    struct row
    {
        s32 MaxGrow;
        std::vector<s32> Sizes;
    };
    // A full buffer grows by half its size plus 16, but by no more than the step: 16 becomes 16 +
    // 8 + 16 = 40, and 40 becomes 76. From 2731 the growth would be 1381, so 1024 is added and
    // gives 3755. With a step of 20 the first size is still 16, and after that the cap of 20
    // applies each time.
    const row Rows[] = {{1024, {16, 40, 76, 130, 211, 332, 514, 787, 1196, 1810, 2731, 3755, 4779}}, {20, {16, 36, 56, 76}}};
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.MaxGrow);
        bitstream Bs;
        // The 1024 row leaves the stream as constructed, so it checks the default step as well.
        if (r.MaxGrow != 1024)
            Bs.SetMaxGrowSize(r.MaxGrow);
        std::vector<s32> Sizes;
        while (Sizes.size() < r.Sizes.size())
        {
            // One bit at a time, so that no growth is stepped over and each new size is seen once.
            Bs.WriteFlag(1);
            if (Sizes.empty() || Sizes.back() != Bs.GetNBytes())
                Sizes.push_back(Bs.GetNBytes());
        }
        EXPECT_EQ(Sizes, r.Sizes);
        // Growth keeps the written bits.
        Bs.SetCursor(0);
        // Gathered into one result, as a check per bit would report thousands of failures for one
        // lost block.
        bool bAllOnes = true;
        for (s32 i = 0; i < Bs.GetNBitsUsed(); ++i)
            bAllOnes = bAllOnes && Bs.ReadFlag() == 1;
        EXPECT_TRUE(bAllOnes);
    }
}

TEST(Bitstream, ValuesOfAnyWidthReadBackAndLeaveTheirNeighbours)
{
    // The stream is given 8 of the 12 bytes, and the rest stay 0xFF as guards. A 32-bit value at
    // bit 3 touches five bytes, so the three bits before it and the 29 after it must keep their
    // ones.
    u8 Buffer[12];
    std::memset(Buffer, 0xFF, sizeof(Buffer));
    bitstream Bs;
    Bs.Init(Buffer, 8);
    Bs.SetCursor(3);
    Bs.WriteU32(0, 32);
    EXPECT_EQ(bitstream_Bits(Bs, 64), "111" + std::string(32, '0') + std::string(29, '1'));
    EXPECT_EQ(Buffer[8], 0xFF);

    bitstream B2;
    B2.WriteFlag(1);
    // Each value starts off a byte boundary. 0x12345 needs exactly 17 bits; the negative values in
    // 5 and 9 bits must get their sign back on reading; and a 64-bit value with bits above its
    // 20-bit width keeps only the low ones, here 5.
    B2.WriteU32(0x12345, 17);
    B2.WriteS32(-3, 5);
    B2.WriteS16(-2, 9);
    B2.WriteU16(0xBEEF);
    B2.WriteU64(0x0123456789ABCDEFull, 61);
    B2.WriteU64(0xFFFFFFFF00000005ull, 20);
    B2.WriteS32(-123456789);
    // In 8 bits, 0.5 scales to 127.5 of 255 steps and is stored as 128, hence the 128 / 255 read
    // back. With 32 bits the float goes in unscaled, so -2.5 returns unchanged although it lies
    // outside the range.
    B2.WriteRangedF32(0.5f, 8, 0.0f, 1.0f);
    B2.WriteRangedF32(-2.5f, 32, 0.0f, 1.0f);
    B2.WriteF32(3.25f);
    B2.WriteColor(qcolor(0x80402010u));
    B2.SetCursor(0);
    EXPECT_EQ(B2.ReadFlag(), 1);
    EXPECT_EQ(B2.ReadU32(17), 0x12345u);
    EXPECT_EQ(B2.ReadS32(5), -3);
    EXPECT_EQ(B2.ReadS16(9), -2);
    EXPECT_EQ(B2.ReadU16(), 0xBEEF);
    EXPECT_EQ(B2.ReadU64(61), 0x0123456789ABCDEFull);
    EXPECT_EQ(B2.ReadU64(20), 5ull);
    EXPECT_EQ(B2.ReadS32(), -123456789);
    EXPECT_EQ(B2.ReadRangedF32(8, 0.0f, 1.0f), 128.0f / 255.0f);
    EXPECT_EQ(B2.ReadRangedF32(32, 0.0f, 1.0f), -2.5f);
    EXPECT_EQ(B2.ReadF32("value"), 3.25f);
    EXPECT_EQ(B2.ReadColor().Get(), 0x80402010u);
    EXPECT_FALSE(B2.HasError());
}

TEST(Bitstream, CompositeValuesReadBack)
{
    bitstream Bs;
    quaternion Q(0.5f, -0.5f, 0.25f, 0.75f);
    matrix4 M;
    // Sixteen different elements, so a swapped or skipped one shows in the comparison.
    for (s32 i = 0; i < 16; ++i)
        M.m[i] = static_cast<f32>(i) * 1.5f - 4.0f;
    vector3 V(1.0f, -2.5f, 0.0f);
    radian3 R;
    R.Pitch = 0.5f;
    R.Yaw = -1.0f;
    R.Roll = 3.0f;
    vector3 Dir(0.6f, 0.0f, 0.8f);
    Bs.WriteFlag(0); // misalign everything that follows
    Bs.WriteQuaternion(Q);
    Bs.WriteMatrix4(M);
    Bs.WriteVector(V);
    Bs.WriteRangedVector(V, 16, -10.0f, 10.0f);
    Bs.WriteRadian3(R);
    Bs.WriteRangedRadian3(R, 16);
    Bs.WriteUnitVector(Dir, 32);
    // 37 bits are four whole bytes and five bits of the last one. Those five are its low bits:
    // 0x9A must come back as 0x1A, with the upper three bits zero.
    u8 Raw[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    Bs.WriteBits(Raw, 37);

    Bs.SetCursor(1);
    quaternion Q2;
    matrix4 M2;
    vector3 V2, V3, Dir2;
    radian3 R2, R3;
    // The defaults for the quaternion, the vector and the angles differ from the values written,
    // so a read that wrongly fell back to them would fail the comparisons below.
    Bs.ReadQuaternion(Q2, "rotation", quaternion(0, 0, 0, 1));
    Bs.ReadMatrix4(M2, "matrix", matrix4());
    Bs.ReadVector(V2, "vector", vector3(0, 0, 0));
    Bs.ReadRangedVector(V3, 16, -10.0f, 10.0f);
    Bs.ReadRadian3(R2, "angles", radian3(0, 0, 0));
    Bs.ReadRangedRadian3(R3, 16);
    Bs.ReadUnitVector(Dir2, 32);
    u8 Raw2[5];
    Bs.ReadBits(Raw2, 37);
    EXPECT_EQ(std::memcmp(&Q, &Q2, sizeof(Q)), 0);
    EXPECT_EQ(std::memcmp(M.m, M2.m, sizeof(M.m)), 0);
    EXPECT_EQ(V2.x, V.x);
    EXPECT_EQ(V2.y, V.y);
    EXPECT_EQ(V2.z, V.z);
    // Sixteen bits cannot hold the components exactly. The source vector put through the same
    // rounding gives the very values the read must return, so no tolerance is needed.
    vector3 Truncated = V;
    bitstream::TruncateRangedVector(Truncated, 16, -10.0f, 10.0f);
    EXPECT_EQ(V3.x, Truncated.x);
    EXPECT_EQ(V3.y, Truncated.y);
    EXPECT_EQ(V3.z, Truncated.z);
    EXPECT_EQ(R2.Pitch, R.Pitch);
    EXPECT_EQ(R2.Roll, R.Roll);
    EXPECT_NEAR(R3.Pitch, R.Pitch, 0.001f);
    EXPECT_NEAR(R3.Yaw, R.Yaw, 0.001f);
    EXPECT_NEAR(R3.Roll, R.Roll, 0.001f);
    EXPECT_NEAR(Dir2.x, Dir.x, 0.001f);
    EXPECT_NEAR(Dir2.y, Dir.y, 0.001f);
    EXPECT_NEAR(Dir2.z, Dir.z, 0.001f);
    EXPECT_EQ(std::memcmp(Raw, Raw2, 4), 0);
    EXPECT_EQ(Raw2[4], Raw[4] & 0x1F);
    EXPECT_FALSE(Bs.HasError());
}

// A float field that holds no finite number is replaced by the reader's
// default where it is read (a whole vector, rotation, quaternion or matrix
// at once): one line per value, a few per stream, names the data, the field
// and the bit where the value began; a refusing caller gets the count and
// the first field instead.
TEST(Bitstream, NonFiniteFloatsAreReplacedByTheDefaultWithALine)
{
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN(), Inf = std::numeric_limits<f32>::infinity();
    bitstream Bs;
    Bs.WriteFlag(1); // misalign: the bit positions below count from 1
    Bs.WriteF32(NaN);                                      // bit 1
    Bs.WriteVariableLenF32(-Inf);                          // bit 33
    Bs.WriteVariableLenF32(2.5f);                          // bit 66: a good value after the bad ones
    Bs.WriteVector(vector3(1.0f, NaN, 3.0f));              // bit 99
    Bs.WriteRadian3(radian3(Inf, 0.0f, 0.0f));
    Bs.WriteQuaternion(quaternion(0.0f, 0.0f, 0.0f, NaN));
    matrix4 Bad;
    Bad.Identity();
    Bad.m[14] = Inf;
    Bs.WriteMatrix4(Bad);
    // The width of 32 matters: it stores the float unscaled, so the NaN reaches the reader.
    Bs.WriteRangedF32(NaN, 32, -1.0f, 1.0f);
    Bs.WriteVariableLenF32(7.0f); // the integer form is always finite
    {
        debug_capture Log;
        Bs.SetCursor(1);
        Bs.SetName("slot1.dumkin");
        EXPECT_EQ(Bs.ReadF32("rain level", 1.0f), 1.0f);
        EXPECT_EQ(Bs.ReadVariableLenF32("Speed"), 0.0f);
        EXPECT_EQ(Bs.ReadVariableLenF32("Scale"), 2.5f);
        // Only y was written as NaN, but the good x and z are replaced too, so a vector never
        // mixes stored and default components. The angles, quaternion and matrix below follow the
        // same rule.
        vector3 V;
        Bs.ReadVector(V, "Position", vector3(10.0f, 20.0f, 30.0f));
        EXPECT_EQ(V.x, 10.0f);
        EXPECT_EQ(V.y, 20.0f);
        EXPECT_EQ(V.z, 30.0f);
        radian3 R;
        Bs.ReadRadian3(R, "Rotation", radian3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(R.Yaw, 1.0f);
        EXPECT_EQ(R.Pitch, 0.0f);
        quaternion Q;
        Bs.ReadQuaternion(Q, "key rotation", quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(Q.w, 1.0f);
        matrix4 M, Default;
        Default.Identity();
        Bs.ReadMatrix4(M, "bind matrix", Default);
        EXPECT_EQ(std::memcmp(M.m, Default.m, sizeof(M.m)), 0);
        // Called without a default, the ranged read gives -1, the low end of its range.
        EXPECT_EQ(Bs.ReadRangedF32(32, -1.0f, 1.0f, "blend"), -1.0f);
        EXPECT_EQ(Bs.ReadVariableLenF32("Count"), 7.0f);
        EXPECT_FALSE(Bs.HasError());
        // Seven bad values: two single floats, the vector, the angles, the quaternion, the matrix
        // and the ranged float. A compound counts once. The field name and bit stay those of the
        // first one.
        EXPECT_EQ(Bs.NonFiniteCount(), 7);
        EXPECT_STREQ(Bs.NonFiniteField(), "rain level");
        EXPECT_EQ(Bs.NonFiniteBit(), 1);
        EXPECT_TRUE(Log.Contains("bitstream: slot1.dumkin: rain level at bit 1 is not a finite number; 1 is used "
                                 "instead\n"))
            << Log.Get();
        EXPECT_TRUE(Log.Contains("Speed at bit 33 is not a finite number; 0 is used instead")) << Log.Get();
        EXPECT_TRUE(Log.Contains("Position at bit 99 is not a finite number; (10, 20, 30) is used instead"))
            << Log.Get();
        // A few lines per stream, then silence.
        size_t Lines = 0;
        for (char c : Log.Get())
            Lines += c == '\n';
        // All seven are counted but fewer are logged; the notice about further ones has to fit
        // within the limit as well.
        EXPECT_EQ(Lines, static_cast<size_t>(BITSTREAM_NONFINITE_LINES));
        EXPECT_TRUE(Log.Contains("(further ones are not logged)")) << Log.Get();
    }
    {
        // A refusing caller: the stream says nothing, counts afresh once cleared.
        debug_capture Log;
        // Without this the count would go on from seven and the first field would still be "rain
        // level". The cursor then returns to bit 33, where the stored infinity is read a second
        // time.
        Bs.ClearNonFinite();
        Bs.RefuseNonFinite();
        Bs.SetCursor(33);
        EXPECT_EQ(Bs.ReadVariableLenF32("Speed", 4.0f), 4.0f);
        EXPECT_EQ(Bs.NonFiniteCount(), 1);
        EXPECT_STREQ(Bs.NonFiniteField(), "Speed");
        EXPECT_EQ(Bs.NonFiniteBit(), 33);
        EXPECT_EQ(Log.Get(), "");
    }
}

TEST(Bitstream, ReadsPastTheEndReturnZeroAndFlagAnError)
{
    // The stream gets only the first two bytes, and 0xAB and 0xCD behind them show any access too
    // far. After 12 bits only 4 are left, so a read of 8 gives 0 and not the four ones still
    // there, and the cursor goes to the end.
    u8 Buffer[4] = {0xFF, 0xFF, 0xAB, 0xCD};
    bitstream Bs;
    Bs.Init(Buffer, 2);
    EXPECT_EQ(Bs.ReadU32(12), 0xFFFu);
    EXPECT_FALSE(Bs.HasError());
    EXPECT_EQ(Bs.ReadU32(8), 0u);
    EXPECT_TRUE(Bs.HasError());
    EXPECT_TRUE(Bs.IsAtEnd());
    EXPECT_EQ(Bs.ReadFlag(), 0);
    // Both output buffers are filled beforehand, because a failed read must still overwrite them:
    // the text with an empty string, the raw bytes with zeros.
    char Text[8] = "zzz";
    Bs.ReadString(Text, sizeof(Text));
    EXPECT_STREQ(Text, "");
    u8 Out[4] = {1, 2, 3, 4};
    Bs.ReadBits(Out, 32);
    EXPECT_EQ(Out[0] | Out[1] | Out[2] | Out[3], 0);

    // Writes never pass the end of an attached stream.
    Bs.ClearError();
    // Eight bits from bit 10 would end at 18, past the 16 available. The write is refused as a
    // whole; a partial one would have cleared the low six bits of Buffer[1].
    Bs.SetCursor(10);
    Bs.WriteU32(0, 8);
    EXPECT_TRUE(Bs.HasError());
    EXPECT_EQ(Buffer[1], 0xFF);
    EXPECT_EQ(Buffer[2], 0xAB);
    Bs.WriteBits(Out, 16);
    EXPECT_EQ(Buffer[2], 0xAB);
    // From bit 8 the same write ends exactly at bit 16, which is allowed. The error flag is
    // cleared first so that it speaks for this write alone.
    Bs.SetCursor(8);
    Bs.ClearError();
    Bs.WriteU32(0, 8);
    EXPECT_FALSE(Bs.HasError());
    EXPECT_EQ(Buffer[1], 0x00);
}

TEST(Bitstream, SetUpAndQueries)
{
    bitstream Bs;
    Bs.Init(10);
    EXPECT_EQ(Bs.GetNBytes(), 10);
    EXPECT_EQ(Bs.GetNBits(), 80);
    EXPECT_EQ(Bs.GetNBytesUsed(), 0);
    // Nine bits count as two used bytes, but the free bits are exact: 80 - 9 = 71.
    Bs.WriteU32(1, 9);
    EXPECT_EQ(Bs.GetNBytesUsed(), 2);
    EXPECT_EQ(Bs.GetNBytesFree(), 8);
    EXPECT_EQ(Bs.GetNBitsFree(), 71);
    // The argument is a power of two: 3 aligns to 8 bits and moves the cursor from 9 to 16, 5
    // aligns to 32 bits. The bits left are counted from the cursor, 80 - 32 = 48.
    Bs.AlignCursor(3);
    EXPECT_EQ(Bs.GetCursor(), 16);
    Bs.AlignCursor(5);
    EXPECT_EQ(Bs.GetCursor(), 32);
    EXPECT_EQ(Bs.GetNBitsLeft(), 48);
    Bs.Init(4); // a larger buffer stays
    EXPECT_EQ(Bs.GetNBytes(), 10);
    EXPECT_EQ(Bs.GetCursor(), 0);
    EXPECT_EQ(Bs.GetNBitsUsed(), 0);
    Bs.Clear();
    EXPECT_EQ(Bs.GetDataPtr()[0], 0);
    Bs.Kill();
    EXPECT_EQ(Bs.GetNBytes(), 0);
    EXPECT_EQ(Bs.GetDataPtr(), nullptr);
}

namespace
{
// A long run of mixed fields, the same for any writer with the stream's
// write calls: widths 0 to 33, 64-bit values of several widths, every
// variable-length form (floats that are zero, whole, fractional, too large
// for an integer, not finite), compounds, and texts (empty, short, cut).
// Records the writer's cursor after each field.
template <class W> void bitstream_MixedWrites(W& w, u32 Seed, s32 Fields, std::vector<s32>& Cursors)
{
    // 2147483648 is one past the largest s32, while its negative still fits. Zero of either sign,
    // fractions and non-finite values reach the other float forms.
    const f32 Floats[] = {0.0f, -0.0f, 3.0f, -70000.0f, 0.1f, 1.0e20f, 2147483648.0f, -2147483648.0f,
                          std::numeric_limits<f32>::quiet_NaN(), -std::numeric_limits<f32>::infinity(), -2.5e-3f};
    const u32 Unsigned[] = {0u, 1u, 5u, 16383u, 16384u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    const s32 Widths64[] = {0, 20, 32, 33, 61, 64, 70};
    std::string Long(300, 'x');
    u32 r = Seed;
    for (s32 i = 0; i < Fields; ++i)
    {
        // The multiplication wraps at 32 bits, so one seed gives both writers the same calls on
        // any machine. Values come from the upper 24 bits, as the lowest bits of such a generator
        // repeat quickly.
        r = r * 1664525u + 1013904223u;
        const u32 v = r >> 8;
        switch ((r >> 4) % 12)
        {
        case 0: w.WriteU32(v * 2654435761u, static_cast<s32>(v % 34)); break;
        case 1: w.WriteFlag(static_cast<qbool>(v & 1)); break;
        case 2: w.WriteU64((static_cast<u64>(v) << 40) ^ (v * 0x9E3779B97F4A7C15ull), Widths64[v % 7]); break;
        case 3: w.WriteVariableLenU32(Unsigned[v % 7] ^ (v & 3)); break;
        case 4: w.WriteVariableLenU32(v >> (v % 24)); break;
        // The smallest s32 is spelled as a difference because 2147483648 does not fit an int
        // literal. Other values spread evenly around zero, from -8388608 up.
        case 5: w.WriteVariableLenS32(v % 5 == 0 ? (-2147483647 - 1) : static_cast<s32>(v) - 0x800000); break;
        case 6: w.WriteVariableLenF32(Floats[v % 11]); break;
        // Odd v gives whole numbers from -1000 to 1000, even v gives quarters: v = 2 yields -998 *
        // 0.25 = -249.5.
        case 7: w.WriteVariableLenF32(static_cast<f32>(static_cast<s32>(v % 2001) - 1000) * (v & 1 ? 1.0f : 0.25f)); break;
        case 8: w.WriteVector(vector3(Floats[v % 11], static_cast<f32>(v % 7), -0.5f)); break;
        case 9: w.WriteRadian3(radian3(0.0f, Floats[(v >> 3) % 11], static_cast<f32>(v % 3))); break;
        case 10: w.WriteColor(qcolor(v * 7919u)); break;
        default: w.WriteString(v % 3 == 0 ? "" : (v % 3 == 1 ? "Crate" : Long.c_str())); break;
        }
        Cursors.push_back(w.GetCursor());
    }
}
} // namespace

// The packer's stream holds the bytes, the cursor, the used size and the
// buffer size that the same writes made directly give: from an empty
// stream that grows many times, from a cursor inside written bits (the
// bits after the run are kept), and into an attached buffer that the run
// overflows (the write that does not fit is refused either way).
TEST(Bitstream, PackerGivesTheStreamOfDirectWrites)
{
    debug_capture Quiet; // the cut texts are logged
    struct row
    {
        const char* pName;
        s32 Fields;
        bool bOverflows;
        std::function<void(bitstream&, std::vector<u8>&)> Prepare;
    };
    const row Rows[] = {
        {"empty owned stream", 4000, false, [](bitstream&, std::vector<u8>&) {}},
        {"inside written bits", 300, false,
         [](bitstream& b, std::vector<u8>&) {
             // Ones are written well past the first 64 bytes, then the cursor goes back to bit 5.
             // A writer that cleared its neighbours would leave zeros where the other stream has
             // ones.
             b.Init(64);
             for (s32 i = 0; i < 200; ++i)
                 b.WriteU32(0xFFFFFFFFu, 32);
             b.SetCursor(5);
         }},
        {"attached buffer", 4000, true,
         [](bitstream& b, std::vector<u8>& Storage) {
             // Each stream has its own storage with the same filling, so the comparison also
             // covers bytes the run never reached. The vector must keep its size while the stream
             // is attached to it.
             Storage.assign(3000, 0x5A);
             b.Init(Storage.data(), static_cast<s32>(Storage.size()));
             b.SetCursor(11);
         }},
    };
    for (const row& r : Rows)
    {
        for (u32 Seed : {1u, 77u, 4242u})
        {
            SCOPED_TRACE(std::string(r.pName) + ", seed " + std::to_string(Seed));
            bitstream Direct, Packed;
            std::vector<u8> DirectStorage, PackedStorage;
            r.Prepare(Direct, DirectStorage);
            r.Prepare(Packed, PackedStorage);
            std::vector<s32> DirectCursors, PackedCursors;
            bitstream_MixedWrites(Direct, Seed, r.Fields, DirectCursors);
            {
                // No Flush is called here: the comparisons below need the packer to hand over its
                // last bits as the block ends.
                bitstream_packer Packer(Packed);
                bitstream_MixedWrites(Packer, Seed, r.Fields, PackedCursors);
            }
            EXPECT_EQ(PackedCursors, DirectCursors);
            EXPECT_EQ(Packed.GetCursor(), Direct.GetCursor());
            EXPECT_EQ(Packed.GetNBitsUsed(), Direct.GetNBitsUsed());
            EXPECT_EQ(Packed.GetNBytes(), Direct.GetNBytes());
            EXPECT_EQ(Direct.HasError(), r.bOverflows);
            EXPECT_EQ(Packed.HasError(), Direct.HasError());
            // Ends the test on a mismatch, since the memcmp reads the same number of bytes from
            // both buffers.
            ASSERT_EQ(Packed.GetNBytes(), Direct.GetNBytes());
            EXPECT_EQ(std::memcmp(Packed.GetDataPtr(), Direct.GetDataPtr(), static_cast<size_t>(Direct.GetNBytes())), 0);
        }
    }
}

// Bits wait in the packer until 32 have gathered or it is flushed; its
// cursor counts them already.
TEST(Bitstream, PackerHoldsBitsUntilFlushed)
{
    bitstream Bs;
    Bs.Init(64);
    bitstream_packer Packer(Bs);
    Packer.WriteU32(5, 3);
    Packer.WriteFlag(TRUE);
    EXPECT_EQ(Bs.GetCursor(), 0);
    EXPECT_EQ(Packer.GetCursor(), 4);
    // Four bits wait already, so these 32 make 36: the stream takes the first 32 and four wait on.
    // The packer's cursor is the stream's plus what waits.
    Packer.WriteU32(0xABCDEF01u, 32);
    EXPECT_EQ(Bs.GetCursor(), 32);
    EXPECT_EQ(Packer.GetCursor(), 36);
    Packer.Flush();
    EXPECT_EQ(Bs.GetCursor(), 36);
    EXPECT_EQ(bitstream_Bits(Bs, 36), "101" "1" + bitstream_Binary(0xABCDEF01u, 32));
    Packer.Flush(); // nothing waits: no change
    EXPECT_EQ(Bs.GetNBitsUsed(), 36);
}
